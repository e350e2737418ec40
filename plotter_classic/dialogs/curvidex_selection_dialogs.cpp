/*
 * Runs the dialogs that choose columns, sections, counters and a file-name pattern, and stores
 * their answers in the parameters. The count-sized dialogs derive n from nb_item, build a record
 * whose control ids are computed from the pattern number, and read the boxes back by the same
 * formula, so layout and reading must change together. The section and counter dialogs instead
 * fill in a fixed record through boxes_record and show it with boxes_at_ok. The section dialog
 * also leaves section_to_plot, from which the counter dialog takes its ten patterns.
 */
#include "curvidex_selection_dialogs.h"

#include <algorithm>
#include <vector>

#include "curvidex_select_files_dialogs.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

gui::Control control(int id, gui::ControlKind kind, const std::string& text, int x, int y, int width) {
  gui::Control c;
  c.id = id;
  c.kind = kind;
  c.text = text;
  c.x = x, c.y = y, c.width = width, c.height = 10;
  return c;
}

// "section  3", "counter 12": the word and the number in two places.
std::string numbered(const char* word, int k) { return std::string(word) + fixed_integer(k, 2); }

int count_set(const Array1<int>& flags, int first, int last) {
  int n = 0;
  for (int i = first; i <= last; ++i) n += flags(i) != 0 ? 1 : 0;
  return n;
}

// Shows a dialog of check boxes 1 .. count with OK count + 1; the states
// read back (by box, 1 .. count) whatever the button; true on OK.
bool boxes_at_ok(const gui::DialogRecord& d, int count, std::vector<int>& ticked) {
  // When the load fails ticked is left as it was, so callers use it only after a true result.
  if (!gui::dialog_load(d)) return false;
  const int button = gui::dialog_show();
  ticked.assign(size_t(count) + 1, 0);
  for (int i = 1; i <= count; ++i) gui::dialog_get_check_box(i, ticked[size_t(i)]);
  gui::dialog_unload(d.id);
  return button == count + 1;
}

// A fixed dialog of count check boxes (its resource entry) with the texts
// and states given.
gui::DialogRecord boxes_record(int id, const std::vector<std::string>& texts, const std::vector<int>& states) {
  const gui::DialogRecord* r = gui::dialog_load(id) ? gui::find_dialog(id) : nullptr;
  // The record is copied, so the texts and states set below go to the copy that boxes_at_ok loads.
  // Without a resource entry the copy has an id but no controls.
  gui::DialogRecord d = r ? *r : gui::DialogRecord{};
  d.id = id;
  for (gui::Control& c : d.controls)
    if (c.id >= 1 && c.id <= int(texts.size())) {
      // Box ids count from 1 and the vectors from 0; states must be at least as long as texts.
      c.text = texts[size_t(c.id - 1)];
      c.state = states[size_t(c.id - 1)];
    }
  return d;
}

// Shows the column dialog; the box states read back at OK (kept for the
// next opening); true on OK.
bool columns_at_ok(curvidex_params& p, gui::DialogRecord d, int n, bool with_x, int nb_item) {
  Dialog_State& g = p.dialogs;
  // These ids mirror save_columns_record. With X, pattern 1 has label 2, X box 3 and Y box 4, and
  // pattern 2 has 5, 6 and 7; without X, pattern 1 has label 2 and Y box 3, and pattern 2 has 4
  // and 5.
  const int step = with_x ? 3 : 2;
  const int x_box = 3, y_box = with_x ? 4 : 3;
  // Built anew when the item count changes: the states of the build are
  // kept until an OK changes them.
  if (nb_item != g.column_dialog_nb_item || int(g.column_y_boxes.size()) != n + 1 ||
      int(g.column_x_boxes.size()) != n + 1) {
    // Both save dialogs share these vectors, so the item count alone does not identify the build:
    // nb_item 9 means two patterns with X and Y, or three with Y only. The size test tells them
    // apart.
    g.column_x_boxes.assign(size_t(n) + 1, 0);
    g.column_y_boxes.assign(size_t(n) + 1, 0);
    for (const gui::Control& c : d.controls)
      for (int i = 1; i <= n; ++i) {
        if (with_x && c.id == x_box + step * (i - 1)) g.column_x_boxes[size_t(i)] = c.state;
        if (c.id == y_box + step * (i - 1)) g.column_y_boxes[size_t(i)] = c.state;
      }
  }
  for (gui::Control& c : d.controls)
    for (int i = 1; i <= n; ++i) {
      // The remembered states replace those the record took from the drawn flags; right after a
      // rebuild the two are equal.
      if (with_x && c.id == x_box + step * (i - 1)) c.state = g.column_x_boxes[size_t(i)];
      if (c.id == y_box + step * (i - 1)) c.state = g.column_y_boxes[size_t(i)];
    }
  g.column_dialog_nb_item = nb_item;
  if (!gui::dialog_load(d)) return false;
  const int button = gui::dialog_show();
  // OK has the id after the last box: for n = 4 with X it is 3 * 4 + 2 = 14. Another button leaves
  // the remembered states untouched.
  const bool ok = button == step * n + 2;
  if (ok)
    for (int i = 1; i <= n; ++i) {
      if (with_x) gui::dialog_get_check_box(x_box + step * (i - 1), g.column_x_boxes[size_t(i)]);
      gui::dialog_get_check_box(y_box + step * (i - 1), g.column_y_boxes[size_t(i)]);
    }
  gui::dialog_unload(d.id);
  return ok;
}

}  // namespace

