// The least-squares cycles on synthetic fits: a scale and a Chebyshev
// background against numpy's weighted lstsq (testdata/capture_numpy_values.py),
// a nonlinear fit with two peak positions tied by one parameter (multipliers
// 1 and 0.5) and a shared displacement parameter that reaches the
// generating model, the shift damping and the stop rules as one table.
#include "refine_lsq_cycles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine_lsq_cycles_test {

using namespace refine;

void set_run(int n) {
  auto& P = Run_Arrays.Param;
  P.N_Refined = n;
  P.VX = korv::Array1<double>(std::max(n, 1), 0.0);
  P.NAMPAR = korv::Array1<korv::Fixed_Text<20>>(std::max(n, 1));
  for (int i = 1; i <= n; ++i) P.NAMPAR(i) = "Par_" + std::to_string(i);
  Run_Arrays.RJAC = korv::Array2<double>(std::max(n, 1), std::max(n, 1));
}

// Silences the messages of the cycles for the life of the object.
struct Quiet {
  std::vector<std::string> lines;
  Quiet() {
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { lines.emplace_back(l); };
  }
  ~Quiet() { Message_Sink = nullptr; }
};

// A model linear or not in p(1..n): y(t) and dy/dp at point j, observations
// with their sigmas.  Adds w J J^T (upper triangle) and w d J.
struct Fit {
  std::vector<double> t, y, sigma;
  std::vector<double> p;
  std::function<double(int j, std::vector<double>& d)> model;  // returns ycalc, fills dy/dp
  void build(std::vector<Pattern_Chi2_Sum>& sums) {
    const int n = static_cast<int>(p.size());
    std::vector<double> d(p.size());
    double S = 0;
    for (size_t j = 0; j < t.size(); ++j) {
      const double yc = model(static_cast<int>(j), d);
      const double w = 1.0 / (sigma[j] * sigma[j]), r = y[j] - yc;
      S += w * r * r;
      for (int a = 1; a <= n; ++a) {
        Run_Arrays.Param.VX(a) += w * r * d[static_cast<size_t>(a - 1)];
        for (int b = a; b <= n; ++b)
          Run_Arrays.RJAC(a, b) += w * d[static_cast<size_t>(a - 1)] * d[static_cast<size_t>(b - 1)];
      }
    }
    sums.assign(1, Pattern_Chi2_Sum{true, S, static_cast<int>(t.size()), 1.0f});
  }
  LSQ_Hooks hooks() {
    LSQ_Hooks h;
    h.build = [this](int, std::vector<Pattern_Chi2_Sum>& s) { build(s); };
    h.apply_shifts = [this](int, int) {
      for (size_t i = 0; i < p.size(); ++i) p[i] += Run_Arrays.Param.VX(static_cast<int>(i) + 1);
    };
    return h;
  }
};

