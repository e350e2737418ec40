// Tests of korv_fft.  Reference values come from the defining sums evaluated
// directly in double precision, or from hand calculation.
#include "korv_fft.h"
#include "korv_fft_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korv {
namespace korv_fft_test {

using cd = std::complex<double>;
using cf = std::complex<float>;

// Direct DFT along dimension d (0-based) of a flat column-major array with
// extents e: out(k) = sum_j x(j) exp(sgn 2 pi i jk/n).
std::vector<cd> dft_dim(const std::vector<cd>& x, const std::vector<int>& e, int d, int sgn) {
  long long stride = 1;
  for (int t = 0; t < d; ++t) stride *= e[static_cast<size_t>(t)];
  const long long n = e[static_cast<size_t>(d)];
  std::vector<cd> w(static_cast<size_t>(n));
  for (long long j = 0; j < n; ++j) {
    const double a = sgn * 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
    w[static_cast<size_t>(j)] = cd(std::cos(a), std::sin(a));
  }
  std::vector<cd> out(x.size());
  for (size_t idx = 0; idx < x.size(); ++idx) {
    const long long i = static_cast<long long>(idx);
    const long long lo = i % stride, k = (i / stride) % n, hi = i / (stride * n);
    cd s = 0.0;
    for (long long j = 0; j < n; ++j) s += x[static_cast<size_t>(lo + j * stride + hi * stride * n)] * w[static_cast<size_t>((j * k) % n)];
    out[idx] = s;
  }
  return out;
}

// Reference of a scaled transform over a list of dimensions (1-based).
std::vector<cd> reference(std::vector<cd> x, const std::vector<int>& e, const std::vector<int>& dims, int sgn,
                          double scale) {
  for (int d : dims) x = dft_dim(x, e, d - 1, sgn);
  for (cd& v : x) v *= scale;
  return x;
}

std::vector<cd> random_values(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<cd> v(n);
  for (cd& z : v) {
    // Values exactly representable in single precision, so that input rounding plays no part.
    z = cd(static_cast<float>(u(gen)), static_cast<float>(u(gen)));
  }
  return v;
}

template <class It>
double max_error(It got, const std::vector<cd>& ref) {
  double err = 0.0, big = 0.0;
  for (size_t i = 0; i < ref.size(); ++i, ++got) {
    const cd g(static_cast<double>(got->real()), static_cast<double>(got->imag()));
    err = std::max(err, std::abs(g - ref[i]));
    big = std::max(big, std::abs(ref[i]));
  }
  return err / std::max(big, 1e-30);
}

constexpr double kTol = 1e-5;  // relative to the largest reference value

// ------------------------------------------------------------------ rank 1

TEST(FFT_Rank1, MatchesDirectDFTForFactorTableLengthsPrimesAndLargePrimes) {
  // The factor-table lengths, the primes to 97 (general odd kernel), and
  // lengths with a prime factor above 128 (chirp transform).
  const std::vector<int> lengths = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 16,  17,  19,   23,  29,  30,
                                    31, 32, 36, 37, 41, 43, 47, 53, 59, 60, 61, 67, 71,  73,  79,   83,  89,  97,
                                    100, 128, 210, 1000, 131, 262, 771, 1009, 4 * 27 * 25};
  for (int n : lengths) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<cd> x = random_values(static_cast<size_t>(n), static_cast<unsigned>(n));
    Array1<cf> a(n);
    for (int i = 1; i <= n; ++i) a(i) = cf(x[static_cast<size_t>(i - 1)]);
    const double scale = 1.0 / std::sqrt(static_cast<double>(n));
    const Array1<cf> fwd = FFT_Rank1(a);
    EXPECT_LT(max_error(fwd.begin(), reference(x, {n}, {1}, -1, scale)), kTol);
    const Array1<cf> inv = FFT_Rank1(a, nullptr, true);
    EXPECT_LT(max_error(inv.begin(), reference(x, {n}, {1}, +1, scale)), kTol);
    const Array1<cf> back = FFT_Rank1(fwd, nullptr, true);
    EXPECT_LT(max_error(back.begin(), x), kTol);
    EXPECT_EQ(FFT_Status, 0);
  }
}

// The chirp transform works in rows that the thread keeps from call to call:
// whatever an earlier transform left in them (a longer chirp length, a
// batch of power-of-two lines, the same length), a line gives the same bits
// as on a fresh thread, and those match the direct DFT.
TEST(FFT_Rank1, ChirpLengthsGiveTheSameBitsWhateverRanBefore) {
  struct Case {
    int before;  // length transformed first, on the same thread
    int n;       // chirp length
  } cases[] = {{4099, 131}, {1024, 131}, {131, 131}, {262, 1009}, {1, 771}};
  auto line = [](int n, unsigned seed) {
    const std::vector<cd> x = random_values(static_cast<size_t>(n), seed);
    Array1<cf> a(n);
    for (int i = 1; i <= n; ++i) a(i) = cf(x[static_cast<size_t>(i - 1)]);
    return a;
  };
  auto fresh = [](const Array1<cf>& a) {
    Array1<cf> r;
    std::thread([&] { r = FFT_Rank1(a); }).join();
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n) + " after " + std::to_string(c.before));
    const Array1<cf> a = line(c.n, 7u);
    const Array1<cf> want = fresh(a);
    const std::vector<cd> x(a.begin(), a.end());
    EXPECT_LT(max_error(want.begin(), reference(x, {c.n}, {1}, -1, 1.0 / std::sqrt(static_cast<double>(c.n)))), kTol);
    const Array1<cf> other = line(c.before, 11u);
    std::thread([&] {
      const Array2<cf> spoil = FFT_Rank2(Array2<cf>(c.before, 16, cf(3.0f, -2.0f)));
      (void)FFT_Rank1(other);
      const Array1<cf> got = FFT_Rank1(a);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(cf) * static_cast<size_t>(c.n)), 0);
    }).join();
  }
}

