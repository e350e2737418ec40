/*
 * Reads the frame's settings into dialog fields, waits for a button and writes them back on OK.
 * The width dialog is loaded by number, and its text must be fetched before the unload. The
 * features dialog is assembled in code: its items point at local arrays, so the settings stay
 * untouched until OK copies the arrays back. Both clear dialog_accepted on entry and set it to 1
 * at the end of an OK, which is how a caller tells the outcomes apart.
 */
#include "curvidex_frame_dialogs.h"

#include <algorithm>
#include <array>
#include <string>

namespace curvidex_classic {

namespace gui = korv::gui;

// Items count from 1 and a value follows its bar directly, so k is the bar's own item number: bar
// 5 writes to item 6.
void horiz_scroll_proc(const gui::ItemDialog& dialog, int k, int position) {
  gui::item_dialog_put(dialog, k + 1, fixed_integer(position, 4));
}

void dialog_box_frame_width(curvidex_params& p, Plot_Settings_Type& s) {
  Dialog_State& d = p.dialogs;
  Plot_Redraw_State& r = p.plot;
  d.dialog_accepted = 0;
  if (!gui::dialog_load(frame_width_dialog_id)) return;
  // The kit keeps the typed width within 0.2 .. 0.8 (its range message).
  gui::dialog_put_real(2, r.frame_width, "(f4.2)");
  const int button = gui::dialog_show();
  std::string text;
  gui::dialog_get_string(2, text);
  gui::dialog_unload(frame_width_dialog_id);
  // A blank text becomes a readable number here; otherwise the outcome would rest on how
  // read_field_real treats blanks.
  if (trimmed(text).empty()) text = "0.0";
  if (button == 3) {
    float w = 0.0f;
    // An unreadable text leaves at once: dialog_accepted stays 0, the legend is not moved and
    // nothing is logged.
    if (!read_field_real(text, w)) return;
    // A blank field reads 0.0 and changes nothing; a typed width is within
    // the range as the kit keeps it.
    if (w != 0.0f) {
      w = std::clamp(w, 0.2f, 0.8f);
      s.frame_width = w;
      // The frame stays centred on 0.5: a width of 0.45 gives 0.275 and 0.725.
      r.frame_left = 0.5f - 0.5f * w, r.frame_right = 0.5f + 0.5f * w;
    }
    d.dialog_accepted = 1;
  }
  // After OK and after Cancel: the Y legend 0.08 to the left of the frame.
  s.y_legend_position.x = r.frame_left - 0.08f;
  dialog_log(p, "     . frame width = " + fixed_real(s.frame_width, 6, 3));
}

void dialog_box_frame_features(curvidex_params& p, Plot_Settings_Type& s) {
  Dialog_State& d = p.dialogs;
  View_State& v = p.state.view;
  d.dialog_accepted = 0;
  // Ties a row's caption and log text to its setting through a member pointer, so one loop builds,
  // stores and logs all the rows. A new row also needs the array sizes, the loop bounds and the
  // places below changed.
  struct Row {
    const char* caption;
    const char* log;
    int Plot_Settings_Type::* field;
  };
  static const Row rows[9] = {
      {"Frame line thickness:", "Frame line thickness   : ", &Plot_Settings_Type::frame_line_thickness},
      {"Major X tics thickness:", "Major X tics thickness : ", &Plot_Settings_Type::major_x_tics_thickness},
      {"Major Y tics thickness:", "Major Y tics thickness : ", &Plot_Settings_Type::major_y_tics_thickness},
      {"Minor X tics thickness:", "Minor X tics thickness : ", &Plot_Settings_Type::minor_x_tics_thickness},
      {"Minor Y tics thickness:", "Minor Y tics thickness : ", &Plot_Settings_Type::minor_y_tics_thickness},
      {"Major X tics length:", "Major X tics length    : ", &Plot_Settings_Type::major_x_tics_length},
      {"Major Y tics length:", "Major Y tics length    : ", &Plot_Settings_Type::major_y_tics_length},
      {"Minor X tics length:", "Minor X tics length    : ", &Plot_Settings_Type::minor_x_tics_length},
      {"Minor Y tics length:", "Minor Y tics length    : ", &Plot_Settings_Type::minor_y_tics_length},
  };
  bool View_State::* const sides[4] = {&View_State::frame_bottom_line, &View_State::frame_top_line,
                                       &View_State::frame_left_line, &View_State::frame_right_line};
  const char* side_captions[4] = {"Draw down X line", "Draw up X line", "Draw left Y line", "Draw right Y line"};
  const char* side_logs[4] = {"Draw down  X line    : ", "Draw up    X line    : ", "Draw left  Y line    : ",
                              "Draw right Y line    : "};
  // Working copies that the items point to; they must outlive item_dialog_run.
  std::array<int, 9> bars{};
  std::array<int, 4> boxes{};
  // Placed in dialog units, 160 wide: nine rows of a label, a bar and its
  // value 11 apart from y = 10, the four sides' boxes from y = 120, the
  // buttons at y = 175.
  const auto place = [](gui::DialogItem& i, int x, int y, int width, int height) {
    i.x = x, i.y = y, i.width = width, i.height = height;
  };
  gui::ItemDialog dlg;
  dlg.caption = "Select frame features:";
  dlg.width = 160;
  for (size_t k = 0; k < 9; ++k) {
    // A setting outside 0 .. 9 is shown at the nearer bound, and OK stores that bound: 12 becomes
    // 9.
    bars[k] = std::clamp(s.*(rows[k].field), 0, 9);
    gui::DialogItem label, bar, value;
    const int y = 10 + 11 * static_cast<int>(k);
    place(label, 5, y, 78, 10);
    place(bar, 85, y, 50, 10);
    place(value, 140, y, 15, 10);
    label.caption = rows[k].caption;
    bar.kind = gui::ItemKind::ScrollBar;
    bar.integer = &bars[k];
    bar.minimum = 0, bar.maximum = 9, bar.step = 1;
    // Row k owns items 3k + 1 (label), 3k + 2 (bar) and 3k + 3 (value); row 6 has its bar at 20
    // and its value at 21. The order of the insert below must match.
    const int item = static_cast<int>(3 * k + 2);
    // The dialog is captured by reference because the callback runs while it is open; item is
    // copied, as it ends with this pass of the loop.
    bar.moved = [&dlg, item](int position) { horiz_scroll_proc(dlg, item, position); };
    value.caption = fixed_integer(bars[k], 4);
    dlg.items.insert(dlg.items.end(), {label, bar, value});
  }
  for (size_t k = 0; k < 4; ++k) {
    boxes[k] = v.*(sides[k]) ? 1 : 0;
    gui::DialogItem box;
    box.kind = gui::ItemKind::Check;
    box.caption = side_captions[k];
    box.integer = &boxes[k];
    place(box, 5, 120 + 11 * static_cast<int>(k), 150, 10);
    dlg.items.push_back(box);
  }
  gui::DialogItem ok, cancel;
  ok.kind = cancel.kind = gui::ItemKind::Button;
  ok.caption = "OK", ok.code = 1;
  cancel.caption = "Cancel", cancel.code = 2;
  place(ok, 25, 175, 40, 14);
  place(cancel, 75, 175, 40, 14);
  dlg.items.insert(dlg.items.end(), {ok, cancel});
  in_dialog_font(p, dlg);
  // The run returns the code of the button pressed, and 1 is the code given to OK above.
  if (gui::item_dialog_run(dlg) == 1) {
    for (size_t k = 0; k < 9; ++k) s.*(rows[k].field) = bars[k];
    for (size_t k = 0; k < 4; ++k) v.*(sides[k]) = boxes[k] != 0;
    d.dialog_accepted = 1;
  }
  // The lines below read the settings rather than the bars, so after Cancel they show the values
  // still in force.
  if (!p.state.dirs.log_enabled) return;
  dialog_log(p, "> New frame features:");
  const std::string pad(5, ' ');
  for (const Row& r : rows) dialog_log(p, pad + r.log + fixed_integer(s.*(r.field), 4));
  for (size_t k = 0; k < 4; ++k) dialog_log(p, pad + side_logs[k] + (v.*(sides[k]) ? "yes" : "no"));
}

}  // namespace curvidex_classic
