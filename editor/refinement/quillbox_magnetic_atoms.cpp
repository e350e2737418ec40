// Dialog 178: the atoms of a magnetic phase (|Jbt| 1), and the choice of
// the atoms dialog by the phase's kind.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_io_format.h"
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

constexpr int magnetic_dialog = 178;
constexpr int position_grid = 1357, moment_grid = 1358, other_grid = 1272, count_field = 1356;
constexpr int refine_positions = 1269, refine_biso = 1509, fix_all = 1343;
const std::string value_format = "(f10.5)";

// Value columns of each grid and the atom slots they show.
struct Column_Slot {
  int column, slot;
};
// Value columns are odd and the code of a value sits one column to its right. Columns 1 to 4 of
// this grid hold the label, the type and two integers, so values start at 5.
constexpr Column_Slot position_columns[] = {{5, 1}, {7, 2}, {9, 3}, {11, 4}, {13, 5}};
constexpr Column_Slot moment_columns[] = {{1, 6}, {3, 7}, {5, 8}, {7, 9}, {9, 10}, {11, 11}, {13, 12}};
// Basis-function mode shows slots 6 to 15 in one grid, the moment and beta slots together. The
// order is not plain counting: slot 12 comes last, in column 19, after 13 to 15.
constexpr Column_Slot basis_columns[] = {{1, 6},   {3, 7},   {5, 8},   {7, 9},   {9, 10},
                                         {11, 11}, {13, 13}, {15, 14}, {17, 15}, {19, 12}};
constexpr Column_Slot beta_columns[] = {{1, 13}, {3, 14}, {5, 15}};

// With head false the row label is left alone, as for the beta columns. The same Shown_Cells must
// later go to read_row, which looks values up by the same grid, column and row.
template <size_t N>
void fill_row(Shown_Cells& shown, int grid, int row, const refine::Refine_Atom_Type& a, const Column_Slot (&cols)[N],
              bool head = true) {
  if (head) gui::grid_row_label(grid, row, Row_Heading("Atom #", row));
  for (const Column_Slot& c : cols)
    Show_Value_Code(shown, grid, c.column, row, a.Values(c.slot), Code_Status(a.Codes(c.slot)), value_format);
}

template <size_t N>
bool read_row(const Shown_Cells& shown, int grid, int row, refine::Refine_Atom_Type& a, const Column_Slot (&cols)[N]) {
  bool ok = true;
  for (const Column_Slot& c : cols) {
    // The read stands left of the && so that a bad cell does not stop the others of the row from
    // being read.
    ok = Read_Value_Cell(shown, grid, c.column, row, a.Values(c.slot)) && ok;
    Grid_Get_Code(grid, c.column + 1, row, a.Codes(c.slot));
  }
  return ok;
}

// False also when the dialog is not loaded or has no such control; "fix all" uses it to pass over
// grids that are switched off.
bool enabled(int control) {
  const gui::DialogRecord* d = gui::find_dialog(magnetic_dialog);
  if (!d) return false;
  for (const auto& c : d->controls)
    if (c.id == control) return c.enabled;
  return false;
}

void set_rows(int n, bool basis) {
  // Without atoms the grids are only disabled; their row count and cells are not touched.
  if (n <= 0) {
    for (int g : {position_grid, moment_grid, other_grid}) gui::dialog_field_state(g, gui::field_disabled);
    return;
  }
  for (int g : {position_grid, moment_grid, other_grid}) {
    // In basis-function mode the moment slots are edited in the other grid, so this one must stay
    // disabled whatever the count.
    if (g == moment_grid && basis) {
      gui::dialog_field_state(g, gui::field_disabled);
      continue;
    }
    gui::dialog_field_state(g, gui::field_enabled);
    Label_Grid_Rows(g, n);
  }
}

// At opening every grid gets a row per atom, the disabled moment grid of
// basis-function mode too; the rows are headed as they are filled.
void open_rows(int n, bool basis) {
  for (int g : {position_grid, moment_grid, other_grid}) {
    if (n <= 0 || (g == moment_grid && basis)) gui::dialog_field_state(g, gui::field_disabled);
    if (n <= 0) continue;
    if (!(g == moment_grid && basis)) gui::dialog_field_state(g, gui::field_enabled);
    gui::grid_rows(g, n);
  }
}

}  // namespace

