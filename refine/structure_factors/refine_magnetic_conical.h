// Magnetic intensity of a conical spiral (Jbt +-5): every atom of the cell
// (no operators) carries a moment Mom on a cone of half-angle Phic about
// one axis, with its own phase.  The axial part gives the fundamental
// reflections, B = |1 - A^2|; the rotating part the satellites, B =
// (1 + A^2)/4, A the cosine between Q and the cone axis (Y. A. Izyumov,
// Sov. Phys. Usp. 27 (1984) 845; the cycloid and helix cases of
// Halpern & Johnson, Phys. Rev. 55 (1939) 898).
#pragma once

#include "refine_crystal_kernel.h"

namespace refine {

// Fc2 = B |sum_j N_j F_j Mom_j exp(i phi_j)|^2, N_j = p Occ exp(-B s^2)
// <j0>, F_j = sin Phic (satellite) or cos Phic (fundamental), phi_j = 2 pi
// (h.x_j + sigma Phase_j) with the integer indices hint (the propagation
// vector does not enter the phase; Phase only for satellites).  The cone
// axis is (PhiAx, ThetaAx) of the phase's first atom (slots 9, 10),
// Cartesian, taken to the crystal axes by the phase cell.  Derivatives of
// slots 1 .. 8 of every atom and 9, 10 of the first under the kernel
// contract.  ik: the propagation-vector number, -1 for the reflection's.
// c.Nsym and c.Cen are not used.
void Struct_Factor_Conical(const Kernel_Call& c, const int hint[3], float& Fc2, int ik = -1);

}  // namespace refine
