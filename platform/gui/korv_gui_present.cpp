/*
 * Turns data sets into curves, error bars, keys, contours, surfaces, histograms, polar plots, pies
 * and 3-D boxes through the lower drawing calls. The flat data plots first set the plot area and
 * user units and then use the plot_ calls; the 3-D ones send each point through present_project
 * and draw the result in graphics units. Depth from that projection grows towards the eye, so
 * sorting it upwards gives the painting order in which near parts cover far ones. Point arrays are
 * built in one shared set of buffers, whose contents last only until the next step that fills
 * them. Drawing state such as fill and text style is global, so a call that changes it for its own
 * use puts back chosen parts at the end.
 */
#include "korv_gui_present.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "korv_gui_core.h"
#include "korv_gui_raster_internal.h"

namespace korv::gui {
namespace {

// Point buffers of the presentation calls: they only grow, so a redraw
// allocates nothing.
struct Buffers {
  // Points ready for a drawing call: user units before a plot_ call, graphics units before a draw_
  // call.
  std::vector<float> x, y;
  // Kept apart from x and y because reduce_columns reads these while it writes the thinned curve
  // there.
  std::vector<float> px, py;  // device pixels of a series
  // Indices of cells or curves in painting order; each one also indexes depth, which stays
  // unsorted.
  std::vector<int> order;
  std::vector<float> depth;
  std::vector<ContourSegment> segments;
  ContourPolygons polygons;
};
// One set serves all the calls, so a span taken from it must be drawn before anything else fills
// the buffers.
Buffers& buf() {
  static Buffers b;
  return b;
}
// Grows x and y together, so the size of x stands for both. Growing may move the storage: take
// data() after this call, not before.
void reserve(size_t n) {
  if (buf().x.size() < n) {
    buf().x.resize(n);
    buf().y.resize(n);
  }
}

// The units are not set when the area is refused; callers then return before drawing any data.
bool set_units(const Presentation& p) {
  return plot_area(p.area.x1, p.area.y1, p.area.x2, p.area.y2) && plot_units(p.x_min, p.y_min, p.x_max, p.y_max);
}

// The plot area in graphics units.
GraphicsUnits plot_box(const Presentation& p) {
  // The area is held as fractions of the current graphics units: with units from 0 to 100, an
  // area.x1 of 0.2 gives 20. Reading the units at each call keeps the box right after they change.
  const GraphicsUnits& u = draw_state().units;
  return {u.x1 + p.area.x1 * (u.x2 - u.x1), u.y1 + p.area.y1 * (u.y2 - u.y1), u.x1 + p.area.x2 * (u.x2 - u.x1),
          u.y1 + p.area.y2 * (u.y2 - u.y1)};
}

// The line style set here stays in force afterwards, which is why the callers go back to a solid
// line of width 1 when they are done.
void apply_style(const DataSetStyle& s) {
  draw_colour(s.colour);
  draw_line_style(s.style, s.width);
  draw_marker(s.marker, s.marker_size);
}

// Divisor for normalising a range. An empty range gives 1 instead of 0; a reversed one keeps its
// negative sign, so the axis runs the other way.
float safe_extent(float a, float b) { return b != a ? b - a : 1.0f; }

// The summary line of a presentation call in the backend's log.
void summary(const std::string& line) {
  // The hook is optional, so it is tested before the call.
  if (gui_backend().note) gui_backend().note("present " + line);
}

}  // namespace

// Mixes the three colour bytes separately, from a at t = 0 to b at t = 1. A byte going from 0 to
// 255 at t = 0.5 gives 127.5, rounded to 128.
int colour_between(int a, int b, float t) {
  // A NaN would pass through clamp unchanged, so t is tested first; any value that is not finite,
  // infinity included, gives colour a.
  t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
  int c = 0;
  for (int s = 0; s < 24; s += 8) {
    const float u = static_cast<float>((a >> s) & 0xFF) + t * static_cast<float>(((b >> s) & 0xFF) - ((a >> s) & 0xFF));
    c |= static_cast<int>(std::lround(u)) << s;
  }
  return c;
}

// Scales the point to a unit cube centred on 0, turns it by rotation about the vertical and tips
// it by tilt. With both angles 0 the picture is x across and z up, so (x_min, z_min) lands on the
// lower left corner of the plot box and a larger y is farther away. With tilt 90 it is the view
// from above.
Projected present_project(const Presentation& p, float x, float y, float z) {
  const double u = (x - 0.5 * (p.x_min + p.x_max)) / safe_extent(p.x_min, p.x_max);
  const double v = (y - 0.5 * (p.y_min + p.y_max)) / safe_extent(p.y_min, p.y_max);
  const double w = (z - 0.5 * (p.z_min + p.z_max)) / safe_extent(p.z_min, p.z_max);
  const double th = p.rotation * M_PI / 180.0, ph = p.tilt * M_PI / 180.0;
  const double xr = u * std::cos(th) - v * std::sin(th);
  const double yr = u * std::sin(th) + v * std::cos(th);  // away from the eye
  const double sx = xr, sy = w * std::cos(ph) + yr * std::sin(ph);
  // Larger means nearer the eye. The sorts below and the eye direction in present_surface rely on
  // this sign and on these coefficients.
  const double depth = -yr * std::cos(ph) + w * std::sin(ph);
  // Half-extents of the unit cube's picture, which fills the plot area.
  const double hx = (std::abs(std::cos(th)) + std::abs(std::sin(th))) / 2;
  // At rotation 45 degrees hx is 0.7071, just the reach of the cube's outermost corner, so the
  // turned cube still fits the width. hx is at least 0.5 and hy stays above 0 at every angle, so
  // the divisions below need no test.
  const double hy = hx * std::abs(std::sin(ph)) + std::abs(std::cos(ph)) / 2;
  const GraphicsUnits b = plot_box(p);
  return {static_cast<float>(0.5 * (b.x1 + b.x2) + sx / (2 * hx) * (b.x2 - b.x1)),
          static_cast<float>(0.5 * (b.y1 + b.y2) + sy / (2 * hy) * (b.y2 - b.y1)), static_cast<float>(depth)};
}

// Draws the frame, then ticks that point into the plot area from its lower and left edges, with
// their numbers outside. The justification in force before is put back; the colour stays o.colour.
bool present_scales(const Presentation& p, const ScaleOptions& o) {
  summary("scales");
  if (!set_units(p)) return false;
  draw_colour(o.colour);
  const GraphicsUnits b = plot_box(p);
  if (o.frame && !draw_rectangle(b.x1, b.y1, b.x2, b.y2)) return false;
  const GraphicsUnits& u = draw_state().units;
  // Tick lengths are fractions of the whole graphics units, not of the plot area. With 100 units
  // each way and a tick_length of 0.02, the x axis ticks are 2 high and the y axis ticks 1.2 long.
  const float tick = o.tick_length * (u.y2 - u.y1), tick_x = o.tick_length * (u.x2 - u.x1) * 0.6f;
  const DrawPoint ch = text_extent("0");
  const TextJustify justify = draw_state().justify;
  char text[32];
  const AxisTicks tx = nice_ticks(p.x_min, p.x_max, o.x_ticks);
  draw_text_style(TextJustify::Centre);
  for (int k = 0; o.x_axis && k < tx.count; ++k) {
    // Each value is worked out from the first tick, so rounding does not build up along the axis.
    const float v = static_cast<float>(tx.first + k * tx.step);
    // Only the x of the converted point is used; the tick itself starts on the box edge.
    const float gx = user_to_graphics(v, p.y_min).x;
    draw_line(gx, b.y1, gx, b.y1 + tick);
    std::snprintf(text, sizeof text, "%.*f", tx.decimals, static_cast<double>(v));
    if (o.numbers) draw_text(gx, b.y1 - 1.3f * ch.y, text);
  }
  const AxisTicks ty = nice_ticks(p.y_min, p.y_max, o.y_ticks);
  draw_text_style(TextJustify::Right);
  for (int k = 0; o.y_axis && k < ty.count; ++k) {
    const float v = static_cast<float>(ty.first + k * ty.step);
    const float gy = user_to_graphics(p.x_min, v).y;
    draw_line(b.x1, gy, b.x1 + tick_x, gy);
    std::snprintf(text, sizeof text, "%.*f", ty.decimals, static_cast<double>(v));
    // Right-justified text ends half a character left of the axis; lowering the baseline by about
    // a third of a character centres the number on its tick.
    if (o.numbers) draw_text(b.x1 - 0.5f * ch.x, gy - 0.35f * ch.y, text);
  }
  draw_text_style(justify);
  return true;
}

// Places up to three titles around the plot box. TitlePlace::None drops only the main title; the
// axis titles depend on their text alone, and empty ones are skipped.
bool present_titles(const Presentation& p, const Titles& t) {
  summary("titles \"" + t.title + "\"");
  if (!set_units(p)) return false;
  draw_colour(t.colour);
  const GraphicsUnits b = plot_box(p);
  const DrawPoint ch = text_extent("0");
  // A copy, since the calls below change the state. It is taken after the colour was set, and only
  // justification and direction are put back from it.
  const DrawState saved = draw_state();
  bool ok = true;
  if (!t.title.empty() && t.place != TitlePlace::None) {
    const TextJustify j = t.place == TitlePlace::Left    ? TextJustify::Left
                          : t.place == TitlePlace::Right ? TextJustify::Right
                                                         : TextJustify::Centre;
    const float x = t.place == TitlePlace::Left ? b.x1 : t.place == TitlePlace::Right ? b.x2 : 0.5f * (b.x1 + b.x2);
    draw_text_style(j);
    // The drawing call stands before "&& ok", so a title that fails does not stop the later ones
    // from being drawn.
    ok = draw_text(x, b.y2 + 0.6f * ch.y, t.title) && ok;
  }
  if (!t.x_title.empty()) {
    draw_text_style(TextJustify::Centre);
    // Twice as far down as the tick numbers, which lie 1.3 character heights below the axis, so
    // the title clears them.
    ok = draw_text(0.5f * (b.x1 + b.x2), b.y1 - 2.6f * ch.y, t.x_title) && ok;
  }
  if (!t.y_title.empty()) {
    draw_text_style(TextJustify::Centre, true);
    ok = draw_text(b.x1 - 6.5f * ch.x, 0.5f * (b.y1 + b.y2), t.y_title) && ok;
  }
  draw_text_style(saved.justify, saved.vertical);
  return ok;
}

namespace {

// A solid thin polyline of many more points than pixel columns, x not
// decreasing: per pixel column its first, lowest, highest and last point
// (Buffers x, y in user units).  Within a column the full line covers the
// pixels from the lowest to the highest, and the segments between columns
// are kept, so both light the same pixels.  False when it does not apply.
bool reduce_columns(std::span<const float> x, std::span<const float> y, size_t& m) {
  const size_t n = x.size();
  // Unequal sizes or a short curve are left to the caller, which then draws the full polyline.
  if (n != y.size() || n < 1024) return false;
  const DrawState& st = draw_state();
  // The thinning argument holds only for this style: a dash pattern runs along the points, a wide
  // line covers pixels outside its column, and other modes can depend on how often a pixel is
  // drawn.
  if (st.line != LineStyle::Solid || st.line_width != 1 || st.mode != DrawMode::Normal) return false;
  // With x in order each pixel column is one unbroken run of points, which the grouping loop and
  // the limit of four points a column depend on.
  for (size_t i = 1; i < n; ++i)
    if (x[i] < x[i - 1]) return false;
  Buffers& bf = buf();
  if (bf.px.size() < n) {
    bf.px.resize(n);
    bf.py.resize(n);
  }
  int width = 0, height = 0;
  if (!user_to_device(x, y, bf.px.data(), bf.py.data(), width, height)) return false;
  auto column = [&](size_t i) { return detail::device_pixel(bf.px[i], width); };
  auto row = [&](size_t i) { return detail::device_pixel(bf.py[i], height); };
  // Worth doing only if the result cannot be longer than the input: 800 columns may need 3200
  // points, so a curve of 3000 is drawn whole. The absolute value covers an x axis that runs from
  // right to left.
  if (static_cast<size_t>(std::abs(column(n - 1) - column(0)) + 1) * 4 > n) return false;
  reserve(static_cast<size_t>(std::abs(column(n - 1) - column(0)) + 1) * 4);
  m = 0;
  // An index no point has, so the first point is always stored.
  size_t previous = n;
  // Appends point i unless it was the one just stored. A column where first, lowest, highest and
  // last coincide thus gives one point, not four.
  auto put = [&](size_t i) {
    if (i == previous) return;
    bf.x[m] = x[i];
    bf.y[m] = y[i];
    ++m;
    previous = i;
  };
  // Carries the column found while looking ahead over to the next group, so it is not computed a
  // second time.
  int next_column = column(0);
  for (size_t first = 0; first < n;) {
    const int c = next_column;
    size_t last = first, lo = first, hi = first;
    int row_lo = row(first), row_hi = row_lo;
    while (last + 1 < n && (next_column = column(last + 1)) == c) {
      ++last;
      const int r = row(last);
      // Strict comparisons keep the earliest point among equals in a column.
      if (r < row_lo) lo = last, row_lo = r;
      if (r > row_hi) hi = last, row_hi = r;
    }
    put(first);
    // The two extremes go out in the order of the data, so the thinned line does not run
    // backwards. With points 10 to 19 in a column, the extremes at 17 and 12, it stores 10, 12,
    // 17, 19.
    put(std::min(lo, hi));
    put(std::max(lo, hi));
    put(last);
    first = last + 1;
  }
  // One point makes no line; the caller then draws the full curve.
  return m >= 2;
}

}  // namespace

// Draws the line as a polyline or as steps, then the markers over it. A long line is first thinned
// by reduce_columns, while the markers use all the points.
bool present_xy(const Presentation& p, std::span<const float> x, std::span<const float> y, const DataSetStyle& s) {
  summary("xy n=" + std::to_string(x.size()));
  if (!set_units(p)) return false;
  apply_style(s);
  bool ok = true;
  size_t m = 0;
  // m counts the points in the buffers and has a meaning only when reduce_columns returns true.
  if (s.line == SeriesLine::Line && reduce_columns(x, y, m)) {
    ok = plot_polyline({buf().x.data(), m}, {buf().y.data(), m});
  } else if (s.line == SeriesLine::Line) {
    ok = plot_polyline(x, y);
  } else if (s.line == SeriesLine::Steps && x.size() == y.size() && !x.empty()) {
    const size_t n = x.size();
    // Two vertices a point. For x = 0, 1, 2 and y = 5, 7, 6 the line runs (0,5) (1,5) (1,7) (2,7)
    // (2,6) (2,6): the last point has no next x and repeats itself.
    reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {  // horizontal to the next x, then vertical
      buf().x[2 * i] = x[i];
      buf().y[2 * i] = y[i];
      buf().x[2 * i + 1] = i + 1 < n ? x[i + 1] : x[i];
      buf().y[2 * i + 1] = y[i];
    }
    ok = plot_polyline({buf().x.data(), 2 * n}, {buf().y.data(), 2 * n});
  }
  if (s.markers) {
    // A negative marker colour means the colour of the series, which apply_style has already set.
    if (s.marker_colour >= 0) draw_colour(s.marker_colour);
    ok = plot_markers(x, y) && ok;
  }
  draw_line_style(LineStyle::Solid, 1);
  return ok;
}

// Draws a vertical bar from y - e to y + e at each point. cap is the full width of the end strokes
// in user units of x: at x = 3, y = 10, e = 2 and cap = 0.4 the bar runs from 8 to 12 and its caps
// from 2.8 to 3.2. A cap of 0 or less leaves them out.
bool present_error_bars(const Presentation& p, std::span<const float> x, std::span<const float> y,
                        std::span<const float> e, float cap, const DataSetStyle& s) {
  summary("error-bars n=" + std::to_string(x.size()));
  if (!set_units(p)) return false;
  if (x.size() != y.size() || x.size() != e.size()) {
    set_info_error(error_bad_points);
    return false;
  }
  apply_style(s);
  for (size_t i = 0; i < x.size(); ++i) {
    const float lo = y[i] - e[i], hi = y[i] + e[i];
    plot_line(x[i], lo, x[i], hi);
    if (cap > 0) {
      plot_line(x[i] - cap / 2, lo, x[i] + cap / 2, lo);
      plot_line(x[i] - cap / 2, hi, x[i] + cap / 2, hi);
    }
  }
  draw_line_style(LineStyle::Solid, 1);
  return true;
}

// Here x and y are fractions of the whole graphics units, so the key can stand outside the plot
// area and needs no user units. Entries run downwards from that point, 1.5 character heights
// apart.
bool present_key(float x, float y, std::span<const DataSetStyle> styles) {
  summary("key entries=" + std::to_string(styles.size()));
  const GraphicsUnits& u = draw_state().units;
  const float gx = u.x1 + x * (u.x2 - u.x1), gy0 = u.y1 + y * (u.y2 - u.y1);
  const DrawPoint ch = text_extent("0");
  const float sample = 4 * ch.x;
  const TextJustify justify = draw_state().justify;
  draw_text_style(TextJustify::Left);
  bool ok = true;
  for (size_t k = 0; k < styles.size(); ++k) {
    const DataSetStyle& s = styles[k];
    // Middle line of the entry: 0.75 character heights below the start for the first, 2.25 for the
    // second.
    const float gy = gy0 - (k + 0.5f) * 1.5f * ch.y;
    apply_style(s);
    if (s.line != SeriesLine::None) ok = draw_line(gx, gy, gx + sample, gy) && ok;
    if (s.markers) {
      // One-element arrays, because draw_markers takes a series of points.
      const float mx[1] = {gx + sample / 2}, my[1] = {gy};
      if (s.marker_colour >= 0) draw_colour(s.marker_colour);
      ok = draw_markers(mx, my) && ok;
    }
    // Reset for each entry, so one entry's dashes or width do not reach the next one's marker or
    // text.
    draw_line_style(LineStyle::Solid, 1);
    ok = draw_text(gx + sample + ch.x, gy - 0.35f * ch.y, s.name) && ok;
  }
  draw_text_style(justify);
  return ok;
}

namespace {

// Colour of level k, shared by the contour plot and its key so that the two agree. Colours given
// by the caller come first; levels beyond them are spread evenly over the contour part of the
// palette.
int level_colour(const ContourSpec& s, size_t k) {
  if (k < s.colours.size()) return s.colours[k];
  const size_t n = std::max<size_t>(1, s.levels.size());
  const int span = palette_contour_last - palette_contour_first;
  // Level 0 takes the first palette entry and level n - 1 the last; with 5 levels, level 2 lies
  // halfway. A single level takes the first entry, which also avoids dividing by n - 1 = 0.
  const int index = palette_contour_first + (n > 1 ? static_cast<int>(std::lround(static_cast<double>(k) * span / (n - 1))) : 0);
  return palette_colour(std::min(index, palette_contour_last));
}

}  // namespace

bool present_contour_key(float x, float y, const ContourSpec& s) {
  summary("contour-key levels=" + std::to_string(s.levels.size()));
  const GraphicsUnits& u = draw_state().units;
  const float gx = u.x1 + x * (u.x2 - u.x1), gy0 = u.y1 + y * (u.y2 - u.y1);
  const DrawPoint ch = text_extent("0");
  const FillMode fill = draw_state().fill;
  const TextJustify justify = draw_state().justify;
  draw_text_style(TextJustify::Left);
  char text[32];
  bool ok = true;
  for (size_t k = 0; k < s.levels.size(); ++k) {
    // Lower edge of the colour box. Boxes are 1.2 character heights tall at a pitch of 1.5, which
    // leaves a gap of 0.3 between them.
    const float gy = gy0 - (k + 1) * 1.5f * ch.y;
    draw_colour(level_colour(s, k));
    draw_fill(FillMode::Solid);
    ok = draw_rectangle(gx, gy, gx + 2 * ch.x, gy + 1.2f * ch.y) && ok;
    draw_colour(colour_black);
    std::snprintf(text, sizeof text, "%g", static_cast<double>(s.levels[k]));
    ok = draw_text(gx + 3 * ch.x, gy + 0.2f * ch.y, text) && ok;
  }
  draw_fill(fill);
  draw_text_style(justify);
  return ok;
}

// Draws in grid coordinates: the user units become 0 to nx - 1 and 0 to ny - 1 for the time of the
// call, so the contours need no conversion to data units.
bool present_contour(const Presentation& p, const ContourSpec& s) {
  summary("contour " + std::to_string(s.nx) + "x" + std::to_string(s.ny) + " levels=" + std::to_string(s.levels.size()) +
          (s.fill == ContourFill::Lines ? " lines" : s.fill == ContourFill::Bands ? " bands" : " bands+lines"));
  // At least two nodes each way are needed for a cell and for units of non-zero extent. Testing nx
  // and ny first also keeps negative values out of the casts to size_t.
  if (s.nx < 2 || s.ny < 2 || s.grid.size() < static_cast<size_t>(s.nx) * static_cast<size_t>(s.ny)) {
    set_info_error(error_bad_points);
    return false;
  }
  // Grid coordinates as user units: node (0, 0) at (x_min, y_min).
  if (!plot_area(p.area.x1, p.area.y1, p.area.x2, p.area.y2) ||
      !plot_units(0, 0, static_cast<float>(s.nx - 1), static_cast<float>(s.ny - 1)))
    return false;
  const FillMode fill = draw_state().fill;
  Buffers& b = buf();
  if (s.fill != ContourFill::Lines) {
    draw_fill(FillMode::Solid);
    for (size_t k = 0; k < s.levels.size(); ++k) {
      // Each band reaches up to the next level and the last one has no upper end: levels 1, 2, 5
      // give 1 to 2, 2 to 5 and 5 upwards. Values below the first level get no band. The levels
      // are used in the order given and are not sorted here.
      const float hi = k + 1 < s.levels.size() ? s.levels[k + 1] : std::numeric_limits<float>::infinity();
      b.polygons.clear();
      contour_bands(s.grid, s.nx, s.ny, s.levels[k], hi, b.polygons, s.missing);
      draw_colour(level_colour(s, k));
      for (int m = 0; m < b.polygons.size(); ++m) {
        // All polygons share the x and y arrays, and begin and end mark the part of one: 4 and 9
        // mean five points from index 4.
        const auto a = static_cast<size_t>(b.polygons.begin(m)), n = static_cast<size_t>(b.polygons.end(m)) - a;
        plot_polygon({b.polygons.x.data() + a, n}, {b.polygons.y.data() + a, n});
      }
    }
    draw_fill(fill);
  }
  // Lines come after all the bands, or the fills would cover them.
  if (s.fill != ContourFill::Bands) {
    for (size_t k = 0; k < s.levels.size(); ++k) {
      b.segments.clear();
      contour_segments(s.grid, s.nx, s.ny, s.levels[k], b.segments, s.missing);
      // Over bands the lines are black, since a line in its own band's colour would not show.
      draw_colour(s.fill == ContourFill::Lines ? level_colour(s, k) : colour_black);
      draw_line_style(k < s.styles.size() ? s.styles[k] : LineStyle::Solid);
      for (const ContourSegment& c : b.segments) plot_line(c.x1, c.y1, c.x2, c.y2);
    }
    draw_line_style(LineStyle::Solid);
  }
  // Puts the user units back to the data ranges, so later plot_ calls do not read their points as
  // grid indices.
  return plot_units(p.x_min, p.y_min, p.x_max, p.y_max);
}

// Projects the cells of the grid as quadrilaterals and paints them from the farthest to the
// nearest, so hidden parts are covered without any depth test. The grid is taken as evenly spaced
// over the x and y ranges.
bool present_surface(const Presentation& p, const SurfaceSpec& s) {
  static const char* fills[5] = {"uniform", "graduated", "shaded", "lattice", "hidden"};
  const int f = static_cast<int>(s.fill);
  summary("surface " + std::to_string(s.nx) + "x" + std::to_string(s.ny) + " " + (f >= 0 && f < 5 ? fills[f] : "?"));
  if (s.nx < 2 || s.ny < 2 || s.grid.size() < static_cast<size_t>(s.nx) * static_cast<size_t>(s.ny)) {
    set_info_error(error_bad_points);
    return false;
  }
  Buffers& b = buf();
  const size_t cells = static_cast<size_t>(s.nx - 1) * static_cast<size_t>(s.ny - 1);
  if (b.order.size() < cells) {
    b.order.resize(cells);
    b.depth.resize(cells);
  }
  auto node_x = [&](int i) { return p.x_min + (p.x_max - p.x_min) * static_cast<float>(i) / static_cast<float>(s.nx - 1); };
  auto node_y = [&](int j) { return p.y_min + (p.y_max - p.y_min) * static_cast<float>(j) / static_cast<float>(s.ny - 1); };
  // x runs fastest: with nx = 10, node (3, 2) is element 23.
  auto z_at = [&](int i, int j) { return s.grid[static_cast<size_t>(i) + static_cast<size_t>(s.nx) * static_cast<size_t>(j)]; };
  for (int j = 0; j + 1 < s.ny; ++j)
    for (int i = 0; i + 1 < s.nx; ++i) {
      const size_t c = static_cast<size_t>(i) + static_cast<size_t>(s.nx - 1) * static_cast<size_t>(j);
      // One depth stands for the whole cell: that of its centre at the mean height of the four
      // corners.
      const float zm = (z_at(i, j) + z_at(i + 1, j) + z_at(i + 1, j + 1) + z_at(i, j + 1)) / 4;
      b.depth[c] = present_project(p, 0.5f * (node_x(i) + node_x(i + 1)), 0.5f * (node_y(j) + node_y(j + 1)), zm).depth;
      b.order[c] = static_cast<int>(c);
    }
  // Painter's order: the farthest facet first.
  std::sort(b.order.begin(), b.order.begin() + static_cast<std::ptrdiff_t>(cells),
            [&](int a, int c) { return b.depth[static_cast<size_t>(a)] < b.depth[static_cast<size_t>(c)]; });
  const FillMode fill = draw_state().fill;
  const double th = p.rotation * M_PI / 180.0, ph = p.tilt * M_PI / 180.0;
  // The eye's direction in the normalised box (towards the eye).
  const double ex = std::sin(th) * -std::cos(ph), ey = std::cos(th) * -std::cos(ph), ez = std::sin(ph);
  float fx[4], fy[4];
  for (size_t n = 0; n < cells; ++n) {
    const int c = b.order[n];
    // Undoes the numbering of the cells, which has nx - 1 to a row: with nx = 10, cell 23 is i =
    // 5, j = 2.
    const int i = c % (s.nx - 1), j = c / (s.nx - 1);
    // Corners in order around the cell; row by row the outline would cross itself.
    const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
    float zsum = 0;
    for (int q = 0; q < 4; ++q) {
      const float z = z_at(ci[q], cj[q]);
      zsum += z;
      const Projected pr = present_project(p, node_x(ci[q]), node_y(cj[q]), z);
      fx[q] = pr.x;
      fy[q] = pr.y;
    }
    if (s.fill != SurfaceFill::Lattice) {
      int colour = s.colour;
      // Mean height as a fraction of the z range. It can leave 0 to 1 when the data do, so both
      // uses below clamp it.
      const float t = (zsum / 4 - p.z_min) / safe_extent(p.z_min, p.z_max);
      if (s.fill == SurfaceFill::Graduated && !s.bands.empty()) {
        const float n = static_cast<float>(s.bands.size());
        // With 4 bands, t = 0.6 gives floor(2.4) = 2. At t = 1 the floor is 4, one past the end,
        // and the clamp brings it back to 3.
        colour = s.bands[static_cast<size_t>(std::clamp(std::floor(t * n), 0.0f, n - 1))];
      } else if (s.fill != SurfaceFill::Uniform && s.fill != SurfaceFill::Hidden) {
        // Also reached by a graduated surface without bands. Uniform and hidden surfaces keep
        // s.colour.
        colour = colour_between(s.min_colour, s.max_colour, t);
      }
      if (s.fill == SurfaceFill::Shaded) {  // Lambert's cosine of the facet's normal to the eye
        // Mean rise across the cell from its two opposite edges, as a fraction of the z range. A
        // cell is 1 / (nx - 1) wide in the unit box, so multiplying by nx - 1 makes it a slope
        // there.
        const double dzx = (z_at(i + 1, j) + z_at(i + 1, j + 1) - z_at(i, j) - z_at(i, j + 1)) / 2 /
                           safe_extent(p.z_min, p.z_max) * (s.nx - 1);
        const double dzy = (z_at(i, j + 1) + z_at(i + 1, j + 1) - z_at(i, j) - z_at(i + 1, j)) / 2 /
                           safe_extent(p.z_min, p.z_max) * (s.ny - 1);
        const double nn = std::sqrt(dzx * dzx + dzy * dzy + 1);
        // The normal (-dzx, -dzy, 1) over its length, times the eye direction. The absolute value
        // shades both sides of the surface alike. A level surface at tilt 30 gives 0.5, hence a
        // brightness of 0.35 + 0.65 x 0.5 = 0.675.
        const double lambert = std::abs(-dzx * ex - dzy * ey + ez) / nn;
        colour = colour_between(colour_black, colour, static_cast<float>(0.35 + 0.65 * lambert));
      }
      draw_colour(colour);
      draw_fill(FillMode::Solid);
      draw_polygon(fx, fy);
    }
    // Outlined straight after its own fill, so the nearer cells painted later hide the edges
    // behind them. The lattice fill paints no areas, and there all the edges stay visible.
    if (s.lattice || s.fill == SurfaceFill::Lattice || s.fill == SurfaceFill::Hidden) {
      draw_colour(s.lattice_colour);
      draw_fill(FillMode::Outline);
      draw_polygon(fx, fy);
    }
  }
  draw_fill(fill);
  return true;
}

namespace {

// The geometry of the axes in pixels of the target (y up): kx, ky pixels
// per graphics unit, w and h a character's width and height.
struct Axes_Scale {
  float kx = 1, ky = 1, w = 1, h = 1;
};

// One axis of a 3-D box: the value runs from lo to hi along the edge from
// a to b (graphics units); (nx, ny) is the unit normal of the edge, in
// pixels, that points away from the box.
struct Edge3D {
  double lo = 0, hi = 1;
  Projected a, b;
  float nx = -1, ny = 0;
};

// Lengths are compared in pixels because a graphics unit may differ in size across and up.
float edge_dx(const Edge3D& e, const Axes_Scale& k) { return (e.b.x - e.a.x) * k.kx; }
float edge_dy(const Edge3D& e, const Axes_Scale& k) { return (e.b.y - e.a.y) * k.ky; }

// The pixel size of a text in the current size.
DrawPoint text_pixels(std::string_view text, const Axes_Scale& k) {
  const DrawPoint e = text_extent(text);
  return {e.x * k.kx, e.y * k.ky};
}

// Ticks of the edge whose numbers leave a character between neighbours:
// fewer when the edge is short, none (count 0) when two do not fit.
AxisTicks edge_ticks(const Edge3D& e, int wanted, const Axes_Scale& k) {
  const double ex = edge_dx(e, k), ey = edge_dy(e, k), length = std::hypot(ex, ey);
  // Stops very short edges here, which also keeps a zero length out of the divisions below.
  if (length < k.h) return AxisTicks{.count = 0};
  for (int n = std::max(wanted, 2); n >= 2; --n) {
    AxisTicks t = nice_ticks(e.lo, e.hi, n);
    // A single tick has no neighbour to collide with, so no spacing is checked.
    if (t.count < 2) return t;
    char text[32];
    double needed = 0;  // a number's extent along the edge, and a character more
    // The number of largest size lies at one end of the run, so measuring the first and the last
    // is enough.
    for (const double v : {t.first, t.first + (t.count - 1) * t.step}) {
      std::snprintf(text, sizeof text, "%.*f", t.decimals, v);
      const DrawPoint s = text_pixels(text, k);
      // Room a number takes along the edge: its width on a level edge, its height on an upright
      // one, a mix in between. A number 30 pixels wide with characters of 8 needs 38 on a level
      // edge.
      needed = std::max(needed, (s.x * std::abs(ex) + s.y * std::abs(ey)) / length + k.w);
    }
    // Pixels between neighbouring ticks: a step of 2 over a range of 10 on an edge of 200 pixels
    // gives 40, enough for those 38.
    if (length * t.step / std::abs(e.hi - e.lo) >= needed) return t;
  }
  return AxisTicks{.count = 0};
}

// A text centred in a box of size s whose near side lies at distance d
// from (x, y) along the edge's normal; upward text when vertical.  The
// distance of the box's far side.
float draw_beyond(float x, float y, float d, DrawPoint s, const Edge3D& e, const Axes_Scale& k, std::string_view text,
                  bool vertical, bool inside = false) {
  // Upward text is turned a quarter, so its width and height change places.
  const float bw = vertical ? s.y : s.x, bh = vertical ? s.x : s.y;
  // Half the extent of the box along the normal. For a text 30 by 12 pixels beyond a normal
  // pointing left this is 15; with d = 8 its centre lies 23 pixels out and the result is 38.
  const float half = 0.5f * (bw * std::abs(e.nx) + bh * std::abs(e.ny));
  float cx = x + (d + half) * e.nx / k.kx, cy = y + (d + half) * e.ny / k.ky;
  if (inside) {  // kept half a character inside the drawing area where it fits
    const GraphicsUnits& u = draw_state().units;
    const float hx = (0.5f * bw + 0.5f * k.w) / k.kx, hy = (0.5f * bh + 0.5f * k.w) / k.ky;
    // Minimum and maximum, because the graphics units may run backwards.
    const float x1 = std::min(u.x1, u.x2) + hx, x2 = std::max(u.x1, u.x2) - hx;
    const float y1 = std::min(u.y1, u.y2) + hy, y2 = std::max(u.y1, u.y2) - hy;
    // clamp needs its lower bound not above the upper one. A text too large for the area stays
    // where it was.
    if (x1 <= x2) cx = std::clamp(cx, x1, x2);
    if (y1 <= y2) cy = std::clamp(cy, y1, y2);
  }
  // Baselines: a third of the height below the middle across; upward, the
  // letters lie left of their baseline.
  draw_text_style(TextJustify::Centre, vertical);
  if (vertical) draw_text(cx + 0.3f * s.y / k.kx, cy, text);
  else draw_text(cx, cy - 0.3f * s.y / k.ky, text);
  // Measured from the unshifted place, even when the text was moved inside.
  return d + 2 * half;
}

// Draws the edge, its ticks and numbers; the distance (pixels) from the
// edge to the far side of the numbers.
float draw_edge(const Edge3D& e, int wanted, int steps, bool numbers, const Axes_Scale& k) {
  draw_line(e.a.x, e.a.y, e.b.x, e.b.y);
  AxisTicks t = edge_ticks(e, wanted, k);
  // A fixed number of steps replaces the chosen ticks, even when edge_ticks found no room for any.
  // Both ends get a tick, hence steps + 1.
  if (steps > 0 && e.hi != e.lo) {
    t.first = e.lo;
    t.step = (e.hi - e.lo) / steps;
    t.count = steps + 1;
    const double a = std::abs(t.step);
    // Enough decimals for the step's first digit, at most 6: a step of 0.05 gives 2. Taking off
    // 1e-9 keeps a logarithm just above a whole number, as rounding may give for 0.1, from adding
    // a decimal.
    t.decimals = a >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(a) - 1e-9)));
  }
  const float tick = 0.5f * k.w;
  // Without numbers the reach is just the tick, so a title then moves close to the edge.
  float reach = tick;
  char text[32];
  for (int n = 0; n < t.count; ++n) {
    const double v = t.first + n * t.step;
    const float f = static_cast<float>((v - e.lo) / (e.hi - e.lo));
    const float x = e.a.x + f * (e.b.x - e.a.x), y = e.a.y + f * (e.b.y - e.a.y);
    draw_line(x, y, x + tick * e.nx / k.kx, y + tick * e.ny / k.ky);
    if (!numbers) continue;
    std::snprintf(text, sizeof text, "%.*f", t.decimals, v);
    // The widest number decides, so that the title clears them all.
    reach = std::max(reach, draw_beyond(x, y, 0.8f * k.w, text_pixels(text, k), e, k, text, false));
  }
  return reach;
}

}  // namespace

