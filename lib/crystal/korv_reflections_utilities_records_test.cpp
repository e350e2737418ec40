// Reflection records and lists: creation, the size estimate and the report.
#include "korv_reflections_utilities.h"

#include <gtest/gtest.h>

#include <limits>

#include <climits>

#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"


namespace korv_reflections_utilities_records_test {
using namespace korv;

// Checks list creation, the size estimate and the exact text of the printed report. The report
// tests go through this helper, which opens unit 31 in memory, lets write_reflist_info print to
// it, copies the contents, closes the unit and splits the text into lines. Closing it each time
// lets one test call the helper repeatedly on the same unit. The expected strings fix column
// widths and blank lines, so a change in the report's layout has to be matched here.
std::vector<std::string> report(const Reflection_List_Type& l, std::optional<std::string_view> mode) {
  io::open_unit_memory(31);
  write_reflist_info(l, 31, mode);
  std::istringstream in(io::memory_contents(31));
  io::close_unit(31);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

TEST(ReflRecords, InitReflist) {
  Reflection_List_Type l;
  init_reflist(l, 5);
  ASSERT_EQ(l.nref, 5);
  ASSERT_EQ(l.Ref.size(), 5);
  // Nonzero values go into record 3 so that a record surviving the next init_reflist would show up
  // in the loop below.
  l.Ref(3).s = 0.7f;
  l.Ref(3).h = Vec3i{{1, 2, 3}};
  init_reflist(l, 4);  // old records are released, new ones zero
  ASSERT_EQ(l.Ref.size(), 4);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(l.Ref(i).s, 0.0f);
    EXPECT_EQ(l.Ref(i).h(1) + l.Ref(i).h(2) + l.Ref(i).h(3) + l.Ref(i).mult, 0);
    EXPECT_EQ(l.Ref(i).fo + l.Ref(i).fc + l.Ref(i).phase + l.Ref(i).free3, 0.0f);
  }
  init_reflist(l);
  EXPECT_EQ(l.nref, 0);
  EXPECT_EQ(l.Ref.size(), 0);
  init_reflist(l, 0);
  EXPECT_EQ(l.Ref.size(), 0);
  // A negative count is kept in nref although no record is created.
  init_reflist(l, -3);
  EXPECT_EQ(l.nref, -3);
  EXPECT_EQ(l.Ref.size(), 0);
  // Six and fourteen fields of 4 bytes, with no padding: 6 * 4 = 24 and 14 * 4 = 56.
  static_assert(sizeof(Reflect_Type) == 24 && sizeof(Reflection_Type) == 56);
}

// n = trunc(8 s^3 1.05 4 pi V / 3): 1.05 * 4 pi * 1000 / 3 = 4398.2.
TEST(ReflRecords, MaxNumRef) {
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f), 4398);
  // The estimate is truncated first: 2 * 4398 / 4 = 2199.
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, std::nullopt, 4), 2199);
  // A Mult of 0 is raised to 1, so the result is 2 * 4398 = 8796.
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, std::nullopt, 0), 8796);
  // shell: (1.05 - 0.125) * 4 pi * 1000 / 3 = 3874.6
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, 0.25f), 3874);
  // No clamp at zero: -1.05 * 4 pi * 1000 / 3 = -4398.2, and an inner limit
  // beyond the outer one (1.05 - 8 * 0.75^3) * 4 pi * 1000 / 3 = -9738.9.
  EXPECT_EQ(get_maxnumref(0.5f, -1000.0f), -4398);
  // Truncation goes toward zero for negative estimates too: 2 * (-4398) / 4 = -2199.
  EXPECT_EQ(get_maxnumref(0.5f, -1000.0f, std::nullopt, 4), -2199);
  EXPECT_EQ(get_maxnumref(0.5f, 1000.0f, 0.75f), -9738);
  // Beyond an int (8 * 100^3 * 1.05 * 4 pi * 1e6 / 3 = 3.5e13), or no
  // number: as many as an int holds, which every caller refuses.
  EXPECT_EQ(get_maxnumref(100.0f, 1.0e6f), INT_MAX);
  // Doubling and then halving leaves 3.5e13, still beyond an int, so the limit applies after Mult.
  EXPECT_EQ(get_maxnumref(100.0f, 1.0e6f, std::nullopt, 2), INT_MAX);
  EXPECT_EQ(get_maxnumref(std::numeric_limits<float>::quiet_NaN(), 1000.0f), INT_MAX);
}

TEST(ReflRecords, ReportLayout) {
  Reflection_List_Type l;
  init_reflist(l, 2);
  l.Ref(1).h = Vec3i{{1, -2, 3}};
  l.Ref(1).mult = 4;
  l.Ref(1).s = 0.25f;
  l.Ref(1).fo = 10.0f;
  l.Ref(1).fc = 12.5f;
  l.Ref(2).h = Vec3i{{-4, 5, 0}};

  // Without mode the title is at index 0, the column heads at 3, the two records at 5 and 6, and
  // the count at 9.
  const std::vector<std::string> x = report(l, std::nullopt);
  ASSERT_GE(x.size(), 12u);
  EXPECT_EQ(x[0], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  EXPECT_EQ(x[1], "    =================================================");
  EXPECT_EQ(x[2], "");
  EXPECT_EQ(x[3], "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
  // The last column is fo - fc, 10.0 - 12.5 = -2.5; the third real column is sfo, left at zero.
  EXPECT_EQ(x[5], "   1  -2   3    4     0.25000    10.00000     0.00000    12.50000    -2.50000");
  EXPECT_EQ(x[7], " ");
  EXPECT_EQ(x[9], " => Number of Reflections:      2");
  // The ranges are taken per index over (1,-2,3) and (-4,5,0), so the three maxima need not belong
  // to one reflection.
  EXPECT_EQ(x[10], " => H_max:    1    K_max:    5    L_max:    3");
  EXPECT_EQ(x[11], " => H_min:   -4    K_min:   -2    L_min:    0");
  EXPECT_EQ(x[12], " ");

  // Any mode puts two empty lines ahead of the title, which moves it to index 2.
  const std::vector<std::string> n = report(l, "nuclear");
  EXPECT_EQ(n[0], "");
  EXPECT_EQ(n[1], "");
  EXPECT_EQ(n[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
  EXPECT_EQ(n[3], "    ===================================================");
  EXPECT_EQ(report(l, "XRAY")[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  EXPECT_EQ(report(l, "Nuclear")[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
  EXPECT_EQ(report(l, "NUC")[2], "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
}

// A list without records prints the starting values of the index ranges.
TEST(ReflRecords, ReportOfEmptyList) {
  Reflection_List_Type l;
  const std::vector<std::string> x = report(l, std::nullopt);
  // Two title lines, three around the column heads, no rows, two blanks, the count, two range
  // lines and a closing blank make 11.
  ASSERT_EQ(x.size(), 11u);
  EXPECT_EQ(x[7], " => Number of Reflections:      0");
  // The comparison stops at the label, since INT_MIN does not fit the four-character field that
  // follows it.
  EXPECT_EQ(x[8].substr(0, 11), " => H_max: ");
}

}  // namespace korv_reflections_utilities_records_test
