// The point modes scripted on the recording backend: the clicked points as
// a pattern and a list, the frame's edge, the integration limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_frame.h"
#include "curvidex_log.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_point_modes.h"
#include "korv_gui.h"

namespace curvidex_point_modes_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

struct CurvidexPointModes : ::testing::Test {
  curvidex_params p = small_state(4, 200);
  Plot_Settings_Type s;
  Point_Mode_Hooks hooks;
  std::vector<std::pair<int, int>> integrations;
  int redraws = 0;
  void start(const std::string& script) {
    gui::init_gui(gui::recording_backend(script));
    // The program's resources, for the icon beside them.
    gui::ResourceSet res;
    std::string error;
    ASSERT_TRUE(gui::resource_load(CURVIDEX_CLASSIC_RES, res, error)) << error;
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    // X 0..100 by 1, Y 0..100: the frame 120..680 by 90..510 pixels, 5.6
    // pixels an X unit.
    std::vector<float> x, y;
    for (int j = 0; j <= 100; ++j) x.push_back(j), y.push_back(j % 2 ? 100.0f : 0.0f);
    put_pattern(p, 1, x, y);
    hooks.mouse.redraw = [this] {
      ++redraws;
      dessin(p, s, Plot_Canvas{}, Redraw_Hooks{[this](curvidex_params&) { install_mouse_mode(p, s, Plot_Canvas{}, hooks); }});
    };
    hooks.integrate = [this](int a, int b) { integrations.push_back({a, b}); };
    hooks.mouse.redraw();
  }
  void TearDown() override {
    gui::resource_use(gui::ResourceSet{});
    gui::finish_gui();
    gui::callbacks_clear();
  }
};

TEST_F(CurvidexPointModes, BackgroundPointsBecomeAPatternAndAList) {
  p.state.modes.background_mode = true;
  // Pixel 120 is the frame's left edge, 119 one pixel out, 680 the right edge.
  start("click 120 300\nclick 119 300\nclick 400 510\nclick 680 90\nclick 681 300\ndown 3 400 300\nup 3 400 300\n");
  gui::serve_callback_loop();
  EXPECT_EQ(p.state.modes.nb_background_points, 3);
  EXPECT_EQ(p.state.selection.nb_patterns, 2);
  EXPECT_EQ(p.store.data_file_features(2).short_name, "background_points");
  EXPECT_EQ(p.store.pattern_features(2).marker, 5);
  EXPECT_EQ(p.store.pattern_features(2).colour, 128 * 256);
  ASSERT_EQ(p.plot.background_x.size(), 3u);
  EXPECT_NEAR(p.plot.background_x[0], 0.0f, 1e-4f);
  EXPECT_NEAR(p.plot.background_x[1], 50.0f, 1e-4f);  // click order kept
  EXPECT_NEAR(p.plot.background_y[1], 0.0f, 1e-4f);
  EXPECT_NEAR(p.plot.background_x[2], 100.0f, 1e-4f);
  EXPECT_NEAR(p.plot.background_y[2], 100.0f, 1e-4f);
  EXPECT_FALSE(p.state.modes.background_mode);
  // The list window: numbered lines.
  ASSERT_GE(p.plot.background_window, 0);
  const std::string text = gui::line_window_text(p.plot.background_window);
  EXPECT_NE(text.find("      1       0.00000      50.00000"), std::string::npos) << text;
  EXPECT_NE(text.find("      3     100.0000"), std::string::npos) << text;
  EXPECT_EQ(std::filesystem::path(gui::find_window(p.plot.background_window)->icon).filename(), "curvidex_icon.png");
  // The points were painted in their colour over the plot.
  gui::Image im;
  ASSERT_TRUE(gui::window_image(0, im));
  // (The last redraw took X and Y up to 100.00001: axes 0..110.)
  const int cx = static_cast<int>(window_x(p, 50.0f) * 800), cy = static_cast<int>(window_y(p, 0.0f) * 600);
  int green = 0;
  for (int yy = cy - 4; yy <= cy; ++yy)
    for (int xx = cx - 4; xx <= cx + 4; ++xx) green += im.at(xx, yy) == 128 * 256;
  EXPECT_GT(green, 10);
  // The cross while the mode picked points, the arrow of the zoom after it.
  const std::string log = gui::recording_log();
  const size_t cross = log.find("window 0 cursor cross\n"), arrow = log.find("window 0 cursor arrow\n");
  EXPECT_NE(cross, std::string::npos);
  EXPECT_NE(arrow, std::string::npos);
  EXPECT_LT(cross, arrow);
  EXPECT_LT(cross, log.find("click 120 300"));
  EXPECT_EQ(gui::find_window(0)->cursor, gui::CursorShape::Arrow);
}

