// The dispatch and shared steps of the data readers, and the step-scan
// layouts of fixed or free columns (Ins 0 to 8 and 11).  Expected values are
// hand calculations from the files the tests write.
#include "refine_data_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "refine_data_test_job.h"

namespace refine_data_input_test {

using namespace refine;
using namespace refine::test;

// n values a, a+1, ... written per_line a line.
std::string values(int n, int per_line, float a = 1.0f) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", a + static_cast<float>(i));
    s += b;
    s += (i + 1) % per_line == 0 || i + 1 == n ? "\n" : " ";
  }
  return s;
}

// Fields of fixed width w: "%*g" for each value, per_line a line.
std::string fixed(const std::vector<float>& v, int w, int per_line) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%*.*f", w, 1, v[i]);
    s += b;
    if ((i + 1) % per_line == 0 || i + 1 == v.size()) s += "\n";
  }
  return s;
}

// A BANK line: bank and points in columns 5-41, first x and step in 47-90.
std::string bank_line(int bank, int npts, float x0, float step) {
  char b[128];
  std::snprintf(b, sizeof b, "BANK%-37s%5s%-44s\n", (" " + std::to_string(bank) + " " + std::to_string(npts)).c_str(), "",
                (std::to_string(x0) + " " + std::to_string(step)).c_str());
  return b;
}

// ---- Ins 0 -----------------------------------------------------------------

struct Header_Case {
  const char* header;
  int npts;
  float thmin, step, thmax, tsamp;
};

TEST(FreeFormat, HeaderLinesGiveRangeAndTemperature) {
  // (100 - 10)/0.05 + 1 = 1801 points; Tsamp starts at 7 to see it unchanged.
  const Header_Case cases[] = {
      {"10.0 0.05 100.0 TSAMP 295.5", 1801, 10.0f, 0.05f, 100.0f, 295.5f},
      {"10.0,0.05,100.0", 1801, 10.0f, 0.05f, 100.0f, 7.0f},
      {"10.0 0.05 100.0 TSAMP warm", 1801, 10.0f, 0.05f, 100.0f, 0.0f},
      {"5 0.5 7", 5, 5.0f, 0.5f, 7.0f, 7.0f},
  };
  for (const Header_Case& c : cases) {
    SCOPED_TRACE(c.header);
    Data_Job job;
    Refine_Pattern_Type& pat =
        Data_Job::file(1, "free", ".dat", "! comment\n!second\n# third\n" + std::string(c.header) + "\n" + values(c.npts, 6), 0);
    pat.Tsamp = 7.0f;
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(pat.Thmin, c.thmin);
    EXPECT_FLOAT_EQ(pat.Step, c.step);
    EXPECT_FLOAT_EQ(pat.Thmax, c.thmax);
    EXPECT_FLOAT_EQ(pat.Tsamp, c.tsamp);
    for (int i : {1, 2, c.npts}) {
      EXPECT_FLOAT_EQ(Y(i), static_cast<float>(i));
      EXPECT_FLOAT_EQ(VAR(i), static_cast<float>(i));
      EXPECT_FLOAT_EQ(TXV(i), c.thmin + static_cast<float>(i - 1) * c.step);
    }
    EXPECT_EQ(pat.Const_Step, 1);
    EXPECT_FLOAT_EQ(pat.Ymax, static_cast<float>(c.npts));
  }
}

TEST(FreeFormat, LinesOfAnyLengthAndTheVariants) {
  struct Case {
    const char* what;
    const char* ext;
    std::string text;
    int npts;
    float thmin, step;
    int bank;
  };
  const Case cases[] = {
      {"one per line", ".dat", "1 1 4\n" + values(4, 1), 4, 1.0f, 1.0f, 1},
      {"title line first", ".dat", "My sample at room temperature\n1 1 4\n" + values(4, 3), 4, 1.0f, 1.0f, 1},
      // BANK: columns 5-41 bank and points, 47-90 first x and step.
      {"bank", ".dat", bank_line(3, 4, 2.0f, 0.5f) + values(4, 4), 4, 2.0f, 0.5f, 3},
      {"mdi", ".mdi", "title\n 20.0 0.25                      21.0 5\n" + values(5, 5), 5, 20.0f, 0.25f, 1},
      {"MDI capitals", ".MDI", "title\n 20.0 0.25                      21.0 5\n" + values(5, 5), 5, 20.0f, 0.25f, 1},
      {"bank wins in mdi", ".mdi", bank_line(2, 3, 4.0f, 1.0f) + values(3, 3), 3, 4.0f, 1.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Bank_Number = 1;
    Refine_Pattern_Type& pat = Data_Job::file(1, "variant", c.ext, c.text, 0);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(pat.Thmin, c.thmin);
    EXPECT_FLOAT_EQ(pat.Step, c.step);
    EXPECT_FLOAT_EQ(pat.Thmax, c.thmin + static_cast<float>(c.npts - 1) * c.step);
    EXPECT_EQ(Bank_Number, c.bank);
    EXPECT_FLOAT_EQ(Y(c.npts), static_cast<float>(c.npts));
  }
}

TEST(FreeFormat, FailuresStopTheRun) {
  const std::string msg = "Error on Intensity file, check your instr parameter!";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"eight bad lines", std::string("a\nb\nc\nd\ne\nf\ng\nh\n1 1 3\n1 2 3\n"), msg},
      {"seven bad lines pass", std::string("a\nb\nc\nd\ne\nf\ng\n1 1 3\n1 2 3\n"), ""},
      {"only the header", std::string("1 1 3\n"), msg},
      {"a bad intensity", std::string("1 1 3\n1 x 3\n"), msg},
      {"empty file", std::string(""), "End of file *.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Data_Job::file(1, "bad", ".dat", c.text, 0);
    EXPECT_EQ(stop_text(1), c.message);
    EXPECT_FALSE(Keep_Data_Open);
    EXPECT_FALSE(korv::io::unit_connected(4));
  }
}

// ---- Dispatch and shared steps ---------------------------------------------

TEST(DataDispatch, InstrumentCodeOutsideTheTableStops) {
  Data_Job job;
  Data_Job::file(1, "any", ".dat", "1 1 2\n1 2\n", 15);
  EXPECT_EQ(stop_text(1), "Invalid INSTR parameter");
}

