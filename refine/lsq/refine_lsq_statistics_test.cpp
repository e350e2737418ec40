// Agreement indices of a powder pattern on small fixtures whose sums are
// worked out by hand, the Berar-Lelann factor (J. Appl. Cryst. 24 (1991) 1-5)
// and the excluded-region indices.
#include "refine_lsq_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"

namespace refine_lsq_statistics_test {

using namespace refine;

// A pattern held by the test; the view points into it.
struct Pattern {
  korv::Array1<float> x, yobs, ybragg, var, bg, lo, hi;
  korv::Array1<int> code;
  Fit_Points view;
  void bind(int n, int packing) {
    view.n = n;
    view.x = &x;
    view.yobs = &yobs;
    view.ybragg = &ybragg;
    view.var = &var;
    view.bg = &bg;
    view.code = &code;
    view.packing_modulus = packing;
    view.exc_lo = &lo;
    view.exc_hi = &hi;
    view.n_excluded = lo.size();
  }
};

// Six points at 10.0, 10.5, ..., 12.5 (constant step); the region 11.4-11.6
// excludes point 4 (index int(1.4/0.5 + 1.5) = int(1.6/0.5 + 1.5) = 4);
// point 6 has no Bragg contribution.
//   i  yobs  bg  bragg  ycal   d    v   e = d/sqrt(v)
//   1  110   10   90    100   10  100    1
//   2  200   20  200    220  -20  400   -1
//   3  150   20  110    130   20  100    2
//   4  (excluded)
//   5   60   10   40     50   10   25    2
//   6   36   40    0     40   -4   16   -1   (no reflection)
Pattern six_points() {
  Pattern p;
  p.x = {10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f};
  p.yobs = {110, 200, 150, 1000, 60, 36};
  p.bg = {10, 20, 20, 0, 10, 40};
  p.ybragg = {90, 200, 110, 0, 40, 0};
  p.var = {100, 400, 100, 1, 25, 16};
  p.code = {3, 5, 7, 9, 11, 0};
  p.lo = {11.4f};
  p.hi = {11.6f};
  p.bind(6, 1000);
  p.view.constant_step = true;
  p.view.x_first = 10.0f;
  p.view.step = 0.5f;
  return p;
}

constexpr float Rel = 2.0e-6f;

TEST(PatternStatistics, SixPointHandFixture) {
  Clear_Pattern_Fit_Statistics();
  Pattern p = six_points();
  Accumulate_Pattern_Statistics(2, p.view, 1, 0, 5, -1, -1);
  const auto& st = Pattern_Fit_Statistics(2);
  const auto& a = st.all_points;
  const auto& b = st.bragg_points;
  struct Row {
    const char* what;
    float got, want;
  };
  const double h1 = 110 * std::log(1.1) - 10, h2 = 200 * std::log(200.0 / 220) + 20,
               h3 = 150 * std::log(150.0 / 130) - 20, h5 = 60 * std::log(1.2) - 10,
               h6 = 36 * std::log(0.9) + 4;
  const double inv_b = 1.0 / 100 + 1.0 / 220 + 1.0 / 130 + 1.0 / 50;
  const std::vector<Row> rows = {
      {"all SumYdif", a.SumYdif, 64},
      {"all SumYobs", a.SumYobs, 556},
      {"all SumYcal", a.SumYcal, 540},
      {"all SumwYobsSQ", a.SumwYobsSQ, 121 + 100 + 225 + 144 + 81},
      {"all Residual", a.Residual, 11},
      {"all SumYnet", a.SumYnet, 456},
      {"all SumwYnetSQ", a.SumwYnetSQ, 100 + 81 + 169 + 100 + 1},
      {"all Deviance", a.Deviance, static_cast<float>(2 * (h1 + h2 + h3 + h5 + h6))},
      {"all Deviance_Correction", a.Deviance_Correction, static_cast<float>((inv_b + 1.0 / 40) / 6)},
      // e: 1, -1, 2, 2, -1 -> 4 + 9 + 0 + 9 = 22 over the residual 11.
      {"all DW_Stat", a.DW_Stat, 2.0f},
      {"all Rp", a.Rp, 100.0f * 64 / 556},
      {"all Rwp", a.Rwp, static_cast<float>(100 * std::sqrt(11.0 / 671))},
      {"all Rp_Conv", a.Rp_Conv, 100.0f * 64 / 456},
      {"all Rwp_Conv", a.Rwp_Conv, static_cast<float>(100 * std::sqrt(11.0 / 451))},
      {"bragg SumYdif", b.SumYdif, 60},
      {"bragg SumYobs", b.SumYobs, 520},
      {"bragg SumYcal", b.SumYcal, 500},
      {"bragg SumwYobsSQ", b.SumwYobsSQ, 590},
      {"bragg Residual", b.Residual, 10},
      {"bragg SumYnet", b.SumYnet, 460},
      {"bragg SumwYnetSQ", b.SumwYnetSQ, 450},
      {"bragg Deviance", b.Deviance, static_cast<float>(2 * (h1 + h2 + h3 + h5))},
      {"bragg Deviance_Correction", b.Deviance_Correction, static_cast<float>(inv_b / 6)},
      // the numerator of all points taken (22) over the Bragg residual 10
      {"bragg DW_Stat", b.DW_Stat, 2.2f},
      {"bragg Rp", b.Rp, 100.0f * 60 / 520},
      {"bragg Rwp", b.Rwp, static_cast<float>(100 * std::sqrt(10.0 / 590))},
      {"bragg Rp_Conv", b.Rp_Conv, 100.0f * 60 / 460},
      {"bragg Rwp_Conv", b.Rwp_Conv, static_cast<float>(100 * std::sqrt(10.0 / 450))},
  };
  for (const auto& r : rows) EXPECT_NEAR(r.got, r.want, Rel * std::fabs(r.want) + 1e-7f) << r.what;
  EXPECT_EQ(st.Scor, 0.0f);  // not a final pass
}

// Pd = P/NPATT truncated: 11 parameters over 2 patterns charge 5 each.  Chi2
// is Residual/(N-P); the other derived values by their definitions.
TEST(PatternStatistics, ExpectedFactorsChargeEachPatternItsShare) {
  struct Row {
    int n_refined, n_patterns;
    float nmp_all, nmp_bragg;
  };
  const std::vector<Row> rows = {{3, 1, 2, 1}, {11, 2, 0, 1}, {7, 1, 2, 3}, {1, 1, 4, 3}};
  Pattern p = six_points();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n_refined);
    Clear_Pattern_Fit_Statistics();
    auto& st = Pattern_Fit_Statistics(1);
    st.N_Points = 5;
    st.N_Bragg_Points = 4;
    Accumulate_Pattern_Statistics(1, p.view, 1, 0, 5, -1, -1);
    Expected_Reliability_Factors(1, r.n_refined, r.n_patterns);
    EXPECT_EQ(st.all_points.N_Minus_P, r.nmp_all);
    EXPECT_EQ(st.bragg_points.N_Minus_P, r.nmp_bragg);
    struct Set {
      const Fit_Point_Set* s;
      int n;
      float nmp, residual, wyobs2;
    };
    for (const Set& q : {Set{&st.all_points, 5, r.nmp_all, 11, 671}, Set{&st.bragg_points, 4, r.nmp_bragg, 10, 590}}) {
      const auto& s = *q.s;
      if (q.nmp == 0) {
        // N = P: no expected R-factor and no chi-square, not a division by 0.
        EXPECT_EQ(s.Rexp, 0.0f);
        EXPECT_EQ(s.Chi2, 0.0f);
        EXPECT_EQ(s.DW_Exp, 0.0f);
        continue;
      }
      EXPECT_NEAR(s.Rexp, 100 * std::sqrt(q.nmp / q.wyobs2), 1e-4);
      EXPECT_NEAR(s.Chi2, q.residual / q.nmp, 1e-5 * q.residual / q.nmp);
      EXPECT_NEAR(s.Dev_Star, s.Deviance / (s.Deviance_Correction + q.nmp), 1e-6);
      EXPECT_NEAR(s.DW_Exp, 2 * ((q.n - 1) / q.nmp - 3.0902 / std::sqrt(q.n + 2.0)), 1e-5);
      EXPECT_NEAR(s.N_Sigma_GoF, (q.residual / q.nmp - 1) * std::sqrt(q.nmp / 2), 1e-4);
      Fit_Point_Set c = s;
      const float chi2c = Conventional_Chi2(c);
      EXPECT_NEAR(chi2c, q.residual / q.nmp, 1e-4 * q.residual / q.nmp);  // same residual, net weights cancel
    }
  }
}

