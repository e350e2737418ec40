#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"

namespace curvidex_plot_state_test {

using namespace curvidex;
namespace gui = korv::gui;

struct Plot_Window : curvidex::test::Recording_Window {
  static bool enabled(int command) {
    const gui::MenuItem* i = gui::find_menu_item(command);
    return i && i->enabled;
  }
  // Profile k: n points from x0 to x1, y = base + k, of a kind.
  static void add_profile(int k, int n, float x0, float x1, const char* kind, int nphases = 0) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    korv::Allocate_Diffraction_Pattern(p, n);
    for (int i = 1; i <= n; ++i) {
      p.x(i) = x0 + (x1 - x0) * static_cast<float>(i - 1) / static_cast<float>(n - 1);
      p.y(i) = 100.0f + static_cast<float>(10 * k + i % 7);
      p.ycalc(i) = p.y(i) - 1.0f;
    }
    p.x_min = x0;
    p.x_max = x1;
    p.y_min = 100.0f + 10.0f * static_cast<float>(k);
    p.y_max = p.y_min + 6.0f;
    korv::set_text(p.scattering_variable, "2theta");
    korv::set_text(Profile_Store.profile(k).kind, kind);
    Profile_Store.profile(k).nphases = nphases;
    Profile_Store.nperfiles = std::max(Profile_Store.nperfiles, k);
  }
};

// An empty plot has no scattering variable: after the reset of the mode a
// 2theta file is taken in 2theta, whatever the plot showed before (d, Q,
// time of flight or integrated intensities), and the axis titles are blank
// until it comes.
TEST_F(Plot_Window, TheResetForgetsTheScatteringVariable) {
  for (const char* before : {"d-space", "q-space", "TOF", "mono", "2theta"}) {
    SCOPED_TRACE(before);
    Set_XSpace_Titles(before);
    Clear_All_Profiles();
    Set_Mode_None();
    EXPECT_EQ(std::string(korv::trimmed(Current_XSpace)), "----");
    EXPECT_EQ(std::string(korv::trimmed(XAxis_Title)), "");
    EXPECT_EQ(std::string(korv::trimmed(YAxis_Title)), "");
    add_profile(1, 20, 10.0f, 29.0f, "DATA");
    Diffraction_Pattern& p = Profile_Store.pattern(1);
    p.conv(1) = p.conv(2) = 1.5406f;
    bool failed = true;
    std::string message;
    Set_Profile_XSpace(p, Profile_Store.profile(1), failed, message);
    EXPECT_FALSE(failed) << message;
    EXPECT_EQ(std::string(korv::trimmed(Current_XSpace)), "2theta");
    EXPECT_FLOAT_EQ(p.x(1), 10.0f) << "no conversion";
    EXPECT_EQ(std::string(korv::trimmed(XAxis_Title)), "2theta (deg)");
  }
}

// The menu-state table after each setter, checked against its rows.
TEST_F(Plot_Window, MenuStatesFollowTheTableOfEachMode) {
  struct Row {
    int command;
    const char* states;  // none single multi graph3d graph3dsurf contour contour_log
  };
  const Row rows[] = {{40014, "1110000"}, {40157, "1110000"}, {40044, "0111111"}, {40021, "0110000"},
                      {40102, "0110000"}, {40026, "0010000"}, {40027, "0011111"}, {40028, "0010111"},
                      {40125, "0011011"}, {40031, "0011101"}, {40227, "0011110"}, {40113, "0000000"}};
  void (*setters[7])() = {Set_Mode_None,        [] { Set_Mode_Single(); },    [] { Set_Mode_Multi(); },
                          Set_Mode_Graph3D,     Set_Mode_Graph3DSurf,         Set_Mode_Graph2DContour,
                          Set_Mode_Graph2DContour_Log};
  const char* words[7] = {"none", "single", "multi", "graph3d", "graph3dsurf", "graph2dcontour", "graph2dcontour_log"};
  for (int c = 0; c < 7; ++c) {
    setters[c]();
    EXPECT_EQ(Plot_State.plot_mode, words[c]);
    EXPECT_EQ(Plot_State.MoveMode, 0);
    for (const Row& r : rows) EXPECT_EQ(enabled(r.command), r.states[c] == '1') << words[c] << " " << r.command;
  }
  // Calculation: every graph-type command greyed, focus and show on.
  Set_Mode_Single();
  Set_Edition_Mode(2);
  EXPECT_EQ(Plot_State.plot_mode, "calculation");
  for (int c : {40027, 40226, 40028, 40031, 40227, 40125, 40022}) EXPECT_FALSE(enabled(c)) << c;
  EXPECT_TRUE(enabled(40021));
  EXPECT_TRUE(enabled(40097));
  EXPECT_FALSE(enabled(40095));  // the other editions' Enable entries greyed
  EXPECT_FALSE(enabled(40138));
}

