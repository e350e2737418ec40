#include "curvidex_peak_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "curvidex_store.h"

namespace curvidex_peak_search_test {

using namespace curvidex_classic;

// 1001 points on 20..40: a background 100 + 2 (x - 20), Gaussians of sigma
// 0.05 at 25 (height 1000) and 32 (height 400).
curvidex_params two_peaks() {
  curvidex_params p;
  p.dims = Store_Dimensions{4, 1100, 10};
  EXPECT_EQ(allocate_arrays(p), "");
  init_param(p, [](const char*) { return std::string(); });
  p.state.selection.nb_patterns = 1;
  p.state.selection.chosen_curve = 1;
  p.store.nombre_de_points(1) = 1001;
  p.store.data_file_features(1).short_name = "two.xy";
  for (int i = 1; i <= 1001; ++i) {
    const double x = 20.0 + 0.02 * (i - 1);
    p.store.X(i, 1) = static_cast<float>(x);
    p.store.Y(i, 1) = static_cast<float>(100.0 + 2.0 * (x - 20.0) + 1000.0 * std::exp(-0.5 * std::pow((x - 25.0) / 0.05, 2)) +
                                         400.0 * std::exp(-0.5 * std::pow((x - 32.0) / 0.05, 2)));
  }
  p.arith.frame_x_min = 20.0f;
  p.arith.frame_x_max = 40.0f;
  return p;
}

TEST(CurvidexPeakSearch, TwoPeaksOnASlope) {
  curvidex_params p = two_peaks();
  Peak_Search_Result r;
  std::string said;
  Report_Sinks out{[&](const std::string&, const std::string& t) { said = t; }, {}};
  ASSERT_TRUE(automatic_search(p, {}, false, r, out)) << said;
  ASSERT_EQ(r.npk, 2);
  EXPECT_NEAR(r.position[0], 25.0f, 0.005f);
  EXPECT_NEAR(r.position[1], 32.0f, 0.005f);
  EXPECT_NEAR(r.intensity[0], 1110.0f, 15.0f);
  // The background under each peak: the line 100 + 2 (x - 20), within the
  // smoothing of the three-point means.
  EXPECT_NEAR(r.background[0], 110.0f, 3.0f);
  EXPECT_NEAR(r.background[1], 124.0f, 3.0f);
  EXPECT_EQ(said, "  2 peaks have been found");
  EXPECT_EQ(p.state.selection.nb_patterns, 2);
  EXPECT_EQ(p.store.data_file_features(2).short_name, "peaks.aps");
  EXPECT_EQ(r.aps_text.substr(0, 9), "! two.xy\n");
  // At most sqrt(1001) = 31 background points, all on the line.
  EXPECT_LE(p.state.modes.nb_background_points, 31);
  EXPECT_GE(p.state.modes.nb_background_points, 10);
  for (int b = 1; b <= p.state.modes.nb_background_points; ++b)
    EXPECT_NEAR(p.arith.background_Y(b), 100.0f + 2.0f * (p.arith.background_X(b) - 20.0f), 0.5f) << b;
}

TEST(CurvidexPeakSearch, BackgroundModeAndAFlatPattern) {
  curvidex_params p = two_peaks();
  Peak_Search_Result r;
  ASSERT_TRUE(automatic_search(p, {}, true, r));
  EXPECT_EQ(p.store.data_file_features(2).short_name, "background");
  EXPECT_TRUE(p.arith.auto_background);
  EXPECT_NE(r.background_text.find("! position      background_value\n"), std::string::npos);
  // A flat pattern: every slope change is 0 and no point passes the strict test.
  curvidex_params f = two_peaks();
  for (int i = 1; i <= 1001; ++i) f.store.Y(i, 1) = 50.0f;
  std::string said;
  Report_Sinks out{[&](const std::string&, const std::string& t) { said = t; }, {}};
  EXPECT_FALSE(automatic_search(f, {}, false, r, out));
  EXPECT_EQ(said.substr(0, 68), "! Not enough data points to determine correctly background points !\n");
}

// On a profile plot the search runs on the difference curve raised by the
// smallest observed count plus the difference offset, and keeps that level
// for the files of the indexing programs; on any other plot it keeps the
// level it had.
TEST(CurvidexPeakSearch, LevelOfAProfilePlotKept) {
  struct Case {
    bool profile;
    float offset, expected;
  };
  for (const Case& c : {Case{true, -500.0f, 100.0f - 500.0f}, Case{true, 40.0f, 140.0f}, Case{false, -500.0f, 7.0f}}) {
    SCOPED_TRACE(c.offset);
    curvidex_params p = two_peaks();
    p.arith.peak_level_offset = 7.0f;
    p.arith.difference_offset = c.offset;
    if (c.profile) {
      // Observed (its smallest count 100 at 20 deg), calculated and the difference.
      p.state.kind.prf_file = true;
      p.state.selection.nb_patterns = 3;
      for (int k = 2; k <= 3; ++k) p.store.nombre_de_points(k) = 1001;
      for (int i = 1; i <= 1001; ++i) {
        p.store.X(i, 2) = p.store.X(i, 3) = p.store.X(i, 1);
        p.store.Y(i, 2) = 100.0f;
        p.store.Y(i, 3) = p.store.Y(i, 1) - 100.0f + c.offset;
      }
    }
    Peak_Search_Result r;
    automatic_search(p, {}, false, r);
    EXPECT_FLOAT_EQ(p.arith.peak_level_offset, c.expected);
  }
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// With a folder the search writes its two files there, as composed; a
// folder in the place of peak.aps is reported and the rest kept; a search
// that keeps no peak leaves the last peak.aps alone.
TEST(CurvidexPeakSearch, FilesOfTheSearch) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "curvidex_peak_search_files";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> said;
  Report_Sinks out{[&](const std::string& title, const std::string& t) { said.push_back(title + "|" + t); }, {}};
  curvidex_params p = two_peaks();
  Peak_Search_Result r;
  ASSERT_TRUE(automatic_search(p, {}, false, r, out, dir));
  EXPECT_EQ(file_text(dir / "peak.aps"), r.aps_text);
  EXPECT_EQ(file_text(dir / "background.xy"), r.background_text);
  // "! two.xy", the column names and one line of three F15.5 a peak.
  std::istringstream aps(r.aps_text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(aps, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "! peak_position   peak_intensity   background");
  EXPECT_EQ(lines[2].size(), 45u);
  EXPECT_NEAR(std::stod(lines[2].substr(0, 15)), 25.0, 0.005);
  EXPECT_EQ(p.store.data_file_features(2).full_path, (dir / "peak.aps").string());

  fs::remove(dir / "peak.aps");
  fs::create_directory(dir / "peak.aps");
  fs::remove(dir / "background.xy");
  said.clear();
  // A peak list that cannot be written ends the search: no peaks pattern.
  curvidex_params q = two_peaks();
  EXPECT_FALSE(automatic_search(q, {}, false, r, out, dir));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Curvidex message: Automatic peaks search procedure:| Problem opening the 'peak.aps' file: "
                     "please check the file properties. ");
  EXPECT_EQ(q.state.selection.nb_patterns, 1);
  EXPECT_EQ(file_text(dir / "background.xy"), r.background_text);

  fs::remove(dir / "peak.aps");
  std::ofstream(dir / "peak.aps") << "earlier\n";
  curvidex_params low = two_peaks();
  for (int i = 1; i <= 1001; ++i) low.store.Y(i, 1) = 100.0f + 2.0f * (low.store.X(i, 1) - 20.0f);
  said.clear();
  EXPECT_FALSE(automatic_search(low, {}, false, r, out, dir));
  EXPECT_EQ(file_text(dir / "peak.aps"), "earlier\n");
  fs::remove_all(dir);

  // A folder where no file can be created (even by the superuser): the
  // background file cannot be opened, and the search ends there.
  if (fs::is_directory("/proc")) {
    said.clear();
    curvidex_params ro = two_peaks();
    EXPECT_FALSE(automatic_search(ro, {}, false, r, out, "/proc"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Curvidex message: Automatic peaks search procedure:| Problem opening the 'background.xy' file: "
                       "please check file properties. ");
    EXPECT_EQ(ro.state.selection.nb_patterns, 1);
  }
}

TEST(CurvidexPeakSearch, InDSpacing) {
  // The same pattern converted to d (falling along the scan): the peaks come
  // out in ascending d at Bragg's d of 25 and 32 degrees.
  curvidex_params p = two_peaks();
  for (int i = 1; i <= 1001; ++i)
    p.store.X(i, 1) = static_cast<float>(1.5406 / (2.0 * std::sin(p.store.X(i, 1) * M_PI / 360.0)));
  p.state.x.x_space = 3;
  p.arith.frame_x_min = 2.0f;
  p.arith.frame_x_max = 5.0f;
  Peak_Search_Result r;
  ASSERT_TRUE(automatic_search(p, {}, false, r));
  ASSERT_EQ(r.npk, 2);
  EXPECT_NEAR(r.position[0], 1.5406 / (2.0 * std::sin(16.0 * M_PI / 180.0)), 2e-4);
  EXPECT_NEAR(r.position[1], 1.5406 / (2.0 * std::sin(12.5 * M_PI / 180.0)), 2e-4);
}

TEST(CurvidexPeakSearch, CopperDoublets) {
  // 40.000 and 40.104: sine ratio 1.00251, the Cu K-alpha2/K-alpha1 ratio.
  const struct {
    float second_net;
    int kept;
  } cases[] = {{500.0f, 1}, {750.0f, 2}, {100.0f, 2}};
  for (const auto& c : cases) {
    Peak_Search_Result r;
    r.npk = 2;
    r.position = {40.0f, 40.104f};
    r.intensity = {1100.0f, 100.0f + c.second_net};
    r.background = {100.0f, 100.0f};
    search_doublets(2, r);
    EXPECT_EQ(r.npk, c.kept) << c.second_net;
  }
  Peak_Search_Result far;
  far.npk = 2;
  far.position = {40.0f, 40.5f};
  far.intensity = {1100.0f, 600.0f};
  far.background = {100.0f, 100.0f};
  search_doublets(2, far);
  EXPECT_EQ(far.npk, 2);
}

}  // namespace curvidex_peak_search_test
