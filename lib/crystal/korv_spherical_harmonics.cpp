// Real and cubic spherical harmonics, spherical Bessel functions, Slater-type
// radial integrals.
#include "korv_spherical_harmonics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {

bool SpHarm_Error_Flag = false;
std::string SpHarm_Error_Message(150, ' ');

// pikout_lj_cubic calls this before anything else, so a failure left by an earlier call does not
// outlast the next one.
void init_err_spher_harm() { clear_error(SpHarm_Error_Flag, SpHarm_Error_Message); }

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double four_pi = 12.566370614359172;

// (2l+1) (l-m)! / (l+m)!, dividing by l-m+1 .. l+m in turn.
double legendre_norm_ratio(int l, int m) {
  // For l = 2, m = 1 the factors are 2 and 3, giving 5 / 6. With m = 0 the loop is empty and the
  // result is 2l+1. Dividing step by step avoids forming either factorial.
  double f = 2.0 * l + 1.0;
  for (int i = l - m + 1; i <= l + m; ++i) f /= static_cast<double>(i);
  return f;
}

// Density-normalisation factors c(l, m) = (2 - delta_l0) / integral |y_lm| dOmega,
// l, m = 0..10, for the cosine harmonics; the sine harmonics share them for
// m >= 1 and have none for m = 0 (sin 0 phi = 0).
constexpr double density_factor[11][11] = {
    {0.28209481},
    {0.65147001, 0.65146995},
    {0.65552908, 0.68646836, 0.68646848},
    {0.65613419, 0.70087814, 0.69189525, 0.71929145},
    {0.65620995, 0.70847464, 0.69879586, 0.70616263, 0.74899834},
    {0.65617182, 0.71306654, 0.70407304, 0.70547526, 0.72266090, 0.77591368},
    {0.65611044, 0.71609589, 0.70800866, 0.70703234, 0.71554820, 0.73945146, 0.80047969},
    {0.65604923, 0.71822054, 0.71099447, 0.70896553, 0.71344650, 0.72696195, 0.75586914, 0.82308122},
    {0.65599424, 0.71977973, 0.71331149, 0.71081289, 0.71311987, 0.72154721, 0.73882592, 0.77168257, 0.84402781},
    {0.65594642, 0.72096465, 0.71514836, 0.71246259, 0.71349597, 0.71902416, 0.73046522, 0.75072248, 0.78682722,
     0.86356526},
    {0.65590523, 0.72189049, 0.71663238, 0.71390416, 0.71415124, 0.71787404, 0.72590032, 0.73974367, 0.76244821,
     0.80130650, 0.88188988},
};

// A cubic harmonic: coefficients of the real harmonics y_lm of one parity.
struct CubicTerm {
  int m;
  float c;
};
// Readers stop at count, so unused entries of t are never summed. The l = 20 entry of cubic_first
// fills all six; a longer combination needs a larger t.
struct CubicCombination {
  int l;
  int p;  // +1 cosine, -1 sine harmonics
  int count;
  CubicTerm t[6];
};

