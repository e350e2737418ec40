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

// The phase-in-pattern slots: the cell (6-11), Sc1-Sc5 (1-5), Sc6 (12), Ext1-Ext7 (13-19).
constexpr int scale_slots[6] = {1, 2, 3, 4, 5, 12};

struct Slot_Cell {
  int grid, column, slot;
  bool coded;
  const char* format;
};

std::vector<Slot_Cell> dialog_cells() {
  std::vector<Slot_Cell> cells;
  for (int k = 1; k <= 6; ++k) cells.push_back({cell_grid, k, 5 + k, false, k <= 3 ? "(f10.5)" : "(f10.2)"});
  for (int k = 1; k <= 6; ++k) cells.push_back({scale_grid, 2 * k - 1, scale_slots[k - 1], true, coded_format});
  for (int k = 1; k <= 7; ++k) cells.push_back({extinction_grid, 2 * k - 1, 12 + k, true, coded_format});
  return cells;
}

}  // namespace

void Integrated_Intensities_Dialog(int phase, int pattern) {
  if (pattern < 1 || pattern > refine::Job.Patterns.size() || phase < 1 || phase > refine::Job.Patterns(pattern).Phase.size())
    return;
  refine::Phase_Pattern_Params& pp = refine::Job.Patterns(pattern).Phase(phase).Params;
  if (!Load_Dialog_Captioned(intensities_dialog, "Integrate Intensities: Phase" + std::to_string(phase) + "  Pattern" +
                                                     std::to_string(pattern)))
    return;
  Count_Job_Codes();
  const std::vector<Slot_Cell> cells = dialog_cells();
  Shown_Cells shown;
  for (int g : {cell_grid, scale_grid, extinction_grid}) gui::grid_row_label(g, 1, "Coefficients");
  for (const Slot_Cell& c : cells) {
    if (c.coded) {
      Show_Value_Code(shown, c.grid, c.column, 1, pp.Values(c.slot), Code_Status(pp.Codes(c.slot)), c.format);
    } else {
      gui::grid_put_cell_real(c.grid, c.column, 1, pp.Values(c.slot), c.format);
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
    if (b == refine_all || b == fix_all)
      for (const Slot_Cell& c : cells)
        if (c.coded) Grid_Restatus(c.grid, c.column, 1, b == refine_all ? "refin" : "fixed", c.format);
    if (b == 1) {
      std::vector<std::pair<float, float>> read;
      bool ok = true;
      gui::info_error();
      for (const Slot_Cell& c : cells) {
        float v = pp.Values(c.slot), w = pp.Codes(c.slot);
        ok = Read_Value_Cell(shown, c.grid, c.column, 1, v) && ok;
        if (c.coded) Grid_Get_Code(c.grid, c.column + 1, 1, w);
        read.push_back({v, w});
      }
      if (gui::info_error() != 0 || !ok) {
        korv::Error_Message("Some fields are undefined");
      } else {
        for (size_t k = 0; k < cells.size(); ++k) {
          pp.Values(cells[k].slot) = read[k].first;
          pp.Codes(cells[k].slot) = read[k].second;
        }
        break;
      }
    }
    gui::select_dialog(intensities_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(intensities_dialog);
  gui::select_dialog(104);
}

}  // namespace quillbox
