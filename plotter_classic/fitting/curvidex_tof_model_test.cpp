#include "curvidex_tof_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "curvidex_store.h"
#include "korv_io_units.h"
#include "korv_tof_profiles.h"

namespace curvidex_tof_model_test {

using namespace curvidex_classic;

// Two peaks near d = 2.5628 and 2.2922 of a difC of 22598.6, background
// 40 -> 60 over the range; alpha, beta per microsecond, variances in
// microseconds^2.
TOF_Fit_Context two_peaks(float eta, float sigma_shift) {
  TOF_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Dtt1 = 22598.6f;
  f.model.bkg_pos(1) = 51000.0f;
  f.model.bkg_pos(2) = 58500.0f;
  f.npeaks = 2;
  const float v[] = {0.08f, 0.02f, 1.0f, 20.0f, 300.0f, eta, 40.0f, 60.0f,
                     57900.0f, 8000.0f, sigma_shift, 0.002f, -0.001f, 0.05f,
                     51800.0f, 5000.0f, 30.0f, 0.0f, 0.001f, 0.0f};
  f.LSQ_state.n_params = tof_parameter_count(2, 2);
  for (int m = 1; m <= f.LSQ_state.n_params; ++m) {
    f.LSQ_state.values(m) = v[m - 1];
    f.LSQ_state.codes(m) = 1;
  }
  return f;
}

Array1<float> free_values(const TOF_Fit_Context& f) {
  int nf = 0;
  for (int m = 1; m <= f.LSQ_state.n_params; ++m) nf += f.LSQ_state.codes(m) != 0 ? 1 : 0;
  Array1<float> a(nf, 0.0f);
  for (int m = 1, j = 0; m <= f.LSQ_state.n_params; ++m)
    if (f.LSQ_state.codes(m) != 0) a(++j) = f.LSQ_state.values(m);
  return a;
}

float model_at(TOF_Fit_Context& f, float x, const Array1<float>& a) {
  float y = 0.0f;
  sum_jorgensen_vondreele_peaks(f, 1, x, y, a, nullptr);
  return y;
}

TEST(CurvidexTofModel, DerivativesAgainstCentralDifferences) {
  // A mixed peak, a Gaussian one, and a variance shift that makes the sum
  // negative for the first peak (sigma^2 = 300 + 20 d^2 + d^4 = 474.5).
  const struct {
    float eta, shift;
  } cases[] = {{0.0f, 0.0f}, {0.3f, 10.0f}, {0.2f, -900.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.eta) + " " + std::to_string(c.shift));
    TOF_Fit_Context f = two_peaks(c.eta, c.shift);
    const Array1<float> a = free_values(f);
    Array1<float> der(a.size(), 0.0f);
    for (const float x : {57830.0f, 57890.0f, 57905.0f, 57990.0f, 51790.0f, 51900.0f}) {
      float y = 0.0f;
      sum_jorgensen_vondreele_peaks(f, 1, x, y, a, &der);
      for (int j = 1; j <= a.size(); ++j) {
        Array1<float> up = a, down = a;
        const bool position = j == 9 || j == 15;
        const float h = position ? 0.05f : std::max(1.0e-3f * std::fabs(a(j)), 1.0e-4f);
        up(j) += h;
        down(j) -= h;
        if (position) {
          // A position's slope is that of the profile's centre: its variance
          // Sig-0 + Sig-1 d^2 + Sig-2 d^4 (d = position / Dtt1) held by the
          // peak's variance shift.
          const auto variance = [&a](float position) {
            const double d = position / 22598.6;
            return a(5) + a(4) * d * d + a(3) * d * d * d * d;
          };
          const int shift = j + 2;
          up(shift) -= static_cast<float>(variance(up(j)) - variance(a(j)));
          down(shift) -= static_cast<float>(variance(down(j)) - variance(a(j)));
        }
        const double step = static_cast<double>(up(j)) - down(j);  // as stored
        double numeric = (static_cast<double>(model_at(f, x, up)) - model_at(f, x, down)) / step;
        // Where the variance sum is negative (the first peak with the shift
        // -900) its slopes are taken as for the sum itself, not its absolute
        // value: the opposite sign.
        if (c.shift < 0.0f && x > 55000.0f && (j == 3 || j == 4 || j == 5 || j == 11)) numeric = -numeric;
        const double rounding = 8.0 * 6.0e-8 * std::fabs(y) / h;
        EXPECT_NEAR(der(j), numeric, 1e-2 * std::fabs(numeric) + rounding) << "x " << x << " parameter " << j;
      }
    }
  }
}

