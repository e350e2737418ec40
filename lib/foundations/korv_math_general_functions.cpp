#include "korv_math_general_functions.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>
#include <utility>

#include "korv_math_general.h"
#include "korv_math_general_quadrature.h"

namespace korv {

// ---- Degree trigonometry ---------------------------------------------------

double acosd_dp(double x) {
  if (std::abs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * rad_to_deg;
}

float acosd_sp(float x) {
  if (std::abs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  return static_cast<float>(static_cast<double>(std::acos(x)) * rad_to_deg);
}

double asind_dp(double x) {
  if (std::abs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * rad_to_deg;
}

float asind_sp(float x) {
  if (std::abs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * rad_to_deg);
}

double atan2d_dp(double y, double x) { return std::atan2(y, x) * rad_to_deg; }

float atan2d_sp(float y, float x) { return static_cast<float>(static_cast<double>(std::atan2(y, x)) * rad_to_deg); }

double atand_dp(double x) { return std::atan(x) * rad_to_deg; }

float atand_sp(float x) { return static_cast<float>(static_cast<double>(std::atan(x)) * rad_to_deg); }

double cosd_dp(double x) { return std::cos(deg_to_rad * x); }
double sind_dp(double x) { return std::sin(deg_to_rad * x); }
double tand_dp(double x) { return std::tan(deg_to_rad * x); }

// Single-precision members evaluate in double and round at the end.
float cosd_sp(float x) { return static_cast<float>(std::cos(static_cast<double>(x) * deg_to_rad)); }
float sind_sp(float x) { return static_cast<float>(std::sin(static_cast<double>(x) * deg_to_rad)); }
float tand_sp(float x) { return static_cast<float>(std::tan(static_cast<double>(x) * deg_to_rad)); }

// ---- Polar angle -------------------------------------------------------------

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr float kTiny = 1.0e-5f;  // small-argument threshold
}  // namespace

void rtan_dp(double y, double x, double& ang, std::optional<std::string_view> deg) {
  const double eps = static_cast<double>(kTiny);
  const double ax = std::abs(x), ay = std::abs(y);
  if (ax < eps && ay < eps) {
    ang = 0.0;
    return;
  }
  double a;
  if (ax < eps) {
    a = kHalfPi;
  } else {
    const double f = ax > ay ? std::atan(ay / ax) : kHalfPi - std::atan(ax / ay);
    a = x < 0.0 ? kPi - f : f;
  }
  if (y < 0.0) a = -a;
  ang = deg ? a * rad_to_deg : a;
}

void rtan_sp(float y, float x, float& ang, std::optional<std::string_view> deg) {
  const float ax = std::abs(x), ay = std::abs(y);
  if (ax < kTiny && ay < kTiny) {
    ang = 0.0f;
    return;
  }
  float a;
  if (ax < kTiny) {
    a = 1.5707964f;
  } else {
    const float f = ax > ay ? std::atan(ay / ax)
                            : static_cast<float>(kHalfPi - static_cast<double>(std::atan(ax / ay)));
    a = x < 0.0f ? static_cast<float>(kPi - static_cast<double>(f)) : f;
  }
  if (y < 0.0f) a = -a;
  ang = deg ? static_cast<float>(static_cast<double>(a) * rad_to_deg) : a;
}

// ---- Bessel functions of the first kind --------------------------------------
// Rational approximations for |x| < 8 and the asymptotic form
// J(x) ~ sqrt(2/(pi x)) (P cos(xx) - Q (8/x) sin(xx)) beyond (Press et al.,
// Numerical Recipes, 2nd ed., section 6.5).  Recurrence DLMF 10.6.1; the
// downward one is normalised with J0 + 2 sum J2k = 1 (DLMF 10.12).

float bessj0(float x) {
  const float ax = std::abs(x);
  if (ax < kTiny) return 1.0f;
  if (ax < 8.0f) {
    const double y = static_cast<double>(x * x);
    const double p = 57568490574.0 +
                     y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double q =
        57568490411.0 + y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return static_cast<float>(p / q);
  }
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float xx = ax - 0.7853982f;
  const float sn = std::sin(xx), cs = std::cos(xx);
  const double p1 = 1.0 + y * (-0.001098628627 + y * (2.734510407e-05 + y * (-2.073370639e-06 + y * 2.093887211e-07)));
  const double q1 =
      -0.01562499995 + y * (0.0001430488765 + y * (-6.911147651e-06 + y * (7.621095161e-07 + y * (-9.34945152e-08))));
  const float s = std::sqrt(0.63661975f / ax);
  return static_cast<float>(static_cast<double>(s) *
                            (static_cast<double>(cs) * p1 - static_cast<double>(z * sn) * q1));
}

float bessj1(float x) {
  const float ax = std::abs(x);
  if (ax < kTiny) return 0.0f;
  if (ax < 8.0f) {
    const double y = static_cast<double>(x * x);
    const double p = 72362614232.0 +
                     y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.4826 + y * (-30.16036606)))));
    const double q =
        144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
    return static_cast<float>(static_cast<double>(x) * p / q);
  }
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float xx = ax - 2.3561945f;
  const float sn = std::sin(xx), cs = std::cos(xx);
  const double p1 = 1.0 + y * (0.00183105 + y * (-3.516396496e-05 + y * (2.457520174e-06 + y * (-2.40337019e-07))));
  const double q1 =
      0.04687499995 + y * (-0.0002002690873 + y * (8.449199096e-06 + y * (-8.8228987e-07 + y * 1.05787412e-07)));
  const float s = std::sqrt(0.63661975f / ax);
  const double sigma = x < 0.0f ? -1.0 : 1.0;
  return static_cast<float>(static_cast<double>(s) *
                            (static_cast<double>(cs) * p1 - static_cast<double>(z * sn) * q1) * sigma);
}

