// The naming rule of the output files and the fixed-column number fields.
#include "refine_output_names.h"

#include <gtest/gtest.h>

#include <string>

namespace refine_output_names_test {

using namespace refine;

// Besides the order of the parts, the table covers trimming of trailing blanks, a single-pattern
// job that gets no suffix for pattern 1, and pattern 0, which gets none even in a job of five
// patterns.
TEST(OutputNames, OneRuleForEveryPatternAndPhase) {
  struct Case {
    const char* stem;
    int pattern, phase;
    const char* ext;
    int npatt;
    Phase_Place place;
    const char* name;
  } cases[] = {
      {"abc   ", 1, 0, ".prf", 1, Phase_Place::Before_Suffix, "abc.prf"},
      {"abc", 2, 0, ".prf", 3, Phase_Place::Before_Suffix, "abc_2.prf"},
      {"abc", 12, 0, ".prf", 12, Phase_Place::Before_Suffix, "abc_12.prf"},
      {"abc", 80, 0, ".bac", 80, Phase_Place::Before_Suffix, "abc_80.bac"},
      {"abc", 1, 12, ".lvs", 1, Phase_Place::Before_Suffix, "abc12.lvs"},
      {"abc", 3, 12, ".sub", 4, Phase_Place::Before_Suffix, "abc12_3.sub"},
      {"abc", 3, 2, ".prf", 4, Phase_Place::After_Suffix, "abc_32.prf"},
      {"dir/abc", 0, 0, ".seq", 5, Phase_Place::Before_Suffix, "dir/abc.seq"},
      // Patterns above 9 and phases above 9 never give "*".
      {"x", 10, 16, ".mic", 10, Phase_Place::Before_Suffix, "x16_10.mic"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Output_File_Name(c.stem, c.pattern, c.phase, c.ext, c.npatt, c.place), c.name) << c.name;
}

// 12.5, 0.25 and 0.125 are exact in binary, so they are true halves and show the direction of
// rounding. -99.99995 rounds to -100.0000, nine characters for a field of eight, hence the
// asterisks.
TEST(OutputNames, FixedFieldsRoundHalfAwayAndStarWhenTooWide) {
  struct Case {
    double v;
    int w, d;
    const char* text;
  } cases[] = {
      {12.5, 8, 0, "     13."}, {-12.5, 8, 0, "    -13."}, {0.25, 4, 1, " 0.3"},  {-0.25, 5, 1, " -0.3"},
      {0.125, 6, 2, "  0.13"},   {99.99, 8, 4, " 99.9900"}, {-99.99995, 8, 4, "********"},
      {-0.00004, 10, 4, "   -0.0000"}, {0.5, 5, 4, ".5000"}, {123456.0, 5, 1, "*****"},
      {1.54056f, 12, 5, "     1.54056"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, because Append_F adds to what is already there.
    std::string s;
    Append_F(s, c.v, c.w, c.d);
    EXPECT_EQ(s, c.text) << c.v;
  }
  // Three fields go into one string without separators: -127 needs four columns and becomes "***",
  // 127 is padded to " 127", and 5 fills its single column.
  std::string s;
  Append_I(s, -127, 3);
  Append_I(s, 127, 4);
  Append_I(s, 5, 1);
  EXPECT_EQ(s, "*** 1275");
  EXPECT_EQ(Nearest_Int(12.5), 13);
  EXPECT_EQ(Nearest_Int(-12.5), -13);
  // Just short of the half, so it goes toward zero, unlike -12.5 above.
  EXPECT_EQ(Nearest_Int(-12.49), -12);
}


}  // namespace refine_output_names_test
