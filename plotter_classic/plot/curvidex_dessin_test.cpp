// The redraw on the recording backend: the pixels of the drawn patterns,
// frame and markers against the mapping computed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_frame.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_dessin.h"
#include "korv_gui.h"

namespace curvidex_dessin_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

constexpr int red = 255;

struct CurvidexRedraw : ::testing::Test {
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
  }
  static gui::Image window() {
    gui::Image im;
    EXPECT_TRUE(gui::window_image(0, im));
    return im;
  }
  // Pixels of a colour inside and outside the pixel rectangle x0..x1, y0..y1.
  static void count(const gui::Image& im, int colour, int x0, int x1, int y0, int y1, int& in, int& out) {
    in = out = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x)
        if (im.at(x, y) == colour) (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? in : out)++;
  }
};

// Pixels of bitmap b in red, and pixels where a and b differ.
void compare_bitmaps(int a, int b, int& lit, int& differ) {
  gui::Image ia, ib;
  ASSERT_TRUE(gui::bitmap_image(a, ia));
  ASSERT_TRUE(gui::bitmap_image(b, ib));
  lit = differ = 0;
  for (size_t i = 0; i < ia.pixels.size(); ++i) lit += ib.pixels[i] == red, differ += ia.pixels[i] != ib.pixels[i];
}

// Pattern 1 of p: 60,000 noisy points, zoomed so that some points lie
// outside the frame on both axes.
void noisy_zoomed_pattern(curvidex_params& p) {
  std::vector<float> x, y;
  for (int j = 0; j < 60000; ++j) {
    x.push_back(10.0f + 0.002f * j);
    y.push_back(100.0f + 80.0f * std::sin(0.01f * j) + 30.0f * std::sin(2.3f * j));
  }
  put_pattern(p, 1, x, y);
  p.state.view.zoom_range_set = true;
  p.state.view.view_x_min = 30.0f, p.state.view.view_x_max = 120.0f;
  p.state.view.view_y_min = 40.0f, p.state.view.view_y_max = 190.0f;
}

// Every redraw enables the (hkl) indices font item while reflection
// indices, 2theta texts or d texts are drawn, and greys it otherwise.
TEST_F(CurvidexRedraw, IndicesFontItemFollowsTheReflectionTexts) {
  gui::Menu menu(1);
  menu[0].text = "Texts";
  menu[0].items.resize(1);
  menu[0].items[0].command = 820;
  menu[0].items[0].text = "(hkl) indices font";
  menu[0].items[0].enabled = false;
  ASSERT_TRUE(gui::set_menu(0, menu));
  curvidex_params p = small_state();
  p.window.main_window = 0;
  Plot_Settings_Type s;
  put_pattern(p, 1, {10.0f, 20.0f, 30.0f}, {1.0f, 5.0f, 2.0f});
  const struct {
    const char* what;
    bool hkl, two_theta, d, enabled;
  } cases[] = {{"2theta texts", false, true, false, true}, {"nothing", false, false, false, false},
               {"d texts", false, false, true, true},      {"nothing again", false, false, false, false},
               {"indices", true, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    p.state.drawing.hkl_texts = c.hkl;
    p.state.drawing.reflection_texts_2t = c.two_theta;
    p.plot.write_reflection_d = c.d;
    dessin(p, s, Plot_Canvas{});
    const gui::MenuItem* item = gui::find_menu_item(820, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->enabled, c.enabled);
    EXPECT_EQ(p.window.menu_item_state[820], c.enabled ? 0 : 1);
  }
}

// A noisy pattern of many more points than pixel columns, drawn reduced to
// the columns, lights exactly the pixels of every segment drawn one by one.
TEST_F(CurvidexRedraw, ReducedLineDrawsTheSamePixels) {
  curvidex_params p = small_state(2, 60000);
  Plot_Settings_Type s;
  noisy_zoomed_pattern(p);
  ASSERT_TRUE(prepare_redraw(p, s));
  const int a = gui::bitmap_create(800, 600), b = gui::bitmap_create(800, 600);
  const Plot_Canvas ca{0, a, 800, 600};
  gui::portion_bitmap_begin(a);
  trace_des_points(p, s, ca);
  gui::portion_bitmap_end();
  gui::portion_bitmap_begin(b);
  gui::portion_pen(red, gui::LineStyle::Solid, 1);
  bool started = false;
  float lx = 0, ly = 0;
  const Plot_Redraw_State& r = p.plot;
  for (int j = 1; j <= 60000; ++j) {
    const float wx = window_x(p, p.store.X(j, 1));
    if (wx < r.frame_left || wx > r.frame_right) continue;
    const float wy = std::clamp(window_y(p, p.store.Y(j, 1)), r.frame_top, r.frame_bottom);
    gui::portion_line(0, started ? lx : wx, started ? ly : wy, wx, wy);
    started = true, lx = wx, ly = wy;
  }
  gui::portion_bitmap_end();
  int lit = 0, differ = 0;
  ASSERT_NO_FATAL_FAILURE(compare_bitmaps(a, b, lit, differ));
  EXPECT_GT(lit, 5000);
  EXPECT_EQ(differ, 0);
}

// The reduced line kept as recorded polylines: with a wide pen and with an
// excluded region shown in its own colour (a pen change at every border,
// some inside a pixel column), the window lights exactly the pixels of every
// segment drawn one by one, each in the pen the loop holds at its end point
// (the region's pen is one pixel wide); its record repaints the same.
TEST_F(CurvidexRedraw, RecordedReducedLineDrawsTheSamePixels) {
  struct Case {
    const char* name;
    int width;
    bool region;
  };
  for (const Case& t : {Case{"thin", 1, false}, Case{"wide", 3, false}, Case{"thin, region", 1, true},
                        Case{"wide, region", 3, true}}) {
    SCOPED_TRACE(t.name);
    curvidex_params p = small_state(2, 60000);
    Plot_Settings_Type s;
    noisy_zoomed_pattern(p);
    p.store.pattern_features(1).pen_width = t.width;
    p.state.drawing.nb_excluded_regions = t.region ? 2 : 0;
    p.state.drawing.plot_in_excluded_regions = true;
    p.store.angle_min_zone_exclue(1) = 50.0f, p.store.angle_max_zone_exclue(1) = 70.0031f;
    p.store.angle_min_zone_exclue(2) = 90.0007f, p.store.angle_max_zone_exclue(2) = 90.5f;
    ASSERT_TRUE(prepare_redraw(p, s));
    ASSERT_TRUE(gui::draw_select_window(0));
    ASSERT_TRUE(gui::draw_clear(gui::colour_white));
    const size_t log_before = gui::recording_log().size();
    gui::drawing_record_begin(0);
    trace_des_points(p, s, Plot_Canvas{});
    gui::drawing_record_end(0);
    const gui::Image drawn = window();
    // One polyline record a run of one pen: 1, or red, grey, red, grey, red.
    const std::string log = gui::recording_log().substr(log_before);
    size_t records = 0;
    for (size_t at = log.find("draw window 0 polyline"); at != std::string::npos; at = log.find("draw window 0 polyline", at + 1))
      ++records;
    EXPECT_EQ(records, t.region ? 5u : 1u);
    const int b = gui::bitmap_create(800, 600);
    gui::portion_bitmap_begin(b);
    const Plot_Redraw_State& r = p.plot;
    bool started = false, previous_excluded = false;
    int pen = red;
    gui::portion_pen(red, gui::LineStyle::Solid, t.width);
    float lx = 0, ly = 0;
    for (int j = 1; j <= 60000; ++j) {
      const float xj = p.store.X(j, 1);
      const bool excluded = t.region && ((xj >= 50.0f && xj <= 70.0031f) || (xj >= 90.0007f && xj <= 90.5f));
      if (!previous_excluded && (excluded ? s.excluded_region_colour : red) != pen) {
        pen = excluded ? s.excluded_region_colour : red;
        gui::portion_pen(pen, gui::LineStyle::Solid, excluded ? 1 : t.width);
      }
      previous_excluded = excluded;
      const float wx = window_x(p, xj);
      if (wx < r.frame_left || wx > r.frame_right) continue;
      const float wy = std::clamp(window_y(p, p.store.Y(j, 1)), r.frame_top, r.frame_bottom);
      gui::portion_line(0, started ? lx : wx, started ? ly : wy, wx, wy);
      started = true, lx = wx, ly = wy;
    }
    gui::portion_bitmap_end();
    gui::Image one_by_one;
    ASSERT_TRUE(gui::bitmap_image(b, one_by_one));
    int lit = 0, grey = 0, differ = 0;
    for (size_t i = 0; i < drawn.pixels.size(); ++i) {
      lit += drawn.pixels[i] == red, grey += drawn.pixels[i] == s.excluded_region_colour;
      differ += drawn.pixels[i] != one_by_one.pixels[i];
    }
    EXPECT_GT(lit, 5000);
    EXPECT_EQ(grey > 1000, t.region);
    EXPECT_EQ(differ, 0);
    ASSERT_TRUE(gui::draw_select_window(0));
    ASSERT_TRUE(gui::draw_clear(gui::colour_white));
    ASSERT_TRUE(gui::drawing_repaint(0));
    EXPECT_EQ(window().pixels, drawn.pixels);
    gui::bitmap_destroy(b);
  }
}

// Dense error bars, merged by pixel column, light the pixels of every bar
// drawn alone.
TEST_F(CurvidexRedraw, MergedErrorBarsDrawTheSamePixels) {
  curvidex_params p = small_state(2, 20000);
  Plot_Settings_Type s;
  s.sigma_arrays = true;
  std::vector<float> x, y;
  for (int j = 0; j < 20000; ++j) x.push_back(0.01f * j), y.push_back(500.0f + 300.0f * std::sin(0.003f * j) + 40.0f * std::sin(1.7f * j));
  put_pattern(p, 1, x, y);
  p.store.pattern_features(1) = Pattern_Features_Type{red, 0, 0.0f, 0, 1};  // bars only
  p.store.sigma(1) = 1;
  for (int j = 1; j <= 20000; ++j) p.store.sigY(j, 1) = 5.0f + 30.0f * std::fabs(std::sin(0.37f * j));
  p.state.selection.error_bars = true;
  ASSERT_TRUE(prepare_redraw(p, s));
  const int a = gui::bitmap_create(800, 600), b = gui::bitmap_create(800, 600);
  gui::portion_bitmap_begin(a);
  trace_des_points(p, s, Plot_Canvas{0, a, 800, 600});
  gui::portion_bitmap_end();
  gui::portion_bitmap_begin(b);
  gui::portion_pen(red, gui::LineStyle::Solid, 1);
  const Plot_Redraw_State& r = p.plot;
  for (int j = 1; j <= 20000; ++j) {
    const float wx = window_x(p, p.store.X(j, 1));
    if (wx < r.frame_left || wx > r.frame_right) continue;
    const float wy = std::clamp(window_y(p, p.store.Y(j, 1)), r.frame_top, r.frame_bottom);
    plot_error_bar(Plot_Canvas{0, b, 800, 600}, wx, wy, r.scale_y * p.store.sigY(j, 1));
  }
  gui::portion_bitmap_end();
  int lit = 0, differ = 0;
  ASSERT_NO_FATAL_FAILURE(compare_bitmaps(a, b, lit, differ));
  EXPECT_GT(lit, 20000);
  EXPECT_EQ(differ, 0);
}

TEST_F(CurvidexRedraw, CurveStaysInTheFrameAndPeaksRunFlatAlongItsTop) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  std::vector<float> x, y;
  for (int j = 0; j <= 400; ++j) x.push_back(0.25f * j), y.push_back(10.0f + 1000.0f * std::exp(-0.5f * std::pow((0.25f * j - 50.0f) / 2.0f, 2.0f)));
  put_pattern(p, 1, x, y);
  dessin(p, s, Plot_Canvas{});
  // Frame 0.15..0.85 of 800 x 600: pixels 120..680 by 90..510.
  gui::Image im = window();
  int in = 0, out = 0;
  count(im, red, 120, 680, 90, 510, in, out);
  EXPECT_GT(in, 400);
  EXPECT_EQ(out, 0);
  // The peak's top lies on the top graduation (axis 0..1200 of 0..1010 data).
  EXPECT_FLOAT_EQ(p.plot.axis_y1, 1100.0f);
  // Zoomed below the peak: the peak is held in the frame, drawn flat along
  // the frame's top, never hidden.
  p.state.view.zoom_range_set = true;
  p.state.view.view_x_min = 20.0f, p.state.view.view_x_max = 80.0f;
  p.state.view.view_y_min = 0.0f, p.state.view.view_y_max = 500.0f;
  dessin(p, s, Plot_Canvas{});
  im = window();
  count(im, red, 120, 680, 90, 510, in, out);
  EXPECT_EQ(out, 0);
  // The patterns alone.  The curve reaches Y = 500 where exp(-(x - 50)^2 / 8)
  // = 0.49: x = 50 -+ 2.389, columns 120 + (x - 20) 560 / 60 = 377.7 and
  // 422.3.  The top row (pixel 90) is lit from the one to the other, and
  // nowhere else.
  const int bm = gui::bitmap_create(800, 600);
  gui::portion_bitmap_begin(bm);
  trace_des_points(p, s, Plot_Canvas{0, bm, 800, 600});
  gui::portion_bitmap_end();
  gui::Image alone;
  ASSERT_TRUE(gui::bitmap_image(bm, alone));
  int top = 0, between = 0, above = 0;
  for (int xx = 120; xx <= 680; ++xx) {
    const bool lit = alone.at(xx, 90) == red;
    top += lit, above += alone.at(xx, 89) == red;
    if (lit && xx > 380 && xx < 420) ++between;
    if (lit) {
      EXPECT_TRUE(xx >= 376 && xx <= 424) << xx;
    }
  }
  EXPECT_GE(top, 40);
  EXPECT_EQ(between, 39);
  EXPECT_EQ(above, 0);
  // Both flanks rise to the top row near the crossings.
  int left = 0, right = 0;
  for (int yy = 90; yy <= 100; ++yy)
    for (int xx = 370; xx <= 430; ++xx) (xx < 400 ? left : right) += alone.at(xx, yy) == red;
  EXPECT_GT(left, 5);
  EXPECT_GT(right, 5);
  // The recorded drawing repaints the same picture.
  ASSERT_TRUE(gui::drawing_repaint(0));
  EXPECT_EQ(window().pixels, im.pixels);
}

