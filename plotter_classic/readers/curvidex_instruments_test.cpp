#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_instruments_test {

using namespace curvidex_classic;

struct Instr : curvidex_readers_test_session::Reader_Session {
  explicit Instr(int patterns = 4, int points = 200, bool sigma_arrays = true)
      : Reader_Session(patterns, points, sigma_arrays) {}
  bool read(const std::string& text, int code) { return Reader_Session::read("i.dat", text, code); }
  int n(int k = 1) const { return points(k); }
};

std::string counts(int n, int value) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += std::to_string(value) + (i % 10 == 0 ? "\n" : " ");
  return t + "\n";
}

TEST(CurvidexInstrm, Instrm0GridRuleAndTitle) {
  struct Case {
    const char* header;
    int points;
  };
  // n = int((THmax - THmin)/step + 1.5): 12.02 -> 41, 12.03 -> 42.
  for (const Case c :
       {Case{"10.0 0.05 12.0 sample A at 300K", 41}, Case{"10.0 0.05 12.02", 41}, Case{"10.0 0.05 12.03", 42}}) {
    Instr t;
    ASSERT_TRUE(t.read(std::string(c.header) + "\n" + counts(c.points, 400), 2)) << c.header << t.last_box();
    EXPECT_EQ(t.n(), c.points) << c.header;
    EXPECT_FLOAT_EQ(t.p.store.X(c.points, 1), 10.0f + 0.05f * static_cast<float>(c.points - 1));
    EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 20.0f);
    EXPECT_EQ(t.p.store.PV_Format(1), 0);
    EXPECT_EQ(t.p.store.raw_sigma(1), 0);
  }
  Instr t;
  ASSERT_TRUE(t.read("10.0 0.05 12.0 sample A at 300K\n" + counts(41, 9), 2));
  EXPECT_EQ(t.p.state.legends.main_title, "sample A at 300K");
  // Below a title line and a blank line the range line still gives the
  // title; a range line of three numbers leaves it as it was.
  Instr u;
  ASSERT_TRUE(u.read("some title line\n\n10.0 0.05 12.0 sample A at 300K\n" + counts(41, 9), 2));
  EXPECT_EQ(u.p.state.selection.nb_patterns, 1);
  EXPECT_EQ(u.points(), 41);
  EXPECT_EQ(u.p.state.legends.main_title, "sample A at 300K");
  Instr w;
  w.p.state.legends.main_title = "kept";
  ASSERT_TRUE(w.read("some title line\n10.0 0.05 12.0\n" + counts(41, 9), 2));
  EXPECT_EQ(w.p.state.legends.main_title, "kept");
  // A field "-NaN" on a line searched for the range: its warning, then the
  // range line's box, and no log line.
  Instr z;
  z.p.state.dirs.log_enabled = true;
  EXPECT_FALSE(z.read("10.0 0.05 12.0 -NaN\n" + counts(41, 9), 2));
  ASSERT_EQ(z.boxes.size(), 2u);
  EXPECT_EQ(z.boxes[0], "Curvidex WARNING:| ==> Error reading: string  4 is -NaN !!");
  EXPECT_EQ(z.boxes[1], "Curvidex message: ERROR in file " + z.p.readers.data_file_name +
                            "| Error reading the \"2Theta_min step 2Theta_max\" line");
  EXPECT_TRUE(z.log.empty());
}

