#include "curvidex_single_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "curvidex_store.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"

namespace curvidex_single_peak_test {

using namespace curvidex_classic;

// A Gaussian of sigma 0.05 at 30.0, height 1000, on the line 100 + 10 (x - 29),
// sampled every 0.005 degree from 29 to 31.
curvidex_params gaussian_pattern() {
  curvidex_params p;
  const int n = 401;
  p.dims = Store_Dimensions{2, n, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = n;
  for (int i = 1; i <= n; ++i) {
    const double x = 29.0 + 0.005 * (i - 1);
    p.store.X(i, 1) = static_cast<float>(x);
    p.store.Y(i, 1) =
        static_cast<float>(100.0 + 10.0 * (x - 29.0) + 1000.0 * std::exp(-0.5 * (x - 30.0) * (x - 30.0) / 0.0025));
  }
  p.state.view.view_x_min = 29.5f;
  p.state.view.view_x_max = 30.5f;
  return p;
}

TEST(CurvidexSinglePeak, StartValuesFromTheWindow) {
  curvidex_params p = gaussian_pattern();
  CW_Fit_Context f;
  int cut = 0;
  float first = 0.0f;
  ASSERT_TRUE(fit_single_peak_procedure(p, f, "CMD  ", [&](curvidex_params& q, CW_Fit_Context&) {
    cut = q.store.nombre_de_points(1);
    first = q.store.X(1, 1);
    q.store.X(1, 1) = -5.0f;  // whatever the run does, the pattern comes back
  }));
  // 29.5 itself is outside, 30.5 inside: points 29.505 .. 30.5.
  EXPECT_EQ(cut, 200);
  EXPECT_FLOAT_EQ(first, 29.505f);
  EXPECT_EQ(p.store.nombre_de_points(1), 401);
  EXPECT_FLOAT_EQ(p.store.X(1, 1), 29.0f);
  EXPECT_EQ(f.model.Jobt, 2);
  EXPECT_EQ(f.model.lambda_ratio, 1.0f);
  EXPECT_FLOAT_EQ(f.LSQ_state.values(12), 30.0f);
  EXPECT_NEAR(f.LSQ_state.values(10), 105.05f, 0.01f);
  // The second moment of a Gaussian is sigma^2: w = sqrt(2 ln 2) sigma.
  const double w = std::sqrt(2.0 * std::log(2.0)) * 0.05;
  EXPECT_NEAR(f.LSQ_state.values(14), w, 0.01 * w);
  EXPECT_NEAR(f.LSQ_state.values(13), 1000.0 * f.LSQ_state.values(14), 2.0);
  EXPECT_EQ(f.LSQ_state.values(6), 0.0f);
}

// The window's peak is that of the current pattern (a second pattern,
// the Gaussian moved to 30.2 and twice as high), not of the curve a
// Multiply for a particular file chose last; the pattern comes back whole.
TEST(CurvidexSinglePeak, TheCurrentPatternIsFitted) {
  curvidex_params p = gaussian_pattern();
  const int n = p.store.nombre_de_points(1);
  for (int i = 1; i <= n; ++i) {
    const double x = p.store.X(i, 1);
    p.store.X(i, 2) = p.store.X(i, 1);
    p.store.Y(i, 2) = static_cast<float>(100.0 + 2000.0 * std::exp(-0.5 * (x - 30.2) * (x - 30.2) / 0.0025));
  }
  p.store.nombre_de_points(2) = n;
  p.state.selection.nb_patterns = 2;
  p.state.selection.selected_pattern = 2;
  p.state.selection.chosen_curve = 1;
  CW_Fit_Context f;
  int points_in_run = 0;
  ASSERT_TRUE(fit_single_peak_procedure(p, f, "", [&](curvidex_params& q, CW_Fit_Context&) {
    points_in_run = q.store.nombre_de_points(2);
  }));
  EXPECT_NEAR(f.LSQ_state.values(12), 30.2f, 0.003f);  // the top, on the 0.005 grid
  EXPECT_EQ(points_in_run, 200);                        // above 29.5 up to 30.5, cut for the run
  EXPECT_EQ(p.store.nombre_de_points(2), n);
  EXPECT_EQ(p.store.nombre_de_points(1), n);
}

TEST(CurvidexSinglePeak, ModeChoosesTheLine) {
  const struct {
    const char* mode;
    int jobt;
    float lambda1;
  } cases[] = {{"", 2, 1.540560f}, {"CMD", 2, 1.540560f}, {"cmd", 1, 1.540560f},
               {"CMD_CU", 1, 1.540598f}, {"XCU", 1, 1.540598f}, {"MO", 1, 0.70926f},
               {"CMD_CO", 1, 1.78892f}, {"FE", 1, 1.93608f}};
  for (const auto& c : cases) {
    curvidex_params p = gaussian_pattern();
    p.readers.lambda1 = 1.1f, p.readers.lambda2 = 1.2f, p.readers.lambda_ratio = 0.3f;
    CW_Fit_Context f;
    ASSERT_TRUE(fit_single_peak_procedure(p, f, c.mode, nullptr));
    EXPECT_EQ(f.model.Jobt, c.jobt) << c.mode;
    EXPECT_FLOAT_EQ(f.model.Lambda1, c.lambda1) << c.mode;
    if (c.jobt == 1) {
      EXPECT_EQ(f.LSQ_state.codes(1), 1) << c.mode;
      EXPECT_EQ(f.LSQ_state.values(1), 0.5f) << c.mode;
      EXPECT_FLOAT_EQ(f.model.lambda_ratio, f.model.Lambda2 / f.model.Lambda1) << c.mode;
      // The program's wavelengths and ratio are the doublet's.
      EXPECT_FLOAT_EQ(p.readers.lambda1, f.model.Lambda1) << c.mode;
      EXPECT_FLOAT_EQ(p.readers.lambda2, f.model.Lambda2) << c.mode;
      EXPECT_EQ(p.readers.lambda_ratio, 0.5f) << c.mode;
    } else {
      EXPECT_EQ(p.readers.lambda1, 1.1f) << c.mode;  // a single line leaves them
      EXPECT_EQ(p.readers.lambda_ratio, 0.3f) << c.mode;
    }
  }
}

// The automatic run of the window in the mode: no message, chi2 near 1.
void automatic_fit(curvidex_params& p, CW_Fit_Context& f, const char* mode) {
  const int lun = 85;
  korv::io::open_unit_memory(lun);
  int error = -1;
  float chi2 = 0.0f;
  ASSERT_TRUE(fit_single_peak_procedure(p, f, mode, [&](curvidex_params& q, CW_Fit_Context& g) {
    Fit_Services s;
    s.message = [](const std::string&, const std::string& t) { ADD_FAILURE() << t; };
    error = cwl_auto_single_peak_run(q, g, lun, s, chi2);
  }));
  korv::io::close_unit(lun);
  EXPECT_EQ(error, 0);
  EXPECT_NEAR(chi2, 1.0, 0.2);
}

TEST(CurvidexSinglePeak, AutomaticFitOfTheWindow) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  curvidex_params p = gaussian_pattern();
  // Noise of one standard deviation, alternating in sign (an exact model
  // would leave a chi2 of 0, which the run refuses).
  for (int i = 1; i <= 401; ++i) p.store.Y(i, 1) += (i % 2 == 0 ? 1.0f : -1.0f) * std::sqrt(p.store.Y(i, 1));
  CW_Fit_Context f;
  automatic_fit(p, f, "CMD");
  EXPECT_NEAR(f.LSQ_state.values(12), 30.0f, 1e-3);
  // Area of the Gaussian: 1000 sigma sqrt(2 pi).
  EXPECT_NEAR(f.LSQ_state.values(13), 1000.0 * 0.05 * std::sqrt(2.0 * M_PI), 0.01 * 125.3);
  // The FWHM 2 sqrt(2 ln 2) sigma: W is 0, so the width shift carries it.
  EXPECT_NEAR(f.LSQ_state.values(14), 2.0 * std::sqrt(2.0 * std::log(2.0)) * 0.05, 2e-3);
  EXPECT_LT(f.LSQ_state.values(8), 0.05f);
  EXPECT_EQ(p.store.nombre_de_points(1), 401);
}

// The same line as a copper K-alpha doublet: K-alpha2 at half the height
// where Bragg's law puts it, sin(theta2) = (lambda2 / lambda1) sin(theta1).
TEST(CurvidexSinglePeak, AutomaticFitOfACopperDoublet) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  curvidex_params p = gaussian_pattern();
  const double l1 = p.state.cell.lambda_cu_ka1, l2 = p.state.cell.lambda_cu_ka2;
  const double second = 2.0 * std::asin(l2 / l1 * std::sin(15.0 * M_PI / 180.0)) * 180.0 / M_PI;
  for (int i = 1; i <= 401; ++i) {
    const double x = p.store.X(i, 1);
    p.store.Y(i, 1) += static_cast<float>(500.0 * std::exp(-0.5 * (x - second) * (x - second) / 0.0025));
    p.store.Y(i, 1) += (i % 2 == 0 ? 1.0f : -1.0f) * std::sqrt(p.store.Y(i, 1));
  }
  CW_Fit_Context f;
  automatic_fit(p, f, "CMD_CU");
  EXPECT_NEAR(f.LSQ_state.values(12), 30.0f, 1e-3);
  EXPECT_NEAR(f.LSQ_state.values(1), 0.5f, 0.02f);  // the K-alpha2 / K-alpha1 ratio
  // Both lines' area: 1.5 x 1000 sigma sqrt(2 pi).
  EXPECT_NEAR(f.LSQ_state.values(13), 1500.0 * 0.05 * std::sqrt(2.0 * M_PI), 0.01 * 188.0);
}

