// Lists that are no groups, groups named from their operators, the axes of
// an R symbol on a cell, and the bounds of the centring and setting searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_identify_internal.h"
#include "korv_symmetry_tables.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"


namespace korv_crystallographic_symmetry_identify_test {
using namespace korv;

std::string t(std::string_view s) { return std::string(trimmed(s)); }

Array1<std::string> texts(const std::vector<std::string>& v) {
  Array1<std::string> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a(i) = fixed_text(v[static_cast<size_t>(i - 1)], 50);
  return a;
}

// A record holding the operator texts as they stand (no completion).
Space_Group_Type raw_list(const std::vector<std::string>& ops) {
  Space_Group_Type g;
  g.Multiplicity = static_cast<int>(ops.size());
  g.SymOp = Array1<Sym_Oper_Type>(g.Multiplicity);
  for (int i = 1; i <= g.Multiplicity; ++i) {
    read_xsym(ops[static_cast<size_t>(i - 1)], 1, g.SymOp(i).Rotation, &g.SymOp(i).Translation);
    EXPECT_FALSE(Symm_Error_Flag) << ops[static_cast<size_t>(i - 1)];
  }
  return g;
}

void expect_reset(const Space_Group_Type& g) {
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.Num_Ops, 0);
  EXPECT_EQ(g.Spg_Number, 0);
  EXPECT_TRUE(g.SymOp.empty());
  EXPECT_TRUE(g.SymopSymb.empty());
}

class Settings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { set_spgr_info(); }
};

TEST(GroupIsClosed, HandMadeListsAndTheirFaults) {
  struct Case {
    std::vector<std::string> ops;
    bool group;
    const char* reason;  // part of the message of a list that is no group
  };
  const Case cases[] = {
      // P 1 2/m 1 (ITA No. 10) in any order, and C 1 2/m 1 (No. 12).
      {{"-x,-y,-z", "x,-y,z", "x,y,z", "-x,y,-z"}, true, ""},
      {{"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z",
        "x+1/2,-y+1/2,z"},
       true, ""},
      // P 3 with its inverse rotation missing.
      {{"x,y,z", "-y,x-y,z"}, false, "product"},
      // C centring with a three-fold axis: (1/2,1/2,0) goes to (-1/2,0,0).
      {{"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x+1/2,y+1/2,z", "-y+1/2,x-y+1/2,z", "-x+y+1/2,-x+1/2,z"},
       false, "not kept"},
      // No identity; a repeated operator; translations 0 and 1/3 only.
      {{"-x,-y,z", "x,y,-z"}, false, "identity"},
      {{"x,y,z", "-x,-y,-z", "-x+1,-y,-z"}, false, "operators with the rotation"},
      {{"x,y,z", "x+1/3,y,z"}, false, "add up"},
      // A unimodular matrix of infinite order is no rotation of a lattice.
      {{"x,y,z", "2x+y,x+y,z"}, false, "product"},
      {{"x,y,z", "2x,y,z"}, false, "no rotation"},
      // Two translations of one rotation that differ by no centring vector.
      {{"x,y,z", "x+1/2,y,z", "-x,-y,-z", "-x+1/4,-y,-z"}, false, "centring translation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops.front() + " ... (" + std::to_string(c.ops.size()) + " operators)");
    const Space_Group_Type g = raw_list(c.ops);
    std::string why;
    EXPECT_EQ(group_is_closed(g, &why), c.group) << why;
    if (!c.group) {
      EXPECT_EQ(why.rfind(" Not a group: ", 0), 0u) << why;
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
  }
  // Entries beyond 12 (the operator text cannot write them: set by hand).
  Space_Group_Type g = raw_list({"x,y,z", "x,y,z"});
  g.SymOp(2).Rotation = Mat3i::from_rows({{1, 20, 0}, {0, 1, 0}, {0, 0, 1}});
  std::string why;
  EXPECT_FALSE(group_is_closed(g, &why));
  EXPECT_NE(why.find("no rotation"), std::string::npos) << why;
}

TEST(SetSpaceGroup, TextsThatNameNoGroupAreErrors) {
  // A lattice letter alone in "HMS".
  for (const char* symbol : {"R", "P"}) {
    SCOPED_TRACE(symbol);
    Space_Group_Type g;
    Set_SpaceGroup("P 21/c", g);
    ASSERT_FALSE(Symm_Error_Flag);
    Set_SpaceGroup(symbol, g, nullptr, std::nullopt, std::string_view("HMS"));
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_GT(len_trim(Symm_Error_Message), 0);
    EXPECT_EQ(Symm_Error_Message.size(), 150u);
    expect_reset(g);
  }
  // A blank symbol in "HMS" is no lattice letter: the symbol reader refuses it.
  for (const char* symbol : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + symbol + "'");
    Space_Group_Type g;
    Set_SpaceGroup(symbol, g, nullptr, std::nullopt, std::string_view("HMS"));
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), " Wrong space-group symbol:");
  }
  // Generators of infinite order (determinant 1): their powers grow
  // without bound, the closure fills and no integer overflows.  The failed
  // record keeps what the route filled, without operators.
  for (const char* gen_text : {"2x+y,x+y,z", "5x+2y,2x+y,-z"}) {
    const Array1<std::string> gen = texts({gen_text});
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &gen, 1, std::string_view("GEN"));
    EXPECT_TRUE(Symm_Error_Flag) << gen_text;
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_TRUE(g.SymOp.empty());
    EXPECT_TRUE(g.SymopSymb.empty());
  }
  // A fixed list without the identity.
  const Array1<std::string> ops = texts({"-x,-y,z", "x,-y,-z", "-x,y,-z"});
  Space_Group_Type f;
  Set_SpaceGroup(" ", f, &ops, ops.size(), std::string_view("FIX"));
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_TRUE(f.SymOp.empty());
}

