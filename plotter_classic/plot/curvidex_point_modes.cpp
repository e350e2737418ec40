/*
 * Turns mouse events into points of an extra pattern painted over the plot. install_mouse_mode
 * picks a handler by the mode flags; a left click then stores a point in the slot behind the
 * loaded patterns and paints that pattern alone. The two list modes count their pattern in
 * nb_patterns and share click_into_list and end_list, while the integration keeps its limits in an
 * added pattern outside that count. A right click clears the mode flag before the redraw hook
 * runs, so a redraw that calls install_mouse_mode again gets the next mode.
 */
#include "curvidex_point_modes.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cstdio>

#include "curvidex_frame.h"
#include "curvidex_log.h"
#include "curvidex_plot_text.h"
#include "curvidex_zoom_mode.h"
#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace gui = korv::gui;

// With 4 slots, 3 patterns leave one free (3 + 1 <= 4) and 4 patterns leave none.
bool extra_slot_free(const curvidex_params& p) {
  return p.state.selection.nb_patterns + 1 <= p.store.nombre_de_points.size();
}

// x and y are written even when the result is false, so callers must test the result before using
// them. The comparisons need each axis to run from its smaller to its larger end.
bool clicked_point(const curvidex_params& p, float u, float v, float& x, float& y) {
  get_position_curseur(p, 'X', u, x);
  get_position_curseur(p, 'Y', v, y);
  // A millionth of the axis: a click on the frame's edge counts as on it.
  const float tx = 1.0e-6f * (p.plot.axis_x1 - p.plot.axis_x0);
  // On an axis from 0 to 100 the tolerance is 0.0001, so 100.00005 is still accepted.
  const float ty = 1.0e-6f * (p.plot.axis_y1 - p.plot.axis_y0);
  return x >= p.plot.axis_x0 - tx && x <= p.plot.axis_x1 + tx && y >= p.plot.axis_y0 - ty && y <= p.plot.axis_y1 + ty;
}

// The count is capped at the rows of X to keep the scan inside the array. An empty pattern still
// gives 1, so the caller has to check that there are points. With X 0 to 100 by 1, x = 60.5 gives
// point 62 (X 61).
int first_point_beyond(const curvidex_params& p, int k, float x) {
  const int n = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  if (n < 1) return 1;
  for (int j = 1; j <= n; ++j)
    if (p.store.X(j, k) > x) return j;
  return n;
}

// The scan stops at the first X above x, so the pattern must have ascending X. With X 0 to 100 by
// 1, x = 40.5 gives point 41 (X 40); an x equal to a data value gives that very point.
int last_point_not_beyond(const curvidex_params& p, int k, float x) {
  const int n = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  int last = 1;
  for (int j = 1; j <= n && p.store.X(j, k) <= x; ++j) last = j;
  return last;
}

