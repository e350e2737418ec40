// Time-of-flight peak shapes.
//
// References: R. B. Von Dreele, J. D. Jorgensen and C. G. Windsor, J. Appl.
// Cryst. 15 (1982) 581 (back-to-back exponentials convoluted with a
// Gaussian); S. Ikeda and J. M. Carpenter, Nucl. Instrum. Methods A239
// (1985) 536 (the moderator pulse).  The Lorentzian convolutions go through
// the exponential integral: the integral of e^{a t} over t < 0 against a
// Lorentzian is -(1/pi) Im exp(p) E1(p), p = a (dt + i H/2).
//
// Every exponential term of the shapes is exp(u) erfc(y), formed as a
// guarded product: erfc(y) times exp(u / N) taken N times, N = nint(0.003 u)
// (at least 1), so that exp(u) itself is never formed; erfc is the
// Chebyshev-fitted rational approximation of derfcc.  For y >= 27, where
// erfc(y) leaves the double range, the term is the asymptotic form
// exp(u - y^2) / (sqrt(pi) y) (1 - 1/v + 3/v^2 - 15/v^3), v = 2 y^2, and
// exp(u) erfc'(y) is -(2/sqrt(pi)) exp(u - y^2).
#include "korv_tof_profiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace korv {

bool TOF_Lorentzian_Active = false;