// The stop box shows the layout's own message first; the data file (and the
// line read last) is named after it, on the screen and in the listing.
TEST(DataDispatch, TheFileIsNamedAfterTheStopMessage) {
  struct Case {
    const char* what;
    std::string text;
    int ins;
    std::string box;
    std::string named;  // after the file's name
  } cases[] = {
      {"instrument code 15", "1 1 2\n1 2\n", 15, " Invalid INSTR parameter ", ""},
      {"too many points", "1 1 30\n" + values(30, 7), 0, " Too many points ", ""},
      {"a GSAS bank of fewer channels", "t\nBANK 1 20 2 CONST 1000.0 2.0 0 0\n" + fixed(std::vector<float>(10, 5.0f), 8, 10),
       12, " => The data file ends after 10 of the 20 points it promises", "  line: 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, 20);
    std::vector<std::string>& shown = job.screen;
    Installed_Services.Stop_Warning_Box = [&shown](std::string_view t, int) { shown.push_back("BOX" + std::string(t)); };
    Data_Job::file(1, "named", ".dat", c.text, c.ins);
    stop_text(1);
    Installed_Services.Stop_Warning_Box = nullptr;
    const std::string named = " => Data file: " + Data_Job::local("named") + ".dat" + c.named;
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "BOX" + c.box);
    EXPECT_EQ(shown.back(), named);
    const std::string l = Data_Job::listing();
    EXPECT_EQ(l.substr(l.size() - named.size() - 1), named + "\n");
  }
}

TEST(DataDispatch, MissingFileShowsTheOpeningMessage) {
  Data_Job job;
  Data_Job::use(1, "no_such_data_file", "", 0);
  const std::string m = stop_text(1);
  EXPECT_TRUE(contains(m, "Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=")) << m;
}

TEST(DataDispatch, PointCountAtTheLimitPassesOneMoreStops) {
  // MaxPOINT 20: 20 points pass, 21 stop, for every layout that knows its
  // count (or its lines) before storing.  X, Y, sigma files and the banks of
  // time-of-flight files read their first MaxPOINT point lines instead
  // (XySigma.ReadsAtMostMaxPointLines, TofBanks.ReadsAtMostMaxPointLines).
  struct Case {
    int ins;
    const char* ext;
    std::string (*text)(int n);
  };
  const Case cases[] = {
      {0, ".dat", [](int n) { return "1 1 " + std::to_string(n) + "\n" + values(n, 7); }},
      {1, ".dat", [](int n) { return "1 1 " + std::to_string(n) + "\n" + fixed(std::vector<float>(n, 5.0f), 8, 10); }},
      {4, ".dat", [](int n) {
         std::string s = "1 1 " + std::to_string(n) + "\n";
         for (int g = 0; g < n / 10 + 1; ++g) s += fixed(std::vector<float>(10, 5.0f), 8, 10) + fixed(std::vector<float>(10, 2.0f), 8, 10);
         return s;
       }},
      {8, ".dat", [](int n) {
         return "t\nt\n1 1 " + std::to_string(n) + "\n" + fixed(std::vector<float>(n, 5.0f), 8, 10) +
                fixed(std::vector<float>(n, 2.0f), 8, 10);
       }},
      {11, ".dat", [](int n) {
         std::string s = "t\nc\nc\nc\n1 1 " + std::to_string(n) + "\n";
         for (int i = 0; i < n; ++i) s += std::string("     1        10") + ((i + 1) % 5 == 0 || i + 1 == n ? "\n" : "");
         return s;
       }},
      {12, ".dat", [](int n) {
         return "title\nBANK 1 " + std::to_string(n) + " 3 CONST 100 10 0 0 STD\n" + fixed(std::vector<float>(n, 5.0f), 8, 10);
       }},
      {9, ".uxd", [](int n) {
         return "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=" + std::to_string(n) + "\n_COUNTS\n" + values(n, 8);
       }},
      {5, ".dat", [](int n) {
         return "h\nh\nh\n" + std::to_string(n) + " 295 300 0 0 0\n1 1 " + std::to_string(n) + "\n" + values(n, 10);
       }},
      {7, ".dat", [](int n) {
         std::string s = std::to_string(n);
         s = std::string(5 - s.size(), ' ') + s + "  295 title\n";
         for (int i = 1; i <= n; ++i) {
           char b[32];
           std::snprintf(b, sizeof b, "%7.2f %8.1f %5.1f", 10.0 + 0.1 * i, 50.0, 7.0);
           s += b;
           if (i % 5 == 0 || i == n) s += "\n";
         }
         return s;
       }},
      {13, ".xrdml", [](int n) {
         std::string s = "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
                         "<endPosition>20</endPosition>\n<intensities unit=\"counts\">";
         for (int i = 0; i < n; ++i) s += " 7";
         return s + "</intensities>\n";
       }},
      {13, ".csv", [](int n) {
         std::string s = "No. of points," + std::to_string(n) + "\n[Scan points]\nAngle,Intensity\n";
         for (int i = 1; i <= n; ++i) s += std::to_string(10 + i) + ",5\n";
         return s;
       }},
  };
  for (const Case& c : cases) {
    for (int n : {20, 21}) {
      SCOPED_TRACE("Ins " + std::to_string(c.ins) + " with " + std::to_string(n) + " points");
      Data_Job job(1, 20);
      Refine_Pattern_Type& pat = Data_Job::file(1, "count", c.ext, c.text(n), c.ins);
      const std::string m = stop_text(1);
      if (n == 20) {
        EXPECT_EQ(m, "");
        EXPECT_EQ(pat.NPTS, 20);
      } else {
        EXPECT_EQ(m, "Too many points");
        EXPECT_TRUE(contains(Data_Job::listing(), " => Program can handle   20 points, ")) << Data_Job::listing();
      }
    }
  }
}

