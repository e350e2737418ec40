// Offset and linear scalings of chosen profiles about a fixed reference,
// typed in a dialog or left to the mouse on the plot ("manually from
// graphic").
#pragma once

#include <string>

#include "korv_arrays.h"

namespace curvidex {

// One entry per loaded profile: 1 chosen in the last of these dialogs.
extern korv::Array1<int> Profile_Selection;

// Profile k: x + dx, y + dy, the stored limits and the excluded regions
// moved with them.
void Offset_Profile(int k, float dx, float dy);

// The map v -> v f + s, f = (n - r) / (p - r), s = r (p - n) / (p - r), which
// keeps r and takes p to n, in double precision.  False when p equals r or
// f or s is not finite (also as a float).
bool Scaling_Map(float r, float p, float n, double& factor, double& shift);

// Profile k mapped v -> v * (n - r) / (p - r) + r * (p - n) / (p - r), which
// keeps r and takes p to n: x with its limits and excluded regions, or y with
// its limits and the variances (times the factor squared).  False, nothing
// changed, when p equals r.
bool Scale_Profile_X(int k, float r, float p, float n);
bool Scale_Profile_Y(int k, float r, float p, float n);

// Dialogs 105, 154 and 152.  manual true: only the selection is returned,
// for the mouse.  status true with "Cancelled", the twin's message when
// nothing was chosen, or the refusal of a present value equal to the
// reference.  expose answers the plot's repaints.
void Offset_Align_Dialog(bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                         void (*expose)());
void Scale_X_Dialog(bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                    void (*expose)());
void Scale_Y_Dialog(bool& manual, korv::Array1<int>& selection, bool& status, std::string& message,
                    void (*expose)());

}  // namespace curvidex