// Direct DFT in long double at the outputs ks of a line x (float values):
// out(k) = sum_j x(j) exp(sgn 2 pi i jk/n) / sqrt(n), the angle reduced
// exactly (jk mod n) before the table look-up.
std::vector<std::complex<long double>> direct_ld(const std::vector<cf>& x, const std::vector<long long>& ks, int sgn) {
  using cl = std::complex<long double>;
  const long long n = static_cast<long long>(x.size());
  std::vector<cl> w(static_cast<size_t>(n));
  const long double pi = 3.141592653589793238462643383279502884L;
  for (long long j = 0; j < n; ++j) {
    const long double a = sgn * 2.0L * pi * static_cast<long double>(j) / static_cast<long double>(n);
    w[static_cast<size_t>(j)] = cl(std::cos(a), std::sin(a));
  }
  const long double scale = 1.0L / std::sqrt(static_cast<long double>(n));
  std::vector<cl> out;
  for (long long k : ks) {
    cl s = 0.0L;
    long long jk = 0;
    for (long long j = 0; j < n; ++j) {
      s += cl(x[static_cast<size_t>(j)].real(), x[static_cast<size_t>(j)].imag()) * w[static_cast<size_t>(jk)];
      jk += k;
      if (jk >= n) jk -= n;
    }
    out.push_back(s * scale);
  }
  return out;
}

// Relative RMS difference of got (at the indices ks) from ref.
double rel_rms(const std::vector<cf>& got, const std::vector<long long>& ks,
               const std::vector<std::complex<long double>>& ref) {
  long double e = 0.0L, r = 0.0L;
  for (size_t t = 0; t < ks.size(); ++t) {
    const cf g = got[static_cast<size_t>(ks[t])];
    e += std::norm(std::complex<long double>(g.real(), g.imag()) - ref[t]);
    r += std::norm(ref[t]);
  }
  return static_cast<double>(std::sqrt(e / std::max(r, 1e-300L)));
}

TEST(FFT_Rank1, RelativeRmsErrorAgainstLongDoubleDFTOverManyLengths) {
  // Every length to 64 (radix 8, 4, 2, 3, 5, 7 and their mixtures), decimal
  // lengths, powers of two to 2^16 (radix-8 passes with one or two radix-4
  // passes), 10000 = 2^4 5^4 and the prime 9973 (chirp transform).  Single
  // precision: the relative RMS error of a transform grows like log2 n times
  // the rounding unit (6e-8); the bound leaves a margin of about ten.  The
  // outputs checked: all up to 1024, else 200 spread over the line (the
  // direct sum costs n per output).  Parseval: the scaled transform keeps
  // the sum of squares; and the inverse of the forward gives the input back.
  std::vector<int> lengths;
  for (int n = 1; n <= 64; ++n) lengths.push_back(n);
  for (int n : {100, 1000, 1024, 4096, 10000, 9973, 65536}) lengths.push_back(n);
  std::mt19937 gen(2026);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int n : lengths) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const double bound = 1e-6 * std::max(1.0, std::log2(static_cast<double>(n)));
    Array1<cf> a(n);
    std::vector<cf> x(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) x[static_cast<size_t>(i - 1)] = a(i) = cf(u(gen), u(gen));
    std::vector<long long> ks;
    if (n <= 1024) {
      for (long long k = 0; k < n; ++k) ks.push_back(k);
    } else {
      for (long long k : {0LL, 1LL, 2LL, static_cast<long long>(n / 2), static_cast<long long>(n - 1)}) ks.push_back(k);
      for (long long t = 1; static_cast<long long>(ks.size()) < 200; ++t) ks.push_back((t * 7919) % n);
    }
    for (int sgn : {-1, +1}) {
      SCOPED_TRACE(sgn < 0 ? "forward" : "inverse");
      const Array1<cf> r = FFT_Rank1(a, nullptr, sgn > 0);
      EXPECT_EQ(FFT_Status, 0);
      const std::vector<cf> got(r.begin(), r.end());
      EXPECT_LT(rel_rms(got, ks, direct_ld(x, ks, sgn)), bound);
      long double sx = 0.0L, sy = 0.0L;
      for (int i = 0; i < n; ++i) {
        sx += std::norm(std::complex<long double>(x[static_cast<size_t>(i)].real(), x[static_cast<size_t>(i)].imag()));
        sy += std::norm(std::complex<long double>(got[static_cast<size_t>(i)].real(), got[static_cast<size_t>(i)].imag()));
      }
      EXPECT_LT(std::abs(static_cast<double>(sy / sx) - 1.0), bound);
    }
    const Array1<cf> back = FFT_Rank1(FFT_Rank1(a), nullptr, true);
    long double e = 0.0L, r2 = 0.0L;
    for (int i = 1; i <= n; ++i) {
      e += std::norm(std::complex<long double>(back(i).real() - a(i).real(), back(i).imag() - a(i).imag()));
      r2 += std::norm(std::complex<long double>(a(i).real(), a(i).imag()));
    }
    EXPECT_LT(static_cast<double>(std::sqrt(e / r2)), bound);
  }
}

