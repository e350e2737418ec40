#include "korv_crystallographic_symmetry_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_crystallographic_symmetry_generators_test {

using korv::test::key;
using korv::test::m12;
using korv::test::make_op12;
using korv::test::mul;
using korv::test::Op12;

// The full group from the reduced list, the centric code and centre, and the
// current lattice; true when no operator comes twice and it is closed under
// multiplication.
bool full_group(const Array1<Mat3i>& rot, const Array1<Vec3f>& tr, int n, int code, const Vec3f& centre,
                int* order) {
  std::vector<Op12> ops;
  for (int k = 1; k <= n; ++k) ops.push_back(make_op12(rot(k), tr(k)));
  if (code != 1) {
    Op12 inv{};
    for (int i = 0; i < 3; ++i) {
      inv.r[i][i] = -1;
      inv.t[i] = m12(static_cast<int>(std::lround(24.0 * centre(i + 1))));
    }
    for (int k = 0; k < n; ++k) ops.push_back(mul(inv, ops[static_cast<size_t>(k)]));
  }
  std::set<uint64_t> keys;
  std::vector<Op12> all;
  for (int l = 1; l <= Current_Num_Lat; ++l)
    for (const Op12& g : ops) {
      Op12 h = g;
      for (int i = 0; i < 3; ++i)
        h.t[i] = m12(h.t[i] + static_cast<int>(std::lround(12.0 * Current_Latt_Vectors(i + 1, l))));
      if (keys.insert(key(h)).second) all.push_back(h);
    }
  *order = static_cast<int>(all.size());
  // No operator twice: the reduced list holds one operator per rotation.
  if (*order != static_cast<int>(ops.size()) * Current_Num_Lat) return false;
  for (const Op12& a : all)
    for (const Op12& b : all)
      if (!keys.count(key(mul(a, b)))) return false;
  return true;
}

struct Gener {
  int system = -1, code = -1, latt = -1, n = 0, kept = -1;
  Array1<Mat3i> rot = Array1<Mat3i>(384);
  Array1<Vec3f> tr = Array1<Vec3f>(384);
  std::string lsym = std::string(2, '?');
  Vec3f centre{};
  std::string letter = std::string(20, '?');
  int ncent = -1;
  Array2<float> cent;
};

// Generators given as operator texts, read with read_xsym.
Gener gener(const std::vector<std::string>& texts, bool optional_outputs = false) {
  Gener g;
  g.n = static_cast<int>(texts.size());
  for (int k = 1; k <= g.n; ++k) read_xsym(texts[static_cast<size_t>(k - 1)], 1, g.rot(k), &g.tr(k));
  init_err_symm();
  get_so_from_gener(g.system, g.code, g.latt, g.n, g.rot, g.tr, g.lsym, g.centre, g.kept, g.letter,
                    optional_outputs ? &g.ncent : nullptr, optional_outputs ? &g.cent : nullptr);
  return g;
}

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

std::set<std::array<int, 3>> current_centring() {
  std::set<std::array<int, 3>> s;
  for (int l = 2; l <= Current_Num_Lat; ++l) {
    std::array<int, 3> v{};
    for (int i = 0; i < 3; ++i) v[static_cast<size_t>(i)] = m12(static_cast<int>(std::lround(12.0 * Current_Latt_Vectors(i + 1, l))));
    s.insert(v);
  }
  return s;
}

// ---------------------------------------------------------------------------

// The tabulated generators of every standard setting give the general
// multiplicity of International Tables (point-group order times centrings).
TEST(GetSoFromGener, TabulatedGeneratorsOfAllGroups) {
  struct R { int lo, hi, order; };
  static const R classes[] = {
      {1, 1, 1},      {2, 2, 2},      {3, 9, 2},      {10, 15, 4},    {16, 46, 4},    {47, 74, 8},
      {75, 82, 4},    {83, 98, 8},    {99, 122, 8},   {123, 142, 16}, {143, 146, 3},  {147, 161, 6},
      {162, 167, 12}, {168, 174, 6},  {175, 190, 12}, {191, 194, 24}, {195, 199, 12}, {200, 220, 24},
      {221, 230, 48}};
  for (int number = 1; number <= 230; ++number) {
    SCOPED_TRACE(number);
    std::string gen(109, ' ');
    get_generators(std::to_string(number), gen);
    ASSERT_FALSE(SymTab_Error_Flag);
    std::vector<std::string> texts;
    std::string item;
    for (char c : std::string(trimmed(gen)) + ";") {
      if (c == ';') {
        texts.push_back(std::string(trimmed(adjustl(item))));
        item.clear();
      } else {
        item += c;
      }
    }
    const Gener g = gener(texts);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    int order = 0;
    EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
    int expected = 0;
    for (const R& r : classes)
      if (number >= r.lo && number <= r.hi) expected = r.order;
    const int centrings = static_cast<int>(current_centring().size()) + 1;
    EXPECT_EQ(order, expected * centrings);
    EXPECT_EQ(g.lsym[1], "PABCIRFZ"[g.latt - 1]);
  }
}

