// The keyword and point-list layouts (UXD, x-y-sigma, GSAS, PANalytical,
// multi-bank TOF), and the real patterns against the test's own parse of
// their columns.
#include "refine_data_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine_data_internal.h"
#include "refine_data_test_job.h"

namespace refine_data_formats_test {

using namespace refine;
using namespace refine::test;

const std::string Data_Dir = KORV_TEST_DATA_DIR;

// ---- UXD -------------------------------------------------------------------

TEST(UxdFiles, SectionsSeparatorsAndCountsPerSecond) {
  // one line of 80 blank-separated counts 1 ... 80
  std::string wide = "_START=10\n_STEPSIZE=0.1\n_COUNTS\n";
  for (int i = 1; i <= 80; ++i) wide += std::to_string(i) + " ";
  wide += "\n";
  struct Case {
    const char* what;
    std::string text;
    int npts;
    float y1, ylast, v1;
  } cases[] = {
      {"counts, blanks", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n1 2 3 4 5 6 7 8\n9 10 11 12 13 14 15 16\n17 18 19 20 21 22 23 24\n", 24, 1, 24,
       1},
      {"2theta;counts", "_START=12\n_STEPSIZE=0.02\n_2THETACOUNTS\n12.00;153\n99.02;160\n12.04;0\n", 3, 153, 0, 153},
      {"cps with step time", "_START=10\n_STEPSIZE=0.1\n_STEPTIME=2\n_CPS\n5 6 7\n", 3, 10, 14, 10},
      {"commas", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n10,20\n30,40\n", 4, 10, 40, 10},
      {"tabs with 2theta", "_START=10\n_STEPSIZE=0.1\n_2THETACPS\n10.0\t4\t5\n10.2\t6\t7\n", 4, 4, 7, 4},
      {"keyword with =", "_START=10\n_STEPSIZE=0.1\n_COUNTS = 3\nskipped line\n1 2 3\n", 3, 1, 3, 1},
      {"trailing blank line", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n1;2\n3;4\n\n", 4, 1, 4, 1},
      {"blank line among counts", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n1 2 3\n\n4 5\n\n", 5, 1, 5, 1},
      {"80 counts on a line", wide, 80, 1, 80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "uxd", ".uxd", "; header\n" + c.text, 9);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(Y(1), c.y1);
    EXPECT_FLOAT_EQ(Y(c.npts), c.ylast);
    EXPECT_FLOAT_EQ(VAR(1), c.v1);
    EXPECT_FLOAT_EQ(VAR(c.npts), c.ylast > 1e-5f ? c.ylast : 1.0f);
    // x from the header, not from the file's 2-theta column
    EXPECT_FLOAT_EQ(TXV(2), pat.Thmin + pat.Step);
    EXPECT_FLOAT_EQ(pat.Thmax, pat.Thmin + static_cast<float>(c.npts - 1) * pat.Step);
    EXPECT_FALSE(contains(Data_Job::listing(), "ended at a value")) << Data_Job::listing();
  }
}

TEST(UxdFiles, TemperatureLimitsAndFailures) {
  {
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "uxd", ".uxd", "TSAMP warm\n_START=10\n_STEPSIZE=0.1\n_COUNTS\n1 2\n", 9);
    pat.Tsamp = 5.0f;
    Read_Intensity_Data(1);
    EXPECT_FLOAT_EQ(pat.Tsamp, 0.0f);
  }
  {
    Data_Job job(1, 70000);
    Data_Job::file(1, "uxd", ".uxd", "_STEPCOUNT=80000\n_COUNTS\n1 2\n", 9);
    EXPECT_EQ(stop_text(1), "Too many points");
    EXPECT_TRUE(contains(Data_Job::listing(), " => Program can handle70000 points, \n                      80000 points were input"));
  }
  for (const char* text : {"_START=10\n_STEPSIZE=0.1\n", "_START=ten\n_COUNTS\n1\n"}) {
    Data_Job job;
    Data_Job::file(1, "uxd", ".uxd", text, 9);
    EXPECT_EQ(stop_text(1), "Error on Socabim UXD Intensity file, check your instr parameter!");
  }
}

// The data of a UXD file end at a value that cannot be read, as the end of
// its section, without a line of its own; a heading line is a line of 132
// characters ("TSAMP" past column 132 is not read).
TEST(UxdFiles, DataEndAtAValueThatCannotBeRead) {
  Data_Job job;
  Refine_Pattern_Type& pat =
      Data_Job::file(1, "uxd", ".uxd", std::string(130, ' ') + "x TSAMP 77\n_COUNTS\n1 2\n3 x\n5 6\n", 9);
  pat.Tsamp = 5.0f;
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 2);  // the line of the bad value is not taken
  EXPECT_FLOAT_EQ(Y(2), 2.0f);
  EXPECT_FLOAT_EQ(pat.Tsamp, 5.0f);
  EXPECT_FALSE(contains(Data_Job::listing(), "ended at a value")) << Data_Job::listing();
  for (const std::string& l : job.screen) EXPECT_EQ(l.find("ended at a value"), std::string::npos) << l;
}

// ---- X, Y, sigma -----------------------------------------------------------

std::string xy_heading(const std::string& inter) {
  return "XYDATA\n" + inter + "\nTEMP 295.3\nc\nc\nc\n";
}

TEST(XySigma, HeadingFactorsAndPoints) {
  struct Case {
    const char* what;
    std::string text;
    int npts;
    float y1, v1, step, xf, yf;
    int const_step;
  } cases[] = {
      {"factors 1 and 1000", xy_heading("INTER 1.0 1000.0 0 0.0") + "10 1 0.5\n10.1 2 0.5\n10.3 3 0.5\n", 3, 1000, 250000, 0.15f,
       1, 1000, 0},
      {"bad factors", xy_heading("INTER -2 0 0 0.0") + "10 1 0.5\n10.1 2 0.5\n", 2, 1, 0.25f / 1.0f, 0.1f, 1, 1, 0},
      {"zero sigmas", xy_heading("INTER 1 1 0 0") + "10 4 0\n10.1 6 0\n", 2, 4, 4, 0.1f, 1, 1, 0},
      {"y 0, sigma 0.5", "c\nc\nc\nc\nc\nc\n10 0 0.5\n10.1 6 2\n", 2, 1.0e-5f, 1.0f, 0.1f, 1, 1, 0},
      {"zero line and comments", "c\nc\nc\nc\nc\nc\n10 5 1\n0 0 0\n! remark\n\n# more\n10.1 6 2\n", 2, 5, 1, 0.1f, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "xy", ".dat", c.text, 10);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(Y(1), c.y1);
    EXPECT_FLOAT_EQ(VAR(1), c.v1);
    EXPECT_NEAR(pat.Step, c.step, 1e-5f);
    EXPECT_FLOAT_EQ(X_Factor, c.xf);
    EXPECT_FLOAT_EQ(Y_Factor, c.yf);
    EXPECT_EQ(pat.Const_Step, c.const_step);
  }
  Data_Job job;
  Data_Job::file(1, "xy", ".dat", xy_heading("INTER -2 0 0 0.0") + "10 1 0.5\n", 10);
  Read_Intensity_Data(1);
  EXPECT_TRUE(contains(Data_Job::listing(), " -> Input X-values multiplied internally by       1.0000"));
  EXPECT_FLOAT_EQ(Job.Patterns(1).Tsamp, 295.3f);
}

// Only the first MaxPOINT point lines are examined (a rejected line counts):
// the points past them are left and the run goes on.
TEST(XySigma, ReadsAtMostMaxPointLines) {
  struct Case {
    const char* what;
    int lines;
    bool zero_line;
    int npts;
  } cases[] = {
      {"200 lines, room for 100", 200, false, 100},
      {"a zero line among the first 100", 200, true, 99},
      {"100 lines exactly", 100, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = xy_heading("INTER 1 1 0 0");
    for (int i = 1; i <= c.lines; ++i) {
      if (c.zero_line && i == 50) text += "0 0 0\n";
      text += std::to_string(10.0 + 0.5 * i) + " 5 1\n";
    }
    Data_Job job(1, 100);
    Refine_Pattern_Type& pat = Data_Job::file(1, "big", ".xy", text, 10);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.npts);
    EXPECT_NEAR(pat.Thmax, 10.0f + 0.5f * static_cast<float>(c.npts), 1e-3f);
    EXPECT_FALSE(contains(Data_Job::listing(), "Too many points")) << Data_Job::listing();
  }
}

// Interpolation modes other than 1 and 2 interpolate but keep the x-per-point
// layout: only 1 and 2 set the constant step.
TEST(XySigma, ConstantStepOnlyForModesOneAndTwo) {
  struct Case {
    int mode, const_step;
  } cases[] = {{1, 1}, {2, 1}, {3, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(
        1, "xy", ".dat", xy_heading("INTER 1 1 " + std::to_string(c.mode) + " 0.05") + "10.00 3 2\n10.10 5 2\n10.20 7 2\n", 10);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, 5);  // (10.20 - 10.00)/0.05 + 1.05
    EXPECT_FLOAT_EQ(pat.Step, 0.05f);
    EXPECT_EQ(pat.Const_Step, c.const_step);
  }
}

TEST(XySigma, InterpolationStoresTheConstantStepGrid) {
  // y = 3 + 20 (x - 10) is linear, so the natural spline reproduces it.
  Data_Job job;
  Refine_Pattern_Type& pat =
      Data_Job::file(1, "xy", ".dat", xy_heading("INTER 1 1 1 0.02") + "10.00 3 2\n10.03 3.6 2\n10.05 4 2\n10.10 5 2\n", 10);
  Read_Intensity_Data(1);
  ASSERT_EQ(pat.NPTS, 6);  // (10.10 - 10.00)/0.02 + 1.05
  EXPECT_EQ(pat.Const_Step, 1);
  EXPECT_FLOAT_EQ(pat.Step, 0.02f);
  for (int i = 1; i <= 6; ++i) {
    const float x = 10.0f + 0.02f * static_cast<float>(i - 1);
    EXPECT_NEAR(TXV(i), x, 1e-5f);
    EXPECT_NEAR(Y(i), 3.0f + 20.0f * (x - 10.0f), 1e-3f);
    EXPECT_NEAR(VAR(i), 4.0f, 1e-4f);
  }
  EXPECT_NEAR(TXV(7), 10.12f, 1e-4f);
  EXPECT_NEAR(pat.Thmax, 10.10f, 1e-5f);
}

TEST(XySigma, RefusedInterpolationAndRanges) {
  struct Case {
    const char* what;
    std::string text;
    std::string part;
  } cases[] = {
      {"zero step", xy_heading("INTER 1 1 1 0") + "10 1 1\n11 2 1\n", "interpolation step"},
      {"duplicate x", xy_heading("INTER 1 1 1 0.1") + "10 1 1\n10 2 1\n11 2 1\n", "increasing x"},
      {"one point", xy_heading("INTER 1 1 1 0.1") + "10 1 1\n", "at least two points"},
      // a bad point line: FindFMT's messages and the line of the file
      {"bad value", xy_heading("INTER 1 1 0 0") + "10 1 1\n10.1 x 1\n", "line: 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Data_Job::file(1, "xy", ".dat", c.text, 10);
    EXPECT_EQ(stop_text(1), "Program interrupted");
    bool seen = false;
    for (const std::string& l : job.screen) seen = seen || contains(l, c.part);
    EXPECT_TRUE(seen) << c.part;
  }
  Data_Job job;
  Refine_Pattern_Type& pat = Data_Job::file(1, "xy", ".dat", "c\nc\nc\nTSAMP 295.3\nc\nc\n10 1 1\n19 2 1\n20 3 1\n30 4 1\n", 10);
  pat.Data_Range_Min = 20.0f;
  pat.Data_Range_Max = 0.0f;
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 2);
  EXPECT_FLOAT_EQ(pat.Thmin, 20.0f);
  EXPECT_FLOAT_EQ(pat.Tsamp, 295.3f);
}

// A file without the XYDATA word has six comment lines, whatever they hold;
// the XYDATA word is followed by five heading lines, whatever they hold.
// Lines of numbers among them are not points.
TEST(XySigma, CommentAndHeadingLinesAreReadWhole) {
  struct Case {
    const char* what;
    std::string text;
    int npts;
    float x1, y1;
  } cases[] = {
      {"six comments, two of numbers", "1000 2000 monitor counts\n2 3 detector banks\nc\nc\nc\nc\n10 1 1\n10.1 2 1\n", 2,
       10.0f, 1.0f},
      {"bare columns: the first six are comments", "10 1 1\n10.1 2 1\n10.2 3 1\n10.3 4 1\n10.4 5 1\n10.5 6 1\n10.6 7 1\n",
       1, 10.6f, 7.0f},
      {"six text lines", "a\nb\nc\nd\ne\nf\n10 1 1\n10.1 2 1\n", 2, 10.0f, 1.0f},
      {"XYDATA, a heading line of numbers", "XYDATA\nc\n1000 2000 monitor counts\nc\nc\nc\n10 1 1\n10.1 2 1\n", 2, 10.0f,
       1.0f},
      {"XYDATA, five lines and more", "XYDATA\na\nb\nc\nd\ne\nf\n10 1 1\n10.1 2 1\n", 2, 10.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "xy", ".dat", c.text, 10);
    ASSERT_EQ(stop_text(1), "");
    ASSERT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(TXV(1), c.x1);
    EXPECT_FLOAT_EQ(Y(1), c.y1);
    for (const std::string& l : job.screen) EXPECT_FALSE(contains(l, "skipped")) << l;
    const bool heading = c.text.rfind("XYDATA", 0) == 0;
    EXPECT_EQ(contains(Data_Job::listing(), " -> No recognizable heading in input data file X,Y,sigma\n"
                                            "    First 6 lines are considered as COMMENTS (except for TSAMP keyword)\n"),
              !heading);
    EXPECT_EQ(contains(Data_Job::listing(), " -> COMMENT: "), !heading);
  }
  // Line 1 is not searched for TSAMP; line 2 is.
  Data_Job job;
  Refine_Pattern_Type& pat = Data_Job::file(1, "xy", ".dat", "TSAMP 10\nTSAMP 295.3\nc\nc\nc\nc\n10 1 1\n", 10);
  Read_Intensity_Data(1);
  EXPECT_FLOAT_EQ(pat.Tsamp, 295.3f);
}

// The measured LaMnO3 bank written as x, y, sigma columns under six comment
// lines reads to the same points as the GSAS file itself.
TEST(XySigma, ColumnsOfAMeasuredPatternKeepEveryPoint) {
  std::ifstream in(Data_Dir + "/LaMnO3_50k.gsas", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<float> x, y, var;
  {
    Data_Job job(1, 70000);
    Refine_Pattern_Type& pat = Data_Job::file(1, "lamno3", ".gsas", ss.str(), 12);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, 3296);
    for (int i = 1; i <= pat.NPTS; ++i) {
      x.push_back(TXV(i));
      y.push_back(Y(i));
      var.push_back(VAR(i));
    }
  }
  std::string cols = "LaMnO3 at 50 K\n2theta counts sigma\n!\n!\n!\n!\n";
  for (size_t i = 0; i < x.size(); ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3f %.1f %.1f\n", x[i], y[i], std::sqrt(var[i]));
    cols += b;
  }
  Data_Job job(1, 70000);
  Refine_Pattern_Type& pat = Data_Job::file(1, "lamno3", ".xy", cols, 10);
  Read_Intensity_Data(1);
  ASSERT_EQ(pat.NPTS, 3296);
  EXPECT_FLOAT_EQ(pat.Thmin, 3.0f);
  EXPECT_NEAR(pat.Step, 0.05f, 1e-5f);
  for (int i : {1, 2, 6, 7, 3296}) {
    EXPECT_NEAR(TXV(i), x[static_cast<size_t>(i - 1)], 1e-4f) << i;
    EXPECT_FLOAT_EQ(Y(i), y[static_cast<size_t>(i - 1)]) << i;
    EXPECT_NEAR(VAR(i), var[static_cast<size_t>(i - 1)], 1e-3f * var[static_cast<size_t>(i - 1)]) << i;
  }
}

// ---- GSAS ------------------------------------------------------------------

std::string std_records(int n, bool pairs) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    char b[16];
    if (pairs) std::snprintf(b, sizeof b, "%2d%6d", i % 3, i == 5 ? 0 : 10 * i);
    else std::snprintf(b, sizeof b, "%8d", 10 * i);
    s += b;
    if (i % 10 == 0 || i == n) s += "\n";
  }
  return s;
}

