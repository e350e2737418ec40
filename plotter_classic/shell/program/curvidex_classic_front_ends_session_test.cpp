// The built program on the recording backend: the parameter dialogs of the
// TREOR90, DICVOL06 and supercell front ends asked from their menu codes
// after a peak search, with the programs' guides beside them when the help
// files are shown, and the input files they write; the guides of the input
// files edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_front_ends_session_test {

namespace fs = std::filesystem;

constexpr const char* quit = "menu 16385\nanswer yes\nanswer no\n";
constexpr double pi = 3.14159265358979323846;

struct CurvidexFrontEnds : curvidex_classic_test::Session {
  CurvidexFrontEnds() : Session("curvidex_front_ends_session") {}
  void SetUp() override {
    Session::SetUp();
    fs::create_directories(pvs() / "docs");
    for (const char* g : {"treor.ins", "wdicvol04.ins", "supercel.ins"})
      fs::copy_file(fs::path(CURVIDEX_GUIDES) / g, pvs() / "docs" / g);
  }
  // A 2theta pattern (20 to 90 degrees, step 0.02) of Gaussian lines of
  // 0.12 degrees over a background of 100, written as job/name.
  void pattern(const std::string& name, const std::vector<double>& positions, double height) const {
    std::string text;
    for (int i = 0; i <= 3500; ++i) {
      const double x = 20.0 + 0.02 * i;
      double y = 100.0;
      for (const double p : positions) {
        const double u = (x - p) / 0.12;
        y += height * std::exp(-4.0 * std::log(2.0) * u * u);
      }
      char b[64];
      std::snprintf(b, sizeof b, "%.4f %.3f\n", x, y);
      text += b;
    }
    korv::test::write_file((job() / name).string(), text);
  }
  std::string guide(const char* name) const { return (pvs() / "docs" / name).string(); }
};

// 2theta of (h k l) of a cubic cell by Bragg's law.
double cubic_two_theta(double a, int h, int k, int l, double lambda) {
  return 2.0 * std::asin(lambda * std::sqrt(double(h * h + k * k + l * l)) / (2.0 * a)) * 180.0 / pi;
}

std::vector<double> silicon_lines() {
  return {cubic_two_theta(5.43102, 1, 1, 1, 1.540598), cubic_two_theta(5.43102, 2, 2, 0, 1.540598),
          cubic_two_theta(5.43102, 3, 1, 1, 1.540598)};
}

// The part of the log from the first line holding from up to the next
// line holding to (the rest when none).
// The number of the text window a run opened with this title ("" when
// none): the search's results window may have opened before it.
std::string child_titled(const std::string& run, const std::string& title) {
  const size_t at = run.find(" \"" + title + "\" at ");
  const size_t open = at == std::string::npos ? at : run.rfind("open child ", at);
  return open == std::string::npos ? std::string() : run.substr(open + 11, at - open - 11);
}

