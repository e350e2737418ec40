// Point-by-point efficiency correction of every loaded profile from an
// efficiency file, and the shift and multiplier applied to chosen profiles
// with their running record.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace curvidex {

// One per place of the store: the sum of x shifts and the product of y
// multipliers applied (0 and 1 at start).
extern korv::Array1<float> Applied_X_Shift;
extern korv::Array1<float> Applied_Y_Multiplier;

// Reads the (index, x shift, efficiency) records of the file, list-directed
// (at most as many as the largest profile has points, stopping at the first
// bad one) and corrects every loaded profile: x + shift, y / efficiency,
// uncertainty with y (a variance / efficiency^2, a deviation / efficiency); efficiencies below 1e-4 count as 1.  Records whose index
// lies outside 1..P are skipped and listed in the message.  status true
// with the message when nothing was done.
void Apply_Efficiency_File(const std::string& name, bool& status, std::string& message);

// The file chosen in the open-file dialog, then Apply_Efficiency_File.
void Read_Efficiency_File(bool& status, std::string& message);

// Profile k: x + s, y * f, variance * f^2 (a deviation * f), stored y
// limits * f; the running
// record follows.
void Shift_Multiply_Profile(int k, float s, float f);

// "curvidex-2006.eff": per loaded profile its number, applied shift and the
// inverse of its multiplier (I5, 2F14.5).  False when it cannot be written.
bool Save_Shifts_Multipliers();

// Dialog 159: per profile an x shift and a y multiplier in a grid, applied
// to the ticked profiles by Apply (redraw after each), saved by "Save
// Shifts/Mult" (an existing file replaced only after a Yes).  status true
// with "Cancelled" after Close, with "ERROR: No profile selected to
// multiply" after an Apply with nothing ticked.
void Multiply_Shift_Profiles(bool& status, std::string& message, void (*redraw)());

}  // namespace curvidex
