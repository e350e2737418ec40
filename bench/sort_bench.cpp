// Index sort of 10^6 real keys: random, ascending, descending and equal.
#include <benchmark/benchmark.h>

#include <random>

#include "korv_math_general.h"

namespace {

// Times korv::sort_r on four key patterns made by keys; the benchmark's second argument is a Shape
// value. The index array is reused between iterations.
enum Shape { random_keys = 0, ascending = 1, descending = 2, equal_keys = 3 };

korv::Array1<float> keys(int n, int shape) {
  korv::Array1<float> a(n);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 1; i <= n; ++i) {
    switch (shape) {
      case random_keys:
        a(i) = u(rng);
        break;
      case ascending:
        a(i) = static_cast<float>(i);
        break;
      case descending:
        // Runs from n - 1 down to 0. Floats hold integers exactly up to 2^24, so a million keys
        // stay distinct.
        a(i) = static_cast<float>(n - i);
        break;
      default:
        a(i) = 1.0f;
        break;
    }
  }
  return a;
}

void BM_sort_r(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const korv::Array1<float> a = keys(n, static_cast<int>(state.range(1)));
  korv::Array1<int> indx(n);
  for (auto _ : state) {
    // The keys are const and only indx receives the order, so each iteration sorts the same
    // unsorted input.
    korv::sort_r(a, n, indx);
    benchmark::DoNotOptimize(indx.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_sort_r)
    ->ArgNames({"n", "shape"})
    ->Args({1000000, random_keys})
    ->Args({1000000, ascending})
    ->Args({1000000, descending})
    ->Args({1000000, equal_keys})
    ->Unit(benchmark::kMillisecond);
