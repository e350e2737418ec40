#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "curvidex_buffer_files.h"
#include "curvidex_exports.h"
#include "curvidex_graph2d.h"
#include "curvidex_hklgen.h"
#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_graph2d_test {

using namespace curvidex;
namespace gui = korv::gui;

// Per column of the plot: the lowest and highest value of every point in it.
struct Column_Span {
  float lo = 1e30f, hi = -1e30f;
};
std::vector<Column_Span> spans(const std::vector<float>& x, const std::vector<float>& y, float xmin, float xmax,
                               int columns) {
  std::vector<Column_Span> s(static_cast<size_t>(columns + 2));
  for (size_t i = 0; i < x.size(); ++i) {
    double c = std::floor((x[i] - static_cast<double>(xmin)) * columns / (static_cast<double>(xmax) - xmin));
    const int k = c < 0 ? 0 : (c >= columns ? columns + 1 : static_cast<int>(c) + 1);
    s[static_cast<size_t>(k)].lo = std::min(s[static_cast<size_t>(k)].lo, y[i]);
    s[static_cast<size_t>(k)].hi = std::max(s[static_cast<size_t>(k)].hi, y[i]);
  }
  return s;
}

TEST(ReduceToColumns, KeepsEveryColumnsExtremesInOrder) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1000.0f);
  std::vector<float> x(20000), y(20000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = -5.0f + 0.01f * static_cast<float>(i);  // reaches beyond both ends of 0..150
    y[i] = u(gen);
  }
  std::vector<float> rx, ry;
  Reduce_To_Columns(x, y, 0.0f, 150.0f, 300, rx, ry);
  ASSERT_EQ(rx.size(), ry.size());
  EXPECT_LE(rx.size(), 4u * 302u);
  EXPECT_EQ(rx.front(), x.front());
  EXPECT_EQ(rx.back(), x.back());
  EXPECT_TRUE(std::is_sorted(rx.begin(), rx.end()));
  const std::vector<Column_Span> full = spans(x, y, 0.0f, 150.0f, 300), kept = spans(rx, ry, 0.0f, 150.0f, 300);
  for (size_t k = 0; k < full.size(); ++k) {
    EXPECT_EQ(full[k].lo, kept[k].lo) << "column " << k;
    EXPECT_EQ(full[k].hi, kept[k].hi) << "column " << k;
  }
  // Fewer points than columns come through whole.
  std::vector<float> sx{1, 2, 3}, sy{5, 4, 6};
  Reduce_To_Columns(sx, sy, 0.0f, 10.0f, 300, rx, ry);
  EXPECT_EQ(rx, sx);
  EXPECT_EQ(ry, sy);
}

TEST(ExcludedRegionPoints, OnlyRegionsHoldingTwoPointsAreRedrawn) {
  const std::vector<float> x{10, 11, 12, 13, 14, 15};
  int first = 0, last = 0;
  EXPECT_TRUE(Excluded_Region_Points(x, 11.5f, 14.2f, 0, 100, first, last));
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 5);
  EXPECT_FALSE(Excluded_Region_Points(x, 11.5f, 12.5f, 0, 100, first, last)) << "one point inside";
  EXPECT_FALSE(Excluded_Region_Points(x, 20.0f, 30.0f, 0, 100, first, last));
  EXPECT_FALSE(Excluded_Region_Points(x, 12.0f, 11.0f, 0, 100, first, last));
  EXPECT_FALSE(Excluded_Region_Points(x, 11.0f, 14.0f, 0, 10.5f, first, last)) << "starts past the view";
}

TEST(FontSizes, ThousandthsOfTheArea) {
  EXPECT_FLOAT_EQ(Font_Width_From_Size(12), 0.012f);
  EXPECT_FLOAT_EQ(Font_Height_From_Size(12), 0.024f);
}

// The LaMnO3 profile drawn on the recording raster: the curves in their
// colours inside the frame, two tick rows, nothing of them outside.
struct Lamno3_Plot : curvidex::test::Recording_Window {
  void SetUp() override {
    Recording_Window::SetUp();
    Set_Mode_None();
    Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
    ASSERT_EQ(Profile_Store.nperfiles, 1);
    Plot_ReMake();
  }
};

