// The window's plot during an annealing search: the points of the search's
// current configuration (its own x, observed and calculated intensities)
// stand in for the pattern until the next least-squares cycle.
#pragma once

#include "refine_anneal_cost.h"
#include "refine_run_plot.h"

namespace refine {

// The poll the windowed program installs as Search_Step_Poll: the phase's
// plot points copied in ascending x, then the plot at most every 0.2 s.
void Show_Search_Points(int NT, const Anneal_Data& data);
// The pattern the plot shows: the search's points while a search view is
// held (with the labels of job, when given), else job itself.
const Plot_Pattern* Search_Or_Job_Plot(const Plot_Pattern* job);
// Drops the search view (the next drawing shows the pattern again).
void Clear_Search_Plot();

}  // namespace refine
