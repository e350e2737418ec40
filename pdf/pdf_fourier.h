// Observed G(r) from data on a grid of Q: the sine Fourier transform
// G(r) = (2/pi) sum_i Q_i y_i sin(Q_i r) L(Q_i, r) dQ, with y = S(Q) - 1
// (Egami & Billinge, Underneath the Bragg Peaks, 2nd ed., 2012, eq. 3.2;
// the Lorch-type modification L of Lorch, J. Phys. C 2 (1969) 229).
#pragma once

#include "korv_arrays.h"
#include "pdf_pattern.h"

namespace pdf {

// data(i, 1) = Q_i (even steps, ascending), data(i, 2) = y_i, i = 1..n.
// Gobs of pat (its npts points of r) becomes the transform.  When
// pat.Modified, L(Q, r) = 3 (sin u - u cos u)/u^3 with u = Q M(r),
// M(r) = (2 pi/Q_n) (1 - Modif(1) exp(-4 ln2 (r - Modif(3))^2 / Modif(2)))
// (L -> 1 as u -> 0); otherwise L = 1.  With Qmax_Term and Qmax below 0.1,
// Qmax becomes Q_n.  False (error pair set) for fewer than two rows or a Q
// step that is not positive.
bool Fourier_Transform_Data(const korv::Array2<float>& data, PDF_Pattern& pat);

// The same transform by matrix products: u = Q r^T and Q M^T as outer
// products, the modification and sine evaluated over the n x m matrices,
// then the row of weights Q_i y_i dQ times the matrix.  Memory grows with
// n m.  Same errors as Fourier_Transform_Data.
bool Fourier_Transform_Data_Matrix(const korv::Array2<float>& data, PDF_Pattern& pat);

// P(i, j) = a(i) b(j).
korv::Array2<float> Outer_Product(const korv::Array1<float>& a, const korv::Array1<float>& b);

// values(i): the unit-area Gaussian of full width fwhm at x(i),
// (2 sqrt(ln2/pi)/fwhm) exp(-4 ln2 x^2/fwhm^2); values is replaced.
void Gaussian_Values(const korv::Array1<float>& x, float fwhm, korv::Array1<float>& values);

}  // namespace pdf
