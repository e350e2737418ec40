// The space-group menu: full report and Laue class of one group.
#include <gtest/gtest.h>

#include <string>

#include "korv_text.h"
#include "tabulix_reflections.h"
#include "tabulix_spacegroups.h"
#include "tabulix_wyckoff.h"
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

TEST(TabulixSpaceGroups, SymbolsWrittenWithoutBlanksAreRefused) {
  // The symmetry module reads a Hermann-Mauguin symbol in its parts: one
  // written without blanks is refused with the module's own message, and
  // the question comes again, in both options of the menu.
  for (const char* written : {"Pnma", "pnma", "Cmce", "P21/c", "Pxma"}) {
    SCOPED_TRACE(written);
    for (int option = 1; option <= 2; ++option) {
      const Transcript t = Drive(std::string(written) + "\n\n\n", [option] {
        if (option == 1)
          Space_Group_Info();
        else
          Laue_Point_Group();
      });
      EXPECT_EQ(t.log.find("Space Group:"), std::string::npos) << t.log;
      EXPECT_NE(t.screen.find("Error in the provided symbol/number of the space group\n"), std::string::npos)
          << t.screen;
      EXPECT_EQ(t.screen.find("write it with blanks"), std::string::npos);
      EXPECT_EQ(Count(t.screen, " Space Group (HM/Hall/Num): "), 2);
    }
  }
}

// The other options that ask for a group refuse a compact symbol alike,
// with the module's message.
TEST(TabulixSpaceGroups, EveryOptionAskingForAGroupRefusesACompactSymbol) {
  const struct {
    const char* what;
    void (*option)();
  } options[] = {{"operators", Symmetry_Operators_List}, {"settings", Setting_Conversions},
                 {"new basis", Group_In_New_Basis},       {"multiplicity", Reflection_Multiplicity_Option},
                 {"Wyckoff", Wyckoff_Compare_Group}};
  for (const auto& o : options) {
    SCOPED_TRACE(o.what);
    const Transcript t = Drive("Pnma\n\n\n\n", [&o] { o.option(); });
    EXPECT_NE(t.screen.find("Error in the provided symbol/number of the space group\n"), std::string::npos) << t.screen;
    EXPECT_EQ(t.screen.find("write it with blanks"), std::string::npos) << t.screen;
    EXPECT_EQ(t.screen.find("P n m a"), std::string::npos) << t.screen;
  }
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
