/*
 * Turns drawing calls in graphics or user units into primitives in device pixels and hands them to
 * the backend. One shared Drawing record holds the selected target, the units, the style, the
 * palette and the bitmaps, so a setting lasts until it is changed or reset_drawing runs. A
 * primitive first resolves its target, maps its points with to_device and takes the current style
 * from make_op; send then cuts it to the guard box and forward passes it on. A window or bitmap
 * has to be selected first, unless a hardcopy page stands in for it. The scales and xy plots at
 * the end are composed of the same public calls and put back the style fields they borrow.
 */
#include "korv_gui_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "korv_gui_clip_internal.h"
#include "korv_gui_dialog.h"
#include "korv_gui_hardcopy_internal.h"
#include "korv_gui_shell.h"

namespace korv::gui {

namespace {

// The whole state of the drawing layer. The point buffers are shared by successive primitives, so
// the x and y of a DrawOp hold good just for the backend call that receives them; the next
// primitive overwrites them.
struct Drawing {
  DrawState state;
  std::map<int, DrawTarget> bitmaps;
  // Numbers start at 1 because bitmap_create returns 0 for a failure, and they are not handed out
  // again until reset_drawing.
  int next_bitmap = 1;
  // Device coordinates of the primitive being drawn; they only grow, so a
  // redraw of the same plot allocates nothing.
  std::vector<float> dx, dy;
  // The same for a primitive cut to the guard box around its target.
  std::vector<float> gx, gy;
  // All zero, that is black, until default_palette fills it; drawing() and reset_drawing both do
  // so.
  std::array<int, palette_size> palette{};
  ColourModel model = ColourModel::Palette;
};

// Linear from a to b in each of r, g, b, at t in [0, 1].
int blend(int a, int b, double t) {
  // Each channel is rounded on its own and put back at its bit position: halfway from blue to cyan
  // the green byte is 127.5 and becomes 128.
  int c = 0;
  for (int s = 0; s < 24; s += 8) {
    const double u = ((a >> s) & 0xFF) + t * (((b >> s) & 0xFF) - ((a >> s) & 0xFF));
    c |= static_cast<int>(std::lround(u)) << s;
  }
  return c;
}

// Later steps overwrite earlier ones, so their order matters: a grey ramp from white at index 0
// over the whole table, then the 15 basic colours at 1 to 15, the background and foreground, and
// last the contour levels.
void default_palette(std::array<int, palette_size>& p) {
  for (int i = 0; i < palette_size; ++i) {
    const int g = 255 - i;
    p[static_cast<size_t>(i)] = rgb_colour(g, g, g);
  }
  const int basic[15] = {colour_black, colour_red, colour_green, colour_blue, rgb_colour(255, 255, 0),
                         rgb_colour(255, 0, 255), rgb_colour(0, 255, 255), rgb_colour(128, 0, 0),
                         rgb_colour(0, 128, 0), rgb_colour(0, 0, 128), rgb_colour(128, 128, 0),
                         rgb_colour(128, 0, 128), rgb_colour(0, 128, 128), rgb_colour(128, 128, 128),
                         rgb_colour(192, 192, 192)};
  for (int i = 0; i < 15; ++i) p[static_cast<size_t>(i + 1)] = basic[i];
  p[palette_background] = colour_white;
  p[palette_foreground] = colour_black;
  // Contour levels: blue, cyan, green, yellow, red at equal steps.
  const int stops[5] = {colour_blue, rgb_colour(0, 255, 255), colour_green, rgb_colour(255, 255, 0), colour_red};
  const int n = palette_contour_last - palette_contour_first;
  for (int i = 0; i <= n; ++i) {
    const double u = 4.0 * i / n;
    // Held to 3 because the last level has u = 4, which would read past the fifth stop; with s = 3
    // it blends with t = 1 and gives exactly red. The middle level, u = 2, gives s = 2 and t = 0:
    // green.
    const int s = std::min(3, static_cast<int>(u));
    p[static_cast<size_t>(palette_contour_first + i)] = blend(stops[s], stops[s + 1], u - s);
  }
}

// The record is built on first use, with its palette filled, so that a colour can be asked for
// before anything has been set up.
Drawing& drawing() {
  static Drawing d = [] {
    Drawing e;
    default_palette(e.palette);
    return e;
  }();
  return d;
}

DrawState& st() { return drawing().state; }

// The current target with its size now (a window may have been resized).
bool current_target(DrawTarget& t) {
  // A hardcopy page takes the place of the selected target while it is active, so the same
  // plotting code draws on paper without selecting anything.
  if (detail::hardcopy_page(t)) return true;
  t = st().target;
  if (t.bitmap) {
    auto it = drawing().bitmaps.find(t.id);
    if (it == drawing().bitmaps.end()) return false;
    // The map's entry gives the size here, and the live window record in the other branch. The
    // size kept at selection is thus not relied on for drawing.
    t = it->second;
  } else {
    const WindowRecord* w = find_window(t.id);
    if (!w) return false;
    t.width = w->width;
    t.height = w->height;
  }
  // A target of no width or height counts as none, which also lets the callers divide by its size.
  return t.width > 0 && t.height > 0;
}

// Like current_target, but a failure sets the error state by the kind of target selected. The
// primitives use this one; the coordinate conversions use current_target and leave the error state
// alone.
bool target_or_error(DrawTarget& t) {
  if (current_target(t)) return true;
  set_info_error(st().target.bitmap ? error_no_bitmap : error_no_window);
  return false;
}

// The signed length from a to b, negative for reversed units. Widening before the subtraction
// keeps the difference of two large floats from overflowing.
double extent(float a, float b) { return static_cast<double>(b) - static_cast<double>(a); }

// Graphics units -> fractions of the target from its bottom-left corner.
void graphics_fraction(double gx, double gy, double& fx, double& fy) {
  // With units 0..100 on an area from 0.1 to 0.9 across, gx = 50 gives 0.1 + 0.5 * 0.8 = 0.5. The
  // division relies on draw_units having refused equal ends.
  const DrawState& s = st();
  fx = s.area.x1 + (gx - s.units.x1) / extent(s.units.x1, s.units.x2) * extent(s.area.x1, s.area.x2);
  fy = s.area.y1 + (gy - s.units.y1) / extent(s.units.y1, s.units.y2) * extent(s.area.y1, s.area.y2);
}

// The inverse of graphics_fraction. Fractions outside the area extrapolate: with units 0..100 on
// an area from 0.1 to 0.9, fraction 0 gives -12.5.
void fraction_graphics(double fx, double fy, double& gx, double& gy) {
  const DrawState& s = st();
  gx = s.units.x1 + (fx - s.area.x1) / extent(s.area.x1, s.area.x2) * extent(s.units.x1, s.units.x2);
  gy = s.units.y1 + (fy - s.area.y1) / extent(s.area.y1, s.area.y2) * extent(s.units.y1, s.units.y2);
}

// User units <-> graphics units through the plot area.
void user_graphics(double ux, double uy, double& gx, double& gy) {
  // The plot area is a fraction of the graphics units: with units 0..100, a plot area from 0.2 to
  // 0.9 and user units 0..10, the edges lie at 20 and 90 and ux = 5 gives 55. Values outside the
  // user range extrapolate; cutting is left to the callers.
  const DrawState& s = st();
  const double px1 = s.units.x1 + s.plot.x1 * extent(s.units.x1, s.units.x2);
  const double px2 = s.units.x1 + s.plot.x2 * extent(s.units.x1, s.units.x2);
  const double py1 = s.units.y1 + s.plot.y1 * extent(s.units.y1, s.units.y2);
  const double py2 = s.units.y1 + s.plot.y2 * extent(s.units.y1, s.units.y2);
  gx = px1 + (ux - s.user.x1) / extent(s.user.x1, s.user.x2) * (px2 - px1);
  gy = py1 + (uy - s.user.y1) / extent(s.user.y1, s.user.y2) * (py2 - py1);
}

// The inverse of user_graphics; the edges must be computed in the same way in both, or a point
// would not come back to where it started (55 gives 5 in the example there).
void graphics_user(double gx, double gy, double& ux, double& uy) {
  const DrawState& s = st();
  const double px1 = s.units.x1 + s.plot.x1 * extent(s.units.x1, s.units.x2);
  const double px2 = s.units.x1 + s.plot.x2 * extent(s.units.x1, s.units.x2);
  const double py1 = s.units.y1 + s.plot.y1 * extent(s.units.y1, s.units.y2);
  const double py2 = s.units.y1 + s.plot.y2 * extent(s.units.y1, s.units.y2);
  ux = s.user.x1 + (gx - px1) / (px2 - px1) * extent(s.user.x1, s.user.x2);
  uy = s.user.y1 + (gy - py1) / (py2 - py1) * extent(s.user.y1, s.user.y2);
}

enum class Space { Graphics, User };

// A point in the given units -> device pixels of target t.
void to_device(const DrawTarget& t, Space sp, double x, double y, float& px, float& py) {
  double gx = x, gy = y;
  if (sp == Space::User) user_graphics(x, y, gx, gy);
  double fx = 0, fy = 0;
  graphics_fraction(gx, gy, fx, fy);
  px = static_cast<float>(fx * t.width);
  // Fractions count up from the bottom and pixels down from the top, hence the flip: (0.25, 0.25)
  // on a target of 800 x 600 is pixel (200, 450).
  py = static_cast<float>((1.0 - fy) * t.height);
}

// A window's units for the gx, gy of its mouse messages: the graphics
// units extended from the area to the whole client.
void update_window_units() {
  const DrawState& s = st();
  // A bitmap has no window record to keep units in.
  if (s.target.bitmap) return;
  WindowRecord* w = detail::window(s.target.id);
  if (!w) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The corners of the client are fractions 0 and 1, so an area smaller than the window gives
  // units reaching beyond those passed to draw_units.
  fraction_graphics(0.0, 0.0, x1, y1);
  fraction_graphics(1.0, 1.0, x2, y2);
  w->units = GraphicsUnits{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                           static_cast<float>(y2)};
}

// True for ranges that would make the mappings divide by zero or spread Inf and NaN. Reversed
// ranges (x1 > x2) pass on purpose of the signed extents: they turn the axis round.
bool degenerate(float x1, float y1, float x2, float y2) {
  return !(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)) || x1 == x2 ||
         y1 == y2;
}

// Pixels of the drawing area of target t.
double area_width_px(const DrawTarget& t) { return std::abs(extent(st().area.x1, st().area.x2)) * t.width; }
double area_height_px(const DrawTarget& t) { return std::abs(extent(st().area.y1, st().area.y2)) * t.height; }

// Takes a snapshot of the current style for one primitive, turning sizes held as fractions of the
// drawing area into pixels of t. The caller still has to set the points, their count and any text.
DrawOp make_op(DrawKind kind, const DrawTarget& t) {
  const DrawState& s = st();
  DrawOp op;
  op.kind = kind;
  // An index is looked up at each primitive, so palette_set changes the colour of what is drawn
  // next without a new draw_colour_index; -1 means a plain colour.
  op.colour = s.colour_index >= 0 ? drawing().palette[static_cast<size_t>(s.colour_index)] : s.colour;
  op.line = s.line;
  op.line_width = s.line_width;
  op.fill = s.fill;
  op.mode = s.mode;
  op.marker = s.marker;
  // A size of 0.01 on an area 800 pixels wide gives a half-size of 4; however small the size, at
  // least 1 pixel remains.
  op.marker_half = std::max(1, static_cast<int>(std::lround(s.marker_size * area_width_px(t) / 2.0)));
  op.text_height = static_cast<float>(s.text_height * area_height_px(t));
  op.text_width = static_cast<float>(s.text_width * area_width_px(t));
  op.justify = s.justify;
  op.vertical = s.vertical;
  op.font = s.font;
  op.text_style = s.text_style;
  op.text_angle = s.text_angle;
  // The rectangle is kept in graphics units and mapped for each primitive, so it follows a resized
  // window. Corners are sorted after the mapping because the y flip and reversed units can swap
  // them.
  if (s.clip_pixels) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    to_device(t, Space::Graphics, s.pixels_x1, s.pixels_y1, x1, y1);
    to_device(t, Space::Graphics, s.pixels_x2, s.pixels_y2, x2, y2);
    op.clipped = true;
    op.clip_x1 = std::min(x1, x2);
    op.clip_x2 = std::max(x1, x2);
    op.clip_y1 = std::min(y1, y2);
    op.clip_y2 = std::max(y1, y2);
  }
  return op;
}

