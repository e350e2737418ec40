// korv_math_general: cubic splines, derivatives at the nodes, smoothing of a
// sampled curve, index sorts, a counting sort of an index list and an
// in-place sort of texts.  Real arithmetic is in single precision.
//
// Arrays are read from their first element as element 1, whatever their
// lower bound.  A routine given an order n larger than one of its arrays
// does nothing and sets the module's error pair (" Array too small for N in
// <ROUTINE>"); apart from that only sort_i and sort_r touch the pair.
#pragma once

#include <span>
#include <string>

#include "korv_arrays.h"

namespace korv {

// Second derivatives y2(1..n) of the cubic spline through (x(i), y(i)), x
// strictly increasing, with end slopes yp1 and ypn; a slope above 1.0e30
// gives a natural end (zero second derivative) instead.  (Numerical Recipes
// 3.3: the tridiagonal system solved by forward elimination and back
// substitution.)  n = 1 gives y2(1) = 0.
void spline(const Array1<float>& x, const Array1<float>& y, int n, float yp1, float ypn, Array1<float>& y2);

// The same with the end conditions y2(1) = -y2(2)/2 and y2(n) = -y2(n-1)/2.
void second_derivative(const Array1<float>& x, const Array1<float>& y, int n, Array1<float>& y2);

// Value y at x of the spline table (xa, ya, y2a)(1..n); outside [xa(1),
// xa(n)] the cubic of the first or last interval extrapolates.  n = 1 gives
// ya(1); n <= 0 leaves y unchanged.
void splint(const Array1<float>& xa, const Array1<float>& ya, const Array1<float>& y2a, int n, float x, float& y);

// First derivatives d1y(1..n) at the nodes: the central difference of the
// spline over one interval width h (the last interval's at i = n),
// (S(x + h/2) - S(x - h/2)) / h.  n = 1 gives 0.
void first_derivative(const Array1<float>& x, const Array1<float>& y, int n, const Array1<float>& y2,
                      Array1<float>& d1y);

// niter passes of a fixed-weight smoothing of y(1..n), n >= 6, weights
// 1 5 10 [0] 10 5 1 (cut at the ends and renormalised); the point's own value
// has weight 0.  Without ys, y is overwritten; with ys, y is unchanged and
// ys(1..n) receives the result (y itself when niter < 1).  n < 6 does not
// smooth (the weights would reach past the ends).
void smoothingvec(Array1<float>& y, int n, int niter, Array1<float>* ys = nullptr);

// Index sorts: indx(1..n) such that arr(indx(1)) <= ... <= arr(indx(n)); the
// data are not moved.  Quicksort with median-of-three partitioning (the
// three sampled at the quarter points of the range), an explicit stack of 50
// entries and insertion sort below 8 elements (Numerical Recipes 8.4).  Clear the error pair on entry; a full stack
// sets " NSTACK too small in SORT" (impossible below n = 2^28).  n <= 0 leaves indx untouched.  sort_r orders NaN after
// every number.
void sort_i(const Array1<int>& arr, int n, Array1<int>& indx);
void sort_r(const Array1<float>& arr, int n, Array1<int>& indx);

// Stable sort of the index list p(1..n) by the keys id(p(i)) into q(1..n):
// counting sort over the key range of the whole of id; when that range is
// far larger than the arrays, a stable comparison sort gives the same order.
// An index p(i) outside id sets the error pair and leaves q unchanged.
void in_sort(const Array1<int>& id, int n, const Array1<int>& p, Array1<int>& q);

// Hoare partition of a around the pivot a(1): afterwards every element before
// marker is <= the pivot and every element from marker on is >= it.  Texts
// compare blank-padded, byte by byte as unsigned values.  An empty a gives
// marker = 1.
void partition(std::span<std::string> a, int& marker);
void partition(Array1<std::string>& a, int& marker);

// a in ascending text order (upper case before lower case, blanks first).
void sort_strings(std::span<std::string> a);
void sort_strings(Array1<std::string>& a);

}  // namespace korv
