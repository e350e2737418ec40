// Reflection generation of a phase for jobs of calculation kind 4: the
// unique reflections of the phase's Laue class between the sin(theta)/lambda
// limits of pattern 1's 2-theta range (and the user's d-limit), with the
// satellites of its propagation vectors, appended after the blocks of the
// earlier phases of pattern 1 and ordered, and a reversed copy of every
// block at the top of the list (observations with sigma 0.1).
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// max_reflx: the list's capacity (MaxREFLX).  t: the phase's matrix (the
// geometric factor GAM = 1 - v3^2/|v|^2 with v = T H), absent: GAM = 1.
// A block that would pass max_reflx/2 - 2 entries, or more than max_reflx
// satellites, stops the run with " Too many reflections".
void Generate_Reflections_Dmin(int max_reflx, int ph, const std::optional<korv::Mat3f>& t = std::nullopt,
                               Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

}  // namespace refine
