// What the main window draws, read from the recording backend's log: the
// curve a calculation puts behind the loaded patterns, drawn with them; the
// reflection ticks of a profile of two phases; a zoomed view whose peaks
// rise above its upper limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_drawing_session_test {

namespace fs = std::filesystem;

constexpr const char* quit = "menu 16385\nanswer yes\n";

struct Polyline {
  int n = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, colour = 0;
};

// The last redraw of the main window after the script line `after` (its
// last use before the quit): its
// polylines, the entries of its file-name list ("     3. summed_curve") and
// the lines of the kit (the other drawing lines, as logged).
struct Redraw {
  std::vector<Polyline> curves;
  std::vector<std::string> names;
  std::vector<std::string> lines;
};

Redraw last_redraw(const std::string& log, const std::string& after) {
  Redraw r;
  const size_t from = log.rfind("<< " + after + "\n", log.rfind("<< menu 16385\n"));
  if (from == std::string::npos) return r;
  size_t to = log.find("\n<< ", from + 3);
  if (to == std::string::npos) to = log.size();
  const std::string part = log.substr(from, to - from);
  // A redraw starts with the plot area filled.
  const size_t start = part.rfind("rectangle 153,122 870,696 solid");
  if (start == std::string::npos) return r;
  static const std::regex poly(R"(draw window 0 polyline n=(\d+) bounds (\d+),(\d+) (\d+),(\d+) checksum=\S+ colour=(\d+))");
  static const std::regex name(R"re(draw window 0 text \d+,\d+ "( +\d+\. [^"]*)")re");
  for (const std::string& line : korv::test::split_lines(part.substr(start))) {
    std::smatch m;
    if (std::regex_search(line, m, poly)) {
      r.curves.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                          std::stoi(m[6])});
    } else if (std::regex_search(line, m, name)) {
      r.names.push_back(m[1]);
    }
    r.lines.push_back(line);
  }
  return r;
}

bool has_name(const Redraw& r, const std::string& entry) {
  return std::find(r.names.begin(), r.names.end(), entry) != r.names.end();
}

struct CurvidexDrawing : curvidex_classic_test::Session {
  CurvidexDrawing() : Session("curvidex_drawing") {}
};

// Sum, difference and average of two patterns on the same X (a: 10, 20,
// 30; b: 1, 2, 4): the result is drawn as a third curve, listed as pattern
// 3.  Its rows follow from the rows of the two patterns (the Y mapping is a
// straight line): a's 10 and 30 give the pixel of any value.
TEST_F(CurvidexDrawing, TheCurveOfACombinationIsDrawnWithThePatterns) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  const struct {
    const char* actions;
    const char* last;
    const char* entry;
    double low, high;
  } cases[] = {{"menu 601\n", "menu 601", "     3. summed_curve", 11.0, 34.0},
               {"menu 602\nbutton 1\n", "button 1", "     3. difference_curve", 9.0, 26.0},
               {"menu 603\n", "menu 603", "     3. averaged_curve", 5.5, 17.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(std::string(c.actions) + quit, "two.buf 1"), 0) << out();
    const Redraw r = last_redraw(log(), c.last);
    ASSERT_EQ(r.curves.size(), 3u) << log();
    EXPECT_TRUE(has_name(r, c.entry)) << log();
    const Polyline& a = r.curves[0];  // rows of 30 (top) and 10 (bottom)
    const auto row = [&a](double v) { return a.y1 + (v - 10.0) * (a.y0 - a.y1) / 20.0; };
    EXPECT_NEAR(r.curves[1].y0, row(4.0), 1.0);
    EXPECT_NEAR(r.curves[2].y0, row(c.high), 1.0);
    EXPECT_NEAR(r.curves[2].y1, row(c.low), 1.0);
    EXPECT_EQ(r.curves[2].x0, a.x0);
    EXPECT_EQ(r.curves[2].x1, a.x1);
  }
}

