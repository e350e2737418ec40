/*
 * Runs the two modal dialogs that set the plot limits: one for X and Y limits with graduations and
 * interval counts, one for the X limits alone. Both make sure usable limits exist, fill the
 * dialog, show it, read the fields only on OK and unload it before interpreting anything. The
 * first turns the form into one work copy per axis, checks it field by field and writes both
 * copies back even after a refusal. The second derives the Y range from the drawn points between
 * the new X limits. An accepted answer sets its range flag before the redraw hook runs.
 */
#include "curvidex_extrema_dialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "curvidex_macros.h"
#include "curvidex_shifts.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The twelve rows of the extrema dialog: label, field and box items.
constexpr int zoom_rows = 12;
// The row's field is the next item and its check box the one after: x_count (row 2) has label 8,
// field 9, box 10. Row 11 ends at item 37, just before zoom_ok.
constexpr int row_item(int row) { return 3 * row + 2; }  // row 0 .. 11: the label's item
// The order is binding: read_axis finds an axis's count, first and last rows at fixed distances
// from its lower limit, and the arrays in zoom_form follow the same sequence.
enum Row : int { x_lo, x_hi, x_count, x_first, x_last, y_lo, y_hi, y_count, y_first, y_last, x_minor, y_minor };
constexpr int zoom_ok = 38;
constexpr int focus_ok = 5;

// One axis of the answer, read on work copies.
struct Axis_Answer {
  // lo and hi become the plot's limits and may be widened by a fixed graduation; zoom_lo and
  // zoom_hi stay as typed. Xmin 10 with a first graduation of 5 gives lo 5 and zoom_lo 10.
  float lo = 0.0f, hi = 0.0f, zoom_lo = 0.0f, zoom_hi = 0.0f;
  int lo_auto = 1, hi_auto = 1;
  // 0 stands for an automatic count.
  int major = 0;
  bool major_auto = true;
  float first = 0.0f, last = 0.0f;
  bool first_auto = true, last_auto = true;
  int minor = 1;
  int extra_minor = 0;
};

// The messages of one axis.
struct Axis_Texts {
  const char* lo;
  const char* hi;
  const char* order_limits;
  // Used when the count's own box is unticked; the two count texts at the end serve when a fixed
  // graduation requires a count.
  const char* count_own_box;
  const char* first;
  const char* last;
  const char* order;
  const char* identical;
  // Smallest accepted distance between the two fixed graduations, as a fraction of the axis span.
  float identical_threshold;
  const char* count_both_fixed;
  const char* count_one_fixed;
};

// Initialised by position, so the texts must keep the order of the fields in Axis_Texts. The tests
// compare the logged refusals character by character, final punctuation included.
constexpr Axis_Texts x_texts{" ! Erroneous value for Xmin !",
                             " ! Erroneous value for Xmax !",
                             " ! Xmin and Xmax must differ !",
                             " ! Erroneous value for the number of X intervals",
                             " ! Erroneous value for the first X graduation !",
                             " ! Erroneous value for the last X graduation !",
                             " ! Warning: last X graduation < first X graduation !",
                             " ! Warning: First and last X graduations are identical !",
                             0.01f,
                             " ! Erroneous value for the number of X intervals !",
                             " ! Erroneous value for the number of X intervals !"};
constexpr Axis_Texts y_texts{" ! Erroneous value for Ymin !",
                             " ! Erroneous value for Ymax !",
                             " ! Ymin and Ymax must differ !",
                             " ! Erroneous value for the number of Y intervals !",
                             " ! Erroneous value for the first Y graduation !",
                             " ! Erroneous value for the last Y graduation !",
                             " ! Warning: last Y graduation < first Y graduation !",
                             " ! First and last Y graduations are identical !",
                             0.0001f,
                             " ! Erroneous value for the number of Y intervals !",
                             " ! Erroneous value for the number of Y intervals"};

struct Zoom_Form {
  std::array<std::string, zoom_rows> texts;
  std::array<int, zoom_rows> boxes{};
};

// Leaves n alone on failure, so a refusal keeps the earlier count. There is only an upper bound:
// 100 passes, 101 is refused, -3 passes.
bool read_count(const std::string& text, int& n) {
  int m = 0;
  if (!read_field_integer(text, m) || m > max_major_intervals) return false;
  n = m;
  return true;
}

