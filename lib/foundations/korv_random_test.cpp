#include "korv_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {
namespace korv_random_test {

constexpr double pi = 3.141592653589793;

// ---------------------------------------------------------------------------
// Helpers

// Feeds chosen uniforms to the module for the life of the object; running
// out of them throws, so a routine that draws more than expected fails.
class FedUniforms {
 public:
  explicit FedUniforms(std::vector<float> v) : v_(std::move(v)) {
    set_uniform_source([this]() -> float {
      if (i_ >= v_.size()) throw std::runtime_error("uniform feed exhausted");
      return v_[i_++];
    });
  }
  ~FedUniforms() { set_uniform_source({}); }
  size_t used() const { return i_; }

 private:
  std::vector<float> v_;
  size_t i_ = 0;
};

// Upper 1e-4 point of the chi-square distribution with df degrees of freedom
// (Wilson-Hilferty cube-root normal approximation, good to about 1% for df >= 5).
double chi2_critical(int df) {
  const double z = 3.7190;  // upper 1e-4 point of the standard normal
  const double a = 2.0 / (9.0 * df);
  return df * std::pow(1.0 - a + z * std::sqrt(a), 3.0);
}

// The sample mean must lie within 5 standard errors of the true mean, and the
// sample variance within 5 of its own standard errors, sqrt((m4 - s^4)/N)
// with the sample fourth central moment m4 (asymptotic variance of s^2).
// A correct generator fails either with probability below 1e-6.
void expect_moments(const std::vector<double>& x, double mean, double var) {
  const double n = static_cast<double>(x.size());
  double m = 0.0;
  for (double v : x) m += v;
  m /= n;
  double s2 = 0.0, m4 = 0.0;
  for (double v : x) {
    const double d = v - m;
    s2 += d * d;
    m4 += d * d * d * d;
  }
  s2 /= n - 1.0;
  m4 /= n;
  EXPECT_NEAR(m, mean, 5.0 * std::sqrt(var / n)) << "sample mean";
  if (!std::isnan(var)) {
    EXPECT_NEAR(s2, var, 5.0 * std::sqrt(std::max(m4 - s2 * s2, 0.0) / n)) << "sample variance";
  }
}

// Chi-square test of a continuous sample by the probability integral
// transform: F(x) is uniform, counted in 20 equal bins.
void expect_cdf_fit(const std::vector<double>& x, const std::function<double(double)>& cdf) {
  constexpr int bins = 20;
  std::vector<double> count(bins, 0.0);
  for (double v : x) {
    const double f = cdf(v);
    ASSERT_TRUE(f >= 0.0 && f <= 1.0) << "cdf " << f << " at " << v;
    count[static_cast<size_t>(std::min(bins - 1, static_cast<int>(f * bins)))] += 1.0;
  }
  const double e = static_cast<double>(x.size()) / bins;
  double chi2 = 0.0;
  for (double c : count) chi2 += (c - e) * (c - e) / e;
  EXPECT_LT(chi2, chi2_critical(bins - 1)) << "chi-square of the transformed sample";
}

// Chi-square test of an integer sample against a probability mass function:
// consecutive values are grouped until each group expects at least 20 counts;
// the last group takes the upper tail.
void expect_pmf_fit(const std::vector<int>& x, const std::function<double(int)>& pmf, int kmin = 0) {
  const double n = static_cast<double>(x.size());
  std::map<int, double> counts;
  for (int v : x) counts[v] += 1.0;
  ASSERT_GE(counts.begin()->first, kmin) << "value below the support";
  std::vector<std::pair<int, double>> groups;  // (first value, probability)
  double p = 0.0, total = 0.0;
  int start = kmin;
  for (int k = kmin; total < 1.0 - 1e-12 && k < kmin + 100000; ++k) {
    const double pk = pmf(k);
    p += pk;
    total += pk;
    if (n * p >= 20.0) {
      groups.emplace_back(start, p);
      p = 0.0;
      start = k + 1;
    }
  }
  // The rest of the support joins the last group.
  groups.back().second += 1.0 - total + p;
  ASSERT_GE(groups.size(), 2u);
  double chi2 = 0.0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const int lo = groups[g].first;
    const int hi = g + 1 < groups.size() ? groups[g + 1].first : std::numeric_limits<int>::max();
    double o = 0.0;
    for (auto it = counts.lower_bound(lo); it != counts.end() && it->first < hi; ++it) o += it->second;
    const double e = n * groups[g].second;
    chi2 += (o - e) * (o - e) / e;
  }
  EXPECT_LT(chi2, chi2_critical(static_cast<int>(groups.size()) - 1)) << groups.size() << " groups";
}

// Regularised lower incomplete gamma P(s, x) by its power series
// (Abramowitz and Stegun 6.5.29).
double gamma_p(double s, double x) {
  if (x <= 0.0) return 0.0;
  double term = 1.0 / s, sum = term;
  for (int k = 1; k < 10000 && term > 1e-17 * sum; ++k) {
    term *= x / (s + k);
    sum += term;
  }
  return std::min(1.0, sum * std::exp(s * std::log(x) - x - std::lgamma(s)));
}

// Beta distribution function for integer shapes: I_x(a, b) = P(Bin(a+b-1, x) >= a).
double beta_cdf_int(int a, int b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const int n = a + b - 1;
  double s = 0.0;
  for (int j = a; j <= n; ++j)
    s += std::exp(std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) + j * std::log(x) +
                  (n - j) * std::log1p(-x));
  return std::min(1.0, s);
}

// Composite Simpson rule.
double simpson(const std::function<double(double)>& f, double a, double b, int m = 2000) {
  const double h = (b - a) / (2 * m);
  double s = f(a) + f(b);
  for (int i = 1; i < 2 * m; ++i) s += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
  return s * h / 3.0;
}

// A distribution function tabulated from a density on [lo, hi] with the
// density's independent normalisation z; linear between the nodes.
struct TabulatedCdf {
  double lo, hi, h;
  std::vector<double> f;
  TabulatedCdf(const std::function<double(double)>& pdf, double lo_, double hi_, double z, int nodes = 4000)
      : lo(lo_), hi(hi_), h((hi_ - lo_) / nodes), f(static_cast<size_t>(nodes) + 1, 0.0) {
    for (int i = 1; i <= nodes; ++i)
      f[static_cast<size_t>(i)] = f[static_cast<size_t>(i - 1)] + simpson(pdf, lo + (i - 1) * h, lo + i * h, 4) / z;
  }
  double operator()(double x) const {
    if (x <= lo) return 0.0;
    if (x >= hi) return 1.0;
    const double t = (x - lo) / h;
    const size_t i = std::min(static_cast<size_t>(t), f.size() - 2);
    return std::clamp(f[i] + (t - static_cast<double>(i)) * (f[i + 1] - f[i]), 0.0, 1.0);
  }
  double total() const { return f.back(); }
};

