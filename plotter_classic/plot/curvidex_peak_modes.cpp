/*
 * Runs the two mouse modes that add points to a list pattern or take points out of it, and prints
 * such lists in text windows. A left click only marks points: they are copied into pattern Q, one
 * slot past the loaded patterns, and painted over the plot, while the points of the list pattern K
 * stay as they are. The right click commits the marks, rewriting K, the shown list's own arrays
 * and its window, then resets the mode flag and the mark counters before it calls the redraw hook.
 * The state between events is nb_marked_points, nb_added_patterns and the contents of Q, so both
 * modes depend on these being reset at the end of a run.
 */
#include "curvidex_peak_modes.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "curvidex_frame.h"
#include "curvidex_plot_text.h"
#include "curvidex_zoom_mode.h"
#include "curvidex_point_modes.h"
#include "curvidex_log.h"
#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace gui = korv::gui;

// Colours are packed with red in the low byte, so green 128 is 128 * 256 = 32768 and the plain 255
// used below is full red.
constexpr int green = 128 * 256;  // RGB(0, 128, 0)

bool list_curve_name(const std::string& name) {
  return name == "peaks.aps" || name == "background" || name == "background_points" || name == "selected_points";
}

// The order of the tests decides: a fitting profile wins over a background kept as pattern 2, and
// only then is the last pattern taken. That last case gives 0 when no pattern is loaded, which is
// why add_peaks_proc raises the result to at least 1.
int add_list_pattern(const curvidex_params& p) {
  if (p.state.kind.fit_profile_file) return 5;
  if (p.plot.background_as_pattern2) return 2;
  return p.state.selection.nb_patterns;
}

// Unlike the add mode's choice, this does not look at the number of patterns, so the result can
// lie past the end of the store; remove_peaks_proc checks for that first.
int remove_list_pattern(const curvidex_params& p) {
  const Data_Kind_State& k = p.state.kind;
  return (k.jana_prf_file || k.prf_file || k.fit_profile_file) ? 5 : 2;
}

namespace {

enum class Shown_List { none, background, peaks, selection };

// One flag covers both the search's peaks and the selection, so peak_list_from_search tells them
// apart. It is tested first and hides an active background list.
Shown_List shown_list(const curvidex_params& p) {
  if (p.state.modes.peak_list_active) return p.plot.peak_list_from_search ? Shown_List::peaks : Shown_List::selection;
  if (p.state.modes.background_list_active) return Shown_List::background;
  return Shown_List::none;
}

// A list line: i (I3) and two or three values (F12.5), a number too wide
// for its field written as asterisks.
std::string line_of(int i, float a, float b) { return curvidex_classic::fmt("(2x,i3,2(2x,f12.5))", i, a, b); }
std::string line_of(int i, float a, float b, float c) { return curvidex_classic::fmt("(2x,i3,3(2x,f12.5))", i, a, b, c); }

// Paints the plot again into the recorded drawing with the added pattern.
void repaint(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, int last) {
  // Callers pass Q as the last pattern, so the range runs one past nb_patterns and takes in the
  // marks.
  p.plot.pat_first = 1, p.plot.pat_last = last, p.plot.pat_step = 1;
  gui::drawing_record_begin(c.window);
  plot_patterns(p, s, c);
  gui::drawing_record_end(c.window);
}

// Sorts the indices of n points by increasing X (ties keep their order).
std::vector<int> order_by_x(const std::vector<float>& x) {
  // Sorting indices instead of values lets one order serve X, Y and background alike. X values 40,
  // 10, 40 give 1, 0, 2. The values must not be NaN, or the comparison is no valid ordering.
  std::vector<int> o(x.size());
  std::iota(o.begin(), o.end(), 0);
  std::stable_sort(o.begin(), o.end(), [&x](int a, int b) { return x[static_cast<size_t>(a)] < x[static_cast<size_t>(b)]; });
  return o;
}

// The edited list of the shown kind: positions, intensities, backgrounds.
struct List_Columns {
  std::vector<float>* x = nullptr;
  std::vector<float>* y = nullptr;
  std::vector<float>* background = nullptr;
};

// The pointers lead to the vectors inside p.plot, so they stay good when a vector is resized. A
// null pointer means that the list has no such column; with no list shown all three are null.
List_Columns columns(curvidex_params& p, Shown_List l) {
  Plot_Redraw_State& r = p.plot;
  switch (l) {
    case Shown_List::peaks: return {&r.peak_position, &r.peak_intensity, &r.peak_background};
    case Shown_List::selection: return {&r.selected_x, &r.selected_y, nullptr};
    case Shown_List::background: return {&r.background_x, &r.background_y, nullptr};
    case Shown_List::none: break;
  }
  return {};
}

void write_list(curvidex_params& p, Shown_List l, int n) {
  if (l == Shown_List::peaks) write_peaks_window(p, n);
  if (l == Shown_List::selection) write_selected_points_window(p, n);
  if (l == Shown_List::background) write_background_window(p, n);
}

// The sorted points x, y (and background) into the list and into pattern K.
void store_sorted(curvidex_params& p, Shown_List l, int K, const std::vector<float>& x, const std::vector<float>& y,
                  const std::vector<float>& bg) {
  // The inputs must be copies, not the list's own vectors, because those are overwritten with
  // zeros below before the inputs are read. All three inputs need the same length when the list
  // has a background column.
  const std::vector<int> o = order_by_x(x);
  const List_Columns c = columns(p, l);
  const size_t n = x.size();
  // x and y are set or null together, so testing x is enough for both.
  if (c.x) c.x->assign(n, 0.0f), c.y->assign(n, 0.0f);
  if (c.background) c.background->assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const size_t from = static_cast<size_t>(o[i]);
    if (c.x) (*c.x)[i] = x[from], (*c.y)[i] = y[from];
    if (c.background) (*c.background)[i] = bg[from];
    // The store counts points from 1, the vectors from 0.
    p.store.X(static_cast<int>(i) + 1, K) = x[from];
    p.store.Y(static_cast<int>(i) + 1, K) = y[from];
  }
  p.store.nombre_de_points(K) = static_cast<int>(n);
  // Comes last because the window's lines are read back from the list arrays filled above.
  write_list(p, l, static_cast<int>(n));
}

}  // namespace

