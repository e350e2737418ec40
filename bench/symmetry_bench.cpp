// Space groups: building every tabulated setting once, and the inner-loop
// operator routines (applyso, lattice_trans) over 10^7 calls, with a count
// of the heap allocations they make (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting global allocator, so the benchmarks can report what the measured
// loops allocate.  (GCC takes the replaced pair for a malloc/delete mix-up.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace korv;

// Every one of the 612 settings built from its Hermann-Mauguin symbol.
void BM_build_all_settings(benchmark::State& state) {
  set_spgr_info();
  Space_Group_Type g;
  long failures = 0;
  for (auto _ : state) {
    for (int row = 1; row <= Num_Spgr_Info; ++row) {
      Set_SpaceGroup(Spgr_Info(row).HM, g);
      if (Symm_Error_Flag) ++failures;
      benchmark::DoNotOptimize(g.Multiplicity);
    }
  }
  state.counters["settings"] = Num_Spgr_Info;
  state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_build_all_settings)->Unit(benchmark::kMillisecond);

constexpr long Calls = 10000000;

// applyso over the 192 operators of F m -3 m, 10^7 calls in all.
void BM_applyso(benchmark::State& state) {
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  const Vec3f x{{0.1234f, 0.2345f, 0.3456f}};
  const int m = g.Multiplicity;
  const long rounds = Calls / m;
  long allocated = 0;
  for (auto _ : state) {
    const long before = allocations.load();
    for (long r = 0; r < rounds; ++r)
      for (int i = 1; i <= m; ++i) {
        Vec3f y = applyso(g.SymOp(i), x);
        benchmark::DoNotOptimize(y);
      }
    allocated += allocations.load() - before;
  }
  state.counters["calls"] = static_cast<double>(rounds * m);
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_applyso)->Unit(benchmark::kMillisecond);

// lattice_trans on differences of images, by letter ("F") and by a group's
// own centring list (a "Z" group), 10^7 calls each.
void BM_lattice_trans(benchmark::State& state) {
  const bool explicit_list = state.range(0) == 1;
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  const Vec3f d[4] = {Vec3f{{0.5f, 0.5f, 0.0f}}, Vec3f{{0.25f, 0.5f, 0.0f}}, Vec3f{{1.0f, 0.0f, -2.0f}},
                      Vec3f{{0.5f, 0.0f, 0.5f}}};
  long allocated = 0;
  long hits = 0;
  for (auto _ : state) {
    const long before = allocations.load();
    for (long k = 0; k < Calls; ++k) {
      const Vec3f& v = d[k & 3];
      const bool t = explicit_list ? lattice_trans(v, g) : lattice_trans(v, "F");
      hits += t ? 1 : 0;
    }
    allocated += allocations.load() - before;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["calls"] = static_cast<double>(Calls);
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_lattice_trans)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// get_multip_pos of a general position in F m -3 m (192 images).
void BM_get_multip_pos(benchmark::State& state) {
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  const Vec3f x{{0.1234f, 0.2345f, 0.3456f}};
  long allocated = 0;
  for (auto _ : state) {
    const long before = allocations.load();
    benchmark::DoNotOptimize(get_multip_pos(x, g));
    allocated += allocations.load() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocated);
}
BENCHMARK(BM_get_multip_pos)->Unit(benchmark::kMicrosecond);

}  // namespace
