// The built program on the recording backend: "Profile fitting" of the
// peaks an automatic search found on time-of-flight data.  The NAC (400)
// reflection of the bank's 1.066 A frame (testdata SOURCES): the search
// with its default thresholds, the diffractometer asked, the shape
// and d-to-TOF constant from the bank's resolution file, one fit of the
// peaks found.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "curvidex_classic_test_session.h"
#include "korv_test_files.h"

namespace curvidex_classic_tof_search_session_test {

namespace fs = std::filesystem;

constexpr const char* quit = "menu 16385\nanswer yes\n";

// The bank's resolution file: d-to-TOF 22600.248, alpha 0.132504624 / d,
// beta 0.111601941 + 0.002727321 / d^4, the Gaussian variance 11086 of
// the data at d = 2.5628 (SOURCES).
constexpr const char* nac_irf =
    "POWGEN bank, 1.066 A frame\nD2TOF  22600.248\nSIGMA  0.0 0.0 11086.0\nGAMMA  0.0 0.0 0.0\n"
    "ALFBE  0.0 0.111601941 0.132504624 0.002727321\nEND\n";

struct CurvidexTofSearch : curvidex_classic_test::Session {
  CurvidexTofSearch() : Session("curvidex_tof_search_session") {}
  void SetUp() override {
    Session::SetUp();
    fs::copy_file(fs::path(CURVIDEX_FIT_TESTDATA) / "nac_400.xye", job() / "nac_400.xye");
    korv::test::write_file((job() / "nac.irf").string(), nac_irf);
  }
  // Search (OK, the count acknowledged), then 612 with the diffractometer
  // dialog's button and the rest of the script.
  // Reload data file is greyed on the time-of-flight profile a fit shows
  // (a refinement profile): the plot set back by Reset, the file opened again.
  const std::string reopen = "expect-refused\nmenu 613\nmenu 127\nmenu 101\nselect 3 1\nbutton 4\nfile " +
                             (job() / "nac_400.xye").string() + "\n";
  int search_and_fit(const std::string& diffractometer_button, const std::string& rest) const {
    return curvidex("menu 401\nbutton 16\nanswer ok\nmenu 612\nbutton " + diffractometer_button + "\n" + rest + quit,
                    "nac_400.xye 1");
  }
};

// The numbers of a line.
std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

// The searched peaks fitted: the diffractometer is asked before the
// resolution file; the strongest fitted peak is the (400) reflection at
// the calibration's time T = zero + difC d + difA d^2 + difB / d of the
// cell (d = a/4, a = 10.251218 A) times 1 - 4.0e-4 within 0.5e-4, the
// scale SOURCES gives for every isolated reflection of the pattern.  The
// fit's files: the refined job file with the resolution file's d-to-TOF
// constant, the listing and the log with the starting model and the
// listing with its final chi2, the peak table with d =
// T / 22600.248, and the profile file of every point of the data file in
// the fitted range, which the profile reader (format 101) reads back.  The
// plot then shows that profile file in place of the pattern.
TEST_F(CurvidexTofSearch, SearchedPeaksFittedInTimeOfFlight) {
  korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
  ASSERT_EQ(search_and_fit("14", "file " + (job() / "nac.irf").string() + "\nanswer no\n"), 0) << out();
  const std::string shown = read(pvs() / "last.cgf");
  const std::vector<std::vector<std::pair<double, double>>> shown_curves = last_plot_curves();
  const std::string l = log();
  EXPECT_EQ(l.find("Command not yet implemented"), std::string::npos);
  const size_t dialog = l.find("id=5570"), irf = l.find("title=\"Select an IRF file (IRESO=5):\"");
  ASSERT_NE(dialog, std::string::npos) << l;
  ASSERT_NE(irf, std::string::npos) << l;
  EXPECT_LT(dialog, irf);
  // The least squares' window before the result window: the title and
  // the cycle report.
  const size_t cycles = l.find("\"L.S. refinement of T.O.F. data: \"");
  ASSERT_NE(cycles, std::string::npos);
  const size_t opened = l.rfind("open child ", cycles);
  const std::string ls = "line @" + l.substr(opened + 11, cycles - opened - 12) + " \"";
  EXPECT_NE(l.find(ls + " TITLE: nac_400.xye\""), std::string::npos) << ls;
  EXPECT_NE(l.find(ls + " => Cycle No.:    1  Chi2 ="), std::string::npos);
  const size_t window = l.find("\"Time of flight data profile refinement: \"");
  EXPECT_LT(cycles, window);
  ASSERT_NE(window, std::string::npos);
  EXPECT_EQ(l.rfind("open child", window), l.rfind('\n', window) + 1);

  // The refined job file: the range, the d-to-TOF line, the peaks.
  const std::vector<std::string> refined = korv::test::split_lines(read(job() / "nac_400_PF.new"));
  ASSERT_GT(refined.size(), 4u) << l;
  EXPECT_EQ(refined[0], "TITLE: nac_400.xye");
  const std::vector<double> head = numbers(refined[2]);
  ASSERT_EQ(head.size(), 12u) << refined[2];
  const double tof_init = head[0], tof_fin = head[1];
  const int npeak = static_cast<int>(head[3]);
  ASSERT_GE(npeak, 1);
  EXPECT_NEAR(numbers(refined[3]).at(0), 22600.248, 1e-3);
  size_t at = 0;
  while (at < refined.size() && refined[at].find("TOF-Bragg") == std::string::npos) ++at;
  ASSERT_EQ(at + 1 + static_cast<size_t>(npeak), refined.size());
  double t400 = 0.0, strongest = 0.0;
  for (int k = 1; k <= npeak; ++k) {
    const std::vector<double> r = numbers(refined[at + static_cast<size_t>(k)]);
    ASSERT_EQ(r.size(), 12u);
    if (r[1] > strongest) strongest = r[1], t400 = r[0];
  }
  const double d = 10.251218 / 4.0;
  const double calibrated = -8.51764 + 22600.2479 * d - 0.900918 * d * d + 2.623466 / d;
  EXPECT_NEAR(t400 / calibrated - 1.0, -4.0e-4, 0.5e-4) << t400;

  // The listing with the starting model (the resolution file's variance
  // fixed), also in the program's log; the peak table.
  const std::string listing = read(job() / "nac_400_PF.OUT");
  EXPECT_NE(listing.find(" => Sig-0         11086.000000  0\n"), std::string::npos) << listing.substr(0, 3000);
  EXPECT_NE(listing.find(" => Final value of Chi2:"), std::string::npos);
  EXPECT_NE(read(pvs() / "curvidex.log").find(" => Sig-0         11086.0000  0\n"), std::string::npos);
  bool listed = false;
  for (const std::string& line : korv::test::split_lines(read(job() / "nac_400_PF.REF"))) {
    const std::vector<double> r = numbers(line);
    if (r.size() < 3 || std::fabs(r[0] - t400) > 0.01) continue;
    listed = true;
    EXPECT_NEAR(r[1], t400 / 22600.248, 1e-4);
  }
  EXPECT_TRUE(listed) << read(job() / "nac_400_PF.REF");

  // The profile file: one line per point of the data file in the range.
  int in_range = 0;
  std::ifstream data(job() / "nac_400.xye");
  for (std::string line; std::getline(data, line);) {
    const std::vector<double> r = numbers(line);
    if (r.size() >= 2 && r[0] >= tof_init - 1e-3 && r[0] <= tof_fin + 1e-3) ++in_range;
  }
  const std::vector<std::string> prf = korv::test::split_lines(read(job() / "nac_400_TOF.prf"));
  ASSERT_GT(prf.size(), 4u);
  EXPECT_EQ(prf[0], "TITLE: nac_400.xye");
  const std::vector<double> counts = numbers(prf[1]);
  ASSERT_GE(counts.size(), 2u);
  EXPECT_EQ(static_cast<int>(counts[1]), in_range);
  EXPECT_GT(in_range, 150);
  EXPECT_EQ(static_cast<int>(numbers(prf[2]).at(0)), npeak);

  // What the fit left in the plot: the profile file's observed,
  // calculated and difference curves of the range and its peak markers.
  EXPECT_NE(shown.find("FILE_NAME  : nac_400_TOF.prf\n"), std::string::npos) << shown.substr(0, 3000);
  ASSERT_EQ(shown_curves.size(), 4u) << shown;
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(static_cast<int>(shown_curves[c].size()), in_range) << c;
  EXPECT_EQ(static_cast<int>(shown_curves[3].size()), npeak);

  // The profile file opened as a refinement profile file: its observed
  // curve is the data file's points of the range.
  ASSERT_EQ(curvidex(quit, "nac_400_TOF.prf 101"), 0) << out();
  const std::vector<std::vector<std::pair<double, double>>> curves = last_plot_curves();
  ASSERT_FALSE(curves.empty()) << read(pvs() / "last.cgf");
  ASSERT_EQ(static_cast<int>(curves[0].size()), in_range) << read(pvs() / "last.cgf");
  std::ifstream again(job() / "nac_400.xye");
  size_t k = 0;
  for (std::string line; std::getline(again, line);) {
    const std::vector<double> r = numbers(line);
    if (r.size() < 2 || r[0] < tof_init - 1e-3 || r[0] > tof_fin + 1e-3) continue;
    EXPECT_NEAR(curves[0][k].first, r[0], 1e-3 * r[0] * 1e-3) << k;
    EXPECT_NEAR(curves[0][k].second, r[1], 0.01) << k;
    ++k;
  }
}

// The chi2 of each agreement line of the result windows, in order.
std::vector<double> agreement_chi2(const std::string& log) {
  std::vector<double> v;
  const std::string head = "Rexp(%)       Chi2\"\n";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const std::vector<double> r = numbers(log.substr(log.find('"', at + head.size()) + 1, 60));
    if (r.size() >= 4) v.push_back(r[3]);
  }
  return v;
}

