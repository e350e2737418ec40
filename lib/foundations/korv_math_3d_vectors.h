// korv_math_3d: cross and tensor products, cross-product matrices,
// determinants and triple products, cofactor inverses, rotations about the
// Cartesian axes and the length of a transformed vector.
//
// Nothing here reads eps or touches the error pair.  Integer members compute
// in 32-bit arithmetic; overflow is not detected.
#pragma once

#include <complex>

#include "korv_arrays.h"

namespace korv {

using Vec3cf = Vec<std::complex<float>, 3>;
using Vec3cd = Vec<std::complex<double>, 3>;
using Mat3cf = Mat<std::complex<float>, 3, 3>;
using Mat3cd = Mat<std::complex<double>, 3, 3>;

// u x v; complex members use the plain complex product (no conjugation).
Vec3i cross_product_in(const Vec3i& u, const Vec3i& v);
Vec3f cross_product_sp(const Vec3f& u, const Vec3f& v);
Vec3d cross_product_dp(const Vec3d& u, const Vec3d& v);
Vec3cf cross_product_cmpl_sp(const Vec3cf& u, const Vec3cf& v);
Vec3cd cross_product_cmpl_dp(const Vec3cd& u, const Vec3cd& v);

// T(i,j) = u(i) v(j) (no conjugation).
Mat3i tensor_product_in(const Vec3i& u, const Vec3i& v);
Mat3f tensor_product_sp(const Vec3f& u, const Vec3f& v);
Mat3d tensor_product_dp(const Vec3d& u, const Vec3d& v);
Mat3cf tensor_product_cmpl_sp(const Vec3cf& u, const Vec3cf& v);
Mat3cd tensor_product_cmpl_dp(const Vec3cd& u, const Vec3cd& v);

// M with rows (0, a3, -a2), (-a3, 0, a1), (a2, -a1, 0): M v = v x a and the
// row vector v^T M = a x v.
Mat3i mat_cross_in(const Vec3i& a);
Mat3f mat_cross_sp(const Vec3f& a);
Mat3d mat_cross_dp(const Vec3d& a);
Mat3cf mat_cross_cmpl_sp(const Vec3cf& a);
Mat3cd mat_cross_cmpl_dp(const Vec3cd& a);

// Determinant by expansion down the first column.
int determ_a_i(const Mat3i& a);
float determ_a_r(const Mat3f& a);

// Triple product a . (b x c), the determinant of the matrix of columns a, b, c.
int determ_v_i(const Vec3i& a, const Vec3i& b, const Vec3i& c);
float determ_v_r(const Vec3f& a, const Vec3f& b, const Vec3f& c);

// Inverse by cofactors; the zero matrix when |det| is not above the smallest
// normal number of the precision (nothing is reported).
Mat3f invert_sp(const Mat3f& a);
Mat3d invert_dp(const Mat3d& a);

// x rotated by angle (degrees, counter-clockwise seen from the positive end
// of the axis) about x, y or z.
Vec3f rotate_ox(const Vec3f& x, float angle);
Vec3f rotate_oy(const Vec3f& x, float angle);
Vec3f rotate_oz(const Vec3f& x, float angle);

// Length of A v (with the crystal-to-Cartesian matrix: length in angstrom).
float veclength(const Mat3f& a, const Vec3f& v);

}  // namespace korv
