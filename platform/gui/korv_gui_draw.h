// 2-D drawing of the GUI-kit layer: a window, pane or off-screen bitmap as
// target; an area, graphics units and user units; attributes; primitives;
// bitmaps put into panes; an XY plot with scales, labels and title.
//
// Three coordinate systems, all of the current target:
//  - pixels: from the target's top-left corner, y downwards (mouse messages);
//  - graphics units: the drawing area (draw_area, fractions of the target
//    from its bottom-left corner) runs from (x1, y1) at its bottom-left corner
//    to (x2, y2) at its top-right one (draw_units), y upwards;
//  - user units: the plot area (plot_area, fractions of the drawing area from
//    its bottom-left corner) runs from (x1, y1) to (x2, y2) (plot_units).
// The area and both sets of units are the layer's, not the target's: they
// stay when another target is selected, so a plot set up on a pane draws the
// same into a bitmap of the pane's size.  Selecting a window or pane and
// setting its area or graphics units also sets the window's units for the
// graphics coordinates (gx, gy) of its mouse messages.
//
// draw_* primitives take graphics units, plot_* ones user units.  Units of
// zero extent are refused (error_degenerate_units) and the old ones kept, so
// that every conversion stays finite.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

inline constexpr int error_no_bitmap = 6;          // no such bitmap, or a bitmap of no pixels
inline constexpr int error_degenerate_units = 7;   // an area or units of zero extent
inline constexpr int error_bad_points = 12;        // x and y of different lengths

struct DrawPoint {
  float x = 0.0f, y = 0.0f;
};

// The drawing state: target, area, units and attributes.
struct DrawState {
  DrawTarget target;                   // the main window at start; id -1: none
  GraphicsUnits area{0, 0, 1, 1};      // fractions of the target, from its bottom-left corner
  GraphicsUnits units;                 // graphics units of the area
  GraphicsUnits plot{0, 0, 1, 1};      // fractions of the drawing area: the plot area
  GraphicsUnits user;                  // user units of the plot area
  int colour = colour_black;
  LineStyle line = LineStyle::Solid;
  int line_width = 1;
  FillMode fill = FillMode::Outline;
  DrawMode mode = DrawMode::Normal;
  MarkerShape marker = MarkerShape::Plus;
  float marker_size = 0.01f;           // marker width, fraction of the drawing area's width
  float text_width = 0.01f;            // character width and height, fractions of the
  float text_height = 0.03f;           // drawing area's width and height
  TextJustify justify = TextJustify::Left;
  bool vertical = false;
  int colour_index = -1;               // the palette entry drawn with; -1: colour
  int font = 0;                        // 0 the system's, 101-104 (font_courier, ...)
  int text_style = 0;                  // text_bold | text_italic | ...
  float text_angle = 0.0f;             // degrees anticlockwise
  bool clip_plot = false;              // plot_* primitives cut to the plot area (plot_clip)
  bool clip_box_set = false;           // ... and to this rectangle in user units (plot_clip_box)
  float clip_x1 = 0.0f, clip_y1 = 0.0f, clip_x2 = 0.0f, clip_y2 = 0.0f;
  bool clip_pixels = false;            // every primitive's pixels held to this rectangle in
  float pixels_x1 = 0.0f, pixels_y1 = 0.0f, pixels_x2 = 0.0f, pixels_y2 = 0.0f;  // graphics units
};
const DrawState& draw_state();

// Targets.  A window or pane draws at its current client size.
bool draw_select_window(int window);
// An off-screen bitmap: its handle (1, 2, ...), 0 (error_no_bitmap) for a
// size below one pixel.  A bitmap destroyed while selected leaves no target.
int bitmap_create(int width, int height);
bool bitmap_destroy(int bitmap);
bool draw_select_bitmap(int bitmap);
bool bitmap_exists(int bitmap);
// Copies a bitmap into a window or pane with its top-left corner at pixel x, y.
bool bitmap_put(int window, int bitmap, int x = 0, int y = 0);

// Area and units.
bool draw_area(float x1, float y1, float x2, float y2);
bool draw_units(float x1, float y1, float x2, float y2);
bool plot_area(float x1, float y1, float x2, float y2);
bool plot_units(float x1, float y1, float x2, float y2);

