// Limits, graduations and mapping of the plot, checked by hand calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curvidex_frame.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_dessin.h"

namespace curvidex_frame_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;

struct Rule_Case {
  float vmin, vmax;
  float step, start, end;
  int n;
};

TEST(CurvidexGraduations, AutomaticRuleByHand) {
  const Rule_Case cases[] = {
      {5.0f, 125.0f, 20.0f, 0.0f, 140.0f, 7},      // step0 12, q 1.2 -> m 2
      {0.012f, 0.087f, 0.01f, 0.01f, 0.09f, 8},    // scaled by 1000: 12..87, step 10
      {9.5f, 10.5f, 0.1f, 9.5f, 10.5f, 10},        // scaled by 100: 950..1050
      {0.0f, 101.0f, 20.0f, 0.0f, 120.0f, 6},      // q 1.01 -> m 2
      {0.0f, 200.0f, 20.0f, 0.0f, 200.0f, 10},     // q exactly 2 keeps m 2
      {0.0f, 30.0f, 3.0f, 0.0f, 30.0f, 10},        // scaled once: step0 30, q 3
      {-37.0f, -2.0f, 10.0f, -40.0f, 0.0f, 4},     // step0 3.5: e 1, q 0.35 -> m 1; start below the minimum
  };
  for (const Rule_Case& c : cases) {
    float step = 0, start = 0, end = 0;
    int n = 0;
    graduations_automatiques(c.vmin, c.vmax, step, n, start, end);
    EXPECT_NEAR(step, c.step, 1e-5f * c.step) << c.vmin << ".." << c.vmax;
    EXPECT_NEAR(start, c.start, 1e-5f) << c.vmin << ".." << c.vmax;
    EXPECT_NEAR(end, c.end, 1e-4f) << c.vmin << ".." << c.vmax;
    EXPECT_EQ(n, c.n) << c.vmin << ".." << c.vmax;
  }
}

// Ranges the rule cannot divide end at once with one interval.
TEST(CurvidexGraduations, DegenerateRangesNeverLoop) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float bad[][2] = {{5.0f, 5.0f}, {10.0f, 0.0f}, {nan, 1.0f}, {0.0f, nan}, {0.0f, inf}, {-inf, inf}};
  for (const auto& b : bad) {
    float step = 0, start = 0, end = 0;
    int n = -1;
    graduations_automatiques(b[0], b[1], step, n, start, end);
    EXPECT_EQ(n, 1);
    EXPECT_GT(step, 0.0f);
    EXPECT_TRUE(std::isfinite(start) && std::isfinite(end));
  }
}

TEST(CurvidexGraduations, LabelsShareTheDecimalsOfTheAxis) {
  const int d = graduation_decimals(0.0f, 0.5f, 3);
  EXPECT_EQ(d, 1);
  const char* want[] = {"0.0", "0.5", "1.0", "1.5"};
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(graduation_label(0.5f * i, d), want[i]);
  EXPECT_EQ(graduation_decimals(0.0f, 20.0f, 2), 0);
  EXPECT_EQ(graduation_label(40.0f, 0), "40");
  EXPECT_EQ(graduation_decimals(0.12345f, 1.0f, 0), 4);
  EXPECT_EQ(graduation_label(0.12345f, 4), "0.1235");
  EXPECT_EQ(graduation_label(-1.0e-7f, 2), "0.00");  // no "-0.00"
  // 0.012..0.087: every label on two decimals.
  EXPECT_EQ(graduation_decimals(0.01f, 0.01f, 8), 2);
}

