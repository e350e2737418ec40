// The structure-factor kernels' common contract, the choice of kernel by
// phase type, and the crystal kernel (phases of atoms, Jbt 0, and the
// nuclear part of Jbt +-10).
//
// Contract: a kernel gets (pattern, reflection, phase, Nsym, Nat, atom
// offset, Cen, H = h + k, s^2 = 1/(4 d^2)) and returns the squared modulus
// of the phase's structure factor (Friedel average unless the exact case
// applies), times m^2.  It stores ASFA, BSFA (times m) and FHASEN and, when
// derivatives are wanted, adds to DERIV(n) the derivative of its result with
// respect to every coded value of n times the value's multiplier.
#pragma once

#include <vector>

#include "korv_arrays.h"

namespace refine {

// The leading arguments every kernel takes.  Kernels with further
// (optional) arguments take this record and their own extras.
struct Kernel_Call {
  int Ipat = 1;      // pattern
  int Iref = 1;      // row of the reflection in the pattern's arrays
  int Iph = 1;       // phase
  int Nsym = 1;      // operators of the reduced set to use
  int Nat = 0;       // atoms of the phase
  int Iat0 = 0;      // atoms of phases 1 .. Iph-1
  int Cen = 1;       // 1 acentric; otherwise centric with -1 at the origin
  korv::Vec3f Hvec{};  // h + k of the reflection
  float Stl2 = 0.0f;   // (sin theta / lambda)^2
};

// Kernels a reflection of a phase is computed with.
enum class Kernel_Kind {
  None,                 // profile matching, given intensities: FF keeps its value
  Crystal,
  Magnetic,
  Magnetic_Basis,
  Helical,
  Rigid_Body,
  Conical,
  Modes,
  Modes_Magnetic,
  Crystal_Magnetic,
  Modulated,
};
struct Kernel_Choice {
  Kernel_Kind First = Kernel_Kind::None;
  Kernel_Kind Second = Kernel_Kind::None;  // added to the first's result
};
// What a phase needs to know about its reflection to choose.
struct Kernel_Choice_Input {
  int Jbt = 0;
  int Isy = 0;
  int Mag_Description = 0;      // 2: multi-helical in real space
  int Kvec_Index = 0;           // IHKL of the reflection
  int Nvk = 0;                  // propagation vectors of the phase
  bool Has_Magnetic = false;    // the phase has a magnetic description
  bool Kvec_Magnetic = false;   // the reflection's vector is marked magnetic
};
Kernel_Choice Choose_Kernel(const Kernel_Choice_Input& in);

// What the crystal kernel reads of a phase beyond the job model: its reduced
// operators as reals, the multiplier of the operators left out and whether
// any atom value of the phase is coded.  Set once per phase set-up.
struct Crystal_Kernel_Phase {
  int Nsym = 0;
  std::vector<float> R;  // 9 per operator, R(i, j) at 9 (op-1) + 3 (j-1) + (i-1)
  std::vector<float> T;  // 3 per operator
  float M = 1.0f;        // phase multiplier
  int M2 = 1;            // its square
  bool No_Atom_Codes = false;
};
extern korv::Array1<Crystal_Kernel_Phase> Crystal_Kernel_Phases;  // 1 .. 16

// Fills Crystal_Kernel_Phases(ph) from the phase's space-group operators
// SymOp(1 .. nsym) of the job model.
void Set_Crystal_Kernel_Phase(int ph, int nsym, float m, int m2, bool no_atom_codes);

// Form factor of a "SASH" object atom (symmetry-adapted spherical
// harmonics): fr, fi and their derivatives dfr, dfi (64 each, dfr[0] for
// value 1) at the rotated vector hp of the current operator (by default
// Eval_Sym_Adapted_Harmonics; null: such an atom scatters as a point).
// Other object atoms go to Particle_Form_Factor.
using Object_Form_Factor_Fn = void (*)(int pattern, int phase, int species, int atom, float s2, const float* hp,
                                       float& fr, float& fi, float* dfr, float* dfi);
extern Object_Form_Factor_Fn Sash_Form_Factor;

// Positions other than the atoms' own values 1-3 (3 per atom of the phase,
// x of atom j at 3 (j-1)), and where to put d(result)/dx of every atom and
// component without any multiplier (3 per atom; filled only when
// derivatives are wanted).  The symmetry-mode kernel passes them.
struct Crystal_Positions {
  const float* x = nullptr;
  float* dx = nullptr;
  bool All_Operators = false;  // every operator of the reduced set, whatever In and Fin say
  bool No_Electron_Conversion = false;  // the Gaussian sum as it is, also for electrons
};

void Struct_Factor_Crystal(const Kernel_Call& c, float& Fc2, const Crystal_Positions* pos = nullptr);

// The lean crystal kernel of the routine calculation modes (1 neutrons, 5
// X-rays: crystal phases of point atoms): the same contract and result as
// Struct_Factor_Crystal for such phases, over the reduced set with the
// isotropic and anisotropic factors and f' + i f'', in one pass over atoms
// and operators; every operator of the reduced set (no In/Fin ranges, no
// objects), species entries below 1 scatter with f = 1.
void Struct_Factor_Crystal_Routine(const Kernel_Call& c, float& Fc2);

}  // namespace refine