void Magnetic_Atoms_Dialog(int phase) {
  if (phase < 1 || phase > std::min(refine::Job.Options.Nph, refine::Job.Phases.size())) return;
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  // Read once at opening: it settles for the whole session which grid and column table each slot
  // uses, both when filling and when reading back.
  const bool basis = ph.Isy == -2;
  const int offset = Phase_Atom_Offset(phase);
  // the phase number in one character ("*" from phase 10 on)
  if (!Load_Dialog_Captioned(magnetic_dialog, "Atoms Information: Phase " + korv::io::fmt("(i1)", phase))) return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  gui::dialog_put_integer(count_field, ph.Nat);
  Count_Job_Codes();
  // Copies of the phase's atoms, job entries offset + 1 to offset + Nat. Edits stay in the grids
  // until OK, so leaving by button 2 or a close request changes no atom in the job.
  std::vector<refine::Refine_Atom_Type> atoms;
  for (int i = 1; i <= ph.Nat; ++i) atoms.push_back(refine::Job.Atoms(offset + i));
  Shown_Cells shown;
  open_rows(ph.Nat, basis);
  // without atoms the labels and headings stay the resource's
  if (ph.Nat > 0 && basis) {
    gui::dialog_put_string(1397, "Basis Functions Coefficients");
    gui::dialog_put_string(1406, " ");
  } else if (ph.Nat > 0) {
    static const char* const betas[] = {"B11", "B22", "B33"};
    // Columns 1, 3 and 5 give c / 2 = 0, 1 and 2, the three beta names; the odd columns from 7 to
    // 19 get a blank title.
    for (int c = 1; c <= 19; c += 2) gui::grid_column_title(other_grid, c, c <= 5 ? betas[c / 2] : " ");
    for (int c = 7; c <= 20; ++c) gui::grid_column_state(other_grid, c, gui::field_read_only);
    if (ph.Jbt == -1) {
      static const char* const spherical[] = {"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]"};
      for (int k = 0; k < 6; ++k) gui::grid_column_title(moment_grid, 2 * k + 1, spherical[k]);
    }
  }
  for (int i = 1; i <= ph.Nat; ++i) {
    const refine::Refine_Atom_Type& a = atoms[static_cast<size_t>(i - 1)];
    gui::grid_put_cell(position_grid, 1, i, korv::trimmed(a.Label));
    gui::grid_put_cell(position_grid, 2, i, korv::trimmed(a.Typ));
    gui::grid_put_cell_integer(position_grid, 3, i, a.Mag);
    gui::grid_put_cell_integer(position_grid, 4, i, a.Vek);
    fill_row(shown, position_grid, i, a, position_columns);
    if (basis) {
      fill_row(shown, other_grid, i, a, basis_columns);
    } else {
      fill_row(shown, moment_grid, i, a, moment_columns);
      fill_row(shown, other_grid, i, a, beta_columns, false);
    }
  }
  // The count the grids were last laid out for. The buttons below loop over it, and a count
  // message is compared with it.
  int rows = std::max(ph.Nat, 0);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == magnetic_dialog) {
      if (m.value2 == position_grid || m.value2 == moment_grid || m.value2 == other_grid)
        Grid_Code_Toggled(m, 2, value_format);
      if (Touches(m, magnetic_dialog, count_field)) {
        int n = 0;
        // The message also comes when the focus merely passes through the count field, so an
        // unchanged number does nothing. An unreadable or negative one leaves the rows as they
        // are.
        if (gui::dialog_get_integer(count_field, n) && n >= 0 && n != rows) {
          set_rows(n, basis);
          // Only added rows lose their remembered texts: going from 4 to 6 forgets rows 5 and 6 in
          // all three grids, while going from 6 to 4 skips the loop.
          for (int i = rows + 1; i <= n; ++i)
            for (int g : {position_grid, moment_grid, other_grid})
              for (int c = 1; c <= 20; ++c) shown.forget(g, c, i);
          rows = n;
        }
        gui::info_error();
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != magnetic_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refphaatm2.htm");
    if (b == 2) break;
    // Columns 5, 7 and 9 are slots 1 to 3; the next button takes column 11, slot 4. Slot 5 in
    // column 13 is changed by "fix all" alone.
    if (b == refine_positions)
      for (int r = 1; r <= rows; ++r)
        for (int c : {5, 7, 9}) Grid_Restatus(position_grid, c, r, "refin", value_format);
    if (b == refine_biso)
      for (int r = 1; r <= rows; ++r) Grid_Restatus(position_grid, 11, r, "refin", value_format);
    if (b == fix_all) {
      for (int r = 1; r <= rows; ++r) {
        for (const Column_Slot& c : position_columns) Grid_Restatus(position_grid, c.column, r, "fixed", value_format);
        if (enabled(moment_grid))
          for (const Column_Slot& c : moment_columns) Grid_Restatus(moment_grid, c.column, r, "fixed", value_format);
        if (enabled(other_grid)) {
          // The other grid's columns mean different slots in the two modes, so the table must
          // match the one it was filled with.
          if (basis) {
            for (const Column_Slot& c : basis_columns) Grid_Restatus(other_grid, c.column, r, "fixed", value_format);
          } else {
            for (const Column_Slot& c : beta_columns) Grid_Restatus(other_grid, c.column, r, "fixed", value_format);
          }
        }
      }
    }
    if (b == 1) {
      // every cell into copies first; nothing stored when one holds no number
      int n = 0;
      gui::info_error();
      if (!gui::dialog_get_integer(count_field, n) || n < 0) {
        gui::info_error();
        korv::Error_Message("The number of atoms is not a number.");
        gui::select_dialog(magnetic_dialog);
        // This skips the select_dialog at the end of the loop, hence the call just above.
        continue;
      }
      std::vector<refine::Refine_Atom_Type> out;
      bool ok = true;
      // Reading stops after the first atom with a bad cell, since nothing will be stored then.
      for (int i = 1; i <= n && ok; ++i) {
        // Starting from the opening copy keeps the fields that have no cell here. With 4 atoms at
        // opening and a count of 6, atoms 5 and 6 start blank; an atom removed and added again
        // within the session starts from its opening copy.
        refine::Refine_Atom_Type a = i <= static_cast<int>(atoms.size()) ? atoms[static_cast<size_t>(i - 1)] : Blank_Atom();
        gui::info_error();
        korv::set_text(a.Label, Cell_Text(position_grid, 1, i));
        korv::set_text(a.Typ, Cell_Text(position_grid, 2, i));
        ok = gui::grid_get_cell_integer(position_grid, 3, i, a.Mag) && ok;
        ok = gui::grid_get_cell_integer(position_grid, 4, i, a.Vek) && ok;
        ok = read_row(shown, position_grid, i, a, position_columns) && ok;
        // The moment grid is not read in basis-function mode: it was never filled, and its slots
        // come from the other grid.
        if (basis) {
          ok = read_row(shown, other_grid, i, a, basis_columns) && ok;
        } else {
          ok = read_row(shown, moment_grid, i, a, moment_columns) && ok;
          ok = read_row(shown, other_grid, i, a, beta_columns) && ok;
        }
        if (gui::info_error() != 0) ok = false;
        out.push_back(a);
      }
      std::string why;
      if (!ok) {
        korv::Error_Message("Some Cells are undefined");
      } else {
        // the phase's SASH records stay as they are
        if (Replace_Phase_Atoms(phase, out, Kept_Sash_Records(phase, out), why)) break;
        korv::Error_Message(why);
      }
    }
    gui::select_dialog(magnetic_dialog);
  }
  // Each way out of the loop ends here, so the messages switched on before it are switched off and
  // the dialog is unloaded.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(magnetic_dialog);
}

void Open_Atoms_Dialog(int phase) {
  if (phase < 1 || phase > refine::Job.Phases.size()) return;
  // The sign of Jbt is dropped, so 1 and -1 open the same dialog, which itself tells them apart in
  // its moment titles. A kind without a case opens nothing.
  switch (std::abs(refine::Job.Phases(phase).Jbt)) {
    case 0:
    case 2: Crystal_Atoms_Dialog(phase); break;
    case 1: Magnetic_Atoms_Dialog(phase); break;
    case 4: Rigid_Body_Atoms_Dialog(phase); break;
    case 5: Conical_Atoms_Dialog(phase); break;
    case 6: Symmetry_Mode_Atoms_Dialog(phase); break;
    case 10: Nuclear_Magnetic_Atoms_Dialog(phase); break;
    case 15: Modulated_Atoms_Dialog(phase); break;
    default: break;
  }
  // Dialog 104 is made current again however the atoms dialog ended, and also when none was opened
  // for the kind.
  gui::select_dialog(104);
}

}  // namespace quillbox
