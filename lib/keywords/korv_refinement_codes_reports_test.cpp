/*
 * Checks the listings line by line against expected text, mostly whole reports, so a shift of one
 * column fails a test. Atom tests fill a Phase by parsing instruction lines, while tests of
 * unusual restraints write straight into the global restraint lists. The reports go to unit 43 and
 * come back as a vector of lines. The parameter table and the restraint lists are shared by all
 * tests, so each test first calls reset_refinement_codes, and tests with restraint lines size the
 * lists before reading them.
 */
#include "korv_refinement_codes_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"

namespace korv {
namespace korv_refinement_codes_reports_test {

using test::atoms_at;
using test::file_lines;
using test::reset_refinement_codes;

// Expected rows are built from blank runs of stated width, so the column counts can be checked
// against the layouts. n must not be negative, because the cast would make it a huge length.
std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Shared by the atom rows. The non-atomic listing ends its heading with "Order in Model" and has a
// longer rule, so it spells out its own.
const std::string heading =
    "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
    "Multiplier    N.Atom";
const std::string rule = " " + std::string(123, '=');

// Holds the atom list and space group that a reading and its report must share. A restraint is
// tied to its atom list by address, so a Phase has to stay in place, neither copied nor moved,
// between read and report.
struct Phase {
  Space_Group_Type g = test::space_group("P 1");
  Atom_List_Type atoms = atoms_at({{"Fe1", {{0.1f, 0.2f, 0.3f}}}, {"Fe2", {{0.4f, 0.5f, 0.6f}}},
                                   {"Oxygen12", {{0.7f, 0.8f, 0.9f}}}});
  void read(const std::vector<std::string>& lines) {
    const File_Lines_Type f = file_lines(lines);
    Read_Refinement_Instructions(f, 1, f.nlines, atoms, g);
    // A failed ASSERT leaves read() but not the calling test, which goes on and may fail again on
    // its report.
    ASSERT_FALSE(Parser_Error_Flag) << trimmed(Parser_Error_Message);
  }
  std::vector<std::string> report() {
    return test::unit_lines(43, [&](int u) { Write_Atom_Refinable_Codes(atoms, g, u); });
  }
};

TEST(AtomRefinableCodes, NothingToShowWritesNothing) {
  reset_refinement_codes();
  Phase p;
  EXPECT_TRUE(p.report().empty());
}

TEST(AtomRefinableCodes, ParameterRowsByTheLayout) {
  reset_refinement_codes(4);
  Phase p;
  // Oxygen12 is not named by its label (six characters count): its
  // occupancy comes from a piece of numbers only, which codes every atom.
  p.read({"vary X_Fe1 0 1 0.01", "vary occ 0.5 1 0 2", "fix Occ_Fe1 Occ_Fe2"});
  // t5 name, t16 i3, t27 table name, t33 then 4 x (6 blanks, f8.4), 8 blanks
  // and i2, 6 blanks and f8.3, i9.
  const std::vector<std::string> expected = {
      " ",
      " => Refinable Parameters:     2",
      " ",
      heading,
      rule,
      sp(4) + "X_Fe1" + sp(6) + "  1" + sp(8) + "X_Fe1" + sp(7) + "  0.1000" + sp(6) + "  0.0000" + sp(6) +
          "  1.0000" + sp(6) + "  0.0100" + sp(8) + " 0" + sp(6) + "   1.000" + "        1",
      // Occ_Oxygen12 runs into column 16, where the number overwrites it
      sp(4) + "Occ_Oxygen1" + "  2" + sp(8) + "Occ_Oxygen12" + "  1.0000" + sp(6) + "  0.5000" + sp(6) +
          "  1.0000" + sp(6) + "  0.0000" + sp(8) + " 2" + sp(6) + "   1.000" + "        3",
  };
  EXPECT_EQ(p.report(), expected);
}

// Every real in its field, F8.4 (F8.3 for the multiplier): a value that
// fills it (129.0000) follows the six blanks before it directly, and one
// too wide (-12345.0000) is eight stars in this listing.
TEST(AtomRefinableCodes, ValuesInTheirFields) {
  reset_refinement_codes(4);
  Phase p;
  p.atoms.atom(1).x(1) = 129.0f;
  p.read({"vary X_Fe1 -12345 1 0.01"});
  const std::vector<std::string> rows = p.report();
  // Five lines of title, heading and rule come before the first row, so one coded parameter gives
  // six lines. ASSERT stops the test before rows[5] is indexed in a shorter vector.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5], sp(4) + "X_Fe1" + sp(6) + "  1" + sp(8) + "X_Fe1" + sp(7) + "129.0000" + sp(6) +
                         "********" + sp(6) + "  1.0000" + sp(6) + "  0.0100" + sp(8) + " 0" + sp(6) + "   1.000" +
                         "        1");
}

TEST(AtomRefinableCodes, RelationsListTheTiedParameters) {
  reset_refinement_codes(4);
  Phase p;
  // X_Fe2 joins parameter 1 with multiplier 0.5. Its row shows the value 0.1000 of X_Fe1, although
  // the x of Fe2 is 0.4, because value, limits and Code-Name come from the shared parameter.
  p.read({"vary X_Fe1", "equal X_Fe1 X_Fe2 0.5"});
  const std::vector<std::string> lines = p.report();
  const std::vector<std::string> expected_tail = {
      sp(4) + "X_Fe2" + sp(6) + "  1" + sp(8) + "X_Fe1" + sp(7) + "  0.1000" + sp(6) + "  0.0000" + sp(6) +
          "  0.0000" + sp(6) + "  0.0000" + sp(8) + " 0" + sp(6) + "   0.500" + "        1",
      " ",
      " => Constraints relations:     1",
      " ",
      "       N.Constr     Name      Father    Factor",
      "    " + std::string(45, '='),
      sp(9) + "  1" + sp(8) + "X_Fe2" + sp(5) + "X_Fe1" + sp(3) + "  0.5000",
  };
  // The six lines skipped are the five heading lines and the row of X_Fe1 itself.
  ASSERT_EQ(lines.size(), 6 + expected_tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()), expected_tail);
}

