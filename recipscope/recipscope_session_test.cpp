// The built program on the recording backend: a scripted session on the
// bundled examples, its log, its console listing and its exported files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_test_sanitizers.h"

namespace recipscope_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"recipscope_session"};
  std::string log, out;
  std::string limits;  // a shell prefix that bounds the run
  Session() {
    for (const auto& e : fs::directory_iterator(RECIPSCOPE_EXAMPLES)) fs::copy_file(e.path(), dir.path / e.path().filename());
  }
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  // Runs the program with the script, HOME in the scratch folder.
  int run(const std::string& script, const std::string& args = "", const std::string& cwd = "",
          const std::string& env = "") {
    korv::test::write_file(path("script.txt"), script);
    const std::string where = cwd.empty() ? dir.path.string() : cwd;
    using korv::test::shell_quoted;
    const std::string cmd = "cd " + shell_quoted(where) + " && " + limits + env + " HOME=" +
        shell_quoted(dir.path.string()) +
                            " " + shell_quoted(RECIPSCOPE_EXE) + " --record " + shell_quoted(path("script.txt")) + " " +
                            shell_quoted(path("log.txt")) + " " + args + " > " + shell_quoted(path("out.txt")) +
                                " 2>&1";
    const int rc = std::system(cmd.c_str());
    log = korv::test::read_file(path("log.txt"));
    out = korv::test::read_file(path("out.txt"));
    return rc;
  }
  size_t count(const std::string& what) const {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }
  bool has(const std::string& what) const { return log.find(what) != std::string::npos; }
};

// Fluorapatite: the c* plane at layer 0, the layers to both ends, the other
// axes and a zone, circles, d_min, I_Calc, the 3-D view with its drags and
// back, the exports.
TEST(RecipscopeSession, FluorapatitePlanesViewsAndExports) {
  Session s;
  std::string script = "menu 40007\nfile " + s.path("fap.klf") + "\n";
  for (int i = 0; i < 14; ++i) script += "menu 40104\n";  // l = 1 ... 13, then stays at 13
  for (int i = 0; i < 27; ++i) script += "menu 40110\n";  // down to -13 and stays
  script +=
      "menu 40114\nmenu 40101\n"
      "menu 40103\nset 1034 1 1 0\nbutton 1\n"
      "menu 40102\n"
      "menu 40012\ncellcheck 1009 2 1 1\ncell 1009 3 1 2.0\nbutton 1\nmenu 40111\n"
      "menu 40106\nmenu 40109\n"
      "menu 40014\n"
      "menu 40008\nmenu 40009\n"
      "menu 40021\nset 1040 1.5\nbutton 1\n"
      "menu 40112\ndrag 400 300 440 330\ndrag ctrl 400 300 450 300\ndrag shift 400 300 420 310\n"
      "menu 40119\ndrag 400 300 400 250\n"
      "menu 40117\n"
      "menu 40010\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  EXPECT_TRUE(s.has("status 0 part 2 \"      9.3717      9.3717      6.8859   90.00   90.00  120.00\""));
  EXPECT_TRUE(s.has("status 0 part 4 \"P 63/m\""));
  // The titles drawn in the window, in order: one a step, the ends stay
  // (the reflections reach sin(theta)/lambda = 1/D_Min = 1, so l runs from
  // -13 to 13: l / 2c <= 1 with c = 6.886 gives l <= 13.77).
  std::vector<std::string> titles;
  for (const std::string& line : korv::test::split_lines(s.log))
    if (line.rfind("draw window 0 text", 0) == 0 && line.find(" right font=101 style=1") != std::string::npos) {
      const size_t a = line.find('"'), b = line.find('"', a + 1);
      titles.push_back(line.substr(a + 1, b - a - 1));
    }
  std::vector<std::string> want = {"L= 0"};
  for (int l = 1; l <= 13; ++l) want.push_back("L= " + std::to_string(l));
  want.push_back("L= 13");
  for (int l = 12; l >= -13; --l) want.push_back("L= " + std::to_string(l));
  want.push_back("L= -13");
  want.push_back("H= 0");
  want.push_back("K= 0");
  want.push_back("View [uvw]= 1   1   0");
  want.push_back("L= -13");
  ASSERT_GE(titles.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + long(want.size())), want);
  // The circle of 2 angstrom in slot 1's colour, blue: an outline about the
  // origin of the window (512, 384) through the nodes of d = 2.
  bool circle = false;
  for (const std::string& line : korv::test::split_lines(s.log))
    circle = circle || (line.rfind("draw window 0 polygon", 0) == 0 && line.find("outline colour=16711680") != std::string::npos);
  EXPECT_TRUE(circle);
  EXPECT_TRUE(s.has("menu-item 0 40014 \"I_Calc\" enabled checkable checked"));
  // The window takes 80 % of the recording screen of 1280 x 1024, and the
  // 3-D view's image its client area.
  EXPECT_TRUE(s.has("open main 0 \"Recipscope Program\" at 128,102 size 1024x819\n")) << s.log.substr(0, 400);
  EXPECT_TRUE(s.has("bitmap 1 create 1024x"));
  EXPECT_TRUE(s.has("bitmap 1 destroy"));
  EXPECT_TRUE(s.has("close dialog 1 values 1040=\"1.5\""));
  EXPECT_TRUE(s.has("hardcopy begin ps file=" + s.path("fap.ps")));
  EXPECT_TRUE(s.has("hardcopy begin emf file=" + s.path("fap.emf")));
  ASSERT_TRUE(fs::exists(s.path("fap.ps")));
  ASSERT_TRUE(fs::exists(s.path("fap.emf")));
  // Readers of the two formats take the files.
  if (std::system("command -v gs >/dev/null 2>&1") == 0) {
    const std::string png = s.path("fap_ps.png");
    const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r30 -dDEVICEWIDTHPOINTS=842 "
                           "-dDEVICEHEIGHTPOINTS=596 -dFIXEDMEDIA -sOutputFile=" + shell_quoted(png) + " " +
                           shell_quoted(s.path("fap.ps")) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(gs.c_str()), 0);
    EXPECT_GT(fs::file_size(png), 1000u);
  }
  if (std::system("command -v emf2svg-conv >/dev/null 2>&1") == 0) {
    const std::string svg = s.path("fap.svg");
    const std::string conv = "emf2svg-conv -i " + shell_quoted(s.path("fap.emf")) + " -o " + shell_quoted(svg) +
        " >/dev/null 2>&1";
    EXPECT_EQ(std::system(conv.c_str()), 0);
    EXPECT_NE(korv::test::read_file(svg).find("<svg"), std::string::npos);
  }
}

// The circles dialog: a circle switched on shows its slot's colour in its
// Color cell; the box beside it opens the colour choice, whose colour the
// circle is drawn in; a circle switched off is dropped and the others are
// renumbered, keeping their rows' colours (slot 2's (0, 128, 255) here).
TEST(RecipscopeSession, CirclesTakeTheColoursChosen) {
  Session s;
  const std::string script = "menu 40007\nfile " + s.path("fap.klf") +
                             "\nmenu 40012\n"
                             "cellcheck 1009 2 1 1\ncell 1009 3 1 2.0\ncellcheck 1009 5 1 1\ncolour 255 0 0\n"
                             "cellcheck 1009 2 2 1\ncell 1009 3 2 1.5\n"
                             "cellcheck 1009 2 3 1\ncell 1009 3 3 3.0\ncellcheck 1009 2 3 0\n"
                             "button 1\nmenu 40111\nmenu 40012\nbutton 2\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  const std::string red = "255", slot2 = std::to_string(0 + 256 * 128 + 65536 * 255);
  // While the dialog is open: the colour cells follow the switches and the
  // choice (slot 3's (255, 255, 0) shown, then none when switched off).
  for (const std::string& c : std::vector<std::string>{"grid 1 1009 cell-colours 4 1 text=-1 back=16711680\n",
                               "grid 1 1009 cell-colours 4 1 text=-1 back=255\n",
                               "grid 1 1009 cell-colours 4 2 text=-1 back=" + slot2 + "\n",
                               "grid 1 1009 cell-colours 4 3 text=-1 back=16776960\n",
                               "grid 1 1009 cell-colours 4 3 text=-1 back=-1\n"})
    EXPECT_TRUE(s.has(c)) << c;
  size_t red_outlines = 0, slot2_outlines = 0;
  for (const std::string& line : korv::test::split_lines(s.log)) {
    if (line.rfind("draw window 0 polygon", 0) != 0) continue;
    const size_t at = line.rfind(" outline colour=");
    if (at == std::string::npos) continue;
    const std::string colour = line.substr(at + 16);
    red_outlines += colour == red;
    slot2_outlines += colour == slot2;
  }
  EXPECT_GT(red_outlines, 0u);
  EXPECT_GT(slot2_outlines, 0u);
  // Shown again: the two circles in rows 1 and 2, the third gone.
  const size_t again = s.log.rfind("<< menu 40012");
  ASSERT_NE(again, std::string::npos);
  const std::string shown = s.log.substr(again, s.log.find("<< button 2", again) - again);
  EXPECT_NE(shown.find("row 1 \"\" \"1\" \"1\" \"2.0000\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("row 2 \"\" \"2\" \"1\" \"1.5000\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("row 3 \"\" \"3\" \"0\" \"\""), std::string::npos) << shown;
}

// View on User choice takes the zone axis as numbers, each by its integer
// part: "1.0 1.0 0.0" is the zone [1 1 0], as "1 1 0 5" and "1.2.3 1 0" (1.23)
// are; two numbers change nothing, nor do words with a sign "+" or a hex
// prefix, which are no numbers.
TEST(RecipscopeSession, ZoneAxisTakesNumbersByTheirIntegerParts) {
  const std::pair<const char*, bool> cases[] = {
      {"1.0 1.0 0.0", true}, {"1 1 0 5", true},   {"1.2.3 1 0", true}, {"1 1", false},
      {"+1 +1 0", false},    {"0x1 1 0", false}, {"1e+0 1 0", false}};
  for (const auto& [typed, taken] : cases) {
    SCOPED_TRACE(typed);
    Session s;
    const std::string script = "menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40103\nset 1034 " + typed +
                               "\nbutton 1\nmenu 40113\n";
    ASSERT_EQ(s.run(script), 0) << s.out;
    EXPECT_EQ(s.has("\"View [uvw]= 1   1   0\""), taken) << s.log.substr(s.log.size() > 3000 ? s.log.size() - 3000 : 0);
  }
}

// The 3-D view's frame drawn after a script line: its point discs (their
// bounds, sorted) and the end of cell 1's a* axis (blue) in pixels.
struct Space_Frame {
  std::vector<std::string> discs;
  int a_x = -1, a_y = -1;
};
Space_Frame frame_after(const std::string& log, const std::string& step) {
  Space_Frame f;
  const size_t at = log.find("<< " + step + "\n");
  if (at == std::string::npos) return f;
  const size_t end = log.find("\n<< ", at + 3);
  for (const std::string& line : korv::test::split_lines(log.substr(at, end - at))) {
    // the view's bitmap, made anew each time the view is shown
    int bitmap = 0, x0, y0, x1, y1;
    char what[16] = "";
    if (std::sscanf(line.c_str(), "draw bitmap %d %15s", &bitmap, what) != 2) continue;
    if (std::string(what) == "clear") f = Space_Frame{};
    if (std::string(what) == "polygon" && line.find(" solid ") != std::string::npos)
      f.discs.push_back(line.substr(line.find("bounds"), line.find(" checksum") - line.find("bounds")));
    if (line.find(" colour=16711680 ") != std::string::npos &&
        std::sscanf(line.c_str(), "draw bitmap %*d line %d,%d %d,%d", &x0, &y0, &x1, &y1) == 4)
      f.a_x = x1, f.a_y = y1;
  }
  std::sort(f.discs.begin(), f.discs.end());
  return f;
}

