// Operators from generators and from fixed lists: the "GEN" and "FIX"
// routes of Set_SpaceGroup.
#include "korv_crystallographic_symmetry_generators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_closure.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_laue.h"

namespace korv {

namespace {

using sym12::in_units;
using sym12::mod_base;

constexpr std::string_view Lattice_Code_Letters = "PABCIRFZ";

// Flags of the lattice letters, indexed like the codes 1..8.
enum { L_P = 1, L_A, L_B, L_C, L_I, L_R, L_F, L_Z };

bool is_identity(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

bool is_inversion(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? -1 : 0)) return false;
  return true;
}

bool is_null(const Mat3i& r) {
  for (int x : r.e)
    if (x != 0) return false;
  return true;
}

Mat3i negated(const Mat3i& r) {
  Mat3i m = r;
  for (int& x : m.e) x = -x;
  return m;
}

Mat3i identity3() { return Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

// Translations in units of 1/base (twelfths for every tabulated group; see
// translation_base).
Vec3i units_v(const Vec3f& t, int base) {
  return Vec3i{{in_units(t(1), base), in_units(t(2), base), in_units(t(3), base)}};
}
Vec3i mod_v(const Vec3i& v, int base) { return Vec3i{{mod_base(v(1), base), mod_base(v(2), base), mod_base(v(3), base)}}; }
Vec3i reduced_units(const Vec3f& t, int base) { return mod_v(units_v(t, base), base); }
Vec3f from_units(const Vec3i& v, int base) {
  const float b = static_cast<float>(base);
  return Vec3f{{static_cast<float>(v(1)) / b, static_cast<float>(v(2)) / b, static_cast<float>(v(3)) / b}};
}

// t reduced into [0,1); a component within 1e-4 of a unit becomes that unit
// exactly (so that sums of 1/3 and 2/3 come back to 0, not 0.99999).
Vec3f cell_fraction(const Vec3f& t, int base) {
  Vec3f r = modulo_lat_sp(t);
  const float b = static_cast<float>(base);
  for (int i = 1; i <= 3; ++i) {
    const float q = b * r(i);
    const float n = std::round(q);
    if (std::abs(q - n) < b * 1.0e-4f) r(i) = n >= b ? 0.0f : n / b;
  }
  return r;
}

// Letter of the first reference centring vector a triple of units equals
// (A, B, C, I, R, R), 0 when none.
int reference_letter(const Vec3i& v, int base) {
  static const int ref[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
  static const int letter[6] = {L_A, L_B, L_C, L_I, L_R, L_R};
  const int f = base / 12;
  for (int k = 0; k < 6; ++k)
    if (v(1) == f * ref[k][0] && v(2) == f * ref[k][1] && v(3) == f * ref[k][2]) return letter[k];
  return 0;
}

// The unit of every translation of generators 1..ng (a multiple of 12);
// 0 with the error state set when one is no fraction the closure takes.
int translation_base(int ng, const Array1<Vec3f>& tr, const char* what) {
  int base = 12;
  for (int k = 1; k <= ng; ++k)
    for (int i = 1; i <= 3; ++i) {
      const int b = sym12::widen_base(base, tr(k)(i));
      if (b == 0) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      " Translation %.7g of %s %d is no fraction k/d with d up to %d (or the common denominator "
                      "exceeds %d)",
                      static_cast<double>(tr(k)(i)), what, k, sym12::Max_Translation_Denominator,
                      sym12::Max_Translation_Base);
        set_symm_error(msg);
        return 0;
      }
      base = b;
    }
  return base;
}

// Working list of centring vectors (3 x 192).
struct Centring_List {
  int count = 0;
  Array2<float> v = Array2<float>(3, Max_Latt_Vectors, 0.0f);

  // Appends t unless it equals a vector already held (sum of absolute
  // differences below 0.0006, the test of get_centring_vectors).  False when
  // the list holds 191 vectors already (with the null one, 192 translations).
  bool append(const Vec3f& t, bool skip_duplicates) {
    if (skip_duplicates)
      for (int k = 1; k <= count; ++k) {
        float d = 0.0f;
        for (int i = 1; i <= 3; ++i) d += std::abs(v(i, k) - t(i));
        if (d < 0.0006f) return true;
      }
    if (count >= Max_Latt_Vectors - 1) return false;
    ++count;
    for (int i = 1; i <= 3; ++i) v(i, count) = t(i);
    return true;
  }