// One line x transformed along every path of the engine: alone (a single
// contiguous line: its first and last stages read and write the caller's
// array), as 17 neighbouring columns (16 gathered side by side, then one
// alone), as rows of 16 and of 64 columns (runs of neighbouring lines), as
// rows of 19 columns (strided lines, then lines of one), and as a section
// with an element stride of 3.  Every path gives the values of the single
// line, as (path, values) pairs.
std::vector<std::pair<std::string, std::vector<cf>>> line_paths(const std::vector<cf>& x, bool inverse) {
  const int n = static_cast<int>(x.size());
  std::vector<std::pair<std::string, std::vector<cf>>> out;
  Array1<cf> a(n);
  for (int i = 1; i <= n; ++i) a(i) = x[static_cast<size_t>(i - 1)];
  const Array1<cf> single = FFT_Rank1(a, nullptr, inverse);
  out.emplace_back("single line", std::vector<cf>(single.begin(), single.end()));
  const std::vector<int> d1 = {1}, d2 = {2};
  {
    Array2<cf> m(n, 17);
    for (int j = 1; j <= 17; ++j)
      for (int i = 1; i <= n; ++i) m(i, j) = a(i);
    const Array2<cf> r = FFT_Rank2(m, &d1, inverse);
    for (int j = 1; j <= 17; ++j) {
      std::vector<cf> v(static_cast<size_t>(n));
      for (int i = 1; i <= n; ++i) v[static_cast<size_t>(i - 1)] = r(i, j);
      out.emplace_back("column " + std::to_string(j) + " of 17", v);
    }
  }
  for (int rows : {16, 64, 19}) {
    if (rows == 64 && n > 512) continue;
    Array2<cf> m(rows, n);
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= rows; ++j) m(j, k) = a(k);
    const Array2<cf> r = FFT_Rank2(m, &d2, inverse);
    for (int j : {1, rows}) {
      std::vector<cf> v(static_cast<size_t>(n));
      for (int k = 1; k <= n; ++k) v[static_cast<size_t>(k - 1)] = r(j, k);
      out.emplace_back("row " + std::to_string(j) + " of " + std::to_string(rows), v);
    }
  }
  {
    std::vector<cf> v(3 * x.size(), cf(5.0f, -5.0f));
    for (size_t i = 0; i < x.size(); ++i) v[3 * i] = x[i];
    FFT_In_Place(v.data(), 3, {n}, nullptr, inverse);
    std::vector<cf> w(x.size());
    for (size_t i = 0; i < x.size(); ++i) w[i] = v[3 * i];
    out.emplace_back("section of stride 3", w);
  }
  return out;
}

bool same_bits(const std::vector<cf>& a, const std::vector<cf>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(cf) * a.size()) == 0;
}

// Lengths that reach each kernel as first or last stage: radix-8 first and
// last stages of a single line (64, 512), radix-8 first and radix-4 last
// (128, 256, 1024, 2048), radix 16 first and radix 4 last (4096 = 16 8 8 4),
// radix 16 first before an odd factor (12288 = 4096 3), radix 8 and 2 (16,
// and before odd factors: 48, 80, 10000), radix 8 and 4 before 3 (96), the
// general odd kernel last (448 = 64 7), odd factors only after a radix-8
// pass (1000) or without one (375), and the chirp transform (131).
const std::vector<int> kPathLengths = {16,  48,  64,  80,   96,   128,  131,  256,  375,
                                       448, 512, 1000, 1024, 2048, 4096, 10000, 12288};

TEST(FFT_Rank1, EveryPathGivesTheBitsOfTheSingleLineAndMatchesDirectDFT) {
  std::mt19937 gen(77);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int n : kPathLengths) {
   // Random values; real values only, and a unit impulse at point 2: exact
   // zeros meet the rotations, where every path must give the same signs of
   // zero.
   for (int kind : {0, 1, 2}) {
    std::vector<cf> x(static_cast<size_t>(n));
    for (cf& z : x) z = cf(u(gen), kind == 1 ? 0.0f : u(gen));
    if (kind == 2) {
      std::fill(x.begin(), x.end(), cf(0.0f, 0.0f));
      x[1] = cf(1.0f, 0.0f);
    }
    for (bool inverse : {false, true}) {
      SCOPED_TRACE("n = " + std::to_string(n) + (inverse ? " inverse" : " forward") + (kind == 1 ? ", real values" : (kind == 2 ? ", impulse" : "")));
      const auto paths = line_paths(x, inverse);
      // The single line against the direct sum in long double: relative RMS
      // error below 1e-6 log2 n (rounding unit 6e-8 times the passes, with
      // a margin of about ten), at every output up to 1024, else at 200.
      std::vector<long long> ks;
      for (long long k = 0; k < n; k += (n <= 1024 ? 1 : n / 200)) ks.push_back(k);
      ks.push_back(n - 1);
      EXPECT_LT(rel_rms(paths[0].second, ks, direct_ld(x, ks, inverse ? +1 : -1)),
                1e-6 * std::log2(static_cast<double>(n)));
      for (size_t t = 1; t < paths.size(); ++t) {
        SCOPED_TRACE(paths[t].first);
        EXPECT_TRUE(same_bits(paths[t].second, paths[0].second));
      }
    }
   }
  }
}

// The baseline variant of the kernels and the AVX2 variant give the same
// bits along every path, for the rank transforms and HFFT as well.
TEST(FFT_Variants, BaselineAndAvx2GiveTheSameBits) {
  if (!fft_internal::avx2_variant_available()) GTEST_SKIP() << "no AVX2 on this processor";
  struct Restore {
    ~Restore() { fft_internal::use_baseline_variant(false); }
  } restore;
  std::mt19937 gen(78);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int n : kPathLengths) {
    std::vector<cf> x(static_cast<size_t>(n));
    for (cf& z : x) z = cf(u(gen), u(gen));
    for (bool inverse : {false, true}) {
      SCOPED_TRACE("n = " + std::to_string(n) + (inverse ? " inverse" : " forward"));
      fft_internal::use_baseline_variant(true);
      const auto base = line_paths(x, inverse);
      fft_internal::use_baseline_variant(false);
      const auto avx2 = line_paths(x, inverse);
      ASSERT_EQ(base.size(), avx2.size());
      for (size_t t = 0; t < base.size(); ++t) {
        SCOPED_TRACE(base[t].first);
        EXPECT_TRUE(same_bits(base[t].second, avx2[t].second));
      }
    }
  }
  // A cube with extents of 8, 12 and 20 over all three dimensions, and
  // HFFT on 8 x 16 x 64.
  Array3<cf> c(8, 12, 20);
  for (size_t i = 0; i < c.size(); ++i) c.data()[i] = cf(u(gen), u(gen));
  Array3<cf> h(8, 16, 64);
  for (size_t i = 0; i < h.size(); ++i) h.data()[i] = cf(u(gen), u(gen));
  auto run = [&](bool baseline) {
    fft_internal::use_baseline_variant(baseline);
    const Array3<cf> r = FFT_Rank3(c);
    Array3<cf> g = h;
    int err = 0;
    HFFT(g, -1, err);
    EXPECT_EQ(err, 0);
    return std::make_pair(std::vector<cf>(r.data(), r.data() + r.size()), std::vector<cf>(g.data(), g.data() + g.size()));
  };
  const auto b = run(true);
  const auto v = run(false);
  EXPECT_TRUE(same_bits(b.first, v.first));
  EXPECT_TRUE(same_bits(b.second, v.second));
}

