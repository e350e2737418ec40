// Staggering of the loaded profiles (each moved by its rank times a step in
// x and y) and their normalisation to one monitor, with the two dialogs.
#pragma once

#include <string>

namespace curvidex {

inline constexpr int Dlg_Shift_Profiles = 143, Dlg_Normalize_Profiles = 146, Dlg_Focus = 193;

// The steps of the last staggering (0 at start and after the store was
// emptied).
extern float Last_Shift_X, Last_Shift_Y;

// Profile k moved by (k - 1) (new step - last step) in x and y, its excluded
// regions and stored limits with it; the new steps become the last ones.
void Shift_Profiles(float shift_x, float shift_y);

// Every profile's intensities scaled by m / its monitor (the uncertainties
// with them: a variance by the square of the factor, a deviation by the
// factor); the monitors are left as they were, so a second normalisation
// scales again.  "" on success, else the refusal: a profile file loaded,
// profiles of separate loads, a monitor below 1.
std::string Normalize_Profiles(float m);
// The mean monitor of the loaded profiles (at least 1), or -1 when one is
// below 1.
float Average_Monitor();

// The dialogs: status true when nothing was done, with the message
// ("Cancelled" after Cancel).
void Shift_Profiles_Dialog(bool& status, std::string& message);
void Normalize_Profiles_Dialog(bool& status, std::string& message);

// Dialog 193: the plot's exact limits typed.  status true with "Cancelled",
// or with a refusal when a minimum is not below its maximum (the limits
// kept); false with the four limits taken.
void Focus_Plot_Dialog(float& x_min, float& x_max, float& y_min, float& y_max, bool& status, std::string& message);

}  // namespace curvidex
