// The built program on the recording backend with result files: the profile
// file written by this build's refinement program on the bundled LaMnO3
// example, and command files that shift, offset and convert loaded patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_classic_results_session_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

struct CurvidexResults : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_results_session"};
  fs::path pvs() const { return dir.path / "home" / ".pvs"; }
  fs::path job() const { return dir.path / "job"; }
  void SetUp() override {
    fs::create_directories(pvs());
    fs::create_directories(job());
  }
  // Runs a program in the job folder with HOME and CURVIDEX in the scratch
  // folder; its output in out.txt.
  int run_in_job(const std::string& command) const {
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(job().string()) + " && env -u PRAVELIN HOME=" +
                             shell_quoted((dir.path / "home").string()) + " CURVIDEX=" + shell_quoted(pvs().string()) +
                             " " + command + " > " + shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    return std::system(line.c_str());
  }
  int curvidex(const std::string& script, const std::string& arguments) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    return run_in_job(shell_quoted(CURVIDEX_CLASSIC_PROGRAM) + " --record " +
        shell_quoted((dir.path / "script.txt").string()) + " " + shell_quoted((dir.path / "log.txt").string()) +
        " " + arguments);
  }
  std::string read(const fs::path& p) const { return fs::exists(p) ? korv::test::read_file(p.string()) : ""; }
  void expect_two_microstructure_points() const;
  // The plot of the file on the command line (arguments) saved as the
  // session `name` (125), then that session opened in another run (111);
  // its last.cgf is that run's.
  void session_saved_and_opened(const std::string& name, const std::string& arguments) const {
    const std::string cvx = (job() / name).string();
    ASSERT_EQ(curvidex("menu 125\nfile " + cvx + "\nanswer ok\nmenu 16385\nanswer yes\n", arguments), 0)
        << read(dir.path / "out.txt");
    ASSERT_TRUE(fs::exists(cvx));
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex("menu 111\nfile " + cvx + "\nmenu 16385\nanswer yes\n", ""), 0) << read(dir.path / "out.txt");
    const std::string l = read(dir.path / "log.txt");
    EXPECT_EQ(l.find("cannot be read here"), std::string::npos) << l;
  }
  // The lines of lamno3.prf, the profile file of the example refinement run
  // here.
  std::vector<std::string> refined_profile() const {
    for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
      fs::copy_file(fs::path(EXAMPLES_DIR) / "lamno3" / f, job() / f);
    EXPECT_EQ(run_in_job(shell_quoted(PV2K_PATH) + " lamno3 LaMnO3_50k.gsas"), 0) << read(dir.path / "out.txt");
    return korv::test::split_lines(read(job() / "lamno3.prf"));
  }
  // peaks.IPC: two peaks, (d*, beta*) = (0.25, 1.5) and (0.75, 3.25) as the
  // second and fifteenth values of their lines.
  void write_peaks_ipc() const {
    std::string text = "! peaks\n";
    for (const auto& [dstar, beta] : {std::pair{0.25, 1.5}, std::pair{0.75, 3.25}}) {
      for (int v = 1; v <= 19; ++v) text += " " + std::to_string(v == 2 ? dstar : v == 15 ? beta : 10.0 + v);
      text += "\n";
    }
    korv::test::write_file((job() / "peaks.IPC").string(), text);
  }
};

// The points of a data block: the number lines after the line holding
// marker, up to the next comment line.
std::vector<std::pair<double, double>> block_points(const std::vector<std::string>& lines, size_t from) {
  std::vector<std::pair<double, double>> points;
  for (size_t i = from; i < lines.size() && !lines[i].empty() && lines[i][0] != '#' && lines[i][0] != '!'; ++i) {
    std::istringstream in(lines[i]);
    double x = 0.0, y = 0.0;
    if (in >> x >> y) points.push_back({x, y});
  }
  return points;
}

