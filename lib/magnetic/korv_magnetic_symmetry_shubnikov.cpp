// korv_magnetic_symmetry, Shubnikov group from operators:
// Set_Shubnikov_Group_From_Operators, Is_Listed_Translation.
#include "korv_magnetic_symmetry_shubnikov.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {

namespace {

constexpr int Max_Translations = 192;

void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

const Mat3i Identity = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
const Mat3i Minus_Identity = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});

float abs_sum(const Vec3f& v) { return std::abs(v(1)) + std::abs(v(2)) + std::abs(v(3)); }
bool at_origin(const Vec3f& t) { return abs_sum(t) < 0.0001f; }

Mat3i negated(const Mat3i& r) {
  Mat3i m = r;
  for (int& v : m.e) v = -v;
  return m;
}

Vec3f negated(const Vec3f& t) {
  Vec3f v = t;
  for (int i = 1; i <= 3; ++i) v(i) = -v(i);
  return v;
}

// Rounded time inversion, halves away from zero.
int sign_of(float phase) { return static_cast<int>(std::lround(phase)); }

// Count in a field of w columns, asterisks when it does not fit.
std::string count_text(int n, int w) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

struct Op {
  Sym_Oper_Type op;
  Magnetic_Oper_Type mag;
  std::string xyz, uvw;
};

Op get(const Magnetic_Space_Group_Type& g, int k) { return {g.ops(k), g.mag_ops(k), g.op_symbols(k), g.mag_op_symbols(k)}; }
void put(Magnetic_Space_Group_Type& g, int k, const Op& o) {
  g.ops(k) = o.op;
  g.mag_ops(k) = o.mag;
  g.op_symbols(k) = o.xyz;
  g.mag_op_symbols(k) = o.uvw;
}

// Moves operator k to place p as the canonical operator c.
void move_to(Magnetic_Space_Group_Type& g, int k, int p, const Op& c) {
  if (k != p) put(g, k, get(g, p));
  put(g, p, c);
}

Op canonical(const Mat3i& r, const Mat3i& m, float phase, const char* xyz, const char* uvw) {
  Op o;
  o.op.Rotation = r;
  o.op.Translation = Vec3f{};
  o.mag.rotation = m;
  o.mag.phase = phase;
  o.xyz = fixed_text(xyz, 40);
  o.uvw = fixed_text(uvw, 40);
  return o;
}

// What the reduction learns about the list.
struct Reduction {
  std::vector<bool> marked;  // operators left out of the reduced set
  Array2<float> cen = Array2<float>(3, Max_Translations, 0.0f);  // centrings
  Array2<float> ant = Array2<float>(3, Max_Translations, 0.0f);  // anti-centrings
  int Nc = 0, Na = 0;
  int f = 1;          // 2 with -1 at the origin
  int g = 0;          // an inversion (the one at the origin when there is one), 0 without
  Vec3f tg{};         // its translation
};

// The four lists hold the multiplicity; symbols in fields of 40.
bool lists_hold_multiplicity(Magnetic_Space_Group_Type& Grp) {
  const int M = Grp.multiplicity;
  if (M < 1 || Grp.ops.size() < M || Grp.mag_ops.size() < M || Grp.op_symbols.size() < M ||
      Grp.mag_op_symbols.size() < M) {
    init_err_magsymmetry();
    fail(M < 1 ? "The identity operator is not provided in the mCIF file"
               : " => The operator lists hold fewer entries than the multiplicity");
    return false;
  }
  for (int k = 1; k <= M; ++k) {
    Grp.op_symbols(k) = fixed_text(Grp.op_symbols(k), 40);
    Grp.mag_op_symbols(k) = fixed_text(Grp.mag_op_symbols(k), 40);
  }
  return true;
}

// Operators in order of the size of their translations.
void sort_by_translation(Magnetic_Space_Group_Type& Grp) {
  const int M = Grp.multiplicity;
  Array1<float> key(M);
  for (int k = 1; k <= M; ++k) key(k) = abs_sum(Grp.ops(k).Translation);
  Array1<int> perm(M);
  for (int k = 1; k <= M; ++k) perm(k) = k;
  sort_r(key, M, perm);
  std::vector<Op> old;
  for (int k = 1; k <= M; ++k) old.push_back(get(Grp, k));
  for (int k = 1; k <= M; ++k) put(Grp, k, old[static_cast<size_t>(perm(k) - 1)]);
}

