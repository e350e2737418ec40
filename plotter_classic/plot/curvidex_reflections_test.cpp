// Reflections and fitted peaks under the cursor: the width split against
// the forward relations, overlapping markers listed and lit, the popup's
// slots, markers in excluded regions left out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_frame.h"
#include "curvidex_zoom_mode.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_reflections.h"
#include "korv_gui.h"

namespace curvidex_reflections_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

// The marker line by kind of profile: number (I6), position (F12.4),
// indices, then phase (I2), the vector without its blanks and the
// wavelength (I3); CIF profiles end with the structure factors, XND ones
// with phase and wavelength in I3, distance profiles with the indices.
TEST(CurvidexReflectionLine, LayoutByKindOfProfile) {
  curvidex_params p = small_state(4, 10);
  put_pattern(p, 4, {30.0f}, {-5.0f});
  Reflection_Record_Type& h = p.store.H_ref(1);
  h.index_text = "(  1  0  1)   ", h.phase = 2, h.wavelength_index = 1;
  h.extra = {0.0f, 0.0f, 0.0f, 1.5f, 2.25f, 180.0f};
  const std::string head = "      1      30.0000   (  1  0  1)";
  EXPECT_EQ(reflection_line(p, 1), head + "  2      1");
  p.store.vecteur_k(2, 1) = " 0.5 0 0        ";
  h.indicator = 1;
  EXPECT_EQ(reflection_line(p, 1), head + "  2     0.5 0 0  1");
  h.indicator = 0;
  p.state.kind.cif_profile_file = true;
  EXPECT_EQ(reflection_line(p, 1), head + "  2       1.50000   2.25000 180.00000");
  p.state.kind.cif_profile_file = false, p.state.kind.xnd_file = true;
  EXPECT_EQ(reflection_line(p, 1), head + "    2    1");
  p.state.kind.xnd_file = false, p.arith.gr_profile = true;
  EXPECT_EQ(reflection_line(p, 1), head);
}

TEST(CurvidexFittedPeaks, WidthSplitGivesTheInputsBack) {
  struct Case {
    float fwhm, eta;
  };
  for (const Case c : {Case{0.2f, 0.5f}, Case{0.35f, 0.1f}, Case{0.1f, 0.9f}, Case{1.5f, 0.99f}}) {
    const std::vector<double> v = numbers(fitted_peak_line(3, 30.0f, 1234.5f, c.fwhm, c.eta));
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0], 3);
    const double h = v[3], eta = v[4], hg = v[5], hl = v[6];
    // eta from HL / H and H from HG and HL (Thompson, Cox & Hastings 1987).
    const double r = hl / h;
    // (HL and H are printed to 4 decimals: r to about 1e-4 / H.)
    EXPECT_NEAR(1.36603 * r - 0.47719 * r * r + 0.11116 * r * r * r, eta, 2e-4 / h) << c.fwhm << " " << c.eta;
    const double h5 = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                      4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
    EXPECT_NEAR(std::pow(h5, 0.2), h, 2e-4);
    // Integral breadths: betaG = HG/2 sqrt(pi/ln2), betaL = pi/2 HL.
    EXPECT_NEAR(v[7], 0.5 * hg * std::sqrt(M_PI / std::log(2.0)), 2e-4);
    EXPECT_NEAR(v[8], 0.5 * M_PI * hl, 2e-4);
  }
  // eta 0: all Gaussian; eta above 1: no split.
  const std::vector<double> g = numbers(fitted_peak_line(1, 10.0f, 5.0f, 0.25f, 0.0f));
  ASSERT_EQ(g.size(), 10u);
  EXPECT_NEAR(g[5], 0.25, 1e-4);
  EXPECT_EQ(g[6], 0.0);
  EXPECT_NE(fitted_peak_line(1, 10.0f, 5.0f, 0.25f, 1.2f).find("  ******  ******"), std::string::npos);
}

