// Cell parameters with standard deviations from the six coefficients of the
// reciprocal metric, 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk, by
// first-order propagation of their variance-covariance matrix.
#pragma once

#include "korv_arrays.h"

namespace refine {

// P(1..6) = (A, B, C, D, E, F) on entry, (a, b, c, alpha, beta, gamma) on
// return (degrees); V(6 x 6) their variance-covariance matrix on entry, its
// diagonal the standard deviations (sigma a .. sigma gamma) on return, every
// propagated variance times f.  A right angle (cos^2 <= 1e-10) has sigma 0, so
// does an angle whose cross term has no variance.  False, nothing changed,
// when the coefficients are not those of a metric (determinant <= 0).
bool Cell_From_Metric_Covariance(korv::Array2<double>& V, korv::Array1<float>& P, float f);

}  // namespace refine
