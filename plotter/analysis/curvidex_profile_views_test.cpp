// The shown-profiles dialog and the playback in scripted sessions: what the
// plot shows at every redraw, the extra curves of a profile file, the
// playback's ends, keep and wrap-around, the speed, the temperature line,
// and everything given back on exit.
#include "curvidex_profile_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"
#include "korv_text.h"

namespace curvidex_profile_views_test {

using namespace curvidex;

// What the plot showed at each redraw ("101": profiles 1 and 3), and
// whether every curve had the first curve's style then.
std::vector<std::string> redraws;
bool one_style = true;

void record_redraw() {
  std::string shown;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) shown += Profile_Shown(k) ? '1' : '0';
  redraws.push_back(shown);
  for (const Curve_Style_Type& s : Plot_Preferences.Curve_Styles)
    if (s.Line_Colour != Plot_Preferences.Curve_Styles[0].Line_Colour) one_style = false;
}

struct ProfileViews : curvidex_test_dir::Plotter_Test {
  void begin(const std::string& script) {
    start_plotter(script, CURVIDEX_RES);
    Clear_All_Profiles();
    const char* names[3] = {"a.dat", "b.dat", "c.dat"};
    const float temperatures[3] = {300.0f, 10.0f, 0.0f};
    for (int k = 1; k <= 3; ++k) {
      Profile_Store.pattern(k) = Diffraction_Pattern{};
      Clear_Profile_Record(Profile_Store.profile(k));
      korv::set_text(Profile_Store.profile(k).file_name, names[k - 1]);
      korv::set_text(Profile_Store.profile(k).kind, "DATA");
      korv::set_text(Profile_Store.pattern(k).title, std::string("Title ") + names[k - 1]);
      Profile_Store.pattern(k).t_sample = temperatures[k - 1];
      Plot_Preferences.Curve_Styles[static_cast<size_t>(k - 1)].Line_Colour = 100 * k;
    }
    Profile_Store.nperfiles = 3;
    Profile_Shown(1) = false;  // shown before: profiles 2 and 3
    redraws.clear();
    one_style = true;
  }
  static std::string log() { return korv::gui::recording_log(); }
};

TEST_F(ProfileViews, ShowDialogWithAProfileFile) {
  begin("cellcheck 1033 3 2 0\ncheck 1044 1\nbutton 1\nbutton 1408\nbutton 1043\nbutton 2\n");
  Profile_Store.PRF_Loaded = true;
  Profile_Store.ProfilePRFactive = 2;
  bool ycalc = true, difference = false, reflections = false, background = true;
  ShowProfile_Config({&ycalc, &difference, &reflections, &background}, record_redraw, nullptr);
  EXPECT_NE(log().find("File PRF loaded : b.dat "), std::string::npos) << log();
  // Apply: profile 2 unticked, the reflections ticked, one redraw.
  ASSERT_EQ(redraws, std::vector<std::string>{"001"});
  EXPECT_TRUE(ycalc);
  EXPECT_FALSE(difference);
  EXPECT_TRUE(reflections);
  EXPECT_TRUE(background);
  // Deselect all, Select all, Return: everything shown without a redraw.
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Profile_Shown(k)) << k;
  EXPECT_NE(log().find("Title c.dat"), std::string::npos);
}

TEST_F(ProfileViews, ShowDialogWithoutAProfileFile) {
  begin("expect-refused\ncheck 1040 1\nbutton 1\nbutton 2\n");
  Profile_Store.PRF_Loaded = false;
  bool ycalc = false, difference = false, reflections = false, background = false;
  ShowProfile_Config({&ycalc, &difference, &reflections, &background}, record_redraw, nullptr);
  EXPECT_NE(log().find("id=119 caption=\"GRAPH SHOW\""), std::string::npos) << log();
  EXPECT_NE(log().find("label 1035 \"SHOW LOADED PROFILES\""), std::string::npos) << log();
  EXPECT_NE(log().find("File PRF loaded : <<< none >>> "), std::string::npos);
  EXPECT_NE(log().find("<< check 1040 1 (refused: check box 1040 disabled) expected"), std::string::npos) << log();
  EXPECT_FALSE(ycalc);
  EXPECT_EQ(redraws, std::vector<std::string>{"011"});
}

