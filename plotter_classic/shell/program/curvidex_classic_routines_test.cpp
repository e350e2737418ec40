// The built program with its readers, exports, plot files and tools
// installed: scripted sessions on the recording backend, the files they
// write checked against the data read independently and against hand
// calculations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_routines_test {

namespace fs = std::filesystem;

struct Point {
  double x = 0, y = 0, sigma = -1;
};

// The data lines of an X, Y file (those not starting with "!").
std::vector<Point> xy_points(const std::string& path) {
  std::vector<Point> out;
  for (const std::string& line : korv::test::read_lines(path)) {
    if (line.empty() || line.find('!') != std::string::npos) continue;
    std::istringstream in(line);
    Point p;
    if (!(in >> p.x >> p.y)) continue;
    if (!(in >> p.sigma)) p.sigma = -1;
    out.push_back(p);
  }
  return out;
}

// The GSAS bank of the example read here on its own: "BANK 1 n records
// CONST start step 0 0 ESD" (start and step in centidegrees), then pairs of
// count and sigma, ten fields of eight characters a line.
std::vector<Point> gsas_points(const std::string& path) {
  const std::vector<std::string> lines = korv::test::read_lines(path);
  std::vector<Point> out;
  size_t at = 0;
  while (at < lines.size() && lines[at].rfind("BANK", 0) != 0) ++at;
  if (at == lines.size()) return out;
  const std::vector<std::string> w = korv::test::words(lines[at]);
  const int n = std::stoi(w[2]);
  const double start = std::stod(w[5]) / 100.0, step = std::stod(w[6]) / 100.0;
  std::vector<double> values;
  for (size_t i = at + 1; i < lines.size() && values.size() < size_t(2 * n); ++i)
    for (size_t f = 0; f + 8 <= lines[i].size() && f < 80; f += 8) values.push_back(std::stod(lines[i].substr(f, 8)));
  for (int k = 0; k < n; ++k) out.push_back({start + step * k, values[size_t(2 * k)], values[size_t(2 * k + 1)]});
  return out;
}

struct CurvidexRoutines : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_routines"};
  fs::path pvs() const { return dir.path / "pvs"; }
  fs::path data() const { return dir.path / "data"; }
  fs::path example() const {
    return fs::path(CURVIDEX_CLASSIC_RES).parent_path().parent_path() / "examples" / "lamno3" / "LaMnO3_50k.gsas";
  }
  void SetUp() override {
    fs::create_directories(pvs());
    fs::create_directories(data());
    fs::copy_file(example(), data() / "LaMnO3_50k.gsas");
  }
  // Runs the program in the data folder with CURVIDEX set (no start box).
  int run(const std::string& script, const std::string& arguments = "") {
    korv::test::write_file((dir.path / "script.txt").string(), script + "menu 16385\nanswer yes\n");
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(data().string()) + " && HOME=" + shell_quoted(dir.path.string()) +
                             " CURVIDEX=" + shell_quoted(pvs().string()) + " " +
                             shell_quoted(CURVIDEX_CLASSIC_PROGRAM) +
                             " --record " + shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " " + arguments + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  std::string log() const { return korv::test::read_file((dir.path / "log.txt").string()); }
  std::string out() const { return korv::test::read_file((dir.path / "out.txt").string()); }
  std::string at(const std::string& name) const { return (data() / name).string(); }
};

// The kind of GSAS data, asked at a load from the command line too: constant
// wavelength (the first radio button) and OK.
constexpr const char* gsas_kind = "select 1 1\nbutton 3\n";

// The XY export dialog: X min, X max, header, esd's (controls 101-104), OK 1.
constexpr const char* export_xy_with_sigmas = "menu 121\ncheck 6 1\nbutton 7\nanswer ok\n";

void expect_same_points(const std::vector<Point>& a, const std::vector<Point>& b, bool sigmas) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-4) << i;
    EXPECT_NEAR(a[i].y, b[i].y, 1e-3) << i;
    if (sigmas) {
      EXPECT_NEAR(a[i].sigma, b[i].sigma, 1e-3) << i;
    }
  }
}

