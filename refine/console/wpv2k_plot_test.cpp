// The windowed program's run plot on the recording backend: a run of the
// bundled LaMnO3 job from its refined control file, every drawing noted
// in the log with the strongest observed point and the calculated curve
// there.  The curve drawn during the cycles and after them is the
// calculated profile of the profile file, background included.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"

namespace wpv2k_plot_test {

namespace fs = std::filesystem;

// x -> (Ycal, Backg) of the profile file's point lines.
std::map<long, std::pair<double, double>> prf_columns(const std::string& path) {
  std::map<long, std::pair<double, double>> m;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && line.find("Yobs") == std::string::npos) {
  }
  while (std::getline(in, line)) {
    std::istringstream r(line);
    double x, yo, yc, d, b;
    if (!(r >> x >> yo >> yc >> d >> b)) break;
    m[std::lround(x * 1000.0)] = {yc, b};
  }
  return m;
}

TEST(Wpv2kPlot, CalculatedCurveIsTheProfileFilesColumnDuringTheRun) {
  const korv::test::Scratch_Dir dir("wpv2k_plot_refined");
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  for (const char* f : {"lamno3_multi.pcr", "LaMnO3_50k.gsas"}) fs::copy_file(ex / f, dir.path / f);
  korv::test::write_file((dir.path / "script.txt").string(), "menu 0\n");
  const std::string cmd = "cd '" + dir.path.string() + "' && HOME=\"$PWD\" '" WPV2K_EXE
                          "' --record script.txt log.txt lamno3_multi < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const auto prf = prf_columns((dir.path / "lamno3_multi.prf").string());
  ASSERT_GT(prf.size(), 3000u);
  const std::string log = korv::test::read_file((dir.path / "log.txt").string());
  const std::regex note(R"(note plot 3296 points, .*strongest x +([0-9.]+) +obs +([0-9.]+) +calc +([0-9.-]+))");
  int drawings = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), note), end; it != end; ++it) {
    ++drawings;
    const double x = std::stod((*it)[1]), obs = std::stod((*it)[2]), calc = std::stod((*it)[3]);
    SCOPED_TRACE(it->str());
    // LaMnO3's strongest line, (121)/(200) of Pnma near 40.1 degrees.
    EXPECT_NEAR(x, 40.1, 0.01);
    const auto at = prf.find(std::lround(x * 1000.0));
    ASSERT_NE(at, prf.end());
    const double ycal = at->second.first, background = at->second.second;
    ASSERT_GT(background, 100.0);
    // Background and all: the first cycle of a refined job already fits,
    // so the curve drawn is the final one within a small part of the
    // background (without it, it would lie a whole background below).
    EXPECT_NEAR(calc, ycal, 0.05 * background);
    EXPECT_NEAR(calc, obs, 0.05 * obs);
  }
  // After the cycle, after the cycles and after the final output.
  EXPECT_GE(drawings, 3) << log.substr(0, 3000);
}

}  // namespace wpv2k_plot_test
