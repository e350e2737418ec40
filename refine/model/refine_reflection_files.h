// Reflection files of a phase: the phase's block of a powder pattern's
// reflection list read from a file (the run's .hkl/.int layout) instead of
// being generated.  Each line gives h k l (j) m and, by the phase's Irf, a
// phase angle, a structure-factor modulus or intensity, or its two parts.
#pragma once

#include "refine_job_model.h"
#include "refine_reflection_completion.h"
#include "refine_run_arrays.h"

namespace refine {

// Fills phase ph's block of pattern p from the phase's reflection file (its
// name for the pattern, or the file of code 6 when blank), completes every
// reflection inside the limits, stores what the file adds and orders the
// block.  Stops the run (Run_Abort) when the file cannot be opened, the
// phase's block is missing, the vector count differs, the list would pass
// max_reflx - 2 entries, or a reflection line cannot be read (the message
// names the file and the line).
void Read_Phase_Reflections(int p, int max_reflx, int ph, const Reflection_Hooks& hooks = Default_Reflection_Hooks(),
                            Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

}  // namespace refine
