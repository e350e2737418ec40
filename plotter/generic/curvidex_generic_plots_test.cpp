// The plot kinds on the recording raster: the ranges of the XY plot and the
// histogram, curves inside their frame, the key only when asked for, the pie
// in proportion to its values, the polar plot's markers without lines.
#include "curvidex_generic_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace curvidex_generic_plots_test {

using namespace curvidex;
namespace gui = korv::gui;

struct GenericPlots : gui::fixture::Raster_Test {
  void SetUp() override {
    Raster_Test::SetUp();
    Set_Default_Preferences();
    Plot_State = Plot_State_Type{};
  }
  // A model of curves given as (x, y, s) rows.
  static Generic_Graph_Type model(const std::vector<std::vector<std::array<float, 3>>>& curves) {
    Generic_Graph_Type g;
    size_t rows = 0;
    for (const auto& c : curves) rows = std::max(rows, c.size());
    g.nplots = static_cast<int>(curves.size());
    g.X = korv::Array2<float>(static_cast<int>(rows), g.nplots, 0.0f);
    g.Y = g.X;
    g.S = g.X;
    for (int j = 1; j <= g.nplots; ++j) {
      const auto& c = curves[static_cast<size_t>(j - 1)];
      g.npts[static_cast<size_t>(j - 1)] = static_cast<int>(c.size());
      for (int i = 1; i <= static_cast<int>(c.size()); ++i) {
        g.X(i, j) = c[static_cast<size_t>(i - 1)][0];
        g.Y(i, j) = c[static_cast<size_t>(i - 1)][1];
        g.S(i, j) = c[static_cast<size_t>(i - 1)][2];
      }
      g.legend_text[static_cast<size_t>(j - 1)] = "curve " + std::to_string(j);
    }
    return g;
  }
  // Pixels of a colour inside and outside the plot area of a w x h picture.
  static void split(const gui::Image& im, int colour, int& inside, int& outside) {
    inside = outside = 0;
    const Plot_State_Type& s = Plot_State;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        if (im.at(x, y) != colour) continue;
        const float fx = (x + 0.5f) / im.width, fy = 1.0f - (y + 0.5f) / im.height;
        const bool in = fx >= s.area_x1 - 0.003f && fx <= s.area_x2 + 0.003f && fy >= s.area_y1 - 0.005f &&
                        fy <= s.area_y2 + 0.005f;
        (in ? inside : outside) += 1;
      }
  }
};

TEST_F(GenericPlots, RangesOfTheCurvesAndOfTheHistogram) {
  // Error values 0.5 widen the y range by 0.5 at both ends.
  Generic_Graph_Type g = model({{{1, 2, 0.5f}, {2, 3, 0.5f}, {3, 4, 0.5f}}});
  g.errbar[0] = true;
  Generic_Ranges r;
  ASSERT_TRUE(Generic_Curve_Ranges(g, r));
  EXPECT_FLOAT_EQ(r.ymin, 1.5f);
  EXPECT_FLOAT_EQ(r.ymax, 4.5f);
  g.errbar[0] = false;
  ASSERT_TRUE(Generic_Curve_Ranges(g, r));
  EXPECT_FLOAT_EQ(r.ymin, 2.0f);
  // A curve of 3 points and one of 10: the XY plot from the points, the
  // histogram with the padding zeros.
  std::vector<std::array<float, 3>> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({static_cast<float>(i + 10), static_cast<float>(i + 20), 0});
  g = model({{{5, 7, 0}, {6, 8, 0}, {7, 9, 0}}, ten});
  ASSERT_TRUE(Generic_Curve_Ranges(g, r));
  EXPECT_FLOAT_EQ(r.xmin, 5.0f);
  EXPECT_FLOAT_EQ(r.ymin, 7.0f);
  EXPECT_FLOAT_EQ(r.xmax, 20.0f);
  ASSERT_TRUE(Generic_Histogram_Ranges(g, r));
  EXPECT_FLOAT_EQ(r.xmin, 0.0f);
  EXPECT_FLOAT_EQ(r.ymin, 0.0f);
  // Only positive values: the histogram starts at 0; a negative stays.
  g = model({{{1, 5, 0}, {2, 8, 0}}});
  ASSERT_TRUE(Generic_Histogram_Ranges(g, r));
  EXPECT_FLOAT_EQ(r.ymin, 0.0f);
  EXPECT_FLOAT_EQ(r.ymax, 8.0f);
  g = model({{{1, -3, 0}, {2, 8, 0}}});
  ASSERT_TRUE(Generic_Histogram_Ranges(g, r));
  EXPECT_FLOAT_EQ(r.ymin, -3.0f);
  // No points: nothing narrows the ranges.
  g = Generic_Graph_Type{};
  EXPECT_FALSE(Generic_Curve_Ranges(g, r));
}

