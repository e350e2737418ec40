/*
 * Runs the modeless box shown during reading and the modal dialogs that settle which points enter
 * the linear fit. The reading box's id lives in p.dialogs.reading_box, with 0 for no box, and
 * opening one goes through the close function first. The point choice builds its record from the
 * point count, shows it and turns the ticks into the 0/1 flags of p.store.fit_point.
 */
#include "curvidex_fit_point_dialogs.h"

#include <algorithm>
#include <vector>

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The open box's items: the kit keeps the record while the box is shown,
// and there is one reading box at a time.
gui::ItemDialog& reading_box_record() {
  static gui::ItemDialog d;
  return d;
}

}  // namespace

void close_reading_data_box(curvidex_params& p) {
  // Another item dialog may have become the open one since, so the box is closed only while its id
  // is still the current one.
  if (p.dialogs.reading_box != 0 && gui::item_dialog_modeless() == p.dialogs.reading_box) gui::item_dialog_close();
  p.dialogs.reading_box = 0;
}

void create_reading_data_box(curvidex_params& p, const std::string& mode, const std::string& path) {
  close_reading_data_box(p);
  // Only the prefix counts. An unknown mode opens nothing, but the earlier box is already closed
  // by then.
  const bool read = mode.compare(0, 4, "read") == 0;
  if (!read && mode.compare(0, 7, "process") != 0) return;
  gui::ItemDialog& d = reading_box_record();
  // The record is static, so without this reset the label of the previous box would stay in items.
  d = gui::ItemDialog{};
  d.caption = trimmed(path) + ":";
  d.width = 250;
  d.left = 0.4f, d.top = 0.5f;  // where the reading box's anchor stands
  gui::DialogItem label;
  label.caption = read ? "Curvidex is reading the data" : "Processing data for plot. Please wait ...";
  label.width = read ? 130 : 200;
  d.items.push_back(label);
  in_dialog_font(p, d);
  const int id = gui::item_dialog_open(d);
  p.dialogs.reading_box = id > 0 ? id : 0;
}

int fit_all_points_dialog_box(curvidex_params&) {
  if (!gui::dialog_load(fit_all_points_dialog_id)) return 0;
  const int button = gui::dialog_show();
  gui::dialog_unload(fit_all_points_dialog_id);
  return button == 1 ? 1 : 0;
}

gui::DialogRecord fit_points_record(const curvidex_params& p, int n) {
  gui::DialogRecord d;
  d.id = fit_points_dialog_id;
  d.caption = "Select points for the linear fit";
  // n - 1 keeps a full column from starting another: 20 points give 19 / 20 + 1 = 1 column, 21
  // give 2, and 0 still gives 1.
  const int columns = std::max(n - 1, 0) / 20 + 1;
  for (int i = 1; i <= n; ++i) {
    gui::Control c;
    c.id = i;
    c.kind = gui::ControlKind::CheckBox;
    const std::string reflection = i <= p.store.H_ref.size() ? trimmed(p.store.H_ref(i).index_text) : std::string();
    c.text = trimmed(fixed_integer(i, 3) + ": " + reflection);
    c.state = 1;
    c.x = 10 + 100 * ((i - 1) / 20), c.y = 10 * ((i - 1) % 20 + 1), c.width = 100, c.height = 10;
    d.controls.push_back(c);
  }
  const int x = 10 + 100 * (columns - 1), y = 10 * (std::max(n - 1, 0) % 20 + 1) + 15;
  append_ok_cancel(d, n + 1, x, y);
  d.width = 150 * columns;
  d.height = y + 22;
  in_dialog_font(p, d);
  return d;
}

bool fit_points_dialog_box(curvidex_params& p) {
  const int pattern = first_drawn_pattern(p);
  if (pattern < 1) return false;
  const int n = p.store.nombre_de_points(pattern);
  if (n < 1 || !gui::dialog_load(fit_points_record(p, n))) return false;
  // One flag a point, every point selected at each opening: Cancel keeps
  // them all.
  if (p.store.fit_point.size() < n) p.store.fit_point = Array1<int>(n, 1);
  for (int i = 1; i <= n; ++i) p.store.fit_point(i) = 1;
  const int button = gui::dialog_show();
  // Sized n + 1 so that the index equals the check box id; element 0 is unused.
  std::vector<int> ticked(size_t(n) + 1, 1);
  for (int i = 1; i <= n; ++i) gui::dialog_get_check_box(i, ticked[size_t(i)]);
  gui::dialog_unload(fit_points_dialog_id);
  // The ticks are read before the unload but reach fit_point only on OK, whose id n + 1 follows
  // the last check box.
  if (button != n + 1) return false;
  for (int i = 1; i <= n; ++i) p.store.fit_point(i) = ticked[size_t(i)] != 0 ? 1 : 0;
  return true;
}

}  // namespace curvidex_classic
