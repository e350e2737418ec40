#include "korv_tof_profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

namespace korv_tof_profiles_test {

using korv::Deriv_TOF_Type;
using cld = std::complex<long double>;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Gauss-Legendre nodes and weights of order 16 on [-1, 1], by Newton's
// method on P_16 in long double.
struct GaussLegendre {
  static constexpr int n = 16;
  long double x[n], w[n];
  GaussLegendre() {
    for (int i = 0; i < n; ++i) {
      long double r = std::cos(kPi * (i + 0.75L) / (n + 0.5L));
      long double dp = 0.0L;
      for (int it = 0; it < 100; ++it) {
        long double p0 = 1.0L, p1 = r;
        for (int k = 2; k <= n; ++k) {
          const long double p2 = ((2 * k - 1) * r * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (r * p1 - p0) / (r * r - 1.0L);
        const long double dr = p1 / dp;
        r -= dr;
        if (std::abs(dr) < 1e-19L) break;
      }
      long double p0 = 1.0L, p1 = r;
      for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2 * k - 1) * r * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (r * p1 - p0) / (r * r - 1.0L);
      x[i] = r;
      w[i] = 2.0L / ((1.0L - r * r) * dp * dp);
    }
  }
};
const GaussLegendre gl;

// A feature of an integrand: inside [lo, hi] it varies on the scale `scale`.
struct Feature {
  long double lo, hi, scale;
};

// Integral of f over [a, b]: subintervals between the feature edges, each cut
// into panels no wider than the smallest scale of the features over it (and
// `coarse` elsewhere), 16-point Gauss-Legendre on every panel.
long double integrate(const std::function<long double(long double)>& f, long double a, long double b,
                      const std::vector<Feature>& features, long double coarse) {
  std::vector<long double> cuts{a, b};
  for (const Feature& ft : features) {
    if (ft.lo > a && ft.lo < b) cuts.push_back(ft.lo);
    if (ft.hi > a && ft.hi < b) cuts.push_back(ft.hi);
  }
  std::sort(cuts.begin(), cuts.end());
  long double sum = 0.0L;
  for (size_t c = 0; c + 1 < cuts.size(); ++c) {
    const long double lo = cuts[c], hi = cuts[c + 1];
    if (hi <= lo) continue;
    long double width = coarse;
    for (const Feature& ft : features) {
      if (ft.hi > lo && ft.lo < hi) width = std::min(width, ft.scale);
    }
    const int panels = static_cast<int>(std::ceil((hi - lo) / width));
    const long double h = (hi - lo) / panels;
    for (int p = 0; p < panels; ++p) {
      const long double mid = lo + (p + 0.5L) * h;
      for (int i = 0; i < GaussLegendre::n; ++i) sum += gl.w[i] * 0.5L * h * f(mid + 0.5L * h * gl.x[i]);
    }
  }
  return sum;
}

// Normalised Gaussian of variance s and Lorentzian of full width h.
long double gaussian(long double t, long double s) { return std::exp(-t * t / (2 * s)) / std::sqrt(2 * kPi * s); }
long double lorentzian(long double t, long double h) { return (h / 2) / (kPi * (t * t + h * h / 4)); }

// Divided difference h[x0, ..., xn] of h(a) = exp(-a tau), nodes sorted so
// that equal nodes are adjacent; repeated nodes take the derivative
// h^(n)(x) / n! = (-tau)^n exp(-x tau) / n!.
template <size_t N>
long double exp_divided_difference(std::array<long double, N> x, long double tau) {
  std::sort(x.begin(), x.end());
  const int n = static_cast<int>(N);
  long double t[N][N];
  for (int i = 0; i < n; ++i) t[i][i] = std::exp(-x[i] * tau);
  for (int len = 1; len < n; ++len) {
    for (int i = 0; i + len < n; ++i) {
      const int j = i + len;
      if (x[j] == x[i]) {
        long double fact = 1.0L;
        for (int q = 2; q <= len; ++q) fact *= q;
        t[i][j] = std::pow(-tau, static_cast<long double>(len)) * std::exp(-x[i] * tau) / fact;
      } else {
        t[i][j] = (t[i + 1][j] - t[i][j - 1]) / (x[j] - x[i]);
      }
    }
  }
  return t[0][n - 1];
}

// The Ikeda-Carpenter moderator pulse (Ikeda & Carpenter 1985),
//   (alpha/2) {(1-R) alpha^2 t^2 e^{-alpha t}
//              + 2 R alpha^2 beta / (alpha-beta)^3 [e^{-beta t} - e^{-alpha t}(1 + (alpha-beta) t + (alpha-beta)^2 t^2 / 2)]},
// written with divided differences of e^{-a t} (t^2 e^{-alpha t} = 2 h[alpha, alpha, alpha] and the bracket is
// -(alpha-beta)^3 h[alpha, alpha, alpha, beta]) and the triple node alpha spread to alpha(1-k), alpha, alpha(1+k),
// k = 0.05, normalised by the factor (1 - k^2).
long double ikeda_carpenter_pulse(long double tau, long double alpha, long double beta, long double r) {
  if (tau < 0) return 0.0L;
  const long double k = 0.05L;
  const long double a1 = alpha * (1 - k), a2 = alpha * (1 + k);
  const long double d2 = exp_divided_difference(std::array<long double, 3>{a1, alpha, a2}, tau);
  const long double d3 = exp_divided_difference(std::array<long double, 4>{a1, alpha, a2, beta}, tau);
  return alpha * alpha * alpha * (1 - k * k) * ((1 - r) * d2 - r * beta * d3);
}

// Back-to-back exponentials of unit area.
long double back_to_back(long double tau, long double alpha, long double beta) {
  const long double c = alpha * beta / (alpha + beta);
  return tau < 0 ? c * std::exp(alpha * tau) : c * std::exp(-beta * tau);
}

enum class Shape { Jorgensen, VonDreele, IkedaCarpenter };

// One peak: the parameters of all three shapes (width is sigma^2 for
// tof_jorgensen and H for the others).
struct Peak {
  Shape shape;
  float alfa, beta, width, eta, kappa, lambda1, lambda2;
  bool lorentz;
};

float shape_value(const Peak& p, float dt, Deriv_TOF_Type* d = nullptr) {
  korv::TOF_Lorentzian_Active = p.lorentz;
  float v = 0.0f;
  switch (p.shape) {
    case Shape::Jorgensen: korv::tof_jorgensen(dt, p.alfa, p.beta, p.width, v, d); break;
    case Shape::VonDreele: korv::tof_jorgensen_vondreele(dt, p.alfa, p.beta, p.width, p.eta, v, d); break;
    case Shape::IkedaCarpenter:
      korv::tof_ikeda_carpenter(dt, p.lambda1, p.alfa, p.beta, p.width, p.eta, p.kappa, p.lambda2, v, d);
      break;
  }
  return v;
}

// Gaussian variance and full width of a peak.
long double variance_of(const Peak& p) {
  return p.shape == Shape::Jorgensen ? p.width : static_cast<long double>(p.width) * p.width / (8 * std::log(2.0L));
}

// The shape as a brute-force convolution of the pulse with the Gaussian or
// pseudo-Voigt.
long double reference_value(const Peak& p, long double dt) {
  const long double s = variance_of(p);
  const long double sig = std::sqrt(s);
  const long double h = p.shape == Shape::Jorgensen ? 0.0L : p.width;
  const bool lorentz = p.lorentz && p.shape != Shape::Jorgensen;
  const long double eta = lorentz ? p.eta : 0.0L;
  const long double a = p.alfa, b = p.beta;
  std::function<long double(long double)> pulse;
  long double lo;
  if (p.shape == Shape::IkedaCarpenter) {
    const long double lam = static_cast<long double>(p.lambda1) * p.lambda2;
    const long double r = std::exp(-81.799L / (static_cast<long double>(p.kappa) * lam * lam));
    pulse = [=](long double t) { return ikeda_carpenter_pulse(t, a, b, r); };
    lo = 0.0L;
  } else {
    pulse = [=](long double t) { return back_to_back(t, a, b); };
    lo = -60.0L / a;
  }
  const long double hi = 60.0L / b;
  auto integrand = [&](long double tau) {
    const long double x = dt - tau;
    long double profile = (1 - eta) * gaussian(x, s);
    if (lorentz) profile += eta * lorentzian(x, h);
    return pulse(tau) * profile;
  };
  // the pulse has a kink at 0: both features end there
  std::vector<Feature> features{
      {-40.0L / a, 0.0L, 0.25L / a}, {0.0L, 40.0L / a, 0.25L / a}, {dt - 14 * sig, dt + 14 * sig, sig / 6}};
  if (lorentz) features.push_back({dt - 40 * h, dt + 40 * h, h / 8});
  if (!lorentz) {
    lo = std::max(lo, dt - 14 * sig);
    const long double top = std::min(hi, dt + 14 * sig);
    if (top <= lo) return 0.0L;
    return integrate(integrand, lo, top, features, 0.25L / b);
  }
  return integrate(integrand, lo, hi, features, std::min(0.25L / b, 10 * h));
}

// Typical peaks, and peaks whose rising exponential is so steep that
// erfc(y) underflows (y above 26.5 near the peak).
const std::vector<Peak> kPeaks = {
    {Shape::Jorgensen, 0.4f, 0.05f, 25.0f, 0.0f, 0.0f, 1.0f, 1.0f, false},
    {Shape::Jorgensen, 2.0f, 0.3f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, false},
    {Shape::Jorgensen, 200.0f, 0.05f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, false},
    {Shape::VonDreele, 0.4f, 0.05f, 10.0f, 0.3f, 0.0f, 1.0f, 1.0f, true},
    {Shape::VonDreele, 1.5f, 0.2f, 3.0f, 0.6f, 0.0f, 1.0f, 1.0f, true},
    {Shape::VonDreele, 1.5f, 0.2f, 3.0f, 0.6f, 0.0f, 1.0f, 1.0f, false},
    {Shape::VonDreele, 150.0f, 0.05f, 3.0f, 0.3f, 0.0f, 1.0f, 1.0f, true},
    {Shape::IkedaCarpenter, 0.3f, 0.04f, 8.0f, 0.3f, 50.0f, 1.5f, 1.0f, true},
    {Shape::IkedaCarpenter, 1.2f, 0.1f, 2.0f, 0.5f, 30.0f, 0.8f, 1.25f, true},
    {Shape::IkedaCarpenter, 1.2f, 0.1f, 2.0f, 0.5f, 30.0f, 0.8f, 1.25f, false},
    {Shape::IkedaCarpenter, 80.0f, 0.03f, 2.0f, 0.3f, 60.0f, 1.2f, 1.0f, true},
    {Shape::IkedaCarpenter, 80.0f, 0.03f, 2.0f, 0.3f, 60.0f, 1.2f, 1.0f, false},
};

// beta on a decay constant of the Ikeda-Carpenter pulse, where its closed
// form divides by zero.
const std::vector<Peak> kDegenerate = {
    {Shape::IkedaCarpenter, 0.2f, 0.2f, 5.0f, 0.4f, 40.0f, 1.0f, 1.0f, true},
    {Shape::IkedaCarpenter, 0.2f, 0.2f * 0.95f, 5.0f, 0.4f, 40.0f, 1.0f, 1.0f, true},
    {Shape::IkedaCarpenter, 0.2f, 0.2f * 1.05f, 5.0f, 0.4f, 40.0f, 1.0f, 1.0f, false},
    {Shape::IkedaCarpenter, 0.2f, 0.2f * 1.0004f, 5.0f, 0.4f, 40.0f, 1.0f, 1.0f, true},
};

// Time offsets around a peak: its rise, top and the slow tail.
std::vector<float> offsets(const Peak& p) {
  const float w = static_cast<float>(std::sqrt(variance_of(p))) + 1.0f / p.alfa;
  std::vector<float> v;
  for (float f : {-4.0f, -2.0f, -1.0f, -0.3f, 0.0f, 0.3f, 1.0f, 2.0f, 4.0f}) v.push_back(f * w);
  v.push_back(1.0f / p.beta);
  v.push_back(3.0f / p.beta);
  return v;
}

std::vector<Peak> all_peaks() {
  std::vector<Peak> v = kPeaks;
  v.insert(v.end(), kDegenerate.begin(), kDegenerate.end());
  return v;
}

// ---- erfc ---------------------------------------------------------------------

TEST(TofErfc, AgreesWithTabulatedAndLongDoubleValues) {
  // Abramowitz & Stegun table 7.1: erf(0.5), erf(1), erf(2); erfc(3).
  EXPECT_NEAR(korv::derfcc(0.5), 1.0 - 0.5204998778, 1.2e-7 * 0.48);
  EXPECT_NEAR(korv::derfcc(1.0), 1.0 - 0.8427007929, 1.2e-7 * 0.16);
  EXPECT_NEAR(korv::derfcc(2.0), 1.0 - 0.9953222650, 1.2e-7 * 0.0047);
  EXPECT_NEAR(korv::derfcc(3.0), 2.209049700e-5, 1.2e-7 * 2.21e-5);
  EXPECT_NEAR(korv::erfcc(0.0f), 1.0f, 1.2e-7f);
  for (double x = -6.0; x <= 20.0; x += 0.0625) {
    const long double ref = std::erfc(static_cast<long double>(x));
    EXPECT_LE(std::abs(korv::derfcc(x) - ref) / ref, 1.2e-7) << x;
    const float xf = static_cast<float>(x);
    if (x < 9.0) {  // beyond, erfc leaves the normal single-precision range
      // single precision: the rounding of x^2 in the exponent grows with x^2
      EXPECT_LE(std::abs(korv::erfcc(xf) - std::erfc(static_cast<long double>(xf))) / ref, 3e-7 * (1 + x * x)) << x;
    }
    if (x > 0.0) {
      EXPECT_FLOAT_EQ(korv::erfcc(-xf), 2.0f - korv::erfcc(xf)) << x;
      EXPECT_DOUBLE_EQ(korv::derfcc(-x), 2.0 - korv::derfcc(x)) << x;
    }
    const long double dref = -2.0L / std::sqrt(kPi) * std::exp(-static_cast<long double>(x) * x);
    EXPECT_NEAR(korv::derfccp(x), dref, 1e-12 * std::abs(dref) + 1e-300) << x;
    if (std::abs(x) < 9.0) {
      EXPECT_NEAR(korv::erfccp(xf), static_cast<float>(dref), 3e-7 * (1 + x * x) * std::abs(dref)) << x;
    }
  }
}

TEST(TofErfc, ScaledComplementStaysAccurateWhereErfcUnderflows) {
  // exp(x^2) erfc(x) from the long double library functions (whose range
  // reaches far below the double one).
  for (double x : {0.0, 0.3, 1.0, 2.5, 5.0, 10.0, 25.9, 26.0, 26.5, 27.0, 30.0, 50.0, 100.0, 1000.0, 1e6}) {
    const long double xl = x;
    long double ref;
    if (x <= 100.0) {
      ref = std::exp(xl * xl) * std::erfc(xl);
    } else {  // DLMF 7.12.1, terms far below long double precision after the third
      const long double v = 1.0L / (2 * xl * xl);
      ref = (1 - v + 3 * v * v) / (xl * std::sqrt(kPi));
    }
    EXPECT_NEAR(korv::derfcx(x), ref, 4e-15 * ref) << x;
  }
  // erfcx(-x) = 2 exp(x^2) - erfcx(x).
  EXPECT_NEAR(korv::derfcx(-1.5), 2.0 * std::exp(2.25) - std::exp(2.25L) * std::erfc(1.5L), 1e-14 * 19.0);
}

// ---- Exponential integral -------------------------------------------------------

// exp(z) E1(z) by the power series (DLMF 6.6.2) in long double: accurate
// where the terms do not cancel (the left half-plane near the real axis and
// small |z|).
cld e1_series(cld z) {
  cld s = 1.0L, term = 1.0L;
  for (int j = 1; j < 5000; ++j) {
    term = -term * static_cast<long double>(j) * z / ((j + 1.0L) * (j + 1.0L));
    s += term;
    if (std::abs(term) < 1e-22L * std::abs(s)) break;
  }
  return std::exp(z) * (-0.5772156649015328606065L - std::log(z) + z * s);
}

// exp(z) E1(z) = int_0^inf e^{-t} / (t + z) dt (DLMF 6.7.1, |ph z| < pi),
// for z well away from the negative real axis (t + z stays off 0).
cld e1_integral(cld z) {
  const long double r = std::abs(z);
  const std::vector<Feature> features{{0.0L, 20.0L * r, r / 4}};
  auto re = [&](long double t) { return std::real(std::exp(-t) / (t + z)); };
  auto im = [&](long double t) { return std::imag(std::exp(-t) / (t + z)); };
  return {integrate(re, 0.0L, 90.0L, features, 0.5L), integrate(im, 0.0L, 90.0L, features, 0.5L)};
}

double rel_error(std::complex<double> a, cld b) {
  return static_cast<double>(std::abs(cld(a.real(), a.imag()) - b) / std::abs(b));
}

TEST(TofExpIntegral, TabulatedValues) {
  using C = std::complex<double>;
  // Abramowitz & Stegun table 5.1: E1(0.5), E1(1), E1(2), x e^x E1(x) at 10 and 20.
  EXPECT_NEAR(korv::expi_e1(C(0.5, 0)).real(), std::exp(0.5) * 0.5597735947761608, 1e-13);
  EXPECT_NEAR(korv::expi_e1(C(1.0, 0)).real(), std::exp(1.0) * 0.2193839343955203, 1e-13);
  EXPECT_NEAR(korv::expi_e1(C(2.0, 0)).real(), std::exp(2.0) * 0.04890051070806112, 1e-13);
  // At |z| = 10 the power series still holds; its terms reach e^10 / 10
  // against a sum of e^-10 / 10, so it loses e^20 times the rounding, 5e-8.
  EXPECT_NEAR(10.0 * korv::expi_e1(C(10.0, 0)).real(), 0.915633339, 5e-8);
  EXPECT_NEAR(20.0 * korv::expi_e1(C(20.0, 0)).real(), 0.954370910, 2e-9);
  // DLMF 6.5.5 and 6.2: E1(i) = -Ci(1) + i (Si(1) - pi/2), Ci(1) = 0.3374039229009681,
  // Si(1) = 0.9460830703671830.
  const C e1i = std::exp(C(0.0, -1.0)) * korv::expi_e1(C(0.0, 1.0));
  EXPECT_NEAR(e1i.real(), -0.3374039229009681, 1e-13);
  EXPECT_NEAR(e1i.imag(), 0.9460830703671830 - 1.5707963267948966, 1e-13);
  // On the negative real axis, from above: E1(-x + i0) = -Ei(x) - i pi, with
  // Ei(1) = 1.895117816355937, Ei(5) = 40.18527535580318 (A&S table 5.1).
  for (auto [x, ei] : {std::pair{1.0, 1.895117816355937}, std::pair{5.0, 40.18527535580318}}) {
    const C v = korv::expi_e1(C(-x, 0.0));
    EXPECT_NEAR(v.real(), -std::exp(-x) * ei, 1e-13) << x;
    EXPECT_NEAR(v.imag(), -std::exp(-x) * M_PI, 1e-13) << x;
  }
  EXPECT_EQ(korv::expi_e1(C(0.0, 0.0)), C(1.0e300, 0.0));
}

// Relative accuracy of exp(z) E1(z) by its two regimes: the power series
// (|z| <= 10, or |z| < 20 on the left half-plane) loses about e^(|z| + Re z)
// times the rounding to cancellation; the continued fraction of 120 levels
// converges fast on the right half-plane and slowly near the negative real
// axis: there it is a Gauss-Laguerre sum with poles on that axis, within
// 1e-6 at the points below but off by 1e-5 within 0.01 of a pole near
// |z| = 20 (z = -20.19).
double e1_bound(std::complex<double> z) {
  const double r = std::abs(z);
  if (r <= 10.0 || (r < 20.0 && z.real() <= 0.0)) return 1e-12 + 1e-15 * std::exp(r + z.real());
  return z.real() > 0.0 ? 1e-12 : 1e-6;
}

TEST(TofExpIntegral, AgreesWithHighPrecisionOverThePlane) {
  using C = std::complex<double>;
  // Right half-plane and the left one off the cut against the integral, near
  // the cut against the series.
  for (double r : {0.3, 1.0, 3.9, 4.1, 7.0, 9.5, 10.0, 10.5, 15.0, 19.5, 25.0, 60.0}) {
    for (double deg = -90.0; deg <= 90.0; deg += 15.0) {
      const C z = std::polar(r, deg * M_PI / 180.0);
      EXPECT_LT(rel_error(korv::expi_e1(z), e1_integral(cld(z.real(), z.imag()))), e1_bound(z)) << z;
    }
  }
  // Left half-plane off the cut.
  for (double r : {5.0, 8.0, 12.0, 15.0, 19.9, 25.0, 39.0}) {
    for (double deg : {95.0, 105.0, 120.0, 135.0, -95.0, -120.0}) {
      const C z = std::polar(r, deg * M_PI / 180.0);
      EXPECT_LT(rel_error(korv::expi_e1(z), e1_integral(cld(z.real(), z.imag()))), e1_bound(z)) << z;
    }
  }
  for (double r : {0.3, 1.0, 4.0, 9.5, 15.0, 19.9, 20.0, 22.0, 25.0, 30.0, 39.0}) {
    for (double im : {1e-12, 1e-3, 0.1, 0.5, 2.0, 5.0, 10.0}) {
      if (im >= r) continue;
      const C z(-std::sqrt(r * r - im * im), im);
      EXPECT_LT(rel_error(korv::expi_e1(z), e1_series(cld(z.real(), z.imag()))), e1_bound(z)) << z;
      EXPECT_LT(rel_error(korv::expi_e1(std::conj(z)), std::conj(e1_series(cld(z.real(), z.imag())))), e1_bound(z))
          << z;
    }
  }
  // The regimes meet where the text of the rule puts them: just beyond
  // |z| = 10 on the right the continued fraction is far closer than the
  // series could be there.
  EXPECT_LT(rel_error(korv::expi_e1(C(10.5, 0.0)), e1_integral(cld(10.5L, 0.0L))), 1e-12);
}

TEST(TofExpIntegral, NegativeRealAxisTakesThePrincipalBranch) {
  using C = std::complex<double>;
  // exp(-x) E1(-x + i0) = -exp(-x) Ei(x) - i pi exp(-x); Ei(x) by its
  // series of positive terms gamma + ln x + sum x^n / (n n!) in long double.
  // From |z| = 20 on, the continued fraction gives the real part and i pi
  // exp(z) is subtracted, whichever the sign of the zero imaginary part.
  for (double x : {15.0, 20.0, 25.0, 30.0, 45.0, 60.0}) {
    long double sum = 0.0L, term = 1.0L;
    for (int n = 1; n < 400; ++n) {
      term *= static_cast<long double>(x) / n;
      sum += term / n;
    }
    const long double ei = 0.5772156649015328606065L + std::log(static_cast<long double>(x)) + sum;
    const long double re = -std::exp(-static_cast<long double>(x)) * ei;
    const long double im = -kPi * std::exp(-static_cast<long double>(x));
    const double tol = e1_bound(C(-x, 0.0));
    const C above = korv::expi_e1(C(-x, 0.0));
    EXPECT_NEAR(above.real(), re, tol * std::abs(re)) << x;
    EXPECT_NEAR(above.imag(), im, 1e-13 * std::abs(im)) << x;
    const C below = korv::expi_e1(C(-x, -0.0));
    if (x >= 20.0) {
      EXPECT_EQ(below, above) << x;
    } else {  // the series takes the logarithm on the lower side of the cut
      EXPECT_NEAR(below.real(), re, tol * std::abs(re)) << x;
      EXPECT_NEAR(below.imag(), -im, 1e-13 * std::abs(im)) << x;
    }
  }
}

// ---- Shapes ---------------------------------------------------------------------

TEST(TofShapes, AgreeWithBruteForceConvolution) {
  for (const Peak& p : all_peaks()) {
    const std::vector<float> dts = offsets(p);
    double top = 0.0;
    for (float dt : dts) top = std::max(top, static_cast<double>(shape_value(p, dt)));
    ASSERT_GT(top, 0.0);
    for (float dt : dts) {
      const double v = shape_value(p, dt);
      const double ref = static_cast<double>(reference_value(p, dt));
      EXPECT_NEAR(v, ref, 2e-6 * top + 2e-6 * std::abs(ref))
          << "shape " << static_cast<int>(p.shape) << " alpha " << p.alfa << " beta " << p.beta << " lorentz "
          << p.lorentz << " dt " << dt;
    }
  }
}

TEST(TofShapes, UnitArea) {
  for (const Peak& p : all_peaks()) {
    const long double sig = std::sqrt(variance_of(p));
    const bool lorentz = p.lorentz && p.shape != Shape::Jorgensen;
    const long double tail = 60.0L / p.beta + 60.0L / p.alfa + 40.0L * sig;
    std::vector<Feature> features{
        // the convolution is smooth on the scale of the Gaussian
        {-40.0L * sig - 40.0L / p.alfa, 40.0L * sig + 40.0L / p.alfa, sig / 4},
        {-tail, tail, std::min(0.25L / p.beta, 4.0L * sig)}};
    long double span = tail;
    if (lorentz) {  // rings of growing panels for the 1/t^2 tails
      for (int k = 1; k <= 6; ++k) {
        span *= 4;
        features.push_back({-span, span, span / 30});
      }
    }
    auto f = [&](long double t) { return static_cast<long double>(shape_value(p, static_cast<float>(t))); };
    long double area = integrate(f, -span, span, features, span / 30);
    // Lorentzian tails beyond +-span: eta (H/2) / (pi t^2) on each side.
    if (lorentz) area += p.eta * p.width / (kPi * span);
    EXPECT_NEAR(static_cast<double>(area), 1.0, 2e-5)
        << "shape " << static_cast<int>(p.shape) << " alpha " << p.alfa << " beta " << p.beta;
  }
}

// Central differences of the single-precision routine in one parameter.
TEST(TofShapes, DerivativesAgreeWithFiniteDifferences) {
  enum Param { Alfa, Beta, Dt, Sigma, Gamma, Eta, Kappa };
  for (const Peak& p : all_peaks()) {
    const std::vector<float> dts = offsets(p);
    std::vector<Param> params{Alfa, Beta, Dt, Sigma, Gamma};
    if (p.shape != Shape::Jorgensen) params.push_back(Eta);
    if (p.shape == Shape::IkedaCarpenter) params.push_back(Kappa);
    for (Param q : params) {
      std::vector<double> analytic, numeric;
      double noise = 0.0;  // rounding of the single-precision values in the differences
      for (float dt : dts) {
        Deriv_TOF_Type d;
        shape_value(p, dt, &d);
        const float fields[7] = {d.alfa, d.beta, d.dt, d.sigma, d.gamma, d.eta, d.kappa};
        analytic.push_back(fields[q]);
        // value of the shape with parameter q moved to x
        auto at = [&](double x) {
          Peak m = p;
          float t = dt;
          switch (q) {
            case Alfa: m.alfa = static_cast<float>(x); break;
            case Beta: m.beta = static_cast<float>(x); break;
            case Dt: t = static_cast<float>(x); break;
            case Eta: m.eta = static_cast<float>(x); break;
            case Kappa: m.kappa = static_cast<float>(x); break;
            case Sigma:  // x is sigma^2
              m.width = p.shape == Shape::Jorgensen ? static_cast<float>(x)
                                                    : static_cast<float>(std::sqrt(8.0 * std::log(2.0) * x));
              break;
            case Gamma:  // x is H
              m.width = p.shape == Shape::Jorgensen ? static_cast<float>(x * x / (8.0 * std::log(2.0)))
                                                    : static_cast<float>(x);
              break;
          }
          return static_cast<double>(shape_value(m, t));
        };
        double x0 = 0.0, step = 0.0;
        const double w = std::sqrt(variance_of(p)) + 1.0 / p.alfa;
        switch (q) {
          case Alfa: x0 = p.alfa; step = 2e-3 * x0; break;
          case Beta: x0 = p.beta; step = 2e-3 * x0; break;
          case Dt: x0 = dt; step = 2e-3 * w; break;
          case Eta: x0 = p.eta; step = 1e-2; break;
          case Kappa: x0 = p.kappa; step = 2e-3 * x0; break;
          case Sigma: x0 = variance_of(p); step = 2e-3 * x0; break;
          case Gamma: x0 = std::sqrt(8.0 * std::log(2.0) * variance_of(p)); step = 2e-3 * x0; break;
        }
        const double up = at(x0 + step), down = at(x0 - step);
        numeric.push_back((up - down) / (2.0 * step));
        noise = std::max(noise, 2.4e-7 * std::max(std::abs(up), std::abs(down)) / (2.0 * step));
      }
      double scale = 0.0;
      for (double a : analytic) scale = std::max(scale, std::abs(a));
      for (double a : numeric) scale = std::max(scale, std::abs(a));
      for (size_t i = 0; i < dts.size(); ++i) {
        EXPECT_NEAR(analytic[i], numeric[i], 2e-3 * scale + 1e-3 * std::abs(numeric[i]) + noise)
            << "shape " << static_cast<int>(p.shape) << " alpha " << p.alfa << " beta " << p.beta << " lorentz "
            << p.lorentz << " param " << q << " dt " << dts[i];
      }
    }
  }
}

TEST(TofShapes, SteepRiseKeepsItsTermAndDerivatives) {
  // alpha sigma far above 37: y of the rising term is above 26.5 near the
  // peak.  At dt = 0 with beta sigma^2 small the value is B (U + V) with
  // U -> 1/(y sqrt(pi)) and V -> erfc(beta sigma / sqrt 2) exp(beta^2 sigma^2 / 2).
  const double a = 400.0, b = 0.01, s = 1.0;
  float v = 0.0f;
  Deriv_TOF_Type d;
  korv::tof_jorgensen(0.0f, static_cast<float>(a), static_cast<float>(b), static_cast<float>(s), v, &d);
  const long double y = a * std::sqrt(s / 2);
  const long double u = (1 - 1 / (2 * y * y)) / (y * std::sqrt(kPi));
  const long double vv = std::exp(b * b * s / 2) * std::erfc(b * std::sqrt(s / 2));
  const long double ref = a * b / (2 * (a + b)) * (u + vv);
  EXPECT_NEAR(v, static_cast<double>(ref), 2e-7 * static_cast<double>(ref));
  EXPECT_NE(d.dt, 0.0f);
  EXPECT_NE(d.alfa, 0.0f);
  // Ikeda-Carpenter with all four y above 27 at the rise: derivatives finite
  // and non-zero.
  korv::TOF_Lorentzian_Active = false;
  Deriv_TOF_Type e;
  korv::tof_ikeda_carpenter(-1.0f, 1.0f, 120.0f, 0.03f, 2.0f, 0.0f, 60.0f, 1.2f, v, &e);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_GT(v, 0.0f);
  for (float f : {e.alfa, e.beta, e.dt, e.gamma, e.kappa}) {
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_NE(f, 0.0f);
  }
}

TEST(TofShapes, DegenerateDecayConstantsGiveTheLimit) {
  // Just outside the pole neighbourhood, just inside it and on the pole: the
  // shape varies smoothly in beta.
  korv::TOF_Lorentzian_Active = true;
  for (double c : {0.2 * 0.95, 0.2, 0.2 * 1.05}) {
    for (float dt : {-3.0f, 0.0f, 5.0f, 20.0f}) {
      double v[5];
      int i = 0;
      for (double rel : {-4e-3, -5e-4, 0.0, 5e-4, 4e-3}) {
        float f = 0.0f;
        Deriv_TOF_Type d;
        korv::tof_ikeda_carpenter(dt, 1.0f, 0.2f, static_cast<float>(c * (1 + rel)), 5.0f, 0.4f, 40.0f, 1.0f, f, &d);
        EXPECT_TRUE(std::isfinite(f) && std::isfinite(d.alfa) && std::isfinite(d.beta) && std::isfinite(d.kappa));
        v[i++] = f;
      }
      // nearly linear in beta over +-0.4 %: the middle point lies on the chord
      EXPECT_NEAR(v[2], 0.5 * (v[0] + v[4]), 1e-5 * std::abs(v[2]) + 1e-9) << c << " " << dt;
      EXPECT_NEAR(v[2], 0.5 * (v[1] + v[3]), 1e-6 * std::abs(v[2]) + 1e-9) << c << " " << dt;
    }
  }
}

TEST(TofShapes, BetaDerivativeOnAPoleIsTheSlopeOfTheConvolution) {
  // On a decay constant c of the pulse (0.95 alpha, alpha, 1.05 alpha) and
  // just beside it, where its coefficients have a pole, the beta derivative
  // is the slope in beta of the brute-force convolution (a central
  // difference of step 1e-3 beta).
  for (bool lorentz : {false, true}) {
    for (double c : {0.95, 1.0, 1.05}) {
      for (double rel : {0.0, 3e-3}) {
        for (float dt : {-3.0f, 0.0f, 5.0f}) {
          const float beta = static_cast<float>(0.2f * c * (1 + rel));
          Peak p{Shape::IkedaCarpenter, 0.2f, beta, 5.0f, 0.4f, 40.0f, 1.0f, 1.0f, lorentz};
          Deriv_TOF_Type d;
          const float v = shape_value(p, dt, &d);
          Peak up = p, down = p;
          up.beta = static_cast<float>(beta * (1 + 1e-3));
          down.beta = static_cast<float>(beta * (1 - 1e-3));
          const long double slope =
              (reference_value(up, dt) - reference_value(down, dt)) / (static_cast<long double>(up.beta) - down.beta);
          EXPECT_NEAR(d.beta, static_cast<double>(slope), 2e-3 * std::abs(static_cast<double>(slope)) + 2e-4 * v / beta)
              << "c " << c << " rel " << rel << " dt " << dt << " lorentz " << lorentz;
        }
      }
    }
  }
}

TEST(TofShapes, IkedaCarpenterWithoutSlowComponent) {
  // kappa lambda^2 so small that R = exp(-81.799 / (kappa lambda^2)) is 0:
  // the pulse is the fast part alone; no 0/0 in the kappa derivative.
  for (bool lorentz : {false, true}) {
    korv::TOF_Lorentzian_Active = lorentz;
    for (float kappa : {1e-3f, 0.0f}) {
      float v = 0.0f;
      Deriv_TOF_Type d;
      korv::tof_ikeda_carpenter(3.0f, 1.0f, 0.5f, 0.05f, 6.0f, 0.3f, kappa, 1.0f, v, &d);
      EXPECT_GT(v, 0.0f);
      for (float f : {d.alfa, d.beta, d.dt, d.sigma, d.gamma, d.eta, d.kappa}) EXPECT_TRUE(std::isfinite(f));
      EXPECT_EQ(d.kappa, 0.0f);
      EXPECT_EQ(d.beta, 0.0f);  // beta only enters through R
      const Peak p{Shape::IkedaCarpenter, 0.5f, 0.05f, 6.0f, 0.3f, kappa, 1.0f, 1.0f, lorentz};
      // With R = 0 the pulse is Nf (T1 + T2 - 2 T3), a second difference in
      // alpha of step k = 0.05 whose terms are some 1/k^2 = 400 times the
      // value: the rational erfc's 1.2e-7 becomes 400 x 1.2e-7 of it.
      EXPECT_NEAR(v, static_cast<double>(reference_value(p, 3.0L)), 400 * 1.2e-7 * v);
    }
  }
}

TEST(TofShapes, TermsAreGuardedProductsOfTheRationalErfc) {
  // Each term is exp(u) erfc(y) with the rational erfc of derfcc (fractional
  // error up to 1.2e-7), whatever the exact erfc: with R = 0 the pulse is
  // Nf (T1 + T2 - 2 T3), where the terms cancel 400-fold, so that the value
  // lies 1.5e-5 from the exact convolution and on the formula by hand.
  korv::TOF_Lorentzian_Active = false;
  const double alpha = 0.5, h = 6.0, dt = 3.0, k = 0.05;
  const double s = h * h / (8.0 * std::log(2.0)), m = 1.0 / std::sqrt(2.0 * s);
  long double t[3];
  const double a[3] = {alpha * (1 - k), alpha * (1 + k), alpha};
  for (int i = 0; i < 3; ++i) {
    const double y = (a[i] * s - dt) * m, u = 0.5 * a[i] * (a[i] * s - 2.0 * dt);
    t[i] = std::exp(static_cast<long double>(u)) * korv::derfcc(y);
  }
  const long double nf = alpha * (1 - k * k) / (4 * k * k);
  const double by_hand = static_cast<double>(nf * (t[0] + t[1] - 2 * t[2]));
  float v = 0.0f;
  korv::tof_ikeda_carpenter(static_cast<float>(dt), 1.0f, static_cast<float>(alpha), 0.05f, static_cast<float>(h), 0.3f,
                            1e-3f, 1.0f, v, nullptr);
  EXPECT_NEAR(v, by_hand, 2e-7 * by_hand);
  const Peak p{Shape::IkedaCarpenter, 0.5f, 0.05f, 6.0f, 0.3f, 1e-3f, 1.0f, 1.0f, false};
  EXPECT_GT(std::abs(v - static_cast<double>(reference_value(p, 3.0L))), 1e-5 * v);
}

TEST(TofShapes, LorentzianSwitchAndUntouchedFields) {
  const float sentinel = 12345.0f;
  auto fresh = [&] {
    Deriv_TOF_Type d;
    d.alfa = d.beta = d.dt = d.sigma = d.gamma = d.eta = d.kappa = sentinel;
    return d;
  };
  korv::TOF_Lorentzian_Active = false;
  float v1 = 0.0f, v2 = 0.0f;
  Deriv_TOF_Type d1 = fresh(), d2 = fresh();
  korv::tof_jorgensen_vondreele(2.0f, 0.5f, 0.05f, 6.0f, 0.1f, v1, &d1);
  korv::tof_jorgensen_vondreele(2.0f, 0.5f, 0.05f, 6.0f, 0.9f, v2, &d2);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(d1.eta, 0.0f);
  EXPECT_EQ(d1.kappa, sentinel);
  korv::tof_ikeda_carpenter(2.0f, 1.0f, 0.5f, 0.05f, 6.0f, 0.1f, 40.0f, 1.0f, v1, &d1);
  korv::tof_ikeda_carpenter(2.0f, 1.0f, 0.5f, 0.05f, 6.0f, 0.9f, 40.0f, 1.0f, v2, &d2);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(d1.eta, 0.0f);
  // The switch on: eta mixes in the Lorentzian.
  korv::TOF_Lorentzian_Active = true;
  korv::tof_jorgensen_vondreele(2.0f, 0.5f, 0.05f, 6.0f, 0.1f, v1, nullptr);
  korv::tof_jorgensen_vondreele(2.0f, 0.5f, 0.05f, 6.0f, 0.9f, v2, nullptr);
  EXPECT_NE(v1, v2);
  // tof_jorgensen leaves eta and kappa alone; far out on the rising side
  // (value below 1e-30) its five derivatives are 0.
  Deriv_TOF_Type d3 = fresh();
  korv::tof_jorgensen(-2000.0f, 0.5f, 0.05f, 4.0f, v1, &d3);
  EXPECT_LE(v1, 1e-30f);
  EXPECT_EQ(d3.alfa, 0.0f);
  EXPECT_EQ(d3.beta, 0.0f);
  EXPECT_EQ(d3.dt, 0.0f);
  EXPECT_EQ(d3.sigma, 0.0f);
  EXPECT_EQ(d3.gamma, 0.0f);
  EXPECT_EQ(d3.eta, sentinel);
  EXPECT_EQ(d3.kappa, sentinel);
}

TEST(TofShapes, IkedaCarpenterSetUpFollowsEveryParameter) {
  // The single-point routine keeps the last peak's set-up: a call right
  // after another peak must give what a fresh set-up (the array form) gives.
  const Peak base{Shape::IkedaCarpenter, 0.6f, 0.05f, 6.0f, 0.4f, 40.0f, 1.1f, 1.2f, true};
  std::vector<Peak> moved(7, base);
  moved[0].alfa = 0.61f;
  moved[1].beta = 0.052f;
  moved[2].width = 6.1f;
  moved[3].kappa = 41.0f;
  moved[4].lambda1 = 1.12f;
  moved[5].lambda2 = 1.25f;
  moved[6].beta = 0.6f * 1.0003f;  // into the neighbourhood of the pole beta = alpha
  for (bool lorentz : {false, true}) {
    for (const Peak& q : moved) {
      Peak m = q;
      m.lorentz = lorentz;
      Peak b = base;
      b.lorentz = lorentz;
      for (float dt : {-2.0f, 3.0f}) {
        float fresh = 0.0f;
        korv::TOF_Lorentzian_Active = lorentz;
        korv::tof_ikeda_carpenter_values(m.lambda1, m.alfa, m.beta, m.width, m.eta, m.kappa, m.lambda2,
                                         std::span<const float>(&dt, 1), std::span<float>(&fresh, 1));
        const float before = shape_value(b, dt);
        Deriv_TOF_Type d;
        EXPECT_EQ(shape_value(m, dt, &d), fresh) << lorentz << " " << dt;
        EXPECT_NE(fresh, before) << lorentz << " " << dt;
        shape_value(b, dt);
        EXPECT_EQ(shape_value(m, dt), fresh) << lorentz << " " << dt;
      }
    }
  }
}

TEST(TofShapes, ArrayFormsMatchSinglePointsAndStopAtCapacity) {
  for (const Peak& p : all_peaks()) {
    const std::vector<float> dts = offsets(p);
    std::vector<float> out(dts.size() - 2, -1.0f);
    out.push_back(-7.0f);  // one slot past the span handed over
    korv::TOF_Lorentzian_Active = p.lorentz;
    const std::span<float> values(out.data(), dts.size() - 2);
    int n = 0;
    switch (p.shape) {
      case Shape::Jorgensen: n = korv::tof_jorgensen_values(p.alfa, p.beta, p.width, dts, values); break;
      case Shape::VonDreele:
        n = korv::tof_jorgensen_vondreele_values(p.alfa, p.beta, p.width, p.eta, dts, values);
        break;
      case Shape::IkedaCarpenter:
        n = korv::tof_ikeda_carpenter_values(p.lambda1, p.alfa, p.beta, p.width, p.eta, p.kappa, p.lambda2, dts,
                                             values);
        break;
    }
    ASSERT_EQ(n, static_cast<int>(dts.size()) - 2);
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], shape_value(p, dts[i])) << i;
    EXPECT_EQ(out.back(), -7.0f);
  }
}


}  // namespace korv_tof_profiles_test
