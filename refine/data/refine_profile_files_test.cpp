// The numerical-profile (.shp) and intensity-correction (.cor) files: the
// layouts read, the counts refused before anything is stored, and short or
// malformed records refused with the file and line named.
#include "refine_profile_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "korv_text.h"
#include "refine_background_setup.h"
#include "refine_data_test_job.h"
#include "refine_file_codes.h"

namespace refine {
namespace refine_profile_files_test {

using test::contains;
using test::Data_Job;

// Runs f and returns the message of the Run_Abort it throws, or an empty string when f returns
// normally, so "" stands for an accepted file. Another type of exception isn't caught here and
// fails the test by itself.
template <class F>
std::string stop_of(F&& f) {
  try {
    f();
  } catch (const Run_Abort& a) {
    return a.message;
  }
  return {};
}

// The job's .shp or .cor file (the control-file code is named after the test).
std::string job_file(const std::string& ext, const std::string& text) {
  // The control-file code and the file name are built from the same local name, because the reader
  // forms its file name from that code. The returned name is what a stop message has to quote.
  korv::set_text(Control_File_Code, Data_Job::local("job"));
  const std::string name = Data_Job::local("job") + ext;
  korv::test::write_file(name, text);
  return name;
}

TEST(NumericalProfile, RecordsRunOnOverLines) {
  // Both texts hold the same numbers. In the second, the counts and positions run over three
  // lines, a comma separates two values, and the surplus "9 9" after the last value of point 2 has
  // to be ignored.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"one record a line", "shape of the peak\n2 2 30.0 60.0\n-1.0 0.1 0.2 0.3 0.4\n1.0, 0.5 0.6 0.7 0.8\n"},
      {"records over lines", "shape of the peak\n2\n 2, 30.0\n60.0\n-1.0 0.1\n0.2 0.3 0.4\n1.0 0.5 0.6\n0.7 0.8 9 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    job_file(".shp", c.text);
    // The flag is global and may still be set by an earlier case; cleared here, it can only be
    // true below if this call set it.
    Numerical_Profile_Read = false;
    Read_Numerical_Profile();
    const Numerical_Profile_File_Type& s = Numerical_Profile_File;
    EXPECT_TRUE(Numerical_Profile_Read);
    EXPECT_EQ(s.Title, "shape of the peak");
    // ASSERT rather than EXPECT: the tables are sized from n and m, so wrong counts must end the
    // test before any element is indexed.
    ASSERT_EQ(s.n, 2);
    ASSERT_EQ(s.m, 2);
    EXPECT_FLOAT_EQ(s.Position(1), 30.0f);
    EXPECT_FLOAT_EQ(s.Position(2), 60.0f);
    EXPECT_FLOAT_EQ(s.X(1), -1.0f);
    EXPECT_FLOAT_EQ(s.X(2), 1.0f);
    // x(i), then y(i, j), z(i, j) for j = 1..m
    EXPECT_FLOAT_EQ(s.Y(1, 1), 0.1f);
    EXPECT_FLOAT_EQ(s.Z(1, 1), 0.2f);
    EXPECT_FLOAT_EQ(s.Y(1, 2), 0.3f);
    EXPECT_FLOAT_EQ(s.Z(1, 2), 0.4f);
    EXPECT_FLOAT_EQ(s.Y(2, 1), 0.5f);
    EXPECT_FLOAT_EQ(s.Z(2, 2), 0.8f);
    EXPECT_FALSE(korv::io::unit_connected(24));
  }
}

std::string shp(int n, int m, int records) {
  std::string t = "title\n" + std::to_string(n) + " " + std::to_string(m);
  for (int j = 1; j <= m; ++j) t += " " + std::to_string(10 * j);
  t += "\n";
  for (int i = 1; i <= records; ++i) {
    t += std::to_string(i);
    // Two values per profile, Y and Z, follow the abscissa.
    for (int j = 1; j <= 2 * m; ++j) t += " 0.5";
    t += "\n";
  }
  return t;
}

TEST(NumericalProfile, CountsAndRecordsChecked) {
  // The limits are tested from both sides: 150 and 24 pass, 151 and 25 stop. An expected text that
  // ends in "of " breaks off just where the file name starts, since that name is known only at run
  // time.
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // empty: accepted
  } cases[] = {
      {"150 points", shp(150, 1, 150), ""},
      {"24 profiles", shp(3, 24, 3), ""},
      {"151 points", shp(151, 1, 151), " => Too many points in numerical profile!"},
      {"25 profiles", shp(3, 25, 3), " => Too many profiles in numerical profile! (25, at most 24) (line 2 of "},
      {"no profile", shp(3, 0, 3), "points 3, profiles 0 (line 2 of "},
      {"short file", shp(3, 1, 2), "point 3: end of file (line 4 of "},
      {"malformed", "title\n2 1 20\n1 0.5 0.5\n2 0.5 x\n", "point 2 (line 4 of "},
      {"counts unreadable", "title\n2.5 1 20\n", "the numbers of points and profiles (line 2 of "},
      {"empty file", "", "is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    const std::string name = job_file(".shp", c.text);
    Numerical_Profile_Read = false;
    const std::string m = stop_of([] { Read_Numerical_Profile(); });
    if (c.message.empty()) {
      EXPECT_EQ(m, "");
      EXPECT_TRUE(Numerical_Profile_Read);
      continue;
    }
    EXPECT_TRUE(contains(m, c.message)) << m;
    // Only rows whose expected text quotes a line are checked for the file name and closing
    // bracket after it.
    if (c.message.find("(line") != std::string::npos) {
      EXPECT_TRUE(contains(m, name + ")")) << m;
    }
    // A refused file must not count as read, and its unit must be closed although the reader left
    // by an exception.
    EXPECT_FALSE(Numerical_Profile_Read);
    EXPECT_TRUE(Setup_Files_Error_Flag);
    EXPECT_FALSE(korv::io::unit_connected(24));
  }
}

TEST(NumericalProfile, MissingFileStopsWithTheFileServiceMessage) {
  Data_Job job;
  // No .shp is written for this code, and global.shp is removed as well, so both candidates are
  // missing. The result of remove is ignored because the file need not exist.
  korv::set_text(Control_File_Code, Data_Job::local("nojob"));
  std::remove("global.shp");
  const std::string m = stop_of([] { Read_Numerical_Profile(); });
  EXPECT_TRUE(contains(m, "Error opening file")) << m;
  EXPECT_TRUE(contains(m, "global.shp")) << m;
}

// Record i holds position 10 + i and factor 1 + 0.01 i, so a stored entry shows which record it
// came from: record 1 is 11 and 1.01.
std::string cor_lines(int n) {
  std::string t = "corrections\n";
  for (int i = 1; i <= n; ++i) t += std::to_string(10 + i) + " " + std::to_string(1.0 + 0.01 * i) + "\n";
  return t;
}

TEST(IntensityCorrections, TableOfPositionsAndFactors) {
  struct Case {
    const char* what;
    std::string text;
    int count;
  } cases[] = {
      {"10 records", cor_lines(10), 10},
      {"200 records: 150 kept", cor_lines(200), 150},
      {"trailing blank lines", cor_lines(3) + "\n\n", 3},
      {"title only", "corrections\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    job_file(".cor", c.text);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    // Cor selects the layout the reader expects, so it must be set before the call.
    pat.Cor = 1;
    Read_Intensity_Corrections(1);
    EXPECT_EQ(pat.Cor_Count, c.count);
    // With a count of 0 there is no entry to look at; the table starts at 1.
    if (c.count > 0) {
      EXPECT_FLOAT_EQ(pat.Cor_Pos(1), 11.0f);
      EXPECT_FLOAT_EQ(pat.Cor_Val(1), 1.01f);
      // With 200 records the last entry must be 10 + 150 = 160, which shows that the first 150
      // were kept and not the last.
      EXPECT_FLOAT_EQ(pat.Cor_Pos(c.count), 10.0f + static_cast<float>(c.count));
    }
    EXPECT_FALSE(korv::io::unit_connected(25));
  }
}

TEST(IntensityCorrections, FunctionCoefficientsAndFactors) {
  {
    // Type 2: one record passed over, then n pairs (c, s) over any lines.
    Data_Job job;
    // Type 2, selector 1, n = 3. The line "c s" is passed over without being read as numbers, and
    // the second pair, 2.5 and 0.2, is split between two lines.
    job_file(".cor", "title\n2 1 3\nc s\n1.5 0.1 2.5\n0.2\n3.5 0.3\n");
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Cor = 2;
    Read_Intensity_Corrections(1);
    EXPECT_EQ(pat.Cor_Type, 2);
    EXPECT_FLOAT_EQ(pat.Cor_Param, 1.0f);
    EXPECT_EQ(pat.Cor_Count, 3);
    const float c[] = {1.5f, 2.5f, 3.5f}, s[] = {0.1f, 0.2f, 0.3f};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(pat.Cor_Val(i), c[i - 1]);
      EXPECT_FLOAT_EQ(pat.Cor_Pos(i), s[i - 1]);
    }
  }
  {
    // Type 1: n factors, no positions.
    Data_Job job;
    job_file(".cor", "title\n1 2 4\n0.9 0.95\n1.0 1.05\n");
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Cor = 2;
    Read_Intensity_Corrections(1);
    EXPECT_EQ(pat.Cor_Type, 1);
    EXPECT_FLOAT_EQ(pat.Cor_Param, 2.0f);
    EXPECT_EQ(pat.Cor_Count, 4);
    EXPECT_FLOAT_EQ(pat.Cor_Val(4), 1.05f);
    // Type 1 stores no positions, so the entry keeps its zero.
    EXPECT_FLOAT_EQ(pat.Cor_Pos(1), 0.0f);
  }
}

TEST(IntensityCorrections, FaultsRefusedNamingTheLine) {
  struct Case {
    int cor;
    const char* text;
    const char* message;
    int line;
  } cases[] = {
      {1, "title\n11 1.0\n12 x\n13 1.0\n", "record 2", 3},
      {1, "title\n11 1.0\n12\n", "record 2", 3},
      {2, "title\n1 1 151\n", "Too many intensity corrections: 151 (at most 150)", 2},
      {2, "title\n1 1 -1\n", "Wrong number of intensity corrections: -1", 2},
      {2, "title\n1 1 4\n1 2 3\n", "3 of 4 factors", 3},
      {2, "title\n2 1 2\nc s\n1 0.1 2\n", "3 of 4 coefficients and deviations", 4},
      {2, "title\n2 x 2\n", "type, function and count", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Data_Job job;
    const std::string name = job_file(".cor", c.text);
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Cor = c.cor;
    const std::string m = stop_of([] { Read_Intensity_Corrections(1); });
    EXPECT_TRUE(contains(m, c.message)) << m;
    EXPECT_TRUE(contains(m, "(line " + std::to_string(c.line) + " of " + name + ")")) << m;
    EXPECT_FALSE(korv::io::unit_connected(25));
  }
}

}  // namespace refine_profile_files_test

}  // namespace refine