std::string between(const std::string& log, const std::string& from, const std::string& to, size_t start = 0) {
  const size_t a = log.find(from, start);
  if (a == std::string::npos) return {};
  const size_t b = log.find(to, a + from.size());
  return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// "Save points for TREOR" with the help files shown: the TREOR guide opens
// beside the dialog, whose texts are those of TREOR's parameters and whose
// spacing type is the plot's 2theta.  A wavelength typed as "abc" ends the
// command with no file and no message, the guide left open; then a
// volume of 10^6 that does not fit its 7 columns, no monoclinic angle and
// no figure of merit: the VOL line of asterisks, no MONO and no MERIT
// line, and the guide closed.
TEST_F(CurvidexFrontEnds, TreorDialogAndItsGuide) {
  pattern("si.xy", silicon_lines(), 1000.0);
  ASSERT_EQ(curvidex("menu 1125\nmenu 401\nbutton 16\nanswer ok\nmenu 412\nset 116 abc\nbutton 1\n"
                     "menu 412\nset 109 1000000\nset 111 0\nset 121 0\nbutton 1\nanswer ok\nanswer no\nanswer no\n" +
                         std::string(quit),
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  const std::string first = between(l, "<< menu 412", "<< menu 412");
  const std::string second = between(l, "<< menu 412", "<< menu 16385", l.find("<< menu 412") + 1);
  ASSERT_FALSE(first.empty()) << l;
  ASSERT_FALSE(second.empty()) << l;
  for (const std::string& run : {first, second}) {
    const std::string w = child_titled(run, "WinTREOR90 user's guide: " + guide("treor.ins"));
    ASSERT_FALSE(w.empty()) << run;
    EXPECT_NE(run.find("line @" + w + " \" WinTREOR90: short guide to the input file written by curvidex\""),
              std::string::npos);
    EXPECT_NE(run.find("caption=\"Input parameters for TREOR\""), std::string::npos) << run;
  }
  // The dialog's texts and the values it offers (the wavelength 1.540598
  // is held as 1.5405980348...: 54059803.5 x 10^-8 rounds in single
  // precision to 54059804, eight decimals).
  for (const char* item :
       {"label 101 \"* Title:\"", "label 103 \"* Spacing data type:\"",
        "radio 104 \"\" items \"1:  Theta bragg in degrees\"|\"2:  2-theta angle in degrees\"|\"3:  d-spacing in "
        "angstroms\" = 2",
        "label 107 \"* Unit cell limits:\"", "label 108 \"VOLmax (Å3)      :\"", "edit 109 \"\" = \"1500\"",
        "label 110 \"BETAmax (°)      :\"", "edit 111 \"\" = \"125\"", "label 112 \"Cell edge max (A):\"",
        "edit 113 \"\" = \"20\"", "label 114 \"* Experimental parameters:\"", "label 115 \"Wavelength (Å):\"",
        "edit 116 \"\" = \"1.54059803\"", "label 117 \"zero_shift:\"", "edit 118 \"\" = \"0\"",
        "label 119 \"* Figure of merit as stop limit:\"", "label 120 \"MERIT:\"", "edit 121 \"\" = \"10\"",
        "button 1 \"OK\"", "button 2 \"Cancel\""})
    EXPECT_NE(first.find(item), std::string::npos) << item;
  // Every item at its place, in a dialog of 300 x 185 units (two pixels a
  // unit in the dump).
  for (const char* place :
       {"size 600x370", "label 101 \"* Title:\" at 10,10 ", "edit 102 \"\" = \"\" length 64 at 50,10 200x10",
        "label 103 \"* Spacing data type:\" at 10,20 ", "= 2 at 20,30 200x", "label 107 \"* Unit cell limits:\" at 10,65 100x",
        "label 108 \"VOLmax (Å3)      :\" at 20,80 ", "edit 109 \"\" = \"1500\" at 80,80 40x10",
        "label 110 \"BETAmax (°)      :\" at 130,80 ", "edit 111 \"\" = \"125\" at 190,80 40x10",
        "label 112 \"Cell edge max (A):\" at 20,90 ", "edit 113 \"\" = \"20\" at 80,90 40x10",
        "label 114 \"* Experimental parameters:\" at 10,105 200x", "label 115 \"Wavelength (Å):\" at 20,115 ",
        "edit 116 \"\" = \"1.54059803\" at 80,115 40x10", "label 117 \"zero_shift:\" at 130,115 ",
        "edit 118 \"\" = \"0\" at 190,115 40x10", "label 119 \"* Figure of merit as stop limit:\" at 10,130 200x",
        "label 120 \"MERIT:\" at 20,140 ", "edit 121 \"\" = \"10\" at 75,140 40x10", "button 1 \"OK\" at 50,165 ",
        "button 2 \"Cancel\" at 150,165 "})
    EXPECT_NE(first.find(place), std::string::npos) << place << "\n" << first;
  // No number: no box, no file, the guide still open.
  const std::string guide_window = child_titled(first, "WinTREOR90 user's guide: " + guide("treor.ins"));
  ASSERT_FALSE(guide_window.empty()) << first;
  EXPECT_EQ(first.find("close child " + guide_window), std::string::npos) << first;
  EXPECT_EQ(first.find("file has been created"), std::string::npos) << first;
  // The file written, the guide closed before the questions.
  const std::string second_guide = child_titled(second, "WinTREOR90 user's guide: " + guide("treor.ins"));
  ASSERT_FALSE(second_guide.empty()) << second;
  const size_t closed = second.find("close child " + second_guide);
  ASSERT_NE(closed, std::string::npos) << second;
  ASSERT_NE(second.find("text=\"si.inp file has been created\""), std::string::npos) << second;
  EXPECT_LT(closed, second.find("text=\"si.inp file has been created\""));
  // The edit and run questions carry no title.
  for (const char* q : {"Edit WTREOR90 input file ?", "Run WTREOR90 ?"})
    EXPECT_NE(second.find(std::string("question yes-no default=1 title=\"\" text=\"") + q + "\""), std::string::npos)
        << second;
  const std::vector<std::string> inp = korv::test::split_lines(read(job() / "si.inp"));
  ASSERT_EQ(inp.size(), 4u + 3u + 6u) << l;
  const std::vector<std::string> keywords(inp.end() - 6, inp.end());
  EXPECT_EQ(keywords, (std::vector<std::string>{" ", "  CHOICE=3,", "  WAVE= 1.54060,", "  VOL=*******,", "  CEM=  20.,",
                                                "  END*"}));
}

// ITO and McMaille on the three lines of silicon's search: fewer than the
// 20 peaks they need, so each box says so (exclamation icon, no dialog);
// in d space (the wavelength asked for it) McMaille asks for 2theta first.
TEST_F(CurvidexFrontEnds, ItoAndMcMailleNeedTwentyPeaksIn2Theta) {
  pattern("si.xy", silicon_lines(), 1000.0);
  // (the change to d asks the pattern's wavelength: 1.5406 A)
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 413\nanswer ok\nmenu 414\nanswer ok\nmenu 504\n"
                     "set 2 1.5406\nbutton 3\nmenu 414\nanswer ok\n" +
                         std::string(quit),
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  const std::string box = "exclamation ok default=1 title=\"Curvidex message:\" text=\"";
  const size_t ito = l.find(box + "!20 selected peaks are necessary to run ITO!\"");
  ASSERT_NE(ito, std::string::npos) << l;
  const size_t mcmaille = l.find(box + "!20 selected peaks are necessary to run McMaille!\"", ito);
  ASSERT_NE(mcmaille, std::string::npos) << l;
  EXPECT_NE(l.find(box + "! Data have to be displayed in 2theta!\"", mcmaille), std::string::npos) << l;
  EXPECT_EQ(l.find("Input parameters for"), std::string::npos) << l;
}

// ITO with 19 peaks found and 25 points selected: the selected points are
// the 20 or more it needs, so its input file lists them.  The clicks, 25
// pixels apart from pixel 170 on row 500, are X = 20 + 70 (u - 153.6) /
// 716.8 on the frame's 20 .. 90 over pixels 153.6 .. 870.4.
TEST_F(CurvidexFrontEnds, ItoTakesTheSelectedPointsWhenOnlyTheyAreTwenty) {
  std::vector<double> lines;
  for (int i = 0; i < 19; ++i) lines.push_back(22.0 + 3.5 * i);
  pattern("n19.xy", lines, 1000.0);
  std::string clicks;
  for (int k = 0; k < 25; ++k) clicks += "click " + std::to_string(170 + 25 * k) + " 500\n";
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 408\nanswer no\n" + clicks +
                         "down 3 500 400\nup 3 500 400\nmenu 413\nbutton 1\n" + std::string(quit),
                     "n19.xy 1"),
            0)
      << out();
  const std::string l = log();
  ASSERT_NE(l.find("text=\" 19 peaks have been found\""), std::string::npos) << l;
  EXPECT_EQ(l.find("necessary to run ITO"), std::string::npos) << l;
  std::vector<double> x;
  for (const std::string& row : korv::test::split_lines(read(job() / "n19.ito"))) {
    const std::vector<std::string> w = korv::test::words(row);
    if (w.size() == 1 && w[0].find('.') != std::string::npos && w[0] != "0.0") x.push_back(std::stod(w[0]));
  }
  ASSERT_EQ(x.size(), 25u) << read(job() / "n19.ito");
  // The list ends with "0.0 ", its blank kept, and "END".
  const std::vector<std::string> ito = korv::test::split_lines(read(job() / "n19.ito"));
  ASSERT_GE(ito.size(), 2u);
  EXPECT_EQ(ito[ito.size() - 2], "0.0 ");
  EXPECT_EQ(ito.back(), "END");
  for (size_t k = 0; k < x.size(); ++k)
    EXPECT_NEAR(x[k], 20.0 + 70.0 * (170.0 + 25.0 * double(k) - 153.6) / 716.8, 0.03) << k;
}

// ITO and McMaille ask that the search or the selection kept 20 peaks or
// points, not the list written: 22 lines found by the search, then the
// background mode taken (no list shown, the curve after the patterns
// empty), each writes its file with no peak line and no box.  ITO's file
// is its name, control and zero lines, "0.0 " and END; McMaille's its four
// heading lines.
TEST_F(CurvidexFrontEnds, ItoAndMcMailleWriteAnEmptyListAfterTheirChecks) {
  struct Case {
    const char* menu;
    const char* file;
    size_t lines;
  };
  const Case cases[] = {{"413", "n22.ito", 5}, {"414", "n22_mcmy.dat", 4}};
  std::vector<double> lines;
  for (int i = 0; i < 22; ++i) lines.push_back(22.0 + 3.0 * i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    pattern("n22.xy", lines, 1000.0);
    std::error_code ec;
    fs::remove(job() / c.file, ec);
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 406\nmenu " + std::string(c.menu) +
                           "\nbutton 1\nanswer ok\n" + quit,
                       "n22.xy 1"),
              0)
        << out();
    const std::string l = log();
    ASSERT_NE(l.find("text=\" 22 peaks have been found\""), std::string::npos) << l;
    EXPECT_EQ(l.find("!No selected peaks !"), std::string::npos) << l;
    EXPECT_EQ(l.find("selected peaks are necessary"), std::string::npos) << l;
    ASSERT_TRUE(fs::exists(job() / c.file)) << l;
    const std::vector<std::string> f = korv::test::split_lines(read(job() / c.file));
    EXPECT_EQ(f.size(), c.lines) << read(job() / c.file);
    if (std::string(c.menu) == "413" && f.size() == 5u) {
      EXPECT_EQ(f[3], "0.0 ");
      EXPECT_EQ(f[4], "END");
    }
    EXPECT_NE(l.find(std::string(c.file) + " file has been created"), std::string::npos) << l;
  }
}

