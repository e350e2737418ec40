#include "curvidex_tof_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_widths.h"

namespace curvidex_tof_output_test {

using namespace curvidex_classic;

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

TOF_Job nac_job() {
  const std::vector<std::string> lines = {"NAC", "57000 58600 2 1 20 11 1 0 0 0 0 25.4", "22598.6",
                                          "0.08 0", "0.02 0", "1.0 0", "20.0 0", "300.0 1", "0.1 0",
                                          "56500 40 1", "58700 42 1", "57890 8000 0 0 0 0  1 1 0 0 0 0"};
  std::vector<TOF_Job> jobs;
  std::string error;
  EXPECT_TRUE(tof_read_job_lines(lines, jobs, error)) << error;
  return jobs.at(0);
}

TEST(CurvidexTofOutput, RefinedJobFileReadsBack) {
  const TOF_Job job = nac_job();
  const std::string text = tof_new_file_text(job, "PG3_22048.gsa");
  const std::vector<std::string> lines = split(text);
  EXPECT_EQ(lines[0], "TITLE: PG3_22048.gsa");
  // The range widened to the background, the job's own Inst code 11, Jobt 1,
  // Constr 0, Percent rounded.
  EXPECT_EQ(lines[2], "     56500.0000     58700.0000     2     1    20    11     1     0     0     0     0    25");
  std::vector<TOF_Job> again;
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(lines, again, error)) << error;
  EXPECT_EQ(again[0].Inst, 11);
  EXPECT_FLOAT_EQ(again[0].fit.model.Dtt1, 22598.6f);
  for (int m = 1; m <= job.fit.LSQ_state.n_params; ++m) {
    EXPECT_NEAR(again[0].fit.LSQ_state.values(m), job.fit.LSQ_state.values(m), 1e-3) << m;
    EXPECT_EQ(again[0].fit.LSQ_state.codes(m), job.fit.LSQ_state.codes(m)) << m;
  }
}

TEST(CurvidexTofOutput, ProfileFileDecimalsFollowTheMaximum) {
  const TOF_Job job = nac_job();
  const struct {
    float top;
    const char* first_yobs;
  } cases[] = {{99.99f, " 99.9900"}, {100.0f, " 100.000"}, {20000.0f, " 20000.0"}};
  for (const auto& c : cases) {
    Fit_Points pts;
    pts.n = 2;
    pts.x = korv::Array1<float>(2, 0.0f);
    pts.y = pts.x;
    pts.yc = pts.x;
    pts.x(1) = 57000.0f;
    pts.x(2) = 57004.0f;
    pts.y(1) = c.top;
    pts.y(2) = 1.0f;
    const std::vector<std::string> lines = split(tof_prf_text(job.fit, pts, "t"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].substr(13, 8), c.first_yobs) << c.top;
    // The first point carries the peak; the second only the five columns.
    EXPECT_NE(lines[4].find("(  0  0  0)"), std::string::npos);
    EXPECT_EQ(std::count(lines[5].begin(), lines[5].end(), '\t'), 4);
  }
}

TEST(CurvidexTofOutput, PeakTableWidths) {
  curvidex_params p;
  const TOF_Job job = nac_job();
  std::vector<std::string> lines;
  ASSERT_TRUE(tof_peak_table(p, job.fit, lines));
  ASSERT_EQ(lines.size(), 3u);
  // d = 57890/22598.6; sigma^2 = d^4 + 20 d^2 + 300; H = sqrt(8 ln2 sigma^2).
  const double d = 57890.0 / 22598.6, var = std::pow(d, 4) + 20.0 * d * d + 300.0;
  std::istringstream in(lines[1]);
  double pos, dd, in_, vv, h;
  in >> pos >> dd >> in_ >> vv >> h;
  EXPECT_NEAR(dd, d, 1e-4);
  EXPECT_NEAR(vv, var, 1e-3);
  EXPECT_NEAR(h, std::sqrt(8.0 * std::log(2.0) * var), 1e-3);
  double alpha, beta, eta, hg2, hg, hl;
  in >> alpha >> beta >> eta >> hg2 >> hg >> hl;
  EXPECT_NEAR(tch_total_fwhm(static_cast<float>(hg), static_cast<float>(hl)), h, 2e-3);
}

