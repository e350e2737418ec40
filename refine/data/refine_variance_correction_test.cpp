// Variance correction from a table of the scattering variable: the table
// read, the interpolation of the squared values (by hand), the stored
// division form, the two check files and the warnings.
#include "refine_variance_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "korv_text.h"
#include "refine_data_test_job.h"

namespace refine {
namespace refine_variance_correction_test {

using test::Data_Job;
using test::TXV;
using test::VAR;

std::vector<std::string> lines_of(const std::string& text) { return korv::test::split_lines(text, true); }

// Pattern 1 with the points x (variance 100 each) and the table file of its
// data file written with text (no file when text is null).
Refine_Pattern_Type& pattern_with(const std::vector<float>& x, const char* text) {
  Refine_Pattern_Type& pat = Job.Patterns(1);
  korv::set_text(pat.Data_File_Name, Data_Job::local("data"));
  const std::string name = Data_Job::local("data") + ".wgt";
  if (text) korv::test::write_file(name, text);
  else std::remove(name.c_str());
  pat.NPTS = static_cast<int>(x.size());
  for (int i = 1; i <= pat.NPTS; ++i) {
    TXV(i) = x[i - 1];
    VAR(i) = 100.0f;
  }
  Variance_Check_Directory = Data_Job::local("");
  return pat;
}

// Table abscissae 10..60, values 1000..6000: squares 1e6 .. 36e6.
const char* Table = "variances of the test\n0 2.0\n10 1000\n20 2000\n30 3000\n40 4000\n50 5000\n60 6000\n";

TEST(VarianceCorrection, InterpolatedSquaresAndTheDivisionForm) {
  Data_Job job;
  Refine_Pattern_Type& pat = pattern_with({5.0f, 15.0f, 60.0f, 65.0f}, Table);
  Apply_Variance_Correction(1, pat.NPTS);
  // corr(15) = 1e6 + 3e6 * 0.5 = 2.5e6; Var = 100/(1 + 2.5e6/3e7)
  EXPECT_FLOAT_EQ(VAR(1), 100.0f);
  EXPECT_NEAR(VAR(2), 100.0 / (1.0 + 2.5e6 / 3.0e7), 1e-4);
  EXPECT_NEAR(VAR(3), 100.0 / (1.0 + 36.0e6 / 3.0e7), 1e-4);
  EXPECT_FLOAT_EQ(VAR(4), 100.0f);
  const std::vector<std::string> expected = {
      "",
      " => File for modifying variances => " + Data_Job::local("data") + ".wgt",
      " => Variances are modified according to Var= Var(statistics) - fact * corr",
      "    Where corr is interpolated between the SQUARES of the given values",
      " => Header: variances of the test",
      "    Multiplier factor:     2.0000",
      "    Scattering variable: 2Theta",
  };
  const auto got = lines_of(Data_Job::listing());
  ASSERT_EQ(got.size(), expected.size()) << Data_Job::listing();
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
  // test_var.xy: x, old Var, corr, new Var (4F20.5) of every point
  const auto v = lines_of(korv::test::read_file(Data_Job::local("test_var.xy")));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], "             5.00000           100.00000             0.00000           100.00000");
  EXPECT_EQ(v[1], "            15.00000           100.00000       2500000.00000            92.30769");
  // test_var2.xy: Var - fact corr, x, Var/(fact corr) of the corrected points
  const auto v2 = lines_of(korv::test::read_file(Data_Job::local("test_var2.xy")));
  ASSERT_EQ(v2.size(), 2u);
  EXPECT_EQ(v2[0], "      -4999900.00000            15.00000             0.00002");
}

TEST(VarianceCorrection, TimeOfFlightReciprocalAbscissaCorrectsEveryPoint) {
  // s = Dtt1/x decreases along the pattern: every point finds its interval.
  Data_Job job;
  Refine_Pattern_Type& pat = pattern_with({10000.0f, 12500.0f, 20000.0f, 25000.0f, 50000.0f},
                                          "tof\n2 1.0\n0.2 1000\n0.4 2000\n0.6 3000\n0.8 4000\n1.0 5000\n");
  pat.Uni = 1;
  pat.Dtt1 = 10000.0f;
  Apply_Variance_Correction(1, pat.NPTS);
  // s = 1.0, 0.8, 0.5, 0.4, 0.2: squares 25e6, 16e6, (4e6 + 9e6)/2, 4e6, 1e6
  const double corr[] = {25.0e6, 16.0e6, 6.5e6, 4.0e6, 1.0e6};
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(VAR(i), 100.0 / (1.0 + corr[i - 1] / 3.0e7), 1e-3) << i;
  EXPECT_NE(Data_Job::listing().find("    Scattering variable: s=1/d "), std::string::npos);
}

