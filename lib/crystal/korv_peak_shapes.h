// korv_peak_shapes: analytic peak shapes of unit area.
#pragma once

#include "korv_arrays.h"

namespace korv {

// Pseudo-Voigt of unit area at distance x from the peak centre: par(1) the
// full width at half maximum H (not 0), par(2) the Lorentzian fraction eta;
// (1 - eta) (2 sqrt(ln 2 / pi) / H) exp(-4 ln 2 x^2 / H^2)
//   + eta (2 / (pi H)) / (1 + 4 x^2 / H^2).
float Pseudo_Voigt_Value(float x, const Vec<float, 2>& par);

}  // namespace korv