namespace {

float bessj_nonneg(long long n, float x) {
  if (n == 0) return bessj0(x);
  if (n == 1) return bessj1(x);
  const float ax = std::abs(x);
  if (ax == 0.0f) return 0.0f;
  const float tox = 2.0f / ax;
  float value;
  if (ax > static_cast<float>(n)) {
    // Upward recurrence J(j+1) = (2j/x) J(j) - J(j-1), stable for x > n.
    float bjm = bessj0(ax), bj = bessj1(ax);
    for (long long j = 1; j <= n - 1; ++j) {
      const float bjp = (tox * bj) * static_cast<float>(j) - bjm;
      bjm = bj;
      bj = bjp;
    }
    value = bj;
  } else {
    // Downward recurrence from an even start m, normalised at the end.
    const long long start = n + static_cast<long long>(std::sqrt(static_cast<float>(40LL * n)));
    const long long m = 2 * (start / 2);
    float bjp = 0.0f, bj = 1.0f, sum = 0.0f;
    value = 0.0f;
    bool add = false;
    for (long long j = m; j >= 1; --j) {
      const float bjm = (tox * bj) * static_cast<float>(j) - bjp;
      bjp = bj;
      bj = bjm;
      if (std::abs(bj) > 1.0e10f) {
        bj *= 1.0e-10f;
        bjp *= 1.0e-10f;
        value *= 1.0e-10f;
        sum *= 1.0e-10f;
      }
      if (add) sum += bj;
      add = !add;
      if (j == n) value = bjp;
    }
    sum = 2.0f * sum - bj;
    value /= sum;
  }
  return (x < 0.0f && (n & 1)) ? -value : value;
}

}  // namespace

float bessj(int n, float x) {
  if (n >= 0) return bessj_nonneg(n, x);
  // J(-n) = (-1)^n J(n), DLMF 10.4.1.
  const long long k = -static_cast<long long>(n);
  const float v = bessj_nonneg(k, x);
  return (k & 1) ? -v : v;
}

// ---- Chebyshev series ---------------------------------------------------------
// Clenshaw's recurrence near the middle of [-1, 1], Reinsch's modification
// of it near the ends, where the plain recurrence loses accuracy.

