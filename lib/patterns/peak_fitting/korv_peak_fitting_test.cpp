// The peak models: derivatives of every kind of parameter against central
// differences (single peak and doublet, with asymmetry), the doublet's
// K-alpha2 position by Bragg's law, the width split against scipy's brentq
// on the same relations, Brent's method on a known root; the time-of-flight
// peaks: the variance law by hand, derivatives against central
// differences, and unit-area profiles by numerical integration.
#include "korv_peak_fitting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_powderprofiles_finger.h"
#include "korv_tof_profiles.h"

namespace korv_peak_fitting_test {

using namespace korv;

// Two peaks on no background: entries 1..9 globals, first peak at 10.
Array1<float> two_peaks(float r, float sl, float dl) {
  Array1<float> v(17);
  const float g[9] = {r, sl, dl, 0.02f, -0.01f, 0.008f, 0.003f, 0.3f, 0.002f};
  for (int i = 1; i <= 9; ++i) v(i) = g[i - 1];
  const float p[8] = {30.0f, 1500.0f, 0.004f, 0.05f, 31.2f, 800.0f, -0.002f, 0.02f};
  for (int i = 0; i < 8; ++i) v(10 + i) = p[i];
  return v;
}

double model_at(Array1<float> v, float x, bool doublet, bool asym) {
  CW_Peak_Tables t;
  Size_CW_Peak_Tables(t, 2);
  t.doublet = doublet;
  t.lambda_ratio = 1.54439f / 1.540599f;
  t.use_asym = asym;
  CW_Build_Peak_Tables(v, 10, t);
  return CW_Add_Peaks(x, v, 10, t, nullptr);
}

TEST(CWPeakModel, DerivativesOfEveryParameterKindMatchCentralDifferences) {
  init_prof_val();
  struct Case {
    bool doublet, asym;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    const Array1<float> v = two_peaks(c.doublet ? 0.5f : 0.0f, c.asym ? 0.02f : 0.0f, c.asym ? 0.015f : 0.0f);
    CW_Peak_Tables t;
    Size_CW_Peak_Tables(t, 2);
    t.doublet = c.doublet;
    t.lambda_ratio = 1.54439f / 1.540599f;
    t.use_asym = c.asym;
    CW_Build_Peak_Tables(v, 10, t);
    // Points on both flanks of both peaks and of the K-alpha2 companions.
    for (const float x : {29.93f, 30.04f, 30.1f, 31.17f, 31.25f, 31.33f}) {
      Array1<float> d(17, 0.0f);
      CW_Add_Peaks(x, v, 10, t, &d);
      const int first = c.doublet ? 1 : 2;
      for (int e = first; e <= 17; ++e) {
        if (!c.asym && (e == 2 || e == 3)) continue;
        Array1<float> up = v, down = v;
        const bool position = e >= 10 && (e - 10) % 4 == 0;
        const float h = position ? 5.0e-4f : std::max(std::fabs(v(e)) * 2.0e-3f, 2.0e-4f);
        up(e) += h;
        down(e) -= h;
        const double numeric = (model_at(up, x, c.doublet, c.asym) - model_at(down, x, c.doublet, c.asym)) / (2.0 * h);
        const double scale = std::max(std::fabs(numeric), 1.0e-2 * model_at(v, x, c.doublet, c.asym) / std::max(std::fabs(v(e)), 1.0e-3f));
        // Relative 2 percent, plus the single-precision rounding of the model over 2h.
        const double rounding = 1.0e-6 * model_at(v, x, c.doublet, c.asym) / h;
        EXPECT_NEAR(d(e), numeric, 2.0e-2 * scale + rounding + 1.0e-3)
            << "entry " << e << " at " << x << (c.doublet ? " doublet" : "") << (c.asym ? " asym" : "");
      }
    }
  }
}

TEST(CWPeakModel, DoubletCompanionFollowsBraggsLaw) {
  // Cu K-alpha1 1.540599, K-alpha2 1.54439 A: sin(theta2) = (l2/l1) sin(theta1).
  Array1<float> v = two_peaks(0.5f, 0.0f, 0.0f);
  CW_Peak_Tables t;
  Size_CW_Peak_Tables(t, 2);
  t.doublet = true;
  t.lambda_ratio = 1.54439f / 1.540599f;
  CW_Build_Peak_Tables(v, 10, t);
  for (int k = 1; k <= 2; ++k) {
    const double th1 = v(10 + 4 * (k - 1)) * M_PI / 360.0;
    const double th2 = std::asin(1.54439 / 1.540599 * std::sin(th1));
    EXPECT_NEAR(t.position2(k), th2 * 360.0 / M_PI, 2.0e-4);
    EXPECT_NEAR(t.intensity2(k) / t.intensity1(k), 0.5, 1.0e-6);
  }
  // 30 degrees: the companion lies 0.0757 degrees higher (hand: d = 2.9762 A).
  EXPECT_NEAR(t.position2(1) - 30.0f, 0.0757f, 5.0e-4f);
}

TEST(CWPeakModel, NegativeWidthArgumentIsFlooredNotNaN) {
  Array1<float> v = two_peaks(0.0f, 0.0f, 0.0f);
  v(6) = -1.0f;  // W negative: the root's argument is negative
  CW_Peak_Tables t;
  Size_CW_Peak_Tables(t, 2);
  CW_Build_Peak_Tables(v, 10, t);
  Array1<float> d(17, 0.0f);
  const float y = CW_Add_Peaks(30.0f, v, 10, t, &d);
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_GT(t.fwhm(1), 0.0f);
  EXPECT_EQ(d(6), 0.0f);
  for (int e = 1; e <= 17; ++e) EXPECT_TRUE(std::isfinite(d(e))) << e;
}

TEST(TCHWidthSplit, AgreesWithBrentqOfScipy) {
  // scipy.optimize.brentq (xtol 1e-12) on the same two relations.
  struct Row {
    float h, eta, hg, hl;
  };
  const Row rows[] = {{0.1f, 0.3f, 0.0869234f, 0.0238360f},
                      {0.25f, 0.5f, 0.1883348f, 0.1055395f},
                      {0.08f, 0.9f, 0.0282078f, 0.0695533f},
                      {1.0f, 0.05f, 0.9801255f, 0.0370785f}};
  for (const Row& r : rows) {
    float hg = 0.0f, hl = 0.0f;
    ASSERT_TRUE(TCH_Width_Split(r.h, r.eta, hg, hl));
    EXPECT_NEAR(hg, r.hg, 1.0e-5f * std::max(1.0f, r.h)) << r.h << " " << r.eta;
    EXPECT_NEAR(hl, r.hl, 1.0e-5f * std::max(1.0f, r.h)) << r.h << " " << r.eta;
  }
  float hg = 1.0f, hl = 1.0f;
  for (const float eta : {0.0f, 1.2f}) {
    EXPECT_FALSE(TCH_Width_Split(0.1f, eta, hg, hl));
    EXPECT_EQ(hg, 0.0f);
  }
  EXPECT_FALSE(TCH_Width_Split(0.0f, 0.5f, hg, hl));
}

TEST(FindRootBrent, RootsAndBracketing) {
  bool bracketed = false;
  // cos x = x: 0.7390851332 (the Dottie number).
  const float r = Find_Root_Brent([](float x) { return std::cos(x) - x; }, 0.0f, 1.0f, 1.0e-7f, bracketed);
  EXPECT_TRUE(bracketed);
  EXPECT_NEAR(r, 0.7390851f, 1.0e-6f);
  Find_Root_Brent([](float x) { return x * x + 1.0f; }, -1.0f, 1.0f, 1.0e-6f, bracketed);
  EXPECT_FALSE(bracketed);
}

}  // namespace korv_peak_fitting_test

