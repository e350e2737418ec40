#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_multidetector_test {

using Session = curvidex_readers_test_session::Reader_Session;

TEST(CurvidexMultiDetector, EsrfAnalysers) {
  Session t(8, 20);
  // 12 values: X, three items, six analysers, two items; a 14-value line reads its first 12.
  const std::string text = "# header\n10.0 1 2.5 3 1 2 3 4 5 6 7 8\n10.1 1 2.5 3 11 12 13 14 15 16 7 8 99 99\n";
  ASSERT_TRUE(t.read("esrf.dat", text, 51)) << t.last_box();
  EXPECT_EQ(t.patterns(), 6);
  EXPECT_EQ(t.points(6), 2);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 6), 16.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 4), 10.1f);
  EXPECT_EQ(t.p.store.sigma(3), 0);
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "analyser_2");
  EXPECT_FALSE(t.p.state.kind.raw_data_loaded);
  // More analysers than patterns: the first Max_Patterns, warned.
  Session s(4, 20);
  ASSERT_TRUE(s.read("esrf.dat", text, 51));
  EXPECT_EQ(s.patterns(), 4);
  EXPECT_EQ(s.last_box(), "Curvidex warning:|!! Max_Patterns =   4 in Curvidex.set !!");
  // A first line of six values: X, three items and two items, no analyser;
  // the file is read with no pattern.  Five values would give a negative
  // count: refused.
  Session e(8, 20);
  EXPECT_TRUE(e.read("esrf.dat", "10.0 1 2.5 3 7 8\n10.1 1 2.5 3 7 8\n", 51)) << e.last_box();
  EXPECT_EQ(e.patterns(), 0);
  EXPECT_TRUE(e.boxes.empty()) << e.last_box();
  Session f(8, 20);
  EXPECT_FALSE(f.read("esrf.dat", "10.0 1 2.5 3 7\n", 51));
  EXPECT_NE(f.last_box().find("Error reading \"ESRF multi analysers\" format"), std::string::npos);
}

TEST(CurvidexMultiDetector, EsrfShortLineEndsTheDataWithItsPoint) {
  // Two analysers: lines of 10 values.  A line short of them ends the data,
  // that point counted with the values it has; the lines after it are not read.
  const std::string good1 = "10.0 1 2.5 3 100 200 7 8\n", good2 = "10.1 1 2.5 3 110 210 7 8\n";
  const std::string after = "10.3 1 2.5 3 130 230 7 8\n10.4 1 2.5 3 140 240 7 8\n";
  const struct {
    std::string third;
    int points;
    float x3, y3_1, y3_2;
  } cases[] = {
      {"10.2 1 2.5 3 120 220 7\n", 3, 10.2f, 120.0f, 220.0f},  // a trailing item missing
      {"10.2 1 2.5 3 120\n", 3, 10.2f, 120.0f, 0.0f},          // an intensity missing
      {"\n", 3, 0.0f, 0.0f, 0.0f},                              // a blank line
      {"# a comment\n", 4, 10.3f, 130.0f, 230.0f},               // skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.third);
    Session t(8, 20);
    ASSERT_TRUE(t.read("esrf.dat", good1 + good2 + c.third + after, 51)) << t.last_box();
    EXPECT_EQ(t.patterns(), 2);
    EXPECT_EQ(t.points(1), c.points);
    EXPECT_EQ(t.points(2), c.points);
    EXPECT_FLOAT_EQ(t.p.store.X(3, 2), c.x3);
    EXPECT_FLOAT_EQ(t.p.store.Y(3, 1), c.y3_1);
    EXPECT_FLOAT_EQ(t.p.store.Y(3, 2), c.y3_2);
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
  }
}

