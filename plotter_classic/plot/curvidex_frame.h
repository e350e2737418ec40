// The data extrema and plot limits of a redraw, the automatic graduations of
// both axes and the data-to-window mapping of the plot frame.
#pragma once

#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_shifts.h"  // test_zone_exclue
#include "curvidex_settings.h"

namespace curvidex_classic {

// Where the plot's switches live in the program state:
//   zoom_on, focus_on: view.zoom_range_set, view.focus_range_set;
//   plot_xmin .. plot_ymax: view.view_x_min ..; home_xmin ..: view.saved_x_min ..;
//   draw_in_loading_order: drawing.ascending_order;
//   excluded_region_count, show_excluded_regions: drawing.nb_excluded_regions,
//     drawing.plot_in_excluded_regions;
//   hidden_parts_off: drawing.plot_hidden_parts; lines3d_on, lines3d_step,
//     lines3d_colour, lines3d_pen_width: drawing.plot_3d_lines, lines_3d_*;
//   x_grad_auto, x_first_auto, x_last_auto: view.auto_x_intervals,
//     view.auto_x_first, view.auto_x_last (Y alike);
//   write_x_labels, write_y_labels: drawing.write_x_graduations, _y_;
//     write_negative_y_labels: the settings' write_negative_y_graduations;
//   frame_width_setting, colour_plot_frame, the tick thicknesses and lengths,
//     x_minor_count: the settings' frame_width, plot_frame_colour,
//     major_x_tics_thickness .., x_minor_intervals;
//   frame_bottom_on ..: view.frame_bottom_line ..;
//   prf_plot, prf_format, jana_format, rietan_format, cif_profile_format:
//     kind.profile_file_loaded, kind.prf_file, kind.jana_prf_file,
//     kind.rietan_pat_file, kind.cif_profile_file;
//   intensity_prf_plot, obs_calc_plot: kind.sx_prf_file, kind.sx_f2_plot;
//   mic_plot: kind.microstructure_plot; y_yq2: y_scale.y_iq2;
//   mode_background, mode_selected_points, mode_integration, mode_add_peaks,
//     mode_remove_peaks: modes.background_mode, points_mode, integration_mode,
//     add_peaks_mode, remove_peaks_mode; sigma_known: store.sigma;
//   hline_y, vline_x: shifts.y_line_value, shifts.x_line_value.

// Per-pattern and global extrema of the shown points, the plot limits (unless
// kept), degenerate ranges widened, the home limits when unset, and the
// largest deviation when error bars are drawn.  No shown point: X -10..130
// and Y the previous plot range (or 0..1 when none was valid).
void calcul_extrema(curvidex_params& p, const Plot_Settings_Type& s);

// The plot Y limits over the shown points strictly inside the plot X range.
// When none lies there the previous (valid) range stays.
void calcul_yextrema_range(curvidex_params& p);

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
int graduation_decimals(float first, float step, int count, int largest = 4);
std::string graduation_label(float value, int decimals);

// Mapping of data values to window portions and back.
float window_x(const curvidex_params& p, float x);
float window_y(const curvidex_params& p, float y);
float data_x(const curvidex_params& p, float wx);
float data_y(const curvidex_params& p, float wy);

// The extra minor ticks of a page axis ('x' or 'y') whose frame runs from
// start to end over size units (upwards for 'y'), spacing units between
// graduations: the positions before the first and after the last
// graduation that lie inside the frame.
void extra_minor_positions(const curvidex_params& p, const Plot_Settings_Type& s, char axis, float start, float end,
                           float size, float spacing, std::vector<float>& out);

}  // namespace curvidex_classic
