/*
 * Implements 3-vector and 3x3-matrix algebra with indices starting at 1. Products, cross-product
 * matrices and inverses are written once as templates in the unnamed namespace, and the exported
 * functions instantiate them for fixed element types. Rotations build a matrix from degree-based
 * cosine and sine and pass it to the same matrix-vector helper that the length function uses. No
 * state is kept between calls.
 */
#include <cmath>
#include <limits>

#include "korv_math_3d.h"
#include "korv_math_general.h"

namespace korv {

namespace {

template <class T>
Vec<T, 3> cross(const Vec<T, 3>& u, const Vec<T, 3>& v) {
  Vec<T, 3> w;
  w(1) = u(2) * v(3) - u(3) * v(2);
  w(2) = u(3) * v(1) - u(1) * v(3);
  w(3) = u(1) * v(2) - u(2) * v(1);
  return w;
}

template <class T>
Mat<T, 3, 3> tensor(const Vec<T, 3>& u, const Vec<T, 3>& v) {
  Mat<T, 3, 3> m;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) m(i, j) = u(i) * v(j);
  return m;
}

template <class T>
Mat<T, 3, 3> skew(const Vec<T, 3>& a) {
  // Row 1 times v gives a3 v2 - a2 v3, the first component of v x a; swapping the signs would turn
  // the result into a x v.
  Mat<T, 3, 3> m;  // value-initialised: exact zeros on the diagonal
  m(1, 2) = a(3);
  m(1, 3) = -a(2);
  m(2, 1) = -a(3);
  m(2, 3) = a(1);
  m(3, 1) = a(2);
  m(3, 2) = -a(1);
  return m;
}

// Inverse by cofactors: B(i,j) = C(j,i) / det, zero matrix when |det| is not
// above the smallest normal number of T.
template <class T>
Mat<T, 3, 3> invert_cofactors(const Mat<T, 3, 3>& a) {
  Mat<T, 3, 3> b;
  const T c11 = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
  const T c12 = a(2, 3) * a(3, 1) - a(2, 1) * a(3, 3);
  const T c13 = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
  // Expanding along the first row reuses c11, c12 and c13, so a singular matrix returns before the
  // other six cofactors are computed.
  const T det = a(1, 2) * c12 + a(1, 3) * c13 + a(1, 1) * c11;
  // The negated comparison also catches a NaN determinant, which a plain <= test would let through
  // to the divisions.
  if (!(std::abs(det) > std::numeric_limits<T>::min())) return b;
  const T c21 = a(1, 3) * a(3, 2) - a(1, 2) * a(3, 3);
  const T c22 = a(1, 1) * a(3, 3) - a(3, 1) * a(1, 3);
  const T c23 = a(3, 1) * a(1, 2) - a(3, 2) * a(1, 1);
  const T c31 = a(2, 3) * a(1, 2) - a(2, 2) * a(1, 3);
  const T c32 = a(2, 1) * a(1, 3) - a(2, 3) * a(1, 1);
  const T c33 = a(2, 2) * a(1, 1) - a(2, 1) * a(1, 2);
  // Cofactors go in transposed, c21 into b(1, 2). For rows (2,1,0), (1,3,1), (0,1,4), c31 = 1*1 -
  // 3*0 = 1 and det = 18, so b(1, 3) = 1/18.
  b(1, 1) = c11 / det;
  b(1, 2) = c21 / det;
  b(1, 3) = c31 / det;
  b(2, 1) = c12 / det;
  b(2, 2) = c22 / det;
  b(2, 3) = c32 / det;
  b(3, 1) = c13 / det;
  b(3, 2) = c23 / det;
  b(3, 3) = c33 / det;
  return b;
}

Vec3f apply(const Mat3f& r, const Vec3f& x) {
  Vec3f y;
  for (int i = 1; i <= 3; ++i) y(i) = r(i, 1) * x(1) + r(i, 2) * x(2) + r(i, 3) * x(3);
  return y;
}

}  // namespace