// Fills the floor and the two walls behind the data. The faces are solid and cover what is already
// there, so the box has to be drawn before the data.
bool present_box3d(const Presentation& p, const std::array<int, 3>& greys) {
  summary("box3d");
  const float xm = 0.5f * (p.x_min + p.x_max), ym = 0.5f * (p.y_min + p.y_max), zm = 0.5f * (p.z_min + p.z_max);
  // Of the two walls across y, the one with the smaller depth is farther from the eye. x_back is
  // chosen in the same way.
  const float y_back =
      present_project(p, xm, p.y_min, zm).depth < present_project(p, xm, p.y_max, zm).depth ? p.y_min : p.y_max;
  const float x_back =
      present_project(p, p.x_min, ym, zm).depth < present_project(p, p.x_max, ym, zm).depth ? p.x_min : p.x_max;
  // Corners of each face, (x, y, z) in turn.
  const float faces[3][4][3] = {
      {{p.x_min, p.y_min, p.z_min}, {p.x_max, p.y_min, p.z_min}, {p.x_max, p.y_max, p.z_min}, {p.x_min, p.y_max, p.z_min}},
      {{p.x_min, y_back, p.z_min}, {p.x_max, y_back, p.z_min}, {p.x_max, y_back, p.z_max}, {p.x_min, y_back, p.z_max}},
      {{x_back, p.y_min, p.z_min}, {x_back, p.y_max, p.z_min}, {x_back, p.y_max, p.z_max}, {x_back, p.y_min, p.z_max}}};
  const DrawState saved = draw_state();
  float fx[4], fy[4];
  bool ok = true;
  for (int f = 0; f < 3; ++f) {
    for (int c = 0; c < 4; ++c) {
      const Projected q = present_project(p, faces[f][c][0], faces[f][c][1], faces[f][c][2]);
      fx[c] = q.x, fy[c] = q.y;
    }
    // greys follows the order of the faces: floor, wall across y, wall across x.
    draw_colour(greys[static_cast<size_t>(f)]);
    draw_fill(FillMode::Solid);
    ok = draw_polygon(fx, fy) && ok;
  }
  draw_fill(saved.fill);
  draw_colour(saved.colour);
  return ok;
}