TEST_F(Plot_Window, EditionModesEnableTheirOwnEntries) {
  Set_Mode_Multi();
  Set_Edition_Mode(3);
  EXPECT_FALSE(enabled(40159)) << "auto background stays greyed when entered from multi";
  Set_Mode_Single();
  Set_Edition_Mode(3);
  EXPECT_TRUE(enabled(40159));
  Set_Mode_Single();
  Set_Edition_Mode(1);
  EXPECT_FALSE(enabled(40159)) << "the fit offers its own items only";
  EXPECT_FALSE(enabled(40092));
  EXPECT_FALSE(enabled(40096));
  Set_Mode_Multi();
  Set_Edition_Mode(1);
  EXPECT_FALSE(enabled(40159));
  Plot_State.prf_shown = false;
  Set_Edition_Mode(2);
  EXPECT_FALSE(enabled(40180));
  Plot_State.prf_shown = true;
  Set_Edition_Mode(2);
  EXPECT_TRUE(enabled(40180));
}

// Profile fitting enabled: its own items (Disabled, Auto detection, Clear
// all, Start/Repeat Refinement, Edit PIK-file, Load PIK/NEW file), none of
// the other editions' (their detections among them), with or without a
// profile file shown.
TEST_F(Plot_Window, FittingOffersItsOwnItemsOnly) {
  for (bool prf : {false, true}) {
    SCOPED_TRACE(prf);
    Plot_State.prf_shown = prf;
    Set_Mode_Single();
    Set_Edition_Mode(1);
    for (int c : {40099, 40194, 40146, 40150, 40225, 40224}) EXPECT_TRUE(enabled(c)) << c;
    for (int c : {40095, 40096, 40138, 40092, 40147, 40093, 40094, 40159, 40148, 40144, 40145, 40002, 40180, 40154})
      EXPECT_FALSE(enabled(c)) << c;
  }
}

TEST_F(Plot_Window, MouseMessagesAndToolbarsOfTheModes) {
  Set_Mode_None();
  for (auto k : {gui::MessageKind::MouseDown, gui::MessageKind::MouseUp, gui::MessageKind::MouseMove})
    EXPECT_FALSE(gui::message_enabled(k));
  Set_Mode_Multi();
  EXPECT_TRUE(gui::message_enabled(gui::MessageKind::MouseDown));
  EXPECT_TRUE(gui::message_enabled(gui::MessageKind::MouseMove));
  EXPECT_FALSE(gui::message_enabled(gui::MessageKind::MouseUp));
  const std::string before = gui::recording_log();
  Set_Mode_Multi(true);
  EXPECT_EQ(Plot_State.plot_mode, "multi_log");
  const std::string after = gui::recording_log().substr(before.size());
  EXPECT_EQ(after.find("toolbar @0 slot"), std::string::npos) << "multi to multi_log keeps the toolbars: " << after;
  const gui::WindowRecord* w = gui::find_window(0);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->toolbars.size(), 2u);
  EXPECT_EQ(w->toolbars[0].id, Toolbar_Multi);
  EXPECT_EQ(w->toolbars[1].id, Toolbar_View);
  // Single without its argument resets the fit; the mode word and status part 5.
  Fit_State.cycles = 7;
  Set_Mode_Single();
  EXPECT_EQ(Fit_State.cycles, 30);
  ASSERT_GE(w->status.texts.size(), 5u);
  EXPECT_EQ(w->status.texts[4], "single");
}

