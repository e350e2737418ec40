// The data extrema and plot limits of a redraw, the automatic graduations of
// both axes and the data-to-window mapping of the plot frame.
#pragma once

#include <string>

#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// Per-pattern and global extrema of the shown points, the plot limits (unless
// kept), degenerate ranges widened, the home limits when unset, and the
// largest deviation when error bars are drawn.  No shown point: X -10..130
// and Y the previous plot range (or 0..1 when none was valid).
void calcul_extrema(curvidex_params& p, const Plot_Settings_Type& s);

// The plot Y limits over the shown points strictly inside the plot X range.
// When none lies there the previous (valid) range stays.
void calcul_yextrema_range(curvidex_params& p);

// Excluded-region test of point j of pattern k: excluded set to 1 when X
// lies in a region (bounds inclusive); untouched without regions.
void test_zone_exclue(const curvidex_params& p, int j, int k, int& excluded);

// The excluded regions sorted for the per-point test (once per redraw);
// point_excluded is then a binary search, the same answer as
// test_zone_exclue.
void sort_excluded_regions(curvidex_params& p);
bool point_excluded(const curvidex_params& p, float x);

// The drawing loop over patterns from the loading-order switch.
void set_drawing_loop(curvidex_params& p);

// The automatic rule for vmin < vmax (work copies): about ten intervals of
// 1, 2, 3 or 4 times a power of ten, from the largest multiple of that power
// not above vmin.  A range that is empty, reversed or not finite gives one
// interval from vmin to vmin + 1 (never a loop).
void graduations_automatiques(float vmin, float vmax, float& step, int& n, float& start, float& end);

// The automatic step with an imposed first graduation start: step 1 to 10
// times a power of ten, n the intervals from start that reach vmax.
void new_graduations_automatiques(float vmin, float vmax, float& step, int& n, float start, float& end);

// Graduations and mapping of both axes from the plot limits.
void new_graduations(curvidex_params& p, const Plot_Settings_Type& s);

// The frame of the redraw from the frame width setting.
void set_plot_frame(curvidex_params& p, const Plot_Settings_Type& s);

// Shared decimals of the labels of an axis (first, step, intervals) and
// the label of one value with them.
int graduation_decimals(float first, float step, int count);
std::string graduation_label(float value, int decimals);

// Mapping of data values to window portions and back.
float window_x(const curvidex_params& p, float x);
float window_y(const curvidex_params& p, float y);
float data_x(const curvidex_params& p, float wx);
float data_y(const curvidex_params& p, float wy);

}  // namespace curvidex_classic