// Without room in the store for one more pattern (three patterns, one file
// loaded), the sum, average, derivative and smoothing end at their log
// line: no box, no dialog and no redraw.
TEST_F(CurvidexDrawing, ComputedCurvesWithoutRoomEndSilently) {
  std::string line;
  for (int i = 0; i <= 40; ++i) line += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(20.0 + 3.0 * i) + "\n";
  korv::test::write_file((job() / "line.xy").string(), line);
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 3 ! n\n Max_Points = 300 ! n\n Max_Refl = 900 ! n\n"
                         "[OPTIONS]\nwrite_log_file=y\n");
  for (const char* action : {"menu 601", "menu 603", "menu 605", "menu 606", "menu 607"}) {
    SCOPED_TRACE(action);
    ASSERT_EQ(curvidex(std::string(action) + "\n" + quit, "line.xy 1"), 0) << out();
    const std::string l = log();
    const size_t from = l.rfind(std::string("<< ") + action + "\n");
    ASSERT_NE(from, std::string::npos) << l;
    const size_t to = l.find("\n<< ", from + 3);
    const std::string part = l.substr(from, to == std::string::npos ? std::string::npos : to - from);
    EXPECT_EQ(part.find("polyline"), std::string::npos) << part;
    EXPECT_EQ(part.find("dialog"), std::string::npos) << part;
    EXPECT_EQ(part.find("box"), std::string::npos) << part;
  }
}

// Smoothing or filtering cancelled while an earlier computed curve is
// hidden (the derivative, unticked in Select files) ends the command: no
// redraw, and the derivative stays hidden at the next redraw (Filename).
TEST_F(CurvidexDrawing, CancelledSmoothingLeavesTheComputedCurveAsItWas) {
  std::string line;
  for (int i = 0; i <= 40; ++i) line += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(20.0 + 3.0 * i) + "\n";
  korv::test::write_file((job() / "line.xy").string(), line);
  for (const char* command : {"menu 606", "menu 607"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(curvidex(std::string("menu 605\nmenu 113\ncheck 2 0\nbutton 3\n") + command + "\nbutton 4\nmenu 803\n" +
                           quit,
                       "line.xy 1"),
              0)
        << out();
    const std::string l = log();
    const size_t cancel = l.find("<< button 4\n", l.find(std::string("<< ") + command + "\n"));
    ASSERT_NE(cancel, std::string::npos) << l;
    const std::string after = l.substr(cancel, l.find("<< menu 803", cancel) - cancel);
    EXPECT_EQ(after.find("rectangle 153,122 870,696 solid"), std::string::npos) << after.substr(0, 800);
    EXPECT_EQ(after.find("menu-item"), std::string::npos) << after.substr(0, 800);
    EXPECT_EQ(last_redraw(log(), "menu 803").curves.size(), 1u) << l.substr(cancel, 3000);
  }
}

// Offset X,Y curve by curve on two files: a Y offset of 100 answered for
// a, the dialog of b cancelled: a's values move (10 -> 110) and b's stay,
// and the plot is not redrawn after the cancel; confirmed for both, it is.
TEST_F(CurvidexDrawing, OffsetsCancelledCurveByCurveAreNotRedrawn) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex(std::string("menu 205\nselect 1 2\nbutton 2\nset 4 100\nbutton 5\nbutton 6\n") + quit, "two.buf 1"),
            0)
      << out();
  EXPECT_TRUE(last_redraw(log(), "button 6").curves.empty()) << log();
  const std::string cgf = korv::test::read_file((pvs() / "last.cgf").string());
  EXPECT_NE(cgf.find("     30.0000000    110.0000000\n"), std::string::npos) << cgf;
  EXPECT_NE(cgf.find("     30.0000000      1.0000000\n"), std::string::npos) << cgf;
  ASSERT_EQ(curvidex(std::string("menu 205\nselect 1 2\nbutton 2\nset 4 100\nbutton 5\nset 4 7\nbutton 5\n") + quit,
                     "two.buf 1"),
            0)
      << out();
  EXPECT_EQ(last_redraw(log(), "button 5").curves.size(), 2u) << log();
}

