// The built program's File menu on the recording backend: the plot printed
// on the page of the printer chosen, and the sections and counters of a 70-counter raw file
// chosen in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "curvidex_readers_test_session.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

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

// The bounds "X0,Y0 X1,Y1" logged after the start of a hardcopy line.
struct Bounds {
  bool found = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string line;  // the rest of the line
};
Bounds logged_bounds(const std::string& text, size_t at, const std::string& start) {
  Bounds b;
  const size_t line = text.find(start, at);
  if (line == std::string::npos) return b;
  std::string rest = text.substr(line + start.size(), text.find('\n', line) - line - start.size());
  b.line = rest;
  if (const size_t at_bounds = rest.find("bounds "); at_bounds != std::string::npos) rest = rest.substr(at_bounds + 7);
  for (char& c : rest)
    if (c == ',') c = ' ';
  std::istringstream in(rest);
  b.found = static_cast<bool>(in >> b.x0 >> b.y0 >> b.x1 >> b.y1);
  return b;
}

// Print (130) on the bundled LaMnO3 pattern: the printer chosen in the
// print dialog, the plot on its page as the printer is fed (4 dots a mm:
// A4 portrait 210 x 297 mm is 840 x 1188 dots, A4 landscape 1188 x 840,
// Letter landscape 279.4 x 215.9 mm is 1118 x 864, 1117.6 and 863.6
// rounded).  The plot area spans
// 0.15 .. 0.85 of both sides; the graduation rule gives X 0 .. 180 and Y
// 0 .. 8000, so the blue curve's first point (X 3) lies 3/180 of the area
// from its left, the last (X 167.75) 167.75/180, the highest (Y 7015)
// 7015/8000 up from its bottom.  Cancel prints nothing and says nothing.
TEST_F(CurvidexFileMenu, PrintPutsThePlotOnThePageOfThePrinterChosen) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "LaMnO3_50k.xy");
  struct Case {
    const char* what;
    const char* answer;
    double w, h;  // the page in dots; 0: nothing printed
    std::vector<std::string> present;
  };
  const Case cases[] = {
      {"A4 as the dialog opens (portrait)", "answer ok", 840, 1188,
       {"hardcopy begin printer to \"Printer\" 210x297mm portrait",
        "print-page 840x1188 as 210x297mm on 210x297mm to printer \"Printer\" copies 1"}},
      {"A4 turned landscape", "printer lp1 297x210mm copies 2", 1188, 840,
       {"hardcopy begin printer to \"lp1\" 297x210mm landscape",
        "print-page 1188x840 as 297x210mm on 297x210mm to printer \"lp1\" copies 2"}},
      {"Letter landscape", "printer lp2 279.4x215.9mm", 1118, 864,
       {"print-page 1118x864 as 279.4x215.9mm on 279.4x215.9mm to printer \"lp2\" copies 1"}},
      {"Cancel", "answer cancel", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(curvidex("menu 130\n" + std::string(c.answer) + "\nmenu 16385\nanswer yes\n", "LaMnO3_50k.xy 1"), 0)
        << out();
    const std::string l = log();
    const size_t print = l.find("<< menu 130");
    ASSERT_NE(print, std::string::npos) << l;
    EXPECT_NE(l.find("print-dialog ", print), std::string::npos) << l.substr(print, 2000);
    EXPECT_EQ(l.find("file-dialog", print), std::string::npos) << "no print-to-file dialog";
    EXPECT_EQ(l.find("cannot be printed"), std::string::npos) << l;
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    EXPECT_NE(run_log().find("> Print current plot"), std::string::npos) << run_log();
    if (c.w == 0) {
      EXPECT_EQ(l.find("hardcopy begin", print), std::string::npos);
      EXPECT_EQ(l.find("print-page", print), std::string::npos);
      continue;
    }
    for (const std::string& p : c.present) EXPECT_NE(l.find(p, print), std::string::npos) << p;
    EXPECT_NE(l.find("hardcopy end ops=", print), std::string::npos);
    const size_t page = l.find("hardcopy begin", print);
    // The plot area, filled white, within a dot of its hand-computed place.
    const Bounds area = logged_bounds(l, page, "draw hardcopy rectangle ");
    const Bounds white = logged_bounds(l, l.find("\n", l.find("draw hardcopy rectangle ", page)), "draw hardcopy rectangle ");
    ASSERT_TRUE(area.found && white.found) << l.substr(page, 2000);
    EXPECT_NEAR(area.x1, c.w - 1, 1.0);  // the first fills the page
    EXPECT_NEAR(area.y1, c.h - 1, 1.0);
    const double left = 0.15 * c.w, right = 0.85 * c.w, top = 0.15 * c.h, bottom = 0.85 * c.h;
    EXPECT_NEAR(white.x0, left, 1.0);
    EXPECT_NEAR(white.x1, right, 1.0);
    EXPECT_NEAR(white.y0, top, 1.0);
    EXPECT_NEAR(white.y1, bottom, 1.0);
    // The pattern in blue (0xFF0000 as the log's BGR), within 1.2 mm.
    const Bounds curve = logged_bounds(l, page, "draw hardcopy polyline n=");
    ASSERT_TRUE(curve.found);
    EXPECT_NE(curve.line.find("colour=16711680"), std::string::npos) << curve.line;
    const double tol = 5.0, width = right - left, height = bottom - top;
    EXPECT_NEAR(curve.x0, left + 3.0 / 180.0 * width, tol);
    EXPECT_NEAR(curve.x1, left + 167.75 / 180.0 * width, tol);
    EXPECT_NEAR(curve.y0, bottom - 7015.0 / 8000.0 * height, tol);
    // The graduations' ends and the X legend (its theta and degree sign).
    const std::string drawn = l.substr(page, l.find("hardcopy end", page) - page);
    for (const char* label : {"\"0\"", "\"100\"", "\"180\"", "\"8000\"", "\"2q (\u00b0)\""})
      EXPECT_NE(drawn.find(std::string(" ") + label + " size="), std::string::npos) << label;
  }
}

// A raw file of 70 counters in seven sections of ten (format 53, three
// points), opened from the menu or named on the command line: each point's
// line gives the first angle of the sections, counter k of a section lies
// 2(k - 1) degrees further, and the counts of counter d at point r are
// d + 1000 (r - 1).  Section 3 alone (114), then its counters 24 and 27
// (113): the plot, and the last.cgf written at the quit, hold those two, at
// 50 + 6 = 56 and 50 + 12 = 62 degrees.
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
  const struct {
    const char* road;
    std::string open, arguments;
  } roads[] = {{"menu", "menu 102\nselect 3 3\nbutton 4\nfile " + (job() / "scan.dat").string() + "\n", ""},
               {"command line", "", "scan.dat 53"}};
  for (const auto& c : roads) {
    for (const char* kept : {"last.cgf", "curvidex.log"}) fs::remove(pvs() / kept);
    ASSERT_EQ(curvidex(c.open + "menu 114\ncheck 1 0\ncheck 2 0\ncheck 4 0\ncheck 5 0\ncheck 6 0\ncheck 7 0\nbutton 8\n"
                       "menu 113\n" + counters + "button 11\nmenu 16385\nanswer yes\n",
                       c.arguments),
              0)
        << c.road << ": " << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << c.road << l;
    EXPECT_NE(l.find("dialog 2 id=5602 caption=\"- Select detectors to plot -\""), std::string::npos) << c.road << l;
    EXPECT_NE(l.find("check-box 1 \"counter 21\" = 1"), std::string::npos) << c.road << l;
    const std::string run = run_log();
    EXPECT_NE(run.find("> Select sections:\n"
                       "          section no  1: N\n"
                       "          section no  2: N\n"
                       "          section no  3: Y\n"
                       "          section no  4: N\n"),
              std::string::npos)
        << c.road << run;
    EXPECT_NE(run.find("> Select files to plot:"), std::string::npos) << c.road << run;
    const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 2u) << c.road << read(pvs() / "last.cgf");
    const double first_angle[2] = {56.0, 62.0};
    const int counter[2] = {24, 27};
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(curves[size_t(k)].size(), 3u) << c.road;
      for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(curves[size_t(k)][size_t(r)].first, first_angle[k], 1e-4) << c.road;
        EXPECT_NEAR(curves[size_t(k)][size_t(r)].second, counter[k] + 1000.0 * r, 1e-3) << c.road;
      }
    }
    EXPECT_NE(read(pvs() / "last.cgf").find("# MAIN LEGEND TEXT: Section no:  3"), std::string::npos) << c.road;
  }
}

// 2theta of reflection hkl of a cubic cell by Bragg's law.
double cubic_two_theta(double a, int h, int k, int l, double lambda) {
  const double d = a / std::sqrt(double(h * h + k * k + l * l));
  return 2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / M_PI;
}

