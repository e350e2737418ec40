// Structure-factor kernels of phases described by symmetry-mode amplitudes:
// Jbt 6 (displacive modes, the crystal kernel at the displaced positions)
// and Jbt -6 (displacive, magnetic and occupational modes, nuclear and
// magnetic parts in one pass).
//
// An atom's effective values are linear in the amplitudes A_k of the phase
// (positions 98.. of the phase's parameters in pattern 1, displacive first,
// then magnetic, then occupational):
//   x_m = x0_m + sum_k A_k c_k p_k,m                 (displacive lines)
//   M_m = M0_m + sum_k A_k c_k L_m p_k,m             (magnetic lines, L = a, b, c)
//   occ = occ0 + sum_k A_k c_k                       (occupational lines)
// for the lines whose label is the atom's (Campbell et al., J. Appl.
// Cryst. 39 (2006) 607), so the amplitude derivatives follow from the
// atoms' by the chain rule.
#pragma once

#include <vector>

#include "korv_arrays.h"
#include "refine_crystal_kernel.h"

namespace refine {

// One term of the chain rule: value (component Comp of atom Atom, 0-based
// within the phase) moves by W per unit of the amplitude at phase slot Slot.
struct Mode_Term {
  int Atom = 0, Comp = 1, Slot = 0;
  float W = 0.0f;
};

// The effective structure of a mode phase: positions, occupancies and
// moments (components along the unit cell axes, Bohr magnetons) of its
// atoms, and the terms that move them.  The terms follow the phase's lines
// and labels; the values follow the amplitudes and the cell of the pattern
// at every build.
struct Mode_Structure {
  int Nat = 0, Iat0 = 0;
  std::vector<float> Pos, Occ, Mom;         // 3 Nat, Nat, 3 Nat
  std::vector<char> Angle_Form;             // moment given by magnitude and angles
  std::vector<float> dMom_dR, dMom_dPhi, dMom_dTheta;  // 3 Nat each, cell components per unit / degree
  std::vector<Mode_Term> Disp, Occ_Terms, Mag;
  korv::Vec3f Len{}, Ang{}, Cos{};  // cell of the moments' pattern
  korv::Mat3f Q{};                  // its Cartesian-to-fractional matrix
};

// Resolves the terms of phase ph (atoms iat0+1 .. iat0+nat) and sets the
// positions and occupancies from the current amplitudes.  Lines of a
// mode number outside the phase's amplitude slots are passed by.
void Build_Mode_Structure(int ph, int nat, int iat0, Mode_Structure& s);

// The moments of the atoms with N_t 1 or 3 in the cell of the phase in
// pattern ipat: slots 6-8 as components along the cell axes plus the
// magnetic modes, or (slot 12 above 1) magnitude and the angles phi, theta
// of a Cartesian direction, without modes; angle_form 1 takes the angle
// form, 0 the components, for every atom.  Build_Mode_Structure first.
void Build_Mode_Moments(int ipat, int ph, Mode_Structure& s, int angle_form = -1);

// Jbt 6: the crystal kernel's result for the displaced atoms (contract of
// refine_crystal_kernel.h).  An amplitude derivative is the sum over the
// atoms' components of d(result)/dx W; a component whose own value is
// coded takes its derivative there and gives the modes none.
void Struct_Factor_Modes(const Kernel_Call& c, float& Fc2);

// Optional arguments of the Jbt -6 kernel, as for the magnetic kernel:
// Dom_Rot D (with Dom_Trans t: positions D x + t); Dom_Mode 'T' turns the
// scattering vector to h D instead, otherwise each magnetic matrix becomes
// Rm D.  Ik: the propagation-vector index; absent (-1): IHKL.
struct Modes_Magnetic_Options {
  const korv::Mat3i* Dom_Rot = nullptr;
  const korv::Vec3f* Dom_Trans = nullptr;
  char Dom_Mode = 'N';
  int Ik = -1;
  bool Value_Only = false;  // no derivatives, FHASEN left alone
};

// Jbt -6: nuclear |F|^2 (Fn2; reflections with Ik 0 or 2 of a phase that
// is not MAG_ONLY) and magnetic |M_perp|^2 (Fm2; Ik not 0), each times the
// phase multiplier squared, over the operators of the magnetic kernel's
// table for the phase (those of the crystal kernel, without moments, when
// it has none).  Stores ASFA, BSFA (times m), FHASEN and M (times m) of the
// reflection and pattern; with derivatives wanted adds those of Fn2 + Fm2
// to DERIV (full multipliers).
void Struct_Factor_Modes_Magnetic(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o = {});

// The same without derivatives (the annealing cost and simulations).
void Struct_Factor_Modes_Magnetic_Value(const Kernel_Call& c, float& Fn2, float& Fm2, Modes_Magnetic_Options o = {});

// Jbt +-10 with a magnetic space group (Isy 2): Fn2 from the crystal kernel
// (IHKL 0 or 2, not MAG_ONLY; times m^2 of its reduced set, so the whole
// group's |F|^2), Fm2 = |M_perp|^2 over every operator of the group (IHKL
// not 0), moments as components along the cell axes (Jbt 10) or by
// magnitude and angles phi, theta of a Cartesian direction (Jbt -10),
// the magnetic matrices acting on components along the cell vectors.  M of
// the reflection and pattern is stored (0 without a magnetic part); the
// derivatives of both parts go to DERIV, position derivatives of the
// magnetic part over the whole group.  A domain call (Dom_Rot) sums the
// nuclear part over the group's operators as well, with the tabulated
// scattering factors of the species (no objects).
void Struct_Factor_Crystal_Magnetic(const Kernel_Call& c, float& Fn2, float& Fm2, const Modes_Magnetic_Options& o = {});

// The same without derivatives (the annealing cost and simulations).
void Struct_Factor_Crystal_Magnetic_Value(const Kernel_Call& c, float& Fn2, float& Fm2, Modes_Magnetic_Options o = {});

}  // namespace refine