// Both files of a job land beside the data under its base; a folder that
// does not exist is reported, not passed over.
TEST(CurvidexTofOutput, OutputFilesBesideTheDataOrRefused) {
  const auto dir = std::filesystem::temp_directory_path() / "curvidex_tof_output_files";
  std::filesystem::create_directories(dir);
  const TOF_Job job = nac_job();
  Fit_Points pts;
  pts.n = 2;
  pts.x = korv::Array1<float>(2, 57800.0f);
  pts.x(2) = 57900.0f;
  pts.y = pts.yc = korv::Array1<float>(2, 50.0f);
  const std::string code = (dir / "nac").string();
  ASSERT_TRUE(tof_output_files(job, pts, code, "nac.xye"));
  std::ifstream in(code + "_PF.new");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "TITLE: nac.xye");
  EXPECT_TRUE(std::filesystem::exists(code + "_TOF.prf"));
  EXPECT_FALSE(tof_output_files(job, pts, (dir / "missing" / "nac").string(), "nac.xye"));
  std::filesystem::remove_all(dir);
}

// The profile file found in any case: as written when it exists so, else
// the folder's file whose name differs only in case; none: "".
TEST(CurvidexTofOutput, ProfileFileFoundInAnyCase) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "curvidex_tof_any_case";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream((dir / "NAC_400_TOF.PRF").string()) << "x\n";
  std::ofstream((dir / "run_TOF.prf").string()) << "x\n";
  EXPECT_EQ(file_in_any_case((dir / "nac_400_TOF.prf").string()), (dir / "NAC_400_TOF.PRF").string());
  EXPECT_EQ(file_in_any_case((dir / "run_TOF.prf").string()), (dir / "run_TOF.prf").string());
  EXPECT_EQ(file_in_any_case((dir / "other_TOF.prf").string()), "");
  EXPECT_EQ(file_in_any_case((dir / "missing" / "run_TOF.prf").string()), "");
  fs::remove_all(dir);
}

// Values too wide for their fields (an intensity of 2.0E9 in F14.4,
// counts of 2.0E7 in F8.0): the refined job file and the profile file,
// which the program reads back, hold them whole after a blank; the
// result window's copy of the job shows the field of asterisks.
TEST(CurvidexTofOutput, ValuesTooWideAreWrittenWholeInTheFiles) {
  TOF_Job job = nac_job();
  const int intensity = job.fit.model.Nbac + 8;
  job.fit.LSQ_state.values(intensity) = 2.0e9f;
  const std::vector<std::string> lines = split(tof_new_file_text(job, "t"));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[17].substr(14, 16), " 2000000000.0000") << lines[17];
  std::vector<TOF_Job> again;
  std::string error;
  ASSERT_TRUE(tof_read_job_lines(lines, again, error)) << error;
  EXPECT_FLOAT_EQ(again[0].fit.LSQ_state.values(intensity), 2.0e9f);
  EXPECT_EQ(split(tof_new_file_text(job, "t", false))[17].substr(14, 14), std::string(14, '*'));

  Fit_Points pts;
  pts.n = 2;
  pts.x = korv::Array1<float>(2, 0.0f);
  pts.y = pts.x;
  pts.yc = pts.x;
  pts.x(1) = 57000.0f;
  pts.x(2) = 57004.0f;
  pts.y(1) = 2.0e7f;
  pts.y(2) = 1.0f;
  const std::vector<std::string> prf = split(tof_prf_text(job.fit, pts, "t"));
  ASSERT_EQ(prf.size(), 6u);
  EXPECT_EQ(prf[4].find('*'), std::string::npos) << prf[4];
  std::istringstream in(prf[4]);
  std::string x, yobs;
  std::getline(in, x, '\t');
  std::getline(in, yobs, '\t');
  EXPECT_EQ(yobs, " 20000000.");
}

}  // namespace curvidex_tof_output_test