// MaxPOINT is a ceiling: the point arrays start at most at the standard
// 70000 points and grow as the points are read, keeping every value.
TEST(DataDispatch, PointArraysGrowWithTheDataUpToTheCeiling) {
  constexpr int n = 90001;
  struct Case {
    int ins;
    const char* ext;
    std::string text;
  };
  // the STD layout: ten fields of a 2-column flag and a 6-column count a line
  std::string std_counts;
  for (int i = 1; i <= n; ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", i);
    std_counts += b;
    if (i % 10 == 0 || i == n) std_counts += "\n";
  }
  std::string xy = "c\nc\nc\nc\nc\nc\n";
  for (int i = 1; i <= n; ++i) xy += std::to_string(10 + i) + " " + std::to_string(i) + " 2\n";
  const Case cases[] = {
      {0, ".dat", "1 1 " + std::to_string(n) + "\n" + values(n, 7)},
      {10, ".dat", xy},
      {12, ".dat", "title\nBANK 1 " + std::to_string(n) + " 9001 CONST 100 10 0 0 STD\n" + std_counts},
      {9, ".uxd", "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=" + std::to_string(n) + "\n_COUNTS\n" + values(n, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Ins " + std::to_string(c.ins));
    Data_Job job(2, 200000);
    EXPECT_EQ(Run_Point_Capacity(), 70000);
    Y(5, 2) = 42.0f;  // the other pattern's values are kept too
    VAR(70000, 2) = 3.0f;
    Refine_Pattern_Type& pat = Data_Job::file(1, "grown", c.ext, c.text, c.ins);
    ASSERT_EQ(stop_text(1), "");
    EXPECT_EQ(pat.NPTS, n);
    EXPECT_GE(Run_Point_Capacity(), n);
    EXPECT_LE(Run_Point_Capacity(), 200000);
    for (int i : {1, 70000, 70001, n}) {
      EXPECT_FLOAT_EQ(Y(i), static_cast<float>(i)) << i;
      if (c.ins != 12) {  // the STD layout gives its own flags
        EXPECT_EQ(IWW(i), 1) << i;
      }
    }
    EXPECT_GT(TXV(n), TXV(1));
    EXPECT_EQ(Y(5, 2), 42.0f);
    EXPECT_EQ(VAR(70000, 2), 3.0f);
  }
  // a small pattern under a huge ceiling holds no more than the standard size
  Data_Job job(1, 20000000);
  Data_Job::file(1, "small", ".dat", "1 1 20\n" + values(20, 7), 0);
  ASSERT_EQ(stop_text(1), "");
  EXPECT_EQ(Run_Point_Capacity(), 70000);
  // The approximate memory counts the ceiling's points all the same: 32
  // bytes a point (TXV, Y, YC, BK, KR, IWW and both VAR columns), and 1729
  // for 4 parameters, overlaps and reflections (69 x 4 + 4 x 16 + 12 x 4 +
  // 4 x 16 + 40 x 4 for the parameter and overlap rows, (165 + 108) x 4 + 25
  // for the reflection rows and WGHT).
  EXPECT_EQ(Allocated_Bytes, Fixed_Array_Bytes + 1729 + 32LL * 20000000);
  EXPECT_FALSE(Reserve_Run_Points(20000001));  // above the ceiling: refused, nothing changed
  EXPECT_EQ(Run_Point_Capacity(), 70000);
}

TEST(DataDispatch, PointCountMessageOnScreenAndListing) {
  Data_Job job(1, 30);
  Data_Job::file(1, "many", ".dat", "1 1 31\n" + values(31, 10), 0);
  EXPECT_EQ(stop_text(1), "Too many points");
  EXPECT_TRUE(contains(Data_Job::listing(), " => Program can handle   30 points, \n                         31 points were input"));
  // the count on the screen, then the data file named
  ASSERT_GE(job.screen.size(), 2u);
  EXPECT_TRUE(contains(job.screen[job.screen.size() - 2], "Program can handle   30 points,    31 points were input"));
  EXPECT_TRUE(contains(job.screen.back(), " => Data file: ")) << job.screen.back();
  EXPECT_TRUE(contains(job.screen.back(), "many.dat")) << job.screen.back();
}

struct Thin_Case {
  int ste, npts, kept;
};

TEST(DataClosing, ThinningKeepsEverySteThPoint) {
  const Thin_Case cases[] = {{3, 10, 3}, {3, 2, 0}, {2, 7, 3}, {1, 5, 5}};
  for (const Thin_Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ste) + " on " + std::to_string(c.npts));
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "thin", ".dat", "10 0.5 " + std::to_string(10 + 0.5 * (c.npts - 1)) + "\n" +
                                                                     values(c.npts, 5, 100.0f), 0);
    pat.Ste = c.ste;
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.kept);
    const float step = c.ste > 1 ? 0.5f * static_cast<float>(c.ste) : 0.5f;
    EXPECT_FLOAT_EQ(pat.Step, step);
    if (c.ste > 1) {
      EXPECT_FLOAT_EQ(pat.Thmax, 10.0f + static_cast<float>(c.kept - 1) * step);
    }
    for (int k = 1; k <= c.kept; ++k) {
      const int old = 1 + c.ste * (k - 1);  // old point kept at k
      EXPECT_FLOAT_EQ(Y(k), 99.0f + static_cast<float>(old));
      EXPECT_FLOAT_EQ(TXV(k), 10.0f + 0.5f * static_cast<float>(old - 1));
    }
    // The largest intensity is taken over the whole column: the dropped
    // points beyond the kept ones still hold their values, the last of
    // them 99 + NPTS the largest.
    EXPECT_FLOAT_EQ(pat.Ymax, 99.0f + static_cast<float>(c.npts));
  }
}

// Ymax is the largest value of the pattern's Y column over its whole
// length, also the entries beyond NPTS; a column of negative values only
// gives the largest of them.
TEST(DataClosing, LargestIntensityIsTakenOverTheWholeColumn) {
  struct Case {
    const char* what;
    float beyond;  // every entry beyond the three points
    const char* points;
    float ymax;
  } cases[] = {{"entry beyond the points", 1.0e6f, "4 9 2", 1.0e6f},
               {"points above the rest", 0.0f, "4 9 2", 9.0f},
               {"negative column", -5.0f, "-4 -9 -2", -2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, 50);
    for (int i = 4; i <= Run_Point_Capacity(); ++i) Y(i) = c.beyond;
    Refine_Pattern_Type& pat = Data_Job::file(1, "ymax", ".dat", "1 1 3\n" + std::string(c.points) + "\n", 0);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, 3);
    EXPECT_FLOAT_EQ(pat.Ymax, c.ymax);
  }
  // A negative column that fills the arrays as they are (70000 points),
  // of a job that allows more: the entries up to MaxPOINT are 0.
  for (const int max_point : {70000, 70001}) {
    SCOPED_TRACE(max_point);
    Data_Job job(1, max_point);
    std::string text = "1 1 70000\n";
    for (int i = 0; i < 7000; ++i) text += "-5 -5 -5 -5 -5 -5 -5 -5 -5 -4\n";
    Refine_Pattern_Type& pat = Data_Job::file(1, "ymax", ".dat", text, 0);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, 70000);
    EXPECT_FLOAT_EQ(pat.Ymax, max_point > 70000 ? 0.0f : -4.0f);
  }
}

