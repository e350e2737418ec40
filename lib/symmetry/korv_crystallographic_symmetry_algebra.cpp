/*
 * Composes, inverts, classifies and compares symmetry operators made of an integer rotation matrix
 * and a float translation. Comparison comes in two strengths: equal_symop takes translations as
 * they stand within a tolerance, while equiv_symop goes through lattice_trans and accepts a
 * difference by a centring or whole-cell vector. The letter forms pick fixed vectors or, for "Z",
 * the module's shared current list, so that answer changes with module state. sym_prod, mod_trans
 * and modulo_lat_v all reduce through reduced_component, which keeps their results consistent.
 */
#include "korv_crystallographic_symmetry_algebra.h"

#include <cmath>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

constexpr float op_tolerance = 0.0002f;  // translations of equal operators

// Fixed centring vectors of the letters A B C I R F; the thirds are the
// single-precision values nearest 1/3 and 2/3.
constexpr float third = 1.0f / 3.0f;
constexpr float two_thirds = 2.0f / 3.0f;
constexpr Vec3f vec_a{{0.0f, 0.5f, 0.5f}};
constexpr Vec3f vec_b{{0.5f, 0.0f, 0.5f}};
constexpr Vec3f vec_c{{0.5f, 0.5f, 0.0f}};
constexpr Vec3f vec_i{{0.5f, 0.5f, 0.5f}};
constexpr Vec3f vec_r1{{two_thirds, third, third}};
constexpr Vec3f vec_r2{{third, two_thirds, two_thirds}};

// Points at the constants above instead of copying them, so choosing a lattice allocates nothing.
// n counts the filled slots; n = 0 with current false means no centring, as for "P" or an unknown
// letter.
struct Centring_Set {
  const Vec3f* v[3] = {nullptr, nullptr, nullptr};
  int n = 0;
  bool current = false;  // "Z": the module's current list
};

// The centring vectors a lattice text selects (compared whole, trailing
// blanks ignored).
Centring_Set centring_of(std::string_view latt) {
  Centring_Set s;
  const std::string_view t = trimmed(latt);
  // Blank texts and texts of several letters leave the set empty, so "CC" behaves like "P".
  if (t.size() != 1) return s;
  switch (t[0]) {
    case 'A': case 'a': s.v[0] = &vec_a; s.n = 1; break;
    case 'B': case 'b': s.v[0] = &vec_b; s.n = 1; break;
    case 'C': case 'c': s.v[0] = &vec_c; s.n = 1; break;
    case 'I': case 'i': s.v[0] = &vec_i; s.n = 1; break;
    case 'R': case 'r': s.v[0] = &vec_r1; s.v[1] = &vec_r2; s.n = 2; break;
    case 'F': case 'f': s.v[0] = &vec_a; s.v[1] = &vec_b; s.v[2] = &vec_c; s.n = 3; break;
    case 'Z': s.current = true; break;
    default: break;
  }
  return s;
}

// L - v integral for the centring vector in column k of lt.
bool column_matches(const Vec3f& v, const Array2<float>& lt, int k) {
  const Vec3f d{{lt(1, k) - v(1), lt(2, k) - v(2), lt(3, k) - v(3)}};
  return zbelongv(d);
}

bool differs_by_centring(const Vec3f& v, const Array2<float>& lt, int num_latt) {
  // A list without three rows cannot supply a vector; it is read as no centring instead of being
  // indexed out of range.
  if (lt.rows() < 3) return false;
  const int n = std::min(num_latt, lt.cols());
  // Starts at 2 because column 1 is the null vector, a case the callers have already settled with
  // zbelongv.
  for (int k = 2; k <= n; ++k)
    if (column_matches(v, lt, k)) return true;
  return false;
}

bool same_rotation(const Mat3i& a, const Mat3i& b) { return a == b; }

Vec3f difference(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }

// One component reduced to the cell as modulo_lat (korv_math_general) does
// it: w - trunc(w) with w = u + 10 in single precision, in [0, 1) for u >=
// -10 and in (-1, 0] below; components within the float spacing at 10 of
// an integer are lost in the sum (2/3 + 1/3 = 0.99999994 gives 0).
float reduced_component(float u) {
  // For example -0.25 gives w = 9.75 and so 0.75, while -12.25 gives w = -2.25 and so -0.25,
  // because trunc cuts toward zero.
  const float w = u + 10.0f;
  return w - std::trunc(w);
}

}  // namespace

