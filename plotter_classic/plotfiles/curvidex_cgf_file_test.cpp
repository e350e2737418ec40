#include "curvidex_cgf_file.h"

#include <array>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_store.h"
#include "korv_io_format.h"
#include "korv_test_files.h"

namespace curvidex_cgf_file_test {

using namespace curvidex_classic;
using korv::io::fmt;

Plot_Graphic_File sample() {
  Plot_Graphic_File f;
  Plot_File_View& v = f.view;
  v.x_legend = default_2theta_legend;
  v.y_legend = "Intensity (arb. units)";
  v.main_legend = "Quartz: a colon in the title";
  v.xmin = 10.0f, v.xmax = 80.0f, v.ymin = -5.0f, v.ymax = 1200.0f;
  v.x_first_graduation = 10.0f, v.x_last_graduation = 80.0f;
  v.auto_x_minor_intervals = false;
  v.excluded_regions = {{0.0f, 10.0f}, {78.5f, 180.0f}};
  v.x_major_intervals = 7, v.auto_x_major_intervals = false;
  v.x_grid = true;
  v.frame = {2, 3, 3, 1, 1, 5, 5, 2, 2};
  v.error_bars = true;
  v.colours[0] = 255 + 256 * 10;
  v.fonts[0] = {"Arial", 18, true, false, true, true, 0.0f};
  v.x_legend_position = {0.55f, 0.9f, 0.0f};
  Plot_File_Pattern a;
  a.full_path = "/data/quartz.dat";
  a.title = "quartz.dat";
  a.features = {255, 4, 1.5f, 1, 2};
  a.data = Cgf_Data::xy_sigma;
  a.x = {10.0f, 10.02f, 10.04f};
  a.y = {123.4567f, 200.0f, 1100.5f};
  a.sigma = {11.1087f, 14.1421f, 33.1738f};
  Plot_File_Pattern b;
  b.title = "hkl";
  b.features = {65280, 2, 3.0f, 0, 1};
  b.data = Cgf_Data::xy_comment;
  b.x = {20.859f, 26.639f};
  b.y = {5.0f, 5.0f};
  b.texts = {"(  1  0  0)  1    ", "(  1  0  1)  1   k1"};
  Plot_File_Pattern c;
  c.data = Cgf_Data::xy_text;
  c.x = {30.0f, 40.0f};
  c.y = {1.0f, 2.0f};
  c.texts = {"(2 0 0)  30.0000", ""};
  f.patterns = {a, b, c};
  return f;
}

std::string write(const std::string& path, const std::vector<std::string>& lines) {
  korv::test::write_lines(path, lines);
  return path;
}

TEST(CurvidexCgfFile, WrittenAndReadBack) {
  korv::test::Scratch_Dir dir("cgf_round");
  const Plot_Graphic_File f = sample();
  const std::vector<std::string> lines = cgf_lines(f, false, "28-12-2026  at 10:00:00");
  // The 2theta legend in the Symbol font's letters and face.
  EXPECT_EQ(lines[6], "# X LEGEND TEXT   : 2q (\xB0)");
  bool symbol = false;
  for (const std::string& l : lines) symbol = symbol || l.rfind("#      X LEGEND:  Symbol", 0) == 0;
  EXPECT_TRUE(symbol);
  EXPECT_EQ(lines[12], "# XMIN XMAX:           " + fmt("(4(2x,f15.5),3(2x,i2))", 10.0f, 80.0f, 10.0f, 80.0f, 1, 1, 0));
  EXPECT_EQ(lines[14], "# NUMBER OF EXCLUDED REGIONS:   2");
  EXPECT_EQ(lines[16], "#        EXCLUDED REGION  2:        78.50000      180.00000");
  const std::string path = write((dir.path / "plot.cgf").string(), lines);
  const std::vector<std::string> on_disk = korv::test::read_lines(path);
  const auto block = std::find(on_disk.begin(), on_disk.end(), "#   DATA: X Y SIGY");
  ASSERT_NE(block, on_disk.end());
  EXPECT_EQ(*(block + 1), fmt("(3f15.7)", 10.0f, 123.4567f, 11.1087f));
  Plot_Graphic_File back;
  back.view.fonts[1] = {"Times New Roman", 14, true, false, false, true, 0.0f};
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
  const Plot_File_View& v = back.view;
  // The legend as the file writes it, "2q (" 0xB0 ")", in the Symbol face.
  EXPECT_EQ(v.x_legend, "2q (\xB0)");
  // Every font line is read, the X legend's "Symbol" too.
  EXPECT_EQ(v.fonts[1].typeface, "Symbol");
  EXPECT_EQ(v.fonts[1].size, f.view.fonts[1].size);
  EXPECT_EQ(v.fonts[0], f.view.fonts[0]);
  EXPECT_EQ(v.main_legend, f.view.main_legend);
  EXPECT_EQ(v.excluded_regions, f.view.excluded_regions);
  EXPECT_EQ(v.frame, f.view.frame);
  EXPECT_EQ(v.colours, f.view.colours);
  EXPECT_FALSE(v.auto_x_minor_intervals);
  EXPECT_FALSE(v.auto_x_major_intervals);
  EXPECT_EQ(v.x_major_intervals, 7);
  EXPECT_TRUE(v.x_grid);
  EXPECT_TRUE(v.error_bars);
  EXPECT_FLOAT_EQ(v.x_legend_position.x, 0.55f);
  ASSERT_EQ(back.patterns.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Plot_File_Pattern &w = f.patterns[k], &r = back.patterns[k];
    EXPECT_EQ(r.data, w.data) << k;
    ASSERT_EQ(r.x.size(), w.x.size()) << k;
    for (std::size_t i = 0; i < w.x.size(); ++i) {
      EXPECT_NEAR(r.x[i], w.x[i], 1e-4) << k;
      EXPECT_NEAR(r.y[i], w.y[i], 1e-4) << k;
      if (w.data == Cgf_Data::xy_sigma) {
        EXPECT_NEAR(r.sigma[i], w.sigma[i], 1e-4);
      }
    }
    if (k > 0) {
      EXPECT_EQ(r.features, w.features) << k;
    }
    EXPECT_EQ(r.title, w.title);
  }
  // FILE_NAME is the name the plot was made from: it is not taken back.
  EXPECT_EQ(back.patterns[0].full_path, "");
  EXPECT_EQ(back.patterns[1].texts[1], "(  1  0  1)  1   k1");
  EXPECT_EQ(back.patterns[2].texts[0], "(2 0 0)  30.0000");
  EXPECT_EQ(back.patterns[2].texts[1], "");
  EXPECT_TRUE(back.view.write_hkl_texts);

  // Into the store.
  curvidex_params p;
  p.dims.Max_Patterns = 4;
  p.dims.MaxPoints = 10;
  ASSERT_EQ(allocate_arrays(p), "");
  p.store.sigY = korv::Array2<float>(10, 4, 0.0f);
  p.store.sigma = korv::Array1<int>(4, 0);
  ASSERT_TRUE(cgf_to_store(back, p));
  EXPECT_EQ(p.state.selection.nb_patterns, 3);
  EXPECT_EQ(p.store.nombre_de_points(1), 3);
  EXPECT_NEAR(p.store.sigY(3, 1), 33.1738f, 1e-4);
  EXPECT_EQ(p.store.sigma(1), 1);
  EXPECT_EQ(p.store.pattern_features(2), f.patterns[1].features);
}

// A font line of a plot file read as the settings file reads it: a line
// whose size column is blank or not a number, or with nothing after its
// colon, leaves the font as it was; one cut after its size takes the
// typeface and size with the flags F; only a capital T is true.
TEST(CurvidexCgfFile, FontLinesReadAsTheSettingsReadThem) {
  korv::test::Scratch_Dir dir("cgf_fonts");
  const Text_Font before{"Courier", 9, true, true, true, true, 0.0f};
  const std::string head = "#    MAIN TITLE:  ";
  const std::string arial = "Arial" + std::string(15, ' ') + std::string(5, ' ');
  const std::string flags = std::string(10, ' ') + "F" + std::string(10, ' ') + "F" + std::string(10, ' ') + "F";
  const struct {
    std::string line;
    Text_Font want;
  } cases[] = {
      {head + "Arial", before},
      {head + arial + " ab" + flags + std::string(10, ' ') + "T", before},
      {head + "   ", before},
      {head + arial + " 12", {"Arial", 12, false, false, false, false, 0.0f}},
      {head + arial + " 12" + flags + std::string(10, ' ') + "T", {"Arial", 12, false, false, false, true, 0.0f}},
      {head + arial + " 12" + flags + std::string(10, ' ') + "t", {"Arial", 12, false, false, false, false, 0.0f}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = cgf_lines(sample(), false, "28-12-2026  at 10:00:00");
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
    ASSERT_NE(at, lines.end());
    *at = c.line;
    const std::string path = write((dir.path / "fonts.cgf").string(), lines);
    Plot_Graphic_File back;
    back.view.fonts[0] = before;
    std::string message, warning;
    ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
    EXPECT_EQ(back.view.fonts[0], c.want) << "[" << c.line << "]";
    Text_Font settings = before;
    read_font_params(" main title   :  " + c.line.substr(head.size()), settings);
    EXPECT_EQ(settings, c.want) << "[" << c.line << "]";
  }
}

TEST(CurvidexCgfFile, TheRefinementProgramsFile) {
  Plot_Graphic_File f;
  f.data_directory = "/data/run 7/";
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(std::string(KORV_TEST_DATA_DIR) + "/pravelin_anomalous.cgf", false, {}, f, message, warning)) << message;
  ASSERT_EQ(f.patterns.size(), 2u);
  // A block's FILE NAME: the data folder and the value's first item.
  EXPECT_EQ(f.patterns[0].full_path, "/data/run 7/Yobs:");
  EXPECT_EQ(f.patterns[1].title, "Calculated difference");
  EXPECT_EQ(f.patterns[1].features.colour, 255 * 65536);
  EXPECT_EQ(f.patterns[0].y, (std::vector<float>{1.5f, 45.25f, -4.75f}));
  EXPECT_EQ(f.view.main_legend, "Anomalous dispersion patterns for : LaMnO3");
  EXPECT_EQ(f.view.x_legend, "2Theta (degrees)");
  // Six frame values: the Y tics as the X tics.
  EXPECT_EQ(f.view.frame, (std::array<int, 9>{3, 3, 3, 1, 1, 4, 4, 3, 3}));
  EXPECT_EQ(f.view.xmin, 10.0f);
  EXPECT_EQ(f.view.ymax, 50.0f);
  EXPECT_EQ(f.view.x_major_intervals, 6);
}

TEST(CurvidexCgfFile, TemplateKeepsFeaturesOnly) {
  korv::test::Scratch_Dir dir("tpl");
  Plot_Graphic_File f = sample();
  // The fourth WRITE TEXT flag is the plot's file-name switch in a template too.
  f.view.write_prf_file_names = true;
  f.view.write_file_names = false;
  const std::vector<std::string> lines = cgf_lines(f, true, "28-12-2026  at 10:00:00");
  EXPECT_EQ(lines[0], "# PRF template file created by Curvidex:");
  const auto write_text = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.rfind("# WRITE TEXT", 0) == 0; });
  ASSERT_NE(write_text, lines.end());
  EXPECT_EQ(*write_text, "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name): " +
                           fmt("(4i3)", f.view.write_x_graduations ? 1 : 0, f.view.write_y_graduations ? 1 : 0,
                               f.view.write_negative_y_graduations ? 1 : 0, 0));
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("FILE_NAME"), std::string::npos);
    EXPECT_EQ(l.find("NUMBER OF POINTS"), std::string::npos);
    EXPECT_EQ(l.find("DATA:"), std::string::npos);
  }
  Plot_Graphic_File back;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "p.tpl").string(), lines), true, {}, back, message, warning))
      << message;
  ASSERT_EQ(back.patterns.size(), 3u);
  EXPECT_TRUE(back.patterns[0].x.empty());
  EXPECT_EQ(back.patterns[2].features, f.patterns[2].features);
  EXPECT_FALSE(back.view.write_prf_file_names);
}