TEST_F(Lamno3_Plot, CurvesTicksAndFrame) {
  const Plot_State_Type& s = Plot_State;
  EXPECT_TRUE(s.prf_shown);
  EXPECT_EQ(s.n_tick_rows, 2) << "nuclear and magnetic phases";
  gui::Image im;
  ASSERT_TRUE(gui::bitmap_image(s.plot_bitmap, im));
  ASSERT_EQ(im.width, 800);
  ASSERT_EQ(im.height, 500);
  const Plot_Preferences_Type& p = Plot_Preferences;
  // Frame in pixels: 0.15..0.85 of the window.
  const int fx1 = 120, fx2 = 680, fy1 = 75, fy2 = 425;
  auto count = [&](int colour, bool inside) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        const bool in = x >= fx1 - 1 && x <= fx2 + 1 && y >= fy1 - 1 && y <= fy2 + 1;
        if (in == inside && im.pixels[static_cast<size_t>(y * im.width + x)] == colour) ++n;
      }
    return n;
  };
  const int observed = p.Curve_Styles[0].Line_Colour;
  EXPECT_EQ(observed, 255) << "red";
  EXPECT_GT(count(observed, true), 500);
  EXPECT_GT(count(p.Ydif_Colour, true), 300) << "difference";
  EXPECT_GT(count(p.Reflections_Colour, true), 100) << "ticks";
  for (int c : {observed, p.Ydif_Colour, p.Reflections_Colour})
    EXPECT_EQ(count(c, false), 0) << "colour " << c << " outside the frame";
  // The ticks lie in two rows: the middle pixel line of each row holds
  // ticks, at different places (the nuclear and the magnetic reflections).
  auto pixel_row = [&](float y) {
    return static_cast<int>(std::lround(fy2 - (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * (fy2 - fy1)));
  };
  // Both rows in the one reflections colour.
  std::vector<std::vector<int>> columns(2), others(2);
  for (int ph = 0; ph < 2; ++ph) {
    const int y = pixel_row(s.diff_base + 0.5f * (s.tick_top[ph] + s.tick_bottom[ph]));
    for (int x = fx1; x <= fx2; ++x) {
      const int c = im.pixels[static_cast<size_t>(y * im.width + x)];
      if (c == p.Reflections_Colour) columns[ph].push_back(x);
      if (c == 255 + 256 * 128) others[ph].push_back(x);  // orange: no colour of a phase of its own
    }
  }
  EXPECT_GT(columns[0].size(), 50u);
  EXPECT_GT(columns[1].size(), 10u);
  EXPECT_NE(columns[0], columns[1]);
  EXPECT_TRUE(others[0].empty());
  EXPECT_TRUE(others[1].empty());
  // The key names the profile only: no entry of a phase.
  const std::string log = gui::recording_log();
  for (const char* entry : {"\"Phase 1\"", "\"Phase 2\""})
    EXPECT_EQ(log.find(entry), std::string::npos) << entry;
  EXPECT_NE(log.find("lamno3.prf\" size="), std::string::npos) << "the profile's key entry";
}

// The calculated curve is one line over the whole pattern, across the
// excluded region at the start of the file too (0..4 degrees, the points
// from 3.00 in it): zoomed to 3..6 degrees, the region's part of the frame
// holds the line.
TEST_F(Lamno3_Plot, CalculatedLineRunsThroughAnExcludedRegion) {
  const Profile_Info_Type& info = Profile_Store.profile(1);
  ASSERT_GE(info.n_excl, 1);
  const float high = info.excl_max(1);
  ASSERT_GT(high, 3.5f);
  ASSERT_LT(high, 4.5f);
  Plot_Preferences.Legend_Position = 1;
  plot_graph2d(1, 3.0f, 6.0f, 0.0f, 2000.0f);
  gui::Image im;
  ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
  const int fx1 = 120, fx2 = 680, fy1 = 75, fy2 = 425;
  const int calc = Plot_Preferences.Ycalc_Colour;
  int in_region = 0, after = 0;
  for (int y = fy1 + 3; y < fy2 - 3; ++y)
    for (int x = fx1 + 3; x < fx2 - 3; ++x)
      if (im.pixels[static_cast<size_t>(y * im.width + x)] == calc)
        ++(x < fx1 + static_cast<int>((high - 3.0f) / 3.0f * static_cast<float>(fx2 - fx1)) - 2 ? in_region : after);
  EXPECT_GT(after, 100);
  EXPECT_GT(in_region, 100) << "the calculated line over 3..4 degrees";
}

