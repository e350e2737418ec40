/*
 * Edits the graduation counts, the grid switches and the switches for writing the numbers, then
 * asks for a redraw through the hook if one is set. The counts dialog is built afresh at each call
 * from the current settings. The two check-box dialogs share two_boxes and work on box values kept
 * in Dialog_State, which are copied to the settings on OK alone.
 */
#include "curvidex_graduation_dialogs.h"

#include <algorithm>
#include <array>
#include <string>

#include "curvidex_frame_dialogs.h"
#include "korv_gui.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// The two check boxes of a dialog built once (items 1 and 2, OK item 3):
// shown as kept, read back on OK.  True on OK.
bool two_boxes(int id, int& first, int& second) {
  if (!gui::dialog_load(id)) return false;
  gui::dialog_put_check_box(1, first);
  gui::dialog_put_check_box(2, second);
  const int button = gui::dialog_show();
  // Local copies keep the caller's boxes as they were unless OK is pressed; the fields are read
  // before the unload.
  int a = first, b = second;
  if (button == 3) {
    gui::dialog_get_check_box(1, a);
    gui::dialog_get_check_box(2, b);
  }
  gui::dialog_unload(id);
  if (button != 3) return false;
  first = a, second = b;
  return true;
}

}  // namespace

void dialog_box_graduations(curvidex_params& p, Plot_Settings_Type& s, const Dialog_Hooks& h) {
  View_State& v = p.state.view;
  // An automatic axis shows 0 whatever count is stored, so pressing OK without touching its bar
  // keeps it automatic.
  std::array<int, 4> bars = {v.auto_x_intervals ? 0 : s.x_major_intervals, v.auto_y_intervals ? 0 : s.y_major_intervals,
                             s.x_minor_intervals, s.y_minor_intervals};
  const char* captions[4] = {"Number of major X intervals: ", "Number of major Y intervals: ",
                             "Number of minor X intervals: ", "Number of minor Y intervals: "};
  // 160 units wide: rows at y 10, 21, 32, 43, each a text at x 5, a bar
  // of 0 to 10 at x 85 (50 wide) and its value at x 140; OK at (25, 65),
  // Cancel at (75, 65).
  gui::ItemDialog d;
  d.caption = "Select numbers of X and Y graduations:";
  d.width = 160;
  // A count above 10 set elsewhere (the zoom dialog) comes back unchanged
  // from a bar that was not moved.
  const std::array<int, 4> initial = bars;
  // Set by the bars' callbacks, which hold this array by reference while the dialog runs.
  std::array<bool, 4> moved = {false, false, false, false};
  for (size_t k = 0; k < bars.size(); ++k) {
    const int y = 10 + 11 * static_cast<int>(k);
    gui::DialogItem label, bar, value;
    label.caption = captions[k];
    label.x = 5, label.y = y, label.width = 80, label.height = 10;
    bar.kind = gui::ItemKind::ScrollBar;
    bar.integer = &bars[k];
    bar.minimum = 0;
    bar.maximum = 10;
    bar.step = 1;
    bar.x = 85, bar.y = y, bar.width = 50, bar.height = 10;
    // Row k's value is item 3k + 3. horiz_scroll_proc expects the bar's number and adds 1 itself,
    // hence the value_item - 1 below: row 1 passes 5 and item 6 is rewritten.
    const int value_item = static_cast<int>(3 * k + 3);
    bar.moved = [&d, &moved, k, value_item](int position) {
      moved[k] = true;
      horiz_scroll_proc(d, value_item - 1, position);
    };
    value.caption = std::to_string(bars[k]);
    value.x = 140, value.y = y, value.width = 15, value.height = 10;
    d.items.insert(d.items.end(), {label, bar, value});
  }
  gui::DialogItem ok, cancel;
  ok.kind = cancel.kind = gui::ItemKind::Button;
  ok.caption = "OK", ok.code = 1;
  cancel.caption = "Cancel", cancel.code = 2;
  ok.x = 25, cancel.x = 75, ok.y = cancel.y = 65;
  ok.width = cancel.width = 40, ok.height = cancel.height = 14;
  d.items.insert(d.items.end(), {ok, cancel});
  in_dialog_font(p, d);
  if (gui::item_dialog_run(d) == 1) {
    for (size_t k = 0; k < bars.size(); ++k)
      if (!moved[k]) bars[k] = initial[k];
    // For an automatic axis this replaces the stored major count by 0: a hidden 6 becomes 0 on OK,
    // but survives Cancel.
    s.x_major_intervals = bars[0], s.y_major_intervals = bars[1];
    s.x_minor_intervals = bars[2], s.y_minor_intervals = bars[3];
    // The automatic flag is held in both the view and the plot settings; the two are set together
    // so that they agree.
    v.auto_x_intervals = s.auto_x_major_intervals = bars[0] == 0;
    v.auto_y_intervals = s.auto_y_major_intervals = bars[1] == 0;
    if (h.redraw) h.redraw(p);
  }
  // Logged from the settings, so after Cancel an automatic axis may show its stored count, not the
  // 0 seen on its bar.
  dialog_log(p, "> Number of major X and Y intervals: " + fixed_integer(s.x_major_intervals, 3) +
                    fixed_integer(s.y_major_intervals, 3));
  dialog_log(p, "> Number of minor X and Y intervals: " + fixed_integer(s.x_minor_intervals, 3) +
                    fixed_integer(s.y_minor_intervals, 3));
}

void dialog_box_grille(curvidex_params& p, Plot_Settings_Type& s, const Dialog_Hooks& h) {
  Dialog_State& d = p.dialogs;
  if (!d.grid_built) {
    // Set before the dialog is loaded, so a Cancel at the first opening also counts: the boxes are
    // not taken from the settings again.
    d.grid_built = true;
    d.grid_box_x = s.x_grid ? 1 : 0;
    d.grid_box_y = s.y_grid ? 1 : 0;
  }
  if (!two_boxes(grid_dialog_id, d.grid_box_x, d.grid_box_y)) return;
  // Both switches are overwritten from the boxes. A grid switched off elsewhere since the last OK
  // therefore comes back if its box is still ticked.
  s.x_grid = d.grid_box_x != 0;
  s.y_grid = d.grid_box_y != 0;
  if (h.redraw) h.redraw(p);
}

void dialog_box_write_grad(curvidex_params& p, const Dialog_Hooks& h) {
  Dialog_State& d = p.dialogs;
  if (!d.write_grad_built) {
    d.write_grad_built = true;
    // The boxes start ticked without looking at the current switches, so a first OK with nothing
    // changed turns both on.
    d.write_x_box = d.write_y_box = 1;
  }
  if (!two_boxes(write_grad_dialog_id, d.write_x_box, d.write_y_box)) return;
  p.state.drawing.write_x_graduations = d.write_x_box != 0;
  p.state.drawing.write_y_graduations = d.write_y_box != 0;
  if (h.redraw) h.redraw(p);
}

}  // namespace curvidex_classic
