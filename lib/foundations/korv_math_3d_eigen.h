// korv_math_3d: eigen-analysis of a real symmetric 3x3 matrix (cyclic Jacobi)
// and inversion of a real 3x3 matrix by cofactors with a failure code.
//
// Both clear the module error pair on entry and set it on failure.
#pragma once

#include "korv_arrays.h"

namespace korv {

// Eigenvalues of the symmetric matrix whose upper triangle (diagonal
// included) is that of a; column k of vectors is the unit eigenvector of
// values(k).  Values come in the order of the diagonal, unsorted.  On
// non-convergence the error pair is set and the last state is returned.
void matrix_diageigen(const Mat3f& a, Vec3f& values, Mat3f& vectors);

// b = inverse of a and fail = 0; when |det| < 1.0e-20: fail = 1, error pair
// set, b holds the adjugate (not divided).
void matrix_inverse(const Mat3f& a, Mat3f& b, int& fail);

}  // namespace korv
