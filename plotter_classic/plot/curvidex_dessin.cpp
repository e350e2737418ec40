#include "curvidex_dessin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "curvidex_cvx_file.h"
#include "curvidex_frame.h"
#include "curvidex_macros.h"
#include "curvidex_plot_text.h"
#include "curvidex_reflection_lists.h"
#include "curvidex_reflection_texts.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// Pixel size of the canvas (at least one pixel each way).
void canvas_size(const Plot_Canvas& c, int& w, int& h) {
  w = c.width, h = c.height;
  if (c.bitmap == 0 && (w <= 0 || h <= 0)) {
    if (const gui::WindowRecord* r = gui::find_window(c.window)) w = r->width, h = r->height;
  }
  w = std::max(w, 1), h = std::max(h, 1);
}

// A pen width given in window portions, in pixels of the canvas.
int pixel_width(const Plot_Canvas& c, float portions) {
  int w = 0, h = 0;
  canvas_size(c, w, h);
  return std::max(1, static_cast<int>(std::lround(portions * static_cast<float>(w))));
}

gui::LineStyle line_style(int style) {
  return style == 2 ? gui::LineStyle::Dashed : style == 3 ? gui::LineStyle::Dotted : gui::LineStyle::Solid;
}

// A line through the visible points of a pattern, reduced to what the pixel
// columns show: within one column only the lowest and highest point count
// (a vertical run), so a pattern of many more points than columns draws the
// same pixels with at most three segments a column.  In a solid pen the
// segments go into one polyline, joined inside each column by steps along
// its vertical run, which light no pixel of their own: the column is the
// kit's device pixel (x times the width, rounded to float, as the kit does),
// so the line on from the column's last point may start at its first x.  A
// dashed or dotted pen draws each segment alone (its pattern restarts at
// every segment).
struct Column_Line {
  const Plot_Canvas* canvas = nullptr;
  std::vector<float>* xs = nullptr;  // the polyline of a solid pen so far
  std::vector<float>* ys = nullptr;
  bool solid = true;
  bool started = false;
  long column = 0;
  float x = 0, y = 0;               // last point drawn to
  float col_x = 0, lo = 0, hi = 0;  // the open column's first x and its y span

  void add(float px, float py) {
    if (!xs->empty() && xs->back() == px && ys->back() == py) return;
    xs->push_back(px), ys->push_back(py);
  }
  // The open column's vertical run.  A solid polyline ends at (col_x, e),
  // lo <= e <= hi: it runs to one end of the span, then to the other one
  // and, when a point follows, to the last point's height: the order that
  // ends on it, else the one that goes back the least.
  void vertical_run(bool back) {
    if (!started) return;
    if (!solid) {
      if (hi > lo) gui::portion_line(canvas->window, col_x, lo, col_x, hi);
      return;
    }
    const float e = ys->back();
    bool low_first = e - lo <= hi - e;
    if (back) low_first = y == hi || (y != lo && (e - lo) + (hi - y) <= (hi - e) + (y - lo));
    add(col_x, low_first ? lo : hi), add(col_x, low_first ? hi : lo);
    if (back) add(col_x, y);
  }
  // Draws the polyline kept so far.
  void emit() {
    if (!solid) return;
    if (xs->size() >= 2) gui::portion_polyline(canvas->window, *xs, *ys);
    xs->clear(), ys->clear();
  }
  // The next point, in its pixel column c.
  void to(float px, float py, long c) {
    if (!started) {
      if (solid) {
        xs->push_back(px), ys->push_back(py);  // a dot: the first pixel
        xs->push_back(px), ys->push_back(py);
      } else {
        gui::portion_line(canvas->window, px, py, px, py);
      }
      started = true;
    } else if (c == column) {
      lo = std::min(lo, py), hi = std::max(hi, py);
      x = px, y = py;
      return;
    } else {
      vertical_run(true);
      if (solid)
        add(px, py);
      else
        gui::portion_line(canvas->window, x, y, px, py);
    }
    column = c, col_x = px, lo = hi = py;
    x = px, y = py;
  }
  // The end of the line: the open column finished and drawn.
  void finish() {
    vertical_run(false);
    lo = hi = y;
    emit();
  }
  // The pen lifted: the line so far drawn, the next point starts a new one.
  void lift() {
    if (!started) return;
    finish();
    started = false;
  }
  // A pen change, solid or not: the open column is finished in the old pen.
  void pen_change(bool next_solid) {
    vertical_run(false);
    lo = hi = y;
    emit();
    solid = next_solid;
    if (solid && started) add(x, y);
    col_x = x;
  }
};

// Four lanes of floats and their comparison masks.
using vf4 = float __attribute__((vector_size(16)));
using vi4 = int __attribute__((vector_size(16)));

bool is_profile_with_difference(const Data_Kind_State& k) { return k.prf_file || k.jana_prf_file || k.rietan_pat_file; }

int excluded_pen_colour(const curvidex_params& p, const Plot_Settings_Type& s, int k, bool line) {
  const Data_Kind_State& kind = p.state.kind;
  if (!p.state.drawing.plot_in_excluded_regions) return s.background_plot_colour;
  if (line && (is_profile_with_difference(kind) || (kind.cif_profile_file && k == 3))) return s.background_plot_colour;
  return s.excluded_region_colour;
}

}  // namespace

Pattern_Features_Type plot_features_of(const curvidex_params& p, int k) { return get_plot_features(p, k).features; }

int tick_colour(const curvidex_params& p, int j, int fallback) {
  if (j < 1 || j > p.store.H_ref.size()) return fallback;
  const int phase = p.store.H_ref(j).phase;
  if (phase < 1 || phase > p.store.pattern_features.size()) return fallback;
  return plot_features_of(p, phase).colour;  // the pattern's colour as drawn
}

void trace_symbole(const Plot_Canvas& c, float px, float py, int marker, float size, int colour, int inside) {
  // Arms of h and w window units; the squares are square in pixels.
  const float h = 0.002f * size, w = 0.8f * h;
  int cw = 0, ch = 0;
  canvas_size(c, cw, ch);
  const float hy = h * static_cast<float>(cw) / static_cast<float>(ch);
  const int win = c.window;
  switch (marker) {
    case 1:
      gui::portion_line(win, px, py + h, px, py - h);
      gui::portion_line(win, px + w, py, px - w, py);
      break;
    case 2:
      gui::portion_line(win, px + w, py + h, px - w, py - h);
      gui::portion_line(win, px + w, py - h, px - w, py + h);
      break;
    case 3:
      trace_symbole(c, px, py, 1, size, colour);
      trace_symbole(c, px, py, 2, size, colour);
      break;
    case 4:
    case 5:
    case 6:
    case 7: {
      // The inside (in the marker's colour, or the plot background for the
      // open kinds), then the outline in the current pen.
      const bool round = marker == 4 || marker == 5;
      auto shape = [&] {
        if (round)
          gui::portion_circle(win, px, py, h);
        else
          gui::portion_rectangle(win, px - h, py - hy, px + h, py + hy);
      };
      const int fill = marker == 5 || marker == 7 ? colour : inside;
      const gui::PortionPen pen = gui::portion_pen_current();
      if (fill >= 0) {
        gui::portion_pen(fill, gui::LineStyle::Solid, 1);
        gui::portion_brush(gui::FillMode::Solid);
        shape();
        gui::portion_brush(gui::FillMode::Outline);
        gui::portion_pen(pen.colour, pen.style, pen.width);
      }
      shape();
      break;
    }
    case 8: gui::portion_line(win, px, py + 2 * h, px, py - 2 * h); break;
    default: break;
  }
}