// Two curves with markers and error bars inside the frame; the key only
// with a legend flag.
TEST_F(GenericPlots, CurvesStayInTheirFrameAndTheKeyWhenAsked) {
  bitmap(1000, 600);
  Generic_Graph_Type g = model({{{0, 0, 1}, {1, 5, 1}, {2, 2, 1}, {3, 8, 1}}, {{0, 8, 0}, {3, 0, 0}}});
  g.marker[0] = g.errbar[0] = true;
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  const gui::Image im = image();
  int in = 0, out = 0;
  for (int j = 0; j < 2; ++j) {
    split(im, Plot_Preferences.Curve_Styles[static_cast<size_t>(j)].Line_Colour, in, out);
    EXPECT_GT(in, 300) << "curve " << j + 1;
    EXPECT_EQ(out, 0) << "curve " << j + 1 << " outside the frame";
  }
  EXPECT_EQ(gui::recording_log().find("present key"), std::string::npos) << "no legend flag, no key";
  g.legend[1] = true;
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  EXPECT_NE(gui::recording_log().find("present key entries=2"), std::string::npos) << "the key lists every curve";
  // Twelve curves of long names: the key stays in its area, x 0.85 to 0.95
  // and y 0.5 to 0.85 of the window (pixels of the curves' colours outside
  // the frame are the key's).
  std::vector<std::vector<std::array<float, 3>>> twelve;
  for (int j = 0; j < 12; ++j) twelve.push_back({{0, static_cast<float>(j), 0}, {3, static_cast<float>(j + 1), 0}});
  g = model(twelve);
  for (int j = 0; j < 12; ++j) g.legend_text[static_cast<size_t>(j)] = "a rather long name of curve " + std::to_string(j + 1);
  g.legend[0] = true;
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  const gui::Image key = image();
  int in_key = 0, astray = 0;
  for (int j = 0; j < 12; ++j) {
    const int colour = Plot_Preferences.Curve_Styles[static_cast<size_t>(j)].Line_Colour;
    for (int y = 0; y < key.height; ++y)
      for (int x = 0; x < key.width; ++x) {
        if (key.at(x, y) != colour) continue;
        const float fx = (x + 0.5f) / key.width, fy = 1.0f - (y + 0.5f) / key.height;
        if (fx <= Plot_State.area_x2 + 0.003f && fy >= Plot_State.area_y1 - 0.005f && fy <= Plot_State.area_y2 + 0.005f &&
            fx >= Plot_State.area_x1 - 0.003f)
          continue;  // the curves
        const bool inside = fx >= 0.85f - 0.003f && fx <= 0.95f + 0.003f && fy >= 0.5f - 0.005f && fy <= 0.85f + 0.005f;
        (inside ? in_key : astray) += 1;
      }
  }
  EXPECT_GT(in_key, 50);
  EXPECT_EQ(astray, 0) << "key pixels outside (0.85, 0.5)-(0.95, 0.85)";
  // A kind that draws nothing.
  g.plot_kind = "bars";
  EXPECT_FALSE(Redraw_Generic_Graphics(g));
}

