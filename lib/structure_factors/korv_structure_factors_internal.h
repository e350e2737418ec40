// korv_structure_factors: helpers shared by the module's sources.
#pragma once

#include <cmath>
#include <complex>
#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_factors_records.h"

namespace korv::strfac_detail {

void set_strfac_error(std::string_view text);
void clear_strfac_error();

// Mott-Bethe constant: m e^2 / (8 pi^2 eps0 h^2) in 1/angstrom, so that
// f_e(s) = C (Z - f_x(s)) / s^2 is in angstrom (International Tables Vol. C,
// 4.3.1.1).
inline constexpr float Mott_Bethe = 0.023934f;

// m = 2 for a centre of symmetry at the origin, times NumLat when > 1.
inline float symmetry_factor(const Space_Group_Type& g) {
  float m = g.Centric_Code == 2 ? 2.0f : 1.0f;
  if (g.Num_Latt > 1) m *= static_cast<float>(g.Num_Latt);
  return m;
}

// Sum over the centring translations of exp(2 pi i h.t_L) divided by their
// number: 1 for an integral h that the lattice allows, 0 for one it forbids
// (Num_Latt <= 1: always 1).  The tables carry the factor NumLat itself.
inline std::complex<double> lattice_fraction(const Space_Group_Type& g, double h1, double h2, double h3) {
  if (g.Num_Latt <= 1 || g.Latt_trans.extent(2) < g.Num_Latt) return 1.0;
  std::complex<double> sum = 0.0;
  for (int l = 1; l <= g.Num_Latt; ++l) {
    double ph = 6.283185307179586 * (h1 * g.Latt_trans(1, l) + h2 * g.Latt_trans(2, l) + h3 * g.Latt_trans(3, l));
    sum += std::complex<double>(std::cos(ph), std::sin(ph));
  }
  return sum / static_cast<double>(g.Num_Latt);
}

inline bool is_aniso(const Atom_Type& a) { return a.th_type.compare(0, 5, "aniso") == 0; }

// exp(-beta.q) for the index triple k: beta11 k1^2 + ... + 2 beta23 k2 k3.
template <class T>
inline float aniso_factor(const Vec<float, 6>& b, T k1, T k2, T k3) {
  float q = b(1) * k1 * k1 + b(2) * k2 * k2 + b(3) * k3 * k3 +
            2.0f * (b(4) * k1 * k2 + b(5) * k1 * k3 + b(6) * k2 * k3);
  return std::exp(-q);
}

// sin and cos of 2 pi t, t in cycles: reduced to the nearest quarter cycle
// and then a polynomial on [-pi/4, pi/4] (Taylor to x^9 / x^8: error below
// 4e-8).  Written without branches so that loops over it vectorise.
inline void sincos_cycles(float t, float& s, float& c) {
  constexpr float magic = 12582912.0f;  // 1.5 x 2^23: x + magic - magic rounds x
  float q4 = (4.0f * t + magic) - magic;  // nearest quarter, |t| < 2^20
  // Beyond that range the result means nothing, but the quadrant must still
  // convert to an int: clamp (a NaN goes to the lower bound), without a branch.
  q4 = q4 > -1.0e9f ? q4 : -1.0e9f;
  q4 = q4 < 1.0e9f ? q4 : 1.0e9f;
  float f = t - 0.25f * q4;               // in [-1/8, 1/8]
  float x = 6.2831853071795865f * f;
  float x2 = x * x;
  float sp = x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
  float cp = 1.0f + x2 * (-0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * 2.4801587e-5f)));
  int q = static_cast<int>(q4) & 3;
  // Quadrant q: (s, c) = (sp, cp), (cp, -sp), (-sp, -cp), (-cp, sp), as
  // arithmetic blends (no branch in the loop).
  float odd = static_cast<float>(q & 1);
  float s1 = odd * cp + (1.0f - odd) * sp;
  float c1 = odd * sp + (1.0f - odd) * cp;
  s = (1.0f - 2.0f * static_cast<float>((q >> 1) & 1)) * s1;
  c = (1.0f - 2.0f * static_cast<float>(((q + 1) >> 1) & 1)) * c1;
}

