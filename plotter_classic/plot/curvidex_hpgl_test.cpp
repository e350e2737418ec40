// The HPGL export read back by a small parser of its records (PU, PD, LB,
// CI, ER): the page frame, the curve and the labels where the plotter
// mapping puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_hpgl.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_dessin.h"
#include "korv_test_shell.h"

namespace curvidex_hpgl_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace fs = std::filesystem;

struct Hp_Record {
  std::string op;  // PU, PD, LB, CI, ER, ...
  float x = 0, y = 0;
  std::string text;
};

// Records of the file: two letters, then numbers separated by commas, up
// to a ";" or the line's end (LB up to the end-of-text character).
std::vector<Hp_Record> parse(const std::string& file) {
  std::vector<Hp_Record> out;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos && at + 2 <= line.size()) {
      Hp_Record r;
      r.op = line.substr(at, 2);
      at += 2;
      if (r.op == "LB") {
        const size_t end = line.find('\x03', at);
        r.text = line.substr(at + 1, end - at - 1);
        at = line.find_first_not_of(' ', line.find(';', end) + 1);
      } else {
        const size_t end = line.find(';', at);
        const std::string args = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::sscanf(args.c_str(), " %f , %f", &r.x, &r.y);
        at = end == std::string::npos ? end : line.find_first_not_of(' ', end + 1);
      }
      out.push_back(r);
    }
  }
  return out;
}

curvidex_params hump_state() {
  curvidex_params p = small_state();
  std::vector<float> x, y;
  for (int j = 0; j <= 200; ++j) x.push_back(0.5f * j), y.push_back(10.0f + 80.0f * std::exp(-0.01f * (j - 100) * (j - 100)));
  put_pattern(p, 1, x, y);
  p.store.pattern_features(1) = p.store.pattern_features_in_setting_file(1) = Pattern_Features_Type{255, 0, 0.0f, 1, 1};
  p.store.data_file_features(1).short_name = "hump.dat";
  return p;
}

TEST(CurvidexHpgl, FrameCurveAndRecords) {
  curvidex_params p = hump_state();
  Plot_Settings_Type s;
  p.state.legends.x_legend = "2 Theta (deg.)";
  p.state.legends.main_title = "LaMnO3\x03SP2;";  // an end of text inside a title
  ASSERT_TRUE(prepare_redraw(p, s));
  const std::string file = hpgl_text(p, s);
  std::istringstream in(file);
  std::string first, second;
  std::getline(in, first), std::getline(in, second);
  EXPECT_EQ(first, " IN; PS4;SP1;RO 0;");
  EXPECT_EQ(second, " PU 1500., 1200.");
  const std::vector<Hp_Record> r = parse(file);
  // The frame rectangle: 1500..10500 by 1200..6500.
  ASSERT_GE(r.size(), 9u);
  EXPECT_EQ(r[0].op + r[1].op + r[2].op + r[3].op, "INPSSPRO");
  const float frame[][2] = {{1500, 6500}, {10500, 6500}, {10500, 1200}, {1500, 1200}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[5 + i].op, "PD");
    EXPECT_FLOAT_EQ(r[5 + i].x, frame[i][0]);
    EXPECT_FLOAT_EQ(r[5 + i].y, frame[i][1]);
  }
  // X 0..100 over the graduations 0..100, Y 10..90 over 10..90 (step 10).
  EXPECT_FLOAT_EQ(p.plot.axis_x0, 0.0f);
  EXPECT_FLOAT_EQ(p.plot.axis_x1, 100.0f);
  EXPECT_FLOAT_EQ(p.plot.axis_y0, 10.0f);
  EXPECT_FLOAT_EQ(p.plot.axis_y1, 90.0f);
  // The curve: one pen-up and 200 pen-down records after the graduations;
  // its top X 50, Y 90 at (6000, 6500), its ends at the frame's sides.
  size_t start = 0;
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].op == "PU" && r[i].x == 1500 && std::fabs(r[i].y - 1200) < 1) start = i;
  ASSERT_GT(start, 8u);
  int downs = 0;
  float top_x = 0, top_y = 0, last_x = 0;
  for (size_t i = start + 1; i < r.size() && r[i].op == "PD"; ++i) {
    ++downs, last_x = r[i].x;
    if (r[i].y > top_y) top_y = r[i].y, top_x = r[i].x;
  }
  EXPECT_EQ(downs, 200);
  EXPECT_FLOAT_EQ(top_x, 6000.0f);
  EXPECT_FLOAT_EQ(top_y, 6500.0f);
  EXPECT_FLOAT_EQ(last_x, 10500.0f);
  // Labels: X "0" .. "100" 100 units a character left of their ticks, 500
  // below; the title's end-of-text written as a blank, cut nowhere.
  bool x100 = false, title = false;
  for (size_t i = 1; i < r.size(); ++i) {
    if (r[i].op != "LB") continue;
    if (r[i].text == "100" && r[i - 1].x == 10500 - 300 && r[i - 1].y == 700) x100 = true;
    if (r[i].text == "LaMnO3 SP2;") title = true;
  }
  EXPECT_TRUE(x100);
  EXPECT_TRUE(title);
  // The file name of the shown pattern at (10500 - 2000, 6500 - 500 - 250).
  bool name = false;
  for (size_t i = 1; i < r.size(); ++i)
    name = name || (r[i].op == "LB" && r[i].text == "hump.dat" && r[i - 1].x == 8500 && r[i - 1].y == 5750);
  EXPECT_TRUE(name);
  EXPECT_EQ(file.find("LaMnO3\x03"), std::string::npos);  // no early end of the label
}