TEST(DataClosing, ExtrapolatedXAtTheLimitAndForFewPoints) {
  struct Case {
    int npts;
    float next;  // TXV(NPTS + 1)
  } cases[] = {{20, 30.0f}, {2, 12.0f}, {1, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npts);
    Data_Job job(1, 20);
    Refine_Pattern_Type& pat = Data_Job::file(1, "extra", ".dat", "10 1 " + std::to_string(9 + c.npts) + "\n" + values(c.npts, 5), 0);
    Read_Intensity_Data(1);
    ASSERT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(TXV(c.npts + 1), c.next);
    EXPECT_FLOAT_EQ(Run_Arrays.YC(1, 1), 0.0f);
  }
}

TEST(DataClosing, DattRecordOnlyWithRpa) {
  for (int rpa : {0, 1}) {
    Data_Job job;
    Job.Options.Rpa = rpa;
    Bank_Number = 1;
    Refine_Pattern_Type& pat = Data_Job::file(1, "datt", ".dat", "1 1 2 TSAMP 12.5\n3 4\n", 0);
    pat.Numor = 77;
    Read_Intensity_Data(1);
    char expect[64];
    std::snprintf(expect, sizeof expect, "DATT %8d%4d%12.2f\n", 77, 1, 12.5);
    EXPECT_EQ(Data_Job::rpa(), rpa ? std::string(expect) : std::string());
  }
}

TEST(DataKeepOpen, TwoPatternsOnOneFileReadInSequence) {
  Data_Job job(2);
  const std::string text = bank_line(1, 3, 1.0f, 1.0f) + "5 6 7\n" +
                           bank_line(2, 2, 8.0f, 2.0f) + "8 9\n";
  Refine_Pattern_Type& a = Data_Job::file(1, "banks", ".dat", text, 0);
  Refine_Pattern_Type& b = Data_Job::use(2, "banks", ".dat", 0);
  Read_Intensity_Data(1);
  EXPECT_TRUE(Keep_Data_Open);
  EXPECT_TRUE(korv::io::unit_connected(4));
  korv::test::write_file(Data_Job::local("banks") + ".dat", "garbage that must not be read\n");  // the open file is read on
  Read_Intensity_Data(2);
  EXPECT_FALSE(Keep_Data_Open);
  EXPECT_FALSE(korv::io::unit_connected(4));
  EXPECT_EQ(a.NPTS, 3);
  EXPECT_EQ(b.NPTS, 2);
  EXPECT_FLOAT_EQ(Y(3, 1), 7.0f);
  EXPECT_FLOAT_EQ(Y(2, 2), 9.0f);
  EXPECT_FLOAT_EQ(TXV(2, 2), 10.0f);
  EXPECT_EQ(Bank_Number, 2);
}

TEST(DataKeepOpen, TwoFilesOpenAndCloseEach) {
  Data_Job job(2);
  Refine_Pattern_Type& a = Data_Job::file(1, "first", ".dat", "1 1 2\n1 2\n", 0);
  Refine_Pattern_Type& b = Data_Job::file(2, "second", ".dat", "5 1 7\n3 4 5\n", 0);
  Read_Intensity_Data(1);
  EXPECT_FALSE(Keep_Data_Open);
  EXPECT_FALSE(korv::io::unit_connected(4));
  Read_Intensity_Data(2);
  EXPECT_FALSE(Keep_Data_Open);
  EXPECT_EQ(a.NPTS, 2);
  EXPECT_EQ(b.NPTS, 3);
  EXPECT_FLOAT_EQ(TXV(3, 2), 7.0f);
}

// ---- Ins 1, 3, 6 -----------------------------------------------------------

// One (I2,F6.0) pair.
std::string pair8(int n, float c) {
  char b[16];
  std::snprintf(b, sizeof b, "%2d%6.0f", n, c);
  return b;
}
std::string pair10(int n, float c) {
  char b[16];
  std::snprintf(b, sizeof b, "%2d%8.0f", n, c);
  return b;
}

TEST(CounterSteps, Layout1PairsAndWeights) {
  Data_Job job;
  // Range 10, 0.1, 12 (over two lines): 21 points on three lines.
  std::string s = "10 0.1\n12\n";
  for (int i = 1; i <= 21; ++i) {
    const int n = i == 1 ? 0 : (i == 2 ? 4 : 1);
    const float c = i == 1 ? 250.0f : (i == 2 ? 100.0f : (i == 3 ? 0.0f : 10.0f * i));
    s += pair8(n, c);
    if (i % 10 == 0 || i == 21) s += "\n";
  }
  Refine_Pattern_Type& pat = Data_Job::file(1, "l1", ".dat", s, 1);
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 21);
  EXPECT_EQ(IWW(1), 1);
  EXPECT_FLOAT_EQ(VAR(1), 250.0f);
  EXPECT_FLOAT_EQ(VAR(2), 25.0f);
  EXPECT_FLOAT_EQ(Y(3), 1.0f);
  EXPECT_FLOAT_EQ(VAR(3), 1.0f);
  EXPECT_FLOAT_EQ(Y(21), 210.0f);
  EXPECT_FLOAT_EQ(TXV(21), 12.0f);
}

std::string layout3(int npts, int lines) {
  std::string s = "    2\n" + std::string(" ") + "first-eighteen-chr" + "tenchars10" + "My title\n";
  s += "  3 4711\n";
  // (F13.0,F9.0,1X,10(F8.3,1X)): 3rd = Thmin 5.0, 9th = step 0.1, 12th = Tsamp 290.5
  char b[256];
  std::snprintf(b, sizeof b, "%13.0f%9.0f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f \n", 1.0, 2.0, 5.0, 1.0, 2.0,
                3.0, 4.0, 5.0, 0.1, 6.0, 7.0, 290.5);
  s += b;
  std::snprintf(b, sizeof b, "%4d scan text\n", npts);
  s += b;
  for (int l = 0; l < lines; ++l) {
    for (int k = 1; k <= 10; ++k) s += pair10(2, static_cast<float>(10 * l + k));
    s += "\n";
  }
  s += "         9\n";
  return s;
}