// The user units' rectangle, lowest corner first.
struct User_Box {
  double x1, y1, x2, y2;
};
// Sorting makes the inside tests work for reversed user units as well.
User_Box user_box() {
  const GraphicsUnits& u = st().user;
  return {std::min(u.x1, u.x2), std::min(u.y1, u.y2), std::max(u.x1, u.x2), std::max(u.y1, u.y2)};
}

// The rectangle plot_clip cuts to: the plot area, within plot_clip_box's
// rectangle when one is set.
User_Box clip_box() {
  User_Box b = user_box();
  const DrawState& s = st();
  if (s.clip_box_set) {
    // When the two rectangles do not meet, the result has x1 > x2 or y1 > y2; marker and rectangle
    // cutting then finds nothing inside.
    b.x1 = std::max<double>(b.x1, s.clip_x1);
    b.y1 = std::max<double>(b.y1, s.clip_y1);
    b.x2 = std::min<double>(b.x2, s.clip_x2);
    b.y2 = std::min<double>(b.y2, s.clip_y2);
  }
  return b;
}

// Segment (x0, y0)-(x1, y1) cut to the box: the parameters t0 <= t1 of the
// part inside, false when none is.
bool clip_segment(const User_Box& b, double x0, double y0, double x1, double y1, double& t0, double& t1) {
  // For a box 0..10 both ways, the segment (-5, 5)-(15, 5) gives t0 = 0.25 and t1 = 0.75. Callers
  // start with t0 = 0 and t1 = 1, the whole segment.
  return detail::clip_parameters(x0, y0, x1 - x0, y1 - y0, b.x1, b.x2, b.y1, b.y2, t0, t1);
}

