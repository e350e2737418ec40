// propscan: the .sat reader and its refusals, the index bounds against a
// brute-force count, and searches on satellites computed by hand from known
// propagation vectors (commensurate, incommensurate, time of flight).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"
#include "korv_test_programs.h"
#include "propscan_search.h"

namespace propscan {
namespace propscan_test {

// 2theta (degrees) of the lowest satellites |H - k|* of an orthorhombic
// cell, computed here from the metric.
std::vector<float> prop_satellites(double a, double b, double c, const double k[3], double lambda, int count) {
  std::vector<double> v;
  for (int h = -4; h <= 4; ++h)
    for (int kk = -4; kk <= 4; ++kk)
      for (int l = -4; l <= 4; ++l) {
        const double d = std::sqrt(std::pow((h - k[0]) / a, 2) + std::pow((kk - k[1]) / b, 2) + std::pow((l - k[2]) / c, 2));
        if (d <= 0.0 || lambda * d / 2 >= 0.6) continue;
        const double tt = 2.0 * std::asin(lambda * d / 2) * 180.0 / std::numbers::pi;
        bool seen = false;
        for (double x : v) seen = seen || std::abs(x - tt) < 1e-4;
        if (!seen) v.push_back(tt);
      }
  std::sort(v.begin(), v.end());
  std::vector<float> out;
  for (int i = 0; i < count && i < static_cast<int>(v.size()); ++i) out.push_back(static_cast<float>(v[static_cast<size_t>(i)]));
  return out;
}

std::vector<std::string> prop_file(const std::vector<std::string>& head, const std::vector<float>& twotheta) {
  std::vector<std::string> f = head;
  f.push_back("2THETA_LIST " + std::to_string(twotheta.size()));
  for (float t : twotheta) f.push_back("  " + std::to_string(t));
  return f;
}

struct Prop_Run {
  Search_Result r;
  std::string file, screen;
};

Prop_Run prop_search(const Sat_Settings& s) {
  Prop_Run p;
  p.r = Search_Propagation_Vector(
      s, [&p](const std::string& l) { p.file += l + "\n"; }, [&p](const std::string& l) { p.screen += l + "\n"; });
  return p;
}

TEST(PropscanInput, KeywordsAndTheirDefaults) {
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines({"title  Mixed Case", "spgr i 2 3", "CELLS 1 2 3", "CELL 5 5 5 90 90 90", "CWTOL 1.5",
                              "NSOL many", "D_LIST 3", "1.0", "2.0", "3.0"},
                             s, message))
      << message;
  EXPECT_EQ(s.title.substr(0, 12), " MIXED CASE ");
  EXPECT_EQ(s.lattice, 4);
  EXPECT_FLOAT_EQ(s.lambda, 1.5f);
  EXPECT_FLOAT_EQ(s.tolerance, 0.3f);
  EXPECT_EQ(s.nsol, 10);
  // An increasing d list is reversed: d* ends increasing.
  ASSERT_EQ(s.dstar.size(), 3u);
  EXPECT_FLOAT_EQ(s.dstar[0], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s.dstar[2], 1.0f);
  // 2theta of d = 1 at 1.5 A: 2 asin(0.75).
  EXPECT_NEAR(s.display[2], 2.0 * std::asin(0.75) * 180.0 / std::numbers::pi, 1e-3);
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "TOFTOL 5000", "TOF_LIST 2", "2500", "5000"}, s, message)) << message;
  EXPECT_TRUE(s.tof);
  EXPECT_FLOAT_EQ(s.tolerance, 20.0f);
  EXPECT_FLOAT_EQ(s.dstar[0], 1.0f);  // TOF = dtt1 d, reversed to increasing d*
  EXPECT_FLOAT_EQ(s.dstar[1], 2.0f);
  EXPECT_FLOAT_EQ(s.error[1], 20.0f * 5000.0f / (2500.0f * 2500.0f));
}

// Arguments in free format: items separated by blanks or commas, each
// keyword reading the numbers it needs from the front of its line and
// leaving what follows (a comment, a name) unread.
TEST(PropscanInput, FreeFormatItems) {
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5.43 7.66 5.38 90.0 90.0 90.0  ! cell", "CWTOL  2.4500,0.2", "NSOL 5 sols",
                              "2THETA_LIST 2", "12.345  sat1", "20.5, second"},
                             s, message))
      << message;
  EXPECT_FLOAT_EQ(s.cell(2), 7.66f);
  EXPECT_FLOAT_EQ(s.lambda, 2.45f);
  EXPECT_FLOAT_EQ(s.tolerance, 0.2f);
  EXPECT_EQ(s.nsol, 5);
  ASSERT_EQ(s.display.size(), 2u);
  EXPECT_FLOAT_EQ(s.display[0], 12.345f);
  EXPECT_FLOAT_EQ(s.display[1], 20.5f);
  // A list of no observations says so, with its line.
  EXPECT_FALSE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "D_LIST 0"}, s, message));
  EXPECT_EQ(message, " => The list D_LIST holds no observation (line 2)");
}