TEST(AtomRefinableCodes, DistanceRestraintsWithTheirOperators) {
  reset_refinement_codes();
  Phase p;
  // The second line gives no sigma, so 0.02 is expected. In _1.565 the digits count from 5, so 565
  // is the translation (0,1,0), and with operator 1 it prints as x,y+1,z.
  const std::vector<std::string> text = {"DFIX 2.0 0.01 Fe1 Fe2", "DFIX 2.1 Fe1 Fe2_1.565"};
  // This has to come before read(), since the line readers pass over a list that was never
  // allocated.
  Allocate_Restraints_From_Lines(file_lines(text));
  p.read(text);
  // (i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)
  const std::vector<std::string> expected = {
      " ",
      " => Distance Restraints relations:     2",
      " ",
      "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op",
      " " + std::string(63, '='),
      "      1" + sp(3) + "  2.0000" + sp(4) + " 0.010" + sp(5) + "Fe1" + sp(6) + "Fe2:",
      "      2" + sp(3) + "  2.1000" + sp(4) + " 0.020" + sp(5) + "Fe1" + sp(6) + "Fe2: x,y+1,z",
  };
  EXPECT_EQ(p.report(), expected);
}

TEST(AtomRefinableCodes, RestraintsStayWithTheAtomListTheyWereReadWith) {
  reset_refinement_codes();
  // Both phases are alive at the same time, so their atom lists have different addresses even
  // though the contents are equal.
  Phase first, second;
  const std::vector<std::string> text = {"AFIX 90 Fe1 Fe2 Oxygen12", "AFIX 100 Fe2 Fe1 Oxygen12"};
  // One allocation makes room for the lines of both phases. Allocating again before the second
  // read would drop the restraint of the first.
  Allocate_Restraints_From_Lines(file_lines(text));
  first.read({text[0]});
  second.read({text[1]});
  const std::vector<std::string> a = first.report();
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[1], " => Angle Restraints relations:     1");
  // (i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)
  EXPECT_EQ(a[5], "      1" + sp(5) + "Fe1" + sp(6) + "Fe2:" + sp(24) + "Oxygen12:" + sp(16) + "     90.0000" +
                      sp(3) + " 0.2000");
  const std::vector<std::string> b = second.report();
  ASSERT_EQ(b.size(), 6u);
  // The number starts again at 1 for the second list, although its restraint is the second one
  // stored.
  EXPECT_EQ(b[5].substr(0, 15), "      1" + sp(5) + "Fe2");
}