  void set_standard(int code) {
    static const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
    count = 0;
    auto put = [this](float a, float b, float c) {
      ++count;
      v(1, count) = a;
      v(2, count) = b;
      v(3, count) = c;
    };
    switch (code) {
      case L_A: put(0, h, h); break;
      case L_B: put(h, 0, h); break;
      case L_C: put(h, h, 0); break;
      case L_I: put(h, h, h); break;
      case L_R: put(t2, t1, t1); put(t1, t2, t2); break;
      case L_F: put(h, h, 0); put(h, 0, h); put(0, h, h); break;
      default: break;
    }
  }
};

void too_many_centrings() {
  char msg[100];
  std::snprintf(msg, sizeof msg, " Too many centring translations: more than %d", Max_Latt_Vectors - 1);
  set_symm_error(msg);
}

// Conventional centrings that together generate translations none of them
// names (I with A gives (1/2,0,0), R with C gives (1/6,5/6,1/3), ...) make a
// Z lattice.  Two or three of A, B, C stay the F lattice they generate.
void combine_flags(bool (&flag)[9]) {
  const bool abc = flag[L_A] || flag[L_B] || flag[L_C];
  if ((flag[L_I] && abc) || (flag[L_R] && (abc || flag[L_I]))) flag[L_Z] = true;
}

// 2. Pairs of generators of the same or of opposite rotations.  Of (R,u)
// and (R,w) the quotient is the pure translation u - w; (R,u) and (-R,w)
// give an inversion, at the origin when u = w, else (-1, u + w).
void pair_generators(int ng, Array1<Mat3i>& rot, Array1<Vec3f>& tr, int base) {
  Array1<bool> changed(std::max(ng, 1), false);
  for (int i = 1; i <= ng - 1; ++i) {
    const Mat3i& ri = rot(i);
    if (changed(i) || is_null(ri) || is_identity(ri) || is_inversion(ri)) continue;
    const Mat3i mri = negated(ri);
    const Vec3i u = reduced_units(tr(i), base);
    for (int j = i + 1; j <= ng; ++j) {
      const Mat3i rj = rot(j);
      if (is_null(rj) || is_identity(rj) || is_inversion(rj)) continue;
      const Vec3i w = reduced_units(tr(j), base);
      if (rj == ri) {
        const Vec3i d = mod_v(Vec3i{{u(1) - w(1), u(2) - w(2), u(3) - w(3)}}, base);
        if (d == Vec3i{}) {
          rot(j) = Mat3i{};
          tr(j) = Vec3f{};
        } else {
          rot(j) = identity3();
          tr(j) = from_units(d, base);
        }
        changed(j) = true;
      } else if (rj == mri) {
        const Vec3i d = mod_v(Vec3i{{u(1) - w(1), u(2) - w(2), u(3) - w(3)}}, base);
        const Vec3i s = mod_v(Vec3i{{u(1) + w(1), u(2) + w(2), u(3) + w(3)}}, base);
        rot(j) = negated(identity3());
        tr(j) = d == Vec3i{} ? Vec3f{} : from_units(s, base);
        changed(j) = true;
      }
    }
  }
}

// Two inversions (-1,t) and (-1,t0) give the pure translation t - t0.  The
// inversion kept is the one step 6 would take its centre from: the first
// one at the origin, else the last one; each other becomes its pure
// translation relative to it (or is deleted when they are equal), so that
// the translation is not lost.
void relate_inversions(int ng, Array1<Mat3i>& rot, Array1<Vec3f>& tr, int base) {
  int ref = 0;
  for (int k = 1; k <= ng; ++k) {
    if (!is_inversion(rot(k))) continue;
    ref = k;
    if (reduced_units(tr(k), base) == Vec3i{}) {
      ref = k;
      break;
    }
  }
  if (ref == 0) return;
  const Vec3i t0 = reduced_units(tr(ref), base);
  for (int k = 1; k <= ng; ++k) {
    if (k == ref || !is_inversion(rot(k))) continue;
    const Vec3i t = reduced_units(tr(k), base);
    const Vec3i d = mod_v(Vec3i{{t(1) - t0(1), t(2) - t0(2), t(3) - t0(3)}}, base);
    rot(k) = d == Vec3i{} ? Mat3i{} : identity3();
    tr(k) = from_units(d, base);
  }
}

// 3. Pure translations, reduced into the cell first, become centring
// vectors, voting for their letters in flag.  The centring translations of
// a group form a group closed under its rotations: with t and t' also R t
// and t + t' (C centring with a three-fold along [111] is F).  Images under
// the remaining generators' rotations and sums, reduced into the cell, are
// added until none is new; they vote like the vectors given.  False with
// the error state set when the list overflows.
bool centrings_from_translations(int ng, Array1<Mat3i>& rot, Array1<Vec3f>& tr, Centring_List& list,
                                 bool (&flag)[9], int base) {
  for (int k = 1; k <= ng; ++k) {
    if (!is_identity(rot(k))) continue;
    // The letter is voted from the translation as written (in twelfths),
    // not reduced: x-1/2,y+1/2,z+1/2 matches no reference vector and
    // makes a Z lattice (of the vector reduced into the cell).
    const Vec3f given = tr(k);
    const Vec3f t = modulo_lat_sp(given);
    rot(k) = Mat3i{};
    tr(k) = Vec3f{};
    if (reduced_units(t, base) == Vec3i{}) continue;
    if (!list.append(t, true)) {
      too_many_centrings();
      return false;
    }
    const int l = reference_letter(units_v(given, base), base);
    flag[l == 0 ? L_Z : l] = true;
  }
  for (int c = 1; c <= list.count; ++c) {
    const Vec3f tc{{list.v(1, c), list.v(2, c), list.v(3, c)}};
    for (int k = 0; k <= ng + c; ++k) {
      Vec3f u{};
      if (k >= 1 && k <= ng) {
        const Mat3i& r = rot(k);
        if (is_null(r) || is_identity(r)) continue;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) u(i) += static_cast<float>(r(i, j)) * tc(j);
      } else if (k > ng) {
        for (int i = 1; i <= 3; ++i) u(i) = tc(i) + list.v(i, k - ng);
      } else {
        continue;
      }
      u = cell_fraction(u, base);
      const Vec3i t12 = reduced_units(u, base);
      if (t12 == Vec3i{}) continue;  // as for the vectors given
      const int before = list.count;
      if (!list.append(u, true)) {
        too_many_centrings();
        return false;
      }
      if (list.count == before) continue;
      const int l = reference_letter(t12, base);
      flag[l == 0 ? L_Z : l] = true;
    }
  }
  return true;
}