// Modified Bessel functions: I_n(k) by its power series, K_nu(b) by the
// integral of exp(-b cosh t) cosh(nu t) over t >= 0 (DLMF 10.25.2, 10.32.9).
double bessel_i(int order, double k) {
  double term = std::pow(k / 2.0, order) / std::tgamma(order + 1.0), sum = term;
  for (int j = 1; j < 200; ++j) {
    term *= (k / 2.0) * (k / 2.0) / (j * (j + order));
    sum += term;
  }
  return sum;
}
double bessel_k(double nu, double b) {
  return simpson([&](double t) { return std::exp(-b * std::cosh(t)) * std::cosh(nu * t); }, 0.0, 12.0, 4000);
}

template <class F>
std::vector<double> sample(int n, F draw) {
  std::vector<double> x(static_cast<size_t>(n));
  for (auto& v : x) v = draw();
  return x;
}

template <class F>
std::vector<int> sample_int(int n, F draw) {
  std::vector<int> x(static_cast<size_t>(n));
  for (auto& v : x) v = draw();
  return x;
}

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// ---------------------------------------------------------------------------
// Uniform source

TEST(RandomUniform, GeneratorMatchesPublishedSequence) {
  // First outputs of PCG32 for initstate 42, initseq 54, as printed by the
  // reference demonstration program of O'Neill (2014).
  Pcg32 g;
  g.seed(42u, 54u);
  const std::uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
  for (std::uint32_t e : expected) EXPECT_EQ(g.next(), e);
}