// "Run DICVOL06 ?" answered yes: DICVOL starts on the file written, and
// its command line, the program and the file in double quotes, is shown on
// the REDO button.
TEST_F(CurvidexFrontEnds, DicvolRunIsTheRedoCommand) {
  pattern("si.xy", silicon_lines(), 1000.0);
  const fs::path rec = bin() / "dicvolrec", seen = bin() / "dicvol.txt";
  korv::test::write_file(rec.string(), "#!/bin/sh\necho \"$@\" > " + korv::test::shell_quoted(seen.string()) + "\n");
  fs::permissions(rec, fs::perms::owner_all);
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n Dicvol = dicvolrec ! indexing ! Windows version\n");
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 411\nbutton 1\nanswer ok\nanswer no\nanswer yes\n" +
                         std::string(quit),
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  for (int i = 0; i < 50 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(read(seen), (job() / "si.dic").string() + "\n") << l;
  const size_t run = l.find("text=\"Run DICVOL06 ?\"");
  ASSERT_NE(run, std::string::npos) << l;
  const std::string shown = "2023 shown \"REDO command: \\\"" + rec.string();
  EXPECT_NE(l.find(shown.substr(0, 80), run), std::string::npos) << l;
}

// The editor offered after the DICVOL06 file is written: one that cannot
// start is said with its command line and the run question still comes; a
// console editor whose file argument is cancelled starts nothing and no run
// question follows.
TEST_F(CurvidexFrontEnds, DicvolRunQuestionAfterTheEditor) {
  struct Case {
    const char* editor;   // the Edit line of the settings
    const char* answers;  // after "Edit DICVOL06 input file ?" answered yes
    bool run_asked;
  };
  const Case cases[] = {{" Edit = /nowhere/ed ! editor ! Windows version", "answer ok\nanswer no\n", true},
                        {" Edit = /nowhere/ed ! editor ! DOS version (1)", "answer cancel\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    pattern("si.xy", silicon_lines(), 1000.0);
    korv::test::write_file((pvs() / "curvidex.set").string(), std::string("[RUN PROGRAMS]\n") + c.editor + "\n");
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 411\nbutton 1\nanswer ok\nanswer yes\n" +
                           std::string(c.answers) + quit,
                       "si.xy 1"),
              0)
        << out();
    const std::string l = log();
    const std::string run = between(l, "text=\"Edit DICVOL06 input file ?\"", "<< menu 16385");
    ASSERT_FALSE(run.empty()) << l;
    const std::string failed =
        "text=\"Unable to spawn process: \\\"/nowhere/ed\\\" \\\"" + (job() / "si.dic").string() + "\\\"\"";
    EXPECT_EQ(run.find(failed) != std::string::npos, c.run_asked) << run;
    EXPECT_EQ(run.find("text=\"Run DICVOL06 ?\"") != std::string::npos, c.run_asked) << run;
  }
}