struct CurvidexReflections : ::testing::Test {
  curvidex_params p = small_state(6, 100);
  Plot_Settings_Type s;
  std::vector<std::string> info, popup;
  std::pair<int, int> popup_shift{-1, -1};  // the popup's place from the click, pixels
  Reflection_Hooks hooks;
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    // A refinement profile: patterns 1-3 curves, pattern 4 the markers.
    p.state.kind.prf_file = p.state.kind.profile_file_loaded = true;
    put_pattern(p, 1, {0.0f, 100.0f}, {0.0f, 100.0f});
    put_pattern(p, 2, {0.0f, 100.0f}, {0.0f, 100.0f});
    put_pattern(p, 3, {0.0f, 100.0f}, {0.0f, 0.0f});
    std::vector<float> x(30, 30.0f), y(30, 10.0f);
    x.push_back(60.0f), y.push_back(10.0f);
    put_pattern(p, 4, x, y);
    for (int i = 1; i <= 31; ++i) {
      p.store.H_ref(i).index_text = "(  1  0  " + std::to_string(i) + ")";
      p.store.H_ref(i).phase = 1 + i % 2;
    }
    for (int k = 1; k <= 4; ++k) p.store.PRF_pattern_features(k) = Pattern_Features_Type{255 << (k % 3 * 8), 8, 3.0f, k < 4, 1};
    hooks.info_line = [this](const std::string& l) { info.push_back(l); };
    hooks.popup = [this](const std::vector<std::string>& items, int right, int down) {
      popup = items, popup_shift = {right, down};
    };
    dessin(p, s, Plot_Canvas{});
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
  }
};

TEST_F(CurvidexReflections, OverlappingMarkersListedAndLit) {
  float u = 0, v = 0;
  get_coord_pixel(p, 'X', 30.0f, u);
  get_coord_pixel(p, 'Y', 10.0f, v);
  click_identification(p, s, Plot_Canvas{}, u + 0.002f, v, hooks);
  // All 30 at X 30 listed; the popup has its 24 slots.
  ASSERT_EQ(info.size(), 30u);
  EXPECT_EQ(popup.size(), 24u);
  EXPECT_EQ(p.plot.popup_item_count, 24);
  // A marker's popup stands 60 pixels below the click.
  EXPECT_EQ(popup_shift, std::make_pair(0, 60));
  EXPECT_EQ(info[0].substr(0, 7), "      1");
  EXPECT_NE(info[0].find("     30.0000   (  1  0  1)  2"), std::string::npos) << info[0];
  // The slot behind the loaded ones holds the 30 positions, lit in red over
  // the green marks (blue when the marks are red).
  for (int k = 1; k <= 30; ++k) EXPECT_FLOAT_EQ(p.store.X(k, 5), 30.0f) << k;
  EXPECT_EQ(p.store.pattern_features(5).colour, 255);
  gui::Image im;
  ASSERT_TRUE(gui::window_image(0, im));
  const int px = static_cast<int>(u * 800), py = static_cast<int>(v * 600);
  int lit = 0;
  for (int yy = py - 10; yy <= py + 10; ++yy)
    for (int xx = px - 2; xx <= px + 2; ++xx) lit += im.at(xx, yy) == 255;
  EXPECT_GT(lit, 5);
  // Out of X reach: nothing.
  info.clear();
  EXPECT_EQ(affichage_hkl(p, s, Plot_Canvas{}, true, u + 0.01f, v, hooks), 0);
  EXPECT_TRUE(info.empty());
  // A marker in an excluded region is neither listed nor lit.
  p.state.drawing.nb_excluded_regions = 1;
  p.store.angle_min_zone_exclue(1) = 55.0f, p.store.angle_max_zone_exclue(1) = 65.0f;
  get_coord_pixel(p, 'X', 60.0f, u);
  EXPECT_EQ(affichage_hkl(p, s, Plot_Canvas{}, true, u, v, hooks), 0);
}

