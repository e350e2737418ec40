/*
 * Builds a magnetic space group from the operators and magnetic matrices listed in a phase, then
 * tries to name it. Each matrix is reduced to a time reversal sign, the list is completed with the
 * inversion and the lattice centrings, and the korv library classifies the result. Naming finds
 * the parent group and tries primed symbols until one gives the same operators. The database
 * lookup is a separate step that needs the symbol and parent number left by the naming. The
 * library reports through a shared error flag, so it is cleared before each call whose outcome is
 * read.
 */
#include "refine_listed_magnetic_group.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_identify.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_rottables.h"
#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry.h"
#include "korv_os.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_magnetic_group_index_data.h"

namespace refine {

namespace {

// An operator as rotation, translation in fractions of the cell, and s: -1 with time reversal, +1
// without.
struct Listed_Op {
  korv::Mat3i R{};
  korv::Vec3f t{};
  int s = 1;
};

int det(const korv::Mat3i& R) {
  return R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) - R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
         R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
}

// +1 when M = det(R) R, -1 when M = -det(R) R, 0 otherwise.
int time_reversal(const korv::Mat3i& R, const korv::Mat3i& M) {
  // A moment is an axial vector, so its matrix is det(R) R, with the sign turned by time reversal.
  // For the inversion, det(R) = -1: M equal to the identity gives +1, and M equal to minus the
  // identity gives -1.
  const int d = det(R);
  bool plus = true, minus = true;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      plus = plus && M(i, j) == d * R(i, j);
      minus = minus && M(i, j) == -d * R(i, j);
    }
  return plus ? 1 : (minus ? -1 : 0);
}

float reduced(float x) {
  float r = x - std::floor(x);
  if (r > 1.0f - 1.0e-4f) r = 0.0f;
  return r;
}

// Measures the difference around the cell edge: 0.9995 and 0.0002 differ by 0.9993, which counts
// as 0.0007 and so as equal.
bool same_translation(const korv::Vec3f& a, const korv::Vec3f& b) {
  for (int i = 1; i <= 3; ++i) {
    const float d = std::fabs(reduced(a(i)) - reduced(b(i)));
    if (std::min(d, 1.0f - d) > 1.0e-3f) return false;
  }
  return true;
}

// The centring translations besides the zero one, so callers must keep the uncentred operators
// themselves. P and any letter without a case give an empty list.
std::vector<korv::Vec3f> centrings(char lattice) {
  switch (lattice) {
    case 'A': return {{{0.0f, 0.5f, 0.5f}}};
    case 'B': return {{{0.5f, 0.0f, 0.5f}}};
    case 'C': return {{{0.5f, 0.5f, 0.0f}}};
    case 'I': return {{{0.5f, 0.5f, 0.5f}}};
    case 'R': return {{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, {{1.0f / 3, 2.0f / 3, 2.0f / 3}}};
    case 'F': return {{{0.5f, 0.5f, 0.0f}}, {{0.5f, 0.0f, 0.5f}}, {{0.0f, 0.5f, 0.5f}}};
    default: return {};
  }
}

// The result is false in every case, so a caller can refuse and give its reason in one statement;
// why may be null.
bool fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Every element of a Hermann-Mauguin symbol after its lattice letter, and
// in each the places a prime can follow (the ends of the parts between
// slashes): "P 21/c" gives {"21/c"} with places after "21" and after "c".
struct Element {
  std::string text;
  std::vector<size_t> places;
};

std::vector<Element> elements(std::string_view hm) {
  std::vector<Element> out;
  size_t i = 0;
  while (i < hm.size() && hm[i] == ' ') ++i;
  while (i < hm.size() && hm[i] != ' ') ++i;  // the lattice letter
  while (i < hm.size()) {
    while (i < hm.size() && hm[i] == ' ') ++i;
    size_t j = i;
    while (j < hm.size() && hm[j] != ' ') ++j;
    if (j > i) {
      Element e;
      e.text = std::string(hm.substr(i, j - i));
      // A place is an offset into the text: "21/c" has its slash at 2 and ends at 4, giving 2 and
      // 4.
      for (size_t k = 0; k < e.text.size(); ++k)
        if (e.text[k] == '/') e.places.push_back(k);
      e.places.push_back(e.text.size());
      out.push_back(e);
    }
    i = j;
  }
  return out;
}

}  // namespace

