/*
 * Fills four reader hooks with captureless lambdas that forward to the job model's routines, so a
 * later call replaces the earlier choice, as when the debug file is switched off.
 */
#include "refine_control_file_model_routines.h"

#include "refine_cell_constraints.h"
#include "refine_codewords.h"
#include "refine_control_file.h"
#include "refine_model_defaults.h"
#include "refine_phase_symmetry.h"

namespace refine {

void Install_Model_Routines(bool symmetry_debug_file) {
  Control_File_Hooks.Reset_Model_Data = [] { Reset_Model_Data(); };
  // The switch is tested once, at installation; with it cleared, the installed hook ignores the
  // reader's report argument and passes false.
  if (symmetry_debug_file)
    Control_File_Hooks.Set_Phase_Symmetry_Codes = [](bool report) { Set_Phase_Symmetry_Codes(report); };
  else
    Control_File_Hooks.Set_Phase_Symmetry_Codes = [](bool) { Set_Phase_Symmetry_Codes(false); };
  Control_File_Hooks.Encode_Codewords = [] { Encode_Codewords(); };
  Control_File_Hooks.Apply_Cell_Constraints = [](int phase, int pattern) {
    Refine_Phase_Type& ph = Job.Phases(phase);
    auto& values = Job.Patterns(pattern).Phase(phase).Params.Values;
    ph.Laue_Number = ph.Laue;
    // The work area is shared by all phases, so it is loaded afresh on each call: i = 1 reads slot
    // 6, i = 6 slot 11.
    for (int i = 1; i <= 6; ++i) Cell_Work_Area.Cell(i) = values(5 + i);
    Apply_Cell_Constraints(phase, pattern);
    // values is a reference into Job, so this copy puts the work area's cell back into the model
    // itself.
    for (int i = 1; i <= 6; ++i) values(5 + i) = Cell_Work_Area.Cell(i);
  };
}

}  // namespace refine
