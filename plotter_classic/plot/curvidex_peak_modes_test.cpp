// The peak add and remove modes scripted on the recording backend: the
// edited list sorted by X, the mean background of added peaks, removal by
// the cursor's X, the emptied list pattern dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_frame.h"
#include "curvidex_peak_modes.h"
#include "curvidex_plot_test_state.h"
#include "korv_gui.h"

namespace curvidex_peak_modes_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

struct CurvidexPeakModes : ::testing::Test {
  curvidex_params p = small_state(4, 200);
  Plot_Settings_Type s;
  Peak_Mode_Hooks hooks;
  std::vector<std::pair<float, float>> fit;
  int fit_count = -1;
  void start(const std::string& script, bool add) {
    gui::init_gui(gui::recording_backend(script));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    // The data X 0..100 (frame pixels 120..680: 5.6 pixels an X unit) and
    // a search's peaks at 20, 40, 40.3 and 60 as pattern 2.
    std::vector<float> x, y;
    for (int j = 0; j <= 100; ++j) x.push_back(j), y.push_back(j);
    put_pattern(p, 1, x, y);
    put_pattern(p, 2, {20.0f, 40.0f, 40.3f, 60.0f}, {30.0f, 50.0f, 52.0f, 70.0f});
    p.state.modes.peak_list_active = true;
    p.plot.peak_list_from_search = true;
    p.plot.peak_position = {20.0f, 40.0f, 40.3f, 60.0f};
    p.plot.peak_intensity = {30.0f, 50.0f, 52.0f, 70.0f};
    p.plot.peak_background = {2.0f, 4.0f, 6.0f, 8.0f};
    p.plot.nb_fit_peaks = 4;
    hooks.fit_peak = [this](int j, float pos, float in) {
      if (static_cast<int>(fit.size()) < j) fit.resize(static_cast<size_t>(j));
      fit[static_cast<size_t>(j - 1)] = {pos, in};
    };
    hooks.fit_peak_count = [this](int n) { fit_count = n; };
    hooks.mouse.redraw = [this, add] {
      dessin(p, s, Plot_Canvas{}, Redraw_Hooks{[this, add](curvidex_params&) {
               const int mask = gui::mouse_click | gui::mouse_right_click | gui::mouse_moved;
               if (add && p.state.modes.add_peaks_mode)
                 gui::mouse_watch(0, mask, [this](const gui::MouseEvent& e) { add_peaks_proc(p, s, Plot_Canvas{}, e, hooks); });
               if (!add && p.state.modes.remove_peaks_mode)
                 gui::mouse_watch(0, mask, [this](const gui::MouseEvent& e) { remove_peaks_proc(p, s, Plot_Canvas{}, e, hooks); });
             }});
    };
    hooks.mouse.redraw();
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
  }
};