// The slope in a peak's position is -I dp/d(dt) of its profile exactly:
// the variance, which follows the position through d, is held.
TEST(CurvidexTofModel, PositionSlopeIsThatOfTheCentre) {
  TOF_Fit_Context f = two_peaks(0.3f, 10.0f);
  const Array1<float> a = free_values(f);
  Array1<float> der(a.size(), 0.0f);
  const float x = 57905.0f;
  float y = 0.0f;
  sum_jorgensen_vondreele_peaks(f, 1, x, y, a, &der);
  const double d = 57900.0 / 22598.6;
  const float variance = static_cast<float>(10.0 + 300.0 + 20.0 * d * d + d * d * d * d);
  korv::Deriv_TOF_Type dp;
  float profile = 0.0f;
  korv::tof_jorgensen_vondreele(x - 57900.0f, 0.08f + 0.002f, 0.02f - 0.001f, 2.35482f * std::sqrt(variance),
                                0.3f + 0.05f, profile, &dp);
  EXPECT_NEAR(der(9), -8000.0 * dp.dt, 1e-5 * std::fabs(8000.0 * dp.dt));
}

TEST(CurvidexTofModel, GaussianVariantDerivatives) {
  // Five entries a peak: one peak at 57900 on the background 40 -> 60.
  TOF_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Dtt1 = 22598.6f;
  f.model.bkg_pos(1) = 51000.0f;
  f.model.bkg_pos(2) = 58500.0f;
  const float v[] = {0.08f, 0.02f, 1.0f, 20.0f, 300.0f, 0.0f, 40.0f, 60.0f, 57900.0f, 8000.0f, 10.0f, 0.002f, -0.001f};
  f.LSQ_state.n_params = 13;
  Array1<float> a(13, 0.0f);
  for (int m = 1; m <= 13; ++m) {
    f.LSQ_state.values(m) = v[m - 1];
    f.LSQ_state.codes(m) = 1;
    a(m) = v[m - 1];
  }
  const auto at = [&](float x, const Array1<float>& b) {
    float y = 0.0f;
    sum_jorgensen_peaks(f, 1, x, y, b, nullptr);
    return y;
  };
  Array1<float> der(13, 0.0f);
  for (const float x : {57830.0f, 57905.0f, 57990.0f}) {
    float y = 0.0f;
    sum_jorgensen_peaks(f, 1, x, y, a, &der);
    for (int j = 1; j <= 13; ++j) {
      if (j == 6) continue;  // eta has no part in this variant
      Array1<float> up = a, down = a;
      const float h = j == 9 ? 0.05f : std::max(1.0e-3f * std::fabs(a(j)), 1.0e-4f);
      up(j) += h;
      down(j) -= h;
      if (j == 9) {  // the centre alone, its variance held by the shift (entry 11)
        const auto variance = [&a](float position) {
          const double d = position / 22598.6;
          return a(5) + a(4) * d * d + a(3) * d * d * d * d;
        };
        up(11) -= static_cast<float>(variance(up(9)) - variance(a(9)));
        down(11) -= static_cast<float>(variance(down(9)) - variance(a(9)));
      }
      const double step = static_cast<double>(up(j)) - down(j);
      const double numeric = (static_cast<double>(at(x, up)) - at(x, down)) / step;
      EXPECT_NEAR(der(j), numeric, 1e-2 * std::fabs(numeric) + 8.0 * 6.0e-8 * std::fabs(y) / h) << x << " " << j;
    }
  }
  // Without the Lorentzian part the two variants agree.
  korv::TOF_Lorentzian_Active = false;
  TOF_Fit_Context pv = two_peaks(0.0f, 10.0f);
  pv.npeaks = 1;
  pv.LSQ_state.n_params = tof_parameter_count(2, 1);
  pv.LSQ_state.values(14) = 0.0f;
  for (int m = 1; m <= 14; ++m) pv.LSQ_state.codes(m) = 0;
  float y1 = 0.0f;
  sum_jorgensen_vondreele_peaks(pv, 1, 57905.0f, y1, Array1<float>(1, 0.0f), nullptr);
  EXPECT_NEAR(y1, at(57905.0f, a), 1e-3 * y1);
}

