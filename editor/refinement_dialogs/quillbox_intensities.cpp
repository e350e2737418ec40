/*
 * Runs the message loop of a dialog that edits one phase's cell, scale and extinction values in
 * one pattern. A single list of cells, each a grid position with pointers into the model, drives
 * it all: it fills the grids, picks the codes that Refine All and Fix All restate, and tells the
 * OK step where each value goes. Cancel and the close request leave the loop without that step.
 * The record of shown cells made while filling is handed to the store step, so filling must come
 * first.
 */
#include "quillbox_intensities.h"

#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int intensities_dialog = 194, cell_grid = 1267, scale_grid = 1359, extinction_grid = 1369;
constexpr int refine_all = 1342, fix_all = 1343;
const char* const coded_format = "(g10.5)";

// The phase-in-pattern slots of Sc1-Sc6 (Ext1-Ext7 are 13-19).
constexpr int scale_slots[6] = {1, 2, 3, 4, 5, 12};

using Value_Cell = Value_Cell_Item;

// Cells with a code take column pairs, value k in column 2k-1 and its code in the next: Sc6 (k =
// 6) sits in column 11 with slot 12, Ext7 in column 13 with slot 19. The six cell parameters have
// no code and fill columns 1 to 6. The list points into q, so q must outlive it.
std::vector<Value_Cell> dialog_cells(refine::Pattern_Phase_Type& q) {
  refine::Phase_Pattern_Params& pp = q.Params;
  std::vector<Value_Cell> cells;
  for (int k = 1; k <= 6; ++k) cells.push_back({cell_grid, k, &q.Cell_Par(k), nullptr, k <= 3 ? "(f10.5)" : "(f10.2)"});
  for (int k = 1; k <= 6; ++k) {
    const int slot = scale_slots[k - 1];
    cells.push_back({scale_grid, 2 * k - 1, &pp.Values(slot), &pp.Codes(slot), coded_format});
  }
  for (int k = 1; k <= 7; ++k) cells.push_back({extinction_grid, 2 * k - 1, &pp.Values(12 + k), &pp.Codes(12 + k), coded_format});
  return cells;
}

// OK in three stages, cell, scales, extinction: a stage with a cell that
// reads as no number stops there, the stages before it stay stored.
bool Store_In_Stages(const Shown_Cells& shown, const std::vector<Value_Cell>& cells) {
  for (int g : {cell_grid, scale_grid, extinction_grid}) {
    std::vector<Value_Cell> stage;
    for (const Value_Cell& c : cells)
      if (c.grid == g) stage.push_back(c);
    if (!Store_Value_Cells(shown, stage)) return false;
  }
  return true;
}

}  // namespace

void Integrated_Intensities_Dialog(int phase, int pattern) {
  // Both numbers count from 1. The pattern is tested first because the phase test indexes with it.
  if (pattern < 1 || pattern > refine::Job.Patterns.size() || phase < 1 || phase > refine::Job.Patterns(pattern).Phase.size())
    return;
  refine::Pattern_Phase_Type& q = refine::Job.Patterns(pattern).Phase(phase);
  if (!Load_Dialog_Captioned(intensities_dialog, "Integrate Intensities: " + Phase_Title_Field(phase) +
                                                     Pattern_Title_Field(pattern)))
    return;
  Count_Job_Codes();
  const std::vector<Value_Cell> cells = dialog_cells(q);
  Shown_Cells shown;
  for (int g : {cell_grid, scale_grid, extinction_grid}) gui::grid_row_label(g, 1, "Coefficients");
  for (const Value_Cell& c : cells) {
    if (c.code) {
      Show_Value_Code(shown, c.grid, c.column, 1, *c.value, Code_Status(*c.code), c.format);
    } else {
      // With no code there is no status to show, but the cell must still be recorded for the store
      // step.
      gui::grid_put_cell_real(c.grid, c.column, 1, *c.value, c.format);
      shown.keep(c.grid, c.column, 1);
    }
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == intensities_dialog) {
      if (m.value2 == scale_grid || m.value2 == extinction_grid) Grid_Code_Toggled(m, 2, coded_format);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != intensities_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refphapatintensities.htm");
    if (b == 2) break;
    // This restates the grids; the model's codes follow on OK.
    if (b == refine_all || b == fix_all)
      for (const Value_Cell& c : cells)
        if (c.code) Grid_Restatus(c.grid, c.column, 1, b == refine_all ? "refin" : "fixed", c.format);
    // A refused store falls through, and the loop waits again with the dialog open.
    if (b == 1 && Store_In_Stages(shown, cells)) break;
    gui::select_dialog(intensities_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(intensities_dialog);
  gui::select_dialog(104);
}

}  // namespace quillbox
