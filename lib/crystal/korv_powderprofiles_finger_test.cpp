#include "korv_powderprofiles_finger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace korv {
namespace korv_powderprofiles_finger_test {

constexpr double pi = 3.14159265358979323846;
constexpr double d2r = pi / 180.0;

// ---------------------------------------------------------------------------
// Independent references.

// Pseudo-Voigt in double from its textbook definition: unit-area Gaussian
// and Lorentzian of full width gamma at half maximum.
double ref_pv(double delta, double gamma, double eta) {
  const double g =
      2.0 / gamma * std::sqrt(std::log(2.0) / pi) * std::exp(-4.0 * std::log(2.0) * delta * delta / (gamma * gamma));
  const double l = 2.0 / (pi * gamma) / (1.0 + 4.0 * delta * delta / (gamma * gamma));
  return (1.0 - eta) * g + eta * l;
}

// Composite Simpson rule of f on [a, b] with n (even) intervals.
template <class F>
double simpson(F f, double a, double b, int n) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(a + i * h);
  return s * h / 3.0;
}

// Axial-divergence profile by brute force over the ray geometry (Finger, Cox
// and Jephcoat, J. Appl. Cryst. 27 (1994) 892): the sample spans heights
// [-s, s] and the receiving slit [-d, d] (in units of the detector distance).
// A ray scattered at 2theta0 from height zs (on the diffractometer axis) with
// azimuth psi about the beam has direction (cos 2theta0, sin 2theta0 cos psi,
// sin 2theta0 sin psi), the last component along the axis; it meets the
// cylinder of unit radius about the axis, where the slit moves, at the
// equatorial angle atan2(sin 2theta0 cos psi, cos 2theta0) and at the height
// zs + sin 2theta0 sin psi / sqrt(1 - sin^2 2theta0 sin^2 psi).  Rays are
// uniform in zs and psi; those that land inside the slit contribute the
// pseudo-Voigt centred at their angle.  Returns the normalised profile at
// twoth.
double ref_fcj(double twoth, double twoth0, double gamma, double eta, double s, double d) {
  const double s0 = std::sin(twoth0 * d2r), c0 = std::cos(twoth0 * d2r);
  // Heights beyond tan 2theta0 are out of reach (the ray would need psi
  // beyond 90 degrees): clamp.
  auto psi_of = [&](double h) { return std::asin(std::clamp(h / (s0 * std::sqrt(1.0 + h * h)), -1.0, 1.0)); };
  auto inner = [&](double zs, bool weighted) {
    const double lo = psi_of(-d - zs), hi = psi_of(d - zs);
    return simpson(
        [&](double psi) {
          if (!weighted) return 1.0;
          const double ang = std::atan2(s0 * std::cos(psi), c0) / d2r;
          return ref_pv(twoth - ang, gamma, eta);
        },
        lo, hi, 600);
  };
  double num, den;
  if (s == 0.0) {
    num = inner(0.0, true);
    den = inner(0.0, false);
  } else {
    num = simpson([&](double zs) { return inner(zs, true); }, -s, s, 200);
    den = simpson([&](double zs) { return inner(zs, false); }, -s, s, 200);
  }
  return num / den;
}

// Order the quadrature should choose for an asymmetric range of w degrees.
int expected_order(double w) {
  const int k = static_cast<int>(w * 1000.0);
  for (int n : {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000})
    if (n >= k) return n;
  return 1000;
}

// Width of the asymmetric range in degrees: cos 2phi_min = cos 2theta0 sqrt(1 + (S + D)^2).
// The range ends at 0 or 180 degrees when the cosine would pass 1 or -1.
double range_width(double twoth0, double apb) {
  const double c = std::clamp(std::cos(twoth0 * d2r) * std::sqrt(1.0 + apb * apb), -1.0, 1.0);
  return std::fabs(twoth0 - std::acos(c) / d2r);
}

struct Prof {
  float dt = 0, dg = 0, de = 0, ds = 0, dd = 0, v = 0;
};

struct Case {
  float twoth0, gamma, eta, a1, a2;
  bool hps;
  float s, d;  // the half-parameters the arguments stand for
};

Prof eval(const Case& c, float twoth, float twoth0, float gamma, float eta, float a1, float a2) {
  Prof p;
  prof_val(eta, gamma, a1, a2, twoth, twoth0, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, c.hps);
  return p;
}
Prof eval(const Case& c, float twoth) { return eval(c, twoth, c.twoth0, c.gamma, c.eta, c.a1, c.a2); }

// Cases of the asymmetric profile: low, middle, near-90 and back-reflection
// angles; S < D, S > D, S = D, the sum-and-difference arguments, D_L = 0, a
// vanishing sample height, a range of a few millidegrees, and ranges that
// reach 0 or 180 degrees.
const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {5.0f, 0.08f, 0.4f, 0.02f, 0.03f, false, 0.02f, 0.03f},
      {30.0f, 0.05f, 0.5f, 0.015f, 0.025f, false, 0.015f, 0.025f},
      {30.0f, 0.05f, 0.5f, 0.03f, 0.01f, false, 0.03f, 0.01f},
      {30.0f, 0.05f, 0.5f, 0.02f, 0.02f, false, 0.02f, 0.02f},
      {30.0f, 0.05f, 0.5f, 0.04f, 0.01f, true, 0.015f, 0.025f},
      {30.0f, 0.05f, 0.5f, 0.03f, 0.0f, false, 0.015f, 0.015f},
      {30.0f, 0.05f, 0.5f, 0.0f, 0.03f, false, 0.0f, 0.03f},
      {89.5f, 0.1f, 0.3f, 0.02f, 0.03f, false, 0.02f, 0.03f},
      {120.0f, 0.02f, 0.6f, 0.04f, 0.06f, false, 0.04f, 0.06f},
      {150.0f, 0.05f, 0.2f, 0.05f, 0.03f, false, 0.05f, 0.03f},
      {120.0f, 0.03f, 0.5f, 0.0f, 0.06f, false, 0.0f, 0.06f},
      {2.0f, 0.1f, 0.5f, 0.05f, 0.05f, false, 0.05f, 0.05f},  // the range reaches 0 degrees
      {60.0f, 0.1f, 0.5f, 0.005f, 0.008f, false, 0.005f, 0.008f},  // a range of 3 millidegrees
      // |S - D| above tan 2theta0: the inner part of the weight reaches 0 (180) degrees.
      {2.0f, 0.1f, 0.5f, 0.05f, 0.01f, false, 0.05f, 0.01f},
      {178.0f, 0.1f, 0.5f, 0.01f, 0.05f, false, 0.01f, 0.05f},
  };
  return c;
}

class ProfValTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Prof_Val_Tables_Set) init_prof_val();
  }
};

// ---------------------------------------------------------------------------
// Quadrature tables.

TEST(PowderProfilesGaussLegendre, RulesAreExactToDegree2nMinus1) {
  for (int n : {1, 2, 3, 5, 6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000}) {
    Array1<double> x, w;
    prof_val_gauss_legendre(n, x, w);
    ASSERT_EQ(x.size(), n);
    double sw = 0.0;
    for (int i = 1; i <= n; ++i) sw += w(i);
    EXPECT_NEAR(sw, 2.0, 1e-13) << n;
    for (int i = 2; i <= n; ++i) EXPECT_LT(x(i - 1), x(i)) << n;
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(x(i), -x(n + 1 - i), 1e-15) << n;
    // Moments: integral of x^k over [-1, 1] is 2/(k+1) for even k, 0 for odd k.
    double worst = 0.0;
    for (int k = 0; k <= 2 * n - 1; ++k) {
      double q = 0.0;
      for (int i = 1; i <= n; ++i) q += w(i) * std::pow(x(i), k);
      const double exact = k % 2 ? 0.0 : 2.0 / (k + 1);
      worst = std::max(worst, std::fabs(q - exact));
    }
    EXPECT_LT(worst, 1e-12) << n;
    // Degree 2n is not integrated exactly (the rule is not over-fitted).
    if (n <= 10) {
      double q = 0.0;
      for (int i = 1; i <= n; ++i) q += w(i) * std::pow(x(i), 2 * n);
      EXPECT_GT(std::fabs(q - 2.0 / (2 * n + 1)), 1e-6) << n;
    }
  }
}

