// Checks and names of operator lists: closure modulo the lattice, the
// tabulated setting of a list, the axes of an R symbol on a cell.
#include "korv_crystallographic_symmetry_identify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "korv_crystallographic_symmetry_identify_internal.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_error_pair.h"
#include "korv_string_utilities_basics.h"
#include "korv_symmetry_tables.h"
#include "korv_symmetry_tables_data.h"

namespace korv {
namespace {

constexpr float tol = 1.0e-3f;  // translations agree modulo 1 within this

Vec3f wrapped(const Vec3f& t) {
  Vec3f r;
  for (int k = 1; k <= 3; ++k) {
    float x = t(k) - std::floor(t(k));
    if (x >= 1.0f) x = 0.0f;
    r(k) = x;
  }
  return r;
}

bool same_mod1(const Vec3f& a, const Vec3f& b) {
  for (int k = 1; k <= 3; ++k) {
    float d = a(k) - b(k);
    if (!(std::fabs(d) < 1.0e6f)) return false;  // NaN and the huge are no match
    d -= static_cast<float>(static_cast<int>(d >= 0.0f ? d + 0.5f : d - 0.5f));
    if (!(std::fabs(d) <= tol)) return false;
  }
  return true;
}

bool is_identity(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

constexpr int Max_Rotation_Entry = 12;

long long determinant(const Mat3i& a) {
  auto e = [&](int i, int j) { return static_cast<long long>(a(i, j)); };
  return e(1, 1) * (e(2, 2) * e(3, 3) - e(2, 3) * e(3, 2)) - e(1, 2) * (e(2, 1) * e(3, 3) - e(2, 3) * e(3, 1)) +
         e(1, 3) * (e(2, 1) * e(3, 2) - e(2, 2) * e(3, 1));
}

Mat3i product(const Mat3i& a, const Mat3i& b) {
  Mat3i c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      long long s = 0;
      for (int k = 1; k <= 3; ++k) s += static_cast<long long>(a(i, k)) * b(k, j);
      c(i, j) = static_cast<int>(std::clamp(s, -1000000LL, 1000000LL));
    }
  return c;
}

Vec3f apply(const Mat3i& r, const Vec3f& t) {
  Vec3f u;
  for (int i = 1; i <= 3; ++i)
    u(i) = static_cast<float>(r(i, 1)) * t(1) + static_cast<float>(r(i, 2)) * t(2) + static_cast<float>(r(i, 3)) * t(3);
  return u;
}

Vec3f minus(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }
Vec3f plus(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) + b(1), a(2) + b(2), a(3) + b(3)}}; }

uint64_t rotation_hash(const Mat3i& r) {
  uint64_t h = 1469598103934665603ULL;
  for (int x : r.e) {
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(x));
    h *= 1099511628211ULL;
  }
  return h;
}

std::string op_text(const Sym_Oper_Type& o) {
  std::string s = blank_text(50);
  const Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
  get_symsymbi(o.Rotation, o.Translation, s);
  return std::string(trimmed(s));
}

std::string vec_text(const Vec3f& v) {
  char b[80];
  std::snprintf(b, sizeof b, "(%.4g,%.4g,%.4g)", static_cast<double>(v(1)), static_cast<double>(v(2)),
                static_cast<double>(v(3)));
  return b;
}

int find_translation(const std::vector<Vec3f>& L, const Vec3f& v) {
  for (size_t k = 0; k < L.size(); ++k)
    if (same_mod1(L[k], v)) return static_cast<int>(k);
  return -1;
}

// ---- keys of the tabulated settings -----------------------------------------

// Operator code: rotation entries -1..1 (2 bits each), translation in 24ths
// (5 bits each).  False for an operator no tabulated setting can hold.
bool op_code(const Sym_Oper_Type& o, uint64_t& code) {
  code = 0;
  for (int x : o.Rotation.e) {
    if (x < -1 || x > 1) return false;
    code = (code << 2) | static_cast<uint64_t>(x + 1);
  }
  const Vec3f t = wrapped(o.Translation);
  for (int k = 1; k <= 3; ++k) {
    const float q = 24.0f * t(k);
    const float n = std::round(q);
    if (!(std::fabs(q - n) <= 24.0f * tol)) return false;
    code = (code << 5) | static_cast<uint64_t>(static_cast<int>(n) % 24);
  }
  return true;
}