TEST(CurvidexMultiDetector, Py2CountersAndTheirShifts) {
  for (int shifts : {20, 50}) {
    Session t(80, 100);
    std::string text = "PY2 run\nlambda : 2.52\nl3\nl4\n";
    for (int k = 1; k <= shifts; ++k) text += std::to_string(0.1 * k).substr(0, 4) + " ";
    text += "\nl6\nl7\nl8\nl9\nl10\nl11\nl12\n";
    for (int r = 0; r < 3; ++r) {
      text += std::to_string(20 + r);
      for (int k = 1; k <= shifts; ++k) text += " " + std::to_string(100 * r + k);
      text += " 0\n";
    }
    ASSERT_TRUE(t.read("py2.dat", text, 52)) << t.last_box();
    EXPECT_EQ(t.patterns(), shifts);
    EXPECT_EQ(t.points(shifts), 3);  // every record is a point
    EXPECT_FLOAT_EQ(t.p.store.X(2, 3), 21.0f - 0.3f);
    EXPECT_FLOAT_EQ(t.p.store.Y(3, shifts), static_cast<float>(200 + shifts));
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, 2.52f);
    EXPECT_EQ(t.p.store.data_file_features(shifts).short_name, "counter_" + std::to_string(shifts));
    EXPECT_FALSE(t.p.state.drawing.write_filenames);  // a name a counter is not written
    // A record cut by the end of the file ends the points: the records
    // before it are kept and the read is good.
    std::string no_extra = "23";  // every count, the value after them missing
    for (int k = 1; k <= shifts; ++k) no_extra += " 5";
    for (const std::string& cut : {std::string("23"), std::string("23 1 2 3"), no_extra}) {
      SCOPED_TRACE(cut);
      Session c(80, 100);
      ASSERT_TRUE(c.read("py2.dat", text + cut + "\n", 52)) << c.last_box();
      EXPECT_EQ(c.patterns(), shifts);
      EXPECT_EQ(c.points(1), 3);
      EXPECT_FLOAT_EQ(c.p.store.Y(3, 1), 201.0f);
      EXPECT_TRUE(c.boxes.empty()) << c.last_box();
    }
  }
}

// A PY2 file that ends in its twelve head lines is read with no point, as
// many counters as its shifts line gives (20 without one); a shifts line
// of fewer than 20 values is refused.
TEST(CurvidexMultiDetector, Py2HeadCutShort) {
  std::string fifty;
  for (int k = 1; k <= 50; ++k) fifty += "0.1 ";
  struct Case {
    std::string text;
    int counters;  // 0: refused
  };
  const Case cases[] = {
      {"PY2 run\nlambda : 2.52\nl3\n", 20},
      {"PY2 run\nlambda : 2.52\nl3\nl4\n" + fifty + "\nl6\n", 50},
      {"PY2 run\nlambda : 2.52\nl3\nl4\n0.1 0.2 0.3\nl6\nl7\nl8\nl9\nl10\nl11\nl12\n20 1 2 3 0\n", 0},
  };
  for (const Case& c : cases) {
    Session t(80, 100);
    const bool ok = t.read("py2.dat", c.text, 52);
    if (c.counters == 0) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(t.last_box().substr(t.last_box().find('|')), "| line #5: detectors shift") << c.text;
      continue;
    }
    ASSERT_TRUE(ok) << c.text << "\n" << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
    EXPECT_EQ(t.patterns(), c.counters) << c.text;
    EXPECT_EQ(t.points(1), 0);
    EXPECT_FLOAT_EQ(t.p.readers.lambda1, 2.52f);
  }
}

