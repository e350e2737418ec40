// korv_propagation_vectors: little group, star and co-set decomposition of a
// propagation vector (Bradley & Cracknell, The Mathematical Theory of
// Symmetry in Solids, 1972, chapter 3: stars, little groups and co-sets).
// The reciprocal lattice of a centred cell obeys the integral reflection
// conditions of its centring (International Tables A (2005), section 2.2.13).
#include "korv_propagation_vectors.h"

#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

char lattice_char(std::string_view lattice) { return lattice.empty() ? ' ' : lattice[0]; }

// d is a vector of the reciprocal lattice of the centred lattice letter:
// integral within epsg and obeying the letter's reflection condition.
bool reciprocal_lattice_vector(const Vec3f& d, char letter) {
  if (!zbelongv(d)) return false;
  const long h = std::lround(d(1)), k = std::lround(d(2)), l = std::lround(d(3));
  auto even = [](long x) { return x % 2 == 0; };
  switch (letter) {
    case 'P': case 'p': return true;
    case 'A': case 'a': return even(k + l);
    case 'B': case 'b': return even(h + l);
    case 'C': case 'c': return even(h + k);
    case 'I': case 'i': return even(h + k + l);
    case 'R': case 'r': return (-h + k + l) % 3 == 0;
    case 'F': case 'f': return even(k + l) && even(h + l) && even(h + k);
    default: return false;
  }
}

Vec3f minus(const Vec3f& v) { return Vec3f{{-v(1), -v(2), -v(3)}}; }

Vec3f arm(const Group_K_Type& gk, int j) {
  return Vec3f{{gk.star_arms(1, j), gk.star_arms(2, j), gk.star_arms(3, j)}};
}

bool is_identity(const Mat3i& r) { return r == Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}); }
bool is_inversion(const Mat3i& r) { return r == Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}); }

// Operators present in the record: 1..Multiplicity, cut to the stored array.
int ops_in(const Space_Group_Type& g) { return std::max(0, std::min(g.Multiplicity, g.SymOp.size())); }

// The text of operator i, blank when i is outside the record.
std::string symb_of(const Space_Group_Type& g, int i) {
  if (i < 1 || i > g.SymopSymb.size() || i > g.Multiplicity) return std::string();
  return g.SymopSymb(i);
}

Mat3i product(const Mat3i& a, const Mat3i& b) {
  Mat3i c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      int s = 0;
      for (int m = 1; m <= 3; ++m) s += a(i, m) * b(m, j);
      c(i, j) = s;
    }
  return c;
}

// Adds r to the finite rotation group held in group and closes it under products.
void close_rotations(std::vector<Mat3i>& group, const Mat3i& r) {
  auto member = [&](const Mat3i& m) {
    for (const auto& g : group)
      if (g == m) return true;
    return false;
  };
  if (member(r)) return;
  group.push_back(r);
  for (size_t i = 0; i < group.size() && group.size() <= 48; ++i)
    for (size_t j = 0; j < group.size() && group.size() <= 48; ++j) {
      const Mat3i p = product(group[i], group[j]);
      if (!member(p)) group.push_back(p);
    }
}

}  // namespace

bool K_Equiv_Minus_K(const Vec3f& k, std::string_view lattice) {
  return reciprocal_lattice_vector(Vec3f{{2.0f * k(1), 2.0f * k(2), 2.0f * k(3)}}, lattice_char(lattice));
}

bool K_Equiv_Lattice(const Vec3f& h, const Vec3f& k, std::string_view lattice) {
  return reciprocal_lattice_vector(Vec3f{{h(1) - k(1), h(2) - k(2), h(3) - k(3)}}, lattice_char(lattice));
}

