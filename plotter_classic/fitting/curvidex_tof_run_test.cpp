#include "curvidex_tof_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_peak_search.h"
#include "curvidex_single_peak.h"
#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_tof_run_test {

using namespace curvidex_classic;

TEST(CurvidexTofRun, NacJobWritesItsFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_tof_run";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ifstream in(std::string(CURVIDEX_FIT_TESTDATA) + "/nac_400.xye");
  std::vector<float> xs, ys;
  for (float x, y, s; in >> x >> y >> s;) {
    xs.push_back(x);
    ys.push_back(y);
  }
  const int n = static_cast<int>(xs.size());
  curvidex_params p;
  p.dims = Store_Dimensions{6, n, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = n;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = xs[static_cast<size_t>(i - 1)];
    p.store.Y(i, 1) = ys[static_cast<size_t>(i - 1)];
  }
  const std::vector<std::string> lines = {"NAC (400)", "56000 60500 2 1 30 10 1 0 0 0 0 0", "22598.593",
                                          "0.04447 0", "0.02193 0", "0 0", "0 0", "2000 1", "0 0",
                                          "56000 400 1", "60500 400 1", "57800 600000 0 0 0 0  1 1 0 0 0 0"};
  std::vector<TOF_Job> jobs;
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(lines, jobs, error)) << error;
  CW_Run_Options o;
  o.fit_file_name = (dir / "PG3_22048.gsa").string();
  o.data_dir = dir.string() + "/";
  o.data_name = "PG3_22048.gsa";
  TOF_Run_Result r;
  Fit_Services s;
  ASSERT_EQ(tof_profile_fitting(p, jobs[0], s, o, r), 0);
  EXPECT_GT(r.agreement.rwp, 0.0);
  ASSERT_EQ(r.table.size(), 3u);
  // The refined job file reads back; the profile file has its four header
  // lines and one line a point.
  std::vector<TOF_Job> again;
  ASSERT_TRUE(tof_read_job_file((dir / "PG3_22048_PF.new").string(), again, error)) << error;
  EXPECT_NEAR(again[0].fit.LSQ_state.values(9), jobs[0].fit.LSQ_state.values(9), 1e-3);
  std::ifstream prf(dir / "PG3_22048_TOF.prf");
  int count = 0;
  for (std::string l; std::getline(prf, l);) ++count;
  EXPECT_EQ(count, 4 + n);
  EXPECT_EQ(p.state.selection.nb_patterns, 4);
  std::filesystem::remove_all(dir);
}

// A refit of the NAC (400) job, as the fit shown is refitted, adds its
// table to "_PF.REF" after the first one: the file then holds two titles
// and four rows (each peak's values and their standard deviations).
TEST(CurvidexTofRun, ARefitAddsItsTable) {
  korv::test::Scratch_Dir dir("tof_refit_ref");
  std::ifstream in(std::string(CURVIDEX_FIT_TESTDATA) + "/nac_400.xye");
  std::vector<float> xs, ys;
  for (float x, y, e; in >> x >> y >> e;) xs.push_back(x), ys.push_back(y);
  const int n = static_cast<int>(xs.size());
  curvidex_params p;
  p.dims = Store_Dimensions{6, n, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.store.nombre_de_points(1) = n;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = xs[static_cast<size_t>(i - 1)];
    p.store.Y(i, 1) = ys[static_cast<size_t>(i - 1)];
  }
  const std::vector<std::string> lines = {"NAC (400)", "56000 60500 2 1 30 10 1 0 0 0 0 0", "22598.593",
                                          "0.04447 0", "0.02193 0", "0 0", "0 0", "2000 1", "0 0",
                                          "56000 400 1", "60500 400 1", "57800 600000 0 0 0 0  1 1 0 0 0 0"};
  std::vector<TOF_Job> jobs;
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(lines, jobs, error)) << error;
  CW_Run_Options o;
  o.fit_file_name = (dir.path / "nac.gsa").string();
  o.data_dir = dir.path.string() + "/";
  o.data_name = "nac.gsa";
  o.make_plots = false;
  TOF_Run_Result first, second;
  Fit_Services s;
  ASSERT_EQ(tof_profile_fitting(p, jobs[0], s, o, first), 0);
  o.refit = true;
  o.previous_peaks = 2 + static_cast<int>(first.table.size());
  ASSERT_EQ(tof_profile_fitting(p, jobs[0], s, o, second), 0);
  std::ifstream ref(dir.path / "nac_PF.REF");
  int titles = 0, rows = 0;
  for (std::string l; std::getline(ref, l);) {
    if (l == " => TITLE: nac.gsa") ++titles;
    if (!l.empty() && l[0] != '!' && l.find("TITLE") == std::string::npos) ++rows;
  }
  EXPECT_EQ(titles, 2);
  EXPECT_EQ(rows, 4);
}

