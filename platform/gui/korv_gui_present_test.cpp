#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace korv::gui {
namespace korv_gui_present_test {

struct GuiPresent : fixture::Raster_Test {};

TEST_F(GuiPresent, ProjectedCornersMatchARotationByHand) {
  // Box 0..2 x 0..4 x 0..1 turned 30 degrees about z and tilted 20 degrees.
  // By hand, for a corner (u, v, w) of the unit cube about its centre:
  // xr = u cos30 - v sin30, yr = u sin30 + v cos30, sy = w cos20 + yr sin20,
  // depth = w sin20 - yr cos20; the picture's half-extents are
  // hx = (cos30 + sin30) / 2 = 0.683013 and hy = hx sin20 + cos20 / 2 = 0.703450,
  // fitted to the plot area 0.15..0.85 (graphics units 0..1).
  bitmap(100, 100);
  Presentation p;
  p.x_max = 2, p.y_max = 4, p.z_max = 1, p.rotation = 30, p.tilt = 20;
  struct Case {
    float x, y, z;
    float gx, gy, depth;
  };
  const Case cases[] = {
      {2, 4, 1, 0.593782f, 0.85f, -0.470812f},      // top of the picture
      {0, 0, 0, 0.406218f, 0.15f, 0.470812f},       // bottom, nearest
      {2, 0, 0, 0.85f, 0.235085f, 0.000966f},       // the right-most corner
      {1, 2, 0.5f, 0.5f, 0.5f, 0.0f},               // the centre
  };
  for (const Case& c : cases) {
    const Projected q = present_project(p, c.x, c.y, c.z);
    EXPECT_NEAR(q.x, c.gx, 2e-6) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(q.y, c.gy, 2e-6);
    EXPECT_NEAR(q.depth, c.depth, 2e-6);
  }
}

TEST_F(GuiPresent, FilledContourMapHasTheBandColourOfEachPixel) {
  // A cone over 0..12 x 0..10 in 13 x 11 nodes; the map fills the whole
  // bitmap, so pixel centre (i + 0.5, j + 0.5) of 120 x 100 pixels is at
  // grid coordinates ((i + 0.5) / 10, (99.5 - j) / 10).
  const int nx = 13, ny = 11;
  std::vector<float> v(nx * ny);
  auto cone = [](double x, double y) { return std::hypot(x - 6.0, y - 5.0); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) v[static_cast<size_t>(i + nx * j)] = static_cast<float>(cone(i, j));
  bitmap(120, 100);
  Presentation p;
  p.area = {0, 0, 1, 1};
  p.x_max = 12, p.y_max = 10;
  ContourSpec contours;
  contours.grid = v;
  contours.nx = nx, contours.ny = ny;
  contours.levels = {0, 1.5f, 3, 4.5f, 6};
  contours.fill = ContourFill::Bands;
  ASSERT_TRUE(present_contour(p, contours));
  const Image im = image();
  // Levels k of 5 take contour colours 197 + round(19 k / 4).
  const int colours[] = {palette_colour(197), palette_colour(202), palette_colour(207), palette_colour(211),
                         palette_colour(216)};
  int checked = 0;
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 120; ++i) {
      const double z = cone((i + 0.5) / 10, (99.5 - j) / 10);
      int band = -1;
      for (int k = 0; k < 5; ++k)
        if (z >= contours.levels[static_cast<size_t>(k)]) band = k;
      // The piecewise-linear surface departs from the cone by under 0.2 here.
      bool near_level = false;
      for (float l : contours.levels) near_level |= std::abs(z - l) < 0.2 + (z < 1.5 ? 0.4 : 0.0);
      if (near_level) continue;
      ++checked;
      EXPECT_EQ(im.at(i, j), colours[band]) << i << " " << j << " z=" << z;
    }
  EXPECT_GT(checked, 8000);
  // Lines: each level in its colour, and the key gives one box a level.
  bitmap(120, 100);
  contours.fill = ContourFill::Lines;
  ASSERT_TRUE(present_contour(p, contours));
  const Image lines = image();
  for (int k = 1; k < 5; ++k) EXPECT_GT(count(lines, colours[k]), 20) << k;
  draw_text_size(0.02f, 0.05f);
  ASSERT_TRUE(present_contour_key(0.8f, 0.95f, contours));
  EXPECT_GT(count(image(), colours[0]), 10);
  const std::string log = recording_log();
  EXPECT_NE(log.find("present contour 13x11 levels=5 bands\n"), std::string::npos);
  EXPECT_NE(log.find("present contour 13x11 levels=5 lines\n"), std::string::npos);
  EXPECT_NE(log.find("present contour-key levels=5\n"), std::string::npos);
}

