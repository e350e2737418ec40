/*
 * Checks the instruction reader, the code setter and the equal lines on a small crystal built in
 * memory, along with writing values back and listing the parameters. The parameter list, error
 * flag and relation count are shared by the whole program, so a test resets them before it builds
 * a new crystal. Most expectations are parameter numbers, which depend on the order of the lines
 * read and on the renumbering after a removal.
 */
#include "korv_refinement_codes_molcrys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_refinement_codes_molcrys_test {

using test::file_lines;
using test::parser_message;
using test::reset_refinement_codes;

Molecule_Type molecule_of(const std::vector<const char*>& labels) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int>(labels.size()));
  m.coord_type = "F";
  for (int a = 1; a <= m.atom_count; ++a) {
    m.atom_label(a) = fixed_text(labels[static_cast<size_t>(a - 1)], 20);
    // Gives each coordinate of a molecule its own value: atom 2 has 0.23, 0.26 and 0.29.
    for (int i = 1; i <= 3; ++i) m.coords(i, a) = 0.1f * a + 0.03f * i;
    m.occ(a) = 1.0f;
    m.biso(a) = 2.0f;
  }
  return m;
}

// Free atom O1; molecule 1 (C1, C2); with two, molecule 2 (C1, N1).
struct Crystal {
  // With two molecules the global numbers are O1 = 1, C1 = 2, C2 = 3, then C1 = 4 and N1 = 5 in
  // molecule 2. The owner checks rest on this order.
  Molecular_Crystal_Type c;
  // At least one molecule is needed, since the first is filled without a test.
  explicit Crystal(int molecules = 1) {
    c.space_group = test::space_group("P 1");
    c.free_atom_count = 1;
    c.free_atoms.resize(1);
    c.free_atoms(1).label = fixed_text("O1", 20);
    c.free_atoms(1).x = Vec3f{{0.1f, 0.2f, 0.3f}};
    c.free_atoms(1).occ = 1.0f;
    c.molecule_count = molecules;
    c.molecules.resize(molecules);
    c.molecules(1) = molecule_of({"C1", "C2"});
    if (molecules >= 2) c.molecules(2) = molecule_of({"C1", "N1"});
    for (int m = 1; m <= molecules; ++m) {
      c.molecules(m).centre = Vec3f{{0.5f, 0.5f * m, 0.25f}};
      c.molecules(m).angles = Vec3f{{10.0f * m, 20.0f, 30.0f}};
    }
  }
  // Codes stay in c between calls, so a second read builds on the first.
  void read(const std::vector<std::string>& lines) {
    const File_Lines_Type f = file_lines(lines);
    Read_MolCrys_Instructions(f, 1, f.nlines, c);
  }
  Molecule_Type& mol(int m) { return c.molecules(m); }
};

std::string name(int k) { return std::string(trimmed(Param_Name(k))); }

