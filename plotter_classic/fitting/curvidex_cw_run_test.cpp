#include "curvidex_cw_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_store.h"
#include "korv_test_files.h"

namespace curvidex_cw_run_test {

using namespace curvidex_classic;

std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The fluorapatite pattern in the store and a job on its (002) doublet.
struct Fap {
  curvidex_params p;
  std::vector<CW_Job> jobs;
  Fap() {
    std::ifstream in(std::string(CURVIDEX_FIT_TESTDATA) + "/FAP.XRA");
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<float> counts;
    while (std::getline(in, line))
      for (size_t at = 0; at < line.size(); at += 8) {
        const std::string field = line.substr(at, 8);
        if (field.find_first_not_of(" \r") != std::string::npos) counts.push_back(std::stof(field));
      }
    const int n = static_cast<int>(counts.size());
    p.dims = Store_Dimensions{8, n, 10};
    EXPECT_EQ(allocate_arrays(p), "");
    init_param(p, [](const char*) { return std::string(); });
    p.state.selection.nb_patterns = 1;
    p.store.nombre_de_points(1) = n;
    for (int i = 1; i <= n; ++i) {
      p.store.X(i, 1) = 15.0f + 0.02f * (i - 1);
      p.store.Y(i, 1) = counts[static_cast<size_t>(i - 1)];
    }
    const std::string job =
        "FAP (002)\n"
        "  25.3 26.4 2 1 30 0 10 1 0 0 50 0 0.0 0\n"
        "  1.540560 1.544390\n"
        "  0.5 0\n 0 0\n 0 0\n 0 0\n 0 0\n 0.005 1\n 0 0\n 0.5 1\n 0 0\n"
        "  25.3 300 1\n  26.4 300 1\n"
        "  25.82 500 0 0  1 1 0 0\n";
    std::vector<std::string> lines;
    std::istringstream is(job);
    for (std::string l; std::getline(is, l);) lines.push_back(l);
    std::string error;
    EXPECT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  }
};

TEST(CurvidexCwRun, FluorapatiteJobWritesItsFiles) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_cw_run";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Fap fap;
  ASSERT_EQ(fap.jobs.size(), 1u);
  CW_Run_Options o;
  o.fit_file_name = (dir / "FAP.XRA").string();
  o.data_dir = dir.string() + "/";
  o.data_name = "FAP.XRA";
  o.lambda1 = 1.54056f;
  CW_Run_Result r;
  CW_Job job = fap.jobs[0];
  ASSERT_EQ(cwl_profile_fitting(fap.p, job, {}, o, r), 0);
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_NEAR(r.peaks[0].position, 25.80f, 0.05f);
  EXPECT_GT(r.agreement.rwp, 0.0);
  // The refined job file reads back as the next job's input.
  std::vector<CW_Job> again;
  std::string error;
  ASSERT_TRUE(cwl_read_job_file((dir / "FAP_PF.new").string(), again, error)) << error;
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NEAR(again[0].fit.LSQ_state.values(12), job.fit.LSQ_state.values(12), 1e-5);
  EXPECT_NEAR(again[0].fit.LSQ_state.values(13), job.fit.LSQ_state.values(13), 0.01);
  // The profile file: seven header lines and one line a fitted point.
  const auto plv = file_lines(dir / "FAP_PF.PLV");
  ASSERT_GT(plv.size(), 7u);
  EXPECT_EQ(plv[0], " => TITLE: FAP (002)");  // the job's title, not the data file's name
  EXPECT_EQ(plv.size(), 7u + 56u);  // 25.30 .. 26.40 on the 0.02 grid
  EXPECT_NE(file_lines(dir / "FAP_PF.OUT").size(), 0u);
  // "_PF.REF": an empty line, the title, the column header, the row.
  const auto ref = file_lines(dir / "FAP_PF.REF");
  ASSERT_EQ(ref.size(), 4u);
  EXPECT_EQ(ref[0], "");
  EXPECT_EQ(ref[1].substr(0, 11), " => TITLE: ");
  EXPECT_EQ(ref[1].substr(ref[1].size() - 7), "FAP.XRA");
  EXPECT_EQ(ref[2], std::string("!   Position      Sigma     Intensity       Sigma       FWHM        Sigma       Eta         Sigma") +
                        "       HG**2          HG        HL       Beta_G       Beta_L       Beta        Imax");
  // "_PF.RST": its six header lines (with the d column), then the row.
  const auto rst = file_lines(dir / "FAP_PF.RST");
  ASSERT_EQ(rst.size(), 7u);
  EXPECT_EQ(rst[0], "! Curvidex profile fitting results:");
  EXPECT_EQ(rst[5], "!" + std::string(114, '-'));
  // A refit of the result shown appends its rows after the first fit's:
  // a second block in "_PF.REF", a second row under the one header of
  // "_PF.RST".
  o.refit = true;
  o.previous_peaks = 1;
  CW_Job second = again[0];
  ASSERT_EQ(cwl_profile_fitting(fap.p, second, {}, o, r), 0);
  const auto ref2 = file_lines(dir / "FAP_PF.REF");
  ASSERT_EQ(ref2.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(ref2.begin(), ref2.begin() + 3), std::vector<std::string>(ref.begin(), ref.begin() + 3));
  EXPECT_EQ(ref2[3], ref[3]);  // the first fit's row kept
  EXPECT_EQ(ref2[4], "");
  EXPECT_EQ(ref2[6], ref[2]);
  const auto rst2 = file_lines(dir / "FAP_PF.RST");
  ASSERT_EQ(rst2.size(), 8u);
  EXPECT_EQ(rst2[6], rst[6]);
  EXPECT_EQ(rst2[0], "! Curvidex profile fitting results:");
  EXPECT_EQ(std::count(rst2.begin(), rst2.end(), rst[0]), 1);
  EXPECT_EQ(fap.p.state.selection.nb_patterns, 4);  // observed, calculated, difference, markers
  std::filesystem::remove_all(dir);
}

