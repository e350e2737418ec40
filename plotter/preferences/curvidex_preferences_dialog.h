// The preferences dialog of curvidex-2006 (dialog 115): the Environment and
// Graphic 2D pages, Apply, Exit, saving and loading the preferences file.
// Colours are edited in a working copy that Apply stores and Exit drops;
// typed fields reach the record at Apply; the two boxes and the program
// choosers of the Environment page change the record at once.
#pragma once

#include "curvidex_preferences.h"

namespace curvidex {

inline constexpr int Dlg_Preferences = 115, Page_Environment = 118, Page_Graph2D = 111;

// The working copy of the dialog's colours.
extern Plot_Preferences_Type Preferences_Working_Copy;

// Opens the dialog on the page of the plot mode and serves it until Exit or
// its close box; redraw is called after Apply and after a load.
void Preferences_Dialog(void (*redraw)());

// Fills every page from the record (the colours from the working copy).
void PutField_Pref();
void PutFieldSubD_Pref_Env();
void PutFieldSubD_Pref_Graph2D();

// The dialog's loop hands these a field change of a page and a push button
// other than Exit (redraw is called after Apply and after a load).
void Pref_Field_Changed(int page);
void Pref_Push_Button(int button, void (*redraw)());

}  // namespace curvidex
