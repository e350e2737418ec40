#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_panalytical_test {

using Session = curvidex_readers_test_session::Reader_Session;

std::string udf(int values) {
  std::string t =
      "SampleIdent,quartz ,/\nDiffrType,  PW3050,/\nLabdaAlpha1,          1.54060,/\nLabdaAlpha2,          1.54443,/\n"
      "RatioAlpha21,   0.50000,/\nDataAngleRange,  10.0000,  80.0000,/\nScanStepSize,    0.020,/\nRawScan\n";
  char b[16];
  for (int i = 1; i <= values; ++i) {
    std::snprintf(b, sizeof b, "%8d", i == values ? 0 : 100 + i % 50);
    t += b;
    t += (i % 8 == 0 || i == values) ? "\n" : ",";
  }
  return t;
}

TEST(CurvidexPanalytical, UdfRangeAndBlock) {
  Session t(4, 4000);
  ASSERT_TRUE(t.read("q.udf", udf(3501), 13)) << t.last_box();
  ASSERT_EQ(t.points(), 3501);
  EXPECT_NEAR(t.p.store.X(3501, 1), 80.0f, 1e-3f);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 101.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3501, 1), 1.0f);  // a zero intensity
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.5406f);
  EXPECT_EQ(t.p.store.PV_Format(1), 13);
  // A file named ".udf" has the extension "udf".
  Session d(4, 4000);
  ASSERT_TRUE(d.read(".udf", udf(3501), 13)) << d.last_box();
  EXPECT_EQ(d.points(), 3501);
  // A short block still loads, the points it lacks at zero.
  Session s(4, 4000);
  ASSERT_TRUE(s.read("q.udf", udf(3000), 13)) << s.last_box();
  ASSERT_EQ(s.points(), 3501);
  EXPECT_FLOAT_EQ(s.p.store.Y(2999, 1), 100.0f + 2999 % 50);
  EXPECT_FLOAT_EQ(s.p.store.Y(3200, 1), 0.0f);
}

// The head's values stand right after the keyword's comma, up to two
// characters before the line's end; the count is the nearest whole number
// of steps plus one: 10.00 to 11.75 by 0.5 is 3.5 steps, 5 points.
TEST(CurvidexPanalytical, UdfCompactHeadAndItsPointCount) {
  const std::string text =
      "SampleIdent,quartz,/\nLabdaAlpha1,1.54060,/\nLabdaAlpha2,1.54443,/\nRatioAlpha21,0.5,/\n"
      "DataAngleRange,10.00,11.75,/\nScanStepSize,0.5,/\nRawScan\n     100,     200,     300,     400,     500\n";
  Session t;
  ASSERT_TRUE(t.read("c.udf", text, 13)) << t.last_box();
  ASSERT_EQ(t.points(), 5);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.5406f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.54443f);
  EXPECT_FLOAT_EQ(t.p.store.Y(5, 1), 500.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(5, 1), 12.0f);
  EXPECT_EQ(t.p.state.legends.main_title, "quartz");
}

// The title of a format box: the file's name, trimmed, or for a .jcp file
// as its 256-character name field holds it, blanks and all.
// A CSV file whose head gives every keyword of the format, and two points.
const std::string corundum_csv =
    "Title 1,corundum\nK-Alpha1 wavelength,1.5406\nK-Alpha2 wavelength,1.5444\nRatio K-Alpha2/K-Alpha1,0.5\n"
    "Data angle range,10.02,10.04\nScan step size,0.02\nNo. of points,2\n[Scan points]\nAngle,Intensity\n"
    "10.02,1234\n10.04,5\n";

std::string erroneous_title(const std::string& name) {
  const bool jcp = name.size() >= 4 && name.compare(name.size() - 4, 4, ".jcp") == 0;
  return "Curvidex message: " + name + (jcp ? std::string(256 - name.size(), ' ') : std::string());
}

// A file that ends before its data keyword: "! Erroneous format !" titled
// with the file, and the two log lines.
TEST(CurvidexPanalytical, FilesEndingBeforeTheirDataAreErroneous) {
  const struct {
    const char* name;
    std::string text;
    size_t title_length;  // 0: the trimmed name's
  } cases[] = {{"e.udf", "SampleIdent,quartz,/\nScanStepSize,0.02,/\n", 0},
               {"e.jcp", "## TITLE= t\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n    10000       1234       1234       1234       1234       1234\n", 18 + 256},
               {"e.csv", "Title 1,t\nNo. of points,2\n", 0}};
  for (const auto& c : cases) {
    Session t;
    t.p.state.dirs.log_enabled = true;
    EXPECT_FALSE(t.read(c.name, c.text, 13)) << c.name;
    const std::string& name = t.p.readers.data_file_name;
    ASSERT_LT(name.size(), 256u) << name;
    EXPECT_EQ(t.last_box(), erroneous_title(name) + "|! Erroneous format !") << c.name;
    const size_t bar = t.last_box().find('|');
    EXPECT_EQ(bar, c.title_length ? c.title_length : 18 + name.size()) << c.name;
    ASSERT_GE(t.log.size(), 2u) << c.name;
    EXPECT_EQ(t.log[t.log.size() - 2], " => ! Erroneous format !") << c.name;
    EXPECT_EQ(t.patterns(), 0) << c.name;
  }
}

// The UDF head's sample (the plot's title), its instrument (after
// "DiffrType," and two blanks) and its
// monochromator: YES makes the second wavelength the first, ratio 1; NO
// keeps the file's LabdaAlpha2 and RatioAlpha21.  Both are free-format
// text items: quoted, the text inside the quotes, else one word ending at a
// blank, a comma or a slash; a YES is not undone by a later line.
TEST(CurvidexPanalytical, UdfInstrumentAndMonochromator) {
  const struct {
    std::string head, instrument_line;
    const char* instrument;
    float lambda2, ratio;
  } cases[] = {{"MonochromatorUsed, YES ,/\n", "", "PW3050", 1.5406f, 1.0f},
               {"MonochromatorUsed, NO ,/\n", "", "PW3050", 1.54443f, 0.5f},
               {"", "", "PW3050", 1.54443f, 0.5f},
               {"MonochromatorUsed, 'YES' ,/\n", "DiffrType,  'PW 3050/60',/", "PW 3050/60", 1.5406f, 1.0f},
               {"MonochromatorUsed,YES,/\nMonochromatorUsed,NO,/\n", "DiffrType,  PW3050/60,/", "PW3050", 1.5406f,
                1.0f},
               {"MonochromatorUsed, 'NO YES' ,/\n", "DiffrType,  ,/", "", 1.54443f, 0.5f}};
  for (const auto& c : cases) {
    Session t(4, 4000);
    std::string text = udf(3501);
    text.insert(text.find("DataAngleRange"), c.head);
    if (!c.instrument_line.empty()) text.replace(text.find("DiffrType,  PW3050,/"), 20, c.instrument_line);
    ASSERT_TRUE(t.read("q.udf", text, 13)) << t.last_box();
    EXPECT_EQ(t.p.store.Diffractometer(1), c.instrument) << c.head;
    EXPECT_EQ(t.p.state.legends.main_title, "quartz") << c.head;
    EXPECT_FLOAT_EQ(t.p.readers.lambda2, c.lambda2) << c.head;
    EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, c.ratio) << c.head;
  }
  // Without its two blanks the instrument line is no keyword line.
  Session n(4, 4000);
  std::string text = udf(3501);
  text.replace(text.find("DiffrType,  "), 12, "DiffrType,");
  ASSERT_TRUE(n.read("q.udf", text, 13)) << n.last_box();
  EXPECT_EQ(n.p.store.Diffractometer(1), "");
}

