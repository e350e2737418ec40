#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_hklgen.h"
#include "curvidex_mouse.h"
#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_redraw.h"
#include "curvidex_reflection_search.h"
#include "korv_gui.h"

namespace curvidex_reflection_search_test {

using namespace curvidex;
namespace gui = korv::gui;

// A refinement profile of its own: reflections at the given positions
// (phase 1), view 0..100 by 0..1000, tick rows 1 and 2 from -40 to -120
// about diff_base -50 (so y -90 .. -170 lies over the ticks).
void Refinement_Profile(const std::vector<float>& positions) {
  Clear_All_Profiles();
  Profile_Store.nperfiles = 1;
  Profile_Store.ProfilePRFactive = 1;
  Profile_Info_Type& info = Profile_Store.profile(1);
  const int n = static_cast<int>(positions.size());
  info.nref = n;
  info.nphases = 2;
  info.refl_pos = korv::Array1<float>(n);
  info.refl_phase = korv::Array1<int>(n);
  info.refl_code = korv::Array1<int>(n);
  info.refl_label = korv::Array1<std::string>(n);
  for (int j = 1; j <= n; ++j) {
    info.refl_pos(j) = positions[static_cast<size_t>(j - 1)];
    info.refl_phase(j) = 1;
    info.refl_label(j) = "  (" + std::to_string(j) + " 0 0)    ";
  }
  Plot_State_Type& s = Plot_State;
  s.view_xmin = 0, s.view_xmax = 100, s.view_ymin = 0, s.view_ymax = 1000;
  s.n_tick_rows = 2;
  s.diff_base = -50;
  s.tick_top[0] = -40, s.tick_bottom[0] = -80, s.tick_top[1] = -80, s.tick_bottom[1] = -120;
  Reflection_Hints = Reflection_Hints_Type{};
}

struct Search_Result {
  bool show = false, erase = false;
  int count = 0;
  Found_List list{};
};
Search_Result prf(float x, float y) {
  Search_Result r;
  Search_PRF_Refl(x, y, r.show, r.erase, r.count, r.list);
  return r;
}
Search_Result hkl(float x, float y) {
  Search_Result r;
  Search_HKLGen_Refl(x, y, r.show, r.erase, r.count, r.list);
  return r;
}

// View 0..100: reach 2 either side, strictly; over the tick rows only.
TEST(SearchPrfRefl, WithinTwoPercentOverTheTickRows) {
  Refinement_Profile({50.0f, 60.0f});
  struct Case {
    float x, y;
    int count;
  };
  for (const Case c : {Case{50.0f, -100.0f, 1}, Case{51.9f, -100.0f, 1}, Case{52.0f, -100.0f, 0},
                       Case{48.0f, -100.0f, 0}, Case{55.0f, -100.0f, 0},
                       Case{50.0f, -90.0f, 1},      // top of the first row
                       Case{50.0f, -170.0f, 1},     // bottom of the last row
                       Case{50.0f, -89.0f, 0},      // above the rows
                       Case{50.0f, -171.0f, 0},     // below them
                       Case{50.0f, 500.0f, 0}, Case{101.0f, -100.0f, 0}}) {
    Reflection_Hints = Reflection_Hints_Type{};
    const Search_Result r = prf(c.x, c.y);
    EXPECT_EQ(r.count, c.count) << c.x << "," << c.y;
    EXPECT_EQ(r.show, c.count > 0) << c.x << "," << c.y;
    if (c.count) {
      EXPECT_EQ(r.list[0], 1);
    }
  }
}

TEST(SearchPrfRefl, AtMostTwentyEightInListOrder) {
  Refinement_Profile(std::vector<float>(40, 30.0f));
  const Search_Result r = prf(30.0f, -100.0f);
  EXPECT_EQ(r.count, Max_Found);
  for (int i = 0; i < Max_Found; ++i) EXPECT_EQ(r.list[static_cast<size_t>(i)], i + 1);
}

// Show when the list changes (also to a shorter one that starts alike),
// erase when the pointer leaves the ticks, nothing while all stays.
TEST(SearchPrfRefl, HintShownOnChangeErasedOnLeaving) {
  Refinement_Profile({10.0f, 11.0f, 12.5f});
  const Reflection_Hints_Type& h = Reflection_Hints;
  Search_Result r = prf(11.0f, -100.0f);
  EXPECT_EQ(r.count, 3);
  EXPECT_TRUE(r.show);
  EXPECT_FALSE(r.erase);
  EXPECT_TRUE(h.prf_hint_shown);
  r = prf(11.1f, -100.0f);
  EXPECT_EQ(r.count, 3);
  EXPECT_FALSE(r.show) << "the same three: no redraw";
  EXPECT_FALSE(r.erase);
  r = prf(10.2f, -100.0f);
  EXPECT_EQ(r.count, 2) << "10 and 11";
  EXPECT_TRUE(r.show) << "shorter list, same start: a change";
  EXPECT_EQ(h.prf_hint_list[2], 0);
  r = prf(30.0f, -100.0f);
  EXPECT_EQ(r.count, 0);
  EXPECT_TRUE(r.erase);
  EXPECT_FALSE(r.show);
  EXPECT_FALSE(h.prf_hint_shown);
  r = prf(30.0f, -100.0f);
  EXPECT_FALSE(r.erase) << "nothing left to erase";
}

// Generated positions: reach 1 % of the view, below the tick's top.
TEST(SearchHklGenRefl, BelowTheTopWithinOnePercent) {
  Refinement_Profile({});
  HKL_Gen_State.ticks.assign(2, HKL_Tick_Type{});
  HKL_Gen_State.ticks[0].x = 40.0f, HKL_Gen_State.ticks[0].y = 300.0f;
  HKL_Gen_State.ticks[1].x = 40.5f, HKL_Gen_State.ticks[1].y = 600.0f;
  HKL_Gen_State.n_ticks = 2;
  struct Case {
    float x, y;
    int count, first;
  };
  for (const Case c : {Case{40.2f, 100.0f, 2, 1}, Case{40.2f, 400.0f, 1, 2}, Case{40.2f, 700.0f, 0, 0},
                       Case{41.0f, 100.0f, 1, 2}, Case{39.0f, 100.0f, 0, 0}, Case{40.2f, -5.0f, 0, 0}}) {
    Reflection_Hints = Reflection_Hints_Type{};
    const Search_Result r = hkl(c.x, c.y);
    EXPECT_EQ(r.count, c.count) << c.x << "," << c.y;
    EXPECT_EQ(r.list[0], c.first) << c.x << "," << c.y;
  }
  HKL_Gen_State.ticks.clear();
  HKL_Gen_State.n_ticks = 0;
}

struct Clipboard_Window : curvidex::test::Recording_Window {
  void SetUp() override {
    Recording_Window::SetUp();
    clipboard_open = false;
    Refinement_Profile({22.95f, 32.61f, 32.7f});
  }
  void TearDown() override {
    gui::dialog_unload(Dlg_ClipBoard);
    clipboard_open = false;
    Recording_Window::TearDown();
  }
  static std::string field() {
    std::string t;
    gui::select_dialog(Dlg_ClipBoard);
    gui::dialog_get_string(ClipBoard_Text, t);
    return t;
  }
  static gui::Message button(int b) {
    gui::Message m;
    m.kind = gui::MessageKind::PushButton;
    m.dialog = Dlg_ClipBoard;
    m.value1 = b;
    return m;
  }
};

TEST_F(Clipboard_Window, EachListingABlockOnTopEndedByDashes) {
  const Found_List two{1, 3};
  ClipBoard_Refl_List(0, two);
  EXPECT_FALSE(clipboard_open) << "nothing to list";
  ClipBoard_Refl_List(2, two);
  ASSERT_TRUE(clipboard_open);
  ASSERT_TRUE(gui::dialog_loaded(Dlg_ClipBoard));
  // the 10-character position, then the label ("  (3 0 0)") at once
  // each block ends with its line of dashes and the line end
  const std::string first = "2)    32.7000  (3 0 0)\r\n1)    22.9500  (1 0 0)\r\n---------\r\n";
  EXPECT_EQ(field(), first);
  const Found_List one{2};
  ClipBoard_Refl_List(1, one);
  EXPECT_EQ(field(), "1)    32.6100  (2 0 0)\r\n---------\r\n" + first);
  // Clear empties it; Close unloads it, and the next listing starts afresh.
  EXPECT_TRUE(Ihand_ClipBoard(button(ClipBoard_Clear)));
  EXPECT_EQ(field(), " ");
  EXPECT_TRUE(Ihand_ClipBoard(button(ClipBoard_Close)));
  EXPECT_FALSE(clipboard_open);
  EXPECT_FALSE(gui::dialog_loaded(Dlg_ClipBoard));
  ClipBoard_Refl_List(1, one);
  EXPECT_EQ(field(), "1)    32.6100  (2 0 0)\r\n---------\r\n");
  gui::Message other = button(ClipBoard_Clear);
  other.dialog = 157;
  EXPECT_FALSE(Ihand_ClipBoard(other)) << "another dialog's message";
}

// Long labels: a listing of 28 reflections of 80-character labels is kept whole.
TEST_F(Clipboard_Window, ALongListingIsKeptWhole) {
  std::vector<float> at(28, 50.0f);
  Refinement_Profile(at);
  Profile_Info_Type& info = Profile_Store.profile(1);
  for (int j = 1; j <= 28; ++j) info.refl_label(j) = std::string(79, 'a' + static_cast<char>(j % 26)) + "z";
  Found_List all{};
  for (int i = 0; i < 28; ++i) all[static_cast<size_t>(i)] = i + 1;
  ClipBoard_Refl_List(28, all);
  const std::string t = field();
  // 9 numbers "i) " and 19 "ii) ", each line 10 + 80 + 2 more, then the dashes and a line end: 2690 characters.
  EXPECT_EQ(t.size(), 9u * 3u + 19u * 4u + 28u * 92u + 9u + 2u);
  EXPECT_EQ(t.rfind("28)    50.0000" + std::string(79, 'c'), 0), 0u) << "the last found first";
  EXPECT_NE(t.find("1)    50.0000" + std::string(79, 'b') + "z\r\n---------"), std::string::npos);
}

// The LaMnO3 profile with live reflections: a move over a tick marks it in
// red beside a grey box, leaving erases the marks, a click lists it.
TEST_F(Clipboard_Window, LiveHintsAndClickOnTheLamno3Ticks) {
  Clear_All_Profiles();
  Set_Mode_None();
  Open_Prf_File(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf");
  ASSERT_EQ(Profile_Store.nperfiles, 1);
  Plot_ReMake();
  Plot_Preferences.Live_Reflections = true;
  const Plot_State_Type& s = Plot_State;
  ASSERT_TRUE(s.prf_shown);
  const Profile_Info_Type& info = Profile_Store.profile(1);
  int r = 0;
  for (int j = 1; j <= info.nref && !r; ++j)
    if (info.refl_phase(j) == 1 && info.refl_pos(j) > s.view_xmin + 0.4f * (s.view_xmax - s.view_xmin)) r = j;
  ASSERT_GT(r, 0);
  const float x = info.refl_pos(r), y = s.diff_base + 0.5f * (s.tick_top[0] + s.tick_bottom[0]);
  auto message = [&](gui::MessageKind k, int b, float ux, float uy) {
    gui::Message m;
    m.kind = k;
    m.value1 = b;
    m.gx = 180.0f + (ux - s.plot_xmin) / (s.plot_xmax - s.plot_xmin) * 840.0f;
    m.gy = 120.0f + (uy - s.plot_ymin) / (s.plot_ymax - s.plot_ymin) * 560.0f;
    return m;
  };
  gui::Image plain, marked, left;
  ASSERT_TRUE(gui::window_image(0, plain));
  MouseMovement_graph2d(message(gui::MessageKind::MouseMove, 0, x, y));
  ASSERT_TRUE(Reflection_Hints.prf_hint_shown);
  EXPECT_EQ(Reflection_Hints.prf_hint_list[0] > 0, true);
  ASSERT_TRUE(gui::window_image(0, marked));
  int red = 0, grey = 0;
  for (size_t k = 0; k < plain.pixels.size(); ++k) {
    if (plain.pixels[k] == marked.pixels[k]) continue;
    red += marked.pixels[k] == 255;
    grey += marked.pixels[k] == 220 + 256 * 220 + 65536 * 220;
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(grey, 200);
  MouseMovement_graph2d(message(gui::MessageKind::MouseMove, 0, x, s.plot_ymax - 1.0f));
  EXPECT_FALSE(Reflection_Hints.prf_hint_shown);
  ASSERT_TRUE(gui::window_image(0, left));
  EXPECT_EQ(left.pixels, plain.pixels) << "the saved picture back";
  // Back over the tick, and a click: the clipboard lists what the hint shows.
  MouseMovement_graph2d(message(gui::MessageKind::MouseMove, 0, x, y));
  MouseMovement_graph2d(message(gui::MessageKind::MouseDown, 1, x, y));
  MouseMovement_graph2d(message(gui::MessageKind::MouseUp, 1, x, y));
  ASSERT_TRUE(clipboard_open);
  const std::string t = field();
  std::string label = info.refl_label(r);
  label.erase(label.find_last_not_of(' ') + 1);
  EXPECT_NE(t.find(label), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 11), "---------\r\n");
  EXPECT_FLOAT_EQ(s.view_xmin, s.plot_xmin) << "a click, no zoom";
}

}  // namespace curvidex_reflection_search_test