// A drag across the whole width of the 3-D view (1024 pixels here) turns by
// 180 degrees about the vertical axis: the a* axis, along +x, comes back
// along -x.  The left button alone turns the points and the axes; with Ctrl
// only the drawn axes, the points stay; with Shift the points and not the
// drawn axes; the right button alone turns nothing.
TEST(RecipscopeSession, DragsTurnWhatTheirKeysSay) {
  struct Case {
    const char* drag;  // script lines
    const char* last;  // the last of them
    bool axes, points;
  } cases[] = {{"drag 0 300 1024 300", "drag 0 300 1024 300", true, true},
               {"drag ctrl 0 300 1024 300", "drag ctrl 0 300 1024 300", true, false},
               {"drag shift 0 300 1024 300", "drag shift 0 300 1024 300", false, true},
               {"down 3 0 300\nmove 1024 300\nup 3 1024 300", "move 1024 300", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drag);
    Session s;
    const std::string open = "file " + s.path("angles.klf");
    ASSERT_EQ(s.run("menu 40007\n" + open + "\n" + c.drag + "\nmenu 40113\n"), 0) << s.out;
    ASSERT_TRUE(s.has("bitmap 1 create 1024x")) << s.log.substr(0, 3000);
    const Space_Frame before = frame_after(s.log, open), after = frame_after(s.log, c.last);
    ASSERT_NE(s.log.find("<< " + std::string(c.last) + "\n"), std::string::npos) << s.log.substr(s.log.size() - 2000);
    ASSERT_FALSE(after.discs.empty());
    ASSERT_GT(before.discs.size(), 10u);
    ASSERT_GT(before.a_x, 512 + 50) << "a* starts along +x from the centre (512, 409)";
    if (c.axes) {
      EXPECT_NEAR(after.a_x, 2 * 512 - before.a_x, 1);
      EXPECT_NEAR(after.a_y, before.a_y, 1);
    } else {
      EXPECT_EQ(after.a_x, before.a_x);
    }
    EXPECT_EQ(after.discs != before.discs, c.points);
  }
}

// The zoom drags 10 % a move, down smaller and up larger, with no bound
// short of the float's: 160 moves down then 150 up leave the a* axis at
// 0.9^160 x 1.1^150 = 0.0778 of its length.
TEST(RecipscopeSession, ZoomDragsMultiplyWithoutBound) {
  Session s;
  const std::string open = "file " + s.path("angles.klf");
  std::string script = "menu 40007\n" + open + "\nmenu 40119\ndown 1 400 300\n";
  int y = 300;
  for (int i = 0; i < 160; ++i) script += "move 400 " + std::to_string(++y) + "\n";
  for (int i = 0; i < 150; ++i) script += "move 401 " + std::to_string(--y) + "\n";  // a line of its own
  const std::string last = "move 401 " + std::to_string(y);
  ASSERT_EQ(s.run(script + "up 1 401 " + std::to_string(y) + "\nmenu 40113\n"), 0) << s.out;
  const Space_Frame before = frame_after(s.log, open), after = frame_after(s.log, last);
  ASSERT_GT(before.a_x, 512 + 50) << s.log.substr(0, 3000);
  const double want = (before.a_x - 512) * std::pow(0.9, 160) * std::pow(1.1, 150);
  EXPECT_NEAR(after.a_x - 512, want, 1.5) << before.a_x;
}

// 3D Visualization and Open into the 3-D view choose the turning mode
// alone, whatever mode was chosen before: after the zoom mode, a drag of 20
// moves upwards turns the points about the screen's horizontal axis and
// leaves the a* axis (along it) as long as it was (1.1^20 = 6.7 times as
// long had the zoom gone on), with the turning button alone pressed.
TEST(RecipscopeSession, TheTurningModeComesAloneWithThe3DView) {
  const struct {
    const char* label;
    const char* job;
    std::string steps;  // after the job's Open
    std::string shown;  // the step that shows the 3-D view afresh
  } cases[] = {
      {"plane view and back", "fap.klf", "menu 40112\nmenu 40119\nmenu 40117\nmenu 40112\n", "menu 40112"},
      {"Open of a 3-D job", "ed.klf", "menu 40119\nmenu 40007\nfile @angles.klf\n", "file @angles.klf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    auto paths = [&](std::string t) {
      for (size_t at = t.find('@'); at != std::string::npos; at = t.find('@', at)) t.replace(at, 1, s.path("") );
      return t;
    };
    std::string drag = "down 1 400 300\n";
    std::string last;
    for (int y = 299; y >= 280; --y) drag += (last = "move 400 " + std::to_string(y)) + "\n";
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path(c.job) + "\n" + paths(c.steps) + drag + "up 1 400 280\nmenu 40113\n"), 0)
        << s.out;
    const Space_Frame before = frame_after(s.log, paths(c.shown)), after = frame_after(s.log, last);
    ASSERT_GT(before.a_x, 512 + 10) << s.log.substr(0, 3000);
    ASSERT_EQ(before.a_y, 409) << "a* along +x from the centre (512, 409)";
    EXPECT_NEAR(after.a_x, before.a_x, 1);
    EXPECT_NEAR(after.a_y, before.a_y, 1);
    EXPECT_NE(after.discs, before.discs) << "the points turn";
    const size_t at = s.log.rfind("<< " + paths(c.shown) + "\n");
    ASSERT_NE(at, std::string::npos);
    const std::string shown = s.log.substr(at, s.log.find("\n<< ", at + 3) - at);
    EXPECT_NE(shown.find("toolbar-button @0 40118 enabled checked\n"), std::string::npos) << shown.substr(0, 2000);
    for (const int other : {40116, 40120, 40119})
      EXPECT_NE(shown.find("toolbar-button @0 " + std::to_string(other) + " enabled unchecked\n"), std::string::npos)
          << other;
  }
}

// The first point disc drawn after each occurrence of a script line: the
// top-left corner of its bounds, or (-1, -1) when none is drawn.
std::vector<std::pair<int, int>> first_discs_after(const std::string& log, const std::string& step) {
  std::vector<std::pair<int, int>> found;
  for (size_t at = log.find("<< " + step + "\n"); at != std::string::npos; at = log.find("<< " + step + "\n", at + 3)) {
    const size_t end = log.find("\n<< ", at + 3);
    std::pair<int, int> first{-1, -1};
    for (const std::string& line : korv::test::split_lines(log.substr(at, end - at))) {
      // the view's bitmap is made anew on each 3D Visualization
      int bitmap = 0, x0, y0;
      char what[16] = "";
      if (std::sscanf(line.c_str(), "draw bitmap %d %15s", &bitmap, what) != 2) continue;
      if (std::string(what) == "clear") first = {-1, -1};
      if (first.first < 0 && std::string(what) == "polygon" && line.find(" solid ") != std::string::npos &&
          std::sscanf(line.c_str() + line.find("bounds"), "bounds %d,%d", &x0, &y0) == 2)
        first = {x0, y0};
    }
    found.push_back(first);
  }
  return found;
}

// A drag of (100, 50) pixels in the shift mode moves the picture by as much;
// leaving for the plane and coming back by 3D Visualization keeps it there,
// while Close and Open start it at the centre again.
TEST(RecipscopeSession, TheShiftOfThe3DViewOutlivesTheViewSwitchButNotClose) {
  Session s;
  const std::string open = "menu 40007\nfile " + s.path("fap.klf") + "\n";
  const std::string script = open + "menu 40112\nmenu 40120\ndown 1 500 400\nmove 600 450\nup 1 600 450\n" +
                             "menu 40117\nmenu 40112\nmenu 40010\n" + open + "menu 40112\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  const auto shown = first_discs_after(s.log, "menu 40112");
  const auto moved = first_discs_after(s.log, "move 600 450");
  ASSERT_EQ(shown.size(), 3u) << s.log.substr(0, 3000);
  ASSERT_EQ(moved.size(), 1u);
  const auto [x, y] = shown[0];
  ASSERT_GE(x, 0) << s.log.substr(0, 3000);
  const std::pair<int, int> shifted{x + 100, y + 50};
  EXPECT_EQ(moved[0], shifted);
  EXPECT_EQ(shown[1], shifted) << "3D Visualization again";
  EXPECT_EQ(shown[2], shown[0]) << "after Close and Open";
}

// The six nodes nearest the origin among the node centres given, as
// (length, angle in degrees) about it, in the order drawn where two dots
// share a node; the origin's own node left out.
std::vector<std::pair<double, double>> nearest_six(std::vector<std::pair<double, double>> nodes, double ox, double oy) {
  std::vector<std::pair<double, double>> polar;
  for (const auto& [x, y] : nodes) {
    const double d = std::hypot(x - ox, y - oy);
    const double a = std::atan2(y - oy, x - ox) * 180.0 / M_PI;
    const bool again = std::any_of(polar.begin(), polar.end(), [&](const auto& q) {
      // a dot drawn over a node (its angles compared across +-180 degrees)
      return std::fabs(q.first - d) < 2.0 && std::fabs(std::remainder(q.second - a, 360.0)) < 2.0;
    });
    if (d > 1.0 && !again) polar.push_back({d, a});
  }
  std::sort(polar.begin(), polar.end());
  std::vector<std::pair<double, double>> six;
  for (const auto& q : polar)
    if (!polar.empty() && q.first < 1.25 * polar.front().first) six.push_back(q);
  std::sort(six.begin(), six.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return six;
}

// Hexagonal a* = b* and gamma* = 60 degrees (gamma = 120): about the origin
// of fluorapatite's L = 0 plane the six nearest nodes lie at one length,
// 60 degrees apart, in the window (its dots' centres, to the pixel) and on
// the exported page, whose proportions (297 x 210 mm) differ from the
// window's.
TEST(RecipscopeSession, ExportedPlaneKeepsTheLatticeOfTheWindow) {
  Session s;
  ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40008\nmenu 40113\n"), 0) << s.out;
  auto expect_hexagonal = [](const std::vector<std::pair<double, double>>& six, double tolerance, const char* where) {
    ASSERT_EQ(six.size(), 6u) << where;
    double shortest = six[0].first, longest = six[0].first;
    for (const auto& q : six) shortest = std::min(shortest, q.first), longest = std::max(longest, q.first);
    EXPECT_LT(longest / shortest, 1.0 + tolerance) << where << ": " << shortest << " to " << longest;
    for (size_t i = 0; i < 6; ++i) {
      const double turn = i + 1 < 6 ? six[i + 1].second - six[i].second : six[0].second + 360.0 - six[i].second;
      EXPECT_NEAR(turn, 60.0, 60.0 * tolerance) << where << " node " << i;
    }
  };
  // The window: its filled dots and the blue plus at the origin.
  std::vector<std::pair<double, double>> dots;
  double ox = 0, oy = 0;
  int plus = 0;
  for (const std::string& line : korv::test::split_lines(s.log)) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(line.c_str(), "draw window 0 polygon n=%*d bounds %d,%d %d,%d", &x0, &y0, &x1, &y1) == 4 &&
        line.find(" solid ") != std::string::npos && x1 - x0 < 20)
      dots.push_back({0.5 * (x0 + x1), 0.5 * (y0 + y1)});
    if (std::sscanf(line.c_str(), "draw window 0 markers n=1 bounds %d,%d", &x0, &y0) == 2 &&
        line.find("shape=plus") != std::string::npos && line.find("colour=16711680") != std::string::npos) {
      ox = x0, oy = y0;
      ++plus;
    }
  }
  ASSERT_GE(plus, 1);
  expect_hexagonal(nearest_six(dots, ox, oy), 0.05, "window");
  // The page: its filled dots and its blue plus, in points.
  std::vector<std::pair<double, double>> page;
  std::vector<std::pair<double, double>> path, strokes;
  bool blue = false;
  for (const std::string& line : korv::test::split_lines(korv::test::read_file(s.path("fap.ps")))) {
    if (line.find(" setrgbcolor") != std::string::npos) blue = line == "0 0 1 setrgbcolor";
    double x = 0, y = 0;
    if (std::sscanf(line.c_str(), "newpath %lf %lf moveto", &x, &y) == 2) path = {{x, y}};
    else if (std::sscanf(line.c_str(), "%lf %lf lineto", &x, &y) == 2) path.push_back({x, y});
    if (line.find("fill") != std::string::npos && path.size() >= 6) {
      double cx = 0, cy = 0, x0 = 1e9, x1 = -1e9;
      for (const auto& [u, v] : path) cx += u / path.size(), cy += v / path.size(), x0 = std::min(x0, u), x1 = std::max(x1, u);
      if (x1 - x0 < 15) page.push_back({cx, cy});
    }
    if (line.find("stroke") != std::string::npos && blue && path.size() == 2)
      strokes.insert(strokes.end(), path.begin(), path.end());
  }
  ASSERT_GE(strokes.size(), 4u);
  double px = 0, py = 0;
  for (size_t i = 0; i < 4; ++i) px += 0.25 * strokes[i].first, py += 0.25 * strokes[i].second;
  expect_hexagonal(nearest_six(page, px, py), 0.005, "page");
}

