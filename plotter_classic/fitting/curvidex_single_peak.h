// The single-peak fit of a zoomed window: start values from the visible
// points of the current pattern (a background line through the first and
// last, the highest point, a width from the second moment above the line),
// the pattern cut down to the window for the fit and restored afterwards.
#pragma once

#include <functional>
#include <string_view>

#include "curvidex_cw_fit.h"
#include "curvidex_cw_dialog.h"
#include "curvidex_cw_mouse.h"
#include "curvidex_params.h"
#include "curvidex_peak_search.h"
#include "curvidex_resolution.h"
#include "curvidex_tof_model.h"

namespace curvidex_classic {

// The fit of the cut pattern (the constant-wavelength entry in its automatic
// mode); the caller passes cwl_auto_single_peak_run or its own.
using Single_Peak_Run = std::function<void(curvidex_params& p, CW_Fit_Context& f)>;

// mode: "" or "CMD" (blanks ignored) a single line; any other mode a
// K-alpha doublet of the anode its last two characters name ("CU", "MO",
// "CO", "FE"; another ending keeps the model's wavelengths).  The window is
// view_x_min < X <= view_x_max of the current pattern.
// Returns false, running nothing, when the window holds fewer than three
// points.
bool fit_single_peak_procedure(curvidex_params& p, CW_Fit_Context& f, std::string_view mode, const Single_Peak_Run& run);

// The automatic fit: 99 cycles, Eta0 1e-5, Eta0, both backgrounds, the
// position, intensity and width shift refined; the points of the window
// and one least-squares job.  Returns the run's fit_error.
int cwl_auto_single_peak_run(curvidex_params& p, CW_Fit_Context& f, int lun, const Fit_Services& s, float& chi2);

// The starting model of a fit of the peaks an automatic search found (at
// most 100): the range searched, the background points (the lowest of each
// five when there are more than ten, else the first and the last), the
// default widths, each peak's net intensity refined; a doublet of the
// anode's lines unless the search looked for single peaks.  False with no
// peak or more than 100.
bool cwl_model_from_peak_search(const curvidex_params& p, const Peak_Search_Result& r, int doublet_search,
                                CW_Fit_Context& f);

// The starting model of a time-of-flight fit of the peaks an automatic
// search found (at most 81), on a pattern in time of flight: the range
// searched; the background points chosen as for the constant-wavelength
// model (at most 60), refined; alpha, beta and eta of the resolution at the
// middle of the range and its Gaussian variance terms, fixed; each peak's
// position and net height refined, the height times the Gaussian FWHM of
// the resolution at the first peak (tof_scale_start_intensities).  False,
// the model untouched, with no peak, more than 81, no d-to-TOF constant or
// the plot in another X space than time of flight.
bool tof_model_from_peak_search(const curvidex_params& p, const Peak_Search_Result& r, const IRF_Resolution& irf,
                                float dtt1, TOF_Fit_Context& f);

}  // namespace curvidex_classic
