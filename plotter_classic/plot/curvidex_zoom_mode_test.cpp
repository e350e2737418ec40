// The zoom mode scripted on the recording backend: boxes drawn either way,
// the right click home, the cursor read-out by hand calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_zoom_mode.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_dessin.h"
#include "curvidex_log.h"
#include "curvidex_peak_modes.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"

namespace curvidex_zoom_mode_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

struct CurvidexMouse : ::testing::Test {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  std::map<int, std::string> status;
  int redraws = 0;
  Mouse_Hooks hooks;
  void start(const std::string& script) {
    gui::init_gui(gui::recording_backend(script));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    // X 0..100, Y 0..100: the frame 120..680 by 90..510 pixels.
    put_pattern(p, 1, {0.0f, 50.0f, 100.0f}, {0.0f, 100.0f, 50.0f});
    hooks.redraw = [this] {
      ++redraws;
      dessin(p, s, Plot_Canvas{}, Redraw_Hooks{[this](curvidex_params&) { install_mouse_zoom(p, s, 0, hooks); }});
    };
    hooks.status = [this](int f, const std::string& t) { status[f] = t; };
    hooks.redraw();
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
  }
};

TEST_F(CurvidexMouse, BoxesEitherWayZoomAlikeAndRightClickGoesHome) {
  // Pixels 260..540 by 150..450: portions 0.325..0.675 by 0.25..0.75, so
  // X (0.325 - 0.15) / 0.007 = 25 .. 75 and Y (0.85 - 0.75) / 0.007 = 14.29 .. 85.71.
  start("drag 260 150 540 450\n");
  gui::serve_callback_loop();
  ASSERT_EQ(redraws, 2);
  const View_State& v = p.state.view;
  EXPECT_TRUE(v.zoom_range_set);
  EXPECT_NEAR(v.view_x_min, 25.0f, 1e-3f);
  EXPECT_NEAR(v.view_x_max, 75.0f, 1e-3f);
  EXPECT_NEAR(v.view_y_min, 100.0f / 7.0f, 1e-3f);
  EXPECT_NEAR(v.view_y_max, 600.0f / 7.0f, 1e-3f);
  const float x0 = v.view_x_min, y1 = v.view_y_max;
  TearDown();
  p = small_state();
  redraws = 0;
  start("drag 540 450 260 150\n");
  gui::serve_callback_loop();
  EXPECT_FLOAT_EQ(p.state.view.view_x_min, x0);
  EXPECT_FLOAT_EQ(p.state.view.view_y_max, y1);
  // The zoomed redraw keeps the limits; a right click returns to the data.
  TearDown();
  p = small_state();
  redraws = 0;
  start("drag 260 150 540 450\ndown 3 400 300\nup 3 400 300\n");
  gui::serve_callback_loop();
  EXPECT_EQ(redraws, 3);
  EXPECT_FALSE(p.state.view.zoom_range_set);
  EXPECT_FLOAT_EQ(p.state.view.view_x_min, 0.0f);
  EXPECT_FLOAT_EQ(p.state.view.view_x_max, 100.0f);
  EXPECT_FLOAT_EQ(p.plot.axis_x1, 100.0f);
  // The right click also puts back the six fields of the status bar.
  TearDown();
  p = small_state();
  new_status(p);
  start("down 3 400 300\nup 3 400 300\n");
  gui::serve_callback_loop();
  EXPECT_EQ(p.window.status_item_count, 6);
  EXPECT_EQ(p.window.status_items[1].style, gui::status_clock);
}