double cheval(int n, std::span<const double> a, double t) {
  if (n > static_cast<int>(a.size()) - 1) n = static_cast<int>(a.size()) - 1;
  if (n < 0) return 0.0;
  if (std::abs(t) < 0.6) {
    const double tt = t + t;
    double u0 = 0.0, u1 = 0.0, u2 = 0.0;
    for (int i = n; i >= 0; --i) {
      u2 = u1;
      u1 = u0;
      u0 = tt * u1 + a[static_cast<size_t>(i)] - u2;
    }
    return (u0 - u2) * 0.5;
  }
  double d1 = 0.0, d2 = 0.0, u1 = 0.0, u2 = 0.0;
  if (t > 0.0) {
    const double tt = ((t - 0.5) - 0.5) * 2.0;
    for (int i = n; i >= 0; --i) {
      d2 = d1;
      u2 = u1;
      d1 = tt * u2 + a[static_cast<size_t>(i)] + d2;
      u1 = d1 + u2;
    }
    return (d1 + d2) * 0.5;
  }
  const double tt = (1.0 + t) * 2.0;
  for (int i = n; i >= 0; --i) {
    d2 = d1;
    u2 = u1;
    d1 = tt * u2 + a[static_cast<size_t>(i)] - d2;
    u1 = d1 - u2;
  }
  return (d1 - d2) * 0.5;
}

// ---- Debye functions ------------------------------------------------------------
// Orders 1-4 (MacLeod, ACM TOMS 22 (1996) 288): a Chebyshev expansion on
// [0, 4]; beyond, D_m(x) = m m! zeta(m+1) / x^m - m sum_k e^{-kx} T(kx) / k,
// the integral to infinity less its tail (Abramowitz & Stegun 27.1.2).
// Other orders and negative arguments: the power series in Bernoulli numbers
// (Abramowitz & Stegun 27.1.1; DLMF 24.2).

