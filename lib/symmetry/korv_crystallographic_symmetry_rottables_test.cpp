#include "korv_crystallographic_symmetry_rottables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_text.h"

namespace korv {
namespace korv_crystallographic_symmetry_rottables_test {

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

Mat3i neg(const Mat3i& m) {
  Mat3i n;
  for (size_t k = 0; k < 9; ++k) n.e[k] = -m.e[k];
  return n;
}

int det3(const Mat3i& r) {
  return r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
         r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
}

// The matrix of an "x,y,z" text read by the operator parser (parentheses and
// blanks of the table form dropped).
Mat3i parsed(std::string_view table_text, bool check = true) {
  std::string t;
  for (char c : table_text)
    if (c != '(' && c != ')' && c != ' ') t += c;
  Mat3i m;
  read_xsym(t, 1, m, nullptr, check);
  EXPECT_FALSE(Symm_Error_Flag) << t;
  return m;
}

std::string msg() { return std::string(trimmed(Symm_Error_Message)); }

template <int N>
void check_table(const Vec<Rot_Table_Entry, N>& table, int op_width) {
  constexpr int half = N / 2;
  std::set<std::vector<int>> seen;
  std::set<std::string> labels;
  for (int k = 1; k <= N; ++k) {
    const Rot_Table_Entry& e = table(k);
    SCOPED_TRACE(std::string(e.Op_Text));
    EXPECT_EQ(static_cast<int>(e.Op_Text.size()), op_width);
    EXPECT_EQ(e.Symel.size(), 14u);
    EXPECT_EQ(e.Kovalev.size(), 3u);
    EXPECT_EQ(e.Mag_Text.size(), 19u);
    // the matrix is the one the text describes, and the second half negates the first
    EXPECT_EQ(e.Rot, parsed(e.Op_Text));
    if (k > half) {
      EXPECT_EQ(e.Rot, neg(table(k - half).Rot));
    }
    EXPECT_EQ(det3(e.Rot), k <= half ? 1 : -1);
    seen.insert(std::vector<int>(e.Rot.e.begin(), e.Rot.e.end()));
    labels.insert(std::string(e.Kovalev));
    // the magnetic text is the operator text with Mx My Mz for x y z
    // (compared without blanks: the widths of the two texts differ)
    std::string expected_mag;
    for (char c : e.Op_Text) {
      if (c == 'x' || c == 'y' || c == 'z') expected_mag += 'M';
      if (c != ' ') expected_mag += c;
    }
    auto packed = [](std::string_view s) {
      std::string o;
      for (char c : s)
        if (c != ' ') o += c;
      return o;
    };
    EXPECT_EQ(packed(e.Mag_Text), expected_mag);
  }
  EXPECT_EQ(static_cast<int>(seen.size()), N);
  EXPECT_EQ(static_cast<int>(labels.size()), N);
  for (int k = 1; k <= N; ++k) {
    std::string l = "h" + std::to_string(k);
    l = std::string(3 - l.size(), ' ') + l;
    EXPECT_TRUE(labels.count(l)) << l;
  }
}

TEST(RotTables, ShapeMatricesAndTexts) {
  check_table(Cubic_Rot_Table, 10);
  check_table(Hexa_Rot_Table, 14);
  EXPECT_EQ(Cubic_Rot_Table(5).Rot, rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(Hexa_Rot_Table(2).Rot, rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}));
  EXPECT_EQ(Lattice_Letters, "PABCIRFZ");
}

// The element column against the matrices: the kind of element from
// trace and determinant, the location as the set the operation fixes
// (a rotation axis or mirror plane; a rotoinversion reverses its axis), and
// the sense + or - from the sign of det[v, Rv, d] for a vector v off the
// axis d (the sign is that of the Cartesian triple product, both bases
// being right-handed).
template <int N>
void check_elements(const Vec<Rot_Table_Entry, N>& table) {
  const std::map<std::string, int> kind = {{"1", 1},   {"2", 2},   {"3+", 3},  {"3-", 3},  {"4+", 4},  {"4-", 4},
                                           {"6+", 6},  {"6-", 6},  {"-1", -1}, {"m", -2},  {"-3+", -3}, {"-3-", -3},
                                           {"-4+", -4}, {"-4-", -4}, {"-6+", -6}, {"-6-", -6}};
  for (int k = 1; k <= N; ++k) {
    const Rot_Table_Entry& e = table(k);
    SCOPED_TRACE(std::string(e.Op_Text) + " " + std::string(e.Symel));
    const std::string sym(trimmed(adjustl(e.Symel.substr(0, 3))));
    ASSERT_TRUE(kind.count(sym));
    EXPECT_EQ(e.Symel[3], ' ');
    const int order = kind.at(sym);
    EXPECT_EQ(axes_rotation(e.Rot), order);
    if (order == 1 || order == -1) {
      EXPECT_EQ(e.Symel.substr(3), std::string(11, ' '));
      continue;
    }
    Mat3i loc = parsed(e.Symel.substr(4), false);
    const int fix_sign = (order == -3 || order == -4 || order == -6) ? -1 : 1;
    for (const Vec3f& u : {Vec3f{{0.3f, 0.7f, 0.2f}}, Vec3f{{-0.4f, 0.1f, 0.9f}}}) {
      const Sym_Oper_Type l{loc, {}};
      const Vec3f p = applyso(l, u);
      const Vec3f rp = applyso(Sym_Oper_Type{e.Rot, {}}, p);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(rp(i), fix_sign * p(i), 1e-5f);
    }
    if (sym.back() == '+' || sym.back() == '-') {
      const Mat3i proper = order < 0 ? neg(e.Rot) : e.Rot;
      const Vec3f d = applyso(Sym_Oper_Type{loc, {}}, {{1, 1, 1}});
      float triple = 0.0f;
      for (const Vec3f& v : {Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, Vec3f{{0, 0, 1}}}) {
        const Vec3f rv = applyso(Sym_Oper_Type{proper, {}}, v);
        triple = v(1) * (rv(2) * d(3) - rv(3) * d(2)) - v(2) * (rv(1) * d(3) - rv(3) * d(1)) +
                 v(3) * (rv(1) * d(2) - rv(2) * d(1));
        if (triple != 0.0f) break;
      }
      EXPECT_EQ(triple > 0.0f, sym.back() == '+');
    }
  }
}

TEST(RotTables, ElementSymbolsAgreeWithMatrices) {
  check_elements(Cubic_Rot_Table);
  check_elements(Hexa_Rot_Table);
}

// The operation of each Seitz label, as the label table lists it, is the
// operation whose Kovalev label in the rotation table is hk.
TEST(RotTables, SeitzLabelsInKovalevOrder) {
  const std::vector<const char*> cubic_ops = {
      "x,y,z",    "x,-y,-z",  "-x,y,-z",  "-x,-y,z",  "y,z,x",    "y,-z,-x",  "-y,z,-x",  "-y,-z,x",
      "z,x,y",    "z,-x,-y",  "-z,x,-y",  "-z,-x,y",  "-y,-x,-z", "-y,x,z",   "y,-x,z",   "y,x,-z",
      "-x,-z,-y", "-x,z,y",   "x,-z,y",   "x,z,-y",   "-z,-y,-x", "-z,y,x",   "z,-y,x",   "z,y,-x",
      "-x,-y,-z", "-x,y,z",   "x,-y,z",   "x,y,-z",   "-y,-z,-x", "-y,z,x",   "y,-z,x",   "y,z,-x",
      "-z,-x,-y", "-z,x,y",   "z,-x,y",   "z,x,-y",   "y,x,z",    "y,-x,-z",  "-y,x,-z",  "-y,-x,z",
      "x,z,y",    "x,-z,-y",  "-x,z,-y",  "-x,-z,y",  "z,y,x",    "z,-y,-x",  "-z,y,-x",  "-z,-y,x"};
  const std::vector<const char*> cubic_labels = {
      "1",      "2x",      "2y",      "2z",      "3xyz-1",  "3xy-z",   "3-xyz",   "3x-yz",   "3xyz",     "3x-yz-1",
      "3xy-z-1", "3-xyz-1", "2-xy",   "4z",      "4z-1",    "2xy",     "2-yz",    "2yz",     "4x",       "4x-1",
      "2-xz",   "4y-1",    "2xz",     "4y",      "-1",      "mx",      "my",      "mz",      "-3xyz-1",  "-3xy-z",
      "-3-xyz", "-3x-yz",  "-3xyz",   "-3x-yz-1", "-3xy-z-1", "-3-xyz-1", "m-xy",   "-4z",     "-4z-1",    "mxy",
      "m-yz",   "myz",     "-4x",     "-4x-1",   "m-xz",    "-4y-1",   "mxz",     "-4y"};
  ASSERT_EQ(cubic_ops.size(), 48u);
  for (int k = 1; k <= 48; ++k) {
    EXPECT_EQ(Cubic_Seitz_Labels(k).size(), 8u);
    EXPECT_EQ(std::string(trimmed(Cubic_Seitz_Labels(k))), cubic_labels[static_cast<size_t>(k - 1)]);
    std::string h = "h" + std::to_string(k);
    h = std::string(3 - h.size(), ' ') + h;
    int found = 0;
    for (int j = 1; j <= 48; ++j)
      if (Cubic_Rot_Table(j).Kovalev == h) found = j;
    ASSERT_GT(found, 0) << h;
    EXPECT_EQ(Cubic_Rot_Table(found).Rot, parsed(cubic_ops[static_cast<size_t>(k - 1)])) << h;
  }
  // Hexagonal labels: the listed operations are the 24 operations of the table.
  const std::vector<const char*> hexa_ops = {
      "x,y,z",     "x-y,x,z",    "-y,x-y,z",  "-x,-y,z",    "-x+y,-x,z", "y,-x+y,z",  "x-y,-y,-z", "x,x-y,-z",
      "y,x,-z",    "-x+y,y,-z",  "-x,-x+y,-z", "-y,-x,-z",  "-x,-y,-z",  "-x+y,-x,-z", "y,-x+y,-z", "x,y,-z",
      "x-y,x,-z",  "-y,x-y,-z",  "-x+y,y,z",  "-x,-x+y,z",  "-y,-x,z",   "x-y,-y,z",  "x,x-y,z",   "y,x,z"};
  std::set<std::vector<int>> ops;
  for (int k = 1; k <= 24; ++k) {
    EXPECT_EQ(Hexa_Seitz_Labels(k).size(), 5u);
    const Mat3i m = parsed(hexa_ops[static_cast<size_t>(k - 1)]);
    ops.insert(std::vector<int>(m.e.begin(), m.e.end()));
    bool in_table = false;
    for (int j = 1; j <= 24; ++j) in_table = in_table || Hexa_Rot_Table(j).Rot == m;
    EXPECT_TRUE(in_table) << hexa_ops[static_cast<size_t>(k - 1)];
  }
  EXPECT_EQ(ops.size(), 24u);
  // Where the two numberings agree (the rotations about c, the identity, the
  // inversion and the plane normal to c), label hk names the operation hk.
  for (int k : {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18}) {
    std::string h = "h" + std::to_string(k);
    h = std::string(3 - h.size(), ' ') + h;
    for (int j = 1; j <= 24; ++j)
      if (Hexa_Rot_Table(j).Kovalev == h) {
        EXPECT_EQ(Hexa_Rot_Table(j).Rot, parsed(hexa_ops[static_cast<size_t>(k - 1)])) << h;
      }
  }
  // The other twelve, the twofold axes normal to c and the mirrors containing
  // c, the rotation table numbers as the label table numbers the element
  // turned by 60 degrees about c: its hk is that of 6+ R 6-.  So the twofold
  // axis along a, x-y,-y,-z, carries h9 in the rotation table, while h9 of
  // the labels is "2xy", the axis along [110].  Every entry obeys the turned
  // relation; exactly those twelve break the direct one.
  auto mul3 = [](const Mat3i& a, const Mat3i& b) {
    return product_symop(Sym_Oper_Type{a, {}}, Sym_Oper_Type{b, {}}).Rotation;
  };
  const Mat3i six = rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}});     // x-y,x,z
  const Mat3i six_inv = rows({{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}});  // y,-x+y,z
  ASSERT_EQ(mul3(six, six_inv), parsed("x,y,z"));
  auto label_number = [&](const Mat3i& m) {
    for (int k = 1; k <= 24; ++k)
      if (parsed(hexa_ops[static_cast<size_t>(k - 1)]) == m) return k;
    return 0;
  };
  int differing = 0;
  for (int j = 1; j <= 24; ++j) {
    const Rot_Table_Entry& e = Hexa_Rot_Table(j);
    const int k_turned = label_number(mul3(mul3(six, e.Rot), six_inv));
    EXPECT_EQ(std::string(trimmed(adjustl(e.Kovalev))), "h" + std::to_string(k_turned)) << e.Op_Text;
    const int k_direct = label_number(e.Rot);
    if (std::string(trimmed(adjustl(e.Kovalev))) != "h" + std::to_string(k_direct)) {
      ++differing;
      EXPECT_TRUE((j >= 7 && j <= 12) || j >= 19) << e.Op_Text;
    }
  }
  EXPECT_EQ(differing, 12);
}

