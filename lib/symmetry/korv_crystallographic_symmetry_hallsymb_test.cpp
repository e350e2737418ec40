#include "korv_crystallographic_symmetry_hallsymb.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"

namespace korv {
namespace korv_crystallographic_symmetry_hallsymb_test {

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }
const Mat3i I3 = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
const Mat3i Inv = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
const Mat3i R2y = rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
const Mat3i Mz = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}});

struct Op {
  Mat3i r;
  Vec3f t{};
};

Space_Group_Type record(const std::vector<Op>& ops, int centric_code, char letter = 'P', Vec3f centre = {}) {
  Space_Group_Type g;
  g.Num_Ops = static_cast<int>(ops.size());
  g.SymOp = Array1<Sym_Oper_Type>(std::max<int>(1, g.Num_Ops));
  for (int k = 1; k <= g.Num_Ops; ++k) {
    g.SymOp(k).Rotation = ops[static_cast<size_t>(k - 1)].r;
    g.SymOp(k).Translation = ops[static_cast<size_t>(k - 1)].t;
  }
  g.Centric_Code = centric_code;
  g.Centre_Coord = centre;
  g.Lattice_Letter = std::string(1, letter);
  return g;
}

// The reduced list, centric code and centre that the Hall reader builds.
Space_Group_Type record_from_hall(std::string_view hall) {
  int system, code, latt, n, ngen;
  Array1<Mat3i> rot(24);
  Array1<Vec3f> tr(24);
  std::string lsym(2, ' ');
  Vec3f centre;
  get_so_from_hall(system, code, latt, n, rot, tr, lsym, centre, ngen, hall);
  std::vector<Op> ops;
  for (int k = 1; k <= n; ++k) ops.push_back({rot(k), tr(k)});
  return record(ops, code, lsym[1], centre);
}

std::string written(Space_Group_Type& g) {
  std::string text(40, '?');
  init_err_symm();
  get_hallsymb_from_gener(g, &text);
  return text;
}

// Every tabulated setting, rebuilt from the operators of its own Hall
// symbol, is found as itself, except the six symbols with an origin shift
// and the five rhombohedral-axes settings of R 3 2, R 3 m, R 3 c, R -3 m
// and R -3 c.
TEST(GetHallsymbFromGener, EveryTabulatedSettingMapsBackToItself) {
  set_spgr_info();
  const std::set<std::string> rhombohedral = {"R 3 2:R", "R 3 M:R", "R 3 C:R", "R -3 M:R", "R -3 C:R"};
  std::set<int> shifted_numbers;
  int exceptions = 0;
  for (int d = 1; d <= Num_Spgr_Info; ++d) {
    const Spgr_Info_Type e = Spgr_Info(d);
    SCOPED_TRACE(e.HM + " / " + e.Hall);
    Space_Group_Type g = record_from_hall(e.Hall);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    const std::string text = written(g);
    EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    const bool shifted = e.Hall.find('(') != std::string::npos;
    if (shifted || rhombohedral.count(std::string(trimmed(e.HM)))) {
      ++exceptions;
      if (shifted) shifted_numbers.insert(e.N);
      EXPECT_EQ(trimmed(g.HM_Symbol), "Unknown");
      EXPECT_EQ(g.Setting_Type, fixed_text("Non-standard Setting", 90));
      continue;
    }
    EXPECT_EQ(g.Hall_Symbol, e.Hall);
    EXPECT_EQ(g.Spg_Number, e.N);
    EXPECT_EQ(trimmed(adjustl(text)), trimmed(e.Hall));
    EXPECT_EQ(text[0], e.Hall[0] == '-' ? '-' : ' ');
    EXPECT_EQ(g.Setting_Type, fixed_text("Tabulated Setting", 90));
  }
  EXPECT_EQ(exceptions, 11);
  EXPECT_EQ(shifted_numbers, (std::set<int>{151, 153, 178, 179, 180, 181}));
}