// Fluorapatite's mass per formula unit: Ca 5 x 40.078, P 3 x 30.974,
// The angles (degrees, anticlockwise from the x axis) of the black sector
// edges met on a circle of radius r pixels about (cx, cy); every other pixel
// met on it is of colour fill.
std::vector<double> sector_edges(const gui::Image& im, double cx, double cy, double r, int fill, int& others) {
  std::vector<double> edges;
  others = 0;
  bool in_edge = false;
  double start = 0;
  const int steps = 7200;
  for (int k = 0; k <= steps; ++k) {
    const double a = 360.0 * k / steps, t = a * M_PI / 180.0;
    const int x = static_cast<int>(std::lround(cx + r * std::cos(t))), y = static_cast<int>(std::lround(cy - r * std::sin(t)));
    const int c = im.at(x, y);
    // A diagonal edge of one pixel is joined by its corners only.
    const bool edge = c == gui::colour_black || im.at(x + 1, y) == gui::colour_black;
    if (!edge && c != fill && k < steps) ++others;
    if (edge && !in_edge) start = a;
    if (!edge && in_edge) edges.push_back((start + a) / 2);
    in_edge = edge;
  }
  return edges;
}

// O 12 x 15.999, F 18.998 (IUPAC standard atomic weights): each sector's
// share of the disc, every sector of the one pie colour.
TEST_F(GenericPlots, PieSectorsInProportionToTheirValues) {
  bitmap(800, 600);
  const float mass[4] = {5 * 40.078f, 3 * 30.974f, 12 * 15.999f, 18.998f};
  Generic_Graph_Type g = model({{{1, mass[0], 0}, {2, mass[1], 0}, {3, mass[2], 0}, {4, mass[3], 0}}});
  g.plot_kind = "piech";
  const char* labels[4] = {"Ca", "P", "O", "F"};
  for (int k = 0; k < 4; ++k) g.legend_text[static_cast<size_t>(k)] = labels[k];
  const int fill = Plot_Preferences.Pie_Sector_Colour;
  for (int k = 0; k < 4; ++k) ASSERT_NE(Plot_Preferences.Curve_Styles[static_cast<size_t>(k)].Line_Colour, fill);
  // No legend flag: the sectors alone, no key right of the pie.
  auto right_of_pie = [](const gui::Image& im, int colour) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = static_cast<int>(0.81f * im.width); x < im.width; ++x) n += im.at(x, y) == colour;
    return n;
  };
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  EXPECT_EQ(right_of_pie(image(), fill), 0);
  g.legend[0] = true;  // the file's "legend" line
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  const gui::Image im = image();
  EXPECT_GT(right_of_pie(im, fill), 0) << "the key's boxes";
  // The disc about the middle of the area (0.2, 0.2)-(0.8, 0.8): its edges
  // from 90 degrees on, anticlockwise, in the order of the values.
  int others = 0;
  std::vector<double> edges = sector_edges(im, 400, 300, 100, fill, others);
  EXPECT_EQ(others, 0) << "a sector of another colour";
  ASSERT_EQ(edges.size(), 4u);
  size_t first = 0;
  for (size_t k = 1; k < 4; ++k)
    if (std::fabs(edges[k] - 90) < std::fabs(edges[first] - 90)) first = k;
  EXPECT_NEAR(edges[first], 90, 1.0);
  const float sum = mass[0] + mass[1] + mass[2] + mass[3];
  for (size_t k = 0; k < 4; ++k) {
    double sweep = edges[(first + k + 1) % 4] - edges[(first + k) % 4];
    if (sweep < 0) sweep += 360;
    EXPECT_NEAR(sweep / 360, mass[k] / sum, 0.01) << labels[k];
  }
  // The mass fraction of calcium in fluorapatite: 39.7 %.
  EXPECT_NEAR(mass[0] / sum, 0.397f, 0.001f);
}

