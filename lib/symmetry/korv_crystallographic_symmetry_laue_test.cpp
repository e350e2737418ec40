// Tests of the Laue-class, point-group and crystal-system routines.
#include "korv_crystallographic_symmetry_laue.h"

#include <gtest/gtest.h>

#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_optext.h"

namespace korv {
namespace korv_crystallographic_symmetry_laue_test {

// Two inputs show where the match ends: "4/mmmxx" is cut to "4/mmm" and gives 5, while "-3m" gives
// 0 although get_laue_pg writes it as a class. A class name taken from get_laue_pg can therefore
// not always be turned back into a number.
TEST(LaueTables, SymbolToNumber) {
  EXPECT_EQ(get_laue_num("m3"), 13);
  EXPECT_EQ(get_laue_num("m3m"), 14);
  EXPECT_EQ(get_laue_num("   4/m"), 4);
  EXPECT_EQ(get_laue_num("4/M"), 0);
  EXPECT_EQ(get_laue_num("4/mmmxx"), 5);
  EXPECT_EQ(get_laue_num("-3m1"), 9);
  EXPECT_EQ(get_laue_num("-3m"), 0);
  EXPECT_EQ(get_pointgroup_num("m3m"), 39);
  EXPECT_EQ(get_pointgroup_num("m3"), 36);
  EXPECT_EQ(get_pointgroup_num("-43m"), 38);
  EXPECT_EQ(get_pointgroup_num("6/mmm"), 34);
  EXPECT_EQ(get_pointgroup_num("xyz"), 0);
}

// The output text must have its length before the call, because the entry is padded or cut to fit
// it; an empty string would stay empty. Five blanks give room for a whole entry, so number 15
// comes back as "m3" and three blanks.
TEST(LaueTables, NumberToSymbol) {
  std::string s = blank_text(5);
  get_laue_str(15, s);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(s, "m3   ");
  for (int bad : {0, 17}) {
    // The text is reset for each bad number, 0 and 17 being the neighbours of the valid range 1 to
    // 16, so that an unchanged "keep " proves that this very call wrote nothing.
    s = "keep ";
    get_laue_str(bad, s);
    EXPECT_TRUE(Symm_Error_Flag);
    EXPECT_EQ(trimmed(Symm_Error_Message), " Laue Number Incorrect");
    EXPECT_EQ(s, "keep ");
  }
  // The error flag is still set from the bad Laue numbers above, so the next check also shows that
  // a valid call clears it.
  get_pointgroup_str(41, s);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(s, "m3m  ");
  get_pointgroup_str(42, s);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), " Point Group Number Incorrect");
  // Every entry maps back to its number (alternative forms to the main one).
  for (int k = 1; k <= 16; ++k) {
    // The text keeps its five characters from call to call, the width of a table entry, so no
    // symbol is shortened before it is looked up. Numbers 15 and 16 come back as 13 and 14.
    get_laue_str(k, s);
    EXPECT_EQ(get_laue_num(s), k > 14 ? k - 2 : k);
  }
  for (int k = 1; k <= 41; ++k) {
    get_pointgroup_str(k, s);
    EXPECT_EQ(get_pointgroup_num(s), k == 40 ? 36 : (k == 41 ? 39 : k));
  }
}

// A group from the operator texts of International Tables Vol. A (general
// positions of the group named; for a centric group the first half only).
Space_Group_Type group(const std::vector<const char*>& ops, int centric, bool hexagonal) {
  // Num_Ops has to be set before SymOp is built, since it gives the array its size. SymOp counts
  // from 1 and the vector of texts from 0, hence the k - 1 when a text is fetched.
  Space_Group_Type g;
  g.Num_Ops = static_cast<int>(ops.size());
  g.Centric_Code = centric;
  g.Hexagonal = hexagonal;
  g.SymOp = Array1<Sym_Oper_Type>(g.Num_Ops);
  // read_xsym clears the error state at each call, so after this loop the state tells about the
  // last text alone. Check a new operator text by hand: a mistake in an earlier one shows up just
  // as a wrong class in the caller.
  for (int k = 1; k <= g.Num_Ops; ++k)
    read_xsym(ops[static_cast<size_t>(k - 1)], 1, g.SymOp(k).Rotation, &g.SymOp(k).Translation);
  return g;
}