TEST(AtomRefinableCodes, RestraintsOutsideTheAtomListAreNotIndexed) {
  reset_refinement_codes();
  Phase p;  // three atoms, P 1 (one operator)
  // The record is filled by hand because the line reader rejects labels it cannot find, so it
  // would not store an atom index of 9.
  Distance_Restraint_List = Array1<Distance_Restraint_Type>(1);
  Distance_Restraints_Allocated = true;
  Distance_Restraint_Count = 1;
  Distance_Restraint_Type& r = Distance_Restraint_List(1);
  r.observed = 1.5f;
  r.sigma = 0.01f;
  r.atom_index = Vec<int, 2>{{1, 9}};               // no atom 9
  r.symmetry_code(1) = fixed_text("_4.555", 8);     // no operator 4
  const std::vector<std::string> lines = p.report();
  ASSERT_EQ(lines.size(), 6u);
  // An atom index outside the list prints as "?", and a code whose operator does not exist is
  // printed as written instead of as x,y,z text.
  EXPECT_EQ(lines[5], "      1" + sp(3) + "  1.5000" + sp(4) + " 0.010" + sp(5) + "Fe1" + sp(6) + "?: _4.555");
  const std::vector<std::string> cost =
      test::unit_lines(43, [&](int u) { Write_Restraints_Cost(p.atoms, u); });
  // Six heading lines, one row, a blank line and the cost line make nine, so the row is cost[6].
  ASSERT_EQ(cost.size(), 9u);
  EXPECT_EQ(cost[6].substr(0, 38), "     1    Fe1           ?_4.555       ");
}

TEST(RefinableParameters, OneLinePerEntry) {
  reset_refinement_codes(4);
  EXPECT_TRUE(test::unit_lines(43, [](int u) { Write_Refinable_Parameters(u); }).empty());
  Phase p;
  // The trailing 3 is the condition. The 1 that ends the expected row is the number of the atom.
  p.read({"vary X_Fe1 0 1 0.01 3"});
  // (i6,5x,a20,4f14.5,i4,i6)
  const std::vector<std::string> expected = {
      " ", " => Number of Refinable Parameters:     1", " ",
      "     1" + sp(5) + "X_Fe1" + sp(15) + "       0.10000       0.00000       1.00000       0.01000" + "   3" +
          "     1"};
  EXPECT_EQ(test::unit_lines(43, [](int u) { Write_Refinable_Parameters(u); }), expected);
}

TEST(NonAtomicRefinableCodes, CodedEntriesOnly) {
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type list;
  list.num_params = 3;
  list.params.resize(3);
  const char* names[] = {"Scalef", "Qdamp", "Zero"};
  for (int k = 1; k <= 3; ++k) {
    list.params(k).name = fixed_text(names[k - 1], 20);
    list.params(k).value = 0.5f * k;
  }
  Read_NonAtomic_Instructions(file_lines({"gvary Qdamp 0.1 0.5"}), 1, 1, list);
  // Scalef was never coded and Zero has a negative code, so one row remains. The title still says
  // 3, the length of the list, and the final 2 is the position of Qdamp in it.
  list.params(3).code = -1;  // negative codes print nothing
  const std::vector<std::string> expected = {
      " ",
      " => Non-atomic refinable Parameters:     3",
      " ",
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
      "Multiplier   Order in Model",
      " " + std::string(125, '='),
      sp(4) + "Qdamp" + sp(6) + "  1" + sp(8) + "Qdamp" + sp(7) + "  1.0000" + sp(6) + "  0.1000" + sp(6) +
          "  0.5000" + sp(6) + "  0.0000" + sp(8) + " 0" + sp(6) + "   1.000" + "        2",
  };
  EXPECT_EQ(test::unit_lines(43, [&](int u) { Write_NonAtomic_Refinable_Codes(list, u); }), expected);
}

