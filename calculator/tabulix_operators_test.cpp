// Operator lists, groups and Hall symbols from generators, comparison of
// two groups and symmetry-element symbols.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "tabulix_spacegroups.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_operators_test {

// Reads the file unchanged, line ends included. A file that cannot be opened gives an empty
// string, so the checks on its contents fail.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// P 1 21/c 1, group 14 (International Tables A): the general position.
const char* const p21c_ops[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
// A count followed by that many operators, as typed at the prompts. Two suffice for the four
// operators above: the inversion after the screw axis gives x,-y-1/2,z-1/2, which is
// x,-y+1/2,z+1/2 up to whole translations.
const std::string p21c_generators = "2\n-x,y+1/2,-z+1/2\n-x,-y,-z\n";

// An operator page has lines of 80 characters with a second column from offset 39. One operator
// gives a single line; four give two filled lines and a blank one.
TEST(TabulixOperators, PageOfTwoColumns) {
  korv::Space_Group_Type p1, p21c;
  korv::Set_SpaceGroup("P 1", p1);
  korv::Set_SpaceGroup("P 1 21/c 1", p21c);
  const std::vector<std::string> one = Operator_Page(p1);
  // The size is asserted, not just expected, because the next line indexes the vector.
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], korv::fixed_text(" => SYMM(  1): x,y,z", 80));
  const std::vector<std::string> four = Operator_Page(p21c);
  ASSERT_EQ(four.size(), 3u);
  EXPECT_EQ(four[2], std::string(80, ' '));
  for (int line = 0; line < 2; ++line) {
    EXPECT_EQ(four[line].size(), 80u);
    EXPECT_EQ(four[line].substr(0, 9), " => SYMM(");
    EXPECT_EQ(four[line].substr(39, 9), " => SYMM(");
  }
  // Operator 2 stands to the right of operator 1, so the numbering runs across before it runs
  // down.
  EXPECT_EQ(four[0].substr(39, 15), " => SYMM(  2): ");
}

TEST(TabulixOperators, SymoperFile) {
  for (const char* answer : {"f", "file", "F"}) {
    SCOPED_TRACE(answer);
    // The file of the previous answer is removed first; otherwise a run that wrote nothing would
    // still pass.
    std::remove("symoper.dat");
    const Transcript t = Drive(std::string("P 1 21/c 1\n") + answer + "\n", [] { Symmetry_Operators_List(); });
    const std::string f = file_text("symoper.dat");
    // rfind from position 0 that returns 0 means that the text starts with this heading.
    EXPECT_EQ(f.rfind(" Full list of Symmetry Operators for space group: P 1 21/c 1\n"
                      " ============================================================\n"
                      " General Multiplicity:    4\n\n",
                      0),
              0u);
    // The "): " in front and the blank behind tie the match to a whole operator, not to part of a
    // longer one.
    for (const char* op : p21c_ops) EXPECT_NE(f.find("): " + std::string(op) + " "), std::string::npos) << op;
    EXPECT_EQ(Count(t.screen, "SYMM("), 0);
    EXPECT_EQ(t.log, "");
  }
  // A blank answer in place of "f" sends the same list to the screen.
  const Transcript screen = Drive("P 1\n\n\n", [] { Symmetry_Operators_List(); });
  EXPECT_NE(screen.screen.find(" General Multiplicity:    1\n\n => SYMM(  1): x,y,z"), std::string::npos);
}

// A count of 12 is cut to 10. The script holds eleven operators, so an eleventh question would
// find an answer and show up in the count.
TEST(TabulixOperators, TwelveGeneratorsAskForTen) {
  std::string script = "N\n12\n";
  for (int i = 0; i < 11; ++i) script += "x,y,z\n";
  const Transcript t = Drive(script + "\n\n", [] { Group_From_Generators(); });
  EXPECT_EQ(Count(t.screen, " -> Give the generator number "), 10);
  EXPECT_EQ(Count(t.screen, " -> Give the generator number 10: "), 1);
}

