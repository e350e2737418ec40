/*
 * Tests the grid builder, the custom contour levels and the drawn contour map. The fixture fills
 * the shared Profile_Store with small synthetic patterns, and the tests read results back from the
 * global Pattern_Grid, from the plot's bitmap or from the gui kit's recording log. Pattern_Grid
 * keeps its last successful build, so the order of calls inside a test matters. The drawing tests
 * build the grid first, then choose the mode and call Plot_Graph2DContour.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <set>
#include <string>
#include <vector>

#include "curvidex_contour.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"

namespace curvidex_contour_test {

using namespace curvidex;
namespace gui = korv::gui;

struct Grid : curvidex::test::Recording_Window {
  // n patterns of m points x = 1..m, y = 10 k + i, at the temperatures given.
  void patterns(int n, int m, std::vector<float> temperatures = {}) {
    Clear_All_Profiles();
    for (int k = 1; k <= n; ++k) {
      Diffraction_Pattern& p = Profile_Store.pattern(k);
      korv::Allocate_Diffraction_Pattern(p, m);
      for (int i = 1; i <= m; ++i) {
        p.x(i) = static_cast<float>(i);
        // The value encodes both indices: pattern 3 at point 5 gives 35, while exchanging the two
        // would give 53, so a transposed grid is noticed.
        p.y(i) = static_cast<float>(10 * k + i);
      }
      // The list, when given, must hold at least n temperatures; patterns count from 1 and the
      // list from 0.
      p.t_sample = temperatures.empty() ? 0.0f : temperatures[static_cast<size_t>(k - 1)];
    }
    Profile_Store.nperfiles = n;
    Plot_State.xspace_name = "2theta";
  }
  std::string build(float xmin, float xmax, int first, int last, bool log = false) {
    bool error = false;
    std::string message;
    Build_Pattern_Grid(xmin, xmax, first, last, error, message, log);
    // Ties the flag to the text, so the tests need to compare only the returned message: an empty
    // one means success.
    EXPECT_EQ(error, !message.empty());
    return message;
  }
};

TEST_F(Grid, SmallestGridsAndRefusals) {
  patterns(4, 12);
  // Points exactly at xmin and xmax stay out: 10 points from x = 2 to 11.
  EXPECT_EQ(build(1.0f, 12.0f, 1, 4), "");
  EXPECT_EQ(Pattern_Grid.nx, 10);
  EXPECT_EQ(Pattern_Grid.ny, 4);
  EXPECT_FLOAT_EQ(Pattern_Grid.grid_x.front(), 2.0f);
  // The first kept point is x = 2, so x = 5 has i = 3; pattern 3 has j = 2. With nx = 10 that is
  // element 23, holding 10 * 3 + 5 = 35.
  EXPECT_FLOAT_EQ(Pattern_Grid.grid_z[3 + 10 * 2], 30.0f + 5.0f) << "pattern 3 at x = 5";
  // Only x = 2 to 10 lie strictly inside 1..11, which makes nine points, one short of the minimum.
  EXPECT_EQ(build(1.0f, 11.0f, 1, 4), "Data points along X < 10");
  EXPECT_EQ(Pattern_Grid.nx, 10) << "the grid of the last success kept";
  EXPECT_EQ(build(1.0f, 12.0f, 1, 3), "Data points along Y < 4");
  // Floats near 7 are about 5e-7 apart, so the added 1e-5 is not lost in rounding and the x values
  // really differ.
  Profile_Store.pattern(3).x(7) += 1e-5f;
  EXPECT_EQ(build(1.0f, 12.0f, 1, 4), "X-values of different patterns are not equal ");
  patterns(4, 12);
  korv::Allocate_Diffraction_Pattern(Profile_Store.pattern(2), 11);
  EXPECT_EQ(build(1.0f, 12.0f, 1, 4), "X Size mismatch data");
  patterns(4, 12);
  // This must follow patterns(), which sets the x space back to "2theta".
  Plot_State.xspace_name = "d-space";
  EXPECT_EQ(build(1.0f, 12.0f, 1, 4), "Graphic type not permitted in present xspace");
}

TEST_F(Grid, TemperaturesOnlyWhenTheyRunOneWay) {
  // The last temperature turns back from 30 to 25, so the y axis falls back to the pattern
  // numbers.
  patterns(4, 12, {10, 20, 30, 25});
  EXPECT_EQ(build(0.0f, 20.0f, 1, 4), "");
  EXPECT_EQ(Pattern_Grid.grid_y_word, "Pattern");
  EXPECT_EQ(Pattern_Grid.grid_y, (std::vector<float>{1, 2, 3, 4}));
  // A steadily falling run is accepted too, and the grid keeps its falling order.
  patterns(4, 12, {300, 250, 200, 150});
  EXPECT_EQ(build(0.0f, 20.0f, 1, 4), "");
  EXPECT_EQ(Pattern_Grid.grid_y_word, "Temperature");
  EXPECT_EQ(Pattern_Grid.grid_y, (std::vector<float>{300, 250, 200, 150}));
}

TEST_F(Grid, LogarithmOfLowIntensitiesIsZero) {
  patterns(4, 12);
  // With xmin = 0 the point x = 1 is inside, so x = 2, 3 and 4 become elements 1, 2 and 3. The
  // first two values are below 1 and must give 0; the third is e and gives 1.
  Profile_Store.pattern(1).y(2) = 0.5f;
  Profile_Store.pattern(1).y(3) = 0.0f;
  Profile_Store.pattern(1).y(4) = 2.718281828f;
  EXPECT_EQ(build(0.0f, 20.0f, 1, 4, true), "");
  EXPECT_FLOAT_EQ(Pattern_Grid.grid_z[1], 0.0f);
  EXPECT_FLOAT_EQ(Pattern_Grid.grid_z[2], 0.0f);
  EXPECT_NEAR(Pattern_Grid.grid_z[3], 1.0f, 1e-6f);
}

TEST_F(Grid, CustomLevelsAndTheirKey) {
  Plot_Preferences.Contour_Granularity = 8;
  Plot_Preferences.Contour_Levels = 70;
  const Contour_Levels_Type c = Custom_Contour_Levels(0.0f, 80.0f);
  // The step is 80 / 8 = 10 and k runs from 1 to 8, so the lowest level lies one step above zmin
  // and the highest equals zmax.
  EXPECT_EQ(c.levels, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(c.labels, (std::vector<std::string>{"1 Min", "2", "3", "4", "5", "6", "7", "8 Max"}));
  EXPECT_EQ(Plot_Preferences.Contour_Levels, 50);
  // Granularity moves in steps of 4, and 6 goes down to 4, not up to 8.
  Plot_Preferences.Contour_Granularity = 6;
  Custom_Contour_Levels(0.0f, 1.0f);
  EXPECT_EQ(Plot_Preferences.Contour_Granularity, 4);
}

// A map of four patterns drawn with the custom fill: the level colours of
// the bands show inside the frame.
TEST_F(Grid, ContourMapShowsItsLevelColours) {
  patterns(4, 40);
  EXPECT_EQ(build(0.0f, 50.0f, 1, 4), "");
  Plot_Preferences.Contour_Type = 5;
  Plot_Preferences.Contour_Granularity = 8;
  Set_Mode_Graph2DContour();
  Plot_Graph2DContour(0.0f, 50.0f, 1, 4);
  gui::Image im;
  ASSERT_TRUE(gui::bitmap_image(Plot_State.plot_bitmap, im));
  std::set<int> seen;
  for (int y = 80; y < 420; ++y)
    for (int x = 125; x < 675; ++x) seen.insert(im.at(x, y));
  int bands = 0;
  // Each level colour counts once, however many pixels show it.
  for (int k = 0; k < 8; ++k) bands += seen.count(Plot_Preferences.Contour_Fill_Colour[static_cast<size_t>(k)]) > 0;
  EXPECT_GE(bands, 7) << "z from 11 to 80 over eight levels";
  EXPECT_EQ(Plot_State.contour_first, 1);
  EXPECT_EQ(Plot_State.contour_last, 4);
}

// The map's title and axis titles follow the preferences: the title left
// at the frame in its font, style and colour, no x title for the code "--",
// the y title by its code; each scale's numbers in its own colour (the x
// numbers within the grid's 1..40, the y numbers the patterns 1..4).
TEST_F(Grid, TitlesAndScalesTakeTheirPreferences) {
  patterns(4, 40);
  EXPECT_EQ(build(0.0f, 50.0f, 1, 4), "");
  Plot_Preferences_Type& p = Plot_Preferences;
  p.Contour_Title = "Map";
  p.Title_Position = 2;  // "L"
  p.Title_Font = 3;      // Times
  p.Title_Style = 2;     // bold
  p.Title_Colour = gui::colour_red;
  p.Label_X_Position = 1;  // "--": none
  p.Label_Y_Position = 2;  // "TV"
  p.Label_Y_Colour = gui::colour_blue;
  p.Scale_X_Colour = gui::rgb_colour(128, 0, 128);
  p.Scale_Y_Colour = gui::rgb_colour(0, 128, 0);
  Plot_State.x_label = "2theta (deg)";
  Set_Mode_Graph2DContour_Log();
  // The log keeps growing across draws, so only the part written after this position is examined.
  const size_t from = gui::recording_log().size();
  Plot_Graph2DContour(0.0f, 50.0f, 1, 4);
  const std::string log = gui::recording_log().substr(from);
  // Returns the rest of the log line from the quoted text on, or an empty string when that text
  // was not drawn.
  auto line_of = [&](const std::string& text) {
    const size_t at = log.find(" \"" + text + "\" size=");
    if (at == std::string::npos) return std::string();
    return log.substr(at, log.find('\n', at) - at);
  };
  const std::string title = line_of("Map (Log-Scale)");
  ASSERT_FALSE(title.empty()) << log;
  EXPECT_NE(title.find(" left"), std::string::npos) << title;
  // Title_Font 3 becomes kit font 103, and Title_Style 2 becomes style bit 1.
  EXPECT_NE(title.find("font=103 style=1"), std::string::npos) << title;
  EXPECT_NE(title.find("colour=" + std::to_string(gui::colour_red)), std::string::npos) << title;
  EXPECT_TRUE(line_of("2theta (deg)").empty()) << log;
  const std::string y = line_of("Pattern");
  ASSERT_FALSE(y.empty()) << log;
  EXPECT_NE(y.find("colour=" + std::to_string(gui::colour_blue)), std::string::npos) << y;
  EXPECT_EQ(y.find("angle="), std::string::npos) << "upright for \"TV\": " << y;
  struct Scale {
    int colour;
    double lo, hi;
    int seen;
  } scales[] = {{p.Scale_X_Colour, 1, 40, 0}, {p.Scale_Y_Colour, 1, 4, 0}};
  for (size_t at = log.find(" text "); at != std::string::npos; at = log.find(" text ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const size_t q = line.find('"');
    // The number is parsed from just after the opening quote; it is checked only if the line has
    // one of the two scale colours.
    const double v = std::atof(line.c_str() + q + 1);
    for (Scale& c : scales)
      if (line.find(" colour=" + std::to_string(c.colour)) != std::string::npos) {
        ++c.seen;
        EXPECT_TRUE(v >= c.lo && v <= c.hi) << line;
      }
  }
  // Without this count the range check above would also pass if a scale drew no numbers at all.
  for (const Scale& c : scales) EXPECT_GE(c.seen, 2) << c.colour;
}

}  // namespace curvidex_contour_test