// The profile file of a real refinement on the command line: the observed,
// calculated and difference curves of all its points and one tick row per
// phase, kept in the plot file written at the quit.
TEST_F(CurvidexResults, TheRefinementsProfileFileOnTheCommandLine) {
  const std::vector<std::string> prf = refined_profile();
  ASSERT_GE(prf.size(), 7u);
  // The file's own header: 2 phases, 3296 points, the zero shift; the
  // reflection counts of the phases; the first point (2theta, Yobs).
  int phases = 0, points = 0, refl1 = 0, refl2 = 0;
  double lambda1 = 0.0, lambda2 = 0.0, zero = 0.0, x1 = 0.0, y1 = 0.0;
  std::istringstream(prf[1]) >> phases >> points >> lambda1 >> lambda2 >> zero;
  std::istringstream(prf[2]) >> refl1 >> refl2;
  ASSERT_EQ(phases, 2);
  ASSERT_EQ(points, 3296);
  size_t first = 0;
  while (first < prf.size() && prf[first].find("Yobs") == std::string::npos) ++first;
  ASSERT_LT(first + 1, prf.size());
  std::istringstream(prf[first + 1]) >> x1 >> y1;

  // From the command line, by File > Open Rietveld/profile file (its second
  // format chosen in the format dialog) and by the toolbar's profile button.
  const std::string quit = "menu 16385\nanswer yes\n", prf_path = (job() / "lamno3.prf").string();
  const std::pair<std::string, std::string> starts[] = {{quit, "lamno3.prf 101"},
                                                        {"menu 103\nselect 3 2\nbutton 4\nfile " + prf_path + "\n" + quit, ""},
                                                        {"menu 2017\nfile " + prf_path + "\n" + quit, ""}};
  for (const auto& [script, arguments] : starts) {
    SCOPED_TRACE(script + arguments);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex(script, arguments), 0) << read(dir.path / "out.txt");
    const std::string log = read(dir.path / "log.txt");
    EXPECT_EQ(log.find("Command not yet implemented"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nbox 1 ok"), std::string::npos) << log;
    // Opened by a menu, the reading box while the file is read, then the
    // processing box until the plot.
    if (arguments.empty()) {
      const size_t reading = log.find("\"Curvidex is reading the data\"");
      ASSERT_NE(reading, std::string::npos) << log;
      EXPECT_NE(log.find("\"Processing data for plot. Please wait ...\"", reading), std::string::npos) << log;
    }
    const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
    std::vector<int> counts;
    std::vector<size_t> data;
    for (size_t i = 0; i < cgf.size(); ++i) {
      if (cgf[i].find("NUMBER OF POINTS :") != std::string::npos)
        counts.push_back(std::stoi(cgf[i].substr(cgf[i].find(':') + 1)));
      if (cgf[i].find("DATA: X Y") != std::string::npos) data.push_back(i + 1);
    }
    ASSERT_EQ(counts, (std::vector<int>{3296, 3296, 3296, refl1 + refl2}));
    ASSERT_EQ(data.size(), 4u);
    // X is the file's 2theta less its zero shift; Y the observed count.
    const auto observed = block_points(cgf, data[0]);
    ASSERT_EQ(observed.size(), 3296u);
    EXPECT_NEAR(observed[0].first, x1 - zero, 1e-4);
    EXPECT_NEAR(observed[0].second, y1, 1e-3);
    // Two phases: two tick rows.
    std::set<double> rows;
    for (const auto& t : block_points(cgf, data[3])) rows.insert(t.second);
    EXPECT_EQ(rows.size(), 2u);
  }
}

// A profile file opened in a folder that holds another: the toolbar's
// previous and next profile-file buttons (2015, 2016) stand there.
TEST_F(CurvidexResults, ProfileAmongOthersOfItsFolderShowsTheBrowsingButtons) {
  ASSERT_GE(refined_profile().size(), 7u);
  fs::copy_file(job() / "lamno3.prf", job() / "other.prf");
  const std::string prf_path = (job() / "lamno3.prf").string();
  // Opened from the menu, and the next file stepped to with 2016.
  for (const std::string& step : {std::string(), std::string("menu 2016\n")}) {
    ASSERT_EQ(curvidex("menu 103\nselect 3 2\nbutton 4\nfile " + prf_path + "\n" + step + "menu 16385\nanswer yes\n", ""),
              0)
        << read(dir.path / "out.txt");
    const std::string l = read(dir.path / "log.txt");
    const size_t bar = l.rfind("\ntoolbar @0 slot 1 ");
    ASSERT_NE(bar, std::string::npos) << l;
    EXPECT_NE(l.substr(bar, l.find('\n', bar + 1) - bar).find(" 2015 2016 "), std::string::npos)
        << step << l.substr(bar, 300);
  }
}

// The next file of the folder's list gone (a link to nothing): the store
// is reset, then the box says the file does not exist, with no blank
// before "doesn't"; the plot is no longer the profile's.
TEST_F(CurvidexResults, AProfileOfTheFolderListThatIsGoneIsSaidAfterTheReset) {
  ASSERT_GE(refined_profile().size(), 7u);
  fs::create_symlink(job() / "gone.target", job() / "zz.prf");
  const std::string prf_path = (job() / "lamno3.prf").string();
  ASSERT_EQ(curvidex("menu 103\nselect 3 2\nbutton 4\nfile " + prf_path + "\nmenu 2016\nmenu 16385\nanswer yes\n", ""), 0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  const size_t box = l.find("text=\" ! The " + (job() / "zz.prf").string() + "doesn't exist !\"");
  ASSERT_NE(box, std::string::npos) << l;
  EXPECT_NE(l.rfind("title=\"Curvidex message: \"", box), std::string::npos);
  // The reset came first: the start screen drawn again before the box.
  EXPECT_NE(l.rfind("a graphic tool for powder diffraction", box), l.rfind("a graphic tool for powder diffraction", l.find("<< menu 2016")));
}

// The plot of a refinement's profile file saved as a session (125) and
// opened again (111): its four curves come back from the profile file, the
// observed and calculated ones at the file's 2θ less its zero shift.
TEST_F(CurvidexResults, ASessionOfAProfileFileOpensAgain) {
  const std::vector<std::string> prf = refined_profile();
  ASSERT_GE(prf.size(), 7u);
  int phases = 0, points = 0;
  double lambda1 = 0.0, lambda2 = 0.0, zero = 0.0;
  std::istringstream(prf[1]) >> phases >> points >> lambda1 >> lambda2 >> zero;
  size_t head = 0;
  while (head < prf.size() && prf[head].find("Yobs") == std::string::npos) ++head;
  ASSERT_LT(head + 1, prf.size());
  std::vector<std::vector<double>> rows;  // 2θ, Yobs, Ycal
  for (size_t k = head + 1; k < prf.size() && int(rows.size()) < points; ++k) {
    std::istringstream in(prf[k]);
    double t = 0, o = 0, c = 0;
    if (in >> t >> o >> c) rows.push_back({t, o, c});
  }
  ASSERT_EQ(int(rows.size()), points);
  ASSERT_NO_FATAL_FAILURE(session_saved_and_opened("lamno3.cvx", "lamno3.prf 101"));
  const std::string l = read(dir.path / "log.txt");
  const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
  std::vector<std::vector<std::pair<double, double>>> curves;
  for (size_t k = 0; k < cgf.size(); ++k)
    if (cgf[k].find("DATA: X Y") != std::string::npos) curves.push_back(block_points(cgf, k + 1));
  ASSERT_EQ(curves.size(), 4u) << l;
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(int(curves[size_t(c)].size()), points) << c;
    for (size_t k = 0; k < rows.size(); k += 411) {
      EXPECT_NEAR(curves[size_t(c)][k].first, rows[k][0] - zero, 1e-4) << c << " " << k;
      EXPECT_NEAR(curves[size_t(c)][k].second, rows[k][size_t(c) + 1], 1e-3) << c << " " << k;
    }
  }
}

// The features of a profile's curves in a session come back with them: the
// calculated curve (line 2) made green with circles is drawn so, as the plot
// file of the run then shows.
TEST_F(CurvidexResults, ASessionGivesAProfilesCurvesTheirFeatures) {
  ASSERT_GE(refined_profile().size(), 7u);
  const std::string cvx = (job() / "look.cvx").string();
  ASSERT_EQ(curvidex("menu 125\nfile " + cvx + "\nanswer ok\nmenu 16385\nanswer yes\n", "lamno3.prf 101"), 0)
      << read(dir.path / "out.txt");
  std::vector<std::string> lines = korv::test::split_lines(read(cvx));
  size_t at = 0;
  while (at < lines.size() && lines[at].rfind("  File_name", 0) != 0) ++at;
  ASSERT_LT(at + 2, lines.size());
  std::string& second = lines[at + 2];
  const size_t rgb = second.find("RGB(");
  ASSERT_NE(rgb, std::string::npos) << second;
  second.replace(rgb, 16, "RGB(  0,255,  0)");
  std::vector<std::string> w = korv::test::words(second.substr(rgb + 16));
  ASSERT_GE(w.size(), 4u);
  second = second.substr(0, rgb + 16) + "       4        1.50          0          1        " + w[4] +
           second.substr(second.find(w[4], rgb + 16) + w[4].size());
  korv::test::write_lines(cvx, lines);
  fs::remove(pvs() / "last.cgf");
  ASSERT_EQ(curvidex("menu 111\nfile " + cvx + "\nmenu 16385\nanswer yes\n", ""), 0) << read(dir.path / "out.txt");
  const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
  int block = 0;
  std::vector<std::string> look;
  for (const std::string& l : cgf) {
    if (l.rfind("# >>>>>>>> PATTERN #:", 0) == 0) ++block;
    if (block == 2 && (l.rfind("#            MARKER :", 0) == 0 || l.rfind("#          RGBCOLOR :", 0) == 0))
      look.push_back(l);
  }
  EXPECT_EQ(look, (std::vector<std::string>{"#            MARKER :      4", "#          RGBCOLOR : RGB(  0,255,  0)"}))
      << read(cvx);
}

// SHIFT moves the second pattern by one step, OFFSET the last pattern; a
// conversion to d uses the pattern's wavelength and is not done twice.
TEST_F(CurvidexResults, CommandFilesShiftOffsetAndConvert) {
  korv::test::write_file((job() / "a.xy").string(), "30.0 10\n60.0 20\n90.0 30\n");
  korv::test::write_file((job() / "b.xy").string(), "30.0 5\n60.0 6\n90.0 7\n");
  korv::test::write_file((job() / "shift.cmd").string(),
                         "FILE a.xy 1\nFILE b.xy 1\nSHIFT_Y 100\nOFFSET_X 0.5\nSAVE_AS_XY 0 200\n");
  ASSERT_EQ(curvidex("", "shift.cmd"), 0) << read(dir.path / "out.txt");
  const auto shifted = block_points(korv::test::split_lines(read(job() / "b_xy.XY")), 8);
  ASSERT_EQ(shifted.size(), 3u) << read(job() / "b_xy.XY");
  const double want[3][2] = {{30.5, 105.0}, {60.5, 106.0}, {90.5, 107.0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(shifted[size_t(i)].first, want[i][0], 1e-4);
    EXPECT_NEAR(shifted[size_t(i)].second, want[i][1], 1e-4);
  }

  // d = lambda / (2 sin theta): 2theta 60 gives lambda, 90 lambda / sqrt 2,
  // 30 lambda / (2 sin 15).
  korv::test::write_file((job() / "d.cmd").string(),
                         "FILE a.xy 1\nWAVE 1.5406\nTRANSF_2THETA_TO_D\nTRANSF_2THETA_TO_D\nSAVE_AS_XY 0 10\n");
  ASSERT_EQ(curvidex("", "d.cmd"), 0) << read(dir.path / "out.txt");
  EXPECT_NE(read(dir.path / "out.txt").find("not in 2theta space"), std::string::npos) << read(dir.path / "out.txt");
  const std::string text = read(job() / "a_xy.XY");
  std::set<double> d;
  for (const auto& pt : block_points(korv::test::split_lines(text), 8)) d.insert(std::round(pt.first * 1e4) / 1e4);
  const double pi = 3.141592653589793;
  EXPECT_EQ(d, (std::set<double>{std::round(1.5406 / std::sqrt(2.0) * 1e4) / 1e4, 1.5406,
                                 std::round(1.5406 / (2 * std::sin(15 * pi / 180)) * 1e4) / 1e4}))
      << text;
}

// A peak-fitting microstructure file (.IPC, code 204) on the command line:
// one curve of (d*, beta*), the second and fifteenth values of each line.
TEST_F(CurvidexResults, AMicrostructureFileOnTheCommandLine) {
  write_peaks_ipc();
  // From the command line, and by File > Open IPC file in Williamson-Hall
  // coordinates (the plot-kind dialog's first choice, OK 3).
  const std::string quit = "menu 16385\nanswer yes\n";
  const std::pair<std::string, std::string> starts[] = {
      {quit, "peaks.IPC 204"}, {"menu 108\nfile " + (job() / "peaks.IPC").string() + "\nbutton 3\n" + quit, ""}};
  for (const auto& [script, arguments] : starts) {
    SCOPED_TRACE(script + arguments);
    fs::remove(pvs() / "last.cgf");
    ASSERT_EQ(curvidex(script, arguments), 0) << read(dir.path / "out.txt");
    const std::string log = read(dir.path / "log.txt");
    EXPECT_EQ(log.find("Command not yet implemented"), std::string::npos);
    // Opened by the menu: the reading box, then the processing box.
    if (arguments.empty()) {
      const size_t reading = log.find("\"Curvidex is reading the data\"");
      ASSERT_NE(reading, std::string::npos) << log;
      EXPECT_NE(log.find("\"Processing data for plot. Please wait ...\"", reading), std::string::npos) << log;
    }
    expect_two_microstructure_points();
  }
}

// A session (125) of a peak-fitting microstructure file opened again (111):
// its one curve of (d*, beta*) comes back from the .IPC file.
TEST_F(CurvidexResults, ASessionOfAMicrostructureFileOpensAgain) {
  write_peaks_ipc();
  ASSERT_NO_FATAL_FAILURE(session_saved_and_opened("peaks.cvx", "peaks.IPC 204"));
  expect_two_microstructure_points();
}

// The four commands of Open Microstructural file: each file dialog's title
// and its one filter, described by the code's row of the settings table.
TEST_F(CurvidexResults, MicrostructureFileDialogs) {
  struct Case {
    int code;
    const char* title;
    const char* filter;
  };
  const Case cases[] = {{105, "Select a .MIC file (created by Pravelin)", "201: .MIC Pravelin|*.MIC"},
                        {106, "Select a WHP file:", "202: Williamson Hall plot file|*.WHP"},
                        {107, "Select a ASS file:", "203: Average Size-Strain plot file|*.ASS"},
                        {108, "Select a .IPC file (created by Curvidex)", "204: .IPC Curvidex|*.IPC"}};
  std::string script;
  for (const Case& c : cases) script += "menu " + std::to_string(c.code) + "\nanswer cancel\n";
  ASSERT_EQ(curvidex(script + "menu 16385\nanswer yes\n", ""), 0) << read(dir.path / "out.txt");
  const std::string log = read(dir.path / "log.txt");
  for (const Case& c : cases)
    EXPECT_NE(log.find(std::string("title=\"") + c.title + "\" filter=\"" + c.filter + "\""), std::string::npos)
        << c.code << "\n" << log.substr(0, 400);
}

// A Williamson-Hall plot with its linear fit shown: opening another WHP,
// MIC or IPC file (kept on the plot) closes the fit's report window first,
// before its file dialog.
TEST_F(CurvidexResults, OpeningAMicrostructureFileClosesTheFitReport) {
  korv::test::write_file((job() / "a.WHP").string(), "! d* beta*\n0.1 1.0\n0.2 1.5\n0.3 2.1\n");
  for (const int code : {105, 106, 108}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(curvidex("menu 106\nfile " + (job() / "a.WHP").string() + "\nmenu 626\nbutton 1\nmenu " +
                           std::to_string(code) + "\nanswer cancel\nmenu 16385\nanswer yes\n",
                       ""),
              0)
        << read(dir.path / "out.txt");
    const std::string log = read(dir.path / "log.txt");
    const size_t fit = log.find("<< button 1"), opened = log.find("open child", fit);
    const size_t again = log.find("<< menu " + std::to_string(code), fit), dialog = log.find("file-dialog", again);
    ASSERT_NE(opened, std::string::npos) << log.substr(fit == std::string::npos ? 0 : fit, 600);
    ASSERT_NE(dialog, std::string::npos);
    EXPECT_NE(log.substr(again, dialog - again).find("close child"), std::string::npos)
        << log.substr(again, dialog - again);
  }
}

void CurvidexResults::expect_two_microstructure_points() const {
  const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
  size_t data = 0;
  int patterns = 0;
  for (size_t i = 0; i < cgf.size(); ++i) {
    if (cgf[i].find("DATA: X Y") != std::string::npos) data = i + 1;
    if (cgf[i].find(">>>>>>>> PATTERN #:") != std::string::npos) ++patterns;
  }
  EXPECT_EQ(patterns, 1);
  ASSERT_GT(data, 0u) << read(pvs() / "last.cgf");
  const auto points = block_points(cgf, data);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].first, 0.25, 1e-6);
  EXPECT_NEAR(points[0].second, 1.5, 1e-6);
  EXPECT_NEAR(points[1].first, 0.75, 1e-6);
  EXPECT_NEAR(points[1].second, 3.25, 1e-6);
}

