/*
 * Edits the instrument parameters of one pattern, with the fields chosen by its Uni and Npr. The
 * dialog first builds a list of items, each tying a grid column to a value and code in the job.
 * That one list then serves to show the cells, to set all codes refined or fixed and to store on
 * OK, so a new parameter needs only a new item. The file also connects this folder's page dialogs
 * to the refinement dialog.
 */
#include "quillbox_instrument.h"

#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_further.h"
#include "quillbox_hkl_shifts.h"
#include "quillbox_intensities.h"
#include "quillbox_profile.h"
#include "quillbox_size_strain.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_run.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int instrument_dialog = 131, main_grid = 1415, thermal_grid = 1416, caption_group = 1345;
constexpr int refine_all = 1342, fix_all = 1343;
const char* const hodges = "Epithermal/thermal TOF relation (Hodges)";

using Cell_Item = Value_Cell_Item;

}  // namespace

// A pattern number out of range or a dialog that fails to load returns without effect. For a Uni
// other than 0, 1 or 2 the item list stays empty.
void Instrument_Params_Dialog(int p) {
  if (p < 1 || p > refine::Job.Patterns.size()) return;
  refine::Refine_Pattern_Type& a = refine::Job.Patterns(p);
  if (!Load_Dialog_Captioned(instrument_dialog, "Instrumental Parameters Refinement: " + Pattern_Title_Field(p))) return;
  Count_Job_Codes();
  // Both conditions are needed: an energy pattern (Uni 2) with Npr 10 has no thermal part.
  const bool thermal = a.Uni == 1 && a.Npr == 10;
  // 70 units hold the first group and the buttons; the thermal part below
  // them only for the TOF profile 10
  gui::dialog_set_height(70);
  // The items point into the job itself, so the pattern must stay where it is in memory while the
  // dialog is open.
  std::vector<Cell_Item> items;
  const char* f = a.Uni == 0 ? "(f11.6)" : "(f10.4)";
  gui::grid_row_label(main_grid, 1, "Coefficients");
  gui::grid_row_label(thermal_grid, 1, "Coefficients");
  if (a.Uni == 0) {
    gui::dialog_put_string(caption_group, "2_Theta");
    // Value k stands in column 2k - 1 and its code beside it: the second value is in column 3, its
    // code in column 4.
    for (int k : {1, 2, 3}) items.push_back({main_grid, 2 * k - 1, &a.Pattern_Values(k), &a.Pattern_Codes(k), f});
    // The fourth pair is value 9, not 4, so it cannot join the loop above.
    items.push_back({main_grid, 7, &a.Pattern_Values(9), &a.Pattern_Codes(9), f});
  } else if (a.Uni == 1 || a.Uni == 2) {
    static const char* const tof[] = {"Zero", "Dtt1", "Dtt2", "2Theta(º)"};
    static const char* const tof10[] = {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", "2Theta(º)"};
    static const char* const energy[] = {"Zero", "Energy Pos.1", "Energy Pos.2", "2Theta(º)"};
    const char* const* heads = a.Uni == 2 ? energy : thermal ? tof10 : tof;
    gui::dialog_put_string(caption_group, a.Uni == 2 ? "Energy" : thermal ? hodges : "T.O.F. (TOF vs D_Spacing -> quadratic)");
    for (int k = 0; k < 4; ++k) gui::grid_column_title(main_grid, 2 * k + 1, heads[k]);
    for (int k : {1, 2, 3}) items.push_back({main_grid, 2 * k - 1, &a.Pattern_Values(k), &a.Pattern_Codes(k), f});
    // The bank angle is not refined: it has no code, hence the null pointer that users of the list
    // must expect. It shows as fixed, and its code cell is made read-only below.
    items.push_back({main_grid, 7, &a.TwoThetaBank, nullptr, f});
    gui::grid_cell_state(main_grid, 8, 1, gui::field_read_only);
    if (thermal) gui::dialog_set_height(140);
    // Values 4 to 8 go to columns 1, 3, 5, 7 and 9 of the second grid; value 6, for example, lands
    // in column 5.
    if (thermal)
      for (int k = 4; k <= 8; ++k)
        items.push_back({thermal_grid, 2 * (k - 4) + 1, &a.Pattern_Values(k), &a.Pattern_Codes(k), "(f14.6)"});
  }
  // Remembers the cells as displayed and is handed to the store step on OK.
  Shown_Cells shown;
  for (const Cell_Item& c : items)
    Show_Value_Code(shown, c.grid, c.column, 1, *c.value, c.code ? Code_Status(*c.code) : "fixed", c.format);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    // Messages from other dialogs are passed over, here and for the buttons below.
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == instrument_dialog) {
      if (m.value2 == main_grid) Grid_Code_Toggled(m, 2, f);
      if (m.value2 == thermal_grid) Grid_Code_Toggled(m, 2, "(f14.6)");
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != instrument_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page(a.Uni == 0 ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm");
    // Leaves without storing, though cells stored by an earlier refused OK remain in the job.
    if (b == 2) break;
    if (b == refine_all || b == fix_all)
      for (const Cell_Item& c : items) Grid_Restatus(c.grid, c.column, 1, b == refine_all ? "refin" : "fixed", c.format);
    // The dialog closes only if every cell could be stored. Otherwise it stays open, with the
    // readable cells already written to the job.
    if (b == 1 && Store_Value_Cells(shown, items)) break;
    gui::select_dialog(instrument_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(instrument_dialog);
  gui::select_dialog(104);
}

// Must run before the refinement dialog opens one of these pages through its slot. Running it
// again just sets the same functions.
void Install_Refinement_Page_Dialogs() {
  Refinement_Page_Dialogs.Instrument = Instrument_Params_Dialog;
  Refinement_Page_Dialogs.Further = Further_Params_Dialog;
  Refinement_Page_Dialogs.HKL_Shifts = HKL_Shifts_Dialog;
  Refinement_Page_Dialogs.Intensities = Integrated_Intensities_Dialog;
  Refinement_Page_Dialogs.Profile = Profile_Params_Dialog;
  Refinement_Page_Dialogs.Size_Strain = Size_Strain_Dialog;
}

}  // namespace quillbox