TEST(GsasBanks, StdBankLineByJobKind) {
  struct Case {
    int job;
    float thmin, step;
  } cases[] = {{0, 10.0f, 0.02f}, {-1, 1000.0f, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(
        1, "gsas", ".dat", "title\nBANK 1 2000 200 CONST 1000.0 2.0 0 0\n" + std_records(2000, c.job >= 0), 12);
    pat.Job = c.job;
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, 2000);
    EXPECT_FLOAT_EQ(pat.Thmin, c.thmin);
    EXPECT_FLOAT_EQ(pat.Step, c.step);
    EXPECT_FLOAT_EQ(pat.Thmax, c.thmin + 1999.0f * c.step);
    EXPECT_FLOAT_EQ(Y(7), 70.0f);
    if (c.job >= 0) {
      EXPECT_EQ(IWW(7), 1);            // 7 % 3
      EXPECT_EQ(IWW(3), 1);            // blank or 0 counters: 1
      EXPECT_FLOAT_EQ(VAR(8), 40.0f);  // 80 / 2
      EXPECT_FLOAT_EQ(Y(5), 1.0f);     // a zero intensity
      EXPECT_FLOAT_EQ(VAR(5), 0.5f);
    } else {
      EXPECT_EQ(IWW(8), 1);
      EXPECT_FLOAT_EQ(VAR(8), 80.0f);
    }
  }
}

