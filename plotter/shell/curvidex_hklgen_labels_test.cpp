// HKL Gen's ticks of silicon over the LaMnO3 profile on the recording
// backend: each line stands at the reflection's Bragg angle, worked out by
// hand, and the pointer over a line marks it and shows its indices in the
// grey box beside the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_dispatcher.h"
#include "curvidex_hklgen.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_shift.h"
#include "curvidex_point_editing.h"
#include "curvidex_hklgen_dialog.h"
#include "curvidex_exports.h"
#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "curvidex_reflection_search.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"
#include "korv_messages.h"

namespace curvidex_hklgen_labels_test {

using namespace curvidex;
namespace gui = korv::gui;

inline constexpr double Silicon_A = 5.4309;

// Bragg's law for a cubic cell: 2 theta = 2 asin(lambda sqrt(h2 + k2 + l2) / 2a).
double bragg_two_theta(double lambda, int n) { return 2.0 * std::asin(lambda * std::sqrt(n) / (2.0 * Silicon_A)) * 180.0 / M_PI; }

struct HklGen_Labels : curvidex::test::Recording_Window {
  void SetUp() override {
    Recording_Window::SetUp();
    ASSERT_NO_FATAL_FAILURE(curvidex::test::Plot_Profile_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf"));
    HKL_Gen_State = HKL_Gen_State_Type{};
    std::string message;
    ASSERT_TRUE(Set_HKL_Gen_Group("F d -3 m", message)) << message;
    HKL_Gen_State.cell.value = {5.4309f, 5.4309f, 5.4309f, 90, 90, 90};
    const Plot_State_Type& s = Plot_State;
    const korv::Diffraction_Pattern& p = Profile_Store.pattern(1);
    ASSERT_TRUE(Compute_HKL_Ticks({"2theta", s.view_xmin, s.view_xmax, p.conv(1), 0, 0}, &p, message)) << message;
    Set_Edition_Mode(4);
    HKL_Gen_State.dialog_open = true;
    Plot_Current_Mode();
  }
  void TearDown() override {
    HKL_Gen_State = HKL_Gen_State_Type{};
    Recording_Window::TearDown();
  }
  // The index of the tick labelled so, 0 when none is.
  static int tick_of(const std::string& label) {
    for (int i = 0; i < HKL_Gen_State.n_ticks; ++i)
      if (Tick_Label(HKL_Gen_State.ticks[static_cast<size_t>(i)]) == label) return i + 1;
    return 0;
  }
};

TEST_F(HklGen_Labels, TicksAtBraggAnglesAndTheIndicesBesideThePointer) {
  const Plot_State_Type& s = Plot_State;
  const double lambda = Profile_Store.pattern(1).conv(1);
  ASSERT_GT(lambda, 0.5);
  // The face-centred lattice: h, k, l all odd or all even; 200 absent.
  struct Expected {
    const char* label;
    int n;  // h2 + k2 + l2
  };
  int inside = 0;
  for (const Expected e : {Expected{" 1 1 1", 3}, {" 2 2 0", 8}, {" 3 1 1", 11}, {" 4 0 0", 16}, {" 3 3 1", 19}}) {
    const double t = bragg_two_theta(lambda, e.n);
    if (t < s.view_xmin || t > s.view_xmax) continue;
    ++inside;
    const int k = tick_of(e.label);
    ASSERT_GT(k, 0) << e.label << " at " << t;
    EXPECT_NEAR(HKL_Gen_State.ticks[static_cast<size_t>(k - 1)].x, t, 2e-3) << e.label;
  }
  EXPECT_GE(inside, 3);
  EXPECT_EQ(tick_of(" 2 0 0"), 0);
  EXPECT_EQ(tick_of(" 1 0 0"), 0);

  // The pointer below the top of 111's line: the line turns magenta and the
  // box shows " 1 1 1" beside the pointer.
  const int k = tick_of(" 1 1 1");
  ASSERT_GT(k, 0);
  const HKL_Tick_Type& t = HKL_Gen_State.ticks[static_cast<size_t>(k - 1)];
  ASSERT_GT(t.y, s.view_ymin);
  const float x = static_cast<float>(bragg_two_theta(lambda, 3)), y = s.view_ymin + 0.5f * (t.y - s.view_ymin);
  const size_t logged = gui::recording_log().size();
  const gui::Message m = curvidex::test::Pointer_Move_To(x, y);
  Ihand_WinRoot(m);
  const std::string after = gui::recording_log().substr(logged);
  EXPECT_NE(after.find("colour=16711935 style=solid width=3"), std::string::npos) << "the magenta mark\n" << after;
  std::istringstream lines(after);
  std::string line;
  std::vector<std::string> texts;
  while (std::getline(lines, line))
    if (line.find(" text ") != std::string::npos) texts.push_back(line);
  ASSERT_EQ(texts.size(), 1u) << after;
  EXPECT_NE(texts[0].find("\" 1 1 1\""), std::string::npos) << texts[0];
  // The text starts half a character right of the pointer, the row's
  // middle 10 units above it (window units to pixels: 2/3 across, 5/8 up).
  int px = 0, py = 0;
  ASSERT_EQ(std::sscanf(texts[0].c_str() + texts[0].find(" text ") + 6, "%d,%d", &px, &py), 2) << texts[0];
  EXPECT_NEAR(px, (m.gx + 5.0f) * 2.0f / 3.0f, 2.0f);
  EXPECT_NEAR(py, 500.0f - (m.gy + 10.0f) * 5.0f / 8.0f, 4.0f);
  // Along the same line nothing is drawn again; away from it the box goes.
  const size_t again = gui::recording_log().size();
  Ihand_WinRoot(curvidex::test::Pointer_Move_To(x, 0.5f * (y + s.view_ymin)));
  EXPECT_EQ(gui::recording_log().find(" text ", again), std::string::npos);
  Ihand_WinRoot(curvidex::test::Pointer_Move_To(x, s.plot_ymax - 1.0f));
  EXPECT_FALSE(Reflection_Hints.hkl_hint_shown);
}

}  // namespace curvidex_hklgen_labels_test

namespace curvidex_fitting_reset_test {

using namespace curvidex;
namespace gui = korv::gui;

struct Fitting_Reset : curvidex::test::Recording_Window {};

// Profile fitting > Clear all keeps the first profile only, shows no
// refinement profile and closes the scrolling text window; Disabled does
// the last two.
TEST_F(Fitting_Reset, ClearAllAndDisabledEndTheRefinementViewAndTheScrollWindow) {
  for (const int command : {40146, 40099}) {
    SCOPED_TRACE(command);
    ASSERT_NO_FATAL_FAILURE(curvidex::test::Plot_Profile_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf"));
    ASSERT_TRUE(Plot_State.prf_shown);
    Profile_Store.nperfiles = 2;
    Profile_Store.pattern(2) = Profile_Store.pattern(1);
    Profile_Store.profile(2) = Profile_Store.profile(1);
    korv::Write_Scroll_Text("a line of the fit\n");
    const size_t logged = gui::recording_log().size();
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = command;
    Ihand_WinRoot(m);
    const std::string after = gui::recording_log().substr(logged);
    EXPECT_FALSE(Plot_State.prf_shown);
    EXPECT_EQ(Profile_Store.nperfiles, command == 40146 ? 1 : 2);
    EXPECT_NE(after.find("close child"), std::string::npos) << after;
    Clear_All_Profiles();
  }
}

// Emptying the store with nothing loaded still resets what the windows
// show of the profiles and closes their dialogs and the scrolling window.
TEST_F(Fitting_Reset, EmptyingTheStoreResetsTheDisplayAndClosesItsDialogs) {
  Clear_Display_State = Reset_Profile_Display;
  Plot_State_Type& s = Plot_State;
  s.prf_shown = true;
  s.show_ycalc = s.show_difference = s.show_reflections = false;
  s.show_background = true;
  s.view_target_centre = true;
  ASSERT_TRUE(gui::menu_set_checked(40111, true));
  gui::set_status_text(0, 3, "x = 12.5");
  gui::set_status_text(0, 4, "y = 3.0");
  Background_Point_List.count = 5;
  HKL_Gen_State.n_ticks = 3;
  Edition_Choices.peak_insert = Edition_Choices.bgr_delete = true;
  Dispatcher_Flags.quick_view_open = true;
  Plot_Preferences.QuickView_Flag = false;
  s.detector_view_open = true;
  Last_Shift_X = 2.0f;
  Last_Shift_Y = -1.0f;
  ASSERT_TRUE(gui::dialog_load(156));
  HKL_Gen_State.dialog_open = true;
  ASSERT_TRUE(gui::dialog_load(Dlg_ClipBoard));
  clipboard_open = true;
  korv::Write_Scroll_Text("a line\n");
  const size_t logged = gui::recording_log().size();
  Clear_All_Profiles();
  const std::string after = gui::recording_log().substr(logged);
  EXPECT_FALSE(s.prf_shown);
  EXPECT_TRUE(s.show_ycalc && s.show_difference && s.show_reflections);
  EXPECT_TRUE(s.show_background) << "kept";
  EXPECT_FALSE(s.view_target_centre);
  EXPECT_FALSE(gui::find_menu_item(40111)->checked);
  EXPECT_EQ(gui::find_window(0)->status.texts[2], " ");
  EXPECT_EQ(gui::find_window(0)->status.texts[3], " ");
  EXPECT_EQ(Background_Point_List.count, 0);
  EXPECT_EQ(HKL_Gen_State.n_ticks, 0);
  EXPECT_FALSE(Edition_Choices.peak_insert || Edition_Choices.bgr_delete);
  EXPECT_FALSE(Dispatcher_Flags.quick_view_open);
  EXPECT_TRUE(Plot_Preferences.QuickView_Flag);
  EXPECT_FALSE(s.detector_view_open);
  EXPECT_EQ(Last_Shift_X, 0.0f);
  EXPECT_EQ(Last_Shift_Y, 0.0f);
  EXPECT_FALSE(HKL_Gen_State.dialog_open);
  EXPECT_FALSE(gui::dialog_loaded(156));
  EXPECT_FALSE(clipboard_open);
  EXPECT_FALSE(gui::dialog_loaded(Dlg_ClipBoard));
  EXPECT_NE(after.find("close child"), std::string::npos) << after;
  Clear_Display_State = nullptr;
}

}  // namespace curvidex_fitting_reset_test