TEST_F(GuiPresent, HistogramPieAndPolarByHand) {
  bitmap(100, 100);
  Presentation p;
  p.area = {0, 0, 1, 1};
  p.x_max = 10, p.y_max = 10;
  const float edges[] = {2, 4, 7}, counts[] = {5, 8};
  DataSetStyle s;
  s.colour = colour_red;
  ASSERT_TRUE(present_histogram(p, edges, counts, s));
  Image im = image();
  EXPECT_EQ(im.at(30, 75), colour_red);    // bar 2..4 up to 5: pixels 20..40, rows 50..99
  EXPECT_EQ(im.at(30, 25), colour_white);  // above it
  EXPECT_EQ(im.at(55, 25), colour_red);    // bar 4..7 up to 8: rows 20..99
  EXPECT_EQ(im.at(55, 15), colour_white);
  EXPECT_EQ(im.at(20, 75), colour_black);  // outlines
  EXPECT_FALSE(present_histogram(p, counts, counts, s));

  // Two equal values: the first from 90 to 270 degrees, the left half.
  bitmap(100, 100);
  const float values[] = {1, 1};
  const int pie_colours[] = {colour_green, colour_blue};
  ASSERT_TRUE(present_pie(p, values, pie_colours));
  im = image();
  EXPECT_EQ(im.at(30, 50), colour_green);
  EXPECT_EQ(im.at(70, 50), colour_blue);
  EXPECT_EQ(im.at(50, 2), colour_white);  // radius 45 pixels

  // r = 3 at all angles: a circle of 30 pixels about the centre.
  bitmap(100, 100);
  std::vector<float> th, r;
  for (int a = 0; a <= 360; a += 5) {
    th.push_back(static_cast<float>(a));
    r.push_back(3);
  }
  ASSERT_TRUE(present_polar(p, th, r, s));
  im = image();
  int lit = 0;
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i)
      if (im.at(i, j) == colour_red) {
        ++lit;
        EXPECT_NEAR(std::hypot(i + 0.5 - 50, j + 0.5 - 50), 30, 1.5);
      }
  EXPECT_GT(lit, 150);
  // Without a line only the markers: nothing between two opposite points.
  bitmap(100, 100);
  DataSetStyle dots = s;
  dots.line = SeriesLine::None;
  dots.markers = true;
  dots.marker = MarkerShape::FilledCircle;
  dots.marker_size = 0.06f;
  const float two_th[] = {0, 180}, two_r[] = {3, 3};
  ASSERT_TRUE(present_polar(p, two_th, two_r, dots));
  im = image();
  EXPECT_EQ(im.at(80, 50), colour_red);
  EXPECT_EQ(im.at(20, 50), colour_red);
  EXPECT_EQ(im.at(50, 50), colour_white) << "a line joins the markers";
}

TEST_F(GuiPresent, StackedCurvesHideWhatLiesBehind) {
  // Seen level (tilt 0) from the front: the curve at y = 0 is in front of
  // the one at y = 1.  A taller front curve hides the back one; a lower one
  // does not.
  Presentation p;
  p.y_max = 1, p.z_max = 1, p.rotation = 0, p.tilt = 0;
  const std::vector<float> x = {0, 0.5f, 1};
  const float y[] = {0, 1};
  for (auto [front, back, back_seen] : {std::tuple{0.9f, 0.5f, false}, std::tuple{0.3f, 0.7f, true}}) {
    bitmap(100, 100);
    const std::vector<float> zf(3, front), zb(3, back);
    const std::span<const float> z[] = {zf, zb};
    DataSetStyle s;
    s.colour = colour_black;
    ASSERT_TRUE(present_stack3d(p, x, z, y, s));
    // The back curve's row: z = back on the plot area 0.15..0.85 (tilt 0: sy = w).
    const int row = static_cast<int>(std::floor((1 - (0.15 + 0.7 * back)) * 100));
    EXPECT_EQ(image().at(50, row) == colour_black, back_seen) << front << " " << back;
  }
}

