// Palette, fonts, polygons, circles, arcs, ellipses and the further markers
// on the recording backend's raster.
#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"
#include "korv_gui_contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korv::gui {
namespace korv_gui_shapes_test {

struct GuiShapes : fixture::Raster_Test {};

TEST_F(GuiShapes, FilledPolygonsLightThePixelsWhoseCentresAreInside) {
  struct Case {
    const char* name;
    std::vector<float> x, y;  // pixel units, y upwards on a 20 x 20 bitmap
    int pixels;               // counted by hand
  };
  const Case cases[] = {
      {"rectangle", {2, 12, 12, 2}, {3, 3, 8, 8}, 50},
      // Rows of centres y = j + 0.5 hold the centres x < 9.5 - j: 9 - j of them.
      {"right triangle", {0, 10, 0}, {0, 0, 10}, 45},
      {"clockwise rectangle", {2, 2, 12, 12}, {3, 8, 8, 3}, 50},
      {"half outside", {-5, 5, 5, -5}, {-5, -5, 5, 5}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bitmap(20, 20, 20, 20);
    draw_fill(FillMode::Solid);
    ASSERT_TRUE(draw_polygon(c.x, c.y));
    EXPECT_EQ(count(image(), colour_black), c.pixels);
  }
}

TEST_F(GuiShapes, FilledBandsCoverTheGridOnce) {
  // The bands of a cone drawn in XOR with white: a pixel lit once turns
  // black, twice white again.  Every pixel of the grid must be black.
  const int nx = 13, ny = 11;
  std::vector<float> v(nx * ny);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) v[static_cast<size_t>(i + nx * j)] = static_cast<float>(std::hypot(i - 6.3, j - 4.8));
  for (auto [w, h] : {std::pair{120, 100}, std::pair{97, 61}}) {
    bitmap(w, h, nx - 1, ny - 1);
    draw_fill(FillMode::Solid);
    draw_mode(DrawMode::Xor);
    draw_colour(colour_white);
    const float levels[] = {-1, 0.7f, 1.9f, 2.0f, 3.3f, 5.5f, 100};
    ContourPolygons p;
    for (size_t b = 0; b + 1 < std::size(levels); ++b) {
      p.clear();
      contour_bands(v, nx, ny, levels[b], levels[b + 1], p);
      for (int k = 0; k < p.size(); ++k) {
        const auto n = static_cast<size_t>(p.end(k) - p.begin(k));
        draw_polygon({p.x.data() + p.begin(k), n}, {p.y.data() + p.begin(k), n});
      }
    }
    EXPECT_EQ(count(image(), colour_black), w * h) << w << "x" << h;
  }
}

TEST_F(GuiShapes, PaletteEntriesAndTheColourModel) {
  EXPECT_EQ(palette_colour(palette_background), colour_white);
  EXPECT_EQ(palette_colour(palette_foreground), colour_black);
  EXPECT_EQ(palette_colour(palette_contour_first), colour_blue);
  EXPECT_EQ(palette_colour(palette_contour_last), colour_red);
  EXPECT_EQ(palette_colour(256), -1);
  EXPECT_FALSE(palette_set(-1, 0));
  EXPECT_FALSE(draw_colour_index(256));
  bitmap(10, 10, 10, 10);
  draw_fill(FillMode::Solid);
  ASSERT_TRUE(draw_colour_index(200));
  const int before = palette_colour(200);
  draw_rectangle(0, 0, 5, 5);
  EXPECT_EQ(image().at(1, 8), before);
  ASSERT_TRUE(palette_set(200, rgb_colour(1, 2, 3)));  // changed: later drawing follows
  draw_rectangle(0, 0, 5, 5);
  EXPECT_EQ(image().at(1, 8), rgb_colour(1, 2, 3));
  colour_model(ColourModel::TrueColour);  // the entry taken at the call
  draw_colour_index(200);
  palette_set(200, rgb_colour(9, 9, 9));
  draw_rectangle(0, 0, 5, 5);
  EXPECT_EQ(image().at(1, 8), rgb_colour(1, 2, 3));
  draw_colour(colour_green);  // leaves the palette
  colour_model(ColourModel::Palette);
  draw_rectangle(0, 0, 5, 5);
  EXPECT_EQ(image().at(1, 8), colour_green);
}

TEST_F(GuiShapes, CirclesEllipsesAndArcs) {
  // A filled circle of radius 20 pixels: about pi r^2 pixels (the polygon
  // of about 63 sides falls short by under one per cent).
  bitmap(60, 60, 60, 60);
  draw_fill(FillMode::Solid);
  ASSERT_TRUE(draw_circle(30, 30, 20));
  const int disc = count(image(), colour_black);
  EXPECT_NEAR(disc, M_PI * 400, 0.015 * M_PI * 400);
  // Round on the target when the units are not square: 120 x 60 pixels for
  // 60 x 60 units, radius 10 units = 20 pixels each way.
  bitmap(120, 60, 60, 60);
  draw_fill(FillMode::Solid);
  draw_circle(30, 30, 10);
  Image im = image();
  int x0 = 1000, x1 = -1, y0 = 1000, y1 = -1;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (im.at(x, y) == colour_black) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  EXPECT_NEAR(x1 - x0 + 1, 40, 1);
  EXPECT_NEAR(y1 - y0 + 1, 40, 1);
  // The ellipse's half-axes are units of x and y: 10 x 20 units = 20 x 20
  // pixels; 5 x 10 units = 10 x 10 pixels.
  draw_clear();
  draw_ellipse(30, 30, 10, 20);
  EXPECT_NEAR(count(image(), colour_black), M_PI * 20 * 20, 0.015 * M_PI * 400);
  draw_clear();
  draw_ellipse(30, 30, 15, 10);  // 30 x 10 pixels
  EXPECT_NEAR(count(image(), colour_black), M_PI * 30 * 10, 0.02 * M_PI * 300);
  // An outline drawn twice in XOR restores the target: each pixel once.
  draw_fill(FillMode::Outline);
  draw_mode(DrawMode::Xor);
  draw_colour(colour_white);
  draw_clear();
  draw_ellipse(30, 30, 25, 20);
  EXPECT_GT(count(image(), colour_black), 100);
  draw_ellipse(30, 30, 25, 20);
  EXPECT_EQ(count(image(), colour_black), 0);
  // A quarter arc from 0 to 90 degrees lies right of and above its centre.
  draw_mode(DrawMode::Normal);
  draw_colour(colour_black);
  bitmap(60, 60, 60, 60);
  ASSERT_TRUE(draw_arc(30, 30, 20, 0, 90));
  im = image();
  int lit = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (im.at(x, y) == colour_black) {
        ++lit;
        EXPECT_GE(x, 30);
        EXPECT_LE(y, 30);
        EXPECT_NEAR(std::hypot(x + 0.5 - 30, y + 0.5 - 30), 20, 1.5);
      }
  EXPECT_NEAR(lit, M_PI * 20 / 2, 8);
}

TEST_F(GuiShapes, MarkersByNumberLightEachPixelOnceWithinTheirBox) {
  for (int n = 0; n <= 11; ++n) {
    SCOPED_TRACE(n);
    const MarkerShape shape = marker_by_number(n);
    EXPECT_EQ(static_cast<int>(shape), n);
    bitmap(40, 40, 40, 40);
    draw_marker(shape, 0.25f);  // half-size 5 pixels
    draw_mode(DrawMode::Xor);
    draw_colour(colour_white);
    const float x[] = {20}, y[] = {20};
    draw_markers(x, y);
    Image im = image();
    int lit = 0;
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 40; ++i)
        if (im.at(i, j) == colour_black) {
          ++lit;
          EXPECT_LE(std::abs(i - 20), 5);
          EXPECT_LE(std::abs(j - 20), 5);
        }
    EXPECT_GT(lit, 0);
    draw_markers(x, y);
    EXPECT_EQ(count(image(), colour_black), 0);
  }
  EXPECT_EQ(marker_by_number(12), MarkerShape::Plus);
  // Filled shapes hold their outlines; the triangle's apex is up.
  for (auto [outline, filled] : {std::pair{MarkerShape::Circle, MarkerShape::FilledCircle},
                                 std::pair{MarkerShape::Triangle, MarkerShape::FilledTriangle},
                                 std::pair{MarkerShape::Diamond, MarkerShape::FilledDiamond}}) {
    const float x[] = {20}, y[] = {20};
    bitmap(40, 40, 40, 40);
    draw_marker(filled, 0.25f);
    draw_markers(x, y);
    const Image full = image();
    draw_clear();
    draw_marker(outline, 0.25f);
    draw_markers(x, y);
    const Image ring = image();
    for (size_t k = 0; k < ring.pixels.size(); ++k)
      if (ring.pixels[k] == colour_black) {
        EXPECT_EQ(full.pixels[k], colour_black);
      }
    EXPECT_GT(count(full, colour_black), count(ring, colour_black));
    if (filled == MarkerShape::FilledTriangle) {
      EXPECT_EQ(full.at(20, 15), colour_black);  // apex
      EXPECT_EQ(full.at(18, 15), colour_white);
      EXPECT_EQ(full.at(15, 25), colour_black);  // base corners
      EXPECT_EQ(full.at(25, 25), colour_black);
    }
  }
}

