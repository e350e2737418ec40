// symmodes, basis functions by projection operators: for every irrep nu
// contained in the site's representation, the projections
// sum_g conj(D_nu(g)(p,q)) exp(-2 pi i k.d(g,1)) O_g e_alpha of unit trial
// vectors e_alpha on atom 1 (O_g: the vector representation, the image on
// the image atom), the linearly independent ones kept, each scaled so that
// its smallest significant part is +-1 (E. F. Bertaut, Acta Cryst. A24,
// 217 (1968); Y. A. Izyumov and V. E. Naish, J. Magn. Magn. Mater. 12, 239
// (1979)).
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "symmodes_tables.h"

namespace symmodes {

// The functions of one irrep of the current site.
struct Basis_Set {
  int irrep = 0;
  int count = 0;
  std::vector<std::vector<std::complex<float>>> Basis_Fun;  // count vectors of 3 n_a components
  std::vector<bool> complex_flag;
  std::vector<float> Real_Constants;
};

// Basis functions of the last site computed, one set per irrep contained.
extern std::vector<Basis_Set> site_basis;

// Sets epsg to 0.002, computes the functions of every irrep with N_nu > 0
// and lists their atomic components on lun; the count warnings go to
// warnings, to lun and, when fp_unit > 0, to that unit.
void Calc_Basis_Functions(int lun, int fp_unit, int site, std::vector<std::string>& warnings);

}  // namespace symmodes
