#pragma once

// The orientation matrix UB (z1 = UB.h, 1/angstrom) after Busing & Levy,
// Acta Cryst. 22 (1967) 457, and the cell it implies.

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"

namespace korv {

// B of the cell (Busing & Levy 1967, eq. 3).
void Busing_Levy_B_Matrix(const Cell_Type& cell, Mat3f& b);

// UB from two reflections h1, h2 and their phi-axis-frame vectors u1, u2
// (triads of both pairs, U = T_phi.T_c^T).  ierr -1 and UB = 0 when a pair is
// degenerate.
void UB_From_Reflection_Vectors(const Mat3f& b, const Vec3f& h1, const Vec3f& h2, const Vec3f& u1, const Vec3f& u2,
                                Mat3f& ub, int& ierr);

// UB from two reflections of the horizontal plane (chi = phi = 0), the second
// in diffraction at omega2, the first at its interplanar angle from it.
// ok false with a message when they are collinear or out of reach of lambda
// (UB not written), or when the construction fails (UB = 0).
void UB_From_Two_Reflections(float lambda, const Cell_Type& cell, const Vec3f& h1, const Vec3f& h2, float omega2,
                             Mat3f& ub, bool& ok, std::string& mess);

// UB from one reflection h in diffraction at omega1 and the zone axis uvw of
// the horizontal plane (zone.uvw in; its two basis vectors are filled).
void UB_From_Reflection_And_Plane(float lambda, const Cell_Type& cell, Zone_Basis_Type& zone, const Vec3f& h,
                                  float omega1, Mat3f& ub, bool& ok, std::string& mess);

// Direct (a, b, c, alpha, beta, gamma) and reciprocal cell of UB from
// G* = UB^T.UB; with lun a report of the cell, UB^-1 and the angles between
// the reciprocal and diffractometer axes.
void Write_UB_Cell_Info(const Mat3f& ub, std::optional<int> lun = std::nullopt, Vec<float, 6>* dcel = nullptr,
                        Vec<float, 6>* rcel = nullptr);

}  // namespace korv