// The grid rule's count however small, the header among the first 15
// lines, and counts fewer than announced: the read still succeeds, the
// points the file does not give at zero (σ 1).
TEST(CurvidexInstrm, Instrm0ReadByTheGridRule) {
  struct Case {
    std::string text;
    int points;
    float y_last, sigma_last;
  };
  const std::string nine_titles = "t1\nt2\nt3\nt4\nt5\nt6\nt7\nt8\nt9\n";
  const Case cases[] = {{"10.0 0.5 12.0 sample A at 300K\n100 400 900 16 25\n", 5, 25.0f, 5.0f},
                        {nine_titles + "10.0 0.5 12.0\n1 2 3 4 5\n", 5, 5.0f, std::sqrt(5.0f)},
                        {"10.0 0.05 12.0\n" + counts(30, 9), 41, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    Instr t;
    ASSERT_TRUE(t.read(c.text, 2)) << c.text << t.last_box();
    ASSERT_EQ(t.n(), c.points) << c.text;
    EXPECT_EQ(t.p.store.Y(c.points, 1), c.y_last);
    EXPECT_FLOAT_EQ(t.p.store.sigY(c.points, 1), c.sigma_last);
    EXPECT_FLOAT_EQ(t.p.store.X(c.points, 1), 12.0f);
  }
  Instr title;
  ASSERT_TRUE(title.read(cases[0].text, 2));
  EXPECT_EQ(title.p.state.legends.main_title, "sample A at 300K");
  // A header on line 16 is not found.
  Instr far;
  EXPECT_FALSE(far.read(nine_titles + "t10\nt11\nt12\nt13\nt14\nt15\n10 0.5 12\n1 2 3 4 5\n", 2));
  EXPECT_NE(far.last_box().find(" Error reading the \"2Theta_min step 2Theta_max\" line"), std::string::npos);
  Instr b;
  EXPECT_FALSE(b.read("12.0 0.05 10.0\n" + counts(41, 9), 2));
  Instr c(4, 40);
  EXPECT_FALSE(c.read("10.0 0.05 12.0\n" + counts(41, 9), 2));
  EXPECT_NE(c.last_box().find("! NPTS = 40"), std::string::npos);
}

TEST(CurvidexInstrm, Instrm1CellCounts) {
  Instr t;
  // THmin step THmax, then (cells I2, count F6.0) pairs: (0,0), (4,400),
  // (0,400), (4,0): a zero count is 1, its cells as read.
  ASSERT_TRUE(t.read("10.0 0.1 10.3\n 0     0 4   400 0   400 4     0\n", 3)) << t.last_box();
  ASSERT_EQ(t.n(), 4);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 400.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(4, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(4, 1), 0.5f);         // √(1/4)
  EXPECT_FLOAT_EQ(t.p.readers.mean_cell_count, 2.5f);  // (1 + 4 + 1 + 4) / 4
  EXPECT_EQ(t.p.store.PV_Format(1), 1);
  EXPECT_EQ(t.p.store.raw_sigma(1), 1);
  // A step that runs backwards gives fewer than two points.
  Instr b;
  b.p.state.dirs.log_enabled = true;
  EXPECT_FALSE(b.read("10.0 -0.1 10.3\n 1   100\n", 3));
  EXPECT_EQ(b.last_box(), "Curvidex message: " + b.p.readers.data_file_name + "|! Problem with THmin, step & THmax !");
  ASSERT_GE(b.log.size(), 2u);
  EXPECT_EQ(b.log[b.log.size() - 2], " => ! Problem with THmin, step & THmax !");
}

// A PY1 file: title, two lines, line 4 in I6,1X,2F10.3,I5,2F10.1 (count,
// two temperatures, sigma flag, monitors), the range, the counts.
std::string py1(int flag, const char* m1, const char* m2, const std::string& tail) {
  char b[96];
  std::snprintf(b, sizeof b, "%6d %10.3f%10.3f%5d%10s%10s\n", 3, 10.0, 12.0, flag, m1, m2);
  return std::string("PY1 title\nl2\nl3\n") + b + tail;
}

TEST(CurvidexInstrm, Instrm5FixedLayoutAndSquaredMonitorRatio) {
  struct Case {
    const char* m1;
    const char* m2;
    float factor;  // σ = factor·√count
  };
  // Monitors 2000 and 1000: f = (m1/m2)² = 4, σ = 2·√count; monitor 2 at
  // 1.0: f = 1.  "     20000" has one implied decimal: 2000.0.
  for (const Case c : {Case{"2000.0", "1000.0", 2.0f}, Case{"     20000", "1000.0", 2.0f},
                       Case{"2000.0", "1.0", 1.0f}}) {
    Instr a;
    // The range gives the points (4); the count of line 4 (3) is not used.
    ASSERT_TRUE(a.read(py1(0, c.m1, c.m2, "10 0.1 10.3\n100 400 0 25\n"), 6)) << a.last_box();
    ASSERT_EQ(a.n(), 4);
    EXPECT_FLOAT_EQ(a.p.store.sigY(1, 1), c.factor * 10.0f) << c.m1 << c.m2;
    EXPECT_FLOAT_EQ(a.p.store.sigY(2, 1), c.factor * 20.0f);
    EXPECT_FLOAT_EQ(a.p.store.sigY(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(a.p.store.X(4, 1), 10.3f);
    EXPECT_EQ(a.p.store.PV_Format(1), 5);
    EXPECT_EQ(a.p.store.raw_sigma(1), 0);
    EXPECT_EQ(a.p.state.legends.main_title, "PY1 title");
  }
  // Sigma flag 1: the sigmas in 10F8.2, two implied decimals.
  Instr s;
  ASSERT_TRUE(s.read(py1(1, "2000.0", "1000.0", "10 0.1 10.2\n100 400 9\n     300     4.5      12\n"), 6))
      << s.last_box();
  EXPECT_FLOAT_EQ(s.p.store.sigY(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(s.p.store.sigY(2, 1), 4.5f);
  EXPECT_FLOAT_EQ(s.p.store.sigY(3, 1), 0.12f);
  EXPECT_EQ(s.p.store.raw_sigma(1), 1);
  // A sigma read is kept down to 1e-5; below that (0, a negative one) it
  // is 1.
  struct Read_Sigma {
    const char* field;  // 8 columns of the 10F8.2 layout
    float sigma;
  };
  const Read_Sigma read_sigmas[] = {{"  0.0005", 0.0005f}, {"   0.002", 0.002f}, {"     5.0", 5.0f},
                                    {"   0.001", 0.001f},  {"0.000005", 1.0f},   {"     0.0", 1.0f},
                                    {"    -0.5", 1.0f}};
  std::string fields;
  for (const Read_Sigma& c : read_sigmas) fields += c.field;
  Instr f;
  ASSERT_TRUE(f.read(py1(1, "1.0", "1.0", "10 0.1 10.6\n100 400 9 16 25 36 49\n" + fields + "\n"), 6))
      << f.last_box();
  ASSERT_EQ(f.n(), 7);
  for (int i = 1; i <= 7; ++i)
    EXPECT_FLOAT_EQ(f.p.store.sigY(i, 1), read_sigmas[i - 1].sigma) << read_sigmas[i - 1].field;
  struct Bad {
    std::string text;
    bool named;  // a blank between the title and the file's name
    const char* box;
    const char* log;
  };
  for (const Bad& c : {Bad{py1(0, "1.0", "1.0", "10 0.1 10\n1 2\n"), true, "! THmin <= THmax !",
                           " => ! THmin <= THmax !"},
                       Bad{py1(0, "1.0", "1.0", "10 0.1 10.04\n1 2\n"), false,
                           "! Problem with THmin, step & THmax !", " => ! Problem with THmin, step & THmax !"}}) {
    Instr t;
    t.p.state.dirs.log_enabled = true;
    EXPECT_FALSE(t.read(c.text, 6));
    // The refused count of points: "Curvidex message:" with no blank before the name.
    const std::string title = (c.named ? "Curvidex message: " : "Curvidex message:") + t.p.readers.data_file_name;
    EXPECT_EQ(t.last_box(), title + "|" + c.box);
    ASSERT_GE(t.log.size(), 2u);
    EXPECT_EQ(t.log[t.log.size() - 2], c.log);
  }
}

// A reversed range: each reader's own log line under the same box.
// The box is titled "Curvidex message: " and the file, but INSTRM=0's with
// no blank before the file's name.
TEST(CurvidexInstrm, ReversedRangeLoggedByEachReader) {
  const struct {
    int code;
    std::string text;
    const char* log;
    const char* title;
  } cases[] = {{2, "12.0 0.1 10.0\n1 2 3\n", " => Problem: ! THmin <= THmax !", "Curvidex message:"},
               {3, "12.0 0.1 10.0\n 1   100 1   100\n", " => Problem: THmin <= THmax !", "Curvidex message: "},
               {6, py1(0, "1.0", "1.0", "12 0.1 10\n1 2\n"), " => ! THmin <= THmax !", "Curvidex message: "}};
  for (const auto& c : cases) {
    Instr t;
    t.p.state.dirs.log_enabled = true;
    EXPECT_FALSE(t.read(c.text, c.code)) << c.code;
    EXPECT_EQ(t.last_box(), c.title + t.p.readers.data_file_name + "|! THmin <= THmax !") << c.code;
    ASSERT_GE(t.log.size(), 2u) << c.code;
    EXPECT_EQ(t.log[t.log.size() - 2], c.log) << c.code;
  }
}

// A range line that does not read: each reader's own words in the error box.
TEST(CurvidexInstrm, UnreadableRangeLineNamedByEachReader) {
  const struct {
    int code;
    std::string text;
    const char* box;
  } cases[] = {{2, "no range here\n", " Error reading the \"2Theta_min step 2Theta_max\" line"},
               {3, "no range here\n", " Error reading the \"2Theta_min step 2theta_max\" line"},
               {6, py1(0, "1.0", "1.0", "no range\n1 2\n"), "Error reading the \"2Theta_min step 2Theta_max\" line"},
               {8, "title\nline 2\nno range\n1 2\n", "Error reading the \"2Theta_min step 2Theta_max\" line"}};
  for (const auto& c : cases) {
    Instr t;
    EXPECT_FALSE(t.read(c.text, c.code)) << c.code;
    const std::string box = t.last_box();
    EXPECT_EQ(box.substr(box.find('|') + 1), c.box) << c.code << "\n" << box;
  }
}

// PX7 header: the step (columns 17-24), THmin, the monitors in 2F8.3.
std::string px7_head(const char* monitors) {
  return "PX7 title\n" + std::string(16, ' ') + "   0.100\n  10.000\n" + monitors + "\n";
}

TEST(CurvidexInstrm, Instrm6LastLineBeforeTheEndLineIsLeftOut) {
  // 30 points and the end line give a pattern of 20 points.
  std::string text = px7_head(" 2000.00 1000.00");
  for (int l = 0; l < 3; ++l) {
    for (int k = 0; k < 10; ++k) text += l == 1 && k == 9 ? " 2   100" : (l == 0 && k == 0 ? " 0     0" : " 1   100");
    text += "\n";
  }
  text += " 0 -1000\n";
  Instr b;
  ASSERT_TRUE(b.read(text, 7)) << b.last_box();
  ASSERT_EQ(b.n(), 20);
  EXPECT_FLOAT_EQ(b.p.store.X(20, 1), 11.9f);
  EXPECT_FLOAT_EQ(b.p.store.Y(1, 1), 1.0f);                  // (0, 0): count 1, cells 1
  EXPECT_FLOAT_EQ(b.p.store.sigY(1, 1), std::sqrt(2.0f));    // √(1·2/1)
  EXPECT_FLOAT_EQ(b.p.store.sigY(2, 1), std::sqrt(200.0f));  // √(count·f/cells), f = 2
  EXPECT_FLOAT_EQ(b.p.store.sigY(20, 1), 10.0f);             // two cells
  EXPECT_NEAR(b.p.readers.mean_cell_count, 21.0f / 20.0f, 1e-6f);
  EXPECT_EQ(b.p.state.legends.main_title, "PX7 title");
  // Without an end line the reading stops at MaxPoints/10 lines (here 5),
  // and the last of them is left out too.
  std::string full = px7_head(" 1000.00 1000.00");
  for (int l = 0; l < 8; ++l) {
    for (int k = 0; k < 10; ++k) full += " 1    50";
    full += "\n";
  }
  Instr c(4, 50);
  ASSERT_TRUE(c.read(full, 7)) << c.last_box();
  EXPECT_EQ(c.n(), 40);
}

// A PX5 file: line 2 with its title from column 33, line 4 of nine values
// (THmin the third, the step the ninth), NPTS, then (cells F2.0, count F8.0)
// pairs, ten a line.
std::string px5(float thmin, int npts, int lines) {
  char b[160];
  std::snprintf(b, sizeof b, "1000 0 %.3f 0 0 0 0 0 0.100\n%4d\n", static_cast<double>(thmin), npts);
  std::string t = "l1\n" + std::string(16, 'a') + std::string(16, 'b') + "PX5 sample\nl3\n" + b;
  for (int i = 1; i <= 10 * lines; ++i) {
    std::snprintf(b, sizeof b, "%2d%8d", i == 1 ? 4 : 1, 400);
    t += b;
    if (i % 10 == 0) t += "\n";
  }
  return t;
}

TEST(CurvidexInstrm, Instrm3RangeWithin180Degrees) {
  Instr a;
  ASSERT_TRUE(a.read(px5(10.0f, 15, 2), 4)) << a.last_box();
  ASSERT_EQ(a.n(), 15);
  EXPECT_FLOAT_EQ(a.p.store.X(15, 1), 11.4f);
  EXPECT_FLOAT_EQ(a.p.store.sigY(1, 1), 10.0f);  // √(400/4)
  EXPECT_FLOAT_EQ(a.p.store.sigY(15, 1), 20.0f);
  EXPECT_EQ(a.p.store.PV_Format(1), 3);
  EXPECT_EQ(a.p.state.legends.main_title, "PX5 sample");
  // NPTS 14: round(1.4) = 1 data line; points 11-14 are not in the file.
  Instr r;
  ASSERT_TRUE(r.read(px5(10.0f, 14, 2), 4)) << r.last_box();
  EXPECT_FLOAT_EQ(r.p.store.Y(10, 1), 400.0f);
  EXPECT_FLOAT_EQ(r.p.store.Y(14, 1), 1.0f);
  struct Case {
    float thmin;
    int npts, lines;
    const char* box;
  };
  // The start is checked before the count: 300 points (above the 200 the
  // store holds) from 190 degrees is a bad start.
  for (const Case c : {Case{180.01f, 12, 2, "! Erroneous format: THmin > 180.00 !"},
                       Case{179.5f, 12, 2, "! Erroneous format: THmax > 180.00 !"},
                       Case{190.0f, 300, 30, "! Erroneous format: THmin > 180.00 !"}}) {
    Instr t;
    EXPECT_FALSE(t.read(px5(c.thmin, c.npts, c.lines), 4));
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << t.last_box();
  }
  Instr e;  // THmin 180.0 and one point: accepted
  ASSERT_TRUE(e.read(px5(180.0f, 1, 1), 4)) << e.last_box();
  EXPECT_EQ(e.n(), 1);
  EXPECT_FLOAT_EQ(e.p.store.X(1, 1), 180.0f);
}

// Data that end before the points the header gives: the file is read, with
// the points it holds and the others at 0 (a count or sigma of 0 taking
// the floor of its layout).
TEST(CurvidexInstrm, ShortDataStillRead) {
  struct Case {
    const char* what;
    std::string text;
    int code;
    bool raw;  // INSTRM=11: the raw counts
    int points;
    int last_read;  // the last point the file gives
    float y_read, y_after, sigma_after;
  };
  const Case cases[] = {
      // NPTS 25: three data lines, the file has two.
      {"INSTRM=3", px5(10.0f, 25, 2), 4, false, 25, 20, 400.0f, 1.0f, 1.0f},
      {"INSTRM=5 counts", py1(0, "1.0", "1.0", "10 0.1 10.4\n100 400\n"), 6, false, 5, 2, 400.0f, 0.0f, 1.0f},
      {"INSTRM=5 sigmas", py1(1, "1.0", "1.0", "10 0.1 10.2\n100 400 9\n     300\n"), 6, false, 3, 3, 9.0f, 9.0f, 1.0f},
      {"INSTRM=11 raw", "title\nl2\nl3\nl4\n10.0 0.1 10.4\n   1.0      10.0   2.0      20.0\n", 10, true, 5, 2, 20.0f,
       0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Instr t;
    t.cb.instrm11_data_type = [&c](bool& normalised) {
      normalised = !c.raw;
      return true;
    };
    ASSERT_TRUE(t.read(c.text, c.code)) << t.last_box();
    ASSERT_EQ(t.n(), c.points);
    EXPECT_FLOAT_EQ(t.p.store.Y(c.last_read, 1), c.y_read);
    EXPECT_FLOAT_EQ(t.p.store.Y(c.points, 1), c.y_after);
    EXPECT_FLOAT_EQ(t.p.store.sigY(c.points, 1), c.sigma_after);
  }
}

// PX7 data lines: `lines` lines of ten (1 cell, 50 counts) pairs, line
// `bad` (from 1) with its fourth count unreadable, then the end line when
// asked for.
std::string px7(int lines, int bad, bool end_line) {
  std::string t = px7_head(" 1000.00 1000.00");
  for (int l = 1; l <= lines; ++l) {
    for (int k = 1; k <= 10; ++k) t += l == bad && k == 4 ? " 1    5x" : " 1    50";
    t += "\n";
  }
  return end_line ? t + " 0 -1000\n" : t;
}

// PX5 data of 40 points (four lines of pairs 4 or 1 cells, 400 counts), the
// count of pair 5 of line 2 unreadable.
std::string px5_bad_line() {
  std::string t = px5(10.0f, 40, 4);
  size_t at = 0;
  for (int l = 0; l < 6; ++l) at = t.find('\n', at) + 1;  // the start of data line 2
  t.replace(at + 4 * 10 + 2, 8, "   4x0  ");
  return t;
}

// PX7 data of three lines and the end line (20 points): the cell fields of
// pairs 1-3 of line 2 written as reals, "1.", ".5" and "2.".
std::string px7_real_cells() {
  std::string t = px7(3, 0, true);
  const size_t at = t.find(" 1    50\n") + 9;  // the start of data line 2
  t.replace(at, 24, "1.    50.5    502.    50");
  return t;
}

// PX5 data of 20 points, the cell fields of pairs 2 and 3 "4." and ".5".
std::string px5_real_cells() {
  std::string t = px5(10.0f, 20, 2);
  size_t at = 0;
  for (int l = 0; l < 5; ++l) at = t.find('\n', at) + 1;  // the start of data line 1
  t.replace(at + 10, 2, "4.");
  t.replace(at + 20, 2, ".5");
  return t;
}

// PX7 data of five lines and the end line, line 3 longer than the longest
// record a line is kept whole to: it is read cut.
std::string px7_long_line() {
  std::string t = px7(5, 0, true);
  size_t at = 0;
  for (int l = 0; l < 7; ++l) at = t.find('\n', at) + 1;  // the end of data line 3
  t.insert(at - 1, std::string(korv::io::max_record_length, ' '));
  return t;
}

// A data line that does not read ends that line only: its fields before the
// bad one are kept, the rest hold 0 (a count and a cell count of 0 taking
// 1), and the lines after it are read.  A PX7 file that ends without its
// end line ends its data there, its last line left out as before an end
// line.  A cell count is a real of two columns; a line too long to hold
// whole is read cut, and the lines after it are read.
TEST(CurvidexInstrm, DataLinesReadOnPastALineThatDoesNotRead) {
  struct Point {
    int i;
    float y, sigma;
  };
  struct Case {
    const char* what;
    std::string text;
    int code;
    int points;
    std::vector<Point> checks;
  };
  const float s50 = std::sqrt(50.0f);  // √(50·1/1), f = 1000/1000
  const Case cases[] = {
      // Five lines and the end line: 40 points; points 24-30 of line 3 past
      // its bad count hold 1, line 4 is read.
      {"PX7, bad line 3", px7(5, 3, true), 7, 40,
       {{23, 50.0f, s50}, {24, 1.0f, 1.0f}, {30, 1.0f, 1.0f}, {31, 50.0f, s50}, {40, 50.0f, s50}}},
      // Eight lines and no end line: 10·8 − 10 points, up to 10 + 69·0.1.
      {"PX7, no end line", px7(8, 0, false), 7, 70, {{1, 50.0f, s50}, {70, 50.0f, s50}}},
      // NPTS 40, four lines: points 15-20 hold 1, lines 3 and 4 are read.
      {"PX5, bad line 2", px5_bad_line(), 4, 40,
       {{14, 400.0f, 20.0f}, {15, 1.0f, 1.0f}, {20, 1.0f, 1.0f}, {21, 400.0f, 20.0f}, {40, 400.0f, 20.0f}}},
      // Cells 1, 0.5 and 2 behind 50 counts: σ = √(50/cells) = √50, 10, 5;
      // the rest of line 2 and line 3 are read.
      {"PX7, real cell counts", px7_real_cells(), 7, 20,
       {{11, 50.0f, s50}, {12, 50.0f, 10.0f}, {13, 50.0f, 5.0f}, {14, 50.0f, s50}, {20, 50.0f, s50}}},
      // Cells 4 and 0.5 behind 400 counts: σ = √(400/4) = 10, √(400/0.5).
      {"PX5, real cell counts", px5_real_cells(), 4, 20,
       {{2, 400.0f, 10.0f}, {3, 400.0f, std::sqrt(800.0f)}, {4, 400.0f, 20.0f}, {20, 400.0f, 20.0f}}},
      // Line 3 read cut keeps its ten counts, lines 4 and 5 are read.
      {"PX7, a line too long to hold", px7_long_line(), 7, 40,
       {{21, 50.0f, s50}, {30, 50.0f, s50}, {31, 50.0f, s50}, {40, 50.0f, s50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Instr t;
    EXPECT_TRUE(t.read(c.text, c.code)) << t.last_box();
    EXPECT_EQ(t.n(), c.points);
    if (t.n() != c.points) continue;
    EXPECT_FLOAT_EQ(t.p.store.X(c.points, 1), 10.0f + 0.1f * static_cast<float>(c.points - 1));
    for (const Point& q : c.checks) {
      EXPECT_FLOAT_EQ(t.p.store.Y(q.i, 1), q.y) << q.i;
      EXPECT_FLOAT_EQ(t.p.store.sigY(q.i, 1), q.sigma) << q.i;
    }
  }
}

TEST(CurvidexInstrm, HeaderLinesReportedOneByOne) {
  struct Case {
    int code;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {4, "l1\nl2\nl3\n", "Error reading line 4"},
      {4, "l1\nl2\nl3\n1 2 3 4 5 6 7 8 0.1\n", "Error reading line 5"},
      {6, "t\nl2\n", "Error reading lines 2 & 3"},
      {6, "t\nl2\nl3\n", "Error reading line 4"},
      {6, py1(0, "1.0", "1.0", ""), "Error reading the \"2Theta_min step 2Theta_max\" line"},
      {7, "t\n" + std::string(16, ' ') + "   0.100\n", "Error reading the \"2Theta_min\" parameter"},
      {10, "t\nl2\nl3\n", "Error reading lines 1-4"},
  };
  for (const Case& c : cases) {
    Instr t;
    EXPECT_FALSE(t.read(c.text, c.code)) << c.text;
    EXPECT_EQ(t.last_box(), "Curvidex message: ERROR in file " + t.p.readers.data_file_name + "|" + c.message);
  }
}

const std::string instrm11 = "title\nl2\nl3\nl4\n10.0 0.1 10.2\n   1.0      10.0   2.0      10.0   3.0      10.0\n";

TEST(CurvidexInstrm, Instrm11NormalisedByTheMeanTime) {
  Instr t;
  // Lines 1-4, the range, then (time F6, count F10) pairs.
  ASSERT_TRUE(t.read(instrm11, 10)) << t.last_box();
  ASSERT_EQ(t.n(), 3);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 10.0f);
  EXPECT_NEAR(t.p.store.Y(3, 1), 6.667f, 1e-3f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), std::sqrt(20.0f));
  EXPECT_NE(t.p.state.legends.main_title, "title");  // lines 1-4 are not used
  Instr z;
  z.p.state.dirs.log_enabled = true;
  std::string zero = "title\nl2\nl3\nl4\n10.0 0.1 10.6\n";
  for (int i = 1; i <= 7; ++i) zero += std::string(i == 6 ? "\n" : "") + (i == 7 ? "   0.0      10.0" : "   1.0      10.0");
  EXPECT_FALSE(z.read(zero + "\n", 10));
  EXPECT_EQ(z.last_box(), "| ! Zero time at     7point !");
  EXPECT_TRUE(z.log.empty());
  Instr r;
  EXPECT_FALSE(r.read("title\nl2\nl3\nl4\n10.2 0.1 10.0\n", 10));
  EXPECT_EQ(r.last_box(), "Curvidex message: " + r.p.readers.data_file_name + "|! THmin <= THmax !");
}

TEST(CurvidexInstrm, Instrm11AsksForRawOrNormalisedData) {
  struct Case {
    bool command_line;
    bool answer_normalised;
    bool confirmed;
    bool asked, read;
    float y1;
  };
  for (const Case c : {Case{false, false, true, true, true, 10.0f}, Case{false, true, true, true, true, 20.0f},
                       Case{false, false, false, true, false, 0.0f}, Case{true, false, true, false, true, 20.0f}}) {
    Instr t;
    bool asked = false;
    t.cb.instrm11_data_type = [&](bool& normalised) {
      asked = true;
      EXPECT_TRUE(normalised);  // preselected
      if (c.confirmed) normalised = c.answer_normalised;
      return c.confirmed;
    };
    t.p.readers.command_line_load = c.command_line;
    EXPECT_EQ(t.read(instrm11, 10), c.read);
    EXPECT_EQ(asked, c.asked);
    if (!c.read) {
      EXPECT_TRUE(t.boxes.empty());  // cancelled: no message
      EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
      continue;
    }
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), c.y1);
    EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), std::sqrt(c.y1));  // raw: √count
  }
}

TEST(CurvidexInstrm, Instrm8CountsThenSigmas) {
  Instr t;
  std::string text = "HRPT title\nline 2\n10.0 0.1 11.9\n";
  char f[16];
  for (int i = 1; i <= 20; ++i) {
    std::snprintf(f, sizeof f, "%8d", 100 * i);
    text += f;
    if (i % 10 == 0) text += "\n";
  }
  for (int i = 1; i <= 20; ++i) {
    std::snprintf(f, sizeof f, "%8d", i == 5 ? 0 : i);
    text += f;
    if (i % 10 == 0) text += "\n";
  }
  ASSERT_TRUE(t.read(text, 8)) << t.last_box();
  ASSERT_EQ(t.n(), 20);
  EXPECT_FLOAT_EQ(t.p.store.Y(20, 1), 2000.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 3.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(5, 1), 1.0f);  // σ 0 -> 1
  EXPECT_NEAR(t.p.store.X(20, 1), 11.9f, 1e-5f);
  EXPECT_EQ(t.p.state.legends.main_title, "HRPT title");
}

// The grid rule (12.03: 42 points), counts then sigmas in free format, a
// count of two points, and short files kept as read.
TEST(CurvidexInstrm, Instrm8GridRuleAndFreeFormat) {
  struct Case {
    std::string range, data;
    int points;
    float y_last, sigma_last;
  };
  const Case cases[] = {{"10.0 0.05 12.03", counts(42, 100) + counts(42, 4), 42, 100.0f, 4.0f},
                        {"10.0 0.1 11.0", "1 2 3 4 5 6 7 8 9 10 11\n0.5, 0.5, 9*2\n", 11, 11.0f, 2.0f},
                        {"10.0 0.5 10.5", "7 8\n3 4\n", 2, 8.0f, 4.0f},
                        // the rest of the counts' last line is not read as sigmas
                        {"10.0 0.5 10.5", "7 8 3 4\n", 2, 8.0f, 1.0f},
                        {"10.0 0.5 11.0", "7 8\n", 3, 0.0f, 1.0f}};
  for (const Case& c : cases) {
    Instr t;
    ASSERT_TRUE(t.read("title\nline 2\n" + c.range + "\n" + c.data, 8)) << c.range << t.last_box();
    ASSERT_EQ(t.n(), c.points) << c.range;
    EXPECT_EQ(t.p.store.Y(c.points, 1), c.y_last) << c.range;
    EXPECT_EQ(t.p.store.sigY(c.points, 1), c.sigma_last) << c.range;
  }
  Instr one;
  EXPECT_FALSE(one.read("title\nline 2\n10 0.5 10\n5\n1\n", 8));
  EXPECT_EQ(one.last_box(), "Curvidex message: " + one.p.readers.data_file_name + "|! Problem with THmin, step & THmax !");
}

TEST(CurvidexInstrm, Instrm14BanksScaledAndNamed) {
  Instr t;
  std::string text = "ISIS normalised\nBANK 1\n";
  for (int i = 0; i < 5; ++i) text += std::to_string(1000 + 10 * i) + " 0.0123 0.0011\n";
  text += "BANK 2\n# a comment line\n";
  for (int i = 0; i < 7; ++i) text += std::to_string(2000 + 10 * i) + " 0.0400 0.0020\n";
  ASSERT_TRUE(t.read(text, 14)) << t.last_box();
  EXPECT_EQ(t.p.state.selection.nb_patterns, 2);
  EXPECT_EQ(t.n(1), 5);
  EXPECT_EQ(t.n(2), 7);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 12.3f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.1f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(7, 2), 2.0f);
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "BANK_1");
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "BANK_2");
  EXPECT_TRUE(t.p.state.x.tof_data);
  EXPECT_EQ(t.p.store.PV_Format(2), 14);
}