TEST(CurvidexCgfFile, RefusedFiles) {
  korv::test::Scratch_Dir dir("cgf_bad");
  const std::vector<std::string> good = cgf_lines(sample(), false, "28-12-2026  at 10:00:00");
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    std::string message;  // start of the message
    Cgf_Limits limits;
  };
  auto replace = [](std::vector<std::string>& l, const std::string& start, const std::string& by) {
    for (std::string& s : l)
      if (s.rfind(start, 0) == 0) {
        s = by;
        return;
      }
    ADD_FAILURE() << start;
  };
  const Case cases[] = {
      {"no end line", [](std::vector<std::string>& l) { l.pop_back(); }, "! No END OF FILE line !", {}},
      {"a feature before any block",
       [](std::vector<std::string>& l) { l.insert(l.begin() + 3, "#            MARKER :      4"); },
       "PATTERN NUMBER NOT DEFINED !", {}},
      {"bad XMIN count after the blocks",
       [&](std::vector<std::string>& l) { l.insert(l.end() - 1, "# XMIN XMAX:  1 2 3"); },
       "! XMIN XMAX: 2, 6 or 7 values !", {}},
      {"zero points", [&](std::vector<std::string>& l) { replace(l, "#  NUMBER OF POINTS", "#  NUMBER OF POINTS : 0"); },
       "! NUMBER OF POINTS = 0 !", {}},
      {"bad colour", [&](std::vector<std::string>& l) { replace(l, "#          RGBCOLOR", "#          RGBCOLOR : RGB(x)"); },
       "! Unreadable colour !", {}},
      {"more blocks than the store", [](std::vector<std::string>&) {}, " !! Increase MaxPoints", {2, 100, 100}},
      {"101 excluded regions",
       [&](std::vector<std::string>& l) {
         replace(l, "# NUMBER OF EXCLUDED REGIONS", "# NUMBER OF EXCLUDED REGIONS: 101");
       },
       "! Too many excluded regions", {}},
      {"data cut short", [](std::vector<std::string>& l) { l.erase(l.end() - 2); }, "! A data block ends before its points !", {}},
      {"a text line whose X does not read",
       [](std::vector<std::string>& l) {
         const auto h = std::find(l.begin(), l.end(), std::string("#   DATA: X Y COMMENT"));
         ASSERT_NE(h, l.end());
         *(h + 1) = "     abc      5.0000000  (  1  0  0)  1";
       },
       "! Unreadable data line !", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = good;
    c.change(lines);
    Plot_Graphic_File f;
    std::string message, warning;
    EXPECT_FALSE(lecture_fichier_cgf(write((dir.path / "bad.cgf").string(), lines), false, c.limits, f, message,
                                     warning));
    EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    EXPECT_NE(message.find("(line "), std::string::npos);
  }
}