// Every tabulated setting: its reduced operators (from the Hall symbol), its
// centring translations and its inversion, given back as generators, close
// into the same whole group.
TEST(GetSoFromGener, EverySettingRebuiltFromItsOwnOperators) {
  set_spgr_info();
  for (int d = 1; d <= Num_Spgr_Info; ++d) {
    const Spgr_Info_Type e = Spgr_Info(d);
    SCOPED_TRACE(e.Hall);
    int hs, hc, hl, hn, hg;
    Array1<Mat3i> hr(24);
    Array1<Vec3f> ht(24);
    std::string hls(2, ' ');
    Vec3f hcentre;
    get_so_from_hall(hs, hc, hl, hn, hr, ht, hls, hcentre, hg, e.Hall);
    ASSERT_FALSE(Symm_Error_Flag);
    int expected = 0;
    ASSERT_TRUE(full_group(hr, ht, hn, hc, hcentre, &expected));
    std::vector<Vec3f> centring;
    for (int l = 2; l <= Current_Num_Lat; ++l)
      centring.push_back(Vec3f{{Current_Latt_Vectors(1, l), Current_Latt_Vectors(2, l), Current_Latt_Vectors(3, l)}});

    Gener g;
    g.n = 0;
    for (int k = 2; k <= hn; ++k) {
      ++g.n;
      g.rot(g.n) = hr(k);
      g.tr(g.n) = ht(k);
    }
    for (const Vec3f& c : centring) {
      ++g.n;
      g.rot(g.n) = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
      g.tr(g.n) = c;
    }
    if (hc != 1) {
      ++g.n;
      g.rot(g.n) = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
      for (int i = 1; i <= 3; ++i) g.tr(g.n)(i) = 2.0f * hcentre(i);
    }
    init_err_symm();
    get_so_from_gener(g.system, g.code, g.latt, g.n, g.rot, g.tr, g.lsym, g.centre, g.kept, g.letter);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.latt, hl);
    EXPECT_EQ(g.code == 1, hc == 1);
    EXPECT_EQ(g.system, hs);
    int order = 0;
    EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
    EXPECT_EQ(order, expected);
  }
}

