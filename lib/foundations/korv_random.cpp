#include "korv_random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

bool Random_Error_Flag = false;
std::string Random_Error_Message(150, ' ');

void init_err_random() { clear_error(Random_Error_Flag, Random_Error_Message); }

namespace {

void set_random_error(std::string_view text) { set_error(Random_Error_Flag, Random_Error_Message, text); }

constexpr float tiny = std::numeric_limits<float>::min();     // 1.1754944e-38
constexpr float largest = std::numeric_limits<float>::max();  // 3.4028235e38
constexpr float two_pi = 6.2831855f;
constexpr float pi_sp = 3.1415927f;
constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();

// ---------------------------------------------------------------------------
// Uniform source

// Stream of the module's generator (the increment of the reference default
// stream, 1442695040888963407 = 2 * 721347520444481703 + 1).
constexpr std::uint64_t module_stream = 721347520444481703ULL;

Pcg32 make_generator(const std::array<int, uniform_seed_size>& seed) {
  const std::uint64_t s = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[0])) << 32) |
                          static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed[1]));
  Pcg32 g;
  g.seed(s, module_stream);
  return g;
}

Pcg32 generator = make_generator({0, 0});
std::function<float()> uniform_hook;

// One uniform draw: the top 24 bits of a 32-bit output, exact in single precision.
inline float draw() {
  if (uniform_hook) return uniform_hook();
  return static_cast<float>(generator.next() >> 8) * 0x1p-24f;
}

// A uniform drawn until it is positive.
inline float draw_positive() {
  float u = draw();
  while (u <= 0.0f) u = draw();
  return u;
}

// Rounding to the nearest integer, halves away from zero; saturates at the
// integer range (NaN gives 0).
int nint_sat(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return int_max;
  if (x <= -2147483648.0) return int_min;
  return static_cast<int>(std::lround(x));
}

// Truncation toward zero, saturating as nint_sat.
int int_sat(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return int_max;
  if (x <= -2147483648.0) return int_min;
  return static_cast<int>(x);
}

}  // namespace

void Pcg32::seed(std::uint64_t initstate, std::uint64_t initseq) {
  state = 0;
  inc = (initseq << 1) | 1u;
  next();
  state += initstate;
  next();
}

std::uint32_t Pcg32::next() {
  // LCG step, then the XSH-RR permutation of the old state (O'Neill 2014, 6.3.1).
  const std::uint64_t old = state;
  state = old * 6364136223846793005ULL + inc;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<std::uint32_t>(old >> 59);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void seed_uniform_source(const std::array<int, uniform_seed_size>& seed) { generator = make_generator(seed); }

float random_uniform() { return draw(); }

void set_uniform_source(std::function<float()> f) { uniform_hook = std::move(f); }

namespace {

// Reads count integers in free format from unit: items separated by blanks,
// tabs or commas, over as many records as needed; a slash ends the input.
bool read_free_integers(int unit, int count, std::vector<int>& values) {
  values.clear();
  std::string line;
  while (static_cast<int>(values.size()) < count) {
    if (io::read_line(unit, line) != io::io_ok) return false;
    size_t i = 0;
    while (i < line.size() && static_cast<int>(values.size()) < count) {
      const char c = line[i];
      if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '/') return false;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '/' &&
             line[j] != '\r')
        ++j;
      const std::string item = line.substr(i, j - i);
      size_t k = 0;
      if (item[0] == '+' || item[0] == '-') k = 1;
      if (k == item.size()) return false;
      long long v = 0;
      for (; k < item.size(); ++k) {
        if (item[k] < '0' || item[k] > '9') return false;
        v = v * 10 + (item[k] - '0');
        if (v > 2147483648LL) return false;
      }
      if (item[0] == '-') v = -v;
      if (v > int_max || v < int_min) return false;
      values.push_back(static_cast<int>(v));
      i = j;
    }
  }
  return true;
}

}  // namespace

void seed_random_numbers(std::optional<int> inp, std::optional<int> out) {
  const int iu = inp.value_or(io::stdin_unit);
  const int ou = out.value_or(io::stdout_unit);
  constexpr int k = uniform_seed_size;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%2d", k);
  io::write_line(ou, std::string(" Enter ") + buf + " integers for random no. seeds: ");
  std::vector<int> seeds;
  if (!read_free_integers(iu, k, seeds)) {
    set_random_error("The random no. seeds could not be read");
    return;
  }
  // Echo: seven seeds to a line in fields of 10.
  std::string rec = " Random no. seeds: ";
  for (int i = 0; i < k; ++i) {
    if (i > 0 && i % 7 == 0) {
      io::write_line(ou, rec);
      rec.clear();
    }
    std::snprintf(buf, sizeof buf, "%10d", seeds[static_cast<size_t>(i)]);
    rec += buf;
  }
  io::write_line(ou, rec);
  std::array<int, k> s{};
  std::copy(seeds.begin(), seeds.end(), s.begin());
  seed_uniform_source(s);
}