// The other operations that fill the calculated slot: smoothing and Fourier
// filtering of one pattern, "data - background" after two background points
// and the linear fit of a microstructure plot.  Each result is listed behind
// the pattern and drawn: one more curve than the loaded ones.  The
// integration limits are drawn by their mode.
TEST_F(CurvidexDrawing, EveryCalculatedCurveIsDrawn) {
  std::string line, peak;
  for (int i = 0; i <= 80; ++i) {
    const double x = 10.0 + 0.5 * i;
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.4f\n", x, 20.0 + 3.0 * x);
    line += b;
    std::snprintf(b, sizeof b, "%.2f %.4f\n", x, 100.0 + 900.0 * std::exp(-std::pow((x - 30.0) / 2.0, 2)));
    peak += b;
  }
  korv::test::write_file((job() / "line.xy").string(), line);
  korv::test::write_file((job() / "peak.xy").string(), peak);
  std::string ipc = "! peaks\n";
  for (const auto& [dstar, beta] : {std::pair{0.25, 1.5}, std::pair{0.75, 2.5}, std::pair{1.0, 3.0}}) {
    for (int v = 1; v <= 19; ++v) ipc += " " + std::to_string(v == 2 ? dstar : v == 15 ? beta : 10.0 + v);
    ipc += "\n";
  }
  korv::test::write_file((job() / "line.IPC").string(), ipc);
  const struct {
    const char* actions;
    const char* last;
    const char* file;
    const char* entry;
    size_t curves;
  } cases[] = {
      {"menu 606\nbutton 3\n", "button 3", "line.xy 1", "     2. smoothed_curve", 2},
      {"menu 607\nset 2 10\nbutton 3\n", "button 3", "line.xy 1", "     2. Fourier_smoothed_curve", 2},
      {"menu 621\nselect 101 2\nbutton 1\nclick 256 640\nclick 768 600\ndown 3 500 400\nup 3 500 400\n"
       "menu 622\nbutton 1\n",
       "button 1", "peak.xy 1", "     3. data - background", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(std::string(c.actions) + quit, c.file), 0) << out();
    const Redraw r = last_redraw(log(), c.last);
    EXPECT_TRUE(has_name(r, c.entry)) << log();
    EXPECT_GE(r.curves.size(), c.curves) << log();
  }
  // The linear fit of the Williamson-Hall points (0.25, 1.5), (0.75, 2.5),
  // (1, 3): y = 2 x + 1, drawn as a red line (colour 255) without markers,
  // from its intercept, x = 0 on the frame's left edge, half the 1.5-to-2.5
  // rows below the point of 1.5, up to the point of 3.
  ASSERT_EQ(curvidex("menu 626\nbutton 1\n" + std::string(quit), "line.IPC 204"), 0) << out();
  const Redraw fit = last_redraw(log(), "button 1");
  EXPECT_TRUE(has_name(fit, "     2. linear fit")) << log();
  static const std::regex marker(R"(polygon n=17 bounds (\d+),(\d+) (\d+),(\d+) checksum=\S+ solid colour=(\d+))");
  static const std::regex line_of(R"(polyline n=\d+ bounds (\d+),(\d+) (\d+),(\d+) checksum=\S+ colour=255 )");
  std::vector<std::pair<double, double>> data;
  std::vector<std::array<double, 4>> red_lines;
  int red_markers = 0;
  for (const std::string& l : fit.lines) {
    if (l.find("\"     1. ") != std::string::npos) break;  // the file-name list and its samples
    std::smatch m;
    if (std::regex_search(l, m, line_of))
      red_lines.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    if (!std::regex_search(l, m, marker)) continue;
    if (m[5] == "255") {
      ++red_markers;
      continue;
    }
    data.push_back({0.5 * (std::stod(m[1]) + std::stod(m[3])), 0.5 * (std::stod(m[2]) + std::stod(m[4]))});
  }
  ASSERT_EQ(data.size(), 3u) << log();
  EXPECT_EQ(red_markers, 0) << log();
  ASSERT_EQ(red_lines.size(), 1u) << log();
  std::sort(data.begin(), data.end());
  EXPECT_NEAR(red_lines[0][0], 153.0, 1.0);                                                  // x = 0
  EXPECT_NEAR(red_lines[0][2], data[2].first, 1.0);                                          // x = 1
  EXPECT_NEAR(red_lines[0][1], data[2].second, 1.0);                                         // y = 3
  EXPECT_NEAR(red_lines[0][3], data[0].second + 0.5 * (data[0].second - data[1].second), 1.0);  // y = 1
  // The integration limits, drawn by the mode over the plot: the line
  // between the two clicked points (columns 296 and 601, row 675) in red.
  ASSERT_EQ(curvidex("menu 611\nclick 297 675\nclick 600 675\n" + std::string(quit), "peak.xy 1"), 0) << out();
  EXPECT_NE(log().find("polyline n=3 bounds 296,675 601,675 checksum="), std::string::npos) << log();
}

