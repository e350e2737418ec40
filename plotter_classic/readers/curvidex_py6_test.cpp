#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "curvidex_readers.h"
#include "curvidex_readers_test_session.h"

namespace curvidex_py6_test {

using Session = curvidex_readers_test_session::Reader_Session;

struct Point {
  float h, k, l;
  int count, monitor;
};

// One scan: the eight header lines, then its point lines.
std::string py6_scan(const std::string& type, float h, float k, float l, const std::vector<Point>& q_points,
                     const std::vector<std::string>& angle_lines = {}, int announced = -1) {
  const int n = announced >= 0 ? announced : static_cast<int>(q_points.empty() ? angle_lines.size() : q_points.size());
  char b[128];
  std::snprintf(b, sizeof b, "  0 0 0 0 %.1f %.1f %.1f\n", h, k, l);
  std::string t = "FILE scan at " + std::to_string(static_cast<int>(h)) + "\nline 2\n  " + std::to_string(n) +
                  "  points\nline 4\nscan type:" + type + "\nline 6\nline 7\n" + b;
  for (const Point& p : q_points) {
    std::snprintf(b, sizeof b, "%7.3f%7.3f%7.3f%6d%7d\n", p.h, p.k, p.l, p.count, p.monitor);
    t += b;
  }
  for (const std::string& a : angle_lines) t += a + "\n";
  return t;
}

TEST(CurvidexPy6, QScanNormalisedToTheMeanMonitor) {
  Session t;
  ASSERT_TRUE(t.read("a.py6", py6_scan(" 0", 1, 0, 2, {{0.98f, 0, 2, 10, 1000}, {1.02f, 0, 2, 30, 3000}}), 57))
      << t.last_box();
  ASSERT_EQ(t.points(1), 2);
  EXPECT_FLOAT_EQ(t.p.store.X(1, 1), 0.98f);  // h moves
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.Y(2, 1), 20.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(1, 1), 2.0f * std::sqrt(10.0f));
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), std::sqrt(30.0f) * 2.0f / 3.0f);
  EXPECT_EQ(t.p.state.legends.x_legend, " Qh (r.l.u.)");
  EXPECT_EQ(t.p.state.legends.y_legend, "Neutrons count (a.u.)");
  EXPECT_EQ(t.p.store.data_file_features(1).short_name, "#1 (   1   0   2)");
  EXPECT_EQ(t.p.store.data_file_features(1).title, "FILE scan at 1");
  EXPECT_EQ(t.p.state.legends.main_title, "FILE scan at 1");
  EXPECT_TRUE(t.p.readers.single_crystal_mode);
  EXPECT_TRUE(t.p.readers.legends_locked);
  EXPECT_FALSE(t.p.readers.scan_replot);
  // A blank type reads as a Q scan; l moving.
  Session u;
  ASSERT_TRUE(u.read("b.py6", py6_scan("", 0, 0, 4, {{0, 0, 3.9f, 5, 100}, {0, 0, 4.1f, 5, 100}}), 57));
  EXPECT_EQ(u.p.state.legends.x_legend, " Ql (r.l.u.)");
  EXPECT_FLOAT_EQ(u.p.store.X(2, 1), 4.1f);
}

TEST(CurvidexPy6, OmegaAndAngleScans) {
  Session t;
  ASSERT_TRUE(t.read("o.py6", py6_scan(" 2", 0, 0, 0, {}, {"100 2550 0 0 44", "100 2560 0 0 49"}), 57));
  EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 25.6f);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), 44.0f);
  EXPECT_FLOAT_EQ(t.p.store.sigY(2, 1), 7.0f);
  EXPECT_EQ(t.p.state.legends.x_legend, " Omega (deg.)");
  EXPECT_EQ(t.p.state.x.x_space, 6);
  Session a;
  ASSERT_TRUE(a.read("t.py6", py6_scan(" 1", 0, 0, 0, {}, {"4000 2550 0 0 0"}), 57));
  EXPECT_FLOAT_EQ(a.p.store.X(1, 1), 40.0f);
  EXPECT_FLOAT_EQ(a.p.store.sigY(1, 1), 1.0f);
}