TEST(CurvidexTofModel, LorentzianSwitchAndWindow) {
  TOF_Fit_Context f = two_peaks(0.0f, 0.0f);
  f.LSQ_state.values(14) = 0.0f;
  f.LSQ_state.codes(6) = 0;
  f.LSQ_state.codes(14) = 0;
  f.LSQ_state.codes(20) = 0;
  const Array1<float> a = free_values(f);
  float y = 0.0f;
  sum_jorgensen_vondreele_peaks(f, 1, 57900.0f, y, a, nullptr);
  EXPECT_FALSE(korv::TOF_Lorentzian_Active);
  f.LSQ_state.codes(20) = 1;  // an eta shift refined
  const Array1<float> b = free_values(f);
  sum_jorgensen_vondreele_peaks(f, 1, 57900.0f, y, b, nullptr);
  EXPECT_TRUE(korv::TOF_Lorentzian_Active);
  // The window of peak 2: 15 (H + 2 ln 2 / beta) after it; sigma^2 of peak 2
  // at d = 51800/22598.6.
  TOF_Fit_Context g = two_peaks(0.0f, 0.0f);
  g.LSQ_state.values(9 + 1) = 0.0f;  // peak 1 off
  g.LSQ_state.values(20) = 0.5f;     // Lorentzian tails reach the window's edge
  const double d = 51800.0 / 22598.6;
  const double var = 300.0 + 20.0 * d * d + d * d * d * d + 30.0;
  const double reach = 15.0 * (2.35482 * std::sqrt(var) + 1.386294 / (0.02 + 0.001));
  const Array1<float> c = free_values(g);
  const float bg_slope = 20.0f / 7500.0f;
  const auto peak_part = [&](double x) {
    return model_at(g, static_cast<float>(x), c) - (40.0f + bg_slope * (static_cast<float>(x) - 51000.0f));
  };
  EXPECT_GT(peak_part(51800.0 + reach - 20.0), 2e-3f);
  EXPECT_NEAR(peak_part(51800.0 + reach + 20.0), 0.0f, 1e-4);
}

TEST(CurvidexTofModel, AreaIsTheIntensity) {
  // The back-to-back profile is normalised: its integral over the window is
  // the intensity, less the Lorentzian tails beyond it.
  TOF_Fit_Context f = two_peaks(0.0f, 0.0f);
  f.LSQ_state.values(7) = f.LSQ_state.values(8) = 0.0f;
  f.LSQ_state.values(16) = 0.0f;
  const Array1<float> a = free_values(f);
  double area = 0.0;
  const double step = 0.5;
  for (double x = 56000.0; x <= 60000.0; x += step) area += model_at(f, static_cast<float>(x), a) * step;
  EXPECT_NEAR(area, 8000.0, 0.002 * 8000.0);
}

// The individual peaks take the intensities of the last pass of the model
// (here a trial with twice the stored 8000): the normalised profile's area
// is that intensity.
TEST(CurvidexTofModel, IndividualPeaksTakeTheLastPassIntensities) {
  TOF_Fit_Context f = two_peaks(0.0f, 0.0f);
  Array1<float> a = free_values(f);
  a(10) = 16000.0f;
  float y = 0.0f;
  sum_jorgensen_vondreele_peaks(f, 1, 57900.0f, y, a, nullptr);
  const double step = 0.5;
  const int n = 8001;
  Array1<float> x(n, 0.0f);
  for (int i = 1; i <= n; ++i) x(i) = static_cast<float>(56000.0 + step * (i - 1));
  Array2<float> ysub(n, 1, 0.0f);
  tof_sub_profile_jorgensen_vondreele(f, n, x, 1, ysub);
  double area = 0.0;
  for (int i = 1; i <= n; ++i) area += (ysub(i, 1) - backa_tof(f, x(i))) * step;
  EXPECT_NEAR(area, 16000.0, 0.002 * 16000.0);
}

