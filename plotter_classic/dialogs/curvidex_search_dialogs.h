// The thresholds of the automatic peak and background searches.  Dialogs
// 5550 and 5551 of the program's resource file, built at their first
// opening: later openings show what the last OK read (after a Cancel, what
// they showed before).
#pragma once

#include "curvidex_dialog_fields.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

inline constexpr int background_threshold_dialog_id = 5550, peak_thresholds_dialog_id = 5551;

// Background threshold and smoothing passes (0 .. 10, else 3; 50 for noisy
// data).  Every field is read before anything is stored; dialog_accepted.
void dialog_box_background_threshold(curvidex_params& p, Plot_Settings_Type& s);

// Peak, shoulder and background thresholds, single peaks or the K-alpha
// doublets of an anode (whose K-alpha1 becomes the current pattern's
// wavelength), smoothing passes, noisy data, reflection positions shown.
void dialog_box_peak_thresholds(curvidex_params& p, Plot_Settings_Type& s);

// The K-alpha1 wavelength of doublet mode 2 to 5 (Cu, Mo, Co, Fe), 0 for
// another mode.
float doublet_wavelength(const curvidex_params& p, int mode);

}  // namespace curvidex_classic