TEST(PowderProfilesGaussLegendre, TablesHoldThePositiveHalves) {
  init_prof_val();
  EXPECT_TRUE(Prof_Val_Tables_Set);
  const Array1<int>& ord = prof_val_orders();
  const Array1<int>& st = prof_val_starts();
  const Array1<float>& xn = prof_val_nodes();
  const Array1<float>& wn = prof_val_weights();
  const int want[14] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
  ASSERT_EQ(ord.size(), 14);
  ASSERT_EQ(xn.size(), 1883);
  ASSERT_EQ(wn.size(), 1883);
  int start = 0;
  for (int k = 1; k <= 14; ++k) {
    EXPECT_EQ(ord(k), want[k - 1]);
    EXPECT_EQ(st(k), start);
    const int n = ord(k);
    Array1<double> x, w;
    prof_val_gauss_legendre(n, x, w);
    double sw = 0.0;
    for (int j = 1; j <= n / 2; ++j) {
      EXPECT_EQ(xn(start + j), static_cast<float>(x(n / 2 + j)));
      EXPECT_EQ(wn(start + j), static_cast<float>(w(n / 2 + j)));
      if (j > 1) {
        EXPECT_LT(xn(start + j - 1), xn(start + j));
      }
      EXPECT_GT(xn(start + j), 0.0f);
      sw += wn(start + j);
    }
    EXPECT_NEAR(sw, 1.0, 2e-6) << n;
    start += n / 2;
  }
  EXPECT_EQ(start, 1883);
  // Abramowitz and Stegun, Table 25.4: the 6- and 10-point rules.
  const double x6[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  const double w6[3] = {0.467913934572691, 0.360761573048139, 0.171324492379170};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(xn(1 + j), static_cast<float>(x6[j]));
    EXPECT_EQ(wn(1 + j), static_cast<float>(w6[j]));
  }
  EXPECT_FLOAT_EQ(xn(1), 0.2386192f);
  EXPECT_FLOAT_EQ(xn(2), 0.6612094f);
  EXPECT_FLOAT_EQ(xn(3), 0.9324695f);
  EXPECT_FLOAT_EQ(wn(1), 0.4679139f);
  EXPECT_FLOAT_EQ(wn(2), 0.3607616f);
  EXPECT_FLOAT_EQ(wn(3), 0.1713245f);
  const double x10[5] = {0.148874338981631, 0.433395394129247, 0.679409568299024, 0.865063366688985, 0.973906528517172};
  const double w10[5] = {0.295524224714753, 0.269266719309996, 0.219086362515982, 0.149451349150581, 0.066671344308688};
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(xn(4 + j), x10[j], 1e-7);
    EXPECT_NEAR(wn(4 + j), w10[j], 1e-7);
  }
}

// ---------------------------------------------------------------------------
// Gaussian, Lorentzian, pseudo-Voigt.

TEST(PowderProfilesShapes, HeightsHalfWidthsAndAreas) {
  struct S {
    float x0, gamma, eta;
  };
  for (const S& c : {S{10.0f, 0.1f, 0.0f}, S{45.0f, 0.03f, 1.0f}, S{120.0f, 0.5f, 0.35f}, S{2.0f, 0.01f, 0.8f}}) {
    float dt, dg, de, g, l, p;
    const double g0 = 2.0 * std::sqrt(std::log(2.0) / pi) / c.gamma, l0 = 2.0 / (pi * c.gamma);
    gaussian(c.x0, c.x0, c.gamma, dt, dg, g);
    lorentzian(c.x0, c.x0, c.gamma, dt, dg, l);
    EXPECT_NEAR(g, g0, 2e-7 * g0);
    EXPECT_NEAR(l, l0, 2e-7 * l0);
    // Half maximum at x0 +- gamma/2.
    for (float sgn : {-1.0f, 1.0f}) {
      const float x = c.x0 + sgn * c.gamma / 2.0f;
      const double hw = static_cast<double>(x) - c.x0;  // the half width as represented
      float gh, lh, ph;
      gaussian(x, c.x0, c.gamma, dt, dg, gh);
      lorentzian(x, c.x0, c.gamma, dt, dg, lh);
      psvoigtian(x, c.x0, c.eta, c.gamma, dt, dg, de, ph);
      EXPECT_NEAR(gh / g0, std::exp(-4.0 * std::log(2.0) * hw * hw / (c.gamma * c.gamma)), 1e-5);
      EXPECT_NEAR(gh / g0, 0.5, 1e-4);
      EXPECT_NEAR(lh / l0, 0.5, 1e-4);
      EXPECT_NEAR(ph, 0.5 * ((1 - c.eta) * g0 + c.eta * l0), 1e-4 * ph);
    }
    // Areas over +-w by the trapezoid rule on a fine grid: the Gaussian
    // (cut at 6 widths) has all of its area, the Lorentzian (2/pi) atan(2w/gamma).
    const double w = 50.0 * c.gamma, h = c.gamma / 200.0;
    double ag = 0.0, al = 0.0, ap = 0.0;
    for (int i = -10000; i <= 10000; ++i) {
      const float x = c.x0 + static_cast<float>(i * h);
      gaussian(x, c.x0, c.gamma, dt, dg, g);
      lorentzian(x, c.x0, c.gamma, dt, dg, l);
      psvoigtian(x, c.x0, c.eta, c.gamma, dt, dg, de, p);
      const double f = (std::abs(i) == 10000) ? 0.5 : 1.0;
      ag += f * g * h;
      al += f * l * h;
      ap += f * p * h;
    }
    const double lfrac = 2.0 / pi * std::atan(2.0 * w / c.gamma);
    EXPECT_NEAR(ag, 1.0, 1e-4);
    EXPECT_NEAR(al, lfrac, 1e-4);
    EXPECT_NEAR(ap, (1 - c.eta) + c.eta * lfrac, 1e-4);
  }
}

TEST(PowderProfilesShapes, GaussianCutOffAtSixWidths) {
  const float x0 = 30.0f, gamma = 0.1f;
  for (float sgn : {-1.0f, 1.0f}) {
    const float x = x0 + sgn * 0.6002f;  // just beyond 6 widths
    float dt = 1, dg = 1, g = 1, lt, lg, l, pt, pg, pe, p;
    gaussian(x, x0, gamma, dt, dg, g);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(dt, 0.0f);
    EXPECT_EQ(dg, 0.0f);
    lorentzian(x, x0, gamma, lt, lg, l);
    EXPECT_GT(l, 0.0f);
    psvoigtian(x, x0, 0.25f, gamma, pt, pg, pe, p);
    EXPECT_FLOAT_EQ(p, 0.25f * l);
    EXPECT_FLOAT_EQ(pt, 0.25f * lt);
    EXPECT_FLOAT_EQ(pe, l);
    // Just inside, the Gaussian is still there (exp(-4 ln2 * 35.9) ~ 1e-43 underflows in float,
    // so look at 5 widths).
    gaussian(x0 + sgn * 0.5f, x0, gamma, dt, dg, g);
    EXPECT_NEAR(g, 2.0 * std::sqrt(std::log(2.0) / pi) / gamma * std::exp(-4.0 * std::log(2.0) * 25.0), 1e-4 * g);
  }
}

// Central differences of a float function of one float variable, in double.
template <class F>
double central(F f, float x, float h) {
  const float xp = x + h, xm = x - h;
  return (static_cast<double>(f(xp)) - f(xm)) / (static_cast<double>(xp) - xm);
}

