// The graduation dialogs: the numbers of major and minor intervals of both
// axes on scroll bars, the grid lines, and whether the graduation numbers
// are written.  The grid and graduation-writing dialogs (5510, 5511 of the
// program's resource file) are built at their first opening and then show
// what their last OK left.
#pragma once

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

inline constexpr int grid_dialog_id = 5510, write_grad_dialog_id = 5511;

// Four scroll bars 0 .. 10 (a larger count set elsewhere widens its bar);
// OK stores the counts (0 major intervals: automatic) and redraws.  Whatever
// the button, the two count lines are logged.
void dialog_box_graduations(curvidex_params& p, Plot_Settings_Type& s, const Dialog_Hooks& h);

// X and Y grid; OK stores the switches and redraws.
void dialog_box_grille(curvidex_params& p, Plot_Settings_Type& s, const Dialog_Hooks& h);

// Writing of the X and Y graduation numbers (both boxes ticked at the first
// opening); OK stores the switches and redraws.
void dialog_box_write_grad(curvidex_params& p, const Dialog_Hooks& h);

}  // namespace curvidex_classic