// First (j = 1) and second (any other j) combination of each l; l with a
// single harmonic repeat it.
constexpr CubicCombination cubic_first[] = {
    {0, 1, 1, {{0, 1.0f}}},
    {3, -1, 1, {{2, 1.0f}}},
    {4, 1, 2, {{0, 0.7637626f}, {4, 0.6454972f}}},
    {6, 1, 2, {{0, 0.35355338f}, {4, -0.9354144f}}},
    {7, -1, 2, {{2, 0.7359801f}, {6, 0.6770032f}}},
    {8, 1, 3, {{0, 0.7180703f}, {4, 0.3818813f}, {8, 0.5818433f}}},
    {9, -1, 2, {{2, 0.4330127f}, {6, -0.9013878f}}},
    {10, 1, 3, {{0, 0.41142535f}, {4, -0.586302f}, {8, -0.6978389f}}},
    {12, 1, 4, {{0, 0.69550264f}, {4, 0.31412554f}, {8, 0.34844953f}, {12, 0.54422796f}}},
    {14, 1, 4, {{0, 0.44009644f}, {4, -0.45768183f}, {8, -0.4911323f}, {12, -0.59634846f}}},
    {16, 1, 5, {{0, 0.6813617f}, {4, 0.275868f}, {8, 0.29048988f}, {12, 0.32756975f}, {16, 0.5176454f}}},
    {18, 1, 5, {{0, 0.45791513f}, {4, -0.38645598f}, {8, -0.40209463f}, {12, -0.43746594f}, {16, -0.5365715f}}},
    {20, 1, 6,
     {{0, 0.671415f}, {4, 0.2498262f}, {8, 0.25782847f}, {12, 0.27469334f}, {16, 0.31248918f}, {20, 0.49719957f}}},
};
constexpr CubicCombination cubic_second[] = {
    {0, 1, 1, {{0, 1.0f}}},
    {3, -1, 1, {{2, 1.0f}}},
    {4, 1, 2, {{0, 0.7637626f}, {4, 0.6454972f}}},
    {6, 1, 2, {{2, 0.8291562f}, {6, -0.559017f}}},
    {7, -1, 2, {{2, 0.7359801f}, {6, 0.6770032f}}},
    {8, 1, 3, {{0, 0.7180703f}, {4, 0.3818813f}, {8, 0.5818433f}}},
    {9, -1, 2, {{4, 0.8416254f}, {8, -0.5400617f}}},
    {10, 1, 3, {{2, 0.8020157f}, {6, 0.15728822f}, {10, -0.5762215f}}},
    {12, 1, 3, {{4, 0.5589794f}, {8, -0.8062675f}, {12, 0.193584f}}},
    {14, 1, 4, {{0, 0.44009644f}, {4, -0.45768183f}, {8, -0.4911323f}, {12, -0.59634846f}}},
    {16, 1, 4, {{4, 0.6370482f}, {8, -0.32999033f}, {12, -0.64798075f}, {16, 0.25572816f}}},
    {18, 1, 4, {{4, 0.1487275f}, {8, -0.63774604f}, {12, 0.72334164f}, {16, -0.21894515f}}},
    {20, 1, 5, {{4, 0.6629954f}, {8, -0.11295259f}, {12, -0.4273844f}, {16, -0.5281043f}, {20, 0.29347435f}}},
};

// The pointer refers to a static table, so the caller does not own it. It is null for an l without
// a combination, which both cubic harmonic functions turn into 0.
const CubicCombination* cubic_combination(int l, int j) {
  const CubicCombination* table = j == 1 ? cubic_first : cubic_second;
  // The bound 13 is the length of both tables. Adding an l means extending both of them and this
  // number.
  for (int i = 0; i < 13; ++i) {
    if (table[i].l == l) return &table[i];
  }
  return nullptr;
}

// count must equal the number of pairs filled in, since the copy and the printed list in
// pikout_lj_cubic both run to it. The two text lines are printed as they stand.
struct CubicGroup {
  const char* symbol;
  const char* label;
  const char* count_line;
  int count;
  int pairs[11][2];
};