// Each case gives a list of operators and the two symbols expected from it. Centric 2 means that
// the inversion is not in the list but implied: P -1 lists just "x,y,z" and must still give "-1",
// and P 4/m m m lists 8 operators for a group of 16.
TEST(GetLauePg, ClassesAndSettings) {
  struct Case {
    const char* name;
    std::vector<const char*> ops;
    int centric;
    bool hexagonal;
    const char* laue;
    const char* pg;
  };
  // Several rows hold the same numbers of operators of each kind and differ only in direction. In
  // P -4 m 2 the mirrors are -x,y,z and x,-y,z and the two-folds are diagonal; in P -4 2 m the
  // two-folds are -x,y,-z and x,-y,-z and the mirrors are diagonal. Counting alone cannot tell
  // such pairs apart, so keep both members when rows are changed.
  const std::vector<Case> cases = {
      {"P 4/m m m (123)",
       {"x,y,z", "-x,-y,z", "-y,x,z", "y,-x,z", "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z"}, 2, false, "4/mmm",
       "4/mmm"},
      {"P -4 m 2 (115)",
       {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x,y,z", "x,-y,z", "-y,-x,-z", "y,x,-z"}, 1, false, "4/mmm",
       "-4m2"},
      {"P -4 2 m (111)",
       {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x,y,-z", "x,-y,-z", "-y,-x,z", "y,x,z"}, 1, false, "4/mmm",
       "-42m"},
      {"P m m 2 (25)", {"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"}, 1, false, "mmm", "mm2"},
      {"P 2 m m", {"x,y,z", "x,-y,-z", "x,y,-z", "x,-y,z"}, 1, false, "mmm", "2mm"},
      {"P m 2 m", {"x,y,z", "-x,y,-z", "x,y,-z", "-x,y,z"}, 1, false, "mmm", "m2m"},
      {"P 3 1 2 (149)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 1, true, "-31m",
       "312"},
      {"P 3 2 1 (150)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"}, 1, true, "-3m",
       "32"},
      {"P 3 1 m (157)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,z", "x-y,-y,z", "-x,-x+y,z"}, 1, true, "-31m",
       "31m"},
      {"P 3 m 1 (156)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"}, 1, true, "-3m", "3m"},
      {"R 3 2 rhombohedral axes (155)", {"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"}, 1, false,
       "-3m", "32"},
      {"P -3 1 m with two-folds", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 2, true,
       "-31m", "-31m"},
      {"P -6 m 2 (187)",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z", "-y,-x,z", "-x+y,y,z", "x,x-y,z",
        "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"},
       1, true, "6/mmm", "-6m2"},
      {"P -6 2 m (189)",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z",
        "y,x,z", "x-y,-y,z", "-x,-x+y,z"},
       1, true, "6/mmm", "-62m"},
      {"P 2 3 (195)",
       {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x",
        "y,-z,-x", "-y,-z,x"},
       1, false, "m-3", "23"},
      {"P 2/m (10)", {"x,y,z", "-x,y,-z"}, 2, false, "2/m", "2/m"},
      {"P m (6)", {"x,y,z", "x,-y,z"}, 1, false, "2/m", "m"},
      {"P -1 (2)", {"x,y,z"}, 2, false, "-1", "-1"},
      {"P -4 (81)", {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z"}, 1, false, "4/m", "-4"},
      {"P -3 (147)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, 2, true, "-3", "-3"},
  };
  for (const Case& c : cases) {
    // Both texts start with five characters that belong to no symbol, so an output left unwritten
    // fails the comparison, and the length leaves room for the longest symbol expected, such as
    // "4/mmm".
    std::string laue = "xxxxx", pg = "yyyyy";
    get_laue_pg(group(c.ops, c.centric, c.hexagonal), laue, pg);
    EXPECT_FALSE(Symm_Error_Flag) << c.name << ": " << Symm_Error_Message;
    EXPECT_EQ(trimmed(laue), c.laue) << c.name;
    EXPECT_EQ(trimmed(pg), c.pg) << c.name;
  }
}

// Both outputs must be blank after a call that cannot settle the class, whether or not that call
// counts as an error. An empty group is an error; a list whose counts fit no row is not.
TEST(GetLauePg, Failures) {
  std::string laue = "xxxxx", pg = "yyyyy";
  get_laue_pg(Space_Group_Type{}, laue, pg);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), " No symmetry operators are given");
  EXPECT_EQ(laue, blank_text(5));
  EXPECT_EQ(pg, blank_text(5));

  Space_Group_Type g = group({"x,y,z", "-x,-y,z"}, 1, false);
  // The two-fold -x,-y,z becomes a matrix with diagonal 2, -1, 1: trace 2 and determinant -2. A
  // proper or improper rotation needs determinant 1 or -1, so no order code can be found for it.
  g.SymOp(2).Rotation(1, 1) = 2;  // no crystallographic order
  get_laue_pg(g, laue, pg);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), " Rotation Not Determined");

  // Eight three-fold rotations and a total of 9: neither output, no error.
  g = group({"x,y,z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x", "y,-z,-x", "-y,-z,x"}, 1, false);
  // Counting the identity, the list has 9 operators, while point group 23 with its eight
  // three-folds has 12. The flag must stay clear here, so a caller has to look for blank outputs
  // as well as for an error.
  get_laue_pg(g, laue, pg);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(laue, blank_text(5));
  EXPECT_EQ(pg, blank_text(5));
}