TEST(GetSoFromGener, CleaningAndLattice) {
  struct Case {
    const char* name;
    std::vector<std::string> gens;
    int latt, n, code, kept;
    Vec3f centre;
    int num_lat;  // Current_Num_Lat
  };
  const std::vector<Case> cases = {
      {"translation from a pair", {"-x,-y,z", "-x+1/2,-y+1/2,z"}, 4, 2, 1, 1, {}, 2},
      {"identity and -1 only", {"x,y,z", "-x,-y,-z"}, 1, 1, 2, 0, {}, 1},
      {"-1 away from the origin", {"-x,-y,z", "-x+1/2,-y,-z+1/2"}, 1, 2, 0, 1, {{0.25f, 0.0f, 0.25f}}, 1},
      {"same rotation, translations equal modulo 1", {"y,-x,z+1/4", "y,-x,z+5/4"}, 1, 4, 1, 1, {}, 1},
      {"a third along x", {"x+1/3,y,z"}, 8, 1, 1, 0, {}, 3},
      {"R with A", {"x+2/3,y+1/3,z+1/3", "x,y+1/2,z+1/2"}, 8, 1, 1, 0, {}, 0},
      // The twelfths of a translation outside the cell, (-6, 6, 6), match no
      // reference vector: Z, not I.
      {"x-1/2,y+1/2,z+1/2", {"x-1/2,y+1/2,z+1/2", "-x,-y,z"}, 8, 2, 1, 1, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Gener g = gener(c.gens);
    EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.latt, c.latt);
    EXPECT_EQ(g.n, c.n);
    EXPECT_EQ(g.code, c.code);
    EXPECT_EQ(g.kept, c.kept);
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(g.centre(i), c.centre(i));
    if (c.num_lat > 0) {
      EXPECT_EQ(Current_Num_Lat, c.num_lat);
    }
    EXPECT_EQ(g.lsym[1], "PABCIRFZ"[g.latt - 1]);
    // Letter, code and the current lattice agree.
    EXPECT_EQ(trimmed(g.letter), std::string(1, "PABCIRFZ"[g.latt - 1]));
    EXPECT_EQ(Current_Lattice_Code, c.latt);
  }
  // C: the reduced list is the identity and the twofold.
  const Gener c = gener({"-x,-y,z", "-x+1/2,-y+1/2,z"}, true);
  EXPECT_EQ(c.rot(2), rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
  EXPECT_EQ(trimmed(c.letter), "C");
  EXPECT_EQ(c.lsym, "mC");
  ASSERT_EQ(c.ncent, 1);
  EXPECT_FLOAT_EQ(c.cent(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(c.cent(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(c.cent(3, 1), 0.0f);
  // x-1/2,y+1/2,z+1/2 and the twofold: multiplicity 4, as for I 2.
  const Gener i = gener({"x-1/2,y+1/2,z+1/2", "-x,-y,z"});
  int order = 0;
  EXPECT_TRUE(full_group(i.rot, i.tr, i.n, i.code, i.centre, &order));
  EXPECT_EQ(order, 4);
}

// Centrings that together generate more translations than any one letter
// names: (1/2,1/2,1/2) and (0,1/2,1/2) give (1/2,0,0) as well.
TEST(GetSoFromGener, CombinedCentringsMakeAZLattice) {
  const Gener g = gener({"x+1/2,y+1/2,z+1/2", "x,y+1/2,z+1/2", "-x,-y,z"}, true);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.latt, 8);
  EXPECT_EQ(g.ncent, 3);
  EXPECT_EQ(current_centring(), (std::set<std::array<int, 3>>{{6, 6, 6}, {0, 6, 6}, {6, 0, 0}}));
  int order = 0;
  EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
  EXPECT_EQ(order, 8);
}

// Two generators of one rotation whose translations differ by (0,0,1/2):
// their quotient is that pure translation, a centring of the group.
TEST(GetSoFromGener, SameRotationGivesTheirDifference) {
  const Gener g = gener({"y,-x,z+1/4", "y,-x,z+3/4"});
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.latt, 8);
  EXPECT_EQ(current_centring(), (std::set<std::array<int, 3>>{{0, 0, 6}}));
  int order = 0;
  EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
  EXPECT_EQ(order, 8);
}

// A Z lattice of thirds along c with 2z and 2x: 12 operators.
TEST(GetSoFromGener, ZLatticeClosure) {
  const Gener g = gener({"x,y,z+1/3", "-x,-y,z+1/3", "x,-y,-z"});
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.latt, 8);
  EXPECT_EQ(g.n, 4);
  EXPECT_EQ(g.lsym, "oZ");
  EXPECT_EQ(Current_Num_Lat, 3);
  int order = 0;
  EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
  EXPECT_EQ(order, 12);
}

// -1 produced by the closure (4 and m): one operator of each pair R, -R is
// kept, so that the inverted copies complete 4/m exactly.
TEST(GetSoFromGener, InversionFromTheClosure) {
  const Gener g = gener({"y,-x,z", "x,y,-z"});
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(g.n, 4);
  EXPECT_EQ(g.code, 2);
  EXPECT_EQ(g.system, 4);
  EXPECT_EQ(g.lsym, "tP");
  int order = 0;
  EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
  EXPECT_EQ(order, 8);
  // With a glide: -1 off the origin.
  const Gener h = gener({"-x,-y,z", "x+1/2,y,-z"});
  EXPECT_EQ(h.code, 0);
  EXPECT_TRUE(full_group(h.rot, h.tr, h.n, h.code, h.centre, &order));
  EXPECT_EQ(order, 4);
}

TEST(GetSoFromGener, Failures) {
  Gener g = gener({"y,-x,z", "z,x,y", "x,y,-z"});
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Symm_Error_Message, fixed_text(" Dimension of Table exceeded (II):    25", 150));
  EXPECT_EQ(g.n, 3);
  EXPECT_EQ(g.kept, 3);
  EXPECT_EQ(g.system, 0);
  // More generators than the arrays or the working limit hold.
  Gener big;
  big.n = 385;
  get_so_from_gener(big.system, big.code, big.latt, big.n, big.rot, big.tr, big.lsym, big.centre, big.kept,
                    big.letter);
  EXPECT_TRUE(Symm_Error_Flag);
  // More than 23 distinct generators after the cleaning.
  std::vector<std::string> many;
  for (int k = 1; k <= 24; ++k) many.push_back("x+" + std::to_string(k) + "y,y,z");
  gener(many);
  EXPECT_TRUE(Symm_Error_Flag);
  // More than 191 centring translations.
  std::vector<std::string> translations;
  for (int a = 1; a < 12; ++a)
    for (int b = 1; b < 12; ++b)
      for (int c = 1; c < 3; ++c)
        translations.push_back("x+" + std::to_string(a) + "/12,y+" + std::to_string(b) + "/12,z+" +
                               std::to_string(c) + "/12");
  gener(translations);
  EXPECT_TRUE(Symm_Error_Flag);
}

// R 3 c (hexagonal axes, International Tables No. 161) from the threefold,
// a glide written with a centring vector added, and the centring: 6 reduced
// operators, 18 in all, every glide with (0,0,1/2) modulo the centring.
TEST(GetSoFromGener, RhombohedralGlideGivenWithACentring) {
  const Gener g = gener({"-y,x-y,z", "-y+2/3,-x+1/3,z+5/6", "x+2/3,y+1/3,z+1/3"});
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.latt, 6);
  EXPECT_EQ(g.n, 6);
  EXPECT_EQ(g.code, 1);
  EXPECT_EQ(g.lsym, "hR");
  int order = 0;
  EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
  EXPECT_EQ(order, 18);
}