// 4. Lattice letter and code from the votes; the list becomes the standard
// vectors of a conventional letter, or the cleaned list of a Z lattice.
// False with the error state set when a Z list overflows.
bool lattice_from_flags(bool (&flag)[9], Centring_List& list, std::string& letter, int& lattice_code) {
  combine_flags(flag);
  if ((flag[L_A] ? 1 : 0) + (flag[L_B] ? 1 : 0) + (flag[L_C] ? 1 : 0) >= 2 && !flag[L_Z]) {
    flag[L_F] = true;
    flag[L_I] = flag[L_A] = flag[L_B] = flag[L_C] = flag[L_P] = false;
  }
  if (flag[L_Z])
    for (int k = L_P; k <= L_F; ++k) flag[k] = false;
  for (int k = L_P; k <= L_F; ++k) {
    if (!flag[k]) continue;
    letter[0] = Lattice_Code_Letters[static_cast<size_t>(k - 1)];
    lattice_code = k;
    list.set_standard(k);
  }
  if (flag[L_Z]) {
    lattice_code = L_Z;
    bool closed = true;
    get_centring_vectors(list.count, list.v, letter, &closed);
    if (!closed || list.count > Max_Latt_Vectors - 1) {
      too_many_centrings();
      return false;
    }
    // The letter follows the code: a translation written outside the cell
    // (x-1/2,y+1/2,z+1/2) votes Z, and its vector reduced into the cell
    // would otherwise be named I under the code of Z.
    letter = "Z";
  }
  return true;
}

// 6. Inversions leave the generators for the centric code and centre.
void take_inversions(int ng, Array1<Mat3i>& rot, Array1<Vec3f>& tr, int& centric_code, Vec3f& centre, int base) {
  for (int k = 1; k <= ng; ++k) {
    if (!is_inversion(rot(k))) continue;
    const Vec3f t = modulo_lat_sp(tr(k));
    rot(k) = Mat3i{};
    tr(k) = Vec3f{};
    if (reduced_units(t, base) == Vec3i{}) {
      centric_code = 2;
      centre = Vec3f{};
    } else if (centric_code != 2) {
      centric_code = 0;
      for (int i = 1; i <= 3; ++i) centre(i) = 0.5f * t(i);
    }
  }
}

