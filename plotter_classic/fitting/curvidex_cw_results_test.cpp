#include "curvidex_cw_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_widths.h"
#include "korv_io_replace.h"
#include "korv_powderprofiles_finger.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace curvidex_cw_results_test {

using namespace curvidex_classic;

TEST(CurvidexCwResults, AgreementFactorsTable) {
  Fit_Points pts;
  pts.n = 3;
  pts.x = korv::Array1<float>(3, 0.0f);
  pts.y = pts.x;
  pts.yc = pts.x;
  pts.w = pts.x;
  const float yo[] = {100.0f, 200.0f, 400.0f}, yc[] = {110.0f, 190.0f, 400.0f};
  for (int i = 1; i <= 3; ++i) {
    pts.y(i) = yo[i - 1];
    pts.yc(i) = yc[i - 1];
  }
  // Counting weights w = 1/yo: sum w yo^2 = sum yo = 700, sum w d^2 = 1.5.
  for (int i = 1; i <= 3; ++i) pts.w(i) = 1.0f / pts.y(i);
  Agreement_Factors a = cwl_agreement_factors(pts, 1);
  EXPECT_NEAR(a.rp, 100.0 * 20.0 / 700.0, 1e-9);
  EXPECT_NEAR(a.rwp, 100.0 * std::sqrt(1.5 / 700.0), 1e-6);
  EXPECT_NEAR(a.rexp, 100.0 * std::sqrt(2.0 / 700.0), 1e-6);
  // Unit weights: Rwp and Rexp still over sum yo = 700 (sum w d^2 = 200).
  for (int i = 1; i <= 3; ++i) pts.w(i) = 1.0f;
  a = cwl_agreement_factors(pts, 1);
  EXPECT_NEAR(a.rwp, 100.0 * std::sqrt(200.0 / 700.0), 1e-6);
  EXPECT_NEAR(a.rexp, 100.0 * std::sqrt(2.0 / 700.0), 1e-6);
  EXPECT_EQ(cwl_agreement_line(a, 1.2345f), "       2.9      53.5      5.3452     1.23450    ");
}

// One single-line peak at 40 degrees on a flat background of 50.
CW_Fit_Context one_peak(float eta0) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  CW_Fit_Context f;
  f.model.Jobt = 2;
  f.model.Nbac = 2;
  f.model.bkg_pos(1) = 35.0f;
  f.model.bkg_pos(2) = 45.0f;
  f.npeaks = 1;
  f.LSQ_state.n_params = cw_parameter_count(2, 1);
  korv::Array1<float>& v = f.LSQ_state.values;
  v(6) = 0.01f;  // W: H = 0.1
  v(8) = eta0;
  v(10) = v(11) = 50.0f;
  v(12) = 40.0f;
  v(13) = 100.0f;
  f.LSQ_state.std_devs(6) = 0.001f;
  f.LSQ_state.std_devs(12) = 0.002f;
  float y = 0.0f;
  sum_pv_peaks(f, 1, 40.0f, y, korv::Array1<float>(1, 0.0f), nullptr);
  return f;
}

TEST(CurvidexCwResults, PeakWidthsByTheTchRelations) {
  curvidex_params p;
  for (const float eta : {0.0f, 0.3f, 0.7f, 1.0f}) {
    CW_Fit_Context f = one_peak(eta);
    std::vector<CW_Peak_Result> rows;
    ASSERT_TRUE(cwl_peak_results(p, f, 1.5406f, rows)) << eta;
    ASSERT_EQ(rows.size(), 1u);
    const CW_Peak_Result& r = rows[0];
    EXPECT_TRUE(r.voigt);
    EXPECT_NEAR(r.fwhm, 0.1f, 1e-6);
    // The split widths give back H by the fifth-power law.
    EXPECT_NEAR(tch_total_fwhm(r.hg, r.hl), 0.1f, 2e-6) << eta;
    // sigma(H) from sigma(W) alone: dH/dW = 1/(2 sqrt(W)) = 5.
    EXPECT_NEAR(r.sigma_fwhm, 0.005f, 1e-6);
    // The pseudo-Voigt's integral breadth is 1 / its unit-area height, and
    // Imax the background plus the intensity times that height.
    const double height = eta * 2.0 / (M_PI * 0.1) + (1.0 - eta) * 2.0 * std::sqrt(std::log(2.0) / M_PI) / 0.1;
    EXPECT_NEAR(r.beta, 1.0 / height, 1e-5) << eta;
    EXPECT_NEAR(r.imax, 50.0 + 100.0 * height, 0.02 * 100.0 * height) << eta;
    EXPECT_EQ(r.rst_row.substr(24, 12), "     2.25221");  // d = 1.5406 / (2 sin 20)
    // Position, sigma; a blank; intensity, sigma; a blank; then H (or, in
    // the window, the FWHM shift).
    EXPECT_EQ(r.ref_row.substr(0, 62), "   40.000000    0.002000       100.00        0.00     0.100000") << eta;
    EXPECT_EQ(r.window_row.substr(48, 14), "0     0.000000") << eta;
  }
  CW_Fit_Context g = one_peak(0.0f);
  std::vector<CW_Peak_Result> rows;
  ASSERT_TRUE(cwl_peak_results(p, g, 1.5406f, rows));
  EXPECT_NEAR(rows[0].hl, 0.0f, 1e-5);  // pure Gaussian
  EXPECT_NEAR(rows[0].hg, 0.1f, 1e-5);
  CW_Fit_Context l = one_peak(1.0f);
  ASSERT_TRUE(cwl_peak_results(p, l, 1.5406f, rows));
  EXPECT_NEAR(rows[0].hg, 0.0f, 2e-3);  // pure Lorentzian
  EXPECT_NEAR(rows[0].hl, 0.1f, 1e-4);
  // A mixing just above 1 has no TCH split: its TCH columns are marked
  // "    ******", four in the result rows, two (HG, HL) in the resolution row.
  CW_Fit_Context o = one_peak(1.000001f);
  ASSERT_TRUE(cwl_peak_results(p, o, 0.0f, rows));
  EXPECT_FALSE(rows[0].voigt);
  const std::string stars = "    ******";
  const std::string head = rows[0].ref_row.substr(0, 24 + 1 + 24 + 1 + 48);
  EXPECT_EQ(rows[0].ref_row.substr(head.size(), 40), stars + stars + stars + stars);
  EXPECT_NE(rows[0].window_row.find(stars + stars + stars + stars), std::string::npos);
  EXPECT_EQ(rows[0].irf_row.substr(0, 1 + 12 + 1 + 20), "    40.000000 " + stars + stars);
  EXPECT_EQ(rows[0].rst_row.size(), 24u + 24u + 1u + 48u);  // no d column
}

