// The PANalytical UDF reader: header echo, point count from range and step,
// the 8-field count lines, and the refusals of files whose count is unknown
// or unreadable.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "refine_data_input.h"
#include "refine_data_internal.h"
#include "refine_data_test_job.h"

namespace refine_data_udf_test {

using namespace refine;
using namespace refine::test;

const std::string Data_Dir = KORV_TEST_DATA_DIR;

std::string fixture_text() {
  std::ifstream in(Data_Dir + "/hand_written.udf");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A UDF text with the given range line, step line and count lines.
std::string udf(const std::string& range, const std::string& step, const std::string& counts) {
  return "SampleIdent,x ,/\n" + range + step + "RawScan\n" + counts + "End line, not read\n";
}

// Count lines in the export's layout, "%8d," between fields, "/" at the end.
std::string count_lines(int n, int (*value)(int)) {
  std::string s;
  char f[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(f, sizeof f, "%8d", value(i));
    s += f;
    s += i == n ? "/\n" : (i % 8 == 0 ? ",\n" : ",");
  }
  return s;
}

TEST(UdfFiles, HandWrittenFixture) {
  for (const char* ext : {".udf", ".UDF"}) {
    SCOPED_TRACE(ext);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "hand", ext, fixture_text(), 13);
    Read_Intensity_Data(1);
    // (10.38 - 10.00) / 0.02 + 1.2 = 20.2: 20 points, two full lines and 4.
    ASSERT_EQ(pat.NPTS, 20);
    EXPECT_EQ(pat.Const_Step, 1);
    EXPECT_FLOAT_EQ(pat.Thmin, 10.0f);
    EXPECT_FLOAT_EQ(pat.Thmax, 10.38f);
    EXPECT_FLOAT_EQ(pat.Step, 0.02f);
    const float counts[20] = {100, 120, 140, 160, 180, 200, 220, 240, 260, 280,
                              300, 0,   2,   350, 400, 450, 500, 550, 600, 650};
    for (int i = 1; i <= 20; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(Y(i), counts[i - 1]);
      EXPECT_FLOAT_EQ(TXV(i), 10.0f + static_cast<float>(i - 1) * 0.02f);
    }
    EXPECT_FLOAT_EQ(VAR(12), 1.0f);  // a count of 0 gets the error entry 1
    EXPECT_FLOAT_EQ(VAR(13), 2.0f);  // a count of 2 keeps it
    EXPECT_FLOAT_EQ(VAR(20), 650.0f);
    const std::string l = Data_Job::listing();
    for (const char* line : {"\n => Reading a profile DATA file in format: PANalytical-UDF\n",
                             " -> Sample Identification: Hand-written test pattern ,/\n",
                             " -> K-Alpha1 wavelength:    1.54060\n", " -> K-Alpha2 wavelength:    1.54443\n",
                             " -> Ratio K-Alpha2/K-Alpha1:    0.50000\n",
                             " -> Data angle range:   10.00000  10.38000\n", " -> Scan step size:   0.020000\n",
                             " -> No. of points:    20\n"})
      EXPECT_TRUE(contains(l, line)) << line << "\n" << l;
    // The reader stops after the last count line: 9 header lines + 3.
    EXPECT_EQ(Data_Lines_Read, 12);
  }
}

TEST(UdfFiles, PointCountsFromRangeAndStep) {
  struct Case {
    const char* what;
    const char* range;
    const char* step;
    int npts;
    float first = 0.0f, last = 0.0f;  // positions of points 1 and npts (0: not checked)
  } cases[] = {
      // (120 - 5) / 0.02 + 1.2 = 5751.2: 718 full lines and one of 7.
      {"5-120 by 0.02", "DataAngleRange,   5.0000, 120.0000,/\n", "ScanStepSize,    0.020,/\n", 5751},
      // 7 + 1.2: a multiple of 8, no partial last line.
      {"exactly one line", "DataAngleRange,  10.0000,  10.1400,/\n", "ScanStepSize,    0.020,/\n", 8},
      {"one point", "DataAngleRange,  10.0000,  10.0000,/\n", "ScanStepSize,    0.050,/\n", 1},
      // a descending scan: (10 - 100) / -0.05 + 1.2 = 1801.2, from 100 down to 10
      {"100-10 by -0.05", "DataAngleRange, 100.0000,  10.0000,/\n", "ScanStepSize,   -0.050,/\n", 1801, 100.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, 6000);
    auto value = [](int i) { return (i * 37) % 1000; };
    Refine_Pattern_Type& pat =
        Data_Job::file(1, "range", ".udf", udf(c.range, c.step, count_lines(c.npts, value)), 13);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.npts);
    for (int i : {1, 7, 8, 9, c.npts - 1, c.npts}) {
      if (i < 1 || i > c.npts) continue;
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(Y(i), static_cast<float>(value(i)));
    }
    if (c.first != 0.0f) {
      EXPECT_FLOAT_EQ(TXV(1), c.first);
      EXPECT_NEAR(TXV(c.npts), c.last, 1e-3);
    }
    // Header 3 lines, RawScan and the count lines; the end line is not read.
    EXPECT_EQ(Data_Lines_Read, 4 + (c.npts + 7) / 8);
  }
}

