// The constant-wavelength profile simulation: the background and the peaks
// of the fit state, each a symmetric pseudo-Voigt at its own position, on a
// grid of about 20 points per smallest width over the fitted range, written
// to "profile.som" (the total) and, with two peaks or more,
// "profile_<j>.sim" (background plus peak j).
#pragma once

#include <string>

#include "curvidex_cw_model.h"

namespace curvidex_classic {

// FWHM at x of the peak whose position is entry k: Z/cos(theta) +
// sqrt((U t + V) t + W) + the peak's shift (a negative radicand counts as 0).
void calcul_fwhm(const CW_Fit_Context& f, float x, int k, float& h);
// Mixing at x: X x + Eta0 + the peak's shift.
void calcul_eta(const CW_Fit_Context& f, float x, int k, float& eta);
// Unit-area pseudo-Voigt at x of the peak at entry k, width h, mixing eta.
void calcul_pv_function(const CW_Fit_Context& f, float x, int k, float h, float eta, float& v);
// 20 times the whole number of smallest widths in the range; 0 when no peak
// has a positive width.
void determination_nombre_de_points(const CW_Fit_Context& f, int& n);

// Writes the files into directory (ending in a separator, or "" for the
// current one); returns the number of grid points, or -1 when a file could
// not be created.
int cwl_profile_simulation(const CW_Fit_Context& f, const std::string& directory = "");

}  // namespace curvidex_classic
