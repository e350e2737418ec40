// Structure factor of a displacively modulated phase (Jbt +-15) summed over
// the commensurate supercell of its propagation vectors: atom j on the
// image of operator s in cell n is displaced by u = sum_t M(D_t, s) (A_t
// cos g_t + B_t sin g_t), g_t = 2 pi (phi_t + Ph(D_t, s) + k_t . n), so that
// main reflections and satellites of every order come from one sum
// (P. M. de Wolff, Acta Cryst. A30 (1974) 777; the supercell route of
// T. Janssen, A. Janner, A. Looijenga-Vos and P. M. de Wolff, International
// Tables C, 9.8).
#pragma once

#include "refine_crystal_kernel.h"

namespace refine {

// Denominators of the phase's first kn vectors, component by component
// (1 for an integer component or a vector that carries a moment and no
// displacive wave of the phase's atoms, else the denominator
// Y of the first X/Y within 0.001 for X = 1 .. 500, Y = 2 .. 1000), and
// their least common multiples N(1..3).  kn <= 0 gives 1, 1, 1.
void Supercell_Multipliers(int iph, int kn, int N[3]);

// Fractional displacement U of atom i (over all phases) of phase iph under
// operator s in cell (n1, n2, n3), with the phase's cell in pattern 1.
void Atom_Modulation_Displacement(float U[3], int iph, int i, int s, int n1, int n2, int n3);

// |F|^2 of one reflection (H = h + k) under the kernel contract: the
// Friedel average, or |F|^2 itself for |Irf| 4 with an integrated kind
// below 2.  The supercell sum runs over the listed operators and the
// centring vectors c, whose images have their phase advanced by k.c; the
// partner through the centre of the atom in cell n is the image of the
// atom in cell -n.  It is divided by its cells and averaged over the
// centre; F and |F|^2 are then taken per cell (times Cen and its square),
// as the crystal kernel's, so that a phase without
// waves gives the crystal kernel's value and the magnetic satellites keep
// their scale.  A particle object scatters with its complex factor
// P(s) + i f''(s) on every operator, as in the crystal kernel.  Stores
// ASFA, BSFA (unless Irf is 3 or -4) and, with Fou,
// FHASEN; derivatives for positions, Biso, Occ, betas and the seven values
// of every wave, with the full codeword multiplier.
void Struct_Factor_Modulated(const Kernel_Call& c, float& Fc2);

}  // namespace refine
