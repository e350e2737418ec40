// korv_magnetic_symmetry, setting change: Magnetic_Setting_Change.
#include "korv_magnetic_symmetry_setting.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// Rewrites a magnetic space group in another cell and origin. The setting text becomes a matrix
// and an origin shift, and these, or their inverses, are applied first to the lattice translations
// and then to the operators. The new centrings fix how many operators are expected, so they must
// be complete before the operator list is built and checked against that number. The integer
// operators, anti-translations, inversion centre and symbol texts are then derived from the
// finished list. Failures are reported through the module's error flag and message, and the output
// group may then be partly filled.
constexpr int Max_Candidates = 192;

// Records the error without leaving the calling function, so a call has to be followed by a
// return.
void fail(std::string_view text) { set_error(MagSymmetry_Error_Flag, MagSymmetry_Error_Message, text); }

Mat3f mul(const Mat3f& a, const Mat3f& b) {
  Mat3f c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return c;
}

Vec3f apply(const Mat3f& a, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = a(i, 1) * v(1) + a(i, 2) * v(2) + a(i, 3) * v(3);
  return r;
}

Mat3f transpose(const Mat3f& a) {
  Mat3f t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
  return t;
}

// Copies through the flat storage e, so it relies on both matrix types ordering their nine entries
// alike.
Mat3f to_real(const Mat3i& a) {
  Mat3f r;
  for (size_t k = 0; k < 9; ++k) r.e[k] = static_cast<float>(a.e[k]);
  return r;
}

float abs_sum(const Vec3f& v) { return std::abs(v(1)) + std::abs(v(2)) + std::abs(v(3)); }
// Serves as a zero test for vectors already reduced modulo the lattice. With mixed signs the
// components could cancel, as in (1/2,-1/2,0).
float comp_sum(const Vec3f& v) { return v(1) + v(2) + v(3); }

// Stored setting text: X without trailing blanks, " -> det: ", the whole
// left-adjusted, then d in f8.4.
std::string labelled(std::string_view x, float d) {
  std::string head = std::string(x.substr(0, static_cast<size_t>(len_trim(x)))) + " -> det: ";
  head = adjustl(head);
  char num[32];
  // From 999.99995 upwards four decimals would round to 1000.0000, nine characters in an
  // eight-character field, so asterisks take its place.
  if (std::abs(d) < 999.99995f)
    std::snprintf(num, sizeof num, "%8.4f", static_cast<double>(d));
  else
    std::snprintf(num, sizeof num, "********");
  return head + num;
}

// Operator in floating point while the basis is being changed. The sign is +1 or -1 for time
// reversal and is kept apart from the rotation, so two operators that differ in it alone stay
// distinct.
struct Work_Op {
  Mat3f rot{};
  Vec3f tr{};
  int sign = 1;
};

// Translations compare modulo the lattice: 0.9999990 and 0 are the same.
bool same_op(const Work_Op& a, const Work_Op& b) {
  if (a.sign != b.sign || !equal_matrix_r(a.rot, b.rot, 3)) return false;
  for (int i = 1; i <= 3; ++i) {
    const float d = a.tr(i) - b.tr(i);
    if (std::abs(d - std::round(d)) > epsg) return false;
  }
  return true;
}

// Reduced to [0, 1), a value within epsg below 1 taken as 0.
Vec3f reduced(const Vec3f& t) {
  Vec3f r = modulo_lat_v(t);
  for (int i = 1; i <= 3; ++i)
    if (r(i) > 1.0f - epsg) r(i) = 0.0f;
  return r;
}

// Appends op unless the list already holds it (compared from the last);
// false when a new operator would exceed the capacity.
bool add_op(std::vector<Work_Op>& list, const Work_Op& op, size_t cap) {
  for (size_t k = list.size(); k-- > 0;)
    if (same_op(list[k], op)) return true;
  // Tested after the duplicate search, so a repeated operator still succeeds on a full list. Cells
  // that shrink need this, because several old operators then fall on one new operator.
  if (list.size() >= cap) return false;
  list.push_back(op);
  return true;
}