namespace korv_peak_fitting_tof_test {

using namespace korv;

// Two time-of-flight peaks on no background: entries 1..6 globals (alpha,
// beta, Sig-2, Sig-1, Sig-0, eta), first peak at 7, six entries a peak.
constexpr float Dtt1 = 5000.0f;  // d = 2 A at 10000 microseconds
Array1<float> two_tof_peaks(float eta) {
  Array1<float> v(18);
  const float g[6] = {0.08f, 0.03f, 0.5f, 10.0f, 30.0f, eta};
  for (int i = 1; i <= 6; ++i) v(i) = g[i - 1];
  const float p[12] = {10000.0f, 2500.0f, 4.0f, 0.01f, -0.005f, 0.05f,
                       10150.0f, 1200.0f, -3.0f, -0.02f, 0.004f, -0.03f};
  for (int i = 0; i < 12; ++i) v(7 + i) = p[i];
  return v;
}

struct Lorentzian_On {
  bool kept = TOF_Lorentzian_Active;
  Lorentzian_On() { TOF_Lorentzian_Active = true; }
  ~Lorentzian_On() { TOF_Lorentzian_Active = kept; }
};

double tof_model_at(const Array1<float>& v, float x) {
  TOF_Peak_Tables t;
  Size_TOF_Peak_Tables(t, 2);
  TOF_Build_Peak_Tables(v, 7, Dtt1, t);
  return TOF_Add_Peaks(x, v, 7, t, nullptr);
}

TEST(TOFPeakModel, VarianceFollowsTheSquaresOfD) {
  const Array1<float> v = two_tof_peaks(0.2f);
  TOF_Peak_Tables t;
  Size_TOF_Peak_Tables(t, 2);
  TOF_Build_Peak_Tables(v, 7, Dtt1, t);
  // d = 2 and 2.03: Sig-0 + Sig-1 d^2 + Sig-2 d^4 by hand.
  EXPECT_NEAR(t.sigma2(1), 30.0 + 10.0 * 4.0 + 0.5 * 16.0, 1e-4);
  const double d = 10150.0 / 5000.0;
  EXPECT_NEAR(t.sigma2(2), 30.0 + 10.0 * d * d + 0.5 * d * d * d * d, 1e-3);
  EXPECT_NEAR(t.dsig_dpos(1), (2.0 * 10.0 * 2.0 + 4.0 * 0.5 * 8.0) / 5000.0, 1e-7);
}

TEST(TOFPeakModel, DerivativesOfEveryParameterMatchCentralDifferences) {
  Lorentzian_On on;
  const Array1<float> v = two_tof_peaks(0.2f);
  TOF_Peak_Tables t;
  Size_TOF_Peak_Tables(t, 2);
  TOF_Build_Peak_Tables(v, 7, Dtt1, t);
  // Both flanks of both peaks and the valley between them.
  for (const float x : {9975.0f, 9995.0f, 10010.0f, 10060.0f, 10140.0f, 10170.0f}) {
    Array1<float> d(18, 0.0f);
    TOF_Add_Peaks(x, v, 7, t, &d);
    const double y = tof_model_at(v, x);
    for (int e = 1; e <= 18; ++e) {
      Array1<float> up = v, down = v;
      const bool position = e == 7 || e == 13;
      const float h = position ? 0.05f : std::max(std::fabs(v(e)) * 2.0e-3f, 2.0e-4f);
      up(e) += h;
      down(e) -= h;
      const double numeric = (tof_model_at(up, x) - tof_model_at(down, x)) / (2.0 * h);
      const double scale = std::max(std::fabs(numeric), 1.0e-2 * y / std::max(std::fabs(v(e)), 1.0e-3f));
      const double rounding = 1.0e-6 * y / h;
      EXPECT_NEAR(d(e), numeric, 2.0e-2 * scale + rounding + 1.0e-4) << "entry " << e << " at " << x;
    }
  }
}

TEST(TOFPeakModel, PeakAreasAreTheIntensities) {
  // Each profile has unit area; the Lorentzian tails cut at 15 reaches
  // lose about eta H / (pi X) of it (X the cut, H the width).
  Lorentzian_On on;
  struct Case {
    float eta;
    double tolerance;
  };
  for (const Case c : {Case{0.0f, 1.0e-3}, Case{0.3f, 1.0e-2}}) {
    const Array1<float> v = two_tof_peaks(c.eta);
    TOF_Peak_Tables t;
    Size_TOF_Peak_Tables(t, 2);
    TOF_Build_Peak_Tables(v, 7, Dtt1, t);
    double area = 0.0, first = 0.0;
    const double step = 0.25;
    for (double x = 8500.0; x <= 11700.0; x += step) {
      area += step * TOF_Add_Peaks(float(x), v, 7, t, nullptr);
      first += step * TOF_Peak_Value(float(x), v, 7, t, 1);
    }
    EXPECT_NEAR(area, 2500.0 + 1200.0, c.tolerance * 3700.0) << "eta " << c.eta;
    EXPECT_NEAR(first, 2500.0, c.tolerance * 2500.0) << "eta " << c.eta;
  }
}

}  // namespace korv_peak_fitting_tof_test