// Pattern i has box 2i - 1 and label 2i, so pattern 21 has ids 41 and 42 and starts the second
// column at x = 110, y = 10.
gui::DialogRecord select_columns_record(const curvidex_params& p, int n) {
  gui::DialogRecord d;
  d.id = select_columns_dialog_id;
  d.caption = "Select columns to plot -";
  const int columns = (n - 1) / 20 + 1;
  for (int i = 1; i <= n; ++i) {
    const int col = (i - 1) / 20, y = 10 * ((i - 1) % 20 + 1);
    gui::Control box = control(2 * i - 1, gui::ControlKind::CheckBox, "", 10 + 100 * col, y, 10);
    box.state = p.store.trace_pattern(i) != 0 ? 1 : 0;
    d.controls.push_back(box);
    d.controls.push_back(control(2 * i, gui::ControlKind::Label, trimmed(pattern_label(p, i)).substr(0, 128),
                                 20 + 100 * col, y, 170));
  }
  // For n = 25 the last row is the fifth, so the buttons stand at y = 50 + 15 = 65 and the height
  // is 87.
  const int y = 10 * ((n - 1) % 20 + 1) + 15;
  append_ok_cancel(d, 2 * n + 1, 20 + 100 * (columns - 1), y);
  d.width = 200 * columns;
  d.height = y + 22;
  in_dialog_font(p, d);
  return d;
}

void dialog_box_select_files(curvidex_params& p, int nb_item) {
  const int n = (nb_item - 2) / 2;
  // The division drops a remainder, so nb_item is rebuilt from n to refuse odd counts: 9 gives n =
  // 3, but 2 * 3 + 2 is 8.
  if (n < 1 || n > 80 || nb_item != 2 * n + 2 || n > listed_patterns(p)) return;
  if (!gui::dialog_load(select_columns_record(p, n))) return;
  const int button = gui::dialog_show();
  std::vector<int> ticked(size_t(n) + 1, 0);
  for (int i = 1; i <= n; ++i) gui::dialog_get_check_box(2 * i - 1, ticked[size_t(i)]);
  gui::dialog_unload(select_columns_dialog_id);
  apply_file_selection(p, n, button == 2 * n + 1, ticked, false);  // the columns keep the file's title
}

void new_dialog_box_select_files(curvidex_params& p, int nb_item) {
  const int n = nb_item - 2;
  if (n < 2 || n > listed_patterns(p)) return;
  // Called directly because dialob_box_select_files_nb_item refuses an nb_item above 28.
  select_files_shown(p, n);
}