// Measured points: the planes of ed.klf and the bisecting settings of
// angles.klf open in the 3-D view, and Determine Unit Cell finds their cells,
// also after the view was zoomed and turned (the view's zoom never scales
// the points).
TEST(RecipscopeSession, CellsFromPlanesAndAngles) {
  Session s;
  const std::string script = "menu 40007\nfile " + s.path("ed.klf") + "\nmenu 40027\n" +
                             "menu 40023\nbutton 1066 dialog 112\nbutton 1037 dialog 112\nmenu 40010\n" +
                             "menu 40007\nfile " + s.path("angles.klf") +
                             "\nmenu 40119\ndrag 400 300 400 150\nmenu 40118\ndrag 400 300 470 350\n"
                             "menu 40027\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  EXPECT_NE(s.out.find(" => List of processed Electron Diffraction reciprocal experimental planes"), std::string::npos);
  EXPECT_NE(s.out.find("  Reciprocal plane #  1  basis indices: ("), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("Orthorhombic"), std::string::npos);
  // Calculate Cell of the planes dialog fills its columns 5 and 6: the
  // basis indices and the zone axis of each plane.
  int filled5 = 0, filled6 = 0;
  for (const std::string& line : korv::test::split_lines(s.log)) {
    filled5 += line.find("grid") != std::string::npos && line.find(" cell 5 ") != std::string::npos &&
               line.find("= \"(") != std::string::npos;
    filled6 += line.find("grid") != std::string::npos && line.find(" cell 6 ") != std::string::npos &&
               line.find("= \"[") != std::string::npos;
  }
  EXPECT_EQ(filled5, 3) << s.log;
  EXPECT_EQ(filled6, 3);
  EXPECT_NE(s.out.find("Cubic"), std::string::npos);
  EXPECT_TRUE(s.has("status 0 part 2 \"      5.0000      5.0000      5.0000   90.00   90.00   90.00\""));
  EXPECT_TRUE(s.has("toolbar @0 slot 2 id=30103"));
}

// The release of the button ends a drag and turns nothing itself: a press
// and a release elsewhere, with no move between, leave the 3-D view as drawn.
TEST(RecipscopeSession, AReleaseAloneTurnsNothing) {
  Session s;
  ASSERT_EQ(s.run("menu 40007\nfile " + s.path("ed.klf") + "\ndown 1 400 300\nup 1 600 350\nmenu 40113\n"), 0) << s.out;
  const size_t up = s.log.find("<< up 1 600 350");
  ASSERT_NE(up, std::string::npos) << s.log;
  const std::string after = s.log.substr(up, s.log.find("<< menu 40113", up) - up);
  EXPECT_EQ(after.find("draw window 0"), std::string::npos) << after;
}

// Change d_min takes D_Max as typed, below D_Min too; a wavelength of 0 is
// refused and the dialog stays until a positive one is given.
TEST(RecipscopeSession, ResolutionDialogTakesDMaxAsTyped) {
  Session s;
  ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40021\nset 1040 1.5\nset 1065 1.0\nbutton 1\n"
                  "menu 40021\nset 1041 0\nbutton 1\nanswer ok\nset 1041 0.7\nbutton 1\nmenu 40113\n"),
            0)
      << s.out;
  EXPECT_EQ(s.count("The wavelength must be positive"), 1u) << s.log;
  // Two dialogs closed by OK; the second opened with the D_Max stored.
  EXPECT_EQ(s.count("close dialog"), 2u) << s.log;
  EXPECT_TRUE(s.has("1040=\"1.5000\" 1065=\"1.0000\" 1041=\"0.7\"")) << s.log;
}

// A session whose input ends while the circles dialog is open ends, the
// dialog left as by Cancel.
TEST(RecipscopeSession, InputEndingInTheCirclesDialogEndsTheProgram) {
  Session s;
  s.limits = "timeout -s KILL 30 env ";
  ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40012\ncellcheck 1009 2 1 0\n"), 0) << s.out;
  EXPECT_TRUE(s.has("<< cellcheck 1009 2 1 0")) << s.log;
}

// Change d_min takes each field as it reads: one that does not read keeps
// its value (the dialog opened again shows it), D_Max is never refused, and
// a refusal names the field that is its cause.
TEST(RecipscopeSession, ResolutionDialogTakesItsFieldsAsTheyRead) {
  struct Case {
    const char* sets;
    const char* refusal;  // nullptr: taken at once
    const char* reopened;
  };
  const Case cases[] = {
      {"set 1065 abc\n", nullptr, "1040=\"1.0000\" 1065=\"50.0000\" 1041=\"1.54050\""},
      {"set 1040 x1\nset 1065 2.5\n", nullptr, "1040=\"1.0000\" 1065=\"2.5000\" 1041=\"1.54050\""},
      {"set 1041 ?\nset 1040 1.25\n", nullptr, "1040=\"1.2500\" 1065=\"50.0000\" 1041=\"1.54050\""},
      {"set 1040 0\n", "D_Min must be a positive d-spacing", nullptr},
      {"set 1040 -2\nset 1041 0\n", "D_Min must be a positive d-spacing", nullptr},
      {"set 1041 -1\n", "The wavelength must be positive", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets);
    Session s;
    s.limits = "timeout -s KILL 30 env ";
    std::string script = "menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40021\n" + c.sets + "button 1\n";
    script += c.refusal ? "answer ok\nbutton 2\n" : "menu 40021\nbutton 2\n";
    ASSERT_EQ(s.run(script + "menu 40113\n"), 0) << s.out;
    EXPECT_EQ(s.count("title=\"Error Message\""), c.refusal ? 1u : 0u) << s.log;
    if (c.refusal) {
      EXPECT_TRUE(s.has(std::string("text=\"") + c.refusal + "\"")) << s.log;
    }
    if (c.reopened) {
      const size_t second = s.log.rfind("id=110");
      ASSERT_NE(second, std::string::npos);
      EXPECT_NE(s.log.find(c.reopened, second), std::string::npos) << s.log.substr(second);
    }
  }
}

// The cell and group dialogs: five numbers are refused with their message
// and the cell kept; six change it (status bar, plane redrawn; an edge too
// wide for its field shows as asterisks there); a symbol the
// symmetry module refuses keeps the group; a valid one replaces it.
TEST(RecipscopeSession, CellAndGroupDialogs) {
  Session s;
  const std::string script = "menu 40007\nfile " + s.path("fap.klf") +
                             "\nmenu 40019\nset 1042 9 9 7 90 90\nbutton 1\nanswer ok\n"
                             "menu 40019\nset 1042 9.5 9.5 7 90 90 120\nbutton 1\n"
                             "menu 40019\nset 1042 12345678 9.5 7 90 90 120\nbutton 1\nanswer ok\n"
                             "menu 40019\nset 1042 9.5 9.5 7 90 90 120\nbutton 1\n"
                             "menu 40020\nset 1039 Q 7 z\nbutton 1\nanswer ok\n"
                             "menu 40020\nset 1039 P 6/m\nbutton 1\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  EXPECT_TRUE(s.has("6 real numbers should be given for the cell parameters"));
  EXPECT_TRUE(s.has("status 0 part 2 \"      9.5000      9.5000      7.0000   90.00   90.00  120.00\""));
  // an edge too long for its twelve columns (F12.4) shows as asterisks, the
  // other fields in their places
  EXPECT_TRUE(s.has("status 0 part 2 \"************      9.5000      7.0000   90.00   90.00  120.00\"")) << s.log;
  EXPECT_EQ(s.count("status 0 part 4 \"P 63/m\""), 2u) << s.log;  // open and the refused group
  EXPECT_TRUE(s.has("status 0 part 4 \"P 6/m\""));
}

// The dynamic cell of a cubic job: the a slider at 20 (of a divisor of 100)
// makes a = b = c = 6 from 5, the b and c sliders follow; a "Fine" box makes
// its range 10 %.
TEST(RecipscopeSession, CubicDynamicCellCouplesBAndC) {
  Session s;
  korv::test::write_file(s.path("cube.klf"),
                         "CELL 5 5 5 90 90 90\nSPGR P m -3 m\nWAVE 0.7\nD_MIN 1.2\nDIFGEOM 0\nANGFIL angles.ang\n");
  const std::string script = "menu 40007\nfile " + s.path("cube.klf") +
                             "\nmenu 40024\ntrack 1057 20\ncheck 1507 1\nbutton 2 dialog 115\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  EXPECT_TRUE(s.has("status 0 part 2 \"      6.0000      6.0000      6.0000   90.00   90.00   90.00\"")) << s.log;
  EXPECT_TRUE(s.has("dialog-field 1 1052 = \"6.0000\""));
  EXPECT_TRUE(s.has("dialog-field 1 1053 = \"6.0000\""));
  EXPECT_TRUE(s.has("dialog-field 1 1058 = 20"));
  EXPECT_TRUE(s.has("dialog-field 1 1059 = 20"));
  EXPECT_TRUE(s.has("\"-10%\""));
}

// A "Fine" box acts on a change only: with a ticked, the a slider at 10
// (of 1000) gives a = 6 (1 + 10/1000) = 6.06; the focus coming back into the
// box, still ticked, leaves the slider at 10 and the reference at 6 (a was
// measured from 6.06 again and the slider put back to 0); unticking it
// takes a = 6.06 as the new reference.
TEST(RecipscopeSession, FineBoxesActOnAChangeOnly) {
  Session s;
  korv::test::write_file(s.path("cube.klf"),
                         "CELL 5 5 5 90 90 90\nSPGR P m -3 m\nWAVE 0.7\nD_MIN 1.2\nDIFGEOM 0\nANGFIL angles.ang\n");
  const std::string script = "menu 40007\nfile " + s.path("cube.klf") +
                             "\nmenu 40024\ntrack 1057 20\ncheck 1507 1\ntrack 1057 10\ncheck 1507 1\n"
                             "track 1057 20\ncheck 1507 0\nbutton 2 dialog 115\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  // 6 (1 + 20/1000) = 6.12 when the reference stayed 6; 6.06 (1 + 20/1000)
  // = 6.1812 had it moved.
  EXPECT_TRUE(s.has("status 0 part 2 \"      6.1200      6.1200      6.1200   90.00   90.00   90.00\"")) << s.log;
  EXPECT_FALSE(s.has("6.1812"));
  const size_t back = s.log.find("<< check 1507 1", s.log.find("<< track 1057 10"));
  ASSERT_NE(back, std::string::npos);
  EXPECT_EQ(s.log.find("dialog-field 1 1057 = 0", back), s.log.find("dialog-field 1 1057 = 0", s.log.find("<< check 1507 0")))
      << "the slider is put back to 0 only when the box is unticked";
}

