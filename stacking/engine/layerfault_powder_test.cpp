#include "layerfault_powder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <vector>

#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_powder_test {

constexpr double kPi = 3.14159265358979323846;

// Spectrum grid of n points from 2theta0 (degrees) in steps of step_deg.
void set_grid(double th2_min_deg, double step_deg, int n) {
  Engine_State& e = engine;
  e.th2_min = th2_min_deg * e.deg2rad;
  e.d_theta = 0.5 * step_deg * e.deg2rad;
  e.th2_max = e.th2_min + 2.0 * (n - 1) * e.d_theta;
  e.n_points = n;
  for (int k = 1; k <= MAX_SPECTRUM; ++k) e.spectrum(k) = e.broad_spectrum(k) = 0.0;
}

// An ordered crystal of one layer type, two atoms at (0, 0, 0) and
// (1/3, 2/3, 1/2), stacked by (0, 0, 1): a hexagonal crystal with
// F(hkl) = b (1 + exp(2 pi i (h/3 + 2k/3 + l/2))).
TEST(LayerfaultPowder, UnfaultedPeakAreasFollowTheStructureFactors) {
  test::start_model(1, 1);
  test::add_atom(1, 0, 0, 0);
  test::add_atom(1, 1.0 / 3.0, 2.0 / 3.0, 0.5);
  test::set_transition(1, 1, 1.0, 0, 0, 1);
  Engine_State& e = engine;
  ASSERT_TRUE(test::prepare_model());
  const double b = e.neutron_length(1);
  set_grid(20.0, 0.02, 4001);  // 20 to 100 degrees
  ASSERT_TRUE(GETSPC(AGLQ16));
  ASSERT_EQ(e.n_points, 4001);

  // Rings: every (h, k, l) of the range grouped by 2theta, with
  // sum |F|^2 2 / (sin theta sin 2theta), halved since only l >= 0 is walked
  // (the reflections at -l are the Friedel mates of other rows).
  std::map<long, double> ring;  // 2theta in 1e-4 degrees -> expected area
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -8; l <= 8; ++l) {
        const double q2 = recip_d2(h, k, l);
        const double st = e.lambda1 * std::sqrt(q2) / 2.0;
        if (st >= 1.0) continue;
        const double th = std::asin(st), tt = 2.0 * th * e.rad2deg;
        if (tt < 21.0 || tt > 99.0) continue;
        const std::complex<double> F =
            b * (1.0 + std::polar(1.0, 2.0 * kPi * (h / 3.0 + 2.0 * k / 3.0 + l / 2.0)));
        ring[std::lround(tt * 1e4)] += 0.5 * std::norm(F) * 2.0 / (std::sin(th) * std::sin(2.0 * th));
      }
  std::vector<std::pair<double, double>> peaks;  // 2theta, area
  for (const auto& [key, area] : ring)
    if (area > 1e-9) peaks.push_back({key * 1e-4, area});
  ASSERT_GE(peaks.size(), 8u);
  // Each ring's area summed between the midpoints to its neighbours; the
  // spectrum point p holds 2theta = 20 + (p - 1) 0.02.
  int checked = 0;
  for (size_t i = 0; i < peaks.size(); ++i) {
    const double lo = i == 0 ? peaks[i].first - 0.5 : 0.5 * (peaks[i - 1].first + peaks[i].first);
    const double hi = i + 1 == peaks.size() ? peaks[i].first + 0.5 : 0.5 * (peaks[i].first + peaks[i + 1].first);
    if (hi - lo < 0.4) continue;  // rings too close to separate
    double sum = 0.0;
    for (int p = 1; p <= e.n_points; ++p) {
      const double tt = 20.0 + (p - 1) * 0.02;
      if (tt >= lo && tt < hi) sum += e.spectrum(p);
    }
    EXPECT_NEAR(sum, peaks[i].second, 0.01 * peaks[i].second) << "ring at " << peaks[i].first;
    ++checked;
  }
  EXPECT_GE(checked, 8);
  // The reflection list holds the integer-l points with their Bragg angles.
  ASSERT_GT(e.hkl_count, 0);
  for (int n = 1; n <= e.hkl_count; ++n) {
    const double q2 = recip_d2(e.hkl_list(1, n), e.hkl_list(2, n), e.hkl_list(3, n));
    EXPECT_NEAR(e.hkl_two_theta(n), 2.0 * std::asin(e.lambda1 * std::sqrt(q2) / 2.0) * e.rad2deg, 1e-4);
  }
}