void dialog_box_select_sections(curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  Dialog_State& g = p.dialogs;
  int& chosen = p.state.modes.nb_selected_sections;
  std::vector<std::string> texts;
  for (int s = 1; s <= 7; ++s) texts.push_back(numbered("section ", s));
  // The boxes are set from the drawn sections at the first opening; later
  // openings show them as the last OK left them.
  std::vector<int>& states = g.section_box_states;
  if (states.empty())
    for (int s = 1; s <= 7; ++s) states.push_back(st.trace_section(s) != 0);
  std::vector<int> ticked;
  if (boxes_at_ok(boxes_record(sections_dialog_id, texts, states), 7, ticked)) {
    // The remembered boxes change only on OK, so a cancelled edit is not shown at the next
    // opening.
    for (int s = 1; s <= 7; ++s) states[size_t(s - 1)] = ticked[size_t(s)] != 0;
    int count = 0;
    for (int s = 1; s <= 7; ++s) {
      const int on = ticked[size_t(s)] != 0 ? 1 : 0;
      count += on;
      st.trace_section(s) = on;
      // Section 3 sets patterns 21 to 30; the upper bound stops at the size of the store when the
      // last section is only partly there.
      for (int k = 10 * (s - 1) + 1; k <= std::min(10 * s, st.trace_pattern.size()); ++k) st.trace_pattern(k) = on;
    }
    // An OK with no section ticked clears the flags but keeps the earlier number, which picks the
    // title's form below.
    if (count > 0) chosen = count;
  }
  // The title names the sections drawn.
  if (chosen == 1) {
    // The title is rebuilt after Cancel too, from the flags as they stand. If no flag is set,
    // section_to_plot keeps its value.
    for (int s = 1; s <= 7; ++s)
      if (st.trace_section(s) != 0) {
        g.section_to_plot = s;
        break;
      }
    p.state.legends.main_title = "Section no: " + fixed_integer(g.section_to_plot, 2);
    p.state.drawing.write_filenames = true;
  } else if (chosen == 7) {
    p.state.legends.main_title.clear();
  } else {
    // None set: the list of the opening before.
    if (count_set(st.trace_section, 1, 7) > 0) {
      // Sections 1, 3 and 7 give the list "1,3,7" and the title "Sections no: 1,3,7".
      std::string list;
      for (int s = 1; s <= 7; ++s)
        if (st.trace_section(s) != 0) list += (list.empty() ? "" : ",") + std::to_string(s);
      g.sections_list = list.substr(0, 32);
    }
    p.state.legends.main_title = "Sections no: " + g.sections_list;
  }
}

void dialog_box_select_detecteurs(curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  // The clamp keeps the first index within the seven sections: section 3 gives first = 20 and the
  // counters 21 to 30.
  const int s = std::clamp(p.dialogs.section_to_plot, 1, 7);
  const int first = 10 * (s - 1);
  p.state.selection.nb_files_on_screen = 0;
  // All ten flags are indexed below, so the section must fit the store completely.
  if (first + 10 > st.trace_pattern.size()) return;
  // The counters of the section marked now.
  std::vector<std::string> texts;
  std::vector<int> states;
  for (int k = 1; k <= 10; ++k) texts.push_back(numbered("counter ", first + k)), states.push_back(st.trace_pattern(first + k) != 0);
  std::vector<int> ticked;
  if (!boxes_at_ok(boxes_record(detectors_dialog_id, texts, states), 10, ticked)) return;
  int drawn = 0;
  for (int k = 1; k <= 10; ++k) {
    st.trace_pattern(first + k) = ticked[size_t(k)] != 0 ? 1 : 0;
    drawn += st.trace_pattern(first + k);
  }
  p.state.selection.nb_files_on_screen = drawn;
}

// Each pattern takes step consecutive ids from 2 on, its label first and then its boxes; id 1 is
// the heading. With X, both boxes of a pattern start from its one drawn flag.
gui::DialogRecord save_columns_record(const curvidex_params& p, int n, bool with_x) {
  gui::DialogRecord d;
  d.id = save_columns_dialog_id;
  d.caption = with_x ? "Select X and Y columns to save:" : "Select Y columns to save:";
  const int step = with_x ? 3 : 2;
  const int columns = (n - 1) / 20 + 1;
  d.controls.push_back(control(1, gui::ControlKind::Label, with_x ? "X    Y" : "Y", 85, 10, 100));
  for (int i = 1; i <= n; ++i) {
    const int col = (i - 1) / 20, y = 20 + 10 * ((i - 1) % 20);
    const int first = step * (i - 1) + 2;
    d.controls.push_back(
        control(first, gui::ControlKind::Label, pattern_label(p, i).substr(0, 22), 10 + 100 * col, y, 100));
    for (int b = 1; b < step; ++b) {
      gui::Control box = control(first + b, gui::ControlKind::CheckBox, "", 75 + 10 * b + 100 * col, y, 10);
      box.state = p.store.trace_pattern(i) != 0 ? 1 : 0;
      d.controls.push_back(box);
    }
  }
  // For n = 20 the last row is at y = 210 and the buttons at 230; with X, OK is then 62.
  const int y = 20 + 10 * ((n - 1) % 20) + 20;
  append_ok_cancel(d, step * n + 2, 10 + 100 * (columns - 1), y);
  d.width = 100 * columns + 100;
  d.height = y + 22;
  in_dialog_font(p, d);
  return d;
}