TEST(CurvidexTofModel, BackgroundLine) {
  const TOF_Fit_Context f = two_peaks(0.0f, 0.0f);  // 40 at 51000, 60 at 58500
  EXPECT_FLOAT_EQ(backa_tof(f, 51000.0f), 40.0f);
  EXPECT_FLOAT_EQ(backa_tof(f, 54750.0f), 50.0f);
  EXPECT_FLOAT_EQ(backa_tof(f, 58500.0f), 60.0f);
}

TEST(CurvidexTofModel, Names) {
  TOF_Fit_Context f;
  set_nampar(f, 10, 12);
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(1)), "Global-alpha");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(6)), "Global-eta");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(16)), "background_10");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(17)), "Bragg_Pos_1");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(21)), "Shf__Beta_1");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(22)), "");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(17 + 6 * 11 + 2)), "Shf_Sigma_12");
}

TEST(CurvidexTofModel, SeededPeakFitRecoversItsPosition) {
  // One peak at difC d with d = 2.5628 (NAC (400) of a = 10.2512), Poisson
  // counts on a 4-microsecond grid.
  TOF_Fit_Context truth = two_peaks(0.0f, 0.0f);
  truth.npeaks = 1;
  truth.LSQ_state.n_params = tof_parameter_count(2, 1);
  const float t0 = 22598.6f * 2.5628f;
  truth.LSQ_state.values(9) = t0;
  truth.LSQ_state.values(11) = 0.0f;
  truth.LSQ_state.values(12) = truth.LSQ_state.values(13) = truth.LSQ_state.values(14) = 0.0f;
  truth.model.bkg_pos(1) = t0 - 600.0f;
  truth.model.bkg_pos(2) = t0 + 900.0f;
  for (int m = 1; m <= truth.LSQ_state.n_params; ++m) truth.LSQ_state.codes(m) = 0;
  const Array1<float> none(1, 0.0f);
  const int n = 376;
  curvidex_params p;
  p.dims = Store_Dimensions{2, n, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = n;
  std::mt19937 rng(84);
  for (int i = 1; i <= n; ++i) {
    const float x = t0 - 600.0f + 4.0f * (i - 1);
    float y = 0.0f;
    sum_jorgensen_vondreele_peaks(truth, i == 1 ? 1 : 2, x, y, none, nullptr);
    std::poisson_distribution<int> counts(y);
    p.store.X(i, 1) = x;
    p.store.Y(i, 1) = static_cast<float>(counts(rng));
  }
  TOF_Fit_Context f = truth;
  f.model.TOF_init = t0 - 600.0f;
  f.model.TOF_fin = t0 + 900.0f;
  f.LSQ_state.values(9) = t0 + 15.0f;
  f.LSQ_state.values(10) = 6000.0f;
  f.LSQ_state.values(7) = 30.0f;
  for (const int m : {7, 8, 9, 10, 5}) f.LSQ_state.codes(m) = 1;
  f.LSQ_conditions.max_cycles = 30;
  Fit_Points pts;
  ASSERT_EQ(tof_fit_points(p, 1, f, pts), n);
  const int lun = 84;
  korv::io::open_unit_memory(lun);
  float chi2 = 0.0f;
  Array1<std::string> progress(32, std::string(100, ' '));
  EXPECT_EQ(tof_least_squares(f, pts, lun, {}, chi2, nullptr, &progress), 0);
  korv::io::close_unit(lun);
  EXPECT_NEAR(chi2, 1.0, 0.3);
  for (const int m : {5, 7, 8, 9, 10})
    EXPECT_NEAR(f.LSQ_state.values(m), truth.LSQ_state.values(m), 3.0f * f.LSQ_state.std_devs(m))
        << korv::trimmed(f.LSQ_state.names(m));
  EXPECT_LT(f.LSQ_state.std_devs(9), 5.0f);  // microseconds: the position is well determined
  // Too many peaks, or no constant: refused.
  TOF_Fit_Context big = f;
  big.npeaks = 82;
  EXPECT_EQ(tof_least_squares(big, pts, 0, {}, chi2), 1);
  TOF_Fit_Context nod = f;
  nod.model.Dtt1 = 0.0f;
  EXPECT_EQ(tof_least_squares(nod, pts, 0, {}, chi2), 1);
}

TEST(CurvidexTofModel, NacPeakAtItsFlightTime) {
  // The (400) reflection of NAC, d = 10.251218 / 4 A, with the shape of the
  // instrument file of the data's 1.066 A frame (testdata SOURCES).
  std::ifstream in(std::string(CURVIDEX_FIT_TESTDATA) + "/nac_400.xye");
  std::vector<float> xs, ys, ss;
  for (float x, y, s; in >> x >> y >> s;) {
    xs.push_back(x);
    ys.push_back(y);
    ss.push_back(s);
  }
  ASSERT_EQ(xs.size(), 193u);
  const int n = static_cast<int>(xs.size());
  curvidex_params p;
  p.dims = Store_Dimensions{2, n, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = n;
  p.store.sigY = Array2<float>(n, 2, 0.0f);
  p.store.sigma = Array1<int>(2, 0);
  p.store.sigma(1) = 1;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = xs[static_cast<size_t>(i - 1)];
    p.store.Y(i, 1) = ys[static_cast<size_t>(i - 1)];
    p.store.sigY(i, 1) = ss[static_cast<size_t>(i - 1)];
  }
  TOF_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Dtt1 = 22600.248f;
  f.model.TOF_init = 56000.0f;
  f.model.TOF_fin = 60500.0f;
  f.npeaks = 1;
  f.LSQ_state.n_params = tof_parameter_count(2, 1);
  korv::Array1<float>& v = f.LSQ_state.values;
  // Exponentials of the instrument file at d: alpha/d and beta0 + beta1/d^4.
  const double d = 10.251218 / 4.0;
  v(1) = static_cast<float>(0.132504624 / d);
  v(2) = static_cast<float>(0.111601941 + 0.002727321 / std::pow(d, 4));
  v(5) = 11000.0f;
  v(7) = v(8) = 400.0f;
  v(9) = 57800.0f;
  v(10) = 600000.0f;
  for (const int m : {5, 7, 8, 9, 10}) f.LSQ_state.codes(m) = 1;
  f.LSQ_conditions.max_cycles = 40;
  Fit_Points pts;
  ASSERT_EQ(tof_fit_points(p, 1, f, pts), n);
  const int lun = 86;
  korv::io::open_unit_memory(lun);
  float chi2 = 0.0f;
  Array1<std::string> progress(42, std::string(100, ' '));
  Fit_Services s;
  s.ask_continue = [] { return false; };
  EXPECT_EQ(tof_least_squares(f, pts, lun, s, chi2, nullptr, &progress), 0);
  korv::io::close_unit(lun);
  // The least-squares fit of the same function (Von Dreele, Jorgensen &
  // Windsor, J. Appl. Cryst. 15 (1982) 581) with a linear background on the
  // same points, written apart from the paper (scipy curve_fit): T0 =
  // 57885.1 +- 1.9 and sigma^2 = 15493 +- 442 microseconds^2.
  EXPECT_NEAR(v(9), 57885.1f, 1.9f);
  EXPECT_NEAR(v(5), 15493.0f, 442.0f);
  EXPECT_NEAR(f.LSQ_state.std_devs(9), 1.9f, 0.2f);
  // The calibration zero + difC d + difA d^2 + difB / d of the cell: every
  // isolated line of the pattern (47 of them, d 0.91 to 4.19 A, the same
  // fit) lies at T (1 - 4.0e-4) within 0.5e-4, a scale of the pattern.
  const double t = -8.51764 + 22600.2479 * d - 0.900918 * d * d + 2.623466 / d;
  EXPECT_NEAR(v(9) / t - 1.0, -4.0e-4, 0.5e-4);
  EXPECT_GT(v(10), 0.0f);
  EXPECT_LT(chi2, 3.0f);
}

}  // namespace curvidex_tof_model_test