TEST(PropscanInput, RefusalsNameTheirCause) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  const Case cases[] = {
      {{"CELL 5 5 5 90 90", "D_LIST 1", "1"}, " => Error reading the cell parameters"},
      // no reciprocal cell: an edge of 0, an angle of 0 or 180 degrees, angles
      // that leave no volume (60, 60, 120), an edge beyond the reals
      {{"CELL 5 5 5 0 90 90", "D_LIST 1", "1"}, " => Impossible cell parameters (line 1)"},
      {{"CELL 5 5 5 60 60 120", "D_LIST 1", "1"}, " => Impossible cell parameters (line 1)"},
      {{"CELL 5 5 5 90 90 540", "D_LIST 1", "1"}, " => Impossible cell parameters (line 1)"},
      {{"CELL 5 5 5 90 90 90", "K_RANGE 0 0.5 0 Infinity 0 0.5", "D_LIST 1", "1"},
       " => Error reading the k-vectors range values"},
      {{"TITLE x", "CELL 5 0 5 90 90 90", "D_LIST 1", "1"}, " => Impossible cell parameters (line 2)"},
      {{"CELL 5 5 5 90 180 90", "D_LIST 1", "1"}, " => Impossible cell parameters (line 1)"},
      {{"D_LIST 1", "1"}, " => No unit cell parameters have been provided!"},
      {{"CELL 5 5 5 90 90 90"}, " => No list of satellite peak positions has been provided!"},
      {{"CELL 5 5 5 90 90 90", "D_LIST x"}, " => Error reading the number of observation in D_LIST"},
      {{"CELL 5 5 5 90 90 90", "TOF_LIST 1", "3000"}, " => TOF_LIST needs TOFTOL (dtt1) before it"},
      {{"CELL 5 5 5 90 90 90", "D_LIST 1", "0"}, " => A d-spacing of 0 in D_LIST"},
      {{"CELL 5 5 5 90 90 90", "CWTOL 0 0.2", "D_LIST 1", "1"}, " => Error reading the CWTOL values (line 2)"},
      {{"CELL 5 5 5 90 90 90", "TOFTOL 5000", "TOF_LIST 1", "0"}, " => A time of flight of 0 in TOF_LIST"},
      {{"CELL 5 5 5 90 90 90", "D*_LIST 1", "0"}, " => A position of D*_LIST gives d* = 0"},
      {{"CELL 5 5 5 90 90 90", "CWTOL 2.5", "D_LIST 1", "1.0"}, "beyond 2theta = 180"},
      {{"CELL 5 5 5 90 90 90", "D_LIST 3", "1", "2"}, " => Missing value 3 of D_LIST (the file ends at line 4)"},
      {{"CELL 5 5 5 90 90 90", "D_LIST 81"}, "at most 80"},
      {{"CELL 5 5 5 90 90 90", "K_DIV 0 10 10", "D_LIST 1", "1"}, " => K_DIV of 0 for a k range that is not null"},
      {{"CELL 5 5 5 90 90 90", "HARMONIC", "D_LIST 1", "1"}, " => Error reading the HARMONIC value"},
  };
  for (const Case& c : cases) {
    Sat_Settings s;
    std::string message;
    EXPECT_FALSE(Read_Sat_Lines(c.lines, s, message)) << c.message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  // Values that lead to no fault are read as given: a long cell edge, a
  // wide k range, a tolerance of zero or below, NSOL of 0 or below.
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5 5 3e9 90 90 90", "K_RANGE 0 0.5 0 50000000 0 0.5", "CWTOL 1.5 -0.2", "NSOL 0",
                              "D_LIST 1", "1"},
                             s, message))
      << message;
  EXPECT_EQ(s.cell(3), 3e9f);
  EXPECT_EQ(s.k_box(4), 5e7f);
  EXPECT_EQ(s.tolerance, -0.2f);
  EXPECT_EQ(s.nsol, 0);
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "TOFTOL 5000 0", "NSOL -3", "TOF_LIST 1", "2500"}, s, message))
      << message;
  EXPECT_EQ(s.tolerance, 0.0f);
  EXPECT_EQ(s.nsol, -3);
}

// Angles outside 0 .. 180 degrees form their metric as their cosines give
// it: 200 degrees as 160, -90 as 90, 1e38 as any other angle.  The search
// on such a cell finds what it finds on the cell of the same cosines.
TEST(PropscanInput, AnglesBeyondAHalfTurnFormTheirCell) {
  const struct {
    const char* cell;
    const char* same;  // a cell of the same cosines
  } cases[] = {{"CELL 5 6 7 90 90 200", "CELL 5 6 7 90 90 160"},
               {"CELL 5 6 7 -90 90 90", "CELL 5 6 7 90 90 90"},
               {"CELL 5 6 7 90 -100 90", "CELL 5 6 7 90 100 90"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    Sat_Settings s, t;
    std::string message;
    ASSERT_TRUE(Read_Sat_Lines({c.cell, "K_COMMENSURATE", "D_LIST 2", "3.1", "2.2"}, s, message)) << message;
    ASSERT_TRUE(Read_Sat_Lines({c.same, "K_COMMENSURATE", "D_LIST 2", "3.1", "2.2"}, t, message)) << message;
    const Prop_Run a = prop_search(s), b = prop_search(t);
    EXPECT_GT(b.r.parents, 0);
    EXPECT_EQ(a.r.parents, b.r.parents);
  }
  Sat_Settings s;
  std::string message;
  EXPECT_TRUE(Read_Sat_Lines({"CELL 5 5 5 1e38 90 90", "D_LIST 1", "1"}, s, message)) << message;
}

// A keyword reads the values it needs and no further: what follows them
// (a word beginning with a digit, a sign or a point) is not read.
TEST(PropscanInput, ValuesReadUpToThoseNeeded) {
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5.43 7.66 5.38 90 90 90 1st", "K_RANGE 0 0.5 0 0.25 0 0.5 -x", "D_LIST 2",
                              "2.0 1x", "1.5 .ref"},
                             s, message))
      << message;
  EXPECT_FLOAT_EQ(s.cell(3), 5.38f);
  EXPECT_FLOAT_EQ(s.k_box(4), 0.25f);
  ASSERT_EQ(s.dstar.size(), 2u);
  EXPECT_FLOAT_EQ(s.dstar[0], 0.5f);
  EXPECT_FLOAT_EQ(s.dstar[1], 1.0f / 1.5f);
}