// 7. Compaction of the generators left; returns their count.
int compact_generators(int ng, Array1<Mat3i>& rot, Array1<Vec3f>& tr) {
  int kept = 0;
  for (int k = 1; k <= ng; ++k) {
    if (is_null(rot(k))) continue;
    ++kept;
    if (kept != k) {
      rot(kept) = rot(k);
      tr(kept) = tr(k);
      rot(k) = Mat3i{};
      tr(k) = Vec3f{};
    }
  }
  return kept;
}

// 9. The closed table as the reduced list (one of R and -R when the table
// holds both), with the centre of an inversion found by the closure.
// False with the error state set when the arrays are too small.
bool reduced_list(const Operator_Table_Type& table, Array1<Mat3i>& rot, Array1<Vec3f>& tr, int& n,
                  int& centric_code, Vec3f& centre) {
  if (rot.size() < table.Count || tr.size() < table.Count) {
    char msg[100];
    std::snprintf(msg, sizeof msg, " Operator arrays too small for the %d reduced operators", table.Count);
    set_symm_error(msg);
    return false;
  }
  int first_inv = 0;
  for (int m = 1; m <= table.Count; ++m)
    if (first_inv == 0 && is_inversion(sym12::rotation(table.Entry(m)))) first_inv = m;
  if (first_inv == 0) {
    for (int m = 1; m <= table.Count; ++m) {
      rot(m) = sym12::rotation(table.Entry(m));
      tr(m) = from_units(sym12::translation(table.Entry(m)), table.Base);
    }
    n = table.Count;
    return true;
  }
  // The table holds R and -R: keep, in table order, one operator of each
  // pair, so that the inverted copies made later give every operator once.
  const Vec3i tinv = sym12::translation(table.Entry(first_inv));
  int m_out = 0;
  for (int m = 1; m <= table.Count; ++m) {
    const Mat3i r = sym12::rotation(table.Entry(m));
    const Mat3i mr = negated(r);
    bool paired = false;
    for (int q = 1; q <= m_out && !paired; ++q) paired = rot(q) == mr;
    if (paired) continue;
    ++m_out;
    rot(m_out) = r;
    tr(m_out) = from_units(sym12::translation(table.Entry(m)), table.Base);
  }
  n = m_out;
  if (centric_code == 1) {
    if (tinv == Vec3i{}) {
      centric_code = 2;
    } else {
      centric_code = 0;
      centre = from_units(tinv, table.Base);
      for (int i = 1; i <= 3; ++i) centre(i) *= 0.5f;
    }
  }
  return true;
}

// Translations read in twelfths, nint(12 t)/12: a component within 1/24
// of zero counts as zero.  True when some translation changed.
bool round_to_twelfths(int n, Array1<Vec3f>& tr) {
  bool changed = false;
  for (int k = 1; k <= n; ++k)
    for (int i = 1; i <= 3; ++i) {
      const float t = tr(k)(i);
      if (!std::isfinite(t) || std::fabs(t) > 1.0e6f) continue;
      const float r = static_cast<float>(std::nearbyint(12.0 * static_cast<double>(t)) / 12.0);
      if (r != t) changed = true;
      tr(k)(i) = r;
    }
  return changed;
}

