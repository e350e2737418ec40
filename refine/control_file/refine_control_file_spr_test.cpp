// Profile-intensity file reader: the hand-written two-point file, file
// names, the end of the list at Num_Ref with the mean variance over the
// declared points, points without contributions, the contribution fields
// read as F12.4, and the failures (no point, unreadable or out-of-range
// lines, truncated files, a missing file).
#include "refine_control_file_spr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace refine_control_file_spr_test {

using namespace refine;
namespace fs = std::filesystem;

std::string point_line(int i, int n1, int n2, double yobs, double sigma2) {
  char b[160];
  std::snprintf(b, sizeof b, "%5d%5d%6d%6d%12.4f%12.4f%12.4f%12.4f%10.4f\n", i, 0, n1, n2, yobs, sigma2, yobs - 10.0,
                100.0, 10.0 + 0.02 * i);
  return b;
}
std::string contribution_lines(int n, double first) {
  std::string s;
  char b[16];
  for (int done = 0; done < n; done += 8) {
    s += std::string(24, ' ');
    for (int f = 0; f < 8 && done + f < n; ++f) {
      std::snprintf(b, sizeof b, "%12.4f", first + 0.5 * (done + f));
      s += b;
    }
    s += "\n";
  }
  return s;
}
std::string head(int npoi, int nref) {
  return "! Npoi  Neff x-unit\n" + std::to_string(npoi) + " " + std::to_string(nref) + " 2theta\n! points\n! contributions\n";
}

class SprFile : public ::testing::Test {
 protected:
  fs::path home_;
  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("spr_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    ASSERT_TRUE(Create_Job_Model(Job, 1, 1, 1));
    Run_Dimensions.MaxREFLX = Std_MaxREFLX;
    korv::FindFMT_Error_Code = 0;
  }
  void TearDown() override { fs::current_path(home_); }
  static bool read(const std::string& name, int num_ref) {
    korv::set_text(Job.Patterns(1).Pcr.Spr_File_Name, name);
    Job.Options.Num_Ref = num_ref;
    korv::FindFMT_Error_Code = 0;
    Read_SPR_File(1);
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string messages() {
    std::string s;
    for (int i = 1; i <= korv::FindFMT_Messages.nlines; ++i) {
      std::string m(korv::trimmed(korv::FindFMT_Messages.txt(i)));
      s += m.substr(std::min(m.find_first_not_of(' '), m.size())) + "|";
    }
    return s;
  }
};

TEST_F(SprFile, TwoHandWrittenPoints) {
  fs::copy_file(std::string(KORV_TEST_DATA_DIR) + "/two_points.spr", "two_points.spr");
  // No dot: ".spr" is appended; Num_Ref 0 takes 40 from line 2.
  ASSERT_TRUE(read("two_points", 0)) << messages();
  const Spr_Profile_Type& s = Job.Spr;
  EXPECT_EQ(Job.Options.Num_Ref, 40);
  ASSERT_EQ(s.Spr_Points, 2);
  ASSERT_EQ(s.Points.size(), 2u);
  const Spr_Point_Type& a = s.Points[0];
  const Spr_Point_Type& b = s.Points[1];
  EXPECT_EQ(a.NRef1, 5);
  EXPECT_EQ(a.NRef2, 12);
  EXPECT_EQ(a.N_Contrib, 8);
  EXPECT_EQ(b.N_Contrib, 9);
  // Counted from the end of a store of 20000: 20000 - 5 + 1, 20000 - 12 + 1.
  EXPECT_EQ(a.Top_Index_First, 19996);
  EXPECT_EQ(a.Top_Index_Last, 19989);
  EXPECT_FLOAT_EQ(a.yobs, 1520.0f);
  EXPECT_FLOAT_EQ(a.sigma2, 1600.0f);
  EXPECT_FLOAT_EQ(a.ycal, 1490.0f);
  EXPECT_FLOAT_EQ(a.backg, 210.0f);
  EXPECT_FLOAT_EQ(b.Position, 20.02f);
  EXPECT_EQ(a.Contrib_Offset, 0);
  EXPECT_EQ(b.Contrib_Offset, 8);
  ASSERT_EQ(s.jLPC_x_Omega.size(), 17u);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_FLOAT_EQ(s.jLPC_x_Omega[static_cast<size_t>(k - 1)], 0.125f * k);
    EXPECT_FLOAT_EQ(s.jLPC_x_Omega[static_cast<size_t>(7 + k)], 1.0f + 0.125f * k);
  }
  EXPECT_FLOAT_EQ(s.jLPC_x_Omega[16], 3.5f);
  EXPECT_FLOAT_EQ(s.Spr_Sum_Yobs, 1520.0f + 1710.0f);
  EXPECT_FLOAT_EQ(s.Spr_Mean_Sigma2, (1600.0f + 1800.0f) / 2.0f);
  // A Num_Ref of 12 from the control file ends the list at the second point.
  ASSERT_TRUE(read("two_points", 12)) << messages();
  EXPECT_EQ(Job.Spr.Spr_Points, 1);
  EXPECT_EQ(Job.Spr.jLPC_x_Omega.size(), 8u);
  // the second point's variance still counts, over the two declared
  EXPECT_FLOAT_EQ(Job.Spr.Spr_Mean_Sigma2, (1600.0f + 1800.0f) / 2.0f);
}