void plot_error_bar(const Plot_Canvas& c, float px, float py, float half) {
  gui::portion_line(c.window, px, py + half, px, py - half);
  gui::portion_line(c.window, px - 0.005f, py + half, px + 0.005f, py + half);
  gui::portion_line(c.window, px - 0.005f, py - half, px + 0.005f, py - half);
}

namespace {

// The data-to-window mapping of the redraw, for the per-point loops.
struct Mapping {
  float left, right, top, bottom, x0, sx, y0, sy;
  explicit Mapping(const Plot_Redraw_State& r)
      : left(r.frame_left), right(r.frame_right), top(r.frame_top), bottom(r.frame_bottom), x0(r.axis_x0),
        sx(r.scale_x), y0(r.axis_y0), sy(r.scale_y) {}
  // The window point of (x, y), false when outside the frame in X; y clamped.
  bool visible(float x, float y, float& wx, float& wy) const {
    wx = left + (x - x0) * sx;
    if (!(wx >= left && wx <= right)) return false;
    wy = bottom - (y - y0) * sy;
    if (std::isnan(wy)) return false;
    wy = std::clamp(wy, top, bottom);
    return true;
  }
};

bool visible(const curvidex_params& p, int j, int k, float& wx, float& wy) {
  return Mapping(p.plot).visible(p.store.X(j, k), p.store.Y(j, k), wx, wy);
}

int column_count(const Plot_Canvas& c) {
  int w = 0, h = 0;
  canvas_size(c, w, h);
  return w;
}

// The polygon of an area under a curve: the points gathered in vertex_x,
// vertex_y, then the frame bottom under the last and under the first, and
// the first again, filled in colour.  Nothing when no point was gathered.
void plot_polygone(curvidex_params& p, const Plot_Canvas& c, int colour);

// The area under the visible curve of pattern k down to the frame bottom:
// filled in its colour (style 5) or in the plot background (hiding).
void gestion_parties_cachees(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, int k,
                             const Pattern_Features_Type& f) {
  Plot_Redraw_State& r = p.plot;
  r.vertex_x.clear(), r.vertex_y.clear();
  const bool test = p.state.drawing.nb_excluded_regions > 0 && !p.state.drawing.plot_in_excluded_regions;
  const float columns = static_cast<float>(column_count(c));
  long last_column = 0;
  const int n = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  for (int j = 1; j <= n; ++j) {
    if (test && point_excluded(p, p.store.X(j, k))) continue;
    float wx = 0, wy = 0;
    if (!visible(p, j, k, wx, wy)) continue;
    const long col = static_cast<long>(std::floor(wx * columns));
    if (!r.vertex_x.empty() && col == last_column) {
      r.vertex_y.back() = std::min(r.vertex_y.back(), wy);  // the highest point of the column
      continue;
    }
    last_column = col;
    r.vertex_x.push_back(wx), r.vertex_y.push_back(wy);
  }
  plot_polygone(p, c, f.style == 5 ? f.colour : s.background_plot_colour);
}

void plot_polygone(curvidex_params& p, const Plot_Canvas& c, int colour) {
  Plot_Redraw_State& r = p.plot;
  if (r.vertex_x.empty()) return;
  const float first_x = r.vertex_x.front(), first_y = r.vertex_y.front(), last_x = r.vertex_x.back();
  r.vertex_x.push_back(last_x), r.vertex_y.push_back(r.frame_bottom);
  r.vertex_x.push_back(first_x), r.vertex_y.push_back(r.frame_bottom);
  r.vertex_x.push_back(first_x), r.vertex_y.push_back(first_y);
  gui::portion_pen(colour, gui::LineStyle::Solid, 1);
  gui::portion_brush(gui::FillMode::Solid);
  gui::portion_polygon(c.window, r.vertex_x, r.vertex_y);
  gui::portion_brush(gui::FillMode::Outline);
}

void draw_pattern_line(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, int k,
                       const Pattern_Features_Type& f) {
  Plot_Redraw_State& r = p.plot;
  const bool regions = p.state.drawing.nb_excluded_regions > 0;
  const int pen_width = std::max(1, f.pen_width);
  const gui::LineStyle style = line_style(f.style);
  const int excluded_colour = excluded_pen_colour(p, s, k, f.style != 4);
  gui::portion_pen(f.colour, style, pen_width);
  r.vertex_x.clear(), r.vertex_y.clear();
  Column_Line line;
  line.canvas = &c;
  line.xs = &r.vertex_x, line.ys = &r.vertex_y;
  line.solid = style == gui::LineStyle::Solid;
  const float columns = static_cast<float>(column_count(c));
  bool previous_excluded = false;
  int pen = f.colour;
  const bool record_diff = p.state.kind.prf_file || p.state.kind.jana_prf_file || (p.state.kind.rietan_pat_file && k == 3);
  int first_drawn = 0, last_drawn = 0;
  const int n = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  const Mapping map(r);
  const float* xs = &p.store.X(1, k);
  const float* ys = &p.store.Y(1, k);
  // The kit's pixel column of wx (its floor; inside the frame wx >= 0 truncates alike).
  auto pixel_column = [columns](float wx) {
    const float v = wx * columns + 1.0e-3f;
    return v >= 0.0f ? static_cast<long>(v) : static_cast<long>(std::floor(v));
  };
  // Every point inside the frame in X is drawn, its y held between the
  // frame's top and bottom: a peak above the frame runs flat along its top.
  if (!regions && f.style != 4) {
    // The common case, one pen: the column's span kept in registers, the
    // line told only of a new column.
    const float left = map.left, right = map.right, top = map.top, bottom = map.bottom;
    const float x0 = map.x0, sx = map.sx, y0 = map.y0, sy = map.sy;
    long column = 0;
    float lo = 0, hi = 0, lx = 0, ly = 0;
    bool started = false;
    const vf4 vleft = {left, left, left, left}, vright = {right, right, right, right};
    const vf4 vtop = {top, top, top, top}, vbottom = {bottom, bottom, bottom, bottom};
    for (int i = 0; i < n;) {
      // Four points inside the open column at once (the usual case when
      // there are many more points than columns).
      if (started && i + 4 <= n) {
        vf4 x, y;
        std::memcpy(&x, xs + i, sizeof x);
        std::memcpy(&y, ys + i, sizeof y);
        const vf4 wx = left + (x - x0) * sx;
        vf4 wy = bottom - (y - y0) * sy;
        const vi4 number = wy == wy;
        wy = wy < vtop ? vtop : wy;
        wy = wy > vbottom ? vbottom : wy;
        const vi4 ok = (wx >= vleft) & (wx <= vright) & number;
        const vf4 v = wx * columns + 1.0e-3f;
        const vi4 col = __builtin_convertvector(v, vi4);
        const vi4 same = ok & (v >= 0.0f) & (col == static_cast<int>(column));
        if (same[0] & same[1] & same[2] & same[3]) {
          const float wlo = std::min(std::min(wy[0], wy[1]), std::min(wy[2], wy[3]));
          const float whi = std::max(std::max(wy[0], wy[1]), std::max(wy[2], wy[3]));
          lo = std::min(lo, wlo), hi = std::max(hi, whi);
          lx = wx[3], ly = wy[3];
          last_drawn = i + 4;
          i += 4;
          continue;
        }
      }
      const int at = i++;
      const float wx = left + (xs[at] - x0) * sx;
      if (!(wx >= left && wx <= right)) continue;
      float wy = bottom - (ys[at] - y0) * sy;
      if (std::isnan(wy)) continue;
      wy = std::clamp(wy, top, bottom);
      const long col = pixel_column(wx);
      if (first_drawn == 0) first_drawn = at + 1;
      last_drawn = at + 1;
      if (started && col == column) {
        lo = std::min(lo, wy), hi = std::max(hi, wy);
        lx = wx, ly = wy;
        continue;
      }
      line.lo = lo, line.hi = hi, line.x = lx, line.y = ly;
      line.to(wx, wy, col);
      started = true, column = col;
      lo = hi = ly = wy, lx = wx;
    }
    line.lo = lo, line.hi = hi, line.x = lx, line.y = ly;
  }
  for (int j = 1; j <= n && (regions || f.style == 4); ++j) {
    if (regions) {
      const bool excluded = point_excluded(p, xs[j - 1]);
      if (!previous_excluded) {
        const int want = excluded ? excluded_colour : f.colour;
        if (want != pen) {
          if (f.style != 4) line.pen_change(excluded || style == gui::LineStyle::Solid);
          pen = want;
          gui::portion_pen(pen, excluded ? gui::LineStyle::Solid : style, excluded ? 1 : pen_width);
        }
      }
      previous_excluded = excluded;
    }
    float wx = 0, wy = 0;
    if (f.style == 4) {
      if (!map.visible(xs[j - 1], ys[j - 1], wx, wy)) continue;
      gui::portion_line(c.window, wx, r.frame_bottom, wx, wy);
      continue;
    }
    if (!map.visible(xs[j - 1], ys[j - 1], wx, wy)) continue;
    line.to(wx, wy, pixel_column(wx));
    if (first_drawn == 0) first_drawn = j;
    last_drawn = j;
  }
  if (f.style != 4) line.finish();
  if (record_diff && first_drawn != 0) {
    if (r.diff_first_point == 0) r.diff_first_point = first_drawn;
    r.diff_last_point = last_drawn;
  }
}

// Within a run of one colour, a marker centred in a pixel that a marker of
// the run is already centred on is not drawn again (the same shape less
// than a pixel away, in the same colour).  The pixels are stamped with the
// run's number (the stamps only grow with the canvas); a change of colour
// starts a new run, so that what another colour drew in between is drawn
// over again as before.
void draw_pattern_markers(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, int k,
                          const Pattern_Features_Type& f) {
  if (f.marker < 1 || f.marker > 8) return;
  const bool regions = p.state.drawing.nb_excluded_regions > 0;
  const int excluded_colour = p.state.drawing.plot_in_excluded_regions ? s.excluded_region_colour : s.background_plot_colour;
  int cw = 0, ch = 0;
  canvas_size(c, cw, ch);
  const float fw = static_cast<float>(cw), fh = static_cast<float>(ch);
  Plot_Redraw_State& r = p.plot;
  const size_t pixels = static_cast<size_t>(std::max(cw, 1)) * static_cast<size_t>(std::max(ch, 1));
  if (r.marker_stamp.size() < pixels) r.marker_stamp.resize(pixels, 0);
  auto new_run = [&r] {
    if (++r.marker_run == 0) {  // wrapped: no stamp may match a new run
      std::fill(r.marker_stamp.begin(), r.marker_stamp.end(), 0u);
      r.marker_run = 1;
    }
  };
  new_run();
  int last_colour = -1;
  const int n = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  gui::portion_pen(f.colour, gui::LineStyle::Solid, std::max(1, f.pen_width));
  int pen = f.colour;
  const Mapping map(p.plot);
  const float* xs = &p.store.X(1, k);
  const float* ys = &p.store.Y(1, k);
  // The reflection ticks of a refinement profile in the colour of the
  // pattern whose number is the reflection's phase.
  const bool phase_colours = k == 4 && s.colored_tics && is_profile_with_difference(p.state.kind);
  for (int j = 1; j <= n; ++j) {
    float wx = 0, wy = 0;
    if (!map.visible(xs[j - 1], ys[j - 1], wx, wy)) continue;
    int colour = f.colour;
    if (regions && point_excluded(p, xs[j - 1])) colour = excluded_colour;
    if (phase_colours) colour = tick_colour(p, j, f.colour);
    if (colour != last_colour) {
      if (last_colour != -1) new_run();
      last_colour = colour;
    }
    const long px = static_cast<long>(wx * fw), py = static_cast<long>(wy * fh);
    if (px >= 0 && px < cw && py >= 0 && py < ch) {
      unsigned& stamp = r.marker_stamp[static_cast<size_t>(py) * static_cast<size_t>(cw) + static_cast<size_t>(px)];
      if (stamp == r.marker_run) continue;
      stamp = r.marker_run;
    }
    if (colour != pen) {
      pen = colour;
      gui::portion_pen(pen, gui::LineStyle::Solid, std::max(1, f.pen_width));
    }
    trace_symbole(c, wx, wy, f.marker, f.size, colour, s.background_plot_colour);
  }
}

// Error bars of many points a pixel column: the vertical bars of a column
// merged where their pixel rows overlap or touch, and each cap drawn once
// for its row and pixel span (the same pixels as every bar drawn alone).
struct Bar_Columns {
  const Plot_Canvas& c;
  std::vector<int>& stamp;  // per row: the cap span last drawn there
  float fw = 1, fh = 1;
  bool open = false;
  long column = 0, top = 0, bottom = 0;
  float bar_x = 0;
  Bar_Columns(const Plot_Canvas& canvas, std::vector<int>& row_stamp) : c(canvas), stamp(row_stamp) {
    int w = 0, h = 0;
    canvas_size(c, w, h);
    fw = static_cast<float>(w), fh = static_cast<float>(h);
    stamp.assign(static_cast<size_t>(h) + 2, -1);
  }
  long pixel(float v, float size) const { return static_cast<long>(std::floor(v * size + 1.0e-3f)); }
  void flush() {
    if (open) gui::portion_line(c.window, bar_x, (static_cast<float>(bottom) + 0.5f) / fh, bar_x, (static_cast<float>(top) + 0.5f) / fh);
    open = false;
  }
  void cap(float px, float py) {
    const long row = pixel(py, fh), left = pixel(px - 0.005f, fw), right = pixel(px + 0.005f, fw);
    const int key = static_cast<int>(left * 8192 + (right - left));
    if (row >= 0 && row < static_cast<long>(stamp.size())) {
      if (stamp[static_cast<size_t>(row)] == key) return;
      stamp[static_cast<size_t>(row)] = key;
    }
    gui::portion_line(c.window, px - 0.005f, py, px + 0.005f, py);
  }
  void add(float px, float py, float half) {
    const long col = pixel(px, fw), t = pixel(py - half, fh), b = pixel(py + half, fh);
    if (open && col == column && t <= bottom + 1 && b >= top - 1) {
      top = std::min(top, t), bottom = std::max(bottom, b);
    } else {
      flush();
      open = true, column = col, top = t, bottom = b, bar_x = px;
    }
    cap(px, py + half);
    cap(px, py - half);
  }
};

void draw_error_bars(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  const Pattern_Store_Type& st = p.store;
  const Plot_Redraw_State& r = p.plot;
  if (st.sigY.empty()) return;
  const bool per_pattern = s.sigma_arrays;
  const int n = drawn_pattern_count(p);
  for (int k = r.pat_first; r.pat_step > 0 ? k <= r.pat_last : k >= r.pat_last; k += r.pat_step) {
    if (k < 1 || k > n) continue;
    if (!per_pattern && k != r.pat_last) continue;
    const bool known = k <= st.sigma.size() && st.sigma(k) != 0;
    if (!known || st.trace_pattern(k) == 0) continue;
    const int col = per_pattern ? k : 1;
    if (col > st.sigY.cols()) continue;
    const Pattern_Features_Type f = plot_features_of(p, k);
    gui::portion_pen(f.colour, gui::LineStyle::Solid, std::max(1, f.pen_width));
    const int points = std::min({st.nombre_de_points(k), st.X.rows(), st.sigY.rows()});
    Bar_Columns bars(c, p.plot.row_stamp);
    const Mapping map(r);
    const float* xs = &st.X(1, k);
    const float* ys = &st.Y(1, k);
    const float* sig = &st.sigY(1, col);
    // Excluded regions change the pen as for the lines: the bars in a region
    // and the first after it in the excluded pen (of the kit's width).
    const bool regions = p.state.drawing.nb_excluded_regions > 0;
    const int excluded_colour = excluded_pen_colour(p, s, k, false);
    bool previous_excluded = false;
    int pen = f.colour;
    for (int j = 1; j <= points; ++j) {
      if (regions) {
        const bool excluded = point_excluded(p, xs[j - 1]);
        const int want = previous_excluded ? pen : excluded ? excluded_colour : f.colour;
        if (want != pen) {
          bars.flush();
          std::fill(p.plot.row_stamp.begin(), p.plot.row_stamp.end(), -1);  // caps of the new pen all drawn
          pen = want;
          gui::portion_pen(pen, gui::LineStyle::Solid, pen == f.colour ? std::max(1, f.pen_width) : 1);
        }
        previous_excluded = excluded;
      }
      float wx = 0, wy = 0;
      if (!map.visible(xs[j - 1], ys[j - 1], wx, wy)) continue;
      bars.add(wx, wy, r.scale_y * sig[j - 1]);
    }
    bars.flush();
  }
}

void trace_3dlines(const curvidex_params& p, const Plot_Canvas& c) {
  const Plot_Redraw_State& r = p.plot;
  const Drawing_State& d = p.state.drawing;
  const int n = drawn_pattern_count(p);
  if (r.pat_last < 1 || r.pat_last > n || d.lines_3d_step < 1) return;
  gui::portion_pen(d.lines_3d_colour, gui::LineStyle::Solid, std::max(1, d.lines_3d_pen_width));
  const bool test = d.nb_excluded_regions > 0 && !d.plot_in_excluded_regions;
  for (int j = 1; j <= p.store.nombre_de_points(r.pat_last); j += d.lines_3d_step) {
    bool started = false;
    float lx = 0, ly = 0;
    for (int k = r.pat_first; r.pat_step > 0 ? k <= r.pat_last : k >= r.pat_last; k += r.pat_step) {
      if (k < 1 || k > n || j > p.store.nombre_de_points(k) || j > p.store.X.rows()) continue;
      if (test && point_excluded(p, p.store.X(j, k))) continue;
      float wx = 0, wy = 0;
      if (!visible(p, j, k, wx, wy)) continue;
      gui::portion_line(c.window, started ? lx : wx, started ? ly : wy, wx, wy);
      started = true, lx = wx, ly = wy;
    }
  }
}

}  // namespace