// An excluded region's points are redrawn in the excluded-region colour,
// with or without "Match color with foreground" (the preferences dialog
// copies the foreground into that colour when the box is ticked).
TEST_F(Lamno3_Plot, ExcludedRegionInItsOwnColour) {
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Legend_Position = 1;
  p.Show_Excluded = true;
  p.Frame_Foreground = 235 + 256 * 235 + 65536 * 235;
  p.Excluded_Colour = 10 + 256 * 200 + 65536 * 90;
  for (bool match : {true, false}) {
    SCOPED_TRACE(match);
    p.Excluded_Match_Foreground = match;
    plot_graph2d(1, 3.0f, 6.0f, 0.0f, 2000.0f);
    gui::Image im;
    ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
    int excluded = 0;
    for (int px : im.pixels) excluded += px == p.Excluded_Colour;
    EXPECT_GT(excluded, 20) << "the points of 3..4 degrees";
  }
}

// With its calculated and background curves shown, a profile's excluded
// region is drawn over them: both lines of 3..6 degrees come before the
// region's points in the excluded-region colour, in every curve style.
TEST_F(Lamno3_Plot, ExcludedRegionOverTheCalculatedAndBackgroundLines) {
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Legend_Position = 1;
  p.Show_Excluded = true;
  p.Excluded_Colour = 10 + 256 * 200 + 65536 * 90;
  p.Ycalc_Colour = 40 + 256 * 30 + 65536 * 220;
  Draw_Ycalc(1) = true;
  Draw_Bgr(1) = true;
  const std::string excluded = "colour=" + std::to_string(p.Excluded_Colour);
  struct Case {
    int marker_type, line_style;
  } cases[] = {{1, 0}, {3, 0}, {3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.marker_type) + " " + std::to_string(c.line_style));
    p.Curve_Styles[0].Marker_Type = c.marker_type;
    p.Curve_Styles[0].Line_Style = c.line_style;
    const size_t from = gui::recording_log().size();
    plot_graph2d(1, 3.0f, 6.0f, 0.0f, 2000.0f);
    const std::string log = gui::recording_log().substr(from);
    const size_t overlay = log.find(excluded);
    ASSERT_NE(overlay, std::string::npos) << log.substr(0, 3000);
    int lines = 0;
    const std::string own = "colour=" + std::to_string(p.Ycalc_Colour);
    for (size_t at = log.find("polyline"); at < overlay; at = log.find("polyline", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      lines += line.find(own) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 2) << log.substr(0, 3000);
  }
}

// "Hide negative values" covers, left of the frame, the strip from 0.9 of
// the frame's bottom to 0.9 of the height of y = 0 (the y scale's numbers
// of negative values), before the x scale and the axis titles are written.
TEST_F(Lamno3_Plot, HiddenNegativeNumbersLeftOfTheFrame) {
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Legend_Position = 1;
  p.Label_Y_Position = 5;
  p.Label_X_Position = 3;
  p.Frame_Background = 150 + 256 * 201 + 65536 * 151;
  // window units: the frame's bottom at 0.15 of 800, y = 0 at 0.3 of the
  // frame above it; pixels of the 800 x 500 window, y from the top
  const float bottom = 120.0f, v0 = 120.0f + 0.3f * 560.0f;
  const float top_px = 500.0f - 0.9f * v0 / 800.0f * 500.0f, bottom_px = 500.0f - 0.9f * bottom / 800.0f * 500.0f;
  const std::string tag = " solid colour=" + std::to_string(p.Frame_Background);
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    p.Hide_Negative = hide;
    const size_t from = gui::recording_log().size();
    plot_graph2d(1, Plot_State.view_xmin, Plot_State.view_xmax, -3000.0f, 7000.0f);
    const std::string log = gui::recording_log().substr(from);
    size_t strip = std::string::npos;
    for (size_t at = log.find("rectangle 0,"); at != std::string::npos; at = log.find("rectangle 0,", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      if (line.find(tag) == std::string::npos ||
          std::sscanf(line.c_str(), "rectangle %d,%d %d,%d", &x1, &y1, &x2, &y2) != 4)
        continue;
      if (std::abs(x2 - 120) <= 1 && std::abs(std::max(y1, y2) - bottom_px) <= 1.5f &&
          std::abs(std::min(y1, y2) - top_px) <= 1.5f)
        strip = at;
    }
    EXPECT_EQ(strip != std::string::npos, hide) << log.substr(0, 4000);
    if (strip == std::string::npos) continue;
    EXPECT_NE(log.find("\"2theta (deg)\"", strip), std::string::npos) << "the x title after the strip";
    EXPECT_NE(log.find("\"Intensity (arb. units)\"", strip), std::string::npos) << "the y title after the strip";
  }
}

