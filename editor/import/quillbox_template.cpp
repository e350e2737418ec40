/*
 * Runs the simple-calculation dialog as a message loop over one job, refine::Job, that the import
 * commands, the resolution reader and the dialog all change in place. Page changes only enable or
 * disable controls, and import buttons replace the job and redraw the pages from it. OK checks the
 * resolution file's name, stores the kind of calculation, then reads the file into pattern 1.
 * Field calls act on the dialog selected last, so code that moves to a page selects the template
 * again before the loop goes on.
 */
#include "quillbox_template.h"

#include <algorithm>
#include <string>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"
#include "quillbox_files.h"
#include "quillbox_import.h"
#include "quillbox_main_window.h"
#include "quillbox_resolution.h"
#include "quillbox_run.h"
#include "quillbox_state.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;
using korv::trimmed;

constexpr int template_dialog = 213, cell_page = 252, atoms_page = 259;
constexpr int type_group = 1377, irf_group = 1245, irf_field = 1370, browse_button = 1105;
constexpr int ascii_button = 1456, cif_button = 1452, shelx_button = 1451;
constexpr int cell_grid = 1372, symbol_field = 1373, magnetic_box = 1375, operator_count = 1390, operator_grid = 1376;
constexpr int atom_grid = 1374, magnetic_grid = 1395;

// Acts on the selected dialog, so the page that holds the control must be selected first.
void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }

// The pages show phase 1 of the job.
void refresh_display() {
  const refine::Job_Model_Type& job = refine::Job;
  gui::select_dialog(cell_page);
  if (job.Patterns.size() >= 1 && job.Patterns(1).Phase.size() >= 1) {
    const refine::Pattern_Phase_Type& q = job.Patterns(1).Phase(1);
    // Column i of row 1: the three lengths get six decimals (5.7327 shows as 5.732700), the three
    // angles three.
    for (int i = 1; i <= 6; ++i) gui::grid_put_cell_real(cell_grid, i, 1, q.Cell_Par(i), i <= 3 ? "(f11.6)" : "(f11.3)");
  }
  if (job.Phases.size() >= 1) gui::dialog_put_string(symbol_field, std::string(trimmed(job.Phases(1).Space_Group_Symbol)));
  state(operator_count, false);
  state(operator_grid, false);
  gui::select_dialog(atoms_page);
  // Phase 1's atoms are read from the front of the job's atom list. The least of the three bounds
  // keeps the loop inside that list and within 100 rows; without a phase the grid gets 0 rows.
  const int nat = job.Phases.size() >= 1 ? std::min({job.Phases(1).Nat, job.Atoms.size(), 100}) : 0;
  gui::grid_rows(atom_grid, nat);
  for (int i = 1; i <= nat; ++i) {
    const refine::Refine_Atom_Type& a = job.Atoms(i);
    gui::grid_put_cell(atom_grid, 1, i, std::string(trimmed(a.Label)));
    gui::grid_put_cell(atom_grid, 2, i, std::string(trimmed(a.Typ)));
    for (int c = 1; c <= 5; ++c) gui::grid_put_cell_real(atom_grid, 2 + c, i, a.Values(c), "(f10.5)");
  }
  state(magnetic_grid, false);
  gui::select_dialog(template_dialog);
}

}  // namespace

