// korv_crystal_metrics: anisotropic displacement parameters in the B (A^2),
// U (A^2) and beta (dimensionless) conventions, the equivalent isotropic U,
// rotations about an axis, and the derivatives of the crystal-to-Cartesian
// matrix with respect to the cell parameters.
//
// A set of anisotropic parameters is (11, 22, 33, 12, 13, 23).  beta_ij =
// 2 pi^2 a*_i a*_j U_ij and B = 8 pi^2 U (Trueblood et al., Acta Cryst. A52
// (1996) 770; International Tables Vol. C, 8.2).  Nothing here touches the
// module error pair.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystal_metrics_records.h"

namespace korv {

Vec<float, 6> convert_b_betas(const Vec<float, 6>& b, const Cell_Type& cell);
Vec<float, 6> convert_betas_b(const Vec<float, 6>& beta, const Cell_Type& cell);
Vec<float, 6> convert_u_betas(const Vec<float, 6>& u, const Cell_Type& cell);
Vec<float, 6> convert_betas_u(const Vec<float, 6>& beta, const Cell_Type& cell);
Vec<float, 6> convert_b_u(const Vec<float, 6>& b);
Vec<float, 6> convert_u_b(const Vec<float, 6>& u);

// beta of an isotropic B: 0.25 B Orth_Cr_cel Orth_Cr_cel^T (= 0.25 B G*).
Vec<float, 6> get_betas_from_biso(float biso, const Cell_Type& cell);

// Equivalent isotropic U = (1/3) sum_ij U_ij a*_i a*_j a_i.a_j (Fischer &
// Tillmanns, Acta Cryst. C44 (1988) 775).
float u_equiv(const Cell_Type& cell, const Vec<float, 6>& u);

// Right-handed rotation by angle (degrees) about axis; the axis is in
// crystal components when a cell is given, Cartesian otherwise.  A zero axis
// is taken as z.  The matrix acts on Cartesian vectors.
Mat3f rot_matrix(const Vec3f& axis, float angle, const Cell_Type* cell = nullptr);

// d(i,j,p) = dM(i,j)/dp for p = a, b, c (per angstrom), alpha, beta, gamma
// (per radian); M the crystal-to-Cartesian matrix of the cell's lengths and
// angles in the frame of the letter ('A'/'a': x // a; otherwise z // c).
// d is replaced by a 3 x 3 x 6 array.
void get_deriv_orth_cell(const Cell_Type& cell, Array3<float>& d, std::optional<char> frame = std::nullopt);

}  // namespace korv
