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
  // One drawing after each cycle (Ls2 4), none besides.
  int cycles = 0;
  for (size_t p = 0; (p = log.find("===================>>> CYCLE:", p)) != std::string::npos; ++p) ++cycles;
  EXPECT_GE(cycles, 1);
  EXPECT_EQ(drawings, cycles) << log.substr(0, 3000);
}

// The stop file is read after a cycle only when Ls2 of pattern 1 is -4: a
// finish request waiting in $PRAVELIN/pravelin.tmp ends the run after the
// next cycle for the two-pattern job whose pattern 1 has Ls2 -4 (pattern
// 2 keeps the 4 of the plot); the job of one pattern with Ls2 0 (which
// the reader makes the plot's 4) leaves it unread and goes to its
// convergence.
TEST(Wpv2kPlot, StopFileIsReadOnlyForLs2MinusFour) {
  struct Case {
    const char *pcr, *flags, *ls2_flags, *data;
    bool finished;
  } cases[] = {
      {"lamno3.pcr", "   0   0   1   0   1   0   0   0   0   3  12", "   0   0   1   0   1   0   0   0   0   3  12",
       "LaMnO3_50k.gsas", false},
      {"lamno3_two.pcr", "   0   0   1   0   4   0   3  12   0   0   0  !-> Patt#: 1",
       "   0   0   1   0  -4   0   3  12   0   0   0  !-> Patt#: 1", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pcr);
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
    const std::string cmd = "cd '" + dir.path.string() + "' && HOME=\"$PWD\" PRAVELIN=\"$PWD\" '" WPV2K_EXE
                            "' --record script.txt log.txt " + code + " " + c.data + " < /dev/null > screen.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::string log = korv::test::read_file((dir.path / "log.txt").string());
    int cycles = 0;
    for (size_t p = 0; (p = log.find("===================>>> CYCLE:", p)) != std::string::npos; ++p) ++cycles;
    EXPECT_EQ(log.find("Termination forced by user at cycle") != std::string::npos, c.finished) << log.substr(0, 3000);
    EXPECT_TRUE(fs::exists(dir.path / "pravelin.tmp"));  // only read: the request stays
    if (c.finished) {
      EXPECT_LE(cycles, 2);
    } else {
      EXPECT_GE(cycles, 3);
      EXPECT_NE(log.find("Convergence reached"), std::string::npos);
    }
  }
}

// Reflections of the profile file by phase within [x1, x2]: its reflection
// lines (position, blanks, tick column, (hkl), K) carry the phase in the
// tick column, 0 for the first phase and more negative for the next.
std::map<long, int> prf_reflections_in(const std::string& path, double x1, double x2) {
  std::map<long, int> by_tick;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find('(') == std::string::npos) continue;
    std::vector<std::string> cols;
    std::stringstream r(line);
    for (std::string c; std::getline(r, c, '\t');) cols.push_back(c);
    if (cols.size() < 8 || cols[1].find_first_not_of(' ') != std::string::npos) continue;
    const double x = std::stod(cols[0]);
    if (x >= x1 && x <= x2) ++by_tick[std::stol(cols[5])];
  }
  return by_tick;
}

// The run's plot on the recording backend with the given script; the log.
std::string run_recorded(const korv::test::Scratch_Dir& dir, const std::string& script, const std::string& job,
                         const std::string& env = "") {
  korv::test::write_file((dir.path / "script.txt").string(), script);
  const std::string cmd = "cd '" + dir.path.string() + "' && HOME=\"$PWD\" " + env + " '" WPV2K_EXE
                          "' --record script.txt log.txt " + job + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << korv::test::read_file((dir.path / "screen.txt").string());
  return korv::test::read_file((dir.path / "log.txt").string());
}

// The LaMnO3 job holds a nuclear and a magnetic phase: after the run the
// plot carries a row of ticks for each, as many as the profile file lists
// reflections of that phase inside the plotted range.
TEST(Wpv2kPlot, ReflectionTicksAreTheProfileFilesReflectionsInTheRange) {
  const korv::test::Scratch_Dir dir("wpv2k_plot_ticks");
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  for (const char* f : {"lamno3_multi.pcr", "LaMnO3_50k.gsas"}) fs::copy_file(ex / f, dir.path / f);
  const std::string log = run_recorded(dir, "menu 0\n", "lamno3_multi");
  const std::regex note(R"(note plot 3296 points, x +([0-9.]+) +to +([0-9.]+) +,)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, note)) << log.substr(0, 2000);
  const double x1 = std::stod(m[1]), x2 = std::stod(m[2]);
  const std::map<long, int> prf = prf_reflections_in((dir.path / "lamno3_multi.prf").string(), x1, x2);
  ASSERT_EQ(prf.size(), 2u);  // two phases
  // The last drawing of the run: its tick lines by colour.
  const std::size_t end = log.rfind("note plot 3296 points");
  ASSERT_NE(end, std::string::npos);
  const std::size_t begin = log.rfind(" create ", end);
  ASSERT_NE(begin, std::string::npos);
  const std::string last = log.substr(begin, end - begin);
  // The ticks' colours as the help page gives them: green (0, 150, 0) for
  // phase 1, magenta (200, 0, 200) for phase 2 (r + 256 g + 65536 b).
  const int colours[] = {150 * 256, 200 + 200 * 65536};
  int phase = 0;
  // Phase 1 has the tick column 0, phase 2 the negative one.
  for (auto it = prf.rbegin(); it != prf.rend(); ++it) {
    ++phase;
    const int colour = colours[phase - 1];
    const std::string c = "colour=" + std::to_string(colour) + " ";
    int lines = 0;
    for (std::size_t p = 0; (p = last.find(c, p)) != std::string::npos; p += c.size()) ++lines;
    SCOPED_TRACE(phase);
    EXPECT_GT(it->second, 250);
    EXPECT_EQ(lines, it->second);
  }
}

}  // namespace wpv2k_plot_test