TEST_F(CurvidexRedraw, ExcludedRegionPaintedInTheBackground) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  std::vector<float> x, y;
  for (int j = 0; j <= 100; ++j) x.push_back(j), y.push_back(50.0f + (j % 2 ? 20.0f : -20.0f));
  put_pattern(p, 1, x, y);
  p.state.drawing.nb_excluded_regions = 1;
  p.store.angle_min_zone_exclue(1) = 40.0f, p.store.angle_max_zone_exclue(1) = 60.0f;
  p.state.drawing.plot_in_excluded_regions = true;  // shown grey, and counted in the limits
  dessin(p, s, Plot_Canvas{});
  // X axis 0..100 over pixels 120..680: X 42..58 at columns 355..445.
  gui::Image im = window();
  int red_inside = 0, grey_inside = 0;
  for (int xx = 356; xx <= 444; ++xx)
    for (int yy = 90; yy <= 510; ++yy) red_inside += im.at(xx, yy) == red, grey_inside += im.at(xx, yy) == s.excluded_region_colour;
  EXPECT_EQ(red_inside, 0);
  EXPECT_GT(grey_inside, 100);
  // Hidden: painted in the plot background.
  p.state.drawing.plot_in_excluded_regions = false;
  dessin(p, s, Plot_Canvas{});
  im = window();
  red_inside = grey_inside = 0;
  for (int xx = 356; xx <= 444; ++xx)
    for (int yy = 90; yy <= 510; ++yy) red_inside += im.at(xx, yy) == red, grey_inside += im.at(xx, yy) == s.excluded_region_colour;
  EXPECT_EQ(red_inside + grey_inside, 0);
}