// A Code-Name longer than six characters: the six blanks before the value
// cover the rest of it (Scalef_01 shows as Scalef).
TEST(NonAtomicRefinableCodes, CodeNameShowsSixCharacters) {
  reset_refinement_codes(4);
  NonAtomic_Parameter_List_Type list;
  list.num_params = 1;
  list.params.resize(1);
  list.params(1).name = fixed_text("Scalef_01", 20);
  list.params(1).value = 2.0f;
  Read_NonAtomic_Instructions(file_lines({"gvary Scalef_01"}), 1, 1, list);
  ASSERT_FALSE(Parser_Error_Flag) << Parser_Error_Message;
  const std::vector<std::string> lines = test::unit_lines(43, [&](int u) { Write_NonAtomic_Refinable_Codes(list, u); });
  ASSERT_EQ(lines.size(), 6u);
  // The widths 4, 9, 2, 3, 8, 6, 6 and 8 add up to the 46 characters compared. The full name still
  // shows in the first column; the cut applies to the Code-Name.
  EXPECT_EQ(lines[5].substr(0, 46), sp(4) + "Scalef_01" + sp(2) + "  1" + sp(8) + "Scalef" + sp(6) + "  2.0000");
}

TEST(RestraintsCost, RowsDeviationsAndCost) {
  reset_refinement_codes();
  Atom_List_Type atoms = atoms_at({{"Fe1", {}}, {"O1", {}}});
  Distance_Restraint_List = Array1<Distance_Restraint_Type>(2);
  Distance_Restraints_Allocated = true;
  Distance_Restraint_Count = 2;
  Distance_Restraint_Type& r = Distance_Restraint_List(1);
  r.observed = 2.0f;
  r.calculated = 2.1f;
  r.sigma = 0.05f;
  // Atom 2 comes first, so the row starts with O1. The code "2" follows the label of the second
  // atom directly, which gives "Fe12" in the expected text.
  r.atom_index = Vec<int, 2>{{2, 1}};
  r.symmetry_code(1) = fixed_text("2", 8);
  Distance_Restraint_Type& z = Distance_Restraint_List(2);  // sigma 0: no deviation, no cost
  z.observed = 1.0f;
  z.calculated = 3.0f;
  // sigma is left at its default, which prints as 0.00000. The difference of 2.0 must stay out of
  // the sum, so the cost is 4 from the first restraint alone.
  z.atom_index = Vec<int, 2>{{1, 2}};
  const std::string ruler = " " + std::string(60, '=');
  const std::vector<std::string> expected = {
      " ",
      ruler,
      "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
      ruler,
      " ",
      " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
      "     1    O1            Fe12               2.00000     2.10000     0.05000    -2.00000",
      "     2    Fe1           O1                 1.00000     3.00000     0.00000" + std::string(12, '*'),
      " ",
      // (2.0 - 2.1)^2 / 0.05^2 = 4
      "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} =      4.00000",
  };
  EXPECT_EQ(test::unit_lines(43, [&](int u) { Write_Restraints_Cost(atoms, u); }), expected);
  // The list still holds two records here. It is the count, not the size of the list, that decides
  // whether a block is written.
  Distance_Restraint_Count = 0;
  EXPECT_TRUE(test::unit_lines(43, [&](int u) { Write_Restraints_Cost(atoms, u); }).empty());
}

}  // namespace korv_refinement_codes_reports_test

}  // namespace korv