// A converged job keeps its range after the excluded regions (the points
// of the job's range on the 0.02 grid: 25.30 .. 26.40) and has them drawn;
// a refit, or no room left in the 100 entries, keeps none.
TEST(CurvidexCwRun, ConvergedFitKeepsItsRangeAfterTheExcludedRegions) {
  Fap fap;
  ASSERT_EQ(fap.jobs.size(), 1u);
  Drawing_State& d = fap.p.state.drawing;
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_cw_run_ranges";
  std::filesystem::create_directories(dir);
  d.nb_excluded_regions = 2;
  fap.p.store.angle_min_zone_exclue(1) = 16.0f, fap.p.store.angle_max_zone_exclue(1) = 17.0f;
  fap.p.store.angle_min_zone_exclue(2) = 40.0f, fap.p.store.angle_max_zone_exclue(2) = 41.0f;
  CW_Run_Options o;
  o.fit_file_name = (dir / "FAP.XRA").string();
  o.data_name = "FAP.XRA";
  o.make_plots = false;
  CW_Run_Result r;
  CW_Job job = fap.jobs[0];
  ASSERT_EQ(cwl_profile_fitting(fap.p, job, {}, o, r), 0);
  ASSERT_TRUE(job.fit.LSQ_conditions.converged);
  EXPECT_EQ(d.nb_fitted_ranges, 1);
  EXPECT_NEAR(fap.p.store.angle_min_zone_exclue(3), 25.30f, 1e-3f);
  EXPECT_NEAR(fap.p.store.angle_max_zone_exclue(3), 26.40f, 1e-3f);
  EXPECT_EQ(fap.p.store.angle_max_zone_exclue(2), 41.0f);  // the regions untouched
  EXPECT_TRUE(d.plot_in_excluded_regions);
  o.refit = true;
  CW_Job again = fap.jobs[0];
  ASSERT_EQ(cwl_profile_fitting(fap.p, again, {}, o, r), 0);
  EXPECT_EQ(d.nb_fitted_ranges, 1);
  o.refit = false;
  d.nb_excluded_regions = 99;  // 99 regions and the range above: full
  CW_Job full = fap.jobs[0];
  ASSERT_EQ(cwl_profile_fitting(fap.p, full, {}, o, r), 0);
  EXPECT_EQ(d.nb_fitted_ranges, 1);
  std::filesystem::remove_all(dir);
}

