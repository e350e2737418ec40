// The built program on the recording backend with the peak-fitting engines,
// the searches and the X-space commands: job-file and single-peak fits of
// the fluorapatite pattern against the positions of its cell, an
// automatic peak search feeding the DICVOL06 input file, and the change of
// X space to d.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "curvidex_tof_files.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_test_programs.h"

namespace curvidex_classic_fitting_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

constexpr double pi = 3.141592653589793;

// 2theta (degrees) of a reflection of a hexagonal cell: 1/d^2 = 4/3 (h^2 +
// hk + k^2)/a^2 + l^2/c^2, Bragg's law lambda = 2 d sin(theta).
double hexagonal_two_theta(double a, double c, int h, int k, int l, double lambda) {
  const double inv_d2 = 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c);
  return 2.0 * std::asin(lambda * std::sqrt(inv_d2) / 2.0) * 180.0 / pi;
}

// Fluorapatite, the refined cell of the pattern (testdata SOURCES), Cu K-alpha1.
constexpr double fap_a = 9.37172, fap_c = 6.88587, cu_ka1 = 1.540560;

struct CurvidexFitting : curvidex_classic_test::Session {
  CurvidexFitting() : Session("curvidex_fitting_session") {}
  void SetUp() override {
    Session::SetUp();
    fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "FAP.XRA", job() / "FAP.XRA");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "FAP.xy", job() / "FAP.xy");
  }
  // The mouse fit of the NAC (400) reflection with the resolution file of
  // the bank's 1.066 A frame; Sig-0 ticked in the dialog.  The frame: X
  // graduations 56000 .. 61000 over pixels 153.6 .. 870.4, Y 200 .. 3200
  // over 696.2 .. 122.9; the ends at 56000.3 and 60501.9, the top at
  // 57850, 2983 counts.
  int tof_mouse_fit() const;
  // The bundled job file's two jobs run on FAP.XRA, named relative to the
  // folder on the command line.
  int bundled_jobs() const;
  // The FAP (102) doublet written to fap.pik and fitted through that job
  // file on FAP.XRA, which the command line opens as format 11.
  int fap_doublet_fitted() const;
};

constexpr const char* quit = "menu 16385\nanswer yes\n";
// A job file's fit starts from a cleared store, so its data file is read
// anew in the jobs' format (X, Y columns): the pattern's counts as X, Y
// columns (FAP.xy beside FAP.XRA).

int CurvidexFitting::bundled_jobs() const {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "fap.pik", job() / "fap.pik");
  return curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + (job() / "FAP.xy").string() + "\n" +
                      "answer ok\nanswer ok\n" + quit,
                  "FAP.XRA 11");
}

// The start "line @N \"" of the lines of the text window the log opened
// with this title ("" when none).
std::string window_lines(const std::string& log, const std::string& title) {
  const size_t at = log.find(" \"" + title + "\"");
  const size_t open = at == std::string::npos ? at : log.rfind("open child ", at);
  if (open == std::string::npos) return "";
  return "line @" + log.substr(open + 11, at - open - 11) + " \"";
}

// Where the recording log shows a converged fit's box with this title,
// answered OK by the next script line.
std::vector<size_t> converged_boxes(const std::string& log, const std::string& title) {
  const std::string box = " title=\"" + title + "\" text=\" Convergence Reached! \"\n<< answer ok\n";
  std::vector<size_t> at;
  for (size_t k = log.find(box); k != std::string::npos; k = log.find(box, k + 1)) at.push_back(k);
  return at;
}

// The boxes " Convergence Reached! " in a log, of any title.
size_t convergence_texts(const std::string& log) {
  size_t n = 0;
  for (size_t k = log.find("text=\" Convergence Reached! \""); k != std::string::npos;
       k = log.find("text=\" Convergence Reached! \"", k + 1))
    ++n;
  return n;
}

// The numbers of a line, read in free format.
std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

// The rows of at least eight numbers of a "_PF.REF" (its comments left out).
std::vector<std::vector<double>> ref_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : korv::test::split_lines(text)) {
    const std::vector<double> r = numbers_of(line);
    if (r.size() >= 8 && line[0] != '!') rows.push_back(r);
  }
  return rows;
}

// The fitted row of "_PF.REF": position, sigma, intensity, sigma, FWHM,
// sigma, eta, sigma, ...
std::vector<double> ref_row(const std::string& text) {
  std::vector<double> v;
  for (const std::string& line : korv::test::split_lines(text)) {
    if (line.empty() || line.find_first_not_of(' ') == std::string::npos || line[0] == '!' ||
        line.find("TITLE") != std::string::npos)
      continue;
    v.clear();
    std::istringstream in(line);
    for (double d; in >> d;) v.push_back(d);
  }
  return v;
}

int CurvidexFitting::tof_mouse_fit() const {
  fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "nac_400.xye", job() / "nac_400.xye");
  korv::test::write_file((job() / "nac.irf").string(),
                         "POWGEN bank, 1.066 A frame\nD2TOF  22600.248\nSIGMA  0.0 0.0 11000.0\nGAMMA  0.0 0.0 0.0\n"
                         "ALFBE  0.0 0.111601941 0.132504624 0.002727321\nEND\n");
  return curvidex("menu 612\nclick 154 677\nclick 799 667\nclick 419 164\ndown 3 500 400\nup 3 500 400\nfile " +
                      (job() / "nac.irf").string() + "\ncheck 2007 1\nbutton 1\nanswer ok\n" + std::string(quit),
                  "nac_400.xye 1");
}

// A job of one Cu K-alpha doublet between lo and hi, its start position at
// start; cont: another job follows.
std::string doublet_job(const char* title, double lo, double hi, double start, bool cont) {
  char b[400];
  std::snprintf(b, sizeof b,
                "%s\n  %.2f %.2f 2 1 30 0 10 1 %d 0 50 0 0.0 0\n  1.540560 1.544390\n"
                "  0.5 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.005 1\n 0 0\n 0.5 1\n 0 0\n"
                "  %.2f 300 1\n  %.2f 300 1\n  %.2f 500 0 0  1 1 0 0\n",
                title, lo, hi, cont ? 1 : 0, lo, hi, start);
  return b;
}

int CurvidexFitting::fap_doublet_fitted() const {
  korv::test::write_file((job() / "fap.pik").string(), doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  return curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + data + "\n" + "answer ok\n" + quit,
                  shell_quoted(data) + " 1");
}

// "Fit with CWL .PIK/.NEW": the two jobs of the job file run on the pattern
// shown; the fitted K-alpha1 positions of (002) and (102) are those of the
// cell to the pattern's zero shift, and their separation (free of it) is
// the cell's.  The plot then shows the profile file of the last job in
// place of the pattern, and no result curves of the fit.
TEST_F(CurvidexFitting, JobFileFitOfTwoFluorapatiteReflections) {
  korv::test::write_file((job() / "fap.pik").string(), doublet_job("FAP (002)", 25.3, 26.4, 25.82, true) +
                                                          doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + data + "\n" +
                         "answer ok\nanswer ok\n" + quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
  // Each job's row under its empty line, title and column header.
  std::vector<std::string> rows;
  for (const std::string& row : korv::test::split_lines(read(job() / "FAP_PF.REF")))
    if (!row.empty() && row[0] != '!' && row.find("TITLE") == std::string::npos) rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u) << log();
  double first = 0.0, second = 0.0;
  std::istringstream(rows[0]) >> first;
  std::istringstream(rows[1]) >> second;
  const double want_002 = hexagonal_two_theta(fap_a, fap_c, 0, 0, 2, cu_ka1);  // 25.856
  const double want_102 = hexagonal_two_theta(fap_a, fap_c, 1, 0, 2, cu_ka1);  // 28.130
  EXPECT_NEAR(first, want_002, 0.1);
  EXPECT_NEAR(second, want_102, 0.1);
  EXPECT_NEAR(second - first, want_102 - want_002, 0.01);
  // The result window reports both jobs with the job file they came from.
  const std::string l = log();
  EXPECT_NE(l.find("\"Constant wavelength data profile refinement:\""), std::string::npos) << l;
  // Each of the two jobs converged with its box, answered before the job's
  // report; both boxes under the constant-wavelength title.
  const std::vector<size_t> boxes = converged_boxes(l, "Curvidex message: profile fitting ");
  ASSERT_EQ(boxes.size(), 2u) << l;
  EXPECT_EQ(convergence_texts(l), 2u);
  const std::string report = "\" Input parameters file: /";
  EXPECT_LT(boxes[0], l.find(report));
  EXPECT_LT(l.find(report), boxes[1]);
  EXPECT_LT(boxes[1], l.rfind(report));
  // (the window's lines wrap at 132 columns)
  const std::string input = "\" Input parameters file: /";
  ASSERT_NE(l.find(input), std::string::npos);
  EXPECT_NE(l.find(input, l.find(input) + 1), std::string::npos);
  EXPECT_NE(l.find("/fap.pik\""), std::string::npos);
  // The second job's range: its points from 27.60 (27.62 as the grid's
  // floats round) to 28.70.
  EXPECT_NE(l.find("\"! 2Theta(in)    2Theta(fin)    No. of Peaks      27.6"), std::string::npos);
  EXPECT_NE(l.find("     28.7000        1\""), std::string::npos);
  // The refined job file and the profile file of the fit beside the data.
  EXPECT_TRUE(fs::exists(job() / "FAP_PF.new"));
  EXPECT_TRUE(fs::exists(job() / "FAP_PF.PLV"));
  // The plot: the profile file's five curves over the last job's range
  // (27.60 .. 28.70 on the 0.02 grid, 55 or 56 points as the ends round):
  // observed, calculated, difference, background and the one peak's
  // marker.  The difference is Yobs - Ycalc + D and the marker stands at
  // the refined position at M, with D = ymin - 0.2 (ymax - ymin) and M =
  // ymin - 0.1 (ymax - ymin) over the observed points (the file's F10.2).
  const std::vector<std::vector<std::pair<double, double>>> c = last_plot_curves();
  ASSERT_EQ(c.size(), 5u) << read(pvs() / "last.cgf");
  EXPECT_GE(c[0].size(), 55u);
  EXPECT_LE(c[0].size(), 56u);
  for (size_t k = 1; k <= 3; ++k) EXPECT_EQ(c[k].size(), c[0].size()) << k;
  ASSERT_EQ(c[4].size(), 1u);
  double ymin = 1e30, ymax = -1e30;
  for (const auto& point : c[0]) ymin = std::min(ymin, point.second), ymax = std::max(ymax, point.second);
  const double offset = ymin - 0.2 * (ymax - ymin), marker = ymin - 0.1 * (ymax - ymin);
  for (size_t i = 0; i < c[0].size(); ++i) {
    EXPECT_NEAR(c[1][i].first, c[0][i].first, 1e-4) << i;
    EXPECT_NEAR(c[2][i].second, c[0][i].second - c[1][i].second + offset, 0.02) << i;
  }
  EXPECT_NEAR(c[4][0].first, second, 2e-4);
  EXPECT_NEAR(c[4][0].second, marker, 0.01);
  for (const char* curve : {"cvx_fit.dom", "cvx_fit.cal", "obs_calc.xy", "peaks.xy"})
    EXPECT_FALSE(fs::exists(job() / curve)) << curve;
}

// A job that ends without a result (its range holds no point of the
// pattern) does not stop the file: the job after it is fitted, its row in
// "_PF.REF" and its position that of the cell; the profile file is not
// shown, since a job gave no result.
TEST_F(CurvidexFitting, AJobWithoutResultLeavesTheNextJobsToRun) {
  korv::test::write_file((job() / "fap.pik").string(), doublet_job("empty", 185.0, 186.0, 185.5, true) +
                                                          doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + data + "\n" +
                         "answer ok\nanswer ok\nanswer ok\n" + quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("No data point in the fitted range"), std::string::npos) << l;
  const std::vector<std::vector<double>> rows = ref_rows(read(job() / "FAP_PF.REF"));
  ASSERT_EQ(rows.size(), 1u) << l;
  EXPECT_NEAR(rows[0][0], hexagonal_two_theta(fap_a, fap_c, 1, 0, 2, cu_ka1), 0.1);
  EXPECT_EQ(converged_boxes(l, "Curvidex message: profile fitting ").size(), 1u) << l;
}

// A fit from "Profile fitting" on the profile file a job-file fit shows:
// the (102) doublet's job; with the profile's five curves on screen
// Profile fitting is greyed (refused), so Select files keeps the observed
// curve alone, which offers it again; then the mouse on that curve (zoomed
// to the job's range: X graduations 27.6 .. 28.8 over pixels 153.6 ..
// 870.4, Y 200 at 696 and 1000 counts per 213 pixels) for the background's
// ends, the top and a point at half height.  The fit reads the data file the
// profile file names, in its format (code 1, X, Y columns), runs on the data and writes its files under the
// data file's name (no "FAP_PF_PF" files); its position is the job's within
// their errors, and the plot holds the fit's curves over the data.
// A refined .new chosen as job file is read through its .pik copy, which
// replaces a .pik of the same name: the jobs of FAP_PF.new on FAP.XRA run
// from FAP_PF.pik (the .new byte for byte), so the run writes FAP_PF.new
// anew; an Inst outside the format table is refused in two boxes, the
// second naming the job file, and nothing is copied or written.
TEST_F(CurvidexFitting, ARefinedJobFileIsReadThroughItsPikCopy) {
  const std::string jobs = "! my own comment\n" + doublet_job("FAP (002)", 25.3, 26.4, 25.82, false);
  const std::string refined = (job() / "FAP_PF.new").string(), copy = (job() / "FAP_PF.pik").string();
  korv::test::write_file(refined, jobs);
  korv::test::write_file(copy, "an older job file\n");
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(curvidex("menu 614\nfile " + refined + "\nfile " + data + "\n" + "answer ok\n" + quit, shell_quoted(data) +
      " 1"), 0)
      << out();
  EXPECT_EQ(read(job() / "FAP_PF.pik"), jobs);
  EXPECT_EQ(log().find("is named like a file the run writes"), std::string::npos) << log();
  EXPECT_EQ(ref_rows(read(job() / "FAP_PF.REF")).size(), 1u) << log();
  EXPECT_EQ(read(job() / "FAP_PF.new").find("! my own comment"), std::string::npos);
  EXPECT_EQ(read(job() / "FAP_PF.new").rfind(" => TITLE: FAP.xy\n", 0), 0u);

  std::string wrong = doublet_job("FAP (102)", 27.6, 28.7, 28.10, false);
  wrong.replace(wrong.find(" 0 10 1 0 "), 10, " 0 7 1 0 ");  // Inst 7
  const std::string other = (job() / "other.new").string();
  korv::test::write_file(other, wrong);
  const auto before = korv::test::folder_files(job());
  ASSERT_EQ(curvidex("menu 614\nfile " + other + "\nanswer ok\nanswer ok\n" + quit, shell_quoted(data) +
      " 1"), 0) << out();
  const std::string l = log();
  const size_t first = l.find(" title=\"Curvidex message: \" text=\"!  Format non compatible with Curvidex ! ");
  ASSERT_NE(first, std::string::npos) << l;
  EXPECT_NE(l.find(" title=\"Curvidex message: \" text=\"" + other + "\"", first), std::string::npos) << l;
  EXPECT_EQ(korv::test::folder_files(job()), before);
}

TEST_F(CurvidexFitting, FitOnTheProfileShownReadsItsDataFile) {
  korv::test::write_file((job() / "fap.pik").string(), doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  const auto px = [](double x) {
    return std::to_string(static_cast<int>(std::lround(153.6 + 716.8 * (x - 27.6) / 1.2)));
  };
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + data + "\n" +
                         "answer ok\nexpect-refused\nmenu 612\nmenu 113\ncheck 2 0\ncheck 3 0\ncheck 4 0\ncheck 5 0\n"
                         "button 6\nmenu 202\nset 3 27.6\nset 6 28.7\nbutton 38\nmenu 612\nclick " + px(27.65) +
                         " 691\nclick " + px(28.65) + " 691\nclick " + px(28.08) + " 149\nclick " + px(28.12) +
                         " 420\ndown 3 500 400\nup 3 500 400\nanswer cancel\nset 1003 1.540560\nset 1004 1.544390\n"
                         "button 1\nanswer ok\nanswer ok\n" + std::string(quit),
                     shell_quoted(data) + " 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_EQ(l.find("cannot be read"), std::string::npos) << l;
  EXPECT_FALSE(fs::exists(job() / "FAP_PF_PF.OUT"));
  EXPECT_FALSE(fs::exists(job() / "FAP_PF_PF.new"));
  const std::vector<std::vector<double>> rows = ref_rows(read(job() / "FAP_PF.REF"));
  ASSERT_EQ(rows.size(), 2u) << read(job() / "FAP_PF.REF") << l;
  EXPECT_NEAR(rows[1][0], rows[0][0], std::hypot(rows[0][1], rows[1][1]));
  EXPECT_NEAR(rows[1][0], hexagonal_two_theta(fap_a, fap_c, 1, 0, 2, cu_ka1), 0.1);
  // The fit's profile file names the data file and its format.
  const std::vector<std::string> plv = korv::test::split_lines(read(job() / "FAP_PF.PLV"));
  ASSERT_GE(plv.size(), 3u);
  EXPECT_EQ(plv[1], " => Data file name: " + data);
  EXPECT_EQ(plv[2], " => Instrm        :    1");
  // The fit's curves over the data: observed, calculated, difference, the
  // peak's marker.
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("FILE_NAME  : " + data + "\n"), std::string::npos) << cgf.substr(0, 3000);
  EXPECT_NE(cgf.find("TITLE  : cvx_fit.cal\n"), std::string::npos);
  const std::vector<int> counts = last_plot_counts();
  ASSERT_EQ(counts.size(), 4u) << cgf;
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[3], 1);
}

// Reload data file on a fit's profile file logs the data file it reads
// again: the X, Y file (code 1) the profile names.
TEST_F(CurvidexFitting, ReloadDataFileLogsItsFormatAndName) {
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(fap_doublet_fitted(), 0) << out();
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  const std::string plv = (job() / "FAP_PF.PLV").string();
  ASSERT_EQ(curvidex("menu 613\nanswer ok\n" + std::string(quit), shell_quoted(plv) + " 100"), 0) << out();
  const std::string run = read(pvs() / "curvidex.log");
  EXPECT_NE(run.find(" \n> Reload data file\n          format   : 1\n          file name: " + data + "\n"),
            std::string::npos)
      << run;
}

// Reload data file on a fit's profile file that names no data file, opened
// first (no pattern read, so no copy to put back): the program is reset all
// the same, its plot gone, where nothing is read.
TEST_F(CurvidexFitting, ReloadWithoutADataFileStillResets) {
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(fap_doublet_fitted(), 0) << out();
  const std::string plv = (job() / "FAP_PF.PLV").string();
  std::vector<std::string> lines = korv::test::split_lines(read(plv));
  ASSERT_GE(lines.size(), 3u);
  lines[1] = " => Data file name: ";
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  korv::test::write_file(plv, text);
  ASSERT_EQ(curvidex("menu 613\n" + std::string(quit), shell_quoted(plv) + " 100"), 0) << out();
  const std::string l = log();
  const size_t reload = l.find("<< menu 613");
  ASSERT_NE(reload, std::string::npos) << l;
  const std::string after = l.substr(reload, l.find("<< ", reload + 3) - reload);
  EXPECT_NE(after.find("menu-item 0 130 \"&Print\" disabled"), std::string::npos) << after.substr(0, 2000);
  EXPECT_EQ(after.find("draw window 0 polyline"), std::string::npos);
}

// A fit's profile file opened (on the command line, code 100) is a fit's
// result shown like the one a fit loads: "Reload data file" reads the data
// file it names, all its 5753 points; "Profile fitting", greyed while the
// profile's curves are on screen, is offered with the observed curve alone
// (Select files), and by the mouse on it (the steps of
// FitOnTheProfileShownReadsItsDataFile) reads that data file and writes
// under its name.
TEST_F(CurvidexFitting, AProfileFileOpenedFitsAndReloadsItsDataFile) {
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(fap_doublet_fitted(), 0) << out();
  const std::string plv = (job() / "FAP_PF.PLV").string();
  ASSERT_EQ(curvidex("menu 613\nanswer ok\n" + std::string(quit), shell_quoted(plv) + " 100"), 0) << out();
  std::vector<int> counts = last_plot_counts();
  ASSERT_EQ(counts.size(), 1u) << read(pvs() / "last.cgf") << log();
  EXPECT_EQ(counts[0], 5753);
  const auto px = [](double x) {
    return std::to_string(static_cast<int>(std::lround(153.6 + 716.8 * (x - 27.6) / 1.2)));
  };
  ASSERT_EQ(curvidex("expect-refused\nmenu 612\nmenu 113\ncheck 2 0\ncheck 3 0\ncheck 4 0\ncheck 5 0\nbutton 6\n"
                     "menu 202\nset 3 27.6\nset 6 28.7\nbutton 38\nmenu 612\nclick " + px(27.65) + " 691\nclick " +
                         px(28.65) + " 691\nclick " + px(28.08) + " 149\nclick " + px(28.12) +
                         " 420\ndown 3 500 400\nup 3 500 400\nanswer cancel\nset 1003 1.540560\nset 1004 1.544390\n"
                         "button 1\nanswer ok\nanswer ok\n" + std::string(quit),
                     shell_quoted(plv) + " 100"),
            0)
      << out();
  EXPECT_FALSE(fs::exists(job() / "FAP_PF_PF.OUT")) << log();
  const std::vector<std::vector<double>> rows = ref_rows(read(job() / "FAP_PF.REF"));
  ASSERT_EQ(rows.size(), 2u) << read(job() / "FAP_PF.REF");
  EXPECT_NEAR(rows[1][0], rows[0][0], std::hypot(rows[0][1], rows[1][1]));
  EXPECT_NE(read(pvs() / "last.cgf").find("FILE_NAME  : " + data + "\n"), std::string::npos);
  counts = last_plot_counts();
  ASSERT_EQ(counts.size(), 4u);
  EXPECT_EQ(counts[3], 1);
}

// "Reload data file" on the profile file a job-file fit shows puts the
// data back in place of the profile from the copy taken when the data file
// was read; the fit by
// the mouse that follows (Y graduations 0 .. 20000 over pixels 692 .. 119)
// is an ordinary one on the data shown: the data file is not read, its
// files carry its name and its position is the job's within their errors.
TEST_F(CurvidexFitting, ReloadOnTheProfileShownPutsTheDataBack) {
  korv::test::write_file((job() / "fap.pik").string(), doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  const auto px = [](double x) {
    return std::to_string(static_cast<int>(std::lround(153.6 + 716.8 * (x - 27.6) / 1.2)));
  };
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + data + "\n" +
                         "answer ok\nmenu 613\nanswer ok\nmenu 202\nset 3 27.6\nset 6 28.7\nbutton 38\nmenu 612\n"
                         "click " + px(27.65) + " 686\nclick " + px(28.65) + " 686\nclick " + px(28.08) +
                         " 613\nclick " + px(28.12) + " 650\ndown 3 500 400\nup 3 500 400\nanswer cancel\n"
                         "set 1003 1.540560\nset 1004 1.544390\nbutton 1\nanswer ok\n" + std::string(quit),
                     shell_quoted(data) + " 1"),
            0)
      << out();
  const std::string l = log();
  const size_t reload = l.find("<< menu 613"), fit = l.rfind("<< button 1");
  ASSERT_NE(reload, std::string::npos);
  ASSERT_NE(fit, std::string::npos);
  EXPECT_FALSE(fs::exists(job() / "FAP_PF_PF.OUT"));
  const std::vector<std::vector<double>> rows = ref_rows(read(job() / "FAP_PF.REF"));
  ASSERT_EQ(rows.size(), 2u) << read(job() / "FAP_PF.REF") << l;
  EXPECT_NEAR(rows[1][0], rows[0][0], std::hypot(rows[0][1], rows[1][1]));
  EXPECT_NE(read(pvs() / "last.cgf").find("FILE_NAME  : " + data + "\n"), std::string::npos);
}

