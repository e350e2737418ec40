/*
 * Products, lengths and angles of 3-vectors, and the algebra of quaternions held scalar first.
 * Angles enter and leave in degrees; the helpers below convert them around the radian functions of
 * the math library. An axis and angle become a quaternion, products chain rotations, and the
 * result is read back as an axis and angle, a matrix or a turned vector. No routine normalises a
 * quaternion it is given, so the matrix and the turned vector are pure rotations only for unit
 * length.
 */
#include "lattiview_vectors.h"

#include <algorithm>
#include <cmath>

namespace lattiview {

namespace {
constexpr float deg = 57.29577951308232f;
// An arc cosine in degrees whose argument rounding has pushed past +-1.
float acosd_clamped(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)) * deg; }
float cosd(float a) { return std::cos(a / deg); }
float sind(float a) { return std::sin(a / deg); }
}  // namespace

float Cart_Dot(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }
float Cart_Norm(const Vec3f& v) { return std::sqrt(Cart_Dot(v, v)); }
float Vector_Length(const Vec3f& v) { return Cart_Norm(v); }

Vec3f Cart_Unit(const Vec3f& v) {
  float n = Cart_Norm(v);
  return Vec3f{{v(1) / n, v(2) / n, v(3) / n}};
}
Vec3f Unit_Vector(const Vec3f& v) { return Cart_Unit(v); }

Vec3f Spherical_Angles(const Vec3f& v) {
  float r = Cart_Norm(v);
  // On the z axis the azimuth is fixed at 0, since atan2(0, -0) would give 180 degrees.
  float az = (v(1) == 0.0f && v(2) == 0.0f) ? 0.0f : std::atan2(v(2), v(1)) * deg;
  float el = r == 0.0f ? 90.0f : 90.0f - acosd_clamped(v(3) / r);
  return Vec3f{{r, az, el}};
}
Vec3f Cart_Polar_Angles(const Vec3f& v) { return Spherical_Angles(v); }

Quaternion Quaternion_Identity() { return Quaternion{{1.0f, 0.0f, 0.0f, 0.0f}}; }

// Hamilton product: r0 = p0 q0 - pv.qv, rv = p0 qv + q0 pv + pv x qv.
Quaternion Quaternion_Product(const Quaternion& p, const Quaternion& q) {
  // Rotating a vector by the product p q turns it by q first, then by p.
  Quaternion r;
  r(1) = p(1) * q(1) - (p(2) * q(2) + p(3) * q(3) + p(4) * q(4));
  r(2) = p(1) * q(2) + q(1) * p(2) + (p(3) * q(4) - p(4) * q(3));
  r(3) = p(1) * q(3) + q(1) * p(3) + (p(4) * q(2) - p(2) * q(4));
  r(4) = p(1) * q(4) + q(1) * p(4) + (p(2) * q(3) - p(3) * q(2));
  return r;
}

Quaternion Quaternion_From_Axis_Angle(float angle, const Vec3f& axis) {
  float n = Cart_Norm(axis);
  // The negated test also sends a NaN length to the identity.
  if (!(n >= 1e-8f)) return Quaternion_Identity();
  float h = angle * 0.5f;
  float s = sind(h);
  return Quaternion{{cosd(h), s * axis(1) / n, s * axis(2) / n, s * axis(3) / n}};
}

void Quaternion_To_Axis_Angle(const Quaternion& q, float& angle, Vec3f& axis) {
  angle = 2.0f * acosd_clamped(q(1));
  float s = sind(angle * 0.5f);
  // At angle 0 the vector part is handed back undivided, so the identity gives the axis (0, 0, 0).
  if (std::fabs(s) <= 1e-10f)
    axis = Vec3f{{q(2), q(3), q(4)}};
  else
    axis = Vec3f{{q(2) / s, q(3) / s, q(4) / s}};
}

void Quaternion_To_Matrix(const Quaternion& q, float m[16]) {
  float w = q(1), x = q(2), y = q(3), z = q(4);
  m[0] = 1 - 2 * (y * y + z * z); m[1] = 2 * (x * y + w * z); m[2] = 2 * (x * z - w * y); m[3] = 0;
  m[4] = 2 * (x * y - w * z); m[5] = 1 - 2 * (x * x + z * z); m[6] = 2 * (y * z + w * x); m[7] = 0;
  m[8] = 2 * (x * z + w * y); m[9] = 2 * (y * z - w * x); m[10] = 1 - 2 * (x * x + y * y); m[11] = 0;
  m[12] = 0; m[13] = 0; m[14] = 0; m[15] = 1;
}

Vec3f Quaternion_Rotate_Vector(const Quaternion& q, const Vec3f& v) {
  Quaternion t = Quaternion_Product(q, Quaternion{{0.0f, v(1), v(2), v(3)}});
  // For unit length the conjugate is the inverse, so this completes q v q^-1.
  Quaternion r = Quaternion_Product(t, Quaternion{{q(1), -q(2), -q(3), -q(4)}});
  return Vec3f{{r(2), r(3), r(4)}};
}

}  // namespace lattiview