bool Zero_Propagation_Vectors(const Refine_Phase_Type& P) {
  // The sign of Nvk is ignored, and the count is cut to the rows that Kvec_Values has.
  const int n = std::min(std::abs(P.Nvk), std::min(Max_Kvectors, P.Kvec_Values.extent(1)));
  if (n == 0) return true;
  const std::string_view symbol = korv::trimmed(P.Space_Group_Symbol);
  const std::vector<korv::Vec3f> L = centrings(symbol.empty() ? 'P' : symbol[0]);
  // k is a vector of the reciprocal lattice when k.t is an integer for the
  // unit translations and for every centring translation t.
  auto integral = [](double x) { return std::fabs(x - std::round(x)) < 1.0e-5; };
  for (int v = 1; v <= n; ++v) {
    const double k[3] = {P.Kvec_Values(v, 1), P.Kvec_Values(v, 2), P.Kvec_Values(v, 3)};
    if (!integral(k[0]) || !integral(k[1]) || !integral(k[2])) return false;
    // Integer components are not enough in a centred cell: (1, 0, 0) with C centring gives 0.5 and
    // is refused, while (1, 1, 0) gives 1 and passes.
    for (const korv::Vec3f& c : L)
      if (!integral(k[0] * c(1) + k[1] * c(2) + k[2] * c(3))) return false;
  }
  return true;
}

// The refusals up to the duplicate check leave G untouched; a failure in the library resets it.
// True means that the group was built, even if no symbol was found for it.
bool Listed_Magnetic_Group(const Refine_Phase_Type& P, korv::Magnetic_Space_Group_Type& G, std::string* why) {
  const Pcr_Magnetic_Symmetry_Type& ms = P.Pcr.Magnetic_Symmetry;
  const int n = ms.N_Ops;
  // The lists are flat, with 9 rotation numbers, 3 translation numbers and 8 matrix indices per
  // operator, so their lengths are checked before the loop reads them.
  if (n < 1 || ms.Op_Rotation.size() < 9 * static_cast<size_t>(n) || ms.Op_Translation.size() < 3 * static_cast<size_t>(n))
    return fail(why, "no operators are listed");
  if (P.Isy == -2) return fail(why, "the moments are given by basis functions");
  if (std::abs(ms.MagMat) != 1) return fail(why, "the operators carry more than one matrix set");
  if (!Zero_Propagation_Vectors(P)) return fail(why, "the structure has a propagation vector");
  if (ms.Mag_Rot_Index.size() < 8 * static_cast<size_t>(n)) return fail(why, "no magnetic matrices are listed");
  std::vector<Listed_Op> ops;
  ops.reserve(static_cast<size_t>(n) * 2);
  for (int k = 0; k < n; ++k) {
    Listed_Op o;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) o.R(i, j) = ms.Op_Rotation[9 * static_cast<size_t>(k) + 3 * (i - 1) + (j - 1)];
      o.t(i) = ms.Op_Translation[3 * static_cast<size_t>(k) + (i - 1)];
    }
    const size_t at = 8 * static_cast<size_t>(k);
    // The phase list may be shorter than the operator list; a phase that is absent counts as zero.
    if (at < ms.Mag_Phase.size() && std::fabs(ms.Mag_Phase[at]) > 1.0e-5f)
      return fail(why, "an operator carries a magnetic phase");
    // Only the first of the operator's eight indices is used, in line with the single matrix set
    // required above.
    const int idx = ms.Mag_Rot_Index[at];
    const korv::Rot_Table_Entry* e = korv::rot_table_entry(idx, std::abs(idx) > 24);
    if (e == nullptr) return fail(why, "an operator has no magnetic matrix");
    korv::Mat3i M{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) M(i, j) = e->Rot(i, j);
    o.s = time_reversal(o.R, M);
    if (o.s == 0) return fail(why, "a magnetic matrix is not that of a moment under its operator");
    ops.push_back(o);
  }
  if (P.Cen == 2) {
    // The inverse of each; the time reversal of -1 from the phase's list.
    const bool tr_list = ms.N_Time_Reversal >= 1 && ms.Time_Reversal(1) == 1;
    // The entry after those of the n operators belongs to the inversion. It counts only when the
    // list opens with 1; otherwise the inversion is taken without time reversal.
    const int s_inv = tr_list && n + 1 <= ms.N_Time_Reversal && n + 1 <= 25 && ms.Time_Reversal(n + 1) == -1 ? -1 : 1;
    for (int k = 0; k < n; ++k) {
      Listed_Op o = ops[static_cast<size_t>(k)];
      for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) o.R(i, j) = -o.R(i, j);
        // The inversion sits at the origin, so the translation changes sign together with the
        // rotation.
        o.t(i) = -o.t(i);
      }
      // Time reversals multiply: two of them cancel, so -1 with -1 gives +1.
      o.s *= s_inv;
      ops.push_back(o);
    }
  }
  const std::string_view symbol = korv::trimmed(P.Space_Group_Symbol);
  const std::vector<korv::Vec3f> L = centrings(symbol.empty() ? 'P' : symbol[0]);
  // Fixed before the list grows, so each centring is applied to the uncentred operators only: 4
  // operators with F centring become 4 + 3 * 4 = 16.
  const size_t base = ops.size();
  for (const korv::Vec3f& c : L)
    for (size_t k = 0; k < base; ++k) {
      Listed_Op o = ops[k];
      for (int i = 1; i <= 3; ++i) o.t(i) += c(i);
      ops.push_back(o);
    }
  // Translations into [0, 1); a repeated operator is a fault of the list.
  for (Listed_Op& o : ops)
    for (int i = 1; i <= 3; ++i) o.t(i) = reduced(o.t(i));
  // The time reversal sign is not compared, so an operator listed both with and without it is
  // refused as well. A list that already contains the centred copies fails here too.
  for (size_t a = 0; a < ops.size(); ++a)
    for (size_t b = a + 1; b < ops.size(); ++b)
      if (ops[a].R == ops[b].R && same_translation(ops[a].t, ops[b].t))
        return fail(why, "an operator is listed twice");

  G = korv::Magnetic_Space_Group_Type{};
  const int m = static_cast<int>(ops.size());
  G.multiplicity = m;
  G.op_symbols = korv::Array1<std::string>(m, std::string(40, ' '));
  G.mag_op_symbols = korv::Array1<std::string>(m, std::string(40, ' '));
  G.ops = korv::Array1<korv::Sym_Oper_Type>(m);
  G.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(m);
  for (int k = 1; k <= m; ++k) {
    const Listed_Op& o = ops[static_cast<size_t>(k - 1)];
    G.ops(k).Rotation = o.R;
    G.ops(k).Translation = o.t;
    std::string text;
    korv::get_symsymbi(o.R, o.t, text);
    G.op_symbols(k) = korv::fixed_text(korv::trimmed(text), 40);
    const int d = det(o.R);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) G.mag_ops(k).rotation(i, j) = o.s * d * o.R(i, j);
    // The sign is stored as the phase, and the naming below reads a negative phase as time
    // reversal.
    G.mag_ops(k).phase = static_cast<float>(o.s);
    std::string mtext;
    korv::get_symsymbi(G.mag_ops(k).rotation, korv::Vec3f{}, mtext);
    G.mag_op_symbols(k) = korv::fixed_text(korv::Moment_Symbol_From_Xyz(korv::trimmed(mtext), true), 40);
  }
  G.centre_kind = P.Cen == 2 ? 2 : 1;
  korv::init_err_magsymmetry();
  korv::Set_Shubnikov_Group_From_Operators(G);
  if (korv::MagSymmetry_Error_Flag) {
    if (why) *why = std::string(korv::trimmed(korv::MagSymmetry_Error_Message));
    G = korv::Magnetic_Space_Group_Type{};
    return false;
  }
  Name_Listed_Magnetic_Group(G);
  return true;
}

