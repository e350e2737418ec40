#include "korv_math_general.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace korv {
namespace korv_math_general_predicates_test {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

Array1<int> iv(std::initializer_list<int> v) { return Array1<int>(v); }
Array1<float> fv(std::initializer_list<float> v) { return Array1<float>(v); }

// Every test leaves the tolerance at its default.
class MathPredicates : public ::testing::Test {
 protected:
  void TearDown() override { set_epsg_default(); }
};

TEST_F(MathPredicates, PrimeTable) {
  // pi(100) = 25, pi(1000) = 168, pi(7919) = 1000.
  EXPECT_EQ(primes(1), 2);
  EXPECT_EQ(primes(2), 3);
  EXPECT_EQ(primes(25), 97);
  EXPECT_EQ(primes(26), 101);
  EXPECT_EQ(primes(168), 997);
  EXPECT_EQ(primes(169), 1009);
  EXPECT_EQ(primes(1000), 7919);
  for (int k = 2; k <= 1000; ++k) ASSERT_LT(primes(k - 1), primes(k));
}

TEST_F(MathPredicates, ToleranceStateAndNegligible) {
  EXPECT_TRUE(negligibler(1.0e-5f));
  EXPECT_TRUE(negligibler(-1.0e-5f));
  EXPECT_FALSE(negligibler(1.1e-5f));
  EXPECT_TRUE(negligibler(kNaN));
  EXPECT_FALSE(negligibler(kInf));
  // Moduli 9.92e-6 and 1.063e-5.
  EXPECT_TRUE(negligiblec({6.0e-6f, 7.9e-6f}));
  EXPECT_FALSE(negligiblec({7.0e-6f, 8.0e-6f}));

  set_epsg(1.0e-3f);
  EXPECT_TRUE(negligibler(5.0e-4f));
  EXPECT_TRUE(zbelongn(3.0005f));
  set_epsg_default();
  EXPECT_FALSE(negligibler(5.0e-4f));

  set_epsg(0.0f);  // only exact values pass
  EXPECT_TRUE(negligibler(0.0f));
  EXPECT_FALSE(negligibler(1.0e-30f));
  EXPECT_TRUE(zbelongn(4.0f));
  set_epsg(-1.0f);  // nothing passes
  EXPECT_FALSE(negligibler(0.0f));
  EXPECT_FALSE(zbelongn(4.0f));
  EXPECT_FALSE(equal_vector_r(fv({1.0f}), fv({1.0f}), 1));
}

TEST_F(MathPredicates, NearestInteger) {
  struct Case {
    float x;
    bool expected;
  } cases[] = {
      {2.000009f, true},       {1.999991f, true},       {2.5f, false},
      {-2.5f, false},          {-0.999995f, true},      {0.0f, true},
      {1.0e-4f, false},        {3.0e9f, false},         {-3.0e9f, false},
      {-2147483648.0f, true},  // -2^31 is in range and an integer
      {2147483648.0f, false},  // 2^31 is out of range
      {kInf, false},           {-kInf, false},          {kNaN, true},
  };
  for (const auto& c : cases) EXPECT_EQ(zbelongn(c.x), c.expected) << c.x;
}

TEST_F(MathPredicates, IntegralVectorsAndMatrices) {
  EXPECT_TRUE(zbelongv(Array1<float>()));
  EXPECT_TRUE(zbelongm(Array2<float>()));
  EXPECT_TRUE(zbelongv(fv({1.0f, -2.000005f, 0.0f})));
  EXPECT_FALSE(zbelongv(fv({1.0f, 0.5f, 0.0f})));
  EXPECT_TRUE(zbelongv(Vec3f{{0.0f, 1.0f, -7.0f}}));
  EXPECT_FALSE(zbelongv(Vec3f{{0.0f, 0.25f, 0.0f}}));

  Array2<float> a(2, 3, 1.0f);
  EXPECT_TRUE(zbelongm(a));
  a(2, 3) = 0.5f;  // the last element is looked at
  EXPECT_FALSE(zbelongm(a));
  Mat3f m = Mat3f::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  EXPECT_TRUE(zbelongm(m));
  m(1, 3) = 1.0f / 3.0f;
  EXPECT_FALSE(zbelongm(m));
}

TEST_F(MathPredicates, EqualityOverLeadingPart) {
  EXPECT_TRUE(equal_vector_i(iv({1, 2, 3}), iv({1, 2, 4}), 2));
  EXPECT_FALSE(equal_vector_i(iv({1, 2, 3}), iv({1, 2, 4}), 3));
  EXPECT_TRUE(equal_vector_i(iv({1}), iv({2}), 0));
  EXPECT_TRUE(equal_vector_r(fv({0.0f, 3.0f}), fv({1.0e-5f, 3.0f}), 2));
  EXPECT_FALSE(equal_vector_r(fv({0.0f, 3.0f}), fv({1.1e-5f, 3.0f}), 2));
  EXPECT_TRUE(equal_vector_r(fv({kNaN}), fv({1.0f}), 1));  // NaN is within tolerance
  EXPECT_TRUE(equal_vector_r(fv({1.0f}), fv({2.0f}), -1));

  Array2<int> ai(3, 3, 0), bi(3, 3, 0);
  bi(3, 3) = 1;
  EXPECT_TRUE(equal_matrix_i(ai, bi, 2));
  EXPECT_FALSE(equal_matrix_i(ai, bi, 3));
  EXPECT_TRUE(equal_matrix_i(ai, bi, 0));
  bi(3, 3) = 0;
  bi(1, 2) = 5;  // off-diagonal element of the leading block
  EXPECT_FALSE(equal_matrix_i(ai, bi, 2));

  Array2<float> ar(2, 2, 0.5f), br(2, 2, 0.5f);
  br(2, 1) = 0.500004f;
  EXPECT_TRUE(equal_matrix_r(ar, br, 2));
  br(2, 1) = 0.5001f;
  EXPECT_FALSE(equal_matrix_r(ar, br, 2));
  EXPECT_TRUE(equal_matrix_r(ar, br, 1));

  const Mat3i r = Mat3i::from_rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
  Mat3i s = r;
  EXPECT_TRUE(equal_matrix_i(r, s));
  s(2, 1) = -1;
  EXPECT_FALSE(equal_matrix_i(r, s));
  EXPECT_TRUE(equal_matrix_i(r, s, 1));
  EXPECT_TRUE(equal_vector_i(Vec3i{{1, 2, 3}}, Vec3i{{1, 2, 3}}));
  EXPECT_FALSE(equal_vector_r(Vec3f{{1, 2, 3}}, Vec3f{{1, 2, 3.001f}}));
}

TEST_F(MathPredicates, InLimits) {
  Array2<int> li(2, 2);
  li(1, 1) = 0;
  li(2, 1) = 5;
  li(1, 2) = -3;
  li(2, 2) = -1;
  struct Case {
    int v1, v2;
    bool expected;
  } cases[] = {{0, -3, true}, {5, -1, true}, {6, -2, false}, {-1, -2, false}, {2, 0, false}, {2, -4, false}};
  for (const auto& c : cases) EXPECT_EQ(in_limits_int(2, li, iv({c.v1, c.v2})), c.expected) << c.v1 << "," << c.v2;
  EXPECT_TRUE(in_limits_int(1, li, iv({3, 100})));  // only the first component counted
  EXPECT_TRUE(in_limits_int(0, li, iv({99, 99})));

  Array2<float> lf(2, 1);
  lf(1, 1) = -0.5f;
  lf(2, 1) = 0.5f;
  EXPECT_TRUE(in_limits_sp(1, lf, fv({0.5f})));
  EXPECT_FALSE(in_limits_sp(1, lf, fv({0.5000001f})));
  EXPECT_FALSE(in_limits_sp(1, lf, fv({kNaN})));
  EXPECT_TRUE(in_limits_sp(-2, lf, fv({kNaN})));

  Array2<double> ld(2, 1);
  ld(1, 1) = 1.0;
  ld(2, 1) = 2.0;
  EXPECT_TRUE(in_limits_dp(1, ld, Array1<double>{1.0}));
  EXPECT_FALSE(in_limits_dp(1, ld, Array1<double>{2.0000000001}));
  EXPECT_TRUE(in_limits_dp(0, ld, Array1<double>{7.0}));
}

TEST_F(MathPredicates, CoLinear) {
  EXPECT_TRUE(co_linear_i(iv({2, 4, 6}), iv({1, 2, 3}), 3));
  EXPECT_TRUE(co_linear_i(iv({-1, -2, -3}), iv({2, 4, 6}), 3));  // ratio -1/2
  EXPECT_FALSE(co_linear_i(iv({0, 1, 2}), iv({1, 2, 3}), 3));
  EXPECT_FALSE(co_linear_i(iv({2, 4, 7}), iv({1, 2, 3}), 3));
  EXPECT_TRUE(co_linear_i(iv({2, 4, 7}), iv({1, 2, 3}), 2));
  EXPECT_TRUE(co_linear_i(Vec3i{{0, 3, 0}}, Vec3i{{0, -1, 0}}));
  EXPECT_FALSE(co_linear_i(iv({0, 0, 0}), iv({0, 0, 0}), 3));  // no significant component
  EXPECT_FALSE(co_linear_i(iv({1}), iv({1}), 0));

  EXPECT_TRUE(co_linear_r(fv({1, 2, 3}), fv({1, 2, 3}), 3));
  EXPECT_FALSE(co_linear_r(fv({1, 2, 3}), fv({1, 2, 3.1f}), 3));
  EXPECT_TRUE(co_linear_r(fv({0.5f, -1, 1.5f}), fv({1, -2, 3}), 3));
  // Components below the tolerance are skipped when looking for the first
  // significant one, but still enter the residual test.
  EXPECT_TRUE(co_linear_r(fv({1.0e-6f, 1, 2}), fv({0, 2, 4}), 3));
  // Residual 3e-5 - 0.5 * 8e-6 = 2.6e-5 of the first component exceeds it.
  EXPECT_FALSE(co_linear_r(fv({3.0e-5f, 1, 2}), fv({8.0e-6f, 2, 4}), 3));
  EXPECT_FALSE(co_linear_r(fv({0, 0}), fv({1, 1}), 2));

  using C = std::complex<float>;
  const Array1<C> a{C(1, 1), C(2, 2), C(0, 3)};
  const Array1<C> b{C(1, 0), C(2, 0), C(1.5f, 1.5f)};  // a = (1+i) b
  EXPECT_TRUE(co_linear_c(a, b, 3));
  const Array1<C> c{C(0, 1), C(2, 0)};
  const Array1<C> d{C(1, 0), C(0, 2)};  // ratio i, then 2 - i*2i = 4
  EXPECT_FALSE(co_linear_c(c, d, 2));
  EXPECT_TRUE(co_linear_c(c, d, 1));
}

TEST_F(MathPredicates, CoPrime) {
  struct Case {
    std::vector<int> v;
    bool expected;
  } cases[] = {
      {{4, 6, 8}, false}, {{4, 6, 9}, true},  {{0, 0, 3}, false}, {{0, 1}, true},
      {{0, 0}, false},    {{}, false},         {{-4, 6}, false},   {{-3, 4}, true},
      {{7919, 0}, false},  // 7919, the last tabulated prime, is tried
      // Beyond 7919 only the 1000 tabulated primes are tried: common factors
      // 7927 (the 1001st prime) and 8009 go unnoticed, 2 does not.
      {{7927, 15854}, true}, {{7927 * 3, 7927 * 5}, true}, {{8009, 16018}, true}, {{8009, 7927}, true},
      {{7927 * 2, 8000}, false},
      {{2147483647, 0}, true},  // 2^31 - 1 is prime, beyond the table
      {{-2147483647 - 1, 3}, true},
  };
  for (const auto& c : cases) {
    Array1<int> v(static_cast<int>(c.v.size()));
    for (int i = 1; i <= v.size(); ++i) v(i) = c.v[static_cast<size_t>(i - 1)];
    EXPECT_EQ(co_prime(v), c.expected) << ::testing::PrintToString(c.v);
  }
  EXPECT_FALSE(co_prime(Vec3i{{2, 4, -6}}));

  // A bound limits the primes tried to those up to the first prime >= m.
  EXPECT_TRUE(co_prime(iv({15, 25}), 3));    // 2, 3 tried; 5 not
  EXPECT_FALSE(co_prime(iv({15, 25}), 4));   // 2, 3, 5 tried
  EXPECT_FALSE(co_prime(iv({15, 25}), 5));
  EXPECT_TRUE(co_prime(iv({9, 27}), 2));     // only 2 tried
  EXPECT_TRUE(co_prime(iv({9, 27}), -5));    // only 2 tried
  EXPECT_FALSE(co_prime(iv({4, 6}), 1));
  EXPECT_TRUE(co_prime(iv({7927, 15854}), 100000));  // beyond the table
  EXPECT_FALSE(co_prime(iv({7919, 15838}), 100000));
  EXPECT_TRUE(co_prime(iv({0, -1}), 2));     // largest magnitude 1
  EXPECT_FALSE(co_prime(iv({0, 0}), 50));
}

// For small components the answers agree with plain trial division by every
// prime up to the largest magnitude (computed here by brute force).
TEST_F(MathPredicates, CoPrimeAgreesWithTrialDivision) {
  auto is_prime = [](int p) {
    for (int d = 2; d * d <= p; ++d)
      if (p % d == 0) return false;
    return p >= 2;
  };
  for (int a = -30; a <= 30; ++a)
    for (int b = -30; b <= 30; ++b) {
      const int big = std::max(std::abs(a), std::abs(b));
      bool common = big == 0;
      int f = 1, ra = a, rb = b;
      for (int p = 2; p <= big; ++p) {
        if (!is_prime(p)) continue;
        if (a % p == 0 && b % p == 0) common = true;
        while (ra % p == 0 && rb % p == 0 && (ra != 0 || rb != 0)) {
          ra /= p;
          rb /= p;
          f *= p;
        }
      }
      if (big == 1) common = false;
      ASSERT_EQ(co_prime(iv({a, b})), !common) << a << "," << b;
      Array1<int> cop;
      int fo = 0;
      co_prime_vector(iv({a, b}), cop, &fo);
      ASSERT_EQ(cop, iv({ra, rb})) << a << "," << b;
      ASSERT_EQ(fo, f) << a << "," << b;
    }
}

TEST_F(MathPredicates, CoPrimeVector) {
  struct Case {
    std::vector<int> v, cop;
    int f;
  } cases[] = {
      {{4, 8, 12}, {1, 2, 3}, 4},
      {{0, 4}, {0, 1}, 4},
      {{7, 0}, {1, 0}, 7},
      {{0, 0}, {0, 0}, 1},
      {{-6, 9}, {-2, 3}, 3},
      {{1, 0, -1}, {1, 0, -1}, 1},
      {{}, {}, 1},
      {{-12, -18, 30}, {-2, -3, 5}, 6},
      // Below 7919 every common prime is divided out: 7918 = 2 * 37 * 107.
      {{7918, 0}, {1, 0}, 7918},
      // A component of 7919 or more leaves the vector unreduced.
      {{7919, 0}, {7919, 0}, 1},
      {{16, 8000}, {16, 8000}, 1},
      {{7927, -15854}, {7927, -15854}, 1},
      {{2 * 8009, 6 * 8009}, {2 * 8009, 6 * 8009}, 1},
      {{2147483647}, {2147483647}, 1},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.v.size());
    Array1<int> v(n);
    for (int i = 1; i <= n; ++i) v(i) = c.v[static_cast<size_t>(i - 1)];
    Array1<int> cop(5, 99);  // takes the length of v
    int f = -1;
    co_prime_vector(v, cop, &f);
    ASSERT_EQ(cop.size(), n);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(cop(i), c.cop[static_cast<size_t>(i - 1)]) << ::testing::PrintToString(c.v);
    EXPECT_EQ(f, c.f) << ::testing::PrintToString(c.v);
  }

  // f is optional; the fixed-size overload agrees.
  Array1<int> cop;
  co_prime_vector(iv({10, 15}), cop);
  EXPECT_EQ(cop, iv({2, 3}));
  Vec3i c3{};
  int f3 = 0;
  co_prime_vector(Vec3i{{6, -3, 9}}, c3, &f3);
  EXPECT_EQ(c3, (Vec3i{{2, -1, 3}}));
  EXPECT_EQ(f3, 3);
}

}  // namespace korv_math_general_predicates_test

}  // namespace korv