// Steps of one axis; the refusal's text, or null when every field passed.
const char* read_axis(const Zoom_Form& f, int lo_row, const Axis_Texts& t, Axis_Answer& a) {
  // For X (lo_row 0) these are rows 2, 3 and 4, for Y (lo_row 5) rows 7, 8 and 9.
  const int count_row = lo_row + 2, first_row = lo_row + 3, last_row = lo_row + 4;
  // Each value goes into the work copy before the next field is checked, so an early return leaves
  // the later members at the values the caller put in.
  a.lo_auto = f.boxes[size_t(lo_row)];
  if (!read_field_real(f.texts[size_t(lo_row)], a.lo)) return t.lo;
  a.zoom_lo = a.lo;
  a.hi_auto = f.boxes[size_t(lo_row + 1)];
  if (!read_field_real(f.texts[size_t(lo_row + 1)], a.hi)) return t.hi;
  a.zoom_hi = a.hi;
  // A span of zero: the test of identical graduations divides by it.
  if (a.lo == a.hi) return t.order_limits;
  const std::string& count = f.texts[size_t(count_row)];
  if (f.boxes[size_t(count_row)] != 0) {
    // The text is ignored here, but it is read after all further down if a graduation is fixed.
    a.major = 0;
  } else if (!read_count(count, a.major)) {
    return t.count_own_box;
  }
  // A typed 0 with the box unticked therefore switches back to automatic.
  a.major_auto = a.major == 0;
  a.first_auto = f.boxes[size_t(first_row)] != 0;
  if (a.first_auto) {
    a.first = 0.0f;
  } else {
    if (!read_field_real(f.texts[size_t(first_row)], a.first)) return t.first;
    // Lowers the plot limit so that the graduation lies on the axis; zoom_lo is not touched.
    a.lo = std::min(a.lo, a.first);
  }
  a.last_auto = f.boxes[size_t(last_row)] != 0;
  if (a.last_auto) {
    a.last = 0.0f;
  } else {
    if (!read_field_real(f.texts[size_t(last_row)], a.last)) return t.last;
    a.hi = std::max(a.hi, a.last);
  }
  if (!a.first_auto && !a.last_auto) {
    if (a.last < a.first) return t.order;
    // The span includes any widening done above. Graduations 10 and 10.5 on 10 to 120 give 0.5 /
    // 110 = 0.0045: refused on X (0.01), accepted on Y (0.0001).
    if (std::fabs((a.last - a.first) / (a.hi - a.lo)) < t.identical_threshold) return t.identical;
    // Read even when the count's box is ticked, so unreadable text there is refused once a
    // graduation is fixed. A 0 becomes five intervals.
    if (!read_count(count, a.major)) return t.count_both_fixed;
    if (a.major == 0) a.major = 5;
    a.major_auto = false;
  } else if (!a.first_auto || !a.last_auto) {
    if (!read_count(count, a.major)) return t.count_one_fixed;
    if (a.major == 0) a.major = 5;
    a.major_auto = false;
  }
  return nullptr;
}

// A minor count: the value truncated toward zero, 1 when unreadable or
// below 1, cut at the largest count.
int minor_count(const std::string& text) {
  float v = 0.0f;
  if (!read_field_real(text, v)) return 1;
  // The cut comes before the conversion because a float beyond the range of int has no defined
  // result: 1e9 becomes 100. Then 2.9 gives 2, and 0.5 truncates to 0 and is raised to 1.
  v = std::min(v, static_cast<float>(max_minor_intervals));
  return std::max(1, static_cast<int>(std::trunc(v)));
}

// The Y range of the drawn points strictly inside the plot's X range; the
// data's Y extent when none lies there.  A flat range is widened as the
// plot widens its limits.
void y_range_inside(curvidex_params& p) {
  // Works from the X limits already stored in the view, so the caller must settle those first.
  View_State& v = p.state.view;
  const Pattern_Store_Type& st = p.store;
  float lo = v.data_y_min, hi = v.data_y_max;
  bool found = false;
  const int n = listed_patterns(p);
  for (int k = 1; k <= n; ++k) {
    if (st.trace_pattern(k) == 0) continue;
    // Capped at the rows of X so that j stays inside the table.
    const int points = std::min(st.nombre_de_points(k), st.X.rows());
    for (int j = 1; j <= points; ++j) {
      const float x = st.X(j, k);
      // With reversed limits such as 30 and 20 no point passes, and the data's Y extent remains.
      if (!(v.view_x_min < x && x < v.view_x_max)) continue;
      const float y = st.Y(j, k);
      // The first point inside replaces the data extent rather than merging with it; otherwise the
      // range could never become narrower than the data.
      lo = found ? std::min(lo, y) : y;
      hi = found ? std::max(hi, y) : y;
      found = true;
    }
  }
  // Copies, so that whatever the call does to its X arguments leaves the view's X limits as they
  // are.
  float x0 = v.view_x_min, x1 = v.view_x_max;
  test_min_max(p, x0, x1, lo, hi);
  v.view_y_min = lo, v.view_y_max = hi;
}

