// korv_math_general: the Gauss-Legendre quadrature rule.
#pragma once

#include "korv_arrays.h"

namespace korv {

// Full n-point Gauss-Legendre rule on [-1, 1] in double precision (n >= 1):
// x(1..n) ascending, w(1..n); x and w are resized to n (empty for n < 1).
// Newton iteration on the three-term recurrence of the Legendre polynomials
// (Abramowitz and Stegun 25.4.29, DLMF 3.5(v)).
void gauss_legendre(int n, Array1<double>& x, Array1<double>& w);

}  // namespace korv