// Line style 4 of the calculated curve is dash-dot-dot, 3 dash-dot.
TEST_F(Lamno3_Plot, CalculatedCurveLineStyles) {
  const struct {
    int style;
    const char* name;
  } cases[] = {{3, " style=dash-dot "}, {4, " style=dash-dot-dot "}, {2, " style=dashed "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    Plot_Preferences.Ycalc_Line_Style = c.style;
    const size_t from = gui::recording_log().size();
    Plot_Current_Mode();
    const std::string log = gui::recording_log().substr(from);
    const std::string colour = " colour=" + std::to_string(Plot_Preferences.Ycalc_Colour) + " ";
    bool found = false;
    for (size_t at = log.find("polyline "); at != std::string::npos && !found; at = log.find("polyline ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      found = line.find(colour) != std::string::npos && (line + " ").find(c.name) != std::string::npos;
    }
    EXPECT_TRUE(found) << log.substr(0, 3000);
  }
}

// Both phases' rows: each tick runs over its phase's row as the layout
// gives it (the nuclear row above the magnetic one), the two rows between
// the lowest observed pixel and the difference curve's zero line
// (diff_base; its (010) spike at 11.5 degrees reaches higher).
TEST_F(Lamno3_Plot, BothTickRowsStandBetweenPatternAndDifference) {
  Plot_Preferences.Legend_Position = 1;  // no key
  Plot_Current_Mode();
  const Plot_State_Type& s = Plot_State;
  ASSERT_EQ(s.n_tick_rows, 2);
  gui::Image im;
  ASSERT_TRUE(gui::bitmap_image(s.plot_bitmap, im));
  const Plot_Preferences_Type& p = Plot_Preferences;
  const int fx1 = 120, fx2 = 680, fy1 = 75, fy2 = 425;
  auto at = [&](int x, int y) { return im.pixels[static_cast<size_t>(y * im.width + x)]; };
  auto pixel_row = [&](float y) {
    return static_cast<int>(std::lround(fy2 - (y - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * (fy2 - fy1)));
  };
  // the rows' pixel lines, row 1 above row 2
  const int top1 = pixel_row(s.diff_base + s.tick_top[0]), bottom1 = pixel_row(s.diff_base + s.tick_bottom[0]);
  const int top2 = pixel_row(s.diff_base + s.tick_top[1]), bottom2 = pixel_row(s.diff_base + s.tick_bottom[1]);
  int lowest_observed = fy1, tick_top = fy2, tick_bottom = fy1, row1 = 0, row2 = 0;
  for (int x = fx1 + 1; x < fx2; ++x) {
    bool in1 = false, in2 = false;
    for (int y = fy1 + 1; y < fy2; ++y) {
      const int c = at(x, y);
      if (c == p.Curve_Styles[0].Line_Colour) lowest_observed = std::max(lowest_observed, y);
      if (c != p.Reflections_Colour) continue;
      tick_top = std::min(tick_top, y);
      tick_bottom = std::max(tick_bottom, y);
      in1 = in1 || (y > top1 && y < bottom1);
      in2 = in2 || (y > top2 && y < bottom2);
    }
    row1 += in1;
    row2 += in2;
  }
  EXPECT_GT(row1, 50) << "columns with a tick of row 1";
  EXPECT_GT(row2, 10) << "columns with a tick of row 2";
  // the ticks run from diff_base + tick_top of row 1 down to diff_base +
  // tick_bottom of row 2, as the layout gives them
  EXPECT_NEAR(tick_top, top1, 1);
  EXPECT_NEAR(tick_bottom, bottom2, 1);
  for (int row : {1, 2}) {  // the ends the marks of the reflections take too, not pulled in
    float top = 0, bottom = 0;
    Drawn_Tick_Row(row, top, bottom);
    EXPECT_FLOAT_EQ(top, s.diff_base + s.tick_top[static_cast<size_t>(row - 1)]) << row;
    EXPECT_FLOAT_EQ(bottom, s.diff_base + s.tick_bottom[static_cast<size_t>(row - 1)]) << row;
  }
  EXPECT_LT(lowest_observed, tick_top);
  const int zero_line =
      static_cast<int>(std::lround(fy2 - (s.diff_base - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * (fy2 - fy1)));
  EXPECT_LT(tick_bottom, zero_line);
}

// The marks of the edition modes: a found peak (a satellite too) and a
// generated reflection each by a vertical line from the foot of the view
// to the peak's height or the top of its tick, however low that is.
TEST_F(Lamno3_Plot, EditionMarksRiseFromTheFootOfTheView) {
  const Plot_State_Type& s = Plot_State;
  const float h = s.view_ymax - s.view_ymin, x = 0.5f * (s.view_xmin + s.view_xmax);
  // the lines of a colour as the log gives them: x1,y1 x2,y2 in pixels
  auto lines = [](const std::string& log, int colour) {
    std::vector<std::array<int, 4>> out;
    const std::string tag = " colour=" + std::to_string(colour) + " ";
    for (size_t at = log.find("draw window 0 line "); at != std::string::npos; at = log.find("draw window 0 line ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      std::array<int, 4> v{};
      if (line.find(tag) != std::string::npos &&
          std::sscanf(line.c_str(), "draw window 0 line %d,%d %d,%d", &v[0], &v[1], &v[2], &v[3]) == 4)
        out.push_back(v);
    }
    return out;
  };
  HKL_Gen_State.ticks.assign(2, HKL_Tick_Type{});
  HKL_Gen_State.ticks[0].x = x, HKL_Gen_State.ticks[0].y = s.view_ymin + 0.01f * h;
  HKL_Gen_State.ticks[1].x = x + 1.0f, HKL_Gen_State.ticks[1].y = s.view_ymin + 0.5f * h;
  HKL_Gen_State.n_ticks = 2;
  Set_Edition_Mode(4);
  size_t from = gui::recording_log().size();
  Plot_Current_Mode();
  const auto ticks = lines(gui::recording_log().substr(from), 256 * 128);
  ASSERT_EQ(ticks.size(), 2u);
  const double low = std::abs(ticks[0][3] - ticks[0][1]), high = std::abs(ticks[1][3] - ticks[1][1]);
  EXPECT_EQ(ticks[0][1], ticks[1][1]) << "both from the foot";
  EXPECT_NEAR(low / high, 0.02, 0.01);
  HKL_Gen_State.ticks.clear();
  HKL_Gen_State.n_ticks = 0;
  for (bool satellites : {false, true}) {
    SCOPED_TRACE(satellites);
    Peak_List = Peak_List_Type{};
    Peak_List.count = 1;
    Peak_List.position(1) = x;
    Peak_List.intensity(1) = s.view_ymin + 0.5f * h;
    Peak_List.background(1) = 0.0f;
    Peak_List.satellites = satellites;
    Set_Edition_Mode(2);
    from = gui::recording_log().size();
    Plot_Current_Mode();
    const auto peaks = lines(gui::recording_log().substr(from), 0);
    ASSERT_GE(peaks.size(), 1u);
    EXPECT_EQ(peaks.back()[1], ticks[1][1]);  // from the foot of the view
    EXPECT_EQ(peaks.back()[3], ticks[1][3]);  // to the peak's height
  }
  Peak_List = Peak_List_Type{};
  Set_Edition_Mode(0);
}

TEST_F(Lamno3_Plot, ZoomedPlotStaysInItsFrame) {
  plot_graph2d(1, 30.0f, 40.0f, 0.0f, 2000.0f);
  gui::Image im;
  ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
  int outside = 0;
  const int observed = Plot_Preferences.Curve_Styles[0].Line_Colour;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const bool in = x >= 119 && x <= 681 && y >= 74 && y <= 426;
      if (!in && im.pixels[static_cast<size_t>(y * im.width + x)] == observed) ++outside;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_FLOAT_EQ(Plot_State.plot_xmin, 30.0f);
  EXPECT_FLOAT_EQ(Plot_State.plot_ymax, 2000.0f);
}

// The limits are drawn as given: a minimum above its maximum mirrors the
// axis (the strongest peak of 30..40 degrees moves to the other side of the
// frame, the scale runs from 40 down to 30); only equal limits are widened.
TEST_F(Lamno3_Plot, LimitsAsGivenMirrorTheAxis) {
  const int observed = Plot_Preferences.Curve_Styles[0].Line_Colour;
  const int fx1 = 120, fx2 = 680, fy1 = 75, fy2 = 425;
  // The highest observed pixel inside the frame: its column and row.
  auto peak = [&](int& column, int& row) {
    gui::Image im;
    ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
    column = -1;
    row = im.height;
    for (int y = fy1; y <= fy2; ++y)
      for (int x = fx1; x <= fx2; ++x)
        if (im.pixels[static_cast<size_t>(y * im.width + x)] == observed && y < row) {
          row = y;
          column = x;
        }
  };
  plot_graph2d(1, 30.0f, 40.0f, 0.0f, 2000.0f);
  int c0 = 0, r0 = 0;
  peak(c0, r0);
  ASSERT_GT(c0, fx1 + 20);
  ASSERT_LT(c0, fx2 - 20);
  struct Case {
    float xmin, xmax, ymin, ymax;
    bool mirror_x, mirror_y;
  };
  for (const Case& c : {Case{40.0f, 30.0f, 0.0f, 2000.0f, true, false}, Case{30.0f, 40.0f, 2000.0f, 0.0f, false, true},
                        Case{40.0f, 30.0f, 2000.0f, 0.0f, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.xmin << ".." << c.xmax << " x " << c.ymin << ".." << c.ymax);
    const size_t from = gui::recording_log().size();
    plot_graph2d(1, c.xmin, c.xmax, c.ymin, c.ymax);
    const std::string log = gui::recording_log().substr(from);
    EXPECT_FLOAT_EQ(Plot_State.plot_xmin, c.xmin);
    EXPECT_FLOAT_EQ(Plot_State.plot_xmax, c.xmax);
    EXPECT_FLOAT_EQ(Plot_State.plot_ymin, c.ymin);
    EXPECT_FLOAT_EQ(Plot_State.plot_ymax, c.ymax);
    gui::Image im;
    ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
    if (!c.mirror_y) {
      int c1 = 0, r1 = 0;
      peak(c1, r1);
      const int expected = c.mirror_x ? fx1 + fx2 - c0 : c0;
      EXPECT_NEAR(c1, expected, 2);
      EXPECT_NEAR(r1, r0, 2);
    } else {
      // The counts rise downwards: the lowest observed pixel is the peak.
      int column = -1, row = -1;
      for (int y = fy1; y <= fy2; ++y)
        for (int x = fx1; x <= fx2; ++x)
          if (im.pixels[static_cast<size_t>(y * im.width + x)] == observed && y > row) {
            row = y;
            column = x;
          }
      EXPECT_NEAR(column, c.mirror_x ? fx1 + fx2 - c0 : c0, 2);
      EXPECT_NEAR(row, fy1 + fy2 - r0, 2);
    }
    // Both ends of the x scale are numbered, the typed minimum at the left.
    const size_t at30 = log.find("\"30\""), at40 = log.find("\"40\"");
    ASSERT_NE(at30, std::string::npos) << log;
    ASSERT_NE(at40, std::string::npos) << log;
  }
  // Equal limits are widened by one unit.
  plot_graph2d(1, 30.0f, 30.0f, 500.0f, 500.0f);
  EXPECT_FLOAT_EQ(Plot_State.plot_xmax, 31.0f);
  EXPECT_FLOAT_EQ(Plot_State.plot_ymax, 501.0f);
}

// Phase numbers past the tick rows draw no tick (and touch no row).
TEST_F(Lamno3_Plot, TicksOnlyForTheRowsThereAre) {
  Plot_Preferences.Legend_Position = 1;  // no key
  Profile_Info_Type& info = Profile_Store.profile(1);
  for (int j = 1; j <= info.nref; ++j) info.refl_phase(j) = j % 2 ? 3 : 17;
  Plot_Current_Mode();
  gui::Image im;
  ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
  int ticks = 0;
  for (int p : im.pixels) ticks += p == Plot_Preferences.Reflections_Colour;
  EXPECT_EQ(ticks, 0);
}

// The refinement curves and ticks come after the title, both scales and
// the axis labels, and before the frame.
TEST_F(Lamno3_Plot, RefinementCurvesFollowTheTextsOfTheAxes) {
  const size_t from = gui::recording_log().size();
  Plot_Current_Mode();
  const std::string log = gui::recording_log().substr(from);
  const Plot_Preferences_Type& p = Plot_Preferences;
  const size_t title = log.find("\"LaMnO3 at 50 K"), x_label = log.find("\"2theta (deg)\"");
  const size_t y_numbers = log.find("\"6000\""), x_numbers = log.find("\"160\"");
  const size_t calculated = log.find("colour=" + std::to_string(p.Ycalc_Colour) + " style=solid", log.find("polyline n=1286"));
  const size_t tick = log.find(",396 colour=" + std::to_string(p.Reflections_Colour) + " style=solid");
  const size_t frame = log.rfind(" rectangle 120,425 680,75");
  for (size_t at : {title, x_label, y_numbers, x_numbers, calculated, tick, frame}) ASSERT_NE(at, std::string::npos) << log;
  for (size_t text : {title, x_label, y_numbers, x_numbers}) {
    EXPECT_LT(text, calculated);
    EXPECT_LT(text, tick);
  }
  EXPECT_LT(tick, frame);
}

TEST_F(Lamno3_Plot, TitleCutBeforeTheCell) {
  EXPECT_EQ(Plot_State.plot_title.find("CELL:"), std::string::npos);
  EXPECT_EQ(Plot_State.plot_title.rfind("LaMnO3 at 50 K", 0), 0u) << Plot_State.plot_title;
}

// The y-axis title by its position code: the first letter puts it at the
// top, centre or bottom of the frame (75..425 px of the 800 x 500 window),
// the second writes it across (V), turned to read downwards (R, Rot-) or
// upwards (9, Rot+).  Its span along the axis in pixels: from the anchor
// down for Rot-, up for Rot+; one text height for a title written across.
TEST_F(Lamno3_Plot, YTitlePlacedAndTurnedByItsCode) {
  struct Case {
    int position;
    const char* code;
  } cases[] = {{2, "TV"}, {3, "TR"}, {4, "T9"}, {5, "CV"}, {6, "CR"}, {7, "C9"}, {8, "BV"}, {9, "BR"}, {10, "B9"}};
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Legend_Position = 1;
  const std::string title = "\"Intensity (arb. units)\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    p.Label_Y_Position = c.position;
    const size_t from = gui::recording_log().size();
    plot_graph2d(1, Plot_State.view_xmin, Plot_State.view_xmax, Plot_State.view_ymin, Plot_State.view_ymax);
    const std::string log = gui::recording_log().substr(from);
    const size_t at = log.find(title);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 3000);
    const size_t start = log.rfind("text ", at);
    const std::string line = log.substr(start, log.find('\n', at) - start);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "text %d,%d", &x, &y), 2) << line;
    ASSERT_EQ(std::sscanf(line.substr(line.find(" size=")).c_str(), " size=%dx%d", &w, &h), 2) << line;
    const int length = 22 * w;  // the recording backend's metrics: one width a character
    float top = 0, bottom = 0;  // pixels, y from the window's top
    if (c.code[1] == 'V') {
      EXPECT_EQ(line.find("angle="), std::string::npos) << line;
      top = static_cast<float>(y - h), bottom = static_cast<float>(y);
    } else if (c.code[1] == 'R') {
      EXPECT_NE(line.find("angle=-90"), std::string::npos) << line;
      top = static_cast<float>(y), bottom = static_cast<float>(y + length);
    } else {
      EXPECT_NE(line.find("angle=90"), std::string::npos) << line;
      top = static_cast<float>(y - length), bottom = static_cast<float>(y);
    }
    const float expected = c.code[0] == 'T' ? 75.0f : (c.code[0] == 'B' ? 425.0f : 250.0f);
    const float got = c.code[0] == 'T' ? top : (c.code[0] == 'B' ? bottom : 0.5f * (top + bottom));
    EXPECT_NEAR(got, expected, 1.5f) << line;
    // turned either way, the glyphs stand in one band left of the y numbers
    if (c.code[1] != 'V') {
      EXPECT_NEAR(c.code[1] == 'R' ? x + h : x, 28.0f, 1.5f) << line;
    }
  }
}

// The y scale's numbers keep their size where they fit between the window's
// left edge and the frame (120 px of the 800 x 500 window, 12 px a
// character at size 15): seven digits keep it; thirteen are written smaller,
// wholly inside the window.
TEST_F(Lamno3_Plot, YNumbersShrinkOnlyWhereTheWindowIsTooNarrow) {
  struct Case {
    float ymax;
    const char* number;
    bool smaller;
  } cases[] = {{8e6f, "\"6000000\"", false}, {8e12f, "\"6000000000000\"", true}};
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Legend_Position = 1;
  p.Label_Y_Position = 1;
  p.Scale_Y_Size = 15;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const size_t from = gui::recording_log().size();
    plot_graph2d(1, Plot_State.view_xmin, Plot_State.view_xmax, 0.0f, c.ymax);
    const std::string log = gui::recording_log().substr(from);
    const size_t at = log.find(c.number);
    ASSERT_NE(at, std::string::npos) << log.substr(0, 3000);
    const size_t start = log.rfind("text ", at);
    const std::string line = log.substr(start, log.find('\n', at) - start);
    int x = 0, y = 0, w = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "text %d,%d", &x, &y), 2) << line;
    ASSERT_EQ(std::sscanf(line.substr(line.find(" size=")).c_str(), " size=%d", &w), 1) << line;
    const int digits = static_cast<int>(std::string(c.number).size()) - 2;
    if (c.smaller) {
      EXPECT_LT(w, 12) << line;
      EXPECT_GE(x, 0) << line;
      EXPECT_LE(x + digits * w, 120 + 1) << line;
    } else {
      EXPECT_EQ(w, 12) << line;
      EXPECT_LE(x + digits * w, 120) << line;
    }
  }
}