// The Points menu's saves: without points, 407 and 409 say so (an
// exclamation box); after the automatic peak search on three silicon lines
// (a = 5.43102 A, Cu Kα1 1.5406 A: 111, 220, 311 as Gaussians of FWHM 0.12
// over a background of 100), 403 writes the .APS list with its head (a second
// save adds a second block) and 404 the same peaks alone in a .PRN file.
// Saved to the search's own peak.aps, the list the plot shows, the two
// blocks follow the search's lines, which stay as they were.
TEST_F(CurvidexFileMenu, PointsMenuSavesThePeaksAndSaysWhenThereAreNoPoints) {
  const double positions[3] = {cubic_two_theta(5.43102, 1, 1, 1, 1.5406), cubic_two_theta(5.43102, 2, 2, 0, 1.5406),
                               cubic_two_theta(5.43102, 3, 1, 1, 1.5406)};
  const double heights[3] = {1000.0, 600.0, 350.0};
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = 100.0;
    for (int k = 0; k < 3; ++k) y += heights[k] * std::exp(-4.0 * std::log(2.0) * std::pow((x - positions[k]) / 0.12, 2));
    text += std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  korv::test::write_file((job() / "si.xy").string(), text);
  ASSERT_EQ(curvidex("menu 407\nanswer ok\nmenu 409\nanswer ok\n"
                     "menu 401\nbutton 16\nanswer ok\n"
                     "menu 403\nfile " + (job() / "si.aps").string() + "\n"
                     "menu 403\nfile " + (job() / "si.aps").string() + "\n"
                     "menu 404\nfile si\n"
                     "menu 403\nfile " + (job() / "peak.aps").string() + "\n"
                     "menu 403\nfile " + (job() / "peak.aps").string() + "\n"
                     "menu 16385\nanswer yes\nanswer no\n",
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  EXPECT_NE(l.find("box 2 exclamation ok default=1 title=\"Curvidex message: \" text=\"!No selected background points !\""),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("box 2 exclamation ok default=1 title=\"Curvidex message: \" text=\"!No selected points !\""),
            std::string::npos);
  // The second save to si.aps adds its block without asking.
  EXPECT_EQ(l.find("already exists"), std::string::npos) << l;
  const std::vector<std::string> aps = korv::test::split_lines(read(job() / "si.aps"));
  ASSERT_EQ(aps.size(), 12u) << l;
  EXPECT_EQ(aps[0], "! data file: si.xy");
  EXPECT_EQ(std::vector<std::string>(aps.begin() + 6, aps.end()), std::vector<std::string>(aps.begin(), aps.begin() + 6));
  EXPECT_EQ(l.find("is named like a file the run writes"), std::string::npos) << l;
  const std::vector<std::string> own = korv::test::split_lines(read(job() / "peak.aps"));
  ASSERT_EQ(own.size(), 5u + 12u) << l;
  EXPECT_EQ(own[0], "! si.xy");
  EXPECT_EQ(own[1], "! peak_position   peak_intensity   background");
  EXPECT_EQ(std::vector<std::string>(own.begin() + 5, own.end()), aps);
  const std::vector<std::string> prn = korv::test::split_lines(read(job() / "si.prn"));
  ASSERT_EQ(prn.size(), 3u) << l;
  for (int k = 0; k < 3; ++k) {
    for (const std::string& line : {aps[3 + size_t(k)], prn[size_t(k)]}) {
      double x = 0.0, y = 0.0, b = 0.0;
      std::istringstream(line) >> x >> y >> b;
      EXPECT_NEAR(x, positions[k], 0.02) << line;
      EXPECT_NEAR(y, heights[k] + 100.0, 0.1 * heights[k]) << line;
      EXPECT_NEAR(b, 100.0, 1.0) << line;
    }
  }
  const std::string run = run_log();
  EXPECT_NE(run.find("> Save background points"), std::string::npos) << run;
  EXPECT_NE(run.find("> Save results of automatic peak search :"), std::string::npos);
  EXPECT_NE(run.find("> Save results of automatic peak search in a .PRN file :"), std::string::npos);
}

// The background points of a peak search go with its peak list: once the
// list is taken off the plot (an Automatic background asked and cancelled,
// a new search asked), the last curve is the data file, and Save background
// points, the quit or Data - background would otherwise take the file's
// points for them, write them as background points and drop the file.
TEST_F(CurvidexFileMenu, PeakSearchBackgroundPointsGoWithItsList) {
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    const double y = 100.0 + 1000.0 * std::exp(-4.0 * std::log(2.0) * std::pow((x - 28.44) / 0.12, 2));
    text += std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  korv::test::write_file((job() / "si.xy").string(), text);
  const std::string search = "menu 401\nbutton 16\nanswer ok\n";
  struct Case {
    const char* name;
    std::string after;  // after the search, ending with the search asked again
  };
  const Case cases[] = {
      {"background cancelled, then Save background points",
       "menu 405\nbutton 7\nmenu 407\nanswer ok\n" + search},
      {"a new search cancelled, then Save background points",
       "menu 401\nbutton 17\nmenu 407\nanswer ok\n" + search},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(curvidex(search + c.after + "menu 16385\nanswer yes\nanswer no\n", "si.xy 1"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    const std::size_t first = l.find("text=\"  1 peaks have been found\"");
    ASSERT_NE(first, std::string::npos) << l;
    // The file is still there to search: its one peak found again.
    const std::size_t again = l.find("text=\"  1 peaks have been found\"", first + 1);
    ASSERT_NE(again, std::string::npos) << l;
    const std::string between = l.substr(first, again - first);
    EXPECT_EQ(between.find("Save background points ?"), std::string::npos) << between;
    EXPECT_NE(between.find("text=\"!No selected background points !\""), std::string::npos) << between;
  }
}

// A program on the scratch PATH that writes its arguments, "[arg]" a line
// and "end", to bin/<name>.txt; what it wrote once it ended.
void recorder(const fs::path& bin, const std::string& name) {
  const fs::path path = bin / name;
  korv::test::write_file(path.string(), "#!/bin/sh\n{ for a in \"$@\"; do echo \"[$a]\"; done; echo end; } >> " +
                                            korv::test::shell_quoted(path.string() + ".txt") + "\n");
  fs::permissions(path, fs::perms::owner_all);
}
std::string recorded(const fs::path& bin, const std::string& name) {
  std::string text;
  for (int i = 0; i < 50 && text.find("end\n") == std::string::npos; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    text = fs::exists(bin / (name + ".txt")) ? korv::test::read_file((bin / (name + ".txt")).string()) : "";
  }
  return text;
}

// The indexing programs' settings files of the last data folder (the
// first line of curvidex.dir) are edited when that folder holds them, else
// those of the settings folder.
TEST_F(CurvidexFileMenu, IndexingSettingsFilesOfTheLastDataFolder) {
  recorder(bin(), "editrec");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[OPTIONS]\nwrite_log_file=y\n[RUN PROGRAMS]\n Edit = editrec ! editor ! Windows version\n");
  const fs::path data = job() / "data d";
  fs::create_directories(data);
  korv::test::write_file((data / "wtreor90.ini").string(), "treor\n");
  korv::test::write_file((pvs() / "curvidex.dir").string(), data.string() + "/\n");
  const struct {
    const char* menu;
    fs::path edited;
  } cases[] = {{"menu 916\n", data / "wtreor90.ini"}, {"menu 915\n", pvs() / "wdicvol04.ini"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    fs::remove(bin() / "editrec.txt");
    ASSERT_EQ(curvidex(std::string(c.menu) + "menu 16385\nanswer yes\n"), 0) << out();
    EXPECT_EQ(recorded(bin(), "editrec"), "[" + c.edited.string() + "]\nend\n") << log();
  }
}

// The indexing programs' settings files (915, 916) open in the editor of
// the settings, from the settings folder; the calculator (949) starts with
// no argument.
TEST_F(CurvidexFileMenu, IndexingSettingsFilesAndTheCalculator) {
  recorder(bin(), "editrec");
  recorder(bin(), "gnome-calculator");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[OPTIONS]\nwrite_log_file=y\n[RUN PROGRAMS]\n Edit = editrec ! editor ! Windows version\n");
  ASSERT_EQ(curvidex("menu 915\nmenu 16385\nanswer yes\n"), 0) << out();
  EXPECT_EQ(recorded(bin(), "editrec"), "[" + (pvs() / "wdicvol04.ini").string() + "]\nend\n") << log();
  fs::remove(bin() / "editrec.txt");
  ASSERT_EQ(curvidex("menu 916\nmenu 949\nmenu 16385\nanswer yes\n"), 0) << out();
  EXPECT_EQ(recorded(bin(), "editrec"), "[" + (pvs() / "wtreor90.ini").string() + "]\nend\n") << log();
  EXPECT_EQ(recorded(bin(), "gnome-calculator"), "end\n") << log();
  const std::string run = run_log();
  EXPECT_NE(run.find("> Edit the WTREOR90.ini file"), std::string::npos) << run;
  EXPECT_NE(run.find("> Run the Windows calculator."), std::string::npos) << run;
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
}

// Open pattern file (101) adds a pattern to those shown: on a log scale the
// pattern loaded first keeps ln Y, the new one is read as counts and shown
// as ln Y too (ln 10, ln 100, ln 1000); with the store full (Max_Patterns 2)
// the next 101 says so before any dialog.
TEST_F(CurvidexFileMenu, OpenPatternFileAddsToThePlotInItsScale) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "LaMnO3_50k.xy");
  korv::test::write_file((job() / "small.dat").string(), "20.0 10.0\n30.0 100.0\n40.0 1000.0\n");
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 2 ! n\n Max_Points = 5000 ! n\n Max_Refl = 900 ! n\n"
                         "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex("menu 303\nmenu 101\nselect 3 1\nbutton 4\nfile " + (job() / "small.dat").string() +
                         "\nmenu 101\nanswer ok\nmenu 16385\nanswer yes\n",
                     "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  EXPECT_NE(l.find("title=\"Curvidex Warning!\" text=\"!! Max_Patterns =   2 in Curvidex.set !!\""), std::string::npos)
      << l;
  EXPECT_NE(run_log().find(" => WARNING: !! Max_Patterns =   2 in Curvidex.set !!"), std::string::npos) << run_log();
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("# Y SCALE:         LOG"), std::string::npos) << cgf.substr(0, 400);
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 2u);
  // The example's points, read here.
  std::vector<std::pair<double, double>> counts;
  for (const std::string& line : korv::test::read_lines((job() / "LaMnO3_50k.xy").string())) {
    std::istringstream in(line);
    double x = 0, y = 0, sigma = 0;
    if (line.find('!') == std::string::npos && in >> x >> y >> sigma) counts.push_back({x, y});
  }
  ASSERT_EQ(curves[0].size(), counts.size());
  for (size_t i = 0; i < counts.size(); i += 97)
    EXPECT_NEAR(curves[0][i].second, std::log(counts[i].second), 1e-4) << counts[i].first;
  ASSERT_EQ(curves[1].size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(curves[1][size_t(k)].first, 20.0 + 10.0 * k, 1e-5);
    EXPECT_NEAR(curves[1][size_t(k)].second, std::log(std::pow(10.0, k + 1)), 1e-5);
  }
  // The next run shows that plot again in its scale: written back unchanged.
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "last"), 0) << out();
  EXPECT_NE(read(pvs() / "last.cgf").find("# Y SCALE:         LOG"), std::string::npos);
  const std::vector<std::vector<std::pair<double, double>>> again = last_plot_curves();
  ASSERT_EQ(again.size(), 2u);
  ASSERT_EQ(again[1].size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(again[1][size_t(k)].second, std::log(std::pow(10.0, k + 1)), 1e-5);
}

// Open raw data file (102) over a pattern shown on a non-linear Y scale: a
// square-root scale is dropped (both patterns plotted as counts, the scale
// linear), a log scale stays and takes the raw scan in (ln 16 = 2.77259,
// ln 25 = 3.21888; the pattern first loaded ln 100 = 4.60517 ...).
TEST_F(CurvidexFileMenu, RawFileDropsASquareRootScaleAndKeepsTheLog) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 400.0\n11.0 900.0\n");
  // A PY5 scan (code 55): 2θ in hundredths of a degree, the count last.
  korv::test::write_file((job() / "py5.dat").string(),
                         "head\nFILE 12\n1\n2\n3\n4\n5\n6\n2000 0 0 0 16\n2050 0 0 0 25\n");
  struct Case {
    const char* menu;
    const char* scale;
    double (*shown)(double);
  };
  const Case cases[] = {{"304", "SQRT", nullptr},  // not kept: shown as counts
                        {"303", "LOG", [](double y) { return std::log(y); }}};
  for (const Case& c : cases) {
    ASSERT_EQ(curvidex(std::string("menu ") + c.menu + "\nmenu 102\nselect 3 5\nbutton 4\nfile " +
                           (job() / "py5.dat").string() + "\nmenu 16385\nanswer yes\n",
                       "a.xy 1"),
              0)
        << out();
    const std::string cgf = read(pvs() / "last.cgf");
    const std::string want = c.shown ? c.scale : "LINEAR";
    EXPECT_NE(cgf.find("# Y SCALE:         " + want + "\n"), std::string::npos) << c.scale << "\n" << cgf.substr(0, 600);
    const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 2u) << c.scale;
    ASSERT_EQ(curves[0].size(), 3u) << c.scale;
    ASSERT_EQ(curves[1].size(), 2u) << c.scale;
    const double first[3] = {100.0, 400.0, 900.0}, raw[2] = {16.0, 25.0};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(curves[0][size_t(k)].second, c.shown ? c.shown(first[k]) : first[k], 1e-4) << c.scale << k;
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(curves[1][size_t(k)].first, 20.0 + 0.5 * k, 1e-5) << c.scale;
      EXPECT_NEAR(curves[1][size_t(k)].second, c.shown ? c.shown(raw[k]) : raw[k], 1e-4) << c.scale << k;
    }
  }
}

// A plot file read over a plot: a file without a Y SCALE line (as the
// refinement program writes them) keeps the plot's scale; a file with one
// gives the plot that scale alone.  The points stay the file's (1, 2, 4).
TEST_F(CurvidexFileMenu, PlotFileWithoutAYScaleKeepsThePlotsScale) {
  const auto plot_file = [this](const std::string& name, const std::string& scale) {
    korv::test::write_file((job() / name).string(),
                           "# .CGF (Curvidex Graphics file) created by Pravelin:\n" +
                               (scale.empty() ? std::string() : "# Y SCALE:         " + scale + "\n") +
                               "# NUMBER OF PATTERNS:       1\n# >>>>>>>> PATTERN #:      1\n"
                               "#  NUMBER OF POINTS :          3\n#   DATA: X Y \n"
                               "     10.0000000      1.0000000\n     11.0000000      2.0000000\n"
                               "     12.0000000      4.0000000\n# END OF FILE\n");
  };
  struct Case {
    const char *first, *second, *shown;
  };
  const Case cases[] = {{"LOG", "", "LOG"},
                        {"SQRT", "", "SQRT"},
                        {"LINEAR", "", "LINEAR"},
                        {"LOG", "LINEAR", "LINEAR"},
                        {"LINEAR", "SQRT", "SQRT"}};
  for (const Case& c : cases) {
    plot_file("first.cgf", c.first);
    plot_file("second.cgf", c.second);
    korv::test::write_file((job() / "run.cmd").string(), "FILE first.cgf -1\nFILE second.cgf -1\nPLOT\n");
    // The quit while PLOT hands over ends the command file's run (status 1)
    // and writes the plot shown as last.cgf.
    std::filesystem::remove(pvs() / "last.cgf");
    curvidex("menu 16385\nanswer yes\n", "run.cmd");
    const std::string cgf = read(pvs() / "last.cgf");
    ASSERT_FALSE(cgf.empty()) << out() << log();
    EXPECT_NE(cgf.find(std::string("# Y SCALE:         ") + c.shown + "\n"), std::string::npos)
        << c.first << " then '" << c.second << "'\n" << cgf.substr(0, 300);
    const auto curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 1u) << c.first << log();
    ASSERT_EQ(curves[0].size(), 3u);
    const double y[3] = {1.0, 2.0, 4.0};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(curves[0][size_t(k)].second, y[k], 1e-5) << c.first << k;
  }
}

