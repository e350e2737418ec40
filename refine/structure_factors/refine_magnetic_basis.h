// Magnetic structure factor of a phase whose moments are combinations of
// the basis functions of irreducible representations (Isy -2): the moment
// of atom j on the image of operator s is V_js = sum_n w C_n c_n B_ns, with
// c_n = 1 for a real coefficient and -i sigma for an imaginary one, and
// B_ns = BASR - i tau BASI of the atom's set (E. F. Bertaut, Acta Cryst.
// A24 (1968) 217; J. Rossat-Mignod, in Methods of Experimental Physics 23C
// (1987) 69).  F = sum_j e_j sum_s D V_js exp(2 pi i (H R_s x_j + H t_s +
// sigma MagPh_j)), e_j = p Occ exp(-B s^2) <j0>; the result is
// Sf_Mult2 |F_perp|^2 as in the general kernel (Halpern & Johnson, Phys.
// Rev. 55 (1939) 898).
#pragma once

#include <vector>

#include "refine_crystal_kernel.h"
#include "refine_magnetic_kernel.h"

namespace refine {

// |F_perp|^2 Sf_Mult2 of one reflection with derivatives under the kernel
// contract (full codeword multiplier) for x, y, z, Biso, Occ, C1 .. C9 and
// MagPh; stores F (times Sf_Mult) for the reflection and pattern.  The
// operators and propagation-vector facts come from Magnetic_Kernel_Phases
// (Set_Magnetic_Kernel_Phase of a basis phase).  With an effective Cen of 2
// the listed operators are summed and only the real parts enter the value
// and, likewise, the derivatives.  Counts out of range give 0.
void Struct_Factor_Magnetic_Basis(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt = {});

// The value alone: the propagation-vector number from IHKL, the form factor
// of atom j from entry (iref0 - Iref) Nat + j (1-based) of form_factors.
void Struct_Factor_Magnetic_Basis_Value(const Kernel_Call& c, int iref0, const std::vector<float>& form_factors,
                                        float& Fc2, const Magnetic_Call_Options& opt = {});

}  // namespace refine
