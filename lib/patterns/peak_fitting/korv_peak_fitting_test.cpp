// The peak models: derivatives of every kind of parameter against central
// differences (single peak and doublet, with asymmetry), the doublet's
// K-alpha2 position by Bragg's law, the width split against scipy's brentq
// on the same relations, and Brent's method on a known root.
#include "korv_peak_fitting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_powderprofiles_finger.h"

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
