// The step of the 3-D lines of a stacked plot and the reference lines drawn
// across the plot.  Dialogs 5580 and 5581 of the program's resource file.
#pragma once

#include <string>

#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int lines_3d_dialog_id = 5580, xy_line_dialog_id = 5581;

// The step (0 .. P - 1, P the points of the last loaded pattern; 0 switches
// the lines off).  The text of the last OK is offered again; dialog_accepted.
void dialog_box_3dlines_step(curvidex_params& p);

// The horizontal ("Y") or vertical (other) reference line: its value inside
// the plot's range and whether it is drawn; a value outside the range is
// refused with a message and stores nothing.  dialog_accepted.
void select_xy_line_value(curvidex_params& p, const std::string& axis);

}  // namespace curvidex_classic
