// The element lookup of the chemical-information menu.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "korv_chemical_tables.h"
#include "tabulix_chemistry.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_chemistry_test {

TEST(TabulixChemistry, LookupBySymbolOrNumber) {
  // Atomic numbers and names of the periodic table.
  struct Case {
    const char* answer;
    bool by_number;
    int z;
    const char* symbol;
  } cases[] = {{"Fe", false, 26, "FE"}, {"fe", false, 26, "FE"},   {"FE", false, 26, "FE"},
               {"26", true, 26, "FE"},  {"  26", true, 26, "FE"},  {"Fe2+", false, 26, "FE"},
               {"O", false, 8, "O "},   {"1", true, 1, "H "},      {"5", true, 5, "B "},
               {" cu", false, 29, "CU"}, {"92", true, 92, "U "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Starts as the opposite of the expected value, so the check below passes only if Find_Element
    // sets it.
    bool by_number = !c.by_number;
    const int i = Find_Element(c.answer, by_number);
    ASSERT_GT(i, 0);
    EXPECT_EQ(by_number, c.by_number);
    EXPECT_EQ(korv::Element_Table(i).Z, c.z);
    // Symbols are held two characters wide in upper case, so oxygen has to compare equal to "O "
    // with its blank.
    EXPECT_EQ(korv::Element_Table(i).Symbol, c.symbol);
  }
}

TEST(TabulixChemistry, NothingFound) {
  // 200 and -3 are read as numbers that no record has, and a failed number lookup does not fall
  // back to symbols. "26 27" and "Xq" are looked up as the symbols "26" and "XQ", which do not
  // exist.
  for (const char* answer : {"200", "-3", "26 27", "Xq"}) {
    SCOPED_TRACE(answer);
    bool by_number = false;
    EXPECT_EQ(Find_Element(answer, by_number), 0);
  }
}

TEST(TabulixChemistry, OxidationText) {
  const int two_three[5] = {2, 3, 0, 0, 0};
  const int none[5] = {0, 0, 0, 0, 0};
  const int mixed[5] = {-1, 1, 5, 7, 0};
  // Each state takes three columns and zeros take none: two states fill 6 columns and 14 blanks
  // make up the 20.
  EXPECT_EQ(Oxidation_Text(two_three), "  2  3              ");
  EXPECT_EQ(Oxidation_Text(none), std::string(20, ' '));
  EXPECT_EQ(Oxidation_Text(mixed), " -1  1  5  7        ");
}

TEST(TabulixChemistry, IronScreenAndLogForms) {
  // Iron: Z 26, standard atomic weight 55.845 (IUPAC); the number form
  // prints five decimals, the symbol form four.
  const Transcript by_symbol = Drive("Fe\n\n\n", [] { Element_Information(); });
  // The first empty line answers the pause after the record; the second is the empty answer that
  // leaves the option.
  const Transcript by_number = Drive("26\n\n\n", [] { Element_Information(); });
  for (const Transcript* t : {&by_symbol, &by_number}) {
    EXPECT_TRUE(std::regex_search(t->screen, std::regex("\n                 Name: (IRON|Iron) *\n")));
    EXPECT_NE(t->screen.find("\n               Symbol: FE\n        Atomic Number:  26\n"), std::string::npos);
    EXPECT_EQ(Count(t->log, "     International Chemical Table \n"), 1);
    EXPECT_EQ(Count(t->log, "Atomic Number:  26"), 1);
  }
  // The blanks follow from the field widths: 55.8450 has 7 characters, so (f8.4) adds one blank to
  // the one after the colon, while 55.84500 has 8 and (f10.5) adds two.
  EXPECT_TRUE(std::regex_search(by_symbol.screen, std::regex("\n        Atomic Weight:  55\\.84[4-7]\\d\n")));
  EXPECT_TRUE(std::regex_search(by_number.screen, std::regex("\n        Atomic Weight:   55\\.84[4-7]\\d\\d\n")));
  // The symbol form puts two more blanks before the radius, hence four here against two in the
  // number form.
  EXPECT_TRUE(std::regex_search(by_symbol.screen, std::regex("\n      Covalent Radius:    \\d\\.\\d{3}\n")));
  EXPECT_TRUE(std::regex_search(by_number.screen, std::regex("\n      Covalent Radius:  \\d\\.\\d{3}\n")));
  // Symbol form: one empty line before the record on the screen, two in the log.
  EXPECT_NE(by_symbol.screen.find(": \n                 Name: "), std::string::npos);
  EXPECT_NE(by_symbol.log.find(" \n\n\n                 Name: "), std::string::npos);
  EXPECT_NE(by_number.screen.find(": \n\n                 Name: "), std::string::npos);
  EXPECT_NE(by_number.log.find(" \n\n                 Name: "), std::string::npos);
}

TEST(TabulixChemistry, UnknownElementOnlyPauses) {
  const Transcript t = Drive("200\n\n\n", [] { Element_Information(); });
  EXPECT_EQ(Count(t.screen, "Name:"), 0);
  EXPECT_EQ(Count(t.screen, " => Press <enter> to continue ..."), 1);
  // The log holds the heading once: the pass for 200 writes it before the lookup fails, and the
  // empty answer of the next pass returns before logging.
  EXPECT_EQ(t.log, " \n     International Chemical Table \n ====================================\n \n");
}

}  // namespace tabulix_chemistry_test

}  // namespace tabulix
