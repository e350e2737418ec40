/*
 * Drives the contour, 3-D and quick view pages through scripted dialog sessions and checks both
 * the stored preferences and the recorded log. A script presses button 1 to apply and button 2 to
 * leave, so the record is examined after the dialog has closed. The palette test needs no dialog
 * and calls Set_Palette_A directly on the shared working copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_graphs.h"
#include "curvidex_preferences_test_session.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_preferences_graphs_test {

using namespace curvidex;
namespace gui = korv::gui;

// The dialog on its "Graph 2D contour" page (the eighth tab).
struct Contour_Page : curvidex::test::Preferences_Session {
  // The hook sets up the record for the session; the tab change is put in front of the script, so
  // each script starts on the contour page.
  void run(const std::string& script, void (*before)() = nullptr) {
    Preferences_Session::run("tab 1075 8\n" + script, before);
  }
  // The last colour the log shows painted into a field.
  static std::string painted(int control) {
    // Searches from the end because a swatch is painted again after each change. The value runs
    // from the end of the key to the end of that log line.
    const std::string log = gui::recording_log();
    const std::string key = "dialog-colours 1 " + std::to_string(control) + " text=-1 back=";
    const size_t at = log.rfind(key);
    return at == std::string::npos ? "(none)" : log.substr(at + key.size(), log.find('\n', at) - at - key.size());
  }
};

constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Granularity 8 (item 2): the "C" buttons of levels 1-8 can be pressed,
// 9-20 not, and swatches 9-20 are grey.
TEST_F(Contour_Page, GranularityEightCoversEightLevels) {
  // Item 2 is granularity 8. The refusal is expected for 1472, level 9, while 1471, level 8, opens
  // the chooser that takes colour 1 2 3.
  ASSERT_NO_FATAL_FAILURE(run("select 1442 2\nexpect-refused\nbutton 1472\nbutton 1471\ncolour 1 2 3\nbutton 1\nbutton 2\n"));
  const std::string log = gui::recording_log();
  // The searches start at this selection, so button states logged when the page was first filled
  // do not count.
  const size_t chosen = log.find("<< select 1442 2");
  ASSERT_NE(chosen, std::string::npos);
  EXPECT_NE(log.find("dialog-state 1 1472 disabled", chosen), std::string::npos) << "level 9";
  EXPECT_EQ(log.find("dialog-state 1 1471 disabled", chosen), std::string::npos) << "level 8";
  const size_t nine = log.find("<< button 1472", chosen);
  // The first chooser after the press of 1472 is the same one as the first after 1471, so none
  // opened in between.
  EXPECT_EQ(log.find("colour-dialog", nine), log.find("colour-dialog", log.find("<< button 1471", nine)))
      << "no chooser for level 9";
  EXPECT_EQ(Plot_Preferences.Contour_Granularity, 8);
  EXPECT_EQ(Plot_Preferences.Contour_Fill_Colour[7], rgb(1, 2, 3)) << "level 8 chosen";
  // Swatch n is field 1443 + n: 1452 is level 9, 1463 level 20 and 1451 level 8.
  EXPECT_EQ(painted(1452), std::to_string(rgb(192, 192, 192))) << "swatch 9 grey";
  EXPECT_EQ(painted(1463), std::to_string(rgb(192, 192, 192))) << "swatch 20 grey";
  EXPECT_EQ(painted(1451), std::to_string(rgb(1, 2, 3))) << "swatch 8 its colour";
}

// "Palette A" at granularity 4: yellow, green, blue, red; levels 5-20 kept.
TEST_F(Contour_Page, PaletteAOfFourLevels) {
  ASSERT_NO_FATAL_FAILURE(run("button 1506\nbutton 1\nbutton 2\n", [] {
    Plot_Preferences.Contour_Granularity = 4;
    // No palette colour equals 7, so a level that still holds 7 was not written by the palette.
    Plot_Preferences.Contour_Fill_Colour.fill(7);
  }));
  const auto& c = Plot_Preferences.Contour_Fill_Colour;
  EXPECT_EQ(c[0], rgb(255, 255, 0));
  EXPECT_EQ(c[1], rgb(0, 255, 0));
  EXPECT_EQ(c[2], rgb(0, 0, 255));
  EXPECT_EQ(c[3], rgb(255, 0, 0));
  for (size_t n = 4; n < 20; ++n) EXPECT_EQ(c[n], 7) << "level " << n + 1;
}

// Granularity 20: the sixteen of 16 and four more, ending in red.
TEST(PaletteA, TwentyLevelsExtendSixteen) {
  Preferences_Working_Copy.Contour_Fill_Colour.fill(0);
  Preferences_Working_Copy.Contour_Granularity = 16;
  Set_Palette_A();
  // A copy, because the next call overwrites the same array.
  const auto sixteen = Preferences_Working_Copy.Contour_Fill_Colour;
  EXPECT_EQ(sixteen[16], 0) << "beyond 16 kept";
  Preferences_Working_Copy.Contour_Granularity = 20;
  Set_Palette_A();
  // A reference to the working copy, so these checks must come before the array is filled with 5
  // below.
  const auto& twenty = Preferences_Working_Copy.Contour_Fill_Colour;
  for (size_t n = 0; n < 16; ++n) EXPECT_EQ(twenty[n], sixteen[n]);
  EXPECT_EQ(twenty[16], rgb(170, 0, 153));
  EXPECT_EQ(twenty[19], rgb(255, 0, 0));
  // 10 matches no preset, so the fill value must survive.
  Preferences_Working_Copy.Contour_Granularity = 10;
  Preferences_Working_Copy.Contour_Fill_Colour.fill(5);
  Set_Palette_A();
  EXPECT_EQ(Preferences_Working_Copy.Contour_Fill_Colour[0], 5) << "no palette for 10";
}

// A record of 60 levels shows 50 and Apply stores 50; granularity 19 becomes 16.
TEST_F(Contour_Page, LevelsAndGranularityClampedWhenFilled) {
  ASSERT_NO_FATAL_FAILURE(run("button 1\nbutton 2\n", [] {
    Plot_Preferences.Contour_Levels = 60;
    // 19 / 4 is 4 in whole numbers, which selects list item 4 and gives 16.
    Plot_Preferences.Contour_Granularity = 19;
  }));
  EXPECT_EQ(Plot_Preferences.Contour_Levels, 50);
  EXPECT_EQ(Plot_Preferences.Contour_Granularity, 16);
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find(" 1442=4 "), std::string::npos) << "item 4: 16";
  EXPECT_NE(log.find(" 1484=\"50\""), std::string::npos);
}

// The 3-D surface's type and colours, the 3-D title, the quick view's colours.
TEST_F(Contour_Page, OtherPlotsPagesApplied) {
  // Three pages are edited before a single Apply, so this also shows that edits on a page survive
  // moving to another tab.
  ASSERT_NO_FATAL_FAILURE(run("tab 1075 4\nset 1287 Surface of LaMnO3\nselect 1222 3\nbutton 1066\ncolour 9 8 7\n"
                              "tab 1075 3\nset 1284 Stack\nbutton 1074\ncolour 1 1 1\n"
                              "tab 1075 7\nbutton 1072\ncolour 4 5 6\nbutton 1\nbutton 2\n"));
  const Plot_Preferences_Type& p = Plot_Preferences;
  // Trimmed because titles are stored through a fixed-width conversion.
  EXPECT_EQ(Trimmed(p.Surface_Title), "Surface of LaMnO3");
  EXPECT_EQ(p.Surface_Type, 3) << "Graduated colour";
  EXPECT_EQ(p.Surface_Lattice, rgb(9, 8, 7));
  EXPECT_EQ(Trimmed(p.Graph3D_Title), "Stack");
  EXPECT_EQ(p.Graph3D_Background, rgb(1, 1, 1));
  EXPECT_EQ(p.QuickView_Foreground, rgb(4, 5, 6));
}

}  // namespace curvidex_preferences_graphs_test
