#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_test_dir.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"


namespace korv_diffraction_patterns_writers_test {
using namespace korv;

// n points from x0 by step with y(i) = f(i) and variance |y|.
template <class F>
Diffraction_Pattern make(int n, float x0, float step, F&& f) {
  Diffraction_Pattern p;
  Allocate_Diffraction_Pattern(p, n);
  p.x_min = x0;
  p.step = step;
  p.constant_step = true;
  for (int i = 1; i <= n; ++i) {
    p.x(i) = x0 + static_cast<float>(i - 1) * step;
    p.y(i) = f(i);
    p.sigma(i) = std::fabs(p.y(i));
  }
  p.x_max = p.x(n);
  p.y_max = p.y(1);
  for (int i = 1; i <= n; ++i) p.y_max = std::max(p.y_max, p.y(i));
  set_text(p.title, "written pattern");
  set_text(p.experiment_kind, "neutrons_cw");
  set_text(p.scattering_variable, "2theta");
  return p;
}

std::string msg() { return std::string(trimmed(DiffPatt_Error_Message)); }

TEST(PatternWriters, Instr0LinesRoundingAndRoundTrip) {
  Diffraction_Pattern p = make(25, 10.0f, 0.1f, [](int i) { return 100.0f + static_cast<float>(i); });
  p.y(1) = 2.5f;
  p.y(2) = -2.5f;
  p.y(3) = 12345678.0f;  // eight digits: still separated from its neighbours
  p.y(4) = 23456789.0f;
  Write_Pattern_Instr0("out0.dat", p);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  const auto lines = test::read_lines("out0.dat");
  ASSERT_EQ(lines.size(), 4u);  // header, 10 + 10 + 5 counts
  EXPECT_EQ(test::words(lines[1]).size(), 10u);
  EXPECT_EQ(test::words(lines[3]).size(), 5u);
  EXPECT_EQ(test::words(lines[1])[0], "3");
  EXPECT_EQ(test::words(lines[1])[1], "-3");
  // Each count in I8; a count that fills its eight columns gets a blank
  // before it (23456789 is the float 23456788).
  EXPECT_EQ(lines[1].substr(0, 42), "       3      -3 12345678 23456788     105");
  EXPECT_EQ(lines[0].substr(0, 15), "      10.000000");
  Diffraction_Pattern q;
  Read_Pattern_File("out0.dat", q);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(q.npts, 25);
  EXPECT_EQ(trimmed(q.title), "written pattern");
  EXPECT_FLOAT_EQ(q.y(3), 12345678.0f);
  EXPECT_FLOAT_EQ(q.y(4), 23456789.0f);
  EXPECT_FLOAT_EQ(q.y(25), 125.0f);
  EXPECT_NEAR(q.x(25), 12.4f, 1e-4f);
  // A count of 10^8 or more does not fit I8: written whole after a blank,
  // so the file reads back.
  p.y(5) = 1.0e8f;
  Write_Pattern_Instr0("out0b.dat", p);
  const std::string second = test::read_lines("out0b.dat")[1];
  EXPECT_EQ(test::words(second)[4], "100000000");
  EXPECT_EQ(second.substr(0, 52), "       3      -3 12345678 23456788 100000000     106");
  Diffraction_Pattern r;
  Read_Pattern_File("out0b.dat", r);
  ASSERT_FALSE(DiffPatt_Error_Flag);
  EXPECT_FLOAT_EQ(r.y(5), 1.0e8f);
  EXPECT_FLOAT_EQ(r.y(6), p.y(6));
}

TEST(PatternWriters, RangeLimitsAndExclusionFill) {
  Diffraction_Pattern p = make(10, 10.0f, 0.1f, [](int i) { return 10.0f * static_cast<float>(i); });
  Array1<bool> ex(10, false);
  ex(4) = ex(5) = true;
  ex(1) = true;  // the first point of the range keeps its value
  Write_Pattern_Instr0("lim.dat", p, &ex, 10.05f, 10.75f);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  // Range: the first x >= 10.05 is 10.1 (point 2), the last x <= 10.75 is 10.7 (point 8).
  const auto lines = test::read_lines("lim.dat");
  const auto head = test::words(lines[0]);
  EXPECT_EQ(head[0], "10.100000");
  EXPECT_EQ(head[2], "10.700000");
  EXPECT_EQ(test::words(lines[1]).size(), 7u);
  EXPECT_FLOAT_EQ(p.y(4), (30.0f + 60.0f) / 2.0f);  // filled in the caller's pattern
  EXPECT_FLOAT_EQ(p.y(5), 45.0f);
  EXPECT_FLOAT_EQ(p.y(1), 10.0f);
  // Limits that select nothing and flags shorter than the range are refused.
  Write_Pattern_Instr0("none.dat", p, nullptr, 10.55f, 10.52f);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  Array1<bool> few(5, false);
  Write_Pattern_XYSigma("few.xys", p, &few);
  EXPECT_TRUE(DiffPatt_Error_Flag);
  EXPECT_EQ(msg(), " The exclusion flags are fewer than the points to write!");
}

TEST(PatternWriters, Instr5WarningSigmasAndRoundTrip) {
  Diffraction_Pattern p = make(12, 5.0f, 0.5f, [](int i) { return 4.0f * static_cast<float>(i); });
  p.sigma(3) = 4.0f;
  p.t_sample = 300.5f;
  p.monitor = 1000.0f;
  p.norm_monitor = 2000.0f;
  Write_Pattern_Instr5("out5.dat", p, nullptr, std::nullopt, std::nullopt, true);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  const auto lines = test::read_lines("out5.dat");
  EXPECT_EQ(lines[2], "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
  EXPECT_EQ(test::words(lines[3])[3], "1");
  const auto sig = test::words(lines[7]);  // 12 intensities on lines 6-7, the deviations from line 8
  EXPECT_EQ(sig[2], "2.00");                // variance 4 written as a deviation
  Diffraction_Pattern q;
  Read_Pattern_File("out5.dat", q, "PY1");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(q.npts, 12);
  EXPECT_FLOAT_EQ(q.t_sample, 300.5f);
  EXPECT_FLOAT_EQ(q.y(12), 48.0f);
  EXPECT_FLOAT_EQ(q.sigma(3), 4.0f);
  // sqrt(48) written with two decimals (6.93): the variance back within 2 x 6.93 x 0.005.
  EXPECT_NEAR(q.sigma(12), 48.0f, 0.07f);
  // 1.0e9 exactly gives no warning, 1.5e9 the warning line, the error and a complete file.
  for (float top : {1.0e9f, 1.5e9f}) {
    p.y_max = top;
    Write_Pattern_Instr5("big5.dat", p);
    const bool warn = top > 1.0e9f;
    EXPECT_EQ(DiffPatt_Error_Flag, warn);
    const auto l = test::read_lines("big5.dat");
    EXPECT_EQ(l.size(), warn ? 8u : 7u);
    EXPECT_EQ(l[3].rfind("!  Warning!", 0) == 0, warn);
  }
}

// A write that fails (a full disk, at once or part way) is reported and
// leaves the older file byte for byte.
TEST(PatternWriters, AFailedWriteKeepsTheOlderFile) {
  Diffraction_Pattern p = make(400, 10.0f, 0.05f, [](int i) { return 9.0f * static_cast<float>(i); });
  struct Case {
    const char* file;
    std::function<void(const std::string&)> write;
  };
  const Case cases[] = {
      {"kept.dat", [&](const std::string& f) { Write_Pattern_Instr0(f, p); }},
      {"kept.dat5", [&](const std::string& f) { Write_Pattern_Instr5(f, p); }},
      {"kept.xys", [&](const std::string& f) { Write_Pattern_XYSigma(f, p); }},
  };
  for (const Case& c : cases) {
    for (long long limit : {0LL, 2000LL}) {
      SCOPED_TRACE(std::string(c.file) + " " + std::to_string(limit));
      test::write_file(c.file, "an older pattern\n");
      io::set_write_fault(limit);
      c.write(c.file);
      io::set_write_fault(-1);
      EXPECT_TRUE(DiffPatt_Error_Flag);
      EXPECT_EQ(msg(), std::string(" Error writing the file: ") + c.file + " (cannot write " + c.file +
                           ": No space left on device)");
      EXPECT_EQ(test::read_file(c.file), "an older pattern\n");
    }
  }
}

TEST(PatternWriters, XYSigmaExclusionListAndRoundTrip) {
  Diffraction_Pattern p = make(20, 10.0f, 0.05f, [](int i) { return 9.0f * static_cast<float>(i); });
  set_text(p.instrument, "  0  - Free format");
  p.conv(1) = 1.5406f;
  set_text(p.file_name, "source.dat");  // the file read from; line 4 names the file written
  Array1<bool> ex(30, false);
  ex(7) = ex(12) = ex(25) = true;  // 25 lies beyond the pattern: listed, not counted
  Write_Pattern_XYSigma("out.xys", p, &ex);
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  const auto lines = test::read_lines("out.xys");
  EXPECT_EQ(lines[0], "XYDATA");
  EXPECT_EQ(lines[3].substr(0, 38), "FILE: out.xys   Wavelengths:   1.54060");
  EXPECT_EQ(lines[5].substr(0, 26), "INTER   1.0000  1.0000  2 ");
  EXPECT_EQ(test::words(lines[6]).back(), "18");
  EXPECT_EQ(lines[8], "! Excluded points (absent in the file):     7    12    25");
  EXPECT_EQ(lines.size(), 10u + 18u);
  Diffraction_Pattern q;
  Read_Pattern_File("out.xys", q, "XYSIGMA");
  ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
  ASSERT_EQ(q.npts, 18);
  EXPECT_EQ(trimmed(q.title), "written pattern");
  EXPECT_TRUE(q.constant_step);
  EXPECT_FLOAT_EQ(q.x(7), p.x(8));   // point 7 left out
  EXPECT_FLOAT_EQ(q.y(7), p.y(8));
  EXPECT_NEAR(q.sigma(7), p.sigma(8), 1e-3f);  // variance back from the written deviation
}

// The header's monitor keeps its F12.2: one of twelve characters fills it,
// a wider one (a numor of fetchruns with a monitor of 5e9) is twelve stars
// in this comment line, and the file still reads back.
TEST(PatternWriters, XYSigmaMonitorsWiderThanTheirField) {
  const struct {
    float monitor;
    const char* text;
  } cases[] = {
      {999999.0f, "! MONITOR & N POINTS    999999.00      20"},
      {1.0e8f, "! MONITOR & N POINTS 100000000.00      20"},
      {5.0e9f, "! MONITOR & N POINTS ************      20"},
      {-3.0e9f, "! MONITOR & N POINTS ************      20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Diffraction_Pattern p = make(20, 10.0f, 0.05f, [](int i) { return 9.0f * static_cast<float>(i); });
    p.monitor = c.monitor;
    Write_Pattern_XYSigma("monitor.xys", p);
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    const auto lines = test::read_lines("monitor.xys");
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[6], c.text);
    Diffraction_Pattern q;
    Read_Pattern_File("monitor.xys", q, "XYSIGMA");
    ASSERT_FALSE(DiffPatt_Error_Flag) << msg();
    EXPECT_EQ(q.npts, 20);
  }
}

}  // namespace korv_diffraction_patterns_writers_test