// The selection of lit markers takes, for 2theta data, the wavelength of
// the last pattern loaded (not that of pattern 1), available to the X-space
// conversions; for time-of-flight data the constants of that pattern.
TEST_F(CurvidexReflections, SelectionTakesTheLastPatternsXSpaceData) {
  float u = 0, v = 0;
  get_coord_pixel(p, 'X', 30.0f, u);
  get_coord_pixel(p, 'Y', 10.0f, v);
  ASSERT_EQ(p.state.selection.nb_patterns, 4);
  p.store.wavelength(1) = 1.5406f;
  p.store.wavelength(4) = 0.7093f;
  p.store.p1(4) = 5012.5f, p.store.p2(4) = 1.25f;
  for (const bool tof : {false, true}) {
    SCOPED_TRACE(tof);
    p.state.x.two_theta_data = !tof;
    p.state.x.tof_data = tof;
    p.arith.wavelength_ok = p.arith.p1_ok = false;
    p.store.p1(5) = p.store.p2(5) = 0.0f;
    ASSERT_EQ(affichage_hkl(p, s, Plot_Canvas{}, false, u, v, hooks), 30);
    EXPECT_FLOAT_EQ(p.store.wavelength(5), tof ? 1.5406f : 0.7093f);
    EXPECT_EQ(p.arith.wavelength_ok, !tof);
    EXPECT_FLOAT_EQ(p.store.p1(5), tof ? 5012.5f : 0.0f);
    EXPECT_FLOAT_EQ(p.store.p2(5), tof ? 1.25f : 0.0f);
    EXPECT_EQ(p.arith.p1_ok, tof);
  }
}

TEST_F(CurvidexReflections, HoverFromTheZoomMode) {
  float u = 0, v = 0;
  get_coord_pixel(p, 'X', 60.0f, u);
  get_coord_pixel(p, 'Y', 10.0f, v);
  Mouse_Hooks m;
  int hovers = 0;
  m.hover = [&](float hu, float hv) { hovers += affichage_hkl(p, s, Plot_Canvas{}, false, hu, hv, hooks); };
  gui::MouseEvent e;
  e.kind = gui::mouse_moved;
  e.x = u, e.y = v;
  mouse_zoom(p, s, e, m);
  EXPECT_EQ(hovers, 1);
  EXPECT_TRUE(info.empty());  // a hover lists nothing
  ASSERT_EQ(p.plot.highlight_x.size(), 1u);
  EXPECT_FLOAT_EQ(p.plot.highlight_x[0], 60.0f);
}

// The marks lit under the cursor, by a hover or by a click, are painted
// over the picture only: the slot behind the loaded patterns keeps them but
// is not made a shown pattern, so the next full redraw has the marks in
// their own colour again and no "selected_(hkl)" line in the file names.
TEST_F(CurvidexReflections, LitMarksLeaveTheNextRedrawAlone) {
  struct Case {
    const char* what;
    bool click;
    float x;
    int found;
  };
  for (const Case c : {Case{"hover on one", false, 60.0f, 1}, Case{"hover on thirty", false, 30.0f, 30},
                       Case{"click on thirty", true, 30.0f, 30}}) {
    SCOPED_TRACE(c.what);
    float u = 0, v = 0;
    get_coord_pixel(p, 'X', c.x, u);
    get_coord_pixel(p, 'Y', 10.0f, v);
    const std::string name_before = p.store.data_file_features(5).short_name;
    const int shown_before = p.store.trace_pattern(5);
    ASSERT_EQ(affichage_hkl(p, s, Plot_Canvas{}, c.click, u, v, hooks), c.found);
    auto red_near = [&] {
      gui::Image im;
      EXPECT_TRUE(gui::window_image(0, im));
      const int px = static_cast<int>(u * 800), py = static_cast<int>(v * 600);
      int n = 0;
      for (int yy = py - 10; yy <= py + 10; ++yy)
        for (int xx = px - 2; xx <= px + 2; ++xx) n += im.at(xx, yy) == 255;
      return n;
    };
    EXPECT_GT(red_near(), 5);  // lit now
    // The slot holds the lit positions ...
    EXPECT_FLOAT_EQ(p.store.X(c.found, 5), c.x);
    EXPECT_EQ(p.store.pattern_features(5).colour, 255);
    // ... but is no pattern of the plot.
    EXPECT_EQ(p.plot.nb_added_patterns, 0);
    EXPECT_EQ(p.store.trace_pattern(5), shown_before);
    EXPECT_EQ(p.store.nombre_de_points(5), 0);
    EXPECT_EQ(p.store.data_file_features(5).short_name, name_before);
    dessin(p, s, Plot_Canvas{});
    EXPECT_EQ(p.plot.pat_last, 4);
    EXPECT_EQ(red_near(), 0);  // back in the marks' own green
  }
}