// The end of the result window: the agreement block, a line of one
// blank, " Output files:" and the three files of the job.
TEST(CurvidexTofRun, TheReportEndsWithItsOutputFiles) {
  const std::vector<std::string> lines = {"NAC (400)", "56000 60500 2 1 30 10 1 0 0 0 0 0", "22598.593",
                                          "0.04447 0", "0.02193 0", "0 0", "0 0", "2000 1", "0 0",
                                          "56000 400 1", "60500 400 1", "57800 600000 0 0 0 0  1 1 0 0 0 0"};
  std::vector<TOF_Job> jobs;
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(lines, jobs, error)) << error;
  CW_Report_Names names;
  names.fit_file_name = "/data/nac.gsa";
  names.chosen_name = "/data/nac.gsa";
  const std::vector<std::string> w = tof_report_lines(jobs[0], TOF_Run_Result{}, names);
  ASSERT_GE(w.size(), 5u);
  const std::vector<std::string> end(w.end() - 5, w.end());
  const std::vector<std::string> want = {" ", " Output files:",
                                         "    . nac_PF.new:  input file with refined parameters",
                                         "    . nac_PF.out:  summary of the fitting procedure",
                                         "    . nac_PF.ref:  refined profile parameters (positions, intensities, H ... )"};
  EXPECT_EQ(end, want);
}

// The (400) reflection of NAC found by the automatic search and fitted at
// once from the model the search gives: the resolution of the bank's 1.066
// A frame (testdata SOURCES: alpha1 0.132504624, beta 0.111601941 +
// 0.002727321/d^4, the Gaussian variance 11086 microseconds^2 near that d),
// position, height and background refined.  The fitted position is that of
// the independent fit of the same points with the same shape, T0 = 57885.1
// +- 1.9 microseconds (scipy curve_fit of the back-to-back exponentials
// convoluted with a Gaussian, R. B. Von Dreele et al., J. Appl. Cryst. 15
// (1982) 581), within the spread its fixed width allows.
TEST(CurvidexTofRun, SearchedNacPeakFittedAtOnce) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_tof_search_run";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ifstream in(std::string(CURVIDEX_FIT_TESTDATA) + "/nac_400.xye");
  std::vector<float> xs, ys, ss;
  for (float x, y, e; in >> x >> y >> e;) xs.push_back(x), ys.push_back(y), ss.push_back(e);
  const int n = static_cast<int>(xs.size());
  curvidex_params p;
  p.dims = Store_Dimensions{6, n, 10};
  ASSERT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = n;
  p.store.trace_pattern(1) = 1;
  for (int i = 1; i <= n; ++i) {
    p.store.X(i, 1) = xs[static_cast<size_t>(i - 1)];
    p.store.Y(i, 1) = ys[static_cast<size_t>(i - 1)];
  }
  // The weights from the file's sigmas.
  p.store.sigY = korv::Array2<float>(n, 6, 0.0f);
  p.store.sigma = korv::Array1<int>(6, 0);
  p.store.sigma(1) = 1;
  for (int i = 1; i <= n; ++i) p.store.sigY(i, 1) = ss[static_cast<size_t>(i - 1)];
  p.arith.frame_x_min = xs.front();
  p.arith.frame_x_max = xs.back();
  // The thresholds of noisy data: the one line stands out of the counts.
  Peak_Search_Settings noisy;
  noisy.peak_threshold = 0.2f;
  noisy.smoothing_iterations = 10;
  Peak_Search_Result r;
  ASSERT_TRUE(automatic_search(p, noisy, false, r));
  ASSERT_GE(r.npk, 1);
  IRF_Resolution irf;
  irf.irf_sigma = {0.0f, 0.0f, 11086.0f};
  irf.irf_alfbe = {0.0f, 0.111601941f, 0.132504624f, 0.002727321f};
  TOF_Job job;
  ASSERT_TRUE(tof_model_from_peak_search(p, r, irf, 22600.248f, job.fit));
  job.fit.LSQ_conditions.max_cycles = 30;
  // The strongest peak found: the (400) line.
  int top = 1;
  for (int j = 2; j <= r.npk; ++j)
    if (r.intensity[static_cast<size_t>(j - 1)] > r.intensity[static_cast<size_t>(top - 1)]) top = j;
  const int b = job.fit.model.first_peak_index + 6 * (top - 1);
  CW_Run_Options o;
  o.fit_file_name = (dir / "nac_400.xye").string();
  o.data_dir = dir.string() + "/";
  o.data_name = "nac_400.xye";
  o.make_plots = false;
  TOF_Run_Result result;
  Fit_Services s;
  ASSERT_EQ(tof_profile_fitting(p, job, s, o, result), 0);
  EXPECT_TRUE(job.fit.LSQ_conditions.converged);
  EXPECT_NEAR(job.fit.LSQ_state.values(b), 57885.1, 5.0);
  EXPECT_GT(job.fit.LSQ_state.values(b + 1), 0.0f);
  EXPECT_LT(result.chi2, 3.0f);  // the line within the data's error bars
  std::filesystem::remove_all(dir);
}