TEST(FFT_Rank2, BatchedLinesOfRadix8LengthsMatchDirectDFT) {
  // Many lines at once go through the split-row batches (runs of
  // neighbouring lines, strided lines), where the radix-8 kernels run on
  // rows wider than one vector.  Extents with radix-8 lengths on either side.
  struct Case {
    int n1, n2;
    std::vector<int> dims;
  };
  const std::vector<Case> cases = {{64, 32, {1, 2}}, {512, 16, {2}}, {16, 512, {2}}, {24, 40, {1, 2}},
                                   {8, 128, {1}},    {256, 3, {1}},  {3, 256, {2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("extents " + std::to_string(c.n1) + " x " + std::to_string(c.n2));
    const std::vector<cd> x = random_values(static_cast<size_t>(c.n1) * c.n2, static_cast<unsigned>(c.n1 * 7 + c.n2));
    Array2<cf> a(c.n1, c.n2);
    for (size_t i = 0; i < x.size(); ++i) a.data()[i] = cf(x[i]);
    double N = 1.0;
    for (int d : c.dims) N *= d == 1 ? c.n1 : c.n2;
    for (int sgn : {-1, +1}) {
      const Array2<cf> r = FFT_Rank2(a, &c.dims, sgn > 0);
      EXPECT_LT(max_error(r.data(), reference(x, {c.n1, c.n2}, c.dims, sgn, 1.0 / std::sqrt(N))), kTol);
    }
  }
}

TEST(FFT_Rank1, UnitImpulseHandValues) {
  // (1, 0, 0, 0) -> every value 1/sqrt(4) = 0.5; the inverse gives it back.
  Array1<cf> a(4);
  a(1) = cf(1.0f, 0.0f);
  const Array1<cf> f = FFT_Rank1(a);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(f(i).real(), 0.5f, 1e-7f);
    EXPECT_NEAR(f(i).imag(), 0.0f, 1e-7f);
  }
  const Array1<cf> b = FFT_Rank1(f, nullptr, true);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(std::abs(b(i) - a(i)), 0.0f, 1e-7f);
}

TEST(FFT_Rank1, DimensionListEdgeCases) {
  const std::vector<cd> x = random_values(12, 5);
  FFT_Complex_Array<1> a({12});
  for (int i = 1; i <= 12; ++i) a(i) = cf(x[static_cast<size_t>(i - 1)]);
  // Empty list: unscaled copy.
  const std::vector<int> none;
  EXPECT_EQ(FFT_Rank1(a, &none), a);
  // Only the first entry counts: {1, 1} on rank 1 is one transform.
  const std::vector<int> twice = {1, 1};
  EXPECT_LT(max_error(FFT_Rank1(a, &twice).data(), reference(x, {12}, {1}, -1, 1.0 / std::sqrt(12.0))), kTol);
  // An entry outside 1..rank is skipped: nothing transformed, scale 1.
  const std::vector<int> outside = {2};
  EXPECT_EQ(FFT_Rank1(a, &outside), a);
  // Length 1: multiplied by the scale 1, unchanged.
  FFT_Complex_Array<1> one({1}, cf(0.25f, -3.0f));
  EXPECT_EQ(FFT_Rank1(one), one);
}

// ------------------------------------------------------------------ ranks 2..7

template <int K, class Fn>
void check_rank(Fn fn, const std::array<int, K>& ext, const std::vector<int>* dims, unsigned seed) {
  std::vector<int> e(ext.begin(), ext.end());
  FFT_Complex_Array<K> a(ext);
  const std::vector<cd> x = random_values(a.size(), seed);
  for (size_t i = 0; i < a.size(); ++i) a.data()[i] = cf(x[i]);
  std::vector<int> list;
  if (dims == nullptr) {
    for (int d = 1; d <= K; ++d) list.push_back(d);
  } else {
    list.assign(dims->begin(), dims->begin() + std::min<long>(static_cast<long>(dims->size()), K));
  }
  double N = 1.0;
  for (int d : list) N *= e[static_cast<size_t>(d - 1)];
  const double scale = 1.0 / std::sqrt(N);
  const FFT_Complex_Array<K> f = fn(a, dims, false);
  EXPECT_EQ(f.extents(), a.extents());
  EXPECT_LT(max_error(f.data(), reference(x, e, list, -1, scale)), kTol);
  const FFT_Complex_Array<K> g = fn(a, dims, true);
  EXPECT_LT(max_error(g.data(), reference(x, e, list, +1, scale)), kTol);
  const FFT_Complex_Array<K> back = fn(f, dims, true);
  EXPECT_LT(max_error(back.data(), x), kTol);
  EXPECT_EQ(FFT_Status, 0);
}

TEST(FFT_RankK, MatchDirectDFTOverAllAndSomeDimensions) {
  const std::vector<int> d2 = {2};
  const std::vector<int> d21 = {2, 1, 1};  // third entry beyond the rank: ignored
  const std::vector<int> d22 = {2, 2};     // repeated: dimension 2 transformed twice
  const std::vector<int> d31 = {3, 1};
  const std::vector<int> d7 = {7, 5, 2};
  check_rank<2>([](auto& a, auto* d, bool inv) { return FFT_Rank2(a, d, inv); }, {4, 6}, nullptr, 1);
  check_rank<2>([](auto& a, auto* d, bool inv) { return FFT_Rank2(a, d, inv); }, {4, 6}, &d2, 2);
  check_rank<2>([](auto& a, auto* d, bool inv) { return FFT_Rank2(a, d, inv); }, {5, 7}, &d21, 3);
  check_rank<2>([](auto& a, auto* d, bool inv) { return FFT_Rank2(a, d, inv); }, {3, 8}, &d22, 4);
  check_rank<3>([](auto& a, auto* d, bool inv) { return FFT_Rank3(a, d, inv); }, {5, 6, 7}, nullptr, 5);
  check_rank<3>([](auto& a, auto* d, bool inv) { return FFT_Rank3(a, d, inv); }, {16, 1, 9}, &d31, 6);
  check_rank<4>([](auto& a, auto* d, bool inv) { return FFT_Rank4(a, d, inv); }, {2, 3, 4, 5}, nullptr, 7);
  check_rank<5>([](auto& a, auto* d, bool inv) { return FFT_Rank5(a, d, inv); }, {3, 1, 2, 4, 2}, nullptr, 8);
  check_rank<6>([](auto& a, auto* d, bool inv) { return FFT_Rank6(a, d, inv); }, {2, 2, 3, 1, 2, 5}, nullptr, 9);
  check_rank<7>([](auto& a, auto* d, bool inv) { return FFT_Rank7(a, d, inv); }, {2, 3, 2, 1, 2, 3, 2}, nullptr, 10);
  check_rank<7>([](auto& a, auto* d, bool inv) { return FFT_Rank7(a, d, inv); }, {2, 3, 2, 1, 11, 3, 4}, &d7, 11);
}

TEST(FFT_RankK, RepeatedDimensionReversesTheLine) {
  // Two forward transforms of length n with scale 1/n give x((-j) mod n).
  FFT_Complex_Array<2> a({5, 3});
  const std::vector<cd> x = random_values(a.size(), 12);
  for (size_t i = 0; i < a.size(); ++i) a.data()[i] = cf(x[i]);
  const std::vector<int> d11 = {1, 1};
  const FFT_Complex_Array<2> r = FFT_Rank2(a, &d11);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 5; ++i) EXPECT_LT(std::abs(r(i, j) - a((5 - (i - 1)) % 5 + 1, j)), 1e-6f);
}

