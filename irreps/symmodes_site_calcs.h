// symmodes, per-site calculations: how the operators of the group tables
// permute the atoms of a site (image atom, returning vector, phase
// k.returning vector), the vector representation (R, or det(R) R for axial
// vectors) and the characters of the permutational representation; then the
// reduction of the magnetic or mechanical representation into the irreps,
// N_nu = (1/n) sum_g chi_V(g) chi_P(g) conj(chi_nu(g)), and of the
// permutational representation alone (exchange multiplets for axial
// vectors).
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "symmodes_tables.h"

namespace symmodes {

struct Site_Calc_Data {
  std::array<korv::Mat3i, Max_Group_Ops + 1> Vector_Rot{};
  std::array<float, Max_Group_Ops + 1> Chi_Vector{};
  std::array<std::complex<float>, Max_Group_Ops + 1> Chi_Perm{};
  // [operator][atom]
  std::array<std::array<int, Max_Site_Atoms + 1>, Max_Group_Ops + 1> Site_Image_Atom{};
  std::array<std::array<korv::Vec3f, Max_Site_Atoms + 1>, Max_Group_Ops + 1> Returning_Vector{};
  std::array<std::array<float, Max_Site_Atoms + 1>, Max_Group_Ops + 1> Site_Phase{};
  std::array<char, Max_Site_Atoms + 1> Phase_Sign{};
  std::array<int, Max_Irreps + 1> N_nu{};
  std::array<int, Max_Irreps + 1> N_nu_Perm{};
};
extern Site_Calc_Data site_calc;

// Fills site_calc for the site and lists it on lun.  An atom whose image
// returns to no atom of the site is fatal: the warning on lun and in
// message, false.
bool Site_Calculations(int lun, int site, std::string& message);

// Counts N_nu and N_nu_Perm of the current site; listing on lun.  Counts
// that are not integers or not real are reported in warnings (and on lun);
// the rounded counts are used.
void Decompose_Representations(int lun, std::vector<std::string>& warnings);

}  // namespace symmodes