// A soft failure of a view line (an XMIN XMAX line of three values, an
// unknown kind of microstructure plot) is overridden by a pattern key after
// it: the file loads.  A file that does not open fails with no message.
// A line is read to its 132nd character: a legend of 150 letters after
// its 20-character key keeps 112; a pattern's FILE NAME is kept whole.
TEST(CurvidexCgfFile, LinesReadToTheirFirst132Characters) {
  korv::test::Scratch_Dir dir("cgf_long");
  std::vector<std::string> lines = cgf_lines(sample(), false, "28-12-2026  at 10:00:00");
  auto at = [&lines](const std::string& key) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(key, 0) == 0; });
  };
  const auto legend = at("# X LEGEND TEXT   : ");
  ASSERT_NE(legend, lines.end());
  *legend = "# X LEGEND TEXT   : " + std::string(150, 'a');
  ASSERT_EQ(std::string("# X LEGEND TEXT   : ").size(), 20u);
  const auto count = at("#  NUMBER OF POINTS");
  ASSERT_NE(count, lines.end());
  const std::string name = std::string(140, 'n') + ".dat";
  lines.insert(count, "#        FILE NAME  : " + name);
  Plot_Graphic_File f;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "long.cgf").string(), lines), false, {}, f, message, warning))
      << message;
  EXPECT_EQ(f.view.x_legend, std::string(112, 'a'));
  ASSERT_FALSE(f.patterns.empty());
  EXPECT_EQ(f.patterns[0].full_path.substr(f.patterns[0].full_path.size() - name.size()), name);
}

TEST(CurvidexCgfFile, ALaterPatternKeyOverridesASoftFailure) {
  korv::test::Scratch_Dir dir("cgf_soft");
  for (const char* view_line : {"# XMIN XMAX:  1 2 3", "# X SPACE:    0  5"}) {
    SCOPED_TRACE(view_line);
    std::vector<std::string> lines = cgf_lines(sample(), false, "28-12-2026  at 10:00:00");
    lines.insert(lines.begin() + 3, view_line);
    Plot_Graphic_File f;
    std::string message, warning;
    EXPECT_TRUE(lecture_fichier_cgf(write((dir.path / "soft.cgf").string(), lines), false, {}, f, message, warning))
        << message;
    EXPECT_EQ(f.patterns.size(), 3u);
  }
  Plot_Graphic_File f;
  std::string message = "x", warning;
  EXPECT_FALSE(lecture_fichier_cgf((dir.path / "none.cgf").string(), false, {}, f, message, warning));
  EXPECT_EQ(message, "");
}

TEST(CurvidexCgfFile, RangeFromEachPatternsOwnPoints) {
  korv::test::Scratch_Dir dir("cgf_range");
  const std::vector<std::string> lines = {
      "# .CGF", "# NUMBER OF PATTERNS: 2", "# >>>>>>>> PATTERN #: 1", "#  NUMBER OF POINTS : 3", "# DATA: X Y",
      "1 10 2 20", "3 30",  // one list over two lines
      "# PATTERN #: 2", "# NUMBER OF POINTS : 1", "# DATA: X Y", "-4 5", "# END OF FILE"};
  Plot_Graphic_File f;
  f.view.xmin = 1.0f, f.view.xmax = 0.0f;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "r.cgf").string(), lines), false, {}, f, message, warning))
      << message;
  EXPECT_EQ(f.view.xmin, -4.0f);
  EXPECT_EQ(f.view.xmax, 3.0f);
  EXPECT_EQ(f.view.ymin, 5.0f);
  EXPECT_EQ(f.view.ymax, 30.0f);
  EXPECT_EQ(f.patterns[0].x, (std::vector<float>{1, 2, 3}));
  // Points above MaxPoints are cut and reported.
  Plot_Graphic_File g;
  ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "r.cgf").string(), lines), false, {15, 2, 6000}, g, message,
                                   warning));
  EXPECT_NE(warning.find("cut to MaxPoints = 2"), std::string::npos);
  EXPECT_EQ(g.patterns[0].x.size(), 2u);
}

// A negative count reads on: a negative pattern count gives way to the
// blocks read, a block of a negative point count holds no point (the lines
// after its header match no key and are skipped), under any data header.
TEST(CurvidexCgfFile, NegativeCountsReadOn) {
  korv::test::Scratch_Dir dir("cgf_negative");
  struct Case {
    const char* patterns;
    const char* points;
    const char* header;
    std::size_t first_points;
  };
  const Case cases[] = {
      {"# NUMBER OF PATTERNS: -3", "#  NUMBER OF POINTS : 2", "# DATA: X Y", 2},
      {"# NUMBER OF PATTERNS: 2", "#  NUMBER OF POINTS : -2", "# DATA: X Y", 0},
      {"# NUMBER OF PATTERNS: 2", "#  NUMBER OF POINTS : -2", "# DATA: X Y SIGY", 0},
      {"# NUMBER OF PATTERNS: 2", "#  NUMBER OF POINTS : -1", "# DATA: X Y TEXT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.patterns) + " / " + c.points + " / " + c.header);
    const bool sigma = std::string(c.header).find("SIGY") != std::string::npos;
    const std::vector<std::string> lines = {"# .CGF",
                                            c.patterns,
                                            "# >>>>>>>> PATTERN #: 1",
                                            c.points,
                                            c.header,
                                            sigma ? "1 10 1" : "1 10",
                                            sigma ? "2 20 1" : "2 20",
                                            "# >>>>>>>> PATTERN #: 2",
                                            "#  NUMBER OF POINTS : 1",
                                            "# DATA: X Y",
                                            "-4 5",
                                            "# END OF FILE"};
    Plot_Graphic_File f;
    std::string message, warning;
    ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "n.cgf").string(), lines), false, {}, f, message, warning))
        << message;
    ASSERT_EQ(f.patterns.size(), 2u);
    EXPECT_EQ(f.patterns[0].x.size(), c.first_points);
    EXPECT_EQ(f.patterns[1].x, (std::vector<float>{-4.0f}));
    EXPECT_EQ(f.patterns[1].y, (std::vector<float>{5.0f}));
  }
}

