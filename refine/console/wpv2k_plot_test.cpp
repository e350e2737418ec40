// The windowed program's run plot on the recording backend: a run of the
// bundled LaMnO3 job from its refined control file, every drawing noted
// in the log with the strongest observed point and the calculated curve
// there.  The curve drawn after each cycle is the calculated profile of
// the profile file, background included.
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
#include "korv_test_shell.h"

namespace wpv2k_plot_test {

using korv::test::shell_quoted;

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
  const std::string cmd = "cd " + shell_quoted(dir.path.string()) + " && HOME=\"$PWD\" " +
                          shell_quoted(WPV2K_EXE) +
                              " --record script.txt log.txt lamno3_multi < /dev/null > screen.txt 2>&1";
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
  // One drawing after each cycle (Ls2 4), none besides.
  int cycles = 0;
  for (size_t p = 0; (p = log.find("===================>>> CYCLE:", p)) != std::string::npos; ++p) ++cycles;
  EXPECT_GE(cycles, 1);
  EXPECT_EQ(drawings, cycles) << log.substr(0, 3000);
}

// The stop file is read after a cycle only by the window and only when Ls2
// of pattern 1 is -4: a finish request waiting in $PRAVELIN/pravelin.tmp
// ends the window's run after its first cycle for the two-pattern job whose
// pattern 1 has Ls2 -4 (pattern 2 keeps the 4 of the plot); the console
// program never reads it, and the job of one pattern with Ls2 0 (which the
// window's reader makes the plot's 4) leaves it unread as well: both go to
// their convergence.
TEST(Wpv2kPlot, StopFileIsReadOnlyForLs2MinusFour) {
  struct Case {
    const char *pcr, *flags, *ls2_flags, *data;
    bool window, finished;
  } cases[] = {
      {"lamno3.pcr", "   0   0   1   0   1   0   0   0   0   3  12", "   0   0   1   0   1   0   0   0   0   3  12",
       "LaMnO3_50k.gsas", true, false},
      {"lamno3_two.pcr", "   0   0   1   0   4   0   3  12   0   0   0  !-> Patt#: 1",
       "   0   0   1   0  -4   0   3  12   0   0   0  !-> Patt#: 1", "", true, true},
      {"lamno3_two.pcr", "   0   0   1   0   4   0   3  12   0   0   0  !-> Patt#: 1",
       "   0   0   1   0  -4   0   3  12   0   0   0  !-> Patt#: 1", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pcr) + (c.window ? " wpv2k" : " pv2k"));
    const korv::test::Scratch_Dir dir("wpv2k_stop_file");
    const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
    std::string pcr = korv::test::read_file((ex / c.pcr).string());
    const size_t at = pcr.find(c.flags);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, std::string(c.flags).size(), c.ls2_flags);
    const std::string code = fs::path(c.pcr).stem().string();
    korv::test::write_file((dir.path / c.pcr).string(), pcr);
    for (const char* f : {"LaMnO3_50k.gsas", "LaMnO3_50k_esd.xy"}) fs::copy_file(ex / f, dir.path / f);
    korv::test::write_file((dir.path / "script.txt").string(), "menu 0\n");
    korv::test::write_file((dir.path / "pravelin.tmp").string(), "PRAVELIN FINISH REQUIRED\n");
    const std::string program =
        c.window ? shell_quoted(WPV2K_EXE) + " --record script.txt log.txt" : shell_quoted(PV2K_EXE);
    const std::string cmd = "cd " + shell_quoted(dir.path.string()) + " && HOME=\"$PWD\" PRAVELIN=\"$PWD\" " +
                            program + " " + code + " " + c.data + " < /dev/null > screen.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::string log = korv::test::read_file((dir.path / (c.window ? "log.txt" : "screen.txt")).string());
    int cycles = 0;
    for (size_t p = 0; (p = log.find("===================>>> CYCLE:", p)) != std::string::npos; ++p) ++cycles;
    EXPECT_EQ(log.find("Termination forced by user at cycle") != std::string::npos, c.finished) << log.substr(0, 3000);
    EXPECT_TRUE(fs::exists(dir.path / "pravelin.tmp"));  // only read: the request stays
    if (c.finished) {
      EXPECT_EQ(cycles, 1) << log.substr(0, 3000);
      const size_t t = log.find("Termination forced by user at cycle");
      ASSERT_NE(t, std::string::npos);
      EXPECT_EQ(std::stoi(log.substr(t + 35, 12)), 1) << log.substr(t, 60);
      EXPECT_NE(log.find("The program proceeds with final calculations"), std::string::npos);
    } else {
      EXPECT_GE(cycles, 3);
      EXPECT_NE(log.find("Convergence reached"), std::string::npos);
    }
  }
}

// The run's plot on the recording backend with the given script; the log.
std::string run_recorded(const korv::test::Scratch_Dir& dir, const std::string& script, const std::string& job,
                         const std::string& env = "") {
  korv::test::write_file((dir.path / "script.txt").string(), script);
  const std::string cmd = "cd " + shell_quoted(dir.path.string()) + " && HOME=\"$PWD\" " + env +
                          " " + shell_quoted(WPV2K_EXE) + " --record script.txt log.txt " + job +
                          " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << korv::test::read_file((dir.path / "screen.txt").string());
  return korv::test::read_file((dir.path / "log.txt").string());
}

}  // namespace wpv2k_plot_test
