/*
 * Runs three dialogs that ask for an X range, a step or an output choice and check the answer.
 * Each one clears dialog_accepted, fills its controls, shows itself, reads the controls back,
 * unloads and then judges the values; dialog_accepted becomes 1 only on the path that returns
 * true. The two range dialogs share the export limits in p.state.scan: the first resets them from
 * the data at each opening, the second offers what it finds there.
 */
#include "curvidex_export_dialogs.h"

#include <cmath>
#include <string>
#include <string_view>

#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

const char* message_title = "Curvidex message:";

// The field's text after the dialog: a blank one reads "0.0".
std::string field_after(int item) {
  // read_field_real fails on a blank text, so the substitute makes an emptied field count as zero.
  // An emptied step thus reaches the range checks and gets a message instead of a silent failure.
  std::string t;
  gui::dialog_get_string(item, t);
  return trimmed(t).empty() ? std::string("0.0") : t;
}

// " !! 2theta_min < " and the like: the value in its field of 16.
std::string range_message(const char* head, float v, int width, int decimals) {
  // The padding brings the value to 16 characters whatever its width: 4 blanks after a width of
  // 12, 6 after 10. The width must not exceed 16, or the blank count would wrap to a huge size.
  return trimmed(std::string(head) + fixed_real(v, width, decimals) + std::string(size_t(16 - width), ' ') + " !!");
}

void refuse(curvidex_params& p, const std::string& text) { dialog_refusal(p, text, message_title); }

// Two field texts alike but for the blanks around them.
bool same_text(std::string_view a, std::string_view b) {
  // The views point into a and b, so nothing is copied. Once a first non-blank is found the last
  // one exists too, and an all-blank text becomes an empty view.
  const auto strip = [](std::string_view t) {
    const size_t first = t.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : t.substr(first, t.find_last_not_of(' ') - first + 1);
  };
  return strip(a) == strip(b);
}

}  // namespace

// Cancel, an unreadable field and a dialog that does not load return false without a box; the
// other refusals show one. The layout is left alone until all three fields have been read.
bool dialog_box_2theta_limits(curvidex_params& p, int& layout) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  // This comes first because the labels, the offered values and the range checks below all use the
  // data extent.
  ensure_plot_limits(p);
  const View_State& v = p.state.view;
  Scan_State& sc = p.state.scan;
  const int first = first_drawn_pattern(p);
  // With no drawn pattern first is 0, which is no valid index, so the count becomes 0 and is
  // refused below.
  const int points = first >= 1 ? p.store.nombre_de_points(first) : 0;
  // A mean step needs two points.
  if (points < 2) {
    refuse(p, " !! The pattern needs two points for a constant step !!");
    return false;
  }
  // There is one interval fewer than points: 101 points over 0..100 give a step of 1.
  const float data_step = (v.data_x_max - v.data_x_min) / float(points - 1);
  // The data's range and mean step at every opening.
  sc.export_x_min = v.data_x_min, sc.export_x_max = v.data_x_max, sc.export_x_step = data_step;
  if (!gui::dialog_load(instrm0_dialog_id)) return false;
  gui::dialog_put_string(1, "2theta_min (" + fixed_real(v.data_x_min, 12, 6) + " deg.) : ");
  gui::dialog_put_string(3, "2theta_max (" + fixed_real(v.data_x_max, 12, 6) + " deg.) : ");
  gui::dialog_put_string(5, "Step in 2theta (" + fixed_real(data_step, 12, 6) + " deg.):");
  gui::dialog_put_string(2, fixed_real(v.data_x_min, 12, 6));
  gui::dialog_put_string(4, fixed_real(v.data_x_max, 12, 6));
  gui::dialog_put_string(6, fixed_real(data_step, 12, 6));
  const int button = gui::dialog_show();
  // The fields are read before the unload, whichever button closed the dialog.
  const std::string lo = field_after(2), hi = field_after(4), st = field_after(6);
  int option = 1;
  gui::dialog_get_option(7, option);
  gui::dialog_unload(instrm0_dialog_id);
  if (button != 9) return false;
  // Read into the export range in order; what a check refuses stays there.
  if (!read_field_real(lo, sc.export_x_min) || !read_field_real(hi, sc.export_x_max) ||
      !read_field_real(st, sc.export_x_step))
    return false;
  const float x0 = sc.export_x_min, x1 = sc.export_x_max, step = sc.export_x_step;
  // Set ahead of the range checks, so a refused range still changes the caller's layout.
  layout = option == 1 ? 1 : 0;
  if (x0 > x1) {
    refuse(p, "!! 2theta_min > 2theta_max !!");
  } else if (!(step > 0.0f) || !std::isfinite((x1 - x0) / step)) {
    // The quotient can overflow even for a positive step: 100 / 1e-37 exceeds the float range, and
    // this box is shown then too.
    refuse(p, " !! The step must be positive !!");
  } else if (x0 < v.data_x_min - step) {
    // The start may lie up to one step before the data. With data 0..100 and step 1, -1 passes and
    // -1.5 is refused.
    refuse(p, range_message(" !! 2theta_min < ", v.data_x_min, 12, 6));
  } else if (x0 > v.data_x_max) {
    refuse(p, range_message(" !! 2theta_min > ", v.data_x_max, 12, 6));
  } else if (x1 > v.data_x_max + step) {
    // The same one-step margin applies at the end, so 101 passes and 102 is refused; the start
    // gets no margin above the data.
    refuse(p, range_message(" !! 2theta_max > ", v.data_x_max, 12, 6));
  } else {
    d.dialog_accepted = 1;
    return true;
  }
  return false;
}

