/*
 * Checks the X-space conversions against numbers worked out apart from them: Bragg's law in double
 * precision, exact ratios and quadratics solved by hand. The conversion tests build a small store
 * with patterns(), run transf_x_space or a passage routine on it, and read back X, region limits,
 * plot range and legend. Where one test converts several times, each step starts from the X values
 * the step before left, so the order of the calls matters. transf_x_space is told the current
 * space by name; a wrong name would apply the wrong formula.
 */
#include "curvidex_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_store.h"

namespace curvidex_conversions_test {

using namespace curvidex_classic;

// Patterns 1..n of three points each, all plotted, of wavelength 1.540598.
curvidex_params patterns(int n, std::initializer_list<float> xs = {30.0f, 60.0f, 90.0f}) {
  curvidex_params p;
  p.dims = Store_Dimensions{5, 20, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = n;
  for (int k = 1; k <= n; ++k) {
    int i = 0;
    for (float x : xs) {
      ++i;
      p.store.X(i, k) = x;
      p.store.Y(i, k) = 10.0f * i;
    }
    p.store.nombre_de_points(k) = i;
    p.store.trace_pattern(k) = 1;
    // A wavelength in every pattern lets the tests run without dialogs; with none given, a pattern
    // lacking its wavelength would make the conversion return false.
    p.store.wavelength(k) = 1.540598f;
  }
  p.state.view.view_x_min = 20.0f;
  p.state.view.view_x_max = 100.0f;
  return p;
}

// Bragg's law, lambda = 2 d sin(theta); Q = 2 pi / d.
double bragg_d(double lambda, double tt) { return lambda / (2.0 * std::sin(tt * M_PI / 360.0)); }

TEST(CurvidexConversions, TwoThetaToQAndDByBraggsLaw) {
  curvidex_params p = patterns(1);
  ASSERT_TRUE(transf_x_space(p, "2theta", "q"));
  // 4 pi sin(45 degrees) / 1.540598 = 8.885766 / 1.540598 = 5.767738; the sine takes half of
  // 2theta.
  EXPECT_NEAR(p.store.X(3, 1), 5.767738, 2e-6);  // 2theta 90 at 1.540598
  EXPECT_NEAR(p.store.X(1, 1), 2.0 * M_PI / bragg_d(1.540598, 30.0), 2e-6);
  EXPECT_EQ(p.state.legends.x_legend, p.state.legends.legend_q);
  EXPECT_NEAR(p.state.view.view_x_max, 2.0 * M_PI / bragg_d(1.540598, 100.0), 2e-6);
  // Frame limits and first graduation must be exact copies of the converted range, so they are
  // compared without a tolerance.
  EXPECT_EQ(p.arith.frame_x_max, p.state.view.view_x_max);
  EXPECT_EQ(p.arith.x_graduation_first, p.state.view.view_x_min);
  EXPECT_EQ(p.store.Y(3, 1), 30.0f);

  curvidex_params d = patterns(1);
  ASSERT_TRUE(transf_x_space(d, "2theta", "d"));
  EXPECT_NEAR(d.store.X(3, 1), 1.089367, 2e-6);
  EXPECT_NEAR(d.store.X(1, 1), bragg_d(1.540598, 30.0), 2e-6);
  // The range reverses: the new lower limit comes from the old upper one.
  EXPECT_NEAR(d.state.view.view_x_min, bragg_d(1.540598, 100.0), 2e-6);
  EXPECT_NEAR(d.state.view.view_x_max, bragg_d(1.540598, 20.0), 2e-5);
  EXPECT_EQ(d.state.legends.x_legend, d.state.legends.legend_d);
}

TEST(CurvidexConversions, EverySpaceComesBackToTwoTheta) {
  // Each target and back; sin(theta)/lambda = 1/(2d), s = 1/d.
  const double d90 = bragg_d(1.540598, 90.0);
  // At 90 degrees d is 1.0894, which makes x90 5.7677, 1.0894, 0.4590 and 0.9180 in turn.
  const struct {
    const char* space;
    double x90;
  } cases[] = {{"q", 2 * M_PI / d90}, {"d", d90}, {"stl", 0.5 / d90}, {"1sd", 1.0 / d90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    curvidex_params p = patterns(1);
    p.state.drawing.nb_excluded_regions = 1;
    p.store.angle_min_zone_exclue(1) = 40.0f;
    p.store.angle_max_zone_exclue(1) = 50.0f;
    ASSERT_TRUE(transf_x_space(p, "2theta", c.space));
    EXPECT_NEAR(p.store.X(3, 1), c.x90, 3e-6);
    // In d the limits 40 and 50 become about 2.2522 and 1.8227, so they have to change places;
    // left as they are, no x would satisfy min <= x <= max.
    EXPECT_LT(p.store.angle_min_zone_exclue(1), p.store.angle_max_zone_exclue(1));
    ASSERT_TRUE(transf_x_space(p, c.space, "2theta"));
    EXPECT_NEAR(p.store.X(1, 1), 30.0, 2e-4);
    EXPECT_NEAR(p.store.X(3, 1), 90.0, 2e-4);
    EXPECT_NEAR(p.store.angle_min_zone_exclue(1), 40.0, 2e-4);
    EXPECT_NEAR(p.store.angle_max_zone_exclue(1), 50.0, 2e-4);
    EXPECT_EQ(p.state.legends.x_legend, p.state.legends.legend_2theta);
  }
}

TEST(CurvidexConversions, FittedRangesFollowTheExcludedRegions) {
  // Region 1 excluded, region 2 a converged fit's range, both in 2theta at
  // lambda 1.540598; d = lambda/(2 sin theta), Q = 4 pi sin(theta)/lambda,
  // worked out by hand.  A 1/x-like change swaps the limits.
  const struct {
    const char* space;
    double lo1, hi1, lo2, hi2;
  } cases[] = {
      {"d", 2.9762068, 4.4359751, 1.8226827, 2.2522036},  // d(30), d(20); d(50), d(40)
      {"q", 1.4164158, 2.1111387, 2.7897945, 3.4472184},  // Q(20), Q(30); Q(40), Q(50)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    curvidex_params p = patterns(1);
    // Slots 1..nb_excluded_regions hold the excluded regions and the next nb_fitted_ranges the
    // fitted ones; with one of each, slots 1 and 2 are converted.
    p.state.drawing.nb_excluded_regions = 1;
    p.state.drawing.nb_fitted_ranges = 1;
    p.store.angle_min_zone_exclue(1) = 20.0f;
    p.store.angle_max_zone_exclue(1) = 30.0f;
    p.store.angle_min_zone_exclue(2) = 40.0f;
    p.store.angle_max_zone_exclue(2) = 50.0f;
    p.store.angle_min_zone_exclue(3) = 60.0f;  // beyond both counts: stays
    p.store.angle_max_zone_exclue(3) = 70.0f;
    ASSERT_TRUE(transf_x_space(p, "2theta", c.space));
    EXPECT_NEAR(p.store.angle_min_zone_exclue(1), c.lo1, 3e-6);
    EXPECT_NEAR(p.store.angle_max_zone_exclue(1), c.hi1, 3e-6);
    EXPECT_NEAR(p.store.angle_min_zone_exclue(2), c.lo2, 3e-6);
    EXPECT_NEAR(p.store.angle_max_zone_exclue(2), c.hi2, 3e-6);
    EXPECT_EQ(p.store.angle_min_zone_exclue(3), 60.0f);
    // Coming back from d swaps each pair a second time, while Q keeps the order both ways; either
    // way 20 and 30 must end on their own sides.
    ASSERT_TRUE(transf_x_space(p, c.space, "2theta"));
    EXPECT_NEAR(p.store.angle_min_zone_exclue(1), 20.0, 2e-4);
    EXPECT_NEAR(p.store.angle_max_zone_exclue(1), 30.0, 2e-4);
    EXPECT_NEAR(p.store.angle_min_zone_exclue(2), 40.0, 2e-4);
    EXPECT_NEAR(p.store.angle_max_zone_exclue(2), 50.0, 2e-4);
  }
}

TEST(CurvidexConversions, BetweenTheDerivedSpaces) {
  curvidex_params p = patterns(1, {0.5f, 1.0f, 2.0f});
  p.state.view.view_x_min = 0.5f;
  p.state.view.view_x_max = 2.0f;
  // X(3) runs through the chain as 2 in d, pi in Q, 0.5 in 1/d, 0.25 in sin(theta)/lambda and 2 in
  // d again.
  ASSERT_TRUE(transf_x_space(p, "d", "q"));
  EXPECT_NEAR(p.store.X(3, 1), M_PI, 1e-6);
  EXPECT_LT(p.state.view.view_x_min, p.state.view.view_x_max);
  ASSERT_TRUE(transf_x_space(p, "q", "1sd"));
  EXPECT_NEAR(p.store.X(3, 1), 0.5, 1e-6);
  ASSERT_TRUE(transf_x_space(p, "1sd", "stl"));  // halves X
  EXPECT_NEAR(p.store.X(3, 1), 0.25, 1e-6);
  EXPECT_EQ(p.state.legends.x_legend, p.state.legends.legend_stl);
  ASSERT_TRUE(transf_x_space(p, "stl", "d"));
  EXPECT_NEAR(p.store.X(1, 1), 0.5, 1e-6);
  EXPECT_NEAR(p.store.X(3, 1), 2.0, 1e-6);
}

TEST(CurvidexConversions, PointsWithoutAnImage) {
  curvidex_params p = patterns(1, {0.0f, 0.05f, 1.0e-7f});
  ASSERT_TRUE(transf_x_space(p, "2theta", "q"));
  EXPECT_EQ(p.store.X(1, 1), 0.0f);
  curvidex_params d = patterns(1, {0.0f, 0.05f, 1.0e-7f});
  ASSERT_TRUE(transf_x_space(d, "2theta", "d"));
  EXPECT_EQ(d.store.X(1, 1), 99.0f);
  // Bragg's law would put 0.05 degrees at a d of about 1765; an angle this small is expected to
  // take 99 as well.
  EXPECT_EQ(d.store.X(2, 1), 99.0f);
  curvidex_params z = patterns(1, {0.0f, 1.0f, -1.0f});
  passage_d_q_q_d(z);
  EXPECT_EQ(z.store.X(1, 1), 99.0f);
  curvidex_params s = patterns(1, {0.0f, 0.5f, 1.0f});
  s.state.view.view_x_min = 0.0f;
  passage_stl_d_d_stl(s);
  EXPECT_EQ(s.store.X(1, 1), 99.0f);
  EXPECT_EQ(s.store.X(2, 1), 1.0f);
  // The lower limit 0 has no finite d, and after the swap its image is the upper limit, so that is
  // the one tested.
  EXPECT_TRUE(std::isfinite(s.state.view.view_x_max));
  // d -> 2theta of a plot range from 0: the upper limit is 180.
  curvidex_params r = patterns(1, {1.0f, 2.0f, 3.0f});
  r.state.view.view_x_min = 0.0f;
  r.state.view.view_x_max = 3.0f;
  ASSERT_TRUE(transf_x_space(r, "d", "2theta"));
  EXPECT_EQ(r.state.view.view_x_max, 180.0f);
  // A d below lambda/2 has sin(theta) > 1.
  curvidex_params b = patterns(1, {0.5f, 2.0f, 3.0f});
  ASSERT_TRUE(transf_x_space(b, "d", "2theta"));
  // sin(theta) would be 1.540598 / (2 * 0.5) = 1.54, outside the domain of the arcsine.
  EXPECT_EQ(b.store.X(1, 1), 180.0f);
}

TEST(CurvidexConversions, BraggAngleOfASine) {
  const struct {
    float s, expected;
  } cases[] = {{0.5f, 60.0f}, {-0.5f, -60.0f}, {1.0f, 180.0f}, {1.5f, 180.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    float t = -1.0f;
    bragg_get_2theta(c.s, t);
    EXPECT_NEAR(t, c.expected, 1e-4) << c.s;
  }
  float t = 0.0f;
  // With a NaN the comparison s * s >= 1 is false, so that test alone would let it reach the
  // arcsine; 180 is required here too.
  bragg_get_2theta(std::nanf(""), t);
  EXPECT_EQ(t, 180.0f);
}

TEST(CurvidexConversions, MissingWavelengthIsAskedForAndARefusalChangesNothing) {
  curvidex_params p = patterns(2);
  // A wavelength of 0 counts as missing. Pattern 1 has its own, so the dialog must come up once,
  // for pattern 2.
  p.store.wavelength(2) = 0.0f;
  int asked = 0;
  Conversion_Dialogs cancel;
  cancel.select_longueurdonde = [&](curvidex_params& q, int k) {
    ++asked;
    EXPECT_EQ(k, 2);
    q.arith.wavelength_ok = false;
  };
  EXPECT_FALSE(transf_x_space(p, "2theta", "q", cancel));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(p.store.X(3, 1), 90.0f);  // pattern 1 untouched too
  EXPECT_EQ(p.state.view.view_x_max, 100.0f);
  EXPECT_NE(p.state.legends.x_legend, p.state.legends.legend_q);

  Conversion_Dialogs accept;
  accept.select_longueurdonde = [](curvidex_params& q, int k) {
    q.store.wavelength(k) = 0.70926f;
    q.arith.wavelength_ok = true;
  };
  // The same store is used after the refusal: right d values show that it was still in 2theta.
  // Pattern 2 gets 0.70926 / (2 sin 45) = 0.5015.
  ASSERT_TRUE(transf_x_space(p, "2theta", "d", accept));
  EXPECT_NEAR(p.store.X(3, 2), bragg_d(0.70926, 90.0), 2e-6);
  EXPECT_NEAR(p.store.X(3, 1), bragg_d(1.540598, 90.0), 2e-6);
}

TEST(CurvidexConversions, AnUnplottedPatternStaysButCountsForTheSmallestWavelength) {
  curvidex_params p = patterns(2, {1.0f, 2.0f, 3.0f});
  p.store.trace_pattern(2) = 0;
  // Pattern 2 keeps its X, but its wavelength still sets the range: d = 1 gives 2 asin(0.25) =
  // 28.96 degrees, where the wavelength of pattern 1 would give 100.76.
  p.store.wavelength(2) = 0.5f;
  p.state.view.view_x_min = 1.0f;
  p.state.view.view_x_max = 3.0f;
  ASSERT_TRUE(transf_x_space(p, "d", "2theta"));
  EXPECT_EQ(p.store.X(1, 2), 1.0f);
  EXPECT_NEAR(p.store.X(1, 1), 2.0 * std::asin(1.540598 / 2.0) * 180.0 / M_PI, 1e-4);
  // The range by the smallest wavelength: 2 asin(0.5 / 2).
  EXPECT_NEAR(p.state.view.view_x_max, 2.0 * std::asin(0.5 / 2.0) * 180.0 / M_PI, 1e-4);
}

TEST(CurvidexConversions, TimeOfFlightAllOrNothing) {
  curvidex_params p = patterns(2, {5000.0f, 10000.0f, 20000.0f});
  p.state.x.two_theta_data = false;
  p.state.x.tof_data = true;
  p.store.p1(1) = 5000.0f;
  p.store.p1(2) = 0.0f;
  Conversion_Dialogs cancel;
  cancel.coefficient_passage = [](curvidex_params& q, int) { q.arith.p1_ok = false; };
  // Pattern 1 has a usable constant and could be converted to d = 2 at once; the refusal for
  // pattern 2 has to come before that.
  EXPECT_FALSE(transf_x_space(p, "tof", "d", cancel));
  EXPECT_EQ(p.store.X(2, 1), 10000.0f);  // the first pattern is not half done
  Conversion_Dialogs accept;
  accept.coefficient_passage = [](curvidex_params& q, int k) {
    q.store.p1(k) = 2500.0f;
    q.arith.p1_ok = true;
  };
  ASSERT_TRUE(transf_x_space(p, "tof", "q", accept));
  // At TOF 10000 the constants 5000 and 2500 give d = 2 and d = 4, hence Q = pi and pi/2.
  EXPECT_NEAR(p.store.X(2, 1), 2.0 * M_PI / 2.0, 1e-5);  // TOF = p1 d
  EXPECT_NEAR(p.store.X(2, 2), 2.0 * M_PI / 4.0, 1e-5);
  // No dialogs are passed: the constants accepted above must have stayed in p1.
  ASSERT_TRUE(transf_x_space(p, "q", "tof"));
  EXPECT_NEAR(p.store.X(2, 1), 10000.0f, 0.05);
  EXPECT_EQ(p.state.legends.x_legend, p.state.legends.legend_tof);
}

TEST(CurvidexConversions, EnergyByTheConstant) {
  // E = p1 / d with p1 = hc = 12.398 keV A.
  curvidex_params p = patterns(1, {6.199f, 12.398f, 24.796f});
  p.state.x.two_theta_data = false;
  p.state.x.energy_data = true;
  p.store.p1(1) = 12.398f;
  p.arith.p1_ok = true;
  ASSERT_TRUE(transf_x_space(p, "energy", "d"));
  EXPECT_NEAR(p.store.X(1, 1), 2.0, 1e-5);
  EXPECT_NEAR(p.store.X(3, 1), 0.5, 1e-5);
  ASSERT_TRUE(transf_x_space(p, "d", "energy"));
  ASSERT_TRUE(transf_x_space(p, "energy", "q"));
  EXPECT_NEAR(p.store.X(1, 1), M_PI, 1e-5);
  // Without an accepted constant the dialog is asked, once; z2 takes p1.
  curvidex_params n = patterns(1, {6.0f, 12.0f, 24.0f});
  n.state.x.two_theta_data = false;
  n.state.x.energy_data = true;
  int asked = 0;
  Conversion_Dialogs dlg;
  dlg.coefficient_passage = [&](curvidex_params& q, int k) {
    ++asked;
    q.store.p1(k) = 12.0f;
    q.arith.p1_ok = true;
  };
  ASSERT_TRUE(transf_x_space(n, "energy", "d", dlg));
  ASSERT_TRUE(transf_x_space(n, "d", "energy", dlg));
  // The first conversion leaves p1_ok true, so the way back does not ask again.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(n.state.x.zero_shift_z2, 12.0f);
  EXPECT_NEAR(n.store.X(2, 1), 12.0f, 1e-5);
}

TEST(CurvidexConversions, TimeOfFlightInversion) {
  curvidex_params p = patterns(1);
  const struct {
    float zero, dtt1, dtt2, tof, d;
  } cases[] = {
      {10.0f, 100.0f, 5.0f, 300.0f, 2.5698051f},   // 5 d^2 + 100 d - 290 = 0, by hand
      {10.0f, 100.0f, 5.0f, 1000.0f, 7.2626765f},  // 5 d^2 + 100 d - 990 = 0
      {5.0f, 5000.0f, 0.0f, 10005.0f, 2.0f},       // linear: (tof - zero)/dtt1
      {5.0f, 5000.0f, 0.0f, 0.05f, 0.0f},          // below 0.1
  };
  // The case with tof 10005 has dtt2 = 0, where the usual quadratic formula would divide by zero;
  // the expected d is 10000 / 5000 = 2.
  for (const auto& c : cases) {
    p.state.x.zero_shift_z1 = c.zero;
    p.state.x.zero_shift_z2 = c.dtt1;
    p.state.x.zero_shift_z3 = c.dtt2;
    float x = -1.0f, d = -1.0f;
    calcul_tof(p, c.tof, x, d);
    EXPECT_NEAR(d, c.d, 2e-5 * (1 + c.d)) << c.tof;
    // x is the linear term alone, not the time: in the first case 100 * 2.5698 = 256.98, while 5
    // d^2 = 33.02 and the zero 10 make up the rest of 300.
    EXPECT_NEAR(x, c.dtt1 * c.d, 2e-3 * (1 + c.d)) << c.tof;
  }
}

}  // namespace curvidex_conversions_test