// Each pair is an (l, j) that Cubic_Harmonic accepts. Groups with an inversion centre, m3 and m3m,
// hold even l alone, because a harmonic changes sign as (-1)^l under inversion.
constexpr CubicGroup cubic_groups[] = {
    {"23", " => Allowed cubic harmonics for point group < T, 23 >", " => Eleven coefficients", 11,
     {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {6, 2}, {7, 1}, {8, 1}, {9, 1}, {9, 2}, {10, 1}, {10, 2}}},
    {"m3", " => Allowed cubic harmonics for point group < Th, m3 >", " => Seven coefficients", 7,
     {{0, 1}, {4, 1}, {6, 1}, {6, 2}, {8, 1}, {10, 1}, {10, 2}}},
    {"432", " => Allowed cubic harmonics for point group < O, 432 >", " => Six coefficients", 6,
     {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 2}, {10, 1}}},
    {"-43m", " => Allowed cubic harmonics for point group < Td, -43m >", " => Eight coefficients", 8,
     {{0, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
    {"m3m", " => Allowed cubic harmonics for point group < Oh, m3m >", " => Five coefficients", 5,
     {{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}},
};

// Safe truncation of a secant step to an order.
int order_of(double v, int fallback) {
  // Two equal residuals in start_order divide by zero. Returning the fallback, which is the
  // current order, then ends the iteration. The clamp below keeps the conversion to int within
  // range.
  if (!std::isfinite(v)) return fallback;
  v = std::clamp(v, -1.0e9, 1.0e9);
  return static_cast<int>(v);
}

// Secant iteration of the start-order estimators: the order n where
// Bessel_Envelope(n, a) reaches target, from n0 and n0 + 5.
int start_order(double a, int n0, double target) {
  // Bessel_Envelope divides by n and takes its logarithm, so a secant step that lands below 1 is
  // evaluated at order 1.
  auto env = [&](int n) { return Bessel_Envelope(std::max(n, 1), a) - target; };
  double f0 = env(n0);
  int n1 = n0 + 5;
  double f1 = env(n1);
  int nn = n1;
  for (int it = 0; it < 20; ++it) {
    // Secant step written with the ratio of residuals. If f1 is exactly 0 the ratio is infinite,
    // the correction vanishes and nn equals n1, which stops the loop. Otherwise 20 steps bound the
    // work.
    nn = order_of(n1 - (n1 - n0) / (1.0 - f0 / f1), n1);
    if (nn == n1) break;
    n0 = n1;
    f0 = f1;
    n1 = nn;
    f1 = env(nn);
  }
  return nn;
}

}  // namespace

// ---- Legendre functions and real harmonics --------------------------------

float Assoc_Legendre(int l, int m, float x) {
  // The range check on x also keeps the square root below real. Callers must therefore clamp a
  // cosine that rounding has pushed past 1, or they get 0.
  if (m < 0 || m > l || std::abs(x) > 1.0f) return 0.0f;
  float pmm = 1.0f;
  if (m > 0) {
    const float somx2 = std::sqrt((1.0f - x) * (1.0f + x));
    // Builds P_m^m = (-1)^m (2m-1)!! (1-x^2)^(m/2), the seed of the recurrence. For m = 2 the
    // factors -s and -3s give 3s^2.
    for (int i = 1; i <= m; ++i) pmm *= -(2.0f * i - 1.0f) * somx2;
  }
  if (l == m) return pmm;
  float pmmp1 = x * (2.0f * m + 1.0f) * pmm;
  if (l == m + 1) return pmmp1;
  float pll = 0.0f;
  // pmm and pmmp1 hold orders k-2 and k-1 at the top of each pass. For l = 2, m = 0, x = 0.5 they
  // are 1 and 0.5, and the pass gives (0.75 - 1) / 2 = -0.125.
  for (int k = m + 2; k <= l; ++k) {
    pll = (x * (2.0f * k - 1.0f) * pmmp1 - (k + m - 1.0f) * pmm) / static_cast<float>(k - m);
    pmm = pmmp1;
    pmmp1 = pll;
  }
  return pll;
}

float Real_Spher_Harm_Ang(int l, int m, int p, float theta, float phi) {
  if (m < 0 || m > l) return 0.0f;
  const float pl = Assoc_Legendre(l, m, cosd_sp(theta));
  const float mphi = static_cast<float>(m) * phi;
  const float trig = p >= 1 ? cosd_sp(mphi) : sind_sp(mphi);
  const double norm = m > 0 ? std::sqrt(legendre_norm_ratio(l, m) / two_pi) : std::sqrt((2.0 * l + 1.0) / four_pi);
  return trig * pl * static_cast<float>(norm);
}

float Real_Spher_Harm(int l, int m, int p, const Vec3f& v) {
  // Returns before v and p are looked at, so the constant harmonic needs no valid direction and
  // ignores the parity.
  if (l == 0 && m == 0) return 0.2820948f;
  if (m < 0 || m > l) return 0.0f;
  Vec3f u = v;
  const float s = v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
  // A vector already close to unit length is used unchanged. A nearly null one has no direction
  // and gives 0 instead of a division by a tiny length.
  if (std::abs(s - 1.0f) > 2.0e-5f) {
    if (s <= 1.0e-5f) return 0.0f;
    const float r = std::sqrt(s);
    for (int i = 1; i <= 3; ++i) u(i) = v(i) / r;
  }
  // A direction left as given (|v|^2 within 2e-5 of 1) or rounded in the
  // division may carry a z component just beyond +-1.
  const float ct = std::clamp(u(3), -1.0f, 1.0f);
  float phi = 0.0f;
  // On the z axis the azimuth is undefined, so phi stays 0 there. The associated functions with m
  // > 0 vanish at the poles, so the choice hardly matters.
  if (!(std::abs(1.0f - ct) < 1.0e-5f || std::abs(ct + 1.0f) < 1.0e-5f)) phi = std::atan2(u(2), u(1));
  const float mphi = static_cast<float>(m) * phi;
  const float trig = p >= 1 ? std::cos(mphi) : std::sin(mphi);
  const float pl = Assoc_Legendre(l, m, ct);
  float norm;
  if (m != 0) {
    // the ratio leaves the single-precision range for large m (41/40! at l = m = 20)
    norm = static_cast<float>(std::sqrt(legendre_norm_ratio(l, m) / 2.0) / 1.7724539);
  } else {
    norm = std::sqrt(2.0f * l + 1.0f) / 3.5449078f;
  }
  return trig * pl * norm;
}

double Spher_Harm_Density_Factor(int l, int m, int q) {
  if (l < 0 || l > 10 || m < 0 || m > l || q < 1 || q > 2) return 0.0;
  // The table has one column per m for both parities, and its m = 0 entries belong to the cosine
  // harmonic. The sine case must be caught before the lookup.
  if (q == 2 && m == 0) return 0.0;
  return density_factor[l][m];
}

float Real_Spher_Harm_L10(int l, int m, int p, const Vec3f& v) {
  if (l < 0 || l > 10 || m < 0 || m > l || m > 10) return 0.0f;
  const int q = p == 1 ? 1 : (p <= 0 ? 2 : p);
  if (q > 2) return 0.0f;
  // For l = 0 this is 0.2820948 * 0.28209481 = 0.0796, or 1/(4 pi), which integrates to 1 over the
  // sphere.
  return Real_Spher_Harm(l, m, p, v) * static_cast<float>(Spher_Harm_Density_Factor(l, m, q));
}

// ---- Cubic harmonics ------------------------------------------------------------

float Cubic_Harmonic(int l, int j, const Vec3f& v) {
  const CubicCombination* k = cubic_combination(l, j);
  if (!k) return 0.0f;
  float sum = 0.0f;
  // Real_Spher_Harm normalises v for each term, so any length will do. For l = 4, v along z leaves
  // just the m = 0 term, 0.7638 * 0.8463 = 0.646. Along x the two terms give 0.242 + 0.404, the
  // same value, as cubic symmetry requires.
  for (int i = 0; i < k->count; ++i) sum += k->t[i].c * Real_Spher_Harm(l, k->t[i].m, k->p, v);
  return sum;
}

float Cubic_Harmonic_Ang(int l, int j, float theta, float phi) {
  // The combinations for l = 12 to 20 are reachable through Cubic_Harmonic but not from polar
  // angles.
  if (l > 10) return 0.0f;
  const CubicCombination* k = cubic_combination(l, j);
  if (!k) return 0.0f;
  float sum = 0.0f;
  for (int i = 0; i < k->count; ++i) sum += k->t[i].c * Real_Spher_Harm_Ang(l, k->t[i].m, k->p, theta, phi);
  return sum;
}

void pikout_lj_cubic(std::string_view group, Array2<int>& lj, int& count, std::optional<int> unit) {
  init_err_spher_harm();
  const CubicGroup* g = nullptr;
  for (const CubicGroup& c : cubic_groups) {
    if (text_equal(group, c.symbol)) g = &c;
  }
  if (!g) {
    set_error(SpHarm_Error_Flag, SpHarm_Error_Message, " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
    return;
  }
  // With fewer than two rows a pair cannot be stored, so the capacity counts as 0 and the call
  // ends with count = 0 and the error set.
  const int capacity = lj.rows() >= 2 ? lj.cols() : 0;
  const int stored = std::min(g->count, capacity);
  for (int i = 1; i <= stored; ++i) {
    lj(1, i) = g->pairs[i - 1][0];
    lj(2, i) = g->pairs[i - 1][1];
  }
  count = stored;
  if (stored < g->count) {
    set_error(SpHarm_Error_Flag, SpHarm_Error_Message, " Too small lj array passed to subroutine: pikout_lj_cubic ");
  }
  if (unit && *unit >= 1) {
    io::write_line(*unit, g->label);
    io::write_line(*unit, g->count_line);
    std::string line;
    // The printed list runs over the group's full count, not over stored, so it is complete even
    // when lj was too short. Each pair takes ten characters, such as "  ( 10  2)".
    for (int i = 0; i < g->count; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "  (%3d%3d)", g->pairs[i][0], g->pairs[i][1]);
      line += buf;
    }
    io::write_line(*unit, line);
  }
}

// ---- Radial functions -------------------------------------------------------------

// I_n = integral r^(n+2) e^{-zeta r} j_l(k r) dr: I_{l-1} = l! (2k)^l / D^(l+1),
// I_l = (2l+2) l! (2k)^l zeta / D^(l+2), D = k^2 + zeta^2, and upwards
// I_n = [2 zeta (n+1) I_{n-1} - (n+l+1)(n-l) I_{n-2}] / D.
float Slater_Bessel_Integral(int n, int l, float zeta, float k) {
  // The recurrence starts from n = l-1 and n = l, so a smaller n has no seed. The integral itself
  // converges for zeta > 0.
  if (n < -1 || l < 0 || n < l - 1) return 0.0f;
  const double z = zeta, kk = k;
  const double d = kk * kk + z * z;
  const double f = factorial_dp(l);
  double t = 1.0;
  // t becomes (2k/D)^l without forming the two powers separately. With k = 0 it is 0 for l > 0, as
  // j_l(0) is, and 1 for l = 0.
  for (int i = 0; i < l; ++i) t *= 2.0 * kk / d;
  double i0 = f * t / d;
  if (n == l - 1) return static_cast<float>(i0);
  double i1 = (2.0 * l + 2.0) * f * t * z / (d * d);
  for (int np = l + 1; np <= n; ++np) {
    // For l = 0, zeta = 1, k = 0 the seeds are 1 and 2, and n = 1 gives 2*2*2 - 2*1*1 = 6, which
    // is the integral of r^3 exp(-r).
    const double i2 = (2.0 * z * (np + 1.0) * i1 - (np + l + 1.0) * (np - l) * i0) / d;
    i0 = i1;
    i1 = i2;
  }
  return static_cast<float>(i1);
}

double Bessel_Envelope(int n, double x) {
  // Needs n >= 1. For n = 10, x = 1 it gives 0.90 + 8.66 = 9.56, so J_10(1) is near 10^-9.6.
  return 0.5 * std::log10(6.28 * n) - n * std::log10(1.36 * x / n);
}

int Bessel_Start_Magnitude(double x, int mp) {
  const double a = std::abs(x);
  return start_order(a, static_cast<int>(1.1 * a) + 1, mp);
}

int Bessel_Start_Precision(double x, int n, int mp) {
  const double a = std::abs(x);
  const double h = 0.5 * mp;
  const double e = Bessel_Envelope(n, a);
  // If J_n is not yet small, the start is the order where the envelope reaches mp. Otherwise the
  // target is mp/2 beyond the envelope at n, searched from n: for n = 10, x = 1, mp = 15 it is 7.5
  // + 9.56. Ten further orders are added as a margin.
  if (h >= e) return start_order(a, static_cast<int>(1.1 * a) + 1, mp) + 10;
  return start_order(a, n, h + e) + 10;
}

void Sph_Bessel_Jn(int n, double x, int& nm, std::span<double> sj, std::span<double> dj) {
  // The shorter span sets the limit. If either is empty, n becomes negative and nm = -1 reports
  // that nothing was written.
  const int capacity = static_cast<int>(std::min(sj.size(), dj.size())) - 1;
  n = std::min(n, capacity);
  if (n < 0) {
    nm = -1;
    return;
  }
  // The closed forms divide by x, so the limits at 0 are set directly: j_0 = 1, and j_1' = 1/3
  // because j_1 behaves as x/3. The other values are 0.
  if (std::abs(x) <= 1.0e-30) {
    nm = n;
    for (int k = 0; k <= n; ++k) sj[k] = dj[k] = 0.0;
    sj[0] = 1.0;
    if (n >= 1) dj[1] = 1.0 / 3.0;
    return;
  }
  const double s0 = std::sin(x) / x;
  const double s1 = (s0 - std::cos(x)) / x;
  sj[0] = s0;
  if (n >= 1) sj[1] = s1;
  dj[0] = (std::cos(x) - std::sin(x) / x) / x;
  if (n < 2) {
    nm = n;
  } else {
    int m = Bessel_Start_Magnitude(x, 200);
    // Orders beyond the one where the function falls to about 10^-200 are dropped from nm, and
    // their array entries stay untouched. nm is kept at 1 or more.
    if (m < n) {
      nm = std::max(m, 1);
    } else {
      nm = n;
      m = Bessel_Start_Precision(x, n, 15);
    }
    // The loop must begin at nm or above, or some sj up to nm would not be written and at1 could
    // stay 0.
    m = std::max(m, nm);
    // j_k = (2k+3)/x j_{k+1} - j_{k+2}, downwards from an arbitrary small
    // start; the ratios are right, the scale is fixed by j_0 or j_1.
    double f0 = 0.0, f1 = 1.0e-100, at0 = 0.0, at1 = 0.0;
    for (int k = m; k >= 0; --k) {
      const double f = (2.0 * k + 3.0) * f1 / x - f0;
      if (k <= nm) sj[k] = f;
      if (k == 1) at1 = f;
      if (k == 0) at0 = f;
      f0 = f1;
      f1 = f;
    }
    // Scaling by the larger of j_0 and j_1 avoids dividing by a value near a zero. At x = pi, j_0
    // vanishes while j_1 = 1/pi, so j_1 is used.
    const double c = std::abs(s0) > std::abs(s1) ? s0 / at0 : s1 / at1;
    for (int k = 0; k <= nm; ++k) sj[k] *= c;
  }
  // Uses j_k' = j_(k-1) - (k+1) j_k / x, so it must follow the scaling. dj[0] has no lower
  // neighbour and was set in closed form above.
  for (int k = 1; k <= nm; ++k) dj[k] = sj[k - 1] - (k + 1.0) * sj[k] / x;
}

}  // namespace korv