// "Profile fitting" again on the profile file the searched fit shows: a
// refit of the searched peaks from their refined values, on the data file
// read again (its reading box), not on the profile file's counts.  The
// data file's sigmas weight the points (sigma^2 about 7.7 y at the foot of
// the line, where the profile file's counts alone would give y): from the
// refined start the refit's first cycle can only keep or lower the first
// fit's chi2.  Its files carry the data file's name, and the plot holds
// the fit's curves over the data.
TEST_F(CurvidexTofSearch, RefitOfTheProfileShownRunsOnTheData) {
  const std::string irf = "file " + (job() / "nac.irf").string() + "\n";
  // The refit asks once whether to go on before it converges (answer yes).
  ASSERT_EQ(search_and_fit("14", irf + "answer no\nmenu 612\nbutton 1\nanswer yes\nanswer ok\n"), 0) << out();
  const std::string l = log();
  const size_t refit = l.rfind("<< menu 612");
  ASSERT_NE(refit, std::string::npos);
  EXPECT_NE(l.find("id=5681", refit), std::string::npos) << l.substr(refit, 3000);
  EXPECT_NE(l.find("caption=\"nac_400.xye:\"", refit), std::string::npos);
  const std::vector<double> chi2 = agreement_chi2(l);
  ASSERT_EQ(chi2.size(), 2u) << l;
  const size_t cycle = l.find(" => Cycle No.:    1  Chi2 =", refit);
  ASSERT_NE(cycle, std::string::npos);
  const double first_cycle = numbers(l.substr(cycle + 27, 30)).at(0);
  EXPECT_LE(first_cycle, chi2[0] * 1.0001);
  EXPECT_GT(first_cycle, chi2[0] * 0.8);
  EXPECT_LE(chi2[1], first_cycle * 1.0001);
  EXPECT_TRUE(fs::exists(job() / "nac_400_PF.new"));
  EXPECT_FALSE(fs::exists(job() / "nac_400_TOF_PF.new"));
  const std::string cgf = read(pvs() / "last.cgf");
  EXPECT_NE(cgf.find("FILE_NAME  : nac_400.xye\n"), std::string::npos) << cgf.substr(0, 3000);
  EXPECT_NE(cgf.find("TITLE  : cvx_fit.cal\n"), std::string::npos);
}

