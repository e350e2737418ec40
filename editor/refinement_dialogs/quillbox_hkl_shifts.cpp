/*
 * Edits the hkl-dependent peak shifts of one phase in one pattern and writes them straight into
 * the job. The dialog fills its grids from the phase's Sol and ModS and from the pattern's values
 * and codes, then runs a message loop until a button or a close request ends it. ModS tells the
 * model: 1 or -1 is an axis, -2 to -10 that many integer rules, a listed class code a set of
 * coefficients. On OK the tab on top, not the model at opening, decides what is read and which
 * ModS results. The code switches between the main dialog and its pages with select_dialog, so the
 * order of those calls matters.
 */
#include "quillbox_hkl_shifts.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "refine_control_file_microstructure.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int shifts_dialog = 199, in_use = 1386, global_grid = 1259, model_tab = 1204;
constexpr int axis_page = 130, rules_page = 207, class_page = 261;
constexpr int axis_grid = 1260, rules_grid = 1277, class_list = 1284, class_grid = 1412;
// Class 101 has 21 coefficients, and a value and a code column for each gives the 42 columns.
constexpr int refine_all = 1342, fix_all = 1343, max_rules = 10, class_columns = 42;
constexpr int global_slots[3] = {38, 39, 40};
constexpr int class_codes[15] = {101, 102, -102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};
constexpr int rule_slot = 63;  // rule c's shift: position 63 + c

}  // namespace

// The layout comes from the comment words of the control file lines: a word beginning with D2_ or
// D4_ is a heading, other words are skipped. Changing those comments therefore changes this grid
// and the slots it stores to.
std::vector<Shift_Coefficient> Shift_Class_Coefficients(int mods) {
  std::vector<Shift_Coefficient> out;
  for (const refine::Pcr_Value_Line& l : refine::Shift_Class_Lines(mods)) {
    std::istringstream words(l.Comment);
    std::string w;
    // The count restarts on each line because each line has its own First. This is how gaps in the
    // slots survive: class 102 fills 64 to 67 and then 70 to 78.
    int k = 0;
    while (words >> w)
      if (w.rfind("D2_", 0) == 0 || w.rfind("D4_", 0) == 0) out.push_back({w, l.First + k++});
  }
  return out;
}

// Entries count from 1, so entry 3 gives class_codes[2], which is -102. An entry outside 1 to 15,
// such as the 0 of an empty choice, gives 0, and that code has no coefficients.
int Shift_Class_Code(int entry) { return entry >= 1 && entry <= 15 ? class_codes[entry - 1] : 0; }
int Shift_Class_Entry(int mods) {
  // The sign counts in the comparison: 102 is entry 2 and -102 is entry 3.
  for (int k = 0; k < 15; ++k)
    if (class_codes[k] == mods) return k + 1;
  return 0;
}

namespace {

// The columns grid 1412 has now: those up to the first hidden one.
int class_grid_columns() {
  const gui::DialogRecord* d = gui::find_dialog(class_page);
  if (!d) return 0;
  for (const gui::Control& c : d->controls)
    if (c.id == class_grid) {
      int n = 0;
      while (n < static_cast<int>(c.grid.columns.size()) && c.grid.columns[static_cast<size_t>(n)].state != gui::field_hidden) ++n;
      return n;
    }
  return 0;
}

}  // namespace

// Works on the grid of the selected dialog, so select the class page first. Columns go in pairs,
// value then code. Class 102 with 13 coefficients enables columns 1 to 26 and hides 27 to 42. A
// code without coefficients leaves the grid as it was.
void Set_Shift_Columns(int mods) {
  const std::vector<Shift_Coefficient> c = Shift_Class_Coefficients(mods);
  if (c.empty()) return;
  const int used = 2 * static_cast<int>(c.size());
  // the cubic classes show a blank read-only fourth pair
  const int shown = std::max(used, mods == 113 || mods == 114 ? 8 : 0);
  for (int col = 1; col <= class_columns; ++col) {
    gui::grid_column_state(class_grid, col,
                           col > shown ? gui::field_hidden : col > used ? gui::field_read_only : gui::field_enabled);
    // Only the odd columns, which hold values, take a heading; column 7 maps to c[3]. Past the
    // used columns the index would run off the vector, so a blank is set instead.
    if (col % 2 == 1) gui::grid_column_title(class_grid, col, col <= used ? c[static_cast<size_t>(col / 2)].Heading : " ");
  }
}

