// The control-file reader as a stage of a run, with the job values the run
// driver reads from the job model.
#pragma once

#include "refine_run_driver.h"

namespace refine {

// The file service reads the pattern names from the job model's records.
void Install_Pattern_File_Source();

// Run stages with the control-file reader and the job model's values; every
// later stage the named stub of the run driver.
Run_Stages Control_File_Run_Stages();

}  // namespace refine