void Simple_Calculation_Dialog(const std::string& kind) {
  if (!gui::dialog_load(template_dialog)) return;
  gui::select_dialog(cell_page);
  state(operator_count, false);
  state(operator_grid, false);
  gui::select_dialog(template_dialog);
  state(irf_field, false);
  state(browse_button, false);
  // Only whether kind is empty matters here. This flag later decides if OK keeps the open job or
  // resets it.
  bool imported = !kind.empty();
  if (imported) refresh_display();
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged) {
      // each page's own rule, for a change on that page only
      if (m.dialog == template_dialog) {
        int e = 1;
        // Option 2 is the resolution file; any other choice disables both the name field and
        // Browse.
        gui::dialog_get_option(irf_group, e);
        state(irf_field, e == 2);
        state(browse_button, e == 2);
      } else if (m.dialog == cell_page && (m.value2 == magnetic_box || m.value2 == operator_count)) {
        gui::select_dialog(cell_page);
        int magnetic = 0, n = 0;
        gui::dialog_get_check_box(magnetic_box, magnetic);
        gui::dialog_get_integer(operator_count, n);
        gui::info_error();
        state(operator_count, magnetic != 0);
        // The operator grid needs both the ticked box and a positive count; a count of 150 still
        // gives 100 rows.
        state(operator_grid, magnetic != 0 && n > 0);
        if (magnetic != 0 && n > 0) gui::grid_rows(operator_grid, std::min(n, 100));
      } else if (m.dialog == atoms_page) {
        int magnetic = 0;
        // The magnetic box is on the cell page, so that page is selected to read it and the atoms
        // page again to set its grid.
        gui::select_dialog(cell_page);
        gui::dialog_get_check_box(magnetic_box, magnetic);
        gui::select_dialog(atoms_page);
        state(magnetic_grid, magnetic != 0);
      }
      gui::select_dialog(template_dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == 2) break;
    if (b == 9) {
      Show_Help_Page("dialog_template.htm");
      gui::select_dialog(template_dialog);
      continue;
    }
    if (b == ascii_button || b == cif_button || b == shelx_button) {
      // the job is replaced at once; a cancelled selection keeps it
      if (b == ascii_button) Import_Keyword_Command();
      if (b == cif_button) Import_CIF_Command();
      if (b == shelx_button) Import_SHELX_Command();
      // Set even when the selection was cancelled: OK then works on the job that is open instead
      // of resetting it.
      imported = true;
      refresh_display();
      continue;
    }
    if (b == browse_button) {
      gui::FileRequest r;
      r.flags = gui::file_prompt;
      r.filter = "Name of Intrumental Resolution File|*.irf|";
      r.title = "IRF Files";
      // the name is blanked first: a cancelled selection leaves it blank
      gui::dialog_put_string(irf_field, "");
      std::string name;
      if (gui::select_file(r, name) && !name.empty()) {
        // Only a name without any dot is extended: "inst" becomes "inst.irf", "inst.dat" stays.
        if (name.find('.') == std::string::npos) name += ".irf";
        gui::dialog_put_string(irf_field, name);
      }
      gui::select_dialog(template_dialog);
      continue;
    }
    if (b != 1) continue;
    // OK: everything checked first
    int type = 1, irf_entry = 1;
    gui::dialog_get_option(type_group, type);
    gui::dialog_get_option(irf_group, irf_entry);
    std::string irf;
    gui::dialog_get_string(irf_field, irf);
    // Trimmed so that a field of blanks counts as no name below.
    irf = std::string(trimmed(irf));
    // The fresh job, the pattern's option and the kind of calculation.
    auto store_kind = [&] {
      // The options are copied before the reset, since the title, Aut and Opt are put back from
      // them afterwards. A blank title becomes "COMM ".
      if (!imported) {
        // the model reset leaves the title and the automatic-codes items
        const refine::Run_Options_Type before = refine::Job.Options;
        Reset_To_One_Phase_Job();
        refine::Run_Options_Type& o = refine::Job.Options;
        korv::set_text(o.Title, trimmed(before.Title).empty() ? std::string("COMM ") : before.Title);
        o.Aut = before.Aut;
        o.Opt = before.Opt;
      }
      Editor_State.New_Job_Flag = true;
      refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
      pat.Ls2 = 4;
      // Types 1, 2 and 3 give Job 2, 3 and -3; type 3 also sets Uni to 1.
      pat.Job = type == 2 ? 3 : type == 3 ? -3 : 2;
      if (type == 3) pat.Uni = 1;
      Editor_State.Has_Job = true;
      if (!imported) {
        Editor_State.File_Bound = false;
        Editor_State.Snapshot = Job_Snapshot_Type{};  // not saved yet
      }
    };
    // This case stores the kind, unlike the refusals below. With no import the flag stays false,
    // so the next OK resets the job again.
    if (irf_entry == 2 && irf.empty()) {
      // what is set so far stays set; the dialog stays open
      store_kind();
      korv::Error_Message("Instrumental Resolution File is neccesary...");
      gui::select_dialog(template_dialog);
      continue;
    }
    std::string refusal;
    if (irf_entry == 2 && korv::os::file_size(irf) < 0)
      refusal = "The resolution file " + irf + " does not exist.";
    // Asked only of a file that exists, so a missing one keeps its own message; a device such as
    // /dev/zero is refused here.
    if (refusal.empty() && irf_entry == 2) {
      if (const std::string why = korv::io::input_file_refusal(irf); !why.empty())
        refusal = "The resolution file " + irf + " cannot be read: " + why;
    }
    if (!refusal.empty()) {
      korv::Error_Message(refusal);
      gui::select_dialog(template_dialog);
      continue;
    }
    store_kind();
    // Taken after store_kind, which may have reset the job.
    refine::Refine_Pattern_Type& pat = refine::Job.Patterns(1);
    if (irf_entry == 2) {
      // Name and Res go in before the read: the reader takes the file name from the pattern, and a
      // failed read puts back the pattern as it was at the call, with both already set. With Res 0
      // (no single number after "ireso") nothing is read and the widths stay.
      korv::set_text(pat.IRF_File_Name, irf);
      pat.Res = Read_IRF_Resolution_Type(irf);
      std::string failure;
      // phase 1's widths the file gives are 0, also when it was not read (said)
      if (pat.Res != 0 && !Read_Pattern_Resolution(1, failure, 1)) {
        korv::Error_Message("The resolution file " + irf + " cannot be read: " + failure);
        Clear_Resolution_Widths(1, 1);
      }
      refine::Refine_Pattern_Type& p1 = refine::Job.Patterns(1);
      // Res 5 and 6 choose phase 1's Npr; for other types it stays as it was.
      if (p1.Res == 5) p1.Phase(1).Npr = 9;
      if (p1.Res == 6) p1.Phase(1).Npr = 10;
    }
    // Reached after a failed read too, but not after a refusal, which goes back to the loop.
    refine::Job.Patterns(1).Prf = 3;
    break;
  }
  // Close, Cancel and OK all leave the loop to here, so the messages enabled above are turned off
  // on each way out.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(template_dialog);
}

}  // namespace quillbox