bool group_codes(const Space_Group_Type& g, std::vector<uint64_t>& codes) {
  codes.clear();
  const int n = std::min(g.Multiplicity, g.SymOp.size());
  codes.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) {
    uint64_t c = 0;
    if (!op_code(g.SymOp(i), c)) return false;
    codes.push_back(c);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return !codes.empty();
}

// The module's current lattice and hexagonal flag, restored at the end of
// the scope (the builds of a naming go through them).
struct Lattice_State_Guard {
  std::string letter = Current_Lattice_Letter;
  int code = Current_Lattice_Code;
  int num = Current_Num_Lat;
  Array2<float> vectors = Current_Latt_Vectors;
  bool hexagonal = Current_Hexagonal;
  Lattice_State_Guard() = default;
  Lattice_State_Guard(const Lattice_State_Guard&) = delete;
  Lattice_State_Guard& operator=(const Lattice_State_Guard&) = delete;
  ~Lattice_State_Guard() {
    Current_Lattice_Letter = letter;
    Current_Lattice_Code = code;
    Current_Num_Lat = num;
    Current_Latt_Vectors = vectors;
    Current_Hexagonal = hexagonal;
  }
};

struct Setting_Keys {
  bool built = false;
  std::vector<std::vector<uint64_t>> rows;  // index row - 1
};

Setting_Keys& setting_keys() {
  static Setting_Keys k;
  return k;
}

}  // namespace

namespace detail {

bool setting_keys_built() { return setting_keys().built; }

void build_setting_keys() {
  Setting_Keys& k = setting_keys();
  if (k.built) return;
  // The keys compiled in (the operators of each row's Hall symbol).
  namespace data = symmetry_tables_data;
  k.rows.assign(static_cast<size_t>(data::spgr_info_rows), {});
  for (int r = 0; r < data::spgr_info_rows; ++r)
    k.rows[static_cast<size_t>(r)].assign(data::setting_key_codes + data::setting_key_first[r],
                                          data::setting_key_codes + data::setting_key_first[r + 1]);
  k.built = true;
}

bool setting_key_of_row(int row, std::vector<uint64_t>& codes) {
  codes.clear();
  if (row < 1 || row > Num_Spgr_Info) return false;
  // The build goes through the module state: keep the caller's.
  const Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
  const Lattice_State_Guard lattice;
  set_spgr_info();
  Space_Group_Type g;
  Set_SpaceGroup(Spgr_Info.row(row).Hall, g, nullptr, std::nullopt, std::string_view("HAL"));
  return !Symm_Error_Flag && group_codes(g, codes);
}

const std::vector<uint64_t>& compiled_setting_key(int row) {
  build_setting_keys();
  static const std::vector<uint64_t> none;
  const Setting_Keys& k = setting_keys();
  return row >= 1 && row <= static_cast<int>(k.rows.size()) ? k.rows[static_cast<size_t>(row - 1)] : none;
}

}  // namespace detail