namespace {

using cdouble = std::complex<double>;

constexpr double inv_8ln2 = 0.18033688011112042;  // 1 / (8 ln 2)
constexpr double inv_4ln2 = 0.36067376022224085;  // 1 / (4 ln 2)
constexpr double two_over_pi = 0.6366197723675814;
constexpr double one_over_pi = 0.3183098861837907;
constexpr double pi = 3.141592653589793;
constexpr double sqrt_pi = 1.7724538509055159;
constexpr double euler_gamma = 0.5772156649015328;
constexpr double two_over_sqrt_pi = 1.128379167096;
constexpr double neutron_energy = 81.799;  // meV of a neutron of 1 angstrom
constexpr double ic_spread = 0.05;         // k of the Ikeda-Carpenter pulse

// exp(u) erfc(y) and exp(u) erfc'(y) by the guarded product; beyond
// y = 27 by the asymptotic form (file comment).
constexpr double asymptotic_y = 27.0;

inline int guard_factors(double u) {
  const long n = std::lround(0.003 * u);  // nearest integer, halves away from zero
  return n < 2 ? 1 : static_cast<int>(n);
}

inline double guarded(double f, double u) {
  const int n = guard_factors(u);
  const double e = std::exp(u / n);
  double p = f * e;
  for (int i = 2; i <= n; ++i) p *= e;
  return p;
}

inline double exp_erfc(double u, double y) {
  if (y >= asymptotic_y) {
    const double v = 2.0 * y * y;
    return std::exp(u - y * y) / (sqrt_pi * y) * (1.0 - 1.0 / v + 3.0 / (v * v) - 15.0 / (v * v * v));
  }
  return guarded(derfcc(y), u);
}

inline double exp_erfc_prime(double u, double y) {
  if (y >= asymptotic_y) return -two_over_sqrt_pi * std::exp(u - y * y);
  return guarded(derfccp(y), u);
}

// Gaussian of a shape: s = sigma^2, g = sqrt(2 s), m = 1 / g.
struct Gauss {
  double s = 0.0;
  double g = 0.0;
  double m = 0.0;
};

inline Gauss gauss_of_variance(double s) {
  Gauss w;
  w.s = s;
  w.g = std::sqrt(2.0 * s);
  w.m = 1.0 / w.g;
  return w;
}

// ---- Back-to-back exponentials --------------------------------------------

struct Jorgensen {
  double a = 0.0;  // alpha
  double b = 0.0;  // beta
  double bn = 0.0; // B = alpha beta / (2 (alpha + beta))
  Gauss w;
};

inline Jorgensen jorgensen_setup(double a, double b, double s) {
  Jorgensen p;
  p.a = a;
  p.b = b;
  p.bn = a * b / (2.0 * (a + b));
  p.w = gauss_of_variance(s);
  return p;
}

// Terms of the Gaussian convolution at dt.
struct JorgensenTerms {
  double big_u = 0.0, big_v = 0.0;  // U = exp(u) erfc(y), V = exp(v) erfc(z)
  double y = 0.0, z = 0.0;
  double u = 0.0, v = 0.0;
  double omega = 0.0;  // B (U + V)
};

inline JorgensenTerms jorgensen_terms(const Jorgensen& p, double dt) {
  JorgensenTerms t;
  const double s = p.w.s;
  t.u = 0.5 * p.a * (p.a * s + 2.0 * dt);
  t.v = 0.5 * p.b * (p.b * s - 2.0 * dt);
  t.y = (p.a * s + dt) * p.w.m;
  t.z = (p.b * s - dt) * p.w.m;
  t.big_u = exp_erfc(t.u, t.y);
  t.big_v = exp_erfc(t.v, t.z);
  t.omega = p.bn * (t.big_u + t.big_v);
  return t;
}

// Derivatives of the Gaussian part with respect to dt, alpha, beta and
// s = sigma^2, differentiated term by term.
struct JorgensenDeriv {
  double dt = 0.0, a = 0.0, b = 0.0, s = 0.0;
};

inline JorgensenDeriv jorgensen_deriv(const Jorgensen& p, const JorgensenTerms& t, double dt) {
  JorgensenDeriv d;
  if (!(t.omega > 1.0e-30)) return d;
  const double s = p.w.s, g = p.w.g, m = p.w.m;
  const double f = exp_erfc_prime(t.u, t.y);   // F = exp(u) erfc'(y)
  const double gg = exp_erfc_prime(t.v, t.z);  // G = exp(v) erfc'(z)
  d.dt = p.bn * (p.a * t.big_u - p.b * t.big_v + (f - gg) * m);
  d.a = p.bn * (2.0 * t.omega / (p.a * p.a) + g * (t.y * t.big_u + 0.5 * f));
  d.b = p.bn * (2.0 * t.omega / (p.b * p.b) + g * (t.z * t.big_v + 0.5 * gg));
  d.s = 0.5 * p.bn *
        (p.a * p.a * t.big_u + p.b * p.b * t.big_v + 2.0 * m * m * m * (f * (p.a * s - dt) + gg * (p.b * s + dt)));
  return d;
}

// Lorentzian part of the pseudo-Voigt form: B (w + a) with
// w = -(2/pi) Im exp(p) E1(p), p = (alpha dt, alpha H / 2), and a the same of
// q = (-beta dt, beta H / 2).
struct JorgensenLorentz {
  double omega = 0.0;
  double dt = 0.0, a = 0.0, b = 0.0, h = 0.0;
};

inline JorgensenLorentz jorgensen_lorentz(const Jorgensen& p, double dt, double h, bool with_deriv) {
  JorgensenLorentz l;
  const cdouble fp = expi_e1(cdouble(p.a * dt, 0.5 * p.a * h));
  const cdouble fq = expi_e1(cdouble(-p.b * dt, 0.5 * p.b * h));
  const double w = -two_over_pi * fp.imag();
  const double aa = -two_over_pi * fq.imag();
  l.omega = p.bn * (w + aa);
  if (with_deriv) {
    const double wr = -two_over_pi * fp.real();
    const double ar = -two_over_pi * fq.real();
    l.dt = p.bn * (p.a * w - p.b * aa);
    l.a = p.bn * (2.0 * l.omega / (p.a * p.a) + dt * w + 0.5 * h * wr);
    l.b = p.bn * (2.0 * l.omega / (p.b * p.b) - dt * aa + 0.5 * h * ar);
    l.h = 0.5 * p.bn * (p.a * wr + p.b * ar);
  }
  return l;
}

inline double jorgensen_vondreele_value(const Jorgensen& p, double dt, double h, double eta, bool lorentz) {
  const double og = jorgensen_terms(p, dt).omega;
  if (!lorentz) return og;
  const double ol = jorgensen_lorentz(p, dt, h, false).omega;
  return (1.0 - eta) * og + eta * ol;
}

// ---- Ikeda-Carpenter pulse --------------------------------------------------

// One set-up of the closed form: decay constants a(1..4) = alpha (1 - k),
// alpha (1 + k), alpha, beta with their coefficients N(i) and the
// coefficient derivatives with respect to alpha, beta and R.
struct IkedaCarpenter {
  double alpha = 0.0, beta = 0.0, h = 0.0;
  double a[4] = {0.0, 0.0, 0.0, 0.0};
  double n[4] = {0.0, 0.0, 0.0, 0.0};
  double dna[4] = {0.0, 0.0, 0.0, 0.0};
  double dnb[4] = {0.0, 0.0, 0.0, 0.0};
  double dnr[4] = {0.0, 0.0, 0.0, 0.0};
  double nsum = 0.0;  // N1 + N2 + N3 + N4
  double nf = 0.0;    // alpha (1 - k^2) / (4 k^2)
  double drdk = 0.0;  // dR / dkappa
  Gauss w;
};

IkedaCarpenter ikeda_carpenter_setup(double alpha, double beta, double h, double kappa, double lambda) {
  IkedaCarpenter p;
  const double k = ic_spread;
  p.alpha = alpha;
  p.beta = beta;
  p.h = h;
  p.w = gauss_of_variance(h * h * inv_8ln2);
  const double x = kappa * lambda * lambda;
  const double r = x != 0.0 ? std::exp(-neutron_energy / x) : 0.0;
  p.drdk = r > 0.0 ? r * neutron_energy / (kappa * x) : 0.0;
  const double a1 = alpha * (1.0 - k), a2 = alpha * (1.0 + k);
  p.a[0] = a1;
  p.a[1] = a2;
  p.a[2] = alpha;
  p.a[3] = beta;
  p.nf = alpha * (1.0 - k * k) / (4.0 * k * k);
  const double d1 = a1 - beta, d2 = a2 - beta, d3 = alpha - beta;
  const double n4r = 2.0 * alpha * alpha * beta * k * k / (d1 * d3 * d2);  // N4 / R
  p.n[0] = 1.0 - r * a1 / d1;
  p.n[1] = 1.0 - r * a2 / d2;
  p.n[2] = -2.0 * (1.0 - r * alpha / d3);
  p.n[3] = r * n4r;
  p.dna[0] = r * beta * (1.0 - k) / (d1 * d1);
  p.dnb[0] = -r * a1 / (d1 * d1);
  p.dna[1] = r * beta * (1.0 + k) / (d2 * d2);
  p.dnb[1] = -r * a2 / (d2 * d2);
  p.dna[2] = -2.0 * r * beta / (d3 * d3);
  p.dnb[2] = 2.0 * r * alpha / (d3 * d3);
  p.dna[3] = -2.0 * r * alpha * beta * k * k *
             (alpha * alpha * alpha - 3.0 * alpha * beta * beta - alpha * alpha * alpha * k * k + 2.0 * beta * beta * beta) /
             (d1 * d1 * d3 * d3 * d2 * d2);
  p.dnb[3] = -(alpha / beta) * p.dna[3];
  p.dnr[0] = -a1 / d1;
  p.dnr[1] = -a2 / d2;
  p.dnr[2] = 2.0 * alpha / d3;
  p.dnr[3] = n4r;
  p.nsum = p.n[0] + p.n[1] + p.n[2] + p.n[3];
  return p;
}

// Derivatives in the order alfa, beta, dt, sigma, gamma, eta, kappa.
struct DerivTOF {
  double v[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

double ikeda_carpenter_point(const IkedaCarpenter& p, double dt, double eta, bool lorentz, DerivTOF* deriv) {
  const double k = ic_spread;
  const double s = p.w.s, g = p.w.g, m = p.w.m;
  double t[4], y[4], u[4];
  double og = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double ai = p.a[i];
    y[i] = (ai * s - dt) * m;
    u[i] = 0.5 * ai * (ai * s - 2.0 * dt);
    t[i] = exp_erfc(u[i], y[i]);
    og += p.n[i] * t[i];
  }
  cdouble f[4];
  double l[4] = {0.0, 0.0, 0.0, 0.0};
  double ol = 0.0;
  cdouble z3;
  if (lorentz) {
    z3 = cdouble(-p.alpha * dt, 0.5 * p.alpha * p.h);
    f[0] = expi_e1((1.0 - k) * z3);
    f[1] = expi_e1((1.0 + k) * z3);
    f[2] = expi_e1(z3);
    f[3] = expi_e1(cdouble(-p.beta * dt, 0.5 * p.beta * p.h));
    for (int i = 0; i < 4; ++i) {
      l[i] = -two_over_pi * f[i].imag();
      ol += p.n[i] * l[i];
    }
  }
  const double value = lorentz ? p.nf * ((1.0 - eta) * og + eta * ol) : p.nf * og;
  if (!deriv) return value;

  // Gaussian part.
  double gd[5] = {0.0, 0.0, 0.0, 0.0, 0.0};  // dt, alpha, beta, H, kappa
  if (og > 1.0e-35) {
    double kk[4];  // exp(u_i) erfc'(y_i)
    double sat = 0.0, sa2t = 0.0, sk = 0.0, snk = 0.0, sdna = 0.0, sdnb = 0.0, sdnr = 0.0;
    for (int i = 0; i < 4; ++i) {
      kk[i] = exp_erfc_prime(u[i], y[i]);
      sat += p.n[i] * p.a[i] * t[i];
      sa2t += p.n[i] * p.a[i] * p.a[i] * t[i];
      sk += p.n[i] * kk[i];
      snk += p.n[i] * (p.a[i] * s + dt) * kk[i];
      sdna += p.dna[i] * t[i];
      sdnb += p.dnb[i] * t[i];
      sdnr += p.dnr[i] * t[i];
    }
    gd[0] = -sat - m * sk;
    gd[1] = sdna + g * (p.n[0] * (1.0 - k) * (y[0] * t[0] + 0.5 * kk[0]) +
                        p.n[1] * (1.0 + k) * (y[1] * t[1] + 0.5 * kk[1]) + p.n[2] * (y[2] * t[2] + 0.5 * kk[2]));
    gd[2] = sdnb + g * p.n[3] * (y[3] * t[3] + 0.5 * kk[3]);
    gd[3] = inv_8ln2 * p.h * sa2t + inv_4ln2 * p.h * m * m * m * snk;
    gd[4] = p.drdk * sdnr;
  }

  double* d = deriv->v;
  if (lorentz) {
    const cdouble rho = p.alpha / z3;
    double sal = 0.0, sar = 0.0, sdna = 0.0, sdnb = 0.0, sdnr = 0.0;
    for (int i = 0; i < 4; ++i) {
      sal += p.n[i] * p.a[i] * l[i];
      sar += p.n[i] * p.a[i] * f[i].real();
      sdna += p.dna[i] * l[i];
      sdnb += p.dnb[i] * l[i];
      sdnr += p.dnr[i] * l[i];
    }
    const double hp = p.h * one_over_pi;
    double ld[5];
    ld[0] = -sal - two_over_pi * rho.imag() * p.nsum;
    ld[1] = sdna + p.n[0] * (1.0 - k) * (-dt * l[0] - hp * f[0].real()) +
            p.n[1] * (1.0 + k) * (-dt * l[1] - hp * f[1].real()) + p.n[2] * (-dt * l[2] - hp * f[2].real());
    ld[2] = sdnb + p.n[3] * (-dt * l[3] - hp * f[3].real());
    ld[3] = one_over_pi * (-sar + rho.real() * p.nsum);
    ld[4] = p.drdk * sdnr;
    const double ge = 1.0 - eta;
    d[0] = value / p.alpha + p.nf * (ge * gd[1] + eta * ld[1]);
    d[1] = p.nf * (ge * gd[2] + eta * ld[2]);
    d[2] = p.nf * (ge * gd[0] + eta * ld[0]);
    d[4] = p.nf * (ge * gd[3] + eta * ld[3]);
    d[5] = p.nf * (ol - og);
    d[6] = p.nf * (ge * gd[4] + eta * ld[4]);
  } else {
    d[0] = value / p.alpha + p.nf * gd[1];
    d[1] = p.nf * gd[2];
    d[2] = p.nf * gd[0];
    d[4] = p.nf * gd[3];
    d[5] = 0.0;
    d[6] = p.nf * gd[4];
  }
  d[3] = d[4] / (inv_4ln2 * p.h);
  return value;
}

// A peak of the Ikeda-Carpenter shape.  Where beta lies within 1 % of a
// decay constant c of the pulse (alpha, 0.95 alpha, 1.05 alpha) the
// coefficients N(i) pass through a removable pole; there the shape is the
// cubic Lagrange interpolant in beta through beta = c (1 + j / 100),
// j = -2, -1, 1, 2.  Its values meet the closed form to single precision;
// its beta derivative is that of the interpolant, since the closed form's
// one carries the error of the rational erfc times coefficient derivatives
// of order 1 / (beta - c)^2.
struct IkedaCarpenterPeak {
  int count = 0;
  IkedaCarpenter part[4];
  double weight[4] = {0.0, 0.0, 0.0, 0.0};
  double dweight[4] = {0.0, 0.0, 0.0, 0.0};  // d weight / d beta
};

IkedaCarpenterPeak ikeda_carpenter_peak(double alpha, double beta, double h, double kappa, double lambda) {
  constexpr double band = 1.0e-2;
  IkedaCarpenterPeak pk;
  const double k = ic_spread;
  const double centres[3] = {alpha * (1.0 - k), alpha, alpha * (1.0 + k)};
  double c = 0.0;
  for (double ci : centres) {
    if (ci != 0.0 && std::abs(beta - ci) < band * std::abs(ci)) c = ci;
  }
  if (c == 0.0) {
    pk.count = 1;
    pk.part[0] = ikeda_carpenter_setup(alpha, beta, h, kappa, lambda);
    pk.weight[0] = 1.0;
    return pk;
  }
  const double x = (beta / c - 1.0) / band;
  const double nodes[4] = {-2.0, -1.0, 1.0, 2.0};
  pk.count = 4;
  for (int j = 0; j < 4; ++j) {
    double w = 1.0;
    for (int i = 0; i < 4; ++i) {
      if (i != j) w *= (x - nodes[i]) / (nodes[j] - nodes[i]);
    }
    pk.weight[j] = w;
    double dw = 0.0;  // d w / d x, x = (beta / c - 1) / band
    for (int l = 0; l < 4; ++l) {
      if (l == j) continue;
      double t = 1.0 / (nodes[j] - nodes[l]);
      for (int i = 0; i < 4; ++i) {
        if (i != j && i != l) t *= (x - nodes[i]) / (nodes[j] - nodes[i]);
      }
      dw += t;
    }
    pk.dweight[j] = dw / (band * c);
    pk.part[j] = ikeda_carpenter_setup(alpha, c * (1.0 + band * nodes[j]), h, kappa, lambda);
  }
  return pk;
}

inline double ikeda_carpenter_eval(const IkedaCarpenterPeak& pk, double dt, double eta, bool lorentz,
                                   DerivTOF* deriv) {
  if (pk.count == 1) return ikeda_carpenter_point(pk.part[0], dt, eta, lorentz, deriv);
  double value = 0.0;
  if (deriv) *deriv = DerivTOF{};
  for (int j = 0; j < pk.count; ++j) {
    DerivTOF dj;
    const double vj = ikeda_carpenter_point(pk.part[j], dt, eta, lorentz, deriv ? &dj : nullptr);
    value += pk.weight[j] * vj;
    if (deriv) {
      for (int i = 0; i < 7; ++i) deriv->v[i] += i == 1 ? pk.dweight[j] * vj : pk.weight[j] * dj.v[i];
    }
  }
  return value;
}

// The set-up of the last Ikeda-Carpenter peak: the single-point routine is
// called point after point through one peak, so its set-up (exponential of
// R, coefficients, up to four parts near a pole) is made once per peak.
// Keyed on the bit patterns of everything the set-up depends on.
struct IkedaCarpenterMemo {
  bool valid = false;
  std::uint32_t key[4] = {0, 0, 0, 0};  // alpha, beta, H, kappa
  std::uint64_t lambda = 0;
  IkedaCarpenterPeak peak;
};
IkedaCarpenterMemo ic_memo;

const IkedaCarpenterPeak& ikeda_carpenter_memo(float alfa, float beta, float gamma, float kappa, double lambda) {
  const std::uint32_t key[4] = {std::bit_cast<std::uint32_t>(alfa), std::bit_cast<std::uint32_t>(beta),
                                std::bit_cast<std::uint32_t>(gamma), std::bit_cast<std::uint32_t>(kappa)};
  const std::uint64_t lk = std::bit_cast<std::uint64_t>(lambda);
  if (!ic_memo.valid || !std::equal(key, key + 4, ic_memo.key) || ic_memo.lambda != lk) {
    ic_memo.peak = ikeda_carpenter_peak(alfa, beta, gamma, kappa, lambda);
    std::copy(key, key + 4, ic_memo.key);
    ic_memo.lambda = lk;
    ic_memo.valid = true;
  }
  return ic_memo.peak;
}

}  // namespace

// ---- Error functions ----------------------------------------------------------

double derfcc(double x) {
  const double a = std::abs(x);
  const double t = 1.0 / (1.0 + 0.5 * a);
  const double r =
      t * std::exp(-a * a - 1.26551223 +
                   t * (1.00002368 +
                        t * (0.37409196 +
                             t * (0.09678418 +
                                  t * (-0.18628806 +
                                       t * (0.27886807 +
                                            t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277)))))))));
  return x >= 0.0 ? r : 2.0 - r;
}