// Stray bytes padding the title record (a real file has them) reach the
// listing as blanks where they are control bytes, as they stand otherwise,
// and the bank is read as usual.
TEST(GsasBanks, StrayBytesOfTheTitleAreListedAsBlanks) {
  Data_Job job;
  const std::string title = std::string("lamno LaMnO3 50K") + "\x82X" + std::string(1, '\0') + "\xf0\x9b\xbf";
  Refine_Pattern_Type& pat = Data_Job::file(
      1, "stray", ".gsas", title + "\r\nBANK 1 20 2 CONST 1000.0 2.0 0 0\n" + std_records(20, true), 12);
  pat.Job = 0;
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 20);
  const std::string& out = Data_Job::listing();
  EXPECT_NE(out.find("    lamno LaMnO3 50K\x82X \xf0\x9b\xbf"), std::string::npos) << out;
  for (char ch : out) {
    const auto u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(ch == '\n' || (u >= 32 && u != 127)) << static_cast<int>(u);
  }
}

TEST(GsasBanks, RalfAltBankAndTheBinTypeChecks) {
  Data_Job job;
  char rec[64];
  std::snprintf(rec, sizeof rec, "%8.0f%7.4f%5.2f%8.0f%7.4f%5.2f%8.0f%7.4f%5.2f\n", 32000.0, 1.0, 0.1, 32032.0, 2.0, 0.2, 32096.0,
                3.0, 0.3);
  Refine_Pattern_Type& pat = Data_Job::file(1, "ralf", ".dat", "t\nBANK 1 3 1 RALF 32000 32 0 0 ALT\n" + std::string(rec), 12);
  pat.Job = -1;
  Read_Intensity_Data(1);
  EXPECT_FLOAT_EQ(TXV(1), 1000.0f);
  EXPECT_FLOAT_EQ(TXV(2), 1001.0f);
  EXPECT_EQ(pat.NPTS, 2);
  // The dropped channel's x stays as read until the closing step puts the
  // extrapolated x there: 2 * 1001 - 1000.
  EXPECT_FLOAT_EQ(TXV(3), 1002.0f);
  EXPECT_FLOAT_EQ(Y(1), 1000.0f * 1.0f / 1.0f);
  EXPECT_FLOAT_EQ(Y(2), 1000.0f * 2.0f / 2.0f);
  EXPECT_NEAR(VAR(2), (1000.0 * 0.2 / 2.0) * (1000.0 * 0.2 / 2.0), 1e-2);
  EXPECT_EQ(pat.Const_Step, 0);

  struct Bad {
    const char* line;
    std::string part;
  } bad[] = {
      {"BANK 1 3 1 RALF 100 10 0 0 ESD", "Only BINTYP=CONST is allowed for ESD data"},
      {"BANK 1 3 1 RALF 100 10 0 0 STD", "Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 3 1 SLOG 100 10 0 0 ALT", "Only BINTYP=RALF or CONST is allowed for ALT data"},
      {"BANK 1 3 1 CONST 100 10 0 0 FXYE", "FXYE"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    Data_Job j2;
    Data_Job::file(1, "badbank", ".gsa", "t\n" + std::string(b.line) + "\n       1       2       3\n", 12);
    const std::string m = stop_text(1);
    EXPECT_TRUE(contains(m, b.part)) << m;
    if (b.part == "FXYE") {
      EXPECT_TRUE(contains(m, "badbank.gsa")) << m;
    }
  }
  Data_Job j3;
  Data_Job::file(1, "nobank", ".dat", "1\n2\n3\n4\n5\n6\n7\nBANK 1 1 1 CONST 1 1 0 0\n", 12);
  // a BANK line after the first seven lines is not looked for
  EXPECT_EQ(stop_text(1), "=> Error in the input GSAS-file: BANK not found!");
  // a file that ends within them stops the same way
  Data_Job j4;
  Data_Job::file(1, "shortheading", ".dat", "1\n2\n", 12);
  EXPECT_EQ(stop_text(1), "=> Error in the input GSAS-file: BANK not found!");
}

// The heading records are echoed as they stand but for the control bytes
// (0-31 and 127), shown as blanks: a Latin-1 letter of a title stays.
TEST(GsasBanks, HeadingEchoBlanksOnlyControlBytes) {
  const struct {
    std::string title, shown;
  } cases[] = {
      {"Fe\xe9 oxide at 300 K", "    Fe\xe9 oxide at 300 K\n"},
      {"T\x01i\x7ft\x1b[1mle\tend|", "    T i t [1mle end|\n"},
      {"\xa0\xff~ !", "    \xa0\xff~ !\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Data_Job job;
    data::File.lines = {c.title, "BANK 1 3 1 CONST 1000 100 0 0", " 1    10 1    20 1    30"};
    data::File.next = 0;
    data::File.open = true;
    Read_GSAS_Bank(1);
    EXPECT_EQ(Job.Patterns(1).NPTS, 3);
    EXPECT_TRUE(contains(Data_Job::listing(), " => Heading of GSAS file:\n" + c.shown)) << Data_Job::listing();
  }
}

TEST(GsasBanks, RalfBankReadByTheBankReaderItself) {
  // The bank reader alone, before the closing step puts an extrapolated x
  // after the points: the channels keep their times 32000/32, 32032/32, 32096/32.
  Data_Job job;
  Job.Patterns(1).Job = -1;
  char rec[64];
  std::snprintf(rec, sizeof rec, "%8.0f%7.4f%5.2f%8.0f%7.4f%5.2f%8.0f%7.4f%5.2f", 32000.0, 1.0, 0.1, 32032.0, 2.0, 0.2, 32096.0,
                3.0, 0.3);
  data::File.lines = {"BANK 1 3 1 RALF 32000 32 0 0 ALT", rec};
  data::File.next = 0;
  data::File.open = true;
  Read_GSAS_Bank(1);
  EXPECT_FLOAT_EQ(TXV(1), 1000.0f);
  EXPECT_FLOAT_EQ(TXV(2), 1001.0f);
  EXPECT_FLOAT_EQ(TXV(3), 1003.0f);
  EXPECT_EQ(Job.Patterns(1).NPTS, 2);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Thmin, 1000.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Step, 1.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Thmax, 1001.0f);
  // Var_Factor: (VAR1/Y1 + VAR2/Y2)/NCHAN with VAR = (1000 sigma/d)^2
  EXPECT_NEAR(Job.Patterns(1).Var_Factor, (100.0 * 100.0 / 1000.0 + 100.0 * 100.0 / 1000.0) / 3.0, 1e-3);
}

TEST(GsasBanks, TwoBanksOnOneFileAndTheDataRange) {
  Data_Job job(2);
  const std::string text = "title\nBANK 1 12 2 CONST 1000 1000 0 0 ESD\n" +
                           std::string("      10       1      20       2      30       3      40       4      50       5\n") +
                           "      60       6      70       7      80       8      90       9     100      10\n" +
                           "     110      11     120      12\n" + "BANK 2 3 1 CONST 500 50 0 0\n" + " 2   100 1   200 4   400\n";
  Refine_Pattern_Type& a = Data_Job::file(1, "two", ".gsa", text, 12);
  Refine_Pattern_Type& b = Data_Job::use(2, "two", ".gsa", 12);
  a.Data_Range_Min = 20.0f;
  a.Data_Range_Max = 100.0f;
  Read_Intensity_Data(1);
  EXPECT_TRUE(Keep_Data_Open);
  // Bank 1 runs 10 .. 120 by 10: 20 .. 100 remain.
  EXPECT_EQ(a.NPTS, 9);
  EXPECT_FLOAT_EQ(a.Thmin, 20.0f);
  EXPECT_FLOAT_EQ(a.Thmax, 100.0f);
  EXPECT_FLOAT_EQ(Y(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(VAR(1, 1), 4.0f);
  const std::size_t heading_lines = Data_Job::listing().find(" => Heading of GSAS file:");
  Read_Intensity_Data(2);
  EXPECT_FALSE(Keep_Data_Open);
  EXPECT_EQ(Data_Job::listing().find(" => Heading of GSAS file:", heading_lines + 1), std::string::npos);
  EXPECT_EQ(b.NPTS, 3);
  EXPECT_FLOAT_EQ(b.Thmin, 5.0f);
  EXPECT_FLOAT_EQ(VAR(2, 2), 200.0f);
  EXPECT_FLOAT_EQ(VAR(3, 2), 100.0f);
  EXPECT_EQ(Bank_Number, 2);
}

// A further bank of a file starts at the line after the bank before: that
// line is its BANK line, its items read from column 5 whatever its first
// four columns hold.
TEST(GsasBanks, TheNextLineIsTheNextBanksLine) {
  const std::string first = "title\nBANK 1 3 1 CONST 1000 100 0 0\n 1    10 1    20 1    30\n";
  const struct {
    const char* what;
    std::string next;
    std::string stop;
    int npts;
  } cases[] = {
      {"BANK", "BANK 2 2 1 CONST 500 50 0 0\n 2   100 4   400\n", "", 2},
      {"Bank", "Bank 2 2 1 CONST 500 50 0 0\n 2   100 4   400\n", "", 2},
      {"the file ends", "", "=> Error in the input GSAS-file: BANK not found! (the file ends before the next bank)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(2);
    Data_Job::file(1, "next", ".gsa", first + c.next, 12);
    Refine_Pattern_Type& b = Data_Job::use(2, "next", ".gsa", 12);
    Read_Intensity_Data(1);
    ASSERT_TRUE(Keep_Data_Open);
    EXPECT_EQ(stop_text(2), c.stop);
    if (!c.stop.empty()) continue;
    EXPECT_EQ(b.NPTS, c.npts);
    EXPECT_FLOAT_EQ(b.Thmin, 5.0f);
    EXPECT_FLOAT_EQ(b.Step, 0.5f);
    EXPECT_FLOAT_EQ(VAR(2, 2), 100.0f);
    EXPECT_EQ(Bank_Number, 2);
  }
}

// The test's own parse of a GSAS CONST bank: fixed 8-column fields of the
// records after the BANK line.
struct Own_Bank {
  int nchan = 0;
  double start = 0, step = 0, sum_y = 0, sum_var = 0;
};

Own_Bank own_parse(const std::string& path, bool esd) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  Own_Bank b;
  while (std::getline(in, line))
    if (line.rfind("BANK", 0) == 0) break;
  {
    std::istringstream w(line.substr(4));
    int ib = 0, nrec = 0;
    std::string bintyp;
    w >> ib >> b.nchan >> nrec >> bintyp >> b.start >> b.step;
    b.start /= 100.0;
    b.step /= 100.0;
  }
  int got = 0;
  while (got < b.nchan && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(80, ' ');
    for (int k = 0; k < (esd ? 5 : 10) && got < b.nchan; ++k) {
      if (esd) {
        const double y = std::stod(line.substr(static_cast<std::size_t>(16 * k), 8));
        const double s = std::stod(line.substr(static_cast<std::size_t>(16 * k + 8), 8));
        b.sum_y += y;
        b.sum_var += s * s;
      } else {
        const std::string cnt = line.substr(static_cast<std::size_t>(8 * k), 2);
        const int n = cnt == "  " ? 0 : std::stoi(cnt);
        double y = std::stod(line.substr(static_cast<std::size_t>(8 * k + 2), 6));
        if (y <= 1e-5) y = 1.0;
        b.sum_y += y;
        b.sum_var += y / (n == 0 ? 1 : n);
      }
      ++got;
    }
  }
  return b;
}

TEST(GsasBanks, RealPatternsAgreeWithAnIndependentParse) {
  struct Case {
    const char* file;
    const char* stem;
    const char* ext;
    bool esd;
    int nchan;
    float start, step;
  } cases[] = {
      // README: LaMnO3 CONST 300.00 5.00 (3.00 degrees by 0.05), 3296 channels
      {"LaMnO3_50k.gsas", "lamno3", ".gsas", true, 3296, 3.0f, 0.05f},
      // fluorapatite: CONST 1500 2, 5753 channels
      {"FAP.XRA", "fap", ".XRA", false, 5753, 15.0f, 0.02f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Data_Dir + "/" + c.file;
    const Own_Bank own = own_parse(path, c.esd);
    ASSERT_EQ(own.nchan, c.nchan);
    Data_Job job(1, 70000);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    Refine_Pattern_Type& pat = Data_Job::file(1, c.stem, c.ext, ss.str(), 12);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.nchan);
    EXPECT_FLOAT_EQ(pat.Thmin, c.start);
    EXPECT_FLOAT_EQ(pat.Step, c.step);
    EXPECT_NEAR(TXV(1), own.start, 1e-5);
    EXPECT_NEAR(TXV(pat.NPTS), own.start + (own.nchan - 1) * own.step, 1e-3);
    double sy = 0, sv = 0;
    for (int i = 1; i <= pat.NPTS; ++i) {
      sy += Y(i);
      sv += VAR(i);
    }
    EXPECT_NEAR(sy, own.sum_y, 1e-6 * own.sum_y);
    EXPECT_NEAR(sv, own.sum_var, 1e-6 * own.sum_var);
  }
}

TEST(TofBanks, RealTofFileConvertedToXySigma) {
  // The SLOG FXYE bank becomes an x, y, sigma file by the test's own parse.
  std::ifstream in(Data_Dir + "/PG3_22048.gsa");
  std::string line;
  int nchan = 0;
  while (std::getline(in, line))
    if (line.rfind("BANK", 0) == 0) {
      std::istringstream w(line.substr(4));
      int ib = 0;
      w >> ib >> nchan;
      break;
    }
  ASSERT_EQ(nchan, 6825);
  std::string xy = "XYDATA\nINTER 1 1 0 0\nc\nc\nc\nc\n";
  std::vector<double> x, y, s;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    double a, b, c;
    if (!(w >> a >> b >> c)) continue;
    x.push_back(a);
    y.push_back(b);
    s.push_back(c);
    xy += line + "\n";
  }
  ASSERT_EQ(static_cast<int>(x.size()), nchan);
  Data_Job job(1, 70000);
  Refine_Pattern_Type& pat = Data_Job::file(1, "nac", ".dat", xy, 10);
  Read_Intensity_Data(1);
  double sy = 0, sv = 0;
  int n = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::fabs(x[i]) < 1e-5 && y[i] < 1e-5 && s[i] < 1e-5) continue;
    ++n;
    sy += y[i] < 1e-5 ? 1e-5 : y[i];
    sv += y[i] < 1e-5 ? 1.0 : (s[i] * s[i] < 1e-5 ? 1.0 : s[i] * s[i]);
  }
  EXPECT_EQ(pat.NPTS, n);
  EXPECT_NEAR(TXV(1), x.front(), 1e-2);
  EXPECT_NEAR(TXV(pat.NPTS), x.back(), 1e-1);
  EXPECT_NEAR(pat.Step, (x.back() - x.front()) / (n - 1), 1e-3);
  double ry = 0, rv = 0;
  for (int i = 1; i <= pat.NPTS; ++i) {
    ry += Y(i);
    rv += VAR(i);
  }
  EXPECT_NEAR(ry, sy, 1e-5 * sy);
  EXPECT_NEAR(rv, sv, 1e-5 * sv);
}

