// The plot extrema dialogs: the X and Y limits with the graduations of both
// axes ("&Zoom"), and the X limits alone with Y following the data inside
// them ("&Focus").  Both are dialogs 5501 and 5502 of the program's
// resource file.
#pragma once

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

inline constexpr int zoom_dialog_id = 5501, focus_dialog_id = 5502;

// Interval counts above these are refused (major) or cut (minor): a larger
// count only blackens the axis.
inline constexpr int max_major_intervals = 100, max_minor_intervals = 100;

// The extrema and graduations dialog.  Every field is read and checked
// before anything is stored: a refusal shows its box, stores nothing and
// keeps the typed texts for the next opening.  An accepted answer sets the
// limits, graduations and minor counts, sets zoom_on, logs and redraws.
void new_dialog_box_zoom(curvidex_params& p, Plot_Settings_Type& s, const Dialog_Hooks& h);

// The X extrema dialog: both fields read (an unreadable one ends silently,
// nothing stored), a reversed pair put in order, kept on the data, Y taken
// from the points strictly inside (the data's Y extent when none lies
// there), focus_on set, logged and redrawn.
void dialog_box_focus(curvidex_params& p, const Dialog_Hooks& h);

}  // namespace curvidex_classic