TEST_F(CurvidexRedraw, MarkersAndErrorBars) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 50.0f, 100.0f}, {0.0f, 50.0f, 100.0f});
  p.store.pattern_features(1) = Pattern_Features_Type{red, 5, 2.5f, 0, 1};  // filled circles, no line
  dessin(p, s, Plot_Canvas{});
  // Axis 0..100 both ways; X 50 at pixel 400, Y 50 at pixel 300; radius
  // 0.002 x 2.5 = 0.005 of 800 pixels: 4 pixels.
  gui::Image im = window();
  EXPECT_EQ(im.at(400, 300), red);
  EXPECT_EQ(im.at(403, 300), red);
  EXPECT_NE(im.at(406, 300), red);
  EXPECT_NE(im.at(400, 306), red);
  // The arms of the plus and the bar in window units: h = 0.002
  // x 10 = 0.02 (12 of 600 pixels up and down), w = 0.8 h (12.8 of 800
  // pixels across), the bar 2h (24 pixels); the marker of a point held on
  // the frame's top edge (X 100, Y 100 at pixel 680, 90) is drawn whole
  // about it, above and right of the frame too.
  const struct {
    int marker;
    std::vector<std::pair<int, int>> lit, dark;
  } arms[] = {
      {8, {{400, 278}, {400, 322}, {680, 68}}, {{400, 272}, {400, 328}, {680, 62}}},
      {1, {{400, 290}, {400, 310}, {410, 300}, {390, 300}, {680, 80}, {690, 90}}, {{400, 285}, {400, 315}, {680, 76}, {694, 90}}},
  };
  for (const auto& a : arms) {
    SCOPED_TRACE(a.marker);
    p.store.pattern_features(1) = Pattern_Features_Type{red, a.marker, 10.0f, 0, 1};
    dessin(p, s, Plot_Canvas{});
    im = window();
    for (const auto& [x, y] : a.lit) EXPECT_EQ(im.at(x, y), red) << x << "," << y;
    for (const auto& [x, y] : a.dark) EXPECT_NE(im.at(x, y), red) << x << "," << y;
  }
  // Kind 9 and size 0 draw nothing.
  for (const Pattern_Features_Type f : {Pattern_Features_Type{red, 9, 2.5f, 0, 1}, Pattern_Features_Type{red, 5, 0.0f, 0, 1}}) {
    p.store.pattern_features(1) = f;
    dessin(p, s, Plot_Canvas{});
    int in = 0, out = 0;
    count(window(), red, 0, 799, 0, 599, in, out);
    EXPECT_EQ(in, 0);
  }
  // Error bars of one sigma column: only the last pattern of the loop.
  put_pattern(p, 2, {0.0f, 50.0f, 100.0f}, {20.0f, 30.0f, 40.0f});
  p.store.pattern_features(1) = Pattern_Features_Type{red, 0, 0.0f, 0, 1};
  p.store.pattern_features(2) = Pattern_Features_Type{256 * 255, 0, 0.0f, 0, 1};
  p.store.sigma(1) = p.store.sigma(2) = 1;
  p.store.sigY(2, 1) = 10.0f;
  p.state.selection.error_bars = true;
  dessin(p, s, Plot_Canvas{});
  im = window();
  int green = 0, reds = 0;
  for (int v : im.pixels) green += v == 256 * 255, reds += v == red;
  EXPECT_GT(green, 10);
  EXPECT_EQ(reds, 0);
}

// The circle and square markers over a line drawn before them: the open
// kinds (4, 6) are painted inside in the plot background, hiding the line
// under them; the filled kinds (5, 7) in the marker's colour.  All four are
// outlined with the pattern's pen: of width 5 the circle's outline reaches
// 2 pixels beyond its edge.  Size 10: h = 0.02, 16 of 800 pixels across
// (the squares square in pixels), about the point X 50, Y 50 at (400, 300).
TEST_F(CurvidexRedraw, CircleAndSquareMarkersInsideAndOutline) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  s.background_plot_colour = 0xE0FFFF;
  const int blue = 65536 * 255;
  put_pattern(p, 1, {0.0f, 50.0f, 100.0f}, {0.0f, 50.0f, 100.0f});
  p.store.pattern_features(1) = Pattern_Features_Type{blue, 0, 0.0f, 1, 1};  // the line under the markers
  put_pattern(p, 2, {50.0f}, {50.0f});
  struct Case {
    int marker, width, centre, beyond;  // colours at the centre and 2 pixels beyond the edge (-1: not checked)
  };
  const int bg = s.background_plot_colour;
  // (The kit outlines a rectangle in one pixel whatever the pen's width.)
  for (const Case c : {Case{4, 1, bg, bg}, Case{6, 1, bg, bg}, Case{5, 1, red, bg}, Case{7, 1, red, bg},
                       Case{4, 5, bg, red}, Case{6, 5, bg, -1}, Case{5, 5, red, red}, Case{7, 5, red, -1}}) {
    SCOPED_TRACE(c.marker);
    SCOPED_TRACE(c.width);
    p.store.pattern_features(2) = Pattern_Features_Type{red, c.marker, 10.0f, 0, c.width};
    dessin(p, s, Plot_Canvas{});
    const gui::Image im = window();
    EXPECT_EQ(im.at(400, 300), c.centre);
    // The line runs through the marker (X 51, Y 51 at about (406, 296)),
    // hidden there by every kind; beyond it (X 57, Y 57 at about (440,
    // 270)) it shows.
    int under = 0, beyond_marker = 0;
    for (int y = 290; y <= 310; ++y)
      for (int x = 390; x <= 410; ++x) under += im.at(x, y) == blue;
    for (int y = 260; y <= 280; ++y) beyond_marker += im.at(440, y) == blue;
    EXPECT_EQ(under, 0);
    EXPECT_GT(beyond_marker, 0);
    EXPECT_EQ(im.at(400 + 16, 300), red);  // the outline
    EXPECT_EQ(im.at(400, 300 - 16), red);
    if (c.beyond >= 0) {
      EXPECT_EQ(im.at(400 + 18, 300), c.beyond);
      EXPECT_EQ(im.at(400 - 18, 300), c.beyond);
    }
  }
}

// The 3-D lines of a stack join the j-th points of the patterns for j = 1,
// 1 + step, ...: with step 5 and 12 points, points 1, 6 and 11 (X 0, 50,
// 100); the grey integration area lies between a curve and its baseline.
TEST_F(CurvidexRedraw, StackLinesAndIntegrationArea) {
  curvidex_params p = small_state(5, 20);
  Plot_Settings_Type s;
  std::vector<float> x;
  for (int j = 0; j < 12; ++j) x.push_back(10.0f * j);
  for (int k = 1; k <= 3; ++k) {
    put_pattern(p, k, x, std::vector<float>(12, 20.0f * k));
    p.store.pattern_features(k) = Pattern_Features_Type{red, 0, 0.0f, 0, 1};  // nothing of their own
  }
  const int blue = 65536 * 255;
  p.state.drawing.plot_3d_lines = true;
  p.state.drawing.lines_3d_step = 5;
  p.state.drawing.lines_3d_colour = blue;
  dessin(p, s, Plot_Canvas{});
  const gui::Image im = window();
  auto column = [&](float v) { return static_cast<int>(window_x(p, v) * 800.0f); };
  auto row = [&](float v) { return static_cast<int>(window_y(p, v) * 600.0f); };
  auto blue_in_column = [&](int c) {
    int n = 0;
    for (int y = row(55.0f); y <= row(25.0f); ++y)
      for (int dx = -1; dx <= 1; ++dx) n += im.at(c + dx, y) == blue;
    return n;
  };
  // (X 0 lies on the frame's left side, drawn over the line.)
  for (float v : {50.0f, 100.0f}) EXPECT_GT(blue_in_column(column(v)), 10) << v;
  for (float v : {20.0f, 70.0f, 90.0f}) EXPECT_EQ(blue_in_column(column(v)), 0) << v;
  // The integration of pattern 3 (Y 60) over points 3..8 (X 20..70) above
  // its baseline at Y 40: grey between the two heights, nothing below.
  p.store.X(1, 4) = 20.0f, p.store.Y(1, 4) = 40.0f;
  p.store.X(2, 4) = 70.0f, p.store.Y(2, 4) = 40.0f;
  filled_polygone(p, Plot_Canvas{}, 3, 3, 8);
  const gui::Image g = window();
  const int grey = 192 + 256 * 192 + 65536 * 192;
  EXPECT_EQ(g.at(column(45.0f), row(50.0f)), grey);
  EXPECT_NE(g.at(column(45.0f), row(30.0f)), grey);
  EXPECT_NE(g.at(column(80.0f), row(50.0f)), grey);
}

