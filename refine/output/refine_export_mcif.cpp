// Magnetic CIF in P1 over the magnetic cell of a commensurate magnetic
// phase without a magnetic space group: every atom of the cell with its
// moment, expanded from the operators, magnetic matrices (or basis
// functions) and the first propagation vector.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_line_writer.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_system_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

constexpr int Unit_Mcif = 21;
constexpr double Two_Pi = 6.283185307179586;
constexpr float Same_Site = 0.001f;  // sum of |dx|, magnetic-cell fractions

// The smallest n in 1..8 with n x integral, 1 when none.
int axis_multiplier(float x) {
  // n runs upwards, so the first hit is the smallest multiplier: x = 0.5 misses by 0.5 at n = 1
  // and fits at n = 2, x = 1/3 fits at n = 3, and x = 0 fits at once with n = 1.
  for (int n = 1; n <= 8; ++n) {
    const float v = static_cast<float>(n) * x;
    if (std::fabs(v - std::round(v)) <= korv::epsg) return n;
  }
  // An axis that no n fits keeps its parent length, so the result is a usable factor of at least
  // 1.
  return 1;
}

// Brings a coordinate into [0, 1), negative ones included: -0.25 gives 0.75. A tiny negative value
// can round up to 1, which is the same point as 0, so results within 1e-6 of 1 are set to 0.
float reduced(float x) {
  float r = x - std::floor(x);
  if (r >= 1.0f - 1.0e-6f) r = 0.0f;
  return r;
}

// Periodic distance test |dx| + |dy| + |dz| <= Same_Site, each difference
// taken to its nearest lattice image.
bool same_site(const korv::Vec3f& a, const korv::Vec3f& b) {
  float s = 0.0f;
  for (int i = 1; i <= 3; ++i) {
    // Both points must already be reduced to [0, 1). Then d is below 1, and 1 - d is the distance
    // the other way round the cell: 0.9998 and 0.0001 are 0.9997 apart directly but 0.0003 through
    // the face.
    float d = std::fabs(a(i) - b(i));
    d = std::min(d, 1.0f - d);
    s += d;
  }
  return s <= Same_Site;
}

// Listed operator n of the phase: from the control file's operator list
// when present, else the space group's.
void phase_operator(const Refine_Phase_Type& P, int n, korv::Mat3f& R, korv::Vec3f& t) {
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  const size_t o = static_cast<size_t>(n - 1);
  // The rotations are stored row by row, nine numbers per operator, and the translations three per
  // operator, so operator 2 owns elements 9 to 17 and 3 to 5. Both arrays must reach that far, or
  // the pair is taken from the space group, which keeps a rotation and its translation from one
  // source.
  const bool listed = ms.Op_Rotation.size() >= 9 * (o + 1) && ms.Op_Translation.size() >= 3 * (o + 1);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j)
      R(i, j) = listed ? static_cast<float>(ms.Op_Rotation[9 * o + 3 * (i - 1) + (j - 1)])
                       : (n <= P.SpG.SymOp.size() ? static_cast<float>(P.SpG.SymOp(n).Rotation(i, j)) : (i == j ? 1.0f : 0.0f));
    // Past the end of both lists the operator degrades to the identity with no translation, so the
    // atom stays where it is.
    t(i) = listed ? ms.Op_Translation[3 * o + (i - 1)] : (n <= P.SpG.SymOp.size() ? P.SpG.SymOp(n).Translation(i) : 0.0f);
  }
}

// Magnetic matrix of operator n in set m (set 0: the first): the signed
// rotation-table position, 0 the zero matrix.
korv::Mat3f magnetic_matrix(const Refine_Phase_Type& P, int n, int m) {
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  korv::Mat3f M{};
  // Eight slots are kept per operator, one for each matrix set: operator 3 in set 2 reads slot 8 *
  // 2 + 1 = 17. The same layout holds for the phases in magnetic_phase.
  const size_t at = 8 * static_cast<size_t>(n - 1) + static_cast<size_t>(std::max(m, 1) - 1);
  // A slot beyond the table, like an index without a table entry below, leaves the zero matrix.
  // The atom is then still placed by the operator but gets a zero moment.
  if (at >= ms.Mag_Rot_Index.size()) return M;
  const int idx = ms.Mag_Rot_Index[at];
  const korv::Rot_Table_Entry* e = korv::rot_table_entry(idx, std::abs(idx) > 24);
  if (e == nullptr) return M;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M(i, j) = static_cast<float>(e->Rot(i, j));
  return M;
}