// ---- PANalytical -----------------------------------------------------------

const std::string Csv = "Title 1,sample\nNo. of points,3\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,0\n10.04,7\n";

TEST(Panalytical, CsvPointsAndExtensionCase) {
  struct Case {
    const char* ext;
    std::string text;
    int npts;
  } cases[] = {
      {".csv", Csv, 3},
      {".Csv", Csv, 3},
      {".CSv", Csv, 3},
      {".csv", "No. of points,2\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,0\n", 2},
      {".csv", "No. of points,2\n[Scan points]\nAngle,Intensity\n10.00 5\n10.02 0\n", 2},
      {".csv", "No. of points,3\n[Scan points]\n", 0},  // no column heading, no points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "pan", c.ext, c.text, 13);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.npts);
    if (c.npts == 0) continue;
    EXPECT_FLOAT_EQ(TXV(1), 10.0f);
    EXPECT_FLOAT_EQ(VAR(1), 5.0f);
    EXPECT_FLOAT_EQ(Y(2), 0.0f);
    EXPECT_FLOAT_EQ(VAR(2), 1.0f);
    if (c.npts == 3) {
      EXPECT_FLOAT_EQ(VAR(3), 7.0f);
    }
    EXPECT_EQ(pat.Const_Step, 0);
  }
}