// The WAVE line of the DICVOL06 and TREOR90 files takes the radiation
// chosen in the peak-threshold dialog whatever made the list, and the peak
// lines are those of the points selected last: the Mo K-alpha1 and K-alpha2
// lines (International Tables C, 4.2.2.1) and the ratio 0.5 for the Mo
// doublet search, both when it found nothing on a flat pattern and when the
// silicon lines it found are followed by three selected points; single
// peaks give the pattern's wavelength (none: the default 1.54060) twice and
// 1.0.  The selected points carry two numbers each.
TEST_F(CurvidexFrontEnds, WaveLineFollowsTheChosenRadiationForEveryList) {
  struct Case {
    const char* data;
    int mode;
    const char* wave;
  };
  const Case cases[] = {{"flat", 3, "! WAVE:   0.70926  0.71354   0.5"},
                        {"flat", 1, "! WAVE:   1.54060  1.54060  1.0"},
                        {"si", 3, "! WAVE:   0.70926  0.71354   0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " " + std::to_string(c.mode));
    const std::string data = c.data;
    if (data == "flat")
      pattern("flat.xy", {}, 0.0);
    else
      pattern("si.xy", silicon_lines(), 1000.0);
    for (const char* ext : {".dic", ".inp"}) fs::remove(job() / (data + ext));
    std::string clicks;
    for (int k = 0; k < 3; ++k) clicks += "click " + std::to_string(300 + 100 * k) + " 500\n";
    ASSERT_EQ(curvidex("menu 401\nselect 7 " + std::to_string(c.mode) + "\nbutton 16\nanswer ok\nmenu 408\nanswer no\n" +
                           clicks + "down 3 500 400\nup 3 500 400\nmenu 411\nbutton 1\nanswer ok\nanswer no\nanswer no\n" +
                           "menu 412\nbutton 1\nanswer ok\nanswer no\nanswer no\n" + std::string(quit),
                       data + ".xy 1"),
              0)
        << out();
    const std::vector<std::string> dic = korv::test::split_lines(read(job() / (data + ".dic")));
    const std::vector<std::string> inp = korv::test::split_lines(read(job() / (data + ".inp")));
    ASSERT_GE(dic.size(), 13u) << log();
    ASSERT_GE(inp.size(), 7u) << log();
    EXPECT_EQ(dic[4], c.wave);
    EXPECT_EQ(inp[2], c.wave);
    EXPECT_EQ(dic.size(), 10u + 3u);
    for (size_t k = 10; k < dic.size(); ++k) EXPECT_EQ(korv::test::words(dic[k]).size(), 2u) << dic[k];
    for (size_t k = 4; k < 7; ++k) EXPECT_EQ(korv::test::words(inp[k]).size(), 2u) << inp[k];
  }
}

// The peak lines follow the list that is active when the file is written:
// the search's three numbers a line (ISUP 2) while its list is shown.  With
// no list active the curve after the counted ones is written, the X of each
// of its points alone (ISUP 0): once the search's display is cancelled (419)
// that curve still holds the three silicon lines; in the background mode
// (406) it holds none, so neither file has a peak line.  DICVOL06's number
// of lines used is held to the count the search kept, the three silicon
// lines, in every case.
TEST_F(CurvidexFrontEnds, PeakLinesFollowTheActiveList) {
  struct Case {
    const char* between;  // after the search, before the export
    const char* menu;
    int isup;       // of line 10 of the DICVOL file (-1 for TREOR, -2 no file)
    size_t values;  // a peak line
    bool lines;     // the three silicon lines written (else none)
  };
  const Case cases[] = {{"", "411", 2, 3, true},
                        {"menu 419\n", "411", 0, 1, true},
                        {"menu 419\n", "412", -1, 1, true},
                        {"menu 406\n", "411", 0, 1, false},
                        {"menu 406\n", "412", -1, 1, false}};
  const std::vector<double> si = silicon_lines();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.between) + c.menu);
    const bool dicvol = std::string(c.menu) == "411";
    const fs::path file = job() / (dicvol ? "si.dic" : "si.inp");
    std::error_code ec;
    fs::remove(file, ec);
    pattern("si.xy", silicon_lines(), 1000.0);
    const std::string after = c.isup == -2 ? "\nbutton 1\nanswer ok\n" : "\nbutton 1\nanswer ok\nanswer no\nanswer no\n";
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\n" + std::string(c.between) + "menu " + c.menu + after + quit,
                       "si.xy 1"),
              0)
        << out();
    if (c.isup == -2) {
      EXPECT_FALSE(fs::exists(file));
      EXPECT_NE(log().find("text=\"! Number of impurity lines = Number of peaks !\""), std::string::npos) << log();
      continue;
    }
    const std::vector<std::string> lines = korv::test::split_lines(read(file));
    std::vector<std::string> peaks;
    if (dicvol) {
      ASSERT_GE(lines.size(), 10u) << log();
      const std::vector<std::string> w = korv::test::words(lines[9]);
      ASSERT_GE(w.size(), 7u) << lines[9];
      EXPECT_EQ(w[6], std::to_string(c.isup)) << lines[9];
      ASSERT_FALSE(korv::test::words(lines[6]).empty()) << lines[6];
      EXPECT_EQ(korv::test::words(lines[6])[0], std::to_string(si.size())) << lines[6];
      peaks.assign(lines.begin() + 10, lines.end());
    } else {
      ASSERT_GE(lines.size(), 5u) << log();
      for (size_t k = 4; k < lines.size() && lines[k] != " "; ++k) peaks.push_back(lines[k]);
    }
    ASSERT_EQ(peaks.size(), c.lines ? si.size() : 0u) << read(file);
    for (size_t k = 0; k < peaks.size(); ++k) {
      const std::vector<std::string> w = korv::test::words(peaks[k]);
      ASSERT_EQ(w.size(), c.values) << peaks[k];
      EXPECT_NEAR(std::stod(w[0]), si[k], 0.01) << peaks[k];
    }
  }
}

// DICVOL06 and TREOR90 not there are tried as written: their command line,
// the program and the file in double quotes, becomes REDO's and the failed
// start says it.
TEST_F(CurvidexFrontEnds, IndexingProgramNotThereIsTriedAsWritten) {
  struct Case {
    const char* menu;
    const char* setting;
    const char* program;
    const char* file;
  };
  const Case cases[] = {{"411", " Dicvol = nodicvol ! indexing ! Windows version", "nodicvol", "si.dic"},
                        {"412", " Treor = notreor ! indexing ! Windows version", "notreor", "si.inp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    pattern("si.xy", silicon_lines(), 1000.0);
    korv::test::write_file((pvs() / "curvidex.set").string(), std::string("[RUN PROGRAMS]\n") + c.setting + "\n");
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu " + std::string(c.menu) +
                           "\nbutton 1\nanswer ok\nanswer no\nanswer yes\nanswer ok\n" + quit,
                       "si.xy 1"),
              0)
        << out();
    const std::string l = log();
    const std::string line = std::string("\\\"") + c.program + "\\\" \\\"" + (job() / c.file).string() + "\\\"";
    EXPECT_EQ(l.find("cannot be found"), std::string::npos) << l;
    const size_t failed = l.find("text=\"Unable to spawn process: " + line + "\"");
    ASSERT_NE(failed, std::string::npos) << l;
    // The tooltip holds the start of the command line.
    EXPECT_NE(l.find(("REDO command: " + line).substr(0, 80), failed), std::string::npos) << l;
  }
}

// A console DICVOL06 or TREOR90 is given its file argument by name and
// starts in the folder of that file, not in the data file's, in a terminal
// window of its own (the terminal here runs what follows its -e).
TEST_F(CurvidexFrontEnds, ConsoleIndexingProgramStartsWhereItsArgumentIs) {
  const fs::path data = dir.path / "data.v2", other = dir.path / "other cells";
  fs::create_directories(data);
  fs::create_directories(other);
  korv::test::write_file((other / "arg.txt").string(), "cells\n");
  pattern("si.xy", silicon_lines(), 1000.0);
  fs::rename(job() / "si.xy", data / "si.xy");
  const fs::path rec = bin() / "indexrec", seen = bin() / "index.txt";
  korv::test::write_file(rec.string(),
                         "#!/bin/sh\n{ pwd; echo \"$@\"; } > " + korv::test::shell_quoted(seen.string()) + "\n");
  fs::permissions(rec, fs::perms::owner_all);
  const fs::path terminal = bin() / "x-terminal-emulator", opened = bin() / "terminal.txt";
  korv::test::write_file(terminal.string(), "#!/bin/sh\necho \"$1\" > " + korv::test::shell_quoted(opened.string()) +
                                                "\nshift\nexec \"$@\"\n");
  fs::permissions(terminal, fs::perms::owner_all);
  struct Case {
    const char* menu;
    const char* setting;
    const char* file;
  };
  const Case cases[] = {{"411", " Dicvol = indexrec ! indexing ! DOS version (1)", "si.dic"},
                        {"412", " Treor = indexrec ! indexing ! DOS version (1)", "si.inp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    std::error_code ec;
    fs::remove(seen, ec);
    fs::remove(opened, ec);
    korv::test::write_file((pvs() / "curvidex.set").string(), std::string("[RUN PROGRAMS]\n") + c.setting + "\n");
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu " + std::string(c.menu) +
                           "\nbutton 1\nanswer ok\nanswer no\nanswer yes\nfile " + (other / "arg.txt").string() +
                           "\n" + quit,
                       korv::test::shell_quoted((data / "si.xy").string()) + " 1"),
              0)
        << out();
    for (int i = 0; i < 50 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<std::string> ran = korv::test::split_lines(read(seen));
    ASSERT_EQ(ran.size(), 2u) << log();
    EXPECT_TRUE(fs::equivalent(ran[0], other, ec)) << ran[0];
    EXPECT_EQ(ran[1], (data / c.file).string() + " arg.txt");
    EXPECT_EQ(read(opened), "-e\n");
  }
}

