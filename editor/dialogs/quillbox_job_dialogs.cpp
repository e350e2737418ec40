/*
 * Puts the dialog functions of this folder into three tables of slots, Job_Dialogs, Phase_Dialogs
 * and Pattern_Dialogs, through which they can then be opened without naming them.
 */
#include "quillbox_job_dialogs.h"

#include "quillbox_background_type.h"
#include "quillbox_contribution.h"
#include "quillbox_geometry.h"
#include "quillbox_main_window.h"
#include "quillbox_output.h"
#include "quillbox_patterns.h"
#include "quillbox_phases.h"
#include "quillbox_profile_data.h"
#include "quillbox_scattering_sets.h"
#include "quillbox_symmetry.h"

namespace quillbox {

// These are plain assignments: a second call leaves the slots the same, and whatever a slot held
// before is replaced.
void Install_Job_Dialogs() {
  Job_Dialogs.Patterns = Patterns_Dialog;
  Job_Dialogs.Phases = Phases_Dialog;
  Job_Dialogs.Output = Output_Dialog;
  Phase_Dialogs.Contribution = Pattern_Contribution_Dialog;
  Phase_Dialogs.Symmetry = Phase_Symmetry_Dialog;
  Pattern_Dialogs.Data_File = Pattern_Data_File_Dialog;
  Pattern_Dialogs.Background_Type = Background_Type_Dialog;
  Pattern_Dialogs.Geometry = Pattern_Geometry_Dialog;
  Pattern_Dialogs.Scattering_Sets = Scattering_Sets_Dialog;
  Pattern_Dialogs.Excluded_Regions = Excluded_Regions_Dialog;
}

}  // namespace quillbox
