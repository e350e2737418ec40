// Other settings and notations of a space group.
#include <gtest/gtest.h>

#include <string>

#include "korv_crystallographic_symmetry.h"
#include "tabulix_spacegroups.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_settings_test {

TEST(TabulixSettings, CutGenerators) {
  korv::Array1<std::string> gen;
  struct Case {
    std::string line;
    int n;
  } cases[] = {{"x,y,z;-x,-y,-z", 2}, {"x,y,z;-x,-y,-z;", 2}, {"  -x,y,-z ", 1}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Cut_Generators(c.line, gen), c.n);
  }
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "x,y,z;";
  EXPECT_EQ(Cut_Generators(twelve, gen), 10);
  Cut_Generators("x,y,z ; -x,-y,-z", gen);
  EXPECT_EQ(korv::trimmed(gen(2)), "-x,-y,-z");
  EXPECT_EQ(gen(2).size(), 60u);
}

TEST(TabulixSettings, NonStandardFromGenerators) {
  // P -1 from its generators; identity transformations end after the report.
  for (const char* setting : {"", "a,b,c;0,0,0", " a, b, c ; 0,0,0"}) {
    SCOPED_TRACE(setting);
    const Transcript t = Drive(std::string("x,y,z;-x,-y,-z\n\n") + setting + "\n\n", [] { Non_Standard_From_Generators(); });
    EXPECT_NE(t.screen.find("P -1"), std::string::npos);
    EXPECT_NE(t.log.find("P -1"), std::string::npos);
    EXPECT_EQ(Count(t.screen, " => Setting: "), 0);
  }
  // The C-centred cell a-b, a+b, c of P -1 doubles it: one centring vector
  // (1/2,1/2,0), four operators.
  const Transcript c = Drive("x,y,z;-x,-y,-z\n\na-b,a+b,c;0,0,0\n\n", [] { Non_Standard_From_Generators(); });
  EXPECT_EQ(Count(c.screen, " => Setting: "), 1);
  EXPECT_EQ(Count(c.screen, "   Lattice centring vector #   2   "), 1);
  EXPECT_EQ(Count(c.screen, "SymmOp"), 4);
  EXPECT_EQ(Count(c.log, "SymmOp"), 4);
  const Transcript singular = Drive("x,y,z;-x,-y,-z\n\na,b,a;0,0,0\n\n\n", [] { Non_Standard_From_Generators(); });
  EXPECT_EQ(Count(singular.screen, "Inversion Matrix Failed on: Setting_Change_NonConv"), 1);
}

TEST(TabulixSettings, Conversions) {
  const Transcript t = Drive("P 21/c\n\n\n\n\n\n", [] { Setting_Conversions(); });
  for (const char* block : {" IT -> ML\n", " IT -> KO\n", " IT -> ZA\n", " IT -> BC\n"}) EXPECT_EQ(Count(t.screen, block), 1);
  EXPECT_EQ(Count(t.screen, " => Press <enter> to continue ..."), 5);
  EXPECT_EQ(t.log, "");
}

TEST(TabulixSettings, NewBasis) {
  // The unit matrix keeps the group; a singular P is refused.
  const Transcript same = Drive("P 21/c\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n\n\n", [] { Group_In_New_Basis(); });
  EXPECT_NE(same.screen.find("Number of Space group:  14\n"), std::string::npos);
  EXPECT_NE(same.screen.find("General multiplicity:   4\n"), std::string::npos);
  EXPECT_NE(same.screen.find("a'=a, b'=b, c'=c  -> Origin: (0,0,0)"), std::string::npos);
  const Transcript singular = Drive("P 21/c\n1 0 0\n1 0 0\n0 0 1\n0 0 0\n\n\n", [] { Group_In_New_Basis(); });
  EXPECT_EQ(Count(singular.screen, "Inversion Matrix Failed"), 1);
  // A line holding more than three numbers gives its first three; one with
  // fewer is reported and the option asks again.
  const Transcript more = Drive("P 21/c\n1 0 0 5\n0 1 0 7 8\n0 0 1\n0 0 0 9\n\n\n", [] { Group_In_New_Basis(); });
  EXPECT_EQ(more.screen.find(" => Each line must hold three numbers"), std::string::npos) << more.screen;
  EXPECT_NE(more.screen.find("a'=a, b'=b, c'=c  -> Origin: (0,0,0)"), std::string::npos) << more.screen;
  const Transcript fewer = Drive("P 21/c\n1 0\n0 1 0\n0 0 1\n0 0 0\n\n\n", [] { Group_In_New_Basis(); });
  EXPECT_NE(fewer.screen.find(" => Each line must hold three numbers"), std::string::npos) << fewer.screen;
}

}  // namespace tabulix_settings_test

}  // namespace tabulix