TEST(CurvidexSinglePeak, TooNarrowAWindowRunsNothing) {
  curvidex_params p = gaussian_pattern();
  p.state.view.view_x_min = 30.0f;
  p.state.view.view_x_max = 30.008f;
  CW_Fit_Context f;
  bool ran = false;
  EXPECT_FALSE(fit_single_peak_procedure(p, f, "", [&](curvidex_params&, CW_Fit_Context&) { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(CurvidexSinglePeak, ModelFromAPeakSearch) {
  curvidex_params p = gaussian_pattern();
  p.arith.frame_x_min = 29.0f;
  p.arith.frame_x_max = 31.0f;
  Peak_Search_Result r;
  ASSERT_TRUE(automatic_search(p, {}, false, r));
  ASSERT_EQ(r.npk, 1);
  CW_Fit_Context f;
  ASSERT_TRUE(cwl_model_from_peak_search(p, r, 2, f));
  EXPECT_EQ(f.model.Jobt, 1);
  EXPECT_FLOAT_EQ(f.model.Lambda1, 1.540598f);
  EXPECT_EQ(f.LSQ_state.values(1), 0.5f);
  // More than ten background points: the lowest of each whole five.
  const int m = p.state.modes.nb_background_points;
  ASSERT_GT(m, 10);
  EXPECT_EQ(f.model.Nbac, m / 5);
  for (int i = 1; i <= f.model.Nbac; ++i) {
    float lowest = 1.0e30f;
    for (int q = 5 * i - 4; q <= 5 * i; ++q) lowest = std::min(lowest, p.arith.background_Y(q));
    EXPECT_EQ(f.LSQ_state.values(9 + i), lowest) << i;
  }
  const int k = f.model.Nbac + 10;
  EXPECT_NEAR(f.LSQ_state.values(k), 30.0f, 0.005f);
  EXPECT_NEAR(f.LSQ_state.values(k + 1), 1000.0f, 20.0f);  // net of the background
  EXPECT_EQ(f.LSQ_state.codes(k + 1), 1);
  EXPECT_EQ(f.LSQ_state.codes(k), 0);
  Peak_Search_Result none;
  EXPECT_FALSE(cwl_model_from_peak_search(p, none, 1, f));
}

// The time-of-flight model of two searched peaks.  By hand, with Dtt1 =
// 22600 (T = Dtt1 d): the first peak at 45200 is at d = 2, sigma^2 = 100 d^4
// + 10000 = 11600 and the Gaussian FWHM sqrt(8 ln2 sigma^2) = 253.62188,
// which turns the net heights 1200 and 2583 into 304346.3 and 655105.3;
// alpha = 0.1325/d and beta = 0.1116 + 0.00273/d^4 at the middle of the
// range, d = 52000/22600 = 2.3008850: 0.0575865 and 0.1116974; no
// Lorentzian width, so no Lorentzian mixing.  Twelve background points: the
// lowest of 1-5 (305 at 46000) and of 6-10 (the first 290, at 50000).
TEST(CurvidexSinglePeak, TimeOfFlightModelFromAPeakSearch) {
  curvidex_params p = gaussian_pattern();
  const float by[12] = {320, 310, 305, 330, 340, 300, 290, 295, 290, 310, 100, 100};
  p.arith.background_X = Array1<float>(12, 0.0f);
  p.arith.background_Y = Array1<float>(12, 0.0f);
  for (int i = 1; i <= 12; ++i) {
    p.arith.background_X(i) = 44000.0f + 1000.0f * static_cast<float>(i - 1);
    p.arith.background_Y(i) = by[i - 1];
  }
  p.state.modes.nb_background_points = 12;
  Peak_Search_Result r;
  r.npk = 2;
  r.position = {45200.0f, 57850.0f};
  r.intensity = {1500.0f, 2983.0f};
  r.background = {300.0f, 400.0f};
  r.range_first = 44000.0f;
  r.range_last = 60000.0f;
  IRF_Resolution irf;
  irf.irf_sigma = {100.0f, 0.0f, 10000.0f};
  irf.irf_alfbe = {0.0f, 0.1116f, 0.1325f, 0.00273f};
  TOF_Fit_Context f;
  ASSERT_TRUE(tof_model_from_peak_search(p, r, irf, 22600.0f, f));
  const korv::Array1<float>& v = f.LSQ_state.values;
  const korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  EXPECT_EQ(f.model.TOF_init, 44000.0f);
  EXPECT_EQ(f.model.TOF_fin, 60000.0f);
  EXPECT_EQ(f.model.Dtt1, 22600.0f);
  EXPECT_EQ(f.npeaks, 2);
  EXPECT_EQ(f.model.Npeak, 2);
  EXPECT_EQ(f.LSQ_state.n_params, 20);  // 6 + 2 + 6 x 2
  const struct {
    int index;
    double value;
    int code;
  } expected[] = {
      {1, 0.0575865, 0}, {2, 0.1116974, 0}, {3, 100.0, 0}, {4, 0.0, 0}, {5, 10000.0, 0}, {6, 0.0, 0},
      {7, 305.0, 1},     {8, 290.0, 1},                                                    // background
      {9, 45200.0, 1},   {10, 304346.3, 1}, {11, 0.0, 0}, {14, 0.0, 0},                    // peak 1
      {15, 57850.0, 1},  {16, 655105.3, 1}, {17, 0.0, 0}, {20, 0.0, 0},                    // peak 2
  };
  for (const auto& e : expected) {
    EXPECT_NEAR(v(e.index), e.value, 1e-6 * std::fabs(e.value) + 1e-6) << e.index;
    EXPECT_EQ(c(e.index), e.code) << e.index;
  }
  ASSERT_EQ(f.model.Nbac, 2);
  EXPECT_EQ(f.model.bkg_pos(1), 46000.0f);
  EXPECT_EQ(f.model.bkg_pos(2), 50000.0f);

  // Refused, the model as it was: no d-to-TOF constant, no peak, 82 peaks,
  // the peaks found in d.
  Peak_Search_Result many = r;
  many.npk = 82;
  many.position.assign(82, 50000.0f);
  many.intensity.assign(82, 1000.0f);
  many.background.assign(82, 300.0f);
  Peak_Search_Result none;
  const struct {
    const Peak_Search_Result* search;
    float dtt1;
  } refused[] = {{&r, 0.0f}, {&none, 22600.0f}, {&many, 22600.0f}};
  curvidex_params in_d = p;
  in_d.state.x.x_space = 3;
  for (const auto& x : refused) {
    TOF_Fit_Context g = f;
    EXPECT_FALSE(tof_model_from_peak_search(p, *x.search, irf, x.dtt1, g));
    EXPECT_EQ(g.LSQ_state.values(10), v(10));
    EXPECT_EQ(g.npeaks, 2);
  }
  TOF_Fit_Context g = f;
  EXPECT_FALSE(tof_model_from_peak_search(in_d, r, irf, 22600.0f, g));
  EXPECT_EQ(g.LSQ_state.values(10), v(10));
}

}  // namespace curvidex_single_peak_test