namespace {

using Coeffs = std::array<double, 19>;

constexpr Coeffs kDebyeCoeffs[4] = {
    {2.400659719038141, 0.19372130421893602, -0.006232912455489577, 0.000351117477020648, -2.28222466701231e-05,
     1.580546787503e-06, -1.1353781970719e-07, 8.35833611875e-09, -6.2644247872e-10, 4.76033489e-11, -3.6574154e-12,
     2.835431e-13, -2.214729e-14, 1.74092e-15, -1.3759e-16, 1.093e-17, -8.7e-19, 7e-20, -1e-20},
    {2.594381023257077, 0.286335720453072, -0.010206265615804672, 0.0006049109775346843, -4.052576589502104e-05,
     2.86338263288107e-06, -2.0863943030651e-07, 1.552378758264e-08, -1.17312800866e-09, 8.973585888e-11,
     -6.93176137e-12, 5.3980568e-13, -4.232405e-14, 3.33778e-15, -2.6455e-16, 2.106e-17, -1.68e-18, 1.3e-19, -1e-20},
    {2.707737068327441, 0.34006813521109175, -0.012945150184440868, 0.0007963755380173816, -5.463600095908238e-05,
     3.92430195988049e-06, -2.8940328235386e-07, 2.173176139625e-08, -1.65420999498e-09, 1.2727961892e-10,
     -9.87963459e-12, 7.725074e-13, -6.077972e-14, 4.80759e-15, -3.8204e-16, 3.048e-17, -2.44e-18, 2e-19, -2e-20},
    {2.7818694150205237, 0.37497678352689284, -0.014940907399031584, 0.0009456798114370427, -6.613291613893255e-05,
     4.81563298214449e-06, -3.5880839587593e-07, 2.71601187416e-08, -2.08070991223e-09, 1.6093838692e-10,
     -1.254709791e-11, 9.8472647e-13, -7.772369e-14, 6.16483e-15, -4.9107e-16, 3.927e-17, -3.15e-18, 2.5e-19, -2e-20},
};

// Number of terms kept: the last coefficient above 2.220446049250313e-18.
constexpr int last_term(const Coeffs& a) {
  for (int k = 18; k >= 0; --k)
    if ((a[static_cast<size_t>(k)] < 0 ? -a[static_cast<size_t>(k)] : a[static_cast<size_t>(k)]) > 2.220446049250313e-18)
      return k;
  return -1;
}

constexpr double kXLow = 4.2146848510894035e-08;
constexpr double kXLim = 708.3964185322641;   // -ln of the smallest normal double
constexpr double kXUpper = 35.35050620855721;  // one term of the tail suffices
constexpr double kTwoPi = 6.283185307179586;

// B2, B4, ..., B24 (DLMF table 24.2.1).
constexpr double kBernoulli[12] = {1.0 / 6.0,         -1.0 / 30.0,        1.0 / 42.0,          -1.0 / 30.0,
                                   5.0 / 66.0,        -691.0 / 2730.0,    7.0 / 6.0,           -3617.0 / 510.0,
                                   43867.0 / 798.0,   -174611.0 / 330.0,  854513.0 / 138.0,    -236364091.0 / 2730.0};

double debye_order(int m, double x) {
  static constexpr const char* kNegative[4] = {
      "DEBYE1 doesn't work with negative Argument", "DEBYE2 doesn't work with negative Argument",
      "DEBYE3 doesn't work with negative Argument", "DEBYE4 doesn't work with negative Argument"};
  if (x < 0.0) {
    set_mathgen_error(kNegative[m - 1]);
    return 0.0;
  }
  const Coeffs& a = kDebyeCoeffs[m - 1];
  const int nterms = last_term(a);

  // Small x: the series to the x^2 term.
  if (x < kXLow) {
    switch (m) {
      case 1: return ((x - 9.0) * x + 36.0) / 36.0;
      case 2: return ((x - 8.0) * x + 24.0) / 24.0;
      case 3: return ((x - 7.5) * x + 20.0) / 20.0;
      default: return ((2.5 * x - 18.0) * x + 45.0) / 45.0;
    }
  }

  // 0 <= x <= 4: Chebyshev series in t = x^2/8 - 1, less the linear term.
  if (x <= 4.0) {
    const double t = (0.125 * x * x - 0.5) - 0.5;
    const double c = cheval(nterms, a, t);
    switch (m) {
      case 1: return c - 0.25 * x;
      case 2: return c - x / 3.0;
      case 3: return c - 0.375 * x;
      default: return c - (x + x) / 5.0;
    }
  }

  // x > 4: leading term n! zeta(n+1) n / x^n less the exponential tail.
  static constexpr double kUpper[4] = {0.0, 1.4700100144297856e154, 9.566689641864409e102, 2.586240004747969e77};
  if (m >= 2 && x > kUpper[m - 1]) return 0.0;
  double lead;
  switch (m) {
    case 1: lead = 1.0 / (0.6079271018540267 * x); break;
    case 2: lead = 4.808227612638377 / (x * x); break;
    case 3: lead = 1.0 / (0.05132991127342167 * x * x * x); break;
    default: lead = (99.54506449376352 / (x * x)) / (x * x); break;
  }
  if (x >= kXLim) return lead;

  const double e = std::exp(-x);
  double s = 0.0;
  if (x > kXUpper) {
    // Only the first term of the tail: e^{-x} times a polynomial in 1/x.
    switch (m) {
      case 1: s = 1.0 + 1.0 / x; break;
      case 2: s = ((x + 2.0) * x + 2.0) / (x * x); break;
      case 3: s = (((x + 3.0) * x + 6.0) * x + 6.0) / (x * x * x); break;
      default: s = ((((x + 4.0) * x + 12.0) * x + 24.0) * x + 24.0) / (x * x * x * x); break;
    }
  } else {
    // Horner sum of the terms k = K..1 of the tail, K = trunc(xlim / x),
    // the argument k x stepped down by x from K x.
    double rk = std::trunc(kXLim / x);
    double xk = x * rk;
    const int count = static_cast<int>(rk);
    for (int i = 0; i < count; ++i) {
      const double u = 1.0 / xk;
      double term;
      switch (m) {
        case 1: term = 1.0 + u; break;
        case 2: term = 1.0 + 2.0 * u + 2.0 * u * u; break;
        case 3: term = ((6.0 * u + 6.0) * u + 3.0) * u + 1.0; break;
        default: term = (((24.0 * u + 24.0) * u + 12.0) * u + 4.0) * u + 1.0; break;
      }
      s = s * e + term / rk;
      rk -= 1.0;
      xk -= x;
    }
  }
  return lead - static_cast<double>(m) * e * s;
}

// Power series of D_n, valid for |x| < 2 pi.
double debye_series(int n, double x) {
  const double nd = static_cast<double>(n);
  double sum = 0.0;
  double fact = 1.0;
  for (int k = 1; k <= 12; ++k) {
    fact *= static_cast<double>(2 * k - 1);
    fact *= static_cast<double>(2 * k);
    sum += std::pow(x, 2 * k) * (kBernoulli[k - 1] / ((nd + 2.0 * k) * fact));
  }
  return (1.0 - x * (nd / (2.0 * nd + 2.0))) + nd * sum;
}

// Twelve terms of the series are exact to rounding for |x| <= 1.5; the
// first omitted term is about 2n/(n+26) (x/2pi)^26, which reaches 0.1 near
// 2 pi.  Beyond 1.5 the functions are evaluated otherwise.
constexpr double kSeriesLimit = 1.5;

// Gauss-Legendre nodes and weights on [0, 1]: s = (1 + x) / 2, w / 2 of the
// rule on [-1, 1].
constexpr int kGaussPoints = 32;
struct GaussRule {
  std::array<double, kGaussPoints> s{}, w{};
  GaussRule() {
    Array1<double> x, wx;
    gauss_legendre(kGaussPoints, x, wx);
    for (int i = 1; i <= kGaussPoints; ++i) {
      s[static_cast<size_t>(i - 1)] = 0.5 * (1.0 + x(i));
      w[static_cast<size_t>(i - 1)] = 0.5 * wx(i);
    }
  }
};

// D_n(x) = n int_0^1 s^(n-1) g(x s) ds with g(u) = u / (e^u - 1); with
// s = e^(-v/n) this is int_0^inf e^(-v) g(x e^(-v/n)) dv, whose integrand is
// smooth for every order.  Composite Gauss-Legendre on [0, 48]; the part
// beyond is below e^-48.
double debye_quadrature(int n, double x) {
  static const GaussRule rule;
  constexpr int kPanels = 6;
  constexpr double kWidth = 8.0;
  const double nd = static_cast<double>(n);
  double total = 0.0;
  for (int p = 0; p < kPanels; ++p) {
    double part = 0.0;
    for (int i = 0; i < kGaussPoints; ++i) {
      const double v = (p + rule.s[static_cast<size_t>(i)]) * kWidth;
      const double u = x * std::exp(-v / nd);
      part += rule.w[static_cast<size_t>(i)] * std::exp(-v) * (u / std::expm1(u));
    }
    total += part * kWidth;
  }
  return total;
}

// D_n(x) for n >= 1 and |x| <= 2 pi.  Negative arguments use
// D_n(-x) = D_n(x) + n x / (n + 1) (the integrand t^n (1/(e^t - 1) + 1/2)
// is even or odd with n).
double debye_value(int n, double x) {
  if (std::abs(x) <= kSeriesLimit) return debye_series(n, x);
  const double ax = std::abs(x);
  double v = n <= 4 ? debye_order(n, ax) : debye_quadrature(n, ax);
  if (x < 0.0) v += static_cast<double>(n) * ax / (n + 1.0);
  return v;
}

}  // namespace

