// Starting background of a pattern: the series models against hand
// calculations, the interpolations against their defining rules and against
// references captured once from scipy (tools/capture_background_reference.py),
// the background file, and the additional background profiles.
#include "refine_background_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "korv_text.h"
#include "refine_data_test_job.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace refine {
namespace refine_background_setup_test {

using test::contains;
using test::Data_Job;

const std::string Data_Dir = KORV_TEST_DATA_DIR;

float& B(Refine_Pattern_Type& pat, int k) { return pat.Pattern_Values(Back_Par_Offset + k); }
float& BK(int i, int p = 1) { return Run_Arrays.BK(i, p); }

// Pattern 1 on a constant-step grid thmin, thmin + step, ... (npts points).
Refine_Pattern_Type& grid(int npts, float thmin, float step, int p = 1) {
  Refine_Pattern_Type& pat = Job.Patterns(p);
  pat.NPTS = npts;
  pat.Thmin = thmin;
  pat.Step = step;
  pat.Thmax = thmin + static_cast<float>(npts - 1) * step;
  pat.Const_Step = 1;
  for (int i = 1; i <= npts; ++i) Run_Arrays.TXV(i, p) = thmin + static_cast<float>(i - 1) * step;
  return pat;
}

// The text of the stop box of f; empty when f does not stop.
template <class F>
std::string stop_of(F&& f) {
  try {
    f();
  } catch (const Run_Abort& a) {
    return a.message;
  }
  return {};
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Control-file code named after the test, so that the .bac files of tests
// run in parallel do not meet.
void local_code() { korv::set_text(Control_File_Code, Data_Job::local("job")); }

TEST(InitialBackground, PolynomialAndDebyeLikeTermsByHand) {
  // BK = sum B(k+1) v^k + B(10)/t + B(11)/t^2 + B(12)/t^3, v = t/Bkpos - 1.
  // Debye-like: + B(12+m) sin(Q r)/(Q r), r = B(18+m), Q = 4 pi sin(theta)/lambda.
  struct Case {
    int nba, sign;
    float t;
    std::vector<std::pair<int, float>> b;
    double expected;
  } cases[] = {
      {0, 1, 60.0f, {{1, 10.0f}, {2, 2.0f}}, 10.0 + 2.0 * 0.2},
      {0, 1, 60.0f, {{1, 10.0f}, {3, 5.0f}, {10, 120.0f}}, 10.0 + 5.0 * 0.04 + 2.0},
      {0, 1, 40.0f, {{2, 1.0f}, {11, 1600.0f}, {12, 64000.0f}}, -0.2 + 1.0 + 1.0},
      {3, -1, 60.0f, {{1, 10.0f}, {9, 1.0e5f}}, 10.0 + 1.0e5 * std::pow(0.2, 8)},
      // all distances 0: the six amplitudes add unchanged
      {1, -1, 30.0f, {{1, 5.0f}, {13, 1}, {14, 2}, {15, 3}, {16, 4}, {17, 5}, {18, 6}}, 26.0},
      // Q = 4 pi sin(15 deg)/1.5406 = 2.111096..., r = 1: 10 sin(Q)/Q
      {1, -1, 30.0f, {{13, 10.0f}, {19, 1.0f}}, 10.0 * std::sin(2.1110963) / 2.1110963},
      // at 2theta = 0, Q = 0: sin(Q r)/(Q r) tends to 1, the amplitude adds whole
      {1, -1, 0.0f, {{13, 10.0f}, {19, 1.0f}, {20, 3.0f}, {14, 2.0f}}, 12.0},
  };
  for (const Case& c : cases) {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(1, c.t, 0.1f);
    pat.Nba = c.nba;
    pat.Bkg_Sign = c.sign;
    pat.Bkpos = 50.0f;
    pat.Pattern_Lambda(1) = 1.5406f;
    for (auto [k, v] : c.b) B(pat, k) = v;
    Set_Initial_Background();
    EXPECT_NEAR(BK(1), c.expected, 1.0e-4 * std::max(1.0, std::fabs(c.expected))) << c.nba << " t " << c.t;
  }
}

TEST(InitialBackground, DebyeLikeTermsUseThePatternsOwnQ) {
  // Time of flight t = Dtt1 d: t = 20000 us with Dtt1 = 10000 is d = 2 A,
  // Q = 2 pi/d = pi; r = 0.5 gives Q r = pi/2 and sin(pi/2)/(pi/2) = 2/pi.
  // Energy t = Dtt1/d: t = 50 keV with Dtt1 = 100 is d = 2 A, the same Q.
  // Q itself (Uni 3): t = pi.  S = 1/d (Uni 4): t = 0.5 is d = 2 A, Q = 2 pi S.
  for (int uni : {1, 2, 3, 4}) {
    Data_Job job;
    const float t = uni == 1 ? 20000.0f : uni == 2 ? 50.0f : uni == 3 ? static_cast<float>(M_PI) : 0.5f;
    Refine_Pattern_Type& pat = grid(1, t, 1.0f);
    pat.Uni = uni;
    pat.Dtt1 = uni == 1 ? 10000.0f : 100.0f;
    pat.Nba = 1;
    pat.Bkg_Sign = -1;
    pat.Bkpos = 1.0e4f;
    B(pat, 13) = 10.0f;
    B(pat, 19) = 0.5f;
    Set_Initial_Background();
    EXPECT_NEAR(BK(1), 20.0 / M_PI, 1.0e-4) << "Uni " << uni;
  }
}

TEST(InitialBackground, CosineAndChebyshevSeriesByHand) {
  struct Case {
    int nba, uni;
    float thmin, thmax, t;
    std::vector<std::pair<int, float>> b;
    double expected;
  } cases[] = {
      // BK = B1 + sum B(j) cos((j-1) u), u = t (2theta)
      {4, 0, 10.0f, 100.0f, 60.0f, {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}}, 1.0 + 2.0 * 0.5 - 3.0 * 0.5},
      // time of flight: u = t 180/Thmax, t = 9000 of 18000 is u = 90 deg
      {4, 1, 1000.0f, 18000.0f, 9000.0f, {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}}, 1.0 + 0.0 - 3.0},
      // v = (t - 20)/10 over 10..30: t = 20 is w = 90 deg, cos(2w) = -1
      {5, 0, 10.0f, 30.0f, 20.0f, {{1, 1.0f}, {2, 4.0f}, {3, 2.0f}}, 1.0 - 2.0},
      // t = 25: v = 0.5, w = 60 deg
      {5, 0, 10.0f, 30.0f, 25.0f, {{1, 1.0f}, {2, 4.0f}, {3, 2.0f}}, 1.0 + 2.0 - 1.0},
      // beyond Thmax v is clamped to 1: every cosine is 1
      {5, 0, 10.0f, 30.0f, 35.0f, {{1, 1.0f}, {2, 4.0f}, {3, 2.0f}}, 7.0},
  };
  for (const Case& c : cases) {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(1, c.t, 1.0f);
    pat.Thmin = c.thmin;
    pat.Thmax = c.thmax;
    pat.Uni = c.uni;
    pat.Nba = c.nba;
    pat.Bkg_Sign = -1;
    for (auto [k, v] : c.b) B(pat, k) = v;
    Set_Initial_Background();
    EXPECT_NEAR(BK(1), c.expected, 1.0e-4) << c.nba << " t " << c.t;
  }
}

