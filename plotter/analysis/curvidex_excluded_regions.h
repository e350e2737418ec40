// The excluded regions of the loaded profiles: a range added to chosen
// profiles, one region or all removed, and the items that name them in the
// regions' tree.
#pragma once

#include <string>
#include <vector>

namespace curvidex {

// Adds [min(x1, x2), max(x1, x2)] to each selected profile (store numbers).
// result 0 with the message of every full profile skipped (one line each),
// -1 with "ERROR: minimal X value >= maximal X value" or "ERROR: No profile
// selected to add excluded region".
void Add_Region_To_Profiles(float x1, float x2, const std::vector<int>& selected, int& result,
                            std::string& message);

// Region k of profile p removed (the later ones move down).
void Delete_Excluded_Region(int p, int k);
// Every region of profile p removed, the limits set to 0.
void Clear_Excluded_Regions(int p);

// Tree items: the profile 1000 p, its region k 1000 p + k (100 regions fit
// below the next profile), and back.
int Excluded_Region_Item(int p, int k);
void Excluded_Region_Of_Item(int item, int& p, int& k);

// "( k)" with the limits in F12.4 separated by " /".
std::string Excluded_Region_Text(int k, float lo, float hi);

// Dialog 121: the range (proposed x1, x2, in any order) and the profiles
// that receive it.  result 0, full profiles named in a box each; -1 with the
// refusal's message or "Cancelled".  expose answers the plot's repaints:
// the saved pictures put back, without the edition marks.
void Add_Excluded_Region(float x1, float x2, int& result, std::string& message, void (*expose)() = nullptr);

// Tree 1319 of dialog 110 from the store: the profiles and their regions.
void Fill_Excluded_Regions_Tree();

// Dialog 110: the regions' tree with Delete, Delete all and Insert; redraw
// after each change, expose for the plot's repaints (picture for them while
// Insert's dialog is open).
void Excluded_Regions_Dialog(void (*redraw)(), void (*expose)(), void (*picture)() = nullptr);

}  // namespace curvidex