// A powder CIF of two silicon patterns (a = 5.431020 A; Cu K-alpha1, then
// Mo K-alpha1) on the command line: the first shown with its ticks at the
// 2theta of Bragg's law; the next-pattern button shows the second, a
// second press does nothing, the previous-pattern button the first again.
TEST_F(CurvidexResults, PowderCifPatternsSteppedThrough) {
  const auto d = [](int h, int k, int l) { return 5.431020 / std::sqrt(double(h * h + k * k + l * l)); };
  char rows[200];
  std::snprintf(rows, sizeof rows, "1 1 1 %.5f\n2 2 0 %.5f\n", d(1, 1, 1), d(2, 2, 0));
  char row[64];
  std::snprintf(row, sizeof row, "3 1 1 %.5f\n", d(3, 1, 1));
  const std::string reflections = "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_d_spacing\n";
  const std::string profile = "loop_\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n";
  korv::test::write_file((job() / "si.cif").string(),
                         "data_global\n_pd_block_diffractogram_id\n  SI_CU\n  SI_MO\n\n"
                         "data_SI_CU\n_pd_block_id SI_CU\n_diffrn_radiation_wavelength 1.540593\n" +
                             profile + "28.00 100 98\n28.44 900 905\n28.90 110 101\n\n" + reflections + rows +
                             "\ndata_SI_MO\n_pd_block_id SI_MO\n_diffrn_radiation_wavelength 0.709300\n" + profile +
                             "23.00 50 52\n23.10 70 69\n\n" + reflections + row);
  const auto ticks = [this] {
    std::vector<double> x;
    const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
    for (size_t i = 0; i < cgf.size(); ++i)
      if (cgf[i].find("TITLE  : Bragg_position") != std::string::npos)
        for (size_t k = i; k < cgf.size(); ++k)
          if (cgf[k].find("DATA: X Y") != std::string::npos) {
            for (const auto& pt : block_points(cgf, k + 1)) x.push_back(pt.first);
            return x;
          }
    return x;
  };
  const auto bragg = [](double lambda, double dd) { return 2.0 * std::asin(lambda / (2.0 * dd)) * 180.0 / M_PI; };
  const std::string quit = "menu 16385\nanswer yes\n";
  const struct {
    const char* actions;
    std::vector<double> want;
  } cases[] = {{"", {bragg(1.540593, d(1, 1, 1)), bragg(1.540593, d(2, 2, 0))}},
               {"menu 2016\n", {bragg(0.709300, d(3, 1, 1))}},
               {"menu 2016\nmenu 2016\n", {bragg(0.709300, d(3, 1, 1))}},
               {"menu 2016\nmenu 2015\n", {bragg(1.540593, d(1, 1, 1)), bragg(1.540593, d(2, 2, 0))}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actions);
    ASSERT_EQ(curvidex(std::string(c.actions) + quit, "si.cif 105"), 0) << read(dir.path / "out.txt");
    const std::string l = read(dir.path / "log.txt");
    EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos) << l;
    const std::vector<double> x = ticks();
    ASSERT_EQ(x.size(), c.want.size()) << read(pvs() / "last.cgf");
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.want[i], 1e-3);
  }
}

