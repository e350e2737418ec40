// In-place radix-2 Fourier transforms of single-precision sequences
// (decimation in time with trigonometric recurrences; Press et al.,
// Numerical Recipes, ch. 12).  Nothing is scaled.
#pragma once

#include "korv_arrays.h"

namespace refine {

// N = nn complex points, data(2k-1) + i data(2k), k = 1..N, N a power of
// two.  isign = +1: point k becomes sum_j x(j) exp(+2 pi i (j-1)(k-1)/N);
// isign = -1 reverses the sign of the exponent.
void Complex_FFT_InPlace(korv::Array1<float>& data, int nn, int isign);

// N = n real values, N/2 a power of two.  isign = 1, forward: data(1) the
// term of frequency 0, data(2) that of N/2, data(2k-1), data(2k) the real and
// imaginary parts of frequency k-1 (k = 2..N/2), with the sign of the complex
// forward transform.  Any other isign: the inverse of that packing; forward
// then inverse multiplies by N/2.
void Real_FFT_InPlace(korv::Array1<float>& data, int n, int isign);

}  // namespace refine