// A redraw of one added pattern over the plot (a selection, a background)
// still draws the 3-D lines through the patterns of the loop and the error
// bars of the last one after it.
TEST_F(CurvidexRedraw, PartialRedrawDrawsStackLinesAndErrorBars) {
  curvidex_params p = small_state(5, 20);
  Plot_Settings_Type s;
  std::vector<float> x;
  for (int j = 0; j < 12; ++j) x.push_back(10.0f * j);
  for (int k = 1; k <= 3; ++k) {
    put_pattern(p, k, x, std::vector<float>(12, 20.0f * k));
    p.store.pattern_features(k) = Pattern_Features_Type{red, 0, 0.0f, 0, 1};
  }
  dessin(p, s, Plot_Canvas{});
  const int blue = 65536 * 255, green = 256 * 200;
  int in = 0, out = 0;
  count(window(), blue, 0, 799, 0, 599, in, out);
  ASSERT_EQ(in, 0);
  // The added pattern 4 at Y 30, with sigmas in the one column.
  put_pattern(p, 4, x, std::vector<float>(12, 30.0f));
  p.store.pattern_features(4) = Pattern_Features_Type{green, 0, 0.0f, 0, 1};
  p.store.sigma(4) = 1;
  for (int j = 1; j <= 12; ++j) p.store.sigY(j, 1) = 5.0f;
  p.state.selection.error_bars = true;
  p.state.drawing.plot_3d_lines = true;
  p.state.drawing.lines_3d_step = 5;
  p.state.drawing.lines_3d_colour = blue;
  p.plot.pat_first = 1, p.plot.pat_last = 4, p.plot.pat_step = 1;
  p.plot.only_pattern = 4;
  gui::drawing_record_append(0);
  trace_des_points(p, s, Plot_Canvas{});
  gui::drawing_record_end(0);
  p.plot.only_pattern = 0;
  const gui::Image im = window();
  auto column = [&](float v) { return static_cast<int>(window_x(p, v) * 800.0f); };
  auto row = [&](float v) { return static_cast<int>(window_y(p, v) * 600.0f); };
  // The stack line at X 50 from Y 20 up to Y 60.
  int lit = 0;
  for (int y = row(55.0f); y <= row(25.0f); ++y)
    for (int dx = -1; dx <= 1; ++dx) lit += im.at(column(50.0f) + dx, y) == blue;
  EXPECT_GT(lit, 10);
  // The bar of pattern 4 at X 30: Y 25..35.
  int bar = 0;
  for (int y = row(34.0f); y <= row(26.0f); ++y)
    for (int dx = -1; dx <= 1; ++dx) bar += im.at(column(30.0f) + dx, y) == green;
  EXPECT_GT(bar, 5);
}

// An integrated-intensity profile draws its observed, calculated and
// difference intensities as open circles of size 2.5 without lines, unless
// the user chose the line styles.
TEST_F(CurvidexRedraw, IntegratedIntensityProfileAsCircles) {
  for (const bool chosen : {false, true}) {
    curvidex_params p = small_state();
    Plot_Settings_Type s;
    for (int k = 1; k <= 3; ++k) {
      put_pattern(p, k, {0.0f, 100.0f}, {10.0f * k, 20.0f * k});
      p.store.PRF_pattern_features(k) = Pattern_Features_Type{red, 1, 0.0f, 1, 1};
    }
    p.state.kind.sx_prf_file = true;
    p.state.drawing.line_style_changed = chosen;
    dessin(p, s, Plot_Canvas{});
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(p.store.PRF_pattern_features(k),
                chosen ? (Pattern_Features_Type{red, 1, 0.0f, 1, 1}) : (Pattern_Features_Type{red, 4, 2.5f, 0, 1}));
  }
}

// Error bars through an excluded region take the excluded pen as lines do:
// the bar in the region (X 40) and the first after it (X 60); those before
// (20) and after (80) keep the pattern's colour.  Regions shown: in the
// region colour; not shown: in the plot background, so not seen.
TEST_F(CurvidexRedraw, ErrorBarsThroughAnExcludedRegion) {
  for (const bool shown : {false, true}) {
    curvidex_params p = small_state(3, 10);
    Plot_Settings_Type s;
    const int blue = 65536 * 255, green = 256 * 200;
    s.excluded_region_colour = green;
    put_pattern(p, 1, {0.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f}, {0.0f, 50.0f, 50.0f, 50.0f, 50.0f, 100.0f});
    p.store.pattern_features(1) = Pattern_Features_Type{blue, 0, 0.0f, 0, 1};
    p.store.sigma(1) = 1;
    for (int j = 1; j <= 6; ++j) p.store.sigY(j, 1) = 20.0f;
    p.state.selection.error_bars = true;
    p.state.drawing.nb_excluded_regions = 1;
    p.store.angle_min_zone_exclue(1) = 35.0f, p.store.angle_max_zone_exclue(1) = 45.0f;
    p.state.drawing.plot_in_excluded_regions = shown;
    dessin(p, s, Plot_Canvas{});
    const gui::Image im = window();
    auto bar = [&](float x, int colour) {
      const int c = static_cast<int>(window_x(p, x) * 800.0f);
      int n = 0;
      for (int y = static_cast<int>(window_y(p, 65.0f) * 600.0f); y <= static_cast<int>(window_y(p, 35.0f) * 600.0f); ++y)
        for (int dx = -1; dx <= 1; ++dx) n += im.at(c + dx, y) == colour;
      return n;
    };
    EXPECT_GT(bar(20.0f, blue), 10);
    EXPECT_GT(bar(80.0f, blue), 10);
    EXPECT_EQ(bar(40.0f, blue), 0);
    EXPECT_EQ(bar(60.0f, blue), 0);
    EXPECT_EQ(bar(40.0f, green) > 10, shown);
    EXPECT_EQ(bar(60.0f, green) > 10, shown);
  }
}

// Markers centred again on a pixel of their run are not drawn twice: the
// picture of 400 points on two pixels is that of the two points; a marker
// of another colour in between starts a new run, so the last marker is
// drawn over it as before (X 50.02 lies in the region, 0.1 pixel beside 50).
TEST_F(CurvidexRedraw, MarkersOncePerPixelOfTheirRun) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  p.state.drawing.plot_in_excluded_regions = true;
  auto picture = [&](const std::vector<float>& x, const std::vector<float>& y, bool region) {
    put_pattern(p, 1, x, y);
    p.store.pattern_features(1) = Pattern_Features_Type{red, 5, 2.5f, 0, 1};  // filled circles, no line
    p.state.drawing.nb_excluded_regions = region ? 1 : 0;
    p.store.angle_min_zone_exclue(1) = 50.01f, p.store.angle_max_zone_exclue(1) = 50.03f;
    // The same axes for every picture: two corner points without markers.
    put_pattern(p, 2, {0.0f, 100.0f}, {0.0f, 100.0f});
    p.store.pattern_features(2) = Pattern_Features_Type{red, 0, 0.0f, 0, 1};
    dessin(p, s, Plot_Canvas{});
    return window().pixels;
  };
  std::vector<float> x, y;
  for (int j = 0; j < 400; ++j) x.push_back(50.0f), y.push_back(j % 2 ? 30.0f : 70.0f);
  EXPECT_EQ(picture(x, y, false), picture({50.0f, 50.0f}, {70.0f, 30.0f}, false));
  const auto three = picture({50.0f, 50.02f, 50.0f}, {50.0f, 50.0f, 50.0f}, true);
  EXPECT_EQ(three, picture({50.02f, 50.0f}, {50.0f, 50.0f}, true));
  EXPECT_NE(three, picture({50.0f, 50.02f}, {50.0f, 50.0f}, true));  // the order shows
}

TEST_F(CurvidexRedraw, FrameTicksAndLabels) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {5.0f, 125.0f}, {5.0f, 125.0f});
  dessin(p, s, Plot_Canvas{});
  const std::string log = gui::recording_log();
  // X and Y labels 0 .. 140 by 20, each once a redraw.
  for (const char* label : {"\"0\"", "\"20\"", "\"140\""}) {
    size_t n = 0;
    for (size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1)) ++n;
    EXPECT_EQ(n, 2u) << label << "\n" << log.substr(0, 2000);
  }
  // The frame lines in the frame colour (black), on the four sides.
  const gui::Image im = window();
  EXPECT_EQ(im.at(400, 90), 0);
  EXPECT_EQ(im.at(400, 510), 0);
  EXPECT_EQ(im.at(120, 300), 0);
  EXPECT_EQ(im.at(680, 300), 0);
  // No frame line at thickness 0, whatever the sides.
  s.frame_line_thickness = 0;
  s.major_x_tics_thickness = s.major_y_tics_thickness = s.minor_x_tics_thickness = s.minor_y_tics_thickness = 0;
  dessin(p, s, Plot_Canvas{});
  EXPECT_NE(window().at(400, 90), 0);
}

