// The 3-D stack and surface of four patterns on the recording backend: each
// pattern in its own curve style, the axes' numbers and titles in the
// margins around the box and inside the window, the numbers the axes'
// ranges give.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "curvidex_contour.h"
#include "curvidex_graph3d.h"
#include "curvidex_plot_state.h"
#include "curvidex_plot_test_window.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "korv_diffraction_patterns.h"
#include "korv_gui.h"
#include "korv_gui_recording.h"
#include "korv_text.h"

namespace curvidex_graph3d_test {

using namespace curvidex;
namespace gui = korv::gui;

struct Logged_Text {
  int x = 0, y = 0;
  std::string text, line;
};

// The texts drawn since a point of the log, with their pixel anchors.
std::vector<Logged_Text> texts_since(size_t from) {
  std::vector<Logged_Text> out;
  const std::string log = gui::recording_log().substr(from);
  size_t start = 0;
  for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
    const std::string line = log.substr(start, end - start);
    const size_t at = line.find(" text ");
    if (at == std::string::npos) continue;
    Logged_Text t;
    if (std::sscanf(line.c_str() + at + 6, "%d,%d", &t.x, &t.y) != 2) continue;
    const size_t q = line.find('"', at), r = line.find('"', q + 1);
    if (q == std::string::npos || r == std::string::npos) continue;
    t.text = line.substr(q + 1, r - q - 1);
    t.line = line;
    out.push_back(t);
  }
  return out;
}

// Four patterns of 81 points over 10..90 degrees, pattern k 100 k above
// the one before.
struct Graph3D_Window : curvidex::test::Recording_Window {
  void SetUp() override {
    Recording_Window::SetUp();
    for (int k = 1; k <= 4; ++k) {
      korv::Diffraction_Pattern& p = Profile_Store.pattern(k);
      korv::Allocate_Diffraction_Pattern(p, 81);
      for (int i = 1; i <= 81; ++i) {
        p.x(i) = 9.0f + static_cast<float>(i);
        p.y(i) = 100.0f * static_cast<float>(k) + static_cast<float>(i % 9);
      }
      p.x_min = 10, p.x_max = 90, p.y_min = 100.0f * static_cast<float>(k), p.y_max = p.y_min + 8;
      korv::set_text(p.scattering_variable, "2theta");
    }
    Profile_Store.nperfiles = 4;
    Plot_State.x_label = "2theta (deg)";
    Plot_State.xspace_name = "2theta";
  }
  // Every text but the plot title outside the box's pixels (120..680 by
  // 75..425 of the 800 x 500 window at rotation 0) and inside the window.
  static void expect_in_the_margins(const std::vector<Logged_Text>& texts, const std::string& title) {
    for (const Logged_Text& t : texts) {
      EXPECT_TRUE(t.x >= 0 && t.x <= 800 && t.y >= 0 && t.y <= 500) << t.line;
      if (t.text == title) continue;
      EXPECT_TRUE(t.x < 120 || t.x > 680 || t.y < 75 || t.y > 425) << "inside the box: " << t.line;
    }
  }
};

TEST_F(Graph3D_Window, StackInItsCurveStylesWithNumberedAxes) {
  const size_t from = gui::recording_log().size();
  Plot_Graph3D(4, 10, 90, 100, 408, 0, 22);
  const std::string log = gui::recording_log().substr(from);
  // Each pattern in the line colour of its own style.
  for (size_t k = 0; k < 4; ++k)
    EXPECT_NE(log.find("colour=" + std::to_string(Plot_Preferences.Curve_Styles[k].Line_Colour) + " style="),
              std::string::npos)
        << "curve " << k + 1;
  std::set<std::string> shown;
  const std::vector<Logged_Text> texts = texts_since(from);
  for (const Logged_Text& t : texts) shown.insert(t.text);
  // x 10..90 in steps of 20, intensity 100..408 in steps of 50 (nice steps
  // for six ticks); the pattern axis titled, not numbered.
  for (const char* t : {"20", "40", "60", "80", "100", "150", "200", "250", "300", "350", "400", "2theta (deg)",
                        "Patterns", "Intensity (arb. units)"})
    EXPECT_EQ(shown.count(t), 1u) << t;
  for (const char* t : {"0", "1", "2", "3"}) EXPECT_EQ(shown.count(t), 0u) << t;
  expect_in_the_margins(texts, Trimmed(Plot_Preferences.Graph3D_Title));
  // The plot title in colour 1 of the palette (black) at 0.013333 x 0.04 of
  // the 800 x 500 window, as the axes' titles, whatever the title colour
  // of the 2-D plots.
  const std::string black = " colour=" + std::to_string(gui::palette_colour(1));
  ASSERT_NE(Plot_Preferences.Title_Colour, gui::palette_colour(1));
  int titles = 0;
  for (const Logged_Text& t : texts) {
    if (t.text != Trimmed(Plot_Preferences.Graph3D_Title) && t.text != "Patterns") continue;
    ++titles;
    EXPECT_NE(t.line.find(" size=11x20 "), std::string::npos) << t.line;
    const size_t at = t.line.find(black);
    EXPECT_TRUE(at != std::string::npos && !std::isdigit(static_cast<unsigned char>((t.line + " ")[at + black.size()])))
        << t.line;
  }
  EXPECT_EQ(titles, 2);
}