bool dialog_box_2theta_limits_xy(curvidex_params& p, int& header, int& esds) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  ensure_plot_limits(p);
  const View_State& v = p.state.view;
  Scan_State& sc = p.state.scan;
  const float eps = p.state.x.eps;
  // Both limits must be below eps to count as unset, so a range of 0..50 is kept. A range entered
  // in the other range dialog can therefore be offered here.
  if (sc.export_x_min < eps && sc.export_x_max < eps) sc.export_x_min = v.data_x_min, sc.export_x_max = v.data_x_max;
  // The 2theta labels while the X legend is the 2theta one.
  const std::string legend = trimmed(p.state.legends.x_legend), two_theta = "2 Theta (deg.)";
  // A legend that is the beginning of two_theta also counts, such as "2 Theta", and so does an
  // empty one.
  const bool degrees = two_theta.compare(0, legend.size(), legend) == 0 && legend.size() <= two_theta.size();
  if (!gui::dialog_load(xy_range_dialog_id)) return false;
  gui::dialog_put_string(1, degrees ? "2Theta_min (" + fixed_real(v.data_x_min, 10, 5) + " deg.) : "
                                    : "X_min (" + fixed_real(v.data_x_min, 10, 5) + ") : ");
  gui::dialog_put_string(3, degrees ? "2Theta_max (" + fixed_real(v.data_x_max, 10, 5) + " deg.) : "
                                    : "X_max (" + fixed_real(v.data_x_max, 10, 5) + ") : ");
  // The limits offered, and their texts (F10.5).
  const float offered_min = sc.export_x_min, offered_max = sc.export_x_max;
  const std::string min_text = fixed_real(offered_min, 10, 5), max_text = fixed_real(offered_max, 10, 5);
  gui::dialog_put_string(2, min_text);
  gui::dialog_put_string(4, max_text);
  const int button = gui::dialog_show();
  const std::string lo = field_after(2), hi = field_after(4);
  int head = 1, esd = 0;
  gui::dialog_get_check_box(5, head);
  gui::dialog_get_check_box(6, esd);
  gui::dialog_unload(xy_range_dialog_id);
  // Cancel leaves the export range, header and esds as they were when the dialog was shown.
  if (button != 7) return false;
  if (!read_field_real(lo, sc.export_x_min) || !read_field_real(hi, sc.export_x_max)) return false;
  // A field left as offered keeps the limit offered, not its five-decimal
  // text: 20.22 (20.2200012 in single precision) read back from "20.22000"
  // would leave the last point out.
  if (same_text(lo, min_text)) sc.export_x_min = offered_min;
  if (same_text(hi, max_text)) sc.export_x_max = offered_max;
  const float x0 = sc.export_x_min, x1 = sc.export_x_max;
  // Both options reach the caller before the range is judged, so they change even when it is
  // refused.
  header = head, esds = esd;
  // There is no step here and so no margin below the data. The end is compared with the start
  // alone: for data 0..100, 5..120 is accepted, while -1..50 and 110..120 are refused.
  if (x0 > x1) {
    refuse(p, "!! 2theta_min > 2theta_max !!");
  } else if (x0 < v.data_x_min) {
    refuse(p, range_message(" !! 2theta_min < ", v.data_x_min, 10, 5));
  } else if (x0 > v.data_x_max) {
    refuse(p, range_message(" !! 2theta_min > ", v.data_x_max, 10, 5));
  } else {
    d.dialog_accepted = 1;
    return true;
  }
  return false;
}

bool dialog_box_cps(curvidex_params& p, int& cps, const std::string& title) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  if (!load_dialog_titled(cps_dialog_id, trimmed(title))) return false;
  // Option 1 stands for 0 and option 2 for any other value. On the way back option 2 gives 1, so a
  // cps of 5 confirmed unchanged returns as 1.
  gui::dialog_put_option(1, cps != 0 ? 2 : 1);
  const int button = gui::dialog_show();
  int k = 0;
  // The option has to be read before the unload, while the unload must happen for either button;
  // hence the button is tested twice. Without button 3, cps keeps its value.
  if (button == 3) gui::dialog_get_option(1, k);
  gui::dialog_unload(cps_dialog_id);
  if (button != 3) return false;
  cps = k == 2 ? 1 : 0;
  d.dialog_accepted = 1;
  return true;
}

}  // namespace curvidex_classic