// A time-of-flight pattern of a powder CIF changed to d: the profile takes
// the file's own d column and the reflection tick its d-spacing (hidden
// while in time of flight).
TEST_F(CurvidexResults, PowderCifTimeOfFlightPatternInD) {
  korv::test::write_file((job() / "nac.cif").string(),
                         "data_NAC\n_pd_block_id NAC_TOF\nloop_\n_pd_meas_time_of_flight\n_pd_proc_d_spacing\n"
                         "_pd_meas_intensity_total\n_pd_calc_intensity_total\n57800.0 2.55770 300 310\n"
                         "57880.0 2.56124 2900 2880\n57960.0 2.56478 420 400\n\nloop_\n_refln_index_h\n"
                         "_refln_index_k\n_refln_index_l\n_refln_d_spacing\n4 0 0 2.56280\n");
  const auto curve = [this](const char* title) {
    const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
    for (size_t i = 0; i < cgf.size(); ++i)
      if (cgf[i].find(std::string("TITLE  : ") + title) != std::string::npos)
        for (size_t k = i; k < cgf.size(); ++k)
          if (cgf[k].find("DATA: X Y") != std::string::npos) return block_points(cgf, k + 1);
    return std::vector<std::pair<double, double>>{};
  };
  ASSERT_EQ(curvidex("menu 16385\nanswer yes\n", "nac.cif 105"), 0) << read(dir.path / "out.txt");
  EXPECT_TRUE(curve("Bragg_position").empty());
  ASSERT_EQ(curve("Yobs").size(), 3u);
  EXPECT_NEAR(curve("Yobs")[0].first, 57800.0, 1e-3);
  ASSERT_EQ(curvidex("menu 504\nmenu 16385\nanswer yes\n", "nac.cif 105"), 0) << read(dir.path / "out.txt");
  const auto yobs = curve("Yobs"), ticks = curve("Bragg_position");
  ASSERT_EQ(yobs.size(), 3u) << read(pvs() / "last.cgf");
  const double d[3] = {2.55770, 2.56124, 2.56478}, y[3] = {300, 2900, 420};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(yobs[i].first, d[i], 1e-5);
    EXPECT_NEAR(yobs[i].second, y[i], 1e-4);
  }
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_NEAR(ticks[0].first, 2.56280, 1e-5);
  // Back to time of flight (502): the file's own times again, no ticks.
  ASSERT_EQ(curvidex("menu 504\nmenu 502\nmenu 16385\nanswer yes\n", "nac.cif 105"), 0) << read(dir.path / "out.txt");
  const auto back = curve("Yobs");
  ASSERT_EQ(back.size(), 3u) << read(pvs() / "last.cgf");
  const double tof[3] = {57800.0, 57880.0, 57960.0};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(back[i].first, tof[i], 1e-3);
    EXPECT_NEAR(back[i].second, y[i], 1e-4);
  }
  EXPECT_TRUE(curve("Bragg_position").empty());
}