void trace_des_points(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  Plot_Redraw_State& r = p.plot;
  const int n = drawn_pattern_count(p);
  r.diff_first_point = r.diff_last_point = 0;
  sort_excluded_regions(p);
  // An integrated-intensity profile: observed, calculated and difference as
  // open circles, unless the user chose the styles (or the markers).
  const Drawing_State& d = p.state.drawing;
  if (r.pat_step > 0 && p.state.kind.sx_prf_file && !d.line_style_changed && r.nb_added_patterns == 0)
    for (int k = 1; k <= std::min(3, p.store.PRF_pattern_features.size()); ++k) {
      Pattern_Features_Type& f = p.store.PRF_pattern_features(k);
      f.style = 0;
      if (!d.style_changed) f.marker = 4, f.size = 2.5f;
    }
  for (int k = r.pat_first; r.pat_step > 0 ? k <= r.pat_last : k >= r.pat_last; k += r.pat_step) {
    if (k < 1 || k > n || p.store.trace_pattern(k) == 0) continue;
    if (r.only_pattern != 0 && k != r.only_pattern) continue;
    if (r.reflections_only) {
      const Data_Kind_State& kind = p.state.kind;
      const int kept = p.state.selection.selected_pattern;
      const bool profile = kind.prf_file || kind.jana_prf_file || kind.rietan_pat_file || kind.cif_profile_file;
      if (profile && k != 4 && k != kept) continue;
      if (kind.sx_prf_file && k != kept) continue;
    }
    const Pattern_Features_Type f = plot_features_of(p, k);
    data_directory_of_pattern(p, k);
    if (!p.state.drawing.plot_hidden_parts) gestion_parties_cachees(p, s, c, k, Pattern_Features_Type{});
    if (f.style >= 1 && f.style <= 4) draw_pattern_line(p, s, c, k, f);
    if (f.style == 5) gestion_parties_cachees(p, s, c, k, f);
    if (std::fabs(f.size) > 1.0e-5f) draw_pattern_markers(p, s, c, k, f);
    if (k == 3 && p.state.kind.profile_file_loaded && !p.state.drawing.zero_line) r.diff_first_point = r.diff_last_point = 0;
  }
  if (p.state.drawing.plot_3d_lines) trace_3dlines(p, c);
  if (p.state.selection.error_bars) draw_error_bars(p, s, c);
}