// Picks three edges of the box that lie on the outline of the picture, draws each with ticks and
// numbers, then places the titles beyond the numbers. Distances are worked out in pixels, so gaps
// and normals come out right when graphics units are not square.
bool present_axes3d(const Presentation& p, const Axes3D& o) {
  summary("axes3d");
  const DrawState saved = draw_state();
  if (o.number_width > 0 && o.number_height > 0) draw_text_size(o.number_width, o.number_height);
  Axes_Scale k;
  const DrawPoint p0 = graphics_to_pixel(0, 0), p1 = graphics_to_pixel(1, 1);
  // Absolute values, so the scale is positive whichever way the pixels run. If either difference
  // is 0, both factors stay 1.
  if (std::abs(p1.x - p0.x) > 0 && std::abs(p1.y - p0.y) > 0) k.kx = std::abs(p1.x - p0.x), k.ky = std::abs(p1.y - p0.y);
  const DrawPoint ch = text_pixels("0", k);
  k.w = ch.x;
  k.h = ch.y;
  // Written with "!" so that a NaN size is refused as well.
  if (!(k.w > 0) || !(k.h > 0)) return false;
  // z up the floor corner drawn leftmost (of two, the one behind), its
  // numbers to the left.
  float zx = p.x_min, zy = p.y_min;
  for (const float cx : {p.x_min, p.x_max})
    for (const float cy : {p.y_min, p.y_max}) {
      const Projected c = present_project(p, cx, cy, p.z_min), best = present_project(p, zx, zy, p.z_min);
      const float dx = (c.x - best.x) * k.kx;
      // Corners within half a pixel across count as equally far left; of these the one higher in
      // the picture wins, which on the floor is the one behind.
      if (dx < -0.5f || (dx < 0.5f && c.y > best.y)) zx = cx, zy = cy;
    }
  Edge3D ez{p.z_min, p.z_max, present_project(p, zx, zy, p.z_min), present_project(p, zx, zy, p.z_max), -1, 0};
  // x along the floor edge nearest the eye; y along the floor edge away
  // from z's corner, so that their numbers stand apart.
  const float xm = 0.5f * (p.x_min + p.x_max), ym = 0.5f * (p.y_min + p.y_max);
  const float y_front =
      present_project(p, xm, p.y_min, p.z_min).depth >= present_project(p, xm, p.y_max, p.z_min).depth ? p.y_min : p.y_max;
  // If z stands at x_min the y axis goes along x_max, and the other way round.
  const float x_side = zx == p.x_min ? p.x_max : p.x_min;
  Edge3D ex{p.x_min, p.x_max, present_project(p, p.x_min, y_front, p.z_min), present_project(p, p.x_max, y_front, p.z_min)};
  Edge3D ey{p.y_min, p.y_max, present_project(p, x_side, p.y_min, p.z_min), present_project(p, x_side, p.y_max, p.z_min)};
  // A floor edge's normal on the side away from the box's centre.
  const Projected centre = present_project(p, xm, ym, 0.5f * (p.z_min + p.z_max));
  for (Edge3D* e : {&ex, &ey}) {
    const float dx = edge_dx(*e, k), dy = edge_dy(*e, k), d = std::hypot(dx, dy);
    // An edge seen end on has no direction; it keeps its default normal and the division by 0 is
    // avoided.
    if (!(d > 0)) continue;
    e->nx = -dy / d, e->ny = dx / d;
    const float mx = (0.5f * (e->a.x + e->b.x) - centre.x) * k.kx, my = (0.5f * (e->a.y + e->b.y) - centre.y) * k.ky;
    // The normal was taken from one side at random; a negative product with the way from the box's
    // centre to the edge means it points inwards, so it is turned round.
    if (e->nx * mx + e->ny * my < 0) e->nx = -e->nx, e->ny = -e->ny;
  }
  draw_line_style(LineStyle::Solid, 1);
  // The order x, y, z matches the arrays of the options and reach.
  const Edge3D* edges[3] = {&ex, &ey, &ez};
  float reach[3];
  for (int n = 0; n < 3; ++n) {
    const size_t i = static_cast<size_t>(n);
    draw_colour(o.edge_colours[i] >= 0 ? o.edge_colours[i] : o.colour);
    reach[n] = draw_edge(*edges[n], o.ticks[i], o.steps[i], o.numbers[i], k);
  }
  // Titles beyond the numbers at the middle of each axis: upwards beside a
  // steep edge, across a flatter one.
  if (o.title_width > 0 && o.title_height > 0) draw_text_size(o.title_width, o.title_height);
  // The scale k still holds the character size of the numbers, so the gaps below are measured in
  // that size and not in the title's.
  draw_colour(o.title_colour);
  for (int n = 0; n < 3; ++n) {
    const std::string& title = o.titles[static_cast<size_t>(n)];
    const Edge3D& e = *edges[n];
    if (title.empty() || std::hypot(edge_dx(e, k), edge_dy(e, k)) < k.h) continue;
    const int way = o.title_way[static_cast<size_t>(n)], end = o.title_end[static_cast<size_t>(n)];
    const bool upward = way == 0 && std::abs(edge_dy(e, k)) > std::abs(edge_dx(e, k));
    // A fraction of the edge from a: the middle, or 0.15 from an end.
    float f = 0.5f;
    // A positive end means the end higher in the picture, whichever way the axis runs: if b is
    // above a that is 0.85, otherwise 0.15. A negative end picks the lower one.
    if (end != 0) f = (end > 0) == (e.b.y > e.a.y) ? 0.85f : 0.15f;
    // A position of 0 or more overrides both choices above.
    if (o.title_at[static_cast<size_t>(n)] >= 0.0f) f = o.title_at[static_cast<size_t>(n)];
    draw_beyond(e.a.x + f * (e.b.x - e.a.x), e.a.y + f * (e.b.y - e.a.y), reach[n] + 0.5f * k.w, text_pixels(title, k), e,
                k, title, upward, true);
  }
  draw_text_style(saved.justify, saved.vertical);
  draw_text_size(saved.text_width, saved.text_height);
  draw_colour(saved.colour);
  draw_line_style(saved.line, saved.line_width);
  return true;
}