// The same group can be given by generators, by number or by symbol, and each route must end in
// the expected Hall symbol, on the screen and in the log alike.
TEST(TabulixOperators, GroupAndHallSymbolFromGenerators) {
  // Hall symbols of International Tables B, Table A1.4.2.7.
  struct Case {
    std::string script;
    const char* hall;
  } cases[] = {{"N\n" + p21c_generators, "-P 2ybc"}, {"y\n62\n", "-P 2ac 2n"}, {"Y\nP 21 21 21\n", "P 2ac 2ab"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hall);
    const Transcript t = Drive(c.script + "\n", [] { Hall_From_Generators(); });
    // The 16-character symbol; an acentric one keeps a blank in the place of "-".
    for (const std::string* text : {&t.screen, &t.log}) {
      const std::string head = "  Calculated Hall Symbol : ";
      const size_t at = text->find(head);
      ASSERT_NE(at, std::string::npos);
      // The field is cut at its fixed width, then shifted left, since the blank that stands for
      // the missing "-" would spoil the comparison.
      const std::string symbol = text->substr(at + head.size(), 16);
      EXPECT_EQ(korv::trimmed(korv::adjustl(symbol)), std::string(c.hall));
      EXPECT_EQ(text->substr(at + head.size() + 16, 1), "\n");
    }
    EXPECT_EQ(t.log.rfind("\n Space Group generated from the set of generators:\n  => Generator #  1: ", 0), 0u);
  }
  const Transcript g = Drive("N\n" + p21c_generators + "\n", [] { Group_From_Generators(); });
  EXPECT_NE(g.screen.find("P 1 21/c 1"), std::string::npos);
  EXPECT_NE(g.log.find("P 1 21/c 1"), std::string::npos);
  // A symbol the tables do not hold, a blank one included, is refused and the
  // option starts again from its header; the second pass leaves on a count 0.
  struct Bad {
    std::string script;
    std::function<void()> option;
    const char* header;
  } bad[] = {
      {"Y\nP 9 9\n\nN\n0\n", [] { Group_From_Generators(); }, "Space Group from Generators"},
      {"Y\n\n\nN\n0\n", [] { Group_From_Generators(); }, "Space Group from Generators"},
      {"Y\n\n\nN\n0\n", [] { Hall_From_Generators(); }, "Hall Symbol from a set of Generators"},
      {"Y\n\n\nN\n0\n", [] { Operator_Symbols(); }, "Derivation symbols for symmetry operations"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.script);
    const Transcript t = Drive(b.script, b.option);
    EXPECT_EQ(Count(t.screen, " =>  Error in the symbol or number of the space group\n \n"), 1);
    // The header appears once for the refused symbol and once for the new start, while the
    // generator count is asked in the second pass only.
    EXPECT_EQ(Count(t.screen, b.header), 2);
    EXPECT_EQ(Count(t.screen, " Give the number of generators (max 10): "), 1);
  }
}

// The first group always comes from the same generators, and the second from a number, a Hall
// symbol or a Hermann-Mauguin symbol. The three numbers are how often each message must appear;
// 231 lies beyond the 230 space groups and yields none of them.
TEST(TabulixOperators, ComparisonOfTwoGroups) {
  struct Case {
    std::string script;
    int equal, not_equal, wrong;
  } cases[] = {
      {"2\nN\n" + p21c_generators + "14\n\n", 1, 0, 0},
      {"2\nN\n" + p21c_generators + "-P 2ybc\n\n", 1, 0, 0},
      {"2\nN\n" + p21c_generators + "P 1 21/n 1\n\n", 0, 1, 0},  // another cell choice of group 14
      {"2\nN\n" + p21c_generators + "231\n", 0, 0, 0},           // no table entry: no message
      {"12\nN\n" + p21c_generators + "Y\nP 21/c\n\n", 1, 0, 0},   // one character counts
      {"3\n", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Transcript t = Drive(c.script + "\n", [] { Compare_Space_Groups(); });
    EXPECT_EQ(Count(t.screen, "  These Space Groups are EQUAL\n"), c.equal);
    EXPECT_EQ(Count(t.screen, "  These Space Groups are NOT EQUAL\n"), c.not_equal);
    EXPECT_EQ(Count(t.screen, " Wrong Option\n"), c.wrong);
    // The comparison reports on the screen only.
    EXPECT_EQ(t.log, "");
  }
}

TEST(TabulixOperators, SymmetryElementSymbols) {
  // Symbols of International Tables A (2016), section 1.2.2.
  const Transcript t = Drive("N\n3\n-x,y+1/2,-z+1/2\n-x,-y,-z\nx,-y+1/2,z+1/2\n\n\n", [] { Operator_Symbols(); });
  EXPECT_NE(t.screen.find(" Generator: 1     : -x,y+1/2,-z+1/2"), std::string::npos);
  // The fixed points follow from the operator: z = -z + 1/2 puts the screw axis at z = 1/4, and
  // what remains is the shift of 1/2 along y. For the glide plane below, y = -y + 1/2 gives y =
  // 1/4 in the same way.
  EXPECT_NE(t.log.find("    Symbol:       -x,y+1/2,-z+1/2   2 (0,1/2,0) 0,y,1/4\n"), std::string::npos);
  EXPECT_NE(t.log.find("    Symbol:       -x,-y,-z   -1 0,0,0\n"), std::string::npos);
  EXPECT_NE(t.log.find("    Symbol:       x,-y+1/2,z+1/2   c x,1/4,z\n"), std::string::npos);
  // The echo of each generator belongs to the screen; the log has only the symbols.
  EXPECT_EQ(Count(t.log, "Generator:"), 0);
  EXPECT_EQ(Count(t.log, "     Derivation symbols for symmetry operations\n"), 2);  // once per pass
}

}  // namespace tabulix_operators_test

}  // namespace tabulix