// The Berar-Lelann factor: on the fixture the taken points are 2, 3, 5
// (point 1 is never taken, 4 excluded, 6 without reflection).  The run of
// points 3, 5 gives F = 1 + 4(1 - a^2) + (2a)^2 = 5 whatever a, so
// Scor = sqrt(5/10).  The listing and summary lines of a final pass.
TEST(PatternStatistics, ScorOnTheFixtureAndItsLines) {
  Clear_Pattern_Fit_Statistics();
  Pattern p = six_points();
  std::vector<std::string> sum_lines;
  const auto out_lines = korv::test::unit_lines(41, [&] {
    sum_lines = korv::test::unit_lines(42, [&] { Accumulate_Pattern_Statistics(1, p.view, 5, 0, 5, 41, 42); });
  });
  const float scor = Pattern_Fit_Statistics(1).Scor;
  EXPECT_NEAR(scor, std::sqrt(0.5), 1e-6);
  ASSERT_EQ(sum_lines.size(), 1u);
  EXPECT_EQ(sum_lines[0], " => Scor: 0.7071");
  ASSERT_EQ(out_lines.size(), 7u);
  EXPECT_EQ(out_lines[0], "");
  EXPECT_EQ(out_lines[2], "   Standard deviations have to be multiplied by: 0.7071");
  EXPECT_EQ(out_lines[3], "   (correlated residuals) See references:");
  EXPECT_NE(out_lines[4].find("J. Appl. Cryst. 24, 1-5 (1991)"), std::string::npos);
  EXPECT_NE(out_lines[5].find("NIST Special Publication 846, 63 (1992)"), std::string::npos);
  // A later non-final cycle keeps it; the closing pass (123) recomputes it.
  Accumulate_Pattern_Statistics(1, p.view, 2, 0, 5, -1, -1);
  EXPECT_EQ(Pattern_Fit_Statistics(1).Scor, scor);
  Pattern_Fit_Statistics(1).Scor = 0;
  Accumulate_Pattern_Statistics(1, p.view, 2, 123, 5, -1, -1);
  EXPECT_EQ(Pattern_Fit_Statistics(1).Scor, scor);
}