// ---------------------------------------------------------------------------
// Normal, exponential, Weibull, Cauchy

void random_normal(float& fn_val) {
  // Leva (1992): a point (u, v) of the ratio-of-uniforms region, with the
  // quadratic inner and outer bounds around the acceptance curve.
  constexpr float s = 0.449871f, t = -0.386595f, a = 0.19600f, b = 0.25472f;
  constexpr float r1 = 0.27597f, r2 = 0.27846f;
  float u = 0.0f, v = 0.0f;
  for (;;) {
    u = draw();
    v = draw();
    v = 1.7156f * (v - 0.5f);
    const float x = u - s;
    const float y = std::fabs(v) - t;
    const float q = x * x + y * (a * y - b * x);
    if (u <= 0.0f) continue;  // v / u would be infinite
    if (q < r1) break;        // inside the inner bound
    if (q > r2) continue;     // outside the outer bound
    if (v * v < -4.0f * std::log(u) * u * u) break;
  }
  fn_val = v / u;
}

void random_normal_by_method(int method, float& fn_val) {
  if (method == 2) {
    // Box-Muller; u1 = 0 would give an infinite radius.
    const float u1 = draw_positive();
    const float u2 = draw();
    fn_val = std::sqrt(-2.0f * std::log(u1)) * std::cos(two_pi * u2);
  } else if (method == 3) {
    // Kinderman-Monahan ratio of uniforms: accept x = v/u when u^2 <= exp(-x^2/2).
    float u = 0.0f, x = 0.0f;
    for (;;) {
      u = draw();
      const float v = draw();
      x = (2.0f * v - 1.0f) * 0.8577639f;
      if (u <= 0.0f) continue;  // x / u would be infinite
      if (-std::log(u) >= 0.25f * x * x / (u * u)) break;
    }
    fn_val = x / u;
  }
}

void random_exponential(float& fn_val) { fn_val = -std::log(draw_positive()); }

void random_Weibull(float a, float& fn_val) { fn_val = std::pow(-std::log(draw_positive()), 1.0f / a); }

void random_Cauchy(float& fn_val) {
  float a1 = 0.0f, a2 = 0.0f;
  do {
    a1 = 2.0f * draw() - 1.0f;
    a2 = 2.0f * draw() - 1.0f;
  } while (std::fabs(a2) < tiny || a1 * a1 + a2 * a2 >= 1.0f);
  fn_val = a1 / a2;
}

// ---------------------------------------------------------------------------
// Gamma, chi-square, beta, Student's t

namespace {

struct GammaAboveOne {
  bool ready = false;
  float b = 0, g = 0;
} gamma_above;

struct GammaBelowOne {
  bool ready = false;
  float a = 0, p = 0, c = 0, uf = 0, d = 0;
} gamma_below;

}  // namespace

void random_gamma_above_one(float s, bool first, float& fn_val) {
  init_err_random();
  if (!(s > 1.0f) || !std::isfinite(s)) {
    set_random_error("Impermissible Shape Parameter Value");
    return;
  }
  GammaAboveOne& k = gamma_above;
  if (first || !k.ready) {
    k.b = s - 1.0f;
    k.g = std::sqrt(3.0f * s - 0.75f);
    k.ready = true;
  }
  // Best (1978): a t-like proposal y around the mode b, with a squeeze.
  for (;;) {
    const float u = draw();
    const float w = u * (1.0f - u);
    if (w <= 0.0f) continue;
    const float y = (u - 0.5f) * k.g / std::sqrt(w);
    const float x = k.b + y;
    if (x <= 0.0f) continue;
    const float v = draw();
    const float z = 64.0f * v * v * w * w * w;
    if (z <= 0.0f || x - 2.0f * y * y > x * z || 2.0f * (k.b * std::log(x / k.b) - y) > std::log(z)) {
      fn_val = x;
      return;
    }
  }
}