TEST_F(GuiShapes, FontsStylesAndAnglesReachTheLog) {
  bitmap(200, 100, 200, 100);
  EXPECT_FALSE(draw_text_font(105));
  EXPECT_FALSE(draw_text_font(100));
  ASSERT_TRUE(draw_text_font(font_symbol, text_bold | text_italic | 64));
  EXPECT_EQ(draw_state().text_style, text_bold | text_italic);
  draw_text_angle(30);
  draw_text_size(0.05f, 0.1f);  // 10 x 10 pixels
  draw_text(10, 10, "abc");
  const std::string log = recording_log();
  EXPECT_NE(log.find("text 10,90 \"abc\" size=10x10 left font=104 style=3 angle=30"), std::string::npos) << log;
  draw_text_font(font_system);
  draw_text_angle(0);
  draw_text(10, 10, "plain");
  EXPECT_NE(recording_log().find("\"plain\" size=10x10 left colour="), std::string::npos);
  // Fixed metrics: a character a text width (0.05 of 200 units), one height (0.1 of 100).
  const DrawPoint e = text_extent("αβc");
  EXPECT_FLOAT_EQ(e.x, 30.0f);
  EXPECT_FLOAT_EQ(e.y, 10.0f);
  EXPECT_EQ(symbol_glyph('a'), "α");
  EXPECT_EQ(symbol_glyph('W'), "Ω");
  EXPECT_EQ(symbol_glyph('1'), "");
}

}  // namespace korv_gui_shapes_test

}  // namespace korv::gui