// Save as .Cgf (126) names the file in the log; a later run opens it (112)
// and shows its pattern without the data file: the plot written at that
// run's quit holds the example's 3296 points as read here.
// What the open commands log: a pattern file its format's label and its
// name; a buffer file its name, then the one format the pattern-format
// dialog gives all its files, then each file as it is read.
TEST_F(CurvidexFileMenu, OpenCommandsLogTheFormatLabelAndEachFile) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 101\nselect 3 1\nbutton 4\nfile " + (job() / "a.xy").string() +
                         "\nmenu 110\nfile " + (job() / "two.buf").string() +
                         "\nselect 3 1\nbutton 4\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::string l = run_log();
  struct Case {
    std::string first, then;
  };
  const Case cases[] = {
      {"> Open a data file:\n", "          format:     1. X,Y data + INSTRM=10\n          file name: " + (job() / "a.xy").string() + "\n"},
      {"> Open a buffer file:\n", "          buffer file name: " + (job() / "two.buf").string() +
                                      "\n          format:     1. X,Y data + INSTRM=10\n          file name: " +
                                      (job() / "a.xy").string() + "\n"},
  };
  for (const Case& c : cases) {
    const size_t at = l.find(c.first);
    ASSERT_NE(at, std::string::npos) << c.first << l;
    EXPECT_NE(l.find(c.then, at), std::string::npos) << c.then << "\n" << l.substr(at, 600);
  }
  EXPECT_NE(l.find("          file name: " + (job() / "b.xy").string() + "\n"), std::string::npos) << l;
  EXPECT_EQ(l.find("format   :"), std::string::npos) << l;
}

// Cancel in a buffer file's format dialog leaves no list of files behind:
// the next Open pattern file reads its one file, whichever came before.
TEST_F(CurvidexFileMenu, CancelledBufferFormatLeavesOpenPatternWorking) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  const std::string a = (job() / "a.xy").string(), buf = (job() / "two.buf").string();
  struct Case {
    const char* what;
    std::string before;
  };
  const Case cases[] = {
      {"on a fresh start", ""},
      {"after a pattern was shown", "menu 101\nselect 3 1\nbutton 4\nfile " + a + "\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(curvidex(c.before + "menu 110\nfile " + buf + "\nselect 3 1\nbutton 5\nmenu 101\nselect 3 1\nbutton 4\nfile " +
                       a + "\nmenu 16385\nanswer yes\n"),
              0)
        << c.what << out();
    const std::string l = run_log();
    const size_t at = l.find("> Open a data file:\n", l.find("> Open a buffer file:\n"));
    ASSERT_NE(at, std::string::npos) << c.what << l;
    EXPECT_NE(l.find("          file name: " + a + "\n", at), std::string::npos) << c.what << l.substr(at);
    EXPECT_EQ(l.find("pattern store is full"), std::string::npos) << c.what << l;
    EXPECT_EQ(log().find("pattern store is full"), std::string::npos) << c.what;
  }
}

// A buffer file whose format dialog is cancelled counts no file on screen:
// the frame command then says there is no data instead of drawing a frame
// of no pattern.
TEST_F(CurvidexFileMenu, CancelledBufferFileLeavesNoDataOnScreen) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 110\nfile " + (job() / "two.buf").string() +
                     "\nselect 3 1\nbutton 5\nmenu 214\nanswer ok\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::string l = log();
  const size_t frame = l.find("<< menu 214");
  ASSERT_NE(frame, std::string::npos) << l;
  const std::string after = l.substr(frame, l.find("<< menu 16385", frame) - frame);
  EXPECT_NE(after.find("! No data on screen!"), std::string::npos) << after;
  EXPECT_EQ(after.find("draw window 0 line"), std::string::npos) << after;
}

// The open file-information window is written anew after Open pattern
// file and Open raw data file: first the one pattern, then both.
TEST_F(CurvidexFileMenu, OpenFilesRewriteTheFileInformationWindow) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  ASSERT_EQ(curvidex("menu 116\nmenu 101\nselect 3 1\nbutton 4\nfile " + (job() / "b.xy").string() +
                         "\nmenu 16385\nanswer yes\n",
                     "a.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t open = l.find("<< menu 101");
  ASSERT_NE(open, std::string::npos) << l;
  // Each row: its number, then the file's name.
  EXPECT_NE(l.find("\"   1  a.xy "), std::string::npos) << l;
  EXPECT_EQ(l.rfind("\"   2  b.xy ", open), std::string::npos) << l;
  EXPECT_NE(l.find("\"   1  a.xy ", open), std::string::npos) << l.substr(open);
  EXPECT_NE(l.find("\"   2  b.xy ", open), std::string::npos) << l.substr(open);
}

// A single-crystal scan (an omega scan) shown: Open pattern file starts
// the plot afresh (the file-information window closed, the toolbar set
// again before the format dialog), Open raw data file does not.
TEST_F(CurvidexFileMenu, OnlyAPatternFileStartsAfreshOverASingleCrystalScan) {
  korv::test::write_file((job() / "o.uxd").string(), "_DRIVE='OMEGA'\n_START=5\n_STEPSIZE=0.5\n_COUNTS\n1 4 9\n");
  const struct {
    const char* what;
    const char* menu;
    bool afresh;
  } cases[] = {{"raw data file", "menu 102\n", false}, {"pattern file", "menu 101\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(curvidex(std::string("menu 116\n") + c.menu + "button 5\nmenu 16385\nanswer yes\n", "o.uxd 9"), 0)
        << out();
    const std::string l = log();
    const size_t shown = l.find("\"   1  o.uxd ");
    ASSERT_NE(shown, std::string::npos) << l;
    const size_t open = l.find(std::string("<< ") + c.menu, shown), format = l.find(" id=552", open);  // the format dialog
    ASSERT_NE(format, std::string::npos) << l.substr(shown);
    const std::string between = l.substr(open, format - open);
    EXPECT_EQ(between.find("close child 2") != std::string::npos, c.afresh) << between;
  }
}

// An open command's dialog proposes the file chosen last of its own kind.
// While none was chosen, Open pattern file proposes the file patterns of
// the format chosen (those of the settings) in the data folder, Open raw
// data file the data folder alone; a buffer file chosen is not taken for
// a pattern file.  View file proposes the current file.
TEST_F(CurvidexFileMenu, OpenDialogsProposeTheLastFileOfTheirKind) {
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[OPTIONS]\nwrite_log_file=y\n[DATA FILES EXTENSIONS]\n! n ext type\n"
                         " 1 *.xy;*.dat    ! 1. my xy files\n");
  const fs::path data = job() / "scans d";
  fs::create_directories(data);
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "10.0 5.0\n10.5 7.0\n11.0 9.0\n");
  korv::test::write_file((job() / "one.buf").string(), "a.xy\n");
  const std::string a = (job() / "a.xy").string(), b = (job() / "b.xy").string();
  const std::string pattern = "menu 101\nselect 3 1\nbutton 4\nfile ";
  const struct {
    const char* what;
    std::string actions;
    std::vector<std::string> starts;  // of the dialogs "Select a data file:" in turn
  } cases[] = {
      {"two pattern files", pattern + a + "\n" + pattern + b + "\n", {data.string() + "/*.xy;*.dat", a}},
      {"a raw data file, then a pattern file",
       "menu 102\nselect 3 1\nbutton 4\nanswer cancel\n" + pattern + a + "\n",
       {data.string() + "/", data.string() + "/*.xy;*.dat"}},
      {"a buffer file, then a pattern file",
       "menu 110\nfile " + (job() / "one.buf").string() + "\nselect 3 1\nbutton 4\n" + pattern + b + "\n",
       {job().string() + "/*.xy;*.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // (the quit writes the folder of the last file there)
    korv::test::write_file((pvs() / "curvidex.dir").string(), data.string() + "/\n");
    ASSERT_EQ(curvidex(c.actions + "menu 16385\nanswer yes\n"), 0) << out();
    std::vector<std::string> starts;
    for (const std::string& line : korv::test::split_lines(log()))
      if (line.find("file-dialog ") != std::string::npos && line.find("\"Select a data file:\"") != std::string::npos)
        starts.push_back(line.substr(line.find(" start=") + 7));
    EXPECT_EQ(log().find("script line"), std::string::npos) << log();
    ASSERT_EQ(starts.size(), c.starts.size()) << log();
    for (size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(starts[k], "\"" + c.starts[k] + "\"") << k;
  }
  // The pattern file's dialog has the format's label and patterns as its filter.
  EXPECT_NE(log().find("title=\"Select a data file:\" filter=\"1. my xy files|*.xy;*.dat\""), std::string::npos)
      << log();
  // View file proposes the current file, the one read last.
  ASSERT_EQ(curvidex(pattern + a + "\n" + pattern + b + "\nmenu 115\nfile " + a + "\nmenu 16385\nanswer yes\n"), 0)
      << out();
  const std::string l = log();
  const size_t view = l.find("file-dialog ", l.find("<< menu 115"));
  ASSERT_NE(view, std::string::npos) << l;
  EXPECT_NE(l.substr(view, l.find('\n', view) - view).find(" start=\"" + b + "\""), std::string::npos)
      << l.substr(view, 400);
}

// Open Rietveld/profile file (103) logs its heading alone: neither the
// format code nor the file name follows it.
TEST_F(CurvidexFileMenu, OpenProfileFileLogsItsHeadingAlone) {
  korv::test::write_file((job() / "si.cif").string(),
                         "data_SI_CU\n_pd_block_id SI_CU\n_diffrn_radiation_wavelength 1.540593\n"
                         "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n"
                         "28.00 100 98\n28.44 900 905\n28.90 110 101\n");
  ASSERT_EQ(curvidex("menu 103\nselect 3 6\nbutton 4\nfile " + (job() / "si.cif").string() +
                     "\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  ASSERT_EQ(last_plot_counts().front(), 3) << log();
  const std::string l = run_log();
  const size_t at = l.find("> Open a Rietveld file:\n");
  ASSERT_NE(at, std::string::npos) << l;
  const size_t next = l.find('>', at + 1);
  const std::string group = l.substr(at, next == std::string::npos ? std::string::npos : next - at);
  EXPECT_EQ(group.find("format"), std::string::npos) << group;
  EXPECT_EQ(group.find("si.cif"), std::string::npos) << group;
}

// A plot file and a session file of two patterns opened where the store
// holds one: the box names the settings file in use; a session is not
// saved in d space, which the box and the log say.
TEST_F(CurvidexFileMenu, FilesOfMorePatternsThanTheStoreNameTheSettingsFile) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  const std::string set = (pvs() / "curvidex.set").string();
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "two.cvx").string() + "\nanswer ok\nmenu 126\nfile " +
                         (job() / "two.cgf").string() + "\nanswer ok\nmenu 504\nmenu 125\nanswer ok\n"
                         "menu 16385\nanswer yes\n",
                     "two.buf 1"),
            0)
      << out();
  EXPECT_NE(log().find("title=\"Curvidex message: \" text=\"Please plot in 2Theta/TOF/Energy space !\""),
            std::string::npos)
      << log();
  EXPECT_NE(run_log().find("\nWARNING: Please plot in 2Theta/TOF/Energy space !\n"), std::string::npos) << run_log();
  ASSERT_TRUE(fs::exists(job() / "two.cvx"));
  ASSERT_TRUE(fs::exists(job() / "two.cgf"));
  korv::test::write_file(set, "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 1 ! n\n Max_Points = 5000 ! n\n"
                              " Max_Refl = 900 ! n\n[OPTIONS]\nwrite_log_file=y\n");
  const struct {
    std::string actions, title;
  } cases[] = {{"menu 111\nfile " + (job() / "two.cvx").string() + "\nanswer ok\n", "Curvidex message: "},
               {"menu 112\nfile " + (job() / "two.cgf").string() + "\nanswer ok\n", "Curvidex message: Read CGF file:"}};
  for (const auto& c : cases) {
    ASSERT_EQ(curvidex(c.actions + "menu 16385\nanswer yes\n"), 0) << out();
    const std::string want = "title=\"" + c.title + "\" text=\" !! Increase MaxPoints in " + set +
                             " to plot all the data files !!\"";
    EXPECT_NE(log().find(want), std::string::npos) << want << "\n" << log();
  }
}

// A plot file's block beyond the store is cut: one of points at MaxPoints
// with the point readers' report, one of texts at MaxRefl with its own box.
TEST_F(CurvidexFileMenu, PlotFileBlocksCutAtTheStoresSize) {
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 4 ! n\n Max_Points = 3 ! n\n Max_Refl = 2 ! n\n");
  const std::string cgf = (job() / "cut.cgf").string();
  const struct {
    std::string data, title, text;
  } cases[] = {
      {"#   DATA: X Y \n 1.0 10.0\n 2.0 20.0\n 3.0 30.0\n 4.0 40.0\n", "Curvidex message: ",
       "! NPTS = 3. Please increase MaxPoints in \\\"Curvidex.set\\\" file !"},
      {"#   DATA: X Y COMMENT\n 1.0 10.0     a\n 2.0 20.0     b\n 3.0 30.0     c\n", "Curvidex message:",
       "! Increase MaxRefl and MaxPoints in \\\"Curvidex.set\\\" to plot all data points !"},
  };
  for (const auto& c : cases) {
    korv::test::write_file(cgf, "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :      " +
                                    std::to_string(c.data.find("COMMENT") == std::string::npos ? 4 : 3) + "\n" +
                                    c.data + "# END OF FILE\n");
    ASSERT_EQ(curvidex("menu 112\nfile " + cgf + "\nanswer ok\nmenu 16385\nanswer yes\n"), 0) << out();
    const std::string want = "title=\"" + c.title + "\" text=\"" + c.text + "\"";
    EXPECT_NE(log().find(want), std::string::npos) << want << "\n" << log();
    EXPECT_EQ(log().find("to plot all the data files"), std::string::npos) << log();
  }
}

// Save as .Cvx: the dialog starts in the data folder; writing the session
// moves the data folder to the folder of each pattern written, so that the
// next dialog starts by the data again, not in the session's folder.
TEST_F(CurvidexFileMenu, SavedSessionLeavesTheDataFolderAtItsPatterns) {
  fs::create_directories(job() / "data");
  fs::create_directories(job() / "sess");
  korv::test::write_file((job() / "data" / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "sess" / "one.cvx").string() + "\nanswer ok\nmenu 125\n" +
                         "menu 16385\nanswer yes\n",
                     "data/a.xy 1"),
            0)
      << out();
  ASSERT_TRUE(fs::exists(job() / "sess" / "one.cvx")) << log();
  const std::string l = log();
  const std::string dialog = " save title=\"Select a file name to save the plot:\"";
  const size_t first = l.find(dialog), second = l.find(dialog, first + 1);
  ASSERT_NE(second, std::string::npos) << l;
  for (size_t at : {first, second}) {
    const std::string line = l.substr(at, l.find('\n', at) - at);
    EXPECT_NE(line.find(" start=\"data/\""), std::string::npos) << line;
  }
}