void so_from_gener(int& crystal_system, int& centric_code, int& lattice_code, int& n, Array1<Mat3i>& rot,
                   Array1<Vec3f>& tr, std::string& lattice_symbol, Vec3f& centre, int& num_gen,
                   std::string& lattice_letter, int* num_centring, Array2<float>* centring) {
  // 1. Entry.
  if (centring != nullptr && !centring->empty()) *centring = Array2<float>();
  crystal_system = 0;
  centric_code = 1;
  lattice_code = 0;
  set_text(lattice_symbol, "");
  centre = Vec3f{};
  set_text(lattice_letter, "");
  Current_Num_Lat = 0;
  Current_Latt_Vectors.fill(0.0f);

  int ng = std::max(n, 0);
  if (ng > Max_Sym_Ops || ng > rot.size() || ng > tr.size()) {
    char msg[100];
    std::snprintf(msg, sizeof msg, " Too many generators: %d (at most %d, and no more than the arrays hold)", ng,
                  Max_Sym_Ops);
    set_symm_error(msg);
    return;
  }

  // The unit of the translations; 2. related generators; 3. centring
  // vectors; 4. the lattice letter.
  const int base = translation_base(ng, tr, "generator");
  if (base == 0) return;
  pair_generators(ng, rot, tr, base);
  relate_inversions(ng, rot, tr, base);
  Centring_List list;
  bool flag[9] = {false, true, false, false, false, false, false, false, false};
  if (!centrings_from_translations(ng, rot, tr, list, flag, base)) return;
  std::string letter(1, ' ');
  if (!lattice_from_flags(flag, list, letter, lattice_code)) return;

  // 5. Optional outputs and the current lattice.
  if (num_centring != nullptr && centring != nullptr) {
    *num_centring = list.count;
    *centring = Array2<float>(3, list.count, 0.0f);
    for (int k = 1; k <= list.count; ++k)
      for (int i = 1; i <= 3; ++i) (*centring)(i, k) = list.v(i, k);
  }
  if (len_trim(letter) == 0) {
    set_symm_error(" Lattice Type couldn't be determined");
    return;
  }
  set_text(lattice_letter, adjustl(letter));
  latsym(letter, list.count, &list.v);

  // 6. Inversions; 7. compaction; 8. closure; 9. results.
  take_inversions(ng, rot, tr, centric_code, centre, base);
  const int kept = compact_generators(ng, rot, tr);
  num_gen = kept;
  Operator_Table_Type table;
  if (!close_operator_table(kept, rot, tr, lattice_code, list.count, list.v, table)) return;
  if (!reduced_list(table, rot, tr, n, centric_code, centre)) return;
  std::string family(1, ' ');
  get_crystal_system_r_op(n, rot, crystal_system, family);
  set_text(lattice_symbol, family.substr(0, 1) + std::string(1, Lattice_Code_Letters[static_cast<size_t>(lattice_code - 1)]));
}

}  // namespace

// Translations are taken exactly (x+1/7 stays 1/7) where that gives a group;
// where it does not (0.333 for 1/3, 0.5001 for 1/2) they are read in
// twelfths, and the generators tried again.
void get_so_from_gener(int& crystal_system, int& centric_code, int& lattice_code, int& n, Array1<Mat3i>& rot,
                       Array1<Vec3f>& tr, std::string& lattice_symbol, Vec3f& centre, int& num_gen,
                       std::string& lattice_letter, int* num_centring, Array2<float>* centring) {
  const bool clear = !Symm_Error_Flag;
  const int n0 = n;
  const int m = std::min({std::max(n, 0), rot.size(), tr.size()});
  std::vector<Mat3i> rot0;
  std::vector<Vec3f> tr0;
  for (int k = 1; k <= m; ++k) {
    rot0.push_back(rot(k));
    tr0.push_back(tr(k));
  }
  const auto restore = [&] {
    n = n0;
    for (int k = 1; k <= m; ++k) {
      rot(k) = rot0[static_cast<size_t>(k - 1)];
      tr(k) = tr0[static_cast<size_t>(k - 1)];
    }
  };
  so_from_gener(crystal_system, centric_code, lattice_code, n, rot, tr, lattice_symbol, centre, num_gen,
                lattice_letter, num_centring, centring);
  if (!clear || !Symm_Error_Flag || m != n0) return;
  Array1<Vec3f> rounded(std::max(m, 1));
  for (int k = 1; k <= m; ++k) rounded(k) = tr0[static_cast<size_t>(k - 1)];
  if (!round_to_twelfths(m, rounded)) return;
  restore();
  for (int k = 1; k <= m; ++k) tr(k) = rounded(k);
  init_err_symm();
  so_from_gener(crystal_system, centric_code, lattice_code, n, rot, tr, lattice_symbol, centre, num_gen,
                lattice_letter, num_centring, centring);
  if (!Symm_Error_Flag) return;
  // Neither reading gives a group: report the exact one.
  restore();
  init_err_symm();
  so_from_gener(crystal_system, centric_code, lattice_code, n, rot, tr, lattice_symbol, centre, num_gen,
                lattice_letter, num_centring, centring);
}