// The box limits of the 3-D view: points outside are kept but not drawn;
// the default values give +-1/D_Min again.  The cells settings dialog sets
// the ranges of the net.
TEST(RecipscopeSession, BoxLimitsAndCellNets) {
  Session s;
  const std::string script = "menu 40007\nfile " + s.path("angles.klf") +
                             "\nmenu 40025\ncell 1063 2 1 0.0\nbutton 1\n"
                             "menu 40025\ncheck 1064 1\nbutton 1\n"
                             "menu 40109\ncell 1046 1 2 2\ncell 1046 2 2 2\nbutton 1037 dialog 106\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  // Discs and lines drawn into the 3-D bitmap after each script line.
  std::vector<int> discs, lines;
  for (const std::string& line : korv::test::split_lines(s.log)) {
    if (line.rfind("<< ", 0) == 0) {
      discs.push_back(0);
      lines.push_back(0);
    } else if (!discs.empty() && line.rfind("draw bitmap", 0) == 0) {
      discs.back() += line.find(" polygon ") != std::string::npos;
      lines.back() += line.find(" line ") != std::string::npos;
    }
  }
  ASSERT_EQ(discs.size(), 13u);  // one a script line
  EXPECT_EQ(discs[1], 304);                 // opened: every point inside +-1/1.2
  EXPECT_GT(discs[4], 100);                 // x above 0 cut off
  EXPECT_LT(discs[4], 250);
  EXPECT_EQ(discs[7], 304);                 // the defaults again
  EXPECT_EQ(lines[8], 3 + 12);              // the axes and the net of one cell
  EXPECT_EQ(lines[10], 3 + 6 + 6 + 9);      // ranges 0..2 along a* and b*
  // The ranges grid: a label for each cell's pair of rows, Min and Max.
  const size_t shown = s.log.find("<< menu 40109");
  ASSERT_NE(shown, std::string::npos);
  const std::string dialog = s.log.substr(shown, s.log.find("<< cell 1046", shown) - shown);
  for (const char* label : {"\"Cell-1 (range)\"", "\"Cell-2 (range)\"", "\"Cell-3 (range)\"", "row 1 \"Min\"",
                            "row 2 \"Max\"", "row 3 \"Min\"", "row 4 \"Max\"", "row 5 \"Min\"", "row 6 \"Max\""})
    EXPECT_NE(dialog.find(label), std::string::npos) << label << "\n" << dialog;
}

// Close leaves the ranges of the cell nets as typed: the next job's net
// runs over them (0..2 along a* and b*: 3 axes and 6 + 6 + 9 net lines).
TEST(RecipscopeSession, CellNetRangesOutliveClose) {
  Session s;
  const std::string job = "menu 40007\nfile " + s.path("angles.klf") + "\n";
  ASSERT_EQ(s.run(job + "menu 40109\ncell 1046 1 2 2\ncell 1046 2 2 2\nbutton 1037 dialog 106\nmenu 40010\n" + job +
                  "menu 40109\nbutton 1037 dialog 106\nmenu 40113\n"),
            0)
      << s.out;
  const size_t reopened = s.log.rfind("<< menu 40109");
  ASSERT_NE(reopened, std::string::npos) << s.log;
  int lines = 0;
  for (const std::string& line : korv::test::split_lines(s.log.substr(reopened)))
    if (line.rfind("<< ", 0) == 0 && line != "<< menu 40109") break;
    else lines += line.rfind("draw bitmap", 0) == 0 && line.find(" line ") != std::string::npos;
  EXPECT_EQ(lines, 3 + 6 + 6 + 9) << s.log.substr(reopened);
}

// Change d_min and Setting Limits in XYZ cancelled over the 3-D view draw
// nothing: only their OK draws the view again.
TEST(RecipscopeSession, CancelledLimitDialogsDrawNothing) {
  for (const char* command : {"40021", "40025"}) {
    Session s;
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("angles.klf") + "\nmenu " + command + "\nbutton 2\nmenu 40113\n"), 0)
        << s.out;
    const size_t shown = s.log.find(std::string("<< menu ") + command);
    ASSERT_NE(shown, std::string::npos) << s.log;
    const std::string after = s.log.substr(shown, s.log.find("<< menu 40113", shown) - shown);
    EXPECT_NE(after.find("<< button 2"), std::string::npos) << after;
    EXPECT_EQ(after.find("draw bitmap"), std::string::npos) << command << "\n" << after.substr(0, 2000);
  }
}

// The main toolbar in its groups, Help and Exit each in its own.
TEST(RecipscopeSession, MainToolbarGroups) {
  Session s;
  ASSERT_EQ(s.run("menu 40113\n"), 0) << s.out;
  EXPECT_NE(s.log.find("toolbar @0 slot 1 id=30101 size=24 [40007 40010:disabled | 40115 | 40107:disabled | 40117 40112 | "
                       "40108 | 40113]"),
            std::string::npos)
      << s.log.substr(0, 3000);
}

// The cell ranges typed in the unit-cells dialog stay over an Open of the
// job again and over 3D Visualization: only the turn, zoom and shift
// start afresh.
TEST(RecipscopeSession, CellRangesStayOverOpenAnd3DVisualization) {
  Session s;
  const std::string script = "menu 40007\nfile " + s.path("angles.klf") +
                             "\nmenu 40109\ncell 1046 1 2 3\ncell 1046 2 2 2\nbutton 1037 dialog 106\n"
                             "menu 40007\nfile " + s.path("angles.klf") +
                             "\nmenu 40112\nmenu 40109\nmenu 40109\nmenu 40113\n";  // the net stays on: off, on
  ASSERT_EQ(s.run(script), 0) << s.out;
  const size_t again = s.log.rfind("<< menu 40109");
  ASSERT_NE(again, std::string::npos) << s.log;
  const std::string dialog = s.log.substr(again, s.log.find("<< menu 40113", again) - again);
  EXPECT_NE(dialog.find("row 2 \"Max\" \"3\" \"2\" \"1\""), std::string::npos) << dialog;
}

// The local map: observed points around (1 0 0) of a cubic job, a left
// click on that node and a right click open the child window titled with it
// and draw its contours; a press in the map draws nothing, a drag in it
// draws the surface.
TEST(RecipscopeSession, LocalMapOfANode) {
  Session s;
  std::string obs;
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j) {
      const float x = 0.1f * float(i), y = 0.1f * float(j);
      obs += std::to_string(1 + x) + " " + std::to_string(y) + " 0.01 " +
             std::to_string(1000.0 * std::exp(-(x * x + y * y) / 0.02)) + "\n";
    }
  obs += "1.2 0.0 0.2 500\n";  // 0.2 across the plane: left out
  korv::test::write_file(s.path("near.obs"), obs);
  korv::test::write_file(s.path("cube.klf"), "CELL 5 5 5 90 90 90\nSPGR P m -3 m\nD_MIN 1.0\nREFFIL near.obs\n");
  // One node step (0.2 1/A) is 0.2 x 0.9 x 819 / 2 = 74 pixels right of the
  // centre (512, 409) of the window's client area of 1024 x 819.
  const std::string script = "menu 40007\nfile " + s.path("cube.klf") +
                             "\nmove 586 409\ndown 1 586 409\nup 1 586 409\ndown 3 586 409\nup 3 586 409\n"
                             "down 1 200 200 @1\nmove 220 180 @1\nup 1 220 180 @1\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  EXPECT_TRUE(s.has("status 0 part 6 \"1  0  0\"")) << s.log;
  EXPECT_TRUE(s.has("\"HKL 1  0  0\"")) << s.log;
  int contour = 0, surface = 0;
  bool after_press = false;
  std::map<int, int> facets;  // the surface's solid facets by colour
  int drawn_at_press = 0;
  bool at_press = false;
  for (const std::string& line : korv::test::split_lines(s.log)) {
    if (line.rfind("<< down 1 200 200 @1", 0) == 0) at_press = true;
    if (line.rfind("<< move 220 180 @1", 0) == 0) at_press = false, after_press = true;
    if (line.rfind("draw window 1 ", 0) != 0) continue;
    drawn_at_press += at_press;
    (after_press ? surface : contour) += 1;
    const size_t solid = line.find(" solid colour=");
    if (after_press && line.find(" polygon ") != std::string::npos && solid != std::string::npos)
      ++facets[std::atoi(line.c_str() + solid + 14)];
  }
  EXPECT_GT(contour, 20);
  EXPECT_EQ(drawn_at_press, 0);
  EXPECT_GT(surface, 100);
  // The surface in seven solid bands: red, yellow, green, blue, cyan,
  // magenta and white, each of them met by the peak's slopes, no other.
  const int bands[] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0xFFFFFF};  // 0xBBGGRR
  for (int b : bands) EXPECT_GT(facets[b], 0) << std::hex << b;
  EXPECT_EQ(facets.size(), 7u);
  // The lowest band, red, holds the flat ground about the peak.
  EXPECT_GT(facets[0x0000FF], 1000);
}

// A right click maps the node of the last left click, in the plane or in
// the map's window; a left click that picks no node (halfway between two)
// leaves the origin's node, as does no left click at all, and a left click
// in the map's window picks anew in the map's units (0 to 1: the origin's
// node).  No observed point about it: the window still opens.
TEST(RecipscopeSession, RightClickMapsTheNodeClickedOrTheOrigin) {
  const std::string node = "down 1 586 409\nup 1 586 409\ndown 3 586 409\nup 3 586 409\n";
  const std::pair<std::string, const char*> cases[] = {
      {"down 3 586 409\nup 3 586 409\n", "\"HKL 0  0  0\""},
      {"down 1 586 409\nup 1 586 409\ndown 1 549 409\nup 1 549 409\ndown 3 586 409\nup 3 586 409\n",
       "\"HKL 0  0  0\""},
      {"down 1 586 409\nup 1 586 409\ndown 3 512 409\nup 3 512 409\n", "\"HKL 1  0  0\""},
      {node + "down 1 200 200 @1\nup 1 200 200 @1\ndown 3 586 409\nup 3 586 409\n", "title 1 \"HKL 0  0  0\""},
      {node + "down 1 200 200 @1\nup 1 200 200 @1\ndown 3 200 200 @1\nup 3 200 200 @1\n",
       "title 1 \"HKL 0  0  0\""},
      {node + "down 1 586 409\nup 1 586 409\ndown 3 200 200 @1\nup 3 200 200 @1\n", "title 1 \"HKL 1  0  0\""}};
  for (const auto& [clicks, title] : cases) {
    SCOPED_TRACE(clicks);
    Session s;
    korv::test::write_file(s.path("cube.klf"), "CELL 5 5 5 90 90 90\nSPGR P m -3 m\nD_MIN 1.0\n");
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("cube.klf") + "\n" + clicks + "menu 40113\n"), 0) << s.out;
    // The map shown by the last right click.
    const size_t last = s.log.rfind("<< down 3 ");
    ASSERT_NE(last, std::string::npos);
    const std::string after = s.log.substr(last, s.log.find("<< up 3", last) - last);
    EXPECT_NE(after.find(title), std::string::npos) << after;
    EXPECT_NE(after.find("draw window 1 "), std::string::npos) << after;
    EXPECT_EQ(s.count("open child 1 \"HKL"), 1u);
  }
}