// The polar plot: markers at radius x and angle y, no line between them.
TEST_F(GenericPlots, PolarPlotDrawsMarkersOnly) {
  bitmap(800, 800);
  Generic_Graph_Type g = model({{{4, 0, 0}, {4, 180, 0}}});
  g.plot_kind = "polar";
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  const gui::Image im = image();
  const int colour = Plot_Preferences.Curve_Styles[0].Marker_Colour;
  int left = 0, right = 0, middle = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      if (im.at(x, y) != colour) continue;
      const float fx = (x + 0.5f) / im.width;
      if (fx < 0.2f) ++left;
      else if (fx > 0.7f) ++right;
      else ++middle;
    }
  EXPECT_GT(left, 5) << "the marker at 180 degrees";
  EXPECT_GT(right, 5) << "the marker at 0 degrees";
  EXPECT_EQ(middle, 0) << "a line joins the markers";
}


// The polar plot numbers its angle axis as its radial one: the spokes every
// 30 degrees carry 0 .. 330 just outside the outer circle, 90 above the pole,
// 180 left of it, 270 below it and 0 right of it (the pole at 0.45 of the
// square 800 x 800 window, the outer circle of radius 0.35).
TEST_F(GenericPlots, PolarPlotNumbersItsAngles) {
  bitmap(800, 800);
  Generic_Graph_Type g = model({{{4, 0, 0}, {4, 180, 0}}});
  g.plot_kind = "polar";
  const std::size_t before = gui::recording_log().size();
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  const std::string log = gui::recording_log().substr(before);
  for (int a = 0; a < 360; a += 30) {
    SCOPED_TRACE(a);
    const std::string label = " \"" + std::to_string(a) + "\" ";
    const std::size_t at = log.find(label);
    ASSERT_NE(at, std::string::npos) << log;
    // "text X,Y "label"": the pixel of the label's place.
    const std::size_t open = log.rfind("text ", at) + 5, comma = log.find(',', open);
    const float x = std::stof(log.substr(open)), y = std::stof(log.substr(comma + 1));
    const float fx = (x + 0.5f) / 800.0f - 0.45f, fy = 1.0f - (y + 0.5f) / 800.0f - 0.45f;
    const double th = a * M_PI / 180.0;
    EXPECT_GT(std::hypot(fx, fy), 0.35) << "outside the outer circle";
    EXPECT_LT(std::hypot(fx, fy), 0.42);
    EXPECT_NEAR(fx, 0.385 * std::cos(th), 0.02);
    EXPECT_NEAR(fy, 0.385 * std::sin(th), 0.03);
  }
}

// Each curve of the polar plot draws its own points only: the zeros that pad
// a short curve in the tables widen the ranges but are no markers (at the
// pole they would be a point the file never gave).
TEST_F(GenericPlots, PolarPlotDrawsOnlyTheCurvesOwnPoints) {
  bitmap(800, 800);
  Generic_Graph_Type g = model({{{4, 0, 0}}, {{4, 90, 0}, {4, 180, 0}, {4, 270, 0}}});
  g.plot_kind = "polar";
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  const gui::Image im = image();
  const int first = Plot_Preferences.Curve_Styles[0].Marker_Colour;
  ASSERT_NE(first, Plot_Preferences.Curve_Styles[1].Marker_Colour);
  // The square plot area runs from 0.1 to 0.8 of the window: the pole at 0.45.
  int at_pole = 0, at_zero_degrees = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      if (im.at(x, y) != first) continue;
      const float fx = (x + 0.5f) / im.width, fy = 1.0f - (y + 0.5f) / im.height;
      if (std::hypot(fx - 0.45f, fy - 0.45f) < 0.08f) ++at_pole;
      if (fx > 0.7f && std::fabs(fy - 0.45f) < 0.08f) ++at_zero_degrees;
    }
  EXPECT_GT(at_zero_degrees, 5) << "the one point of the first curve";
  EXPECT_EQ(at_pole, 0) << "a marker of the padding at the pole";
}


