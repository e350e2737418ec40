// korv_math_3d: plane a1 x + a2 y + a3 z + a4 = 0 (unit normal) through a set
// of points.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Weighted least-squares plane through n_points >= 3 points (rows of points,
// three columns), with standard deviations of the coefficients estimated
// from 200 fits of points shifted by +-0.001 of their standard deviations.
// coord_type starting (after blanks) with "F" or "f": fractional input,
// converted with metric (crystal-to-Cartesian matrix, then required).
// Clears the error pair on entry; on failure plane and plane_sigmas are 0.
// The perturbation generator keeps its state from one call to the next.
void Get_Plane_From_Points(int n_points, const Array2<float>& points, const Array2<float>& point_sigmas,
                           Vec<float, 4>& plane, Vec<float, 4>* plane_sigmas = nullptr,
                           std::optional<std::string_view> coord_type = std::nullopt,
                           const Mat3f* metric = nullptr);

// Plane through three points, normal along (p2 - p1) x (p3 - p1), constant
// from p2.  Collinear points give (0, 0, 0, 0).  Reports nothing.
void get_plane_from_3points(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, float& a1, float& a2, float& a3,
                            float& a4);

}  // namespace korv