// The popups of the menu follow the modes as whole popups, the active
// edition's popup carries the mark, every setter leaves the arrow cursor,
// and a refinement profile greys Profile fitting.
TEST_F(Plot_Window, PopupsFollowTheModesAndTheActiveEditionIsMarked) {
  struct Row {
    int popup;
    const char* states;  // none single multi graph3d graph3dsurf contour contour_log
  };
  const Row rows[] = {{40006, "1110000"}, {40035, "0110000"}, {40215, "0110000"},
                      {40024, "0100000"}, {40091, "0100000"}, {40120, "0110000"}};
  void (*setters[7])() = {Set_Mode_None,    [] { Set_Mode_Single(); }, [] { Set_Mode_Multi(); },
                          Set_Mode_Graph3D, Set_Mode_Graph3DSurf,     Set_Mode_Graph2DContour,
                          Set_Mode_Graph2DContour_Log};
  for (const Row& r : rows) ASSERT_NE(gui::find_menu_item(r.popup), nullptr) << r.popup;
  for (int c = 0; c < 7; ++c) {
    gui::window_cursor(0, gui::CursorShape::Shift);
    setters[c]();
    EXPECT_EQ(gui::find_window(0)->cursor, gui::CursorShape::Arrow) << c;
    for (const Row& r : rows) EXPECT_EQ(enabled(r.popup), r.states[c] == '1') << c << " " << r.popup;
  }
  auto checked = [](int popup) { return gui::find_menu_item(popup)->checked; };
  struct Edition {
    int m;
    int marked;      // the popup checked, 0 none
    int save_peaks;  // Save peaks (40008) enabled
  } editions[] = {{1, 40024, 0}, {2, 40091, 1}, {3, 40120, 0}, {0, 0, 0}};
  Set_Mode_Single();
  for (const Edition& e : editions) {
    Set_Edition_Mode(e.m);
    for (int p : {40024, 40091, 40120}) EXPECT_EQ(checked(p), p == e.marked) << e.m << " " << p;
    EXPECT_EQ(enabled(40008), e.save_peaks == 1) << e.m;
  }
  // Disabled leads back through edition 0: Peak detection and Background usable again.
  Set_Edition_Mode(2);
  Set_Edition_Mode(0);
  EXPECT_TRUE(enabled(40091));
  EXPECT_TRUE(enabled(40120));
  Set_Edition_Mode(3);
  Set_Mode_None();
  for (int p : {40024, 40091, 40120}) {
    EXPECT_FALSE(checked(p)) << p;
    EXPECT_FALSE(enabled(p)) << p;
  }
  // A plain pattern leaves Profile fitting usable; a refinement profile greys it.
  add_profile(1, 50, 10.0f, 100.0f, "XY");
  Plot_ReMake();
  EXPECT_TRUE(enabled(40024));
  Clear_All_Profiles();
  Set_Mode_None();
  add_profile(1, 50, 10.0f, 100.0f, "PRF", 1);
  Plot_ReMake();
  EXPECT_FALSE(enabled(40024));
  EXPECT_TRUE(enabled(40091));
}

// Three phases: tick_unit = 0.14 r / 44, row 1 from 10 to 17 units below
// the top of the span, row 3 from 26 to 33; the view starts 0.2 r below.
TEST_F(Plot_Window, TickRowsOfAThreePhaseProfile) {
  add_profile(1, 50, 10.0f, 100.0f, "PRF", 3);
  Plot_ReMake();
  const Plot_State_Type& s = Plot_State;
  const float r = 6.0f;  // y from 110 to 116
  EXPECT_EQ(s.plot_mode, "single");
  EXPECT_TRUE(s.prf_shown);
  EXPECT_EQ(s.n_tick_rows, 3);
  EXPECT_NEAR(s.tick_unit, 0.14f * r / 44.0f, 1e-6f);
  EXPECT_NEAR(s.diff_span, 0.14f * r, 1e-5f);
  EXPECT_NEAR(s.tick_top[0], s.diff_span - 10 * s.tick_unit, 1e-5f);
  EXPECT_NEAR(s.tick_bottom[0], s.diff_span - 17 * s.tick_unit, 1e-5f);
  EXPECT_NEAR(s.tick_top[2], s.diff_span - 26 * s.tick_unit, 1e-5f);
  EXPECT_NEAR(s.tick_bottom[2], s.diff_span - 33 * s.tick_unit, 1e-5f);
  EXPECT_NEAR(s.view_ymin, 110.0f - 0.2f * r, 1e-4f);
  EXPECT_NEAR(s.diff_base, 110.0f - 0.14f * r, 1e-4f);
  for (int c : {40095, 40099, 40154, 40215}) EXPECT_FALSE(enabled(c)) << c;
  // a profile file greys HKL Gen; an edition entered and left offers it again
  Set_Edition_Mode(2);
  EXPECT_FALSE(enabled(40154));
  Set_Edition_Mode(0);
  Set_Mode_Single();
  EXPECT_TRUE(enabled(40154));
  // Twenty phases keep to the sixteen rows.
  Layout_Tick_Rows(20, 1.0f);
  EXPECT_EQ(s.n_tick_rows, Max_Tick_Rows);
}