TEST(PowderProfilesShapes, DerivativesMatchFiniteDifferences) {
  const float x0 = 20.0f, gamma = 0.2f, eta = 0.4f;
  for (float off : {-0.5f, -0.17f, -0.05f, 0.0f, 0.03f, 0.1f, 0.31f, 1.1f}) {
    const float x = x0 + off;
    float gt, gg, g, lt, lg, l, pt, pg, pe, p;
    gaussian(x, x0, gamma, gt, gg, g);
    lorentzian(x, x0, gamma, lt, lg, l);
    psvoigtian(x, x0, eta, gamma, pt, pg, pe, p);
    auto G = [&](float a, float b) {
      float u, v, r;
      gaussian(x, a, b, u, v, r);
      return r;
    };
    auto L = [&](float a, float b) {
      float u, v, r;
      lorentzian(x, a, b, u, v, r);
      return r;
    };
    auto P = [&](float a, float e, float b) {
      float u, v, w, r;
      psvoigtian(x, a, e, b, u, v, w, r);
      return r;
    };
    const double scale_t = 10.0 / (gamma * gamma), scale_g = 10.0 / (gamma * gamma);
    EXPECT_NEAR(gt, central([&](float a) { return G(a, gamma); }, x0, 1e-3f), 2e-3 * scale_t) << off;
    EXPECT_NEAR(gg, central([&](float b) { return G(x0, b); }, gamma, 2e-4f), 2e-3 * scale_g) << off;
    EXPECT_NEAR(lt, central([&](float a) { return L(a, gamma); }, x0, 1e-3f), 2e-3 * scale_t) << off;
    EXPECT_NEAR(lg, central([&](float b) { return L(x0, b); }, gamma, 2e-4f), 2e-3 * scale_g) << off;
    EXPECT_NEAR(pt, central([&](float a) { return P(a, eta, gamma); }, x0, 1e-3f), 2e-3 * scale_t) << off;
    EXPECT_NEAR(pg, central([&](float b) { return P(x0, eta, b); }, gamma, 2e-4f), 2e-3 * scale_g) << off;
    EXPECT_NEAR(pe, central([&](float e) { return P(x0, e, gamma); }, eta, 1e-2f), 1e-3 / gamma) << off;
  }
}

// ---------------------------------------------------------------------------
// Integral terms of the weight.

TEST(PowderProfilesWeightIntegrals, ExtraIntIsHalfTheSecantIntegral) {
  for (double a : {0.1, 0.5, 1.2, 1.7, 2.5}) {
    for (double b : {0.2, 0.9, 1.4, 1.75, 2.9}) {
      if ((a < pi / 2) != (b < pi / 2)) continue;  // never across the pole of sec
      const double want = 0.5 * simpson([](double t) { return 1.0 / std::cos(t); }, a, b, 2000);
      EXPECT_NEAR(extra_int(static_cast<float>(b)) - extra_int(static_cast<float>(a)), want,
                  2e-6 * (1.0 + std::fabs(want)))
          << a << " " << b;
    }
  }
}

TEST(PowderProfilesWeightIntegrals, DfuncIntIsTheIntegralOfOneOverHCos) {
  EXPECT_EQ(dfunc_int(0.5f, 0.5f), 1.5707964f);
  EXPECT_EQ(dfunc_int(0.500004f, 0.5f), 1.5707964f);
  // pi/2 - dfunc_int(2psi, 2theta0) = integral from 2psi to 2theta0 of
  // 1 / (h |cos|), h = sqrt(cos^2 / cos^2 2theta0 - 1); the substitution
  // 2phi = 2theta0 -+ u^2 removes the inverse square root at 2theta0.
  for (double t0deg : {5.0, 30.0, 70.0, 110.0, 150.0}) {
    const double t0 = t0deg * d2r, c0 = std::cos(t0);
    for (double wdeg : {0.01, 0.3, 2.0}) {
      const double sgn = t0deg < 90.0 ? 1.0 : -1.0;
      const double psi = t0 - sgn * wdeg * d2r;
      const double umax = std::sqrt(wdeg * d2r);
      auto f = [&](double u) {
        if (u == 0.0) return 2.0 / (std::sqrt(2.0 * std::fabs(std::tan(t0))) * std::fabs(c0));  // the limit
        const double phi = t0 - sgn * u * u, c = std::cos(phi);
        // cos^2 - cos0^2 from the half-angle product, free of cancellation.
        const double diff = 2.0 * std::sin((phi + t0) / 2.0) * std::sin(sgn * u * u / 2.0) * (c + c0);
        const double h = std::sqrt(diff) / std::fabs(c0);
        return 2.0 * u / (h * std::fabs(c));
      };
      const double want = simpson(f, 0.0, umax, 4000);
      const double got = 1.5707963267948966 - dfunc_int(static_cast<float>(psi), static_cast<float>(t0));
      EXPECT_NEAR(got, want, 5e-5 + 1e-4 * want) << t0deg << " " << wdeg;
    }
  }
}

// ---------------------------------------------------------------------------
// prof_val.

TEST_F(ProfValTest, WithoutAsymmetryItIsThePseudoVoigt) {
  for (float t0 : {5.0f, 30.0f, 89.5f, 120.0f}) {
    for (float off : {-0.3f, -0.02f, 0.0f, 0.011f, 0.2f, 0.9f}) {
      float pt, pg, pe, p;
      psvoigtian(t0 + off, t0, 0.3f, 0.07f, pt, pg, pe, p);
      Prof a, b;
      prof_val(0.3f, 0.07f, 0.02f, 0.03f, t0 + off, t0, a.dt, a.dg, a.de, a.ds, a.dd, a.v, false, false);
      prof_val(0.3f, 0.07f, 0.0f, 0.0f, t0 + off, t0, b.dt, b.dg, b.de, b.ds, b.dd, b.v, true, false);
      for (const Prof& r : {a, b}) {
        EXPECT_EQ(r.v, p);
        EXPECT_EQ(r.dt, pt);
        EXPECT_EQ(r.dg, pg);
        EXPECT_EQ(r.de, pe);
        EXPECT_EQ(r.ds, 0.0f);
        EXPECT_EQ(r.dd, 0.0f);
      }
    }
  }
  // Within 0.4 degrees of 90 the asymmetry is not applied.
  float pt, pg, pe, p;
  psvoigtian(90.25f, 89.7f, 0.3f, 0.07f, pt, pg, pe, p);
  Prof c;
  prof_val(0.3f, 0.07f, 0.05f, 0.05f, 90.25f, 89.7f, c.dt, c.dg, c.de, c.ds, c.dd, c.v, true, false);
  EXPECT_EQ(c.v, p);
  EXPECT_EQ(c.ds, 0.0f);
  EXPECT_EQ(c.dd, 0.0f);
}

// Samples of one case's profile over a window around the peak.
std::vector<float> window_points(const Case& c, int n, float half) {
  std::vector<float> x;
  for (int i = 0; i < n; ++i) x.push_back(c.twoth0 + half * (2.0f * i / (n - 1) - 1.0f));
  return x;
}

TEST_F(ProfValTest, AgreesWithBruteForceConvolution) {
  for (const Case& c : cases()) {
    const double w = range_width(c.twoth0, c.s + c.d);
    const double lo = c.twoth0 < 90 ? c.twoth0 - w - 4 * c.gamma : c.twoth0 - 4 * c.gamma;
    const double hi = c.twoth0 < 90 ? c.twoth0 + 4 * c.gamma : c.twoth0 + w + 4 * c.gamma;
    double vmax = 0.0, worst = 0.0;
    for (int i = 0; i <= 40; ++i) {
      const float x = static_cast<float>(lo + (hi - lo) * i / 40.0);
      const double want = ref_fcj(x, c.twoth0, c.gamma, c.eta, c.s, c.d);
      vmax = std::max(vmax, want);
      for (bool wide : {true, false}) {
        prof_val_wide_loops(wide);
        worst = std::max(worst, std::fabs(eval(c, x).v - want));
      }
      prof_val_wide_loops(true);
    }
    // The weight has an inverse square-root singularity at 2theta0, which
    // Gauss-Legendre rules of these orders integrate to a few 1e-3.
    EXPECT_LT(worst, 6e-3 * vmax) << "2theta0 " << c.twoth0 << " S " << c.s << " D " << c.d;
  }
}

