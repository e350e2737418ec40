// korv_magnetic_symmetry, database groups: Set_Magnetic_Space_Group.
#include "korv_magnetic_symmetry_database_group.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

bool MagSymmetry_Error_Flag = false;
std::string MagSymmetry_Error_Message = blank_text(150);

void init_err_magsymmetry() { clear_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message); }

void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& Grp) {
  Grp.shubnikov_number = 0;
  set_text(Grp.bns_number, "");
  set_text(Grp.og_number, "");
  set_text(Grp.bns_symbol, "");
  set_text(Grp.og_symbol, "");
  Grp.group_type = 0;
  Grp.parent_number = 0;
  set_text(Grp.parent_symbol, "");
  Grp.standard_setting = false;
  Grp.mcif_symbols = true;
  Grp.cell_read = false;
  Grp.moment_constraints = false;
  set_text(Grp.to_parent, "");
  set_text(Grp.from_parent, "");
  set_text(Grp.to_standard, "");
  set_text(Grp.from_standard, "");
  Grp.multiplicity = 0;
  Grp.propagation_vector_count = 0;
}

namespace {

// First value of a free-format read (ends at a blank, comma or slash).
std::string_view first_value(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  s.remove_prefix(b);
  size_t e = s.find_first_of(" \t,/");
  return e == std::string_view::npos ? s : s.substr(0, e);
}

// The first value read as an integer, as a list-directed read does.
bool read_integer(std::string_view s, int& n) {
  std::string_view v = first_value(s);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return false;
  auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

// Magnetic point-group symbol from the BNS symbol: skip the lattice part,
// glide letters become m, a subscript and its underscore go, type 4 gets 1';
// blanks removed, into the 34 characters of pg.  Made on the stack: a group
// build makes no heap call for it.
void point_group_from_bns(std::string_view bns, int type, std::string& pg) {
  constexpr size_t W = 34;
  char buf[W];
  std::memset(buf, ' ', W);
  const int skip = type == 4 ? 3 : 1;
  const int last = len_trim(bns);
  for (int i = skip + 1; i <= last; ++i) {
    char c = bns[static_cast<size_t>(i - 1)];
    const size_t at = static_cast<size_t>(i - 1 - skip);
    if (at >= W) break;
    if (c == '_') {
      ++i;  // the subscript character: both stay blank
      continue;
    }
    if (c == 'a' || c == 'b' || c == 'c' || c == 'd' || c == 'e' || c == 'g' || c == 'n') c = 'm';
    buf[at] = c;
  }
  if (type == 4) {
    // The symbol trimmed, then "1'", within the field.
    size_t f = 0, l = W;
    while (f < W && buf[f] == ' ') ++f;
    while (l > f && buf[l - 1] == ' ') --l;
    char t[W];
    std::memset(t, ' ', W);
    size_t n = 0;
    for (size_t k = f; k < l && n < W; ++k) t[n++] = buf[k];
    for (char c : {'1', '\''})
      if (n < W) t[n++] = c;
    std::memcpy(buf, t, W);
  }
  if (pg.size() != W) pg.assign(W, ' ');
  size_t n = 0;
  for (char c : buf)
    if (c != ' ') pg[n++] = c;
  std::fill(pg.begin() + static_cast<std::ptrdiff_t>(n), pg.end(), ' ');
}

// Parent symbol of a database group when the caller gives none, into its
// field: the BNS symbol (a grey group's without its 1'), or for type 4 the
// OG symbol without its subscripted lattice part; primes and blanks removed.
void parent_from_symbols(Magnetic_Space_Group_Type& g) {
  char s[64];
  size_t n = 0;
  const std::string_view sym = trimmed(g.group_type != 4 ? g.bns_symbol : g.og_symbol);
  for (char c : sym)
    if (n < sizeof s) s[n++] = c;
  if (g.group_type == 2 && n >= 2) n -= 2;
  if (g.group_type == 4) {
    const size_t k_end = (n >= 3 && s[2] == '2') ? 3 : 2;  // characters 2..3 or 2..4
    for (size_t k = 1; k <= k_end && k < n; ++k) s[k] = ' ';
  }
  std::string& out = g.parent_symbol;
  size_t m = 0;
  for (size_t k = 0; k < n && m < out.size(); ++k)
    if (s[k] != ' ' && s[k] != '\'') out[m++] = s[k];
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(m), out.end(), ' ');
}

// Blank-separated words of a text.
std::vector<std::string> words(std::string_view t) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    size_t j = i;
    while (j < t.size() && t[j] != ' ') ++j;
    if (j > i) w.emplace_back(t.substr(i, j - i));
    i = j;
  }
  return w;
}