TEST(CurvidexCgfFile, SavedFromTheStore) {
  korv::test::Scratch_Dir dir("cgf_store");
  const korv::test::Current_Folder here(dir.path);  // a bare name, as typed
  curvidex_params p;
  p.dims.Max_Patterns = 3;
  p.dims.MaxPoints = 5;
  ASSERT_EQ(allocate_arrays(p), "");
  p.store.sigY = korv::Array2<float>(5, 3, 0.0f);
  p.store.sigma = korv::Array1<int>(3, 0);
  for (int i = 1; i <= 3; ++i) {
    p.store.nombre_de_points(i) = 2;
    p.store.trace_pattern(i) = i != 2;
    p.store.data_file_features(i).full_path = "/d/p" + std::to_string(i) + ".dat";
    p.store.pattern_features(i) = {i, i, float(i), i, i};
    for (int k = 1; k <= 2; ++k) p.store.X(k, i) = float(k), p.store.Y(k, i) = float(100 * i + k), p.store.sigY(k, i) = 0.5f * float(k);
  }
  p.store.sigma(3) = 1;
  p.state.selection.nb_patterns = 3;
  p.state.dirs.settings_dir = dir.path.string();
  std::vector<std::string> boxes;
  Plot_File_Services svc;
  svc.box = [&](const std::string&, const std::string& m) { boxes.push_back(m); };
  svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
    return std::string("plot");
  };
  Plot_File_View view;
  const std::string path = save_as_cgf(p, view, true, "save", svc);
  EXPECT_EQ(path, std::string("plot.CGF"));
  EXPECT_EQ(boxes.back(), "plot.CGF file has been created");
  Plot_Graphic_File back;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
  ASSERT_EQ(back.patterns.size(), 2u);  // pattern 2 is not drawn
  EXPECT_EQ(back.patterns[0].data, Cgf_Data::xy);
  EXPECT_EQ(back.patterns[1].data, Cgf_Data::xy_sigma);
  EXPECT_EQ(back.patterns[1].y, (std::vector<float>{301.0f, 302.0f}));
  EXPECT_EQ(back.patterns[1].sigma, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(back.patterns[1].title, "p3.dat");
  EXPECT_EQ(back.patterns[1].features, p.store.pattern_features(3));

  // The last file: no dialog, no box; descending order writes 3 first.
  p.state.drawing.ascending_order = false;
  const std::size_t shown = boxes.size();
  EXPECT_EQ(save_as_cgf(p, view, true, "last", svc), (dir.path / "last.cgf").string());
  EXPECT_EQ(boxes.size(), shown);
  ASSERT_TRUE(lecture_fichier_cgf((dir.path / "last.cgf").string(), false, {}, back, message, warning));
  EXPECT_EQ(back.patterns[0].y[0], 301.0f);
  // A template holds every pattern, without points.
  const std::string tpl = save_as_cgf(p, view, true, "PRF_template", svc);
  EXPECT_EQ(tpl, std::string("plot.TPL"));
  EXPECT_EQ(p.state.files.template_file_name, tpl);
  ASSERT_TRUE(lecture_fichier_cgf(tpl, true, {}, back, message, warning)) << message;
  EXPECT_EQ(back.patterns.size(), 3u);
}

// A plot file that cannot be written, saved or at the quit, is reported as
// an open error without a message: "! Problem !" titled with the short name,
// the reason after it, and with logging on " => ! Problem !" and " ".
TEST(CurvidexCgfFile, AnUnwritablePlotFileIsAProblem) {
  korv::test::Scratch_Dir dir("cgf_unwritable");
  struct Case {
    const char* mode;
    bool logging;
    const char* title;
  };
  const Case cases[] = {{"save", true, "Curvidex message:plot.CGF"},
                        {"save", false, "Curvidex message:plot.CGF"},
                        {"last", true, "Curvidex message:last.cgf"}};
  for (const Case& c : cases) {
    curvidex_params p;
    p.dims.Max_Patterns = 2;
    p.dims.MaxPoints = 3;
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.nombre_de_points(1) = 1;
    p.store.trace_pattern(1) = 1;
    p.store.X(1, 1) = 10.0f, p.store.Y(1, 1) = 100.0f;
    p.state.selection.nb_patterns = 1;
    const std::filesystem::path missing = dir.path / "no such folder";
    p.state.dirs.settings_dir = missing.string();
    const std::string log = (dir.path / (std::string(c.mode) + (c.logging ? "-on.log" : "-off.log"))).string();
    p.state.dirs.log_enabled = c.logging;
    p.state.dirs.log_file_name = log;
    std::vector<std::pair<std::string, std::string>> boxes;
    Plot_File_Services svc;
    svc.box = [&](const std::string& t, const std::string& m) { boxes.emplace_back(t, m); };
    svc.save_dialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      return (missing / "plot.CGF").string();
    };
    EXPECT_EQ(save_as_cgf(p, Plot_File_View{}, false, c.mode, svc), "") << c.mode;
    ASSERT_EQ(boxes.size(), 1u) << c.mode;
    EXPECT_EQ(boxes[0].first, c.title);
    EXPECT_EQ(boxes[0].second.rfind("! Problem !\n", 0), 0u) << boxes[0].second;
    EXPECT_GT(boxes[0].second.size(), std::string("! Problem !\n").size()) << "the reason follows";
    EXPECT_FALSE(p.state.command.read_ok) << c.mode;
    if (c.logging) {
      EXPECT_EQ(korv::test::read_file(log), " => ! Problem !\n \n") << c.mode;
    } else {
      EXPECT_FALSE(std::filesystem::exists(log));
    }
  }
}