TEST_F(ProfValTest, BothLoopWidthsAgree) {
  for (const Case& c : cases()) {
    for (float x : window_points(c, 21, 0.5f)) {
      prof_val_wide_loops(false);
      const Prof a = eval(c, x);
      prof_val_wide_loops(true);
      const Prof b = eval(c, x);
      const double scale = 1.0 / c.gamma;
      EXPECT_NEAR(a.v, b.v, 1e-5 * scale) << c.twoth0 << " " << x;
      EXPECT_NEAR(a.dt, b.dt, 1e-5 * scale / c.gamma);
      EXPECT_NEAR(a.dg, b.dg, 1e-5 * scale / c.gamma);
      EXPECT_NEAR(a.de, b.de, 1e-5 * scale);
      EXPECT_NEAR(a.ds, b.ds, 1e-4 * scale);
      EXPECT_NEAR(a.dd, b.dd, 1e-4 * scale);
    }
  }
}

TEST_F(ProfValTest, UnitAreaAndShiftOfTheMaximum) {
  for (const Case& c : cases()) {
    // Area over +-400 widths by the trapezoid rule; the Lorentzian tails
    // outside hold eta (1 - (2/pi) atan(800)) ~ 8e-4 eta.
    const double h = c.gamma / 40.0;
    const int n = 16000;
    double area = 0.0, best = -1.0, at = 0.0;
    for (int i = -n; i <= n; ++i) {
      const float x = c.twoth0 + static_cast<float>(i * h);
      const Prof p = eval(c, x);
      area += (std::abs(i) == n ? 0.5 : 1.0) * p.v * h;
      if (p.v > best) {
        best = p.v;
        at = x;
      }
    }
    EXPECT_NEAR(area, 1.0, 1e-3) << c.twoth0 << " " << c.s << " " << c.d;
    // The maximum moves to the side of the asymmetric tail (seen on this
    // grid when the range spans a few steps).
    if (std::fabs(c.twoth0 - 90.0f) > 5.0f && range_width(c.twoth0, c.s + c.d) > 4.0 * h) {
      if (c.twoth0 < 90.0f) {
        EXPECT_LT(at, c.twoth0 - h / 2) << c.twoth0;
      } else {
        EXPECT_GT(at, c.twoth0 + h / 2) << c.twoth0;
      }
    }
  }
}

// Central difference in an asymmetry argument a with a step that keeps the
// quadrature order (a change of order is a jump of the quadrature error).
template <class F>
double central_same_order(F f, float a) {
  for (float rel : {1e-2f, 1e-3f, 1e-4f}) {
    const float h = a * rel;
    f(a);
    const int n0 = prof_val_memo_order();
    f(a + h);
    const int np = prof_val_memo_order();
    f(a - h);
    const int nm = prof_val_memo_order();
    if (np == n0 && nm == n0) return central(f, a, h);
  }
  return central(f, a, a * 1e-5f);
}

TEST_F(ProfValTest, DerivativesMatchFiniteDifferences) {
  for (const Case& c : cases()) {
    const double w = range_width(c.twoth0, c.s + c.d);
    const float half = static_cast<float>(w + 3 * c.gamma);
    double m_t = 0, m_g = 0, m_e = 0, m_s = 0, m_d = 0;
    double e_t = 0, e_t0 = 0, e_g = 0, e_e = 0, e_s = 0, e_d = 0;
    for (float x : window_points(c, 31, half)) {
      const Prof p = eval(c, x);
      const float ht = c.gamma * 2e-3f;
      // d/d2theta0 is the derivative of the rigid shift: minus d/d2theta.
      const double fd_x = central([&](float y) { return eval(c, y).v; }, x, ht);
      const double fd_t0 = central([&](float t) { return eval(c, x, t, c.gamma, c.eta, c.a1, c.a2).v; }, c.twoth0, ht);
      const double fd_g = central([&](float g) { return eval(c, x, c.twoth0, g, c.eta, c.a1, c.a2).v; }, c.gamma, ht);
      const double fd_e =
          central([&](float e) { return eval(c, x, c.twoth0, c.gamma, e, c.a1, c.a2).v; }, c.eta, 1e-2f);
      m_t = std::max(m_t, std::fabs(double(p.dt)));
      m_g = std::max(m_g, std::fabs(double(p.dg)));
      m_e = std::max(m_e, std::fabs(double(p.de)));
      m_s = std::max(m_s, std::fabs(double(p.ds)));
      m_d = std::max(m_d, std::fabs(double(p.dd)));
      e_t = std::max(e_t, std::fabs(p.dt + fd_x));
      e_t0 = std::max(e_t0, std::fabs(p.dt - fd_t0));
      e_g = std::max(e_g, std::fabs(p.dg - fd_g));
      e_e = std::max(e_e, std::fabs(p.de - fd_e));
      if (c.a1 > 0.0f) {
        const double fd_s =
            central_same_order([&](float a) { return eval(c, x, c.twoth0, c.gamma, c.eta, a, c.a2).v; }, c.a1);
        e_s = std::max(e_s, std::fabs(p.ds - fd_s));
      }
      if (c.a2 > 0.0f) {
        const double fd_d =
            central_same_order([&](float a) { return eval(c, x, c.twoth0, c.gamma, c.eta, c.a1, a).v; }, c.a2);
        e_d = std::max(e_d, std::fabs(p.dd - fd_d));
      }
    }
    SCOPED_TRACE(testing::Message() << "2theta0 " << c.twoth0 << " args " << c.a1 << " " << c.a2 << " hps " << c.hps);
    EXPECT_LT(e_t, 2e-3 * m_t);
    EXPECT_LT(e_g, 2e-3 * m_g);
    EXPECT_LT(e_e, 2e-3 * m_e);
    // The weights also move with 2theta0; that change of shape is left out
    // of the analytic derivative.  It stays small while the asymmetric range
    // is narrow beside the width, and grows as 2theta0 nears 0 or 180 (at 2
    // degrees, with a range of 2 degrees, it is some 13 per cent).
    if (w < 12.0 * c.gamma) {
      EXPECT_LT(e_t0, 3e-2 * m_t);
    }
    // The asymmetry derivatives are those of the quadrature at fixed nodes;
    // the differences also move the nodes with the range.  Both stay within
    // the accuracy of the quadrature of the weight.
    // With the 6-point rule (ranges below 6 millidegrees) the node motion
    // weighs more: there the difference quotient carries the change of the
    // quadrature error with the range, some 7 per cent of the derivative
    // at 60 degrees, while the analytic value follows the true profile
    // (next test).
    // When the range reaches 0 (180) degrees with |S - D| > |tan 2theta0|
    // the weight is 2 min(S, D) / (h |cos 2phi|) throughout: the shape
    // depends on neither, and both derivatives vanish.  There the
    // differences are compared on the scale V/a of a relative change.
    eval(c, c.twoth0);
    const double tol = prof_val_memo_order() == 6 ? 1e-1 : 2.5e-2;
    const bool flat = w >= std::min<double>(c.twoth0, 180.0f - c.twoth0) - 1e-4 &&
                      std::fabs(c.s - c.d) > std::fabs(std::tan(c.twoth0 * d2r));
    double m_v = 0.0;
    for (float x : window_points(c, 31, half)) m_v = std::max(m_v, double(eval(c, x).v));
    if (c.a1 > 0.0f) {
      if (flat) {
        EXPECT_LT(m_s, 1e-4 * m_v / c.a1);
        EXPECT_LT(e_s, 1e-3 * m_v / c.a1);
      } else {
        EXPECT_GT(m_s, 0.0);
        EXPECT_LT(e_s, tol * m_s);
      }
    }
    if (c.a2 > 0.0f) {
      if (flat) {
        EXPECT_LT(m_d, 1e-4 * m_v / c.a2);
        EXPECT_LT(e_d, 1e-3 * m_v / c.a2);
      } else {
        EXPECT_GT(m_d, 0.0);
        EXPECT_LT(e_d, tol * m_d);
      }
    }
  }
}