TEST_F(Plot_Window, ExcludedRegionsAtTheSidesTrimTheRange) {
  Plot_Preferences.Ignore_Excluded_At_Sides = true;
  add_profile(1, 91, 10.0f, 100.0f, "DATA");
  Profile_Info_Type& info = Profile_Store.profile(1);
  info.n_excl = 2;
  info.excl_min(1) = 5.0f;
  info.excl_max(1) = 20.0f;
  info.excl_min(2) = 90.0f;
  info.excl_max(2) = 120.0f;
  Compute_X_Limits();
  EXPECT_FLOAT_EQ(Plot_State.data_xmin, 20.0f);
  EXPECT_FLOAT_EQ(Plot_State.data_xmax, 90.0f);
  EXPECT_FLOAT_EQ(Plot_State.view_xmin, 20.0f);
  // Regions covering the whole pattern: the untrimmed range.
  info.n_excl = 1;
  info.excl_min(1) = 0.0f;
  info.excl_max(1) = 200.0f;
  Compute_X_Limits();
  EXPECT_FLOAT_EQ(Plot_State.data_xmin, 10.0f);
  EXPECT_FLOAT_EQ(Plot_State.data_xmax, 100.0f);
  Plot_Preferences.Ignore_Excluded_At_Sides = false;
}

TEST_F(Plot_Window, TwoVariablesGreyTheConversionsAndKeepMultiLog) {
  add_profile(1, 20, 10.0f, 50.0f, "DATA");
  add_profile(2, 20, 1000.0f, 5000.0f, "DATA");
  korv::set_text(Profile_Store.pattern(2).scattering_variable, "TOF");
  Plot_ReMake();
  EXPECT_EQ(Plot_State.plot_mode, "multi");
  EXPECT_TRUE(Plot_State.mixed_xspace);
  EXPECT_FALSE(enabled(40042));
  EXPECT_FALSE(enabled(40043));
  Set_Mode_Multi(true);
  Plot_ReMake();
  EXPECT_EQ(Plot_State.plot_mode, "multi_log");
  EXPECT_NEAR(Plot_State.plot_ymin, 0.0f, 1e-6f);
  EXPECT_NEAR(Plot_State.plot_ymax, std::log(Plot_State.view_ymax), 1e-5f);
  // Outside the 2-D modes a rebuild keeps the data and the mode.
  Set_Mode_Graph3D();
  Plot_ReMake();
  EXPECT_EQ(Profile_Store.nperfiles, 2);
  EXPECT_EQ(Plot_State.plot_mode, "graph3d");
}

TEST_F(Plot_Window, FocusTakesTheVisiblePointsOnly) {
  add_profile(1, 91, 0.0f, 90.0f, "DATA");
  Diffraction_Pattern& p = Profile_Store.pattern(1);
  for (int i = 1; i <= 91; ++i) p.y(i) = i <= 45 ? 1000.0f : 10.0f + static_cast<float>(i % 3);
  p.y_min = 10.0f;
  p.y_max = 1000.0f;
  Plot_ReMake();
  Plot_State.view_xmin = 50.0f;
  Plot_State.view_xmax = 80.0f;
  Focus_Y_Range();
  EXPECT_NEAR(Plot_State.view_ymax, 12.0f + 0.1f, 1e-4f);
  EXPECT_NEAR(Plot_State.view_ymin, 10.0f - 0.1f, 1e-4f);
  // A window without points leaves the view alone.
  Plot_State.view_xmin = 200.0f;
  Plot_State.view_xmax = 300.0f;
  Focus_Y_Range();
  EXPECT_NEAR(Plot_State.view_ymax, 12.1f, 1e-4f);
}

}  // namespace curvidex_plot_state_test