// The texts a window shows are UTF-8: after Change X to d the legend dialog
// shows the X legend "d (\u00c5)", and a Y legend typed with a degree sign is
// drawn on the plot as typed (the program keeps its texts in Windows-1252).
TEST_F(CurvidexDrawing, LegendTextsInTheirWindowsInUtf8) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  ASSERT_EQ(curvidex("menu 504\nmenu 805\nset 4 FWHM (\u00b0)\nbutton 7\n" + std::string(quit), "a.xy 1"), 0) << out();
  const std::string l = log();
  EXPECT_NE(l.find("  edit 2 \"\" = \"d (\u00c5)\" at "), std::string::npos) << l;
  const Redraw r = last_redraw(l, "button 7");
  EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                          [](const std::string& t) { return t.find(" text ") != std::string::npos && t.find("\"FWHM (\u00b0)\"") != std::string::npos; }))
      << l;
  EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                          [](const std::string& t) { return t.find(" text ") != std::string::npos && t.find("\"d (\u00c5)\"") != std::string::npos; }))
      << l;
}

// The Y scales are named after the data's legend: a Y legend typed over it
// gives way to "SQRT[Intensity (arb. units)]", and the linear scale shows
// the data's legend again.
TEST_F(CurvidexDrawing, ScaledYLegendTakesTheDataLegend) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  ASSERT_EQ(curvidex("menu 805\nset 4 Counts\nbutton 7\nmenu 304\nmenu 302\n" + std::string(quit), "a.xy 1"), 0)
      << out();
  const std::string l = log();
  const auto drawn = [](const Redraw& r, const std::string& text) {
    return std::any_of(r.lines.begin(), r.lines.end(), [&](const std::string& t) {
      return t.find(" text ") != std::string::npos && t.find("\"" + text + "\"") != std::string::npos;
    });
  };
  const struct {
    const char* action;
    const char* shown;
    const char* not_shown;
  } cases[] = {{"button 7", "Counts", "Intensity (arb. units)"},
               {"menu 304", "SQRT[Intensity (arb. units)]", "SQRT[Counts]"},
               {"menu 302", "Intensity (arb. units)", "Counts"}};
  for (const auto& c : cases) {
    const Redraw r = last_redraw(l, c.action);
    EXPECT_TRUE(drawn(r, c.shown)) << c.action << "\n" << l;
    EXPECT_FALSE(drawn(r, c.not_shown)) << c.action << "\n" << l;
  }
}