bool group_is_closed(const Space_Group_Type& g, std::string* why) {
  auto fail = [&](const std::string& m) {
    if (why != nullptr) *why = m;
    return false;
  };
  const int n = std::min(g.Multiplicity, g.SymOp.size());
  if (n < 1) return fail(" Not a group: no operators");
  // Rotations of a lattice: determinant +-1, and entries that no basis a
  // crystal is described in exceeds.
  for (int i = 1; i <= n; ++i) {
    const Mat3i& r = g.SymOp(i).Rotation;
    bool small = true;
    for (int x : r.e) small = small && x >= -Max_Rotation_Entry && x <= Max_Rotation_Entry;
    const long long d = small ? determinant(r) : 0;
    if (d != 1 && d != -1) return fail(" Not a group: " + op_text(g.SymOp(i)) + " is no rotation of the lattice");
  }

  // Distinct rotations, each with its first operator as representative.
  std::vector<int> reps;                          // operator numbers
  std::vector<std::pair<uint64_t, int>> by_hash;  // (rotation hash, position in reps)
  std::vector<int> class_of(static_cast<size_t>(n) + 1, -1);
  auto find_rotation = [&](const Mat3i& r) {
    const uint64_t h = rotation_hash(r);
    auto it = std::lower_bound(by_hash.begin(), by_hash.end(), std::make_pair(h, -1));
    for (; it != by_hash.end() && it->first == h; ++it)
      if (g.SymOp(reps[static_cast<size_t>(it->second)]).Rotation == r) return it->second;
    return -1;
  };
  for (int i = 1; i <= n; ++i) {
    const Mat3i& r = g.SymOp(i).Rotation;
    int c = find_rotation(r);
    if (c < 0) {
      c = static_cast<int>(reps.size());
      reps.push_back(i);
      const auto key = std::make_pair(rotation_hash(r), c);
      by_hash.insert(std::upper_bound(by_hash.begin(), by_hash.end(), key), key);
    }
    class_of[static_cast<size_t>(i)] = c;
  }

  // The centring set: translations of the operators whose rotation is 1.
  std::vector<Vec3f> L;
  bool identity = false;
  for (int i = 1; i <= n; ++i) {
    const Sym_Oper_Type& o = g.SymOp(i);
    if (!is_identity(o.Rotation)) continue;
    const Vec3f t = wrapped(o.Translation);
    if (find_translation(L, t) >= 0) return fail(" Not a group: operator " + op_text(o) + " is repeated");
    if (same_mod1(t, Vec3f{})) identity = true;
    L.push_back(t);
  }
  if (!identity) return fail(" Not a group: the identity x,y,z is missing");
  const size_t nl = L.size();

  // Every rotation with exactly the translations of its representative + L.
  std::vector<int> count(reps.size(), 0);
  for (int i = 1; i <= n; ++i) ++count[static_cast<size_t>(class_of[static_cast<size_t>(i)])];
  for (size_t c = 0; c < reps.size(); ++c)
    if (static_cast<size_t>(count[c]) != nl)
      return fail(" Not a group: " + std::to_string(count[c]) + " operators with the rotation of " +
                  op_text(g.SymOp(reps[c])) + ", " + std::to_string(nl) + " centring translations");
  std::vector<char> seen(reps.size() * nl, 0);
  for (int i = 1; i <= n; ++i) {
    const size_t c = static_cast<size_t>(class_of[static_cast<size_t>(i)]);
    const Sym_Oper_Type& o = g.SymOp(i);
    const Sym_Oper_Type& rep = g.SymOp(reps[c]);
    const int k = find_translation(L, minus(o.Translation, rep.Translation));
    if (k < 0)
      return fail(" Not a group: " + op_text(o) + " and " + op_text(rep) +
                  " differ by a translation that is not a centring translation");
    if (seen[c * nl + static_cast<size_t>(k)]) return fail(" Not a group: operator " + op_text(o) + " is repeated");
    seen[c * nl + static_cast<size_t>(k)] = 1;
  }

  // The centring set is closed under addition and kept by every rotation.
  for (size_t a = 0; a < nl; ++a)
    for (size_t b = a; b < nl; ++b)
      if (find_translation(L, plus(L[a], L[b])) < 0)
        return fail(" Not a group: the centring translations " + vec_text(L[a]) + " and " + vec_text(L[b]) +
                    " do not add up to a centring translation");
  for (const int r : reps) {
    const Sym_Oper_Type& o = g.SymOp(r);
    for (size_t a = 0; a < nl; ++a)
      if (find_translation(L, apply(o.Rotation, L[a])) < 0)
        return fail(" Not a group: the centring translation " + vec_text(L[a]) + " is not kept by " + op_text(o));
  }

  // Products modulo the centring.  The cosets reached from the identity by
  // right products with generators x taken from the list form the group of
  // those generators; each product must be a coset of the list, and a coset
  // not reached yet becomes the next generator.  When every coset is
  // reached, the list is that group (a product of two words is a word).
  const size_t m = reps.size();
  std::vector<char> reached(m, 0);
  std::vector<int> words;  // coset numbers reached
  std::vector<int> gens;
  words.reserve(m);
  const int id_class = find_rotation(Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  reached[static_cast<size_t>(id_class)] = 1;
  words.push_back(id_class);
  for (size_t s0 = 0; s0 < m; ++s0) {
    if (reached[s0]) continue;
    gens.push_back(static_cast<int>(s0));
    // Every word times every generator, until no coset is new.
    for (size_t w = 0; w < words.size(); ++w)
      for (const int x : gens) {
        const Sym_Oper_Type& a = g.SymOp(reps[static_cast<size_t>(words[w])]);
        const Sym_Oper_Type& b = g.SymOp(reps[static_cast<size_t>(x)]);
        const Mat3i r = product(a.Rotation, b.Rotation);
        const int c = find_rotation(r);
        bool ok = c >= 0;
        if (ok) {
          const Vec3f t = plus(apply(a.Rotation, b.Translation), a.Translation);
          ok = find_translation(L, minus(t, g.SymOp(reps[static_cast<size_t>(c)]).Translation)) >= 0;
        }
        if (!ok)
          return fail(" Not a group: the product of " + op_text(a) + " and " + op_text(b) + " is not in the list");
        if (!reached[static_cast<size_t>(c)]) {
          reached[static_cast<size_t>(c)] = 1;
          words.push_back(c);
        }
      }
  }
  return true;
}

int find_spgr_by_operators(const Space_Group_Type& g) {
  Setting_Keys& k = setting_keys();
  if (!k.built) detail::build_setting_keys();
  std::vector<uint64_t> codes;
  if (!group_codes(g, codes)) return 0;
  for (size_t r = 0; r < k.rows.size(); ++r)
    if (k.rows[r] == codes) return static_cast<int>(r) + 1;
  return 0;
}

int find_spgr_by_shifted_operators(const Space_Group_Type& g, Vec3f& p) {
  p = Vec3f{};
  Setting_Keys& k = setting_keys();
  if (!k.built) detail::build_setting_keys();
  std::vector<uint64_t> codes;
  if (!group_codes(g, codes)) return 0;
  // The operators by rotation code, their translations in 24ths.
  const size_t n = codes.size();
  std::vector<uint64_t> rot(n);
  std::vector<Mat3i> W(n);
  std::vector<std::array<int, 3>> w24(n);
  for (size_t m = 0; m < n; ++m) {
    uint64_t c = codes[m];
    for (int q = 2; q >= 0; --q) {
      w24[m][static_cast<size_t>(q)] = static_cast<int>(c & 31u);
      c >>= 5;
    }
    rot[m] = c;
    for (int e = 8; e >= 0; --e) {
      W[m].e[static_cast<size_t>(e)] = static_cast<int>(c & 3u) - 1;
      c >>= 2;
    }
  }
  std::vector<uint64_t> rots = rot;
  std::sort(rots.begin(), rots.end());
  rots.erase(std::unique(rots.begin(), rots.end()), rots.end());
  // Component i of operator m depends on the shift's components up to
  // dep[m][i] (-1: on none); the search fixes a, then b, then c, and checks
  // each component as soon as it is known, so that a wrong start is left at
  // once instead of after the 24^3 shifts of the grid.
  std::vector<std::array<int, 3>> dep(n);
  for (size_t m = 0; m < n; ++m)
    for (int i = 0; i < 3; ++i) {
      dep[m][static_cast<size_t>(i)] = -1;
      for (int j = 0; j < 3; ++j)
        if (W[m](i + 1, j + 1) - (i == j ? 1 : 0) != 0) dep[m][static_cast<size_t>(i)] = j;
    }
  std::vector<std::vector<std::array<int, 3>>> allowed(n);  // the row's translations of each rotation
  for (size_t r = 0; r < k.rows.size(); ++r) {
    const std::vector<uint64_t>& row = k.rows[r];
    if (row.size() != n) continue;
    std::vector<uint64_t> rr(n);
    for (size_t m = 0; m < n; ++m) rr[m] = row[m] >> 15;
    std::sort(rr.begin(), rr.end());
    rr.erase(std::unique(rr.begin(), rr.end()), rr.end());
    if (rr != rots) continue;
    bool fits = true;
    for (size_t m = 0; m < n && fits; ++m) {
      allowed[m].clear();
      const auto lo = std::lower_bound(row.begin(), row.end(), rot[m] << 15);
      const auto hi = std::lower_bound(row.begin(), row.end(), (rot[m] + 1) << 15);
      for (auto it = lo; it != hi; ++it)
        allowed[m].push_back({static_cast<int>((*it >> 10) & 31u), static_cast<int>((*it >> 5) & 31u),
                              static_cast<int>(*it & 31u)});
      fits = !allowed[m].empty() && allowed[m].size() <= 64;
    }
    if (!fits) continue;
    // Origin shifts on the 1/24 grid: t = w + (W - I) p for every operator;
    // mask[level][m]: the row's translations of operator m still possible.
    std::array<std::vector<uint64_t>, 4> mask;
    mask[0].assign(n, 0);
    for (size_t m = 0; m < n; ++m) mask[0][m] = allowed[m].size() == 64 ? ~uint64_t{0} : (uint64_t{1} << allowed[m].size()) - 1;
    int sh[3] = {0, 0, 0};
    // Keeps in next the translations of every operator that agree with the
    // components fixed at this level; false when an operator has none left.
    auto narrow = [&](int level) {
      mask[static_cast<size_t>(level + 1)] = mask[static_cast<size_t>(level)];
      for (size_t m = 0; m < n; ++m) {
        uint64_t& keep = mask[static_cast<size_t>(level + 1)][m];
        for (int i = 0; i < 3; ++i) {
          const int d = dep[m][static_cast<size_t>(i)];
          if (d != level && !(level == 0 && d < 0)) continue;
          int t = w24[m][static_cast<size_t>(i)];
          for (int j = 0; j <= level; ++j) t += (W[m](i + 1, j + 1) - (i == j ? 1 : 0)) * sh[j];
          t %= 24;
          if (t < 0) t += 24;
          for (size_t q = 0; q < allowed[m].size(); ++q)
            if (allowed[m][q][static_cast<size_t>(i)] != t) keep &= ~(uint64_t{1} << q);
        }
        if (keep == 0) return false;
      }
      return true;
    };
    for (sh[0] = 0; sh[0] < 24; ++sh[0]) {
      if (!narrow(0)) continue;
      for (sh[1] = 0; sh[1] < 24; ++sh[1]) {
        if (!narrow(1)) continue;
        for (sh[2] = 0; sh[2] < 24; ++sh[2]) {
          if (!narrow(2)) continue;
          p = Vec3f{{sh[0] / 24.0f, sh[1] / 24.0f, sh[2] / 24.0f}};
          return static_cast<int>(r) + 1;
        }
      }
    }
  }
  return 0;
}

int identify_tabulated_setting(Space_Group_Type& g) {
  int d = find_spgr_by_operators(g);
  if (d < 1) {
    // A tabulated setting with its origin elsewhere: named by the row, the
    // Hall symbol written with the shift (in twelfths) when that rebuilds
    // the operators as they are.
    Vec3f p;
    d = find_spgr_by_shifted_operators(g, p);
    if (d < 1) return 0;
    const std::string hall = g.Hall_Symbol;
    const Array2<float> asu = g.Asym_Unit;
    detail::tabulated_fields(g, d);
    g.Asym_Unit = asu;
    set_text(g.Hall_Symbol, hall);
    bool twelfths = true;
    int v[3];
    for (int i = 1; i <= 3; ++i) {
      const float q = 12.0f * p(i);
      v[i - 1] = static_cast<int>(std::lround(q));
      twelfths = twelfths && std::fabs(q - static_cast<float>(v[i - 1])) < 1.0e-3f;
    }
    const std::string base(trimmed(Spgr_Info.row(d).Hall));
    if (twelfths && base.find('(') == std::string::npos) {
      const Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
      const Lattice_State_Guard lattice;
      for (int sign : {1, -1}) {
        auto part = [&](int x) { return std::to_string(((sign * x) % 12 + 12) % 12); };
        const std::string h = base + " (" + part(v[0]) + " " + part(v[1]) + " " + part(v[2]) + ")";
        Space_Group_Type t;
        Set_SpaceGroup(h, t, nullptr, std::nullopt, std::string_view("HAL"));
        if (!Symm_Error_Flag && same_operator_set(t, g)) {
          set_text(g.Hall_Symbol, h);
          break;
        }
        Symm_Error_Flag = false;
      }
    }
    d = -d;
  } else {
    // Named in the table's own origin: the row's special positions hold.
    detail::tabulated_fields(g, d);
    detail::fill_tabulated_wyckoff(g);
  }
  const int row = std::abs(d);
  static const char* systems[7] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                   "Trigonal",  "Hexagonal",  "Cubic"};
  const int n = Spgr_Info.row(row).N;
  const int cs = n <= 2 ? 0 : n <= 15 ? 1 : n <= 74 ? 2 : n <= 142 ? 3 : n <= 167 ? 4 : n <= 194 ? 5 : 6;
  set_text(g.Crystal_System, systems[cs]);
  // The symbol as a built record writes it: the lattice letter in capitals.
  if (len_trim(g.HM_Symbol) > 1) g.HM_Symbol = g.HM_Symbol.substr(0, 1) + l_case(g.HM_Symbol.substr(1));
  return d;
}

