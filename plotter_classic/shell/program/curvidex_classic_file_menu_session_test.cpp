// The built program's File menu on the recording backend: the plot printed
// on an A4 page, and the sections and counters of a 70-counter raw file
// chosen in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_file_menu_session_test {

namespace fs = std::filesystem;

struct CurvidexFileMenu : curvidex_classic_test::Session {
  CurvidexFileMenu() : Session("curvidex_file_menu") {}
  void SetUp() override {
    Session::SetUp();
    korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  }
  std::string run_log() const { return read(pvs() / "curvidex.log"); }
};

// The extent of what a PostScript page draws in one colour ("r g b
// setrgbcolor" before it): every moveto and lineto point.
struct Extent {
  int points = 0;
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
};
Extent page_extent(const std::string& path, const std::string& colour) {
  Extent e;
  bool in = false;
  for (const std::string& line : korv::test::read_lines(path)) {
    if (line.find(" setrgbcolor") != std::string::npos) in = line == colour + " setrgbcolor";
    if (!in) continue;
    std::istringstream s(line);
    std::string word, x, y, op;
    if (line.rfind("newpath ", 0) == 0) s >> word;
    if (!(s >> x >> y >> op) || (op != "moveto" && op != "lineto")) continue;
    const double u = std::stod(x), v = std::stod(y);
    ++e.points;
    e.x0 = std::min(e.x0, u), e.x1 = std::max(e.x1, u), e.y0 = std::min(e.y0, v), e.y1 = std::max(e.y1, v);
  }
  return e;
}

// Print (130) on the bundled LaMnO3 pattern: an A4 landscape page, 297 x
// 210 mm = 841.89 x 595.28 points.  The frame spans 0.15 .. 0.85 of both
// sides (x 126.28 .. 715.61, y 89.29 .. 505.98 from the bottom); the
// graduation rule gives X 0 .. 180 and Y 0 .. 8000, so the first point (X 3)
// lies at x 136.11, the last (X 167.75) at 675.51 and the highest (Y 7015)
// at y 454.68, the markers a few points wide around them.
TEST_F(CurvidexFileMenu, PrintPutsThePlotOnAnA4Page) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "LaMnO3_50k.xy");
  const fs::path page = dir.path / "plot.ps";
  ASSERT_EQ(curvidex("menu 130\nprint " + page.string() + "\nmenu 16385\nanswer yes\n", "LaMnO3_50k.xy 1"), 0)
      << out();
  ASSERT_TRUE(fs::exists(page)) << log();
  const std::vector<std::string> lines = korv::test::read_lines(page.string());
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0].substr(0, 4), "%!PS");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "%%BoundingBox: 0 0 842 596"), lines.end());
  EXPECT_EQ(lines.back(), "%%EOF");
  const double w = 297.0 / 25.4 * 72.0, h = 210.0 / 25.4 * 72.0;
  // The plot area, filled white.
  const Extent area = page_extent(page.string(), "1 1 1");
  EXPECT_NEAR(area.x0, 0.15 * w, 0.01);
  EXPECT_NEAR(area.x1, 0.85 * w, 0.01);
  EXPECT_NEAR(area.y0, 0.15 * h, 0.01);
  EXPECT_NEAR(area.y1, 0.85 * h, 0.01);
  // The pattern in blue, and its file name's sample line inside the frame.
  const Extent curve = page_extent(page.string(), "0 0 1");
  EXPECT_GT(curve.points, 3000);
  const double left = 0.15 * w, width = 0.7 * w, bottom = 0.15 * h, height = 0.7 * h;
  EXPECT_NEAR(curve.x0, left + 3.0 / 180.0 * width, 3.5);
  EXPECT_NEAR(curve.x1, left + 167.75 / 180.0 * width, 3.5);
  EXPECT_NEAR(curve.y1, bottom + 7015.0 / 8000.0 * height, 3.5);
  EXPECT_GE(curve.x0, left - 0.01);
  EXPECT_LE(curve.x1, left + width + 0.01);
  EXPECT_GE(curve.y0, bottom - 0.01);
  for (const char* label : {"(0) show", "(100) show", "(180) show", "(8000) show"})
    EXPECT_NE(korv::test::read_file(page.string()).find(label), std::string::npos) << label;
  EXPECT_NE(run_log().find("> Print current plot"), std::string::npos) << run_log();
  if (std::system("command -v gs > /dev/null 2>&1") == 0) {
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + page.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(gs.c_str()), 0);
  }

  // A cancelled print dialog prints nothing and says nothing.
  fs::remove(page);
  ASSERT_EQ(curvidex("menu 130\nanswer cancel\nmenu 16385\nanswer yes\n", "LaMnO3_50k.xy 1"), 0) << out();
  EXPECT_FALSE(fs::exists(page));
  EXPECT_EQ(log().find("cannot be printed"), std::string::npos) << log();
  EXPECT_EQ(log().find("script line"), std::string::npos) << log();
}

// A raw file of 70 counters in seven sections of ten (format 53, three
// points): each point's line gives the first angle of the sections, counter
// k of a section lies 2(k - 1) degrees further, and the counts of counter d
// at point r are d + 1000 (r - 1).  Section 3 alone (114), then its counters
// 24 and 27 (113): the plot, and the last.cgf written at the quit, hold
// those two, at 50 + 6 = 56 and 50 + 12 = 62 degrees.
TEST_F(CurvidexFileMenu, SectionsThenCountersOfASection) {
  std::string text = "h1\nh2\nh3\nh4\nh5\nh6\nh7\n";
  for (int r = 0; r < 3; ++r) {
    text += "1 0.5 10 30 50 70 90 110 130\n";
    for (int d = 1; d <= 70; ++d) text += std::to_string(d + 1000 * r) + (d % 10 == 0 ? "\n" : " ");
  }
  korv::test::write_file((job() / "scan.dat").string(), text);
  std::string counters;
  for (int k = 1; k <= 10; ++k)
    if (k != 4 && k != 7) counters += "check " + std::to_string(k) + " 0\n";
  ASSERT_EQ(curvidex("menu 102\nselect 3 3\nbutton 4\nfile " + (job() / "scan.dat").string() +
                         "\nmenu 114\ncheck 1 0\ncheck 2 0\ncheck 4 0\ncheck 5 0\ncheck 6 0\ncheck 7 0\nbutton 8\n"
                         "menu 113\n" + counters + "button 11\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  EXPECT_NE(l.find("dialog 2 id=5602 caption=\"- Select detectors to plot -\""), std::string::npos) << l;
  EXPECT_NE(l.find("check-box 1 \"counter 21\" = 1"), std::string::npos) << l;
  const std::string run = run_log();
  EXPECT_NE(run.find("> Select sections:\n"
                     "          section no  1: N\n"
                     "          section no  2: N\n"
                     "          section no  3: Y\n"
                     "          section no  4: N\n"),
            std::string::npos)
      << run;
  EXPECT_NE(run.find("> Select files to plot:"), std::string::npos) << run;
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 2u) << read(pvs() / "last.cgf");
  const double first_angle[2] = {56.0, 62.0};
  const int counter[2] = {24, 27};
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(curves[size_t(c)].size(), 3u);
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(curves[size_t(c)][size_t(r)].first, first_angle[c], 1e-4);
      EXPECT_NEAR(curves[size_t(c)][size_t(r)].second, counter[c] + 1000.0 * r, 1e-3);
    }
  }
  EXPECT_NE(read(pvs() / "last.cgf").find("# MAIN LEGEND TEXT: Section no:  3"), std::string::npos);
}

}  // namespace curvidex_classic_file_menu_session_test
