// Peak entry by mouse for the constant-wavelength fit: two clicks for the
// ends of a straight background, then per peak its top and a point at half
// height; the right button turns them into the starting model.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_model.h"
#include "curvidex_params.h"
#include "curvidex_tof_model.h"

namespace curvidex_classic {

inline constexpr int cw_mouse_max_peaks = 15;

// What a click leaves to draw, in data coordinates: a marker at each point
// and the segment between the two points (a zero-length one starts the
// background line).
struct Mouse_Mark {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  bool second_marker = false;  // the mirrored half-height point
};

// The entry's state: the valid left clicks and the background line.
struct CW_Mouse_Entry {
  int click_count = 0;
  float slope = 0.0f, intercept = 0.0f;
  std::string status;   // the status-bar text after the click
  std::string message;  // a message box, when the click is refused
};

// A left click at (x, y) inside the frame x_lo..x_hi, y_lo..y_hi.  Returns
// the marks to draw (none when the click is ignored or refused).
std::vector<Mouse_Mark> cwl_pelvar_click(CW_Mouse_Entry& e, CW_Fit_Context& f, float x, float y, float x_lo,
                                         float x_hi, float y_lo, float y_hi, bool auto_peaks_found = false);

// The right button: true when peaks were entered (the model is ready for
// the fit: every peak's intensity times its clicked width, W the square of
// the mean width for two peaks or more, Npeak set), false when none (the
// mode ends).  After the dialog's "Add peak(s)" the earlier peaks are
// scaled again with the new ones.
bool cwl_pelvar_validate(CW_Mouse_Entry& e, CW_Fit_Context& f);

// The time-of-flight entry: the two background ends, then one click at the
// top of each peak (its position and height above the line).
std::vector<Mouse_Mark> tof_pelvar_click(CW_Mouse_Entry& e, TOF_Fit_Context& f, float x, float y, float x_lo,
                                         float x_hi, float y_lo, float y_hi);

// The right button of the time-of-flight entry: true when peaks were
// entered (Npeak set).
bool tof_pelvar_validate(CW_Mouse_Entry& e, TOF_Fit_Context& f);

// Heights to starting intensities: times the Gaussian FWHM sqrt(8 ln2
// sigma^2) of the resolution at the first peak's d.
void tof_scale_start_intensities(TOF_Fit_Context& f);

}  // namespace curvidex_classic