TEST(MolCrysInstructions, OwnersAndRemovalAcrossTheCrystal) {
  reset_refinement_codes(4);
  Crystal x;
  // The two occupancies take 1 and 2, the centre 3 to 5. Atoms own parameters by global number, C1
  // being 2 after the free atom, and the centre by the negative molecule number.
  x.read({"vary MOL occ", "vary MOL1 cent"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(name(1), "Occ_C1");
  EXPECT_EQ(Param_Owner(1), 2);
  EXPECT_EQ(Param_Owner(2), 3);
  EXPECT_EQ(name(3), "Xc_entre_Mol1");
  EXPECT_EQ(Param_Owner(5), -1);
  // Removing parameter 1 moves the others down by one: the occupancy of C2 goes from 2 to 1 and
  // the centre from 3, 4, 5 to 2, 3, 4.
  x.read({"fix MOL1 Occ_C1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(x.mol(1).occ_code(1), 0);
  EXPECT_EQ(x.mol(1).occ_code(2), 1);
  EXPECT_EQ(x.mol(1).centre_code, (Vec3i{{2, 3, 4}}));
  EXPECT_EQ(Num_Refinable, 4);
}

TEST(MolCrysInstructions, TargetsOfTheSelector) {
  reset_refinement_codes(4);
  Crystal x(2);
  // Molecule 2 takes 1 to 6 and O1 takes 7 to 9. The third line finds the C1 of molecule 2 already
  // coded and adds nothing; MOLA counts as every molecule and adds the tenth.
  x.read({"vary MOL2 xyz", "vary atoms xyz", "vary MOL X_C1", "vary MOLA B_C2"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(name(1), "X_C1");
  EXPECT_EQ(Param_Owner(1), 4);  // global number of C1 of molecule 2
  EXPECT_EQ(name(6), "Z_N1");
  EXPECT_EQ(name(7), "X_O1");
  EXPECT_EQ(x.mol(1).coords_code(1, 1), 0);  // C1 of the second molecule was meant and is coded
  EXPECT_EQ(name(10), "B_C2");
  EXPECT_EQ(Num_Refinable, 10);
}

TEST(MolCrysInstructions, CentreAndOrientationNames) {
  reset_refinement_codes(4);
  Crystal x(2);
  // The second line adds nothing, as the centres are already coded. After the fix the same words
  // create parameters anew, now with the short names, since one component is asked for in all
  // molecules; Theta then becomes number 3.
  x.read({"vary MOL cent", "vary MOL Xc_C1", "fix MOL cent", "vary MOL Xc_C1", "vary MOL2 Theta_C1 0 180"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(name(1), "Xc_Mol1");
  EXPECT_EQ(name(2), "Xc_Mol2");
  EXPECT_EQ(Param_Owner(2), -2);
  EXPECT_EQ(name(3), "Theta_Orient_Mol2");
  // The first index picks the upper limit, the second the parameter.
  EXPECT_EQ(Param_Bounds(2, 3), 180.0f);
  reset_refinement_codes(4);
  Crystal y(2);
  // The option word gives the long names, and all three components of molecule 1 come before those
  // of molecule 2.
  y.read({"vary MOL cent"});
  const char* names[] = {"Xc_entre_Mol1", "Yc_entre_Mol1", "Zc_entre_Mol1",
                         "Xc_entre_Mol2", "Yc_entre_Mol2", "Zc_entre_Mol2"};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(name(k), names[k - 1]);
}

TEST(MolCrysCodes, AtomQuantitiesWhateverTheSelectorAndKeysAsGiven) {
  // Free atom O1 is global atom 1; the crystal has two molecules.
  struct Case {
    const char* what;
    int option;
    const char* key;
    int selector;
    int coded;
    // An empty message means that no error is expected.
    const char* message;
  };
  const Case cases[] = {
      {"xyz with a selector beyond the molecules", 1, "var", 5, 3, ""},
      {"all with a selector beyond the molecules", 5, "var", 5, 11, "Molecule number out of range: MOL5"},
      {"occupancy by a key with a trailing blank", 2, "var ", 1, 1, ""},
      {"upper-case key", 2, "VAR", 1, 0, ""},
      {"mixed-case key", 1, "Var", 1, 0, ""},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(4);
    Crystal x(2);
    // nb may be 0 here because it matters for option 0 alone. For option 5 the count of 11 is
    // three coordinates, occupancy, biso and six tensor terms, coded before the missing molecule
    // is reported.
    Set_MolCrys_Codes(k.option, k.key, 1, 0, 0.0f, 1.0f, 0.1f, 0, x.c, k.selector);
    EXPECT_EQ(Num_Refinable, k.coded) << k.what;
    EXPECT_EQ(Parser_Error_Flag, *k.message != '\0') << k.what;
    EXPECT_EQ(parser_message(), k.message) << k.what;
  }
  // "FIX" is no key: the occupancy keeps its code.
  reset_refinement_codes(4);
  Crystal y(2);
  Set_MolCrys_Codes(2, "var", 1, 0, 0.0f, 1.0f, 0.1f, 0, y.c, 1);
  Set_MolCrys_Codes(2, "FIX", 1, 0, 0.0f, 1.0f, 0.1f, 0, y.c, 1);
  EXPECT_EQ(y.c.free_atoms(1).occ_code, 1);
  Set_MolCrys_Codes(2, "fix", 1, 0, 0.0f, 1.0f, 0.1f, 0, y.c, 1);
  EXPECT_EQ(y.c.free_atoms(1).occ_code, 0);
}

TEST(MolCrysInstructions, MoleculesBeyondNinetyNineAreWrittenAsStars) {
  reset_refinement_codes(4);
  Crystal x;
  x.c.molecule_count = 100;
  // One hundred molecules are the smallest number that passes the two-digit limit of the name.
  x.c.molecules.resize(100);
  for (int m = 1; m <= 100; ++m) x.c.molecules(m) = molecule_of({"C1"});
  x.read({"vary MOL100 orie"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(name(1), "Theta_Orient_Mol**");  // a field of two characters
  // One above the last molecule: the range check refuses it, whereas 100 was accepted.
  x.read({"vary MOL101 cent"});
  EXPECT_EQ(parser_message(), "Molecule number out of range: MOL101");
}

TEST(MolCrysInstructions, Errors) {
  struct Case {
    std::string line;
    std::string message;
    // The number of parameters left after the error, which shows whether anything was coded before
    // it.
    int coded;
  };
  // In "vary xyz C1" the word xyz is used up as the target, leaving a label that no free atom has.
  // "vary atoms O1" names neither an option nor a parameter, and "vary MOL1 bani" asks for a
  // tensor that molecule atoms lack.
  const Case cases[] = {
      {"vary atoms all O1", "Option Not defined", 11},  // the atom's parameters first
      {"vary xyz C1", " Atom label not found for C1", 0},
      {"vary atoms O1", "Option Not defined", 0},
      {"vary MOL1 bani", "Option Not defined", 0},
      {"vary MOL1 Th_L_C1", "Code-name not found for Th_L_C1", 0},
      {"vary MOL1 1 2 3 4 5", "Only numbers in 1 2 3 4 5", 0},
      {"vary MOL3 occ", "Molecule number out of range: MOL3", 0},
      {"vary MOL-2 Occ_C1", " Atom label not found for Occ_C1", 0},  // a selector below -1 holds no atom
  };
  for (const Case& k : cases) {
    reset_refinement_codes(4);
    Crystal x(2);
    x.read({k.line});
    EXPECT_TRUE(Parser_Error_Flag) << k.line;
    EXPECT_EQ(parser_message(), k.message) << k.line;
    EXPECT_EQ(Num_Refinable, k.coded) << k.line;
  }
}

TEST(MolCrysEqual, MoleculeNumbersAndFreeAtoms) {
  reset_refinement_codes(4);
  Crystal x(2);
  // Molecule 1 holds codes 1 to 3. The bare MOL reaches both molecules, but the first is the
  // father itself, so a single relation is counted.
  x.read({"vary MOL1 cent", "equa Xc_MOL1 Xc_MOL 0.5"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(x.mol(2).centre_code(1), 1);
  EXPECT_EQ(x.mol(2).centre_mult(1), 0.5f);
  EXPECT_EQ(x.mol(1).centre_mult(1), 1.0f);  // the father itself is left alone
  EXPECT_EQ(Relation_Count, 1);
  // The angles of molecule 2 get 4, 5 and 6. Tying Phi to Theta releases 5, the third angle moves
  // from 6 to 5, and five parameters remain.
  x.read({"vary MOL2 orie", "equa Theta_MOL2 Phi_MOL2 -1"});
  EXPECT_EQ(x.mol(2).angles_code(2), x.mol(2).angles_code(1));
  EXPECT_EQ(x.mol(2).angles_mult(2), -1.0f);
  EXPECT_EQ(Num_Refinable, 5);
  // The tensor of O1 takes 6 to 11, so B11 is 6. C2 is not a free atom and is found in molecule 1;
  // a father and a tied parameter may be of different kinds.
  x.read({"vary atoms bani", "equa B11_O1 Occ_C2"});
  EXPECT_EQ(x.mol(1).occ_code(2), 6);
  // Each line fails at its father, the first word: no molecule in the name, an unknown label, a
  // tensor term of a molecule atom, a code name that is not accepted, and a molecule beyond the
  // two present.
  const std::pair<const char*, const char*> failures[] = {
      {"Xc_C1 Yc_C1", "Option no valid"},
      {"X_Q1 X_C1", "Incompatible option for parameter name: X_Q1"},
      {"B11_C1 X_O1", "Option no valid"},
      {"Th_T_O1 X_O1", "Code-name not found for parameter name: Th_T_O1"},
      {"Xc_MOL7 X_O1", "Molecule number out of range in Xc_MOL7"},
  };
  for (const auto& [line, message] : failures) {
    Read_MolCrys_Equal(line, x.c);
    EXPECT_TRUE(Parser_Error_Flag) << line;
    EXPECT_EQ(parser_message(), message);
  }
}

// Bns_ of a free atom: all six terms take the father atom's codes (0 where
// the father keeps a term fixed) and the one factor, six relations each time;
// read again, nothing is released and only the factor changes.
TEST(MolCrysEqual, BnsTiesAllSixTermsOfAFreeAtom) {
  reset_refinement_codes(4);
  Crystal x;
  x.c.free_atom_count = 2;
  x.c.free_atoms.resize(2);
  for (int k = 1; k <= 2; ++k) {
    x.c.free_atoms(k).label = fixed_text(k == 1 ? "O1" : "O2", 20);
    x.c.free_atoms(k).occ = 1.0f;
  }
  x.read({"vary atoms bani"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  // O1 holds 1 to 6 and O2 holds 7 to 12, which the next loop confirms term by term.
  ASSERT_EQ(Num_Refinable, 12);
  for (int t = 1; t <= 6; ++t) {
    ASSERT_EQ(x.c.free_atoms(1).u_code(t), t);
    ASSERT_EQ(x.c.free_atoms(2).u_code(t), 6 + t);
  }
  // Clearing the codes by hand does not touch the parameter list, which still counts 12.
  for (int t = 3; t <= 6; ++t) x.c.free_atoms(1).u_code(t) = 0;  // the father refines B11, B22
  const int father[] = {1, 2, 0, 0, 0, 0};
  const float factors[] = {2.0f, 3.0f};
  for (int pass = 0; pass < 2; ++pass) {
    // B11_O1 serves to pick the father atom; all six of its terms are copied. Each release shifts
    // the remaining codes of O2 down, so term 2 is released as 7 just as term 1 was.
    Read_MolCrys_Equal(pass == 0 ? "B11_O1 Bns_O2 2" : "B11_O1 Bns_O2 3", x.c);
    ASSERT_FALSE(Parser_Error_Flag) << parser_message();
    EXPECT_EQ(Num_Refinable, 6);  // the six codes of O2 released once
    for (int t = 1; t <= 6; ++t) {
      EXPECT_EQ(x.c.free_atoms(2).u_code(t), father[t - 1]) << pass << " " << t;
      EXPECT_EQ(x.c.free_atoms(2).u_mult(t), factors[pass]) << pass << " " << t;
      EXPECT_EQ(x.c.free_atoms(1).u_code(t), father[t - 1]) << pass << " " << t;
    }
    // Relations add up over the passes, 6 and then 12, even though the second changes nothing but
    // the factor.
    EXPECT_EQ(Relation_Count, 6 * (pass + 1));
  }
}

TEST(StateVectorToMolCrys, FreeAtomsThenMolecules) {
  reset_refinement_codes(4);
  Crystal x(2);
  // X_O1 becomes parameter 1, and the second centre components of molecules 1 and 2 become 2 and
  // 3.
  x.read({"vary atoms X_O1", "vary MOL Yc_C1"});
  ASSERT_EQ(Num_Refinable, 3);
  Param_Value(1) = 0.4f;
  // A deviation is set on purpose, so that the check after the transfer can tell whether it was
  // copied.
  Param_Sigma(1) = 0.002f;
  Param_Value(2) = 0.6f;
  Param_Value(3) = 0.7f;
  ASSERT_EQ(x.c.free_atoms(1).x_std(1), 0.0f);
  State_Vector_To_MolCrys(x.c, 'V');
  ASSERT_FALSE(Parser_Error_Flag);
  EXPECT_FLOAT_EQ(x.c.free_atoms(1).x(1), 0.4f);
  // No standard deviation is written: the one the atom held stays.
  EXPECT_FLOAT_EQ(x.c.free_atoms(1).x_std(1), 0.0f);
  EXPECT_FLOAT_EQ(x.mol(1).centre(2), 0.6f);
  EXPECT_FLOAT_EQ(x.mol(2).centre(2), 0.7f);
}

TEST(MolCrysRefinableCodes, Layout) {
  reset_refinement_codes(4);
  Crystal x;
  // With nothing refined the listing writes no line at all.
  EXPECT_TRUE(test::unit_lines(46, [&](int u) { Write_MolCrys_Refinable_Codes(x.c, u); }).empty());
  // The components are coded in the order given: Yc is parameter 1 and Phi parameter 2.
  x.read({"vary MOL1 Yc_C1 Phi_C1"});
  const std::vector<std::string> lines = test::unit_lines(46, [&](int u) { Write_MolCrys_Refinable_Codes(x.c, u); });
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], " =>  Refinable Parameters:     2");
  EXPECT_EQ(lines[5], " ");  // the molecule's line before its own parameters
  EXPECT_EQ(lines[6].substr(0, 18), "    Yc_entre     1");
  EXPECT_EQ(lines[7].substr(0, 18), "    Phi_Orient   2");
  // a T and an L component coded by hand: the T row carries Th_L_, the L row Th_T_
  x.mol(1).tls_t_code(1) = 1;
  x.mol(1).tls_t_mult(1) = 1.0f;
  x.mol(1).tls_l_code(2) = 2;
  x.mol(1).tls_l_mult(2) = 1.0f;
  const std::vector<std::string> tl = test::unit_lines(46, [&](int u) { Write_MolCrys_Refinable_Codes(x.c, u); });
  ASSERT_EQ(tl.size(), 10u);
  EXPECT_EQ(tl[8].substr(0, 18), "    Th_L_        1");
  EXPECT_EQ(tl[9].substr(0, 18), "    Th_T_        2");
}

// After a failing equal line the reading goes on; its error stays until a
// later instruction line clears it.
TEST(MolCrysInstructions, AnEqualLineErrorStaysUntilALaterLineClearsIt) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;  // empty: no error at the end
  };
  // A single label makes an equal line fail. In the first case the vary line clears that error, in
  // the second the error comes last and stays, and in the third the later failure leaves its own
  // message.
  const Case cases[] = {
      {{"equa X_O1", "vary atoms Occ_O1"}, ""},
      {{"vary atoms Occ_O1", "equa X_O1"}, "EQUAL keyword needs two labels: X_O1"},
      {{"equa X_O1", "vary atoms Occ_O1", "equa Y_O1"}, "EQUAL keyword needs two labels: Y_O1"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(10);
    Crystal x;
    x.read(k.lines);
    EXPECT_EQ(Parser_Error_Flag, !k.message.empty()) << k.lines.front();
    if (!k.message.empty()) {
      EXPECT_EQ(parser_message(), k.message);
    }
    // The one parameter is the occupancy of O1: a failed equal line before or after it neither
    // stops the vary line nor removes its code.
    EXPECT_EQ(Num_Refinable, 1) << "the vary line is read";
  }
}

}  // namespace korv_refinement_codes_molcrys_test

}  // namespace korv