// A head value that does not read: the error box names its keyword, and
// nothing is loaded.
TEST(CurvidexPanalytical, UdfHeadValuesThatDoNotRead) {
  const struct {
    std::string from, to;
    const char* context;
  } cases[] = {{"LabdaAlpha1,          1.54060,/", "LabdaAlpha1,          x.5,/", "Error reading the \"LabdaAlpha1\" value"},
               {"LabdaAlpha2,          1.54443,/", "LabdaAlpha2,   abc,/", "Error reading the \"LabdaAlpha2\" value"},
               {"RatioAlpha21,   0.50000,/", "RatioAlpha21,   half,/", "Error reading the \"RatioAlpha21\" value"},
               {"DataAngleRange,  10.0000,  80.0000,/", "DataAngleRange,  ten,  80.0000,/", "Error reading the \"2Thmin\" value"},
               {"DataAngleRange,  10.0000,  80.0000,/", "DataAngleRange,  10.0000,  end,/", "Error reading the \"2Thmax\" value"},
               {"ScanStepSize,    0.020,/", "ScanStepSize,    step,/", "Error reading the \"ScanStepSize\" value"}};
  for (const auto& c : cases) {
    Session t(4, 4000);
    std::string text = udf(3501);
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(t.read("q.udf", text, 13)) << c.to;
    const std::string box = t.last_box();
    EXPECT_EQ(box.substr(box.find('|') + 1), c.context) << c.to << "\n" << box;
    EXPECT_EQ(t.patterns(), 0) << c.to;
  }
}

// A JCP or CSV head value that does not read: the error box names its
// keyword line, and nothing is loaded.
TEST(CurvidexPanalytical, JcpAndCsvHeadValuesThatDoNotRead) {
  const std::string jcp =
      "## TITLE= test\n##$WAVELENGTH ALPHA1= 1.5406\n##$WAVELENGTH ALPHA2= 1.5444\n"
      "##$INTENSITY RATIO ALPHA2/ALPHA1= 0.5\n## FIRSTX= 10.0\n## LASTX= 10.04\n## DELTAX= 0.01\n"
      "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n"
      "    10000       1234       1234       1234       1234       1234\n## END=\n";
  const std::string csv = corundum_csv;
  const struct {
    const char* name;
    const std::string& text;
    std::string from, to;
    const char* context;
  } cases[] = {
      {"a.jcp", jcp, "ALPHA1= 1.5406", "ALPHA1= x.5", "Error reading the \"##$WAVELENGTH ALPHA1=\" line"},
      {"a.jcp", jcp, "ALPHA2= 1.5444", "ALPHA2= abc", "Error reading the \"##$WAVELENGTH ALPHA2=\" line"},
      {"a.jcp", jcp, "ALPHA1= 0.5", "ALPHA1= half", "Error reading the \"##$INTENSITY RATIO ALPHA2/ALPHA1=\" line"},
      {"a.jcp", jcp, "FIRSTX= 10.0", "FIRSTX= ten", "Error reading the \"## FIRSTX=\" line"},
      {"a.jcp", jcp, "LASTX= 10.04", "LASTX= end", "Error reading the \"## LASTX=\" line"},
      {"a.jcp", jcp, "DELTAX= 0.01", "DELTAX= step", "Error reading the \"## DELTAX=\" line"},
      {"a.jcp", jcp, "NPOINTS= 5", "NPOINTS= five", "Error reading the \"## NPOINTS=\" line"},
      {"a.csv", csv, "wavelength,1.5406", "wavelength,x.5", "Error reading the \"K-Alpha1 wavelength\" line"},
      {"a.csv", csv, "wavelength,1.5444", "wavelength,abc", "Error reading the \"K-Alpha2 wavelength\" line"},
      {"a.csv", csv, "K-Alpha1,0.5", "K-Alpha1,half", "Error reading the \"Ratio K-Alpha2/K-Alpha1\" line"},
      {"a.csv", csv, "range,10.02,10.04", "range,10.02,end", "Error reading the \"Data angle range\" line"},
      {"a.csv", csv, "size,0.02", "size,step", "Error reading the \"Scan step size\" line"},
      {"a.csv", csv, "points,2", "points,two", "Error reading the \"No. of points\" line"}};
  for (const auto& c : cases) {
    Session t;
    std::string text = c.text;
    ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
    text.replace(text.find(c.from), c.from.size(), c.to);
    EXPECT_FALSE(t.read(c.name, text, 13)) << c.to;
    const std::string box = t.last_box();
    EXPECT_EQ(box.substr(box.find('|') + 1), c.context) << c.to << "\n" << box;
    EXPECT_EQ(t.patterns(), 0) << c.to;
  }
  // The two heads as written read.
  for (const char* name : {"a.jcp", "a.csv"}) {
    Session t;
    EXPECT_TRUE(t.read(name, std::string(name) == "a.jcp" ? jcp : csv, 13)) << name << t.last_box();
  }
}

// A .jcp file without a step value takes the step in force, here the 0.02
// of a .udf file read before: each data line's points stand 0.02 apart
// (10.00 .. 10.08, then 10.10 .. 10.18), and the step stays 0.02.  A file
// that gives its step uses it; a step line after the data block does not
// space its points, and is the step after the file.  A .csv file read
// between without its step value leaves the step in force; one with its
// step sets it.
TEST(CurvidexPanalytical, JcpWithoutStepTakesTheStepInForce) {
  const struct {
    const char* name;
    const char* deltax;
    float step;
    const char* csv_step = nullptr;  // a CSV file read between, with this step line
    const char* after = "";          // lines after the data block
    float final_step = 0.0f;         // the step after the file, when not `step`
  } cases[] = {{"none.jcp", "", 0.02f},
               {"empty.jcp", "## DELTAX=\n", 0.02f},
               {"blank.jcp", "## DELTAX=   \n", 0.02f},
               {"own.jcp", "## DELTAX= 0.01\n", 0.01f},
               {"late.jcp", "", 0.02f, nullptr, "## DELTAX= 0.05\n", 0.05f},
               {"after_csv.jcp", "", 0.02f, ""},
               {"after_csv_empty.jcp", "", 0.02f, "Scan step size,\n"},
               {"after_csv_003.jcp", "", 0.03f, "Scan step size,0.03\n"}};
  const std::string line = "       1234       1234       1234       1234       1234\n";
  for (const auto& c : cases) {
    Session t(4, 4000);
    ASSERT_TRUE(t.read("q.udf", udf(3501), 13)) << t.last_box();
    ASSERT_FLOAT_EQ(t.p.state.scan.scan_step, 0.02f);
    if (c.csv_step) {
      const std::string csv = std::string("Data angle range,10.02,10.04\n") + c.csv_step +
                              "No. of points,2\n[Scan points]\nAngle,I\n10.02,5\n10.04,6\n";
      ASSERT_TRUE(t.read("between.csv", csv, 13)) << c.name << t.last_box();
      EXPECT_FLOAT_EQ(t.p.state.scan.scan_step, c.step) << c.name;
    }
    const std::string jcp = std::string("## TITLE= t\n## FIRSTX= 10.0\n## LASTX= 10.18\n") + c.deltax +
                            "## NPOINTS= 10\n## XYDATA= X++<Y..Y>\n    10000" + line + "    10100" + line + c.after + "## END=\n";
    ASSERT_TRUE(t.read(c.name, jcp, 13)) << c.name << t.last_box();
    const int slot = t.patterns();
    ASSERT_EQ(slot, c.csv_step ? 3 : 2) << c.name;
    ASSERT_EQ(t.points(slot), 10) << c.name;
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(t.p.store.X(1 + k, slot), 10.0f + float(k) * c.step, 1e-5f) << c.name << " point " << 1 + k;
      EXPECT_NEAR(t.p.store.X(6 + k, slot), 10.1f + float(k) * c.step, 1e-5f) << c.name << " point " << 6 + k;
    }
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_step, c.final_step > 0.0f ? c.final_step : c.step) << c.name;
  }
}