// Open .Cvx file (111) shows the patterns as the session had them: its
// Y shift moves the second pattern by one shift, each pattern's multipliers
// and then its offsets act on its values (b.xy: 5, 7, 9 x 2 + 10 = 20, 24,
// 28; a.xy: X 10, 10.5, 11 + 0.5).
TEST_F(CurvidexFileMenu, SessionFileBringsBackShiftsMultipliersAndOffsets) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "two.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                     "two.buf 1"),
            0)
      << out();
  const std::string saved = read(job() / "two.cvx");
  const std::string unit = "1.00000        1.00000        0.00000        0.00000";
  const std::string shifts = "[X_shift Y_shift]:             0.00000          0.00000";
  ASSERT_NE(saved.find("a.xy             " + unit), std::string::npos) << saved;
  ASSERT_NE(saved.find("b.xy             " + unit), std::string::npos) << saved;
  ASSERT_NE(saved.find(shifts), std::string::npos) << saved;
  const auto replaced = [&saved](const std::string& from, const std::string& to) {
    std::string t = saved;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string session;
    double a_x[3], a_y[3], b_x[3], b_y[3];
  };
  const Case cases[] = {
      {replaced("b.xy             " + unit, "b.xy             1.00000        2.00000        0.00000       10.00000"),
       {10.0, 10.5, 11.0}, {100.0, 150.0, 120.0}, {20.0, 20.5, 21.0}, {20.0, 24.0, 28.0}},
      {replaced("a.xy             " + unit, "a.xy             1.00000        1.00000        0.50000        0.00000"),
       {10.5, 11.0, 11.5}, {100.0, 150.0, 120.0}, {20.0, 20.5, 21.0}, {5.0, 7.0, 9.0}},
      {replaced(shifts, "[X_shift Y_shift]:             0.00000        100.00000"),
       {10.0, 10.5, 11.0}, {100.0, 150.0, 120.0}, {20.0, 20.5, 21.0}, {105.0, 107.0, 109.0}},
  };
  for (const Case& c : cases) {
    korv::test::write_file((job() / "again.cvx").string(), c.session);
    ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "again.cvx").string() + "\nmenu 16385\nanswer yes\n"), 0) << out();
    const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 2u) << log();
    ASSERT_EQ(curves[0].size(), 3u);
    ASSERT_EQ(curves[1].size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(curves[0][k].first, c.a_x[k], 1e-4) << k;
      EXPECT_NEAR(curves[0][k].second, c.a_y[k], 1e-4) << k;
      EXPECT_NEAR(curves[1][k].first, c.b_x[k], 1e-4) << k;
      EXPECT_NEAR(curves[1][k].second, c.b_y[k], 1e-4) << k;
    }
  }
}

// The words of the first line of a file that begins with `key`.
std::vector<std::string> values_of(const fs::path& file, const std::string& key) {
  for (const std::string& l : korv::test::read_lines(file.string()))
    if (l.rfind(key, 0) == 0) return korv::test::words(l.substr(key.size()));
  return {};
}

// A saved session keeps the sums of the shifts given so far (Y 50 then 30:
// 80), which opening it applies once (the second pattern, b.xy 5, 7, 9,
// moved by one shift: 85, 87, 89) and saving it again keeps.
TEST_F(CurvidexFileMenu, SessionFileKeepsTheSumOfTheShifts) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 204\nset 2 0\nset 4 50\nbutton 5\nmenu 204\nset 2 0\nset 4 30\nbutton 5\nmenu 125\nfile " +
                         (job() / "two.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                     "two.buf 1"),
            0)
      << out();
  const std::vector<std::string> saved = values_of(job() / "two.cvx", "[X_shift Y_shift]:");
  ASSERT_EQ(saved.size(), 2u) << read(job() / "two.cvx");
  EXPECT_NEAR(std::stod(saved[0]), 0.0, 1e-5);
  EXPECT_NEAR(std::stod(saved[1]), 80.0, 1e-5);
  ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "two.cvx").string() + "\nmenu 125\nfile " +
                     (job() / "again.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 2u) << log();
  ASSERT_EQ(curves[1].size(), 3u);
  const double b[3] = {85.0, 87.0, 89.0};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(curves[0][k].second, k == 0 ? 100.0 : k == 1 ? 150.0 : 120.0, 1e-4) << k;
    EXPECT_NEAR(curves[1][k].second, b[k], 1e-4) << k;
  }
  const std::vector<std::string> again = values_of(job() / "again.cvx", "[X_shift Y_shift]:");
  ASSERT_EQ(again.size(), 2u) << read(job() / "again.cvx");
  EXPECT_NEAR(std::stod(again[1]), 80.0, 1e-5);
}

// A session whose second file is gone stops at it: the first file's
// pattern stays in the plot (the plot file at the quit holds it alone, its
// points as read), the second is not read.
TEST_F(CurvidexFileMenu, SessionFileKeepsThePatternsReadBeforeAMissingFile) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "two.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                     "two.buf 1"),
            0)
      << out();
  fs::remove(job() / "b.xy");
  fs::remove(pvs() / "last.cgf");
  ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "two.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  EXPECT_EQ(last_plot_counts(), (std::vector<int>{3})) << log();
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u) << log();
  ASSERT_EQ(curves[0].size(), 3u);
  EXPECT_NEAR(curves[0][1].first, 10.5, 1e-4);
  EXPECT_NEAR(curves[0][1].second, 150.0, 1e-4);
}

// Of a session whose second file is gone, the file read first is shown as
// the session had it: its multipliers and offsets (a.xy: 100, 150, 120 x 2
// + 10 = 210, 310, 250) and the session's title.
TEST_F(CurvidexFileMenu, SessionFileShowsTheFilesReadBeforeAMissingOneAsItHadThem) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file((job() / "b.xy").string(), "20.0 5.0\n20.5 7.0\n21.0 9.0\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "two.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                     "two.buf 1"),
            0)
      << out();
  std::string saved = read(job() / "two.cvx");
  const std::string unit = "a.xy             1.00000        1.00000        0.00000        0.00000";
  ASSERT_NE(saved.find(unit), std::string::npos) << saved;
  saved.replace(saved.find(unit), unit.size(), "a.xy             1.00000        2.00000        0.00000       10.00000");
  const size_t title = saved.find("[Main legend]:");
  ASSERT_NE(title, std::string::npos) << saved;
  saved.replace(title, saved.find('\n', title) - title, "[Main legend]: Two scans");
  korv::test::write_file((job() / "again.cvx").string(), saved);
  fs::remove(job() / "b.xy");
  ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "again.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u) << log();
  ASSERT_EQ(curves[0].size(), 3u);
  const double y[3] = {210.0, 310.0, 250.0};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(curves[0][k].first, 10.0 + 0.5 * double(k), 1e-4) << k;
    EXPECT_NEAR(curves[0][k].second, y[k], 1e-4) << k;
  }
  EXPECT_NE(read(pvs() / "last.cgf").find("# MAIN LEGEND TEXT: Two scans\n"), std::string::npos);
}

// A session's title replaces the one read with its files only when it has
// one: left blank, the file's own title line stays the plot's.
TEST_F(CurvidexFileMenu, SessionTitleOnlyWhenItIsNotBlank) {
  korv::test::write_file((job() / "t.xy").string(),
                         "XYDATA\n! Corundum test pattern\n! 2-theta and counts\n!\n!\n!\n10.0 100.0\n10.5 150.0\n");
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "t.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                     "t.xy 1"),
            0)
      << out();
  const std::string saved = read(job() / "t.cvx");
  const std::string line = "[Main legend]: ! Corundum test pattern";
  ASSERT_NE(saved.find(line), std::string::npos) << saved;
  struct Case {
    const char* session_title;
    const char* shown;
  };
  const Case cases[] = {{"[Main legend]: ", "! Corundum test pattern"}, {"[Main legend]: Alumina", "Alumina"}};
  for (const Case& c : cases) {
    std::string t = saved;
    t.replace(t.find(line), line.size(), c.session_title);
    korv::test::write_file((job() / "again.cvx").string(), t);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "again.cvx").string() + "\nmenu 16385\nanswer yes\n"), 0) << out();
    EXPECT_NE(read(pvs() / "last.cgf").find(std::string("# MAIN LEGEND TEXT: ") + c.shown + "\n"), std::string::npos)
        << c.session_title << "\n" << read(pvs() / "last.cgf").substr(0, 300);
  }
}

