// korv_math_general: dense linear algebra.
//
//  - LU decomposition with implicit row scaling, back substitution,
//    determinants and inverses (single precision);
//  - symmetric and Hermitian eigenproblems by Householder reduction and QL
//    with implicit shifts (single precision);
//  - singular value decomposition (Golub-Reinsch) in double and single
//    precision;
//  - numerical rank and linear-dependence tests.
//
// The LU family tests pivots relative to the scale of their rows (floor
// 1.0e-7 of the row's largest modulus), so that a matrix is called singular
// for its condition and not for the size of its elements.
#pragma once

#include <complex>

#include "korv_arrays.h"

namespace korv {

// ---- LU decomposition, determinants and inverses --------------------------

// Pivot floor of the LU family (absolute).
inline constexpr float lu_pivot_floor = 1.0e-7f;

// Factors a (n rows, m >= n columns) in place: unit lower factor below the
// diagonal, upper factor on and above it, rows exchanged by partial pivoting
// on the scaled values s(i)|a(i,j)|.  singular is true when the largest
// modulus of a row is at or below lu_pivot_floor (a unchanged) or when a
// pivot is at or below it; such a pivot is replaced by +lu_pivot_floor and
// the factorisation completed.  swaps(j) is the row
// exchanged with row j at step j; parity is +1 or -1.
void lu_decomp(Array2<float>& a, float& parity, bool& singular, Array1<int>* swaps = nullptr);

// Solves A x = b with the factors and record of lu_decomp; b becomes x.
void lu_backsub(const Array2<float>& a, const Array1<int>& swaps, Array1<float>& b);

// Determinant of the leading n x n block of a (0 when singular, 1 for n <= 0).
void determinant_r(const Array2<float>& a, int n, float& det);
// Squared modulus of the determinant of the leading n x n block of a.
void determinant_c(const Array2<std::complex<float>>& a, int n, float& det);

// Inverse of the leading n x n block of a (n = rows of a) into b (n x n).
// Singular also when |det| <= 1.0e-36; b then holds the work matrix left by
// lu_decomp.
void invert_matrix(const Array2<float>& a, Array2<float>& b, bool& singular, Array1<int>* swaps = nullptr);

// Inverts the leading n x n block of a in place by Gauss-Jordan elimination
// with full pivoting, without a pivot test; only a step whose remaining
// elements are all zero stops it: a is left unchanged, the error pair is set
// and *singular (when given) is true.
void matinv(Array2<float>& a, int n, bool* singular = nullptr);

// ---- Symmetric and Hermitian eigenproblems ---------------------------------

// Eigenvalues (decreasing) and, when V is given, eigenvectors (columns) of the
// symmetric leading n x n block of A; only its lower triangle is read.
// Every element of E is zeroed first.  Clears the error pair on entry.
void Diagonalize_SYMM(const Array2<float>& A, int n, Array1<float>& E, Array2<float>* V = nullptr);
// The same for a Hermitian A.  The eigenvectors returned are orthonormal,
// also within a degenerate eigenvalue.
void Diagonalize_HERM(const Array2<std::complex<float>>& A, int n, Array1<float>& E,
                      Array2<std::complex<float>>* V = nullptr);

// Householder reduction of the symmetric a (lower triangle read) to the
// tridiagonal d, e (e(i) couples rows i-1 and i, e(1) = 0); tred2 also
// replaces a by the orthogonal matrix Q of the reduction.
void tred1(Array2<float>& a, int n, Array1<float>& d, Array1<float>& e);
void tred2(Array2<float>& a, int n, Array1<float>& d, Array1<float>& e);
// QL with implicit shifts on d, e; tqli2 also rotates the columns of z.
// Both clear the error pair on entry and set it after 200 sweeps.
void tqli1(Array1<float>& d, Array1<float>& e, int n);
void tqli2(Array1<float>& d, Array1<float>& e, int n, Array2<float>& z);
// Sorts d(1..n) into decreasing order; with io = 1 the columns of v follow.
void eigsrt(Array1<float>& d, Array2<float>& v, int n, int io);

// ---- Singular value decomposition ------------------------------------------

// a (m x n) = U diag(w) V^T: a is replaced by U, w gets the n singular values
// (not sorted), v the n x n matrix V.  Clears the error pair on entry; sets it
// when the shapes disagree (nothing written) or the QR phase does not
// converge.
void SVDcmp_dp(Array2<double>& a, Array1<double>& w, Array2<double>& v);
void SVDcmp_sp(Array2<float>& a, Array1<float>& w, Array2<float>& v);

// sqrt(p^2 + q^2) without squaring the larger magnitude.
double pythag_dp(double p, double q);
float pythag_sp(float p, float q);

// Outer product x y^T.
Array2<double> outerprod_dp(const Array1<double>& x, const Array1<double>& y);
Array2<float> outerprod_sp(const Array1<float>& x, const Array1<float>& y);

// ---- Rank and linear dependence --------------------------------------------

// Number of singular values of a strictly above tol (absolute); 0 when the
// decomposition fails or a has no columns.  a is not changed.
void rank_dp(const Array2<double>& a, double tol, int& r);
void rank_sp(const Array2<float>& a, float tol, int& r);

// info = false when a(1..na) and the rows (na = mb) or the columns (na = nb)
// of b(1..nb, 1..mb) are linearly independent by the rank test (tolerance
// 1.0e-6); true otherwise and after every failure.  Clear the error pair on
// entry.
void Linear_DependentC(const Array1<std::complex<float>>& a, int na, const Array2<std::complex<float>>& b, int nb,
                       int mb, bool& info);
void Linear_DependentI(const Array1<int>& a, int na, const Array2<int>& b, int nb, int mb, bool& info);
void Linear_DependentR(const Array1<float>& a, int na, const Array2<float>& b, int nb, int mb, bool& info);

}  // namespace korv