// The texts of a plot file's points kept in the store and written again:
// read, put in the store, taken out of it and written, the blocks are those
// of the file.
TEST(CurvidexCgfFile, PointTextsRoundTrip) {
  korv::test::Scratch_Dir dir("cgf_texts");
  for (const Cgf_Data kind : {Cgf_Data::xy_comment, Cgf_Data::xy_text}) {
    Plot_Graphic_File f = sample();
    f.patterns[2].data = Cgf_Data::xy;  // one block of texts
    f.patterns[2].texts.clear();
    f.patterns[1].data = kind;
    const std::vector<std::string> lines = cgf_lines(f, false, "01-01-2026  at 10:00:00");
    const std::string path = write((dir.path / "t.cgf").string(), lines);
    Plot_Graphic_File back;
    std::string message, warning;
    ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
    curvidex_params p;
    p.dims = {4, 10, 20};
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.sigY = korv::Array2<float>(10, 4, 0.0f);
    p.store.sigma = korv::Array1<int>(4, 0);
    ASSERT_TRUE(cgf_to_store(back, p));
    p.state.drawing.ascending_order = true;
    const Plot_Graphic_File again = cgf_from_store(p, back.view, true, false);
    // A TEXT block turns the labels on: their block then follows the patterns.
    ASSERT_EQ(again.patterns.size(), kind == Cgf_Data::xy_text ? 4u : 3u);
    // The block of the point texts is a COMMENT block, whatever it was read from.
    EXPECT_EQ(again.patterns[1].data, Cgf_Data::xy_comment);
    EXPECT_EQ(again.patterns[1].texts, back.patterns[1].texts);
    EXPECT_EQ(again.patterns[2].data, Cgf_Data::xy);
    // The data lines of the block of texts as the file had them.
    const std::vector<std::string> written = cgf_lines(again, false, "01-01-2026  at 10:00:00");
    const std::string head = kind == Cgf_Data::xy_text ? "#   DATA: X Y TEXT" : "#   DATA: X Y COMMENT";
    const auto at = std::find(written.begin(), written.end(), "#   DATA: X Y COMMENT");
    const auto was = std::find(lines.begin(), lines.end(), head);
    ASSERT_NE(at, written.end());
    ASSERT_NE(was, lines.end());
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 3), std::vector<std::string>(was + 1, was + 3));
  }
}

// One pattern shown with error bars writes its sigmas, also when the block
// of the labels follows it.
TEST(CurvidexCgfFile, OnePatternWithErrorBarsWritesItsSigmas) {
  for (const bool labels : {false, true}) {
    curvidex_params p;
    p.dims = {4, 3, 20};
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.sigY = korv::Array2<float>(3, 1, 0.0f);
    p.store.sigma = korv::Array1<int>(4, 0);
    p.store.nombre_de_points(1) = 2;
    p.store.trace_pattern(1) = 1;
    p.store.X(1, 1) = 1.0f, p.store.X(2, 1) = 2.0f;
    p.store.sigY(1, 1) = 0.5f, p.store.sigY(2, 1) = 0.25f;
    p.state.selection.nb_patterns = 1;
    p.state.drawing.ascending_order = true;
    Plot_File_View view;
    view.error_bars = true;
    view.write_hkl_texts = labels;
    const Plot_Graphic_File f = cgf_from_store(p, view, false, false);
    ASSERT_EQ(f.patterns.size(), labels ? 2u : 1u);
    EXPECT_EQ(f.patterns[0].data, Cgf_Data::xy_sigma) << labels;
    EXPECT_EQ(f.patterns[0].sigma, (std::vector<float>{0.5f, 0.25f})) << labels;
  }
}

// Of two blocks of texts the last one gives the texts kept with the points.
TEST(CurvidexCgfFile, LastBlockOfTextsIsKept) {
  korv::test::Scratch_Dir dir("cgf_last_texts");
  const std::string path = write((dir.path / "t.cgf").string(), cgf_lines(sample(), false, "01-01-2026  at 10:00:00"));
  Plot_Graphic_File back;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
  curvidex_params p;
  p.dims = {4, 10, 20};
  ASSERT_EQ(allocate_arrays(p), "");
  ASSERT_TRUE(cgf_to_store(back, p));
  EXPECT_EQ(p.readers.comment_pattern, 3);
  EXPECT_TRUE(p.readers.comment_texts_are_labels);
  EXPECT_EQ(p.store.H_ref(1).index_text, "(2 0 0)  30.0000");
  EXPECT_EQ(p.store.H_ref(2).index_text, "");
  // A TEXT block turns the labels on and a COMMENT block after it off.
  EXPECT_TRUE(back.view.write_hkl_texts);
  Plot_Graphic_File swapped = sample();
  std::swap(swapped.patterns[1], swapped.patterns[2]);
  const std::string other = write((dir.path / "u.cgf").string(), cgf_lines(swapped, false, "01-01-2026  at 10:00:00"));
  ASSERT_TRUE(lecture_fichier_cgf(other, false, {}, back, message, warning)) << message;
  EXPECT_FALSE(back.view.write_hkl_texts);
}

// The fitted peaks of a peak-fitting profile go with pattern 5: X F10.4,
// 3X, intensity F10.2, FWHM F8.4, eta F8.4 after one blank.
TEST(CurvidexCgfFile, FittedPeaksWritten) {
  curvidex_params p;
  p.dims = {5, 4, 20};
  ASSERT_EQ(allocate_arrays(p), "");
  for (int i = 1; i <= 5; ++i) {
    p.store.nombre_de_points(i) = i == 5 ? 2 : 1;
    p.store.trace_pattern(i) = 1;
  }
  p.store.X(1, 5) = 28.4421f, p.store.X(2, 5) = 47.3025f;
  p.state.selection.nb_patterns = 5;
  p.state.drawing.ascending_order = true;
  p.state.kind.fit_profile_file = true;
  p.readers.Profile_parameter = korv::Array1<Profile_Parameter_Type>(2);
  p.readers.Profile_parameter(1) = {1234.5f, 0.1f, 0.5f};
  p.readers.Profile_parameter(2) = {88.25f, 0.125f, 0.0625f};
  const Plot_Graphic_File f = cgf_from_store(p, Plot_File_View{}, false, false);
  ASSERT_EQ(f.patterns.size(), 5u);
  EXPECT_EQ(f.patterns[3].data, Cgf_Data::xy);
  ASSERT_EQ(f.patterns[4].data, Cgf_Data::xy_comment);
  EXPECT_EQ(f.patterns[4].texts,
            (std::vector<std::string>{"    28.4421      1234.50  0.1000  0.5000", "    47.3025        88.25  0.1250  0.0625"}));
}