float erfcc(float x) {
  const float a = std::abs(x);
  const float t = 1.0f / (1.0f + 0.5f * a);
  const float r =
      t * std::exp(-a * a - 1.26551223f +
                   t * (1.00002368f +
                        t * (0.37409196f +
                             t * (0.09678418f +
                                  t * (-0.18628806f +
                                       t * (0.27886807f +
                                            t * (-1.13520398f +
                                                 t * (1.48851587f + t * (-0.82215223f + t * 0.17087277f)))))))));
  return x >= 0.0f ? r : 2.0f - r;
}

double derfccp(double x) { return -1.128379167096 * std::exp(-x * x); }

float erfccp(float x) { return -1.1283792f * std::exp(-x * x); }

// exp(x^2) erfc(x).  Below 26, where erfc(x) is still a normal number, the
// C library's erfc times exp(x^2), with x^2 split exactly into x2 + e
// (x2 rounded, e its rounding error) so that the exponential carries no
// rounding of the square.  From 26 on the asymptotic expansion DLMF 7.12.1,
// erfcx(x) ~ (1 / (x sqrt(pi))) sum_m (-1)^m (2m-1)!! / (2x^2)^m, whose
// ninth term is below 3e-21 there.
double derfcx(double x) {
  if (x < 0.0) return 2.0 * std::exp(x * x) - derfcx(-x);
  if (x < 26.0) {
    const double x2 = x * x;
    const double e = std::fma(x, x, -x2);
    return std::exp(x2) * (1.0 + e) * std::erfc(x);
  }
  const double v = 0.5 / (x * x);
  double term = 1.0, sum = 1.0;
  for (int n = 1; n <= 8; ++n) {
    term *= -(2.0 * n - 1.0) * v;
    sum += term;
  }
  return sum / (x * sqrt_pi);
}