// More points than the store holds: the report, then the first MaxPoints
// points loaded (10.00 to 80.00 by 0.02 is 3501 points; the store 3000).
TEST(CurvidexPanalytical, UdfBeyondTheStoreKeepsItsFirstPoints) {
  Session t(4, 3000);
  EXPECT_TRUE(t.read("q.udf", udf(3501), 13));
  EXPECT_NE(t.last_box().find("! NPTS = 3000. Please increase MaxPoints"), std::string::npos) << t.last_box();
  ASSERT_EQ(t.points(), 3000);
  EXPECT_NEAR(t.p.store.X(3000, 1), 10.0f + 0.02f * 2999.0f, 1e-3f);
}

// The title line of each head names the plot.
TEST(CurvidexPanalytical, HeadTitlesNameThePlot) {
  const struct {
    const char* name;
    std::string text;
    const char* title;
  } cases[] = {{"a.jcp",
                "## TITLE= alumina run 3\n##$WAVELENGTH ALPHA1= 1.5406\n## FIRSTX= 10.0\n## LASTX= 10.04\n"
                "## DELTAX= 0.01\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n"
                "    10000       1234       1234       1234       1234       1234\n## END=\n",
                " alumina run 3"},  // the text after the "=", its blank too
               {"a.csv", "Title 1,corundum standard\nNo. of points,2\n[Scan points]\nAngle,Intensity\n10.02,1234\n10.04,5\n",
                "corundum standard"}};
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.read(c.name, c.text, 13)) << c.name << t.last_box();
    EXPECT_EQ(t.p.state.legends.main_title, c.title) << c.name;
  }
}

TEST(CurvidexPanalytical, JcpImpliedDecimalsAndCsv) {
  Session t;
  const std::string jcp =
      "## TITLE= test\n##$WAVELENGTH ALPHA1= 1.5406\n## FIRSTX= 10.0\n## LASTX= 10.09\n## DELTAX= 0.01\n"
      "## NPOINTS= 10\n## XYDATA= X++<Y..Y>\n"
      "    10000       1234   1234.000          0          5          6\n"
      "    10050          7          8          9         10         11\n## END=\n";
  ASSERT_TRUE(t.read("a.jcp", jcp, 13)) << t.last_box();
  ASSERT_EQ(t.points(), 10);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 1.234f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 1234.0f);
  EXPECT_NEAR(t.p.store.X(10, 1), 10.09f, 1e-5f);
  Session c;
  ASSERT_TRUE(c.read("a.csv", "No. of points,2\n[Scan points]\nAngle,Intensity\n10.02,1234\n10.04,0\n", 13))
      << c.last_box();
  EXPECT_FLOAT_EQ(c.p.store.X(1, 1), 10.02f);
  EXPECT_FLOAT_EQ(c.p.store.sigY(1, 1), std::sqrt(1234.0f));
  EXPECT_FLOAT_EQ(c.p.store.sigY(2, 1), 1.0f);
  // A list short of its count loads with the count, the point it lacks at 0.
  Session d;
  ASSERT_TRUE(d.read("b.csv", "No. of points,3\n[Scan points]\nAngle,I\n5,1\n6,2\n", 13)) << d.last_box();
  EXPECT_EQ(d.points(), 3);
  EXPECT_FLOAT_EQ(d.p.store.Y(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(d.p.store.Y(3, 1), 0.0f);
  EXPECT_TRUE(d.boxes.empty()) << d.last_box();
}

// Each CSV point is one free-format read of two values: blanks, tabs or a
// comma between them, as many lines as it needs (blank lines passed over),
// the rest of its last line unread; a null value (two commas, or a comma
// first) and a value cut off by a slash are values that do not read (an
// intensity 0, an X the range's start); 2*c is c twice.
TEST(CurvidexPanalytical, CsvPointsAreFreeFormatReads) {
  const std::string head = "Data angle range,10.02,10.04\nScan step size,0.02\nNo. of points,2\n[Scan points]\nAngle,I\n";
  const struct {
    const char* lines;
    float x1, y1;
  } cases[] = {
      {"10.02 1234,\n10.04,5\n", 10.02f, 1234.0f},     {"10.02 1234 , 77\n10.04,5\n", 10.02f, 1234.0f},
      {" 10.02\n 1234\n10.04,5\n", 10.02f, 1234.0f},   {"\t10.02\n\t1234\n10.04\t5\n", 10.02f, 1234.0f},
      {"10.02,\n\n1234 99\n10.04,5\n", 10.02f, 1234.0f}, {"2*10.02\n10.04,5\n", 10.02f, 10.02f},
      {"10.02,,1234\n10.04,5\n", 10.02f, 0.0f},        {"10.02/1234\n10.04,5\n", 10.02f, 0.0f},
      {",1234\n10.04,5\n", 10.02f, 1234.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    Session t;
    ASSERT_TRUE(t.read("f.csv", head + c.lines, 13)) << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
    ASSERT_EQ(t.points(), 2);
    EXPECT_NEAR(t.p.store.X(1, 1), c.x1, 1e-5f);
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), c.y1);
    EXPECT_NEAR(t.p.store.sigY(1, 1), c.y1 == 1234.0f ? 35.1283f : c.y1 == 0.0f ? 1.0f : std::sqrt(c.y1), 1e-4f);
    EXPECT_NEAR(t.p.store.X(2, 1), 10.04f, 1e-5f);
    EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 5.0f);
  }
}

// The JCP and CSV head values are free-format reads: a slash ends the list
// and r*c is c taken r times, as elsewhere in the file.  JCP: 10 points from
// 10.00 by 0.02, so X(6) = 10.10 (the second line's start) and X(10) =
// 10.18; CSV: 3 points, the range 10.02 to 10.06 by 0.02.
TEST(CurvidexPanalytical, HeadValuesAreFreeFormatReads) {
  const std::string jcp_line = "       1234       1234       1234       1234       1234\n";
  const auto jcp = [&](const std::string& alpha1, const std::string& deltax, const std::string& npoints) {
    return "## TITLE= t\n##$WAVELENGTH ALPHA1= " + alpha1 + "\n## FIRSTX= 10.0\n## DELTAX= " + deltax +
           "\n## NPOINTS= " + npoints + "\n## XYDATA= X++<Y..Y>\n    10000" + jcp_line + "    10100" + jcp_line +
           "## END=\n";
  };
  const auto csv = [](const std::string& range, const std::string& step, const std::string& count) {
    return "K-Alpha1 wavelength,1.70\nData angle range," + range + "\nScan step size," + step + "\nNo. of points," +
           count + "\n[Scan points]\nAngle,I\n10.02,5\n10.04,6\n10.06,7\n";
  };
  const struct {
    const char* name;
    std::string text;
    int points;
    float step, scan_end;
  } cases[] = {
      {"a.jcp", jcp("1.70/", "0.02/", "10/"), 10, 0.02f, 0.0f},
      {"b.jcp", jcp("1*1.70", "1*0.02", "1*10"), 10, 0.02f, 0.0f},
      {"c.jcp", jcp("1.70 /", "0.02 /", "10 /"), 10, 0.02f, 0.0f},
      {"a.csv", csv("10.02,10.06/", "0.02/", "3/"), 3, 0.02f, 10.06f},
      {"b.csv", csv("2*10.02", "1*0.02", "1*3"), 3, 0.02f, 10.02f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session t;
    ASSERT_TRUE(t.read(c.name, c.text, 13)) << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
    ASSERT_EQ(t.points(), c.points);
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_step, c.step);
    EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.70f);
    if (c.points == 10) {
      EXPECT_NEAR(t.p.store.X(6, 1), 10.10f, 1e-5f);
      EXPECT_NEAR(t.p.store.X(10, 1), 10.18f, 1e-5f);
    } else {
      EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, 10.02f);
      EXPECT_FLOAT_EQ(t.p.state.scan.scan_end, c.scan_end);
      EXPECT_FLOAT_EQ(t.p.store.Y(3, 1), 7.0f);
    }
  }
}