// True only when a BNS symbol was matched. The parent number and symbol can be set even when the
// result is false.
bool Name_Listed_Magnetic_Group(korv::Magnetic_Space_Group_Type& G) {
  const int m = std::min({G.multiplicity, G.ops.size(), G.mag_ops.size()});
  if (m < 1) return false;
  // The parent: the operators without time reversal.
  korv::Space_Group_Type parent;
  parent.Multiplicity = m;
  parent.SymOp = korv::Array1<korv::Sym_Oper_Type>(m);
  for (int k = 1; k <= m; ++k) parent.SymOp(k) = G.ops(k);
  const int row = korv::identify_tabulated_setting(parent);
  if (row == 0 || parent.Spg_Number < 1) return false;
  // Written as in the International Tables: only the lattice letter in
  // capitals (P n m a).
  std::string hm(korv::trimmed(parent.HM_Symbol));
  for (size_t i = 1; i < hm.size(); ++i) hm[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(hm[i])));
  G.parent_number = parent.Spg_Number;
  G.parent_symbol = korv::fixed_text(hm, 20);
  int primed = 0;
  for (int k = 1; k <= m; ++k) primed += G.mag_ops(k).phase < 0.0f;
  // A BNS symbol in the parent's own axes only when those are the standard
  // ones: the table's first row of the number.
  korv::Space_Group_Type standard;
  korv::Set_SpaceGroup(std::to_string(parent.Spg_Number), standard);
  // A parent in another setting, such as P b n m for number 62, keeps its number and symbol but
  // gets no BNS symbol.
  if (row < 0 || !korv::same_operator_set(parent, standard)) return false;
  const std::vector<Element> el = elements(hm);
  std::vector<size_t> sizes;
  for (const Element& e : el) sizes.push_back(e.places.size() + 1);  // no prime, or a prime at one place
  // The number of ways to place the primes: P n m a has three elements with two choices each, so
  // 8.
  size_t combos = 1;
  for (size_t s : sizes) combos *= s;
  const std::string lattice = hm.substr(0, 1);
  for (size_t c = 0; c < combos; ++c) {
    std::string symbol = lattice;
    size_t rest = c;
    bool any = false;
    for (size_t e = 0; e < el.size(); ++e) {
      // The digits of c pick the choice for each element, the first changing fastest. For P n m a,
      // c = 5 gives picks 1, 0, 1 and so P n' m a'.
      const size_t pick = rest % sizes[e];
      rest /= sizes[e];
      std::string t = el[e].text;
      if (pick > 0) {
        t.insert(el[e].places[pick - 1], "'");
        any = true;
      }
      symbol += " " + t;
    }
    // A symbol without primes can only fit a group without time reversal, and one with primes only
    // a group that has it; the others are dropped before the costly construction.
    if (any != (primed > 0)) continue;
    korv::Shubnikov_Group_Type sg;
    korv::Magnetic_Symmetry_Type model;
    korv::init_err_magsymmetry();
    korv::Set_Shubnikov_Group_From_Symbol(symbol, sg, model);
    // A symbol the library rejects is just a wrong candidate, so its error is passed over and the
    // next one is tried.
    if (korv::MagSymmetry_Error_Flag || sg.grey || sg.space_group.Multiplicity != m) continue;
    bool all = true;
    // With equal multiplicities and no repeated operators, finding each operator of G in the
    // candidate is enough; the reverse search is not needed.
    for (int k = 1; k <= m && all; ++k) {
      bool found = false;
      for (int j = 1; j <= m && !found; ++j)
        found = sg.space_group.SymOp(j).Rotation == G.ops(k).Rotation &&
                same_translation(sg.space_group.SymOp(j).Translation, G.ops(k).Translation) &&
                (sg.time_inversion(j) < 0) == (G.mag_ops(k).phase < 0.0f);
      all = found;
    }
    if (!all) continue;
    std::string compact;
    for (char ch : symbol)
      if (ch != ' ') compact += ch;
    G.bns_symbol = korv::fixed_text(compact, 34);
    G.group_type = primed > 0 ? 3 : 1;
    // The parent's standard axes are the group's (types 1 and 3).
    G.from_parent = korv::fixed_text("a,b,c;0,0,0", 80);
    G.to_standard = korv::fixed_text("a,b,c;0,0,0", 80);
    G.standard_setting = true;
    korv::init_err_magsymmetry();
    return true;
  }
  // Clears the error that the last rejected candidate may have left, so that a caller does not
  // take it for its own.
  korv::init_err_magsymmetry();
  return false;
}