// exp(z) E1(z), r = |z|.
//  1. Power series E1(z) = -gamma - ln z - sum_{n>=1} (-z)^n / (n n!)
//     (DLMF 6.6.2), summed as z sum_j t_j, t_0 = 1,
//     t_j = -t_{j-1} j z / (j+1)^2, up to 150 terms, for r <= 10, or
//     r < 20 on the left half-plane.
//  2. Otherwise the continued fraction (DLMF 6.9.1) of 120 levels taken
//     from the bottom, t = n / (1 + n / (z + t)), n = 120 ... 1, and
//     1 / (z + t); on the negative real axis (|Im z| <= 1e-9) i pi exp(z)
//     is subtracted.
std::complex<double> expi_e1(std::complex<double> z) {
  const double r = std::abs(z);
  if (r == 0.0) return {1.0e300, 0.0};
  if (r <= 10.0 || (r < 20.0 && z.real() <= 0.0)) {
    cdouble sum = 1.0, term = 1.0;
    for (int j = 1; j <= 150; ++j) {
      const double jp = j + 1.0;
      term = -term * static_cast<double>(j) * z / (jp * jp);
      sum += term;
      if (std::abs(term) <= 1.0e-15 * std::abs(sum)) break;
    }
    return std::exp(z) * (-euler_gamma - std::log(z) + z * sum);
  }
  cdouble t = 0.0;
  for (int n = 120; n >= 1; --n) {
    const double dn = n;
    t = dn / (1.0 + dn / (z + t));
  }
  cdouble result = 1.0 / (z + t);
  if (z.real() <= 0.0 && std::abs(z.imag()) <= 1.0e-9) result -= cdouble(0.0, pi) * std::exp(z);
  return result;
}

