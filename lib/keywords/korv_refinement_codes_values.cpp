/*
 * Carries the parameter table over to the models: each coded quantity takes its parameter's value,
 * or has its shift added, scaled by the quantity's own multiplier. The public functions clear the
 * parser error, default the mode to shifts and pass the quantities one by one to update. The first
 * bad code sets the error and ends the call, leaving earlier quantities already changed. Adding
 * shifts is cumulative, so a second call moves the model again, while setting values can be
 * repeated without effect.
 */
#include "korv_refinement_codes_values.h"

#include <algorithm>
#include <cmath>

namespace korv {

namespace {

// One quantity; false (error set) on a bad code.
bool update(float& q, float m, int n, float* s, char mode) {
  // Code 0 marks a fixed quantity; its value and its standard deviation both stay as they are.
  if (n == 0) return true;
  // Num_Refinable may be larger than the vectors, so the code is checked against both before it is
  // used as an index.
  if (n < 0 || n > Num_Refinable || n > Max_Refinable) {
    set_parser_error("Number of Refinable parameters is wrong");
    return false;
  }
  // For a value of 0.25 and a multiplier of -1, V sets -0.25. For a shift of 0.01 and a multiplier
  // of 0.5, S adds 0.005. Any other mode leaves q alone.
  if (mode == 'V' || mode == 'v') q = Param_Value(n) * m;
  else if (mode == 'S' || mode == 's') q += Param_Shift(n) * m;
  // The absolute value keeps the deviation positive when a tie has a negative multiplier.
  if (s) *s = std::abs(m) * Param_Sigma(n);
  return true;
}

// Position, Biso, occupation and U of one atom, with their standard
// deviations unless told not to; false at the first failure.
bool update_atom(Atom_Type& a, char md, bool with_std = true) {
  // A null pointer tells update to write no deviation.
  auto std_of = [&](float& s) { return with_std ? &s : nullptr; };
  for (int i = 1; i <= 3; ++i)
    if (!update(a.x(i), a.x_mult(i), a.x_code(i), std_of(a.x_std(i)), md)) return false;
  if (!update(a.biso, a.biso_mult, a.biso_code, std_of(a.biso_std), md)) return false;
  if (!update(a.occ, a.occ_mult, a.occ_code, std_of(a.occ_std), md)) return false;
  for (int i = 1; i <= 6; ++i)
    if (!update(a.u(i), a.u_mult(i), a.u_code(i), std_of(a.u_std(i)), md)) return false;
  return true;
}

}  // namespace

void State_Vector_To_Atoms(Atom_List_Type& atoms, std::optional<char> mode) {
  Init_Err_Refinement_Codes();
  const char md = mode.value_or('s');
  for (int k = 1; k <= std::min(atoms.natoms, atoms.atom.size()); ++k) {
    Atom_Type& a = atoms.atom(k);
    // The error set by update stays in place for the caller; the atoms after this one are not
    // touched.
    if (!update_atom(a, md)) return;
  }
}

void State_Vector_To_Magnetic(Magnetic_Atom_List_Type& atoms, std::optional<char> mode,
                              const Magnetic_Symmetry_Type& symmetry, Magnetic_Domain_Type& domains) {
  Init_Err_Refinement_Codes();
  const char md = mode.value_or('s');
  // In any other mode the deviations of the moment parts are left alone, as their pointers are
  // then null.
  const bool vs = md == 'V' || md == 'v' || md == 'S' || md == 's';
  // The frame decides which pair of fields is written. Codes and multipliers are the same for
  // both, so they refer to spherical components when this is true.
  const bool spherical = symmetry.coefficient_frame == "Spherical_Frame";
  for (int n = 1; n <= std::min(atoms.natoms, atoms.atom.size()); ++n) {
    Magnetic_Atom_Type& a = atoms.atom(n);
    const int k = a.n_sk;
    // k is used as an index below, so an atom with n_sk outside 1..Max_Mag_Sets is passed over
    // without an error.
    if (k < 1 || k > Max_Mag_Sets) continue;
    for (int i = 1; i <= 3; ++i) {
      float& q = spherical ? a.spher_skr(i, k) : a.skr(i, k);
      float& s = spherical ? a.spher_skr_std(i, k) : a.skr_std(i, k);
      if (!update(q, a.skr_mult(i, k), a.skr_code(i, k), vs ? &s : nullptr, md)) return;
    }
    for (int i = 1; i <= 3; ++i) {
      float& q = spherical ? a.spher_ski(i, k) : a.ski(i, k);
      float& s = spherical ? a.spher_ski_std(i, k) : a.ski_std(i, k);
      if (!update(q, a.ski_mult(i, k), a.ski_code(i, k), vs ? &s : nullptr, md)) return;
    }
    if (!update(a.mphas(k), a.mphas_mult(k), a.mphas_code(k), &a.mphas_std(k), md)) return;
    for (int i = 1; i <= 12; ++i)
      if (!update(a.cbas(i, k), a.cbas_mult(i, k), a.cbas_code(i, k), &a.cbas_std(i, k), md)) return;
  }
  // The second population of a domain counts only with chirality, which matches the codes a
  // removal renumbers.
  const int nchi = domains.chirality ? 2 : 1;
  for (int j = 1; j <= std::min(domains.domain_count, Max_Mag_Domains); ++j)
    for (int ch = 1; ch <= nchi; ++ch)
      if (!update(domains.populations(ch, j), domains.population_mult(ch, j), domains.population_code(ch, j),
                  &domains.population_std(ch, j), md))
        return;
}

void State_Vector_To_Molecule(Molecule_Type& m, std::optional<char> mode) {
  Init_Err_Refinement_Codes();
  const char md = mode.value_or('s');
  // Bounded by the shortest of these arrays, so a molecule not fully sized is updated as far as
  // they reach. No deviations are written for molecules.
  const int n = std::min({m.atom_count, m.coords.cols(), m.coords_code.cols(), m.biso.size(), m.occ.size()});
  for (int a = 1; a <= n; ++a) {
    for (int i = 1; i <= 3; ++i)
      if (!update(m.coords(i, a), m.coords_mult(i, a), m.coords_code(i, a), nullptr, md)) return;
    if (!update(m.biso(a), m.biso_mult(a), m.biso_code(a), nullptr, md)) return;
    if (!update(m.occ(a), m.occ_mult(a), m.occ_code(a), nullptr, md)) return;
  }
  for (int i = 1; i <= 3; ++i)
    if (!update(m.centre(i), m.centre_mult(i), m.centre_code(i), nullptr, md)) return;
  for (int i = 1; i <= 3; ++i)
    if (!update(m.angles(i), m.angles_mult(i), m.angles_code(i), nullptr, md)) return;
  for (int i = 1; i <= 6; ++i)
    if (!update(m.tls_t(i), m.tls_t_mult(i), m.tls_t_code(i), nullptr, md)) return;
  for (int i = 1; i <= 6; ++i)
    if (!update(m.tls_l(i), m.tls_l_mult(i), m.tls_l_code(i), nullptr, md)) return;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (!update(m.tls_s(i, j), m.tls_s_mult(i, j), m.tls_s_code(i, j), nullptr, md)) return;
}

void State_Vector_To_MolCrys(Molecular_Crystal_Type& crystal, std::optional<char> mode) {
  Init_Err_Refinement_Codes();
  const char md = mode.value_or('s');
  for (int k = 1; k <= std::min(crystal.free_atom_count, crystal.free_atoms.size()); ++k) {
    // No standard deviation is written for a molecular crystal.
    Atom_Type& a = crystal.free_atoms(k);
    if (!update_atom(a, md, false)) return;
  }
  for (int k = 1; k <= std::min(crystal.molecule_count, crystal.molecules.size()); ++k) {
    // md is passed on, so the default is settled once for the whole crystal.
    State_Vector_To_Molecule(crystal.molecules(k), md);
    // Must stop here: the next call would begin by clearing the error, and the failure would be
    // lost.
    if (Parser_Error_Flag) return;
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