// The data file of a job file's fit is asked in the working folder, the one
// the job file was chosen in, not at the pattern shown (here in the folder
// above it).
TEST_F(CurvidexFitting, DataFileOfAJobFileAskedInTheWorkingFolder) {
  fs::create_directories(job() / "jobs");
  korv::test::write_file((job() / "jobs" / "fap.pik").string(), doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "jobs" / "fap.pik").string() + "\nfile " + data + "\n" +
                         "answer ok\n" + quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  const std::string l = log();
  const size_t ask = l.find("title=\"Select a data file:\"");
  ASSERT_NE(ask, std::string::npos) << l;
  const size_t start = l.find(" start=\"", ask);
  ASSERT_NE(start, std::string::npos);
  const std::string folder = l.substr(start + 8, l.find('"', start + 8) - start - 8);
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(folder, job() / "jobs", ec)) << folder;
  EXPECT_EQ(ref_rows(read(job() / "FAP_PF.REF")).size(), 1u);  // the fit ran on the data chosen
}

// A job file of a simulation alone fits nothing and writes no profile file:
// the store is cleared before its jobs run, so the plot is left empty (the
// pattern gone), not a profile file of an earlier fit that bears the job
// file's name; no fit's result window is opened for it.
TEST_F(CurvidexFitting, ASimulationJobRunsOnAClearedStore) {
  std::string sim = doublet_job("FAP (102) simulated", 27.6, 28.7, 28.08, false);
  sim.replace(sim.find(" 10 1 0 0 50"), 12, " 10 3 0 0 50");  // Jobt 3
  korv::test::write_file((job() / "sim.pik").string(), sim);
  korv::test::write_file((job() / "sim_PF.PLV").string(),
                         " => TITLE: earlier\n => Data file name: FAP.XRA\n => Instrm        :   11\n"
                         " => Lambda(1&2)   :   1.54056  1.54439\n => Numb.of.points:         1\n"
                         " => Numb.of.peaks :         0\n    2Theta     Yobs\n   28.0000    100.00    100.00"
                         "      0.00    100.00\n");
  const std::string data = (job() / "FAP.XRA").string();
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "sim.pik").string() + "\n" + quit, shell_quoted(data) +
      " 11"), 0) << out();
  EXPECT_TRUE(fs::exists(job() / "profile.som")) << log();
  EXPECT_EQ(log().find("Constant wavelength data profile refinement:"), std::string::npos) << log();
  EXPECT_TRUE(last_plot_counts().empty()) << read(pvs() / "last.cgf");
}

// A job file whose first job is a simulation asks for no data file, also
// when a fit job follows: the store is cleared, so that fit has no point
// to fit, says so, and writes no row.
TEST_F(CurvidexFitting, NoDataFileAskedWhenTheFirstJobIsASimulation) {
  std::string sim = doublet_job("FAP (102) simulated", 27.6, 28.7, 28.08, true);
  sim.replace(sim.find(" 10 1 1 0 50"), 12, " 10 3 1 0 50");  // Jobt 3, Cont 1
  korv::test::write_file((job() / "mix.pik").string(), sim + doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.XRA").string();
  ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "mix.pik").string() + "\nanswer ok\n" + quit, shell_quoted(data) +
      " 11"), 0)
      << out();
  const std::string l = log();
  const std::string after = l.substr(l.find("<< menu 614"));
  EXPECT_EQ(after.find("title=\"Select a data file:\""), std::string::npos) << after;
  EXPECT_NE(after.find("text=\"No data point in the fitted range\""), std::string::npos) << after;
  EXPECT_TRUE(ref_rows(read(job() / "mix_PF.REF")).empty()) << read(job() / "mix_PF.REF");
}

// The profile file of a job-file fit that cannot be shown: a folder in
// its place (the fit cannot write it; nothing of that name to read), and
// besides it a file of the name in other case that does not read as a
// profile file.  Either way the fit's results are written and the pattern
// stays in the plot, all 5753 points of the data file (its BANK line).
TEST_F(CurvidexFitting, AProfileFileThatCannotBeShownLeavesThePattern) {
  korv::test::write_file((job() / "fap.pik").string(), doublet_job("FAP (102)", 27.6, 28.7, 28.10, false));
  const std::string data = (job() / "FAP.xy").string();
  fs::create_directory(job() / "FAP_PF.PLV");
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable);
    if (unreadable) korv::test::write_file((job() / "FAP_PF.plv").string(), "not a profile\n");
    // The boxes: converged, the profile file not written, then the profile
    // not found, or the reader's two.
    ASSERT_EQ(curvidex("menu 614\nfile " + (job() / "fap.pik").string() + "\nfile " + data + "\n" +
                           "answer ok\nanswer ok\nanswer ok\n" + (unreadable ? "answer ok\n" : "") + quit,
                       shell_quoted(data) + " 1"),
              0)
        << out();
    const std::string l = log();
    EXPECT_NE(l.find(unreadable ? "Problem reading the data file" : "of the fit cannot be found"), std::string::npos)
        << l;
    EXPECT_EQ(l.find("no box or dialog is open"), std::string::npos);
    EXPECT_FALSE(ref_row(read(job() / "FAP_PF.REF")).empty());
    const std::vector<int> counts = last_plot_counts();
    ASSERT_EQ(counts.size(), 1u) << read(pvs() / "last.cgf");
    EXPECT_EQ(counts[0], 5753);
  }
}

// "Fit with TOF .PIK/.NEW": the (400) reflection of NAC (cubic, a =
// 10.251218 A, d = a/4) with the shape of the bank's instrument file for
// the 1.066 A frame the data were taken in (testdata SOURCES): alpha =
// alpha1/d, beta = beta0 + beta1/d^4 fixed, the Gaussian variance refined.
// Checked against two independent figures:
//  - the least-squares fit of the Gaussian-convoluted back-to-back
//    exponentials (Von Dreele, Jorgensen & Windsor, J. Appl. Cryst. 15
//    (1982) 581) with a linear background on the same points, written
//    apart from this program from the paper (scipy curve_fit): T0 =
//    57885.1 +- 1.9, sigma^2 = 15493 +- 442 microseconds^2; with alpha and
//    beta exchanged T0 would be 57864.7;
//  - the calibration T = zero + difC d + difA d^2 + difB / d = 57906.6 of
//    the cell: the same fit of 47 isolated reflections of the pattern
//    (d 0.91 to 4.19 A) puts every one at T (1 - 4.0e-4), within 0.5e-4,
//    a scale of the whole pattern (a = 10.2471 A under this calibration),
//    not a shift of one line.
// The job of the (400) line of a time-of-flight pattern in folder dir, its
// mixing eta held at eta: the data file's path.
std::string write_nac_job(const fs::path& dir, double eta) {
  fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "nac_400.xye", dir / "nac_400.xye");
  const double d = 10.251218 / 4.0;
  const double alpha = 0.132504624 / d, beta = 0.111601941 + 0.002727321 / (d * d * d * d);
  char shape[200];
  std::snprintf(shape, sizeof shape, "%.5f 0\n%.5f 0\n0 0\n0 0\n11000 1\n%g 0\n", alpha, beta, eta);
  korv::test::write_file((dir / "nac.pik").string(),
                         "TITLE: NAC (400)\n56000 60500 2 1 30 10 1 0 0 0 0 0\n22600.248\n" + std::string(shape) +
                             "56000 400 1\n60500 400 1\n57800 600000 0 0 0 0  1 1 0 0 0 0\n");
  return (dir / "nac_400.xye").string();
}

TEST_F(CurvidexFitting, TimeOfFlightJobFileFit) {
  const double d = 10.251218 / 4.0;
  const std::string data = write_nac_job(job(), 0.0);
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex("menu 615\nfile " + (job() / "nac.pik").string() + "\nfile " + data + "\nanswer ok\n" + quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
  // The one job converged: its box under the time-of-flight title, and
  // in the program's log its line and an empty one.
  EXPECT_EQ(converged_boxes(log(), "Curvidex message: Profile fitting ").size(), 1u) << log();
  EXPECT_EQ(convergence_texts(log()), 1u);
  const std::string run_log = read(pvs() / "curvidex.log");
  const std::string reached = " => Profile fitting:  Convergence Reached !\n \n";
  EXPECT_NE(run_log.find(reached), std::string::npos) << run_log;
  EXPECT_EQ(run_log.find(reached), run_log.rfind(reached));
  EXPECT_NE(log().find("\"Time of flight data profile refinement: \""), std::string::npos);
  EXPECT_NE(log().find("\" Input parameters file: /"), std::string::npos);

  const std::vector<std::string> refined = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  size_t at = 0;
  while (at < refined.size() && refined[at].find("TOF-Bragg") == std::string::npos) ++at;
  ASSERT_LT(at + 1, refined.size()) << log();
  double tof = 0.0;
  std::istringstream(refined[at + 1]) >> tof;
  EXPECT_NEAR(tof, 57885.1, 1.9);
  const double calibrated = -8.51764 + 22600.2479 * d - 0.900918 * d * d + 2.623466 / d;
  EXPECT_NEAR(tof / calibrated - 1.0, -4.0e-4, 0.5e-4);
  // The refined Gaussian variance, Sig-0 of the global lines.
  size_t sig0 = 0;
  while (sig0 < refined.size() && refined[sig0].find("Sig-0") == std::string::npos) ++sig0;
  ASSERT_LT(sig0, refined.size());
  double variance = 0.0;
  std::istringstream(refined[sig0]) >> variance;
  EXPECT_NEAR(variance, 15493.0, 442.0);
  EXPECT_TRUE(fs::exists(job() / "nac_400_TOF.prf"));
  // The plot shows that profile file in place of the pattern: observed,
  // calculated, difference and the peak's marker at the refined position;
  // the observed curve is the data file's points of the refined range.
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("FILE_NAME  : " + (job() / "nac_400_TOF.prf").string() + "\n"), std::string::npos)
      << cgf.substr(0, 3000);
  const std::vector<std::vector<std::pair<double, double>>> c = last_plot_curves();
  ASSERT_EQ(c.size(), 4u) << cgf;
  const std::vector<double> range = numbers_of(refined.at(2));
  ASSERT_GE(range.size(), 2u);
  std::vector<std::pair<double, double>> points;
  for (const std::string& line : korv::test::split_lines(read(job() / "nac_400.xye"))) {
    const std::vector<double> r = numbers_of(line);
    if (r.size() >= 2 && r[0] >= range[0] - 1e-3 && r[0] <= range[1] + 1e-3) points.push_back({r[0], r[1]});
  }
  ASSERT_EQ(c[0].size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(c[0][i].first, points[i].first, 0.01) << i;
    EXPECT_NEAR(c[0][i].second, points[i].second, 0.01) << i;
  }
  ASSERT_EQ(c[3].size(), 1u);
  EXPECT_NEAR(c[3][0].first, tof, 0.01);
}

// A time-of-flight job whose mixing eta (1.5, held) gives no Lorentzian
// fraction between 0 and 1: the peak table ends at that peak, so the
// result window and "_PF.REF" show the job and the table's header but
// neither the peak nor the agreement factors and the list of files.
TEST_F(CurvidexFitting, TimeOfFlightTableEndsAtAWidthWithoutRoot) {
  const std::string data = write_nac_job(job(), 1.5);
  ASSERT_EQ(curvidex("menu 615\nfile " + (job() / "nac.pik").string() + "\nfile " + data + "\nanswer ok\n" + quit,
                     shell_quoted(data) + " 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("\"Time of flight data profile refinement: \""), std::string::npos) << l;
  EXPECT_NE(l.find("\"!    TOF-Bragg          d(A)     Intensity"), std::string::npos) << l;
  EXPECT_EQ(l.find("Rp(%)    Rwp(%)"), std::string::npos) << l;
  EXPECT_EQ(l.find(" Output files:"), std::string::npos) << l;
  const std::vector<std::string> ref = korv::test::split_lines(read(job() / "nac_400_PF.REF"));
  ASSERT_GE(ref.size(), 3u) << l;
  EXPECT_EQ(ref[1], " => TITLE: nac_400.xye");
  EXPECT_EQ(ref[2].rfind("!    TOF-Bragg", 0), 0u);
  EXPECT_EQ(ref.size(), 3u);
}

// The peaks of a fit's reflection file (_PF.REF): position and intensity,
// the first and third numbers of each line that begins with a number.
std::vector<std::pair<double, double>> ref_peaks(const std::string& text) {
  std::vector<std::pair<double, double>> peaks;
  for (const std::string& l : korv::test::split_lines(text)) {
    const std::vector<std::string> w = korv::test::words(l);
    if (w.size() < 3 || !(std::isdigit(static_cast<unsigned char>(w[0][0])) || w[0][0] == '-')) continue;
    peaks.push_back({std::stod(w[0]), std::stod(w[2])});
  }
  return peaks;
}

// The chi2 of the result window's agreement line (NaN when none).
double reported_chi2(const std::string& log);

// The command files' single-peak fit over the window of the line's two
// values: the strongest line of the pattern, (211), at its position, in the
// fit's files; the fit itself says nothing.
TEST_F(CurvidexFitting, CommandFileSinglePeakFit) {
  korv::test::write_file((job() / "fit.cmd").string(), "FILE FAP.XRA 11\nFIT_SINGLE_DOUBLET_CU 31.4 32.1\n");
  ASSERT_EQ(curvidex("", "fit.cmd"), 0) << out();
  const std::string text = out();
  EXPECT_EQ(text.find("Single-peak fit"), std::string::npos) << text;
  const auto peaks = ref_peaks(read(job() / "FAP_PF.REF"));
  ASSERT_EQ(peaks.size(), 1u) << read(job() / "FAP_PF.REF");
  const double position = peaks[0].first;
  EXPECT_NEAR(position, hexagonal_two_theta(fap_a, fap_c, 2, 1, 1, cu_ka1), 0.1) << text;
  // A command file runs unattended: the converged fit shows no box.
  EXPECT_EQ(convergence_texts(log()), 0u) << log();
}

// A single-line fit after a doublet fit, from a command file: the fit
// state keeps what the window does not set, so the refined job file of the
// single line names the molybdenum doublet's wavelengths (Mo K-alpha1
// 0.709260, K-alpha2 0.713540 A), and its listing the program's current
// ones, which the doublet fit set (not the wavelength stored with the
// pattern, the file's Cu 1.5406).
TEST_F(CurvidexFitting, SingleLineAfterADoubletKeepsTheFitState) {
  korv::test::write_file((job() / "fit.cmd").string(),
                         "FILE FAP.XRA 11\nFIT_SINGLE_DOUBLET_MO 25.2 26.5\nFIT_SINGLE_PEAK 25.2 26.5\n");
  ASSERT_EQ(curvidex("", "fit.cmd"), 0) << out();
  const std::vector<std::string> jobs = korv::test::split_lines(read(job() / "FAP_PF.new"));
  ASSERT_GE(jobs.size(), 4u) << read(job() / "FAP_PF.new");
  EXPECT_EQ(jobs[3], "    0.709260    0.713540  <=  Lambda1 & Lambda2");
  // Jobt 2: a single line.
  EXPECT_EQ(numbers_of(jobs[2]).at(7), 2.0) << jobs[2];
  const std::string listing = read(job() / "FAP_PF.OUT");
  EXPECT_NE(listing.find(" => Wave (A)               :      0.709260      0.713540"), std::string::npos) << listing;
  // The results' d by Bragg's law with that K-alpha1, in both fits' rows.
  const std::vector<std::string> rst = korv::test::split_lines(read(job() / "FAP_PF.RST"));
  ASSERT_GE(rst.size(), 7u) << read(job() / "FAP_PF.RST");
  EXPECT_EQ(rst[2], "!    wave (A):      0.70926     0.71354     0.50000");
  int rows = 0;
  for (const std::string& row : rst) {
    if (row.empty() || row[0] == '!') continue;
    const std::vector<double> v = numbers_of(row);
    ASSERT_GE(v.size(), 3u) << row;
    EXPECT_NEAR(v[2], 0.70926 / (2.0 * std::sin(v[0] * pi / 360.0)), 2e-5) << row;
    ++rows;
  }
  EXPECT_EQ(rows, 2);
}

// Silicon (a = 5.43102 A) with lambda 1.5406 A: the 2theta of 111, 220 and
// 311 by Bragg's law, d = a / sqrt(h^2 + k^2 + l^2).
double cubic_two_theta(double a, int h, int k, int l, double lambda) {
  return 2.0 * std::asin(lambda * std::sqrt(double(h * h + k * k + l * l)) / (2.0 * a)) * 180.0 / pi;
}

// The automatic peak search on a pattern of three Gaussian lines over a
// flat background, then "Save points for DICVOL06": the file beside the
// data holds the header of a 2theta search of the three lines and one line
// per peak with its position, height and background; "Save points for
// TREOR" the same peaks with CHOICE 3 (2theta) and the wavelength; "Save
// points for SuperCell" the cell and NOBS typed, the three 2theta
// observations.
TEST_F(CurvidexFitting, PeakSearchFeedsTheIndexingInputFiles) {
  const double positions[3] = {cubic_two_theta(5.43102, 1, 1, 1, 1.5406), cubic_two_theta(5.43102, 2, 2, 0, 1.5406),
                               cubic_two_theta(5.43102, 3, 1, 1, 1.5406)};
  const double heights[3] = {1000.0, 600.0, 350.0}, background = 100.0, fwhm = 0.12;
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = background;
    for (int k = 0; k < 3; ++k) {
      const double u = (x - positions[k]) / fwhm;
      y += heights[k] * std::exp(-4.0 * std::log(2.0) * u * u);
    }
    char b[64];
    std::snprintf(b, sizeof b, "%.4f %.3f\n", x, y);
    text += b;
  }
  korv::test::write_file((job() / "si.xy").string(), text);
  // The search results box; the file created box, no edit, no run; the
  // search's background points not saved at the quit.
  const std::string sat = (job() / "si.sat").string();
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 411\nbutton 1\nanswer ok\nanswer no\nanswer no\n"
                     "menu 412\nbutton 1\nanswer ok\nanswer no\nanswer no\n"
                     "menu 415\nset 101 3\nset 107 5.43102\nset 108 5.43102\nset 109 5.43102\nset 113 1.5406\nbutton 1\n"
                     "button 1\nfile " + sat + "\nanswer ok\n" +
                         std::string(quit) + "answer no\n",
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  const std::vector<std::string> dic = korv::test::split_lines(read(job() / "si.dic"));
  ASSERT_EQ(dic.size(), 10u + 3u) << l;
  EXPECT_EQ(dic[2], "! DATA FILE: si.xy");
  // N 3, ITYPE 2 (2theta), the cubic system searched by default.
  std::istringstream head(dic[6]);
  int n = 0, itype = 0, jc = 0, jt = 0;
  head >> n >> itype >> jc >> jt;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(itype, 2);
  EXPECT_EQ(jc, 1);
  double wave = 0.0;
  std::istringstream(dic[8]) >> wave;
  EXPECT_NEAR(wave, 1.5406, 1e-5);
  for (int k = 0; k < 3; ++k) {
    double x = 0.0, y = 0.0, b = 0.0;
    std::istringstream(dic[10 + size_t(k)]) >> x >> y >> b;
    EXPECT_NEAR(x, positions[k], 0.02) << dic[10 + size_t(k)];
    EXPECT_NEAR(y, heights[k] + background, 0.05 * heights[k]) << dic[10 + size_t(k)];
    EXPECT_NEAR(b, background, 10.0) << dic[10 + size_t(k)];
  }
  EXPECT_NE(l.find("si.dic file has been created"), std::string::npos) << l;
  const std::vector<std::string> inp = korv::test::split_lines(read(job() / "si.inp"));
  ASSERT_EQ(inp.size(), 4u + 3u + 8u) << l;
  EXPECT_EQ(inp[0], "! DATA FILE: si.xy");
  for (int k = 0; k < 3; ++k) {
    double x = 0.0;
    std::istringstream(inp[4 + size_t(k)]) >> x;
    EXPECT_NEAR(x, positions[k], 0.02) << inp[4 + size_t(k)];
  }
  EXPECT_EQ(inp[7], " ");  // a single blank
  EXPECT_EQ(inp[8], "  CHOICE=3,");
  EXPECT_EQ(inp[9], "  WAVE= 1.54060,");
  EXPECT_EQ(inp.back(), "  END*");
  const std::vector<std::string> lines = korv::test::split_lines(read(sat));
  ASSERT_GE(lines.size(), 9u) << l;
  int nobs = 0, nsol = 0, idat = 0;
  double tol = 0.0;
  std::istringstream(lines[2]) >> nobs >> tol >> nsol >> idat;
  EXPECT_EQ(nobs, 3);
  EXPECT_EQ(idat, 1);  // 2theta
  double cell[7] = {};
  std::istringstream c(lines[4]);
  for (double& v : cell) c >> v;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(cell[k], 5.43102, 1e-5);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(cell[k], 90.0, 1e-5);
  EXPECT_NEAR(cell[6], 1.5406, 1e-5);
  EXPECT_EQ(lines[5], "! 2*theta (deg.)");
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::stod(lines[6 + size_t(k)]), positions[k], 0.02);
}

// Profile fitting outside 2theta: the pattern shown in d (or Q) space is
// refused with the box that asks for the 2theta plot, and logged; no
// mouse mode starts.  In 2theta the mouse mode starts, with no such box.
TEST_F(CurvidexFitting, ProfileFittingAsksForThe2ThetaPlot) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  const struct {
    const char* space;
    bool refused;
  } cases[] = {{"menu 504\n", true}, {"menu 503\n", true}, {"", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(curvidex(std::string(c.space) + "menu 612\nanswer ok\n" + quit, "a.xy 1"), 0) << out();
    const std::string l = log();
    const bool box = l.find("title=\"Curvidex message: Pelvar not available\" text=\"=> Plot in 2Theta space !\"") !=
                     std::string::npos;
    EXPECT_EQ(box, c.refused) << c.space << l;
    const std::string run = read(pvs() / "curvidex.log");
    EXPECT_NE(run.find(" \n> Fit calculation\n"), std::string::npos) << run;
    EXPECT_EQ(run.find(" => Pelvar not available: Plot in 2Theta space !\n") != std::string::npos, c.refused) << run;
    EXPECT_EQ(l.find("Mouse: Left: select left background") != std::string::npos, !c.refused) << c.space;
  }
}

// The log lines of the calculation commands that lead to a dialog (each
// then cancelled).
TEST_F(CurvidexFitting, CalculationCommandsLogTheirLines) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  const struct {
    const char* actions;
    const char* line;
  } cases[] = {{"menu 608\nanswer cancel\n", " \n> Normalization of data\n"},
               {"menu 614\nanswer cancel\n", " \n> Profile fitting from a PIK file:\n"},
               {"menu 615\nanswer cancel\n", " \n> Profile fitting from a PIK file:\n"}};
  for (const auto& c : cases) {
    curvidex(std::string(c.actions) + quit, "a.xy 1");
    const std::string run = read(pvs() / "curvidex.log");
    EXPECT_NE(run.find(c.line), std::string::npos) << c.actions << run;
  }
}

// Fit with CWL or TOF .PIK/.NEW clears the store before the job file is
// asked: with the dialog cancelled, the pattern shown is gone and the plot
// is left empty (the last plot file holds no pattern).
TEST_F(CurvidexFitting, AJobFileFitStartsFromAClearedStore) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  for (const char* menu : {"menu 614\nanswer cancel\n", "menu 615\nanswer cancel\n"}) {
    SCOPED_TRACE(menu);
    ASSERT_EQ(curvidex(std::string(menu) + quit, "a.xy 1"), 0) << out();
    const std::string l = log();
    EXPECT_NE(l.find("title=\"Select Profile fitting input file to edit\"", l.find("<< menu 61")), std::string::npos)
        << l;
    EXPECT_TRUE(last_plot_counts().empty()) << read(pvs() / "last.cgf");
  }
}

