/*
 * Compares pictures of the recorded window taken before and after an overlay call, so that what
 * changed is exactly what the call drew. The fixture plots a two-phase refinement profile and
 * keeps its picture; its helpers turn view coordinates into expected pixels. The label box is
 * tested as arithmetic, as pixels and as logged text lines. The excluded region test needs no
 * window and follows the shared result vectors through calls that must leave them alone and one
 * that fills them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_hklgen.h"
#include "curvidex_open_files.h"
#include "curvidex_overlays.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_overlays_test {

using namespace curvidex;
namespace gui = korv::gui;

// The pixels that differ between two images of the main window.
struct Changed_Pixel {
  // The position counts from the upper left corner with y downwards, and the colour is that of the
  // later image.
  int x, y, colour;
};
// Both images must have the same size, since one row-by-row index, y * width + x, is used for the
// two.
std::vector<Changed_Pixel> changes(const gui::Image& before, const gui::Image& after) {
  std::vector<Changed_Pixel> out;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) {
      const size_t k = static_cast<size_t>(y * after.width + x);
      if (before.pixels[k] != after.pixels[k]) out.push_back({x, y, after.pixels[k]});
    }
  return out;
}

// The LaMnO3 refinement profile (two phases) drawn in the 800 x 500 window
// of 1200 x 800 units: a unit is 2/3 of a pixel across, 5/8 of one up.
struct Overlay_Window : curvidex::test::Recording_Window {
  gui::Image before;
  void SetUp() override {
    Recording_Window::SetUp();
    ASSERT_NO_FATAL_FAILURE(curvidex::test::Plot_Profile_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf"));
    // The picture is taken after the profile is plotted, so the curve and axes do not show up as
    // changes.
    ASSERT_TRUE(gui::window_image(0, before));
  }
  void TearDown() override {
    // The generated positions are global, so the list and its count are cleared together to keep
    // them out of the next test.
    HKL_Gen_State.ticks.clear();
    HKL_Gen_State.n_ticks = 0;
    Recording_Window::TearDown();
  }
  // The plot area begins at 180 of the 1200 window units and is 840 wide, which makes 120 and 560
  // pixels at 2/3 of a pixel a unit.
  static float pixel_x(float x) {
    const Plot_State_Type& s = Plot_State;
    return 120.0f + (x - s.view_xmin) / (s.view_xmax - s.view_xmin) * 560.0f;
  }
  // The foot of the plot lies 120 units up, or 75 pixels, hence row 500 - 75 = 425. The height is
  // subtracted because pixel rows count downwards.
  static float pixel_y(float y) {
    const Plot_State_Type& s = Plot_State;
    return 425.0f - (y - s.view_ymin) / (s.view_ymax - s.view_ymin) * 350.0f;
  }
  // The first reflection of phase p inside the middle of the view.
  static int reflection_of_phase(int p) {
    const Profile_Info_Type& info = Profile_Store.profile(1);
    const Plot_State_Type& s = Plot_State;
    // Only the middle 40 percent of the view is searched, which keeps the mark well away from the
    // frame. The result 0 means that no reflection was found.
    const float lo = s.view_xmin + 0.3f * (s.view_xmax - s.view_xmin), hi = s.view_xmax - 0.3f * (s.view_xmax - s.view_xmin);
    for (int j = 1; j <= info.nref; ++j)
      if (info.refl_phase(j) == p && info.refl_pos(j) > lo && info.refl_pos(j) < hi) return j;
    return 0;
  }
};

TEST_F(Overlay_Window, MarkedReflectionIsARedTickOverItsOwnRow) {
  const Plot_State_Type& s = Plot_State;
  ASSERT_EQ(s.n_tick_rows, 2);
  // Phase 2 is used so that a mark drawn over the first row, or over all rows, would be caught by
  // the limits below.
  const int r = reflection_of_phase(2);
  ASSERT_GT(r, 0);
  const std::array<int, 1> list{r};
  Mark_PRF_Reflections(1, list);
  gui::Image after;
  ASSERT_TRUE(gui::window_image(0, after));
  const std::vector<Changed_Pixel> c = changes(before, after);
  ASSERT_FALSE(c.empty());
  const float px = pixel_x(Profile_Store.profile(1).refl_pos(r));
  // The row arrays start at 0, so index 1 belongs to phase 2. On the screen top is the smaller
  // number of the two.
  const float top = pixel_y(s.diff_base + s.tick_top[1]), bottom = pixel_y(s.diff_base + s.tick_bottom[1]);
  // These start outside the 500 rows of the image, so the first changed pixel replaces both;
  // lowest means the smallest row number, the upper end of the mark.
  int lowest = 1000, highest = -1;
  for (const Changed_Pixel& p : c) {
    EXPECT_EQ(p.colour, 255) << "red at " << p.x << "," << p.y;
    // Adding 0.5 takes the centre of the pixel. A line of thickness 3 reaches 1.5 pixels to each
    // side, and the remaining pixel allows for rounding.
    EXPECT_LE(std::abs(p.x + 0.5f - px), 2.5f) << "thickness 3 about the position";
    EXPECT_GE(p.y, top - 2.0f);
    EXPECT_LE(p.y, bottom + 2.0f);
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
  }
  EXPECT_GE(highest - lowest, static_cast<int>(bottom - top) - 3) << "the whole row, not a part";
  EXPECT_EQ(gui::draw_state().line_width, 1);
  EXPECT_FLOAT_EQ(gui::draw_state().units.x2, 1200.0f) << "window units again";
}

TEST_F(Overlay_Window, EmptyListsDrawNothingAndKeepTheState) {
  // Values that the drawing code does not use itself are set first, so that a call which switched
  // to the plot area and back would be noticed.
  gui::draw_colour(12345);
  gui::draw_line_style(gui::LineStyle::Dashed, 2);
  gui::draw_area(0.1f, 0.2f, 0.5f, 0.6f);
  // This is a copy, while now below is a reference to the live state, so the two can differ.
  const gui::DrawState kept = gui::draw_state();
  const std::array<int, 1> list{1};
  Mark_PRF_Reflections(0, list);
  Mark_Generated_Reflections(0, list);
  Mark_PRF_Reflections(-3, list);
  const std::vector<std::string> labels{"a"};
  Draw_Label_Box(10.0f, 10.0f, 0, 5, labels);
  gui::Image after;
  ASSERT_TRUE(gui::window_image(0, after));
  EXPECT_TRUE(changes(before, after).empty());
  const gui::DrawState& now = gui::draw_state();
  EXPECT_EQ(now.colour, kept.colour);
  EXPECT_EQ(now.line_width, 2);
  EXPECT_EQ(now.line, gui::LineStyle::Dashed);
  EXPECT_FLOAT_EQ(now.area.x1, 0.1f);
  EXPECT_FLOAT_EQ(now.area.y2, 0.6f);
}

TEST_F(Overlay_Window, GeneratedPositionIsAMagentaLineFromTheFootToItsTop) {
  const Plot_State_Type& s = Plot_State;
  const float x = 0.5f * (s.view_xmin + s.view_xmax);
  const float top = s.view_ymin + 0.5f * (s.view_ymax - s.view_ymin);
  // The first and third ticks sit near the left edge of the view: if number 2 were taken as a
  // 0-based index, the line would fail the x check.
  HKL_Gen_State.ticks.assign(3, HKL_Tick_Type{});
  HKL_Gen_State.ticks[1].x = x;
  HKL_Gen_State.ticks[1].y = top;
  HKL_Gen_State.ticks[0].x = HKL_Gen_State.ticks[2].x = s.view_xmin + 0.1f;
  HKL_Gen_State.n_ticks = 3;
  const std::array<int, 1> list{2};
  Mark_Generated_Reflections(1, list);
  gui::Image after;
  ASSERT_TRUE(gui::window_image(0, after));
  const std::vector<Changed_Pixel> c = changes(before, after);
  ASSERT_FALSE(c.empty());
  int lowest = 1000, highest = -1;
  for (const Changed_Pixel& p : c) {
    EXPECT_EQ(p.colour, 255 + 65536 * 255) << "magenta";
    EXPECT_LE(std::abs(p.x + 0.5f - pixel_x(x)), 2.5f);
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
  }
  // The smallest row number is the upper end of the line, so it is compared with the top, and the
  // largest with the foot.
  EXPECT_NEAR(lowest, pixel_y(top), 2.0f) << "up to its top";
  EXPECT_NEAR(highest, pixel_y(s.view_ymin), 2.0f) << "from the foot of the view";
}

// Window 1200 x 800: a box of 10 characters and 2 rows is 100 x 40 units.
TEST(LabelBox, ShiftedHalfAWindowAwayFromTheEdges) {
  // A default state replaces whatever an earlier test left in the global one; the expected values
  // rest on its window measures.
  Plot_State = Plot_State_Type{};
  struct Case {
    float x0, y0, x1, y1, x2, y2;
  };
  for (const Case c : {Case{300, 200, 300, 200, 400, 240},       // room enough
                       Case{1150, 200, 550, 200, 650, 240},      // past the right edge: 600 left
                       Case{300, 790, 300, 390, 400, 430},       // past the top: 400 lower
                       Case{1150, 790, 550, 390, 650, 430},      // the upper right corner
                       Case{1100, 760, 1100, 760, 1200, 800}}) { // on both edges: stays
    const Label_Box_Type b = Label_Box_At(c.x0, c.y0, 2, 10);
    EXPECT_FLOAT_EQ(b.x1, c.x1) << c.x0 << "," << c.y0;
    EXPECT_FLOAT_EQ(b.y1, c.y1) << c.x0 << "," << c.y0;
    EXPECT_FLOAT_EQ(b.x2, c.x2) << c.x0 << "," << c.y0;
    EXPECT_FLOAT_EQ(b.y2, c.y2) << c.x0 << "," << c.y0;
  }
}

TEST_F(Overlay_Window, LabelBoxIsGreyWithBlackTextAndRaisedEdges) {
  const Plot_State_Type& s = Plot_State;
  // Pointer at window units (600, 400): the box spans 600..800 by 400..460.
  const float px = s.plot_xmin + (600.0f - 180.0f) / 840.0f * (s.plot_xmax - s.plot_xmin);
  const float py = s.plot_ymin + (400.0f - 120.0f) / 560.0f * (s.plot_ymax - s.plot_ymin);
  const std::vector<std::string> labels{"(1 1 0)  22.95", "(0 2 0)  32.61", "(2 0 0)  32.70"};
  // The length of the log is noted before the call, so that only the lines written by
  // Draw_Label_Box are read later.
  const size_t logged = gui::recording_log().size();
  Draw_Label_Box(px, py, 3, 20, labels);
  gui::Image after;
  ASSERT_TRUE(gui::window_image(0, after));
  // In pixels: x 400..533, y 212..250.
  int grey = 0, outside = 0;
  for (const Changed_Pixel& p : changes(before, after)) {
    // One pixel more on each side of the box allows for the rounding of its edges, which fall
    // between pixels, such as 533.3 and 212.5.
    const bool in = p.x >= 399 && p.x <= 534 && p.y >= 211 && p.y <= 251;
    if (!in) ++outside;
    if (p.colour == 220 + 256 * 220 + 65536 * 220) ++grey;
  }
  EXPECT_EQ(outside, 0);
  // The box has about 5050 pixels; the limit leaves room for those covered by the texts and the
  // edges.
  EXPECT_GT(grey, 3000) << "most of the 133 x 38 pixels";
  // Rows count from the top of the window, so the bottom edge of the box is row 250 and its top
  // edge row 212.
  const auto at = [&](int x, int y) { return after.pixels[static_cast<size_t>(y * after.width + x)]; };
  EXPECT_EQ(at(466, 250), 0) << "bottom edge black";
  EXPECT_EQ(at(533, 230), 0) << "right edge black";
  EXPECT_EQ(at(400, 230), 0xFFFFFF) << "left edge white";
  EXPECT_EQ(at(466, 212), 0xFFFFFF) << "top edge white";
  // The texts, as the backend logs them: black, Courier, left-aligned,
  // inside the box, label 1 on the bottom row (largest pixel y).
  std::istringstream log(gui::recording_log().substr(logged));
  std::string line;
  std::vector<int> rows;
  while (std::getline(log, line)) {
    if (line.find(" text ") == std::string::npos) continue;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find(" text ") + 6, "%d,%d", &x, &y), 2) << line;
    // The number of rows collected so far is also the index of the label expected next, which
    // checks the order of drawing as well as the texts.
    EXPECT_NE(line.find("\"" + labels[rows.size()] + "\""), std::string::npos) << line;
    EXPECT_NE(line.find(" left font=101"), std::string::npos) << line;
    EXPECT_NE(line.find("colour=0"), std::string::npos) << line;
    EXPECT_GE(x, 400);
    // Half a character is 5 units or 3.3 pixels, so the text should begin near x = 403.
    EXPECT_LT(x, 410) << "half a character in";
    EXPECT_GT(y, 212);
    EXPECT_LT(y, 251);
    rows.push_back(y);
  }
  ASSERT_EQ(rows.size(), 3u);
  // Label 1 stands on the bottom row and so has the largest pixel y.
  EXPECT_GT(rows[0], rows[1]);
  EXPECT_GT(rows[1], rows[2]);
  EXPECT_NEAR(rows[0] - rows[1], 12.5f, 1.0f) << "rows of 20 units (12.5 pixels)";
  EXPECT_FLOAT_EQ(gui::draw_state().units.x2, 1200.0f);
  EXPECT_FLOAT_EQ(gui::draw_state().area.x2, 1.0f);
}

TEST(ExcludedRegionPoints, PointsOfARegionIntoTheModuleArrays) {
  Diffraction_Pattern p;
  korv::Allocate_Diffraction_Pattern(p, 6);
  for (int i = 1; i <= 6; ++i) {
    p.x(i) = 9.0f + static_cast<float>(i);  // 10 .. 15
    p.y(i) = 100.0f * static_cast<float>(i);
  }
  Profile_Info_Type info;
  info.excl_min = korv::Array1<float>(3);
  info.excl_max = korv::Array1<float>(3);
  info.n_excl = 3;
  info.excl_min(1) = 11.5f, info.excl_max(1) = 14.2f;  // points 3, 4, 5
  info.excl_min(2) = 11.5f, info.excl_max(2) = 12.5f;  // point 3 alone
  info.excl_min(3) = 13.0f, info.excl_max(3) = 12.0f;  // reversed
  // The old entry -1 and the status 5 show whether a call that finds too little has written
  // anything.
  excluded_x.assign(1, -1.0f);
  int status = 5;
  Excluded_Region_Points(p, info, 2, 0.0f, 100.0f, status);
  EXPECT_EQ(status, 5) << "one point: nothing";
  Excluded_Region_Points(p, info, 3, 0.0f, 100.0f, status);
  EXPECT_EQ(status, 5);
  // The visible range ends at 11, before the region starts at 11.5, so no point is left although
  // the region itself holds three.
  Excluded_Region_Points(p, info, 1, 0.0f, 11.0f, status);
  EXPECT_EQ(status, 5) << "region beyond the visible range";
  EXPECT_EQ(excluded_x, std::vector<float>{-1.0f});
  Excluded_Region_Points(p, info, 1, 0.0f, 100.0f, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(excluded_x, (std::vector<float>{12, 13, 14}));
  // The y values must come from the same points 3 to 5 as the x values.
  EXPECT_EQ(excluded_y, (std::vector<float>{300, 400, 500}));
}

}  // namespace curvidex_overlays_test