TEST(CounterSteps, Layout3ReadsNintOfATenthOfThePointsLines) {
  // NINT(NPTS/10) data lines: 105 points 11 lines (NINT of 10.5), 101
  // points 10 lines, the 101st point then has no line and reads as a count
  // of 0 (1.0, variance 1.0); the line after the data is the bank line.
  struct Case {
    int npts, lines;
    float last_y, last_var;
  };
  for (const Case& c : {Case{105, 11, 105.0f, 52.5f}, Case{101, 10, 1.0f, 1.0f}, Case{100, 10, 100.0f, 50.0f}}) {
    SCOPED_TRACE(c.npts);
    Data_Job job;
    Job.Options.Rpa = 1;
    Refine_Pattern_Type& pat = Data_Job::file(1, "l3", ".dat", layout3(c.npts, c.lines), 3);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_EQ(pat.Numor, 4711);
    EXPECT_FLOAT_EQ(pat.Thmin, 5.0f);
    EXPECT_FLOAT_EQ(pat.Step, 0.1f);
    EXPECT_FLOAT_EQ(pat.Tsamp, 290.5f);
    EXPECT_EQ(Bank_Number, 9);
    EXPECT_FLOAT_EQ(Y(100), 100.0f);
    EXPECT_FLOAT_EQ(Y(c.npts), c.last_y);
    EXPECT_FLOAT_EQ(VAR(c.npts), c.last_var);
    EXPECT_TRUE(contains(Data_Job::listing(), " => Number of data lines: " + std::string(c.lines >= 100 ? "" : "   ") +
                                                  std::to_string(c.lines)));
    EXPECT_TRUE(contains(Data_Job::rpa(), "DATT     4711   1      290.50   6.000   7.000   1.000   2.000   3.000   4.000   5.000 scan text"))
        << Data_Job::rpa();
  }
}

// The texts of the heading, read into fields of 18, 10 and 132 characters
// ((1X,A18,A10,A)), are echoed left-adjusted in (A18,1X,A10,1X,A72); the
// text of the count line (I4,A) is a field of 132 characters too, written
// whole into the DATT record.
TEST(CounterSteps, Layout3EchoesItsTextsInTheirFields) {
  struct Case {
    std::string line2;
    std::string echo;
  } cases[] = {
      {" first-eighteen-chrtenchars10My title", "first-eighteen-chr tenchars10 My title" + std::string(64, ' ')},
      {" short", "short" + std::string(13, ' ') + " " + std::string(10, ' ') + " " + std::string(72, ' ')},
      {" ABCDEFGHIJKLMNOPQRabcdefghij" + std::string(80, 'x'),
       "ABCDEFGHIJKLMNOPQR abcdefghij " + std::string(72, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line2);
    Data_Job job;
    Job.Options.Rpa = 1;
    std::string s = layout3(20, 2);
    const std::size_t a = s.find('\n') + 1, b = s.find('\n', a);
    s.replace(a, b - a, c.line2);
    Data_Job::file(1, "l3", ".dat", s, 3);
    Read_Intensity_Data(1);
    EXPECT_TRUE(contains(Data_Job::listing(), "\n" + c.echo + "\n")) << Data_Job::listing();
    const std::string datt = "DATT     4711   1      290.50   6.000   7.000   1.000   2.000   3.000   4.000   5.000";
    EXPECT_EQ(Data_Job::rpa(), datt + " scan text" + std::string(132 - 10, ' ') + "\n");
  }
}

std::string layout6(const char* monitors, int data_lines, int end_line) {
  std::string s = "Title TSAMP 15.5\n                   0.100\n  10.000\n" + std::string(monitors) + "\n";
  for (int l = 1; l <= data_lines; ++l) {
    for (int k = 1; k <= 10; ++k) s += pair8(2, l == end_line && k == 1 ? -1000.0f : 100.0f);
    s += "\n";
  }
  return s;
}

TEST(CounterSteps, Layout6MonitorsAndEndMark) {
  struct Case {
    const char* monitors;
    int lines, end;
    int npts;
    float factor;
  } cases[] = {
      {"       0    5000", 8, 6, 40, 1.0f},
      {"    2000    1000", 8, 6, 40, 0.5f},
      // No end mark: NINT(18/0.1) = 180 lines would be read; the file has 180.
      {"    1000    1000", 180, 0, 1790, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monitors);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "l6", ".dat", layout6(c.monitors, c.lines, c.end), 6);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(pat.Var_Factor, c.factor);
    EXPECT_FLOAT_EQ(pat.Tsamp, 15.5f);
    EXPECT_FLOAT_EQ(VAR(1), c.factor * 100.0f / 2.0f);
    EXPECT_FLOAT_EQ(pat.Thmax, 10.0f + static_cast<float>(c.npts - 1) * 0.1f);
  }
  Data_Job job;
  Data_Job::file(1, "l6", ".dat", layout6("       0    5000", 8, 6), 6);
  Read_Intensity_Data(1);
  EXPECT_TRUE(contains(Data_Job::listing(), "   -> Monitors:    5000.   5000."));
}

// ---- Ins 2 -----------------------------------------------------------------

TEST(Fixed400, CellsAngleAndRunNumber) {
  Data_Job job;
  std::string s = "01-JAN-90\nTitle\n125000 4711\ntext a\ntext b\n";
  for (int l = 1; l <= 40; ++l) {
    char b[16];
    std::snprintf(b, sizeof b, "%7.3f", l == 1 ? 5.0 : 0.0);
    s += b;
    for (int k = 1; k <= 10; ++k) {
      const int cell = 10 * (l - 1) + k;
      std::snprintf(b, sizeof b, "%6d", cell == 1 ? 7 : (cell == 2 ? 9 : cell));
      s += b;
    }
    s += "\n";
  }
  Refine_Pattern_Type& pat = Data_Job::file(1, "l2", ".dat", s, 2);
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 400);
  EXPECT_FLOAT_EQ(pat.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pat.Thmax, 89.8f);
  EXPECT_FLOAT_EQ(pat.Step, 0.2f);
  EXPECT_EQ(pat.Numor, 4711);
  EXPECT_FLOAT_EQ(pat.Tsamp, 4711.0f);
  EXPECT_FLOAT_EQ(Y(1), 9.0f);
  EXPECT_FLOAT_EQ(Y(11), 11.0f);
  EXPECT_FLOAT_EQ(Y(400), 399.0f);
  EXPECT_NEAR(TXV(400), 89.8f, 1e-4f);
  EXPECT_TRUE(contains(Data_Job::summary(), " -> Numor & Tsample:   4711 4711.00"));
  // The text lines are records of 80 columns: the monitor follows the
  // fifth line's 80 columns, 11 + 80 columns into its listing line, in five
  // columns (125000 does not fit them).
  const std::string io_line = "           " + std::string("text b") + std::string(74, ' ') + "IO: *****";
  EXPECT_TRUE(contains(Data_Job::listing(), io_line)) << Data_Job::listing();
  EXPECT_TRUE(contains(Data_Job::listing(), " => Numor:    4711 Title of experiment: Title" + std::string(75, ' ') + "\n"));
}

