#include "curvidex_cw_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_powderprofiles_finger.h"

namespace curvidex_cw_model_test {

using namespace curvidex_classic;

// Two background points at 38 and 43, peaks at 40 and 41.2, every parameter
// refined; the values the free vector a starts from.
CW_Fit_Context two_peaks(int jobt, bool asymmetry, Array1<float>& a) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  CW_Fit_Context f;
  f.model.Jobt = jobt;
  f.model.Nbac = 2;
  f.model.bkg_pos(1) = 38.0f;
  f.model.bkg_pos(2) = 43.0f;
  f.model.lambda_ratio = 1.54439f / 1.540598f;
  f.model.asymmetry_on = asymmetry;
  f.npeaks = 2;
  const float v[] = {0.5f,  0.02f, 0.015f, 0.02f, -0.01f, 0.006f, 0.01f, 0.35f, 0.002f, 50.0f, 70.0f,
                     40.0f, 900.0f, 0.005f, 0.03f, 41.2f, 400.0f, -0.002f, 0.05f};
  const int np = cw_parameter_count(2, 2);
  EXPECT_EQ(np, 19);
  f.LSQ_state.n_params = np;
  for (int m = 1; m <= np; ++m) {
    f.LSQ_state.values(m) = v[m - 1];
    f.LSQ_state.codes(m) = 1;
  }
  if (!asymmetry) f.LSQ_state.codes(2) = f.LSQ_state.codes(3) = 0;
  if (jobt == 2) {  // a single line: the ratio is 0 and fixed
    f.LSQ_state.values(1) = 0.0f;
    f.LSQ_state.codes(1) = 0;
  }
  int nf = 0;
  for (int m = 1; m <= np; ++m) nf += f.LSQ_state.codes(m) != 0 ? 1 : 0;
  a = Array1<float>(nf, 0.0f);
  int j = 0;
  for (int m = 1; m <= np; ++m)
    if (f.LSQ_state.codes(m) != 0) a(++j) = f.LSQ_state.values(m);
  return f;
}

float model_at(CW_Fit_Context& f, float x, const Array1<float>& a) {
  float y = 0.0f;
  sum_pv_peaks(f, 1, x, y, a, nullptr);
  return y;
}

// The slope of the peaks at x in the position of peak k with every width
// and mixing held at the values of the last call: central differences of
// the profile's centre alone (the K-alpha2 centre follows through Bragg's
// law, sin(theta2) = (lambda2 / lambda1) sin(theta1)).
double centre_slope(const CW_Fit_Context& f, int k, float x, float h) {
  const korv::CW_Peak_Tables& t = f.tables;
  const float pos = f.work(10 + f.model.Nbac + 4 * (k - 1));
  const float sl = f.work(2), dl = f.work(3);
  const auto profile = [&](float eta, float fwhm, float centre) {
    float d1, d2, d3, d4, d5, v = 0.0f;
    korv::prof_val(eta, fwhm, sl, dl, x, centre, d1, d2, d3, d4, d5, v, t.use_asym, t.use_hps);
    return static_cast<double>(v);
  };
  const auto centre2 = [&](float q) {
    return static_cast<float>(2.0 * std::asin(t.lambda_ratio * std::sin(q * M_PI / 360.0)) * 180.0 / M_PI);
  };
  const float e1 = std::max(t.eta(k), 1.0e-6f);
  double s = t.intensity1(k) * (profile(e1, t.fwhm(k), pos + h) - profile(e1, t.fwhm(k), pos - h)) / (2.0 * h);
  if (t.doublet)
    s += t.intensity2(k) *
         (profile(t.eta2(k), t.fwhm2(k), centre2(pos + h)) - profile(t.eta2(k), t.fwhm2(k), centre2(pos - h))) /
         (2.0 * h);
  return s;
}