// The polar extent is the largest X of the tables, not the largest |X|: with
// X of -5, 1 and 2 the point of X 2 at 0 degrees lies on the outer circle
// (0.45 + 0.35 of the square window).  Where no X is above 0 the extent is 1.
TEST_F(GenericPlots, PolarExtentIsTheLargestX) {
  const struct {
    const char* name;
    std::vector<std::array<float, 3>> points;
    float ring_x;  // where the marker at 0 degrees lies, fraction of the width
  } cases[] = {{"X of both signs", {{-5, 90, 0}, {1, 180, 0}, {2, 0, 0}}, 0.80f},
               {"X up to 4", {{1, 180, 0}, {4, 0, 0}}, 0.80f},
               {"no X above 0, 1 taken", {{0, 90, 0}, {-0.5f, 180, 0}}, 0.625f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bitmap(800, 800);
    Generic_Graph_Type g = model({c.points});
    g.plot_kind = "polar";
    ASSERT_TRUE(Redraw_Generic_Graphics(g));
    const gui::Image im = image();
    const int colour = Plot_Preferences.Curve_Styles[0].Marker_Colour;
    int near = 0, far = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        if (im.at(x, y) != colour) continue;
        const float fx = (x + 0.5f) / im.width, fy = 1.0f - (y + 0.5f) / im.height;
        if (std::fabs(fy - 0.45f) > 0.03f || fx < 0.47f) continue;
        (std::fabs(fx - c.ring_x) < 0.03f ? near : far) += 1;
      }
    EXPECT_GT(near, 5);
    EXPECT_EQ(far, 0);
  }
}

// A pie of more points than the key has labels: every point is a sector.
// 40 points of 1 and a 41st of 40: 41 edges, the 41st sector half the pie
// (from 270 degrees round to 90), the others 4.5 degrees each.
TEST_F(GenericPlots, PieDrawsEveryPointOfTheFirstCurve) {
  bitmap(800, 600);
  std::vector<std::array<float, 3>> points;
  for (int i = 1; i <= 41; ++i) points.push_back({static_cast<float>(i), i == 41 ? 40.0f : 1.0f, 0.0f});
  Generic_Graph_Type g = model({points});
  g.plot_kind = "piech";
  ASSERT_TRUE(Redraw_Generic_Graphics(g));
  int others = 0;
  const std::vector<double> edges = sector_edges(image(), 400, 300, 140, Plot_Preferences.Pie_Sector_Colour, others);
  EXPECT_EQ(others, 0);
  ASSERT_EQ(edges.size(), 41u);
  int small = 0;
  for (size_t k = 0; k < edges.size(); ++k) {
    double sweep = edges[(k + 1) % edges.size()] - edges[k];
    if (sweep < 0) sweep += 360;
    if (std::fabs(sweep - 4.5) < 0.6) ++small;
    else EXPECT_NEAR(sweep, 180, 1.0) << "from " << edges[k];
  }
  EXPECT_EQ(small, 40);
}

// A text of the log since a point: its anchor pixel and its line.
struct Drawn_Text {
  int x = 0, y = 0;
  std::string text, line;
};
std::vector<Drawn_Text> texts_since(size_t from) {
  std::vector<Drawn_Text> out;
  const std::string log = gui::recording_log().substr(from);
  size_t start = 0;
  for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
    const std::string line = log.substr(start, end - start);
    const size_t at = line.find(" text ");
    const size_t q = line.find('"'), r = line.rfind('"');
    Drawn_Text t;
    if (at == std::string::npos || q == std::string::npos || r == q ||
        std::sscanf(line.c_str() + at + 6, "%d,%d", &t.x, &t.y) != 2)
      continue;
    t.text = line.substr(q + 1, r - q - 1);
    t.line = line;
    out.push_back(t);
  }
  return out;
}