void random_gamma_below_one(float s, bool first, float& fn_val) {
  init_err_random();
  if (!(s > 0.0f) || !(s < 1.0f)) {
    set_random_error("Shape Parameter Value Outside Permitted Range");
    return;
  }
  GammaBelowOne& k = gamma_below;
  if (first || !k.ready) {
    k.ready = false;
    if (s < tiny) {
      set_random_error("Shape Parameter Value Too Small");
      return;
    }
    k.a = 1.0f - s;
    k.p = k.a / (k.a + s * std::exp(-k.a));
    k.c = 1.0f / s;
    k.uf = k.p * std::pow(tiny / k.a, s);
    k.d = k.a * std::log(k.a);
    k.ready = true;
  }
  // Best (1983): x^(s-1) on [0, a] with probability p, an exponential tail
  // beyond a otherwise; the rejection exponent w is tested with two squeezes.
  for (;;) {
    float r = draw();
    if (r >= 1.0f) continue;
    float x = 0.0f, w = 0.0f;
    if (r > k.p) {
      x = k.a - std::log((1.0f - r) / (1.0f - k.p));
      w = k.a * std::log(x) - k.d;
    } else if (r > k.uf) {
      x = k.a * std::pow(r / k.p, k.c);
      w = x;
    } else {
      fn_val = 0.0f;
      return;
    }
    r = draw();
    if (1.0f - r <= w && r > 0.0f) {
      if (r * (w + 1.0f) >= 1.0f) continue;
      if (-std::log(r) <= w) continue;
    }
    fn_val = x;
    return;
  }
}

void random_gamma(float s, bool first, float& fn_val) {
  init_err_random();
  if (!(s > 0.0f) || !std::isfinite(s)) {
    set_random_error("Shape Parameter Value Must Be Positive");
    return;
  }
  if (s > 1.0f) {
    random_gamma_above_one(s, first, fn_val);
  } else if (s < 1.0f) {
    random_gamma_below_one(s, first, fn_val);
  } else {
    random_exponential(fn_val);
  }
}

void random_chi_square(int ndf, bool first, float& fn_val) {
  init_err_random();
  if (ndf <= 0) {
    set_random_error("Shape Parameter Value Must Be Positive");
    return;
  }
  float g = 0.0f;
  random_gamma(0.5f * static_cast<float>(ndf), first, g);
  if (!Random_Error_Flag) fn_val = 2.0f * g;
}

namespace {

struct BetaConstants {
  bool ready = false;
  bool swap = false;
  float rho = 0, alpha = 0, delta = 0, gamma = 0, d = 0;
} beta_k;

}  // namespace

void random_beta(float aa, float bb, bool first, float& fn_val) {
  init_err_random();
  if (!(aa > 0.0f) || !(bb > 0.0f) || !std::isfinite(aa) || !std::isfinite(bb)) {
    set_random_error("Impermissible Shape Parameter Value(s)");
    return;
  }
  BetaConstants& k = beta_k;
  if (first || !k.ready) {
    const float A = std::min(aa, bb);
    const float B = std::max(aa, bb);
    k.swap = aa < bb;
    k.rho = B / A;
    k.alpha = A + B;
    if (A > 1.0f) {
      k.delta = std::sqrt((2.0f * A * B - k.alpha) / (k.alpha - 2.0f));
      k.d = 1.0f;
    } else {
      k.delta = A;
      k.d = 1.0f / (1.0f + std::pow(B / (largest * A), A));
    }
    k.gamma = B + k.delta;
    k.ready = true;
  }
  // Cheng (1978) BA: v = ln(u1/(1-u1))/delta gives w = rho e^v, x = w/(1+w),
  // a Beta(B, A) deviate when ln(u1^2 u2) <= t; two squeezes first.
  float x = 0.0f;
  for (;;) {
    const float u1 = draw();
    const float u2 = draw();
    if (u1 < tiny) continue;
    const float z = u2 * u1 * u1;
    if (z <= 0.0f) continue;
    if (u1 < k.d) {
      const float v = std::log(u1 / (1.0f - u1)) / k.delta;
      const float w = k.rho * std::exp(v);
      const float t = k.alpha * std::log((1.0f + k.rho) / (1.0f + w)) - 1.3862944f + k.gamma * v;
      x = w / (1.0f + w);
      if (z - 1.0f <= t) break;
      if (z - z * t > 1.0f) continue;
      if (std::log(z) <= t) break;
    } else {
      if (4.0f * z <= std::pow(1.0f + 1.0f / k.rho, k.alpha)) {
        x = 1.0f;
        break;
      }
    }
  }
  fn_val = k.swap ? 1.0f - x : x;
}

namespace {

struct StudentConstants {
  int m = 0;  // degrees of freedom of the kept constants; 0: none kept
  float s = 0, c = 0, a = 0, f = 0, b = 0;
} student_k;

}  // namespace