// Lines of the log that draw a text, in order.
std::vector<std::string> text_lines(const std::string& log) {
  std::vector<std::string> v;
  size_t at = 0;
  while ((at = log.find("text ", at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    v.push_back(log.substr(at, end - at));
    at = end;
  }
  return v;
}

// Graduation labels: X centred on its tick for characters 0.01 wide, Y at
// 0.02 + 0.0005 x length x font size left of the frame.  Data 0 .. 100 on
// 800 x 600: the automatic rule gives step 10 from 0 to 100 (step0 10, e 1,
// q 1), the frame 0.15 .. 0.85 wide, so the tick of g lies at 0.15 + 0.007 g.
TEST_F(CurvidexRedraw, GraduationLabelsWhereTheirRuleSays) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 50.0f, 100.0f}, {0.0f, 100.0f, 0.0f});
  dessin(p, s, Plot_Canvas{});
  ASSERT_FLOAT_EQ(p.plot.axis_x0, 0.0f);
  ASSERT_FLOAT_EQ(p.plot.axis_x1, 100.0f);
  ASSERT_FLOAT_EQ(p.plot.axis_y1, 100.0f);
  const std::vector<std::string> t = text_lines(gui::recording_log());
  auto x_of = [&t](const std::string& label, int nth) {
    for (const std::string& l : t)
      if (l.find("\"" + label + "\"") != std::string::npos && nth-- == 0) return std::stoi(l.substr(5));
    return -1;
  };
  struct Case {
    const char* label;
    int nth;  // 0: the X label, 1: the Y label of the same text
    double x;  // portion of the window's width
  };
  const double fs = s.y_graduations_font.size;
  const Case cases[] = {
      {"0", 0, 0.15 - 0.005},
      {"50", 0, 0.15 + 0.35 - 0.01},
      {"100", 0, 0.85 - 0.015},
      {"50", 1, 0.15 - 0.02 - 0.0005 * 2 * fs},
      {"100", 1, 0.15 - 0.02 - 0.0005 * 3 * fs},
  };
  for (const Case& c : cases) EXPECT_NEAR(x_of(c.label, c.nth), c.x * 800, 1.0) << c.label << " " << c.nth;
}

// The file names at the list's place: the shown patterns from (0.7, 0.2)
// give lines at y 0.2, 0.225, 0.25 and 0.275 (pixels 560; 120, 135, 150 and
// 165 of 800 x 600, texts anchored at their top); a hidden pattern takes no
// line.  Styles 0 and 4 get a marker but no sample line; a continuous one
// (style 1) its line in the pattern's pen width (3 here), a dashed one
// (style 2) a dashed line of the kit's width.
TEST_F(CurvidexRedraw, FileNameListAtItsPlace) {
  curvidex_params p = small_state(5, 20);
  Plot_Settings_Type s;
  s.file_name_position.x = 0.7f, s.file_name_position.y = 0.2f;
  const std::string long_name(4, 'n');
  const char* names[] = {"a.dat", "hidden.dat", "c.dat", nullptr, "e.dat"};
  const int styles[] = {1, 1, 0, 2, 4};
  for (int k = 1; k <= 5; ++k) {
    put_pattern(p, k, {0.0f, 100.0f}, {float(k), 100.0f - k});
    p.store.data_file_features(k).short_name = names[k - 1] ? names[k - 1] : long_name;
    p.store.pattern_features(k) = p.store.pattern_features_in_setting_file(k) =
        Pattern_Features_Type{255, 1, 0.0f, styles[k - 1], 3};
  }
  p.store.trace_pattern(2) = 0;
  p.store.nombre_de_points(4) = 0;  // shown, though nothing is drawn: its line all the same
  const size_t before = gui::recording_log().size();
  dessin(p, s, Plot_Canvas{});
  const std::string log = gui::recording_log().substr(before);
  struct Case {
    std::string start;
    int y;
    bool sample;
    const char* pen = "";
  };
  const Case cases[] = {{"     1. a.dat", 120, true, " style=solid width=3"},
                        {"     3. c.dat", 135, false},
                        {"     4. nnnn", 150, true, " style=dashed mode"},
                        {"     5. e.dat", 165, false}};
  int lines = 0;
  for (const std::string& l : text_lines(log)) lines += l.find("\"     2. ") != std::string::npos;
  EXPECT_EQ(lines, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::string line;
    for (const std::string& l : text_lines(log))
      if (l.find("\"" + c.start) != std::string::npos) line = l;
    ASSERT_NE(line, "") << log;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "text %d,%d", &x, &y), 2);
    EXPECT_EQ(x, 560);
    // The sample line: from x - 0.01 to x + 0.01 at 0.01 below the line's top.
    const int sy = c.y + 6;
    bool sample = false, upright = false;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (std::sscanf(l.c_str(), "draw window 0 line %d,%d %d,%d", &x0, &y0, &x1, &y1) != 4) continue;
      if (y0 == y1 && std::abs(y0 - sy) <= 1 && std::abs(x0 - 552) <= 1 && std::abs(x1 - 568) <= 1) {
        sample = true;
        EXPECT_NE((l + " mode").find(c.pen), std::string::npos) << l;  // " mode" after it: no width
      }
      // No other line at the sample (the plus marker is 0 wide here).
      if (x0 == x1 && y0 != y1 && std::abs(x0 - 560) <= 1 && std::min(y0, y1) >= c.y && std::max(y0, y1) <= c.y + 15) upright = true;
    }
    EXPECT_EQ(sample, c.sample);
    EXPECT_FALSE(upright);
  }
}

// The features of a listed file: a profile's own curves (a powder CIF's
// too, whatever the drawing order), a microstructure plot's (a linear fit
// drawn or not), else item by item those of the setting file until a
// pattern is added or the user changes that item.
TEST_F(CurvidexRedraw, FileNameFeaturesByTheListsRule) {
  enum Set { prf, mic, set, own };
  struct Case {
    const char* what;
    int k;
    bool prf_file, cif, mic_plot, fit, descending, colours, markers, pens, added;
    Set colour, marker, pen;
  };
  const Case cases[] = {
      {"refinement profile", 1, true, false, false, false, false, false, false, false, false, prf, prf, prf},
      {"refinement profile, fifth", 5, true, false, false, false, false, false, false, false, false, set, set, set},
      {"powder CIF drawn backwards", 2, false, true, false, false, true, false, false, false, false, prf, prf, prf},
      {"microstructure with a fit", 1, false, false, true, true, false, false, false, false, false, mic, mic, mic},
      {"as set", 1, false, false, false, false, false, false, false, false, false, set, set, set},
      {"colours changed", 1, false, false, false, false, false, true, false, false, false, own, set, set},
      {"markers changed", 1, false, false, false, false, false, false, true, false, false, set, own, set},
      {"pen widths changed", 1, false, false, false, false, false, false, false, true, false, set, set, own},
      {"a pattern added", 1, false, false, false, false, false, false, false, false, true, own, own, set},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p = small_state(6, 20);
    for (int k = 1; k <= 6; ++k) {
      p.store.pattern_features(k) = Pattern_Features_Type{10 + own, 1 + own, 1.0f, 0, 1 + own};
      p.store.pattern_features_in_setting_file(k) = Pattern_Features_Type{10 + set, 1 + set, 1.0f, 0, 1 + set};
      if (k <= p.store.PRF_pattern_features.size())
        p.store.PRF_pattern_features(k) = Pattern_Features_Type{10 + prf, 1 + prf, 1.0f, 0, 1 + prf};
      if (k <= p.store.MIC_pattern_features.size())
        p.store.MIC_pattern_features(k) = Pattern_Features_Type{10 + mic, 1 + mic, 1.0f, 0, 1 + mic};
    }
    p.state.kind.prf_file = c.prf_file, p.state.kind.cif_profile_file = c.cif;
    p.state.kind.profile_file_loaded = c.prf_file || c.cif;
    p.state.kind.microstructure_plot = c.mic_plot, p.state.drawing.linear_fit_shown = c.fit;
    p.state.drawing.ascending_order = !c.descending;
    p.state.drawing.colours_changed = c.colours, p.state.drawing.style_changed = c.markers;
    p.state.drawing.pen_width_changed = c.pens;
    p.plot.nb_added_patterns = c.added ? 1 : 0;
    const Pattern_Features_Type f = file_name_features(p, c.k);
    EXPECT_EQ(f.colour, 10 + c.colour);
    EXPECT_EQ(f.marker, 1 + c.marker);
    EXPECT_EQ(f.pen_width, 1 + c.pen);
  }
  // The list is drawn in those colours: the setting file's here.
  curvidex_params p = small_state(2, 20);
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 100.0f}, {1.0f, 99.0f});
  p.store.data_file_features(1).short_name = "a.dat";
  p.store.pattern_features(1) = Pattern_Features_Type{255, 1, 0.0f, 0, 1};
  p.store.pattern_features_in_setting_file(1) = Pattern_Features_Type{0x00FF00, 1, 0.0f, 0, 1};
  const size_t before = gui::recording_log().size();
  dessin(p, s, Plot_Canvas{});
  std::string line;
  for (const std::string& l : text_lines(gui::recording_log().substr(before)))
    if (l.find("\"     1. a.dat\"") != std::string::npos) line = l;
  EXPECT_NE(line.find("colour=65280"), std::string::npos) << line;
}