// The bracketed number is the data extent, which can differ from the limit in the field beside it.
std::string limit_label(const char* name, float data) { return std::string(name) + " (" + field_text(data) + ") :"; }

// The form as the fields of the last answer left it.
Zoom_Form zoom_form(const curvidex_params& p, const Plot_Settings_Type& s) {
  const Dialog_State& d = p.dialogs;
  const View_State& v = p.state.view;
  const Plot_Redraw_State& r = p.plot;
  Zoom_Form f;
  // An automatic count shows the number the graduations last chose. If that is 8 and the user
  // fixes a graduation without touching the count, 8 is read back and becomes the fixed count.
  const int x_major = v.auto_x_intervals ? r.x_grad_count : s.x_major_intervals;
  const int y_major = v.auto_y_intervals ? r.y_grad_count : s.y_major_intervals;
  const float values[zoom_rows] = {d.zoom_xmin, d.zoom_xmax, float(x_major), r.x_user_first_grad, r.x_user_last_grad,
                                   d.zoom_ymin, d.zoom_ymax, float(y_major), r.y_user_first_grad, r.y_user_last_grad,
                                   float(s.x_minor_intervals), float(s.y_minor_intervals)};
  // In the last two rows the box means extra minor tics, not automatic.
  const int boxes[zoom_rows] = {d.zoom_xmin_auto, d.zoom_xmax_auto, v.auto_x_intervals, v.auto_x_first,
                                v.auto_x_last,    d.zoom_ymin_auto, d.zoom_ymax_auto, v.auto_y_intervals,
                                v.auto_y_first,   v.auto_y_last,    d.x_extra_minor_tics, d.y_extra_minor_tics};
  for (int k = 0; k < zoom_rows; ++k) {
    f.texts[size_t(k)] = field_text(values[k]);
    f.boxes[size_t(k)] = boxes[k] != 0 ? 1 : 0;
  }
  return f;
}

// Called after the answer is stored, so it logs the limits as widened by fixed graduations.
void log_zoom(curvidex_params& p, const Plot_Settings_Type& s) {
  if (!p.state.dirs.log_enabled) return;
  const View_State& v = p.state.view;
  const std::string pad(10, ' ');
  dialog_log(p, pad + "X:" + fixed_real(v.view_x_min, 10, 4) + fixed_real(v.view_x_max, 10, 4));
  dialog_log(p, pad + "Y:" + fixed_real(v.view_y_min, 10, 4) + fixed_real(v.view_y_max, 10, 4));
  dialog_log(p, pad + ". Number of X major intervals:" + fixed_integer(s.x_major_intervals, 4));
  dialog_log(p, pad + ". Number of Y major intervals:" + fixed_integer(s.y_major_intervals, 4));
  dialog_log(p, pad + ". Number of X minor intervals:" + fixed_integer(s.x_minor_intervals, 4));
  dialog_log(p, pad + ". Number of Y minor intervals:" + fixed_integer(s.y_minor_intervals, 4));
  dialog_log(p, pad + ". Extra X minor tics         : " + (p.dialogs.x_extra_minor_tics ? "1" : "0"));
  dialog_log(p, pad + ". Extra Y minor tics         : " + (p.dialogs.y_extra_minor_tics ? "1" : "0"));
}

// The stored values of one axis, which the answer's steps replace one by one.
Axis_Answer stored_axis(float lo, float hi, float zoom_lo, float zoom_hi, int lo_auto, int hi_auto, int major,
                        bool major_auto, float first, float last, bool first_auto, bool last_auto) {
  Axis_Answer a;
  // The argument order matches store_axis. Neighbouring arguments share a type, so a swapped pair
  // would still compile.
  a.lo = lo, a.hi = hi, a.zoom_lo = zoom_lo, a.zoom_hi = zoom_hi, a.lo_auto = lo_auto, a.hi_auto = hi_auto;
  a.major = major, a.major_auto = major_auto;
  a.first = first, a.last = last, a.first_auto = first_auto, a.last_auto = last_auto;
  return a;
}