TEST(GetHallsymbFromGener, SymbolsOfSmallLists) {
  const Mat3i R3zi = rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}});  // -x+y,-x,z: not a rotation of the notation
  struct Case {
    const char* name;
    std::vector<Op> ops;
    int code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"P 1", {{I3}}, 1, " P 1"},
      {"P -1", {{I3}}, 2, "-P 1"},
      {"rotations outside the notation", {{I3}, {R3zi}}, 1, " P 1"},
      {"identity and inversion, acentric record", {{I3}, {Inv}}, 1, " P 1"},
      {"inversion blanked, twofold alone", {{I3}, {Inv}, {R2y, {{0.0f, 0.5f, 0.0f}}}}, 1, " P 2yb"},
      {"P 1 2 1", {{I3}, {R2y}}, 1, " P 2y"},
      {"P 1 2/m 1", {{I3}, {R2y}}, 2, "-P 2y"},
      {"P 1 1 2/m with the mirror", {{I3}, {Mz}}, 2, "-P 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Space_Group_Type g = record(c.ops, c.code);
    EXPECT_EQ(written(g), fixed_text(c.text, 40));
    EXPECT_FALSE(Symm_Error_Flag);
  }
  // P 1 2 1 is completed from the table: group 3, setting b.
  Space_Group_Type g = record({{I3}, {R2y}}, 1);
  written(g);
  EXPECT_EQ(g.Spg_Number, 3);
  EXPECT_EQ(g.Hall_Symbol, fixed_text("P 2y", 16));
  EXPECT_EQ(trimmed(g.Laue_Class), "2/m");
  EXPECT_EQ(trimmed(g.Point_Group), "2");
  EXPECT_EQ(trimmed(g.Setting_Choice), "b");
  EXPECT_FLOAT_EQ(g.Asym_Unit(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(g.Asym_Unit(3, 2), 0.5f);
  // A list that is not tabulated keeps its number and Hall symbol.
  Space_Group_Type u = record({{I3}, {R3zi}}, 1);
  u.Spg_Number = 77;
  written(u);
  EXPECT_EQ(u.Spg_Number, 77);
  EXPECT_EQ(u.HM_Symbol, fixed_text("Unknown", 20));
  EXPECT_EQ(u.Setting_Choice, "Gen. ");
}

TEST(GetHallsymbFromGener, SymbolsFromHallBuiltLists) {
  struct Case { const char* hall; const char* text; int number; };
  const Case cases[] = {
      {"P -2 -2", " P -2 -2", 25},         // P m 2 m: both minus signs stay
      {"A -2 -2", " A -2 -2", 38},         // A m 2 m
      {"P -4 -2", " P -4 -2", 115},        // P -4 m 2
      {"P 31", " P 31", 144},              // threefold screw digit
      {"P 6c", " P 6c", 173},              // a half turn along the sixfold is a letter
      {"P 3*", " P 3*", 146},              // R 3 in rhombohedral axes
      {"-P 3*", "-P 3*", 148},
      {"P 3* 2", " P 2' 2' 3 2", 0},       // R 3 2 in rhombohedral axes: four records
      {"-P 3* 2", "-P 2' 2' 3 2", 0},
      {"P 31 2c (0 0 1)", " P 31 2c", 0},  // the shift is not written back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hall);
    Space_Group_Type g = record_from_hall(c.hall);
    EXPECT_EQ(written(g), fixed_text(c.text, 40));
    EXPECT_EQ(g.Spg_Number, c.number);
  }
}

TEST(GetHallsymbFromGener, TooManyGenerators) {
  // P 6/m m m with both halves of every pair R, -R.
  Space_Group_Type half = record_from_hall("-P 6 2");
  ASSERT_EQ(half.Num_Ops, 12);
  std::vector<Op> ops;
  for (int k = 1; k <= 12; ++k) ops.push_back({half.SymOp(k).Rotation, half.SymOp(k).Translation});
  for (int k = 1; k <= 12; ++k) {
    Mat3i m = half.SymOp(k).Rotation;
    for (int& x : m.e) x = -x;
    ops.push_back({m});
  }
  Space_Group_Type g = record(ops, 2);
  g.HM_Symbol = fixed_text("untouched", 20);
  const std::string text = written(g);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Symm_Error_Message, fixed_text(" Error in generators", 150));
  EXPECT_EQ(text, std::string(40, '?'));
  EXPECT_EQ(g.HM_Symbol, fixed_text("untouched", 20));
  // More than 24 reduced operators are refused.
  std::vector<Op> many(25, Op{I3});
  Space_Group_Type h = record(many, 1);
  written(h);
  EXPECT_TRUE(Symm_Error_Flag);
}

