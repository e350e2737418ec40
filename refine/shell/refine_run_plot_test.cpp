// Run plot: the range of the full data, the units and the zoom, the labels
// and title, the picture's primitives and the throttled refresh.
#include "refine_run_plot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "korv_gui.h"
#include "refine_run_driver.h"
#include "refine_shell_state.h"

namespace refine_run_plot_test {

using namespace refine;

// 2theta 10, 11, ..., 20; observed 100 + 10 (x - 10), calculated 90 + 10 (x - 10).
struct Fixture_Pattern {
  std::vector<float> x, obs, calc;
  Plot_Pattern p;
  Fixture_Pattern() {
    for (int i = 0; i <= 10; ++i) {
      x.push_back(10.0f + static_cast<float>(i));
      obs.push_back(100.0f + 10.0f * static_cast<float>(i));
      calc.push_back(90.0f + 10.0f * static_cast<float>(i));
    }
    p.x = x;
    p.y_obs = obs;
    p.y_calc = calc;
    p.Lower = 10.0f;
    p.Upper = 20.0f;
    p.Data_File = "job.dat";
  }
};

TEST(RunPlot, RangeOfTheFullData) {
  struct Case {
    const char* what;
    float lower, upper;
    std::vector<std::pair<float, float>> excluded;
    float peak_x, peak_y;  // one observed value replaced (peak_x < 0: none)
    int cry;
    float xmin, xmax, ymin, ymax;
  } cases[] = {
      {"whole pattern", 10, 20, {}, -1, 0, 0, 10, 20, 100, 200},
      {"refined range inside", 12.5f, 17.2f, {}, -1, 0, 0, 13, 17, 130, 170},
      {"excluded low end", 10, 20, {{0.0f, 12.5f}}, -1, 0, 0, 12.5f, 20, 100, 200},
      {"excluded high end", 10, 20, {{18.5f, 30.0f}}, -1, 0, 0, 10, 18.5f, 100, 180},
      {"strong peak excluded", 10, 20, {{15.5f, 16.5f}}, 16, 5000, 0, 10, 20, 100, 200},
      {"strong peak kept", 10, 20, {}, 16, 5000, 0, 10, 20, 100, 5000},
      {"negative counts", 10, 20, {}, 11, -40, 0, 10, 20, 0, 200},
      {"integrated intensities", 0, 0, {{0.0f, 30.0f}}, -1, 0, 1, 9.98f, 20.02f, 0, 200},
  };
  for (const Case& c : cases) {
    Fixture_Pattern f;
    if (c.peak_x >= 0) f.obs[static_cast<std::size_t>(c.peak_x - 10)] = c.peak_y;
    f.p.Lower = c.lower;
    f.p.Upper = c.upper;
    f.p.Excluded = c.excluded;
    f.p.Cry = c.cry;
    const float margin = Set_Plot_Range(f.p);
    EXPECT_FLOAT_EQ(Plot_Range[0], c.xmin) << c.what;
    EXPECT_FLOAT_EQ(Plot_Range[1], c.xmax) << c.what;
    EXPECT_FLOAT_EQ(Plot_Range[2], c.ymin) << c.what;
    EXPECT_FLOAT_EQ(Plot_Range[3], c.ymax) << c.what;
    EXPECT_FLOAT_EQ(margin, 0.08f * (c.ymax - c.ymin)) << c.what;
    EXPECT_FLOAT_EQ(Plot_Range[4], margin) << c.what;
  }
}

TEST(RunPlot, UnitsConversionAndZoom) {
  Plot_Range = {10, 20, 100, 200, 8};
  const Plot_Units u = Set_Plot_Units();
  EXPECT_FLOAT_EQ(u.x1, 10);
  EXPECT_FLOAT_EQ(u.x2, 20);
  EXPECT_FLOAT_EQ(u.y1, 76);   // 100 - 3 x 8
  EXPECT_FLOAT_EQ(u.y2, 208);  // 200 + 8
  struct Conv {
    float gx, gy, ux, uy;
  } conv[] = {{0.15f, 0.15f, 10, 76}, {0.85f, 0.85f, 20, 208}, {0.5f, 0.5f, 15, 142}, {0.0f, 1.0f, 7.857143f, 236.285714f}};
  for (const Conv& c : conv) {
    float ux, uy;
    Graphics_To_User(c.gx, c.gy, ux, uy);
    EXPECT_NEAR(ux, c.ux, 1e-4) << c.gx;
    EXPECT_NEAR(uy, c.uy, 1e-3) << c.gy;
  }
  // A release within 0.001 of the first corner in both coordinates is a
  // click: nothing.
  EXPECT_FALSE(Zoom_Plot(0.5f, 0.5f, 0.5005f, 0.5005f));
  EXPECT_FALSE(Zoom_Plot(0.5f, 0.5f, 0.4995f, 0.5f));
  EXPECT_FLOAT_EQ(Plot_Range[0], 10);
  // A flat drag (0.3 .. 0.7 wide, 0.0015 high) zooms to its own rectangle:
  // x 10 + (0.3 - 0.15) / 0.7 x 10 = 12.142857 .. 17.857143, y 76 + (0.5 -
  // 0.15) / 0.7 x 132 = 142 .. 142.282857, the margin 0.08 of that height,
  // and the units stay finite and ordered.
  EXPECT_TRUE(Zoom_Plot(0.3f, 0.5f, 0.7f, 0.5015f));
  EXPECT_NEAR(Plot_Range[0], 12.142857f, 1e-4);
  EXPECT_NEAR(Plot_Range[1], 17.857143f, 1e-4);
  EXPECT_NEAR(Plot_Range[2], 142.0f, 1e-3);
  EXPECT_NEAR(Plot_Range[3], 142.282857f, 1e-3);
  EXPECT_NEAR(Plot_Range[4], 0.08f * 0.282857f, 1e-4);
  EXPECT_LT(Current_Plot_Units.y1, Current_Plot_Units.y2);
  // A drag along x alone (no height at all) still gives finite units.
  EXPECT_TRUE(Zoom_Plot(0.3f, 0.5f, 0.7f, 0.5f));
  EXPECT_TRUE(std::isfinite(Current_Plot_Units.y1) && std::isfinite(Current_Plot_Units.y2));
  EXPECT_LT(Current_Plot_Units.y1, Current_Plot_Units.y2);
  Plot_Range = {10, 20, 100, 200, 8};
  Set_Plot_Units();
  // A drag from upper right to lower left: the range of the rectangle.
  EXPECT_TRUE(Zoom_Plot(0.85f, 0.85f, 0.5f, 0.15f));
  EXPECT_FLOAT_EQ(Plot_Range[0], 15);
  EXPECT_FLOAT_EQ(Plot_Range[1], 20);
  EXPECT_FLOAT_EQ(Plot_Range[2], 76);
  EXPECT_FLOAT_EQ(Plot_Range[3], 208);
  EXPECT_FLOAT_EQ(Plot_Range[4], 0.08f * 132);
  // A range without extent still gives finite, ordered units.
  Plot_Range = {5, 5, 0, 0, 0};
  const Plot_Units flat = Set_Plot_Units();
  EXPECT_LT(flat.x1, flat.x2);
  EXPECT_LT(flat.y1, flat.y2);
}

TEST(RunPlot, LabelsAndTitles) {
  Fixture_Pattern f;
  struct Case {
    int uni, cry;
    bool integrated;
    const char* x, *y;
  } labels[] = {
      {0, 0, false, "2Theta", "Intensity (arb. units)"},
      {1, 0, false, "TOF (usec)", "Intensity (arb. units)"},
      {2, 0, false, "Energy (KeV)", " "},
      {7, 0, false, "", ""},
      {1, 1, false, "sin(Theta)/Lambda", "Intensity (arb. units)"},
      {0, 0, true, "sin(Theta)/Lambda", "Intensity (arb. units)"},
  };
  for (const Case& c : labels) {
    f.p.Uni = c.uni;
    f.p.Cry = c.cry;
    f.p.Integrated = c.integrated;
    std::string x, y;
    Plot_Axis_Labels(f.p, x, y);
    EXPECT_EQ(x, c.x) << c.uni;
    EXPECT_EQ(y, c.y) << c.uni;
  }
  f.p.Cry = 0;
  f.p.Cycle = 4;
  f.p.Chi2 = 1.5f;
  f.p.Temperature = 10.0f;
  // F8.2, I3 and G10.3 (F6.2 and four blanks for 1.5).
  std::string t = Plot_Title(f.p);
  EXPECT_EQ(t.size(), 120u);
  EXPECT_EQ(t.substr(0, 61), "Temperature:    10.00    Cycle:  4     Chi2:  1.50    job.dat");
  f.p.Temperature = 0.0f;
  EXPECT_EQ(Plot_Title(f.p).substr(0, 36), "Cycle:  4     Chi2:  1.50    job.dat");
  // G10.3 in its E form, " 0.491E+15": the file name follows the field at once.
  f.p.Chi2 = 4.91e14f;
  EXPECT_EQ(Plot_Title(f.p).substr(0, 36), "Cycle:  4     Chi2: 0.491E+15job.dat");
  f.p.Chi2 = 1.5f;
  f.p.Cry = 3;
  f.p.Cycle = 12345;
  EXPECT_EQ(Plot_Title(f.p).substr(0, 50), "Function evaluations:      12345           job.dat");
}

TEST(RunPlot, PictureHoldsMarkersZeroLineAndBands) {
  Fixture_Pattern f;
  f.p.Excluded = {{0.0f, 11.5f}, {14.5f, 15.5f}, {40.0f, 50.0f}};
  Set_Plot_Range(f.p);  // x 11.5 .. 20, y 100 .. 200, margin 8
  Set_Plot_Units();
  Plot_Picture pic;
  Build_Plot_Picture(f.p, pic);
  ASSERT_EQ(pic.obs_x.size(), 11u);
  EXPECT_FLOAT_EQ(pic.obs_x[3], 13);
  EXPECT_FLOAT_EQ(pic.obs_y[3], 130);
  // The difference (10 everywhere) sits on the zero line at 100 - 2 x 8.
  EXPECT_FLOAT_EQ(pic.zero_y, 84);
  EXPECT_FLOAT_EQ(pic.diff_y[7], 94);
  // Regions that overlap the range, clipped to it, over the full height.
  ASSERT_EQ(pic.bands.size(), 2u);
  EXPECT_FLOAT_EQ(pic.bands[0].x1, 11.5f);
  EXPECT_FLOAT_EQ(pic.bands[0].x2, 11.5f);
  EXPECT_FLOAT_EQ(pic.bands[1].x1, 14.5f);
  EXPECT_FLOAT_EQ(pic.bands[1].x2, 15.5f);
  EXPECT_FLOAT_EQ(pic.bands[1].y1, 76);
  EXPECT_FLOAT_EQ(pic.bands[1].y2, 208);
  EXPECT_EQ(pic.x_label, "2Theta");
}

TEST(RunPlot, EveryRefreshWithAPositiveArgumentDraws) {
  Fixture_Pattern f;
  Plot_Source = [&f]() -> const Plot_Pattern* { return &f.p; };
  int drawn = 0;
  Plot_Drawer = [&drawn](const Plot_Picture&) { ++drawn; };
  New_Run = true;
  // 200 cycles in quick succession: 200 drawings; 0 or less sets up only.
  const struct {
    int draw, calls, drawings;
  } cases[] = {{1, 200, 200}, {7, 3, 3}, {0, 5, 0}, {-4, 2, 0}};
  for (const auto& c : cases) {
    const int before = drawn;
    for (int i = 0; i < c.calls; ++i) Refresh_Plot(c.draw);
    EXPECT_EQ(drawn - before, c.drawings) << c.draw;
  }
  const int before = drawn;
  EXPECT_TRUE(Refresh_Plot(1));
  EXPECT_EQ(drawn, before + 1);
  EXPECT_FALSE(Refresh_Plot(0));
  EXPECT_FLOAT_EQ(Plot_Range[3], 200);  // the range was set at the first call
  // A diverged cycle's profile (NaN) is not drawn: the last picture stays.
  const Plot_Picture last = Current_Plot_Picture;
  f.calc[5] = std::numeric_limits<float>::quiet_NaN();
  f.obs[5] = 2.0e10f;
  const int finite = drawn;
  EXPECT_TRUE(Refresh_Plot(1));
  EXPECT_EQ(drawn, finite);
  EXPECT_EQ(Current_Plot_Picture.calc_y, last.calc_y);
  Plot_Source = nullptr;
  Plot_Drawer = nullptr;
}

// The range is set at the first refresh of the program, and again at the
// first refresh after a run returned (New_Run), which that first refresh
// leaves for the next: a zoom between the two is replaced by the full range.
TEST(RunPlot, FirstRefreshLeavesTheNewRunToTheNext) {
  Fixture_Pattern f;
  Plot_Source = [&f]() -> const Plot_Pattern* { return &f.p; };
  const auto zoomed = [] { return Plot_Range[0] > 10.5f; };
  struct Case {
    bool initialised, new_run;
    bool reset_at_second;  // the zoom after the first refresh is gone after the second
  } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.initialised) + std::to_string(c.new_run));
    Plot_Initialised = c.initialised;
    New_Run = c.new_run;
    Plot_Range = {10, 20, 100, 200, 8};
    Refresh_Plot(0);
    EXPECT_TRUE(Plot_Initialised);
    EXPECT_TRUE(Zoom_Plot(0.5f, 0.3f, 0.8f, 0.7f));  // x 15 .. 19.3
    ASSERT_TRUE(zoomed());
    Refresh_Plot(0);
    EXPECT_EQ(zoomed(), !c.reset_at_second);
    EXPECT_FALSE(New_Run);
  }
  Plot_Source = nullptr;
}