// A pattern measured over another range is drawn over its own x values:
// pattern 2 over 50..90 spans the right half of pattern 1's 10..90 (the
// view at rotation 0 maps x linearly across the window).
TEST_F(Graph3D_Window, EachPatternIsDrawnOverItsOwnXValues) {
  korv::Diffraction_Pattern& p2 = Profile_Store.pattern(2);
  for (int i = 1; i <= 81; ++i) p2.x(i) = 49.5f + 0.5f * static_cast<float>(i);
  p2.x_min = 50, p2.x_max = 90;
  const size_t from = gui::recording_log().size();
  Plot_Graph3D(4, 10, 90, 100, 408, 0, 22);
  const std::string log = gui::recording_log().substr(from);
  // The x bounds of the 81-point polyline in the line colour of style k.
  auto bounds = [&](int k, int& x0, int& x1) {
    const std::string colour = " colour=" + std::to_string(Plot_Preferences.Curve_Styles[static_cast<size_t>(k - 1)].Line_Colour) + " ";
    for (size_t at = log.find("polyline n=81 bounds "); at != std::string::npos; at = log.find("polyline n=81 bounds ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      int y0 = 0, y1 = 0;
      if (line.find(colour) != std::string::npos &&
          std::sscanf(line.c_str() + 21, "%d,%d %d,%d", &x0, &y0, &x1, &y1) == 4)
        return true;
    }
    return false;
  };
  int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
  ASSERT_TRUE(bounds(1, a0, a1)) << log;
  ASSERT_TRUE(bounds(2, b0, b1)) << log;
  ASSERT_GT(a1 - a0, 100);
  EXPECT_NEAR(b0, a0 + 0.5 * (a1 - a0), 2.0);
  EXPECT_NEAR(b1, a1, 1.0);
}

// Each curve of the stack with its style's marker at its points (in the
// marker colour, half a marker 0.005 x size of the 800-pixel window wide),
// none for marker type 1, and no line for line style -1.  Drawn back to
// front (pattern 4 the farthest at rotation 0), a curve's markers come
// after its line and before the nearer curve's fill, which hides them.
TEST_F(Graph3D_Window, StackCurvesCarryTheirStylesMarkers) {
  struct Case {
    int line_style, marker_type, marker_size, marker_colour;
    const char* shape;  // null: no markers
    int half;
  };
  const Case cases[4] = {{0, 2, 10, gui::rgb_colour(0, 200, 0), "filled-circle", 4},
                         {0, 1, 10, gui::rgb_colour(0, 0, 200), nullptr, 0},
                         {-1, 6, 5, gui::rgb_colour(200, 0, 200), "square", 2},
                         {2, 8, 20, gui::rgb_colour(0, 200, 200), "diamond", 8}};
  for (size_t k = 0; k < 4; ++k) {
    Curve_Style_Type& c = Plot_Preferences.Curve_Styles[k];
    c.Line_Colour = gui::rgb_colour(10 * static_cast<int>(k + 1), 0, 0);
    c.Line_Style = cases[k].line_style;
    c.Marker_Type = cases[k].marker_type;
    c.Marker_Size = cases[k].marker_size;
    c.Marker_Colour = cases[k].marker_colour;
    c.Marker_Match = false;
  }
  const size_t from = gui::recording_log().size();
  Plot_Graph3D(4, 10, 90, 100, 408, 0, 22);
  const std::string log = gui::recording_log().substr(from);
  // The curves' primitives in the order drawn: fill (F), line (L), markers (M).
  std::string order;
  std::vector<std::string> lines, markers;
  for (size_t at = 0, end = log.find('\n'); end != std::string::npos; at = end + 1, end = log.find('\n', at)) {
    const std::string line = log.substr(at, end - at);
    if (line.find(" polygon n=83 ") != std::string::npos) order += 'F';
    if (line.find(" polyline n=81 ") != std::string::npos) order += 'L', lines.push_back(line);
    if (line.find(" markers n=81 ") != std::string::npos) order += 'M', markers.push_back(line);
  }
  EXPECT_EQ(order, "FLMFMFLFLM") << log;
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(markers.size(), 3u);
  // drawn for patterns 4, 3 and 1
  const size_t drawn[3] = {3, 2, 0};
  for (size_t m = 0; m < 3; ++m) {
    const Case& c = cases[drawn[m]];
    SCOPED_TRACE(c.shape);
    EXPECT_NE(markers[m].find(std::string(" shape=") + c.shape + " half=" + std::to_string(c.half) +
                              " colour=" + std::to_string(c.marker_colour)),
              std::string::npos)
        << markers[m];
  }
  // The lines of patterns 4, 2 and 1 in their colours; the markers of 4
  // and 1 at the points of their lines (same bounds and checksum).
  const size_t with_line[3] = {3, 1, 0};
  for (size_t m = 0; m < 3; ++m)
    EXPECT_NE(lines[m].find(" colour=" + std::to_string(Plot_Preferences.Curve_Styles[with_line[m]].Line_Colour) + " "),
              std::string::npos)
        << lines[m];
  auto points = [](const std::string& line) {
    const size_t at = line.find(" bounds ");
    return line.substr(at, line.find(' ', line.find("checksum=")) - at);
  };
  EXPECT_EQ(points(markers[0]), points(lines[0]));
  EXPECT_EQ(points(markers[2]), points(lines[2]));
}

TEST_F(Graph3D_Window, SurfaceInItsGreyBoxWithEveryAxisNumberedAndItsTitleInBlue) {
  bool error = false;
  std::string message;
  Build_Pattern_Grid(10, 90, 1, 4, error, message);
  ASSERT_FALSE(error) << message;
  const size_t from = gui::recording_log().size();
  Plot_Graph3DSurf(0, 22);
  // The box's floor and two back walls in their greys, before the surface.
  const std::string log = gui::recording_log().substr(from);
  const size_t surface = log.find("present surface");
  ASSERT_NE(surface, std::string::npos);
  for (const int grey : {192, 160, 128}) {
    const size_t at = log.find("colour=" + std::to_string(gui::rgb_colour(grey, grey, grey)));
    EXPECT_LT(at, surface) << grey;
  }
  const std::vector<Logged_Text> texts = texts_since(from);
  std::set<std::string> shown;
  for (const Logged_Text& t : texts) shown.insert(t.text);
  for (const char* t : {"20", "40", "60", "80", "1", "2", "3", "4", "2theta (deg)", "Pattern", "Intensity (arb. units)"})
    EXPECT_EQ(shown.count(t), 1u) << t;
  const std::string title = Trimmed(Plot_Preferences.Surface_Title);
  bool blue_title = false;
  for (const Logged_Text& t : texts)
    if (t.text == title) blue_title = t.line.find("colour=" + std::to_string(gui::colour_blue)) != std::string::npos &&
                                      t.line.find("font=103") != std::string::npos;
  EXPECT_TRUE(blue_title) << title;
  expect_in_the_margins(texts, title);
}

// The pattern axis's title by the y-label position: none for "--"; "TV"
// upright near the axis's upper end, "B9" turned near its lower end; the
// default "C9" turned at the middle.  At rotation 0 the axis rises on the
// right of the box (pixels 425 up to about 360).
TEST_F(Graph3D_Window, PatternTitleFollowsTheYLabelPosition) {
  bool error = false;
  std::string message;
  Build_Pattern_Grid(10, 90, 1, 4, error, message);
  ASSERT_FALSE(error) << message;
  struct Case {
    int position;
    bool shown, upward;
  };
  int rows[11] = {};
  for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{7, true, true}, Case{10, true, true}}) {
    Plot_Preferences.Label_Y_Position = c.position;
    const size_t from = gui::recording_log().size();
    Plot_Graph3DSurf(0, 22);
    const Logged_Text* title = nullptr;
    const std::vector<Logged_Text> texts = texts_since(from);
    for (const Logged_Text& t : texts)
      if (t.text == "Pattern") title = &t;
    ASSERT_EQ(title != nullptr, c.shown) << c.position;
    if (!title) continue;
    EXPECT_EQ(title->line.find(" vertical") != std::string::npos, c.upward) << title->line;
    EXPECT_GT(title->x, 680) << "right of the box: " << title->line;
    rows[c.position] = title->y;
  }
  EXPECT_LT(rows[2], rows[7]) << "the top one higher";
  EXPECT_LT(rows[7], rows[10]) << "the bottom one lower";
}

// Each surface type in its style: the four of the preference list, type 5
// (only an edited preferences file holds it) as the lattice over facets
// that hide what lies behind them, and a type outside 1-5 as type 1.
TEST_F(Graph3D_Window, SurfaceTypesDrawTheirStyles) {
  bool error = false;
  std::string message;
  Build_Pattern_Grid(10, 90, 1, 4, error, message);
  ASSERT_FALSE(error) << message;
  struct Case {
    int type;
    const char* style;
  };
  for (const Case c : {Case{1, "shaded"}, Case{2, "uniform"}, Case{3, "graduated"}, Case{4, "lattice"}, Case{5, "hidden"},
                       Case{0, "shaded"}, Case{6, "shaded"}}) {
    Plot_Preferences.Surface_Type = c.type;
    const size_t from = gui::recording_log().size();
    Plot_Graph3DSurf(0, 22);
    const std::string log = gui::recording_log().substr(from);
    const size_t at = log.find("present surface ");
    ASSERT_NE(at, std::string::npos) << c.type;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    // the grid: the points strictly inside 10..90 (11..89) by the 4 patterns
    EXPECT_EQ(line, "present surface 79x4 " + std::string(c.style)) << c.type;
  }
}

}  // namespace curvidex_graph3d_test