// "Change X to d": the X values of the pattern converted with its
// wavelength (an X, Y file: Cu K-alpha1, 1.5406 A) by Bragg's law, d =
// lambda / (2 sin theta), and the plot in d space, which the plot file
// says; asked again, nothing changes.
TEST_F(CurvidexFitting, ChangeXToD) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  ASSERT_EQ(curvidex(std::string("menu 504\nmenu 504\n") + quit, "a.xy 1"), 0) << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
  const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
  std::vector<double> x;
  int space = 0;
  for (size_t i = 0; i < cgf.size(); ++i) {
    if (cgf[i].rfind("# X SPACE:", 0) == 0) space = std::stoi(cgf[i].substr(10));
    if (cgf[i].find("DATA: X Y") != std::string::npos)
      for (size_t k = i + 1; k < cgf.size() && k <= i + 3; ++k) x.push_back(std::stod(cgf[k]));
  }
  ASSERT_EQ(x.size(), 3u) << read(pvs() / "last.cgf");
  EXPECT_EQ(space, 3);
  std::vector<double> want;
  for (const double t : {30.0, 60.0, 90.0}) want.push_back(1.5406 / (2.0 * std::sin(t / 2.0 * pi / 180.0)));
  std::sort(x.begin(), x.end());
  std::sort(want.begin(), want.end());
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(x[i], want[i], 1e-4);
}

// The three points 2theta 30, 60, 90 of intensity 10, 20, 30.
constexpr const char* three_points = "30.0 10\n60.0 20\n90.0 30\n";

// Multiply (Y by 2) and Normalization (the maximum to 100), also on the
// square-root scale: the points of the plot file written at the quit, by
// hand.
TEST_F(CurvidexFitting, MultiplyAndNormalise) {
  korv::test::write_file((job() / "a.xy").string(), three_points);
  const struct {
    const char* actions;
    double y[3];
  } cases[] = {{"menu 604\nset 102 2\nbutton 1\n", {20.0, 40.0, 60.0}},
               {"menu 608\nset 101 100\nbutton 1\n", {100.0 / 3.0, 200.0 / 3.0, 100.0}},
               {"menu 604\nset 102 2\nbutton 1\nmenu 608\nset 101 50\nbutton 1\n", {50.0 / 3.0, 100.0 / 3.0, 50.0}},
               // Multiplied on the square-root scale, then back to linear:
               // (2 sqrt(Y))^2 = 4 Y.
               {"menu 304\nmenu 604\nset 102 2\nbutton 1\nmenu 302\n", {40.0, 80.0, 120.0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(std::string(c.actions) + quit, "a.xy 1"), 0) << out();
    EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
    const auto curves = last_plot_curves();
    ASSERT_EQ(curves.size(), 1u) << read(pvs() / "last.cgf");
    ASSERT_EQ(curves[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(curves[0][i].first, 30.0 * double(i + 1), 1e-4);
      EXPECT_NEAR(curves[0][i].second, c.y[i], 1e-3);
    }
  }
  // The coefficients' dialog: captioned with the pattern's file, its two
  // fields labelled.
  const std::string l = log();
  EXPECT_NE(l.find("caption=\"a.xy\""), std::string::npos) << l;
  EXPECT_NE(l.find("edit 101 \"X multiplying coefficient:\""), std::string::npos);
  EXPECT_NE(l.find("edit 102 \"Y multiplying coefficient:\""), std::string::npos);
}

// Normalization in a zoomed plot (a drag from pixel 300 to 600 of the
// frame's 153.6 .. 870.4 over X 30 .. 90: X 42.3 .. 67.4, which holds the
// point at 60 only, Y 20).  OK scales by the largest Y in the zoom (100/20:
// 50, 100, 150); OK and Cancel both take the extrema again: the plot shows
// the whole pattern, its Y range on the new Y extrema.  The zoom alone
// stays as it was dragged.
TEST_F(CurvidexFitting, NormalisationTakesTheExtremaAgain) {
  korv::test::write_file((job() / "a.xy").string(), three_points);
  const struct {
    const char* actions;
    double xmin, xmax, ymin, ymax;
  } cases[] = {{"", 42.2545, 67.3661, -1.0, -1.0},  // (Y: the rows dragged, inside 10 .. 30)
               {"menu 608\nset 101 100\nbutton 1\n", 30.0, 90.0, 50.0, 150.0},
               {"menu 608\nbutton 2\n", 30.0, 90.0, 10.0, 30.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(std::string("drag 300 300 600 500\n") + c.actions + quit, "a.xy 1"), 0) << out();
    const std::string cgf = read(pvs() / "last.cgf");
    const size_t x = cgf.find("# XMIN XMAX:"), y = cgf.find("# YMIN YMAX:");
    ASSERT_NE(x, std::string::npos) << cgf;
    ASSERT_NE(y, std::string::npos) << cgf;
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    std::istringstream(cgf.substr(x + 12)) >> xmin >> xmax;
    std::istringstream(cgf.substr(y + 12)) >> ymin >> ymax;
    EXPECT_NEAR(xmin, c.xmin, 0.01) << cgf;
    EXPECT_NEAR(xmax, c.xmax, 0.01) << cgf;
    if (c.ymin < 0.0) {
      EXPECT_GT(ymin, 10.0) << cgf;
      EXPECT_LT(ymax, 30.0) << cgf;
      continue;
    }
    EXPECT_NEAR(ymin, c.ymin, 0.01) << cgf;
    EXPECT_NEAR(ymax, c.ymax, 0.01) << cgf;
  }
}

// Multiply with two files on screen: "Multiply data" asks for every file or
// for a particular one; the particular one is chosen by number, and only it
// is multiplied (b's Y by 3: 3, 6, 12; a keeps 10, 20, 30).
TEST_F(CurvidexFitting, MultiplyOneOfTwoFiles) {
  korv::test::write_file((job() / "a.xy").string(), three_points);
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  ASSERT_EQ(curvidex("menu 604\nselect 1 2\nbutton 2\nset 2 2\nbutton 3\nset 102 3\nbutton 1\n" + std::string(quit),
                     "two.buf 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("caption=\"Multiply data\""), std::string::npos) << l;
  EXPECT_NE(l.find("items \"for every file\"|\"for a particular file\""), std::string::npos) << l;
  EXPECT_NE(l.find("\"Select the numor of file:\""), std::string::npos) << l;
  EXPECT_EQ(l.find("The same question for every pattern"), std::string::npos) << l;
  const auto curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 2u) << read(pvs() / "last.cgf");
  const double a[] = {10.0, 20.0, 30.0}, b[] = {3.0, 6.0, 12.0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(curves[0][i].second, a[i], 1e-4);
    EXPECT_NEAR(curves[1][i].second, b[i], 1e-4);
  }
}

// Change wavelength: the pattern recalculated for Mo K-alpha1 (0.70930 A)
// from Cu K-alpha1 (1.5406 A), sin(theta') = sin(theta) lambda'/lambda, as
// a new pattern and the file a.NWL.
TEST_F(CurvidexFitting, ChangeWavelengthWritesTheNwlFile) {
  korv::test::write_file((job() / "a.xy").string(), three_points);
  ASSERT_EQ(curvidex(std::string("menu 512\nset 2 0.7093\nbutton 3\nanswer ok\n") + quit, "a.xy 1"), 0) << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
  // The new wavelength is asked in the wavelength dialog of the new pattern.
  EXPECT_NE(log().find("caption=\" Enter new wavelength (\u00c5):\""), std::string::npos) << log();
  const std::vector<std::string> nwl = korv::test::split_lines(read(job() / "a.NWL"));
  ASSERT_EQ(nwl.size(), 3u + 3u) << log();
  for (size_t i = 0; i < 3; ++i) {
    double x = 0.0, y = 0.0;
    std::istringstream(nwl[3 + i]) >> x >> y;
    const double theta = 15.0 * double(i + 1) * pi / 180.0;
    EXPECT_NEAR(x, 2.0 * std::asin(std::sin(theta) * 0.7093 / 1.5406) * 180.0 / pi, 1e-4);
    EXPECT_NEAR(y, 10.0 * double(i + 1), 1e-4);
  }
  const auto curves = last_plot_curves();
  ASSERT_EQ(curves.size(), 2u);  // the pattern and the recalculated one
  EXPECT_EQ(curves[1].size(), 3u);
}

// Linear fit of a Williamson-Hall plot whose points lie on beta* = 2 d* + 1:
// slope 2, intercept 1 (and chi2 0) in the report window.
TEST_F(CurvidexFitting, LinearFitOfAWilliamsonHallPlot) {
  std::string text = "! peaks\n";
  for (const auto& [dstar, beta] : {std::pair{0.25, 1.5}, std::pair{0.75, 2.5}, std::pair{1.0, 3.0}}) {
    for (int v = 1; v <= 19; ++v) text += " " + std::to_string(v == 2 ? dstar : v == 15 ? beta : 10.0 + v);
    text += "\n";
  }
  korv::test::write_file((job() / "line.IPC").string(), text);
  // "Fit all points ?": YES (button 1).
  ASSERT_EQ(curvidex(std::string("menu 626\nbutton 1\n") + quit, "line.IPC 204"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("\"      a =    2.00000\""), std::string::npos) << l;
  EXPECT_NE(l.find("\"      b =    1.00000\""), std::string::npos) << l;
  EXPECT_NE(l.find("\"   Chi2 =   0.000000\""), std::string::npos) << l;
}

// The value after the whole 2theta k in a resolution table (" k value").
double table_value(const std::string& text, int k) {
  for (const std::string& l : korv::test::split_lines(text)) {
    std::istringstream in(l);
    double x = 0.0, v = 0.0;
    if (l.empty() || l[0] == '!' || !(in >> x >> v)) continue;
    if (std::abs(x - k) < 1e-6) return v;
  }
  return -1.0;
}

// FWHM (Caglioti) and I.R.F.: the tables at every whole 2theta of the
// range.  H^2 = U tan^2(theta) + V tan(theta) + W (Caglioti, Paoletti &
// Ricci, Nucl. Instrum. 3 (1958) 223); HL = X tan(theta) + Y / cos(theta);
// the pseudo-Voigt H of Thompson, Cox & Hastings, J. Appl. Cryst. 20 (1987)
// 79.  Each table is loaded as a pattern of 141 points.
TEST_F(CurvidexFitting, ResolutionTables) {
  const double u = 0.01, v = -0.005, w = 0.003, x = 0.02, y = 0.01;
  // The Caglioti dialog (U 4, V 6, W 8; OK 15), then the resolution
  // function's, showing the U, V, W just given (X 11, Y 13; OK 20).
  ASSERT_EQ(curvidex("menu 623\nset 4 0.01\nset 6 -0.005\nset 8 0.003\nbutton 15\nanswer ok\n"
                     "menu 624\nset 11 0.02\nset 13 0.01\nbutton 20\nanswer ok\n" +
                         std::string(quit),
                     ""),
            0)
      << out();
  EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
  const std::string caglioti = read(job() / "caglioti.xy"), hg = read(job() / "IRF_HG.xy"),
                    hl = read(job() / "IRF_HL.xy"), hpv = read(job() / "IRF_Hpv.xy");
  for (const int k : {20, 90, 140}) {
    SCOPED_TRACE(k);
    const double t = std::tan(k / 2.0 * pi / 180.0), c = std::cos(k / 2.0 * pi / 180.0);
    const double g = std::sqrt(u * t * t + v * t + w), l = x * t + y / c;
    EXPECT_NEAR(table_value(caglioti, k), g, 1e-4) << caglioti;
    EXPECT_NEAR(table_value(hg, k), g, 1e-4) << hg;
    EXPECT_NEAR(table_value(hl, k), l, 1e-4) << hl;
    const double h = std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                                  4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5),
                              0.2);
    EXPECT_NEAR(table_value(hpv, k), h, 1e-4) << hpv;
  }
  EXPECT_EQ(last_plot_counts(), (std::vector<int>{141, 141, 141, 141}));
  // Each box comes once its files are written, before they are read.
  const std::string l = log();
  const size_t stored = l.find("is stored in the \\\"caglioti.xy\\\" file");
  const size_t created = l.find("files have been created");
  ASSERT_NE(stored, std::string::npos) << l;
  ASSERT_NE(created, std::string::npos) << l;
  const size_t read_caglioti = l.find("caglioti.xy:\""), read_hg = l.find("IRF_HG.xy:\"");
  ASSERT_NE(read_caglioti, std::string::npos) << l;
  ASSERT_NE(read_hg, std::string::npos) << l;
  EXPECT_LT(stored, read_caglioti);
  EXPECT_LT(created, read_hg);
}

// Each resolution curve offers its own 2theta range, 10 to 150: a range
// of 20 to 100 given for the FWHM curve is not the I.R.F. dialog's.
TEST_F(CurvidexFitting, ResolutionDialogsOfferTheirOwnRange) {
  ASSERT_EQ(curvidex("menu 623\nset 4 0.01\nset 6 -0.005\nset 8 0.003\nset 12 20\nset 14 100\nbutton 15\nanswer ok\n"
                     "menu 624\nbutton 21\n" +
                         std::string(quit),
                     ""),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(read(job() / "caglioti.xy").find("\n  20.00 "), std::string::npos);
  const size_t irf = l.find("dialog 1 id=5573");
  ASSERT_NE(irf, std::string::npos) << l;
  EXPECT_NE(l.find("edit 17 \"\" = \"10\"", irf), std::string::npos) << l.substr(irf, 1500);
  EXPECT_NE(l.find("edit 19 \"\" = \"150\"", irf), std::string::npos);
}

// A resolution curve among the patterns keeps diffraction data out: the
// open command refuses and comes back to its format dialog.
TEST_F(CurvidexFitting, ResolutionCurvesKeepDiffractionDataOut) {
  korv::test::write_file((job() / "a.xy").string(), "10.0 100.0\n10.5 150.0\n11.0 120.0\n");
  const std::string refusal = "! Diffraction data can not be mixed with a IRF file: please Reset !";
  struct Case {
    const char* what;
    std::string curve;
  };
  const Case cases[] = {
      {"FWHM", "menu 623\nset 4 0.01\nset 6 -0.005\nset 8 0.003\nbutton 15\nanswer ok\n"},
      {"I.R.F.", "menu 624\nset 5 0.01\nset 7 -0.005\nset 9 0.003\nbutton 20\nanswer ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refused: the format dialog again (cancelled), no file asked for.
    ASSERT_EQ(curvidex(c.curve + "menu 101\nselect 3 1\nbutton 4\nbutton 5\nfile " + (job() / "a.xy").string() + "\n" +
                           std::string(quit),
                       ""),
              0)
        << out();
    const std::string l = log();
    const size_t open = l.find("<< menu 101");
    ASSERT_NE(open, std::string::npos) << l;
    EXPECT_NE(l.find(refusal, open), std::string::npos) << l.substr(open, 1500);
    EXPECT_EQ(l.find("file-dialog", open), std::string::npos) << l.substr(open, 1500);
    EXPECT_EQ(l.find("a.xy:", open), std::string::npos) << l.substr(open, 1500);  // never read
  }
}

// A Gaussian line of height 900 and FWHM 1 at 2theta 50 over a flat
// background of 100, from 10 to 90 by 0.05 (1601 points).
constexpr double peak_height = 900.0, peak_fwhm = 1.0, peak_at = 50.0, flat = 100.0;
double gaussian_line(double x) {
  const double u = (x - peak_at) / peak_fwhm;
  return peak_height * std::exp(-4.0 * std::log(2.0) * u * u);
}
std::vector<std::pair<double, double>> write_peak_pattern(const fs::path& file) {
  std::vector<std::pair<double, double>> points;
  std::string text;
  for (int i = 0; i <= 1600; ++i) {
    const double x = 10.0 + 0.05 * i;
    char b[64];
    std::snprintf(b, sizeof b, "%.3f %.4f\n", x, flat + gaussian_line(x));
    text += b;
    points.push_back({x, std::stod(b + std::string(b).find(' '))});
  }
  korv::test::write_file(file.string(), text);
  return points;
}

// The value after "label =" in the log's lines, NaN when absent.
double logged_value(const std::string& log, const std::string& label) {
  const size_t at = log.find(label);
  if (at == std::string::npos) return std::nan("");
  const size_t eq = log.find('=', at);
  return std::stod(log.substr(eq + 1));
}

// "Centroid" on a range whose points all lie at or below zero (a dip from
// -10 to -100 at 65) keeps the position of the maximum found last, the
// line at 50 of the whole range before: no point of the zoomed range is a
// maximum above 1e-9, so the green line starts from where it was.
TEST_F(CurvidexFitting, CentroidWithoutAPositiveMaximumKeepsTheLastPosition) {
  std::string text;
  for (int i = 0; i <= 160; ++i) {
    const double x = 10.0 + 0.5 * i;
    const double y = x < 58.0 ? 100.0 + 900.0 * std::exp(-std::pow((x - 50.0) / 2.0, 2))
                              : -10.0 - 90.0 * std::exp(-std::pow((x - 65.0) / 2.0, 2));
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.4f\n", x, y);
    text += b;
  }
  korv::test::write_file((job() / "dip.xy").string(), text);
  ASSERT_EQ(curvidex("menu 610\nmenu 202\nset 3 60\nset 6 70\nbutton 38\nmenu 610\n" + std::string(quit), "dip.xy 1"),
            0)
      << out();
  const std::string l = log();
  const std::string label = ". position   =";
  const size_t first = l.find(label), second = l.find(label, first + 1);
  ASSERT_NE(second, std::string::npos) << l;
  EXPECT_NEAR(logged_value(l.substr(first), label), 50.0, 1e-4);
  EXPECT_NEAR(logged_value(l.substr(second), label), 50.0, 1e-4);
  const std::string centroid = ". position             =";
  EXPECT_NEAR(logged_value(l.substr(l.find(centroid, l.find(centroid) + 1)), centroid), 65.0, 0.01);
}

// An automatic search that finds more than 100 peaks (150 separate lines,
// one a degree): the warning after the count, and Profile fitting greyed.
TEST_F(CurvidexFitting, MoreThanAHundredPeaksFoundLeaveNoFit) {
  std::string text;
  for (int i = 0; i <= 7500; ++i) {
    const double x = 10.0 + 0.02 * i;
    double y = flat;
    const double c = std::floor(x - 10.0) + 10.5, u = (x - c) / 0.15;
    if (c < 160.0) y += peak_height * std::exp(-4.0 * std::log(2.0) * u * u);
    char b[64];
    std::snprintf(b, sizeof b, "%.3f %.4f\n", x, y);
    text += b;
  }
  korv::test::write_file((job() / "many.xy").string(), text);
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nanswer ok\nexpect-refused\nmenu 612\n" + std::string(quit),
                     "many.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t found = l.find(" peaks have been found");
  ASSERT_NE(found, std::string::npos) << l;
  EXPECT_GT(std::stoi(l.substr(l.rfind('"', found) + 1)), 100) << l.substr(l.rfind('"', found), 40);
  const size_t warned =
      l.find("\"! Number of peaks is greater than 100: automatic fit will not be allowed !\"", found);
  ASSERT_NE(warned, std::string::npos) << l;
  EXPECT_NE(l.find("title=\"Curvidex Warning !\"", found), std::string::npos) << l;
  EXPECT_NE(l.find("<< menu 612 (refused: menu item 612 \"&Profile fitting\" disabled) expected", warned),
            std::string::npos)
      << l.substr(warned);
}

// "Centroid": the line is symmetric about 50 on a flat background, so the
// centroid is its position, the net height at the centroid 900, and the
// second moment of a Gaussian gives back its FWHM (2 sqrt(2 ln 2) sigma);
// the background line through the means of the three end points is the
// flat 100, the integrated intensity the sum of the counts above it.
TEST_F(CurvidexFitting, CentroidOfAGaussianLineOnAFlatBackground) {
  const auto points = write_peak_pattern(job() / "peak.xy");
  ASSERT_EQ(curvidex("menu 610\n" + std::string(quit), "peak.xy 1"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("open child 1 \"peak.xy\""), std::string::npos) << l;  // titled with the file
  double above = 0.0;
  for (const auto& [x, y] : points)
    if (y > flat + 1e-6) above += y;
  EXPECT_NEAR(logged_value(l, ". position             ="), peak_at, 1e-4);
  EXPECT_NEAR(logged_value(l, ". intensity            ="), peak_height, 1.0);
  EXPECT_NEAR(logged_value(l, ". integrated intensity ="), above, 1.0);
  EXPECT_NEAR(logged_value(l, ". estimated FWHM       ="), peak_fwhm, 1e-3);
  EXPECT_NEAR(logged_value(l, ". position   ="), peak_at, 1e-4);
  EXPECT_NEAR(logged_value(l, ". intensity  ="), flat + peak_height, 1.0);
  EXPECT_NEAR(logged_value(l, ". background ="), flat, 1.0);
  EXPECT_NEAR(logged_value(l, ". Int. - BG  ="), peak_height, 1.0);
  // The two headings of the result window in red and green.
  EXPECT_NE(l.find(" colour 255 \"=> CENTROID:\""), std::string::npos) << l;
  EXPECT_NE(l.find(" colour 65280 \"=> MAX. INTENSITY:\""), std::string::npos) << l;
  // The markers: the red background line across the range (10 to 90)
  // gives the mapping; the green maximum and the red centroid stand at 50,
  // the red FWHM line is 1 degree long half-way up the red centroid line.
  std::vector<std::array<int, 4>> red, green;
  for (const std::string& line : korv::test::split_lines(l)) {
    std::array<int, 4> v{};
    char colour[32] = {};
    if (std::sscanf(line.c_str(), "draw window 0 line %d,%d %d,%d colour=%31s", &v[0], &v[1], &v[2], &v[3], colour) != 5)
      continue;
    if (std::string(colour) == "255") red.push_back(v);
    if (std::string(colour) == "65280") green.push_back(v);
  }
  ASSERT_EQ(red.size(), 3u) << l;
  ASSERT_EQ(green.size(), 1u) << l;
  const double scale = (red[0][2] - red[0][0]) / 80.0, at50 = red[0][0] + 40.0 * scale;
  EXPECT_NEAR(green[0][0], at50, 1.0);
  EXPECT_NEAR(red[1][0], at50, 1.0);
  EXPECT_NEAR(red[2][2] - red[2][0], peak_fwhm * scale, 1.0);
  EXPECT_NEAR(red[2][1], 0.5 * (red[1][1] + red[1][3]), 1.0);
}

// The numbered points of the "Selected background points" window.
std::vector<std::pair<double, double>> listed_background_points(const std::string& log) {
  std::vector<std::pair<double, double>> out;
  for (const std::string& line : korv::test::split_lines(log)) {
    if (line.rfind("line @", 0) != 0) continue;
    const std::vector<std::string> w = korv::test::words(line.substr(line.find('"') + 1));
    if (w.size() == 3 && w[0] == std::to_string(out.size() + 1) && w[1].find('.') != std::string::npos)
      out.push_back({std::stod(w[1]), std::stod(w[2])});
  }
  return out;
}

// The rows (X, then the Y of each pattern) of a multicolumn file.
std::vector<std::vector<double>> multicolumn_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : korv::test::split_lines(text)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream in(line);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    if (!v.empty()) rows.push_back(v);
  }
  return rows;
}

// "Background points" by the mouse, then "Data - background" with the
// linear kind: the background is the straight line through the two
// clicked points, constant beyond them; the difference is the pattern
// minus it (the three patterns saved as a multicolumn file).  Without any
// points, "Data - background" searches for them first: on the flat 100 the
// difference is the line alone.
TEST_F(CurvidexFitting, BackgroundPointsSubtracted) {
  const auto points = write_peak_pattern(job() / "peak.xy");
  const std::string cols = (job() / "cols.xyn").string();
  // The X range widened first, so that the end points lie inside the drawn
  // axis; three patterns: OK is 11.
  const std::string save = "menu 2006\nmenu 119\nbutton 11\nfile " + cols + "\n";
  ASSERT_EQ(curvidex("menu 621\nselect 101 2\nbutton 1\nclick 256 640\nclick 768 600\ndown 3 500 400\nup 3 500 400\n"
                     "menu 622\nbutton 1\n" + save + quit,
                     "peak.xy 1"),
            0)
      << out();
  std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  const auto clicked = listed_background_points(l);
  ASSERT_EQ(clicked.size(), 2u) << l;
  const auto [x1, b1] = clicked[0];
  const auto [x2, b2] = clicked[1];
  ASSERT_LT(x1, x2);
  std::vector<std::vector<double>> rows = multicolumn_rows(read(cols));
  ASSERT_EQ(rows.size(), points.size()) << l;
  for (size_t i = 0; i < rows.size(); i += 50) {
    const double x = points[i].first;
    const double bg = x <= x1 ? b1 : x >= x2 ? b2 : b1 + (x - x1) * (b2 - b1) / (x2 - x1);
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_NEAR(rows[i][0], x, 1e-4);
    EXPECT_NEAR(rows[i][3], bg, 1e-3) << x;
    EXPECT_NEAR(rows[i][5], points[i].second - bg, 1e-3) << x;
  }
  fs::remove(cols);
  ASSERT_EQ(curvidex("menu 622\nbutton 1\n" + save + quit, "peak.xy 1"), 0) << out();
  l = log();
  EXPECT_EQ(l.find("You have to select background points before"), std::string::npos) << l;
  rows = multicolumn_rows(read(cols));
  ASSERT_EQ(rows.size(), points.size()) << l;
  for (size_t i = 0; i < rows.size(); i += 20) {
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_NEAR(rows[i][5], gaussian_line(points[i].first), 2.0) << points[i].first;
  }
}

// Background points chosen after a peak search drop the search's peaks,
// whichever way they are chosen (the threshold dialog cancelled, or the
// mouse): "Profile fitting" then starts the mouse entry instead of asking
// for a job file for the two lines found.  A subtraction alone keeps them.
TEST_F(CurvidexFitting, BackgroundPointsDropTheSearchsPeaks) {
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    const auto line = [x](double at) { return std::exp(-4.0 * std::log(2.0) * std::pow((x - at) / 0.3, 2)); };
    char b[64];
    std::snprintf(b, sizeof b, "%.4f %.3f\n", x, 100.0 + 600.0 * line(40.0) + 1000.0 * line(50.0));
    text += b;
  }
  korv::test::write_file((job() / "line.xy").string(), text);
  const struct {
    const char* what;
    const char* background;
    bool dropped;
  } cases[] = {
      {"automatic, thresholds cancelled", "menu 621\nselect 101 1\nbutton 1\nbutton 7\n", true},
      {"mouse, no point", "menu 621\nselect 101 2\nbutton 1\ndown 3 500 400\nup 3 500 400\n", true},
      {"no background points chosen", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // the search's background points used up by a subtraction first
    ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 622\nbutton 1\n" + std::string(c.background) +
                           "menu 612\n" + quit,
                       "line.xy 1"),
              0)
        << out();
    const std::string l = log();
    EXPECT_EQ(l.find("title=\"Select Profile fitting input file to edit\"") == std::string::npos, c.dropped) << l;
    EXPECT_EQ(l.find("\"Mouse: Left: select left background / Right: Valid & exit\"") != std::string::npos, c.dropped)
        << l;
  }
}