void filled_polygone(curvidex_params& p, const Plot_Canvas& c, int k, int first, int last) {
  Plot_Redraw_State& r = p.plot;
  const int base = p.state.selection.nb_patterns + 1;
  if (k < 1 || k > p.store.X.cols() || base > p.store.X.cols() || p.store.X.rows() < 2) return;
  r.vertex_x.clear(), r.vertex_y.clear();
  const int n = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  for (int j = std::max(1, first); j <= std::min(last, n); ++j) {
    float wx = 0, wy = 0;
    if (visible(p, j, k, wx, wy)) r.vertex_x.push_back(wx), r.vertex_y.push_back(wy);
  }
  if (r.vertex_x.empty()) return;
  // The baseline from its end back to its start, not held in the frame.
  r.vertex_x.push_back(window_x(p, p.store.X(2, base))), r.vertex_y.push_back(window_y(p, p.store.Y(2, base)));
  r.vertex_x.push_back(window_x(p, p.store.X(1, base))), r.vertex_y.push_back(window_y(p, p.store.Y(1, base)));
  r.vertex_x.push_back(r.vertex_x.front()), r.vertex_y.push_back(r.vertex_y.front());
  constexpr int silver = 192 + 256 * 192 + 65536 * 192;
  if (c.bitmap == 0) gui::drawing_record_append(c.window);
  gui::portion_pen(silver, gui::LineStyle::Solid, 1);
  gui::portion_brush(gui::FillMode::Solid);
  gui::portion_polygon(c.window, r.vertex_x, r.vertex_y);
  gui::portion_brush(gui::FillMode::Outline);
  if (c.bitmap == 0) gui::drawing_record_end(c.window);
}