// Identity first: rotation I at the origin without time inversion (1' is no
// identity).  False when there is none.
bool identity_first(Magnetic_Space_Group_Type& Grp) {
  const int M = Grp.multiplicity;
  auto is_identity = [&](int k) {
    return equal_matrix_i(Grp.ops(k).Rotation, Identity, 3) && at_origin(Grp.ops(k).Translation) &&
           sign_of(Grp.mag_ops(k).phase) == 1;
  };
  if (is_identity(1)) return true;
  int k = 0;
  for (int j = 2; j <= M && k == 0; ++j)
    if (is_identity(j)) k = j;
  if (k == 0) {
    fail("The identity operator is not provided in the mCIF file");
    return false;
  }
  move_to(Grp, k, 1, canonical(Identity, Identity, 1.0f, "x,y,z", "mx,my,mz"));
  return true;
}

// The first inversion at the origin, when primed, goes to place 2.
void primed_inversion_second(Magnetic_Space_Group_Type& Grp) {
  for (int k = 2; k <= Grp.multiplicity; ++k) {
    if (!equal_matrix_i(Grp.ops(k).Rotation, Minus_Identity, 3) || !at_origin(Grp.ops(k).Translation)) continue;
    if (Grp.mag_ops(k).phase < 0.0f)
      move_to(Grp, k, 2, canonical(Minus_Identity, Minus_Identity, -1.0f, "-x,-y,-z", "-mx,-my,-mz"));
    break;
  }
}

// Classification of the pure translations into centrings and
// anti-centrings; 1' is the anti-translation (0,0,0).  False when the lists
// overflow.
bool classify_translations(Magnetic_Space_Group_Type& Grp, Reduction& R) {
  const int M = Grp.multiplicity;
  for (int k = 2; k <= M; ++k) {
    const int s = sign_of(Grp.mag_ops(k).phase);
    if (s < 0) Grp.group_type = 3;
    if (!equal_matrix_i(Grp.ops(k).Rotation, Identity, 3)) continue;
    R.marked[static_cast<size_t>(k)] = true;
    const Vec3f& t = Grp.ops(k).Translation;
    const bool room = s == 1 ? R.Nc < Max_Translations : R.Na < Max_Translations;
    if (!room) {
      fail(" => More than 192 centring or anti-centring translations in the operator list");
      return false;
    }
    Array2<float>& list = s == 1 ? R.cen : R.ant;
    const int col = s == 1 ? ++R.Nc : ++R.Na;
    for (int i = 1; i <= 3; ++i) list(i, col) = t(i);
  }
  return true;
}

// Group type, centring vectors and anti-translations of the group.
void set_lattice_fields(Magnetic_Space_Group_Type& Grp, const Reduction& R) {
  Grp.centring_count = R.Nc + 1;
  Grp.centring_vectors = Array2<float>(3, R.Nc + 1, 0.0f);
  for (int c = 1; c <= R.Nc; ++c)
    for (int i = 1; i <= 3; ++i) Grp.centring_vectors(i, c + 1) = R.cen(i, c);
  if (R.Na > 0) {
    Grp.group_type = 4;
    Grp.anti_translation_count = R.Na;
    Grp.anti_translations = Array2<float>(3, R.Na, 0.0f);
    for (int c = 1; c <= R.Na; ++c)
      for (int i = 1; i <= 3; ++i) Grp.anti_translations(i, c) = R.ant(i, c);
  }
}

// True when t - t_g is, up to a lattice translation, one of the listed
// anti-translations themselves (not merely a lattice vector).
bool centre_times_anti_translation(const Vec3f& t, const Reduction& R) {
  for (int k = 1; k <= R.Na; ++k) {
    Vec3f d;
    for (int i = 1; i <= 3; ++i) d(i) = R.ant(i, k) - (t(i) - R.tg(i));
    if (zbelongv(d)) return true;
  }
  return false;
}