bool K_Equiv(const Vec3f& h, const Vec3f& k, const Group_K_Type& gk, std::optional<bool> ext) {
  const Space_Group_Type& g = gk.parent_group;
  const bool with_minus = ext.value_or(false) && g.Centric_Code != 2 && gk.k_is_minus_k;
  const int n = std::min(gk.num_ops_gk, Op_List_Length);
  for (int i = 1; i <= n; ++i) {
    const int op = gk.op_list(i);
    if (op < 1 || op > ops_in(g)) continue;
    const Vec3f hr = hr_r(h, g.SymOp(op).Rotation);
    if (hkl_equalr(hr, k)) return true;
    if (with_minus && hkl_equalr(minus(hr), k)) return true;
  }
  return false;
}

void Set_Group_K(const Vec3f& k, const Space_Group_Type& spg, Group_K_Type& gk, std::optional<bool> ext) {
  // 1. Defaults and the copy of the group.
  gk = Group_K_Type{};
  gk.op_list(1) = 1;
  gk.op_list(Op_List_Length) = 1;
  gk.num_ops_gk = 1;
  gk.num_arms = 1;
  for (int i = 1; i <= 3; ++i) gk.star_arms(i, 1) = k(i);
  gk.k_is_minus_k = true;
  gk.parent_group = spg;
  Vec<int, Max_Star_Arms> fill{};
  for (auto& f : fill.e) f = 1;

  const Space_Group_Type& g = gk.parent_group;
  const std::string_view L = g.Lattice_Letter;
  const int nall = ops_in(g);

  // 2. The operators scanned: the first operator of every rotation other than
  // the identity (for a tabulated group 2..Num_Ops, or 2..2 Num_Ops when
  // centric; the centring copies repeat these rotations and leave k alone).
  std::vector<int> scanned;
  for (int i = 2; i <= nall && static_cast<int>(scanned.size()) < Max_Star_Arms - 1; ++i) {
    const Mat3i& r = g.SymOp(i).Rotation;
    if (is_identity(r)) continue;
    bool repeated = false;
    for (int j : scanned)
      if (g.SymOp(j).Rotation == r) repeated = true;
    if (!repeated) scanned.push_back(i);
  }

  // 3. Centric parent: -1 maps k on -k, so -k is in the star.  The inversion
  // is sought by its rotation (SymOp(Num_Ops+1) for Centric_Code 2), never
  // assumed to stand at a fixed place.
  bool centric = false;
  if (g.Centric_Code != 1)
    for (int i : scanned)
      if (is_inversion(g.SymOp(i).Rotation)) centric = true;
  const Vec3f mk = minus(k);
  if (centric) {
    gk.minus_k_in_star = true;
    gk.k_is_minus_k = K_Equiv_Lattice(mk, k, L);
  } else {
    // 4. Acentric parent: -k is in the star when an operator, the identity
    // included, maps k on it.
    gk.minus_k_in_star = K_Equiv_Lattice(k, mk, L);
    for (int i : scanned)
      if (K_Equiv_Lattice(hr_r(k, g.SymOp(i).Rotation), mk, L)) gk.minus_k_in_star = true;
    gk.k_is_minus_k = gk.minus_k_in_star;
  }

  // 5. Little group, arms and co-sets.
  for (int i : scanned) {
    const Vec3f h = hr_r(k, g.SymOp(i).Rotation);
    if (K_Equiv_Lattice(h, k, L)) {
      ++gk.num_ops_gk;
      gk.op_list(gk.num_ops_gk) = i;
      gk.coset_table(gk.num_ops_gk, 1) = i;
      continue;
    }
    bool found = false;
    for (int j = 1; j <= gk.num_arms && !found; ++j) {
      if (!K_Equiv_Lattice(h, arm(gk, j), L)) continue;
      found = true;
      if (fill(j) < Max_Star_Arms) {
        ++fill(j);
        gk.coset_table(fill(j), j) = i;
      }
    }
    if (!found && gk.num_arms < Max_Star_Arms) {
      ++gk.num_arms;
      for (int c = 1; c <= 3; ++c) gk.star_arms(c, gk.num_arms) = h(c);
      gk.op_list(Op_List_Length + 1 - gk.num_arms) = i;
      gk.coset_table(1, gk.num_arms) = i;
    }
  }

  // 6. Extended little group G(k,-k): the co-set of the arm equivalent to -k.
  if (!ext || gk.k_is_minus_k || !gk.minus_k_in_star) return;
  for (int j = 2; j <= gk.num_arms; ++j) {
    if (!K_Equiv_Lattice(arm(gk, j), mk, L)) continue;
    for (int r = 1; r <= Max_Star_Arms; ++r) {
      if (gk.coset_table(r, j) == 0) return;
      gk.op_list(gk.num_ops_gk + r) = gk.coset_table(r, j);
    }
    return;
  }
}

