// The Y scales on a small store: values by hand, exact round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_plot_test_state.h"
#include "curvidex_frame.h"
#include "curvidex_rescale.h"
#include "curvidex_yscale.h"

namespace curvidex_yscale_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;

TEST(CurvidexYScale, ValuesOfEachScale) {
  curvidex_params p = small_state();
  put_pattern(p, 1, {0.0f, 1.0f, 2.0f, 3.0f}, {100.0f, -4.0f, 1.0e-6f, 2.0f});
  p.state.kind.prf_file = true;  // a profile file may take the log of negative values
  p.state.legends.y_legend = "Intensity (arb. units)   ";
  int redraws = 0;
  const Y_Scale_Hooks hooks{[&redraws] { ++redraws; }, nullptr};
  ASSERT_TRUE(sqrt_y_scale(p, "plot", hooks));
  EXPECT_EQ(redraws, 1);
  EXPECT_FLOAT_EQ(p.store.Y(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(p.store.Y(2, 1), -2.0f);  // the sign kept
  EXPECT_EQ(p.state.legends.y_legend, "SQRT[Intensity (arb. units)]");
  EXPECT_TRUE(p.state.y_scale.y_sqrt && !p.state.y_scale.y_linear);
  // From the square root straight to the logarithm: of the linear values.
  ASSERT_TRUE(log_y_scale(p, "no_plot", hooks));
  EXPECT_EQ(redraws, 1);
  EXPECT_FLOAT_EQ(p.store.Y(1, 1), std::log(100.0f));
  EXPECT_FLOAT_EQ(p.store.Y(2, 1), 0.0f);  // not above 1e-5
  EXPECT_FLOAT_EQ(p.store.Y(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(p.store.Y(4, 1), std::log(2.0f));
  EXPECT_EQ(p.state.legends.y_legend, "log[Intensity (arb. units)]");
  ASSERT_TRUE(y_q2_scale(p, "no_plot"));
  EXPECT_FLOAT_EQ(p.store.Y(1, 1), 0.0f);         // X = 0
  EXPECT_FLOAT_EQ(p.store.Y(4, 1), 9.0f * 2.0f);  // 3^2 x 2
  EXPECT_EQ(p.state.legends.y_legend, "Y(Q).Q**2");
  // Back to linear: every value as it was, the small one and X = 0 included.
  ASSERT_TRUE(linear_y_scale(p, "no_plot"));
  EXPECT_EQ(p.store.Y(1, 1), 100.0f);
  EXPECT_EQ(p.store.Y(2, 1), -4.0f);
  EXPECT_EQ(p.store.Y(3, 1), 1.0e-6f);
  EXPECT_EQ(p.store.Y(4, 1), 2.0f);
  EXPECT_EQ(p.state.legends.y_legend, "Intensity (arb. units)   ");
  // Limits: the data and home Y limits over the loaded points.
  EXPECT_FLOAT_EQ(p.state.view.data_y_min, -4.0f);
  EXPECT_FLOAT_EQ(p.state.view.saved_y_max, 100.0f);
}

TEST(CurvidexYScale, RoundTripsAndReselectingAreExact) {
  curvidex_params p = small_state(3, 500);
  std::vector<float> x, y;
  for (int j = 0; j < 500; ++j) x.push_back(0.05f + 0.37f * j), y.push_back(3.0f + 1000.0f * std::sin(0.1f * j) * std::sin(0.1f * j));
  put_pattern(p, 1, x, y);
  put_pattern(p, 2, x, y);
  using Op = bool (*)(curvidex_params&, const std::string&, const Y_Scale_Hooks&);
  const Op ops[] = {sqrt_y_scale, sqrt_y_scale, log_y_scale, log_y_scale, y_q2_scale, sqrt_y_scale, y_q2_scale, linear_y_scale};
  for (Op op : ops) ASSERT_TRUE(op(p, "no_plot", {}));
  for (int j = 1; j <= 500; ++j) ASSERT_EQ(p.store.Y(j, 1), y[j - 1]) << j;
  // Reselecting the current scale changes nothing.
  ASSERT_TRUE(sqrt_y_scale(p, "no_plot", {}));
  const float once = p.store.Y(7, 2);
  ASSERT_TRUE(sqrt_y_scale(p, "no_plot", {}));
  EXPECT_EQ(p.store.Y(7, 2), once);
  EXPECT_FLOAT_EQ(once, std::sqrt(y[6]));
  // A pattern put in the store under the square-root scale holds values of
  // that scale: reselecting it leaves them, the linear scale squares them,
  // the others stay.
  put_pattern(p, 3, {1.0f, 2.0f}, {7.0f, 8.0f});
  ASSERT_TRUE(sqrt_y_scale(p, "no_plot", {}));
  EXPECT_EQ(p.store.Y(1, 3), 7.0f);
  EXPECT_EQ(p.store.Y(2, 3), 8.0f);
  EXPECT_EQ(p.store.Y(7, 2), once);
  ASSERT_TRUE(linear_y_scale(p, "no_plot", {}));
  EXPECT_EQ(p.store.Y(1, 3), 49.0f);
  EXPECT_EQ(p.store.Y(2, 3), 64.0f);
  EXPECT_EQ(p.store.Y(7, 2), y[6]);
}

// Values changed on a non-linear scale (here multiplied by 2) have that
// scale undone when the scale changes.  By hand, Y = 100, 4, 1e-6, 9 at
// X = 1, 2, 3, 4: square root, x 2, squared gives 4 Y; log, x 2, exp gives
// Y^2 (1e-6, shown as 0 and still 0, comes back as itself); Y Q^2, x 2,
// divided by X^2 gives 2 Y.
TEST(CurvidexYScale, ValuesChangedOnAScaleHaveItUndone) {
  using Op = bool (*)(curvidex_params&, const std::string&, const Y_Scale_Hooks&);
  struct Case {
    const char* what;
    Op scale;
    std::vector<float> linear;
  };
  const Case cases[] = {{"square root", sqrt_y_scale, {400.0f, 16.0f, 4.0e-6f, 36.0f}},
                        {"logarithm", log_y_scale, {10000.0f, 16.0f, 1.0e-6f, 81.0f}},
                        {"Y Q^2", y_q2_scale, {200.0f, 8.0f, 2.0e-6f, 18.0f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p = small_state();
    put_pattern(p, 1, {1.0f, 2.0f, 3.0f, 4.0f}, {100.0f, 4.0f, 1.0e-6f, 9.0f});
    ASSERT_TRUE(c.scale(p, "no_plot", {}));
    p.store.coef_mult_X(1) = 1.0f;
    p.store.coef_mult_Y(1) = 2.0f;
    apply_coefficients(p, 1);
    ASSERT_TRUE(linear_y_scale(p, "no_plot", {}));
    for (int j = 1; j <= 4; ++j) {
      const float want = c.linear[static_cast<size_t>(j - 1)];
      EXPECT_NEAR(p.store.Y(j, 1), want, 2.0e-6f * want) << j;
      EXPECT_EQ(p.store.X(j, 1), float(j));
    }
  }
}

// A refinement profile's difference curve is placed again in the new scale:
// observed = calculated = 100, 400 become 10, 20 under the square root, so
// the offset is |10 - 0.2 x 10| = 8 and the difference 0 - 8; on the
// linear scale |100 - 0.2 x 300| = 40.
TEST(CurvidexYScale, ProfileDifferencePlacedInTheNewScale) {
  curvidex_params p = small_state(4, 10);
  p.state.kind.prf_file = true;
  for (int k = 1; k <= 2; ++k) put_pattern(p, k, {10.0f, 20.0f}, {100.0f, 400.0f});
  put_pattern(p, 3, {10.0f, 20.0f}, {-40.0f, -40.0f});
  put_pattern(p, 4, {15.0f}, {0.0f});
  p.store.H_ref(1).phase = 1;
  p.state.shifts.tics_shift = 5.0f;  // the ticks a fifth of the range below
  p.state.view.view_x_min = 0.0f, p.state.view.view_x_max = 30.0f;
  ASSERT_TRUE(sqrt_y_scale(p, "no_plot", {}));
  EXPECT_FLOAT_EQ(p.store.Y(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(p.arith.difference_offset, 8.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 3), -8.0f);
  EXPECT_FLOAT_EQ(p.store.Y(2, 3), -8.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 4), 8.0f);  // 10 - 10 / 5
  ASSERT_TRUE(linear_y_scale(p, "no_plot", {}));
  EXPECT_FLOAT_EQ(p.store.Y(2, 1), 400.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 3), -40.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 4), 40.0f);  // 100 - 300 / 5
}

TEST(CurvidexYScale, LogarithmRefusedForNegativeData) {
  curvidex_params p = small_state();
  const Plot_Settings_Type settings;
  put_pattern(p, 1, {1.0f, 2.0f}, {-0.5f, 3.0f});
  calcul_extrema(p, settings);  // the lowest Y of the data shown: -0.5
  std::string title, text;
  const Y_Scale_Hooks hooks{nullptr, [&](const std::string& t, const std::string& m) { title = t, text = m; }};
  EXPECT_FALSE(log_y_scale(p, "plot", hooks));
  EXPECT_EQ(title, "Curvidex message: From linear to LOG scale:");
  EXPECT_EQ(text, " >> At least one point has a negative Y value: LOG(Y) can not be calculated !");
  EXPECT_EQ(p.store.Y(1, 1), -0.5f);
  EXPECT_TRUE(p.state.y_scale.y_linear);
  // Under the square root the values are still negative underneath.
  ASSERT_TRUE(sqrt_y_scale(p, "no_plot", {}));
  EXPECT_FALSE(log_y_scale(p, "no_plot", hooks));
  EXPECT_TRUE(p.state.y_scale.y_sqrt);
  // A hidden pattern's negative values do not count: only the data shown.
  curvidex_params q = small_state();
  put_pattern(q, 1, {1.0f, 2.0f}, {5.0f, 3.0f});
  put_pattern(q, 2, {1.0f, 2.0f}, {-0.5f, 3.0f});
  q.store.trace_pattern(2) = 0;
  calcul_extrema(q, settings);
  text.clear();
  EXPECT_TRUE(log_y_scale(q, "no_plot", hooks)) << text;
  EXPECT_TRUE(q.state.y_scale.y_log);
  EXPECT_NEAR(q.store.Y(1, 1), std::log(5.0f), 1e-6f);
}

}  // namespace curvidex_yscale_test