TEST_F(ProfValTest, AsymmetryDerivativesFollowTheTrueProfile) {
  // Central differences of the brute-force profile in S and D.  Where the
  // range is narrow beside the width (89.5 and 60 degrees, the 6-point
  // rule) these derivatives are small differences of large terms: an
  // analytic normalisation beside the quadrature sums, instead of the
  // quadrature's own, puts them hundreds of times off.  With S = 0 only D
  // is checked (the S derivative is 0, tested below).
  for (int ic : {1, 2, 6, 7, 8, 12}) {
    const Case& c = cases()[ic];
    ASSERT_FALSE(c.hps);
    const double w = range_width(c.twoth0, c.s + c.d);
    double m_s = 0, m_d = 0, e_s = 0, e_d = 0;
    for (int i = 0; i <= 8; ++i) {
      const float x = static_cast<float>(c.twoth0 < 90 ? c.twoth0 - w - c.gamma + (w + 3 * c.gamma) * i / 8.0
                                                       : c.twoth0 - 2 * c.gamma + (w + 3 * c.gamma) * i / 8.0);
      const double h = 1e-4;
      const double rs =
          (ref_fcj(x, c.twoth0, c.gamma, c.eta, c.s + h, c.d) - ref_fcj(x, c.twoth0, c.gamma, c.eta, c.s - h, c.d)) /
          (2 * h);
      const double rd =
          (ref_fcj(x, c.twoth0, c.gamma, c.eta, c.s, c.d + h) - ref_fcj(x, c.twoth0, c.gamma, c.eta, c.s, c.d - h)) /
          (2 * h);
      const Prof p = eval(c, x);
      m_s = std::max(m_s, std::fabs(rs));
      m_d = std::max(m_d, std::fabs(rd));
      e_s = std::max(e_s, std::fabs(p.ds - rs));
      e_d = std::max(e_d, std::fabs(p.dd - rd));
    }
    // The 6-point rule (the range at 89.5 degrees is a few millidegrees)
    // places the centroid of the singular weight only to about 10 per cent;
    // the profile is then nearly symmetric and these derivatives are small.
    eval(c, c.twoth0);
    const double tol = prof_val_memo_order() == 6 ? 0.15 : 3e-2;
    if (c.s > 0.0f) {
      EXPECT_LT(e_s, tol * m_s) << c.twoth0 << " " << c.s << " " << c.d;
    }
    EXPECT_LT(e_d, tol * m_d) << c.twoth0 << " " << c.s << " " << c.d;
  }
}

TEST_F(ProfValTest, VanishingSampleHeight) {
  // S = 0: the weight is the limit of a vanishing S, uniform in the axial
  // height; the profile joins the one of a small S, and its S derivative
  // is 0 (S enters at second order).
  const Case& c = cases()[6];
  ASSERT_EQ(c.s, 0.0f);
  double vmax = 0.0, worst = 0.0;
  for (float x : window_points(c, 41, 0.3f)) {
    const Prof p0 = eval(c, x);
    EXPECT_EQ(p0.ds, 0.0f);
    const Prof p1 = eval(c, x, c.twoth0, c.gamma, c.eta, 1e-4f, c.a2);
    vmax = std::max(vmax, double(p0.v));
    worst = std::max(worst, std::fabs(double(p1.v) - p0.v));
  }
  EXPECT_LT(worst, 6e-3 * vmax);
}