// The one way out to the backend. Drawing on the hardcopy bitmap is also handed to the hardcopy
// code, and first; a backend without a draw hook just draws nothing.
void forward(const DrawTarget& t, const DrawOp& op) {
  if (t.bitmap && t.id == hardcopy_target) detail::hardcopy_keep(op);
  if (gui_backend().draw) gui_backend().draw(t, op);
}

// The guard box: the target grown by its larger side on every edge.  Points
// beyond it (a data point of 1e308, an infinity, NaN) would make a
// rasteriser step through billions of pixels or overflow its integers: every
// primitive reaches the backends cut to it.
struct Guard {
  float x1, y1, x2, y2;
  // Comparisons with NaN are false, so a point that is no number counts as outside and sends its
  // primitive down the cutting path.
  bool inside(float x, float y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
Guard guard_of(const DrawTarget& t) {
  // A target of 800 x 600 gets the box from (-800, -800) to (1600, 1400). The margin keeps the
  // edges of the cut well away from the visible part.
  const float m = static_cast<float>(std::max(std::max(t.width, t.height), 1));
  return {-m, -m, static_cast<float>(t.width) + m, static_cast<float>(t.height) + m};
}

// Segment (x0, y0)-(x1, y1) of device points cut to the guard box (Liang and
// Barsky, as clip_segment); false when nothing of it is inside or a point is
// no number.
bool guard_segment(const Guard& g, float x0, float y0, float x1, float y1, float& t0, float& t1) {
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return false;
  const User_Box b{g.x1, g.y1, g.x2, g.y2};
  double a = 0.0, c = 1.0;
  if (!clip_segment(b, x0, y0, x1, y1, a, c)) return false;
  t0 = static_cast<float>(a);
  t1 = static_cast<float>(c);
  return true;
}

// Cuts a primitive to the guard box and forwards it, possibly as several or not at all. The usual
// case, every point inside, passes the caller's own arrays through without a copy.
void send(const DrawTarget& t, const DrawOp& op) {
  const Guard g = guard_of(t);
  const int n = op.count;
  bool all_inside = true;
  for (int i = 0; i < n && all_inside; ++i) all_inside = g.inside(op.x[i], op.y[i]);
  if (all_inside) {
    forward(t, op);
    return;
  }
  // The cut points go to gx and gy, not dx and dy, because op.x and op.y commonly point into the
  // latter and are still being read.
  Drawing& d = drawing();
  const size_t room = 2 * static_cast<size_t>(std::max(n, 1)) + 2;
  if (d.gx.size() < room) {
    d.gx.resize(room);
    d.gy.resize(room);
  }
  DrawOp cut = op;
  cut.x = d.gx.data();
  cut.y = d.gy.data();
  switch (op.kind) {
    case DrawKind::Polyline: {
      // The runs inside, each its own polyline.
      int m = 0;
      auto flush = [&]() {
        // A single point joins nothing, so a run shorter than two points is dropped.
        if (m >= 2) {
          cut.count = m;
          forward(t, cut);
        }
        m = 0;
      };
      for (int i = 1; i < n; ++i) {
        float t0 = 0.0f, t1 = 1.0f;
        const float x0 = op.x[i - 1], y0 = op.y[i - 1], x1 = op.x[i], y1 = op.y[i];
        if (!guard_segment(g, x0, y0, x1, y1, t0, t1)) {
          flush();
          continue;
        }
        // A segment that enters the box, or the first after a break, starts a new run at its entry
        // point; otherwise its start is already the last point of the run. For x = 0, 3200, 0 and
        // a box ending at 1600, the first run is 0, 1600 and the second 1600, 0.
        if (t0 > 0.0f || m == 0) {
          flush();
          d.gx[static_cast<size_t>(m)] = x0 + t0 * (x1 - x0);
          d.gy[static_cast<size_t>(m)] = y0 + t0 * (y1 - y0);
          ++m;
        }
        d.gx[static_cast<size_t>(m)] = x0 + t1 * (x1 - x0);
        d.gy[static_cast<size_t>(m)] = y0 + t1 * (y1 - y0);
        ++m;
        // The line leaves the box here, and joining its next entry to this point would draw a
        // stroke that is not in the data.
        if (t1 < 1.0f) flush();
      }
      flush();
      return;
    }
    case DrawKind::Markers:
    case DrawKind::Text: {
      // These are kept or dropped whole by their anchor point, since there is no segment to
      // shorten.
      int m = 0;
      for (int i = 0; i < n; ++i)
        if (g.inside(op.x[i], op.y[i])) {
          d.gx[static_cast<size_t>(m)] = op.x[i];
          d.gy[static_cast<size_t>(m)] = op.y[i];
          ++m;
        }
      cut.count = m;
      if (m > 0) forward(t, cut);
      return;
    }
    case DrawKind::Rectangle: {
      // An upright rectangle cut to the box is its corners held to it.
      for (int i = 0; i < n; ++i) {
        // Tested first because clamping a NaN leaves it a NaN, and clamping an infinity would draw
        // a rectangle with an invented edge.
        if (!std::isfinite(op.x[i]) || !std::isfinite(op.y[i])) return;
        d.gx[static_cast<size_t>(i)] = std::clamp(op.x[i], g.x1, g.x2);
        d.gy[static_cast<size_t>(i)] = std::clamp(op.y[i], g.y1, g.y2);
      }
      forward(t, cut);
      return;
    }
    case DrawKind::Polygon: {
      // Cut to the box edge by edge (Sutherland and Hodgman, Comm. ACM 17
      // (1974) 32); a corner that is no number leaves nothing to draw.
      for (int i = 0; i < n; ++i)
        if (!std::isfinite(op.x[i]) || !std::isfinite(op.y[i])) return;
      const size_t big = 2 * static_cast<size_t>(n) + 8;
      if (d.gx.size() < 2 * big) {
        d.gx.resize(2 * big);
        d.gy.resize(2 * big);
      }
      // The two halves of the buffer are source and destination for one edge, swapped after it.
      // The pointers are taken after the resize, which may move the buffer.
      float* ax = d.gx.data();
      float* ay = d.gy.data();
      float* bx = ax + big;
      float* by = ay + big;
      int m = n;
      std::copy(op.x, op.x + n, ax);
      std::copy(op.y, op.y + n, ay);
      for (int edge = 0; edge < 4 && m > 0; ++edge) {
        // Signed distance inside edge `edge`: x >= x1, x <= x2, y >= y1, y <= y2.
        auto in = [&](float x, float y) {
          return edge == 0 ? x - g.x1 : edge == 1 ? g.x2 - x : edge == 2 ? y - g.y1 : g.y2 - y;
        };
        int k = 0;
        for (int i = 0; i < m; ++i) {
          const int j = i == 0 ? m - 1 : i - 1;
          const float di = in(ax[i], ay[i]), dj = in(ax[j], ay[j]);
          // The corners lie on opposite sides of the edge, so dj - di is not zero. The crossing
          // goes in before corner i to keep the order round the polygon: dj = -100 and di = 300
          // give u = 0.25, a quarter of the way from j to i.
          if ((di >= 0.0f) != (dj >= 0.0f)) {
            const float u = dj / (dj - di);
            bx[k] = ax[j] + u * (ax[i] - ax[j]);
            by[k] = ay[j] + u * (ay[i] - ay[j]);
            ++k;
          }
          if (di >= 0.0f) {
            bx[k] = ax[i];
            by[k] = ay[i];
            ++k;
          }
        }
        std::swap(ax, bx);
        std::swap(ay, by);
        m = k;
      }
      if (m < 3) return;
      // After the swap ax and ay name the half written last, so they hold the finished polygon.
      cut.x = ax;
      cut.y = ay;
      cut.count = m;
      forward(t, cut);
      return;
    }
    // Kinds without a cutting rule, such as Clear, go on unchanged.
    default:
      forward(t, op);
  }
}

// A polyline or markers in user units cut to the plot area: the runs of a
// polyline inside it each sent as a polyline, the markers inside it as one
// set.  The point buffer holds one run at a time.
bool clipped_points(DrawKind kind, const DrawTarget& t, std::span<const float> x, std::span<const float> y) {
  Drawing& d = drawing();
  const size_t n = x.size();
  if (d.dx.size() < n + 1) {
    d.dx.resize(n + 1);
    d.dy.resize(n + 1);
  }
  const User_Box b = clip_box();
  // The box on the device: a marker whose centre lies inside may reach
  // beyond it by its half-size, and a thick line by half its width.
  float bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  to_device(t, Space::User, b.x1, b.y1, bx1, by1);
  to_device(t, Space::User, b.x2, b.y2, bx2, by2);
  size_t m = 0;
  auto flush = [&]() {
    // One marker is enough to draw, while a polyline needs two points.
    if (m >= (kind == DrawKind::Markers ? 1u : 2u)) {
      DrawOp op = make_op(kind, t);
      op.x = d.dx.data();
      op.y = d.dy.data();
      op.count = static_cast<int>(m);
      // within draw_clip_pixels' rectangle too, when one is set
      const bool held = op.clipped;
      // The points are already cut, but the strokes and marker shapes around them are not, so the
      // backend gets the rectangle as well. If draw_clip_pixels set one, the two are intersected.
      op.clipped = true;
      op.clip_x1 = held ? std::max(op.clip_x1, std::min(bx1, bx2)) : std::min(bx1, bx2);
      op.clip_x2 = held ? std::min(op.clip_x2, std::max(bx1, bx2)) : std::max(bx1, bx2);
      op.clip_y1 = held ? std::max(op.clip_y1, std::min(by1, by2)) : std::min(by1, by2);
      op.clip_y2 = held ? std::min(op.clip_y2, std::max(by1, by2)) : std::max(by1, by2);
      send(t, op);
    }
    m = 0;
  };
  auto add = [&](double ux, double uy) {
    to_device(t, Space::User, static_cast<float>(ux), static_cast<float>(uy), d.dx[m], d.dy[m]);
    ++m;
  };
  if (kind == DrawKind::Markers) {
    for (size_t i = 0; i < n; ++i)
      if (x[i] >= b.x1 && x[i] <= b.x2 && y[i] >= b.y1 && y[i] <= b.y2) add(x[i], y[i]);
    flush();
    return true;
  }
  for (size_t i = 1; i < n; ++i) {
    const double x0 = x[i - 1], y0 = y[i - 1], x1 = x[i], y1 = y[i];
    double t0 = 0.0, t1 = 1.0;
    // The segment misses the box: the run so far ends, and the next visible segment starts afresh.
    if (!clip_segment(b, x0, y0, x1, y1, t0, t1)) {
      flush();
      continue;
    }
    // The same run logic as in send, but in user units: a new run starts at the entry point, while
    // inside the box just the end of each segment is added.
    if (t0 > 0.0 || m == 0) {
      flush();
      add(x0 + t0 * (x1 - x0), y0 + t0 * (y1 - y0));
    }
    add(x0 + t1 * (x1 - x0), y0 + t1 * (y1 - y0));
    if (t1 < 1.0) flush();
  }
  flush();
  return true;
}

// The common path of polylines, markers and polygons. Arrays of unequal length fail before the
// target is looked at; too few points for the kind succeed without drawing, though a target is
// still needed.
bool points(DrawKind kind, Space sp, std::span<const float> x, std::span<const float> y) {
  if (x.size() != y.size()) {
    set_info_error(error_bad_points);
    return false;
  }
  DrawTarget t;
  if (!target_or_error(t)) return false;
  // Polygons do not take the cutting path: clipped_points handles runs and single points, so a
  // filled outline goes out whole even with plot clipping on.
  if (sp == Space::User && st().clip_plot && kind != DrawKind::Polygon) return clipped_points(kind, t, x, y);
  Drawing& d = drawing();
  const size_t n = x.size();
  if (d.dx.size() < n) {
    d.dx.resize(n);
    d.dy.resize(n);
  }
  for (size_t i = 0; i < n; ++i) to_device(t, sp, x[i], y[i], d.dx[i], d.dy[i]);
  DrawOp op = make_op(kind, t);
  op.x = d.dx.data();
  op.y = d.dy.data();
  op.count = static_cast<int>(n);
  if (kind == DrawKind::Polyline && n < 2) return true;  // nothing to join
  if (kind == DrawKind::Polygon && n < 3) return true;
  if (n == 0) return true;
  send(t, op);
  return true;
}

bool line(Space sp, float x1, float y1, float x2, float y2) {
  const float xs[2] = {x1, x2};
  const float ys[2] = {y1, y2};
  return points(DrawKind::Polyline, sp, xs, ys);
}

bool rectangle(Space sp, float x1, float y1, float x2, float y2) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  if (sp == Space::User && st().clip_plot) {
    const User_Box b = clip_box();
    // The corners are sorted before cutting, so any two opposite ones will do: x from -5 to 3 in a
    // plot 0..10 becomes 0 to 3.
    float lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2), hy = std::max(y1, y2);
    lx = static_cast<float>(std::max<double>(lx, b.x1));
    hx = static_cast<float>(std::min<double>(hx, b.x2));
    ly = static_cast<float>(std::max<double>(ly, b.y1));
    hy = static_cast<float>(std::min<double>(hy, b.y2));
    if (lx > hx || ly > hy) return true;  // nothing of it inside
    x1 = lx, x2 = hx, y1 = ly, y2 = hy;
  }
  // Two opposite corners suffice because the mapping keeps the sides upright. The arrays live on
  // the stack, so the primitive has to be consumed before this returns.
  float xs[2], ys[2];
  to_device(t, sp, x1, y1, xs[0], ys[0]);
  to_device(t, sp, x2, y2, xs[1], ys[1]);
  DrawOp op = make_op(DrawKind::Rectangle, t);
  op.x = xs;
  op.y = ys;
  op.count = 2;
  send(t, op);
  return true;
}