// Four points whose last lies on the frame's right side (the axis ends at
// the last X; for 40 it also begins at the first): four circles and a line
// through the four, the last at x = 10500, whatever the rounding of the
// mapping.
TEST(CurvidexHpgl, PointsOnTheFrameSidesAreDrawn) {
  for (float last : {40.0f, 150.0f, 7.0f, 0.9f, 90.0f}) {
    SCOPED_TRACE(last);
    curvidex_params p = small_state();
    std::vector<float> x, y;
    for (int j = 1; j <= 4; ++j) x.push_back(last * static_cast<float>(j) / 4.0f), y.push_back(10.0f * static_cast<float>(j));
    put_pattern(p, 1, x, y);
    p.store.pattern_features(1) = p.store.pattern_features_in_setting_file(1) = Pattern_Features_Type{255, 4, 1.0f, 1, 1};
    Plot_Settings_Type s;
    ASSERT_TRUE(prepare_redraw(p, s));
    ASSERT_FLOAT_EQ(p.plot.axis_x1, x.back());
    const float first = 1500.0f + (x.front() - p.plot.axis_x0) / (p.plot.axis_x1 - p.plot.axis_x0) * 9000.0f;
    const std::vector<Hp_Record> r = parse(hpgl_text(p, s));
    std::vector<float> circles;
    size_t last_circle = 0;
    for (size_t i = 1; i < r.size(); ++i)
      if (r[i].op == "CI") circles.push_back(r[i - 1].x), last_circle = i;
    ASSERT_EQ(circles.size(), 4u);
    EXPECT_NEAR(circles.front(), first, 0.5f);
    EXPECT_FLOAT_EQ(circles.back(), 10500.0f);
    // Then the line: a pen-up at the first point, pen-down at the three others.
    std::vector<float> line;
    ASSERT_LT(last_circle + 1, r.size());
    EXPECT_EQ(r[last_circle + 1].op, "PU");
    for (size_t i = last_circle + 1; i < r.size() && (i == last_circle + 1 || r[i].op == "PD"); ++i) line.push_back(r[i].x);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_NEAR(line.front(), first, 0.5f);
    EXPECT_FLOAT_EQ(line.back(), 10500.0f);
  }
}