// One style for all the curves: passed on as a span of one, which the other overload repeats.
bool present_stack3d(const Presentation& p, std::span<const float> x, std::span<const std::span<const float>> z,
                     std::span<const float> y, const DataSetStyle& s, int background) {
  return present_stack3d(p, x, z, y, std::span<const DataSetStyle>(&s, 1), background);
}

// Draws curves at different y one behind the other. Each is painted from back to front as a
// background-coloured area down to the floor and then its own line, so nearer curves hide farther
// ones.
bool present_stack3d(const Presentation& p, std::span<const float> x, std::span<const std::span<const float>> z,
                     std::span<const float> y, std::span<const DataSetStyle> styles, int background) {
  summary("stack3d curves=" + std::to_string(z.size()));
  if (z.size() != y.size() || x.size() < 2 || styles.empty()) {
    set_info_error(error_bad_points);
    return false;
  }
  Buffers& b = buf();
  const size_t n = x.size();
  // Two places more than the curve has points, for the floor corners that close the area.
  reserve(n + 2);
  if (b.order.size() < z.size()) {
    b.order.resize(z.size());
    b.depth.resize(z.size());
  }
  for (size_t k = 0; k < z.size(); ++k) {
    // All the curves are checked before the first is drawn, so a refused call leaves no partial
    // picture.
    if (z[k].size() != n) {
      set_info_error(error_bad_points);
      return false;
    }
    b.order[k] = static_cast<int>(k);
    // A curve lies in a plane of constant y, so one point on the floor is enough to order it; its
    // heights play no part.
    b.depth[k] = present_project(p, 0.5f * (p.x_min + p.x_max), y[k], p.z_min).depth;
  }
  std::sort(b.order.begin(), b.order.begin() + static_cast<std::ptrdiff_t>(z.size()),
            [&](int a, int c) { return b.depth[static_cast<size_t>(a)] < b.depth[static_cast<size_t>(c)]; });
  const FillMode fill = draw_state().fill;
  for (size_t m = 0; m < z.size(); ++m) {
    // k is the curve's place in the input, not in the painting order. The style below follows k,
    // so a curve keeps its look when the view turns.
    const size_t k = static_cast<size_t>(b.order[m]);
    for (size_t i = 0; i < n; ++i) {
      const Projected pr = present_project(p, x[i], y[k], z[k][i]);
      b.x[i] = pr.x;
      b.y[i] = pr.y;
    }
    // Down to the floor at both ends: the area that hides the curves behind.
    const Projected e1 = present_project(p, x[n - 1], y[k], p.z_min), e0 = present_project(p, x[0], y[k], p.z_min);
    b.x[n] = e1.x;
    b.y[n] = e1.y;
    b.x[n + 1] = e0.x;
    b.y[n + 1] = e0.y;
    draw_colour(background);
    draw_fill(FillMode::Solid);
    draw_polygon({b.x.data(), n + 2}, {b.y.data(), n + 2});
    // its line, then its markers, before the nearer curves hide them
    const DataSetStyle& s = styles[k % styles.size()];
    apply_style(s);
    // Only the first n points, which leaves out the sides and floor of the area.
    if (s.line != SeriesLine::None) draw_polyline({b.x.data(), n}, {b.y.data(), n});
    if (s.markers) {
      if (s.marker_colour >= 0) draw_colour(s.marker_colour);
      draw_line_style(LineStyle::Solid, 1);
      draw_markers({b.x.data(), n}, {b.y.data(), n});
    }
  }
  draw_fill(fill);
  draw_line_style(LineStyle::Solid, 1);
  return true;
}