// A short y-axis title in a large size, turned either way, keeps its
// glyphs inside the window: one text height in from the left edge.
TEST_F(Lamno3_Plot, LargeTurnedYTitleStaysInTheWindow) {
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Label_Y_Size = 60;  // 60 px high in the 500 px window
  for (int position : {3, 4}) {
    SCOPED_TRACE(position);
    p.Label_Y_Position = position;
    const size_t from = gui::recording_log().size();
    Draw_Plot_Titles(180.0f, 120.0f, 1020.0f, 680.0f, "", "", "I");
    const std::string log = gui::recording_log().substr(from);
    const size_t at = log.find("\"I\"");
    ASSERT_NE(at, std::string::npos) << log;
    const size_t start = log.rfind("text ", at);
    const std::string line = log.substr(start, log.find('\n', at) - start);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "text %d,%d", &x, &y), 2) << line;
    ASSERT_EQ(std::sscanf(line.substr(line.find(" size=")).c_str(), " size=%dx%d", &w, &h), 2) << line;
    const int left = position == 3 ? x : x - h;  // Rot- stands right of its anchor, Rot+ left of it
    EXPECT_GE(left, 0) << line;
  }
}

// A buffer file's header titles the plot of the profiles it lists: the last
// of its COMMENT and TITLE lines is drawn over them, in place of the title
// the preferences had.
TEST(BufferFileTitle, DrawnOverItsProfiles) {
  struct Case {
    const char* header;
    const char* drawn;
  };
  const Case cases[] = {{"! set of two\nTITLE First title\nCOMMENT Heating run of the set\n", "Heating run of the set"},
                        {"COMMENT Heating run of the set\nTITLE Cooling run\n", "Cooling run"}};
  const korv::test::Scratch_Dir dir("curvidex_buffer_title");
  for (const char* n : {"a.xy", "b.xy"})
    std::ofstream(dir.path / n) << "XYDATA\n! two points\n!\n!\n!\n!\n  20.000     100.0\n  20.100     140.0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    gui::init_gui(gui::recording_backend("select 1002 9\nbutton 1\n"));
    gui::ResourceSet set;
    ASSERT_NO_FATAL_FAILURE(test::Open_Test_Window(set, CURVIDEX_RES, 800, 500));
    ASSERT_EQ(korv::trimmed(Plot_Preferences.Title_Multi), "Plot multi file");
    std::ofstream(dir.path / "set.buf") << c.header << "a.xy\nb.xy\n";
    Load_Buffer_File((dir.path / "set.buf").string());
    EXPECT_EQ(Profile_Store.nperfiles, 2) << gui::recording_log();
    const size_t from = gui::recording_log().size();
    Plot_ReMake();
    const std::string log = gui::recording_log().substr(from);
    EXPECT_NE(log.find("\"" + std::string(c.drawn) + "\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"Plot multi file\""), std::string::npos) << log;
    Clear_All_Profiles();
    gui::finish_gui();
    gui::resource_use(gui::ResourceSet{});
  }
}

}  // namespace curvidex_graph2d_test