// ---- Ins 4, -4 -------------------------------------------------------------

TEST(SigmaFiles, Layout4GroupsFloorsAndFactor) {
  // NPTS div 10 + 1 groups: 20 points (10 to 11.9 by 0.1) take three groups
  // (six lines), 23 points three as well; the ten values of the third group
  // of 20 points are stored after point 20, where the largest intensity of
  // the pattern counts them.
  for (int npts : {20, 23}) {
    SCOPED_TRACE(npts);
    Data_Job job;
    std::vector<float> y(npts), s(npts);
    for (int i = 0; i < npts; ++i) {
      y[static_cast<std::size_t>(i)] = 100.0f + static_cast<float>(i);
      s[static_cast<std::size_t>(i)] = 2.0f;
    }
    y[3] = 120.0f;
    y[4] = 0.0f;  // takes 120 from point 4
    s[4] = 0.0f;  // variance 1
    std::string text = "! comment\n   ! indented comment\n10 0.1 " + std::to_string(10.0 + 0.1 * (npts - 1)) + "\n";
    for (int g = 0; g < npts / 10 + 1; ++g) {
      const std::size_t a = static_cast<std::size_t>(10 * g), b = std::min<std::size_t>(a + 10, static_cast<std::size_t>(npts));
      if (a >= b) {
        text += fixed(std::vector<float>(10, 999.0f), 8, 10) + fixed(std::vector<float>(10, 9.0f), 8, 10);
        continue;
      }
      text += fixed(std::vector<float>(y.begin() + static_cast<long>(a), y.begin() + static_cast<long>(b)), 8, 10);
      text += fixed(std::vector<float>(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(b)), 8, 10);
    }
    Refine_Pattern_Type& pat = Data_Job::file(1, "l4", ".dat", text, 4);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, npts);
    EXPECT_FLOAT_EQ(Y(5), 120.0f);
    EXPECT_FLOAT_EQ(VAR(5), 1.0f);
    EXPECT_FLOAT_EQ(VAR(1), 4.0f);
    EXPECT_FLOAT_EQ(pat.Ymax, npts == 20 ? 999.0f : 122.0f);
    if (npts == 20) {
      EXPECT_FLOAT_EQ(Y(30), 999.0f);
      EXPECT_FLOAT_EQ(VAR(21), 9.0f);
    }
    double sum = 0.0;
    for (int i = 0; i < npts; ++i) {
      const double yi = i == 4 ? 120.0 : y[static_cast<std::size_t>(i)];
      sum += (i == 4 ? 1.0 : 4.0) / yi;
    }
    EXPECT_NEAR(pat.Var_Factor, sum / npts, 1e-6);
  }
  // 20 points given in two groups only: the third cannot be read.
  Data_Job job;
  std::string text = "10 0.1 11.9\n";
  for (int g = 0; g < 2; ++g) text += fixed(std::vector<float>(10, 100.0f), 8, 10) + fixed(std::vector<float>(10, 2.0f), 8, 10);
  Data_Job::file(1, "l4short", ".dat", text, 4);
  EXPECT_EQ(stop_text(1), "Error on Intensity file, check your instr parameter!");
}

std::string merged_block(float x0, float step, int n, float t, float a, float b) {
  char l[128];
  std::snprintf(l, sizeof l, "%8.2f%8.2f%8.2f%8.2f%8.2f%8.2f\n", x0, step, x0 + step * (n - 1), t, a, b);
  return l;
}

std::string merged_point(const char* tag, float count, float mon) {
  char l[128];
  if (std::string(tag) == "AUG86")
    std::snprintf(l, sizeof l, "%51s%10.0f %10.0f\n", "", mon, count);
  else
    std::snprintf(l, sizeof l, "%24s%7.0f %7.0f\n", "", count, mon);
  return l;
}

TEST(SigmaFiles, MergedScansNormaliseAndCorrectDeadTime) {
  // N = 100 in t = 1 with M0 = Mon = 1000: r = 100, q = 1 - 100 * 2.4621e-6,
  // y = r/q, VAR = t r / q^2.
  const double q = 1.0 - 100.0 * 2.4621e-6;
  for (const char* tag : {"OCT85", "FEB86", "AUG86"}) {
    SCOPED_TRACE(tag);
    Data_Job job;
    std::string s = std::string(tag) + "  a merged scan\n       1   1000.         0\n" + merged_block(10.0f, 0.1f, 11, 1, 0, 0);
    for (int i = 0; i < 11; ++i) s += merged_point(tag, 100.0f, 1000.0f);
    Refine_Pattern_Type& pat = Data_Job::file(1, "m4", ".dat", s, -4);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, 11);
    EXPECT_NEAR(Y(1), 100.0 / q, 1e-3);
    EXPECT_NEAR(VAR(1), 100.0 / (q * q), 1e-3);
    EXPECT_NEAR(pat.Var_Factor, (100.0 / (q * q)) / (100.0 / q), 1e-5);
    // the title of the first line (A5,A56), echoed in its 56 columns
    EXPECT_TRUE(contains(Data_Job::listing(), "\n" + std::string("  a merged scan") + std::string(41, ' ') + "\n"));
  }
  Data_Job job;
  std::string s = "OCT85  two blocks\n       2   1000.         0\n" + merged_block(10.0f, 0.1f, 11, 1, 0, 0);
  for (int i = 0; i < 11; ++i) s += merged_point("OCT85", 100.0f, 1000.0f);
  s += merged_block(11.0f, 0.1f, 11, 1, 0, 0);
  for (int i = 0; i < 11; ++i) s += merged_point("OCT85", 200.0f, 1000.0f);
  Refine_Pattern_Type& pat = Data_Job::file(1, "m4", ".dat", s, -4);
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 21);
  EXPECT_FLOAT_EQ(pat.Thmax, 12.0f);
  EXPECT_NEAR(Y(12), 200.0 / (1.0 - 200.0 * 2.4621e-6), 1e-3);
  EXPECT_NEAR(TXV(21), 12.0f, 1e-5f);
}