void store_axis(const Axis_Answer& a, float& lo, float& hi, float& zoom_lo, float& zoom_hi, int& lo_auto, int& hi_auto,
                int& major, bool& major_auto, float& first, float& last, bool& first_auto, bool& last_auto) {
  lo = a.lo, hi = a.hi, zoom_lo = a.zoom_lo, zoom_hi = a.zoom_hi;
  lo_auto = a.lo_auto, hi_auto = a.hi_auto;
  major = a.major, major_auto = a.major_auto;
  first = a.first, last = a.last, first_auto = a.first_auto, last_auto = a.last_auto;
}

}  // namespace

void new_dialog_box_zoom(curvidex_params& p, Plot_Settings_Type& s, const Dialog_Hooks& h) {
  Dialog_State& d = p.dialogs;
  View_State& v = p.state.view;
  // Must precede the form: before the first redraw the extents may still hold their inverted start
  // values.
  ensure_plot_limits(p);
  // Limits that a redraw took from the data are the ones offered.
  if (!v.zoom_range_set && !v.focus_range_set) {
    // After an accepted zoom this is skipped, so the limits as typed are offered again instead of
    // the widened ones.
    d.zoom_xmin = v.view_x_min, d.zoom_xmax = v.view_x_max;
    d.zoom_ymin = v.view_y_min, d.zoom_ymax = v.view_y_max;
  }
  // Kept unedited, as the source for limits the user blanks out.
  const Zoom_Form shown = zoom_form(p, s);
  Zoom_Form f = shown;
  if (!gui::dialog_load(zoom_dialog_id)) {
    dialog_refusal(p, " Problem with dialog box definition: item =   1");
    return;
  }
  gui::dialog_put_string(row_item(x_lo), limit_label("Xmin", v.data_x_min));
  gui::dialog_put_string(row_item(x_hi), limit_label("Xmax", v.data_x_max));
  gui::dialog_put_string(row_item(y_lo), limit_label("Ymin", v.data_y_min));
  gui::dialog_put_string(row_item(y_hi), limit_label("Ymax", v.data_y_max));
  for (int k = 0; k < zoom_rows; ++k) {
    gui::dialog_put_string(row_item(k) + 1, f.texts[size_t(k)]);
    gui::dialog_put_check_box(row_item(k) + 2, f.boxes[size_t(k)]);
  }
  const int button = gui::dialog_show();
  // With any other button the loop does not run and the typed texts are dropped.
  for (int k = 0; k < zoom_rows && button == zoom_ok; ++k) {
    gui::dialog_get_string(row_item(k) + 1, f.texts[size_t(k)]);
    gui::dialog_get_check_box(row_item(k) + 2, f.boxes[size_t(k)]);
  }
  gui::dialog_unload(zoom_dialog_id);
  // Cleared before the button is tested, so Cancel and a refusal both end the zoom while the
  // current limits stay in the view.
  v.zoom_range_set = false;
  if (button != zoom_ok) return;
  // A blank limit takes its shown text back.
  for (int row : {int(x_lo), int(x_hi), int(y_lo), int(y_hi)})
    if (trimmed(f.texts[size_t(row)]).find_first_not_of(' ') == std::string::npos)
      f.texts[size_t(row)] = shown.texts[size_t(row)];
  // Each step stores its field as it reads it: a refusal leaves the steps
  // before it stored, and the next opening offers them.
  Plot_Redraw_State& r = p.plot;
  // Starting from the stored values makes the write-back harmless for steps that were not reached.
  Axis_Answer ax = stored_axis(v.view_x_min, v.view_x_max, d.zoom_xmin, d.zoom_xmax, d.zoom_xmin_auto, d.zoom_xmax_auto,
                               s.x_major_intervals, v.auto_x_intervals, r.x_user_first_grad, r.x_user_last_grad,
                               v.auto_x_first, v.auto_x_last);
  Axis_Answer ay = stored_axis(v.view_y_min, v.view_y_max, d.zoom_ymin, d.zoom_ymax, d.zoom_ymin_auto, d.zoom_ymax_auto,
                               s.y_major_intervals, v.auto_y_intervals, r.y_user_first_grad, r.y_user_last_grad,
                               v.auto_y_first, v.auto_y_last);
  const char* refused = read_axis(f, x_lo, x_texts, ax);
  // Y is read only when X passed; a refusal on Y still leaves the X answer stored.
  if (!refused) refused = read_axis(f, y_lo, y_texts, ay);
  store_axis(ax, v.view_x_min, v.view_x_max, d.zoom_xmin, d.zoom_xmax, d.zoom_xmin_auto, d.zoom_xmax_auto,
             s.x_major_intervals, v.auto_x_intervals, r.x_user_first_grad, r.x_user_last_grad, v.auto_x_first,
             v.auto_x_last);
  store_axis(ay, v.view_y_min, v.view_y_max, d.zoom_ymin, d.zoom_ymax, d.zoom_ymin_auto, d.zoom_ymax_auto,
             s.y_major_intervals, v.auto_y_intervals, r.y_user_first_grad, r.y_user_last_grad, v.auto_y_first,
             v.auto_y_last);
  // Keeps the copies of the flags in the settings equal to those in the view, after a refusal too.
  s.auto_x_major_intervals = v.auto_x_intervals;
  s.auto_y_major_intervals = v.auto_y_intervals;
  if (refused) {
    dialog_refusal(p, refused);
    return;
  }
  // Reached only when both axes passed; minor counts are corrected, not refused.
  s.x_minor_intervals = minor_count(f.texts[size_t(x_minor)]);
  s.y_minor_intervals = minor_count(f.texts[size_t(y_minor)]);
  d.x_extra_minor_tics = f.boxes[size_t(x_minor)];
  d.y_extra_minor_tics = f.boxes[size_t(y_minor)];
  log_zoom(p, s);
  // Set before the redraw so that the hook already sees the zoom as active.
  v.zoom_range_set = true;
  if (h.redraw) h.redraw(p);
}