TEST(LayerfaultPowder, ReflectionListEntries) {
  test::start_model(1, 1);
  Engine_State& e = engine;
  SET_RECIP_METRIC();
  e.reflection_capacity = 2;
  e.hkl_list = korv::Array2<int>(3, 2, 0);
  e.hkl_two_theta = korv::Array1<float>(2, 0.0f);
  EXPECT_TRUE(ADD_BRAGG_REFLECTION(1, 0, 2.985));  // 0.015 away: not listed
  EXPECT_EQ(e.hkl_count, 0);
  EXPECT_TRUE(ADD_BRAGG_REFLECTION(1, 0, 2.995));
  EXPECT_TRUE(ADD_BRAGG_REFLECTION(1, 0, 3.004));  // the same (1, 0, 3)
  ASSERT_EQ(e.hkl_count, 1);
  EXPECT_EQ(e.hkl_list(3, 1), 3);
  // d(103) of a = 2.5, gamma = 120, c = 3.3: 1/d^2 = 4/(3 a^2) + 9/c^2.
  const double d = 1.0 / std::sqrt(4.0 / (3.0 * 2.5 * 2.5) + 9.0 / (3.3 * 3.3));
  EXPECT_NEAR(e.hkl_two_theta(1), 2.0 * std::asin(1.5 / (2.0 * d)) * 180.0 / kPi, 1e-4);
  EXPECT_TRUE(ADD_BRAGG_REFLECTION(1, 0, 4.0));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ADD_BRAGG_REFLECTION(2, 0, 1.0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " => ERROR: The reflection list is full (       2 entries).\n");
  EXPECT_EQ(e.hkl_count, 2);
}

// One layer of 100 A wide layers, set up for a pattern of 2000 points.
void finite_width_model() {
  test::start_model(1, 1);
  Engine_State& e = engine;
  e.finite_width = true;
  e.width_a = e.width_b = 100.0;
  SET_RECIP_METRIC();
  bool ok = true;
  OPTIMZ(ok);
  ASSERT_TRUE(ok);
  set_grid(10.0, 0.02, 2000);
  e.sym_min_intensity = 1.0;
}

TEST(LayerfaultPowder, FiniteWidthSpreading) {
  ASSERT_NO_FATAL_FAILURE(finite_width_model());
  Engine_State& e = engine;
  struct Case {
    const char* what;
    int h, k;
    double l0, l1, width, x;
    int m;
    bool all_at_m;
  };
  const Case cases[] = {
      {"no width", 1, 0, 0.1, 0.12, 0.0, 5.0, 1000, true},
      {"wide steps", 1, 0, 0.1, 0.12, 1e-9, 5.0, 1000, true},
      {"symmetric", 1, 1, 0.1, 0.12, 0.004, 5.0, 1000, false},
      {"00l onset", 0, 0, 1.0, 1.01, 0.0, 50.0, 1000, false},
      {"00l at l = 0", 0, 0, 0.0, 0.0, 0.0, 50.0, 1000, true},  // bounded, not endless
      {"origin, weak", 0, 0, 0.0, 0.0, 0.004, 5.0, 1000, true}, // Q = 0
  };
  for (const Case& c : cases) {
    for (int p = 1; p <= 2000; ++p) e.spectrum(p) = 0.0;
    e.size_half_width = c.width;
    SPREAD_FINITE_WIDTH(c.h, c.k, c.l0, c.l1, c.x, c.m, 2000);
    double sum = 0.0;
    for (int p = 1; p <= 2000; ++p) sum += e.spectrum(p);
    if (std::string(c.what) == "00l onset") {
      // The one-sided weights fall like 1/(g n): their tail beyond the last
      // point counts in the normalisation, so part of x is lost there.
      EXPECT_LT(sum, c.x) << c.what;
      EXPECT_GT(sum, 0.1 * c.x) << c.what;
    } else {
      EXPECT_NEAR(sum, c.x, 1e-9 * c.x) << c.what;  // far from the ends nothing is lost
    }
    if (c.all_at_m) {
      EXPECT_EQ(e.spectrum(c.m), c.x) << c.what;
    } else {
      EXPECT_LT(e.spectrum(c.m), c.x) << c.what;
      EXPECT_GT(e.spectrum(c.m + 1), 0.0) << c.what;
    }
  }
  // The 00l onset with Wa = Wb: weights 1/(g n + 1) upwards only.
  for (int p = 1; p <= 2000; ++p) e.spectrum(p) = 0.0;
  SPREAD_FINITE_WIDTH(0, 0, 1.0, 1.01, 50.0, 1000, 2000);
  EXPECT_EQ(e.spectrum(999), 0.0);
  const double g = 2.01 * e.d_theta / (e.lambda1 * e.cell_c * e.axial_width * e.axial_width);
  EXPECT_NEAR(e.spectrum(1001) / e.spectrum(1000), (1.0 / (2 * g + 1)) / (1.0 / (g + 1)), 1e-12);
}

