// korv_math_general: vector and matrix utilities.
//
// Euclidean norm safe from overflow and underflow, lengths and scalar
// products under a metric matrix, traces, triangles, index of the extreme
// element, bisection search in a table, reduction of fractional coordinates,
// median, points on a plane segment and swaps.  All real arithmetic is in
// single precision except where stated.  Nothing here reads epsg or touches
// the error pair.
#pragma once

#include <complex>

#include "korv_arrays.h"

namespace korv {

// Returned by the metric products when the shapes of x, y and g disagree.
inline constexpr float metric_mismatch_value = 1.17549435e-38f;  // 2^-126

// Euclidean norm of x(1..n) with the three-sum scheme of Blue, ACM TOMS 4
// (1978) 15; 0 for n <= 0.
float euclidean_norm(int n, const Array1<float>& x);

// sqrt(x.(g x)) and x.(g y); g must be k x k with k = size of x (and of y),
// else the result is metric_mismatch_value.
float norm_i(const Array1<int>& x, const Array2<float>& g);
float norm_r(const Array1<float>& x, const Array2<float>& g);
float scalar_i(const Array1<int>& x, const Array1<int>& y, const Array2<float>& g);
float scalar_r(const Array1<float>& x, const Array1<float>& y, const Array2<float>& g);

// Sum of the diagonal of the leading square block; 0 for an empty matrix.
int trace_i(const Array2<int>& a);
float trace_r(const Array2<float>& a);
std::complex<float> trace_c(const Array2<std::complex<float>>& a);

// n x n matrix holding the lower (upper) triangle, diagonal included, of the
// leading block of a that fits; zero elsewhere.
Array2<int> lower_triangular_i(const Array2<int>& a, int n);
Array2<float> lower_triangular_r(const Array2<float>& a, int n);
Array2<int> upper_triangular_i(const Array2<int>& a, int n);
Array2<float> upper_triangular_r(const Array2<float>& a, int n);

// Index of the largest (smallest) element, first on ties; 1 for an empty
// array.  A NaN never becomes the extreme.
int imaxloc_i(const Array1<int>& a);
int imaxloc_r(const Array1<float>& a);
int iminloc_i(const Array1<int>& a);
int iminloc_r(const Array1<float>& a);

// Interval index j in 1..n of x in the ascending table xx(1..n), n >= 1:
// xx(j) < x <= xx(j+1) inside, 1 at or below xx(1), n at or above xx(n).
// The _b members take n = the size of the table.
int locate_i(const Array1<int>& xx, int n, int x);
int locate_ib(const Array1<int>& xx, int x);
int locate_r(const Array1<float>& xx, int n, float x);
int locate_rb(const Array1<float>& xx, float x);

// Each component u replaced by w - trunc(w), w = u + 10 in single
// precision: in [0, 1) for u >= -10 (-0.25 gives 0.75), in (-1, 0] below
// (-10.5 gives -0.5); components below about 1e-6 in magnitude, and those
// as near below an integer, are lost in the sum and give 0.
Array1<float> modulo_lat(const Array1<float>& u);

// Median of x(1..n) by partial quicksort; x(1..n) is reordered.  n < 1
// gives 0; n larger than the size of x is cut to the size.
void am_median(Array1<float>& x, int n, float& xmed);

// n points equally spaced from x1 to xn in the columns of xp (2 rows); xp is
// zeroed first, and left zero when n < 2 or the segment is shorter than
// 1.0e-4.  Points beyond the columns of xp are not written.
void points_in_line2d(const Vec<float, 2>& x1, const Vec<float, 2>& xn, int n, Array2<float>& xp);

// Swaps.  The array members exchange element by element over the common
// extent of their arguments (callers pass equal shapes).  Mask elements are
// logicals: non-zero means true.
void swap_i(int& a, int& b);
void swap_r(float& a, float& b);
void swap_c(std::complex<float>& a, std::complex<float>& b);
void swap_iv(Array1<int>& a, Array1<int>& b);
void swap_rv(Array1<float>& a, Array1<float>& b);
void swap_cv(Array1<std::complex<float>>& a, Array1<std::complex<float>>& b);
void swap_im(Array2<int>& a, Array2<int>& b);
void swap_rm(Array2<float>& a, Array2<float>& b);
void swap_cm(Array2<std::complex<float>>& a, Array2<std::complex<float>>& b);
void masked_swap_r(float& a, float& b, bool mask);
void masked_swap_rv(Array1<float>& a, Array1<float>& b, const Array1<bool>& mask);
void masked_swap_rm(Array2<float>& a, Array2<float>& b, const Array2<bool>& mask);

}  // namespace korv