// A JCP or CSV head value is in force once its line is read, also when the
// file then fails: after a .udf of step 0.02, a failing file of step 0.05
// and wavelength 1.78897 (Co K-alpha1, International Tables Vol. C,
// 4.2.2) leaves both, so a .jcp without a step spaces its points 0.05:
// X(10) = 10.10 + 4 x 0.05 = 10.30.  A count above the store read after
// the JCP data block gives its box and the load is given up.
TEST(CurvidexPanalytical, HeadValuesReadBeforeAFailureStayInForce) {
  const std::string line = "       1234       1234       1234       1234       1234\n";
  const std::string nostep = "## TITLE= t\n## FIRSTX= 10.0\n## NPOINTS= 10\n## XYDATA= X++<Y..Y>\n    10000" + line +
                             "    10100" + line + "## END=\n";
  const struct {
    const char* name;
    std::string text;
  } failing[] = {
      {"fail.csv", "K-Alpha1 wavelength,1.78897\nScan step size,0.05\nNo. of points,2\n"},  // no [Scan points]
      {"fail.jcp", "## TITLE= t\n##$WAVELENGTH ALPHA1= 1.78897\n## DELTAX= 0.05\n## LASTX= x\n"},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.name);
    Session t(4, 4000);
    ASSERT_TRUE(t.read("q.udf", udf(3501), 13)) << t.last_box();
    EXPECT_FALSE(t.read(c.name, c.text, 13));
    EXPECT_EQ(t.patterns(), 1);
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_step, 0.05f);
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, 1.78897f);
    ASSERT_TRUE(t.read("nostep.jcp", nostep, 13)) << t.last_box();
    ASSERT_EQ(t.patterns(), 2);
    EXPECT_NEAR(t.p.store.X(10, 2), 10.30f, 1e-5f);
    EXPECT_FLOAT_EQ(t.p.store.wavelength(2), 1.78897f);
  }
  Session late(4, 100);
  EXPECT_FALSE(late.read("late.jcp",
                         "## TITLE= t\n## FIRSTX= 10.0\n## DELTAX= 0.01\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n    10000" +
                             line + "## NPOINTS= 900000000\n## END=\n",
                         13));
  ASSERT_EQ(late.boxes.size(), 1u);
  EXPECT_NE(late.boxes[0].find("! NPTS = 100. Please increase MaxPoints"), std::string::npos) << late.boxes[0];
  EXPECT_EQ(late.patterns(), 0);
}

// The lines of a JCP data block, ceil(N/5) of them, are data lines whatever
// they hold: with "## NPOINTS= 17" and three data lines, a fourth line
// "## FIRSTX= 200.0" or "## END=" is the block's last line (its X does not
// read: the point before plus the step), and the head lines after it are
// read.  A null head value (a comma first) keeps
// the value in force.
TEST(CurvidexPanalytical, JcpDataBlockLinesAreNoHeadLines) {
  const std::string line = "       1234       1234       1234       1234       1234\n";
  const std::string head = "## TITLE= JCP sample\n## FIRSTX= 10.0\n## DELTAX= 0.01\n## NPOINTS= 17\n"
                           "## XYDATA= X++<Y..Y>\n    10000" + line + "    10050" + line + "    10100" + line;
  const struct {
    const char* name;
    std::string tail;
    const char* title;
    float scan_start;
  } cases[] = {
      {"firstx.jcp", "## FIRSTX= 200.0\n## END=\n", " JCP sample", 10.0f},
      {"title.jcp", "## TITLE= late title\n## END=\n", " JCP sample", 10.0f},
      {"end.jcp", "## END=\n## TITLE= after end\n## FIRSTX= 20.0\n## END=\n", " after end", 20.0f},
      {"npoints.jcp", "## NPOINTS= 500\n## END=\n", " JCP sample", 10.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session t(4, 100);
    ASSERT_TRUE(t.read(c.name, head + c.tail, 13)) << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
    ASSERT_EQ(t.points(), 17);
    EXPECT_EQ(t.p.state.legends.main_title, c.title);
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, c.scan_start);
    EXPECT_NEAR(t.p.store.X(15, 1), 10.14f, 1e-5f);
    EXPECT_NEAR(t.p.store.X(16, 1), 10.15f, 1e-5f);
  }
  // Null values: the wavelength and the range's start in force stay.
  const struct {
    const char* name;
    std::string text;
    float scan_start, scan_end;
  } nulls[] = {
      {"n.jcp", "##$WAVELENGTH ALPHA1=,1.2\n## FIRSTX= ,9.0\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n    10000" + line +
                    "## END=\n",
       4.0f, 0.0f},
      {"n.csv", "K-Alpha1 wavelength,,1.2\nData angle range,,10.06\nNo. of points,,7\n[Scan points]\nAngle,I\n10.02,5\n",
       4.0f, 10.06f},
  };
  for (const auto& c : nulls) {
    SCOPED_TRACE(c.name);
    Session t;
    t.p.state.scan.scan_start = 4.0f;
    t.p.store.nombre_de_points(1) = 1;
    const float lambda1 = t.p.readers.lambda1;
    ASSERT_TRUE(t.read(c.name, c.text, 13)) << t.last_box();
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, lambda1);
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, c.scan_start);
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_end, c.scan_end);
    if (c.name[2] == 'c') {
      EXPECT_EQ(t.points(), 1);  // the slot's count
    }
  }
}

// A JCP or CSV head without a count line reads the count the slot holds
// (here 5, left by an earlier load), as a head line without its value does;
// a fresh slot holds 0.
TEST(CurvidexPanalytical, NoCountLineTakesTheSlotsCount) {
  const std::string csv = "Data angle range,10.00,10.08\nScan step size,0.02\n[Scan points]\nAngle,I\n"
                          "10.00,0\n10.02,1234\n10.04,2.5\n10.06,4\n10.08,9\n10.10,16\n10.12,25\n";
  const std::string line = "       1000       2000       3000       4000       5000\n";
  const std::string jcp = "## TITLE= t\n## FIRSTX= 10.0\n## DELTAX= 0.02\n## XYDATA= X++<Y..Y>\n    10000" + line +
                          "    10100" + line + "## END=\n";
  for (const auto& [name, text] : {std::pair{"c.csv", csv}, std::pair{"c.jcp", jcp}}) {
    for (const int in_force : {5, 0}) {
      Session t;
      t.p.store.nombre_de_points(1) = in_force;
      ASSERT_TRUE(t.read(name, text, 13)) << name << t.last_box();
      ASSERT_EQ(t.points(), in_force) << name;
      if (in_force == 5) {
        EXPECT_NEAR(t.p.store.X(5, 1), 10.08f, 1e-5f) << name;
        EXPECT_FLOAT_EQ(t.p.store.Y(5, 1), name[2] == 'c' ? 9.0f : 5.0f) << name;
      }
    }
  }
}