// A single-crystal profile opened by the toolbar's profile button asks its
// plot type; Reload Rietveld file asks again, the dialog set to the choice
// made, and reads the file in that type and order. Three reflections at
// sin(theta)/lambda 0.30, 0.10, 0.20, Gobs 30, 10, 20 and Gcal 1.1 Gobs:
// sorted by X they stand at 0.1, 0.2, 0.3 with Gobs 10, 20, 30, Gcal 11,
// 22, 33 and Gobs - Gcal -1, -2, -3 (the difference curve may be shifted as
// a whole below the others).
std::string three_reflections(const char* title, double last_gobs, double gcal_factor) {
  std::string prf = std::string(title) + "\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n";
  const struct {
    double stl, gobs;
    int h;
  } refl[] = {{0.30, last_gobs, 3}, {0.10, 10.0, 1}, {0.20, 20.0, 2}};
  for (const auto& r : refl) {
    char line[128];
    const double gcal = gcal_factor > 0.0 ? gcal_factor * r.gobs : 11.0 * r.h;
    std::snprintf(line, sizeof line, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", r.stl, r.gobs, gcal, 1.0, -1.0, r.h,
                  0, 0);
    prf += line;
  }
  return prf;
}

// The plot-type dialogs of a recording log, each with the option and the
// sort box it was shown with.
std::vector<std::pair<int, int>> plot_type_dialogs(const std::string& log) {
  std::vector<std::pair<int, int>> shown;
  const std::string caption = "caption=\"Select your plot type:\"";
  for (size_t at = log.find(caption); at != std::string::npos; at = log.find(caption, at + 1)) {
    const size_t radio = log.find("\"Flipping ratio: I+/I-\" = ", at);
    const size_t sort = log.find("\"Sort data by increasing X values\" = ", at);
    if (radio == std::string::npos || sort == std::string::npos) break;
    shown.push_back({std::stoi(log.substr(radio + 26)), std::stoi(log.substr(sort + 37))});
  }
  return shown;
}

