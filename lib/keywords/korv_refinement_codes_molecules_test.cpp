/*
 * Feeds instruction lines to a small three-atom molecule and checks the codes left on it, the
 * shared parameter table and the error message. The table, the relation count and the error flag
 * are global, so the tests reset them before building a molecule; several reads after one reset
 * build on each other. The later tests go the other way, from parameter values back to the
 * molecule and to the printed tables.
 */
#include "korv_refinement_codes_molecules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_refinement_codes_molecules_test {

using test::file_lines;
using test::parser_message;
using test::reset_refinement_codes;

// P 1 ties no coordinates, so each varied coordinate gets a parameter of its own unless a test
// changes the group.
struct Mol {
  Space_Group_Type g = test::space_group("P 1");
  Molecule_Type m;
  explicit Mol(const char* coord_type = "F") {
    Init_Molecule(m, 3);
    m.coord_type = coord_type;
    const char* labels[] = {"C1", "C2", "O1"};
    for (int a = 1; a <= 3; ++a) {
      m.atom_label(a) = fixed_text(labels[a - 1], 20);
      // Each coordinate has a different value, which shows where a parameter came from: y of atom
      // 2 is 0.2 + 0.02 = 0.22.
      for (int i = 1; i <= 3; ++i) m.coords(i, a) = 0.1f * a + 0.01f * i;
      m.biso(a) = 1.5f;
      m.occ(a) = 1.0f;
    }
    m.centre = Vec3f{{0.25f, 0.5f, 0.75f}};
    m.angles = Vec3f{{10.0f, 20.0f, 30.0f}};
  }
  // Reads all the lines as one range and resets nothing, so codes from an earlier call remain.
  void read(const std::vector<std::string>& lines) {
    const File_Lines_Type f = file_lines(lines);
    Read_Molecule_Instructions(f, 1, f.nlines, m, g);
  }
};

std::string name(int k) { return std::string(trimmed(Param_Name(k))); }