namespace {

// What differs between the two list modes. The reference members are bound to the program's state,
// so a copy passed by value still changes the real count, lists, window handle and flag.
struct List_Mode {
  const char* name;
  const char* title;
  float left, top;
  bool numbered;
  int& count;
  std::vector<float>& xs;
  std::vector<float>& ys;
  int& window;
  bool& flag;
};

// Repaints pattern k alone over the recorded drawing.
void draw_only(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, int k) {
  // set_drawing_loop comes first because the range set next replaces its own. only_pattern has to
  // go back to 0 afterwards, or later drawings would still be limited to pattern k.
  set_drawing_loop(p);
  p.plot.pat_first = 1, p.plot.pat_last = p.state.selection.nb_patterns, p.plot.pat_step = 1;
  p.plot.only_pattern = k;
  gui::drawing_record_append(c.window);
  trace_des_points(p, s, c);
  gui::drawing_record_end(c.window);
  p.plot.only_pattern = 0;
}

// The window opens with the first line, and again if it was closed between clicks; it then holds
// only the lines from there on. If opening fails the line is dropped, but the point is already
// stored.
void list_line(int& window, const char* title, float left, float top, const std::string& line) {
  if (window < 0 || !gui::find_window(window)) {
    gui::LineWindowOptions o;
    o.title = title;
    o.left = left, o.top = top, o.width = 0.25f, o.height = 0.3f;
    o.wrap_columns = 128;
    window = gui::line_window_open(o);
    if (window >= 0) gui::window_icon(window, "glyphs/curvidex_icon.png");  // the program's icon
  }
  if (window >= 0) gui::line_window_write(window, line);
}

// Adds one clicked point to the list's pattern, paints it and writes its line. A free slot is
// needed for the first point only, since later ones go into the same slot.
void click_into_list(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c,
                     const gui::MouseEvent& e, List_Mode m, bool background) {
  float x = 0, y = 0;
  if (!clicked_point(p, e.x, e.y, x, y) || (m.count == 0 && !extra_slot_free(p))) return;
  Selection_State& sel = p.state.selection;
  const int n = m.count + 1;
  // The first click makes the new slot the last pattern. Later clicks find it again through
  // nb_patterns, so nothing may add a pattern while the mode runs.
  if (n == 1) ++sel.nb_patterns;
  const int P = sel.nb_patterns;
  if (n > p.store.X.rows()) return;  // the slot is full
  m.count = n;
  p.plot.nb_added_patterns = 0;
  p.store.X(n, P) = x, p.store.Y(n, P) = y;
  p.store.nombre_de_points(P) = n;
  p.store.trace_pattern(P) = 1;
  p.store.data_file_features(P).short_name = m.name;
  Pattern_Features_Type& f = p.store.pattern_features_in_setting_file(P);
  Pattern_Features_Type& g = p.store.pattern_features(P);
  const int green = 128 * 256;
  if (background) {
    // The old pen width is read before the assignment overwrites it, and a width below 1 becomes
    // 1. Background points ignore the user's style and colour changes, unlike the selection below.
    f = g = Pattern_Features_Type{green, 5, 3.0f, 1, f.pen_width > 0 ? f.pen_width : 1};
  } else {
    if (!p.state.drawing.style_changed) f.marker = 1, f.size = 0.0f, f.style = 4;
    if (!p.state.drawing.colours_changed) f.colour = green;
    if (f.pen_width < 1) f.pen_width = 1;
    g = f;
  }
  p.state.drawing.ascending_order = true;
  draw_only(p, s, c, P);
  // The first point of a new list closes the window of the previous one, so that list_line opens a
  // fresh one.
  if (n == 1) close_text_window(m.window);
  const std::string line =
      m.numbered ? curvidex_classic::fmt("(1x,i6,2(2x,f12.5))", n, x, y) : curvidex_classic::fmt("(2(2x,f12.5))", x, y);
  list_line(m.window, m.title, m.left, m.top, line);
  if (p.state.kind.prf_file && P <= p.store.wavelength.size()) p.store.wavelength(P) = p.store.wavelength(1);
}

// Copies the clicked points from the pattern into the mode's lists, in click order. Without a
// click the count is 0: the lists become empty and the last loaded pattern is not copied by
// mistake.
void end_list(curvidex_params& p, List_Mode m) {
  const int P = p.state.selection.nb_patterns;
  m.flag = false;
  m.xs.assign(static_cast<size_t>(m.count), 0.0f);
  m.ys.assign(static_cast<size_t>(m.count), 0.0f);
  for (int j = 1; j <= m.count && P >= 1 && j <= p.store.X.rows(); ++j)
    m.xs[static_cast<size_t>(j - 1)] = p.store.X(j, P), m.ys[static_cast<size_t>(j - 1)] = p.store.Y(j, P);
}

}  // namespace

