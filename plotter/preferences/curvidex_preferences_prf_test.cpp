#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_preferences_prf.h"
#include "curvidex_preferences_test_session.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_preferences_prf_test {

using namespace curvidex;
namespace fs = std::filesystem;
namespace gui = korv::gui;

// The dialog on its "Profile PRF" page (the sixth tab).
struct PRF_Page : curvidex::test::Preferences_Session {
  // The text of a label of the page's first group, as the dialog was shown.
  static std::string label_text(int control) {
    const std::string log = gui::recording_log();
    const std::string key = "label " + std::to_string(control) + " in 1701 ";
    const size_t at = log.rfind(key);
    if (at == std::string::npos) return "(none)";
    const size_t q = at + key.size();
    return log.substr(q + 1, log.find('"', q + 1) - q - 1);
  }
};

void Lamno3() {
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  Plot_ReMake();
}

// Profile 14 active: the style row of place 14 is ((14 - 1) mod 12) + 1 = 2.
void Fourteenth() {
  for (int k = 1; k <= 14; ++k) korv::set_text(Profile_Store.profile(k).file_name, "p" + std::to_string(k) + ".dat");
  korv::set_text(Profile_Store.profile(14).kind, "MONO");
  Profile_Store.nperfiles = 14;
  Profile_Store.ProfilePRFactive = 14;
  Plot_State.prf_shown = true;
}

// A refinement profile shown whose place is 0 or beyond the profiles
// loaded: the page as with no PRF file.
void Place_Lost_0() {
  Fourteenth();
  Profile_Store.ProfilePRFactive = 0;
}
void Place_Lost_15() {
  Fourteenth();
  Profile_Store.ProfilePRFactive = 15;
}

TEST_F(PRF_Page, NamesTheActiveProfileAndItsStyleRow) {
  ASSERT_NO_FATAL_FAILURE(run("button 2\n"));
  EXPECT_EQ(label_text(1241), "--- No file PRF loaded --") << gui::recording_log();
  EXPECT_EQ(label_text(1240), "---");
  gui::finish_gui();
  ASSERT_NO_FATAL_FAILURE(run("button 2\n", Lamno3));
  EXPECT_NE(label_text(1241).find("lamno3.prf"), std::string::npos) << label_text(1241);
  EXPECT_EQ(label_text(1240), "   1");
  gui::finish_gui();
  // A marker-only profile: its line lists cannot be chosen.
  ASSERT_NO_FATAL_FAILURE(run("tab 1075 6\nexpect-refused\nselect 1243 3\nbutton 1\nbutton 2\n", Fourteenth));
  EXPECT_EQ(label_text(1240), "   2");
  EXPECT_EQ(label_text(1241), "p14.dat");
  EXPECT_EQ(Plot_Preferences.Ycalc_Line_Style, 0) << "the disabled list kept its style";
  for (void (*set_up)() : {Place_Lost_0, Place_Lost_15}) {
    gui::finish_gui();
    ASSERT_NO_FATAL_FAILURE(run("button 2\n", set_up));
    EXPECT_EQ(label_text(1241), "--- No file PRF loaded --") << gui::recording_log();
    EXPECT_EQ(label_text(1240), "---");
  }
}

TEST_F(PRF_Page, ApplyStoresThePageExitDropsIt) {
  Set_Default_Preferences();
  ASSERT_NO_FATAL_FAILURE(run("tab 1075 6\ncheck 1260 1\nselect 1243 3\nselect 1244 4\nset 1194 12\nselect 1253 2\n"
                              "button 1256\ncolour 1 2 3\ncheck 1397 0\nbutton 2\n"));
  EXPECT_FALSE(Plot_Preferences.Live_Reflections) << "Exit without Apply";
  EXPECT_EQ(Plot_Preferences.Ycalc_Marker_Type, 2);
  gui::finish_gui();
  ASSERT_NO_FATAL_FAILURE(run("tab 1075 6\ncheck 1260 1\nselect 1243 3\nselect 1244 4\nset 1194 12\nselect 1253 2\n"
                              "button 1256\ncolour 1 2 3\ncheck 1397 0\nbutton 1\nbutton 1076\nbutton 2\n"));
  const Plot_Preferences_Type applied = Plot_Preferences;
  EXPECT_TRUE(applied.Live_Reflections);
  EXPECT_EQ(applied.Ycalc_Line_Style, 2) << "Dashed";
  EXPECT_EQ(applied.Ycalc_Marker_Type, 4) << "custom2";
  EXPECT_EQ(applied.Ycalc_Marker_Size, 12);
  EXPECT_EQ(applied.Reflections_Line_Width, 2);
  EXPECT_EQ(applied.Reflections_Colour, 1 + 256 * 2 + 65536 * 3);
  EXPECT_FALSE(applied.Hide_Negative);
  // Saved, and read back after a restart.
  ASSERT_EQ(Restart_And_Read(), "");
  EXPECT_TRUE(Plot_Preferences.Live_Reflections);
  EXPECT_EQ(Plot_Preferences.Ycalc_Line_Style, 2);
  EXPECT_EQ(Plot_Preferences.Ycalc_Marker_Size, 12);
  EXPECT_EQ(Plot_Preferences.Reflections_Colour, applied.Reflections_Colour);
}

// Matched with the foreground, the excluded regions take its colour and
// their own colour button cannot be pressed.
TEST_F(PRF_Page, MatchingTheForegroundTakesItsColour) {
  ASSERT_NO_FATAL_FAILURE(run("tab 1075 6\ncheck 1396 1\nexpect-refused\nbutton 1398\nbutton 1\nbutton 2\n", [] {
    Plot_Preferences.Excluded_Match_Foreground = false;
    Plot_Preferences.Frame_Foreground = 200 + 256 * 100;
    Plot_Preferences.Excluded_Colour = 5;
  }));
  const std::string log = gui::recording_log();
  const size_t checked = log.find("<< check 1396 1");
  ASSERT_NE(checked, std::string::npos);
  EXPECT_NE(log.find("dialog-state 1 1398 disabled", checked), std::string::npos) << log.substr(checked);
  EXPECT_EQ(log.find("colour-dialog", checked), std::string::npos) << "no colour chosen by it";
  EXPECT_TRUE(Plot_Preferences.Excluded_Match_Foreground);
  EXPECT_EQ(Plot_Preferences.Excluded_Colour, 200 + 256 * 100);
}

// The first page follows the plot mode: the environment with nothing
// plotted, this page over a refinement profile; in a 3-D mode the two
// curve pages cannot be chosen.
TEST_F(PRF_Page, FirstPageFromThePlotMode) {
  ASSERT_NO_FATAL_FAILURE(run("button 2\n"));
  EXPECT_NE(gui::recording_log().find("values 1075=1 "), std::string::npos);
  gui::finish_gui();
  ASSERT_NO_FATAL_FAILURE(run("button 2\n", Lamno3));
  EXPECT_NE(gui::recording_log().find("values 1075=6 "), std::string::npos);
  gui::finish_gui();
  ASSERT_NO_FATAL_FAILURE(run("expect-refused\ntab 1075 6\nbutton 2\n", [] {
    Lamno3();
    Plot_State.plot_mode = "graph3d";
  }));
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("1075 page 5 disabled"), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  EXPECT_NE(log.find("1075 page 6 disabled"), std::string::npos);
  EXPECT_NE(log.find("<< tab 1075 6 (refused: page 6 of tab 1075 disabled) expected"), std::string::npos);
  EXPECT_NE(log.find("values 1075=3 "), std::string::npos) << "Graphic 3D";
}

}  // namespace curvidex_preferences_prf_test