Vec3f modulo_lat_v(const Vec3f& u) {
  return Vec3f{{reduced_component(u(1)), reduced_component(u(2)), reduced_component(u(3))}};
}

Vec3f reduced_to_cell(const Vec3f& u) {
  Vec3f w = modulo_lat_v(u);
  for (int c = 1; c <= 3; ++c)
    if (w(c) > 0.9994f) w(c) = 0.0f;
  return w;
}

Vec3f applyso(const Sym_Oper_Type& Op, const Vec3f& v) {
  Vec3f x;
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += static_cast<float>(Op.Rotation(i, j)) * v(j);
    x(i) = s + Op.Translation(i);
  }
  return x;
}

bool equal_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2) {
  for (int i = 1; i <= 3; ++i)
    if (std::abs(Op1.Translation(i) - Op2.Translation(i)) > op_tolerance) return false;
  return same_rotation(Op1.Rotation, Op2.Rotation);
}

bool is_new_op(const Sym_Oper_Type& Op, int n, const Array1<Sym_Oper_Type>& List) {
  // n is the last index examined; with n = 0 on a list that starts at 1 the loop does not run and
  // the operator counts as new.
  const int m = std::min(n, List.ubound());
  for (int i = List.lbound(); i <= m; ++i)
    if (equal_symop(List(i), Op)) return false;
  return true;
}

bool lattice_trans(const Vec3f& v, std::string_view Latt) {
  // Whole-cell vectors are accepted before the lattice text is looked at, so they pass with any
  // text, even an unknown one.
  if (zbelongv(v)) return true;
  const Centring_Set s = centring_of(Latt);
  if (s.current) return differs_by_centring(v, Current_Latt_Vectors, std::min(Current_Num_Lat, Max_Latt_Vectors));
  // With "C" and v = (-0.5, 0.5, 1) the difference is (1, 0, -1), which is integral, so v need not
  // be reduced to the cell first.
  for (int k = 0; k < s.n; ++k)
    if (zbelongv(difference(*s.v[k], v))) return true;
  return false;
}

bool lattice_trans(const Vec3f& v, const Array2<float>& Latt_trans, int Num_Latt) {
  if (zbelongv(v)) return true;
  return differs_by_centring(v, Latt_trans, Num_Latt);
}

bool lattice_trans(const Vec3f& v, const Space_Group_Type& SpG) {
  return lattice_trans(v, SpG.Latt_trans, SpG.Num_Latt);
}

// For the fixed letters the order of Op1 and Op2 does not matter, since each set also holds the
// negatives of its vectors modulo the cell: minus (2/3, 1/3, 1/3) is equivalent to (1/3, 2/3,
// 2/3).
bool equiv_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, std::string_view Latt) {
  if (!lattice_trans(difference(Op1.Translation, Op2.Translation), Latt)) return false;
  return same_rotation(Op1.Rotation, Op2.Rotation);
}

bool equiv_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, const Array2<float>& Latt_trans, int Num_Latt) {
  if (!lattice_trans(difference(Op1.Translation, Op2.Translation), Latt_trans, Num_Latt)) return false;
  return same_rotation(Op1.Rotation, Op2.Rotation);
}

bool equiv_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, const Space_Group_Type& SpG) {
  return equiv_symop(Op1, Op2, SpG.Latt_trans, SpG.Num_Latt);
}

Sym_Oper_Type product_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2) {
  Sym_Oper_Type p;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      int s = 0;
      for (int k = 1; k <= 3; ++k) s += Op1.Rotation(i, k) * Op2.Rotation(k, j);
      p.Rotation(i, j) = s;
    }
    // Op2's translation is turned by Op1's rotation before Op1's own is added. With R1 = diag(-1,
    // 1, 1), t1 = (0.75, 0.5, 0.25) and t2 = (-0.25, 0.75, 1) the result is (1, 1.25, 1.25).
    float t = 0.0f;
    for (int k = 1; k <= 3; ++k) t += static_cast<float>(Op1.Rotation(i, k)) * Op2.Translation(k);
    p.Translation(i) = t + Op1.Translation(i);
  }
  return p;
}

Sym_Oper_Type sym_prod(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, std::optional<bool> ModLat) {
  Sym_Oper_Type p = product_symop(Op1, Op2);
  if (!ModLat.has_value() || *ModLat) p.Translation = modulo_lat_v(p.Translation);
  return p;
}