void dialog_box_focus(curvidex_params& p, const Dialog_Hooks& h) {
  View_State& v = p.state.view;
  ensure_plot_limits(p);
  std::string lo = field_text(v.view_x_min), hi = field_text(v.view_x_max);
  if (!gui::dialog_load(focus_dialog_id)) {
    dialog_refusal(p, " Problem with dialog box definition: item =   1");
    return;
  }
  gui::dialog_put_string(1, limit_label("Xmin", v.data_x_min));
  gui::dialog_put_string(3, limit_label("Xmax", v.data_x_max));
  gui::dialog_put_string(2, lo);
  gui::dialog_put_string(4, hi);
  const int button = gui::dialog_show();
  if (button == focus_ok) {
    gui::dialog_get_string(2, lo);
    gui::dialog_get_string(4, hi);
  }
  gui::dialog_unload(focus_dialog_id);
  // As in the zoom dialog, Cancel ends the focus without restoring other limits.
  v.focus_range_set = false;
  if (button != focus_ok) return;
  // A blank limit counts as zero here, whereas the zoom dialog puts the shown text back.
  if (trimmed(lo).empty()) lo = "0.0";
  if (trimmed(hi).empty()) hi = "0.0";
  // The limits kept from here on; a field that does not read ends it
  // silently, a limit read before it stored.
  v.focus_range_set = true;
  // The lower limit is stored before the upper one is read: 25 with "abc" leaves Xmin at 25, Xmax
  // unchanged, and no redraw.
  if (!read_field_real(lo, v.view_x_min) || !read_field_real(hi, v.view_x_max)) return;
  float x0 = v.view_x_min, x1 = v.view_x_max;  // inverted limits as typed
  float y0 = v.view_y_min, y1 = v.view_y_max;
  // Equal limits are widened, 50 and 50 to 47.5 and 52.5, and a range beyond the data falls back
  // to the data extent. The Y copies are discarded.
  test_min_max(p, x0, x1, y0, y1);
  v.view_x_min = x0, v.view_x_max = x1;
  if (p.state.kind.profile_file_loaded) position_y3y4(p);
  // Needs the final X limits stored above.
  y_range_inside(p);
  dialog_log(p, std::string(18, ' ') + "X:" + fixed_real(v.view_x_min, 10, 4) + fixed_real(v.view_x_max, 10, 4));
  if (h.redraw) h.redraw(p);
}

}  // namespace curvidex_classic