TEST_F(SprFile, NameWithADotOpensAsGiven) {
  const std::string text = head(1, 10) + point_line(1, 1, 2, 100.0, 25.0) + contribution_lines(2, 1.0);
  korv::test::write_file("profile.dat", text);
  ASSERT_TRUE(read("profile.dat", 0)) << messages();
  EXPECT_EQ(Job.Spr.Spr_Points, 1);
  // "profile" alone looks for profile.spr, which does not exist.
  EXPECT_FALSE(read("profile", 0));
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(messages(), "Error reading the profile intensity file: profile.spr|");
  // One that is an endless device (a link to /dev/zero) is refused with the
  // reason before it is opened.
  std::filesystem::remove("endless.spr");
  std::filesystem::create_symlink("/dev/zero", "endless.spr");
  EXPECT_FALSE(read("endless", 0));
  EXPECT_EQ(messages(), "Error reading the profile intensity file: endless.spr (a device, not a regular file)|");
  std::filesystem::remove("endless.spr");
}

// The mean variance sums every point read, the one that ends the list
// included, and divides by the number line 2 declares.  sigma2 of point i
// is i, so a list read up to point m sums m(m+1)/2.
TEST_F(SprFile, ListEndsAtNumRefAndTheMeanIsOverTheDeclaredPoints) {
  struct Case {
    int npoi;
    int end_at;  // the point whose last reflection passes 40 (0: none)
    int kept;
    float sum_yobs;  // 1000 + i for each point kept
    float mean;
  };
  const std::vector<Case> cases = {
      {100, 61, 60, 60 * 1000.0f + 1830.0f, 1891.0f / 100.0f},  // 18.91
      {10, 0, 10, 10 * 1000.0f + 55.0f, 55.0f / 10.0f},
      {4, 2, 1, 1001.0f, 3.0f / 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.npoi << " points, ended at " << c.end_at);
    std::string text = head(c.npoi, 40);
    for (int i = 1; i <= c.npoi; ++i) {
      const int n2 = c.end_at == 0 || i < c.end_at ? 10 + i % 20 : 41;
      text += point_line(i, 10, n2, 1000.0 + i, static_cast<double>(i)) + contribution_lines(n2 - 10 + 1, 0.5);
    }
    korv::test::write_file("job.spr", text);
    ASSERT_TRUE(read("job", 0)) << messages();
    EXPECT_EQ(Job.Spr.Spr_Points, c.kept);
    EXPECT_FLOAT_EQ(Job.Spr.Spr_Mean_Sigma2, c.mean);
    EXPECT_FLOAT_EQ(Job.Spr.Spr_Sum_Yobs, c.sum_yobs);
  }
}