// Fit single peak on a window of two points: no fit, and a box that says why.
TEST_F(CurvidexFitting, SinglePeakOfTwoPointsIsRefusedWithItsReason) {
  korv::test::write_file((job() / "two.xy").string(), "10.0 100\n10.1 200\n");
  ASSERT_EQ(curvidex("menu 616\nanswer ok\n" + std::string(quit), "two.xy 1"), 0) << out();
  EXPECT_NE(log().find("text=\"! The window holds fewer than three points: no fit !\""), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(job() / "two_PF.new"));
}

// "Polymer crystallinity rate": two background points clicked on the flat
// 100 either side of the line; the crystalline part is the line's area
// over the points between them, 900 x 1.0645 (the Gaussian's area, height
// x FWHM x sqrt(pi / (4 ln 2))) / 0.05 = 19161 counts against 1143 points
// of 100: 19161 / (19161 + 114300) = 0.14.
TEST_F(CurvidexFitting, CrystallinityRateOfALineOverAFlatBackground) {
  write_peak_pattern(job() / "peak.xy");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex("menu 627\nclick 256 696\nclick 768 696\ndown 3 500 400\nup 3 500 400\nanswer ok\n" +
                         std::string(quit),
                     "peak.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  const auto clicked = listed_background_points(l);
  ASSERT_EQ(clicked.size(), 2u) << l;
  for (const auto& c : clicked) EXPECT_NEAR(c.second, flat, 2.0);
  EXPECT_NE(l.find("text=\" > Estimated crystallinity rate of polymer:   0.14\""), std::string::npos) << l;
  // The list of the points clicked ends with an empty line and the result.
  const std::string list = window_lines(l, "Selected background points");
  ASSERT_FALSE(list.empty()) << l;
  EXPECT_NE(l.find(list + "\"\n" + list + " > Estimated crystallinity rate of polymer:   0.14\""), std::string::npos)
      << l;
  // The run's log has the command's line, not the result.
  const std::string run = read(pvs() / "curvidex.log");
  EXPECT_NE(run.find("> Determination of the crystallinity rate of a polymer"), std::string::npos) << run;
  EXPECT_EQ(run.find("Estimated crystallinity rate"), std::string::npos) << run;
}

// An ASYM line whose values do not read is found all the same: the
// asymmetry of the file read before is listed again (and goes to the fit).
TEST_F(CurvidexFitting, AnUnreadableAsymmetryKeepsTheOneReadBefore) {
  korv::test::write_file((job() / "inst.irf").string(),
                         "Resolution of a test diffractometer\n  ASYM 0.02 0.01\n0.004 -0.002 0.003 0.01 0.02 0.0\n");
  korv::test::write_file((job() / "bad.irf").string(),
                         "Resolution of another one\nASYM abc def\n0.005 -0.001 0.002 0.01 0.02 0.0\n");
  const std::string read_file = "\nselect 101 2\nbutton 1\nbutton 20\nanswer ok\n";
  ASSERT_EQ(curvidex("menu 625\nfile " + (job() / "inst.irf").string() + read_file + "menu 625\nfile " +
                         (job() / "bad.irf").string() + read_file + quit,
                     ""),
            0)
      << out();
  const std::string l = log();
  const std::string asym = "line @1 \" ASYM     0.0200    0.0100\"";
  const size_t first = l.find(asym);
  ASSERT_NE(first, std::string::npos) << l;
  const size_t second = l.find(asym, first + 1);
  ASSERT_NE(second, std::string::npos) << l;
  EXPECT_GT(second, l.find("bad.irf")) << l;
  EXPECT_NE(l.find("line @1 \"    0.00500   -0.00100    0.00200    0.01000    0.02000    0.00000\""), std::string::npos);
}

// "Read I.R.F. file": a constant-wavelength file read as IRESO 1 (its
// asymmetry and six parameters listed, the tables of the widths laws
// H_G^2 = U tan^2(theta) + V tan(theta) + W and H_L = X tan(theta) +
// Y / cos(theta) computed from them); a width table read as IRESO 4 (the
// preselected type), whose tables pass through its rows.
TEST_F(CurvidexFitting, ResolutionFileReadAndItsTables) {
  const double u = 0.004, v = -0.002, w = 0.003, x = 0.01, y = 0.02;
  korv::test::write_file((job() / "inst.irf").string(),
                         "Resolution of a test diffractometer\n  ASYM 0.02 0.01\n0.004 -0.002 0.003 0.01 0.02 0.0\n");
  korv::test::write_file((job() / "table.irf").string(),
                         "Width table\n! 2theta HG HL\n3\n20.0 0.10 0.05\n80.0 0.15 0.06\n140.0 0.30 0.09\n");
  ASSERT_EQ(curvidex("menu 625\nfile " + (job() / "inst.irf").string() + "\nselect 101 2\nbutton 1\nbutton 20\nanswer ok\n" +
                         quit,
                     ""),
            0)
      << out();
  std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("line @1 \" ASYM     0.0200    0.0100\""), std::string::npos) << l;
  EXPECT_NE(l.find("line @1 \"    0.00400   -0.00200    0.00300    0.01000    0.02000    0.00000\""), std::string::npos);
  std::string hg = read(job() / "IRF_HG.xy"), hl = read(job() / "IRF_HL.xy");
  for (const int k : {20, 90, 140}) {
    SCOPED_TRACE(k);
    const double t = std::tan(k / 2.0 * pi / 180.0), c = std::cos(k / 2.0 * pi / 180.0);
    EXPECT_NEAR(table_value(hg, k), std::sqrt(u * t * t + v * t + w), 1e-4) << hg;
    EXPECT_NEAR(table_value(hl, k), x * t + y / c, 1e-4) << hl;
  }
  // Its range asked in "Instrumental resolution:" (5574), 10 to 150 offered.
  ASSERT_EQ(curvidex("menu 625\nfile " + (job() / "table.irf").string() + "\nbutton 1\nbutton 6\nanswer ok\n" + quit, ""),
            0)
      << out();
  l = log();
  EXPECT_NE(l.find("IRESOL:   4"), std::string::npos) << l;
  const size_t range = l.find(" id=5574 caption=\"Instrumental resolution:\"");
  ASSERT_NE(range, std::string::npos) << l;
  EXPECT_NE(l.find("label 1 \"Enter 2theta limits for IRF calculation:\"", range), std::string::npos);
  EXPECT_NE(l.find("edit 3 \"\" = \"10\"", range), std::string::npos) << l.substr(range, 800);
  EXPECT_NE(l.find("edit 5 \"\" = \"150\"", range), std::string::npos);
  hg = read(job() / "IRF_HG.xy"), hl = read(job() / "IRF_HL.xy");
  const double rows[3][3] = {{20, 0.10, 0.05}, {80, 0.15, 0.06}, {140, 0.30, 0.09}};
  for (const auto& r : rows) {
    EXPECT_NEAR(table_value(hg, int(r[0])), r[1], 1e-4) << hg;
    EXPECT_NEAR(table_value(hl, int(r[0])), r[2], 1e-4) << hl;
  }
}

// The I.R.F. command computes the U, V, W, X, Y, Z law whatever file was
// read before: after a file read as IRESO -1 its dialog carries the labels
// X, Y, Z again, not Eta0, X, Y.
TEST_F(CurvidexFitting, ResolutionCommandAfterAVoigtFile) {
  korv::test::write_file((job() / "inst.irf").string(),
                         "Resolution of a test diffractometer\n0.004 -0.002 0.003 0.5 0.001 0.0\n");
  ASSERT_EQ(curvidex("menu 625\nfile " + (job() / "inst.irf").string() + "\nselect 101 1\nbutton 1\nbutton 20\nanswer ok\n" +
                         "menu 624\nbutton 21\n" + quit,
                     ""),
            0)
      << out();
  const std::string l = log();
  const size_t command = l.rfind("<< menu 624");
  ASSERT_NE(command, std::string::npos) << l;
  const std::string after = l.substr(command);
  EXPECT_NE(after.find("\"X:\""), std::string::npos) << after.substr(0, 3000);
  EXPECT_EQ(after.find("\"Eta0:\""), std::string::npos) << after.substr(0, 3000);
}

// Sum, difference (either way, as the order dialog offers) and average of two
// patterns on the same X, by hand; the computed curve is the last pair of
// columns of the multicolumn file saved after it.
TEST_F(CurvidexFitting, SumDifferenceAndAverageOfTwoPatterns) {
  korv::test::write_file((job() / "a.xy").string(), three_points);
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n60.0 2\n90.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  const struct {
    const char* actions;
    double y[3];
  } cases[] = {{"menu 601\n", {11.0, 22.0, 34.0}},
               // the order chosen in "- Difference curve -": A (a - b), B (b - a)
               {"menu 602\nbutton 1\n", {9.0, 18.0, 26.0}},
               {"menu 602\nselect 101 2\nbutton 1\n", {-9.0, -18.0, -26.0}},
               {"menu 603\n", {5.5, 11.0, 17.0}}};
  const std::string cols = (job() / "c.xyn").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    fs::remove(cols);
    // The X range widened, so that the end points lie inside the drawn axis.
    ASSERT_EQ(curvidex(std::string(c.actions) + "menu 2006\nmenu 119\nbutton 11\nfile " + cols + "\nanswer ok\n" + quit,
                       "two.buf 1"),
              0)
        << out();
    EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
    if (std::string(c.actions).rfind("menu 602", 0) == 0) {
      EXPECT_NE(log().find("caption=\"- Difference curve -\""), std::string::npos) << log();
      EXPECT_NE(log().find("\"a.xy - b.xy\"|\"b.xy - a.xy\""), std::string::npos) << log();
    }
    const auto rows = multicolumn_rows(read(cols));
    ASSERT_EQ(rows.size(), 3u) << log();
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_EQ(rows[i].size(), 6u);
      EXPECT_NEAR(rows[i][4], 30.0 * double(i + 1), 1e-4);
      EXPECT_NEAR(rows[i][5], c.y[i], 1e-4);
    }
    if (std::string(c.actions).find("602") != std::string::npos) {
      EXPECT_NE(log().find("caption=\"- Difference curve -\" default=1 cancel=2\n"
                           "  radio 101 \"\" items \"a.xy - b.xy\"|\"b.xy - a.xy\" = 1\n"
                           "  button 1 \"OK\"\n  button 2 \"Cancel\"\n"),
                std::string::npos)
          << log();
    }
  }
  // Cancelled: nothing is computed.
  ASSERT_EQ(curvidex(std::string("menu 602\nbutton 2\n") + quit, "two.buf 1"), 0) << out();
  EXPECT_NE(log().find("caption=\"- Difference curve -\""), std::string::npos) << log();
  EXPECT_EQ(log().find("difference_curve"), std::string::npos) << log();
}

// A computed curve (a sum, an average, a derivative) becomes the list the
// point commands act on: "Cancel display" is offered at once and drops it.
TEST_F(CurvidexFitting, AComputedCurveTakesThePointCommands) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n40.0 14\n50.0 20\n60.0 24\n70.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 1\n40.0 2\n50.0 3\n60.0 2\n70.0 4\n");
  korv::test::write_file((job() / "two.buf").string(), "a.xy\nb.xy\n");
  const struct {
    const char* actions;
    const char* files;
  } cases[] = {{"menu 601\n", "two.buf 1"}, {"menu 603\n", "two.buf 1"}, {"menu 605\n", "a.xy 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(std::string(c.actions) + "menu 419\n" + quit, c.files), 0) << out();
    const std::string l = log();
    const size_t cancel = l.rfind("<< menu 419");
    ASSERT_NE(cancel, std::string::npos) << l;
    EXPECT_EQ(l.find("refused", cancel), std::string::npos) << l.substr(cancel);
    const size_t item = l.rfind("menu-item 0 419 ", cancel);
    ASSERT_NE(item, std::string::npos) << l;
    EXPECT_EQ(l.substr(item, l.find('\n', item) - item),
              "menu-item 0 419 \"Cancel display of peaks/background points\" enabled unchecked");
  }
}

// Profile fitting by the mouse starts with no background points: after
// background points picked with the mouse, "Background points" asks again
// how they are to be chosen.  No window of instructions is opened.
TEST_F(CurvidexFitting, MouseFitDropsThePickedPoints) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "a.xy");
  ASSERT_EQ(curvidex(std::string("menu 406\nclick 256 640\nclick 768 600\ndown 3 500 400\nup 3 500 400\n"
                                 "menu 612\ndown 3 500 400\nup 3 500 400\nmenu 621\nbutton 2\n") +
                         quit,
                     "a.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t fit = l.rfind("<< menu 612");
  ASSERT_NE(fit, std::string::npos) << l;
  EXPECT_EQ(l.find("\"Profile fitting:\"", fit), std::string::npos) << l.substr(fit);
  EXPECT_NE(l.find("caption=\"Select your background selection:\"", fit), std::string::npos) << l.substr(fit);
}

// The mouse fit's engine follows the kind of data of the plot: constant
// wavelength for 2theta, time of flight for times of flight and for
// energies.  The second click (the right background end) asks for the
// intensity in the one, the intensity and position in the other.
TEST_F(CurvidexFitting, MouseFitEngineFollowsTheKindOfData) {
  const std::string cgf = (job() / "kind.cgf").string();
  const struct {
    const char* kind;
    const char* status;
  } cases[] = {{"1  0", "Mouse: Left : select intensity / Right: cancel"},
               {"1  1", "Mouse: Left: select intensity and position / Right: cancel"},
               {"1  2", "Mouse: Left: select intensity and position / Right: cancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::string points;
    for (int i = 0; i <= 40; ++i) points += " " + std::to_string(10 + i) + ".0 " + std::to_string(100 + (i % 7)) + ".0\n";
    korv::test::write_file(cgf, std::string("# X SPACE:           ") + c.kind +
                                    "\n# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :    41\n"
                                    "#   DATA: X Y \n" + points + "# END OF FILE\n");
    ASSERT_EQ(curvidex("menu 112\nfile " + cgf + "\nmenu 612\nclick 200 650\nclick 800 650\n" + quit), 0) << out();
    const std::string l = log();
    const size_t second = l.rfind("<< click 800 650");
    ASSERT_NE(second, std::string::npos) << l;
    const std::string after = l.substr(second, l.find("\n<< ", second + 1) - second);
    EXPECT_NE(after.find(std::string("\"") + c.status + "\""), std::string::npos) << after.substr(0, 800);
  }
}

// Derivative, smoothing and Fourier filtering of one pattern, 10 to 50 by
// 0.5: the derivative of y = 100 + 50 sin(2 pi x / 40) is 50 (2 pi / 40)
// cos(2 pi x / 40); the smoothing (a symmetric kernel of unit sum) leaves a
// straight line as it is away from the ends; the low-pass Fourier filter
// passes the sine of a period of 80 points (within 0.5 % of its amplitude
// on the middle half, away from the ends the filter wraps round).
TEST_F(CurvidexFitting, DerivativeSmoothingAndFourierFilter) {
  const double k = 2.0 * pi / 40.0;
  const auto sine = [k](double x) { return 100.0 + 50.0 * std::sin(k * x); };
  const auto line = [](double x) { return 20.0 + 3.0 * x; };
  std::string s_text, l_text;
  for (int i = 0; i <= 80; ++i) {
    const double x = 10.0 + 0.5 * i;
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.4f\n", x, sine(x));
    s_text += b;
    std::snprintf(b, sizeof b, "%.2f %.4f\n", x, line(x));
    l_text += b;
  }
  korv::test::write_file((job() / "sine.xy").string(), s_text);
  korv::test::write_file((job() / "line.xy").string(), l_text);
  const struct {
    const char* actions;
    const char* file;
    std::function<double(double)> want;
    double tolerance;
  } cases[] = {{"menu 605\n", "sine.xy 1", [k](double x) { return 50.0 * k * std::cos(k * x); }, 0.01},
               {"menu 606\nbutton 3\n", "line.xy 1", line, 1e-3},
               {"menu 607\nset 2 10\nbutton 3\n", "sine.xy 1", sine, 0.25}};
  const std::string cols = (job() / "c.xyn").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    fs::remove(cols);
    ASSERT_EQ(curvidex(std::string(c.actions) + "menu 119\nbutton 8\nfile " + cols + "\nanswer ok\n" + quit,
                       c.file),
              0)
        << out();
    EXPECT_EQ(log().find("Command not yet implemented"), std::string::npos);
    const auto rows = multicolumn_rows(read(cols));
    ASSERT_EQ(rows.size(), 81u) << log();
    for (size_t i = 20; i <= 60; ++i) {
      ASSERT_EQ(rows[i].size(), 4u);
      EXPECT_NEAR(rows[i][3], c.want(rows[i][2]), c.tolerance) << rows[i][2];
    }
  }
}

// "Fit single peak" and the K-alpha doublets from the menu, each on a
// window zoomed onto its line (48.5 to 51.5 by 0.025): a Gaussian line
// (FWHM 0.3, area 287.4 = 900 x 0.3 x sqrt(pi / (4 ln 2))) at 2theta 50
// over 100 counts, with its K-alpha2 at half the intensity where Bragg's
// law puts it for the anode (wavelengths of International Tables C,
// 4.2.2.1), and one standard deviation of noise alternating in sign.  The
// fit reports the K-alpha1 position, the area of the line or of both, and
// a chi2 near 1.
TEST_F(CurvidexFitting, SinglePeakAndDoubletFitsFromTheMenu) {
  const struct {
    int code;
    double lambda1, lambda2;  // 0: a single line
  } cases[] = {{616, 0.0, 0.0},
               {617, 1.540562, 1.544390},
               {618, 0.709300, 0.713590},
               {619, 1.788965, 1.792850},
               {620, 1.936042, 1.939980}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const double area = 900.0 * 0.3 * std::sqrt(pi / (4.0 * std::log(2.0))) * (c.lambda1 > 0 ? 1.5 : 1.0);
    const double second =
        c.lambda1 > 0 ? 2.0 * std::asin(c.lambda2 / c.lambda1 * std::sin(25.0 * pi / 180.0)) * 180.0 / pi : 0.0;
    std::string text;
    for (int i = 0; i <= 120; ++i) {
      const double x = 48.5 + 0.025 * i;
      const auto line = [x](double at) { return std::exp(-4.0 * std::log(2.0) * std::pow((x - at) / 0.3, 2)); };
      double y = 100.0 + 900.0 * line(50.0) + (c.lambda1 > 0 ? 450.0 * line(second) : 0.0);
      y += (i % 2 == 0 ? 1.0 : -1.0) * std::sqrt(y);
      char b[64];
      std::snprintf(b, sizeof b, "%.3f %.3f\n", x, y);
      text += b;
    }
    korv::test::write_file((job() / "line.xy").string(), text);
    fs::remove(job() / "line_PF.REF");  // the fit appends its block to the file
    ASSERT_EQ(curvidex("menu " + std::to_string(c.code) + "\nanswer ok\nanswer no\n" + quit, "line.xy 1"), 0) << out();
    const std::string l = log();
    EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
    EXPECT_EQ(l.find("Single-peak fit"), std::string::npos) << l;  // no box of its own
    const auto peaks = ref_peaks(read(job() / "line_PF.REF"));
    ASSERT_EQ(peaks.size(), 1u) << read(job() / "line_PF.REF");
    EXPECT_NEAR(peaks[0].first, 50.0, 2e-3);
    EXPECT_NEAR(peaks[0].second, area, 0.01 * area);
    EXPECT_NEAR(reported_chi2(l), 1.0, 0.2);
  }
}

// The chi2 of the result window's agreement line (NaN when none).
double reported_chi2(const std::string& log) {
  const size_t head = log.find("Rexp(%)       Chi2");
  if (head == std::string::npos) return std::nan("");
  std::istringstream in(log.substr(log.find('"', log.find("line @", head + 10)) + 1));
  double rp = 0.0, rwp = 0.0, rexp = 0.0, chi2 = std::nan("");
  in >> rp >> rwp >> rexp >> chi2;
  return chi2;
}

// A Gaussian line of FWHM 0.3 at 50, 900 high over 100 counts, from 40 to
// 60 by 0.02, with one standard deviation of noise alternating in sign
// (and with second, a line 600 high at 47).
void write_gaussian_line(const fs::path& file, bool second = false) {
  std::string text;
  const auto line = [](double x, double at) { return std::exp(-4.0 * std::log(2.0) * std::pow((x - at) / 0.3, 2)); };
  for (int i = 0; i <= 1000; ++i) {
    const double x = 40.0 + 0.02 * i;
    double y = 100.0 + 900.0 * line(x, 50.0) + (second ? 600.0 * line(x, 47.0) : 0.0);
    y += (i % 2 == 0 ? 1.0 : -1.0) * std::sqrt(y);
    char b[64];
    std::snprintf(b, sizeof b, "%.3f %.3f\n", x, y);
    text += b;
  }
  korv::test::write_file(file.string(), text);
}

std::string boxes_of(const std::string& l) {
  std::string b;
  for (const std::string& line : korv::test::split_lines(l))
    if (line.rfind("box", 0) == 0 || line.rfind("<<", 0) == 0) b += line + "\n";
  return b;
}

// "Fit single peak" runs a whole job on the window: the fit's files beside
// the data (the line at 50 in line_PF.REF), the least squares' and result
// windows, and nothing on the standard output.
TEST_F(CurvidexFitting, SinglePeakFitIsAWholeJob) {
  write_gaussian_line(job() / "line.xy");
  // One more cycle asked, then no more.
  ASSERT_EQ(curvidex("menu 616\nanswer ok\nanswer no\nanswer ok\n" + std::string(quit), "line.xy 1"), 0) << out();
  const std::string l = log();
  EXPECT_EQ(out().find("Cycle No."), std::string::npos) << out();
  EXPECT_FALSE(window_lines(l, "L.S. refinement of CWL data:").empty()) << l;
  EXPECT_FALSE(window_lines(l, "Constant wavelength data profile refinement:").empty()) << l;
  for (const char* f : {"line_PF.OUT", "line_PF.PLV", "line_PF.new", "line_PF.REF"})
    EXPECT_TRUE(fs::exists(job() / f)) << f;
  const std::vector<double> r = ref_row(read(job() / "line_PF.REF"));
  ASSERT_GE(r.size(), 2u) << read(job() / "line_PF.REF");
  EXPECT_NEAR(r[0], 50.0, 3.0 * r[1] + 1e-3);
  // The fit's plot: the pattern back in its slot with its 1001 points, the
  // calculated and difference curves over the window's points, one marker.
  const std::vector<int> counts = last_plot_counts();
  ASSERT_GE(counts.size(), 4u) << read(pvs() / "last.cgf") << boxes_of(l);
  EXPECT_EQ(counts[0], 1001);
  EXPECT_GE(counts[1], 990);
  EXPECT_LE(counts[1], 1001);
  EXPECT_EQ(counts[2], counts[1]);
  EXPECT_EQ(counts[3], 1);
  // The calculated curve's file: one row a point of the window, the line
  // at 50 reproduced within a tenth of its 900 counts.
  const std::vector<std::string> cal = korv::test::split_lines(read(job() / "cvx_fit.cal"));
  double at50 = 0.0;
  int rows = 0;
  for (const std::string& line : cal) {
    const std::vector<std::string> w = korv::test::words(line);
    if (w.size() != 2 || line[0] == '!') continue;
    ++rows;
    if (std::fabs(std::stod(w[0]) - 50.0) < 1e-3) at50 = std::stod(w[1]);
  }
  EXPECT_EQ(rows, counts[1]);
  EXPECT_NEAR(at50, 1000.0, 90.0);
}


// Gaussians at 40 and 50 (FWHM 0.3, 600 and 1000 high) over 100 counts
// from 20 to 70 by 0.02, half the counting error alternating in sign: the
// automatic search finds the two lines.
void write_two_lines(const fs::path& file) {
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    const auto line = [x](double at) { return std::exp(-4.0 * std::log(2.0) * std::pow((x - at) / 0.3, 2)); };
    double y = 100.0 + 600.0 * line(40.0) + 1000.0 * line(50.0);
    y += (i % 2 == 0 ? 0.5 : -0.5) * std::sqrt(y);  // half the counting error, alternating
    char b[64];
    std::snprintf(b, sizeof b, "%.4f %.3f\n", x, y);
    text += b;
  }
  korv::test::write_file(file.string(), text);
}