// A block that names some of its features changes those fields only: a
// group it does not name at all (marker and size, colour, style, pen width)
// is the settings' one, so a block with a marker alone is drawn with the
// settings' line and colour (it would vanish with colour, style and pen 0).
TEST(CurvidexCgfFile, FeatureLinesChangeTheirOwnFields) {
  korv::test::Scratch_Dir dir("features");
  struct Case {
    const char* lines;
    Pattern_Features_Type want;
  };
  const Pattern_Features_Type current{255, 2, 3.0f, 2, 3}, settings{16711680, 4, 1.5f, 1, 1};
  int green = 0;
  ASSERT_TRUE(decode_rgb_color("RGB(0,128,0)", green));
  const Case cases[] = {
      {"# MARKER : 6\n", {16711680, 6, 3.0f, 1, 1}},
      {"# SIZE : 2.5\n", {16711680, 2, 2.5f, 1, 1}},
      {"# STYLE : 4\n# PEN WIDTH : 2\n", {16711680, 4, 1.5f, 4, 2}},
      {"# MARKER : 7\n# SIZE : 1\n# RGBCOLOR : RGB(0,128,0)\n# STYLE : 0\n# PEN WIDTH : 5\n",
       {green, 7, 1.0f, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string text = std::string("# Plot graphic file\n# NUMBER OF PATTERNS : 1\n# PATTERN : 1\n") + c.lines +
                             "# NUMBER OF POINTS : 2\n# DATA: X Y\n 10.0  5.0\n 11.0  6.0\n# END OF FILE\n";
    const std::string path = (dir.path / "f.cgf").string();
    korv::test::write_file(path, text);
    Plot_Graphic_File back;
    std::string message, warning;
    ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
    curvidex_params p;
    p.dims.Max_Patterns = 4;
    p.dims.MaxPoints = 10;
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.pattern_features(1) = current;
    p.store.pattern_features_in_setting_file(1) = settings;
    ASSERT_TRUE(cgf_to_store(back, p));
    EXPECT_EQ(p.store.pattern_features(1), c.want);
  }
}

// Each block carries the features its curve is drawn with: a refinement's
// profile curves (four, three without reflections), a peak fit's five
// curves, a microstructure plot's own look, else the pattern's.
TEST(CurvidexCgfFile, BlocksCarryTheFeaturesDrawn) {
  struct Case {
    const char* kind;
    std::array<char, 5> table;  // 'R' profile, 'V' peak fit, 'M' microstructure, 'P' pattern
  };
  const Case cases[] = {{"prf", {'R', 'R', 'R', 'R', 'P'}}, {"gra", {'R', 'R', 'R', 'P', 'P'}},
                        {"xnd", {'R', 'R', 'R', 'P', 'P'}}, {"xnd+hkl", {'R', 'R', 'R', 'R', 'P'}},
                        {"plv", {'V', 'V', 'V', 'V', 'V'}}, {"mic", {'M', 'M', 'M', 'M', 'M'}},
                        {"mic+fit", {'P', 'P', 'P', 'P', 'P'}}, {"data", {'P', 'P', 'P', 'P', 'P'}}};
  for (const Case& c : cases) {
    curvidex_params p;
    p.dims = {6, 4, 20};
    ASSERT_EQ(allocate_arrays(p), "");
    for (int i = 1; i <= 5; ++i) {
      p.store.nombre_de_points(i) = 1;
      p.store.trace_pattern(i) = 1;
      p.store.pattern_features(i) = {10 + i, 1, 1.0f, 1, 1};
      if (i <= 4) p.store.PRF_pattern_features(i) = {20 + i, 2, 2.0f, 2, 2};
      p.store.PLV_pattern_features(i) = {30 + i, 3, 3.0f, 3, 3};
      p.store.MIC_pattern_features(i) = {40 + i, 4, 4.0f, 0, 1};
    }
    p.state.selection.nb_patterns = 5;
    p.state.drawing.ascending_order = true;
    Data_Kind_State& k = p.state.kind;
    const std::string kind = c.kind;
    k.profile_file_loaded = kind == "prf" || kind == "gra" || kind.rfind("xnd", 0) == 0 || kind == "plv";
    k.prf_file = kind == "prf", k.gra_file = kind == "gra", k.xnd_file = kind.rfind("xnd", 0) == 0;
    k.xnd_data_read = kind == "xnd+hkl";
    k.fit_profile_file = kind == "plv";
    k.microstructure_plot = kind.rfind("mic", 0) == 0;
    p.state.drawing.linear_fit_shown = kind == "mic+fit";
    const Plot_Graphic_File f = cgf_from_store(p, Plot_File_View{}, false, false);
    ASSERT_EQ(f.patterns.size(), 5u) << kind;
    for (int i = 1; i <= 5; ++i) {
      const char t = c.table[std::size_t(i - 1)];
      const Pattern_Features_Type want = t == 'R'   ? p.store.PRF_pattern_features(i)
                                         : t == 'V' ? p.store.PLV_pattern_features(i)
                                         : t == 'M' ? p.store.MIC_pattern_features(i)
                                                    : p.store.pattern_features(i);
      EXPECT_EQ(f.patterns[std::size_t(i - 1)].features, want) << kind << " " << i;
    }
  }
}

// 2theta of reflection hkl of a cubic cell by Bragg's law.
float cubic_two_theta(double a, int h, int k, int l, double lambda) {
  return float(2.0 * std::asin(lambda * std::sqrt(double(h * h + k * k + l * l)) / (2.0 * a)) * 180.0 / M_PI);
}

// The data lines of the block that follows header number `which` (0 the first).
std::vector<std::string> block_lines(const std::vector<std::string>& lines, const std::string& header, int which,
                                     int count) {
  auto at = lines.begin();
  for (int w = 0; w <= which; ++w) {
    at = std::find(w == 0 ? lines.begin() : at + 1, lines.end(), header);
    if (at == lines.end()) return {};
  }
  if (lines.end() - at <= count) return {};
  return std::vector<std::string>(at + 1, at + 1 + count);
}

// A refinement's profile plot of silicon (a = 5.43102 A, lambda 1.5406 A):
// observed, calculated and difference curves and the reflections 111 of
// phase 1 and 311 of phase 2 (the latter of propagation vector 1, (1/2 0 0)).
// The reflections' block carries each label (indices, phase I2, four blanks,
// the vector or nothing), the extra block the labels written on the plot
// with the position and d = a / sqrt(h2 + k2 + l2) by each phase's switches
// (phase 1 both, phase 2 d only), standing on the calculated curve.  Read
// back, each block gives its texts again.
TEST(CurvidexCgfFile, BraggPlotLabelsWrittenAndReadBack) {
  korv::test::Scratch_Dir dir("cgf_bragg");
  curvidex_params p;
  p.dims = {6, 5, 20};
  ASSERT_EQ(allocate_arrays(p), "");
  Pattern_Store_Type& st = p.store;
  const float t111 = cubic_two_theta(5.43102, 1, 1, 1, 1.5406), t311 = cubic_two_theta(5.43102, 3, 1, 1, 1.5406);
  const float xs[3] = {t111, 47.3f, t311}, calc[3] = {900.0f, 500.0f, 300.0f};
  for (int c = 1; c <= 3; ++c) {
    st.nombre_de_points(c) = 3;
    for (int k = 1; k <= 3; ++k) st.X(k, c) = xs[k - 1], st.Y(k, c) = c == 2 ? calc[k - 1] : 10.0f * float(k);
  }
  st.nombre_de_points(4) = 2;
  st.X(1, 4) = t111, st.X(2, 4) = t311, st.Y(1, 4) = st.Y(2, 4) = -50.0f;
  st.H_ref(1).index_text = "(1 1 1)", st.H_ref(1).phase = 1;
  st.H_ref(2).index_text = "(3 1 1)", st.H_ref(2).phase = 2, st.H_ref(2).indicator = 1;
  st.vecteur_k(2, 1) = "[" + fmt("(3f10.5)", 0.5f, 0.0f, 0.0f) + "]";
  st.display_position(1) = 1, st.display_d(1) = 1, st.display_d(2) = 1;
  for (int c = 1; c <= 4; ++c) st.trace_pattern(c) = 1, st.wavelength(c) = 1.5406f;
  p.state.selection.nb_patterns = 4;
  p.state.drawing.ascending_order = true;
  p.state.kind.profile_file_loaded = p.state.kind.prf_file = true;
  p.state.x.x_space = 1;
  Plot_File_View view;
  view.write_hkl_texts = view.peak_search_write_2t = true;
  const Plot_Graphic_File f = cgf_from_store(p, view, false, false);
  ASSERT_EQ(f.patterns.size(), 5u);
  const std::vector<std::string> lines = cgf_lines(f, false, "01-01-2026  at 10:00:00");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# NUMBER OF PATTERNS:            5"), lines.end());
  const std::string k_vector = "[   0.50000   0.00000   0.00000]";
  EXPECT_EQ(block_lines(lines, "#   DATA: X Y COMMENT", 0, 2),
            (std::vector<std::string>{fmt("(2f15.7,5x,a)", t111, -50.0f, "(1 1 1)  1"),
                                      fmt("(2f15.7,5x,a)", t311, -50.0f, "(3 1 1)  2    " + k_vector)}));
  // d(111) = 3.13560, d(311) = 1.63752.
  EXPECT_EQ(block_lines(lines, "#   DATA: X Y TEXT", 0, 2),
            (std::vector<std::string>{
                fmt("(2f15.7,5x,a)", t111, 900.0f, "(1 1 1)  1       28.4420 [d = 3.1356 A]"),
                fmt("(2f15.7,5x,a)", t311, 300.0f, "(3 1 1)  2    " + k_vector + "   [d = 1.6375 A]")}));
  // The extra block: fixed features, no name.
  const Plot_File_Pattern& extra = f.patterns[4];
  EXPECT_EQ(extra.features, Pattern_Features_Type{});
  EXPECT_TRUE(extra.title.empty());

  const std::string path = write((dir.path / "bragg.cgf").string(), lines);
  Plot_Graphic_File back;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(path, false, {}, back, message, warning)) << message;
  ASSERT_EQ(back.patterns.size(), 5u);
  EXPECT_EQ(back.patterns[3].data, Cgf_Data::xy_comment);
  EXPECT_EQ(back.patterns[3].texts, (std::vector<std::string>{"(1 1 1)  1", "(3 1 1)  2    " + k_vector}));
  EXPECT_EQ(back.patterns[4].data, Cgf_Data::xy_text);
  ASSERT_EQ(back.patterns[4].texts.size(), 2u);
  EXPECT_EQ(back.patterns[4].texts[1], "(3 1 1)  2    " + k_vector + "   [d = 1.6375 A]");
  EXPECT_NEAR(back.patterns[4].y[0], 900.0f, 1e-4);
  EXPECT_TRUE(back.view.write_hkl_texts);
  // The store made of the file keeps the texts of the last block of texts,
  // the labels, and writes them again as they were read, in a COMMENT block.
  ASSERT_TRUE(cgf_to_store(back, p));
  EXPECT_EQ(p.readers.comment_pattern, 5);
  p.state.kind = Data_Kind_State{};
  const std::vector<std::string> again = cgf_lines(cgf_from_store(p, back.view, false, false), false, "x");
  EXPECT_EQ(block_lines(again, "#   DATA: X Y COMMENT", 0, 2), block_lines(lines, "#   DATA: X Y TEXT", 0, 2));
}

// Single-crystal plots: the X space line tells the kind (-1 F2 calculated
// against observed, 4 against sin(theta)/lambda) and the first pattern's
// block carries the labels, after the calculated value in the second.
TEST(CurvidexCgfFile, SingleCrystalLabelsWrittenAndReadBack) {
  korv::test::Scratch_Dir dir("cgf_single_crystal");
  for (const bool f2 : {true, false}) {
    SCOPED_TRACE(f2 ? "F2" : "sin(theta)/lambda");
    curvidex_params p;
    p.dims = {4, 5, 20};
    ASSERT_EQ(allocate_arrays(p), "");
    Pattern_Store_Type& st = p.store;
    for (int c = 1; c <= (f2 ? 1 : 4); ++c) {
      st.nombre_de_points(c) = 2;
      st.trace_pattern(c) = 1;
    }
    st.X(1, 1) = f2 ? 120.5f : 0.1f, st.X(2, 1) = f2 ? 64.25f : 0.2f;
    st.Y(1, 1) = 118.0f, st.Y(2, 1) = 70.0f;
    st.Y(1, 2) = 12.5f, st.Y(2, 2) = 3.25f;
    st.H_ref(1).index_text = "(1 0 0)", st.H_ref(1).phase = 1;
    st.H_ref(2).index_text = "(1 1 0)", st.H_ref(2).phase = 1;
    p.state.selection.nb_patterns = f2 ? 1 : 4;
    p.state.drawing.ascending_order = true;
    p.state.kind.sx_prf_file = p.state.kind.profile_file_loaded = true;
    p.state.kind.sx_f2_plot = f2, p.state.kind.sx_intensity_plot = !f2;
    const std::vector<std::string> lines =
        cgf_lines(cgf_from_store(p, Plot_File_View{}, false, false), false, "01-01-2026  at 10:00:00");
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("# X SPACE:         ") + (f2 ? " -1" : "  4") + "  0"),
              lines.end());
    const std::vector<std::string> want =
        f2 ? std::vector<std::string>{"(1 0 0)  1", "(1 1 0)  1"}
           : std::vector<std::string>{"      12.5000     (1 0 0)  1", "       3.2500     (1 1 0)  1"};
    const std::vector<std::string> block = block_lines(lines, "#   DATA: X Y COMMENT", 0, 2);
    ASSERT_EQ(block.size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(block[size_t(k)], fmt("(2f15.7,5x,a)", st.X(k + 1, 1), st.Y(k + 1, 1), want[size_t(k)]));
    // Only the first pattern has labels.
    EXPECT_TRUE(block_lines(lines, "#   DATA: X Y COMMENT", 1, 2).empty());
    Plot_Graphic_File back;
    std::string message, warning;
    ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "sc.cgf").string(), lines), false, {}, back, message, warning))
        << message;
    EXPECT_EQ(back.view.sc_f2_plot, f2);
    EXPECT_EQ(back.view.sc_sinthl_plot, !f2);
    ASSERT_FALSE(back.patterns.empty());
    const std::vector<std::string> read_back =
        f2 ? want : std::vector<std::string>{"12.5000     (1 0 0)  1", "3.2500     (1 1 0)  1"};
    EXPECT_EQ(back.patterns[0].texts, read_back);
  }
}

