// One least-squares job of the constant-wavelength peak fit: the points of
// the fitted range with their weights, the Marquardt cycles (repeated while
// the user asks to continue), the individual peak profiles and the outcome.
#pragma once

#include <functional>
#include <string>

#include "curvidex_cw_model.h"
#include "curvidex_fit_job.h"
#include "curvidex_params.h"

namespace curvidex_classic {

using CW_Fit_Points = Fit_Points;
using CW_Fit_Services = Fit_Services;

// The points of pattern k with Ang_init <= x <= Ang_fin (fit_points); the
// range and the first and last background positions become those of the
// first and last point.  Returns n (0: nothing to fit).
int cwl_fit_points(const curvidex_params& p, int k, CW_Fit_Context& f, CW_Fit_Points& pts);

// The job over the points: the parameter count and free count, the ratio
// fixed at 0 for a single line, then Marquardt_Fit_V1 with the listing on
// lun (its report lines into progress when given), repeated while
// ask_continue says so.  With ysub (n x npeaks), the individual profiles.
// Returns 0, or 1 when the job has no usable result (no points, no free
// parameter, a fit that diverged out of the pseudo-Voigt's range, or chi2
// below 1e-6; a message says which).  After the passes the peak tables hold
// the widths of the refined values (cwl_last_pass).
int cwl_least_squares(CW_Fit_Context& f, CW_Fit_Points& pts, int lun, const CW_Fit_Services& s, float& chi2,
                      Array2<float>* ysub = nullptr, Array1<std::string>* progress = nullptr);

// A last pass of the model at the first point: the peak tables (widths,
// eta) hold those of the refined values.
void cwl_last_pass(CW_Fit_Context& f, const CW_Fit_Points& pts);

// Why the refined peaks give no result (a FWHM or an eta that is no
// number), naming the first such peak; empty when every peak has numbers
// (a width or eta outside the pseudo-Voigt's range gets its rows of stars).
std::string cwl_beyond_pseudo_voigt(const CW_Fit_Context& f);

}  // namespace curvidex_classic