// Markers in the style's marker colour, or the line's when it is -1: in a
// 2-D series, in the key and on a stacked curve, whose markers sit at the
// points of its line; a stacked curve of SeriesLine::None has no line.
TEST_F(GuiPresent, MarkersTakeTheirOwnColour) {
  Presentation p;
  p.y_max = 1, p.z_max = 1;
  const std::vector<float> x = {0, 0.5f, 1}, z0 = {0.2f, 0.6f, 0.4f};
  const std::span<const float> z[] = {z0};
  const float y[] = {0.5f};
  const int red = rgb_colour(200, 0, 0), green = rgb_colour(0, 200, 0);
  struct Case {
    const char* name;
    int marker_colour, want;
    SeriesLine line;
  };
  const Case cases[] = {{"own", green, green, SeriesLine::Line},
                        {"line's", -1, red, SeriesLine::Line},
                        {"no line", green, green, SeriesLine::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSetStyle s;
    s.colour = red;
    s.line = c.line;
    s.markers = true;
    s.marker = MarkerShape::FilledSquare;
    s.marker_colour = c.marker_colour;
    const std::string marked = " colour=" + std::to_string(c.want);
    for (const char* call : {"xy", "key", "stack3d"}) {
      SCOPED_TRACE(call);
      bitmap(100, 100);
      const size_t from = recording_log().size();
      const std::string_view which = call;
      const bool drawn = which == "xy"    ? present_xy(p, x, z0, s)
                         : which == "key" ? present_key(0.2f, 0.8f, std::span<const DataSetStyle>(&s, 1))
                                          : present_stack3d(p, x, z, y, s);
      ASSERT_TRUE(drawn);
      const std::string log = recording_log().substr(from);
      const size_t at = log.find(" markers n=");
      ASSERT_NE(at, std::string::npos) << log;
      const std::string line = log.substr(at, log.find('\n', at) - at);
      EXPECT_NE((line + " ").find(marked + " "), std::string::npos) << line;
      if (which != "stack3d") continue;
      const size_t poly = log.find(" polyline n=3 ");
      EXPECT_EQ(poly != std::string::npos, c.line != SeriesLine::None) << log;
      if (poly == std::string::npos) continue;
      const std::string pl = log.substr(poly, log.find('\n', poly) - poly);
      const auto points = [](const std::string& l) {
        const size_t b = l.find(" bounds ");
        return l.substr(b, l.find(' ', l.find("checksum=")) - b);
      };
      EXPECT_EQ(points(pl), points(line));
      EXPECT_NE(pl.find(" colour=" + std::to_string(red) + " "), std::string::npos) << pl;
    }
  }
}

TEST_F(GuiPresent, TitlesByPlaceAndSurfaceColoursByHeight) {
  bitmap(200, 100);
  Presentation p;  // plot area 0.15..0.85: pixels 30..170
  draw_text_size(0.02f, 0.05f);
  struct Case {
    TitlePlace place;
    const char* want;
  };
  const Case cases[] = {{TitlePlace::Left, "\"T\" size=4x5 left"},
                        {TitlePlace::Centre, "\"T\" size=4x5 centre"},
                        {TitlePlace::Right, "\"T\" size=4x5 right"}};
  const char* anchors[] = {"text 30,", "text 100,", "text 170,"};
  for (size_t k = 0; k < 3; ++k) {
    Titles t;
    t.title = "T";
    t.place = cases[k].place;
    ASSERT_TRUE(present_titles(p, t));
    const std::string log = recording_log();
    const std::string last = log.substr(log.rfind("draw bitmap"));
    EXPECT_NE(last.find(cases[k].want), std::string::npos) << last;
    EXPECT_NE(last.find(anchors[k]), std::string::npos) << last;
  }
  Titles none;
  none.title = "N";
  none.place = TitlePlace::None;
  present_titles(p, none);
  EXPECT_EQ(recording_log().find("\"N\" size="), std::string::npos);  // the summary only

  // A plane z = x seen from above (tilt 90, no rotation): each facet shows
  // the colour of its mean height between blue and red.
  bitmap(100, 100);
  Presentation q;
  q.area = {0, 0, 1, 1};
  q.x_max = 4, q.y_max = 4, q.z_max = 4, q.rotation = 0, q.tilt = 90;
  std::vector<float> z(25);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) z[static_cast<size_t>(i + 5 * j)] = static_cast<float>(i);
  SurfaceSpec s;
  s.grid = z;
  s.nx = 5, s.ny = 5;
  s.lattice = false;
  ASSERT_TRUE(present_surface(q, s));
  const Image im = image();
  for (int i = 0; i < 4; ++i)  // facet i: pixels 25 i .. 25 i + 24, mean height i + 0.5
    EXPECT_EQ(im.at(25 * i + 12, 50), colour_between(colour_blue, colour_red, (i + 0.5f) / 4)) << i;
  EXPECT_EQ(colour_between(colour_blue, colour_red, 0.5f), rgb_colour(128, 0, 128));

  // With bands: seven facets of mean heights 0.5 ... 6.5 over 0 ... 7, one
  // solid band each, the first band lowest.
  bitmap(70, 70);
  q.x_max = 7, q.y_max = 7, q.z_max = 7;
  std::vector<float> z8(64);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) z8[static_cast<size_t>(i + 8 * j)] = static_cast<float>(i);
  const int bands[] = {rgb_colour(255, 0, 0), rgb_colour(255, 255, 0), rgb_colour(0, 255, 0), rgb_colour(0, 0, 255),
                       rgb_colour(0, 255, 255), rgb_colour(255, 0, 255), rgb_colour(255, 255, 255)};
  s.grid = z8;
  s.nx = 8, s.ny = 8;
  s.bands = bands;
  ASSERT_TRUE(present_surface(q, s));
  const Image banded = image();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(banded.at(10 * i + 5, 35), bands[i]) << i;
}