// Inversions and primed inversions: the centre (an inversion at the origin
// is left out of the reduced set), and primed inversions that are a listed
// translation away from one at the origin.
void find_inversions(const Magnetic_Space_Group_Type& Grp, Reduction& R) {
  std::vector<int> inv, pinv;
  for (int k = 2; k <= Grp.multiplicity; ++k) {
    if (!equal_matrix_i(Grp.ops(k).Rotation, Minus_Identity, 3)) continue;
    (sign_of(Grp.mag_ops(k).phase) == 1 ? inv : pinv).push_back(k);
  }
  R.g = inv.empty() ? 0 : inv.front();
  for (int k : inv)
    if (at_origin(Grp.ops(k).Translation)) {
      R.f = 2;
      R.marked[static_cast<size_t>(k)] = true;
      R.g = k;
      break;
    }
  int pos = 0;
  R.tg = R.g != 0 ? Grp.ops(R.g).Translation : Vec3f{};
  for (int k : pinv) {
    const Vec3f& t = Grp.ops(k).Translation;
    if (abs_sum(t) < 0.0001f) {
      // -1' at the origin of a centric group with 1' (a grey group) is the
      // centre times the anti-translation, left out of the reduced set; the
      // pair search below never reaches it once it stands at place 2.
      if (R.f == 2 && centre_times_anti_translation(t, R)) R.marked[static_cast<size_t>(k)] = true;
      continue;
    }
    if (Is_Listed_Translation(t, R.cen, R.Nc, pos) || Is_Listed_Translation(t, R.ant, R.Na, pos))
      R.marked[static_cast<size_t>(k)] = true;
  }
}

// Operators equal to an earlier one up to a listed translation, or to its
// inversion partner, are left out of the reduced set.
void mark_equivalents(const Magnetic_Space_Group_Type& Grp, Reduction& R) {
  const int M = Grp.multiplicity;
  if (M < 3) return;
  int pos = 0;
  for (int i = 2; i <= M - 1; ++i)
    for (int j = i + 1; j <= M; ++j) {
      if (R.marked[static_cast<size_t>(j)]) continue;
      const Sym_Oper_Type& oi = Grp.ops(i);
      const Sym_Oper_Type& oj = Grp.ops(j);
      Vec3f d;
      for (int c = 1; c <= 3; ++c) d(c) = oj.Translation(c) - oi.Translation(c);
      if (equal_matrix_i(oj.Rotation, oi.Rotation, 3) &&
          (Is_Listed_Translation(d, R.cen, R.Nc, pos) || Is_Listed_Translation(d, R.ant, R.Na, pos))) {
        R.marked[static_cast<size_t>(j)] = true;
        continue;
      }
      if (R.f == 2 && equal_matrix_i(oj.Rotation, negated(oi.Rotation), 3)) {
        Vec3f u;
        for (int c = 1; c <= 3; ++c) u(c) = R.tg(c) - oj.Translation(c) - oi.Translation(c);
        const bool same = sign_of(Grp.mag_ops(j).phase) == sign_of(Grp.mag_ops(i).phase);
        if (same ? Is_Listed_Translation(u, R.cen, R.Nc, pos) : Is_Listed_Translation(u, R.ant, R.Na, pos))
          R.marked[static_cast<size_t>(j)] = true;
      }
    }
}

// The unmarked operators, when they and the translations found give back
// the multiplicity, become the reduced set at the head of the lists; false
// (with the warning) when they do not.
bool keep_reduced_set(Magnetic_Space_Group_Type& Grp, const Reduction& R) {
  const int M = Grp.multiplicity;
  int l = 0;
  for (int k = 1; k <= M; ++k)
    if (!R.marked[static_cast<size_t>(k)]) ++l;
  const int D = l * (R.Na + R.Nc + 1) * R.f;
  if (D != M) {
    fail(" Warning! Multip=" + count_text(M, 4) + " Calculated Multip: " + count_text(D, 4));
    return false;
  }
  std::vector<Op> keep;
  for (int k = 1; k <= M; ++k)
    if (!R.marked[static_cast<size_t>(k)]) keep.push_back(get(Grp, k));
  for (int k = 1; k <= l; ++k) {
    Grp.ops(k) = keep[static_cast<size_t>(k - 1)].op;
    Grp.mag_ops(k) = keep[static_cast<size_t>(k - 1)].mag;
  }
  Grp.reduced_op_count = l;
  return true;
}

// Centre in the numbering of plain space groups; with -1 at the origin the
// inversion partners follow the reduced set.  Returns the number of
// operators listed so far.
int set_centre(Magnetic_Space_Group_Type& Grp, const Reduction& R) {
  const int l = Grp.reduced_op_count;
  if (R.f == 2) {
    Grp.centre_kind = 2;
    set_text(Grp.centre_text, "Centric (-1 at origin)");
    for (int k = 1; k <= l; ++k) {
      Grp.ops(l + k).Rotation = negated(Grp.ops(k).Rotation);
      Grp.ops(l + k).Translation = modulo_lat_v(negated(Grp.ops(k).Translation));
      Grp.mag_ops(l + k) = Grp.mag_ops(k);
    }
    return 2 * l;
  }
  if (R.g != 0) {
    Grp.centre_kind = 0;
    set_text(Grp.centre_text, "Centric (-1 not at origin)");
    for (int i = 1; i <= 3; ++i) Grp.centre_position(i) = 0.5f * R.tg(i);
  } else {
    Grp.centre_kind = 1;
    set_text(Grp.centre_text, "Acentric");
  }
  return l;
}

