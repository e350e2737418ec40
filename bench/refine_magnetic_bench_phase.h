// The phase of the magnetic-kernel benchmarks: nat Mn atoms (Mn3+ <j0>) at
// random positions in P m -3 m, a = 8.1 A, with the magnetic matrices
// det(R) R of its 48 operators; moments as components (jbt > 0) or as
// modulus and angles.  With derivs the twelve values of every atom are
// refined.  Returns the number of refined values; rng goes on from here.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

inline int Magnetic_Bench_Phase(int jbt, int nat, bool derivs, std::mt19937& rng) {
  using namespace refine;
  Create_Species_Tables();
  Job = Job_Model_Type{};
  Create_Job_Model(Job, 1, 1, nat);
  auto& ph = Job.Phases(1);
  korv::Set_SpaceGroup("P m -3 m", ph.SpG);
  const int nops = ph.SpG.Multiplicity;
  ph.Jbt = jbt;
  ph.Isy = 1;
  ph.Nat = nat;
  ph.Nsym = nops;
  ph.Cen = 1;
  korv::set_crystal_cell(korv::Vec3f{{8.1f, 8.1f, 8.1f}}, korv::Vec3f{{90, 90, 90}}, ph.Cell);
  auto& cp = Job.Patterns(1).Phase(1).Cell_Par;
  cp(1) = cp(2) = cp(3) = 8.1f;
  cp(4) = cp(5) = cp(6) = 90.0f;
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ms.MagMat = 1;
  ms.N_Ops = nops;
  ms.Op_Rotation.assign(9 * nops, 0);
  ms.Op_Translation.assign(3 * nops, 0.0f);
  ms.Mag_Rot_Index.assign(8 * nops, 0);
  for (int o = 1; o <= nops; ++o) {
    const auto& op = ph.SpG.SymOp(o);
    korv::Mat3i m = op.Rotation;
    const int det = korv::determ_a_i(m);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        ms.Op_Rotation[9 * (o - 1) + 3 * (i - 1) + (j - 1)] = op.Rotation(i, j);
        m(i, j) *= det;
      }
      ms.Op_Translation[3 * (o - 1) + (i - 1)] = op.Translation(i);
    }
    int idx = 0;
    korv::searchop(m, 1, 24, idx);
    ms.Mag_Rot_Index[8 * (o - 1)] = idx;
  }
  Begin_Pattern_Species(1);
  Species.Species_Count(1) = 1;
  const float j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};
  for (int w = 0; w < 7; ++w) Species.Species_Coeff(w + 1, 1, 1) = j0[w];
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int npar = 0;
  for (int i = 1; i <= nat; ++i) {
    auto& at = Job.Atoms(i);
    korv::set_text(at.Label, "Mn");
    korv::set_text(at.Typ, "MMN3");
    at.Mag = 1;
    at.N_t = 1;
    for (int k = 1; k <= 3; ++k) at.Values(k) = u(rng);
    at.Values(4) = 0.3f;
    at.Values(5) = 1.0f;
    for (int k = 6; k <= 11; ++k) at.Values(k) = jbt > 0 ? 4.0f * u(rng) - 2.0f : 90.0f * u(rng);
    Species.Atom_Magnetic_Species(i, 1) = 1;
    if (derivs)
      for (int k = 1; k <= 12; ++k) {
        at.Numbers(k) = ++npar;
        at.Codes(k) = 1.0f;
      }
  }
  return npar;
}

// The magnetic kernel set up for the phase, room for npar derivatives, and
// nref reflections of random indices from -10 to 10, l made half-integer.
inline std::vector<refine::Kernel_Call> Magnetic_Bench_Calls(int nat, int nref, int npar, std::mt19937& rng) {
  using namespace refine;
  Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false);
  Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(npar, 1), 0.0f);
  Run_Arrays.Param.N_Refined = npar;
  const int nops = Job.Phases(1).SpG.Multiplicity;
  std::vector<Kernel_Call> calls;
  std::uniform_int_distribution<int> hi(-10, 10);
  for (int r = 1; r <= nref; ++r) {
    Kernel_Call c;
    c.Iref = r;
    c.Nsym = nops;
    c.Nat = nat;
    c.Hvec = korv::Vec3f{{float(hi(rng)), float(hi(rng)), float(hi(rng)) + 0.5f}};
    c.Stl2 = 0.25f * (c.Hvec(1) * c.Hvec(1) + c.Hvec(2) * c.Hvec(2) + c.Hvec(3) * c.Hvec(3)) / (8.1f * 8.1f);
    calls.push_back(c);
  }
  return calls;
}