void random_Student_t(int m, float& fn_val) {
  init_err_random();
  if (m <= 0) {
    set_random_error("Impermissible Degrees Of Freedom");
    return;
  }
  StudentConstants& k = student_k;
  if (m != k.m) {
    k.s = static_cast<float>(m);
    k.c = -0.25f * (k.s + 1.0f);
    k.a = 4.0f / std::pow(1.0f + 1.0f / k.s, k.c);
    k.f = 16.0f / k.a;
    k.b = m > 1 ? std::pow((k.s + 1.0f) / (k.s - 1.0f), k.c) * std::sqrt(2.0f * k.s / (k.s - 1.0f)) : 1.0f;
    k.m = m;
  }
  // Ratio of uniforms: v = x/u accepted when u <= (1 + v^2/s)^(-(s+1)/4);
  // the tangent squeeze v^2 <= 5 - a u accepts most points at once.  The
  // quick rejection (3 + v^2) u > f bounds the acceptance region only for
  // m >= 3: for m = 1 and 2, (3 + v^2) u grows without bound along the
  // region's edge as u -> 0 and would cut off the heavy tails.
  const bool quick_reject = m >= 3;
  float v = 0.0f;
  for (;;) {
    const float u = draw_positive();
    v = (2.0f * draw() - 1.0f) * k.b / u;
    const float v2 = v * v;
    if (v2 <= 5.0f - k.a * u) break;
    if (quick_reject && (3.0f + v2) * u > k.f) continue;
    if (u <= std::pow(1.0f + v2 / k.s, k.c)) break;
  }
  fn_val = v;
}

// ---------------------------------------------------------------------------
// Multivariate normal, generalized inverse Gaussian

void random_multivariate_normal(int n, const Array1<float>& h, const Array1<float>& vcm, Array1<float>& d, bool first,
                                Array1<float>& x, int& ier) {
  init_err_random();
  if (n < 1) {
    set_random_error("Size Of Vector Is Non Positive");
    return;
  }
  const long long packed = static_cast<long long>(n) * (n + 1) / 2;
  if (h.size() < n || x.size() < n || vcm.size() < packed || d.size() < packed) {
    set_random_error("Arrays Too Small For The Size Of Vector");
    return;
  }
  // 1-based views of the arguments (whatever their lower bounds).
  const float* hv = h.data();
  float* xv = x.data();
  float* dv = d.data();
  auto V = [&](int i, int j) { return vcm.data()[(i - 1) + static_cast<long long>(j) * (j - 1) / 2]; };  // i <= j
  auto col = [n](int j) { return static_cast<long long>(j - 1) * n - static_cast<long long>(j - 1) * (j - 2) / 2; };
  auto L = [&](int i, int j) -> float& { return dv[col(j) + (i - j)]; };  // i >= j

  if (first) {
    // Cholesky factor vcm = L L^T, column by column.  A zero pivot is
    // accepted only when the rest of its column is zero too (a degenerate but
    // valid variance); otherwise the matrix is not positive semi-definite.
    for (int j = 1; j <= n; ++j) {
      float v = V(j, j);
      for (int k = 1; k < j; ++k) v -= L(j, k) * L(j, k);
      if (!(v >= 0.0f)) {
        ier = 1;
        return;
      }
      const float piv = std::sqrt(v);
      L(j, j) = piv;
      for (int i = j + 1; i <= n; ++i) {
        float r = V(j, i);
        for (int k = 1; k < j; ++k) r -= L(j, k) * L(i, k);
        if (piv > 0.0f) {
          L(i, j) = r / piv;
        } else if (r == 0.0f) {
          L(i, j) = 0.0f;
        } else {
          ier = 1;
          return;
        }
      }
    }
  }
  ier = 0;
  for (int i = 1; i <= n; ++i) xv[i - 1] = hv[i - 1];
  for (int j = 1; j <= n; ++j) {
    float z = 0.0f;
    random_normal(z);
    for (int i = j; i <= n; ++i) xv[i - 1] += L(i, j) * z;
  }
}

namespace {

struct InverseGaussianConstants {
  bool ready = false;
  float g = 0, q = 0, cr = 0, f = 0;
} gig_k;

}  // namespace

void random_inverse_Gaussian(float h, float b, bool first, float& fn_val) {
  init_err_random();
  if (!(h >= 0.0f) || !(b > 0.0f) || !std::isfinite(h) || !std::isfinite(b)) {
    set_random_error("Impermissible Distribution Parameter Values");
    return;
  }
  InverseGaussianConstants& k = gig_k;
  if (first || !k.ready) {
    // Dagpunar (1989): the bounding rectangle of the ratio-of-uniforms region
    // of the density x^(h-1) exp(-b (x + 1/x)/2), from the modes ym of
    // sqrt(f) and xm of x^2 f.
    k.ready = false;
    if (h > 4.611685743549481e18f * b) {
      set_random_error("The Ratio H:B Is Too Small");
      return;
    }
    float e = h + 1.0f;
    const float ym = (std::sqrt(e * e + b * b) - e) / b;
    if (ym < tiny) {
      set_random_error("The Value Of B Is Too Small");
      return;
    }
    e = h - 1.0f;
    const float xm = (std::sqrt(b * b + e * e) + e) / b;
    k.g = (h - 1.0f) / 2.0f;
    k.q = -0.25f * b;
    k.cr = std::pow(xm * ym, -h / 2.0f) * std::exp(0.25f * b * (1.0f / xm + xm - ym - 1.0f / ym)) * std::sqrt(xm / ym);
    if (k.cr < tiny) {
      set_random_error("The Value Of H Is Too Large");
      return;
    }
    k.f = -k.g * std::log(xm) - k.q * (1.0f / xm + xm);
    k.ready = true;
  }
  float x = 0.0f;
  for (;;) {
    const float u1 = draw_positive();
    const float u2 = draw();
    x = u2 * k.cr / u1;
    if (x <= 0.0f) continue;
    if (std::log(u1) < k.q * (1.0f / x + x) + k.f + k.g * std::log(x)) break;
  }
  fn_val = x;
}

