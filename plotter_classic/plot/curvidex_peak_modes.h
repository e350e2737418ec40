// The mouse modes that edit the list shown as a pattern of its own (the
// peaks of a search, the selected points or the background points): a left
// click adds a point, or removes the points under the cursor's X; the
// right click merges the edits into the list, sorts it and ends the mode.
#pragma once

#include <functional>
#include <string>

#include "curvidex_zoom_mode.h"
#include "curvidex_params.h"
#include "curvidex_dessin.h"
#include "curvidex_settings.h"
#include "korv_gui_callbacks.h"

namespace curvidex_classic {

// The peak-fitting model the peak list feeds: peak j (from 1) at a
// position with an intensity (refined), and the number of peaks.
struct Peak_Mode_Hooks {
  Mouse_Hooks mouse;
  std::function<void(int j, float position, float intensity)> fit_peak;
  std::function<void(int count)> fit_peak_count;
};

// Whether a pattern of that name is a list of points drawn after the
// files: a search's peaks or background points, or points picked with the
// mouse.
bool list_curve_name(const std::string& name);

// The list pattern of the add and the remove mode.
int add_list_pattern(const curvidex_params& p);
int remove_list_pattern(const curvidex_params& p);

void add_peaks_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                    const korv::gui::MouseEvent& e, const Peak_Mode_Hooks& hooks);
void remove_peaks_proc(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas,
                       const korv::gui::MouseEvent& e, const Peak_Mode_Hooks& hooks);

// The list windows with the first n points of their list: the background
// window rebuilt; the peak list and the
// selection appended to the one results window.
void write_background_window(curvidex_params& p, int n);
void write_selected_points_window(curvidex_params& p, int n);
void write_peaks_window(curvidex_params& p, int n);
// The lines of the peaks a search dropped, in the results window (opened,
// with a blank line, when it is not open); and that window closed.
void write_search_drops(curvidex_params& p, const std::vector<std::string>& lines);
void close_peaks_window(curvidex_params& p);

}  // namespace curvidex_classic