// Phase that goes with magnetic_matrix for the same operator and set. It is in turns, not degrees
// or radians, because add multiplies it by 2 pi together with k.L; a missing entry counts as no
// shift.
float magnetic_phase(const Refine_Phase_Type& P, int n, int m) {
  const std::vector<float>& ph = P.Pcr.Magnetic_Symmetry.Mag_Phase;
  const size_t at = 8 * static_cast<size_t>(n - 1) + static_cast<size_t>(std::max(m, 1) - 1);
  return at < ph.size() ? ph[at] : 0.0f;
}

korv::Vec3f times(const korv::Mat3f& M, const korv::Vec3f& v) {
  korv::Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3);
  return r;
}

// Cartesian vector to components along the unit vectors of a, b, c.
korv::Vec3f to_crystal_units(const korv::Cell_Type& cell, const korv::Vec3f& v) {
  korv::Vec3f r = times(cell.Orth_Cr_cel, v);
  // The product above gives fractions of the cell edges. Multiplying by the edge length turns them
  // into lengths along the axes, so a fraction of 0.1 on an edge of 5 becomes 0.5, in the unit of
  // the input vector.
  for (int i = 1; i <= 3; ++i) r(i) *= cell.cell_len(i);
  return r;
}

// One generated site: x starts in parent-cell units and is rewritten in place as a reduced
// magnetic-cell fraction during the duplicate search, m is the moment along the crystal axes, and
// atom is the 1-based index into Job.Atoms from which label and type are read.
struct Entry {
  korv::Vec3f x, m;
  int atom;
};

}  // namespace

std::string Mcif_P1_File_Name(int ph) { return Output_File_Name(Control_File_Code, 0, ph, ".mcif", 1); }

// Gives the bare element: "MFE3" loses its first letter and its last digit and becomes "Fe". A
// text of two characters such as "MN" is too short for the form factor pattern and is just recased
// to "Mn".
std::string Mcif_Type_Symbol(std::string_view typ) {
  std::string t(korv::trimmed(typ));
  // A magnetic form factor (M or J, the element, the charge digit) gives its element.
  if (t.size() >= 3 && (t[0] == 'M' || t[0] == 'J' || t[0] == 'm' || t[0] == 'j') &&
      std::isdigit(static_cast<unsigned char>(t.back())))
    t = t.substr(1, t.size() - 2);
  if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (t.size() >= 2) t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return t;
}

std::string Mcif_Atom_Type_Symbol(const Refine_Atom_Type& a, bool magnetic_types) {
  // the magnetic CIF writes its texts without trailing blanks
  return std::string(korv::trimmed(Cif_Type_Symbol(a, magnetic_types)));
}

// Edge factors of the magnetic cell relative to the parent cell, from the propagation vectors of
// the phase: a single k = (1/2, 0, 1/3) gives 2, 1, 3. An invalid phase number or a phase without
// vectors gives 1, 1, 1.
korv::Vec3i Magnetic_Cell_Multipliers(int ph) {
  korv::Vec3i n{{1, 1, 1}};
  if (ph < 1 || ph > Job.Phases.size()) return n;
  const Refine_Phase_Type& P = Job.Phases(ph);
  int J = std::abs(P.Nvk);
  // With Minus_K set, half of the count is read here; the vector loop in the writer below halves
  // it in the same way.
  if (P.Minus_K) J /= 2;
  for (int v = 1; v <= std::min(J, Max_Kvectors); ++v)
    for (int i = 1; i <= 3; ++i) n(i) = std::max(n(i), axis_multiplier(P.Kvec_Values(v, i)));
  return n;
}