void get_so_from_fix(int& crystal_system, int& centric_code, int& lattice_code, int n, const Array1<Mat3i>& rot,
                     const Array1<Vec3f>& tr_in, std::string& lattice_symbol, Vec3f& centre, std::string& lattice_letter,
                     std::optional<std::string_view> lattice) {
  // 1. Entry.
  crystal_system = 0;
  centric_code = 1;
  lattice_code = 0;
  centre = Vec3f{};
  set_text(lattice_symbol, "");
  char letter = (lattice.has_value() && !lattice->empty()) ? (*lattice)[0] : ' ';
  if (n > Max_Sym_Ops || n > rot.size() || n > tr_in.size()) {
    char msg[100];
    std::snprintf(msg, sizeof msg, " Too many operators: %d (at most %d, and no more than the arrays hold)", n,
                  Max_Sym_Ops);
    set_symm_error(msg);
    return;
  }

  // Translations that are no fractions the closure takes are read in
  // twelfths.
  Array1<Vec3f> twelfths;
  const bool clear = !Symm_Error_Flag;
  int base = translation_base(n, tr_in, "operator");
  if (base == 0 && clear) {
    twelfths = tr_in;
    round_to_twelfths(std::min(std::max(n, 0), twelfths.size()), twelfths);
    init_err_symm();
    base = translation_base(n, twelfths, "operator");
  }
  if (base == 0) return;
  const Array1<Vec3f>& tr = twelfths.empty() ? tr_in : twelfths;
  Centring_List list;
  if (letter != ' ') {
    // 2. A lattice was named: every further identity operator gives a vector.
    if (n >= 2)
      for (int k = 2; k <= n; ++k) {
        if (!is_identity(rot(k))) continue;
        if (!list.append(tr(k), false)) {
          too_many_centrings();
          return;
        }
      }
    if (list.count > 0) {
      letter = 'Z';
      lattice_code = L_Z;
    } else {
      letter = 'P';
      lattice_code = L_P;
    }
  } else {
    // 3. The lattice is named from the pure translations.
    bool flag[9] = {};
    for (int k = 1; k <= n; ++k) {
      if (!is_identity(rot(k))) continue;
      const Vec3i t12 = units_v(tr(k), base);
      if (t12 == Vec3i{}) continue;
      if (!list.append(tr(k), false)) {
        too_many_centrings();
        return;
      }
      const int l = reference_letter(t12, base);
      flag[l == 0 ? L_Z : l] = true;
    }
    combine_flags(flag);
    if ((flag[L_A] ? 1 : 0) + (flag[L_B] ? 1 : 0) + (flag[L_C] ? 1 : 0) >= 2 && !flag[L_Z]) {
      flag[L_F] = true;
      flag[L_A] = flag[L_B] = flag[L_C] = flag[L_I] = false;
    }
    letter = 'P';
    lattice_code = L_P;
    for (int k = L_A; k <= L_Z; ++k) {
      if (!flag[k]) continue;
      letter = Lattice_Code_Letters[static_cast<size_t>(k - 1)];
      lattice_code = k;
    }
  }
  if (!lattice_letter.empty()) lattice_letter[0] = letter;

  // 4. Current lattice.
  latsym(std::string(1, letter), list.count, &list.v);

  // 5. Inversions: the last one decides.
  for (int k = 1; k <= n; ++k) {
    if (!is_inversion(rot(k))) continue;
    if (units_v(tr(k), base) == Vec3i{}) {
      centric_code = 2;
      centre = Vec3f{};
    } else {
      centric_code = 0;
      for (int i = 1; i <= 3; ++i) centre(i) = 0.5f * tr(k)(i);
    }
  }

  // 6. Crystal system from the distinct rotations, R and -R counted once (a
  // complete list holds every rotation once per centring and per sign).
  Array1<Mat3i> distinct(std::max(n, 1));
  int nd = 0;
  for (int k = 1; k <= n; ++k) {
    const Mat3i mr = negated(rot(k));
    bool seen = false;
    for (int q = 1; q <= nd && !seen; ++q) seen = distinct(q) == rot(k) || distinct(q) == mr;
    if (!seen) distinct(++nd) = rot(k);
  }
  std::string family(1, ' ');
  get_crystal_system_r_op(nd, distinct, crystal_system, family);
  set_text(lattice_symbol, family.substr(0, 1) + std::string(1, Lattice_Code_Letters[static_cast<size_t>(lattice_code - 1)]));
}

}  // namespace korv