TEST_F(CurvidexRedraw, LegendsTitleAndFileNames) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 100.0f}, {0.0f, 100.0f});
  put_pattern(p, 2, {0.0f, 100.0f}, {10.0f, 90.0f});
  put_pattern(p, 3, {0.0f, 100.0f}, {20.0f, 80.0f});
  p.store.trace_pattern(2) = 0;  // hidden: no line of its own
  p.store.data_file_features(1).short_name = "a.dat";
  p.store.data_file_features(3).short_name = "c.dat";
  p.state.legends.x_legend = "t.o.f. (microsec.)";
  p.state.legends.y_legend = "Counts  ";
  p.state.legends.main_title = "Title";
  dessin(p, s, Plot_Canvas{});
  const std::vector<std::string> t = text_lines(gui::recording_log());
  auto find = [&t](const std::string& what) {
    for (const std::string& l : t)
      if (l.find(what) != std::string::npos) return l;
    return std::string();
  };
  // Time of flight in three pieces, the middle one in the Symbol face.
  EXPECT_NE(find("\"t.o.f. (\""), "");
  EXPECT_NE(find("\"m \"").find("font=104"), std::string::npos) << find("\"m \"");
  EXPECT_NE(find("\"sec.)\""), "");
  EXPECT_NE(find("\"Counts\""), "");
  // The file names at (0.7, 0.25) and the next line 0.025 lower: pixels
  // (560, 150) and (560, 165) of 800 x 600 (texts anchored at their top).
  const std::string a = find("\"     1. a.dat\""), c = find("\"     3. c.dat\"");
  ASSERT_NE(a, "");
  ASSERT_NE(c, "");
  EXPECT_EQ(a.substr(0, 9), "text 560,");
  EXPECT_EQ(c.substr(0, 9), "text 560,");
  const int ya = std::stoi(a.substr(9)), yc = std::stoi(c.substr(9));
  EXPECT_EQ(yc - ya, 15);
  EXPECT_EQ(find("b.dat"), "");
  EXPECT_EQ(find(":\""), "");  // no heading for plain data files
  // The 2 theta legend: one piece in the Symbol face.
  p.state.legends.x_legend = "2 Theta";
  dessin(p, s, Plot_Canvas{});
  const std::vector<std::string> t2 = text_lines(gui::recording_log());
  bool theta = false;
  for (const std::string& l : t2) theta = theta || (l.find("\"2q (\u00b0)\"") != std::string::npos && l.find("font=104") != std::string::npos);
  EXPECT_TRUE(theta);
  // The last file read in the INSTRM=14 format heads the list with its name,
  // in black, 0.025 left of and above its first line: 20 pixels left, 15 up.
  p.readers.data_file_format = 14;
  p.state.files.current_file_short = "run14.dat";
  dessin(p, s, Plot_Canvas{});
  const std::vector<std::string> t3 = text_lines(gui::recording_log());
  std::string head;
  for (const std::string& l : t3)
    if (l.find("\"run14.dat:\"") != std::string::npos) head = l;
  ASSERT_EQ(head.substr(0, 9), "text 540,") << head;
  EXPECT_EQ(ya - std::stoi(head.substr(9)), 15);
  EXPECT_NE(head.find("colour=0"), std::string::npos) << head;
}

// A profile chosen in a file dialog carries its whole path: the heading of
// the file names shows the name without directory, followed by ":" (a
// ":" alone for a profile without a name); a name wider than the room the
// frame leaves is drawn whole, running on beyond the window's right edge
// (800 pixels), as the heading of a long profile name is.
TEST_F(CurvidexRedraw, FileNamesShowTheShortNameWhole) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 100.0f}, {0.0f, 100.0f});
  put_pattern(p, 2, {0.0f, 100.0f}, {10.0f, 90.0f});
  const std::string long_name(150, 'w');
  p.store.data_file_features(1).short_name = "Yobs";
  p.store.data_file_features(2).short_name = long_name + ".dat";
  p.state.kind.profile_file_loaded = p.state.kind.prf_file = true;
  s.write_prf_file_names = true;
  struct Case {
    std::string profile, heading;
  };
  for (const Case& c : {Case{"/home/user/refinements/a rather long folder name/lamno3.prf   ", "lamno3.prf:"},
                        Case{"/home/user/" + long_name + ".prf", long_name + ".prf:"}, Case{"", ":"}}) {
    SCOPED_TRACE(c.heading);
    p.state.files.rietveld_file_name = c.profile;
    const size_t before = gui::recording_log().size();
    dessin(p, s, Plot_Canvas{});
    int heading_x = -1, second_x = -1, second_y = -1, heading_y = -1;
    for (const std::string& l : text_lines(gui::recording_log().substr(before))) {
      const size_t q = l.find('"');
      const std::string text = l.substr(q + 1, l.find('"', q + 1) - q - 1);
      EXPECT_EQ(text.find('/'), std::string::npos) << l;  // no directory anywhere
      int x = 0, y = 0;
      ASSERT_EQ(std::sscanf(l.c_str(), "text %d,%d", &x, &y), 2) << l;
      if (text == c.heading) heading_x = x, heading_y = y;
      if (text.rfind("     2. ww", 0) == 0) {
        EXPECT_EQ(text, "     2. " + long_name + ".dat") << l;
        second_x = x, second_y = y;
      }
    }
    // The heading 0.025 left of and above the list's first line, 0.025
    // above the second: 20 pixels left, 30 up.
    EXPECT_EQ(second_x, 560);
    EXPECT_EQ(heading_x, 540);
    EXPECT_EQ(second_y - heading_y, 30);
  }
}

// The title is drawn whole at its place, or centred on the window's middle
// when its x is negative.  A refinement profile's first line with its cell
// and group (197 characters) would run beyond the window's edges in the
// 16-point title font (12.8 pixels a character, 2522 pixels): it is written
// in the largest size whose characters fit in 0.98 of the room, by hand
// 16 * 0.98 * 800 / 2522 -> 4 points centred, 16 * 0.98 * 560 / 2522 -> 3
// points from 0.3 of the window (0.8 pixel a point wide, 4/3 high); a short
// title keeps its 16 points.
TEST_F(CurvidexRedraw, TitleDrawnWholeAtItsPlaceOrCentred) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 100.0f}, {0.0f, 100.0f});
  const std::string title =
      " LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311): nuclear and magnetic structure    CELL:    5.73294   "
      "7.67414   5.53569   90.0000   90.0000   90.0000   SPGR: -P 2ac 2n              TEMP:      0.00";
  struct Case {
    std::string title;
    float x;
    int points;
  };
  for (const Case& c : {Case{title, -1.0f, 4}, Case{"Title", -1.0f, 16}, Case{title, 0.3f, 3},
                        Case{"Title   ", 0.3f, 16}}) {
    SCOPED_TRACE(c.title.size());
    SCOPED_TRACE(c.x);
    p.state.legends.main_title = c.title;
    s.main_legend_position.x = c.x;
    const size_t before = gui::recording_log().size();
    dessin(p, s, Plot_Canvas{});
    const std::string want = c.title.substr(0, c.title.find_last_not_of(' ') + 1);
    std::string line;
    for (const std::string& l : text_lines(gui::recording_log().substr(before)))
      if (l.find("\"" + want + "\"") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty());
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "text %d,%d", &x, &y), 2) << line;
    if (c.x > 0.0f) {
      EXPECT_EQ(x, 240) << line;  // 0.3 of 800
      EXPECT_NE(line.find(" left"), std::string::npos) << line;
    } else {
      // Centred on the middle of the window's 800 pixels.
      EXPECT_EQ(x, 400) << line;
      EXPECT_NE(line.find(" centre"), std::string::npos) << line;
    }
    const std::string size = "size=" + std::to_string(std::lround(0.8 * c.points)) + "x" +
                             std::to_string(std::lround(4.0 * c.points / 3.0)) + " ";
    EXPECT_NE(line.find(size), std::string::npos) << size << line;
    // Within the window from its start (or on both sides of the middle).
    const double wide = 0.8 * c.points * static_cast<double>(want.size());
    EXPECT_LE(c.x > 0.0f ? 240.0 + wide : 400.0 + wide / 2.0, 800.0) << line;
  }
}