TEST(FFT_RankK, LibraryArraysAgreeWithDirectDFT) {
  Array2<cf> a(4, 6);
  Array3<cf> b(3, 4, 5);
  const std::vector<cd> xa = random_values(a.size(), 13), xb = random_values(b.size(), 14);
  for (size_t i = 0; i < a.size(); ++i) a.data()[i] = cf(xa[i]);
  for (size_t i = 0; i < b.size(); ++i) b.data()[i] = cf(xb[i]);
  const std::vector<int> d2 = {2};
  const Array2<cf> fa = FFT_Rank2(a, &d2);
  EXPECT_LT(max_error(fa.data(), reference(xa, {4, 6}, {2}, -1, 1.0 / std::sqrt(6.0))), kTol);
  const Array3<cf> fb = FFT_Rank3(b, nullptr, true);
  EXPECT_LT(max_error(fb.data(), reference(xb, {3, 4, 5}, {1, 2, 3}, +1, 1.0 / std::sqrt(60.0))), kTol);
}

TEST(FFT_Status, StaleFailureDoesNotSkipLaterDimensions) {
  // A non-zero status left by an earlier failure must not stop a new call;
  // the first listed dimension has length 1, so no pass rewrites the status
  // before the second dimension is reached.
  FFT_Complex_Array<2> a({1, 8});
  const std::vector<cd> x = random_values(a.size(), 15);
  for (size_t i = 0; i < a.size(); ++i) a.data()[i] = cf(x[i]);
  FFT_Status = 3;
  const FFT_Complex_Array<2> f = FFT_Rank2(a);
  EXPECT_EQ(FFT_Status, 0);
  EXPECT_LT(max_error(f.data(), reference(x, {1, 8}, {1, 2}, -1, 1.0 / std::sqrt(8.0))), kTol);
}

// ------------------------------------------------------------------ in place, mixed radix

TEST(FFT_In_Place, StridedSectionOnlyItsElementsChange) {
  const std::vector<int> e = {4, 6};
  const std::vector<cd> x = random_values(24, 16);
  const cf filler(7.0f, -7.0f);
  std::vector<cf> v(24 * 3, filler);
  for (size_t i = 0; i < 24; ++i) v[3 * i] = cf(x[i]);
  int status = -1;
  FFT_In_Place(v.data(), 3, e, nullptr, true, &status);
  EXPECT_EQ(status, 0);
  std::vector<cf> got(24);
  for (size_t i = 0; i < 24; ++i) got[i] = v[3 * i];
  EXPECT_LT(max_error(got.begin(), reference(x, e, {1, 2}, +1, 1.0 / std::sqrt(24.0))), kTol);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i % 3 != 0) {
      EXPECT_EQ(v[i], filler);
    }
  }
  // Back with the forward transform over the same list.
  FFT_In_Place(v.data(), 3, e, nullptr, false, &status);
  for (size_t i = 0; i < 24; ++i) got[i] = v[3 * i];
  EXPECT_LT(max_error(got.begin(), x), kTol);
}

