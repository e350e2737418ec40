/*
 * Feeds fix, vary and equal lines to the reader and checks the codes and multipliers left on the
 * atoms, the parameter table and the error text. The pure helpers that cut lines and recognise
 * words are tested first, then whole lines through Read_Refinement_Instructions, then the setter
 * and the equal reader called directly. Atoms belong to a local Crystal or Pair, but the
 * numbering, bounds, relation count and error flag are global and outlive them. Tests that count
 * parameters therefore call reset_refinement_codes before they read anything. Codes count from 1
 * in the order parameters are first varied, and 0 means not refined.
 */
#include "korv_refinement_codes_atoms.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_refinement_codes_atoms_test {

using test::atoms_at;
using test::file_lines;
using test::parser_message;
using test::reset_refinement_codes;

// Hands Split_Atom_Line a five-slot array and returns the stored pieces without their blank
// padding. The count passes through count uncapped, so a caller can tell that pieces were dropped;
// the loop itself must stop at 5 to stay inside the array.
std::vector<std::string> split(const std::string& line, int* count = nullptr) {
  Array1<std::string> pieces(5, "");
  int n = 0;
  Split_Atom_Line(line, n, pieces);
  if (count) *count = n;
  std::vector<std::string> out;
  for (int i = 1; i <= std::min(n, 5); ++i) out.emplace_back(trimmed(pieces(i)));
  return out;
}

