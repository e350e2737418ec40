// Plot files .pl1/.pl2 and the profile listing.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_plot_files_test {

using namespace refine;
using namespace refine::output_test;
using korv::test::read_lines;

std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

class PlotFiles : public Output_Test {
 protected:
  // Points 10.0 .. 12.0 by 0.1; region 10.5 .. 10.8; phases 1-3 with one
  // reflection each.
  void job() {
    Make_Job(1, 3, 21, 10.0f, 0.1f, 8.0f,
             {{1, 0, 0, 1, 10.3f, 0.1f, 1.0f}, {1, 1, 0, 2, 10.5f, 0.1f, 1.0f}, {1, 1, 1, 3, 10.65f, 0.1f, 1.0f}});
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Nex = 1;
    pat.LowT(1) = 10.5f;
    pat.HighT(1) = 10.8f;
    for (int i = 1; i <= 21; ++i) {
      Run_Arrays.Y(i, 1) = 100.0f;
      Run_Arrays.YC(i, 1) = 90.5f;
    }
  }
};

TEST_F(PlotFiles, IntegerAndRealTicksAndRegions) {
  job();
  Write_PL_Files_Int(1, 3, 8.0f, 1000.0f);
  auto p2 = read_lines("job.pl2");
  ASSERT_EQ(p2.size(), 3u);
  // T16 = 62.5: Posr 0, -62, -124 (trunc(T16) times phase - 1).
  EXPECT_EQ(p2[0], "       10.3000       0 (  1  0  0)   0");
  EXPECT_EQ(p2[1].substr(14, 8), "     -62");
  EXPECT_EQ(p2[2].substr(14, 8), "    -124");
  auto p1 = read_lines("job.pl1");
  ASSERT_EQ(p1.size(), 21u);
  // Point 6 (10.5) is on the region's bound: difference 0 - trunc(250), background 8 - 2.
  EXPECT_EQ(p1[5], "       10.5000      100       90     -250        6");
  EXPECT_EQ(p1[4], "       10.4000      100       90     -241        6");
  Write_PL_Files_Real(1, 3, 8.0f, 1000.0f);
  p2 = read_lines("job.pl2");
  EXPECT_EQ(p2[2].substr(14, 8), "    -125");  // trunc(-T16 x 2)
  p1 = read_lines("job.pl1");
  EXPECT_EQ(p1[8], "       10.8000      100.0000       90.5000     -250.0000        6.0000");
  EXPECT_EQ(p1[9], "       10.9000      100.0000       90.5000     -240.5000        6.0000");
}

TEST_F(PlotFiles, FreeFormatRegionsLeaveTheModelWhole) {
  job();
  Write_PL_Files_Free(1, 3, 8.0f, 1000.0f);
  const auto p1 = read_lines("job.pl1");
  // 21 points, an extra line after the point at lo - step (10.4) and one
  // after the point at hi (10.8).
  ASSERT_EQ(p1.size(), 23u);
  EXPECT_EQ(numbers(p1[4]), (std::vector<double>{10.4, 100, 90.5, 9.5}));
  EXPECT_EQ(numbers(p1[5]), (std::vector<double>{10.4, 0, 0, 0}));
  EXPECT_EQ(numbers(p1[6]), (std::vector<double>{10.5, 0, 0, 0}));
  EXPECT_EQ(numbers(p1[10]), (std::vector<double>{10.9, 0, 0, 0}));
  EXPECT_EQ(numbers(p1[11]), (std::vector<double>{10.9, 100, 90.5, 9.5}));
  EXPECT_FLOAT_EQ(Run_Arrays.Y(6, 1), 100.0f);
  EXPECT_FLOAT_EQ(Run_Arrays.YC(6, 1), 90.5f);
  // The reflection at lo is written, the one inside is not; phase 2 sits near 8.
  const auto p2 = read_lines("job.pl2");
  ASSERT_EQ(p2.size(), 2u);
  EXPECT_EQ(numbers(p2[1]), (std::vector<double>{10.5, static_cast<double>(10 - Run_Arrays.IREFS(2, 1) / 140000000), 0.8}));
  EXPECT_EQ(numbers(p2[1])[1], 8);
  fs::remove("job.pl1");
  Write_PL_Files_Free(1, 3, 8.0f, 8.0f);
  EXPECT_FALSE(fs::exists("job.pl1"));
}