// The look of a plot through its file: colours, places, frame, graduation
// intervals, grid and written texts leave one program's settings and plot
// state and arrive in another's as they were.
TEST(CurvidexCgfFile, LookOfThePlotGoesThroughTheFile) {
  korv::test::Scratch_Dir dir("cgf_look");
  Plot_Settings_Type s;
  curvidex_params p;
  s.main_title_colour = 255, s.plot_frame_colour = 65536 * 128, s.background_plot_colour = 255 + 256 * 255;
  s.x_legend_position = {0.5f, 0.95f, 0.0f}, s.file_name_position = {0.25f, 0.125f, 15.0f};
  s.frame_width = 0.6f, s.frame_line_thickness = 2, s.minor_y_tics_length = 6;
  s.x_major_intervals = 8, s.auto_x_major_intervals = false, s.y_minor_intervals = 2;
  s.y_grid = true, s.write_negative_y_graduations = false;
  p.state.drawing.write_y_graduations = false;
  p.state.selection.error_bars = true;
  Plot_Graphic_File f;
  view_from_plot(f.view, s, p);
  Plot_File_Pattern one;
  one.x = {10.0f}, one.y = {5.0f};
  f.patterns = {one};
  const std::vector<std::string> lines = cgf_lines(f, false, "01-01-2026  at 10:00:00");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# BACKGROUND PLOT COLOR  :  RGB(255,255,  0)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# PLOT FRAME COLOR       :  RGB(  0,  0,128)"), lines.end());
  Plot_Graphic_File back;
  std::string message, warning;
  ASSERT_TRUE(lecture_fichier_cgf(write((dir.path / "look.cgf").string(), lines), false, {}, back, message, warning))
      << message;
  Plot_Settings_Type t;
  curvidex_params q;
  view_to_plot(back.view, t, q);
  EXPECT_EQ(t.main_title_colour, 255);
  EXPECT_EQ(t.plot_frame_colour, 65536 * 128);
  EXPECT_EQ(t.background_plot_colour, 255 + 256 * 255);
  EXPECT_EQ(t.x_legend_position, s.x_legend_position);
  EXPECT_EQ(t.file_name_position, s.file_name_position);
  EXPECT_FLOAT_EQ(t.frame_width, 0.6f);
  EXPECT_EQ(t.frame_line_thickness, 2);
  EXPECT_EQ(t.minor_y_tics_length, 6);
  EXPECT_EQ(t.x_major_intervals, 8);
  EXPECT_FALSE(t.auto_x_major_intervals);
  EXPECT_TRUE(t.auto_y_major_intervals);
  EXPECT_EQ(t.y_minor_intervals, 2);
  EXPECT_TRUE(t.y_grid);
  EXPECT_FALSE(t.x_grid);
  EXPECT_FALSE(t.write_negative_y_graduations);
  EXPECT_FALSE(q.state.drawing.write_y_graduations);
  EXPECT_TRUE(q.state.drawing.write_x_graduations);
  EXPECT_TRUE(q.state.selection.error_bars);
}