// The title of the indexing programs' files: its fields take 64 characters
// (a longer text is not typed into them), the trailing blanks are dropped
// and the leading ones kept.
TEST_F(CurvidexFrontEnds, IndexingTitleOfSixtyFourCharacters) {
  const std::string long_title = "Silicon powder standard: CuKa1 radiation 2theta20-90deg step0.02deg, room temperature";
  ASSERT_GT(long_title.size(), 64u);
  struct Case {
    std::string typed, written;  // written empty: the field refuses what was typed
  };
  const Case cases[] = {{long_title, ""},
                        {long_title.substr(0, 64), " " + long_title.substr(0, 64)},
                        {"   Si  test  ", "    Si  test"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const char* ext : {".dic", ".inp"}) fs::remove(job() / (std::string("si") + ext));
    pattern("si.xy", silicon_lines(), 1000.0);
    const int rc = curvidex("menu 401\nbutton 16\nanswer ok\nmenu 411\nset 101 \"" + c.typed +
                                "\"\nbutton 1\nanswer ok\nanswer no\nanswer no\nmenu 412\nset 102 \"" + c.typed +
                                "\"\nbutton 1\nanswer ok\nanswer no\nanswer no\n" + quit,
                            "si.xy 1");
    if (c.written.empty()) {
      EXPECT_NE(out().find("refused: field 101 takes at most 64 characters"), std::string::npos) << out();
      EXPECT_NE(out().find("refused: field 102 takes at most 64 characters"), std::string::npos) << out();
      continue;
    }
    ASSERT_EQ(rc, 0) << out();
    const std::vector<std::string> dic = korv::test::split_lines(read(job() / "si.dic"));
    const std::vector<std::string> inp = korv::test::split_lines(read(job() / "si.inp"));
    ASSERT_GE(dic.size(), 6u) << log();
    ASSERT_GE(inp.size(), 4u) << log();
    EXPECT_EQ(dic[5], c.written);
    EXPECT_EQ(inp[3], c.written);
  }
}

// ITO's and McMaille's title, as DICVOL's and TREOR's: the field takes 64
// characters (a longer text is not typed into it), the trailing blanks are
// dropped and the leading ones kept.  ITO writes it after "NAME= ",
// McMaille as its first line.
TEST_F(CurvidexFrontEnds, ItoAndMcMailleTitleOfSixtyFourCharacters) {
  const std::string long_title = "Silicon powder standard: CuKa1 radiation 2theta20-90deg step0.02deg, room temperature";
  ASSERT_GT(long_title.size(), 64u);
  struct Case {
    const char* menu;
    const char* file;
    std::string typed, written;  // written empty: the field refuses what was typed
  };
  const Case cases[] = {{"413", "n22.ito", long_title, ""},
                        {"414", "n22_mcmy.dat", long_title, ""},
                        {"413", "n22.ito", long_title.substr(0, 64), "NAME= " + long_title.substr(0, 64)},
                        {"414", "n22_mcmy.dat", long_title.substr(0, 64), long_title.substr(0, 64)},
                        {"413", "n22.ito", "   Si  test  ", "NAME=    Si  test"},
                        {"414", "n22_mcmy.dat", "   Si  test  ", "   Si  test"}};
  std::vector<double> lines;
  for (int i = 0; i < 22; ++i) lines.push_back(22.0 + 3.0 * i);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.typed);
    pattern("n22.xy", lines, 1000.0);
    std::error_code ec;
    fs::remove(job() / c.file, ec);
    const int rc = curvidex("menu 401\nbutton 16\nanswer ok\nmenu " + std::string(c.menu) + "\nset 102 \"" +
                                c.typed + "\"\nbutton 1\nanswer ok\n" + quit,
                            "n22.xy 1");
    if (c.written.empty()) {
      EXPECT_NE(out().find("refused: field 102 takes at most 64 characters"), std::string::npos) << out();
      continue;
    }
    ASSERT_EQ(rc, 0) << out();
    const std::vector<std::string> f = korv::test::split_lines(read(job() / c.file));
    ASSERT_GE(f.size(), 1u) << log();
    EXPECT_EQ(f[0], c.written);
  }
}

