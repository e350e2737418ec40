// Site-symmetry constraints on the codewords of an atom: the coordinates and
// the anisotropic displacement parameters (betas) of an atom on a special
// position move only as the operators of its stabilizer allow.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"

namespace refine {

// The stabilizer of a site as get_stabilizer gives it: order n, operator
// numbers ptr(1..n) (the identity first) and lattice shifts atr(:, k).
struct Site_Stabilizer {
  int n = 1;
  korv::Array1<int> ptr = korv::Array1<int>(48, 0);
  korv::Array2<float> atr = korv::Array2<float>(3, 48, 0.0f);
};
// The stabilizer of x (reduced to [0, 1)) in group g.
Site_Stabilizer Site_Stabilizer_Of(const korv::Vec3f& x, const korv::Space_Group_Type& g);

// Rewrites the three position codewords of an atom at x from the location
// texts of the stabilizer's symmetry elements (symmetry_symbol_xyz): fixed
// coordinates get 0, tied ones the parameter number of the coordinate they
// follow with the multiplier of the location's ratio (1, -1, 2, 1/2).
// Codewords asking for refinement without a number first take count + 1.
// unit: a listing unit for the debug lines.
void Get_atompos_ctr(const korv::Vec3f& x, const korv::Space_Group_Type& g, int& count, korv::Vec3f& codes,
                     const Site_Stabilizer& st, std::optional<int> unit = std::nullopt);

// The same for the six betas (b11, b22, b33, b12, b13, b23), from the sum of
// R T0 R^T over the stabilizer of a fixed test tensor T0: values and
// codewords of tied betas follow their masters, zero betas are fixed.
void get_atombet_ctr(const korv::Vec3f& x, korv::Vec<float, 6>& betas, const korv::Space_Group_Type& g, int& count,
                     korv::Vec<float, 6>& codes, const Site_Stabilizer& st, std::optional<int> unit = std::nullopt);

}  // namespace refine