// With marks coloured by phase, a hover lights the markers in the colour of
// the phase after the first lit one, and puts the markers lit before back
// in the colour of that phase: on a refinement profile and on a CIF one.
TEST_F(CurvidexReflections, HoverColoursByPhase) {
  s.colored_tics = true;
  const int yellow = 0x00FFFF, magenta = 0xFF00FF;
  p.store.pattern_features(2).colour = yellow;   // phase 2 (the reflection at 60, the first at 30)
  p.store.pattern_features(3).colour = magenta;  // the phase after it
  for (const bool cif : {false, true}) {
    SCOPED_TRACE(cif ? "CIF profile" : "refinement profile");
    p.state.kind.prf_file = !cif;
    p.state.kind.cif_profile_file = cif;
    p.plot.highlight_x.clear(), p.plot.highlight_y.clear();
    dessin(p, s, Plot_Canvas{});
    float u60 = 0, u30 = 0, v = 0;
    get_coord_pixel(p, 'X', 60.0f, u60);
    get_coord_pixel(p, 'X', 30.0f, u30);
    get_coord_pixel(p, 'Y', 10.0f, v);
    auto pixels = [&](float u, int colour) {
      gui::Image im;
      EXPECT_TRUE(gui::window_image(0, im));
      const int px = static_cast<int>(u * 800), py = static_cast<int>(v * 600);
      int n = 0;
      for (int yy = py - 10; yy <= py + 10; ++yy)
        for (int xx = px - 2; xx <= px + 2; ++xx) n += im.at(xx, yy) == colour;
      return n;
    };
    ASSERT_EQ(affichage_hkl(p, s, Plot_Canvas{}, false, u60, v, hooks), 1);
    EXPECT_GT(pixels(u60, magenta), 5);
    ASSERT_EQ(affichage_hkl(p, s, Plot_Canvas{}, false, u30, v, hooks), 30);
    EXPECT_GT(pixels(u30, magenta), 5);
    EXPECT_EQ(pixels(u60, magenta), 0);
    EXPECT_GT(pixels(u60, yellow), 5);
  }
}

// A microstructure plot of a cubic crystal (a = 4): X = |hkl| / a for
// (1 1 0), (2 0 0), (2 2 0), (3 3 0), (4 4 0).  A click on a reflection
// lists it, its higher orders (n times its indices) and, from the lowest
// order of its family, the others as n/m of it; they become the selection
// pattern, drawn in red over the plot.
struct CurvidexMicrostructureClick : ::testing::Test {
  curvidex_params p = small_state(4, 50);
  Plot_Settings_Type s;
  std::vector<std::string> info, popup;
  std::pair<int, int> popup_shift{-1, -1};  // the popup's place from the click, pixels
  Reflection_Hooks hooks;
  const std::vector<std::array<int, 3>> hkl{{1, 1, 0}, {2, 0, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}};
  std::vector<float> x, y;
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    p.state.kind.microstructure_plot = true;
    p.state.results.mic_hkl = true;
    for (size_t i = 0; i < hkl.size(); ++i) {
      const auto& h = hkl[i];
      x.push_back(std::sqrt(static_cast<float>(h[0] * h[0] + h[1] * h[1] + h[2] * h[2])) / 4.0f);
      y.push_back(0.1f + 0.05f * static_cast<float>(i));
      Reflection_Record_Type& r = p.store.H_ref(static_cast<int>(i) + 1);
      r.extra = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2]), 0, 0, 0};
      r.index_text = "(" + std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]) + ")  ";
    }
    put_pattern(p, 1, x, y);
    p.plot.nb_file_entries = 1;
    p.state.selection.selected_pattern = 1;
    // as the read of one file leaves them: its pattern current, room behind it
    p.state.selection.selected_pattern = 1;
    p.state.selection.room_for_pattern = true;
    p.store.MIC_pattern_features(1) = Pattern_Features_Type{65536 * 255, 5, 3.0f, 0, 1};  // blue filled circles
    hooks.info_line = [this](const std::string& l) { info.push_back(l); };
    hooks.popup = [this](const std::vector<std::string>& items, int right, int down) {
      popup = items, popup_shift = {right, down};
    };
    dessin(p, s, Plot_Canvas{});
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
  }
  void click(int point) {
    float u = 0;
    get_coord_pixel(p, 'X', x[static_cast<size_t>(point - 1)], u);
    click_identification(p, s, Plot_Canvas{}, u + 0.001f, 0.05f, hooks);  // far from Y: X alone counts
  }
  int colour_at(int point) {
    gui::Image im;
    if (!gui::window_image(0, im)) return -1;
    float u = 0, v = 0;
    get_coord_pixel(p, 'X', x[static_cast<size_t>(point - 1)], u);
    get_coord_pixel(p, 'Y', y[static_cast<size_t>(point - 1)], v);
    return im.at(static_cast<int>(u * 800), static_cast<int>(v * 600));
  }
};