void write_background_window(curvidex_params& p, int n) {
  // A peak search's result on screen keeps the window and the count.
  if (p.state.modes.peak_list_active) return;
  std::vector<std::string> lines{" ", "!         background_position   background_value"};
  // Only the size of background_x limits the loop, so background_y must be at least as long.
  for (int i = 1; i <= n && i <= static_cast<int>(p.plot.background_x.size()); ++i)
    lines.push_back(line_of(i, p.plot.background_x[static_cast<size_t>(i - 1)],
                            p.plot.background_y[static_cast<size_t>(i - 1)]));
  show_text_window(p.plot.background_window, "Background points:", 0.6f, 0.05f, 0.4f, 0.3f, lines, 128);
  p.state.modes.nb_background_points = n;
}

namespace {

// The results window, shared by the peak list and the selection: opened by
// the first with its title, then each list goes below the old lines.
// True when it was opened now.
bool results_lines(curvidex_params& p, const char* title, const std::vector<std::string>& lines) {
  int& w = p.plot.peaks_window;
  // The stored number can outlive its window, so a non-negative value is not enough and the window
  // is looked up as well.
  const bool opened = w < 0 || !gui::find_window(w);
  if (opened) {
    gui::LineWindowOptions o;
    o.title = title;
    o.left = 0.6f, o.top = 0.05f, o.width = 0.4f, o.height = 0.3f;
    o.wrap_columns = 128;
    w = gui::line_window_open(o);
    gui::window_icon(w, "glyphs/curvidex_icon.png");
  }
  for (const std::string& l : lines) gui::line_window_write(w, l);
  return opened;
}

}  // namespace

void write_search_drops(curvidex_params& p, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    int& w = p.plot.peaks_window;
    // Checked for each line, so an empty set of lines opens nothing. Two lines sent to a closed
    // window give one blank line, then the two lines.
    if (w < 0 || !gui::find_window(w)) results_lines(p, "Automatic peaks search results:", {" "});
    gui::line_window_write(w, l);
  }
}

void close_peaks_window(curvidex_params& p) { close_text_window(p.plot.peaks_window); }

void write_selected_points_window(curvidex_params& p, int n) {
  std::vector<std::string> lines{" ", "! peak    peak_position   peak_intensity"};
  for (int i = 1; i <= n && i <= static_cast<int>(p.plot.selected_x.size()); ++i)
    lines.push_back(line_of(i, p.plot.selected_x[static_cast<size_t>(i - 1)],
                            p.plot.selected_y[static_cast<size_t>(i - 1)]));
  results_lines(p, "Points selection:", lines);
}