TEST_F(ProfValTest, QuadratureOrderFollowsTheRangeOnBothSides) {
  // S = D = a/2 from the sum a that gives a range of the wanted width; the
  // mirror angle 180 - 2theta0 has a range of the same width.
  auto order_of = [](float twoth0, double width, float gamma) {
    const double c0 = std::cos(twoth0 * d2r);
    const double edge = twoth0 < 90 ? twoth0 - width : twoth0 + width;
    const double ratio = std::cos(edge * d2r) / c0;
    const float apb = static_cast<float>(std::sqrt(ratio * ratio - 1.0));
    Prof p;
    prof_val(0.5f, gamma, apb, 0.0f, twoth0, twoth0, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
    return prof_val_memo_order();
  };
  for (float t0 : {10.0f, 30.0f, 60.0f}) {
    int last = 0;
    for (double width : {0.0055, 0.0505, 0.155, 0.355, 1.5}) {
      const int n = order_of(t0, width, 0.05f);
      EXPECT_EQ(order_of(180.0f - t0, width, 0.05f), n) << t0 << " " << width;
      EXPECT_GE(n, last) << t0 << " " << width;  // a wider range, no fewer nodes
      EXPECT_GE(order_of(t0, width, 0.025f), n) << t0 << " " << width;  // a narrower peak, no fewer
      last = n;
    }
    EXPECT_GT(last, order_of(t0, 0.0055, 0.05f));
  }
  // A range of a millionth of the width leaves the plain pseudo-Voigt.
  Prof p, q;
  prof_val(0.5f, 0.05f, 1.0e-5f, 1.0e-5f, 30.0f, 30.0f, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
  psvoigtian(30.0f, 30.0f, 0.5f, 0.05f, q.dt, q.dg, q.de, q.v);
  EXPECT_EQ(p.v, q.v);
  EXPECT_EQ(p.ds, 0.0f);
  EXPECT_EQ(axial_peak_nodes(30.0f, 1.0e-5f, 1.0e-5f, true, false, 0.05f), 0);
  EXPECT_GT(axial_peak_nodes(30.0f, 1.0e-3f, 1.0e-3f, true, false, 0.05f), 0);
}

TEST_F(ProfValTest, MemoIsKeyedOnTheHalfParameterRule) {
  const float t0 = 25.0f, a1 = 0.04f, a2 = 0.01f, x = 24.95f;
  auto run = [&](bool hps) {
    Prof p;
    prof_val(0.4f, 0.05f, a1, a2, x, t0, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, hps);
    return p;
  };
  auto flush = [] {
    Prof q;
    prof_val(0.4f, 0.05f, 0.03f, 0.02f, 60.0f, 60.0f, q.dt, q.dg, q.de, q.ds, q.dd, q.v, true, false);
  };
  flush();
  const Prof plain = run(false);
  const Prof hps_after = run(true);  // same 2theta0 and arguments, other mode
  flush();
  const Prof hps_fresh = run(true);
  const Prof plain_after = run(false);
  EXPECT_NE(plain.v, hps_fresh.v);
  EXPECT_EQ(hps_after.v, hps_fresh.v);
  EXPECT_EQ(hps_after.ds, hps_fresh.ds);
  EXPECT_EQ(plain_after.v, plain.v);
  EXPECT_EQ(plain_after.dd, plain.dd);

  // calc_pseudo_voigt takes halves for |D_L| < 1e-5, prof_val only below 1e-6.
  const float small = 5e-6f;
  Array1<float> xs{x}, ys(1);
  flush();
  calc_pseudo_voigt(xs, ys, t0, 0.4f, 0.05f, a1, small);
  Prof after_calc;
  prof_val(0.4f, 0.05f, a1, small, x, t0, after_calc.dt, after_calc.dg, after_calc.de, after_calc.ds, after_calc.dd,
           after_calc.v, true, false);
  flush();
  Prof fresh;
  prof_val(0.4f, 0.05f, a1, small, x, t0, fresh.dt, fresh.dg, fresh.de, fresh.ds, fresh.dd, fresh.v, true, false);
  EXPECT_EQ(after_calc.v, fresh.v);
  EXPECT_NE(ys(1), fresh.v);
  calc_pseudo_voigt(xs, ys, t0, 0.4f, 0.05f, a1, small);
  Array1<float> ys2(1);
  flush();
  calc_pseudo_voigt(xs, ys2, t0, 0.4f, 0.05f, a1, small);
  EXPECT_EQ(ys(1), ys2(1));
}

TEST_F(ProfValTest, MemoToleranceIsOneMillionth) {
  // A change of S_L within 1e-6 keeps the set-up (the value is the same to
  // the bit); a larger one makes a new one.
  auto v = [](float a1) {
    Prof p;
    prof_val(0.4f, 0.05f, a1, 0.03f, 29.97f, 30.0f, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
    return p.v;
  };
  const float base = v(0.02f);
  const float near = v(0.02f + 9e-7f);
  const float far = v(0.02f + 2e-5f);
  const float fresh_near = [&] {
    v(0.05f);  // another set-up in between
    return v(0.02f + 9e-7f);
  }();
  EXPECT_EQ(near, base);
  EXPECT_NE(far, base);
  EXPECT_NE(fresh_near, base);  // its own set-up differs in the last bits
  EXPECT_NEAR(fresh_near, base, 1e-4f * base);
}

TEST_F(ProfValTest, InterleavedPeaksGiveTheirOwnValues) {
  // Overlapping peaks are evaluated point by point, in turn: each keeps the
  // value it has when evaluated alone (its own set-up, not a neighbour's),
  // also when more peaks share the points than the cache holds set-ups.
  struct Peak {
    float t0, a1, a2;
  };
  std::vector<Peak> peaks = {{30.0f, 0.02f, 0.03f}, {30.1f, 0.02f, 0.03f}, {30.2f, 0.025f, 0.03f}, {30.25f, 0.02f, 0.035f}};
  for (int k = 0; k < 600; ++k) peaks.push_back({29.9f + 0.001f * static_cast<float>(k), 0.02f, 0.03f});
  auto value = [](const Peak& p, float x) {
    Prof r;
    prof_val(0.4f, 0.08f, p.a1, p.a2, x, p.t0, r.dt, r.dg, r.de, r.ds, r.dd, r.v, true, false);
    return r;
  };
  const std::size_t np = peaks.size();
  std::vector<float> xs;
  for (int i = 0; i <= 12; ++i) xs.push_back(29.8f + 0.05f * static_cast<float>(i));
  std::vector<Prof> alone, together;
  for (const Peak& p : peaks)
    for (float x : xs) alone.push_back(value(p, x));
  for (float x : xs)
    for (const Peak& p : peaks) together.push_back(value(p, x));
  for (std::size_t i = 0; i < xs.size(); ++i)
    for (std::size_t k = 0; k < np; ++k) {
      const Prof& a = alone[k * xs.size() + i];
      const Prof& b = together[i * np + k];
      ASSERT_EQ(a.v, b.v) << k << " " << i;
      ASSERT_EQ(a.ds, b.ds) << k << " " << i;
      ASSERT_EQ(a.dd, b.dd) << k << " " << i;
    }
}

TEST(PowderProfilesTables, EmptyTablesGiveZeroAndInitRefreshesTheMemo) {
  if (Prof_Val_Tables_Set) GTEST_SKIP() << "tables already filled in this process";
  Prof p;
  prof_val(0.5f, 0.05f, 0.02f, 0.03f, 29.98f, 30.0f, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
  EXPECT_EQ(p.v, 0.0f);
  EXPECT_EQ(p.dt, 0.0f);
  EXPECT_EQ(p.ds, 0.0f);
  init_prof_val();
  prof_val(0.5f, 0.05f, 0.02f, 0.03f, 29.98f, 30.0f, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
  EXPECT_NEAR(p.v, ref_fcj(29.98, 30.0, 0.05, 0.5, 0.02, 0.03), 6e-3 * p.v);
}

TEST_F(ProfValTest, GaussianPartReachesSixWidthsInTheQuadrature) {
  // Pure Gaussian, an asymmetric range of about 1e-4 degrees below 2theta0
  // and points 5.7 widths above it: every node lies between 5.7 and 5.702
  // widths from the point, where exp(-4 ln2 (5.7)^2) = exp(-90.1) is a
  // subnormal single-precision number.  The value is a mean of the Gaussian
  // over the nodes, so it lies between the Gaussian at the two ends of the
  // range (double precision here); beyond 6 widths from every node it is 0.
  const float t0 = 30.0f, gamma = 0.1f, s = 0.0005f, d = 0.001f;
  const double w = range_width(t0, s + d);
  ASSERT_LT(w, 2e-4);
  auto gauss = [&](double delta) {
    return 2.0 / gamma * std::sqrt(std::log(2.0) / pi) * std::exp(-4.0 * std::log(2.0) * delta * delta / (gamma * gamma));
  };
  for (bool wide : {true, false}) {
    prof_val_wide_loops(wide);
    for (float sgn : {1.0f, -1.0f}) {
      // Above the peak the nearest node is 2theta0, below it 2phi_min.
      const float x = sgn > 0 ? t0 + 5.7f * gamma : static_cast<float>(t0 - w) - 5.7f * gamma;
      Prof p;
      prof_val(0.0f, gamma, s, d, x, t0, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
      const double near = sgn > 0 ? x - t0 : (t0 - w) - x, far = near + w;
      EXPECT_GT(p.v, 0.9 * gauss(far)) << wide << " " << sgn;
      EXPECT_LT(p.v, 1.1 * gauss(near)) << wide << " " << sgn;
      // dG/dx0 = 8 ln2 (x - x0) G / gamma^2, of the sign of x - x0.
      EXPECT_GT(sgn * p.dt, 0.9 * 8.0 * std::log(2.0) * near * gauss(far) / (gamma * gamma));
      EXPECT_LT(sgn * p.dt, 1.1 * 8.0 * std::log(2.0) * far * gauss(near) / (gamma * gamma));
      EXPECT_GT(p.dg, 0.0f);
      Array1<float> xs{x}, ys(1);
      calc_pseudo_voigt(xs, ys, t0, 0.0f, gamma, s, d);
      EXPECT_EQ(ys(1), p.v);
      // Just beyond 6 widths from every node.
      const float x6 = sgn > 0 ? t0 + 6.001f * gamma : static_cast<float>(t0 - w) - 6.001f * gamma;
      prof_val(0.0f, gamma, s, d, x6, t0, p.dt, p.dg, p.de, p.ds, p.dd, p.v, true, false);
      EXPECT_EQ(p.v, 0.0f);
      EXPECT_EQ(p.dt, 0.0f);
      EXPECT_EQ(p.dg, 0.0f);
      EXPECT_GT(p.de, 0.0f);  // L - G: the Lorentzian has no cut-off
    }
  }
  prof_val_wide_loops(true);
}

TEST_F(ProfValTest, CalcPseudoVoigtMatchesProfVal) {
  const Case& c = cases()[1];
  std::vector<float> pts = window_points(c, 25, 0.4f);
  Array1<float> x(static_cast<int>(pts.size())), y(static_cast<int>(pts.size()), -1.0f);
  for (int i = 1; i <= x.size(); ++i) x(i) = pts[i - 1];
  EXPECT_EQ(calc_pseudo_voigt(x, y, c.twoth0, c.eta, c.gamma, c.a1, c.a2), x.size());
  for (int i = 1; i <= x.size(); ++i) EXPECT_FLOAT_EQ(y(i), eval(c, x(i)).v) << i;

  // Symmetric below |S_L| + |D_L| = 1e-5.
  calc_pseudo_voigt(x, y, c.twoth0, c.eta, c.gamma, 3e-6f, 3e-6f);
  for (int i = 1; i <= x.size(); ++i) {
    float pt, pg, pe, p;
    psvoigtian(x(i), c.twoth0, c.eta, c.gamma, pt, pg, pe, p);
    EXPECT_EQ(y(i), p);
  }

  // Empty input writes nothing; a short output array is filled and no further.
  Array1<float> none, out(3, 7.0f);
  EXPECT_EQ(calc_pseudo_voigt(none, out, c.twoth0, c.eta, c.gamma, c.a1, c.a2), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(out(i), 7.0f);
  Array1<float> shorty(4, 7.0f);
  EXPECT_EQ(calc_pseudo_voigt(x, shorty, c.twoth0, c.eta, c.gamma, c.a1, c.a2), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(shorty(i), eval(c, x(i)).v);
}

// ---------------------------------------------------------------------------
// Set-ups kept by the caller (set_up_axial_peak, prof_val_peak).

struct Peak_Setup_Case {
  float twoth0, a1, a2;
  bool hps;
};

// A pool holding one set-up at an offset, as a caller's table holds many.
struct Peak_Setup {
  Axial_Peak a;
  Axial_Nodes pool;
};
Peak_Setup peak_setup_make(const Peak_Setup_Case& c, float gamma) {
  Peak_Setup p;
  const int need = axial_peak_nodes(c.twoth0, c.a1, c.a2, true, c.hps, gamma);
  for (auto* v : {&p.pool.off, &p.pool.ww, &p.pool.ws, &p.pool.wd}) v->assign(static_cast<size_t>(24 + need), 9.0f);
  set_up_axial_peak(p.a, p.pool, 24, c.twoth0, c.a1, c.a2, true, c.hps, gamma);
  return p;
}

const std::vector<Peak_Setup_Case>& peak_setup_cases() {
  static const std::vector<Peak_Setup_Case> v = {
      {0.6f, 0.02f, 0.03f, false},  {2.0f, 0.04f, 0.03f, false},  {12.0f, 0.01f, 0.0f, false},
      {25.0f, 0.04f, 0.03f, false}, {25.0f, 0.04f, 0.01f, true},  {40.0f, 0.0f, 0.02f, false},
      {40.0f, 0.03f, 0.03f, false}, {89.8f, 0.04f, 0.03f, false}, {120.0f, 0.04f, 0.03f, false},
      {150.0f, 0.2f, 0.01f, false}, {178.0f, 0.03f, 0.02f, false}, {179.4f, 0.02f, 0.03f, false}};
  return v;
}

TEST_F(ProfValTest, PeakSetUpGivesTheProfileOfTheCache) {
  // Near 0 and 180 degrees, degenerate and equal half-parameters, halves,
  // the symmetric window at 90 degrees, and the three shapes; every point
  // of a window that covers the divergence range and the tails.  The
  // Gaussian part of a kept set-up stops at 3.2 widths (5e-13 of its
  // height), the cache's at 6: the two agree to the rounding of the sums;
  // taken to 6 (full tails) they are the same sums, bit for bit.
  int compared = 0, unequal_full = 0;
  for (const Peak_Setup_Case& c : peak_setup_cases()) {
    for (float gamma : {0.01f, 0.08f, 0.6f}) {
      const Peak_Setup p = peak_setup_make(c, gamma);
      const float lo = std::min(c.twoth0, p.a.symmetric ? c.twoth0 : p.a.twophi_min) - 8.0f * gamma;
      const float hi = std::max(c.twoth0, p.a.symmetric ? c.twoth0 : p.a.twophi_min) + 8.0f * gamma;
      for (float eta : {0.0f, 0.45f, 1.0f}) {
        std::vector<Prof> want, got;
        float vmax = 0.0f, dmax[5] = {};
        for (int i = 0; i <= 120; ++i) {
          const float x = lo + (hi - lo) * static_cast<float>(i) / 120.0f;
          Prof w, g, f;
          prof_val(eta, gamma, c.a1, c.a2, x, c.twoth0, w.dt, w.dg, w.de, w.ds, w.dd, w.v, true, c.hps);
          prof_val_peak(p.a, p.pool, eta, gamma, x, c.twoth0, g.dt, g.dg, g.de, g.ds, g.dd, g.v);
          prof_val_peak(p.a, p.pool, eta, gamma, x, c.twoth0, f.dt, f.dg, f.de, f.ds, f.dd, f.v, true);
          if (f.v != w.v || f.dt != w.dt || f.dg != w.dg || f.de != w.de || f.ds != w.ds || f.dd != w.dd)
            ++unequal_full;
          vmax = std::max(vmax, std::fabs(w.v));
          const float d[5] = {w.dt, w.dg, w.de, w.ds, w.dd};
          for (int k = 0; k < 5; ++k) dmax[k] = std::max(dmax[k], std::fabs(d[k]));
          want.push_back(w);
          got.push_back(g);
        }
        ASSERT_GT(vmax, 0.0f);
        for (size_t i = 0; i < want.size(); ++i) {
          const Prof &w = want[i], &g = got[i];
          SCOPED_TRACE(testing::Message() << c.twoth0 << " " << c.a1 << " " << c.a2 << " " << gamma << " " << eta);
          EXPECT_NEAR(g.v, w.v, 4e-7f * vmax);
          EXPECT_NEAR(g.dt, w.dt, 4e-7f * dmax[0] + 1e-30f);
          EXPECT_NEAR(g.dg, w.dg, 4e-7f * dmax[1] + 1e-30f);
          EXPECT_NEAR(g.de, w.de, 4e-7f * dmax[2] + 1e-30f);
          EXPECT_NEAR(g.ds, w.ds, 4e-6f * dmax[3] + 1e-30f);
          EXPECT_NEAR(g.dd, w.dd, 4e-6f * dmax[4] + 1e-30f);
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
  EXPECT_EQ(unequal_full, 0);
  // The window at 90 degrees and vanishing half-parameters need no nodes.
  EXPECT_EQ(axial_peak_nodes(89.8f, 0.04f, 0.03f, true, false, 0.05f), 0);
  EXPECT_EQ(axial_peak_nodes(30.0f, 0.0f, 0.0f, true, false, 0.05f), 0);
  EXPECT_EQ(axial_peak_nodes(30.0f, 0.04f, 0.03f, false, false, 0.05f), 0);
  EXPECT_EQ(axial_peak_nodes(30.0f, 0.04f, 0.03f, true, false, 0.05f) % 8, 0);
}

TEST_F(ProfValTest, PeakSetUpInAShortPoolGivesZero) {
  const Peak_Setup_Case c{30.0f, 0.04f, 0.03f, false};
  const int need = axial_peak_nodes(c.twoth0, c.a1, c.a2, true, false, 0.1f);
  ASSERT_GT(need, 8);
  Axial_Peak a;
  Axial_Nodes pool;
  for (auto* v : {&pool.off, &pool.ww, &pool.ws, &pool.wd}) v->assign(static_cast<size_t>(need - 1), 0.0f);
  set_up_axial_peak(a, pool, 0, c.twoth0, c.a1, c.a2, true, false, 0.1f);
  Prof p;
  prof_val_peak(a, pool, 0.4f, 0.1f, 29.9f, c.twoth0, p.dt, p.dg, p.de, p.ds, p.dd, p.v);
  EXPECT_EQ(p.v, 0.0f);
  EXPECT_EQ(p.dt, 0.0f);
  EXPECT_EQ(p.ds, 0.0f);
  for (float w : pool.ww) EXPECT_EQ(w, 0.0f);  // nothing written past the pool
}

TEST_F(ProfValTest, PeakSetUpsServeSeveralThreadsAtOnce) {
  // Peaks evaluated from four threads at once, interleaved, give the values
  // of one thread: nothing of one evaluation is kept for the next.
  std::vector<Peak_Setup> setups;
  for (const Peak_Setup_Case& c : peak_setup_cases()) setups.push_back(peak_setup_make(c, 0.08f));
  auto run = [&](int shift, std::vector<float>& out) {
    for (int i = 0; i < 400; ++i)
      for (size_t k = 0; k < setups.size(); ++k) {
        const size_t kk = (k + static_cast<size_t>(shift)) % setups.size();
        const float t0 = peak_setup_cases()[kk].twoth0;
        Prof p;
        prof_val_peak(setups[kk].a, setups[kk].pool, 0.3f, 0.08f, t0 - 0.6f + 0.003f * static_cast<float>(i), t0,
                      p.dt, p.dg, p.de, p.ds, p.dd, p.v);
        out[static_cast<size_t>(i) * setups.size() + kk] = p.v + p.ds;
      }
  };
  std::vector<float> alone(400 * setups.size());
  run(0, alone);
  std::vector<std::vector<float>> outs(4, std::vector<float>(alone.size()));
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) ts.emplace_back(run, 3 * t + 1, std::ref(outs[static_cast<size_t>(t)]));
  for (std::thread& t : ts) t.join();
  for (const auto& o : outs) EXPECT_EQ(o, alone);
}

// The axial-divergence convolution of Finger, Cox and Jephcoat in double,
// to convergence: the weight T(h)/(h |cos 2phi|) over 2phi in [2phi_min,
// 2theta0], with h = sqrt(cos^2 2phi / cos^2 2theta0 - 1), T = S + D - h
// above |S - D| and 2 min(S, D) below (T = 1 when one height vanishes).
// With the offset 2theta0 - 2phi = u^2 the weight's inverse square root at
// 2theta0 goes: each part (either side of the inflection) is a smooth
// integral in u, taken by composite 16-point Gauss-Legendre rules on
// `panels` panels.
double exact_fcj(double twoth, double twoth0, double gamma, double eta, double s, double d, int panels) {
  const double c0 = std::cos(twoth0 * d2r);
  const bool degenerate = (s == 0.0) != (d == 0.0);
  auto end_of = [&](double a) {
    const double v = c0 * std::sqrt(1.0 + a * a);
    return std::fabs(v) > 1.0 ? (v > 0.0 ? 0.0 : 180.0) : std::acos(v) / d2r;
  };
  const double off_min = twoth0 - end_of(s + d);
  const double off_infl = (degenerate || s == d) ? 0.0 : twoth0 - end_of(s - d);
  const double sign = off_min >= 0.0 ? 1.0 : -1.0;
  const double um = std::sqrt(std::fabs(off_min)), ui = std::min(um, std::sqrt(std::fabs(off_infl)));
  Array1<double> x, w;
  prof_val_gauss_legendre(16, x, w);
  double num = 0.0, den = 0.0;
  auto part = [&](double a, double b) {
    for (int p = 0; p < panels; ++p) {
      const double pa = a + (b - a) * p / panels, pb = a + (b - a) * (p + 1) / panels;
      for (int i = 1; i <= 16; ++i) {
        const double u = 0.5 * (pa + pb) + 0.5 * (pb - pa) * x(i);
        const double off = sign * u * u, ang = twoth0 - off;
        const double cd = std::cos(ang * d2r);
        const double q = cd * cd - c0 * c0;
        if (q <= 0.0) continue;
        const double h = std::sqrt(q) / std::fabs(c0);
        const double t = degenerate ? 1.0 : (h < std::fabs(s - d) ? 2.0 * std::min(s, d) : std::max(s + d - h, 0.0));
        const double wt = 0.5 * (pb - pa) * w(i) * 2.0 * u * t / (h * std::fabs(cd));
        num += wt * ref_pv(twoth - ang, gamma, eta);
        den += wt;
      }
    }
  };
  part(0.0, ui);
  part(ui, um);
  return num / den;
}

TEST_F(ProfValTest, AgreesWithTheExactConvolution) {
  // Angles from 0.6 to 179.4 degrees (ranges that reach 0 and 180 degrees
  // among them), widths from 0.03 to 0.3 degrees, S < D, S > D, S = D, a
  // vanishing S, and the Gaussian, the Lorentzian and a mixture: the
  // profile of the cache (prof_val) and of a kept set-up (prof_val_peak)
  // within 1e-5 of the maximum of the convolution at every point of a
  // window over the range and six widths beyond it.
  struct SD {
    float s, d;
  };
  int cases_done = 0, resolved = 0;
  for (float t0 : {0.6f, 2.0f, 5.0f, 10.0f, 30.0f, 60.0f, 88.0f, 92.0f, 120.0f, 150.0f, 170.0f, 178.0f, 179.4f})
    for (float gamma : {0.03f, 0.08f, 0.3f})
      for (SD sd : {SD{0.01f, 0.02f}, SD{0.02f, 0.03f}, SD{0.03f, 0.01f}, SD{0.05f, 0.05f}, SD{0.0f, 0.03f}})
        for (float eta : {0.0f, 0.5f, 1.0f}) {
          const double w = range_width(t0, static_cast<double>(sd.s) + sd.d);
          const int panels = 4 + static_cast<int>(std::ceil(2.0 * w / gamma));
          Peak_Setup p;
          const int need = axial_peak_nodes(t0, sd.s, sd.d, true, false, gamma);
          for (auto* v : {&p.pool.off, &p.pool.ww, &p.pool.ws, &p.pool.wd}) v->assign(static_cast<size_t>(need), 0.0f);
          set_up_axial_peak(p.a, p.pool, 0, t0, sd.s, sd.d, true, false, gamma);
          const double lo = (t0 < 90 ? t0 - w : t0) - 6 * gamma, hi = (t0 < 90 ? t0 : t0 + w) + 6 * gamma;
          double vmax = 0.0, conv = 0.0, worst = 0.0, worst_peak = 0.0;
          for (int i = 0; i <= 48; ++i) {
            const float x = static_cast<float>(lo + (hi - lo) * i / 48.0);
            const double v = exact_fcj(x, t0, gamma, eta, sd.s, sd.d, panels);
            if (i % 8 == 0) conv = std::max(conv, std::fabs(exact_fcj(x, t0, gamma, eta, sd.s, sd.d, 2 * panels) - v));
            vmax = std::max(vmax, v);
            Prof a, b;
            prof_val(eta, gamma, sd.s, sd.d, x, t0, a.dt, a.dg, a.de, a.ds, a.dd, a.v, true, false);
            prof_val_peak(p.a, p.pool, eta, gamma, x, t0, b.dt, b.dg, b.de, b.ds, b.dd, b.v);
            worst = std::max(worst, std::fabs(a.v - v));
            worst_peak = std::max(worst_peak, std::fabs(b.v - v));
          }
          SCOPED_TRACE(testing::Message() << t0 << " " << gamma << " " << sd.s << " " << sd.d << " " << eta);
          ASSERT_LT(conv, 1e-7 * vmax);  // the reference is converged
          // Up to 60 widths the range is resolved to 1e-5; beyond, a part's
          // rule stops at 496 nodes (5 degrees with S = D = 0.05 and a width
          // of 0.03 degrees: 167 widths, 1.6e-3).
          const double tol = w <= 60.0 * gamma ? 1e-5 : 3e-3;
          EXPECT_LT(worst, tol * vmax);
          EXPECT_LT(worst_peak, tol * vmax);
          ++cases_done;
          if (w <= 60.0 * gamma) ++resolved;
        }
  EXPECT_EQ(cases_done, 13 * 3 * 5 * 3);
  EXPECT_GT(resolved, cases_done * 9 / 10);
}

}  // namespace korv_powderprofiles_finger_test

}  // namespace korv