TEST(CurvidexPy6, SeveralScansMakeTheStoreAnewAndAreBrowsed) {
  Session t(3, 10);
  std::string text;
  for (int s = 1; s <= 4; ++s)
    text += py6_scan(" 0", static_cast<float>(s), 0, 0,
                     {{s - 0.1f, 0, 0, 10 * s, 100}, {static_cast<float>(s), 0, 0, 20, 100}, {s + 0.1f, 0, 0, 5, 100}});
  text += py6_scan(" 5", 9, 9, 9, {{1, 1, 1, 1, 1}});  // an unknown type: its lines skipped
  ASSERT_TRUE(t.read("m.py6", text, 57)) << t.last_box();
  EXPECT_EQ(t.p.dims.Max_Patterns, 10);
  EXPECT_EQ(t.p.dims.MaxPoints, 6);
  EXPECT_EQ(t.patterns(), 5);
  EXPECT_TRUE(t.p.readers.scan_replot);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 1);
  EXPECT_EQ(t.points(5), 0);
  EXPECT_FLOAT_EQ(t.p.store.Y(1, 3), 30.0f);
  EXPECT_EQ(t.p.store.data_file_features(4).short_name, "#4 (   4   0   0)");
  EXPECT_FLOAT_EQ(t.p.readers.qhc_pat(1, 2), 2.0f);
  EXPECT_EQ(t.p.store.trace_pattern(1), 1);

  EXPECT_FALSE(plot_another_hkl(t.p, t.s, t.cb, 2));
  EXPECT_EQ(t.p.state.selection.selected_pattern, 3);
  EXPECT_EQ(t.p.state.legends.main_title, "FILE scan at 3");
  EXPECT_FLOAT_EQ(t.p.work.tmp_Y(1), 30.0f);
  EXPECT_EQ(t.p.store.trace_pattern(1), 0);
  EXPECT_EQ(t.p.store.trace_pattern(3), 1);
  plot_another_hkl(t.p, t.s, t.cb, 10);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 5);
  plot_another_hkl(t.p, t.s, t.cb, -10);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 1);
}

TEST(CurvidexPy6, NumberedSingleScanFiles) {
  Session t;
  t.file("scan.002", py6_scan(" 2", 0, 0, 0, {}, {"1 500 0 0 9", "1 510 0 0 16"}));
  const std::string first = t.file("scan.001", py6_scan(" 2", 0, 0, 0, {}, {"1 100 0 0 4"}));
  ASSERT_TRUE(t.load(first, 57));
  // The lists of a search on scan.001 (its peaks, its background points)
  // leave with it, whoever steps: the toolbar or the timed walk.
  t.p.state.modes.peak_list_active = t.p.state.modes.background_list_active = true;
  EXPECT_FALSE(plot_another_hkl(t.p, t.s, t.cb, 1));
  EXPECT_FALSE(t.p.state.modes.peak_list_active);
  EXPECT_FALSE(t.p.state.modes.background_list_active);
  EXPECT_EQ(t.patterns(), 1);
  EXPECT_EQ(t.points(1), 2);
  EXPECT_FLOAT_EQ(t.p.store.X(2, 1), 5.1f);
  EXPECT_TRUE(plot_another_hkl(t.p, t.s, t.cb, 1));  // no scan.003
  EXPECT_EQ(t.p.readers.data_file_name, t.dir.path.string() + "/scan.002");
}

// The scan text with its header line 8 replaced.
std::string header_line_8(std::string text, const std::string& line) {
  size_t at = 0;
  for (int i = 0; i < 7; ++i) at = text.find('\n', at) + 1;
  return text.replace(at, text.find('\n', at) - at, line);
}

TEST(CurvidexPy6, FaultsStopTheFile) {
  struct Case {
    std::string text;
    std::string box;
  };
  const Case cases[] = {
      {py6_scan(" 0", 1, 0, 2, {{1, 0, 2, 10, 1000}}), "! Problem with Q scan"},
      {py6_scan(" 0", 1, 0, 2, {{0.9f, 0, 2, 10, 0}}), "! Problem with monitor value !"},
      {py6_scan(" 2", 0, 0, 0, {}, {"1 2 x 4 5"}), "! Problem !"},
      {"FILE\nline 2\nno count\n", "=> Erroneous format !"},
      {"not a scan\n", "=> Erroneous format !"},
      // header line 8: seven numbers
      {header_line_8(py6_scan(" 2", 0, 0, 0, {}, {"1 2 3 4 5"}), "  0 0 0 0 1.0 x 2.0"), "=> Erroneous format !"},
      {header_line_8(py6_scan(" 2", 0, 0, 0, {}, {"1 2 3 4 5"}), "  0 0 0 0 1.0 2.0"), "=> Erroneous format !"},
      // the four leading fields of an angle or omega point are integers
      {py6_scan(" 2", 0, 0, 0, {}, {"100 2550.5 0 0 44"}), "! Problem !"},
      {py6_scan(" 1", 0, 0, 0, {}, {"1.5 2 3 4 5"}), "! Problem !"},
      // a count whose store would be larger than any memory
      {py6_scan(" 2", 0, 0, 0, {}, {"1 2 3 4 5"}, 1073741824) + py6_scan(" 2", 1, 0, 0, {}, {"1 2 3 4 5"}),
       "need a store larger than the memory"},
      // one scan longer than the store
      {py6_scan(" 2", 0, 0, 0, {}, {"1 2 3 4 5"}, 1000001), "! NPTS = 1000001"},
  };
  for (const Case& c : cases) {
    Session t;
    EXPECT_FALSE(t.read("f.py6", c.text, 57));
    EXPECT_NE(t.last_box().find(c.box), std::string::npos) << t.last_box();
    EXPECT_EQ(t.patterns(), 0);
  }
  Session e;
  e.p.state.dirs.log_enabled = true;
  EXPECT_FALSE(e.read("h.py6", header_line_8(py6_scan(" 0", 0, 0, 0, {}), "  1 2 3 4 h k l"), 57));
  EXPECT_EQ(e.last_box(), "Curvidex message: PY6 data|=> Erroneous format !");
  EXPECT_EQ(e.log, (std::vector<std::string>{" => Erroneous format !", " "}));
  Session big(4, 5);
  EXPECT_FALSE(big.read(
      "g.py6",
      py6_scan(" 2", 0, 0, 0, {}, {"1 1 0 0 1", "1 2 0 0 1", "1 3 0 0 1", "1 4 0 0 1", "1 5 0 0 1", "1 6 0 0 1"}), 57));
  EXPECT_NE(big.last_box().find("! NPTS = 6"), std::string::npos);
}