TEST(SetSpaceGroup, OperatorsThatAreNoGroupAreBuiltAsTheRouteGivesThem) {
  // Malformed symbols, a Hall symbol repeating its rotation, centrings the
  // rotations do not keep: the record holds the operators the route gave,
  // with no closure test of its own.
  struct Case {
    const char* symbol;
    const char* mode;  // nullptr: no mode
  };
  const Case cases[] = {
      {"P 2 2", "HMS"},   {"I 62/D", "HMS"},  {"-I 3bd", "HAL"}, {"-I 3bd", nullptr}, {"C 3", nullptr},
      {"I 3", nullptr},   {"B 3 2", nullptr}, {"F 6", nullptr},  {"C 3", "HMS"},     {"F 6", "HAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " / " + (c.mode ? c.mode : "-"));
    Space_Group_Type g;
    if (c.mode)
      Set_SpaceGroup(c.symbol, g, nullptr, std::nullopt, std::string_view(c.mode));
    else
      Set_SpaceGroup(c.symbol, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_GT(g.Multiplicity, 0);
    EXPECT_EQ(g.SymOp.size(), g.Multiplicity);
    std::string why;
    EXPECT_FALSE(group_is_closed(g, &why));
  }
  // Fixed lists that are no groups (P 3 without 3-, C 3): as given, their
  // count the multiplicity.
  const std::vector<std::vector<std::string>> lists = {
      {"x,y,z", "-y,x-y,z"},
      {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x+1/2,y+1/2,z", "-y+1/2,x-y+1/2,z", "-x+y+1/2,-x+1/2,z"},
  };
  for (const auto& l : lists) {
    const Array1<std::string> ops = texts(l);
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("FIX"));
    ASSERT_FALSE(Symm_Error_Flag) << l[1] << Symm_Error_Message;
    EXPECT_EQ(g.Multiplicity, static_cast<int>(l.size())) << l[1];
  }
  // Read as Hall symbols without a mode, "P 2 2" and "R" are P 2 2 2 and R 1.
  Space_Group_Type g;
  Set_SpaceGroup("P 2 2", g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 16);
  Set_SpaceGroup("R", g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 3);
}

// Every row of the settings table against cctbx (sgtbx, the optional
// oracle): its Hall symbol is a setting of the row's group number, the group
// built from the row's symbol has exactly those operators, and its
// Hermann-Mauguin symbol, where cctbx reads it, names the same operators.
TEST_F(Settings, EveryRowIsTheSettingOfItsNumberForCctbx) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.sgtbx' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-cctbx is not installed (optional oracle)";
  {
    std::ofstream f("settings.txt");
    for (int row = 1; row <= Num_Spgr_Info; ++row) {
      const Spgr_Info_Type e = Spgr_Info(row);
      Space_Group_Type g;
      Set_SpaceGroup(e.HM, g);
      ASSERT_FALSE(Symm_Error_Flag) << t(e.HM) << Symm_Error_Message;
      f << e.N << "|" << t(e.HM) << "|" << t(e.Hall) << "|";
      for (int i = 1; i <= g.Multiplicity; ++i) f << t(g.SymopSymb(i)) << (i < g.Multiplicity ? ";" : "\n");
    }
  }
  korv::test::write_file("settings.py",
                         "import sys\n"
                         "from cctbx import sgtbx\n"
                         "for l in open(sys.argv[1]):\n"
                         "    n, hm, hall, ops = l.rstrip('\\n').split('|')\n"
                         "    ref = sgtbx.space_group_info(symbol='Hall: ' + hall)\n"
                         "    g = sgtbx.space_group()\n"
                         "    for op in ops.split(';'): g.expand_smx(sgtbx.rt_mx(op))\n"
                         "    try: by_hm = int(sgtbx.space_group_info(symbol=hm).group() == ref.group())\n"
                         "    except Exception: by_hm = -1\n"
                         "    print(n, ref.type().number(), int(g == ref.group()), by_hm)\n");
  ASSERT_EQ(std::system("/usr/bin/python3 settings.py settings.txt > settings_out.txt 2>&1"), 0)
      << korv::test::read_file("settings_out.txt");
  std::ifstream in("settings_out.txt");
  int rows = 0, read_hm = 0;
  for (int n = 0, number = 0, same = 0, by_hm = 0; in >> n >> number >> same >> by_hm; ++rows) {
    const Spgr_Info_Type e = Spgr_Info(rows + 1);
    SCOPED_TRACE(t(e.HM) + " / " + t(e.Hall));
    EXPECT_EQ(number, n);
    EXPECT_EQ(same, 1);
    if (by_hm >= 0) {
      EXPECT_EQ(by_hm, 1);
      ++read_hm;
    }
  }
  EXPECT_EQ(rows, Num_Spgr_Info);
  EXPECT_GT(read_hm, 230);
}

// The generators of every group number ("ITC") give its standard setting
// of the International Tables (Vol. A): unique axis b, origin choice 2 where
// there are two, hexagonal axes; cctbx (sgtbx) as the optional oracle.
TEST_F(Settings, TabulatedGeneratorsGiveTheStandardSettingForCctbx) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.sgtbx' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-cctbx is not installed (optional oracle)";
  {
    std::ofstream f("generated.txt");
    for (int n = 1; n <= 230; ++n) {
      Space_Group_Type g;
      Set_SpaceGroup(std::to_string(n), g, nullptr, std::nullopt, std::string_view("ITC"));
      ASSERT_FALSE(Symm_Error_Flag) << n << Symm_Error_Message;
      f << n << "|";
      for (int i = 1; i <= g.Multiplicity; ++i) f << t(g.SymopSymb(i)) << (i < g.Multiplicity ? ";" : "\n");
    }
  }
  korv::test::write_file("generated.py",
                         "import sys\n"
                         "from cctbx import sgtbx\n"
                         "two = {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142,\n"
                         "       201, 203, 222, 224, 227, 228}\n"
                         "for l in open(sys.argv[1]):\n"
                         "    n, ops = l.rstrip('\\n').split('|')\n"
                         "    ref = sgtbx.space_group_info(symbol=n + (':2' if int(n) in two else ''))\n"
                         "    g = sgtbx.space_group()\n"
                         "    for op in ops.split(';'): g.expand_smx(sgtbx.rt_mx(op))\n"
                         "    print(n, int(g == ref.group()))\n");
  ASSERT_EQ(std::system("/usr/bin/python3 generated.py generated.txt > generated_out.txt 2>&1"), 0)
      << korv::test::read_file("generated_out.txt");
  std::ifstream in("generated_out.txt");
  int rows = 0;
  for (int n = 0, same = 0; in >> n >> same; ++rows) EXPECT_EQ(same, 1) << "group " << n;
  EXPECT_EQ(rows, 230);
}