void mouse_background(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, const gui::MouseEvent& e,
                      const Point_Mode_Hooks& hooks) {
  Mode_State& m = p.state.modes;
  Plot_Redraw_State& r = p.plot;
  const List_Mode list{"background_points", "Selected background points", 0.75f, 0.0f, true, m.nb_background_points,
                       r.background_x, r.background_y, r.background_window, m.background_mode};
  if (e.kind == gui::mouse_click) {
    click_into_list(p, s, c, e, list, true);
  } else if (e.kind == gui::mouse_right_click) {
    // The lists must be filled before the sort and the estimate below use them.
    end_list(p, list);
    p.state.view.focus_range_set = false;
    general_status_bar(p);
    init_grad(p);
    if (m.crystallinity_mode) {
      // The list by increasing X (exchange sort, as the estimate expects).
      for (size_t i = 0; i < r.background_x.size(); ++i)
        for (size_t j = i + 1; j < r.background_x.size(); ++j)
          if (r.background_x[j] < r.background_x[i]) {
            // X and Y are swapped together so that each height stays with its point. Only the
            // lists are sorted; the pattern in the store keeps the click order.
            std::swap(r.background_x[i], r.background_x[j]);
            std::swap(r.background_y[i], r.background_y[j]);
          }
      if (hooks.crystallinity) hooks.crystallinity();
      m.crystallinity_mode = false;
    }
    if (hooks.mouse.redraw) hooks.mouse.redraw();
  } else if (e.kind == gui::mouse_moved) {
    affichage_coordonnees(p, e.x, e.y, hooks.mouse);
  }
}

void selected_points_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c,
                          const gui::MouseEvent& e, const Point_Mode_Hooks& hooks) {
  Mode_State& m = p.state.modes;
  Plot_Redraw_State& r = p.plot;
  const List_Mode list{"selected_points", "Selected points:", 0.75f, 0.02f, false, m.nb_selected_points,
                       r.selected_x, r.selected_y, r.selection_window, m.points_mode};
  if (e.kind == gui::mouse_click) {
    click_into_list(p, s, c, e, list, false);
  } else if (e.kind == gui::mouse_right_click) {
    // The selection stays in click order; no sort follows here.
    end_list(p, list);
    general_status_bar(p);
    if (hooks.mouse.redraw) hooks.mouse.redraw();
  } else if (e.kind == gui::mouse_moved) {
    affichage_coordonnees(p, e.x, e.y, hooks.mouse);
  }
}