TEST(CurvidexGraduations, AxisRunsOverTheEnclosingGraduations) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {5.0f, 65.0f, 125.0f}, {0.012f, 0.05f, 0.087f});
  ASSERT_TRUE(prepare_redraw(p, s));
  const Plot_Redraw_State& r = p.plot;
  EXPECT_FLOAT_EQ(r.axis_x0, 0.0f);
  EXPECT_FLOAT_EQ(r.axis_x1, 140.0f);
  EXPECT_EQ(r.x_grad_count, 7);
  EXPECT_NEAR(r.axis_y0, 0.01f, 1e-6f);
  EXPECT_NEAR(r.axis_y1, 0.09f, 1e-6f);
  EXPECT_FLOAT_EQ(r.scale_x, 0.7f / 140.0f);
  // Frame centred, 0.7 wide: 0.15 .. 0.85; tolerances 0.0035 and 0.007.
  EXPECT_FLOAT_EQ(r.frame_left, 0.15f);
  EXPECT_FLOAT_EQ(r.frame_right, 0.85f);
  EXPECT_FLOAT_EQ(r.edge_tolerance_x, 0.0035f);
  EXPECT_FLOAT_EQ(r.edge_tolerance_y, 0.007f);
  // Data to window and back.
  for (float x : {0.0f, 12.5f, 77.0f, 140.0f}) EXPECT_NEAR(data_x(p, window_x(p, x)), x, 1e-4f);
  for (float y : {0.01f, 0.05f, 0.09f}) EXPECT_NEAR(data_y(p, window_y(p, y)), y, 1e-6f);
  EXPECT_FLOAT_EQ(window_x(p, 70.0f), 0.5f);
  EXPECT_NEAR(window_y(p, 0.09f), 0.15f, 1e-6f);

  // Four fixed intervals with free ends: the plot limits, divided evenly.
  p.state.view.auto_x_intervals = false;
  s.x_major_intervals = 4;
  ASSERT_TRUE(prepare_redraw(p, s));
  EXPECT_FLOAT_EQ(r.x_grad_first, 5.0f);
  EXPECT_FLOAT_EQ(r.x_grad_step, 30.0f);
  // An imposed first graduation: the axis starts at the plot minimum.
  p.state.view.auto_x_intervals = true;
  p.state.view.auto_x_first = false;
  p.plot.x_user_first_grad = 10.0f;
  ASSERT_TRUE(prepare_redraw(p, s));
  EXPECT_FLOAT_EQ(r.x_grad_first, 10.0f);
  EXPECT_FLOAT_EQ(r.axis_x0, 5.0f);
  EXPECT_GT(r.x_grad_step, 0.0f);
  EXPECT_GE(r.x_grad_first + r.x_grad_count * r.x_grad_step, 125.0f);
  // An imposed last graduation: counted downwards from it.
  p.state.view.auto_x_first = true;
  p.state.view.auto_x_last = false;
  p.plot.x_user_last_grad = 120.0f;
  ASSERT_TRUE(prepare_redraw(p, s));
  EXPECT_FLOAT_EQ(r.x_grad_last, 120.0f);
  EXPECT_LE(r.x_grad_first, 5.0f);
  EXPECT_FLOAT_EQ(r.axis_x1, 125.0f);
}

struct Extrema_Case {
  const char* what;
  std::vector<float> y;
  float ymin, ymax;
};

TEST(CurvidexExtrema, FlatPatternsWidened) {
  const Extrema_Case cases[] = {
      {"all 5", {5, 5, 5}, 4.75f, 5.25f},
      {"all 0", {0, 0, 0}, -1.0f, 1.0f},
      {"all -5", {-5, -5, -5}, -5.25f, -4.75f},
  };
  for (const Extrema_Case& c : cases) {
    curvidex_params p = small_state();
    Plot_Settings_Type s;
    put_pattern(p, 1, {1, 2, 3}, c.y);
    calcul_extrema(p, s);
    EXPECT_FLOAT_EQ(p.state.view.view_y_min, c.ymin) << c.what;
    EXPECT_FLOAT_EQ(p.state.view.view_y_max, c.ymax) << c.what;
    EXPECT_FLOAT_EQ(p.state.view.view_x_min, 1.0f) << c.what;
  }
}