// Expansion of the first o operators: anti-translated copies, then centred
// copies of the first o.
// False (with the message) when the multiplicity is not recovered.
bool expand(Magnetic_Space_Group_Type& Grp, int o) {
  const int M = Grp.multiplicity;
  int n = o;
  auto add = [&](const Sym_Oper_Type& op, const Magnetic_Oper_Type& mag) {
    if (n >= M) return false;
    ++n;
    Grp.ops(n) = op;
    Grp.mag_ops(n) = mag;
    return true;
  };
  bool room = true;
  for (int a = 1; room && a <= Grp.anti_translation_count; ++a)
    for (int k = 1; room && k <= o; ++k) {
      Sym_Oper_Type op = Grp.ops(k);
      Vec3f t;
      for (int i = 1; i <= 3; ++i) t(i) = Grp.anti_translations(i, a) + op.Translation(i);
      op.Translation = modulo_lat_v(t);
      Magnetic_Oper_Type mag = Grp.mag_ops(k);
      mag.rotation = negated(mag.rotation);
      mag.phase = -mag.phase;
      room = add(op, mag);
    }
  for (int c = 2; room && c <= Grp.centring_count; ++c)
    for (int k = 1; room && k <= o; ++k) {
      Sym_Oper_Type op = Grp.ops(k);
      Vec3f t;
      for (int i = 1; i <= 3; ++i) t(i) = Grp.centring_vectors(i, c) + op.Translation(i);
      op.Translation = modulo_lat_v(t);
      room = add(op, Grp.mag_ops(k));
    }
  if (!room || n != M) {
    // ng is the count the expansion reaches; no operator is stored beyond M.
    const long long reach =
        static_cast<long long>(o) * (1 + Grp.anti_translation_count + std::max(Grp.centring_count - 1, 0));
    fail(" => Problem! the multiplicity " + count_text(M, 3) + " has not been recovered, value of ng=" +
         count_text(static_cast<int>(std::min<long long>(reach, std::numeric_limits<int>::max())), 3));
    return false;
  }
  return true;
}

// Symbols in the mx,my,mz form.
void write_symbols(Magnetic_Space_Group_Type& Grp) {
  for (int k = 1; k <= Grp.multiplicity; ++k) {
    std::string s = blank_text(80);
    get_shubnikov_operator_symbol(Grp.ops(k).Rotation, Grp.mag_ops(k).rotation, Grp.ops(k).Translation, s, true);
    std::string_view v = trimmed(s);
    const size_t b = v.find(' ');
    set_text(Grp.op_symbols(k), v.substr(0, b));
    std::string rest = b == std::string_view::npos ? std::string() : adjustl(v.substr(b));
    set_text(Grp.mag_op_symbols(k), std::string_view(rest).substr(0, rest.find(' ')));
  }
}

}  // namespace

bool Is_Listed_Translation(const Vec3f& U, const Array2<float>& List, int N, int& Pos) {
  Pos = 0;
  if (zbelongv(U)) return true;
  const int n = std::min(N, List.extent(2));
  for (int k = 1; k <= n; ++k) {
    Vec3f d;
    for (int i = 1; i <= 3; ++i) d(i) = List(i, k) - U(i);
    if (zbelongv(d)) {
      Pos = k;
      return true;
    }
  }
  return false;
}

void Set_Shubnikov_Group_From_Operators(Magnetic_Space_Group_Type& Grp) {
  if (!lists_hold_multiplicity(Grp)) return;
  Reduction R;
  R.marked.assign(static_cast<size_t>(Grp.multiplicity) + 1, false);
  Grp.group_type = 1;
  sort_by_translation(Grp);
  if (!identity_first(Grp)) return;
  primed_inversion_second(Grp);
  MagSymmetry_Error_Flag = false;

  if (!classify_translations(Grp, R)) return;
  set_lattice_fields(Grp, R);
  find_inversions(Grp, R);
  mark_equivalents(Grp, R);
  if (!keep_reduced_set(Grp, R)) return;
  const int o = set_centre(Grp, R);
  if (!expand(Grp, o)) return;
  write_symbols(Grp);
}

}  // namespace korv
