/*
 * Tests the profile reader by writing small files, loading them through a reader session and
 * checking the store or the last message box. The text generator derives its columns from the
 * point or peak index, so an expected value can be worked out by hand. One test covers a good load
 * followed by a second load in the same session. The other feeds damaged or oversized files, with
 * a new session for each, and checks which refusal comes out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_plv_test {

using namespace curvidex_classic;

struct Plv : curvidex_readers_test_session::Reader_Session {
  // The defaults hold the 2000-point file of the first test; smaller values provoke the refusals
  // for too few patterns or points.
  explicit Plv(int patterns = 5, int points = 2500) : Reader_Session(patterns, points) {}
  // Writes the text to a file, opens it as the data unit, reads and closes it. The result is the
  // reader's own read_ok, so a refused file returns false without failing the test by itself.
  bool read(const std::string& text) {
    const std::string path = file("a_PF.PLV", text);
    p.readers.data_file_name = path;
    EXPECT_TRUE(open_data_unit(p, path));
    lecture_fichier_plv(p, cb);
    close_data_unit(p);
    return p.state.command.read_ok;
  }
};

// A profile file as the fitting program writes it.
std::string plv_text(int npts, int peaks, int lines = -1) {
  std::string t =
      " => TITLE: quartz fit\n => Data file name: q.dat\n => Instrm        : 0\n"
      " => Lambda(1&2)   : 1.5406 1.5444\n => Numb.of.points: " +
      std::to_string(npts) + "\n => Numb.of.peaks : " + std::to_string(peaks) +
      "\n    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
  // A negative value writes all the announced points; a smaller count than npts makes a file that
  // stops early.
  if (lines < 0) lines = npts;
  char b[160];
  for (int i = 1; i <= lines; ++i) {
    const double x = 10.0 + 0.02 * (i - 1);
    std::snprintf(b, sizeof b, "%10.4f%10.2f%10.2f%10.2f%10.2f", x, 100.0 + i, 90.0 + i, 10.0, 50.0);
    std::string l = b;
    if (i <= peaks) {
      // The blank before the intensity fills the column that the reader's format skips with 1x.
      std::snprintf(b, sizeof b, "%10.4f%10.2f %10.2f%8.4f%8.4f", 20.0 + i, -5.0, 1000.0 * i, 0.1, 0.5);
      l += b;
    }
    t += l + "\n";
  }
  return t;
}

TEST(CurvidexPlv, PointsPeaksAndProfileParameters) {
  Plv t;
  ASSERT_TRUE(t.read(plv_text(2000, 12))) << t.last_box();
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(t.p.store.nombre_de_points(k), 2000);
    // The last abscissa is 10 + 0.02 * 1999 = 49.98, the same in the four profiles.
    EXPECT_FLOAT_EQ(t.p.store.X(2000, k), 49.98f);
  }
  EXPECT_FLOAT_EQ(t.p.store.Y(7, 1), 107.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(7, 2), 97.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(7, 3), 10.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2000, 4), 50.0f);
  EXPECT_EQ(t.p.store.nombre_de_points(5), 12);
  // Peak 12 lies at 20 + 12 = 32 with intensity 1000 * 12; the height of -5 shows that negative
  // values are kept.
  EXPECT_FLOAT_EQ(t.p.store.X(12, 5), 32.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(12, 5), -5.0f);
  ASSERT_EQ(t.p.readers.Profile_parameter.size(), 12);
  EXPECT_FLOAT_EQ(t.p.readers.Profile_parameter(12).intensity, 12000.0f);
  EXPECT_FLOAT_EQ(t.p.readers.Profile_parameter(3).fwhm, 0.1f);
  EXPECT_FLOAT_EQ(t.p.readers.Profile_parameter(3).eta, 0.5f);
  EXPECT_EQ(t.p.state.legends.main_title, " => TITLE: quartz fit");

  // A second file replaces the peaks; no peaks leave an empty pattern 5.
  ASSERT_TRUE(t.read(plv_text(30, 0)));
  EXPECT_EQ(t.p.readers.Profile_parameter.size(), 0);
  EXPECT_EQ(t.p.store.nombre_de_points(5), 0);
  EXPECT_EQ(t.p.store.nombre_de_points(1), 30);
}

TEST(CurvidexPlv, DamagedFilesFailNamingTheLine) {
  Plv a;
  std::string no_colon = plv_text(5, 1);
  // The colon gives way to a blank of the same length, so the count is still there but cannot be
  // found.
  no_colon.replace(no_colon.find("Numb.of.points:"), 15, "Numb.of.points ");
  EXPECT_FALSE(a.read(no_colon));
  EXPECT_EQ(a.last_box(), "Curvidex message: |! Erroneous format !");
  // A file that ends after a line 5 without its colon: line 5 is refused
  // before line 6 is looked for.
  Plv f;
  const std::string head = no_colon.substr(0, no_colon.find("Numb.of.points "));
  EXPECT_FALSE(f.read(head + "Numb.of.points 3\n"));
  EXPECT_EQ(f.last_box(), "Curvidex message: |! Erroneous format !");
  // A colon without a count after it: the read error of line 5, before
  // line 6 is looked for.
  Plv g;
  EXPECT_FALSE(g.read(head + "Numb.of.points: many\n"));
  EXPECT_EQ(g.last_box(),
            "Curvidex message: ERROR in file " + g.p.readers.data_file_name + "|Error reading line 5: number of points");
  Plv b;
  EXPECT_FALSE(b.read(plv_text(20, 2, 15)));
  EXPECT_NE(b.last_box().find("Error reading line 23: the file ends before point 16 of 20"), std::string::npos);
  Plv c;
  EXPECT_FALSE(c.read(" => TITLE: x\n => Data file name: q\n"));
  EXPECT_NE(c.last_box().find("Error reading line 3: format"), std::string::npos);
  // Four patterns are one too few, which is refused before any line is read.
  Plv d(4);
  EXPECT_FALSE(d.read(plv_text(5, 1)));
  // Eleven points do not fit in a store of 10.
  Plv e(5, 10);
  EXPECT_FALSE(e.read(plv_text(11, 1)));
  EXPECT_NE(e.last_box().find("! NPTS = 11"), std::string::npos);
}

}  // namespace curvidex_plv_test