// The bundled job file of the two fluorapatite doublets, as a user's copy
// changed by one number: the (102) peak, whose free fit finds an intensity
// of 385, with its intensity held at the starting 500 (or at 4000, or 150)
// fits the doublet's shape through an eta beyond 1 (or below 0).  That fit
// still gives its result: the listing, the refined job file and the rows
// of "_PF.REF", where a peak that is no pseudo-Voigt (eta outside 0..1)
// carries "    ******" in place of its Thompson-Cox-Hastings widths.  Held
// at the free fit's value, the fit stays a pseudo-Voigt and its row has
// the widths.  The user's job file stays as it was.
TEST(CurvidexCwRun, FitLeavingThePseudoVoigtIsWrittenWithStarRows) {
  const std::string bundled = korv::test::read_file(std::string(CURVIDEX_EXAMPLES) + "/fap.pik");
  const std::string free_peak = "  28.10 500 0 0  1 1 0 0";
  ASSERT_NE(bundled.find(free_peak), std::string::npos);
  struct Case {
    const char* what;
    const char* line;  // the (102) peak line of the copy
    bool voigt;        // the refined eta within 0..1
  } cases[] = {
      {"as bundled", "  28.10 500 0 0  1 1 0 0", true},
      {"intensity held", "  28.10 500 0 0  1 0 0 0", false},
      {"intensity held high", "  28.10 4000 0 0  1 0 0 0", false},
      {"intensity held at the free fit's", "  28.10 385 0 0  1 0 0 0", true},
      {"intensity held low", "  28.10 150 0 0  1 0 0 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("curvidex_diverged");
    std::string text = bundled;
    text.replace(text.find(free_peak), free_peak.size(), c.line);
    const std::string pik = (dir.path / "fap.pik").string();
    korv::test::write_file(pik, text);
    std::vector<CW_Job> jobs;
    std::string error;
    ASSERT_TRUE(cwl_read_job_file(pik, jobs, error)) << error;
    ASSERT_EQ(jobs.size(), 2u);
    Fap fap;
    CW_Run_Options o;
    o.fit_file_name = (dir.path / "FAP.XRA").string();
    o.data_dir = dir.path.string() + "/";
    o.data_name = "FAP.XRA";
    o.lambda1 = 1.54056f;
    o.make_plots = false;
    std::vector<std::string> boxes;
    Fit_Services s;
    s.message = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
    CW_Run_Result r;
    CW_Job job = jobs[1];
    EXPECT_EQ(cwl_profile_fitting(fap.p, job, s, o, r), 0);
    for (const std::string& b : boxes) EXPECT_EQ(b.find("diverged"), std::string::npos) << b;
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_EQ(r.peaks[0].voigt, c.voigt) << r.peaks[0].eta;
    EXPECT_EQ(r.peaks[0].eta >= 0.0f && r.peaks[0].eta <= 1.0f, c.voigt) << r.peaks[0].eta;
    EXPECT_NEAR(r.peaks[0].position, 28.1f, 0.1f);
    ASSERT_TRUE(std::filesystem::exists(dir.path / "FAP_PF.new"));
    const std::string ref = korv::test::read_file((dir.path / "FAP_PF.REF").string());
    const std::string row = korv::test::split_lines(ref).back();
    EXPECT_EQ(row.find("    ******    ******    ******    ******") != std::string::npos, !c.voigt) << row;
    EXPECT_EQ(korv::test::read_file(pik), text);  // the user's job file unchanged
  }
}

// A simulation writes profile.som in the current folder, not beside the
// data file.
TEST(CurvidexCwRun, SimulationJob) {
  korv::test::Scratch_Dir here("curvidex_cw_sim_run");
  const auto data = here.path / "data";
  std::filesystem::create_directories(data);
  const auto start = std::filesystem::current_path();
  std::filesystem::current_path(here.path);
  Fap fap;
  CW_Job job = fap.jobs[0];
  job.fit.model.Jobt = 4;
  CW_Run_Options o;
  o.fit_file_name = (data / "FAP.XRA").string();
  CW_Run_Result r;
  ASSERT_EQ(cwl_profile_fitting(fap.p, job, {}, o, r), 0);
  EXPECT_GT(r.simulated_points, 0);
  EXPECT_TRUE(std::filesystem::exists(here.path / "profile.som"));
  EXPECT_FALSE(std::filesystem::exists(data / "profile.som"));
  std::filesystem::current_path(start);
}

}  // namespace curvidex_cw_run_test

