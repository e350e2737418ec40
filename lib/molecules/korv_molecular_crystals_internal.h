// korv_molecular_crystals, small helpers shared by the module's sources (not
// for callers): single-precision 3-vector arithmetic with the sums taken
// from the first term to the third, columns of coordinate arrays, and the
// extent test of per-atom arrays.
#pragma once

#include <cmath>

#include "korv_arrays.h"
#include "korv_math_3d_vectors.h"

namespace korv::molecules_detail {

inline float dot3(const Vec3f& a, const Vec3f& b) { return (a(1) * b(1) + a(2) * b(2)) + a(3) * b(3); }

inline float length3(const Vec3f& a) { return std::sqrt(dot3(a, a)); }

inline Vec3f minus(const Vec3f& a, const Vec3f& b) { return Vec3f{a(1) - b(1), a(2) - b(2), a(3) - b(3)}; }

inline Vec3f scaled(const Vec3f& a, float s) { return Vec3f{a(1) * s, a(2) * s, a(3) * s}; }

// a / |a| (component by component).
inline Vec3f normalised(const Vec3f& a) {
  const float l = length3(a);
  return Vec3f{a(1) / l, a(2) / l, a(3) / l};
}

// A unit vector perpendicular to the unit vector e: e x (the Cartesian axis
// least along e), normalised.
inline Vec3f perpendicular_unit(const Vec3f& e) {
  const float ax = std::fabs(e(1)), ay = std::fabs(e(2)), az = std::fabs(e(3));
  Vec3f axis{0.0f, 0.0f, 0.0f};
  if (ax <= ay && ax <= az) {
    axis(1) = 1.0f;
  } else if (ay <= az) {
    axis(2) = 1.0f;
  } else {
    axis(3) = 1.0f;
  }
  return normalised(cross_product_sp(e, axis));
}

inline Vec3f column(const Array2<float>& a, int j) { return Vec3f{a(1, j), a(2, j), a(3, j)}; }

inline void set_column(Array2<float>& a, int j, const Vec3f& v) {
  a(1, j) = v(1);
  a(2, j) = v(2);
  a(3, j) = v(3);
}

// A per-atom array is either not held or holds at least n atoms.
template <class T>
bool holds(const Array1<T>& a, int n) {
  return a.empty() || (a.lbound() == 1 && a.ubound() >= n);
}
template <class T>
bool holds(const Array2<T>& a, int n) {
  return a.empty() || a.extent(2) >= n;
}

}  // namespace korv::molecules_detail
