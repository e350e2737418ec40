// Set_SpaceGroup: modes, look-ups, record fields and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_symmetry_tables.h"


namespace korv_crystallographic_symmetry_spacegroup_test {
using namespace korv;

std::string t(std::string_view s) { return std::string(trimmed(s)); }

Array1<std::string> texts(const std::vector<const char*>& v) {
  Array1<std::string> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = fixed_text(v[static_cast<size_t>(i - 1)], 40);
  return a;
}

// The group of the generator texts v ("GEN"); true when it was built.
bool from_generators(const std::vector<const char*>& v, Space_Group_Type& g) {
  const Array1<std::string> gen = texts(v);
  Set_SpaceGroup(" ", g, &gen, gen.size(), std::string_view("GEN"));
  return !Symm_Error_Flag;
}

// The record of start step 1: defaults with the maxima of Asym_Unit 1.
void expect_defaults(const Space_Group_Type& g) {
  EXPECT_EQ(g.Spg_Number, 0);
  EXPECT_EQ(g.HM_Symbol, blank_text(20));
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.Num_Ops, 0);
  EXPECT_TRUE(g.SymOp.empty());
  EXPECT_TRUE(g.SymopSymb.empty());
  EXPECT_TRUE(g.Latt_trans.empty());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(g.Asym_Unit(i, 1), 0.0f);
    EXPECT_EQ(g.Asym_Unit(i, 2), 1.0f);
  }
}

TEST(SetSpaceGroup, SymbolWithoutModeIsLookedUpInUpperCase) {
  Space_Group_Type g;
  Set_SpaceGroup("p 1 21/c 1", g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 14);
  EXPECT_EQ(t(g.Setting_Type), "IT (Generated from Hermann-Mauguin symbol)");
  EXPECT_EQ(g.Num_Generators, 1);
  EXPECT_EQ(g.HM_Symbol, fixed_text("P 1 21/c 1", 20));
  EXPECT_EQ(t(g.Hall_Symbol), "-P 2ybc");
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(t(g.Crystal_System), "Monoclinic");
  EXPECT_EQ(t(g.Laue_Class), "2/m");
  EXPECT_EQ(t(g.Point_Group), "2/m");
  EXPECT_EQ(t(g.Lattice_Symbol), "mP");
  EXPECT_EQ(t(g.Centre_Text), "Centric (-1 at origin)");
  EXPECT_EQ(g.Centric_Code, 2);
  EXPECT_FALSE(g.Hexagonal);
  EXPECT_EQ(g.GHall_Symbol, blank_text(90));
  // Asymmetric unit of the table, in 24ths: 0<=x<=1, 0<=y<=1/4, 0<=z<=1.
  EXPECT_FLOAT_EQ(g.Asym_Unit(2, 2), 0.25f);
  EXPECT_FLOAT_EQ(g.Asym_Unit(1, 2), 1.0f);

  Set_SpaceGroup("P 21/c", g);
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(g.HM_Symbol, fixed_text("P 21/c", 20));
  EXPECT_EQ(g.Spg_Number, 14);

  Set_SpaceGroup("P 63/M M C", g);
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(t(g.HM_Symbol), "P 63/m m c");
  EXPECT_TRUE(g.Hexagonal);
  EXPECT_TRUE(Current_Hexagonal);
  Set_SpaceGroup("P m -3 m", g);
  EXPECT_FALSE(Current_Hexagonal);
}

TEST(SetSpaceGroup, NumberSelectsTheFirstSettingBuiltFromItsHallSymbol) {
  Space_Group_Type g;
  Set_SpaceGroup(" 14 ", g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 14);
  EXPECT_EQ(t(g.Setting_Type), "Generated from Hall symbol");
  EXPECT_EQ(t(g.Hall_Symbol), t(Spgr_Info(find_spgr_by_number(14)).Hall));
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Generators, 1);  // the Hall symbol -P 2ybc has one generator
}