// A ridge near the eye (row 1 of the grid 4 high, the rest flat) seen from
// low down: lattice lines alone show the flat floor behind it through it,
// the hidden-lattice surface fills its facets in its colour, so that the
// ridge hides them.  The style is named in the log's summary.
TEST_F(GuiPresent, HiddenLatticeHidesTheFarSide) {
  Presentation q;
  q.area = {0, 0, 1, 1};
  q.x_max = 4, q.y_max = 4, q.z_max = 4, q.rotation = 0, q.tilt = 15;
  std::vector<float> z(25, 0.0f);
  for (int i = 0; i < 5; ++i) z[static_cast<size_t>(i + 5)] = 4.0f;
  struct Case {
    SurfaceFill fill;
    const char* summary;
    bool far_side_seen;
  };
  int seen[2] = {};
  const Case cases[] = {{SurfaceFill::Lattice, "present surface 5x5 lattice", true},
                        {SurfaceFill::Hidden, "present surface 5x5 hidden", false}};
  for (size_t k = 0; k < 2; ++k) {
    bitmap(200, 200);
    draw_clear(colour_green);
    SurfaceSpec s;
    s.grid = z;
    s.nx = 5, s.ny = 5;
    s.fill = cases[k].fill;
    s.colour = colour_white;
    s.lattice = false;  // the two styles draw their lattice whatever this says
    const size_t from = recording_log().size();
    ASSERT_TRUE(present_surface(q, s));
    EXPECT_NE(recording_log().find(cases[k].summary, from), std::string::npos) << cases[k].summary;
    const Image im = image();
    // A point of the ridge's far slope (y 1..2): on the screen under the
    // near slope, which only the hidden style fills.
    const Projected slope = present_project(q, 2.5f, 1.5f, 2.0f);
    const int sx = static_cast<int>(slope.x * 200), sy = static_cast<int>((1 - slope.y) * 200);
    EXPECT_EQ(im.at(sx, sy) == colour_white, !cases[k].far_side_seen) << cases[k].summary;
    // Lattice pixels inside the ridge's outline on the screen: its top edge
    // (y = 1, z = 4) to its foot (y = 0, z = 0), between x = 0.5 and 3.5.
    const Projected top = present_project(q, 2.0f, 1.0f, 4.0f), foot = present_project(q, 2.0f, 0.0f, 0.0f);
    const int y0 = static_cast<int>((1 - top.y) * 200) + 3, y1 = static_cast<int>((1 - foot.y) * 200) - 3;
    for (int y = y0; y <= y1; ++y)
      for (int x = 30; x <= 170; ++x) seen[k] += im.at(x, y) == colour_black;
  }
  EXPECT_GT(seen[0], seen[1]) << "the floor's lines behind the ridge";
}