// Parent text: symbol, then either number and transformation or the
// transformation alone.
void parent_from_text(std::string_view parent, Magnetic_Space_Group_Type& g) {
  std::vector<std::string> w = words(parent);
  set_text(g.parent_symbol, w.empty() ? std::string() : w[0]);
  std::string second = w.size() > 1 ? w[1] : std::string();
  int n = 0;
  if (!read_integer(second, n)) {
    g.parent_number = 0;
    set_text(g.from_parent, second);
    return;
  }
  g.parent_number = n;
  set_text(g.from_parent, w.size() > 2 ? w[2] : std::string());
}

const char* crystal_system_of(int n) {
  if (n <= 7) return "Triclinic";
  if (n <= 98) return "Monoclinic";
  if (n <= 660) return "Orthorhombic";
  if (n <= 1230) return "Tetragonal";
  if (n <= 1338) return "Trigonal";
  if (n <= 1502) return "Hexagonal";
  return "Cubic";
}

// Plain symbol split into its coordinate and moment parts.
void operator_texts(const Mat3i& R, const Mat3i& M, const Vec3f& t, bool mcif, std::string& xyz, std::string* uvw) {
  static std::string s = blank_text(100);  // reused: one text per operator of every group built
  if (mcif) {
    // x,y,z form, a blank, the mx,my,mz form, a blank and the sign.
    get_shubnikov_operator_symbol(R, M, t, s, true);
    // The moment text is the middle word alone, as the setting change and the
    // magnetic CIF reader store it; the sign is in the phase.
    std::string_view v = trimmed(s);
    size_t p = v.find(' ');
    set_text(xyz, v.substr(0, p));
    std::string_view rest = p == std::string_view::npos ? std::string_view() : v.substr(p + 1);
    if (uvw) set_text(*uvw, rest.substr(0, rest.find(' ')));
    return;
  }
  // The fields of the plain symbol "(xyz;uvw)".
  shubnikov_operator_fields(R, M, t, xyz, uvw);
}

// The operator texts of the groups built from the database, kept per
// thread, entry and form for as long as the database stays loaded (its load
// count unchanged): a group built again copies its texts.  The texts of
// each distinct operator are held once, in a pool; an entry keeps the pool
// indices of its operators' texts in the order the group lists them.
class Entry_Texts {
 public:
  static constexpr size_t Width = 40;
  // The texts of W, just built from entry n with m listed operators: for
  // those the coordinate and moment texts in the form asked for, for the
  // centred copies the coordinate text in the plain form and the moment text
  // of the listed operator copied.
  void write(int n, bool mcif, int m, Magnetic_Space_Group_Type& W) {
    if (load_ != MagDatabase_Load_Count) {
      for (std::vector<Entry>& f : forms_) f.clear();
      pool_.clear();
      by_op_.clear();
      by_moment_.clear();
      load_ = MagDatabase_Load_Count;
    }
    std::vector<Entry>& f = forms_[mcif ? 1 : 0];
    if (f.size() <= static_cast<size_t>(n)) f.resize(static_cast<size_t>(n) + 1);
    Entry& e = f[static_cast<size_t>(n)];
    const size_t count = static_cast<size_t>(W.multiplicity);
    if (e.listed != m || e.xyz.size() != count) make(e, mcif, m, W);
    for (size_t k = 0; k < count; ++k) {
      put(W.op_symbols(static_cast<int>(k) + 1), e.xyz[k]);
      put(W.mag_op_symbols(static_cast<int>(k) + 1), e.uvw[k % static_cast<size_t>(m)]);
    }
  }