// "Polymer crystallinity rate" after a search: the search's peaks are no
// longer the next fit's, so "Profile fitting" then starts the mouse entry
// rather than asking for a job file for the two lines found.
TEST_F(CurvidexFitting, CrystallinityRateDropsTheSearchedPeaks) {
  write_two_lines(job() / "line.xy");
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 627\nclick 256 690\nclick 768 690\ndown 3 500 400\n"
                     "up 3 500 400\nanswer ok\nmenu 612\n" +
                         std::string(quit),
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t fit = l.rfind("<< menu 612");
  ASSERT_NE(fit, std::string::npos) << l;
  EXPECT_NE(l.find("text=\"  2 peaks have been found\""), std::string::npos) << l;
  EXPECT_NE(l.find("Estimated crystallinity rate of polymer"), std::string::npos) << l;
  EXPECT_EQ(l.find("title=\"Select Profile fitting input file to edit\"", fit), std::string::npos) << l.substr(fit);
  EXPECT_NE(l.find("\"Mouse: Left: select left background / Right: Valid & exit\"", fit), std::string::npos)
      << l.substr(fit);
}

// The fit's plotted curves: the observed one ("cvx_fit.dom") in the folder
// the program runs in, the calculated, difference and marker curves
// beside the data, here in a folder of their own.
TEST_F(CurvidexFitting, FitCurveFilesWhereTheyBelong) {
  fs::create_directories(job() / "scans");
  write_gaussian_line(job() / "scans" / "line.xy");
  ASSERT_EQ(curvidex("menu 616\nanswer ok\nanswer no\n" + std::string(quit), "scans/line.xy 1"), 0) << out();
  EXPECT_TRUE(fs::exists(job() / "cvx_fit.dom"));
  EXPECT_FALSE(fs::exists(job() / "scans" / "cvx_fit.dom"));
  for (const char* curve : {"cvx_fit.cal", "obs_calc.xy", "peaks.xy"}) {
    EXPECT_TRUE(fs::exists(job() / "scans" / curve)) << curve;
    EXPECT_FALSE(fs::exists(job() / curve)) << curve;
  }
}

// The clicks of the mouse entry on that line: the frame spans 0.15 ..
// 0.85 of the 1024 x 819 client area and the X graduations 40 .. 60: the
// background ends 45 and 55 at pixels 333 and 691, the top 50 at 512, the
// half-height point 50.15 at 517; then the right button and no resolution
// file.
constexpr const char* line_clicks =
    "menu 612\nclick 333 690\nclick 691 690\nclick 512 125\nclick 517 409\ndown 3 500 400\nup 3 500 400\n"
    "answer cancel\n";

// Reset clears the peak-fit table: a mouse fit with the eta shift of its
// peak typed (0.25, not refined), then "Fit single peak", which sets the
// backgrounds and the peak's position, intensity and width but not its eta
// shift.  Without a reset the single-peak fit keeps the shift; after
// Reset and the data file opened again it starts from 0.
TEST_F(CurvidexFitting, ResetClearsThePeakFitTable) {
  write_gaussian_line(job() / "line.xy");
  const std::string reopen = "menu 127\nmenu 101\nselect 3 1\nbutton 4\nfile " + (job() / "line.xy").string() + "\n";
  const struct {
    const char* what;
    std::string between;
    double eta_shift;
  } cases[] = {{"no reset", "", 0.25}, {"reset", reopen, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nset 1019 0.25\nbutton 1\nanswer ok\n") + c.between +
                           "menu 616\nanswer ok\n" + quit,
                       "line.xy 1"),
              0)
        << out();
    // The refined job file of the single-peak fit: the peak's row after
    // its column heads (position, intensity, FWHM and eta shifts, flags).
    const std::vector<std::string> jobs = korv::test::split_lines(read(job() / "line_PF.new"));
    const auto heads = std::find_if(jobs.begin(), jobs.end(),
                                    [](const std::string& l) { return l.find("Shift-Eta") != std::string::npos; });
    ASSERT_TRUE(heads != jobs.end() && heads + 1 != jobs.end()) << read(job() / "line_PF.new");
    const std::vector<double> peak = numbers_of(*(heads + 1));
    ASSERT_EQ(peak.size(), 8u) << *(heads + 1);
    EXPECT_NEAR(peak[0], 50.0, 0.01);
    EXPECT_DOUBLE_EQ(peak[3], c.eta_shift) << *(heads + 1);
    EXPECT_EQ(peak[7], 0.0);  // not refined
  }
}

// A fit by the mouse that gives no usable result (a flat pattern of 100
// counts but one point: chi2 too small) still leaves its peaks as the
// result shown: Profile fitting then opens the parameters dialog again on
// them, not a new mouse entry.
TEST_F(CurvidexFitting, FitWithoutResultLeavesItsPeaksForTheNextFit) {
  std::string text;
  for (int i = 0; i <= 1000; ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3f %.3f\n", 40.0 + 0.02 * i, i == 500 ? 1000.0 : 100.0);
    text += b;
  }
  korv::test::write_file((job() / "flat.xy").string(), text);
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\nanswer ok\nmenu 612\nbutton 2\n") + quit,
                     "flat.xy 1"),
            0)
      << out();
  const std::string l = log();
  ASSERT_NE(boxes_of(l).find("Chi2 too small: the fit has no usable result"), std::string::npos) << boxes_of(l);
  const size_t second = l.rfind("<< menu 612");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(l.find("id=5680", second), std::string::npos) << l.substr(second, 2000);
}

// The resolution file offered after the mouse's peaks, chosen with its
// type but not read (its parameter line, or its count, is no number): the
// type chosen still rules the first dialog. Eta0 is not refined for the
// types -1 and 1, and the peak's FWHM shift is 0 unless the type is a
// width table (4).
TEST_F(CurvidexFitting, ResolutionTypeChosenRulesTheFirstDialog) {
  write_gaussian_line(job() / "line.xy");
  korv::test::write_file((job() / "bad.irf").string(), "a resolution file\nnot a number\n");
  const struct {
    const char* type;  // the IRESO dialog's choice
    int eta0_box;
    bool shift_zero;
  } cases[] = {{"select 101 1\n", 0, true}, {"select 101 2\n", 0, true}, {"", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::string clicks = line_clicks;
    clicks.replace(clicks.rfind("answer cancel\n"), 14, "file " + (job() / "bad.irf").string() + "\n" + c.type +
                                                            "button 1\nanswer ok\n");
    ASSERT_EQ(curvidex(clicks + "button 2\n" + quit, "line.xy 1"), 0) << out();
    const std::string l = log();
    const size_t dialog = l.find("id=5680 caption=");
    ASSERT_NE(dialog, std::string::npos) << l;
    const std::string d = l.substr(dialog);
    EXPECT_NE(d.find("check-box 2010 \"\" = " + std::to_string(c.eta0_box)), std::string::npos) << d.substr(0, 4000);
    EXPECT_EQ(d.find("edit 1018 \"\" = \"0\"") != std::string::npos, c.shift_zero) << d.substr(0, 4000);
  }
}

// "Profile fitting" by the mouse on a Gaussian line (FWHM 0.3 at 50 over
// 100 counts, 900 high, one standard deviation of noise alternating in
// sign): the background line's two ends, the top and a point at half
// height clicked, the right button, no resolution file, a single line
// (lambda2 0) in the parameters dialog.  The fit gives back the line's
// position, its FWHM and its area 900 x 0.3 x sqrt(pi / (4 ln 2)) =
// 287.40 within three standard deviations, chi2 near 1; the result window
// and the files beside the data; the plot holds the fit's curves.
TEST_F(CurvidexFitting, ProfileFitByTheMouse) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\n") + quit, "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("status 0 part 1 \"Mouse: Left: select left background / Right: Valid & exit\""),
            std::string::npos) << l;
  EXPECT_NE(l.find("status 0 part 1 \"Mouse: Left : select Fwhm / Right: cancel\""), std::string::npos);
  // The marks: the background line between the first two clicks, the
  // vertical line of the top, the full width mirrored about the top.
  EXPECT_NE(l.find("draw window 0 line 333,690 691,690 colour=255"), std::string::npos) << l;
  EXPECT_NE(l.find("draw window 0 line 512,690 512,125 colour=255"), std::string::npos);
  EXPECT_NE(l.find("draw window 0 line 507,409 517,409 colour=255"), std::string::npos);
  // The first dialog after the mouse: the backgrounds, Eta0, the single
  // peak's position, intensity and width shift refined, W not.
  ASSERT_NE(l.find("id=5680 caption=\"Starting parameters for CWL data profile fitting procedure\""),
            std::string::npos);
  for (const char* box : {"check-box 2002 \"\" = 1", "check-box 2003 \"\" = 1", "check-box 2010 \"\" = 1",
                          "check-box 2012 \"\" = 1", "check-box 2013 \"\" = 1", "check-box 2014 \"\" = 1",
                          "check-box 2008 \"\" = 0", "check-box 2015 \"\" = 0"})
    EXPECT_NE(l.find(box), std::string::npos) << box;
  const std::string result_window = window_lines(l, "Constant wavelength data profile refinement:");
  ASSERT_FALSE(result_window.empty());
  // The result window carries the program's icon.
  EXPECT_NE(l.find("window " + result_window.substr(6, result_window.size() - 8) + " icon \"curvidex_icon.png\"",
                   l.find("\"Constant wavelength data profile refinement:\"")),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("line @2 \"    . line_PF.new:  input file with refined parameters\""), std::string::npos);
  // The least squares' window, made before the result window: the title
  // of the pattern (none) and the cycle report.
  const std::string ls = window_lines(l, "L.S. refinement of CWL data:");
  ASSERT_FALSE(ls.empty());
  EXPECT_LT(l.find("\"L.S. refinement of CWL data:\""), l.find("\"Constant wavelength data profile refinement:\""));
  EXPECT_NE(l.find(ls + " TITLE:\""), std::string::npos);
  EXPECT_NE(l.find(ls + " => Cycle No.:    1  Chi2 ="), std::string::npos);
  // Its lines are written before the convergence box is shown.
  const size_t reached = l.find("text=\" Convergence Reached! \"");
  ASSERT_NE(reached, std::string::npos);
  EXPECT_LT(l.find(ls + " => Cycle No.:    1  Chi2 ="), reached);
  // The peak rows and the agreement factors in the result window, after its
  // column header; none in the least squares' window.
  const std::string report = window_lines(l, "Constant wavelength data profile refinement:");
  const size_t columns = l.find(report + "!   Position      Sigma     Intensity       Sigma     Shf_FWHM");
  ASSERT_NE(columns, std::string::npos) << l;
  const size_t factors = l.find(report + "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2\"");
  ASSERT_NE(factors, std::string::npos) << l;
  EXPECT_LT(columns, factors);
  EXPECT_EQ(l.find(ls + "!     Rp(%)"), std::string::npos);
  EXPECT_NE(l.find(report + "\"\n" + report + " Output files:\"", factors), std::string::npos) << l;
  const std::vector<double> r = ref_row(read(job() / "line_PF.REF"));
  ASSERT_GE(r.size(), 8u) << read(job() / "line_PF.REF");
  EXPECT_NEAR(r[0], 50.0, 3.0 * r[1] + 1e-4);
  const double area = 900.0 * 0.3 * std::sqrt(pi / (4.0 * std::log(2.0)));
  EXPECT_NEAR(r[2], area, 3.0 * r[3]);
  EXPECT_NEAR(r[4], 0.3, 3.0 * r[5]);
  EXPECT_LT(r[6], 3.0 * r[7] + 0.01);  // a Gaussian: eta near 0
  const double chi2 = reported_chi2(l);
  EXPECT_NEAR(chi2, 1.0, 0.15);
  EXPECT_TRUE(fs::exists(job() / "line_PF.new"));
  EXPECT_TRUE(fs::exists(job() / "line_PF.PLV"));
  // The plot: observed, calculated, difference over the range clicked
  // (45 .. 55 on the 0.02 grid) and the peak's marker.
  const std::vector<int> counts = last_plot_counts();
  ASSERT_GE(counts.size(), 4u) << read(pvs() / "last.cgf");
  EXPECT_NEAR(counts[0], 500, 2);
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
  EXPECT_EQ(counts[3], 1);
}

// With the log on, a constant-wavelength fit by the mouse logs its run (the
// starting model, the convergence) while its report (the refined model,
// the peak table, the agreement factors, the output files) goes to the
// result window alone.
TEST_F(CurvidexFitting, TheLogHoldsTheFitsRunNotItsReport) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\n") + quit, "line.xy 1"),
            0)
      << out();
  const std::string report = window_lines(log(), "Constant wavelength data profile refinement:");
  ASSERT_FALSE(report.empty()) << log();
  const std::string run = read(pvs() / "curvidex.log");
  const struct {
    const char* line;
    bool in_log;
  } cases[] = {
      {"\n => Parameter  U        :", true},
      {"\n => Profile fitting:  Convergence Reached !\n", true},
      {"\n => Parameter  U            :", false},
      {"\n!   Position      Sigma     Intensity       Sigma     Shf_FWHM", false},
      {"\n!     Rp(%)    Rwp(%)     Rexp(%)       Chi2", false},
      {"\n Output files:", false},
      {"\n    . line_PF.new:  input file with refined parameters", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run.find(c.line) != std::string::npos, c.in_log) << c.line << "\n" << run;
  // The report is whole in its window.
  EXPECT_NE(log().find(report + " Output files:\""), std::string::npos) << log();
}

// "Profile fitting" by the mouse on a measured line: the fluorapatite
// (002) K-alpha doublet of FAP.XRA zoomed to 25.5 .. 26.3 (the frame's
// graduations, pixels 153.6 .. 870.4), background ends clicked at 25.56
// and 26.20, the top at 25.80 and a point at half height, the anode's
// wavelengths typed.  The refined line is that of the independent fit of
// testdata/fit_fap_002.py on the same 33 points (position 25.802701,
// intensity 1115.654, FWHM 0.0771923, eta 0.54956, backgrounds 403.188
// and 209.862, chi2 11.4483; testdata SOURCES), and its position lies
// where the cell puts (002) to the pattern's zero shift.
TEST_F(CurvidexFitting, ProfileFitByTheMouseOnAFluorapatiteLine) {
  const std::string data = (job() / "FAP.XRA").string();
  const auto px = [](double x) { return std::to_string(static_cast<int>(std::lround(153.6 + 716.8 * (x - 25.5) / 0.8))); };
  ASSERT_EQ(curvidex("menu 202\nset 3 25.5\nset 6 26.3\nbutton 38\nmenu 612\nclick " + px(25.5596) + " 683\nclick " +
                         px(26.2011) + " 688\nclick " + px(25.8005) + " 451\nclick " + px(25.85) +
                         " 573\ndown 3 500 400\nup 3 500 400\nanswer cancel\nset 1003 1.540560\nset 1004 1.544390\n"
                         "button 1\nanswer ok\n" + std::string(quit),
                     shell_quoted(data) + " 11"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("line @2 \"! 2Theta(in)    2Theta(fin)    No. of Peaks      25.5600     26.2000        1\""),
            std::string::npos) << l;
  const std::vector<double> r = ref_row(read(job() / "FAP_PF.REF"));
  ASSERT_GE(r.size(), 8u) << read(job() / "FAP_PF.REF");
  EXPECT_NEAR(r[0], 25.802701, 2e-5);
  EXPECT_NEAR(r[2], 1115.654, 0.1);
  EXPECT_NEAR(r[4], 0.0771923, 2e-5);
  EXPECT_NEAR(r[6], 0.54956, 1e-3);
  EXPECT_NEAR(r[0], hexagonal_two_theta(fap_a, fap_c, 0, 0, 2, cu_ka1), 0.1);
  const auto value_after = [&l](const std::string& label) {
    const size_t at = l.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(l.substr(at + label.size()));
  };
  EXPECT_NEAR(value_after("line @2 \"           25.5600"), 403.188, 0.05);
  EXPECT_NEAR(value_after("line @2 \"           26.2000"), 209.862, 0.05);
  const double chi2 = reported_chi2(l);
  EXPECT_NEAR(chi2, 11.4483, 0.01);
}

// The mouse fit of the fluorapatite (002) line (the clicks of
// ProfileFitByTheMouseOnAFluorapatiteLine) after the commands given.
int fap_mouse_fit(CurvidexFitting& t, const std::string& before) {
  const std::string data = (t.job() / "FAP.XRA").string();
  const auto px = [](double x) { return std::to_string(static_cast<int>(std::lround(153.6 + 716.8 * (x - 25.5) / 0.8))); };
  return t.curvidex(before + "menu 202\nset 3 25.5\nset 6 26.3\nbutton 38\nmenu 612\nclick " + px(25.5596) +
                        " 683\nclick " + px(26.2011) + " 688\nclick " + px(25.8005) + " 451\nclick " + px(25.85) +
                        " 573\ndown 3 500 400\nup 3 500 400\nanswer cancel\nset 1003 1.540560\nset 1004 1.544390\n"
                        "button 1\nanswer ok\n" + std::string(quit),
                    shell_quoted(data) + " 11");
}

// A fit by the mouse titles its profile file with the plot's title: the one
// typed in "Enter plot legend:", or none, not the data file's name.
TEST_F(CurvidexFitting, MouseFitProfileFileTitledWithThePlotTitle) {
  const struct {
    const char* before;
    const char* line1;
  } cases[] = {{"menu 805\nset 6 apatite at 300 K\nbutton 7\n", " => TITLE: apatite at 300 K"}, {"", " => TITLE: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    ASSERT_EQ(fap_mouse_fit(*this, c.before), 0) << out();
    const std::string plv = read(job() / "FAP_PF.PLV");
    ASSERT_FALSE(plv.empty());
    EXPECT_EQ(plv.substr(0, plv.find('\n')), c.line1) << plv.substr(0, 200);
  }
}

// The other fits title their profile files as the mouse's does: "Fit
// single peak" with the plot's title, typed or none, and a job of a job
// file with the job's title, a blank one too; never with the data file's
// name.
TEST_F(CurvidexFitting, SinglePeakAndJobFileProfilesTitled) {
  write_gaussian_line(job() / "line.xy");
  const std::string pik = (job() / "line.pik").string();
  const std::string job_rest = "  48.50 51.50 2 1 30 0 10 1 0 0 50 0 0.0 0\n  1.540560 1.540560\n"
                               "  0 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.05 1\n 0 0\n 0.5 1\n 0 0\n"
                               "  48.50 100 1\n  51.50 100 1\n  49.90 300 0 0  1 1 0 0\n";
  const struct {
    const char* what;
    std::string pik_text;  // "" for the single-peak fit
    std::string script;
    const char* line1;
  } cases[] = {
      {"single peak, a title typed", "", "menu 805\nset 6 a line at 50\nbutton 7\nmenu 616\nanswer ok\nanswer no\n",
       " => TITLE: a line at 50"},
      {"single peak, no title", "", "menu 616\nanswer ok\nanswer no\n", " => TITLE: "},
      {"a job without a title", "\n" + job_rest,
       "menu 614\nfile " + pik + "\nfile " + (job() / "line.xy").string() + "\nanswer ok\n", " => TITLE: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(job() / "line_PF.PLV");
    if (!c.pik_text.empty()) korv::test::write_file(pik, c.pik_text);
    ASSERT_EQ(curvidex(c.script + quit, "line.xy 1"), 0) << out();
    const std::string plv = read(job() / "line_PF.PLV");
    ASSERT_FALSE(plv.empty()) << log();
    EXPECT_EQ(plv.substr(0, plv.find('\n')), c.line1) << plv.substr(0, 200);
  }
}

// A fit while a result is shown, by "Fit single peak" or by a job file,
// starts its report with an empty line, the rule of 120 dashes, the data
// file and an empty line; the first fit's report starts with the empty
// line and the data file alone.
TEST_F(CurvidexFitting, FitAfterAResultShownSetsItsReportApart) {
  write_gaussian_line(job() / "line.xy");
  const std::string pik = (job() / "line.pik").string(), data = (job() / "line.xy").string();
  korv::test::write_file(pik, "line\n  48.50 51.50 2 1 30 0 10 1 0 0 50 0 0.0 0\n  1.540560 1.540560\n"
                              "  0 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.05 1\n 0 0\n 0.5 1\n 0 0\n"
                              "  48.50 100 1\n  51.50 100 1\n  49.90 300 0 0  1 1 0 0\n");
  const struct {
    const char* what;
    std::string second;  // the fit made while the first one's result is shown
    std::string data_line;
  } cases[] = {{"single peak", "menu 616\nanswer ok\n", "line.xy"},
               {"job file", "menu 614\nfile " + pik + "\nfile " + data + "\nanswer ok\n", data}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(curvidex("menu 616\nanswer ok\n" + c.second + quit, "line.xy 1"), 0) << out();
    const std::string l = log();
    static const std::regex child(R"re(open child (\d+) "Constant wavelength data profile refinement:")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(l, m, child)) << l;
    const std::string w = "line @" + m[1].str() + " \"";
    const auto data_line = [&w](const std::string& name) { return w + " Data file            : " + name + "\"\n"; };
    const std::string first = w + "\"\n" + data_line("line.xy");
    const std::string set_apart = w + "\"\n" + w + std::string(120, '-') + "\"\n" + data_line(c.data_line) + w + "\"\n" +
                                  w + "\"\n" + data_line(c.data_line);
    const size_t second = l.find(c.second.substr(0, 9).insert(0, "<< "), l.find("<< menu 616") + 3);
    ASSERT_NE(second, std::string::npos) << l;
    EXPECT_NE(l.substr(0, second).find(first), std::string::npos) << l.substr(0, second);
    EXPECT_EQ(l.substr(0, second).find(std::string(120, '-')), std::string::npos);
    EXPECT_NE(l.find(set_apart, second), std::string::npos) << l.substr(second);
  }
}

// The listing, the log and the least squares' window of a fit started on
// the plot are titled with the pattern's title (the bundled LaMnO3 file's
// title line), a job file's jobs with the data file's name.
TEST_F(CurvidexFitting, FitsTitledWithThePatternsTitle) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "LaMnO3_50k.xy", job() / "LaMnO3_50k.xy");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex("menu 202\nset 3 39.65\nset 6 40.65\nbutton 38\nmenu 616\nanswer ok\nanswer no\n" +
                         std::string(quit),
                     "LaMnO3_50k.xy 1"),
            0)
      << out();
  const std::string l = log(), out_file = read(job() / "LaMnO3_50k_PF.OUT");
  const std::string ls = window_lines(l, "L.S. refinement of CWL data:");
  ASSERT_FALSE(ls.empty()) << l;
  const std::string title = "! LaMnO3 at 50 K, neutron powder pattern (1.5403 A)";
  EXPECT_NE(l.find(ls + " TITLE: " + title + "\""), std::string::npos) << l;
  EXPECT_NE(out_file.find("\n => TITLE: " + title + "\n"), std::string::npos) << out_file.substr(0, 800);
  EXPECT_NE(read(pvs() / "curvidex.log").find(" => TITLE: " + title), std::string::npos);
}

// "Profile fitting" by the mouse on time-of-flight data: the NAC (400)
// reflection (all 193 points between the background ends clicked, its
// top clicked once), the resolution file of the bank's 1.066 A frame
// (d-to-TOF 22600.248, alpha 0.132504624 / d, beta 0.111601941 +
// 0.002727321 / d^4, a start variance of 11000), the Gaussian variance
// refined.  The fit is that of the independent back-to-back exponential
// fit quoted for TimeOfFlightJobFileFit (T0 = 57885.1 +- 1.9, sigma^2 =
// 15493 +- 442), alpha and beta now taken at the middle of the range;
// d = T0 / 22600.248.
// The clicks of the mouse entry are not logged one by one: the log has the
// fit's lines only.
TEST_F(CurvidexFitting, MouseClicksOfTheFitAreNotLogged) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(tof_mouse_fit(), 0) << out();
  const std::string run = read(pvs() / "curvidex.log");
  ASSERT_NE(run.find("> Quit Curvidex"), std::string::npos) << run;
  EXPECT_EQ(run.find(". click "), std::string::npos) << run;
}

