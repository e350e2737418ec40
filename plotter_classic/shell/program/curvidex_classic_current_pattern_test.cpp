// The commands that work on one pattern take the current one: two scans
// loaded, the second browsed to, and each command's result read against
// the second scan's own peak and range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "curvidex_background.h"
#include "curvidex_classic_test_session.h"
#include "curvidex_dessin.h"
#include "curvidex_filters.h"
#include "curvidex_peak_search.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_readers.h"
#include "curvidex_reflection_texts.h"
#include "curvidex_rescale.h"
#include "curvidex_zoom_mode.h"
#include "korv_gui.h"
#include "korv_test_files.h"

namespace curvidex_classic_current_pattern_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

// A Gaussian peak of height h at c (standard deviation 0.15) on a flat
// background b, 401 points of step 0.05 from x0.
void put_scan(curvidex_params& p, int k, float x0, float c, float h, float b) {
  for (int i = 1; i <= 401; ++i) {
    const float x = x0 + 0.05f * static_cast<float>(i - 1);
    p.store.X(i, k) = x;
    p.store.Y(i, k) = b + h * std::exp(-0.5f * (x - c) * (x - c) / 0.0225f);
  }
  p.store.nombre_de_points(k) = 401;
  p.store.trace_pattern(k) = 1;
  p.store.wavelength(k) = 1.5406f;
}

// The X of the largest Y of pattern k.
float x_of_top(const curvidex_params& p, int k) {
  int top = 1;
  for (int i = 2; i <= p.store.nombre_de_points(k); ++i)
    if (p.store.Y(i, k) > p.store.Y(top, k)) top = i;
  return p.store.X(top, k);
}

struct CurvidexCurrentPattern : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_current_pattern"};
  curvidex_params p = small_state(6, 1000);
  Plot_Settings_Type s;
  std::map<int, std::string> status;
  Mouse_Hooks hooks;
  void SetUp() override {
    ASSERT_EQ(allocate_tmp_arrays(p), "");
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    // Scan 1: 20-40 degrees, its peak at 30; scan 2: 24-44, its peak at 35.
    put_scan(p, 1, 20.0f, 30.0f, 1000.0f, 100.0f);
    put_scan(p, 2, 24.0f, 35.0f, 500.0f, 50.0f);
    p.store.data_file_features(1).full_path = (dir.path / "scan1.dat").string();
    p.store.data_file_features(2).full_path = (dir.path / "scan2.dat").string();
    p.state.selection.nb_patterns = 2;
    p.state.selection.selected_pattern = 1;
    p.state.selection.room_for_pattern = true;
    // The browsing of the scans: one step forward shows the second alone.
    p.readers.scan_replot = true;
    plot_another_hkl(p, s, Reader_Callbacks{}, 1);
    hooks.redraw = [this] { dessin(p, s, Plot_Canvas{}, Redraw_Hooks{}); };
    hooks.status = [this](int f, const std::string& t) { status[f] = t; };
    hooks.redraw();
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
  }
};