// A job whose model matches its points within 0.01 count (a flat
// background of 400 counts, the one peak without intensity) converges with
// a chi2 of about 0.01^2 / 400, below 1e-5: it gives no output, yet its range is kept among the fitted ranges
// and the excluded regions are drawn, as for any converged job.  A refit
// adds no range.
TEST(CurvidexTofRun, AConvergedJobWithoutOutputKeepsItsRange) {
  korv::test::Scratch_Dir dir("tof_zero_chi2");
  const int n = 91;
  for (const bool refit : {false, true}) {
    curvidex_params p;
    p.dims = Store_Dimensions{6, n, 10};
    ASSERT_EQ(allocate_arrays(p), "");
    init_param(p, [](const char*) { return std::string(); });
    p.state.selection.nb_patterns = 1;
    p.store.nombre_de_points(1) = n;
    for (int i = 1; i <= n; ++i) {
      p.store.X(i, 1) = 56000.0f + 50.0f * static_cast<float>(i - 1);
      p.store.Y(i, 1) = i % 2 == 0 ? 400.01f : 399.99f;
    }
    const std::vector<std::string> lines = {"flat", "56000 60500 2 1 30 10 1 0 0 0 0 0", "22598.593",
                                            "0.04447 0", "0.02193 0", "0 0", "0 0", "2000 0", "0 0",
                                            "56000 400 1", "60500 400 1", "57800 0 0 0 0 0  0 0 0 0 0 0"};
    std::vector<TOF_Job> jobs;
    std::string error;
    ASSERT_TRUE(tof_read_job_lines(lines, jobs, error)) << error;
    CW_Run_Options o;
    o.fit_file_name = (dir.path / "flat.gsa").string();
    o.data_dir = dir.path.string() + "/";
    o.data_name = "flat.gsa";
    o.make_plots = false;
    o.refit = refit;
    TOF_Run_Result r;
    Fit_Services s;
    EXPECT_EQ(tof_profile_fitting(p, jobs[0], s, o, r), 1) << refit;
    ASSERT_TRUE(jobs[0].fit.LSQ_conditions.converged) << refit;
    EXPECT_LT(r.chi2, 1.0e-5f) << refit;
    EXPECT_TRUE(p.state.drawing.plot_in_excluded_regions) << refit;
    EXPECT_EQ(p.state.drawing.nb_fitted_ranges, refit ? 0 : 1);
    if (!refit) {
      EXPECT_EQ(p.store.angle_min_zone_exclue(1), 56000.0f);
      EXPECT_EQ(p.store.angle_max_zone_exclue(1), 60500.0f);
    }
  }
}

}  // namespace curvidex_tof_run_test

namespace curvidex_tof_run_test {

// A job with Sig-0, both background heights and the peak's position and
// intensity refined (5 parameters), read from its lines.
void read_starting_job(std::vector<TOF_Job>& jobs) {
  const std::vector<std::string> lines = {"NAC", "57000 58600 2 1 20 11 1 0 0 0 0 25.4", "22598.6",
                                          "0.08 0", "0.02 0", "1.0 0", "20.0 0", "300.0 1", "0.1 0",
                                          "56500 40 1", "58700 42 1", "57890 8000 0 0 0 0  1 1 0 0 0 0"};
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(lines, jobs, error)) << error;
}