// ---------------------------------------------------------------------------
// Poisson

void random_Poisson_product(float mu, int& ival) {
  const float g = std::exp(-mu);
  if (g >= tiny || !(mu > 0.0f)) {
    // Multiply uniforms until the product falls below e^-mu.
    float p = draw();
    int k = 0;
    while (p >= g) {
      p *= draw();
      ++k;
    }
    ival = k;
    return;
  }
  if (std::isinf(mu)) {
    ival = int_max;
    return;
  }
  // e^-mu is below the normal range of single precision, where the product
  // would underflow and never fall below it: count the same events as sums of
  // exponential spacings, -ln P <= mu (evaluated in double).
  double sum = -std::log(static_cast<double>(draw()));
  int k = 0;
  while (sum <= static_cast<double>(mu) && k < int_max) {
    sum -= std::log(static_cast<double>(draw()));
    ++k;
  }
  ival = k;
}

namespace {

// Square-root normal approximation: (sqrt(mu) + z/2)^2 - 0.33.
int poisson_sqrt_form(float mu, float z) {
  const float r = std::sqrt(mu) + 0.5f * z;
  return std::max(0, nint_sat(r * r - 0.33f));
}

int poisson_plain_form(float mu, float z) { return std::max(0, nint_sat(mu + std::sqrt(mu) * z)); }

}  // namespace

void random_Poisson(float mu, int& ival) {
  if (!(mu >= 0.0f)) {
    // A negative mean is answered with its integer part (truncated toward
    // zero, saturated at the integer range); a NaN mean with 0.
    ival = int_sat(mu);
    return;
  }
  if (mu < 30.0f) {
    random_Poisson_product(mu, ival);
    return;
  }
  if (std::isinf(mu)) {
    ival = int_max;
    return;
  }
  float z = 0.0f;
  if (mu < 87.0f) {
    random_normal_by_method(2, z);
    ival = poisson_sqrt_form(mu, z);
  } else if (mu < 500.0f) {
    random_normal_by_method(3, z);
    ival = poisson_sqrt_form(mu, z);
  } else {
    random_normal_by_method(2, z);
    ival = poisson_plain_form(mu, z);
  }
}

void random_Poisson_normal_approx(float mu, int method, int variant, int& ival) {
  if (variant > 1) return;
  if (!(mu >= 0.0f)) {
    ival = 0;
    return;
  }
  if (std::isinf(mu)) {
    ival = int_max;
    return;
  }
  float z = 0.0f;
  if (method == 2 || method == 3) random_normal_by_method(method, z);
  ival = variant <= 0 ? poisson_plain_form(mu, z) : poisson_sqrt_form(mu, z);
}

// ---------------------------------------------------------------------------
// Log-gamma and binomial probability

void log_gamma(double x, double& fn_val) {
  if (x > 0.0 || std::fabs(x - std::trunc(x)) > 2.2250738585072014e-308) {
    // Shift the argument above 10, then Stirling's series in y = z - 1/2:
    // ln Gamma(y + 1/2) = ln sqrt(2 pi) + y (ln y - 1) - 1/(24 y) + 7/(2880 y^3) - ...
    double z = x >= 0.0 ? x : 1.0 - x;
    double p = 1.0;
    while (z <= 10.0) {
      p *= z;
      z += 1.0;
    }
    const double y = z - 0.5;
    const double o = 1.0 / (y * y);
    double lg = 0.9189385332046727 - std::log(p) +
                y * (std::log(y) - 1.0 +
                     o * (-0.04166666666554424 +
                          o * (0.002430554511376954 + o * (-0.0007685928044064347 + o * 0.0005660478426014386))));
    // Reflection for negative x: Gamma(x) Gamma(1 - x) = pi / sin(pi x).
    if (x < 0.0) lg = std::log(3.141592653589793 / std::fabs(std::sin(3.141592653589793 * x))) - lg;
    fn_val = lg;
  } else {
    fn_val = 0.0;
  }
}