TEST_F(CurvidexMicrostructureClick, ReflectionWithItsHigherAndLowerOrders) {
  p.state.drawing.linear_fit_shown = true;
  click(3);  // (2 2 0)
  EXPECT_FALSE(p.state.drawing.linear_fit_shown);
  const std::vector<std::string> want{
      "      3       0.7071       0.2000     (2 2 0)",
      "      5       1.4142       0.3000     (4 4 0)      << n = 2",
      "      1       0.3536       0.1000     (1 1 0)      << n = 1/2",
      "      4       1.0607       0.2500     (3 3 0)      << n = 3/2",
      "      5       1.4142       0.3000     (4 4 0)      << n = 4/2",
      ""};
  EXPECT_EQ(info, want);
  EXPECT_EQ(popup, std::vector<std::string>(want.begin(), want.end() - 1));
  EXPECT_EQ(p.plot.popup_item_count, 5);
  // Beside the click, 10 pixels to its right.
  EXPECT_EQ(popup_shift, std::make_pair(10, 0));
  // The selection pattern: the listed points in order, red, the marker of
  // the active pattern, no line.
  ASSERT_EQ(p.store.nombre_de_points(2), 5);
  const int order[] = {3, 5, 1, 4, 5};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_FLOAT_EQ(p.store.X(k, 2), x[static_cast<size_t>(order[k - 1] - 1)]) << k;
    EXPECT_FLOAT_EQ(p.store.Y(k, 2), y[static_cast<size_t>(order[k - 1] - 1)]) << k;
  }
  const Pattern_Features_Type& f = p.store.MIC_pattern_features(2);
  EXPECT_EQ(f.colour, 255);
  EXPECT_EQ(f.marker, 5);
  EXPECT_EQ(f.size, 3.0f);
  EXPECT_EQ(f.style, 0);
  EXPECT_EQ(p.store.data_file_features(2).short_name, "selected_(hkl)");
  EXPECT_EQ(p.plot.nb_added_patterns, 1);
  EXPECT_TRUE(p.state.drawing.hkl_buttons_shown);
  EXPECT_EQ(p.window.toolbar_state[2013], gui::tool_shown);
  // Drawn over the plot: the family red, (2 0 0) still blue.
  EXPECT_EQ(colour_at(1), 255);
  EXPECT_EQ(colour_at(5), 255);
  EXPECT_EQ(colour_at(2), 65536 * 255);
}