void trace_zero_difference(const curvidex_params& p, const Plot_Canvas& c) {
  const Plot_Redraw_State& r = p.plot;
  if (r.diff_first_point <= 0 || p.store.X.cols() < 3) return;
  // The difference curve is drawn shifted down by difference_offset: its
  // zero is the data value -difference_offset.
  const float y = window_y(p, -p.arith.difference_offset);
  gui::portion_pen(p.store.PRF_pattern_features(3).colour, gui::LineStyle::Solid, 1);
  gui::portion_line(c.window, window_x(p, p.store.X(r.diff_last_point, 3)), y,
                    window_x(p, p.store.X(r.diff_first_point, 3)), y);
}

void trace_ligne_horizontale(const curvidex_params& p, const Plot_Canvas& c) {
  const float y = window_y(p, p.state.shifts.y_line_value);
  gui::portion_pen(gui::colour_black, gui::LineStyle::Solid, 1);
  gui::portion_line(c.window, p.plot.frame_left, y, window_x(p, p.plot.axis_x1), y);
}

void trace_ligne_verticale(const curvidex_params& p, const Plot_Canvas& c) {
  const float x = window_x(p, p.state.shifts.x_line_value);
  gui::portion_pen(gui::colour_black, gui::LineStyle::Solid, 1);
  gui::portion_line(c.window, x, p.plot.frame_bottom, x, window_y(p, p.plot.axis_y1));
}

namespace {

}  // namespace

int plot_font(curvidex_params& p, const Text_Font& f, float angle) {
  Plot_Redraw_State& r = p.plot;
  const std::string key = f.typeface + "|" + std::to_string(f.size) + "|" + (f.bold ? "b" : "") + (f.italic ? "i" : "") +
                          (f.underline ? "u" : "") + "|" + std::to_string(angle);
  for (size_t i = 0; i < r.font_keys.size(); ++i)
    if (r.font_keys[i] == key) return r.font_handles[i];
  const int style = (f.bold ? gui::text_bold : 0) | (f.italic ? gui::text_italic : 0) | (f.underline ? gui::text_underline : 0);
  const int h = gui::font_new(f.typeface, std::max(1, f.size), style, angle);
  r.font_keys.push_back(key);
  r.font_handles.push_back(h);
  return h;
}