// A pattern of n points with a flat background, every point with a
// reflection; the other columns are the test's to fill.
Pattern flat_pattern(int n, float background) {
  Pattern p;
  p.x = korv::Array1<float>(n);
  p.yobs = korv::Array1<float>(n);
  p.ybragg = korv::Array1<float>(n);
  p.var = korv::Array1<float>(n);
  p.bg = korv::Array1<float>(n, background);
  p.code = korv::Array1<int>(n, 1);
  return p;
}

// Alternating residuals: Scor^2 = (sum over the taken points but the last of
// d^2/v) / Residual, just below 1; one long run of one sign: well above 1.
TEST(PatternStatistics, ScorOfAlternatingAndOfCorrelatedResiduals) {
  const int n = 40;
  Pattern p = flat_pattern(n, 5.0f);
  for (int i = 1; i <= n; ++i) {
    p.x(i) = static_cast<float>(i);
    p.ybragg(i) = 100.0f;
    p.var(i) = 4.0f + i;
    p.yobs(i) = 105.0f + ((i % 2) ? 3.0f : -2.0f);
  }
  p.bind(n, 1000);
  Clear_Pattern_Fit_Statistics();
  Accumulate_Pattern_Statistics(1, p.view, 1, 123, 9, -1, -1);
  double all = 0, taken_but_last = 0;
  for (int i = 1; i <= n; ++i) {
    const double d = (i % 2) ? 3.0 : -2.0;
    all += d * d / (4.0 + i);
    if (i >= 2 && i < n) taken_but_last += d * d / (4.0 + i);
  }
  const float scor = Pattern_Fit_Statistics(1).Scor;
  EXPECT_NEAR(scor, std::sqrt(taken_but_last / all), 1e-6);
  EXPECT_LT(scor, 1.0f);
  EXPECT_GT(scor, 0.9f);
  for (int i = 1; i <= n; ++i) p.yobs(i) = 107.0f;  // every residual +2
  Accumulate_Pattern_Statistics(1, p.view, 1, 123, 9, -1, -1);
  EXPECT_GT(Pattern_Fit_Statistics(1).Scor, 2.0f);
}

