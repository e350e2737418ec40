// The space-group menu: full report and Laue class of one group.
#include <gtest/gtest.h>

#include <string>

#include "korv_text.h"
#include "tabulix_spacegroups.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_spacegroups_test {

TEST(TabulixSpaceGroups, ThreeNamesOfPnma) {
  // Number, Hermann-Mauguin and Hall symbol of group 62 (International
  // Tables A, Table 4.3.2.1): the same group, reported on screen and in the log.
  for (const char* name : {"62", "P n m a", "-P 2ac 2n", "  62"}) {
    SCOPED_TRACE(name);
    const Transcript t = Drive(std::string(name) + "\n\n", [] { Space_Group_Info(); });
    EXPECT_NE(t.screen.find("P n m a"), std::string::npos);
    EXPECT_NE(t.screen.find("-P 2ac 2n"), std::string::npos);
    EXPECT_NE(t.screen.find("62"), std::string::npos);
    // The log holds the report and nothing else: it is the tail of the
    // screen's report block.
    ASSERT_FALSE(t.log.empty());
    EXPECT_NE(t.screen.find(t.log), std::string::npos);
    EXPECT_NE(t.log.find("P n m a"), std::string::npos);
    EXPECT_EQ(Count(t.screen, " => Press <enter> to continue ..."), 1);
  }
}

TEST(TabulixSpaceGroups, RejectedNumbersLogNothing) {
  for (const char* name : {"0", "231", "Q 9 z"}) {
    SCOPED_TRACE(name);
    const Transcript t = Drive(std::string(name) + "\n\n", [] { Space_Group_Info(); });
    EXPECT_EQ(t.log, "");
    EXPECT_EQ(Count(t.screen, " Space Group (HM/Hall/Num): "), 2);  // asked again
    EXPECT_EQ(Count(t.screen, " => Press <enter> to continue ..."), 1);
  }
}

TEST(TabulixSpaceGroups, SymbolsWrittenWithoutBlanks) {
  // Read as the one tabulated symbol they match: group 62 and its Hall
  // symbol, or Cmce (the 5th edition of International Tables A for Cmca,
  // 64, Hall -C 2bc 2).
  struct Case {
    const char* written;
    const char* hm;
    const char* hall;
  } cases[] = {{"Pnma", "P n m a", "-P 2ac 2n"}, {"pnma", "P n m a", "-P 2ac 2n"}, {"Cmce", "C m c a", "-C 2bc 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const Transcript t = Drive(std::string(c.written) + "\n\n", [] { Space_Group_Info(); });
    EXPECT_NE(t.log.find(c.hm), std::string::npos);
    EXPECT_NE(t.log.find(c.hall), std::string::npos);
  }
  // One that matches none says how to write a symbol and asks again.
  const Transcript t = Drive("Pxma\n\n", [] { Space_Group_Info(); });
  EXPECT_EQ(t.log, "");
  EXPECT_NE(t.screen.find("write it with blanks between its parts"), std::string::npos);
  EXPECT_EQ(Count(t.screen, " Space Group (HM/Hall/Num): "), 2);
}

TEST(TabulixSpaceGroups, LaueClassAndPointGroup) {
  // Laue classes and point groups of International Tables A, Table 3.1.2.1.
  struct Case {
    const char* group;
    const char* laue;
    const char* pg;
  } cases[] = {{"1", "-1", "1"},         {"P 21/c", "2/m", "2/m"},  {"62", "mmm", "mmm"},
               {"P 4/m m m", "4/mmm", "4/mmm"}, {"I -4 2 d", "4/mmm", "-42m"},
               {"P 63/m m c", "6/mmm", "6/mmm"}, {"F d -3 m", "m-3m", "m-3m"}, {"P 21 3", "m-3", "23"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const Transcript t = Drive(std::string(c.group) + "\n\n\n", [] { Laue_Point_Group(); });
    const std::string l = korv::fixed_text(c.laue, 5), p = korv::fixed_text(c.pg, 5);
    const std::string value =
        "      " + l + std::string(10, ' ') + p + std::string(13, ' ') + l + std::string(10, ' ') + p + "\n";
    EXPECT_NE(t.screen.find("   =========================================================\n" + value),
              std::string::npos);
    // Heading once per pass (two passes), the table once.
    EXPECT_EQ(Count(t.log, "     Determination of the Laue class and Point Group \n"), 2);
    EXPECT_EQ(Count(t.log, value), 1);
  }
}

TEST(TabulixSpaceGroups, MenuAnswers) {
  struct Case {
    const char* answer;
    const char* title;
    int n;
  } cases[] = {{"1", "     Space Groups Information (Complete information on the Screen)", 1},
               {" 6", "     Determination of the Laue class and Point Group ", 1},
               {"11", "     Space Groups Information", 0},
               {"1x", "     Space Groups Information", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const Transcript t = Drive(std::string(c.answer) + "\n\n\n", [] { Space_Group_Menu(); });
    EXPECT_EQ(Count(t.screen, c.title), c.n);
    EXPECT_EQ(Count(t.screen, "     Space Groups Menu "), 2);
  }
}

}  // namespace tabulix_spacegroups_test

}  // namespace tabulix