TEST(RandomUniform, SeedRestartsTheSequence) {
  seed_uniform_source({123, -456});
  std::vector<float> a(50), b(50), c(50);
  for (auto& v : a) v = random_uniform();
  // Deviates drawn in between do not matter: the seed alone fixes the sequence.
  float g = 0.0f;
  for (int i = 0; i < 10; ++i) random_gamma(2.5f, true, g);
  seed_uniform_source({123, -456});
  for (auto& v : b) v = random_uniform();
  seed_uniform_source({123, -455});
  for (auto& v : c) v = random_uniform();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(RandomUniform, DrawsAreMultiplesOfTwoToTheMinus24InUnitInterval) {
  seed_uniform_source({7, 7});
  const auto x = sample(40000, [] {
    const float u = random_uniform();
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(std::ldexp(u, 24), std::floor(std::ldexp(u, 24)));
    return static_cast<double>(u);
  });
  expect_moments(x, 0.5, 1.0 / 12.0);
  expect_cdf_fit(x, [](double v) { return v; });
  // Serial pairs: (u_i, u_i+1) uniform on the unit square, 10 x 10 cells.
  std::vector<double> cell(100, 0.0);
  for (size_t i = 0; i + 1 < x.size(); i += 2)
    cell[static_cast<size_t>(x[i] * 10) * 10 + static_cast<size_t>(x[i + 1] * 10)] += 1.0;
  const double e = static_cast<double>(x.size() / 2) / 100.0;
  double chi2 = 0.0;
  for (double c : cell) chi2 += (c - e) * (c - e) / e;
  EXPECT_LT(chi2, chi2_critical(99));
}

TEST(RandomUniform, SeedingDialogueReadsEchoesAndSeeds) {
  constexpr int inp = 71, out = 72;
  ASSERT_EQ(io::open_unit_text(inp, "  12345,\n -678 9\n"), io::io_ok);
  ASSERT_EQ(io::open_unit_memory(out), io::io_ok);
  init_err_random();
  seed_random_numbers(inp, out);
  EXPECT_FALSE(Random_Error_Flag);
  EXPECT_EQ(io::memory_contents(out),
            " Enter  2 integers for random no. seeds: \n Random no. seeds:      12345      -678\n");
  std::vector<float> a(20), b(20);
  for (auto& v : a) v = random_uniform();
  seed_uniform_source({12345, -678});
  for (auto& v : b) v = random_uniform();
  EXPECT_EQ(a, b);
  io::close_unit(inp);
  io::close_unit(out);
}

TEST(RandomUniform, SeedingDialogueDefaultsToUnits5And6AndKeepsSourceOnBadInput) {
  ASSERT_EQ(io::open_unit_text(io::stdin_unit, "5 x\n"), io::io_ok);
  ASSERT_EQ(io::open_unit_memory(io::stdout_unit), io::io_ok);
  seed_uniform_source({1, 2});
  const float before = random_uniform();
  seed_uniform_source({1, 2});
  init_err_random();
  seed_random_numbers();
  EXPECT_TRUE(Random_Error_Flag);
  EXPECT_EQ(io::memory_contents(io::stdout_unit), " Enter  2 integers for random no. seeds: \n");
  EXPECT_EQ(random_uniform(), before);  // the source was not reseeded
  init_err_random();
}

// ---------------------------------------------------------------------------
// Continuous distributions: moments and chi-square at fixed seeds

struct ContinuousCase {
  const char* name;
  std::function<void()> setup;  // first = true for the case's parameters
  std::function<float()> draw;
  double mean;
  double var;                         // NaN: no finite variance
  std::function<double(double)> cdf;  // empty: moments only
};

float call(const std::function<void(float&)>& f) {
  float v = std::numeric_limits<float>::quiet_NaN();
  f(v);
  return v;
}

TEST(RandomDeviates, ContinuousDistributionsMatchMomentsAndDistributionFunctions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double w07_m = std::tgamma(1.0 + 1.0 / 0.7);
  const double w07_v = std::tgamma(1.0 + 2.0 / 0.7) - w07_m * w07_m;
  auto t_pdf = [](int m) {
    const double c = std::exp(std::lgamma((m + 1) / 2.0) - std::lgamma(m / 2.0)) / std::sqrt(m * pi);
    return [m, c](double x) { return c * std::pow(1.0 + x * x / m, -(m + 1) / 2.0); };
  };
  const TabulatedCdf t5(t_pdf(5), -200.0, 200.0, 1.0, 40000);
  EXPECT_NEAR(t5.total(), 1.0, 1e-4);
  // Generalized inverse Gaussian x^(h-1) exp(-b (x + 1/x)/2): normalisation
  // 2 K_h(b), moments E x = K_(h+1)(b)/K_h(b), E x^2 = K_(h+2)(b)/K_h(b).
  auto gig_pdf = [](double h, double b) {
    return [h, b](double x) { return x <= 0.0 ? 0.0 : std::pow(x, h - 1.0) * std::exp(-0.5 * b * (x + 1.0 / x)); };
  };
  const double k15 = bessel_k(1.5, 2.0), k25 = bessel_k(2.5, 2.0), k35 = bessel_k(3.5, 2.0);
  const TabulatedCdf gig1(gig_pdf(1.5, 2.0), 0.0, 60.0, 2.0 * k15);
  EXPECT_NEAR(gig1.total(), 1.0, 1e-6);
  const double k03 = bessel_k(0.3, 0.8), k13 = bessel_k(1.3, 0.8), k23 = bessel_k(2.3, 0.8);
  const TabulatedCdf gig2(gig_pdf(0.3, 0.8), 0.0, 150.0, 2.0 * k03, 20000);
  EXPECT_NEAR(gig2.total(), 1.0, 1e-5);
  // Von Mises exp(k cos t) / (2 pi I0(k)) on [-pi, pi].
  auto vm_pdf = [](double k) { return [k](double t) { return std::exp(k * std::cos(t)); }; };
  auto vm_var = [&](double k) {
    return simpson([k](double t) { return t * t * std::exp(k * std::cos(t)); }, -pi, pi) / (2.0 * pi * bessel_i(0, k));
  };
  const TabulatedCdf vm04(vm_pdf(0.4), -pi, pi, 2.0 * pi * bessel_i(0, 0.4));
  const TabulatedCdf vm3(vm_pdf(3.0), -pi, pi, 2.0 * pi * bessel_i(0, 3.0));
  const TabulatedCdf vm97(vm_pdf(9.7), -pi, pi, 2.0 * pi * bessel_i(0, 9.7));
  EXPECT_NEAR(vm97.total(), 1.0, 1e-6);

  const std::vector<ContinuousCase> cases = {
      {"normal", {}, [] { return call([](float& v) { random_normal(v); }); }, 0.0, 1.0, normal_cdf},
      {"normal Box-Muller",
       {},
       [] { return call([](float& v) { random_normal_by_method(2, v); }); },
       0.0,
       1.0,
       normal_cdf},
      {"normal ratio of uniforms",
       {},
       [] { return call([](float& v) { random_normal_by_method(3, v); }); },
       0.0,
       1.0,
       normal_cdf},
      {"exponential",
       {},
       [] { return call([](float& v) { random_exponential(v); }); },
       1.0,
       1.0,
       [](double x) { return x <= 0 ? 0.0 : -std::expm1(-x); }},
      {"Weibull 2",
       {},
       [] { return call([](float& v) { random_Weibull(2.0f, v); }); },
       std::sqrt(pi) / 2.0,
       1.0 - pi / 4.0,
       [](double x) { return x <= 0 ? 0.0 : -std::expm1(-x * x); }},
      {"Weibull 0.7",
       {},
       [] { return call([](float& v) { random_Weibull(0.7f, v); }); },
       w07_m,
       w07_v,
       [](double x) { return x <= 0 ? 0.0 : -std::expm1(-std::pow(x, 0.7)); }},
      {"Cauchy",
       {},
       [] { return call([](float& v) { random_Cauchy(v); }); },
       0.0,
       nan,
       [](double x) { return 0.5 + std::atan(x) / pi; }},
      {"gamma 0.3",
       [] {
         float v;
         random_gamma(0.3f, true, v);
       },
       [] { return call([](float& v) { random_gamma(0.3f, false, v); }); }, 0.3, 0.3,
       [](double x) { return gamma_p(0.3, x); }},
      {"gamma 0.05",
       [] {
         float v;
         random_gamma_below_one(0.05f, true, v);
       },
       [] { return call([](float& v) { random_gamma_below_one(0.05f, false, v); }); }, 0.05, 0.05,
       [](double x) { return gamma_p(0.05, x); }},
      {"gamma 1",
       [] {
         float v;
         random_gamma(1.0f, true, v);
       },
       [] { return call([](float& v) { random_gamma(1.0f, false, v); }); }, 1.0, 1.0,
       [](double x) { return gamma_p(1.0, x); }},
      {"gamma 1.5",
       [] {
         float v;
         random_gamma_above_one(1.5f, true, v);
       },
       [] { return call([](float& v) { random_gamma_above_one(1.5f, false, v); }); }, 1.5, 1.5,
       [](double x) { return gamma_p(1.5, x); }},
      {"gamma 40",
       [] {
         float v;
         random_gamma(40.0f, true, v);
       },
       [] { return call([](float& v) { random_gamma(40.0f, false, v); }); }, 40.0, 40.0,
       [](double x) { return gamma_p(40.0, x); }},
      {"chi-square 1",
       [] {
         float v;
         random_chi_square(1, true, v);
       },
       [] { return call([](float& v) { random_chi_square(1, false, v); }); }, 1.0, 2.0,
       [](double x) { return gamma_p(0.5, x / 2.0); }},
      {"chi-square 7",
       [] {
         float v;
         random_chi_square(7, true, v);
       },
       [] { return call([](float& v) { random_chi_square(7, false, v); }); }, 7.0, 14.0,
       [](double x) { return gamma_p(3.5, x / 2.0); }},
      {"beta 2 5",
       [] {
         float v;
         random_beta(2.0f, 5.0f, true, v);
       },
       [] { return call([](float& v) { random_beta(2.0f, 5.0f, false, v); }); }, 2.0 / 7.0, 10.0 / (49.0 * 8.0),
       [](double x) { return beta_cdf_int(2, 5, x); }},
      {"beta 5 2",
       [] {
         float v;
         random_beta(5.0f, 2.0f, true, v);
       },
       [] { return call([](float& v) { random_beta(5.0f, 2.0f, false, v); }); }, 5.0 / 7.0, 10.0 / (49.0 * 8.0),
       [](double x) { return beta_cdf_int(5, 2, x); }},
      {"beta 1 3",
       [] {
         float v;
         random_beta(1.0f, 3.0f, true, v);
       },
       [] { return call([](float& v) { random_beta(1.0f, 3.0f, false, v); }); }, 0.25, 3.0 / (16.0 * 5.0),
       [](double x) { return beta_cdf_int(1, 3, x); }},
      {"beta 3 1",
       [] {
         float v;
         random_beta(3.0f, 1.0f, true, v);
       },
       [] { return call([](float& v) { random_beta(3.0f, 1.0f, false, v); }); }, 0.75, 3.0 / (16.0 * 5.0),
       [](double x) { return beta_cdf_int(3, 1, x); }},
      {"beta 0.5 0.5",
       [] {
         float v;
         random_beta(0.5f, 0.5f, true, v);
       },
       [] { return call([](float& v) { random_beta(0.5f, 0.5f, false, v); }); }, 0.5, 0.125,
       [](double x) { return x <= 0   ? 0.0
                             : x >= 1 ? 1.0
                                      : 2.0 / pi * std::asin(std::sqrt(x)); }},
      {"beta 0.4 3",
       [] {
         float v;
         random_beta(0.4f, 3.0f, true, v);
       },
       [] { return call([](float& v) { random_beta(0.4f, 3.0f, false, v); }); },
       0.4 / 3.4,
       1.2 / (3.4 * 3.4 * 4.4),
       {}},
      {"t 1",
       {},
       [] { return call([](float& v) { random_Student_t(1, v); }); },
       0.0,
       nan,
       [](double x) { return 0.5 + std::atan(x) / pi; }},
      {"t 2",
       {},
       [] { return call([](float& v) { random_Student_t(2, v); }); },
       0.0,
       nan,
       [](double x) { return 0.5 + x / (2.0 * std::sqrt(2.0 + x * x)); }},
      {"t 5",
       {},
       [] { return call([](float& v) { random_Student_t(5, v); }); },
       0.0,
       5.0 / 3.0,
       [&t5](double x) { return t5(x); }},
      {"GIG 1.5 2",
       [] {
         float v;
         random_inverse_Gaussian(1.5f, 2.0f, true, v);
       },
       [] { return call([](float& v) { random_inverse_Gaussian(1.5f, 2.0f, false, v); }); }, k25 / k15,
       k35 / k15 - (k25 / k15) * (k25 / k15), [&gig1](double x) { return gig1(x); }},
      {"GIG 0.3 0.8",
       [] {
         float v;
         random_inverse_Gaussian(0.3f, 0.8f, true, v);
       },
       [] { return call([](float& v) { random_inverse_Gaussian(0.3f, 0.8f, false, v); }); }, k13 / k03,
       k23 / k03 - (k13 / k03) * (k13 / k03), [&gig2](double x) { return gig2(x); }},
      {"von Mises 0",
       [] {
         float v;
         random_von_Mises(0.0f, true, v);
       },
       [] { return call([](float& v) { random_von_Mises(0.0f, false, v); }); }, 0.0, pi * pi / 3.0,
       [](double x) { return (x + pi) / (2.0 * pi); }},
      {"von Mises 0.4",
       [] {
         float v;
         random_von_Mises(0.4f, true, v);
       },
       [] { return call([](float& v) { random_von_Mises(0.4f, false, v); }); }, 0.0, vm_var(0.4),
       [&vm04](double x) { return vm04(x); }},
      {"von Mises 3",
       [] {
         float v;
         random_von_Mises(3.0f, true, v);
       },
       [] { return call([](float& v) { random_von_Mises(3.0f, false, v); }); }, 0.0, vm_var(3.0),
       [&vm3](double x) { return vm3(x); }},
      {"von Mises 9.7",
       [] {
         float v;
         random_von_Mises(9.7f, true, v);
       },
       [] { return call([](float& v) { random_von_Mises(9.7f, false, v); }); }, 0.0, vm_var(9.7),
       [&vm97](double x) { return vm97(x); }},
  };

  int seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed_uniform_source({2026, seed++});
    init_err_random();
    if (c.setup) c.setup();
    ASSERT_FALSE(Random_Error_Flag) << Random_Error_Message;
    const auto x = sample(20000, [&] {
      const float v = c.draw();
      EXPECT_TRUE(std::isfinite(v));
      return static_cast<double>(v);
    });
    if (!std::isnan(c.mean) && !std::isnan(c.var)) expect_moments(x, c.mean, c.var);
    if (c.cdf) expect_cdf_fit(x, c.cdf);
    EXPECT_FALSE(Random_Error_Flag);
  }
}