TEST(CurvidexMultiDetector, Py8DetectorsAndTheStoreEnlarged) {
  Session t(6, 100);
  std::string text = "h1\nh2\nh3\nh4\nh5\nh6\nh7\n";
  for (int r = 0; r < 2; ++r) {
    text += "1 0.5 10 30 50 70 90 110 130\n";
    for (int d = 1; d <= 70; ++d) text += std::to_string(d + 1000 * r) + (d % 10 == 0 ? "\n" : " ");
  }
  ASSERT_TRUE(t.read("py8.dat", text, 53)) << t.last_box();
  EXPECT_EQ(t.p.dims.Max_Patterns, 75);
  EXPECT_EQ(t.p.dims.MaxPoints, 2500);
  EXPECT_EQ(t.patterns(), 70);
  EXPECT_EQ(t.points(70), 2);  // the last point is kept
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 10), 28.0f);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 70), 148.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 70), 1070.0f);
  // A failed read takes its 70 counters back: the pattern loaded before
  // them goes too.
  Session a(80, 100);
  ASSERT_TRUE(a.read("a.dat", "10 100\n11 400\n", 1)) << a.last_box();
  EXPECT_FALSE(a.read("py8.dat", "h1\nh2\nh3\nh4\nh5\nh6\nh7\n1 0.5 360.5 30 50 70 90 110 130\n", 53));
  EXPECT_NE(a.last_box().find("! Erroneous format: 2THETA > 360. !"), std::string::npos);
  EXPECT_EQ(a.patterns(), 0);
  EXPECT_EQ(a.p.state.selection.nb_files_on_screen, 0);
  EXPECT_FALSE(a.p.readers.mpd_counters_read);
  // The file ends inside the counts of a third point: the two points before
  // it are read, and the read is good.
  Session b(80, 100);
  ASSERT_TRUE(b.read("py8.dat", text + "1 0.5 12 30 50 70 90 110 130\n1 2 3\n", 53)) << b.last_box();
  EXPECT_EQ(b.points(70), 2);
  EXPECT_TRUE(b.boxes.empty()) << b.last_box();
  // An unreadable first record, or an unreadable count: the "! Problem !"
  // box titled with the file, and " => Problem !" in the log.  The first
  // ends the read; after the second the point is kept (its angles set) and
  // the reading goes on to the next point.
  std::string next_point = "1 0.5 14 30 50 70 90 110 130\n";
  for (int d = 1; d <= 70; ++d) next_point += std::to_string(d + 4000) + (d % 10 == 0 ? "\n" : " ");
  const struct {
    std::string bad;
    bool ok;
    int points;
  } cases[] = {{"1 0.5 1x 30 50 70 90 110 130\n", false, 0},
               {"1 0.5 12 30 50 70 90 110 130\n1 2 x 4\n" + next_point, true, 4}};
  for (const auto& k : cases) {
    const std::string& bad = k.bad;
    SCOPED_TRACE(bad);
    Session c(80, 100);
    c.p.state.dirs.log_enabled = true;
    EXPECT_EQ(c.read("py8.dat", text + bad, 53), k.ok);
    if (k.ok) {
      EXPECT_EQ(c.points(70), k.points);
      EXPECT_FLOAT_EQ(c.p.store.X(3, 1), 12.0f);
      EXPECT_FLOAT_EQ(c.p.store.Y(3, 2), 2.0f);
      EXPECT_FLOAT_EQ(c.p.store.X(4, 1), 14.0f);
      EXPECT_FLOAT_EQ(c.p.store.Y(4, 70), 4070.0f);
    }
    ASSERT_FALSE(c.boxes.empty());
    const std::string& box = c.boxes.front();
    EXPECT_EQ(box.rfind("Curvidex message: /", 0), 0u) << box;
    EXPECT_EQ(box.substr(box.find('|') - 7), "py8.dat|! Problem !") << box;
    EXPECT_NE(std::find(c.log.begin(), c.log.end(), " => Problem !"), c.log.end());
  }
}

// At most MaxPoints points are read, the last of them not kept: a file of
// MaxPoints points or more keeps MaxPoints - 1, said with the MaxPoints box.
TEST(CurvidexMultiDetector, Py8PointLimit) {
  struct Case {
    int file_points, kept;
    bool box;
  };
  const Case cases[] = {{2, 2, false}, {3, 2, true}, {5, 2, true}};
  for (const Case& c : cases) {
    std::string text = "h1\nh2\nh3\nh4\nh5\nh6\nh7\n";
    for (int r = 1; r <= c.file_points; ++r) {
      text += "1 0.5 " + std::to_string(10 * r) + " 30 50 70 90 110 130\n";
      for (int d = 1; d <= 70; ++d) text += std::to_string(d + 1000 * r) + (d % 10 == 0 ? "\n" : " ");
    }
    Session t(80, 3);  // MaxPoints 3
    ASSERT_TRUE(t.read("py8.dat", text, 53)) << c.file_points << " " << t.last_box();
    EXPECT_EQ(t.patterns(), 70);
    EXPECT_EQ(t.points(1), c.kept) << c.file_points;
    EXPECT_EQ(t.points(70), c.kept) << c.file_points;
    EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 20.0f);
    EXPECT_FLOAT_EQ(t.p.store.Y(2, 70), 2070.0f);
    EXPECT_FALSE(t.p.state.drawing.write_filenames);  // a name a detector is not written
    if (c.box) {
      EXPECT_EQ(t.last_box(), "Curvidex message: |! NPTS = 3. Please increase MaxPoints in \"Curvidex.set\" file !");
    } else {
      EXPECT_TRUE(t.boxes.empty()) << t.last_box();
    }
  }
}