// The last working directory goes to $HOME/.pvs/lumo.set and is read back
// by the next run, also for a path of 200 characters.
TEST(RecipscopeSession, SettingsRoundTripWithALongPath) {
  Session s;
  fs::path deep = s.dir.path;
  while (deep.string().size() < 200) deep /= "a_rather_long_folder_name";
  fs::create_directories(deep);
  fs::copy_file(s.path("fap.klf"), deep / "fap.klf");
  ASSERT_EQ(s.run("menu 40113\n", shell_quoted((deep / "fap.klf").string())), 0) << s.out;
  const std::string settings = korv::test::read_file(s.path(".pvs/lumo.set"));
  EXPECT_EQ(settings, "! Last Working Directory \n  LastDirectory = " + fs::canonical(deep).string() + "\n   \n");
  // A second run from elsewhere, without an argument, starts there again.
  ASSERT_EQ(s.run("menu 40113\n", "", "/"), 0) << s.out;
  EXPECT_EQ(korv::test::read_file(s.path(".pvs/lumo.set")), settings);
}

// On a full disk the settings file stays as it was, a box says why and
// the program ends with status 1.
TEST(RecipscopeSession, SettingsThatCannotBeWrittenAreKeptAndReported) {
  Session s;
  fs::create_directories(s.dir.path / ".pvs");
  const std::string old = "! Last Working Directory \n  LastDirectory = /an/older/folder\n   \n";
  korv::test::write_file(s.path(".pvs/lumo.set"), old);
  const int rc = s.run("menu 40113\n", "", "", "KORV_TEST_WRITE_FAULT=10");
  ASSERT_TRUE(WIFEXITED(rc)) << s.out;
  EXPECT_EQ(WEXITSTATUS(rc), 1) << s.out;
  EXPECT_EQ(korv::test::read_file(s.path(".pvs/lumo.set")), old);
  EXPECT_TRUE(s.has("The settings were not saved: cannot write " + s.path(".pvs/lumo.set"))) << s.log;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(s.dir.path / ".pvs")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // Killed while it writes them: the older settings are left whole.
  const int killed = s.run("menu 40113\n", "", "", "KORV_TEST_WRITE_FAULT=kill:10");
  ASSERT_TRUE(WIFEXITED(killed)) << s.out;
  EXPECT_EQ(WEXITSTATUS(killed), 128 + 9) << s.out;
  EXPECT_EQ(korv::test::read_file(s.path(".pvs/lumo.set")), old);
}

// The angle in degrees between the legend's two arrows: each the line drawn
// three lines before the text of its axis name.
double legend_angle(const std::string& log, const std::string& n1, const std::string& n2) {
  const std::vector<std::string> lines = korv::test::split_lines(log);
  auto shaft = [&](const std::string& name, int& dx, int& dy) {
    for (size_t i = lines.size(); i-- > 3;)
      if (lines[i].find(" text ") != std::string::npos && lines[i].find("\"" + name + "\"") != std::string::npos) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(lines[i - 3].c_str(), "draw window 0 line %d,%d %d,%d", &x1, &y1, &x2, &y2) != 4) return false;
        dx = x2 - x1;
        dy = y1 - y2;  // pixel rows run down
        return true;
      }
    return false;
  };
  int ax = 0, ay = 0, bx = 0, by = 0;
  if (!shaft(n1, ax, ay) || !shaft(n2, bx, by)) return -1.0;
  const double c = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
  return std::acos(c) * 180.0 / 3.14159265358979;
}

// The plane view down c* of a hexagonal and a cubic job: the legend's second
// arrow ends at (0.02 + 0.08 cos g, 0.02 + 0.08 sin g) of the window's unit
// square, so on the 1024 x 819 window its angle is atan(tan g x 819/1024):
// 54.2 degrees for g = 60, 90 for g = 90.  A job opens on I_Obs, also one of
// calculated intensities only (its spots then come with I_Calc, sized by
// them); the group dialog opens blank.
TEST(RecipscopeSession, OpensOnWhatTheJobHolds) {
  Session s;
  std::string cubic = korv::test::read_file(s.path("fap.klf"));
  const size_t cell = cubic.find("CELL"), group = cubic.find("SPGR");
  cubic.replace(group, cubic.find('\n', group) - group, "SPGR   P m -3 m");
  cubic.replace(cell, cubic.find('\n', cell) - cell, "CELL   9.0 9.0 9.0 90 90 90");
  korv::test::write_file(s.path("cubic.klf"), cubic);
  const struct {
    const char* file;
    double angle;
    const char* group;
  } jobs[] = {{"fap.klf", std::atan(std::sqrt(3.0) * 819.0 / 1024.0) * 180.0 / 3.14159265358979, "P 63/m"},
              {"cubic.klf", 90.0, "P m -3 m"}};
  for (const auto& j : jobs) {
    SCOPED_TRACE(j.file);
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path(j.file) + "\nmenu 40020\nbutton 2\nmenu 40113\n"), 0) << s.out;
    EXPECT_NEAR(legend_angle(s.log, "a*", "b*"), j.angle, 1.0) << s.log;
    EXPECT_TRUE(s.has("menu-item 0 40013 \"I_Obs\" enabled checkable checked"));
    EXPECT_FALSE(s.has("menu-item 0 40014 \"I_Calc\" enabled checkable checked"));
    EXPECT_TRUE(s.has("edit 1039 \"Space Group Symbol or number\" = \"\"")) << j.group;
    // The menu bar: File, View, Settings, Calculations, Help; the commands
    // of the toolbars have no menu.
    EXPECT_TRUE(s.has("popup \"&Help\""));
    EXPECT_FALSE(s.has("popup \"&Tools\""));
  }
  // The spots of fap.klf once I_Calc is chosen: sized from 18 steps of the
  // calculated intensity, so a few pixels for the weak ones and many for the
  // strongest.
  ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40014\nmenu 40113\n"), 0) << s.out;
  int smallest = 1 << 20, largest = 0;
  for (const std::string& line : korv::test::split_lines(s.log)) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (std::sscanf(line.c_str(), "draw window 0 polygon n=%*d bounds %d,%d %d,%d", &x1, &y1, &x2, &y2) != 4) continue;
    smallest = std::min(smallest, x2 - x1);
    largest = std::max(largest, x2 - x1);
  }
  EXPECT_LE(smallest, 3);
  EXPECT_GE(largest, 15);
}

// Determine Unit Cell shows its listing in a window: the planes of ed.klf
// (reciprocal lengths 1/4, 1/5 and 1/6) give the orthorhombic 4 x 5 x 6 cell.
// Job files that are no regular files, or whose first byte does not read,
// opened with Open: refused in a box naming the file (by its name in the
// folder the dialog went to) and why (it was "contains nothing"), the FIFO
// never opened (it hung the program).
TEST(RecipscopeSession, JobFilesThatDoNotReadAreRefusedWithTheirReason) {
  Session s;
  const korv::test::Unreadable_Inputs bad(s.dir.path, ".klf");
  for (const auto& c : bad.inputs) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path(c.name) + "\nanswer ok\nmenu 40113\n"), 0) << s.out;
    EXPECT_TRUE(s.has("text=\"The file " + c.name + " cannot be read: " + c.reason)) << s.log;
    EXPECT_FALSE(s.has("contains nothing")) << s.log;
  }
  EXPECT_FALSE(bad.fifo.opened());
}

// Both Open and Open a file in editor refuse a FIFO, a folder and an endless
// device in a box naming the file (the FIFO hung, the device ate memory);
// the run is bounded in time and memory.
TEST(RecipscopeSession, DialogFilesThatAreNoRegularFilesAreRefused) {
  Session s;
  // (AddressSanitizer reserves more address space than any such bound)
  s.limits = KORV_TEST_ADDRESS_SANITIZER ? "timeout -s KILL 30 env " : "ulimit -v 4000000; timeout -s KILL 30 env ";
  const korv::test::Unreadable_Inputs bad(s.dir.path, ".klf");
  fs::create_symlink("/dev/zero", s.dir.path / "endless.klf");
  const std::pair<std::string, std::string> cases[] = {{"pipe.klf", "a FIFO, not a regular file"},
                                                       {"folder.klf", "a folder, not a regular file"},
                                                       {"endless.klf", "a device, not a regular file"}};
  for (const int command : {40007, 40018}) {
    for (const auto& [name, reason] : cases) {
      SCOPED_TRACE(std::to_string(command) + " " + name);
      ASSERT_EQ(s.run("menu " + std::to_string(command) + "\nfile " + s.path(name) + "\nanswer ok\nmenu 40113\n"), 0)
          << s.out;
      // Open names the job file by its name in the folder it went to
      const std::string named = command == 40007 ? name : s.path(name);
      EXPECT_TRUE(s.has("text=\"The file " + named + " cannot be read: " + reason)) << s.log;
    }
  }
  EXPECT_FALSE(bad.fifo.opened());
}

TEST(RecipscopeSession, UnitCellSearchIsShownInAWindow) {
  Session s;
  ASSERT_EQ(s.run("menu 40007\nfile " + s.path("ed.klf") + "\nmenu 40027\nmenu 40113\n"), 0) << s.out;
  const size_t opened = s.log.find("open child 1 \"Determine Unit Cell\"");
  ASSERT_NE(opened, std::string::npos) << s.log;
  const size_t text = s.log.find("text 1 insert 1 ", opened);
  ASSERT_NE(text, std::string::npos);
  const std::string shown = s.log.substr(text, s.log.find('\n', text) - text);
  EXPECT_NE(shown.find("Orthorhombic"), std::string::npos) << shown;
  EXPECT_NE(shown.find("0.2500"), std::string::npos);
  EXPECT_TRUE(s.has("status 0 part 2 \"      4.0000      5.0000      6.0000   90.00   90.00   90.00\""));
}

// The exports and the print draw the plane view also while the 3-D view is
// shown, and the plane's commands draw it there too; Open and Close leave
// the export items and Edit input file as the menu has them (enabled).
TEST(RecipscopeSession, ExportsAndPlaneCommandsDrawThePlaneInThe3DView) {
  Session s;
  const std::string script = "menu 40007\nfile " + s.path("fap.klf") +
                             "\nmenu 40112\nmenu 40008\nmenu 40009\nmenu 40107\nanswer ok\nmenu 40104\n"
                             "menu 40010\nmenu 40113\n";
  ASSERT_EQ(s.run(script), 0) << s.out;
  const size_t space = s.log.find("<< menu 40112");
  ASSERT_NE(space, std::string::npos) << s.log;
  const std::string after = s.log.substr(space);
  for (const char* begin : {"hardcopy begin ps file=", "hardcopy begin emf file=", "hardcopy begin printer"}) {
    const size_t at = after.find(begin);
    ASSERT_NE(at, std::string::npos) << begin << after;
    // the plane's title, layer 0 down c*, on the page
    EXPECT_NE(after.find("\"L= 0\"", at), std::string::npos) << begin;
  }
  EXPECT_TRUE(fs::exists(s.path("fap.ps")));
  EXPECT_TRUE(fs::exists(s.path("fap.emf")));
  // Up direction in the 3-D view: the plane of layer 1 drawn
  const size_t up = after.find("<< menu 40104");
  ASSERT_NE(up, std::string::npos);
  EXPECT_NE(after.find("\"L= 1\"", up), std::string::npos) << after.substr(up, 2000);
  for (int c : {40008, 40009, 40115})
    EXPECT_EQ(s.log.find("menu-item 0 " + std::to_string(c) + " "), std::string::npos) << c;
}

