// The general magnetic structure-factor kernel: moments given per atom as a
// complex vector (components along the unit vectors of a, b, c for Jbt > 0,
// spherical components for Jbt <= 0), the magnetic structure given by the
// magnetic matrices of the phase's operators (Isy 1 / -1 and the
// time-reversal form of Isy 0).  Serves Jbt +-1 and the magnetic part of
// Jbt +-10 and +-15.
//
// The result is the magnetic intensity factor |M_perp|^2 with
// M_perp = M - e (e.M), e = Q/|Q| (Halpern & Johnson, Phys. Rev. 55 (1939)
// 898; International Tables C, 6.1.2), M = p sum_j f_j(Q) T_j occ_j
// sum_s M_s m_j exp(2 pi i (h.R_s r_j + h.t_s)), p = 0.2695 10^-12 cm per
// Bohr magneton.
#pragma once

#include <complex>
#include <vector>

#include "korv_arrays.h"
#include "refine_crystal_kernel.h"

namespace refine {

inline constexpr int Magnetic_Max_Matrices = 8;
inline constexpr int Magnetic_Max_Operators = 384;  // the reduced set doubled
inline constexpr int Magnetic_Max_Basis = 9;        // coefficients an atom holds
inline constexpr double Mag_Scatt_Length = 0.26954200863838196;  // 10^-12 cm per Bohr magneton

// What the magnetic kernel reads of a phase beyond the job model: the
// operators with their magnetic matrices (signed rotation-table positions
// turned into reals) and phases, the time reversal of the inversion, the
// phase multipliers and the equivalence of every propagation vector with
// its negative.  Set once per phase set-up.
struct Magnetic_Kernel_Phase {
  int N_Ops = 0;   // operators in the tables
  int MagMat = 0;  // magnetic matrices per operator
  std::vector<float> R;   // 9 per operator, R(i, j) at 9 (op-1) + 3 (j-1) + (i-1)
  std::vector<float> T;   // 3 per operator
  std::vector<float> M;   // 9 per (operator, matrix): at 9 (8 (op-1) + m-1) + 3 (j-1) + (i-1)
  std::vector<float> Ph;  // phase (cycles) per (operator, matrix): at 8 (op-1) + m-1
  int Inversion_Time_Reversal = 1;  // of operator Nsym + 1 (-1: anti-centrosymmetric)
  bool Centre_Listed = false;       // the time-reversal form lists 2 Nsym operators
  std::vector<char> K_Equiv;        // (k), k = 0..Nvk: k equivalent to -k
  float Sf_Mult = 1.0f;
  int Sf_Mult2 = 1;
  bool No_Atom_Codes = false;
  bool Basis = false;  // moments from basis functions (Isy -2): no matrices
  int Reps = 0;        // basis-function sets of the phase
};
extern korv::Array1<Magnetic_Kernel_Phase> Magnetic_Kernel_Phases;  // 1 .. 16

// Fills Magnetic_Kernel_Phases(ph) from the phase's listed operators and
// magnetic matrices (Pcr.Magnetic_Symmetry), its space group, cell and
// propagation vectors; for a phase of basis functions (Isy -2) the
// operators alone, once its basis tables hold N_Bas (1 .. 9) functions per
// set and operator; for the time-reversal form (no listed operators, a sign
// per operator of the space group) the space group's reduced set, and the
// inversion-related set after it when the phase is centric, with the
// matrices TR(s) det(R_s) R_s.  False (and an empty table) when a count is out of
// range or a matrix position is not in the rotation table.
bool Set_Magnetic_Kernel_Phase(int ph, float sf_mult, int sf_mult2, bool no_atom_codes);

// The working moments are rebuilt from the atom values at the next call for
// a phase and pattern once their flag is cleared (the least-squares cycle
// clears all of them at its start), and also whenever the cell of the
// pattern or a moment value or magnetic phase of the phase's atoms differs
// from those they were built with.
void Clear_Moments_Built();
void Clear_Moments_Built(int ph);

// The cone axis of a conical phase (the angles of its first atom, Cartesian,
// taken to crystallographic components) and its derivative vectors with
// respect to the two angles, kept from the first call after
// Clear_Moments_Built: an angle changed between calls counts from the next
// clear.
struct Cone_Axis_Cache {
  bool built = false;
  float axis[3] = {}, dphi[3] = {}, dtheta[3] = {};
};
Cone_Axis_Cache& Cone_Axis_Of(int ph);

// Optional arguments of the kernel.  Dom_Rot is a domain rotation D, stored
// by columns; Dom_Trans its translation (used only with Dom_Rot); Dom_Mode
// 'T' with Dom_Rot rotates the scattering vector instead of the structure.
// Ik: the propagation-vector number; when absent, IHKL(Iref, Ipat) (0 when
// the run arrays hold no IHKL).
struct Magnetic_Call_Options {
  bool Minus = false;  // opposite chirality domain
  const korv::Mat3i* Dom_Rot = nullptr;
  const korv::Vec3f* Dom_Trans = nullptr;
  char Dom_Mode = 'N';
  int Ik = -1;  // -1: absent
};

// A phase with Hel 2 gives its moments as helices in real space: slots 6
// Mr, 7 Mi, 8 Chi, 9 Phi, 10 Theta (degrees), 12 MagPh; the working
// moments are R = L Omega (Mr u), I = L Omega (Mi v) with u, v the unit
// vectors normal to the helix axis (sin Theta cos Phi, sin Theta sin Phi,
// cos Theta) turned by Chi, and every atom's term takes the factor 1/2.
//
// |M_perp|^2 Sf_Mult2 of one reflection (Fc2) with derivatives under the
// kernel contract (full codeword multiplier); stores the components of M
// along the unit vectors of a, b, c times Sf_Mult for the reflection and
// pattern.  A call whose counts are out of range (Nsym, Ik) gives 0 and
// touches nothing else.
void Struct_Factor_Magnetic(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt = {});

// The multi-helical description (Hel 2) of the same kernel; 0 for a phase
// whose Hel is not 2.
void Struct_Factor_Helical(const Kernel_Call& c, float& Fc2, const Magnetic_Call_Options& opt = {});

// The same value without derivatives, for the annealing cost and the
// single-crystal simulation: the propagation-vector number always comes
// from IHKL (opt.Ik is ignored) and the magnetic form factor of atom j from
// entry (iref0 - Iref) Nat + j (1-based) of form_factors, filled by the
// caller; an atom without an entry scatters nothing.
void Struct_Factor_Magnetic_Value(const Kernel_Call& c, int iref0, const std::vector<float>& form_factors, float& Fc2,
                                  const Magnetic_Call_Options& opt = {});

// Makes the store of the magnetic structure factors of pattern ipat hold
// nref reflections, before a pass that splits the reflections over
// threads (a reflection that becomes observable during a refinement would
// grow it from one of them).
void Reserve_Magnetic_Structure_Factors(int ipat, int nref);

// Stores the components of M (times Sf_Mult) of reflection iref in pattern
// ipat, for the kernels of the other magnetic descriptions.
void Store_Magnetic_Structure_Factor(int ipat, int iref, const std::complex<float> M[3]);

// The magnetic form factor <j0> of species q of pattern p at s^2: the
// pattern's table (Nsc < 0) or the seven coefficients.
float Magnetic_Form_Factor(int p, int q, float s2);

// Components of M (times Sf_Mult) of reflection iref in pattern ipat as the
// last call for them stored them; zero when none was stored.
std::complex<float> Magnetic_Structure_Factor_Component(int ipat, int iref, int i);
// Forgets every stored M: a run starts with none.
void Clear_Magnetic_Structure_Factors();
// Moves the stored M of the pattern the last reflection sort reordered as
// that sort moved its reflections, so that entry iref stays the M of
// reflection iref (nothing when the sort moved none).
void Move_Magnetic_Structure_Factors_As_Last_Sort();

}  // namespace refine