void Set_Group_K_SpaceGroup(const Group_K_Type& gk, Space_Group_Type& spg, std::optional<bool> ext) {
  spg = Space_Group_Type{};
  const Space_Group_Type& g = gk.parent_group;
  const int nall = ops_in(g);
  const int ngk = std::min(std::max(gk.num_ops_gk, 0), Max_Star_Arms);
  const int m = g.Centric_Code != 1 ? g.Num_Ops + 1 : g.Num_Ops;
  auto valid = [&](int op) { return op >= 1 && op <= nall; };

  // The operators of G(k) and, with ext, those of the co-set k -> -k.
  std::vector<int> little, coset;
  for (int i = 2; i <= ngk; ++i) little.push_back(gk.op_list(i));
  if (ext && !gk.k_is_minus_k)
    for (int i = ngk + 1; i <= 2 * ngk; ++i)
      if (gk.op_list(i) != 0) coset.push_back(gk.op_list(i));

  // Generators: the operators of G(k) up to the first one past the inversion
  // (those after it follow from it), then the co-set.
  std::vector<int> gens;
  for (int op : little) {
    if (op > m) break;
    gens.push_back(op);
  }
  for (int op : coset) gens.push_back(op);

  // The parent's centring.
  std::vector<std::string> centring;
  switch (lattice_char(g.Lattice_Letter)) {
    case 'A': centring.emplace_back("x,y+1/2,z+1/2"); break;
    case 'B': centring.emplace_back("x+1/2,y,z+1/2"); break;
    case 'C': centring.emplace_back("x+1/2,y+1/2,z"); break;
    case 'I': centring.emplace_back("x+1/2,y+1/2,z+1/2"); break;
    case 'F':
      centring.emplace_back("x+1/2,y+1/2,z");
      centring.emplace_back("x+1/2,y,z+1/2");
      break;
    case 'R': centring.emplace_back("x+2/3,y+1/3,z+1/3"); break;
    default: break;
  }

  // Rotations generated by a list of operators.
  auto closure = [&](const std::vector<int>& list) {
    std::vector<Mat3i> group{Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})};
    for (int op : list)
      if (valid(op)) close_rotations(group, g.SymOp(op).Rotation);
    return group;
  };
  auto generated = [](const std::vector<Mat3i>& group, const Mat3i& r) {
    for (const auto& x : group)
      if (x == r) return true;
    return false;
  };
  // An operator of G(k) past the inversion that the list does not generate
  // (a mirror of a group whose inversion is not in G(k)) is added.
  std::vector<Mat3i> rotations = closure(gens);
  for (int op : little) {
    if (!valid(op) || generated(rotations, g.SymOp(op).Rotation)) continue;
    gens.push_back(op);
    close_rotations(rotations, g.SymOp(op).Rotation);
  }
  std::vector<std::string> texts;
  for (int op : gens)
    if (valid(op)) texts.push_back(symb_of(g, op));
  texts.insert(texts.end(), centring.begin(), centring.end());
  const int ngen = static_cast<int>(texts.size());
  Array1<std::string> gen(std::max(ngen, 1), blank_text(50));
  for (int i = 1; i <= ngen; ++i) set_text(gen(i), texts[static_cast<size_t>(i - 1)]);
  Set_SpaceGroup(" ", spg, &gen, ngen, std::string_view("GEN"));
}

