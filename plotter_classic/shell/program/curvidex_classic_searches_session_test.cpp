// The built program on the recording backend with a pattern of two silicon
// lines (Cu K-alpha1: (111) at 28.442 and (220) at 47.302 degrees 2theta),
// Gaussians of FWHM 0.12 and heights 1000 and 600 on a flat background of
// 100, every 0.02 degrees from 20 to 50.  The automatic searches write
// their files into the folder the program runs in, and each search's list
// curve gives way to the next one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_searches_session_test {

namespace fs = std::filesystem;

constexpr double first_at = 28.442, second_at = 47.302, first_height = 1000.0, second_height = 600.0, flat = 100.0;
constexpr int points = 1501;

struct CurvidexSearches : curvidex_classic_test::Session {
  CurvidexSearches() : Session("curvidex_searches_session") {}
  void SetUp() override {
    Session::SetUp();
    korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
    std::string text;
    for (int i = 0; i < points; ++i) {
      const double x = 20.0 + 0.02 * i;
      const double u = (x - first_at) / 0.12, v = (x - second_at) / 0.12;
      text += std::to_string(x) + " " +
              std::to_string(flat + first_height * std::exp(-4.0 * std::log(2.0) * u * u) +
                             second_height * std::exp(-4.0 * std::log(2.0) * v * v)) +
              "\n";
    }
    korv::test::write_file((job() / "si.xy").string(), text);
  }
  // A flat pattern of 200 points at 100 counts: no slope changes, so no
  // background point passes the flatness test.
  void write_flat(const char* name) const {
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::to_string(20.0 + 0.05 * i) + " 100.0\n";
    korv::test::write_file((job() / name).string(), text);
  }
  // Whether the plot named curve number k as name (the list of file names
  // drawn on the plot).
  bool shown(int k, const std::string& name) const {
    return log().find("\"     " + std::to_string(k) + ". " + name + "\"") != std::string::npos;
  }
  // The numbers of the fixed columns (15 wide) of the lines after the
  // header lines, each line exactly count fields wide.
  std::vector<std::vector<double>> columns(const std::string& file, size_t header, size_t count) const {
    std::vector<std::vector<double>> rows;
    const std::vector<std::string> lines = korv::test::split_lines(read(job() / file));
    for (size_t i = header; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size(), 15 * count) << file << " line " << i + 1 << ": \"" << lines[i] << "\"";
      std::vector<double> row;
      for (size_t c = 0; c < count && 15 * c < lines[i].size(); ++c)
        row.push_back(std::stod(lines[i].substr(15 * c, 15)));
      rows.push_back(row);
    }
    return rows;
  }
};

constexpr const char* peaks = "menu 401\nbutton 16\nanswer ok\n";  // thresholds OK, the count box closed
constexpr const char* background = "menu 405\nbutton 6\n";          // the background threshold OK
constexpr const char* quit = "menu 16385\nanswer yes\n";