// Conversions on the current target (pixels real-valued: pixel i covers [i, i+1)).
DrawPoint pixel_to_graphics(float px, float py);
DrawPoint graphics_to_pixel(float gx, float gy);
DrawPoint graphics_to_user(float gx, float gy);
DrawPoint user_to_graphics(float ux, float uy);
DrawPoint pixel_to_user(float px, float py);
DrawPoint user_to_pixel(float ux, float uy);
// Device pixels of points in user units, as the primitives compute them,
// into px and py (x.size() each), with the target's size; false with no target.
bool user_to_device(std::span<const float> x, std::span<const float> y, float* px, float* py, int& width, int& height);

// Attributes.
void draw_colour(int rgb);
void draw_line_style(LineStyle style, int width = 1);
void draw_fill(FillMode fill);
void draw_mode(DrawMode mode);
void draw_marker(MarkerShape shape, float size = 0.01f);
void draw_text_size(float width, float height);
void draw_text_style(TextJustify justify, bool vertical = false);

// The 256-entry palette: 0 the background (white), 120 the foreground
// (black), 197-216 the contour levels (blue through green to red), 1-15 the
// basic colours, the others a grey ramp.  draw_colour_index draws with an
// entry, looked up at each primitive (Palette model) so that an entry
// changed affects later drawing, or once at the call (TrueColour model);
// draw_colour leaves the palette.  An index outside 0..255 is refused.
inline constexpr int palette_size = 256;
inline constexpr int palette_background = 0;
inline constexpr int palette_foreground = 120;
inline constexpr int palette_contour_first = 197;
inline constexpr int palette_contour_last = 216;
enum class ColourModel : int { Palette = 0, TrueColour = 1 };
bool palette_set(int index, int rgb);
int palette_colour(int index);  // -1 outside 0..255
void palette_reset();
bool draw_colour_index(int index);
void colour_model(ColourModel model);
ColourModel colour_model();

// Fonts 101-104 with style bits, and the angle of text (degrees
// anticlockwise; vertical text adds 90).  Qt draws 101-103 with Liberation
// Mono, Sans and Serif, and 104 with Latin letters mapped to Greek ones on
// DejaVu Sans; the recording backend logs them and measures every font
// with fixed metrics (text_extent).  An unknown font is refused.
inline constexpr int font_system = 0;
inline constexpr int font_courier = 101;
inline constexpr int font_helvetica = 102;
inline constexpr int font_times = 103;
inline constexpr int font_symbol = 104;
inline constexpr int text_bold = 1, text_italic = 2, text_underline = 4, text_opaque = 8;
bool draw_text_font(int font, int style_bits = 0);
void draw_text_angle(float degrees);
// The width and height of text in graphics units at the current size: the
// fixed metrics, one character width a character.
DrawPoint text_extent(std::string_view text);
// The Greek letter of font 104 for a Latin one (UTF-8), or the character itself.
std::string_view symbol_glyph(char c);

// Markers by number, as the old kits count them: 0 dot, 1 plus, 2 cross,
// 3 square, 4 filled square, 5 circle, 6 filled circle, 7 triangle,
// 8 filled triangle, 9 diamond, 10 filled diamond, 11 star; others a plus.
MarkerShape marker_by_number(int number);