namespace {

// Windows-1252 text (the program's) as UTF-8 (the kit's).
std::string screen_text(const std::string& t) {
  static constexpr const char* high[32] = {"\u20ac", "", "\u201a", "\u0192", "\u201e", "\u2026", "\u2020", "\u2021",
                                           "\u02c6", "\u2030", "\u0160", "\u2039", "\u0152", "", "\u017d", "",
                                           "", "\u2018", "\u2019", "\u201c", "\u201d", "\u2022", "\u2013", "\u2014",
                                           "\u02dc", "\u2122", "\u0161", "\u203a", "\u0153", "", "\u017e", "\u0178"};
  std::string out;
  out.reserve(t.size() + 8);
  for (char ch : t) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c < 0xA0) {
      out += high[c - 0x80];
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Text anchored at its top-left corner (the kit anchors at the baseline).
void text_top_left(const Plot_Canvas& c, float x, float y, const std::string& t) {
  const gui::DrawPoint e = gui::portion_text_extent(c.window, t);
  gui::portion_text(c.window, x, y + 0.8f * e.y, t, 0.03f);
}

struct Tick_Set {
  int major_thickness, major_length, minor_thickness, minor_length, minor_count;
  bool grid, extra;
};

}  // namespace

void new_trace_cadre(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  Plot_Redraw_State& r = p.plot;
  const View_State& v = p.state.view;
  const int win = c.window;
  const float L = r.frame_left, R = r.frame_right, T = r.frame_top, B = r.frame_bottom;
  // 1. The frame.
  if (s.frame_line_thickness != 0) {
    gui::portion_pen(s.plot_frame_colour, gui::LineStyle::Solid, pixel_width(c, 0.001f * s.frame_line_thickness));
    if (v.frame_top_line) gui::portion_line(win, R, T, L, T);
    if (v.frame_right_line) gui::portion_line(win, R, B, R, T);
    if (v.frame_bottom_line) gui::portion_line(win, L, B, R, B);
    if (v.frame_left_line) gui::portion_line(win, L, T, L, B);
  }
  const Tick_Set xt{s.major_x_tics_thickness, s.major_x_tics_length, s.minor_x_tics_thickness, s.minor_x_tics_length,
                    std::max(1, s.x_minor_intervals), s.x_grid, false};
  const Tick_Set yt{s.major_y_tics_thickness, s.major_y_tics_length, s.minor_y_tics_thickness, s.minor_y_tics_length,
                    std::max(1, s.y_minor_intervals), s.y_grid, false};
  auto x_tick = [&](float x, int thickness, float length, bool grid) {
    gui::portion_pen(s.plot_frame_colour, gui::LineStyle::Solid, pixel_width(c, 0.001f * thickness));
    if (grid) {
      gui::portion_line(win, x, B, x, T);
      return;
    }
    if (v.frame_bottom_line) gui::portion_line(win, x, B - length, x, B);
    if (v.frame_top_line) gui::portion_line(win, x, T + length, x, T);
  };
  auto y_tick = [&](float y, int thickness, float length, bool grid) {
    gui::portion_pen(s.plot_frame_colour, gui::LineStyle::Solid, pixel_width(c, 0.001f * thickness));
    if (grid) {
      gui::portion_line(win, L, y, R, y);
      return;
    }
    if (v.frame_left_line) gui::portion_line(win, L, y, L + length, y);
    if (v.frame_right_line) gui::portion_line(win, R, y, R - length, y);
  };
  // 2-4. X graduations: ticks where the mapping puts each value.
  gui::portion_font(plot_font(p, s.x_graduations_font, 0.0f));
  const int xd = graduation_decimals(r.x_grad_first, r.x_grad_step, r.x_grad_count);
  const float xspacing = r.x_grad_step * r.scale_x;
  for (int i = 0; i <= r.x_grad_count; ++i) {
    const float g = r.x_grad_first + static_cast<float>(i) * r.x_grad_step;
    const float x = window_x(p, g);
    if (xt.major_thickness != 0) x_tick(x, xt.major_thickness, 0.0025f * xt.major_length, xt.grid);
    if (xt.minor_count != 1 && xt.minor_thickness != 0) {
      const int kmax = i >= 1 ? xt.minor_count - 1 : 0;
      for (int k = 1; k <= kmax; ++k)
        x_tick(x - static_cast<float>(k) / xt.minor_count * xspacing, xt.minor_thickness, 0.0025f * xt.minor_length, false);
    }
    if (p.state.drawing.write_x_graduations) {
      // Centred on the tick for characters 0.01 wide.
      const std::string t = graduation_label(g, xd);
      gui::portion_pen(s.x_graduations_colour, gui::LineStyle::Solid, 1);
      text_top_left(c, x - 0.01f * static_cast<float>(t.size()) * 0.5f, B + 0.02f, t);
    }
  }
  // 4. Minor ticks before the first and after the last X graduation.
  if (xt.minor_count != 1 && p.dialogs.x_extra_minor_tics != 0 && xt.minor_thickness != 0)
    draw_extra_minor_tics(p, s, c, 'x', xspacing);
  // 5-6. Y graduations, labels right-aligned against the frame.
  gui::portion_font(plot_font(p, s.y_graduations_font, 0.0f));
  const int yd = graduation_decimals(r.y_grad_first, r.y_grad_step, r.y_grad_count);
  const float yspacing = r.y_grad_step * r.scale_y;
  for (int i = 0; i <= r.y_grad_count; ++i) {
    const float g = r.y_grad_first + static_cast<float>(i) * r.y_grad_step;
    const float y = window_y(p, g);
    if (p.state.drawing.write_y_graduations && (g >= 0.0f || s.write_negative_y_graduations)) {
      const std::string t = graduation_label(g, yd);
      const float x = r.y_label_width_by_extent ? L - 0.01f - gui::portion_text_extent(win, t).x
                                                : L - 0.02f - 0.0005f * t.size() * s.y_graduations_font.size;
      gui::portion_pen(s.y_graduations_colour, gui::LineStyle::Solid, 1);
      text_top_left(c, x, y - 0.015f, t);
    }
    if (yt.major_thickness != 0) y_tick(y, yt.major_thickness, 0.0025f * yt.major_length, yt.grid);
    if (yt.minor_count != 1 && yt.minor_thickness != 0) {
      const int kmax = i >= 1 ? yt.minor_count - 1 : 0;
      for (int k = 1; k <= kmax; ++k)
        y_tick(y + static_cast<float>(k) / yt.minor_count * yspacing, yt.minor_thickness, 0.0025f * yt.minor_length, false);
    }
  }
  // 7. Minor ticks below the first and above the last Y graduation.
  if (yt.minor_count != 1 && p.dialogs.y_extra_minor_tics != 0 && yt.minor_thickness != 0)
    draw_extra_minor_tics(p, s, c, 'y', yspacing);
  gui::portion_font(0);
}

void draw_extra_minor_tics(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, char axis,
                           float spacing) {
  const Plot_Redraw_State& r = p.plot;
  const View_State& v = p.state.view;
  const int win = c.window;
  const float L = r.frame_left, R = r.frame_right, T = r.frame_top, B = r.frame_bottom;
  const bool x_axis = axis == 'x';
  const int thickness = x_axis ? s.minor_x_tics_thickness : s.minor_y_tics_thickness;
  const float length = 0.0025f * (x_axis ? s.minor_x_tics_length : s.minor_y_tics_length);
  const int count = std::max(1, x_axis ? s.x_minor_intervals : s.y_minor_intervals);
  gui::portion_pen(s.plot_frame_colour, gui::LineStyle::Solid, pixel_width(c, 0.001f * thickness));
  const float last_grad = (x_axis ? r.x_grad_first : r.y_grad_first) +
                          static_cast<float>(x_axis ? r.x_grad_count : r.y_grad_count) * (x_axis ? r.x_grad_step : r.y_grad_step);
  const float first = x_axis ? window_x(p, r.x_grad_first) : window_y(p, r.y_grad_first);
  const float last = x_axis ? window_x(p, last_grad) : window_y(p, last_grad);
  // Window y grows downwards: below the first Y graduation is +, above the last -.
  for (int side = 0; side < 2; ++side)
    for (int k = 1; k < count; ++k) {
      const float step = spacing * static_cast<float>(k) / static_cast<float>(count);
      const float at = side == 0 ? (x_axis ? first - step : first + step) : (x_axis ? last + step : last - step);
      if (x_axis ? (at < L - 1e-6f || at > R + 1e-6f) : (at < T - 1e-6f || at > B + 1e-6f)) break;
      if (x_axis) {
        if (v.frame_bottom_line) gui::portion_line(win, at, B - length, at, B);
        if (v.frame_top_line) gui::portion_line(win, at, T + length, at, T);
      } else {
        if (v.frame_left_line) gui::portion_line(win, L, at, L + length, at);
        if (v.frame_right_line) gui::portion_line(win, R, at, R - length, at);
      }
    }
}

namespace {

// A piece of text at (x, y) in a font: drawn, and its end returned (the
// start of a piece continued on the same line).
float text_piece(const Plot_Canvas& c, int font, float x, float y, const std::string& t, int colour) {
  gui::portion_font(font);
  gui::portion_pen(colour, gui::LineStyle::Solid, 1);
  const std::string u = screen_text(t);
  text_top_left(c, x, y, u);
  return x + gui::portion_text_extent(c.window, u).x;
}

}  // namespace

void display_legendes(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  const Legend_Texts& g = p.state.legends;
  const std::string xt = right_trimmed(g.x_legend);
  if (!xt.empty()) {
    const float angle = s.x_legend_position.rotation;
    const int font = plot_font(p, s.x_legend_font, angle);
    const int greek = p.state.drawing.fonts_chosen ? font : plot_font(p, s.symbol_font, angle);
    auto starts = [&xt](const std::string& full) { return full.compare(0, xt.size(), xt) == 0; };
    // The first piece at the legend's place, the others continued on its line.
    float x = s.x_legend_position.x;
    const float y = s.x_legend_position.y;
    const int colour = s.x_legend_colour;
    if (starts(g.legend_2theta)) {
      text_piece(c, greek, x, y, "2q (\xB0)", colour);
    } else if (starts(g.legend_tof)) {
      x = text_piece(c, font, x, y, "t.o.f. (", colour);
      x = text_piece(c, greek, x, y, "m ", colour);
      text_piece(c, font, x, y, "sec.)", colour);
    } else if (starts(g.legend_stl)) {
      x = text_piece(c, font, x, y, "sin", colour);
      x = text_piece(c, greek, x, y, "q ", colour);
      x = text_piece(c, font, x, y, "/", colour);
      x = text_piece(c, greek, x, y, "l", colour);
      text_piece(c, font, x, y, " (\xC5-1)", colour);
    } else {
      text_piece(c, font, x, y, xt, colour);
    }
  }
  const std::string yt = right_trimmed(g.y_legend);
  if (!yt.empty())
    text_piece(c, plot_font(p, s.y_legend_font, s.y_legend_position.rotation), s.y_legend_position.x,
               s.y_legend_position.y, yt, s.y_legend_colour);
  std::string tt = right_trimmed(g.main_title);
  if (!tt.empty()) {
    const float angle = s.main_legend_position.rotation;
    int font = plot_font(p, s.main_title_font, angle);
    gui::portion_font(font);
    // At (title_x, title_y), or centred on the window when title_x < 0.
    const float x = s.main_legend_position.x;
    // A level title wider than the window from its start (the whole window
    // when centred) is written smaller, so that none of it lies beyond an
    // edge: a refinement profile's first line holds its cell and group.
    const float room = 0.98f * (x < 0.0f ? 1.0f : 1.0f - x);
    if (std::fabs(angle) <= 1.0e-6f && room > 0.0f && s.main_title_font.size > 1) {
      const float wide = gui::portion_text_extent(c.window, screen_text(tt)).x;
      if (wide > room) {
        Text_Font smaller = s.main_title_font;
        smaller.size = std::max(1, static_cast<int>(std::floor(static_cast<float>(smaller.size) * room / wide)));
        font = plot_font(p, smaller, angle);
        gui::portion_font(font);
      }
    }
    if (x < 0.0f) gui::portion_justify(gui::TextJustify::Centre);
    text_piece(c, font, x < 0.0f ? 0.5f : x, s.main_legend_position.y, tt, s.main_title_colour);
    gui::portion_justify(gui::TextJustify::Left);
  }
  gui::portion_font(0);
}

std::string bare_name(const std::string& path) {
  std::string name, dir;
  get_name_directory(right_trimmed(path), name, dir);
  return right_trimmed(name);
}

Pattern_Features_Type file_name_features(const curvidex_params& p, int k) {
  const Pattern_Store_Type& st = p.store;
  const Data_Kind_State& kind = p.state.kind;
  const Drawing_State& d = p.state.drawing;
  auto in = [k](const Array1<Pattern_Features_Type>& a, int last) { return k >= 1 && k <= std::min(last, a.size()); };
  const bool four = kind.prf_file || kind.rietan_pat_file || kind.jana_prf_file || kind.cif_profile_file ||
                    (kind.xnd_file && kind.xnd_data_read);
  const bool three = kind.gra_file || (kind.xnd_file && !kind.xnd_data_read);
  if (four && in(st.PRF_pattern_features, 4)) return st.PRF_pattern_features(k);
  if (three && in(st.PRF_pattern_features, 3)) return st.PRF_pattern_features(k);
  if (kind.fit_profile_file && in(st.PLV_pattern_features, 5)) return st.PLV_pattern_features(k);
  if (kind.microstructure_plot && in(st.MIC_pattern_features, st.MIC_pattern_features.size()))
    return st.MIC_pattern_features(k);
  if (!in(st.pattern_features, st.pattern_features.size())) return Pattern_Features_Type{};
  Pattern_Features_Type f = st.pattern_features(k);
  if (!in(st.pattern_features_in_setting_file, st.pattern_features_in_setting_file.size())) return f;
  // Item by item: the setting file's until a pattern is added or the user
  // changes that item.
  const Pattern_Features_Type& set = st.pattern_features_in_setting_file(k);
  const bool none_added = p.plot.nb_added_patterns == 0;
  if (none_added && !d.colours_changed) f.colour = set.colour;
  if (none_added && !d.style_changed) f.marker = set.marker, f.size = set.size, f.style = set.style;
  if (!d.pen_width_changed) f.pen_width = set.pen_width;
  return f;
}

void display_file_name(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  const Plot_Redraw_State& r = p.plot;
  const int font = plot_font(p, s.file_name_font, s.file_name_position.rotation);
  const float fx = s.file_name_position.x, fy = s.file_name_position.y;
  const Data_Kind_State& kind = p.state.kind;
  // The heading: the profile file, else a fitting-program profile's or an
  // INSTRM=14 file's own name (in black).
  // A profile chosen in a file dialog holds its whole path: the heading
  // shows the name without directory, as the list does.  The texts are
  // drawn whole (the window cuts what runs beyond its edge).
  gui::portion_font(font);
  if (kind.profile_file_loaded) {
    text_piece(c, font, fx - 0.025f, fy - 0.025f, bare_name(p.state.files.rietveld_file_name) + ":", s.main_title_colour);
  } else if (kind.fit_profile_file || p.readers.data_file_format == 14) {
    text_piece(c, font, fx - 0.025f, fy - 0.025f, right_trimmed(p.state.files.current_file_short) + ":", 0);
  }
  const int n = std::clamp(drawing_loop_patterns(p), 0, p.store.nombre_de_points.size());
  auto label = [&p](int k) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d. ", k);
    return right_trimmed(number + right_trimmed(p.store.data_file_features(k).short_name));
  };
  // Every shown pattern of the drawing loop has its line.
  auto listed = [&p](int k) { return p.store.trace_pattern(k) != 0; };
  const float x = fx;
  int line = -1;
  for (int k = r.pat_first; r.pat_step > 0 ? k <= r.pat_last : k >= r.pat_last; k += r.pat_step) {
    if (k < 1 || k > n || !listed(k)) continue;
    ++line;
    const float y = fy + 0.025f * static_cast<float>(line);
    const Pattern_Features_Type f = file_name_features(p, k);
    const std::string name = right_trimmed(p.store.data_file_features(k).short_name);
    text_piece(c, font, x, y, label(k), f.colour);
    if (name == "_") continue;
    gui::portion_pen(f.colour, gui::LineStyle::Solid, std::max(1, f.pen_width));
    trace_symbole(c, x, y + 0.01f, f.marker, f.size, f.colour, s.background_plot_colour);
    if (f.style >= 1 && f.style <= 3) {
      // A continuous line keeps the pattern's pen; a dashed or dotted one
      // takes a new pen of the kit's width.
      if (f.style != 1) gui::portion_pen(f.colour, line_style(f.style), 1);
      gui::portion_line(c.window, x - 0.01f, y + 0.01f, x + 0.01f, y + 0.01f);
    }
  }
  gui::portion_font(0);
}