TEST(CurvidexCwResults, RefitReplacesTheRowsOfThePreviousFit) {
  const auto path = std::filesystem::temp_directory_path() / "curvidex_refit.REF";
  {
    std::ofstream out(path);
    out << "header\nold 1\nold 2\n";
  }
  ASSERT_TRUE(replace_last_rows(path.string(), 2, {"new 1", "new 2", "new 3"}));
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"header", "new 1", "new 2", "new 3"}));
  ASSERT_TRUE(replace_last_rows(path.string(), 0, {"more"}));
  std::ifstream again(path);
  int count = 0;
  for (std::string l; std::getline(again, l);) ++count;
  EXPECT_EQ(count, 5);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  std::filesystem::remove(path);
}

// A refit on a full disk: false, and the results of the earlier fits byte
// for byte (the rows are written whole or not at all).
TEST(CurvidexCwResults, RefitOnAFullDiskKeepsTheEarlierRows) {
  korv::test::Scratch_Dir dir("curvidex_refit_full");
  const std::string path = (dir.path / "FAP_PF.REF").string(), old = "header\nold 1\nold 2\n";
  korv::test::write_file(path, old);
  korv::io::set_write_fault(20);
  const bool written = replace_last_rows(path, 2, {"new 1", "new 2", "new 3"});
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(written);
  EXPECT_EQ(korv::test::read_file(path), old);
  EXPECT_EQ(korv::test::folder_files(dir.path).size(), 1u);
}

// The report around the peak rows: a refit repeats the data file after a
// rule of 120 dashes; a job-file fit names its input and the chosen data
// file; the range line and a global parameter with its deviation in
// F12.4 and F14.6; the output files named after the chosen file's base,
// the resolution file before the intrinsic components.
TEST(CurvidexCwResults, ReportHeaderAndOutputList) {
  CW_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Npeak = 3;
  f.model.Ang_init = 25.56f, f.model.Ang_fin = 26.2f;
  f.model.bkg_pos(1) = 25.56f, f.model.bkg_pos(2) = 26.2f;
  f.LSQ_state.values(8) = 0.549525f, f.LSQ_state.std_devs(8) = 0.023543f;
  f.LSQ_state.values(10) = 403.2043f;
  CW_Report_Names n;
  n.fit_file_name = "/data/FAP.XRA";
  n.chosen_name = "FAP.XRA";
  n.lambda1 = 1.54056f, n.lambda2 = 1.54439f;
  n.refit = true;
  std::vector<std::string> w = cwl_report_header(f, n);
  ASSERT_GE(w.size(), 22u);
  EXPECT_EQ(w[0], "");
  EXPECT_EQ(w[1], std::string(120, '-'));
  EXPECT_EQ(w[2], " Data file            : /data/FAP.XRA");
  EXPECT_EQ(w[5], w[2]);
  EXPECT_EQ(w[6], " => TITLE: /data/FAP.XRA");
  EXPECT_EQ(w[7], "! 2Theta(in)    2Theta(fin)    No. of Peaks      25.5600     26.2000        3");
  EXPECT_EQ(w[8], " => Wave (A)                :      1.540560      1.544390");
  EXPECT_EQ(w[16], " => Parameter Eta0          :      0.549525      0.023543");
  EXPECT_EQ(w[19], "           25.5600          403.2043            0.0000");
  n.refit = false;
  n.fit_from_pik_file = true;
  n.pik_file_name = "/data/fap.pik";
  w = cwl_report_header(f, n);
  EXPECT_EQ(w[2], " Input parameters file: /data/fap.pik");
  EXPECT_EQ(w[3], "");  // one blank, trailing blanks removed
  EXPECT_EQ(w[4], " => TITLE: FAP.XRA");
  const std::vector<std::string> end = cwl_report_end("/data/FAP.XRA", true, true);
  ASSERT_EQ(end.size(), 8u);
  EXPECT_EQ(end[0], " ");  // a line holding one blank, then the list
  EXPECT_EQ(end[1], " Output files:");
  EXPECT_EQ(end[2], "    . FAP_PF.new:  input file with refined parameters");
  EXPECT_EQ(end[6], "    . FAP_PF.IRF:  instrumental resolution file");
  EXPECT_EQ(end[7], std::string(80, '*'));
  EXPECT_EQ(cwl_report_end("FAP.XRA", false, true)[6], "    . FAP_PF.IPC:  intrinsic profile components");
}

}  // namespace curvidex_cw_results_test