// The wavelength lines of a JCP or CSV head set only their own value: the
// values in force (Cu K-alpha1 1.54060 A, K-alpha2 1.54439 A, ratio 0.5,
// International Tables Vol. C, 4.2.2) stay where the head has no line.
TEST(CurvidexPanalytical, JcpAndCsvWavelengthLinesSetOnlyTheirValue) {
  const std::string jcp_tail =
      "## FIRSTX= 10.0\n## DELTAX= 0.2\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n"
      "    10000       1234       1234       1234       1234       1234\n## END=\n";
  const std::string csv_tail = "No. of points,2\n[Scan points]\nAngle,Intensity\n10.02,1234\n10.04,5\n";
  const struct {
    const char* name;
    std::string head;
    float lambda1, lambda2, ratio;
  } cases[] = {
      {"a.jcp", "##$WAVELENGTH ALPHA1= 1.54056\n", 1.54056f, 1.54439f, 0.5f},
      {"b.jcp", "", 1.5406f, 1.54439f, 0.5f},
      {"c.jcp", "##$WAVELENGTH ALPHA2= 1.5445\n##$INTENSITY RATIO ALPHA2/ALPHA1= 0.52\n", 1.5406f, 1.5445f, 0.52f},
      {"d.jcp", "##$WAVELENGTH ALPHA1= 1.78897\n##$WAVELENGTH ALPHA2= 1.79285\n", 1.78897f, 1.79285f, 0.5f},
      {"a.csv", "K-Alpha1 wavelength,1.54056\n", 1.54056f, 1.54439f, 0.5f},
      {"b.csv", "", 1.5406f, 1.54439f, 0.5f},
      {"c.csv", "K-Alpha2 wavelength,1.5445\nRatio K-Alpha2/K-Alpha1,0.52\n", 1.5406f, 1.5445f, 0.52f},
      {"d.csv", "K-Alpha1 wavelength,1.78897\nRatio K-Alpha2/K-Alpha1,0.51\n", 1.78897f, 1.54439f, 0.51f},
  };
  for (const auto& c : cases) {
    Session t;
    t.p.readers.lambda1 = 1.5406f;
    t.p.readers.lambda2 = 1.54439f;
    t.p.readers.lambda_ratio = 0.5f;
    t.p.store.wavelength(1) = 1.5406f;
    const bool jcp = std::string(c.name).ends_with(".jcp");
    ASSERT_TRUE(t.read(c.name, c.head + (jcp ? jcp_tail : csv_tail), 13)) << c.name << t.last_box();
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, c.lambda1) << c.name;
    EXPECT_FLOAT_EQ(t.p.store.wavelength(1), c.lambda1) << c.name;
    EXPECT_FLOAT_EQ(t.p.readers.lambda2, c.lambda2) << c.name;
    EXPECT_FLOAT_EQ(t.p.readers.lambda_ratio, c.ratio) << c.name;
  }
}

// A data line that does not read does not stop the block: the head's count
// is kept and the lines after it are read; a value that does not read is 0,
// an X that does not read the point before plus the step, and so are the
// CSV points past the end of the file.  A CSV point is one free-format
// read: a line that ends after its X (comma or not) takes the intensity
// from the next line that holds a value, the rest of that line unread; a
// CSV line is read at 132 characters, so an intensity from column 133 on
// is not there and comes from the next line.
TEST(CurvidexPanalytical, DamagedDataLinesKeepTheCount) {
  const std::string jcp_head =
      "## TITLE= test\n## FIRSTX= 10.0\n## DELTAX= 0.01\n## NPOINTS= 10\n## XYDATA= X++<Y..Y>\n"
      "    10000       1234   1234.000          0          5          6\n";
  const std::string csv_head = "Data angle range,10.00,10.08\nScan step size,0.02\nNo. of points,5\n[Scan points]\nAngle,I\n";
  const struct {
    const char* name;
    std::string text;
    int damaged;       // the point whose value does not read
    float x, y;        // what it gets
    int after;         // a point after it
    float x_after, y_after;
  } cases[] = {
      {"a.jcp", jcp_head + "    10050          7          x          9         10         11\n## END=\n", 7, 10.06f, 0.0f, 8,
       10.07f, 0.009f},  // three implied decimals
      {"b.jcp", jcp_head + "    1oo50          7          8          9         10         11\n## END=\n", 6, 10.05f, 0.007f, 10,
       10.09f, 0.011f},
      {"a.csv", csv_head + "10.00,100\n10.02,1234\nabc,def\n10.06,300\n10.08,0\n", 3, 10.04f, 0.0f, 4, 10.06f, 300.0f},
      {"b.csv", csv_head + "10.00,100\n10.02,1234\n10.04,x\n10.06,300\n10.08,0\n", 3, 10.04f, 0.0f, 5, 10.08f, 0.0f},
      {"c.csv", csv_head + "10.00,100\n10.02," + std::string(130, ' ') + "77\n10.04,5\n10.06,300\n10.08,0\n", 2, 10.02f,
       10.04f, 3, 10.06f, 300.0f},
      {"f.csv", csv_head + "10.00,100\n10.02,1234\n\n10.04  0\n10.06,\n\n9 77\n10.08,8\n", 4, 10.06f, 9.0f, 5, 10.08f,
       8.0f},
      {"g.csv", csv_head + "10.00,100\n10.02\n\n1234\n10.04,7\n", 4, 10.06f, 0.0f, 5, 10.08f, 0.0f},
      {"d.csv", csv_head + "10.00 100\n10.02 1234\nabc 50\n10.06 300\n10.08 0\n", 3, 10.04f, 50.0f, 4, 10.06f, 300.0f},
      {"e.csv", csv_head + "10.00 100\n10.02 x\n10.04 5\n10.06 300\n10.08 0\n", 2, 10.02f, 0.0f, 3, 10.04f, 5.0f},
  };
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.read(c.name, c.text, 13)) << c.name << " " << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << c.name << " " << t.last_box();
    ASSERT_EQ(t.points(), std::string(c.name).ends_with(".jcp") ? 10 : 5) << c.name;
    EXPECT_NEAR(t.p.store.X(c.damaged, 1), c.x, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(t.p.store.Y(c.damaged, 1), c.y) << c.name;
    EXPECT_FLOAT_EQ(t.p.store.sigY(c.damaged, 1), c.y == 0.0f ? 1.0f : std::sqrt(c.y)) << c.name;
    EXPECT_NEAR(t.p.store.X(c.after, 1), c.x_after, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(t.p.store.Y(c.after, 1), c.y_after) << c.name;
  }
}

// Blocks read after another pattern: every pattern of the plot is named
// after its index, the one loaded before included.
TEST(CurvidexPhilips, BlocksNameEveryPatternAsAScan) {
  Session t;
  std::string counts;
  for (int i = 1; i <= 40; ++i) counts += std::to_string(i <= 20 ? 100 : 10) + (i % 10 == 0 ? "\n" : " ");
  ASSERT_TRUE(t.read("i.dat", "HRPT title\nline 2\n10.0 0.1 11.9\n" + counts, 8)) << t.last_box();
  ASSERT_EQ(t.p.store.data_file_features(1).short_name, "i.dat");
  ASSERT_TRUE(t.read("SCAN01", "4\n1\n1000\n10\n20\n4\n9\n16\n25\n36\n1\n2\n500\n30\n40\n1\n0\n", 13))
      << t.last_box();
  ASSERT_EQ(t.patterns(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.p.store.data_file_features(i).short_name, "scan_#" + std::to_string(i)) << i;
}

// Each item of an old Philips file is its own free-format read: a null
// item (a lone comma or slash) keeps the value before it, the block before's
// for a count, and is 0 for an intensity (not what the store held).  Block
// 2 takes m = 4 again: 5 points from 3.0 to 4.0 by 1/3.5.
TEST(CurvidexPhilips, NullItemsKeepTheValueBefore) {
  Session t;
  t.p.store.Y(2, 1) = 99.0f;  // left by an earlier file
  ASSERT_TRUE(t.read("SCAN09", "4\n1\n1000\n10\n20\n4\n/\n,25\n25\n36\n,\n2\n500\n30\n40\n1\n0\n7\n8\n9\n", 13))
      << t.last_box();
  ASSERT_EQ(t.patterns(), 2);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(4, 1), 25.0f);
  ASSERT_EQ(t.points(2), 5);
  EXPECT_NEAR(t.p.store.X(5, 2), 3.0f + 4.0f / 3.5f, 1e-5f);
  EXPECT_FLOAT_EQ(t.p.store.Y(5, 2), 9.0f);
}

