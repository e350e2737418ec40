/*
 * Turns mouse events in the plot window into new view limits, coordinate texts and a lock mark on
 * data points. Two conversions between window portions and data values carry everything else; they
 * read the frame, scale and axis origin in p.plot, so that state must match the plot on screen.
 * mouse_zoom sends each event to its action: a box or a right click rewrites the view limits and
 * then calls the redraw hook, while a move shows either the free cursor or the nearest point of
 * the active pattern. Hooks are tested before each call, so an empty one is skipped.
 */
#include "curvidex_zoom_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_format.h"
#include "curvidex_frame.h"
#include "curvidex_log.h"
#include "curvidex_macros.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

// Solves the linear axis equation for the data value. With frame_left 0.1, scale_x 0.005 and
// axis_x0 10, u = 0.35 gives 0.25 / 0.005 + 10 = 60. Y is measured up from frame_bottom because
// portions grow downwards. The scales must not be zero, and the result is not limited to the axes,
// so callers test the range themselves.
void get_position_curseur(const curvidex_params& p, char axis, float u, float& value) {
  if (axis == 'X') value = (u - p.plot.frame_left) / p.plot.scale_x + p.plot.axis_x0;
  if (axis == 'Y') value = (p.plot.frame_bottom - u) / p.plot.scale_y + p.plot.axis_y0;
}

void get_coord_pixel(const curvidex_params& p, char axis, float value, float& u) {
  if (axis == 'X') u = p.plot.frame_left + (value - p.plot.axis_x0) * p.plot.scale_x;
  // A value above or below the visible range lands on the frame edge, so converting it back gives
  // the axis limit and not the value.
  if (axis == 'Y') u = std::clamp(p.plot.frame_bottom - (value - p.plot.axis_y0) * p.plot.scale_y, p.plot.frame_top,
                                  p.plot.frame_bottom);
}