TEST(RandomDeviates, CauchyQuartilesAndVonMisesMeanCosine) {
  // Cauchy: median 0 and quartiles -1, 1; the fraction of |x| < 1 is 1/2.
  seed_uniform_source({3, 1});
  int inside = 0;
  constexpr int n = 20000;
  for (int i = 0; i < n; ++i) inside += std::fabs(call([](float& v) { random_Cauchy(v); })) < 1.0f;
  EXPECT_NEAR(inside / static_cast<double>(n), 0.5, 5.0 * std::sqrt(0.25 / n));
  // Von Mises: E cos(theta) = I1(k)/I0(k), E sin(theta) = 0.
  for (float k : {0.5f, 2.0f, 7.5f}) {
    SCOPED_TRACE(k);
    float v = 0.0f;
    random_von_Mises(k, true, v);
    double c = 0.0, c2 = 0.0, s = 0.0;
    for (int i = 0; i < n; ++i) {
      random_von_Mises(k, false, v);
      EXPECT_GT(v, -pi - 1e-6);
      EXPECT_LE(v, pi + 1e-6);
      c += std::cos(v);
      c2 += std::cos(v) * std::cos(v);
      s += std::sin(v);
    }
    const double mc = c / n, vc = c2 / n - mc * mc;
    EXPECT_NEAR(mc, bessel_i(1, k) / bessel_i(0, k), 5.0 * std::sqrt(vc / n));
    EXPECT_NEAR(s / n, 0.0, 5.0 * std::sqrt(0.5 / n));
  }
}

TEST(RandomDeviates, MultivariateNormalFactorAndCovariance) {
  // vcm = L L^T with L = [2 0 0; 1 2 0; 0.2 0.6 1.5], by hand.
  const Array1<float> vcm{4.0f, 2.0f, 5.0f, 0.4f, 1.4f, 2.65f};
  const Array1<float> h{1.0f, -2.0f, 0.5f};
  const float lref[6] = {2.0f, 1.0f, 0.2f, 2.0f, 0.6f, 1.5f};
  Array1<float> d(6), x(3);
  int ier = -1;
  seed_uniform_source({11, 12});
  random_multivariate_normal(3, h, vcm, d, true, x, ier);
  ASSERT_EQ(ier, 0);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(d(i), lref[i - 1], 1e-6f) << i;

  constexpr int n = 20000;
  const double cov[3][3] = {{4.0, 2.0, 0.4}, {2.0, 5.0, 1.4}, {0.4, 1.4, 2.65}};
  double sum[3] = {}, sxy[3][3] = {};
  for (int k = 0; k < n; ++k) {
    random_multivariate_normal(3, h, vcm, d, false, x, ier);
    for (int i = 0; i < 3; ++i) {
      sum[i] += x(i + 1);
      for (int j = 0; j < 3; ++j) sxy[i][j] += (x(i + 1) - h(i + 1)) * (x(j + 1) - h(j + 1));
    }
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(sum[i] / n, h(i + 1), 5.0 * std::sqrt(cov[i][i] / n));
    for (int j = 0; j < 3; ++j) {
      // Variance of a product of two centred normals: s_ii s_jj + s_ij^2.
      const double se = std::sqrt((cov[i][i] * cov[j][j] + cov[i][j] * cov[i][j]) / n);
      EXPECT_NEAR(sxy[i][j] / n, cov[i][j], 5.0 * se) << i << "," << j;
    }
  }
}

