// Tests of Set_Magnetic_Space_Group: hand-checked groups and a sweep of the database.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_database.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_database_group_test {

using korv::test::magnetic_closure_fault;

const std::string Suite = KORV_SUITE_DIR;

void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }

std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

Mat3i diag(int a, int b, int c) { return Mat3i::from_rows({{a, 0, 0}, {0, b, 0}, {0, 0, c}}); }

// Moment matrix of an operator: an axial vector turns by det(R) R, time
// inversion s multiplies it by s.
Mat3i axial(const Mat3i& r, int s) {
  const int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
                  r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
  Mat3i m = r;
  for (int& v : m.e) v *= det * s;
  return m;
}

// The (rotation, time inversion) pairs of a group, ignoring translations.
std::multiset<std::pair<std::vector<int>, int>> rotations(const Magnetic_Space_Group_Type& g, int upto) {
  std::multiset<std::pair<std::vector<int>, int>> s;
  for (int k = 1; k <= upto; ++k)
    s.insert({std::vector<int>(g.ops(k).Rotation.e.begin(), g.ops(k).Rotation.e.end()),
              static_cast<int>(g.mag_ops(k).phase)});
  return s;
}

std::pair<std::vector<int>, int> rot(const Mat3i& r, int s) { return {std::vector<int>(r.e.begin(), r.e.end()), s}; }

TEST(MagneticDatabaseGroup, BlackWhiteGroupP2primeMprime) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("P2'/m'", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.shubnikov_number, 53);
  EXPECT_EQ(trimmed(g.bns_number), "10.46");
  EXPECT_EQ(g.group_type, 3);
  EXPECT_EQ(g.multiplicity, 4);
  // 1, 2y', -1, my' (International Tables: P2/m, unique axis b), primes from the symbol.
  std::multiset<std::pair<std::vector<int>, int>> want = {
      rot(diag(1, 1, 1), 1), rot(diag(-1, 1, -1), -1), rot(diag(-1, -1, -1), 1), rot(diag(1, -1, 1), -1)};
  EXPECT_EQ(rotations(g, 4), want);
  EXPECT_EQ(g.ops(1).Rotation, diag(1, 1, 1));
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(g.mag_ops(k).rotation, axial(g.ops(k).Rotation, static_cast<int>(g.mag_ops(k).phase))) << k;
    EXPECT_EQ(g.op_symbols(k).size(), 40u);
  }
  // Moment forms written out by hand: 2y' keeps my reversed, -1 keeps all.
  for (int k = 1; k <= 4; ++k) {
    if (g.ops(k).Rotation == diag(-1, 1, -1)) {
      EXPECT_EQ(trimmed(g.op_symbols(k)), "-x,y,-z");
      EXPECT_EQ(trimmed(g.mag_op_symbols(k)), "u,-v,w");
    }
    if (g.ops(k).Rotation == diag(-1, -1, -1)) {
      EXPECT_EQ(trimmed(g.mag_op_symbols(k)), "u,v,w");
    }
  }
  EXPECT_EQ(g.centre_kind, 2);
  EXPECT_EQ(trimmed(g.centre_text), "Centrosymmetric, -1@the origin");
  EXPECT_EQ(g.reduced_op_count, 2);
  EXPECT_EQ(g.anti_translation_count, 0);
  EXPECT_EQ(g.centring_count, 1);
  EXPECT_EQ(trimmed(g.point_group_symbol), "2'/m'");
  EXPECT_EQ(trimmed(g.parent_symbol), "P2/m");
  EXPECT_EQ(g.parent_number, 10);
  EXPECT_EQ(trimmed(g.crystal_system), "Monoclinic");
  EXPECT_EQ(trimmed(g.to_standard), "a,b,c;0,0,0");
  EXPECT_TRUE(g.standard_setting);
}

