// Reflections under the pointer on the 2-D plot of curvidex-2006: the
// searches over the refinement profile's ticks and the generated positions,
// the hints they leave on the screen, and the clipboard dialog that a click
// fills with the refinement reflections found.
#pragma once

#include <array>
#include <string>

#include "korv_gui_records.h"

namespace curvidex {

inline constexpr int Max_Found = 28;
using Found_List = std::array<int, Max_Found>;  // 1-based numbers, 0 after the last

struct Reflection_Hints_Type {
  int found_count = 0;
  Found_List found_list{};
  bool prf_hint_shown = false, hkl_hint_shown = false;
  Found_List prf_hint_list{}, hkl_hint_list{};
  std::array<std::string, Max_Found> hint_labels;
};
extern Reflection_Hints_Type Reflection_Hints;

// Dialog 128: its text field, Clear and Close.
inline constexpr int Dlg_ClipBoard = 128, ClipBoard_Text = 1264, ClipBoard_Clear = 1266, ClipBoard_Close = 1267;
inline constexpr size_t ClipBoard_Capacity = 10000;
extern bool clipboard_open;

// The refinement profile's reflections within 2 % of the view's width of a
// pointer at (x, y) (plot units) over the tick rows, the first 28 in list
// order.  show: a hint is to be drawn (the list changed); erase: the shown
// hint is to go.  The hint state of the search is updated.
void Search_PRF_Refl(float x, float y, bool& show, bool& erase, int& count, Found_List& list);
// The same over the generated positions: within 1 % of the view's width,
// inside the view, below the top of their tick.
void Search_HKLGen_Refl(float x, float y, bool& show, bool& erase, int& count, Found_List& list);

// The live search of a move without a held button: the hints of both
// searches redrawn when their lists change (pointer at X, Y in plot units).
void Live_Reflection_Search(float X, float Y);

// The listed refinement reflections, one line each (number, position,
// label), put as one block above the earlier text of dialog 128, opened at
// the first listing.  Nothing for count < 1.
void ClipBoard_Refl_List(int count, const Found_List& list);

// Messages of dialog 128: Clear empties it, Close or a close request
// unloads it.  True when the message was the dialog's.
bool Ihand_ClipBoard(const korv::gui::Message& m);

}  // namespace curvidex