TEST(RotTables, Fractions) {
  ASSERT_EQ(Fraction_Values.size(), 16);
  for (int k = 1; k <= 16; ++k) {
    const std::string_view t = Fraction_Texts(k);
    EXPECT_EQ(t.size(), 3u);
    const std::string s(trimmed(adjustl(t)));
    const size_t slash = s.find('/');
    const float v = slash == std::string::npos ? std::stof(s)
                                               : std::stof(s.substr(0, slash)) / std::stof(s.substr(slash + 1));
    EXPECT_FLOAT_EQ(Fraction_Values(k), v) << t;
  }
}

TEST(Searchop, PositionsAndPasses) {
  struct Case {
    Mat3i r;
    int i1, i2, isl;
  };
  const Mat3i id = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Mat3i two_z = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  const Mat3i two_xy = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
  const Mat3i two_mxy = rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}});
  const Mat3i mirror_z = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  const Mat3i p24 = rows({{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}});
  const std::vector<Case> cases = {
      {id, 1, 36, 1},          {neg(id), 1, 36, -1},     {id, 25, 36, 25},       {neg(id), 25, 36, -25},
      {two_z, 1, 36, 2},       {two_z, 25, 36, 28},      {two_xy, 1, 36, 13},    {two_xy, 25, 36, 31},
      {two_mxy, 1, 36, 14},    {two_mxy, 25, 36, 34},    {neg(two_mxy), 1, 36, -14}, {neg(two_xy), 25, 36, -31},
      {mirror_z, 1, 24, -2},   {mirror_z, 25, 36, -28},  {p24, 1, 24, 24},       {neg(p24), 1, 24, -24},
      {rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), 1, 36, 26},
      {rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), 5, 10, 5},
  };
  for (const Case& c : cases) {
    int isl = 99;
    searchop(c.r, c.i1, c.i2, isl);
    EXPECT_EQ(isl, c.isl) << c.i1 << ".." << c.i2;
    EXPECT_FALSE(Symm_Error_Flag);
  }
  // The negative of position j is cubic entry 24+j, hexagonal entry j-12.
  EXPECT_EQ(rot_table_entry(-2, false), &Cubic_Rot_Table(26));
  EXPECT_EQ(rot_table_entry(-28, true), &Hexa_Rot_Table(16));
  EXPECT_EQ(rot_table_entry(26, true), &Hexa_Rot_Table(2));
  EXPECT_EQ(rot_table_entry(26, false), nullptr);
  EXPECT_EQ(rot_table_entry(0, false), nullptr);
}

TEST(Searchop, FailureMessages) {
  const std::string base = " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group ";
  struct Case {
    Mat3i r;
    int i1, i2;
    const char* ending;
  };
  const std::vector<Case> cases = {
      {rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), 1, 24, "P m -3 m"},
      {rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), 25, 36, "P 6/m m m"},
      {rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1, 36, "P m -3 m or P 6/m m m"},
      {rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), 5, 10, "P m -3 m or P 6/m m m"},
  };
  for (const Case& c : cases) {
    int isl = 99;
    searchop(c.r, c.i1, c.i2, isl);
    EXPECT_EQ(isl, 0);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(msg(), base + c.ending);
  }
  int isl = 0;
  searchop(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1, 24, isl);
  EXPECT_FALSE(Symm_Error_Flag);  // cleared on entry
}

}  // namespace korv_crystallographic_symmetry_rottables_test

}  // namespace korv