// The curves a fit plots over its data are the files it wrote: in the
// saved plot each curve after the observed one names its file in the
// data folder, and each file holds the curve's title line.
TEST_F(CurvidexTofSearch, TheFitsCurvesNameTheirFiles) {
  const std::string irf = "file " + (job() / "nac.irf").string() + "\n";
  ASSERT_EQ(search_and_fit("14", irf + "answer no\nmenu 612\nbutton 1\nanswer yes\nanswer ok\n"), 0) << out();
  const std::string cgf = read(pvs() / "last.cgf");
  // (the data file named as given, in the folder the program runs in)
  size_t at = 0;
  for (const char* curve : {"cvx_fit.cal", "obs_calc.xy", "peaks.xy"}) {
    at = cgf.find("#        FILE_NAME  : " + std::string(curve) + "\n", at);
    EXPECT_NE(at, std::string::npos) << curve << "\n" << cgf;
    if (at == std::string::npos) at = 0;
    const std::string file = (job() / curve).string();
    ASSERT_TRUE(fs::exists(file)) << curve;
    EXPECT_EQ(read(file).rfind("! TITLE: nac_400.xye\n", 0), 0u) << curve;
  }
}

// The FWHM curve (623) with a diffractometer chosen for the fits asks
// nothing: it is the curve of the instrument's U, V, W over the range of
// the previous run, 0 to 0 before any, for the first preset (U 0.008,
// V -0.008, W 0.009) FWHM = sqrt(W) = 0.0949 at 0 (Caglioti, Paoletti &
// Ricci, Nucl. Instrum. 3 (1958) 223).  After a reset and the file opened
// again no diffractometer is chosen: its dialog (5572) comes again.
TEST_F(CurvidexTofSearch, FwhmCurveOfTheDiffractometerChosen) {
  const std::string irf = "file " + (job() / "nac.irf").string() + "\n";
  ASSERT_EQ(search_and_fit("14", irf + "answer no\nmenu 623\nanswer ok\n" + reopen + "menu 623\nbutton 16\n"), 0)
      << out();
  const std::string l = log();
  const size_t first = l.find("<< menu 623"), reload = l.find("<< menu 127");
  ASSERT_NE(first, std::string::npos) << l;
  ASSERT_NE(reload, std::string::npos) << l;
  const size_t dialog = l.find("id=5572", first);
  EXPECT_GT(dialog, reload) << l.substr(first, 2000);
  EXPECT_NE(dialog, std::string::npos);
  const std::string table = read(job() / "caglioti.xy");
  EXPECT_NE(table.find("\n   0.00   0.0949\n"), std::string::npos) << table;
}

