// The X-space dialogs: the primary variable of the data, the wavelength and
// the conversion constant of one pattern, the declared X space, and the
// conversion of the drawn patterns from a space X1 to a space X2.  Dialogs
// 5503 to 5508 of the program's resource file.
#pragma once

#include "curvidex_conversions.h"
#include "curvidex_dialog_fields.h"

namespace curvidex_classic {

inline constexpr int x_space_dialog_id = 5503, wavelength_dialog_id = 5504, p1_dialog_id = 5505,
                     modify_x_space_dialog_id = 5506, x1_x2_single_dialog_id = 5507, x1_x2_dialog_id = 5508;

// Which primary variable the X values hold (2theta, time of flight,
// energy); the choice of the last OK is shown again.  On OK the data flags
// and the X legend follow.
void dialog_box_x_space(curvidex_params& p);

// The wavelength of pattern i.  Above 0.1 A it is stored (also as both
// default wavelengths) and wavelength_ok and dialog_accepted are set; a
// smaller value, a blank or unreadable entry and Cancel store nothing.
void select_longueurdonde(curvidex_params& p, int i);

// The conversion constant p1 of pattern i (time of flight = p1 d, energy =
// p1 / d).  Stored when readable; p1_ok only above the missing-value limit.
void coefficient_passage(curvidex_params& p, int i);

// Declares the X space without converting: x_space, the space's legend
// (the primary variable's own legend for space 1), the legend kept.
void dialog_box_modify_x_space(curvidex_params& p);

// The dialogs as the conversions call them.
Conversion_Dialogs x_space_conversion_dialogs();

// The keyword of X space k (1: the primary variable the data flags name).
const char* x_space_word(const curvidex_params& p, int k);
// The default legend of X space k (1: the primary variable's).
const std::string& x_space_legend(const curvidex_params& p, int k);

// "Change X_space from X1 to X2": the initial and final spaces; on OK the
// drawn patterns are converted (or, for X1 = X2, only the legend set),
// x_space becomes X2 when the conversion ran, and the plot is redrawn.  The
// single-pattern form also takes the wavelength of the one drawn pattern.
void change_x_space_from_x1_to_x2(curvidex_params& p, const Dialog_Hooks& h);
void change_x_space_from_x1_to_x2_single_pat(curvidex_params& p, const Dialog_Hooks& h);

}  // namespace curvidex_classic