namespace curvidex_cw_run_test {

// The listing's head of a two-peak doublet job: the range and counts, the
// wavelengths, the globals, the background and peaks of the job file with
// their codes, and the count of non-zero codes (11); each field as its
// format writes it by hand.
TEST(CurvidexCwRun, ListingHeadOfTheStartingModel) {
  const std::vector<std::string> lines = {
      "FAP doublets", "25.25 26.4 2 2 15 0 10 1 0 0 50 1 20 1", "1.540560 1.544390",
      "0.5 1", "0.02 1", "0.0 0", "0.0 0", "0.0 0", "0.005 1", "0.0 0", "0.5 1", "0.0 0",
      "25.25 300.0 1", "26.4 310.0 1", "25.75 5000.0 0.0 0.0 1 1 0 0", "26.10 1000.0 0.01 0.0 1 1 1 0"};
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  const std::vector<std::string> h = cwl_out_header(jobs.at(0).fit, "FAP.XRA", 1.54056f, 1.54439f);
  ASSERT_GT(h.size(), 40u);
  EXPECT_EQ(h[3], "                  --- PROGRAM: Pelvar ---");
  EXPECT_EQ(h[2], "            ------------------------------------ ");
  EXPECT_EQ(h[6], h[2]);
  const std::vector<std::string> rest = {
      "",
      " => TITLE: FAP.XRA",
      "",
      " => 2Theta range, peaks and cycles read ",
      " => 2Theta(init)    :    25.250000",
      " => 2Theta(fin )    :    26.400000",
      " => Number of peaks :     2",
      " => Number of background points :     2",
      " => Number of cycles:    15",
      " => Wave (A)               :      1.540560      1.544390",
      "",
      " => Global parameters                 Flag",
      " => Kalph2/Kalph1 ratio    :      0.500000  1",
      " => Asymmetry parameter S_L:      0.020000  1",
      " => Asymmetry parameter D_L:      0.000000  0",
      "",
      "      Profile Parameters for Pseudo-Voigt",
      "        pV(x) = ETA* L(x) + (1-ETA)* G(x)",
      "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT",
      "    ETA  = Eta0 + X * 2T ",
      "",
      " => Parameter  U           :      0.000000  0",
      " => Parameter  V           :      0.000000  0",
      " => Parameter  W           :      0.005000  1",
      " => Parameter  Z           :      0.000000  0",
      " => Parameter Eta0         :      0.500000  1",
      " => Parameter  X           :      0.000000  0",
      "",
      " => Background parameters",
      "      Scatt. Variable     Background  Flag",
      "           25.2500          300.0000   1",
      "           26.4000          310.0000   1",
      "",
      "      Position      Intensity      D-Gamma         D-Eta          Flags",
      "",
      "     25.750000       5000.00      0.000000      0.000000       1  1  0  0",
      "     26.100000       1000.00      0.010000      0.000000       1  1  1  0",
      "",
      " => Total number of refined parameters:   11",
      ""};
  ASSERT_EQ(h.size(), 7 + rest.size());
  for (size_t k = 0; k < rest.size(); ++k) EXPECT_EQ(h[7 + k], rest[k]) << k;
}

}  // namespace curvidex_cw_run_test

