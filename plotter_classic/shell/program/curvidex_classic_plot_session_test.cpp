// The built program drawing the bundled LaMnO3 pattern: the example's
// command file, and a scripted session on the recording backend (redraw,
// zoom, the three exports, a point mode, the information windows).  The
// files are checked against the data read here and the page layouts worked
// out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_plot_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

struct Point {
  double x = 0, y = 0;
};

const fs::path example = fs::path(EXAMPLES_DIR) / "curvidex";

// The data lines of the example (three numbers: 2-theta, counts, sigma).
std::vector<Point> example_points() {
  std::vector<Point> out;
  for (const std::string& line : korv::test::read_lines((example / "LaMnO3_50k.xy").string())) {
    std::istringstream in(line);
    Point p;
    double s = 0;
    if (line.find('!') == std::string::npos && in >> p.x >> p.y >> s) out.push_back(p);
  }
  return out;
}

// The centres of the point markers of a PostScript file ("x y r 0 360 arc
// stroke" lines).
std::vector<Point> postscript_markers(const std::string& path) {
  std::vector<Point> out;
  for (const std::string& line : korv::test::read_lines(path)) {
    if (line.find(" arc stroke") == std::string::npos) continue;
    std::istringstream in(line);
    Point p;
    in >> p.x >> p.y;
    out.push_back(p);
  }
  return out;
}

// A 24-bit BMP file read here: its size and pixels (r + 256 g + 65536 b,
// rows from the top).
struct Bitmap {
  int width = 0, height = 0, bits = 0;
  std::vector<int> pixels;
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
Bitmap read_bmp(const std::string& path) {
  const std::string b = korv::test::read_file(path);
  Bitmap m;
  if (b.size() < 54 || b.substr(0, 2) != "BM") return m;
  const size_t offset = le32(b, 10);
  m.width = static_cast<int>(le32(b, 18));
  const int h = static_cast<int>(le32(b, 22));
  m.height = std::abs(h);
  m.bits = uint8_t(b[28]) | uint8_t(b[29]) << 8;
  if (m.bits != 24) return m;
  const size_t row = (static_cast<size_t>(m.width) * 3 + 3) / 4 * 4;
  if (b.size() < offset + row * static_cast<size_t>(m.height)) return m;
  m.pixels.resize(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
  for (int y = 0; y < m.height; ++y) {
    const size_t from = offset + row * static_cast<size_t>(h > 0 ? m.height - 1 - y : y);
    for (int x = 0; x < m.width; ++x) {
      const size_t q = from + 3 * static_cast<size_t>(x);
      m.pixels[static_cast<size_t>(y) * static_cast<size_t>(m.width) + static_cast<size_t>(x)] =
          uint8_t(b[q + 2]) + 256 * uint8_t(b[q + 1]) + 65536 * uint8_t(b[q]);
    }
  }
  return m;
}

constexpr int blue = 65536 * 255;  // the first pattern's colour

// The pixels of a colour: their count and bounds.
struct Extent {
  long count = 0;
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};
Extent extent_of(const Bitmap& m, int colour) {
  Extent e;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.at(x, y) == colour) {
        ++e.count;
        e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x), e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
      }
  return e;
}

// The plot of the whole pattern in a 1024 x 768 picture.  The graduation
// rule gives X 0..180 (3.00..167.75 in steps of 20) and Y 0..8000 (155..7015
// in steps of 1000); the frame spans 0.15..0.85 of both sides: pixels
// 153.6..870.4 by 115.2..652.8.  The markers (circles a few pixels wide)
// sit on the points: the first at X 3, the last at 167.75, the highest at
// Y 7015.
void expect_whole_plot_bitmap(const std::string& path) {
  const Bitmap m = read_bmp(path);
  ASSERT_EQ(m.bits, 24) << path;
  EXPECT_EQ(m.width, 1024);
  EXPECT_EQ(m.height, 768);
  ASSERT_FALSE(m.pixels.empty());
  const Extent e = extent_of(m, blue);
  EXPECT_GT(e.count, 3000);
  const double left = 153.6 + 3.0 / 180.0 * 716.8, right = 153.6 + 167.75 / 180.0 * 716.8;
  const double top = 652.8 - 7015.0 / 8000.0 * 537.6;
  EXPECT_NEAR(e.x0, left, 6.0);
  EXPECT_NEAR(e.x1, right, 6.0);
  EXPECT_NEAR(e.y0, top, 6.0);
  // Nothing of the curve outside the frame.
  EXPECT_GE(e.x0, 153);
  EXPECT_LE(e.x1, 870);
  EXPECT_GE(e.y0, 115);
  EXPECT_LE(e.y1, 652);
}

// Ghostscript, when installed, reads the whole file without an error.
void expect_ghostscript_reads(const std::string& path) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) return;
  const std::string line = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + shell_quoted(path) +
      " > /dev/null 2>&1";
  EXPECT_EQ(std::system(line.c_str()), 0) << path;
}

struct CurvidexPlotSession : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_plot"};
  // A folder with a dot: the exports' extensions go by the file's name.
  fs::path data() const { return dir.path / "data.dir"; }
  fs::path home() const { return dir.path / "home"; }
  std::vector<Point> points = example_points();
  void SetUp() override {
    fs::create_directories(data());
    fs::create_directories(home() / ".pvs");
    for (const char* f : {"LaMnO3_50k.xy", "export.cmd"}) fs::copy_file(example / f, data() / f);
    ASSERT_EQ(points.size(), 3296u);
  }
  // env: variables set for the run (none of CURVIDEX and PRAVELIN by default).
  int run(const std::string& script, const std::string& arguments, const std::string& env = "") {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(data().string()) + " && env -u CURVIDEX -u PRAVELIN HOME=" +
                             shell_quoted(home().string()) + " " + env + " " + shell_quoted(CURVIDEX_CLASSIC_PROGRAM) +
                             " --record " + shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " " + arguments + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  // The profile file lamno3.prf of this build's refinement program on the
  // bundled LaMnO3 job, in the data folder.
  bool refine_example() {
    for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
      fs::copy_file(fs::path(EXAMPLES_DIR) / "lamno3" / f, data() / f);
    const std::string line = "cd " + shell_quoted(data().string()) + " && " +
                             shell_quoted(PV2K_PATH) + " lamno3 LaMnO3_50k.gsas > " +
                             shell_quoted((dir.path / "pv2k.txt").string()) + " 2>&1";
    const bool ok = std::system(line.c_str()) == 0 && fs::exists(data() / "lamno3.prf");
    if (!ok) ADD_FAILURE() << korv::test::read_file((dir.path / "pv2k.txt").string());
    return ok;
  }
  std::string log() const { return korv::test::read_file((dir.path / "log.txt").string()); }
  std::string out() const { return korv::test::read_file((dir.path / "out.txt").string()); }
};