// The one-sided 00l weights run on past the end of the pattern until one
// falls below 1e-5: with Wa = Wb they are 1/(g n + 1), and for g = 0.04 the
// last is n = 2500000, far past any pattern.  The intensity kept at the
// step's point is x w(1) / (the sum of all of them), summed here one by one;
// for g = 2 the weights end among those summed one by one (n = 50000).
TEST(LayerfaultPowder, OneSidedSpreadingCountsTheWholeTail) {
  ASSERT_NO_FATAL_FAILURE(finite_width_model());
  Engine_State& e = engine;
  const double unit_g = e.d_theta / (e.lambda1 * e.cell_c * e.axial_width * e.axial_width);  // g per l0 + l1
  for (const double g : {0.04, 2.0, 0.0007}) {
    SCOPED_TRACE(g);
    double total = 0.0;
    for (double n = 1;; ++n) {
      const double w = 1.0 / (g * n + 1.0);
      total += w;
      if (w < 1.0e-5) break;
    }
    for (int p = 1; p <= 2000; ++p) e.spectrum(p) = 0.0;
    const double l0 = 0.5 * g / unit_g;
    SPREAD_FINITE_WIDTH(0, 0, l0, l0, 50.0, 1995, 2000);
    EXPECT_NEAR(e.spectrum(1995), 50.0 / (g + 1.0) / total, 1e-9 * e.spectrum(1995));
    EXPECT_NEAR(e.spectrum(2000), 50.0 / (6.0 * g + 1.0) / total, 1e-9 * e.spectrum(2000));
    EXPECT_EQ(e.spectrum(1994), 0.0);
  }
}

// The minimum of the falling flank at point 9: the cut-off 9 d_theta, so
// n_low = 4 and the first four points are left unbroadened.
TEST(LayerfaultPowder, LowAngleCutOffTrimsHalfTheFlank) {
  reset_engine_state();
  Engine_State& e = engine;
  set_grid(0.0, 0.1, 12);
  const double flank[12] = {100, 90, 80, 70, 60, 50, 40, 30, 20, 25, 30, 35};
  for (int p = 1; p <= 12; ++p) e.spectrum(p) = flank[p - 1];
  double cut = 0.0;
  EXPECT_TRUE(FIND_CUTOFF(cut));
  EXPECT_NEAR(cut, 9 * e.d_theta, 1e-15);  // point 10 rises: the minimum is point 9
  e.pv_w = 0.01;
  ASSERT_TRUE(PV(cut));
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(e.broad_spectrum(p), 0.0) << p;
  EXPECT_GT(e.broad_spectrum(5), 0.0);
  // A falling spectrum: no cut-off.
  for (int p = 1; p <= 12; ++p) e.spectrum(p) = 100.0 - p;
  double none = 0.0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(FIND_CUTOFF(none));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " No peaks were found in spectrum.\n");
  EXPECT_EQ(none, 0.0);
}

// The width of source point j is taken at theta = th2_min/2 + j d_theta:
// a width that is complex everywhere is reported at the first point with
// theta = d_theta (0.05 degrees = 0.87266E-03 rad for a step of 0.1).
TEST(LayerfaultPowder, WidthOfAPointAtItsTheta) {
  reset_engine_state();
  Engine_State& e = engine;
  set_grid(0.0, 0.1, 5);
  for (int p = 1; p <= 5; ++p) e.spectrum(p) = 1.0;
  e.pv_w = -1.0;
  double cut = 0.0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(PV(cut));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" ERROR: pseudo-Voigt spread function is complex at theta =  0.87266E-03\n"), std::string::npos)
      << out;
}

// Width of a broadened spike: the full width at half maximum by linear
// interpolation, in degrees.
double measured_fwhm(double step) {
  const Engine_State& e = engine;
  int top = 1;
  for (int p = 1; p <= e.n_points; ++p)
    if (e.broad_spectrum(p) > e.broad_spectrum(top)) top = p;
  const double half = 0.5 * e.broad_spectrum(top);
  int lo = top, hi = top;
  while (e.broad_spectrum(lo - 1) > half) --lo;
  while (e.broad_spectrum(hi + 1) > half) ++hi;
  const double left = lo - 1 + (half - e.broad_spectrum(lo - 1)) / (e.broad_spectrum(lo) - e.broad_spectrum(lo - 1));
  const double right = hi + (e.broad_spectrum(hi) - half) / (e.broad_spectrum(hi) - e.broad_spectrum(hi + 1));
  return (right - left) * step;
}