TEST_F(CurvidexCurrentPattern, EachCommandWorksOnTheBrowsedScan) {
  ASSERT_EQ(p.state.selection.selected_pattern, 2);
  const auto one = [](const std::string&, int& v) { return v = 1, true; };
  const auto five = [](const std::string&, int& v) { return v = 5, true; };
  // A slot computed from scan 2 has its 401 X from 24 and its top at 35.
  const auto from_scan_2 = [](const curvidex_params& q, int slot) {
    EXPECT_EQ(q.store.nombre_de_points(slot), 401);
    EXPECT_FLOAT_EQ(q.store.X(1, slot), 24.0f);
    EXPECT_FLOAT_EQ(q.store.X(401, slot), q.store.X(401, 2));
  };
  const struct {
    const char* command;
    std::function<bool(curvidex_params&)> run;
    std::function<void(const curvidex_params&)> check;
  } cases[] = {
      {"smoothing", [&](curvidex_params& q) { int n = 1; return calcul_smoothing(q, n, one, {}); },
       [&](const curvidex_params& q) {
         from_scan_2(q, 3);
         EXPECT_NEAR(x_of_top(q, 3), 35.0f, 0.01f);
       }},
      {"Fourier filtering", [&](curvidex_params& q) { int w = 5; return calcul_fourier_filtering(q, w, five, {}); },
       [&](const curvidex_params& q) {
         from_scan_2(q, 3);
         EXPECT_NEAR(x_of_top(q, 3), 35.0f, 0.01f);
       }},
      {"derivative", [](curvidex_params& q) { return calcul_derivative(q, {}); },
       [&](const curvidex_params& q) {
         from_scan_2(q, 3);
         // A Gaussian's slope is steepest one standard deviation before its top.
         EXPECT_NEAR(x_of_top(q, 3), 34.85f, 0.01f);
       }},
      {"centroid",
       [](curvidex_params& q) {
         q.state.view.view_x_min = 24.0f, q.state.view.view_x_max = 44.0f;
         Centroid_Result r;
         const bool ok = calcul_centroide(q, r);
         q.arith.frame_x_min = r.centroid;  // carried to the check
         return ok;
       },
       [](const curvidex_params& q) { EXPECT_NEAR(q.arith.frame_x_min, 35.0f, 0.01f); }},
      {"peak search",
       [](curvidex_params& q) {
         q.arith.frame_x_min = 24.0f, q.arith.frame_x_max = 44.0f;
         Peak_Search_Result r;
         const bool ok = automatic_search(q, {}, false, r);
         EXPECT_EQ(r.npk, 1);
         if (r.npk >= 1) q.arith.frame_x_min = r.position[0];
         return ok;
       },
       [](const curvidex_params& q) { EXPECT_NEAR(q.arith.frame_x_min, 35.0f, 0.06f); }},
      {"background removal",
       [](curvidex_params& q) {
         // Two clicked background points at 50 counts: the points' pattern 3.
         q.state.selection.nb_patterns = 3;
         q.state.modes.nb_background_points = 2;
         q.arith.background_X = q.arith.background_Y = Array1<float>(10, 0.0f);
         q.arith.background_X(1) = 24.0f, q.arith.background_Y(1) = 50.0f;
         q.arith.background_X(2) = 44.0f, q.arith.background_Y(2) = 50.0f;
         return interpolate_background_points(q, 1, {}) && data_moins_background(q, {});
       },
       [&](const curvidex_params& q) {
         from_scan_2(q, 3);
         from_scan_2(q, 4);
         EXPECT_NEAR(q.store.Y(1, 4), 0.0f, 1e-3f);
         EXPECT_NEAR(q.store.Y(221, 4), 500.0f, 0.01f);  // X = 35
       }},
      {"change of wavelength",
       [](curvidex_params& q) {
         Conversion_Dialogs dlg;
         dlg.select_longueurdonde = [](curvidex_params& r, int k) {
           r.store.wavelength(k) = 0.7093f;
           r.arith.wavelength_ok = true;
           r.state.command.dialog_ok = true;
         };
         std::string nwl;
         return change_wave_length(q, dlg, nwl, {});
       },
       [&](const curvidex_params& q) {
         // Bragg's law at the first point, 2theta 24 under 1.5406 A.
         const double theta = 12.0 * std::numbers::pi / 180.0;
         const double x = 2.0 * std::asin(0.7093 / 1.5406 * std::sin(theta)) * 180.0 / std::numbers::pi;
         EXPECT_NEAR(q.store.X(1, 3), x, 1e-4);
         std::ifstream in(dir.path / "scan2.NWL");
         std::string first;
         std::getline(in, first);
         EXPECT_EQ(first, "! Powder Diffraction Pattern calculated from : " + (dir.path / "scan2.dat").string());
       }},
      {"locked cursor",
       [&](curvidex_params& q) {
         float u = 0.0f;
         get_coord_pixel(q, 'X', 35.0f, u);
         return locked_cursor_routine(q, s, Plot_Canvas{}, u, hooks);
       },
       [](const curvidex_params& q) {
         EXPECT_FLOAT_EQ(q.store.X(1, 3), 35.0f);
         EXPECT_NEAR(q.store.Y(1, 3), 550.0f, 0.01f);
       }},
      {"microstructure labels",
       [](curvidex_params& q) {
         q.state.kind.microstructure_plot = true;
         return reflection_text_pattern(q) == 2;
       },
       [](const curvidex_params&) {}},
  };
  const curvidex_params start = p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    p = start;
    ASSERT_TRUE(c.run(p));
    c.check(p);
    // Scan 1 is left as it was.
    for (int i = 1; i <= 401; i += 100) {
      EXPECT_EQ(p.store.X(i, 1), start.store.X(i, 1));
      EXPECT_EQ(p.store.Y(i, 1), start.store.Y(i, 1));
    }
  }
}