// "Save points for DICVOL06" on 35 lines: the guide beside the dialog,
// 20 lines proposed; impurity lines as many as the lines used refused by
// their box and no file (the count kept for the next dialog); then none and
// the tetragonal system ticked: N 20, ITYPE 2
// (the plot's 2theta), JC 0, JT 1, and all 35 peaks after line 10.
TEST_F(CurvidexFrontEnds, DicvolDialogOfThirtyFivePeaks) {
  std::vector<double> lines;
  for (int i = 0; i < 35; ++i) lines.push_back(22.0 + 1.9 * i);
  pattern("many.xy", lines, 1000.0);
  ASSERT_EQ(curvidex("menu 1125\nmenu 401\nbutton 16\nanswer ok\nmenu 411\nset 123 -20\nbutton 1\nanswer ok\n"
                     "menu 411\nset 123 0\ncheck 105 1\nbutton 1\nanswer ok\nanswer no\nanswer no\n" +
                         std::string(quit),
                     "many.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  const std::string first = between(l, "<< menu 411", "<< menu 411");
  const std::string second = between(l, "<< menu 411", "<< menu 16385", l.find("<< menu 411") + 1);
  ASSERT_FALSE(second.empty()) << l;
  EXPECT_FALSE(child_titled(first, "WinDICVOL04 user's guide: " + guide("wdicvol04.ins")).empty()) << first;
  for (const char* item :
       {"caption=\"Input parameters for DICVOL\"", "\"* TITLE:\"", "\"* NUMBER OF LINES USED:\"", "edit 102 \"\" = \"20\"",
        "\"* SPACING DATA TYPE:\"",
        "items \"1:  Theta bragg in degrees\"|\"2:  2-theta angle in degrees\"|\"3:  d-spacing in "
        "angstroms\"|\"4:  Q specified in Q-units as E+04/d**2\" = 2",
        "\"* TESTED CRYSTAL SYMMETRY:\"", "check-box 109 \"triclinic\" = 0", "\"* UNIT CELL LIMITS:\"",
        "\"Amax (Å):\"", "\"BEmax (°):\"", "\"VOLmin (Å3):\"", "\"* EXPERIMENTAL PARAMETERS:\"", "\"Density (g/cm3):\"",
        "\"* DICVOL PARAMETERS:\"", "\"Data absolute error (EPS):\"", "\"Lower figure of merit (FOM):\"",
        "\"Max. number of impurity lines (eg 3 or -3):\"", "check-box 124 \"A priori search of zero_shift\" = 0",
        "check-box 125 \"Zero shift refinement\" = 1", "check-box 126 \"DICVOL06 option\" = 0"})
    EXPECT_NE(first.find(item), std::string::npos) << item;
  EXPECT_NE(first.find("text=\"! Number of impurity lines = Number of peaks !\""), std::string::npos) << first;
  EXPECT_EQ(first.find("file has been created"), std::string::npos);
  EXPECT_NE(second.find("edit 123 \"\" = \"-20\""), std::string::npos) << second;
  // The box names the file alone, without its folder.
  EXPECT_NE(second.find("text=\"many.dic file has been created\""), std::string::npos) << second;
  // The dialog: 450 x 285 units (the kit's two pixels a unit).
  EXPECT_NE(first.find("caption=\"Input parameters for DICVOL\" default=1 cancel=2 size 900x570"), std::string::npos)
      << first;
  for (const char* q : {"Edit DICVOL06 input file ?", "Run DICVOL06 ?"})
    EXPECT_NE(second.find(std::string("question yes-no default=1 title=\"\" text=\"") + q + "\""), std::string::npos)
        << second;
  const std::vector<std::string> dic = korv::test::split_lines(read(job() / "many.dic"));
  ASSERT_EQ(dic.size(), 10u + 35u) << l;
  int n = 0, itype = 0, jc = -1, jt = -1;
  std::istringstream(dic[6]) >> n >> itype >> jc >> jt;
  EXPECT_EQ(n, 20);
  EXPECT_EQ(itype, 2);
  EXPECT_EQ(jc, 0);
  EXPECT_EQ(jt, 1);
  for (int k = 0; k < 35; ++k) EXPECT_NEAR(std::stod(dic[10 + size_t(k)]), lines[size_t(k)], 0.02) << k;
  // The search's background kept beside the data file for the indexing run.
  const std::string background = read(job() / "background.xy");
  ASSERT_FALSE(background.empty());
  EXPECT_EQ(read(job() / "many_background.xy"), background);
}

// A DICVOL field that does not read ends the command with no file, the
// values read before it kept in the parameter set and the wavelength read
// kept as the pattern's; the fields are read in the order of the file's
// lines (the volumes before the monoclinic angles).  The next dialog,
// accepted as it opens, writes what was kept.
TEST_F(CurvidexFrontEnds, DicvolFieldThatDoesNotReadKeepsWhatWasReadBefore) {
  struct Case {
    const char* typed;
    size_t line;       // of the .dic file, from 0
    const char* want;  // its start
  };
  const Case cases[] = {
      // Co K-alpha1 typed, EPS unreadable: the pattern's wavelength is the one typed.
      {"set 117 1.78892\nset 121 abc\n", 8, "  1.78892    0.000"},
      // BEmin 100 typed but VOLmin unreadable: BEmin is read after it, so stays 90.
      {"set 113 100\nset 115 abc\n", 7, "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0"},
      // An N that does not read: nothing after it is read.
      {"set 102 x\nset 110 30\n", 7, "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::error_code ec;
    fs::remove(job() / "si.dic", ec);
    pattern("si.xy", silicon_lines(), 1000.0);
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 411\n" + std::string(c.typed) +
                           "button 1\nmenu 411\nbutton 1\nanswer ok\nanswer no\nanswer no\n" + quit,
                       "si.xy 1"),
              0)
        << out();
    const std::string l = log();
    const std::string first = between(l, "<< menu 411", "<< menu 411");
    EXPECT_EQ(first.find("file has been created"), std::string::npos) << first;
    const std::vector<std::string> dic = korv::test::split_lines(read(job() / "si.dic"));
    ASSERT_GT(dic.size(), c.line) << l;
    EXPECT_EQ(dic[c.line].rfind(c.want, 0), 0u) << dic[c.line];
  }
}

// The search's background.xy is copied in the current folder, where the
// search writes it, under the data file's name without its folder, cut at
// its last dot: a data file of another folder leaves its own folder as it is.
TEST_F(CurvidexFrontEnds, SearchBackgroundKeptInTheCurrentFolder) {
  const fs::path data = dir.path / "data.v2";
  fs::create_directories(data);
  pattern("run.a.xy", silicon_lines(), 1000.0);
  fs::rename(job() / "run.a.xy", data / "run.a.xy");
  struct Case {
    const char* menu;
  };
  for (const Case c : {Case{"411"}, Case{"412"}}) {
    SCOPED_TRACE(c.menu);
    std::error_code ec;
    fs::remove(job() / "run.a_background.xy", ec);
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu " + std::string(c.menu) + "\nbutton 2\n" + quit,
                       korv::test::shell_quoted((data / "run.a.xy").string()) + " 1"),
              0)
        << out();
    const std::string background = read(job() / "background.xy");
    ASSERT_FALSE(background.empty()) << log();
    EXPECT_EQ(read(job() / "run.a_background.xy"), background) << log();
    EXPECT_FALSE(fs::exists(data / "run.a_background.xy"));
  }
}

// "Save points for SuperCell" for an incommensurate search: a blank
// tolerance gives 0.03; the search mode's dialog then takes an F-centred
// lattice, two harmonics, K along c* with Kx = Ky, the conditions on with
// Kx from 0.1 to 0.4 in 10 divisions, and a blank R_admis read as 1.
TEST_F(CurvidexFrontEnds, SupercellIncommensurateSearch) {
  pattern("si.xy", silicon_lines(), 1000.0);
  const std::string sat = (job() / "si.sat").string();
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 415\nset 101 3\nset 102 \nselect 106 2\nset 107 5.43102\n"
                     "set 108 5.43102\nset 109 5.43102\nbutton 1\nselect 101 3\nset 102 2\nselect 103 3\ncheck 104 1\n"
                     "check 110 1\nset 111 0.1\nset 114 0.4\nset 117 10\nset 120 \nbutton 1\nfile " +
                         sat + "\nanswer ok\n" + quit,
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  for (const char* item :
       {"caption=\"Input parameters for SuperCell\"", "\"* line_1: TITLE\"", "\"* line_2:\"", "radio 104 \"IDAT:\" items "
        "\"1: 2Theta (deg)\"|\"2: 1/d (A-1)\" = 1",
        "radio 105 \"IND:\" items \"triclinic\"|\"monoclinic\"|\"orthorhombic\" = 1",
        "radio 106 \"KVT:\" items \"0: commensurate\"|\"1: incommensurate\" = 1",
        "\"* line_3: Cell parameters and wavelength:\"", "\"Gamma (°):\"", "\"wavelength (A):\"",
        "edit 101 \"\" = \"0\"",  // NOBS: after a search alone no point is picked
        "\"=> Input parameters for a incommensurate supercell search:\"",
        "\"2. rhomboedral lattice on hexagonal indices\"", "check-box 110 \"ICOND\" = 0", "\"* line_9:\""})
    EXPECT_NE(l.find(item), std::string::npos) << item;
  const std::vector<std::string> lines = korv::test::split_lines(read(job() / "si.sat"));
  ASSERT_EQ(lines.size(), 6u + 3u + 10u) << l;
  int nobs = 0, nsol = 0, idat = 0, ind = 0, kvt = 0;
  double tol = 0.0;
  std::istringstream(lines[2]) >> nobs >> tol >> nsol >> idat >> ind >> kvt;
  EXPECT_EQ(nobs, 3);
  EXPECT_DOUBLE_EQ(tol, 0.03);
  EXPECT_EQ(nsol, 5);
  EXPECT_EQ(kvt, 1);
  int ilat = 0, harmonics = 0;
  std::istringstream(lines[10]) >> ilat >> harmonics;
  EXPECT_EQ(ilat, 3);
  EXPECT_EQ(harmonics, 2);
  std::vector<int> flags(8, -1);
  std::istringstream f(lines[12]);
  for (int& v : flags) f >> v;
  EXPECT_EQ(flags, (std::vector<int>{3, 1, 0, 0, 0, 0, 0, 1}));  // IAXE, x=y, z=0, y=z, x=0, x=z, y=0, conditions
  std::vector<double> ranges(6, -1.0);
  std::istringstream r(lines[14]);
  for (double& v : ranges) r >> v;
  EXPECT_EQ(ranges, (std::vector<double>{0.1, 0.4, 0.0, 1.0, 0.0, 1.0}));
  int na = 0, nb = -1, nc = -1;
  std::istringstream(lines[16]) >> na >> nb >> nc;
  EXPECT_EQ(na, 10);
  EXPECT_EQ(lines.back(), "   1.000");  // (2x,f6.3)
}