TEST(Panalytical, JcpRecordsAndUnknownExtensions) {
  Data_Job job;
  std::string jcp = "## TITLE= test\n## NPOINTS=10\n## DELTAX=0.02\n## FIRSTX=10.0\n## XYDATA= X++<Y..Y>\n";
  char rec[128];
  std::snprintf(rec, sizeof rec, "%9.3f %11.3f%11.3f%11.3f%11.3f%11.3f\n", 10.0, 1.0, 2.0, 3.0, 4.0, 5.0);
  jcp += rec;
  std::snprintf(rec, sizeof rec, "%9.3f %11.3f%11.3f%11.3f%11.3f%11.3f\n", 10.1, 6.0, 7.0, 8.0, 9.0, 0.0);
  jcp += rec;
  jcp += "## END=\n";
  Refine_Pattern_Type& pat = Data_Job::file(1, "jcp", ".jcp", jcp, 13);
  Read_Intensity_Data(1);
  ASSERT_EQ(pat.NPTS, 10);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(TXV(i), 10.0f + 0.02f * static_cast<float>(i - 1), 1e-5f);
  EXPECT_FLOAT_EQ(Y(9), 9.0f);
  EXPECT_FLOAT_EQ(VAR(10), 1.0f);

  // Only the letter cases the exports are written with choose a reader:
  // .cSV and .xRDML are no PANalytical file, as .raw is none.
  for (const char* ext : {".raw", ".cSV", ".xRDML", ".udf"}) {
    SCOPED_TRACE(ext);
    Data_Job j2;
    Data_Job::file(1, "pan", ext, ext == std::string(".cSV") ? Csv : "anything\n", 13);
    const std::string m = stop_text(1);
    if (std::string(ext) != ".udf") {
      EXPECT_TRUE(contains(m, std::string("\"") + ext + "\"")) << m;
      EXPECT_TRUE(contains(m, std::string("pan") + ext)) << m;
    } else {
      // A UDF file without its "RawScan" line ends at the end of the file.
      EXPECT_EQ(m, "Program interrupted");
      EXPECT_TRUE(contains(Data_Job::listing(), "PANalytical-UDF")) << Data_Job::listing();
    }
  }
}

