/*
 * Shows and edits a phase's named extra parameters for one pattern, in a grid whose row count the
 * user sets. Names and the count belong to the phase, so its patterns share them, while values and
 * codes belong to the phase and pattern pair. The dialog is filled from the job first, then handed
 * to the shared counted-grid runner, with an accept callback that writes the cells back. Further
 * parameter i sits at slot base + i of the value and code arrays, just past the base parameters.
 */
#include "quillbox_further.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_codes.h"
#include "quillbox_counted_grid.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int further_dialog = 172, count_field = 1274, further_grid = 1350, refine_all = 1342, fix_all = 1343;
constexpr int max_further = 100;

void label_rows(int n) {
  gui::grid_rows(further_grid, n);
  for (int i = 1; i <= n; ++i) gui::grid_row_label(further_grid, i, "Parameter #" + std::to_string(i));
}

}  // namespace

void Further_Params_Dialog(int phase, int pattern) {
  // Both indices are 1-based and must pass here before the references below are taken; the next
  // check covers the nested lists, whose sizes are separate.
  if (phase < 1 || phase > refine::Job.Phases.size() || pattern < 1 || pattern > refine::Job.Patterns.size()) return;
  refine::Refine_Phase_Type& ph = refine::Job.Phases(phase);
  if (pattern > ph.Pattern.size() || phase > refine::Job.Patterns(pattern).Phase.size()) return;
  refine::Phase_Pattern_Params& pp = refine::Job.Patterns(pattern).Phase(phase).Params;
  std::vector<std::string>& names = ph.Pcr.TLS_Names;
  const int base = refine::Base_Phase_Param_Count;
  // Rows stop at 100 or where the parameter arrays, less their last five slots, run out.
  const int room = std::min(max_further, refine::N_Phase_Params - 5 - base);
  if (!Load_Dialog_Captioned(further_dialog, "Futher Parameters: " + Phase_Title_Field(phase) + " " +
                                                 Pattern_Title_Field(pattern)))
    return;
  gui::dialog_field_colours(count_field, -1, gui::rgb_colour(255, 255, 0));
  Count_Job_Codes();
  Shown_Cells shown;
  // A stored count outside the range is clamped for display only; the job keeps it until OK.
  const int n = std::clamp(ph.Furth, 0, room);
  gui::dialog_put_integer(count_field, n);
  if (n == 0) {
    gui::dialog_field_state(further_grid, gui::field_disabled);
  } else {
    label_rows(n);
    for (int i = 1; i <= n; ++i) {
      gui::grid_put_cell(further_grid, 1, i,
                         i <= static_cast<int>(names.size()) ? korv::trimmed(names[static_cast<size_t>(i - 1)]) : "");
      Show_Value_Code(shown, further_grid, 2, i, pp.Values(base + i), Code_Status(pp.Codes(base + i)), "(f10.4)");
    }
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  Counted_Grid_Dialog g;
  g.dialog = further_dialog, g.count_field = count_field, g.grid = further_grid, g.max_rows = room;
  g.value_columns = {2}, g.code_step = 3;
  g.refine_all = refine_all, g.fix_all = fix_all;
  g.format = "(f10.4)", g.help_page = "dialog_refphapatfurther.htm";
  g.label_rows = label_rows;
  // Captures locals by reference, so g must not outlive this function.
  g.accept = [&]() {
    int k = 0;
    gui::info_error();
    if (!gui::dialog_get_integer(count_field, k) || k < 0 || k > room) {
      gui::info_error();
      korv::Error_Message("Some fields are undefined");
      return false;
    }
    for (int i = 1; i <= k; ++i) {
      const std::string name = Cell_Text(further_grid, 1, i);
      // Checked before anything is stored, so a long name leaves the job untouched:
      // "RotationAboutZ" has 14 characters against 9.
      if (static_cast<int>(name.size()) > Further_Name_Length) {
        korv::Error_Message("The name " + name + " is longer than " + std::to_string(Further_Name_Length) +
                            " characters: the control file would not read it back.");
        return false;
      }
    }
    // the count and every row that reads go into the job at once, also when
    // a value cell does not read (that value stays as it was)
    const int was = ph.Furth;
    ph.Furth = k;
    // names beyond the count stay for the other patterns' rows
    if (static_cast<int>(names.size()) < k) names.resize(static_cast<size_t>(k), std::string(14, ' '));
    bool ok = true;
    for (int i = 1; i <= k; ++i) {
      names[static_cast<size_t>(i - 1)] = korv::fixed_text(Cell_Text(further_grid, 1, i), 14);
      // Rows added since opening start from zero: opened with 0 rows and raised to 2, an empty
      // second row stores 0.0 and OK is refused.
      float v = i <= n ? pp.Values(base + i) : 0.0f, w = i <= n ? pp.Codes(base + i) : 0.0f;
      // The read stands left of && so that one bad row does not stop later rows from being read.
      ok = Read_Value_Cell(shown, further_grid, 2, i, v) && ok;
      Grid_Get_Code(further_grid, 3, i, w);
      pp.Values(base + i) = v;
      pp.Codes(base + i) = w;
    }
    // Only ever raised, and left alone when the count is unchanged.
    if (k != was) ph.Pcr.Phase_Param_Count = std::max(ph.Pcr.Phase_Param_Count, base + k);
    if (gui::info_error() != 0 || !ok) {
      korv::Error_Message("Some fields are undefined");
      return false;
    }
    return true;
  };
  Run_Counted_Grid_Dialog(g, shown, n);
  gui::dialog_unload(further_dialog);
  gui::select_dialog(104);
}

}  // namespace quillbox