// An INSTRM=14 file heads the plot with its bare name and a colon, whether
// it was chosen in Open data file's dialog or read again from a session.
TEST_F(CurvidexFileMenu, Instrm14FileHeadsThePlotWithItsName) {
  korv::test::write_file((job() / "isis.dat").string(), "t\nBANK 1\n1000 1 0.1\n1010 2 0.1\n1020 3 0.1\n"
                                                        "BANK 2\n2000 1 0.1\n2010 2 0.1\n");
  const std::string opened = "menu 101\nselect 3 14\nbutton 4\nfile " + (job() / "isis.dat").string() + "\n";
  const std::string session = "menu 111\nfile " + (job() / "isis.cvx").string() + "\n";
  struct Case {
    const char* road;
    std::string actions;
  };
  const Case cases[] = {{"open data file", opened + "menu 125\nfile " + (job() / "isis.cvx").string() + "\nanswer ok\n"},
                        {"session file", session}};
  for (const Case& c : cases) {
    ASSERT_EQ(curvidex(c.actions + "menu 16385\nanswer yes\n"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << c.road << "\n" << l;
    EXPECT_NE(l.find(" text 691,194 \"isis.dat:\""), std::string::npos) << c.road;
    EXPECT_EQ(l.find(" text 691,194 \":\""), std::string::npos) << c.road;
  }
}

// The settings' I.Q2 scale: a first pattern opened in 2theta stays on the
// linear scale (its counts, the linear legend); a pattern added to a plot
// in Q on the I.Q2 scale is put on it with the others, each point Y Q^2
// with Q = 4 pi sin(theta) / lambda (lambda 1.5406 A) of its own 2theta.
TEST_F(CurvidexFileMenu, SettingsIQ2ScaleOnlyOverAPlotInQ) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\ny_scale=yq2\n");
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 400.0\n11.0 900.0\n");
  korv::test::write_file((job() / "small.dat").string(), "20.0 10.0\n30.0 100.0\n40.0 1000.0\n");
  constexpr double pi = 3.14159265358979323846, lambda = 1.5406;
  const auto q = [&](double two_theta) { return 4.0 * pi * std::sin(two_theta * pi / 360.0) / lambda; };
  const std::string small = "menu 101\nselect 3 1\nbutton 4\nfile " + (job() / "small.dat").string() + "\n";
  struct Case {
    const char* plot;
    std::string arguments, actions;
    bool in_q;
    const char* legend;
  };
  const Case cases[] = {{"first pattern in 2theta", "", small, false, "Intensity (arb. units)"},
                        {"added in Q", "a.xy 1", "menu 503\nmenu 305\n" + small, true, "Y(Q).Q**2"}};
  const std::vector<std::vector<std::pair<double, double>>> read_in = {
      {{10.0, 100.0}, {10.5, 400.0}, {11.0, 900.0}}, {{20.0, 10.0}, {30.0, 100.0}, {40.0, 1000.0}}};
  for (const Case& c : cases) {
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex(c.actions + "menu 16385\nanswer yes\n", c.arguments), 0) << out();
    EXPECT_EQ(log().find("script line"), std::string::npos) << c.plot << "\n" << log();
    const std::string cgf = read(pvs() / "last.cgf");
    EXPECT_NE(cgf.find(std::string("# Y LEGEND TEXT   : ") + c.legend + "\n"), std::string::npos)
        << c.plot << "\n" << cgf.substr(0, 400);
    const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
    const size_t first = c.in_q ? 0 : 1;
    ASSERT_EQ(curves.size(), 2 - first) << c.plot;
    for (size_t i = first; i < 2; ++i) {
      ASSERT_EQ(curves[i - first].size(), 3u) << c.plot;
      for (size_t k = 0; k < 3; ++k) {
        const auto [two_theta, y] = read_in[i][k];
        const double x = c.in_q ? q(two_theta) : two_theta, shown = c.in_q ? y * x * x : y;
        EXPECT_NEAR(curves[i - first][k].first, x, 1e-4 * x) << c.plot << i << k;
        EXPECT_NEAR(curves[i - first][k].second, shown, 1e-4 * shown) << c.plot << i << k;
      }
    }
  }
}

// The first line of a saved session names the kind of data of the plot,
// and opening a session gives the plot its kind before its files are read:
// a file of times of flight (X above 180) saves as 1 whatever the session
// said; a session of energy-dispersive data keeps 2; one of times of flight
// listing a file of angles refuses it, as adding that file to such a plot
// would.
TEST_F(CurvidexFileMenu, SessionFileKeepsTheKindOfData) {
  korv::test::write_file((job() / "t.xy").string(), "5000.0 100.0\n5010.0 150.0\n5020.0 120.0\n");
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  struct Case {
    const char* file;
    const char* kind;
    const char* saved;  // empty: the file is refused
  };
  const Case cases[] = {{"t.xy", "[X_space]:   1  0", "[X_space]:   1  1"},
                        {"a.xy", "[X_space]:   1  0", "[X_space]:   1  0"},
                        {"a.xy", "[X_space]:   1  2", "[X_space]:   1  2"},
                        {"a.xy", "[X_space]:   1  1", ""}};
  for (const Case& c : cases) {
    fs::remove(job() / "first.cvx");
    ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "first.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                       std::string(c.file) + " 1"),
              0)
        << out();
    std::vector<std::string> lines = korv::test::read_lines((job() / "first.cvx").string());
    ASSERT_FALSE(lines.empty()) << log();
    lines.front() = c.kind;
    korv::test::write_lines((job() / "kind.cvx").string(), lines);
    fs::remove(job() / "again.cvx");
    const std::string save =
        *c.saved ? "menu 125\nfile " + (job() / "again.cvx").string() + "\nanswer ok\n" : std::string("answer ok\n");
    ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "kind.cvx").string() + "\n" + save + "menu 16385\nanswer yes\n"),
              0)
        << c.file << " " << c.kind << "\n" << out();
    if (!*c.saved) {
      EXPECT_NE(log().find("text=\"! Constant wavelength data cannot be mixed with time of flight data !\""),
                std::string::npos)
          << log();
      continue;
    }
    ASSERT_TRUE(fs::exists(job() / "again.cvx")) << log();
    EXPECT_EQ(korv::test::read_lines((job() / "again.cvx").string()).front(), c.saved) << c.file << " " << c.kind;
  }
}

// A session file's view is the plot's once it is opened: its extrema held,
// its grid, legend and plot colour drawn and saved again; a zoom is what a
// plot or session file then keeps as its extrema.
TEST_F(CurvidexFileMenu, SessionFileViewIsThePlotsView) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n11.5 110.0\n");
  ASSERT_EQ(curvidex("menu 125\nfile " + (job() / "one.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n",
                     "a.xy 1"),
            0)
      << out();
  std::vector<std::string> lines = korv::test::read_lines((job() / "one.cvx").string());
  for (std::string& l : lines) {
    if (l.rfind("[Main legend]", 0) == 0) l = "[Main legend]: my session";
    if (l.rfind("[Xmin Xmax]", 0) == 0) l = "[Xmin Xmax]:    10.20000     11.30000";
    if (l.rfind("[Ymin Ymax]", 0) == 0) l = "[Ymin Ymax]:    90.00000    160.00000";
    if (l.rfind("[Grid (X and Y)]", 0) == 0) l = "[Grid (X and Y)]:            1  1";
    if (l.rfind("   background plot color", 0) == 0) l = "   background plot color  :  RGB(255,  0,  0)";
  }
  korv::test::write_lines((job() / "one.cvx").string(), lines);
  ASSERT_EQ(curvidex("menu 111\nfile " + (job() / "one.cvx").string() + "\nmenu 125\nfile " +
                     (job() / "two.cvx").string() + "\nanswer ok\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  // The plot area drawn red (255).
  EXPECT_NE(log().find("rectangle 153,122 870,696 solid colour=255\n"), std::string::npos) << log();
  struct Case {
    const char* key;
    std::vector<double> want;
  };
  const Case cases[] = {{"[Xmin Xmax]:", {10.2, 11.3}}, {"[Ymin Ymax]:", {90.0, 160.0}}, {"[Grid (X and Y)]:", {1, 1}}};
  for (const Case& c : cases) {
    const std::vector<std::string> w = values_of(job() / "two.cvx", c.key);
    ASSERT_GE(w.size(), c.want.size()) << c.key;
    for (size_t k = 0; k < c.want.size(); ++k) EXPECT_NEAR(std::stod(w[k]), c.want[k], 1e-4) << c.key << k;
  }
  const std::vector<std::string> colour = values_of(job() / "two.cvx", "   background plot color  :");
  EXPECT_EQ(korv::test::words("RGB(255,  0,  0)"), colour);
  EXPECT_EQ(values_of(job() / "two.cvx", "[Main legend]:"), korv::test::words("my session"));
  // A zoom on 10.4 .. 11.1: the plot file keeps it, not the points' extent.
  // (a name without a dot, in the program's folder: it gets ".CGF")
  ASSERT_EQ(curvidex("menu 202\ncheck 4 0\nset 3 10.4\ncheck 7 0\nset 6 11.1\nbutton 38\nmenu 126\nfile zoom\n"
                     "answer ok\nmenu 16385\nanswer yes\n",
                     "a.xy 1"),
            0)
      << out();
  const std::vector<std::string> x = values_of(job() / "zoom.CGF", "# XMIN XMAX:");
  ASSERT_GE(x.size(), 2u) << read(job() / "zoom.CGF");
  EXPECT_NEAR(std::stod(x[0]), 10.4, 1e-4);
  EXPECT_NEAR(std::stod(x[1]), 11.1, 1e-4);
  // Opened again, the plot file holds the plot at its extrema.
  fs::remove(pvs() / "last.cgf");
  ASSERT_EQ(curvidex("menu 112\nfile " + (job() / "zoom.CGF").string() + "\nmenu 16385\nanswer yes\n"), 0) << out();
  const std::vector<std::string> again = values_of(pvs() / "last.cgf", "# XMIN XMAX:");
  ASSERT_GE(again.size(), 2u) << read(pvs() / "last.cgf");
  EXPECT_NEAR(std::stod(again[0]), 10.4, 1e-4);
  EXPECT_NEAR(std::stod(again[1]), 11.1, 1e-4);
}

// A PY6 file of three scans along h, scan h at (h 0 0) with its counts 10 h.
std::string three_py6_scans() {
  std::string text;
  for (int h = 1; h <= 3; ++h) {
    char b[96];
    text += "FILE scan at " + std::to_string(h) + "\nline 2\n  3  points\nline 4\nscan type: 0\nline 6\nline 7\n";
    std::snprintf(b, sizeof b, "  0 0 0 0 %.1f 0.0 0.0\n", double(h));
    text += b;
    for (const double dh : {-0.1, 0.0, 0.1}) {
      std::snprintf(b, sizeof b, "%7.3f%7.3f%7.3f%6d%7d\n", h + dh, 0.0, 0.0, 10 * h, 100);
      text += b;
    }
  }
  return text;
}

// PY6 scans shown: Open raw data file starts the plot afresh, the
// file-information window closed before the format dialog opens.
TEST_F(CurvidexFileMenu, RawDataFileStartsAfreshOverPy6Scans) {
  korv::test::write_file((job() / "m.py6").string(), three_py6_scans());
  ASSERT_EQ(curvidex("menu 116\nmenu 102\nbutton 5\nmenu 16385\nanswer yes\n", "m.py6 57"), 0) << out();
  const std::string l = log();
  const size_t open = l.find("<< menu 102");
  ASSERT_NE(open, std::string::npos) << l;
  const size_t format = l.find(" id=552", open);
  ASSERT_NE(format, std::string::npos) << l.substr(open);
  EXPECT_NE(l.substr(open, format - open).find("close child 2"), std::string::npos) << l.substr(open, format - open);
}

// A pattern opened after Modify X space re-labelled the X values: no
// pattern is converted, old or new, so each keeps the 2theta values of its
// file whatever space was chosen.
TEST_F(CurvidexFileMenu, PatternOpenedAfterModifyXSpaceKeepsEveryX) {
  std::string a, b;
  for (int i = 0; i < 5; ++i) {
    a += std::to_string(10 + i) + ".0 " + std::to_string(100 + i) + ".0\n";
    b += std::to_string(20 + i) + ".5 " + std::to_string(50 + i) + ".0\n";
  }
  korv::test::write_file((job() / "a.xy").string(), a);
  korv::test::write_file((job() / "b.xy").string(), b);
  const struct {
    const char* what;
    int space;
  } cases[] = {{"Q", 2}, {"d", 3}, {"1/d", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex("menu 513\nselect 2 " + std::to_string(c.space) + "\nbutton 7\nmenu 101\nselect 3 1\nbutton 4\nfile " +
                           (job() / "b.xy").string() + "\nmenu 16385\nanswer yes\n",
                       "a.xy 1"),
              0)
        << out();
    const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 2u) << read(pvs() / "last.cgf");
    const double first[2] = {10.0, 20.5};
    for (size_t k = 0; k < 2; ++k) {
      ASSERT_EQ(curves[k].size(), 5u) << k;
      for (size_t r = 0; r < 5; ++r) EXPECT_NEAR(curves[k][r].first, first[k] + double(r), 1e-4) << k << " " << r;
    }
  }
}

// A file of three single-crystal Q scans: the single-crystal toolbar's
// previous and next buttons show the scan before or after, kept within the
// file's scans; the plot file at the quit names the scan shown.
TEST_F(CurvidexFileMenu, SingleCrystalScansBrowsedByTheToolbar) {
  korv::test::write_file((job() / "m.py6").string(), three_py6_scans());
  const struct {
    const char* presses;
    int shown;
  } cases[] = {{"", 1}, {"menu 2014\nmenu 2014\n", 3}, {"menu 2014\nmenu 2013\n", 1},
               {"menu 2014\nmenu 2014\nmenu 2014\n", 3}, {"menu 2013\n", 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(curvidex(std::string(c.presses) + "menu 16385\nanswer yes\n", "m.py6 57"), 0) << out();
    const std::string cgf = read(pvs() / "last.cgf");
    const std::string want = "#            TITLE  : #" + std::to_string(c.shown) + " (   " + std::to_string(c.shown) + "   0   0)";
    EXPECT_NE(cgf.find(want), std::string::npos) << c.presses << "\n" << cgf.substr(0, 1500);
  }
  // Named on the command line, the file shows its first scan at once: its
  // points joined in red (the scan's own colour) before any button.
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "m.py6 57"), 0) << out();
  const std::string l = log();
  const size_t curve = l.find("draw window 0 polyline");
  ASSERT_NE(curve, std::string::npos) << l;
  EXPECT_LT(curve, l.find("<< menu 16385")) << l;
  EXPECT_NE(l.substr(curve, l.find('\n', curve) - curve).find("colour=255"), std::string::npos) << l;
}