void save_colonnes_dialog_box(curvidex_params& p, int nb_item, Array1<int>& x_columns, Array1<int>& y_columns) {
  Dialog_State& g = p.dialogs;
  // Cleared first, so every early return below counts as not accepted.
  g.dialog_accepted = 0;
  const int n = (nb_item - 3) / 3;
  // The writer's patterns: those listed and the computed one.
  if (n < 1 || nb_item != 3 * n + 3 || n > p.store.nombre_de_points.size() || x_columns.size() < n ||
      y_columns.size() < n)
    return;
  if (!columns_at_ok(p, save_columns_record(p, n, true), n, true, nb_item)) return;
  int ticked = 0;
  for (int i = 1; i <= n; ++i) ticked += g.column_x_boxes[size_t(i)] + g.column_y_boxes[size_t(i)];
  // An empty choice clears the caller's flags, whereas Cancel leaves them as they were. The empty
  // boxes were already remembered by columns_at_ok and are offered again.
  if (ticked == 0) {
    dialog_message(p, "! No selected column !");
    for (int i = 1; i <= n; ++i) x_columns(i) = y_columns(i) = 0;
    return;
  }
  for (int i = 1; i <= n; ++i) x_columns(i) = g.column_x_boxes[size_t(i)] != 0, y_columns(i) = g.column_y_boxes[size_t(i)] != 0;
  g.dialog_accepted = 1;
}

void save_colonnes_yy_dialog_box(curvidex_params& p, int nb_item, Array1<int>& y_columns) {
  Dialog_State& g = p.dialogs;
  g.dialog_accepted = 0;
  // Two ids a pattern plus the heading and the two buttons: nb_item 11 gives n = 4, while 10 gives
  // n = 3 and fails the check, as 2 * 3 + 3 is 9.
  const int n = (nb_item - 3) / 2;
  if (n < 1 || nb_item != 2 * n + 3 || n > p.store.nombre_de_points.size() || y_columns.size() < n) return;
  if (!columns_at_ok(p, save_columns_record(p, n, false), n, false, nb_item)) return;
  int ticked = 0;
  for (int i = 1; i <= n; ++i) ticked += g.column_y_boxes[size_t(i)];
  if (ticked == 0) {
    dialog_message(p, "! No selected column !");
    for (int i = 1; i <= n; ++i) y_columns(i) = 0;
    return;
  }
  for (int i = 1; i <= n; ++i) y_columns(i) = g.column_y_boxes[size_t(i)] != 0;
  g.dialog_accepted = 1;
}

// The caller's extension is the text first offered and is replaced only at the end, so a false
// result leaves it unchanged.
bool get_extension_box(curvidex_params& p, std::string& extension) {
  p.state.command.read_ok = false;
  if (!gui::dialog_load(extension_dialog_id)) return false;
  gui::dialog_put_string(2, trimmed(extension));
  const int button = gui::dialog_show();
  std::string text;
  gui::dialog_get_string(2, text);
  gui::dialog_unload(extension_dialog_id);
  if (button != 3) return false;
  // The first word as a free-format read takes it: leading blanks skipped,
  // ended by a blank, comma or slash; a quoted one whole.
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  std::string word;
  if (text[at] == '\'' || text[at] == '"') {
    // Without a closing quote the word runs to the end of the text.
    const size_t end = text.find(text[at], at + 1);
    word = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  } else {
    // With no separator found the length is far larger than the text, and substr stops at its end.
    // A text that starts with a comma gives an empty word, refused below.
    word = text.substr(at, text.find_first_of(" ,/", at) - at);
  }
  // Cuts at the first semicolon or after 16 characters, whichever comes first: a quoted "dat;xy"
  // leaves "dat". With no semicolon, find gives npos and the 16 applies.
  word = word.substr(0, std::min(word.find(';'), size_t(16)));
  if (word.empty()) return false;
  // The extension names the buffer file (data_EXT.buf): a quoted one with a
  // folder separator would write it outside the current folder.
  if (word.find('/') != std::string::npos) {
    dialog_refusal(p, " ! A files extension cannot hold a / !");
    return false;
  }
  // "dat" and ".dat" both become "*.dat", and "*.dat" stays as it is. The prefix comes after the
  // cut, so the result can reach 18 characters.
  if (word[0] == '.')
    word = "*" + word;
  else if (word.rfind("*.", 0) != 0)
    word = "*." + word;
  extension = word;
  p.state.command.read_ok = true;
  return true;
}

}  // namespace curvidex_classic