// Frame width: the program log names the command and the width of the last
// redraw before the dialog's own line, for a new width and for a cancel.
TEST_F(CurvidexPlotSession, FrameWidthLoggedBeforeItsDialog) {
  korv::test::write_file((data() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  for (const char* answer : {"set 2 0.50\nbutton 3\n", "answer cancel\n"}) {
    SCOPED_TRACE(answer);
    fs::remove(data() / "curvidex.log");
    ASSERT_EQ(run(std::string("answer ok\nmenu 212\n") + answer + "menu 212\nanswer cancel\nmenu 16385\nanswer yes\n",
                  "LaMnO3_50k.xy 1"),
              0)
        << out();
    const std::vector<std::string> lines = korv::test::read_lines((data() / "curvidex.log").string());
    std::vector<std::string> widths;
    for (const std::string& l : lines)
      if (l.find("frame width") != std::string::npos) widths.push_back(l);
    ASSERT_GE(widths.size(), 2u) << korv::test::read_file((data() / "curvidex.log").string());
    EXPECT_EQ(widths[0], "> Enter frame width: 0.70");
    EXPECT_EQ(widths[1].find("> Enter frame width"), std::string::npos) << widths[1];
    // The second use names the width the plot was last drawn with.
    const bool changed = std::string(answer).find("0.50") != std::string::npos;
    const auto second = std::find(widths.begin() + 1, widths.end(),
                                  std::string("> Enter frame width:") + (changed ? " 0.50" : " 0.70"));
    EXPECT_NE(second, widths.end()) << korv::test::read_file((data() / "curvidex.log").string());
  }
}

// Rietveld plot options > Reload Rietveld file on the example's profile
// file: logged as the reload of the PRF file, and the plot read again.
TEST_F(CurvidexPlotSession, ReloadOfTheProfileFileIsLogged) {
  ASSERT_TRUE(refine_example());
  // Neither variable set: the settings of the current folder.
  korv::test::write_file((data() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(run("answer ok\nmenu 703\nmenu 16385\nanswer yes\n", "lamno3.prf 101"), 0) << out();
  // CURVIDEX unset: the log in the folder the program runs in.
  const std::string run_log = korv::test::read_file((data() / "curvidex.log").string());
  // The file as the command line named it, read again as a profile file (101).
  EXPECT_NE(run_log.find(" \n> Reload PRF file\n          format   : 101\n          file name: lamno3.prf\n"),
            std::string::npos)
      << run_log;
  EXPECT_EQ(run_log.find("Reload Rietveld file"), std::string::npos) << run_log;
}

// The Bragg list (701) writes bragg.hkl in the folder the program runs in;
// the quit removes it.  A bragg.hkl that was there and that the run did not
// write stays.
TEST_F(CurvidexPlotSession, QuitRemovesTheBraggListOfTheRun) {
  ASSERT_TRUE(refine_example());
  const fs::path bragg = data() / "bragg.hkl";
  struct Case {
    bool there_before;
    const char* commands;
    bool there_after;
  };
  const Case cases[] = {{false, "menu 701\n", false}, {true, "menu 701\n", false}, {true, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    fs::remove(bragg);
    if (c.there_before) korv::test::write_file(bragg.string(), "a list of my own\n");
    ASSERT_EQ(run(std::string("answer ok\n") + c.commands + "menu 16385\nanswer yes\n", "lamno3.prf 101"), 0) << out();
    EXPECT_EQ(fs::exists(bragg), c.there_after) << log();
    if (c.there_after) {
      EXPECT_EQ(korv::test::read_file(bragg.string()), "a list of my own\n");
    }
  }
}

// The example's command file on a copy: LaMnO3_50k.EPS and .BMP beside the
// data.  Landscape page 792 x 612 points with Y labels: W1 = int(0.7 x 792
// + 0.5) = 554, S = 554 + 50 + 25 = 629, M1 = int(163 / 2 + 0.5) = 82, so
// the frame runs from 82 + 75 = 157 to 792 - 82 = 710; H1 = int(0.7 x 612
// + 0.5) = 428, M2 = 92: from 92 to 520.  Every point lies on X 0..180, Y
// 0..8000: x = 157 + X 553 / 180, y = 92 + Y 428 / 8000.
TEST_F(CurvidexPlotSession, ExampleCommandFileWritesThePostScriptAndBitmapPlots) {
  ASSERT_EQ(run("", "export.cmd"), 0) << out();
  const fs::path eps = data() / "LaMnO3_50k.EPS", bmp = data() / "LaMnO3_50k.BMP";
  ASSERT_TRUE(fs::exists(eps)) << out();
  ASSERT_TRUE(fs::exists(bmp)) << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);

  const std::vector<std::string> lines = korv::test::read_lines(eps.string());
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-1.0");
  EXPECT_EQ(lines[5], "%%BoundingBox: 0  0  612  792                  ");
  EXPECT_EQ(lines[6], "%%EndComments");
  EXPECT_EQ(lines[9], "%%landscape orientation");
  EXPECT_EQ(lines[10], "90 rotate");
  EXPECT_EQ(lines[11], "0.00 -612.00 translate");
  EXPECT_EQ(lines.back(), "%%EOF");
  const std::string text = korv::test::read_file(eps.string());
  // The frame's background: from its lower left corner, 428 up, 553 across.
  EXPECT_NE(text.find("   157.00    92.00 moveto\n     0.00   428.00 rlineto\n   553.00     0.00 rlineto\n"),
            std::string::npos);
  const std::vector<Point> marks = postscript_markers(eps.string());
  ASSERT_EQ(marks.size(), points.size());
  double worst = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    worst = std::max(worst, std::fabs(marks[i].x - (157.0 + points[i].x * 553.0 / 180.0)));
    worst = std::max(worst, std::fabs(marks[i].y - (92.0 + points[i].y * 428.0 / 8000.0)));
  }
  EXPECT_LE(worst, 0.0051);  // two decimals
  EXPECT_NE(text.find("( LaMnO3_50k.xy)  show"), std::string::npos);
  expect_ghostscript_reads(eps.string());
  expect_whole_plot_bitmap(bmp.string());
}

// The program loads the example from its command line and draws it; a drag
// zooms, the PostScript and HPGL exports write the zoomed view, a right
// click shows everything again and the BMP export writes the whole plot.
TEST_F(CurvidexPlotSession, RedrawZoomAndTheThreeExports) {
  const std::string folder = data().string() + "/";
  ASSERT_EQ(run("answer ok\n"
                "drag 300 200 600 500\n"
                "menu 132\nselect 1 1\nbutton 3\nfile " + folder + "zoomed.EPS\nanswer ok\nbutton 2\n"
                "menu 133\nselect 1 1\nbutton 3\nfile " + folder + "zoomed.HGL\nanswer ok\nbutton 2\n"
                "down 3 500 400\nup 3 500 400\n"
                "menu 134\nfile " + folder + "whole.BMP\nanswer ok\nbutton 2\n"
                "menu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  // The client area is 1024 x 819 (0.8 of the 1280 x 1024 screen): the
  // frame from 0.15 to 0.85 of it is the pixels 153..870 by 122..696.
  EXPECT_NE(l.find("open main 0 \"Curvidex [classic plotting program of the crystallographic suite]\" at 128,102 "
                   "size 1024x819"),
            std::string::npos);
  EXPECT_NE(l.find("draw window 0 rectangle 153,122 870,696 solid colour=16777215"), std::string::npos) << l;
  EXPECT_NE(l.find("mouse 0x8000 box 0.29,0.24 0.59,0.61 @0"), std::string::npos);
  EXPECT_NE(l.find("text=\"PostScript zoomed.EPS file has been created\""), std::string::npos) << l;
  EXPECT_NE(l.find("text=\"HPGL zoomed.HGL file has been created\""), std::string::npos) << l;
  EXPECT_NE(l.find("text=\"Bitmap whole.BMP file has been created\""), std::string::npos) << l;
  // The viewer's question, its text 110 units wide.
  EXPECT_NE(l.find("label 101 \"Launch the BMP viewer ?\" at 10,8 110x"), std::string::npos) << l;

  // The box, pixels 300..600 by 200..500 of 1024 x 819, is X (u - 0.15) x
  // 180 / 0.7 = 36.76..111.24 and Y (0.85 - v) x 8000 / 0.7 = 2737..6923:
  // graduations of 10 from 30 to 120 and of 1000 from 2000 to 7000.  Every
  // one of the 1801 points from 30 to 120 is marked, those above 7000 or
  // below 2000 counts on the frame's top or bottom edge.
  std::vector<Point> inside;
  size_t held = 0;
  for (const Point& p : points) {
    if (p.x < 30.0 - 1e-4 || p.x > 120.0 + 1e-4) continue;
    inside.push_back({p.x, std::clamp(p.y, 2000.0, 7000.0)});
    held += p.y > 7000.0 || p.y < 2000.0;
  }
  ASSERT_EQ(inside.size(), 1801u);
  ASSERT_GT(held, 1000u);  // most of the background lies below 2000
  const std::vector<Point> marks = postscript_markers((data() / "zoomed.EPS").string());
  ASSERT_EQ(marks.size(), inside.size());
  double worst = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    const double y = 92.0 + (inside[i].y - 2000.0) * 428.0 / 5000.0;
    worst = std::max(worst, std::fabs(marks[i].x - (157.0 + (inside[i].x - 30.0) * 553.0 / 90.0)));
    worst = std::max(worst, std::fabs(marks[i].y - y));
  }
  EXPECT_LE(worst, 0.0051);
  expect_ghostscript_reads((data() / "zoomed.EPS").string());

  // HPGL: the frame 1500..10500 by 1200..6500 plotter units, then a circle
  // of radius 20 at each point, its centre the pen-up move before it.
  const std::vector<std::string> h = korv::test::read_lines((data() / "zoomed.HGL").string());
  ASSERT_GT(h.size(), 6u);
  EXPECT_EQ(h[1], " PU 1500., 1200.");
  EXPECT_EQ(h[2], " PD 1500., 6500.");
  EXPECT_EQ(h[3], " PD10500., 6500.");
  EXPECT_EQ(h[4], " PD10500., 1200.");
  std::vector<Point> circles;
  for (size_t i = 1; i < h.size(); ++i) {
    if (h[i].find(" CI ") != 0 || h[i - 1].find(" PU") != 0) continue;
    Point p;
    char comma = 0;
    std::istringstream in(h[i - 1].substr(3));
    in >> p.x >> comma >> p.y;
    circles.push_back(p);
  }
  ASSERT_EQ(circles.size(), inside.size());
  worst = 0;
  for (size_t i = 0; i < circles.size(); ++i) {
    const double y = 1200.0 + (inside[i].y - 2000.0) * 5300.0 / 5000.0;
    worst = std::max(worst, std::fabs(circles[i].x - (1500.0 + (inside[i].x - 30.0) * 9000.0 / 90.0)));
    worst = std::max(worst, std::fabs(circles[i].y - y));
  }
  EXPECT_LE(worst, 0.5);  // whole plotter units

  // After the right click the BMP holds the whole pattern again.
  expect_whole_plot_bitmap((data() / "whole.BMP").string());
}

// The point selection reached from its menu item: each click is a point of
// the data at the cursor (pixel to data by the frame's mapping), listed in
// the points window; the right click ends the mode.  The information window
// lists the file with its 3296 points; the about box opens from Help.
TEST_F(CurvidexPlotSession, PointSelectionAndInformationWindows) {
  // Pixel 512 of 1024 is u = 0.5: X = 0.35 / 0.7 x 180 = 90; pixel 409 of
  // 819 is v = 0.49939: Y = (0.85 - 0.49939) / 0.7 x 8000 = 4007.0.
  ASSERT_EQ(run("answer ok\n"
                "menu 408\n"
                "click 512 409\n"
                "down 3 512 409\nup 3 512 409\n"
                "menu 116\n"
                "menu 1139\nanswer ok\n"
                "menu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("status 0 part 1 \"Mouse: Left : select point / Right: Valid & exit\""), std::string::npos) << l;
  EXPECT_NE(l.find("mouse 0x200 at 0.50,0.50 @0"), std::string::npos) << l;
  // The points window's line of the click, and the information window's
  // line of the file: its points and extrema as read here.
  double lo = 1e30, hi = -1e30;
  for (const Point& p : points) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  bool clicked = false, listed = false;
  for (const std::string& line : korv::test::split_lines(l)) {
    if (line.rfind("line @", 0) != 0) continue;
    const std::vector<std::string> w = korv::test::words(line.substr(line.find('"') + 1));
    if (w.size() == 2) {
      EXPECT_NEAR(std::stod(w[0]), 90.0, 1e-4) << line;
      EXPECT_NEAR(std::stod(w[1]), (0.85 - 409.0 / 819.0) / 0.7 * 8000.0, 0.01) << line;
      clicked = true;
    }
    if (w.size() >= 2 && w[1] == "LaMnO3_50k.x") {
      // The label of format 1 (its first 22 characters), the points, the
      // extrema and the sum of the counts.
      ASSERT_EQ(w.size(), 13u) << line;
      EXPECT_EQ(w[2] + " " + w[3] + " " + w[4] + " " + w[5] + " " + w[6], "1. X,Y data + INSTRM=");
      EXPECT_EQ(w[7], "3296");
      EXPECT_NEAR(std::stod(w[8]), lo, 1e-3);
      EXPECT_NEAR(std::stod(w[9]), hi, 1e-3);
      EXPECT_NEAR(std::stod(w[10]), points.front().x, 1e-4);
      EXPECT_NEAR(std::stod(w[11]), points.back().x, 1e-4);
      double sum = 0;
      for (const Point& p : points) sum += p.y;
      EXPECT_NEAR(std::stod(w[12]), sum, 1e-6 * sum);
      listed = true;
    }
  }
  EXPECT_TRUE(clicked) << l;
  EXPECT_TRUE(listed) << l;
  EXPECT_NE(l.find("title=\"About Curvidex:\""), std::string::npos) << l;
}

// The cursor read-out of a 2θ plot gives d by Bragg's law, d = λ / (2 sin θ),
// with the wavelength the loaded patterns share (here the one of each file's
// head); once a pattern of another wavelength is added it gives X alone.
TEST_F(CurvidexPlotSession, CursorGivesDWithTheSharedWavelength) {
  korv::test::write_file((data() / "cu.xy").string(), "! Wavelength: 1.5406\n20.0 10.0\n50.0 30.0\n80.0 20.0\n");
  korv::test::write_file((data() / "co.xy").string(), "! Wavelength: 1.7890\n20.0 15.0\n50.0 25.0\n80.0 5.0\n");
  ASSERT_EQ(run("answer ok\nmove 512 409\nmenu 101\nselect 3 1\nbutton 4\nfile " + (data() / "co.xy").string() +
                    "\nmove 512 409\nmenu 16385\nanswer yes\n",
                "cu.xy 1"),
            0)
      << out();
  const std::string l = log();
  std::vector<std::string> texts;  // the X texts of the two moves
  for (const std::string& line : korv::test::split_lines(l))
    if (line.rfind("status 0 part 5 \"", 0) == 0 && line != "status 0 part 5 \" \"")
      texts.push_back(line.substr(17, line.size() - 18));
  ASSERT_EQ(texts.size(), 2u) << l;
  // "2Th = " X, " (°)  [d=" d, " A (wl = " λ, " A)]"
  const std::string& shared = texts[0];
  ASSERT_EQ(shared.rfind("2Th = ", 0), 0u) << shared;
  const double x = std::stod(shared.substr(6, 12));
  const size_t at_d = shared.find("[d="), at_wl = shared.find("(wl = ");
  ASSERT_NE(at_d, std::string::npos) << shared;
  ASSERT_NE(at_wl, std::string::npos) << shared;
  const double d = std::stod(shared.substr(at_d + 3, 10)), wl = std::stod(shared.substr(at_wl + 6, 10));
  EXPECT_NEAR(wl, 1.5406, 1e-5);
  EXPECT_NEAR(d, 1.5406 / (2.0 * std::sin(x * M_PI / 360.0)), 2e-5) << shared;
  EXPECT_NE(shared.find(" A)]"), std::string::npos) << shared;
  EXPECT_EQ(texts[1].rfind("X = ", 0), 0u) << texts[1];
  EXPECT_NEAR(std::stod(texts[1].substr(4)), x, 1e-4) << texts[1];
}

// The graduation labels drawn between two script lines of the log.
std::vector<std::string> labels_between(const std::string& log, const std::string& from, const std::string& to) {
  std::vector<std::string> out;
  const size_t a = log.find(from), b = log.find(to, a == std::string::npos ? 0 : a);
  if (a == std::string::npos || b == std::string::npos) return out;
  for (const std::string& line : korv::test::split_lines(log.substr(a, b - a))) {
    if (line.rfind("draw window 0 text ", 0) != 0 || line.find(" font=103 colour=0") == std::string::npos) continue;
    const size_t q = line.find('"');
    out.push_back(line.substr(q + 1, line.find('"', q + 1) - q - 1));
  }
  return out;
}

// The log Y scale from its menu item: log(155) = 5.043 .. log(7015) = 8.856
// gives graduations of 0.4 from 5.0 to 9.0, so the cursor at pixel row 409
// of 819 reads Y = 5 + (0.85 - 409 / 819) / 0.7 x 4 and I = exp(Y).  The
// view button "right" moves X by a tenth of 167.75 - 3 to 19.475 .. 184.225
// (graduations of 20 from 10 to 190); the linear scale then gives the
// counts' 0 .. 8000 again.
TEST_F(CurvidexPlotSession, LogScaleCursorAndTheViewButtons) {
  ASSERT_EQ(run("answer ok\nmenu 303\nmove 512 409\nmenu 2003\nmenu 302\nmenu 16385\nanswer yes\n", "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t at = l.find("status 0 part 6 \"Y = ");
  ASSERT_NE(at, std::string::npos) << l;
  const size_t q = l.find('"', at);
  const std::vector<std::string> w = korv::test::words(l.substr(q + 1, l.find('"', q + 1) - q - 1));
  ASSERT_EQ(w.size(), 7u) << l.substr(at, 80);  // Y = y / I = i
  const double y = 5.0 + (0.85 - 409.0 / 819.0) / 0.7 * 4.0;
  EXPECT_NEAR(std::stod(w[2]), y, 5e-4);
  EXPECT_EQ(w[4], "I");
  EXPECT_NEAR(std::stod(w[6]), std::exp(y), 0.1);
  const std::vector<std::string> log_y = labels_between(l, "<< menu 303", "<< move");
  EXPECT_EQ(log_y, (std::vector<std::string>{"0", "20", "40", "60", "80", "100", "120", "140", "160", "180", "5", "6", "7",
                                             "8", "9"}));
  const std::vector<std::string> moved = labels_between(l, "<< menu 2003", "<< menu 302");
  EXPECT_EQ(moved, (std::vector<std::string>{"10", "30", "50", "70", "90", "110", "130", "150", "170", "190", "5", "6",
                                             "7", "8", "9"}));
  const std::vector<std::string> linear = labels_between(l, "<< menu 302", "<< menu 16385");
  EXPECT_EQ(linear, (std::vector<std::string>{"10", "30", "50", "70", "90", "110", "130", "150", "170", "190", "0",
                                              "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000"}));
}

// An X view button leaves the Y graduations as the zoom dialog set them:
// a first Y graduation fixed at 1000 (its Auto box off) with the last one
// automatic at the data's 7015 gives eight intervals of 751.875, and the
// same Y labels after the view moved right (an automatic axis would start
// at 0 with steps of 1000).
TEST_F(CurvidexPlotSession, XViewButtonKeepsTheYGraduations) {
  ASSERT_EQ(run("answer ok\nmenu 202\nset 27 1000\ncheck 28 0\nbutton 38\nmenu 2003\nmenu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  auto y_labels = [](const std::vector<std::string>& v) {
    return std::vector<std::string>(std::find(v.begin(), v.end(), "1000.000"), v.end());
  };
  const std::vector<std::string> zoomed = y_labels(labels_between(l, "<< menu 202", "<< menu 2003"));
  const std::vector<std::string> moved = y_labels(labels_between(l, "<< menu 2003", "<< menu 16385"));
  const std::vector<std::string> want{"1000.000", "1751.875", "2503.750", "3255.625", "4007.500",
                                      "4759.375", "5511.250", "6263.125", "7015.000"};
  EXPECT_EQ(zoomed, want) << l;
  EXPECT_EQ(moved, want);
}

// One data file loaded and locked_cursor in the settings: the pointer moved
// across the plot is locked onto the curve's points, each shown with its
// own coordinates and a red mark (a file of X 10 to 30 by 0.5, Y = 100 +
// 50 (i mod 3) for point i from 0); the free cursor's coordinates, off the
// points, are not shown.
TEST_F(CurvidexPlotSession, LockedCursorOnTheOneFileLoaded) {
  std::string xy;
  for (int i = 0; i <= 40; ++i) xy += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(100 + 50 * (i % 3)) + "\n";
  korv::test::write_file((data() / "one.xy").string(), xy);
  korv::test::write_file((data() / "curvidex.set").string(), "[OPTIONS]\nlocked_cursor = y\n");
  std::string moves;
  for (int x = 400; x <= 600; x += 3) moves += "move " + std::to_string(x) + " 400\n";
  ASSERT_EQ(run("answer ok\n" + moves + "menu 16385\nanswer yes\n", "one.xy 1"), 0) << out();
  const std::string l = log();
  const size_t from = l.find("<< move 400 400");
  ASSERT_NE(from, std::string::npos) << l;
  int locked = 0, free = 0;
  // The X read-out is "X = x", or "2Th = x (°) [d=...]" when the wavelength
  // of the pattern is known.
  for (size_t at = l.find("status 0 part 5 \"", from); at != std::string::npos;
       at = l.find("status 0 part 5 \"", at + 1)) {
    const size_t y_at = l.find("status 0 part 6 \"Y = ", at);
    ASSERT_NE(y_at, std::string::npos);
    const size_t x_at = l.find("= ", at);
    if (x_at == std::string::npos || x_at > y_at) continue;
    char* end_x = nullptr;
    char* end_y = nullptr;
    const double x = std::strtod(l.c_str() + x_at + 2, &end_x);
    const double y = std::strtod(l.c_str() + y_at + 21, &end_y);
    if (end_x == l.c_str() + x_at + 2 || end_y == l.c_str() + y_at + 21) continue;
    const double i = (x - 10.0) / 0.5;
    const bool on_point = std::fabs(i - std::round(i)) < 1e-4 &&
                          std::fabs(y - (100 + 50 * (static_cast<int>(std::lround(i)) % 3))) < 1e-3;
    ++(on_point ? locked : free);
  }
  EXPECT_GE(locked, 1) << l.substr(from, 3000);
  EXPECT_EQ(free, 0) << l.substr(from, 3000);
  EXPECT_NE(l.find("solid colour=255", from), std::string::npos);
}

// The integration mode from its menu item: two clicks at pixel columns 297
// and 329 (X 36.010 and 44.046), both at row 675 (Y = (0.85 - 675 / 819) /
// 0.7 x 8000 = 295.13), take the points from 36.00 (the last not beyond the
// first click) to 44.05 (the first beyond the second).  The integral is the
// trapezoid sum of the counts above the straight line through the two
// clicked heights, worked out here from the data; the area is painted grey
// over the plot and the results line appended to LaMnO3_50k._INT.
TEST_F(CurvidexPlotSession, IntegrationBetweenTwoClicks) {
  ASSERT_EQ(run("answer ok\nmenu 611\nclick 297 675\nclick 329 675\ndown 3 500 400\nup 3 500 400\n"
                "menu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const double base = (0.85 - 675.0 / 819.0) / 0.7 * 8000.0;
  std::vector<Point> range;
  for (const Point& p : points)
    if (p.x >= 36.0 - 1e-4 && p.x <= 44.05 + 1e-4) range.push_back(p);
  ASSERT_EQ(range.size(), 162u);
  double integral = 0, positive = 0;
  for (size_t i = 1; i < range.size(); ++i) {
    const double d = 0.5 * ((range[i].y - base) + (range[i - 1].y - base)) * (range[i].x - range[i - 1].x);
    integral += d;
    if (d >= 0) positive += d;
  }
  const std::vector<std::string> lines = korv::test::read_lines((data() / "LaMnO3_50k._INT").string());
  ASSERT_EQ(lines.size(), 2u) << out();
  EXPECT_EQ(lines[0],
            "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part");
  const std::vector<std::string> w = korv::test::words(lines[1]);
  ASSERT_EQ(w.size(), 8u) << lines[1];
  EXPECT_EQ(w[0], "36.00");
  EXPECT_EQ(w[1], "44.05");
  EXPECT_NEAR(std::stod(w[5]), integral, 0.02);
  EXPECT_NEAR(std::stod(w[6]), positive, 0.02);
  EXPECT_NEAR(std::stod(w[5]) - std::stod(w[6]), std::stod(w[7]), 0.02);
  const std::string l = log();
  // The grey (192, 192, 192) area from column 296 (X 36) to 329 (X 44.05).
  const size_t grey = l.find("solid colour=12632256");
  ASSERT_NE(grey, std::string::npos) << l;
  const size_t start = l.rfind('\n', grey) + 1;
  EXPECT_NE(l.substr(start, grey - start).find("polygon n=165 bounds 296,"), std::string::npos) << l.substr(start, 120);
  // The results window titled with the pattern's file (as the command line
  // names it), at 0.6, 0.05 of the 1280 x 1024 screen, 0.35 x 0.3 of it.
  EXPECT_NE(l.find("open child 1 \"LaMnO3_50k.xy\" at 768,51 size 448x307"), std::string::npos) << l;
  EXPECT_NE(l.find("window 1 icon \"curvidex_icon.png\""), std::string::npos) << l;  // the program's icon
  // Its heading in red (255), the lines around it in black (0).
  EXPECT_NE(l.find("line @1 colour 0 \"\"\nline @1 colour 255 \" INTEGRATION:\"\nline @1 colour 0 \"\"\n"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("line @1 colour 0 \"   . low limit            =      36.0000\""), std::string::npos) << l;
}

// The integration's results file is named after the pattern's file
// without its folder and written in the current folder.
TEST_F(CurvidexPlotSession, IntegrationResultsGoToTheCurrentFolder) {
  fs::create_directories(data() / "sub");
  fs::copy_file(data() / "LaMnO3_50k.xy", data() / "sub" / "LaMnO3_50k.xy");
  ASSERT_EQ(run("answer ok\nmenu 611\nclick 297 675\nclick 329 675\ndown 3 500 400\nup 3 500 400\n"
                "menu 16385\nanswer yes\n",
                "sub/LaMnO3_50k.xy 1"),
            0)
      << out();
  EXPECT_FALSE(fs::exists(data() / "sub" / "LaMnO3_50k._INT"));
  const std::vector<std::string> lines = korv::test::read_lines((data() / "LaMnO3_50k._INT").string());
  ASSERT_EQ(lines.size(), 2u) << out();
  EXPECT_EQ(korv::test::words(lines[1])[0], "36.00");
}

// The reflections of a refinement's profile file (written by this build's
// refinement program on the bundled LaMnO3 job), browsed by the toolbar's
// next-reflection button: from the first reflection of the view on, each
// listed in the reflection window at its Bragg position, the file's
// position corrected for the zero shift of line 2 (the curves' X are
// corrected alike; the file's points are the example's, from 3.00).
TEST_F(CurvidexPlotSession, BrowsingTheReflectionsOfARefinementProfile) {
  ASSERT_TRUE(refine_example());
  const std::vector<std::string> prf = korv::test::read_lines((data() / "lamno3.prf").string());
  ASSERT_GT(prf.size(), 3u);
  const std::vector<std::string> head = korv::test::words(prf[1]);
  ASSERT_GE(head.size(), 5u);
  const double zero = std::stod(head[4]);
  // The reflection lines: a position, a tick height and "(h k l)".
  std::vector<std::pair<double, std::string>> reflections;
  for (const std::string& line : prf) {
    const size_t open = line.find('('), close = line.find(')');
    std::istringstream in(line);
    double x = 0;
    if (open == std::string::npos || close == std::string::npos || !(in >> x)) continue;
    reflections.push_back({x, line.substr(open, close - open + 1)});
  }
  // Those of the view: within the points' X range (3.00 .. 167.75 in the
  // file, before the same correction).
  std::sort(reflections.begin(), reflections.end());
  while (!reflections.empty() && reflections.front().first < points.front().x) reflections.erase(reflections.begin());
  ASSERT_GE(reflections.size(), 2u);
  ASSERT_EQ(run("answer ok\nmenu 2014\nmenu 2014\nmenu 16385\nanswer yes\n", "lamno3.prf 101"), 0) << out();
  std::vector<std::string> listed;
  for (const std::string& line : korv::test::split_lines(log()))
    if (line.rfind("line @", 0) == 0 && line.find('(') != std::string::npos) listed.push_back(line);
  ASSERT_EQ(listed.size(), 2u) << log();
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<std::string> w = korv::test::words(listed[i].substr(listed[i].find('"') + 1));
    ASSERT_GE(w.size(), 3u) << listed[i];
    EXPECT_EQ(w[0], std::to_string(i + 1)) << listed[i];
    EXPECT_NEAR(std::stod(w[1]), reflections[i].first - zero, 1e-4) << listed[i];
    EXPECT_NE(listed[i].find(reflections[i].second), std::string::npos) << listed[i];
  }
}

// The navigation buttons of the toolbar (2001-2012) stand there only while a
// zoom holds the view: hidden on the whole data, shown by a drag's zoom,
// hidden again by the right click that shows everything.
TEST_F(CurvidexPlotSession, NavigationButtonsOnlyWhileZoomed) {
  ASSERT_EQ(run("answer ok\ndrag 300 200 600 500\ndown 3 500 400\nup 3 500 400\nmenu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t drag = l.find("<< drag"), unzoom = l.find("<< down 3"), quit = l.find("<< menu 16385");
  ASSERT_TRUE(drag != std::string::npos && unzoom != std::string::npos && quit != std::string::npos) << l;
  // The powder toolbar as it stands at the end of a stretch of the log.
  const auto bar = [&l](size_t end) {
    const size_t at = l.rfind("\ntoolbar @0 slot 1 ", end);
    return at == std::string::npos ? std::string() : l.substr(at, l.find('\n', at + 1) - at);
  };
  const struct {
    size_t end;
    bool shown;
  } cases[] = {{drag, false}, {unzoom, true}, {quit, false}};
  for (const auto& c : cases) {
    const std::string b = bar(c.end);
    ASSERT_FALSE(b.empty()) << l;
    for (const char* key : {" 2001", " 2007", " 2012"})
      EXPECT_EQ(b.find(key) != std::string::npos, c.shown) << key << "\n" << b;
  }
}

// The last powder toolbar the log shows before a point of it.
std::string toolbar_before(const std::string& l, size_t end) {
  const size_t at = l.rfind("\ntoolbar @0 slot 1 ", end);
  return at == std::string::npos ? std::string() : l.substr(at + 1, l.find('\n', at + 1) - at - 1);
}

// The separator after the navigation buttons stands on the toolbar with
// them only: at the start and after Reset the frame buttons are followed by
// the separator before the editor's; with the profile-fitting button shown
// that button comes between; while a zoom shows the navigation buttons
// their separator parts them from it.
TEST_F(CurvidexPlotSession, NavigationSeparatorGoesWithTheButtons) {
  ASSERT_EQ(run("answer ok\ndrag 300 200 600 500\ndown 3 500 400\nup 3 500 400\nmenu 127\nmenu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t first = l.find("\ntoolbar @0 slot 1 ");
  ASSERT_NE(first, std::string::npos) << l;
  const struct {
    const char* what;
    size_t end;
    const char* shown;
  } cases[] = {
      {"at the start", l.find('\n', first + 1), " 214 215 | 904 "},
      {"a 2theta pattern loaded", l.find("<< drag"), " 214 215 612 | 904 "},
      {"zoomed", l.find("<< down 3"), " 214 215 2001 2002 2003 2004 2005 2006 2007 2008 2009 2010 2011 2012 | 612 | 904 "},
      {"back on the whole data", l.find("<< menu 127"), " 214 215 612 | 904 "},
      {"after Reset", l.find("<< menu 16385"), " 214 215 | 904 "},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.end, std::string::npos) << c.what << "\n" << l;
    const std::string bar = toolbar_before(l, c.end);
    EXPECT_NE(bar.find(c.shown), std::string::npos) << c.what << "\n" << bar;
  }
}

// Profile fitting with one pattern on screen: raw powder data keep the
// item and its toolbar button in any X space, a profile file's curve in Q
// does not.  The menus are recomputed by a wavelength change or a choice of
// the curves drawn; the greyed XY export (or the enabled derivative) shows
// that the recomputation took place outside 2theta.
TEST_F(CurvidexPlotSession, ProfileFittingFollowsRawPowderData) {
  ASSERT_TRUE(refine_example());
  korv::test::write_file((data() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  const struct {
    const char* what;
    const char* arguments;
    const char* actions;
    const char* recomputed;
    bool offered;
  } cases[] = {
      {"X,Y data in d", "a.xy 1", "menu 504\nmenu 501\nanswer ok\n", "menu-item 0 121 \"save data as XY file\" disabled",
       true},
      {"X,Y data in Q", "a.xy 1", "menu 503\nmenu 501\nanswer ok\n", "menu-item 0 121 \"save data as XY file\" disabled",
       true},
      {"observed curve of a .prf file in Q", "lamno3.prf 101",
       "menu 503\nmenu 113\ncheck 2 0\ncheck 3 0\ncheck 4 0\nbutton 5\n",
       "menu-item 0 605 \"&Derivative data\" enabled", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run("answer ok\n" + std::string(c.actions) + "menu 16385\nanswer yes\n", c.arguments), 0) << out();
    const std::string l = log();
    const size_t quit = l.find("<< menu 16385");
    ASSERT_TRUE(quit != std::string::npos && quit > 2) << l;
    const size_t last = l.rfind("\n<< ", quit - 2);  // the step before the quit
    ASSERT_NE(last, std::string::npos) << l;
    EXPECT_NE(l.find(c.recomputed, last), std::string::npos) << l.substr(last, quit - last);
    // The item's state: its last change, or the state the menu was built with.
    size_t at = l.rfind("\nmenu-item 0 612 ", quit);
    if (at == std::string::npos) at = l.find("item 612 \"&Profile fitting\"");
    ASSERT_NE(at, std::string::npos) << l;
    const std::string item = l.substr(at, l.find('\n', at + 1) - at);
    EXPECT_EQ(item.find(" disabled") == std::string::npos, c.offered) << item;
    const std::string bar = toolbar_before(l, quit);
    EXPECT_NE(bar.find(c.offered ? " 215 612 | 904 " : " 215 | 904 "), std::string::npos) << bar;
  }
}

// A refinement profile's list of curves on the plot is headed by the
// profile's name and a colon.
TEST_F(CurvidexPlotSession, TheProfilesNameHeadsItsList) {
  ASSERT_TRUE(refine_example());
  ASSERT_EQ(run("answer ok\nmenu 16385\nanswer yes\n", "lamno3.prf 101"), 0) << out();
  EXPECT_NE(log().find(" \"lamno3.prf:\""), std::string::npos) << log();
}

// A refinement rewrites its profile file while the plot is shown: the next
// mouse move over the frame reads it again.  Here a user button of the
// settings (its command line run again, waited for, by REDO: one of the two
// renames takes place, whole, before the move) puts in its place a version
// whose observed count at 2-theta 50 is 9999: the information window then
// gives that as the observed curve's maximum (7015 before).
TEST_F(CurvidexPlotSession, ARewrittenProfileIsReadAgain) {
  ASSERT_TRUE(refine_example());
  std::vector<std::string> prf = korv::test::read_lines((data() / "lamno3.prf").string());
  size_t at = 0;
  while (at < prf.size() && prf[at].rfind("     50.0000\t", 0) != 0) ++at;
  ASSERT_LT(at, prf.size());
  const size_t tab = prf[at].find('\t'), next = prf[at].find('\t', tab + 1);
  prf[at] = prf[at].substr(0, tab + 1) + "9999.00" + prf[at].substr(next);
  korv::test::write_lines((data() / "rewritten.prf").string(), prf);
  const fs::path pvs = dir.path / "pvs";
  fs::create_directories(pvs);
  korv::test::write_file((pvs / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n@rename = \"mv rewritten.prf lamno3.prf\" ! rename ! Windows version\n");
  ASSERT_EQ(run("menu 116\nmenu 2024\nmenu 2023\nmove 500 400\nmenu 116\nmenu 16385\nanswer yes\n", "lamno3.prf 101",
                "CURVIDEX=" + shell_quoted(pvs.string())),
            0)
      << out();
  std::vector<std::string> maxima;
  for (const std::string& line : korv::test::split_lines(log())) {
    if (line.rfind("line @", 0) != 0 || line.find(" Yobs ") == std::string::npos) continue;
    const std::vector<std::string> w = korv::test::words(line.substr(line.find('"') + 1));
    if (w.size() >= 10) maxima.push_back(w[w.size() - 3]);
  }
  EXPECT_EQ(maxima, (std::vector<std::string>{"7015.00000", "9999.00000"})) << log();
}

// A refinement's profile plot saved as a template (Rietveld plot options >
// Save as PRF template): the view and features, without the file's name or
// its points.
TEST_F(CurvidexPlotSession, AProfilePlotSavedAsATemplate) {
  ASSERT_TRUE(refine_example());
  const std::string tpl_path = (data() / "lamno3.tpl").string();
  const std::string cgf_path = (data() / "lamno3.cgf").string();
  ASSERT_EQ(run("answer ok\nmenu 708\nfile " + tpl_path + "\nanswer ok\nmenu 126\nfile " + cgf_path +
                    "\nanswer ok\nmenu 16385\nanswer yes\n",
                "lamno3.prf 101"),
            0)
      << out();
  // The plot file of the same plot has both.
  const std::string cgf = korv::test::read_file(cgf_path);
  EXPECT_NE(cgf.find("lamno3.prf"), std::string::npos);
  EXPECT_NE(cgf.find("7015.0000000"), std::string::npos);
  const std::string tpl = korv::test::read_file(tpl_path);
  EXPECT_NE(tpl.find("FRAME FEATURES"), std::string::npos) << log();
  EXPECT_EQ(tpl.find("lamno3.prf"), std::string::npos) << tpl;
  EXPECT_EQ(tpl.find("7015.0000000"), std::string::npos) << tpl;  // the highest observed count
  // Applied to the profile plot, the template's features are those of its
  // curves: the calculated curve (block 2) green and marked by circles, as
  // the plot file then saved carries them; its X space (time of flight
  // here) is the plot's.
  std::vector<std::string> lines = korv::test::split_lines(tpl);
  int block = 0;
  int x_space_lines = 0;
  for (std::string& l : lines) {
    if (l.rfind("# X SPACE:", 0) == 0) l = "# X SPACE:           1  1", ++x_space_lines;
    if (l.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block;
    if (block != 2) continue;
    if (l.rfind("#            MARKER :", 0) == 0) l = "#            MARKER :      4";
    if (l.rfind("#          RGBCOLOR :", 0) == 0) l = "#          RGBCOLOR : RGB(  0,255,  0)";
  }
  korv::test::write_lines(tpl_path, lines);
  ASSERT_EQ(run("answer ok\nmenu 709\nfile " + tpl_path + "\nmenu 126\nfile " + cgf_path +
                    "\nanswer ok\nmenu 16385\nanswer yes\n",
                "lamno3.prf 101"),
            0)
      << out();
  const std::vector<std::string> saved = korv::test::read_lines(cgf_path);
  block = 0;
  std::vector<std::string> second;
  for (const std::string& l : saved) {
    if (l.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block;
    if (block == 2 && (l.rfind("#            MARKER :", 0) == 0 || l.rfind("#          RGBCOLOR :", 0) == 0))
      second.push_back(l);
  }
  EXPECT_EQ(second, (std::vector<std::string>{"#            MARKER :      4", "#          RGBCOLOR : RGB(  0,255,  0)"}))
      << log();
  ASSERT_EQ(x_space_lines, 1) << tpl;
  EXPECT_NE(std::find(saved.begin(), saved.end(), "# X SPACE:           1  1"), saved.end());
}

// Two templates applied one after the other: the second gives the
// calculated curve (block 2) its marker alone, and the colour the first
// gave it stays (a template sets only the features it gives).
TEST_F(CurvidexPlotSession, ATemplateSetsOnlyTheFeaturesItGives) {
  ASSERT_TRUE(refine_example());
  const std::string first = (data() / "first.tpl").string(), second = (data() / "second.tpl").string();
  const std::string cgf_path = (data() / "lamno3.cgf").string();
  ASSERT_EQ(run("answer ok\nmenu 708\nfile " + first + "\nanswer ok\nmenu 16385\nanswer yes\n", "lamno3.prf 101"), 0)
      << out();
  const std::vector<std::string> saved = korv::test::read_lines(first);
  std::vector<std::string> one, two;
  int block = 0;
  for (std::string l : saved) {
    if (l.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block;
    const bool feature = l.rfind("#            MARKER :", 0) == 0 || l.rfind("#          RGBCOLOR :", 0) == 0 ||
                         l.rfind("#              SIZE :", 0) == 0 || l.rfind("#             STYLE :", 0) == 0 ||
                         l.rfind("#         PEN WIDTH :", 0) == 0;
    if (block == 2 && l.rfind("#            MARKER :", 0) == 0) {
      one.push_back("#            MARKER :      3");
      two.push_back("#            MARKER :      2");
      continue;
    }
    if (block == 2 && l.rfind("#          RGBCOLOR :", 0) == 0) l = "#          RGBCOLOR : RGB(  0,200,  0)";
    one.push_back(l);
    if (block != 2 || !feature) two.push_back(l);
  }
  korv::test::write_lines(first, one);
  korv::test::write_lines(second, two);
  ASSERT_EQ(run("answer ok\nmenu 709\nfile " + first + "\nmenu 709\nfile " + second + "\nmenu 126\nfile " + cgf_path +
                    "\nanswer ok\nmenu 16385\nanswer yes\n",
                "lamno3.prf 101"),
            0)
      << out();
  block = 0;
  std::vector<std::string> curve;
  for (const std::string& l : korv::test::read_lines(cgf_path)) {
    if (l.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block;
    if (block == 2 && (l.rfind("#            MARKER :", 0) == 0 || l.rfind("#          RGBCOLOR :", 0) == 0))
      curve.push_back(l);
  }
  EXPECT_EQ(curve, (std::vector<std::string>{"#            MARKER :      2", "#          RGBCOLOR : RGB(  0,200,  0)"}))
      << korv::test::read_file(second);
}

// An export into a folder that does not exist: a box names the file, none
// is written (no temporary one left either) and nothing is reported as
// created.
TEST_F(CurvidexPlotSession, AnExportThatCannotBeWrittenSaysSo) {
  const std::string missing = (data() / "missing").string() + "/";
  ASSERT_EQ(run("answer ok\n"
                "menu 132\nselect 1 1\nbutton 3\nfile " + missing + "plot.EPS\nanswer ok\n"
                "menu 134\nfile " + missing + "plot.BMP\nanswer ok\n"
                "menu 133\nselect 1 1\nbutton 3\nfile " + missing + "plot.HGL\nanswer ok\n"
                "menu 16385\nanswer yes\n",
                "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  for (const char* ext : {".EPS", ".BMP", ".HGL"})
    EXPECT_NE(l.find("text=\"! Error opening the plot" + std::string(ext) + " file !\""), std::string::npos)
        << ext << "\n"
        << l;
  EXPECT_EQ(l.find("has been created"), std::string::npos);
  EXPECT_FALSE(fs::exists(data() / "missing"));
  // (last.cgf is the plot the quit leaves in the current folder, with no
  // program folder set)
  for (const fs::directory_entry& e : fs::directory_iterator(data()))
    EXPECT_TRUE(e.path().filename() == "LaMnO3_50k.xy" || e.path().filename() == "export.cmd" ||
                e.path().filename() == "last.cgf")
        << e.path();
}

}  // namespace curvidex_classic_plot_session_test