// The listing's head of a job with Sig-0, both background heights and the
// peak's position and intensity refined (5 parameters), the range widened
// to the background points; each field as its format writes it by hand.
TEST(CurvidexTofRun, ListingHeadOfTheStartingModel) {
  std::vector<TOF_Job> jobs;
  read_starting_job(jobs);
  ASSERT_FALSE(jobs.empty());
  const std::vector<std::string> h = tof_out_header(jobs.at(0).fit, "PG3_22048.gsa");
  const std::vector<std::string> want = {
      " ", " ", "            ------------------------------------ ", "                  --- PROGRAM: Chronvar ---"};
  ASSERT_GT(h.size(), 30u);
  EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 4), want);
  EXPECT_EQ(h[5], "                (version 0.1 January 2003) ");
  EXPECT_EQ(h[6], h[2]);
  const std::vector<std::string> rest = {
      "",
      " => TITLE: PG3_22048.gsa",
      "",
      " => TOF range, peaks and cycles read ",
      " => TOF(init)       :      56500.000",
      " => TOF(fin )       :      58700.000",
      " => Number of peaks :     1",
      " => Number of background points :     2",
      " => Number of cycles:    20",
      "",
      " => Global parameters          Flag",
      " => Global-Alpha      0.080000  0",
      " => Global-Beta       0.020000  0",
      " => Sig-2             1.000000  0",
      " => Sig-1            20.000000  0",
      " => Sig-0           300.000000  1",
      " => Global-Eta        0.100000  0",
      "",
      " => Background parameters",
      "      Scatt. Variable     Background  Flag",
      "        56500.0000           40.0000   1",
      "        58700.0000           42.0000   1",
      "",
      "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags",
      "",
      "  57890.000000       8000.00      0.000000      0.000000      0.000000      0.000000      1 1 0 0 0 0",
      "",
      " => Total number of refined parameters:    5",
      ""};
  EXPECT_EQ(std::vector<std::string>(h.begin() + 7, h.end()), rest);
}

}  // namespace curvidex_tof_run_test

namespace curvidex_tof_run_test {

// The log's copy: the listing's lines, each trimmed and the empty ones
// kept, after two lines of one blank; the banner's program and version lines
// one blank further in, the globals as F12.4 and the peak as
// (F14.4, F14.2, 4F14.5, 5X, 6I2); the count of refined parameters closes it.
TEST(CurvidexTofRun, LogHeadOfTheStartingModel) {
  std::vector<TOF_Job> jobs;
  read_starting_job(jobs);
  ASSERT_FALSE(jobs.empty());
  const std::vector<std::string> h = tof_log_header(jobs.at(0).fit, "NAC");
  const std::vector<std::string> want = {
      " ",
      " ",
      "            ------------------------------------",
      "                   --- PROGRAM: Chronvar ---",
      "          Curvidex time-of-flight peak fitting",
      "                 (version 0.1 January 2003)",
      "            ------------------------------------",
      "",
      " => TITLE: NAC",
      "",
      " => TOF range, peaks and cycles read",
      " => TOF(init)       :      56500.000",
      " => TOF(fin )       :      58700.000",
      " => Number of peaks :     1",
      " => Number of background points :     2",
      " => Number of cycles:    20",
      "",
      " => Global parameters          Flag",
      " => Global-Alpha      0.0800  0",
      " => Global-Beta       0.0200  0",
      " => Sig-2             1.0000  0",
      " => Sig-1            20.0000  0",
      " => Sig-0           300.0000  1",
      " => Global-Eta        0.1000  0",
      "",
      " => Background parameters",
      "      Scatt. Variable     Background  Flag",
      "        56500.0000           40.0000   1",
      "        58700.0000           42.0000   1",
      "",
      "    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags",
      "",
      "    57890.0000       8000.00       0.00000       0.00000       0.00000       0.00000      1 1 0 0 0 0",
      "",
      " => Total number of refined parameters:    5"};
  EXPECT_EQ(h, want);
}

}  // namespace curvidex_tof_run_test