// Own values in the diffractometer dialog (U 0.008, V -0.008, W 0.009,
// Z 0.01) are the fit model's, Z too: the FWHM curve then asks nothing and
// names them in its head (F7.4), FWHM = sqrt(U tan^2 0 + V tan 0 + W + Z / cos 0)
// = sqrt(0.019) = 0.1378 at 0, the range before any run (Caglioti's
// formula with the Z term).
TEST_F(CurvidexTofSearch, OwnDiffractometerValuesWithTheirZ) {
  const std::string own = "select 2 8\nbutton 14\nset 4 0.008\nset 6 -0.008\nset 8 0.009\nset 10 0.01\nbutton 11\n";
  ASSERT_EQ(curvidex("menu 401\nbutton 16\nanswer ok\nmenu 612\n" + own + "file " + (job() / "nac.irf").string() +
                         "\nanswer no\nmenu 623\nanswer ok\n" + quit,
                     "nac_400.xye 1"),
            0)
      << out();
  const std::string table = read(job() / "caglioti.xy");
  EXPECT_EQ(table.rfind("! Instrumental resolution fonction: U =  0.0080 V = -0.0080 W =  0.0090 Z =  0.0100\n", 0), 0u)
      << table;
  EXPECT_NE(table.find("\n   0.00   0.1378\n"), std::string::npos) << table;
}

// Cancel in the diffractometer dialog: no resolution file asked, no fit,
// no file written; a second "Profile fitting" asks again.
TEST_F(CurvidexTofSearch, CancelledDiffractometerFitsNothing) {
  ASSERT_EQ(search_and_fit("15", "menu 612\nbutton 15\n"), 0) << out();
  const std::string l = log();
  const size_t first = l.find("id=5570");
  ASSERT_NE(first, std::string::npos) << l;
  EXPECT_NE(l.find("id=5570", first + 1), std::string::npos);
  EXPECT_EQ(l.find("Select an IRF file"), std::string::npos);
  EXPECT_FALSE(fs::exists(job() / "nac_400_PF.new"));
  EXPECT_FALSE(fs::exists(job() / "nac_400_PF.OUT"));
  EXPECT_FALSE(fs::exists(job() / "nac_400_TOF.prf"));
}

// The diffractometer chosen serves until the plot state is set back:
// Reset and the file opened again (a search needs the one file on screen)
// clear it, so the second search's fit asks it again (and not the
// resolution file, still the one read) and reports its peaks in the result
// window.
TEST_F(CurvidexTofSearch, DiffractometerAskedAgainAfterAReload) {
  ASSERT_EQ(search_and_fit("14", "file " + (job() / "nac.irf").string() + "\nanswer no\n" + reopen +
                                     "menu 401\nbutton 16\nanswer ok\nmenu 612\nbutton 14\nanswer no\n"),
            0)
      << out();
  const std::string l = log();
  const size_t first = l.find("id=5570");
  ASSERT_NE(first, std::string::npos) << l;
  const size_t second_search = l.find("<< menu 612", l.find("<< menu 612") + 1);
  ASSERT_NE(second_search, std::string::npos);
  const size_t asked_again = l.find("id=5570", second_search);
  EXPECT_NE(asked_again, std::string::npos) << l.substr(second_search, 3000);
  EXPECT_EQ(l.find("id=5570", first + 1), asked_again);
  EXPECT_NE(l.find("text=\"Continue ?\"", second_search), std::string::npos);
  // The result window, whatever its number (the search's peak list has one too).
  const size_t window = l.find("\"Time of flight data profile refinement: \"", second_search);
  ASSERT_NE(window, std::string::npos) << l.substr(second_search);
  const size_t opened = l.rfind("open child ", window);
  const std::string result = "line @" + l.substr(opened + 11, window - opened - 12) + " \"";
  EXPECT_NE(l.find(result + "! TOF(init)    TOF(fin)    No. of Peaks", second_search), std::string::npos);
  EXPECT_EQ(l.find("\"Select an IRF file (IRESO=5):\"", second_search), std::string::npos);
}

}  // namespace curvidex_classic_tof_search_session_test