// A bank file read after another pattern names every pattern of the plot
// after its index, the one loaded before included.
TEST(CurvidexInstrm, Instrm14NamesEveryPatternAsABank) {
  Instr t;
  ASSERT_TRUE(t.read("HRPT title\nline 2\n10.0 0.1 11.9\n" + counts(20, 100) + counts(20, 10), 8)) << t.last_box();
  ASSERT_EQ(t.p.store.data_file_features(1).short_name, "i.dat");
  std::string text = "ISIS normalised\nBANK 1\n";
  for (int i = 0; i < 5; ++i) text += std::to_string(1000 + 10 * i) + " 0.0123 0.0011\n";
  text += "BANK 2\n";
  for (int i = 0; i < 4; ++i) text += std::to_string(2000 + 10 * i) + " 0.0400 0.0020\n";
  ASSERT_TRUE(t.read(text, 14)) << t.last_box();
  ASSERT_EQ(t.p.state.selection.nb_patterns, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.p.store.data_file_features(i).short_name, "BANK_" + std::to_string(i)) << i;
}

TEST(CurvidexInstrm, Instrm14RalfBinWidths) {
  Instr t;
  // Values x 1000, divided by the bin widths 10 and 20; two bins.
  ASSERT_TRUE(t.read("t\nBANK 1 RALF\n1000 0.01 0.001\n1010 0.01 0.001\n1030 0.01 0.001\n", 14)) << t.last_box();
  ASSERT_EQ(t.n(1), 2);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 0.05f);
}