// Just the anchor point is mapped; the size and justification come from the style. Plot clipping
// is not consulted, so a label may stand outside the plot area.
bool text(Space sp, float x, float y, std::string_view s) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  float px = 0, py = 0;
  to_device(t, sp, x, y, px, py);
  DrawOp op = make_op(DrawKind::Text, t);
  op.x = &px;
  op.y = &py;
  op.count = 1;
  op.text = s;
  send(t, op);
  return true;
}

// An ellipse or arc about (cx, cy) in graphics units, half-axes rx and ry
// (round: ry makes it round on the target), from degrees a0 to a1; closed:
// a polygon (filled or outlined as the fill says), else a polyline.  About
// one point every two pixels of its circumference, into the point buffer.
bool curve(float cx, float cy, float rx, float ry, bool round, float a0, float a1, bool closed) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  float x0 = 0, y0 = 0, xr = 0, yr = 0, xs = 0, ys = 0;
  to_device(t, Space::Graphics, cx, cy, x0, y0);
  to_device(t, Space::Graphics, cx + rx, cy, xr, yr);
  to_device(t, Space::Graphics, cx, cy + ry, xs, ys);
  // The half-axes are measured in pixels between mapped points, so reversed units still give
  // positive lengths. A round curve uses the horizontal radius both ways, which keeps a circle
  // round when the two scales differ.
  const double ax = std::abs(xr - x0), ay = round ? ax : std::abs(ys - y0);
  const double sweep = (static_cast<double>(a1) - a0) * M_PI / 180.0;
  // (the count clamped as a real: a radius of Inf or NaN is no int; send()
  // refuses the points that are not finite)
  const double pieces = std::ceil(std::abs(sweep) * std::max(ax, ay) / 2.0);
  // A full circle of radius 200 pixels asks for ceil(6.283 * 200 / 2) = 629 pieces. NaN fails both
  // comparisons and takes 8.
  const int n = pieces >= 4096.0 ? 4096 : pieces > 8.0 ? static_cast<int>(pieces) : 8;
  // A polygon closes itself, so its last point is not repeated; an open arc needs one point more
  // to reach its end angle.
  const int m = closed ? n : n + 1;
  Drawing& d = drawing();
  if (d.dx.size() < static_cast<size_t>(m)) {
    d.dx.resize(static_cast<size_t>(m));
    d.dy.resize(static_cast<size_t>(m));
  }
  for (int i = 0; i < m; ++i) {
    const double a = a0 * M_PI / 180.0 + sweep * i / n;
    d.dx[static_cast<size_t>(i)] = static_cast<float>(x0 + ax * std::cos(a));
    // Minus because pixel rows count downwards: growing angles then turn anticlockwise on the
    // target.
    d.dy[static_cast<size_t>(i)] = static_cast<float>(y0 - ay * std::sin(a));
  }
  DrawOp op = make_op(closed ? DrawKind::Polygon : DrawKind::Polyline, t);
  op.x = d.dx.data();
  op.y = d.dy.data();
  op.count = m;
  send(t, op);
  return true;
}

}  // namespace