TEST_F(CurvidexFitting, TimeOfFlightProfileFitByTheMouse) {
  ASSERT_EQ(tof_mouse_fit(), 0) << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_NE(l.find("id=5681 caption=\"Starting parameters for TOF data profile fitting procedure\""),
            std::string::npos) << l;
  EXPECT_NE(l.find("status 0 part 1 \"Mouse: Left: select intensity and position / Right: cancel\""),
            std::string::npos);
  EXPECT_NE(l.find("open child 2 \"Time of flight data profile refinement: \""), std::string::npos);
  EXPECT_NE(l.find("line @2 \"! TOF(init)    TOF(fin)    No. of Peaks   56009.6602  60479.7656        1\""),
            std::string::npos);
  // The peak table's first line: position, d, intensity, variance, ...
  const size_t head = l.find("line @2 \"!    TOF-Bragg          d(A)");
  ASSERT_NE(head, std::string::npos) << l;
  const size_t row = l.find("line @2 \"", l.find('\n', head));
  ASSERT_NE(row, std::string::npos);
  std::istringstream in(l.substr(row + 9));
  double t0 = 0.0, d = 0.0, intensity = 0.0, variance = 0.0;
  in >> t0 >> d >> intensity >> variance;
  EXPECT_NEAR(t0, 57885.1, 1.9);
  EXPECT_NEAR(variance, 15493.0, 442.0);
  EXPECT_NEAR(d, t0 / 22600.248, 1e-4);
  EXPECT_TRUE(fs::exists(job() / "nac_400_PF.new"));
  EXPECT_TRUE(fs::exists(job() / "nac_400_TOF.prf"));
  const std::vector<int> counts = last_plot_counts();
  ASSERT_GE(counts.size(), 4u) << read(pvs() / "last.cgf");
  EXPECT_EQ(counts[0], 193);
  EXPECT_EQ(counts[3], 1);
}

// "Load IRF file" in the time-of-flight parameters dialog: the file chosen
// gives the model its d-to-TOF constant and its Gaussian variance (the
// last SIGMA line), which the dialog then shows.
TEST_F(CurvidexFitting, TimeOfFlightDialogTakesTheResolutionFileLoaded) {
  fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "nac_400.xye", job() / "nac_400.xye");
  korv::test::write_file((job() / "nac.irf").string(),
                         "POWGEN bank, 1.066 A frame\nD2TOF  22600.248\nSIGMA  0.0 0.0 11000.0\nGAMMA  0.0 0.0 0.0\n"
                         "ALFBE  0.0 0.111601941 0.132504624 0.002727321\nEND\n");
  korv::test::write_file((job() / "other.irf").string(),
                         "another frame\nD2TOF  22500.5\nSIGMA  3.5 7.25 9000.0\nEND\n");
  ASSERT_EQ(curvidex("menu 612\nclick 154 677\nclick 799 667\nclick 419 164\ndown 3 500 400\nup 3 500 400\nfile " +
                         (job() / "nac.irf").string() + "\nbutton 3\nfile " + (job() / "other.irf").string() +
                         "\nbutton 1\nbutton 2\n" + std::string(quit),
                     "nac_400.xye 1"),
            0)
      << out();
  const std::string l = log();
  const size_t first = l.find("id=5681 caption=");
  ASSERT_NE(first, std::string::npos) << l;
  const size_t second = l.find("id=5681 caption=", first + 1);
  ASSERT_NE(second, std::string::npos) << l;
  const std::string before = l.substr(first, second - first), after = l.substr(second);
  EXPECT_NE(before.find("\"22600.248"), std::string::npos) << before;
  EXPECT_NE(after.find("\"22500.5"), std::string::npos) << after;
  EXPECT_NE(after.find("\"9000"), std::string::npos) << after;
  EXPECT_NE(after.find("\"7.25"), std::string::npos) << after;
}

// "Profile fitting" after an automatic peak search: the three silicon
// lines found go to the fit with the instrument widths of the
// diffractometer chosen (the first preset), their intensities refined.
// The peaks stand at the cell's 2theta (a = 5.43102 A, lambda 1.5406)
// and each FWHM is the preset's Caglioti width sqrt(U tan^2 theta + V
// tan theta + W) at its position (U, V, W as the report lists them).
TEST_F(CurvidexFitting, SearchedPeaksFittedWithTheDiffractometersWidths) {
  const double positions[3] = {cubic_two_theta(5.43102, 1, 1, 1, 1.5406), cubic_two_theta(5.43102, 2, 2, 0, 1.5406),
                               cubic_two_theta(5.43102, 3, 1, 1, 1.5406)};
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = 100.0;
    for (int k = 0; k < 3; ++k) y += (1000.0 - 300.0 * k) * std::exp(-4.0 * std::log(2.0) * std::pow((x - positions[k]) / 0.12, 2));
    char b[64];
    std::snprintf(b, sizeof b, "%.4f %.3f\n", x, y);
    text += b;
  }
  korv::test::write_file((job() / "si.xy").string(), text);
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 612\nbutton 14\nanswer ok\n" + std::string(quit) +
                         "answer no\n",
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  ASSERT_NE(l.find("id=5570"), std::string::npos) << l;
  const auto listed = [&l](const char* label) {
    const size_t at = l.find(label);
    return at == std::string::npos ? std::nan("") : std::stod(l.substr(at + std::string(label).size()));
  };
  const double u = listed(" => Parameter  U            :"), v = listed(" => Parameter  V            :"),
               w = listed(" => Parameter  W            :");
  ASSERT_TRUE(u > 0.0 && w > 0.0) << l;
  std::vector<std::vector<double>> rows;
  for (const std::string& line : korv::test::split_lines(read(job() / "si_PF.REF"))) {
    std::istringstream in(line);
    std::vector<double> r;
    for (double d; in >> d;) r.push_back(d);
    if (r.size() >= 8) rows.push_back(r);
  }
  ASSERT_EQ(rows.size(), 3u) << read(job() / "si_PF.REF");
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double t = std::tan(positions[k] * pi / 360.0);
    EXPECT_NEAR(rows[k][0], positions[k], 0.005);
    EXPECT_NEAR(rows[k][4], std::sqrt(u * t * t + v * t + w), 2e-6);
    EXPECT_GT(rows[k][2], 0.0);
  }
}

// "Profile fitting" again after the searched peaks were fitted: the
// search's peaks are still the ones to fit, so the fit runs at once from
// the refined values (neither the diffractometer nor the parameters
// dialog asked), its report the second in the result window, its rows
// replacing the first fit's three in "_PF.REF".
TEST_F(CurvidexFitting, SearchedPeaksFittedAgainAtOnce) {
  const double positions[3] = {cubic_two_theta(5.43102, 1, 1, 1, 1.5406), cubic_two_theta(5.43102, 2, 2, 0, 1.5406),
                               cubic_two_theta(5.43102, 3, 1, 1, 1.5406)};
  std::string text;
  for (int i = 0; i <= 2500; ++i) {
    const double x = 20.0 + 0.02 * i;
    double y = 100.0;
    for (int k = 0; k < 3; ++k) y += (1000.0 - 300.0 * k) * std::exp(-4.0 * std::log(2.0) * std::pow((x - positions[k]) / 0.12, 2));
    char b[64];
    std::snprintf(b, sizeof b, "%.4f %.3f\n", x, y);
    text += b;
  }
  korv::test::write_file((job() / "si.xy").string(), text);
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 612\nbutton 14\nanswer ok\nmenu 612\nanswer ok\n" +
                         std::string(quit) + "answer no\n",
                     "si.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t again = l.rfind("<< menu 612");
  ASSERT_NE(again, std::string::npos) << l;
  const std::string after = l.substr(again);
  EXPECT_EQ(after.find("id=5570"), std::string::npos) << after.substr(0, 3000);
  EXPECT_EQ(after.find("id=5680"), std::string::npos) << after.substr(0, 3000);
  const std::string report = window_lines(l, "Constant wavelength data profile refinement:");
  ASSERT_FALSE(report.empty()) << l;
  EXPECT_NE(after.find(report + "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2\""), std::string::npos)
      << after.substr(0, 3000);
  // The two fits' rows, each after the other: three peaks twice.
  EXPECT_EQ(ref_rows(read(job() / "si_PF.REF")).size(), 6u) << read(job() / "si_PF.REF");
}

// "Profile fitting" after a search that found only two lines (Gaussians
// at 40 and 50, FWHM 0.3, over 100 counts, alternating noise) asks for a job file instead of
// fitting the search's peaks: the job chosen fits the line at 50 to its
// position and width; the dialog cancelled drops the search's peaks, so
// the next "Profile fitting" starts the mouse entry.  The diffractometer
// is not asked either way.
TEST_F(CurvidexFitting, TwoSearchedPeaksGoToAJobFile) {
  write_two_lines(job() / "line.xy");
  const std::string pik = (job() / "line.pik").string();
  korv::test::write_file(pik, "Line at 50\n  48.50 51.50 2 1 30 0 10 1 0 0 50 0 0.0 0\n  1.540560 1.540560\n"
                              "  0 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.05 1\n 0 0\n 0.5 1\n 0 0\n"
                              "  48.50 100 1\n  51.50 100 1\n  49.90 300 0 0  1 1 0 0\n");
  const std::string search = "menu 401\nbutton 16\nanswer ok\nmenu 612\n";
  const std::string asked = "title=\"Select Profile fitting input file to edit\"";
  ASSERT_EQ(curvidex(search + "file " + pik + "\nfile " + (job() / "line.xy").string() + "\nanswer ok\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  std::string l = log();
  EXPECT_EQ(l.find("id=5570"), std::string::npos) << l;
  EXPECT_NE(l.find(asked), std::string::npos) << l;
  EXPECT_EQ(converged_boxes(l, "Curvidex message: profile fitting ").size(), 1u) << l;
  std::vector<std::string> rows;
  for (const std::string& row : korv::test::split_lines(read(job() / "line_PF.REF")))
    if (!row.empty() && row[0] != '!' && row.find("TITLE") == std::string::npos) rows.push_back(row);
  ASSERT_EQ(rows.size(), 1u) << l;
  // Position, its error, the integrated intensity, its error, the FWHM:
  // the line's area is 1000 * 0.3 * sqrt(pi / (4 ln 2)) = 319.34.
  double position = 0.0, intensity = 0.0, fwhm = 0.0, error = 0.0;
  std::istringstream(rows[0]) >> position >> error >> intensity >> error >> fwhm;
  EXPECT_NEAR(position, 50.0, 0.005) << rows[0];
  EXPECT_NEAR(intensity, 1000.0 * 0.3 * std::sqrt(pi / (4.0 * std::log(2.0))), 3.0) << rows[0];
  EXPECT_NEAR(fwhm, 0.3, 0.005) << rows[0];

  ASSERT_EQ(curvidex(search + "answer cancel\nmenu 612\n" + quit, "line.xy 1"), 0) << out();
  l = log();
  EXPECT_EQ(l.find("id=5570"), std::string::npos) << l;
  const size_t dialog = l.find(asked);
  ASSERT_NE(dialog, std::string::npos) << l;
  EXPECT_EQ(l.find(asked, dialog + 1), std::string::npos);
  EXPECT_NE(l.find("\"Mouse: Left: select left background / Right: Valid & exit\"", dialog), std::string::npos) << l;
}

// With the peaks of a search on screen (two lines), "Fit single peak"
// takes the fit's job-file way: the job file is asked ("Select Profile
// fitting input file to edit") and, chosen, its job runs on the data file
// then asked, its profile titled with the job's title; cancelled, the
// search's peaks are no longer the fit's, and "Fit single peak" again fits
// the window at once (its profile titled with the plot's title, blank).
// Either way the line at 50 (FWHM 0.3) is fitted.
TEST_F(CurvidexFitting, SinglePeakAfterASearchTakesTheJobFileWay) {
  write_two_lines(job() / "line.xy");
  const std::string pik = (job() / "line.pik").string();
  korv::test::write_file(pik, "Line at 50\n  48.50 51.50 2 1 30 0 10 1 0 0 50 0 0.0 0\n  1.540560 1.540560\n"
                              "  0 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.05 1\n 0 0\n 0.5 1\n 0 0\n"
                              "  48.50 100 1\n  51.50 100 1\n  49.90 300 0 0  1 1 0 0\n");
  const std::string search = "menu 401\nbutton 16\nanswer ok\n";
  const std::string asked = "title=\"Select Profile fitting input file to edit\"";
  const struct {
    const char* what;
    std::string actions;
    const char* title;  // of the profile shown
  } cases[] = {
      {"job file chosen",
       search + "menu 616\nfile " + pik + "\nfile " + (job() / "line.xy").string() + "\nanswer ok\n",
       " => TITLE: Line at 50"},
      {"job file cancelled", search + "menu 616\nanswer cancel\nmenu 616\nanswer ok\nanswer no\n", " => TITLE: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(job() / "line_PF.PLV");
    fs::remove(job() / "line_PF.REF");
    ASSERT_EQ(curvidex(c.actions + quit, "line.xy 1"), 0) << out();
    const std::string l = log();
    const size_t single = l.find("<< menu 616");
    ASSERT_NE(single, std::string::npos) << boxes_of(l);
    const size_t dialog = l.find(asked, single);
    EXPECT_NE(dialog, std::string::npos) << boxes_of(l.substr(single));
    if (dialog != std::string::npos) {
      EXPECT_EQ(l.find(asked, dialog + 1), std::string::npos);  // asked once
    }
    const std::vector<std::string> plv = korv::test::split_lines(read(job() / "line_PF.PLV"));
    ASSERT_FALSE(plv.empty()) << boxes_of(l.substr(single));
    EXPECT_EQ(plv[0], c.title);
    std::vector<std::string> rows;
    for (const std::string& row : korv::test::split_lines(read(job() / "line_PF.REF")))
      if (!row.empty() && row[0] != '!' && row.find("TITLE") == std::string::npos) rows.push_back(row);
    ASSERT_EQ(rows.size(), 1u) << read(job() / "line_PF.REF");
    double position = 0.0, intensity = 0.0, fwhm = 0.0, error = 0.0;
    std::istringstream(rows[0]) >> position >> error >> intensity >> error >> fwhm;
    EXPECT_NEAR(position, 50.0, 0.005) << rows[0];
    EXPECT_NEAR(fwhm, 0.3, 0.005) << rows[0];
  }
}

// A fit of one cycle a pass, continued once: the least squares' window
// holds the fit's title, then the cycle report of both passes, one after
// the other (each pass counts its cycles from 1), each written before the
// question that follows its pass.
TEST_F(CurvidexFitting, EveryPassReportedInTheLeastSquaresWindow) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nset 1020 1\nbutton 1\nanswer yes\nanswer no\n") + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const std::string ls = window_lines(l, "L.S. refinement of CWL data:");
  ASSERT_FALSE(ls.empty()) << l;
  const std::string cycle = ls + " => Cycle No.:    1  Chi2 =";
  const size_t first = l.find(cycle);
  ASSERT_NE(first, std::string::npos) << l;
  const size_t second = l.find(cycle, first + 1);
  EXPECT_NE(second, std::string::npos) << l.substr(first, 3000);
  // Each pass's report is in the window when "Continue ?" is asked.
  const size_t ask = l.find("text=\"Continue ?\"");
  ASSERT_NE(ask, std::string::npos);
  EXPECT_LT(first, ask);
  EXPECT_LT(l.find(ls + " TITLE:\""), first);
  EXPECT_GT(second, ask);
}

// A fit stopped after its cycles: the "Continue ?" question comes with the
// plot as it was (no calculated curve drawn for the fit as it stands), and
// after the answer come the fit's curves and files.
TEST_F(CurvidexFitting, TheFitIsNotDrawnBeforeContinue) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nset 1020 1\nbutton 1\nanswer no\n") + quit, "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t ask = l.find("text=\"Continue ?\"");
  ASSERT_NE(ask, std::string::npos) << l;
  const size_t drawn = l.rfind("\"     2. Ycalc\"", ask);
  EXPECT_TRUE(drawn == std::string::npos || drawn < l.find("<< button 1")) << l.substr(l.find("<< button 1"), 3000);
  EXPECT_NE(l.find("\"     2. cvx_fit.cal\"", ask), std::string::npos);
  EXPECT_EQ(ref_row(read(job() / "line_PF.REF")).size(), 15u);  // one peak row of 15 columns
}

// The bundled job file of the README with the GSAS pattern named relative
// to the folder on the command line: the store is cleared first, and the
// data file chosen, the pattern as X, Y columns, is read in the job's X,Y
// format; both doublets are fitted at the cell's 2theta to the zero shift.
TEST_F(CurvidexFitting, BundledJobFileReadsItsDataFileAnew) {
  ASSERT_EQ(bundled_jobs(), 0) << out();
  std::vector<double> positions;
  for (const std::string& row : korv::test::split_lines(read(job() / "FAP_PF.REF"))) {
    std::istringstream in(row);
    double x = 0.0;
    if (!row.empty() && row[0] != '!' && row.find("TITLE") == std::string::npos && in >> x) positions.push_back(x);
  }
  ASSERT_EQ(positions.size(), 2u) << read(job() / "FAP_PF.REF");
  EXPECT_NEAR(positions[0], hexagonal_two_theta(fap_a, fap_c, 0, 0, 2, cu_ka1), 0.1);
  EXPECT_NEAR(positions[1], hexagonal_two_theta(fap_a, fap_c, 1, 0, 2, cu_ka1), 0.1);
}

// A job file's data file is read in the format of its jobs' Inst (10: X, Y
// columns).  From a fresh start, or with another pattern shown: the GSAS
// file does not read so, the reader says it and nothing is fitted (no
// format is asked, no file of the fit written, a.xy not drawn again: the
// store was cleared before the job file was asked); the same pattern as
// X, Y columns is fitted, the doublets at their places.
TEST_F(CurvidexFitting, AJobFilesDataFileIsReadInItsJobsFormatOnly) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "curvidex" / "fap.pik", job() / "fap.pik");
  korv::test::write_file((job() / "a.xy").string(), three_points);
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  const std::string jobs = "menu 614\nfile " + (job() / "fap.pik").string() + "\nfile ";
  const char* written[] = {"FAP_PF.REF", "FAP_PF.PLV", "FAP_PF.OUT", "FAP_PF.RST", "FAP_PF.new"};
  for (const char* shown : {"", "a.xy 1"}) {
    SCOPED_TRACE(shown);
    for (const char* f : written) fs::remove(job() / f);
    ASSERT_EQ(curvidex(jobs + (job() / "FAP.XRA").string() + "\nanswer ok\n" + quit, shown), 0) << out();
    const std::string l = log();
    const size_t asked = l.find("<< file " + (job() / "FAP.XRA").string());
    ASSERT_NE(asked, std::string::npos) << l;
    const std::string after = l.substr(asked, l.rfind("<< menu 16385") - asked);
    EXPECT_NE(after.find("Error reading"), std::string::npos) << after;  // the reader's failure
    EXPECT_EQ(after.find("caption=\"      Format of the data file\""), std::string::npos) << after;
    EXPECT_EQ(after.find("Convergence Reached"), std::string::npos) << after;
    EXPECT_EQ(after.find("\"     1. a.xy\""), std::string::npos) << after;
    for (const char* f : written) EXPECT_FALSE(fs::exists(job() / f)) << f;

    ASSERT_EQ(curvidex(jobs + (job() / "FAP.xy").string() + "\nanswer ok\nanswer ok\n" + quit, shown), 0) << out();
    std::vector<double> positions;
    for (const std::string& row : korv::test::split_lines(read(job() / "FAP_PF.REF"))) {
      std::istringstream in(row);
      double x = 0.0;
      if (!row.empty() && row[0] != '!' && row.find("TITLE") == std::string::npos && in >> x) positions.push_back(x);
    }
    ASSERT_EQ(positions.size(), 2u) << log();
    EXPECT_NEAR(positions[0], hexagonal_two_theta(fap_a, fap_c, 0, 0, 2, cu_ka1), 0.1);
    EXPECT_NEAR(positions[1], hexagonal_two_theta(fap_a, fap_c, 1, 0, 2, cu_ka1), 0.1);
    // Each job's run logs the data file and the code of its files.
    const std::string logged = read(pvs() / "curvidex.log");
    EXPECT_NE(logged.find(" > fit_file_name : " + (job() / "FAP.xy").string() + "\n > file_code     : " +
                          (job() / "FAP").string() + "\n"),
              std::string::npos)
        << logged;
  }
}

// The plot of the bundled job file's last fit: its background, computed at
// every point of the profile file, is drawn as a line under the fit; no
// point of it is marked.  The only green marks (the profile's tick colour)
// are the ticks of the fitted peaks and the tick of their name in the
// list of curves.
TEST_F(CurvidexFitting, TheFitsBackgroundIsALineNotAMarkAStep) {
  ASSERT_EQ(bundled_jobs(), 0) << out();
  // The profile file of the last job: its points and its peaks.
  const std::vector<std::string> plv = korv::test::split_lines(read(job() / "FAP_PF.PLV"));
  ASSERT_GT(plv.size(), 7u);
  const int points = std::stoi(plv[4].substr(plv[4].find(':') + 1)), peaks = std::stoi(plv[5].substr(plv[5].find(':') + 1));
  ASSERT_GT(points, 40);
  ASSERT_EQ(peaks, 1);
  const std::string l = log();
  const size_t quit_at = l.rfind("<< menu 16385");
  const size_t drawn = l.rfind("draw window 0 rectangle 0,0 ", quit_at);
  ASSERT_NE(drawn, std::string::npos) << l;
  int green = 0, long_lines = 0;
  for (const std::string& op : korv::test::split_lines(l.substr(drawn, quit_at - drawn))) {
    if (op.rfind("draw window 0 line ", 0) == 0 && op.find("colour=32768") != std::string::npos) ++green;
    // the observed-minus-calculated curve, the calculated one and the background
    if (op.rfind("draw window 0 polyline n=", 0) == 0 && std::stoi(op.substr(25)) >= points) ++long_lines;
  }
  EXPECT_EQ(green, peaks + 1);
  EXPECT_EQ(long_lines, 3);
}

