#include "korv_math_general.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korv {
namespace korv_math_general_quadrature_test {

// Nodes and weights of Abramowitz and Stegun, Table 25.4, and of the closed
// forms for n <= 3 (+-1/sqrt(3); 0, +-sqrt(3/5) with 8/9, 5/9).
TEST(GaussLegendre, TabulatedRules) {
  struct Case {
    int n;
    std::vector<double> x, w;  // ascending nodes
  } cases[] = {
      {1, {0.0}, {2.0}},
      {2, {-1.0 / std::sqrt(3.0), 1.0 / std::sqrt(3.0)}, {1.0, 1.0}},
      {3, {-std::sqrt(0.6), 0.0, std::sqrt(0.6)}, {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0}},
      {5,
       {-0.906179845938664, -0.538469310105683, 0.0, 0.538469310105683, 0.906179845938664},
       {0.236926885056189, 0.478628670499366, 0.568888888888889, 0.478628670499366, 0.236926885056189}},
      {6,
       {-0.932469514203152, -0.661209386466265, -0.238619186083197, 0.238619186083197, 0.661209386466265,
        0.932469514203152},
       {0.171324492379170, 0.360761573048139, 0.467913934572691, 0.467913934572691, 0.360761573048139,
        0.171324492379170}},
  };
  for (const Case& c : cases) {
    Array1<double> x, w;
    gauss_legendre(c.n, x, w);
    ASSERT_EQ(x.size(), c.n);
    ASSERT_EQ(w.size(), c.n);
    for (int i = 1; i <= c.n; ++i) {
      EXPECT_NEAR(x(i), c.x[static_cast<size_t>(i - 1)], 1e-14) << c.n << " " << i;
      EXPECT_NEAR(w(i), c.w[static_cast<size_t>(i - 1)], 1e-14) << c.n << " " << i;
    }
  }
}

// An n-point rule integrates x^k exactly for k < 2n: 2 / (k + 1) for even k,
// 0 for odd k.
TEST(GaussLegendre, ExactForPolynomialsBelowDegreeTwoN) {
  for (int n : {4, 11, 24, 32, 100}) {
    Array1<double> x, w;
    gauss_legendre(n, x, w);
    for (int i = 2; i <= n; ++i) EXPECT_LT(x(i - 1), x(i)) << n;
    for (int k = 0; k < 2 * n && k <= 40; ++k) {
      double s = 0.0;
      for (int i = 1; i <= n; ++i) s += w(i) * std::pow(x(i), k);
      const double exact = k % 2 == 0 ? 2.0 / (k + 1) : 0.0;
      EXPECT_NEAR(s, exact, 1e-13) << n << " " << k;
    }
  }
}

TEST(GaussLegendre, NoPointsBelowOrderOne) {
  Array1<double> x(3, 1.0), w(3, 1.0);
  gauss_legendre(0, x, w);
  EXPECT_TRUE(x.empty());
  EXPECT_TRUE(w.empty());
}

}  // namespace korv_math_general_quadrature_test

}  // namespace korv