TEST(VarianceCorrection, TableLongerThanThePattern) {
  // A pattern of two points still uses all six lines of the table.
  Data_Job job;
  Refine_Pattern_Type& pat = pattern_with({55.0f, 58.0f}, Table);
  Apply_Variance_Correction(1, pat.NPTS);
  // corr(55) = (25e6 + 36e6)/2
  EXPECT_NEAR(VAR(1), 100.0 / (1.0 + 30.5e6 / 3.0e7), 1e-4);
}

TEST(VarianceCorrection, MultiplierZeroWritesZeroRatio) {
  Data_Job job;
  Refine_Pattern_Type& pat = pattern_with({15.0f}, "h\n0 0.0\n10 1000\n20 2000\n30 3000\n40 4000\n50 5000\n");
  Apply_Variance_Correction(1, pat.NPTS);
  const auto v2 = lines_of(korv::test::read_file(Data_Job::local("test_var2.xy")));
  ASSERT_EQ(v2.size(), 1u);
  EXPECT_EQ(v2[0], "           100.00000            15.00000             0.00000");
}

TEST(VarianceCorrection, OtherScatteringVariableLeavesVariances) {
  Data_Job job;
  Refine_Pattern_Type& pat = pattern_with({15.0f, 25.0f}, Table);
  pat.Uni = 2;
  Apply_Variance_Correction(1, pat.NPTS);
  EXPECT_FLOAT_EQ(VAR(1), 100.0f);
  EXPECT_FLOAT_EQ(VAR(2), 100.0f);
  EXPECT_EQ(lines_of(korv::test::read_file(Data_Job::local("test_var.xy"))).size(), 2u);
  EXPECT_TRUE(korv::test::read_file(Data_Job::local("test_var2.xy")).empty());
}

TEST(VarianceCorrection, TableLengthsAndWarnings) {
  const std::string five = "h\n0 1.0\n10 1\n20 2\n30 3\n40 4\n50 5\n";
  struct Case {
    const char* what;
    std::string text;
    bool used;
    const char* warning;
  } cases[] = {
      {"five lines to the end of the file", five, true, ""},
      {"five lines and a line of text", five + "end of table\n60 6\n", true, ""},
      {"four lines", "h\n0 1.0\n10 1\n20 2\n30 3\n40 4\n", false, " => WARNING: too small number of points in file => "},
      {"second line unreadable", "h\nzero 1.0\n10 1\n", false, " => WARNING: error reading file => "},
      {"second line missing", "h\n", false, " => WARNING: error reading file => "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = pattern_with({45.0f}, c.text.c_str());
    Apply_Variance_Correction(1, pat.NPTS);
    // corr(45) = (16 + 25)/2 = 20.5
    if (c.used) {
      EXPECT_NEAR(VAR(1), 100.0 / (1.0 + 20.5 / 3.0e7), 1e-5);
      EXPECT_NE(VAR(1), 100.0f);
      continue;
    }
    EXPECT_FLOAT_EQ(VAR(1), 100.0f);
    const auto got = lines_of(Data_Job::listing());
    const std::string name = Data_Job::local("data") + ".wgt";
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[got.size() - 4], "");
    EXPECT_EQ(got[got.size() - 3], c.warning + name);
    EXPECT_EQ(got[got.size() - 2], " => WARNING: corrected variances are not used!");
    EXPECT_EQ(got[got.size() - 1], "");
  }
}

TEST(VarianceCorrection, CompanionFileBeforeTheCommonOne) {
  // corr_var.wgt lives in the working directory: the three cases run in
  // this one test so that no other test meets the file.
  const std::string other = "other\n0 1.0\n10 1\n20 1\n30 1\n40 1\n50 1\n60 1\n";
  {
    Data_Job job;
    korv::test::write_file("corr_var.wgt", other);
    Refine_Pattern_Type& pat = pattern_with({45.0f}, Table);
    Apply_Variance_Correction(1, pat.NPTS);
    EXPECT_NE(Data_Job::listing().find(" => File for modifying variances => " + Data_Job::local("data") + ".wgt"),
              std::string::npos);
  }
  {
    Data_Job job;
    Refine_Pattern_Type& pat = pattern_with({45.0f}, nullptr);
    Apply_Variance_Correction(1, pat.NPTS);
    EXPECT_NE(Data_Job::listing().find(" => File for modifying variances => corr_var.wgt"), std::string::npos);
    EXPECT_NEAR(VAR(1), 100.0 / (1.0 + 1.0 / 3.0e7), 1e-5);
  }
  {
    Data_Job job;
    std::remove("corr_var.wgt");
    Refine_Pattern_Type& pat = pattern_with({45.0f}, nullptr);
    Apply_Variance_Correction(1, pat.NPTS);
    const auto got = lines_of(Data_Job::listing());
    const std::vector<std::string> expected = {
        "", " => WARNING: File corr_var.wgt, for correcting variances, not found!",
        " => WARNING: corrected variances are not used!", ""};
    EXPECT_EQ(got, expected);
    EXPECT_FLOAT_EQ(VAR(1), 100.0f);
  }
}

}  // namespace refine_variance_correction_test

}  // namespace refine