void write_peaks_window(curvidex_params& p, int n) {
  std::vector<std::string> lines{" ", "! peak    peak_position   peak_intensity   background"};
  const Plot_Redraw_State& r = p.plot;
  for (int i = 1; i <= n && i <= static_cast<int>(r.peak_position.size()); ++i) {
    // A peak without a background entry is printed with 0; the intensities have no such fallback
    // and must match the positions in length.
    const size_t k = static_cast<size_t>(i - 1);
    lines.push_back(line_of(i, r.peak_position[k], r.peak_intensity[k],
                            k < r.peak_background.size() ? r.peak_background[k] : 0.0f));
  }
  results_lines(p, "Automatic peaks search results:", lines);
}

void add_peaks_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, const gui::MouseEvent& e,
                    const Peak_Mode_Hooks& hooks) {
  Plot_Redraw_State& r = p.plot;
  const int K = std::max(1, add_list_pattern(p));
  const int Q = p.state.selection.nb_patterns + 1;
  const Shown_List list = shown_list(p);
  if (e.kind == gui::mouse_click) {
    float x = 0, y = 0;
    if (!clicked_point(p, e.x, e.y, x, y)) return;
    // The model is filled in click order, not in X order: with 4 peaks in the list, the first
    // click passes number 5 even if its X is the smallest.
    if (p.state.modes.peak_list_active && hooks.fit_peak) hooks.fit_peak(r.nb_fit_peaks + 1, x, y);
    if (extra_slot_free(p) && r.nb_marked_points < p.store.X.rows()) {
      // Tells the right click that the count stored for Q belongs to this run.
      r.nb_added_patterns = 1;
      const int m = ++r.nb_marked_points;
      p.store.X(m, Q) = x, p.store.Y(m, Q) = y;
      // Since m restarts at 1 in each run, this also cuts off whatever an earlier run left in Q.
      p.store.nombre_de_points(Q) = m;
      p.store.trace_pattern(Q) = 1;
      p.store.data_file_features(Q).short_name = "_";
      Pattern_Features_Type f = plot_features_of(p, K);
      f.colour = 255;
      if (list == Shown_List::background) f.style = 0;
      if (list == Shown_List::peaks || list == Shown_List::selection) f.style = 4;
      p.store.pattern_features(Q) = p.store.pattern_features_in_setting_file(Q) = f;
      if (list != Shown_List::none) {
        // The list pattern shown in the look its mode gave it.
        const int P = std::max(1, p.state.selection.nb_patterns);
        const Pattern_Features_Type& d = p.store.pattern_features_in_setting_file(P);
        Pattern_Features_Type& g = p.store.pattern_features(P);
        g.colour = d.colour, g.marker = d.marker, g.size = d.size, g.style = d.style;
      }
      repaint(p, s, c, Q);
      if (r.background_window >= 0 && gui::find_window(r.background_window)) {
        // The number is the click order within this run, from 1, not the place in the sorted list.
        gui::line_window_write(r.background_window, curvidex_classic::fmt("(1x,i6,2(2x,f12.5))", m, x, y));
      }
    }
    ++r.nb_fit_peaks;
  } else if (e.kind == gui::mouse_right_click) {
    // Q may still hold the count of an earlier run, so it is used only when this run has marked
    // something.
    const int a = r.nb_added_patterns ? p.store.nombre_de_points(Q) : 0;
    const int old = p.store.nombre_de_points(K);
    // The merge is all or nothing: with 200 rows, 198 old points and 3 marks make 201 and the list
    // stays as it was. The mode ends either way.
    if (r.nb_marked_points > 0 && a > 0 && old + a <= p.store.X.rows()) {
      std::vector<float> x(static_cast<size_t>(old + a)), y(x.size()), bg(x.size(), 0.0f);
      const List_Columns col = columns(p, list);
      float mean = 0.0f;  // the mean background of the old peaks (0 without any)
      if (col.background && !col.background->empty() && old > 0) {
        // Backgrounds 2, 4, 6 and 8 give 20 / 4 = 5 for every added peak.
        const size_t nb = std::min(col.background->size(), static_cast<size_t>(old));
        mean = std::accumulate(col.background->begin(), col.background->begin() + static_cast<long>(nb), 0.0f) /
               static_cast<float>(nb);
      }
      for (int i = 1; i <= old; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        x[k] = p.store.X(i, K), y[k] = p.store.Y(i, K);
        if (col.background && k < col.background->size()) bg[k] = (*col.background)[k];
      }
      // The added points go behind the old ones, so at equal X the stable sort keeps the old point
      // first.
      for (int i = 1; i <= a; ++i) {
        const size_t k = static_cast<size_t>(old + i - 1);
        x[k] = p.store.X(i, Q), y[k] = p.store.Y(i, Q), bg[k] = mean;
      }
      // With no list shown there are no arrays or window to update, and the points are simply
      // appended to K unsorted.
      if (list == Shown_List::none) {
        for (size_t i = 0; i < x.size(); ++i)
          p.store.X(static_cast<int>(i) + 1, K) = x[i], p.store.Y(static_cast<int>(i) + 1, K) = y[i];
        p.store.nombre_de_points(K) = old + a;
      } else {
        store_sorted(p, list, K, x, y, bg);
      }
      r.nb_fit_peaks = p.store.nombre_de_points(K);
      if (hooks.fit_peak_count) hooks.fit_peak_count(r.nb_fit_peaks);
    }
    general_status_bar(p);
    show_status_bar(p);
    // Must be cleared before the redraw hook runs, since a redraw may look at this flag to decide
    // whether to watch the mouse for the mode again.
    p.state.modes.add_peaks_mode = false;
    p.state.modes.nb_selected_points = p.store.nombre_de_points(std::max(1, p.state.selection.nb_patterns));
    r.nb_added_patterns = 0;
    r.nb_marked_points = 0;
    if (hooks.mouse.redraw) hooks.mouse.redraw();
  } else if (e.kind == gui::mouse_moved) {
    affichage_coordonnees(p, e.x, e.y, hooks.mouse);
  }
}

