#include "curvidex_background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
  EXPECT_EQ(prepare_background_points(p, true), 3);
  EXPECT_EQ(p.arith.background_X(1), 2.0f);
  EXPECT_EQ(p.arith.background_Y(2), 20.0f);
  ASSERT_TRUE(interpolate_background_points(p, 2));
  EXPECT_NEAR(p.store.Y(5, 2), 20.0f, 1e-4);
  for (int i = 1; i <= 11; ++i) EXPECT_TRUE(std::isfinite(p.store.Y(i, 2))) << i;
  // No points left: refused.
  EXPECT_FALSE(interpolate_background_points(p, 1));
}

// One background point (or two clicked at one X, merged into one): the
// line is flat at its Y; the spline, whose end slopes are chords, has none
// and is refused with its reason, the point kept for another try.
TEST(CurvidexBackground, OnePointGivesAFlatLineAndNoSpline) {
  const struct {
    std::initializer_list<std::pair<float, float>> points;
    int kind;
    bool drawn;
  } cases[] = {
      {{{4.0f, 30.0f}}, 1, true},
      {{{4.0f, 30.0f}}, 2, false},
      {{{4.0f, 20.0f}, {4.0f, 40.0f}}, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    curvidex_params p = with_points(c.points);
    std::vector<std::string> boxes;
    Report_Sinks out;
    out.box = [&](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
    EXPECT_EQ(interpolate_background_points(p, c.kind, out), c.drawn);
    if (c.drawn) {
      EXPECT_TRUE(boxes.empty());
      for (int i = 1; i <= 11; ++i) EXPECT_EQ(p.store.Y(i, 2), 30.0f) << i;
      EXPECT_EQ(p.state.modes.nb_background_points, 0);
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{"Curvidex message:| A spline needs two background points at least !"});
      EXPECT_EQ(p.state.modes.nb_background_points, 1);
    }
  }
}

// Two points clicked at one X make the line a step there: the line ends at
// the first one's Y and starts again from the second one's; a data point at
// that X takes the first one's Y.  By hand on x = 0..10.
TEST(CurvidexBackground, LinearLineStepsAtPointsOfEqualX) {
  curvidex_params p = with_points({{2.0f, 10.0f}, {5.0f, 10.0f}, {5.0f, 40.0f}, {8.0f, 40.0f}});
  ASSERT_TRUE(interpolate_background_points(p, 1));
  const float want[11] = {10, 10, 10, 10, 10, 10, 40, 40, 40, 40, 40};
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(p.store.Y(i, 2), want[i - 1]) << "x = " << i - 1;
  // A ramp through the step: the line 0 -> 60 over 0..3, then 30 -> 0 over 3..9.
  curvidex_params q = with_points({{0.0f, 0.0f}, {3.0f, 60.0f}, {3.0f, 30.0f}, {9.0f, 0.0f}});
  ASSERT_TRUE(interpolate_background_points(q, 1));
  const float ramp[11] = {0, 20, 40, 60, 25, 20, 15, 10, 5, 0, 0};
  for (int i = 1; i <= 11; ++i) EXPECT_FLOAT_EQ(q.store.Y(i, 2), ramp[i - 1]) << "x = " << i - 1;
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
}

// The background curve in the store's last slot leaves no slot for the
// difference: refused with a box, nothing written past the store.
TEST(CurvidexBackground, NoSlotLeftForTheDifference) {
  curvidex_params full = with_points({{0.0f, 1.0f}, {10.0f, 1.0f}});
  full.state.selection.nb_patterns = 4;
  ASSERT_TRUE(interpolate_background_points(full, 1));
  std::vector<std::string> boxes;
  Report_Sinks out;
  out.box = [&](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); };
  EXPECT_FALSE(data_moins_background(full, out));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Curvidex message:|! No room for the calculated pattern: too many patterns loaded !");
  EXPECT_EQ(full.state.selection.calc_pattern, 0);
  EXPECT_EQ(full.store.data_file_features(4).short_name, "background (linear interpol.)");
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
  // Two points at x = 4 (0 then 100), data 100 on 0..10: by hand, 1, 2, 3
  // under the line 0 -> 0, 5..9 under 100 -> 0 over 4..10 (sum 250), x = 4
  // on a point: 1 - 250 / 800.  Merged into (4, 50) they would give 0.75.
  // Picked right to left, the same rate.
  for (const bool reversed : {false, true}) {
    curvidex_params step = reversed ? with_points({{10.0f, 0.0f}, {4.0f, 100.0f}, {4.0f, 0.0f}, {0.0f, 0.0f}})
                                    : with_points({{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 100.0f}, {10.0f, 0.0f}});
    ASSERT_TRUE(crystallinity_rate(step, rate, text));
    EXPECT_NEAR(rate, 0.6875, 1e-6) << reversed;
  }
  curvidex_params none = with_points({{4.2f, 1.0f}, {4.8f, 1.0f}});
  EXPECT_FALSE(crystallinity_rate(none, rate, text));
}

// A Gaussian of height 100 and FWHM 0.5 at 15 on a background of 10, 201
// points on 10..20, and four clicked points, two of them at one X (the
// second high on the peak's left).  The sums over the points strictly
// inside each bracket, by hand: 1 - sum(b) / sum(Y) = -2.2674; merging the
// two points into their mean would give -1.3019.
TEST(CurvidexBackground, CrystallinityRateWithAStepInTheBackground) {
  curvidex_params p;
  p.dims = Store_Dimensions{4, 201, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 2;
  p.store.nombre_de_points(1) = 201;
  for (int i = 1; i <= 201; ++i) {
    const double x = 10.0 + 0.05 * (i - 1), u = (x - 15.0) / 0.5;
    p.store.X(i, 1) = static_cast<float>(x);
    p.store.Y(i, 1) = static_cast<float>(10.0 + 100.0 * std::exp(-4.0 * std::log(2.0) * u * u));
  }
  const float bx[4] = {10.08929f, 12.04241f, 12.04241f, 19.92467f};
  const float by[4] = {11.07274f, 11.07274f, 108.75285f, 11.07274f};
  p.arith.background_X = Array1<float>(4, 0.0f);
  p.arith.background_Y = Array1<float>(4, 0.0f);
  for (int k = 1; k <= 4; ++k) p.arith.background_X(k) = bx[k - 1], p.arith.background_Y(k) = by[k - 1];
  p.state.modes.nb_background_points = 4;
  float rate = 0.0f;
  std::string text;
  ASSERT_TRUE(crystallinity_rate(p, rate, text));
  EXPECT_NEAR(rate, -2.2674, 1e-3);
  EXPECT_EQ(text, " > Estimated crystallinity rate of polymer:  -2.27");
}

}  // namespace curvidex_background_test
