// layerfault linear systems: complex Gaussian elimination with partial
// pivoting in the LINPACK form (ZGEFA/ZGESL with the level-1 routines ZAXPY,
// ZDOTC, ZSCAL, IZAMAX; J. J. Dongarra et al., LINPACK Users' Guide, SIAM
// 1979), and a real Crout decomposition with implicit pivoting (W. H. Press
// et al., Numerical Recipes, 2nd ed., section 2.3).
//
// Matrices are column-major Array2 with leading dimension rows(); a routine of
// order n uses the leading n x n block.  The magnitude of a complex z used for
// pivoting and zero tests is |Re z| + |Im z|.
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

inline double cabs1(const cplx& z) { return std::abs(z.real()) + std::abs(z.imag()); }

// Level-1 routines over n elements of stride inc (a negative stride walks from
// the far end, starting at element (1 - n) inc + 1).
void COMPLEX_AXPY(int n, const cplx& alpha, const cplx* x, int incx, cplx* y, int incy);
cplx COMPLEX_DOT_CONJ(int n, const cplx* x, int incx, const cplx* y, int incy);
void COMPLEX_SCALE(int n, const cplx& alpha, cplx* x, int incx);
int COMPLEX_MAX_INDEX(int n, const cplx* x, int incx);

// Factorises a(1..n, 1..n) in place; ipvt(1..n) the pivot rows; info 0, or
// the last column whose pivot was exactly zero.
void COMPLEX_LU_FACTOR(korv::Array2<cplx>& a, int n, korv::Array1<int>& ipvt, int& info);

// Solves with the factors: job 0 A x = b, otherwise A^H x = b.  Requires info 0.
void COMPLEX_LU_SOLVE(const korv::Array2<cplx>& a, int n, const korv::Array1<int>& ipvt, cplx* b, int job);

// Crout decomposition with implicit partial pivoting of a(1..n, 1..n) in
// place; indx the row interchanges, d the parity.  False with " Matrix too
// large for LUDCMP" when n > 100 (a untouched), and false when the matrix is
// singular: a row without a non-zero element, or a pivot whose magnitude
// relative to its row's largest element is below singular_tolerance.  Order
// below 1: true.
inline constexpr double LU_SINGULAR_TOLERANCE = 1.0e-12;
bool LUDCMP(korv::Array2<double>& a, korv::Array1<int>& indx, int n, double& d);

// Forward and back substitution with the factors of LUDCMP; b(1..n) in, x out.
void LU_SOLVE(const korv::Array2<double>& a, korv::Array1<double>& b, const korv::Array1<int>& indx, int n);

}  // namespace layerfault
