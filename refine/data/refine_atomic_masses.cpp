/*
 * Computes the mass of a phase's cell content and the ATZ value from its atom list, storing
 * multiplicities and occupation factors in the job model on the way. The first site sets a
 * normalising factor, then one loop weighs each atom through its element symbol. The symmetry of
 * the phase and its atoms must be set beforehand.
 */
#include "refine_atomic_masses.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_job_model.h"

namespace refine {

namespace {

korv::Vec3f position(const Refine_Atom_Type& a) { return korv::Vec3f{{a.Values(1), a.Values(2), a.Values(3)}}; }

// Form-factor code of an atom: the N_t switch of its line (1 for the atoms
// of the moment layouts, which the reader sets so); the switch of a
// rigid-body atom is its body indicator, no form-factor code.
int form_factor_code(const Refine_Phase_Type& ph, const Refine_Atom_Type& a) {
  // Code 0 sends rigid-body atoms to the plain case of element_symbol, characters 1-2 of Typ.
  return std::abs(ph.Jbt) == 4 ? 0 : a.N_t;
}

// Element symbol of an atom by its form-factor code.
std::string element_symbol(const Refine_Atom_Type& a, int icod) {
  std::string s;
  if (icod == 1 || icod == 3) s = korv::slice(korv::fixed_text(a.Typ, 4), 2, 3);
  else if (icod == 4) s = korv::slice(korv::fixed_text(a.Label, 6), 1, 2);
  else s = korv::slice(korv::fixed_text(a.Typ, 4), 1, 2);
  s = korv::u_case(s);
  if (s.size() < 2) s.resize(2, ' ');
  // "O-2" is cut to "O-" and becomes "O ", so a charge does not spoil the table lookup.
  if (s[1] < 'A' || s[1] > 'Z') s[1] = ' ';
  return s;
}

}  // namespace

void Write_Atomic_Masses(int p, float& mass, float& ATZ, std::optional<int> listing) {
  mass = 0.0f;
  ATZ = 0.0f;
  Refine_Phase_Type& ph = Job.Phases(p);
  int first = 0;
  // Atoms of all phases lie in one list, phase after phase; first counts those before phase p.
  for (int i = 1; i < p; ++i) first += Job.Phases(i).Nat;
  const int nat = ph.Nat;
  if (nat < 1 || first + nat > static_cast<int>(Job.Atoms.size())) return;
  const float multip = static_cast<float>(ph.SpG.Multiplicity);
  const Refine_Atom_Type& a1 = Job.Atoms(first + 1);
  // Starting at 1 keeps a one-atom phase from looking for a second atom below.
  float e = 1.0f;
  if (nat >= 2) {
    const Refine_Atom_Type& a2 = Job.Atoms(first + 2);
    e = std::fabs(a1.Values(1) - a2.Values(1)) + std::fabs(a1.Values(2) - a2.Values(2)) +
        std::fabs(a1.Values(3) - a2.Values(3));
  }
  float o = a1.Values(5);
  if (e < 0.001f) o += Job.Atoms(first + 2).Values(5);
  const int m1 = korv::get_multip_pos(position(a1), ph.SpG);
  // Four atoms per cell in Fm-3m with Occ 4/192: 192 * (4/192) / 4 = 1.
  float fs = m1 > 0 ? multip * o / static_cast<float>(m1) : 0.0f;
  if (fs == 0.0f) {
    if (korv::io::unit_connected(7))
      korv::io::write_line(7, " => WARNING! The first site of the phase has no occupation: first-site factor taken as 1");
    fs = 1.0f;
  }
  ph.First_Site_Factor = fs;
  double total = 0.0;
  for (int i = 1; i <= nat; ++i) {
    Refine_Atom_Type& at = Job.Atoms(first + i);
    const int m = korv::get_multip_pos(position(at), ph.SpG);
    at.Mult = m;
    // With Occ 0.25, m = 4, Multip 8 and fs = 1 this gives 0.25 / (4/8) = 0.5.
    const float n = m > 0 ? at.Values(5) / (static_cast<float>(m) / multip) / fs : 0.0f;
    at.Occ_Multiplier = n;
    const int icod = form_factor_code(ph, at);
    const std::string s = element_symbol(at, icod);
    float d = 1.0f;
    if (icod == 4 && !korv::text_equal(at.Typ, "MULT")) d = at.Values(20);
    // An unknown symbol leaves the weight at 0, so the atom adds nothing.
    float w = 0.0f;
    korv::Get_Atomic_Weight(s, w);
    const float mu = d * w;
    total += static_cast<double>(m) * n * mu;
    if (listing && korv::io::unit_connected(7))
      korv::io::write_fmt(7, "(a,a,a,a,a,f10.4)", "      -> Atom: ", korv::fixed_text(at.Typ, 4), ",  Chemical element: ",
                          s, "  Atomic Mass: ", mu);
  }
  mass = static_cast<float>(total);
  ATZ = fs * fs * mass;
}

}  // namespace refine
