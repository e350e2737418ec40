// Background, difference and simulated-pattern files and the sequential
// results file, line by line against their layouts.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_pattern_files_test {

using namespace refine;
using namespace refine::output_test;
using korv::test::read_lines;

class PatternFiles : public Output_Test {};

// Twelve points at 10, 10.5, ..., background 12.5 and -12.5 alternately.
void small_pattern() {
  Make_Job(1, 1, 12, 10.0f, 0.5f, 0.0f, {});
  korv::set_text(Job.Patterns(1).Data_File_Name, "run7");
  Job.Patterns(1).Pattern_Values(1) = 0.25f;  // zero
  Job.Patterns(1).Pcr.IRF_Zero = 0.25f;       // instrumental zero: s = 0.5
  for (int i = 1; i <= 12; ++i) {
    Run_Arrays.BK(i, 1) = (i % 2 == 1) ? 12.5f : -12.5f;
    Run_Arrays.YC(i, 1) = 100.0f;
    Run_Arrays.Y(i, 1) = 100.0f + static_cast<float>(i);
    Run_Arrays.VAR(i, 1) = 16.0f;
  }
}

TEST_F(PatternFiles, BackgroundConstantStep) {
  small_pattern();
  Job.Patterns(1).Ppl = 2;
  Write_Background_File(1);
  const auto l = read_lines("job.bac");
  ASSERT_EQ(l.size(), 3u);
  // (3F16.6,A,A): Thmin - s, Step, Thmax - s; the data code at 512 characters.
  EXPECT_EQ(l[0], "        9.500000        0.500000       15.000000  Background of: run7" + std::string(508, ' '));
  // (10I8): halves away from zero, 12.5 -> 13 and -12.5 -> -13.
  EXPECT_EQ(l[1], "      13     -13      13     -13      13     -13      13     -13      13     -13");
  EXPECT_EQ(l[2], "      13     -13");
}

// A background file that cannot be opened, with the pattern suffix or
// without it, stops the run with the names.
TEST_F(PatternFiles, BackgroundFileThatCannotBeOpenedStopsTheRun) {
  small_pattern();
  Job.Patterns(1).Ppl = 2;
  fs::create_directories("job.bac");  // a folder of that name
  EXPECT_THROW(Write_Background_File(1), Run_Abort);
  EXPECT_TRUE(pane_has(" => Error opening a BAC-file: job.bac"));
}

TEST_F(PatternFiles, DifferenceVariableStepAndPlusBackground) {
  small_pattern();
  Job.Patterns(1).Const_Step = 0;
  Job.Patterns(1).Ppl = 3;
  Write_Background_File(1);
  auto l = read_lines("job.bac");
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[0], "!  Difference pattern for : job" + std::string(509, ' '));
  // d = Y - b - YC = 1 - 12.5 at point 1, x - s = 9.5.
  EXPECT_EQ(l[1], "        9.5000      -11.5000");
  EXPECT_EQ(l[2], "       10.0000       14.5000");
  Job.Patterns(1).Ppl = 4;
  Job.Patterns(1).Tsamp = 293.15f;
  Write_Background_File(1);
  l = read_lines("job.bac");
  ASSERT_EQ(l.size(), 18u);
  EXPECT_EQ(l[0], "XYDATA");
  EXPECT_EQ(l[1], "Zero-corrected difference pattern + background of:job" + std::string(509, ' '));
  EXPECT_EQ(l[2], "INTER   1.0  1.0  0      0.500000");
  EXPECT_EQ(l[3], "TEMP      293.1500");
  EXPECT_EQ(l[4], "2Theta/TOF/E(KeV)     Intensity         Sigma");
  EXPECT_EQ(l[5], "---------------------------------------------");
  // (F17.4,2F14.2): x - s, Y - YC, sqrt(variance).
  EXPECT_EQ(l[6], "           9.5000          1.00          4.00");
}

// An existing job.bac is copied to job.bak (and the listing says so) only
// when the run read its background from it; otherwise it is replaced and a
// job.bak of the user's is left alone.
TEST_F(PatternFiles, ExistingBackgroundFileKeptOnlyWhenTheRunReadIt) {
  for (const bool read_by_run : {true, false}) {
    SCOPED_TRACE(read_by_run);
    small_pattern();
    Job.Patterns(1).Ppl = 2;
    std::string user;
    for (int i = 0; i < 40; ++i) user += "user background line " + std::to_string(i) + "\n";
    korv::test::write_file("job.bac", user);
    korv::test::write_file("job.bak", "my own file\n");
    Run_Inputs.clear();
    if (read_by_run) Run_Inputs.push_back("job.bac");
    korv::io::open_unit_memory(7);
    Write_Background_File(1);
    const std::string listing = korv::io::memory_contents(7);
    korv::io::close_unit(7);
    EXPECT_EQ(korv::test::read_file("job.bak"), read_by_run ? user : "my own file\n");
    EXPECT_EQ(read_lines("job.bac").size(), 3u);
    EXPECT_EQ(listing.find("job.bac has been copied to job.bak") != std::string::npos, read_by_run);
  }
  Run_Inputs.clear();
}