// Single-crystal scans, on the command line or by Open raw data file, are
// drawn with the single-crystal toolbar: no pattern-moving or profile-file
// buttons on it.
TEST_F(CurvidexFileMenu, SingleCrystalScansDrawnWithTheirOwnToolbar) {
  korv::test::write_file((job() / "m.py6").string(), three_py6_scans());
  const std::pair<std::string, std::string> runs[] = {
      {"menu 16385\nanswer yes\n", "m.py6 57"},
      {"menu 2014\nmenu 16385\nanswer yes\n", "m.py6 57"}};
  for (const auto& [actions, arguments] : runs) {
    ASSERT_EQ(curvidex(actions, arguments), 0) << out();
    const std::string l = log();
    const size_t bar = l.rfind("\ntoolbar @0 slot 1 ");
    ASSERT_NE(bar, std::string::npos) << l;
    const std::string line = l.substr(bar + 1, l.find('\n', bar + 1) - bar - 1);
    EXPECT_NE(line.find(" id=30102 "), std::string::npos) << actions << line;
    for (const char* code : {" 2001", " 2012", " 2015", " 2017"}) EXPECT_EQ(line.find(code), std::string::npos) << code << line;
  }
}

// Stepping between the scans of one file keeps the list of the points
// picked (Select points): after the next scan, Write reflexions text still
// offers its dialog for that list.
TEST_F(CurvidexFileMenu, ScanStepWithinAFileKeepsThePointList) {
  korv::test::write_file((job() / "m.py6").string(), three_py6_scans());
  ASSERT_EQ(curvidex("menu 408\nmenu 2014\nmenu 801\nbutton 3\nmenu 16385\nanswer yes\n", "m.py6 57"), 0) << out();
  const std::string l = log();
  const size_t text = l.find("<< menu 801");
  ASSERT_NE(text, std::string::npos) << l;
  EXPECT_NE(l.find("caption=\"- Reflexion text -\"", text), std::string::npos) << l.substr(text, 2000);
  EXPECT_NE(read(pvs() / "last.cgf").find("#            TITLE  : #2 (   2   0   0)"), std::string::npos);
}

// Numbered single-scan files scan.001 .. scan.003, the middle one not
// readable: the toolbar's next button reports scan.002 and passes it, the
// next press shows scan.003; the open file-information window is written
// anew at each step (no pattern, then the 3 points of scan.003).
TEST_F(CurvidexFileMenu, NumberedScanFilesStepPastOneThatDoesNotRead) {
  const auto scan = [](const std::vector<std::string>& points) {
    std::string t = "FILE scan\nline 2\n  " + std::to_string(points.size()) +
                    "  points\nline 4\nscan type: 2\nline 6\nline 7\n  0 0 0 0 0.0 0.0 0.0\n";
    for (const std::string& l : points) t += l + "\n";
    return t;
  };
  korv::test::write_file((job() / "scan.001").string(), scan({"1 100 0 0 4", "1 110 0 0 4"}));
  korv::test::write_file((job() / "scan.002").string(), scan({"1 2 x 4 5"}));
  korv::test::write_file((job() / "scan.003").string(), scan({"1 600 0 0 9", "1 610 0 0 9", "1 620 0 0 9"}));
  ASSERT_EQ(curvidex("menu 116\nmenu 2014\nanswer ok\nmenu 2014\nmenu 16385\nanswer yes\n", "scan.001 57"), 0) << out();
  const std::string l = log();
  EXPECT_NE(l.find("title=\"Curvidex message: scan.002\" text=\"! Problem !\""), std::string::npos) << l;
  EXPECT_NE(read(pvs() / "last.cgf").find("#        FILE_NAME  : scan.003"), std::string::npos);
  // The information window of each step: its heading, then its rows.
  std::vector<std::string> rows;
  for (size_t at = l.find("\"Data file infos:\" at"); at != std::string::npos;
       at = l.find("\"Data file infos:\" at", at + 1))
    rows.push_back(l.substr(at, l.find(" front", at) - at));
  ASSERT_EQ(rows.size(), 3u) << l;
  EXPECT_NE(rows[0].find("       2          4.00000"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1].find("\"   1  #"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find("       3          9.00000          9.00000          6.00000          6.20000"),
            std::string::npos)
      << rows[2];
}

// The timed walk through the scans of a file (commands 2033 forward, 2031
// back, 2032 stop): the next scan, then the box without title with its one
// button "Stop HKLrama"; after the second's wait in which it is pressed,
// one scan more and the end.  At the last scan the walk shows it again;
// "stop" opens no box.
TEST_F(CurvidexFileMenu, TimedWalkThroughTheScansUntilStop) {
  korv::test::write_file((job() / "m.py6").string(), three_py6_scans());
  const struct {
    const char* presses;
    const char* walk;        // the walk's command
    std::vector<int> drawn;  // the scans drawn from it on
    bool box;
  } cases[] = {{"menu 2033\nbutton 101\n", "2033", {2, 3}, true},
               {"menu 2014\nmenu 2014\nmenu 2031\nbutton 101\n", "2031", {2, 1}, true},
               {"menu 2014\nmenu 2014\nmenu 2033\nbutton 101\n", "2033", {3, 3}, true},
               {"menu 2032\n", "2032", {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presses);
    ASSERT_EQ(curvidex(std::string(c.presses) + "menu 16385\nanswer yes\n", "m.py6 57"), 0) << out();
    const std::string l = log();
    const size_t walk = l.find(std::string("<< menu ") + c.walk);
    ASSERT_NE(walk, std::string::npos) << l;
    const size_t box = l.find("caption=\"\" default=1 cancel=2 mode=modeless\n  button 101 \"Stop HKLrama\"", walk);
    EXPECT_EQ(box != std::string::npos, c.box) << l.substr(walk);
    // The scan of each drawing: its name "N. #K (" in the file list.
    std::vector<int> scans;
    for (size_t at = l.find("draw window 0 text", walk); at != std::string::npos;
         at = l.find("draw window 0 text", at + 1)) {
      const size_t hash = l.find(". #", at);
      if (hash != std::string::npos && hash < l.find('\n', at)) scans.push_back(l[hash + 3] - '0');
    }
    EXPECT_EQ(scans, c.drawn) << l.substr(walk);
    if (c.box) {
      EXPECT_LT(box, l.find("<< button 101", walk));
    }
  }
}

// A GSAS file named on the command line asks the kind of its data, as the
// File menu does: answered "Time of flight data", the STD bank's start and
// step (5000 and 10 microseconds) are taken as they stand, not as
// hundredths of a degree.
TEST_F(CurvidexFileMenu, GsasFileFromTheCommandLineAsksItsKind) {
  korv::test::write_file((job() / "tof.gsa").string(),
                         "TOF bank\nBANK 1 3 1 CONST 5000 10 0 0 STD\n 1     9 1    16 1    25\n");
  ASSERT_EQ(curvidex("select 1 2\nbutton 3\nmenu 16385\nanswer yes\n", "tof.gsa 11"), 0) << out();
  EXPECT_NE(log().find("Type of GSAS data"), std::string::npos) << log();
  const auto curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u) << log();
  ASSERT_EQ(curves[0].size(), 3u);
  EXPECT_NEAR(curves[0][0].first, 5000.0, 1e-3);
  EXPECT_NEAR(curves[0][2].first, 5020.0, 1e-3);
  // A command file's FILE asks it too: the X of the file it saves are the
  // microseconds, not a hundredth of them.
  korv::test::write_file((job() / "run.cmd").string(), "FILE tof.gsa 11\nSAVE_AS_XY\n");
  ASSERT_EQ(curvidex("select 1 2\nbutton 3\n", "run.cmd"), 0) << out();
  EXPECT_NE(log().find("Type of GSAS data"), std::string::npos) << log();
  std::vector<double> xs;
  for (const std::string& line : korv::test::read_lines((job() / "tof_gsa.XY").string())) {
    double x = 0.0, y = 0.0;
    if (!line.empty() && line[0] != '!' && std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) xs.push_back(x);
  }
  ASSERT_EQ(xs.size(), 3u) << out();
  EXPECT_NEAR(xs[0], 5000.0, 1e-3);
  EXPECT_NEAR(xs[2], 5020.0, 1e-3);
}

// A PY2 file too big for the store of 15 patterns makes the store and the
// plot state anew; the command file still knows the file it loaded, and
// its PLOT shows the counters.
TEST_F(CurvidexFileMenu, CommandFileGoesOnAfterThePy2StoreIsMadeAnew) {
  const std::string py2 = curvidex_readers_test_session::py2_counter_file();
  korv::test::write_file((job() / "c.py2").string(), py2);
  korv::test::write_file((job() / "run.cmd").string(), "FILE c.py2 52\nPLOT\n");
  std::filesystem::remove(pvs() / "last.cgf");
  curvidex("menu 16385\nanswer yes\n", "run.cmd");  // the quit while PLOT hands over: status 1
  const std::string cgf = read(pvs() / "last.cgf");
  ASSERT_FALSE(cgf.empty()) << out() << log();
  EXPECT_NE(cgf.find("# X SPACE:           1"), std::string::npos) << cgf.substr(0, 400);
  EXPECT_EQ(last_plot_counts(), std::vector<int>(20, 3));
}

// A multi-analyser file (code 51) resets the program before it is read;
// from a command file the run goes on after it (its X,Y file is written and
// PLOT shows the analysers), and from the command line it is shown.
TEST_F(CurvidexFileMenu, MultiAnalyserFileFromACommandFileOrTheCommandLine) {
  korv::test::write_file((job() / "ma.dat").string(),
                         "10.0 1 2.5 3 100 200 7 8\n10.1 1 2.5 3 110 210 7 8\n10.2 1 2.5 3 120 220 7 8\n");
  korv::test::write_file((job() / "run.cmd").string(), "FILE ma.dat 51\nSAVE_AS_XY\nPLOT\n");
  std::filesystem::remove(pvs() / "last.cgf");
  curvidex("menu 16385\nanswer yes\n", "run.cmd");  // the quit while PLOT hands over: status 1
  std::vector<std::pair<double, double>> saved;
  for (const std::string& line : korv::test::read_lines((job() / "ma_dat.XY").string())) {
    double x = 0.0, y = 0.0;
    if (!line.empty() && line[0] != '!' && std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) saved.push_back({x, y});
  }
  ASSERT_EQ(saved.size(), 3u) << out() << log();
  EXPECT_NEAR(saved[2].first, 10.2, 1e-4);
  EXPECT_NEAR(saved[2].second, 220.0, 1e-3);  // the last analyser's
  EXPECT_EQ(last_plot_counts(), std::vector<int>(2, 3)) << out();

  std::filesystem::remove(pvs() / "last.cgf");
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "ma.dat 51"), 0) << out();
  EXPECT_EQ(last_plot_counts(), std::vector<int>(2, 3)) << out() << log();
}

// A session file that does not read: its path logged, the box names the
// file by the whole path chosen and the line that failed ("... file: LINE
// line !").
TEST_F(CurvidexFileMenu, UnreadableSessionFileNamesItsLine) {
  const std::string cvx = (job() / "bad.cvx").string();
  korv::test::write_file(cvx, "not a session file\n");
  ASSERT_EQ(curvidex("menu 111\nfile " + cvx + "\nanswer ok\nmenu 16385\nanswer yes\n"), 0) << out();
  const std::string l = log();
  const std::string start = "title=\"Curvidex message: \" text=\"! Error reading the " + cvx + " file: ";
  const size_t at = l.find(start);
  ASSERT_NE(at, std::string::npos) << l;
  const std::string rest = l.substr(at + start.size(), l.find('\n', at) - at - start.size());
  EXPECT_GE(rest.size(), std::string(" line !\"").size()) << rest;
  EXPECT_EQ(rest.substr(rest.size() - 8), " line !\"") << rest;
  EXPECT_NE(run_log().find("> Open a Curvidex file:\n \n          file name: " + cvx + "\n"), std::string::npos)
      << run_log();
}