// A refit from "Profile fitting" with the result shown (the dialog with
// the refined values, no resolution file asked): the report follows a
// rule of 120 dashes and the data file again, the new fit's row of
// "_PF.REF" and "_PF.RST" follows the previous fit's (two rows each);
// "Reload data file" then reads the data again (its 1001 points alone in
// the plot).
TEST_F(CurvidexFitting, RefitThenReloadTheData) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks +
                         std::string("set 1004 0\nbutton 1\nanswer ok\nmenu 612\nbutton 1\nanswer ok\nmenu 613\n") +
                         quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  EXPECT_EQ(l.find("file-dialog", l.find("<< menu 612", l.find("<< button 1"))), std::string::npos);
  const size_t rule = l.find("line @2 \"" + std::string(120, '-') + "\"");
  ASSERT_NE(rule, std::string::npos) << l;
  EXPECT_NE(l.find("line @2 \" Data file            : line.xy\"", rule), std::string::npos);
  EXPECT_NE(l.find("line @2 \" Data file            : line.xy\"", l.find(" Data file ", rule) + 40), std::string::npos);
  int rows = 0;
  for (const std::string& row : korv::test::split_lines(read(job() / "line_PF.REF")))
    if (!row.empty() && row[0] != '!' && row.find("TITLE") == std::string::npos &&
        row.find_first_not_of(' ') != std::string::npos)
      ++rows;
  EXPECT_EQ(rows, 2) << read(job() / "line_PF.REF");
  const std::vector<double> r = ref_row(read(job() / "line_PF.REF"));
  ASSERT_GE(r.size(), 6u);
  EXPECT_NEAR(r[4], 0.3, 3.0 * r[5]);
  int rst = 0;
  for (const std::string& row : korv::test::split_lines(read(job() / "line_PF.RST")))
    if (!row.empty() && row[0] != '!' && row.find_first_not_of(' ') != std::string::npos) ++rst;
  EXPECT_EQ(rst, 2) << read(job() / "line_PF.RST");
  const std::vector<int> counts = last_plot_counts();
  ASSERT_GE(counts.size(), 1u);
  EXPECT_EQ(counts[0], 1001);
}

// "Reload data file" after a fit by the mouse on line.xy (range 45 .. 55)
// reads the file again with the fitted range kept as an excluded region,
// drawn in the excluded regions' colour (light grey, 0xC0C0C0): the
// pattern in three pieces, its 501 points 45 .. 55 (pixels 333 .. 691 of
// the frame 153.6 .. 870.4 over 40 .. 60) in grey between the two others.
TEST_F(CurvidexFitting, ReloadKeepsTheFittedRangeAsExcludedRegion) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\nmenu 613\n") + quit, "line.xy 1"), 0)
      << out();
  const std::string l = log();
  const size_t reload = l.find("<< menu 613");
  ASSERT_NE(reload, std::string::npos);
  const std::string grey = "colour=" + std::to_string(0xC0C0C0) + " ";
  std::string piece;
  for (const std::string& line : korv::test::split_lines(l.substr(reload)))
    if (line.rfind("draw window 0 polyline", 0) == 0 && line.find(grey) != std::string::npos) piece = line;
  ASSERT_FALSE(piece.empty()) << l.substr(reload, 4000);
  EXPECT_NE(piece.find(" n=501 bounds 332,"), std::string::npos) << piece;
  EXPECT_NE(piece.find(" 691,"), std::string::npos) << piece;
}

// Profile fitting follows the files on screen.  With line.xy alone it is
// offered; a fit by the mouse puts its four curves on screen and offers it
// again itself (a refit), but the menus recomputed over the curves (Plot in
// 2Theta space) grey it, and a pick is refused.  The result cleared (Reload
// data file, offered since the mouse entry; or Reset and the file opened
// again) brings the one file back, and Profile fitting with it.  The state
// is the last one the recording gives the item.
TEST_F(CurvidexFitting, ProfileFittingFollowsTheFilesOnScreen) {
  write_gaussian_line(job() / "line.xy");
  const std::string fit = line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\n");
  const std::string open = "menu 127\nmenu 101\nselect 3 1\nbutton 4\nfile " + (job() / "line.xy").string() + "\n";
  const struct {
    const char* what;
    std::string script;
    bool offered;
  } cases[] = {
      {"no fit", "", true},
      {"a fit shown", fit, true},
      {"a fit shown, the menus recomputed", fit + "menu 502\n", false},
      {"the result cleared by Reload data file", fit + "menu 613\n", true},
      {"the menus recomputed, then Reset and the file opened", fit + "menu 502\n" + open, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string probe = c.offered ? "" : "expect-refused\nmenu 612\n";
    ASSERT_EQ(curvidex(c.script + probe + quit, "line.xy 1"), 0) << out();
    const std::string l = log();
    const size_t end = c.offered ? l.rfind("<< menu 16385") : l.rfind("<< menu 612");
    ASSERT_NE(end, std::string::npos) << l;
    const size_t last = l.rfind("menu-item 0 612 \"&Profile fitting\" ", end);
    ASSERT_NE(last, std::string::npos) << l.substr(0, 3000);
    const std::string state = l.substr(last, l.find('\n', last) - last);
    EXPECT_NE(state.find(c.offered ? " enabled" : " disabled"), std::string::npos) << state;
    if (!c.offered) {
      EXPECT_NE(l.find("<< menu 612 (refused: menu item 612 \"&Profile fitting\" disabled) expected", end),
                std::string::npos)
          << l.substr(end, 300);
    }
    if (c.script.find("button 1") != std::string::npos) {
      EXPECT_EQ(ref_rows(read(job() / "line_PF.REF")).size(), 1u);
      // No session saved (Save as .Cvx file) while the peaks are entered.
      const size_t entry = l.find("<< menu 612"), saved = l.find("menu-item 0 125 ", entry);
      ASSERT_NE(saved, std::string::npos) << l.substr(entry, 2000);
      EXPECT_LT(saved, l.find("<< click", entry));
      EXPECT_NE(l.substr(saved, l.find('\n', saved) - saved).find(" disabled"), std::string::npos);
    }
    fs::remove(job() / "line_PF.REF");
  }
}

// A job file's fit while the mouse fit's result is shown records no fitted
// range, and its reset drops the mouse fit's: the reload after both draws
// no excluded region (nothing in grey, the plot file listing none), neither
// the mouse fit's 45 .. 55 nor the job's 46 .. 48.
TEST_F(CurvidexFitting, JobFileFitOverAResultShownRecordsNoRange) {
  write_gaussian_line(job() / "line.xy");
  const std::string pik = (job() / "bkg.pik").string();
  korv::test::write_file(pik, "background only\n  46.00 48.00 2 1 30 0 10 2 0 0 50 0 0.0 0\n  1.540560 1.540560\n"
                              "  0 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.05 0\n 0 0\n 0.5 0\n 0 0\n"
                              "  46.00 100 1\n  48.00 100 1\n  47.00 1 0 0  0 0 0 0\n");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\nmenu 614\nfile ") + pik + "\nfile " +
                         (job() / "line.xy").string() + "\nanswer ok\nmenu 613\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_EQ(ref_rows(read(job() / "line_PF.REF")).size(), 2u) << l;
  const size_t reload = l.find("<< menu 613");
  ASSERT_NE(reload, std::string::npos) << l;
  const std::string grey = "colour=" + std::to_string(0xC0C0C0) + " ";
  std::vector<std::string> pieces;
  for (const std::string& line : korv::test::split_lines(l.substr(reload)))
    if (line.rfind("draw window 0 polyline", 0) == 0 && line.find(grey) != std::string::npos) pieces.push_back(line);
  EXPECT_TRUE(pieces.empty()) << l.substr(reload, 4000);
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_EQ(cgf.find("# NUMBER OF EXCLUDED REGIONS:"), std::string::npos) << cgf.substr(0, 3000);
}

// A fit by the mouse that ends without a result (its range, typed as
// 49.991 .. 49.999 about the peak moved to 49.995, holds no point of the
// 0.02 grid) still leaves its peaks as the result: Profile fitting then
// shows the parameters dialog again, not a new mouse entry.
TEST_F(CurvidexFitting, AFitWithoutResultLeavesItsPeaksToRefit) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1001 49.991\nset 1002 49.999\nset 1016 49.995\nset 1004 0\n"
                                               "button 1\nanswer ok\nmenu 612\nbutton 2\n") +
                         quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("No data point in the fitted range"), std::string::npos) << l;
  const size_t again = l.rfind("<< menu 612");
  ASSERT_NE(again, std::string::npos) << l;
  EXPECT_NE(l.find("id=5680 caption=", again), std::string::npos) << l.substr(again, 3000);
  EXPECT_EQ(l.find("select left background", again), std::string::npos) << l.substr(again, 3000);
}

// "Add peak(s)" in the parameters dialog: back to the mouse for a second
// line (its top and half-height point), the right button, and the dialog
// again with both (the resolution file offered again first; the single
// line typed again, "Add peak(s)" reads no box): the first peak's start
// intensity is scaled by its clicked width once more (the right button
// scales every peak), the width now carried by W
// (the square of the mean clicked width) and no shift; the fit gives both
// lines' positions and areas (900 and 600 x 0.3 x sqrt(pi / (4 ln 2))).
TEST_F(CurvidexFitting, AddPeaksFromTheDialog) {
  write_gaussian_line(job() / "lines.xy", true);
  // The frame: X 40 .. 60 and Y 100 .. 1000 over 0.15 .. 0.85 of 1024 x
  // 819: the line at 47 (700 counts at its top) at pixels 405, 314, its
  // half height (400) at 410, 505.
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 4\nclick 405 314\nclick 410 505\n"
                                               "down 3 500 400\nup 3 500 400\nanswer cancel\nset 1004 0\n"
                                               "button 1\nanswer ok\n") +
                         quit,
                     "lines.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("status 0 part 1 \"Mouse: Left: select intensity / Right: Valid & cancel\""), std::string::npos)
      << l;
  const size_t first = l.find("id=5680"), second = l.find("id=5680", first + 10);
  ASSERT_NE(second, std::string::npos) << l;
  const auto edit = [&l](size_t from, int id) {
    const std::string key = "edit " + std::to_string(id) + " \"\" = \"";
    const size_t at = l.find(key, from);
    if (at == std::string::npos) return std::string();
    const size_t start = at + key.size();
    return l.substr(start, l.find('"', start) - start);
  };
  const double w = std::stod(edit(second, 1012));     // W
  const double w1 = std::stod(edit(first, 1018));     // the first clicked width
  const double i1 = std::stod(edit(first, 1017));     // peak 1's intensity, height x width
  EXPECT_NEAR(std::stod(edit(second, 1017)), i1 * w1, 0.02 * i1 * w1);
  EXPECT_EQ(edit(second, 1018), "0");                 // its width shift
  EXPECT_GT(w, 0.0);
  EXPECT_NEAR(std::sqrt(w), 0.5 * (w1 + 2.0 * std::fabs(47.15 - 47.0)), 0.03);
  std::vector<std::vector<double>> rows;
  for (const std::string& line : korv::test::split_lines(read(job() / "lines_PF.REF"))) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    if (v.size() >= 8) rows.push_back(v);
  }
  ASSERT_EQ(rows.size(), 2u) << read(job() / "lines_PF.REF");
  const double unit = 0.3 * std::sqrt(pi / (4.0 * std::log(2.0)));
  EXPECT_NEAR(rows[0][0], 50.0, 3.0 * rows[0][1] + 1e-3);
  EXPECT_NEAR(rows[1][0], 47.0, 3.0 * rows[1][1] + 1e-3);
  EXPECT_NEAR(rows[0][2], 900.0 * unit, 3.0 * rows[0][3] + 1.0);
  EXPECT_NEAR(rows[1][2], 600.0 * unit, 3.0 * rows[1][3] + 1.0);
}

// "Create .IRF file" in the parameters dialog: beside "_PF.REF" the fit
// writes the resolution table "_PF.IRF" (its two header lines, then per
// peak 2theta, HG, HL, S_L, D_L) and "_PF.RST" (headed with the data file
// and the wavelengths, a row with d by Bragg's law).  The line is a
// Gaussian: its Thompson-Cox-Hastings split gives HG the whole FWHM and
// HL nothing.
TEST_F(CurvidexFitting, ResolutionTableOfTheFittedLine) {
  write_gaussian_line(job() / "line.xy");
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nselect 4001 2\nbutton 1\nanswer ok\nanswer ok\n") + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find(" \"    . line_PF.IRF:  instrumental resolution file\""), std::string::npos) << l;
  // The box after the result window.
  const size_t listed = l.find(" \"    . line_PF.IRF:  instrumental resolution file\"");
  EXPECT_NE(l.find("_PF.IRF FILE has been created\"", listed), std::string::npos) << l;
  // The log names the data file of the table; the box is not logged.
  const std::string run = read(pvs() / "curvidex.log");
  EXPECT_NE(run.find(" Create IRF file  :\n  > fit_file_name : line.xy\n"),
            std::string::npos)
      << run;
  EXPECT_EQ(run.find("FILE has been created"), std::string::npos) << run;
  const std::vector<double> r = ref_row(read(job() / "line_PF.REF"));
  ASSERT_GE(r.size(), 6u);
  const std::vector<std::string> irf = korv::test::split_lines(read(job() / "line_PF.IRF"));
  ASSERT_EQ(irf.size(), 3u) << read(job() / "line_PF.IRF");
  EXPECT_EQ(irf[0], "! Resolution function (IRESO=8) : 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L");
  EXPECT_EQ(irf[1], "       1      ! <<== include number of points in the following list");
  std::istringstream row(irf[2]);
  double at = 0.0, hg = 0.0, hl = 0.0;
  row >> at >> hg >> hl;
  EXPECT_NEAR(at, r[0], 1e-6);
  EXPECT_NEAR(hg, r[4], 2e-3);
  EXPECT_LT(hl, 0.01);
  const std::vector<std::string> rst = korv::test::split_lines(read(job() / "line_PF.RST"));
  ASSERT_EQ(rst.size(), 7u) << read(job() / "line_PF.RST");
  EXPECT_EQ(rst[0], "! Curvidex profile fitting results:");
  EXPECT_EQ(rst[1], "!   data file: line.xy");
  EXPECT_EQ(rst[2], "!    wave (A):      1.54060     0.00000     0.50000");  // lambda2 typed as 0
  std::istringstream d_row(rst[6]);
  double two_theta = 0.0, sigma = 0.0, d = 0.0;
  d_row >> two_theta >> sigma >> d;
  EXPECT_NEAR(d, 1.540598 / (2.0 * std::sin(two_theta * pi / 360.0)), 1e-5);
}

// A single-peak fit asks for no extra output file and leaves none asked:
// after a mouse fit with "Create .IRF file", Fit single peak on the line,
// on the data read again, then Profile fitting's dialog offers no extra
// file again (its first choice); the single-peak fit writes no "_PF.IRF"
// row of its own.
TEST_F(CurvidexFitting, SinglePeakFitClearsTheExtraOutputs) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nselect 4001 2\nbutton 1\nanswer ok\nanswer ok\nmenu 613\n"
                                               "menu 616\nanswer ok\nmenu 612\nbutton 2\n") +
                         quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t single = l.find("<< menu 616");
  ASSERT_NE(single, std::string::npos) << l;
  const size_t dialog = l.find("id=5680", l.find("<< menu 612", single));
  ASSERT_NE(dialog, std::string::npos) << l.substr(single);
  const auto radio = [&l](size_t from) {
    const size_t at = l.find("4001", from);
    return at == std::string::npos ? std::string() : l.substr(at, l.find('\n', at) - at);
  };
  EXPECT_NE(radio(dialog).find("\"Create .IPC file\" = 1 at "), std::string::npos) << radio(dialog);
  EXPECT_EQ(korv::test::split_lines(read(job() / "line_PF.IRF")).size(), 3u) << read(job() / "line_PF.IRF");
}

// A box of the parameters dialog that does not hold a number: OK brings
// the dialog back after a message naming it, nothing is applied and no
// fit runs; Cancel then ends the mode with no output file.
TEST_F(CurvidexFitting, AnUnreadBoxBringsTheDialogBack) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1016 fifty\nbutton 1\nanswer ok\nbutton 2\n") + quit, "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t box = l.find("! Box 16 does not hold a number: ");
  ASSERT_NE(box, std::string::npos) << l;
  EXPECT_NE(l.find("fifty", box), std::string::npos);
  const size_t first = l.find("id=5680");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(l.find("id=5680", first + 10), std::string::npos);
  EXPECT_FALSE(fs::exists(job() / "line_PF.REF"));
  EXPECT_EQ(l.find("Constant wavelength data profile refinement:"), std::string::npos);
}

// "Create .IPC file" with a resolution file read for the fit (IRESO 1, a
// Gaussian instrument of HG = 0.1 at every angle: U = V = 0, W = 0.01):
// the intrinsic components follow the agreement factors in the window and
// go to "_PF.IPC" (its IRESO line in the window only).  The fitted line
// is Gaussian, so the sample's Gaussian width is the quadrature
// difference sqrt(HGo^2 - 0.1^2), the Lorentzian parts nil; d* = 2 sin
// theta / lambda, the apparent size 1000 / beta* (Scherrer).
TEST_F(CurvidexFitting, IntrinsicComponentsOfTheFittedLine) {
  write_gaussian_line(job() / "line.xy");
  korv::test::write_file((job() / "inst.irf").string(), "Test diffractometer\n0.0 0.0 0.01 0.0 0.0 0.0\n");
  // The resolution file chosen as IRESO 1 when offered; it clears the
  // width shift, typed again with its box and Eta0's ticked.
  ASSERT_EQ(curvidex("menu 612\nclick 333 690\nclick 691 690\nclick 512 125\nclick 517 409\ndown 3 500 400\n"
                     "up 3 500 400\nfile " + (job() / "inst.irf").string() +
                         "\nselect 101 2\nbutton 1\nset 1004 0\nset 1018 0.28\ncheck 2014 1\ncheck 2010 1\n"
                         "select 4001 3\nbutton 1\nanswer ok\nanswer ok\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("_PF.IPC FILE has been created\""), std::string::npos) << l;
  const std::string result = window_lines(l, "Constant wavelength data profile refinement:");
  ASSERT_FALSE(result.empty());
  EXPECT_NE(l.find(result + "!  IRESO = 1\""), std::string::npos);
  EXPECT_NE(l.find(result + "    . line_PF.IPC:  intrinsic profile components\""), std::string::npos);
  const std::string ipc = read(job() / "line_PF.IPC");
  EXPECT_EQ(ipc.find("IRESO ="), std::string::npos);
  EXPECT_NE(ipc.find("!  with: U =  0.0000;  V =  0.0000;  W =  0.0100"), std::string::npos) << ipc;
  // The head's lines as the window shows them, without trailing blanks.
  EXPECT_EQ(ipc.rfind("!\n! => Data file name: ", 0), 0u) << ipc;
  EXPECT_NE(ipc.find("\n!  Instrumental resolution function is defined :\n"), std::string::npos) << ipc;
  EXPECT_NE(ipc.find("\n!  intrinsic profile components can be determined.\n"), std::string::npos);
  EXPECT_NE(ipc.find("\n!  Apparent size     = 1/beta*\n"), std::string::npos);
  for (const std::string& line : korv::test::split_lines(ipc))
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "[" << line << "]";
  std::vector<double> row;
  for (const std::string& line : korv::test::split_lines(ipc)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream in(line);
    row.clear();
    for (double d; in >> d;) row.push_back(d);
  }
  ASSERT_EQ(row.size(), 19u) << ipc;
  const double two_theta = row[0], hgo = row[2], hgi = row[3], hgs = row[4], hls = row[7], beta = row[14];
  EXPECT_NEAR(two_theta, 50.0, 1e-3);
  EXPECT_NEAR(row[1], 2.0 * std::sin(two_theta * pi / 360.0) / 1.540598, 1e-4);
  EXPECT_NEAR(hgo, 0.3, 0.01);
  EXPECT_NEAR(hgi, 0.1, 1e-4);
  EXPECT_NEAR(hgs, std::sqrt(hgo * hgo - 0.01), 2e-4);
  EXPECT_LT(std::fabs(hls), 0.002);
  EXPECT_NEAR(row[17], 1000.0 / beta, 0.1);
}