// Two inversions with different translations: their quotient is a pure
// translation of the group.  C 2/m given as -x,y,-z, -x+1/2,-y+1/2,-z and
// -x,-y,-z: the two inversions give (1/2,1/2,0), lattice C, 8 operators
// (International Tables No. 12); -1 at the origin whichever comes first.
TEST(GetSoFromGener, TwoInversionsGiveTheirQuotient) {
  const std::vector<std::vector<std::string>> lists = {{"-x,y,-z", "-x+1/2,-y+1/2,-z", "-x,-y,-z"},
                                                       {"-x,y,-z", "-x,-y,-z", "-x+1/2,-y+1/2,-z"}};
  for (const auto& list : lists) {
    const Gener g = gener(list);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.latt, 4);
    EXPECT_EQ(g.code, 2);
    EXPECT_EQ(g.n, 2);
    EXPECT_EQ(g.kept, 1);
    int order = 0;
    EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
    EXPECT_EQ(order, 8);
  }
}

// ---------------------------------------------------------------------------

struct Fix {
  int system = -1, code = -1, latt = -1;
  std::string lsym = std::string(2, '?');
  Vec3f centre{};
  std::string letter = std::string(20, ' ');
};

Fix fix(const std::vector<std::string>& texts, std::optional<std::string_view> lattice) {
  const int n = static_cast<int>(texts.size());
  Array1<Mat3i> rot(std::max(n, 1));
  Array1<Vec3f> tr(std::max(n, 1));
  for (int k = 1; k <= n; ++k) read_xsym(texts[static_cast<size_t>(k - 1)], 1, rot(k), &tr(k));
  Fix f;
  init_err_symm();
  get_so_from_fix(f.system, f.code, f.latt, n, rot, tr, f.lsym, f.centre, f.letter, lattice);
  return f;
}