 private:
  struct Entry {
    int listed = -1;
    std::vector<std::uint32_t> xyz, uvw;  // pool indices: every operator, the listed ones
  };
  void put(std::string& field, std::uint32_t i) const {
    if (field.size() != Width) field.assign(Width, ' ');
    std::memcpy(field.data(), pool_[i].data(), Width);
  }
  std::uint32_t add(const std::string& text) {
    std::array<char, Width> t;
    t.fill(' ');
    std::memcpy(t.data(), text.data(), std::min(Width, text.size()));
    pool_.push_back(t);
    return static_cast<std::uint32_t>(pool_.size() - 1);
  }
  // Texts of an operator: the coordinate text depends on (R, t) and the form,
  // the moment text on M and the form.  Matrices with entries in -1..1 (all
  // of the database's) are packed two bits an entry, and the texts of the
  // operators seen are found by those keys; most groups share most of them.
  struct Op_Key {
    std::uint32_t rf = 0;  // packed R, form
    std::array<std::uint32_t, 3> t{};
    bool operator==(const Op_Key&) const = default;
  };
  struct Op_Key_Hash {
    size_t operator()(const Op_Key& k) const {
      const std::uint64_t h = (static_cast<std::uint64_t>(k.rf) * 0x9E3779B97F4A7C15ull) ^
                              ((static_cast<std::uint64_t>(k.t[0]) << 32 | k.t[1]) * 0xC2B2AE3D27D4EB4Full) ^
                              (static_cast<std::uint64_t>(k.t[2]) * 0x165667B19E3779F9ull);
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  static bool packed(const Mat3i& a, std::uint32_t& p) {
    std::uint32_t q = 0, out = 0;
    for (size_t i = 0; i < 9; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(a.e[i]) + 1u;  // 0..2 when the entry is in -1..1
      out |= v > 2u ? 1u : 0u;
      q |= (v & 3u) << (2 * i);
    }
    p = q;
    return out == 0;
  }
  // Pool indices of the texts of (R, M, t) in the form asked for; the moment
  // text only when iu is given.  The texts are made (into xyz) when the
  // operator was not seen, or cannot be keyed.
  void texts_of(const Mat3i& R, const Mat3i& M, const Vec3f& t, bool mcif, std::string& xyz, std::uint32_t& ix,
                std::uint32_t* iu) {
    std::uint32_t r = 0, mm = 0;
    const std::uint32_t form = mcif ? 1u : 0u;
    const bool keyed = packed(R, r) && (!iu || packed(M, mm));
    Op_Key k{r | form << 18, {}};
    std::memcpy(k.t.data(), &t(1), sizeof(float));
    std::memcpy(k.t.data() + 1, &t(2), sizeof(float));
    std::memcpy(k.t.data() + 2, &t(3), sizeof(float));
    const std::uint32_t km = mm | form << 18;
    if (keyed) {
      auto fx = by_op_.find(k);
      auto fu = iu ? by_moment_.find(km) : by_moment_.end();
      if (fx != by_op_.end() && (!iu || fu != by_moment_.end())) {
        ix = fx->second;
        if (iu) *iu = fu->second;
        return;
      }
    }
    std::string uvw = blank_text(Width);
    operator_texts(R, M, t, mcif, xyz, iu ? &uvw : nullptr);
    ix = add(xyz);
    if (iu) *iu = add(uvw);
    if (!keyed) return;
    by_op_.emplace(k, ix);
    if (iu) by_moment_.emplace(km, *iu);
  }
  void make(Entry& e, bool mcif, int m, const Magnetic_Space_Group_Type& W) {
    std::string xyz = blank_text(Width);
    e.xyz.assign(static_cast<size_t>(W.multiplicity), 0);
    e.uvw.assign(static_cast<size_t>(m), 0);
    for (int k = 1; k <= W.multiplicity; ++k) {
      const Sym_Oper_Type& op = W.ops(k);
      const size_t at = static_cast<size_t>(k - 1);
      if (k <= m)
        texts_of(op.Rotation, W.mag_ops(k).rotation, op.Translation, mcif, xyz, e.xyz[at], &e.uvw[at]);
      else
        texts_of(op.Rotation, W.mag_ops(k).rotation, op.Translation, false, xyz, e.xyz[at], nullptr);
    }
    e.listed = m;
  }
  unsigned long load_ = ~0ul;
  std::vector<Entry> forms_[2];
  std::vector<std::array<char, Width>> pool_;
  std::unordered_map<Op_Key, std::uint32_t, Op_Key_Hash> by_op_;
  std::unordered_map<std::uint32_t, std::uint32_t> by_moment_;
};

Entry_Texts& entry_texts() {
  thread_local Entry_Texts store;
  return store;
}

// a as (1..n1, 1..n2) of zeros, its storage kept when the shape is the same.
void zeros(Array2<float>& a, int n1, int n2) {
  if (a.rows() == std::max(n1, 0) && a.cols() == std::max(n2, 0))
    a.fill(0.0f);
  else
    a = Array2<float>(n1, n2, 0.0f);
}

bool is_identity(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

bool is_minus_identity(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? -1 : 0)) return false;
  return true;
}

Mat3i scaled(const Mat3i& r, int f) {
  Mat3i m = r;
  for (int& v : m.e) v *= f;
  return m;
}

// Fills W from database entry n; false (error set) when the entry contradicts
// its own counts.
bool build_from_entry(int n, bool mcif, Magnetic_Space_Group_Type& W) {
  const Magnetic_Group_Entry_Type& e = Magnetic_Groups(n);
  W.shubnikov_number = n;
  set_text(W.bns_number, e.bns_label);
  set_text(W.og_number, e.og_label);
  set_text(W.bns_symbol, e.bns_symbol);
  set_text(W.og_symbol, e.og_symbol);
  W.group_type = e.group_type;
  point_group_from_bns(W.bns_symbol, W.group_type, W.point_group_symbol);
  W.standard_setting = true;
  W.mcif_symbols = mcif;
  W.cell_read = true;
  W.moment_constraints = false;
  set_text(W.to_standard, "a,b,c;0,0,0");
  set_text(W.from_standard, "a,b,c;0,0,0");
  set_text(W.crystal_system, crystal_system_of(n));
  set_text(W.lattice_type, trimmed(e.bns_symbol).substr(0, W.group_type == 4 ? 3 : 1));
  set_text(W.lattice_symbol, W.lattice_type);

  // Centring translations: lattice vectors 4.. after the null vector.
  const int nc = e.bns_lattice_count - 2;
  if (nc < 1 || e.site_count < 1) {
    fail(" => Database entry " + std::to_string(n) + " has no lattice or no general position");
    return false;
  }
  W.centring_count = nc;
  zeros(W.centring_vectors, 3, nc);
  for (int j = 4; j <= e.bns_lattice_count; ++j)
    for (int c = 1; c <= 3; ++c)
      W.centring_vectors(c, j - 2) = static_cast<float>(e.bns_lattice(c, j)) / static_cast<float>(e.bns_lattice_den(j));

  // Listed operators: the general position, or for grey groups the operator
  // list (see the header).
  const bool grey = W.group_type == 2;
  const int m = grey ? e.op_count : e.site_position_count(1);
  const int expect = grey ? 2 * e.site_multiplicity(1) : e.site_multiplicity(1);
  if (m < 1 || m * nc != expect) {
    fail(" => Database entry " + std::to_string(n) + ": general multiplicity differs from positions x centrings");
    return false;
  }
  W.multiplicity = m * nc;
  // Sized in place: a record built again keeps its storage (texts included).
  W.ops.resize(W.multiplicity);
  W.mag_ops.resize(W.multiplicity);
  static const std::string blank40 = blank_text(40);
  W.op_symbols.resize_kept(W.multiplicity, blank40);  // every text written at the end
  W.mag_op_symbols.resize_kept(W.multiplicity, blank40);
  if (Magnetic_Listed_First.size() != Magnetic_Group_Max + 1 ||
      Magnetic_Listed_First(n + 1) - Magnetic_Listed_First(n) != m) {
    fail(" => Database entry " + std::to_string(n) + ": its listed operators are not in the table");
    return false;
  }
  const Magnetic_Listed_Op_Type* listed = &Magnetic_Listed_Ops(Magnetic_Listed_First(n));
  const bool hex = e.bns_num(1) >= 143 && e.bns_num(1) <= 194;
  const Array1<Magnetic_Point_Op_Type>& table = hex ? Magnetic_Point_Ops_Hex : Magnetic_Point_Ops;
  int anti = 0;
  for (int j = 1; j <= m; ++j) {
    Sym_Oper_Type& op = W.ops(j);
    Magnetic_Oper_Type& mo = W.mag_ops(j);
    const Magnetic_Listed_Op_Type& L = listed[j - 1];
    for (int c = 1; c <= 3; ++c) op.Translation(c) = static_cast<float>(L.trans(c)) / static_cast<float>(L.den);
    if (grey) {
      const int pt = L.point;
      if (pt < 1 || pt > table.size()) {
        fail(" => Database entry " + std::to_string(n) + ": point operator out of its table");
        return false;
      }
      op.Rotation = table(pt).rotation;
      const int s = L.time < 0 ? -1 : 1;
      mo.rotation = scaled(op.Rotation, s * determ_a_i(op.Rotation));
      mo.phase = static_cast<float>(s);
    } else {
      op.Rotation = L.xyz;
      mo.rotation = L.mxyz;
      const Mat3i ref = determ_a_i(op.Rotation) < 1 ? scaled(op.Rotation, -1) : op.Rotation;
      mo.phase = equal_matrix_i(mo.rotation, ref, 3) ? 1.0f : -1.0f;
      if (is_identity(op.Rotation) && mo.phase < 0.0f) ++anti;
    }
  }

  // Centring copies.
  if (nc >= 2) anti *= nc;
  for (int L = 2; L <= nc; ++L) {
    Vec3f c{};
    for (int i = 1; i <= 3; ++i) c(i) = W.centring_vectors(i, L);
    for (int j = 1; j <= m; ++j) {
      const int k = (L - 1) * m + j;
      W.ops(k).Rotation = W.ops(j).Rotation;
      Vec3f t{};
      for (int i = 1; i <= 3; ++i) t(i) = W.ops(j).Translation(i) + c(i);
      W.ops(k).Translation = modulo_lat_v(t);
      W.mag_ops(k) = W.mag_ops(j);
    }
  }
  entry_texts().write(n, mcif, m, W);

  W.anti_translation_count = anti;
  zeros(W.anti_translations, 3, anti);
  if (!grey) {
    int col = 0;
    for (int k = 1; k <= W.multiplicity && col < anti; ++k) {
      if (is_identity(W.ops(k).Rotation) && W.mag_ops(k).phase < 0.0f) {
        ++col;
        for (int i = 1; i <= 3; ++i) W.anti_translations(i, col) = W.ops(k).Translation(i);
      }
    }
  }

  // Inversion centre.  The listed operators alone miss a -1 at the origin
  // that is only a centred copy of a listed one (Ccca: -x+1/2,-y+1/2,-z
  // with C centring), so the whole list, centred copies included, is
  // searched; the position of an off-origin centre is taken from the
  // listed operators.
  W.centre_kind = 0;
  W.centre_position = Vec3f{};
  Vec3f last{};
  for (int k = 1; k <= W.multiplicity; ++k) {
    if (!is_minus_identity(W.ops(k).Rotation) || W.mag_ops(k).phase <= 0.0f) continue;
    if (k <= m) last = W.ops(k).Translation;
    if (W.centre_kind == 0) W.centre_kind = 1;
    const Vec3f t = modulo_lat_v(W.ops(k).Translation);
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) s += std::min(std::abs(t(i)), std::abs(1.0f - t(i)));
    if (s < 0.001f) {
      W.centre_kind = 2;
      break;
    }
  }
  W.reduced_op_count = m;
  if (W.centre_kind == 0) {
    set_text(W.centre_text, "Non-Centrosymmetric");
  } else if (W.centre_kind == 1) {
    set_text(W.centre_text, "Centrosymmetric, -1 not @the origin ");
    for (int i = 1; i <= 3; ++i) W.centre_position(i) = 0.5f * last(i);
  } else {
    set_text(W.centre_text, "Centrosymmetric, -1@the origin ");
    W.reduced_op_count = m / 2;
  }
  return true;
}

}  // namespace