// The symbol writes each generator's translation as the list holds it.  A
// list whose generators carry other representatives modulo the centring is
// still the tabulated group: C m c a as its Hermann-Mauguin operators give
// it holds the two-fold x+1/2,-y+1/2,-z, which is x,-y,-z times the C
// translation (1/2,1/2,0); the table writes the group "-C 2bc 2"
// (International Tables No. 64).  The written text stays the literal one.
TEST(GetHallsymbFromGener, FoundModuloTheCentring) {
  const Mat3i R2x = rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  const Mat3i R2z = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  Space_Group_Type g = record({{I3},
                               {R2x, {{0.5f, 0.5f, 0.0f}}},
                               {R2y, {{0.5f, 0.0f, 0.5f}}},
                               {R2z, {{0.0f, 0.5f, 0.5f}}}},
                              2, 'C');
  g.Num_Latt = 2;
  g.Latt_trans = Array2<float>(3, 2, 0.0f);
  g.Latt_trans(1, 2) = 0.5f;
  g.Latt_trans(2, 2) = 0.5f;
  EXPECT_EQ(written(g), fixed_text("-C 2bc 2ab", 40));
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(g.Spg_Number, 64);
  EXPECT_EQ(g.Hall_Symbol, fixed_text("-C 2bc 2", 16));
  EXPECT_EQ(trimmed(g.Setting_Type), "Tabulated Setting");

  // Without the centring nothing may be shifted: not the C group.
  Space_Group_Type p = g;
  p.Num_Latt = 1;
  p.Spg_Number = 0;
  written(p);
  EXPECT_NE(p.Spg_Number, 64);
}

// C m c a (64) and I a -3 d (230, 96 operators) built by Set_SpaceGroup from
// the operators of their Hermann-Mauguin symbols are recognised.  For
// I a -3 d the generators are the centring, -1 and 21 of the reduced
// operators (23 at most); the list then holds -4 operators with translations
// that differ from the table's "4bd" by I centring and inversion.
TEST(GetHallsymbFromGener, GroupsFromTheirOwnOperators) {
  struct Case {
    const char* hm;
    int number, multiplicity;
    const char* hall;
  };
  const Case cases[] = {{"C m c a", 64, 16, "-C 2bc 2"}, {"I a -3 d", 230, 96, "-I 4bd 2c 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hm);
    Space_Group_Type h;
    Set_SpaceGroup(c.hm, h, nullptr, std::nullopt, "HMS");
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(h.Multiplicity, c.multiplicity);
    std::vector<std::string> texts;
    const int m = h.Centric_Code == 1 ? h.Num_Ops : 2 * h.Num_Ops;
    for (int l = 2; l <= h.Num_Latt; ++l) texts.push_back(h.SymopSymb(m * (l - 1) + 1));
    if (h.Centric_Code != 1) texts.push_back(h.SymopSymb(h.Num_Ops + 1));
    for (int k = 2; k <= h.Num_Ops && static_cast<int>(texts.size()) < Max_Generators; ++k)
      texts.push_back(h.SymopSymb(k));
    Array1<std::string> gens(static_cast<int>(texts.size()));
    for (int k = 1; k <= gens.size(); ++k) gens(k) = texts[static_cast<size_t>(k - 1)];
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &gens, gens.size(), "GEN");
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    EXPECT_EQ(g.Spg_Number, c.number);
    EXPECT_EQ(g.Hall_Symbol, fixed_text(c.hall, 16));
  }
}

}  // namespace korv_crystallographic_symmetry_hallsymb_test

}  // namespace korv