TEST_F(CurvidexMouse, CursorReadOut) {
  start("move 400 300\nmove 10 10\n");
  gui::serve_callback_loop();
  // The last move lies outside the frame: no values.
  EXPECT_EQ(status[2], "X = ");
  EXPECT_EQ(status[3], "Y = ");
  std::string x, y;
  // Pixel 400, 300: X (0.5 - 0.15) / 0.007 = 50, Y (0.85 - 0.5) / 0.007 = 50.
  cursor_texts(p, 0.5f, 0.5f, x, y);
  EXPECT_EQ(x, "X =     50.00000");
  EXPECT_EQ(y, "Y =       50.000");  // 12 characters, 5 significant digits
  // Trailing zeros stay among the five digits, in the linear, square-root
  // (I = Y^2) and log (I = e^Y) scales: Y 12.5, I 156.25 or e^12.5 = 268337.
  const struct {
    bool sqrt, log;
    const char* text;
  } scales[] = {{false, false, "Y =       12.500"},
                {true, false, "Y =       12.500 / I =       156.25"},
                {false, true, "Y =       12.500 / I =   2.6834E+05"}};
  for (const auto& c : scales) {
    p.state.y_scale.y_linear = !c.sqrt && !c.log;
    p.state.y_scale.y_sqrt = c.sqrt;
    p.state.y_scale.y_log = c.log;
    float w = 0;
    get_coord_pixel(p, 'Y', 12.5f, w);
    cursor_texts(p, 0.5f, w, x, y);
    EXPECT_EQ(y, c.text);
  }
  p.state.y_scale.y_linear = true;
  p.state.y_scale.y_sqrt = p.state.y_scale.y_log = false;
  // 2 theta with a known wavelength: at X 0.05 d is shown as 99.
  p.plot.wavelength_known = true;
  p.plot.display_wavelength = 1.5406f;
  float u = 0;
  get_coord_pixel(p, 'X', 0.05f, u);
  cursor_texts(p, u, 0.5f, x, y);
  EXPECT_EQ(x.substr(0, 6), "2Th = ");
  EXPECT_NE(x.find("[d=  99.00000 A (wl =    1.54060 A)]"), std::string::npos) << x;
  // 2 theta 30: d = 1.5406 / (2 sin 15 deg) = 2.97621.
  get_coord_pixel(p, 'X', 30.0f, u);
  cursor_texts(p, u, 0.5f, x, y);
  EXPECT_NE(x.find("[d=   2.97621 A"), std::string::npos) << x;
  // A log scale: Y 2 is an intensity e^2 = 7.3891.
  p.state.y_scale.y_linear = false, p.state.y_scale.y_log = true;
  float v = 0;
  get_coord_pixel(p, 'Y', 2.0f, v);
  cursor_texts(p, 0.5f, v, x, y);
  EXPECT_NE(y.find(" / I =       7.3891"), std::string::npos) << y;
  // Six fields: X and Y go to 5 and 6.
  p.plot.status_field_count = 6;
  affichage_coordonnees(p, 0.5f, 0.5f, hooks);
  EXPECT_EQ(status[5].substr(0, 6), "2Th = ");
  EXPECT_EQ(status[6].substr(0, 4), "Y = ");
  // The program's texts are in its code page (the degree sign one byte);
  // what reaches the screen, the read-out drawn in the frame and the status
  // bar, is UTF-8, or the window would show a replacement mark.
  EXPECT_NE(status[5].find(" (\xB0)"), std::string::npos) << status[5];
  p.window.main_window = 0;
  p.window.status_item_count = 1;
  p.window.status_items[0] = Status_Item{};
  p.window.status_items[0].width = 1.0f;
  p.window.status_items[0].style = gui::status_plain;
  p.window.status_items[0].text = status[5];
  show_status_bar(p);
  const std::string log = gui::recording_log();
  EXPECT_NE(log.find("(\u00B0)  [d="), std::string::npos) << log;
  EXPECT_EQ(log.find("(\xB0)"), std::string::npos) << log;
}

TEST_F(CurvidexMouse, ConversionsRoundTripAndClampY) {
  start("");
  for (float x : {0.0f, 12.5f, 99.0f}) {
    float u = 0, back = 0;
    get_coord_pixel(p, 'X', x, u);
    get_position_curseur(p, 'X', u, back);
    EXPECT_NEAR(back, x, 1e-4f);
  }
  float v = 0;
  get_coord_pixel(p, 'Y', 150.0f, v);
  EXPECT_FLOAT_EQ(v, p.plot.frame_top);
  get_coord_pixel(p, 'Y', -20.0f, v);
  EXPECT_FLOAT_EQ(v, p.plot.frame_bottom);
  float u = 0;
  get_coord_pixel(p, 'X', 120.0f, u);
  EXPECT_GT(u, p.plot.frame_right);  // X not limited
  float keep = 7.0f;
  get_position_curseur(p, 'Z', 0.5f, keep);
  EXPECT_FLOAT_EQ(keep, 7.0f);
}