TEST_F(PatternFiles, SimulatedPatternHasPoissonNoise) {
  const int n = 4000;
  Make_Job(1, 1, n, 5.0f, 0.02f, 0.0f, {});
  Job.Patterns(1).Job = 2;
  korv::set_text(Job.Options.Title, "COMM simulated run");
  for (int i = 1; i <= n; ++i) Run_Arrays.Y(i, 1) = 400.0f;
  Write_Simulated_Pattern(1);
  double sum = 0, sum2 = 0;
  for (int i = 1; i <= n; ++i) {
    const double z = (Run_Arrays.Y(i, 1) - 400.0) / 20.0;
    sum += z;
    sum2 += z * z;
  }
  const double mean = sum / n, var = sum2 / n - mean * mean;
  // Standard errors: 1/sqrt(n) = 0.016 for the mean, sqrt(2/n) = 0.022 for the variance.
  EXPECT_NEAR(mean, 0.0, 0.08);
  EXPECT_NEAR(var, 1.0, 0.11);
  const auto l = read_lines("job.sim");
  ASSERT_EQ(l.size(), 1u + n / 8);
  // (3F16.6,2X,A) with the title from its fifth character, then (8I10).
  EXPECT_EQ(l[0].substr(0, 32), "        5.000000        0.020000");
  EXPECT_EQ(l[0].substr(48), "   simulated run");
  EXPECT_EQ(l[1].size(), 80u);
  EXPECT_EQ(std::stoi(l[1].substr(0, 10)), static_cast<int>(Run_Arrays.Y(1, 1)));
}

// The dimensions report's memory line is (A,I9,A): a count of more than
// nine digits (5 GB) fills the field with asterisks, as the listing's
// numbers do.
TEST_F(PatternFiles, DimensionsReportMemoryLineInNineColumns) {
  Make_Job(1, 1, 10, 10.0f, 1.0f, 0.0f, {});
  const auto saved = Allocated_Bytes;
  for (const auto& [bytes, field] : {std::pair<long long, std::string>{123456789LL, "123456789"},
                                     std::pair<long long, std::string>{5000000000LL, "*********"}}) {
    Allocated_Bytes = bytes;
    const auto l = korv::test::unit_lines(7, [&] { Write_Dimensions_Report(7); });
    bool found = false;
    for (const auto& s : l)
      found = found || s == " => Total approximate array memory (dynamic + static): " + field + " bytes";
    EXPECT_TRUE(found) << field;
  }
  Allocated_Bytes = saved;
}

TEST_F(PatternFiles, SequentialResultsBlock) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  korv::set_text(Job.Patterns(1).Data_File_Name, "scan_001");
  Job.Patterns(1).Tsamp = 10.0f;
  Job.Options.Rpa = -3;
  Final_Run_Values.NP = 2;
  Final_Run_Values.Final_Chi2 = 1.5f;
  Run_Arrays.Param.NAMPAR(1) = korv::Fixed_Text<20>("Zero");
  Run_Arrays.Param.VALX(1) = 0.015625f;
  Run_Arrays.Param.SVALX(1) = 0.05f;  // larger than twice the value
  Run_Arrays.Param.NAMPAR(2) = korv::Fixed_Text<20>("Scale");
  Run_Arrays.Param.VALX(2) = 2.5f;
  Run_Arrays.Param.SVALX(2) = 0.125f;
  korv::test::write_file("job.seq", "an older series\n");
  Write_Sequential_Results();
  EXPECT_EQ(Job.Options.Rpa, -2);
  auto l = read_lines("job.seq");
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[0], "NEW_REFINEMENT       scan_001");
  EXPECT_EQ(l[1], "NUMPAR     2");
  EXPECT_EQ(l[4], std::string("PARVAL ") + "    0" + "  " + "   10.0000" + "        1");
  // G17.6 of 1.5: F13.5 and four blanks.
  EXPECT_EQ(l[5], std::string("GLOBAL_CHI_2 ") + "      1.50000" + "    ");
  // G18.8: 0 with the deviation |value| = 0.015625 (exponent form below 0.1).
  // G18.8 of zero is F14.7 and four blanks.
  EXPECT_EQ(l[9], std::string("     1") + std::string(16, ' ') + "Zero" + "     0.0000000    " + "    0.15625000E-01");
  EXPECT_EQ(l[10], std::string("     2") + std::string(15, ' ') + "Scale" + "     2.5000000    " + "    0.12500000    ");
  // Rpa -2 appends the next block.
  Write_Sequential_Results();
  EXPECT_EQ(read_lines("job.seq").size(), 22u);
}


}  // namespace refine_pattern_files_test