void detail::tabulated_fields(Space_Group_Type& g, int d) {
  const Spgr_Info_Type& e = Spgr_Info.row(d);
  // get_laue_str and get_pointgroup_str clear the error state; a failure
  // of the route before them must survive.
  const Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
  g.Spg_Number = e.N;
  set_text(g.HM_Symbol, e.HM);
  set_text(g.Hall_Symbol, e.Hall);
  get_laue_str(e.Laue, g.Laue_Class);
  get_pointgroup_str(e.Pg, g.Point_Group);
  if (g.Asym_Unit.rows() < 3 || g.Asym_Unit.cols() < 2) g.Asym_Unit = Array2<float>(3, 2, 0.0f);
  for (int i = 1; i <= 3; ++i) {
    g.Asym_Unit(i, 1) = static_cast<float>(e.Asu(i)) / 24.0f;
    g.Asym_Unit(i, 2) = static_cast<float>(e.Asu(i + 3)) / 24.0f;
  }
}

bool same_operator_set(const Space_Group_Type& a, const Space_Group_Type& b) {
  const int na = std::min(a.Multiplicity, a.SymOp.size());
  const int nb = std::min(b.Multiplicity, b.SymOp.size());
  auto in = [](const Space_Group_Type& g, int n, const Sym_Oper_Type& o) {
    for (int i = 1; i <= n; ++i)
      if (g.SymOp(i).Rotation == o.Rotation && same_mod1(g.SymOp(i).Translation, o.Translation)) return true;
    return false;
  };
  for (int i = 1; i <= na; ++i)
    if (!in(b, nb, a.SymOp(i))) return false;
  for (int i = 1; i <= nb; ++i)
    if (!in(a, na, b.SymOp(i))) return false;
  return na > 0 && nb > 0;
}

std::string hm_symbol_for_cell(std::string_view symbol, double a, double b, double c, double alpha, double beta,
                               double gamma) {
  const std::string left = adjustl(symbol);
  std::string s(trimmed(left));
  if (s.empty() || (s[0] != 'R' && s[0] != 'r') || s.find(':') != std::string::npos) return s;
  auto close = [](double x, double y, double t) { return std::fabs(x - y) <= t; };
  const double tl = 1.0e-4 * std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  const bool rhombohedral = a > 0.0 && close(a, b, tl) && close(b, c, tl) && close(alpha, beta, 0.01) &&
                            close(beta, gamma, 0.01) && !close(alpha, 90.0, 0.01) && alpha > 0.0 && alpha < 120.0;
  if (!rhombohedral) return s;
  set_spgr_info();
  const std::string r = s + ":R";
  return find_spgr_by_hm(r) > 0 ? r : s;
}

}  // namespace korv