// A fitting-program profile heads the list of file names with its own name,
// 2200 units left of and 400 below the frame's top-right corner; a result
// profile chosen in a file dialog (a whole path) with its name alone.
TEST(CurvidexHpgl, FileNamesHeading) {
  for (const bool fit : {true, false}) {
    curvidex_params p = hump_state();
    Plot_Settings_Type s;
    if (fit) {
      p.state.kind.fit_profile_file = true;
      p.state.files.current_file_short = "peaks.plv";
    } else {
      p.state.kind.profile_file_loaded = p.state.kind.prf_file = true;
      p.state.files.rietveld_file_name = "/data/refinements/lamno3.prf";
    }
    ASSERT_TRUE(prepare_redraw(p, s));
    const std::vector<Hp_Record> r = parse(hpgl_text(p, s));
    bool found = false;
    for (size_t i = 1; i < r.size(); ++i)
      if (r[i].op == "LB" && r[i].text == (fit ? "peaks.plv:" : "lamno3.prf:")) {
        found = true;
        EXPECT_EQ(r[i - 1].op, "PU");
        EXPECT_FLOAT_EQ(r[i - 1].x, 10500.0f - 2200.0f);
        EXPECT_FLOAT_EQ(r[i - 1].y, 6500.0f - 400.0f);
      }
    EXPECT_TRUE(found) << fit;
  }
}

// The HPGL file's own feature rule: the setting file's markers until a
// pattern is added or the user changes them; a profile's own curves only
// in loading order; a microstructure plot's until a linear fit is drawn.
// Markers: setting file circles (" CI"), the pattern's own squares (" ER"),
// the profile's and the microstructure's plus signs and crosses (" PD").
TEST(CurvidexHpgl, FeaturesByTheExportsOwnRule) {
  struct Case {
    const char* what;
    bool changed, added, profile, descending, mic, fit;
    const char* mark;
  };
  const Case cases[] = {
      {"as set", false, false, false, false, false, false, " CI  20.00;"},
      {"markers changed", true, false, false, false, false, false, " ER 40.00, 40.00"},
      {"a pattern added", false, true, false, false, false, false, " ER 40.00, 40.00"},
      {"profile", false, false, true, false, false, false, " WG  20.00, 0, 360; "},
      {"profile drawn backwards", false, false, true, true, false, false, " CI  20.00;"},
      {"microstructure", false, false, false, false, true, false, " RR 40.00, 40.00"},
      {"microstructure with a fit", false, false, false, false, true, true, " CI  20.00;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    curvidex_params p = hump_state();
    Plot_Settings_Type s;
    p.store.pattern_features_in_setting_file(1) = Pattern_Features_Type{255, 4, 1.0f, 0, 1};
    p.store.pattern_features(1) = Pattern_Features_Type{255, 6, 1.0f, 0, 1};
    p.store.PRF_pattern_features(1) = Pattern_Features_Type{255, 5, 1.0f, 0, 1};
    p.store.MIC_pattern_features(1) = Pattern_Features_Type{255, 7, 1.0f, 0, 1};
    p.state.drawing.style_changed = c.changed;
    p.state.kind.prf_file = p.state.kind.profile_file_loaded = c.profile;
    p.state.drawing.ascending_order = !c.descending;
    p.state.kind.microstructure_plot = c.mic;
    p.state.drawing.linear_fit_shown = c.fit;
    ASSERT_TRUE(prepare_redraw(p, s));
    p.plot.nb_added_patterns = c.added ? 1 : 0;
    EXPECT_NE(hpgl_text(p, s).find(c.mark), std::string::npos);
  }
}

TEST(CurvidexHpgl, MarkersWidthsAndLabelFormats) {
  curvidex_params p = hump_state();
  Plot_Settings_Type s;
  p.state.drawing.style_changed = true;  // markers chosen by the user
  p.store.pattern_features(1) = Pattern_Features_Type{255, 4, 1.0f, 0, 1};
  ASSERT_TRUE(prepare_redraw(p, s));
  std::string file = hpgl_text(p, s);
  EXPECT_NE(file.find(" CI  20.00;"), std::string::npos);
  p.store.pattern_features(1) = Pattern_Features_Type{255, 6, 1.0f, 0, 1};
  file = hpgl_text(p, s);
  EXPECT_NE(file.find(" ER 40.00, 40.00"), std::string::npos);
  // Frame width 0.8: 9000 x 0.8 / 0.7 = 10285.7 wide, left 857.
  s.frame_width = 0.8f;
  ASSERT_TRUE(prepare_redraw(p, s));
  EXPECT_EQ(hpgl_text(p, s).substr(0, 36), " IN; PS4;SP1;RO 0;\n PU  857., 1200.\n");
  // Fixed intervals 0, 0.5, 1.0, 1.5: one decimal each.
  s.frame_width = 0.7f;
  p.state.view.auto_x_intervals = false;
  s.x_major_intervals = 3;
  p.state.view.zoom_range_set = true;
  p.state.view.view_x_min = 0.0f, p.state.view.view_x_max = 1.5f;
  ASSERT_TRUE(prepare_redraw(p, s));
  std::vector<std::string> labels;
  for (const Hp_Record& rec : parse(hpgl_text(p, s)))
    if (rec.op == "LB") labels.push_back(rec.text);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[0], "0.0");
  EXPECT_EQ(labels[1], "0.5");
  EXPECT_EQ(labels[2], "1.0");
  EXPECT_EQ(labels[3], "1.5");
  EXPECT_EQ(ecrire_hp("  A\x03" "B  "), " LB A B\x03;");
  EXPECT_EQ(positionnement_hp(123.4f, -5.6f), " PU  123.,   -6.");
  EXPECT_EQ(ligne_hp(1500.0f, 1200.0f), " PD 1500., 1200.");
}