bool prepare_redraw(curvidex_params& p, const Plot_Settings_Type& s) {
  View_State& v = p.state.view;
  const Data_Kind_State& kind = p.state.kind;
  p.plot.only_pattern = 0;
  p.plot.reflections_only = false;
  set_drawing_loop(p);
  if (!v.zoom_range_set && !v.focus_range_set) {
    calcul_extrema(p, s);
    if (!p.state.command.read_ok) return false;
    if (kind.microstructure_plot) {
      v.data_x_min = v.data_y_min = v.view_x_min = v.view_y_min = v.saved_x_min = v.saved_y_min = 0.0f;
    } else if (kind.seq_results_plot || kind.seq_hkl_plot || kind.seq_dist_plot || kind.seq_mic_plot) {
      v.data_x_min -= 0.1f * (v.data_x_max - v.data_x_min);
      v.data_x_max += 0.1f * (v.data_x_max - v.data_x_min);
      v.view_x_min = v.saved_x_min = v.data_x_min;
      v.view_x_max = v.saved_x_max = v.data_x_max;
    }
    if (p.state.selection.error_bars) {
      // No shown point leaves max_sigma_y at its start value: no margin then.
      const float sigma = std::max(p.plot.max_sigma_y, 0.0f);
      v.data_y_min -= sigma;
      v.data_y_max += sigma;
      v.data_y_min -= 0.1f * (v.data_y_max - v.data_y_min);
      v.data_y_max += 0.1f * (v.data_y_max - v.data_y_min);
      v.view_y_min = v.saved_y_min = v.data_y_min;
      v.view_y_max = v.saved_y_max = v.data_y_max;
    }
  }
  // A zoom or a focus keeps its limits: the view is painted again even after
  // a failed read (the slot of that read was given up).
  set_plot_frame(p, s);
  new_graduations(p, s);
  p.plot.plot_xrange = v.view_x_max - v.view_x_min;
  p.plot.plot_yrange = v.view_y_max - v.view_y_min;
  if (v.view_extent_3d_x < 0.0f) v.view_extent_3d_x = p.plot.plot_xrange;
  if (v.view_extent_3d_y < 0.0f) v.view_extent_3d_y = p.plot.plot_yrange;
  return true;
}

