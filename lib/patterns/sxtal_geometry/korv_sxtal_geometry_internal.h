#pragma once

// Small 3 x 3 helpers shared by the sources of the geometry module.

#include "korv_arrays.h"

namespace korv::sxtal_detail {

inline Vec3f mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

inline Vec3f mul_t(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(1, i) * v(1) + m(2, i) * v(2) + m(3, i) * v(3);
  return r;
}

inline Mat3f mul(const Mat3f& a, const Mat3f& b) {
  Mat3f c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return c;
}

inline Mat3f transpose(const Mat3f& a) {
  Mat3f t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}

inline float dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

inline Vec3f scaled(const Vec3f& v, float s) { return Vec3f{{v(1) * s, v(2) * s, v(3) * s}}; }

}  // namespace korv::sxtal_detail

namespace korv::sxtal_detail {

// x - 360 n with n = (x + 180)/360 (x >= 0) or (x - 180)/360 (x < 0),
// truncated: into [-180, 180], 180 going to -180 and -180 to 180.
inline float fold_turn(float x) {
  const float q = x >= 0.0f ? (x + 180.0f) / 360.0f : (x - 180.0f) / 360.0f;
  return x - 360.0f * static_cast<float>(static_cast<int>(q));
}

inline float sign_of(float x) { return x < 0.0f ? -1.0f : 1.0f; }

}  // namespace korv::sxtal_detail