// A computed curve needs a slot after the patterns: Automatic peak search
// (401, one file on screen) for its list, Summation (601, two files) for the
// sum.  Open data file leaves that slot unless two slots were left before
// its read (patterns before + 2 = Max_Patterns), and never once the read has
// filled the store.  Without it both end silently.
TEST_F(CurvidexFileMenu, OpenDataFileLeavesASlotForAComputedCurve) {
  const double positions[2] = {cubic_two_theta(5.43102, 1, 1, 1, 1.5406), cubic_two_theta(5.43102, 2, 2, 0, 1.5406)};
  std::string text;
  for (int i = 0; i <= 1500; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = 100.0;
    for (int k = 0; k < 2; ++k) y += 800.0 * std::exp(-4.0 * std::log(2.0) * std::pow((x - positions[k]) / 0.12, 2));
    text += std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  for (const char* name : {"si.xy", "si2.xy"}) korv::test::write_file((job() / name).string(), text);
  const auto open = [this](const char* name) {
    return "menu 101\nselect 3 1\nbutton 4\nfile " + (job() / name).string() + "\n";
  };
  const struct {
    int max_patterns, files;
    bool room;
  } cases[] = {
      {3, 1, true},   // 0 + 2 != 3
      {4, 1, true},   // 0 + 2 != 4
      {2, 1, false},  // 0 + 2 == 2
      {1, 1, false},  // 0 + 2 != 1, but the store is full after the read
      {3, 2, false},  // 1 + 2 == 3
      {4, 2, true},   // 1 + 2 != 4
      {5, 2, true},   // 1 + 2 != 5
      {2, 2, false},  // 1 + 2 != 2, but the store is full after the read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Max_Patterns " + std::to_string(c.max_patterns) + ", files " + std::to_string(c.files));
    korv::test::write_file((pvs() / "curvidex.set").string(),
                           "[DIMENSIONS OF ARRAYS]\n Max_Patterns = " + std::to_string(c.max_patterns) +
                               " ! n\n Max_Points = 5000 ! n\n Max_Refl = 900 ! n\n[OPTIONS]\nwrite_log_file=y\n");
    std::string actions = open("si.xy");
    const char* command = "<< menu 401";
    const char* result = "  2 peaks have been found";
    if (c.files == 1) {
      actions += c.room ? "menu 401\nbutton 16\nanswer ok\n" : "menu 401\n";
    } else {
      actions += open("si2.xy") + "menu 601\n";
      command = "<< menu 601", result = "summed_curve";
    }
    ASSERT_EQ(curvidex(actions + "menu 16385\nanswer yes\n"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    const size_t at = l.find(command);
    ASSERT_NE(at, std::string::npos) << l;
    EXPECT_EQ(l.find(result, at) != std::string::npos, c.room) << l.substr(at);
  }
}

// Select files leaving one file of two on screen makes it the file Reload
// data file names for pattern 1.
TEST_F(CurvidexFileMenu, ReloadAfterSelectFilesNamesTheFileChosen) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 113\ncheck 1 0\nbutton 3\nmenu 612\nmenu 613\nmenu 16385\nanswer yes\n", "two.buf 1"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  std::vector<std::string> names;
  for (const std::string& line : korv::test::split_lines(read(pvs() / "last.cgf")))
    if (line.rfind("#        FILE_NAME  : ", 0) == 0) names.push_back(line.substr(22));
  ASSERT_EQ(names.size(), 1u) << read(pvs() / "last.cgf");
  EXPECT_EQ(fs::path(names[0]).filename().string(), "b.xy") << names[0];
}

// Items that write no log line of their own, each dialog cancelled: the
// save-data items (the exports log only a file they wrote), Change
// wavelength and Open reflexions file.
TEST_F(CurvidexFileMenu, ItemsWithoutALogLineLogNothing) {
  korv::test::write_file((job() / "a.xy").string(), "10 1\n11 2\n12 3\n");
  const struct {
    const char* actions;
    const char* unlogged;
  } cases[] = {{"menu 119\nbutton 6\n", "> Save"},          {"menu 120\nbutton 5\n", "> Save"},
               {"menu 121\nbutton 8\n", "> Save"},          {"menu 122\nbutton 10\n", "> Save"},
               {"menu 512\nbutton 2\n", "> Change wavelength"}, {"menu 800\nanswer cancel\n", "> Open reflexions file"}};
  for (const auto& c : cases) {
    ASSERT_EQ(curvidex(std::string(c.actions) + "menu 16385\nanswer yes\n", "a.xy 1"), 0) << out();
    EXPECT_EQ(log().find("script line"), std::string::npos) << c.actions << log();
    EXPECT_NE(run_log().find("Quit Curvidex"), std::string::npos) << c.actions << run_log();
    EXPECT_EQ(run_log().find(c.unlogged), std::string::npos) << c.actions << run_log();
  }
}

// A saved plot carries the graduations in use.  X 10.00 .. 10.04: by the
// automatic rule (a tenth of the range is 0.004, scaled three times to 4:
// step 10, start 10000, four steps to 10040) the graduations run from 10.00
// to 10.04, both ends automatic.
TEST_F(CurvidexFileMenu, APlotFileCarriesTheGraduationsInUse) {
  korv::test::write_file((job() / "t.xy").string(), "10.00 100\n10.02 120\n10.04 130\n");
  ASSERT_EQ(curvidex("menu 126\nfile plot1\nanswer ok\nmenu 16385\nanswer yes\n",
                     "t.xy 1"),
            0)
      << out();
  std::string x_line;
  for (const std::string& l : korv::test::read_lines((job() / "plot1.CGF").string()))
    if (l.rfind("# XMIN XMAX:", 0) == 0) x_line = l;
  const std::vector<std::string> w = korv::test::words(x_line.substr(12));
  ASSERT_EQ(w.size(), 7u) << x_line;
  EXPECT_NEAR(std::stod(w[2]), 10.00, 1e-4) << x_line;
  EXPECT_NEAR(std::stod(w[3]), 10.04, 1e-4) << x_line;
  EXPECT_EQ(w[4], "1");
  EXPECT_EQ(w[5], "1");
}

// A plot file's graduations not automatic are the plot's: the plot file
// of the next quit carries them as they were read.
TEST_F(CurvidexFileMenu, APlotFilesGraduationsAreTheUsers) {
  const std::string cgf = (job() / "grad.cgf").string();
  korv::test::write_file(cgf, "# XMIN XMAX:   10.0  12.0  10.5  11.5   0   0   1\n"
                              "# YMIN YMAX:   0.0  200.0  0.0  200.0   1   1   1\n"
                              "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     3\n"
                              "#   DATA: X Y \n 10.0 100\n 11.0 150\n 12.0 120\n# END OF FILE\n");
  ASSERT_EQ(curvidex("menu 112\nfile " + cgf + "\nmenu 16385\nanswer yes\n"), 0) << out();
  const std::vector<std::string> w = values_of(pvs() / "last.cgf", "# XMIN XMAX:");
  ASSERT_EQ(w.size(), 7u) << read(pvs() / "last.cgf");
  EXPECT_NEAR(std::stod(w[2]), 10.5, 1e-4);  // the last one follows the drawing's intervals
  EXPECT_EQ(w[4], "0");
  EXPECT_EQ(w[5], "0");
}

TEST_F(CurvidexFileMenu, PlotFileSavedThenOpened) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "LaMnO3_50k.xy");
  const fs::path saved = job() / "saved.CGF";
  // Saved, then the dialog cancelled, then a session file cancelled: each
  // command's line comes first and names the file that kind was saved to
  // last (none yet at the first of each).
  ASSERT_EQ(curvidex("menu 126\nfile " + saved.string() + "\nanswer ok\nmenu 126\nanswer cancel\n"
                     "menu 125\nanswer cancel\nmenu 16385\nanswer yes\n",
                     "LaMnO3_50k.xy 1"),
            0)
      << out();
  ASSERT_TRUE(fs::exists(saved)) << log();
  const std::string label = "> Save current plot as a Curvidex file: ";
  const std::string text = run_log();
  const std::string bare = "> Save current plot as a Curvidex file:\n";  // no name: the line trimmed
  const size_t first = text.find(bare);
  ASSERT_NE(first, std::string::npos) << text;
  const size_t second = text.find(label + saved.string() + "\n", first);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find(bare, second), std::string::npos) << text;
  fs::remove(job() / "LaMnO3_50k.xy");
  fs::remove(pvs() / "last.cgf");
  // The plot area yellow (255 + 256 x 255) in the file: the plot shows it.
  std::vector<std::string> lines = korv::test::read_lines(saved.string());
  for (std::string& line : lines)
    if (line.rfind("# BACKGROUND PLOT COLOR  :", 0) == 0) line = "# BACKGROUND PLOT COLOR  :  RGB(255,255,  0)";
  korv::test::write_lines(saved.string(), lines);
  ASSERT_EQ(curvidex("menu 112\nfile " + saved.string() + "\nmenu 16385\nanswer yes\n"), 0) << out();
  EXPECT_EQ(log().find("script line"), std::string::npos) << log();
  EXPECT_NE(run_log().find("> Open a Curvidex graphic file:"), std::string::npos);
  EXPECT_NE(log().find("draw window 0 rectangle 153,122 870,696 solid colour=65535"), std::string::npos) << log();
  std::vector<std::pair<double, double>> counts;
  for (const std::string& line : korv::test::read_lines((fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy").string())) {
    std::istringstream in(line);
    double x = 0, y = 0, sigma = 0;
    if (line.find('!') == std::string::npos && in >> x >> y >> sigma) counts.push_back({x, y});
  }
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u) << read(pvs() / "last.cgf").substr(0, 2000);
  ASSERT_EQ(curves[0].size(), counts.size());
  for (size_t i = 0; i < counts.size(); i += 53) {
    EXPECT_NEAR(curves[0][i].first, counts[i].first, 1e-4);
    EXPECT_NEAR(curves[0][i].second, counts[i].second, 1e-3);
  }
  // Without its end line the file is refused, named by its bare name.
  lines.pop_back();
  ASSERT_EQ(lines.back().rfind("#", 0), std::string::npos);  // the last data line is left
  korv::test::write_lines((job() / "cut.cgf").string(), lines);
  ASSERT_EQ(curvidex("menu 112\nfile " + (job() / "cut.cgf").string() + "\nanswer ok\nmenu 16385\nanswer yes\n"), 0)
      << out();
  EXPECT_NE(log().find("text=\"! Error reading the cut.cgf file ! \""), std::string::npos) << log();
}

// A plot file that fails part way keeps the view lines read before the
// failure: without its end line, its plot colour is the plot's, which Save
// settings then writes; one stopped at a bad line keeps what came before it.
TEST_F(CurvidexFileMenu, AFailedPlotFileKeepsTheViewLinesReadBeforeIt) {
  const std::string points = "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     3\n"
                             "#   DATA: X Y \n 10.0 100\n 11.0 150\n 12.0 120\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no end line", "# BACKGROUND PLOT COLOR  :  RGB(255,255,  0)\n" + points},
      {"a bad colour after", "# BACKGROUND PLOT COLOR  :  RGB(255,255,  0)\n# PLOT FRAME COLOR :  RGB(x)\n" +
                                 points + "# END OF FILE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
    korv::test::write_file((job() / "cut.cgf").string(), c.text);
    ASSERT_EQ(curvidex("menu 112\nfile " + (job() / "cut.cgf").string() +
                       "\nanswer ok\nmenu 129\nanswer ok\nmenu 16385\nanswer yes\n"),
              0)
        << out();
    EXPECT_NE(log().find("text=\"! Error reading the cut.cgf file ! \""), std::string::npos) << log();
    const std::string set = read(pvs() / "curvidex.set");
    EXPECT_NE(set.find("background plot color:   RGB(255,255,  0)"), std::string::npos) << set;
  }
}