// Print goes to the printer chosen in the print dialog, the page turned
// landscape after it whatever orientation was chosen there, at 12 dots a
// millimetre (A4 297 x 210 mm: 3564 x 2520; letter 279.4 x 215.9 mm:
// 3352.8 x 2590.8, rounded); a Cancel prints nothing.  No file is written.
TEST(RecipscopeSession, PrintGoesLandscapeToThePrinterChosen) {
  struct Case {
    const char* what;
    const char* answer;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"A4 chosen portrait", "printer lp1 210x297mm copies 2",
       {"print-dialog ", "hardcopy begin printer to \"lp1\" 297x210mm landscape",
        "print-page 3564x2520 as 297x210mm on 297x210mm landscape to printer \"lp1\" copies 2", " printed\n"},
       {"caption=\"Print Plot\"", "file-dialog"}},
      {"letter chosen landscape", "printer lp2 279.4x215.9mm",
       {"hardcopy begin printer to \"lp2\" 279.4x215.9mm landscape",
        "print-page 3353x2591 as 279.4x215.9mm on 279.4x215.9mm landscape to printer \"lp2\" copies 1"},
       {}},
      {"Cancel", "answer cancel", {"print-dialog "}, {"hardcopy begin", "print-page", "box "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\nmenu 40107\n" + c.answer + "\nmenu 40113\n"), 0)
        << s.out;
    const size_t print = s.log.find("<< menu 40107");
    ASSERT_NE(print, std::string::npos) << s.log;
    const std::string after = s.log.substr(print);
    for (const std::string& p : c.present) EXPECT_NE(after.find(p), std::string::npos) << p << "\n" << after.substr(0, 3000);
    for (const std::string& a : c.absent) EXPECT_EQ(after.find(a), std::string::npos) << a;
    // the plane, layer 0 down c*, is on the printed page
    if (std::string(c.answer) != "answer cancel") {
      EXPECT_NE(after.find("\"L= 0\"", after.find("hardcopy begin")), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(s.path("fap.ps")));
  }
}

// The exports write CODE.ps and CODE.emf beside the job; a job file whose
// own name is that export's (a KLF job saved as fap.ps or fap.emf) would be
// written over and lost, so the export is refused in a box naming it and
// the job file stays as it was.
TEST(RecipscopeSession, AnExportNamedLikeTheJobFileIsRefused) {
  const struct {
    const char* job;
    int command;
    const char* written;  // the export file, "" when refused
  } cases[] = {
      {"fap.klf", 40008, "fap.ps"},
      {"fap.klf", 40009, "fap.emf"},
      {"fap.ps", 40008, ""},
      {"fap.emf", 40009, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " " + std::to_string(c.command));
    Session s;
    const std::string job = korv::test::read_file(s.path("fap.klf"));
    if (std::string(c.job) != "fap.klf") korv::test::write_file(s.path(c.job), job);
    const bool refused = !*c.written;
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path(c.job) + "\nmenu " + std::to_string(c.command) + "\n" +
                    (refused ? "answer ok\n" : "") + "menu 40113\n"),
              0)
        << s.out << s.log;
    const std::string box = s.path(c.job) + " is named like the file read: refused, nothing written";
    EXPECT_EQ(s.has(box), refused) << s.log;
    EXPECT_EQ(s.has("script line"), false) << s.log;
    EXPECT_EQ(korv::test::read_file(s.path(c.job)), job);
    if (!refused) {
      EXPECT_TRUE(fs::exists(s.path(c.written)));
    }
  }
}

// Open starts in the working directory with "*.klf"; "Open a file in
// editor" starts at the file last chosen there, and a Cancel there edits
// that file again; a Cancel before any file was chosen edits nothing.
TEST(RecipscopeSession, FileDialogsStartAtTheFileChosenBefore) {
  Session s;
  ASSERT_EQ(s.run("menu 40018\nanswer cancel\nmenu 40007\nanswer cancel\nmenu 40018\nfile " + s.path("fap.klf") +
                  "\nclose @1\nmenu 40018\nanswer cancel\nclose @1\nmenu 40113\n"),
            0)
      << s.out;
  EXPECT_TRUE(s.has("start=\"" + s.path("*.klf") + "\"")) << s.log;
  const size_t opened = s.log.find("<< menu 40007");
  ASSERT_NE(opened, std::string::npos);
  EXPECT_EQ(s.log.substr(0, opened).find("Recipscope ASCII Editor"), std::string::npos) << s.log.substr(0, opened);
  const size_t second = s.log.rfind("<< menu 40018");
  ASSERT_NE(second, std::string::npos);
  const std::string after = s.log.substr(second);
  EXPECT_NE(after.find("start=\"" + s.path("fap.klf") + "\""), std::string::npos) << after;
  const size_t editor = after.find("Recipscope ASCII Editor");
  ASSERT_NE(editor, std::string::npos) << after;
  EXPECT_NE(after.find("TITLE  Fluorapatite", editor), std::string::npos) << after;  // the file chosen before
}

// Open takes the chosen file by its name in its folder, which becomes the
// working folder: a job in another folder than the program's reads the
// angle file it names beside it, Edit input KLF file shows it and the export
// goes beside it; a name of 200 characters is read whole.
TEST(RecipscopeSession, OpenReadsTheJobInItsOwnFolder) {
  const struct {
    const char* folder;
    std::string name;
  } cases[] = {{"jobs.d 2-\u00fc", "angles.klf"}, {"long", std::string(196, 'n') + ".klf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.size());
    Session s;
    const fs::path folder = s.dir.path / c.folder;
    fs::create_directory(folder);
    fs::copy_file(s.path("angles.klf"), folder / c.name);
    fs::copy_file(s.path("angles.ang"), folder / "angles.ang");
    fs::remove(s.path("angles.ang"));  // only the job's folder holds it
    ASSERT_EQ(s.run("menu 40007\nfile " + (folder / c.name).string() + "\nmenu 40115\nclose @1\nmenu 40008\nmenu 40113\n"),
              0)
        << s.out;
    EXPECT_FALSE(s.has("\nbox ")) << s.log;
    // the cubic cell of 5 A of the job, its points drawn in the 3-D view
    EXPECT_TRUE(s.has("status 0 part 2 \"      5.0000      5.0000      5.0000   90.00   90.00   90.00\"")) << s.log;
    EXPECT_TRUE(s.has("bitmap 1 create 1024x"));
    const size_t edit = s.log.find("<< menu 40115");
    ASSERT_NE(edit, std::string::npos);
    EXPECT_NE(s.log.find("TITLE  Bisecting settings of a cubic crystal", edit), std::string::npos) << s.log.substr(edit);
    EXPECT_TRUE(fs::exists(folder / (c.name.substr(0, c.name.size() - 4) + ".ps")));
  }
}

// The File menu's items read as written, the accelerator after the tab.
TEST(RecipscopeSession, FileMenuItemsReadAsWritten) {
  Session s;
  ASSERT_EQ(s.run("menu 40113\n"), 0) << s.out;
  for (const char* item : {"item 40007 \"Open\\tCtrl+O\"\n", "item 40010 \"Close\" disabled\n",
                           "item 40107 \"Print\" disabled\n", "item 40113 \"Exit\"\n",
                           "item 40115 \"Edit input KLF file\"\n", "item 40008 \"PostScript File\"\n",
                           "item 40009 \"Enhanced Windows Metafile\"\n", "item 40022 \"List Reflections\"\n"})
    EXPECT_TRUE(s.has(item)) << item << s.log.substr(0, 800);
}

// A highlighted menu item shows its help line in the last status part;
// an item without one leaves it blank; the toolbar buttons keep their tips.
TEST(RecipscopeSession, MenuItemsShowTheirHelpLines) {
  const struct {
    int command;
    const char* help;
    const char* tip;  // nullptr: no toolbar button
  } items[] = {
      {40113, "Exit of the Recipscope Program", "Exit of the Recipscope Program"},
      {40008, "Export current plot to PostScript File", nullptr},
      {40009, "Export current Plot to EMF file", nullptr},
      {40107, "Print current plot", "Print Plot"},
      {40012, "Set resolution circles", nullptr},
      {40007, "", "Open Data File"},
      {40010, "", "Close Data File"},
  };
  std::string script;
  for (const auto& i : items) script += "hover " + std::to_string(i.command) + "\n";
  Session s;
  ASSERT_EQ(s.run(script + "menu 40113\n"), 0) << s.out;
  for (const auto& i : items) {
    SCOPED_TRACE(i.command);
    const std::string hover = "<< hover " + std::to_string(i.command) + "\n";
    const size_t at = s.log.find(hover);
    ASSERT_NE(at, std::string::npos) << s.log;
    const std::string after = s.log.substr(at + hover.size(), s.log.find("<< ", at + hover.size()) - at - hover.size());
    EXPECT_NE(after.find(std::string("status 0 part 7 \"") + i.help + "\"\n"), std::string::npos) << after;
    if (i.tip) {
      EXPECT_NE(after.find("tip @0 " + std::to_string(i.command) + " \"" + i.tip + "\"\n"), std::string::npos) << after;
    }
  }
}

// Lines drawn into the 3-D bitmap at each script line, in script order.
std::vector<std::pair<std::string, int>> bitmap_lines_by_step(const std::string& log) {
  std::vector<std::pair<std::string, int>> steps;
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.rfind("<< ", 0) == 0)
      steps.emplace_back(line.substr(3), 0);
    else if (!steps.empty() && line.rfind("draw bitmap", 0) == 0 && line.find(" line ") != std::string::npos)
      ++steps.back().second;
  }
  return steps;
}

// View on User choice turns the reciprocal cell off, also for the 3-D view
// shown next: its three axes are drawn and not the twelve edges of the
// cell's parallelepiped, whether the zone dialog is cancelled or a zone
// is taken.
TEST(RecipscopeSession, ViewOnUserChoiceTurnsTheCellOff) {
  const std::pair<const char*, const char*> zone_cases[] = {{"cancelled", "button 2\n"},
                                                            {"zone 1 1 0", "set 1034 1 1 0\nbutton 1\n"}};
  for (const auto& [label, answer] : zone_cases) {
    SCOPED_TRACE(label);
    Session s;
    const std::string script = "menu 40007\nfile " + s.path("fap.klf") +
                               "\nmenu 40112\nmenu 40109\nbutton 1037 dialog 106\nmenu 40117\nmenu 40103\n" +
                               answer + "menu 40112\nmenu 40113\n";
    ASSERT_EQ(s.run(script), 0) << s.out;
    const auto steps = bitmap_lines_by_step(s.log);
    std::vector<int> in_3d;  // the lines of each menu 40112 and 40109
    for (const auto& [step, lines] : steps)
      if (step == "menu 40112" || step == "menu 40109") in_3d.push_back(lines);
    ASSERT_EQ(in_3d.size(), 3u) << s.log;
    EXPECT_EQ(in_3d[0], 3);       // the axes alone
    EXPECT_EQ(in_3d[1], 3 + 12);  // with the cell
    EXPECT_EQ(in_3d[2], 3) << "the cell is still drawn";
  }
}

// What each script step leaves: the enabled and checked state of every
// command (menu items and buttons, as last logged), the red lines of the
// plane (its cell net) and the discs drawn, and whether the zone dialog
// came up.
struct Step_State {
  std::string step;
  std::map<int, std::pair<bool, bool>> state;
  int red_lines = 0;
  std::vector<std::string> discs;
  bool zone_dialog = false;
};