std::string xrdml(const std::vector<std::vector<int>>& scans, float start, float end, bool with_start = true) {
  std::string s = "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<xrdMeasurement>\n";
  for (const auto& sc : scans) {
    s += "<scan>\n<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">\n";
    char b[64];
    if (with_start) {
      std::snprintf(b, sizeof b, "<startPosition>%.4f</startPosition>\n", start);
      s += b;
    }
    std::snprintf(b, sizeof b, "<endPosition>%.4f</endPosition>\n", end);
    s += b;
    s += "</positions>\n<positions axis=\"Omega\" unit=\"deg\">\n";
    if (with_start) s += "<startPosition>5.0</startPosition>\n";
    s += "<endPosition>5.5</endPosition>\n</positions>\n<commonCountingTime unit=\"seconds\">1</commonCountingTime>\n"
         "<intensities unit=\"counts\">";
    for (std::size_t i = 0; i < sc.size(); ++i) s += (i ? " " : "") + std::to_string(sc[i]);
    s += "</intensities>\n</dataPoints>\n</scan>\n";
  }
  return s + "</xrdMeasurement>\n</xrdMeasurements>\n";
}

TEST(Panalytical, XrdmlScansAreSummed) {
  struct Case {
    const char* what;
    int n;
    bool two;
  } cases[] = {{"two scans of 1000", 1000, true}, {"one scan, long line", 100000, false}, {"one point", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, 100000);
    std::vector<int> a(static_cast<std::size_t>(c.n)), b(static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) {
      a[static_cast<std::size_t>(i)] = 100000 + i;  // 6 digits and a blank: > 256 000 characters for 100 000 values
      b[static_cast<std::size_t>(i)] = 2 * i;
    }
    std::vector<std::vector<int>> scans{a};
    if (c.two) scans.push_back(b);
    Refine_Pattern_Type& pat = Data_Job::file(1, "scan", ".xrdml", xrdml(scans, 10.0f, 30.0f), 13);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.n);
    const float step = c.n > 1 ? 20.0f / static_cast<float>(c.n - 1) : 0.0f;
    EXPECT_FLOAT_EQ(pat.Step, step);
    EXPECT_FLOAT_EQ(Y(c.n), static_cast<float>(100000 + c.n - 1 + (c.two ? 2 * (c.n - 1) : 0)));
    EXPECT_FLOAT_EQ(Y(1), 100000.0f);
    EXPECT_NEAR(TXV(c.n), c.n > 1 ? 30.0f : 10.0f, 1e-3f);
  }
  Data_Job job;
  Data_Job::file(1, "scan", ".xrdml", xrdml({{1, 2, 3}}, 10.0f, 30.0f, false), 13);
  EXPECT_EQ(stop_text(1), "Program interrupted");
  EXPECT_TRUE(contains(job.screen.front(), "<startPosition> string not found!"));
}

