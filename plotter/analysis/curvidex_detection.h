// Automatic detection on profile 1: the points of a smooth background, the
// peaks with their shoulders, or the satellites a calculated profile leaves,
// from a cubic-spline copy of the pattern at twice its point density and the
// first and second derivatives of that copy.  Findings go to background.xy
// or peak.aps in the working directory and to the caller's result.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_diffraction_patterns.h"

namespace curvidex {

struct Detection_Result {
  int count = 0;
  korv::Array1<float> positions, intensities, backgrounds;
};

extern bool Detection_Error_Flag;
extern std::string Detection_Error_Message;  // 120 characters

inline constexpr const char* Too_Few_Background_Message =
    " The number of determined background points is too low, peak search impossible!";
inline constexpr const char* No_Peak_Message = " ! No peak detected ! ";
inline constexpr const char* No_Calculated_Profile_Message =
    " Satellites need a calculated profile and its background: load a refinement profile file!";

// mode "background", "satellites" (exact, trailing blanks ignored) or any
// other text for the peaks.  Works on the points with x_min <= x <= x_max.
// Success leaves Detection_Error_Flag clear; a failure sets it with the
// message and leaves the result as it was.  Fewer than five points in the
// range, and satellites on a pattern without calculated and background
// profiles, are refused.
void Detect_Peaks_Background(const korv::Diffraction_Pattern& pattern, float x_min, float x_max,
                             std::string_view mode, Detection_Result& result);

// Steps of the engine on its work lists (called by Detect_Peaks_Background).
void Select_Background_Points();
void Interpolate_Peak_Backgrounds();
void Keep_Peaks_Above_Background();
void Remove_Kalpha2_Peaks();

// Orders entries 1..n by x (exchange sort, equal x never exchanged), y and
// z moving with them.
void Sort_Points_By_X(korv::Array1<float>& x, korv::Array1<float>& y, int n, korv::Array1<float>* z = nullptr);

}  // namespace curvidex
