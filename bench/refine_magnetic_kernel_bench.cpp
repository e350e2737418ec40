// The refinement program's general magnetic structure-factor kernel:
// reflections per second for 30 magnetic atoms with the 48 operators of
// P m -3 m (magnetic matrices det(R) R), 5,000 reflections, with and
// without derivatives of the twelve atom values, direct and spherical
// moments.  Counter allocs: heap blocks per call once the working storage
// has grown.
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
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

using namespace refine;

namespace {

std::vector<Kernel_Call> make(int jbt, int nat, int nref, bool derivs) {
  std::mt19937 rng(11);
  int npar = Magnetic_Bench_Phase(jbt, nat, derivs, rng);
  return Magnetic_Bench_Calls(nat, nref, npar, rng);
}

void run(benchmark::State& state, int jbt, bool derivs) {
  const std::vector<Kernel_Call> calls = make(jbt, 30, 5000, derivs);
  float fc2 = 0;
  for (const auto& c : calls) Struct_Factor_Magnetic(c, fc2);  // grows the working storage
  const long long before = korv_bench::heap_allocations();
  long long n = 0;
  for (auto _ : state) {
    for (const auto& c : calls) {
      Struct_Factor_Magnetic(c, fc2);
      benchmark::DoNotOptimize(fc2);
    }
    n += static_cast<long long>(calls.size());
  }
  state.counters["refl/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  state.counters["allocs"] = double(korv_bench::heap_allocations() - before) / double(std::max(n, 1LL));
}

void BM_Magnetic_30atoms_48ops(benchmark::State& st) { run(st, 1, false); }
void BM_Magnetic_30atoms_48ops_derivs(benchmark::State& st) { run(st, 1, true); }
void BM_Magnetic_30atoms_48ops_spherical_derivs(benchmark::State& st) { run(st, -1, true); }

}  // namespace

BENCHMARK(BM_Magnetic_30atoms_48ops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magnetic_30atoms_48ops_derivs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Magnetic_30atoms_48ops_spherical_derivs)->Unit(benchmark::kMillisecond);