// The two symbol texts of an operator: "(xyz;uvw)" or, in the magnetic CIF
// form, "xyz mxyz +1".
void operator_texts(const Mat3i& R, const Mat3i& M, const Vec3f& t, bool mcif, std::string& xyz, std::string& uvw) {
  std::string s = blank_text(132);
  if (mcif) {
    get_shubnikov_operator_symbol(R, M, t, s, true);
    std::string_view v = trimmed(s);
    const size_t p = v.find(' ');
    // Keeps the first two blank-separated words and drops the time-reversal sign that follows
    // them.
    set_text(xyz, v.substr(0, p));
    std::string_view rest = p == std::string_view::npos ? std::string_view() : v.substr(p + 1);
    set_text(uvw, rest.substr(0, rest.find(' ')));
    return;
  }
  get_shubnikov_operator_symbol(R, M, t, s);
  const int open = text_index(s, "(");
  const int semi = text_index(s, ";");
  const int l = len_trim(s);
  // Cuts out the parts between the delimiters: in (x,y,z;u,v,w) the semicolon is character 7 and
  // the length 13, so characters 2 to 6 and 8 to 12 are kept.
  set_text(xyz, slice(s, open + 1, semi - 1));
  set_text(uvw, slice(s, semi + 1, l - 1));
}

bool is_identity_i(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

bool is_minus_identity_i(const Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? -1 : 0)) return false;
  return true;
}

// Rounds to nearest, where a plain cast would turn 0.99999 into 0.
int nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace

void Magnetic_Setting_Change(std::string_view Setting, const Magnetic_Space_Group_Type& Grp_In,
                             Magnetic_Space_Group_Type& Grp_Out, std::optional<bool> Inverse_Setting) {
  // The output is cleared before the input is read, so Grp_In and Grp_Out must be different
  // objects.
  Grp_Out = Magnetic_Space_Group_Type{};
  init_err_magsymmetry();
  const bool inverse = Inverse_Setting.value_or(false);

  // The transformation: rows of M are the new basis vectors, p the origin.
  if (len_trim(Setting) == 0) {
    fail(" => The string containing the setting change is empty!");
    return;
  }
  Mat3f M{};
  Vec3f p{};
  // A text without origin part (2a,b,c) keeps the origin.
  const std::string text = Setting.find(';') == std::string_view::npos
                               ? std::string(trimmed(Setting)) + ";0,0,0"
                               : std::string(Setting);
  get_transf(text, M, p);
  if (String_Error_Flag) {
    fail(trimmed(String_Error_Message));
    return;
  }
  const float detM = determ_a_r(M);
  if (detM < 0.0f) {
    fail(" => The transformation matrix should have a positive determinant!");
    return;
  }
  // The rows of M are basis vectors, while coordinates are columns, so they transform with the
  // transpose: x = P x' + p, and back x' = Pinv (x - p).
  const Mat3f P = transpose(M);
  Mat3f Pinv{};
  int ierr = 0;
  matrix_inverse(P, Pinv, ierr);
  if (ierr != 0) {
    fail(" => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!");
    return;
  }
  Mat3f Minv{};
  // Needed for the inverse text alone, which lists basis vectors by rows as the setting does. P
  // has already been inverted at this point, so ierr is not looked at again.
  matrix_inverse(M, Minv, ierr);

  // Texts of both directions, with their determinants.
  Vec3f back_origin = apply(Pinv, p);
  for (int i = 1; i <= 3; ++i) back_origin(i) = -back_origin(i);
  std::string inv_text = blank_text(80);
  get_symb_from_mat(Minv, inv_text, "abc");
  std::string origin_text = blank_text(80);
  frac_trans_2dig(back_origin, origin_text);
  std::string_view o = trimmed(origin_text);
  // The origin is joined after a semicolon without parentheses, so a surrounding pair is removed.
  if (!o.empty() && o.front() == '(') o.remove_prefix(1);
  if (!o.empty() && o.back() == ')') o.remove_suffix(1);
  const std::string inverse_text = std::string(trimmed(inv_text)) + ";" + std::string(o);
  // From here on Q, Qinv, q and D describe the direction really applied. For 2a,b,c D is 2, and
  // with the inverse requested it is 1/2.
  Mat3f Q = P, Qinv = Pinv;
  Vec3f q = p;
  float D = detM;
  if (!inverse) {
    set_text(Grp_Out.from_standard, labelled(Setting, detM));
    set_text(Grp_Out.to_standard, labelled(inverse_text, 1.0f / detM));
  } else {
    set_text(Grp_Out.to_standard, labelled(Setting, detM));
    set_text(Grp_Out.from_standard, labelled(inverse_text, 1.0f / detM));
    Q = Pinv;
    Qinv = P;
    q = back_origin;
    D = 1.0f / detM;
  }

  // A new cell holds between 1/192 and 192 lattice points: 1000000a,b,c is
  // no cell change (and its lattice search would never end).
  if (!cell_change_determinant_in_range(D, std::max(Grp_In.centring_count, 1))) {
    char num[32];
    std::snprintf(num, sizeof num, "%.6g", static_cast<double>(D));
    fail(" => Wrong setting! The determinant of the change of cell is out of range (" + std::string(num) +
         ", at most " + std::to_string(Max_Candidates) + " lattice points per cell): " + std::string(trimmed(Setting)));
    return;
  }

  // Candidate centrings of the new cell: the old centrings, the old unit
  // translations and, for a larger cell, the lattice points inside it.
  Array2<float> cand(3, Max_Candidates, 0.0f);
  int nc = 0;
  auto push = [&](const Vec3f& v) {
    if (nc >= Max_Candidates) return false;
    ++nc;
    for (int i = 1; i <= 3; ++i) cand(i, nc) = v(i);
    return true;
  };
  bool overflow = false;
  // Starts at 2 because column 1 is the zero translation. The origin shift does not enter, since W
  // q - q vanishes for a pure translation.
  for (int L = 2; L <= Grp_In.centring_count; ++L) {
    Vec3f t{};
    for (int i = 1; i <= 3; ++i) t(i) = Grp_In.centring_vectors(i, L);
    Vec3f v = modulo_lat_v(apply(Qinv, t));
    if (comp_sum(v) >= 0.0002f && !push(v)) overflow = true;
  }
  // Column c of Qinv is the old unit translation c in the new basis. For 2a,b,c these are
  // (1/2,0,0), (0,1,0) and (0,0,1); the last two reduce to zero and are dropped, the first becomes
  // a centring.
  for (int c = 1; c <= 3; ++c) {
    Vec3f v{};
    for (int i = 1; i <= 3; ++i) v(i) = Qinv(i, c);
    v = modulo_lat_v(v);
    if (comp_sum(v) >= 0.0002f && !push(v)) overflow = true;
  }
  if (!overflow && D > 1.0f && !add_new_cell_lattice_points(Qinv, D, cand, nc)) overflow = true;
  if (overflow) {
    fail(" => Too many centring translations in the new setting (more than 192)");
    return;
  }

  set_text(Grp_Out.point_group_symbol, Grp_In.point_group_symbol);
  // The number of operators per cell scales with the cell volume: 8 operators give 16 for D = 2
  // and 4 for D = 1/2.
  Grp_Out.multiplicity = nint(D * static_cast<float>(Grp_In.multiplicity));

  std::string letter = blank_text(1);
  // Candidates were pushed without comparing them with one another, so the centring count is read
  // from nc after this call and not before.
  get_centring_vectors(nc, cand, letter);
  latsym(letter, nc, &cand);
  set_text(Grp_Out.lattice_type, letter);
  set_text(Grp_Out.lattice_symbol, letter);
  Grp_Out.centring_count = nc + 1;
  // One column more than nc: the first stays zero as the identity translation, and the vectors
  // found start at column 2.
  Grp_Out.centring_vectors = Array2<float>(3, nc + 1, 0.0f);
  for (int L = 1; L <= nc; ++L)
    for (int i = 1; i <= 3; ++i) Grp_Out.centring_vectors(i, L + 1) = cand(i, L);

  // The transformed operators, then their copies by every centring of the
  // new cell (copies already present are not repeated).
  const size_t cap = static_cast<size_t>(std::max(Grp_Out.multiplicity, 0));
  std::vector<Work_Op> list;
  list.reserve(cap);
  bool ok = Grp_In.multiplicity >= 1 && cap >= 1;
  if (ok) {
    Work_Op first;
    // Operator 1 is copied without transformation, which relies on it being the identity, as that
    // is unchanged by a new basis or origin.
    first.rot = to_real(Grp_In.ops(1).Rotation);
    first.tr = Grp_In.ops(1).Translation;
    first.sign = nint(Grp_In.mag_ops(1).phase) < 0 ? -1 : 1;
    list.push_back(first);
  }
  for (int k = 2; ok && k <= Grp_In.multiplicity; ++k) {
    const Mat3f W = to_real(Grp_In.ops(k).Rotation);
    Work_Op op;
    // Change of basis for the rotation, W' = Qinv W Q. The product stays in floating point so that
    // the test below can see a non-integral result.
    op.rot = mul(mul(Qinv, W), Q);
    // A basis that is no basis of the group's lattice gives rotations that
    // are not integral; rounding them would give another group.
    for (float v : op.rot.e)
      if (std::abs(v - std::round(v)) > 1.0e-3f) {
        fail(" => Wrong setting! The rotations are not integral in the new basis: " +
             std::string(trimmed(Setting)));
        return;
      }
    Vec3f wq = apply(W, q);
    Vec3f s{};
    // Shifting the origin by q adds W q - q to the translation before the change of basis. An
    // inversion at the old origin with q = (1/4,0,0) gets (-1/2,0,0), which reduces to (1/2,0,0)
    // if the axes are unchanged.
    for (int i = 1; i <= 3; ++i) s(i) = Grp_In.ops(k).Translation(i) + wq(i) - q(i);
    op.tr = reduced(apply(Qinv, s));
    op.sign = nint(Grp_In.mag_ops(k).phase) < 0 ? -1 : 1;
    ok = add_op(list, op, cap);
  }
  // Fixed before the list grows, so that the copies are made from the transformed operators and
  // not from earlier copies. With 2a,b,c and 8 operators, the centring (1/2,0,0) adds 8 more and
  // reaches the expected 16.
  const size_t base = list.size();
  for (int L = 2; ok && L <= Grp_Out.centring_count; ++L) {
    for (size_t k = 0; ok && k < base; ++k) {
      Work_Op op = list[k];
      Vec3f t{};
      for (int i = 1; i <= 3; ++i) t(i) = op.tr(i) + Grp_Out.centring_vectors(i, L);
      op.tr = reduced(t);
      ok = add_op(list, op, cap);
    }
  }
  // Catches both directions: ok is false when a new operator found no room, and a short list means
  // that operators or centrings did not yield the expected number.
  if (!ok || list.size() != cap) {
    fail(" => Error! The total multiplicity has not been recovered");
    return;
  }

  const int mult = Grp_Out.multiplicity;
  Grp_Out.ops = Array1<Sym_Oper_Type>(mult);
  Grp_Out.mag_ops = Array1<Magnetic_Oper_Type>(mult);
  Grp_Out.op_symbols = Array1<std::string>(mult, blank_text(40));
  Grp_Out.mag_op_symbols = Array1<std::string>(mult, blank_text(40));
  std::vector<Vec3f> anti;
  for (int i = 1; i <= mult; ++i) {
    const Work_Op& w = list[static_cast<size_t>(i - 1)];
    Mat3i R;
    for (size_t k = 0; k < 9; ++k) R.e[k] = nint(w.rot.e[k]);
    Grp_Out.ops(i).Rotation = R;
    Grp_Out.ops(i).Translation = w.tr;
    // Magnetic moments are axial vectors, so their matrix is the rotation times its determinant
    // and the time-reversal sign. A mirror diag(-1,1,1) without time reversal acts on moments as
    // diag(1,-1,-1).
    const int d = nint(determ_a_r(w.rot));
    Mat3i MR = R;
    for (int& v : MR.e) v *= d * w.sign;
    Grp_Out.mag_ops(i).rotation = MR;
    Grp_Out.mag_ops(i).phase = static_cast<float>(w.sign);
    // 1' and its centred copies in a grey group are no anti-translations.
    if (is_identity_i(R) && w.sign == -1 && Grp_In.group_type != 2) anti.push_back(w.tr);
  }
  Grp_Out.anti_translation_count = static_cast<int>(anti.size());
  Grp_Out.anti_translations = Array2<float>(3, Grp_Out.anti_translation_count, 0.0f);
  for (int c = 1; c <= Grp_Out.anti_translation_count; ++c)
    for (int i = 1; i <= 3; ++i) Grp_Out.anti_translations(i, c) = anti[static_cast<size_t>(c - 1)](i);

  // Header fields carried over.
  Grp_Out.shubnikov_number = Grp_In.shubnikov_number;
  set_text(Grp_Out.bns_number, Grp_In.bns_number);
  set_text(Grp_Out.og_number, Grp_In.og_number);
  set_text(Grp_Out.bns_symbol, Grp_In.bns_symbol);
  set_text(Grp_Out.og_symbol, Grp_In.og_symbol);
  Grp_Out.group_type = Grp_In.group_type;
  Grp_Out.parent_number = Grp_In.parent_number;
  set_text(Grp_Out.parent_symbol, Grp_In.parent_symbol);
  set_text(Grp_Out.crystal_system, Grp_In.crystal_system);
  Grp_Out.mcif_symbols = Grp_In.mcif_symbols;
  Grp_Out.standard_setting = false;

  // Inversion centre of the new list.
  Grp_Out.centre_kind = 0;
  Vec3f last{};
  for (int i = 1; i <= mult; ++i) {
    // An inversion combined with time reversal does not count as a centre here.
    if (!is_minus_identity_i(Grp_Out.ops(i).Rotation) || Grp_Out.mag_ops(i).phase <= 0.0f) continue;
    // A centre at the origin wins and ends the search; otherwise the last inversion found supplies
    // the position.
    if (abs_sum(Grp_Out.ops(i).Translation) < 0.001f) {
      Grp_Out.centre_kind = 2;
      break;
    }
    Grp_Out.centre_kind = 1;
    last = Grp_Out.ops(i).Translation;
  }
  if (Grp_Out.centre_kind == 0) {
    set_text(Grp_Out.centre_text, "Non-Centrosymmetric");
  } else if (Grp_Out.centre_kind == 1) {
    set_text(Grp_Out.centre_text, "Centrosymmetric, -1 not @the origin ");
    // The operator -x + t leaves x = t/2 fixed, so a translation (1/2,0,0) puts the centre at
    // (1/4,0,0).
    for (int i = 1; i <= 3; ++i) Grp_Out.centre_position(i) = 0.5f * last(i);
  } else {
    set_text(Grp_Out.centre_text, "Centrosymmetric, -1@the origin ");
  }
  // The count leaves out the inverted half when the centre is at the origin. It is doubled to undo
  // this for the input and halved again if the new setting qualifies: 4 becomes 8 when the centre
  // moves off the origin.
  int reduced = Grp_In.reduced_op_count;
  if (Grp_In.centre_kind == 2) reduced *= 2;
  if (Grp_Out.centre_kind == 2) reduced /= 2;
  Grp_Out.reduced_op_count = reduced;

  for (int i = 1; i <= mult; ++i)
    operator_texts(Grp_Out.ops(i).Rotation, Grp_Out.mag_ops(i).rotation, Grp_Out.ops(i).Translation,
                   Grp_In.mcif_symbols, Grp_Out.op_symbols(i), Grp_Out.mag_op_symbols(i));
}

}  // namespace korv