TEST(LsqCycles, ScaleAndChebyshevBackgroundReachNumpyLstsq) {
  std::ifstream in(std::string(KORV_TEST_DATA_DIR) + "/scale_chebyshev_fit.txt");
  std::string key;
  int np = 0;
  in >> key >> np;
  ASSERT_EQ(key, "points");
  Fit f;
  std::vector<double> g;
  for (int j = 0; j < np; ++j) {
    double t, y, s, gg;
    in >> t >> y >> s >> gg;
    f.t.push_back(t);
    f.y.push_back(y);
    f.sigma.push_back(s);
    g.push_back(gg);
  }
  std::vector<double> solution(5), esd(5);
  double chi2 = 0;
  in >> key;
  for (auto& v : solution) in >> v;
  in >> key;
  for (auto& v : esd) in >> v;
  in >> key >> chi2;
  ASSERT_TRUE(in) << "fixture";
  const double t1 = f.t.front(), tn = f.t.back();
  f.model = [&](int j, std::vector<double>& d) {
    const double u = (2 * f.t[static_cast<size_t>(j)] - (t1 + tn)) / (tn - t1);
    const double T[4] = {1, u, 2 * u * u - 1, 4 * u * u * u - 3 * u};
    d[0] = g[static_cast<size_t>(j)];
    double y = f.p[0] * d[0];
    for (int k = 0; k < 4; ++k) {
      d[static_cast<size_t>(k + 1)] = T[k];
      y += f.p[static_cast<size_t>(k + 1)] * T[k];
    }
    return y;
  };
  f.p = {1.0, 100.0, 0.0, 0.0, 0.0};
  set_run(5);
  Quiet q;
  LSQ_Options opt;
  // a parameter moving down has its shifts halved against the kept 0, so
  // the cycles stop within eps sigma of the minimum: eps at its least
  opt.NCY = 60;
  opt.Eps = 0.001f;
  LSQ_State st;
  int abnormal = 0;
  const LSQ_End end = LSQ_Cycles(abnormal, opt, f.hooks(), st);
  EXPECT_EQ(end, LSQ_End::Converged);
  EXPECT_EQ(abnormal, 0);
  EXPECT_LE(st.Current_Cycle, 60);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(f.p[static_cast<size_t>(i)], solution[static_cast<size_t>(i)], 1e-3 * esd[static_cast<size_t>(i)]) << i;
    // The variance-covariance matrix of the last cycle: e.s.d.s as numpy's.
    EXPECT_NEAR(std::sqrt(Run_Arrays.RJAC(i + 1, i + 1)), esd[static_cast<size_t>(i)], 1e-3 * esd[static_cast<size_t>(i)]) << i;
  }
  EXPECT_NEAR(st.Chi2_Cycle, chi2, 1e-3 * chi2);
}

// Two Gaussian peaks at u1 = P and u2 = 20 + 0.5 P (one parameter, places
// with multipliers 1 and 0.5), heights H_k exp(-B s_k^2) with one shared B,
// a scale and a linear background; noise-free data of the generating model.
TEST(LsqCycles, TiedPositionsAndSharedBReachTheGeneratingModel) {
  const std::vector<double> truth = {30.0, 0.8, 2.0, 50.0, 0.3};  // P, B, scale, b0, b1
  const double H[2] = {1000.0, 700.0}, s2[2] = {0.6, 1.4}, width = 0.7;
  const double mult[2] = {1.0, 0.5};
  Fit f;
  f.model = [&](int j, std::vector<double>& d) {
    const double t = f.t[static_cast<size_t>(j)];
    const double P = f.p[0], B = f.p[1], S = f.p[2];
    double peaks = 0, dP = 0, dB = 0;
    for (int k = 0; k < 2; ++k) {
      const double u = k == 0 ? P : 20.0 + 0.5 * P;
      const double e = std::exp(-0.5 * ((t - u) / width) * ((t - u) / width));
      const double h = H[k] * std::exp(-B * s2[k]);
      peaks += h * e;
      dP += mult[k] * h * e * (t - u) / (width * width);  // full multiplier of each place
      dB += -s2[k] * h * e;
    }
    d[0] = S * dP;
    d[1] = S * dB;
    d[2] = peaks;
    d[3] = 1.0;
    d[4] = t / 100.0;
    return S * peaks + f.p[3] + f.p[4] * t / 100.0;
  };
  for (int j = 0; j <= 400; ++j) f.t.push_back(20.0 + 0.05 * j);
  f.p = truth;
  std::vector<double> dummy(5);
  for (size_t j = 0; j < f.t.size(); ++j) {
    f.y.push_back(f.model(static_cast<int>(j), dummy));
    f.sigma.push_back(std::sqrt(f.y.back()));
  }
  f.p = {30.15, 1.3, 1.6, 40.0, 0.0};
  set_run(5);
  Quiet q;
  LSQ_Options opt;
  opt.NCY = 30;
  opt.Eps = 0.01f;
  LSQ_State st;
  int abnormal = 0;
  EXPECT_EQ(LSQ_Cycles(abnormal, opt, f.hooks(), st), LSQ_End::Converged);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(f.p[static_cast<size_t>(i)], truth[static_cast<size_t>(i)], 1e-4 * (1 + std::fabs(truth[static_cast<size_t>(i)]))) << i;
  EXPECT_LT(st.Chi2_Cycle, 1e-6);
}