TEST_F(CurvidexPeakModes, AddedPeaksJoinTheSortedList) {
  p.state.modes.add_peaks_mode = true;
  // Pixel 176: X 10; pixel 400: X 50.
  start("click 176 300\nclick 400 200\ndown 3 400 300\nup 3 400 300\n", true);
  // The list pattern drawn in other colours than its settings give it.
  p.store.pattern_features_in_setting_file(2) = Pattern_Features_Type{32768, 1, 0.0f, 4, 1};
  p.store.pattern_features(2) = Pattern_Features_Type{99, 3, 2.0f, 1, 1};
  gui::serve_callback_loop();
  // A click puts the list pattern back in the look of its settings.
  EXPECT_EQ(p.store.pattern_features(2), (Pattern_Features_Type{32768, 1, 0.0f, 4, 1}));
  EXPECT_FALSE(p.state.modes.add_peaks_mode);
  ASSERT_EQ(p.plot.peak_position.size(), 6u);
  EXPECT_NEAR(p.plot.peak_position[0], 10.0f, 1e-4f);  // the new point first
  EXPECT_NEAR(p.plot.peak_position[4], 50.0f, 1e-4f);  // 10, 20, 40, 40.3, 50, 60
  // The added peaks take the mean background of the old ones: 5.
  EXPECT_FLOAT_EQ(p.plot.peak_background[0], 5.0f);
  EXPECT_FLOAT_EQ(p.plot.peak_background[1], 2.0f);
  // Pattern 2 holds the sorted list; the fitting model got both peaks.
  EXPECT_EQ(p.store.nombre_de_points(2), 6);
  EXPECT_NEAR(p.store.X(1, 2), 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(p.store.X(2, 2), 20.0f);
  EXPECT_EQ(fit_count, 6);
  ASSERT_EQ(fit.size(), 6u);
  EXPECT_NEAR(fit[4].first, 10.0f, 1e-4f);
  EXPECT_EQ(p.plot.nb_added_patterns, 0);
  const std::string text = gui::line_window_text(p.plot.peaks_window);
  EXPECT_EQ(text.substr(0, 55), "\n! peak    peak_position   peak_intensity   background\n");
  EXPECT_NE(text.find("\n    1      10.00000      50.00000       5.00000\n"), std::string::npos) << text;
}

TEST_F(CurvidexPeakModes, RemovalByTheCursorsX) {
  p.state.modes.remove_peaks_mode = true;
  // X 40.15 (pixel 344.84): 40 and 40.3 both within 0.0035 of the window
  // (0.5 X units); a second click there removes nothing more.
  start("click 345 300\nclick 345 300\ndown 3 400 300\nup 3 400 300\n", false);
  gui::serve_callback_loop();
  EXPECT_FALSE(p.state.modes.remove_peaks_mode);
  ASSERT_EQ(p.plot.peak_position.size(), 2u);
  EXPECT_FLOAT_EQ(p.plot.peak_position[0], 20.0f);
  EXPECT_FLOAT_EQ(p.plot.peak_position[1], 60.0f);
  EXPECT_FLOAT_EQ(p.plot.peak_background[1], 8.0f);  // each keeps its background
  EXPECT_EQ(p.store.nombre_de_points(2), 2);
  EXPECT_EQ(p.state.modes.nb_selected_points, 2);
  EXPECT_EQ(fit_count, 2);
  // The kept peaks of a search list are drawn as red vertical bars.
  EXPECT_EQ(p.store.pattern_features(2), (Pattern_Features_Type{255, 1, 0.0f, 4, 1}));
}

// The right button with nothing removed still writes the list again and
// gives the list pattern its look.
TEST_F(CurvidexPeakModes, RemovalOfNothingStillWritesTheList) {
  p.state.modes.remove_peaks_mode = true;
  start("down 3 400 300\nup 3 400 300\n", false);
  p.store.pattern_features(2) = Pattern_Features_Type{99, 3, 2.0f, 1, 1};
  gui::serve_callback_loop();
  EXPECT_FALSE(p.state.modes.remove_peaks_mode);
  EXPECT_EQ(p.store.nombre_de_points(2), 4);
  EXPECT_EQ(fit_count, 4);
  ASSERT_EQ(fit.size(), 4u);
  EXPECT_FLOAT_EQ(fit[3].first, 60.0f);
  EXPECT_EQ(p.store.pattern_features(2), (Pattern_Features_Type{255, 1, 0.0f, 4, 1}));
}

TEST_F(CurvidexPeakModes, RemovalFromAFittingProgramProfile) {
  // Patterns 1-4 of a fitting-program profile and its peaks as pattern 5,
  // marked at Y 9, with their own records of intensity, FWHM and mixing;
  // the peak list of the fixture shown.
  p = small_state(7, 200);
  p.state.modes.remove_peaks_mode = true;
  start("click 344 300\ndown 3 400 300\nup 3 400 300\n", false);
  for (int k = 3; k <= 4; ++k) put_pattern(p, k, {0.0f, 100.0f}, {0.0f, 0.0f});
  put_pattern(p, 5, {20.0f, 40.0f, 60.0f}, {9.0f, 9.0f, 9.0f});
  p.state.kind.fit_profile_file = true;
  p.plot.plv_intensity = {100.0f, 200.0f, 300.0f};
  p.plot.plv_fwhm = {0.1f, 0.2f, 0.3f};
  p.plot.plv_eta = {0.5f, 0.6f, 0.7f};
  gui::serve_callback_loop();
  // Peak 40 gone: the model's peaks take the records' intensities, the
  // records follow the kept peaks, the marks stand on Y 0.
  ASSERT_EQ(fit.size(), 2u);
  EXPECT_EQ(fit[0], (std::pair<float, float>{20.0f, 100.0f}));
  EXPECT_EQ(fit[1], (std::pair<float, float>{60.0f, 300.0f}));
  EXPECT_EQ(p.store.nombre_de_points(5), 2);
  EXPECT_FLOAT_EQ(p.store.X(2, 5), 60.0f);
  EXPECT_FLOAT_EQ(p.store.Y(1, 5), 0.0f);
  EXPECT_FLOAT_EQ(p.store.Y(2, 5), 0.0f);
  EXPECT_EQ(p.plot.plv_intensity, (std::vector<float>{100.0f, 300.0f}));
  EXPECT_EQ(p.plot.plv_fwhm, (std::vector<float>{0.1f, 0.3f}));
  EXPECT_EQ(p.plot.plv_eta, (std::vector<float>{0.5f, 0.7f}));
  EXPECT_EQ(p.plot.peak_intensity, (std::vector<float>{100.0f, 300.0f}));  // the shown list
}

TEST_F(CurvidexPeakModes, AddedPointsJoinTheOpenBackgroundWindow) {
  p.state.modes.add_peaks_mode = true;
  start("click 176 300\nclick 400 200\n", true);
  gui::LineWindowOptions o;
  o.title = "Selected background points";
  p.plot.background_window = gui::line_window_open(o);
  gui::serve_callback_loop();
  // Pixel 176: X 10, pixel 400: X 50; numbered in click order.
  const std::string text = gui::line_window_text(p.plot.background_window);
  EXPECT_NE(text.find("      1      10.00000      50.00000"), std::string::npos) << text;
  EXPECT_NE(text.find("      2      50.00000"), std::string::npos) << text;
}

TEST_F(CurvidexPeakModes, RemovingEveryPointDropsTheListPattern) {
  p.state.modes.remove_peaks_mode = true;
  start("click 232 300\nclick 345 300\nclick 456 300\ndown 3 400 300\nup 3 400 300\n", false);
  gui::serve_callback_loop();
  EXPECT_EQ(p.state.selection.nb_patterns, 1);
  EXPECT_EQ(p.state.modes.nb_selected_points, 0);
  // The list and the fitting peaks stay as they were; no point is left at a
  // far-away X.
  EXPECT_EQ(p.plot.peak_position.size(), 4u);
  EXPECT_EQ(fit_count, -1);
  EXPECT_EQ(p.store.nombre_de_points(2), 0);
  for (int j = 1; j <= 101; ++j) EXPECT_GT(p.store.X(j, 1), -1.0f);
}

}  // namespace curvidex_peak_modes_test