// Expands the phase's atoms over the magnetic cell, drops coinciding sites and writes the rest.
// offset is the number of atoms stored before this phase, and given replaces the multipliers
// derived from the propagation vectors. Returns the number of sites written, so 0 stands for an
// invalid phase, a file that did not open or a phase that yields no site.
int Write_Simple_MCIF_P1(int ph, int offset, const korv::Vec3i* given) {
  if (ph < 1 || ph > Job.Phases.size()) return 0;
  const Refine_Phase_Type& P = Job.Phases(ph);
  const korv::Vec3i mult = given ? *given : Magnetic_Cell_Multipliers(ph);
  korv::Vec3i N = mult;
  // N counts translations, while nf below holds the edge factors without the extra one. With a
  // given factor of 2 the translations are 0, 1 and 2; the last folds back onto translation 0 when
  // divided by 2 and is removed as a duplicate.
  for (int i = 1; i <= 3; ++i) N(i) = std::max(1, N(i)) + (given ? 1 : 0);
  const korv::Vec3f nf{{static_cast<float>(std::max(1, mult(1))), static_cast<float>(std::max(1, mult(2))),
                        static_cast<float>(std::max(1, mult(3)))}};
  // Lattice translations of the magnetic cell with the parent's centrings.
  std::vector<korv::Vec3f> centring;
  // The first letter of the symbol selects the centring, and a blank symbol counts as primitive.
  // The two R vectors are those of the obverse setting on hexagonal axes.
  switch (korv::trimmed(P.Space_Group_Symbol).empty() ? 'P' : korv::trimmed(P.Space_Group_Symbol)[0]) {
    case 'A': centring = {{{0.0f, 0.5f, 0.5f}}}; break;
    case 'B': centring = {{{0.5f, 0.0f, 0.5f}}}; break;
    case 'C': centring = {{{0.5f, 0.5f, 0.0f}}}; break;
    case 'I': centring = {{{0.5f, 0.5f, 0.5f}}}; break;
    case 'R': centring = {{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, {{1.0f / 3, 2.0f / 3, 2.0f / 3}}}; break;
    case 'F': centring = {{{0.5f, 0.5f, 0.0f}}, {{0.5f, 0.0f, 0.5f}}, {{0.0f, 0.5f, 0.5f}}}; break;
    default: break;
  }
  std::vector<korv::Vec3f> trans;
  for (int ia = 0; ia < N(1); ++ia)
    for (int ib = 0; ib < N(2); ++ib)
      for (int ic = 0; ic < N(3); ++ic) {
        const korv::Vec3f L{{static_cast<float>(ia), static_cast<float>(ib), static_cast<float>(ic)}};
        trans.push_back(L);
        // The centring is added to the lattice translation itself, not to the atom, so it also
        // enters k.L in add and a centred copy gets its own magnetic phase. A C-centred parent
        // with factors 2, 1, 1 yields four translations.
        for (const korv::Vec3f& c : centring) trans.push_back(korv::Vec3f{{L(1) + c(1), L(2) + c(2), L(3) + c(3)}});
      }
  // The moments are propagated with the first vector alone; further vectors affect the cell
  // multipliers and the list in the header.
  const korv::Vec3f k{{P.Kvec_Values(1, 1), P.Kvec_Values(1, 2), P.Kvec_Values(1, 3)}};
  const int nsym = std::max(1, P.Nsym);
  const bool centric = P.Cen == 2;
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  const bool tr_list = ms.N_Time_Reversal >= 1 && ms.Time_Reversal(1) == 1;
  // The inversion's time reversal sits just after those of the nsym operators. It flips the moment
  // only when the list is active, long enough and holds -1 there; otherwise the inverted atom
  // keeps its moment, as an axial vector does.
  const float inv_sign =
      tr_list && nsym + 1 <= ms.N_Time_Reversal && nsym + 1 <= 25 && ms.Time_Reversal(nsym + 1) == -1 ? -1.0f : 1.0f;
  // The range is cut at the end of the atom list. A phase without atoms gives last < first, so the
  // loops do not run.
  const int first = offset + 1, last = std::min(offset + std::max(0, P.Nat), Job.Atoms.size());
  std::vector<Entry> list;
  list.reserve(static_cast<size_t>(std::max(0, last - first + 1)) * static_cast<size_t>(nsym) * (centric ? 2 : 1) *
               trans.size());
  // Appends the copies of one symmetry-generated atom, one per translation and a second one
  // through the origin when the phase is centric. Positions stay in parent-cell units here,
  // because k refers to the parent cell.
  auto add = [&](const korv::Vec3f& x, const korv::Vec3f& re, const korv::Vec3f& im, float phase, int atom,
                 float sign_inv) {
    for (const korv::Vec3f& L : trans) {
      // Moment of the copy in cell L: real part times cosine plus imaginary part times sine. For k
      // = (1/2, 0, 0), L = (1, 0, 0) and no phase, arg is pi, so the real part changes sign from
      // one cell to the next.
      const double arg = Two_Pi * (k(1) * L(1) + k(2) * L(2) + k(3) * L(3) + phase);
      const float c = static_cast<float>(std::cos(arg)), s = static_cast<float>(std::sin(arg));
      korv::Vec3f m{};
      for (int i = 1; i <= 3; ++i) m(i) = re(i) * c + im(i) * s;
      list.push_back({korv::Vec3f{{x(1) + L(1), x(2) + L(2), x(3) + L(3)}}, m, atom});
      if (centric) {
        korv::Vec3f mi = m;
        for (int i = 1; i <= 3; ++i) mi(i) *= sign_inv;
        list.push_back({korv::Vec3f{{-x(1) + L(1), -x(2) + L(2), -x(3) + L(3)}}, mi, atom});
      }
    }
  };
  for (int j = first; j <= last; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(j);
    const korv::Vec3f x0{{a.Values(1), a.Values(2), a.Values(3)}};
    const float phi = a.Values(12);
    if (P.Isy == -2) {
      // With basis functions these atoms are left out of the file completely. The branch for
      // magnetic matrices has no such test and lists its atoms whatever their N_t.
      if (a.N_t == 0 || a.N_t == 2) continue;
      // Basis functions: T = sum_j c_j S_j for operator n in the atom's set.
      const int nbas = std::clamp(P.N_Bas, 0, 9);
      const int reps = std::max(1, std::abs(ms.MagMat));
      const int set = std::clamp(a.Mag, 1, reps);
      // The nine coefficients skip slot 12, which holds the atom's magnetic phase read into phi
      // above. N_Bas is clamped to nine so that b stays inside this array.
      float coef[9] = {a.Values(6), a.Values(7), a.Values(8), a.Values(9), a.Values(10), a.Values(11),
                       a.Values(13), a.Values(14), a.Values(15)};
      for (int n = 1; n <= nsym; ++n) {
        korv::Mat3f R;
        korv::Vec3f t;
        phase_operator(P, n, R, t);
        korv::Vec3f x = times(R, x0);
        for (int i = 1; i <= 3; ++i) x(i) += t(i);
        korv::Vec3f re{}, im{};
        for (int b = 1; b <= nbas; ++b) {
          // A function flagged 1 has a purely imaginary coefficient, which exchanges the parts: 2i
          // times a real component of 1 adds 2 to im and nothing to re.
          const std::complex<float> c =
              P.Real_Imag_Ind(b) == 1 ? std::complex<float>(0.0f, coef[b - 1]) : std::complex<float>(coef[b - 1], 0.0f);
          for (int i = 1; i <= 3; ++i) {
            // (3, N_Bas, representations, operator)
            const size_t at = static_cast<size_t>(i - 1) +
                              3 * (static_cast<size_t>(b - 1) +
                                   static_cast<size_t>(nbas) * (static_cast<size_t>(set - 1) +
                                                                static_cast<size_t>(reps) * static_cast<size_t>(n - 1)));
            // The component runs fastest and the operator slowest. With two functions and one
            // representation, component 2 of function 2 for operator 3 is at 1 + 3 * (1 + 2 * 2) =
            // 16. Elements beyond the stored arrays count as zero.
            const float sr = at < ms.Bas_Real.size() ? ms.Bas_Real[at] : 0.0f;
            const float si = at < ms.Bas_Imag.size() ? ms.Bas_Imag[at] : 0.0f;
            const std::complex<float> T = c * std::complex<float>(sr, si);
            re(i) += T.real();
            im(i) += T.imag();
          }
        }
        add(x, re, im, phi, j, 1.0f);
      }
      continue;
    }
    korv::Vec3f re{{a.Values(6), a.Values(7), a.Values(8)}}, im{{a.Values(9), a.Values(10), a.Values(11)}};
    if (P.Hel == 2) {
      // Helix: psi = Rz, phi = Ix, theta = Iy (degrees); R = Mr u, I = Mi v.
      const float ps = a.Values(8), ph_ = a.Values(9), th = a.Values(10);
      const float cf = korv::cosd_sp(ph_), sf = korv::sind_sp(ph_), ct = korv::cosd_sp(th), st = korv::sind_sp(th);
      const float cp = korv::cosd_sp(ps), sp = korv::sind_sp(ps);
      // u and v are perpendicular unit vectors turned by the three angles. With all angles zero
      // they are the Cartesian x and y axes, so slots 6 and 7 are the two semi-axes of the
      // envelope that the moment traces.
      const korv::Vec3f u{{cf * ct * cp - sf * sp, sf * ct * cp + cf * sp, -st * cp}};
      const korv::Vec3f v{{-cf * ct * sp - sf * cp, cf * cp - sf * ct * sp, st * sp}};
      korv::Vec3f ru{}, iv{};
      for (int i = 1; i <= 3; ++i) ru(i) = a.Values(6) * u(i), iv(i) = a.Values(7) * v(i);
      re = to_crystal_units(P.Cell, ru);
      im = to_crystal_units(P.Cell, iv);
    } else if (P.Jbt == -1 || P.Jbt == -10) {
      // Modulus and spherical angles (degrees) to crystal-unit components.
      auto sph = [&](float rho, float A, float B) {
        const float sb = korv::sind_sp(B);
        return to_crystal_units(P.Cell, korv::Vec3f{{rho * sb * korv::cosd_sp(A), rho * sb * korv::sind_sp(A),
                                                     rho * korv::cosd_sp(B)}});
      };
      re = sph(a.Values(6), a.Values(7), a.Values(8));
      im = sph(a.Values(9), a.Values(10), a.Values(11));
    }
    for (int n = 1; n <= nsym; ++n) {
      korv::Mat3f R;
      korv::Vec3f t;
      phase_operator(P, n, R, t);
      korv::Vec3f x = times(R, x0);
      for (int i = 1; i <= 3; ++i) x(i) += t(i);
      const korv::Mat3f M = magnetic_matrix(P, n, a.Mag);
      // The position follows the crystallographic operator, and the two parts of the moment follow
      // the magnetic matrix. The atom's own phase and the operator's add up before propagation.
      add(x, times(M, re), times(M, im), phi + magnetic_phase(P, n, a.Mag), j, inv_sign);
    }
  }
  // Magnetic-cell fractions reduced into [0, 1); an image of a kept entry
  // (periodic test, on a hash grid of the tolerance) is dropped.
  constexpr int G = 500;  // grid cells per axis, each 0.002 wide
  // v is not negative, so the cast rounds down; the upper limit keeps a value next to 1 inside the
  // last cell.
  auto cell_of = [&](float v) { return std::min(G - 1, static_cast<int>(v * G)); };
  auto key = [&](int i, int j, int l) {
    // Adding G before the remainder wraps neighbour indices round the cell: -1 becomes 499 and 500
    // becomes 0, so sites on opposite faces can meet.
    return (static_cast<long long>((i + G) % G) * G + (j + G) % G) * G + (l + G) % G;
  };
  // Chained hash over the grid cells, sized once: head per bucket, next per entry.
  size_t nb = 64;
  while (nb < 2 * list.size()) nb *= 2;
  std::vector<long long> head(nb, -1), next(list.size(), -1);
  // nb is a power of two, which lets nb - 1 serve as the mask. Different grid cells may share a
  // bucket; this costs extra comparisons but no wrong match, because same_site tests the
  // coordinates themselves.
  auto bucket = [&](long long k) { return static_cast<size_t>((static_cast<unsigned long long>(k) * 0x9E3779B97F4A7C15ull) >> 20) & (nb - 1); };
  std::vector<size_t> kept;
  kept.reserve(list.size());
  for (size_t e = 0; e < list.size(); ++e) {
    Entry& en = list[e];
    // The reduction must come before the comparison, since same_site expects values in [0, 1). A
    // parent coordinate of 1.25 on a doubled axis becomes 0.625.
    for (int i = 1; i <= 3; ++i) en.x(i) = reduced(en.x(i) / nf(i));
    const int ci = cell_of(en.x(1)), cj = cell_of(en.x(2)), cl = cell_of(en.x(3));
    bool dup = false;
    // The grid cells are wider than the tolerance, so a match lies in the same cell or a direct
    // neighbour: 0.0019 and 0.0021 fall in cells 0 and 1. Position alone decides, and the earlier
    // entry keeps its atom and moment.
    for (int di = -1; di <= 1 && !dup; ++di)
      for (int dj = -1; dj <= 1 && !dup; ++dj)
        for (int dl = -1; dl <= 1 && !dup; ++dl)
          for (long long o = head[bucket(key(ci + di, cj + dj, cl + dl))]; o >= 0 && !dup; o = next[static_cast<size_t>(o)])
            dup = same_site(list[static_cast<size_t>(o)].x, en.x);
    if (dup) continue;
    const size_t b = bucket(key(ci, cj, cl));
    // Kept entries alone are linked into the chains, so a dropped image cannot cause further
    // drops.
    next[e] = head[b];
    head[b] = static_cast<long long>(e);
    kept.push_back(e);
  }
  const std::string name = Mcif_P1_File_Name(ph);
  if (!Open_Output(Unit_Mcif, name)) return 0;
  io::Line_Writer out{Unit_Mcif};
  for (const char* l : {"#  ---------------------------------------------", "#  Magnetic CIF file generated by Pravelin in P1",
                        "#  ---------------------------------------------",
                        "# This is a simple mCIF in P1 in the magnetic unit cell",
                        "# This is valid only for simple commensurate structures",
                        "# (waiting for a more appropriate tool in the future...)"})
    out.put(l);
  out.put("# MagCIF file for: " + std::string(korv::trimmed(P.Phase_Name)));
  std::string date(80, ' ');
  korv::write_date_time(std::nullopt, &date);
  out.put(korv::trimmed(date));
  out.put(" ");
  // "data_" alone is no valid block name: the first word of the phase name.
  std::set<std::string> used;
  out.put("data_" + Cif_Block_Name(P.Phase_Name, ph, used));
  for (const char* l : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?",
                        "loop_", "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                        "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?",
                        "_magn_diffrn_temperature  ?", "_exptl_crystal_magnetic_properties_details", ";", ";", " ",
                        "_magnetic_space_group_standard_setting  'no'"})
    out.put(l);
  out.put("_parent_space_group.name_H-M  \"" + std::string(korv::trimmed(P.Space_Group_Symbol)) + "\"");
  for (const char* l : {"", "_space_group.magn_number_BNS  ?", "_space_group.magn_name_BNS    ?",
                        "_space_group.magn_number_OG   ?", "_space_group.magn_name_OG     ?", "", ""})
    out.put(l);
  // Cell of the magnetic cell with its deviations (setnum_std).
  const char* cell_tags[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                              "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  for (int i = 1; i <= 6; ++i) {
    // The axes stay parallel to the parent's, so lengths and their deviations scale with the edge
    // factor while angles stay: 5.0 with deviation 0.001 on a doubled axis gives 10.0 with 0.002.
    const float v = i <= 3 ? P.Cell.cell_len(i) * nf(i) : P.Cell.cell_ang(i - 3);
    const float sd = i <= 3 ? P.Cell.len_sigma(i) * nf(i) : P.Cell.ang_sigma(i - 3);
    out.put(cell_tags[i - 1] + std::string(korv::trimmed(korv::adjustl(Value_Text(v, sd)))));
  }
  out.put("");
  int J = std::abs(P.Nvk);
  if (P.Minus_K) J /= 2;
  // A phase with Nvk = 0 still gets one row, labelled GM, from the first stored vector.
  const bool gm = P.Nvk == 0;
  if (gm) J = 1;
  if (J >= 1) {
    for (const char* l : {"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz"})
      out.put(l);
    for (int v = 1; v <= std::min(J, Max_Kvectors); ++v) {
      std::string f(40, ' ');
      korv::frac_trans_2dig(korv::Vec3f{{P.Kvec_Values(v, 1), P.Kvec_Values(v, 2), P.Kvec_Values(v, 3)}}, f);
      f = std::string(korv::trimmed(f));
      // The outer parentheses are removed because the vector is written between quotes below.
      if (f.size() >= 2 && f.front() == '(' && f.back() == ')') f = f.substr(1, f.size() - 2);
      out.put((gm ? std::string("GM") : "Kv_" + std::to_string(v)) + "  '" + f + "'");
    }
  }
  out.put("");
  // The identity is the single operator listed: the atoms have already been expanded, and further
  // operators would generate them again.
  for (const char* l : {"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
                        "1   x,y,z,+1", "", "loop_", "_atom_site_label", "_atom_site_type_symbol",
                        "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy"})
    out.put(l);
  // Labels: atom label, "_", a counter per run of one label; written whole
  // so that every site keeps a name of its own.
  std::vector<std::string> labels(kept.size());
  int count = 0;
  for (size_t e = 0; e < kept.size(); ++e) {
    const Entry& en = list[kept[e]];
    // The counter restarts when the label differs from that of the previous kept site: Fe, Fe, O
    // become Fe_1, Fe_2, O_1.
    count = e > 0 && Job.Atoms(list[kept[e - 1]].atom).Label == Job.Atoms(en.atom).Label ? count + 1 : 1;
    labels[e] = std::string(korv::trimmed(Job.Atoms(en.atom).Label)) + "_" + std::to_string(count);
  }
  // A label of eight characters or more gets one blank behind it, so that it does not run into the
  // next column.
  auto label_field = [](const std::string& l) { return l.size() < 8 ? korv::fixed_text(l, 8) : l + " "; };
  for (size_t e = 0; e < kept.size(); ++e) {
    const Entry& en = list[kept[e]];
    std::string l = label_field(labels[e]);
    const std::string t = Mcif_Type_Symbol(Job.Atoms(en.atom).Typ);
    l += std::string(t.size() < 6 ? 6 - t.size() : 1, ' ') + t;
    for (int i = 1; i <= 3; ++i) Append_F(l, en.x(i), 14, 5);
    Append_F(l, 1.0, 8, 4);
    out.put(l);
  }
  for (const char* l : {"", "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                        "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z"})
    out.put(l);
  // Same order and same labels as in the site loop, because the label is what ties a moment to its
  // site. Sites with zero moment are listed too.
  for (size_t e = 0; e < kept.size(); ++e) {
    const Entry& en = list[kept[e]];
    std::string l = label_field(labels[e]);
    for (int i = 1; i <= 3; ++i) Append_F(l, en.m(i), 14, 5);
    out.put(l);
  }
  out.put("");
  Close_Output(Unit_Mcif, name, out.ios);
  return static_cast<int>(kept.size());
}

}  // namespace refine
