// korv_math_3d: cylindrical and spherical coordinates, and measures of point
// sets (polyhedron volume, barycentre, centroid of a coordination polyhedron).
//
// Cylindrical (rho, phi, zeta): x = rho cos phi, y = rho sin phi, z = zeta.
// Spherical (r, theta, phi): theta from +z in [0, pi], phi from +x towards
// +y; x = r sin theta cos phi, y = r sin theta sin phi, z = r cos theta.
// Azimuths computed from Cartesian input come from atan2, in (-pi, pi].
//
// mode: when given and its first character is 'D' or 'd', angles given and
// returned are in degrees; otherwise (absent, empty, any other letter) in
// radians.  The conversions keep no state and leave the error pair alone;
// those from Cartesian coordinates compare with eps.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

void get_cart_from_cylin_sp(float rho, float phi, float zeta, Vec3f& car,
                            std::optional<std::string_view> mode = std::nullopt);
void get_cart_from_cylin_dp(double rho, double phi, double zeta, Vec3d& car,
                            std::optional<std::string_view> mode = std::nullopt);

// phi is 0 when both |x| and |y| are within eps.
void get_cylindr_coord_sp(const Vec3f& car, float& rho, float& phi, float& zeta,
                          std::optional<std::string_view> mode = std::nullopt);
void get_cylindr_coord_dp(const Vec3d& car, double& rho, double& phi, double& zeta,
                          std::optional<std::string_view> mode = std::nullopt);

void get_cart_from_spher_sp(float r, float theta, float phi, Vec3f& car,
                            std::optional<std::string_view> mode = std::nullopt);
void get_cart_from_spher_dp(double r, double theta, double phi, Vec3d& car,
                            std::optional<std::string_view> mode = std::nullopt);

// r = 0 gives theta = phi = 0; z/r is clamped to [-1, 1]; phi is 0 when
// theta is within eps of 0 or pi (the point is on the z axis).
void get_spheric_coord_sp(const Vec3f& car, float& r, float& theta, float& phi,
                          std::optional<std::string_view> mode = std::nullopt);
void get_spheric_coord_dp(const Vec3d& car, double& r, double& theta, double& phi,
                          std::optional<std::string_view> mode = std::nullopt);

// Volume of the convex hull of the n vertices (columns of the 3 x n array),
// by the divergence theorem over the hull faces, each face a polygon of any
// number of coplanar vertices.  centre is the apex of the face pyramids; the
// signed sum gives the hull volume wherever centre lies.  Clears the error
// pair; n <= 3, or n beyond the columns of vertices, reports and returns 0.
// Vertices that all lie in one plane give 0.
float polyhedron_volume(int n, const Array2<float>& vertices, const Vec3f& centre);

// Mean of the n points (rows of the n x 3 array) and, with sigmas, the mean
// absolute sigma of each coordinate.  Clears the error pair; n <= 0, or n
// beyond the rows of points (or sigmas), reports with barycentre (and mean
// sigma) zero.
void get_baricentre(int n, const Array2<float>& points, Vec3f& barycentre, const Array2<float>* sigmas = nullptr,
                    Vec3f* mean_sigma = nullptr);

// Centre of the circle through three vertices (in their plane), or of the
// least-squares sphere through more, and the mean of the vertices (columns
// of the 3 x n array).  Clears the error pair; on failure both outputs are 0.
void get_centroid_coord(int n, const Array2<float>& vertices, Vec3f& centroid, Vec3f& barycentre);

}  // namespace korv