TEST(SigmaFiles, UnknownDateTagStopsNamingFileAndTag) {
  Data_Job job;
  std::string s = "JAN90  unknown\n       1   1000.         0\n" + merged_block(10.0f, 0.1f, 3, 1, 0, 0);
  for (int i = 0; i < 3; ++i) s += merged_point("OCT85", 100.0f, 1000.0f);
  Data_Job::file(1, "tag", ".dat", s, -4);
  const std::string m = stop_text(1);
  EXPECT_TRUE(contains(m, "JAN90")) << m;
  EXPECT_TRUE(contains(m, "tag.dat")) << m;
  EXPECT_TRUE(contains(Data_Job::listing(), "     When was this data taken. OCT85,FEB86 or AUG86 ?"));
}

// ---- Ins 5 -----------------------------------------------------------------

TEST(HeadingList, VariancesFromMonitorsOrSigmas) {
  struct Case {
    const char* params;
    const char* sigmas;
    const char* ys;
    float v1, v2, v3, y2, factor;
  } cases[] = {
      {"3 295.0 300.0 0 10000 5000", "", "10 20 30", 20, 40, 60, 20, 2.0f},
      {"3 295.0 300.0 0 0 0", "", "10 20 30", 10, 20, 30, 20, 1.0f},
      {"3 295.0 300.0 1 0 0", "2 0 3\n", "4 0 9", 4, 1, 9, 1.0e-4f, (1.0f + 1.0f / 1.0e-4f + 1.0f) / 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Data_Job job;
    const std::string s = std::string("head 1\nhead 2\nhead 3\n! c1\n  ! c2\n") + c.params + "\n10 0.5 11\n" + c.ys + "\n" + c.sigmas;
    Refine_Pattern_Type& pat = Data_Job::file(1, "l5", ".dat", s, 5);
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, 3);
    EXPECT_FLOAT_EQ(pat.Tsamp, 295.0f);
    EXPECT_FLOAT_EQ(VAR(1), c.v1);
    EXPECT_FLOAT_EQ(VAR(2), c.v2);
    EXPECT_FLOAT_EQ(VAR(3), c.v3);
    EXPECT_FLOAT_EQ(Y(2), c.y2);
    EXPECT_NEAR(pat.Var_Factor, c.factor, 1e-3f * c.factor);
    EXPECT_TRUE(contains(Data_Job::listing(), "   -> ! c1\n   -> ! c2\n"));
  }
  // a heading line is a line of 132 characters: a longer one is echoed cut
  Data_Job job;
  const std::string head(132, 'h');
  const std::string s = head + "TAIL\nhead 2\nhead 3\n3 295.0 300.0 0 0 0\n10 0.5 11\n10 20 30\n";
  Data_Job::file(1, "l5", ".dat", s, 5);
  Read_Intensity_Data(1);
  const std::string l = Data_Job::listing();
  EXPECT_TRUE(contains(l, "   -> " + head + "\n")) << l;
  EXPECT_FALSE(contains(l, "TAIL")) << l;
}

// ---- Ins 7 -----------------------------------------------------------------

std::string triplet(float x, float y, float s) {
  char b[32];
  std::snprintf(b, sizeof b, "%7.2f %8.1f %5.1f", x, y, s);
  return b;
}

TEST(Triplets, PointByPointXAndHalfSquaredSigma) {
  Data_Job job;
  const float xs[] = {10.00f, 10.05f, 10.12f, 10.2f, 10.3f, 10.4f, 10.5f};
  const float ys[] = {32, 0, 10, 10, 10, 10, 10};
  const float ss[] = {4, 1, 2, 2, 2, 2, 2};
  std::string s = "    7 295. title\n";
  for (int i = 0; i < 7; ++i) {
    s += triplet(xs[i], ys[i], ss[i]);
    if (i == 4 || i == 6) s += "\n";
  }
  Refine_Pattern_Type& pat = Data_Job::file(1, "l7", ".dat", s, 7);
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 7);
  EXPECT_EQ(pat.Const_Step, 0);
  EXPECT_FLOAT_EQ(pat.Thmax, 10.5f);
  EXPECT_NEAR(pat.Step, 0.05f, 1e-5f);
  EXPECT_FLOAT_EQ(VAR(1), 8.0f);
  EXPECT_FLOAT_EQ(VAR(2), 0.5f);
  EXPECT_FLOAT_EQ(pat.Tsamp, 295.0f);
  // 8/32 + 0.5/0.001 + 5 * (2/10)
  EXPECT_NEAR(pat.Var_Factor, (0.25 + 500.0 + 5 * 0.2) / 7.0, 1e-3);
}

// ---- Ins 8 -----------------------------------------------------------------

TEST(SigmaBlock, RangeCountsAndTheTwentyPointFloor) {
  struct Case {
    const char* range;
    int npts;  // 0: stops
    const char* title;
    float tsamp;
  } cases[] = {
      {"10.0 0.05 10.95", 20, "Run 1234 TSAMP 300.5", 300.5f},
      {"10.0 0.05 10.90", 0, "Run", 0.0f},
      {"10.0 0.1 12.0", 21, "Run TSAMP none", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Data_Job job;
    const int n = c.npts ? c.npts : 19;
    std::vector<float> y(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n), 3.0f);
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = static_cast<float>(50 + i);
    Refine_Pattern_Type& pat =
        Data_Job::file(1, "l8", ".dat", std::string(c.title) + "\nsecond\n" + c.range + "\n" + fixed(y, 8, 10) + fixed(s, 8, 10), 8);
    pat.Tsamp = 9.0f;
    if (c.npts == 0) {
      EXPECT_EQ(stop_text(1), "Error on Intensity file, check your instr parameter!");
      continue;
    }
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(pat.Tsamp, c.tsamp);
    EXPECT_FLOAT_EQ(Y(c.npts), static_cast<float>(49 + c.npts));
    EXPECT_FLOAT_EQ(VAR(c.npts), 9.0f);
  }
}

// A block of standard deviations that ends before the range's last point
// stops the run naming the count, as a short block of intensities does:
// the points left without a deviation would have no weight at all.
TEST(SigmaBlock, ShortBlockOfDeviationsStops) {
  for (int sigmas : {20, 21}) {
    SCOPED_TRACE(sigmas);
    Data_Job job;
    std::vector<float> y(21, 40.0f), s(static_cast<std::size_t>(sigmas), 2.0f);
    Data_Job::file(1, "l8s", ".dat", "Run\nsecond\n10.0 0.1 12.0\n" + fixed(y, 8, 10) + fixed(s, 8, 10), 8);
    const std::string why = stop_text(1);
    if (sigmas == 21) {
      EXPECT_EQ(why, "");
      EXPECT_FLOAT_EQ(VAR(21), 4.0f);
    } else {
      EXPECT_EQ(why, "=> The data file ends after 20 of the 21 points it promises");
    }
  }
}

