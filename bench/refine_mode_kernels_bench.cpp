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
#include "refine_magnetic_bench_phase.h"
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
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int npar = Magnetic_Bench_Phase(jbt, nat, derivs, rng);
  auto& ph = Job.Phases(1);
  const int nops = ph.SpG.Multiplicity;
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
  return Magnetic_Bench_Calls(nat, nref, npar, rng);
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
