#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_preferences_profiles.h"
#include "curvidex_preferences_test_session.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_preferences_profiles_test {

using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

// The dialog on its "Profiles Data" page (the fifth tab).
struct Profiles_Page : curvidex::test::Preferences_Session {
  void run(const std::string& script, void (*before)() = nullptr) {
    Preferences_Session::run("tab 1075 5\n" + script, before);
  }
  static const Curve_Style& style(int row) { return Plot_Preferences.Curve_Styles[static_cast<size_t>(row - 1)]; }
};

// Row 3: style list 1206, pitch 1210; row 2's match box 1117.
TEST_F(Profiles_Page, NoLineDisablesItsPitchAndMatchIsPerRow) {
  ASSERT_NO_FATAL_FAILURE(run("select 1206 1\nexpect-refused\nselect 1210 4\nselect 1209 3\ncheck 1117 0\nselect 1214 5\n"
                              "set 1089 9\nbutton 1\nbutton 2\n"));
  EXPECT_EQ(style(3).Line_Style, -1) << "-None-";
  EXPECT_EQ(style(3).Line_Width, 1) << "its pitch list could not be chosen";
  EXPECT_NE(gui::recording_log().find("<< select 1210 4 (refused: combo box 1210 disabled) expected"), std::string::npos);
  EXPECT_EQ(style(2).Line_Width, 3);
  EXPECT_FALSE(style(2).Marker_Match);
  EXPECT_TRUE(style(1).Marker_Match) << "no other row's flag";
  EXPECT_TRUE(style(4).Marker_Match);
  EXPECT_EQ(style(2).Marker_Type, 5) << "custom3";
  EXPECT_EQ(style(2).Marker_Size, 9);
  gui::finish_gui();
  // "Dotted" gives row 3 its pitch list back.
  ASSERT_NO_FATAL_FAILURE(run("select 1206 3\nselect 1210 4\nbutton 1\nbutton 2\n", [] {
    Plot_Preferences.Curve_Styles[2].Line_Style = -1;
  }));
  EXPECT_EQ(style(3).Line_Style, 1);
  EXPECT_EQ(style(3).Line_Width, 4);
}

// "All" style item 7 (DotDotDash) sets style 4 on every row, and their lists show it.
TEST_F(Profiles_Page, AllRowSetsEveryRow) {
  ASSERT_NO_FATAL_FAILURE(run("select 1189 7\nselect 1190 4\nselect 1193 4\nbutton 1\nbutton 2\n"));
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(style(k).Line_Style, 4) << k;
    EXPECT_EQ(style(k).Line_Width, 3) << k;
    EXPECT_EQ(style(k).Marker_Type, 3) << k << ": custom1";
  }
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("1108=6 "), std::string::npos) << "row 1's list on DotDotDash";
  EXPECT_NE(log.find("1189=1 "), std::string::npos) << "the All list back on its first item";
}

// "Same color" of the markers recolours the rows not matched to their line;
// the matched ones keep their line's colour.
TEST_F(Profiles_Page, SameMarkerColourOnlyForUnmatchedRows) {
  ASSERT_NO_FATAL_FAILURE(run("check 1117 0\ncheck 1125 0\nbutton 1192\ncolour 10 20 30\nbutton 1\nbutton 2\n"));
  const int chosen = 10 + 256 * 20 + 65536 * 30;
  EXPECT_EQ(style(2).Marker_Colour, chosen);
  EXPECT_EQ(style(4).Marker_Colour, chosen);
  for (int k : {1, 3, 5, 12}) {
    EXPECT_TRUE(style(k).Marker_Match) << k;
    EXPECT_EQ(style(k).Marker_Colour, style(k).Line_Colour) << k;
  }
  // Saved and read back.
  gui::finish_gui();
  ASSERT_NO_FATAL_FAILURE(run("check 1117 0\nbutton 1192\ncolour 10 20 30\nbutton 1\nbutton 1076\nbutton 2\n"));
  ASSERT_EQ(Restart_And_Read(), "");
  EXPECT_EQ(style(2).Marker_Colour, chosen);
  EXPECT_FALSE(style(2).Marker_Match);
}

}  // namespace curvidex_preferences_profiles_test
