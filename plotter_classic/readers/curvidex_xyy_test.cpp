#include <gtest/gtest.h>

#include <string>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_xyy_test {

using Session = curvidex_readers_test_session::Reader_Session;

bool read_xyy(Session& t, const std::string& text) {
  t.p.state.files.current_file_name = t.file("m.xyy", text);
  curvidex_classic::lecture_fichier_xyy(t.p, t.s, t.cb);
  return t.p.state.command.read_ok;
}

TEST(CurvidexXyy, OnePatternPerColumnWithItsDeviations) {
  Session t(6, 60, false);
  const std::string text =
      "XYY file\n! written by hand\n!2theta\tY1\tsig(Y1)\tY2\n"
      "10.0\t100\t9.5\t\n10.5\t144\t12\t\n11.0\t121\t11\t\n"
      "10.0\t\t\t50\n10.5\t\t\t60\n";
  ASSERT_TRUE(read_xyy(t, text)) << t.last_box();
  ASSERT_EQ(t.patterns(), 2);
  EXPECT_EQ(t.points(1), 3);
  EXPECT_EQ(t.points(2), 2);
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "Y1");
  EXPECT_EQ(t.p.store.data_file_features(2).short_name, "Y2");
  EXPECT_FLOAT_EQ(t.p.store.X(3, 1), 11.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 144.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 9.5f);  // the file's deviation
  EXPECT_EQ(t.p.store.sigma(1), 1);
  EXPECT_EQ(t.p.store.sigma(2), 0);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 2), 10.5f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 2), 60.0f);
  EXPECT_EQ(t.p.state.legends.x_legend, "2theta");  // the "!" removed
  EXPECT_TRUE(t.p.readers.x_legend_user);
  EXPECT_TRUE(t.p.state.selection.error_bars);
  EXPECT_TRUE(t.s.sigma_arrays);  // switched on for the deviations
  EXPECT_EQ(t.p.dims.Max_Patterns, 1000);
  EXPECT_EQ(t.p.dims.MaxPoints, 1000);
}

TEST(CurvidexXyy, NamesPairsLongPatternsAndBadLines) {
  // Upper-case SIG( and a name cut to 16 characters.
  Session t;
  ASSERT_TRUE(read_xyy(t, "x\ta_rather_long_column_name\tSIG(a)\n1\t4\t0.5\n2\t9\t0.25\n"));
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "a_rather_long_co");
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 0.25f);
  // A plain X, Y file of tab-separated pairs: one pattern.
  Session u;
  ASSERT_TRUE(read_xyy(u, "x\ty\n1\t2\n2\t3\n3\t4\n"));
  EXPECT_EQ(u.patterns(), 1);
  EXPECT_EQ(u.points(1), 3);
  EXPECT_FALSE(u.p.state.selection.error_bars);
  // The name line alone: no pattern, read.
  Session v;
  EXPECT_TRUE(read_xyy(v, "x\ty\n"));
  EXPECT_EQ(v.patterns(), 0);
  // A pattern past 1000 points is read whole, the store still of 1000
  // patterns, each as long as it.
  for (int n : {1500, 25000}) {
    std::string long_text = "x\ty\n";
    for (int i = 0; i < n; ++i) long_text += std::to_string(i) + "\t1\n";
    Session w;
    ASSERT_TRUE(read_xyy(w, long_text)) << n;
    EXPECT_EQ(w.points(1), n);
    EXPECT_FLOAT_EQ(w.p.store.X(n, 1), static_cast<float>(n - 1));
    EXPECT_EQ(w.p.dims.Max_Patterns, 1000) << n;
    EXPECT_EQ(w.p.dims.MaxPoints, n) << n;
  }
  // A line that is not read ends the data, the lines before it kept.
  Session b;
  EXPECT_TRUE(read_xyy(b, "x\ty\n1\t2\n2\tzz\n3\t4\n"));
  EXPECT_EQ(b.points(1), 1);
  EXPECT_NE(b.last_box().find("line 3"), std::string::npos);
  // No line of names; no file.
  Session n;
  EXPECT_FALSE(read_xyy(n, "1 2\n3 4\n"));
  EXPECT_NE(n.last_box().find("no line of tab-separated column names"), std::string::npos);
  Session m;
  m.p.state.files.current_file_name = (m.dir.path / "absent.xyy").string();
  curvidex_classic::lecture_fichier_xyy(m.p, m.s, m.cb);
  EXPECT_FALSE(m.p.state.command.read_ok);
  EXPECT_NE(m.last_box().find("ERROR OPENING THE"), std::string::npos);
}

TEST(CurvidexXyy, NamesAreCutBeforeTheirBlanksGo) {
  // Each name is cut to 16 characters first, then left-adjusted: leading
  // blanks use up part of the 16.
  struct Case {
    const char* name_line;
    const char* x_legend;
    const char* first_name;
    bool error_bars;
  } cases[] = {
      {"x\t    abcdefghijklmnop\n", "x", "abcdefghijkl", false},
      {"   2theta\t  counts\n", "2theta", "counts", false},
      {"!  twelve_chars_x\t y\n", "twelve_chars_x", "y", false},
      // A deviation column anywhere, the X column's too, turns the bars on.
      {"sig(x)\ty\n", "sig(x)", "y", true},
  };
  for (const Case& c : cases) {
    Session t;
    ASSERT_TRUE(read_xyy(t, std::string(c.name_line) + "1\t2\n2\t3\n")) << c.name_line;
    EXPECT_EQ(t.p.state.legends.x_legend, c.x_legend) << c.name_line;
    EXPECT_EQ(t.p.store.data_file_features(1).short_name, c.first_name) << c.name_line;
    EXPECT_EQ(t.p.state.selection.error_bars, c.error_bars) << c.name_line;
  }
}

}  // namespace curvidex_xyy_test