namespace {

// The index by parent number, for std::equal_range.
struct Parent_Order {
  // std::equal_range compares in both directions, entry with number and number with entry, hence
  // the two overloads.
  bool operator()(const Magnetic_Group_Index_Entry& e, int parent) const { return e.parent < parent; }
  bool operator()(int parent, const Magnetic_Group_Index_Entry& e) const { return parent < e.parent; }
};

}  // namespace

// Needs the symbol and parent number set by Name_Listed_Magnetic_Group; G is unchanged when no
// entry matches.
bool Number_From_Magnetic_Database(korv::Magnetic_Space_Group_Type& G) {
  const std::string symbol(korv::trimmed(G.bns_symbol));
  if (symbol.empty() || G.parent_number < 1) return false;
  // Symbols compared without blanks and subscript marks (P2_1'/c' is P21'/c').
  std::string want;
  for (char ch : symbol)
    if (ch != ' ' && ch != '_') want += ch;
  const Magnetic_Group_Index_Entry* first = Magnetic_Group_Index;
  const Magnetic_Group_Index_Entry* last = first + Magnetic_Group_Index_Entries;
  // The binary search relies on the index being ordered by parent number.
  const auto of_parent = std::equal_range(first, last, G.parent_number, Parent_Order{});
  for (const Magnetic_Group_Index_Entry* e = of_parent.first; e != of_parent.second; ++e) {
    if (want != e->symbol) continue;
    G.bns_number = korv::fixed_text(e->number, 15);
    // The position counts from 1 over the whole index, not within the parent's entries, so
    // reordering the table changes this number.
    G.shubnikov_number = static_cast<int>(e - first) + 1;
    return true;
  }
  return false;
}

}  // namespace refine
