// lattiview_vectors: the scene's small vector functions and the unit
// quaternions (w, x, y, z) that hold the view orientation.
#pragma once

#include "korv_arrays.h"

namespace lattiview {

using korv::Vec3f;
using Quaternion = korv::Vec<float, 4>;  // (w, x, y, z), scalar part first

float Cart_Dot(const Vec3f& a, const Vec3f& b);
float Cart_Norm(const Vec3f& v);
float Vector_Length(const Vec3f& v);
// v / |v|; the caller guarantees a non-zero length.
Vec3f Cart_Unit(const Vec3f& v);
Vec3f Unit_Vector(const Vec3f& v);
// (r, azimuth, elevation) in degrees: rotating +x by -elevation about y and
// then by azimuth about z points it along v.
Vec3f Spherical_Angles(const Vec3f& v);
Vec3f Cart_Polar_Angles(const Vec3f& v);

Quaternion Quaternion_Identity();
Quaternion Quaternion_Product(const Quaternion& p, const Quaternion& q);
Quaternion Quaternion_From_Axis_Angle(float angle, const Vec3f& axis);
void Quaternion_To_Axis_Angle(const Quaternion& q, float& angle, Vec3f& axis);
// Column-major 4x4 rotation matrix, as glMultMatrixf takes it.
void Quaternion_To_Matrix(const Quaternion& q, float m[16]);
Vec3f Quaternion_Rotate_Vector(const Quaternion& q, const Vec3f& v);

}  // namespace lattiview
