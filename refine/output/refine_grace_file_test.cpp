// The Grace project file: settings blocks, spacings and decimals by the
// rules, excluded regions, Bragg rows and a safe title.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "korv_test_files.h"
#include "refine_output_test_job.h"

namespace refine_grace_file_test {

using namespace refine;
using namespace refine::output_test;

class GraceFile : public Output_Test {};

size_t count_prefix(const std::vector<std::string>& l, const std::string& p) {
  size_t n = 0;
  for (const auto& s : l)
    if (s.rfind(p, 0) == 0) ++n;
  return n;
}
std::string line_of(const std::vector<std::string>& l, const std::string& p) {
  for (const auto& s : l)
    if (s.rfind(p, 0) == 0) return s;
  return "";
}
// The data lines after "@target G0.S<n>" and "@type xy".
std::vector<std::string> set_data(const std::vector<std::string>& l, int n) {
  std::vector<std::string> d;
  size_t i = 0;
  while (i < l.size() && l[i] != "@target G0.S" + std::to_string(n)) ++i;
  for (i += 2; i < l.size() && l[i].rfind("@", 0) != 0; ++i) d.push_back(l[i]);
  return d;
}

TEST_F(GraceFile, TwoThetaPatternWithARegionAndThreePhases) {
  Make_Job(3, 3, 11, 10.0f, 10.0f, 0.0f,
           {{1, 0, 0, 1, 20.0f, 0.2f, 1.0f}, {1, 1, 0, 2, 30.0f, 0.2f, 1.0f}, {1, 1, 1, 3, 45.0f, 0.2f, 1.0f},
            {2, 0, 0, 1, 65.0f, 0.2f, 1.0f}});
  korv::set_text(Job.Options.Title, "COMM Fluor\"apatite \\ run");
  Refine_Pattern_Type& pat = Job.Patterns(3);
  pat.Nex = 1;
  pat.LowT(1) = 60.0f;
  pat.HighT(1) = 70.0f;
  for (int i = 1; i <= 11; ++i) {
    Run_Arrays.Y(i, 3) = 500.0f;
    Run_Arrays.YC(i, 3) = 480.0f;
  }
  Run_Arrays.Y(6, 3) = -1000.0f;  // inside the region (x = 60): counts as a zero difference
  Write_Grace_File(3, 4, 1000.0f, 11);
  const auto l = korv::test::read_lines("job_3.agr");
  EXPECT_EQ(l[0], "# Grace project file");
  EXPECT_EQ(count_prefix(l, "@map font "), 14u);
  EXPECT_EQ(count_prefix(l, "@map color "), 16u);
  EXPECT_EQ(line_of(l, "@map color 15"), "@map color 15 to (0, 139, 0), \"green4\"");
  // Every one of an axis's 51 settings, the special ticks last.
  EXPECT_EQ(count_prefix(l, "@    xaxis  "), 51u);
  EXPECT_EQ(count_prefix(l, "@    yaxis  "), 51u);
  for (const char* a : {"x", "y"}) {
    const std::string h = std::string("@    ") + a + "axis  ";
    size_t last = 0;
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].rfind(h, 0) == 0) last = i;
    EXPECT_EQ(l[last - 1], h + "tick place both") << a;
    EXPECT_EQ(l[last], h + "tick spec type none") << a;
  }
  for (int s = 0; s < 4; ++s) EXPECT_EQ(count_prefix(l, "@    s" + std::to_string(s) + " "), 49u) << s;
  EXPECT_EQ(line_of(l, "@    s3 symbol char "), "@    s3 symbol char 124");
  EXPECT_EQ(line_of(l, "@    s2 legend"), "@    s2 legend  \"Yobs-Ycalc\"");
  // The title without its quote and backslash, from its fifth character.
  EXPECT_EQ(line_of(l, "@    title \""), "@    title \"  Fluorapatite  run \"");
  // Ymax 1000: three decimals, first y spacing 1000; Diff = 20 - 250 = -230
  // and -250 in the region: ymin -250, (1000 + 250)/1000 rounds to 1 < 10.
  EXPECT_EQ(line_of(l, "@    yaxis  tick major"), "@    yaxis  tick major    1000");
  EXPECT_EQ(line_of(l, "@    xaxis  tick major"), "@    xaxis  tick major      10");
  EXPECT_EQ(line_of(l, "@    world ymin"), "@    world ymin        -250.00");
  EXPECT_EQ(line_of(l, "@    xaxis  label \""), "@    xaxis  label \"2Theta (degrees)\"");
  // Points 60 and 70 are in the region and missing from the sets.
  const auto s0 = set_data(l, 0);
  ASSERT_EQ(s0.size(), 9u);
  EXPECT_EQ(s0[0], "    10.00000     500.000");
  EXPECT_EQ(set_data(l, 2)[0], "    10.00000    -230.000");
  // Bragg rows: T = int(1000/16) = 62; the reflection at 65 is left out.
  const auto s3 = set_data(l, 3);
  ASSERT_EQ(s3.size(), 3u);
  EXPECT_EQ(s3[0], "    20.00000         0");
  EXPECT_EQ(s3[1], "    30.00000       -62");
  EXPECT_EQ(s3[2], "    45.00000      -124");
}