void remove_peaks_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& c, const gui::MouseEvent& e,
                       const Peak_Mode_Hooks& hooks) {
  Plot_Redraw_State& r = p.plot;
  const int K = remove_list_pattern(p);
  const int Q = p.state.selection.nb_patterns + 1;
  const Shown_List list = shown_list(p);
  // K is a fixed 2 or 5 and may not exist in the store, so this stands before any access to it.
  if (K > p.store.nombre_de_points.size()) return;
  // Points already removed in this run, kept aside from the list's own.
  auto removed = [&](int i) {
    // Exact comparison works because the marks are unchanged copies of K's values. Two points with
    // the same X and Y count as removed together once one of them is marked.
    for (int m = 1; m <= r.nb_marked_points; ++m)
      if (p.store.X(m, Q) == p.store.X(i, K) && p.store.Y(m, Q) == p.store.Y(i, K)) return true;
    return false;
  };
  if (e.kind == gui::mouse_click) {
    if (!extra_slot_free(p)) return;
    bool any = false;
    for (int i = 1; i <= p.store.nombre_de_points(K); ++i) {
      float u = 0;
      get_coord_pixel(p, 'X', p.store.X(i, K), u);
      // Only the horizontal distance in pixels counts, so one click can take several points. At
      // 5.6 pixels per X unit from pixel 120, X 40 and 40.3 lie at 344 and 345.68; a click at 345
      // is 1 and 0.68 away and takes both if the tolerance is above 1. The negated test also skips
      // a NaN position.
      if (!(std::fabs(e.x - u) < r.edge_tolerance_x) || removed(i) || r.nb_marked_points >= p.store.X.rows()) continue;
      r.nb_added_patterns = 1;
      const int m = ++r.nb_marked_points;
      p.store.X(m, Q) = p.store.X(i, K), p.store.Y(m, Q) = p.store.Y(i, K);
      p.store.nombre_de_points(Q) = m;
      p.store.trace_pattern(Q) = 1;
      p.store.data_file_features(Q).short_name = "_";
      Pattern_Features_Type f = plot_features_of(p, K);
      f.colour = s.background_plot_colour;  // painted over
      const int P = std::max(1, p.state.selection.nb_patterns);
      // During the removal the last loaded pattern turns green when a list is shown; the right
      // click gives a peak list or selection its red colour again.
      Pattern_Features_Type& g = p.store.pattern_features(P);
      if (list == Shown_List::none) g.colour = plot_features_of(p, K).colour;
      if (list == Shown_List::background) f.style = 0, g.colour = green, g.marker = 5, g.size = 3.0f, g.style = 1;
      if (list == Shown_List::peaks || list == Shown_List::selection)
        f.style = 4, g.colour = green, g.size = 0.0f, g.style = 4;
      p.store.pattern_features(Q) = p.store.pattern_features_in_setting_file(Q) = f;
      any = true;
    }
    if (any) repaint(p, s, c, Q);
  } else if (e.kind == gui::mouse_right_click) {
    std::vector<float> x, y, bg;
    // Indices into K as it was before the removal, needed to thin out the peak records in the same
    // way.
    std::vector<size_t> kept;
    const List_Columns col = columns(p, list);
    // A fitting-program profile: the kept peaks' intensities are those of
    // its peak records, and its peak marks stand on Y = 0.
    const bool plv = p.state.kind.fit_profile_file;
    for (int i = 1; i <= p.store.nombre_de_points(K); ++i) {
      if (removed(i)) continue;
      const size_t k = static_cast<size_t>(i - 1);
      kept.push_back(k);
      x.push_back(p.store.X(i, K));
      y.push_back(plv ? (k < r.plv_intensity.size() ? r.plv_intensity[k] : 0.0f) : p.store.Y(i, K));
      bg.push_back(col.background && k < col.background->size() ? (*col.background)[k] : 0.0f);
    }
    const int m = static_cast<int>(x.size());
    // With no point left, the list arrays, the window and the fitting model are not touched; the
    // pattern is dropped further down instead.
    if (m > 0) {  // also when nothing was removed
      if (p.state.modes.peak_list_active && hooks.fit_peak)
        for (int j = 1; j <= m; ++j) hooks.fit_peak(j, x[static_cast<size_t>(j - 1)], y[static_cast<size_t>(j - 1)]);
      if (plv) {
        // The peak records follow the kept peaks, so that peak i still
        // describes point i of pattern 5.
        for (std::vector<float>* v : {&r.plv_intensity, &r.plv_fwhm, &r.plv_eta}) {
          std::vector<float> w;
          for (size_t k : kept) w.push_back(k < v->size() ? (*v)[k] : 0.0f);
          // A record column that was empty stays empty instead of being filled with zeros.
          if (!v->empty()) *v = std::move(w);
        }
      }
      // For a profile the list and the pattern differ in Y: records 100, 200, 300 with the middle
      // peak removed put 100 and 300 into the list, but 0 and 0 into K.
      const std::vector<float> y_of_k = plv ? std::vector<float>(x.size(), 0.0f) : y;
      if (list == Shown_List::none) {
        for (int i = 1; i <= m; ++i)
          p.store.X(i, K) = x[static_cast<size_t>(i - 1)], p.store.Y(i, K) = y_of_k[static_cast<size_t>(i - 1)];
        p.store.nombre_de_points(K) = m;
      } else {
        store_sorted(p, list, K, x, y, bg);
        // store_sorted has just written the intensities into K as well, so the marks are put back
        // on 0 after it.
        if (plv)
          for (int i = 1; i <= m; ++i) p.store.Y(i, K) = 0.0f;
      }
      p.store.trace_pattern(K) = 1;
      Pattern_Features_Type& g = p.store.pattern_features(K);
      // This can be the same object as g, when K is the last pattern; the copying for a background
      // list then changes only the marker.
      const Pattern_Features_Type& from = p.store.pattern_features(std::max(1, p.state.selection.nb_patterns));
      if (list == Shown_List::background) g.marker = 5, g.colour = from.colour, g.size = from.size, g.style = from.style;
      if (list == Shown_List::peaks || list == Shown_List::selection) g.colour = 255, g.marker = 1, g.size = 0.0f, g.style = 4;
      r.nb_fit_peaks = m;
      if (hooks.fit_peak_count) hooks.fit_peak_count(m);
    }
    p.state.modes.remove_peaks_mode = false;
    r.nb_added_patterns = 0;
    r.nb_marked_points = 0;
    general_status_bar(p);
    show_status_bar(p);
    if (m == 0) {
      // Every point removed: the list pattern K itself is dropped.
      Selection_State& sel = p.state.selection;
      // Each pattern above K moves down one place, lowest first so that none is overwritten before
      // it is copied. With K = 2 and 4 patterns, 3 goes to 2 and 4 to 3, then slot 4 is emptied
      // and 3 patterns remain.
      for (int k = K; k < sel.nb_patterns; ++k) {
        for (int j = 1; j <= p.store.nombre_de_points(k + 1); ++j)
          p.store.X(j, k) = p.store.X(j, k + 1), p.store.Y(j, k) = p.store.Y(j, k + 1);
        p.store.nombre_de_points(k) = p.store.nombre_de_points(k + 1);
        p.store.trace_pattern(k) = p.store.trace_pattern(k + 1);
        p.store.data_file_features(k) = p.store.data_file_features(k + 1);
        p.store.pattern_features(k) = p.store.pattern_features(k + 1);
      }
      // K can be larger than the number of loaded patterns; then there is nothing to drop and the
      // count must not fall.
      if (K <= sel.nb_patterns) {
        p.store.nombre_de_points(sel.nb_patterns) = 0;
        --sel.nb_patterns;
      }
    }
    p.state.modes.nb_selected_points = m;
    if (hooks.mouse.redraw) hooks.mouse.redraw();
  } else if (e.kind == gui::mouse_moved) {
    affichage_coordonnees(p, e.x, e.y, hooks.mouse);
  }
}

}  // namespace curvidex_classic
