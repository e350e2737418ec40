#include "thermopt_observations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "korv_io_units.h"
#include "korv_test_files.h"

namespace thermopt {
namespace thermopt_observations_test {

using namespace korv;

struct ObsFixture : testing::Test {
  std::filesystem::path dir;
  Cell_Type cell;
  Space_Group_Type spg;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("thermopt_obs_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    set_crystal_cell(Vec3f{{4.0f, 4.0f, 4.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
    Set_SpaceGroup("P 1", spg);
    Obs_Max_Reflections = 0;
    Obs_Scale = 1.0f;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
};

// Plain layout: sorted by sin(theta)/lambda = |h| / (2a) for a cubic cell,
// equal values in file order, negative F kept; an unreadable line ends the list.
TEST_F(ObsFixture, PlainLayoutSortedStably) {
  std::string f = write("plain.hkl", "2 0 0 10.0 0.5\n0 1 0 -3.0 0.2\n1 0 0 4.0 0.1\n1 1 1 6.0 0.3\n1 1 x 9 9\n0 0 3 1 1\n");
  Reflection_List_Type r;
  Read_Observations(f, cell, spg, true, r);
  ASSERT_FALSE(Obs_Error);
  ASSERT_EQ(r.nref, 4);
  const int expected[4][3] = {{0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {2, 0, 0}};
  const float s[4] = {0.125f, 0.125f, static_cast<float>(std::sqrt(3.0) / 8.0), 0.25f};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(r.Ref(i).h(j), expected[i - 1][j - 1]) << i;
    EXPECT_NEAR(r.Ref(i).s, s[i - 1], 1e-6f);
    EXPECT_EQ(r.Ref(i).mult, 2);  // P 1 with Friedel's law: h and -h
  }
  EXPECT_FLOAT_EQ(r.Ref(1).fo, -3.0f);
  EXPECT_FLOAT_EQ(Obs_Sum, 23.0f);
  EXPECT_FALSE(Obs_Int_Layout);
}

// A line whose indices (or, in a grouped file, whose code) are not whole
// numbers does not read as a reflection: like any unreadable line it ends
// the list, without a message, and the lines before it are kept.
TEST_F(ObsFixture, ALineOfNonWholeIndicesEndsTheList) {
  for (const char* bad : {"0 2.5 0 7.0 0.1", "1.5 0 0 7.0 0.1", "0 0 -0.25 7.0 0.1", "1 1 x 7.0 0.1"}) {
    SCOPED_TRACE(bad);
    std::string f = write("cut.hkl", std::string("1 0 0 4.0 0.1\n2 0 0 10.0 0.5\n") + bad + "\n0 0 3 1 1\n");
    Reflection_List_Type r;
    Read_Observations(f, cell, spg, true, r);
    ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
    ASSERT_EQ(r.nref, 2);
    EXPECT_EQ(r.Ref(2).h(1), 2);
    EXPECT_FLOAT_EQ(Obs_Sum, 14.0f);
  }
  for (const char* bad : {"0 0 1 0 0 1.5", "0 0 1.5 0 0 1"}) {
    SCOPED_TRACE(bad);
    std::string f = write("cut_groups.hkl", std::string("1 0 0 0 0 1\n0 1 0 12.0 0.4 1\n") + bad +
                                                "\n0 0 2 5.0 0.2 1\n");
    Observation_Group_List_Type g;
    Reflection_List_Type r;
    Read_Observation_Groups(f, cell, spg, true, g, r);
    ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
    ASSERT_EQ(g.nobs, 1);
    EXPECT_EQ(g.group(1).nref, 2);
    EXPECT_EQ(r.nref, 2);
    EXPECT_FLOAT_EQ(Obs_Sum, 12.0f);
  }
}

// .int layout: s = sin(theta)/lambda from the ninth value; negative F made
// 1e-5; a truncated line ends the list; a zero wavelength is refused.
TEST_F(ObsFixture, IntLayoutAndWavelength) {
  std::string f = write("a.int", "title\nfree\n1.5406\n1 0 0 5.0 0.1 0 0 0 22.2\n1 1 0 -1.0 0.1 0 0 0 31.6\n2 0 0 4.0\n\n");
  Reflection_List_Type r;
  Read_Observations(f, cell, spg, true, r);
  ASSERT_FALSE(Obs_Error);
  ASSERT_EQ(r.nref, 2);
  EXPECT_TRUE(Obs_Int_Layout);
  EXPECT_NEAR(r.Ref(1).s, std::sin(11.1 * M_PI / 180.0) / 1.5406, 1e-6);
  EXPECT_FLOAT_EQ(r.Ref(2).fo, 1.0e-5f);
  EXPECT_FLOAT_EQ(Obs_TwoTheta(2), 31.6f);

  std::string z = write("z.int", "title\nfree\n0.0\n1 0 0 5.0 0.1 0 0 0 22.2\n");
  Read_Observations(z, cell, spg, true, r);
  EXPECT_TRUE(Obs_Error);
  EXPECT_NE(Obs_Error_Message.find("(line 3)"), std::string::npos);
  EXPECT_EQ(r.nref, 0);

  // the unit taken is said on the console before the file is opened
  const std::string said = korv::test::unit_output(korv::io::stdout_unit, [&] {
    Read_Observations((dir / "none.hkl").string(), cell, spg, true, r);
  });
  ASSERT_EQ(said.size(), 29u) << said;
  EXPECT_EQ(said.substr(0, 16), "   Logical unit ");
  EXPECT_NE(said.find_first_of("0123456789", 16), std::string::npos) << said;
  EXPECT_EQ(said.back(), '\n');
  EXPECT_TRUE(Obs_Error);
  EXPECT_EQ(std::string(trimmed(Obs_Error_Message)), "  Error opening the file: " + (dir / "none.hkl").string());
}

// The layout is told by the file part holding ".int": ".int" in a folder
// name leaves a plain file plain, a name holding ".int" anywhere is of the
// .int layout, and the single reader takes ".INT" for a plain file.
TEST_F(ObsFixture, LayoutByTheFilePartsExtension) {
  std::filesystem::create_directories(dir / "run.int v2");
  struct Case {
    const char* name;
    bool int_layout;
  };
  const Case cases[] = {{"run.int v2/plain.hkl", false}, {"run.int v2/a.int", true}, {"obs.int.dat", true},
                        {"B.INT", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = write(c.name, c.int_layout ? "title\nfree\n1.5406\n1 0 0 5.0 0.1 0 0 0 22.2\n"
                                                     : "1 0 0 5.0 0.1\n2 0 0 4.0 0.1\n");
    Reflection_List_Type r;
    Read_Observations(f, cell, spg, true, r);
    ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
    EXPECT_EQ(Obs_Int_Layout, c.int_layout);
    EXPECT_EQ(r.nref, c.int_layout ? 1 : 2);
  }
}

// Profile: weights in 24X,8F12.4 lines; a point beyond the reflection limit
// ends the profile and the mean variance still divides by the header count.
TEST_F(ObsFixture, ProfilePointsWeightsAndLimit) {
  auto wline = [](std::initializer_list<float> w) {
    std::string l(24, ' ');
    char buf[16];
    for (float x : w) {
      std::snprintf(buf, sizeof buf, "%12.4f", static_cast<double>(x));
      l += buf;
    }
    return l + "\n";
  };
  std::string text = "title\n3 12\nskip\nskip\n";
  text += "1 0 1 9 100.0 4.0 0 0 10.0\n" + wline({1, 2, 3, 4, 5, 6, 7, 8}) + wline({9});
  // F12.4 fields: 4 decimals implied without a point, blanks ignored
  text += "2 0 3 4 50.0 2.0 0 0 10.1\n" + std::string(24, ' ') + "       12345  1 2.5     \n";
  text += "3 0 12 13 70.0 6.0 0 0 10.2\n" + wline({1, 1});
  write("prof.spr", text);
  Obs_Max_Reflections = 12;
  const korv::test::Current_Folder here(dir);
  Read_Profile_Observations("prof");  // no dot in the name: ".spr" added
  ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
  ASSERT_EQ(Obs_Profile.npoints, 2);
  EXPECT_EQ(Obs_Profile.point(1).nref, 9);
  EXPECT_FLOAT_EQ(Obs_Profile.point(1).weight(8), 8.0f);
  EXPECT_FLOAT_EQ(Obs_Profile.point(1).weight(9), 9.0f);
  EXPECT_FLOAT_EQ(Obs_Profile.point(2).weight(1), 1.2345f);
  EXPECT_FLOAT_EQ(Obs_Profile.point(2).weight(2), 12.5f);
  EXPECT_FLOAT_EQ(Obs_Profile.sum_yobs, 150.0f);
  EXPECT_FLOAT_EQ(Obs_Profile.mean_variance, 4.0f);  // (4 + 2 + 6) / 3
}

// The profile file's name: used as given when it holds a dot anywhere (a
// folder "run.1" included), with ".spr" added only when it holds none.
TEST_F(ObsFixture, ProfileNameWithADotUsedAsGiven) {
  std::filesystem::create_directories(dir / "run.1");
  write("run.1/name", "title\n1 0\nskip\nskip\n1 0 1 0 10.0 1.0 0 0 5.0\n");
  write("run.1/name.spr", "title\n1 0\nskip\nskip\n1 0 1 0 20.0 1.0 0 0 5.0\n");
  write("plain.spr", "title\n1 0\nskip\nskip\n1 0 1 0 30.0 1.0 0 0 5.0\n");
  write("plain", "title\n1 0\nskip\nskip\n1 0 1 0 40.0 1.0 0 0 5.0\n");
  const korv::test::Current_Folder here(dir);
  struct Case {
    std::string given;
    float yobs;
  };
  const Case cases[] = {{(dir / "run.1/name").string(), 10.0f}, {"run.1/name", 10.0f}, {"run.1/name.spr", 20.0f},
                        {"plain", 30.0f},                       {"plain.spr", 30.0f}};
  for (const Case& c : cases) {
    Obs_Max_Reflections = 0;
    Read_Profile_Observations(c.given);
    ASSERT_FALSE(Obs_Error) << c.given << ": " << Obs_Error_Message;
    ASSERT_EQ(Obs_Profile.npoints, 1) << c.given;
    EXPECT_FLOAT_EQ(Obs_Profile.sum_yobs, c.yobs) << c.given;
  }
  Read_Profile_Observations("run.1/none");
  EXPECT_TRUE(Obs_Error);
  EXPECT_NE(Obs_Error_Message.find(" Error reading the profile intensity file: run.1/none"), std::string::npos);
  EXPECT_EQ(Obs_Error_Message.find("none.spr"), std::string::npos) << Obs_Error_Message;
}

// A point whose reflections lie outside the list read before is refused,
// with its line.
TEST_F(ObsFixture, ProfileRangeOutsideReflectionList) {
  std::string f = write("bad.spr", "title\n2 10\nskip\nskip\n1 0 1 2 10.0 1.0 0 0 5.0\n" + std::string(24, ' ') +
                                       "      1.0000      1.0000\n2 0 4 6 10.0 1.0 0 0 5.1\n");
  Read_Profile_Observations(f, 5);
  EXPECT_TRUE(Obs_Error);
  EXPECT_NE(Obs_Error_Message.find("(line 7)"), std::string::npos) << Obs_Error_Message;
}

// Groups: consecutive lines closed by a positive G; Friedel mates adjacent
// after sorting become one reflection; trailing open lines form no group.
// The report scales by Obs_Sum / sum |Fc|.
// The readers say nothing else on the screen when the file reads: the
// reflection reader names the unit it takes, the group reader nothing.
TEST_F(ObsFixture, ReadersWriteNothingOnTheScreen) {
  const std::string f = write("quiet.hkl", "1 0 0 4.0 0.1 1\n1 1 0 6.0 0.3 2\n");
  const std::function<void()> readers[] = {
      [&] {
        Reflection_List_Type r;
        Read_Observations(f, cell, spg, true, r);
      },
      [&] {
        Observation_Group_List_Type g;
        Reflection_List_Type r;
        Read_Observation_Groups(f, cell, spg, true, g, r);
      }};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(io::open_unit_memory(6), io::io_ok);
    readers[k]();
    const std::string screen = io::memory_contents(6);
    io::close_unit(6);
    EXPECT_FALSE(Obs_Error);
    if (k == 0) {
      EXPECT_EQ(screen.substr(0, 16), "   Logical unit ") << screen;
      EXPECT_EQ(screen.size(), 29u) << screen;
    } else {
      EXPECT_EQ(screen, "");
    }
  }
}

TEST_F(ObsFixture, GroupsMergeEquivalentsAndReport) {
  std::string f = write("g.hkl", "1 0 0 0 0 1\n-1 0 0 12.0 0.6 1\n0 0 2 8.0 0.4 2\n1 1 0 0 0 3\n");
  Observation_Group_List_Type g;
  Reflection_List_Type r;
  Read_Observation_Groups(f, cell, spg, true, g, r);
  ASSERT_FALSE(Obs_Error);
  ASSERT_EQ(g.nobs, 2);
  ASSERT_EQ(r.nref, 3);  // 100 (with -100), 110, 002 by increasing s
  EXPECT_EQ(r.Ref(2).h(1), 1);
  EXPECT_EQ(r.Ref(2).h(2), 1);
  EXPECT_EQ(r.Ref(3).h(3), 2);
  ASSERT_EQ(g.group(1).nref, 2);
  EXPECT_EQ(g.group(1).p(1), 1);
  EXPECT_EQ(g.group(1).p(2), 1);
  EXPECT_EQ(g.group(1).h(1, 2), -1);
  EXPECT_EQ(g.group(2).p(1), 3);
  EXPECT_EQ(g.group(2).code(1), 2);
  EXPECT_FLOAT_EQ(g.group(1).Gobs, 12.0f);
  EXPECT_FLOAT_EQ(Obs_Sum, 20.0f);

  r.Ref(1).fc = 5.0f;
  r.Ref(3).fc = 5.0f;
  const int lun = 47;
  io::open_unit_memory(lun);
  Write_Group_Report(lun, g, r);
  std::string got = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_FLOAT_EQ(Obs_Scale, 2.0f);  // 20 / (5 + 0 + 5)
  // Group 1: 12/2 = 6, 0.6/2 = 0.3, sum 10, Delta -4, -4/0.3.
  EXPECT_NE(got.find(std::string(29, ' ') + "     6.00000     0.30000    10.00000    -4.00000   -13.33333\n"),
            std::string::npos) << got;
  EXPECT_NE(got.find("(X-RAYS)\n    " + std::string(65, '=') + "\n"), std::string::npos);
  // R = 100 (4 + 1) / (6 + 4).
  EXPECT_NE(got.find("Sum{Gobs} =     50.00000"), std::string::npos);
}

TEST_F(ObsFixture, ReflectionReportHandValues) {
  Reflection_List_Type r;
  r.nref = 2;
  r.Ref = Array1<Reflection_Type>(2);
  r.Ref(1).h = Vec3i{{1, 0, 0}};
  r.Ref(1).mult = 2;
  r.Ref(1).s = 0.125f;
  r.Ref(1).fo = 10.0f;
  r.Ref(1).sfo = 0.5f;
  r.Ref(1).fc = 4.0f;
  r.Ref(2).h = Vec3i{{0, 0, 2}};
  r.Ref(2).mult = 2;
  r.Ref(2).s = 0.25f;
  r.Ref(2).fo = 6.0f;
  r.Ref(2).fc = 3.5f;  // sigma 0: Delta/Sigma over 1e-4
  Obs_Scale = 2.0f;
  const int lun = 46;
  io::open_unit_memory(lun);
  Write_Reflection_Report(lun, r, std::string("NUC"));
  std::string got = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_NE(got.find("STRUCTURE FACTORS(NEUTRONS)"), std::string::npos);
  // Delta = 10 - 2*4 = 2, 2/0.5 = 4; Delta = 6 - 7 = -1, -1/1e-4.
  EXPECT_NE(got.find("   1   0   0    2     0.12500     5.00000     0.50000     4.00000     2.00000     4.00000\n"),
            std::string::npos);
  EXPECT_NE(got.find("   0   0   2    2     0.25000     3.00000     0.00000     3.50000    -1.00000-10000.00000\n"), std::string::npos);
  // R = 100 (2 + 1) / 16.
  EXPECT_NE(got.find("  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} =     18.75000"), std::string::npos);

  // Observed values adding up to 0: the R factor divides by 0 and is no number.
  r.Ref(1).fo = 0.0f;
  r.Ref(2).fo = 0.0f;
  io::open_unit_memory(lun);
  Write_Reflection_Report(lun, r);
  got = io::memory_contents(lun);
  io::close_unit(lun);
  EXPECT_NE(got.find("Sum{|Fo|} =     Infinity\n"), std::string::npos) << got;  // 100 (8 + 7) / 0
  const int lun2 = 48;
  io::open_unit_memory(lun2);
  Write_Group_Report(lun2, Observation_Group_List_Type{}, r);
  got = io::memory_contents(lun2);
  io::close_unit(lun2);
  EXPECT_NE(got.find("Sum{Gobs} =          NaN\n"), std::string::npos) << got;  // 0 / 0 without a group
}

// Large indices and values are read as written: an index of 10000, one of
// INT_MAX / 3 (its images under the rotations stay inside an int) and a
// |F| of 1e31 (a real holds it); an index one beyond, and a value beyond a
// real, are refused with the line.
TEST_F(ObsFixture, LargeIndicesAndValuesAreRead) {
  struct Case {
    const char* line;
    bool read;
    int h;
    float f;
  };
  const Case cases[] = {{"10000 0 0 1.0 0.1", true, 10000, 1.0f},
                        {"715827882 0 0 1.0 0.1", true, 715827882, 1.0f},
                        {"0 0 1 1e31 0.1", true, 0, 1e31f},
                        {"715827883 0 0 1.0 0.1", false, 0, 0.0f},
                        {"0 0 1 1e39 0.1", false, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string f = write("big.hkl", std::string("1 0 0 4.0 0.1\n") + c.line + "\n");
    Reflection_List_Type r;
    Read_Observations(f, cell, spg, true, r);
    const std::string g = write("big_groups.hkl", std::string("1 0 0 4.0 0.1 1\n") + c.line + " 1\n");
    Observation_Group_List_Type groups;
    Reflection_List_Type rg;
    if (!c.read) {
      EXPECT_TRUE(Obs_Error);
      EXPECT_NE(Obs_Error_Message.find("big.hkl, line 2)"), std::string::npos) << Obs_Error_Message;
      Read_Observation_Groups(g, cell, spg, true, groups, rg);
      EXPECT_TRUE(Obs_Error);
      EXPECT_NE(Obs_Error_Message.find("big_groups.hkl, line 2)"), std::string::npos) << Obs_Error_Message;
      continue;
    }
    ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
    ASSERT_EQ(r.nref, 2);
    EXPECT_EQ(r.Ref(2).h(1), c.h);
    EXPECT_FLOAT_EQ(r.Ref(2).fo, c.f);
    Read_Observation_Groups(g, cell, spg, true, groups, rg);
    ASSERT_FALSE(Obs_Error) << Obs_Error_Message;
    EXPECT_EQ(groups.nobs, 2);
    EXPECT_FLOAT_EQ(groups.group(2).Gobs, c.f);
  }
}

}  // namespace thermopt_observations_test

}  // namespace thermopt
