#include "curvidex_integration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_store.h"

namespace curvidex_integration_test {

using namespace curvidex_classic;

// One pattern: y = 10 + a triangle of height 100 between x = 2 and 4 on the
// grid 0, 0.5, ..., 6; the limits slot holds the levels at both ends.
curvidex_params triangle(float left_level, float right_level) {
  curvidex_params p;
  p.dims = Store_Dimensions{3, 20, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = 13;
  for (int i = 1; i <= 13; ++i) {
    const float x = 0.5f * (i - 1);
    p.store.X(i, 1) = x;
    p.store.Y(i, 1) = 10.0f + std::max(0.0f, 100.0f - 100.0f * std::fabs(x - 3.0f));
  }
  p.store.Y(1, 2) = left_level;
  p.store.Y(2, 2) = right_level;
  return p;
}

TEST(CurvidexIntegration, TrapezoidsAboveTheBackground) {
  curvidex_params p = triangle(10.0f, 10.0f);
  int lo = 1, hi = 13;
  const Integration_Result r = calcul_integration(p, lo, hi);
  EXPECT_EQ(r.n, 13);
  EXPECT_FLOAT_EQ(r.integral, 100.0f);  // the triangle's area, base 2, height 100
  EXPECT_FLOAT_EQ(r.positive, 100.0f);
  EXPECT_EQ(r.negative, 0.0f);
  EXPECT_FLOAT_EQ(r.centroid, 3.0f);
  EXPECT_FLOAT_EQ(r.maximum, 110.0f);
  EXPECT_FLOAT_EQ(r.breadth, 100.0f / 110.0f);
  EXPECT_FALSE(r.has_error);
  EXPECT_EQ(r.window_lines.size(), 16u);  // no "+/-" line without raw data
  EXPECT_EQ(r.window_lines[7], "   . integrated intensity =       100.00");
  EXPECT_EQ(r.file_line, "      0.00      6.00      3.00     10.00     10.00         100.00         100.00           0.00");
}

// Two patterns, the second current (a scan browsed to, a file chosen in
// Select files): its points are integrated, not those of the curve a
// Multiply for a particular file chose last.
TEST(CurvidexIntegration, TheCurrentPatternIsIntegrated) {
  curvidex_params p = triangle(10.0f, 10.0f);
  p.state.selection.nb_patterns = 2;
  p.state.selection.selected_pattern = 2;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(2) = 13;
  for (int i = 1; i <= 13; ++i) p.store.X(i, 2) = p.store.X(i, 1), p.store.Y(i, 2) = 2.0f * p.store.Y(i, 1) - 10.0f;
  p.store.Y(1, 3) = 10.0f, p.store.Y(2, 3) = 10.0f;  // the limits' slot after both
  int lo = 1, hi = 13;
  const Integration_Result r = calcul_integration(p, lo, hi);
  EXPECT_FLOAT_EQ(r.integral, 200.0f);  // the triangle twice as high
  EXPECT_FLOAT_EQ(r.maximum, 210.0f);
}

TEST(CurvidexIntegration, BelowTheLineIsNegative) {
  // A background from 30 to 30: the flat parts lie 20 below it.
  curvidex_params p = triangle(30.0f, 30.0f);
  int lo = 1, hi = 13;
  const Integration_Result r = calcul_integration(p, lo, hi);
  // Area above the line: the triangle top above 30 (height 80, base 1.6);
  // below: 20 x (6 - 1.6) less what the grid cuts (by trapezoids, by hand).
  double above = 0.0, below = 0.0;
  for (int i = 2; i <= 13; ++i) {
    const double d = 0.5 * ((p.store.Y(i, 1) - 30.0) + (p.store.Y(i - 1, 1) - 30.0)) * 0.5;
    (d >= 0 ? above : below) += d;
  }
  EXPECT_NEAR(r.positive, above, 1e-3);
  EXPECT_NEAR(r.negative, below, 1e-3);
  EXPECT_NEAR(r.integral, 100.0 - 6.0 * 20.0, 1e-3);
}

TEST(CurvidexIntegration, ReversedLimitsSwapWithTheirLevels) {
  curvidex_params p = triangle(10.0f, 40.0f);
  int lo = 13, hi = 1;  // clicked right first: level 10 at x = 6, 40 at x = 0
  const Integration_Result r = calcul_integration(p, lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 13);
  // Background from 40 at x = 0 down to 10 at x = 6: area 6 x 25 = 150 under
  // the line, data area 6 x 10 + 100 = 160.
  EXPECT_NEAR(r.integral, 160.0 - 150.0, 1e-3);
  // Two adjacent points: one trapezoid.
  curvidex_params q = triangle(10.0f, 10.0f);
  int a = 6, b = 7;
  const Integration_Result t = calcul_integration(q, a, b);
  EXPECT_EQ(t.n, 2);
  EXPECT_FLOAT_EQ(t.integral, 0.5f * (50.0f + 100.0f) * 0.5f);
}

TEST(CurvidexIntegration, ErrorIsThePlainSumFromTheOwnSigmas) {
  curvidex_params p = triangle(10.0f, 10.0f);
  p.state.kind.raw_data_loaded = true;
  p.store.sigY = Array2<float>(20, 3, 0.0f);
  p.store.sigma = Array1<int>(3, 0);
  p.store.sigma(1) = 1;
  for (int i = 1; i <= 13; ++i) p.store.sigY(i, 1) = 2.0f;
  int lo = 1, hi = 13;
  const Integration_Result r = calcul_integration(p, lo, hi);
  ASSERT_TRUE(r.has_error);
  // Each of the 12 trapezoids: 0.5 x 0.5 x sqrt(4 x 4) = 1; their plain sum 12.
  EXPECT_NEAR(r.error, 12.0, 1e-5);
  EXPECT_EQ(r.window_lines.size(), 17u);
  EXPECT_EQ(r.window_lines[8], "                        +/-       12.00");
}

// Two raw-data patterns, the second current.  A store with one column of
// deviations takes that column for either pattern; a store with a column
// per pattern takes the current pattern's own.  Each of the 12 trapezoids
// of the triangle grid gives 0.5 x 0.5 x sqrt(4 s^2) = 0.5 s.
TEST(CurvidexIntegration, ErrorTakesTheColumnTheStoreKeeps) {
  struct Case {
    int columns;
    float column1, column2;
    double error;
  };
  for (const Case c : {Case{1, 3.0f, 0.0f, 12 * 0.5 * 3.0}, Case{3, 3.0f, 5.0f, 12 * 0.5 * 5.0}}) {
    curvidex_params p = triangle(10.0f, 10.0f);
    p.state.kind.raw_data_loaded = true;
    p.state.selection.nb_patterns = 2;
    p.state.selection.selected_pattern = 2;
    p.store.nombre_de_points(2) = 13;
    for (int i = 1; i <= 13; ++i) p.store.X(i, 2) = p.store.X(i, 1), p.store.Y(i, 2) = p.store.Y(i, 1);
    p.store.Y(1, 3) = 10.0f, p.store.Y(2, 3) = 10.0f;
    p.store.sigY = Array2<float>(20, c.columns, 0.0f);
    p.store.sigma = Array1<int>(3, 0);
    p.store.sigma(1) = p.store.sigma(2) = 1;
    for (int i = 1; i <= 13; ++i) {
      p.store.sigY(i, 1) = c.column1;
      if (c.columns > 1) p.store.sigY(i, 2) = c.column2;
    }
    int lo = 1, hi = 13;
    const Integration_Result r = calcul_integration(p, lo, hi);
    ASSERT_TRUE(r.has_error);
    EXPECT_NEAR(r.error, c.error, 1e-4) << c.columns << " column(s)";
  }
}

}  // namespace curvidex_integration_test