// The "Save as ..." submenu of Points Selection is created greyed, stays
// so without data and is offered with a pattern loaded.
TEST_F(CurvidexDrawing, SaveAsSubmenuGreyedUntilDataAreLoaded) {
  ASSERT_EQ(curvidex(quit), 0) << out();
  std::string l = log();
  EXPECT_NE(l.find("    popup \"Save &as ...\" 40409 disabled\n"), std::string::npos) << l;
  EXPECT_EQ(l.find("menu-item 0 40409 \"Save &as ...\" enabled"), std::string::npos) << l;
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  ASSERT_EQ(curvidex(quit, "a.xy 1"), 0) << out();
  l = log();
  EXPECT_NE(l.find("menu-item 0 40409 \"Save &as ...\" enabled"), std::string::npos) << l;
}

// A submenu entry highlighted shows its help line in the status bar, as a
// command item does.
TEST_F(CurvidexDrawing, SubmenuEntriesShowTheirHelpLines) {
  const struct {
    int entry;
    const char* help;
  } cases[] = {{101, "Open pattern file"},
               {40401, "File and high-level functions"},
               {40409, "Save selected points as ... file"},
               {40417, "Background substraction"},
               {40434, "Links to powder diffraction web sites"}};
  std::string script;
  for (const auto& c : cases) script += "hover " + std::to_string(c.entry) + "\n";
  ASSERT_EQ(curvidex(script + quit), 0) << out();
  const std::string l = log();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const size_t at = l.find("<< hover " + std::to_string(c.entry) + "\n");
    ASSERT_NE(at, std::string::npos) << l;
    EXPECT_NE(l.find("status 0 part 5 \"" + std::string(c.help) + "\"", at), std::string::npos) << l.substr(at, 200);
    EXPECT_EQ(l.find("status 0 part 5 \"" + std::string(c.help) + "\"", at),
              l.find("status 0 part 5 ", at));  // the line right after the hover
  }
}

// The peak editing modes after a peak search: the mode's status bar while
// the mouse adds or removes peaks, and the general status bar (date, clock
// and four more fields) back at the right click that ends the mode.
TEST_F(CurvidexDrawing, PeakModesGiveTheStatusBarBackAtTheRightClick) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  for (const char* mode : {"417", "418"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(curvidex(std::string("menu 401\nbutton 16\nanswer ok\nmenu ") + mode +
                           "\nclick 500 400\ndown 3 500 400\nup 3 500 400\n" + quit,
                       "a.xy 1"),
              0)
        << out();
    const std::string l = log();
    const size_t in_mode = l.find("status 0 parts 500 250 250", l.find(std::string("<< menu ") + mode));
    ASSERT_NE(in_mode, std::string::npos) << l;
    const size_t right = l.find("<< up 3 500 400", in_mode);
    ASSERT_NE(right, std::string::npos);
    const size_t general = l.find("status 0 parts 100 100 100 100 300 300", right);
    EXPECT_LT(general, l.find("<< menu 16385", right)) << l.substr(right, 2000);
  }
}

// With the help files on, Profile fitting first shows the guide's section
// "6.9 Profile fitting", up to "6.10 Reload" (not shown), in the guide's
// window; the main window comes back to the front.
TEST_F(CurvidexDrawing, ProfileFittingShowsItsSectionOfTheGuide) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nhelp_file=y\n");
  fs::create_directories(pvs() / "docs");
  korv::test::write_file((pvs() / "docs" / "curvidex.ins").string(),
                         "  6.8 Fit single peak\n  A window.\n  6.9 Profile fitting\n  Zoom to the peaks first.\n"
                         "  6.10 Reload\n  The data again.\n");
  ASSERT_EQ(curvidex("menu 612\n" + std::string(quit), "a.xy 1"), 0) << out();
  const std::string l = log();
  const size_t open = l.find(" \"Curvidex.ins: " + (pvs() / "docs" / "curvidex.ins").string() + "\"");
  ASSERT_NE(open, std::string::npos) << l;
  const std::string id = l.substr(l.rfind("open child ", open) + 11, open - l.rfind("open child ", open) - 11);
  EXPECT_NE(l.find("line @" + id + " \"  6.9 Profile fitting\"\nline @" + id + " \"  Zoom to the peaks first.\"\n", open),
            std::string::npos)
      << l.substr(open, 600);
  EXPECT_EQ(l.find("6.10 Reload\"", open), std::string::npos);
  EXPECT_NE(l.find("window 0 front", open), std::string::npos) << l.substr(open, 600);
}