TEST(CurvidexPhilips, BlocksFillConsecutiveSlots) {
  Session t;
  // Block 1: m = 4 (5 points), 1.0 to 2.0 in tenths -> step 1/3.5 (÷ (m - 0.5)); block 2: m = 1, step 2.
  const std::string text = "4\n1\n1000\n10\n20\n4\n9\n16\n25\n36\n1\n2\n500\n30\n40\n1\n0\n";
  ASSERT_TRUE(t.read("SCAN01", text, 13)) << t.last_box();
  EXPECT_EQ(t.patterns(), 2);
  EXPECT_EQ(t.points(1), 5);
  EXPECT_NEAR(t.p.store.X(5, 1), 1.0f + 4.0f / 3.5f, 1e-5f);
  EXPECT_NEAR(t.p.store.X(2, 1), 1.0f + 1.0f / 3.5f, 1e-5f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(4, 1), 5.0f);
  EXPECT_FLOAT_EQ(t.p.store.Moniteur(1), 1000.0f);
  EXPECT_EQ(t.points(2), 2);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 2), 5.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 2), 1.0f);
  EXPECT_TRUE(t.p.state.kind.philips_multi_range);
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "scan_#2");
  // A block cut short fails; more blocks than slots are bounded and warned.
  Session s;
  EXPECT_FALSE(s.read("SCAN02", "4\n1\n1000\n10\n20\n4\n9\n", 13));
  EXPECT_NE(s.last_box().find("ends before the intensities"), std::string::npos);
  Session b(1);
  ASSERT_TRUE(b.read("SCAN03", text, 13));
  EXPECT_EQ(b.patterns(), 1);
  EXPECT_EQ(b.last_box(), "Curvidex warning:|!! Max_Patterns =   1 in Curvidex.set !!");
}

// The number of the last block decides: other than 1, the file is a scan
// series and its patterns are named by their index; 1, by the file name.
TEST(CurvidexPhilips, TheLastBlockNumberMarksAScanSeries) {
  const auto block = [](int b) { return "1\n" + std::to_string(b) + "\n1000\n100\n110\n4\n9\n"; };
  const struct Case {
    std::string text;
    int patterns;
    bool series;
  } cases[] = {
      {block(2), 1, true},
      {block(1), 1, false},
      {block(2) + block(1), 2, false},
      {block(1) + block(2), 2, true},
      {block(1) + block(1), 2, false},
  };
  for (const Case& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("SCAN07", c.text, 13)) << c.text << t.last_box();
    ASSERT_EQ(t.patterns(), c.patterns) << c.text;
    EXPECT_EQ(t.p.state.kind.philips_multi_range, c.series) << c.text;
    for (int i = 1; i <= c.patterns; ++i)
      EXPECT_EQ(t.p.store.data_file_features(i).short_name, c.series ? "scan_#" + std::to_string(i) : "SCAN07")
          << c.text << " pattern " << i;
  }
}

// The step is the range over m - 0.5, so the last point lies half a step
// beyond the end angle; a block of m = 0 is one point at its start.
TEST(CurvidexPhilips, BlockStepAndSinglePoint) {
  struct Case {
    const char* text;
    int points;
    float x1, x_last;
  };
  const Case cases[] = {
      {"4\n1\n1\n100\n140\n5\n6\n7\n8\n9\n", 5, 10.0f, 10.0f + 4.0f * 4.0f / 3.5f},  // Xmax 14.571
      {"2\n1\n1\n200\n210\n5\n6\n7\n", 3, 20.0f, 20.0f + 2.0f * 1.0f / 1.5f},
      {"0\n1\n1\n300\n310\n7\n", 1, 30.0f, 30.0f},
  };
  for (const Case& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("SCAN04", c.text, 13)) << c.text << t.last_box();
    ASSERT_EQ(t.points(1), c.points) << c.text;
    EXPECT_NEAR(t.p.store.X(1, 1), c.x1, 1e-4f) << c.text;
    EXPECT_NEAR(t.p.store.X(c.points, 1), c.x_last, 1e-4f) << c.text;
    EXPECT_FLOAT_EQ(t.p.store.Y(c.points, 1), c.points == 1 ? 7.0f : 4.0f + static_cast<float>(c.points)) << c.text;
  }
  // m = -1: a block of no point, then the next block.
  Session e;
  ASSERT_TRUE(e.read("SCAN05", "-1\n1\n1\n100\n110\n0\n2\n1\n200\n210\n9\n", 13)) << e.last_box();
  ASSERT_EQ(e.patterns(), 2);
  EXPECT_EQ(e.points(1), 0);
  ASSERT_EQ(e.points(2), 1);
  EXPECT_NEAR(e.p.store.X(1, 2), 20.0f, 1e-4f);
  EXPECT_FLOAT_EQ(e.p.store.Y(1, 2), 9.0f);
  // A count below that is refused.
  Session b;
  EXPECT_FALSE(b.read("SCAN06", "-2\n1\n1\n100\n110\n", 13));
  EXPECT_NE(b.last_box().find("negative point count"), std::string::npos) << b.last_box();
}

}  // namespace curvidex_panalytical_test