namespace detail {

// Puts the layer back to its starting state. The backend is told of each bitmap while the list
// still exists; the point buffers keep their memory for the next plot.
void reset_drawing() {
  Drawing& d = drawing();
  for (auto& [id, b] : d.bitmaps)
    if (gui_backend().bitmap_destroy) gui_backend().bitmap_destroy(id);
  d.bitmaps.clear();
  d.next_bitmap = 1;
  d.state = DrawState{};
  default_palette(d.palette);
  d.model = ColourModel::Palette;
}

}  // namespace detail

const DrawState& draw_state() { return st(); }

bool draw_select_window(int window) {
  const WindowRecord* w = find_window(window);
  // Message boxes and file and print dialogs are not drawing surfaces. On refusal the previous
  // target stays selected.
  if (!w || w->kind == WindowKind::MessageBox || w->kind == WindowKind::FileDialog ||
      w->kind == WindowKind::PrintDialog) {
    set_info_error(error_no_window);
    return false;
  }
  st().target = DrawTarget{false, window, w->width, w->height};
  select_drawing(window);
  return true;
}

int bitmap_create(int width, int height) {
  if (width < 1 || height < 1) {
    set_info_error(error_no_bitmap);
    return 0;
  }
  Drawing& d = drawing();
  // The number is used up and the record stored even when the backend has no bitmap hook, so the
  // id works with the other calls.
  const int id = d.next_bitmap++;
  d.bitmaps[id] = DrawTarget{true, id, width, height};
  if (gui_backend().bitmap_create) gui_backend().bitmap_create(id, width, height);
  return id;
}

bool bitmap_destroy(int bitmap) {
  Drawing& d = drawing();
  if (!d.bitmaps.erase(bitmap)) {
    set_info_error(error_no_bitmap);
    return false;
  }
  if (gui_backend().bitmap_destroy) gui_backend().bitmap_destroy(bitmap);
  // Otherwise the state would go on naming a bitmap that is gone; drawing calls now need a new
  // selection.
  if (st().target.bitmap && st().target.id == bitmap) st().target = DrawTarget{false, -1, 0, 0};
  return true;
}

bool bitmap_exists(int bitmap) { return drawing().bitmaps.count(bitmap) != 0; }

bool draw_select_bitmap(int bitmap) {
  auto it = drawing().bitmaps.find(bitmap);
  if (it == drawing().bitmaps.end()) {
    set_info_error(error_no_bitmap);
    return false;
  }
  // The area, units and style stay as they are and from now on map onto the bitmap's size.
  st().target = it->second;
  return true;
}

// Copies a bitmap to a window at x, y without changing the selected target.
bool bitmap_put(int window, int bitmap, int x, int y) {
  const WindowRecord* w = find_window(window);
  if (!w) {
    set_info_error(error_no_window);
    return false;
  }
  if (!bitmap_exists(bitmap)) {
    set_info_error(error_no_bitmap);
    return false;
  }
  if (gui_backend().bitmap_put) gui_backend().bitmap_put(DrawTarget{false, window, w->width, w->height}, bitmap, x, y);
  return true;
}

bool draw_area(float x1, float y1, float x2, float y2) {
  if (degenerate(x1, y1, x2, y2)) {
    set_info_error(error_degenerate_units);
    return false;
  }
  st().area = GraphicsUnits{x1, y1, x2, y2};
  // The mouse units of the window depend on the area and the graphics units, so both setters
  // refresh them; plot_area and plot_units do not enter into them.
  update_window_units();
  return true;
}

bool draw_units(float x1, float y1, float x2, float y2) {
  if (degenerate(x1, y1, x2, y2)) {
    set_info_error(error_degenerate_units);
    return false;
  }
  st().units = GraphicsUnits{x1, y1, x2, y2};
  update_window_units();
  return true;
}

bool plot_area(float x1, float y1, float x2, float y2) {
  if (degenerate(x1, y1, x2, y2)) {
    set_info_error(error_degenerate_units);
    return false;
  }
  st().plot = GraphicsUnits{x1, y1, x2, y2};
  return true;
}

