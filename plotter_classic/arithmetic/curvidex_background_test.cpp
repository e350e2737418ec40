#include "curvidex_background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_store.h"

namespace curvidex_background_test {

using namespace curvidex_classic;

// Pattern 1 of 11 points on 0..10 (y = 100), pattern 2 the background points.
curvidex_params with_points(std::initializer_list<std::pair<float, float>> points) {
  curvidex_params p;
  p.dims = Store_Dimensions{4, 20, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 2;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = 11;
  for (int i = 1; i <= 11; ++i) {
    p.store.X(i, 1) = static_cast<float>(i - 1);
    p.store.Y(i, 1) = 100.0f;
  }
  p.arith.background_X = Array1<float>(10, 0.0f);
  p.arith.background_Y = Array1<float>(10, 0.0f);
  int k = 0;
  for (const auto& [x, y] : points) {
    ++k;
    p.arith.background_X(k) = x;
    p.arith.background_Y(k) = y;
  }
  p.state.modes.nb_background_points = k;
  return p;
}

TEST(CurvidexBackground, LinearBetweenAndFlatOutside) {
  curvidex_params p = with_points({{2.0f, 10.0f}, {6.0f, 30.0f}});
  ASSERT_TRUE(interpolate_background_points(p, 1));
  EXPECT_EQ(p.store.Y(1, 2), 10.0f);   // below the first point
  EXPECT_EQ(p.store.Y(3, 2), 10.0f);   // at it
  EXPECT_EQ(p.store.Y(5, 2), 20.0f);   // x = 4, halfway
  EXPECT_EQ(p.store.Y(11, 2), 30.0f);  // beyond the last
  EXPECT_EQ(p.state.modes.nb_background_points, 0);
  EXPECT_EQ(p.store.data_file_features(2).short_name, "background (linear interpol.)");
  ASSERT_TRUE(data_moins_background(p));
  EXPECT_EQ(p.store.Y(5, 3), 80.0f);
  EXPECT_EQ(p.state.selection.calc_pattern, 1);
  EXPECT_EQ(p.store.data_file_features(3).short_name, "data - background");
}

TEST(CurvidexBackground, SplineThroughThreePoints) {
  // y = x^2 through 1, 3, 5 and the clamped-chord spline: exact at the
  // points, the end cubics beyond them.
  curvidex_params p = with_points({{1.0f, 1.0f}, {3.0f, 9.0f}, {5.0f, 25.0f}});
  ASSERT_TRUE(interpolate_background_points(p, 2));
  EXPECT_NEAR(p.store.Y(2, 2), 1.0f, 1e-5);
  EXPECT_NEAR(p.store.Y(4, 2), 9.0f, 1e-5);
  EXPECT_NEAR(p.store.Y(6, 2), 25.0f, 1e-5);
  EXPECT_TRUE(std::isfinite(p.store.Y(11, 2)));
}

TEST(CurvidexBackground, ClickedPointsAreSortedAndMerged) {
  // Clicks out of order, two at the same X: the spline sees 2, 4, 8.
  curvidex_params p = with_points({{8.0f, 40.0f}, {2.0f, 10.0f}, {4.0f, 18.0f}, {4.0f, 22.0f}});
  EXPECT_EQ(prepare_background_points(p), 3);
  EXPECT_EQ(p.arith.background_X(1), 2.0f);
  EXPECT_EQ(p.arith.background_Y(2), 20.0f);
  ASSERT_TRUE(interpolate_background_points(p, 2));
  EXPECT_NEAR(p.store.Y(5, 2), 20.0f, 1e-4);
  for (int i = 1; i <= 11; ++i) EXPECT_TRUE(std::isfinite(p.store.Y(i, 2))) << i;
  // No points left: refused.
  EXPECT_FALSE(interpolate_background_points(p, 1));
}

TEST(CurvidexBackground, SigmasTakeTheBackgroundAsAVariance) {
  curvidex_params p = with_points({{0.0f, 16.0f}, {10.0f, 16.0f}});
  p.store.sigY = Array2<float>(20, 4, 3.0f);
  p.store.sigma = Array1<int>(4, 0);
  p.store.sigma(1) = 1;
  ASSERT_TRUE(interpolate_background_points(p, 1));
  ASSERT_TRUE(data_moins_background(p));
  EXPECT_FLOAT_EQ(p.store.sigY(4, 3), 5.0f);  // sqrt(3^2 + 16)
  EXPECT_EQ(p.store.sigma(3), 1);
  curvidex_params full = with_points({{0.0f, 1.0f}});
  full.state.selection.nb_patterns = 4;
  EXPECT_FALSE(data_moins_background(full));
}

TEST(CurvidexBackground, CrystallinityRate) {
  // Data 100 on 0..10; background points picked right to left.
  const struct {
    float left, right, rate;
  } cases[] = {{0.0f, 0.0f, 1.0f}, {100.0f, 100.0f, 0.0f}, {40.0f, 60.0f, 0.5f}};
  for (const auto& c : cases) {
    curvidex_params p = with_points({{10.0f, c.right}, {0.0f, c.left}});
    float rate = -1.0f;
    std::string text;
    ASSERT_TRUE(crystallinity_rate(p, rate, text));
    EXPECT_NEAR(rate, c.rate, 1e-6);
  }
  // The end points themselves are out of the sums: 9 points of 100 against
  // the line 0.456 x 100 -> 0.544.
  curvidex_params q = with_points({{0.0f, 45.6f}, {10.0f, 45.6f}});
  float rate = 0.0f;
  std::string text;
  ASSERT_TRUE(crystallinity_rate(q, rate, text));
  EXPECT_EQ(text, " > Estimated crystallinity rate of polymer:   0.54");
  curvidex_params none = with_points({{4.2f, 1.0f}, {4.8f, 1.0f}});
  EXPECT_FALSE(crystallinity_rate(none, rate, text));
}

}  // namespace curvidex_background_test