// The factor of a pass whose points are split into ranges (each range finds
// the taken point before it) has the bits of the one-range sum, with runs of
// either sign, an excluded region inside a run and points without reflection.
int split_size = 1;
void split_in_ranges(int n, void* ctx, void (*body)(void* ctx, int lo, int hi)) {
  for (int lo = 1; lo <= n; lo += split_size) body(ctx, lo, std::min(n, lo + split_size - 1));
}
// n points at 0.5, 1.0, ... (constant step) on a background of 7: Bragg
// intensities 100 + i % period, residuals in runs of `run` points of one
// sign, no reflection at every no_reflection-th point, one excluded region
// lo .. hi.
Pattern runs_pattern(int n, int period, int run, int no_reflection, float lo, float hi) {
  Pattern p = flat_pattern(n, 7.0f);
  for (int i = 1; i <= n; ++i) {
    p.x(i) = 0.5f * static_cast<float>(i);
    p.ybragg(i) = 100.0f + static_cast<float>(i % period);
    p.var(i) = 10.0f + static_cast<float>(i % 3);
    const float sign = (i / run) % 2 == 0 ? 1.0f : -1.0f;
    p.yobs(i) = p.bg(i) + p.ybragg(i) + sign * (1.0f + static_cast<float>(i % 7));
    if (i % no_reflection == 0) p.code(i) = 0;
  }
  p.lo = {lo};
  p.hi = {hi};
  p.bind(n, 1000);
  p.view.constant_step = true;
  p.view.x_first = 0.5f;
  p.view.step = 0.5f;
  return p;
}

TEST(PatternStatistics, ScorOfRangesIsTheScorOfOneRange) {
  const int n = 57;
  // runs of four; points 20 .. 23 excluded
  Pattern p = runs_pattern(n, 5, 4, 11, 9.9f, 11.6f);
  Clear_Pattern_Fit_Statistics();
  Accumulate_Pattern_Statistics(1, p.view, 1, 123, 9, -1, -1);
  const float one = Pattern_Fit_Statistics(1).Scor;
  EXPECT_EQ(one, Berar_Lelann_Factor(p.view, Pattern_Fit_Statistics(1).bragg_points.Residual));
  EXPECT_GT(one, 1.0f);  // correlated residuals
  p.view.split = split_in_ranges;
  for (int size : {1, 2, 3, 7, 20, 56}) {
    split_size = size;
    Pattern_Fit_Statistics(1).Scor = 0;
    Accumulate_Pattern_Statistics(1, p.view, 1, 123, 9, -1, -1);
    EXPECT_EQ(Pattern_Fit_Statistics(1).Scor, one) << "ranges of " << size;
  }
}

// The sums are taken in blocks of points and then block by block: the same
// bits for any split of the points, and the Durbin-Watson numerators carry
// the residual across a block's edge (here an excluded region and points
// without reflection lie on edges).  The reference sums go point by point in
// long double.
TEST(PatternStatistics, SumsOfRangesAreTheSumsOfOneRange) {
  const int n = 1000;
  // points 250 .. 262 excluded; 511 .. 514 without reflection too
  Pattern p = runs_pattern(n, 13, 5, 17, 125.0f, 131.0f);
  for (int i = 511; i <= 514; ++i) p.code(i) = 0;
  long double dw_all = 0, r_all = 0, r_bragg = 0, yobs = 0;
  long double e_all = 0;
  bool any_all = false;
  for (int i = 1; i <= n; ++i) {
    if (i >= 250 && i <= 262) continue;
    const long double d = static_cast<long double>(p.yobs(i)) - (p.bg(i) + p.ybragg(i));
    const long double e = d / std::sqrt(static_cast<long double>(p.var(i)));
    if (any_all) dw_all += (e - e_all) * (e - e_all);
    any_all = true;
    e_all = e;
    r_all += e * e;
    yobs += p.yobs(i);
    if (p.code(i) == 0) continue;
    r_bragg += e * e;
  }
  Clear_Pattern_Fit_Statistics();
  Accumulate_Pattern_Statistics(1, p.view, 1, 0, 9, -1, -1);
  const Fit_Point_Set a = Pattern_Fit_Statistics(1).all_points, b = Pattern_Fit_Statistics(1).bragg_points;
  EXPECT_NEAR(a.Residual, static_cast<double>(r_all), 1e-6 * static_cast<double>(r_all));
  EXPECT_NEAR(b.Residual, static_cast<double>(r_bragg), 1e-6 * static_cast<double>(r_bragg));
  EXPECT_NEAR(a.SumYobs, static_cast<double>(yobs), 1e-6 * static_cast<double>(yobs));
  EXPECT_NEAR(a.DW_Stat, static_cast<double>(dw_all / r_all), 1e-5);
  EXPECT_NEAR(b.DW_Stat, static_cast<double>(dw_all / r_bragg), 1e-5);
  p.view.split = split_in_ranges;
  for (int size : {1, 3, 255, 256, 257, 600, 999}) {
    split_size = size;
    Clear_Pattern_Fit_Statistics();
    Accumulate_Pattern_Statistics(1, p.view, 1, 0, 9, -1, -1);
    const Fit_Point_Set& a2 = Pattern_Fit_Statistics(1).all_points;
    const Fit_Point_Set& b2 = Pattern_Fit_Statistics(1).bragg_points;
    for (auto [x, y] : {std::pair{a2.Residual, a.Residual}, {a2.SumYobs, a.SumYobs}, {a2.SumYdif, a.SumYdif},
                        {a2.Deviance, a.Deviance}, {a2.DW_Stat, a.DW_Stat}, {b2.Residual, b.Residual},
                        {b2.SumwYnetSQ, b.SumwYnetSQ}, {b2.DW_Stat, b.DW_Stat}})
      EXPECT_EQ(x, y) << "ranges of " << size;
  }
}