// Damping: opposite sign and at least 0.75 of the kept shift -> halved, the
// kept one stays; zero counts as positive, so a negative shift against a
// kept 0 is halved and the kept 0 stays.
TEST(LsqCycles, OscillationDamping) {
  struct Row {
    double shift, kept, want_shift, want_kept;
  };
  const std::vector<Row> rows = {
      {-1.0, 1.0, -0.5, 1.0},   {-0.75, 1.0, -0.375, 1.0}, {-0.7, 1.0, -0.7, -0.7},
      {2.0, 1.0, 2.0, 2.0},     {-1.0, 0.0, -0.5, 0.0},    {0.0, 0.0, 0.0, 0.0},
      {3.0, -2.0, 1.5, -2.0},   {0.0, 5.0, 0.0, 0.0},      {0.0, -2.0, 0.0, 0.0},
      {1.0, 0.0, 1.0, 1.0},     {-2.0, 0.0, -1.0, 0.0},    {-1.0e-30, 0.0, -5.0e-31, 0.0},
      {0.0, -1.0, 0.0, 0.0},    {-0.5, 0.0, -0.25, 0.0},
  };
  korv::Array1<double> vx(static_cast<int>(rows.size())), prev(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    vx(static_cast<int>(i) + 1) = rows[i].shift;
    prev(static_cast<int>(i) + 1) = rows[i].kept;
  }
  Damp_Oscillating_Shifts(vx, prev, static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_DOUBLE_EQ(vx(static_cast<int>(i) + 1), rows[i].want_shift) << i;
    EXPECT_DOUBLE_EQ(prev(static_cast<int>(i) + 1), rows[i].want_kept) << i;
  }
  // The shift ratio: zero variance and a shift of 1e-7 passes; ties name the
  // first parameter.
  korv::Array2<double> V(3, 3);
  korv::Array1<double> s{1.0e-7, 0.0, 0.0};
  float r = 0;
  EXPECT_EQ(Largest_Shift_Ratio(s, V, 3, 0.1f, r), 1);
  EXPECT_FLOAT_EQ(r, 1.0f);
  V(1, 1) = V(2, 2) = V(3, 3) = 4.0;
  korv::Array1<double> t{-0.4, 0.4, 0.1};
  EXPECT_EQ(Largest_Shift_Ratio(t, V, 3, 0.1f, r), 1);
  EXPECT_FLOAT_EQ(r, -2.0f);
}