TEST(InitialBackground, NullRangesAreRefusedWithAClearMessage) {
  struct Case {
    int nba, uni;
    float bkpos, thmin, thmax;
    const char* text;
  } cases[] = {
      {0, 0, 0.0f, 10.0f, 20.0f, "(Bkpos) of pattern 1 is 0"},
      {5, 0, 1.0f, 20.0f, 20.0f, "is null (Thmin = Thmax)"},
      {4, 1, 1.0f, 0.0f, 0.0f, "(Thmax) of pattern 1 is 0"},
  };
  for (const Case& c : cases) {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(3, c.thmin, 0.0f);
    pat.Thmax = c.thmax;
    pat.Uni = c.uni;
    pat.Nba = c.nba;
    pat.Bkg_Sign = c.nba == 0 ? 1 : -1;
    pat.Bkpos = c.bkpos;
    const std::string m = stop_of([] { Set_Initial_Background(); });
    EXPECT_TRUE(contains(m, c.text)) << m;
    EXPECT_TRUE(Setup_Files_Error_Flag);
    EXPECT_TRUE(std::isfinite(BK(1)));
  }
}

TEST(InitialBackground, LinearInterpolationRules) {
  // Points (10, 100), (20, 200), (30, 100) on the grid 5..35 step 1.
  Data_Job job;
  Refine_Pattern_Type& pat = grid(31, 5.0f, 1.0f);
  pat.Nba = 3;
  pat.Bkg_Sign = 1;
  const float pos[] = {10.0f, 20.0f, 30.0f}, h[] = {100.0f, 200.0f, 100.0f};
  for (int k = 1; k <= 3; ++k) {
    pat.Bkg_Pos(k) = pos[k - 1];
    B(pat, k) = h[k - 1];
  }
  Set_Initial_Background();
  struct Expect {
    float t;
    float bk;
  } table[] = {{5, 100}, {9, 100}, {10, 100}, {11, 110}, {15, 150}, {20, 200}, {25, 150}, {29, 110},
               {30, 100}, {32, 100}, {34, 100}};
  for (const Expect& e : table) EXPECT_NEAR(BK(static_cast<int>(e.t) - 4), e.bk, 1e-3f) << "t " << e.t;
  // The last point repeats the one before it.
  EXPECT_EQ(BK(31), BK(30));
  // The flat continuation to Thmax is appended to the lists.
  EXPECT_FLOAT_EQ(pat.Bkg_Pos(4), 35.0f);
  EXPECT_FLOAT_EQ(B(pat, 4), 100.0f);
  EXPECT_EQ(pat.Nba, 3);
}