// ---- Ins 11 ----------------------------------------------------------------

std::string time_pairs(const std::vector<float>& t, const std::vector<float>& c) {
  std::string s;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%6.0f%10.0f", t[i], c[i]);
    s += b;
    if ((i + 1) % 5 == 0 || i + 1 == t.size()) s += "\n";
  }
  return s;
}

// The title lines of the layouts with a temperature keyword (Ins 6, 8, 11)
// are records of 132 characters: what follows column 132 is neither sought
// for TSAMP nor echoed.
TEST(VariableTime, TitlesAreRecordsOf132Characters) {
  const std::string x128(128, 'x');
  const std::string long_title = x128 + " TSAMP 10.5";  // TSAMP in columns 130-134
  const std::string near_title = std::string(100, 'x') + " TSAMP 10.5";
  std::vector<float> y(20, 50.0f), sig(20, 3.0f);
  struct Case {
    int ins;
    std::string rest;  // the file after its title line
  } cases[] = {
      {6, "                   0.100\n  10.000\n    1000    1000\n" + std::string(80, ' ').replace(0, 8, " 1   100") + "\n" +
              std::string(" 1   100") + std::string(72, ' ') + "\n" + std::string(" 1 -1000\n")},
      {8, "second\n10.0 0.05 10.95\n" + fixed(y, 8, 10) + fixed(sig, 8, 10)},
      {11, "c\nc\nc\n10 0.05 10.15\n" + time_pairs({1, 2, 1, 2}, {100, 200, 100, 200})},
  };
  for (const Case& c : cases) {
    for (const std::string& title : {long_title, near_title}) {
      SCOPED_TRACE(std::to_string(c.ins) + " " + std::to_string(title.size()));
      Data_Job job;
      Refine_Pattern_Type& pat = Data_Job::file(1, "t132", ".dat", title + "\n" + c.rest, c.ins);
      pat.Tsamp = 9.0f;
      Read_Intensity_Data(1);
      const bool cut = title.size() > 132;
      EXPECT_FLOAT_EQ(pat.Tsamp, cut ? 9.0f : 10.5f);
      const std::string listing = Data_Job::listing();
      EXPECT_TRUE(contains(listing, (cut ? title.substr(0, 132) : title) + "\n")) << listing;
      EXPECT_EQ(contains(listing, "10.5\n"), !cut);
    }
  }
}

TEST(VariableTime, CountsNormalisedToTheMeanTime) {
  Data_Job job;
  Refine_Pattern_Type& pat = Data_Job::file(
      1, "l11", ".dat", "Title TSAMP 10.5\nc\nc\nc\n10 0.05 10.15\n" + time_pairs({1, 2, 1, 2}, {100, 200, 100, 200}), 11);
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.NPTS, 4);
  EXPECT_FLOAT_EQ(pat.Tsamp, 10.5f);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(Y(i), 150.0f);
    EXPECT_FLOAT_EQ(VAR(i), 150.0f);
    EXPECT_FLOAT_EQ(Run_Arrays.BK(i, 1), 0.0f);
  }
  // Six pairs: the sixth on the second line; times 1..6, counts 10 t.
  Data_Job job2;
  Refine_Pattern_Type& p6 = Data_Job::file(1, "l11", ".dat",
                                           "Title TSAMP text\nc\nc\nc\n10 0.05 10.25\n" + time_pairs({1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}), -11);
  Read_Intensity_Data(1);
  EXPECT_EQ(p6.NPTS, 6);
  EXPECT_FLOAT_EQ(p6.Tsamp, 0.0f);
  EXPECT_FLOAT_EQ(Y(6), 3.5f * 60.0f / 6.0f);
}

// A zero counting time stops the run once all the data are read: the line
// last read is not where the zero stands, so no line is named.
TEST(VariableTime, ZeroTimeStops) {
  Data_Job job;
  // twelve pairs on three lines, the zero on the first
  Data_Job::file(1, "l11", ".dat",
                 "Title\nc\nc\nc\n10 0.05 10.55\n" +
                     time_pairs({1, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1}),
                 11);
  EXPECT_EQ(stop_text(1), "Zero time in *.DAT");
  for (const std::string& l : job.screen) EXPECT_EQ(l.find("  line: "), std::string::npos) << l;
}


// Of the negative instrument codes only -4, -11 and -14 select a reader;
// any other stops, even where the file has the layout of the positive code.
TEST(DataDispatch, NegativeCodesOtherThanTheSignedLayoutsStop) {
  std::string merged = "OCT85  one scan\n       1   1000.         0\n" + merged_block(10.0f, 0.1f, 11, 1, 0, 0);
  for (int i = 0; i < 11; ++i) merged += merged_point("OCT85", 100.0f, 1000.0f);
  const std::string times = "Title\nc\nc\nc\n10 0.05 10.15\n" + time_pairs({1, 2, 1, 2}, {100, 200, 100, 200});
  const std::string tof = "Sample run\nBANK 1\n1000 1 0.5\n1001 2 0.5\n1003 3 0.5\n";
  const std::string gsas = "title\nBANK 1 10 1 CONST 100 10 0 0 STD\n" + fixed(std::vector<float>(10, 5.0f), 8, 10);
  const std::string steps = "1 1 10\n" + fixed(std::vector<float>(10, 5.0f), 8, 10);
  const std::string headings = "h\nh\nh\n3 295 300 0 0 0\n1 1 3\n" + values(3, 10);
  struct Case {
    int ins;
    std::string text;
    int npts;  // points read; 0: the run stops
  } cases[] = {
      {-4, merged, 11}, {-11, times, 4},   {-14, tof, 3},      // the signed layouts
      {12, gsas, 10},   {1, steps, 10},    {5, headings, 3},   // these files read by their own codes
      {-12, gsas, 0},   {-1, steps, 0},    {-5, headings, 0},  // but not by the negative ones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ins);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "signed", ".dat", c.text, c.ins);
    EXPECT_EQ(stop_text(1), c.npts > 0 ? "" : "Invalid INSTR parameter");
    if (c.npts > 0) {
      EXPECT_EQ(pat.NPTS, c.npts);
    }
  }
}

}  // namespace refine_data_input_test
