// Reflection listing of the output file and the time-of-flight look-up table.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_reflection_listing_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

class ReflectionListing : public Output_Test {
 protected:
  std::vector<std::string> run_listing() {
    int nph = Job.Options.Nph;
    return korv::test::unit_lines(7, [&] { Final_Output(nph); });
  }
};

std::vector<std::string> starting(const std::vector<std::string>& l, const std::string& p) {
  std::vector<std::string> r;
  for (const auto& s : l)
    if (s.rfind(p, 0) == 0) r.push_back(s);
  return r;
}

TEST_F(ReflectionListing, PlainPhaseLinesAndHeadsEverySixty) {
  std::vector<Peak> peaks;
  for (int i = 0; i < 61; ++i) peaks.push_back({i % 5, 1, 0, 1, 11.0f + 0.25f * i, 0.1f, 50.0f});
  peaks.push_back({3, 3, 3, 1, 20.0f, 0.1f, 50.0f, 2});  // second wavelength
  Make_Job(1, 1, 801, 10.0f, 0.025f, 5.0f, peaks);
  Job.Options.Pcr = 0;
  Job.Patterns(1).Ioc = 1;
  for (int k = 1; k <= 62; ++k) Run_Arrays.MLT(k, 1) = 4;
  const auto l = run_listing();
  const auto heads = starting(l, "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF");
  EXPECT_EQ(heads.size(), 2u);  // before reflections 1 and 61
  EXPECT_EQ(starting(l, " Pattern#  1 Phase No.:   1 Phase name: Phase 1").size(), 1u);
  // Line of reflection 2: n, Code, h k l, Mult, Hw, eta, position, Icalc,
  // Iobs, sigma, F^2, d, CORR as the variant's format holds them.
  std::vector<std::string> lines;
  for (const auto& s : l)
    if (s.size() == 1 + 6 + 4 + 3 + 12 + 6 + 20 + 12 + 22 + 11 + 16 + 10 + 14) lines.push_back(s);
  ASSERT_EQ(lines.size(), 61u);  // the second wavelength's reflection is not listed with Ioc 1
  int n = 0, code = 0, h = 0, k = 0, m = 0, mult = 0;
  float hw = 0, eta = 0, pos = 0, ic = 0, io_ = 0, sig = 0, f2 = 0, d = 0, corr = 0;
  ASSERT_EQ(io::read_fmt(lines[1], "(1x,i6,i4,3x,3i4,i6,2f10.6,f12.3,2f11.1,f11.3,f16.4,f10.6,f14.6)", n, code, h, k, m,
                         mult, hw, eta, pos, ic, io_, sig, f2, d, corr),
            0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(mult, 4);
  EXPECT_NEAR(pos, 11.25f, 1e-3f);
  EXPECT_NEAR(f2, 50.0f, 1e-4f);
  EXPECT_NEAR(corr, 1.0f, 1e-6f);
  EXPECT_NEAR(ic, io_, 0.2f);
  // FOBS of a listed reflection; Ioc 0 lists none and leaves FOBS alone.
  EXPECT_NEAR(Run_Arrays.FOBS(2, 1), 50.0f, 0.5f);
  Make_Job(1, 1, 801, 10.0f, 0.025f, 5.0f, peaks);
  Job.Options.Pcr = 0;
  Job.Patterns(1).Ioc = 0;
  const auto none = run_listing();
  EXPECT_TRUE(starting(none, "   No.  Code").empty());
  EXPECT_FLOAT_EQ(Run_Arrays.FOBS(2, 1), 0.0f);
}

// A value too wide for its field fills it with asterisks, as the edit
// descriptor writes it: Icalc and Iobs of 5e10 in F11.1 after the position
// in F12.3; the line keeps the width of its format.
TEST_F(ReflectionListing, ValueTooWideForItsFieldIsAsterisks) {
  Make_Job(1, 1, 201, 10.0f, 0.05f, 5.0f, {{1, 1, 1, 1, 14.0f, 0.2f, 5.0e10f}});
  Job.Options.Pcr = 0;
  Job.Patterns(1).Ioc = 1;
  const auto l = run_listing();
  std::string line;
  for (const auto& s : l)
    if (s.rfind("      1   1", 0) == 0) line = s;
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.size(), size_t(1 + 6 + 4 + 3 + 12 + 6 + 20 + 12 + 22 + 11 + 16 + 10 + 14)) << line;
  EXPECT_NE(line.find("      14.000" + std::string(22, '*')), std::string::npos) << line;
}