TEST(RandomDeviates, MultivariateNormalEdgeCases) {
  // n = 1 with uniforms (0.5, 0.7): the ratio-of-uniforms normal accepts
  // v = 1.7156 * 0.2 = 0.34312 at once (q = 0.0976 < r1), z = v/u = 0.68624;
  // x = h + sqrt(4) z = 2.37248.
  {
    FedUniforms f({0.5f, 0.7f});
    const Array1<float> vcm{4.0f}, h{1.0f};
    Array1<float> d(1), x(1);
    int ier = -1;
    random_multivariate_normal(1, h, vcm, d, true, x, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_NEAR(x(1), 2.37248f, 2e-5f);
  }
  // Not positive definite: ier = 1 and x untouched.
  struct Case {
    const char* what;
    std::vector<float> vcm;
    int ier;
  };
  const Case cases[] = {
      {"negative first variance", {-1.0f, 0.0f, 1.0f}, 1},        {"indefinite", {1.0f, 2.0f, 1.0f}, 1},
      {"zero variance with a covariance", {0.0f, 0.5f, 1.0f}, 1}, {"NaN", {1.0f, 0.0f, std::nanf("")}, 1},
      {"zero variance, uncorrelated", {0.0f, 0.0f, 1.0f}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed_uniform_source({5, 5});
    Array1<float> vcm(3), d(3), x{-7.0f, -7.0f};
    for (int i = 1; i <= 3; ++i) vcm(i) = c.vcm[static_cast<size_t>(i - 1)];
    const Array1<float> h{3.0f, 4.0f};
    int ier = -1;
    random_multivariate_normal(2, h, vcm, d, true, x, ier);
    EXPECT_EQ(ier, c.ier);
    if (c.ier == 1) {
      EXPECT_EQ(x(1), -7.0f);
    } else {
      EXPECT_EQ(x(1), 3.0f);  // no variance: the mean exactly
      EXPECT_TRUE(std::isfinite(x(2)));
    }
  }
  // Too small arrays: the error pair, nothing written.
  Array1<float> vcm{1.0f, 0.0f, 1.0f}, d(3), x{-7.0f};
  const Array1<float> h{0.0f, 0.0f};
  int ier = -1;
  random_multivariate_normal(2, h, vcm, d, true, x, ier);
  EXPECT_TRUE(Random_Error_Flag);
  EXPECT_EQ(ier, -1);
  EXPECT_EQ(x(1), -7.0f);
  random_multivariate_normal(0, h, vcm, d, true, x, ier);
  EXPECT_EQ(trimmed(Random_Error_Message), "Size Of Vector Is Non Positive");
  init_err_random();
}

// ---------------------------------------------------------------------------
// Discrete distributions

struct DiscreteCase {
  const char* name;
  std::function<void()> setup;  // first = true for the case's parameters
  std::function<int()> draw;
  std::function<double(int)> pmf;
  double mean, var;
  int n = 20000;
};

double poisson_pmf(double mu, int k) { return std::exp(k * std::log(mu) - mu - std::lgamma(k + 1.0)); }
double binomial_pmf(int n, double p, int k) {
  if (k < 0 || k > n) return 0.0;
  return std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) + k * std::log(p) +
                  (n - k) * std::log1p(-p));
}
double negbin_pmf(double sk, double p, int k) {
  return std::exp(std::lgamma(sk + k) - std::lgamma(sk) - std::lgamma(k + 1.0) + sk * std::log1p(-p) + k * std::log(p));
}

int icall(const std::function<void(int&)>& f) {
  int v = std::numeric_limits<int>::min();
  f(v);
  return v;
}

TEST(RandomDeviates, DiscreteDistributionsMatchMomentsAndProbabilities) {
  // From 30 on the Poisson is drawn by normal approximations, whose own
  // distributions are known exactly: k = nint((sqrt(mu) + z/2)^2 - 0.33)
  // takes k >= 1 when sqrt(k - 0.17) <= sqrt(mu) + z/2 < sqrt(k + 0.83), and
  // k = nint(mu + sqrt(mu) z) when k - 1/2 <= mu + sqrt(mu) z < k + 1/2 (all
  // below 1/2 give 0).  The square-root form has mean mu + 1/4 - 0.33 and
  // variance mu + 1/8, the plain one mean mu, variance mu (each + 1/12 for
  // the rounding).
  auto pmf_sqrt = [](double mu) {
    return [mu](int k) {
      const double r = std::sqrt(mu);
      const double hi = normal_cdf(2.0 * (std::sqrt(k + 0.83) - r));
      return k == 0 ? hi : hi - normal_cdf(2.0 * (std::sqrt(k - 0.17) - r));
    };
  };
  auto pmf_plain = [](double mu) {
    return [mu](int k) {
      const double r = std::sqrt(mu);
      const double hi = normal_cdf((k + 0.5 - mu) / r);
      return k == 0 ? hi : hi - normal_cdf((k - 0.5 - mu) / r);
    };
  };
  auto pois = [](float mu) { return [mu] { return icall([mu](int& v) { random_Poisson(mu, v); }); }; };
  auto pmf_p = [](double mu) { return [mu](int k) { return poisson_pmf(mu, k); }; };
  auto bin = [](int n, float p) {
    return [n, p] { return icall([n, p](int& v) { random_binomial(n, p, false, v); }); };
  };
  auto binm = [](int n, float p) {
    return [n, p] { return icall([n, p](int& v) { random_binomial_from_mode(n, p, false, v); }); };
  };
  auto pmf_b = [](int n, double p) { return [n, p](int k) { return binomial_pmf(n, p, k); }; };
  auto nb = [](float sk, float p) {
    return [sk, p] { return icall([sk, p](int& v) { random_negative_binomial(sk, p, v); }); };
  };
  auto pmf_nb = [](double sk, double p) { return [sk, p](int k) { return negbin_pmf(sk, p, k); }; };
  const double sq = 0.25 - 0.33, sqv = 0.125 + 1.0 / 12.0;

  const std::vector<DiscreteCase> cases = {
      {"Poisson 0.5", {}, pois(0.5f), pmf_p(0.5), 0.5, 0.5},
      {"Poisson 6", {}, pois(6.0f), pmf_p(6.0), 6.0, 6.0},
      {"Poisson 29.9", {}, pois(29.9f), pmf_p(29.9), 29.9, 29.9},
      {"Poisson 30", {}, pois(30.0f), pmf_sqrt(30.0), 30.0 + sq, 30.0 + sqv},
      {"Poisson 86.9", {}, pois(86.9f), pmf_sqrt(86.9), 86.9 + sq, 86.9 + sqv},
      {"Poisson 87", {}, pois(87.0f), pmf_sqrt(87.0), 87.0 + sq, 87.0 + sqv},
      {"Poisson 499.9", {}, pois(499.9f), pmf_sqrt(499.9), 499.9 + sq, 499.9 + sqv},
      {"Poisson 500", {}, pois(500.0f), pmf_plain(500.0), 500.0, 500.0 + 1.0 / 12.0},
      {"Poisson product 150",
       {},
       [] { return icall([](int& v) { random_Poisson_product(150.0f, v); }); },
       pmf_p(150.0),
       150.0,
       150.0,
       4000},
      {"Poisson normal approx 60, method 3, variant 0",
       {},
       [] { return icall([](int& v) { random_Poisson_normal_approx(60.0f, 3, 0, v); }); },
       pmf_plain(60.0),
       60.0,
       60.0 + 1.0 / 12.0},
      {"binomial 20 0.3",
       [] {
         int v;
         random_binomial(20, 0.3f, true, v);
       },
       bin(20, 0.3f), pmf_b(20, 0.3), 6.0, 4.2},
      {"binomial 50 0.8",
       [] {
         int v;
         random_binomial(50, 0.8f, true, v);
       },
       bin(50, 0.8f), pmf_b(50, 0.8), 40.0, 8.0},
      {"binomial 200 0.4",
       [] {
         int v;
         random_binomial(200, 0.4f, true, v);
       },
       bin(200, 0.4f), pmf_b(200, 0.4), 80.0, 48.0},
      {"binomial 100 0.5",
       [] {
         int v;
         random_binomial(100, 0.5f, true, v);
       },
       bin(100, 0.5f), pmf_b(100, 0.5), 50.0, 25.0},
      {"binomial 1000 0.9",
       [] {
         int v;
         random_binomial(1000, 0.9f, true, v);
       },
       bin(1000, 0.9f), pmf_b(1000, 0.9), 900.0, 90.0},
      {"binomial 5000 0.2",
       [] {
         int v;
         random_binomial(5000, 0.2f, true, v);
       },
       bin(5000, 0.2f), pmf_b(5000, 0.2), 1000.0, 800.0},
      {"binomial from mode 30 0.2",
       [] {
         int v;
         random_binomial_from_mode(30, 0.2f, true, v);
       },
       binm(30, 0.2f), pmf_b(30, 0.2), 6.0, 4.8},
      {"binomial from mode 200 0.7",
       [] {
         int v;
         random_binomial_from_mode(200, 0.7f, true, v);
       },
       binm(200, 0.7f), pmf_b(200, 0.7), 140.0, 42.0},
      {"negative binomial 2.5 0.4", {}, nb(2.5f, 0.4f), pmf_nb(2.5, 0.4), 2.5 * 0.4 / 0.6, 2.5 * 0.4 / 0.36},
      {"negative binomial 3.7 0.8", {}, nb(3.7f, 0.8f), pmf_nb(3.7, 0.8), 3.7 * 4.0, 3.7 * 0.8 / 0.04},
  };
  int seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seed_uniform_source({4049, seed++});
    if (c.setup) c.setup();
    init_err_random();
    const auto x = sample_int(c.n, c.draw);
    EXPECT_FALSE(Random_Error_Flag) << Random_Error_Message;
    std::vector<double> xd(x.begin(), x.end());
    expect_moments(xd, c.mean, c.var);
    expect_pmf_fit(x, c.pmf);
  }
}