TEST_F(CurvidexResults, ReloadOfASingleCrystalProfileAsksItsPlotTypeAgain) {
  korv::test::write_file((job() / "sx.prf").string(), three_reflections("SX reload", 30.0, 1.1));
  const std::string quit = "menu 16385\nanswer yes\n";
  // Intensity against sin(theta)/lambda, sorted; then the reload, its dialog
  // confirmed as shown.
  ASSERT_EQ(curvidex("menu 2017\nfile " + (job() / "sx.prf").string() +
                         "\nselect 101 2\ncheck 102 1\nbutton 1\nmenu 703\nbutton 1\n" + quit,
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string log = read(dir.path / "log.txt");
  const size_t reload = log.find("<< menu 703");
  ASSERT_NE(reload, std::string::npos) << log;
  ASSERT_EQ(plot_type_dialogs(log), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}})) << log;
  EXPECT_GT(log.find("caption=\"Select your plot type:\"", reload), reload);
  EXPECT_GT(log.find("\nbox ", reload), log.find("<< menu 16385", reload)) << log;  // none before the quit
  // Drawn again after the reload, against sin(theta)/lambda.
  const size_t redrawn = log.find("draw window 0 text", reload);
  ASSERT_NE(redrawn, std::string::npos) << log;
  EXPECT_LT(log.find("\"Intensity (arb. units)\"", redrawn), log.find("<< menu 16385", reload)) << log;
  EXPECT_LT(log.find("\"     1. F2obs\"", redrawn), log.find("<< menu 16385", reload)) << log;
  const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
  std::vector<int> counts;
  std::vector<size_t> data;
  for (size_t i = 0; i < cgf.size(); ++i) {
    if (cgf[i].find("NUMBER OF POINTS :") != std::string::npos)
      counts.push_back(std::stoi(cgf[i].substr(cgf[i].find(':') + 1)));
    if (cgf[i].find("DATA: X Y") != std::string::npos) data.push_back(i + 1);
  }
  ASSERT_EQ(counts, (std::vector<int>{3, 3, 3}));
  ASSERT_EQ(data.size(), 3u);
  const auto observed = block_points(cgf, data[0]), calculated = block_points(cgf, data[1]),
             difference = block_points(cgf, data[2]);
  ASSERT_EQ(observed.size(), 3u);
  ASSERT_EQ(calculated.size(), 3u);
  ASSERT_EQ(difference.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(observed[i].first, 0.1 * (i + 1), 1e-5) << i;
    EXPECT_NEAR(observed[i].second, 10.0 * (i + 1), 1e-3) << i;
    EXPECT_NEAR(calculated[i].second, 11.0 * (i + 1), 1e-3) << i;
    EXPECT_NEAR(difference[i].second - difference[0].second, -1.0 * i, 1e-3) << i;
  }
}