// A drawn text: its anchor, its characters' recorded width and its text.
struct Drawn_Text {
  int x = 0, y = 0, w = 0;
  std::string text;
};
std::vector<Drawn_Text> drawn_texts() {
  std::vector<Drawn_Text> v;
  for (const std::string& l : text_lines(gui::recording_log())) {
    Drawn_Text d;
    const size_t q = l.find('"'), at = l.find("size=");
    if (q == std::string::npos || at == std::string::npos || std::sscanf(l.c_str(), "text %d,%d", &d.x, &d.y) != 2) continue;
    d.text = l.substr(q + 1, l.find('"', q + 1) - q - 1);
    d.w = std::stoi(l.substr(at + 5));
    v.push_back(d);
  }
  return v;
}

// A refinement profile's title on 800 pixels: one text as the file writes
// it (its runs of blanks kept), whole, no line of its own for the cell.  The 2theta legend starts at its place, 0.6 of 800
// pixels; the file-name list at its place whatever the length of a name.
TEST_F(CurvidexRedraw, TitleCellAxisLegendAndEntriesWithCurves) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {0.0f, 100.0f}, {0.0f, 100.0f});
  put_pattern(p, 2, {0.0f, 100.0f}, {10.0f, 90.0f});
  put_pattern(p, 3, {0.0f, 100.0f}, {20.0f, 80.0f});
  put_pattern(p, 4, {0.0f, 100.0f}, {30.0f, 70.0f});
  p.store.data_file_features(1).short_name = "a.dat";
  p.store.data_file_features(2).short_name = "selected_(hkl)";
  p.store.nombre_de_points(2) = 0;  // nothing behind it
  p.store.data_file_features(3).short_name = "";
  p.store.data_file_features(4).short_name = "d_of_the_second_day_of_the_run.dat";
  p.state.legends.x_legend = "2 Theta";
  const std::string title =
      " LaMnO3 at 50 K, neutrons 1.5403 A (BT1, Cu 311): nuclear and magnetic structure    CELL:    5.73294   "
      "7.67414   5.53569   90.0000   90.0000   90.0000   SPGR: P n m a";
  p.state.legends.main_title = title + "   ";
  dessin(p, s, Plot_Canvas{});
  const std::vector<Drawn_Text> t = drawn_texts();
  std::vector<const Drawn_Text*> heads;
  const Drawn_Text* axis = nullptr;
  std::vector<std::string> entries;
  std::vector<int> entry_x;
  for (const Drawn_Text& d : t) {
    EXPECT_NE(d.text.rfind("CELL:", 0), 0u) << d.text;
    if (d.text.find("LaMnO3") != std::string::npos) heads.push_back(&d);
    if (d.text == "2q (\u00b0)") axis = &d;
    if (d.text.size() > 7 && d.text.compare(0, 5, "     ") == 0 && d.text[6] == '.')
      entries.push_back(d.text), entry_x.push_back(d.x);
  }
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0]->text, title);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->x, 480);
  // Every shown pattern has its entry, with a curve behind it or not (a
  // long one whole, beyond the window's edge).
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], "     1. a.dat");
  EXPECT_EQ(entries[1], "     2. selected_(hkl)");
  EXPECT_EQ(entries[2], "     4. d_of_the_second_day_of_the_run.dat");
  for (const int x : entry_x) EXPECT_EQ(x, static_cast<int>(std::lround(s.file_name_position.x * 800.0f)));
}

// The X legend starts at its place, at the standard place as at one the
// user chose (on 800 x 600: x 0.6 is column 480, 0.3 column 240), its
// pieces continued on one line: each begins where the one before ends.
TEST_F(CurvidexRedraw, XLegendPiecesStartAtTheLegendsPlace) {
  struct Case {
    const char* legend;
    float x;
    size_t pieces;
    const char* first;
  } cases[] = {
      {"2 Theta (deg.)", 0.6f, 1, "2q (\u00b0)"}, {"2 Theta", 0.3f, 1, "2q (\u00b0)"},
      {"t.o.f. (microsec.)", 0.6f, 3, "t.o.f. ("},  {"sinTheta / lambda", 0.6f, 5, "sin"},
      {"d-spacing (A)", 0.6f, 1, "d-spacing (A)"},  {"t.o.f.", 0.3f, 3, "t.o.f. ("},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.legend) + " at " + std::to_string(k.x));
    curvidex_params p = small_state();
    Plot_Settings_Type s;
    s.x_legend_position.x = k.x;
    put_pattern(p, 1, {0.0f, 100.0f}, {0.0f, 100.0f});
    p.state.legends.x_legend = k.legend;
    p.state.legends.main_title.clear();
    p.state.legends.y_legend.clear();
    gui::finish_gui();
    gui::init_gui(gui::recording_backend(""));  // a log of this case's texts alone
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    dessin(p, s, Plot_Canvas{});
    const std::vector<Drawn_Text> t = drawn_texts();
    size_t at = t.size();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].text == k.first) at = i;
    ASSERT_LT(at, t.size());
    ASSERT_LE(at + k.pieces, t.size());
    EXPECT_EQ(t[at].x, static_cast<int>(std::lround(k.x * 800.0f)));
    for (size_t i = at + 1; i < at + k.pieces; ++i) {
      EXPECT_EQ(t[i].y, t[at].y);
      EXPECT_NEAR(t[i].x, t[i - 1].x + t[i - 1].w * static_cast<int>(t[i - 1].text.size()), 1.0) << t[i].text;
    }
  }
}

// The zero line of a profile's difference curve: at the data value
// -difference_offset, from the first to the last point of pattern 3.  With
// the view X 0..100, Y -100..300 on 800 x 600 (frame 120..680 by 90..510):
// Y = -50 is row 510 - 50 / 400 x 420 = 457.5, X 10 and 90 the columns 176
// and 624.  The difference curve itself (obs - calc - 50 = -40) is 10.5 rows
// higher.
TEST_F(CurvidexRedraw, ZeroLineOfTheDifferenceCurve) {
  curvidex_params p = small_state(4, 100);
  Plot_Settings_Type s;
  std::vector<float> x, obs, calc, diff;
  for (int j = 0; j <= 80; ++j) {
    x.push_back(10.0f + j);
    obs.push_back(200.0f), calc.push_back(190.0f), diff.push_back(200.0f - 190.0f - 50.0f);
  }
  put_pattern(p, 1, x, obs);
  put_pattern(p, 2, x, calc);
  put_pattern(p, 3, x, diff);
  p.state.kind.profile_file_loaded = p.state.kind.prf_file = true;
  p.arith.difference_offset = 50.0f;
  constexpr int green = 256 * 255;
  for (int k = 1; k <= 3; ++k) p.store.PRF_pattern_features(k) = Pattern_Features_Type{k == 3 ? green : red, 0, 0.0f, 1, 1};
  p.state.view.zoom_range_set = true;
  p.state.view.view_x_min = 0.0f, p.state.view.view_x_max = 100.0f;
  p.state.view.view_y_min = -100.0f, p.state.view.view_y_max = 300.0f;
  auto row = [](const gui::Image& im, int y, int& first, int& last) {
    int n = 0;
    first = 1 << 30, last = -1;
    for (int xx = 0; xx < im.width; ++xx)
      if (im.at(xx, y) == green) ++n, first = std::min(first, xx), last = std::max(last, xx);
    return n;
  };
  int first = 0, last = 0;
  dessin(p, s, Plot_Canvas{});
  EXPECT_EQ(row(window(), 457, first, last), 0);  // the switch off: no line
  EXPECT_GT(row(window(), 447, first, last), 400);  // the difference curve
  p.state.drawing.zero_line = true;
  dessin(p, s, Plot_Canvas{});
  EXPECT_EQ(row(window(), 457, first, last), 624 - 176 + 1);
  EXPECT_EQ(first, 176);
  EXPECT_EQ(last, 624);
}

