// The comma-separated (.csv) and keyed (.jcp) readers, reached through the
// data-file dispatch of Ins 13: header keys, point lists, the variance rule,
// the ends of the point lists and the capacity of the point arrays.
#include <gtest/gtest.h>

#include <cstdio>

#include "refine_data_input.h"
#include "refine_data_test_job.h"

namespace refine {
namespace refine_data_csv_jcp_test {

using test::contains;
using test::Data_Job;
using test::stop_text;
using test::TXV;
using test::VAR;
using test::Y;

std::vector<std::string> listing_lines() { return korv::test::split_lines(Data_Job::listing(), true); }

bool has_line(const std::string& l) {
  for (const auto& s : listing_lines())
    if (s == l) return true;
  return false;
}

TEST(CsvProfile, HeaderPointsAndVariances) {
  Data_Job job;
  const std::string csv =
      "Title 1,LaB6 standard\nK-Alpha1 wavelength,1.5406\nRatio K-Alpha2/K-Alpha1,0.5\n"
      "Data angle range,10.0,80.0\nScan step size,0.02\nNo. of points,3\n[Scan points]\nAngle,Intensity\n"
      "10.00,120\n10.02,0\n10.04,7.5,ignored\n";
  Refine_Pattern_Type& pat = Data_Job::file(1, "csv", ".csv", csv, 13);
  pat.Const_Step = 1;
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.Const_Step, 0);
  EXPECT_FLOAT_EQ(pat.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pat.Thmax, 80.0f);
  EXPECT_FLOAT_EQ(pat.Step, 0.02f);
  ASSERT_EQ(pat.NPTS, 3);
  const float y[] = {120.0f, 0.0f, 7.5f}, v[] = {120.0f, 1.0f, 7.5f};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(TXV(i), 10.0f + 0.02f * static_cast<float>(i - 1), 1e-5f);
    EXPECT_FLOAT_EQ(Y(i), y[i - 1]);
    EXPECT_FLOAT_EQ(VAR(i), v[i - 1]);
  }
  // Layout: texts with F10.5 values, the step F10.6, the count I5.
  for (const char* l : {" => Reading a profile DATA file in format: Philips_Xcelerator (csv)",
                        " -> Title of data file: ,LaB6 standard", " -> K-Alpha1 wavelength:    1.54060",
                        " -> Ratio K-Alpha2/K-Alpha1:    0.50000", " -> Data angle range:   10.00000  80.00000",
                        " -> Scan step size:   0.020000", " -> No. of points:     3"})
    EXPECT_TRUE(has_line(l)) << l << "\n" << Data_Job::listing();
}

// The header promises five points: all five are read; a list cut short by
// an unreadable line or by the end of the file has the points read before
// it, and the run goes on.  An unreadable line ends the list silently; the
// end of the file before the count is named with the file and its line.
TEST(CsvProfile, EndsOfThePointList) {
  const std::string head = "No. of points,5\n[Scan points]\nAngle,Intensity\n";
  struct Case {
    const char* what;
    std::string points;
    int npts;  // points read
    int line;  // the line named by the message, 0 for none
  } cases[] = {
      {"all five", "1,10\n2,20\n3,30\n4,40\n5,50\n", 5, 0},
      {"blank-separated", "1 10\n2 20\n3 30\n4 40\n5 50\n", 5, 0},
      {"unreadable third intensity", "1,10\n2,20\n3,abc\n4,40\n5,50\n", 2, 0},
      {"unreadable fourth angle", "1,10\n2,20\n3,30\nabc,40\n5,50\n", 3, 0},
      {"unreadable blank-separated line", "1 10\n2\n3 30\n", 1, 0},
      {"file ends after three lines", "1,10\n2,20\n3,30\n", 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "csv", ".csv", head + c.points, 13);
    if (c.npts == 5) {
      Read_Intensity_Data(1);
      EXPECT_EQ(pat.NPTS, 5);
      EXPECT_FLOAT_EQ(TXV(5), 5.0f);
      EXPECT_FLOAT_EQ(Y(5), 50.0f);
      continue;
    }
    // A short list: the points read are the pattern's, and the run goes on.
    EXPECT_EQ(stop_text(1), "");
    EXPECT_EQ(pat.NPTS, c.npts);
    EXPECT_FLOAT_EQ(TXV(c.npts), static_cast<float>(c.npts));
    EXPECT_FLOAT_EQ(Y(c.npts), 10.0f * static_cast<float>(c.npts));
    EXPECT_FLOAT_EQ(VAR(c.npts), 10.0f * static_cast<float>(c.npts));
    bool named = false, any = false;
    for (const auto& l : job.screen) {
      any = any || contains(l, "The CSV point list ends");
      named = named || (contains(l, "The CSV point list ends after " + std::to_string(c.npts) + " of the 5 points of its header") &&
                        contains(l, "(line " + std::to_string(c.line) + " of "));
    }
    if (c.line != 0) {
      EXPECT_TRUE(named);
    } else {
      EXPECT_FALSE(any);
      EXPECT_FALSE(contains(Data_Job::listing(), "The CSV point list ends")) << Data_Job::listing();
    }
  }
}

