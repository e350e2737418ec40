// The IGOR text file: waves, offsets by hand, and job texts kept out of the
// command syntax.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <fstream>

#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_lsq_statistics.h"
#include "refine_output_test_job.h"

namespace refine_igor_file_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

class IgorFile : public Output_Test {};

TEST_F(IgorFile, WavesOffsetsAndSafeTexts) {
  Make_Job(1, 2, 4, 10.0f, 1.0f, 0.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 1.0f}});
  korv::set_text(Job.Phases(1).Phase_Name, "Ca5(PO4)3F\";Quit\\");
  korv::set_text(Job.Phases(2).Phase_Name, "Empty");
  korv::set_text(Control_File_Code, "ja\"b;");
  Job.Patterns(1).Nex = 1;
  Job.Patterns(1).LowT(1) = 0.0f;
  Job.Patterns(1).HighT(1) = 10.5f;
  const float yo[] = {100, 300, 120, 90}, yc[] = {95, 290, 125, 80};
  for (int i = 1; i <= 4; ++i) {
    Run_Arrays.Y(i, 1) = yo[i - 1];
    Run_Arrays.YC(i, 1) = yc[i - 1];
  }
  ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  Write_IGOR_File(1, 1, 2, 4);
  io::close_unit(17);
  const auto l = korv::test::read_lines("job.prf");
  ASSERT_GT(l.size(), 30u);
  EXPECT_EQ(l[0], "IGOR");
  EXPECT_EQ(l[1], "WAVES     TwoTheta,       Iobs,   Icalc,  Diff");
  EXPECT_EQ(l[3], "      10.000      100.00       95.00        5.00");
  EXPECT_EQ(l[7], "END");
  // M = 300: o = 10, t = 2, S = 12; ticks at L = -10.
  EXPECT_EQ(l[8], "WAVES     Phase1, tik1");
  EXPECT_EQ(l[10], "      11.000        -10");
  // The phase without reflections: one empty line.
  EXPECT_EQ(l[12], "WAVES     Phase2, tik2");
  EXPECT_EQ(l[14], "");
  // Excluded region cut to Thmin, at E = -(2 x 10 + 2) = -22.
  EXPECT_EQ(l[16], "WAVES Excrg1, excl1");
  EXPECT_EQ(l[18], "       10.00        -22");
  EXPECT_EQ(l[19], "       10.50        -22");
  auto find = [&](const std::string& start) {
    for (const auto& s : l)
      if (s.rfind(start, 0) == 0) return s;
    return std::string();
  };
  // F = -(Dmax + 2 S) = -(10 + 24).
  EXPECT_EQ(find("X Modify offset(Diff)"), "X Modify offset(Diff)={0,    -34}");
  EXPECT_EQ(find("X Modify offset(tik2)"), "X Modify offset(tik2)={0,   -12}");
  EXPECT_EQ(find("X SetAxis bottom"), "X SetAxis bottom    10.00,    13.00");
  const std::string box = find("X TextBox");
  ASSERT_FALSE(box.empty());
  // Only the two quotes that delimit the text and no stray '\'; a ';' is
  // text inside the quoted string and stays.
  EXPECT_EQ(std::count(box.begin(), box.end(), '"'), 2);
  EXPECT_NE(box.find("Files: jab;\\rDate of fit: \\Z09 "), std::string::npos);
  EXPECT_NE(box.find("\\Z12\\rCa5(PO4)3F;Quit\\rEmpty\\rChi2 = "), std::string::npos);
  EXPECT_EQ(l.back(), "X Beep");
}

// The text box carries the chi-square of the run's last statistics: with
// w = 1/yobs, sum w (yobs - ycal)^2 = 25/100 + 100/300 + 25/120 + 100/90
// = 1.9028 over N - P = 4 - 1 points, chi2 = 0.634.
TEST_F(IgorFile, TextBoxCarriesTheFitsChiSquare) {
  Make_Job(1, 1, 4, 10.0f, 1.0f, 0.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 1.0f}});
  korv::Array1<float> x(4), yo(4), yc(4), var(4), bg(4);
  korv::Array1<int> code(4);
  const float obs[] = {100, 300, 120, 90}, cal[] = {95, 290, 125, 80};
  for (int i = 1; i <= 4; ++i) {
    x(i) = 9.0f + static_cast<float>(i);
    Run_Arrays.Y(i, 1) = yo(i) = obs[i - 1];
    Run_Arrays.YC(i, 1) = yc(i) = cal[i - 1];
    var(i) = obs[i - 1];
    bg(i) = 0.0f;
    code(i) = 1;
  }
  Fit_Points fp;
  fp.n = 4;
  fp.x = &x, fp.yobs = &yo, fp.ybragg = &yc, fp.var = &var, fp.bg = &bg, fp.code = &code;
  fp.packing_modulus = -1;
  Clear_Pattern_Fit_Statistics();
  Pattern_Fit_Statistics(1).N_Points = 4;
  Pattern_Fit_Statistics(1).N_Bragg_Points = 4;
  Accumulate_Pattern_Statistics(1, fp, 1, 0, 2, -1, -1);
  Expected_Reliability_Factors(1, 1, 1);
  ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  Write_IGOR_File(1, 1, 1, 4);
  io::close_unit(17);
  Clear_Pattern_Fit_Statistics();
  const std::string t = korv::test::read_file("job.prf");
  EXPECT_NE(t.find("\\rPhase 1\\rChi2 =    0.63\"\n"), std::string::npos) << t;
}

TEST_F(IgorFile, PatternCalculationWritesTheCalculatedCurveOnly) {
  Make_Job(1, 1, 3, 10.0f, 1.0f, 0.0f, {});
  Job.Patterns(1).Job = 2;
  Job.Options.Dum = 1;
  ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  Write_IGOR_File(1, 0, 1, 3);
  io::close_unit(17);
  const std::string t = korv::test::read_file("job.prf");
  EXPECT_NE(t.find("WAVES     TwoTheta,       Icalc\n"), std::string::npos);
  EXPECT_NE(t.find("X Display Icalc vs TwoTheta\n"), std::string::npos);
  EXPECT_EQ(t.find("X SetAxis"), std::string::npos);
  EXPECT_NE(t.find("\\Z12\\rRandomized with Poisson noise\\rPhase 1\""), std::string::npos);
}


// A write that fails (a full disk) ends the run naming the file, whose
// older text stays.
TEST_F(IgorFile, FailedWriteEndsTheRun) {
  Make_Job(1, 1, 4, 10.0f, 1.0f, 0.0f, {{1, 0, 0, 1, 11.0f, 0.2f, 1.0f}});
  { std::ofstream("job.prf") << "older\n"; }
  korv::io::set_write_fault(200);
  std::string stop;
  ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  try {
    Write_IGOR_File(1, 1, 1, 4);
  } catch (const Run_Abort& a) {
    stop = a.message;
  }
  korv::io::set_write_fault(-1);
  EXPECT_EQ(stop, "Error writing file: job.prf");
  EXPECT_FALSE(io::unit_connected(17));
  EXPECT_EQ(korv::test::read_file("job.prf"), "older\n");
}


}  // namespace refine_igor_file_test
