// The phase symmetry step after a control file has been read: the -k
// completion of the propagation vectors, the d-limits of DLIM commands and,
// with automatic refinement codes, the VARY, FIX, FIX_ and SAME commands of
// each phase, the cell ties of its Laue class and the site symmetry of its
// atoms, new parameters numbered from Maximum_Lcode.
#pragma once

#include "refine_job_model.h"

namespace refine {

// Runs the step over every phase of job.  Refused with a message and left
// out: a DLIM pattern number outside the job's patterns, labels past 48 in a
// list, FIX_ words past 10, SAME words past 20, a -k completion past the
// room for propagation vectors.  Magnetic moments (N_t 1, or 3 in a phase
// with a magnetic group; not for Jbt -10) follow the site symmetry of the
// phase's magnetic group; without operators of such a group they stay as
// read.  With debug the step's trace goes to <control-file code>_debug.inf
// (each phase's group, the VARY/FIX positions and multipliers, the
// parameter count after each stage), written anew.
void Set_Phase_Symmetry_Codes(bool debug, Job_Model_Type& job = Job);

}  // namespace refine