TEST(InitialBackground, LinearEdgeCases) {
  // Two points closer than 1e-4 give a flat segment; a single point grid
  // has no point before it to copy.
  {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(5, 0.0f, 1.0f);
    pat.Nba = 2;
    pat.Bkg_Sign = 1;
    pat.Bkg_Pos(1) = 2.0f;
    pat.Bkg_Pos(2) = 2.00005f;
    B(pat, 1) = 10.0f;
    B(pat, 2) = 20.0f;
    Set_Initial_Background();
    EXPECT_FLOAT_EQ(BK(1), 10.0f);
    EXPECT_FLOAT_EQ(BK(3), 10.0f);
    EXPECT_FLOAT_EQ(BK(4), 20.0f);  // the appended flat end at Thmax = 4
  }
  {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(1, 15.0f, 1.0f);
    pat.Nba = 2;
    pat.Bkg_Sign = 1;
    pat.Bkg_Pos(1) = 10.0f;
    pat.Bkg_Pos(2) = 20.0f;
    B(pat, 1) = 10.0f;
    B(pat, 2) = 20.0f;
    Set_Initial_Background();
    EXPECT_FLOAT_EQ(BK(1), 15.0f);
  }
}

TEST(InitialBackground, SplineThroughCollinearPointsIsTheLine) {
  // A natural cubic spline through points on a straight line is that line.
  Data_Job job;
  Refine_Pattern_Type& pat = grid(41, 10.0f, 0.5f);
  pat.Nba = 6;
  pat.Bkg_Sign = -1;
  for (int k = 1; k <= 6; ++k) {
    pat.Bkg_Pos(k) = 10.0f + 2.0f * static_cast<float>(k - 1);
    B(pat, k) = 0.5f * pat.Bkg_Pos(k) + 1.0f;
  }
  pat.Bkg_Pos(6) = 30.0f;
  B(pat, 6) = 16.0f;
  Set_Initial_Background();
  for (int i = 1; i <= 41; ++i) {
    const float t = Run_Arrays.TXV(i, 1);
    EXPECT_NEAR(BK(i), 0.5f * t + 1.0f, 1e-3f) << t;
  }
}