// The X SPACE line carries the kind of data (0 constant wavelength, 1 time
// of flight, 2 energy) and a microstructure plot's kind (X space 0, -1
// Williamson-Hall, -2 average size-strain), which the save puts in the plot.
TEST(CurvidexCgfFile, XSpaceLineCarriesTheKindOfData) {
  korv::test::Scratch_Dir dir("cgf_kind");
  struct Case {
    bool tof, energy, mic, whp;
    const char* line;
  };
  const Case cases[] = {{false, false, false, false, "# X SPACE:           1  0"},
                        {true, false, false, false, "# X SPACE:           1  1"},
                        {false, true, false, false, "# X SPACE:           1  2"},
                        {false, false, true, true, "# X SPACE:           0 -1"},
                        {false, false, true, false, "# X SPACE:           0 -2"}};
  for (const Case& c : cases) {
    curvidex_params p;
    p.dims = {2, 4, 10};
    ASSERT_EQ(allocate_arrays(p), "");
    p.store.nombre_de_points(1) = 1;
    p.store.trace_pattern(1) = 1;
    p.state.selection.nb_patterns = 1;
    p.state.x.x_space = 1;
    p.state.x.two_theta_data = !c.tof && !c.energy;
    p.state.x.tof_data = c.tof, p.state.x.energy_data = c.energy;
    p.state.kind.microstructure_plot = c.mic;
    p.state.kind.whp_plot = c.mic && c.whp, p.state.kind.ass_plot = c.mic && !c.whp;
    p.state.dirs.settings_dir = dir.path.string();
    const std::string path = save_as_cgf(p, Plot_File_View{}, false, "last", Plot_File_Services{});
    ASSERT_FALSE(path.empty()) << c.line;
    const std::vector<std::string> lines = korv::test::read_lines(path);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[3], c.line);
    EXPECT_EQ(p.state.x.x_space, c.mic ? 0 : 1) << c.line;
  }
}

// Outside a refinement's plot the labels written on the plot are the
// reflections drawn after the plotted patterns: their block follows the
// patterns, each point X, Y and X again (3F15.7) under the TEXT header.
TEST(CurvidexCgfFile, PositionLabelsOfAPlainPlotGoInTheLastBlock) {
  curvidex_params p;
  p.dims = {3, 4, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  Pattern_Store_Type& st = p.store;
  st.nombre_de_points(1) = 3;
  for (int k = 1; k <= 3; ++k) st.X(k, 1) = 20.0f + float(k), st.Y(k, 1) = 10.0f * float(k);
  st.trace_pattern(1) = 1;
  st.pattern_features(1) = {2, 2, 1.5f, 3, 1};
  // The reflections read after the pattern: 2theta of silicon's 111 and 220
  // (a = 5.43102 A, lambda 1.5406 A) and the heights of their labels.
  const float t111 = cubic_two_theta(5.43102, 1, 1, 1, 1.5406), t220 = cubic_two_theta(5.43102, 2, 2, 0, 1.5406);
  st.nombre_de_points(2) = 2;
  st.X(1, 2) = t111, st.Y(1, 2) = 55.0f, st.X(2, 2) = t220, st.Y(2, 2) = 44.0f;
  p.state.selection.nb_patterns = 1;
  p.state.selection.nb_files_on_screen = 1;
  p.state.drawing.ascending_order = true;
  Plot_File_View view;
  view.peak_search_write_2t = true;
  const Plot_Graphic_File f = cgf_from_store(p, view, false, false);
  ASSERT_EQ(f.patterns.size(), 2u);
  EXPECT_EQ(f.patterns[1].features, Pattern_Features_Type{});
  const std::vector<std::string> lines = cgf_lines(f, false, "01-01-2026  at 10:00:00");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# NUMBER OF PATTERNS:            2"), lines.end());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("# (hkl) INDICES:  ", 0) == 0; }));
  EXPECT_EQ(block_lines(lines, "#   DATA: X Y TEXT", 0, 2),
            (std::vector<std::string>{fmt("(3f15.7)", t111, 55.0f, t111), fmt("(3f15.7)", t220, 44.0f, t220)}));
  // 28.4420 and 47.3017 degrees.
  EXPECT_NEAR(t111, 28.4420f, 1e-3f);
  EXPECT_NEAR(t220, 47.3017f, 1e-3f);
}

}  // namespace curvidex_cgf_file_test