bool plot_units(float x1, float y1, float x2, float y2) {
  if (degenerate(x1, y1, x2, y2)) {
    set_info_error(error_degenerate_units);
    return false;
  }
  st().user = GraphicsUnits{x1, y1, x2, y2};
  return true;
}

DrawPoint pixel_to_graphics(float px, float py) {
  DrawTarget t;
  // Without a target a default point comes back and the error state is not set, so a caller who
  // must know has to check the target beforehand.
  if (!current_target(t)) return {};
  double gx = 0, gy = 0;
  fraction_graphics(static_cast<double>(px) / t.width, 1.0 - static_cast<double>(py) / t.height, gx, gy);
  return {static_cast<float>(gx), static_cast<float>(gy)};
}

DrawPoint graphics_to_pixel(float gx, float gy) {
  DrawTarget t;
  if (!current_target(t)) return {};
  DrawPoint p;
  to_device(t, Space::Graphics, gx, gy, p.x, p.y);
  return p;
}

// Needs no target: both systems are defined relative to the drawing area, not to pixels.
DrawPoint graphics_to_user(float gx, float gy) {
  double ux = 0, uy = 0;
  graphics_user(gx, gy, ux, uy);
  return {static_cast<float>(ux), static_cast<float>(uy)};
}

DrawPoint user_to_graphics(float ux, float uy) {
  double gx = 0, gy = 0;
  user_graphics(ux, uy, gx, gy);
  return {static_cast<float>(gx), static_cast<float>(gy)};
}

DrawPoint pixel_to_user(float px, float py) {
  DrawTarget t;
  if (!current_target(t)) return {};
  double gx = 0, gy = 0, ux = 0, uy = 0;
  fraction_graphics(static_cast<double>(px) / t.width, 1.0 - static_cast<double>(py) / t.height, gx, gy);
  graphics_user(gx, gy, ux, uy);
  return {static_cast<float>(ux), static_cast<float>(uy)};
}

DrawPoint user_to_pixel(float ux, float uy) {
  DrawTarget t;
  if (!current_target(t)) return {};
  DrawPoint p;
  to_device(t, Space::User, ux, uy, p.x, p.y);
  return p;
}

// Maps whole arrays with the transform that plotting uses and also gives the target's size. px and
// py must have room for x.size() values; a failure returns false without an error code.
bool user_to_device(std::span<const float> x, std::span<const float> y, float* px, float* py, int& width, int& height) {
  DrawTarget t;
  if (x.size() != y.size() || !current_target(t)) return false;
  for (size_t i = 0; i < x.size(); ++i) to_device(t, Space::User, x[i], y[i], px[i], py[i]);
  width = t.width;
  height = t.height;
  return true;
}

void draw_colour(int rgb) {
  st().colour = rgb & 0xFFFFFF;
  // Drops any palette index, or make_op would go on using the palette entry instead of this
  // colour.
  st().colour_index = -1;
}

bool palette_set(int index, int rgb) {
  if (index < 0 || index >= palette_size) {
    set_info_error(error_out_of_range);
    return false;
  }
  drawing().palette[static_cast<size_t>(index)] = rgb & 0xFFFFFF;
  return true;
}
// A bad index gives -1, which no stored entry can be since palette_set keeps 24 bits; the error
// state is left alone.
int palette_colour(int index) {
  return index < 0 || index >= palette_size ? -1 : drawing().palette[static_cast<size_t>(index)];
}
void palette_reset() { default_palette(drawing().palette); }
bool draw_colour_index(int index) {
  if (index < 0 || index >= palette_size) {
    set_info_error(error_out_of_range);
    return false;
  }
  // In the true colour model the entry is copied now, so later palette changes do not affect it;
  // in the palette model the index is remembered and looked up at each primitive.
  if (drawing().model == ColourModel::TrueColour) {
    draw_colour(drawing().palette[static_cast<size_t>(index)]);
  } else {
    st().colour = drawing().palette[static_cast<size_t>(index)];
    st().colour_index = index;
  }
  return true;
}
// A colour already chosen keeps its index or plain value; the model matters at the next
// draw_colour_index.
void colour_model(ColourModel model) { drawing().model = model; }
ColourModel colour_model() { return drawing().model; }

bool draw_text_font(int font, int style_bits) {
  if (font != font_system && (font < font_courier || font > font_symbol)) {
    set_info_error(error_out_of_range);
    return false;
  }
  st().font = font;
  // Unknown style bits are dropped without an error, unlike an unknown font.
  st().text_style = style_bits & (text_bold | text_italic | text_underline | text_opaque);
  return true;
}
void draw_text_angle(float degrees) { st().text_angle = std::isfinite(degrees) ? degrees : 0.0f; }

DrawPoint text_extent(std::string_view text) {
  const DrawState& s = st();
  size_t n = 0;  // characters, not bytes of UTF-8
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  // An estimate from the fixed character width, not a measurement of the font: three characters of
  // width 0.02 in units 0..100 give 6. Reversed units give a negative extent.
  return {static_cast<float>(n * s.text_width * extent(s.units.x1, s.units.x2)),
          static_cast<float>(s.text_height * extent(s.units.y1, s.units.y2))};
}

// Characters other than the Latin letters give an empty view, so the caller must draw those as
// they are. The views point to static text and stay valid.
std::string_view symbol_glyph(char c) {
  // The usual Latin-to-Greek keyboard of symbol fonts: a alpha, b beta, c chi, d delta, ...
  static constexpr std::string_view lower[26] = {"α", "β", "χ", "δ", "ε", "φ", "γ", "η", "ι", "ϕ", "κ", "λ", "μ",
                                                 "ν", "ο", "π", "θ", "ρ", "σ", "τ", "υ", "ϖ", "ω", "ξ", "ψ", "ζ"};
  static constexpr std::string_view upper[26] = {"Α", "Β", "Χ", "Δ", "Ε", "Φ", "Γ", "Η", "Ι", "ϑ", "Κ", "Λ", "Μ",
                                                 "Ν", "Ο", "Π", "Θ", "Ρ", "Σ", "Τ", "Υ", "ς", "Ω", "Ξ", "Ψ", "Ζ"};
  if (c >= 'a' && c <= 'z') return lower[c - 'a'];
  if (c >= 'A' && c <= 'Z') return upper[c - 'A'];
  return {};
}

MarkerShape marker_by_number(int number) {
  return number >= 0 && number <= static_cast<int>(MarkerShape::Star) ? static_cast<MarkerShape>(number)
                                                                       : MarkerShape::Plus;
}
void draw_line_style(LineStyle style, int width) {
  st().line = style;
  // A width below 1 is raised to 1, so a line cannot vanish by its width.
  st().line_width = std::max(1, width);
}
void draw_fill(FillMode fill) { st().fill = fill; }
void draw_mode(DrawMode mode) { st().mode = mode; }
void draw_marker(MarkerShape shape, float size) {
  st().marker = shape;
  // The test is written so that NaN too ends as 0, which make_op then draws at its smallest
  // half-size.
  st().marker_size = size > 0.0f ? size : 0.0f;
}
void draw_text_size(float width, float height) {
  // A size that is not positive leaves that dimension as it was, so one of the two can be changed
  // alone.
  if (width > 0.0f) st().text_width = width;
  if (height > 0.0f) st().text_height = height;
}
void draw_text_style(TextJustify justify, bool vertical) {
  st().justify = justify;
  st().vertical = vertical;
}