namespace {
void build_magnetic_space_group(std::string_view Symb, std::string_view Setting, Magnetic_Space_Group_Type& Grp,
                                std::optional<std::string_view> Parent, std::optional<bool> Mcif,
                                std::optional<bool> Inverse_Setting);
}  // namespace

// The tables are kept after the call when Keep_Database is given, whatever
// its value, and freed otherwise (also after a failure).
void Set_Magnetic_Space_Group(std::string_view Symb, std::string_view Setting, Magnetic_Space_Group_Type& Grp,
                              std::optional<std::string_view> Parent, std::optional<bool> Mcif,
                              std::optional<bool> Keep_Database, std::optional<bool> Inverse_Setting) {
  build_magnetic_space_group(Symb, Setting, Grp, Parent, Mcif, Inverse_Setting);
  if (!Keep_Database.has_value()) Free_Magnetic_Database();
}

namespace {
void build_magnetic_space_group(std::string_view Symb, std::string_view Setting, Magnetic_Space_Group_Type& Grp,
                                std::optional<std::string_view> Parent, std::optional<bool> Mcif,
                                std::optional<bool> Inverse_Setting) {
  // Reset by assignment from a default record: the same values, the storage
  // of the caller's texts and arrays kept for the build.
  static const Magnetic_Space_Group_Type blank_group{};
  Grp = blank_group;
  init_err_magsymmetry();

  // The tables, unless a load kept by an earlier call is there; a failed
  // load is reported.
  if (!MagDatabase_Loaded) {
    Load_Magnetic_Database_Text();
    if (MagDatabase_Error_Flag || !MagDatabase_Loaded) {
      fail(" => Magnetic database not loaded: " + std::string(trimmed(MagDatabase_Error_Message)));
      return;
    }
  }

  int n = 0;
  if (read_integer(Symb, n)) {
    if (n < 1 || n > Magnetic_Group_Max) {
      char num[16];
      if (n >= -999 && n <= 9999)
        std::snprintf(num, sizeof num, "%4d", n);
      else
        std::snprintf(num, sizeof num, "****");
      fail(std::string(" => The number of the Shubnikov group: ") + num + " is illegal!");
      return;
    }
  } else {
    std::string_view want = Symb.substr(0, static_cast<size_t>(len_trim(Symb)));
    n = 0;
    for (int k = 1; k <= Magnetic_Group_Max && n == 0; ++k) {
      const Magnetic_Group_Entry_Type& e = Magnetic_Groups(k);
      if (want == e.bns_symbol.substr(0, static_cast<size_t>(len_trim(e.bns_symbol))) ||
          want == e.og_symbol.substr(0, static_cast<size_t>(len_trim(e.og_symbol))))
        n = k;
    }
    if (n == 0) {
      fail(" => The BNS symbol: " + std::string(want) + " is illegal! ");
      return;
    }
  }

  // The standard setting is built in the caller's record itself (reset
  // again on a failure), any other in a record of its own.
  std::string_view set = Setting.substr(0, static_cast<size_t>(len_trim(Setting)));
  const bool standard = set.empty() || set == "a,b,c;0,0,0";
  std::optional<Magnetic_Space_Group_Type> own;
  if (!standard) own.emplace();
  Magnetic_Space_Group_Type& W = standard ? Grp : *own;
  if (!build_from_entry(n, Mcif.value_or(false), W)) {
    if (standard) Grp = blank_group;
    return;
  }
  if (Parent.has_value()) {
    parent_from_text(*Parent, W);
  } else {
    const std::string& num = W.group_type == 4 ? W.og_number : W.bns_number;
    int p = 0;
    std::string_view nv = trimmed(num);
    std::from_chars(nv.data(), nv.data() + nv.size(), p);
    W.parent_number = p;
    parent_from_symbols(W);
  }

  if (standard) return;
  // Any other setting: the setting change of the module, its error kept.
  Magnetic_Setting_Change(set, W, Grp, Inverse_Setting);
}

}  // namespace

}  // namespace korv