namespace curvidex_panalytical_test {

// Heads at the edges of their counts.  A count of 0 loads a pattern of no
// point (a JCP block of 0 is still one data line, so an "## END=" right
// after "## XYDATA=" is that line and the file then ends without its end
// line; a UDF range that runs back by one step is 0.5 + 1 - 1 = 0.5, so no
// point); an end line before the data, a count below 0 (a UDF range back
// by three steps) and a UDF head without its step are refused; a later
// "## NPOINTS=" above the points read leaves the count read.  The scan range is the head's, also
// when the data lines' X say otherwise.
TEST(CurvidexPanalytical, JcpAndCsvHeadCounts) {
  const std::string jcp_head = "## TITLE= t\n## FIRSTX= 10.0\n## LASTX= 10.04\n## DELTAX= 0.01\n";
  const std::string line = "    10000       1234       1234       1234       1234       1234\n";
  const std::string csv_head = "Title 1,t\nData angle range,10.02,10.04\nScan step size,0.02\n";
  const std::string udf_head = "SampleIdent,t,/\nDataAngleRange,10.00,";
  const struct {
    const char* name;
    std::string text;
    bool loads;
    int points;
    float scan_start, scan_end;  // of a load: the head's range
  } cases[] = {
      {"z.jcp", jcp_head + "## NPOINTS= 0\n## XYDATA= X++<Y..Y>\n" + line + "## END=\n", true, 0, 10.0f, 10.04f},
      {"n.jcp", jcp_head + "## NPOINTS= 0\n## XYDATA= X++<Y..Y>\n## END=\n", false, 0, 0.0f, 0.0f},
      {"z.csv", csv_head + "No. of points,0\n[Scan points]\nAngle,Intensity\n", true, 0, 10.02f, 10.04f},
      {"e.jcp", "## TITLE= t\n## END=\n", false, 0, 0.0f, 0.0f},
      {"m.jcp", jcp_head + "## NPOINTS= -5\n## XYDATA= X++<Y..Y>\n" + line + "## END=\n", false, 0, 0.0f, 0.0f},
      {"m.csv", csv_head + "No. of points,-2\n[Scan points]\nAngle,Intensity\n10.02,1\n", false, 0, 0.0f, 0.0f},
      {"l.jcp", jcp_head + "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n" + line + "## NPOINTS= 6\n## END=\n", true, 5, 10.0f,
       10.04f},
      {"z.udf", udf_head + "9.98,/\nScanStepSize,0.02,/\nRawScan\n", true, 0, 10.0f, 9.98f},
      {"m.udf", udf_head + "9.94,/\nScanStepSize,0.02,/\nRawScan\n", false, 0, 0.0f, 0.0f},
      {"s.udf", udf_head + "10.04,/\nRawScan\n     100,     200,     300\n", false, 0, 0.0f, 0.0f},
      // Data X at 20 and 10.5, heads at 10.0 and 10.02.
      {"d.jcp", jcp_head + "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n" + "    20000" + line.substr(9) + "## END=\n", true, 5,
       10.0f, 10.04f},
      {"d.csv", csv_head + "No. of points,2\n[Scan points]\nAngle,Intensity\n10.50,5\n10.52,6\n", true, 2, 10.02f,
       10.04f},
  };
  for (const auto& c : cases) {
    Session t;
    t.p.state.command.read_ok = true;  // as after an earlier load
    const bool read = t.read(c.name, c.text, 13);
    EXPECT_EQ(read, c.loads) << c.name << " " << t.last_box();
    if (c.loads) {
      EXPECT_EQ(t.patterns(), 1) << c.name;
      EXPECT_EQ(t.points(), c.points) << c.name;
      EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, c.scan_start) << c.name;
      EXPECT_FLOAT_EQ(t.p.state.scan.scan_end, c.scan_end) << c.name;
      EXPECT_EQ(t.last_box(), "") << c.name;
    } else {
      EXPECT_EQ(t.patterns(), 0) << c.name;
      EXPECT_EQ(t.last_box(), erroneous_title(t.p.readers.data_file_name) + "|! Erroneous format !") << c.name;
    }
  }
  // The data's own X stay in the pattern: 20.00 and 20.01 (the head's step).
  Session x;
  ASSERT_TRUE(x.read("x.jcp", jcp_head + "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n" + "    20000" + line.substr(9) +
                                   "## END=\n",
                     13))
      << x.last_box();
  EXPECT_FLOAT_EQ(x.p.store.X(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(x.p.store.X(2, 1), 20.01f);
  // A later count within the points read is the count kept: 5 read, 3 kept.
  Session k;
  ASSERT_TRUE(k.read("k.jcp", jcp_head + "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n" + line + "## NPOINTS= 3\n## END=\n", 13))
      << k.last_box();
  EXPECT_EQ(k.points(), 3);
  // Every value of the lines read counts: with 7 announced, two lines of
  // five are read, so a later 9 keeps 9 points, X(9) = 10.10 + 3 x 0.02 =
  // 10.16 and Y(9) the fourth field of line 2 (9.000); a later 12 keeps the
  // 10 read.
  const std::string two_lines = "## TITLE= t\n## FIRSTX= 10.0\n## DELTAX= 0.02\n## NPOINTS= 7\n## XYDATA= X++<Y..Y>\n"
                                "    10000       1000       2000       3000       4000       5000\n"
                                "    10100       6000       7000       8000       9000      10000\n";
  for (const auto& [later, points] : {std::pair{9, 9}, std::pair{12, 10}, std::pair{3, 3}}) {
    Session t;
    ASSERT_TRUE(t.read("n.jcp", two_lines + "## NPOINTS= " + std::to_string(later) + "\n## END=\n", 13))
        << later << t.last_box();
    ASSERT_EQ(t.points(), points) << later;
    EXPECT_NEAR(t.p.store.X(points, 1), 10.0f + 0.1f * float((points - 1) / 5) + 0.02f * float((points - 1) % 5),
                1e-5f)
        << later;
    EXPECT_FLOAT_EQ(t.p.store.Y(points, 1), float(points)) << later;
  }
}

}  // namespace curvidex_panalytical_test

namespace curvidex_panalytical_test {

// A head value that is missing (the line ends before it) is the end of its
// record, not an error: the file loads and the value keeps the one in force
// (Cu K-alpha2 1.54439 A, International Tables Vol. C, 4.2.2; a scan range
// not yet set, 0; the slot's count), or the one an earlier line of the
// file gave.  Of a range of two values only the one given is taken.
TEST(CurvidexPanalytical, MissingHeadValuesKeepTheValuesInForce) {
  const std::string jcp =
      "## TITLE= test\n##$WAVELENGTH ALPHA1= 1.5406\n## FIRSTX= 10.0\n## LASTX= 10.04\n## DELTAX= 0.01\n"
      "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n"
      "    10000       1234       1234       1234       1234       1234\n## END=\n";
  const std::string csv = corundum_csv;
  const struct {
    const char* name;
    std::string text, from, to;
    int points;
    float lambda2, scan_start, scan_end;
    int count_in_force = 0;
    float lambda1 = 1.5406f;
  } cases[] = {
      {"a.udf", udf(3501), "LabdaAlpha2,          1.54443,/", "LabdaAlpha2,,/", 3501, 1.54439f, 10.0f, 80.0f},
      {"b.udf", udf(3501), "LabdaAlpha2,          1.54443,/", "LabdaAlpha2,   ,/", 3501, 1.54439f, 10.0f, 80.0f},
      {"a.jcp", jcp, "## FIRSTX= 10.0", "## FIRSTX=", 5, 1.54439f, 0.0f, 10.04f},
      {"b.jcp", jcp, "## NPOINTS= 5", "## NPOINTS=", 3, 1.54439f, 10.0f, 10.04f, 3},
      {"a.csv", csv, "K-Alpha2 wavelength,1.5444", "K-Alpha2 wavelength,", 2, 1.54439f, 10.02f, 10.04f},
      {"b.csv", csv, "Data angle range,10.02,10.04", "Data angle range,10.0000", 2, 1.5444f, 10.0f, 0.0f},
      {"c.csv", csv, "No. of points,2", "No. of points,", 1, 1.5444f, 10.02f, 10.04f, 1},
      // A line without its value after one with it: the file's value stays.
      {"c.jcp", jcp, "## NPOINTS= 5", "## NPOINTS= 5\n## NPOINTS=", 5, 1.54439f, 10.0f, 10.04f, 3},
      {"d.jcp", jcp, "##$WAVELENGTH ALPHA1= 1.5406", "##$WAVELENGTH ALPHA1= 1.70000\n##$WAVELENGTH ALPHA1=", 5,
       1.54439f, 10.0f, 10.04f, 0, 1.7f},
      {"d.csv", csv, "No. of points,2", "No. of points,2\nNo. of points,", 2, 1.5444f, 10.02f, 10.04f, 1},
      {"e.csv", csv, "K-Alpha2 wavelength,1.5444", "K-Alpha2 wavelength,1.5444\nK-Alpha2 wavelength,", 2, 1.5444f,
       10.02f, 10.04f},
      {"f.csv", csv, "Data angle range,10.02,10.04", "Data angle range,10.02,10.04\nData angle range,10.5,", 2,
       1.5444f, 10.5f, 10.04f},
  };
  for (const auto& c : cases) {
    Session t(4, 4000);
    t.p.readers.lambda2 = 1.54439f;
    t.p.store.nombre_de_points(1) = c.count_in_force;
    std::string text = c.text;
    ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
    text.replace(text.find(c.from), c.from.size(), c.to);
    ASSERT_TRUE(t.read(c.name, text, 13)) << c.name << " " << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << c.name << " " << t.last_box();
    EXPECT_EQ(t.patterns(), 1) << c.name;
    EXPECT_EQ(t.points(), c.points) << c.name;
    EXPECT_FLOAT_EQ(t.p.readers.lambda2, c.lambda2) << c.name;
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_start, c.scan_start) << c.name;
    EXPECT_FLOAT_EQ(t.p.state.scan.scan_end, c.scan_end) << c.name;
    EXPECT_FLOAT_EQ(t.p.store.wavelength(1), c.lambda1) << c.name;
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, c.lambda1) << c.name;
  }
}

// The title line names the plot when it is read: a later one over an
// earlier one, and also in a file that then fails (the line was read
// before the end of the file was met).
TEST(CurvidexPanalytical, TitleLinesNameThePlotAsTheyAreRead) {
  const std::string good_csv = "Title 1,My CSV scan\nNo. of points,1\n[Scan points]\nAngle,I\n10.02,1234\n";
  const std::string jcp_data =
      "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n    10000       1234       1234       1234       1234       1234\n";
  const struct {
    const char* name;
    std::string text;
    bool loads;
    const char* title;
  } cases[] = {
      {"noscan.csv", "Title 1,Other title\nNo. of points,1\n", false, "Other title"},
      {"two.csv", "Title 1,first\nTitle 1,second\nNo. of points,1\n[Scan points]\nAngle,I\n10.02,1234\n", true, "second"},
      {"two.jcp", "## TITLE= first\n## FIRSTX= 10.0\n## DELTAX= 0.01\n" + jcp_data + "## TITLE= after the data\n## END=\n",
       true, " after the data"},
      {"noend.jcp", "## TITLE= no end\n## FIRSTX= 10.0\n## DELTAX= 0.01\n" + jcp_data, false, " no end"},
      {"bad.csv", "Title 1,before\nScan step size,step\nTitle 1,after\n[Scan points]\nAngle,I\n", false, "before"},
  };
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("a.csv", good_csv, 13)) << t.last_box();
    ASSERT_EQ(t.p.state.legends.main_title, "My CSV scan");
    EXPECT_EQ(t.read(c.name, c.text, 13), c.loads) << c.name << " " << t.last_box();
    EXPECT_EQ(t.p.state.legends.main_title, c.title) << c.name;
  }
}

