// The solution of the normal equations at run sizes, one least-squares
// cycle of a synthetic linear model (matrix accumulation, solution, damping),
// the background of a pattern and the shifts of a cycle applied to a job.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "korv_arrays.h"
#include "refine_lsq_background.h"
#include "refine_lsq_cycles.h"
#include "refine_lsq_shifts.h"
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

// The Chebyshev background of a pattern of n points (24 coefficients).
void BM_Pattern_Background(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  refine::Refine_Pattern_Type pat;
  pat.Nba = 5;
  pat.Bkg_Sign = -1;
  pat.NPTS = n;
  pat.Ymax = 1.0e9f;
  for (int k = 14; k <= 37; ++k) pat.Pattern_Values(k) = 100.0f / static_cast<float>(k);
  korv::Array2<float> txv(n + 1, 1, 0.0f), bk(n, 1, 0.0f);
  for (int j = 1; j <= n; ++j) txv(j, 1) = 5.0f + 0.002f * static_cast<float>(j);
  const auto frame = refine::Background_Frame_Of(pat, txv, 1);
  for (auto _ : state) {
    refine::Pattern_Background(pat, frame, txv, bk, 1);
    benchmark::DoNotOptimize(bk(n, 1));
  }
}
BENCHMARK(BM_Pattern_Background)->Arg(9000)->Arg(70000)->Unit(benchmark::kMicrosecond);

// The shifts of one cycle (no listing) on a job of one phase with natoms
// atoms (x, y, z, B refined) and npatt patterns (zero, scale, U, V, W, cell
// and 6 background coefficients each): about 4 natoms + 14 npatt parameters.
void BM_Apply_Shifts(benchmark::State& state) {
  const int natoms = static_cast<int>(state.range(0)), npatt = 2;
  refine::Job_Model_Type job;
  refine::Create_Job_Model(job, npatt, 1, natoms);
  job.Options.Nph = 1;
  job.Options.NCY = 10;
  job.Options.Sho = 1;
  job.Options.Relax = korv::Vec<float, 4>{{1, 1, 1, 1}};
  job.Phases(1).Nat = natoms;
  job.Phases(1).Laue_Number = 3;
  int n = 0;
  for (int a = 1; a <= natoms; ++a)
    for (int k = 1; k <= 4; ++k) {
      job.Atoms(a).Numbers(k) = ++n;
      job.Atoms(a).Codes(k) = 1.0f;
    }
  for (int p = 1; p <= npatt; ++p) {
    auto& pat = job.Patterns(p);
    pat.Pattern_Flag = 1;
    pat.Phase(1).Contribution = 1;
    auto& pp = pat.Phase(1).Params;
    pp.Values(1) = 1.0f, pp.Values(6) = 1.0f / 25, pp.Values(7) = 1.0f / 36, pp.Values(8) = 1.0f / 49;
    for (int k : {1, 3, 4, 5, 6, 7, 8}) {
      pp.Numbers(k) = ++n;
      pp.Codes(k) = 1.0f;
    }
    for (int k : {1, 14, 15, 16, 17, 18, 19}) {
      pat.Pattern_Numbers(k) = ++n;
      pat.Pattern_Codes(k) = 1.0f;
    }
  }
  auto& P = refine::Run_Arrays.Param;
  P.N_Refined = n;
  P.VX = korv::Array1<double>(n, 0.0);
  P.DVX = korv::Array1<float>(n, 0.0f);
  P.VALX = korv::Array1<float>(0, n, 0.0f);
  P.SVALX = korv::Array1<float>(0, n, 0.0f);
  P.IANA = korv::Array1<int>(n, 0);
  refine::Run_Arrays.RJAC = korv::Array2<double>(n, n, 0.0);
  for (int i = 1; i <= n; ++i) refine::Run_Arrays.RJAC(i, i) = 1e-10;
  refine::Shift_Results.units = refine::Results_Units{-1, -1, -1};
  refine::Shift_Results_Hooks hooks;
  hooks.pattern.r_factors = [](int, int) {};
  for (auto _ : state) {
    refine::Apply_Shifts_And_List_Results(1, 0, {}, hooks, job);
    benchmark::DoNotOptimize(job.Atoms(1).Values(1));
  }
  state.counters["parameters"] = n;
}
BENCHMARK(BM_Apply_Shifts)->Arg(6)->Arg(118)->Unit(benchmark::kMicrosecond);

}  // namespace