TEST_F(ReflectionListing, SplitPseudoVoigtListsTheMeanWidth) {
  Make_Job(1, 1, 201, 10.0f, 0.05f, 5.0f, {{1, 1, 1, 1, 14.0f, 0.2f, 80.0f}});
  Job.Options.Pcr = 0;
  Job.Patterns(1).Ioc = 1;
  Job.Patterns(1).Phase(1).Npr = 11;
  Run_Arrays.HALFL(1, 1) = 0.3f;
  const auto l = run_listing();
  ASSERT_EQ(starting(l, "   No.  Code     H   K   L  Mult    Hw    2theta/TOF      Icalc       Iobs      Sigma    HwL").size(), 1u);
  std::string line;
  for (const auto& s : l)
    if (s.rfind("      1   1", 0) == 0) line = s;
  ASSERT_FALSE(line.empty());
  int n = 0, code = 0, h = 0, k = 0, m = 0, mult = 0;
  float hw = 0, pos = 0, ic = 0, io_ = 0, sig = 0, hwl = 0, hwr = 0;
  ASSERT_EQ(io::read_fmt(line, "(1x,i6,i4,3x,3i4,i6,f8.3,f12.3,2f11.1,f11.3,2f8.3)", n, code, h, k, m, mult, hw, pos, ic,
                         io_, sig, hwl, hwr),
            0);
  EXPECT_FLOAT_EQ(hw, 0.25f);  // (0.2 + 0.3) / 2
  EXPECT_FLOAT_EQ(hwl, 0.2f);
  EXPECT_FLOAT_EQ(hwr, 0.3f);
}

TEST_F(ReflectionListing, TimeOfFlightTableOfThePatternWithoutResolutionFile) {
  // Pattern 1 has a resolution file (Res 1), pattern 2 none: one bank, "Bank 2".
  Make_Job(2, 1, 101, 5000.0f, 10.0f, 5.0f,
           {{1, 1, 0, 1, 5200.0f, 8.0f, 10.0f}, {2, 0, 0, 1, 5400.0f, 8.0f, 10.0f}, {1, 1, 1, 1, 5600.0f, 8.0f, 10.0f}});
  Job.Options.Pcr = 0;
  for (int p = 1; p <= 2; ++p) {
    Job.Patterns(p).Uni = 1;
    Job.Patterns(p).Ioc = 1;
    Job.Patterns(p).Phase(1).Npr = 9;
    Run_Arrays.REFS(1, 4, p) = 2.0f;
    Run_Arrays.REFS(2, 4, p) = 2.0005f;  // closer than 0.001: no row of its own
    Run_Arrays.REFS(3, 4, p) = 2.5f;
    for (int k = 1; k <= 3; ++k) {
      Run_Arrays.HALFG(k, p) = 4.0f;
      Run_Arrays.HALFL(k, p) = 1.5f;
      Run_Arrays.REFS(k, 5, p) = 0.25f;
      Run_Arrays.REFS(k, 6, p) = 0.05f;
    }
  }
  Job.Patterns(1).Res = 1;
  Job.Patterns(2).TwoThetaBank = 90.0f;
  run_listing();
  const auto t = korv::test::read_lines("TOF_irf_file.irf");
  ASSERT_EQ(t.size(), 2u + 11u + 2u + 2u);
  EXPECT_EQ(t[0], "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  EXPECT_EQ(t[2], "! ----------------------------------------------------  Bank 2");
  EXPECT_EQ(t[6], "TOFRG    5000.00000      10.00000    6000.00000");
  EXPECT_EQ(t[10], "TWOTH      90.000");
  // d, sigma^2, gamma, alpha, beta, shift.
  EXPECT_EQ(t[13], "     2.00000       4.00000       1.50000       0.25000       0.05000       0.00000");
  EXPECT_EQ(t[14].substr(0, 12), "     2.50000");
  EXPECT_EQ(t[15], "NPOINTS     2   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  EXPECT_EQ(t[16], "END");
}


}  // namespace refine_reflection_listing_test