TEST(SetSpaceGroup, FailuresLeaveTheResetRecord) {
  struct Case {
    const char* symbol;
    const char* mode;  // nullptr: absent
    const char* message;
  };
  const Case cases[] = {
      {"231", nullptr, " Number of Space Group out of limits"},
      {"0", nullptr, " Number of Space Group out of limits"},
      {"0", "ITC", " The number of the space group should be in the interval [1,230]"},
      {"P 1", "XYZ", " Problems in SpaceGroup"},
      {"P 1", "FIX", " Generators should be provided if FIX option is Used"},
      {"P 1", "  gen", " Generators should be provided in GEN calling Set_SpaceGroup"},
      {"Q 9", "ITC", " Problems in SpaceGroup: Q 9 => the HM symbol or the number is incorrect "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " / " + (c.mode ? c.mode : "-"));
    Space_Group_Type g;
    Set_SpaceGroup("P 21/c", g);
    if (c.mode)
      Set_SpaceGroup(c.symbol, g, nullptr, std::nullopt, std::string_view(c.mode));
    else
      Set_SpaceGroup(c.symbol, g);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(Symm_Error_Message, fixed_text(c.message, 150));
    expect_defaults(g);
  }
}

TEST(SetSpaceGroup, AFailedRouteKeepsTheFieldsFilledSoFar) {
  // A route that fails leaves what it filled: the caller's symbol in the
  // field of its mode and the setting text of the route, but no operators.
  struct Case {
    const char* symbol;
    const char* mode;  // nullptr: absent
    const char* hm;
    const char* hall;
    const char* setting_type;
    const char* message;
  };
  const Case cases[] = {
      {"Q 2 2 2", nullptr, "", "Q 2 2 2", "Generated from Hall symbol", " IBRAVL is Equal Zero"},
      {"P 5", nullptr, "", "P 5", "Generated from Hall symbol",
       "Error in the provided symbol/number of the space group"},
      {"P 5", "HMS", "P 5", "", "IT (Generated from Hermann-Mauguin symbol)", " The fivefold axis is not allowed"},
      {"Q 2/m", "HMS", "Q 2/m", "", "IT (Generated from Hermann-Mauguin symbol)",
       " Wrong space-group symbol: Q 2/m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " / " + (c.mode ? c.mode : "-"));
    Space_Group_Type g;
    Set_SpaceGroup("P 21/c", g);
    if (c.mode)
      Set_SpaceGroup(c.symbol, g, nullptr, std::nullopt, std::string_view(c.mode));
    else
      Set_SpaceGroup(c.symbol, g);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(Symm_Error_Message, fixed_text(c.message, 150));
    EXPECT_EQ(t(g.HM_Symbol), c.hm);
    EXPECT_EQ(t(g.Hall_Symbol), c.hall);
    EXPECT_EQ(t(g.Setting_Type), c.setting_type);
    EXPECT_EQ(g.Spg_Number, 0);
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_TRUE(g.SymOp.empty());
    EXPECT_TRUE(g.SymopSymb.empty());
  }
}

TEST(SetSpaceGroup, AFixedListIsTakenAsGivenEvenWhenItIsNoGroup) {
  // The list is the caller's: its count is the multiplicity, whether or not
  // its products stay in it (x,-y,z times -x,-y,z is -x,y,z, not listed).
  struct Case {
    std::vector<const char*> ops;
    int multiplicity;
  };
  const Case cases[] = {
      {{"x,y,z", "-x,-y,z", "x,-y,z"}, 3},
      {{"x,y,z", "-y,x,z"}, 2},
      {{"x,y,z", "-x,-y,-z", "x+1/2,y,z"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops.back());
    const Array1<std::string> ops = texts(c.ops);
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("FIX"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    EXPECT_EQ(g.Num_Ops, c.multiplicity);
    EXPECT_EQ(t(g.Setting_Choice), "Fixed");
    for (int i = 1; i <= c.multiplicity; ++i) EXPECT_EQ(t(g.SymopSymb(i)), c.ops[static_cast<size_t>(i - 1)]) << i;
  }
}

TEST(SetSpaceGroup, OriginChoiceOneIsBuiltFromTheHallSymbolWithItsCentre) {
  Space_Group_Type g;
  Set_SpaceGroup("F d -3 m:1", g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 227);
  EXPECT_EQ(t(g.Setting_Type), "Generated from Hall symbol");
  EXPECT_EQ(g.Centric_Code, 0);
  // Origin choice 1 of F d -3 m: the inversion centre at 1/8,1/8,1/8 (ITA).
  EXPECT_EQ(g.Centre_Coord, (Vec3f{{0.125f, 0.125f, 0.125f}}));
  EXPECT_EQ(t(g.SymopSymb(g.Num_Ops + 1)), "-x+1/4,-y+1/4,-z+1/4");
  EXPECT_EQ(t(g.Centre_Text), "Centric (-1 not at origin)  Gen(-1):-x+1/4,-y+1/4,-z+1/4");
  EXPECT_EQ(g.Multiplicity, 192);
  EXPECT_EQ(t(g.HM_Symbol), "F d -3 m:1");
}

TEST(SetSpaceGroup, SettingsWhoseSymbolMisplacesTheOriginUseTheHallSymbol) {
  // Rows 211, 213, 215, 375, 429, 457 and 463 of the settings table.
  for (const char* s : {"P n m 21", "P 21 n m", "P m 21 n", "B b m b", "C 4 2 21", "C -4 b 2", "F -4 d 2"}) {
    SCOPED_TRACE(s);
    Space_Group_Type g;
    Set_SpaceGroup(s, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(t(g.Setting_Type), "Generated from Hall symbol");
  }
  // P n m 21 has no row in the Wyckoff table (nor a setting of one).
  Space_Group_Type g;
  Set_SpaceGroup("P n m 21", g);
  EXPECT_EQ(g.Spg_Number, 31);
  EXPECT_EQ(g.Wyckoff.Num_Orbit, 0);
}

TEST(SetSpaceGroup, PreferHallAndExplicitModes) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1 21/c 1", g, nullptr, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(t(g.Setting_Type), "Generated from Hall symbol");
  // Only the presence of Prefer_Hall counts.
  Set_SpaceGroup("P 1 21/c 1", g, nullptr, std::nullopt, std::nullopt, false);
  EXPECT_EQ(t(g.Setting_Type), "Generated from Hall symbol");

  Set_SpaceGroup("  hmsxx", g, nullptr, std::nullopt, std::string_view("hms"));
  EXPECT_TRUE(Symm_Error_Flag);  // not a symbol
  Set_SpaceGroup("P 1 21/c 1", g, nullptr, std::nullopt, std::string_view(" hmsxyz"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 14);
  EXPECT_EQ(t(g.Setting_Type), "IT (Generated from Hermann-Mauguin symbol)");

  Set_SpaceGroup("-p 2ybc", g, nullptr, std::nullopt, std::string_view("HAL"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 14);
  EXPECT_EQ(t(g.Setting_Type), "Generated from Hall symbol");

  // Tabulated generators by number and by standard short symbol.
  for (const char* s : {"14", "P 21/c"}) {
    SCOPED_TRACE(s);
    Set_SpaceGroup(s, g, nullptr, std::nullopt, std::string_view("ITC"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Spg_Number, 14);
    EXPECT_EQ(g.Multiplicity, 4);
    EXPECT_EQ(t(g.Setting_Type), "Generated from explicit IT generators");
    EXPECT_EQ(t(g.Crystal_System), "Monoclinic");
  }
  // Num_Generators counts the generators the route keeps, not the reduced
  // operators (the route returns both through one count if they share a
  // variable).  ITA Vol. A generators, -1 and centrings not counted: P 1 and
  // P -1 none, P 21/c one (the screw axis), P 21 21 21 two.
  struct Gens {
    const char* number;
    int num_generators, num_ops;
  };
  for (const Gens& c : {Gens{"1", 0, 1}, Gens{"2", 0, 1}, Gens{"14", 1, 2}, Gens{"19", 2, 4}}) {
    SCOPED_TRACE(c.number);
    Set_SpaceGroup(c.number, g, nullptr, std::nullopt, std::string_view("ITC"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Num_Ops, c.num_ops);
    EXPECT_EQ(g.Num_Generators, c.num_generators);
  }
  // A Hall symbol that is not in the table.
  Set_SpaceGroup("P 2 2 (1 1 1)", g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 0);
  EXPECT_EQ(t(g.Hall_Symbol), "P 2 2 (1 1 1)");
  EXPECT_EQ(g.HM_Symbol, blank_text(20));
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(t(g.Point_Group), "222");
}

TEST(SetSpaceGroup, FixedListKeepsTheCallersOperatorsAndOrder) {
  // I 2 2 2 written out in full (ITA: (0,0,0)+ and (1/2,1/2,1/2)+).
  const Array1<std::string> ops =
      texts({"x,y,z", "x+1/2,y+1/2,z+1/2", "-x,-y,z", "-x+1/2,-y+1/2,z+1/2", "-x,y,-z", "-x+1/2,y+1/2,-z+1/2",
             "x,-y,-z", "x+1/2,-y+1/2,-z+1/2"});
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &ops, 8, std::string_view("FIX"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 8);
  EXPECT_EQ(g.Num_Ops, 8);
  EXPECT_EQ(g.Num_Generators, 7);
  EXPECT_EQ(t(g.Setting_Choice), "Fixed");
  // The list is not named, although it is the tabulated setting of I 2 2 2
  // (ITA No. 23, Hall I 2 2): symbols "unknown", no number, no system.
  EXPECT_EQ(g.Spg_Number, 0);
  EXPECT_EQ(t(g.HM_Symbol), "unknown");
  EXPECT_EQ(t(g.Hall_Symbol), "unknown");
  EXPECT_EQ(t(g.Crystal_System), "");
  EXPECT_EQ(t(g.Setting_Type), "Non-Conventional (user-given operators)");
  {
    Space_Group_Type named = g;
    EXPECT_GT(identify_tabulated_setting(named), 0);
    EXPECT_EQ(named.Spg_Number, 23);
    EXPECT_EQ(t(named.HM_Symbol), "I 2 2 2");
    EXPECT_EQ(t(named.Hall_Symbol), "I 2 2");
    EXPECT_EQ(t(named.Crystal_System), "Orthorhombic");
  }
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(t(g.SymopSymb(i)), t(ops(i))) << i;
  EXPECT_EQ(g.Wyckoff.Num_Orbit, 0);
  // Multiplicities over a list in the caller's order (not the block order
  // of a built group), merged by the list's own centring (1/2,1/2,1/2):
  // ITA I 2 2 2, 8k general, 4i (0,0,z), 2a (0,0,0).
  ASSERT_EQ(g.Num_Latt, 2);
  EXPECT_EQ(get_multip_pos(Vec3f{{0.11f, 0.23f, 0.37f}}, g), 8);
  EXPECT_EQ(get_multip_pos(Vec3f{{0.0f, 0.0f, 0.3f}}, g), 4);
  EXPECT_EQ(get_multip_pos(Vec3f{{0.0f, 0.0f, 0.0f}}, g), 2);
  // Too many operators for the working lists.
  Array1<std::string> many(Max_Sym_Ops + 1, fixed_text("x,y,z", 40));
  Set_SpaceGroup(" ", g, &many, Max_Sym_Ops + 1, std::string_view("FIX"));
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_TRUE(g.SymOp.empty());
  // A fixed list whose inversion centre is off the origin names the list's
  // own inversion operator (there is no inverted block to take it from).
  const Array1<std::string> shifted = texts({"x,y,z", "-x+1/2,-y,-z"});
  Set_SpaceGroup(" ", g, &shifted, 2, std::string_view("FIX"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 2);
  ASSERT_EQ(g.Centric_Code, 0);
  EXPECT_EQ(g.Centre_Coord, (Vec3f{{0.25f, 0.0f, 0.0f}}));  // -x+1/2 fixes x = 1/4
  EXPECT_EQ(t(g.Centre_Text), "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y,-z");
  // An operator text that does not read is a failure, wherever it stands
  // in the list (each read clears the error state of the one before).
  const Array1<std::string> bad = texts({"x,y,z", "-x,-y,q", "-x,-y,-z"});
  Set_SpaceGroup(" ", g, &bad, 3, std::string_view("FIX"));
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_TRUE(g.SymOp.empty());
  EXPECT_EQ(g.Multiplicity, 0);
  // A count beyond the array is cut to the array.
  const Array1<std::string> two = texts({"x,y,z", "-x,-y,-z"});
  Set_SpaceGroup(" ", g, &two, 50, std::string_view("FIX"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 2);
}

TEST(SetSpaceGroup, GeneratorsBuildAndNameTheGroup) {
  // P 21/c from its generators, in lower-case mode.
  Array1<std::string> gen = texts({"-x,y+1/2,-z+1/2", "-x,-y,-z"});
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &gen, 2, std::string_view("gen"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Spg_Number, 14);
  EXPECT_EQ(t(g.Crystal_System), "Monoclinic");
  EXPECT_EQ(g.Num_Ops, 2);
  EXPECT_EQ(g.Num_Generators, 1);  // the screw axis; -1 is not counted

  // A generator that is not an isometry: its message, the reset record.
  gen = texts({"2x,y,z"});
  Set_SpaceGroup(" ", g, &gen, 1, std::string_view("GEN"));
  EXPECT_TRUE(Symm_Error_Flag);
  expect_defaults(g);

  // More generators than the working lists take.
  Array1<std::string> many(Max_Sym_Ops + 1, fixed_text("-x,-y,-z", 40));
  Set_SpaceGroup(" ", g, &many, Max_Sym_Ops + 1, std::string_view("GEN"));
  EXPECT_TRUE(Symm_Error_Flag);
  expect_defaults(g);

  // Without a mode, an unknown symbol with generators goes the GEN road.
  gen = texts({"-x,-y,z", "-x,y,-z"});
  Set_SpaceGroup("my group", g, &gen, 2);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 16);  // P 2 2 2
  EXPECT_EQ(g.Multiplicity, 4);
}

// Generators of a tabulated group about another origin are no tabulated
// setting: the group is "Unknown", number 0, without special positions.  The
// table's representatives would be no special points there: with the centre
// of P -1 at (1/4, 0, 0), 0,0,0 has the image 1/2,0,0 and lies on no centre.
// The tabulated origin of P -1 gets them (its 8 centres); P 21/c at its
// tabulated origin is named after its first setting, P 1 21/c 1, which has
// no Wyckoff row.
TEST(SetSpaceGroup, GeneratorsAboutAnotherOriginAreNoTabulatedSetting) {
  struct Case {
    std::vector<const char*> gen;
    int number;      // 0: not tabulated as it stands
    int orbits;      // special positions
    int orbit_mult;  // multiplicity of each
  };
  const Case cases[] = {
      {{"-x+1/2,-y,-z"}, 0, 0, 0},
      {{"-x+1/2,y+1/2,-z+1/2", "-x+1/2,-y,-z"}, 0, 0, 0},
      {{"-x,-y,-z"}, 2, 8, 1},
      {{"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 14, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gen.front());
    Space_Group_Type g;
    ASSERT_TRUE(from_generators(c.gen, g)) << Symm_Error_Message;
    EXPECT_EQ(g.Spg_Number, c.number);
    if (c.number == 0) {
      EXPECT_EQ(t(g.HM_Symbol), "Unknown");
      EXPECT_EQ(t(g.Setting_Type), "Non-standard Setting");
    } else {
      EXPECT_EQ(t(g.Setting_Type), "Tabulated Setting");
    }
    ASSERT_EQ(g.Wyckoff.Num_Orbit, c.orbits);
    for (int k = 1; k <= c.orbits; ++k) EXPECT_EQ(g.Wyckoff.Orbit(k).Multiplicity, c.orbit_mult) << k;
  }
}

// Every operator of a group may be given as a generator (up to the 384 of
// the working lists): the list is cleaned and closed into the same group.
// Special positions: the Wyckoff letters of International Tables A less the
// general position.
TEST(SetSpaceGroup, WholeOperatorListsAsGenerators) {
  struct Case {
    const char* hm;
    int number, multiplicity, special;
  };
  const Case cases[] = {
      {"P 4/m m m", 123, 16, 20}, {"P 63/m m c", 194, 24, 11}, {"R -3 c", 167, 36, 5},
      {"P m -3 m", 221, 48, 13},  {"I a -3 d", 230, 96, 7},    {"F m -3 m", 225, 192, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hm);
    Space_Group_Type ref;
    Set_SpaceGroup(c.hm, ref);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(ref.Multiplicity, c.multiplicity);
    Array1<std::string> ops(ref.Multiplicity);
    for (int i = 1; i <= ref.Multiplicity; ++i) ops(i) = ref.SymopSymb(i);
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("GEN"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Spg_Number, c.number);
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    EXPECT_EQ(g.Wyckoff.Num_Orbit, c.special);
  }
}

// Valid groups outside the settings table, built from their generators: the
// orthorhombic subgroups mm2 of 6/mmm in hexagonal axes (the first two-fold
// is no signed permutation, so the rule naming 2mm, m2m or mm2 does not find
// it among the cubic rotations) and -3m groups in cubic axes with the centre
// off the origin (Hall's notation would need the centre, the three-fold and
// three two-folds).  Orders, classes and centres by hand: C2v has 4
// operators, D3d 12; the centre is half the translation of -1.
TEST(SetSpaceGroup, GroupsOutsideTheTableFromTheirGenerators) {
  struct Case {
    std::vector<const char*> gen;
    int multiplicity, num_latt;
    const char* laue;
    const char* point_group;
    const char* system;
    int centric_code;
    Vec3f centre;
  };
  const Case cases[] = {
      {{"x,x-y,-z", "x,y,-z"}, 4, 1, "mmm", "mm2", "Orthorhombic", 1, Vec3f{}},
      {{"x,x-y,-z+1/2", "x,y,-z+1/2"}, 4, 1, "mmm", "mm2", "Orthorhombic", 1, Vec3f{}},
      {{"-x+y,y,-z", "-x+y,y,z"}, 4, 1, "mmm", "mm2", "Orthorhombic", 1, Vec3f{}},
      {{"z,x,y", "-y,-x,-z", "-x+1/2,-y+1/2,-z+1/2"}, 12, 1, "-3m", "-3m", "Trigonal", 0,
       Vec3f{{0.25f, 0.25f, 0.25f}}},
      {{"z,x,y", "-y+1/4,-x+1/4,-z+1/4", "-x+1/4,-y+1/4,-z+1/4", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, 48, 4, "-3m",
       "-3m", "Trigonal", 0, Vec3f{{0.125f, 0.125f, 0.125f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gen.front());
    Space_Group_Type g;
    ASSERT_TRUE(from_generators(c.gen, g)) << Symm_Error_Message;
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    EXPECT_EQ(g.Num_Latt, c.num_latt);
    EXPECT_EQ(t(g.Laue_Class), c.laue);
    EXPECT_EQ(t(g.Point_Group), c.point_group);
    EXPECT_EQ(t(g.Crystal_System), c.system);
    EXPECT_EQ(g.Centric_Code, c.centric_code);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(g.Centre_Coord(i), c.centre(i), 1.0e-6f) << i;
    EXPECT_EQ(g.Spg_Number, 0);
    EXPECT_EQ(t(g.HM_Symbol), "Unknown");
    EXPECT_EQ(t(g.Setting_Choice), "Gen.");
    EXPECT_EQ(t(g.Setting_Type), "Non-standard Setting");
  }
}

// Generators with translations of a quarter along each axis make a cell of
// 4x4x4 primitive cells: 64 centring vectors times the operators of the
// point group.  By hand: P 2 3 has 12 rotations (768 operators in all),
// P m -3 m 48 with the inversion at the origin (3072); I 2 2 2 doubles its
// 2 centrings to 128, times 4 rotations (512).  The group is built whatever
// its multiplicity, one operator and one text per entry.
TEST(SetSpaceGroup, GroupsOfManyCentringsAreBuiltWhole) {
  struct Case {
    std::vector<const char*> gen;
    int num_latt, num_ops, centric_code, multiplicity;
  };
  const Case cases[] = {
      {{"x+1/4,y,z", "x,y+1/4,z", "x,y,z+1/4", "-x,-y,z", "-x,y,-z", "z,x,y"}, 64, 12, 1, 768},
      {{"x+1/4,y,z", "x,y+1/4,z", "x,y,z+1/4", "-x,-y,z", "-x,y,-z", "z,x,y", "y,x,-z", "-x,-y,-z"}, 64, 24, 2, 3072},
      {{"x+1/4,y,z", "x,y+1/4,z", "x,y,z+1/4", "x+1/8,y+1/8,z+1/8", "-x,-y,z", "-x,y,-z"}, 128, 4, 1, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multiplicity);
    Space_Group_Type g;
    ASSERT_TRUE(from_generators(c.gen, g)) << Symm_Error_Message;
    EXPECT_EQ(g.Num_Latt, c.num_latt);
    EXPECT_EQ(g.Num_Ops, c.num_ops);
    EXPECT_EQ(g.Centric_Code, c.centric_code);
    ASSERT_EQ(g.Multiplicity, c.multiplicity);
    ASSERT_EQ(g.SymOp.size(), c.multiplicity);
    ASSERT_EQ(g.SymopSymb.size(), c.multiplicity);
    // The last entry is the last centring block: the last operator of the
    // reduced (or inverted) set moved by the last centring vector.
    const int m = c.multiplicity / c.num_latt;
    const Sym_Oper_Type& last = g.SymOp(c.multiplicity);
    EXPECT_EQ(last.Rotation, g.SymOp(m).Rotation);
    for (int j = 1; j <= 3; ++j) {
      float expect = g.SymOp(m).Translation(j) + g.Latt_trans(j, c.num_latt);
      expect -= std::floor(expect);
      EXPECT_NEAR(last.Translation(j), expect, 1.0e-5f) << j;
    }
    // A general position has an image under every operator, one per
    // operator; the point 0,0,0 of the cubic groups lies on every rotation.
    EXPECT_EQ(get_multip_pos(Vec3f{{0.011f, 0.023f, 0.037f}}, g), c.multiplicity);
    EXPECT_EQ(get_multip_pos(Vec3f{{0.0f, 0.0f, 0.0f}}, g), c.num_latt);
  }
}

TEST(SetSpaceGroup, CentricFaceCentredGroupExpandsInBlocks) {
  // F m -3 m: 24 reduced operators, inverted block, then three centring
  // blocks of 48 each: 192.
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  ASSERT_FALSE(Symm_Error_Flag);
  ASSERT_EQ(g.Num_Ops, 24);
  ASSERT_EQ(g.Num_Latt, 4);
  ASSERT_EQ(g.Centric_Code, 2);
  ASSERT_EQ(g.Multiplicity, 192);
  for (int i = 1; i <= 24; ++i) {
    const Sym_Oper_Type& a = g.SymOp(i);
    const Sym_Oper_Type& inv = g.SymOp(24 + i);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(inv.Rotation.e[static_cast<size_t>(k)], -a.Rotation.e[static_cast<size_t>(k)]);
    for (int l = 2; l <= 4; ++l)
      for (int k = 1; k <= 48; ++k) {
        const Sym_Oper_Type& c = g.SymOp((l - 1) * 48 + k);
        EXPECT_EQ(c.Rotation, g.SymOp(k).Rotation);
        for (int j = 1; j <= 3; ++j) {
          float expect = g.SymOp(k).Translation(j) + g.Latt_trans(j, l);
          if (expect >= 1.0f) expect -= 1.0f;
          EXPECT_FLOAT_EQ(c.Translation(j), expect);
        }
      }
  }
  // ITA: 4a 4b 8c 24d 24e 32f 48g 48h 48i 96j 96k special, 192l general.
  ASSERT_EQ(g.Wyckoff.Num_Orbit, 11);
  const int mult[11] = {4, 4, 8, 24, 24, 32, 48, 48, 48, 96, 96};
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(g.Wyckoff.Orbit(k).Multiplicity, mult[k - 1]) << k;
}

TEST(SetSpaceGroup, SymbolsWrittenWithoutBlanksAreErrorsNotGroups) {
  // Neither a table symbol, nor a Hermann-Mauguin symbol the rules read, nor
  // a Hall symbol: each must fail, not build a group from a stray reading
  // ("Fm-3m" once gave 24 operators, "P21/c" one).
  for (const char* symbol : {"Fm-3m", "P21/c", "Ia-3d", "P4/mmm", "I 41/a:2"}) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    EXPECT_TRUE(Symm_Error_Flag) << symbol;
    EXPECT_EQ(g.Multiplicity, 0) << symbol;
  }
  // The same groups written as the tables write them build.
  const std::pair<const char*, int> good[] = {{"F m -3 m", 192}, {"P 21/c", 4}, {"I a -3 d", 96},
                                              {"P 4/m m m", 16}, {"I 41/a", 16}};
  for (const auto& [symbol, mult] : good) {
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(Symm_Error_Flag) << symbol;
    EXPECT_EQ(g.Multiplicity, mult) << symbol;
  }
}


TEST(SetSpaceGroup, WyckoffStorageFollowsTheOrbitsWritten) {
  // A fresh record holds no orbit storage; every orbit reads zero-filled.
  Space_Group_Type fresh;
  EXPECT_EQ(fresh.Wyckoff.Orbit.in_use(), 0);
  const Space_Group_Type& cfresh = fresh;
  for (int k : {1, 13, 26}) {
    const Wyckoff_Orbit_Type& o = cfresh.Wyckoff.Orbit(k);
    EXPECT_EQ(o.Num_Positions, 0);
    EXPECT_EQ(o.Site, zero_text(6));
    EXPECT_EQ(o.Representative, zero_text(40));
    EXPECT_EQ(o.Positions(48), zero_text(40));
  }
  EXPECT_EQ(cfresh.Wyckoff.Orbit.in_use(), 0);  // reading takes no storage

  // F m -3 m (ITA): 11 special positions, 4a (0,0,0) with the images of
  // the centring removed one position, 24d (0,1/4,1/4) six.
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  ASSERT_FALSE(Symm_Error_Flag);
  ASSERT_EQ(g.Wyckoff.Num_Orbit, 11);
  EXPECT_EQ(g.Wyckoff.Orbit.in_use(), 11);
  EXPECT_EQ(g.Wyckoff.Orbit(1).Num_Positions, 1);
  EXPECT_EQ(g.Wyckoff.Orbit(4).Num_Positions, 6);
  EXPECT_EQ(g.Wyckoff.Orbit(1).Positions(1).size(), 40u);
  EXPECT_EQ(g.Wyckoff.Orbit(1).Positions(1), fixed_text("0,0,0", 40));
  EXPECT_EQ(g.Wyckoff.Orbit(1).Positions(2), blank_text(40));  // filled, not used

  // A copy keeps every text; a later Set_SpaceGroup starts from a fresh record.
  const Space_Group_Type c = g;
  EXPECT_EQ(c.Wyckoff.Orbit.in_use(), 11);
  for (int k = 1; k <= 11; ++k)
    for (int p = 1; p <= 48; ++p) EXPECT_EQ(c.Wyckoff.Orbit(k).Positions(p), g.Wyckoff.Orbit(k).Positions(p));
  Set_SpaceGroup("P 1", g);
  EXPECT_EQ(g.Wyckoff.Num_Orbit, 0);
  EXPECT_EQ(g.Wyckoff.Orbit.in_use(), 0);

  // Writing orbit k gives storage to 1..k; a text is cut or padded to 40.
  Wyckoff_Type w;
  w.Orbit(3).Positions(2) = "x,1/4,0";
  EXPECT_EQ(w.Orbit.in_use(), 3);
  EXPECT_EQ(w.Orbit(3).Positions(2), fixed_text("x,1/4,0", 40));
  w.Orbit(3).Representative = std::string(45, 'y');
  EXPECT_EQ(w.Orbit(3).Representative, std::string(40, 'y'));
  EXPECT_EQ(w.Orbit(2).Positions(2), zero_text(40));
}

}  // namespace korv_crystallographic_symmetry_spacegroup_test

namespace korv_crystallographic_symmetry_spacegroup_written_test {
using namespace korv;

TEST(SetSpaceGroupAsWritten, CompactAndDoubleGlideSymbolsReadAsTheTabulatedOne) {
  // Number and general multiplicity of each group: International Tables
  // Vol. A; the e symbols are those of its 5th edition for Cmca, Ccca, Abm2.
  struct Case {
    const char* written;
    int number, multiplicity;
    const char* hm;
  } cases[] = {
      {"Pnma", 62, 8, "P n m a"},       {"pnma", 62, 8, "P n m a"},     {"P21/c", 14, 4, "P 21/c"},
      {"Ia-3d", 230, 96, "I a -3 d"},   {"Fm-3m", 225, 192, "F m -3 m"}, {"P4/mmm", 123, 16, "P 4/m m m"},
      {"Cmce", 64, 16, "C m c a"},      {"C m c e", 64, 16, "C m c a"}, {"Ccce:1", 68, 16, "C c c a:1"},
      {"Aem2", 39, 8, "A b m 2"},       {"P 21/c", 14, 4, "P 21/c"},    {"62", 62, 8, "P n m a"},
  };
  for (const Case& c : cases) {
    Space_Group_Type g;
    Set_SpaceGroup_As_Written(c.written, g);
    EXPECT_FALSE(Symm_Error_Flag) << c.written << ": " << trimmed(Symm_Error_Message);
    EXPECT_EQ(g.Spg_Number, c.number) << c.written;
    EXPECT_EQ(g.Multiplicity, c.multiplicity) << c.written;
    EXPECT_EQ(trimmed(g.HM_Symbol), std::string_view(c.hm)) << c.written;
  }
}

TEST(SetSpaceGroupAsWritten, UnknownCompactSymbolSaysHowToWriteIt) {
  struct Case {
    const char* written;
    bool hint;  // the message tells to separate the parts by blanks
  } cases[] = {{"Pxma", true}, {"P21/x", true}, {"P 21/x", false}, {"231", false}};
  for (const Case& c : cases) {
    Space_Group_Type g;
    Set_SpaceGroup_As_Written(c.written, g);
    EXPECT_TRUE(Symm_Error_Flag) << c.written;
    EXPECT_EQ(g.Multiplicity, 0) << c.written;
    EXPECT_EQ(std::string(Symm_Error_Message).find("blanks between its parts") != std::string::npos, c.hint)
        << c.written << ": " << trimmed(Symm_Error_Message);
  }
}

TEST(FindSpgrByCompactHM, OneRowPerDistinctSymbol) {
  set_spgr_info();
  int count = -1;
  // A symbol the table holds twice is one symbol.
  EXPECT_GE(find_spgr_by_compact_hm("P12/c1", &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(find_spgr_by_compact_hm("", &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(find_spgr_by_compact_hm("Qnma", &count), 0);
  EXPECT_EQ(count, 0);
}

}  // namespace korv_crystallographic_symmetry_spacegroup_written_test
