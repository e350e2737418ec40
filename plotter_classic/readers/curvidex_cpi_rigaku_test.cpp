#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_cpi_rigaku_test {

using Session = curvidex_readers_test_session::Reader_Session;

std::string cpi(const std::string& start, const std::string& end, const std::string& step, int counts,
                int value = 100) {
  std::string t = "SIETRONICS XRD SCAN\n" + start + "\n" + end + "\n" + step + "\nCu\n1.5406\n1-JAN-2000\nSCANDATA\n";
  for (int i = 0; i < counts; ++i) t += std::to_string(value) + "\n";
  return t;
}

TEST(CurvidexCpi, GridWavelengthAndSigmas) {
  Session t(4, 600);
  ASSERT_TRUE(t.read("a.cpi", cpi("10", "20", "0.02", 501, 0), 12)) << t.last_box();
  ASSERT_EQ(t.points(), 501);
  EXPECT_NEAR(t.p.store.X(501, 1), 20.0f, 1e-4f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 1.0f);  // count 0
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.5406f);
  Session u(4, 600);
  ASSERT_TRUE(u.read("b.cpi", cpi("10", "20", "0.02", 501, 144), 12));
  EXPECT_FLOAT_EQ(u.p.store.sigY(501, 1), 12.0f);
}

TEST(CurvidexCpi, RefusedRangesAndShortFiles) {
  struct Case {
    std::string text;
    std::string box;
  };
  const Case cases[] = {
      {cpi("10", "10", "0.02", 5), "! THmin <= THmax !"},
      {cpi("10", "10.01", "1", 5), "! Problem with THmin, step & THmax !"},
      {cpi("10", "11", "0", 5), "! Problem with THmin, step & THmax !"},
      {cpi("10", "11", "-0.1", 5), "! Problem with THmin, step & THmax !"},
      {cpi("10", "11", "0.1", 9), "the file ends after 9 of 11 points"},
      {cpi("10", "20", "0.01", 1001), "! NPTS = 600"},
      {"comment\n10\n", ": line3 (2Theta_max"},
      // The count of points is checked before lines 5 and 6 are read.
      {"comment\n10\n20\n0.01\n", "! NPTS = 600"},
      {"comment\n10\n10.01\n1\n", "! Problem with THmin, step & THmax !"},
      {"comment\n10\n11\n0.1\n", ": line 5 (target)"},
  };
  for (const Case& c : cases) {
    Session t(4, 600);
    EXPECT_FALSE(t.read("c.cpi", c.text, 12));
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << t.last_box();
    EXPECT_EQ(t.patterns(), 0);
  }
}

TEST(CurvidexRigaku, TextFileSeparatorsAndHeader) {
  Session t;
  const std::string text = "Sample\tquartz\nStart\t10\nStop\t10.3\nStep\t0.1\n10.0\t4\n10.1,9\n10.2 16\n10.3\t25\n";
  ASSERT_TRUE(t.read("q.txt", text, 15)) << t.last_box();
  ASSERT_EQ(t.points(), 4);
  EXPECT_EQ(t.p.state.legends.main_title, "quartz");
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 9.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(3, 1), 4.0f);
  EXPECT_NEAR(t.p.readers.step, 0.1f, 1e-6f);
  // Without a Step line the whole file is read as X, Y data.
  Session u;
  ASSERT_TRUE(u.read("p.txt", "Sample\tx\n1 4\n3 9\n", 15));
  EXPECT_EQ(u.points(), 2);
  EXPECT_FLOAT_EQ(u.p.readers.step, 2.0f);
  // One point has no step: refused.
  Session v;
  EXPECT_FALSE(v.read("o.txt", "Step\t0.1\n1 4\n", 15));
  // MaxPoints points: the report with MaxPoints + 1 and the points kept.
  Session w(4, 3);
  ASSERT_TRUE(w.read("m.txt", "1 1\n2 2\n3 3\n4 4\n", 15));
  EXPECT_EQ(w.points(), 3);
  EXPECT_NE(w.last_box().find("! NPTS = 4."), std::string::npos);
}

// Data lines of a text file: a value that does not read fails with its
// label; a line that runs out of numbers ends the data without a point.
TEST(CurvidexRigaku, TextFileDataLineEnds) {
  const std::string head = "Sample\tquartz\nStart\t10\nStop\t10.3\nStep\t0.1\n";
  struct Case {
    std::string data;
    int points;       // 0: refused
    std::string box;  // in the refusal's box
  };
  const Case cases[] = {
      {"10.0 4\n10.1 9\n10.2 abc\n10.3 25\n", 0, "Error reading X and Y data"},
      {"10.0 4\n10.1 9\n10.2\n10.3 25\n", 2, ""},
      {"10.0\t4\n10.1\t9\n10.2\t\n10.3\t25\n", 2, ""},
      {"10.0\t4\n10.1\t9\n10.2\t  \n10.3\t25\n", 2, ""},
      {"10.0,4\n10.1,9\n10.2,\n10.3,25\n", 2, ""},
      {"10.0\t4\n10.1\t9\n10.2\tabc\n", 0, "Error reading Y data"},
      {"10.0\t4\n10.1\t9\n10.2x\t16\n", 0, "Error reading X data"},
  };
  for (const Case& c : cases) {
    Session t;
    const bool ok = t.read("q.txt", head + c.data, 15);
    if (c.points == 0) {
      EXPECT_FALSE(ok) << c.data;
      EXPECT_NE(t.last_box().find(c.box), std::string::npos) << c.data << "\n" << t.last_box();
      continue;
    }
    ASSERT_TRUE(ok) << c.data << "\n" << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << c.data << "\n" << t.last_box();
    ASSERT_EQ(t.points(), c.points) << c.data;
    EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 9.0f);
    EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 3.0f);
    EXPECT_NEAR(t.p.readers.step, 0.1f, 1e-6f);
    EXPECT_NEAR(t.p.readers.THmax, 10.1f, 1e-6f);
  }
}