// The program itself: a file of two single-crystal scans, the toolbar's
// next button shows the second, and the curve each filter adds is drawn
// over the second scan's X range (h 1.8 to 2.2), from end to end of the
// frame as the scan is: from the first scan it would lie a whole unit of h
// to its left.  The centroid is that of the second scan's peak.
struct CurvidexCurrentPatternSession : curvidex_classic_test::Session {
  CurvidexCurrentPatternSession() : Session("curvidex_current_pattern_session") {}
};

// The left and right pixel of each polyline the log draws after from.
std::vector<std::pair<int, int>> polyline_spans(const std::string& log, size_t from) {
  std::vector<std::pair<int, int>> spans;
  for (size_t at = log.find("polyline", from); at != std::string::npos; at = log.find("polyline", at + 1)) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const size_t b = log.find("bounds ", at);
    if (b != std::string::npos && std::sscanf(log.c_str() + b, "bounds %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4)
      spans.push_back({x1, x2});
  }
  return spans;
}

TEST_F(CurvidexCurrentPatternSession, FiltersAndCentroidOfTheBrowsedScan) {
  std::string text;
  for (int h = 1; h <= 2; ++h) {
    char b[96];
    text += "FILE scan at " + std::to_string(h) + "\nline 2\n 41  points\nline 4\nscan type: 0\nline 6\nline 7\n";
    std::snprintf(b, sizeof b, "  0 0 0 0 %.1f 0.0 0.0\n", double(h));
    text += b;
    for (int i = -20; i <= 20; ++i) {
      std::snprintf(b, sizeof b, "%7.3f%7.3f%7.3f%6d%7d\n", h + 0.01 * i, 0.0, 0.0,
                    static_cast<int>(std::lround(10.0 + 100.0 * h * std::exp(-0.5 * i * i / 25.0))), 100);
      text += b;
    }
  }
  korv::test::write_file((job() / "two.py6").string(), text);
  // The command and the script line after which it draws.
  const std::pair<const char*, const char*> commands[] = {
      {"menu 605\n", "<< menu 605"},
      {"menu 606\nbutton 3\n", "<< button 3"},
      {"menu 607\nset 2 10\nbutton 3\n", "<< button 3"}};
  for (const auto& [c, drawn_after] : commands) {
    SCOPED_TRACE(c);
    ASSERT_EQ(curvidex(std::string("menu 2014\n") + c + "menu 16385\nanswer yes\n", "two.py6 57"), 0) << out();
    const std::string l = log();
    const size_t at = l.find(drawn_after);
    ASSERT_NE(at, std::string::npos) << l;
    const auto spans = polyline_spans(l, at);
    ASSERT_GE(spans.size(), 2u) << l.substr(at);
    EXPECT_EQ(spans[1], spans[0]);  // the added curve over the scan shown
  }
  // The centroid of the scan shown: its symmetric peak at h = 2.
  ASSERT_EQ(curvidex("menu 2014\nmenu 610\nmenu 16385\nanswer yes\n", "two.py6 57"), 0) << out();
  EXPECT_NE(log().find(". position             =     2.0000"), std::string::npos) << log();
}
}  // namespace curvidex_classic_current_pattern_test