TEST(GetSoFromFix, LatticeAndCentre) {
  const std::vector<std::string> list = {"x,y,z", "-x,-y,-z", "x+1/2,y+1/2,z+1/2", "-x+1/2,-y+1/2,-z+1/2"};
  const Fix z = fix(list, "Z");
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(z.latt, 8);
  EXPECT_EQ(z.letter[0], 'Z');
  EXPECT_EQ(Current_Num_Lat, 2);
  EXPECT_EQ(z.code, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(z.centre(i), 0.25f);
  EXPECT_EQ(z.lsym, "aZ");

  const Fix i = fix(list, std::nullopt);
  EXPECT_EQ(i.latt, 5);
  EXPECT_EQ(i.letter[0], 'I');
  EXPECT_EQ(Current_Num_Lat, 2);

  const Fix one = fix({"x,y,z"}, "P");
  EXPECT_EQ(one.latt, 1);
  EXPECT_EQ(one.letter[0], 'P');
  EXPECT_EQ(Current_Num_Lat, 1);
}

// The crystal system of a complete list counts every rotation once, although
// the list holds it once per sign and per centring.
TEST(GetSoFromFix, CrystalSystemOfCompleteLists) {
  const Fix m = fix({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z",
                     "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z"},
                    "Z");
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(m.system, 2);
  EXPECT_EQ(m.lsym, "mZ");
  EXPECT_EQ(m.code, 0);  // the last -1 of the list decides
  const Fix o = fix({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "-x,-y,-z", "x,y,-z", "-x,y,z", "x,-y,z"}, "P");
  EXPECT_EQ(o.system, 3);
  EXPECT_EQ(o.lsym, "oP");
}

// A centring translation t of a group comes with R t for each rotation R.
// Given t alone with a rotation that moves it, the centring set must grow
// until it is closed, otherwise the operators built are no group.  Worked by
// hand: (1/2,1/2,0) under z,x,y gives (0,1/2,1/2) and (1/2,0,1/2), so C with
// a three-fold along [111] is F; (0,1/2,1/2) under the four-fold z,y,-x
// along y gives (1/2,1/2,0), A and C, again F; the four-fold x,-z,y along x
// keeps (0,1/2,1/2), so A stays.  (2/3,1/3,1/3) under -x,-y,z gives
// (1/3,2/3,1/3); the two generate (0,0,1/3) and (2/3,1/3,0), nine centring
// translations in all, no conventional letter.
TEST(GetSoFromGener, CentringClosedUnderTheRotations) {
  struct Case {
    std::vector<std::string> gens;
    char letter;
    int num_latt, reduced, order;
  };
  const Case cases[] = {
      {{"x+1/2,y+1/2,z", "z,x,y"}, 'F', 4, 3, 12},
      {{"x,y+1/2,z+1/2", "z,y,-x"}, 'F', 4, 4, 16},
      {{"z,y,-x", "x,y+1/2,z+1/2"}, 'F', 4, 4, 16},
      {{"x,y+1/2,z+1/2", "x,-z,y"}, 'A', 2, 4, 8},
      {{"x+2/3,y+1/3,z+1/3", "-x,-y,z"}, 'Z', 9, 2, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gens[0] + " " + c.gens[1]);
    Gener g = gener(c.gens);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.letter[0], c.letter);
    EXPECT_EQ(Current_Num_Lat, c.num_latt);
    EXPECT_EQ(g.n, c.reduced);
    int order = 0;
    EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
    EXPECT_EQ(order, c.order);
  }
}

// The same through Set_SpaceGroup: C centring, the three-fold along [111],
// the four-fold along z and -1 generate F m -3 m (International Tables
// No. 225, 192 operators), not a C lattice of 96.
TEST(GetSoFromGener, CentredCubicGroupFromOneCentring) {
  Array1<std::string> gens(4);
  gens(1) = "x+1/2,y+1/2,z";
  gens(2) = "z,x,y";
  gens(3) = "-y,x,z";
  gens(4) = "-x,-y,-z";
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &gens, 4, "GEN");
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 192);
  EXPECT_EQ(g.Num_Latt, 4);
  EXPECT_EQ(g.Lattice_Letter.substr(0, 1), "F");
  EXPECT_EQ(g.Spg_Number, 225);
}

// Translations that are no twelfths are kept exactly.  P 2 2 2 with its
// origin moved to (1/7, 1/110, 0): conjugating by the shift s gives the
// translations (I - W) s, worked out by hand:
//   2z  -x+2/7,-y+1/55,z     2y  -x+2/7,y,-z     2x  x,-y+1/55,-z
// (the product of the first two is the third).  Rounded to twelfths the 2/7
// became 1/4 and 1/55 vanished.
TEST(GetSoFromGener, TranslationsOfAnyDenominatorKeptExactly) {
  Array1<std::string> gens(2);
  gens(1) = "-x+2/7,-y+1/55,z";
  gens(2) = "-x+2/7,y,-z";
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &gens, 2, "GEN");
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  ASSERT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Latt, 1);
  const struct {
    Mat3i r;
    Vec3f t;
  } expected[] = {
      {rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}},
      {rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), Vec3f{{2.0f / 7.0f, 1.0f / 55.0f, 0.0f}}},
      {rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), Vec3f{{2.0f / 7.0f, 0.0f, 0.0f}}},
      {rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), Vec3f{{0.0f, 1.0f / 55.0f, 0.0f}}},
  };
  for (const auto& e : expected) {
    bool found = false;
    for (int k = 1; k <= g.Multiplicity && !found; ++k) {
      if (g.SymOp(k).Rotation != e.r) continue;
      found = true;
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g.SymOp(k).Translation(i), e.t(i), 1.0e-6f) << k;
    }
    EXPECT_TRUE(found);
  }
}