// The store's limit is met as the point that fills it is stored: a file of
// exactly MaxPoints points gives the report with MaxPoints + 1 and keeps
// its points; one point fewer gives no report.
// The Step line ends the header whether or not its value reads: the lines
// before it are never data.
TEST(CurvidexRigaku, TextFileStepLineEndsTheHeader) {
  struct Case {
    std::string text;
    int points;
    float x1;
    int boxes;
  };
  const Case cases[] = {
      {"Start\t10\n1 1\nStep\tx\n10 4\n11 9\n", 2, 10.0f, 1},
      {"Start\t10\n1 1\nStep\t1\n10 4\n11 9\n", 2, 10.0f, 0},
      {"Start\t10\n1 1\n10 4\n11 9\n", 3, 1.0f, 0},  // no Step line: the whole file is data
  };
  for (const Case& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("s.txt", c.text, 15)) << c.text << "\n" << t.last_box();
    ASSERT_EQ(t.points(), c.points) << c.text;
    EXPECT_FLOAT_EQ(t.p.store.X(1, 1), c.x1) << c.text;
    EXPECT_FLOAT_EQ(t.p.readers.THmax, 11.0f) << c.text;
    ASSERT_EQ(static_cast<int>(t.boxes.size()), c.boxes) << c.text << "\n" << t.last_box();
    if (c.boxes > 0) {
      EXPECT_NE(t.last_box().find("Error readind the \"Step\" field"), std::string::npos);
    }
  }
}

TEST(CurvidexRigaku, TextFileOfExactlyMaxPoints) {
  struct Case {
    std::string data;
    int points;
    bool report;
  };
  const Case cases[] = {
      {"1 1\n2 4\n", 2, false},
      {"1 1\n2 4\n3 9\n", 3, true},
      {"1 1\n2 4\n3 9\n4 16\n5 25\n", 3, true},
  };
  for (const Case& c : cases) {
    Session t(4, 3);
    ASSERT_TRUE(t.read("m.txt", c.data, 15)) << c.data << "\n" << t.last_box();
    EXPECT_EQ(t.points(), c.points) << c.data;
    EXPECT_FLOAT_EQ(t.p.store.Y(c.points, 1), static_cast<float>(c.points * c.points));
    if (c.report) {
      EXPECT_EQ(t.last_box(), "Curvidex message: |! NPTS = 4. Please increase MaxPoints in \"Curvidex.set\" file !")
          << c.data;
    } else {
      EXPECT_TRUE(t.boxes.empty()) << c.data << "\n" << t.last_box();
    }
  }
}

TEST(CurvidexRigaku, AscFile) {
  Session t;
  const std::string head =
      "*TYPE\t=  Raw\n*SAMPLE\t=  silicon\n*WAVE_LENGTH1\t=  1.54056\n*WAVE_LENGTH2\t=  1.54439\n"
      "*START\t=  20.0\n*STOP\t=  20.4\n*STEP\t=  0.1\n";
  ASSERT_TRUE(t.read("s.asc", head + "*COUNT\t=  5\n1, 2, 3\n4 5\n*END\n", 15)) << t.last_box();
  ASSERT_EQ(t.points(), 5);
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(t.p.store.Y(i, 1), static_cast<float>(i));
  EXPECT_FLOAT_EQ(t.p.store.X(5, 1), 20.4f);
  EXPECT_FLOAT_EQ(t.p.store.wavelength(1), 1.54056f);
  EXPECT_FLOAT_EQ(t.p.readers.lambda2, 1.54439f);
  EXPECT_EQ(t.p.state.legends.main_title, "silicon");

  struct Case {
    std::string text;
    std::string box;
  };
  const Case cases[] = {
      {head + "*COUNT\t=  60\n", "! NPTS = 60"},                    // MaxPoints: refused
      {head + "*COUNT\t=  5\n1 2 3\n*END\n", "ends after 3 of 5"},  // short: fails
      {head, "No \"*COUNT\" line"},                                 // ends in its header
  };
  for (const Case& c : cases) {
    Session u;
    EXPECT_FALSE(u.read("s.asc", c.text, 15));
    EXPECT_NE(u.last_box().find(c.box), std::string::npos) << u.last_box();
  }
  // More counts than *COUNT: the pattern has *COUNT points, without a box;
  // counts past the store's rows are not kept.
  std::string past_the_store;  // 70 counts, the store holding 60 points
  for (int i = 0; i < 70; ++i) past_the_store += "5 ";
  for (const std::string& counts : {std::string("1 2 3 4\n"), past_the_store + "\n"}) {
    Session v;
    ASSERT_TRUE(v.read("s.asc", head + "*COUNT\t=  2\n" + counts, 15)) << v.last_box();
    EXPECT_EQ(v.points(), 2);
    EXPECT_TRUE(v.boxes.empty()) << v.last_box();
  }
  // One count is one point at *START, whatever the step.
  Session w;
  ASSERT_TRUE(w.read("s.asc", head + "*COUNT\t=  1\n42\n*END\n", 15)) << w.last_box();
  EXPECT_EQ(w.points(), 1);
  EXPECT_FLOAT_EQ(w.p.store.X(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(w.p.store.Y(1, 1), 42.0f);
}

}  // namespace curvidex_cpi_rigaku_test
