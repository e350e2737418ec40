#include "korv_refinement_codes_values.h"

#include <algorithm>
#include <cmath>

namespace korv {

namespace {

// One quantity; false (error set) on a bad code.
bool update(float& q, float m, int n, float* s, char mode) {
  if (n == 0) return true;
  if (n < 0 || n > Num_Refinable || n > Max_Refinable) {
    set_parser_error("Number of Refinable parameters is wrong");
    return false;
  }
  if (mode == 'V' || mode == 'v') q = Param_Value(n) * m;
  else if (mode == 'S' || mode == 's') q += Param_Shift(n) * m;
  if (s) *s = std::abs(m) * Param_Sigma(n);
  return true;
}

}  // namespace

void State_Vector_To_Atoms(Atom_List_Type& atoms, std::optional<char> mode) {
  Init_Err_Refinement_Codes();
  const char md = mode.value_or('s');
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k) {
    Atom_Type& a = atoms.atom(k);
    for (int i = 1; i <= 3; ++i)
      if (!update(a.x(i), a.x_mult(i), a.x_code(i), &a.x_std(i), md)) return;
    if (!update(a.biso, a.biso_mult, a.biso_code, &a.biso_std, md)) return;
    if (!update(a.occ, a.occ_mult, a.occ_code, &a.occ_std, md)) return;
    for (int i = 1; i <= 6; ++i)
      if (!update(a.u(i), a.u_mult(i), a.u_code(i), &a.u_std(i), md)) return;
  }
}

void State_Vector_To_NonAtomic(NonAtomic_Parameter_List_Type& list, std::optional<char> mode) {
  Init_Err_Refinement_Codes();
  const char md = mode.value_or('s');
  for (int k = 1; k <= std::min(list.num_params, list.params.size()); ++k) {
    NonAtomic_Parameter_Type& p = list.params(k);
    if (!update(p.value, p.multiplier, p.code, &p.sigma, md)) return;
  }
}

}  // namespace korv