// Primitives in graphics units; false (error_no_window) with no target.
// draw_clear fills the whole target, not only the area.
bool draw_clear(int rgb = colour_white);
bool draw_line(float x1, float y1, float x2, float y2);
bool draw_polyline(std::span<const float> x, std::span<const float> y);
bool draw_markers(std::span<const float> x, std::span<const float> y);
bool draw_rectangle(float x1, float y1, float x2, float y2);
bool draw_text(float x, float y, std::string_view text);
// Polygons (filled with draw_fill Solid, else outlined), circles, ellipses
// and arcs.  A circle is round on the target, its radius in graphics units
// of x; an ellipse has its half-axes in graphics units of x and y; an arc
// runs anticlockwise from degrees a0 to a1 (0 along +x).
bool draw_polygon(std::span<const float> x, std::span<const float> y);
bool draw_circle(float cx, float cy, float r);
bool draw_ellipse(float cx, float cy, float rx, float ry);
bool draw_arc(float cx, float cy, float r, float a0, float a1);
// The same in user units.  With plot_clip on, lines and polylines are cut
// at the edges of the plot area (the user units' rectangle), markers
// outside it are left out and rectangles are cut to it; texts and polygons
// are not clipped.  Off at start.  plot_clip_box turns clipping on to the
// part of the plot area inside a rectangle in user units (a band of the
// frame); plot_clip(false) or plot_clip(true) forgets the rectangle.
bool plot_clip(bool on);
bool plot_clip_box(float x1, float y1, float x2, float y2);
// Every later primitive lights only the pixels within this rectangle of
// graphics units (a marker or a thick line on its edge is cut there), until
// draw_clip_off; a rectangle of no number is refused.
bool draw_clip_pixels(float x1, float y1, float x2, float y2);
void draw_clip_off();
bool plot_line(float x1, float y1, float x2, float y2);
bool plot_polyline(std::span<const float> x, std::span<const float> y);
bool plot_markers(std::span<const float> x, std::span<const float> y);
bool plot_rectangle(float x1, float y1, float x2, float y2);
bool plot_text(float x, float y, std::string_view text);
bool plot_polygon(std::span<const float> x, std::span<const float> y);

// Pixels of the current target, of a bitmap or of a window; false when the
// backend keeps none.  save_png writes them to a file (Qt backend).
bool draw_image(Image& image);
bool bitmap_image(int bitmap, Image& image);
bool window_image(int window, Image& image);
bool bitmap_save_png(int bitmap, const std::string& path);

// Scale ticks: first tick, step and count of ticks from lo to hi, at steps
// of 1, 2 or 5 times a power of ten, about `wanted` of them.
struct AxisTicks {
  double first = 0.0;
  double step = 1.0;
  int count = 0;
  int decimals = 0;  // decimals that write every tick exactly
};
AxisTicks nice_ticks(double lo, double hi, int wanted = 6);

// Scales of the plot area in the current user units: a frame around the plot
// area, tick marks with numbers on the x scale (along y = x_axis_at, or the
// bottom of the plot area when it lies outside) and on the y scale (the left
// edge), the axis labels and the title above the plot area; in the current
// colour and text size.
struct PlotAxes {
  std::string title;
  std::string x_label;
  std::string y_label;
  bool frame = true;
  bool x_axis_set = false;  // x_axis_at is used only when set
  float x_axis_at = 0.0f;
  // The numbers and label of the x scale below the frame, its ticks on the
  // axis line (else numbers and label follow the axis line).
  bool x_numbers_below_frame = false;
  // The y scale's ticks and numbers only from this value up (a band below
  // it holding curves of another scale), when set.
  bool y_numbers_from_set = false;
  float y_numbers_from = 0.0f;
  int x_ticks = 6;          // about this many ticks
  int y_ticks = 6;
  float tick_length = 0.012f;  // fraction of the drawing area's height
  // Where the labels stand along their axes: the fraction of the axis from
  // its low end (0.5 the middle).
  float x_label_at = 0.5f;
  float y_label_at = 0.5f;
};
bool plot_axes(const PlotAxes& axes);

// An XY plot: the series (lines, markers or both, each in its colour), then
// the scales.  The user units become x_min..x_max by y_min..y_max; equal
// limits are widened by 1 each way.
enum class SeriesStyle : int { Line = 0, Markers = 1, LineAndMarkers = 2 };
struct PlotSeries {
  std::span<const float> x;
  std::span<const float> y;
  int colour = colour_black;
  SeriesStyle style = SeriesStyle::Line;
  LineStyle line = LineStyle::Solid;
  MarkerShape marker = MarkerShape::Plus;
};
struct XYPlot {
  float x_min = 0.0f, x_max = 1.0f, y_min = 0.0f, y_max = 1.0f;
  std::vector<PlotSeries> series;
  PlotAxes axes;
};
bool xy_plot(const XYPlot& plot);

}  // namespace korv::gui