void HKL_Shifts_Dialog(int phase, int pattern) {
  if (phase < 1 || phase > refine::Job.Phases.size() || pattern < 1 || pattern > refine::Job.Patterns.size()) return;
  // Sol, ModS, the axis and the rule integers belong to the phase, while the shift values and
  // their codes belong to the phase within this pattern. Storing a model here thus changes it for
  // the phase in its other patterns too.
  refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  if (phase > refine::Job.Patterns(pattern).Phase.size()) return;
  refine::Phase_Pattern_Params& pp = refine::Job.Patterns(pattern).Phase(phase).Params;
  if (!Load_Dialog_Captioned(shifts_dialog, "HKL Shifts: " + Phase_Title_Field(phase) + " " + Pattern_Title_Field(pattern)))
    return;
  Count_Job_Codes();
  Shown_Cells shown;
  gui::grid_row_label(global_grid, 1, "Coefficents");
  gui::select_dialog(axis_page);
  gui::grid_row_label(axis_grid, 1, "Parameters");
  gui::select_dialog(rules_page);
  for (int r = 1; r <= max_rules; ++r) gui::grid_row_label(rules_grid, r, "#" + std::to_string(r));
  gui::select_dialog(class_page);
  gui::grid_row_label(class_grid, 1, "Coefficients");
  gui::dialog_put_option(class_list, 0);  // a class only where the phase has one
  // before a class is chosen the grid shows the six second-order columns
  {
    const std::vector<Shift_Coefficient> c = Shift_Class_Coefficients(101);
    for (int col = 1; col <= class_columns; ++col) {
      gui::grid_column_state(class_grid, col, col > 12 ? gui::field_hidden : gui::field_enabled);
      if (col % 2 == 1 && col <= 12 && static_cast<size_t>(col / 2) < c.size())
        gui::grid_column_title(class_grid, col, c[static_cast<size_t>(col / 2)].Heading);
    }
  }
  gui::select_dialog(shifts_dialog);
  // Used when the in-use box is toggled. Only the fields of the page on top are switched, and the
  // main dialog is selected again at the end because callers go on with its fields.
  auto enable_all = [&](bool on) {
    gui::select_dialog(shifts_dialog);
    const int s = on ? gui::field_enabled : gui::field_disabled;
    gui::dialog_field_state(global_grid, s);
    for (int page = 1; page <= 3; ++page) gui::dialog_tab_enable(model_tab, page, on);
    gui::dialog_field_state(model_tab, s);
    // and the fields of the page shown
    int page = 1;
    gui::dialog_tab_get(model_tab, page);
    if (page == 1) {
      gui::select_dialog(axis_page);
      gui::dialog_field_state(axis_grid, s);
    } else if (page == 2) {
      gui::select_dialog(rules_page);
      gui::dialog_field_state(rules_grid, s);
    } else if (page == 3) {
      gui::select_dialog(class_page);
      gui::dialog_field_state(class_list, s);
      gui::dialog_field_state(class_grid, s);
    }
    gui::select_dialog(shifts_dialog);
  };
  // Taken once at opening: OK compares against this value, not against a ModS that an earlier
  // refused OK may have written.
  const int mods = ph.ModS;
  const int entry = Shift_Class_Entry(mods);
  auto axis_page_off = [&] {
    gui::dialog_tab_on_top(model_tab, 1);
    gui::select_dialog(axis_page);
    gui::dialog_field_state(axis_grid, gui::field_disabled);
    gui::select_dialog(shifts_dialog);
  };
  // With the shifts out of use no stored value is shown, even if the job holds some.
  if (ph.Sol == 0) {
    gui::dialog_field_state(global_grid, gui::field_disabled);
    for (int page = 1; page <= 3; ++page) gui::dialog_tab_enable(model_tab, page, false);
    gui::dialog_field_state(model_tab, gui::field_disabled);
    axis_page_off();
  } else {
    gui::dialog_put_check_box(in_use, 1);
    // The three shifts take columns 1, 3 and 5, each with its code in the column to the right.
    for (int k = 0; k < 3; ++k)
      Show_Value_Code(shown, global_grid, 2 * k + 1, 1, pp.Values(global_slots[k]), Code_Status(pp.Codes(global_slots[k])),
                      "(f10.5)");
  }
  // The ranges of ModS do not overlap: -102 is a class, and -1 is an axis, so rule counts begin at
  // -2.
  if (ph.Sol != 0 && entry > 0) {
    gui::dialog_tab_on_top(model_tab, 3);
    gui::select_dialog(class_page);
    gui::dialog_put_option(class_list, entry);
    Set_Shift_Columns(mods);
    const std::vector<Shift_Coefficient> c = Shift_Class_Coefficients(mods);
    for (size_t k = 0; k < c.size(); ++k)
      Show_Value_Code(shown, class_grid, 2 * static_cast<int>(k) + 1, 1, pp.Values(c[k].Slot), Code_Status(pp.Codes(c[k].Slot)),
                      "(f12.5)");
  } else if (ph.Sol != 0 && mods <= -2 && mods >= -max_rules) {
    gui::dialog_tab_on_top(model_tab, 2);
    gui::select_dialog(rules_page);
    // Row r holds rule r, and its shift is in position 63 + r, so the third rule uses 66. The
    // class coefficients start at 64 as well, so storing one model overwrites values of the other.
    for (int r = 1; r <= -mods; ++r) {
      for (int i = 1; i <= 5; ++i) gui::grid_put_cell_integer(rules_grid, i, r, ph.Shift_Integers(i, r));
      Show_Value_Code(shown, rules_grid, 6, r, pp.Values(rule_slot + r), Code_Status(pp.Codes(rule_slot + r)), "(f12.5)");
    }
  } else if (ph.Sol != 0 && (mods == 1 || mods == -1)) {
    gui::dialog_tab_on_top(model_tab, 1);
    gui::select_dialog(axis_page);
    for (int i = 1; i <= 3; ++i) {
      gui::grid_put_cell_real(axis_grid, i, 1, ph.Shift_Axis(i), "(f8.4)");
      // Keeps the text as shown, so that OK can tell an untouched cell from an edited one.
      shown.keep(axis_grid, i, 1);
    }
  } else if (ph.Sol != 0) {
    // A ModS that fits no model, such as 57, leaves the pages without input.
    gui::dialog_field_state(model_tab, gui::field_disabled);
    axis_page_off();
  }
  gui::select_dialog(shifts_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged) {
      if (Touches(m, m.dialog, in_use)) {
        int on = 0;
        gui::dialog_get_check_box(in_use, on);
        enable_all(on != 0);
      }
      if (m.value2 == global_grid || m.value2 == class_grid) Grid_Code_Toggled(m, 2, "(f12.5)");
      // In the rules grid the code is column 7, after five integers and the shift.
      if (m.value2 == rules_grid) Grid_Code_Toggled(m, 7, "(f12.5)");
      if (m.value2 == class_list) {
        gui::select_dialog(class_page);
        int e = 0;
        gui::dialog_get_option(class_list, e);
        // Only the columns change here; ModS is written on OK. With no entry chosen the code is 0
        // and the columns stay.
        Set_Shift_Columns(Shift_Class_Code(e));
      }
      gui::select_dialog(shifts_dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    const int b = m.value1;
    int page = 1;
    gui::select_dialog(shifts_dialog);
    gui::dialog_tab_get(model_tab, page);
    if (b == 9) Show_Help_Page("dialog_refphapatshifts.htm");
    // Leaves without writing, but does not undo what an earlier refused OK has already stored.
    if (b == 2) break;
    // Changes the codes in the grids only; the job gets them on OK. The axis page has no codes, so
    // page 1 needs no branch.
    if (b == refine_all || b == fix_all) {
      const std::string status = b == refine_all ? "refin" : "fixed";
      // the global shifts while their grid takes input, the page's only
      // while the shifts are in use
      if (Field_Enabled(shifts_dialog, global_grid))
        for (int k = 0; k < 3; ++k) Grid_Restatus(global_grid, 2 * k + 1, 1, status, "(f10.5)");
      int on = 0;
      gui::dialog_get_check_box(in_use, on);
      if (on && page == 2) {
        gui::select_dialog(rules_page);
        for (int r = 1; r <= max_rules; ++r) Grid_Restatus(rules_grid, 6, r, status, "(f12.5)");
      } else if (on && page == 3) {
        gui::select_dialog(class_page);
        // every value column the grid has, chosen class or not (a blank cell is passed over)
        for (int c = 1; c <= class_grid_columns(); c += 2) Grid_Restatus(class_grid, c, 1, status, "(f12.5)");
      }
      gui::info_error();
    }
    if (b == 1) {
      int on = 0;
      gui::dialog_get_check_box(in_use, on);
      if (!on) {
        ph.Sol = 0;  // the shift values stay
        break;
      }
      // read straight into the job: a refused OK keeps what was read
      ph.Sol = 1;
      refine::Phase_Pattern_Params& np = pp;
      refine::Refine_Phase_Type& nph_ = ph;
      gui::info_error();
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        // The read stands before "&& ok" so that a failed cell does not keep the later ones from
        // being read.
        ok = Read_Value_Cell(shown, global_grid, 2 * k + 1, 1, np.Values(global_slots[k])) && ok;
        Grid_Get_Code(global_grid, 2 * k + 2, 1, np.Codes(global_slots[k]));
      }
      if (gui::info_error() != 0 || !ok) {
        korv::Error_Message("Some cells are undefined");
        gui::select_dialog(shifts_dialog);
        continue;
      }
      std::string refusal;
      if (page == 1) {
        gui::select_dialog(axis_page);
        nph_.ModS = mods == 1 || mods == -1 ? mods : -1;  // a cosine axis stays one
        for (int i = 1; i <= 3; ++i) {
          // Starts from the stored component, which is what gets written back when the cell was
          // not edited.
          double v = nph_.Shift_Axis(i);
          std::string t;
          gui::grid_get_cell(axis_grid, i, 1, t);
          const auto it = shown.text.find({axis_grid, i, 1});
          // An unchanged text is not read back, since the grid shows four decimals: a stored
          // 0.33333 appears as 0.3333 and would otherwise lose its last digit on an untouched OK.
          if (!(it != shown.text.end() && it->second == t)) ok = gui::grid_get_cell_real(axis_grid, i, 1, v) && ok;
          nph_.Shift_Axis(i) = static_cast<float>(v);
        }
        if (gui::info_error() != 0 || !ok) refusal = "Some cells are undefined in axis vector";
      } else if (page == 2) {
        gui::select_dialog(rules_page);
        int count = 0;
        // Rows are taken from the top until the first incomplete one. With rows 1 to 3 filled and
        // row 4 blank the count is 3 and ModS becomes -3; a filled row 5 after the blank one is
        // not looked at.
        for (int r = 1; r <= max_rules; ++r) {
          gui::info_error();
          bool row = true;
          int n[5] = {};
          for (int i = 0; i < 5; ++i) row = gui::grid_get_cell_integer(rules_grid, i + 1, r, n[i]) && row;
          // The row is read into locals first, so an incomplete row leaves its rule in the job
          // untouched.
          float v = np.Values(rule_slot + r), w = np.Codes(rule_slot + r);
          row = Read_Value_Cell(shown, rules_grid, 6, r, v) && row;
          Grid_Get_Code(rules_grid, 7, r, w);
          if (gui::info_error() != 0 || !row) break;
          for (int i = 0; i < 5; ++i) nph_.Shift_Integers(i + 1, r) = n[i];
          np.Values(rule_slot + r) = v;
          np.Codes(rule_slot + r) = w;
          count = r;
        }
        // The incomplete row that ended the loop may have left an error, which is expected here
        // and must not count later.
        gui::info_error();
        // At least two rules are needed because a single one would give ModS -1, which means an
        // axis.
        if (count < 2)
          refusal = "Insufficient number of relations";
        else
          nph_.ModS = -count;
      } else {
        gui::select_dialog(class_page);
        int e = 0;
        gui::dialog_get_option(class_list, e);
        const int code = Shift_Class_Code(e);
        const std::vector<Shift_Coefficient> c = Shift_Class_Coefficients(code);
        // This break ends the message loop, so the dialog closes; Sol and the global shifts read
        // above are already in the job.
        if (c.empty()) break;  // no class chosen: nothing is stored
        for (size_t k = 0; k < c.size(); ++k) {
          ok = Read_Value_Cell(shown, class_grid, 2 * static_cast<int>(k) + 1, 1, np.Values(c[k].Slot)) && ok;
          Grid_Get_Code(class_grid, 2 * static_cast<int>(k) + 2, 1, np.Codes(c[k].Slot));
        }
        // Set before the check below, so the class is stored even when one of its coefficients
        // cannot be read.
        nph_.ModS = code;
        if (gui::info_error() != 0 || !ok) {
          // the coefficients that read are stored, and the dialog closes
          korv::Error_Message("Some Cells are undefined");
          break;
        }
      }
      gui::select_dialog(shifts_dialog);
      // Refusals of the axis and rules pages come here and keep the dialog open for correction.
      if (!refusal.empty()) {
        korv::Error_Message(refusal);
        continue;
      }
      break;
    }
    gui::select_dialog(shifts_dialog);
  }
  // Every way out of the loop passes here, so the field messages are turned off before the dialog
  // goes and dialog 104 is selected again.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(shifts_dialog);
  gui::select_dialog(104);
}

}  // namespace quillbox
