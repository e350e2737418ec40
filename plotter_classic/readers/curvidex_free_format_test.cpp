#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_free_format_test {

using namespace curvidex_classic;

struct Free : curvidex_readers_test_session::Reader_Session {
  explicit Free(int points = 40) : Reader_Session(6, points) {}
  bool read(const std::string& name, const std::string& text, int code = 1) {
    return Reader_Session::read(name, text, code);
  }
  int n(int k = 1) const { return points(k); }
  float x(int i, int k = 1) const { return p.store.X(i, k); }
  float y(int i, int k = 1) const { return p.store.Y(i, k); }
  float sig(int i) const { return p.store.sigY(i, 1); }
};

TEST(CurvidexFreeFormat, RepeatedXDroppedUnlessAllowed) {
  const std::string text = "10.0 100\n10.0 120\n10.02 130\n";
  Free a;
  ASSERT_TRUE(a.read("r.dat", text));
  EXPECT_EQ(a.n(), 2);
  EXPECT_FLOAT_EQ(a.y(2), 130.0f);
  Free b;
  b.s.allow_repeated_x = true;
  ASSERT_TRUE(b.read("r.dat", text));
  EXPECT_EQ(b.n(), 3);
  EXPECT_FLOAT_EQ(b.y(2), 120.0f);
}

TEST(CurvidexFreeFormat, ColumnKinds) {
  struct Case {
    const char* text;
    int code;
    int points;
    float x_last, y_last, sigma_last;
  };
  const Case cases[] = {
      // a blank line ends two-column data; the text after it is never read
      {"1 4\n2 9\n\nnot numbers\n", 1, 2, 2.0f, 9.0f, 3.0f},
      // one column: blank lines passed over, X = 1, 2, ...
      {"5\n\n7\n", 1, 2, 2.0f, 7.0f, 2.6457512f},
      // a tab separates two columns
      {"1.0\t2.0\n", 1, 1, 1.0f, 2.0f, 1.4142135f},
      // three columns: σ = 0 becomes 1
      {"1 50 0\n", 1, 1, 1.0f, 50.0f, 1.0f},
      // a .spc line: X, a skipped value, Y; σ = √Y
      {"10.0 99 400\n", 16, 1, 10.0f, 400.0f, 20.0f},
      // zero counts: σ 1
      {"1 0\n2 0\n", 1, 2, 2.0f, 0.0f, 1.0f},
      // a comma does not separate columns: one column, its Y the first value
      {"1,2*9\n", 1, 1, 1.0f, 1.0f, 1.0f},
      // after the first line a comma separates the values as a blank does
      {"1 4\n2,9\n", 1, 2, 2.0f, 9.0f, 3.0f},
      // repeat forms
      {"1 2*9\n", 1, 1, 1.0f, 9.0f, 3.0f},
  };
  for (const Case& c : cases) {
    Free t;
    ASSERT_TRUE(t.read("k.dat", c.text, c.code)) << c.text << t.last_box();
    ASSERT_EQ(t.n(), c.points) << c.text;
    EXPECT_FLOAT_EQ(t.x(c.points), c.x_last) << c.text;
    EXPECT_FLOAT_EQ(t.y(c.points), c.y_last) << c.text;
    EXPECT_FLOAT_EQ(t.sig(c.points), c.sigma_last) << c.text;
  }
}

TEST(CurvidexFreeFormat, SpcIsNotRawData) {
  Free t;
  ASSERT_TRUE(t.read("d.spc", "10.0 99 400\n11 1 4\n", 16));
  EXPECT_FALSE(t.p.state.kind.raw_data_loaded);
  EXPECT_EQ(t.p.store.raw_sigma(1), 0);
  Free u;
  ASSERT_TRUE(u.read("d.dat", "10.0 99 400\n11 1 4\n", 1));
  EXPECT_TRUE(u.p.state.kind.raw_data_loaded);
  EXPECT_EQ(u.p.store.raw_sigma(1), 1);
}

TEST(CurvidexFreeFormat, MaxPointsExactlyAndOneMore) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += std::to_string(i) + " " + std::to_string(i * i) + "\n";
  Free a(40);
  ASSERT_TRUE(a.read("m.dat", text));
  EXPECT_EQ(a.n(), 40);
  EXPECT_FLOAT_EQ(a.y(40), 1600.0f);
  Free b(39);
  EXPECT_FALSE(b.read("m.dat", text));
  EXPECT_EQ(b.p.state.selection.nb_patterns, 0);
  EXPECT_NE(b.last_box().find("! NPTS = 40. Please increase MaxPoints"), std::string::npos);
}

