// Files written from the plot: the exported pattern (free format of constant
// step, or x y sigma), and the selected background points (.bgr).
#pragma once

#include <string>

#include "korv_arrays.h"

namespace curvidex {

inline constexpr int Max_Marked_Points = 300;

// The background points selected in the main plot: position (in the plot's
// variable) and background value.
struct Background_Point_List_Type {
  int count = 0;
  korv::Array1<float> position = korv::Array1<float>(Max_Marked_Points);
  korv::Array1<float> value = korv::Array1<float>(Max_Marked_Points);
};
extern Background_Point_List_Type Background_Point_List;

// The peaks selected in the main plot, in list order.
struct Peak_List_Type {
  int count = 0;
  korv::Array1<float> position = korv::Array1<float>(Max_Marked_Points);
  korv::Array1<float> intensity = korv::Array1<float>(Max_Marked_Points);
  korv::Array1<float> background = korv::Array1<float>(Max_Marked_Points);
  // Satellites of a difference curve: intensity and background are those of
  // the difference raised by the background.
  bool satellites = false;
};
extern Peak_List_Type Peak_List;

inline constexpr int Dlg_Export_XYS = 183;

// The first profile shown in the main plot, 0 when none.
int Exported_Profile();

// Decimals of the free-format intensities from the largest one.
int Free_Format_Decimals(float ymax);

// The exported profile on a constant step (cubic spline), start, step, end
// and title, then the intensities, ten to a line, blank-separated.
void Export_Free_Format_File();
// x, intensity less A x + B, and the standard deviation when the profile
// has one, for the points of the range asked in dialog 183.
void Export_XYS_File();

// The background points to a .bgr file; failed false and the file name in
// result_text on success, else the reason ("Cancelled" after a cancel).
void Save_Background_Points(bool& failed, std::string& result_text);

// Name chosen in the kit's save dialog, taken as typed, after the overwrite
// question; empty when cancelled or declined.
std::string Choose_Save_File(const std::string& filter, const std::string& title, const std::string& overwrite_title,
                             const std::string& start_name = {});

}  // namespace curvidex