// ---- Shapes ---------------------------------------------------------------------

void tof_jorgensen(float dt, float alfa, float beta, float sigma, float& tof_theta, Deriv_TOF_Type* deriv) {
  const Jorgensen p = jorgensen_setup(alfa, beta, sigma);
  const double x = dt;
  const JorgensenTerms t = jorgensen_terms(p, x);
  tof_theta = static_cast<float>(t.omega);
  if (!deriv) return;
  const JorgensenDeriv d = jorgensen_deriv(p, t, x);
  deriv->dt = static_cast<float>(d.dt);
  deriv->alfa = static_cast<float>(d.a);
  deriv->beta = static_cast<float>(d.b);
  deriv->sigma = static_cast<float>(d.s);
  // dH/ds for H = sqrt(8 ln 2 s): the width derivative.
  deriv->gamma = static_cast<float>(2.0 * d.s * std::sqrt(p.w.s * inv_8ln2));
}

void tof_jorgensen_vondreele(float dt, float alfa, float beta, float gamma, float eta, float& tof_theta,
                             Deriv_TOF_Type* deriv) {
  const double h = gamma;
  const double e = eta;
  const double x = dt;
  const Jorgensen p = jorgensen_setup(alfa, beta, h * h * inv_8ln2);
  const bool lorentz = TOF_Lorentzian_Active;
  if (!deriv) {
    tof_theta = static_cast<float>(jorgensen_vondreele_value(p, x, h, e, lorentz));
    return;
  }
  const JorgensenTerms t = jorgensen_terms(p, x);
  const JorgensenDeriv d = jorgensen_deriv(p, t, x);
  const double gh = h * inv_8ln2 * 2.0 * d.s;  // d/dH through s = H^2 / (8 ln 2)
  double value, ddt, da, db, dh, deta;
  if (lorentz) {
    const JorgensenLorentz l = jorgensen_lorentz(p, x, h, true);
    value = (1.0 - e) * t.omega + e * l.omega;
    ddt = (1.0 - e) * d.dt + e * l.dt;
    da = (1.0 - e) * d.a + e * l.a;
    db = (1.0 - e) * d.b + e * l.b;
    dh = (1.0 - e) * gh + e * l.h;
    deta = l.omega - t.omega;
  } else {
    value = t.omega;
    ddt = d.dt;
    da = d.a;
    db = d.b;
    dh = gh;
    deta = 0.0;
  }
  tof_theta = static_cast<float>(value);
  deriv->dt = static_cast<float>(ddt);
  deriv->alfa = static_cast<float>(da);
  deriv->beta = static_cast<float>(db);
  deriv->gamma = static_cast<float>(dh);
  deriv->eta = static_cast<float>(deta);
  deriv->sigma = static_cast<float>(dh / (inv_4ln2 * h));
}