// The point whose last reflection passes Num_Ref ends the list whatever
// its reflection numbers: it is not kept, so the store is never asked for
// them and the points before it stand.
TEST_F(SprFile, PointPastNumRefEndsTheListBeforeItsNumbersAreChecked) {
  struct Case {
    const char* what;
    std::string second;  // the point line after a sound first point
  };
  const std::vector<Case> cases = {
      {"NRef2 above MaxREFLX", point_line(2, 5, 20001, 20.0, 2.0)},
      {"NRef1 0", point_line(2, 0, 45, 20.0, 2.0)},
      {"NRef2 below NRef1 - 1", point_line(2, 60, 45, 20.0, 2.0)},
      {"NRef1 above MaxREFLX", point_line(2, 20005, 20010, 20.0, 2.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::write_file("job.spr", head(3, 40) + point_line(1, 5, 6, 10.0, 4.0) + contribution_lines(2, 1.0) +
                                          c.second + point_line(3, 5, 6, 30.0, 6.0) + contribution_lines(2, 1.0));
    ASSERT_TRUE(read("job", 0)) << messages();
    EXPECT_EQ(Job.Spr.Spr_Points, 1);
    EXPECT_FLOAT_EQ(Job.Spr.Spr_Sum_Yobs, 10.0f);
    // (4 + 2) / 3: the point that ends the list counts, over the 3 declared
    EXPECT_FLOAT_EQ(Job.Spr.Spr_Mean_Sigma2, 2.0f);
  }
}

TEST_F(SprFile, PointWithoutContributions) {
  // NRef2 = NRef1 - 1: no contribution line; eight contributions fill one
  // line, nine need a second.
  const std::string text = head(3, 30) + point_line(1, 7, 6, 50.0, 4.0) + point_line(2, 5, 12, 60.0, 5.0) +
                           contribution_lines(8, 2.0) + point_line(3, 5, 13, 70.0, 6.0) + contribution_lines(9, 3.0);
  korv::test::write_file("job.spr", text);
  ASSERT_TRUE(read("job", 0)) << messages();
  ASSERT_EQ(Job.Spr.Spr_Points, 3);
  EXPECT_EQ(Job.Spr.Points[0].N_Contrib, 0);
  EXPECT_EQ(Job.Spr.Points[1].Contrib_Offset, 0);
  EXPECT_EQ(Job.Spr.Points[2].Contrib_Offset, 8);
  EXPECT_FLOAT_EQ(Job.Spr.jLPC_x_Omega[7], 2.0f + 3.5f);
  EXPECT_FLOAT_EQ(Job.Spr.jLPC_x_Omega[16], 3.0f + 4.0f);
}

TEST_F(SprFile, FailuresNameTheLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // start of the first message line
  };
  const std::string p1 = point_line(1, 5, 6, 10.0, 1.0), c1 = contribution_lines(2, 1.0);
  const std::vector<Case> cases = {
      {"no point", head(0, 10), "No point declared in line       2"},
      {"no count", "! c\n\n", "No point declared in line       2"},
      // NRef2 not read stays 0, below NRef1 - 1
      {"unreadable NRef2", head(1, 10) + "    1    0     5   x6  10.0 1.0 1.0 1.0 1.0\n",
       "Reflection numbers out of range in line       5"},
      {"NRef2 below NRef1 - 1", head(1, 10) + point_line(1, 5, 3, 10.0, 1.0), "Reflection numbers out of range in line       5"},
      {"NRef1 0", head(1, 10) + point_line(1, 0, 3, 10.0, 1.0), "Reflection numbers out of range in line       5"},
      {"NRef2 above MaxREFLX", head(1, 30000) + point_line(1, 5, 20001, 10.0, 1.0),
       "Reflection numbers out of range in line       5"},
      // a point line past the end reads nothing: NRef1 0
      {"truncated in the points", head(2, 10) + p1 + c1, "Reflection numbers out of range in line       7"},
      {"no point kept", head(1, 3) + p1 + c1, "No point of the profile intensity file"},
      {"ends in the head", "! only a comment\n", "No point declared in line       2"},
  };
  for (const auto& c : cases) {
    korv::test::write_file("job.spr", c.text);
    EXPECT_FALSE(read("job", 0)) << c.what;
    EXPECT_EQ(korv::FindFMT_Error_Code, 100) << c.what;
    EXPECT_EQ(messages().rfind(c.message, 0), 0u) << c.what << ": " << messages();
  }
}

// A line that cannot be read whole keeps the items read before the first
// that cannot be read; the others, and the lines past the end, stay 0.
TEST_F(SprFile, ReadErrorsKeepTheItemsRead) {
  struct Case {
    const char* what;
    std::string text;
    int nref;                     // taken from line 2 (Num_Ref 0)
    float yobs, sigma2, position;
    std::vector<float> contributions;
  };
  const std::string blank24(24, ' ');
  const std::vector<Case> cases = {
      {"short point line", head(1, 10) + "    1    0     5    6  10.0 1.0\n" + contribution_lines(2, 1.0), 10, 10.0f,
       1.0f, 0.0f, {1.0f, 1.5f}},
      {"point line stopped at ycal", head(1, 10) + "    1    0     5    6  10.0 4.0 x 1.0 12.5\n" +
       contribution_lines(2, 1.0), 10, 10.0f, 4.0f, 0.0f, {1.0f, 1.5f}},
      {"second count unreadable", "! c\n1 many 2theta\n!\n!\n" + point_line(1, 1, 0, 30.0, 2.0), 0, 30.0f, 2.0f,
       10.02f, {}},
      {"unreadable contribution", head(1, 10) + point_line(1, 5, 7, 10.0, 1.0) + blank24 +
       "      1.0000      x.0000      3.0000\n", 10, 10.0f, 1.0f, 10.02f, {1.0f, 0.0f, 0.0f}},
      {"contributions past the end", head(1, 20) + point_line(1, 5, 14, 10.0, 1.0) + contribution_lines(8, 1.0), 20,
       10.0f, 1.0f, 10.02f, {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.5f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::write_file("job.spr", c.text);
    const int num_ref = c.nref == 0 ? 5 : 0;  // without a second count the control file's
    ASSERT_TRUE(read("job", num_ref)) << messages();
    ASSERT_EQ(Job.Spr.Spr_Points, 1);
    EXPECT_EQ(Job.Options.Num_Ref, c.nref == 0 ? 5 : c.nref);
    const Spr_Point_Type& p = Job.Spr.Points[0];
    EXPECT_FLOAT_EQ(p.yobs, c.yobs);
    EXPECT_FLOAT_EQ(p.sigma2, c.sigma2);
    EXPECT_FLOAT_EQ(p.Position, c.position);
    EXPECT_FLOAT_EQ(Job.Spr.Spr_Mean_Sigma2, c.sigma2);
    ASSERT_EQ(Job.Spr.jLPC_x_Omega.size(), c.contributions.size());
    for (size_t k = 0; k < c.contributions.size(); ++k) EXPECT_FLOAT_EQ(Job.Spr.jLPC_x_Omega[k], c.contributions[k]) << k;
  }
}

// The contribution fields are F12.4 fields: without a point the last four
// digits are the decimals (also before an exponent), a point overrides them,
// and blanks anywhere in a field are ignored.
TEST_F(SprFile, ContributionFieldsReadAsF12Point4) {
  struct Field {
    const char* text;  // 12 columns
    float value;
  };
  const Field fields[] = {
      {"       12345", 1.2345f},   // 1 2345: four implied decimals
      {"          -5", -0.0005f},  // -0.0005
      {"    1.5     ", 1.5f},      // the point overrides the implied decimals
      {"     1 2 3 4", 0.1234f},   // blanks dropped: 1234 -> 0.1234
      {"   12.5 0   ", 12.5f},     // 12.50
      {"     2.5E+01", 25.0f},     // 2.5 x 10^1
      {"      3E2   ", 0.03f},     // 0.0003 x 10^2
      {"            ", 0.0f},      // a blank field is 0
  };
  std::string line(24, ' ');
  for (const Field& f : fields) {
    ASSERT_EQ(std::string(f.text).size(), 12u) << f.text;
    line += f.text;
  }
  korv::test::write_file("job.spr", head(1, 10) + point_line(1, 1, 8, 10.0, 1.0) + line + "\n");
  ASSERT_TRUE(read("job", 0)) << messages();
  ASSERT_EQ(Job.Spr.Spr_Points, 1);
  ASSERT_EQ(Job.Spr.jLPC_x_Omega.size(), std::size(fields));
  for (size_t k = 0; k < std::size(fields); ++k)
    EXPECT_FLOAT_EQ(Job.Spr.jLPC_x_Omega[k], fields[k].value) << "\"" << fields[k].text << "\"";
}

}  // namespace refine_control_file_spr_test