// Negative values are converted as written (no division by zero follows):
// a negative wavelength, dtt1, position or cell edge, and a negative K_DIV.
TEST(PropscanInput, NegativeValuesAreConverted) {
  struct Case {
    std::vector<std::string> lines;
    float dstar;  // d* of the one observation: 2 sin(theta)/lambda, x, x/2pi, 1/x, dtt1/TOF
  };
  const float s10 = std::sin(10.0f * static_cast<float>(std::numbers::pi) / 180.0f);
  const Case cases[] = {
      {{"CELL 5 5 5 90 90 90", "CWTOL -1.5 0.2", "2THETA_LIST 1", "20"}, -2.0f * s10 / 1.5f},
      {{"CELL -5 5 5 90 90 90", "D*_LIST 1", "-0.2"}, -0.2f},
      {{"CELL 5 5 5 90 90 90", "Q_LIST 1", "-1.2566371"}, -0.2f},
      {{"CELL 5 5 5 90 90 90", "D_LIST 1", "-4"}, -0.25f},
      {{"CELL 5 5 5 90 90 90", "TOFTOL -5000", "TOF_LIST 1", "2500"}, -2.0f},
      {{"CELL 5 5 5 90 90 90", "TOFTOL 5000", "TOF_LIST 1", "-2500"}, -2.0f},
  };
  for (const Case& c : cases) {
    Sat_Settings s;
    std::string message;
    ASSERT_TRUE(Read_Sat_Lines(c.lines, s, message)) << c.lines[1] << ": " << message;
    ASSERT_EQ(s.dstar.size(), 1u);
    EXPECT_NEAR(s.dstar[0], c.dstar, 1e-5f) << c.lines[1];
  }
  // A negative wavelength: no satellite can be indexed, so the search ends
  // with its message.
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "CWTOL -1.5 0.2", "K_COMMENSURATE", "2THETA_LIST 1", "20"}, s,
                             message))
      << message;
  const Prop_Run p = prop_search(s);
  EXPECT_NE(p.file.find(" => No solutions found! for commensurate special k-vectors"), std::string::npos) << p.file;
  // A negative cell edge gives a negative bound along it: no parent.
  ASSERT_TRUE(Read_Sat_Lines({"CELL -5 5 5 90 90 90", "K_COMMENSURATE", "D_LIST 1", "10"}, s, message)) << message;
  const Prop_Run e = prop_search(s);
  EXPECT_EQ(e.r.parents, 0) << e.file;
  EXPECT_NE(e.file.find(" => No solutions found! for commensurate special k-vectors"), std::string::npos) << e.file;
  // A negative division count gives an empty grid: (-5 + 1) x 11 x 11 points.
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "K_DIV -5 10 10", "K_RANGE 0 0.5 0 0.5 0 0.5", "D_LIST 1", "10"}, s,
                             message))
      << message;
  EXPECT_EQ(s.divisions(1), -5);
  const Prop_Run q = prop_search(s);
  EXPECT_NE(q.file.find(" =>  Total number of points in the grid :        -484"), std::string::npos) << q.file;
}

// The best R starts at 30 and the list with NSOL entries of R = 30: with a
// tolerance so wide that every accepted R exceeds 30 (R_exp = 349 here),
// no candidate becomes the best, and no special vector is named.
TEST(PropscanSearch, BestStartsAtThirty) {
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "CWTOL 1.0 2.0", "K_COMMENSURATE", "D*_LIST 1", "0.01"}, s, message))
      << message;
  ASSERT_GT(s.R_acc, 100.0f);
  const Prop_Run p = prop_search(s);
  EXPECT_GE(p.r.accepted, 1) << p.file;
  EXPECT_EQ(p.r.best_special, 0);
  EXPECT_EQ(p.file.find("A probable solution"), std::string::npos) << p.file;
  EXPECT_NE(p.file.find(" =>  Best R-factor: 30.0000 %"), std::string::npos) << p.file;
  ASSERT_EQ(p.r.best.size(), 10u);
  for (const Solution& e : p.r.best) EXPECT_EQ(e.R, 30.0f);
}

