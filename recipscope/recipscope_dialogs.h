// The cell, space-group and plane-set dialogs of Recipscope, and the events
// of the modeless planes dialog.
#pragma once

#include "korv_gui.h"

namespace recipscope {

// Dialog 111: the three cells; -1 nothing accepted, 0 accepted.  A cell the
// cell module refuses is shown with its message and the old one kept.
int Unit_Cells_Dialog();

// Dialog 109: the group by symbol or number; a refused symbol keeps the old
// group.  -1 or 0.
int Space_Group_Dialog();

// Dialog 116: the box limits of the 3-D view; -1 or 0.
int XYZ_Limits_Dialog();

// Dialog 106, modeless: the cells whose nets are drawn, the cells that
// follow the mouse, and the repetition ranges of the nets.
void Cells_Settings_Dialog();
void Apply_Cells_Settings();

// Dialog 112, modeless: the planes, their selection and tilt angles.
void ED_Planes_Dialog();
// Reads dialog 112 back into the planes and rebuilds their points.
void Apply_ED_Planes_Dialog();

// Push buttons and field changes of the modeless dialogs.  True when the
// 3-D view is to be redrawn.
bool Push_Button_Event(const korv::gui::Message& m);
bool Field_Changed_Event(const korv::gui::Message& m);

}  // namespace recipscope