// "Create .IPC file" with a resolution file read holds for the jobs of a
// job file too: after the mouse fit that asked for it, a job fitting the
// same line gives its intrinsic components in the result window and the
// file "_PF.IPC" (one more row for the line at 50), and the output list
// names that file.
TEST_F(CurvidexFitting, IntrinsicComponentsOfAJobFilesFit) {
  write_gaussian_line(job() / "line.xy");
  korv::test::write_file((job() / "inst.irf").string(), "Test diffractometer\n0.0 0.0 0.01 0.0 0.0 0.0\n");
  korv::test::write_file((job() / "line.pik").string(),
                         "line\n  45.00 55.00 2 1 30 0 10 2 0 0 50 0 0.0 0\n  1.540598 1.540598\n  0 0\n 0 0\n"
                         " 0 0\n 0 0\n 0 0\n 0.09 1\n 0 0\n 0.01 1\n 0 0\n  45.00 100 1\n  55.00 100 1\n"
                         "  50.00 270 0 0  1 1 0 0\n");
  ASSERT_EQ(curvidex("menu 612\nclick 333 690\nclick 691 690\nclick 512 125\nclick 517 409\ndown 3 500 400\n"
                     "up 3 500 400\nfile " + (job() / "inst.irf").string() +
                         "\nselect 101 2\nbutton 1\nset 1004 0\nset 1018 0.28\ncheck 2014 1\ncheck 2010 1\n"
                         "select 4001 3\nbutton 1\nanswer ok\nanswer ok\nmenu 614\nfile " +
                         (job() / "line.pik").string() + "\nfile " + (job() / "line.xy").string() +
                         "\nanswer ok\nanswer ok\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t jobs = l.find("<< menu 614");
  ASSERT_NE(jobs, std::string::npos) << l;
  const std::string result = window_lines(l, "Constant wavelength data profile refinement:");
  ASSERT_FALSE(result.empty());
  EXPECT_NE(l.find(result + " Input parameters file: ", jobs), std::string::npos) << l.substr(jobs);
  EXPECT_NE(l.find(result + "    . line_PF.IPC:  intrinsic profile components\"", jobs), std::string::npos)
      << l.substr(jobs);
  int rows = 0;
  for (const std::string& line : korv::test::split_lines(read(job() / "line_PF.IPC")))
    if (line.rfind("   50.0000 ", 0) == 0) ++rows;  // the line's row, of either fit
  EXPECT_EQ(rows, 2) << read(job() / "line_PF.IPC");
}

// The resolution table named for the fit announces a row it does not hold
// (its read fails, the name is kept); the fit's "Create .IRF file" adds
// that row.  "Reload data file" reads it again, and with it read the next
// fit's "Create .IPC file" has its resolution (no "I.R.F. missing" box)
// and writes "_PF.IPC".
TEST_F(CurvidexFitting, ResolutionReadAgainByTheReloadServesTheNextFit) {
  write_gaussian_line(job() / "line.xy");
  korv::test::write_file((job() / "line_PF.IRF").string(), "a resolution table\n 1\n");
  std::string clicks = line_clicks;
  clicks.replace(clicks.rfind("answer cancel\n"), 14,
                 "file " + (job() / "line_PF.IRF").string() + "\nbutton 1\nanswer ok\n");
  ASSERT_EQ(curvidex(clicks + "set 1004 0\nselect 4001 2\nbutton 1\nanswer ok\nanswer ok\nmenu 613\n" +
                         clicks.substr(0, clicks.find("file ")) +
                         "set 1004 0\nselect 4001 3\nbutton 1\nanswer ok\nanswer ok\n" +
                         std::string(quit),
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t reload = l.find("<< menu 613");
  ASSERT_NE(reload, std::string::npos) << l;
  EXPECT_EQ(l.find("script line"), std::string::npos) << boxes_of(l);
  ASSERT_TRUE(fs::exists(job() / "line_PF.IRF")) << boxes_of(l);
  EXPECT_EQ(boxes_of(l.substr(reload)).find("I.R.F. missing"), std::string::npos) << boxes_of(l.substr(reload));
  EXPECT_TRUE(fs::exists(job() / "line_PF.IPC")) << boxes_of(l.substr(reload));
}

// A fit shown, then Reset and another data file read (opened over the
// fit's curves it would join them, and the fit wants one pattern):
// "Profile fitting" starts a new mouse entry (not a refit of the old model
// under the old file's name).
TEST_F(CurvidexFitting, AnotherFileStartsANewEntry) {
  write_gaussian_line(job() / "line.xy");
  write_gaussian_line(job() / "other.xy", true);
  ASSERT_EQ(curvidex(line_clicks +
                         std::string("set 1004 0\nbutton 1\nanswer ok\nmenu 127\nmenu 101\nselect 3 1\nbutton 4\nfile ") +
                         (job() / "other.xy").string() + "\nmenu 612\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  const size_t second = l.rfind("<< menu 612");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(l.find("status 0 part 1 \"Mouse: Left: select left background / Right: Valid & exit\"", second),
            std::string::npos) << l.substr(second, 2000);
  EXPECT_EQ(l.find("id=5680", second), std::string::npos);
}

// OK in the parameters dialog on data with standard deviations writes the
// compact job of what the dialog holds into the current folder: the
// clicked range 45 .. 55 and line (its top at 50, its half-height point
// at 50.15: a width shift of 2 x 0.15 with no Caglioti width), the 30
// cycles offered, a single line (lambda2 typed 0: Jobt 2), the X,Y files'
// instrument number 10; the mean FWHM is that width.
TEST_F(CurvidexFitting, ParametersDialogWritesItsJobFile) {
  write_gaussian_line(job() / "line.xy");
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\n") + quit, "line.xy 1"), 0) << out();
  const std::vector<std::string> lines = korv::test::split_lines(read(job() / "old_pelvar_CWL.pik"));
  ASSERT_EQ(lines.size(), 5u) << read(job() / "old_pelvar_CWL.pik");
  EXPECT_EQ(lines[0], "TITLE: line.xy");
  const std::vector<double> control = numbers_of(lines[1]);
  ASSERT_EQ(control.size(), 10u);
  EXPECT_NEAR(control[0], 45.0, 0.03);
  EXPECT_NEAR(control[1], 55.0, 0.03);
  EXPECT_EQ(std::vector<double>(control.begin() + 2, control.end()),
            (std::vector<double>{1, 30, 1, 1, 10, 2, 0, 0}));
  const std::vector<double> values = numbers_of(lines[2]);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[1], 0.0);  // lambda2
  const std::vector<double> peak = numbers_of(lines[4]);
  ASSERT_EQ(peak.size(), 8u);
  EXPECT_NEAR(peak[0], 50.0, 0.03);
  EXPECT_NEAR(peak[2], 0.30, 0.03);
  EXPECT_NEAR(values[6], peak[2], 1e-5);  // the mean FWHM: the shift alone
  EXPECT_EQ(std::vector<double>(peak.begin() + 4, peak.end()), (std::vector<double>{1, 1, 1, 0}));
}

// OK in the parameters dialog keeps the job only for a pattern of a raw
// data file: the X,Y line does; the same line as a calculated .spc pattern
// (X, 2theta, Y), which is no raw data, does not.
TEST_F(CurvidexFitting, ParametersDialogKeepsTheJobOfDataWithSigmas) {
  write_gaussian_line(job() / "line.xy");
  std::string spc, columns;
  for (const std::string& l : korv::test::split_lines(read(job() / "line.xy"))) {
    std::istringstream in(l);
    double x = 0.0, y = 0.0;
    if (!(in >> x >> y)) continue;
    char b[128];
    std::snprintf(b, sizeof b, "%.3f %.3f %.3f\n", x, x, y);
    spc += b;
    std::snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f\n", x, y, y, y);
    columns += b;
  }
  korv::test::write_file((job() / "line.spc").string(), spc);
  korv::test::write_file((job() / "columns.dat").string(), columns);
  const struct {
    const char* arguments;
    bool kept;
  } cases[] = {{"line.xy 1", true}, {"line.spc 16", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    fs::remove(job() / "old_pelvar_CWL.pik");
    ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\n") + quit, c.arguments), 0)
        << out();
    const std::string l = log();
    ASSERT_NE(l.find("Starting parameters for CWL data profile fitting procedure"), std::string::npos) << l;
    EXPECT_EQ(fs::exists(job() / "old_pelvar_CWL.pik"), c.kept) << l;
    if (c.kept) {
      const std::vector<std::string> lines = korv::test::split_lines(read(job() / "old_pelvar_CWL.pik"));
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[0], std::string("TITLE: ") + std::string(c.arguments).substr(0, std::string(c.arguments).find(' ')));
    }
  }
  // The fit's profile shown over the loaded raw pattern: OK in the refit's
  // dialog keeps the refit's job, its intensity the refined one.
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\n") + quit, "line.xy 1"), 0) << out();
  const std::string first = read(job() / "old_pelvar_CWL.pik");
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(curvidex(line_clicks + std::string("set 1004 0\nbutton 1\nanswer ok\nmenu 612\nbutton 1\nanswer ok\n") +
                         quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("Starting parameters for CWL data profile fitting procedure", l.find("<< menu 612", l.find("<< button 1"))),
            std::string::npos) << l;
  const std::string refit = read(job() / "old_pelvar_CWL.pik");
  EXPECT_EQ(refit.rfind("TITLE: line.xy\n", 0), 0u) << refit;
  EXPECT_NE(refit, first);
}

// The time-of-flight dialog's OK writes its job, which reads back through
// the time-of-flight job reader: the resolution file's d-to-TOF constant
// and start variance, the clicked top at 57850 (pixel 419 of the frame
// 56000 .. 61000 over 153.6 .. 870.4) between the clicked ends.
TEST_F(CurvidexFitting, TimeOfFlightDialogWritesAJobThatReadsBack) {
  ASSERT_EQ(tof_mouse_fit(), 0) << out();
  std::vector<curvidex_classic::TOF_Job> jobs;
  std::string error;
  ASSERT_TRUE(curvidex_classic::tof_read_job_file((job() / "old_pelvar_TOF.pik").string(), jobs, error))
      << error << read(job() / "old_pelvar_TOF.pik");
  ASSERT_EQ(jobs.size(), 1u);
  const curvidex_classic::TOF_Fit_Context& f = jobs[0].fit;
  EXPECT_EQ(korv::test::split_lines(read(job() / "old_pelvar_TOF.pik"))[0], "TITLE: nac_400.xye");
  EXPECT_NEAR(f.model.Dtt1, 22600.248, 1e-3);
  EXPECT_EQ(f.model.Nbac, 2);
  EXPECT_EQ(f.npeaks, 1);
  EXPECT_NEAR(f.model.bkg_pos(1), 56000.0 + 5000.0 * (154 - 153.6) / 716.8, 10.0);
  EXPECT_NEAR(f.model.bkg_pos(2), 56000.0 + 5000.0 * (799 - 153.6) / 716.8, 10.0);
  EXPECT_NEAR(f.LSQ_state.values(5), 11000.0, 1e-2);  // Sig-0
  EXPECT_EQ(f.LSQ_state.codes(5), 1);                 // ticked in the dialog
  EXPECT_NEAR(f.LSQ_state.values(9), 56000.0 + 5000.0 * (419 - 153.6) / 716.8, 10.0);
  EXPECT_EQ(jobs[0].Cont, 0);
}

// "Create .IPC file" reads the resolution file again: a width table read
// as IRESO 4, then offered again as IRESO 1 (which it is not: refused),
// no longer reads under the resolution type in force, so the fit runs
// without intrinsic components instead of splitting the widths with a
// resolution of another type.
TEST_F(CurvidexFitting, IntrinsicComponentsNeedAResolutionThatStillReads) {
  write_gaussian_line(job() / "line.xy");
  const std::string table = (job() / "table.irf").string();
  korv::test::write_file(table, "Width table\n1\n50.0 0.1 0.0\n");
  ASSERT_EQ(curvidex("menu 612\nclick 333 690\nclick 691 690\nclick 512 125\nclick 517 409\ndown 3 500 400\n"
                     "up 3 500 400\nfile " + table + "\nselect 101 5\nbutton 1\nbutton 3\nfile " + table +
                         "\nselect 101 2\nbutton 1\nanswer ok\nset 1004 0\nselect 4001 3\nbutton 1\nanswer ok\n"
                         "answer ok\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("Problem reading the " + table + " IRF file"), std::string::npos) << l;
  EXPECT_FALSE(window_lines(l, "Constant wavelength data profile refinement:").empty());
  EXPECT_FALSE(fs::exists(job() / "line_PF.IPC"));
  EXPECT_EQ(l.find("_PF.IPC:  intrinsic profile components"), std::string::npos);
}

// "Create .IPC file" after a second resolution file was chosen in the
// dialog ("Load IRF file") and did not read: the resolution is dropped in
// the box that names that file (the good file read first is not read
// again in its place), and the fit runs without intrinsic components.
TEST_F(CurvidexFitting, IntrinsicComponentsAfterAResolutionFileThatDidNotRead) {
  write_gaussian_line(job() / "line.xy");
  const std::string good = (job() / "inst.irf").string(), bad = (job() / "bad.irf").string();
  korv::test::write_file(good, "Test diffractometer\n0.0 0.0 0.01 0.0 0.0 0.0\n");
  korv::test::write_file(bad, "Broken resolution\n0.0 zero 0.01\n");
  ASSERT_EQ(curvidex("menu 612\nclick 333 690\nclick 691 690\nclick 512 125\nclick 517 409\ndown 3 500 400\n"
                     "up 3 500 400\nfile " + good + "\nselect 101 2\nbutton 1\nbutton 3\nfile " + bad +
                         "\nselect 101 2\nbutton 1\nanswer ok\nset 1004 0\nselect 4001 3\nbutton 1\nanswer ok\n"
                         "answer ok\n" + quit,
                     "line.xy 1"),
            0)
      << out();
  const std::string l = log();
  EXPECT_NE(l.find("text=\"Problem reading the " + bad + " IRF file\""), std::string::npos) << l;
  EXPECT_FALSE(window_lines(l, "Constant wavelength data profile refinement:").empty());
  EXPECT_FALSE(fs::exists(job() / "line_PF.IPC"));
}

// The time-of-flight parameters dialog with a d-to-TOF constant of 0: the
// warning, then the dialog made anew from what was read before the check
// (the range, the constant now 0.0), the left background typed after it
// not read (it shows its value of the first opening again).
TEST_F(CurvidexFitting, TimeOfFlightDialogWithoutItsConstantComesBackAsRead) {
  fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "nac_400.xye", job() / "nac_400.xye");
  korv::test::write_file((job() / "nac.irf").string(),
                         "POWGEN bank, 1.066 A frame\nD2TOF  22600.248\nSIGMA  0.0 0.0 11000.0\nGAMMA  0.0 0.0 0.0\n"
                         "ALFBE  0.0 0.111601941 0.132504624 0.002727321\nEND\n");
  ASSERT_EQ(curvidex("menu 612\nclick 154 677\nclick 799 667\nclick 419 164\ndown 3 500 400\nup 3 500 400\nfile " +
                         (job() / "nac.irf").string() + "\nset 1001 56100\nset 1003 0\nset 1004 123\nbutton 1\n"
                         "answer ok\nbutton 2\n" + std::string(quit),
                     "nac_400.xye 1"),
            0)
      << out();
  const std::string l = log();
  const size_t warned = l.find("title=\"Curvidex warning!\" text=\" d to TOF coefficient must absolutely be entered !\"");
  ASSERT_NE(warned, std::string::npos) << l;
  const auto edit = [&l](size_t from, int id) {
    const std::string key = "edit " + std::to_string(id) + " \"";
    const size_t at = l.find(key, from);
    if (at == std::string::npos) return std::string("?");
    const size_t start = l.find("= \"", at) + 3;
    return l.substr(start, l.find('"', start) - start);
  };
  const size_t first = l.rfind("caption=\"Starting parameters for TOF data profile fitting procedure\"", warned);
  const size_t again = l.find("caption=\"Starting parameters for TOF data profile fitting procedure\"", warned);
  ASSERT_NE(first, std::string::npos) << l;
  ASSERT_NE(again, std::string::npos) << l;
  EXPECT_EQ(std::stod(edit(again, 1001)), 56100.0);
  EXPECT_EQ(std::stod(edit(again, 1003)), 0.0);
  EXPECT_EQ(edit(again, 1004), edit(first, 1004));
  EXPECT_NE(edit(first, 1004), "123");
}

// A job file is read and run job by job: a job refused (101 background
// points) stops the file when it is reached.  In the second job the first
// has run: its (002) doublet fitted (2theta of the cell by Bragg's law) and
// its result window shown before the refusal; in the first job the data
// file has been asked before it.  No profile file is shown either way.
TEST_F(CurvidexFitting, AJobFileIsReadAndRunJobByJob) {
  const std::vector<std::string> bundled =
      korv::test::split_lines(korv::test::read_file((fs::path(EXAMPLES_DIR) / "curvidex" / "fap.pik").string()));
  const struct {
    int line;  // the header line given 101 background points
    size_t fitted;
  } cases[] = {{19, 1}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (const char* f : {"FAP_PF.REF", "FAP_PF.OUT", "FAP_PF.new"}) fs::remove(job() / f);
    std::vector<std::string> l = bundled;
    std::string& header = l[static_cast<size_t>(c.line - 1)];
    header.replace(header.find(" 2 1 30 "), 8, " 101 1 30 ");
    std::string t;
    for (const std::string& x : l) t += x + "\n";
    const std::string pik = (job() / "fap.pik").string();
    korv::test::write_file(pik, t);
    ASSERT_EQ(curvidex("menu 614\nfile " + pik + "\nfile " + (job() / "FAP.xy").string() + "\n" +
                           "answer ok\nanswer ok\n" + quit,
                       "FAP.XRA 11"),
              0)
        << out();
    const std::string g = log();
    const size_t refused = g.find("text=\" ! WARNING: too many background parameters ! (line " +
                                  std::to_string(c.line) + " of " + pik + ")\"");
    ASSERT_NE(refused, std::string::npos) << g.substr(g.find("<< menu 614"));
    const size_t asked = g.find("title=\"Select a data file:\"", g.find("<< menu 614"));
    EXPECT_LT(asked, refused);
    const std::vector<std::vector<double>> rows = ref_rows(read(job() / "FAP_PF.REF"));
    ASSERT_EQ(rows.size(), c.fitted) << read(job() / "FAP_PF.REF");
    if (c.fitted == 1) {
      EXPECT_NEAR(rows[0][0], hexagonal_two_theta(fap_a, fap_c, 0, 0, 2, cu_ka1), 0.1);
      const std::string window = window_lines(g, "Constant wavelength data profile refinement:");
      ASSERT_FALSE(window.empty());
      EXPECT_LT(g.find(window), refused);
    }
    EXPECT_EQ(g.find("\"FAP_PF.PLV:\"", g.find("<< menu 614")), std::string::npos);
  }
}

// Hostile values typed into the dialogs or found in the job file, and
// chosen files that are no regular file: each refused in a box naming the
// field (or the file's line) and the limit, nothing written from it, no
// stars or NaN in what is written afterwards.  The fit of the bundled job
// file follows each, on the pattern loaded at the start.
TEST_F(CurvidexFitting, HostileValuesAndFilesAreRefusedWithTheirLimit) {
  const std::string pik = (job() / "fap.pik").string();
  const std::string fit =
      "menu 614\nfile " + pik + "\nfile " + (job() / "FAP.xy").string() + "\n" + "answer ok\nanswer ok\n";
  // The bundled job file with line n (1 = the first) replaced.
  const auto job_file = [](int n, const std::string& line) {
    std::vector<std::string> l =
        korv::test::split_lines(korv::test::read_file((fs::path(EXAMPLES_DIR) / "curvidex" / "fap.pik").string()));
    l[static_cast<size_t>(n - 1)] = line;
    std::string t;
    for (const std::string& x : l) t += x + "\n";
    return t;
  };
  struct Case {
    const char* what;
    std::string pik;     // the job file ("": the bundled one)
    std::string script;  // before the fit
    std::string box;     // the refusal
    const char* unwritten;
    bool fits = true;
  };
  const Case cases[] = {
      // (a new wavelength of 0.1 A or less is not taken, silently: no pattern, no file)
      {"wavelength of Change wavelength", "", "menu 512\nset 2 0.05\nbutton 3\n", "", "FAP.NWL"},
      // (a V of 128 gives a width positive all over the range: taken)
      {"V of the I.R.F.", "", "menu 624\nset 7 128\nbutton 20\nanswer ok\n", "", nullptr},
      // (an infinite coefficient does not read: the pattern keeps its values)
      {"Y multiplying coefficient", "", "menu 604\nset 102 Inf\nbutton 1\n", "", nullptr},
      {"normalization rate", "", "menu 608\nset 101 Infinity\nbutton 1\nanswer ok\n",
       "! The normalization rate must be a finite number !", nullptr},
      // (1e30 iterations: the count's field takes whole numbers of 0 to 100 only)
      {"iterations of the smoothing", "", "menu 606\nexpect-refused\nset 2 1e30\nbutton 4\n", "", nullptr},
      // (a large offset is taken: the pattern drawn far below, flat on the frame's bottom)
      {"Y offset", "", "menu 205\nset 4 -2147483648\nbutton 5\n", "", nullptr},
      // (a wavelength of 2e-6 A reaches stl_max = 5e5 1/A: a list beyond an int)
      {"wavelength of the hkl list", "", "menu 1006\nset 108 2e-6\nbutton 1\nanswer ok\n",
       "! The cell and the 2theta range ask for more than 2147483647 reflections: nothing calculated !", "gen_hkl.out"},
      // (a job's shift limit and a peak's width shift taken as the job
      // gives them: the jobs run)
      {"Percent of the second job", job_file(19, "  27.60 28.70 2 1 30 0 10 1 0 0 50 0 -2147483648 0"), "", "",
       nullptr, true},
      {"Shift-FWHM of the first peak", job_file(17, "  25.82 500 20 0  1 1 0 0"), "", "", nullptr, true},
      // (a negative Kalpha2 line of -1 cancels its Kalpha1 peak: the fit's
      // matrix singular; the first job has run)
      {"Kalpha2 ratio of the second job", job_file(21, "   -1 0"), "",
       " ! The Kalpha2/Kalpha1 ratio must not be -1 (the two lines would cancel) ! (line 21 of " + pik + ")",
       nullptr, true},
      // (a second job refused when it is reached: the first job has run and
      // written its files; no profile is shown)
      {"cycles of the second job", job_file(19, "  27.60 28.70 2 1 20000001 0 10 1 0 0 50 0 20 0"), "",
       " ! Ncyc above 20000000: the cycle report would not fit in memory ! (line 19 of " + pik + ")", nullptr, true},
      // (right but wide: the fit runs and its reports write the chi2 whole)
      {"intensity of the second peak", job_file(32, "  28.10 99999999 0 0  1 1 0 0"), "", "", nullptr},
      {"a FIFO as the WHP file", "", "menu 106\nfile " + (job() / "pipe.whp").string() + "\nanswer ok\n",
       "The file " + (job() / "pipe.whp").string() + " cannot be read: a FIFO, not a regular file", nullptr, true},
      {"an endless device as the ASS file", "", "menu 107\nfile " + (job() / "zero.ass").string() + "\nanswer ok\n",
       "The file " + (job() / "zero.ass").string() + " cannot be read: a device, not a regular file", nullptr, true},
  };
  korv::test::Fifo_Watch fifo(job() / "pipe.whp");
  ASSERT_TRUE(fifo.made());
  fs::create_symlink("/dev/zero", job() / "zero.ass");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"FAP.NWL", "IRF_HG.xy", "FAP_PF.new", "FAP_PF.OUT", "gen_hkl.out"}) {
      fs::remove(job() / f);
      fs::remove(pvs() / f);
    }
    korv::test::write_file(pik, c.pik.empty() ? korv::test::read_file(
                                                    (fs::path(EXAMPLES_DIR) / "curvidex" / "fap.pik").string())
                                              : c.pik);
    // FAP.XRA (GSAS) asks the kind of its data first: constant wavelength.
    korv::test::write_file((dir.path / "script.txt").string(), "select 1 1\nbutton 3\n" + c.script + fit + quit);
    const korv::test::Program_Run r = korv::test::run_program(
        CURVIDEX_CLASSIC_PROGRAM,
        {"--record", (dir.path / "script.txt").string(), (dir.path / "log.txt").string(), "FAP.XRA", "11"}, job(),
        {{"HOME", home().string()}, {"CURVIDEX", pvs().string()}, korv::test::time_limit(60)});
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string l = log();
    if (!c.box.empty()) {
      EXPECT_NE(l.find("text=\"" + c.box + "\""), std::string::npos) << l;
    }
    // The fit after a refused value ran (after a refused job file it did
    // not; after a microstructure command that put the pattern away, the
    // job file's fit reads its data file anew).
    EXPECT_EQ(fs::exists(job() / "FAP_PF.OUT"), c.fits);
    if (c.unwritten) {
      EXPECT_FALSE(fs::exists(job() / c.unwritten));
      EXPECT_FALSE(fs::exists(pvs() / c.unwritten));
    }
    for (const char* f : {"FAP.NWL", "IRF_HG.xy", "FAP_PF.new", "FAP_PF.OUT", "gen_hkl.out"}) {
      std::string t = read(job() / f) + read(pvs() / f);
      // The library's cycle listing writes its chi2 in F14.6 and its
      // parameter rows in F16.6: a hostile start may fill them with stars,
      // as a listing does (the rows stand under their "Name-Par" heading
      // and its blank line, up to the next blank line).
      for (size_t at = t.find(" => Cycle No.:"); at != std::string::npos; at = t.find(" => Cycle No.:", at + 1))
        t.erase(at, t.find('\n', at) - at);
      // The resolution tables' comment lines give U ... Z in F7.4, stars
      // when wider; their widths are written whole.
      for (const char* head : {"!      U =", "!      X ="})
        for (size_t at = t.find(head); at != std::string::npos; at = t.find(head, at + 1))
          t.erase(at, t.find('\n', at) - at);
      for (size_t at = t.find("Name-Par"); at != std::string::npos; at = t.find("Name-Par", at + 1)) {
        const size_t rows = t.find("\n\n", at);
        const size_t end = rows == std::string::npos ? rows : t.find("\n\n", rows + 2);
        t.erase(at, end == std::string::npos ? std::string::npos : end - at);
      }
      EXPECT_EQ(t.find("****"), std::string::npos) << f << "\n" << t;
      EXPECT_EQ(t.find("NaN"), std::string::npos) << f << "\n" << t;
    }
    // A field of stars on the screen follows a blank (the rules of the
    // fit's report are stars from the line's start).  A peak the fit left
    // outside the pseudo-Voigt (a start far off) has "    ******" in place
    // of its Thompson-Cox-Hastings widths, after its numbers.
    const std::string shown = std::regex_replace(l, std::regex("([0-9])((    \\*{6})+)"), "$1");
    // (the pattern offset by -2^31 leaves the fit's eta and chi2 too wide
    // for the report's columns: stars on the screen, as a report shows them)
    const size_t stars = std::string(c.what) == "Y offset" ? std::string::npos : shown.find(" ****");
    EXPECT_EQ(stars, std::string::npos) << shown.substr(stars == std::string::npos || stars < 300 ? 0 : stars - 300, 600);
    EXPECT_EQ(l.find("nan"), std::string::npos);
  }
  EXPECT_FALSE(fifo.opened());
}

}  // namespace curvidex_classic_fitting_session_test