TEST(RandomDeviates, PoissonBranchSeamsBelongToTheUpperBranch) {
  // Hand calculations with chosen uniforms.  Box-Muller on (0.5, 0):
  // z = sqrt(2 ln 2) = 1.1774100.  Ratio of uniforms on (0.5, 0.75):
  // x = 0.5 * 0.8577639, accepted since ln 2 >= x^2/u^2/4 = 0.184, z = 0.8577639;
  // on (0.5, 0) it is rejected (0.736 > ln 2).
  struct Case {
    float mu;
    std::vector<float> u;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      {29.99f, {0.5f, 0.0f}, 1, "product: 0.5 >= e^-mu, then 0.5 * 0 < e^-mu"},
      {30.0f, {0.5f, 0.0f}, 36, "(sqrt 30 + z/2)^2 - 0.33 = 36.4655 with Box-Muller z"},
      {86.99f, {0.5f, 0.75f}, 87, "Box-Muller z = 1.177 cos(3 pi/2) = 0: 86.99 - 0.33"},
      {87.0f, {0.5f, 0.75f}, 95, "(sqrt 87 + 0.4289)^2 - 0.33 = 94.8546 with ratio-of-uniforms z"},
      {499.99f, {0.5f, 0.0f, 0.5f, 0.75f}, 519, "ratio of uniforms rejects, then (22.3605 + 0.4289)^2 - 0.33"},
      {500.0f, {0.5f, 0.0f}, 526, "500 + sqrt(500) z = 526.33"},
      {0.0f, {0.3f}, 0, "mean 0: one uniform drawn, e^0 = 1 never reached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    FedUniforms f(c.u);
    int k = -1;
    random_Poisson(c.mu, k);
    EXPECT_EQ(k, c.expected);
    EXPECT_EQ(f.used(), c.u.size());
  }
}

TEST(RandomDeviates, PoissonOfANegativeMeanIsItsIntegerPart) {
  // random_Poisson answers a negative mean with int(mu), truncated toward
  // zero, drawing nothing; beyond the integer range the value saturates and
  // a NaN mean gives 0.  The normal approximations give 0 for such means.
  struct Case {
    float mu;
    int expected;
  };
  const Case cases[] = {{-2.7f, -2}, {-0.5f, 0}, {-3.0f, -3}, {-1e30f, std::numeric_limits<int>::min()},
                        {std::nanf(""), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mu);
    FedUniforms f({});
    int k = 12345;
    random_Poisson(c.mu, k);
    EXPECT_EQ(k, c.expected);
    EXPECT_EQ(f.used(), 0u);
    k = -1;
    random_Poisson_normal_approx(c.mu, 2, 1, k);
    EXPECT_EQ(k, 0);
  }
  // No deviate is negative for small non-negative means either.
  seed_uniform_source({9, 9});
  for (float mu : {0.0f, 1e-6f, 0.01f, 30.0f, 87.0f, 500.0f}) {
    for (int i = 0; i < 2000; ++i) {
      int k = -1;
      random_Poisson(mu, k);
      ASSERT_GE(k, 0) << mu;
    }
  }
}

TEST(RandomDeviates, ZeroUniformsNeverGiveInfiniteNormals) {
  // A zero first uniform is drawn again (Box-Muller) or rejects the pair
  // (ratio of uniforms); otherwise ln 0 and x/0 would give infinities.
  {
    FedUniforms f({0.0f, 0.5f, 0.0f});
    float z = 0.0f;
    random_normal_by_method(2, z);
    EXPECT_NEAR(z, 1.1774100f, 1e-6f);
  }
  {
    FedUniforms f({0.0f, 0.75f, 0.5f, 0.75f});
    float z = 0.0f;
    random_normal_by_method(3, z);
    EXPECT_NEAR(z, 0.8577639f, 1e-6f);
  }
  {
    FedUniforms f({0.0f, 0.5f, 0.5f, 0.7f});
    float z = 0.0f;
    random_normal(z);
    EXPECT_NEAR(z, 0.68624f, 1e-5f);
  }
  {
    float z = 42.0f;
    FedUniforms f({});
    random_normal_by_method(1, z);  // no such method: untouched, nothing drawn
    EXPECT_EQ(z, 42.0f);
  }
}

TEST(RandomDeviates, BinomialTailsRejectAZeroUniform) {
  // n = 100, p = 0.5: p1 = 8.5, p2 = 16.115, p3 = 17.474, p4 = 18.833 (by
  // hand).  A second uniform of 0 in an exponential tail is rejected; the
  // next pair (0, 0.5) falls in the triangle: int(50.5 - 8.5 * 0.5) = 46.
  for (float u1 : {0.89f, 0.96f}) {
    SCOPED_TRACE(u1);
    FedUniforms f({u1, 0.0f, 0.0f, 0.5f});
    int k = -1;
    random_binomial(100, 0.5f, true, k);
    EXPECT_EQ(k, 46);
    EXPECT_EQ(f.used(), 4u);
  }
}

TEST(RandomDeviates, BinomialLimitsAndMirror) {
  struct Case {
    int n;
    float p;
    int expected;  // -1: only the range is checked
  };
  const Case cases[] = {{10, 0.0f, 0}, {10, 1.0f, 10}, {0, 0.4f, 0}, {-3, 0.4f, 0}, {10, std::nanf(""), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    seed_uniform_source({1, 1});
    int k = -1;
    random_binomial(c.n, c.p, true, k);
    EXPECT_EQ(k, c.expected);
    k = -1;
    random_binomial_from_mode(c.n, c.p, true, k);
    EXPECT_EQ(k, c.expected);
  }
  // p = 0.8 gives n minus a deviate for 0.2: same uniforms, mirrored results.
  for (int n : {40, 400}) {
    std::vector<int> a(200), b(200);
    seed_uniform_source({8, 8});
    random_binomial(n, 0.8f, true, a[0]);
    for (auto& v : a) random_binomial(n, 0.8f, false, v);
    seed_uniform_source({8, 8});
    random_binomial(n, 0.2f, true, b[0]);
    for (auto& v : b) random_binomial(n, 0.2f, false, v);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], n - b[i]);
    // For n p' <= 30 the inversion never passes 110.
    if (n == 40) {
      EXPECT_LE(*std::max_element(b.begin(), b.end()), 110);
    }
  }
}