TEST(CurvidexCwModel, DerivativesAgainstCentralDifferences) {
  for (const bool asymmetry : {false, true})
    for (const int jobt : {1, 2}) {
      SCOPED_TRACE(std::to_string(jobt) + (asymmetry ? " asym" : ""));
      Array1<float> a;
      CW_Fit_Context f = two_peaks(jobt, asymmetry, a);
      const int nf = a.size();
      Array1<float> der(nf, 0.0f);
      set_nampar(f, 2, 2);
      Array1<int> index(nf, 0);  // vector entry of each free parameter
      for (int m = 1, j = 0; m <= f.LSQ_state.n_params; ++m)
        if (f.LSQ_state.codes(m) != 0) index(++j) = m;
      for (const float x : {39.3f, 39.97f, 40.08f, 40.16f, 41.15f, 41.5f}) {
        float y = 0.0f;
        sum_pv_peaks(f, 1, x, y, a, &der);
        for (int j = 1; j <= nf; ++j) {
          Array1<float> up = a, down = a;
          // Positions by a small fraction of the width; the rest relative.
          const bool position = korv::trimmed(f.LSQ_state.names(index(j))).rfind("Bragg_Pos_", 0) == 0;
          const float h = position ? 1.0e-3f : std::max(1.0e-3f * std::fabs(a(j)), 2.0e-4f);
          up(j) += h;
          down(j) -= h;
          const double step = static_cast<double>(up(j)) - down(j);  // as stored
          // A position's slope is that of its centre: the width and mixing
          // laws in 2theta do not enter it.
          const double numeric =
              position ? (sum_pv_peaks(f, 1, x, y, a, nullptr),
                          centre_slope(f, (index(j) - 10 - f.model.Nbac) / 4 + 1, x, h))
                       : (static_cast<double>(model_at(f, x, up)) - model_at(f, x, down)) / step;
          // The asymmetric profile's quadrature nodes follow the width and
          // its order steps with it; the analytic slopes hold them fixed.
          // Rounding of y in single precision bounds the difference below.
          const double rounding = 8.0 * 6.0e-8 * std::fabs(y) / h;
          const double tol = (asymmetry ? 6e-2 : 2e-2) * std::fabs(numeric) + rounding;
          EXPECT_NEAR(der(j), numeric, tol) << "x " << x << " parameter " << j;
        }
      }
    }
}

TEST(CurvidexCwModel, WidthFollowsZAtZeroAndFloorsTheCagliotiPart) {
  Array1<float> a;
  CW_Fit_Context f = two_peaks(2, false, a);
  // Single line, no asymmetry: a holds U V W Z Eta0 X, the two heights,
  // then the peaks (position, intensity, FWHM shift, eta shift).
  a(4) = 0.0f;  // Z = 0
  Array1<float> der(a.size(), 0.0f);
  float y = 0.0f;
  sum_pv_peaks(f, 1, 40.02f, y, a, &der);
  EXPECT_NE(der(4), 0.0f);
  // dy/dZ = sum over peaks of dy/d(FWHM shift) / cos(theta).
  const double dz = der(11) / std::cos(20.0 * M_PI / 180.0) + der(15) / std::cos(20.6 * M_PI / 180.0);
  EXPECT_NEAR(der(4), dz, 1e-4 * std::fabs(dz) + 1e-3);
  // U = V = W = 0: no Caglioti width, yet the slopes in W are finite and not 0.
  a(1) = a(2) = a(3) = 0.0f;
  sum_pv_peaks(f, 1, 40.02f, y, a, &der);
  EXPECT_TRUE(std::isfinite(der(3)));
  EXPECT_NE(der(3), 0.0f);
}

// At the top of a symmetric peak its profile has no slope in the position,
// even where the width changes with 2theta (a large U): the position moves
// the centre only.
TEST(CurvidexCwModel, PositionSlopeIsThatOfTheCentre) {
  Array1<float> a;
  CW_Fit_Context f = two_peaks(2, false, a);
  a(1) = 0.5f;   // U: dH/d(2theta) of some 7e-3 at 40 degrees
  a(6) = 0.05f;  // X: the mixing moves with 2theta too
  Array1<float> der(a.size(), 0.0f);
  float y = 0.0f;
  sum_pv_peaks(f, 1, 40.0f, y, a, &der);  // a(9) = 40, the first peak's top
  ASSERT_NE(der(11), 0.0f);               // its FWHM shift does move the top
  EXPECT_NEAR(der(9), 0.0f, 1.0e-5f * std::fabs(der(11)));
}

// A mixing driven below 0 is drawn at 1e-6 and keeps the slope it has
// there, so that a fit can bring it back: at the top of the first peak
// (40 degrees, no asymmetry) dp/d(eta) = L(0) - G(0) = (2/pi - 2 sqrt(ln 2
// / pi)) / H, H the Caglioti width plus Z / cos(theta) plus the shift.
TEST(CurvidexCwModel, FlooredMixingKeepsItsSlope) {
  Array1<float> a;
  CW_Fit_Context f = two_peaks(2, false, a);
  a(5) = -1.0f;  // Eta0: both peaks' mixings below 0
  Array1<float> der(a.size(), 0.0f);
  float y = 0.0f;
  sum_pv_peaks(f, 1, 40.0f, y, a, &der);
  const double t = std::tan(20.0 * M_PI / 180.0);
  const double h = std::sqrt(0.02 * t * t - 0.01 * t + 0.006) + 0.01 / std::cos(20.0 * M_PI / 180.0) + 0.005;
  const double slope = 900.0 * (2.0 / M_PI - 2.0 * std::sqrt(std::log(2.0) / M_PI)) / h;
  EXPECT_NEAR(der(12), slope, 1e-3 * std::fabs(slope));
  EXPECT_NE(der(16), 0.0f);  // the second peak's tail
  EXPECT_NEAR(der(5), der(12) + der(16), 1e-4 * std::fabs(slope));
}