// The real LaMnO3 pattern from the command line, exported as X,Y with its
// sigmas, read back by File > Open and exported again; saved as a plot file,
// loaded from it and exported once more: every point as the GSAS file has it.
TEST_F(CurvidexRoutines, GsasPatternThroughXyAndPlotFiles) {
  const std::vector<Point> gsas = gsas_points(at("LaMnO3_50k.gsas"));
  ASSERT_EQ(gsas.size(), 3296u);
  EXPECT_NEAR(gsas.back().x, 167.75, 1e-9);

  ASSERT_EQ(run(std::string(gsas_kind) + export_xy_with_sigmas +
                    "menu 126\nfile " + at("lamno3.cgf") + "\nanswer ok\n"
                    "menu 127\nmenu 101\nselect 3 1\nbutton 4\nfile " + at("LaMnO3_50k_gsas.XY") + "\n" +
                    export_xy_with_sigmas,
                "LaMnO3_50k.gsas 11"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("The LaMnO3_50k_gsas.XY has been created: it contains  3296 points"), std::string::npos) << l;
  expect_same_points(xy_points(at("LaMnO3_50k_gsas.XY")), gsas, true);
  // Read back as a free-format X, Y, sigma file and written again.
  expect_same_points(xy_points(at("LaMnO3_50k_gsas_XY.XY")), gsas, true);
  // The quit wrote the plot of the session as last.cgf.
  EXPECT_TRUE(fs::exists(pvs() / "last.cgf"));

  // The saved plot file, loaded by File > Open .Cgf, exported as X, Y: a
  // plot file keeps no pattern's path, so the export is named after the
  // pattern's title.
  fs::remove(at("LaMnO3_50k_gsas.XY"));
  ASSERT_EQ(run("menu 112\nfile " + at("lamno3.cgf") + "\nmenu 121\nbutton 7\nanswer ok\n"), 0) << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(at("LaMnO3_50k_gsas.XY")));
  expect_same_points(xy_points(at("LaMnO3_50k.gsas.XY")), gsas, false);

  // "curvidex last": the plot the last session saved.
  fs::remove(at("LaMnO3_50k.gsas.XY"));
  ASSERT_EQ(run("menu 121\nbutton 7\nanswer ok\n", "last"), 0) << out();
  expect_same_points(xy_points(at("LaMnO3_50k.gsas.XY")), gsas, false);
}