// With no trials, p = 0 or p = 1 the inversion still takes its uniform: q^n
// is then 1 (or more), every uniform lies below it and the deviate is 0
// (n - 0 for p = 1), so the stream moves on by one draw as for any other n, p.
TEST(RandomDeviates, BinomialDegenerateCasesTakeOneUniform) {
  struct Case {
    int n;
    float p;
    int expected;
  };
  // n = -3, p = 0.8: q^n = 0.8^-3 > 1, the deviate for p' = 0.2 is 0 and n - 0 is returned.
  const Case cases[] = {{10, 0.0f, 0}, {10, 1.0f, 10}, {0, 0.4f, 0}, {-3, 0.4f, 0}, {-3, 0.8f, -3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.p);
    for (float u : {0.0f, 0.99f}) {
      FedUniforms f({u});
      int k = -1;
      random_binomial(c.n, c.p, true, k);
      EXPECT_EQ(k, c.expected);
      EXPECT_EQ(f.used(), 1u);
    }
    FedUniforms f({0.5f, 0.5f});
    int k = -1;
    random_binomial(c.n, c.p, false, k);  // kept constants: the same
    EXPECT_EQ(k, c.expected);
    EXPECT_EQ(f.used(), 1u);
  }
}

TEST(RandomDeviates, NegativeBinomialInversionEndsWhenProbabilitiesUnderflow) {
  // A uniform just below 1 can exceed the rounded sum of the probabilities;
  // the inversion then ends where they underflow instead of running forever.
  const float top = 1.0f - 0x1p-24f;
  for (float p : {0.05f, 0.3f, 0.6f, 0.7f}) {
    for (float sk : {0.3f, 1.0f, 4.5f, 20.0f}) {
      if (sk > -87.3365478515625f / std::log(1.0f - p)) continue;
      SCOPED_TRACE(testing::Message() << "p " << p << " sk " << sk);
      FedUniforms f({top});
      int k = -1;
      random_negative_binomial(sk, p, k);
      EXPECT_GE(k, 0);
    }
  }
}

TEST(RandomDeviates, PermutationIsUniform) {
  // All 24 orders of four elements, equally often.
  seed_uniform_source({24, 24});
  std::map<std::vector<int>, double> seen;
  constexpr int n = 24000;
  Array1<int> order(4);
  for (int i = 0; i < n; ++i) {
    random_permutation(order, 4);
    seen[std::vector<int>(order.begin(), order.end())] += 1.0;
  }
  ASSERT_EQ(seen.size(), 24u);
  double chi2 = 0.0;
  for (const auto& [perm, c] : seen) {
    std::vector<int> s = perm;
    std::sort(s.begin(), s.end());
    EXPECT_EQ(s, (std::vector<int>{1, 2, 3, 4}));
    chi2 += (c - n / 24.0) * (c - n / 24.0) / (n / 24.0);
  }
  EXPECT_LT(chi2, chi2_critical(23));
  // n = 1 draws nothing; a too short array is refused.
  FedUniforms f({});
  Array1<int> one(1, 9);
  random_permutation(one, 1);
  EXPECT_EQ(one(1), 1);
  init_err_random();
  Array1<int> shortarr(2, 9);
  random_permutation(shortarr, 3);
  EXPECT_TRUE(Random_Error_Flag);
  EXPECT_EQ(shortarr(1), 9);
  init_err_random();
}

// ---------------------------------------------------------------------------
// Relations between the routines

TEST(RandomDeviates, SpecialCasesShareTheirDraws) {
  std::vector<float> a(200), b(200), c(200);
  seed_uniform_source({77, 1});
  for (auto& v : a) random_exponential(v);
  seed_uniform_source({77, 1});
  for (auto& v : b) random_gamma(1.0f, true, v);
  seed_uniform_source({77, 1});
  for (auto& v : c) random_chi_square(2, true, v);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i], b[i]);
    EXPECT_EQ(2.0f * a[i], c[i]);
  }
  // Beta(2, 5) and Beta(5, 2) share their set-up and differ by the final swap.
  seed_uniform_source({77, 2});
  for (auto& v : a) random_beta(5.0f, 2.0f, true, v);
  seed_uniform_source({77, 2});
  for (auto& v : b) random_beta(2.0f, 5.0f, true, v);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], 1.0f - a[i]);
}

