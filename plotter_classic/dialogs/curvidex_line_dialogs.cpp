#include "curvidex_line_dialogs.h"

#include <algorithm>

#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

void dialog_box_3dlines_step(curvidex_params& p) {
  Dialog_State& d = p.dialogs;
  Drawing_State& dr = p.state.drawing;
  d.dialog_accepted = 0;
  const int last = p.state.selection.nb_patterns;
  const int points = last >= 1 && last <= p.store.nombre_de_points.size() ? p.store.nombre_de_points(last) : 0;
  // The field is built at the first opening: a whole number of 0 to P - 1,
  // P the points then, which the kit keeps it within.
  if (d.lines_3d_text.empty()) {
    if (dr.lines_3d_step == 0) dr.lines_3d_step = 1;
    d.lines_3d_text = std::to_string(dr.lines_3d_step);
    d.lines_3d_top = std::max(points - 1, 0);
  }
  if (!load_dialog_titled(lines_3d_dialog_id,
                          trimmed("Enter the step to plot 3D lines (1-" + fixed_integer(points - 1, 6) + "):")))
    return;
  gui::dialog_range_integer(1, 0, d.lines_3d_top);
  gui::dialog_put_string(1, d.lines_3d_text);
  const int button = gui::dialog_show();
  std::string text;
  gui::dialog_get_string(1, text);
  gui::dialog_unload(lines_3d_dialog_id);
  // The field keeps the text of the last OK for the next opening (Cancel
  // reads nothing back).
  if (button != 2) return;
  if (trimmed(text).empty()) text = "0";
  d.lines_3d_text = text;
  d.dialog_accepted = 1;
  int step = 0;
  if (!read_field_integer(text, step)) return;
  dr.plot_3d_lines = step > 0;
  if (step > points) step = points - 1;  // P taken now
  dr.lines_3d_step = step;
}

void select_xy_line_value(curvidex_params& p, const std::string& axis) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  const bool horizontal = axis == "Y";
  const View_State& v = p.state.view;
  Shift_State& sh = p.state.shifts;
  const float lo = horizontal ? v.view_y_min : v.view_x_min, hi = horizontal ? v.view_y_max : v.view_x_max;
  float& value = horizontal ? sh.y_line_value : sh.x_line_value;
  bool& shown = horizontal ? sh.y_line_shown : sh.x_line_shown;
  const char* title = horizontal ? "Draw horizontal line:" : "Draw vertical line:";
  if (!load_dialog_titled(xy_line_dialog_id, title)) return;
  const std::string label = "Enter " + std::string(horizontal ? "Y" : "X") + " value (" + field_text(lo) + " - " +
                            field_text(hi) + ") : ";
  gui::dialog_put_string(1, trimmed(label.substr(0, 32)));
  gui::dialog_put_string(2, field_text(value));
  gui::dialog_put_string(3, horizontal ? "Draw horizontal line" : "Draw vertical line");
  gui::dialog_put_check_box(3, shown ? 1 : 0);
  const int button = gui::dialog_show();
  std::string text;
  int box = 0;
  gui::dialog_get_string(2, text);
  gui::dialog_get_check_box(3, box);
  gui::dialog_unload(xy_line_dialog_id);
  if (trimmed(text).empty()) text = "0.0";
  if (button != 4) return;
  float x = 0.0f;
  if (!read_field_real(text, x)) return;
  value = x;  // stored as typed, in the plot or not
  if (!(x >= lo && x <= hi)) {
    // Not accepted: the line keeps its switch; a box says why.
    dialog_refusal(p, " ! The value lies outside the plot (" + field_text(lo) + " - " + field_text(hi) + ") !");
    return;
  }
  shown = box != 0;
  d.dialog_accepted = 1;
}

}  // namespace curvidex_classic