// A scan whose file ends before its points ends there without a message
// and is shown with the points read.
TEST(CurvidexPy6, ScanEndingBeforeItsPointsIsShown) {
  const struct {
    std::string text;
    int points;
    float x1, y1;
  } cases[] = {
      {py6_scan(" 0", 1, 0, 2, {{0.98f, 0, 2, 10, 1000}, {1.02f, 0, 2, 30, 3000}}, {}, 5), 2, 0.98f, 20.0f},
      {py6_scan(" 1", 0, 0, 0, {}, {"4000 2550 0 0 9"}, 3), 1, 40.0f, 9.0f},
      {py6_scan(" 2", 0, 0, 0, {}, {"100 2550 0 0 44", "100 2560 0 0 49"}, 3), 2, 25.5f, 44.0f},
      {py6_scan(" 2", 0, 0, 0, {}, {}, 4), 0, 0.0f, 0.0f},
      // a negative count reads no point
      {std::string(py6_scan(" 2", 0, 0, 0, {}, {}, 0)).replace(std::string("FILE scan at 0\nline 2\n").size(), 3, " -3"),
       0, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    Session t;
    t.p.state.dirs.log_enabled = true;
    ASSERT_TRUE(t.read("e.py6", c.text, 57)) << t.last_box();
    EXPECT_TRUE(t.boxes.empty()) << t.last_box();
    EXPECT_TRUE(t.log.empty());
    EXPECT_EQ(t.points(1), c.points);
    EXPECT_EQ(t.p.state.legends.main_title, c.text.substr(0, c.text.find('\n')));
    if (c.points == 0) continue;
    EXPECT_FLOAT_EQ(t.p.store.X(1, 1), c.x1);
    EXPECT_FLOAT_EQ(t.p.store.Y(1, 1), c.y1);
    EXPECT_FLOAT_EQ(t.p.work.tmp_Y(1), c.y1);
  }
  // The last of two scans ending early, its count past a million points:
  // the store is made for it.
  Session m;
  ASSERT_TRUE(m.read("l.py6",
                     py6_scan(" 2", 0, 0, 0, {}, {"1 100 0 0 4"}) +
                         py6_scan(" 2", 1, 0, 0, {}, {"1 200 0 0 9", "1 210 0 0 16"}, 1000001),
                     57))
      << m.last_box();
  EXPECT_EQ(m.p.dims.MaxPoints, 2000002);
  EXPECT_EQ(m.patterns(), 2);
  EXPECT_EQ(m.points(2), 2);
  EXPECT_FLOAT_EQ(m.p.store.X(2, 2), 2.1f);
}

// The scan type after ":" is an integer: a real there reads as type 0.
TEST(CurvidexPy6, ScanTypeIsAnInteger) {
  const struct {
    std::string type;
    std::string legend;
    float x1;
  } cases[] = {
      {" 1.5", " Qh (r.l.u.)", 0.98f},
      {" 2.", " Qh (r.l.u.)", 0.98f},
      {" x", " Qh (r.l.u.)", 0.98f},
      {" 0", " Qh (r.l.u.)", 0.98f},
  };
  for (const auto& c : cases) {
    Session t;
    ASSERT_TRUE(t.read("y.py6", py6_scan(c.type, 1, 0, 2, {{0.98f, 0, 2, 10, 1000}, {1.02f, 0, 2, 30, 3000}}), 57))
        << c.type << " " << t.last_box();
    EXPECT_EQ(t.p.state.legends.x_legend, c.legend) << c.type;
    EXPECT_FLOAT_EQ(t.p.store.X(1, 1), c.x1) << c.type;
    EXPECT_EQ(t.p.state.x.x_space, 7) << c.type;
  }
}

std::string four_scans() {
  std::string text;
  for (int s = 1; s <= 4; ++s)
    text += py6_scan(" 2", static_cast<float>(s), 0, 0, {}, {"1 " + std::to_string(100 * s) + " 0 0 4"});
  return text;
}

TEST(CurvidexPy6, SelectingAScanFromTheList) {
  Session t;
  ASSERT_TRUE(t.read("m.py6", four_scans(), 57));
  std::vector<std::string> shown;
  t.cb.choose_scan = [&](const std::vector<std::string>& names, int& chosen) {
    shown = names;
    chosen = 3;
    return true;
  };
  select_hkl_reflexion(t.p, t.s, t.cb);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2], "#3 (   3   0   0)");
  EXPECT_EQ(t.p.state.selection.selected_pattern, 3);
  t.cb.choose_scan = [](const std::vector<std::string>&, int&) { return false; };  // cancelled
  select_hkl_reflexion(t.p, t.s, t.cb);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 3);
}