// One point too many fails every column kind, and the failed file counts no
// pattern: the next file is pattern 1 again.
TEST(CurvidexFreeFormat, OnePointTooManyCountsNoPattern) {
  for (int columns : {1, 2, 3, 4, 6}) {
    std::string text;
    for (int i = 1; i <= 21; ++i) {
      text += std::to_string(i);
      for (int j = 2; j <= columns; ++j) text += " " + std::to_string(10 * j + i);
      text += "\n";
    }
    Free t(20);
    EXPECT_FALSE(t.read("w.dat", text)) << columns;
    EXPECT_NE(t.last_box().find("! NPTS = 21. Please increase MaxPoints"), std::string::npos) << columns;
    EXPECT_EQ(t.p.state.selection.nb_patterns, 0) << columns;
    ASSERT_TRUE(t.read("next.dat", "1 4\n2 9\n")) << columns;
    EXPECT_EQ(t.p.state.selection.nb_patterns, 1) << columns;
    EXPECT_EQ(t.n(1), 2) << columns;
    EXPECT_FLOAT_EQ(t.y(2, 1), 9.0f) << columns;
  }
}

TEST(CurvidexFreeFormat, Heads) {
  // XYDATA: the title, four lines, comment lines, then data at line 9.
  Free a;
  ASSERT_TRUE(a.read("x.dat", "XYDATA\nMy title\nl3\nl4\nl5\nl6\n! c1\n! c2\n20 400\n21 441\n"));
  EXPECT_EQ(a.p.state.legends.main_title, "My title");
  EXPECT_EQ(a.n(), 2);
  EXPECT_FLOAT_EQ(a.x(1), 20.0f);
  // A title underlined by dashes: data from line 3.
  Free b;
  ASSERT_TRUE(b.read("d.dat", "Sample title\n----------------\n30 9\n31 16\n"));
  EXPECT_EQ(b.n(), 2);
  EXPECT_FLOAT_EQ(b.y(2), 16.0f);
  // GENERAL head of an .int file: data at line 3.
  Free c;
  ASSERT_TRUE(c.read("g.int", "GENERAL\nsecond\n5 25\n6 36\n"));
  EXPECT_EQ(c.n(), 2);
  EXPECT_FLOAT_EQ(c.x(1), 5.0f);
  // IGOR block of an .INT file (the extension compared lower-cased).
  Free d;
  ASSERT_TRUE(d.read("i.INT", "IGOR\nWAVES x y\nBEGIN\n1 4\n1 5\n2 9\nEND\n99 99\n"));
  EXPECT_EQ(d.n(), 2);
  EXPECT_FLOAT_EQ(d.y(2), 9.0f);
  EXPECT_FLOAT_EQ(d.sig(2), 3.0f);
  // The extension is the text after the last dot of the whole name: a file
  // in a folder "t.int" takes the .int rules.
  Free f;
  std::filesystem::create_directories(f.dir.path / "t.int");
  ASSERT_TRUE(f.read("t.int/scan", "IGOR\nWAVES x y\nBEGIN\n1 4\n2 9\nEND\n")) << f.last_box();
  EXPECT_EQ(f.n(), 2);
  // The repeated-X box writes X in F12.5: a value too wide is asterisks.
  Free w;
  w.s.debug_mode = true;
  ASSERT_TRUE(w.read("w.dat", "1000000 4\n1000000 5\n2000000 6\n"));
  EXPECT_EQ(w.last_box(), "Curvidex message:|!! Continuous points have same X = ************ values !!");
}

TEST(CurvidexFreeFormat, RecognisedHeadWithoutDataIsEmpty) {
  for (const char* text : {"XYDATA\ntitle\na\nb\nc\nd\n", "Title\n------------\n"}) {
    Free t;
    EXPECT_FALSE(t.read("e.dat", text)) << text;
    EXPECT_NE(t.last_box().find(" file contains no data !!"), std::string::npos);
    EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
  }
}