// A peak search writes peak.aps (the two lines at their centres, 1100 and
// 700 high on the background 100) and background.xy (points of the flat
// background, at most sqrt(1501) = 38 of them, ascending) into the folder
// the program runs in, and logs its line.
// The peaks found are drawn as ticks: one vertical line a peak, from the
// frame's foot up to the peak's top (the higher line's tick the longer), and
// no curve joins them.
TEST_F(CurvidexSearches, PeakSearchDrawsATickAtEachPeak) {
  ASSERT_EQ(curvidex(std::string(peaks) + quit, "si.xy 1"), 0) << out();
  const std::string l = log();
  const size_t found = l.find("peaks have been found");
  ASSERT_NE(found, std::string::npos) << l;
  // The redraw after the search, up to the legend of the list curve.
  const size_t legend = l.find("\"     2. peaks.aps\"", found);
  ASSERT_NE(legend, std::string::npos) << l;
  const std::vector<std::string> drawn = korv::test::split_lines(l.substr(found, legend - found));
  struct Tick {
    int x, foot, top;
  };
  std::vector<Tick> ticks;
  int curves = 0;
  for (const std::string& d : drawn) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, colour = 0;
    if (std::sscanf(d.c_str(), "draw window 0 line %d,%d %d,%d colour=%d", &x1, &y1, &x2, &y2, &colour) != 5) {
      if (d.find("draw window 0 polyline") == 0) ++curves;
      continue;
    }
    if (colour == 32768) ticks.push_back({x1, y1, y2});
    EXPECT_FALSE(colour == 32768 && x1 != x2) << d;
  }
  EXPECT_EQ(curves, 1) << "only the pattern is a curve";
  ASSERT_EQ(ticks.size(), 2u) << l.substr(found, legend - found);
  for (const Tick& t : ticks) EXPECT_GT(t.foot, t.top);
  EXPECT_LT(ticks[0].x, ticks[1].x);
  // Heights 1100 and 700 above the axis: the first tick is the longer.
  EXPECT_GT(ticks[0].foot - ticks[0].top, ticks[1].foot - ticks[1].top);
  EXPECT_EQ(ticks[0].foot, ticks[1].foot);
}
TEST_F(CurvidexSearches, PeakSearchWritesItsFiles) {
  ASSERT_EQ(curvidex(std::string(peaks) + quit, "si.xy 1"), 0) << out();
  EXPECT_NE(log().find("text=\"  2 peaks have been found\""), std::string::npos) << log();
  const std::vector<std::string> aps = korv::test::split_lines(read(job() / "peak.aps"));
  ASSERT_GE(aps.size(), 2u) << log();
  EXPECT_EQ(aps[0], "! si.xy");
  EXPECT_EQ(aps[1], "! peak_position   peak_intensity   background");
  const auto found = columns("peak.aps", 2, 3);
  ASSERT_EQ(found.size(), 2u) << read(job() / "peak.aps");
  const std::array<std::array<double, 2>, 2> lines = {{{first_at, first_height}, {second_at, second_height}}};
  for (size_t k = 0; k < 2; ++k) {
    ASSERT_EQ(found[k].size(), 3u);
    EXPECT_NEAR(found[k][0], lines[k][0], 0.005) << k;
    EXPECT_NEAR(found[k][1], flat + lines[k][1], 5.0) << k;
    EXPECT_NEAR(found[k][2], flat, 0.5) << k;
  }
  const std::vector<std::string> bxy = korv::test::split_lines(read(job() / "background.xy"));
  ASSERT_GE(bxy.size(), 5u);
  EXPECT_EQ(bxy[0], "! Data file: si.xy");  // the path as given
  EXPECT_EQ(bxy[1], "! Format:       1");
  EXPECT_EQ(bxy[2], "! position      background_value");
  const auto points_found = columns("background.xy", 3, 2);
  EXPECT_LE(points_found.size(), 38u);
  for (size_t b = 0; b < points_found.size(); ++b) {
    ASSERT_EQ(points_found[b].size(), 2u);
    EXPECT_NEAR(points_found[b][1], flat, 0.5) << b;
    EXPECT_TRUE(points_found[b][0] >= 20.0 && points_found[b][0] <= 50.0) << points_found[b][0];
    if (b > 0) {
      EXPECT_GT(points_found[b][0], points_found[b - 1][0]);
    }
  }
  const std::string program_log = read(pvs() / "curvidex.log");
  EXPECT_NE(program_log.find("> Automatic peak search procedure:"), std::string::npos) << program_log;
  EXPECT_EQ(program_log.find("> Automatic peak search: "), std::string::npos);
  EXPECT_EQ(program_log.find(" peaks found"), std::string::npos) << "the count is said in the box only";
}

