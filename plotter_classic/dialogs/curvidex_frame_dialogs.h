// The frame of the plot: its width, the thickness and length of its lines
// and ticks and the sides drawn, with the callback that shows a scroll
// bar's position beside it.  Dialog 5590 of the program's resource file;
// the features dialog is built from scroll-bar rows.
#pragma once

#include "korv_gui.h"

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

inline constexpr int frame_width_dialog_id = 5590;

// The width 0.2 .. 0.8 (a typed value outside is brought to the nearer
// bound; a blank field changes nothing); the frame's bounds follow.  With
// the log on, the width is logged after OK and Cancel.  dialog_accepted.
void dialog_box_frame_width(curvidex_params& p, Plot_Settings_Type& s);

// Nine thicknesses and lengths 0 .. 9 on scroll bars, four sides on check
// boxes; logged after OK and Cancel.  dialog_accepted.
void dialog_box_frame_features(curvidex_params& p, Plot_Settings_Type& s);

// Scroll bar item k of the open dialog moved to position: the item after it
// shows the position in I4.
void horiz_scroll_proc(const korv::gui::ItemDialog& dialog, int k, int position);

}  // namespace curvidex_classic