// The x numbers in the x-number font, colour and size, the y numbers in the
// y-number ones; the Y legend placed by the y-label position: none,
// written across at the top ("TV"), turned upwards at the middle ("C9"),
// turned downwards at the bottom ("BR"), left of the y numbers.
TEST_F(GenericPlots, AxisNumbersInTheirFontsAndTheYLegendByItsCode) {
  bitmap(1000, 600);
  Generic_Graph_Type g = model({{{0, 0, 0}, {1, 5, 0}, {2, 2, 0}, {3, 8, 0}}});
  g.y_legend = "Counts";
  Plot_Preferences_Type& pr = Plot_Preferences;
  pr.Scale_X_Font = 2, pr.Scale_X_Colour = gui::colour_red, pr.Scale_X_Size = 9;
  pr.Scale_Y_Font = 3, pr.Scale_Y_Colour = gui::colour_blue, pr.Scale_Y_Size = 12;
  struct Case {
    int position;
    bool shown;
    float angle;  // 0 across, 90 upwards, -90 downwards
    int end;      // 1 towards the top, 0 the middle, -1 towards the bottom
  };
  const int top = static_cast<int>(std::lround((1 - Plot_State.area_y2) * 600)),
            bottom = static_cast<int>(std::lround((1 - Plot_State.area_y1) * 600)),
            left = static_cast<int>(std::lround(Plot_State.area_x1 * 1000));
  int y_numbers_left = left;
  for (const Case c : {Case{1, false, 0, 0}, Case{2, true, 0, 1}, Case{7, true, 90, 0}, Case{9, true, -90, -1}}) {
    pr.Label_Y_Position = c.position;
    const size_t from = gui::recording_log().size();
    ASSERT_TRUE(Redraw_Generic_Graphics(g));
    int x_numbers = 0, y_numbers = 0;
    const Drawn_Text* legend = nullptr;
    const std::vector<Drawn_Text> texts = texts_since(from);
    for (const Drawn_Text& t : texts) {
      if (t.text == "Counts") legend = &t;
      const bool number = !t.text.empty() && t.text.find_first_not_of("0123456789.-") == std::string::npos;
      if (!number) continue;
      const std::string line = t.line + " ";
      if (t.x < left - 2) {  // left of the frame: the y numbers, 12/1000 x 24/1000 of 1000 x 600
        ++y_numbers;
        y_numbers_left = std::min(y_numbers_left, t.x);
        EXPECT_NE(line.find(" colour=" + std::to_string(gui::colour_blue) + " "), std::string::npos) << t.line;
        EXPECT_NE(line.find(" font=103 "), std::string::npos) << t.line;
        EXPECT_NE(line.find(" size=12x14 "), std::string::npos) << t.line;
      } else if (t.y > bottom) {  // under it: the x numbers, 9/1000 x 18/1000
        ++x_numbers;
        EXPECT_NE(line.find(" colour=" + std::to_string(gui::colour_red) + " "), std::string::npos) << t.line;
        EXPECT_NE(line.find(" font=102 "), std::string::npos) << t.line;
        EXPECT_NE(line.find(" size=9x11 "), std::string::npos) << t.line;
      }
    }
    EXPECT_GE(x_numbers, 4) << c.position;
    EXPECT_GE(y_numbers, 4) << c.position;
    ASSERT_EQ(legend != nullptr, c.shown) << c.position;
    if (!legend) continue;
    const size_t a = legend->line.find(" angle=");
    const float angle = a == std::string::npos ? 0.0f : std::stof(legend->line.substr(a + 7));
    EXPECT_FLOAT_EQ(angle, c.angle) << legend->line;
    EXPECT_GE(legend->x, 0) << legend->line;
    EXPECT_LT(legend->x, y_numbers_left) << "left of the y numbers: " << legend->line;
    // the anchor: the first glyph's corner, towards the end asked for
    const int middle = (top + bottom) / 2, quarter = (bottom - top) / 4;
    if (c.end == 1) {
      EXPECT_LT(legend->y, top + quarter) << legend->line;
    } else if (c.end == 0) {
      EXPECT_NEAR(legend->y, middle, quarter) << legend->line;
    } else {
      EXPECT_GT(legend->y, bottom - quarter) << legend->line;
    }
  }
}

}  // namespace curvidex_generic_plots_test
