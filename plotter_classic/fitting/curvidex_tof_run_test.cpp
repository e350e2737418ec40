#include "curvidex_tof_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "curvidex_store.h"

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

}  // namespace curvidex_tof_run_test