void binomial_probability(int n, float p, int r, float& fn_val) {
  if (r < 0 || r > n) {
    fn_val = 0.0f;
    return;
  }
  double a = 0.0, b = 0.0, c = 0.0;
  log_gamma(static_cast<double>(n) + 1.0, a);
  log_gamma(static_cast<double>(r) + 1.0, b);
  log_gamma(static_cast<double>(n - r) + 1.0, c);
  double s = a - b - c;
  // 0 ln 0 counts as 0: a certain outcome at p = 0 or p = 1 has probability 1.
  if (r > 0) s += static_cast<double>(r) * static_cast<double>(std::log(p));
  if (n - r > 0) s += static_cast<double>(n - r) * static_cast<double>(std::log(1.0f - p));
  fn_val = static_cast<float>(std::exp(s));
}

// ---------------------------------------------------------------------------
// Binomial

namespace {

struct BinomialModeConstants {
  bool ready = false;
  int n = 0, m = 0;
  float pm = 0, r = 0;
} binmode_k;

}  // namespace

void random_binomial_from_mode(int n, float p, bool first, int& ival) {
  BinomialModeConstants& k = binmode_k;
  if (first || !k.ready) {
    k.n = std::max(n, 0);
    k.m = std::clamp(int_sat(static_cast<double>(p * static_cast<float>(k.n + 1))), 0, k.n);
    binomial_probability(k.n, p, k.m, k.pm);
    k.r = p / (1.0f - p);
    k.ready = true;
  }
  const int nn = k.n;
  float u = draw() - k.pm;
  if (u < 0.0f) {
    ival = k.m;
    return;
  }
  // Walk away from the mode, one step down and one step up in turn.
  float pd = k.pm, pu = k.pm;
  int lo = k.m, hi = k.m;
  for (;;) {
    bool moved = false;
    if (lo > 0) {
      pd = pd * static_cast<float>(lo) / (static_cast<float>(nn - lo + 1) * k.r);
      --lo;
      u -= pd;
      if (u < 0.0f) {
        ival = lo;
        return;
      }
      moved = true;
    }
    if (hi < nn) {
      ++hi;
      pu = pu * k.r * static_cast<float>(nn - hi + 1) / static_cast<float>(hi);
      u -= pu;
      if (u < 0.0f) {
        ival = hi;
        return;
      }
      moved = true;
    }
    if (!moved) break;
  }
  // Rounding left u non-negative past both ends: the mode.
  ival = k.m;
}

namespace {

struct BinomialConstants {
  bool ready = false;
  int n = 0;
  bool is_fixed = false;  // every deviate is fixed (n <= 0, p <= 0, p >= 1)
  int fixed = 0;
  bool upper = false;  // p > 0.5: draw for 1 - p and return n - deviate
  bool inversion = true;
  float pp = 0, q = 0, qn = 0, s = 0, g = 0;
  int m = 0;
  float xm = 0, npq = 0, p1 = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;
} bin_k;

// Stirling correction term of the BTPE acceptance test.
float stirling_term(float t) {
  const float t2 = t * t;
  return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / t2) / t2) / t2) / t2) / t / 166320.0f;
}

void binomial_setup(int n, float p) {
  BinomialConstants& k = bin_k;
  k = BinomialConstants{};
  k.ready = true;
  k.n = n;
  if (n <= 0 || !(p > 0.0f)) {
    // q^n >= 1: the deviate for p' is 0, so n - 0 for p above 1/2.
    k.is_fixed = true;
    k.fixed = n < 0 && p > 0.5f ? n : 0;
    return;
  }
  if (p >= 1.0f) {
    k.is_fixed = true;
    k.fixed = n;
    return;
  }
  k.upper = p > 0.5f;
  k.pp = std::min(p, 1.0f - p);
  k.q = 1.0f - k.pp;
  const float np = static_cast<float>(n) * k.pp;
  k.s = k.pp / k.q;
  k.g = k.s * static_cast<float>(n + 1);
  if (np <= 30.0f) {
    k.inversion = true;
    k.qn = std::pow(k.q, static_cast<float>(n));
    return;
  }
  // BTPE set-up: triangle (p1), parallelograms (p2), exponential tails (p3, p4).
  k.inversion = false;
  const float ffm = np + k.pp;
  k.m = int_sat(ffm);
  k.xm = static_cast<float>(k.m) + 0.5f;
  k.npq = np * k.q;
  k.p1 = static_cast<float>(int_sat(2.195f * std::sqrt(k.npq) - 4.6f * k.q)) + 0.5f;
  k.xl = k.xm - k.p1;
  k.xr = k.xm + k.p1;
  k.c = 0.134f + 20.5f / (15.3f + static_cast<float>(k.m));
  float al = (ffm - k.xl) / (ffm - k.xl * k.pp);
  k.xll = al * (1.0f + 0.5f * al);
  al = (k.xr - ffm) / (k.xr * k.q);
  k.xlr = al * (1.0f + 0.5f * al);
  k.p2 = k.p1 * (1.0f + 2.0f * k.c);
  k.p3 = k.p2 + k.c / k.xll;
  k.p4 = k.p3 + k.c / k.xlr;
}

