// The texts of the plot and the placement of its curves: the axis legends
// and main title, the 2theta zero shift, the shift steps between patterns,
// the X and Y offsets, and the positions of the reflection ticks and of the
// difference curve of a profile plot, and where the legends, the title and
// the file names are written.  Dialogs 5630 to 5635 of the
// program's resource file.  Every field is read before anything is stored:
// a field that does not read stores nothing, and its texts are offered at
// the next opening.  legends_defined is drawing.legends_changed; the shift
// steps shifts.x_shift/y_shift, set by the user when
// plot.shift_step_x_fixed/y_fixed.
#pragma once

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

inline constexpr int legend_dialog_id = 5630, zero_shift_dialog_id = 5631, shift_dialog_id = 5632,
                     offset_dialog_id = 5633, tics_dialog_id = 5634, legend_positions_dialog_id = 5635;

// The X and Y legends and the main title; legends_changed after OK.
void dialog_box_legende(curvidex_params& p);

// z1 + z2 cos(theta) + z3 sin(2 theta) taken off the X values of every
// pattern of 2theta data (cumulative); then a redraw.
void dialog_box_zero_shifts(curvidex_params& p, const Dialog_Hooks& hooks);

// Pattern k moves by (k - 1) times the step along X and Y (pattern 1 stays;
// steps of 1e-6 or less move nothing); then a redraw.
void dialog_box_shifts(curvidex_params& p, const Dialog_Hooks& hooks);

// k = -1: one X and Y offset moves every drawn pattern (offset_X/Y of all
// set); else pattern k's offsets, which the caller applies.  The totals
// follow what moved.  dialog_accepted.
void dialog_box_offsets(curvidex_params& p, int k);

// The tick rows' shift and interval and the difference curve's shift; the
// rows and curve placed again, then a redraw.
void dialog_box_tics_positions(curvidex_params& p, const Dialog_Hooks& hooks);

// The places (x, y as fractions of the window, rotation in degrees) of the
// X legend, Y legend, main title and file names; a negative x centres the
// title, which then takes no rotation.  All twelve values are checked
// before any is stored; a refusal names the value (the typed texts are
// offered again).  The fonts of the four texts (the X legend's Symbol face
// too) turn with them.  dialog_accepted.
void select_legends_positions(curvidex_params& p, Plot_Settings_Type& s);

}  // namespace curvidex_classic