// The templates are local to this source, so another element type needs its own wrapper here and a
// declaration in the header.
Vec3i cross_product_in(const Vec3i& u, const Vec3i& v) { return cross(u, v); }
Vec3f cross_product_sp(const Vec3f& u, const Vec3f& v) { return cross(u, v); }
Vec3d cross_product_dp(const Vec3d& u, const Vec3d& v) { return cross(u, v); }
Vec3cf cross_product_cmpl_sp(const Vec3cf& u, const Vec3cf& v) { return cross(u, v); }
Vec3cd cross_product_cmpl_dp(const Vec3cd& u, const Vec3cd& v) { return cross(u, v); }

Mat3i tensor_product_in(const Vec3i& u, const Vec3i& v) { return tensor(u, v); }
Mat3f tensor_product_sp(const Vec3f& u, const Vec3f& v) { return tensor(u, v); }
Mat3d tensor_product_dp(const Vec3d& u, const Vec3d& v) { return tensor(u, v); }
Mat3cf tensor_product_cmpl_sp(const Vec3cf& u, const Vec3cf& v) { return tensor(u, v); }
Mat3cd tensor_product_cmpl_dp(const Vec3cd& u, const Vec3cd& v) { return tensor(u, v); }

Mat3i mat_cross_in(const Vec3i& a) { return skew(a); }
Mat3f mat_cross_sp(const Vec3f& a) { return skew(a); }
Mat3d mat_cross_dp(const Vec3d& a) { return skew(a); }
Mat3cf mat_cross_cmpl_sp(const Vec3cf& a) { return skew(a); }
Mat3cd mat_cross_cmpl_dp(const Vec3cd& a) { return skew(a); }

int determ_a_i(const Mat3i& a) {
  return a(1, 1) * (a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3)) + a(2, 1) * (a(3, 2) * a(1, 3) - a(3, 3) * a(1, 2)) +
         a(3, 1) * (a(2, 3) * a(1, 2) - a(2, 2) * a(1, 3));
}

float determ_a_r(const Mat3f& a) {
  // The second and third terms are summed first.
  const float rest =
      a(2, 1) * (a(3, 2) * a(1, 3) - a(3, 3) * a(1, 2)) + a(3, 1) * (a(2, 3) * a(1, 2) - a(2, 2) * a(1, 3));
  return a(1, 1) * (a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3)) + rest;
}

int determ_v_i(const Vec3i& a, const Vec3i& b, const Vec3i& c) {
  return a(1) * (b(2) * c(3) - c(2) * b(3)) + a(2) * (c(1) * b(3) - c(3) * b(1)) + a(3) * (c(2) * b(1) - b(2) * c(1));
}

float determ_v_r(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  // Terms are added left to right, unlike in determ_a_r, so the two can differ in the last digits
  // for the same matrix.
  return a(1) * (b(2) * c(3) - c(2) * b(3)) + a(2) * (c(1) * b(3) - c(3) * b(1)) + a(3) * (c(2) * b(1) - b(2) * c(1));
}

Mat3f invert_sp(const Mat3f& a) { return invert_cofactors(a); }
Mat3d invert_dp(const Mat3d& a) { return invert_cofactors(a); }

Vec3f rotate_ox(const Vec3f& x, float angle) {
  const float ca = cosd_sp(angle), sa = sind_sp(angle);
  return apply(Mat3f::from_rows({{1.0f, 0.0f, 0.0f}, {0.0f, ca, -sa}, {0.0f, sa, ca}}), x);
}

Vec3f rotate_oy(const Vec3f& x, float angle) {
  const float ca = cosd_sp(angle), sa = sind_sp(angle);
  // The minus sign sits in the third row here, because a positive turn about y carries z towards
  // x: (0,0,1) at 90 degrees gives x = sa = 1.
  return apply(Mat3f::from_rows({{ca, 0.0f, sa}, {0.0f, 1.0f, 0.0f}, {-sa, 0.0f, ca}}), x);
}

Vec3f rotate_oz(const Vec3f& x, float angle) {
  const float ca = cosd_sp(angle), sa = sind_sp(angle);
  return apply(Mat3f::from_rows({{ca, -sa, 0.0f}, {sa, ca, 0.0f}, {0.0f, 0.0f, 1.0f}}), x);
}

float veclength(const Mat3f& a, const Vec3f& v) {
  const Vec3f w = apply(a, v);
  // The squares are formed in single precision, so a component above about 1.8e19 makes the length
  // infinite.
  return std::sqrt(w(1) * w(1) + w(2) * w(2) + w(3) * w(3));
}

}  // namespace korv