TEST(InitialBackground, SplineOf277PointsWithTheAppendedEnd) {
  // 277 points y = 2x, x = 1..277, and Thmax = 300: the table holds 278
  // entries; the appended point must not overwrite the first coefficient of
  // the additional profiles (BackPar(278) is that slot).
  Data_Job job;
  Refine_Pattern_Type& pat = grid(600, 0.5f, 0.5f);
  pat.Nba = 277;
  pat.Bkg_Sign = -1;
  for (int k = 1; k <= 277; ++k) {
    pat.Bkg_Pos(k) = static_cast<float>(k);
    B(pat, k) = 2.0f * static_cast<float>(k);
  }
  pat.Pattern_Values(Add_Back_Coef_Offset + 1) = 0.75f;
  Set_Initial_Background();
  EXPECT_FLOAT_EQ(pat.Bkg_Pos(278), 300.0f);
  EXPECT_FLOAT_EQ(pat.Pattern_Values(Add_Back_Coef_Offset + 1), 0.75f);
  // points 1 and 2 (0.5, 1.0) take the first height; far from the kink at
  // x = 277 the spline is the line
  EXPECT_FLOAT_EQ(BK(1), 2.0f);
  EXPECT_NEAR(BK(201), 201.0f, 1e-2f);  // x = 100.5
  EXPECT_NEAR(BK(400), 400.0f, 1e-2f);  // x = 200
  EXPECT_NEAR(BK(600), 554.0f, 1e-1f);  // x = 300, the appended end
}

// Cases of background_reference.txt.
struct Reference_Case {
  std::string name;
  float thmin = 0, step = 0, thmax = 0;
  int npts = 0;
  std::vector<std::pair<float, float>> points;
  std::vector<float> coef;
  std::vector<std::pair<float, double>> values;
};

std::vector<Reference_Case> reference_cases() {
  std::ifstream in(Data_Dir + "/background_reference.txt");
  std::vector<Reference_Case> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "C") {
      out.emplace_back();
      s >> out.back().name >> out.back().thmin >> out.back().step >> out.back().npts >> out.back().thmax;
    } else if (tag == "P") {
      float x, y;
      s >> x >> y;
      out.back().points.emplace_back(x, y);
    } else if (tag == "B") {
      float c;
      while (s >> c) out.back().coef.push_back(c);
    } else if (tag == "V") {
      float x;
      double v;
      s >> x >> v;
      out.back().values.emplace_back(x, v);
    }
  }
  return out;
}

TEST(InitialBackground, SplineAndChebyshevAgainstScipyReference) {
  const auto cases = reference_cases();
  ASSERT_EQ(cases.size(), 2u);
  for (const Reference_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data_Job job;
    Refine_Pattern_Type& pat = grid(c.npts, c.thmin, c.step);
    pat.Thmax = c.thmax;
    pat.Bkg_Sign = -1;
    if (c.name == "spline") {
      pat.Nba = static_cast<int>(c.points.size());
      for (int k = 1; k <= pat.Nba; ++k) {
        pat.Bkg_Pos(k) = c.points[k - 1].first;
        B(pat, k) = c.points[k - 1].second;
      }
    } else {
      pat.Nba = 5;
      for (int k = 1; k <= static_cast<int>(c.coef.size()); ++k) B(pat, k) = c.coef[k - 1];
    }
    Set_Initial_Background();
    ASSERT_EQ(static_cast<int>(c.values.size()), c.npts);
    for (int i = 1; i <= c.npts; ++i)
      EXPECT_NEAR(BK(i), c.values[i - 1].second, 2e-3 * std::max(1.0, std::fabs(c.values[i - 1].second)))
          << "x " << c.values[i - 1].first;
  }
}