TEST_F(Settings, EverySettingIsClosedAndNamedFromItsOperatorsInAnyOrder) {
  int checked = 0, unnamed = 0;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    const Spgr_Info_Type e = Spgr_Info(row);
    SCOPED_TRACE(std::to_string(row) + " " + t(e.HM));
    Space_Group_Type by_hm;
    Set_SpaceGroup(e.HM, by_hm);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    std::string why;
    EXPECT_TRUE(group_is_closed(by_hm, &why)) << why;

    // All operators, last first, the first one repeated: "FIX".
    std::vector<std::string> all;
    for (int i = by_hm.Multiplicity; i >= 1; --i) all.emplace_back(trimmed(by_hm.SymopSymb(i)));
    all.push_back(all.front());
    const Array1<std::string> fixed = texts(all);
    Space_Group_Type by_fix;
    Set_SpaceGroup(" ", by_fix, &fixed, fixed.size(), std::string_view("FIX"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(by_fix.Multiplicity, by_hm.Multiplicity);
    EXPECT_EQ(by_fix.Num_Latt, by_hm.Num_Latt);
    EXPECT_EQ(t(by_fix.SymopSymb(1)), "x,y,z");
    EXPECT_TRUE(same_operator_set(by_fix, by_hm));
    // A fixed list is not named by the build; the caller names it.
    EXPECT_EQ(by_fix.Spg_Number, 0);
    EXPECT_EQ(t(by_fix.HM_Symbol), "unknown");
    EXPECT_EQ(t(by_fix.Hall_Symbol), "unknown");
    EXPECT_EQ(t(by_fix.Crystal_System), "");
    EXPECT_GT(identify_tabulated_setting(by_fix), 0);
    EXPECT_EQ(by_fix.Spg_Number, e.N);
    // The row named is a setting with exactly these operators.
    const int named = find_spgr_by_operators(by_fix);
    ASSERT_GT(named, 0);
    Space_Group_Type of_named;
    Set_SpaceGroup(Spgr_Info(named).Hall, of_named, nullptr, std::nullopt, std::string_view("HAL"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_TRUE(same_operator_set(of_named, by_hm));
    EXPECT_EQ(t(by_fix.Hall_Symbol), t(Spgr_Info(named).Hall));

    // Generators: the centring and the inversion, and up to 19 rotations of
    // the reduced set (more than half of a point group generates it).
    std::vector<std::string> gen;
    for (int l = 2; l <= by_hm.Num_Latt; ++l)
      gen.emplace_back(trimmed(by_hm.SymopSymb((l - 1) * by_hm.Multiplicity / by_hm.Num_Latt + 1)));
    if (by_hm.Centric_Code != 1) gen.emplace_back(trimmed(by_hm.SymopSymb(by_hm.Num_Ops + 1)));
    for (int i = 2; i <= by_hm.Num_Ops && static_cast<int>(gen.size()) < Max_Generators; ++i)
      gen.emplace_back(trimmed(by_hm.SymopSymb(i)));
    const Array1<std::string> generators = texts(gen);
    Space_Group_Type by_gen;
    Set_SpaceGroup(" ", by_gen, &generators, generators.size(), std::string_view("GEN"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_TRUE(same_operator_set(by_gen, by_hm));
    // The Hall symbol written from the generators names every setting but
    // those whose tabulated Hall symbol moves the origin ("P 31 2c (0 0 1)")
    // and R 3 2, R 3 m, R 3 c, R -3 m, R -3 c in rhombohedral axes; these
    // stay "Unknown" until identify_tabulated_setting names them.
    const std::string hm = t(e.HM);
    const bool shifted = t(e.Hall).find('(') != std::string::npos;
    const bool rhombohedral = hm.size() > 2 && hm.substr(hm.size() - 2) == ":R" &&
                              (e.N == 155 || e.N == 160 || e.N == 161 || e.N == 166 || e.N == 167);
    if (shifted || rhombohedral) {
      ++unnamed;
      EXPECT_EQ(by_gen.Spg_Number, 0);
      EXPECT_EQ(t(by_gen.HM_Symbol), "Unknown");
      EXPECT_GT(identify_tabulated_setting(by_gen), 0);
    }
    EXPECT_EQ(by_gen.Spg_Number, e.N);
    ++checked;
  }
  EXPECT_EQ(checked, 612);
  EXPECT_EQ(unnamed, 11);
}

// The keys of the settings compiled in (tools/gen_setting_keys.py, its own
// reading of the Hall symbols) are those of the operators Set_SpaceGroup
// builds from each row's Hall symbol, and each holds as many operators as
// the row's point group has elements (International Tables Vol. A, Table
// 10.1.2.2) times its centring vectors.
TEST(SettingKeys, CompiledKeysAreThoseOfTheHallSymbols) {
  // order of point groups 1 .. 41 in the order of Point_Group_Symbols
  const int order[42] = {0, 1,  2,  2,  2,  4,  4,  4,  4,  4,  8,  4,  4,  8,  8,  8,  8,  8,  16, 3, 6,
                         6, 6,  12, 6,  6,  12, 6,  6,  12, 12, 12, 12, 12, 24, 12, 24, 24, 24, 48, 24, 48};
  set_spgr_info();
  int differ = 0;
  for (int row = 1; row <= Num_Spgr_Info; ++row) {
    const Spgr_Info_Type e = Spgr_Info(row);
    SCOPED_TRACE(std::to_string(row) + " " + t(e.Hall));
    std::vector<uint64_t> live;
    ASSERT_TRUE(detail::setting_key_of_row(row, live));
    const std::vector<uint64_t>& compiled = detail::compiled_setting_key(row);
    const std::string hall = t(e.Hall);
    if (compiled != live && ++differ <= 10) {
      std::string a, b;
      for (uint64_t c : compiled) a += " " + std::to_string(c & 0x7fff);
      for (uint64_t c : live) b += " " + std::to_string(c & 0x7fff);
      ADD_FAILURE() << "the compiled key of row " << row << " (" << hall << ") differs:" << a << " /" << b;
    }
    const char lattice = hall[0] == '-' ? hall[1] : hall[0];
    const int centring = std::string("ABCI").find(lattice) != std::string::npos ? 2
                         : std::string("RST").find(lattice) != std::string::npos ? 3
                         : lattice == 'F' ? 4 : 1;
    ASSERT_GE(e.Pg, 1);
    ASSERT_LE(e.Pg, 41);
    EXPECT_EQ(static_cast<int>(compiled.size()), order[e.Pg] * centring);
  }
  EXPECT_EQ(differ, 0);
  // A few groups by their general positions (International Tables Vol. A).
  const struct {
    const char* hm;
    size_t ops;
  } known[] = {{"P n m a", 8}, {"F m -3 m", 192}, {"P 63/m m c", 24}, {"I a -3 d", 96}, {"R -3 c", 36}, {"P 1", 1}};
  for (const auto& k : known) {
    Space_Group_Type g;
    Set_SpaceGroup(k.hm, g);
    ASSERT_FALSE(Symm_Error_Flag) << k.hm;
    const int row = find_spgr_by_operators(g);
    ASSERT_GT(row, 0) << k.hm;
    EXPECT_EQ(detail::compiled_setting_key(row).size(), k.ops) << k.hm;
  }
}

TEST(SetSpaceGroup, GeneratorsOfStandardSettingsNameTheirGroup) {
  // Generators as listed in International Tables A for each group.
  struct Case {
    std::vector<std::string> gen;
    int number;
    const char* hm;
    int multiplicity;
  };
  // The Hall symbol written from the generators names the group when it is
  // tabulated; P 61 2 2 (tabulated with an origin shift in its Hall symbol)
  // and R -3 m in rhombohedral axes are not, and stay "Unknown", number 0,
  // until identify_tabulated_setting names them.
  struct NamedCase {
    std::vector<std::string> gen;
    int number;
    const char* hm;
    int multiplicity;
    bool by_hall;
  };
  const NamedCase cases[] = {
      {{"-y,x,z", "x,-y,-z", "-x,-y,-z"}, 123, "P 4/m m m", 16, true},
      {{"-x,-y,z", "-y+1/2,x+1/2,z+1/2", "-x+1/2,y+1/2,-z+1/2", "-x,-y,-z"}, 136, "P 42/m n m", 16, true},
      {{"-x,-y,z+1/2", "x+1/2,-y+1/2,-z", "-x,-y,-z"}, 62, "P b n m", 8, true},
      {{"-y,x-y,z", "y,x,-z", "-x,-y,-z"}, 164, "P -3 m 1", 12, true},
      {{"x-y,x,z+1/6", "y,x,-z+1/3"}, 178, "P 61 2 2", 12, false},
      {{"z,x,y", "-z,-y,-x", "-x,-y,-z"}, 166, "R -3 m:r", 12, false},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.hm);
    const Array1<std::string> gen = texts(c.gen);
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &gen, gen.size(), std::string_view("GEN"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    if (c.by_hall) {
      EXPECT_EQ(g.Spg_Number, c.number);
      EXPECT_EQ(t(g.HM_Symbol), c.hm);
      EXPECT_GT(len_trim(g.Hall_Symbol), 0);
      EXPECT_EQ(t(g.Setting_Type), "Tabulated Setting");
    } else {
      EXPECT_EQ(g.Spg_Number, 0);
      EXPECT_EQ(t(g.HM_Symbol), "Unknown");
      EXPECT_EQ(g.Setting_Choice, "Gen. ");
      EXPECT_EQ(t(g.Setting_Type), "Non-standard Setting");
      EXPECT_GT(identify_tabulated_setting(g), 0);
      EXPECT_EQ(g.Spg_Number, c.number);
      EXPECT_EQ(t(g.HM_Symbol), c.hm);
    }
  }
  // P -1 with the centre at 1/4,0,0 is the tabulated P -1 with the origin
  // moved by p = (1/4, 0, 0) (-x + 2p): named P -1, not as it stands.
  {
    const Array1<std::string> ops = texts({"x,y,z", "-x+1/2,-y,-z"});
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("FIX"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(t(g.HM_Symbol), "unknown");
    EXPECT_LT(identify_tabulated_setting(g), 0);
    EXPECT_EQ(g.Spg_Number, 2);
    EXPECT_EQ(t(g.HM_Symbol), "P -1");
    EXPECT_EQ(find_spgr_by_operators(g), 0);
    Vec3f p;
    EXPECT_GT(find_spgr_by_shifted_operators(g, p), 0);
    EXPECT_NEAR(std::fabs(p(1) - 0.5f), 0.25f, 1e-6);  // 1/4 or 3/4
  }
  // P 1 2/m 1 with its origin at (1/4, 0, 1/4): (W - I) p moves the twofold
  // and the centre by (1/2, 0, 1/2), the mirror not at all.  Found as the
  // tabulated P 1 2/m 1 with a shift of 1/4 or 3/4 along a and c.
  {
    const Array1<std::string> ops = texts({"x,y,z", "-x+1/2,y,-z+1/2", "-x+1/2,-y,-z+1/2", "x,-y,z"});
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("FIX"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_LT(identify_tabulated_setting(g), 0);
    EXPECT_EQ(g.Spg_Number, 10);
    Vec3f p;
    EXPECT_GT(find_spgr_by_shifted_operators(g, p), 0);
    EXPECT_NEAR(std::fabs(p(1) - 0.5f), 0.25f, 1e-6);
    EXPECT_NEAR(std::fabs(p(3) - 0.5f), 0.25f, 1e-6);
  }
  // A setting outside the table in every origin on the 1/24 grid (P 2/m
  // shifted by 0.1 along a) keeps "unknown".
  const std::vector<std::vector<std::string>> off = {{"x,y,z", "-x+0.2,y,-z", "-x+0.2,-y,-z", "x,-y,z"}};
  for (const auto& l : off) {
    const Array1<std::string> ops = texts(l);
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view("FIX"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(identify_tabulated_setting(g), 0);
    EXPECT_EQ(g.Spg_Number, 0);
    EXPECT_EQ(t(g.HM_Symbol), "unknown");
    EXPECT_EQ(find_spgr_by_operators(g), 0);
  }
}

// A group named after its tabulated setting gets that setting's special
// positions: multiplicities of the Wyckoff positions a, b, ... without the
// general one (International Tables A; R -3 m in rhombohedral axes counts
// 3a 3b 6c 9d 9e 18f 18g 18h of the hexagonal cell, one third each).
TEST(IdentifyTabulatedSetting, NamedGroupsGetTheirSpecialPositions) {
  struct Case {
    std::vector<std::string> ops;
    const char* mode;
    int number;
    std::vector<int> multiplicities;
  };
  const Case cases[] = {
      {{"y,z,x", "-x,-y,-z", "y,x,z"}, "GEN", 166, {1, 1, 2, 3, 3, 6, 6, 6}},
      {{"-y,x,z", "x,-y,-z", "-x,-y,-z"}, "GEN", 123, {1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8}},
      {{"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-x,-y,-z", "x,y,-z", "x,-y,z", "-x,y,z"},
       "FIX",
       47,
       {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops.front() + " " + c.mode);
    const Array1<std::string> ops = texts(c.ops);
    Space_Group_Type g;
    Set_SpaceGroup(" ", g, &ops, ops.size(), std::string_view(c.mode));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_GT(identify_tabulated_setting(g), 0);
    EXPECT_EQ(g.Spg_Number, c.number);
    EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(g.Wyckoff.Num_Orbit, static_cast<int>(c.multiplicities.size()));
    std::vector<int> m;
    for (int i = 1; i <= g.Wyckoff.Num_Orbit; ++i) m.push_back(g.Wyckoff.Orbit(i).Multiplicity);
    std::sort(m.begin(), m.end());
    EXPECT_EQ(m, c.multiplicities);
  }
}

TEST(SetSpaceGroup, FixedListSortedByItsTextsFindsTheIdentity) {
  // F m -3 m (ITA No. 225) written out, 192 operators sorted alphabetically:
  // x,y,z stands in the middle of the list.
  Space_Group_Type fm3m;
  Set_SpaceGroup("F m -3 m", fm3m);
  ASSERT_FALSE(Symm_Error_Flag);
  std::vector<std::string> ops;
  for (int i = 1; i <= fm3m.Multiplicity; ++i) ops.emplace_back(trimmed(fm3m.SymopSymb(i)));
  std::sort(ops.begin(), ops.end());
  ASSERT_EQ(ops.size(), 192u);
  const auto id = std::find(ops.begin(), ops.end(), "x,y,z");
  ASSERT_NE(id, ops.end());
  ASSERT_GT(id - ops.begin(), 10);
  const Array1<std::string> list = texts(ops);
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &list, list.size(), std::string_view("FIX"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 192);
  EXPECT_EQ(g.Num_Latt, 4);  // F: (0,0,0) and three face centres
  EXPECT_EQ(t(g.SymopSymb(1)), "x,y,z");
  EXPECT_EQ(g.Spg_Number, 0);
  EXPECT_GT(identify_tabulated_setting(g), 0);
  EXPECT_EQ(g.Spg_Number, 225);
  EXPECT_EQ(t(g.HM_Symbol), "F m -3 m");
  // Multiplicities of the Wyckoff positions of F m -3 m (ITA).
  struct Site {
    float x, y, z;
    int multiplicity;
  };
  const Site sites[] = {{0.0f, 0.0f, 0.0f, 4},     {0.5f, 0.5f, 0.5f, 4},      {0.25f, 0.25f, 0.25f, 8},
                        {0.0f, 0.25f, 0.25f, 24},  {0.13f, 0.0f, 0.0f, 24},    {0.11f, 0.11f, 0.11f, 32},
                        {0.13f, 0.25f, 0.25f, 48}, {0.0f, 0.17f, 0.17f, 48},   {0.0f, 0.17f, 0.29f, 96},
                        {0.11f, 0.11f, 0.29f, 96}, {0.0713f, 0.1927f, 0.3461f, 192}};
  for (const Site& s : sites) EXPECT_EQ(get_multip_pos(Vec3f{{s.x, s.y, s.z}}, g), s.multiplicity) << s.x << s.y << s.z;
}

TEST(HmSymbolForCell, RhombohedralMetricPicksRhombohedralAxes) {
  // MgCO3 (R -3 c): hexagonal a = 4.633, c = 15.016 A; on rhombohedral axes
  // a_R = sqrt(a^2/3 + c^2/9) = 5.675 A and sin(alpha/2) = a / (2 a_R),
  // alpha = 48.18 degrees.
  struct Case {
    const char* symbol;
    double a, b, c, alpha, beta, gamma;
    const char* expected;
  };
  const Case cases[] = {
      {"R -3 c", 5.675, 5.675, 5.675, 48.18, 48.18, 48.18, "R -3 c:R"},
      {"  R -3 c  ", 5.675, 5.675, 5.675, 47.4, 47.4, 47.4, "R -3 c:R"},
      {"R 3 m", 4.0, 4.0, 4.0, 95.0, 95.0, 95.0, "R 3 m:R"},
      {"R -3 c", 4.633, 4.633, 15.016, 90.0, 90.0, 120.0, "R -3 c"},
      {"R 3", 5.0, 5.0, 5.0, 90.0, 90.0, 90.0, "R 3"},
      {"R -3 c", 5.675, 5.675, 5.675, 48.0, 48.0, 50.0, "R -3 c"},
      {"R -3 c", 5.675, 5.675, 5.9, 48.18, 48.18, 48.18, "R -3 c"},
      {"R -3 c:H", 5.675, 5.675, 5.675, 48.18, 48.18, 48.18, "R -3 c:H"},
      {"P 21/c", 5.675, 5.675, 5.675, 48.18, 48.18, 48.18, "P 21/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(hm_symbol_for_cell(c.symbol, c.a, c.b, c.c, c.alpha, c.beta, c.gamma), c.expected);
  }
  // R -3 c: 36 operators on hexagonal axes (12 x 3 lattice points), 12 on
  // rhombohedral ones.
  Space_Group_Type g;
  Set_SpaceGroup(hm_symbol_for_cell("R -3 c", 5.675, 5.675, 5.675, 48.18, 48.18, 48.18), g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Spg_Number, 167);
  EXPECT_EQ(g.Multiplicity, 12);
  EXPECT_EQ(g.Num_Latt, 1);
  Set_SpaceGroup(hm_symbol_for_cell("R -3 c", 4.633, 4.633, 15.016, 90.0, 90.0, 120.0), g);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Multiplicity, 36);
  EXPECT_EQ(g.Num_Latt, 3);
}

TEST(GetCentringVectors, ClosureIsBoundedByTheRoomOfALattice) {
  struct Case {
    std::vector<Vec3f> given;
    bool closed;
    int count;  // vectors after closure (closed lists)
    char letter;
  };
  const float third = 1.0f / 3.0f;
  const Case cases[] = {
      // (1/3,0,0) gives 2/3 as well; two face centres give the third (F).
      {{Vec3f{{third, 0.0f, 0.0f}}}, true, 2, 'Z'},
      {{Vec3f{{0.5f, 0.5f, 0.0f}}, Vec3f{{0.5f, 0.0f, 0.5f}}}, true, 3, 'F'},
      // 1/8 along a and b, 1/3 along c: 8 x 8 x 3 = 192 points, 191 vectors.
      {{Vec3f{{0.125f, 0.0f, 0.0f}}, Vec3f{{0.0f, 0.125f, 0.0f}}, Vec3f{{0.0f, 0.0f, third}}}, true, 191, 'Z'},
      // 1/1000 along a: 999 vectors, more than a lattice holds.
      {{Vec3f{{0.001f, 0.0f, 0.0f}}}, false, 0, 'Z'},
      // 1/191 along a: a cyclic group of 191 points, too many pair sums to
      // try one by one.
      {{Vec3f{{1.0f / 191.0f, 0.0f, 0.0f}}}, true, 190, 'Z'},
      // 1/7 and 1/5 along a: 35 points in all.
      {{Vec3f{{1.0f / 7.0f, 0.0f, 0.0f}}, Vec3f{{0.2f, 0.0f, 0.0f}}}, true, 34, 'Z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.given.size()) + " vectors, first " + std::to_string(c.given[0](1)));
    Array2<float> v(3, Max_Latt_Vectors, 0.0f);
    int n = static_cast<int>(c.given.size());
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= 3; ++i) v(i, k) = c.given[static_cast<size_t>(k - 1)](i);
    std::string letter = " ";
    bool closed = !c.closed;
    get_centring_vectors(n, v, letter, &closed);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(letter[0], c.letter);
    if (c.closed) {
      EXPECT_EQ(n, c.count);
    }
    EXPECT_LE(n, Max_Latt_Vectors - 1);
  }
}

TEST(SettingChange, DeterminantsBeyondACellChangeAreRefused) {
  Space_Group_Type p1, pm3m;
  Set_SpaceGroup("P 1", p1);
  Set_SpaceGroup("P m -3 m", pm3m);
  ASSERT_FALSE(Symm_Error_Flag);
  struct Case {
    Mat3f m;
    bool ok;
    int points;            // lattice points of the new cell: |det| (P 1)
    bool by_texts = true;  // translations of the new cell written exactly in operator texts
    int conventional = 1;  // points of the conventional centring among them
    bool smaller = false;  // less than one point: only the real rotations refuse it
  };
  const Case cases[] = {
      {Mat3f::from_rows({{1000000, 0, 0}, {0, 1, 0}, {0, 0, 1}}), false, 0},
      {Mat3f::from_rows({{1.0e-6f, 0, 0}, {0, 1, 0}, {0, 0, 1}}), false, 0, true, 1, true},
      {Mat3f::from_rows({{200, 0, 0}, {0, 1, 0}, {0, 0, 1}}), false, 0},
      // (0,1/2,1/2), (1/2,0,1/2), (1/2,1/2,0) among them: F.
      {Mat3f::from_rows({{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}), true, 64, true, 4},
      // a = (a' - b')/2: (1/2,1/2,0), C.
      {Mat3f::from_rows({{1, 1, 0}, {-1, 1, 0}, {0, 0, 3}}), true, 6, true, 2},
      {Mat3f::from_rows({{8, 0, 0}, {0, 8, 0}, {0, 0, 3}}), true, 192, true, 2},
      // det = -1 (1 - 111) = 110 by the first row; its rounding noise once
      // counted vectors twice and overflowed the list.
      // c = (b' - c')/110: 55 c = (0,1/2,1/2) modulo the cell, A.
      {Mat3f::from_rows({{0, 1, 0}, {1, 0, 111}, {1, 0, 1}}), true, 110, true, 2},
      // det = (0 - 17) - (5 - 170) = 148; its integer points repeat so often
      // that the search goes by cosets.
      // c is (1/148, 9/148, 147/148) in the new cell; 74 c = (1/2,1/2,1/2), I.
      {Mat3f::from_rows({{1, 1, 0}, {1, 0, 17}, {10, 1, 5}}), true, 148, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m(1, 1)) + " " + std::to_string(c.m(3, 3)));
    NS_Space_Group_Type ns;
    Setting_Change_NonConv(c.m, Vec3f{}, p1, ns);
    EXPECT_EQ(Symm_Error_Flag, !c.ok) << Symm_Error_Message;
    if (c.ok) {
      EXPECT_EQ(ns.Num_Latt, c.points);
      EXPECT_EQ(ns.Multiplicity, c.points);
    } else {
      EXPECT_NE(t(Symm_Error_Message).find("determinant"), std::string::npos) << Symm_Error_Message;
    }
    if (!c.by_texts) continue;
    Space_Group_Type h;
    similar_transf_sg(c.m, Vec3f{}, p1, h);
    EXPECT_EQ(Symm_Error_Flag, !c.ok && !c.smaller) << Symm_Error_Message;
    if (c.ok || c.smaller) {
      EXPECT_EQ(h.Multiplicity, c.conventional);
    }
  }
  // P m -3 m in the doubled cell: 48 x 8 = 384 operators; in the 64-fold
  // cell 48 x 64 = 3072.  Built from operator texts, only the conventional
  // centring of these cells is kept: F, 48 x 4.
  struct Big {
    float edge;
    int num_latt, multiplicity;
  };
  for (const Big& b : {Big{2, 8, 384}, Big{4, 64, 3072}}) {
    SCOPED_TRACE(b.multiplicity);
    const Mat3f m = Mat3f::from_rows({{b.edge, 0, 0}, {0, b.edge, 0}, {0, 0, b.edge}});
    Space_Group_Type h;
    similar_transf_sg(m, Vec3f{}, pm3m, h);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(h.Multiplicity, 192);
    EXPECT_EQ(h.Num_Latt, 4);
    NS_Space_Group_Type ns;
    Setting_Change_NonConv(m, Vec3f{}, pm3m, ns);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(ns.Multiplicity, b.multiplicity);
    EXPECT_EQ(ns.Num_Latt, b.num_latt);
  }
}

// Groups given by their operators in an origin that no tabulated setting
// has, as real CIFs give them, written by hand from the operators of
// International Tables Vol. A with the origin moved by p (w = t - (W - I) p):
// GeO2 in P 32 2 1 with p = (0, 0, -1/3), PdO in P 42/m m c with
// p = (0, 1/2, 0), beryl in P 6/m c c with p = (0, 0, 1/4) and an
// I -4 2 d phosphate with p = (1/2, 0, 1/4).  Each is named by its number
// and symbol, its operators stay as read, and its Hall symbol (the
// tabulated one with the shift) gives the same operators.  cctbx (an
// optional oracle) names the same lists.
struct Shifted_Case {
  const char* name;
  int number;
  const char* hm;
  std::vector<std::string> ops;
};
const std::vector<Shifted_Case>& shifted_cases() {
  static const std::vector<Shifted_Case> cases = {
      {"GeO2", 154, "P 32 2 1", {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3", "y,x,-z+1/3", "x-y,-y,-z+2/3", "-x,-x+y,-z"}},
      {"PdO", 131, "P 42/m m c",
       {"x,y,z", "-x,-y,z", "-y+1/2,x+1/2,z+1/2", "y+1/2,-x+1/2,z+1/2", "-x,y,-z", "x,-y,-z",
        "y+1/2,x+1/2,-z+1/2", "-y+1/2,-x+1/2,-z+1/2", "-x,-y,-z", "x,y,-z", "y+1/2,-x+1/2,-z+1/2",
        "-y+1/2,x+1/2,-z+1/2", "x,-y,z", "-x,y,z", "-y+1/2,-x+1/2,z+1/2", "y+1/2,x+1/2,z+1/2"}},
      {"beryl", 192, "P 6/m c c",
       {"x,y,z",         "-y,x-y,z",        "-x+y,-x,z",       "-x,-y,z",         "y,-x+y,z",       "x-y,x,z",
        "y,x,-z",        "x-y,-y,-z",       "-x,-x+y,-z",      "-y,-x,-z",        "-x+y,y,-z",      "x,x-y,-z",
        "-x,-y,-z+1/2",  "y,-x+y,-z+1/2",   "x-y,x,-z+1/2",    "x,y,-z+1/2",      "-y,x-y,-z+1/2",  "-x+y,-x,-z+1/2",
        "-y,-x,z+1/2",   "-x+y,y,z+1/2",    "x,x-y,z+1/2",     "y,x,z+1/2",       "x-y,-y,z+1/2",   "-x,-x+y,z+1/2"}},
      {"I-42d phosphate", 122, "I -4 2 d",
       {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x+1/2,y,-z+1/4", "x+1/2,-y,-z+1/4", "-y,-x+1/2,z+3/4",
        "y,x+1/2,z+3/4", "x+1/2,y+1/2,z+1/2"}},
  };
  return cases;
}

TEST(IdentifyShiftedOrigin, TabulatedNumberAndSymbol) {
  for (const Shifted_Case& c : shifted_cases()) {
    SCOPED_TRACE(c.name);
    Array1<std::string> ops = texts(c.ops);
    Space_Group_Type g;
    Set_SpaceGroup("  ", g, &ops, ops.size(), ops.size() <= Max_Generators ? "GEN" : "FIX");
    if (!Symm_Error_Flag && g.Spg_Number <= 0) identify_tabulated_setting(g);  // as the CIF reader names a loop
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(g.Spg_Number, c.number);
    EXPECT_EQ(t(g.HM_Symbol), c.hm);
    // Not a tabulated setting as it stands, one in another origin.
    EXPECT_EQ(find_spgr_by_operators(g), 0);
    Vec3f p;
    const int row = find_spgr_by_shifted_operators(g, p);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Spgr_Info(row).N, c.number);
    // The operators as read: every given one is in the group, and the
    // group is no larger than their closure (the centring of I doubles 8).
    for (const std::string& op : c.ops) {
      Mat3i r;
      Vec3f w;
      read_xsym(op, 1, r, &w);
      bool found = false;
      for (int i = 1; i <= g.Multiplicity && !found; ++i) {
        const Vec3f d{{g.SymOp(i).Translation(1) - w(1), g.SymOp(i).Translation(2) - w(2),
                       g.SymOp(i).Translation(3) - w(3)}};
        bool whole = true;
        for (int k = 1; k <= 3; ++k) whole = whole && std::fabs(d(k) - std::round(d(k))) < 1e-4f;
        found = g.SymOp(i).Rotation == r && whole;
      }
      EXPECT_TRUE(found) << op;
    }
    EXPECT_EQ(g.Multiplicity, c.number == 122 ? 16 : static_cast<int>(c.ops.size()));
    // The Hall symbol carries the shift and rebuilds the same operators.
    EXPECT_NE(t(g.Hall_Symbol).find('('), std::string::npos) << g.Hall_Symbol;
    Space_Group_Type h;
    Set_SpaceGroup(t(g.Hall_Symbol), h, nullptr, std::nullopt, std::string_view("HAL"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_TRUE(same_operator_set(g, h));
  }
  // A list of no tabulated setting in any origin stays unknown: P 1 with
  // the centring (1/2, 0, 0) of a cell doubled along a.
  Array1<std::string> p1 = texts({"x,y,z", "x+1/2,y,z"});
  Space_Group_Type g;
  Set_SpaceGroup("  ", g, &p1, 2, "GEN");
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  Vec3f p;
  EXPECT_EQ(find_spgr_by_shifted_operators(g, p), 0);
  EXPECT_EQ(g.Spg_Number, 0);
}

// The same lists named by cctbx's space-group type (sgtbx), when the
// Debian python3-cctbx is installed.
TEST(IdentifyShiftedOrigin, AgreesWithCctbx) {
  if (std::system("/usr/bin/python3 -c 'import cctbx.sgtbx' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-cctbx is not installed (optional oracle)";
  namespace fs = std::filesystem;
  const fs::path d = fs::temp_directory_path() / ("korv_identify_shifted_" + std::to_string(::getpid()));
  fs::create_directories(d);
  {
    std::ofstream f(d / "ops.txt");
    for (const Shifted_Case& c : shifted_cases()) {
      for (const std::string& op : c.ops) f << op << ";";
      f << "\n";
    }
    std::ofstream(d / "name.py") << "import sys\nfrom cctbx import sgtbx\n"
                                    "for line in open(sys.argv[1]):\n"
                                    "    g = sgtbx.space_group()\n"
                                    "    for op in line.strip().strip(';').split(';'):\n"
                                    "        g.expand_smx(sgtbx.rt_mx(op))\n"
                                    "    print(g.type().number(), g.order_z())\n";
  }
  const std::string cmd = "/usr/bin/python3 " + korv::test::shell_quoted((d / "name.py").string()) + " " +
                          korv::test::shell_quoted((d / "ops.txt").string()) + " > " + korv::test::shell_quoted((d / "out.txt").string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream out(d / "out.txt");
  for (const Shifted_Case& c : shifted_cases()) {
    int number = 0, order = 0;
    ASSERT_TRUE(out >> number >> order) << c.name;
    Array1<std::string> ops = texts(c.ops);
    Space_Group_Type g;
    Set_SpaceGroup("  ", g, &ops, ops.size(), ops.size() <= Max_Generators ? "GEN" : "FIX");
    if (!Symm_Error_Flag && g.Spg_Number <= 0) identify_tabulated_setting(g);  // as the CIF reader names a loop
    EXPECT_EQ(g.Spg_Number, number) << c.name;
    EXPECT_EQ(g.Multiplicity, order) << c.name;
  }
  fs::remove_all(d);
}

}  // namespace korv_crystallographic_symmetry_identify_test
