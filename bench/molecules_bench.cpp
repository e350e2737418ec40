// Connectivity and Cartesian to Z-matrix on clusters of 1000 and 5000 atoms:
// a jittered cubic packing, 1.5 A between neighbours (+-0.25 A in each
// coordinate), default bond window 0.6..3.0 A (about 30 partners per atom).
// Counters: atoms, and the peak heap in use during one call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "heap_counter.h"
#include "korv_molecular_crystals.h"

namespace {

using namespace korv;

Molecule_Type cluster(int n) {
  Molecule_Type m;
  Init_Molecule(m, n);
  m.coord_type = "C";
  // Smallest cube that holds n atoms: 5000 needs side 18, since 17^3 is 4913 and 18^3 is 5832,
  // which leaves the last layers unfilled.
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
  // The seed is fixed, so both benchmarks measure the same cluster for a given n.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
  for (int i = 1; i <= n; ++i) {
    const int k = i - 1;
    // Splits the running number into lattice steps, a fastest: with side 18, k = 400 gives a = 4,
    // b = 4, c = 1.
    const int a = k % side, b = (k / side) % side, c = k / (side * side);
    m.coords(1, i) = 1.5f * a + jitter(rng);
    m.coords(2, i) = 1.5f * b + jitter(rng);
    m.coords(3, i) = 1.5f * c + jitter(rng);
    // Every third atom is hydrogen, so the bond search meets two species. The symbols are padded
    // to four characters.
    m.atom_species(i) = (k % 3 == 2) ? "H   " : "C   ";
    // The padding brings each label to 20 characters, whatever the number of digits.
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
    // Connectivity writes its result into the molecule, so each iteration starts from a fresh
    // copy, made while the clock is stopped.
    Molecule_Type m = start;
    Init_Err_Molecule();
    state.ResumeTiming();
    // The base is taken after the copy exists, so the difference below counts only what the call
    // itself adds.
    const long long base = korv_bench::heap_reset_peak();
    Connectivity(m);
    peak_bytes = korv_bench::heap_peak() - base;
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
    // The target is constructed anew each time, so no storage from the previous conversion is
    // carried over.
    Molecule_Type z;
    Init_Err_Molecule();
    state.ResumeTiming();
    const long long base = korv_bench::heap_reset_peak();
    Cartesian_to_Zmatrix(m, &z);
    peak_bytes = korv_bench::heap_peak() - base;
    benchmark::DoNotOptimize(z.coords(3, n));
    if (Molecule_Error_Flag) state.SkipWithError("conversion failed");
  }
  state.counters["atoms"] = n;
  state.counters["peak_MB"] = static_cast<double>(peak_bytes) / (1024.0 * 1024.0);
}

}  // namespace

// Five times the atoms tell the growth apart: work linear in n takes about 5 times as long, a
// search over all pairs about 25 times.
BENCHMARK(BM_Connectivity)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cartesian_to_Zmatrix)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