// File > file Infos on an ordinary data file (X, Y columns, code 1): its
// line gives the label of format 1 and, last, the sum of its counts (10 +
// 20 + 30).
TEST_F(CurvidexDrawing, FileInfosOfAnOrdinaryFileGiveItsFormatAndSum) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  ASSERT_EQ(curvidex("menu 116\n" + std::string(quit), "a.xy 1"), 0) << out();
  EXPECT_NE(log().find("\"   1  a.xy           1. X,Y data + INSTRM=       3         10.00000         30.00000"
                       "         30.00000         90.00000         60.00000\""),
            std::string::npos)
      << log();
}

// Add peaks lasts until its right click or the next redraw: after the log
// scale's redraw the cursor is the arrow again and a click adds no point
// (draws nothing); without it the click marks its point.
TEST_F(CurvidexDrawing, AddPeaksEndsAtTheNextRedraw) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  for (const bool redraw : {false, true}) {
    SCOPED_TRACE(redraw);
    ASSERT_EQ(curvidex(std::string("menu 401\nbutton 16\nanswer ok\nmenu 417\n") + (redraw ? "menu 303\n" : "") +
                           "click 500 400\n" + quit,
                       "a.xy 1"),
              0)
        << out();
    const std::string l = log();
    const size_t click = l.rfind("<< click 500 400");
    ASSERT_NE(click, std::string::npos) << l;
    const std::string after = l.substr(click, l.find("\n<< ", click + 1) - click);
    EXPECT_EQ(after.find("draw window 0 ") == std::string::npos, redraw) << after.substr(0, 500);
    if (redraw) {
      EXPECT_NE(l.find("window 0 cursor arrow", l.find("<< menu 303")), std::string::npos);
    }
  }
}

// A profile fit by the mouse keeps the mouse while Add or Remove peaks is
// asked: the click after them marks the fit's left background end (its
// status asks for the right one) and redraws nothing.
TEST_F(CurvidexDrawing, MouseFitKeepsTheMouseOverThePeakModes) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  for (const char* mode : {"417", "418"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(curvidex(std::string("menu 406\nmenu 612\nmenu ") + mode + "\nclick 500 400\n" + quit, "a.xy 1"), 0)
        << out();
    const std::string l = log();
    const size_t click = l.rfind("<< click 500 400");
    ASSERT_NE(click, std::string::npos) << l;
    const std::string after = l.substr(click, l.find("\n<< ", click + 1) - click);
    EXPECT_NE(after.find("status 0 part 1 \"Mouse: Left : select right background / Right: cancel\""),
              std::string::npos)
        << after.substr(0, 800);
    EXPECT_EQ(after.find("rectangle 153,122 870,696 solid"), std::string::npos) << after.substr(0, 800);
  }
}