// A Grace project that cannot be created stops the run.
TEST_F(GraceFile, ProjectThatCannotBeCreatedStopsTheRun) {
  Make_Job(1, 1, 20, 1000.0f, 250.0f, 0.0f, {});
  fs::create_directories("job.agr");  // a folder of that name
  EXPECT_THROW(Write_Grace_File(1, 0, 50.0f, 20), Run_Abort);
}

TEST_F(GraceFile, TimeOfFlightSpacingDoubles) {
  // 4750 us: NINT(9.5) = 10 at 500, so the spacing is 1000.
  Make_Job(1, 1, 20, 1000.0f, 250.0f, 0.0f, {});
  Job.Patterns(1).Uni = 1;
  Write_Grace_File(1, 0, 50.0f, 20);
  const auto l = korv::test::read_lines("job.agr");
  EXPECT_EQ(line_of(l, "@    xaxis  tick major"), "@    xaxis  tick major    1000");
  EXPECT_EQ(line_of(l, "@    xaxis  label \""), "@    xaxis  label \"T.O.F.(micro-seconds)\"");
  EXPECT_EQ(set_data(l, 0)[0], "    1000.000      0.0000");
}

TEST_F(GraceFile, LoadsInGracebat) {
  if (std::system("command -v gracebat >/dev/null 2>&1") != 0) GTEST_SKIP() << "gracebat (Debian grace) absent";
  Make_Job(1, 2, 41, 10.0f, 1.0f, 10.0f, {{1, 0, 0, 1, 20.0f, 0.5f, 100.0f}, {1, 1, 0, 2, 30.0f, 0.5f, 50.0f}});
  korv::set_text(Job.Options.Title, "COMM Quoted \"title\" ; with \\ marks");
  Write_Grace_File(1, 2, 200.0f, 41);
  const auto l = korv::test::read_lines("job.agr");
  int sets = 0;
  std::string batch;
  for (const auto& s : l)
    if (s.rfind("@target G0.S", 0) == 0) {
      batch += "WRITE G0.S" + std::to_string(sets) + " FILE \"set" + std::to_string(sets) + ".dat\"\n";
      ++sets;
    }
  ASSERT_GE(sets, 3);
  korv::test::write_file("sets.bat", batch);
  // Grace reads the project without a complaint and holds every set as written.
  ASSERT_EQ(std::system("gracebat -nosafe -noprint job.agr -batch sets.bat > grace.out 2> grace.err"), 0);
  EXPECT_EQ(korv::test::read_file("grace.err"), "");
  for (int n = 0; n < sets; ++n) {
    const auto want = set_data(l, n);
    std::vector<std::string> got;
    for (const auto& s : korv::test::read_lines("set" + std::to_string(n) + ".dat"))
      if (!s.empty()) got.push_back(s);  // Grace ends a set with an empty line
    ASSERT_EQ(got.size(), want.size()) << "set " << n;
    for (size_t i = 0; i < want.size(); ++i) {
      double xw, yw, xg, yg;
      std::istringstream(want[i]) >> xw >> yw;
      std::istringstream(got[i]) >> xg >> yg;
      EXPECT_NEAR(xg, xw, 1e-6 * (1 + std::fabs(xw))) << n << " " << i;
      EXPECT_NEAR(yg, yw, 1e-6 * (1 + std::fabs(yw))) << n << " " << i;
    }
  }
}


}  // namespace refine_grace_file_test