TEST(MoleculeInstructions, XyzCodesEveryAtom) {
  reset_refinement_codes(4);
  Mol c;
  c.read({"vary xyz"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(Num_Refinable, 9);
  EXPECT_EQ(name(1), "X_C1");
  EXPECT_EQ(name(9), "Z_O1");
  EXPECT_EQ(Param_Owner(9), 3);
  // Three parameters per atom in atom order: number 5 is the second coordinate of atom 2.
  EXPECT_FLOAT_EQ(Param_Value(5), 0.22f);
}

TEST(MoleculeCodes, KeyIsFixOrVarAsWritten) {
  struct Case {
    const char* key;
    int coded;
  };
  // A trailing blank is dropped, but upper case or a leading blank makes the key unknown, which
  // codes nothing and raises no error.
  for (const Case k : {Case{"var", 1}, Case{"var ", 1}, Case{"VAR", 0}, Case{"Var", 0}, Case{" var", 0}}) {
    reset_refinement_codes(4);
    Mol c;
    Set_Molecule_Codes(2, k.key, 1, 0, 0.0f, 1.0f, 0.1f, 0, c.m, c.g);
    EXPECT_FALSE(Parser_Error_Flag) << k.key;
    EXPECT_EQ(Num_Refinable, k.coded) << '"' << k.key << '"';
  }
  reset_refinement_codes(4);
  Mol c;
  Set_Molecule_Codes(2, "var", 1, 0, 0.0f, 1.0f, 0.1f, 0, c.m, c.g);
  Set_Molecule_Codes(2, "FIX", 1, 0, 0.0f, 1.0f, 0.1f, 0, c.m, c.g);
  // The upper-case key released nothing, so the occupancy still has code 1.
  EXPECT_EQ(c.m.occ_code(1), 1);
}

TEST(MoleculeInstructions, AllThenFixAllLeavesNothing) {
  reset_refinement_codes(4);
  Mol c;
  c.read({"vary all C1 0 1 0.1 2"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  const char* names[] = {"X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Xc_entre_Mol", "Yc_entre_Mol", "Zc_entre_Mol",
                         "Theta_Orient_Mol", "Phi_Orient_Mol", "Chi_Orient_Mol"};
  // Three coordinates, occupancy, B, three centre components and three angles make 11.
  ASSERT_EQ(Num_Refinable, 11);
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(name(k), names[k - 1]);
  EXPECT_EQ(Param_Condition(8), 2);
  EXPECT_EQ(Param_Condition(9), 0);  // orientation by "all": no condition
  EXPECT_EQ(Param_Owner(6), 0);
  // Each release renumbers what is left, so reaching zero shows that the codes are read afresh
  // between releases.
  c.read({"fix all C1"});
  EXPECT_EQ(Num_Refinable, 0);
  EXPECT_EQ(c.m.centre_code, Vec3i{});
  EXPECT_EQ(c.m.coords_code(1, 1), 0);
}

TEST(MoleculeInstructions, CentreOrientationAndTheirNames) {
  reset_refinement_codes(4);
  Mol c;
  // The second "vary cent" and the last line meet fields that are already coded, so the count
  // stays at 3 + 3 = 6.
  c.read({"vary cent", "vary cent", "vary orie 0 360 1 3", "vary Theta_O1 Yc_C2"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(Num_Refinable, 6);
  EXPECT_EQ(name(1), "Xc_Mol");
  EXPECT_EQ(name(4), "Theta_Mol");
  // Asked for by its own option word, the orientation keeps the condition, unlike under "all".
  EXPECT_EQ(Param_Condition(4), 3);
  EXPECT_FLOAT_EQ(Param_Value(6), 30.0f);
  // The word ther is accepted and has no effect on a molecule, for vary as for fix.
  c.read({"vary ther", "fix ther O1"});
  EXPECT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(Num_Refinable, 6);
}

// A bani piece ends the reading of the range at once, without an error of
// its own: the pieces and lines after it are not read, an earlier error stays.
TEST(MoleculeInstructions, BaniEndsTheReadingSilently) {
  struct Case {
    std::vector<std::string> lines;
    int occ_codes;        // of C1, C2, O1 coded before the end
    std::string message;  // the error left
  };
  // In the last case the error comes from the equal line. The bani piece stops the reading before
  // a call that would clear the flag, so the message is still there at the end.
  const Case cases[] = {
      {{"vary bani", "vary occ O1"}, 0, ""},
      {{"vary bani occ C1", "vary occ O1"}, 0, ""},
      {{"vary occ C1", "vary bani C2", "vary occ O1"}, 1, ""},
      {{"vary occ C1", "equa X_C1", "fix bani", "vary occ O1"}, 1, "EQUAL keyword needs two labels: X_C1"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(4);
    Mol c;
    c.read(k.lines);
    EXPECT_EQ(Parser_Error_Flag, !k.message.empty()) << k.lines.front();
    EXPECT_EQ(parser_message(), k.message) << k.lines.front();
    // The lines vary nothing but occupancies, so the size of the table equals the number of
    // occupancy codes.
    EXPECT_EQ(Num_Refinable, k.occ_codes) << k.lines.front();
    EXPECT_EQ(c.m.occ_code(3), 0) << "O1 is never reached";
  }
}

TEST(MoleculeInstructions, Errors) {
  struct Case {
    std::string line;
    std::string message;
  };
  // An option word or code name the molecule cannot use, an unknown code name, an unknown label
  // and too many numbers. On a vary line even Theta_ needs the label of an existing atom, whereas
  // an equal line takes any label there.
  const Case cases[] = {
      {"vary B11_C1", "Option not defined"},
      {"vary C1", "Option not defined"},
      {"vary Th_L_C1", "Code-name not found for Th_L_C1"},
      {"vary Theta_Zz", " Atom label not found for Theta_Zz"},
      {"vary occ 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(4);
    Mol c;
    // The second line is valid by itself; if it were read, O1 would have a code.
    c.read({k.line, "vary occ O1"});
    EXPECT_TRUE(Parser_Error_Flag) << k.line;
    EXPECT_EQ(parser_message(), k.message) << k.line;
    EXPECT_EQ(c.m.occ_code(3), 0) << "the reading ends at " << k.line;
  }
}

TEST(MoleculeInstructions, SiteSymmetryOnlyForFractionalCoordinates) {
  for (const char* type : {"F", "C", "Z"}) {
    reset_refinement_codes(4);
    Mol c(type);
    c.g = test::space_group("P 4/m m m");
    c.m.coords(1, 1) = 0.2f;  // C1 on (x, x, 0) when fractional
    c.m.coords(2, 1) = 0.2f;
    c.m.coords(3, 1) = 0.0f;
    c.read({"vary xyz C1"});
    ASSERT_FALSE(Parser_Error_Flag) << parser_message();
    // With fractional coordinates x and y share parameter 1 and z is held at 0 by symmetry; with
    // the other types x, y and z get 1, 2 and 3.
    const bool fractional = std::string(type) == "F";
    EXPECT_EQ(Num_Refinable, fractional ? 1 : 3) << type;
    EXPECT_EQ(c.m.coords_code(2, 1), fractional ? 1 : 2) << type;
    EXPECT_EQ(c.m.coords_code(3, 1), fractional ? 0 : 3) << type;
  }
}

TEST(MoleculeEqual, TiesAndReleases) {
  // Father code 7, tied code 5: both 6 after the release (hand-worked).
  reset_refinement_codes(4);
  Mol c;
  // Numbers follow the order of the words: X_C2 is fifth, Occ_C1 sixth and X_O1 seventh.
  c.read({"vary X_C1 Y_C1 Z_C1 B_C1 X_C2 Occ_C1 X_O1"});
  ASSERT_EQ(c.m.coords_code(1, 2), 5);
  ASSERT_EQ(c.m.coords_code(1, 3), 7);
  Read_Molecule_Equal("X_O1 X_C2 -1", c.m);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(c.m.coords_code(1, 3), 6);
  EXPECT_EQ(c.m.coords_code(1, 2), 6);
  EXPECT_EQ(c.m.coords_mult(1, 2), -1.0f);
  // The tie released the parameter X_C2 had of its own: 7 - 1 = 6.
  EXPECT_EQ(Num_Refinable, 6);
  EXPECT_EQ(Relation_Count, 1);
  Read_Molecule_Equal("X_O1 X_C2 2", c.m);  // already tied: only the factor
  EXPECT_EQ(c.m.coords_code(1, 2), 6);
  EXPECT_EQ(c.m.coords_code(1, 3), 6);
  EXPECT_EQ(c.m.coords_mult(1, 2), 2.0f);
  EXPECT_EQ(Num_Refinable, 6);
  // Giving a new factor to an existing tie counts as a relation again.
  EXPECT_EQ(Relation_Count, 2);
  c.read({"vary cent", "equa Xc_any Yc_other Zc_x 0.5"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  // The centre starts with codes 7, 8 and 9. Releasing Yc moves Zc from 9 to 8, and releasing Zc
  // then leaves 7 as the last parameter, shared by all three.
  EXPECT_EQ(c.m.centre_code, (Vec3i{{7, 7, 7}}));
  EXPECT_EQ(c.m.centre_mult, (Vec3f{{1, 1, 0.5f}}));
  EXPECT_EQ(Num_Refinable, 7);
  // The first five fail on the word count or on the father, the last three on the target. X_C1
  // still has its code from above, so those three get past the checks on the father.
  const std::pair<const char*, const char*> failures[] = {
      {"X_C1", "EQUAL keyword needs two labels: X_C1"},
      {"C1 X_C2", "The name C1 does not fit any known code-name of Korvlib"},
      {"X_Q9 X_C2", "Incompatible relation: X_Q9"},
      {"B11_C1 X_C2", "Incompatible Code-name for parameter name: B11_C1"},
      {"Phi_C1 X_C2", "No refinable parameter was selected for Phi_C1"},
      {"X_C1 C2", "No Korvlib code-name was found for C2"},
      {"X_C1 Th_L_C2", "Code-name not found for Th_L_C2"},
      {"X_C1 B22_C2", "Incompatible Code-name for B22_C2"},
  };
  for (const auto& [line, message] : failures) {
    Read_Molecule_Equal(line, c.m);
    EXPECT_TRUE(Parser_Error_Flag) << line;
    EXPECT_EQ(parser_message(), message);
  }
}

TEST(StateVectorToMolecule, ValuesThroughTheMultipliers) {
  reset_refinement_codes(4);
  Mol c;
  c.read({"vary X_C1 Theta_C1", "equal X_C1 X_C2 -2"});
  // The instruction lines have no word for this field, so its code is set by hand to that of
  // Theta, parameter 2.
  c.m.tls_t_code(1) = 2;
  c.m.tls_t_mult(1) = 0.5f;
  Param_Value(1) = 0.3f;
  Param_Value(2) = 40.0f;
  Param_Shift(1) = 0.01f;
  State_Vector_To_Molecule(c.m, 'V');
  ASSERT_FALSE(Parser_Error_Flag);
  EXPECT_FLOAT_EQ(c.m.coords(1, 1), 0.3f);
  // Value times multiplier: 0.3 * -2 = -0.6. In the same way tls_t(1) becomes 40 * 0.5 = 20.
  EXPECT_FLOAT_EQ(c.m.coords(1, 2), -0.6f);
  EXPECT_FLOAT_EQ(c.m.angles(1), 40.0f);
  EXPECT_FLOAT_EQ(c.m.tls_t(1), 20.0f);
  State_Vector_To_Molecule(c.m);
  // Without 'V' the shift times the multiplier is added to the present value: -0.6 + 0.01 * -2 =
  // -0.62.
  EXPECT_FLOAT_EQ(c.m.coords(1, 2), -0.62f);
}

TEST(MoleculeRefinableCodes, RowsAndRelations) {
  reset_refinement_codes(4);
  Mol c;
  // A relation count without parameters is enough to print the heading, but no rows follow it.
  Relation_Count = 1;  // np = 0: only the constraint head
  const std::vector<std::string> head = {" ", " => Constraints relations:     1", " ",
                                         "       N.Constr     Name      Father    Factor",
                                         "    " + std::string(45, '=')};
  EXPECT_EQ(test::unit_lines(45, [&](int u) { Write_Molecule_Refinable_Codes(c.m, u); }), head);
  Relation_Count = 0;
  c.read({"vary Theta_C1 Occ_O1", "equal Occ_O1 Occ_C2"});
  c.m.tls_t_code(2) = 1;  // a T component and an L component on the table's first two entries
  c.m.tls_t_mult(2) = 1.0f;
  c.m.tls_l_code(3) = 2;
  c.m.tls_l_mult(3) = 1.0f;
  const std::vector<std::string> lines = test::unit_lines(45, [&](int u) { Write_Molecule_Refinable_Codes(c.m, u); });
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(lines[3], " ");
  // Both occupancies show parameter 2 and come before Theta with parameter 1, so the rows are not
  // sorted by number.
  EXPECT_EQ(lines[6].substr(0, 27), "    Occ_C2       2        O");
  EXPECT_EQ(lines[7].substr(0, 27), "    Occ_O1       2        O");
  EXPECT_EQ(lines[8], " ");
  EXPECT_EQ(lines[9].substr(0, 18), "    Theta_Orien  1");  // cut at column 16
  EXPECT_EQ(lines[10].substr(0, 18), "    Th_L_        1");  // the T row carries Th_L_
  EXPECT_EQ(lines[11].substr(0, 18), "    Th_T_        2");  // the L row carries Th_T_
  // The heading prints Relation_Count, which only the equal line raised. The TLS codes set by hand
  // did not raise it, though more than one relation row follows.
  EXPECT_EQ(lines[13], " => Constraints relations:     1");
  EXPECT_EQ(lines[17], std::string(9, ' ') + "  1" + std::string(8, ' ') + "Occ_C2" + "    Occ_O1" + "  " + "  1.0000");
  // later fields overwrite from their columns: Theta_Orient is cut by the father at 31, that by the factor at 39
  EXPECT_EQ(lines[18], std::string(9, ' ') + "  2" + std::string(8, ' ') + "Theta_Orie" + "Theta_Mo" + "  1.0000");
  EXPECT_EQ(lines[19], std::string(9, ' ') + "  3" + std::string(8, ' ') + "Th_L_     " + "Theta_Mo" + "  1.0000");
}

// After a failing equal line the reading goes on; its error stays until a
// later instruction line clears it.
TEST(MoleculeInstructions, AnEqualLineErrorStaysUntilALaterLineClearsIt) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;  // empty: no error at the end
  };
  // In the first case the vary line clears the error, in the second nothing comes after it, and in
  // the third the later equal line leaves its own message.
  const Case cases[] = {
      {{"equa X_C1", "vary Occ_O1"}, ""},
      {{"vary Occ_O1", "equa X_C1"}, "EQUAL keyword needs two labels: X_C1"},
      {{"equa X_C1", "vary Occ_O1", "equa Y_C1"}, "EQUAL keyword needs two labels: Y_C1"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(10);
    Mol x;
    x.read(k.lines);
    EXPECT_EQ(Parser_Error_Flag, !k.message.empty()) << k.lines.front();
    if (!k.message.empty()) {
      EXPECT_EQ(parser_message(), k.message);
    }
    // Each case has one vary line with one occupancy, and a failing equal line adds no parameter.
    EXPECT_EQ(Num_Refinable, 1) << "the vary line is read";
  }
}

}  // namespace korv_refinement_codes_molecules_test

}  // namespace korv
