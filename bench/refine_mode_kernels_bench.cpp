// The symmetry-mode kernels of the refinement program: reflections per
// second for 30 atoms (each moved by 120 displacive lines of 60 modes and,
// for Jbt -6, magnetised by 60 lines of 30 magnetic modes) with the 48
// operators of P m -3 m, 5,000 reflections, with and without the
// derivatives of the atom values and the 90 amplitudes; and the crystal and
// magnetic kernel of the same atoms with P m -3 m as magnetic space group.  Counter allocs:
// heap blocks per call once the working storage has grown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "heap_counter.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_mode_kernels.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

using namespace refine;

namespace {

std::vector<Kernel_Call> make(int jbt, int nat, int nref, bool derivs) {
  const int kernel_jbt = jbt;
  jbt = 1;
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
  std::mt19937 rng(11);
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
  // symmetry modes: 60 displacive and 30 magnetic amplitudes, two lines each
  ph.Jbt = kernel_jbt;
  auto& md = ph.Modes;
  md.N_amplitudes = 60;
  md.N_magnetic_amplitudes = 30;
  auto& amp = Job.Patterns(1).Phase(1).Params;
  for (int k = 1; k <= 60; ++k)
    for (int l = 0; l < 2; ++l) {
      Mode_Vector_Type v;
      v.Nm = k;
      v.Atm = "Mn";
      v.Coeff = 0.01f;
      v.V = korv::Vec3f{{u(rng), u(rng), u(rng)}};
      md.Vector_Modes.push_back(v);
      if (k <= 30) {
        v.Coeff = 0.05f;
        md.Magnetic_Modes.push_back(v);
      }
    }
  for (int k = 1; k <= 90; ++k) {
    amp.Values(Base_Phase_Param_Count + k) = u(rng) - 0.5f;
    if (derivs) {
      amp.Numbers(Base_Phase_Param_Count + k) = ++npar;
      amp.Codes(Base_Phase_Param_Count + k) = 1.0f;
    }
  }
  const float m = 1.0f;
  Set_Crystal_Kernel_Phase(1, nops, m, 1, false);
  if (kernel_jbt == 10) {  // the same operators as the phase's magnetic space group
    auto& g = ph.Pcr.Magnetic_Group.Group;
    g.multiplicity = nops;
    g.ops = korv::Array1<korv::Sym_Oper_Type>(nops);
    g.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(nops);
    for (int o = 1; o <= nops; ++o) {
      g.ops(o) = ph.SpG.SymOp(o);
      const int det = korv::determ_a_i(ph.SpG.SymOp(o).Rotation);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) g.mag_ops(o).rotation(i, j) = det * ph.SpG.SymOp(o).Rotation(i, j);
    }
    ph.Isy = 2;
  }
  Set_Magnetic_Kernel_Phase(1, 1.0f, 1, false);
  Run_Arrays.Param.DERIV = korv::Array1<float>(std::max(npar, 1), 0.0f);
  Run_Arrays.Param.N_Refined = npar;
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

void run(benchmark::State& state, int jbt, bool derivs) {
  const std::vector<Kernel_Call> calls = make(jbt, 30, 5000, derivs);
  for (auto* a : {&Run_Arrays.ASFA, &Run_Arrays.BSFA, &Run_Arrays.FHASEN}) *a = korv::Array2<float>(5000, 1, 0.0f);
  float fn = 0, fm = 0;
  Modes_Magnetic_Options o;
  o.Ik = 2;
  auto one = [&](const Kernel_Call& c) {
    if (jbt == 6)
      Struct_Factor_Modes(c, fn);
    else if (jbt == 10)
      Struct_Factor_Crystal_Magnetic(c, fn, fm, o);
    else
      Struct_Factor_Modes_Magnetic(c, fn, fm, o);
  };
  for (const auto& c : calls) one(c);  // grows the working storage
  const long long before = korv_bench::heap_allocations();
  long long n = 0;
  for (auto _ : state) {
    for (const auto& c : calls) {
      one(c);
      benchmark::DoNotOptimize(fn);
      benchmark::DoNotOptimize(fm);
    }
    n += static_cast<long long>(calls.size());
  }
  state.counters["refl/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  state.counters["allocs"] = double(korv_bench::heap_allocations() - before) / double(std::max(n, 1LL));
}

void BM_Modes_30atoms_48ops(benchmark::State& st) { run(st, 6, false); }
void BM_Modes_30atoms_48ops_derivs(benchmark::State& st) { run(st, 6, true); }
void BM_Modes_Magnetic_30atoms_48ops(benchmark::State& st) { run(st, -6, false); }
void BM_Modes_Magnetic_30atoms_48ops_derivs(benchmark::State& st) { run(st, -6, true); }
void BM_Crystal_Magnetic_Group_30atoms_48ops(benchmark::State& st) { run(st, 10, false); }
void BM_Crystal_Magnetic_Group_30atoms_48ops_derivs(benchmark::State& st) { run(st, 10, true); }

}  // namespace

BENCHMARK(BM_Modes_30atoms_48ops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modes_30atoms_48ops_derivs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modes_Magnetic_30atoms_48ops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Modes_Magnetic_30atoms_48ops_derivs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crystal_Magnetic_Group_30atoms_48ops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crystal_Magnetic_Group_30atoms_48ops_derivs)->Unit(benchmark::kMillisecond);