// The texts the backend logged since a point of the log: each anchor in
// pixels (x right, y down) with its text.
struct Logged_Text {
  float x, y;
  std::string text;
};
std::vector<Logged_Text> texts_since(size_t from) {
  std::vector<Logged_Text> out;
  const std::string log = recording_log().substr(from);
  for (size_t at = log.find(" text "); at != std::string::npos; at = log.find(" text ", at + 1)) {
    Logged_Text t{};
    if (std::sscanf(log.c_str() + at + 6, "%f,%f", &t.x, &t.y) != 2) continue;
    const size_t q = log.find('"', at), r = log.find('"', q + 1);
    if (q == std::string::npos || r == std::string::npos) continue;
    t.text = log.substr(q + 1, r - q - 1);
    out.push_back(t);
  }
  return out;
}
const Logged_Text* find_text(const std::vector<Logged_Text>& texts, const std::string& text) {
  for (const Logged_Text& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

TEST_F(GuiPresent, AxesOfAFrontViewStandOutsideTheBox) {
  // Seen level from the front (rotation 0, tilt 0) the box fills the plot
  // area, pixels 30..170 both ways of a 200 x 200 bitmap; characters of
  // 0.02 x 0.05 are 4 x 10 pixels.  x runs 0..10 along the bottom, z 0..100
  // up the left side; y is seen end-on.  Numbers stand 0.8 characters
  // (3.2 pixels) beyond the edge, centred in their box: below the bottom
  // at 170 + 3.2 + 5 with the baseline 3 pixels lower; left of the side at
  // 30 - 3.2 - half their width.
  bitmap(200, 200);
  draw_text_size(0.02f, 0.05f);
  Presentation p;
  p.x_max = 10, p.y_max = 1, p.z_max = 100, p.rotation = 0, p.tilt = 0;
  Axes3D axes;
  axes.titles = {"X", "Y", "Z"};
  const size_t from = recording_log().size();
  ASSERT_TRUE(present_axes3d(p, axes));
  const std::vector<Logged_Text> texts = texts_since(from);
  for (int v = 0; v <= 10; v += 2) {  // ticks of 2 along x: 28 pixels apart
    const Logged_Text* t = find_text(texts, std::to_string(v));
    ASSERT_NE(t, nullptr) << v;
    EXPECT_NEAR(t->x, 30 + 14 * v, 1.0f) << v;
    EXPECT_NEAR(t->y, 181.2f, 1.0f) << v;
  }
  for (int v = 20; v <= 100; v += 20) {  // ticks of 20 up z
    const Logged_Text* t = find_text(texts, std::to_string(v));
    ASSERT_NE(t, nullptr) << v;
    const float half = 2.0f * static_cast<float>(std::to_string(v).size());
    EXPECT_NEAR(t->x, 30 - 3.2f - half, 1.0f) << v;
    EXPECT_NEAR(t->y, 170 - 1.4f * v + 3, 1.0f) << v;
  }
  // Titles half a character beyond the numbers' far side: X below them,
  // Z upwards left of "100" (12 pixels wide), Y not at all (end-on).
  const Logged_Text* x = find_text(texts, "X");
  const Logged_Text* z = find_text(texts, "Z");
  ASSERT_TRUE(x && z);
  EXPECT_NEAR(x->x, 100, 1.0f);
  EXPECT_NEAR(x->y, 170 + 13.2f + 2 + 5 + 3, 1.0f);
  EXPECT_NEAR(z->x, 30 - 15.2f - 2 - 5 + 3, 1.0f);
  EXPECT_NEAR(z->y, 100, 1.0f);
  EXPECT_EQ(find_text(texts, "Y"), nullptr);
  EXPECT_NE(recording_log().find("\"Z\" size=4x10 centre vertical", from), std::string::npos) << recording_log().substr(from);

  // A short side keeps fewer numbers: 42 pixels of z with characters 12
  // pixels high take three (0, 50, 100: 21 pixels apart, 16 needed), not
  // six ticks of 20 (8.4 pixels apart).
  bitmap(200, 60);
  draw_text_size(0.02f, 0.2f);
  const size_t short_from = recording_log().size();
  Axes3D numbers_only;
  numbers_only.numbers = {false, false, true};
  ASSERT_TRUE(present_axes3d(p, numbers_only));
  std::vector<std::string> shown;
  for (const Logged_Text& t : texts_since(short_from)) shown.push_back(t.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "50", "100"}));
}