// An angle that cannot be read ends the point list as an intensity does,
// before the comma as in a line without one; an empty angle field is no
// number.
TEST(CsvProfile, UnreadableAbscissaEndsThePointList) {
  const std::string head = "No. of points,3\n[Scan points]\nAngle,Intensity\n";
  const struct {
    const char* points;
    int npts;
  } cases[] = {
      {"10.0,5\nabc,6\n10.2,7\n", 1},
      {",8\n10.1,9\n10.2,7\n", 0},
      {"10.0 5\nabc 6\n10.2 7\n", 1},
      {"10.0,5\n10.1,6\n10.2,7\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    Data_Job job;
    Refine_Pattern_Type& pat = Data_Job::file(1, "csv", ".csv", head + c.points, 13);
    EXPECT_EQ(stop_text(1), "");
    ASSERT_EQ(pat.NPTS, c.npts);
    if (c.npts >= 1) {
      EXPECT_FLOAT_EQ(TXV(1), 10.0f);
      EXPECT_FLOAT_EQ(Y(1), 5.0f);
    }
  }
}

TEST(CsvProfile, UnreadableHeaderNumbersKeepTheirValues) {
  Data_Job job;
  Refine_Pattern_Type& pat =
      Data_Job::file(1, "csv", ".csv", "Scan step size,abc\nData angle range,x,y\n[Scan points]\nA,I\n", 13);
  pat.Step = 0.05f;
  pat.Thmin = 3.0f;
  pat.Thmax = 9.0f;
  Read_Intensity_Data(1);
  EXPECT_FLOAT_EQ(pat.Step, 0.05f);
  EXPECT_FLOAT_EQ(pat.Thmin, 3.0f);
  EXPECT_TRUE(has_line(" -> Scan step size:   0.050000")) << Data_Job::listing();
  EXPECT_TRUE(has_line(" -> Data angle range:    3.00000   9.00000")) << Data_Job::listing();
}

TEST(CsvJcpProfile, EndOfFileInTheHeaderStops) {
  struct Case {
    const char* ext;
    const char* text;
    const char* screen;
  } cases[] = {
      {".csv", "No. of points,2\n1,2\n", "Error reading a profile CSV-DATA file: end of file!"},
      {".jcp", "## NPOINTS=2\n## XYDATA= X++<Y..Y>\n    1.000        1.0        2.0\n",
       "Error reading a profile JCP-DATA file: end of file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    Data_Job job;
    Data_Job::file(1, "eof", c.ext, c.text, 13);
    EXPECT_EQ(stop_text(1), "Program interrupted");
    bool shown = false;
    for (const auto& s : job.screen) shown = shown || contains(s, c.screen);
    EXPECT_TRUE(shown);
  }
}

TEST(CsvJcpProfile, HeaderCountsBeyondTheArraysStopBeforeStoring) {
  struct Case {
    const char* ext;
    std::string text;
  } cases[] = {
      {".csv", "No. of points,12\n[Scan points]\nA,I\n1,1\n"},
      {".jcp", "## NPOINTS=12\n## DELTAX=1\n## XYDATA= X++<Y..Y>\n    1.000        1.0\n## END=\n"},
      {".jcp", "## NPOINTS=12\n## END=\n"},  // no point block: the variances of the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    Data_Job job(1, 10);
    TXV(1) = -5.0f;
    Data_Job::file(1, "cap", c.ext, c.text, 13);
    EXPECT_TRUE(contains(stop_text(1), "Too many points")) << c.ext;
    EXPECT_FLOAT_EQ(TXV(1), -5.0f);
    EXPECT_TRUE(contains(Data_Job::listing(), "announces 12 points; the arrays hold 10")) << Data_Job::listing();
  }
}

// A JCP data record: x (F9.3), a blank, five 11-character fields.
std::string rec(float x, const std::array<std::string, 5>& f) {
  char b[32];
  std::snprintf(b, sizeof b, "%9.3f ", x);
  std::string s = b;
  for (const auto& v : f) s += std::string(11 - std::min<std::size_t>(11, v.size()), ' ') + v;
  return s + "\n";
}

TEST(JcpProfile, KeysRecordsAndImpliedDecimals) {
  Data_Job job(1, 20);
  std::string t = "## TITLE= quartz\n##$WAVELENGTH ALPHA1=1.54060\n## FIRSTX=10.0\n## LASTX=99.0\n"
                  "## LASTX= 40.0\n## DELTAX=0.5\n## NPOINTS=12\n## XYDATA= X++<Y..Y>\n";
  t += rec(10.0f, {"1234", "1234.0", "0", "5", "6.5"});
  t += rec(12.5f, {"7.0", "8.0", "9.0", "10.0", "11.0"});
  t += rec(15.0f, {"12.0", "13.0", "14.0", "15.0", "16.0"});
  t += "## END=\n";
  Refine_Pattern_Type& pat = Data_Job::file(1, "jcp", ".jcp", t, 13);
  Y(13) = -7.0f;
  Read_Intensity_Data(1);
  EXPECT_EQ(pat.Const_Step, 0);
  EXPECT_FLOAT_EQ(pat.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(pat.Thmax, 40.0f);  // "## LASTX=99.0" has no blank in column 10
  EXPECT_FLOAT_EQ(pat.Step, 0.5f);
  EXPECT_EQ(pat.NPTS, 12);
  EXPECT_FLOAT_EQ(Y(1), 1.234f);   // digits without a point: three implied decimals
  EXPECT_FLOAT_EQ(Y(2), 1234.0f);  // a point is taken as written
  EXPECT_FLOAT_EQ(Y(5), 6.5f);
  EXPECT_FLOAT_EQ(Y(12), 13.0f);
  // abscissae of points 2..5 of a record from its first and the step
  for (int i = 1; i <= 12; ++i) EXPECT_FLOAT_EQ(TXV(i), 10.0f + 0.5f * static_cast<float>(i - 1)) << i;
  // the last record fills points 13 to 15 past NPTS
  EXPECT_FLOAT_EQ(Y(13), 14.0f);
  EXPECT_FLOAT_EQ(Y(15), 16.0f);
  EXPECT_FLOAT_EQ(TXV(15), 17.0f);
  // variances: Y, or 1 for Y below 1e-5
  EXPECT_FLOAT_EQ(VAR(2), 1234.0f);
  EXPECT_FLOAT_EQ(VAR(3), 1.0f);
  for (const char* l : {" => Reading a profile DATA file in format: PANalytical-JCP", " -> Title: quartz",
                        " -> K-Alpha1 wavelength:    1.54060", " -> Initial angle:   10.00000",
                        " -> Final   angle:   40.00000", " -> Scan step size:   0.500000", " -> No. of points:    12"})
    EXPECT_TRUE(has_line(l)) << l << "\n" << Data_Job::listing();
}

// A field that cannot be read ends its record: the fields before it are
// stored, those after it leave their points as they were; the abscissae of
// the record's other points follow its first (read or kept) and the step.
// The block reads one record even when the header gives no count.
TEST(JcpProfile, FieldThatCannotBeReadEndsItsRecord) {
  struct Case {
    const char* what;
    const char* count;  // the NPOINTS line, or none
    std::array<std::string, 5> first;
    const char* x;       // the x field of the first record
    float txv1;          // TXV(1) after the reading
    float y[5];          // Y(1..5) after the reading
    bool second;         // a second record of points 6-10 follows
  } cases[] = {
      {"bad third field", "## NPOINTS=10\n", {"1.0", "2.0", "bad", "4.0", "5.0"}, "20.000", 20.0f,
       {1.0f, 2.0f, -1.0f, -1.0f, -1.0f}, true},
      {"bad abscissa", "## NPOINTS=10\n", {"1.0", "2.0", "3.0", "4.0", "5.0"}, "    x.x  ", 7.0f,
       {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f}, true},
      {"bad first field", "## NPOINTS=10\n", {"one", "2.0", "3.0", "4.0", "5.0"}, "20.000", 20.0f,
       {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f}, true},
      {"no count: one record", "", {"1.0", "2.0", "3.0", "4.0", "5.0"}, "20.000", 20.0f,
       {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data_Job job(1, 20);
    std::string first = rec(0.0f, c.first);
    first.replace(0, 9, std::string(9 - std::string(c.x).size(), ' ') + c.x);
    std::string t = std::string(c.count) + "## DELTAX=1.0\n## XYDATA= X++<Y..Y>\n" + first;
    if (c.second) t += rec(25.0f, {"6.0", "7.0", "8.0", "9.0", "10.0"});
    t += "## END=\n";
    Refine_Pattern_Type& pat = Data_Job::file(1, "jcp", ".jcp", t, 13);
    for (int i = 1; i <= 10; ++i) Y(i) = -1.0f;
    TXV(1) = 7.0f;
    Read_Intensity_Data(1);
    EXPECT_EQ(pat.NPTS, c.second ? 10 : 0);
    EXPECT_FLOAT_EQ(TXV(1), c.txv1);
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(Y(i), c.y[i - 1]) << i;
    EXPECT_FLOAT_EQ(TXV(5), c.txv1 + 4.0f);
    if (c.second) {
      for (int i = 6; i <= 10; ++i) EXPECT_FLOAT_EQ(Y(i), static_cast<float>(i)) << i;
      EXPECT_FLOAT_EQ(TXV(10), 29.0f);
    }
  }
}

TEST(CountWords, BlankSeparatedWords) {
  struct Case {
    const char* text;
    int count;
  } cases[] = {{"", 1}, {"a", 1}, {"ab", 1}, {"  two words  ", 2}, {"a  b   c", 3}, {"x,y z", 2}, {"one\ttab", 1}};
  for (const Case& c : cases) {
    int n = -1;
    Count_Words(c.text, n);
    EXPECT_EQ(n, c.count) << '"' << c.text << '"';
  }
}

}  // namespace refine_data_csv_jcp_test

}  // namespace refine
