// The run plot's view of the job: every pattern of the run arrays as the
// windowed program plots it, its calculated profile with the background
// while the cycles hold the Bragg part alone, and the pattern the control
// file names to plot.
#pragma once

#include "refine_run_plot.h"

namespace refine {

// The pattern data of the job as the plot reads them, refreshed at each
// call of Job_Plot_Pattern (views of the run arrays, no copies of points).
extern Pattern_Point_Data Job_Pattern_Points;

// Fills Job_Pattern_Points from the job and the run arrays: a pattern
// without points has none; the current pattern is the control file's
// "Pattern to plot", pattern 1 when that is 0 or beyond the patterns.
void Fill_Pattern_Point_Data(Pattern_Point_Data& d);

// The current pattern of Job_Pattern_Points after a refill; null without
// points.
const Plot_Pattern* Job_Plot_Pattern();

}  // namespace refine