namespace {

std::string number(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

}  // namespace

void cursor_texts(const curvidex_params& p, float u, float v, std::string& x_text, std::string& y_text) {
  float x = 0, y = 0;
  get_position_curseur(p, 'X', u, x);
  get_position_curseur(p, 'Y', v, y);
  const Plot_Redraw_State& r = p.plot;
  // A cursor on the axis limits counts as outside. The bare labels overwrite the coordinates of
  // the last position.
  if (x <= r.axis_x0 || x >= r.axis_x1 || y <= r.axis_y0 || y >= r.axis_y1) {
    x_text = "X = ";
    y_text = "Y = ";
    return;
  }
  if (p.state.x.x_space == 1 && p.state.x.two_theta_data && r.wavelength_known && !p.state.kind.sx_prf_file) {
    // Bragg's law, d = lambda / (2 sin theta).
    const double lambda = r.display_wavelength;
    // x is 2theta in degrees, so x * pi / 360 is theta in radians: lambda 1.54 at x = 60 gives
    // 1.54 / (2 * 0.5) = 1.54. At or below 0.1 the fixed 99 avoids a division by a sine near or
    // equal to zero.
    const double d = x <= 0.1f ? 99.0 : lambda / (2.0 * std::sin(static_cast<double>(x) * M_PI / 360.0));
    x_text = "2Th = " + number("%12.5f", x) + " (\xB0)  [d=" + number("%10.5f", d) + " A (wl = " +
             number("%10.5f", lambda) + " A)]";
  } else {
    x_text = "X = " + number("%12.5f", x);
  }
  // Y in 12 characters with 5 significant digits, trailing zeros kept.
  const Y_Scale_State& ys = p.state.y_scale;
  // The intensity is the shown Y with the scale undone: 10 under the square root gives I = 100.
  if (ys.y_log)
    y_text = "Y = " + number("%#12.5G", y) + " / I = " + number("%#12.5G", std::exp(static_cast<double>(y)));
  else if (ys.y_sqrt)
    y_text = "Y = " + number("%#12.5G", y) + " / I = " + number("%#12.5G", static_cast<double>(y) * y);
  else if (!ys.y_iq2)
    y_text = "Y = " + number("%#12.5G", y);
}

void affichage_coordonnees(const curvidex_params& p, float u, float v, const Mouse_Hooks& hooks) {
  std::string x_text, y_text;
  cursor_texts(p, u, v, x_text, y_text);
  if (!hooks.status) return;
  const int n = p.plot.status_field_count;
  // Only these two status bar layouts have coordinate fields; with another count nothing is
  // written.
  if (n != 3 && n != 6) return;
  hooks.status(n == 3 ? 2 : 5, x_text);
  if (!y_text.empty()) hooks.status(n == 3 ? 3 : 6, y_text);
}

// Unlike cursor_texts, this gives no d value and strips the padding. Under Y x Q^2 it empties the
// Y text, which skips both the Y status field and the Y line in the frame.
void affichage_coordonnees_point(const curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, float u,
                                 float v, const Mouse_Hooks& hooks) {
  // X in F12.5 and Y with five significant digits in 12 characters (G12.5),
  // without their blanks, in every X space.
  std::string x_text = "X = ", y_text = "Y = ";
  float x = 0, y = 0;
  get_position_curseur(p, 'X', u, x);
  get_position_curseur(p, 'Y', v, y);
  const Plot_Redraw_State& r = p.plot;
  const auto bare = [](std::string t) {
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
  };
  if (!(x <= r.axis_x0 || x >= r.axis_x1 || y <= r.axis_y0 || y >= r.axis_y1)) {
    x_text = "X = " + bare(fmt("(f12.5)", x));
    const auto g = [&](double w) { return bare(fmt("(g12.5)", static_cast<float>(w))); };
    const Y_Scale_State& ys = p.state.y_scale;
    if (ys.y_log)
      y_text = "Y = " + g(y) + " / I = " + g(std::exp(static_cast<double>(y)));
    else if (ys.y_sqrt)
      y_text = "Y = " + g(y) + " / I = " + g(static_cast<double>(y) * y);
    else if (!ys.y_iq2)
      y_text = "Y = " + g(y);
    else
      y_text.clear();
  }
  if (hooks.status) {
    const int n = p.plot.status_field_count;
    if (n == 3 || n == 6) {
      hooks.status(n == 3 ? 2 : 5, x_text);
      if (!y_text.empty()) hooks.status(n == 3 ? 3 : 6, y_text);
    }
  }
  // On the plot background: the boxes of the two 48-character fields, so
  // that a new lock covers the texts of the last one.
  const float left = p.plot.frame_left + 0.025f, x_base = p.plot.frame_top + 0.045f, y_base = x_base + 0.02f;
  constexpr float height = 0.02f;
  gui::portion_font(0);
  // The measured width is scaled by 0.02 / 0.03, two thirds, to fit the height the texts are drawn
  // with.
  const float width = gui::portion_text_extent(c.window, std::string(48, ' ')).x * (height / 0.03f);
  gui::portion_pen(s.background_plot_colour, gui::LineStyle::Solid, 1);
  gui::portion_brush(gui::FillMode::Solid);
  // Each box runs from one text height above the baseline to a fifth below it, so the two overlap
  // by 0.004. Both are painted before either text; painting the Y box after the X text would cut
  // off its lower edge.
  gui::portion_rectangle(c.window, left, x_base - height, left + width, x_base + 0.2f * height);
  if (!y_text.empty()) gui::portion_rectangle(c.window, left, y_base - height, left + width, y_base + 0.2f * height);
  gui::portion_brush(gui::FillMode::Outline);
  gui::portion_pen(s.x_legend_colour, gui::LineStyle::Solid, 1);
  gui::portion_text(c.window, left, x_base, utf8_text(x_text), height);
  if (!y_text.empty()) gui::portion_text(c.window, left, y_base, utf8_text(y_text), height);
}

// Expects q to be at least 1; only the upper bound is tested. With no pattern loaded nothing is
// copied and the flags keep their values.
void selection_x_space(curvidex_params& p, int q) {
  const int last = p.state.selection.nb_patterns;
  Pattern_Store_Type& st = p.store;
  if (last < 1 || q > st.wavelength.size() || last > st.wavelength.size()) return;
  if (p.state.x.two_theta_data) {
    st.wavelength(q) = st.wavelength(last);
    p.arith.wavelength_ok = true;
  } else if (p.state.x.tof_data || p.state.x.energy_data) {
    st.p1(q) = st.p1(last);
    st.p2(q) = st.p2(last);
    p.arith.p1_ok = true;
  }
}

// Finds the point under u, copies it into slot Q, just after the loaded patterns, repaints the old
// mark and draws the new one. The highlight lists remember the marked point for the next call.
bool locked_cursor_routine(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, float u,
                           const Mouse_Hooks& hooks) {
  Plot_Redraw_State& r = p.plot;
  const int a = std::clamp(current_pattern(p), 1, std::max(1, p.state.selection.nb_patterns));
  const int Q = p.state.selection.nb_patterns + 1;
  if (Q > p.store.nombre_de_points.size() || a > p.store.nombre_de_points.size()) return false;
  int found = 0;
  for (int i = 1; i <= std::min(p.store.nombre_de_points(a), p.store.X.rows()); ++i) {
    float pu = 0;
    get_coord_pixel(p, 'X', p.store.X(i, a), pu);
    // There is no break, so the last match wins when points lie close together. With
    // edge_tolerance_x at 0.02 a point matches up to 0.005 on either side of u.
    if (std::fabs(u - pu) <= 0.25f * r.edge_tolerance_x) found = i;
  }
  if (found == 0) return false;  // the previous mark stays
  const Pattern_Features_Type pf = plot_features_of(p, a);
  // The mark takes the size of the active pattern and a colour that differs from it: 255, or 65536
  // * 255 when the pattern itself uses 255. The pen is at least 1 wide.
  Pattern_Features_Type mark{pf.colour == 255 ? 65536 * 255 : 255, 5, pf.size, 0, std::max(1, pf.pen_width)};
  p.store.X(1, Q) = p.store.X(found, a), p.store.Y(1, Q) = p.store.Y(found, a);
  p.store.pattern_features(Q) = mark;
  // A starting value that selection_x_space replaces for 2theta data, so it must come first.
  if (Q <= p.store.wavelength.size()) p.store.wavelength(Q) = p.store.wavelength(1);
  selection_x_space(p, Q);
  // Opens the record that drawing_record_end closes below under the same test; a return added
  // between them would leave it open.
  if (c.bitmap == 0) gui::drawing_record_append(c.window);
  // The marks before put back: erased, then drawn as the last pattern draws
  // its points.
  const Pattern_Features_Type last = plot_features_of(p, std::max(1, p.state.selection.nb_patterns));
  // Old marks are repainted before the new one is drawn, so that locking the same point again
  // leaves the new mark on top.
  for (std::size_t h = 0; h < std::min(r.highlight_x.size(), r.highlight_y.size()); ++h) {
    float hu = 0, hv = 0;
    get_coord_pixel(p, 'X', r.highlight_x[h], hu);
    get_coord_pixel(p, 'Y', r.highlight_y[h], hv);
    gui::portion_pen(s.background_plot_colour, gui::LineStyle::Solid, mark.pen_width);
    trace_symbole(c, hu, hv, mark.marker, mark.size, s.background_plot_colour, s.background_plot_colour);
    gui::portion_pen(last.colour, gui::LineStyle::Solid, mark.pen_width);
    trace_symbole(c, hu, hv, last.marker, last.size, last.colour, s.background_plot_colour);
  }
  float mu = 0, mv = 0;
  get_coord_pixel(p, 'X', p.store.X(1, Q), mu);
  get_coord_pixel(p, 'Y', p.store.Y(1, Q), mv);
  gui::portion_pen(mark.colour, gui::LineStyle::Solid, mark.pen_width);
  trace_symbole(c, mu, mv, mark.marker, mark.size, mark.colour, s.background_plot_colour);
  // Passes the position of the point and not of the cursor, so the texts give the data values, up
  // to rounding.
  affichage_coordonnees_point(p, s, c, mu, mv, hooks);
  if (c.bitmap == 0) gui::drawing_record_end(c.window);
  r.highlight_x.assign(1, p.store.X(1, Q));
  r.highlight_y.assign(1, p.store.Y(1, Q));
  return true;
}

// Changes only the view state; the caller has to redraw.
void init_grad(curvidex_params& p) {
  View_State& v = p.state.view;
  v.view_x_min = v.data_x_min, v.view_x_max = v.data_x_max;
  v.view_y_min = v.data_y_min, v.view_y_max = v.data_y_max;
  v.zoom_range_set = false;
  v.auto_x_intervals = v.auto_y_intervals = true;
  v.auto_x_first = v.auto_x_last = v.auto_y_first = v.auto_y_last = true;
}

void mouse_zoom(curvidex_params& p, const Plot_Settings_Type& s, const gui::MouseEvent& e, const Mouse_Hooks& hooks) {
  View_State& v = p.state.view;
  Plot_Redraw_State& r = p.plot;
  switch (e.kind) {
    case gui::mouse_box: {
      // The box may be dragged in any direction, so its corners are sorted first. The bottom edge
      // then gives the Y minimum.
      const float left = std::min(e.x, e.x2), right = std::max(e.x, e.x2);
      const float top = std::min(e.y, e.y2), bottom = std::max(e.y, e.y2);
      get_position_curseur(p, 'X', left, v.view_x_min);
      get_position_curseur(p, 'X', right, v.view_x_max);
      get_position_curseur(p, 'Y', bottom, v.view_y_min);
      get_position_curseur(p, 'Y', top, v.view_y_max);
      // Here both axes share one range covering the two: X 2 to 5 with Y 1 to 4 becomes 1 to 5 on
      // both.
      if (p.state.kind.sx_prf_file && p.state.kind.sx_f2_plot) {
        const float lo = std::min(v.view_x_min, v.view_y_min), hi = std::max(v.view_x_max, v.view_y_max);
        v.view_x_min = v.view_y_min = lo;
        v.view_x_max = v.view_y_max = hi;
      }
      test_min_max(p, v.view_x_min, v.view_x_max, v.view_y_min, v.view_y_max);
      v.zoom_range_set = true;
      v.auto_x_intervals = v.auto_y_intervals = true;
      v.auto_x_first = v.auto_x_last = v.auto_y_first = v.auto_y_last = true;
      if (hooks.redraw) hooks.redraw();
      break;
    }
    case gui::mouse_right_click:
      r.popup_item_count = 0;
      init_grad(p);
      general_status_bar(p);
      if (hooks.redraw) hooks.redraw();
      break;
    case gui::mouse_moved: {
      r.cursor_u = e.x, r.cursor_v = e.y;
      // With the locked cursor on a single file entry, the free position is not shown, as it would
      // overwrite the coordinates of the locked point.
      if (!(r.nb_file_entries == 1 && s.locked_cursor)) affichage_coordonnees(p, e.x, e.y, hooks);
      float x = 0;
      get_position_curseur(p, 'X', e.x, x);
      // Only X is tested, so a cursor above or below the frame still goes on to the steps below.
      if (x < r.axis_x0 || x > r.axis_x1) break;
      if (p.state.kind.prf_file) {
        // The redraw for a changed profile comes before the hover hook, which then works on the
        // new plot.
        if (hooks.profile_changed && hooks.profile_changed() && hooks.redraw) hooks.redraw();
        if (hooks.hover) hooks.hover(e.x, e.y);
      }
      if (r.nb_file_entries == 1 && s.locked_cursor) locked_cursor_routine(p, s, Plot_Canvas{e.window, 0, 0, 0}, e.x, hooks);
      break;
    }
    case gui::mouse_click:
      r.cursor_u = e.x, r.cursor_v = e.y;
      if (hooks.click) hooks.click(e.x, e.y);
      break;
    default: break;
  }
}

void install_mouse_zoom(curvidex_params& p, const Plot_Settings_Type& s, int window, const Mouse_Hooks& hooks) {
  // The mask has to name each kind handled in mouse_zoom; a new case there also needs its bit
  // here.
  gui::mouse_watch(window, gui::mouse_box | gui::mouse_moved | gui::mouse_right_click | gui::mouse_click,
                   // The hooks by reference: a redraw from the callback replaces it.
                   [&p, &s, &hooks](const gui::MouseEvent& e) { mouse_zoom(p, s, e, hooks); });
}

// Ignores other event kinds. The copy comes before the cancel because it needs the mark still in
// place.
int drag_proc(const gui::MouseEvent& e) {
  if (e.kind != gui::mouse_text_marked) return 0;
  gui::copy_to_clipboard(e.window);
  gui::cancel_drag_mark(e.window);
  return 0;
}

void watch_text_marking() { gui::mark_watch(drag_proc); }

}  // namespace curvidex_classic