// A PY5 point is one free-format record: X, three integers and the
// intensity, from as many lines as they take; the rest of the record's
// last line is passed over, and a record cut by the end of the file is no point.
TEST(CurvidexMultiDetector, Py5RecordsAcrossLines) {
  const std::string head = "head\nFILE 12\n1\n2\n3\n4\n5\n6\n";
  struct Case {
    std::string data;
    int points;  // 0: refused with "! Problem !"
  };
  const Case cases[] = {
      {"1234 0 0\n0 16\n1244 0 0 0 25\n", 2},
      {"1234 0 0 0 16\n\n1244\n0\n0 0 25\n", 2},
      {"1234 0 0 0 16 99\n1244 0 0 0 25\n", 2},
      {"1234 0 0 0 16\n1244 0 0 0 25\n1254 0 0\n", 2},
      {"1234 0 0 0 16\n12x4 0 0 0 25\n", 0},
  };
  for (const Case& c : cases) {
    Session t;
    const bool ok = t.read("py5.dat", head + c.data, 55);
    if (c.points == 0) {
      EXPECT_FALSE(ok) << c.data;
      EXPECT_EQ(t.last_box().substr(t.last_box().find('|')), "|! Problem !") << c.data;
      continue;
    }
    ASSERT_TRUE(ok) << c.data << "\n" << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << c.data << "\n" << t.last_box();
    ASSERT_EQ(t.points(), c.points) << c.data;
    EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 12.34f);
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 16.0f);
    EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 12.44f);
    EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 5.0f);
    EXPECT_NEAR(t.p.state.scan.scan_step, 0.1f, 1e-5f);
  }
}