void tof_ikeda_carpenter(float dt, float lambda1, float alfa, float beta, float gamma, float eta, float kappa,
                         float lambda2, float& tof_theta, Deriv_TOF_Type* deriv) {
  const double lambda = static_cast<double>(lambda1) * static_cast<double>(lambda2);
  const IkedaCarpenterPeak& pk = ikeda_carpenter_memo(alfa, beta, gamma, kappa, lambda);
  DerivTOF d;
  tof_theta = static_cast<float>(ikeda_carpenter_eval(pk, dt, eta, TOF_Lorentzian_Active, deriv ? &d : nullptr));
  if (!deriv) return;
  deriv->alfa = static_cast<float>(d.v[0]);
  deriv->beta = static_cast<float>(d.v[1]);
  deriv->dt = static_cast<float>(d.v[2]);
  deriv->sigma = static_cast<float>(d.v[3]);
  deriv->gamma = static_cast<float>(d.v[4]);
  deriv->eta = static_cast<float>(d.v[5]);
  deriv->kappa = static_cast<float>(d.v[6]);
}

// ---- Values of one peak over many points ---------------------------------

int tof_jorgensen_values(float alfa, float beta, float sigma, std::span<const float> dt, std::span<float> values) {
  const int n = static_cast<int>(std::min(dt.size(), values.size()));
  const Jorgensen p = jorgensen_setup(alfa, beta, sigma);
  for (int i = 0; i < n; ++i) values[i] = static_cast<float>(jorgensen_terms(p, dt[i]).omega);
  return n;
}