// exp(x) for x <= 0 in single precision without branches (so that loops over
// it vectorise): x = n ln2 + r with ln2 split in two parts (Cody and Waite),
// 2^n set in the exponent bits and e^r, |r| <= ln2/2, by its Taylor series
// to r^7 (relative error below 3e-7).  Below -87 the result is 0.
inline float exp_neg(float x) {
  constexpr float magic = 12582912.0f;
  float xc = x < -87.0f ? -87.0f : x;
  float n = (xc * 1.44269504088896341f + magic) - magic;
  float r = (xc - n * 0.693359375f) + n * 2.12194440e-4f;
  float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.6666667e-1f + r * (4.1666667e-2f +
            r * (8.3333333e-3f + r * (1.3888889e-3f + r * 1.9841270e-4f))))));
  int e = (static_cast<int>(n) + 127) << 23;
  float scale;
  __builtin_memcpy(&scale, &e, sizeof scale);
  return x <= -87.0f ? 0.0f : p * scale;
}

// Column (1..5) of the anomalous table for a wavelength: the anode of the
// nearest K-alpha1 among Cr, Fe, Cu, Mo, Ag; a tie keeps the earlier anode.
int anomalous_column(float lambda);

// Holds a chemical table loaded for one call: loads it when absent and
// releases it at the end only when it loaded it.
class Xray_Table_Hold {
 public:
  Xray_Table_Hold();
  ~Xray_Table_Hold();
  Xray_Table_Hold(const Xray_Table_Hold&) = delete;
  Xray_Table_Hold& operator=(const Xray_Table_Hold&) = delete;
 private:
  bool loaded_ = false;
};
class Anomalous_Table_Hold {
 public:
  Anomalous_Table_Hold();
  ~Anomalous_Table_Hold();
  Anomalous_Table_Hold(const Anomalous_Table_Hold&) = delete;
  Anomalous_Table_Hold& operator=(const Anomalous_Table_Hold&) = delete;
 private:
  bool loaded_ = false;
};

// X-ray form factor of a table record at s^2.
inline float xray_f0(const Xray_Form_Type& r, float s2) {
  return r.c + r.a(1) * std::exp(-r.b(1) * s2) + r.a(2) * std::exp(-r.b(2) * s2) +
         r.a(3) * std::exp(-r.b(3) * s2) + r.a(4) * std::exp(-r.b(4) * s2);
}

// A label of the X-ray table that names an ion ("fe+3", "o-2").
inline bool is_ion_label(std::string_view label) {
  return label.find('+') != std::string_view::npos || label.find('-') != std::string_view::npos;
}

// Electron scattering factor (angstrom) of a record at s^2 by the Mott-Bethe
// relation; at s = 0 the limit C sum(a_i b_i) of a neutral atom.  ok is false
// for an ion at s = 0, whose factor has no finite limit.
inline float electron_f(const Xray_Form_Type& r, float z, float s2, bool& ok) {
  ok = true;
  if (s2 <= 0.0f) {
    if (is_ion_label(r.Label)) {
      ok = false;
      return 0.0f;
    }
    return Mott_Bethe * (r.a(1) * r.b(1) + r.a(2) * r.b(2) + r.a(3) * r.b(3) + r.a(4) * r.b(4));
  }
  return Mott_Bethe * (z - xray_f0(r, s2)) / s2;
}

// Neutron worker: Fermi length of every atom into afp (sized by the caller).
// Returns false with the error pair set at the first atom without one.
// species/lengths: the keys met first, for the listing (may be null).
bool neutron_lengths(const Atom_List_Type& atoms, Array1<float>& afp, std::optional<int> unit);

// Atom records of the X-ray table for every atom (0 = none); false with the
// error pair set when some atom has none (key of the last such atom).
bool xray_records(const Atom_List_Type& atoms, Array1<int>& rec, Array1<int>& first_atom, int& nspecies);

}  // namespace korv::strfac_detail