// Each search drops the list curve of the one before, never a loaded
// pattern: the plot names the file and the last list only.  The background
// search writes background.xy (its points are the list curve) and leaves
// the peak search's peak.aps as it was.  The background picking mode sets
// the list flag without adding a curve: the search after it keeps the file.
TEST_F(CurvidexSearches, EachSearchReplacesTheLastList) {
  ASSERT_EQ(curvidex(std::string(peaks) + background + quit, "si.xy 1"), 0) << out();
  EXPECT_TRUE(shown(2, "background")) << log();
  EXPECT_FALSE(shown(3, "background"));
  EXPECT_GE(columns("background.xy", 3, 2).size(), 2u);
  EXPECT_EQ(columns("peak.aps", 2, 3).size(), 2u);

  ASSERT_EQ(curvidex(std::string(background) + background + quit, "si.xy 1"), 0) << out();
  EXPECT_TRUE(shown(2, "background")) << log();
  EXPECT_FALSE(shown(3, "background"));

  ASSERT_EQ(curvidex(std::string("menu 406\n") + background + quit, "si.xy 1"), 0) << out();
  EXPECT_TRUE(shown(2, "background")) << log();
  EXPECT_FALSE(shown(1, "background"));

  // Points picked with the mouse (background or selected points) are a
  // list too: the search replaces them.
  for (const char* mode : {"menu 406\n", "menu 408\n"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(curvidex(std::string(mode) + "click 256 640\nclick 768 600\ndown 3 500 400\nup 3 500 400\n" + background + quit,
                       "si.xy 1"),
              0)
        << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    EXPECT_TRUE(shown(2, "background_points") || shown(2, "selected_points")) << l;
    EXPECT_TRUE(shown(2, "background")) << l;
    EXPECT_FALSE(shown(3, "background")) << l;
  }
}

// On a flat pattern every slope is the same: no background point passes
// the flatness test, and the search says so under the title of the search
// the user asked for.  The point-picking mode is no peak search: "Data -
// background" after it searches for the background points alone.
TEST_F(CurvidexSearches, TooFewBackgroundPointsTitledByTheSearchAsked) {
  write_flat("flat.xy");
  struct Case {
    const char* commands;
    const char* title;
  };
  const Case cases[] = {
      {peaks, "Curvidex message: Peak search procedure:"},
      {background, "Curvidex message: Background points search procedure"},
      {"menu 408\nmenu 622\n", "Curvidex message: Background points search procedure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    ASSERT_EQ(curvidex(std::string(c.commands) + quit, "flat.xy 1"), 0) << out();
    const std::string l = log();
    const size_t box = l.find("text=\"! Not enough data points to determine correctly background points !");
    ASSERT_NE(box, std::string::npos) << l;
    const size_t title = l.rfind(" title=\"", box);
    ASSERT_NE(title, std::string::npos) << l;
    EXPECT_EQ(l.substr(title, box - title), " title=\"" + std::string(c.title) + "\" ") << l.substr(title, 200);
  }
}

// Automatic background redraws the plot only when it then holds two
// patterns (one file and the list), found or not, and in every case offers
// the items of the list: Select files, Add, Remove and Cancel display of
// the points.  With two files loaded the list found is the third pattern,
// not drawn until the next redraw; with one flat file no point is found and
// nothing is drawn again; with two flat files the plot is drawn again.
TEST_F(CurvidexSearches, AutomaticBackgroundRedrawsWithTwoPatternsLoaded) {
  write_flat("flat.xy");
  write_flat("flat b.xy");
  fs::copy_file(job() / "si.xy", job() / "si b.xy");
  const auto add = [this](const char* name) {
    return "menu 101\nselect 3 1\nbutton 4\nfile " + (job() / name).string() + "\n";
  };
  struct Case {
    const char* file;
    std::string added;
    bool found;   // background points found (no "Not enough" box)
    bool redraw;  // the plot drawn again after the search
  };
  const Case cases[] = {
      {"si.xy", "", true, true},
      {"si.xy", add("si b.xy"), true, false},
      {"flat.xy", "", false, false},
      {"flat.xy", add("flat b.xy"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.added);
    fs::remove(job() / "background.xy");
    ASSERT_EQ(curvidex(c.added + background + (c.found ? "" : "answer ok\n") + "menu 419\n" + quit,
                       std::string(c.file) + " 1"),
              0)
        << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    const size_t asked = l.find("<< menu 405");
    ASSERT_NE(asked, std::string::npos) << l;
    const size_t ok = l.find("<< button 6", asked);
    const size_t next = l.find("<< menu 419", ok);
    ASSERT_NE(next, std::string::npos) << l;
    const std::string after = l.substr(ok, next - ok);
    EXPECT_EQ(after.find("Not enough data points") == std::string::npos, c.found) << after;
    EXPECT_EQ(fs::exists(job() / "background.xy"), c.found);
    EXPECT_EQ(after.find("draw window 0 polyline") != std::string::npos, c.redraw) << after;
    // The items enabled after the search (113 is so already with two files).
    for (const char* item : {"113 \"&Select files\"", "417 \"&Add peaks/background points\"",
                             "418 \"&Remove peaks/background points\"",
                             "419 \"Cancel display of peaks/background points\""}) {
      if (!c.added.empty() && std::string(item).rfind("113", 0) == 0) continue;
      const std::string line = "menu-item 0 " + std::string(item) + " enabled";
      EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << after;
    }
  }
}

// A background list replaced by the next search takes its points with it,
// also when that search is cancelled at its dialog: Data - background then
// searches again and the file stays the first pattern, below the
// background curve and the difference.
TEST_F(CurvidexSearches, ADroppedBackgroundListTakesItsPoints) {
  ASSERT_EQ(curvidex(std::string(background) + "menu 405\nbutton 7\nmenu 622\nbutton 1\n" + quit, "si.xy 1"), 0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  const size_t removed = l.find("<< menu 622");
  ASSERT_NE(removed, std::string::npos) << l;
  const std::string after = l.substr(removed);
  EXPECT_NE(after.find("\"     1. si.xy\""), std::string::npos) << after;
  EXPECT_NE(after.find("\"     2. background (linear interpol.)\""), std::string::npos) << after;
  EXPECT_EQ(after.find("\"     1. background (linear interpol.)\""), std::string::npos) << after;
}

// The background an automatic search draws is a pattern named
// "background" that comes from no file: the plot file written at the quit
// names si.xy for the first pattern and no file for the second, also when
// the slot held the peak search's list before (its peak.aps is no source
// of the background points).
TEST_F(CurvidexSearches, TheBackgroundPatternComesFromNoFile) {
  // Keep the points at the quit: "Save background points ?" yes, then the
  // save dialog cancelled.
  constexpr const char* keep = "menu 16385\nanswer yes\nanswer yes\nanswer cancel\n";
  for (const std::string& before : {std::string(), std::string(peaks)}) {
    SCOPED_TRACE(before);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex(before + background + keep, "si.xy 1"), 0) << out();
    EXPECT_EQ(log().find("script line"), std::string::npos) << log();
    EXPECT_TRUE(shown(2, "background")) << log();
    const std::string cgf = read(pvs() / "last.cgf");
    const size_t first = cgf.find("# >>>>>>>> PATTERN #:      1");
    const size_t second = cgf.find("# >>>>>>>> PATTERN #:      2");
    ASSERT_NE(first, std::string::npos) << cgf;
    ASSERT_NE(second, std::string::npos) << cgf;
    EXPECT_NE(cgf.substr(first, second - first).find("#        FILE_NAME  : si.xy\n"), std::string::npos)
        << cgf.substr(first, second - first);
    EXPECT_EQ(cgf.find("FILE_NAME", second), std::string::npos) << cgf.substr(second);
  }
}

// A peak search lists its background points too, and the quit offers to
// save them: the file then holds those points, all on the flat background
// of 100 and at most sqrt(1501) = 38 of them, and not the two peaks
// (1100 and 700 high) the search drew last.
TEST_F(CurvidexSearches, BackgroundPointsOfAPeakSearchSavedAtTheQuit) {
  const fs::path saved = job() / "si points.BGR";
  ASSERT_EQ(curvidex(std::string(peaks) + "menu 16385\nanswer yes\nanswer yes\nfile " + saved.string() +
                         "\nanswer ok\nanswer no\n",
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  EXPECT_NE(l.find("text=\"Save background points ?\""), std::string::npos) << l;
  const std::vector<std::string> lines = korv::test::split_lines(read(saved));
  ASSERT_GE(lines.size(), 7u) << read(saved);
  const std::string count_label = "! Number of background points: ";
  ASSERT_EQ(lines[2].rfind(count_label, 0), 0u) << lines[2];
  const int count = std::stoi(lines[2].substr(count_label.size()));
  EXPECT_GE(count, 2);
  EXPECT_LE(count, 38);
  ASSERT_EQ(lines.size(), 5u + static_cast<size_t>(count)) << read(saved);
  double last = 0.0;
  for (size_t i = 5; i < lines.size(); ++i) {
    double x = 0.0, y = 0.0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf", &x, &y), 2) << lines[i];
    EXPECT_GT(x, last) << lines[i];
    EXPECT_GE(x, 20.0);
    EXPECT_LE(x, 50.0);
    EXPECT_NEAR(y, flat, 1.0) << lines[i];
    last = x;
  }
  EXPECT_NE(l.find("text=\" The si points.BGR has been created: it contains " + std::string(count < 10 ? "    " : "   ") +
                   std::to_string(count) + " background points\""),
            std::string::npos)
      << l;
}

// A search that finds fewer than two background points leaves none to
// save: on a parabola with a flat floor of 25 points only the floor can
// pass the flatness test, the search says there are not enough points, and
// the quit asks nothing about background points and keeps the file whole
// (its 100 points) in the plot file it writes.
TEST_F(CurvidexSearches, TooFewBackgroundPointsLeaveNoneToSave) {
  std::string text;
  for (int i = 0; i < 100; ++i) {
    const double d = std::abs(i - 50.0), y = d <= 12.0 ? 0.0 : (d - 12.0) * (d - 12.0);
    text += std::to_string(i) + ".0 " + std::to_string(100.0 + y) + "\n";
  }
  korv::test::write_file((job() / "floor.xy").string(), text);
  // The message box closed (the peak search's script closes it already).
  for (const std::string& search : {std::string(background) + "answer ok\n", std::string(peaks)}) {
    SCOPED_TRACE(search);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex(search + quit, "floor.xy 1"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    EXPECT_NE(l.find("Not enough data points to determine correctly background points"), std::string::npos) << l;
    EXPECT_EQ(l.find("Save background points ?"), std::string::npos) << l;
    EXPECT_EQ(last_plot_counts(), std::vector<int>{100}) << read(pvs() / "last.cgf");
  }
}

// Background points (automatic) and Data - background without points
// search as Automatic background does, found or not: Add
// peaks/background points is offered, the log says the points were
// selected automatically, and the list drawn is the search's, which the
// next search replaces.
TEST_F(CurvidexSearches, BackgroundCommandsSearchLikeAutomaticBackground) {
  write_flat("flat.xy");
  constexpr const char* automatic = "menu 621\nselect 101 1\nbutton 1\nbutton 6\n";
  struct Case {
    const char* file;
    std::string actions;
    bool found;
  };
  const Case cases[] = {
      {"si.xy", std::string(automatic) + background, true},
      {"flat.xy", std::string(automatic) + "answer ok\n", false},
      {"flat.xy", "menu 622\nanswer ok\nanswer ok\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    fs::remove(pvs() / "curvidex.log");
    ASSERT_EQ(curvidex(c.actions + quit, std::string(c.file) + " 1"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    const size_t asked = l.find(c.actions.substr(0, 8) == "menu 621" ? "<< menu 621" : "<< menu 622");
    ASSERT_NE(asked, std::string::npos) << l;
    EXPECT_NE(l.find("menu-item 0 417 \"&Add peaks/background points\" enabled", asked), std::string::npos) << l;
    EXPECT_NE(read(pvs() / "curvidex.log").find("\n   . automatic background points selection\n"), std::string::npos)
        << read(pvs() / "curvidex.log");
    EXPECT_EQ(l.find("Not enough data points", asked) == std::string::npos, c.found);
    if (c.found) {
      EXPECT_TRUE(shown(2, "background")) << l;
      EXPECT_FALSE(shown(3, "background")) << l;
    }
  }
}

// The peak search stays offered after its own search: asked again, it
// drops its list and searches anew, the new list the second pattern.
// Automatic background sets only the items of its list: the peak search
// keeps its state and, asked, replaces the background list.
TEST_F(CurvidexSearches, PeakSearchOfferedWithOnePatternLoaded) {
  struct Case {
    std::string actions;
    size_t peak_dialogs;
    const char* list;
  };
  const Case cases[] = {
      {std::string(peaks) + peaks, 2, "peaks.aps"},
      {std::string(peaks) + background + peaks, 2, "peaks.aps"},
      {std::string(background) + peaks, 1, "peaks.aps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(c.actions + quit, "si.xy 1"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("script line"), std::string::npos) << l;
    size_t dialogs = 0;
    for (size_t at = l.find("id=5551"); at != std::string::npos; at = l.find("id=5551", at + 1)) ++dialogs;
    EXPECT_EQ(dialogs, c.peak_dialogs);
    EXPECT_TRUE(shown(2, c.list)) << l;
    EXPECT_FALSE(shown(3, "background"));
    EXPECT_FALSE(shown(3, "peaks.aps"));
  }
  // Cancel display of the points drops the list: the search is offered again.
  ASSERT_EQ(curvidex(std::string(peaks) + "menu 419\n" + peaks + quit, "si.xy 1"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("script line"), std::string::npos) << l;
  const size_t first = l.find("id=5551");
  ASSERT_NE(first, std::string::npos) << l;
  EXPECT_NE(l.find("id=5551", first + 1), std::string::npos) << l;
}

// A peak search offers the items of its list (Select files, Add, Remove,
// Cancel display, Write reflexions text, and the reflexions list in 2theta)
// and leaves the rest as it was; Cancel display greys Select files, Add,
// Remove and itself, and the reflexions items keep their state.
TEST_F(CurvidexSearches, CancelDisplayGreysOnlyTheListItems) {
  ASSERT_EQ(curvidex(std::string(peaks) + "menu 419\n" + quit, "si.xy 1"), 0) << out();
  const std::string l = log();
  const size_t asked = l.find("<< menu 401");
  const size_t cancel = l.find("<< menu 419");
  const size_t end = l.find("<< menu 16385");
  ASSERT_LT(asked, cancel) << l;
  const std::string search = l.substr(asked, cancel - asked), cancelled = l.substr(cancel, end - cancel);
  for (const char* item : {"113 \"&Select files\"", "417 \"&Add peaks/background points\"",
                           "418 \"&Remove peaks/background points\"",
                           "419 \"Cancel display of peaks/background points\"", "801 \"&Write reflexions text\"",
                           "802 \"&Display reflexions list\""}) {
    SCOPED_TRACE(item);
    EXPECT_NE(search.find("menu-item 0 " + std::string(item) + " enabled"), std::string::npos) << search;
    const bool greyed = std::string(item).rfind("80", 0) != 0;
    EXPECT_EQ(cancelled.find("menu-item 0 " + std::string(item) + " disabled") != std::string::npos, greyed)
        << cancelled;
  }
  // Two patterns (the file and its list) offer none of the items of two files.
  EXPECT_EQ(search.find("menu-item 0 204 "), std::string::npos) << search;
  EXPECT_EQ(search.find("menu-item 0 401 "), std::string::npos) << search;
  EXPECT_EQ(cancelled.find("menu-item 0 401 "), std::string::npos) << cancelled;
}

// With two files on screen the peak search asks nothing and adds no list
// (there would be no telling which file it searched).
TEST_F(CurvidexSearches, PeakSearchNeedsOneFileOnScreen) {
  korv::test::write_file((job() / "small.dat").string(), "20.0 10.0\n30.0 100.0\n40.0 1000.0\n");
  ASSERT_EQ(curvidex("menu 101\nselect 3 1\nbutton 4\nfile " + (job() / "small.dat").string() + "\nexpect-refused\nmenu 401\n" + quit,
                     "si.xy 1"),
            0)
      << out();
  EXPECT_EQ(log().find("script line"), std::string::npos) << log();
  EXPECT_TRUE(shown(2, "small.dat")) << log();
  EXPECT_EQ(log().find("id=5551"), std::string::npos);
  EXPECT_FALSE(shown(3, "peaks.aps"));
  EXPECT_FALSE(fs::exists(job() / "peak.aps"));
}

// A file that cannot be replaced (a folder in its place, or the full
// device behind it) is reported and ends the search: no list is shown; the
// file written before it stays.
TEST_F(CurvidexSearches, AFileThatCannotBeWrittenIsReported) {
  fs::create_directory(job() / "peak.aps");
  ASSERT_EQ(curvidex(std::string(peaks) + quit, "si.xy 1"), 0) << out();
  const std::string l = log();
  const size_t problem = l.find("text=\" Problem opening the 'peak.aps' file: please check the file properties. \"");
  EXPECT_NE(problem, std::string::npos) << l;
  EXPECT_EQ(l.find("peaks have been found", problem), std::string::npos) << l;
  EXPECT_FALSE(shown(2, "peaks.aps"));
  EXPECT_GE(columns("background.xy", 3, 2).size(), 2u);

  fs::remove(job() / "peak.aps");
  fs::remove(job() / "background.xy");
  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", job() / "background.xy");
    ASSERT_EQ(curvidex(std::string(peaks) + quit, "si.xy 1"), 0) << out();
    EXPECT_NE(log().find("text=\" Problem writing in the 'background.xy' file: please check file properties ! \""),
              std::string::npos)
        << log();
    EXPECT_FALSE(fs::exists(job() / "peak.aps"));  // the search ended before it
    EXPECT_FALSE(shown(2, "peaks.aps"));
  }
}

// The lines of the text window the log opened with this title, in order
// (the recording drops the blank of a line " ").
std::vector<std::string> window_text(const std::string& log, const std::string& title) {
  std::vector<std::string> lines;
  const size_t at = log.find(" \"" + title + "\" at ");
  const size_t open = at == std::string::npos ? at : log.rfind("open child ", at);
  if (open == std::string::npos) return lines;
  const std::string tag = "line @" + log.substr(open + 11, at - open - 11) + " \"";
  for (const std::string& l : korv::test::split_lines(log.substr(at)))
    if (l.rfind(tag, 0) == 0 && l.size() > tag.size()) lines.push_back(l.substr(tag.size(), l.size() - tag.size() - 1));
  return lines;
}

// A search lists what it found in its window: the peak search its peaks
// (the two silicon lines, 1100 and 700 high on the background 100) in
// "Automatic peaks search results:", before the count is said; the
// background search its points (those of background.xy, all on the flat
// 100) in "Background points:"; the peak search, whose list is on screen
// while it runs, shows no background points.  Rows: blanks, the number in 3, then each value after two
// blanks in 12 with 5 decimals.
TEST_F(CurvidexSearches, ASearchListsItsResultsInItsWindow) {
  struct Case {
    const char* actions;
    const char* title;
    const char* heading;
    size_t values;
  };
  for (const Case& c : {Case{peaks, "Automatic peaks search results:",
                             "! peak    peak_position   peak_intensity   background", 3},
                        Case{background, "Background points:", "!         background_position   background_value", 2}}) {
    SCOPED_TRACE(c.title);
    ASSERT_EQ(curvidex(std::string(c.actions) + quit, "si.xy 1"), 0) << out();
    const std::string l = log();
    const std::vector<std::string> w = window_text(l, c.title);
    ASSERT_GE(w.size(), 4u) << l;
    EXPECT_EQ(w[0], "");
    EXPECT_EQ(w[1], c.heading);
    std::vector<std::vector<double>> rows;
    for (size_t i = 2; i < w.size(); ++i) {
      const std::string& row = w[i];
      ASSERT_EQ(row.size(), 5 + 14 * c.values) << row;
      EXPECT_EQ(std::stoi(row.substr(0, 5)), static_cast<int>(i - 1)) << row;
      std::vector<double> v;
      for (size_t k = 0; k < c.values; ++k) {
        EXPECT_EQ(row.substr(5 + 14 * k, 2), "  ") << row;
        EXPECT_EQ(row[5 + 14 * k + 2 + 12 - 6], '.') << row;  // 5 decimals
        v.push_back(std::stod(row.substr(5 + 14 * k + 2, 12)));
      }
      rows.push_back(v);
    }
    if (c.values == 3) {
      ASSERT_EQ(rows.size(), 2u);
      const double at[2][2] = {{first_at, first_height}, {second_at, second_height}};
      for (size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(rows[k][0], at[k][0], 0.005);
        EXPECT_NEAR(rows[k][1], flat + at[k][1], 5.0);
        EXPECT_NEAR(rows[k][2], flat, 0.5);
      }
      EXPECT_LT(l.find(" \"" + std::string(c.title) + "\" at "), l.find("peaks have been found"));
    } else {
      const auto file = columns("background.xy", 3, 2);
      ASSERT_EQ(rows.size(), file.size());
      for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_NEAR(rows[k][0], file[k][0], 1e-4) << k;
        EXPECT_NEAR(rows[k][1], flat, 0.5) << k;
      }
    }
  }
  ASSERT_EQ(curvidex(std::string(peaks) + quit, "si.xy 1"), 0) << out();
  EXPECT_EQ(log().find(" \"Background points:\" at "), std::string::npos) << log();
}

// A search that keeps no peak closes the results window, and its peaks
// are no longer those of the last search: Profile fitting then starts
// the mouse entry, not the fit of the earlier search's two peaks.
TEST_F(CurvidexSearches, ASearchWithoutPeaksLeavesNoPeaksBehind) {
  // The second search's peak threshold (50 times the strongest contrast)
  // keeps no peak.
  ASSERT_EQ(curvidex(std::string(peaks) + "menu 419\nmenu 401\nset 2 50\nbutton 16\nanswer ok\nmenu 612\n" + quit,
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t none = l.find("text=\" ! No peak detected !\"");
  ASSERT_NE(none, std::string::npos) << l;
  const size_t open = l.find(" \"Automatic peaks search results:\" at ");
  ASSERT_LT(open, none) << l;
  const size_t child = l.rfind("open child ", open);
  ASSERT_NE(child, std::string::npos) << l;
  const size_t closed = l.find("close child " + l.substr(child + 11, open - child - 11) + "\n", none);
  const size_t fit = l.find("<< menu 612", none);
  ASSERT_NE(fit, std::string::npos) << l;
  EXPECT_LT(closed, fit) << l;
  const std::string after = l.substr(fit);
  EXPECT_NE(after.find("\"Mouse: Left: select left background / Right: Valid & exit\""), std::string::npos) << after;
  EXPECT_EQ(after.find("file-dialog"), std::string::npos) << after;
}

// The smoothing passes are one number: the count entered in a search's
// threshold dialog is the one the smoothing command offers next (1 before
// any search).
TEST_F(CurvidexSearches, TheSmoothingOffersTheSearchPasses) {
  struct Case {
    std::string before;
    const char* offered;
  };
  const Case cases[] = {{"", "1"},
                        {"menu 401\nset 13 5\nbutton 16\nanswer ok\nmenu 419\n", "5"},
                        {"menu 405\nset 4 8\nbutton 6\nmenu 419\n", "8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_EQ(curvidex(c.before + "menu 606\nbutton 4\n" + quit, "si.xy 1"), 0) << out();
    const std::string l = log();
    const size_t ask = l.find("label 1 \"Number of iterations for smoothing procedure:\"");
    ASSERT_NE(ask, std::string::npos) << l;
    EXPECT_EQ(l.find("integer 2 \"\" = \"" + std::string(c.offered) + "\" range 0..100", ask), l.find("integer 2", ask)) << l;
  }
}

// Once a diffractometer is chosen (for the fit of a search's three
// peaks, the conventional one: U = 0.008, V = -0.008, W = 0.009), FWHM
// (Caglioti) asks nothing: caglioti.xy holds that instrument's law over the
// range of the command's last run, none yet (0 to 0): the one row at
// 2theta = 0, FWHM = sqrt(W) = 0.0949.
TEST_F(CurvidexSearches, FwhmOfTheChosenDiffractometerAsksNothing) {
  std::string text;
  for (int i = 0; i <= 2000; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = flat;
    for (const auto& [at, height] : {std::pair{first_at, first_height}, std::pair{second_at, second_height},
                                     std::pair{56.121, 350.0}}) {
      const double u = (x - at) / 0.12;
      y += height * std::exp(-4.0 * std::log(2.0) * u * u);
    }
    text += std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  korv::test::write_file((job() / "si3.xy").string(), text);
  ASSERT_EQ(curvidex(std::string(peaks) + "menu 612\nbutton 14\nanswer ok\nmenu 623\nanswer ok\n" + quit, "si3.xy 1"), 0)
      << out();
  const std::string l = log();
  ASSERT_NE(l.find("text=\"  3 peaks have been found\""), std::string::npos) << l;
  const size_t fwhm = l.find("<< menu 623");
  ASSERT_NE(fwhm, std::string::npos) << l;
  EXPECT_EQ(l.find("id=5572", fwhm), std::string::npos) << l.substr(fwhm, 1000);
  EXPECT_NE(l.find("is stored in the \\\"caglioti.xy\\\" file ", fwhm), std::string::npos) << l.substr(fwhm, 1000);
  const std::vector<std::string> table = korv::test::split_lines(read(job() / "caglioti.xy"));
  ASSERT_EQ(table.size(), 4u) << read(job() / "caglioti.xy");
  EXPECT_EQ(table[0], "! Instrumental resolution fonction: U =  0.0080 V = -0.0080 W =  0.0090 Z =  0.0000");
  EXPECT_EQ(table[2], "!    0.0   1.0   0.0");
  EXPECT_EQ(table[3], "   0.00   0.0949");
}

}  // namespace curvidex_classic_searches_session_test