// The operators that tell the settings of one class apart are any of their
// code, whatever the list's order: the lists of International Tables Vol. A
// with another operator of the code put first.  The last group is P -6 2 m
// about the origin (0,0,1/4), built from generators, which names no
// tabulated setting and so takes its class from these rules.
TEST(GetLauePg, SettingsWhateverTheOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> ops;
    int centric;
    const char* laue;
    const char* pg;
  };
  // In the last row the two-fold -y,-x,-z takes the place of the mirror y,x,z of the row before.
  // With the inversion present the two differ by a change of all signs, so the class must be the
  // same whichever of them is listed.
  const std::vector<Case> cases = {
      {"P -6 2 m (189), two-fold along a first",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z", "x-y,-y,-z", "y,x,-z", "-x,-x+y,-z",
        "x-y,-y,z", "y,x,z", "-x,-x+y,z"},
       1, "6/mmm", "-62m"},
      {"P 3 1 2 (149), two-fold x,x-y,-z first",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,x-y,-z", "-x+y,y,-z", "-y,-x,-z"}, 1, "-31m", "312"},
      {"P 3 1 m (157), mirror x-y,-y,z first",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,z", "-x,-x+y,z", "y,x,z"}, 1, "-31m", "31m"},
      {"P -3 1 m (162), mirror -x,-x+y,z first",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-x+y,z", "x-y,-y,z", "y,x,z"}, 2, "-31m", "-31m"},
      {"P -3 1 m (162), two mirrors and a two-fold",
       {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,z", "-y,-x,-z", "-x,-x+y,z"}, 2, "-31m", "-31m"},
  };
  for (const Case& c : cases) {
    std::string laue = "xxxxx", pg = "yyyyy";
    // The hexagonal flag is the constant true because the rows of this table are all written on
    // hexagonal axes; a row on other axes would need its own field, as in the first table.
    get_laue_pg(group(c.ops, c.centric, true), laue, pg);
    EXPECT_FALSE(Symm_Error_Flag) << c.name << ": " << Symm_Error_Message;
    EXPECT_EQ(trimmed(laue), c.laue) << c.name;
    EXPECT_EQ(trimmed(pg), c.pg) << c.name;
  }
  // P -4 m 2 (115) with the mirror x,-y,z before -x,y,z.
  std::string laue = "xxxxx", pg = "yyyyy";
  get_laue_pg(group({"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "x,-y,z", "-x,y,z", "-y,-x,-z", "y,x,-z"}, 1, false),
              laue, pg);
  EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(trimmed(laue), "4/mmm");
  EXPECT_EQ(trimmed(pg), "-4m2");

  // A three-fold axis, a mirror and a two-fold generate the group. The half translation along z
  // puts the mirror plane and the two-fold axis at z = 1/4, which moves the origin away from the
  // tabulated one.
  Array1<std::string> gen(3);
  gen(1) = "-y,x-y,z";
  gen(2) = "x,y,-z+1/2";
  gen(3) = "x-y,-y,-z+1/2";
  Space_Group_Type g;
  Set_SpaceGroup(" ", g, &gen, gen.size(), std::string_view("GEN"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  // The order is 3 x 2 x 2 = 12. The product of the mirror and the two-fold is x-y,-y,z with no
  // translation left, so the closure adds no further operators.
  EXPECT_EQ(g.Multiplicity, 12);
  EXPECT_EQ(trimmed(g.Laue_Class), "6/mmm");
  EXPECT_EQ(trimmed(g.Point_Group), "-62m");
}

// When the rotation a setting rule looks up is not in the searched table,
// searchop leaves its error set and the rule writes its last alternative.
// The lists are made up so that only the counts and the looked-up operator
// matter (identities fill them to the total of their row).
TEST(GetLauePg, LookupFailureGivesTheLastAlternative) {
  struct Case {
    const char* name;
    std::vector<const char*> ops;
    int centric;
    bool hexagonal;
    const char* laue;
    const char* pg;
  };
  // The first row shows how a list is filled: one identity, two operators with trace -2 and
  // determinant -1, one two-fold and eight more identities make 12. A change to one of the counts
  // would select another row of the class table and miss the rule under test.
  const std::vector<Case> cases = {
      {"rule H: cubic two-fold among the hexagonal positions",
       {"x,y,z", "-y,x-y,-z", "-x+y,-x,-z", "x,-y,-z", "x,y,z", "x,y,z", "x,y,z", "x,y,z", "x,y,z", "x,y,z",
        "x,y,z", "x,y,z"},
       1, true, "6/mmm", "-6m2"},
      {"rule R, two-folds", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,-y,-z", "-y,-x,-z", "-y,-x,-z"}, 1, true, "-3m",
       "32"},
      {"rule R, mirrors", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,-y,z", "y,x,z", "y,x,z"}, 1, true, "-3m", "3m"},
      {"rule R, centric", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,-y,z", "y,x,z", "y,x,z"}, 2, true, "-3m", "-3m"},
      {"rule T: hexagonal mirror among the cubic positions",
       {"x,y,z", "y,-x,-z", "-y,x,-z", "-x+y,y,z", "x,y,z", "x,y,z", "x,y,z", "x,y,z"}, 1, false, "4/mmm", "-42m"},
      {"rule O: hexagonal two-fold among the cubic positions", {"x,y,z", "x-y,-y,-z", "x,-y,z", "-x,y,z"}, 1, false,
       "mmm", "mm2"},
  };
  for (const Case& c : cases) {
    std::string laue = "xxxxx", pg = "yyyyy";
    get_laue_pg(group(c.ops, c.centric, c.hexagonal), laue, pg);
    // The flag is set although both symbols are written, so filled outputs do not by themselves
    // mean that the call succeeded.
    EXPECT_TRUE(Symm_Error_Flag) << c.name;
    EXPECT_EQ(trimmed(laue), c.laue) << c.name;
    EXPECT_EQ(trimmed(pg), c.pg) << c.name;
  }
}

// Gives the bare rotations of the texts, counted from 1; translations are not asked for, as the
// family and system routines take none. The texts go through read_xsym, which clears the error
// state.
Array1<Mat3i> rotations(const std::vector<const char*>& ops) {
  Array1<Mat3i> r(static_cast<int>(ops.size()));
  for (int k = 1; k <= r.size(); ++k) read_xsym(ops[static_cast<size_t>(k - 1)], 1, r(k));
  return r;
}

// The first case has a hexagonal rotation but n = 1, which is below the two rotations needed. In
// -y,x-y,z the second column is -1, -1, 0 with absolute sum 2, hence true; in -y,x,z and the other
// two matrices of the third case each column sums to 1.
TEST(IsHexa, Families) {
  EXPECT_FALSE(is_hexa(1, rotations({"-y,x-y,z"})));
  EXPECT_TRUE(is_hexa(2, rotations({"x,y,z", "-y,x-y,z"})));
  EXPECT_FALSE(is_hexa(4, rotations({"x,y,z", "-y,x,z", "z,-x,y", "-x,-z,-y"})));
  EXPECT_FALSE(is_hexa(1, Array1<Mat3i>()));
}

TEST(CrystalSystem, FromRotationsAndTexts) {
  // The starting values are no valid result, so the empty list must really write system 1 and
  // letter "a".
  int sys = -1;
  std::string l = " ";
  get_crystal_system_r_op(0, Array1<Mat3i>(), sys, l);
  EXPECT_EQ(sys, 1);
  EXPECT_EQ(l, "a");
  // 6/m m m, reduced list (one of each pair R, -R).
  get_crystal_system_r_op(12,
                          rotations({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z",
                                     "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}),
                          sys, l);
  EXPECT_EQ(sys, 6);
  EXPECT_EQ(l, "h");
  struct Case {
    std::vector<const char*> ops;
    int sys;
    const char* letter;
  };
  // Systems 5 and 6 share the letter "h", so the number is compared as well: the three-fold list
  // here must give 5, where the twelve rotations above gave 6.
  const std::vector<Case> cases = {
      {{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, 4, "t"},
      {{"x,y,z", "-x,y,-z"}, 2, "m"},
      {{"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, 3, "o"},
      {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, 5, "h"},
      {{"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x",
        "y,-z,-x", "-y,-z,x"},
       7, "c"},
  };
  for (const Case& c : cases) {
    Array1<std::string> t(static_cast<int>(c.ops.size()));
    for (int k = 1; k <= t.size(); ++k) t(k) = c.ops[static_cast<size_t>(k - 1)];
    get_crystal_system_r_st(t.size(), t, sys, l);
    EXPECT_EQ(sys, c.sys);
    EXPECT_EQ(l, c.letter);
  }
  // Trace 1, determinant 0: error, outputs unchanged.
  init_err_symm();
  // The error state is cleared just before this, as get_crystal_system_r_op does not do it itself;
  // a flag left by an earlier call would make the check below pass for the wrong reason.
  Array1<Mat3i> bad(1);
  bad(1) = Mat3i::from_rows({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  // 99 and "q" lie outside the systems 1 to 7 and the family letters, so finding them again proves
  // that nothing was written.
  sys = 99;
  l = "q";
  get_crystal_system_r_op(1, bad, sys, l);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(trimmed(Symm_Error_Message), " Axes rotation wrong");
  EXPECT_EQ(sys, 99);
  EXPECT_EQ(l, "q");
}

}  // namespace korv_crystallographic_symmetry_laue_test

}  // namespace korv
