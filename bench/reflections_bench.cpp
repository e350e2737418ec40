// Reflection generation to sin(theta)/lambda = 0.7: Fd-3m with a = 20 A and
// P1 with a = b = c = 40 A, sorted unique lists (hkl_uni_reflect) and the
// unsorted generator (hkl_gen).  Counters: reflections generated and the
// peak heap in use during one call (output array included).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "heap_counter.h"
#include "korv_reflections_utilities.h"

namespace {

using namespace korv;

struct Case {
  const char* symbol;
  float a;
};

void run(benchmark::State& state, const Case& c, bool sorted) {
  Space_Group_Type g;
  Set_SpaceGroup(c.symbol, g);
  Cell_Type cell;
  set_crystal_cell(Vec3f{{c.a, c.a, c.a}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  const float smax = 0.7f;
  const int cap = get_maxnumref(smax, cell.cell_vol, std::nullopt, g.Multiplicity);
  int n = 0;
  long long peak_bytes = 0;
  for (auto _ : state) {
    const long long base = korv_bench::heap_reset_peak();
    Array1<Reflect_Type> r(cap);
    bool ok = sorted ? hkl_uni_reflect(cell, g, true, 0.0f, smax, "s", n, r) : hkl_gen(cell, g, true, 0.0f, smax, n, r);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(r(1));
    peak_bytes = korv_bench::heap_peak() - base;
  }
  state.counters["reflections"] = n;
  state.counters["capacity"] = cap;
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

void BM_uni_reflect_Fd3m_a20(benchmark::State& s) { run(s, {"F d -3 m", 20.0f}, true); }
void BM_uni_reflect_P1_a40(benchmark::State& s) { run(s, {"P 1", 40.0f}, true); }
void BM_hkl_gen_Fd3m_a20(benchmark::State& s) { run(s, {"F d -3 m", 20.0f}, false); }
void BM_hkl_gen_P1_a40(benchmark::State& s) { run(s, {"P 1", 40.0f}, false); }

}  // namespace

BENCHMARK(BM_uni_reflect_Fd3m_a20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_uni_reflect_P1_a40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hkl_gen_Fd3m_a20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hkl_gen_P1_a40)->Unit(benchmark::kMillisecond);
