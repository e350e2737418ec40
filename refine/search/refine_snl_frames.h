// Frames of the annealing movie file (.snl): every atom of a crystal phase
// at every position of its orbit.
#pragma once

#include "refine_job_model.h"

namespace refine {

// Only the first frame written in the process carries the atoms' type
// symbols and labels; the annealing driver's own frames share the switch.
extern bool SNL_First_Frame;

// One frame on unit lun: a line of three blanks, then per atom offset + i
// (i = 1..Nat of the phase) and per orbit position a line (3F14.8, 10X, A):
// x, y, z and 16 blanks, or in the first frame the type symbol (4
// characters), two blanks and the label (6), padded to 16.  Clears
// SNL_First_Frame.
void Write_SNL_Frame(const Job_Model_Type& job, int phase, int offset, int lun);

}  // namespace refine