// Counts and divisions read as reals: accepted up to their limits, refused
// beyond them with the line, however large the number written.
// The counts, NSOL, K_DIV and HARMONIC are integers read in free format: a
// value with a point or an exponent does not read (the count, K_DIV and
// HARMONIC say so; NSOL is then 10).
TEST(PropscanInput, IntegerArgumentsReadAsIntegers) {
  struct Case {
    std::string line;
    const char* message;  // empty: accepted
    int nsol, harmonic, divisions;
  };
  const Case cases[] = {
      {"K_DIV 20.5 20 20", " => Error reading number of divisions of k-vector ranges", 0, 0, 0},
      {"K_DIV 20 20.0 20", " => Error reading number of divisions of k-vector ranges", 0, 0, 0},
      {"K_DIV 20 20 2e1", " => Error reading number of divisions of k-vector ranges", 0, 0, 0},
      {"K_DIV 20 20", " => Error reading number of divisions of k-vector ranges", 0, 0, 0},
      {"K_DIV 20,30,40", "", 10, 0, 20},
      {"HARMONIC 1.5", " => Error reading the HARMONIC value", 0, 0, 0},
      {"HARMONIC 2.", " => Error reading the HARMONIC value", 0, 0, 0},
      {"HARMONIC -2", "", 10, -2, 200},
      {"NSOL 1.5", "", 10, 0, 200},
      {"NSOL 4E0", "", 10, 0, 200},
      {"NSOL 7", "", 7, 0, 200},
      {"2THETA_LIST 1.0", " => Error reading the number of observation in 2THETA_LIST", 0, 0, 0},
      {"D_LIST 1.5", " => Error reading the number of observation in D_LIST", 0, 0, 0},
      {"D_LIST 1e0", " => Error reading the number of observation in D_LIST", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Sat_Settings s;
    std::string message;
    const bool list = c.line.find("_LIST") != std::string::npos;
    std::vector<std::string> lines = {"CELL 5 5 5 90 90 90", c.line};
    if (list) lines.push_back("2.0");
    else lines.insert(lines.end(), {"D_LIST 1", "2.0"});
    const bool ok = Read_Sat_Lines(lines, s, message);
    EXPECT_EQ(ok, std::string(c.message).empty()) << message;
    if (!ok) {
      EXPECT_EQ(message, c.message);
      continue;
    }
    EXPECT_EQ(s.nsol, c.nsol);
    EXPECT_EQ(s.harmonic, c.harmonic);
    EXPECT_EQ(s.divisions(1), c.divisions);
  }
  // Eight observations: the count 8 reads, 8.0 does not.
  Sat_Settings s;
  std::string message;
  std::vector<std::string> lines = {"CELL 5 5 5 90 90 90", "2THETA_LIST 8"};
  for (int i = 1; i <= 8; ++i) lines.push_back(std::to_string(10 + i));
  ASSERT_TRUE(Read_Sat_Lines(lines, s, message)) << message;
  EXPECT_EQ(s.dstar.size(), 8u);
  lines[1] = "2THETA_LIST 8.0";
  EXPECT_FALSE(Read_Sat_Lines(lines, s, message));
  EXPECT_EQ(message, " => Error reading the number of observation in 2THETA_LIST");
}

TEST(PropscanInput, CountsAndDivisionsHaveLimits) {
  struct Case {
    std::string line;
    bool accepted;
    const char* message;
  };
  const std::string top = "2147483520";
  const Case cases[] = {
      {"NSOL 6000", true, ""},
      {"NSOL 6001", false, " => NSOL above 6000 (line 2)"},
      {"NSOL -6001", false, " => NSOL above 6000 (line 2)"},
      // orders and grids of any size an int counts
      {"HARMONIC -99", true, ""},
      {"HARMONIC 100", true, ""},
      {"HARMONIC -2147483647", true, ""},
      {"HARMONIC 2147483647", true, ""},
      {"HARMONIC -2147483648", false, " => A HARMONIC order beyond 2147483647 (line 2)"},
      {"K_DIV 0 0 10000000", true, ""},
      {"K_DIV 0 0 " + top, true, ""},
      {"K_DIV 0 0 2147483646", true, ""},
      {"K_DIV 0 0 2147483647", false, " => A number of divisions in K_DIV out of range: at most 2147483646 (line 2)"},
      {"K_DIV 0 0 -2147483647", false, " => A number of divisions in K_DIV out of range: at most 2147483646 (line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Sat_Settings s;
    std::string message;
    const bool ok = Read_Sat_Lines({"CELL 5 5 5 90 90 90", c.line, "K_RANGE 0 0 0 0 0 1", "D_LIST 1", "1"}, s, message);
    EXPECT_EQ(ok, c.accepted) << message;
    if (!c.accepted) {
      EXPECT_EQ(message, c.message);
    }
  }
  // Observation counts: 80 is the most, a huge count is no overflow.
  for (const char* count : {"81", "2147483647"}) {
    Sat_Settings s;
    std::string message;
    EXPECT_FALSE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", std::string("D_LIST ") + count, "1"}, s, message)) << count;
    EXPECT_EQ(message, " => Too many observations in D_LIST: at most 80 (line 2)") << count;
  }
  // A grid whose count no long long holds is refused.
  {
    Sat_Settings s;
    std::string message;
    EXPECT_FALSE(Read_Sat_Lines({"CELL 5 5 5 90 90 90", "K_RANGE 0 1 0 1 0 1", "K_DIV " + top + " " + top + " " + top,
                                 "D_LIST 1", "1"},
                                s, message));
    EXPECT_EQ(message.rfind(" => K_DIV gives a grid of 2147483521 x 2147483521 x 2147483521 k points: at most "
                            "9000000000000000000 (line 3)",
                            0),
              0u)
        << message;
  }
  // The divisions of a direction without range do not count.
  Sat_Settings s;
  std::string message;
  EXPECT_TRUE(Read_Sat_Lines(
      {"CELL 5 5 5 90 90 90", "K_RANGE 0 1 0 0 0 0", "K_DIV 100 " + top + " " + top, "D_LIST 1", "1"}, s, message))
      << message;
}

TEST(PropscanSearch, BoundsHoldEveryParentThatCanReachTheData) {
  // A monoclinic cell (5 A, beta 120) and a hexagonal one (a 5, c 8): every
  // H whose satellite |H - k|* reaches d*_N for some special vector lies
  // within the bounds (counted here by brute force over a wide box).
  struct Cell {
    float a, b, c, al, be, ga, dmax;
  };
  const Cell cells[] = {{5, 5, 5, 90, 120, 90, 2.0f}, {5, 5, 8, 90, 90, 120, 1.0f}};
  for (const Cell& c : cells) {
    Sat_Settings s;
    std::string message;
    ASSERT_TRUE(Read_Sat_Lines({"CELL " + std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c) + " " +
                                    std::to_string(c.al) + " " + std::to_string(c.be) + " " + std::to_string(c.ga),
                                "K_COMMENSURATE", "D*_LIST 1", std::to_string(c.dmax)},
                               s, message))
        << message;
    const Prop_Run p = prop_search(s);
    const double d2r = std::numbers::pi / 180.0;
    const double ca = std::cos(c.al * d2r), cb = std::cos(c.be * d2r), cg = std::cos(c.ga * d2r);
    const double u = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    const double G11 = (1 - ca * ca) / (c.a * c.a * u), G22 = (1 - cb * cb) / (c.b * c.b * u), G33 = (1 - cg * cg) / (c.c * c.c * u);
    const double G12 = (ca * cb - cg) / (c.a * c.b * u), G13 = (ca * cg - cb) / (c.a * c.c * u), G23 = (cb * cg - ca) / (c.b * c.c * u);
    int need[3] = {0, 0, 0};
    // The longest special vectors (3/2 and 1 along each axis, (1/2, 1/2, 1/2),
    // (2/3, 2/3, 1/3)) reach furthest.
    for (int v : {8, 28, 29, 30, 31, 32, 33, 47})
      for (int h = -24; h <= 24; ++h)
        for (int kk = -24; kk <= 24; ++kk)
          for (int l = -24; l <= 24; ++l) {
            const korv::Vec3f& k = Special_K_Vectors[static_cast<size_t>(v - 1)];
            const double x = h - k(1), y = kk - k(2), z = l - k(3);
            const double q = G11 * x * x + G22 * y * y + G33 * z * z + 2 * (G12 * x * y + G13 * x * z + G23 * y * z);
            if (std::sqrt(std::max(q, 0.0)) > c.dmax + s.error[0]) continue;
            need[0] = std::max(need[0], std::abs(h));
            need[1] = std::max(need[1], std::abs(kk));
            need[2] = std::max(need[2], std::abs(l));
          }
    for (int a = 0; a < 3; ++a) EXPECT_GE(p.r.hkl_max(a + 1), need[a]) << "axis " << a + 1;
  }
}

TEST(PropscanSearch, CommensurateHalfIsTheSecondSpecialVector) {
  const double k[3] = {0.5, 0.0, 0.0};
  const std::vector<float> tt = prop_satellites(5.43, 7.66, 5.38, k, 2.45, 8);
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines(prop_file({"CELL 5.43 7.66 5.38 90 90 90", "CWTOL 2.45 0.05", "K_COMMENSURATE"}, tt), s, message))
      << message;
  const Prop_Run p = prop_search(s);
  EXPECT_EQ(p.r.best_special, 2) << p.screen;
  ASSERT_FALSE(p.r.best.empty());
  EXPECT_FLOAT_EQ(p.r.best[0].k(1), 0.5f);
  EXPECT_LT(p.r.best[0].R, 0.01f);
  EXPECT_NE(p.screen.find("     Solution:       1 k =( 0.5000 0.0000 0.0000)  R-F: "), std::string::npos) << p.screen;
  EXPECT_NE(p.file.find(" => A probable solution is the special kvector ks =(  0.5000  0.0000  0.0000)"), std::string::npos);
  // No grid in commensurate-only mode.
  EXPECT_EQ(p.file.find("Total number of points in the grid"), std::string::npos);
  // Every satellite is indexed by the closest match: its d* within 1e-4.
  ASSERT_EQ(p.r.satellite_dstar.size(), s.dstar.size());
  for (size_t i = 0; i < s.dstar.size(); ++i) EXPECT_NEAR(p.r.satellite_dstar[i], s.dstar[i], 2e-4) << i;
}