std::vector<Step_State> states_by_step(const std::string& log) {
  std::vector<Step_State> steps;
  std::map<int, std::pair<bool, bool>> now;
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.rfind("<< ", 0) == 0) {
      steps.push_back({line.substr(3), now, 0, {}, false});
      continue;
    }
    if (line.rfind("toolbar @0 slot 2 id=", 0) == 0) {
      const size_t open = line.find('['), close = line.find(']');
      std::istringstream in(line.substr(open + 1, close - open - 1));
      for (std::string token; in >> token;)
        if (token != "|")
          now[std::stoi(token)] = {token.find(":disabled") == std::string::npos,
                                   token.find(":checked") != std::string::npos};
    } else if (line.rfind("toolbar-button @0 ", 0) == 0 || line.rfind("menu-item 0 ", 0) == 0) {
      const int command = std::stoi(line.substr(line[0] == 't' ? 18 : 12));
      now[command] = {line.find(" enabled") != std::string::npos,
                      line.size() >= 8 && line.compare(line.size() - 8, 8, " checked") == 0};
    } else if (!steps.empty() && line.rfind("draw window 0 line ", 0) == 0 &&
               line.find("colour=255") != std::string::npos) {
      ++steps.back().red_lines;
    } else if (!steps.empty() && line.rfind("draw window 0 polygon", 0) == 0) {
      steps.back().discs.push_back(line);
    } else if (!steps.empty() && line.rfind("dialog ", 0) == 0 && line.find(" id=105 ") != std::string::npos) {
      steps.back().zone_dialog = true;
    }
    if (!steps.empty()) steps.back().state = now;
  }
  return steps;
}

// A command keeps one state, on its menu item and its buttons, whatever
// toolbar is put in: the net switched on stays checked over the 3-D view
// and over a second Open, and one press takes it off; a zone view keeps
// its item checked and Up, Down and the net disabled over the 3-D view,
// and its item pressed again goes back to c*.  Up, Down and the net stay
// disabled after a zone view, over Open, Close and a job shown in 3-D,
// until a view along an axis is chosen; Close leaves the net off, and
// Open draws the observed intensities with I_Obs alone checked.  Each
// case: the state after the last step before PRESS, then after PRESS.
TEST(RecipscopeSession, CommandsKeepTheirStateOverToolbarSwaps) {
  using S = std::map<int, std::pair<bool, bool>>;  // command: enabled, checked
  const std::pair<bool, bool> on{true, true}, off{true, false}, disabled{false, false};
  const struct {
    const char* label;
    std::string steps, press;
    S before, after;
    int net_before, net_after;  // -1 not looked at, 0 no net, 1 a net drawn
    bool same_discs;            // PRESS draws the discs as the step before did
  } cases[] = {
      {"net over the 3-D view and back", "menu 40109\nmenu 40112\nmenu 40117\n", "menu 40109",
       {{40109, on}}, {{40109, off}}, 1, 0, false},
      {"net over a second Open", "menu 40109\nmenu 40007\nfile @fap.klf\n", "menu 40109",
       {{40109, on}}, {{40109, off}}, 1, 0, false},
      {"zone view over the 3-D view and back", "menu 40103\nset 1034 1 1 0\nbutton 1\nmenu 40112\nmenu 40117\n",
       "menu 40103", {{40103, on}, {40102, off}, {40104, disabled}, {40110, disabled}, {40109, disabled}},
       {{40103, off}, {40102, on}, {40104, off}, {40110, off}, {40109, off}}, -1, -1, false},
      {"zone view, then the 3-D view", "menu 40103\nset 1034 1 1 0\nbutton 1\n", "menu 40112",
       {{40109, disabled}}, {{40109, disabled}, {40105, on}}, -1, -1, false},
      {"Open from a zone view, then b*", "menu 40103\nset 1034 1 1 0\nbutton 1\nmenu 40007\nfile @fap.klf\n",
       "menu 40101", {{40103, off}, {40102, on}, {40104, disabled}, {40110, disabled}, {40109, disabled}},
       {{40101, on}, {40102, off}, {40104, off}, {40110, off}, {40109, off}}, -1, -1, false},
      {"Close from a zone view, then Open and a*",
       "menu 40103\nset 1034 1 1 0\nbutton 1\nmenu 40010\nmenu 40007\nfile @fap.klf\n", "menu 40114",
       {{40102, on}, {40104, disabled}, {40110, disabled}, {40109, disabled}},
       {{40114, on}, {40104, off}, {40110, off}, {40109, off}}, -1, -1, false},
      {"a 3-D job after a zone view", "menu 40103\nset 1034 1 1 0\nbutton 1\nmenu 40007\nfile @ed.klf\n",
       "menu 40119", {{40109, disabled}, {40118, on}}, {{40109, disabled}, {40119, on}}, -1, -1, false},
      {"Close between", "menu 40109\nmenu 40010\nmenu 40007\nfile @fap.klf\n", "menu 40109", {{40109, off}},
       {{40109, on}}, 0, 1, false},
      {"Open after I_Calc", "menu 40014\nmenu 40007\nfile @fap.klf\n", "menu 40013",
       {{40013, on}, {40014, off}, {40017, off}}, {{40013, on}, {40014, off}, {40017, off}}, -1, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    std::string steps = c.steps;
    for (size_t at = steps.find('@'); at != std::string::npos; at = steps.find('@', at)) steps.replace(at, 1, s.path(""));
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\n" + steps + c.press + "\nmenu 40113\n"), 0) << s.out;
    const std::vector<Step_State> states = states_by_step(s.log);
    size_t pressed = states.size();
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].step == c.press) pressed = i;
    ASSERT_TRUE(pressed < states.size() && pressed > 0) << s.log.substr(0, 3000);
    const Step_State &before = states[pressed - 1], &after = states[pressed];
    for (const auto& [command, want] : c.before) {
      ASSERT_TRUE(before.state.count(command)) << command;
      EXPECT_EQ(before.state.at(command), want) << command << " before " << c.press;
    }
    for (const auto& [command, want] : c.after) {
      ASSERT_TRUE(after.state.count(command)) << command;
      EXPECT_EQ(after.state.at(command), want) << command << " after " << c.press;
    }
    if (c.net_before >= 0) {
      EXPECT_EQ(before.red_lines > 0, c.net_before == 1) << before.red_lines;
    }
    if (c.net_after >= 0) {
      EXPECT_EQ(after.red_lines > 0, c.net_after == 1) << after.red_lines;
    }
    EXPECT_FALSE(after.zone_dialog);
    if (c.same_discs) {
      EXPECT_FALSE(before.discs.empty());
      EXPECT_EQ(before.discs, after.discs) << "Open draws the observed intensities";
    }
  }
}

// The status bar after the unit-cells and space-group dialogs, OK or
// Cancel: the cell after the one, the group after the other, and nothing on
// the title screen after Close.  The fluorapatite job has a = 9.3717,
// c = 6.8859 and P 63/m.
TEST(RecipscopeSession, CellAndGroupDialogsWriteTheirOwnStatusItem) {
  const std::string cell = "status 0 part 2 \"      9.3717      9.3717      6.8859   90.00   90.00  120.00\"";
  const std::string group = "status 0 part 4 \"P 63/m\"";
  const struct {
    const char* label;
    std::string steps;
    bool cell_written, group_written;
  } cases[] = {
      {"cells cancelled", "menu 40019\nbutton 2\n", true, false},
      {"cells taken", "menu 40019\nbutton 1\n", true, false},
      {"group cancelled", "menu 40020\nbutton 2\n", false, true},
      {"group taken", "menu 40020\nbutton 1\n", false, true},
      {"cells after Close", "menu 40010\nmenu 40019\nbutton 2\n", false, false},
      {"group after Close", "menu 40010\nmenu 40020\nbutton 2\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("fap.klf") + "\n" + c.steps + "menu 40113\n"), 0) << s.out;
    const size_t dialog = s.log.find(c.steps.find("40019") != std::string::npos ? "<< menu 40019" : "<< menu 40020");
    ASSERT_NE(dialog, std::string::npos) << s.log.substr(0, 3000);
    const std::string after = s.log.substr(dialog);
    EXPECT_EQ(after.find(cell) != std::string::npos, c.cell_written) << after.substr(0, 3000);
    EXPECT_EQ(after.find(group) != std::string::npos, c.group_written) << after.substr(0, 3000);
    if (c.steps.find("40010") != std::string::npos) {
      EXPECT_EQ(after.find("status 0 part 2 \""), std::string::npos);
      EXPECT_EQ(after.find("status 0 part 4 \""), std::string::npos);
    }
  }
}

// The polygons (the points) drawn into a 3-D bitmap during the script line
// STEP, the bitmap's number left out.
std::vector<std::string> points_drawn_at(const std::string& log, const std::string& step) {
  std::vector<std::string> points;
  bool in = false;
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.rfind("<< ", 0) == 0) in = line == "<< " + step;
    else if (in && line.rfind("draw bitmap ", 0) == 0 && line.find(" polygon ") != std::string::npos)
      points.push_back(line.substr(line.find(" polygon ")));
  }
  return points;
}

// Change ED-planes angles shows its dialog while the job with planes is
// open; after its Close, and over a 3-D job of diffractometer angles opened
// next, the command is disabled.  The dialog shown before the Close stays
// open: that job has no planes, so a box ticked in a row of it and an angle
// typed there leave the job's points as drawn.
TEST(RecipscopeSession, EDPlanesDialogShowsWithOrWithoutPlanes) {
  const struct {
    const char* label;
    bool close;
    const char* next;  // the job opened after the Close, or none
  } cases[] = {{"job with planes open", false, nullptr},
               {"job with planes closed", true, nullptr},
               {"job of angles opened after it", true, "angles.klf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    const std::string script = "menu 40007\nfile " + s.path("ed.klf") + "\nmenu 40023\n" +
                               (c.close ? "menu 40010\n" : "") +
                               (c.next ? "menu 40007\nfile " + s.path(c.next) + "\n" : "");
    const std::string tick = c.next ? "cellcheck 1043 3 1 1\ncell 1043 4 1 45.00\n" : "";
    const std::string again = c.close ? "expect-refused\nmenu 40023\n" : "";
    ASSERT_EQ(s.run(script + tick + again + "button 1037 dialog 112\nmenu 40113\n"), 0) << s.out;
    const size_t asked = s.log.find("<< menu 40023");
    ASSERT_NE(asked, std::string::npos) << s.log;
    EXPECT_NE(s.log.find("id=112 caption=\"Angles between ED reciprocal planes\"", asked), std::string::npos)
        << s.log.substr(asked);
    EXPECT_EQ(s.has("<< menu 40023 (refused: menu item 40023 \"Change ED-planes angles\" disabled) expected"), c.close);
    if (!c.next) continue;
    const auto opened = points_drawn_at(s.log, "file " + s.path(c.next));
    const auto after_tick = points_drawn_at(s.log, "cell 1043 4 1 45.00");
    ASSERT_FALSE(opened.empty()) << s.log;
    EXPECT_EQ(after_tick, opened) << "the points of the angles job were replaced";
  }
}

// An Open cancelled in its file dialog leaves the job on screen whole: the
// planes dialog still lists the three nets of ed.eld, each with its two
// basis lengths and its tilt as that file gives them (1/6 = 0.1667).
TEST(RecipscopeSession, CancelledOpenKeepsThePlanesOfTheJob) {
  const struct {
    const char* label;
    const char* before;  // the steps between opening ed.klf and the planes dialog
  } cases[] = {{"no second Open", ""},
               {"Open cancelled", "menu 40007\nanswer cancel\n"},
               {"Open cancelled twice", "menu 40007\nanswer cancel\nmenu 40007\nanswer cancel\n"}};
  const char* planes[] = {"\" [001] zone\" \"  0.2500  0.2000   90.00\" \"1\" \"0.00\"",
                          "\" [010] zone\" \"  0.2500  0.1667   90.00\" \"1\" \"90.00\"",
                          "\" [01-1] zone\" \"  0.2500  0.2603   90.00\" \"1\" \"39.81\""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("ed.klf") + "\n" + c.before +
                    "menu 40023\nbutton 1037 dialog 112\nmenu 40113\n"),
              0)
        << s.out;
    const size_t asked = s.log.find("<< menu 40023");
    ASSERT_NE(asked, std::string::npos) << s.log;
    const std::string shown = s.log.substr(asked, s.log.find("<< button 1037", asked) - asked);
    EXPECT_NE(shown.find("rows 3\n"), std::string::npos) << shown;
    for (const char* plane : planes) EXPECT_NE(shown.find(plane), std::string::npos) << plane << "\n" << shown;
    EXPECT_FALSE(s.has("refused")) << s.log;
  }
}