TEST(CurvidexMultiDetector, Py5AndPy1Py3) {
  Session t;
  ASSERT_TRUE(t.read("py5.dat", "head\nFILE 12\n1\n2\n3\n4\n5\n6\n1234 0 0 0 16\n1244 0 0 0 0\n", 55)) << t.last_box();
  EXPECT_EQ(t.points(), 2);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 12.34f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 1.0f);
  EXPECT_EQ(t.p.store.sigma(1), 1);
  Session e;
  EXPECT_FALSE(e.read("py5.dat", "no file line\n", 55));
  EXPECT_EQ(e.last_box(), "Curvidex message: PY5 data|=> Erroneous format !");
  // A head cut by the end of the file reads on: PY5 finds no point there,
  // PY8 gives its 70 patterns of no point.
  Session cut5;
  EXPECT_FALSE(cut5.read("py5.dat", "head\nFILE 12\n1\n2\n", 55));
  EXPECT_EQ(cut5.last_box(), "Curvidex message: ERROR in file " + cut5.p.readers.data_file_name + "|! Fewer than two points !");
  Session cut8(80, 100);
  EXPECT_TRUE(cut8.read("py8.dat", "h1\nh2\nh3\n", 53)) << cut8.last_box();
  EXPECT_EQ(cut8.patterns(), 70);
  EXPECT_EQ(cut8.points(70), 0);
  EXPECT_TRUE(cut8.boxes.empty()) << cut8.last_box();

  // PY1/PY3: 50 data lines of eight I9 fields give 400 points, step 0.2, start from line 7.
  Session p13(4, 500);
  std::string text = "PY3 title\nl2\nl3\nl4\nl5\nl6\n" + std::string(18, ' ') + "  22957\n";
  char b[16];
  for (int l = 0; l < 50; ++l) {
    std::snprintf(b, sizeof b, "%3d", l);
    text += b;
    for (int k = 0; k < 8; ++k) {
      std::snprintf(b, sizeof b, "%9d", l * 8 + k + 1);
      text += b;
    }
    text += "\n";
  }
  ASSERT_TRUE(p13.read("py3.dat", text, 54)) << p13.last_box();
  ASSERT_EQ(p13.points(), 400);
  EXPECT_FLOAT_EQ(p13.p.store.X(1, 1), 10.0f);
  EXPECT_NEAR(p13.p.store.X(400, 1), 10.0f + 399 * 0.2f, 1e-3f);
  EXPECT_FLOAT_EQ(p13.p.store.Y(400, 1), 400.0f);
  EXPECT_EQ(p13.p.state.legends.main_title, "PY3 title");
  // A blank data line is eight fields of 0: 49 lines and a blank one are
  // still 400 points, the later intensities eight places on.
  Session blank(4, 500);
  {
    const size_t line_10 = text.find('\n', text.find("\n  9 ") + 1) + 1;
    const std::string with_blank = text.substr(0, line_10) + "\n" + text.substr(text.find('\n', line_10) + 1);
    ASSERT_TRUE(blank.read("py3.dat", with_blank, 54)) << blank.last_box();
  }
  ASSERT_EQ(blank.points(), 400);
  EXPECT_FLOAT_EQ(blank.p.store.Y(80, 1), 80.0f);
  for (int i = 81; i <= 88; ++i) EXPECT_FLOAT_EQ(blank.p.store.Y(i, 1), 0.0f) << i;
  EXPECT_FLOAT_EQ(blank.p.store.Y(89, 1), 89.0f);
  EXPECT_FLOAT_EQ(blank.p.store.sigY(85, 1), 1.0f);
  // Another count reads no X axis: the start and step in force stay, and
  // so does a file that ends in its head (no point).
  Session o(4, 500);
  o.p.state.scan.scan_start = 5.0f;
  o.p.state.scan.scan_step = 0.5f;
  EXPECT_TRUE(o.read("py1.dat",
                     "t\nl2\nl3\nl4\nl5\nl6\nl7\n  1        1        2        3        4        5        6"
                     "        7        8\n",
                     54))
      << o.last_box();
  ASSERT_EQ(o.points(), 8);
  EXPECT_FLOAT_EQ(o.p.store.X(1, 1), 5.0f);
  EXPECT_FLOAT_EQ(o.p.store.X(8, 1), 8.5f);
  EXPECT_TRUE(o.boxes.empty()) << o.last_box();
  Session h(4, 500);
  EXPECT_TRUE(h.read("py1.dat", "title only\nl2\n", 54)) << h.last_box();
  EXPECT_EQ(h.points(), 0);
  EXPECT_EQ(h.p.state.legends.main_title, "title only");
  EXPECT_TRUE(h.boxes.empty()) << h.last_box();
  // A field that does not read: the box with the file and "! Problem !".
  Session bad(4, 500);
  EXPECT_FALSE(bad.read("py1.dat", "t\nl2\nl3\nl4\nl5\nl6\nl7\n  1      abc\n", 54));
  EXPECT_EQ(bad.last_box().substr(bad.last_box().find('|')), "|! Problem !") << bad.last_box();
}

TEST(CurvidexMultiDetector, EsrfLoadStartsFromAReset) {
  // A free-format file sets its own title; the multi-analyser file that
  // follows is read after the program's reset, so neither the title nor the
  // earlier pattern stays.
  Session t(8, 20);
  ASSERT_TRUE(t.read("own.dat", "XYDATA\nMy own title\n.\n.\n.\n.\n10 1\n11 4\n", 1)) << t.last_box();
  ASSERT_EQ(t.p.state.legends.main_title, "My own title");
  int resets = 0;
  t.cb.reinitialise = [&resets](curvidex_classic::curvidex_params& p) {
    ++resets;
    curvidex_classic::init_param(p, [](const char*) { return std::string(); });
  };
  const std::string text = "10.0 1 2.5 3 1 2 7 8\n10.1 1 2.5 3 11 12 7 8\n";
  ASSERT_TRUE(t.read("esrf.dat", text, 51)) << t.last_box();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(t.p.state.legends.main_title, "");
  EXPECT_EQ(t.patterns(), 2);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 2), 12.0f);
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "analyser_1");
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "analyser_2");
  EXPECT_TRUE(t.p.state.kind.multi_analyser_data_loaded);
}

}  // namespace curvidex_multidetector_test
