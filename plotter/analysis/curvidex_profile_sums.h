// Sum, average and difference of loaded profiles, point by point, into a new
// profile appended to the store (a copy of the first profile taking part).
#pragma once

#include <string>
#include <vector>

namespace curvidex {

inline constexpr int Dlg_Difference = 139, Dlg_Sum_Average = 141;

// Profiles selected (store numbers, ascending) summed (mode 0) or averaged
// (any other mode).  flag 0 on success, -1 with the message otherwise:
// fewer than two selected, different numbers of points or abscissas, a
// profile from a refinement profile file, a full store.
void Combine_Selected_Profiles(int mode, const std::vector<int>& selected, int& flag, std::string& message);

// Dialog 141: the profiles ticked in its grid (none of a refinement profile
// file) summed (mode 0) or averaged; "Cancelled" after Cancel.
void Sum_Average_Profiles(int& mode, int& flag, std::string& message);

// Profile a minus profile b; flag and message as above.
void Subtract_Profiles(int a, int b, int& flag, std::string& message);

// Dialog 139: profile A and profile B chosen in two lists, then
// Subtract_Profiles; "Cancelled" after Cancel.
void Difference_Profiles(int& flag, std::string& message);

}  // namespace curvidex
