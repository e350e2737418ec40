/*
 * Checks the simulation against closed-form values: grid size, area and height of the profile,
 * width and mixing laws, and the files written. The tests start from job(), whose zero U, V and Z
 * make the width sqrt(W) at every angle, so the expected numbers can be worked out by hand. The
 * file test reads the output back through read_xy from folders made by scratch.
 */
#include "curvidex_cw_simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace curvidex_cw_simulation_test {

using namespace curvidex_classic;

// Peaks stand at 2, 5, ... with intensities 100, 200, ... on the background 10 + x. The first peak
// entry, 12, holds only for the two background heights set here.
CW_Fit_Context job(int peaks, float w) {
  CW_Fit_Context f;
  f.model.Nbac = 2;
  f.model.Npeak = peaks;
  f.model.Ang_init = 0.0f;
  f.model.Ang_fin = 10.0f;
  f.model.bkg_pos(1) = 0.0f;
  f.model.bkg_pos(2) = 10.0f;
  f.LSQ_state.n_params = cw_parameter_count(2, peaks);
  f.LSQ_state.values(6) = w;       // W: FWHM sqrt(W) at every angle with U = V = Z = 0
  f.LSQ_state.values(8) = 0.3f;    // Eta0
  f.LSQ_state.values(10) = 10.0f;  // background 10 -> 20
  f.LSQ_state.values(11) = 20.0f;
  for (int j = 1; j <= peaks; ++j) {
    const int k = 12 + 4 * (j - 1);
    f.LSQ_state.values(k) = 2.0f + 3.0f * (j - 1);
    f.LSQ_state.values(k + 1) = 100.0f * j;
  }
  return f;
}

// Reading stops at the first pair that is not numeric, so a field filled with "*" shows up as a
// short count in the size checks.
std::vector<std::pair<double, double>> read_xy(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::pair<double, double>> v;
  for (double x, y; in >> x >> y;) v.emplace_back(x, y);
  return v;
}

// The closing slash is needed because the simulation appends file names directly to the directory.
std::string scratch(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

TEST(CurvidexCwSimulation, GridOfTwentyPointsPerWidth) {
  CW_Fit_Context f = job(1, 0.015625f);  // FWHM 0.125
  int n = 0;
  determination_nombre_de_points(f, n);
  EXPECT_EQ(n, 1600);
  f.LSQ_state.values(6) = 0.0f;
  f.LSQ_state.values(14) = 0.1f;  // a width shift of 0.1, as a 32-bit real just above 0.1
  determination_nombre_de_points(f, n);
  // 10 divided by a width just above 0.1 is just below 100, which truncates to 99, and 20 * 99 =
  // 1980.
  EXPECT_EQ(n, 1980);
  CW_Fit_Context none = job(0, 0.01f);
  determination_nombre_de_points(none, n);
  EXPECT_EQ(n, 0);
}

TEST(CurvidexCwSimulation, PseudoVoigtHasUnitArea) {
  CW_Fit_Context f = job(1, 0.04f);
  double area = 0.0, peak = 0.0;
  for (int i = -200000; i <= 200000; ++i) {
    const float x = 2.0f + 0.0005f * i;
    float v = 0.0f;
    calcul_pv_function(f, x, 12, 0.2f, 0.3f, v);
    area += v * 0.0005;
    // i = 0 is the peak position, where the profile has its full height.
    if (i == 0) peak = v;
  }
  // Over +-100 widths the Lorentzian misses (2/pi) atan(1/(2 x 500)) of its area.
  EXPECT_NEAR(area, 1.0 - 0.3 * (1.0 - 2.0 / M_PI * std::atan(1000.0)), 1e-4);
  // Height: eta 2/(pi H) + (1 - eta) 2 sqrt(ln 2 / pi) / H.
  EXPECT_NEAR(peak, 0.3 * 2.0 / (M_PI * 0.2) + 0.7 * 2.0 * std::sqrt(std::log(2.0) / M_PI) / 0.2, 1e-4);
  float h = 0.0f, eta = 0.0f;
  f.LSQ_state.values(7) = 0.05f;  // Z / cos(theta)
  f.LSQ_state.values(9) = 0.01f;  // X
  calcul_fwhm(f, 60.0f, 12, h);
  // x = 60 means theta = 30 degrees: sqrt(0.04) = 0.2 plus 0.05 / cos(30), about 0.0577.
  EXPECT_NEAR(h, 0.2 + 0.05 / std::cos(30.0 * M_PI / 180.0), 1e-6);
  calcul_eta(f, 60.0f, 12, eta);
  EXPECT_NEAR(eta, 0.3 + 0.6, 1e-6);
}

TEST(CurvidexCwSimulation, FilesOfTheTotalAndOfEachPeak) {
  const std::string dir = scratch("curvidex_sim_one");
  CW_Fit_Context one = job(1, 0.015625f);
  ASSERT_EQ(cwl_profile_simulation(one, dir), 1600);
  EXPECT_FALSE(std::filesystem::exists(dir + "profile_1.sim"));
  const auto total1 = read_xy(dir + "profile.som");
  ASSERT_EQ(total1.size(), 1600u);
  EXPECT_DOUBLE_EQ(total1.front().first, 0.0);
  EXPECT_DOUBLE_EQ(total1.back().first, 10.0);
  // At the peak: background 12 + 100 (eta 2/(pi H) + (1 - eta) 2 sqrt(ln2/pi)/H).
  const double top = 12.0 + 100.0 * (0.3 * 2.0 / (M_PI * 0.125) + 0.7 * 2.0 * std::sqrt(std::log(2.0) / M_PI) / 0.125);
  double best = 0.0;
  for (const auto& [x, y] : total1) best = std::max(best, y);
  // The grid step is 10/1599, so no point falls exactly on 2; the nearest is about 2.00125, close
  // enough to the top for the 1 % margin.
  EXPECT_NEAR(best, top, 0.01 * top);
  std::ifstream raw(dir + "profile.som");
  std::string line;
  std::getline(raw, line);
  // The tail is 100 * 0.3 * 5.09296 / (1 + 4 * 4 / 0.015625) = 152.789 / 1025 = 0.14906; the
  // Gaussian part vanishes at 16 widths.
  EXPECT_EQ(line, "        0.00000       10.14906");  // 10 + the Lorentzian tail of the peak at 2

  const std::string two = scratch("curvidex_sim_two");
  CW_Fit_Context f = job(2, 0.015625f);
  ASSERT_EQ(cwl_profile_simulation(f, two), 1600);
  const auto t = read_xy(two + "profile.som"), p1 = read_xy(two + "profile_1.sim"), p2 = read_xy(two + "profile_2.sim");
  ASSERT_EQ(p1.size(), t.size());
  ASSERT_EQ(p2.size(), t.size());
  for (size_t i = 0; i < t.size(); i += 37) {
    const double bg = 10.0 + t[i].first;
    // Both peak files contain the background, so it is subtracted once. Four numbers rounded to
    // five decimals can each be off by 0.000005, hence 2e-5.
    EXPECT_NEAR(t[i].second, p1[i].second + p2[i].second - bg, 2e-5) << i;
  }
  // A second run replaces the files.
  ASSERT_EQ(cwl_profile_simulation(f, two), 1600);
  EXPECT_EQ(read_xy(two + "profile.som").size(), 1600u);
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(two);
}

}  // namespace curvidex_cw_simulation_test