bool present_histogram(const Presentation& p, std::span<const float> edges, std::span<const float> counts,
                       const DataSetStyle& s) {
  summary("histogram bars=" + std::to_string(counts.size()));
  // Each bar lies between two neighbouring edges, so there is one edge more than there are counts.
  if (edges.size() != counts.size() + 1) {
    set_info_error(error_bad_points);
    return false;
  }
  if (!set_units(p)) return false;
  const FillMode fill = draw_state().fill;
  for (size_t k = 0; k < counts.size(); ++k) {
    draw_colour(s.colour);
    draw_fill(FillMode::Solid);
    // Bars stand on 0, or on the lower end of the scale when that is above 0: y_min = -5 gives 0,
    // y_min = 2 gives 2.
    plot_rectangle(edges[k], std::max(p.y_min, 0.0f), edges[k + 1], counts[k]);
    draw_colour(colour_black);
    draw_fill(FillMode::Outline);
    plot_rectangle(edges[k], std::max(p.y_min, 0.0f), edges[k + 1], counts[k]);
  }
  draw_fill(fill);
  return true;
}

// theta is in degrees, counted from the x direction towards y, and r is in user units from the
// middle of both ranges. With ranges of -10 to 10, r = 5 at 90 degrees lands on (0, 5). Equal
// scales on both axes are needed for a circle to look round.
bool present_polar(const Presentation& p, std::span<const float> theta, std::span<const float> r,
                   const DataSetStyle& s) {
  summary("polar n=" + std::to_string(r.size()));
  if (theta.size() != r.size()) {
    set_info_error(error_bad_points);
    return false;
  }
  if (!set_units(p)) return false;
  const float cx = 0.5f * (p.x_min + p.x_max), cy = 0.5f * (p.y_min + p.y_max);
  reserve(r.size());
  for (size_t i = 0; i < r.size(); ++i) {
    const double a = theta[i] * M_PI / 180.0;
    buf().x[i] = static_cast<float>(cx + r[i] * std::cos(a));
    buf().y[i] = static_cast<float>(cy + r[i] * std::sin(a));
  }
  apply_style(s);
  bool ok = s.line == SeriesLine::None || plot_polyline({buf().x.data(), r.size()}, {buf().y.data(), r.size()});
  if (s.markers) {
    if (s.marker_colour >= 0) draw_colour(s.marker_colour);
    ok = plot_markers({buf().x.data(), r.size()}, {buf().y.data(), r.size()}) && ok;
  }
  draw_line_style(LineStyle::Solid, 1);
  return ok;
}