TEST(FFT_In_Place, VectorShorterThanExtentsIsRefused) {
  Array1<cf> v(10, cf(1.0f, 2.0f));
  const Array1<cf> before = v;
  int status = 0;
  FFT_In_Place(v, {4, 3}, nullptr, false, &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(v, before);
}

TEST(FFT_Mixed_Radix, UnscaledTransformOfOneDimension) {
  // 4 x 6 array, dimension 2: span 24, stride 4, four lines of six values.
  const std::vector<cd> x = random_values(24, 17);
  Array1<cf> v(24);
  for (int i = 1; i <= 24; ++i) v(i) = cf(x[static_cast<size_t>(i - 1)]);
  int status = -1;
  FFT_Mixed_Radix(v, 24, 6, 24, false, &status);
  EXPECT_EQ(status, 0);
  EXPECT_LT(max_error(v.begin(), reference(x, {4, 6}, {2}, -1, 1.0)), kTol);
  // Inverse unscaled: n times the input comes back.
  FFT_Mixed_Radix(v, 24, 6, 24, true, &status);
  EXPECT_LT(max_error(v.begin(), reference(x, {4, 6}, {}, -1, 6.0)), kTol);
}

TEST(FFT_Mixed_Radix, LengthOneAndBadSpansLeaveDataAlone) {
  Array1<cf> v(12, cf(1.0f, -1.0f));
  const Array1<cf> before = v;
  int status = 5;
  FFT_Mixed_Radix(v, 12, 1, 12, false, &status);  // n < 2: nothing, status untouched
  EXPECT_EQ(status, 5);
  FFT_Mixed_Radix(v, 12, 5, 12, false, &status);  // span no multiple of n
  EXPECT_NE(status, 0);
  FFT_Mixed_Radix(v, 12, 2, 8, false, &status);  // total no multiple of span
  EXPECT_NE(status, 0);
  FFT_Mixed_Radix(v, 24, 2, 2, false, &status);  // more values than the vector holds
  EXPECT_NE(status, 0);
  EXPECT_EQ(v, before);
}

// ------------------------------------------------------------------ FFT_Radix2

TEST(FFT_Radix2, HandValuesAndOptions) {
  Array1<cf> two = {cf(3.0f, 1.0f), cf(1.0f, -2.0f)};
  const Array1<cf> r2 = FFT_Radix2(two);
  EXPECT_EQ(r2(1), cf(4.0f, -1.0f));
  EXPECT_EQ(r2(2), cf(2.0f, 3.0f));

  const Array1<cf> x = {cf(0, 0), cf(1, 0), cf(0, 0), cf(0, 0)};
  const std::vector<cf> fwd = {cf(1, 0), cf(0, -1), cf(-1, 0), cf(0, 1)};
  const std::vector<cf> inv = {cf(0.25f, 0), cf(0, 0.25f), cf(-0.25f, 0), cf(0, -0.25f)};
  struct Case {
    std::optional<std::string_view> option;
    const std::vector<cf>* expect;
  };
  const Case cases[] = {{std::nullopt, &fwd}, {"inv", &fwd}, {"INVERSE", &fwd}, {"INV", &inv}, {"INV   ", &inv}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? std::string(*c.option) : std::string("(absent)"));
    int err = -1;
    const Array1<cf> r = FFT_Radix2(x, c.option, &err);
    EXPECT_EQ(err, 0);
    for (int i = 1; i <= 4; ++i) EXPECT_LT(std::abs(r(i) - (*c.expect)[static_cast<size_t>(i - 1)]), 1e-7f);
  }
}

TEST(FFT_Radix2, MatchesDirectDFTAndRoundTrips) {
  for (int n : {8, 32, 1024}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const std::vector<cd> x = random_values(static_cast<size_t>(n), static_cast<unsigned>(100 + n));
    Array1<cf> a(n);
    for (int i = 1; i <= n; ++i) a(i) = cf(x[static_cast<size_t>(i - 1)]);
    const Array1<cf> f = FFT_Radix2(a);
    EXPECT_LT(max_error(f.begin(), reference(x, {n}, {1}, -1, 1.0)), kTol);
    const Array1<cf> g = FFT_Radix2(a, "INV");
    EXPECT_LT(max_error(g.begin(), reference(x, {n}, {1}, +1, 1.0 / n)), kTol);
    EXPECT_LT(max_error(FFT_Radix2(f, "INV").begin(), x), kTol);
  }
}

TEST(FFT_Radix2, RefusedLengthsReportAndLeaveDataAlone) {
  for (int n : {0, 1, 3, 6, 12}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    Array1<cf> a(n, cf(1.5f, -0.5f));
    int err = 0;
    const Array1<cf> r = FFT_Radix2(a, std::nullopt, &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(r, a);
    Array1<cf> b = a;
    err = 0;
    FFT_Radix2_In_Place(b, "INV", &err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(b, a);
    FFT_Radix2_In_Place(b);  // without err: still untouched
    EXPECT_EQ(b, a);
  }
}

TEST(FFT_Radix2_In_Place, SameValuesAsFFT_Radix2ThroughStride) {
  const int n = 64;
  const std::vector<cd> x = random_values(n, 18);
  Array1<cf> a(n);
  for (int i = 1; i <= n; ++i) a(i) = cf(x[static_cast<size_t>(i - 1)]);
  for (const char* opt : {"", "INV"}) {
    const Array1<cf> r = FFT_Radix2(a, std::string_view(opt));
    std::vector<cf> v(2 * n, cf(9.0f, 9.0f));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(2 * i)] = a(i + 1);
    int err = -1;
    FFT_Radix2_In_Place(v.data(), n, 2, std::string_view(opt), &err);
    EXPECT_EQ(err, 0);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(v[static_cast<size_t>(2 * i)], r(i + 1));
      EXPECT_EQ(v[static_cast<size_t>(2 * i + 1)], cf(9.0f, 9.0f));
    }
  }
}

// ------------------------------------------------------------------ HFFT

TEST(HFFT, UnitImpulseOn8Cube) {
  for (int sign : {+1, -1}) {
    Array3<cf> a(8, 8, 8);
    a(1, 1, 1) = cf(1.0f, 0.0f);
    int err = -1;
    HFFT(a, sign, err);
    EXPECT_EQ(err, 0);
    const float expect = sign > 0 ? 1.0f : 1.0f / 512.0f;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a.data()[i].real(), expect, 1e-7f);
      EXPECT_NEAR(a.data()[i].imag(), 0.0f, 1e-7f);
    }
  }
}