// ---- Multi-bank TOF --------------------------------------------------------

TEST(TofBanks, HeaderBanksAndRalf) {
  Data_Job job(2);
  const std::string text = "Sample T=10.0K run\nfac_y 1.0\nInstrument: HRPD\nRun number : HRPD12345\n"
                           "BANK 1 RALF\n1000 1 0.5\n1001 2 0.5\n# remark\n1003 3 0.5\n"
                           "BANK 2\n2000 4 0\n2010 5 0\n2030 6 0\n";
  Refine_Pattern_Type& a = Data_Job::file(1, "isis", ".dat", text, 14);
  Refine_Pattern_Type& b = Data_Job::use(2, "isis", ".dat", -14);
  Read_Intensity_Data(1);
  EXPECT_FLOAT_EQ(a.Tsamp, 10.0f);
  EXPECT_EQ(a.Numor, 12345);
  EXPECT_TRUE(contains(Data_Job::listing(), " -> Temperature read in Kelvin:   10.00"));
  // fac_y 1: (1/1, 2/2) over the widths 1 and 2
  EXPECT_EQ(a.NPTS, 2);
  EXPECT_FLOAT_EQ(a.Step, 1.0f);  // the spacing of the two points kept
  EXPECT_FLOAT_EQ(a.Thmax, 1001.0f);
  EXPECT_FLOAT_EQ(Y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(Y(2, 1), 1.0f);
  Read_Intensity_Data(2);
  // The second bank of the same RALF file is RALF too; sigmas zero: VAR = Y.
  EXPECT_EQ(b.NPTS, 2);
  EXPECT_FLOAT_EQ(Y(1, 2), 4.0f / 10.0f);
  EXPECT_FLOAT_EQ(VAR(1, 2), Y(1, 2));
  EXPECT_TRUE(contains(Data_Job::listing(), "    Warning! Problem reading variances!"));
  // The header is echoed by the first bank only.
  const std::string l = Data_Job::listing();
  EXPECT_EQ(l.find(" -> Title: "), l.rfind(" -> Title: "));
}

// A bank reads at most MaxPOINT lines (a comment or a line of three zeros
// counts among them) and ends there, without a message; a line whose three
// values cannot be read is skipped without one.
TEST(TofBanks, ReadsAtMostMaxPointLines) {
  struct Case {
    const char* what;
    std::string lines;
    int npts;
    float thmax;
  } cases[] = {
      {"four lines, room for two", "1000 1 1\n1010 2 1\n1020 3 1\n1030 4 1\n", 2, 1010.0f},
      {"a comment among the first two", "1000 1 1\n# note\n1020 3 1\n1030 4 1\n", 1, 1000.0f},
      {"a zero line among the first two", "0 0 0\n1010 2 1\n1020 3 1\n", 1, 1010.0f},
      {"two lines exactly", "1000 1 1\n1010 2 1\n", 2, 1010.0f},
      {"a line of two values", "1000 1 1\n1005 2\n1010 2 1\n", 1, 1000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, 2);
    Refine_Pattern_Type& pat = Data_Job::file(1, "isis", ".dat", "title\nBANK 1\n" + c.lines, 14);
    EXPECT_EQ(stop_text(1), "");
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(pat.Thmax, c.thmax);
    EXPECT_FALSE(contains(Data_Job::listing(), "Too many points")) << Data_Job::listing();
    EXPECT_FALSE(contains(Data_Job::listing(), "cannot be read")) << Data_Job::listing();
    for (const auto& l : job.screen) EXPECT_FALSE(contains(l, "cannot be read")) << l;
  }
}

TEST(TofBanks, RalfDoesNotCarryOverToTheNextFile) {
  Data_Job job(2);
  Data_Job::file(1, "ralf1", ".dat", "title\nBANK 1 RALF\n1000 1 0.5\n1001 2 0.5\n1003 3 0.5\n", 14);
  Refine_Pattern_Type& b = Data_Job::file(2, "plain", ".dat", "title\nBANK 1\n1000 1 0.5\n1001 2 0.5\n1003 3 0.5\n", 14);
  Read_Intensity_Data(1);
  Read_Intensity_Data(2);
  EXPECT_FALSE(Ralf_Mode);
  EXPECT_EQ(b.NPTS, 3);
  EXPECT_FLOAT_EQ(Y(1, 2), 1000.0f);  // fac_y 1000, no division
  EXPECT_FLOAT_EQ(VAR(1, 2), 250000.0f);
  EXPECT_EQ(IWW(1, 2), 1);
}

// A file that holds fewer points than its header or range promises, or a
// value that is no finite number, stops the run naming the file and the
// line read last (a short file would leave values of an earlier pattern in
// the arrays; one NaN makes chi2 not a number cycles later).
TEST(DataChecks, ShortFilesAndNonFiniteValuesStop) {
  const std::string triplet_line = "  10.00    100.0   2.0  10.05    110.0   2.0\n";
  struct Case {
    const char* what;
    const char* ext;
    std::string text;
    int ins;
    std::string message;
    int line;
  } cases[] = {
      {"GSAS STD bank cut after one record", ".gsas", "t\nBANK 1 20 2 CONST 1000.0 2.0 0 0\n" + std_records(10, true), 12,
       "=> The data file ends after 10 of the 20 points it promises", 3},
      // five pairs a record: a record cut after three pairs reads five
      // (the blank fields are 0), then the file ends
      {"GSAS ESD bank cut", ".gsas",
       "t\nBANK 1 12 3 CONST 1000.0 2.0 0 0 ESD\n     10.      3.     20.      4.     30.      5.\n", 12,
       "=> The data file ends after 5 of the 12 points it promises", 3},
      // five triplets a line: a line of two reads as five (the blank
      // fields are 0), then the file ends
      {"triplets cut", ".dat", "    7 295. title\n" + triplet_line, 7,
       "=> The data file ends after 5 of the 7 points it promises", 2},
      {"free format beyond the single-precision range", ".dat", "10 1 13\n1 2 3\n1e39 5\n", 0,
       "=> A value of the data file is not a finite number: \"1e39\"", 3},
      {"free format NaN", ".dat", "10 1 13\n1 2 NaN 4\n", 0,
       "=> A value of the data file is not a finite number: \"NaN\"", 2},
      // a fixed field is read as digits: NaN cannot be read and ends the bank
      {"GSAS count NaN", ".gsas", "t\nBANK 1 3 1 CONST 1000.0 2.0 0 0 ESD\n     10.      3.     NaN      4.     30.      5.\n",
       12, "=> The data file ends after 1 of the 3 points it promises", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Data_Job::file(1, "short", c.ext, c.text, c.ins);
    EXPECT_EQ(stop_text(1), c.message);
    const std::string where = " => Data file: " + Data_Job::local("short") + c.ext + "  line: " + std::to_string(c.line);
    bool named = false;
    for (const auto& l : job.screen) named = named || l == where;
    std::string shown;
    for (const auto& l : job.screen) shown += l + "\n";
    EXPECT_TRUE(named) << where << "\n" << shown;
    EXPECT_FALSE(korv::io::unit_connected(4));
  }
}


// The fixed-column records, of the GSAS banks as of the step layouts, are
// read as their FORMAT reads them: the columns after the last field are not
// read and a blank field is 0 (a blank counter of a STD pair is then 1, a
// blank sigma of Ins 4 is taken as 1, its variance 1); a last record that
// holds only the points left, or is padded with zeros, is read whole.
TEST(DataChecks, FixedLayoutRecordsHoldTheirFields) {
  const std::string esd = "     10.      3.     20.      4.     30.      5.     40.      6.     50.      7.\n";
  const std::string pairs = " 1   100 1   200 1   300 1   400 1   500";
  struct Case {
    const char* what;
    const char* ext;
    std::string text;
    int ins;
    std::string message;  // empty: read
    int line;
    int npts;
    int point;    // a point read, with its count and variance
    float y, var;
  } cases[] = {
      // an eleventh field of 8 columns: the first pair (blank counter) is
      // 77 over 1 counter, the tenth the file's ninth (90, counter 0 taken
      // as 1); the file's tenth lies after column 80
      {"GSAS STD, an eleventh field: the first", ".gsas",
       "t\nBANK 1 20 2 CONST 1000.0 2.0 0 0\n     77." + std_records(20, true), 12, "", 0, 20, 1, 77.0f, 77.0f},
      {"GSAS STD, an eleventh field: the tenth", ".gsas",
       "t\nBANK 1 20 2 CONST 1000.0 2.0 0 0\n     77." + std_records(20, true), 12, "", 0, 20, 10, 90.0f, 90.0f},
      // sequence numbers after column 80, as many GSAS files carry them
      {"GSAS STD, text after column 80", ".gsas",
       "t\nBANK 1 20 2 CONST 1000.0 2.0 0 0\n" + std_records(10, true).substr(0, 80) + "   SEQ001\n" +
           std_records(20, true).substr(81),
       12, "", 0, 20, 11, 110.0f, 55.0f},
      // a line end in a record: the third sigma and the pairs after it are
      // 0, and the next line is the next record
      {"GSAS ESD, a line end in a record: the third", ".gsas",
       "t\nBANK 1 10 2 CONST 1000.0 2.0 0 0 ESD\n" + esd.substr(0, 40) + "\n" + esd.substr(40) + esd, 12, "", 0, 10,
       3, 30.0f, 0.0f},
      {"GSAS ESD, a line end in a record: the sixth", ".gsas",
       "t\nBANK 1 10 2 CONST 1000.0 2.0 0 0 ESD\n" + esd.substr(0, 40) + "\n" + esd.substr(40) + esd, 12, "", 0, 10,
       6, 5.0f, 1600.0f},
      {"GSAS ESD, the last record of two values", ".gsas", "t\nBANK 1 6 2 CONST 1000.0 2.0 0 0 ESD\n" + esd + esd.substr(0, 16) + "\n",
       12, "", 0, 6, 6, 10.0f, 9.0f},
      // a last record padded with zeros to the layout's width, as written
      {"GSAS ESD, the last record padded", ".gsas", "t\nBANK 1 6 2 CONST 1000.0 2.0 0 0 ESD\n" + esd +
       esd.substr(0, 16) + "      0.      0.      0.      0.      0.      0.      0.      0.\n", 12, "", 0, 6, 6, 10.0f, 9.0f},
      // (10(I2,F6.0)): the tenth pair ends at column 80, the rest is not read
      {"counter pairs, text after column 80", ".dat", "10 1 19\n     77." + pairs + pairs + "   ! note\n", 1, "", 0,
       10, 1, 77.0f, 77.0f},
      {"counter pairs as written", ".dat", "10 1 19\n" + pairs + pairs + "\n", 1, "", 0, 10, 2, 200.0f, 200.0f},
      // (10F8.0) then (10F8.1): the fifth sigma is blank, taken as 1
      {"intensities and sigmas, a sigma blank", ".dat",
       "10 1 14\n     100     200     300     400     500\n     1.0     2.0     3.0     4.0\n", 4, "", 0, 5, 5, 500.0f,
       1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "layout", c.ext, c.text, c.ins);
    if (c.message.empty()) {
      EXPECT_EQ(stop_text(1), "");
      EXPECT_EQ(pat.NPTS, c.npts);
      EXPECT_FLOAT_EQ(Run_Arrays.Y(c.point, 1), c.y);
      EXPECT_FLOAT_EQ(Run_Arrays.VAR(c.point, 1), c.var);
      continue;
    }
    EXPECT_EQ(stop_text(1), c.message);
    const std::string where = " => Data file: " + Data_Job::local("layout") + c.ext + "  line: " + std::to_string(c.line);
    bool named = false;
    for (const auto& l : job.screen) named = named || l == where;
    EXPECT_TRUE(named) << where;
  }
}

}  // namespace refine_data_formats_test
