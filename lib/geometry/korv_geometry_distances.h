// korv_geometry, distances: distances between two points, angles between
// vectors, torsion angles, their standard deviations propagated from the
// coordinate and cell deviations, two reduction routines and the point set.
//
// Single precision throughout unless a routine says double.  Angles are in
// degrees unless a routine says radians.  Of these routines only
// Angle_With_Sigma and Torsion_With_Sigma clear the error pair on entry.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_geometry_records.h"

namespace korv {

// |Cr_Orth_cel . (x2 - x1)| in angstrom; x1, x2 fractional.
float Distance_Fractional(const Vec3f& x1, const Vec3f& x2, const Cell_Type& cell);

// The same in double precision (the matrix elements widened to double).
double Distance_Fractional_DP(const Vec3d& x1, const Vec3d& x2, const Cell_Type& cell);

// |x2 - x1| for Cartesian points (option absent, 'C' or 'c'); for 'S' or 's'
// each point is spherical (r, theta, phi in degrees) and is converted first.
// Any other option gives 0.
float Distance_Coordinates(const Vec3f& x1, const Vec3f& x2, std::optional<char> option = std::nullopt);

// Angle (degrees, 0 to 180) between u and v, with the metric g when given
// (n x n, n the shorter length of u and v; a smaller metric is ignored).  A
// vector shorter than 1e-5 gives 0.
float Angle_Between_Vectors(const Array1<float>& u, const Array1<float>& v, const Array2<float>* g = nullptr);
float Angle_Between_Vectors(const Vec3f& u, const Vec3f& v, const Mat3f* g = nullptr);
float Angle_Between_Int_Vectors(const Array1<int>& u, const Array1<int>& v, const Array2<float>* g = nullptr);
float Angle_Between_Int_Vectors(const Vec3i& u, const Vec3i& v, const Mat3f* g = nullptr);

// Torsion p1-p2-p3-p4 of Cartesian points (degrees), in the convention of the
// rigid-body code: negative when b1 . (b2 x b3) > 0, the opposite sign of
// Torsion_With_Sigma.  Collinear points give 0.
float Calc_Torsion_Angle(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, const Vec3f& p4);

// The same from the bond vectors b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3.
float Calc_Torsion_From_Bonds(const Vec3f& b1, const Vec3f& b2, const Vec3f& b3);

// Angle (radians) wrapped into (-pi, pi] for x >= -6 pi.
float Wrap_Angle(float x);
Array1<float> Wrap_Angles(const Array1<float>& x);

// (x + 10) minus its integer part: [0, 1) for x >= -10.
float Reduce_Coordinate(float x);
Array1<float> Reduce_Coordinates(const Array1<float>& x);
Vec3f Reduce_Coordinates(const Vec3f& x);

// Distance x1-x2 (fractional) and its standard deviation from the fractional
// sigmas s1, s2 and the cell sigmas; d is the derivative array of
// Cr_Orth_cel (get_deriv_orth_cell, in either Cartesian frame: the cell part
// is formed from the metric tensor, so it does not depend on the frame).
// Coincident points give sigma 0.
void Distance_With_Sigma(const Cell_Type& cell, const Array3<float>& d, const Vec3f& x1, const Vec3f& x2,
                         const Vec3f& s1, const Vec3f& s2, float& dis, float& s);

// Angle x0-x1-x2 at x1 (degrees) and its standard deviation from those of
// the three distances x0-x1, x2-x1, x0-x2 (Distance_With_Sigma, d as there)
// taken as independent.  Clears the error pair; a distance of at most 1e-4
// sets it and gives 0 and 0.
void Angle_With_Sigma(const Cell_Type& cell, const Array3<float>& d, const Vec3f& x0, const Vec3f& x1,
                      const Vec3f& x2, const Vec3f& s0, const Vec3f& s1, const Vec3f& s2, float& ang, float& s);

// Torsion x0-x1-x2-x3 (degrees, sign of B1.(B2 x B3) for consecutive bonds)
// and its standard deviation from an isotropic Cartesian sigma per point,
// sqrt(|(|M| s)|^2 / 3); the cell's sigmas take no part.  Clears the error
// pair; degenerate geometry (a bond of at most 1e-4, an angle within 0.81
// degrees of 0 or 180) sets it and gives 0 and 0.
void Torsion_With_Sigma(const Cell_Type& cell, const Vec3f& x0, const Vec3f& x1, const Vec3f& x2,
                        const Vec3f& x3, const Vec3f& s0, const Vec3f& s1, const Vec3f& s2, const Vec3f& s3,
                        float& tor, float& s);

// Allocates the arrays of set not yet allocated to n points (one already
// allocated keeps its size), then blanks names, zeroes tags and positions and
// sets npoints to 0.  status: 0, or 1 for n < 1 (set untouched), or the
// failure of an allocation.
void Allocate_Point_Set(int n, Point_Set_Type& set, int& status);

// Frees the arrays of set; npoints is kept.
void Free_Point_Set(Point_Set_Type& set);

}  // namespace korv
