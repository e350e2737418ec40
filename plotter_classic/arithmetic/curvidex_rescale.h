// Multiplication of X and Y by coefficients, recalculation of a 2theta
// pattern for another wavelength, and normalisation of the maxima.
#pragma once

#include <functional>
#include <string>

#include "curvidex_conversions.h"
#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// The coefficient dialog: caption, the two texts shown (in) and entered
// (out); false for Cancel.
using Coefficient_Dialog = std::function<bool(const std::string& caption, std::string& x_text, std::string& y_text)>;

// Asks the X and Y coefficients of pattern k (empty: 1; below 1e-6: 1) and
// multiplies them into the totals.  command.dialog_ok tells OK.
void enter_coef(curvidex_params& p, int k, const Coefficient_Dialog& dlg, const Report_Sinks& out = {});

// Multiplies X, Y (and the sigmas, when the store has them) of pattern k by
// its coefficients; k = 0: every pattern up to the calculated slot.
void apply_coefficients(curvidex_params& p, int k);

// The current pattern recalculated for a new wavelength (asked for pattern
// nb_patterns + 1) as a new pattern, and written to the data file's name
// with ".NWL" (its lines are returned in nwl).  False when a wavelength is
// refused, the store has no room, or the file cannot be written.
bool change_wave_length(curvidex_params& p, const Conversion_Dialogs& dlg, std::string& nwl,
                        const Report_Sinks& out = {});

// The rate dialog: the text (in: "100."; out: the entry); false for Cancel.
using Rate_Dialog = std::function<bool(const std::string& prompt, std::string& text)>;

// Scales every plotted pattern so that its maximum (in the zoom range when
// zoomed) becomes the rate; a pattern without a positive maximum is left as
// it is and reported.  True after a normalisation (dialog_ok set) and after
// Cancel (dialog_ok clear): the caller then takes the extrema again; false
// when the rate does not read, nothing to follow.
bool data_normalization(curvidex_params& p, bool zoomed, float zoom_lo, float zoom_hi, const Rate_Dialog& dlg,
                        const Report_Sinks& out = {});

// The ".NWL" name of a data file: its whole path up to its last "."
// (".NWL" alone when the path holds none).
std::string nwl_file_name(const std::string& path);

}  // namespace curvidex_classic