TEST_F(PlotFiles, ProfileListingBlocks) {
  struct Case {
    int npts;
    size_t lines, last_groups_line1, groups_line60;
  } cases[] = {{250, 1 + 60 + 2 + 60, 1, 0}, {300, 1 + 60 + 2 + 60, 1, 1}, {240, 61, 4, 4}};
  for (const Case& c : cases) {
    Make_Job(1, 1, c.npts, 10.0f, 0.01f, 1.0f, {});
    const auto l = korv::test::unit_lines(7, [] { Write_Profile_Listing(1); });
    ASSERT_EQ(l.size(), c.lines) << c.npts;
    EXPECT_EQ(l[0], "1 " + std::string(4 * 32, ' ').replace(0, 128,
                                                             "2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS    YCALC "
                                                             "VARIANCE 2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS  "
                                                             "  YCALC VARIANCE "));
    // A group is 1 + 7 + 3 x 8 = 32 characters.
    EXPECT_EQ(l[1].size(), 4u * 32u);
    EXPECT_EQ(l[1].substr(0, 8), "  10.000");
    const size_t rest = c.lines > 61 ? 63 : 1;
    EXPECT_EQ(l[rest].size(), c.last_groups_line1 * 32u) << c.npts;
    EXPECT_EQ(l[rest + 59].size(), c.groups_line60 * 32u) << c.npts;
  }
}

// A calculated-pattern file that cannot be created stops the run.
TEST_F(PlotFiles, CalculatedPatternFileThatCannotBeCreatedStopsTheRun) {
  Make_Job(1, 1, 21, 10.0f, 0.125f, 0.0f, {});
  korv::set_text(Job.Patterns(1).Data_File_Name, "scan_07");
  fs::create_directories("scan_07.calc");  // a folder of that name
  EXPECT_THROW(Write_Calc_Pattern_File(1, 210.0f), Run_Abort);
}

TEST_F(PlotFiles, CalculatedPatternOverThePlotRange) {
  Make_Job(1, 1, 21, 10.0f, 0.125f, 0.0f, {});  // x exact in binary
  Refine_Pattern_Type& pat = Job.Patterns(1);
  korv::set_text(pat.Data_File_Name, "scan_07");
  pat.Tsamp = 1.5f;
  for (int i = 1; i <= 21; ++i) Run_Arrays.YC(i, 1) = 10.0f * static_cast<float>(i);
  pat.Plot_Min = 10.25f;   // point 3
  pat.Plot_Max = 11.375f;  // point 12
  Write_Calc_Pattern_File(1, 210.0f);
  auto l = read_lines("scan_07.calc");
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "! Calculated Pattern for scan_07");
  EXPECT_EQ(l[1], "! TITLE: Test pattern");
  EXPECT_EQ(l[2], "      10.250000       0.125000      11.375000   TSAMP      1.500");
  // i1 = trunc(2 + 1.05) = 3, i2 = trunc(11 + 1.05) = 12: ten values, R7.3 for Ymax 210.
  EXPECT_EQ(l[3], " 30.000  40.000  50.000  60.000  70.000  80.000  90.000 100.000 ");
  EXPECT_EQ(l[4], "110.000 120.000 ");
  // Ymax 10^5 and more: R9.0.
  Write_Calc_Pattern_File(1, 100000.0f);
  EXPECT_EQ(read_lines("scan_07.calc")[3].substr(0, 10), "      30. ");
  // Variable step: from the last point strictly below 2Th1 (point 2) to the
  // last strictly below 2Th2 (point 11).
  pat.Const_Step = 0;
  Write_Calc_Pattern_File(1, 210.0f);
  l = read_lines("scan_07.calc");
  ASSERT_EQ(l.size(), 6u + 10u);
  EXPECT_EQ(l[0], "XYDATA");
  EXPECT_EQ(l[5], "TEMP       1.500");
  EXPECT_EQ(l[6], "       10.1250       20.0000");
  EXPECT_EQ(l[15], "       11.2500      110.0000");
}


}  // namespace refine_plot_files_test