TEST(LayerfaultPowder, PseudoVoigtKeepsAreaAndMatchesTheVoigtWidth) {
  reset_engine_state();
  Engine_State& e = engine;
  e.lambda1 = 1.54056;
  const double step = 0.002;
  set_grid(80.0, step, 10001);  // 80 to 100 degrees
  const int spike = 5001;       // 2theta = 90 degrees
  e.spectrum(spike) = 1000.0;
  e.broadening = BROAD_PSEUDO_VOIGT;
  e.pv_w = 0.0025;  // H_G = 0.05 degrees
  e.pv_x = 0.03f;   // H_L = 0.03 tan(45) degrees
  double cut = 0.0;
  ASSERT_TRUE(PV(cut));
  double area = 0.0;
  for (int p = 1; p <= e.n_points; ++p) area += e.broad_spectrum(p);
  EXPECT_NEAR(area, 1000.0, 10.0);
  // Voigt width of H_G and H_L (J. J. Olivero and R. L. Longbothum,
  // J. Quant. Spectrosc. Radiat. Transfer 17 (1977) 233, good to 0.02 %).
  const double hg = 0.05, hl = 0.03;
  const double voigt = 0.5346 * hl + std::sqrt(0.2166 * hl * hl + hg * hg);
  EXPECT_NEAR(measured_fwhm(step), voigt, 0.01 * voigt);

  // K-alpha doublet, ratio 1/2: area times 1.5, the second line 0.2849
  // degrees above (Bragg's law differentiated at 45 degrees).
  e.lambda2 = 1.54439;
  e.ratio = 0.5;
  e.pv_x = 0.0f;
  e.pv_w = 0.0004;  // 0.02 degrees: the lines are resolved
  ASSERT_TRUE(PV(cut));
  area = 0.0;
  for (int p = 1; p <= e.n_points; ++p) area += e.broad_spectrum(p);
  EXPECT_NEAR(area, 1500.0, 15.0);
  auto second_line = [&](int from, int to) {
    int top = from;
    for (int p = from; p <= to; ++p)
      if (e.broad_spectrum(p) > e.broad_spectrum(top)) top = p;
    const double y0 = e.broad_spectrum(top - 1), y1 = e.broad_spectrum(top), y2 = e.broad_spectrum(top + 1);
    return 80.0 + (top - 1 + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2)) * step;
  };
  const double delta = 2.0 * 180.0 / kPi * (1.54439 - 1.54056) / 1.54056;
  EXPECT_NEAR(delta, 0.2849, 5e-5);
  EXPECT_NEAR(second_line(spike + 50, spike + 300), 90.0 + delta, 0.002);
  // With lambda2 < lambda1 the second line lies below.
  e.lambda2 = 1.54056 - (1.54439 - 1.54056);
  ASSERT_TRUE(PV(cut));
  EXPECT_NEAR(second_line(spike - 300, spike - 50), 90.0 - delta, 0.002);
  // A width of 2^31 (a damaged input): the Gaussian reach is held to the
  // pattern, every point stays a number and the pattern holds at most the
  // spike's area.
  e.lambda2 = 0.0;
  e.pv_w = 2147483647.0;
  e.pv_x = 0.0f;
  if (PV(cut)) {
    area = 0.0;
    for (int p = 1; p <= e.n_points; ++p) {
      ASSERT_TRUE(std::isfinite(e.broad_spectrum(p)) && e.broad_spectrum(p) >= 0.0) << p;
      area += e.broad_spectrum(p);
    }
    EXPECT_LE(area, 1000.0);
  }
}

TEST(LayerfaultPowder, RefusedBroadeningHoldsForOneCallOnly) {
  reset_engine_state();
  Engine_State& e = engine;
  e.lambda1 = 1.5;
  set_grid(10.0, 0.05, 200);
  e.spectrum(100) = 3.0;
  e.broadening = BROAD_PSEUDO_VOIGT;
  double cut = 0.0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(PV(cut));  // u = v = w = 0
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  pseudo-Voigt parameters are zero in PV()\n"
            "  pseudo-Voigt instrumental broadening not added\n");
  EXPECT_EQ(e.broadening, BROAD_PSEUDO_VOIGT);
  // A Gaussian width that is imaginary somewhere: refused as a whole.
  e.pv_w = 0.01;
  e.pv_v = -0.2;  // H_G^2 = 0.01 - 0.2 tan(theta) < 0 above theta = 2.9 degrees
  e.broad_spectrum(100) = -7.0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(PV(cut));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" ERROR: pseudo-Voigt spread function is complex at theta = ", 0), 0u) << out;
  EXPECT_EQ(e.broad_spectrum(100), -7.0);  // untouched
  e.pv_v = 0.0;
  EXPECT_TRUE(PV(cut));
  EXPECT_GT(e.broad_spectrum(100), 0.0);
}

}  // namespace layerfault_powder_test

}  // namespace layerfault