bool draw_clear(int rgb) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  DrawOp op = make_op(DrawKind::Clear, t);
  op.colour = rgb & 0xFFFFFF;
  // Clearing ignores the current drawing mode, so what it leaves does not depend on an earlier
  // draw_mode.
  op.mode = DrawMode::Normal;
  send(t, op);
  return true;
}

bool draw_line(float x1, float y1, float x2, float y2) { return line(Space::Graphics, x1, y1, x2, y2); }
bool draw_polyline(std::span<const float> x, std::span<const float> y) {
  return points(DrawKind::Polyline, Space::Graphics, x, y);
}
bool draw_markers(std::span<const float> x, std::span<const float> y) {
  return points(DrawKind::Markers, Space::Graphics, x, y);
}
bool draw_rectangle(float x1, float y1, float x2, float y2) { return rectangle(Space::Graphics, x1, y1, x2, y2); }
bool draw_text(float x, float y, std::string_view s) { return text(Space::Graphics, x, y, s); }
bool draw_polygon(std::span<const float> x, std::span<const float> y) {
  return points(DrawKind::Polygon, Space::Graphics, x, y);
}
bool draw_circle(float cx, float cy, float r) { return curve(cx, cy, r, r, true, 0, 360, true); }
bool draw_ellipse(float cx, float cy, float rx, float ry) { return curve(cx, cy, rx, ry, false, 0, 360, true); }
bool draw_arc(float cx, float cy, float r, float a0, float a1) {
  // The end is moved on by whole turns until it lies past the start: 350 to 10 becomes 350 to 370,
  // an arc of 20 degrees, and equal angles give a full circle.
  float a = a1;
  while (a <= a0) a += 360.0f;
  return curve(cx, cy, r, r, true, a0, a, false);
}

bool plot_clip(bool on) {
  st().clip_plot = on;
  // Either way the narrower box is forgotten, so plot_clip(true) after plot_clip_box cuts to the
  // whole plot area again.
  st().clip_box_set = false;
  return true;
}
bool plot_clip_box(float x1, float y1, float x2, float y2) {
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) {
    set_info_error(error_bad_points);
    return false;
  }
  DrawState& s = st();
  s.clip_plot = true;
  s.clip_box_set = true;
  // Sorted here because clip_box compares these edges directly. They are user units, so after a
  // change of plot_units the same numbers mean another place.
  s.clip_x1 = std::min(x1, x2);
  s.clip_x2 = std::max(x1, x2);
  s.clip_y1 = std::min(y1, y2);
  s.clip_y2 = std::max(y1, y2);
  return true;
}
bool draw_clip_pixels(float x1, float y1, float x2, float y2) {
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) {
    set_info_error(error_bad_points);
    return false;
  }
  DrawState& s = st();
  s.clip_pixels = true;
  // The corners are stored as given; make_op sorts them once they are in pixels.
  s.pixels_x1 = x1, s.pixels_y1 = y1, s.pixels_x2 = x2, s.pixels_y2 = y2;
  return true;
}
void draw_clip_off() { st().clip_pixels = false; }
bool plot_line(float x1, float y1, float x2, float y2) { return line(Space::User, x1, y1, x2, y2); }
bool plot_polyline(std::span<const float> x, std::span<const float> y) {
  return points(DrawKind::Polyline, Space::User, x, y);
}
bool plot_markers(std::span<const float> x, std::span<const float> y) {
  return points(DrawKind::Markers, Space::User, x, y);
}
bool plot_rectangle(float x1, float y1, float x2, float y2) { return rectangle(Space::User, x1, y1, x2, y2); }
bool plot_text(float x, float y, std::string_view s) { return text(Space::User, x, y, s); }
bool plot_polygon(std::span<const float> x, std::span<const float> y) {
  return points(DrawKind::Polygon, Space::User, x, y);
}

bool draw_image(Image& image) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  // False without an error code when the backend cannot read images or its read fails.
  return gui_backend().read_image && gui_backend().read_image(t, image);
}

bool bitmap_image(int bitmap, Image& image) {
  auto it = drawing().bitmaps.find(bitmap);
  if (it == drawing().bitmaps.end()) {
    set_info_error(error_no_bitmap);
    return false;
  }
  return gui_backend().read_image && gui_backend().read_image(it->second, image);
}

bool window_image(int window, Image& image) {
  const WindowRecord* w = find_window(window);
  if (!w) {
    set_info_error(error_no_window);
    return false;
  }
  // Reads a window that need not be the selected target, and leaves the selection as it is.
  return gui_backend().read_image && gui_backend().read_image(DrawTarget{false, window, w->width, w->height}, image);
}

bool bitmap_save_png(int bitmap, const std::string& path) {
  auto it = drawing().bitmaps.find(bitmap);
  if (it == drawing().bitmaps.end()) {
    set_info_error(error_no_bitmap);
    return false;
  }
  return gui_backend().save_image && gui_backend().save_image(it->second, path);
}

namespace {

// Nice numbers for scales: the step of a range as 1, 2 or 5 times a power
// of ten (P. S. Heckbert, "Nice numbers for graph labels", Graphics Gems,
// Academic Press 1990, pp. 61-63; the rounding form of his nicenum).
double nice_step(double x) {
  // x must be positive for the logarithm. For 37, e = 1 and f = 3.7, which rounds to 5, so the
  // step is 50.
  const double e = std::floor(std::log10(x));
  const double p = std::pow(10.0, e);
  const double f = x / p;
  const double nf = f < 1.5 ? 1.0 : f < 3.0 ? 2.0 : f < 7.0 ? 5.0 : 10.0;
  return nf * p;
}

std::string tick_text(double v, int decimals) {
  if (std::abs(v) < 1e-12) v = 0.0;  // no "-0.0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

// Gives round tick positions within the range, whichever way round it is passed. The number wanted
// is a guide: 0.3 to 9.7 with 6 wanted has 9.4 / 5 = 1.88, hence step 2 and the four ticks 2, 4,
// 6, 8.
AxisTicks nice_ticks(double lo, double hi, int wanted) {
  AxisTicks t;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return t;
  if (lo > hi) std::swap(lo, hi);
  // Fewer than two would divide by zero or turn the step negative.
  if (wanted < 2) wanted = 2;
  // A range of no length has no step to compute; its one value is the single tick.
  if (hi == lo) {
    t.first = lo;
    t.count = 1;
    return t;
  }
  // Step from the range over the wanted intervals; ticks inside [lo, hi].
  t.step = nice_step((hi - lo) / (wanted - 1));
  // Lets in a tick at the very end of the range that rounding has put a hair outside.
  const double tol = 1e-9 * t.step;
  const double first = std::ceil((lo - tol) / t.step);
  const double last = std::floor((hi + tol) / t.step);
  t.first = first * t.step;
  t.count = static_cast<int>(last - first) + 1;
  // Step 0.05 has a logarithm of about -1.3, whose floor is -2: two decimals. The small addition
  // keeps a step such as 0.1 from slipping below -1 and gaining a needless digit.
  t.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(t.step) + 1e-9)));
  return t;
}