// The timed walk: a scan, the window opened, then a second's wait before
// each next scan.  Over a file of scans it runs until Stop, showing the end
// scan again at the end; the scan after the wait in which Stop was pressed
// is still shown.  Over numbered files it ends after the wait that follows
// the last file.  "stop" starts nothing.
TEST(CurvidexPy6, WalkRunsUntilStopOrTheLastNumberedFile) {
  Session t;
  ASSERT_TRUE(t.read("m.py6", four_scans(), 57));
  std::vector<std::string> events;
  int stop_at = 0, waits = 0;
  t.cb.walk_window = [&](bool open) { events.push_back(open ? "open" : "close"); };
  t.cb.redraw = [&] { events.push_back("draw " + std::to_string(t.p.state.selection.selected_pattern)); };
  t.cb.walk_wait = [&] {
    events.push_back("wait");
    if (++waits == stop_at) proc_stop_hklrama(t.p);
    return true;
  };
  const struct {
    int stop_at;
    std::vector<std::string> events;
  } cases[] = {
      {2, {"draw 2", "open", "wait", "draw 3", "wait", "draw 4", "close"}},  // from scan 1
      {3, {"draw 4", "open", "wait", "draw 4", "wait", "draw 4", "wait", "draw 4", "close"}},  // from scan 4
  };
  for (const auto& c : cases) {
    events.clear();
    waits = 0;
    stop_at = c.stop_at;
    hklrama(t.p, t.s, t.cb, "forward");
    EXPECT_EQ(events, c.events);
  }
  events.clear();
  hklrama(t.p, t.s, t.cb, "stop");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(t.p.readers.walk_step, 0);
  // Numbered files: scan.002 read, then no scan.003.
  Session u;
  u.file("scan.002", py6_scan(" 2", 0, 0, 0, {}, {"1 500 0 0 9", "1 510 0 0 16"}));
  ASSERT_TRUE(u.load(u.file("scan.001", py6_scan(" 2", 0, 0, 0, {}, {"1 100 0 0 4"})), 57));
  std::vector<std::string> walked;
  u.cb.walk_window = [&](bool open) { walked.push_back(open ? "open" : "close"); };
  u.cb.redraw = [&] { walked.push_back("draw " + std::to_string(u.points(1))); };
  u.cb.walk_wait = [&] {
    walked.push_back("wait");
    return true;
  };
  hklrama(u.p, u.s, u.cb, "forward");
  EXPECT_EQ(walked, (std::vector<std::string>{"draw 2", "open", "wait", "wait", "close"}));
  EXPECT_EQ(u.p.readers.data_file_name, u.dir.path.string() + "/scan.002");
  // A numbered file that does not read is reported and passed: the walk
  // goes on to scan.004 and ends at the missing scan.005.
  u.file("scan.003", py6_scan(" 2", 0, 0, 0, {}, {"1 2 x 4 5"}));
  u.file("scan.004", py6_scan(" 2", 0, 0, 0, {}, {"1 600 0 0 9", "1 610 0 0 9", "1 620 0 0 9"}));
  walked.clear();
  hklrama(u.p, u.s, u.cb, "forward");
  EXPECT_NE(u.last_box().find("! Problem !"), std::string::npos) << u.last_box();
  EXPECT_EQ(u.p.readers.data_file_name, u.dir.path.string() + "/scan.004");
  EXPECT_EQ(u.points(1), 3);
  EXPECT_FLOAT_EQ(u.p.store.X(3, 1), 6.2f);
}

}  // namespace curvidex_py6_test