TEST(CurvidexCwModel, KAlpha2PositionAndSingleLine) {
  Array1<float> a;
  CW_Fit_Context f = two_peaks(1, false, a);
  float y = 0.0f;
  sum_pv_peaks(f, 1, 40.0f, y, a, nullptr);
  // asin(1.54439/1.540598 sin 20 deg) twice: 40.1027.
  EXPECT_NEAR(f.tables.position2(1), 40.1027f, 1e-3);
  EXPECT_FLOAT_EQ(f.tables.intensity1(1), 900.0f / 1.5f);
  EXPECT_FLOAT_EQ(f.tables.intensity2(1), 0.5f * 900.0f / 1.5f);
  CW_Fit_Context s = two_peaks(2, false, a);
  sum_pv_peaks(s, 1, 40.0f, y, a, nullptr);
  EXPECT_EQ(s.tables.intensity2(1), 0.0f);
  // No peak: the background line alone, 50 + 4 (x - 38).
  CW_Fit_Context none = two_peaks(2, false, a);
  none.npeaks = 0;
  none.LSQ_state.n_params = cw_parameter_count(2, 0);
  Array1<float> b(8, 0.0f);
  for (int j = 1; j <= 8; ++j) b(j) = a(j);
  sum_pv_peaks(none, 1, 40.0f, y, b, nullptr);
  EXPECT_FLOAT_EQ(y, 50.0f + 2.0f * 4.0f);
  EXPECT_FLOAT_EQ(backa_cwl(none, 43.0f), 70.0f);
  EXPECT_FLOAT_EQ(backa_cwl(none, 44.0f), 74.0f);  // the last segment extends
}

TEST(CurvidexCwModel, PeakAreaIsItsIntensity) {
  // The profiles are normalised: the sum over a fine grid times the step
  // gives the integrated intensity (both components together).
  Array1<float> a;
  CW_Fit_Context f = two_peaks(1, false, a);
  const int n = 4001;
  Array1<float> x(n, 0.0f);
  for (int i = 1; i <= n; ++i) x(i) = 30.0f + 0.005f * (i - 1);
  f.model.bkg_pos(1) = 30.0f;
  f.model.bkg_pos(2) = 50.0f;
  f.LSQ_state.values(10) = f.LSQ_state.values(11) = 0.0f;
  a(8) = a(9) = 0.0f;
  float y = 0.0f;
  sum_pv_peaks(f, 1, x(1), y, a, nullptr);
  Array2<float> sub(n, 2, 0.0f);
  cwl_sub_profile(f, n, x, 2, sub);
  double area1 = 0.0;
  for (int i = 1; i <= n; ++i) area1 += sub(i, 1) * 0.005;
  // The window of 12.5 widths cuts the Lorentzian tails: eta (2/pi) atan(1/25).
  const double eta = 0.35 + 0.002 * 40.0 + 0.03;
  const double cut = eta * (1.0 - 2.0 / M_PI * std::atan(25.0));
  EXPECT_NEAR(area1, 900.0 * (1.0 - cut), 0.01 * 900.0);
}

TEST(CurvidexCwModel, Names) {
  CW_Fit_Context f;
  set_nampar(f, 3, 100);
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(1)), "Ka2/Ka1-ratio");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(9)), "X-PV");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(12)), "background_3");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(13 + 4 * 8)), "Bragg_Pos_9");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(14 + 4 * 9)), "Intensity_10");
  EXPECT_EQ(korv::trimmed(f.LSQ_state.names(16 + 4 * 99)), "Shf_EtaPV_100");
  EXPECT_EQ(f.LSQ_state.names(17 + 4 * 99), std::string(korv::LSQ_Name_Length, ' '));
  EXPECT_EQ(f.LSQ_state.names(12).size(), static_cast<size_t>(korv::LSQ_Name_Length));
}

}  // namespace curvidex_cw_model_test
