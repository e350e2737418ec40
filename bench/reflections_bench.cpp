// Reflection generation to sin(theta)/lambda = 0.7: Fd-3m with a = 20 A and
// P1 with a = b = c = 40 A, sorted unique lists (hkl_uni_reflect) and the
// unsorted generator (hkl_gen).  Counters: reflections generated and the
// peak heap in use during one call (output array included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "korv_reflections_utilities.h"

namespace {

std::atomic<long long> in_use{0};
std::atomic<long long> peak{0};

void note(long long delta) {
  const long long now = in_use.fetch_add(delta) + delta;
  long long p = peak.load();
  while (now > p && !peak.compare_exchange_weak(p, now)) {
  }
}

}  // namespace

// Heap accounting: each block carries its size in a 16-byte header.
void* operator new(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  note(static_cast<long long>(n));
  return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  char* b = static_cast<char*>(p) - 16;
  note(-static_cast<long long>(*reinterpret_cast<std::size_t*>(b)));
  std::free(b);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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
    const long long base = in_use.load();
    peak.store(base);
    Array1<Reflect_Type> r(cap);
    bool ok = sorted ? hkl_uni_reflect(cell, g, true, 0.0f, smax, "s", n, r) : hkl_gen(cell, g, true, 0.0f, smax, n, r);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(r(1));
    peak_bytes = peak.load() - base;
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