bool plot_axes(const PlotAxes& a) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  // A copy for putting the style back, whereas s below refers to the live state and sees each
  // change made here.
  DrawState saved = st();
  const DrawState& s = st();
  const float ux1 = std::min(s.user.x1, s.user.x2), ux2 = std::max(s.user.x1, s.user.x2);
  const float uy1 = std::min(s.user.y1, s.user.y2), uy2 = std::max(s.user.y1, s.user.y2);
  // Lengths in graphics units.
  const double gh = std::abs(extent(s.units.y1, s.units.y2)) / std::abs(extent(s.area.y1, s.area.y2));
  const double gw = std::abs(extent(s.units.x1, s.units.x2)) / std::abs(extent(s.area.x1, s.area.x2));
  // The signs keep ticks pointing into the plot, and numbers and labels outside it, when the
  // graphics units run downwards or leftwards.
  const double up = s.units.y2 > s.units.y1 ? 1.0 : -1.0;
  const double right = s.units.x2 > s.units.x1 ? 1.0 : -1.0;
  const double tick = a.tick_length * gh * up;
  const double char_h = s.text_height * gh * up;
  const double char_w = s.text_width * gw * right;
  draw_mode(s.mode);
  if (a.frame) {
    draw_fill(FillMode::Outline);
    plot_rectangle(ux1, uy1, ux2, uy2);
  }
  // The x scale.
  float axis_y = uy1;
  // A position outside the y range is ignored, and the scale then stands on the lower edge of the
  // frame.
  if (a.x_axis_set && a.x_axis_at >= uy1 && a.x_axis_at <= uy2) {
    axis_y = a.x_axis_at;
    plot_line(ux1, axis_y, ux2, axis_y);
  }
  const DrawPoint xa = user_to_graphics(ux1, axis_y);
  // Where the numbers and the label of the x scale stand.
  const DrawPoint xn = a.x_numbers_below_frame ? user_to_graphics(ux1, uy1) : xa;
  AxisTicks xt = nice_ticks(ux1, ux2, a.x_ticks);
  draw_text_style(TextJustify::Centre, false);
  for (int i = 0; i < xt.count; ++i) {
    // Computed from the first tick each time, so that rounding errors do not add up along the
    // scale.
    const double v = xt.first + i * xt.step;
    const DrawPoint g = user_to_graphics(static_cast<float>(v), axis_y);
    draw_line(g.x, xa.y, g.x, static_cast<float>(xa.y + tick));
    // With the axis line inside the plot but its numbers below, the frame gets ticks of its own,
    // so each number still stands at a mark.
    if (a.x_numbers_below_frame && xn.y != xa.y) draw_line(g.x, xn.y, g.x, static_cast<float>(xn.y + tick));
    draw_text(g.x, static_cast<float>(xn.y - 1.5 * char_h), tick_text(v, xt.decimals));
  }
  // The y scale, numbers right-justified left of the frame.
  const DrawPoint lo = user_to_graphics(ux1, uy1);
  const DrawPoint hi = user_to_graphics(ux2, uy2);
  // Takes effect strictly inside the range; at or beyond either end the whole scale is numbered.
  const bool y_from = a.y_numbers_from_set && a.y_numbers_from > uy1 && a.y_numbers_from < uy2;
  const float y_low = y_from ? a.y_numbers_from : uy1;
  AxisTicks yt = nice_ticks(y_low, uy2, a.y_ticks);
  draw_text_style(TextJustify::Right, false);
  size_t widest = 1;
  for (int i = 0; i < yt.count; ++i) {
    const double v = yt.first + i * yt.step;
    if (y_from && v < y_low - 1.0e-6 * std::abs(uy2 - uy1)) continue;
    const DrawPoint g = user_to_graphics(ux1, static_cast<float>(v));
    draw_line(lo.x, g.y, static_cast<float>(lo.x + a.tick_length * gw * right), g.y);
    const std::string n = tick_text(v, yt.decimals);
    // The longest number decides how far left the y label goes: four characters put it six
    // character widths from the frame, clear of the numbers.
    widest = std::max(widest, n.size());
    draw_text(static_cast<float>(lo.x - char_w), static_cast<float>(g.y - 0.35 * char_h), n);
  }
  // Labels and title.
  const float mid_x = 0.5f * (lo.x + hi.x);
  const float label_x = lo.x + a.x_label_at * (hi.x - lo.x);
  const float label_y = lo.y + a.y_label_at * (hi.y - lo.y);
  draw_text_style(TextJustify::Centre, false);
  if (!a.x_label.empty()) draw_text(label_x, static_cast<float>(xn.y - 3.0 * char_h), a.x_label);
  if (!a.title.empty()) draw_text(mid_x, static_cast<float>(hi.y + 0.8 * char_h), a.title);
  if (!a.y_label.empty()) {
    draw_text_style(TextJustify::Centre, true);
    draw_text(static_cast<float>(lo.x - (static_cast<double>(widest) + 2.0) * char_w), label_y, a.y_label);
  }
  // These are the style fields changed above; the rest of the state was not touched, so it needs
  // no restoring.
  DrawState& w = drawing().state;
  w.fill = saved.fill;
  w.mode = saved.mode;
  w.justify = saved.justify;
  w.vertical = saved.vertical;
  return true;
}

bool xy_plot(const XYPlot& p) {
  DrawTarget t;
  if (!target_or_error(t)) return false;
  float x1 = p.x_min, x2 = p.x_max, y1 = p.y_min, y2 = p.y_max;
  // A single value has no range to map, so it gets one unit on each side: 5 becomes 4 to 6 and the
  // point stands in the middle.
  if (x1 == x2) {
    x1 -= 1.0f;
    x2 += 1.0f;
  }
  if (y1 == y2) {
    y1 -= 1.0f;
    y2 += 1.0f;
  }
  // The user units stay set after the plot, so that later plot calls and pixel_to_user refer to
  // this one.
  if (!plot_units(x1, y1, x2, y2)) return false;
  const DrawState saved = st();
  for (const PlotSeries& s : p.series) {
    draw_colour(s.colour);
    // The two tests are independent: a style that is neither Markers nor Line draws both, the
    // markers last and so on top of the line.
    if (s.style != SeriesStyle::Markers) {
      draw_line_style(s.line, saved.line_width);
      if (!plot_polyline(s.x, s.y)) return false;
    }
    if (s.style != SeriesStyle::Line) {
      draw_marker(s.marker, saved.marker_size);
      if (!plot_markers(s.x, s.y)) return false;
    }
  }
  draw_colour(saved.colour);
  // Put back before the axes are drawn, or the frame and ticks would take the line style of the
  // last series.
  draw_line_style(saved.line, saved.line_width);
  draw_marker(saved.marker, saved.marker_size);
  return plot_axes(p.axes);
}

}  // namespace korv::gui