// Cancel display of peak/background points (419) drops the last curve:
// after the peak search on two silicon lines the list goes and the pattern
// stays; with two files and the point selection started but no point
// picked, the second file leaves the plot and Select files goes grey.
TEST_F(CurvidexFileMenu, CancelDropsTheLastCurve) {
  std::string text;
  for (int i = 0; i <= 1500; ++i) {
    const double x = 20.0 + 0.02 * i;
    const double u = (x - 28.442) / 0.12, v = (x - 47.302) / 0.12;
    text += std::to_string(x) + " " + std::to_string(100.0 + 1000.0 * std::exp(-4.0 * std::log(2.0) * u * u) +
                                                     600.0 * std::exp(-4.0 * std::log(2.0) * v * v)) + "\n";
  }
  korv::test::write_file((job() / "si.xy").string(), text);
  korv::test::write_file((job() / "small.dat").string(), "20.0 10.0\n30.0 100.0\n40.0 1000.0\n");
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 419\nmenu 16385\nanswer yes\n", "si.xy 1"), 0) << out();
  EXPECT_NE(log().find("2 peaks have been found"), std::string::npos) << log();
  EXPECT_EQ(last_plot_counts(), std::vector<int>{1501});
  ASSERT_EQ(curvidex("menu 101\nselect 3 1\nbutton 4\nfile " + (job() / "small.dat").string() +
                         "\nmenu 408\nmenu 419\nmenu 16385\nanswer yes\n",
                     "si.xy 1"),
            0)
      << out();
  EXPECT_EQ(log().find("script line"), std::string::npos) << log();
  EXPECT_EQ(last_plot_counts(), std::vector<int>{1501});
  // Select files goes grey with the curve dropped.
  EXPECT_NE(curvidex("menu 101\nselect 3 1\nbutton 4\nfile " + (job() / "small.dat").string() +
                         "\nmenu 408\nmenu 419\nmenu 113\nmenu 16385\nanswer yes\n",
                     "si.xy 1"),
            0);
  EXPECT_NE(out().find("\"menu 113\" refused"), std::string::npos) << out();
  EXPECT_EQ(out().find("\"menu 419\" refused"), std::string::npos) << out();
}

// Open Rietveld/profile file (103) on a powder CIF of two patterns: the
// toolbar's previous and next buttons (2015, 2016) appear for stepping
// through them.
TEST_F(CurvidexFileMenu, PowderCifFromTheMenuShowsItsBrowsingButtons) {
  const std::string profile = "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n";
  const std::string reflections = "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n";
  korv::test::write_file((job() / "si.cif").string(),
                         "data_global\n_pd_block_diffractogram_id\n  SI_CU\n  SI_MO\n\n"
                         "data_SI_CU\n_pd_block_id SI_CU\n_diffrn_radiation_wavelength 1.540593\n" +
                             profile + "28.00 100 98\n28.44 900 905\n28.90 110 101\n\n" + reflections +
                             "1 1 1 3.13560\n\ndata_SI_MO\n_pd_block_id SI_MO\n_diffrn_radiation_wavelength 0.709300\n" +
                             profile + "23.00 50 52\n23.10 70 69\n\n" + reflections + "3 1 1 1.63752\n");
  ASSERT_EQ(curvidex("menu 103\nselect 3 6\nbutton 4\nfile " + (job() / "si.cif").string() +
                     "\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  const size_t loaded = l.find("<< file ");
  ASSERT_NE(loaded, std::string::npos);
  const size_t bar = l.rfind("\ntoolbar @0 slot 1 ");
  ASSERT_NE(bar, std::string::npos);
  ASSERT_GT(bar, loaded);
  EXPECT_NE(l.substr(bar, l.find('\n', bar + 1) - bar).find(" 2015 2016 "), std::string::npos) << l.substr(bar, 300);
  EXPECT_NE(run_log().find("> Open a Rietveld file:"), std::string::npos);
  EXPECT_EQ(last_plot_counts().front(), 3);
  // Named on the command line (code 105), the same buttons show.
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "si.cif 105"), 0) << out();
  const std::string c = log();
  const size_t shown = c.rfind("\ntoolbar @0 slot 1 ");
  ASSERT_NE(shown, std::string::npos) << c;
  EXPECT_NE(c.substr(shown, c.find('\n', shown + 1) - shown).find(" 2015 2016 "), std::string::npos)
      << c.substr(shown, 300);
}

// Open raw data file (102) with every scan of a Socabim file (code 56)
// enables "save UXD file as single scans" (123): each scan its own file,
// the second one's counts 900 and 300 with sigma sqrt(900) = 30 and
// sqrt(300) = 17.32051.
TEST_F(CurvidexFileMenu, ScansOfAMultiScanFileSavedOneByOne) {
  korv::test::write_file((job() / "two.uxd").string(), "_START=10\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n100 400\n;\n"
                                                       "_START=10\n_STEPSIZE=0.5\n_STEPTIME=3\n_COUNTS\n900 300\n");
  ASSERT_EQ(curvidex("menu 102\nselect 3 6\nbutton 4\nfile " + (job() / "two.uxd").string() +
                     "\nbutton 3\nbutton 3\nmenu 123\nanswer ok\nmenu 16385\nanswer yes\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  EXPECT_EQ(l.find("menu 123 (disabled)"), std::string::npos) << l;
  EXPECT_NE(l.find("2 individual scan files have been created"), std::string::npos) << l;
  std::vector<std::vector<double>> rows;
  for (const std::string& line : korv::test::read_lines((job() / "two_s2.dat").string())) {
    std::istringstream in(line);
    double x = 0, y = 0, sigma = 0;
    if (line.find('!') == std::string::npos && in >> x >> y >> sigma) rows.push_back({x, y, sigma});
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[0][0], 10.0, 1e-5);
  EXPECT_NEAR(rows[0][1], 900.0, 1e-3);
  EXPECT_NEAR(rows[0][2], 30.0, 1e-4);
  EXPECT_NEAR(rows[1][0], 10.5, 1e-5);
  EXPECT_NEAR(rows[1][2], std::sqrt(300.0), 1e-4);
  // Each scan's file names the raw file it comes from.
  const std::string scan = read(job() / "two_s2.dat");
  EXPECT_NE(scan.find("! INITIAL .UXD FILE: " + (job() / "two.uxd").string() + "\n"), std::string::npos) << scan;
}

}  // namespace curvidex_classic_file_menu_session_test

namespace curvidex_classic_file_menu_session_test {

// Open (101) an INSTRM=11 file (format 10): the form asks whether the data
// are normalised or raw.  Times 1, 2, 3 and counts 10, 10, 10: normalised
// to the mean time 2 they plot 20, 10, 6.667; raw they stay 10.  A file
// named on the command line is normalised without a question.
TEST_F(CurvidexFileMenu, Instrm11FileAsksForRawOrNormalisedData) {
  const std::string path = (job() / "vt.dat").string();
  korv::test::write_file(path, "title\nl2\nl3\nl4\n10.0 0.1 10.2\n   1.0      10.0   2.0      10.0   3.0      10.0\n");
  struct Case {
    const char* answer;  // the radio item chosen, then OK
    double y1, y3;
  };
  for (const Case c : {Case{"select 1 2\nbutton 2\n", 10.0, 10.0}, Case{"select 1 1\nbutton 2\n", 20.0, 20.0 / 3.0}}) {
    ASSERT_EQ(curvidex("menu 101\nselect 3 10\nbutton 4\nfile " + path + "\n" + c.answer + "menu 16385\nanswer yes\n"),
              0)
        << out();
    EXPECT_NE(log().find("INSTRM = 11 data file:"), std::string::npos) << log();
    const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 1u) << log();
    ASSERT_EQ(curves[0].size(), 3u);
    EXPECT_NEAR(curves[0][0].second, c.y1, 1e-4);
    EXPECT_NEAR(curves[0][2].second, c.y3, 1e-4);
  }
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "vt.dat 10"), 0) << out();
  EXPECT_EQ(log().find("INSTRM = 11 data file:"), std::string::npos) << log();
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 1u) << log();
  EXPECT_NEAR(curves[0][0].second, 20.0, 1e-4);
}

// A plot file of a Williamson-Hall plot (X SPACE 0 -1) makes the plot one:
// drawn from the origin, as microstructure plots are, and saved so again.
TEST_F(CurvidexFileMenu, PlotFileOfAMicrostructurePlotIsOne) {
  const std::string cgf = (job() / "wh.cgf").string();
  korv::test::write_file(cgf, "# X SPACE:           0 -1\n# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     2\n"
                              "#   DATA: X Y \n 0.25 1.5\n 0.75 3.25\n# END OF FILE\n");
  ASSERT_EQ(curvidex("menu 112\nfile " + cgf + "\nmenu 16385\nanswer yes\n"), 0) << out();
  const fs::path last = pvs() / "last.cgf";
  EXPECT_EQ(values_of(last, "# X SPACE:"), korv::test::words("0 -1"));
  const std::vector<std::string> x = values_of(last, "# XMIN XMAX:"), y = values_of(last, "# YMIN YMAX:");
  ASSERT_GE(x.size(), 2u);
  ASSERT_GE(y.size(), 2u);
  EXPECT_NEAR(std::stod(x[0]), 0.0, 1e-6) << read(last);
  EXPECT_NEAR(std::stod(y[0]), 0.0, 1e-6) << read(last);
}

// Time-of-flight data (X beyond 180) saved at the quit: the plot file says
// so (X SPACE 1 1), and read at the next start it is written so again.
TEST_F(CurvidexFileMenu, PlotFileKeepsTheKindOfData) {
  korv::test::write_file((job() / "tof.xy").string(), "5000.0 10.0\n6000.0 20.0\n7000.0 15.0\n");
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "tof.xy 1"), 0) << out();
  const std::string first = read(pvs() / "last.cgf");
  EXPECT_NE(first.find("\n# X SPACE:           1  1\n"), std::string::npos) << first.substr(0, 300);
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "last"), 0) << out();
  const std::string again = read(pvs() / "last.cgf");
  EXPECT_NE(again.find("\n# X SPACE:           1  1\n"), std::string::npos) << again.substr(0, 300);
}

// A plot file's X SPACE 1 gives the plot its kind of data: 0 constant
// wavelength, 1 time of flight, 2 energy dispersive; any other kind leaves
// the plot on time of flight, which the plot file at the quit then says.
TEST_F(CurvidexFileMenu, PlotFileKindOfDataReachesThePlot) {
  const std::string cgf = (job() / "kind.cgf").string();
  const struct {
    const char* kind;
    const char* saved;
  } cases[] = {{"1  0", "1 0"}, {"1  1", "1 1"}, {"1  2", "1 2"}, {"1  7", "1 1"}};
  for (const auto& c : cases) {
    korv::test::write_file(cgf, std::string("# X SPACE:           ") + c.kind +
                                    "\n# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     2\n"
                                    "#   DATA: X Y \n 10.0 1.5\n 20.0 3.25\n# END OF FILE\n");
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex("menu 112\nfile " + cgf + "\nmenu 16385\nanswer yes\n"), 0) << out();
    EXPECT_EQ(values_of(pvs() / "last.cgf", "# X SPACE:"), korv::test::words(c.saved)) << c.kind;
  }
}

// A plot file's excluded regions are the plot's: the plot file at the quit
// writes them again (count I3, then each region I2 and 2F15.5); a count
// below 1 gives none, and the file still loads.
TEST_F(CurvidexFileMenu, PlotFileExcludedRegionsAreThePlots) {
  const std::string cgf = (job() / "regions.cgf").string();
  const std::string points =
      "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     3\n#   DATA: X Y \n 10.0 1.5\n 20.0 3.25\n"
      " 30.0 2.0\n# END OF FILE\n";
  const struct {
    std::string regions;
    std::vector<std::string> saved;
  } cases[] = {
      {"# NUMBER OF EXCLUDED REGIONS:   2\n#        EXCLUDED REGION  1:   0.0  12.5\n"
       "#        EXCLUDED REGION  2:   25.25  180.0\n",
       {"# NUMBER OF EXCLUDED REGIONS:   2", "#        EXCLUDED REGION  1: " + std::string(8, ' ') + "0.00000" +
            std::string(7, ' ') + "12.50000",
        "#        EXCLUDED REGION  2: " + std::string(7, ' ') + "25.25000" + std::string(6, ' ') + "180.00000"}},
      {"# NUMBER OF EXCLUDED REGIONS:  -1\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    korv::test::write_file(cgf, "# X SPACE:           1  0\n" + c.regions + points);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex("menu 112\nfile " + cgf + "\nmenu 16385\nanswer yes\n"), 0) << out();
    const std::vector<std::string> last = korv::test::read_lines((pvs() / "last.cgf").string());
    ASSERT_FALSE(last.empty()) << c.regions << log();
    std::vector<std::string> saved;
    for (const std::string& l : last)
      if (l.find("EXCLUDED REGION") != std::string::npos) saved.push_back(l);
    EXPECT_EQ(saved, c.saved) << c.regions;
  }
}

}  // namespace curvidex_classic_file_menu_session_test
