// The "Profiles Data" page of curvidex-2006's preferences dialog (page
// 116): the twelve curve styles of the patterns, row by row and all at once.
#pragma once

#include "curvidex_preferences.h"

namespace curvidex {

inline constexpr int Page_Profiles = 116;

// One curve style of the plot: line colour, style (-1 none .. 4), pitch,
// marker colour, type and size, and whether the marker takes the line's colour.
using Curve_Style = Curve_Style_Type;

// Fills the page: styles, pitches, match boxes and colours from the working
// copy, marker types and sizes from the record.
void PutFieldSubD_Pref_Profiles();
// The line and marker samples of the twelve rows.
void Paint_Samples_Profiles();
// A field of the page changed: the rows' lists and boxes into the working
// copy, then a choice of the "All" row applied to every row.
void Profiles_Field_Changed();
// A colour button of the page; false for any other button.
bool Profiles_Push_Button(int button);
// The page's share of Apply.
void GetFieldSubD_Pref_Profiles();

}  // namespace curvidex