TEST(PropscanSearch, IncommensurateVectorWithinAGridStep) {
  const double k[3] = {0.0, 0.137, 0.0};
  const std::vector<float> tt = prop_satellites(5.43, 7.66, 5.38, k, 2.45, 10);
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines(prop_file({"CELL 5.43 7.66 5.38 90 90 90", "CWTOL 2.45 0.15", "K_RANGE 0 0.5 0 0.5 0 0.5",
                                        "K_DIV 10 100 10", "NO-OUTPUT"},
                                       tt),
                             s, message))
      << message;
  const Prop_Run p = prop_search(s);
  ASSERT_FALSE(p.r.best.empty()) << p.file;
  EXPECT_NEAR(p.r.best[0].k(1), 0.0f, 1e-6f);
  EXPECT_NEAR(p.r.best[0].k(2), 0.137f, 0.005f);  // one grid step: 0.5 / 100
  EXPECT_NEAR(p.r.best[0].k(3), 0.0f, 1e-6f);
  EXPECT_EQ(p.r.best_special, 0);
}

// A triclinic cell: the satellites of k = (1/2, 0, 1/2) from gemmi's
// reciprocal metric tensor; the search finds k and indexes every satellite
// at gemmi's d*.
TEST(PropscanSearch, TriclinicMetricAgreesWithGemmi) {
  if (!korv_test_oracle::have_module("gemmi")) GTEST_SKIP() << "gemmi not installed";
  const std::string script =
      "import gemmi, math\n"
      "c = gemmi.UnitCell(5.1, 6.2, 7.3, 80, 95, 105)\n"
      "g = c.reciprocal_metric_tensor()\n"
      "G = [[g.u11, g.u12, g.u13], [g.u12, g.u22, g.u23], [g.u13, g.u23, g.u33]]\n"
      "k = (0.5, 0.0, 0.5)\n"
      "d = set()\n"
      "for h in range(-4, 5):\n"
      "  for kk in range(-4, 5):\n"
      "    for l in range(-4, 5):\n"
      "      v = (h - k[0], kk - k[1], l - k[2])\n"
      "      q = math.sqrt(sum(v[i] * G[i][j] * v[j] for i in range(3) for j in range(3)))\n"
      "      if 0 < q and 2.45 * q / 2 < 0.6: d.add(round(q, 6))\n"
      "for q in sorted(d)[:10]: print(q)\n";
  const std::vector<double> dstar = korv_test_oracle::run_numbers(script, "propscan_metric");
  ASSERT_EQ(dstar.size(), 10u);
  std::vector<float> tt;
  for (double q : dstar) tt.push_back(static_cast<float>(2.0 * std::asin(2.45 * q / 2.0) * 180.0 / std::numbers::pi));
  Sat_Settings s;
  std::string message;
  ASSERT_TRUE(Read_Sat_Lines(prop_file({"CELL 5.1 6.2 7.3 80 95 105", "CWTOL 2.45 0.05", "K_COMMENSURATE"}, tt), s,
                             message))
      << message;
  const Prop_Run p = prop_search(s);
  ASSERT_FALSE(p.r.best.empty()) << p.screen;
  EXPECT_FLOAT_EQ(p.r.best[0].k(1), 0.5f);
  EXPECT_FLOAT_EQ(p.r.best[0].k(2), 0.0f);
  EXPECT_FLOAT_EQ(p.r.best[0].k(3), 0.5f);
  EXPECT_LT(p.r.best[0].R, 0.01f);
  ASSERT_EQ(p.r.satellite_dstar.size(), dstar.size());
  for (size_t i = 0; i < dstar.size(); ++i) EXPECT_NEAR(p.r.satellite_dstar[i], dstar[i], 2e-4) << i;
}