// Collects limits in pairs: the first click stores and paints one limit, the second orders both,
// calls the integration and sets the counter back to 0. A third click thus starts a new pair in
// the same slot.
void integration_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, const gui::MouseEvent& e,
                      const Point_Mode_Hooks& hooks) {
  Mode_State& m = p.state.modes;
  Plot_Redraw_State& r = p.plot;
  if (e.kind == gui::mouse_click) {
    float x = 0, y = 0;
    if (!clicked_point(p, e.x, e.y, x, y) || !extra_slot_free(p)) return;
    // The limits are points of the current pattern, the one integrated.
    const int a = std::clamp(current_pattern(p), 1, std::max(1, p.state.selection.nb_patterns));
    if (p.store.nombre_de_points(a) < 1) return;
    const int k = m.nb_selected_points + 1;
    // This counter also serves the point selection, so both ends of this mode, a finished pair and
    // the right click, set it to 0.
    m.nb_selected_points = k;
    r.nb_added_patterns = 1;
    const int Q = p.state.selection.nb_patterns + 1;
    // The limit snaps to a data point; the clicked height is the background
    // there.  After the second click the lower limit is the last point not
    // beyond the left click, the upper the first beyond the right one,
    // whichever came first.
    if (k == 1) {
      // The unsnapped position is kept to tell left from right. Clicks at 40.6 and then 40.3 both
      // snap to 40; comparing the snapped 40 with 40.3 would take the first click for the left one
      // and exchange the heights.
      r.integration_click_x = x;
      p.store.X(1, Q) = p.store.X(last_point_not_beyond(p, a, x), a), p.store.Y(1, Q) = y;
    } else {
      const bool left_first = r.integration_click_x <= x;
      const float lo = left_first ? r.integration_click_x : x, hi = left_first ? x : r.integration_click_x;
      // Both heights are read before row 1 is overwritten below. Clicks at 60.5 and then 40.5 on X
      // 0 to 100 by 1 give points 41 and 62, with the second click's height in row 1.
      const float y_lo = left_first ? p.store.Y(1, Q) : y, y_hi = left_first ? y : p.store.Y(1, Q);
      r.integration_lower = last_point_not_beyond(p, a, lo);
      r.integration_upper = first_point_beyond(p, a, hi);
      p.store.X(1, Q) = p.store.X(r.integration_lower, a), p.store.Y(1, Q) = y_lo;
      p.store.X(2, Q) = p.store.X(r.integration_upper, a), p.store.Y(2, Q) = y_hi;
    }
    p.store.nombre_de_points(Q) = k;
    p.store.trace_pattern(Q) = 1;
    p.store.data_file_features(Q).short_name = "integration_limits";
    Pattern_Features_Type& f = p.store.pattern_features(Q);
    if (!p.state.drawing.style_changed) f.marker = 5, f.size = 2.5f;
    if (!p.state.drawing.colours_changed) f.colour = 255;
    f.style = 1;
    if (f.pen_width < 1) f.pen_width = 1;
    set_drawing_loop(p);
    // Q lies one behind nb_patterns, so the loop is stretched to reach it.
    p.plot.pat_first = 1, p.plot.pat_last = Q, p.plot.pat_step = 1;
    p.plot.only_pattern = Q;
    gui::drawing_record_append(c.window);
    trace_des_points(p, s, c);
    gui::drawing_record_end(c.window);
    p.plot.only_pattern = 0;
    if (k == 2) {
      if (hooks.integrate) hooks.integrate(r.integration_lower, r.integration_upper);
      m.nb_selected_points = 0;
    }
  } else if (e.kind == gui::mouse_right_click) {
    View_State& v = p.state.view;
    // Leaving the mode also drops any zoom and shows the full data range again. A single limit
    // still waiting for its partner is discarded.
    v.view_x_min = v.data_x_min, v.view_x_max = v.data_x_max;
    v.view_y_min = v.data_y_min, v.view_y_max = v.data_y_max;
    v.zoom_range_set = false;
    r.nb_added_patterns = 0;
    m.integration_mode = false;
    m.nb_selected_points = 0;
    if (hooks.close_integration_window) hooks.close_integration_window();
    general_status_bar(p);
    if (hooks.mouse.redraw) hooks.mouse.redraw();
  } else if (e.kind == gui::mouse_moved) {
    affichage_coordonnees(p, e.x, e.y, hooks.mouse);
  }
}

// The flags are read at registration, not at each event, so a changed flag takes effect only when
// this runs again. If several are set, the first one tested wins.
void install_mouse_mode(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c,
                        const Point_Mode_Hooks& hooks) {
  const Mode_State& m = p.state.modes;
  const int points = gui::mouse_click | gui::mouse_right_click | gui::mouse_moved;
  // The hooks by reference and the canvas copied for the call: a redraw from
  // the callback replaces it (and its captures) while it runs.
  if (m.background_mode)
    gui::mouse_watch(c.window, points, [&p, &s, c, &hooks](const gui::MouseEvent& e) {
      const Plot_Canvas canvas = c;
      mouse_background(p, s, canvas, e, hooks);
    });
  else if (m.points_mode)
    gui::mouse_watch(c.window, points, [&p, &s, c, &hooks](const gui::MouseEvent& e) {
      const Plot_Canvas canvas = c;
      selected_points_proc(p, s, canvas, e, hooks);
    });
  else if (m.integration_mode)
    gui::mouse_watch(c.window, points, [&p, &s, c, &hooks](const gui::MouseEvent& e) {
      const Plot_Canvas canvas = c;
      integration_proc(p, s, canvas, e, hooks);
    });
  else
    install_mouse_zoom(p, s, c.window, hooks.mouse);
}

}  // namespace curvidex_classic