TEST_F(CurvidexMicrostructureClick, LowestOrderListsItsHarmonicsOnlyAndOthersAlone) {
  click(1);  // (1 1 0): no lower order
  EXPECT_EQ(info, (std::vector<std::string>{"      1       0.3536       0.1000     (1 1 0)",
                                            "      3       0.7071       0.2000     (2 2 0)      << n = 2",
                                            "      4       1.0607       0.2500     (3 3 0)      << n = 3",
                                            "      5       1.4142       0.3000     (4 4 0)      << n = 4", ""}));
  info.clear();
  click(2);  // (2 0 0): none of its family here
  EXPECT_EQ(info, (std::vector<std::string>{"      2       0.5000       0.1500     (2 0 0)", ""}));
  EXPECT_EQ(p.store.nombre_de_points(2), 1);
  // Between reflections: an empty line, an empty selection, no popup, the
  // buttons left alone.
  info.clear();
  popup.clear();
  p.state.drawing.hkl_buttons_shown = false;
  float u = 0;
  get_coord_pixel(p, 'X', 0.6f, u);
  click_identification(p, s, Plot_Canvas{}, u, 0.5f, hooks);
  EXPECT_EQ(info, std::vector<std::string>{""});
  EXPECT_TRUE(popup.empty());
  EXPECT_EQ(p.store.nombre_de_points(2), 0);
  EXPECT_FALSE(p.state.drawing.hkl_buttons_shown);
  // Not a reflection plot: nothing.
  info.clear();
  p.state.results.mic_hkl = false;
  click(3);
  EXPECT_TRUE(info.empty());
}

