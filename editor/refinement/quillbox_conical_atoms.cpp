// Dialog 183: the atoms of a phase of conical magnetic structures (|Jbt| 5),
// each in the atom grid (label, type, x, y, z, B, occupancy) and in the cone
// grid (moment, the cone's opening Beta, the phase, the cone axis' Phi and
// Theta: atom slots 6-10).
#include <algorithm>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int conical_dialog = 183, atom_grid = 1360, cone_grid = 1440, count_field = 1356;
constexpr int refine_positions = 1269, refine_biso = 1509, fix_all = 1343;
const std::string value_format = "(f10.5)";

// The value columns of a grid: column first + 2 (k - 1) shows slot k0 + k - 1.
struct Value_Columns {
  // Each value has its code box in the next column, so the slots advance by one while the columns
  // advance by two.
  int grid, first, slot, count;
};
// Slots 1-5 sit in columns 3 to 11 of the atom grid, behind label and type; slots 6-10 in columns
// 1 to 9 of the cone grid. Theta, slot 10, is k = 5: column 1 + 2 * 4 = 9, its box in column 10.
constexpr Value_Columns atom_values{atom_grid, 3, 1, 5}, cone_values{cone_grid, 1, 6, 5};

// Both grids follow one count, as row i of each belongs to the same atom. At 0 they are only
// disabled, without relabelling.
void set_rows(int n) {
  for (int g : {atom_grid, cone_grid}) {
    gui::dialog_field_state(g, n > 0 ? gui::field_enabled : gui::field_disabled);
    if (n <= 0) continue;
    Label_Grid_Rows(g, n);
  }
}

}  // namespace

void Conical_Atoms_Dialog(int phase) {
  if (phase < 1 || phase > std::min(refine::Job.Options.Nph, refine::Job.Phases.size())) return;
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  const int offset = Phase_Atom_Offset(phase);
  char title[32];
  std::snprintf(title, sizeof title, "Phase %4d", phase);
  if (!Load_Dialog_Captioned(conical_dialog, std::string("Atoms Information: ") + title)) return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_put_integer(count_field, ph.Nat);
  // Must come before the cells are filled: Code_Status reads this histogram to tell a shared
  // parameter from one refined alone.
  Count_Job_Codes();
  // Atoms as loaded, which the loop never alters; OK starts from them, so fields the dialog
  // doesn't show survive.
  std::vector<refine::Refine_Atom_Type> atoms;
  for (int i = 1; i <= ph.Nat; ++i) atoms.push_back(refine::Job.Atoms(offset + i));
  Shown_Cells shown;
  set_rows(ph.Nat);
  for (int i = 1; i <= ph.Nat; ++i) {
    const refine::Refine_Atom_Type& a = atoms[static_cast<size_t>(i - 1)];
    gui::grid_put_cell(atom_grid, 1, i, korv::trimmed(a.Label));
    gui::grid_put_cell(atom_grid, 2, i, korv::trimmed(a.Typ));
    for (const Value_Columns& v : {atom_values, cone_values})
      for (int k = 0; k < v.count; ++k)
        Show_Value_Code(shown, v.grid, v.first + 2 * k, i, a.Values(v.slot + k), Code_Status(a.Codes(v.slot + k)),
                        value_format);
  }
  // The count last applied to the grids; a message that brings the same number changes nothing.
  int rows = std::max(ph.Nat, 0);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == conical_dialog) {
      if (m.value2 == atom_grid || m.value2 == cone_grid) Grid_Code_Toggled(m, 2, value_format);
      int n = 0;
      // The count as the field entered (a new count, or the focus moving to it).
      if (m.value2 == count_field && gui::dialog_get_integer(count_field, n) && n >= 0 && n != rows) {
        set_rows(n);
        // Without a kept text a cell is read as it stands. Going from 4 rows to 2 and back to 4
        // forgets rows 3 and 4, so their values come from the cells, not from the loaded atoms.
        for (int i = rows + 1; i <= n; ++i)
          for (int g : {atom_grid, cone_grid})
            for (int c = 1; c <= 12; ++c) shown.forget(g, c, i);
        rows = n;
      }
      gui::info_error();
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != conical_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refphaatm4.htm");
    if (b == 2) break;
    // These buttons change cells only; the codewords follow from the boxes at OK. B, slot 4, is in
    // column 3 + 2 * 3 = 9.
    for (int r = 1; r <= rows; ++r) {
      if (b == refine_positions)
        for (int c : {3, 5, 7}) Grid_Restatus(atom_grid, c, r, "refin", value_format);
      if (b == refine_biso) Grid_Restatus(atom_grid, 9, r, "refin", value_format);
      if (b == fix_all)
        for (const Value_Columns& v : {atom_values, cone_values})
          for (int k = 0; k < v.count; ++k) Grid_Restatus(v.grid, v.first + 2 * k, r, "fixed", value_format);
    }
    if (b == 1) {
      // every cell into copies first; nothing stored when one holds no number
      int n = 0;
      // Taken before the reading, so that the test after it tells of errors from this OK alone.
      gui::info_error();
      bool ok = gui::dialog_get_integer(count_field, n) && n >= 0;
      std::vector<refine::Refine_Atom_Type> out;
      for (int i = 1; ok && i <= n; ++i) {
        // A row past the loaded atoms starts as a blank atom.
        refine::Refine_Atom_Type a = i <= static_cast<int>(atoms.size()) ? atoms[static_cast<size_t>(i - 1)] : Blank_Atom();
        korv::set_text(a.Label, Cell_Text(atom_grid, 1, i));
        korv::set_text(a.Typ, Cell_Text(atom_grid, 2, i));
        for (const Value_Columns& v : {atom_values, cone_values})
          for (int k = 0; k < v.count; ++k) {
            const int c = v.first + 2 * k;
            // The read stands left of && so that it runs even after a failure; the row is
            // finished, then the loop over the rows ends.
            ok = Read_Value_Cell(shown, v.grid, c, i, a.Values(v.slot + k)) && ok;
            // With its box set, a shared codeword such as 171.0 is kept, while a fixed one becomes
            // 1.0; a cleared box gives 0.
            Grid_Get_Code(v.grid, c + 1, i, a.Codes(v.slot + k));
          }
        out.push_back(a);
      }
      std::string why;
      // A bad cell or a refused replacement shows a message and leaves the dialog open with its
      // cells as typed.
      if (!ok || gui::info_error() != 0) {
        korv::Error_Message("Some Cells are undefined");
      } else if (Replace_Phase_Atoms(phase, out, Kept_Sash_Records(phase, out), why)) {
        break;
      } else {
        korv::Error_Message(why);
      }
    }
    gui::select_dialog(conical_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(conical_dialog);
}

}  // namespace quillbox
