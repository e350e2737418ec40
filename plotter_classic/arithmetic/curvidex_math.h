// Small numerical helpers shared by the arithmetic and fitting commands:
// cubic splines with end slopes clamped to the end chords (W. H. Press et
// al., Numerical Recipes, 2nd ed., section 3.3), the first derivative at the
// tabulated points, a 10/5/1 smoothing and an exchange sort by abscissa.
// Arrays run from 1 to n.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace curvidex_classic {

using korv::Array1;

// Second derivatives y2 of the spline through (x, y); n < 2 leaves y2 as is.
void derivee_seconde(const Array1<float>& x, const Array1<float>& y, int n, Array1<float>& y2);

// Spline value at x; y unchanged when the bracketing interval is shorter than
// 1e-6.  Outside the table the end cubic extrapolates.
void splint(const Array1<float>& xa, const Array1<float>& ya, int n, const Array1<float>& y2a, float x, float& y);

// First derivative at every x(i) by the central difference of the spline
// over the step to the next point (the previous step at the last point).
void derivee_premiere(const Array1<float>& x, const Array1<float>& y, int n, Array1<float>& dy,
                      const Array1<float>& y2);

// Spline value at xval, the spline built on the spot.
void interpolation_cubic_spline(const Array1<float>& x, const Array1<float>& y, int n, float xval, float& yval);

// niter passes of the smoothing with weights 10, 5, 1 at distances 1, 2, 3
// (the point itself has weight 0); n < 6 leaves a untouched.
void smoothing_proc(Array1<float>& a, int n, int niter);

// Exchange sort by ascending x, carrying y and the optional arrays along.
void classement_par_ordre_croissant(Array1<float>& x, Array1<float>& y, int n, Array1<std::string>* labels = nullptr,
                                    Array1<int>* i1 = nullptr, Array1<int>* i2 = nullptr);

}  // namespace curvidex_classic