TEST(CurvidexHpgl, FileNamedWrittenAndReported) {
  const fs::path dir = fs::temp_directory_path() / "curvidex_hpgl_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  curvidex_params p = hump_state();
  Plot_Settings_Type s;
  ASSERT_TRUE(prepare_redraw(p, s));
  std::vector<std::string> boxes, kinds;
  std::string answer = (dir / "plot.HGL").string();
  Export_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  h.launch = [&](const std::string& k) { kinds.push_back(k); };
  h.save_name = [&](const std::string& title, const std::string&, const std::string&, const std::string& pattern) {
    EXPECT_EQ(title, "Select a file name to save as .HGL file:.");
    EXPECT_EQ(pattern, "*.HGL;*.HPGL");
    return answer;
  };
  EXPECT_EQ(create_hpgl_file(p, s, h), (dir / "plot.HGL").string());
  std::ifstream in(dir / "plot.HGL");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), hpgl_text(p, s));
  EXPECT_EQ(p.state.files.current_file_name, (dir / "plot.HGL").string());  // the export is the current file
  EXPECT_EQ(boxes.back(), "HPGL plot.HGL file has been created");  // the name without its folder
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_EQ(kinds[0], "HGL");
  answer = (dir / "none" / "x.hgl").string();
  EXPECT_EQ(create_hpgl_file(p, s, h), "");
  EXPECT_EQ(boxes.back(), "! Error opening the x.hgl file !");
  EXPECT_EQ(p.state.files.current_file_name, answer);  // named before the file was tried
  EXPECT_EQ(kinds.size(), 1u);
  // hp2xx, when installed, renders the file to a picture that is not blank.
  if (std::system("command -v hp2xx >/dev/null 2>&1") == 0) {
    const std::string png = (dir / "plot.png").string();
    ASSERT_EQ(std::system(("hp2xx -q -m png -f " + korv::test::shell_quoted(png) + " " +
                           korv::test::shell_quoted((dir / "plot.HGL").string()) + " >/dev/null 2>&1").c_str()), 0);
    EXPECT_GT(fs::file_size(png), 200u);
  }
  fs::remove_all(dir);
}