double debye1(double x) { return debye_order(1, x); }
double debye2(double x) { return debye_order(2, x); }
double debye3(double x) { return debye_order(3, x); }
double debye4(double x) { return debye_order(4, x); }

double debyen(int n, double x) {
  if (std::abs(x) > kTwoPi) {
    set_mathgen_error("The absolute value of argument for DEBYEN was greater than 2PI ");
    return 0.0;
  }
  return n >= 1 ? debye_value(n, x) : debye_series(n, x);
}

double debye_dp(int n, double x) {
  if (n <= 0) {
    set_mathgen_error("The order for Debye function was ZERO!");
    return 0.0;
  }
  if (x < 0.0) {
    if (std::abs(x) > kTwoPi) {
      set_mathgen_error("The argument is negative and less than 2Pi");
      return 0.0;
    }
    return debye_value(n, x);
  }
  switch (n) {
    case 1: return debye1(x);
    case 2: return debye2(x);
    case 3: return debye3(x);
    case 4: return debye4(x);
    default: break;
  }
  if (x > kTwoPi) {
    set_mathgen_error("The argument was greater then 2Pi and the order >= 5!");
    return 0.0;
  }
  return debye_value(n, x);
}

float debye_sp(int n, float x) {
  const double r = debye_dp(n, static_cast<double>(x));
  if (r > 3.4028234663852886e38) {
    set_mathgen_error("The value is greater than huge value for real case! in Debye Function");
    return 0.0f;
  }
  return static_cast<float>(r);
}