// The lines of a redraw's log, as "x1,y1 x2,y2".
std::vector<std::string> drawn_lines(const std::string& log) {
  std::vector<std::string> v;
  const std::string key = "draw window 0 line ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const size_t end = log.find(" colour", at);
    v.push_back(log.substr(at + key.size(), end - at - key.size()));
  }
  return v;
}

// The extra minor ticks: with the first X graduation imposed at 10 on data
// from 5, the minor steps of a fifth of the graduation step continue before
// it while they stay inside the frame: first - step / 5 (and further ones
// while at least 5), at the bottom and the top of the frame.
TEST_F(CurvidexRedraw, ExtraMinorTicksBeforeTheFirstGraduation) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  put_pattern(p, 1, {5.0f, 65.0f, 125.0f}, {5.0f, 65.0f, 125.0f});
  p.state.view.auto_x_first = false;
  p.plot.x_user_first_grad = 10.0f;
  dessin(p, s, Plot_Canvas{});
  const std::vector<std::string> plain = drawn_lines(gui::recording_log());
  const Plot_Redraw_State& r = p.plot;
  ASSERT_FLOAT_EQ(r.x_grad_first, 10.0f);
  ASSERT_FLOAT_EQ(r.axis_x0, 5.0f);
  int expected = 0;
  std::vector<float> at;
  for (int k = 1; k < 5; ++k) {
    const float x = 10.0f - r.x_grad_step * k / 5.0f;
    if (x < 5.0f) break;
    at.push_back(x);
    expected += 2;  // bottom and top sides
  }
  ASSERT_GT(expected, 0);
  p.dialogs.x_extra_minor_tics = 1;
  dessin(p, s, Plot_Canvas{});
  // The log holds both redraws: the second's lines, and those beyond the first's.
  const std::vector<std::string> both = drawn_lines(gui::recording_log());
  const std::vector<std::string> second(both.begin() + static_cast<long>(plain.size()), both.end());
  EXPECT_EQ(second.size(), plain.size() + size_t(expected));
  std::vector<std::string> added;
  for (const std::string& l : second)
    if (std::count(second.begin(), second.end(), l) > std::count(plain.begin(), plain.end(), l)) added.push_back(l);
  for (const float x : at) {
    const int pixel = static_cast<int>(window_x(p, x) * 800.0f);
    bool found = false;
    for (const std::string& l : added)
      for (int d = -1; d <= 1; ++d) found = found || l.rfind(std::to_string(pixel + d) + ",", 0) == 0;
    EXPECT_TRUE(found) << x << " " << pixel;
  }
}

// A refinement profile of two phases (observed Y 100 .. 1100 on X 0 ..
// 100): the ticks of phase 1 stand at 100 - 1000 / 20 = 50, those of phase 2
// at 100 - 2 x 1000 / 20 = 0 (the default tick settings).  With coloured
// ticks each reflection's tick takes the colour of the pattern whose number
// is its phase, as that pattern is drawn (Yobs blue, Ycalc green), the
// ticks keep their size (5: 32 pixels high, whatever the space between the
// rows); without, every tick is in the profile's tick colour.  Either way
// the file-name list has the Bragg positions' one entry.
TEST_F(CurvidexRedraw, TicksOfTwoPhasesInTheirOwnRowsAndColours) {
  constexpr int blue = 16711680, green = 65280, grey = 8421504;
  for (const bool coloured : {true, false}) {
    SCOPED_TRACE(coloured);
    curvidex_params p = small_state();
    Plot_Settings_Type s;
    s.colored_tics = coloured;
    s.write_prf_file_names = true;
    std::vector<float> x, y, d, tx, ty;
    for (int j = 0; j <= 100; ++j) x.push_back(j), y.push_back(100.0f + 10.0f * j), d.push_back(-150.0f);
    put_pattern(p, 1, x, y);
    put_pattern(p, 2, x, y);
    put_pattern(p, 3, x, d);
    for (int j = 1; j <= 8; ++j) tx.push_back(10.0f * j), ty.push_back(j % 2 ? 50.0f : 0.0f);
    put_pattern(p, 4, tx, ty);
    for (int j = 1; j <= 8; ++j) p.store.H_ref(j).phase = j % 2 ? 1 : 2;
    p.state.seq.nb_phases = 2;
    p.state.kind.profile_file_loaded = p.state.kind.prf_file = true;
    // The tick at 40 (phase 2) in an excluded region painted in the plot
    // background: coloured by phase it keeps its phase's colour.
    p.state.drawing.nb_excluded_regions = 1;
    p.store.angle_min_zone_exclue(1) = 35.0f, p.store.angle_max_zone_exclue(1) = 45.0f;
    p.state.drawing.plot_in_excluded_regions = false;
    const char* names[] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"};
    for (int k = 1; k <= 4; ++k) {
      p.store.data_file_features(k).short_name = names[k - 1];
      const int drawn = k == 1 ? blue : k == 2 ? green : k == 4 ? grey : red;
      p.store.PRF_pattern_features(k) = p.store.PRF_pattern_features_in_setting_file(k) =
          Pattern_Features_Type{drawn, k == 4 ? 8 : 0, k == 4 ? 5.0f : 0.0f, k == 4 ? 0 : 1, 1};
    }
    // The store's own features of patterns 1 and 2 are not those drawn.
    p.store.pattern_features(1).colour = p.store.pattern_features_in_setting_file(1).colour = red;
    p.store.pattern_features(2).colour = p.store.pattern_features_in_setting_file(2).colour = red;
    const size_t before = gui::recording_log().size();
    dessin(p, s, Plot_Canvas{});
    const std::string log = gui::recording_log().substr(before);
    // The vertical lines at the ticks' columns, by phase: colours and rows.
    int top[3] = {10000, 10000, 10000}, bottom[3] = {-1, -1, -1}, ticks = 0;
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0, colour = 0;
      if (std::sscanf(l.c_str(), "draw window 0 line %d,%d %d,%d colour=%d", &x0, &y0, &x1, &y1, &colour) != 5) continue;
      if (x0 != x1 || y0 == y1) continue;
      for (int j = 1; j <= 8; ++j) {
        if (std::abs(x0 - static_cast<int>(std::lround(window_x(p, 10.0f * j) * 800.0f))) > 1) continue;
        const int phase = j % 2 ? 1 : 2;
        if (std::abs((y0 + y1) / 2 - static_cast<int>(std::lround(window_y(p, phase == 1 ? 50.0f : 0.0f) * 600.0f))) > 1)
          continue;
        ++ticks;
        EXPECT_EQ(colour, coloured ? (phase == 1 ? blue : green) : j == 4 ? s.background_plot_colour : grey) << l;
        top[phase] = std::min({top[phase], y0, y1}), bottom[phase] = std::max({bottom[phase], y0, y1});
      }
    }
    EXPECT_EQ(ticks, 8) << log;
    // A bar of size 5 runs 2h = 0.02 window units above and below its
    // point (h = 0.002 x 5): 24 of the 600 rows, in each row of ticks
    // whatever the space between the rows.
    for (const int phase : {1, 2}) EXPECT_NEAR(bottom[phase] - top[phase], 24, 2) << phase;
    std::vector<std::string> entries;
    for (const std::string& l : text_lines(log))
      if (l.find("4. Bragg_position") != std::string::npos) entries.push_back(l);
    ASSERT_EQ(entries.size(), 1u) << log;
    EXPECT_NE(entries[0].find("\"     4. Bragg_position\""), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("colour=" + std::to_string(grey)), std::string::npos) << entries[0];
  }
}

}  // namespace curvidex_dessin_test