TEST(HFFT, PlaneWaveGoesToOnePoint) {
  const int n1 = 8, n2 = 16, n3 = 32, k1 = 3, k2 = 11, k3 = 17;
  Array3<cf> a(n1, n2, n3);
  for (int j3 = 0; j3 < n3; ++j3)
    for (int j2 = 0; j2 < n2; ++j2)
      for (int j1 = 0; j1 < n1; ++j1) {
        const double ph = 2.0 * std::numbers::pi *
                          (static_cast<double>(j1 * k1) / n1 + static_cast<double>(j2 * k2) / n2 + static_cast<double>(j3 * k3) / n3);
        a(j1 + 1, j2 + 1, j3 + 1) = cf(static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph)));
      }
  int err = -1;
  HFFT(a, -1, err);
  EXPECT_EQ(err, 0);
  for (int j3 = 1; j3 <= n3; ++j3)
    for (int j2 = 1; j2 <= n2; ++j2)
      for (int j1 = 1; j1 <= n1; ++j1) {
        const cf expect = (j1 == k1 + 1 && j2 == k2 + 1 && j3 == k3 + 1) ? cf(1.0f, 0.0f) : cf(0.0f, 0.0f);
        EXPECT_LT(std::abs(a(j1, j2, j3) - expect), 2e-6f);
      }
}

TEST(HFFT, BothSignsOn16x8x32MatchDirectSum) {
  const std::vector<int> e = {16, 8, 32};
  const std::vector<cd> x = random_values(16 * 8 * 32, 19);
  Array3<cf> a(16, 8, 32);
  for (size_t i = 0; i < a.size(); ++i) a.data()[i] = cf(x[i]);
  Array3<cf> p = a, m = a;
  int err = -1;
  HFFT(p, +1, err);
  EXPECT_EQ(err, 0);
  EXPECT_LT(max_error(p.data(), reference(x, e, {1, 2, 3}, +1, 1.0)), kTol);
  HFFT(m, -1, err);
  EXPECT_EQ(err, 0);
  EXPECT_LT(max_error(m.data(), reference(x, e, {1, 2, 3}, -1, 1.0 / 4096.0)), kTol);
  HFFT(p, -1, err);  // -1 after +1 gives the input back
  EXPECT_LT(max_error(p.data(), x), kTol);
}

TEST(HFFT, RefusedExtentsAndSignsLeaveArrayAlone) {
  struct Case {
    int n1, n2, n3, sign, err;
  };
  const Case cases[] = {{4, 8, 8, -1, 1},  {8, 6, 8, 1, 1},  {8, 8, 12, -1, 1}, {2, 8, 8, 1, 1},
                        {8, 8, 8, 2, 1},   {8, 8, 8, -3, 1}, {8, 16, 8, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n1) + "x" + std::to_string(c.n2) + "x" + std::to_string(c.n3) + " sign " +
                 std::to_string(c.sign));
    Array3<cf> a(c.n1, c.n2, c.n3);
    const std::vector<cd> x = random_values(a.size(), 20);
    for (size_t i = 0; i < a.size(); ++i) a.data()[i] = cf(x[i]);
    const Array3<cf> before = a;
    int err = -1;
    HFFT(a, c.sign, err);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(a, before);
  }
  // An extent of 2^21 is refused before any element is addressed.
  cf one(1.0f, 2.0f);
  int err = 0;
  HFFT(&one, 1 << 21, 8, 8, 0, 0, 0, -1, err);
  EXPECT_EQ(err, 1);
  EXPECT_EQ(one, cf(1.0f, 2.0f));
}

TEST(HFFT, StridedSectionOnlyItsElementsChange) {
  // Every other element along each dimension of a 32 x 16 x 16 array.
  const int m1 = 32, m2 = 16, m3 = 16, n1 = 16, n2 = 8, n3 = 8;
  Array3<cf> big(m1, m2, m3);
  const std::vector<cd> all = random_values(big.size(), 21);
  for (size_t i = 0; i < big.size(); ++i) big.data()[i] = cf(all[i]);
  const Array3<cf> before = big;
  std::vector<cd> x;
  for (int k = 1; k <= n3; ++k)
    for (int j = 1; j <= n2; ++j)
      for (int i = 1; i <= n1; ++i) {
        const cf v = big(2 * i - 1, 2 * j - 1, 2 * k - 1);
        x.emplace_back(v.real(), v.imag());
      }
  int err = -1;
  HFFT(big.data(), n1, n2, n3, 2, 2 * m1, 2 * m1 * m2, +1, err);
  EXPECT_EQ(err, 0);
  const std::vector<cd> ref = reference(x, {n1, n2, n3}, {1, 2, 3}, +1, 1.0);
  std::vector<cf> got;
  for (int k = 1; k <= m3; ++k)
    for (int j = 1; j <= m2; ++j)
      for (int i = 1; i <= m1; ++i) {
        if (i % 2 == 1 && j % 2 == 1 && k % 2 == 1) continue;
        EXPECT_EQ(big(i, j, k), before(i, j, k));
      }
  for (int k = 1; k <= n3; ++k)
    for (int j = 1; j <= n2; ++j)
      for (int i = 1; i <= n1; ++i) got.push_back(big(2 * i - 1, 2 * j - 1, 2 * k - 1));
  EXPECT_LT(max_error(got.begin(), ref), kTol);
}

// ------------------------------------------------------------------ convolution

// 1 at the listed abscissae (within 1e-3), 0 elsewhere.
FFT_Function spikes(std::vector<float> at) {
  return [at](float x, const Array1<float>&) {
    for (float a : at)
      if (std::abs(x - a) < 1e-3f) return 1.0f;
    return 0.0f;
  };
}

TEST(FFT_Convolve_Grid, HandExamples) {
  struct Case {
    FFT_Grid grid;
    std::vector<float> f_at, g_at;
    std::vector<float> expect;
  };
  // Means of neighbours 0 0 .5 1 1 .5 0 0, area 3 (power-of-two grid); and a
  // six-point grid with means 0 .5 1 .5 0 0, area 2.
  const std::vector<Case> cases = {
      {{8, 0.0f, 7.0f}, {4.0f}, {2.0f, 3.0f, 4.0f}, {0, 0, 1.0f / 6, 1.0f / 3, 1.0f / 3, 1.0f / 6, 0, 0}},
      {{6, 0.0f, 5.0f}, {3.0f}, {1.0f, 2.0f}, {0, 0.25f, 0.5f, 0.25f, 0, 0}},
  };
  const Array1<float> par = {1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.grid.count));
    const Array1<float> r = FFT_Convolve_Grid(spikes(c.f_at), par, spikes(c.g_at), par, c.grid);
    ASSERT_EQ(r.size(), c.grid.count);
    for (int i = 1; i <= r.size(); ++i) EXPECT_NEAR(r(i), c.expect[static_cast<size_t>(i - 1)], 1e-6f);
  }
}

