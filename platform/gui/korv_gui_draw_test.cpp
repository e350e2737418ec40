#include "korv_gui.h"

#include <gtest/gtest.h>

#include <limits>

#include <array>
#include <regex>
#include <string>
#include <vector>

namespace korv::gui {
namespace korv_gui_draw_test {

struct GuiDraw : ::testing::Test {
  void SetUp() override {
    init_gui(recording_backend(""));
    open_main_window(WindowLayout{});
  }
  void TearDown() override { finish_gui(); }
  // A bitmap whose graphics units are its pixels with y upwards.
  int pixel_bitmap(int w, int h) {
    int b = bitmap_create(w, h);
    draw_select_bitmap(b);
    draw_area(0, 0, 1, 1);
    draw_units(0, 0, static_cast<float>(w), static_cast<float>(h));
    draw_clear();
    return b;
  }
  Image image() {
    Image im;
    EXPECT_TRUE(draw_image(im));
    return im;
  }
};

// The set-up of the conversion table: a 200 x 100 target, area (0.1, 0.2) to
// (0.9, 0.8), graphics units x -1..1 and y 0..10, plot area (0.25, 0.5) to
// (0.75, 1) of the area, user units x 100..200 and y -50..50.  By hand:
// pixel x = 200 (0.1 + 0.8 (gx + 1) / 2), pixel y = 100 (1 - 0.2 - 0.6 gy / 10);
// the plot area is gx -0.5..0.5, gy 5..10.
void table_units() {
  ASSERT_TRUE(draw_area(0.1f, 0.2f, 0.9f, 0.8f));
  ASSERT_TRUE(draw_units(-1, 0, 1, 10));
  ASSERT_TRUE(plot_area(0.25f, 0.5f, 0.75f, 1.0f));
  ASSERT_TRUE(plot_units(100, -50, 200, 50));
}

struct UnitCase {
  float ux, uy, gx, gy, px, py;
};
constexpr UnitCase unit_cases[] = {
    {100, -50, -0.5f, 5.0f, 60, 50},    // the plot area's bottom-left corner
    {200, 50, 0.5f, 10.0f, 140, 20},    // its top-right corner, the area's top
    {150, 0, 0.0f, 7.5f, 100, 35},      // its centre
    {0, -150, -1.5f, 0.0f, -20, 80},    // outside the plot area: extended linearly
    {300, -50, 1.5f, 5.0f, 220, 50},    // beyond the target's right edge
};

TEST_F(GuiDraw, UnitConversionsOfATable) {
  pixel_bitmap(200, 100);
  table_units();
  for (const UnitCase& c : unit_cases) {
    SCOPED_TRACE(testing::Message() << "user " << c.ux << "," << c.uy);
    DrawPoint g = user_to_graphics(c.ux, c.uy);
    EXPECT_NEAR(g.x, c.gx, 1e-5);
    EXPECT_NEAR(g.y, c.gy, 1e-5);
    DrawPoint p = graphics_to_pixel(c.gx, c.gy);
    EXPECT_NEAR(p.x, c.px, 1e-4);
    EXPECT_NEAR(p.y, c.py, 1e-4);
    DrawPoint q = user_to_pixel(c.ux, c.uy);
    EXPECT_NEAR(q.x, c.px, 1e-4);
    EXPECT_NEAR(q.y, c.py, 1e-4);
    // And back.
    DrawPoint gb = pixel_to_graphics(c.px, c.py);
    EXPECT_NEAR(gb.x, c.gx, 1e-5);
    EXPECT_NEAR(gb.y, c.gy, 1e-5);
    DrawPoint ub = graphics_to_user(c.gx, c.gy);
    EXPECT_NEAR(ub.x, c.ux, 1e-3);
    EXPECT_NEAR(ub.y, c.uy, 1e-3);
    DrawPoint pu = pixel_to_user(c.px, c.py);
    EXPECT_NEAR(pu.x, c.ux, 1e-3);
    EXPECT_NEAR(pu.y, c.uy, 1e-3);
  }
}

TEST_F(GuiDraw, MouseMessagesOfADrawnWindowCarryItsGraphicsUnits) {
  Message r;
  r.kind = MessageKind::Resize;
  r.x = 200;
  r.y = 100;
  post_message(r);
  ASSERT_TRUE(draw_select_window(0));
  table_units();
  wait_message();  // the resize
  for (const UnitCase& c : unit_cases) {
    if (c.px < 0 || c.px > 200) continue;
    Message m;
    m.kind = MessageKind::MouseDown;
    m.value1 = 1;
    m.x = static_cast<int>(c.px);
    m.y = static_cast<int>(c.py);
    post_message(m);
    Message got = wait_message();
    EXPECT_NEAR(got.gx, c.gx, 1e-5);
    EXPECT_NEAR(got.gy, c.gy, 1e-5);
    DrawPoint u = graphics_to_user(got.gx, got.gy);
    EXPECT_NEAR(u.x, c.ux, 1e-3);
    EXPECT_NEAR(u.y, c.uy, 1e-3);
  }
}

TEST_F(GuiDraw, DegenerateUnitsAreRefusedAndTheOldOnesKept) {
  pixel_bitmap(200, 100);
  table_units();
  EXPECT_FALSE(plot_units(150, 0, 150, 10));  // a zoom of no width
  EXPECT_EQ(info_error(), error_degenerate_units);
  EXPECT_FALSE(draw_units(0, 3, 1, 3));
  EXPECT_FALSE(draw_area(0.5f, 0, 0.5f, 1));
  EXPECT_FALSE(plot_area(0, 0, 1, 0));
  EXPECT_FALSE(plot_units(0, 0, 1, std::numeric_limits<float>::infinity()));
  DrawPoint p = user_to_pixel(150, 0);
  EXPECT_NEAR(p.x, 100, 1e-4);
  EXPECT_NEAR(p.y, 35, 1e-4);
}

// A thin vertical polyline going up and back down lights its column once
// over its whole span; a filled box partly outside is clipped to the
// target.  By hand on a 20 x 20 pixel target with y upwards: y 17.5 is row
// 2, 7.5 row 12, 13.5 row 6; y 5.5 is row 14 and -20 lies below row 19.
TEST_F(GuiDraw, VerticalRunsAndFilledBoxesLightTheirPixels) {
  pixel_bitmap(20, 20);
  draw_colour(colour_red);
  draw_polyline(std::array<float, 3>{5.5f, 5.5f, 5.5f}, std::array<float, 3>{17.5f, 7.5f, 13.5f});
  draw_colour(colour_blue);
  draw_fill(FillMode::Solid);
  draw_rectangle(-20, -20, 10.5f, 5.5f);
  draw_fill(FillMode::Outline);
  const Image im = image();
  int red = 0, blue = 0, red_off = 0, blue_off = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      if (im.at(x, y) == colour_red) ++red, red_off += x != 5 || y < 2 || y > 12;
      if (im.at(x, y) == colour_blue) ++blue, blue_off += x > 10 || y < 14;
    }
  EXPECT_EQ(red, 11);
  EXPECT_EQ(red_off, 0);
  EXPECT_EQ(blue, 11 * 6);
  EXPECT_EQ(blue_off, 0);
}

TEST_F(GuiDraw, TheSameXorRectangleDrawnTwiceRestoresTheBitmap) {
  struct Case {
    FillMode fill;
    int colour;
    float x1, y1, x2, y2;
  } cases[] = {
      {FillMode::Solid, colour_green, 10, 10, 40, 30},
      {FillMode::Outline, rgb_colour(255, 255, 0), 10, 10, 40, 30},
      {FillMode::Outline, colour_red, 50, 40, 5, 2},     // corners in either order
      {FillMode::Solid, colour_white, -20, -20, 100, 25},  // partly outside the bitmap
      {FillMode::Outline, colour_blue, 12, 12, 12, 30},  // a zoom rectangle of no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    pixel_bitmap(64, 48);
    // Something under the rectangle.
    const std::array<float, 3> lx{0, 32, 63}, ly{0, 47, 5};
    draw_colour(colour_red);
    draw_polyline(lx, ly);
    draw_colour(colour_blue);
    draw_marker(MarkerShape::FilledSquare, 0.1f);
    draw_markers(std::array<float, 1>{20}, std::array<float, 1>{20});
    const Image before = image();
    draw_mode(DrawMode::Xor);
    draw_colour(c.colour);
    draw_fill(c.fill);
    draw_rectangle(c.x1, c.y1, c.x2, c.y2);
    const Image drawn = image();
    EXPECT_NE(drawn.pixels, before.pixels);
    draw_rectangle(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(image().pixels, before.pixels);
    draw_mode(DrawMode::Normal);
    draw_fill(FillMode::Outline);
  }
}

TEST_F(GuiDraw, PrimitivesLandOnThePixelsTheUnitsGive) {
  pixel_bitmap(64, 48);
  // A red plus of half-size 0.1 * 64 / 2 = 3 at pixel (20, 23).
  draw_colour(colour_red);
  draw_marker(MarkerShape::Plus, 0.1f);
  draw_markers(std::array<float, 1>{20.5f}, std::array<float, 1>{24.5f});
  // The outline of the whole area: the far edges fall in the last pixels.
  draw_colour(colour_black);
  draw_rectangle(0, 0, 64, 48);
  // A solid white band over part of the plus.
  draw_colour(colour_white);
  draw_fill(FillMode::Solid);
  draw_rectangle(22, 10, 30, 40);
  // A dotted blue line along pixel row 40 (gy 7.5).
  draw_colour(colour_blue);
  draw_line_style(LineStyle::Dotted);
  draw_line(5, 7.5f, 14, 7.5f);
  const Image im = image();
  struct Px {
    int x, y, colour;
  } expect[] = {
      {20, 23, colour_red},   {17, 23, colour_red},   {21, 23, colour_red}, {20, 20, colour_red},
      {20, 26, colour_red},   {16, 23, colour_white}, {21, 22, colour_white},
      {22, 23, colour_white},  // under the band
      {0, 0, colour_black},   {63, 47, colour_black}, {0, 47, colour_black}, {63, 0, colour_black},
      {31, 0, colour_black},  {1, 1, colour_white},
      {5, 40, colour_blue},   {6, 40, colour_white},  {8, 40, colour_blue}, {14, 40, colour_blue},
      {15, 40, colour_white},
  };
  for (const Px& p : expect) EXPECT_EQ(im.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// Clipping to the plot area: a 100 x 100 bitmap, plot area pixels 25..75
// (fractions 0.25..0.75), user units 0..10 both ways.  A line from x = -5
// to 15 at y = 5 is drawn from pixel 25 to 75 only; a polyline leaving the
// area and coming back is drawn as its two runs inside; a marker outside is
// left out, one inside drawn; a rectangle is cut to the area.  Off, the same
// line runs to the bitmap's edges.
TEST_F(GuiDraw, PlotClipCutsToThePlotArea) {
  pixel_bitmap(100, 100);
  draw_units(0, 0, 1, 1);
  plot_area(0.25f, 0.25f, 0.75f, 0.75f);
  plot_units(0, 0, 10, 10);
  plot_clip(true);
  draw_colour(colour_black);
  plot_line(-5, 5, 15, 5);  // pixel row 50
  // Up out of the top edge at x = 2 and back in at x = 4, at pixel columns 35 and 45.
  const std::array<float, 3> px{1, 3, 5}, py{8, 14, 8};
  draw_colour(colour_blue);
  plot_polyline(px, py);
  draw_colour(colour_red);
  draw_marker(MarkerShape::Plus, 0.04f);
  plot_markers(std::array<float, 2>{-2, 8}, std::array<float, 2>{2, 2});  // (8, 2): pixel (65, 65)
  draw_colour(colour_blue);
  draw_fill(FillMode::Solid);
  plot_rectangle(9, -3, 14, 1);  // cut to x 9..10, y 0..1: pixels 70..75, 70..75
  const Image im = image();
  EXPECT_EQ(im.at(24, 50), colour_white);
  EXPECT_EQ(im.at(26, 50), colour_black);
  EXPECT_EQ(im.at(74, 50), colour_black);
  EXPECT_EQ(im.at(76, 50), colour_white);
  EXPECT_EQ(im.at(99, 50), colour_white);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(im.at(x, y), colour_white) << x << "," << y;  // nothing above the area
  EXPECT_EQ(im.at(65, 65), colour_red);
  for (int y = 60; y < 70; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_NE(im.at(x, y), colour_red) << x << "," << y;
  EXPECT_EQ(im.at(72, 73), colour_blue);
  EXPECT_EQ(im.at(72, 78), colour_white);
  EXPECT_EQ(im.at(78, 73), colour_white);
  plot_clip(false);
  draw_colour(colour_black);
  plot_line(-5, 9, 15, 9);  // pixel row 30, to both edges
  const Image off = image();
  EXPECT_EQ(off.at(1, 30), colour_black);
  EXPECT_EQ(off.at(98, 30), colour_black);
}

// Markers and a thick line on the plot area's edges (the same 100 x 100
// bitmap, area pixels 25..75): a marker whose centre lies on an edge is cut
// at it, and so is the half of a five-pixel line beyond the top edge;
// nothing red or black lies outside 25..75 either way.
TEST_F(GuiDraw, PlotClipCutsMarkersAndThickLinesAtTheFrame) {
  pixel_bitmap(100, 100);
  draw_units(0, 0, 1, 1);
  plot_area(0.25f, 0.25f, 0.75f, 0.75f);
  plot_units(0, 0, 10, 10);
  plot_clip(true);
  draw_colour(colour_red);
  draw_marker(MarkerShape::Plus, 0.04f);  // arms of 2 pixels
  // pixels (75, 50), (25, 50) and (50, 25): the right, left and top edges
  plot_markers(std::array<float, 3>{10, 0, 5}, std::array<float, 3>{5, 5, 10});
  draw_marker(MarkerShape::FilledSquare, 0.04f);
  plot_markers(std::array<float, 1>{0}, std::array<float, 1>{0});  // the corner pixel (25, 75)
  draw_colour(colour_black);
  draw_line_style(LineStyle::Solid, 5);
  plot_line(6, 10, 9, 10);  // pixel row 25, columns 55..70
  const Image im = image();
  int outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if ((x < 25 || x > 75 || y < 25 || y > 75) && im.at(x, y) != colour_white) ++outside;
  EXPECT_EQ(outside, 0);
  struct Px {
    int x, y, colour;
  } expect[] = {
      {73, 50, colour_red},  {75, 50, colour_red},   {75, 48, colour_red}, {75, 52, colour_red},
      {25, 50, colour_red},  {27, 50, colour_red},   {50, 25, colour_red}, {50, 27, colour_red},
      {25, 75, colour_red},  {27, 73, colour_red},   {28, 73, colour_white},
      {60, 26, colour_black}, {60, 25, colour_black}, {60, 27, colour_black},
  };
  for (const Px& p : expect) EXPECT_EQ(im.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// A clip box cuts within the plot area: a band of it (y 4..10 of 0..10,
// pixel rows 25..55) keeps the part of a line and the markers inside it;
// plot_clip forgets the box.  A box of no number is refused.
TEST_F(GuiDraw, PlotClipBoxCutsToABandOfThePlotArea) {
  pixel_bitmap(100, 100);
  draw_units(0, 0, 1, 1);
  plot_area(0.25f, 0.25f, 0.75f, 0.75f);
  plot_units(0, 0, 10, 10);
  ASSERT_TRUE(plot_clip_box(-100, 4, 100, 100));
  draw_colour(colour_black);
  plot_line(5, 0, 5, 10);  // pixel column 50, rows 75 up to 25: kept from row 55 up
  draw_colour(colour_red);
  draw_marker(MarkerShape::Plus, 0.04f);
  plot_markers(std::array<float, 2>{2, 8}, std::array<float, 2>{2, 8});  // (2, 2) below the band
  Image im = image();
  EXPECT_EQ(im.at(50, 30), colour_black);
  EXPECT_EQ(im.at(50, 54), colour_black);
  for (int y = 57; y < 100; ++y) ASSERT_EQ(im.at(50, y), colour_white) << y;
  EXPECT_EQ(im.at(65, 35), colour_red);   // (8, 8)
  EXPECT_EQ(im.at(35, 65), colour_white);  // (2, 2) left out
  plot_clip(true);  // the whole plot area again
  draw_colour(colour_blue);
  plot_line(7, 0, 7, 10);  // pixel column 60, rows 75..25
  im = image();
  EXPECT_EQ(im.at(60, 70), colour_blue);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(plot_clip_box(0, nan, 10, 10));
}

// The axis options: the x numbers and label below the frame with the axis
// line inside it, and the y scale's numbers only from a value up.
TEST_F(GuiDraw, AxisNumbersBelowTheFrameAndFromAValueUp) {
  const int b = bitmap_create(400, 300);
  draw_select_bitmap(b);
  draw_clear();
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  plot_units(0, -30, 10, 100);  // the frame: pixel rows 255 (y -30) up to 45 (y 100)
  PlotAxes a;
  a.x_axis_set = true;
  a.x_axis_at = 0;  // pixel row 255 - 210 * 30 / 130 = 206.5
  a.x_numbers_below_frame = true;
  a.y_numbers_from_set = true;
  a.y_numbers_from = 0;
  a.x_label = "2Theta";
  ASSERT_TRUE(plot_axes(a));
  const std::string log = recording_log();
  // Every x number and the label below the frame's bottom row (255).
  const std::regex text(R"rx(draw bitmap 1 text (\d+),(\d+) "([^"]*)")rx");
  int x_numbers = 0, y_numbers = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), text), end; it != end; ++it) {
    const int px = std::stoi((*it)[1]), py = std::stoi((*it)[2]);
    const std::string t = (*it)[3];
    if (px >= 60) {  // below the frame: x numbers and the label
      ++x_numbers;
      EXPECT_GT(py, 255) << t;
    } else {  // left of the frame: y numbers from 0 up, none below it
      ++y_numbers;
      EXPECT_LT(py, 212) << t;
      EXPECT_NE(t.front(), '-') << t;
    }
  }
  EXPECT_GE(x_numbers, 4);
  EXPECT_GE(y_numbers, 3);
  // The axis line at y = 0 with its ticks, and ticks on the frame's bottom.
  EXPECT_NE(log.find("draw bitmap 1 line 60,206 340,206"), std::string::npos) << log;
  EXPECT_NE(log.find("draw bitmap 1 line 60,255 60,"), std::string::npos) << log;
}

// Points far outside the target or no number at all (a data point of -Inf,
// 1e308, NaN) reach no backend as such: each primitive is cut to a box
// around the target, so the part that shows is drawn and the rest costs
// nothing (unclipped, a rasteriser would step through 1e308 pixels).
TEST_F(GuiDraw, FarAndNonFinitePointsAreCutBeforeTheBackend) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  pixel_bitmap(100, 100);
  draw_colour(colour_black);
  // Row 50 (y = 49.5 upwards) from x = 10 to a point at 1e30: lit to the edge.
  ASSERT_TRUE(draw_line(10.5f, 49.5f, 1.0e30f, 49.5f));
  // A polyline with a point at -Inf and one at NaN: the segments between
  // finite points only (20,20)-(30,20) and (60,20)-(70,20).
  const std::array<float, 6> px{20.5f, 30.5f, -inf, 60.5f, 70.5f, nan}, py{79.5f, 79.5f, 79.5f, 79.5f, 79.5f, 79.5f};
  ASSERT_TRUE(draw_polyline(px, py));
  // A filled triangle with a corner at x = 1e30: inside the target it is the
  // band below the line from (0, 10) to that corner, i.e. y < 10 everywhere.
  draw_colour(colour_blue);
  draw_fill(FillMode::Solid);
  const std::array<float, 3> tx{0.0f, 1.0e30f, 0.0f}, ty{0.0f, 0.0f, 10.0f};
  ASSERT_TRUE(draw_polygon(tx, ty));
  // A marker and a text at infinity draw nothing.
  draw_marker(MarkerShape::Plus, 0.04f);
  ASSERT_TRUE(draw_markers(std::array<float, 1>{inf}, std::array<float, 1>{50.0f}));
  ASSERT_TRUE(draw_text(nan, 50.0f, "far"));
  const Image im = image();
  EXPECT_EQ(im.at(9, 50), colour_white);
  for (int x = 10; x < 100; ++x) ASSERT_EQ(im.at(x, 50), colour_black) << x;
  for (int x = 0; x < 100; ++x) {
    const bool lit = (x >= 20 && x <= 30) || (x >= 60 && x <= 70);
    ASSERT_EQ(im.at(x, 20) == colour_black, lit) << x;
  }
  // Rows 90..99 (y 0..10) blue across the whole width, row 85 not.
  for (int x = 0; x < 100; x += 9) {
    EXPECT_EQ(im.at(x, 95), colour_blue) << x;
    EXPECT_EQ(im.at(x, 85), colour_white) << x;
  }
  // Circles of radius Inf or NaN, or about a point at NaN (a plane file
  // with a length of 1e308), draw nothing: their number of pieces is not
  // taken from a non-number.
  draw_fill(FillMode::Outline);
  draw_colour(colour_red);
  draw_circle(50.0f, 50.0f, inf);
  draw_circle(50.0f, 50.0f, nan);
  draw_circle(nan, 50.0f, 5.0f);
  const Image after = image();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(after.at(x, y), im.at(x, y)) << x << " " << y;
}

TEST_F(GuiDraw, TheLogHasPrimitivesInDevicePixelsAndPolylinesAsCountBoundsChecksum) {
  pixel_bitmap(64, 48);
  const std::array<float, 4> x{1.5f, 30.2f, 60.9f, 10}, y{47.5f, 2.5f, 20, 30};
  draw_colour(rgb_colour(0, 128, 0));
  draw_polyline(x, y);
  draw_polyline(x, y);
  const std::array<float, 4> moved{1.5f, 30.2f, 60.9f, 11};
  draw_polyline(moved, y);
  draw_line(0, 0, 10, 10);
  draw_text_size(0.1f, 0.25f);
  draw_text_style(TextJustify::Centre);
  draw_text(32, 24, "Chi2");
  const std::string log = recording_log();
  // Bounds by hand: x 1..60, y from 48 - 47.5 = 0.5 to 48 - 2.5 = 45.5.
  std::smatch m;
  const std::regex poly("draw bitmap 1 polyline n=4 bounds 1,0 60,45 checksum=([0-9a-f]{8}) colour=32768 style=solid\n");
  ASSERT_TRUE(std::regex_search(log, m, poly)) << log;
  const std::string sum = m[1];
  EXPECT_NE(log.find("checksum=" + sum, log.find("checksum=" + sum) + 1), std::string::npos);  // redrawn: the same
  EXPECT_NE(log.find("polyline n=4 bounds 1,0 60,45 checksum="), std::string::npos);
  EXPECT_EQ(log.find("checksum=" + sum, log.rfind("polyline n=4")), std::string::npos);  // moved: another
  EXPECT_NE(log.find("draw bitmap 1 line 0,47 10,38 colour=32768 style=solid\n"), std::string::npos) << log;
  EXPECT_NE(log.find("draw bitmap 1 text 32,24 \"Chi2\" size=6x12 centre colour=32768\n"), std::string::npos) << log;
}

TEST_F(GuiDraw, ABitmapPutIntoAPaneAndTargetsThatAreGone) {
  std::vector<int> panes = split_window(0, {1, 1});
  ASSERT_EQ(panes.size(), 2u);
  const WindowRecord* pane = find_window(panes[1]);
  ASSERT_GT(pane->width, 20);
  const int b = bitmap_create(10, 10);
  ASSERT_TRUE(draw_select_bitmap(b));
  draw_clear(colour_red);
  ASSERT_TRUE(bitmap_put(panes[1], b, 5, 7));
  Image im;
  ASSERT_TRUE(window_image(panes[1], im));
  EXPECT_EQ(im.width, pane->width);
  EXPECT_EQ(im.at(5, 7), colour_red);
  EXPECT_EQ(im.at(14, 16), colour_red);
  EXPECT_EQ(im.at(15, 16), colour_white);
  EXPECT_EQ(im.at(4, 7), colour_white);
  EXPECT_NE(recording_log().find("bitmap 1 create 10x10\n"), std::string::npos);
  EXPECT_NE(recording_log().find("bitmap-put window " + std::to_string(panes[1]) + " bitmap 1 at 5,7\n"),
            std::string::npos);
  // A bitmap destroyed while selected leaves no target.
  ASSERT_TRUE(bitmap_destroy(b));
  EXPECT_FALSE(draw_line(0, 0, 1, 1));
  EXPECT_EQ(info_error(), error_no_window);
  EXPECT_FALSE(bitmap_put(panes[1], b));
  EXPECT_EQ(info_error(), error_no_bitmap);
  EXPECT_FALSE(draw_select_bitmap(b));
  EXPECT_EQ(bitmap_create(0, 10), 0);
  EXPECT_FALSE(bitmap_put(99, b));
  EXPECT_EQ(info_error(), error_no_window);
  // x and y of different lengths.
  draw_select_window(panes[0]);
  EXPECT_FALSE(draw_polyline(std::array<float, 2>{0, 1}, std::array<float, 1>{0}));
  EXPECT_EQ(info_error(), error_bad_points);
}

TEST(GuiDrawTicks, NiceTicksOfATable) {
  struct Case {
    double lo, hi;
    int wanted;
    double first, step;
    int count, decimals;
  } cases[] = {
      {0, 10, 6, 0, 2, 6, 0},          // 10 / 5 = 2
      {10, 120, 6, 20, 20, 6, 0},      // 110 / 5 = 22 -> 20
      {0, 1, 6, 0, 0.2, 6, 1},
      {-0.35, 0.35, 5, -0.2, 0.2, 3, 1},  // 0.7 / 4 = 0.175 -> 0.2
      {120, 10, 6, 20, 20, 6, 0},      // limits in either order
      {5, 5, 6, 5, 1, 1, 0},           // one tick
      {20.0, 160.0, 6, 20, 20, 8, 0},  // 140 / 5 = 28 -> 20 (28 / 10 = 2.8 < 3)
      {0, 70000, 6, 0, 10000, 8, 0},   // 14000 -> 10000
      {1e-3, 4e-3, 4, 1e-3, 1e-3, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    AxisTicks t = nice_ticks(c.lo, c.hi, c.wanted);
    EXPECT_NEAR(t.first, c.first, 1e-12);
    EXPECT_NEAR(t.step, c.step, 1e-12);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(t.decimals, c.decimals);
  }
}

TEST_F(GuiDraw, AnXYPlotDrawsItsSeriesScalesLabelsAndTitle) {
  const int b = bitmap_create(400, 300);
  draw_select_bitmap(b);
  draw_clear();
  plot_area(0.15f, 0.15f, 0.85f, 0.85f);
  std::vector<float> x, y;
  for (int i = 0; i <= 100; ++i) {
    x.push_back(0.1f * static_cast<float>(i));
    y.push_back(x.back() * x.back());
  }
  XYPlot p;
  p.x_min = 0;
  p.x_max = 10;
  p.y_min = 0;
  p.y_max = 100;
  p.series.push_back(PlotSeries{x, y, colour_red, SeriesStyle::Markers, LineStyle::Solid, MarkerShape::Dot});
  p.series.push_back(PlotSeries{x, y, colour_blue, SeriesStyle::Line, LineStyle::Solid, MarkerShape::Plus});
  p.axes.title = "Cycle:  1";
  p.axes.x_label = "2Theta";
  p.axes.y_label = "Intensity (arb. units)";
  ASSERT_TRUE(xy_plot(p));
  const std::string log = recording_log();
  // The frame around the plot area: x 0.15 * 400 = 60 to 340, y 300 - 45 = 255 up to 45.
  EXPECT_NE(log.find("draw bitmap 1 rectangle 60,255 340,45 outline colour=0\n"), std::string::npos) << log;
  // Ticks 0, 2, ..., 10 along the bottom (x every 28 pixels), 0, 20, ..., 100 on the left.
  for (const char* n : {"\"0\"", "\"2\"", "\"10\"", "\"20\"", "\"100\""})
    EXPECT_NE(log.find(n), std::string::npos) << n;
  EXPECT_NE(log.find("draw bitmap 1 line 116,255 116,"), std::string::npos) << log;  // the tick at x = 2
  EXPECT_NE(log.find("\"2Theta\""), std::string::npos);
  EXPECT_NE(log.find("\"Intensity (arb. units)\" size=4x9 centre vertical"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Cycle:  1\""), std::string::npos);
  const Image im = image();
  EXPECT_EQ(im.at(60, 150), colour_black);   // the frame
  // The series: the point x = 5, y = 25 at pixel (200, 255 - 210 * 0.25 = 202.5).
  EXPECT_EQ(im.at(200, 202), colour_blue);
}

}  // namespace korv_gui_draw_test

}  // namespace korv::gui
