// Presentation graphics: layout over the drawing core's primitives, so that
// every backend and hardcopy device draws it.  A Presentation is the plot
// area of the current drawing area with x, y and z units and, for 3-D
// views, a rotation about the vertical axis and a tilt.  Each call sets the
// user units of the plot area to the presentation's x and y units and draws
// in the current line style and text size; colours come from the records.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "korv_gui_contour.h"
#include "korv_gui_draw.h"

namespace korv::gui {

struct Presentation {
  GraphicsUnits area{0.15f, 0.15f, 0.85f, 0.85f};  // plot area, fractions of the drawing area
  float x_min = 0.0f, x_max = 1.0f, y_min = 0.0f, y_max = 1.0f, z_min = 0.0f, z_max = 1.0f;
  float rotation = 30.0f;  // degrees about the vertical (z) axis
  float tilt = 30.0f;      // degrees of the eye above the x-y plane
};

enum class SeriesLine : int { None = 0, Line = 1, Steps = 2 };
struct DataSetStyle {
  int colour = colour_black;
  SeriesLine line = SeriesLine::Line;
  LineStyle style = LineStyle::Solid;
  int width = 1;
  bool markers = false;
  MarkerShape marker = MarkerShape::Plus;
  float marker_size = 0.012f;
  int marker_colour = -1;  // -1: the line's colour
  std::string name;  // for the key
};

struct ScaleOptions {
  bool frame = true;
  bool numbers = true;
  int x_ticks = 6, y_ticks = 6;
  float tick_length = 0.012f;  // fraction of the drawing area's height
  int colour = colour_black;
  bool x_axis = true, y_axis = true;  // which axes get their ticks and numbers
};

// Placement of the title above the plot area.
enum class TitlePlace : int { None = 0, Left = 1, Centre = 2, Right = 3 };
struct Titles {
  std::string title, x_title, y_title;
  TitlePlace place = TitlePlace::Centre;
  int colour = colour_black;
};

// Contour map of a grid over the presentation's x and y range: line
// contours (each level its colour and style), filled bands between levels
// (band k from level k to k + 1 in colours[k]; below the first level
// nothing), or both.
enum class ContourFill : int { Lines = 0, Bands = 1, BandsAndLines = 2 };
struct ContourSpec {
  std::span<const float> grid;
  int nx = 0, ny = 0;
  std::vector<float> levels;       // increasing
  std::vector<int> colours;        // per level (rgb); empty: the palette's contour colours
  std::vector<LineStyle> styles;   // per level; empty: solid
  ContourFill fill = ContourFill::Lines;
  float missing = no_missing_value;
};

// Surface of a grid over x, y with heights z: facets in painter's order,
// uniform (one colour), graduated (by height from min_colour to
// max_colour), shaded (graduated and darkened by the facet's slope to the
// eye), lattice lines only (the far side seen through), or hidden: the
// lattice lines over facets in `colour`, so that the near side of the
// surface hides what lies behind it.
enum class SurfaceFill : int { Uniform = 0, Graduated = 1, Shaded = 2, Lattice = 3, Hidden = 4 };
struct SurfaceSpec {
  std::span<const float> grid;
  int nx = 0, ny = 0;
  SurfaceFill fill = SurfaceFill::Graduated;
  int colour = rgb_colour(160, 160, 160);
  int min_colour = colour_blue, max_colour = colour_red;
  // Graduated: when given, solid bands of equal height from z_min to
  // z_max in these colours (the first lowest) instead of the gradation.
  std::span<const int> bands;
  bool lattice = true;  // lattice lines over the facets
  int lattice_colour = colour_black;
};

// A point of the 3-D box projected orthographically to graphics units:
// x, y, z normalised to the unit cube about its centre, turned by the
// rotation about z and tilted, fitted into the plot area.  depth grows
// towards the eye.
struct Projected {
  float x = 0.0f, y = 0.0f, depth = 0.0f;
};
Projected present_project(const Presentation& p, float x, float y, float z);

bool present_scales(const Presentation& p, const ScaleOptions& options);
bool present_titles(const Presentation& p, const Titles& titles);
// A series of many more points than pixel columns (x not decreasing, solid
// thin line) is drawn by its first, lowest, highest and last point in each
// pixel column: the same pixels as the full line.
bool present_xy(const Presentation& p, std::span<const float> x, std::span<const float> y, const DataSetStyle& style);
// Error bars from y - e to y + e at each x, with caps of width cap (x units).
bool present_error_bars(const Presentation& p, std::span<const float> x, std::span<const float> y,
                        std::span<const float> e, float cap, const DataSetStyle& style);
// The key: one line a style (a sample of its line and marker, its name),
// from (x, y) of the drawing area (fractions) downwards.
bool present_key(float x, float y, std::span<const DataSetStyle> styles);
// A colour key of a contour map: a box per band with its lower level.
bool present_contour_key(float x, float y, const ContourSpec& contours);
// Curves one behind another: curve k at y = y[k] (the presentation's y
// units), heights z over x; drawn back to front, each filled down to the
// box's floor in the background colour so that it hides what lies behind,
// then its line (none for SeriesLine::None) and its markers.
bool present_stack3d(const Presentation& p, std::span<const float> x, std::span<const std::span<const float>> z,
                     std::span<const float> y, const DataSetStyle& style, int background = colour_white);
// The same with curve k in styles[k mod the number of styles].
bool present_stack3d(const Presentation& p, std::span<const float> x, std::span<const std::span<const float>> z,
                     std::span<const float> y, std::span<const DataSetStyle> styles, int background = colour_white);
bool present_surface(const Presentation& p, const SurfaceSpec& surface);

// The 3-D box behind a view, drawn before it: the floor (z = z_min) in
// greys[0], the back wall across x in greys[1] and the back wall across y
// in greys[2], the walls the ones farther from the eye.
bool present_box3d(const Presentation& p, const std::array<int, 3>& greys);

// The axes of a 3-D view, drawn over it: x and y along the floor's edges
// nearest the eye, z up the floor's leftmost corner; tick marks pointing
// out of the box with their numbers beyond them, fewer ticks where an edge
// is too short for its numbers, none on an edge seen end-on; each title
// beyond the numbers at the middle of its axis (z's written upwards).
// Axis index 0 x, 1 y, 2 z.
struct Axes3D {
  std::array<bool, 3> numbers{true, true, true};
  std::array<std::string, 3> titles;
  std::array<int, 3> ticks{6, 6, 6};  // wanted ticks of each axis
  int colour = colour_black;          // edges, tick marks and numbers
  int title_colour = colour_black;
  float number_width = 0, number_height = 0;  // text sizes (fractions, as draw_text_size); 0: the current one
  float title_width = 0, title_height = 0;
  // Where a title stands along its edge: 0 the middle, 1 towards the end
  // drawn higher, -1 towards the lower; how it is written: 0 by the edge
  // (upwards beside a steep one, across a flatter one), 1 across.
  std::array<int, 3> title_end{0, 0, 0};
  std::array<int, 3> title_way{0, 0, 0};
  // A title at this fraction of its edge from the low end (negative: by
  // title_end).
  std::array<float, 3> title_at{-1.0f, -1.0f, -1.0f};
  // Above 0: that many equal steps from the low end to the high end, one
  // tick at each (in place of the wanted ticks).
  std::array<int, 3> steps{0, 0, 0};
  // An axis's own colour for its edge, ticks and numbers (-1: colour).
  std::array<int, 3> edge_colours{-1, -1, -1};
};
bool present_axes3d(const Presentation& p, const Axes3D& axes);
bool present_contour(const Presentation& p, const ContourSpec& contours);
// Bars from edges[k] to edges[k + 1] of heights counts[k], filled.
bool present_histogram(const Presentation& p, std::span<const float> edges, std::span<const float> counts,
                       const DataSetStyle& style);
// r(theta), theta in degrees, about the plot area's centre; r in x units.
// A style without a line (SeriesLine::None) draws the markers alone.
bool present_polar(const Presentation& p, std::span<const float> theta, std::span<const float> r,
                   const DataSetStyle& style);
// Sectors anticlockwise from 90 degrees, in proportion to the values.
bool present_pie(const Presentation& p, std::span<const float> values, std::span<const int> colours);

// The colour at fraction t in [0, 1] from a to b (rgb, each channel linear).
int colour_between(int a, int b, float t);

}  // namespace korv::gui
