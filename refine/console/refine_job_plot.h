// The run plot's view of the job: pattern 1 of the run arrays as the
// windowed program plots it, its calculated profile with the background
// while the cycles hold the Bragg part alone.
#pragma once

#include "refine_run_plot.h"

namespace refine {

// Views of the run arrays (no copies) and, while Plot_Calc_Bragg_Only,
// the background of every point in a buffer kept from call to call; null
// without points.
const Plot_Pattern* Job_Plot_Pattern();

}  // namespace refine