TEST(CurvidexFreeFormat, ChiFiles) {
  Free a;
  ASSERT_TRUE(a.read("c.chi", "title\n2-theta\nintensity\n   3\n1 4\n2 9\n3 16\n"));
  EXPECT_EQ(a.n(), 3);
  EXPECT_FLOAT_EQ(a.sig(3), 4.0f);
  Free b;
  ASSERT_TRUE(b.read("c.chi", "title\n2-theta\nintensity\n0\n"));
  EXPECT_EQ(b.n(), 0);
  // Fewer points than announced: the file fails.
  Free c;
  EXPECT_FALSE(c.read("c.chi", "title\na\nb\n3\n1 4\n2 9\n"));
  EXPECT_NE(c.last_box().find("Error reading X and Y data"), std::string::npos);
  // The count of line 4 is read as an integer: a decimal or exponent form is
  // no count.
  for (const char* count : {"2.7", "2.", "1e1"}) {
    Free e;
    EXPECT_FALSE(e.read("c.chi", std::string("title\na\nb\n") + count + "\n1 4\n2 9\n3 16\n")) << count;
    EXPECT_NE(e.last_box().find(" ! Error reading the number of points (line 4) !"), std::string::npos)
        << count << e.last_box();
    EXPECT_EQ(e.p.state.selection.nb_patterns, 0) << count;
  }
  Free f;
  ASSERT_TRUE(f.read("c.chi", "title\na\nb\n 2 points\n1 4\n2 9\n3 16\n"));
  EXPECT_EQ(f.n(), 2);
  // The count is a free-format read: blank lines before it are passed over.
  Free g;
  ASSERT_TRUE(g.read("c.chi", "title\na\nb\n\n   \n2\n1 4\n2 9\n")) << g.last_box();
  EXPECT_EQ(g.n(), 2);
  EXPECT_FLOAT_EQ(g.sig(2), 3.0f);  // sqrt(9)
  // Each point is a free-format read too: blank lines between points are
  // passed over and a point may run over two lines; the squares 1, 4, 9 of
  // X = 1, 2, 3 are read whatever the layout.  A point cut by a slash fails.
  for (const char* points : {"1 1\n\n2 4\n\n3 9\n", "1\n1\n2 4 extra\n3\n\n9\n"}) {
    Free c3;
    ASSERT_TRUE(c3.read("c.chi", std::string("title\na\nb\n3\n") + points)) << points << c3.last_box();
    ASSERT_EQ(c3.n(), 3) << points;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(c3.p.store.X(k, 1), float(k)) << points;
      EXPECT_FLOAT_EQ(c3.p.store.Y(k, 1), float(k * k)) << points;
    }
  }
  Free sl;
  EXPECT_FALSE(sl.read("c.chi", "title\na\nb\n2\n1 1\n2 /\n"));
  EXPECT_NE(sl.last_box().find("Error reading X and Y data"), std::string::npos) << sl.last_box();
  // A count below 0 reads no point and is a pattern of no point.
  Free h;
  ASSERT_TRUE(h.read("c.chi", "title\na\nb\n-3\n1 4\n")) << h.last_box();
  EXPECT_EQ(h.n(), 0);
  // The title's fields are counted as any first data line's: "-NaN" fails.
  Free d;
  EXPECT_FALSE(d.read("c.chi", "run -NaN\n2-theta\nintensity\n1\n1 4\n"));
  EXPECT_EQ(d.last_box(), "Curvidex WARNING:| ==> Error reading: string  2 is -NaN !!");
}

TEST(CurvidexFreeFormat, TimeOfFlightAndConstantWavelengthDoNotMix) {
  Free t;
  ASSERT_TRUE(t.read("a.dat", "10 4\n11 9\n"));
  EXPECT_FALSE(t.read("b.dat", "2000 4\n2010 9\n"));
  EXPECT_NE(t.last_box().find("! Constant wavelength data cannot be mixed with time of flight data !"),
            std::string::npos);
  EXPECT_EQ(t.p.state.selection.nb_patterns, 1);
  Free u;
  ASSERT_TRUE(u.read("b.dat", "2000 4\n2010 9\n"));
  EXPECT_TRUE(u.p.state.x.tof_data);
  EXPECT_FALSE(u.p.state.x.two_theta_data);
  EXPECT_EQ(u.p.state.legends.x_legend, "t.o.f. (microsec.)");
  EXPECT_FALSE(u.read("c.dat", "10 4\n11 9\n"));
}

TEST(CurvidexFreeFormat, UnreadableLinesFail) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A null item (two commas, or a comma first) is refused as a value that
  // does not read: its value would be what the pattern held before.
  const Case cases[] = {{"1 4\n2,,9\n", "Error reading X and Y data"},
                        {"5\n,7\n", "Error reading Y data"},
                        {"1 10 20 30\n2,,21,31\n", "Error reading X and Y data"},
                        {"1 2\n3 x\n", "Error reading X and Y data"},
                        {"1 2 3\n4 5 y\n", "Error reading X, Y and sigmas data"},
                        {"7\nz\n", "Error reading Y data"},
                        {"1 -NaN\n", "is -NaN !!"}};
  for (const Case& c : cases) {
    Free t;
    EXPECT_FALSE(t.read("u.dat", c.text)) << c.text;
    EXPECT_NE(t.last_box().find(c.message), std::string::npos) << t.last_box();
    EXPECT_EQ(t.p.state.selection.nb_patterns, 0);
  }
}

}  // namespace curvidex_free_format_test