TEST(CurvidexInstrm, Instrm14WithOneSigmaColumnGetsAColumnPerBank) {
  Instr t(3, 50, false);
  ASSERT_EQ(t.p.store.sigY.extent(2), 1);
  ASSERT_TRUE(t.read("t\nBANK 1\n1000 1 0.001\n1010 1 0.001\nBANK 2\n2000 1 0.003\n2010 1 0.003\n", 14));
  ASSERT_EQ(t.p.store.sigY.extent(2), 3);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 2), 3.0f);
  // The sigma arrays are on from then, for the files read next.
  EXPECT_TRUE(t.s.sigma_arrays);
  EXPECT_EQ(t.p.store.sigma.size(), 3);
  EXPECT_EQ(t.p.store.raw_sigma.size(), 3);
}

// Where a bank ends and what a line is: a bank line has BANK in columns
// 1-4; the first line that is neither a comment, a bank line nor three
// numbers (a blank one too) ends the reading, and what was read stays;
// values and errors are always times 1000, a line of zeros is a point.
TEST(CurvidexInstrm, Instrm14LinesThatEndTheReading) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> points;  // per bank
    float y1, sig1;           // point 1 of bank 1
  };
  const Case cases[] = {
      {"a blank line", "t\nBANK 1\n1000 1 0.1\n1010 2 0.1\n\n1020 3 0.1\nBANK 2\n2000 1 0.1\n", {2}, 1000.0f, 100.0f},
      {"a lower-case bank line", "t\nBANK 1\n1000 1 0.1\nbank 2\n2000 1 0.1\n", {1}, 1000.0f, 100.0f},
      {"an indented bank line", "t\nBANK 1\n1000 1 0.1\n BANK 2\n2000 1 0.1\n", {1}, 1000.0f, 100.0f},
      {"an indented comment line", "t\nBANK 1\n1000 1 0.1\n ! not in column 1\n1010 2 0.1\n", {1}, 1000.0f, 100.0f},
      {"indented data", "t\nBANK 1\n   1000 1 0.1\n\t1010 2 0.1\n", {2}, 1000.0f, 100.0f},
      {"two values only", "t\nBANK 1\n1000 1 0.1\n1010 2\n1020 3 0.1\n", {1}, 1000.0f, 100.0f},
      {"a line of zeros", "t\nBANK 1\n1000 0.5 0\n0 0 0\n1020 1 0.1\n", {3}, 500.0f, 0.0f},
      {"a comment between banks", "t\nBANK 1\n!\n1000 1 0.1\nBANK 2\nBANK 3\n3000 1 0.1\n", {1, 0, 1}, 1000.0f,
       100.0f},
      {"a factor on line 1", "fac_y 2\nBANK 1\n1000 1 0.1\n", {1}, 1000.0f, 100.0f},
  };
  for (const Case& c : cases) {
    Instr t;
    ASSERT_TRUE(t.read(c.text, 14)) << c.what << ": " << t.last_box();
    ASSERT_EQ(t.p.state.selection.nb_patterns, int(c.points.size())) << c.what;
    for (size_t k = 0; k < c.points.size(); ++k) EXPECT_EQ(t.n(int(k) + 1), c.points[k]) << c.what << " bank " << k + 1;
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), c.y1) << c.what;
    EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), c.sig1) << c.what;
  }
}

