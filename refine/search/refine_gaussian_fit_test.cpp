// The Gaussian-sum fit of a tabulated scattering factor: a one-point table
// worked by hand, the number of terms by the table's size, the gradient
// against central differences, and the guards of the minimiser.
#include <gtest/gtest.h>

#include <cmath>

#include "refine_gaussian_fit.h"
#include "refine_scatterers.h"

namespace refine {
namespace refine_gaussian_fit_test {

// X-ray form factor of carbon (International Tables C, Table 6.1.1.4).
constexpr float kCarbon[9] = {2.31f, 20.8439f, 1.02f, 10.2075f, 1.5886f, 0.5687f, 0.865f, 51.6512f, 0.2156f};

float carbon(float s) {
  float f = kCarbon[8];
  for (int k = 0; k < 4; ++k) f += kCarbon[2 * k] * std::exp(-kCarbon[2 * k + 1] * s * s);
  return f;
}

void carbon_table(int n, korv::Array1<float>& s, korv::Array1<float>& f) {
  s = korv::Array1<float>(n);
  f = korv::Array1<float>(n);
  for (int i = 1; i <= n; ++i) {
    s(i) = 0.1f * static_cast<float>(i - 1);
    f(i) = carbon(s(i));
  }
}

// One point y: the model is the constant x1 and the cost (y - x1)^2.  By
// hand, the first step has h = -2(y - 1), slope -4(y - 1)^2, lambda = 1/2,
// the trial point is y with zero cost and slope, and the cubic gives
// lambda' = 1/2: x1 = y exactly.  The second step starts from a zero
// gradient, whose zero slope ends the iterations (it would be 0/0).
TEST(GaussianFit, OnePointTableByHand) {
  korv::Array1<float> s{0.25f}, f{4.0f}, rec(60, 7.0f);
  Fit_Gaussians_To_Table(s, f, 1, rec);
  EXPECT_FLOAT_EQ(rec(1), 4.0f);
  EXPECT_EQ(rec(2), 0.0f);
  EXPECT_FLOAT_EQ(rec(3), -1.0e-6f);  // a second amplitude of zero
  for (int i = 4; i <= 9; ++i) EXPECT_EQ(rec(i), 0.0f) << i;
  EXPECT_FLOAT_EQ(rec(10), 4.0f - 1.0e-6f);
  EXPECT_EQ(rec(11), 7.0f);  // words past 10 are kept
  EXPECT_EQ(Gaussian_Fit_State.iterations_done, 1);
}

// Terms by point count: 12 points give five terms (the constant free, its
// exponent 0), 8 four Gaussians without constant, 3 two terms of which the
// second has exponent 0; an empty table gives zeros, never NaN.
TEST(GaussianFit, TermsByPointCountAndNoNaN) {
  struct Case {
    int n;
    int first_fixed;  // P(first_fixed .. 10) stay 0
  };
  for (const Case c : {Case{12, 10}, Case{8, 9}, Case{3, 4}, Case{0, 1}}) {
    korv::Array1<float> s, f, rec(60, 0.0f);
    carbon_table(c.n, s, f);
    Fit_Gaussians_To_Table(s, f, c.n, rec);
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(std::isfinite(rec(i))) << c.n << " word " << i;
    for (int i = c.first_fixed; i <= 10; ++i)
      if (i != 3) {
        EXPECT_EQ(Gaussian_Fit_State.P(i), 0.0f) << c.n << " P" << i;
      }
    EXPECT_FLOAT_EQ(rec(10), rec(1) + rec(3) + rec(5) + rec(7) + rec(9)) << c.n;
    if (c.n == 8) {
      EXPECT_EQ(rec(9), 0.0f);
    }
    // The fit does not end above its starting cost on these smooth tables.
    if (c.n > 0) {
      korv::Array1<float> start(10, 0.0f);
      for (int i = 1; i <= std::min(c.n, 9); ++i) start(i) = static_cast<float>(i);
      float c0 = 0.0f, c1 = 0.0f;
      Gaussian_Fit_Cost(start, c0);
      Gaussian_Fit_Cost(Gaussian_Fit_State.P, c1);
      EXPECT_LT(c1, c0) << c.n;
    }
  }
}

TEST(GaussianFit, GradientMatchesCentralDifferences) {
  korv::Array1<float> s, f, rec(60, 0.0f);
  carbon_table(12, s, f);
  Fit_Gaussians_To_Table(s, f, 12, rec);  // sets the points
  korv::Array1<float> x{2.0f, 15.0f, 1.2f, 8.0f, 1.5f, 0.7f, 0.9f, 40.0f, 0.3f, 0.0f}, g(10);
  Gaussian_Fit_Gradient(x, g);
  for (int i = 1; i <= 9; ++i) {
    const float h = 1.0e-2f * std::max(1.0f, std::abs(x(i)));
    korv::Array1<float> xp = x, xm = x;
    xp(i) += h;
    xm(i) -= h;
    float cp = 0.0f, cm = 0.0f;
    Gaussian_Fit_Cost(xp, cp);
    Gaussian_Fit_Cost(xm, cm);
    const float fd = (cp - cm) / (2.0f * h);
    EXPECT_NEAR(g(i), fd, 2.0e-2f * std::max(1.0f, std::abs(fd))) << i;
  }
  EXPECT_EQ(g(10), 0.0f);
}

TEST(GaussianFit, MinimiserCountsAndSpeciesRecord) {
  korv::Array1<float> s, f, rec(60, 0.0f);
  carbon_table(12, s, f);
  Fit_Gaussians_To_Table(s, f, 12, rec);
  for (int it : {0, -1}) {
    korv::Array1<float> x{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 0.0f};
    const korv::Array1<float> x0 = x;
    Variable_Metric_Minimize(x, it, 10);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(x(i), x0(i)) << it;
  }
  // The species' table of a pattern, fitted into its own record.
  Create_Species_Tables();
  for (int i = 1; i <= 12; ++i) {
    Species.Species_Table_S(i, 2, 1) = s(i);
    Species.Species_Coeff(i, 2, 1) = f(i);
  }
  Species.Species_Coeff(40, 2, 1) = 5.5f;
  ASSERT_TRUE(Fit_Scattering_Gaussians(2, 12, 1));
  for (int i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(Species.Species_Coeff(i, 2, 1), rec(i)) << i;
  EXPECT_EQ(Species.Species_Coeff(40, 2, 1), 5.5f);
  EXPECT_FALSE(Fit_Scattering_Gaussians(2, 0, 1));
  EXPECT_FALSE(Fit_Scattering_Gaussians(2, 61, 1));
  EXPECT_FALSE(Fit_Scattering_Gaussians(0, 12, 1));
  EXPECT_FALSE(Fit_Scattering_Gaussians(2, 12, Species_Max_Patterns + 1));
}

}  // namespace refine_gaussian_fit_test

}  // namespace refine
