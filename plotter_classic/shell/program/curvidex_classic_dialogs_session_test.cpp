// The built program on the recording backend with the bundled LaMnO3 GSAS
// file (constant wavelength, 2theta 3.00 to 167.75 in steps of 0.05): the
// "&Zoom" dialog on the data read, then "Change X_space from X1 to X2"
// from 2theta to Q with lambda 1.5406, whose limits the "&Focus" dialog then
// shows: Q = 4 pi sin(theta) / lambda, 2.11114 at 30 and 2.45279 at 35
// degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_dialogs_session_test {

namespace fs = std::filesystem;

struct CurvidexDialogsSession : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_dialogs_session"};
  fs::path pvs() const { return dir.path / "home" / ".pvs"; }
  fs::path job() const { return dir.path / "job"; }
  void SetUp() override {
    fs::create_directories(pvs());
    fs::create_directories(job());
    korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
    fs::copy_file(EXAMPLES_DIR "/lamno3/LaMnO3_50k.gsas", job() / "LaMnO3_50k.gsas");
  }
  // A GSAS file named on the command line first asks the kind of its data:
  // constant wavelength.
  int curvidex(const std::string& script, const std::string& arguments) const {
    const bool gsas = arguments.find(".gsas 11") != std::string::npos;
    korv::test::write_file((dir.path / "script.txt").string(), (gsas ? "select 1 1\nbutton 3\n" : "") + script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(job().string()) + " && env -u PRAVELIN HOME=" +
                             shell_quoted((dir.path / "home").string()) + " CURVIDEX=" + shell_quoted(pvs().string()) +
                             " " + shell_quoted(CURVIDEX_CLASSIC_PROGRAM) + " --record " +
                             shell_quoted((dir.path / "script.txt").string()) + " " +
                             shell_quoted((dir.path / "log.txt").string()) + " " + arguments + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  std::string read(const fs::path& p) const { return fs::exists(p) ? korv::test::read_file(p.string()) : ""; }
  // three.dat: X and three Y columns, 12 points.
  void write_three_columns() const {
    std::string data;
    for (int i = 0; i < 12; ++i)
      data += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(1.0 + i) + " " + std::to_string(5.0 + i) + " " +
              std::to_string(9.0 + i) + "\n";
    korv::test::write_file((job() / "three.dat").string(), data);
  }
};

TEST_F(CurvidexDialogsSession, ZoomThenChangeOfXSpaceThenFocus) {
  ASSERT_EQ(curvidex("menu 202\nset 3 30\nset 6 35\nbutton 38\n"
                     "menu 507\nset 14 1.5406\nbutton 15\n"
                     "menu 201\nbutton 6\n"
                     "menu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  // The zoom dialog with the extent of the data read.
  const size_t zoom = l.find("id=5501");
  ASSERT_NE(zoom, std::string::npos) << l;
  EXPECT_NE(l.find("label 2 \"Xmin (3) :\"", zoom), std::string::npos) << l.substr(zoom, 2000);
  EXPECT_NE(l.find("label 5 \"Xmax (167.75) :\"", zoom), std::string::npos);
  // Every row: its text at x 10 (120 wide), its field at x 120 (50 wide).
  EXPECT_NE(l.find("label 2 \"Xmin (3) :\" at 10,21 120x10", zoom), std::string::npos) << l.substr(zoom, 2000);
  EXPECT_NE(l.find("edit 3 \"\" = \"3\" at 120,21 50x10", zoom), std::string::npos) << l.substr(zoom, 2000);
  EXPECT_NE(l.find("label 35 \"Number of minor Y intervals:\" at 10,164 120x10", zoom), std::string::npos);
  EXPECT_NE(l.find("at 120,164 50x10", zoom), std::string::npos);
  EXPECT_EQ(l.find("text=\" !"), std::string::npos) << l;  // no refusal
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Zoom on plot:\n          X:   30.0000   35.0000\n"), std::string::npos) << log;
  // The single-pattern change of X space, with the pattern's wavelength.
  const size_t change = l.find("id=5507", zoom);
  ASSERT_NE(change, std::string::npos) << l;
  EXPECT_NE(l.find("close dialog", change), std::string::npos);
  // The focus dialog shows the zoomed limits converted to Q.
  const size_t focus = l.find("id=5502", change);
  ASSERT_NE(focus, std::string::npos) << l;
  EXPECT_NE(l.find("edit 2 \"\" = \"2.1111", focus), std::string::npos) << l.substr(focus, 600);
  EXPECT_NE(l.find("edit 4 \"\" = \"2.4527", focus), std::string::npos) << l.substr(focus, 600);
}

TEST_F(CurvidexDialogsSession, GridGraduationsAndZoomNeedData) {
  // Without data the start greys Grid, Write graduations and Zoom: their
  // dialogs do not open.  The zoom button stays enabled and tells there are
  // no data.
  ASSERT_EQ(curvidex("expect-refused\nmenu 307\nexpect-refused\nmenu 806\nmenu 202\nanswer ok\n"
                     "menu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("<< menu 307 (refused: menu item 307 \"Grid\" disabled) expected"), std::string::npos) << l;
  EXPECT_NE(l.find("<< menu 806 (refused: menu item 806 \"&Write graduations\" disabled) expected"), std::string::npos)
      << l;
  EXPECT_NE(l.find("text=\"! No data on screen!\""), std::string::npos) << l;
  for (const char* dialog : {"id=5510", "id=5511", "id=5501"}) EXPECT_EQ(l.find(dialog), std::string::npos) << dialog;
}

// With data on screen the grid and graduation dialogs open and say what
// was chosen in the program's log.
TEST_F(CurvidexDialogsSession, GridAndGraduationsOfTheDataShown) {
  ASSERT_EQ(curvidex("menu 307\ncheck 1 1\nbutton 3\nmenu 806\ncheck 2 0\nbutton 3\nmenu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("id=5510"), std::string::npos) << l;
  EXPECT_NE(l.find("id=5511"), std::string::npos) << l;
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Grid:\n        grid on X axis\n        no grid on Y axis\n"), std::string::npos) << log;
  EXPECT_NE(log.find("> Write or not graduations:\n           . on X axis: Y\n           . on Y axis: N\n"),
            std::string::npos)
      << log;
}

// File > save data as INSTRM_0 file through its range dialog: 10 to 120 in
// steps of 0.02 is int(110 / 0.02 + 1.5) = 5501 points; 2.975 lies more than
// a step below the data (3.00) and is refused.
TEST_F(CurvidexDialogsSession, Instrm0ExportOfTheRangeAsked) {
  // Each export first warns about the interpolated sigmas.
  ASSERT_EQ(curvidex("menu 122\nanswer ok\nset 2 2.975\nset 4 120\nset 6 0.02\nbutton 9\nanswer ok\n"
                     "menu 122\nanswer ok\nset 2 10\nset 4 120\nset 6 0.02\nbutton 9\nanswer ok\n"
                     "menu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("label 1 \"2theta_min (    3.000000 deg.) : \""), std::string::npos) << l;
  EXPECT_NE(l.find("text=\" !! 2theta_min <     3.000000     !!\""), std::string::npos) << l;
  std::string file;
  for (const char* name : {"LaMnO3_50k_INSTRM0.dat", "LaMnO3_50k_INSTRM0.DAT"})
    if (fs::exists(job() / name)) file = read(job() / name);
  ASSERT_FALSE(file.empty()) << l;
  EXPECT_NE(l.find("it contains  5501 points"), std::string::npos);
  std::istringstream in(file);
  std::string line;
  std::vector<double> values;
  bool head = true;
  double start = 0, step = 0, end = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream w(line);
    if (head) {
      head = !(w >> start >> step >> end);
      continue;
    }
    for (double v = 0; w >> v;) values.push_back(v);
  }
  EXPECT_DOUBLE_EQ(start, 10.0);
  EXPECT_NEAR(step, 0.02, 1e-9);
  EXPECT_NEAR(end, 120.0, 1e-4);
  EXPECT_EQ(values.size(), 5501u);
}

// Plot > excluded regions: their number, then one region typed reversed and
// stored in order; the GSAS data type asked, and the reading box shown, when
// the file is opened by the menu after its format.
TEST_F(CurvidexDialogsSession, ExcludedRegionsAndTheGsasDataType) {
  ASSERT_EQ(curvidex("menu 101\nselect 3 11\nbutton 4\nfile LaMnO3_50k.gsas\nbutton 3\n"
                     "menu 216\nset 2 1\nbutton 3\nset 4 50\nset 5 40\nbutton 6\n"
                     "menu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("id=5561"), std::string::npos) << l;
  // The reading box while the file was read, titled with its path.
  EXPECT_NE(l.find("\"Curvidex is reading the data\""), std::string::npos) << l;
  EXPECT_NE(l.find("LaMnO3_50k.gsas:\""), std::string::npos) << l;
  // Then the processing box until the plot is drawn.
  EXPECT_NE(l.find("\"Processing data for plot. Please wait ...\"", l.find("\"Curvidex is reading the data\"")),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("\"Number of excluded regions (<10):\""), std::string::npos) << l;
  EXPECT_NE(l.find("id=5562"), std::string::npos) << l;
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Excluded regions:       1\n   40.0000   50.0000\n"), std::string::npos) << log;
}

// Plot > excluded regions and the switch that draws them. A region 40 to 50
// given hides the points inside it (drawn in the plot's background); then
// the command asked again: a cancelled count leaves them hidden, an
// accepted count shows them (in the excluded regions' light grey,
// 0xC0C0C0) until the limits have all been read, so a cancelled or
// unreadable limits dialog leaves them shown at the next drawing.
TEST_F(CurvidexDialogsSession, ExcludedRegionsSwitchAfterTheCommandAskedAgain) {
  struct Case {
    const char* again;
    bool shown;
  };
  const Case cases[] = {
      {"menu 216\nbutton 4\n", false},
      {"menu 216\nbutton 3\nbutton 7\n", true},
      {"menu 216\nbutton 3\nset 4 abc\nbutton 6\n", true},
      {"menu 216\nbutton 3\nset 5 41\nbutton 6\n", false},
  };
  const std::string grey = "colour=" + std::to_string(0xC0C0C0) + " ";
  for (const Case& c : cases) {
    ASSERT_EQ(curvidex(std::string("menu 216\nset 2 1\nbutton 3\nset 4 50\nset 5 40\nbutton 6\n") + c.again +
                           "menu 213\nmenu 16385\nanswer yes\n",
                       "LaMnO3_50k.gsas 11"),
              0)
        << read(dir.path / "out.txt");
    const std::string l = read(dir.path / "log.txt");
    const size_t given = l.find("<< menu 216"), again = l.find("<< menu 216", given + 1),
                 redrawn = l.find("<< menu 213");
    ASSERT_NE(redrawn, std::string::npos) << l;
    auto grey_curve = [&](size_t from, size_t to) {
      for (const std::string& line : korv::test::split_lines(l.substr(from, to - from)))
        if (line.rfind("draw window 0 polyline", 0) == 0 && line.find(grey) != std::string::npos) return true;
      return false;
    };
    EXPECT_FALSE(grey_curve(given, again)) << c.again << l.substr(given, 4000);
    EXPECT_EQ(grey_curve(redrawn, l.size()), c.shown) << c.again << l.substr(redrawn, 4000);
  }
}

// Plot > Patterns markers, pen width and colours on the one pattern read:
// no choice of files is asked, the answers reach the drawing (the filled
// circle, the colour's red added to the blue pattern: 255 + 65536 * 255)
// and the plot file written at the quit.
TEST_F(CurvidexDialogsSession, MarkerPenWidthAndColourOfThePattern) {
  ASSERT_EQ(curvidex("menu 309\nselect 2 5\nset 11 1.5\nbutton 12\nmenu 311\nset 2 3\nbutton 3\n"
                     "menu 308\ntrack 102 255\nbutton 1\nmenu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_EQ(l.find("id=5540"), std::string::npos) << l;  // one pattern: no choice of files
  EXPECT_NE(l.find("id=5620 caption=\"  1- LaMnO3_50k.gsas\""), std::string::npos) << l;
  EXPECT_NE(l.find("id=5622 caption=\"  1- LaMnO3_50k.gsas\""), std::string::npos) << l;
  const size_t colour = l.find("<< menu 308");
  ASSERT_NE(colour, std::string::npos);
  EXPECT_NE(l.find("solid colour=16711935", colour), std::string::npos);
  // Filled circles from the marker dialog on: each outlined in the
  // pattern's blue pen over its inside filled in blue.
  const size_t markers = l.find("<< menu 309");
  ASSERT_NE(markers, std::string::npos);
  std::istringstream drawn(l.substr(markers, colour - markers));
  std::string previous;
  int outlined = 0;
  for (std::string line; std::getline(drawn, line); previous = line) {
    const size_t at = line.find(" outline colour=16711680");
    if (line.find(" polygon ") == std::string::npos || at == std::string::npos) continue;
    ++outlined;
    EXPECT_EQ(previous, line.substr(0, at) + " solid colour=16711680") << line;
  }
  EXPECT_GT(outlined, 100);
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Change patterns markers\n          1          LaMnO3_50k.gsas   Filled Circle     2.\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("> Change pen width:\n            1LaMnO3_50k.gsas  3\n"), std::string::npos) << log;
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("#            MARKER :      5\n#              SIZE :    1.5\n#          RGBCOLOR : RGB(255,  0,255)\n"),
            std::string::npos)
      << cgf;
  EXPECT_NE(cgf.find("#         PEN WIDTH :      3\n"), std::string::npos);
}

// Plot > zero shift (z1 0.05: the first point 3.00 goes to 2.95), offset
// (Y + 100 on the one pattern: its first count 523 becomes 623) and legend
// (the main title drawn, centred on the middle of the window's 1023 pixels)
// on the GSAS file, kept in the plot file at the quit.
TEST_F(CurvidexDialogsSession, ZeroShiftOffsetAndTitle) {
  ASSERT_EQ(curvidex("menu 203\nset 2 0.05\nbutton 7\nmenu 205\nset 4 100\nbutton 5\n"
                     "menu 805\nset 6 \"LaMnO3 at 50 K\"\nbutton 7\nmenu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("id=5633 caption=\"  1- LaMnO3_50k.gsas\""), std::string::npos) << l;
  EXPECT_NE(l.find("text 512,58 \"LaMnO3 at 50 K\" size=13x21 centre"), std::string::npos);
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Zero shift on 2theta: constant, COS, SIN\n"
                     "                  Constant 2theta zero shift:    0.0500\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("     .   1- LaMnO3_50k.gsas\n                  X:    0.0000\n                  Y:  100.0000\n"),
            std::string::npos);
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("# MAIN LEGEND TEXT: LaMnO3 at 50 K\n"), std::string::npos) << cgf.substr(0, 400);
  EXPECT_NE(cgf.find("#   DATA: X Y \n      2.9500000    623.0000000\n      3.0000000    542.0000000\n"),
            std::string::npos);
}

// A file of X and three Y columns opened by the menu: the columns' dialog
// (a box and a label a column; OK 2 n + 1 = 7) with the second column
// cleared leaves patterns 1 and 3 in the plot file; then a buffer file of
// the folder's ".dat" files (the pattern "*.dat").
TEST_F(CurvidexDialogsSession, ColumnsOfAMultiColumnFileAndABufferFile) {
  write_three_columns();
  ASSERT_EQ(curvidex("menu 101\nselect 3 1\nbutton 4\nfile three.dat\ncheck 3 0\nbutton 7\n"
                     "menu 1001\nset 2 .dat\nbutton 3\nanswer ok\nanswer no\nmenu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  const size_t columns = l.find("id=5604 caption=\"Select columns to plot -\"");
  ASSERT_NE(columns, std::string::npos) << l;
  EXPECT_NE(l.find("label 4 \"  2- column  3\" at 20,20 170x10", columns), std::string::npos) << l.substr(columns, 800);
  EXPECT_NE(l.find("button 7 \"OK\" at 20,45", columns), std::string::npos);
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("# NUMBER OF PATTERNS:            2\n"), std::string::npos) << cgf;
  EXPECT_NE(cgf.find("# >>>>>>>> PATTERN #:      3\n"), std::string::npos);
  EXPECT_EQ(cgf.find("# >>>>>>>> PATTERN #:      2\n"), std::string::npos);
  EXPECT_NE(l.find("with files extension = *.dat"), std::string::npos) << l;
  EXPECT_EQ(read(job() / "data_dat.buf"), "three.dat\n");
}

// The same file named on the command line opens the columns' dialog too;
// named in a command file, it is read without the question and every
// column is drawn.
TEST_F(CurvidexDialogsSession, ColumnsOfAMultiColumnFileFromTheCommandLine) {
  write_three_columns();
  ASSERT_EQ(curvidex("check 3 0\nbutton 7\nmenu 16385\nanswer yes\n", "three.dat 1"), 0) << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("id=5604 caption=\"Select columns to plot -\""), std::string::npos) << l;
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("# NUMBER OF PATTERNS:            2\n"), std::string::npos) << cgf;
  EXPECT_EQ(cgf.find("# >>>>>>>> PATTERN #:      2\n"), std::string::npos);

  // The quit while PLOT hands over ends the command file's run (status 1).
  korv::test::write_file((job() / "run.cmd").string(), "FILE three.dat 1\nPLOT\n");
  fs::remove(pvs() / "last.cgf");
  curvidex("menu 16385\nanswer yes\n", "run.cmd");
  EXPECT_EQ(read(dir.path / "log.txt").find("id=5604"), std::string::npos);
  EXPECT_NE(read(pvs() / "last.cgf").find("# NUMBER OF PATTERNS:            3\n"), std::string::npos)
      << read(pvs() / "last.cgf");
}

// Editing the buffer file: an editor that cannot be started gives the box
// "Unable to spawn process: " and its command line.
TEST_F(CurvidexDialogsSession, TheEditorOfTheBufferFile) {
  korv::test::write_file((job() / "three.dat").string(), "10 1\n11 2\n");
  const struct {
    const char* editor;
    const char* answers;
    const char* seen;
  } cases[] = {
      {"/nonexistent/ed ! my editor ! Windows version", "answer yes\nanswer ok\n",
       "Unable to spawn process: \\\"/nonexistent/ed\\\" \\\"data_dat.buf\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editor);
    korv::test::write_file((pvs() / "curvidex.set").string(),
                           std::string("[OPTIONS]\nwrite_log_file=y\n\n[RUN PROGRAMS]\nEDIT = ") + c.editor + "\n");
    ASSERT_EQ(curvidex(std::string("menu 1001\nset 2 .dat\nbutton 3\nanswer ok\n") + c.answers +
                           "menu 16385\nanswer yes\n",
                       ""),
              0)
        << read(dir.path / "out.txt");
    const std::string l = read(dir.path / "log.txt");
    EXPECT_NE(l.find(c.seen), std::string::npos) << l;
    EXPECT_EQ(l.find("could not be started"), std::string::npos) << l;
  }
}

// Text > legend positions: the title, centred first, written from 0.3 of the
// window's width (1023 pixels: x 307) once placed there; the places logged.
TEST_F(CurvidexDialogsSession, TitleMovedByTheLegendPlaces) {
  ASSERT_EQ(curvidex("menu 805\nset 6 \"LaMnO3 at 50 K\"\nbutton 7\nmenu 821\nset 13 0.3\nset 14 0.1\nbutton 20\n"
                     "menu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  const size_t places = l.find("id=5635");
  ASSERT_NE(places, std::string::npos) << l;
  EXPECT_NE(l.rfind("text 512,58 \"LaMnO3 at 50 K\" size=13x21 centre", places), std::string::npos);
  EXPECT_NE(l.find("text 307,", places), std::string::npos) << l.substr(places);
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find(" > Change X_axis, Y_axis, main legend positions and rotation values:\n"
                     " X legend:        0.600 0.920  0.0\n Y legend:        0.070 0.500 90.0\n"
                     " Main legend:     0.300 0.100  0.0\n"),
            std::string::npos)
      << log;
}

// A peak-fitting microstructure file (.IPC) by the menu: the plot's kind
// asked (Williamson-Hall, OK), then Text > reflexions text with its one box
// ticked writes the two positions, d* = 0.25 and 0.75, beside the points.
TEST_F(CurvidexDialogsSession, MicrostructurePlotKindThenItsPositionsWritten) {
  std::string text = "! peaks\n";
  for (const double dstar : {0.25, 0.75}) {
    for (int v = 1; v <= 19; ++v) text += " " + std::to_string(v == 2 ? dstar : 10.0 + v);
    text += "\n";
  }
  korv::test::write_file((job() / "peaks.IPC").string(), text);
  ASSERT_EQ(curvidex("menu 108\nfile peaks.IPC\nbutton 3\nmenu 801\ncheck 1 1\nbutton 2\nmenu 16385\nanswer yes\n", ""),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  const size_t kind = l.find("id=5642 caption=\"- Select microstructural plot -\"");
  ASSERT_NE(kind, std::string::npos) << l;
  const size_t texts = l.find("id=5640 caption=\"- Reflexion text -\"", kind);
  ASSERT_NE(texts, std::string::npos) << l;
  EXPECT_NE(l.find("\"Write reflexions position\"", texts), std::string::npos);
  EXPECT_EQ(l.find("\"      0.2500\""), l.find("\"      0.2500\"", texts));  // none before the dialog
  EXPECT_NE(l.find("\"      0.2500\"", texts), std::string::npos) << l.substr(texts);
  EXPECT_NE(l.find("\"      0.7500\"", texts), std::string::npos);
}

// The automatic searches ask their thresholds' dialogs (the peaks' with the
// Cu K-alpha doublets, then the background's: the peak search wants the
// pattern alone on the plot, which the other search's list would not
// leave); the PostScript export asks the page orientation, portrait
// chosen: the file says so.
TEST_F(CurvidexDialogsSession, SearchThresholdsAndPageOrientation) {
  const std::string half = (job() / "half").string();
  ASSERT_EQ(curvidex("menu 401\nselect 7 2\nbutton 16\nanswer ok\nmenu 405\nset 2 0.1\nbutton 6\n"
                     "menu 132\nselect 1 2\nbutton 3\nfile " + half + ".EPS\nanswer ok\nbutton 2\n"
                     "menu 16385\nanswer yes\nanswer no\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  const size_t peaks = l.find("id=5551");
  ASSERT_NE(peaks, std::string::npos) << l;
  EXPECT_NE(l.find("peaks have been found", peaks), std::string::npos);
  const size_t background = l.find("id=5550", peaks);
  ASSERT_NE(background, std::string::npos) << l;
  const size_t orientation = l.find("id=5560 caption=\"      Orientation       \"", background);
  ASSERT_NE(orientation, std::string::npos) << l;
  // The choice is in the dialog, placed inside it above its OK button.
  const std::string shown = l.substr(orientation, l.find("<<", orientation) - orientation);
  EXPECT_NE(shown.find("radio 1 \"\" items \"Lanscape\"|\"Portrait (Half)\""), std::string::npos) << shown;
  EXPECT_NE(shown.find(" at 10,6 100x36\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("button 3 \"OK\" at 40,52"), std::string::npos) << shown;
  const std::vector<std::string> eps = korv::test::read_lines(half + ".EPS");
  ASSERT_GT(eps.size(), 10u) << l;
  EXPECT_EQ(eps[9], "%%portrait orientation");
}

// The linear fit of a Williamson-Hall plot: "Fit all points ?" NO, then the
// point list (OK n + 1 = 5) with the outlier (0.5, 9) cleared: the line
// through the other three, beta* = 2 d* + 1.
TEST_F(CurvidexDialogsSession, LinearFitOfThePointsTicked) {
  std::string text = "! peaks\n";
  for (const auto& [dstar, beta] : {std::pair{0.25, 1.5}, std::pair{0.5, 9.0}, std::pair{0.75, 2.5}, std::pair{1.0, 3.0}}) {
    for (int v = 1; v <= 19; ++v) text += " " + std::to_string(v == 2 ? dstar : v == 15 ? beta : 10.0 + v);
    text += "\n";
  }
  korv::test::write_file((job() / "line.IPC").string(), text);
  ASSERT_EQ(curvidex("menu 626\nbutton 2\ncheck 2 0\nbutton 5\nmenu 16385\nanswer yes\n", "line.IPC 204"), 0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  const size_t list = l.find("id=5611");
  ASSERT_NE(l.find("id=5610"), std::string::npos) << l;
  ASSERT_NE(list, std::string::npos) << l;
  EXPECT_NE(l.find("\"      a =    2.00000\"", list), std::string::npos) << l.substr(list);
  EXPECT_NE(l.find("\"      b =    1.00000\"", list), std::string::npos);
  // The log names the command; the report stays in its window.
  const std::string run = read(pvs() / "curvidex.log");
  EXPECT_NE(run.find("> Linear fit of microstructural data"), std::string::npos) << run;
  EXPECT_EQ(run.find("linear fit\n"), std::string::npos) << run;
  EXPECT_EQ(run.find("a =    2.00000"), std::string::npos) << run;
  // Cancel in the point list fits all four points: the least-squares line
  // of (0.25, 1.5), (0.5, 9), (0.75, 2.5), (1, 3), slope Sxy / Sxx = -0.25 /
  // 0.3125 = -0.8 and intercept 4 + 0.8 x 0.625 = 4.5; its report window
  // has no title.
  ASSERT_EQ(curvidex("menu 626\nbutton 2\ncheck 2 0\nbutton 6\nmenu 16385\nanswer yes\n", "line.IPC 204"), 0)
      << read(dir.path / "out.txt");
  const std::string c = read(dir.path / "log.txt");
  const size_t cancelled = c.find("<< button 6");
  ASSERT_NE(cancelled, std::string::npos) << c;
  EXPECT_NE(c.find("\"      a =   -0.80000\"", cancelled), std::string::npos) << c.substr(cancelled, 1500);
  EXPECT_NE(c.find("\"      b =    4.50000\"", cancelled), std::string::npos);
  EXPECT_NE(c.find(" \"\" at 256,0 size 768x307", cancelled), std::string::npos) << c.substr(cancelled, 1500);
  // The report window carries the program's icon.
  const size_t report = c.find("open child ", cancelled);
  ASSERT_NE(report, std::string::npos) << c.substr(cancelled, 1500);
  const std::string window = c.substr(report + 11, c.find(' ', report + 11) - report - 11);
  EXPECT_NE(c.find("window " + window + " icon \"curvidex_icon.png\"", report), std::string::npos) << c.substr(report, 600);
}

// The log lines of the outside programs and tools, one a command (each file
// dialog or dialog it opens cancelled); a user program is named by its
// ordinal, "1st" to "12th", before its label (blank here).
TEST_F(CurvidexDialogsSession, OutsideProgramsAndToolsLogWhatTheyRun) {
  const struct {
    int code;
    const char* line;
  } cases[] = {{917, "> Run Rietveld Pravelin program"},
               {918, "> Run Pravelin (console version) in sequential mode"},
               {919, "> Display refined parameters after Pravelin sequential mode"},
               {920, "> Display hkl features from sequential refinement with Pravelin"},
               {921, "> Display interatomic distances from sequential refinement with Pravelin"},
               {922, "> Display microstructural parameters from sequential refinement with Pravelin"},
               {930, "> Run 1st program defined by the user:"},
               {931, "> Run 2nd program defined by the user:"},
               {932, "> Run 3rd program defined by the user:"},
               {933, "> Run 4th program defined by the user:"},
               {941, "> Run 12th program defined by the user:"},
               {942, "> Run selected EXE program."},
               {1002, "> Run a script (.bat) file"},
               {1004, "> Get informations on space group present in edited PCR file"},
               {1006, " > Hkl list generation:"}};
  std::string script;
  for (const auto& c : cases) script += "menu " + std::to_string(c.code) + "\nanswer cancel\n";
  ASSERT_EQ(curvidex(script + "menu 16385\nanswer yes\n", "LaMnO3_50k.gsas 11"), 0) << read(dir.path / "out.txt");
  const std::vector<std::string> lines = korv::test::split_lines(read(pvs() / "curvidex.log"));
  size_t at = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto it = std::find_if(lines.begin() + static_cast<long>(at), lines.end(), [&c](const std::string& l) {
      return l.find_last_not_of(' ') + 1 == std::string(c.line).size() && l.rfind(c.line, 0) == 0;
    });
    ASSERT_NE(it, lines.end()) << read(pvs() / "curvidex.log");
    at = static_cast<size_t>(it - lines.begin()) + 1;
  }
}

// Boxes placed on the screen (the recording screen is 1280 x 1024): the
// question of File > Save settings at 0.3 and 0.35 of it (384, 358.4
// truncated), the box shown while a file is read at 0.4 and 0.5 (512,
// 512), where its anchor stands.
TEST_F(CurvidexDialogsSession, SettingsQuestionAndReadingBoxWhereTheyBelong) {
  ASSERT_EQ(curvidex("menu 129\nanswer yes\nanswer ok\n"
                     "menu 101\nselect 3 11\nbutton 4\nfile LaMnO3_50k.gsas\nbutton 3\n"
                     "menu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  auto line_of = [&l](const std::string& what) {
    const size_t at = l.find(what);
    if (at == std::string::npos) return std::string();
    const size_t from = l.rfind('\n', at) + 1;
    return l.substr(from, l.find('\n', at) - from);
  };
  const std::string question = line_of("text=\"Do you want to save settings ? \"");
  ASSERT_FALSE(question.empty()) << l;
  EXPECT_EQ(question.substr(question.size() - 11), " at 384,358") << question;
  EXPECT_NE(question.find(" title=\"\""), std::string::npos) << question;
  const std::string reading = line_of("LaMnO3_50k.gsas:\"");
  ASSERT_FALSE(reading.empty()) << l;
  EXPECT_EQ(reading.rfind("dialog ", 0), 0u) << reading;
  EXPECT_EQ(reading.substr(reading.size() - 11), " at 512,512") << reading;
}

// With no pattern loaded (a profile file that did not read leaves the
// menus offering them) the offsets and the curve-appearance commands log
// their heading and have no curve to change: no box, no dialog.
TEST_F(CurvidexDialogsSession, AppearanceCommandsWithoutAPattern) {
  korv::test::write_file((job() / "bad.prf").string(), "garbage\n");
  const std::string failed_load = "menu 2017\nfile " + (job() / "bad.prf").string() + "\nanswer ok\nanswer ok\n";
  const struct {
    const char* code;
    const char* heading;
  } cases[] = {{"205", "> Offset X and Y values for all the patterns"},
               {"308", "> Change patterns colors"},
               {"309", "> Change patterns markers"},
               {"310", "> Change patterns styles:"},
               {"311", "> Change pen width:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    fs::remove(pvs() / "curvidex.log");
    ASSERT_EQ(curvidex(failed_load + "menu " + c.code + "\nmenu 16385\nanswer yes\n", ""), 0)
        << read(dir.path / "out.txt");
    const std::string l = read(dir.path / "log.txt");
    const size_t at = l.find(std::string("<< menu ") + c.code);
    ASSERT_NE(at, std::string::npos) << l;
    const std::string after = l.substr(at, l.find("<< menu 16385") - at);
    EXPECT_EQ(after.find("No data on screen"), std::string::npos) << after;
    EXPECT_EQ(after.find("dialog "), std::string::npos) << after;
    EXPECT_NE(read(pvs() / "curvidex.log").find(std::string("\n") + c.heading + "\n"), std::string::npos)
        << read(pvs() / "curvidex.log");
  }
}

}  // namespace curvidex_classic_dialogs_session_test