// Pn'm'a: the primed planes perpendicular to x and y make 2x and 2y primed
// (2 = -1 . m with -1 unprimed); 2z and the plane a stay unprimed.
TEST(MagneticDatabaseGroup, PnprimeMprimeATwoFolds) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("Pn'm'a", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(g.bns_symbol), "Pn'm'a");
  EXPECT_EQ(trimmed(g.og_number), "62.6.507");
  std::multiset<std::pair<std::vector<int>, int>> want = {
      rot(diag(1, 1, 1), 1),     rot(diag(1, -1, -1), -1), rot(diag(-1, 1, -1), -1), rot(diag(-1, -1, 1), 1),
      rot(diag(-1, -1, -1), 1), rot(diag(-1, 1, 1), -1),  rot(diag(1, -1, 1), -1),  rot(diag(1, 1, -1), 1)};
  EXPECT_EQ(rotations(g, 8), want);
  EXPECT_EQ(trimmed(g.point_group_symbol), "m'm'm");
  EXPECT_EQ(trimmed(g.parent_symbol), "Pnma");
}

// Magnetic CIF texts: Pn'm'a with the moment matrices s det(R) R written out
// by hand (2x' and mx' give -mx,my,mz; 2z and mz give -mx,-my,mz); the
// sign of the time inversion is not part of the moment text, as in the
// setting change and the magnetic CIF reader.
TEST(MagneticDatabaseGroup, MagneticCifTexts) {
  use_suite();
  Magnetic_Space_Group_Type g, h;
  Set_Magnetic_Space_Group("Pn'm'a", "", g, std::nullopt, true, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_TRUE(g.mcif_symbols);
  const struct {
    Mat3i r;
    const char* xyz;
    const char* mxyz;
  } want[] = {
      {diag(1, 1, 1), "x,y,z", "mx,my,mz"},
      {diag(1, -1, -1), "x+1/2,-y+1/2,-z+1/2", "-mx,my,mz"},
      {diag(-1, 1, -1), "-x,y+1/2,-z", "mx,-my,mz"},
      {diag(-1, -1, 1), "-x+1/2,-y,z+1/2", "-mx,-my,mz"},
      {diag(-1, -1, -1), "-x,-y,-z", "mx,my,mz"},
      {diag(-1, 1, 1), "-x+1/2,y+1/2,z+1/2", "-mx,my,mz"},
      {diag(1, -1, 1), "x,-y+1/2,z", "mx,-my,mz"},
      {diag(1, 1, -1), "x+1/2,y,-z+1/2", "-mx,-my,mz"},
  };
  ASSERT_EQ(g.multiplicity, 8);
  for (int k = 1; k <= 8; ++k) {
    bool seen = false;
    for (const auto& w : want) {
      if (!(w.r == g.ops(k).Rotation)) continue;
      seen = true;
      EXPECT_EQ(trimmed(g.op_symbols(k)), w.xyz) << k;
      EXPECT_EQ(trimmed(g.mag_op_symbols(k)), w.mxyz) << k;
    }
    EXPECT_TRUE(seen) << k;
  }
  // The same texts through the setting change in the standard setting.
  Magnetic_Setting_Change("a,b,c;0,0,0", g, h);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(h.mag_op_symbols(k), g.mag_op_symbols(k)) << k;
}

// Grey groups: 1' is operator m + 1, no anti-translation, every operator has a
// real moment matrix (the general position of a grey group has null ones).
TEST(MagneticDatabaseGroup, GreyGroups) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("P11'", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.group_type, 2);
  ASSERT_EQ(g.multiplicity, 2);
  EXPECT_EQ(g.ops(2).Rotation, diag(1, 1, 1));
  EXPECT_EQ(g.mag_ops(1).phase, 1.0f);
  EXPECT_EQ(g.mag_ops(2).phase, -1.0f);
  EXPECT_EQ(g.mag_ops(2).rotation, diag(-1, -1, -1));
  EXPECT_EQ(trimmed(g.mag_op_symbols(2)), "-u,-v,-w");
  EXPECT_EQ(g.anti_translation_count, 0);
  EXPECT_EQ(trimmed(g.parent_symbol), "P1");
  EXPECT_EQ(trimmed(g.point_group_symbol), "11'");

  Set_Magnetic_Space_Group("P-11'", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  ASSERT_EQ(g.multiplicity, 4);
  std::multiset<std::pair<std::vector<int>, int>> want = {rot(diag(1, 1, 1), 1), rot(diag(1, 1, 1), -1),
                                                          rot(diag(-1, -1, -1), 1), rot(diag(-1, -1, -1), -1)};
  EXPECT_EQ(rotations(g, 4), want);
  EXPECT_EQ(g.centre_kind, 2);
  EXPECT_EQ(trimmed(g.parent_symbol), "P-1");
}

// P_S1 (OG P_2s1): identity and the anti-translation (0,0,1/2) of the doubled cell.
TEST(MagneticDatabaseGroup, AntiTranslationGroup) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("P_2s1", "a,b,c;0,0,0", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.shubnikov_number, 3);
  EXPECT_EQ(g.group_type, 4);
  ASSERT_EQ(g.multiplicity, 2);
  ASSERT_EQ(g.anti_translation_count, 1);
  EXPECT_FLOAT_EQ(g.anti_translations(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(g.anti_translations(3, 1), 0.5f);
  EXPECT_EQ(trimmed(g.lattice_type), "P_S");
  EXPECT_EQ(trimmed(g.point_group_symbol), "11'");
  EXPECT_EQ(trimmed(g.parent_symbol), "P1");
  EXPECT_EQ(g.parent_number, 1);
  EXPECT_EQ(trimmed(g.op_symbols(2)), "x,y,z+1/2");
  EXPECT_EQ(trimmed(g.mag_op_symbols(2)), "-u,-v,-w");
}

TEST(MagneticDatabaseGroup, SymbolsNumbersAndParents) {
  use_suite();
  Magnetic_Space_Group_Type g;
  struct Bad {
    const char* symb;
    const char* msg;
  } bad[] = {
      {"0", " => The number of the Shubnikov group:    0 is illegal!"},
      {"1652", " => The number of the Shubnikov group: 1652 is illegal!"},
      {"123456", " => The number of the Shubnikov group: **** is illegal!"},
      {"1.1", " => The BNS symbol: 1.1 is illegal!"},
      {"", " => The BNS symbol:  is illegal!"},
  };
  for (const Bad& b : bad) {
    Set_Magnetic_Space_Group(b.symb, "", g, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(MagSymmetry_Error_Flag) << b.symb;
    EXPECT_EQ(MagSymmetry_Error_Message.size(), 150u);
    EXPECT_EQ(std::string(trimmed(MagSymmetry_Error_Message)), b.msg) << b.symb;
    EXPECT_EQ(g.multiplicity, 0);
  }
  Set_Magnetic_Space_Group("12 and more", "", g, std::nullopt, std::nullopt, true);
  EXPECT_FALSE(MagSymmetry_Error_Flag);
  EXPECT_EQ(g.shubnikov_number, 12);

  Set_Magnetic_Space_Group("Pn'm'a", "", g, std::string_view("Pnma 62 a,b,c"), std::nullopt, true);
  EXPECT_EQ(trimmed(g.parent_symbol), "Pnma");
  EXPECT_EQ(g.parent_number, 62);
  EXPECT_EQ(trimmed(g.from_parent), "a,b,c");
  Set_Magnetic_Space_Group("Pn'm'a", "", g, std::string_view("Pnma a,b,c"), std::nullopt, true);
  EXPECT_EQ(g.parent_number, 0);
  EXPECT_EQ(trimmed(g.from_parent), "a,b,c");

  // The leading blank makes it another setting: it goes through the setting
  // change, which gives the same operators outside the standard setting.
  Set_Magnetic_Space_Group("Pn'm'a", " a,b,c;0,0,0", g, std::nullopt, std::nullopt, true);
  EXPECT_FALSE(MagSymmetry_Error_Flag);
  EXPECT_FALSE(g.standard_setting);
  EXPECT_EQ(g.multiplicity, 8);
}

// The loader's failure reaches the caller instead of a group built from
// empty tables.
TEST(MagneticDatabaseGroup, FailedLoadIsReported) {
  Free_Magnetic_Database();
  setenv("PRAVELIN", "/nonexistent-suite", 1);
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("1", "", g);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_NE(err().find("Error opening the data base"), std::string::npos) << err();
  EXPECT_EQ(g.multiplicity, 0);
  use_suite();
  Set_Magnetic_Space_Group("1", "", g);
  EXPECT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 1);
}

// Ccca (International Tables, origin choice 2, which the database uses) has
// -1 at the origin; the database lists it as -x+1/2,-y+1/2,-z, the copy by
// the C centring (1/2,1/2,0) being -x,-y,-z.
TEST(MagneticDatabaseGroup, CentreAtTheOriginAsACentredCopy) {
  use_suite();
  Magnetic_Space_Group_Type g;
  for (const char* sym : {"Ccca", "Ccca1'", "Cc'c'a"}) {
    Set_Magnetic_Space_Group(sym, "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(g.centre_kind, 2) << sym;
    EXPECT_EQ(trimmed(g.centre_text), "Centrosymmetric, -1@the origin") << sym;
    EXPECT_EQ(g.centre_position, Vec3f{}) << sym;
  }
  Set_Magnetic_Space_Group("Ccca", "", g, std::nullopt, std::nullopt, true);
  EXPECT_EQ(g.shubnikov_number, 609);
  EXPECT_EQ(g.reduced_op_count, 4);  // 8 listed positions, halved by -1
  // Cc'c'a': -1 is the product of three primed mirrors, so it is primed and
  // the group has no centre.
  Set_Magnetic_Space_Group("Cc'c'a'", "", g, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.centre_kind, 0);
}

// Every group: the centre found against the database entry itself, its
// operator list and all its centring translations (rationals, exact).
TEST(MagneticDatabaseGroup, CentreOfEveryGroupFromTheWholeOperatorList) {
  use_suite();
  Magnetic_Space_Group_Type g;
  int at_origin_only_as_copy = 0;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(n);
    const bool hex = e.bns_num(1) >= 143 && e.bns_num(1) <= 194;
    const Array1<Magnetic_Point_Op_Type>& table = hex ? Magnetic_Point_Ops_Hex : Magnetic_Point_Ops;
    // Translations of the unprimed -1 operators, in 1/den units with every
    // centring added: t + c is a lattice vector when 2 (t + c) / 2 is whole.
    bool any = false, origin = false, listed_origin = false;
    std::vector<std::vector<double>> centres;  // 2 x centre, modulo 1
    for (int j = 1; j <= e.op_count; ++j) {
      if (e.bns_op_time(j) < 0 || !(table(e.bns_op_point(j)).rotation == diag(-1, -1, -1))) continue;
      any = true;
      for (int l = 3; l <= e.bns_lattice_count; ++l) {  // l = 3: the null centring
        std::vector<double> t(3);
        bool zero = true;
        for (int c = 1; c <= 3; ++c) {
          const double v = static_cast<double>(e.bns_op_trans(c, j)) / e.bns_op_den(j) +
                           (l == 3 ? 0.0 : static_cast<double>(e.bns_lattice(c, l)) / e.bns_lattice_den(l));
          t[static_cast<size_t>(c - 1)] = v - std::floor(v + 1e-9);
          if (std::abs(t[static_cast<size_t>(c - 1)]) > 1e-9) zero = false;
        }
        if (zero) origin = true;
        if (zero && l == 3) listed_origin = true;
        centres.push_back(t);
      }
    }
    const int want = origin ? 2 : (any ? 1 : 0);
    ASSERT_EQ(g.centre_kind, want) << n << " " << trimmed(g.bns_symbol);
    if (origin && !listed_origin) ++at_origin_only_as_copy;
    const int m = g.multiplicity / g.centring_count;
    EXPECT_EQ(g.reduced_op_count, want == 2 ? m / 2 : m) << n;
    if (want == 1) {  // 2 x centre must be the translation of some -1
      bool found = false;
      for (const auto& t : centres) {
        bool same = true;
        for (int c = 1; c <= 3; ++c) {
          double d = 2.0 * g.centre_position(c) - t[static_cast<size_t>(c - 1)];
          d -= std::round(d);
          if (std::abs(d) > 1e-4) same = false;
        }
        found = found || same;
      }
      EXPECT_TRUE(found) << n << ": centre not half a -1 translation";
    } else {
      EXPECT_EQ(g.centre_position, Vec3f{}) << n;
    }
  }
  // The seven groups of the Ccca family (68.511-68.520) whose -1 is not
  // primed: Cc'ca, Ccca' and Cc'c'a' prime it (odd number of primed mirrors).
  EXPECT_EQ(at_origin_only_as_copy, 7);
}

// BNS and OG numbers and the type of every group against the
// magnetic database of spglib (UNI numbers = sequential numbers), read
// through /usr/bin/python3; skipped when spglib is not installed.
TEST(MagneticDatabaseGroup, NumbersAgainstSpglib) {
  if (std::system("/usr/bin/python3 -c 'import spglib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "spglib not available";
  const char* script =
      "/usr/bin/python3 -c \""
      "import spglib\n"
      "def f(t, k):\n"
      "    return t[k] if isinstance(t, dict) else getattr(t, k)\n"
      "for n in range(1, 1652):\n"
      "    t = spglib.get_magnetic_spacegroup_type(n)\n"
      "    print(n, f(t, 'bns_number'), f(t, 'og_number'), f(t, 'type'))\n"
      "\" 2>&1";
  FILE* p = popen(script, "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t k = fread(buf, 1, sizeof buf, p)) out.append(buf, k);
  ASSERT_EQ(pclose(p), 0) << out.substr(0, 500);
  use_suite();
  std::istringstream in(out);
  Magnetic_Space_Group_Type g;
  int n = 0, rows = 0, type = 0;
  std::string bns, og;
  while (in >> n >> bns >> og >> type) {
    ++rows;
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    EXPECT_EQ(trimmed(g.bns_number), bns) << n;
    EXPECT_EQ(trimmed(g.og_number), og) << n;
    EXPECT_EQ(g.group_type, type) << n;
  }
  EXPECT_EQ(rows, Magnetic_Group_Max);
}

// The closure check of the test below, on lists worked by hand: a missing
// product (of rotations, of translations modulo the lattice, of time
// inversions) is named by its two factors.
TEST(MagneticDatabaseGroup, ClosureCheckOnHandMadeLists) {
  using In = korv::test::Magnetic_Op_In;
  const Mat3i one = diag(1, 1, 1), inv = diag(-1, -1, -1), two_z = diag(-1, -1, 1);
  const Mat3i four_z = Mat3i::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  const Vec3f o{}, half_x{{0.5f, 0.0f, 0.0f}}, third_x{{1.0f / 3.0f, 0.0f, 0.0f}};
  const struct {
    const char* name;
    std::vector<In> ops;
    const char* fault;  // by moment matrices and by time inversions alike
  } cases[] = {
      {"-1", {{one, o, 1}, {inv, o, 1}}, ""},
      {"-1'", {{one, o, 1}, {inv, o, -1}}, ""},
      {"11'", {{one, o, 1}, {one, o, -1}}, ""},
      {"P_a1: (1|1/2,0,0)' twice is the lattice", {{one, o, 1}, {one, half_x, -1}}, ""},
      {"4z without 2z", {{one, o, 1}, {four_z, o, 1}}, "product 2 x 2 missing"},
      {"(1|1/3,0,0) without (1|2/3,0,0)", {{one, o, 1}, {one, third_x, 1}}, "product 2 x 2 missing"},
      {"2z' and -1 without m_z'", {{one, o, 1}, {two_z, o, -1}, {inv, o, 1}}, "product 2 x 3 missing"},
      {"1 twice", {{one, o, 1}, {inv, o, 1}, {one, o, 1}}, "repeated operator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Magnetic_Space_Group_Type g = korv::test::magnetic_group_from_ops(c.ops);
    EXPECT_EQ(magnetic_closure_fault(g), c.fault);
    EXPECT_EQ(magnetic_closure_fault(g, true), c.fault);
  }
  // 1' alone: by time inversions 1' 1' = 1 is missing; by moment matrices
  // (-1 times the unit matrix) as well.
  const Magnetic_Space_Group_Type prime = korv::test::magnetic_group_from_ops({{one, o, -1}});
  EXPECT_EQ(magnetic_closure_fault(prime), "product 1 x 1 missing");
  EXPECT_EQ(magnetic_closure_fault(prime, true), "product 1 x 1 missing");
}

// Every group: identity first, closed under multiplication with time
// inversion (translations modulo the lattice), moment matrix s det(R) R,
// anti-translations exactly in type 4, order as the index of the data set.
TEST(MagneticDatabaseGroup, EveryGroupIsAGroup) {
  use_suite();
  std::ifstream idx(Suite + "/../shared/data/magnetic/magnetic_groups_index.tsv");
  std::vector<int> general;  // general multiplicity (coordinate orbit) per group
  std::string line;
  if (idx) {
    std::getline(idx, line);
    while (std::getline(idx, line)) {
      std::istringstream ss(line);
      std::string f;
      for (int c = 1; c <= 9 && std::getline(ss, f, '\t'); ++c)
        if (c == 9) general.push_back(std::stoi(f));
    }
  }
  using Key = std::tuple<std::vector<int>, int, int, int, int>;
  auto key = [](const Mat3i& r, const Vec3f& t, int s) {
    auto q = [](float x) { return ((static_cast<int>(std::lround(x * 48.0f)) % 48) + 48) % 48; };
    return Key{std::vector<int>(r.e.begin(), r.e.end()), q(t(1)), q(t(2)), q(t(3)), s};
  };
  Magnetic_Space_Group_Type g;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    ASSERT_EQ(g.ops(1).Rotation, diag(1, 1, 1)) << n;
    ASSERT_EQ(g.mag_ops(1).phase, 1.0f) << n;
    if (general.size() == static_cast<size_t>(Magnetic_Group_Max)) {
      ASSERT_EQ(g.multiplicity, general[static_cast<size_t>(n - 1)] * (g.group_type == 2 ? 2 : 1)) << n;
    }
    std::set<Key> all;
    for (int k = 1; k <= g.multiplicity; ++k) {
      const int s = static_cast<int>(g.mag_ops(k).phase);
      ASSERT_EQ(g.mag_ops(k).rotation, axial(g.ops(k).Rotation, s)) << n << " op " << k;
      all.insert(key(g.ops(k).Rotation, g.ops(k).Translation, s));
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(g.multiplicity)) << n << ": repeated operator";
    // Closed under products, time inversions multiplied.
    ASSERT_EQ(magnetic_closure_fault(g, true), "") << n;
    ASSERT_EQ(g.anti_translation_count > 0, g.group_type == 4) << n;
    if (g.group_type == 2) {
      ASSERT_TRUE(all.count(key(diag(1, 1, 1), Vec3f{}, -1))) << n;
    }
  }
}

// Every operator text of every group of the database, read back, gives the
// operator it was written from: "x,y,z" forms by read_xsym (rotation and
// translation), "u,v,w" forms by read_msymm (the moment matrix).
TEST(MagneticDatabaseGroup, OperatorTextsReadBack) {
  use_suite();
  Magnetic_Space_Group_Type g;
  long checked = 0;
  for (int n = 1; n <= 1651; ++n) {
    Set_Magnetic_Space_Group(std::to_string(n), "", g);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << ": " << err();
    for (int k = 1; k <= g.multiplicity; ++k) {
      Mat3i r{}, m{};
      Vec3f t{};
      read_xsym(g.op_symbols(k), 1, r, &t);
      ASSERT_FALSE(Symm_Error_Flag) << n << " " << k << " " << g.op_symbols(k);
      EXPECT_EQ(r, g.ops(k).Rotation) << n << " " << k << " " << g.op_symbols(k);
      for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(t(i), g.ops(k).Translation(i), 1.0e-3) << n << " " << k << " " << g.op_symbols(k);
      int inv = 0;
      read_msymm(std::string(trimmed(g.mag_op_symbols(k))) + ",+1", m, inv);
      ASSERT_FALSE(Symm_Error_Flag) << n << " " << k << " " << g.mag_op_symbols(k);
      EXPECT_EQ(m, g.mag_ops(k).rotation) << n << " " << k << " " << g.mag_op_symbols(k);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 38307);  // the operators of the 1651 groups
}

// Every group built again and again into one record (the record keeps its
// storage from group to group, the texts of shared operators are reused),
// in both forms and both orders: the same record as one built fresh, and
// every text read back gives the operator (the "mx,my,mz" form read as
// "u,v,w").  Descending order puts each group in the storage of a larger one.
TEST(MagneticDatabaseGroup, EveryGroupBuiltAgainInOneRecord) {
  use_suite();
  const struct {
    bool mcif;
    bool descending;
  } cases[] = {{false, true}, {true, false}, {true, true}, {false, false}};
  Magnetic_Space_Group_Type g;
  for (const auto& c : cases) {
    long checked = 0;
    for (int i = 1; i <= 1651; ++i) {
      const int n = c.descending ? 1652 - i : i;
      const std::string what = std::to_string(n) + (c.mcif ? " mcif" : " plain");
      Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, c.mcif);
      ASSERT_FALSE(MagSymmetry_Error_Flag) << what << ": " << err();
      Magnetic_Space_Group_Type f;
      Set_Magnetic_Space_Group(std::to_string(n), "", f, std::nullopt, c.mcif);
      ASSERT_EQ(g.multiplicity, f.multiplicity) << what;
      EXPECT_EQ(g.op_symbols, f.op_symbols) << what;
      EXPECT_EQ(g.mag_op_symbols, f.mag_op_symbols) << what;
      EXPECT_EQ(g.centring_vectors, f.centring_vectors) << what;
      EXPECT_EQ(g.anti_translations, f.anti_translations) << what;
      EXPECT_EQ(g.centre_text, f.centre_text) << what;
      EXPECT_EQ(g.point_group_symbol, f.point_group_symbol) << what;
      for (int k = 1; k <= g.multiplicity; ++k) {
        Mat3i r{}, m{};
        Vec3f t{};
        read_xsym(g.op_symbols(k), 1, r, &t);
        ASSERT_FALSE(Symm_Error_Flag) << what << " " << k << " " << g.op_symbols(k);
        EXPECT_EQ(r, g.ops(k).Rotation) << what << " " << k;
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(t(j), g.ops(k).Translation(j), 1.0e-3) << what << " " << k;
        std::string uvw(trimmed(g.mag_op_symbols(k)));
        // The form asked for: "mx,my,mz" letters in the magnetic CIF form, "u,v,w" otherwise.
        EXPECT_EQ(uvw.find_first_of("uvw") == std::string::npos, c.mcif) << what << " " << k << " " << uvw;
        for (const auto& [from, to] : {std::pair{"mx", "u"}, std::pair{"my", "v"}, std::pair{"mz", "w"}})
          for (size_t at = uvw.find(from); at != std::string::npos; at = uvw.find(from)) uvw.replace(at, 2, to);
        int inv = 0;
        read_msymm(uvw + ",+1", m, inv);
        ASSERT_FALSE(Symm_Error_Flag) << what << " " << k << " " << g.mag_op_symbols(k);
        EXPECT_EQ(m, g.mag_ops(k).rotation) << what << " " << k;
        ++checked;
      }
    }
    EXPECT_EQ(checked, 38307);
  }
}

// The texts of a group built again follow the database loaded meanwhile:
// P1 (group 1) with its general position moved by a/2 in an edited copy
// reads "x+1/2,y,z", and "x,y,z" again once the suite's own is back.
TEST(MagneticDatabaseGroup, TextsFollowTheDatabaseLoadedAgain) {
  use_suite();
  const std::string good_path = Suite + "/Docs/magnetic_data.txt";
  std::string text;
  {
    std::ifstream in(good_path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const std::string position = "\n 0  0  0  1  1  0  0  0  1  0  0  0  1  1  0  0  0  1  0  0  0  1\n";
  const size_t at = text.find(position);  // group 1's, the first of the file
  ASSERT_NE(at, std::string::npos);
  std::string moved = text;
  moved.replace(at, position.size(), "\n 1  0  0  2  1  0  0  0  1  0  0  0  1  1  0  0  0  1  0  0  0  1\n");
  const std::string moved_path = (std::filesystem::current_path() / "moved_magnetic_data.txt").string();
  std::ofstream(moved_path, std::ios::binary) << moved;

  const struct {
    const std::string& path;
    const char* xyz;
  } steps[] = {{good_path, "x,y,z"}, {moved_path, "x+1/2,y,z"}, {good_path, "x,y,z"}};
  Magnetic_Space_Group_Type g;
  for (const auto& s : steps) {
    Load_Magnetic_Database_Text_File(s.path);
    ASSERT_FALSE(MagDatabase_Error_Flag) << s.path << ": " << MagDatabase_Error_Message;
    for (bool mcif : {false, true}) {
      Set_Magnetic_Space_Group("1", "", g, std::nullopt, mcif, true);  // the database loaded here is kept
      ASSERT_FALSE(MagSymmetry_Error_Flag) << s.path << ": " << err();
      ASSERT_EQ(g.multiplicity, 1);
      EXPECT_EQ(trimmed(g.op_symbols(1)), s.xyz) << s.path << (mcif ? " mcif" : " plain");
      EXPECT_EQ(trimmed(g.mag_op_symbols(1)), mcif ? "mx,my,mz" : "u,v,w") << s.path;
    }
  }
}

// The database stays loaded after a call that passes Keep_Database, whatever
// its value, and is freed after one that does not, also after a failure.
TEST(MagneticDatabaseGroup, KeepDatabaseDecidesWhetherTheTablesStay) {
  use_suite();
  struct {
    std::optional<bool> keep;
    const char* symbol;
    bool loaded_after;
  } cases[] = {{std::nullopt, "1", false}, {true, "1", true},   {false, "1", true},
               {std::nullopt, "99999", false}, {false, "99999", true}};
  Magnetic_Space_Group_Type g;
  for (const auto& c : cases) {
    Set_Magnetic_Space_Group(c.symbol, "", g, std::nullopt, std::nullopt, c.keep);
    EXPECT_EQ(MagSymmetry_Error_Flag, std::string(c.symbol) != "1") << c.symbol;
    EXPECT_EQ(MagDatabase_Loaded, c.loaded_after) << c.symbol << " keep " << c.keep.has_value();
    EXPECT_EQ(Magnetic_Groups.size() > 0, c.loaded_after);
  }
  // A group built after the tables were freed is the same group.
  Set_Magnetic_Space_Group("1", "", g);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(g.op_symbols(1)), "x,y,z");
  EXPECT_FALSE(MagDatabase_Loaded);
}

}  // namespace korv_magnetic_symmetry_database_group_test

}  // namespace korv
