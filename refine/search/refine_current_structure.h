// The current structure of a searched phase for the 3-D structure viewer:
// the viewer command file of a phase whose magnetic structure comes from its
// magnetic symmetry and modes (Jbt +-6), written once per annealing cycle.
#pragma once

#include "refine_job_model.h"

namespace refine {

// Writes the viewer command file of phase ph of job on unit lun (opened by
// the caller): title, space group, cell, box, one line per atom with its
// moment (the stored components plus Coeff V(j) A of every magnetic mode
// of its label, A the mode's amplitude in pattern 1) and the viewer text
// after "#" in its comment (a colour name after COLOR becomes its red, green
// and blue values), then the BOND, CONN and POLY instructions of the
// comments.  A phase without atoms writes nothing.
void Write_Current_Structure_LVS(int ph, int lun, const Job_Model_Type& job = Job);

}  // namespace refine