// hp2xx, an independent HPGL reader, takes every pen move of the file where
// it stands: its gnuplot output in true size (mm, 40 plotter units a mm)
// holds each PU/PD point of the records, and its first move is the frame's
// corner.  A label not closed by its end-of-text character would swallow
// the records after it.
TEST(CurvidexHpgl, Hp2xxReadsEveryPenMove) {
  if (std::system("command -v hp2xx >/dev/null 2>&1") != 0) GTEST_SKIP() << "hp2xx absent";
  const fs::path dir = fs::temp_directory_path() / "curvidex_hpgl_hp2xx ü.d";
  fs::remove_all(dir);
  fs::create_directories(dir);
  curvidex_params p = hump_state();
  Plot_Settings_Type s;
  p.state.legends.x_legend = "2 Theta (deg.)";
  p.state.legends.main_title = "LaMnO3";
  ASSERT_TRUE(prepare_redraw(p, s));
  const std::string file = hpgl_text(p, s);
  const std::string hgl = (dir / "plot.hgl").string(), gpt = (dir / "plot.gpt").string();
  {
    std::ofstream out(hgl);
    out << file;
  }
  ASSERT_EQ(std::system(("hp2xx -q -m gpt -t -f " + korv::test::shell_quoted(gpt) + " " +
                         korv::test::shell_quoted(hgl) + " >/dev/null 2>&1").c_str()), 0);
  std::vector<std::pair<double, double>> seen;
  std::ifstream in(gpt);
  for (std::string line; std::getline(in, line);) {
    double x = 0, y = 0;
    if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) seen.push_back({x, y});
  }
  ASSERT_FALSE(seen.empty());
  // Every drawn segment: a PD point and the point the pen came from (a PU
  // before a label only moves the pen and draws nothing of itself).
  int moves = 0;
  const std::vector<Hp_Record> records = parse(file);
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i].op != "PD") continue;
    for (const Hp_Record* r : {&records[i - 1], &records[i]}) {
      ++moves;
      const double x = std::round(r->x) / 40.0, y = std::round(r->y) / 40.0;
      bool found = false;
      for (const auto& q : seen) found = found || (std::fabs(q.first - x) < 0.013 && std::fabs(q.second - y) < 0.013);
      EXPECT_TRUE(found) << r->op << " " << r->x << ", " << r->y;
    }
  }
  EXPECT_GT(moves, 400);  // the frame, the ticks and the 201 points of the curve
  EXPECT_NEAR(seen.front().first, 1500.0 / 40.0, 0.013);
  EXPECT_NEAR(seen.front().second, 1200.0 / 40.0, 0.013);
  fs::remove_all(dir);
}

}  // namespace curvidex_hpgl_test

namespace curvidex_hpgl_test {

// The extension of an export goes only to a name with no "." anywhere in
// its path: a dot of a folder leaves the name as typed.
TEST(CurvidexHpgl, ExtensionOnlyForAPathWithoutADot) {
  const struct {
    const char *typed, *written;
  } cases[] = {
      {"plot", "plot.HGL"},
      {"/home/jdoe/plot", "/home/jdoe/plot.HGL"},
      {"plot.ps", "plot.ps"},
      {"/home/j.doe/plot", "/home/j.doe/plot"},
      {"./benzene", "./benzene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    curvidex_params p = hump_state();
    Export_Hooks h;
    h.save_name = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      return std::string(c.typed);
    };
    std::string chosen;
    EXPECT_EQ(interactive_export_name(p, h, "t", "HPGL file", "*.HGL;*.HPGL", ".HGL", chosen), c.written);
    EXPECT_EQ(chosen, c.typed);
    EXPECT_EQ(p.state.files.current_file_name, c.written);
  }
}

}  // namespace curvidex_hpgl_test
