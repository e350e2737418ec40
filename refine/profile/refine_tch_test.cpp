/*
 * Checks the width combination, its derivatives, the pseudo-Voigt curves and the back conversion
 * against references computed separately: a numerical Voigt convolution, finite differences,
 * integrated area and limiting cases. The tests share no state. Tolerances allow for single
 * precision and for the approximations being empirical fits.
 */
#include "refine_tch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace refine {
namespace refine_tch_test {

// FWHM of the Voigt function (Gaussian FWHM g convolved with Lorentzian FWHM
// l), by direct numerical convolution and bisection on half the peak value.
double voigt_fwhm(double g, double l) {
  // A Gaussian FWHM is 2 sqrt(2 ln 2) standard deviations, about 2.355.
  const double sg = g / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  const double hl = l / 2.0;
  auto v = [&](double x) {
    // The pure limits are returned directly, because a zero width would make the convolution below
    // divide zero by zero. Scale factors are left out, as only the ratio to the peak value counts.
    if (l == 0.0) return std::exp(-x * x / (2 * sg * sg));
    if (g == 0.0) return hl / (x * x + hl * hl);
    double s = 0.0;
    const int n = 20000;
    // The window spans 12 standard deviations on either side, beyond which the Gaussian weight is
    // negligible; 20000 steps make dt 0.0012 sg.
    const double lim = 12.0 * sg, dt = 2.0 * lim / n;
    for (int i = 0; i <= n; ++i) {
      const double t = -lim + i * dt;
      // Trapezoidal rule: the two end points count half.
      const double w = (i == 0 || i == n) ? 0.5 : 1.0;
      s += w * std::exp(-t * t / (2 * sg * sg)) * hl / ((x - t) * (x - t) + hl * hl);
    }
    return s * dt;
  };
  const double half = 0.5 * v(0.0);
  // A Voigt FWHM does not exceed g + l, so the half width lies well inside this bracket.
  double a = 0.0, b = 2.0 * (g + l);
  for (int it = 0; it < 60; ++it) {
    const double m = 0.5 * (a + b);
    (v(m) > half ? a : b) = m;
  }
  return a + b;  // twice the half width
}

TEST(TCH, KnownValues) {
  struct Case {
    float HG, HL, H, eta;
  } cases[] = {
      {1.0f, 1.0f, 1.63464f, 0.68254f},  // (sum of the coefficients)^0.2, eta of Q = 1/H
      {0.3f, 0.0f, 0.3f, 1.0e-6f},       // HL = 0: eta at its floor
      {0.0f, 0.2f, 0.2f, 1.0f},          // HG = 0: 1.36603 - 0.47719 + 0.11116
  };
  for (const Case& c : cases) {
    float H = 0, eta = 0;
    TCH_FWHM_Eta(c.HG, c.HL, H, eta);
    // The width tolerance is relative, while eta, which lies between 0 and 1 here, is compared
    // absolutely.
    EXPECT_NEAR(H, c.H, 2e-5f * c.H) << c.HG << " " << c.HL;
    EXPECT_NEAR(eta, c.eta, 2e-5f) << c.HG << " " << c.HL;
    float H0 = 0, Q = 0, e0 = 0;
    TCH_Width_Terms(0, c.HG, c.HL, H0, Q, &e0);
    EXPECT_FLOAT_EQ(H0, H);
    EXPECT_FLOAT_EQ(e0, eta);
    // Q carries no floor: for HL = 0 it is 0 although eta is 1.0e-6.
    EXPECT_FLOAT_EQ(Q, c.HL / H);
  }
}

TEST(TCH, TotalWidthWithinOnePercentOfVoigt) {
  // The pairs run from mostly Gaussian to mostly Lorentzian; the last one repeats the check at a
  // much smaller scale.
  const float pairs[][2] = {{1.0f, 0.1f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.1f, 1.0f}, {0.05f, 0.02f}};
  for (const auto& p : pairs) {
    float H = 0, eta = 0;
    TCH_FWHM_Eta(p[0], p[1], H, eta);
    const double ref = voigt_fwhm(p[0], p[1]);
    EXPECT_NEAR(H, ref, 0.01 * ref) << p[0] << " " << p[1];
  }
}

TEST(TCH, DerivativesMatchCentralDifferences) {
  const float pairs[][2] = {{1.0f, 0.3f}, {0.2f, 0.7f}, {0.05f, 0.05f}, {0.8f, 0.01f}};
  for (const auto& p : pairs) {
    const float g = p[0], l = p[1];
    float H, eta;
    TCH_FWHM_Eta(g, l, H, eta);
    float dHg, dHl, deg, del;
    TCH_Derivatives(g, l, H, dHg, dHl, deg, del);
    auto at = [](double gg, double ll, bool want_eta) {
      float h, e;
      TCH_FWHM_Eta(float(gg), float(ll), h, e);
      return want_eta ? double(e) : double(h);
    };
    // The step is large because H and eta are single precision and a tiny difference would drown
    // in rounding. It still keeps the smaller width positive: for 0.8 and 0.01 it is 0.008,
    // leaving 0.002.
    const double step = 1e-2 * std::max(g, l);
    const double num[4] = {(at(g + step, l, false) - at(g - step, l, false)) / (2 * step),
                           (at(g, l + step, false) - at(g, l - step, false)) / (2 * step),
                           (at(g + step, l, true) - at(g - step, l, true)) / (2 * step),
                           (at(g, l + step, true) - at(g, l - step, true)) / (2 * step)};
    const float got[4] = {dHg, dHl, deg, del};
    // The term 0.1 / max(g, l) keeps the tolerance from vanishing when a derivative is near zero,
    // and scales like one over a width, as the eta derivatives do.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], num[k], 3e-3 * (std::fabs(num[k]) + 0.1 / std::max(g, l))) << k;
    // mode 1 and mode 2 of the combined routine give the same numbers
    float Hm = 0, Q = 0, a = 0, b = 0, dq = 0;
    // Mode 0 must run first, since mode 1 reads Hm and mode 2 reads Q.
    TCH_Width_Terms(0, g, l, Hm, Q);
    TCH_Width_Terms(1, g, l, Hm, Q, nullptr, &a, &b);
    TCH_Width_Terms(2, g, l, Hm, Q, nullptr, nullptr, nullptr, &dq);
    EXPECT_FLOAT_EQ(a, dHg);
    EXPECT_FLOAT_EQ(b, dHl);
    EXPECT_NEAR(dq, 1.36603 - 0.95438 * Q + 0.33348 * Q * Q, 1e-6);
  }
}

TEST(TCH, ModeOneNeedsBothOutputs) {
  float H = 1.5f, Q = 0.4f, a = -7.0f;
  TCH_Width_Terms(1, 1.0f, 1.0f, H, Q, nullptr, &a, nullptr);
  // The preset -7 must survive, showing that one missing output suppresses the other as well.
  EXPECT_EQ(a, -7.0f);
  TCH_Width_Terms(5, 1.0f, 1.0f, H, Q);
  EXPECT_EQ(H, 1.5f);
  EXPECT_EQ(Q, 0.4f);
}

TEST(PseudoVoigt, ShapeHasUnitAreaAndItsSlopesMatchDifferences) {
  for (float eta : {0.0f, 0.3f, 1.0f}) {
    // area over delta for FWHM 1; the Lorentzian tail beyond |delta| = L
    // holds 2/pi * 1/(2L) of it, added analytically
    double s = 0.0;
    const double L = 500.0, d = 1e-3;
    for (double x = -L; x < L; x += d) {
      // Midpoint rule: the curve is sampled at the centre of each step, and its argument is the
      // squared offset.
      const double m = x + 0.5 * d;
      s += Pseudo_Voigt_Shape(eta, float(m * m)) * d;
    }
    // For eta = 1 this adds 1/(500 pi), about 6.4e-4, more than the tolerance of 1e-4, so the
    // check would fail without it. The Gaussian part has no tail worth counting at this distance.
    s += eta * 2.0 / M_PI / (2.0 * L) * 2.0 / 2.0;
    EXPECT_NEAR(s, 1.0, 1e-4) << eta;
    EXPECT_NEAR(Pseudo_Voigt_Shape(eta, 0.0f), (1 - eta) * 0.93943727 + eta * 0.63661975, 1e-6);
    EXPECT_NEAR(Pseudo_Voigt_Unit_Peak(eta, 0.25f), 0.5, 1e-6);  // half height at delta = 1/2
    for (float x : {0.0f, 0.1f, 0.7f, 3.0f}) {
      const float h = 1e-3f;
      // The difference is negated because Pseudo_Voigt_Slope returns -dOmega/dx. At x = 0 it is
      // one-sided, since x - h would be a negative square.
      const double slope = -(double(Pseudo_Voigt_Shape(eta, x + h)) - Pseudo_Voigt_Shape(eta, x > h ? x - h : x)) /
                           (x > h ? 2 * h : h);
      EXPECT_NEAR(Pseudo_Voigt_Slope(eta, x), slope, 5e-3 * (1 + std::fabs(slope))) << eta << " " << x;
      // The shape is linear in eta, so its slope equals the pure Lorentzian minus the pure
      // Gaussian, whatever eta is.
      EXPECT_NEAR(Pseudo_Voigt_Eta_Slope(x), Pseudo_Voigt_Shape(1.0f, x) - Pseudo_Voigt_Shape(0.0f, x), 1e-6);
      EXPECT_NEAR(Pseudo_Voigt_Unit_Eta_Slope(x), Pseudo_Voigt_Unit_Peak(1.0f, x) - Pseudo_Voigt_Unit_Peak(0.0f, x),
                  1e-6);
    }
  }
}

TEST(PseudoVoigt, VoigtWidthsFromPseudoVoigt) {
  float HG = 0, HL = 0;
  Voigt_Widths_From_PV(0.5f, 1.0f, HG, HL);
  // The breadth polynomials do not vanish exactly at the limits: here HG comes out near -0.002,
  // hence the loose tolerance.
  EXPECT_NEAR(HG, 0.0f, 0.02f);
  EXPECT_NEAR(HL, 0.5f, 0.01f);
  Voigt_Widths_From_PV(0.5f, 0.0f, HG, HL);
  EXPECT_NEAR(HG, 0.5f, 0.01f);
  EXPECT_NEAR(HL, 0.0f, 0.02f);
  // eta above 1: all Gaussian, HG = 2H/(phi 2.1289341)
  Voigt_Widths_From_PV(0.5f, 1.2f, HG, HL);
  // phi is about 0.576, below 2/pi, which selects the all-Gaussian branch.
  const double phi = 2.0 * (1.2 / M_PI - 0.2 / 2.1289341);
  EXPECT_NEAR(HG, 2.0 * 0.5 / (phi * 2.1289341), 1e-5);
  EXPECT_EQ(HL, 0.0f);
  // Voigt -> TCH -> Voigt comes back to within a few per cent of the widths
  const float pairs[][2] = {{1.0f, 0.5f}, {0.6f, 0.6f}, {0.4f, 1.0f}};
  for (const auto& p : pairs) {
    float H, eta;
    TCH_FWHM_Eta(p[0], p[1], H, eta);
    Voigt_Widths_From_PV(H, eta, HG, HL);
    // The allowance is a share of the total width H, so the smaller component may be off by more
    // than 5 per cent of itself.
    EXPECT_NEAR(HG, p[0], 0.05f * H) << p[0] << " " << p[1];
    EXPECT_NEAR(HL, p[1], 0.05f * H) << p[0] << " " << p[1];
  }
}

}  // namespace refine_tch_test

}  // namespace refine