// A reload cancelled shows no message and draws nothing; a new open of the
// file after it starts again from the type and sort chosen first.
TEST_F(CurvidexResults, CancelledReloadOfASingleCrystalProfileDrawsNothing) {
  korv::test::write_file((job() / "sx.prf").string(), three_reflections("SX reload", 30.0, 1.1));
  const std::string open = "menu 2017\nfile " + (job() / "sx.prf").string() + "\n";
  ASSERT_EQ(curvidex(open + "select 101 3\ncheck 102 1\nbutton 1\nmenu 703\nbutton 2\n" + open +
                         "button 2\nmenu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string log = read(dir.path / "log.txt");
  // The open after the reset offers the first type again (the sort kept).
  ASSERT_EQ(plot_type_dialogs(log), (std::vector<std::pair<int, int>>{{1, 0}, {3, 1}, {1, 1}})) << log;
  const size_t cancelled = log.find("<< button 2");
  const size_t quit = log.find("<< menu 16385");
  ASSERT_NE(cancelled, std::string::npos) << log;
  ASSERT_NE(quit, std::string::npos) << log;
  const std::string after = log.substr(cancelled, quit - cancelled);
  EXPECT_EQ(after.find("\nbox "), std::string::npos) << after;
  EXPECT_EQ(after.find("\"     1. F2obs\""), std::string::npos) << after;
}

// The same profile rewritten on disk while it is shown (a user button puts
// the new version in place, as a refinement would): the next mouse move
// over the frame reads it again after the plot-type dialog, shown with the
// type and order chosen at the open.  The reflection at 0.30 now has Gobs
// 40: sorted, the observed curve reads 10, 20, 40.
TEST_F(CurvidexResults, ChangedSingleCrystalProfileReadAgainInItsPlotType) {
  auto file = [](double last) { return three_reflections("SX rewritten", last, 0.0); };
  korv::test::write_file((job() / "sx.prf").string(), file(30.0));
  korv::test::write_file((job() / "rewritten.prf").string(), file(40.0));
  // Stamps of two writes this close may be equal; the rename keeps this one.
  fs::last_write_time(job() / "rewritten.prf", fs::last_write_time(job() / "sx.prf") + std::chrono::seconds(5));
  korv::test::write_file((pvs() / "curvidex.set").string(),
                         "[RUN PROGRAMS]\n@rename = \"mv rewritten.prf sx.prf\" ! rename ! Windows version\n");
  ASSERT_EQ(curvidex("menu 2017\nfile " + (job() / "sx.prf").string() +
                         "\nselect 101 2\ncheck 102 1\nbutton 1\nmenu 2024\nmenu 2023\nmove 500 400\n"
                         "button 1\nmenu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  ASSERT_FALSE(fs::exists(job() / "rewritten.prf"));
  const std::string log = read(dir.path / "log.txt");
  const size_t moved = log.find("<< move 500 400");
  ASSERT_NE(moved, std::string::npos) << log;
  ASSERT_EQ(plot_type_dialogs(log), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}})) << log;
  EXPECT_GT(log.rfind("caption=\"Select your plot type:\""), moved) << log;
  const std::vector<std::string> cgf = korv::test::split_lines(read(pvs() / "last.cgf"));
  std::vector<int> counts;
  size_t data = 0;
  for (size_t i = 0; i < cgf.size(); ++i) {
    if (cgf[i].find("NUMBER OF POINTS :") != std::string::npos)
      counts.push_back(std::stoi(cgf[i].substr(cgf[i].find(':') + 1)));
    if (data == 0 && cgf[i].find("DATA: X Y") != std::string::npos) data = i + 1;
  }
  ASSERT_EQ(counts, (std::vector<int>{3, 3, 3})) << log;
  const auto observed = block_points(cgf, data);
  ASSERT_EQ(observed.size(), 3u);
  const double gobs[3] = {10.0, 20.0, 40.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(observed[i].first, 0.1 * (i + 1), 1e-5) << i;
    EXPECT_NEAR(observed[i].second, gobs[i], 1e-3) << i;
  }
}

}  // namespace curvidex_classic_results_session_test
