// Calculated G(r) of a phase by direct summation over atom pairs: the one
// pair kernel of the program, the lattice translations, the peak function,
// the damping, particle-size and termination factors, and the pair keys.
//
// G(r) = (1/N) sum_ij w_ij g(r - r_ij; H_ij) / r - 4 pi rho0 r, with g a
// unit-area Gaussian (Egami & Billinge, Underneath the Bragg Peaks, 2nd ed.,
// 2012, ch. 3; Proffen & Billinge, J. Appl. Cryst. 32 (1999) 572).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "pdf_pattern.h"

namespace pdf {

// The settings of one phase that the calculation reads.
struct PDF_Phase_Type {
  std::string Title = std::string(140, ' ');
  std::string Pair_File = std::string(140, ' ');
  bool Write_Pairs = false;
  std::string Formula = std::string(140, ' ');
  int Num_Kinds = 0;
  float Xfract = 1.0f, conc_std = 0.0f;  // conc_std: standard deviation of Xfract
  float num_dens = 0.0f;           // number density, atoms per cubic angstrom
  float Delta1 = 0.0f, Delta2 = 0.0f;
  float Rcut = 0.0f, Sratio = 1.0f;  // peak widths below Rcut times Sratio
  int sph_n = 5;                   // order of the particle-size envelope
  float sph_d = 0.0f;              // particle diameter; <= 0.001: no envelope
  float Sharpf = 1.0f, Sharpf_Std = 0.0f;
  bool Sharp_Exponent = false;     // s = 1 - exp(-Sharpf r) instead of s = Sharpf
  // What the job file gives besides (the job reader fills these).
  korv::Vec3i Supcel{{1, 1, 1}};
  float Dns = -1.0f;               // mass density given, g/cm^3; < 0: from the structure
  float Mass_Density = 0.0f;       // g/cm^3
  float Delta1_Std = 0.0f, Delta2_Std = 0.0f, sph_d_std = 0.0f;  // sph_d_std: of sph_d
  int Npairs = 0;                  // nat (nat + 1)/2 of the asymmetric unit
  std::vector<float> Scatt_Mean;   // mean scattering power per pattern (index pattern - 1)
  bool Debug = false;
  std::string Debug_File;
  int debug_unit = 6;              // 10 when DEBUG names a file
};
// The job model's name for the same record.
using PDF_Phase = PDF_Phase_Type;

// The structure of a phase: its cell, the general multiplicity of its group,
// the asymmetric unit and the atoms of the super cell.  The asymmetric-unit
// occupancies follow the library's convention (site occupancy times
// mult/Multip); a super-cell atom's occupancy is its site occupancy, its U
// already turned by the operator that made it.  Parent(j) is the
// asymmetric-unit atom super-cell atom j comes from, Atom_Operator_Number(j) that
// operator's number (1 the identity).
struct PDF_Structure {
  korv::Cell_Type Cell;
  int Multip = 1;
  korv::Atom_List_Type Atoms;
  korv::Atom_List_Type Supercell_Atoms;
  korv::Array1<int> Parent;
  korv::Array1<int> Atom_Operator_Number;
  // Rotation of each operator (by number); empty: every atom made by the
  // identity.
  std::vector<korv::Mat3i> Op_Rotation;
  // Sharp_Table(j, i): the pair of super-cell atom j and asymmetric-unit
  // atom i is sharpened; empty when the phase sharpens nothing.
  korv::Array2<bool> Sharp_Table;
};

// Pair kinds of a (pattern, phase): pair_index(u, i) for two asymmetric-unit
// atoms, pair_weight(k) the normalised weight b_u b_i / <b>^2 of kind k.  When
// Species is given, pair_index is indexed by the species of the two atoms
// instead (Species(u), Species(i)), so that a box of many atoms of few
// elements needs no table of atoms x atoms.
struct Pair_Type_Table {
  korv::Array1<int> Species;
  std::vector<std::string> pair_label;
  korv::Array1<float> pair_weight;
  korv::Array2<int> pair_index;
  korv::Array2<float> pair_power;
};

// One generated pair.
struct PDF_Pair {
  float r = 0.0f;
  int mult = 0;
  float fwhm = 0.0f;
  int kind = 0, i = 0, j = 0, t = 0;
  signed char shift[3] = {0, 0, 0};  // s of the pair vector x_j - x_i - s + T_t
};

// Widths of the four fields of a pair key, from the counts of the phase
// (super-cell atoms, asymmetric-unit atoms, translations, kinds or summed
// multiplicities).  The default is the classic 10/10/20/14 layout.
struct Pair_Key_Layout {
  int bits_j = 10, bits_i = 10, bits_t = 20, bits_d = 14;
};

// The narrowest layout that holds the four maxima; false when they need
// more than 64 bits.
bool Pair_Key_Layout_For(int max_j, int max_i, int max_t, int max_d, Pair_Key_Layout& layout);
// A pair key: the four fields packed into one 64-bit integer, j lowest.
using Pair_Key = std::int64_t;
Pair_Key Pack_Pair_Key(int j, int i, int t, int d, const Pair_Key_Layout& layout = {});
// The keys of the four arrays (of equal size) element by element.
std::vector<Pair_Key> Pack_Pair_Keys(const std::vector<int>& j, const std::vector<int>& i, const std::vector<int>& t,
                                     const std::vector<int>& d, const Pair_Key_Layout& layout = {});
// Field 1 j, 2 i, 3 t, 4 the fourth value.
int Pair_Key_Field(Pair_Key key, int field, const Pair_Key_Layout& layout = {});

struct Pair_Kind_Type {
  int Ndist = 0;
  int Kind_Num = 0;
  korv::Array1<int> Mult;
  std::vector<Pair_Key> Dist_Keys;
  korv::Array1<float> Rij;
  korv::Array1<float> Fwhm;
};

struct Pair_Histogram_Type {
  int Nkinds = 0;
  Pair_Key_Layout Layout;
  std::vector<Pair_Key> Pair_Keys;
  std::vector<Pair_Kind_Type> Kinds;  // Kinds[k - 1] is kind k
};

// What the last calculation leaves behind.
// A pair's vector is x_j - x_i - s + T_t, s the whole-number part of
// x_j - x_i rounded to nearest (recomputed from i and j), T_t entry t of
// Translation_List.
struct PDF_Calculation_State {
  std::vector<korv::Vec3f> Translation_List;  // cell units, by increasing length, origin first
  int Num_Translations = 0;
  int Num_Pairs = 0;
  bool Keep_Pairs = true;  // false: the pairs are counted, not listed (large boxes)
  std::vector<PDF_Pair> Pairs;  // sorted by distance
  Pair_Histogram_Type Pairs_PDF;
};

// Unit-area Gaussian of full width at half maximum H at offset x:
// (2 sqrt(ln2/pi)/H) exp(-4 ln2 x^2/H^2).
inline float Gaussian_Value(float x, float H) {
  return (0.93943727f / H) * std::exp(-(2.7725887f / (H * H)) * x * x);
}
korv::Array1<float> Gaussian_Profile(const korv::Array1<float>& x, float H);

// Lattice translations t of the cell with |t| <= rmax + h, h the longest
// body diagonal of the cell, sorted by length, (0,0,0) first.
void Set_Lattice_Translations(const korv::Cell_Type& cell, float rmax, std::vector<korv::Vec3f>& list);
// The same between two distances: (0,0,0) first, then the translations t
// with max(dmin - h, 0.1) <= |t| <= dmax + h by length; n their number
// (origin included), D (when given) h.
void Set_Lattice_Translations(const korv::Cell_Type& cell, float dmin, float dmax, int& n,
                              std::vector<korv::Vec3f>& list, float* D = nullptr);
// The lattice points the pair sum scans for a range up to rmax (a box of
// them, counted in double: a tiny cell edge or a long range passes any int).
double Translations_Scanned(const korv::Cell_Type& cell, float rmax);

// Particle-size envelope E(r) of a sphere of diameter D, series of order N
// (N >= 3), and dE/dD when dE is given; outputs zeroed over their length first.
void Apply_PDF_Envelope(const korv::Array1<float>& r, float D, int N, korv::Array1<float>& E,
                        korv::Array1<float>* dE = nullptr);

// Cuts the Fourier components of G above Qmax (termination at the
// measurement's Qmax): G is zero-padded to 2n - 1 points, transformed, the
// components above nq = ceil(Qmax step (2n-1) / 2pi) cleared, and transformed
// back.
void Apply_Qmax_Termination(korv::Array1<float>& G, int n, float step, float Qmax);

// G(r) of the phase on the pattern's grid into Gcalc (replaced, not
// accumulated).  Pairs with a non-positive-definite width or a negative
// width factor are left out; a peak's sigma is never below one grid step,
// so every pair keeps its area on the grid.  G(0) = 0.  Sets the error pair (and leaves Gcalc
// zero) for a phase without super-cell atoms, a super-cell atom without a
// parent or an uneven grid.  The pairs and, when the phase writes them,
// their histogram go into state.
void Calculate_PDF(const PDF_Phase_Type& phase, const PDF_Structure& str, const Pair_Type_Table& kinds,
                   PDF_Pattern& pat, PDF_Calculation_State& state);

// G(r) again from the pairs of the last Calculate_PDF of the same phase and
// grid, with the present positions, occupancies, displacements and pattern
// settings (no search for new pairs: the atoms are taken to have moved
// little).  G is scaled by the overall factor and damped by Qdamp; neither
// the particle-size envelope nor the termination at Qmax is applied.  Sets
// the error pair when no pair list was kept.
void Update_PDF(const PDF_Phase_Type& phase, const PDF_Structure& str, const Pair_Type_Table& kinds,
                PDF_Pattern& pat, const PDF_Calculation_State& state);

// The Gaussian of every pair of the last Calculate_PDF on the pattern's
// grid: pair p (state.Pairs[p - 1]) reaches points First(p) .. Last(p) (the
// points within 2.12 FWHM of its distance, found by bisection; Last < First
// when it reaches none), and Values holds its unit-area Gaussians there,
// pair after pair from Offset(p) + 1.
struct PDF_Gaussian_Table {
  korv::Array1<int> First, Last, Offset;
  std::vector<float> Values;
};
void Calculate_All_Gaussians(const PDF_Pattern& pat, const PDF_Calculation_State& state, PDF_Gaussian_Table& table);

// A refined quantity of the model: D(:, code) receives mult dG/dp.  Atom
// parameters name their asymmetric-unit atom (index) and, for positions, the
// axis (1..3), for anisotropic displacements the component (1..6: U11, U22,
// U33, U12, U13, U23); cell lengths and angles the axis (angles per degree).
enum class PDF_Param_Kind { Scale, Xfract, Qdamp, Qbroad, Delta1, Delta2, Size_D, Sharpf, Cell_Length, Cell_Angle,
                            Atom_X, Atom_Biso, Atom_Occ, Atom_U };
struct PDF_Param {
  PDF_Param_Kind kind = PDF_Param_Kind::Scale;
  int index = 0;
  int axis = 0;
  int code = 1;
  float mult = 1.0f;
};

// G(r) as Calculate_PDF, and D(k, code) = sum over the parameters of that
// code of mult dG(r_k)/dp.  The weights b_s b_t / <b>^2 and rho0 are held
// fixed; the cell derivatives follow the distances, the width factor and
// the widths of anisotropic atoms (U held, its reciprocal-length scaling
// following the cell).  Sharpened pairs have the width of the kernel and give the
// derivative by Sharpf; the U of an anisotropic asymmetric-unit atom acts on
// its images through the operators' rotations.  D is resized to (npts,
// largest code) and zeroed.
void Calculate_PDF_Derivatives(const PDF_Phase_Type& phase, const PDF_Structure& str,
                               const Pair_Type_Table& kinds, PDF_Pattern& pat,
                               const std::vector<PDF_Param>& params, PDF_Calculation_State& state,
                               korv::Array2<float>& D);

// Groups the sorted pairs of each kind into distinct distances (pairs within
// half a grid step of the first of their group merge).
void Build_Pair_Histogram(int nkinds, float step, PDF_Calculation_State& state);

// The pair histogram as a text file; false (error pair set) when the file
// cannot be written.
bool Write_Pairs_List(const PDF_Phase_Type& phase, const Pair_Type_Table& kinds,
                      const Pair_Histogram_Type& pairs, const std::string& file);

}  // namespace pdf