int binomial_inversion() {
  const BinomialConstants& k = bin_k;
  for (;;) {
    float u = draw();
    if (u < k.qn) return 0;
    float pr = k.qn;
    for (int i = 1; i <= 110; ++i) {
      u -= pr;
      pr *= k.g / static_cast<float>(i) - k.s;
      if (u < pr) return i;
    }
  }
}

int binomial_btpe() {
  const BinomialConstants& k = bin_k;
  const int n = k.n;
  for (;;) {
    const float u = k.p4 * draw();
    float v = draw();
    int ix = 0;
    if (u <= k.p1) {
      // Triangular region: accepted at once.
      return int_sat(k.xm - k.p1 * v + u);
    }
    if (u <= k.p2) {
      // Parallelograms.
      const float x = k.xl + (u - k.p1) / k.c;
      v = v * k.c + 1.0f - std::fabs(k.xm - x) / k.p1;
      if (v > 1.0f || v <= 0.0f) continue;
      ix = int_sat(x);
    } else if (u <= k.p3) {
      // Left exponential tail; v = 0 lies infinitely far out.
      if (v <= 0.0f) continue;
      ix = int_sat(k.xl + std::log(v) / k.xll);
      if (ix < 0) continue;
      v = v * (u - k.p2) * k.xll;
    } else {
      // Right exponential tail.
      if (v <= 0.0f) continue;
      ix = int_sat(k.xr - std::log(v) / k.xlr);
      if (ix > n) continue;
      v = v * (u - k.p3) * k.xlr;
    }
    // Acceptance: explicit ratio of probabilities near the mode or far out,
    // otherwise the squeeze on ln v and the Stirling bound.
    const int m = k.m;
    const float d = std::fabs(static_cast<float>(ix) - static_cast<float>(m));
    if (d <= 20.0f || d >= k.npq / 2.0f - 1.0f) {
      float f = 1.0f;
      if (m < ix) {
        for (int i = m + 1; i <= ix; ++i) f *= k.g / static_cast<float>(i) - k.s;
      } else if (m > ix) {
        for (int i = ix + 1; i <= m; ++i) f /= k.g / static_cast<float>(i) - k.s;
      }
      if (v <= f) return ix;
      continue;
    }
    const float amaxp = (d / k.npq) * ((d * (d / 3.0f + 0.625f) + 0.16666667f) / k.npq + 0.5f);
    const float ynorm = -d * d / (2.0f * k.npq);
    const float alv = std::log(v);
    if (alv < ynorm - amaxp) return ix;
    if (alv > ynorm + amaxp) continue;
    const float x1 = static_cast<float>(ix) + 1.0f;
    const float f1 = static_cast<float>(m) + 1.0f;
    const float z = static_cast<float>(n) + 1.0f - static_cast<float>(m);
    const float w = static_cast<float>(n) - static_cast<float>(ix) + 1.0f;
    const float bound = k.xm * std::log(f1 / x1) + (static_cast<float>(n - m) + 0.5f) * std::log(z / w) +
                        static_cast<float>(ix - m) * std::log(w * k.pp / (x1 * k.q)) + stirling_term(f1) +
                        stirling_term(z) + stirling_term(x1) + stirling_term(w);
    if (alv <= bound) return ix;
  }
}

}  // namespace

void random_binomial(int n, float p, bool first, int& ival) {
  if (first || !bin_k.ready) binomial_setup(n, p);
  const BinomialConstants& k = bin_k;
  if (k.is_fixed) {
    // The inversion would draw one uniform, always below q^n >= 1, and stop.
    static_cast<void>(draw());
    ival = k.fixed;
    return;
  }
  const int ix = k.inversion ? binomial_inversion() : binomial_btpe();
  ival = k.upper ? k.n - ix : ix;
}

// ---------------------------------------------------------------------------
// Negative binomial

