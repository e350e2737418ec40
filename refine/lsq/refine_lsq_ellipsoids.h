// The thermal ellipsoid of an atom from its anisotropic betas: U = M (beta /
// 2 pi^2) M^T in the Cartesian frame of the cell (M the crystal-to-Cartesian
// matrix), its principal mean-square displacements and axes, Uequiv = tr U / 3
// and Bequiv = 8 pi^2 Uequiv (International Tables C, 8.7.5, 2004), and the
// angles of the principal axes with the cell axes.
#pragma once

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// What one call found: eigenvalues in A^2 (diagonalization order), their
// unit eigenvectors (columns), Uequiv, Bequiv, and whether U is positive
// semi-definite (then rms holds the square roots and angles(i, k) the angle of
// axis k with cell axis i in degrees).
struct Thermal_Ellipsoid_Type {
  korv::Vec3f lambda{}, rms{};
  korv::Mat3f vectors{}, angles{};
  float U_equiv = 0, B_equiv = 0;
  bool positive = true;
};
extern Thermal_Ellipsoid_Type Thermal_Ellipsoid;

// betas: beta11, beta22, beta33, beta12, beta13, beta23 times 1e4, of an atom
// of phase iph (its Cell); the block goes to the listing unit.
void Write_Thermal_Ellipsoid(int iph, const korv::Vec<float, 6>& betas, const Job_Model_Type& job = Job,
                             int listing_unit = 7);

}  // namespace refine