TEST(InitialBackground, BackgroundFileAtConstantAndVariableStep) {
  struct Case {
    int const_step;
    std::string text;
    std::vector<float> expected;  // empty: the read stops
    const char* message;
  } cases[] = {
      {1, "title\n1.5 2.5\n3.5\n", {1.5f, 2.5f, 3.5f}, ""},
      {1, "title\n1.5, 2.5, 3.5, 9.0\n", {1.5f, 2.5f, 3.5f}, ""},
      {1, "title\n1.5 2.5\n", {}, "End of file *.BAC : 2 of 3"},
      {1, "", {}, "End of file *.BAC : no title"},
      // comment lines after leading blanks are skipped
      {0, "title\n   ! comment\n10 5\n!x\n11 6\n12 7\n13 8\n", {5.0f, 6.0f, 7.0f}, ""},
      // the end of the file ends the reading too; the rest stay as they were
      {0, "title\n10 5\n11 6\n", {5.0f, 6.0f, -1.0f}, ""},
      // a line that cannot be read ends the reading; the rest stay as they were
      {0, "title\n10 5\nnot a number\n12 7\n", {5.0f, -1.0f, -1.0f}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Data_Job job;
    local_code();
    korv::test::write_file(std::string(korv::trimmed(Control_File_Code)) + ".bac", c.text);
    Refine_Pattern_Type& pat = grid(3, 10.0f, 1.0f);
    pat.Const_Step = c.const_step;
    pat.Nba = 1;
    pat.Bkg_Sign = 1;
    pat.Pcr.Bkg_Special = true;
    for (int i = 1; i <= 3; ++i) BK(i) = -1.0f;
    const std::string m = stop_of([] { Set_Initial_Background(); });
    if (c.expected.empty()) {
      EXPECT_TRUE(contains(m, c.message)) << m;
      EXPECT_FALSE(korv::io::unit_connected(12));
      continue;
    }
    EXPECT_EQ(m, "");
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(BK(i), c.expected[i - 1]) << i;
    EXPECT_FALSE(korv::io::unit_connected(12));
  }
}

TEST(InitialBackground, MissingBackgroundFileStopsWithTheFileServiceMessage) {
  Data_Job job;
  local_code();
  Refine_Pattern_Type& pat = grid(3, 10.0f, 1.0f);
  Data_Job::use(1, "nodata", ".dat", 0);
  pat.Nba = 2;
  pat.Bkg_Sign = -1;
  pat.Pcr.Bkg_Special = true;
  const std::string m = stop_of([] { Set_Initial_Background(); });
  EXPECT_TRUE(contains(m, "=> Error opening a BAC-file: " + Data_Job::local("job") + ".bac")) << m;
  EXPECT_FALSE(korv::io::unit_connected(12));
}

TEST(AdditionalBackground, FileNames) {
  Data_Job job;
  Refine_Pattern_Type& pat = Job.Patterns(1);
  korv::set_text(pat.Data_File_Name, "run/lamno3");
  korv::set_text(pat.Pcr.Back_Profile_Files(1), "empty");
  struct Case {
    int k;
    const char* name;
  } cases[] = {{1, "empty.bac"}, {3, "run/lamno3_3.bac"}, {10, "run/lamno3_10.bac"}};
  for (const Case& c : cases) EXPECT_EQ(Additional_Background_File_Name(1, c.k), c.name);
}

TEST(AdditionalBackground, ProfilesReadListedAndAdded) {
  Data_Job job;
  Refine_Pattern_Type& pat = grid(3, 10.0f, 1.0f);
  Data_Job::use(1, "data", ".dat", 0);
  pat.MORE = 2;
  pat.Pcr.N_Back_Profiles = 2;
  const std::string own = "bg_own_1";  // the control file gives 9 characters
  korv::set_text(pat.Pcr.Back_Profile_Files(1), own);
  korv::test::write_file(own + ".bac", "title\n1 2\n3\n");
  korv::test::write_file(Data_Job::local("data") + "_2.bac", "title\n10, 20, 30\n");
  pat.Pattern_Values(Add_Back_Coef_Offset + 1) = 2.0f;
  pat.Pattern_Values(Add_Back_Coef_Offset + 2) = 0.5f;
  pat.Pattern_Codes(Add_Back_Coef_Offset + 1) = 81.0f;
  pat.Nba = 0;
  pat.Bkpos = 10.0f;
  B(pat, 1) = 100.0f;
  Read_Additional_Background_Profiles();
  EXPECT_EQ(Additional_Background.Max_Points, 3);
  EXPECT_EQ(Additional_Background.Max_Profiles, 2);
  Set_Initial_Background();
  // BK = 100 + 2 profile1 + 0.5 profile2
  EXPECT_FLOAT_EQ(BK(1), 100.0f + 2.0f + 5.0f);
  EXPECT_FLOAT_EQ(BK(2), 100.0f + 4.0f + 10.0f);
  EXPECT_FLOAT_EQ(BK(3), 100.0f + 6.0f + 15.0f);
  const auto lines = korv::test::split_lines(Data_Job::listing(), true);
  const std::vector<std::string> expected = {
      "",
      " => Additional background profiles read :  2",
      "    Coefficients of the linear combination and codes : ",
      "      2.0000      0.5000",
      "     81.0000      0.0000",
      "",
      "    Background profile #1 read from file: " + own + ".bac",
      "    Background profile #2 read from file: " + Data_Job::local("data") + "_2.bac",
      "",
  };
  ASSERT_EQ(lines.size(), expected.size()) << Data_Job::listing();
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rtrim(expected[i])) << i;
}