// Select files draws the curves chosen without the main title the plot
// had; with every box cleared the title stays and the frame is drawn again
// without curves.
TEST_F(CurvidexDrawing, SelectFilesDrawsWithoutTheMainTitle) {
  korv::test::write_file((job() / "a.xy").string(), "XYDATA\nTitle of a\nc1\nc2\nc3\nc4\n30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  const struct {
    const char* boxes;
    bool titled;  // the title drawn after the dialog
  } cases[] = {{"check 1 0\n", false}, {"", false}, {"check 1 0\ncheck 2 0\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boxes);
    ASSERT_EQ(curvidex("menu 113\n" + std::string(c.boxes) + "button 3\n" + quit, "two.buf 1"), 0)
        << out();
    const std::string l = log();
    const size_t select = l.find("<< menu 113");
    ASSERT_NE(select, std::string::npos) << l;
    const size_t end = l.find("<< menu 16385", select);
    const std::string before = l.substr(0, select), after = l.substr(select, end - select);
    EXPECT_NE(before.find("\"Title of a\""), std::string::npos) << before;
    EXPECT_EQ(after.find("\"Title of a\"") != std::string::npos, c.titled) << after;
    EXPECT_NE(after.find("draw window 0 "), std::string::npos) << after;
  }
}

// The scope question of the per-curve commands.  Enter wavelength with a
// cancelled curve number goes on with the number answered before (b.xy);
// with one file left on screen, the answer "for a particular file" of the
// last question stands and Patterns Markers asks the curve number again.
TEST_F(CurvidexDrawing, TheScopeAnswerOfOneCurveStands) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex("menu 501\nselect 1 3\nbutton 2\nset 2 2\nbutton 3\nset 2 1.2\nbutton 3\n"
                     "menu 501\nselect 1 3\nbutton 2\nbutton 4\nset 2 0.9\nbutton 3\n"
                     "menu 113\ncheck 1 0\nbutton 3\n"
                     "menu 309\nset 2 2\nbutton 3\nselect 2 5\nbutton 12\n" +
                         std::string(quit),
                     "two.buf 1"),
            0)
      << out();
  const std::string l = log();
  const auto step = [&l](const std::string& line, int nth) {
    size_t at = 0;
    for (int k = 0; k < nth && at != std::string::npos; ++k) at = l.find("<< " + line + "\n", at + 1);
    return at;
  };
  const auto part = [&l](size_t from) {
    const size_t to = l.find("<< menu", from + 3);
    return l.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  const size_t second = step("menu 501", 2);
  ASSERT_NE(second, std::string::npos) << l;
  const std::string wave = part(second);
  EXPECT_NE(wave.find("id=5542"), std::string::npos) << wave;
  EXPECT_NE(wave.find("id=5504"), std::string::npos) << wave;  // asked all the same
  EXPECT_NE(wave.find("2- b.xy"), std::string::npos) << wave;
  EXPECT_EQ(wave.find("1- a.xy"), std::string::npos) << wave;
  const size_t markers = step("menu 309", 1);
  ASSERT_NE(markers, std::string::npos) << l;
  const std::string m = part(markers);
  EXPECT_EQ(m.find("id=5540"), std::string::npos) << m;  // one file: no scope question
  EXPECT_NE(m.find("id=5542"), std::string::npos) << m;
  EXPECT_NE(m.find("id=5620 caption=\"  2- b.xy\""), std::string::npos) << m;
  const std::string clog = read(pvs() / "curvidex.log");
  // Only b.xy took the filled circle.
  EXPECT_NE(clog.find("> Change patterns markers\n          1                     a.xy          Circle     2.\n"
                      "          2                     b.xy   Filled Circle     2.\n"),
            std::string::npos)
      << clog;
}

// Smoothing and Fourier filtering ask their count with its own caption:
// the iterations 0 to 100, the window 0 to 1000 (0 at the first use).
TEST_F(CurvidexDrawing, SmoothingAndFourierCountsAskedByName) {
  std::string line;
  for (int i = 0; i <= 80; ++i) line += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(20.0 + i) + "\n";
  korv::test::write_file((job() / "line.xy").string(), line);
  ASSERT_EQ(curvidex("menu 606\nbutton 4\nmenu 607\nbutton 4\n" + std::string(quit), "line.xy 1"), 0) << out();
  const std::string l = log();
  const size_t smooth = l.find("\"Number of iterations for smoothing procedure:\"");
  ASSERT_NE(smooth, std::string::npos) << l;
  EXPECT_NE(l.find("= \"1\" range 0..100", smooth), std::string::npos) << l.substr(smooth, 300);
  const size_t fourier = l.find("\"Number of points in window for Fourier filtering:\"");
  ASSERT_NE(fourier, std::string::npos) << l;
  EXPECT_NE(l.find("= \"0\" range 0..1000", fourier), std::string::npos) << l.substr(fourier, 300);
}

}  // namespace curvidex_classic_drawing_session_test