// A pure translation of 1/55 is a centring of the cell: 55 lattice points
// (0, k/55, 0), never P 1.  Generators whose closure is no group of the
// table's size in either reading are refused with a message.
TEST(GetSoFromGener, FineTranslationsCentreOrAreRefused) {
  {
    Array1<std::string> gens(1);
    gens(1) = "x,y+1/55,z";
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &gens, 1, "GEN");
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Num_Latt, 55);
    EXPECT_EQ(g.Multiplicity, 55);
    std::set<int> steps;
    for (int l = 1; l <= g.Num_Latt; ++l) {
      EXPECT_NEAR(g.Latt_trans(1, l), 0.0f, 1.0e-6f);
      EXPECT_NEAR(g.Latt_trans(3, l), 0.0f, 1.0e-6f);
      const float q = 55.0f * g.Latt_trans(2, l);
      EXPECT_NEAR(q, std::round(q), 1.0e-3f);
      steps.insert(static_cast<int>(std::lround(q)) % 55);
    }
    EXPECT_EQ(steps.size(), 55u);
  }
  const struct {
    std::vector<std::string> gens;
    const char* message;  // part of the error message
  } refused[] = {
      // 4-fold screw of 1/3: its fourth power is the translation (0,0,1/3),
      // in twelfths as well.
      {{"-y,x,z+1/3"}, "pure translation"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.gens[0]);
    Gener g = gener(c.gens);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_NE(Symm_Error_Message.find(c.message), std::string::npos) << Symm_Error_Message;
  }
}

// Translations that give no group taken exactly are read in twelfths,
// nint(12 t)/12: P 3_1 (No. 144) from 0.333, P 2_1 (No. 4) from 0.49 and
// 0.5001, P 2 (No. 3) from 0.01, P 1 from 1/500 (499 centrings exactly) and
// P 2 from 1/1009 (no fraction of the closure).
TEST(GetSoFromGener, TranslationsNoGroupExactlyReadInTwelfths) {
  const struct {
    const char* gen;
    int n;        // reduced operators
    int axis;     // the rotation axis (1..3), 0 for none
    float screw;  // translation along it
  } cases[] = {
      {"-y,x-y,z+0.333", 3, 3, 1.0f / 3.0f}, {"-x,y+0.49,-z", 2, 2, 0.5f}, {"-x,-y,z+0.5001", 2, 3, 0.5f},
      {"-x,y+0.01,-z", 2, 2, 0.0f},          {"x+1/500,y,z", 1, 0, 0.0f},  {"-x+1/1009,-y,z", 2, 3, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gen);
    Gener g = gener({c.gen});
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.n, c.n);
    EXPECT_EQ(g.latt, 1);
    EXPECT_EQ(g.code, 1);
    EXPECT_EQ(Current_Num_Lat, 1);
    int order = 0;
    EXPECT_TRUE(full_group(g.rot, g.tr, g.n, g.code, g.centre, &order));
    EXPECT_EQ(order, c.n);
    if (c.axis > 0) {
      // Some operator other than the identity moves along the axis by the screw.
      bool found = false;
      for (int k = 1; k <= g.n; ++k)
        if (g.rot(k)(c.axis, c.axis) == 1 && g.rot(k) != rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) &&
            std::fabs(g.tr(k)(c.axis) - c.screw) < 1.0e-6f)
          found = true;
      EXPECT_TRUE(found);
    }
  }
  // The list x,y,z; -x,-y,z+0.5001 taken as it stands: P 2_1, monoclinic.
  Array1<Mat3i> rot(2);
  Array1<Vec3f> tr(2);
  read_xsym("x,y,z", 1, rot(1), &tr(1));
  read_xsym("-x,-y,z+0.5001", 1, rot(2), &tr(2));
  int system = -1, code = -1, latt = -1;
  std::string lsym(2, '?'), letter(1, '?');
  Vec3f centre{};
  init_err_symm();
  get_so_from_fix(system, code, latt, 2, rot, tr, lsym, centre, letter);
  EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(latt, 1);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(system, 2);
  EXPECT_EQ(letter, "P");
}

}  // namespace korv_crystallographic_symmetry_generators_test

}  // namespace korv
