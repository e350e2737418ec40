#include "korv_crystallographic_symmetry_setting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_closure.h"
#include "korv_crystallographic_symmetry_hallsymb.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_error_pair.h"
#include "korv_io_format.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"

namespace korv {

namespace {

constexpr float tr_tol = 0.0002f;  // translations agree within this

int nint(double x) { return static_cast<int>(std::lround(x)); }

// ---- Small 3x3 helpers (double precision work copies) ----------------------

using M3 = std::array<std::array<double, 3>, 3>;
using V3 = std::array<double, 3>;

M3 m3_of(const Mat3i& a) {
  M3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a(i + 1, j + 1);
  return m;
}
V3 v3_of(const Vec3f& v) { return {v(1), v(2), v(3)}; }
M3 mul(const M3& a, const M3& b) {
  M3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
V3 mul(const M3& a, const V3& v) {
  V3 c{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) c[i] += a[i][k] * v[k];
  return c;
}
double det3(const M3& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}
// Inverse by cofactors; false when singular.
bool inv3(const M3& a, M3& b) {
  const double d = det3(a);
  if (std::fabs(d) < 1.0e-10) return false;
  b[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / d;
  b[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / d;
  b[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / d;
  b[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / d;
  b[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / d;
  b[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / d;
  b[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / d;
  b[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / d;
  b[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / d;
  return true;
}
Mat3f to_f(const M3& a) {
  Mat3f m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i + 1, j + 1) = static_cast<float>(a[i][j]);
  return m;
}
// Integral within 1e-4 element by element; r receives the rounded matrix.
bool integral(const M3& a, Mat3i& r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int n = nint(a[i][j]);
      if (std::fabs(a[i][j] - n) > 1.0e-4) return false;
      r(i + 1, j + 1) = n;
    }
  return true;
}

// A translation in 1/24 of the cell edges, reduced to [0, 1).
float in_24ths(double x) {
  int n = nint(24.0 * x) % 24;
  if (n < 0) n += 24;
  return static_cast<float>(n) / 24.0f;
}
Vec3f in_24ths(const V3& v) { return Vec3f{{in_24ths(v[0]), in_24ths(v[1]), in_24ths(v[2])}}; }

// Sum of the three components reduced to [0, 1): a vector "counts" as a
// centring candidate when it is at least 0.0002.
bool counts(const Vec3f& v) { return v(1) + v(2) + v(3) >= tr_tol; }
bool same_mod1(const Vec3f& a, const Vec3f& b) {
  for (int k = 1; k <= 3; ++k) {
    float d = std::fabs(a(k) - b(k));
    d = std::min(d, 1.0f - d);
    if (d > tr_tol) return false;
  }
  return true;
}

Vec3f mul_f(const Mat3f& a, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = a(i, 1) * v(1) + a(i, 2) * v(2) + a(i, 3) * v(3);
  return r;
}
Mat3f mul_f(const Mat3f& a, const Mat3f& b) {
  Mat3f c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return c;
}
Mat3f to_f(const Mat3i& a) {
  Mat3f m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = static_cast<float>(a(i, j));
  return m;
}
Mat3f unit_f() { return Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }

bool is_it_kind(std::optional<std::string_view> Matkind) {
  if (!Matkind) return false;
  const std::string_view k = Matkind->substr(0, std::min<size_t>(2, Matkind->size()));
  return k == "IT" || k == "it";
}
// P: columns are the new basis vectors.
Mat3f p_matrix(const Mat3f& Mat, std::optional<std::string_view> Matkind) {
  if (is_it_kind(Matkind)) return Mat;
  Mat3f p;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) p(i, j) = Mat(j, i);
  return p;
}

// w' = Q (w + W Origin - Origin), reduced to [0, 1).
Vec3f new_translation(const Mat3f& Q, const Mat3f& W, const Vec3f& w, const Vec3f& Origin) {
  const Vec3f wo = mul_f(W, Origin);
  Vec3f s;
  for (int k = 1; k <= 3; ++k) s(k) = w(k) + wo(k) - Origin(k);
  return modulo_lat_v(mul_f(Q, s));
}

// Integer points tried one by one before the search goes by cosets.
constexpr long Point_Search_Budget = 4000;

// Appends v to list (columns 1..n) unless it is there already; false when
// a new vector finds no room.
bool put_new(Array2<float>& list, int& n, const Vec3f& v) {
  for (int j = 1; j <= n; ++j)
    if (std::fabs(v(1) - list(1, j)) + std::fabs(v(2) - list(2, j)) + std::fabs(v(3) - list(3, j)) < tr_tol)
      return true;
  if (n >= list.cols()) return false;
  ++n;
  for (int k = 1; k <= 3; ++k) list(k, n) = v(k);
  return true;
}

// Candidate centring vectors of the new cell (before cleaning): the old
// centring translations, the old unit translations and the integer points
// of the new cell, in new coordinates, repeats left out.  n counts the
// list; false when the list has no room left.
bool centring_candidates(const Mat3f& Q, float det, const Space_Group_Type& SpG, Array2<float>& list, int& n) {
  n = 0;
  // 1. Old centring translations.
  for (int l = 2; l <= std::min(SpG.Num_Latt, SpG.Latt_trans.cols()); ++l) {
    const Vec3f v = reduced_to_cell(mul_f(Q, Vec3f{{SpG.Latt_trans(1, l), SpG.Latt_trans(2, l), SpG.Latt_trans(3, l)}}));
    if (counts(v) && !put_new(list, n, v)) return false;
  }
  // 2. Old unit translations (columns of Q).
  for (int k = 1; k <= 3; ++k) {
    const Vec3f v = reduced_to_cell(Vec3f{{Q(1, k), Q(2, k), Q(3, k)}});
    if (counts(v) && !put_new(list, n, v)) return false;
  }
  // 3. Integer points of the new cell.
  return add_new_cell_lattice_points(Q, det, list, n);
}

std::string determinant_error(const char* routine, float det) {
  char b[160];
  std::snprintf(b, sizeof b, " %s: determinant %.6g of the change of cell out of range (at most %d lattice points per cell)",
                routine, static_cast<double>(det), Max_Latt_Vectors);
  return b;
}

}  // namespace

// A change of cell holds between 1 and Max_Latt_Vectors lattice points of
// the group per new cell: |det P| times the old centring count.  Anything
// beyond (1000000a,b,c or a,b,c/1000000) is no cell change of a group the
// module can hold.
bool cell_change_determinant_in_range(float det, int num_latt) {
  const double d = std::fabs(static_cast<double>(det));
  const double points = d * std::max(num_latt, 1);
  return points <= Max_Latt_Vectors + 1.0e-3 && d >= 1.0 / Max_Latt_Vectors - 1.0e-6;
}

bool add_new_cell_lattice_points(const Mat3f& Q, float det, Array2<float>& list, int& n) {
  // N = nint(|det|) points per new cell.
  // The point (i,j,k) is i q1 + j q2 + k q3 modulo 1 (q the columns of Q),
  // so each index runs to the period of its column at most: beyond it the
  // points repeat.
  const int N = nint(std::fabs(static_cast<double>(det)));
  if (N > 1) {
    int period[3] = {N, N, N};
    for (int a = 0; a < 3; ++a)
      for (int p = 1; p < N; ++p) {
        const Vec3f v = reduced_to_cell(Vec3f{{static_cast<float>(p) * Q(1, a + 1), static_cast<float>(p) * Q(2, a + 1),
                                             static_cast<float>(p) * Q(3, a + 1)}});
        if (!counts(v)) {
          period[a] = p;
          break;
        }
      }
    const int target = n + N - 1;
    long tried = 0;
    bool by_cosets = false;
    for (int i = 0; i < period[0] && n < target && !by_cosets; ++i)
      for (int j = 0; j < period[1] && n < target && !by_cosets; ++j)
        for (int k = 0; k < period[2] && n < target; ++k) {
          if (++tried > Point_Search_Budget) {
            by_cosets = true;
            break;
          }
          if (i == 0 && j == 0 && k == 0) continue;
          const Vec3f v = reduced_to_cell(mul_f(
              Q, Vec3f{{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}}));
          if (counts(v) && !put_new(list, n, v)) return false;
        }
    // Points that repeat too often for the search: the group generated by
    // q1, q2, q3 modulo 1, grown coset by coset (N points at most).
    if (by_cosets && n < target) {
      std::vector<Vec3f> g(1, Vec3f{});
      auto in_group = [&](const Vec3f& u) {
        for (const Vec3f& x : g)
          if (same_mod1(x, u)) return true;
        return false;
      };
      for (int a = 1; a <= 3; ++a) {
        const Vec3f q = reduced_to_cell(Vec3f{{Q(1, a), Q(2, a), Q(3, a)}});
        const size_t base = g.size();
        Vec3f c = q;
        while (!in_group(c)) {
          if (g.size() + base > static_cast<size_t>(N)) return false;
          for (size_t e = 0; e < base; ++e)
            g.push_back(reduced_to_cell(Vec3f{{g[e](1) + c(1), g[e](2) + c(2), g[e](3) + c(3)}}));
          c = reduced_to_cell(Vec3f{{c(1) + q(1), c(2) + q(2), c(3) + q(3)}});
        }
      }
      for (const Vec3f& v : g) {
        if (counts(v) && !put_new(list, n, v)) return false;
      }
    }
  }
  return true;
}

namespace {

// Cleaned and closed centring list with its letter; false on overflow.
bool new_cell_centring(const Mat3f& Q, float det, const Space_Group_Type& SpG, Array2<float>& list, int& n,
                       std::string& letter) {
  // One column more than a lattice may hold, so that a full list shows.
  list = Array2<float>(3, Max_Latt_Vectors, 0.0f);
  letter.assign(1, ' ');
  if (!centring_candidates(Q, det, SpG, list, n)) return false;
  bool closed = true;
  get_centring_vectors(n, list, letter, &closed);
  return closed && n < Max_Latt_Vectors;
}

// Lattice code 1..8 of a letter, 0 for none.
constexpr const char* lattice_letters = "PABCIRFZ";
int lattice_code_of(char c) {
  for (int i = 0; i < 8; ++i)
    if (lattice_letters[i] == c) return i + 1;
  return 0;
}

// ---- setting_change_conv work ----------------------------------------------

// Convention text of group n, or empty when the code is not a table code.
std::string convention_text(const std::string& code, int n) {
  const System_Equiv_Type& e = System_Equiv(n);
  if (code == "ML") return e.ML;
  if (code == "KO") return e.KO;
  if (code == "BC") return e.BC;
  if (code == "ZA") return e.ZA;
  return std::string();
}
bool table_code(const std::string& code) { return code == "ML" || code == "KO" || code == "BC" || code == "ZA"; }

// An affine change x' = R x + t with its exact inverse.
struct Affine {
  M3 R{};
  V3 t{};
};
Affine identity_affine() {
  Affine a;
  for (int i = 0; i < 3; ++i) a.R[i][i] = 1.0;
  return a;
}
Affine compose(const Affine& a, const Affine& b) {  // a after b
  Affine c;
  c.R = mul(a.R, b.R);
  const V3 u = mul(a.R, b.t);
  for (int i = 0; i < 3; ++i) c.t[i] = u[i] + a.t[i];
  return c;
}
bool invert(const Affine& a, Affine& b) {
  if (!inv3(a.R, b.R)) return false;
  const V3 u = mul(b.R, a.t);
  for (int i = 0; i < 3; ++i) b.t[i] = -u[i];
  return true;
}
// Reads a table text; false when it does not read or is singular.
bool read_affine(const std::string& text, Affine& a) {
  Mat3i r{};
  Vec3f t{};
  read_xsym(text, 1, r, &t, false);
  if (Symm_Error_Flag) return false;
  a.R = m3_of(r);
  a.t = v3_of(t);
  return std::fabs(det3(a.R)) > 1.0e-6;
}
// Integral rotation and translation text of an affine change (the rotation
// rounded; exact for the unimodular changes).
std::string affine_text(const Affine& a) {
  Mat3i r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i + 1, j + 1) = nint(a.R[i][j]);
  std::string s = blank_text(80);
  if (integral(a.R, r)) {
    get_symsymbi(r, Vec3f{{static_cast<float>(a.t[0]), static_cast<float>(a.t[1]), static_cast<float>(a.t[2])}}, s);
  } else {
    get_symsymbr(to_f(a.R),
                 Vec3f{{static_cast<float>(a.t[0]), static_cast<float>(a.t[1]), static_cast<float>(a.t[2])}}, s);
  }
  return s;
}


}  // namespace

// ---------------------------------------------------------------------------

void setting_change_conv(std::string_view Conv_From, std::string_view Conv_To, Space_Group_Type& SpaceG,
                         std::string& Transf, std::string& Transf2) {
  init_err_symm();
  set_system_equiv();
  Transf.assign(Transf.empty() ? 35 : Transf.size(), ' ');
  Transf2.assign(Transf2.empty() ? 35 : Transf2.size(), ' ');
  const std::string from = u_case(trimmed(Conv_From).substr(0, std::min<size_t>(2, trimmed(Conv_From).size())));
  const std::string to = u_case(trimmed(Conv_To).substr(0, std::min<size_t>(2, trimmed(Conv_To).size())));

  if (len_trim(from) == 0 || len_trim(to) == 0) {
    set_symm_error(" Blank Option");
    return;
  }
  const int n = SpaceG.Spg_Number;
  if (n < 1 || n > Num_System_Equiv) {
    set_symm_error(" Space Group Not Defined...");
    return;
  }
  std::string setting = "Changed from " + fixed_text(from, 2) + " to " + fixed_text(to, 2);
  // The setting text changes before the transformation is read: a change
  // that then fails leaves it so, the operators as they were.
  set_text(SpaceG.Setting_Type, setting);

  // T: source to target; the table text of X maps IT to X.
  Affine T = identity_affine();
  bool change = true;
  std::string used;
  if (from == to && (from == "IT" || table_code(from))) {
    change = false;
  } else if (from == "IT") {
    if (!table_code(to)) {
      set_symm_error("Inversion Matrix Failed");
      return;
    }
    used = convention_text(to, n);
    set_text(Transf, used);  // the table's text as it stands, leading blank included
    if (!read_affine(used, T)) {
      set_symm_error("Inversion Matrix Failed");
      return;
    }
  } else if (table_code(from) && (to == "IT" || table_code(to))) {
    Affine ax;
    Affine axi;
    used = convention_text(from, n);
    set_text(Transf, used);
    if (!read_affine(used, ax) || !invert(ax, axi)) {
      set_symm_error("Inversion Matrix Failed");
      return;
    }
    T = axi;
    if (to != "IT") {
      Affine ay;
      const std::string ty = convention_text(to, n);
      set_text(Transf, ty);
      if (!read_affine(ty, ay)) {
        set_symm_error("Inversion Matrix Failed");
        return;
      }
      T = compose(ay, axi);
    }
  }
  Affine Ti;
  if (!invert(T, Ti)) {
    set_symm_error("Inversion Matrix Failed");
    return;
  }

  if (!change) {
    set_text(SpaceG.Setting_Type, setting);
    return;
  }

  // The new record is built in a copy and committed at the end.
  Space_Group_Type g = SpaceG;
  const int f = (SpaceG.Centric_Code == 1) ? 1 : 2;
  const int m = std::min(SpaceG.Num_Ops * f, SpaceG.Multiplicity);
  const double detT = det3(T.R);

  // Centring of the new cell: images of the old centring translations and of
  // the old unit translations, closed under addition.
  Array2<float> list(3, Max_Latt_Vectors - 1, 0.0f);
  int nv = 0;
  auto add_vec = [&](const V3& v) {
    const Vec3f u = in_24ths(v);
    if (!counts(u)) return true;
    for (int j = 1; j <= nv; ++j)
      if (same_mod1(u, Vec3f{{list(1, j), list(2, j), list(3, j)}})) return true;
    if (nv >= list.cols()) return false;
    ++nv;
    for (int k = 1; k <= 3; ++k) list(k, nv) = u(k);
    return true;
  };
  bool room = true;
  for (int l = 2; l <= SpaceG.Num_Latt && room; ++l)
    room = add_vec(mul(T.R, V3{SpaceG.Latt_trans(1, l), SpaceG.Latt_trans(2, l), SpaceG.Latt_trans(3, l)}));
  for (int k = 0; k < 3 && room; ++k) room = add_vec(V3{T.R[0][k], T.R[1][k], T.R[2][k]});
  std::string letter = blank_text(1);
  if (room) get_centring_vectors(nv, list, letter, &room);
  const int nl = nv + 1;
  const double expected_nl = SpaceG.Num_Latt / std::fabs(detT);
  if (!room || std::fabs(expected_nl - nl) > 1.0e-3) {
    set_symm_error(" The change of setting does not keep the lattice of the group");
    return;
  }
  // Exact centring vectors in 24ths (the closure adds in single precision).
  for (int j = 1; j <= nv; ++j) {
    const Vec3f u = in_24ths(V3{list(1, j), list(2, j), list(3, j)});
    for (int k = 1; k <= 3; ++k) list(k, j) = u(k);
  }
  std::string strict = blank_text(1);
  get_lattice_type(nv, list, strict);

  // Operators 1..m: W' = R W R^-1, w' = R w + t - W' t.
  Array1<Sym_Oper_Type> ops(nl * m);
  for (int i = 1; i <= m; ++i) {
    const Sym_Oper_Type& op = SpaceG.SymOp(i);
    const M3 wr = mul(mul(T.R, m3_of(op.Rotation)), Ti.R);
    Mat3i r;
    if (!integral(wr, r)) {
      set_symm_error(" The change of setting does not keep the lattice of the group");
      return;
    }
    const V3 a = mul(T.R, v3_of(op.Translation));
    const V3 b = mul(wr, T.t);
    ops(i).Rotation = r;
    ops(i).Translation = in_24ths(V3{a[0] + T.t[0] - b[0], a[1] + T.t[1] - b[1], a[2] + T.t[2] - b[2]});
  }
  for (int l = 1; l <= nv; ++l)
    for (int i = 1; i <= m; ++i) {
      Sym_Oper_Type& o = ops(l * m + i);
      o.Rotation = ops(i).Rotation;
      for (int k = 1; k <= 3; ++k) o.Translation(k) = ops(i).Translation(k) + list(k, l);
      o.Translation = in_24ths(v3_of(o.Translation));
    }

  g.Num_Latt = nl;
  g.Latt_trans = Array2<float>(3, nl, 0.0f);
  for (int l = 1; l <= nv; ++l)
    for (int k = 1; k <= 3; ++k) g.Latt_trans(k, l + 1) = list(k, l);
  g.Multiplicity = nl * m;
  g.SymOp = ops;
  g.SymopSymb = Array1<std::string>(g.Multiplicity, blank_text(50));
  for (int i = 1; i <= g.Multiplicity; ++i) get_symsymbi(g.SymOp(i).Rotation, g.SymOp(i).Translation, g.SymopSymb(i));

  // Lattice letter, symbol and Bravais text.
  set_text(g.Lattice_Letter, strict);
  const char fam = len_trim(SpaceG.Lattice_Symbol) > 0 ? SpaceG.Lattice_Symbol[0] : ' ';
  set_text(g.Lattice_Symbol, std::string(1, fam) + strict);
  const int code = lattice_code_of(strict[0]);
  if (code >= 1) set_text(g.Bravais_Lattice, Bravais_Texts(code));

  // Inversion centre: c' = R c + t.
  if (SpaceG.Centric_Code != 1) {
    const V3 c = mul(T.R, v3_of(SpaceG.Centre_Coord));
    const Vec3f inv_t = g.SymOp(SpaceG.Num_Ops + 1).Translation;  // 2 c' modulo 1
    if (!counts(inv_t) || lattice_trans(inv_t, g)) {
      g.Centric_Code = 2;
      g.Centre_Coord = Vec3f{};
      set_text(g.Centre_Text, Centre_Texts[2]);
    } else {
      g.Centric_Code = 0;
      g.Centre_Coord = in_24ths(V3{c[0] + T.t[0], c[1] + T.t[1], c[2] + T.t[2]});
      set_text(g.Centre_Text, std::string(Centre_Texts[0]) + "  Gen(-1):" +
                                  std::string(trimmed(g.SymopSymb(SpaceG.Num_Ops + 1))));
    }
  }

  // Wyckoff positions: each representative (A, b) becomes T (A, b) T^-1,
  // the point set R (A u + b) + t.  Its parameters are renamed so that the
  // matrix stays integral: R A R^-1 when integral, else R A, else the
  // smallest integral multiple of R A; the orbit is built again in the new
  // group.
  for (int o = 1; o <= g.Wyckoff.Num_Orbit; ++o) {
    Wyckoff_Orbit_Type& w = g.Wyckoff.Orbit(o);
    if (w.Num_Positions < 1 || w.Positions(1)[0] == '\0' || len_trim(w.Positions(1)) == 0) continue;
    Mat3i a{};
    Vec3f b{};
    read_xsym(w.Positions(1), 1, a, &b, false);
    const M3 ra = mul(T.R, m3_of(a));
    Mat3i a2;
    bool ok = integral(mul(ra, Ti.R), a2) || integral(ra, a2);
    for (int k = 2; k <= 24 && !ok; ++k) {
      M3 s = ra;
      for (auto& row : s)
        for (double& e : row) e *= k;
      ok = integral(s, a2);
    }
    if (!ok) {  // cannot happen for a rational change; keep the record sound
      w.Num_Positions = 0;
      w.Multiplicity = 0;
      continue;
    }
    const V3 rb = mul(T.R, v3_of(b));
    const Vec3f b2 = in_24ths(V3{rb[0] + T.t[0], rb[1] + T.t[1], rb[2] + T.t[2]});
    Array1<std::string> texts(Max_Orbit_Positions, blank_text(40));
    get_symsymbr(to_f(a2), b2, texts(1));  // as the orbit images are written
    int np = 1;
    detail::extend_wyckoff_orbit(g, a2, b2, np, texts);
    for (auto& e : w.Positions.e) e = blank_text(40);
    for (int k = 1; k <= np; ++k) w.Positions(k) = texts(k);
    w.Num_Positions = np;
    w.Multiplicity = nl * np;
  }
  init_err_symm();

  // Asymmetric unit: bounding box of the image of the old box.
  {
    float lo[3] = {1.0e9f, 1.0e9f, 1.0e9f};
    float hi[3] = {-1.0e9f, -1.0e9f, -1.0e9f};
    for (int corner = 0; corner < 8; ++corner) {
      V3 p{};
      for (int k = 0; k < 3; ++k) p[k] = SpaceG.Asym_Unit(k + 1, ((corner >> k) & 1) + 1);
      const V3 q = mul(T.R, p);
      for (int k = 0; k < 3; ++k) {
        const float v = static_cast<float>(q[k] + T.t[k]);
        lo[k] = std::min(lo[k], v);
        hi[k] = std::max(hi[k], v);
      }
    }
    for (int k = 0; k < 3; ++k) {
      g.Asym_Unit(k + 1, 1) = lo[k];
      g.Asym_Unit(k + 1, 2) = hi[k];
    }
  }

  set_text(g.Setting_Type, setting);
  SpaceG = std::move(g);
  set_text(Transf2, trimmed(affine_text(Ti)));
}

// ---------------------------------------------------------------------------

void get_setting_info(const Mat3f& Mat, const Vec3f& Origin, std::string& Setstring,
                      std::optional<std::string_view> Matkind) {
  // Row i of G is the new basis vector i.
  Mat3f G = Mat;
  if (is_it_kind(Matkind))
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) G(i, j) = Mat(j, i);

  static const char xyz[3] = {'x', 'y', 'z'};
  std::string s;
  std::string term = blank_text(30);
  for (int i = 1; i <= 3; ++i) {
    bool first = true;
    for (int j = 1; j <= 3; ++j) {
      const float v = G(i, j);
      if (v == 0.0f) continue;
      term.assign(30, ' ');
      get_fraction_2dig(v, term);
      std::string t(trimmed(adjustl(term)));
      if (std::fabs(std::fabs(v) - 1.0f) <= tr_tol) {
        t = (v > 0.0f) ? (first ? "" : "+") : "-";
      } else if (first && !t.empty() && t[0] == '+') {
        t.erase(0, 1);
      }
      // The letter.
      const size_t slash = t.find('/');
      if (slash != std::string::npos) {
        const size_t num0 = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
        if (t.substr(num0, slash - num0) == "1")
          t = t.substr(0, num0) + xyz[j - 1] + t.substr(slash);
        else
          t.insert(slash, 1, xyz[j - 1]);
      } else {
        t += xyz[j - 1];
      }
      s += t;
      first = false;
    }
    if (first) s += "0";
    if (i < 3) s += ", ";
  }
  s = std::string(trimmed(pack_string(s)));
  const size_t c1 = s.find(',');
  const size_t c2 = s.rfind(',');
  if (c1 != std::string::npos && c2 != std::string::npos && c2 > c1) {
    s.insert(c2 + 1, " c'=");
    s.insert(c1 + 1, " b'=");
  }
  s = "a'=" + s;
  for (char& c : s) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  std::string orig = blank_text(40);
  frac_trans_2dig(Origin, orig);
  s += "  -> Origin: " + std::string(trimmed(orig));
  if (Setstring.empty())
    Setstring = s;
  else
    set_text(Setstring, s);
}

// ---------------------------------------------------------------------------

void Setting_Change_NonConv(const Mat3f& Mat, const Vec3f& Origin, const Space_Group_Type& SpG,
                            NS_Space_Group_Type& Spgn, std::optional<std::string_view> Matkind) {
  Spgn = NS_Space_Group_Type{};
  Spgn.Num_Latt = 1;
  init_err_symm();

  std::string setting = blank_text(180);
  get_setting_info(Mat, Origin, setting, Matkind);
  const std::string packed(trimmed(pack_string(SpG.HM_Symbol)));

  const Mat3f P = p_matrix(Mat, Matkind);
  const bool identity = equal_matrix_r(P, unit_f());
  const float det = determ_a_r(Mat);
  set_text(setting, std::string(trimmed(setting)) + " det: " + io::fmt("(f6.2)", det));

  Mat3f Q;
  int fail = 0;
  matrix_inverse(P, Q, fail);
  if (fail != 0) {
    set_symm_error("Inversion Matrix Failed on: Setting_Change_NonConv");
    return;
  }

  if (!cell_change_determinant_in_range(det, SpG.Num_Latt)) {
    set_symm_error(determinant_error("Setting_Change_NonConv", det));
    return;
  }

  // Centring of the new cell.
  Array2<float> list;
  int n = 0;
  std::string letter = blank_text(1);
  if (!new_cell_centring(Q, det, SpG, list, n, letter)) {
    set_symm_error(" Setting_Change_NonConv: the new cell needs more than " +
                   std::to_string(Max_Latt_Vectors - 1) + " centring vectors");
    return;
  }
  latsym(letter, n, &list);
  set_text(Spgn.Lattice_Letter, letter);
  const char fam = len_trim(SpG.Lattice_Symbol) > 0 ? SpG.Lattice_Symbol[0] : ' ';
  set_text(Spgn.Lattice_Symbol, std::string(1, fam) + letter);

  // Reduced set.
  const int cap = std::max(SpG.Multiplicity, 1);
  std::vector<Mat3f> wr;
  std::vector<Vec3f> wt;
  wr.reserve(static_cast<size_t>(cap));
  wt.reserve(static_cast<size_t>(cap));
  if (SpG.Multiplicity >= 1) {
    wr.push_back(to_f(SpG.SymOp(1).Rotation));
    wt.push_back(SpG.SymOp(1).Translation);
  } else {
    wr.push_back(unit_f());
    wt.push_back(Vec3f{});
  }
  for (int i = 2; i <= std::min(SpG.Num_Ops, SpG.Multiplicity); ++i) {
    const Mat3f W = to_f(SpG.SymOp(i).Rotation);
    const Mat3f Wn = mul_f(mul_f(Q, W), P);
    bool dup = false;
    for (const Mat3f& r : wr)
      if (equal_matrix_r(r, Wn)) dup = true;
    if (dup) continue;
    wr.push_back(Wn);
    wt.push_back(new_translation(Q, W, SpG.SymOp(i).Translation, Origin));
  }
  const int m = static_cast<int>(wr.size());

  // Centre of symmetry.
  Spgn.Centric_Code = SpG.Centric_Code;
  Spgn.Centre_Coord = SpG.Centre_Coord;
  if (SpG.Centric_Code != 1 && SpG.Num_Ops + 1 <= SpG.Multiplicity) {
    const Sym_Oper_Type& inv = SpG.SymOp(SpG.Num_Ops + 1);
    const Vec3f w = new_translation(Q, to_f(inv.Rotation), inv.Translation, Origin);
    if (std::fabs(w(1)) + std::fabs(w(2)) + std::fabs(w(3)) > 0.0006f) {
      Spgn.Centric_Code = 0;
      for (int k = 1; k <= 3; ++k) Spgn.Centre_Coord(k) = 0.5f * w(k);
    } else {
      Spgn.Centric_Code = 2;
      Spgn.Centre_Coord = Vec3f{};
    }
  }
  const int f = (Spgn.Centric_Code == 1) ? 1 : 2;
  Spgn.Num_Ops = m;
  Spgn.Multiplicity = Current_Num_Lat * m * f;
  Spgn.SymOp = Array1<NS_Sym_Oper_Type>(Spgn.Multiplicity);
  Spgn.SymopSymb = Array1<std::string>(Spgn.Multiplicity, blank_text(50));
  for (int k = 1; k <= m; ++k) {
    Spgn.SymOp(k).Rotation = wr[static_cast<size_t>(k - 1)];
    Spgn.SymOp(k).Translation = wt[static_cast<size_t>(k - 1)];
  }
  Spgn.Num_Latt = Current_Num_Lat;
  Spgn.Latt_trans = Array2<float>(3, Current_Num_Lat, 0.0f);
  for (int l = 1; l <= Current_Num_Lat; ++l)
    for (int k = 1; k <= 3; ++k) Spgn.Latt_trans(k, l) = Current_Latt_Vectors(k, l);

  set_text(Spgn.Crystal_System, SpG.Crystal_System);
  set_text(Spgn.Setting_Type, setting);
  if (Current_Lattice_Code >= 1 && Current_Lattice_Code <= 8)
    set_text(Spgn.Bravais_Lattice, Bravais_Texts(Current_Lattice_Code));
  if (Spgn.Centric_Code == 1) {
    set_text(Spgn.Centre_Text, "Acentric");
  } else {
    std::string c = blank_text(40);
    frac_trans_2dig(Spgn.Centre_Coord, c);
    set_text(Spgn.Centre_Text, "Centric, -1 at " + std::string(trimmed(c)));
  }
  Spgn.Num_Generators = SpG.Num_Generators;
  set_text(Spgn.Point_Group, SpG.Point_Group);
  set_text(Spgn.Laue_Class, SpG.Laue_Class);
  Spgn.Spg_Number = SpG.Spg_Number;

  // Full list: inverted operators, then one block per centring vector.
  if (f == 2)
    for (int k = 1; k <= m; ++k) {
      NS_Sym_Oper_Type& o = Spgn.SymOp(m + k);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) o.Rotation(i, j) = -Spgn.SymOp(k).Rotation(i, j);
      Vec3f t;
      for (int i = 1; i <= 3; ++i) t(i) = 2.0f * Spgn.Centre_Coord(i) - Spgn.SymOp(k).Translation(i);
      o.Translation = modulo_lat_v(t);
    }
  int next = m * f;
  for (int l = 2; l <= Spgn.Num_Latt; ++l)
    for (int k = 1; k <= m * f; ++k) {
      NS_Sym_Oper_Type& o = Spgn.SymOp(++next);
      o.Rotation = Spgn.SymOp(k).Rotation;
      Vec3f t;
      for (int i = 1; i <= 3; ++i) t(i) = Spgn.SymOp(k).Translation(i) + Spgn.Latt_trans(i, l);
      o.Translation = modulo_lat_v(t);
    }
  for (int i = 1; i <= Spgn.Multiplicity; ++i)
    get_symsymbr(Spgn.SymOp(i).Rotation, Spgn.SymOp(i).Translation, Spgn.SymopSymb(i));

  // Symbols.
  set_text(Spgn.Hall_Symbol, "From:" + std::string(trimmed(SpG.Hall_Symbol)));
  if (identity)
    set_text(Spgn.HM_Symbol, packed);
  else if (SpG.Spg_Number == 0)
    set_text(Spgn.HM_Symbol, "From:" + packed);
  else
    set_text(Spgn.HM_Symbol, "From:" + std::string(trimmed(SpG.HM_Symbol)));

  Array1<std::string> gen(15, blank_text(80));
  int ng = 0;
  const std::string lat(trimmed(letter));
  if (Spgn.Centric_Code == 0) {
    set_text(gen(++ng), lat);
    set_text(gen(++ng), Spgn.SymopSymb(m + 1));
  } else if (Spgn.Centric_Code == 1) {
    set_text(gen(++ng), lat);
  } else {
    set_text(gen(++ng), "-" + lat);
  }
  // A record of one operator has no second one to name.
  if (m >= 1 && Spgn.Multiplicity >= 2) set_text(gen(++ng), Spgn.SymopSymb(2));
  if (m >= 4) set_text(gen(++ng), Spgn.SymopSymb(3));
  std::string gh = blank_text(90);
  get_gensymb_from_gener(gen, ng, gh);
  Spgn.GHall_Symbol = gh;
}

// ---------------------------------------------------------------------------

namespace {

// Translation window: u acceptable unless 0 < u < lower or u > upper (within
// the translation tolerance; a component next to 1 counts as 0).
struct Window {
  float lower = 0.0f;
  float upper = 1.0f;
};
bool acceptable(float u, const Window& w) {
  if (u < tr_tol || u > 1.0f - tr_tol) return true;
  return !(u < w.lower - tr_tol || u > w.upper + tr_tol);
}
bool acceptable(const Vec3f& v, const Window& w) {
  return acceptable(v(1), w) && acceptable(v(2), w) && acceptable(v(3), w);
}
Window window_by_name(const std::string& name, char letter) {
  const std::string_view s = trimmed(name);
  if (s == "Triclinic") return {0.0f, 1.0f};
  if (s == "Monoclinic") return {0.5f, 0.5f};
  if (s == "Orthorhombic") return letter == 'F' ? Window{0.25f, 0.75f} : Window{0.5f, 0.5f};
  if (s == "Tetragonal" || s == "Cubic") return {0.25f, 0.75f};
  if (s == "Trigonal" || s == "Hexagonal" || s == "Rhombohedral") return {1.0f / 6.0f, 5.0f / 6.0f};
  return {0.5f, 0.5f};
}
Window window_by_number(int system, char letter) {
  switch (system) {
    case 1: return {0.0f, 1.0f};
    case 2: return {0.5f, 0.5f};
    case 3: return letter == 'F' ? Window{0.25f, 0.75f} : Window{0.5f, 0.5f};
    case 4: case 7: return {0.25f, 0.75f};
    case 5: case 6: return {1.0f / 6.0f, 5.0f / 6.0f};
    default: return {0.0f, 1.0f};
  }
}
int system_by_name(const std::string& name) {
  static const char* names[7] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                 "Trigonal",  "Hexagonal",  "Cubic"};
  for (int i = 0; i < 7; ++i)
    if (trimmed(name) == names[i]) return i + 1;
  if (trimmed(name) == "Rhombohedral") return 5;
  return 1;
}

// Operator text of an integral rotation and a translation.  The fractions
// of get_symsymbi stop at 24ths and finer values get four decimals, which
// the group builder does not take back as the operator (-x+0.8776 for
// 43/49 builds a centre at 11/24); a translation of a finer cell (1/110 of a
// cell of 110 points, 43/49 of one of 49) is written exactly as n/d.
std::string op_text(const Mat3i& r, const Vec3f& t) {
  std::string s = blank_text(40);
  bool fine = false;
  for (int i = 1; i <= 3; ++i) {
    const int d = sym12::translation_denominator(t(i));
    fine = fine || d > 24 || (d == 0 && std::fabs(t(i)) > 1.0e-4f);
  }
  if (!fine) {
    get_symsymbi(r, t, s);
    return s;
  }
  std::string rows = blank_text(40);
  get_symsymbi(r, Vec3f{}, rows);
  const std::string_view text = trimmed(rows);
  std::string out;
  size_t from = 0;
  for (int i = 1; i <= 3; ++i) {
    const size_t comma = i < 3 ? text.find(',', from) : text.size();
    if (comma == std::string_view::npos) {
      get_symsymbi(r, t, s);
      return s;
    }
    out.append(text.substr(from, comma - from));
    const int d = sym12::translation_denominator(t(i));
    const long k = d > 0 ? std::lround(static_cast<double>(t(i)) * d) : 0;
    if (d > 0 && k != 0) {
      char buf[32];
      if (d == 1)
        std::snprintf(buf, sizeof buf, "%+ld", k);
      else
        std::snprintf(buf, sizeof buf, "%+ld/%d", k, d);
      out.append(buf);
    } else if (d == 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%+.6f", static_cast<double>(t(i)));
      out.append(buf);
    }
    if (i < 3) out.push_back(',');
    from = comma + 1;
  }
  return out.size() > s.size() ? out : out + std::string(s.size() - out.size(), ' ');
}

// Centring generator texts of a lattice letter.
int centring_generators(char letter, Array1<std::string>& gen, int ng) {
  auto put = [&](const char* t) { set_text(gen(++ng), t); };
  switch (letter) {
    case 'A': put("x,y+1/2,z+1/2"); break;
    case 'B': put("x+1/2,y,z+1/2"); break;
    case 'C': put("x+1/2,y+1/2,z"); break;
    case 'I': put("x+1/2,y+1/2,z+1/2"); break;
    case 'F': put("x+1/2,y+1/2,z"); put("x+1/2,y,z+1/2"); break;
    case 'R': put("x+2/3,y+1/3,z+1/3"); break;
    default: break;
  }
  return ng;
}

bool field_has(std::string_view f, const char* letters) { return f.find_first_of(letters) != std::string_view::npos; }

// A trigonal list in rhombohedral axes: a three-fold off c (z,x,y along the
// body diagonal of the rhombohedral cell).
bool rhombohedral_axes(const Array1<Mat3i>& rots, int n) {
  for (int i = 1; i <= n; ++i) {
    const int o = axes_rotation(rots(i));
    if ((o == 3 || o == -3) && rots(i)(3, 3) * rots(i)(3, 3) != 1) return true;
  }
  return false;
}

}  // namespace

void similar_transf_sg(const Mat3f& Mat, const Vec3f& Origin, const Space_Group_Type& SpaceG,
                       Space_Group_Type& SpaceGn, std::optional<std::string_view> Matkind,
                       std::optional<std::string_view> Lat) {
  SpaceGn = Space_Group_Type{};
  Symm_Error_Flag = false;

  std::string setting = blank_text(80);
  get_setting_info(Mat, Origin, setting, Matkind);
  const std::string packed(trimmed(pack_string(SpaceG.HM_Symbol)));
  const std::string sysname = SpaceG.Crystal_System;
  const Mat3f P = p_matrix(Mat, Matkind);
  const float det = determ_a_r(Mat);
  Mat3f Q;
  int fail = 0;
  matrix_inverse(P, Q, fail);
  if (fail != 0) {
    set_symm_error("Inversion Matrix Failed on: similar_SG");
    return;
  }
  // Lattice letter of the new cell.
  const bool have_lat = Lat.has_value() && !Lat->empty();
  char letter = 'P';
  if (have_lat) {
    letter = (*Lat)[0];
  } else {
    // A new cell of more lattice points than a group holds would overflow
    // the centring search; a smaller cell (|det| below 1) searches no points
    // and is built from what survives.  A given letter searches nothing.
    if (std::fabs(static_cast<double>(det)) * std::max(SpaceG.Num_Latt, 1) > Max_Latt_Vectors + 1.0e-3) {
      set_symm_error(determinant_error("similar_transf_sg", det));
      return;
    }
    Array2<float> list;
    int n = 0;
    std::string l = blank_text(1);
    if (!new_cell_centring(Q, det, SpaceG, list, n, l)) {
      set_symm_error(" similar_transf_sg: the new cell needs more than " + std::to_string(Max_Latt_Vectors - 1) +
                     " centring vectors");
      return;
    }
    letter = l[0];
    // The new cell holds |det| times the old lattice points, so every
    // centring vector is a multiple of 1/points: the search's sums in single
    // precision (0.5555534 for 5/9 in R 3 with c tripled) are put back on
    // those fractions before the letter is named from them.
    const double points = std::max(1.0, std::round(std::fabs(static_cast<double>(det)) * std::max(SpaceG.Num_Latt, 1)));
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= 3; ++k) {
        const double u = std::round(static_cast<double>(list(k, j)) * points) / points;
        list(k, j) = static_cast<float>(u - std::floor(u));
      }
    if (letter == 'Z') {
      if (n == 0) {
        letter = 'P';
      } else {
        // The conventional letter from the vectors in twelfths only: a
        // vector of a large cell such as (75/148, 1/2, 1/2) rounds to the I
        // centring in twelfths but is none.
        Array2<float> twelfths(3, n, 0.0f);
        int nt = 0;
        for (int j = 1; j <= n; ++j) {
          bool exact = true;
          for (int k = 1; k <= 3; ++k)
            exact = exact && std::fabs(12.0f * list(k, j) - std::round(12.0f * list(k, j))) < 12.0e-4f;
          if (!exact) continue;
          ++nt;
          for (int k = 1; k <= 3; ++k) twelfths(k, nt) = list(k, j);
        }
        std::string c = blank_text(1);
        max_conv_lattice_type(nt, twelfths, c);
        letter = c[0];
      }
    }
  }

  // Centring generators of the letter, then the transformed operators.
  Array1<std::string> gen(60, blank_text(80));
  int ng = centring_generators(letter, gen, 0);
  const Mat3i unit = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

  // Transformed operators.
  const Window w1 = window_by_name(sysname, letter);
  for (int i = 2; i <= std::min(SpaceG.Num_Ops, SpaceG.Multiplicity); ++i) {
    const Mat3f W = to_f(SpaceG.SymOp(i).Rotation);
    const Mat3f Wn = mul_f(mul_f(Q, W), P);
    bool skip = !zbelongm(Wn);
    Mat3i r;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        r(a, b) = nint(Wn(a, b));
        if (std::abs(r(a, b)) > 1) skip = true;
      }
    if (skip) continue;
    Vec3f wn;
    wn = new_translation(Q, W, SpaceG.SymOp(i).Translation, Origin);
    if (!acceptable(wn, w1)) continue;
    if (ng < gen.size()) set_text(gen(++ng), op_text(r, wn));
  }

  // Crystal system of the list (triclinic for an empty list; the system of
  // the input name when a rotation of the list is none of the lattice's).
  int system = 0;
  bool rhombohedral = false;
  {
    Array1<Mat3i> rots(std::max(ng, 1));
    for (int i = 1; i <= ng; ++i) read_xsym(gen(i), 1, rots(i), nullptr, false);
    std::string fam = blank_text(1);
    get_crystal_system_r_op(ng, rots, system, fam);
    if (system < 1 || system > 7) system = system_by_name(sysname);
    rhombohedral = system == 5 && rhombohedral_axes(rots, ng);
  }
  const Window w2 = window_by_number(system, letter);

  // Filter by translation window and by where the crystal system puts its
  // axes (the letters of each field of the text).  A trigonal group in
  // rhombohedral axes has its three-fold off c, so that the hexagonal-axes
  // letter test would leave a third of it: only the window applies.
  {
    int k = 0;
    for (int i = 1; i <= ng; ++i) {
      Mat3i r;
      Vec3f t;
      read_xsym(gen(i), 1, r, &t, false);
      bool drop = !acceptable(modulo_lat_v(t), w2);
      const std::string s(trimmed(gen(i)));
      const size_t c1 = s.find(',');
      const size_t c2 = s.rfind(',');
      if (!drop && c1 != std::string::npos && c2 != std::string::npos && c2 > c1) {
        const std::string_view f1 = std::string_view(s).substr(0, c1);
        const std::string_view f2 = std::string_view(s).substr(c1, c2 - c1 + 1);
        const std::string_view f3 = std::string_view(s).substr(c2);
        const std::string_view head = std::string_view(s).substr(0, c2);
        if (system >= 1 && system <= 3)
          drop = field_has(f1, "yz") || field_has(f2, "xz") || field_has(f3, "xy");
        else if (system >= 4 && system <= 6 && !rhombohedral)
          drop = field_has(head, "z") || field_has(f3, "xy");
      }
      if (!drop) gen(++k) = gen(i);
    }
    ng = k;
  }

  // Inversion centre.
  if (SpaceG.Centric_Code != 1 && SpaceG.Num_Ops + 1 <= SpaceG.Multiplicity) {
    const Sym_Oper_Type& inv = SpaceG.SymOp(SpaceG.Num_Ops + 1);
    Vec3f wn = new_translation(Q, to_f(inv.Rotation), inv.Translation, Origin);
    const std::string lat1(1, letter == 'Z' ? 'P' : letter);
    if (lattice_trans(wn, lat1)) wn = Vec3f{};
    if (acceptable(wn, w2) && ng < gen.size()) set_text(gen(++ng), op_text(inv.Rotation, wn));
  }

  // Building; a pure translation that is no lattice translation of the
  // built group removes the last generator.
  for (;;) {
    Set_SpaceGroup("  ", SpaceGn, &gen, ng, "GEN");
    bool stray = false;
    for (int i = 1; i <= SpaceGn.Multiplicity && !stray; ++i) {
      const Sym_Oper_Type& o = SpaceGn.SymOp(i);
      if (o.Rotation == unit && counts(modulo_lat_v(o.Translation)) && !lattice_trans(o.Translation, SpaceGn))
        stray = true;
    }
    if (!stray || ng <= 0) break;
    --ng;
  }

  // Completion: the name "From(...)", then whatever the Hall-symbol writer
  // finds for the rebuilt operators.
  const std::string hm = have_lat ? "From(" + packed + ") Lat:" + std::string(*Lat) : "From(" + packed + ")";
  set_text(SpaceGn.HM_Symbol, hm);
  // Its failure (" Error in generators") stays in the error pair for the
  // caller, with the group built under the name written above.
  get_hallsymb_from_gener(SpaceGn);
  set_text(SpaceGn.Setting_Type, setting);
}

}  // namespace korv
