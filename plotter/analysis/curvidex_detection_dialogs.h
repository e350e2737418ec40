// The detection dialogs (peaks, satellites, background) on profile 1 within
// the plotted range, and the preparation of the peak fit from the marked
// background points and peaks.
#pragma once

#include <string>

namespace curvidex {

inline constexpr int Dlg_Peak_Detection = 148, Dlg_Background_Detection = 149;

// status 0 when the table was replaced, -1 otherwise with the message
// ("Cancelled" after Cancel, the engine's text, "Maximum number of peaks
// reached!" or "Max num. points for background" above 300).  x_min, x_max:
// the horizontal limits of the main plot.
void Peak_Detection_Dialog(float x_min, float x_max, int& status, std::string& message);
void Satellite_Detection_Dialog(float x_min, float x_max, int& status, std::string& message);
void Background_Detection_Dialog(float x_min, float x_max, int& status, std::string& message);

// The fit job's wavelengths for a peak type (lambda1 of profile 1 for type 1).
void Set_Peak_Type_Wavelengths(int peak_type, float profile_lambda1);

// The fitted range from the background points (or the plot limits, which
// then become the two background points), peaks from the detection when
// none are marked, and every marked peak a peak to fit with its first width;
// widths that could not be measured take the mean of the others.  Shows its
// own messages.
void Peak_Fit_Detection_Dialog(float x_min, float x_max);

}  // namespace curvidex
