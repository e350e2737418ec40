/*
 * Formats fixed-width caption and row text, loads a dialog under a changed caption and tests
 * messages, controls and cells, keeping no state between calls: what is needed comes from the
 * arguments or the gui layer.
 */
#include "quillbox_dialog_support.h"

#include <cstdio>

#include "korv_text.h"

namespace quillbox {

namespace gui = korv::gui;

std::string Phase_Title_Field(int phase) {
  std::string n = std::to_string(phase);
  // Three or more characters become two stars, so the pad counts below cannot drop under zero and
  // wrap: 7 gives "Phase  7" and two blanks, 123 gives "Phase **" and two blanks.
  if (n.size() > 2) n = "**";
  std::string f = "Phase " + std::string(2 - n.size(), ' ') + n;
  return f + std::string(10 - f.size(), ' ');
}

std::string Pattern_Title_Field(int pattern) {
  const std::string n = pattern >= 0 && pattern <= 9 ? std::to_string(pattern) : "*";
  return "Pattern " + n + " ";
}

bool Load_Dialog_Captioned(int id, const std::string& caption) {
  const auto& dialogs = gui::resource_set().dialogs;
  const auto it = dialogs.find(id);
  if (it == dialogs.end()) return gui::dialog_load(id);
  // The caption goes into a copy, so the resource record keeps its own for the next load.
  gui::DialogRecord d = it->second;
  if (!caption.empty()) d.caption = caption;
  return gui::dialog_load(d);
}

std::string Row_Heading(const std::string& head, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%3d", n);
  return head + digits;
}

void Label_Grid_Rows(int grid, int n, const std::string& head) {
  gui::grid_rows(grid, n);
  for (int r = 1; r <= n; ++r) gui::grid_row_label(grid, r, Row_Heading(head, r));
}

bool Touches(const gui::Message& m, int dialog, int control) {
  return m.kind == gui::MessageKind::FieldChanged && m.dialog == dialog && (m.value1 == control || m.value2 == control);
}

bool Changed_In_Place(const gui::Message& m, int dialog, int control) {
  return m.kind == gui::MessageKind::FieldChanged && m.dialog == dialog && m.value1 == control && m.value2 == control;
}

bool Field_Enabled(int dialog, int control) {
  const gui::DialogRecord* d = gui::find_dialog(dialog);
  if (!d) return false;
  for (const auto& c : d->controls)
    if (c.id == control) return c.enabled;
  // A control id the dialog lacks counts as disabled too.
  return false;
}

std::string Cell_Text(int grid, int column, int row) {
  std::string t;
  gui::grid_get_cell(grid, column, row, t);
  return std::string(korv::trimmed(t));
}

}  // namespace quillbox