TEST(UdfFiles, RefusedFilesNameTheLine) {
  const std::string range = "DataAngleRange,  10.0000,  10.3800,/\n";
  const std::string step = "ScanStepSize,    0.020,/\n";
  const std::string twenty = count_lines(20, [](int i) { return i; });
  struct Case {
    const char* what;
    std::string text;
    int max_point;
    const char* stop;     // stop-box text
    const char* screen;   // a screen line that must be there
  } cases[] = {
      {"step 0", udf(range, "ScanStepSize,    0.000,/\n", twenty), 3000,
       "Error reading a profile UDF-DATA file: the scan step size must be a finite number other than 0", "line: 3"},
      // an ascending range with a negative step: no point
      {"negative step", udf(range, "ScanStepSize,   -0.020,/\n", twenty), 3000,
       "Error reading a profile UDF-DATA file: the data angle range and step give no points", "line: 3"},
      // a header value that cannot be read ends the reading as the end of the file does
      {"step unreadable", udf(range, "ScanStepSize,    abc,/\n", twenty), 3000, "Program interrupted",
       " Error reading a profile UDF-DATA file: end of file! (the scan step size cannot be read)"},
      // the pattern had no points before: one of none could not be refined
      {"RawScan before the step", udf(range, "", twenty), 3000,
       "Error reading a profile UDF-DATA file: RawScan comes before the scan step size: the pattern has no points",
       "line: 3"},
      {"range unreadable", udf("DataAngleRange,  10.0000 10.38,/\n", step, twenty), 3000, "Program interrupted",
       " Error reading a profile UDF-DATA file: end of file! (the data angle range cannot be read)"},
      {"count lines end early", "SampleIdent,x ,/\n" + range + step + "RawScan\n" + count_lines(16, [](int i) { return i; }),
       3000, "Program interrupted", "end of file after 16 of the counts, expected 20"},
      {"more points than the arrays", udf(range, step, twenty), 10, "Too many points", "20 points were input"},
      {"keyword in lower case", "SampleIdent,x ,/\n" + range + step + "rawscan\n" + twenty, 3000,
       "Program interrupted", " Error reading a profile UDF-DATA file: end of file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, c.max_point);
    Data_Job::file(1, "bad", ".udf", c.text, 13);
    EXPECT_EQ(stop_text(1), c.stop);
    bool seen = false;
    for (const std::string& s : job.screen) seen = seen || contains(s, c.screen);
    EXPECT_TRUE(seen) << c.screen;
  }
}

// The file read as it stands: a count that holds no number ends its line
// (the counts after it keep what they held, here 0); a step line before the
// range counts the points from the range read so far (none: 0 to 0, one
// point, int(0 / 0.02 + 1.2)); a "RawScan" line before any step line keeps
// the number of points the pattern had.
TEST(UdfFiles, CountsAndOrderAsTheFileStands) {
  const std::string range = "DataAngleRange,  10.0000,  10.3800,/\n";
  const std::string step = "ScanStepSize,    0.020,/\n";
  const std::string twenty = count_lines(20, [](int i) { return i; });
  struct Case {
    const char* what;
    std::string text;
    int npts_before;
    int npts;
    std::vector<std::pair<int, float>> counts;
  } cases[] = {
      {"count unreadable",
       udf(range, step,
           "       1,       2,       3,       4,       5,       6,       7,       8\n"
           "       9,      10,     1x1,      12,      13,      14,      15,      16\n"
           "      17,      18,      19,      20/\n"),
       0, 20, {{10, 10.0f}, {11, 0.0f}, {12, 0.0f}, {16, 0.0f}, {17, 17.0f}, {20, 20.0f}}},
      {"step before the range", udf("", step + range, twenty), 0, 1, {{1, 1.0f}}},
      {"RawScan before the step", udf(range, "", twenty), 20, 20, {{1, 1.0f}, {20, 20.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "as_read", ".udf", c.text, 13);
    pat.NPTS = c.npts_before;
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(pat.Thmin, 10.0f);
    for (const auto& [i, y] : c.counts) EXPECT_FLOAT_EQ(Y(i), y) << i;
  }
}

TEST(UdfFiles, EmptyWavelengthFieldStillEchoed) {
  Data_Job job;
  const std::string text = "LabdaAlpha1,1.54,/\nDataAngleRange,  10.0000,  10.0400,/\nScanStepSize,    0.020,/\n"
                           "RawScan\n       5,       6,       7/\n";
  Refine_Pattern_Type& pat = Data_Job::file(1, "short", ".udf", text, 13);
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 3);
  EXPECT_FLOAT_EQ(Y(3), 7.0f);
  EXPECT_TRUE(contains(Data_Job::listing(), " -> K-Alpha1 wavelength: \n")) << Data_Job::listing();
}


}  // namespace refine_data_udf_test