// Points with yobs = 0 give no deviance term but their 1/ycal; ycal = 0
// gives neither (no division by zero); an empty pattern leaves zeros.
TEST(PatternStatistics, DevianceGuardsAndEmptyPattern) {
  Pattern p;
  p.x = {1, 2, 3};
  p.yobs = {0, 4, 2};
  p.bg = {5, 0, 4};
  p.ybragg = {5, 0, 0};
  p.var = {1, 4, 1};
  p.code = {1, 1, 1};
  p.bind(3, 1000);
  Clear_Pattern_Fit_Statistics();
  Accumulate_Pattern_Statistics(1, p.view, 1, 0, 5, -1, -1);
  const auto& a = Pattern_Fit_Statistics(1).all_points;
  EXPECT_NEAR(a.Deviance, 2 * (2 * std::log(0.5) + 2), 1e-6);
  EXPECT_NEAR(a.Deviance_Correction, (0.1 + 0.25) / 6, 1e-7);
  EXPECT_TRUE(std::isfinite(a.Deviance_Correction));
  // a background above the observed counts: Ynet sums to -5 + 4 - 2 = -3,
  // |yobs - ycal| to 10 + 4 + 2, so the conventional Rp is 100 (16/-3)
  EXPECT_NEAR(a.SumYnet, -3.0f, 1e-6);
  EXPECT_NEAR(a.Rp_Conv, -1600.0f / 3.0f, 1e-3);
  EXPECT_NEAR(Pattern_Fit_Statistics(1).bragg_points.Rp_Conv, -1600.0f / 3.0f, 1e-3);
  p.view.n = 0;
  Accumulate_Pattern_Statistics(1, p.view, 1, 0, 5, -1, -1);
  const auto& z = Pattern_Fit_Statistics(1).all_points;
  for (float v : {z.Rp, z.Rwp, z.Rp_Conv, z.Rwp_Conv, z.DW_Stat, z.Residual}) EXPECT_EQ(v, 0.0f);
}

// Region limits to point indices: constant step 10.0 + 0.5 k, 11.0-11.25
// excludes points 3 and 4; on a table, a limit between points j and j+1
// gives j, so point j is excluded as well.
TEST(PatternStatistics, ExcludedRegionIndices) {
  Pattern p;
  p.x = {10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f};
  p.yobs = p.ybragg = p.var = p.bg = korv::Array1<float>(6, 1.0f);
  p.code = korv::Array1<int>(6, 1);
  p.lo = {11.0f};
  p.hi = {11.25f};
  p.bind(6, 1000);
  p.view.constant_step = true;
  p.view.x_first = 10.0f;
  p.view.step = 0.5f;
  std::vector<bool> got;
  for (int i = 1; i <= 6; ++i) got.push_back(Point_Excluded(p.view, i));
  EXPECT_EQ(got, (std::vector<bool>{false, false, true, true, false, false}));
  p.x = {10.0f, 10.4f, 11.0f, 11.7f, 12.5f, 13.0f};
  p.view.constant_step = false;
  p.lo = {10.6f};
  p.hi = {11.8f};
  EXPECT_EQ(Excluded_Point_Index(p.view, 10.6f), 2);
  EXPECT_EQ(Excluded_Point_Index(p.view, 11.8f), 4);
  got.clear();
  for (int i = 1; i <= 6; ++i) got.push_back(Point_Excluded(p.view, i));
  EXPECT_EQ(got, (std::vector<bool>{false, true, true, true, false, false}));
}