// ---- Error function ------------------------------------------------------------
// Rational approximations: erf on |x| <= 0.5, erfc on (0.5, 4], and erfc
// as e^{-x^2}/x (1/sqrt(pi) - R(1/x^2)/x^2) on (4, 5.8) (DLMF 7.12.1);
// beyond 5.8 erf is 1 in single precision.

float erf(float x) {
  const float ax = std::abs(x);
  const float y = x * x;
  if (ax <= 0.5f) {
    const double yd = y;
    const float num = static_cast<float>(
        1.128379167095513 +
        yd * (0.0479137145607681 + yd * (0.0323076579225834 + yd * (-0.00133733772997339 + yd * 7.7105849500132e-05))));
    const float den =
        static_cast<float>(1.0 + yd * (0.375795757275549 + yd * (0.0538971687740286 + yd * 0.00301048631703895)));
    return x * (num / den);
  }
  float complement;
  if (ax <= 4.0f) {
    const float e = std::exp(-y);
    const double a = ax;
    const float num = static_cast<float>(
        300.459261020162 +
        a * (451.918953711873 +
             a * (339.320816734344 +
                  a * (152.98928504694 +
                       a * (43.1622272220567 + a * (7.21175825088309 + a * (0.564195517478974 + a * (-1.36864857382717e-07))))))));
    const float den = static_cast<float>(
        300.459260956983 +
        a * (790.950925327898 +
             a * (931.35409485061 +
                  a * (638.980264465631 + a * (277.585444743988 + a * (77.0001529352295 + a * (12.7827273196294 + a)))))));
    complement = (e * num) / den;
  } else if (ax < 5.8f) {
    const double u = static_cast<double>(1.0f / y);
    const float e = std::exp(-y);
    const float num = static_cast<float>(
        0.282094791773523 +
        u * (4.6580782871847 + u * (21.3688200555087 + u * (26.2370141675169 + u * 2.10144126479064))));
    const float den = static_cast<float>(
        1.0 + u * (18.0124575948747 + u * (99.0191814623914 + u * (187.11481179959 + u * 94.153775055546))));
    const float r = num / (y * den);
    complement = e * ((0.5641896f - r) / ax);
  } else {
    complement = 0.0f;
  }
  const float result = 1.0f - complement;
  return x < 0.0f ? -result : result;
}

// ---- Factorials, gcd, lcm ----------------------------------------------------

int factorial(int n) {
  if (n > 12) return 0;
  int f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

float factorial_sp(int n) {
  float f = 1.0f;
  for (int i = 2; i <= n; ++i) f *= static_cast<float>(i);
  return f;
}

double factorial_dp(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= static_cast<double>(i);
  return f;
}

namespace {
std::int64_t magnitude64(int x) { return x < 0 ? -static_cast<std::int64_t>(x) : x; }
}  // namespace

int pgcd(int a, int b) {
  // Euclid's algorithm on the magnitudes; gcd(0, n) = |n|.
  std::int64_t u = magnitude64(a), v = magnitude64(b);
  if (u < v) std::swap(u, v);
  while (v != 0) {
    const std::int64_t r = u % v;
    u = v;
    v = r;
  }
  return u > 2147483647 ? (-2147483647 - 1) : static_cast<int>(u);
}

int ppcm(int a, int b) {
  // The smaller below 2 gives the larger: ppcm(1, n) = n, ppcm(0, 5) = 5.
  if (std::min(a, b) < 2) return std::max(a, b);
  const std::int64_t u = a, v = b;
  const std::int64_t l = u / std::gcd(u, v) * v;
  if (l > 2147483647) {
    set_mathgen_error("PPCM: the least common multiple exceeds the integer range");
    return 0;
  }
  return static_cast<int>(l);
}

}  // namespace korv