TEST(PropscanProgram, ExampleRunWritesTheReport) {
  korv::test::Scratch_Dir dir("propscan_example");
  std::filesystem::copy_file(std::string(PROPSCAN_EXAMPLES) + "/khalf.sat", dir.path / "khalf.sat");
  const korv::test::Program_Run run = korv::test::run_program(PROPSCAN_EXE, {"khalf"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string kup = korv::test::read_file((dir.path / "khalf.kup").string());
  EXPECT_NE(kup.find(" => A probable solution is the special kvector ks =(  0.5000  0.0000  0.0000)"), std::string::npos)
      << kup;
  EXPECT_NE(kup.find("             CPU-seconds: "), std::string::npos);
  EXPECT_NE(kup.find(" => NO. of observations:    8"), std::string::npos);
  // A missing input: the messages, an empty report, status 1.
  const korv::test::Program_Run missing = korv::test::run_program(PROPSCAN_EXE, {"none.sat"}, dir.path);
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find(" => Warning! ... File: none.sat, not found! \n => Some errors have been found "),
            std::string::npos)
      << missing.output;
  ASSERT_TRUE(std::filesystem::exists(dir.path / "none.kup"));
  EXPECT_EQ(korv::test::read_file((dir.path / "none.kup").string()), "");
}

// The argument names the input: with a dot anywhere it is the file itself
// (a dot in a folder name included), else FILE.sat; the report replaces the
// extension of the file's own name.
TEST(PropscanProgram, ArgumentNamesTheInput) {
  korv::test::Scratch_Dir dir("propscan_arguments");
  std::filesystem::create_directory(dir.path / "d.x");
  const std::string sat = korv::test::read_file(std::string(PROPSCAN_EXAMPLES) + "/khalf.sat");
  const struct {
    const char* arg;
    const char* input;
    const char* report;
  } cases[] = {
      {"sample", "sample.sat", "sample.kup"},
      {"sample.dat", "sample.dat", "sample.kup"},
      {"run.2.sat", "run.2.sat", "run.2.kup"},
      {"d.x/k", "d.x/k", "d.x/k.kup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    korv::test::write_file((dir.path / c.input).string(), sat);
    const korv::test::Program_Run r = korv::test::run_program(PROPSCAN_EXE, {c.arg}, dir.path);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string kup = korv::test::read_file((dir.path / c.report).string());
    EXPECT_NE(kup.find(" => NO. of observations:    8"), std::string::npos) << kup;
    std::filesystem::remove(dir.path / c.input);
  }
}

// Starts refused before anything is written leave the folder byte for
// byte as it was; starts whose input is missing or does not read replace
// the report by an empty one, the rest of the folder as it was.
TEST(PropscanProgram, FailedStartsLeaveAnEmptyReport) {
  korv::test::Scratch_Dir dir("propscan_starts");
  std::filesystem::copy_file(std::string(PROPSCAN_EXAMPLES) + "/khalf.sat", dir.path / "khalf.kup");
  for (const char* f : {"khalf", "--help.kup", "endless.kup"})
    korv::test::write_file((dir.path / f).string(), std::string("an older report: ") + f + "\n");
  std::filesystem::create_symlink("/dev/zero", dir.path / "endless.sat");  // an endless device as the input
  const std::vector<korv::test::Start_Case> cases = {
      {"--help", {"--help"}, 0, "usage: propscan"},
      {"an endless device", {"endless"}, 1,
       "The file endless.sat cannot be read: a device, not a regular file"},
      {"the report as input", {"khalf.kup"}, 1, "khalf.kup is named like the input file: refused, nothing written"},
  };
  korv::test::expect_starts_keep_folder(PROPSCAN_EXE, cases, dir.path);

  korv::test::write_file((dir.path / "empty.sat").string(), "");
  korv::test::write_file((dir.path / "bad.sat").string(), "no keyword here\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* said;
    const char* report;
  } emptied[] = {
      {"no argument", {}, "File: propscan.sat, not found!", "propscan.kup"},
      {"a missing code", {"nosuchjob"}, "File: nosuchjob.sat, not found!", "nosuchjob.kup"},
      {"an empty input", {"empty"}, "The file empty.sat contains nothing", "empty.kup"},
      {"an input that does not read", {"bad.sat"}, "Some errors have been found", "bad.kup"},
  };
  for (const auto& c : emptied) {
    SCOPED_TRACE(c.what);
    korv::test::write_file((dir.path / c.report).string(), "an older report\n");
    std::map<std::string, std::string> before = korv::test::folder_files(dir.path);
    const korv::test::Program_Run r = korv::test::run_program(PROPSCAN_EXE, c.args, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    before[c.report] = "";
    EXPECT_EQ(korv::test::folder_files(dir.path), before);
  }
}

// Inputs that are no regular files (a FIFO, a folder, an endless device):
// refused with their names, the FIFO never opened, nothing written.
TEST(PropscanProgram, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("propscan_not_files");
  korv::test::expect_not_files_refused(PROPSCAN_EXE, dir.path, ".sat",
                                       [](const std::string& name) { return std::vector<std::string>{name}; });
}

// Hostile values in a copy of the example: refused before any search with
// the line, status 1, the input as it was and the report emptied.
TEST(PropscanProgram, HostileValuesAreRefusedWithTheirLine) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* said;
  };
  const Case cases[] = {
      {"a grid whose count overflows", "K_DIV  20 20 20", "K_DIV  2000000000 2000000000 2000000000",
       " => K_DIV gives a grid of 2000000001 x 2000000001 x 2000000001 k points: at most 9000000000000000000 (line 9)"},
      {"divisions whose loop would not end", "K_DIV  20 20 20", "K_DIV  20 2147483647 20",
       " => A number of divisions in K_DIV out of range: at most 2147483646 (line 9)"},
      {"huge NSOL", "K_DIV  20 20 20", "K_DIV  20 20 20\nNSOL 6001", " => NSOL above 6000 (line 10)"},
      {"HARMONIC of no size", "K_DIV  20 20 20", "HARMONIC -2147483648\nK_DIV  20 20 20",
       " => A HARMONIC order beyond 2147483647 (line 9)"},
      {"huge observation count", "2THETA_LIST  8", "2THETA_LIST  81",
       " => Too many observations in 2THETA_LIST: at most 80 (line 10)"},
      // the expected R-factor sum(tol / d*) beyond a float (Infinity was listed)
      {"tolerance of 1e38 degrees", "CWTOL  2.4500 0.05", "CWTOL  2.4500 1e38",
       " => The tolerance is beyond what the observations can be compared with: the expected R-factor is not finite"},
      {"a reflection at 2theta 1e-38", "  48.142", "   1e-38",
       " => The tolerance is beyond what the observations can be compared with: the expected R-factor is not finite"},
  };
  const std::string example = korv::test::read_file(std::string(PROPSCAN_EXAMPLES) + "/khalf.sat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = example;
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    korv::test::Scratch_Dir dir("propscan_hostile");
    korv::test::write_file((dir.path / "khalf.sat").string(), text);
    korv::test::write_file((dir.path / "khalf.kup").string(), "an older report\n");
    const korv::test::Program_Run r = korv::test::run_program(PROPSCAN_EXE, {"khalf"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_EQ(korv::test::read_file((dir.path / "khalf.sat").string()), text);
    EXPECT_EQ(korv::test::read_file((dir.path / "khalf.kup").string()), "");  // replaced at the start
    EXPECT_NE(r.output.find(" => Some errors have been found "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Testing 90 internal k-vectors"), std::string::npos) << r.output;
  }
}

// Copies of the example whose numbers outgrow the report's fields: a 2theta
// tolerance of 1e6 degrees (F8.4) and a wavelength of 0.001 A (d* of
// hundreds of 1/A in F7.4, index limits beyond 999 in I3).  Each such field
// is a field of stars, as the report's layout gives it; the numbers by hand:
// d* = 2 sin(theta) / lambda = 225.56 for 2theta = 12.953 degrees, and the
// limit h >= ceil(a d*max) = ceil(5.43 x 225.56) = 1225.  With a tolerance
// of 128 degrees the fields still hold their numbers: the expected R-factor
// 100 sum t (pi/180) / (2 tan theta_i) over the eight observations.
TEST(PropscanProgram, NumbersWiderThanTheirFieldsAreStars) {
  const std::string example = korv::test::read_file(std::string(PROPSCAN_EXAMPLES) + "/khalf.sat");
  const double pi = std::numbers::pi;
  const double two_theta[] = {12.953, 22.571, 29.441, 34.944, 39.559, 39.650, 43.960, 48.142};
  double r_exp = 0.0;
  for (double tt : two_theta) r_exp += 100.0 * 128.0 * pi / 180.0 / (2.0 * std::tan(tt / 2.0 * pi / 180.0));
  const struct {
    const char* to;
    std::vector<std::string> lines;  // lines of the report, whole
  } cases[] = {
      {"CWTOL  2.4500 1e6", {" => Angular tolerance (degrees 2theta):********"}},
      {"CWTOL  0.001 0.05",
       {"      12.953    *******     0.8671    1", " => Calculated H,K,L(MAX) =*********"}},
      {"CWTOL  2.4500 128", {" => Angular tolerance (degrees 2theta):128.0000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = example;
    const std::string from = "CWTOL  2.4500 0.05";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), c.to);
    korv::test::Scratch_Dir dir("propscan_wide");
    korv::test::write_file((dir.path / "khalf.sat").string(), text);
    const korv::test::Program_Run run = korv::test::run_program(PROPSCAN_EXE, {"khalf"}, dir.path);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string kup = korv::test::read_file((dir.path / "khalf.kup").string());
    for (const std::string& l : c.lines) EXPECT_NE(kup.find("\n" + l + "\n"), std::string::npos) << l << "\n" << kup;
    if (std::string(c.to).ends_with(" 128")) {
      const std::string head = "\n => The expected maximum R-factor for a solution is: ";
      const size_t at = kup.find(head);
      ASSERT_NE(at, std::string::npos) << kup;
      const std::string field = kup.substr(at + head.size(), 10);
      EXPECT_EQ(field.find('*'), std::string::npos) << field;
      EXPECT_NEAR(std::stod(field), r_exp, 0.05) << field;  // single precision in the program
    }
  }
}

// One satellite at d* = 0.001 1/A in a cube of 10 A, special vectors only:
// the nearest position of any vector is 0 (H = 0, k = 0) or at least
// |(1/8, 0, 0)|* = 0.0125, so every candidate has R >= 100 %, and with a
// tolerance of 2 degrees at 1 A (e = 2 x pi/360 x sqrt(4 - 1e-6) = 0.0349)
// they are accepted.  The list of the best stops at the first entry above
// 29 %, so none is shown; no vector has R of 30 or less, so none is the
// probable special solution.
TEST(PropscanProgram, BestListStopsAboveTwentyNinePercent) {
  korv::test::Scratch_Dir dir("propscan_list");
  korv::test::write_file((dir.path / "far.sat").string(),
                         "TITLE one far satellite\nCELL 10 10 10 90 90 90\nCWTOL 1.0 2.0\nK_COMMENSURATE\n"
                         "D*_LIST 1\n0.001\n");
  const korv::test::Program_Run run = korv::test::run_program(PROPSCAN_EXE, {"far"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string kup = korv::test::read_file((dir.path / "far.kup").string());
  const std::string list = "\n       Kx          Ky          Kz         R-factor \n\n"
                           " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:\n";
  EXPECT_NE(kup.find(list), std::string::npos) << kup;
  EXPECT_NE(run.output.find("\n       Kx          Ky          Kz         R-factor \n"), std::string::npos) << run.output;
  EXPECT_EQ(kup.find("A probable solution"), std::string::npos) << kup;
  EXPECT_EQ(run.output.find("A probable solution"), std::string::npos) << run.output;
}

// The report is replaced at the start and each line is appended as it is
// made: a run stopped during a long grid leaves the echo and the special
// vectors tried so far, without the CPU time.  An input given with folders
// that hold dots and blanks puts the report beside it.
TEST(PropscanProgram, ReportsGrowAsTheRunGoes) {
  korv::test::Scratch_Dir dir("propscan_fault");
  std::filesystem::create_directories(dir.path / "my run.v2");
  std::filesystem::copy_file(std::string(PROPSCAN_EXAMPLES) + "/khalf.sat", dir.path / "my run.v2" / "khalf.sat");
  const std::string code = "my run.v2/khalf.sat";
  ASSERT_EQ(korv::test::run_program(PROPSCAN_EXE, {code}, dir.path).status, 0);
  const std::string complete = korv::test::read_file((dir.path / "my run.v2" / "khalf.kup").string());
  ASSERT_NE(complete.find(" => A probable solution"), std::string::npos);
  ASSERT_NE(complete.find("Total CPU-Time"), std::string::npos);
  // The same input with a grid of 8e9 points, stopped after a second.
  std::string text = korv::test::read_file((dir.path / "my run.v2" / "khalf.sat").string());
  text += "\nK_DIV 2000 2000 2000\nK_RANGE 0 1 0 1 0 1\nNO-OUTPUT\n";
  korv::test::write_file((dir.path / "my run.v2" / "khalf.sat").string(), text);
  korv::test::write_file((dir.path / "my run.v2" / "khalf.kup").string(), "an older report\n");
  const korv::test::Program_Run r = korv::test::run_program(PROPSCAN_EXE, {code}, dir.path, {korv::test::time_limit(1)});
  EXPECT_EQ(r.status, 142) << r.output;
  const std::string partial = korv::test::read_file((dir.path / "my run.v2" / "khalf.kup").string());
  EXPECT_EQ(partial.find("an older report"), std::string::npos) << partial;
  EXPECT_NE(partial.find(" => Writing partial results ..."), std::string::npos) << partial;
  EXPECT_NE(partial.find(" => Special k-vector solutions found! "), std::string::npos) << partial;
  EXPECT_EQ(partial.find("Total CPU-Time"), std::string::npos) << partial;
  for (const auto& file : korv::test::folder_files(dir.path))
    EXPECT_EQ(file.first.rfind("my run.v2/", 0), 0u) << file.first;  // nothing beside the folder
}

}  // namespace propscan_test
}  // namespace propscan