// File > Open pattern file: the format is chosen first (11, GSAS) and is the
// file dialog's filter; the kind of GSAS data is asked (constant
// wavelength).
TEST_F(CurvidexRoutines, OpenPatternFileByItsFormat) {
  ASSERT_EQ(run("menu 101\nselect 3 11\nbutton 4\nfile " + at("LaMnO3_50k.gsas") +
                "\nselect 1 1\nbutton 3\nmenu 121\nbutton 7\nanswer ok\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("id=5520"), std::string::npos) << l;
  EXPECT_NE(l.find("filter=\"11. GSAS data|*.DAT;*.GSS;*.GSA\""), std::string::npos) << l;
  EXPECT_NE(l.find("id=5561 caption=\"      Type of GSAS data       \""), std::string::npos) << l;
  expect_same_points(xy_points(at("LaMnO3_50k_gsas.XY")), gsas_points(at("LaMnO3_50k.gsas")), false);
}

// A command file loads the pattern and writes its X, Y and INSTRM=0 files
// without a window or a question.
TEST_F(CurvidexRoutines, CommandFileExports) {
  korv::test::write_file(at("run.cmd"), "FILE LaMnO3_50k.gsas 11\nSAVE_AS_XY\nSAVE_AS_INSTRM_0\n");
  ASSERT_EQ(run("", "run.cmd"), 0) << out();
  const std::vector<Point> gsas = gsas_points(at("LaMnO3_50k.gsas"));
  expect_same_points(xy_points(at("LaMnO3_50k_gsas.XY")), gsas, false);
  // INSTRM=0: first X, step, last X, then the counts on that step; the
  // command's step is (last - first) / (n - 11) over the pattern's range.
  bool found = false;
  for (const std::string& f : {std::string("LaMnO3_50k_INSTRM0.dat"), std::string("LaMnO3_50k_INSTRM0.DAT")})
    if (fs::exists(at(f))) {
      found = true;
      std::vector<std::string> lines;
      for (const std::string& line : korv::test::read_lines(at(f)))
        if (!line.empty() && line[0] != '!') lines.push_back(line);
      ASSERT_FALSE(lines.empty());
      const std::vector<std::string> w = korv::test::words(lines[0]);
      ASSERT_GE(w.size(), 3u);
      EXPECT_NEAR(std::stod(w[0]), 3.0, 1e-4);
      EXPECT_NEAR(std::stod(w[1]), (167.75 - 3.0) / (3296 - 11), 1e-5);
    }
  EXPECT_TRUE(found) << out();
}

// Two files of a buffer file, saved as a plot session (.CVX) and opened
// from it again: both patterns are read anew from their files.
TEST_F(CurvidexRoutines, BufferFileAndPlotSession) {
  korv::test::write_file(at("a.xy"), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  korv::test::write_file(at("b.xy"), "20.0 5.0\n20.5 7.0\n21.0 9.0\n21.5 4.0\n");
  korv::test::write_file(at("two.buf"), "a.xy\nb.xy\n");
  // The buffer's format: the pattern-format dialog (combo 3, OK 4).
  ASSERT_EQ(run("menu 110\nfile " + at("two.buf") + "\nselect 3 1\nbutton 4\n"
                "menu 125\nfile " + at("two.cvx") + "\nanswer ok\n"
                "menu 127\nmenu 111\nfile " + at("two.cvx") + "\n"
                "menu 126\nfile " + at("two.cgf") + "\nanswer ok\n"),
            0)
      << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos) << log();
  const std::string cvx = korv::test::read_file(at("two.cvx"));
  EXPECT_NE(cvx.find("a.xy"), std::string::npos) << cvx;
  EXPECT_NE(cvx.find("b.xy"), std::string::npos) << cvx;
  // The plot after the session was opened: both patterns with their points.
  const std::string cgf = korv::test::read_file(at("two.cgf"));
  const size_t count = cgf.find("NUMBER OF PATTERNS:");
  ASSERT_NE(count, std::string::npos);
  EXPECT_EQ(std::stoi(cgf.substr(count + 19, 20)), 2);
  for (const char* value : {"10.5000000", "150.0000000", "21.5000000", "4.0000000"})
    EXPECT_NE(cgf.find(value), std::string::npos) << value;

  // The buffer file from the command line (a template is saved from a
  // profile file's plot only: see the plot sessions).
  ASSERT_EQ(run("menu 126\nfile " + at("line.cgf") + "\nanswer ok\n"
                    // XYN: the X and Y columns' dialog (all ticked; OK 3 n + 2), XYY: the Y
                    // columns' (OK 2 n + 2).
                    "menu 119\nbutton 8\nfile " + at("two.xyn") + "\nanswer ok\n"
                    "menu 120\nbutton 6\nfile " + at("two.xyy") + "\nanswer ok\n",
                "two.buf 1"),
            0)
      << out();
  // The same blocks but for the paths (here relative to the current folder).
  auto blocks = [](const std::string& text) {
    std::string kept;
    for (const std::string& line : korv::test::split_lines(text.substr(text.find("NUMBER OF PATTERNS:"))))
      if (line.find("FILE_NAME") == std::string::npos) kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(blocks(korv::test::read_file(at("line.cgf"))), blocks(cgf));
  // The patterns side by side, a placeholder past the end of the shorter one.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : korv::test::read_lines(at("two.xyn")))
    if (!line.empty() && line[0] != '!') rows.push_back(korv::test::words(line));
  // The drawn axis begins at the graduation 10: a Y value at its end is not
  // written.
  const std::vector<std::vector<std::string>> expected = {{"10.00000", "000000000000000", "20.00000", "5.00000"},
                                                          {"10.50000", "150.00000", "20.50000", "7.00000"},
                                                          {"11.00000", "120.00000", "21.00000", "9.00000"},
                                                          {"000000000000000", "000000000000000", "21.50000", "4.00000"}};
  EXPECT_EQ(rows, expected);
  // XYY: one X column, each pattern's Y in its own TAB-separated column.
  std::vector<std::string> xyy;
  for (const std::string& line : korv::test::read_lines(at("two.xyy")))
    if (!line.empty() && line[0] != '!') xyy.push_back(line);
  ASSERT_EQ(xyy.size(), 7u);
  EXPECT_EQ(korv::test::words(xyy[1]), (std::vector<std::string>{"10.50000", "150.00000"}));
  EXPECT_EQ(xyy[6].substr(xyy[6].rfind('\t') + 1), "        4.00000");
}

// The multicolumn exports after two "Shrink X range" of a pattern at
// 10, 11, ..., 20: the drawn axis runs from the graduation 11 to 19.  The
// XYY file holds the points of the axis, both ends included; the XYN file
// the Y values strictly inside it, a placeholder elsewhere.
TEST_F(CurvidexRoutines, MulticolumnExportsTakeTheDrawnAxis) {
  std::string points;
  for (int i = 0; i <= 10; ++i) points += std::to_string(10 + i) + " " + std::to_string(100 + i) + "\n";
  korv::test::write_file(at("line.xy"), points);
  ASSERT_EQ(run("menu 2005\nmenu 2005\n"
                "menu 120\nbutton 4\nfile " + at("line.xyy") + "\nanswer ok\n"
                "menu 119\nbutton 5\nfile " + at("line.xyn") + "\nanswer ok\n",
                "line.xy 1"),
            0)
      << out();
  // The graduation at the left end of the frame.
  EXPECT_NE(log().find("text 143,725 \"11\""), std::string::npos) << log();
  std::vector<std::vector<std::string>> xyy, xyn;
  for (const std::string& line : korv::test::read_lines(at("line.xyy")))
    if (!line.empty() && line[0] != '!') xyy.push_back(korv::test::words(line));
  for (const std::string& line : korv::test::read_lines(at("line.xyn")))
    if (!line.empty() && line[0] != '!') xyn.push_back(korv::test::words(line));
  ASSERT_EQ(xyy.size(), 9u);
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(xyy[std::size_t(k)], (std::vector<std::string>{std::to_string(11 + k) + ".00000", std::to_string(101 + k) + ".00000"}));
  ASSERT_EQ(xyn.size(), 11u);
  for (int k = 0; k <= 10; ++k) {
    const std::string y = k >= 2 && k <= 8 ? std::to_string(100 + k) + ".00000" : "000000000000000";
    EXPECT_EQ(xyn[std::size_t(k)], (std::vector<std::string>{std::to_string(10 + k) + ".00000", y})) << k;
  }
}

// The Tools menu: an hkl list of a cubic cell, the cell volume, the
// molecular weight of Fe2O3 and the listing of space group 62.
TEST_F(CurvidexRoutines, CrystallographicTools) {
  fs::copy_file(example().parent_path() / "lamno3.pcr", data() / "lamno3.pcr");
  // hkl dialog: title 101, a 102, alpha 103, b 104, beta 105, c 106, gamma
  // 107 (each angle beside its length), wavelength 108,
  // 2theta min and max 109, 110, space group 111; the list window is 1.
  // The cell dialog: a 101, alpha 102, b 103, beta 104, c 105, gamma 106.
  // The calculator's line window is 2, then the
  // space-group tool's 3.
  ASSERT_EQ(run("menu 1006\nset 102 4.0\nset 104 4.0\nset 106 4.0\nset 108 1.5406\nset 110 60\nselect 111 221\n"
                "button 1\nanswer ok\n"
                "menu 1007\nset 101 5\nset 103 6\nset 105 7\nset 104 100\nbutton 1\nanswer ok\n"
                "menu 1008\ntype @2 2\ntype @2 fe\ntype @2 2\ntype @2 o\ntype @2 3\ntype @2\n"
                "menu 1005\ntype @2 62\ntype @2\n"
                "menu 1004\nfile " + at("lamno3.pcr") + "\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  // The calculator's window, the space-group tool's and its listing's carry
  // the program's icon.
  for (const auto& [title, windows] : {std::pair<const char*, int>{"Molecular weight calculation:", 1},
                                       std::pair<const char*, int>{"Space group infos (sg.out): ", 2}}) {
    const std::string quoted = " \"" + std::string(title) + "\" at ";
    int seen = 0;
    for (size_t at = l.find(quoted); at != std::string::npos; at = l.find(quoted, at + 1), ++seen) {
      const size_t open = l.rfind("open child ", at);
      ASSERT_NE(open, std::string::npos);
      const std::string id = l.substr(open + 11, at - open - 11);
      const size_t next = l.find("open child ", at);
      const size_t icon = l.find("window " + id + " icon \"curvidex_icon.png\"", at);
      EXPECT_TRUE(icon != std::string::npos && icon < next) << title << " " << id;
    }
    EXPECT_GE(seen, windows) << title;
  }
  // The hkl dialog's caption, labels and list entries (I3,2A); the list
  // window at 0.5, 0.05 of the 1280 x 1024 screen, 0.45 x 0.45 of it.
  const size_t hkl = l.find("caption=\"Enter HKL generation parameters:\"");
  ASSERT_NE(hkl, std::string::npos) << l;
  const std::string dialog = l.substr(hkl, l.find("<<", hkl) - hkl);
  for (const char* label : {"\"TITLE :\"", "\"a (A):\"", "\"alpha (deg):\"", "\"beta (deg) :\"", "\"gamma (deg):\"",
                            "\"Enter wavelength (A):\"", "\"2Theta_min (deg):\"", "\"2Theta_max (deg):\"", "\"Space group:\""})
    EXPECT_NE(dialog.find(label), std::string::npos) << label << "\n" << dialog.substr(0, 2000);
  // Two columns: the rows a | alpha, b | beta, c | gamma, in that order.
  size_t at_label = 0;
  for (const char* label : {"\"a (A):\"", "\"alpha (deg):\"", "\"b (A):\"", "\"beta (deg) :\"", "\"c (A):\"",
                            "\"gamma (deg):\"", "\"Enter wavelength (A):\""}) {
    const size_t here = dialog.find(label);
    ASSERT_NE(here, std::string::npos) << label;
    EXPECT_GT(here, at_label) << label << "\n" << dialog.substr(0, 2000);
    at_label = here;
  }
  EXPECT_NE(dialog.find("\"  1. P 1\""), std::string::npos) << dialog.substr(0, 3000);
  EXPECT_NE(dialog.find("\" 14. P 21/C\""), std::string::npos) << dialog.substr(0, 3000);
  const size_t list_window = l.find("\"HKL list: ");
  ASSERT_NE(list_window, std::string::npos) << l;
  // Titled with the full path of the list in the current folder, and named so in the box.
  EXPECT_EQ(l.compare(list_window, 11 + at("gen_hkl.out").size(), "\"HKL list: " + at("gen_hkl.out")), 0)
      << l.substr(list_window, 200);
  EXPECT_NE(l.find("hkl list stored in the " + at("gen_hkl.out") + " and " + at("gen_hkl_out.txt") + " file"),
            std::string::npos);
  EXPECT_NE(l.substr(list_window, l.find('\n', list_window) - list_window).find("gen_hkl.out\" at 640,51 size 576x460"),
            std::string::npos)
      << l.substr(list_window, 200);
  // With the program's icon.
  const size_t opened = l.rfind("open child ", list_window);
  ASSERT_NE(opened, std::string::npos);
  const std::string child = l.substr(opened + 11, l.find(' ', opened + 11) - opened - 11);
  EXPECT_NE(l.find("window " + child + " icon \"curvidex_icon.png\"", list_window), std::string::npos)
      << l.substr(list_window, 400);
  // The listings are written in the data folder, which choosing the
  // control file did not move.
  EXPECT_TRUE(fs::exists(at("sg.out")));

  // P m -3 m, a = 4 A, 2theta <= 60 deg: (100) (110) (111) (200) (210) (211),
  // each at 2 asin(lambda / 2d) with d = a / sqrt(h2 + k2 + l2) (Bragg's law).
  const std::string list = korv::test::read_file(at("gen_hkl.out"));
  EXPECT_NE(list.find("Number of reflexions:      6"), std::string::npos) << list;
  struct Expected {
    int h, k, l, multiplicity;
  };
  for (const Expected& e : {Expected{1, 0, 0, 6}, Expected{1, 1, 0, 12}, Expected{1, 1, 1, 8}, Expected{2, 0, 0, 6},
                            Expected{2, 1, 0, 24}, Expected{2, 1, 1, 24}}) {
    const double d = 4.0 / std::sqrt(double(e.h * e.h + e.k * e.k + e.l * e.l));
    const double two_theta = 2.0 * std::asin(1.5406 / (2.0 * d)) * 180.0 / std::numbers::pi;
    bool seen = false;
    for (const std::string& line : korv::test::split_lines(list)) {
      const std::vector<std::string> w = korv::test::words(line);
      if (w.size() != 8 || w[1] != std::to_string(e.h) || w[2] != std::to_string(e.k) || w[3] != std::to_string(e.l))
        continue;
      seen = true;
      EXPECT_EQ(std::stoi(w[4]), e.multiplicity) << line;
      EXPECT_NEAR(std::stod(w[6]), d, 1e-5) << line;
      EXPECT_NEAR(std::stod(w[7]), two_theta, 0.001) << line;
    }
    EXPECT_TRUE(seen) << e.h << e.k << e.l;
  }
  // V = abc sqrt(1 - cos2 alpha) for beta = gamma = 90 deg: 210 sin(100 deg).
  char volume[32];
  std::snprintf(volume, sizeof volume, "%15.3f", 210.0 * std::sin(100.0 * std::numbers::pi / 180.0));
  EXPECT_NE(l.find(std::string("VOLUME (A3) = ") + volume), std::string::npos) << volume << "\n" << l;
  // The cell dialog's caption and its two columns: a | alpha, b | beta, c | gamma.
  const size_t cell = l.find("caption=\"Enter unit cell parameters:\"");
  ASSERT_NE(cell, std::string::npos) << l;
  const std::string cell_dialog = l.substr(cell, l.find("<<", cell) - cell);
  size_t cell_at = 0;
  for (const char* label :
       {"\"a (A):\"", "\"alpha (deg):\"", "\"b (A):\"", "\"beta (deg) :\"", "\"c (A):\"", "\"gamma (deg):\""}) {
    const size_t here = cell_dialog.find(label);
    ASSERT_NE(here, std::string::npos) << label << "\n" << cell_dialog.substr(0, 2000);
    EXPECT_GT(here, cell_at) << label;
    cell_at = here;
  }
  // Fe2O3: 2 x 55.847 + 3 x 15.9994 = 159.69 g.
  EXPECT_NE(l.find(" >> Molecular weight (g):                  159.69"), std::string::npos) << l;
  // Space group 62 is P n m a.
  EXPECT_NE(l.find("P n m a"), std::string::npos) << l;
  // The example's first phase, LaMnO3, is given by its Hall symbol
  // -P 2ac 2n: P n m a, No. 62 (its magnetic phase's P m m m line comes later).
  const size_t pcr = l.find("PCR space group infos:");
  ASSERT_NE(pcr, std::string::npos) << l;
  EXPECT_NE(l.find("Number of Space group:  62", pcr), std::string::npos) << l.substr(pcr);
  EXPECT_NE(l.find("Hermann-Mauguin Symbol: P n m a", pcr), std::string::npos);
}

// A control file's space group read before the first hkl list (1004, the
// example's first phase: P n m a, No. 62) is the one the list dialog opens
// on and the list is made in.
TEST_F(CurvidexRoutines, HklListOpensOnTheControlFilesGroup) {
  fs::copy_file(example().parent_path() / "lamno3.pcr", data() / "lamno3.pcr");
  ASSERT_EQ(run("menu 1004\nfile " + at("lamno3.pcr") + "\nmenu 1006\nset 110 30\nbutton 1\nanswer ok\n"), 0) << out();
  const std::string l = log();
  const size_t hkl = l.find("caption=\"Enter HKL generation parameters:\"");
  ASSERT_NE(hkl, std::string::npos) << l;
  const size_t closed = l.find("close dialog", hkl);
  ASSERT_NE(closed, std::string::npos);
  EXPECT_NE(l.substr(closed, l.find('\n', closed) - closed).find(" 111=62"), std::string::npos)
      << l.substr(closed, 400);
  EXPECT_NE(korv::test::read_file(at("gen_hkl.out")).find(" Space group: P n m a"), std::string::npos);
}

// The space-group tool: its input window at 0.15, 0.01 of the 1280 x 1024
// screen (0.7 x 0.24 of it), each group's listing below it at 0.15, 0.25
// (0.7 x 0.6), the listing of the group before closed first; an empty line
// closes both and removes sg.out.  The control file's group is listed at
// 0.15, 0.05.
TEST_F(CurvidexRoutines, SpaceGroupToolWindows) {
  fs::copy_file(example().parent_path() / "lamno3.pcr", data() / "lamno3.pcr");
  ASSERT_EQ(run("menu 1005\ntype @1 62\ntype @1 14\ntype @1\nmenu 1004\nfile " + at("lamno3.pcr") + "\n"), 0) << out();
  const std::string l = log();
  const size_t input = l.find("open child 1 \"Space group infos (sg.out): \" at 192,10 size 896x246");
  ASSERT_NE(input, std::string::npos) << l;
  const size_t first = l.find("open child 2 \"Space group infos (sg.out): \" at 192,256 size 896x614", input);
  ASSERT_NE(first, std::string::npos) << l;
  const size_t closed = l.find("close child 2\n", first);
  const size_t second = l.find("open child 2 \"Space group infos (sg.out): \" at 192,256 size 896x614", first + 1);
  ASSERT_NE(second, std::string::npos) << l;
  EXPECT_LT(closed, second);
  // The listing, then one empty line.
  const size_t text = l.find("text 2 insert 1 \"", first);
  ASSERT_NE(text, std::string::npos) << l;
  const size_t next = l.find('\n', text) + 1;
  EXPECT_EQ(l.substr(next, l.find('\n', next) - next).substr(0, 14), "text 2 insert ") << l.substr(next, 200);
  EXPECT_NE(l.substr(next, l.find('\n', next) - next).find(" \"\\n\""), std::string::npos) << l.substr(next, 200);
  EXPECT_EQ(l.find("open child 3 \"Space group infos", input), std::string::npos) << l;  // one listing at a time
  EXPECT_NE(l.find("close child 1\n", second), std::string::npos);
  EXPECT_NE(l.find("\"PCR space group infos: \" at 192,51 size 896x614", second), std::string::npos) << l;
  EXPECT_TRUE(fs::exists(at("sg.out")));  // the control file's listing stays
}

// sg.out is written in the current folder, not in the folder of the data
// plotted.
TEST_F(CurvidexRoutines, SpaceGroupListingInTheCurrentFolder) {
  fs::copy_file(example().parent_path() / "lamno3.pcr", data() / "lamno3.pcr");
  fs::create_directories(data() / "sub");
  korv::test::write_file(at("sub/s.xy"), "10.0 5\n10.5 6\n11.0 7\n");
  ASSERT_EQ(run("menu 1004\nfile " + at("lamno3.pcr") + "\n", "sub/s.xy 1"), 0) << out();
  EXPECT_NE(log().find("PCR space group infos: "), std::string::npos) << log();
  EXPECT_TRUE(fs::exists(at("sg.out")));
  EXPECT_FALSE(fs::exists(at("sub/sg.out")));
}

}  // namespace curvidex_classic_routines_test

namespace curvidex_classic_routines_test {

// A multi-scan UXD file from the command line (code 56), brought to one
// counting time by Calculations > Multi-scans data normalisation (609):
// scans of 1 s and 3 s a step give t̄ = 2 s; at 10.0 100 counts and 900
// counts are 200 and 600 in 2 s (mean 400), at 10.5 800 and 200 (mean
// 500).  The file is written beside the data and plotted in their place.
TEST_F(CurvidexRoutines, MultiScanNormalisationEndToEnd) {
  korv::test::write_file(at("two.uxd"), "_START=10\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n100 400\n;\n"
                                        "_START=10\n_STEPSIZE=0.5\n_STEPTIME=3\n_COUNTS\n900 300\n");
  ASSERT_EQ(run("menu 609\nanswer ok\nmenu 121\nbutton 7\nanswer ok\n", "two.uxd 56"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  EXPECT_NE(l.find("Constant time normalization of UXD data"), std::string::npos) << l;
  EXPECT_NE(l.find("two_INSTRM10.dat file has been created"), std::string::npos) << l;
  const std::vector<Point> written = xy_points(at("two_INSTRM10.dat"));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NEAR(written[0].y, 400.0, 1e-4);
  // σ the mean of the scaled deviations: (√100 x 2 + √900 x 2/3) / 2 = 20.
  EXPECT_NEAR(written[0].sigma, 20.0, 1e-4);
  EXPECT_NEAR(written[1].y, 500.0, 1e-4);
  // The pattern plotted afterwards is the normalised one.
  const std::vector<Point> exported = xy_points(at("two_INSTRM10_dat.XY"));
  ASSERT_EQ(exported.size(), 2u) << l;
  EXPECT_NEAR(exported[1].x, 10.5, 1e-5);
  EXPECT_NEAR(exported[1].y, 500.0, 1e-3);
}

// The same from a command file: the file written and the report window
// filled, nothing asked and the scans left loaded.
TEST_F(CurvidexRoutines, MultiScanNormalisationInACommandFile) {
  korv::test::write_file(at("two.uxd"), "_START=10\n_STEPSIZE=0.5\n_STEPTIME=1\n_COUNTS\n100 400\n;\n"
                                        "_START=10\n_STEPSIZE=0.5\n_STEPTIME=3\n_COUNTS\n900 300\n");
  korv::test::write_file(at("norm.cmd"), "FILE two.uxd 56\nNORM_UXD\n");
  ASSERT_EQ(run("", "norm.cmd"), 0) << out();
  const std::vector<Point> written = xy_points(at("two_INSTRM10.dat"));
  ASSERT_EQ(written.size(), 2u) << out();
  EXPECT_NEAR(written[1].y, 500.0, 1e-4);
  EXPECT_EQ(out().find("Command not yet implemented"), std::string::npos) << out();
  const std::string l = log();
  EXPECT_NE(l.find("Constant time normalization of UXD data"), std::string::npos) << l;
  EXPECT_NE(l.find("data are normalised to a constant acquisition time:         2.00000"), std::string::npos) << l;
  EXPECT_EQ(l.find("file has been created"), std::string::npos) << l;
}

// File > save Sup file (117): every point of the one pattern shown as the
// GSAS file has it.
TEST_F(CurvidexRoutines, SupFileOfThePatternShown) {
  ASSERT_EQ(run(curvidex_classic_routines_test::gsas_kind + std::string("menu 117\nfile lamno3_sup\nanswer ok\n"), "LaMnO3_50k.gsas 11"), 0) << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos) << log();
  expect_same_points(xy_points(at("lamno3_sup.XY")), gsas_points(at("LaMnO3_50k.gsas")), false);
}

// The exports carry the data file's title and the calculated curve's
// description: the INSTRM=0 range line ends with the title of the
// INSTRM=0 file read, and the Sup file of an average opens with the
// average's description.
TEST_F(CurvidexRoutines, ExportsCarryTheTitleAndTheCalculationsDescription) {
  korv::test::write_file(at("i0.dat"), "10.0 0.5 16.0 sample A at 300K\n1 2 3 4 5 6 7 8 9 10 11 12 13\n");
  korv::test::write_file(at("i0.cmd"), "FILE i0.dat 2\nSAVE_AS_INSTRM_0\n");
  ASSERT_EQ(run("", "i0.cmd"), 0) << out();
  bool found = false;
  for (const std::string& f : {std::string("i0_INSTRM0.dat"), std::string("i0_INSTRM0.DAT")}) {
    if (!fs::exists(at(f))) continue;
    found = true;
    std::string range;
    for (const std::string& line : korv::test::read_lines(at(f)))
      if (range.empty() && !line.empty() && line[0] != '!') range = line;
    ASSERT_GE(range.size(), 18u);
    EXPECT_EQ(range.substr(range.size() - 18), "  sample A at 300K") << range;
  }
  EXPECT_TRUE(found) << out();
  korv::test::write_file(at("a.xy"), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file(at("b.xy"), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file(at("two.buf"), "a.xy\nb.xy\n");
  ASSERT_EQ(run("menu 603\nmenu 117\nfile avg\nanswer ok\n", "two.buf 1"), 0) << out();
  const std::vector<std::string> sup = korv::test::read_lines(at("avg.XY"));
  ASSERT_FALSE(sup.empty()) << log();
  EXPECT_EQ(sup[0].rfind("! Average curve: ", 0), 0u) << sup[0];
  EXPECT_NE(sup[0].find("a.xy"), std::string::npos) << sup[0];
}

// A .dql file (code 9) and a UXD file's first scan from the command line.
TEST_F(CurvidexRoutines, DqlAndUxdFromTheCommandLine) {
  korv::test::write_file(at("q.dql"), "Alpha1=1.5406\n[Data]\nAngle,Counts,Other\n10.00,125,3\n10.02,16,3\n");
  ASSERT_EQ(run("menu 121\ncheck 6 1\nbutton 7\nanswer ok\n", "q.dql 9"), 0) << out();
  std::vector<Point> xy = xy_points(at("q_dql.XY"));
  ASSERT_EQ(xy.size(), 2u) << log();
  EXPECT_NEAR(xy[0].y, 125.0, 1e-4);
  EXPECT_NEAR(xy[0].sigma, 11.18034, 1e-4);  // √125
  korv::test::write_file(at("one.uxd"), "_DRIVE='COUPLED'\n_START=20\n_STEPSIZE=0.05\n_COUNTS\n9 16 25\n");
  ASSERT_EQ(run("menu 121\ncheck 6 1\nbutton 7\nanswer ok\n", "one.uxd 9"), 0) << out();
  xy = xy_points(at("one_uxd.XY"));
  ASSERT_EQ(xy.size(), 3u) << log();
  EXPECT_NEAR(xy[2].x, 20.1, 1e-5);
  EXPECT_NEAR(xy[2].sigma, 5.0, 1e-4);
}

// The real LaMnO3 pattern saved as .XYY (File 120) and opened again by
// File > Open XYY file (109): every point as the GSAS file has it.
TEST_F(CurvidexRoutines, XyyExportReadBack) {
  const std::vector<Point> gsas = gsas_points(at("LaMnO3_50k.gsas"));
  ASSERT_EQ(run(curvidex_classic_routines_test::gsas_kind + std::string("menu 120\nbutton 4\nfile ") + at("lamno3.xyy") + "\nanswer ok\nmenu 109\nfile " + at("lamno3.xyy") +
                    "\nmenu 121\nbutton 7\nanswer ok\n",
                "LaMnO3_50k.gsas 11"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
  const std::vector<Point> back = xy_points(at("lamno3_xyy.XY"));
  expect_same_points(back, gsas, false);
}

}  // namespace curvidex_classic_routines_test

namespace curvidex_classic_routines_fonts_test {

using curvidex_classic_routines_test::CurvidexRoutines;

// A font line of the font blocks: label, typeface in 20 characters, 5
// blanks, the size in 3, then four times 10 blanks and T or F (italic,
// underline, strikeout, bold).
std::string font_line(const std::string& label, std::string face, int size, const char* flags) {
  face.resize(20, ' ');
  char n[8];
  std::snprintf(n, sizeof n, "%3d", size);
  std::string l = label + face + "     " + n;
  for (int k = 0; k < 4; ++k) l += std::string(10, ' ') + flags[k];
  return l;
}

// The settings' main-title font goes into the plot file written; a plot
// file's own font replaces it, and is written with the next plot file.
TEST_F(CurvidexRoutines, TextFontsThroughSettingsAndPlotFiles) {
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "\n[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold\n" +
                             font_line(" main title   :  ", "Arial", 12, "FFFT") + "\n\n");
  ASSERT_EQ(run(curvidex_classic_routines_test::gsas_kind + std::string("menu 126\nfile ") + at("a.cgf") + "\nanswer ok\n", "LaMnO3_50k.gsas 11"), 0) << out();
  std::string cgf = korv::test::read_file(at("a.cgf"));
  const std::string arial = font_line("#    MAIN TITLE:  ", "Arial", 12, "FFFT");
  ASSERT_NE(cgf.find(arial + "\n"), std::string::npos) << cgf;
  // The plot file with another typeface, opened and saved again.
  cgf.replace(cgf.find(arial), arial.size(), font_line("#    MAIN TITLE:  ", "Courier New", 18, "TFFF"));
  korv::test::write_file(at("b.cgf"), cgf);
  ASSERT_EQ(run("menu 112\nfile " + at("b.cgf") + "\nmenu 126\nfile " + at("c.cgf") + "\nanswer ok\n"), 0) << out();
  const std::string again = korv::test::read_file(at("c.cgf"));
  EXPECT_NE(again.find(font_line("#    MAIN TITLE:  ", "Courier New", 18, "TFFF") + "\n"), std::string::npos) << again;
}

}  // namespace curvidex_classic_routines_fonts_test
