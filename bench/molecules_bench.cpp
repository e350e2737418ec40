// Connectivity and Cartesian to Z-matrix on clusters of 1000 and 5000 atoms:
// a jittered cubic packing, 1.5 A between neighbours (+-0.25 A in each
// coordinate), default bond window 0.6..3.0 A (about 30 partners per atom).
// Counters: atoms, and the peak heap in use during one call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "korv_molecular_crystals.h"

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

Molecule_Type cluster(int n) {
  Molecule_Type m;
  Init_Molecule(m, n);
  m.coord_type = "C";
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
  for (int i = 1; i <= n; ++i) {
    const int k = i - 1;
    const int a = k % side, b = (k / side) % side, c = k / (side * side);
    m.coords(1, i) = 1.5f * a + jitter(rng);
    m.coords(2, i) = 1.5f * b + jitter(rng);
    m.coords(3, i) = 1.5f * c + jitter(rng);
    m.atom_species(i) = (k % 3 == 2) ? "H   " : "C   ";
    m.atom_label(i) = "A" + std::to_string(i) + std::string(19 - std::to_string(i).size(), ' ');
  }
  return m;
}

void BM_Connectivity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Molecule_Type start = cluster(n);
  long long peak_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Molecule_Type m = start;
    Init_Err_Molecule();
    state.ResumeTiming();
    const long long base = in_use.load();
    peak.store(base);
    Connectivity(m);
    peak_bytes = peak.load() - base;
    benchmark::DoNotOptimize(m.connectivity(1, n));
    if (Molecule_Error_Flag) state.SkipWithError("connectivity failed");
  }
  state.counters["atoms"] = n;
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

void BM_Cartesian_to_Zmatrix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Molecule_Type start = cluster(n);
  long long peak_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Molecule_Type m = start;
    Molecule_Type z;
    Init_Err_Molecule();
    state.ResumeTiming();
    const long long base = in_use.load();
    peak.store(base);
    Cartesian_to_Zmatrix(m, &z);
    peak_bytes = peak.load() - base;
    benchmark::DoNotOptimize(z.coords(3, n));
    if (Molecule_Error_Flag) state.SkipWithError("conversion failed");
  }
  state.counters["atoms"] = n;
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_Connectivity)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cartesian_to_Zmatrix)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