std::vector<std::string> rtrimmed(std::vector<std::string> v) {
  for (auto& l : v) {
    const auto e = l.find_last_not_of(' ');
    l = e == std::string::npos ? "" : l.substr(0, e + 1);
  }
  return v;
}

// The reliability-factor blocks from their layouts, on figures set by hand:
// N-sigma of the GoF, (Chi2 - 1) sqrt((N-P)/2), in its fields (F8.3 for all
// points, F12.3 for the Bragg points), in both listings: the widest that
// fit keep the layout, a value too wide (a model far from its data: chi2
// 1.15e7 over 2000 points gives 3.6e8) fills its field with stars.
TEST(PatternStatistics, NSigmaOfTheGoFInItsFields) {
  const struct {
    float value;
    const char* all;
    const char* bragg;
  } cases[] = {
      {9999.999f, "9999.999", "    9999.999"},
      {-999.999f, "-999.999", "    -999.999"},
      {12345.5f, "********", "   12345.500"},
      {4.0e8f, "********", "************"},
      {3.0e12f, "********", "************"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.all);
    Clear_Pattern_Fit_Statistics();
    auto& st = Pattern_Fit_Statistics(1);
    st.N_Points = 2000;
    st.N_Bragg_Points = 2000;
    for (auto* s : {&st.all_points, &st.bragg_points}) {
      s->N_Minus_P = 1990, s->SumwYnetSQ = 4.0e4f, s->SumYnet = 6000, s->Rp_Conv = 99, s->Rwp_Conv = 100;
      s->N_Sigma_GoF = c.value;
    }
    Reliability_Listing lst;
    lst.out = 41, lst.sum = 42, lst.rpa = -1;
    lst.n_refined = 10, lst.n_patterns = 1, lst.ncy = 5;
    std::vector<std::string> out, sum;
    out = korv::test::unit_lines(41, [&] {
      sum = korv::test::unit_lines(42, [&] { Pattern_Reliability_Factors(1, true, true, 3, "L.S.", lst); });
    });
    for (const auto* listing : {&out, &sum}) {
      std::vector<std::string> got;
      for (const std::string& l : *listing)
        if (l.rfind(" => N-sigma of the GoF: ", 0) == 0) got.push_back(l.substr(24));
      EXPECT_EQ(got, (std::vector<std::string>{c.all, c.bragg}));
    }
  }
}