TEST(CurvidexExtrema, MarginsOfErrorBarsAndSequentialPlots) {
  // Error bars: 0..100 with a largest sigma 10 -> -10..110, then the margins:
  // -10 - 12 = -22, 110 + 0.1 * 132 = 123.2.
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  s.sigma_arrays = true;
  put_pattern(p, 1, {1, 2, 3}, {0, 50, 100});
  p.store.sigma(1) = 1;
  p.store.sigY(1, 1) = 1, p.store.sigY(2, 1) = 10, p.store.sigY(3, 1) = 3;
  p.state.selection.error_bars = true;
  ASSERT_TRUE(prepare_redraw(p, s));
  EXPECT_FLOAT_EQ(p.plot.max_sigma_y, 10.0f);
  EXPECT_NEAR(p.state.view.view_y_min, -22.0f, 1e-4f);
  EXPECT_NEAR(p.state.view.view_y_max, 123.2f, 1e-4f);
  EXPECT_NEAR(p.state.view.saved_y_max, 123.2f, 1e-4f);
  // Error bars with every sigma 0 still take the 10 % margins: 0..100 ->
  // -10, then 100 + 0.1 x 110 = 111.
  curvidex_params z = small_state();
  put_pattern(z, 1, {1, 2, 3}, {0, 50, 100});
  z.store.sigma(1) = 1;
  z.store.sigY(1, 1) = z.store.sigY(2, 1) = z.store.sigY(3, 1) = 0;
  z.state.selection.error_bars = true;
  ASSERT_TRUE(prepare_redraw(z, s));
  EXPECT_NEAR(z.state.view.view_y_min, -10.0f, 1e-4f);
  EXPECT_NEAR(z.state.view.view_y_max, 111.0f, 1e-4f);

  // A sequential plot of X 0..10: -1 .. 11.1.
  curvidex_params q = small_state();
  put_pattern(q, 1, {0, 5, 10}, {1, 2, 3});
  q.state.kind.seq_results_plot = true;
  ASSERT_TRUE(prepare_redraw(q, s));
  EXPECT_FLOAT_EQ(q.state.view.view_x_min, -1.0f);
  EXPECT_FLOAT_EQ(q.state.view.view_x_max, 11.1f);

  // Observed against calculated: X 10..90, Y 5..80 -> both 5..90, frame 0.5.
  curvidex_params o = small_state();
  put_pattern(o, 1, {10, 50, 90}, {5, 40, 80});
  o.state.kind.sx_prf_file = o.state.kind.sx_f2_plot = true;
  ASSERT_TRUE(prepare_redraw(o, s));
  EXPECT_FLOAT_EQ(o.state.view.view_x_min, 5.0f);
  EXPECT_FLOAT_EQ(o.state.view.view_y_min, 5.0f);
  EXPECT_FLOAT_EQ(o.state.view.view_x_max, 90.0f);
  EXPECT_FLOAT_EQ(o.state.view.view_y_max, 90.0f);
  EXPECT_FLOAT_EQ(o.plot.frame_width, 0.5f);
  EXPECT_FLOAT_EQ(o.plot.frame_left, 0.25f);
}

TEST(CurvidexExtrema, HiddenExcludedAndMissingPoints) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {10, 20, 30}, {1, 2, 3});
  put_pattern(p, 2, {40, 50, 60}, {-7, 8, 9});
  // Pattern 2 lies wholly in an excluded region (bounds inclusive).
  p.state.drawing.nb_excluded_regions = 1;
  p.store.angle_min_zone_exclue(1) = 40.0f;
  p.store.angle_max_zone_exclue(1) = 60.0f;
  calcul_extrema(p, s);
  EXPECT_FLOAT_EQ(p.store.Xmin(2), 1.0e9f);
  EXPECT_FLOAT_EQ(p.store.Xmax(2), -1.0e9f);
  EXPECT_FLOAT_EQ(p.state.view.data_x_max, 30.0f);
  // Shown in the excluded-region colour, they count.
  p.state.drawing.plot_in_excluded_regions = true;
  calcul_extrema(p, s);
  EXPECT_FLOAT_EQ(p.state.view.data_y_min, -7.0f);
  // Reverse loading order: the same extrema.
  p.state.drawing.ascending_order = false;
  calcul_extrema(p, s);
  EXPECT_EQ(p.plot.pat_first, 2);
  EXPECT_EQ(p.plot.pat_step, -1);
  EXPECT_FLOAT_EQ(p.state.view.data_y_min, -7.0f);
  EXPECT_FLOAT_EQ(p.state.view.data_x_max, 60.0f);
  // Nothing shown: X -10..130 and a valid Y range (the last one).
  p.store.trace_pattern(1) = p.store.trace_pattern(2) = 0;
  calcul_extrema(p, s);
  EXPECT_FLOAT_EQ(p.state.view.view_x_min, -10.0f);
  EXPECT_FLOAT_EQ(p.state.view.view_x_max, 130.0f);
  EXPECT_LT(p.state.view.view_y_min, p.state.view.view_y_max);
  EXPECT_TRUE(prepare_redraw(p, s));
  EXPECT_GT(p.plot.scale_y, 0.0f);
  // A failed read: nothing prepared.
  p.state.command.read_ok = false;
  EXPECT_FALSE(prepare_redraw(p, s));
}