TEST_F(GuiPresent, BoxWallsStandBehindTheView) {
  // From the front, level (rotation 0, tilt 0), the back wall across x
  // (y = y_max, the farther) fills the box: pixels 15..85 of 100; the
  // floor and the side wall are seen edge-on.  From above (tilt 90) the
  // floor fills it.  From the front turned by 180 degrees the back wall
  // is the one at y = y_min, still the second grey.
  const std::array<int, 3> greys{rgb_colour(192, 192, 192), rgb_colour(160, 160, 160), rgb_colour(128, 128, 128)};
  struct Case {
    float rotation, tilt;
    int grey;
  };
  for (const Case c : {Case{0, 0, 1}, Case{0, 90, 0}, Case{180, 0, 1}, Case{90, 0, 2}}) {
    bitmap(100, 100);
    Presentation p;
    p.x_max = 10, p.y_max = 5, p.z_max = 3, p.rotation = c.rotation, p.tilt = c.tilt;
    ASSERT_TRUE(present_box3d(p, greys));
    const Image im = image();
    EXPECT_EQ(im.at(50, 50), greys[static_cast<size_t>(c.grey)]) << c.rotation << " " << c.tilt;
    EXPECT_EQ(im.at(20, 80), greys[static_cast<size_t>(c.grey)]) << c.rotation << " " << c.tilt;
    EXPECT_EQ(im.at(5, 50), colour_white) << "outside the box";
  }
}

TEST_F(GuiPresent, ManyPointsLightTheSamePixelsAsTheFullLine) {
  // A random walk of 200000 points over 150 pixel columns, reduced per column,
  // against the full polyline drawn by the core; rising x with repeats.
  std::vector<float> x(200000), y(200000);
  unsigned r = 12345;
  float v = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    r = r * 1103515245u + 12345u;
    v += (static_cast<float>((r >> 8) & 0xFFFF) / 65535.0f - 0.5f) * 0.2f;
    x[i] = static_cast<float>(i / 3) * 3.0f / static_cast<float>(x.size());
    y[i] = v;
  }
  const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
  Presentation p;
  p.x_max = 1, p.y_min = *lo, p.y_max = *hi;
  DataSetStyle s;
  for (auto [w, h] : {std::pair{200, 120}, std::pair{173, 91}}) {
    bitmap(w, h);
    ASSERT_TRUE(present_xy(p, x, y, s));
    const Image reduced = image();
    const std::string log = recording_log();
    const size_t at = log.rfind("polyline n=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stoi(log.substr(at + 11)), 4 * w);  // reduced it was
    bitmap(w, h);
    plot_polyline(x, y);
    EXPECT_TRUE(image().pixels == reduced.pixels) << w << "x" << h;
    EXPECT_GT(count(reduced, colour_black), w);
  }
}

}  // namespace korv_gui_present_test

}  // namespace korv::gui