TEST(RandomDeviates, FailuresSetTheErrorPairAndLeaveTheResult) {
  struct Case {
    const char* message;
    std::function<void(float&)> call;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"Impermissible Shape Parameter Value(s)", [](float& v) { random_beta(0.0f, 2.0f, true, v); }},
      {"Impermissible Shape Parameter Value(s)", [&](float& v) { random_beta(2.0f, nan, true, v); }},
      {"Shape Parameter Value Must Be Positive", [](float& v) { random_gamma(0.0f, true, v); }},
      {"Shape Parameter Value Must Be Positive", [&](float& v) { random_gamma(nan, true, v); }},
      {"Shape Parameter Value Must Be Positive", [](float& v) { random_chi_square(0, true, v); }},
      {"Impermissible Shape Parameter Value", [](float& v) { random_gamma_above_one(1.0f, true, v); }},
      {"Shape Parameter Value Outside Permitted Range", [](float& v) { random_gamma_below_one(1.0f, true, v); }},
      {"Shape Parameter Value Outside Permitted Range", [](float& v) { random_gamma_below_one(0.0f, true, v); }},
      {"Shape Parameter Value Too Small", [](float& v) { random_gamma_below_one(1e-40f, true, v); }},
      {"Shape Parameter Value Too Small", [](float& v) { random_gamma(1e-40f, true, v); }},
      {"Impermissible Distribution Parameter Values", [](float& v) { random_inverse_Gaussian(-1.0f, 1.0f, true, v); }},
      {"Impermissible Distribution Parameter Values", [](float& v) { random_inverse_Gaussian(1.0f, 0.0f, true, v); }},
      {"The Ratio H:B Is Too Small", [](float& v) { random_inverse_Gaussian(1e20f, 1.0f, true, v); }},
      {"The Value Of B Is Too Small", [](float& v) { random_inverse_Gaussian(1.0f, 1e-10f, true, v); }},
      {"Impermissible Degrees Of Freedom", [](float& v) { random_Student_t(0, v); }},
      {"Error in argument k for random_von_Mises", [](float& v) { random_von_Mises(10.0f, true, v); }},
      {"Error in argument k for random_von_Mises", [](float& v) { random_von_Mises(-0.1f, true, v); }},
      {"Error in argument k for random_von_Mises", [&](float& v) { random_von_Mises(nan, true, v); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    init_err_random();
    float v = -123.0f;
    c.call(v);
    EXPECT_TRUE(Random_Error_Flag);
    EXPECT_EQ(Random_Error_Message.size(), 150u);
    EXPECT_EQ(trimmed(Random_Error_Message), c.message);
    EXPECT_EQ(v, -123.0f);
  }
  struct IntCase {
    const char* message;
    float sk, p;
  };
  const IntCase icases[] = {
      {"impermissible distribution parameter values", 0.0f, 0.5f},
      {"impermissible distribution parameter values", 2.0f, 1.0f},
      {"impermissible distribution parameter values", 2.0f, 0.0f},
      {" P Is Too Large For This Value Of Sk", 200.0f, 0.5f},
  };
  for (const auto& c : icases) {
    SCOPED_TRACE(c.message);
    init_err_random();
    int k = -123;
    random_negative_binomial(c.sk, c.p, k);
    EXPECT_TRUE(Random_Error_Flag);
    EXPECT_EQ(trimmed(Random_Error_Message), c.message);
    EXPECT_EQ(k, -123);
  }
  // A successful call of a routine that clears the pair on entry clears it.
  float v = 0.0f;
  random_gamma(2.0f, true, v);
  EXPECT_FALSE(Random_Error_Flag);
  // Von Mises up to k < 10 is accepted (k = 9.5 needs 20 intervals).
  random_von_Mises(9.5f, true, v);
  EXPECT_FALSE(Random_Error_Flag);
}

// ---------------------------------------------------------------------------
// Log-gamma, binomial probability, von Mises integral

TEST(RandomFunctions, LogGammaMatchesKnownValues) {
  struct Case {
    double x, expected;
  };
  const double sqrt_pi = std::sqrt(pi);
  const Case cases[] = {
      {1.0, 0.0},
      {2.0, 0.0},
      {0.5, std::log(sqrt_pi)},
      {10.0, std::log(362880.0)},
      {3.5, std::log(15.0 / 8.0 * sqrt_pi)},
      {-0.5, std::log(2.0 * sqrt_pi)},
      {-1.5, std::log(4.0 / 3.0 * sqrt_pi)},
      {0.0, 0.0},
      {-1.0, 0.0},
      {-7.0, 0.0},
      {1e-3, std::lgamma(1e-3)},
      {30.25, std::lgamma(30.25)},
      {171.5, std::lgamma(171.5)},
      {-2.3, std::lgamma(-2.3)},
  };
  for (const auto& c : cases) {
    double v = 99.0;
    log_gamma(c.x, v);
    EXPECT_NEAR(v, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.x;
  }
}

TEST(RandomFunctions, BinomialProbability) {
  struct Case {
    int n;
    float p;
    int r;
    double expected;
  };
  const Case cases[] = {
      {4, 0.5f, 2, 0.375},
      {10, 0.3f, 3, 120.0 * 0.027 * std::pow(0.7, 7)},
      {5, 0.2f, 0, std::pow(0.8, 5)},
      {5, 0.2f, 5, std::pow(0.2, 5)},
      {6, 0.0f, 0, 1.0},
      {6, 0.0f, 2, 0.0},
      {6, 1.0f, 6, 1.0},
      {6, 1.0f, 5, 0.0},
      {6, 0.4f, 7, 0.0},
      {6, 0.4f, -1, 0.0},
  };
  for (const auto& c : cases) {
    float v = -1.0f;
    binomial_probability(c.n, c.p, c.r, v);
    EXPECT_NEAR(v, c.expected, 2e-6 * std::max(c.expected, 1e-3)) << c.n << " " << c.p << " " << c.r;
  }
}

TEST(RandomFunctions, VonMisesIntegral) {
  // Over (0, pi) the integral of exp(k cos t) is pi I0(k) (DLMF 10.32.1).
  // The six-point rule is exact for k = 0 and, for k = 1 over (0, pi), within
  // its error term (pi^13 (6!)^4 / (13 (12!)^3) f^(12), about 1e-5 here);
  // over a short interval it is exact to single precision.
  struct Case {
    float a, b;
    double k, expected, rel;
  };
  const Case cases[] = {
      {0.0f, 3.1415927f, 0.0, pi, 1e-6},
      {-1.5707964f, 0.0f, 0.0, pi / 2.0, 1e-6},
      {0.0f, 3.1415927f, 1.0, pi * bessel_i(0, 1.0), 1e-5},
      {0.0f, 0.5f, 2.0, simpson([](double t) { return std::exp(2.0 * std::cos(t)); }, 0.0, 0.5), 1e-6},
  };
  for (const auto& c : cases) {
    float v = 0.0f;
    von_Mises_integral(c.a, c.b, c.k, v);
    EXPECT_NEAR(v, c.expected, c.rel * c.expected) << c.k;
  }
}

}  // namespace korv_random_test

}  // namespace korv
