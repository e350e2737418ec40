// The solution of the normal equations at run sizes, and one least-squares
// cycle of a synthetic linear model (matrix accumulation, solution, damping).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "korv_arrays.h"
#include "refine_lsq_cycles.h"
#include "refine_lsq_solver.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace {

// A well-conditioned symmetric matrix J^T J + n I of order n.
void normal_matrix(int n, korv::Array2<double>& A, korv::Array1<double>& b) {
  A = korv::Array2<double>(n, n);
  b = korv::Array1<double>(n);
  unsigned s = 12345u;
  auto rnd = [&s] {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 16777216.0 - 0.5;
  };
  for (int i = 1; i <= n; ++i) {
    b(i) = rnd();
    for (int j = i; j <= n; ++j) A(i, j) = A(j, i) = rnd();
    A(i, i) += n;
  }
}

void BM_Solve_Normal_Equations(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  korv::Array2<double> A0, A;
  korv::Array1<double> b0, b;
  normal_matrix(n, A0, b0);
  refine::Solver_Work work;
  refine::Size_Solver_Work(work, n);
  float cond = 0;
  for (auto _ : state) {
    state.PauseTiming();
    A = A0;
    b = b0;
    state.ResumeTiming();
    refine::Solve_Normal_Equations(A, b, n, cond, work);
    benchmark::DoNotOptimize(b(1));
  }
}
BENCHMARK(BM_Solve_Normal_Equations)->Arg(300)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// One cycle of a linear model with state.range(0) points and state.range(1)
// parameters (derivatives: cosines of the point index), upper triangle
// accumulated per point.
void BM_LSQ_Cycle_Synthetic(benchmark::State& state) {
  const int np = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  auto& P = refine::Run_Arrays.Param;
  P.N_Refined = n;
  P.VX = korv::Array1<double>(n);
  P.NAMPAR = korv::Array1<korv::Fixed_Text<20>>(n);
  refine::Run_Arrays.RJAC = korv::Array2<double>(n, n);
  refine::Message_Sink = [](std::string_view) {};
  refine::Message_Unit = 6;
  std::vector<double> d(static_cast<size_t>(n));
  refine::LSQ_Hooks h;
  h.build = [&](int, std::vector<refine::Pattern_Chi2_Sum>& sums) {
    auto& A = refine::Run_Arrays.RJAC;
    double S = 0;
    for (int j = 1; j <= np; ++j) {
      for (int a = 0; a < n; ++a) d[static_cast<size_t>(a)] = std::cos(0.001 * j * (a + 1));
      const double r = 0.01 * std::sin(0.37 * j), w = 1.0;
      S += w * r * r;
      for (int a = 1; a <= n; ++a) {
        const double wa = w * d[static_cast<size_t>(a - 1)];
        P.VX(a) += wa * r;
        for (int b = a; b <= n; ++b) A(a, b) += wa * d[static_cast<size_t>(b - 1)];
      }
    }
    sums.assign(1, refine::Pattern_Chi2_Sum{true, S, np, 1.0f});
  };
  refine::LSQ_Options opt;
  opt.NCY = 1;
  refine::LSQ_State st;
  for (auto _ : state) {
    int abnormal = 0;
    refine::LSQ_Cycles(abnormal, opt, h, st);
    benchmark::DoNotOptimize(P.VX(1));
  }
  refine::Message_Sink = nullptr;
}
BENCHMARK(BM_LSQ_Cycle_Synthetic)->Args({9000, 40})->Args({70000, 500})->Unit(benchmark::kMillisecond);

}  // namespace