void plot_patterns(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c) {
  const Plot_Redraw_State& r = p.plot;
  gui::portion_brush(gui::FillMode::Solid);
  gui::portion_pen(s.background_screen_colour, gui::LineStyle::Solid, 1);
  gui::portion_rectangle(c.window, 0.0f, 0.0f, 1.0f, 1.0f);
  gui::portion_pen(s.background_plot_colour, gui::LineStyle::Solid, 1);
  gui::portion_rectangle(c.window, r.frame_left, r.frame_top, r.frame_right, r.frame_bottom);
  gui::portion_brush(gui::FillMode::Outline);
  trace_des_points(p, s, c);
  new_trace_cadre(p, s, c);
  if (p.state.kind.sx_prf_file && p.state.kind.sx_f2_plot && p.state.drawing.equi_f2_line) {
    gui::portion_pen(gui::colour_red, gui::LineStyle::Solid, pixel_width(c, 0.001f));
    gui::portion_line(c.window, r.frame_right, r.frame_top, r.frame_left, r.frame_bottom);
  }
  if (p.state.drawing.zero_line) trace_zero_difference(p, c);
  if (p.state.shifts.y_line_shown) trace_ligne_horizontale(p, c);
  if (p.state.shifts.x_line_shown) trace_ligne_verticale(p, c);
  display_legendes(p, s, c);
  // The file names: only up to max_write_filenames files (a profile plot
  // follows its own switch).
  bool names = p.state.drawing.write_filenames && p.state.selection.nb_patterns <= s.max_write_filenames;
  if (p.state.kind.profile_file_loaded) names = s.write_prf_file_names;
  if (names) display_file_name(p, s, c);
  // The (hkl) indices font item goes with the reflection texts drawn.
  const bool reflection_texts =
      p.state.drawing.hkl_texts || p.state.drawing.reflection_texts_2t || p.plot.write_reflection_d;
  if (reflection_texts) display_reflexion_text(p, s, c);
  p.window.menu_item_state[820] = reflection_texts ? 0 : 1;
  if (const gui::MenuItem* font = gui::find_menu_item(820, p.window.main_window);
      font && font->enabled != reflection_texts)
    gui::menu_set_enabled(820, reflection_texts, p.window.main_window);
  // The reading box of the file read for this plot goes with the drawing.
  if (p.dialogs.reading_box != 0) {
    if (gui::item_dialog_modeless() == p.dialogs.reading_box) gui::item_dialog_close();
    p.dialogs.reading_box = 0;
  }
}

void dessin(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, const Redraw_Hooks& hooks) {
  if (!prepare_redraw(p, s)) return;
  // An open Bragg list follows the view, its lines logged again.
  if (p.plot.bragg_list_window >= 0 && gui::find_window(p.plot.bragg_list_window)) liste_hkl(p, hooks.log);
  if (c.bitmap != 0) {
    gui::portion_bitmap_begin(c.bitmap);
    plot_patterns(p, s, c);
    gui::portion_bitmap_end();
  } else {
    gui::drawing_record_begin(c.window);
    plot_patterns(p, s, c);
    gui::drawing_record_end(c.window);
  }
  // The cross in the point-picking modes, else (zooming) the arrow.
  const Mode_State& m = p.state.modes;
  const bool picking = m.background_mode || m.points_mode || m.integration_mode || m.mouse_fit_mode ||
                       m.add_peaks_mode || m.remove_peaks_mode;
  if (c.bitmap == 0) gui::window_cursor(c.window, picking ? gui::CursorShape::Cross : gui::CursorShape::Arrow);
  if (hooks.register_mouse) hooks.register_mouse(p);
}

}  // namespace curvidex_classic