TEST(SplitAtomLine, PiecesStartAtWholeOptionWords) {
  struct Case {
    std::string line;
    std::vector<std::string> pieces;
  };
  // A cut needs a key standing as a whole word, so "Fe1 XYZ O1 All" gives three pieces in their
  // own letter case while "Tall" and "call" stay whole. An empty line still counts as one empty
  // piece, not zero.
  const Case cases[] = {
      {"xyz Fe1 O2 occ Fe1", {"xyz Fe1 O2", "occ Fe1"}},
      {"Fe1 O2 xyz", {"Fe1 O2", "xyz"}},
      {"biso Fe1", {"biso Fe1"}},              // "BIS " is not in "BISO"
      {"xyz Fe1 biso O2", {"xyz Fe1 biso O2"}},
      {"xyz Fe1 occ O2", {"xyz Fe1", "occ O2"}},
      {"xyz Fe1 xyz O2", {"xyz Fe1 xyz O2"}},  // only the first occurrence of a key
      {"Fe1 xyz", {"Fe1", "xyz"}},
      {"Fe1 XYZ O1 All", {"Fe1", "XYZ O1", "All"}},
      {"call Fe1", {"call Fe1"}},              // a key inside a word does not cut
      {"xyz Tall", {"xyz Tall"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    int n = 0;
    EXPECT_EQ(split(c.line, &n), c.pieces) << c.line;
    EXPECT_EQ(n, static_cast<int>(c.pieces.size())) << c.line;
  }
}

TEST(SplitAtomLine, CountsPiecesBeyondTheArrayWithoutWritingThere) {
  int n = 0;
  // Five keys follow a leading label, so the line gives six pieces: Fe1, xyz O1, occ O2, all O3,
  // cen O4, ori O5. The last is counted but not stored, and p[4], counted from zero, is the fifth.
  const std::vector<std::string> p = split("Fe1 xyz O1 occ O2 all O3 cen O4 ori O5", &n);
  EXPECT_EQ(n, 6);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[4], "cen O4");
}

TEST(AtomCodeNames, OptionNumbersAndCodeNames) {
  // Just four characters decide: "bisox" still reads as biso, while "xyzO" is no option because
  // the fourth character of xyz has to be a blank.
  const std::pair<const char*, int> options[] = {{"xyz Fe1", 1}, {"OCC ", 2}, {"bisox", 3}, {"bani", 4}, {"all", 5},
                                                 {"cent", 6},    {"orie", 7}, {"ther", 8},  {"xyzO", 0}, {"Fe1", 0}};
  for (const auto& [piece, n] : options) EXPECT_EQ(Atom_Option_Number(piece), n) << piece;
  struct Name {
    const char* word;
    int number;
    const char* label;
  };
  // The first underscore ends the code name. X_Fe_1 thus keeps the label Fe_1, whereas Fe_1 alone
  // offers "Fe" and Th_L_Fe1 offers "Th" as a code name, both unknown.
  const Name names[] = {{"X_Fe1", 1, "Fe1"},  {"occ_fe1", 5, "fe1"},  {"B23_O1", 11, "O1"}, {"Bns_O1", 12, "O1"},
                        {"Th_L_Fe1", -1, ""}, {"Fe1", 0, "Fe1"},     {"X_Fe_1", 1, "Fe_1"}, {"Fe_1", -1, ""},
                        {"Theta_M1", 16, "M1"}, {"Chi_M1", 18, "M1"}};
  for (const Name& c : names) {
    std::string label;
    EXPECT_EQ(Atom_Code_Name_Number(c.word, label), c.number) << c.word;
    // For an unknown code name the label is left unchecked, so the empty labels in those rows are
    // only fillers.
    if (c.number >= 0) {
      EXPECT_EQ(label, c.label) << c.word;
    }
  }
}

// P4/mmm: Fe1 on 4j (x,x,0), O1 on 8s? no: a general position, O2 at 1a.
struct Crystal {
  Space_Group_Type g = test::space_group("P 4/m m m");
  // Tests address these atoms by position from 1: Fe1 is 1, O1 is 2, O2 is 3, Oxygen is 4 and
  // Oxygen12 is 5. The last two share their first six characters, which the label tests rely on;
  // reordering the list would break the expected codes.
  Atom_List_Type atoms = atoms_at({{"Fe1", {{0.2f, 0.2f, 0.0f}}},
                                   {"O1", {{0.11f, 0.23f, 0.37f}}},
                                   {"O2", {{0.0f, 0.0f, 0.0f}}},
                                   {"Oxygen", {{0.31f, 0.17f, 0.29f}}},
                                   {"Oxygen12", {{0.13f, 0.41f, 0.07f}}}});
  // Reads the given lines from first to last. Codes stay on atoms between calls, so a later read
  // sees what an earlier one varied.
  void read(const std::vector<std::string>& lines) {
    const File_Lines_Type f = file_lines(lines);
    Read_Refinement_Instructions(f, 1, f.nlines, atoms, g);
  }
  const Atom_Type& at(int k) const { return atoms.atom(k); }
};

// Name of parameter k, counted from 1, without padding so that it compares equal to a plain
// literal.
std::string name(int k) { return std::string(trimmed(Param_Name(k))); }

TEST(ReadRefinementInstructions, VaryXyzOnASpecialPositionTiesAndFixes) {
  reset_refinement_codes(10);
  Crystal c;
  c.read({"vary xyz Fe1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(Num_Refinable, 1);
  EXPECT_EQ(name(1), "X_Fe1");
  EXPECT_FLOAT_EQ(Param_Value(1), 0.2f);
  // In (x,x,0) y follows x, so both carry code 1 and just one parameter is counted; z is held by
  // symmetry and has code and multiplier 0.
  EXPECT_EQ(c.at(1).x_code, (Vec3i{{1, 1, 0}}));
  EXPECT_EQ(c.at(1).x_mult, (Vec3f{{1, 1, 0}}));
  c.read({"vary xyz Fe1", "vary X_Fe1 Y_Fe1"});  // nothing new
  EXPECT_EQ(Num_Refinable, 1);
  // Occ_O1 takes code 2 first. Releasing code 1 then closes the gap: the codes above it drop by
  // one and the table entry moves down with them, so the count goes 1, 2, 1.
  c.read({"vary occ O1", "fix X_Fe1"});
  EXPECT_EQ(c.at(1).x_code, Vec3i{});  // x and y released together
  EXPECT_EQ(c.at(1).x_mult, Vec3f{});
  EXPECT_EQ(Num_Refinable, 1);
  EXPECT_EQ(c.at(2).occ_code, 1);  // lowered from 2
  EXPECT_EQ(name(1), "Occ_O1");
}

TEST(ReadRefinementInstructions, VaryAllWithNumbersCodesEveryParameterWithBounds) {
  // The argument 0 must not limit the table here: 43 parameters are expected below.
  reset_refinement_codes(0);
  Crystal c;
  // Numbers with no label before them apply to every atom: lower bound 0, upper bound 1, step
  // 0.01.
  c.read({"vary all 0 1 0.01"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  // Fe1 (x,x,0) 4j, site mmm.2? : x, occ, B, U11=U22, U33, U12 -> 6
  // O1 general: 3 + 2 + 6 = 11; O2 at 1a (4/mmm): occ, B, U11=U22, U33 -> 4
  // Oxygen, Oxygen12 general: 11 each
  EXPECT_EQ(Num_Refinable, 6 + 11 + 4 + 11 + 11);
  for (int k = 1; k <= Num_Refinable; ++k) {
    EXPECT_EQ(Param_Bounds(1, k), 0.0f);
    EXPECT_EQ(Param_Bounds(2, k), 1.0f);
    // The first index of Param_Bounds picks lower bound, upper bound or step. 0 and 1 are exact as
    // floats and are compared exactly; 0.01 is not, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(Param_Bounds(3, k), 0.01f);
  }
  EXPECT_EQ(name(1), "X_Fe1");
  EXPECT_EQ(name(2), "Occ_Fe1");
  EXPECT_EQ(name(3), "B_Fe1");
  EXPECT_EQ(name(4), "B11_Fe1");
  // Fe1 uses 1 for x, 2 for occupancy, 3 for B, 4 for U11 and U22 together, 5 for U33 and 6 for
  // U12. That is why O1 starts at 7.
  EXPECT_EQ(c.at(1).u_code(2), 4);  // U22 = U11 on the fourfold-related site
  EXPECT_EQ(name(7), "X_O1");
  EXPECT_EQ(Param_Owner(7), 2);
  // O2 sits at the origin, where symmetry leaves no free coordinate, so even "all" gives it no
  // position code.
  EXPECT_EQ(c.at(3).x_code, Vec3i{});
}

// A named tensor term is coded with the terms its site ties to it and no
// other.  Site rules (International Tables A, anisotropic displacement
// tensors): 1 (P 1) none; m.2m at (x,x,0) of P4/mmm U11=U22, U13=U23=0;
// .3m at (x,x,x) of Pm-3m U11=U22=U33, U12=U13=U23.
TEST(ReadRefinementInstructions, ASingleTensorTermCodesOnlyItselfAndItsTiedTerms) {
  struct Case {
    const char* group;
    Vec3f x;
    std::vector<std::string> lines;
    // Terms are stored in the order 11, 22, 33, 12, 13, 23. Varying B23 and then B12 therefore
    // puts 1 in the sixth place and 2 in the fourth.
    Vec<int, 6> codes;
    std::vector<std::string> names;
  };
  // A tied group is named after the term written on the line, so B22_A names the parameter shared
  // with U11. A term the site forces to zero, such as B13 at (x,x,0), adds no parameter and is no
  // error, and repeating B13_A finds its code already there.
  const Case cases[] = {
      {"P 1", {{0.1f, 0.2f, 0.3f}}, {"vary B11_A", "vary B22_A"}, {{1, 2, 0, 0, 0, 0}}, {"B11_A", "B22_A"}},
      {"P 1", {{0.1f, 0.2f, 0.3f}}, {"vary B23_A B12_A"}, {{0, 0, 0, 2, 0, 1}}, {"B23_A", "B12_A"}},
      {"P 4/m m m", {{0.2f, 0.2f, 0.0f}}, {"vary B11_A", "vary B33_A"}, {{1, 1, 2, 0, 0, 0}}, {"B11_A", "B33_A"}},
      {"P 4/m m m", {{0.2f, 0.2f, 0.0f}}, {"vary B22_A"}, {{1, 1, 0, 0, 0, 0}}, {"B22_A"}},
      {"P 4/m m m", {{0.2f, 0.2f, 0.0f}}, {"vary B13_A"}, {{0, 0, 0, 0, 0, 0}}, {}},
      {"P m -3 m", {{0.2f, 0.2f, 0.2f}}, {"vary B13_A", "vary B13_A"}, {{0, 0, 0, 1, 1, 1}}, {"B13_A"}},
      {"P m -3 m", {{0.2f, 0.2f, 0.2f}}, {"vary B12_A", "vary B33_A"}, {{2, 2, 2, 1, 1, 1}}, {"B12_A", "B33_A"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.group) + " " + k.lines.back());
    reset_refinement_codes(10);
    const Space_Group_Type g = test::space_group(k.group);
    Atom_List_Type atoms = atoms_at({{"A", k.x}});
    const File_Lines_Type f = file_lines(k.lines);
    Read_Refinement_Instructions(f, 1, f.nlines, atoms, g);
    ASSERT_FALSE(Parser_Error_Flag) << parser_message();
    EXPECT_EQ(atoms.atom(1).u_code, k.codes);
    ASSERT_EQ(Num_Refinable, static_cast<int>(k.names.size()));
    for (int j = 1; j <= Num_Refinable; ++j) EXPECT_EQ(name(j), k.names[static_cast<size_t>(j - 1)]);
    // A term without a code must have its multiplier at zero too, whether symmetry forced it or no
    // line named it.
    for (int j = 1; j <= 6; ++j)
      if (k.codes(j) == 0) {
        EXPECT_EQ(atoms.atom(1).u_mult(j), 0.0f) << j;
      }
  }
}

TEST(ReadRefinementInstructions, AllWithLabelsGoesAtomByAtomInOrder) {
  reset_refinement_codes(30);
  Crystal c;
  // Each atom is finished before the next begins: O1 takes codes 1 to 11, so X_Oxygen is 12, and
  // two general atoms make 22. The mixed tensor terms come after the three diagonal ones.
  c.read({"vary all O1 Oxygen"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  const char* expected[] = {"X_O1",     "Y_O1",     "Z_O1",     "Occ_O1",   "B_O1",     "B11_O1",
                            "B22_O1",   "B33_O1",   "B12_O1",   "B13_O1",   "B23_O1",   "X_Oxygen"};
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(name(k), expected[k - 1]);
  EXPECT_EQ(Num_Refinable, 22);
}

TEST(ReadRefinementInstructions, NumbersAfterALabelAreBoundsStepAndCondition) {
  reset_refinement_codes(10);
  Crystal c;
  // Occ_Fe1 has one number, which becomes both bounds with step 0. B_O1 has five: bounds 0.1 and
  // 2.0, step 0.05, condition 3, and the fifth, 9, is ignored without an error.
  c.read({"vary Occ_Fe1 0.5 B_O1 0.1 2.0 0.05 3 9"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(name(1), "Occ_Fe1");
  EXPECT_EQ(Param_Bounds(1, 1), 0.5f);
  EXPECT_EQ(Param_Bounds(2, 1), 0.5f);
  EXPECT_EQ(Param_Bounds(3, 1), 0.0f);
  EXPECT_EQ(name(2), "B_O1");
  EXPECT_FLOAT_EQ(Param_Bounds(1, 2), 0.1f);
  EXPECT_FLOAT_EQ(Param_Bounds(2, 2), 2.0f);
  EXPECT_FLOAT_EQ(Param_Bounds(3, 2), 0.05f);
  EXPECT_EQ(Param_Condition(2), 3);
  // The value is not one of the numbers written after B_O1; it lies between the bounds 0.1 and
  // 2.0.
  EXPECT_FLOAT_EQ(Param_Value(2), 0.5f);
}

// Labels are addressed by their first six characters, in any case: X_Oxygen12
// names the atom Oxygen, and an atom labelled Oxygen1 cannot be named.
TEST(ReadRefinementInstructions, LabelsAreAddressedByTheirFirstSixCharacters) {
  reset_refinement_codes(10);
  Crystal c;
  // The word is cut to "Oxygen" but the atom label is compared whole, so both spellings reach atom
  // 4. Its x, occupancy and B take codes 1, 2 and 3.
  c.read({"vary X_Oxygen12 occ_oxygen", "vary biso Oxygen12"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(c.at(4).x_code(1), 1);  // Oxygen, not Oxygen12
  EXPECT_EQ(c.at(5).x_code(1), 0);
  EXPECT_EQ(c.at(4).occ_code, 2);
  EXPECT_EQ(c.at(4).biso_code, 3);
  EXPECT_EQ(c.at(5).biso_code, 0);
  Crystal d;
  // Here the cut word "Oxygen" meets an atom labelled "Oxygen1", and the whole comparison fails.
  d.atoms = atoms_at({{"O1", {{0.11f, 0.23f, 0.37f}}}, {"Oxygen1", {{0.31f, 0.17f, 0.29f}}}});
  d.read({"vary X_Oxygen1"});
  EXPECT_TRUE(Parser_Error_Flag);
  // The message opens with a blank and quotes the word as written, not the six characters that
  // were searched for.
  EXPECT_EQ(parser_message(), " Atom label not found for X_Oxygen1");
  d.read({"vary occ Oxygen1"});
  EXPECT_TRUE(Parser_Error_Flag);
  EXPECT_EQ(parser_message(), " Atom label not found for Oxygen1");
  EXPECT_EQ(d.at(2).occ_code, 0);
}

TEST(ReadRefinementInstructions, AnOptionWordOutranksTheCodeName) {
  reset_refinement_codes(10);
  Crystal c;
  // The word supplies only its label O1; the option xyz decides what is varied, so three
  // coordinates are coded and the occupancy is not.
  c.read({"vary xyz Occ_O1"});
  EXPECT_EQ(c.at(2).x_code, (Vec3i{{1, 2, 3}}));
  EXPECT_EQ(c.at(2).occ_code, 0);
}

TEST(ReadRefinementInstructions, ErrorsOfFixAndVaryLines) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Messages are matched letter by letter, and fix and vary word the same refusal differently. Xc
  // is a known code name but not one for atoms, so it fails later than the unknown "Fe". Five
  // numbers with no label are refused, although three were accepted after "all" above. The last
  // line cuts into six pieces, one more than the five allowed.
  const Case cases[] = {
      {"fix", "Option not defined"},
      {"vary Xc_Fe1", "Option Not defined by this type of variables"},
      {"fix Xc_Fe1", "Option not defined for this type of variable"},
      {"vary Fe_1", "Code-name not found for Fe_1"},
      {"vary Th_L_Fe1", "Code-name not found for Th_L_Fe1"},
      {"vary occ Cu1 0.1", " Atom label not found for Cu1 0.1"},
      {"vary occ 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
      {"vary Fe1 xyz occ O2 all O3 cen O4 ori O5", "Too many option words in Fe1 xyz occ O2 all O3 cen O4 ori O5"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(10);
    Crystal c;
    // A valid line follows the faulty one, so a code on O2 would show that the reader had carried
    // on after the error.
    c.read({k.line, "vary B_O2"});
    EXPECT_TRUE(Parser_Error_Flag) << k.line;
    EXPECT_EQ(parser_message(), k.message) << k.line;
    EXPECT_EQ(c.at(3).biso_code, 0) << "the reading ends at " << k.line;
  }
}

TEST(ReadRefinementInstructions, MoreThanThirtyWordsInAPieceIsAnError) {
  reset_refinement_codes(10);
  Crystal c;
  std::string line = "vary B_O1";
  // With B_O1 this makes 31 words, one above the limit. The line is 9 + 30 * 4 = 129 characters
  // long, so it still fits in the 132 that are read and no word is lost before the count.
  for (int i = 0; i < 30; ++i) line += " 0.1";
  c.read({line});
  EXPECT_TRUE(Parser_Error_Flag);
  // rfind with position 0 tests only how the message begins, so the tail of the quoted piece is
  // left open.
  EXPECT_EQ(parser_message().rfind("Too many words in B_O1 0.1", 0), 0u) << parser_message();
}

TEST(ReadRefinementInstructions, SkippedLinesCommentsAndInstructionWords) {
  reset_refinement_codes(10);
  Crystal c;
  // Four characters pick the instruction: "var " is not "vary", while "fixed" and "fixes" both
  // read as "fixe" and find nothing to release on O1. "varying" counts as vary. The codes end as
  // B_Fe1 1, B_O2 2 and Occ_O2 3; "dequ" and "flat" add neither a code nor an error.
  c.read({"! vary B_O1", "", "var B_O1", "fixed B_O1", "fixes B_O1", "  vary B_Fe1 ! B_O2",
          "varying B_O2", "VARY occ_o2", "dequ X_O1", "flat O1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(c.at(2).biso_code, 0);
  EXPECT_EQ(c.at(1).biso_code, 1);
  EXPECT_EQ(c.at(3).biso_code, 2);
  EXPECT_EQ(c.at(3).occ_code, 3);
  EXPECT_EQ(Num_Refinable, 3);
}

TEST(ReadRefinementInstructions, ASecondCallContinuesTheNumbering) {
  reset_refinement_codes(10);
  Crystal c;
  c.read({"vary B_O1"});
  // No reset comes between the two reads, so numbering resumes from the global count and B_O2 gets
  // 2, not 1.
  c.read({"vary B_O2"});
  EXPECT_EQ(c.at(3).biso_code, 2);
}

// A piece with the option cent, orie or ther ends the reading there, without
// an error: the pieces and lines after it are not read.
TEST(ReadRefinementInstructions, MoleculeOptionsEndTheReadingWithoutError) {
  // "cent", "orientation" and "ther" are not whole option keys and do not cut the line; they count
  // because a piece starts with them. In each line this is the first piece, so the later "occ O1"
  // and "xyz O1" pieces must stay unread.
  for (const char* line : {"vary cent Fe1 occ O1", "fix orientation O1 occ O1", "vary ther xyz O1 occ O1"}) {
    reset_refinement_codes(10);
    Crystal c;
    c.read({"vary B_O2", line, "vary B_Fe1"});
    EXPECT_FALSE(Parser_Error_Flag) << line << ": " << parser_message();
    EXPECT_EQ(c.at(3).biso_code, 1) << line;  // the line before it was read
    EXPECT_EQ(c.at(2).occ_code, 0) << line;
    EXPECT_EQ(c.at(2).x_code(1), 0) << line;
    EXPECT_EQ(c.at(1).biso_code, 0) << line;
    EXPECT_EQ(Num_Refinable, 1) << line;
  }
  Crystal c;
  // The code setter itself still refuses these options.
  Set_Atom_Codes(6, "var", 1, 0, 0, 0, 0, 0, c.atoms, c.g);
  EXPECT_EQ(parser_message(), "Option Not defined by this type of variables");
  Set_Atom_Codes(8, "fix", 1, 0, 0, 0, 0, 0, c.atoms, c.g);
  EXPECT_EQ(parser_message(), "Incompatible information for this type of variable");
}

// The code setter acts on the instruction "fix" or "var" as written, in
// small letters; any other text changes nothing.
TEST(SetAtomCodes, OnlyFixAndVarInstructionsAct) {
  struct Case {
    const char* instruction;
    int entries;
  };
  // The first three characters must be exactly "var", so "vary" acts too, but a capital or a
  // leading blank stops it. entries also serves as the expected code: 1 if O1 was coded, 0 if not.
  const Case cases[] = {{"var", 1}, {"vary", 1}, {"VAR", 0}, {"Var", 0}, {" var", 0}, {"va", 0}, {"", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.instruction);
    reset_refinement_codes(10);
    Crystal c;
    Set_Atom_Codes(2, k.instruction, 2, 0, 0, 1, 0.1f, 0, c.atoms, c.g);
    EXPECT_FALSE(Parser_Error_Flag) << parser_message();
    EXPECT_EQ(Num_Refinable, k.entries);
    EXPECT_EQ(c.at(2).occ_code, k.entries);
  }
  for (const char* fix : {"FIX", "Fix", "fi"}) {
    SCOPED_TRACE(fix);
    reset_refinement_codes(10);
    Crystal c;
    // Something has to be refined first, or a fix that does nothing would look like one that
    // worked. The exact "fix" at the end shows that the same parameter can be released.
    Set_Atom_Codes(2, "var", 2, 0, 0, 1, 0.1f, 0, c.atoms, c.g);
    Set_Atom_Codes(2, fix, 2, 0, 0, 0, 0, 0, c.atoms, c.g);
    EXPECT_EQ(Num_Refinable, 1);
    EXPECT_EQ(c.at(2).occ_code, 1);
    Set_Atom_Codes(2, "fix", 2, 0, 0, 0, 0, 0, c.atoms, c.g);
    EXPECT_EQ(Num_Refinable, 0);
  }
}

// After an equal or restraint line the reading goes on; its error stays
// until a later fix, vary or equal line clears it.
TEST(ReadRefinementInstructions, AnEqualLineErrorStaysUntilALaterLineClearsIt) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;  // empty: no error at the end
  };
  // A later vary clears the error and a later equal line replaces it with its own, but dequ and
  // flat leave it standing.
  const Case cases[] = {
      {{"equal X_O1", "vary B_O1"}, ""},
      {{"vary B_O1", "equal X_O1"}, "EQUAL keyword needs two labels: X_O1"},
      {{"equal X_O1", "dequ X_O1", "flat O1"}, "EQUAL keyword needs two labels: X_O1"},
      {{"equal X_O1", "vary B_O1", "equal Y_O1"}, "EQUAL keyword needs two labels: Y_O1"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(10);
    Crystal c;
    c.read(k.lines);
    EXPECT_EQ(Parser_Error_Flag, !k.message.empty()) << k.lines.front();
    if (!k.message.empty()) {
      EXPECT_EQ(parser_message(), k.message);
    }
    // Where the vary line comes after the failing equal line, its code shows that reading went on;
    // where there is no vary line, B of O1 must stay uncoded.
    const bool varied = std::find(k.lines.begin(), k.lines.end(), "vary B_O1") != k.lines.end();
    EXPECT_EQ(c.at(2).biso_code, varied ? 1 : 0) << k.lines.front();
  }
}

// --------------------------------------------------------------- EQUAL
struct Pair {
  // P 1 has no site symmetry, so no parameter is tied or held by its position and the ties seen
  // below come from equal lines alone.
  Space_Group_Type g = test::space_group("P 1");
  Atom_List_Type atoms = atoms_at({{"Fe1", {{0.1f, 0.2f, 0.3f}}}, {"Fe2", {{0.4f, 0.5f, 0.6f}}}});
  void read(const std::vector<std::string>& lines) {
    const File_Lines_Type f = file_lines(lines);
    Read_Refinement_Instructions(f, 1, f.nlines, atoms, g);
  }
  // Returns a writable atom, since one test below changes codes by hand.
  Atom_Type& at(int k) { return atoms.atom(k); }
};

TEST(ReadAtomEqual, TiedParametersTakeTheFathersCode) {
  struct Case {
    std::string line;
    float mult;
  };
  for (const Case& k : {Case{"X_Fe1 X_Fe2", 1.0f}, Case{"X_Fe1 X_Fe2 0.5", 0.5f}, Case{"x_fe1 x_FE2 -1", -1.0f}}) {
    reset_refinement_codes(10);
    Pair p;
    // B_Fe1 is varied first so that the father X_Fe1 has code 2, which a tied parameter could not
    // get by simply starting at 1.
    p.read({"vary B_Fe1 X_Fe1"});
    Read_Atom_Equal(k.line, p.atoms);
    ASSERT_FALSE(Parser_Error_Flag) << parser_message();
    EXPECT_EQ(p.at(2).x_code(1), 2) << k.line;
    EXPECT_EQ(p.at(2).x_mult(1), k.mult) << k.line;
    // A tie counts as a relation, not as a new refined parameter, so the count stays at 2.
    EXPECT_EQ(Relation_Count, 1);
    EXPECT_EQ(Num_Refinable, 2);
  }
}

// Every word of an equal line is read, also past the thirtieth.
TEST(ReadAtomEqual, ALongLineIsReadToItsLastWord) {
  reset_refinement_codes(10);
  Pair p;
  p.read({"vary X_Fe1"});
  std::string line = "X_Fe1";
  for (int k = 1; k <= 15; ++k) line += " X_Fe2 0.5";  // words 2 to 31
  line += " Y_Fe2 0.25 Z_Fe2";                          // words 32 to 34
  // Called directly because the line is 172 characters long, and the instruction reader would stop
  // at 132.
  Read_Atom_Equal(line, p.atoms);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(p.at(2).x_code(1), 1);
  EXPECT_EQ(p.at(2).x_code(2), 1);
  EXPECT_FLOAT_EQ(p.at(2).x_mult(2), 0.25f);
  EXPECT_EQ(p.at(2).x_code(3), 1);
  EXPECT_FLOAT_EQ(p.at(2).x_mult(3), 1.0f);
  // Fifteen repeats of X_Fe2 count one by one although the code is set once; Y_Fe2 and Z_Fe2 make
  // 17. Z_Fe2 has no number and takes the father's multiplier 1.
  EXPECT_EQ(Relation_Count, 17);
  EXPECT_EQ(Num_Refinable, 1);
}

TEST(ReadAtomEqual, ATiedParameterRefinedBeforeIsReleased) {
  // Father code 7, tied code 5: the release lowers the father to 6, and the
  // tied parameter takes 6 (worked by hand from the removal rule).
  reset_refinement_codes(10);
  Pair p;
  // Codes follow the order of the words: Y_Fe1 1, Z_Fe1 2, B_Fe1 3, Occ_Fe1 4, X_Fe2 5, B_Fe2 6,
  // X_Fe1 7.
  p.read({"vary Y_Fe1 Z_Fe1 B_Fe1 Occ_Fe1 X_Fe2 B_Fe2 X_Fe1"});
  ASSERT_EQ(p.at(2).x_code(1), 5);
  ASSERT_EQ(p.at(1).x_code(1), 7);
  Read_Atom_Equal("X_Fe1 X_Fe2", p.atoms);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  // The father's code has to be taken after the release. Using the old 7 would leave X_Fe2 with a
  // number beyond the six parameters that remain.
  EXPECT_EQ(p.at(1).x_code(1), 6);
  EXPECT_EQ(p.at(2).x_code(1), 6);
  EXPECT_EQ(p.at(2).biso_code, 5);
  EXPECT_EQ(Num_Refinable, 6);
  EXPECT_EQ(name(6), "X_Fe1");
  // Father below the tied one: the father keeps its number.
  Read_Atom_Equal("Y_Fe1 B_Fe2", p.atoms);
  // B_Fe2 gives up code 5 for the father's 1. X_Fe1 lay above it and falls from 6 to 5, leaving
  // five parameters.
  EXPECT_EQ(p.at(2).biso_code, 1);
  EXPECT_EQ(p.at(1).x_code(1), 5);
  EXPECT_EQ(Num_Refinable, 5);
}

// A parameter already tied to the father keeps the father's code (no
// release that would fix the father) and takes the new factor; the father
// named as its own tied word changes nothing.
TEST(ReadAtomEqual, AParameterAlreadyTiedToTheFatherTakesTheNewFactor) {
  reset_refinement_codes(10);
  Pair p;
  p.read({"vary B_Fe1 X_Fe1", "equal X_Fe1 X_Fe2 0.5", "equal X_Fe1 X_Fe2 -0.5", "equal X_Fe1 X_Fe1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(p.at(1).x_code(1), 2);
  EXPECT_EQ(p.at(1).x_mult(1), 1.0f);
  EXPECT_EQ(p.at(2).x_code(1), 2);
  EXPECT_EQ(p.at(2).x_mult(1), -0.5f);
  // The two lines that set a factor on X_Fe2 count; the line naming X_Fe1 as its own tied word
  // adds nothing.
  EXPECT_EQ(Relation_Count, 2);
  EXPECT_EQ(Num_Refinable, 2);
}

TEST(ReadAtomEqual, BnsTiesAllSixTerms) {
  reset_refinement_codes(20);
  Pair p;
  p.read({"vary bani Fe1"});
  ASSERT_EQ(Num_Refinable, 6);
  // Bns stands for all six terms. Each one takes the code of the same term of Fe1, not the code of
  // B11, so the codes run from 1 to 6 and the factor 2 goes to each.
  Read_Atom_Equal("B11_Fe1 Bns_Fe2 2", p.atoms);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(p.at(2).u_code(j), j);
    EXPECT_EQ(p.at(2).u_mult(j), 2.0f);
  }
  EXPECT_EQ(Relation_Count, 6);
}

// The father refines two of its six terms: every term of the tied atom
// takes the factor and the father's code (0 for the four fixed ones), and
// six relations are counted.
TEST(ReadAtomEqual, BnsTiesEveryTermAsTheFathersStand) {
  reset_refinement_codes(20);
  Pair p;
  p.read({"vary bani Fe1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  // Writes the codes straight into the atom without releasing them, so the remaining numbers 1 and
  // 2 do not move.
  for (int j = 3; j <= 6; ++j) p.at(1).u_code(j) = 0;  // B33 ... B23 fixed
  Read_Atom_Equal("B11_Fe1 Bns_Fe2 2", p.atoms);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(p.at(2).u_code(j), p.at(1).u_code(j)) << j;
    // The factor is set even on terms whose code is 0.
    EXPECT_EQ(p.at(2).u_mult(j), 2.0f) << j;
  }
  // Keeps the loop above from passing merely because both atoms hold nothing but zeros.
  EXPECT_NE(p.at(2).u_code(1), 0);
  EXPECT_EQ(p.at(2).u_code(3), 0);
  EXPECT_EQ(Relation_Count, 6);
}

TEST(ReadAtomEqual, Failures) {
  struct Case {
    std::string line;
    std::string message;
    bool fe2_tied;
  };
  // A wrong father label is reported with the whole line, a wrong tied label with its word alone.
  // Y_Fe1 is a valid name but was never varied, so it has no code to pass on. In the last row
  // X_Fe2 is tied before Y_Cu1 fails, and that tie is kept.
  const Case cases[] = {
      {"X_Fe1", "EQUAL keyword needs two labels: X_Fe1", false},
      {"Fe1 X_Fe2", "The name Fe1 does not fit any known code-name of Korvlib", false},
      {"X_Cu1 X_Fe2", " Atom label not found for X_Cu1 X_Fe2", false},
      {"Q_Fe1 X_Fe2", "Code-name not found for parameter name: Q_Fe1", false},
      {"Xc_Fe1 X_Fe2", "Incompatible Code-name for parameter name: Xc_Fe1", false},
      {"Y_Fe1 X_Fe2", "No refinable parameter was selected for Y_Fe1", false},
      {"X_Fe1 Fe2", "No Korvlib code-name was found for Fe2", false},
      {"X_Fe1 Q_Fe2", "Code-name not found for Q_Fe2", false},
      {"X_Fe1 Phi_Fe2", "Incompatible Code-name for parameter name: Phi_Fe2", false},
      {"X_Fe1 X_Fe2 Y_Cu1", " Atom label not found for Y_Cu1", true},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(10);
    Pair p;
    // Only X_Fe1 gets a code, which makes it the one usable father in these rows.
    p.read({"vary X_Fe1"});
    Read_Atom_Equal(k.line, p.atoms);
    EXPECT_TRUE(Parser_Error_Flag) << k.line;
    EXPECT_EQ(parser_message(), k.message) << k.line;
    EXPECT_EQ(p.at(2).x_code(1), k.fe2_tied ? 1 : 0) << k.line;
    // Whatever fails, the father must keep its own code.
    EXPECT_EQ(p.at(1).x_code(1), 1) << k.line;
  }
}

}  // namespace korv_refinement_codes_atoms_test

}  // namespace korv
