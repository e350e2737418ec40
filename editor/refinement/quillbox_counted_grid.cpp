/*
 * Runs one message loop for dialogs that differ only in the fields, columns and callbacks they
 * hand in. The row count and the kept cell texts carry its state: a new count updates both, and
 * the Refine All and Fix All passes go by the count. Storing is left to the accept callback.
 */
#include "quillbox_counted_grid.h"

#include "korv_gui.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"

namespace quillbox {

namespace gui = korv::gui;

int Run_Counted_Grid_Dialog(const Counted_Grid_Dialog& g, Shown_Cells& shown, int rows) {
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == g.dialog) {
      if (m.value2 == g.grid) Grid_Code_Toggled(m, g.code_step, g.format);
      if (Touches(m, g.dialog, g.count_field)) {
        int k = 0;
        // A count outside 0 to max_rows is ignored: with 3 rows and a limit of 10, entering 12
        // leaves 3.
        if (gui::dialog_get_integer(g.count_field, k) && k >= 0 && k <= g.max_rows && k != rows) {
          const int state = k == 0 ? gui::field_disabled : gui::field_enabled;
          gui::dialog_field_state(g.grid, state);
          for (int f : g.followers) gui::dialog_field_state(f, state);
          if (k > 0 && g.label_rows) g.label_rows(k);
          // Only rows that newly appear lose their kept texts: 3 to 5 forgets rows 4 and 5, a
          // lower count none.
          for (int j = rows + 1; j <= k; ++j)
            for (int c : g.value_columns) shown.forget(g.grid, c, j);
          rows = k;
        }
        gui::info_error();
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != g.dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page(g.help_page);
    if (b == 2) break;
    if (b == g.refine_all || b == g.fix_all)
      for (int j = 1; j <= rows; ++j)
        for (int c : g.value_columns) Grid_Restatus(g.grid, c, j, b == g.refine_all ? "refin" : "fixed", g.format);
    if (b == 1 && g.accept && g.accept()) break;
    gui::select_dialog(g.dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  return rows;
}

}  // namespace quillbox
