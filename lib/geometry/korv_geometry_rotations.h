// korv_geometry, rotations: rotation matrices from Euler angles and about the
// coordinate axes, the rotation taking one vector onto another, the angle and
// axis of a matrix, the frame of three atoms, and the angle extractions.
//
// Matrices act on column vectors (X' = M X) and are right-handed active
// rotations, single precision.  An angle option 'D' or 'd' means degrees,
// anything else (or none) radians.  The extractions set the error pair on a
// non-orthogonal matrix and never clear it.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_geometry_records.h"

namespace korv {

// Rz(alpha) . Ry(beta) . Rz(gamma).
Mat3f Euler_Rotation_Matrix(float alpha, float beta, float gamma, std::optional<char> option = std::nullopt);

// Rotations by angle about x, y and z.
Mat3f Axis_Rotation_X(float angle, std::optional<char> option = std::nullopt);
Mat3f Axis_Rotation_Y(float angle, std::optional<char> option = std::nullopt);
Mat3f Axis_Rotation_Z(float angle, std::optional<char> option = std::nullopt);

// Rx(angles(1)) . Ry(angles(2)) . Rz(angles(3)), angles in degrees.
void Axis_Rotation_XYZ(const Vec3f& angles, Mat3f& m);

// Proper rotation r with r u along v.  Parallel vectors give the identity;
// antiparallel ones a rotation by 180 degrees about an axis normal to u
// (axis and angle then given too).  Otherwise axis = u x v (not normalised)
// and angle in degrees.  A zero vector gives the identity.  Optional outputs
// start at zero.
void Rotation_Between_Vectors(const Vec3f& u, const Vec3f& v, Mat3f& r, Vec3f* axis = nullptr,
                              float* angle = nullptr);

// Rotation angle (degrees) of m and an axis (not normalised): for angles
// other than 180 it is -2 sin(t) n for a rotation by t about n.
void Rotation_Axis_And_Angle(const Mat3f& m, Vec3f& axis, float& angle);

// Frame of three atoms: origin o, z along o->a, b in the xz plane at positive
// x; m the crystal-to-Cartesian matrix.  r (optional) has the frame axes as
// columns; phi, theta, chi are its Euler angles (radians, or as option says).
void Get_Frame_Orientation(const Vec3f& a, const Vec3f& b, const Vec3f& o, const Mat3f& m, float& phi,
                           float& theta, float& chi, Mat3f* r = nullptr,
                           std::optional<std::string_view> option = std::nullopt);

// Euler angles (radians) of the orthogonal matrix m = Rz(phi) Ry(theta) Rz(chi).
// At theta = 0 or pi, phi = 0 and chi keeps the sign of the rotation.
void Get_PhiTheChi(const Mat3f& m, float& phi, float& theta, float& chi);

// The same, in degrees when option starts with 'D' or 'd'.
void Get_PhiTheChi_Units(const Mat3f& m, float& phi, float& theta, float& chi,
                         std::optional<std::string_view> option = std::nullopt);

// Diffractometer angles of m = Rz(-omega) Ry(chi) Rz(-phi), chi in [0, pi];
// degrees when option starts with 'D' or 'd'.
void Get_OmegaChiPhi(const Mat3f& m, float& omega, float& chi, float& phi,
                     std::optional<std::string_view> option = std::nullopt);

}  // namespace korv