// The general supercell dialog's NOBS and tolerance fields as typed: a
// NOBS of 0, no number or nothing writes one observation, a negative one
// none; a tolerance of 0.0004 is kept (written in three decimals), one
// below 1.0E-5 gives 0.03.
TEST_F(CurvidexFrontEnds, SupercellObservationsAndToleranceAsTyped) {
  pattern("si.xy", silicon_lines(), 1000.0);
  struct Case {
    const char* nobs;
    const char* tol;
    size_t observations;
    const char* tol_written;
  };
  const Case cases[] = {{"0", "0.1", 1, "0.100"},   {"abc", "0.0004", 1, "0.000"}, {"", "0.000001", 1, "0.030"},
                        {"-2", "0.2", 0, "0.200"}, {"2", "x", 2, "0.030"}};
  const std::string sat = (job() / "si.sat").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("NOBS \"") + c.nobs + "\", TOL \"" + c.tol + "\"");
    fs::remove(sat);
    ASSERT_EQ(curvidex(std::string("menu 401\nbutton 16\nanswer ok\nmenu 415\nset 101 ") + c.nobs + "\nset 102 " + c.tol +
                           "\nset 107 5.43102\nset 108 5.43102\nset 109 5.43102\nbutton 1\nbutton 1\nfile " + sat +
                           "\nanswer ok\n" + quit,
                       "si.xy 1"),
              0)
        << out();
    const std::vector<std::string> lines = korv::test::split_lines(read(job() / "si.sat"));
    ASSERT_GE(lines.size(), 7u) << log();
    EXPECT_EQ(lines[2].substr(6, 7), std::string("  ") + c.tol_written) << lines[2];  // (1x,i4,1x,f7.3)
    size_t observations = 0;
    for (size_t i = 6; i < lines.size() && lines[i].rfind("!", 0) != 0; ++i) ++observations;
    EXPECT_EQ(observations, c.observations);
  }
}

// "Save points for SuperCell" in every X space of the plot: the plot
// changed to Q, d or 1/d (the pattern's wavelength, 1.5406 A, asked), then
// the peak search.  The peaks are written as they stand in the plot's
// space: the silicon lines by Bragg's law (Q = 4 pi sin(theta) / lambda,
// d = lambda / (2 sin(theta))), nothing converted to 1/d or refused.
// IDAT's button is on for 2theta and for 1/d only; with neither on, IDAT is
// that of the last save (0 when none was made), under "! 1/d (A-1)" but 1.
TEST_F(CurvidexFrontEnds, SupercellPointsAsTheyStandInThePlotsSpace) {
  pattern("si.xy", silicon_lines(), 1000.0);
  const double lambda = 1.5406;
  const auto sin_theta = [](double t) { return std::sin(t / 2.0 * pi / 180.0); };
  const std::string sat = (job() / "si.sat").string();
  const std::string save = "menu 415\nset 101 3\nset 107 5.43102\nset 108 5.43102\nset 109 5.43102\nbutton 1\nbutton 1\nfile " +
                           sat + "\nanswer ok\n";
  const std::string found = "menu 401\nbutton 16\nanswer ok\n";
  const struct {
    const char* space;
    bool saved_before;  // a save in 2theta first
    int button, idat;
    const char* comment;
  } cases[] = {{"", false, 1, 1, "! 2*theta (deg.)"},
               {"menu 503\nset 2 1.5406\nbutton 3\n", false, 0, 0, "! 1/d (A-1)"},
               {"menu 504\nset 2 1.5406\nbutton 3\n", false, 0, 0, "! 1/d (A-1)"},
               {"menu 504\nset 2 1.5406\nbutton 3\n", true, 0, 1, "! 2*theta (deg.)"},
               {"menu 506\nset 2 1.5406\nbutton 3\n", false, 2, 2, "! 1/d (A-1)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.space) + (c.saved_before ? "after a save in 2theta" : ""));
    fs::remove(sat);
    const std::string first = c.saved_before ? found + save : "";
    ASSERT_EQ(curvidex(first + c.space + found + save + quit, "si.xy 1"), 0) << out();
    const std::string l = log();
    const size_t last = l.rfind("radio 104 \"IDAT:\"");
    ASSERT_NE(last, std::string::npos) << l;
    EXPECT_EQ(l.find("The peaks are not in"), std::string::npos) << l;
    EXPECT_EQ(l.substr(last, l.find(" at ", last) - last),
              "radio 104 \"IDAT:\" items \"1: 2Theta (deg)\"|\"2: 1/d (A-1)\" = " + std::to_string(c.button));
    const std::vector<std::string> lines = korv::test::split_lines(read(sat));
    ASSERT_EQ(lines.size(), 6u + 3u + 6u) << l;
    EXPECT_EQ(lines[2].substr(24, 1), std::to_string(c.idat)) << lines[2];  // (1x,i4,1x,f7.3,1x,i3,7x,i1)
    EXPECT_EQ(lines[5], c.comment);
    std::vector<double> got, want;
    for (size_t i = 6; i < 9; ++i) got.push_back(std::stod(lines[i]));
    const std::string space = c.space;
    for (const double t : silicon_lines())
      want.push_back(space.empty()                      ? t
                     : space.rfind("menu 503", 0) == 0 ? 4.0 * pi * sin_theta(t) / lambda
                     : space.rfind("menu 504", 0) == 0 ? lambda / (2.0 * sin_theta(t))
                                                       : 2.0 * sin_theta(t) / lambda);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 0.01 * (space.empty() ? 2.0 : want[i] / 5.0)) << i;
  }
}