// The drawing on the layer (recording backend, which keeps pixels): red
// markers at the observed points, the blue zero line at y minimum - 2
// margins, white bands over the excluded regions.
TEST(RunPlot, PixelsOfTheDrawing) {
  namespace gui = korv::gui;
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window({"plot", 0, 0, 800, 600, 0});
  const std::vector<int> panes = gui::split_window(0, {1024, 1024});
  ASSERT_EQ(panes.size(), 2u);
  Plot_Pane = panes[1];  // 400 x 600
  Fixture_Pattern f;
  f.p.Excluded = {{14.5f, 15.5f}};
  Set_Plot_Range(f.p);  // x 10 .. 20, y 100 .. 200, margin 8: units 76 .. 208
  Set_Plot_Units();
  Plot_Picture pic;
  Build_Plot_Picture(f.p, pic);
  Draw_Plot_Picture(pic);
  gui::Image img;
  ASSERT_TRUE(gui::bitmap_image(Plot_Bitmap, img));
  ASSERT_EQ(img.width, 400);
  ASSERT_EQ(img.height, 600);
  // Pixel of a user point: the plot area is 0.15 .. 0.85 of the pane.
  auto px = [](float x) { return (0.15f + 0.7f * (x - 10.0f) / 10.0f) * 400.0f; };
  auto py = [](float y) { return (1.0f - (0.15f + 0.7f * (y - 76.0f) / 132.0f)) * 600.0f; };
  auto near_has = [&](float x, float y, int colour) {
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const int xi = static_cast<int>(x) + i, yj = static_cast<int>(y) + j;
        if (xi >= 0 && yj >= 0 && xi < img.width && yj < img.height && img.at(xi, yj) == colour) return true;
      }
    return false;
  };
  EXPECT_TRUE(near_has(px(13), py(130), Colour_Red));
  EXPECT_TRUE(near_has(px(18), py(180), Colour_Red));
  EXPECT_TRUE(near_has(px(12.5f), py(84), Colour_Blue));
  // Inside the band: white where the marker and both curves were.
  for (float y : {150.0f, 140.0f, 94.0f, 84.0f})
    EXPECT_EQ(img.at(static_cast<int>(px(15)), static_cast<int>(py(y))), Colour_White) << y;
  EXPECT_FALSE(near_has(px(15), py(150), Colour_Red));
  // The title, labels and numbers in the larger text: 0.01333 by 0.04 of the pane.
  EXPECT_FLOAT_EQ(gui::draw_state().text_width, 0.01333f);
  EXPECT_FLOAT_EQ(gui::draw_state().text_height, 0.04f);
  // Zoomed to y 135 .. 200 (margin 5.2, units 119.4 .. 205.2): the observed
  // point at 130 lies below y minimum but inside the frame, and is drawn.
  Plot_Range = {10.0f, 20.0f, 135.0f, 200.0f, 5.2f};
  Set_Plot_Units();
  Build_Plot_Picture(f.p, pic);
  Draw_Plot_Picture(pic);
  ASSERT_TRUE(gui::bitmap_image(Plot_Bitmap, img));
  auto pz = [](float y) { return (1.0f - (0.15f + 0.7f * (y - 119.4f) / 85.8f)) * 600.0f; };
  EXPECT_TRUE(near_has(px(13), pz(130), Colour_Red));
  EXPECT_TRUE(near_has(px(18), pz(180), Colour_Red));
  gui::finish_gui();
  Plot_Pane = -1;
  Plot_Bitmap = 0;
}


}  // namespace refine_run_plot_test