int tof_jorgensen_vondreele_values(float alfa, float beta, float gamma, float eta, std::span<const float> dt,
                                   std::span<float> values) {
  const int n = static_cast<int>(std::min(dt.size(), values.size()));
  const double h = gamma;
  const Jorgensen p = jorgensen_setup(alfa, beta, h * h * inv_8ln2);
  const bool lorentz = TOF_Lorentzian_Active;
  for (int i = 0; i < n; ++i) values[i] = static_cast<float>(jorgensen_vondreele_value(p, dt[i], h, eta, lorentz));
  return n;
}

int tof_ikeda_carpenter_values(float lambda1, float alfa, float beta, float gamma, float eta, float kappa,
                               float lambda2, std::span<const float> dt, std::span<float> values) {
  const int n = static_cast<int>(std::min(dt.size(), values.size()));
  const double lambda = static_cast<double>(lambda1) * static_cast<double>(lambda2);
  const IkedaCarpenterPeak pk = ikeda_carpenter_peak(alfa, beta, gamma, kappa, lambda);
  const bool lorentz = TOF_Lorentzian_Active;
  for (int i = 0; i < n; ++i) values[i] = static_cast<float>(ikeda_carpenter_eval(pk, dt[i], eta, lorentz, nullptr));
  return n;
}

}  // namespace korv