bool present_pie(const Presentation& p, std::span<const float> values, std::span<const int> colours) {
  summary("pie sectors=" + std::to_string(values.size()));
  double total = 0;
  // Values below 0 count as 0 here and in the sweep below, so the sectors still add up to 360
  // degrees.
  for (float v : values) total += std::max(0.0f, v);
  // Catches an empty list and one with no positive value, for which the sweep would divide by 0.
  if (!(total > 0)) {
    set_info_error(error_bad_points);
    return false;
  }
  if (!set_units(p)) return false;
  // A circle in the middle of the plot area, round on the target.
  const GraphicsUnits b = plot_box(p);
  // Worked out in pixels, because equal lengths in graphics units need not look equal. A plot area
  // of 400 by 300 pixels gives a radius of 135.
  const DrawPoint c0 = graphics_to_pixel(b.x1, b.y1), c1 = graphics_to_pixel(b.x2, b.y2);
  const float r_px = 0.45f * std::min(std::abs(c1.x - c0.x), std::abs(c1.y - c0.y));
  const DrawPoint centre = graphics_to_pixel(0.5f * (b.x1 + b.x2), 0.5f * (b.y1 + b.y2));
  const FillMode fill = draw_state().fill;
  // The first sector starts at the top, and the growing angle takes the following ones
  // counter-clockwise.
  double a = 90.0;
  for (size_t k = 0; k < values.size(); ++k) {
    const double sweep = 360.0 * std::max(0.0f, values[k]) / total;
    // Chords of at most 3 degrees: a quarter circle takes 30 of them. The minimum of 2 keeps three
    // arc points even for a very thin sector.
    const int n = std::max(2, static_cast<int>(std::ceil(sweep / 3.0)));
    // Done for each sector, as a wider one needs more points; the data() pointers are taken only
    // after it.
    reserve(static_cast<size_t>(n) + 2);
    DrawPoint g = pixel_to_graphics(centre.x, centre.y);
    buf().x[0] = g.x;
    buf().y[0] = g.y;
    for (int i = 0; i <= n; ++i) {
      const double t = (a + sweep * i / n) * M_PI / 180.0;
      // Minus the sine, because pixel rows count downwards.
      g = pixel_to_graphics(static_cast<float>(centre.x + r_px * std::cos(t)), static_cast<float>(centre.y - r_px * std::sin(t)));
      buf().x[static_cast<size_t>(i) + 1] = g.x;
      buf().y[static_cast<size_t>(i) + 1] = g.y;
    }
    // The centre and the n + 1 points of the arc.
    const size_t m = static_cast<size_t>(n) + 2;
    // Sectors without a colour of their own go round palette entries 1 to 15: k = 14 takes 15 and
    // k = 15 takes 1 again.
    draw_colour(k < colours.size() ? colours[k] : palette_colour(static_cast<int>(1 + k % 15)));
    draw_fill(FillMode::Solid);
    draw_polygon({buf().x.data(), m}, {buf().y.data(), m});
    draw_colour(colour_black);
    draw_fill(FillMode::Outline);
    draw_polygon({buf().x.data(), m}, {buf().y.data(), m});
    a += sweep;
  }
  draw_fill(fill);
  return true;
}

}  // namespace korv::gui