TEST_F(CurvidexMouse, LockedCursorFollowsThePoints) {
  start("");
  s.locked_cursor = true;
  p.plot.nb_file_entries = 1;
  p.plot.wavelength_known = true;
  p.plot.display_wavelength = 1.5406f;
  // Points inside the frame: X 20..80 and Y 30..46 (graduations by 10 and 2).
  put_pattern(p, 1, {20.0f, 35.0f, 50.0f, 80.0f}, {30.0f, 40.0f, 45.0f, 35.0f});
  hooks.redraw();
  // A quarter of the X tolerance is 0.000875 of the window (0.075 X units).
  float u = 0;
  get_coord_pixel(p, 'X', 35.0f, u);
  p.store.wavelength(1) = 1.5406f;
  p.arith.wavelength_ok = false;
  EXPECT_TRUE(locked_cursor_routine(p, s, Plot_Canvas{}, u + 0.0008f, hooks));
  EXPECT_FLOAT_EQ(p.store.X(1, 2), 35.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 2), 40.0f);
  // The mark's pattern has the data's wavelength, available to conversions.
  EXPECT_FLOAT_EQ(p.store.wavelength(2), 1.5406f);
  EXPECT_TRUE(p.arith.wavelength_ok);
  // X in F12.5 also for 2theta data of a known wavelength, Y in G12.5.
  EXPECT_EQ(status[2], "X = 35.00000");
  EXPECT_EQ(status[3], "Y = 40.000");
  // Between points the mark stays.
  EXPECT_FALSE(locked_cursor_routine(p, s, Plot_Canvas{}, u + 0.01f, hooks));
  EXPECT_FLOAT_EQ(p.store.X(1, 2), 35.0f);
  ASSERT_EQ(p.plot.highlight_x.size(), 1u);
  // The zoom mode's move takes it to the next point.
  gui::MouseEvent e;
  e.kind = gui::mouse_moved;
  get_coord_pixel(p, 'X', 50.0f, e.x);
  e.y = 0.5f;
  mouse_zoom(p, s, e, hooks);
  EXPECT_FLOAT_EQ(p.store.X(1, 2), 50.0f);
  EXPECT_FLOAT_EQ(p.plot.highlight_x[0], 50.0f);
}

// The marks remembered (every one, as the reflections under the cursor
// leave them) are put back as the last pattern draws its points: its
// colour at each of them, none in the active pattern's colour.
TEST_F(CurvidexMouse, LockedCursorPutsBackEveryMarkAsTheLastPattern) {
  start("");
  s.locked_cursor = true;
  p.plot.nb_file_entries = 1;
  put_pattern(p, 1, {20.0f, 35.0f, 50.0f, 80.0f}, {30.0f, 40.0f, 45.0f, 35.0f});
  put_pattern(p, 2, {20.0f, 80.0f}, {32.0f, 34.0f});
  p.state.selection.chosen_curve = p.state.selection.selected_pattern = 1;
  p.store.pattern_features(1).colour = 65536 * 255;
  p.store.pattern_features(2).colour = 32768;
  p.store.pattern_features(2).marker = 6;
  hooks.redraw();
  const int active = plot_features_of(p, 1).colour, last = plot_features_of(p, 2).colour;
  ASSERT_NE(active, last);
  p.plot.highlight_x = {20.0f, 50.0f, 80.0f};
  p.plot.highlight_y = {30.0f, 45.0f, 35.0f};
  const size_t from = gui::recording_log().size();
  float u = 0;
  get_coord_pixel(p, 'X', 35.0f, u);
  ASSERT_TRUE(locked_cursor_routine(p, s, Plot_Canvas{}, u, hooks));
  std::istringstream lines(gui::recording_log().substr(from));
  int in_last = 0, in_active = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("draw window", 0) != 0) continue;
    auto drawn_in = [&l](int colour) {
      const std::string key = "colour=" + std::to_string(colour);
      const size_t at = l.find(key);
      return at != std::string::npos && (at + key.size() == l.size() || l[at + key.size()] == ' ');
    };
    if (drawn_in(last)) ++in_last;
    if (drawn_in(active)) ++in_active;
  }
  EXPECT_GE(in_last, 3) << gui::recording_log().substr(from);
  EXPECT_EQ(in_active, 0) << gui::recording_log().substr(from);
  ASSERT_EQ(p.plot.highlight_x.size(), 1u);
  EXPECT_FLOAT_EQ(p.plot.highlight_x[0], 35.0f);
}