// Without auto repeat the timer runs to profile 3 and stops there: play
// and step pressable again.  While playing, step cannot be pressed.
TEST_F(ProfileViews, PlaybackEndsOnTheLastProfile) {
  begin("check 1353 0\nbutton 1348\nexpect-refused\nbutton 1354\ntimer 1\ntimer 1\ntimer 1\nbutton 1354\nbutton 1351\n");
  Play_Profiles_Dialog(record_redraw, nullptr);
  EXPECT_EQ(redraws, (std::vector<std::string>{"100", "010", "001", "001", "001"}));
  EXPECT_TRUE(one_style);
  EXPECT_FALSE(Play_Control.playing);
  const std::string l = log();
  EXPECT_NE(l.find("<< button 1354 (refused: button 1354 disabled) expected"), std::string::npos) << l;
  EXPECT_EQ(l.rfind("<< button 1354"), l.rfind("<< button 1354\n")) << "the last step pressed";
  // Exit: profiles 2 and 3 shown again, each curve in its own style.
  EXPECT_FALSE(Profile_Shown(1));
  EXPECT_TRUE(Profile_Shown(2));
  EXPECT_TRUE(Profile_Shown(3));
  EXPECT_EQ(Plot_Preferences.Curve_Styles[2].Line_Colour, 300);
}

// Keep adds each profile to the plot until the wrap-around of auto repeat
// clears them; reverse steps back from profile 1 to profile 3.
TEST_F(ProfileViews, KeepWrapAroundAndReverse) {
  begin("check 1734 1\nbutton 1354\nbutton 1354\nbutton 1354\ncheck 1734 0\ncheck 1355 1\nbutton 1354\n"
        "button 1354\nbutton 1350\nbutton 1351\n");
  Play_Profiles_Dialog(record_redraw, nullptr);
  EXPECT_EQ(redraws, (std::vector<std::string>{"100", "110", "111", "100", "001", "010", "100"}));
}

// Speed 3 gives 3333 ms; the temperature line in kelvin and Celsius, kept
// for a profile without a temperature.
TEST_F(ProfileViews, SpeedAndTemperatureLine) {
  begin("track 1347 3\nbutton 1348\ntimer 1\ntimer 1\nbutton 1349\nbutton 1351\n");
  Play_Profiles_Dialog(record_redraw, nullptr);
  EXPECT_EQ(Play_Control.period, 3333);
  EXPECT_NE(log().find("3333"), std::string::npos) << log();
  // 10 K is -263.16 C; profile 3 (no temperature) keeps profile 2's line.
  EXPECT_EQ(std::string(korv::trimmed(Play_Temperature_Text)), "   10.00 K     -263.16 C");
  EXPECT_NE(log().find("300.00 K      26.84 C"), std::string::npos) << log();
  EXPECT_EQ(redraws, (std::vector<std::string>{"100", "010", "001"}));
}

// The temperature line outlives the dialog: opened again on profiles
// without a temperature it shows the line of the last opening (300 K is
// 26.84 C), not an empty field.
TEST_F(ProfileViews, TemperatureLineKeptBetweenOpenings) {
  begin("button 1351\nbutton 1351\n");
  Play_Profiles_Dialog(record_redraw, nullptr);
  for (int k = 1; k <= 3; ++k) Profile_Store.pattern(k).t_sample = 0.0f;
  Play_Profiles_Dialog(record_redraw, nullptr);
  const std::string l = log();
  const size_t second = l.rfind("close dialog");
  ASSERT_NE(second, std::string::npos) << l;
  EXPECT_NE(l.find("300.00 K      26.84 C", second), std::string::npos) << l.substr(second);
}

}  // namespace curvidex_profile_views_test