// The other kinds of clicked points, one case a row: the points of the
// pattern under the click (both coordinates, or X alone on the intensity
// plot) give their line and become the selection pattern behind the
// loaded ones, in the features of its kind, drawn over the plot or by a
// full redraw.
TEST(CurvidexClickedPoints, EachKindListsItsPointsAsTheSelection) {
  enum Kind { ObsCalc, Stl, Fitted, Texts, HiddenTexts };
  struct Case {
    Kind kind;
    const char* line;  // the line of point 2, the one under the click
    Pattern_Features_Type selection;
    const char* name;
    bool drawn_over, redrawn;
  };
  constexpr int red = 255, blue = 65536 * 255;
  const Case cases[] = {
      {ObsCalc, "      2     200.0000     210.0000   (0 0 2)  1    k1", {red, 5, 2.5f, 0, 1}, "selected_(hkl)", true, true},
      {Stl, "      2     200.0000     210.0000     205.0000   (0 0 2)  1    k1", {red, 5, 2.5f, 0, 1}, "selected_(hkl)", false,
       true},
      {Fitted, "      2   200.0000       500.00  0.0000  0.5000  ******  ******", {blue, 3, 4.0f, 0, 1}, "selected_(hkl)", true,
       false},
      {Texts, "      2     200.0000   (0 0 2)", {blue, 3, 4.0f, 1, 1}, "selected_point", true, false},
      // The point texts are listed also while their pattern is not shown.
      {HiddenTexts, "      2     200.0000   (0 0 2)", {blue, 3, 4.0f, 1, 1}, "selected_point", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    curvidex_params p = small_state(6, 50);
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 800, 600, 0});
    Data_Kind_State& k = p.state.kind;
    const int pat = c.kind == Fitted ? 5 : 1;
    for (int q = 1; q < pat; ++q) put_pattern(p, q, {100.0f, 400.0f}, {100.0f, 400.0f});
    put_pattern(p, pat, {100.0f, 200.0f, 400.0f, 200.0f}, {98.0f, 210.0f, 390.0f, 350.0f});
    if (c.kind == Stl) put_pattern(p, 2, {100.0f, 200.0f, 400.0f, 200.0f}, {99.0f, 205.0f, 395.0f, 340.0f});
    for (int i = 1; i <= 4; ++i) {
      p.store.H_ref(i).index_text = i == 2 ? "(0 0 2)  " : "(1 0 0)";
      p.store.H_ref(i).phase = 1;
      p.store.H_ref(i).indicator = 1;
    }
    p.store.vecteur_k(1, 1) = "k1  ";
    p.store.PRF_pattern_features(1) = Pattern_Features_Type{blue, 8, 2.5f, 1, 1};
    p.store.PLV_pattern_features(5) = Pattern_Features_Type{red, 3, 4.0f, 1, 1};
    p.store.pattern_features(1) = Pattern_Features_Type{red, 3, 4.0f, 1, 1};
    p.store.wavelength(1) = 0.71f;
    p.plot.plv_intensity = {100.0f, 500.0f, 0.0f, 0.0f};
    p.plot.plv_fwhm = {0.1f, 0.0f, 0.0f, 0.0f};
    p.plot.plv_eta = {0.5f, 0.5f, 0.5f, 0.5f};
    k.sx_prf_file = c.kind == ObsCalc || c.kind == Stl;
    k.sx_f2_plot = c.kind == ObsCalc;
    k.sx_intensity_plot = c.kind == Stl;
    k.fit_profile_file = c.kind == Fitted;
    const bool texts = c.kind == Texts || c.kind == HiddenTexts;
    p.readers.comment_pattern = texts ? 1 : 0;
    p.readers.reflection_texts_present = texts;
    Plot_Settings_Type s;
    dessin(p, s, Plot_Canvas{});
    if (c.kind == HiddenTexts) p.store.trace_pattern(1) = 0;
    const int Q = p.state.selection.nb_patterns + 1;
    std::vector<std::string> lines, popup;
    int redraws = 0;
    Reflection_Hooks hooks;
    hooks.info_line = hooks.peak_line = [&lines](const std::string& l) { lines.push_back(l); };
    std::pair<int, int> shift{-1, -1};
    hooks.popup = [&popup, &shift](const std::vector<std::string>& items, int right, int down) {
      popup = items, shift = {right, down};
    };
    hooks.redraw = [&redraws] { ++redraws; };
    const size_t drawn_before = gui::recording_log().size();
    float u = 0, v = 0;
    get_coord_pixel(p, 'X', 200.0f, u);
    get_coord_pixel(p, 'Y', 210.0f, v);
    // Point 4 shares the X of point 2 and lies far below it: listed on the
    // intensity plot alone.
    click_identification(p, s, Plot_Canvas{}, u + 0.001f, v + 0.002f, hooks);
    const size_t listed = c.kind == Stl ? 2u : 1u;
    ASSERT_EQ(lines.size(), listed);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(popup, lines);
    EXPECT_EQ(shift, std::make_pair(10, 0));  // beside the click, 10 pixels to its right
    EXPECT_EQ(p.plot.popup_item_count, static_cast<int>(listed));
    ASSERT_EQ(p.store.nombre_de_points(Q), static_cast<int>(listed));
    EXPECT_FLOAT_EQ(p.store.X(1, Q), 200.0f);
    EXPECT_FLOAT_EQ(p.store.Y(1, Q), 210.0f);
    EXPECT_EQ(p.store.data_file_features(Q).short_name, c.name);
    EXPECT_EQ(plot_features_of(p, Q).colour, c.selection.colour);
    EXPECT_EQ(plot_features_of(p, Q).marker, c.selection.marker);
    EXPECT_FLOAT_EQ(plot_features_of(p, Q).size, c.selection.size);
    EXPECT_EQ(plot_features_of(p, Q).style, c.selection.style);
    EXPECT_EQ(redraws, c.redrawn ? 1 : 0);
    EXPECT_TRUE(p.state.drawing.hkl_buttons_shown);
    EXPECT_EQ(gui::recording_log().size() > drawn_before, c.drawn_over);
    if (c.kind == ObsCalc || c.kind == Stl) {
      EXPECT_EQ(p.state.selection.selected_pattern, Q);
      EXPECT_FLOAT_EQ(p.store.wavelength(Q), 0.71f);
    }
    // Nothing under the click: nothing listed, an empty selection.
    lines.clear();
    click_identification(p, s, Plot_Canvas{}, u + 0.05f, v, hooks);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(p.store.nombre_de_points(Q), 0);
    gui::finish_gui();
    gui::callbacks_clear();
  }
}

}  // namespace curvidex_reflections_test