void Write_Group_K(const Group_K_Type& gk, std::optional<int> unit) {
  const int lun = unit.value_or(io::stdout_unit);
  const Space_Group_Type& g = gk.parent_group;
  const std::string_view L = g.Lattice_Letter;
  const Vec3f k = arm(gk, 1);
  const Vec3f mk = minus(k);
  auto line = [&](std::string_view s) { io::write_line(lun, s); };
  auto f3 = [](const Vec3f& v) { return io::fmt("(3f8.4)", v(1), v(2), v(3)); };
  auto i3 = [](int n) { return io::fmt("(i3)", n); };

  line("");
  line("      PROPAGATION VECTOR GROUP INFORMATION");
  line("      ====================================");
  line("");
  line(" => The input propagation vector is: K=(" + f3(k) + " )");
  if (gk.k_is_minus_k)
    line(" =>  K .. IS .. equivalent to -K, the extended little group is G(k) ");
  else if (gk.minus_k_in_star)
    line(" =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) ");
  else
    line(" => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) ");
  line(" => The operators following the k-vectors constitute the co-set decomposition G[Gk]");
  line("    The list of equivalent k-vectors are also given on the right of operators.     ");

  // Numerals of the (extended) little group, 48 to a line.
  int n = gk.num_ops_gk;
  if (!gk.k_is_minus_k && gk.minus_k_in_star) n *= 2;
  n = std::min(n, Op_List_Length);
  const std::string opening = " => Numerals of the extended little group operators:  {";
  if (n >= 2) {
    std::vector<io::FmtArg> args;
    args.emplace_back(opening);
    for (int i = 1; i <= n; ++i) {
      args.emplace_back(gk.op_list(i));
      args.emplace_back(i < n ? "," : " }");
    }
    io::write_formatted(lun, "(a,48(i3,a))", args);
  } else {
    line(opening + i3(gk.op_list(1)) + "}");
  }

  const int narms = std::min(std::max(gk.num_arms, 0), Max_Star_Arms);
  line(" => The star of K is formed by the following " + i3(gk.num_arms) + " vectors:");
  line("");

  // Width of the operator texts in the member lines.
  int width = 1;
  for (int i = 1; i <= ops_in(g); ++i) width = std::max(width, len_trim(symb_of(g, i)));
  width = std::min(width, 99);
  const std::string member_fmt = "(a,i3,a,a" + io::fmt("(i2)", width) + ",a,3f8.4,a)";
  const std::string member_lead = std::string(49, ' ') + "Op: (";

  for (int j = 1; j <= narms; ++j) {
    line("");
    const Vec3f a = arm(gk, j);
    std::string s = K_Equiv_Lattice(a, mk, L) ? "  Eqv. -K: " : std::string(11, ' ');
    s += fixed_text("k_" + std::to_string(j), 4) + " = (" + f3(a) + " )    Op: (";
    const int rep = gk.op_list(Op_List_Length + 1 - j);
    s += i3(rep) + ") " + std::string(trimmed(symb_of(g, rep)));
    line(s);
    for (int r = 2; r <= Max_Star_Arms && gk.coset_table(r, j) != 0; ++r) {
      const int op = gk.coset_table(r, j);
      Vec3f kr{};
      if (op >= 1 && op <= ops_in(g)) kr = hr_r(k, g.SymOp(op).Rotation);
      io::write_fmt(lun, member_fmt, member_lead, op, ") ", symb_of(g, op), "  -> ( ", kr(1), kr(2), kr(3), " )");
    }
  }

  line("");
  line(" => G_k has the following symmetry operators: ");
  line("");
  for (int i = 1; i <= std::min(gk.num_ops_gk, Op_List_Length); ++i)
    line("    " + i3(i) + " SYMM(" + i3(gk.op_list(i)) + ") = " + std::string(trimmed(symb_of(g, gk.op_list(i)))));

  if (!gk.k_is_minus_k && g.Centric_Code == 1) {
    line("");
    line(" => The original space group is non-centrosymmetric and K is not equivalent to -K");
    line("    If the vector k=-K does not appear within the arm of the K-vector, the propagation");
    line("    vector k=-K should be included in applications where final vector components have ");
    line("    to be real values.   ");
    line("");
  }
}

}  // namespace korv
