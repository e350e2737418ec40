/*
 * Lets the user tick which listed patterns are drawn and turns the answer into drawn flags, a
 * count and a selected pattern. The store's trace_pattern flags set the boxes in
 * select_files_record; select_files_shown reads them back into a vector indexed from 1, and
 * apply_file_selection writes the result to the shared state. The box ids equal the pattern
 * numbers, which ties the layout to the reading.
 */
#include "curvidex_select_files_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace curvidex_classic {

namespace gui = korv::gui;

gui::DialogRecord select_files_record(const curvidex_params& p, int n) {
  gui::DialogRecord d;
  d.id = select_files_dialog_id;
  d.caption = p.readers.multi_column_read ? "Select columns to plot -" : "Select files to plot -";
  const int columns = (n - 1) / 20 + 1;
  for (int i = 1; i <= n; ++i) {
    gui::Control c;
    c.id = i;
    c.kind = gui::ControlKind::CheckBox;
    c.text = trimmed(pattern_label(p, i)).substr(0, 128);
    c.state = p.store.trace_pattern(i) != 0 ? 1 : 0;
    c.x = 10 + 125 * ((i - 1) / 20), c.y = 11 * ((i - 1) % 20 + 1), c.width = 120, c.height = 10;
    d.controls.push_back(c);
  }
  // For n = 26 the last box is in row 6 of the second column, so OK goes to x = 135, y = 66 + 20 =
  // 86.
  const int x = 10 + 125 * (columns - 1), y = 11 * ((n - 1) % 20 + 1) + 20;
  append_ok_cancel(d, n + 1, x, y);
  d.width = 150 * columns;
  d.height = y + 22;
  in_dialog_font(p, d);
  return d;
}

void apply_file_selection(curvidex_params& p, int n, bool ok, const std::vector<int>& ticked, bool title) {
  Selection_State& sel = p.state.selection;
  p.state.command.dialog_ok = ok;
  if (ok) {
    int drawn = 0, first = 0;
    for (int i = 1; i <= n; ++i) {
      p.store.trace_pattern(i) = ticked[size_t(i)] != 0 ? 1 : 0;
      if (p.store.trace_pattern(i) == 0) continue;
      ++drawn;
      if (first == 0) first = i;
    }
    sel.nb_files_on_screen = drawn;
    // With no box ticked the count becomes 0 and the pattern selected before stays.
    if (first != 0) sel.selected_pattern = first;
  } else {
    // Cancel: the flags as they were, the count that of the loaded patterns
    // (the difference curve not counted).
    sel.nb_files_on_screen = sel.nb_patterns;
  }
  const int first = sel.selected_pattern;
  if (title && sel.nb_files_on_screen == 1 && !p.state.kind.seq_hkl_plot && first >= 1 &&
      first <= p.store.data_file_features.size())
    p.state.legends.main_title = p.store.data_file_features(first).short_name;
}

void select_files_shown(curvidex_params& p, int n) {
  if (n < 2 || !gui::dialog_load(select_files_record(p, n))) return;
  const int button = gui::dialog_show();
  std::vector<int> ticked(size_t(n) + 1, 0);
  for (int i = 1; i <= n; ++i) gui::dialog_get_check_box(i, ticked[size_t(i)]);
  gui::dialog_unload(select_files_dialog_id);
  apply_file_selection(p, n, button == n + 1, ticked);
}

void dialob_box_select_files_nb_item(curvidex_params& p, int nb_item) {
  if (nb_item < 4 || nb_item > 28) return;
  // An nb_item of 28 asks for 26 patterns; fewer listed ones lower n.
  select_files_shown(p, std::min(nb_item - 2, listed_patterns(p)));
}

}  // namespace curvidex_classic
