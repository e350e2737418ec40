#include "refine_extinction_mosaic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace refine {
namespace refine_extinction_mosaic_test {

TEST(ExtinctionMosaic, HandValues) {
  float y = 0, du = 7, dv = 7;
  // Q = 0: x = 0, y = 1, no derivatives.
  EXPECT_TRUE(Extinction_Mosaic_Factor(0.0f, {1.0f, 1.0f, 0.3f, 0.2f}, 1.0f, 1.0f, 1, y, &du, &dv));
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(du, 0.0f);
  EXPECT_EQ(dv, 0.0f);
  // Lorentzian with f = g (u = v = 1, L = 1): h = 1/2, x = (P Q/1.5) f h = 1.5
  // for P = 1, Q = 3; with A = B = 0 y = (1 + 2x)^(-1/2) = 1/2.
  EXPECT_TRUE(Extinction_Mosaic_Factor(3.0f, {1.0f, 1.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 2, y));
  EXPECT_NEAR(y, 0.5, 1e-7);
  // Gaussian with f^2 = 2 v^2 (u = 1, L = 1.5: f = 1; v = 1/sqrt 2): h = 1/sqrt 2,
  // x = (1.5/1.5) h = 0.70710678 for P = 1, Q = 1.5.
  const double x = 1.0 / std::sqrt(2.0);
  const double expect = 1.0 / std::sqrt(1 + 2 * x + 0.5 * x * x / (1 + 0.2 * x));
  EXPECT_TRUE(Extinction_Mosaic_Factor(1.5f, {1.0f, 1.5f, 0.5f, 0.2f}, 1.0f, float(x), 1, y));
  EXPECT_NEAR(y, expect, 1e-6);
  // No mosaic kind: y = 1.
  du = dv = 7;
  EXPECT_TRUE(Extinction_Mosaic_Factor(3.0f, {1.0f, 1.0f, 0.3f, 0.2f}, 1.0f, 1.0f, 3, y, &du, &dv));
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(du, 0.0f);
  EXPECT_EQ(dv, 0.0f);
}

TEST(ExtinctionMosaic, PlainBeckerCoppensWithoutAB) {
  // A = B = 0: dy/dx = -y^3; with the Lorentzian and L = 2, u = 0.4, v = 0.3:
  // f = 0.3, g = 0.45, h = 0.6, x = (P Q/1.5) f h.
  const double P = 0.8, Q = 5.0, f = 0.3, g = 0.45, h = g / (g + f);
  const double x = P * Q / 1.5 * f * h, y0 = 1 / std::sqrt(1 + 2 * x);
  float y = 0, du = 0;
  ASSERT_TRUE(Extinction_Mosaic_Factor(5.0f, {0.8f, 2.0f, 0.0f, 0.0f}, 0.4f, 0.3f, 2, y, &du));
  EXPECT_NEAR(y, y0, 1e-6);
  // dx/du = x/u (1 - f/(g + f)) for h = g/(g + f).
  EXPECT_NEAR(du, -y0 * y0 * y0 * x / 0.4 * (1 - f / (g + f)), 1e-5);
}

// Both derivatives against central differences, both kinds, several points,
// and at u = 0 and v = 0 (the limits of the formulas).
TEST(ExtinctionMosaic, DerivativesAgainstDifferences) {
  const struct {
    int kind;
    float Q, u, v;
  } cases[] = {{1, 4.0f, 0.5f, 0.7f}, {1, 20.0f, 0.2f, 0.05f}, {2, 4.0f, 0.5f, 0.7f}, {2, 20.0f, 1.3f, 0.2f},
               {1, 4.0f, 0.0f, 0.7f}, {2, 4.0f, 0.0f, 0.7f},   {1, 4.0f, 0.5f, 0.0f}, {2, 4.0f, 0.5f, 0.0f}};
  const Extinction_Reflection_Type r{1.2f, 0.9f, 0.25f, 0.15f};
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " u " + std::to_string(c.u) + " v " + std::to_string(c.v));
    float y = 0, du = 0, dv = 0;
    ASSERT_TRUE(Extinction_Mosaic_Factor(c.Q, r, c.u, c.v, c.kind, y, &du, &dv));
    EXPECT_TRUE(std::isfinite(du) && std::isfinite(dv));
    const float h = 1e-3f;
    auto at = [&](float u, float v) {
      float yy = 0;
      Extinction_Mosaic_Factor(c.Q, r, u, v, c.kind, yy);
      return double(yy);
    };
    // One-sided at 0 (the parameters are positive), central elsewhere.
    const double fu = c.u == 0 ? (at(h, c.v) - at(0, c.v)) / h : (at(c.u + h, c.v) - at(c.u - h, c.v)) / (2 * h);
    const double fv = c.v == 0 ? (at(c.u, h) - at(c.u, 0)) / h : (at(c.u, c.v + h) - at(c.u, c.v - h)) / (2 * h);
    EXPECT_NEAR(du, fu, 1e-2 * std::fabs(fu) + 2e-4);
    EXPECT_NEAR(dv, fv, 1e-2 * std::fabs(fv) + 2e-4);
  }
  // Only the asked derivative is written.
  float y = 0, dv = 5;
  Extinction_Mosaic_Factor(4.0f, r, 0.5f, 0.7f, 1, y, nullptr, &dv);
  EXPECT_NE(dv, 5.0f);
}

TEST(ExtinctionMosaic, ZeroLengthFactorIsRefused) {
  float y = 0, du = 3, dv = 3;
  EXPECT_FALSE(Extinction_Mosaic_Factor(4.0f, {1.0f, 0.0f, 0.2f, 0.1f}, 0.5f, 0.7f, 1, y, &du, &dv));
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(du, 0.0f);
  EXPECT_EQ(dv, 0.0f);
  // At u = 0 or v = 0 x vanishes: y = 1.
  EXPECT_TRUE(Extinction_Mosaic_Factor(4.0f, {1.0f, 1.0f, 0.2f, 0.1f}, 0.0f, 0.7f, 1, y));
  EXPECT_EQ(y, 1.0f);
  EXPECT_TRUE(Extinction_Mosaic_Factor(4.0f, {1.0f, 1.0f, 0.2f, 0.1f}, 0.5f, 0.0f, 2, y));
  EXPECT_EQ(y, 1.0f);
}

}  // namespace refine_extinction_mosaic_test

}  // namespace refine