std::string sym_prod_st(std::string_view Text1, std::string_view Text2, std::optional<bool> ModLat) {
  Sym_Oper_Type op1, op2;
  read_xsym(Text1, 1, op1.Rotation, &op1.Translation);
  read_xsym(Text2, 1, op2.Rotation, &op2.Translation);
  const Sym_Oper_Type p = sym_prod(op1, op2, ModLat);
  // The width comes from Text1 alone, blanks included, so pad Text1 to leave room for a longer
  // product.
  std::string text = blank_text(Text1.size());
  get_symsymbi(p.Rotation, p.Translation, text);
  return text;
}

void mod_trans(int n, int ic, Array2<float>& Trans, int* Code) {
  const int m = std::min(n, Trans.cols());
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= Trans.rows(); ++i) Trans(i, j) = reduced_component(Trans(i, j));
  // Gives 2 for ic = 0 and 1 for ic = 1, whatever n and Trans hold.
  if (Code) *Code = 2 - ic;
}

void inverse_symm(const Mat3i& Rot, const Vec3f& Tr, Mat3i& InvRot, Vec3f& InvTr) {
  init_err_symm();
  // The outputs are cleared before Rot and Tr are read, so they must not be the same objects as
  // the inputs. Clearing here also makes the failure return leave zeros.
  InvRot = Mat3i{};
  InvTr = Vec3f{};
  Mat3f a, b;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) a(i, j) = static_cast<float>(Rot(i, j));
  int fail = 0;
  matrix_inverse(a, b, fail);
  if (fail != 0) {
    set_symm_error("Inversion Matrix Failed");
    return;
  }
  for (int i = 1; i <= 3; ++i) {
    float t = 0.0f;
    for (int j = 1; j <= 3; ++j) {
      // The float inverse may come out as 0.9999999 where 1 is meant; a plain cast would turn that
      // into 0.
      InvRot(i, j) = static_cast<int>(std::lround(b(i, j)));
      t += b(i, j) * Tr(j);
    }
    InvTr(i) = -t;
  }
}

// A proper rotation by an angle a has trace 1 + 2 cos a on any axes: 90 degrees gives 1, hence 4,
// and 120 degrees gives 0, hence 3. Only trace and determinant are examined, so Rot must already
// be a crystallographic rotation; a shear with determinant 1 and trace 3 also returns 1.
int axes_rotation(const Mat3i& Rot) {
  const int d = determ_a_i(Rot);
  const int t = Rot(1, 1) + Rot(2, 2) + Rot(3, 3);
  if (d == 1) {
    switch (t) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  // An improper operator is minus a proper rotation, so the traces change sign: the mirror diag(1,
  // 1, -1) has trace 1, the twofold's -1 negated, and gives -2.
  if (d == -1) {
    switch (t) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

bool spgr_equal(const Space_Group_Type& SpG1, const Space_Group_Type& SpG2) {
  // Empty groups equal nothing, not even each other.
  if (SpG1.Multiplicity == 0 || SpG2.Multiplicity == 0) return false;
  if (SpG1.Multiplicity != SpG2.Multiplicity) return false;
  // The texts are compared as sets, so the order in which the operators are listed does not
  // matter.
  return equal_sets_text(SpG1.SymopSymb, SpG1.Multiplicity, SpG2.SymopSymb, SpG2.Multiplicity);
}

namespace {
bool one_of(std::string_view text, std::string_view set) {
  const std::string_view t = trimmed(text);
  // Only the first character is looked up, so the length test is what rejects "12".
  return t.size() == 1 && set.find(t[0]) != std::string_view::npos;
}
}  // namespace

bool is_axis(std::string_view Text) { return one_of(Text, "123456"); }
bool is_plane(std::string_view Text) { return one_of(Text, "ABCDMN"); }
bool is_xyz(std::string_view Text) { return one_of(Text, "xXyYzZ"); }

bool is_digit(std::string_view Text) {
  // A substring of "0123456789"; a blank argument is no digit.
  const std::string_view t = trimmed(Text);
  // Searching for an empty text succeeds at position 0, so without this test a blank would pass as
  // a digit.
  if (t.empty()) return false;
  return std::string_view("0123456789").find(t) != std::string_view::npos;
}

}  // namespace korv