// "Save points for Propscan": the dialog's texts; the tolerance typed, the
// long output chosen and no search of special vectors: the keyword file
// (under the path typed, whose folders hold a point) says so, and the three
// peaks follow.
TEST_F(CurvidexFrontEnds, PropscanDialogAndItsKeywords) {
  pattern("si.xy", silicon_lines(), 1000.0);
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 416\nset 104 0.2\nselect 108 2\ncheck 109 0\nbutton 1\nfile " +
                         (job() / "k").string() + "\nanswer ok\nanswer no\nanswer no\n" + quit,
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  for (const char* item :
       {"caption=\"Input parameters for Propscan\"", "\"Title\"", "\"Lattice type\"", "\"Cell parameters\"",
        "\"Tolerance (TOF/2theta)\"", "edit 104 \"\" = \"0.3\"", "\"K range (kx_min, kx_max, ky_min ...)\"",
        "edit 105 \"\" = \"0.0  0.5   0.0  0.5   0.0  0.5\"", "\"Number of points (Na*Nb*Nc)\"",
        "\"Wavelength (CW) / dtt1 (TOF)\"",
        "items \"Short output\"|\"Long output\"|\"No ouput of intermediate calculations\" = 1",
        "check-box 109 \"Search of special k-vectors\" = 1"})
    EXPECT_NE(l.find(item), std::string::npos) << item;
  // 400 x 183 units; the boxes 200 wide, the wavelength's 40.
  for (const char* place : {"caption=\"Input parameters for Propscan\" default=1 cancel=2 size 800x366",
                            "edit 104 \"\" = \"0.3\" at 190,50 200x", "edit 105 \"\" = \"0.0  0.5   0.0  0.5   0.0  0.5\" at 190,64 200x",
                            "at 190,92 40x"})
    EXPECT_NE(l.find(place), std::string::npos) << place << "\n" << l;
  const std::vector<std::string> k = korv::test::split_lines(read(job() / "k"));
  ASSERT_GE(k.size(), 12u) << l;
  EXPECT_EQ(k[6], "LONG-OUTPUT");
  ASSERT_EQ(k[7].rfind("CWTOL ", 0), 0u) << k[7];
  double wave = 0.0, tol = 0.0;
  std::istringstream(k[7].substr(6)) >> wave >> tol;
  EXPECT_DOUBLE_EQ(tol, 0.2);
  EXPECT_EQ(k[8], "K_RANGE 0.0  0.5   0.0  0.5   0.0  0.5");
  EXPECT_EQ(k[11], "2THETA_LIST     3");
  ASSERT_EQ(k.size(), 15u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::stod(k[12 + size_t(i)]), silicon_lines()[size_t(i)], 0.02);
}

// Propscan's list is the last automatic search's: points selected with
// no search before write none (their count is not that list's), points
// selected after a search leave its three peaks.  ".sat" goes only to a
// path without any point: a name in the test's folders (which hold one) is
// written as typed.
TEST_F(CurvidexFrontEnds, PropscanWritesTheSearchsPeaksUnderTheNameTyped) {
  pattern("si.xy", silicon_lines(), 1000.0);
  fs::create_directories(job() / "runs.v2");
  const std::string select = "menu 408\nanswer no\nclick 300 500\nclick 400 500\ndown 3 500 400\nup 3 500 400\n";
  const std::string search = "menu 401\nbutton 16\nanswer ok\n";
  const struct {
    const char* what;
    std::string before;
    std::string typed, written;
    int peaks;
  } cases[] = {
      {"points selected, no search", select, "sel", "sel", 0},
      {"points selected after a search", search + select, "both", "both", 3},
      {"a folder with a point", search, "runs.v2/k", "runs.v2/k", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(curvidex(c.before + "menu 416\nbutton 1\nfile " + (job() / c.typed).string() +
                           "\nanswer ok\nanswer no\nanswer no\n" + quit,
                       "si.xy 1"),
              0)
        << out();
    ASSERT_TRUE(fs::is_regular_file(job() / c.written)) << log();
    EXPECT_FALSE(fs::exists(job() / (c.written + ".sat")));
    const std::vector<std::string> k = korv::test::split_lines(read(job() / c.written));
    const size_t list = 11 + (k.size() > 7 && k[7] == "K_COMMENSURATE" ? 1 : 0);
    ASSERT_GT(k.size(), list) << read(job() / c.written);
    char count[32];
    std::snprintf(count, sizeof count, "2THETA_LIST  %4d", c.peaks);
    EXPECT_EQ(k[list], count);
    EXPECT_EQ(k.size(), list + 1 + size_t(c.peaks));
  }
}

// With the help files shown, editing a TREOR input opens the TREOR guide,
// an ITO input none, a supercell input the supercell program's guide; each
// file goes to the editor.
TEST_F(CurvidexFrontEnds, EditedInputFilesShowTheirGuides) {
  const std::string editor = (bin() / "editrec").string();
  korv::test::write_file(editor, "#!/bin/sh\nexit 0\n");
  fs::permissions(editor, fs::perms::owner_all);
  korv::test::write_file((pvs() / "curvidex.set").string(), "[RUN PROGRAMS]\n Edit = editrec ! editor ! Windows version\n");
  for (const char* f : {"x.inp", "x.ito", "x.sat"}) korv::test::write_file((job() / f).string(), "input\n");
  ASSERT_EQ(curvidex("menu 1125\nmenu 907\nfile " + (job() / "x.inp").string() + "\nmenu 908\nfile " +
                     (job() / "x.ito").string() + "\nmenu 909\nfile " + (job() / "x.sat").string() + "\nmenu 16385\n" +
                     "answer yes\n"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(between(l, "<< menu 907", "<< menu 908").find("\"WinTREOR90 user's guide: " + guide("treor.ins") + "\""),
            std::string::npos)
      << l;
  EXPECT_EQ(between(l, "<< menu 908", "<< menu 909").find("user's guide"), std::string::npos) << l;
  const std::string sat = between(l, "<< menu 909", "<< menu 16385");
  EXPECT_NE(sat.find("\"SuperCell user's guide: " + guide("supercel.ins") + "\""), std::string::npos) << l;
  // The TREOR guide stays open beside it: the supercell guide is the next window.
  EXPECT_NE(sat.find("line @2 \" SuperCell: short guide to the input file written by curvidex\""), std::string::npos) << sat;
}

}  // namespace curvidex_classic_front_ends_session_test