void random_negative_binomial(float sk, float p, int& ival) {
  init_err_random();
  if (!(sk > 0.0f) || !(p > 0.0f) || !(p < 1.0f) || !std::isfinite(sk)) {
    set_random_error("impermissible distribution parameter values");
    return;
  }
  float sum = 0.0f;
  if (p > 0.7f) {
    // Whole successes as sums of geometric deviates int(ln u / ln p).
    const float lp = std::log(p);
    const double whole = std::trunc(static_cast<double>(sk));
    for (double i = 1.0; i <= whole; i += 1.0) {
      const float u = draw_positive();
      sum += std::trunc(std::log(u) / lp);
    }
    sk = static_cast<float>(static_cast<double>(sk) - whole);
  }
  if (!(sk <= -87.3365478515625f / std::log(1.0f - p))) {
    set_random_error(" P Is Too Large For This Value Of Sk");
    return;
  }
  // Inversion from 0 with P(x) = P(x-1) p (sk + x - 1) / x.  Rounding of the
  // sum can leave u above the whole remaining tail; the walk then ends where
  // the falling probabilities leave the normal range (a subnormal P times p
  // can round back to itself, so waiting for 0 would never end).
  float pk = std::pow(1.0f - p, sk);
  float u = draw();
  float x = 0.0f;
  while (u >= pk) {
    x += 1.0f;
    u -= pk;
    const float next = pk * p * sk / x;
    sk += 1.0f;
    if (next < pk && next < tiny) break;
    pk = next;
  }
  ival = int_sat(sum + 0.5f + x);
}

// ---------------------------------------------------------------------------
// Von Mises

namespace {

struct VonMisesTables {
  bool ready = false;
  float k = 0;
  int nk = 0;
  float p[21] = {};      // p[1..nk]
  float theta[21] = {};  // theta[0..nk]
} vm_k;

}  // namespace

void von_Mises_integral(float theta1, float theta2, double k, float& fn_val) {
  // Six-point Gauss-Legendre rule (Abramowitz and Stegun, Table 25.4).
  static constexpr double xi[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  static constexpr double wi[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};
  const double mid = (static_cast<double>(theta1) + static_cast<double>(theta2)) / 2.0;
  const double half = (static_cast<double>(theta2) - static_cast<double>(theta1)) / 2.0;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    sum += wi[i] * (std::exp(k * std::cos(mid + half * xi[i])) + std::exp(k * std::cos(mid - half * xi[i])));
  fn_val = static_cast<float>(half * sum);
}

void random_von_Mises(float k, bool first, float& fn_val) {
  init_err_random();
  VonMisesTables& t = vm_k;
  if (first || !t.ready) {
    t.ready = false;
    if (!(k >= 0.0f) || !(2.0f * k + 1.0f < 21.0f)) {
      set_random_error("Error in argument k for random_von_Mises");
      return;
    }
    t.k = k;
    t.nk = int_sat(2.0f * k + 1.0f);
    t.theta[0] = 0.0f;
    if (k > 0.5f) {
      // Interval bounds where k (1 - cos theta) passes 1, 2, ...
      for (int j = 1; j < t.nk; ++j) t.theta[j] = std::acos(1.0f - static_cast<float>(j) / k);
      t.theta[t.nk] = pi_sp;
      float sum = 0.0f;
      for (int j = 1; j <= t.nk; ++j) {
        von_Mises_integral(t.theta[j - 1], t.theta[j], static_cast<double>(k), t.p[j]);
        sum += t.p[j];
      }
      for (int j = 1; j <= t.nk; ++j) t.p[j] /= sum;
    } else {
      t.nk = 1;
      t.p[1] = 1.0f;
      t.theta[1] = pi_sp;
    }
    t.ready = true;
  }
  const float kk = t.k;
  // 1. The interval.
  float u = draw();
  int j = 1;
  for (; j <= t.nk; ++j) {
    u -= t.p[j];
    if (u < 0.0f) break;
  }
  if (j > t.nk) j = t.nk;
  // 2. The position inside it, from the part of u left over.
  float r = -u / t.p[j];
  for (;;) {
    // 3. Forsythe: accept theta with probability exp(-H), H in [0, 1], by
    // the parity of the length of a descending run of uniforms below H.
    const float th = t.theta[j - 1] + r * (t.theta[j] - t.theta[j - 1]);
    float hh = kk + 1.0f - static_cast<float>(j) - kk * std::cos(th);
    int count = 0;
    float w = 0.0f;
    for (;;) {
      w = draw();
      ++count;
      if (w <= hh) {
        hh = w;
      } else {
        break;
      }
    }
    if (count % 2 == 1) {
      // 4. The sign from the unused part of the last uniform.
      fn_val = (w - hh) / (1.0f - hh) < 0.5f ? -th : th;
      return;
    }
    r = draw();
  }
}

// ---------------------------------------------------------------------------
// Permutations

void random_permutation(Array1<int>& order, int n) {
  if (n > order.size()) {
    set_random_error("Array Too Small For The Permutation");
    return;
  }
  int* o = order.data();  // o[i - 1] is order(i)
  for (int i = 1; i <= n; ++i) o[i - 1] = i;
  for (int i = n; i >= 2; --i) {
    const int j = int_sat(draw() * static_cast<float>(i) + 1.0f);
    if (j < i) std::swap(o[i - 1], o[j - 1]);
  }
}

}  // namespace korv