// The lock's texts in the frame's top-left corner stand on the plot
// background: before each text a box in the plot background colour covers
// its 48-character field, from its top to below its baseline, so that the
// texts of the last lock do not show through the new ones.
TEST_F(CurvidexMouse, LockTextsCoverTheLastOnes) {
  start("");
  s.locked_cursor = true;
  s.background_plot_colour = 0xE0FFFF;
  p.plot.nb_file_entries = 1;
  put_pattern(p, 1, {20.0f, 35.0f, 50.0f, 80.0f}, {30.0f, 40.0f, 45.0f, 35.0f});
  hooks.redraw();
  struct Box {
    int x1, y1, x2, y2;
  };
  struct Case {
    float x;
    const char *x_text, *y_text;
  };
  for (const Case c : {Case{50.0f, "X = 50.00000", "Y = 45.000"}, Case{35.0f, "X = 35.00000", "Y = 40.000"},
                       Case{50.0f, "X = 50.00000", "Y = 45.000"}}) {
    SCOPED_TRACE(c.x_text);
    const size_t from = gui::recording_log().size();
    float u = 0;
    get_coord_pixel(p, 'X', c.x, u);
    ASSERT_TRUE(locked_cursor_routine(p, s, Plot_Canvas{}, u, hooks));
    std::istringstream lines(gui::recording_log().substr(from));
    std::vector<Box> boxes;
    int found = 0;
    for (std::string l; std::getline(lines, l);) {
      Box b{};
      int tx = 0, ty = 0, tw = 0, th = 0;
      if (l.find(" solid colour=" + std::to_string(s.background_plot_colour)) != std::string::npos &&
          std::sscanf(l.c_str(), "draw window 0 rectangle %d,%d %d,%d", &b.x1, &b.y1, &b.x2, &b.y2) == 4)
        boxes.push_back(b);
      const size_t q = l.find('"'), at = l.find("size=");
      if (q == std::string::npos || at == std::string::npos ||
          std::sscanf(l.c_str(), "draw window 0 text %d,%d", &tx, &ty) != 2)
        continue;
      const std::string text = l.substr(q + 1, l.find('"', q + 1) - q - 1);
      if (text != c.x_text && text != c.y_text) continue;
      ASSERT_EQ(std::sscanf(l.c_str() + at, "size=%dx%d", &tw, &th), 2) << l;
      ++found;
      // A box drawn before the text covers the whole field of 48 characters
      // (texts are anchored on their baseline, th pixels high; tw is the
      // character width rounded to a pixel, so 45 of them at the least).
      bool covered = false;
      for (const Box& b : boxes)
        covered = covered || (std::min(b.x1, b.x2) <= tx && std::max(b.x1, b.x2) >= tx + 45 * tw &&
                              std::min(b.y1, b.y2) <= ty - th + 1 && std::max(b.y1, b.y2) >= ty);
      EXPECT_TRUE(covered) << l;
    }
    EXPECT_EQ(found, 2);
  }
}

// Text marked in the text windows goes to the clipboard and the mark is
// removed, window by window; a box dragged on the plot meanwhile still
// zooms and copies nothing.
TEST_F(CurvidexMouse, MarkedTextOfTheTextWindowsGoesToTheClipboard) {
  start("mark @1 \"    1      25.00000\"\n"
        "drag 260 150 540 450\n"
        "mark @2 \"peak_position\"\n");
  watch_text_marking();
  p.plot.background_x = {25.0f, 75.0f};
  p.plot.background_y = {10.0f, 20.0f};
  write_background_window(p, 2);
  p.plot.selected_x = {50.0f};
  p.plot.selected_y = {100.0f};
  write_selected_points_window(p, 1);
  ASSERT_NE(gui::find_window(1), nullptr);
  ASSERT_NE(gui::find_window(2), nullptr);
  gui::serve_callback_loop();
  EXPECT_EQ(redraws, 2);
  EXPECT_NEAR(p.state.view.view_x_min, 25.0f, 1e-3f);
  EXPECT_EQ(gui::clipboard_text(), "peak_position");
  EXPECT_TRUE(gui::window_marked_text(1).empty());
  EXPECT_TRUE(gui::window_marked_text(2).empty());
  const std::string& log = gui::recording_log();
  const size_t first = log.find("clipboard \"    1      25.00000\"");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t unmark1 = log.find("unmark @1", first);
  ASSERT_NE(unmark1, std::string::npos) << log;
  const size_t second = log.find("clipboard \"peak_position\"", unmark1);
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_NE(log.find("unmark @2", second), std::string::npos) << log;
  EXPECT_EQ(log.find("clipboard", first + 1), second) << log;  // the drag put nothing there
}

}  // namespace curvidex_zoom_mode_test