TEST(FFT_Convolve_Grid, CallsFThenGOncePerPointInOrder) {
  std::vector<std::pair<char, float>> calls;
  const Array1<float> fp = {2.0f}, gp = {3.0f};
  auto f = [&](float x, const Array1<float>& p) {
    calls.emplace_back('f', x);
    EXPECT_EQ(p(1), 2.0f);
    return 1.0f;
  };
  auto g = [&](float x, const Array1<float>& p) {
    calls.emplace_back('g', x);
    EXPECT_EQ(p(1), 3.0f);
    return 1.0f;
  };
  FFT_Convolve_Grid(f, fp, g, gp, {4, 1.0f, 4.0f});
  ASSERT_EQ(calls.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[static_cast<size_t>(2 * i)], std::make_pair('f', 1.0f + i));
    EXPECT_EQ(calls[static_cast<size_t>(2 * i + 1)], std::make_pair('g', 1.0f + i));
  }
}

TEST(FFT_Convolve_Grid, ZeroAreaGivesZerosNotNaN) {
  const Array1<float> par = {1.0f};
  const Array1<float> r = FFT_Convolve_Grid(spikes({4.0f}), par, spikes({}), par, {8, 0.0f, 7.0f});
  ASSERT_EQ(r.size(), 8);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(r(i), 0.0f);
}

TEST(FFT_Convolve_Centred, ExactAndInterpolatedGrids) {
  // F = fpar(1) * range = 3.  On the e-point grid x(i) = (i-1) h - F, f is 1
  // at point e/2 + 1 (x = h/2), so the rotated f is a unit impulse at A(1);
  // g is 1 at points 11, 12 and 13.  The means of neighbours are then 0.5,
  // 1, 1, 0.5 at points 11..14, area 3h.
  const Array1<float> fpar = {1.5f}, gpar;
  const float F = 3.0f;
  for (int n : {64, 100}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const int e = n == 64 ? 64 : 128;
    const double h = 2.0 * F / (e - 1);
    auto idx = [&](float x) { return static_cast<int>(std::lround((x + F) / h)) + 1; };
    auto f = [&](float x, const Array1<float>&) { return idx(x) == e / 2 + 1 ? 1.0f : 0.0f; };
    auto g = [&](float x, const Array1<float>&) { return idx(x) >= 11 && idx(x) <= 13 ? 1.0f : 0.0f; };
    std::vector<double> grid(static_cast<size_t>(e), 0.0);
    grid[10] = 0.5 / (3 * h);
    grid[11] = grid[12] = 1.0 / (3 * h);
    grid[13] = 0.5 / (3 * h);
    const Array1<float> r = FFT_Convolve_Centred(f, fpar, g, gpar, 2.0f, n);
    ASSERT_EQ(r.size(), n);
    for (int l = 0; l < n; ++l) {
      double expect;
      if (n == e) {
        expect = grid[static_cast<size_t>(l)];
      } else {
        // Straight line through the neighbouring grid values.
        const double x = l * 2.0 * F / (n - 1) - F;
        const int k = std::min(static_cast<int>(std::floor((x + F) / h)), e - 2);
        const double t = (x - (k * h - F)) / h;
        expect = grid[static_cast<size_t>(k)] + t * (grid[static_cast<size_t>(k + 1)] - grid[static_cast<size_t>(k)]);
      }
      EXPECT_NEAR(r(l + 1), expect, 1e-5) << "l = " << l;
    }
  }
}

TEST(FFT_Convolve_Centred, OneAndTwoPointResults) {
  // e = 2: points -F and +F, h = 2F.  f is 1 at +F (so A = (1, 0)), g is 1 at
  // -F (B = (1, 0)); P = (1, 0), means (1, 0.5), area 1.5 h = 3F.
  const Array1<float> fpar = {2.0f}, gpar;
  const float F = 2.0f * 0.5f;
  auto f = [](float x, const Array1<float>&) { return x > 0.0f ? 1.0f : 0.0f; };
  auto g = [](float x, const Array1<float>&) { return x < 0.0f ? 1.0f : 0.0f; };
  const Array1<float> r2 = FFT_Convolve_Centred(f, fpar, g, gpar, 0.5f, 2);
  ASSERT_EQ(r2.size(), 2);
  EXPECT_NEAR(r2(1), 1.0f / (3 * F), 1e-6f);
  EXPECT_NEAR(r2(2), 0.5f / (3 * F), 1e-6f);
  const Array1<float> r1 = FFT_Convolve_Centred(f, fpar, g, gpar, 0.5f, 1);
  ASSERT_EQ(r1.size(), 1);
  EXPECT_NEAR(r1(1), 0.5f / (3 * F), 1e-6f);
}

TEST(FFT_Convolve_Centred, DegenerateArguments) {
  const Array1<float> fpar = {1.0f}, zero = {0.0f}, gpar;
  auto one = [](float, const Array1<float>&) { return 1.0f; };
  auto nothing = [](float, const Array1<float>&) { return 0.0f; };
  EXPECT_EQ(FFT_Convolve_Centred(one, fpar, one, gpar, 1.0f, 0).size(), 0);
  for (const Array1<float>& r : {FFT_Convolve_Centred(one, zero, one, gpar, 1.0f, 5),
                                FFT_Convolve_Centred(one, fpar, one, gpar, -1.0f, 5),
                                FFT_Convolve_Centred(one, fpar, nothing, gpar, 1.0f, 5)}) {
    ASSERT_EQ(r.size(), 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(r(i), 0.0f);
  }
}

}  // namespace korv_fft_test

}  // namespace korv