TEST(CurvidexExtrema, ZoomedViewRedrawnAfterAFailedRead) {
  // Zoomed on 12..18 of a 10..30 pattern, or focused there: a failed read
  // leaves the limits alone and the view is painted again on the same
  // mapping (frame 0.7 wide from 0.15: 0.7 / 6 per unit of X).
  for (const bool focus : {false, true}) {
    curvidex_params p = small_state();
    Plot_Settings_Type s;
    put_pattern(p, 1, {10, 15, 20, 30}, {1, 4, 2, 3});
    View_State& v = p.state.view;
    (focus ? v.focus_range_set : v.zoom_range_set) = true;
    v.view_x_min = 12.0f, v.view_x_max = 18.0f, v.view_y_min = 0.0f, v.view_y_max = 5.0f;
    p.state.command.read_ok = false;
    ASSERT_TRUE(prepare_redraw(p, s)) << focus;
    EXPECT_FLOAT_EQ(v.view_x_min, 12.0f) << focus;
    EXPECT_FLOAT_EQ(v.view_x_max, 18.0f) << focus;
    EXPECT_FLOAT_EQ(p.plot.plot_xrange, 6.0f) << focus;
    EXPECT_FLOAT_EQ(p.plot.frame_left, 0.15f) << focus;
    EXPECT_LE(p.plot.axis_x0, 12.0f) << focus;
    EXPECT_NEAR(p.plot.scale_x, 0.7f / (p.plot.axis_x1 - p.plot.axis_x0), 1e-6f) << focus;
  }
}

TEST(CurvidexExtrema, VisibleYRangeIsStrictAndKeepsARangeWhenEmpty) {
  curvidex_params p = small_state();
  put_pattern(p, 1, {10, 12, 15, 20}, {100, 3, 7, 200});
  p.state.view.view_x_min = 10.0f, p.state.view.view_x_max = 20.0f;
  calcul_yextrema_range(p);
  EXPECT_FLOAT_EQ(p.state.view.view_y_min, 3.0f);  // 100 at X 10 and 200 at X 20 left out
  EXPECT_FLOAT_EQ(p.state.view.view_y_max, 7.0f);
  p.state.view.view_x_min = 30.0f, p.state.view.view_x_max = 40.0f;
  calcul_yextrema_range(p);
  EXPECT_FLOAT_EQ(p.state.view.view_y_min, 3.0f);
  EXPECT_FLOAT_EQ(p.state.view.view_y_max, 7.0f);
  // One point in view: its value both ways, no widening of the flat range.
  p.state.view.view_x_min = 11.0f, p.state.view.view_x_max = 13.0f;
  calcul_yextrema_range(p);
  EXPECT_FLOAT_EQ(p.state.view.view_y_min, 3.0f);
  EXPECT_FLOAT_EQ(p.state.view.view_y_max, 3.0f);
}

TEST(CurvidexExtrema, ExcludedRegionTestMatchesTheSortedSearch) {
  curvidex_params p = small_state(2, 400);
  // Overlapping and unsorted regions.
  const float lo[] = {50, 10, 12, 80, 30}, hi[] = {55, 20, 14, 80, 31};
  p.state.drawing.nb_excluded_regions = 5;
  for (int i = 0; i < 5; ++i) p.store.angle_min_zone_exclue(i + 1) = lo[i], p.store.angle_max_zone_exclue(i + 1) = hi[i];
  std::vector<float> x, y;
  for (int j = 0; j < 400; ++j) x.push_back(0.25f * j), y.push_back(1.0f);
  put_pattern(p, 1, x, y);
  sort_excluded_regions(p);
  for (int j = 1; j <= 400; ++j) {
    int e = 0;
    test_zone_exclue(p, j, 1, e);
    EXPECT_EQ(e != 0, point_excluded(p, p.store.X(j, 1))) << p.store.X(j, 1);
  }
  EXPECT_TRUE(point_excluded(p, 10.0f));  // on a bound
  EXPECT_TRUE(point_excluded(p, 20.0f));
  EXPECT_TRUE(point_excluded(p, 80.0f));
  EXPECT_FALSE(point_excluded(p, 20.25f));
}

}  // namespace curvidex_frame_test