TEST_F(CurvidexPointModes, SelectionLinesCarryNoNumber) {
  p.state.modes.points_mode = true;
  start("click 400 300\ndown 3 400 300\nup 3 400 300\n");
  gui::serve_callback_loop();
  ASSERT_EQ(p.plot.selected_x.size(), 1u);
  EXPECT_EQ(gui::line_window_text(p.plot.selection_window), "      50.00000      50.00000");
  EXPECT_EQ(std::filesystem::path(gui::find_window(p.plot.selection_window)->icon).filename(), "curvidex_icon.png");
  EXPECT_EQ(p.store.pattern_features(2).style, 4);
}

TEST_F(CurvidexPointModes, IntegrationLimitsEitherWay) {
  p.state.modes.integration_mode = true;
  // X 40.5 and 60.5 (pixels 346.8 and 458.8), left to right then right to
  // left: both give the points 41 (X 40) to 62 (X 61).
  start("click 347 300\nclick 459 200\nclick 459 200\nclick 347 300\ndown 3 10 10\nup 3 10 10\n");
  gui::serve_callback_loop();
  ASSERT_EQ(integrations.size(), 2u);
  EXPECT_EQ(integrations[0], std::make_pair(41, 62));
  EXPECT_EQ(integrations[1], integrations[0]);
  // The limits on data X values at the clicked heights (Y 50 and 150/7*... ).
  EXPECT_FLOAT_EQ(p.store.X(1, 2), 40.0f);
  EXPECT_FLOAT_EQ(p.store.X(2, 2), 61.0f);
  EXPECT_NEAR(p.store.Y(1, 2), 50.0f, 0.2f);
  EXPECT_FALSE(p.state.modes.integration_mode);
  EXPECT_EQ(p.plot.nb_added_patterns, 0);
  // Limits beyond the data stay on the pattern's points.
  EXPECT_EQ(first_point_beyond(p, 1, 500.0f), 101);
  EXPECT_EQ(last_point_not_beyond(p, 1, -5.0f), 1);
}

// Each mode puts its three-field mouse help into the status bar; the right
// click that ends it gives back the six fields of the plot (date, clock,
// locks, cursor X and Y).
TEST_F(CurvidexPointModes, RightClickGivesBackTheGeneralStatusBar) {
  struct Case {
    const char* mode;
    bool Mode_State::*flag;
  };
  const Case cases[] = {{"background", &Mode_State::background_mode},
                        {"selection", &Mode_State::points_mode},
                        {"integration", &Mode_State::integration_mode}};
  for (const Case& c : cases) {
    p = small_state(4, 200);
    p.state.modes.*c.flag = true;
    new_status(p);
    ASSERT_EQ(p.window.status_item_count, 3) << c.mode;
    start("click 400 300\ndown 3 400 300\nup 3 400 300\n");
    gui::serve_callback_loop();
    EXPECT_FALSE(p.state.modes.*c.flag) << c.mode;
    EXPECT_EQ(p.window.status_item_count, 6) << c.mode;
    EXPECT_EQ(p.window.status_items[0].style, gui::status_date) << c.mode;
    EXPECT_NE(p.window.status_items[0].text, "Mouse: Left : select point / Right: Valid & exit") << c.mode;
    TearDown();
  }
}

}  // namespace curvidex_point_modes_test