// 110 points, 10 parameters (N-P+C = 100), Rexp_Conv = 100 sqrt(100/40000)
// = 5 and Chi2_Conv = (24/5)^2 = 23.04 computed by the routine.
TEST(PatternStatistics, ReliabilityFactorBlocks) {
  Clear_Pattern_Fit_Statistics();
  auto& st = Pattern_Fit_Statistics(1);
  st.N_Points = 110;
  st.N_Bragg_Points = 105;
  for (auto* s : {&st.all_points, &st.bragg_points}) {
    s->Rp = 12.5f, s->Rwp = 15.0f, s->Chi2 = 2.25f, s->DW_Stat = 1.5f, s->Rexp = 10.0f, s->DW_Exp = 1.875f;
    s->Deviance = 300.0f, s->Dev_Star = 1.5f, s->Residual = 440.0f;
    s->SumYdif = 1000, s->SumYobs = 8000, s->SumYcal = 7900, s->SumwYobsSQ = 1.0e5f;
    s->Rp_Conv = 20, s->Rwp_Conv = 24, s->N_Minus_P = 100, s->SumwYnetSQ = 40000, s->SumYnet = 6000;
    s->N_Sigma_GoF = 8.8388f;
  }
  Reliability_Listing lst;
  lst.out = 41, lst.sum = 42, lst.rpa = 43;
  lst.n_refined = 10, lst.n_patterns = 1, lst.ncy = 5, lst.condition = 0.001f, lst.rpa_lines = true;
  std::vector<std::string> out, sum, rpa;
  out = korv::test::unit_lines(41, [&] {
    sum = korv::test::unit_lines(42, [&] {
      rpa = korv::test::unit_lines(43, [&] { Pattern_Reliability_Factors(1, true, true, 3, "L.S.", lst); });
    });
  });
  out = rtrimmed(out), sum = rtrimmed(sum), rpa = rtrimmed(rpa);
  EXPECT_FLOAT_EQ(st.all_points.Rexp_Conv, 5.0f);
  const std::string rf = std::string(" => R-Factors: ") + "  12.5    " + "  15.0    " + " Chi2:" + "  2.25    " +
                         " DW-Stat.:" + "  1.5000" + "   Patt#:" + "  1";
  const std::vector<std::string> out_a = {
      "",
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
      "",
      rf,
      " => Expected :          " + std::string("  10.0    ") + std::string(26, ' ') + "  1.8750",
      " => Deviance :" + std::string("  300.    ") + "     Dev*: " + "  1.500",
      " => GoF-index:" + std::string("  2.0    ") + "     Sqrt(Residual/N)",
      " => N-P+C:   100",
      "",
      " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition",
      std::string(" ") + "     1000.    " + "     8000.    " + "     7900.    " + "    0.1000E+06" + "     440.0    " +
          "    0.1000E-02",
      "",
      "",
      std::string(" => Conventional Rietveld Rp,Rwp,Re and Chi2: ") + "  20.0    " + "  24.0    " + "  5.00    " +
          "  23.04",
      " => (Values obtained using Ynet, but true sigma(y))",
      std::string(" =>  SumYnet, Sum(w Ynet**2): ") + "     6000.    " + "    0.4000E+05",
      "",
      " => N-sigma of the GoF:    8.839",
      "",
      " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1",
  };
  ASSERT_GE(out.size(), out_a.size());
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(out_a.size())), out_a);
  EXPECT_EQ(std::count(out.begin(), out.end(), " => N-P+C:    95"), 1);  // the Bragg points
  const std::vector<std::string> sum_a = {
      "",
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
      "",
      "  => Cycle:  3 => MaxCycle:  5",
      " => N-P+C:   100",
      " =>  R-factors (not corrected for background) for Pattern:  1",
      std::string(" => Rp:") + "  12.5    " + " Rwp:" + "  15.0    " + " Rexp:" + "   10.00" + " Chi2:" + "  2.25    " +
          "  L.S. refinement",
      " => Conventional Rietveld R-factors for Pattern:  1",
      std::string(" => Rp:") + "  20.0    " + " Rwp:" + "  24.0    " + " Rexp:" + "    5.00" + " Chi2:" + "  23.0",
      std::string(" => Deviance: ") + "  300.    " + "     Dev*  : " + "  1.500",
      std::string(" => DW-Stat.: ") + "   1.5000" + "     DW-exp: " + "    1.8750",
      " => N-sigma of the GoF:    8.839",
      "",
      " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1",
      "",
      " => N-P+C:    95",
  };
  ASSERT_GE(sum.size(), sum_a.size());
  EXPECT_EQ(std::vector<std::string>(sum.begin(), sum.begin() + static_cast<long>(sum_a.size())), sum_a);
  const std::vector<std::string> rpa_want = {
      std::string("RFAR ") + "  12.50    " + "  15.00    " + "  10.00    " + "  2.250",
      std::string("RFAC ") + "  20.00    " + "  24.00    " + "  5.000    " + "  23.04    " + "     100",
      std::string("DEVA ") + "  300.0    " + "  1.500    " + "  1.500    " + "  1.875",
      std::string("RFBR ") + "  12.50    " + "  15.00    " + "  10.00    " + "  2.250",
      std::string("RFBC ") + "  20.00    " + "  24.00    " + "  5.000    " + "  23.04    " + "      95",
      std::string("DEVB ") + "  300.0    " + "  1.500    " + "  1.500    " + "  1.875",
  };
  EXPECT_EQ(rpa, rpa_want);

  // a cycle that is neither listed nor final writes nothing to the files
  // (the message window still gets the all-points factors)
  out = korv::test::unit_lines(41, [&] {
    sum = korv::test::unit_lines(42, [&] { Pattern_Reliability_Factors(1, false, false, 2, "L.S.", lst); });
  });
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(sum.empty());
}


}  // namespace refine_lsq_statistics_test