// A box ticked or cleared in the planes grid alone redraws the 3-D view from
// the planes left ticked.  The nets of ed.klf within 1/D_MIN = 1 per
// angstrom, the origin left out, counted by hand: [001] (a* 0.25, b* 0.2)
// 62 points, [010] (a* 0.25, c* 1/6) 70, [01-1] (a* 0.25, 0.2603417) 46;
// the three share the 8 points of the a* axis.  Clearing the first two in
// the grid leaves the 46 of [01-1], as "UnCheck all except plane #" 3 does;
// ticking [010] back gives 70 + 46 - 8.
TEST(RecipscopeSession, ATickInThePlanesGridRedrawsTheView) {
  const struct {
    const char* label;
    const char* steps;  // the changes in dialog 112
    const char* last;   // the script line of the last of them
    size_t points;      // the distinct points drawn by it
  } cases[] = {{"grid boxes cleared", "cellcheck 1043 3 1 0\ncellcheck 1043 3 2 0\n", "cellcheck 1043 3 2 0", 46},
               {"all except plane 3", "set 1049 3\ncheck 1048 1\n", "check 1048 1", 46},
               {"grid box ticked back", "cellcheck 1043 3 1 0\ncellcheck 1043 3 2 0\ncellcheck 1043 3 2 1\n",
                "cellcheck 1043 3 2 1", 70 + 46 - 8},
               // a cancelled Open keeps the planes at work, not only listed
               {"grid boxes cleared after a cancelled Open",
                "cellcheck 1043 3 1 0\ncellcheck 1043 3 2 0\n", "cellcheck 1043 3 2 0", 46}};
  const auto distinct = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  std::vector<std::vector<std::string>> drawn;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    const std::string open = "file " + s.path("ed.klf");
    const std::string cancelled =
        std::string(c.label).find("cancelled Open") != std::string::npos ? "menu 40007\nanswer cancel\n" : "";
    ASSERT_EQ(s.run("menu 40007\n" + open + "\n" + cancelled + "menu 40023\n" + c.steps +
                    "button 1037 dialog 112\nmenu 40113\n"),
              0)
        << s.out;
    // the three nets at opening: more spots than any part of them (some
    // fall on one another in the view)
    EXPECT_GT(distinct(points_drawn_at(s.log, open)).size(), c.points);
    drawn.push_back(distinct(points_drawn_at(s.log, c.last)));
    EXPECT_EQ(drawn.back().size(), c.points) << s.log;
  }
  EXPECT_EQ(drawn[0], drawn[1]);
}

// The lines drawn into a 3-D bitmap during the script line STEP.
std::vector<std::string> lines_drawn_at(const std::string& log, const std::string& step) {
  std::vector<std::string> lines;
  bool in = false;
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.rfind("<< ", 0) == 0) in = line == "<< " + step;
    else if (in && line.rfind("draw bitmap ", 0) == 0 && line.find(" line ") != std::string::npos)
      lines.push_back(line.substr(line.find(" line ")));
  }
  return lines;
}

// A box cleared alone in the cells settings grids acts at once.  The net of
// the one cell of ed.klf over its default range is the cell's parallelepiped:
// 12 edges.  Cleared in "Plotting Units Cells", the view is drawn again at
// once with 12 lines fewer; cleared in "Movement Selection", a drag turns the
// points but no longer the cell's axes and net, so their lines stay as drawn.
TEST(RecipscopeSession, ABoxClearedInTheCellsGridsActsAtOnce) {
  const struct {
    const char* label;
    const char* steps;  // after the dialog opens
    const char* before; // the script line drawn before the change
    const char* last;   // the script line compared with it
    bool moved;         // the cell's lines differ between the two
    int fewer;          // lines fewer at LAST than at BEFORE
  } cases[] = {{"shown cleared", "cellcheck 1035 1 1 0\n", "menu 40109", "cellcheck 1035 1 1 0", false, 12},
               {"moved kept", "drag 0 300 300 300\n", "menu 40109", "drag 0 300 300 300", true, 0},
               {"moved cleared", "cellcheck 1036 1 1 0\ndrag 0 300 300 300\n", "menu 40109",
                "drag 0 300 300 300", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    const std::string open = "file " + s.path("ed.klf");
    ASSERT_EQ(s.run("menu 40007\n" + open + "\nmenu 40109\n" + c.steps + "button 1037 dialog 106\nmenu 40113\n"), 0)
        << s.out;
    const auto before = lines_drawn_at(s.log, c.before), after = lines_drawn_at(s.log, c.last);
    ASSERT_GE(before.size(), 12u) << s.log;
    ASSERT_FALSE(after.empty()) << s.log;
    EXPECT_EQ(static_cast<int>(before.size()) - static_cast<int>(after.size()), c.fewer);
    if (c.fewer == 0) {
      EXPECT_EQ(after != before, c.moved);
    }
  }
}

// Edit input KLF file opens the editor window on the job's file, and with
// no job on a blank name: the editor starts empty.
TEST(RecipscopeSession, EditInputFileOpensTheEditorWithOrWithoutAJob) {
  const struct {
    const char* label;
    bool open_job;
    const char* text;  // a line of the file shown, or none
  } cases[] = {{"no job", false, nullptr}, {"fluorapatite", true, "TITLE  Fluorapatite"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    const std::string job = c.open_job ? "menu 40007\nfile " + s.path("fap.klf") + "\n" : "";
    ASSERT_EQ(s.run(job + "menu 40115\nclose @1\nmenu 40113\n"), 0) << s.out;
    const size_t asked = s.log.find("<< menu 40115");
    ASSERT_NE(asked, std::string::npos) << s.log;
    const std::string after = s.log.substr(asked, s.log.find("<< menu 40113", asked) - asked);
    EXPECT_NE(after.find("\"Recipscope ASCII Editor\""), std::string::npos) << after;
    if (c.text)
      EXPECT_NE(after.find(c.text), std::string::npos) << after;
    else
      EXPECT_NE(after.find("text 1 insert 1 \"\"\n"), std::string::npos) << after;
  }
}

// The close box (or Escape) of a modeless dialog closes it as its Close
// button does, and the program goes on: the next command is still taken.
TEST(RecipscopeSession, CloseBoxOfAModelessDialogClosesIt) {
  const struct {
    int dialog;
    const char* job;
    const char* open;  // the command that shows the dialog
  } cases[] = {{115, "ed.klf", "menu 40024"}, {112, "ed.klf", "menu 40023"}, {106, "angles.klf", "menu 40109"}};
  for (const auto& c : cases) {
    const std::string close = "close dialog " + std::to_string(c.dialog);
    SCOPED_TRACE(close);
    Session s;
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path(c.job) + "\n" + c.open + "\n" + close + "\nmenu 40010\nmenu 40113\n"), 0)
        << s.out;
    const size_t asked = s.log.find("<< " + close + "\n");
    ASSERT_NE(asked, std::string::npos) << s.log;
    const size_t next = s.log.find("<< ", asked + 3);
    ASSERT_NE(next, std::string::npos) << s.log;
    EXPECT_NE(s.log.substr(asked, next - asked).find("\nclose dialog "), std::string::npos) << s.log.substr(asked, 400);
    // The loop did not end: Close still blanked the cell of the status bar.
    EXPECT_NE(s.log.find("status 0 part 2 \"\"", next), std::string::npos) << s.log.substr(next, 400);
  }
}

// Each HKL index of the status bar takes five columns at most: wider, it
// is five asterisks.  A cell of 20000 x 2 x 2 A down c* with d_min 1 A: a*
// is 0.00005 1/A and 1/A is 0.9 x 819 / 2 = 368.55 pixels from the centre
// (512, 409), so x = 167 is near h = (167 - 512) / 368.55 / 0.00005 = -18720
// (six characters) and x = 857 near h = +18720 (five); one b* step (0.5 1/A)
// is 184 pixels up.
TEST(RecipscopeSession, StatusIndicesWiderThanFiveColumnsAreAsterisks) {
  const struct {
    int x, y;
    bool stars;    // h too wide for five columns
    int h_lo, h_hi, k;
  } cases[] = {{167, 409, true, 0, 0, 0}, {857, 409, false, 18000, 19500, 0}, {512, 225, false, -400, 400, 1}};
  Session s;
  korv::test::write_file(s.path("long.klf"), "CELL 20000 2 2 90 90 90\nSPGR P 1\nD_MIN 1.0\n");
  std::string script = "menu 40007\nfile " + s.path("long.klf") + "\n";
  for (const auto& c : cases) script += "move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
  ASSERT_EQ(s.run(script + "menu 40113\n"), 0) << s.out;
  for (const auto& c : cases) {
    const std::string move = "<< move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
    SCOPED_TRACE(move);
    const size_t at = s.log.find(move);
    ASSERT_NE(at, std::string::npos) << s.log;
    const std::string head = "status 0 part 6 \"";
    const size_t shown = s.log.find(head, at);
    ASSERT_NE(shown, std::string::npos);
    const size_t from = shown + head.size();
    const std::string text = s.log.substr(from, s.log.find('"', from) - from);
    if (c.stars) {
      EXPECT_EQ(text, "*****  0  0");
      continue;
    }
    // Left-adjusted, trimmed and joined by two blanks.
    int h = 0, k = 0, l = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d", &h, &k, &l), 3) << text;
    EXPECT_EQ(text, std::to_string(h) + "  " + std::to_string(k) + "  " + std::to_string(l));
    EXPECT_GE(h, c.h_lo);
    EXPECT_LE(h, c.h_hi);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(l, 0);
  }
}

// Change ED-planes angles is enabled only while a job with planes is open:
// not on the title screen after Close, nor for a job of measured angles
// opened after one with planes.
TEST(RecipscopeSession, PlanesDialogOnlyForAJobWithPlanes) {
  const struct {
    const char* label;
    const char* after;  // steps after ed.klf is opened
    bool enabled;
  } cases[] = {{"planes job", "", true},
               {"closed", "menu 40010\n", false},
               {"closed, angles job", "menu 40010\nmenu 40007\nfile angles.klf\n", false},
               {"angles job over it", "menu 40007\nfile angles.klf\n", false},
               {"closed, planes job again", "menu 40010\nmenu 40007\nfile ed.klf\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Session s;
    const std::string ask = c.enabled ? "menu 40023\nbutton 1037 dialog 112\n" : "expect-refused\nmenu 40023\n";
    ASSERT_EQ(s.run("menu 40007\nfile " + s.path("ed.klf") + "\n" + c.after + ask + "menu 40113\n"), 0) << s.out;
    EXPECT_EQ(s.has("<< menu 40023 (refused: menu item 40023 \"Change ED-planes angles\" disabled)"), !c.enabled)
        << s.log;
  }
}

}  // namespace recipscope_session_test
