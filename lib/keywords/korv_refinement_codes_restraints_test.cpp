/*
 * Checks how restraint lists are sized from DFIX, AFIX and TFIX lines and then filled by the line
 * readers. The lists, their counts and the parser error are shared global state, so
 * reset_refinement_codes runs before each scenario. Allocation takes whole lines, keyword
 * included, and sets the list sizes; the readers take the text after the keyword and raise the
 * counts. Allocation therefore comes before the reads, except where a missing list is itself the
 * case tested.
 */
#include "korv_refinement_codes_restraints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"

namespace korv {
namespace korv_refinement_codes_restraints_test {

using test::atoms_at;
using test::file_lines;
using test::parser_message;
using test::reset_refinement_codes;

// Allocation is given no atom list and works from the words of a line alone, so it may reserve
// more than a reader will use. The counts stay 0 until a reader stores something.
TEST(RestraintLists, SizedFromTheLinesThatWillBeRead) {
  struct Case {
    std::vector<std::string> lines;
    int distances, angles, torsions;
  };
  // A line opening with ! adds nothing, letter case and leading blanks do not matter, and a longer
  // word such as dfixed counts as DFIX, hence two distances in the last row. An optional sigma is
  // not taken for an atom: 1.54 0.01 C1 C2 C3 C4 gives two pairs.
  const Case cases[] = {
      {{"vary xyz", "! DFIX 1.5 C1 C2"}, 0, 0, 0},
      {{"DFIX 1.54 C1 C2"}, 1, 0, 0},
      {{"DFIX 1.54 0.01 C1 C2 C3 C4"}, 2, 0, 0},
      {{"DFIX 1.54 0.01"}, 0, 0, 0},
      {{"DFIX"}, 0, 0, 0},
      {{"afix 109.5 C1 C2 C3"}, 0, 1, 0},
      {{"  Afix 109.5 0.5 C1 C2 C3 C4 C5 C6"}, 0, 2, 0},
      {{"AFIX 109.5 0.5 C1 C2 C3 C4"}, 0, 2, 0},  // one spare record
      {{"TFIX 60 C1 C2 C3 C4", "DFIX 1.5 C1 C2", "dfixed 1.5 C1 C2"}, 2, 0, 1},
  };
  for (const Case& c : cases) {
    reset_refinement_codes();
    Allocate_Restraints_From_Lines(file_lines(c.lines));
    SCOPED_TRACE(c.lines[0]);
    EXPECT_EQ(Distance_Restraints_Allocated, c.distances > 0);
    EXPECT_EQ(Angle_Restraints_Allocated, c.angles > 0);
    EXPECT_EQ(Torsion_Restraints_Allocated, c.torsions > 0);
    EXPECT_EQ(Distance_Restraint_List.size(), c.distances);
    EXPECT_EQ(Angle_Restraint_List.size(), c.angles);
    EXPECT_EQ(Torsion_Restraint_List.size(), c.torsions);
    EXPECT_EQ(Distance_Restraint_Count + Angle_Restraint_Count + Torsion_Restraint_Count, 0);
  }
}

// The results per set count lines, while the lists are sized by restraints. Set 1 has one DFIX
// line with two pairs and set 2 one with a single pair, so d is {1, 1} and the distance list holds
// 3.
TEST(RestraintLists, LineSetsCountTheirLinesAndShareTheLists) {
  reset_refinement_codes();
  Array1<File_Lines_Type> sets(2);
  sets(1) = file_lines({"DFIX 2.0 A1 A2 A3 A4"});
  sets(2) = file_lines({"DFIX 2.0 0.01 B1 B2", "AFIX 90 B1 B2 B3"});
  // Filled with 7 so that an entry left unwritten would show, even where the expected count is 0.
  Array1<int> d(2, 7), a(2, 7), t(2, 7);
  Allocate_Restraints_From_Line_Sets(sets, d, a, t);
  EXPECT_EQ(d, (Array1<int>{1, 1}));
  EXPECT_EQ(a, (Array1<int>{0, 1}));
  EXPECT_EQ(t, (Array1<int>{0, 0}));
  EXPECT_EQ(Distance_Restraint_List.size(), 3);
  EXPECT_EQ(Angle_Restraint_List.size(), 1);
  EXPECT_FALSE(Torsion_Restraints_Allocated);
}

struct Chain {
  Atom_List_Type atoms = atoms_at({{"C1", {}}, {"C2", {}}, {"C3", {}}, {"C4", {}}});
};

TEST(RestraintReaders, DistanceSigmas) {
  struct Case {
    const char* line;
    float sigma;
  };
  // a standard deviation below the smallest (zero and negative ones too) is
  // raised to it
  for (const Case& k : {Case{"1.54 C1 C2", 0.02f}, Case{"1.54 0.005 C1 C2", 0.005f}, Case{"1.54 0.00001 C1 C2", 0.0001f},
                        Case{"1.54 0 C1 C2", 0.0001f}, Case{"1.54 -0.5 C1 C2", 0.0001f}}) {
    reset_refinement_codes();
    // The keyword is put back because allocation recognises a line by it; the reader below gets
    // the text without it.
    Allocate_Restraints_From_Lines(file_lines({std::string("DFIX ") + k.line}));
    Chain c;
    Read_Distance_Restraints(k.line, c.atoms);
    ASSERT_FALSE(Parser_Error_Flag) << parser_message();
    ASSERT_EQ(Distance_Restraint_Count, 1);
    const Distance_Restraint_Type& r = Distance_Restraint_List(1);
    EXPECT_FLOAT_EQ(r.observed, 1.54f);
    EXPECT_FLOAT_EQ(r.sigma, k.sigma) << k.line;
    EXPECT_EQ(r.calculated, 0.0f);
    EXPECT_EQ(r.atom_index, (Vec<int, 2>{{1, 2}}));
    // Code 1 belongs to the second atom, since the first one carries none. Eight blanks stand for
    // an atom given without a symmetry suffix.
    EXPECT_EQ(r.symmetry_code(1), std::string(8, ' '));
  }
}

// The smallest torsion sigma is 0.02, so even a positive 0.01 is raised, where a distance would
// keep it.
TEST(RestraintReaders, TorsionSigmaRaisedToItsSmallest) {
  reset_refinement_codes();
  Allocate_Restraints_From_Lines(file_lines({"TFIX 60 -0.5 C1 C2 C3 C4", "TFIX 60 0.01 C1 C2 C3 C4"}));
  Chain c;
  Read_Torsion_Restraints("60 -0.5 C1 C2 C3 C4", c.atoms);
  Read_Torsion_Restraints("60 0.01 C1 C2 C3 C4", c.atoms);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  ASSERT_EQ(Torsion_Restraint_Count, 2);
  EXPECT_FLOAT_EQ(Torsion_Restraint_List(1).sigma, 0.02f);
  EXPECT_FLOAT_EQ(Torsion_Restraint_List(2).sigma, 0.02f);
}

// Labels match in either case, and an angle without a sigma gets 0.2. The text from the underscore
// on is split from the label: C1_2.5651234 gives atom 1 and a suffix of ten characters, of which
// eight are kept.
TEST(RestraintReaders, AnglesWithSymmetryCodesAndLowerCaseLabels) {
  reset_refinement_codes();
  Allocate_Restraints_From_Lines(file_lines({"AFIX 109.5 c1 c2 c3", "AFIX 100 C2 C3 C1_2.565123"}));
  Chain c;
  Read_Angle_Restraints("109.5 c1 c2 c3", c.atoms);
  Read_Angle_Restraints("100 C2 C3 C1_2.5651234", c.atoms);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  ASSERT_EQ(Angle_Restraint_Count, 2);
  EXPECT_FLOAT_EQ(Angle_Restraint_List(1).sigma, 0.2f);
  EXPECT_EQ(Angle_Restraint_List(1).atom_index, (Vec<int, 3>{{1, 2, 3}}));
  EXPECT_EQ(Angle_Restraint_List(2).atom_index, (Vec<int, 3>{{2, 3, 1}}));
  EXPECT_EQ(Angle_Restraint_List(2).symmetry_code(1), std::string(8, ' '));
  EXPECT_EQ(Angle_Restraint_List(2).symmetry_code(2), "_2.56512");  // cut to eight
}

// A line is stored whole or not at all: in 109.5 0.5 C1 C2 C3 C4 the triple C1 C2 C3 resolves, yet
// the left-over C4 rejects the line. Messages are compared in full, spacing included.
TEST(RestraintReaders, FailingLinesStoreNothing) {
  struct Case {
    int kind;  // 2 distance, 3 angle, 4 torsion
    std::string text;
    std::string message;
  };
  // The last row has 21 words, the value and 20 labels, one over the limit.
  const Case cases[] = {
      {3, "109.5 C1_2 C2 C3", " The first atom in AFIX command must belong to the asymmetric unit: 109.5 C1_2 C2 C3"},
      {3, "109.5 0.5 C1 C2 C3 C4", "  Some atom names in 109.5 0.5 C1 C2 C3 C4 not found in the asymmetric unit"},
      {4, "60 C1 C2 C3 C9", "  Some atom names in60 C1 C2 C3 C9 not found in the asymmetric unit"},
      {2, "C1 C2", "Error in DFIX line: C1 C2"},
      {2, "1.5 0.02", "Illegal DFIX command  1.5 0.02"},
      {2, "1.5 C1 C2 C1 C3 C1 C4 C1 C2 C1 C3 C1 C4 C1 C2 C1 C3 C1 C4 C2 C3",
       "Error in DFIX line: more than 20 words: 1.5 C1 C2 C1 C3 C1 C4 C1 C2 C1 C3 C1 C4 C1 C2 C1 C3 C1 C4 C2 C3"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes();
    // All three lists must exist here, since a reader without its list returns with no error and
    // the case would prove nothing.
    Allocate_Restraints_From_Lines(file_lines({"DFIX 1 A B C D E F G", "AFIX 1 A B C D E F", "TFIX 1 A B C D"}));
    Chain c;
    if (k.kind == 2) Read_Distance_Restraints(k.text, c.atoms);
    if (k.kind == 3) Read_Angle_Restraints(k.text, c.atoms);
    if (k.kind == 4) Read_Torsion_Restraints(k.text, c.atoms);
    EXPECT_TRUE(Parser_Error_Flag) << k.text;
    EXPECT_EQ(parser_message(), k.message);
    EXPECT_EQ(Distance_Restraint_Count + Angle_Restraint_Count + Torsion_Restraint_Count, 0);
  }
}

// A missing list means skip, a full one means grow: the list is sized 1 from a single line, then
// the two reads store 1 + 2 restraints.
TEST(RestraintReaders, AbsentListsSkipSilentlyAndFullListsGrow) {
  reset_refinement_codes();
  Chain c;
  Read_Angle_Restraints("109.5 C1 C2 C3", c.atoms);
  EXPECT_FALSE(Parser_Error_Flag);
  EXPECT_EQ(Angle_Restraint_Count, 0);
  Allocate_Restraints_From_Lines(file_lines({"DFIX 1.5 C1 C2"}));
  ASSERT_EQ(Distance_Restraint_List.size(), 1);
  Read_Distance_Restraints("1.5 C1 C2", c.atoms);
  Read_Distance_Restraints("1.6 0.01 C2 C3 C3 C4", c.atoms);  // read though never counted
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  ASSERT_EQ(Distance_Restraint_Count, 3);
  EXPECT_FLOAT_EQ(Distance_Restraint_List(1).observed, 1.5f);
  // The third restraint is the second pair of the last line, and that line's sigma of 0.01 applies
  // to it too.
  EXPECT_EQ(Distance_Restraint_List(3).atom_index, (Vec<int, 2>{{3, 4}}));
  EXPECT_FLOAT_EQ(Distance_Restraint_List(3).sigma, 0.01f);
}

// Goes through the general instruction reader, to check that keywords in mixed case are routed to
// the reader of their kind.
TEST(RestraintReaders, InstructionLinesReachTheReaders) {
  reset_refinement_codes();
  const File_Lines_Type f = file_lines({"dfix 1.5 C1 C2", "Tfix 60 C1 C2 C3 C4", "AFIX 109 C1 C2 C3"});
  Allocate_Restraints_From_Lines(f);
  Chain c;
  Read_Refinement_Instructions(f, 1, f.nlines, c.atoms, Space_Group_Type{});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(Distance_Restraint_Count, 1);
  EXPECT_EQ(Angle_Restraint_Count, 1);
  EXPECT_EQ(Torsion_Restraint_Count, 1);
  EXPECT_EQ(Torsion_Restraint_List(1).atom_index, (Vec<int, 4>{{1, 2, 3, 4}}));
}

}  // namespace korv_refinement_codes_restraints_test

}  // namespace korv