namespace curvidex_cw_run_test {

// The log's copy of the listing's head: two empty lines, the banner and
// summary without the empty lines, the log's own labels.
TEST(CurvidexCwRun, LogHeadOfTheStartingModel) {
  const std::vector<std::string> lines = {
      "FAP", "25.25 26.4 2 1 15 0 10 1 0 0 50 1 20 1", "1.540560 1.544390",
      "0.5 1", "0.02 1", "0.0 0", "0.0 0", "0.0 0", "0.005 1", "0.0 0", "0.5 1", "0.0 0",
      "25.25 300.0 1", "26.4 310.0 1", "25.75 5000.0 0.0 0.0 1 1 0 0"};
  std::vector<CW_Job> jobs;
  std::string error;
  ASSERT_TRUE(cwl_read_job_lines(lines, jobs, error)) << error;
  const std::vector<std::string> h = cwl_log_header(jobs.at(0).fit, "FAP.XRA", 1.54056f, 1.54439f);
  ASSERT_GT(h.size(), 12u);
  EXPECT_EQ(h[0], "");
  EXPECT_EQ(h[1], "");
  EXPECT_EQ(h[3], "                  --- PROGRAM: Pelvar ---");
  const auto has = [&h](const std::string& line) { return std::find(h.begin(), h.end(), line) != h.end(); };
  EXPECT_TRUE(has(" => TITLE: FAP.XRA"));
  EXPECT_TRUE(has(" => Number of cycles:    15"));
  EXPECT_TRUE(has(" => Wave (A)                :      1.540560      1.544390"));
  EXPECT_TRUE(has(" => Asymmetry parameter(S_L):       0.020000  1"));
  EXPECT_TRUE(has(" => Parameter  W        :      0.005000  1"));
  EXPECT_TRUE(has(" => Total number of refined parameters:    8"));
  EXPECT_FALSE(has(" => 2Theta range, peaks and cycles read "));
  EXPECT_EQ(std::count(h.begin() + 2, h.end(), std::string()), 0);
}

}  // namespace curvidex_cw_run_test
namespace curvidex_cw_run_test {

// A job with nothing to refine, or with fewer points in its range than
// refined parameters, still runs its least squares and writes its result
// (the reduced chi2 of no degree of freedom is the plain sum): no refusal.
TEST(CurvidexCwRun, FewPointsOrNothingFreeStillFits) {
  const struct {
    const char* what;
    bool nothing_free;
    float lo, hi;
  } cases[] = {{"nothing free", true, 25.30f, 26.40f}, {"three points, six free", false, 25.80f, 25.84f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fap fap;
    CW_Job job = fap.jobs[0];
    if (c.nothing_free)
      for (int i = 1; i <= job.fit.LSQ_state.codes.size(); ++i) job.fit.LSQ_state.codes(i) = 0;
    job.fit.model.Ang_init = job.fit.model.bkg_pos(1) = c.lo;
    job.fit.model.Ang_fin = job.fit.model.bkg_pos(2) = c.hi;
    const korv::test::Scratch_Dir dir("curvidex_few_points");
    CW_Run_Options o;
    o.fit_file_name = (dir.path / "FAP.XRA").string();
    o.data_dir = dir.path.string() + "/";
    o.data_name = "FAP.XRA";
    o.make_plots = false;
    std::vector<std::string> boxes;
    Fit_Services s;
    s.message = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
    CW_Run_Result r;
    EXPECT_EQ(cwl_profile_fitting(fap.p, job, s, o, r), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(r.peaks.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "FAP_PF.REF"));
  }
}

}  // namespace curvidex_cw_run_test

namespace curvidex_cw_run_test {

// The results files a job appends to are made at its start: a job whose
// chi2 comes out below 1.0e-6 (a flat pattern its background matches
// exactly) writes no row, yet leaves "_PF.REF" (empty when new), "_PF.RST"
// (X in 2theta) and "_PF.IRF" (asked for) headed when new, and "_PF.IPC"
// (asked for with a resolution loaded, X in 2theta) empty when new; files
// already there are kept as they were.
TEST(CurvidexCwRun, JobWithoutResultLeavesItsResultsFilesHeaded) {
  const std::string dashes = "!" + std::string(114, '-');
  const std::vector<std::string> rst_head = {
      "! Curvidex profile fitting results:", "!   data file: FAP.XRA",
      "!    wave (A):      1.54056     1.54439     0.50000", "!",
      "!   2theta(deg.) sig_2th        d(A)   Intensity     sig_int         FWHM    FWHM_sig         ETA     ETA_sig",
      dashes};
  const std::vector<std::string> irf_head = {
      "! Resolution function (IRESO=8) : 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L",
      "       1      ! <<== include number of points in the following list"};
  const std::vector<std::string> old_ref = {"", " => TITLE: earlier fit"};
  const std::vector<std::string> old_rst = {"! earlier results", "!"};
  const struct {
    const char* what;
    int x_space, irf;
    bool files_before, ipc;
  } cases[] = {{"2theta, IRF asked", 1, 1, false, false},
               {"d space, no IRF", 3, 0, false, false},
               {"files there", 1, 0, true, false},
               {"2theta, IPC asked", 1, 0, false, true},
               {"d space, IPC asked", 3, 0, false, true},
               {"IPC there", 1, 0, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fap fap;
    for (int i = 1; i <= fap.p.store.nombre_de_points(1); ++i) fap.p.store.Y(i, 1) = 300.0f;
    fap.p.state.x.x_space = c.x_space;
    CW_Job job = fap.jobs[0];
    job.IRF = c.irf;
    for (int i = 1; i <= job.fit.LSQ_state.codes.size(); ++i) job.fit.LSQ_state.codes(i) = 0;
    job.fit.LSQ_state.values(13) = 0.0f;  // no peak above the flat background
    const korv::test::Scratch_Dir dir("curvidex_cw_start_files");
    const auto write = [](const std::filesystem::path& path, const std::vector<std::string>& lines) {
      std::ofstream out(path);
      for (const std::string& l : lines) out << l << '\n';
    };
    if (c.files_before) write(dir.path / "FAP_PF.REF", old_ref), write(dir.path / "FAP_PF.RST", old_rst);
    if (c.files_before && c.ipc) write(dir.path / "FAP_PF.IPC", old_rst);
    CW_Run_Options o;
    o.fit_file_name = (dir.path / "FAP.XRA").string();
    o.data_dir = dir.path.string() + "/";
    o.data_name = "FAP.XRA";
    o.lambda1 = 1.54056f, o.lambda2 = 1.54439f, o.ratio = 0.5f;
    o.make_plots = false;
    o.open_ipc = c.ipc;
    std::vector<std::string> boxes;
    Fit_Services s;
    s.message = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
    CW_Run_Result r;
    EXPECT_EQ(cwl_profile_fitting(fap.p, job, s, o, r), 1);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Chi2 too small: the fit has no usable result"), boxes.end());
    ASSERT_TRUE(std::filesystem::exists(dir.path / "FAP_PF.REF"));
    EXPECT_EQ(file_lines(dir.path / "FAP_PF.REF"), c.files_before ? old_ref : std::vector<std::string>{});
    EXPECT_EQ(std::filesystem::exists(dir.path / "FAP_PF.RST"), c.x_space == 1);
    if (c.x_space == 1) {
      EXPECT_EQ(file_lines(dir.path / "FAP_PF.RST"), c.files_before ? old_rst : rst_head);
    }
    EXPECT_EQ(std::filesystem::exists(dir.path / "FAP_PF.IRF"), c.irf != 0);
    if (c.irf != 0) {
      EXPECT_EQ(file_lines(dir.path / "FAP_PF.IRF"), irf_head);
    }
    EXPECT_EQ(std::filesystem::exists(dir.path / "FAP_PF.IPC"), c.ipc && c.x_space == 1);
    if (c.ipc && c.x_space == 1) {
      EXPECT_EQ(file_lines(dir.path / "FAP_PF.IPC"), c.files_before ? old_rst : std::vector<std::string>{});
    }
  }
}

}  // namespace curvidex_cw_run_test