// An old Philips block of more points than the store holds loads its first
// MaxPoints points, says so, and the blocks after it are read: 15 counts
// into a store of 10, then a block of 2.
TEST(CurvidexPhilips, BlockBeyondTheStoreKeepsItsFirstPoints) {
  std::string text = "14\n1\n1\n100\n240\n";
  for (int i = 1; i <= 15; ++i) text += std::to_string(100 + i) + "\n";
  text += "1\n2\n1\n300\n310\n7\n8\n";
  Session t(4, 10);
  ASSERT_TRUE(t.read("SCAN07", text, 13)) << t.last_box();
  EXPECT_NE(t.last_box().find("! NPTS = 10. Please increase MaxPoints"), std::string::npos) << t.last_box();
  ASSERT_EQ(t.patterns(), 2);
  ASSERT_EQ(t.points(1), 10);
  // The step of the whole block: 14 units over m - 0.5 = 13.5 steps.
  EXPECT_NEAR(t.p.store.X(10, 1), 10.0f + 9.0f * 14.0f / 13.5f, 1e-4f);
  EXPECT_FLOAT_EQ(t.p.store.Y(10, 1), 110.0f);
  ASSERT_EQ(t.points(2), 2);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 2), 7.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 2), 8.0f);
}

}  // namespace curvidex_panalytical_test

namespace curvidex_panalytical_test {

// A name without an extension is an old Philips file whatever the session
// read before: a block of m = 4 from 10.0 to 11.0 gives 5 points at a step
// of 1.0 / 3.5 (X(5) = 10 + 4 / 3.5 = 11.142857).
TEST(CurvidexPhilips, NoExtensionAfterAnotherFormatIsPhilips) {
  const std::string philips = "4\n1\n1\n100\n110\n5\n6\n7\n8\n9\n";
  const struct {
    const char* first;
    std::string text;
  } cases[] = {
      {"nomono.udf", udf(9)},
      {"a.jcp", "## TITLE= t\n## FIRSTX= 10.0\n## LASTX= 10.04\n## DELTAX= 0.01\n## NPOINTS= 5\n"
                "## XYDATA= X++<Y..Y>\n    10000       1234       1234       1234       1234       1234\n## END=\n"},
      {"a.csv", "Title 1,t\nData angle range,10.02,10.04\nScan step size,0.02\nNo. of points,2\n[Scan points]\n"
                "Angle,Intensity\n10.02,1\n10.04,2\n"},
  };
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.read(c.first, c.text, 13)) << c.first << " " << t.last_box();
    ASSERT_TRUE(t.read("scan2", philips, 13)) << c.first << " " << t.last_box();
    ASSERT_EQ(t.patterns(), 2) << c.first;
    ASSERT_EQ(t.points(2), 5) << c.first;
    EXPECT_NEAR(t.p.store.X(1, 2), 10.0f, 1e-4f) << c.first;
    EXPECT_NEAR(t.p.store.X(5, 2), 10.0f + 4.0f / 3.5f, 1e-4f) << c.first;
    EXPECT_FLOAT_EQ(t.p.store.Y(5, 2), 9.0f) << c.first;
  }
}

// A JCP or CSV count beyond the store is cut at its head line: the box is
// shown there and the first MaxPoints points are read, the file's later
// points and a missing end line notwithstanding.
TEST(CurvidexPanalytical, JcpAndCsvCountsBeyondTheStoreCutAtTheHead) {
  const int max_points = 20;
  std::string csv = "Title 1,t\nData angle range,10.00,10.46\nScan step size,0.02\nNo. of points,24\n"
                    "[Scan points]\nAngle,Intensity\n";
  for (int i = 0; i < 22; ++i) csv += std::to_string(10.0 + 0.02 * i) + "," + std::to_string(100 + i) + "\n";
  std::string jcp = "## TITLE= t\n## FIRSTX= 10.0\n## LASTX= 10.23\n## DELTAX= 0.01\n## NPOINTS= 24\n"
                    "## XYDATA= X++<Y..Y>\n";
  char b[80];
  for (int l = 0; l < 5; ++l) {
    std::snprintf(b, sizeof b, "%9d", 10000 + 50 * l);
    jcp += b;
    for (int k = 1; k <= 5; ++k) {
      std::snprintf(b, sizeof b, "%11d", (100 + 5 * l + k) * 1000);
      jcp += b;
    }
    jcp += "\n";
  }
  const struct {
    const char* name;
    std::string text;
    bool loads;
  } cases[] = {
      {"short.csv", csv, true},        // 24 announced, 22 given, 20 read
      {"end.jcp", jcp + "## END=\n", true},
      {"noend.jcp", jcp, false},       // the box, then the missing end line
  };
  for (const auto& c : cases) {
    Session t(4, max_points);
    EXPECT_EQ(t.read(c.name, c.text, 13), c.loads) << c.name << " " << t.last_box();
    ASSERT_FALSE(t.boxes.empty()) << c.name;
    EXPECT_NE(t.boxes.front().find("! NPTS = 20. Please increase MaxPoints"), std::string::npos)
        << c.name << " " << t.boxes.front();
    if (c.loads) {
      ASSERT_EQ(t.points(), max_points) << c.name;
      EXPECT_EQ(t.boxes.size(), 1u) << c.name << " " << t.last_box();
      EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 101.0f - (c.name[0] == 's' ? 1.0f : 0.0f)) << c.name;
      EXPECT_FLOAT_EQ(t.p.store.Y(20, 1), c.name[0] == 's' ? 119.0f : 120.0f) << c.name;
    } else {
      EXPECT_EQ(t.last_box(), erroneous_title(t.p.readers.data_file_name) + "|! Erroneous format !") << c.name;
    }
  }
}

// The CSV points are read free-format: a blank line among them gives no
// point, a point's second value may stand on the next line, and the count
// announced is read from the lines that follow.
TEST(CurvidexPanalytical, CsvBlankLinesAmongThePointsArePassedOver) {
  const std::string head = "Title 1,t\nData angle range,10.00,10.08\nScan step size,0.02\nNo. of points,5\n"
                           "[Scan points]\nAngle,Intensity\n";
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"one blank line", "10.00,1\n10.02,2\n\n10.04,3\n10.06,4\n10.08,5\n"},
      {"blank lines of blanks", "10.00,1\n   \n10.02,2\n10.04,3\n\n\n10.06,4\n10.08,5\n"},
      {"an X alone, its intensity on the next line", "10.00,1\n10.02\n2\n10.04,3\n10.06\n\n4\n10.08 5\n"},
  };
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("blank.csv", head + c.data, 13)) << c.what << " " << t.last_box();
    ASSERT_EQ(t.points(), 5) << c.what;
    for (int i = 1; i <= 5; ++i) {
      EXPECT_NEAR(t.p.store.X(i, 1), 10.0f + 0.02f * float(i - 1), 1e-5f) << c.what << " " << i;
      EXPECT_FLOAT_EQ(t.p.store.Y(i, 1), float(i)) << c.what << " " << i;
    }
  }
}

}  // namespace curvidex_panalytical_test
