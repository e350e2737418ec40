// Timing of invert_matrix (LU with scaled partial pivoting, then one back
// substitution per column) on diagonally dominant random matrices.
#include <benchmark/benchmark.h>

#include <random>

#include "korv_math_general.h"

namespace {

korv::Array2<float> test_matrix(int n) {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  korv::Array2<float> a(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = u(gen) + (i == j ? 4.0f : 0.0f);
  return a;
}

void BM_invert_matrix(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const korv::Array2<float> a = test_matrix(n);
  korv::Array2<float> b(n, n);
  bool singular = false;
  for (auto _ : state) {
    korv::invert_matrix(a, b, singular);
    benchmark::DoNotOptimize(b.data());
  }
  if (singular) state.SkipWithError("matrix reported singular");
}
BENCHMARK(BM_invert_matrix)->Arg(100)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