// The stop rules, one row per way the cycles end: a scripted chi-square per
// cycle on a one-parameter model with normal matrix 1 and shift sh(cycle).
TEST(LsqCycles, StopRules) {
  struct Row {
    const char* what;
    int n;
    int ncy;
    bool shift_convergence;
    int dum;
    std::vector<double> S;       // chi-square sum per cycle (N = 11 points)
    std::vector<double> shift;   // proposed shift per cycle
    double diagonal;
    int finish_at;               // cycle at which the stop file asks to finish (0: never)
    LSQ_End end;
    int abnormal;
    int cycles;                  // cycles built
    std::vector<int> statuses;   // apply_shifts calls
  };
  // Convergence sets the counter to NCY before the converged pass is listed;
  // it tells the kernels' copy of the counter so (no other end does).
  const std::vector<Row> rows = {
      {"no parameters converge at once", 0, 5, true, 0, {10}, {}, 1, 0, LSQ_End::Converged, 0, 1, {0, 123}},
      {"shifts below eps sigma", 1, 5, true, 0, {10, 10}, {1.0, 0.05}, 1, 0, LSQ_End::Converged, 0, 2, {0, 0, 123}},
      {"cycle limit", 1, 3, true, 0, {10, 10, 10}, {1, 1, 1}, 1, 0, LSQ_End::Cycle_Limit, 0, 3, {0, 0, 0}},
      {"chi2 alone: second cycle", 1, 5, false, 0, {10, 10.0005}, {1, 1}, 1, 0, LSQ_End::Converged, 0, 2, {0, 0, 123}},
      {"chi2 alone: still moving", 1, 3, false, 0, {10, 9, 8}, {0, 0, 0}, 1, 0, LSQ_End::Cycle_Limit, 0, 3, {0, 0, 0}},
      {"strong divergence", 1, 5, true, 0, {1, 5001 * 1.0}, {1, 1}, 1, 0, LSQ_End::Strong_Divergence, 1, 2, {0}},
      // (the variance grows with the chi-square: the shift of 1 is then small)
      {"not tested at cycle 1", 1, 1, true, 0, {1e9}, {1}, 1, 0, LSQ_End::Converged, 0, 1, {0, 123}},
      {"diagonal 1e-30 passes", 1, 1, true, 0, {10}, {0}, 1e-30, 0, LSQ_End::Converged, 0, 1, {0, 123}},
      {"negative diagonal", 1, 3, true, 0, {10}, {0}, -1, 0, LSQ_End::Singular_Diagonal, 1, 1, {}},
      {"user termination", 1, 5, true, 0, {10, 10}, {1, 1}, 1, 2, LSQ_End::User_Termination, 0, 2, {0, 0}},
      {"N - P not positive", 1, 5, true, 0, {10}, {1}, 1, 0, LSQ_End::Undefined_Chi2, 1, 1, {}},
      // a NaN in the calculated pattern ends the run, never as convergence
      {"chi2 not a number", 1, 5, true, 0, {10, std::nan("")}, {1, 0}, 1, 0, LSQ_End::Non_Finite_Chi2, 1, 2, {0}},
      {"chi2 infinite", 1, 5, true, 0, {HUGE_VAL}, {0}, 1, 0, LSQ_End::Non_Finite_Chi2, 1, 1, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    set_run(r.n);
    Quiet q;
    korv::gui::init_gui(korv::gui::recording_backend("answer ok\nanswer ok\n"));
    std::vector<int> statuses;
    int built = 0;
    LSQ_Hooks h;
    h.build = [&](int cyc, std::vector<Pattern_Chi2_Sum>& s) {
      ++built;
      const size_t c = static_cast<size_t>(cyc - 1);
      const int points = std::string(r.what) == "N - P not positive" ? 1 : 11;
      s.assign(1, Pattern_Chi2_Sum{true, r.S.at(std::min(c, r.S.size() - 1)), points, 1.0f});
      if (r.n == 1) {
        Run_Arrays.RJAC(1, 1) = r.diagonal;
        Run_Arrays.Param.VX(1) = r.shift.at(std::min(c, r.shift.size() - 1)) * r.diagonal;
      }
    };
    h.apply_shifts = [&](int, int status) { statuses.push_back(status); };
    std::vector<int> told;  // counter values handed to the kernels' copy, with the listings made before
    h.converged = [&](int counter) {
      told.push_back(counter);
      told.push_back(static_cast<int>(statuses.size()));
    };
    h.check_stop = [&](int& current) {
      if (r.finish_at != 0 && current == r.finish_at) current = r.ncy + 1;
    };
    LSQ_Options opt;
    opt.NCY = r.ncy;
    opt.Eps = 0.1f;
    opt.Shift_Convergence = r.shift_convergence;
    opt.Dum = r.dum;
    LSQ_State st;
    int abnormal = 0;
    EXPECT_EQ(LSQ_Cycles(abnormal, opt, h, st), r.end);
    korv::gui::finish_gui();
    EXPECT_EQ(abnormal, r.abnormal);
    EXPECT_EQ(built, r.cycles);
    EXPECT_EQ(statuses, r.statuses);
    if (r.end == LSQ_End::Converged) {
      EXPECT_EQ(told, (std::vector<int>{r.ncy, built})) << "the counter before the listing of the converged pass";
      EXPECT_EQ(st.Current_Cycle, r.ncy);
    } else {
      EXPECT_TRUE(told.empty());
    }
  }
}

// A parameter with no information in the cycle (a moment component refined
// from 0 where the intensity is even in it, a derivative lost to round-off)
// ends the run at the diagonal test: the first diagonal below 1e-30 names
// its parameter, the run ends abnormally before any shift.  A tiny diagonal
// of 1e-30 or more is solved as it is; a column equal to another has no
// pivot and stops the program.
TEST(LsqCycles, ZeroDiagonalEndsTheRunAsSingular) {
  struct Row {
    const char* what;
    double a22, a12;  // diagonal of parameter 2, its coupling to parameter 1
    double v2;        // its right-hand side
    LSQ_End end;      // (Converged or Cycle_Limit: solved)
    bool aborted;     // the program stops (no usable pivot)
  };
  // A = [[4, a12, 0], [a12, a22, 0], [0, 0, 1]], b = (8, v2, 3)
  const std::vector<Row> rows = {
      {"zero derivative", 0.0, 0.0, 0.0, LSQ_End::Singular_Diagonal, false},
      {"below 1e-30", 9.0e-31, 0.0, 0.0, LSQ_End::Singular_Diagonal, false},
      {"tiny but above 1e-30", 4.0e-26, 0.0, 8.0e-26, LSQ_End::Cycle_Limit, false},
      {"dependent column", 4.0, 4.0, 8.0, LSQ_End::Cycle_Limit, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    set_run(3);
    Quiet q;
    korv::gui::init_gui(korv::gui::recording_backend("answer ok\nanswer ok\n"));
    LSQ_Hooks h;
    h.build = [&](int, std::vector<Pattern_Chi2_Sum>& s) {
      s.assign(1, Pattern_Chi2_Sum{true, 10.0, 20, 1.0f});
      auto& A = Run_Arrays.RJAC;
      A(1, 1) = 4.0, A(1, 2) = r.a12, A(2, 2) = r.a22, A(3, 3) = 1.0;
      Run_Arrays.Param.VX(1) = 8.0, Run_Arrays.Param.VX(2) = r.v2, Run_Arrays.Param.VX(3) = 3.0;
    };
    std::vector<double> shifts;
    h.apply_shifts = [&](int, int status) {
      if (status != 0) return;
      for (int i = 1; i <= 3; ++i) shifts.push_back(Run_Arrays.Param.VX(i));
    };
    LSQ_Options opt;
    opt.NCY = 1;
    opt.Eps = 1e-6f;  // no convergence at the first cycle
    LSQ_State st;
    int abnormal = 0;
    bool aborted = false;
    LSQ_End end = LSQ_End::Converged;
    try {
      end = LSQ_Cycles(abnormal, opt, h, st);
    } catch (const Run_Abort&) {
      aborted = true;
    }
    korv::gui::finish_gui();
    EXPECT_EQ(aborted, r.aborted);
    if (r.aborted) continue;
    EXPECT_EQ(end, r.end);
    if (r.end == LSQ_End::Singular_Diagonal) {
      EXPECT_EQ(abnormal, 1);
      EXPECT_EQ(st.failing_parameter, 2);
      EXPECT_TRUE(shifts.empty());
      bool named = false;
      std::string all;
      for (const auto& l : q.lines) {
        named = named || l.find("==> Singular matrix!!, problem with Par_2 no.:") != std::string::npos;
        all += l + "\n";
      }
      EXPECT_TRUE(named) << all;
    } else {
      EXPECT_EQ(abnormal, 0);
      ASSERT_EQ(shifts.size(), 3u);
      EXPECT_NEAR(shifts[0], 2.0, 1e-9);
      EXPECT_NEAR(shifts[1], 2.0, 1e-6);  // 8e-26 / 4e-26
      EXPECT_NEAR(shifts[2], 3.0, 1e-9);
    }
  }
}

// Dum = 2: a chi-square equal to the previous one ends the run.
TEST(LsqCycles, NonDecreasingChi2WithDum2EndsTheRun) {
  set_run(1);
  Quiet q;
  korv::gui::init_gui(korv::gui::recording_backend("answer ok\n"));
  LSQ_Hooks h;
  h.build = [](int, std::vector<Pattern_Chi2_Sum>& s) {
    s.assign(1, Pattern_Chi2_Sum{true, 20.0, 11, 1.0f});
    Run_Arrays.RJAC(1, 1) = 1.0;
    Run_Arrays.Param.VX(1) = 5.0;
  };
  LSQ_Options opt;
  opt.NCY = 5;
  opt.Dum = 2;
  LSQ_State st;
  int abnormal = 0;
  bool aborted = false;
  try {
    LSQ_Cycles(abnormal, opt, h, st);
  } catch (const Run_Abort& a) {
    aborted = true;
    EXPECT_EQ(a.message, " STOP because of divergence");
  }
  korv::gui::finish_gui();
  EXPECT_TRUE(aborted);
  EXPECT_EQ(st.Current_Cycle, 2);  // the first cycle decreased from 1e38
}

// Chi2 of a cycle: 11 parameters over 2 patterns charge 5 each; W S/(N - 5).
TEST(LsqCycles, CycleChi2SharesTheParameters) {
  std::vector<Pattern_Chi2_Sum> s = {{true, 30.0, 15, 1.0f}, {true, 12.0, 9, 0.5f}, {false, 1e9, 0, 1.0f}};
  float chi2 = 0, sum = 0;
  int bad = 0;
  ASSERT_TRUE(Cycle_Chi2(s, 11, chi2, sum, bad));  // 11 div 3 = 3
  EXPECT_FLOAT_EQ(chi2, 30.0f / 12 + 0.5f * 12 / 6);
  EXPECT_FLOAT_EQ(sum, 36.0f);
  s.pop_back();
  ASSERT_TRUE(Cycle_Chi2(s, 11, chi2, sum, bad));  // 11 div 2 = 5
  EXPECT_FLOAT_EQ(chi2, 30.0f / 10 + 0.5f * 12 / 4);
  s[1].N = 5;
  EXPECT_FALSE(Cycle_Chi2(s, 11, chi2, sum, bad));
  EXPECT_EQ(bad, 2);
}

// The covariance is the inverse of the normal matrix times max(1, chi2),
// in a joint refinement too: two patterns of weight 1/2, each with chi2
// 10/20, give chi2 0.5 and so the plain inverse, 1/4 for A = 4.
TEST(LsqCycles, CovarianceIsTheInverseTimesTheChiSquare) {
  struct Case {
    std::vector<Pattern_Chi2_Sum> sums;
    double variance;
  };
  const Case cases[] = {
      {{{true, 10.0, 20, 0.5f}, {true, 10.0, 20, 0.5f}}, 0.25},
      {{{true, 60.0, 20, 0.5f}, {true, 20.0, 20, 0.5f}}, 0.25 * 2.0},  // chi2 = 1.5 + 0.5
      {{{true, 40.0, 21, 1.0f}}, 0.25 * 2.0},  // 40 / (21 - 1)
  };
  for (const Case& c : cases) {
    set_run(1);
    Quiet q;
    LSQ_Hooks h;
    h.build = [&](int, std::vector<Pattern_Chi2_Sum>& s) {
      s = c.sums;
      Run_Arrays.RJAC(1, 1) = 4.0;
      Run_Arrays.Param.VX(1) = 8.0;
    };
    double variance = -1;
    h.apply_shifts = [&](int, int status) {
      if (status == 0) variance = Run_Arrays.RJAC(1, 1);
    };
    LSQ_Options opt;
    opt.NCY = 1;
    opt.Eps = 1e-6f;
    LSQ_State st;
    int abnormal = 0;
    LSQ_Cycles(abnormal, opt, h, st);
    EXPECT_NEAR(variance, c.variance, 1e-9) << c.sums.size();
  }
}

}  // namespace refine_lsq_cycles_test