// The banks that fit the store are kept as they are; the third is not read.
TEST(CurvidexInstrm, Instrm14MoreBanksThanSlotsKeepsTheFirst) {
  Instr t(2);
  ASSERT_TRUE(t.read("t\nBANK 1\n1000 1 0.1\nBANK 2\n2000 2 0.2\n2010 3 0.3\nBANK 3\n3000 4 0.4\n", 14));
  EXPECT_EQ(t.last_box(), "Curvidex warning:|!! Max_Patterns =   2 in Curvidex.set !!");
  ASSERT_EQ(t.p.state.selection.nb_patterns, 2);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 2);
  EXPECT_EQ(t.n(1), 1);
  EXPECT_EQ(t.n(2), 2);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 2), 2000.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 2), 3000.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 2), 300.0f);
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "BANK_2");
}

// Ten 8-column fields of a line.
std::string fields(const std::vector<std::string>& v) {
  std::string l;
  for (const std::string& f : v) l += std::string(8 - std::min<size_t>(8, f.size()), ' ') + f;
  return l + "\n";
}

TEST(CurvidexInstrm, Instrm4BlocksOfCountsAndSigmas) {
  Instr t;
  // 12 points: two blocks; the second block's unused fields are not read.
  std::string text = "10.0 0.1 11.1\n";
  text += fields({"0", "100", "0", "300", "400", "500", "600", "700", "800", "900"});
  text += fields({"12345", "10.", "0", "17.3", "20", "22.4", "24.5", "26.5", "28.3", "30"});
  text += fields({"1000", "1100", "99999", "99999"});
  text += fields({"31.6", "33.2", "1", "1"});
  ASSERT_TRUE(t.read(text, 5)) << t.last_box();
  ASSERT_EQ(t.n(), 12);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 1.0f);        // first count 0: no previous point
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 1), 100.0f);      // a missing count takes the previous one
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1234.5f);  // "   12345" with one implied decimal
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(12, 1), 33.2f);
  EXPECT_FLOAT_EQ(t.p.store.X(12, 1), 11.1f);
  EXPECT_EQ(t.p.store.PV_Format(1), 4);
  // THmin = THmax: one point.
  Instr one;
  ASSERT_TRUE(one.read("10 0.1 10\n" + fields({"5"}) + fields({"2.0"}), 5));
  EXPECT_EQ(one.n(), 1);
  // A short file still reads: the counts it has, their sigmas 1.
  Instr s;
  ASSERT_TRUE(s.read("10.0 0.1 11.1\n" + fields({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), 5))
      << s.last_box();
  EXPECT_EQ(s.n(), 12);
  EXPECT_FLOAT_EQ(s.p.store.Y(10, 1), 10.0f);
  EXPECT_FLOAT_EQ(s.p.store.Y(12, 1), 10.0f);  // missing: the previous point's
  EXPECT_FLOAT_EQ(s.p.store.sigY(1, 1), 1.0f);
  Instr r;
  EXPECT_FALSE(r.read("11 0.1 10\n", 5));
  EXPECT_NE(r.last_box().find("! Problem with THmin, step & THmax !"), std::string::npos);
}

}  // namespace curvidex_instruments_test