TEST(AdditionalBackground, PointListsNullifyUnreadableRecords) {
  Data_Job job;
  Refine_Pattern_Type& pat = grid(3, 10.0f, 1.0f);
  Data_Job::use(1, "xys", ".dat", 10);
  pat.MORE = 3;
  pat.Pcr.N_Back_Profiles = 1;
  korv::test::write_file(Data_Job::local("xys") + "_1.bac", "1\n2\n3\n4\n5\n6\n10 4\n11 x\n12 6\n");
  Read_Additional_Background_Profiles();
  EXPECT_FLOAT_EQ(Additional_Background.Values(1, 1, 1), 4.0f);
  EXPECT_FLOAT_EQ(Additional_Background.Values(2, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(Additional_Background.Values(3, 1, 1), 6.0f);
  ASSERT_EQ(job.screen.size(), 1u);
  EXPECT_TRUE(contains(job.screen[0], "Read background has been nullified at point:      2")) << job.screen[0];
}

TEST(AdditionalBackground, FailuresStop) {
  struct Case {
    int ins;
    const char* text;  // null: no file
    const char* message;
  } cases[] = {
      {0, nullptr, "Error opening additional background file: "},
      {0, "title\n1 2\n", "Error reading background profile in the file: "},
      {0, "title\n1 x 3\n", "Error reading background profile in the file: "},
  };
  for (const Case& c : cases) {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(3, 10.0f, 1.0f);
    Data_Job::use(1, "bad", ".dat", c.ins);
    pat.MORE = 2;
    pat.Pcr.N_Back_Profiles = 1;
    const std::string name = Data_Job::local("bad") + "_1.bac";
    if (c.text) korv::test::write_file(name, c.text);
    else std::remove(name.c_str());
    const std::string m = stop_of([] { Read_Additional_Background_Profiles(); });
    EXPECT_EQ(m, " " + std::string(c.message) + name);
    EXPECT_FALSE(korv::io::unit_connected(99));
  }
}

TEST(AdditionalBackground, TableIsSizedForEachRun) {
  // A second job with more points and profiles gets a table of its own size.
  for (int npts : {3, 5}) {
    Data_Job job;
    Refine_Pattern_Type& pat = grid(npts, 10.0f, 1.0f);
    Data_Job::use(1, "size", ".dat", 0);
    pat.MORE = 2;
    pat.Pcr.N_Back_Profiles = npts == 3 ? 1 : 2;
    std::string values = "title\n";
    for (int i = 1; i <= npts; ++i) values += std::to_string(i) + "\n";
    for (int k = 1; k <= pat.Pcr.N_Back_Profiles; ++k)
      korv::test::write_file(Data_Job::local("size") + "_" + std::to_string(k) + ".bac", values);
    Read_Additional_Background_Profiles();
    EXPECT_EQ(Additional_Background.Values.extent(1), npts);
    EXPECT_EQ(Additional_Background.Values.extent(2), pat.Pcr.N_Back_Profiles);
    EXPECT_FLOAT_EQ(Additional_Background.Values(npts, pat.Pcr.N_Back_Profiles, 1), static_cast<float>(npts));
  }
  // A run without profiles releases the table.
  Data_Job job;
  grid(3, 10.0f, 1.0f);
  Read_Additional_Background_Profiles();
  EXPECT_TRUE(Additional_Background.Values.empty());
}

}  // namespace refine_background_setup_test

}  // namespace refine
