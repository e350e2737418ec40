// A joint refinement of two patterns, end to end: the bundled two-pattern
// LaMnO3 job holds the measured GSAS pattern and its copy as x, y, sigma
// columns, each with its own zero, background, scale and widths, and one
// shared structure.  The same measurement twice, each with the weight 1/2
// (the weights of a job sum to 1), carries the information of one: the
// shared parameters must come out as the one-pattern refinement's, with
// its e.s.d.s.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace pv2k_two_patterns_test {

namespace fs = std::filesystem;

struct Refined {
  std::string name;
  double value = 0, esd = 0;
};

int run_pv2k(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " + korv::test::shell_quoted(PV2K_EXE) +
                          " " + args + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The listing's last table of refined parameters, by number.
std::map<int, Refined> refined_parameters(const fs::path& out) {
  std::map<int, Refined> p;
  const std::regex line(R"(Parameter number +(\d+) : +(\S+) +(\S+) *\( \+/- +(\S+) \))");
  for (const std::string& l : korv::test::read_lines(out.string())) {
    std::smatch m;
    if (std::regex_search(l, m, line)) p[std::stoi(m[1])] = {m[2], std::stod(m[3]), std::stod(m[4])};
  }
  return p;
}

fs::path example_run(const std::string& tag, const char* const* files, int nfiles) {
  const fs::path dir = korv::test::scratch_directory(tag);
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  for (int i = 0; i < nfiles; ++i) fs::copy_file(ex / files[i], dir / files[i], fs::copy_options::overwrite_existing);
  return dir;
}

TEST(Pv2kTwoPatterns, SamePatternTwiceGivesTheOnePatternAnswer) {
  const char* one_files[] = {"lamno3.pcr", "LaMnO3_50k.gsas"};
  const char* two_files[] = {"lamno3_two.pcr", "LaMnO3_50k.gsas", "LaMnO3_50k_esd.xy"};
  const fs::path one = example_run("two_patterns_one", one_files, 2);
  const fs::path two = example_run("two_patterns_two", two_files, 3);
  // Both runs stop when every shift is below eps sigma, and a shift moving
  // down against a kept 0 is halved: eps 0.01 brings each within a few
  // hundredths of an e.s.d. of the minimum.
  for (const fs::path& f : {one / "lamno3.pcr", two / "lamno3_two.pcr"}) {
    std::string pcr = korv::test::read_file(f.string());
    const auto at = pcr.find("\n 30  0.10  1.00");
    ASSERT_NE(at, std::string::npos) << f;
    pcr.replace(at, 10, "\n 60  0.01");
    korv::test::write_file(f.string(), pcr);
  }
  ASSERT_EQ(run_pv2k(one, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((one / "screen.txt").string());
  ASSERT_EQ(run_pv2k(two, "lamno3_two"), 0) << korv::test::read_file((two / "screen.txt").string());
  const std::map<int, Refined> a = refined_parameters(one / "lamno3.out");
  const std::map<int, Refined> b = refined_parameters(two / "lamno3_two.out");
  // The table lists the parameters of the atoms, cell, moment, zero, scale
  // and widths (not the background's).
  for (int n : {1, 8, 18, 19, 23, 24, 27}) ASSERT_TRUE(a.count(n) && b.count(n)) << n;
  for (int n : {40, 59, 63}) ASSERT_TRUE(b.count(n)) << n;
  EXPECT_EQ(b.size(), a.size() + 6);

  // Both runs start from the same moved model; the fit is the published
  // structure's (a = 5.7327 A, the Mn moment about 3.7 Bohr magnetons).
  EXPECT_NEAR(a.at(24).value, 5.7327, 0.002);
  EXPECT_NEAR(a.at(27).value, 3.6, 0.3);

  // The structure (atoms 8-18, cell 24-26, moment 27) is shared by both
  // patterns: the same values and e.s.d.s.  The normal matrix sums the
  // patterns with their weights 1/2, which gives that of one pattern, and
  // the covariance is its inverse times the chi-square; the chi-square
  // charges each pattern half the refined parameters (63 div 2 = 31,
  // against 39), so the e.s.d.s are those of one pattern times
  // sqrt((3296 - 39) / (3296 - 31)) = 0.9988.
  int shared = 0;
  for (const auto& [n, p] : a) {
    if (n < 8 || (n > 18 && n < 24) || n > 27) continue;
    ++shared;
    SCOPED_TRACE(p.name);
    ASSERT_EQ(b.at(n).name, p.name);
    EXPECT_NEAR(b.at(n).value, p.value, 0.02 * p.esd);
    EXPECT_NEAR(b.at(n).esd / p.esd, std::sqrt((3296.0 - 39.0) / (3296.0 - 31.0)), 0.005);
  }
  EXPECT_EQ(shared, 15);

  // Each pattern's own zero, scale and widths: the GSAS file and its
  // columns are read alike, so both patterns end where one pattern does;
  // the columns' windows end at the tabulated point at or below each limit
  // (the GSAS pattern's at the nearest step), so that their widths may move
  // by a few hundredths of an e.s.d.
  const int own1[] = {1, 19, 20, 21, 22, 23};
  const int own2[] = {40, 59, 60, 61, 62, 63};
  for (int k = 0; k < 6; ++k) {
    const Refined& p = a.at(own1[k]);
    SCOPED_TRACE(p.name);
    std::string name2 = p.name;
    name2.replace(name2.find("pat1"), 4, "pat2");
    EXPECT_EQ(b.at(own2[k]).name, name2);
    EXPECT_NEAR(b.at(own1[k]).value, p.value, 0.02 * p.esd);
    EXPECT_NEAR(b.at(own2[k]).value, p.value, 0.05 * p.esd);
    EXPECT_NEAR(b.at(own2[k]).esd, b.at(own1[k]).esd, 0.001 * p.esd);
  }

  // Agreement factors of each pattern as of the one pattern.
  const std::string sum = korv::test::read_file((two / "lamno3_two.sum").string());
  const std::regex rp(R"(R-factors \(not corrected for background\) for Pattern: +(\d)\s+=> Rp: +([0-9.]+) +Rwp: +([0-9.]+))");
  int patterns = 0;
  for (std::sregex_iterator it(sum.begin(), sum.end(), rp), end; it != end; ++it) {
    ++patterns;
    EXPECT_NEAR(std::stod((*it)[2]), 4.86, 0.02);
    EXPECT_NEAR(std::stod((*it)[3]), 6.05, 0.02);
  }
  EXPECT_EQ(patterns, 4);  // the last cycle and the final figures, for each

  // The phases' R-factors of the final output, nuclear and magnetic: the
  // same counts give the same figures in both patterns, and those of the
  // one-pattern run.
  const std::string sum1 = korv::test::read_file((one / "lamno3.sum").string());
  const std::regex rb(R"((Bragg|Magnetic) R-factor: +([0-9.]+))");
  std::vector<double> r1, r2;
  for (std::sregex_iterator it(sum1.begin(), sum1.end(), rb), end; it != end; ++it) r1.push_back(std::stod((*it)[2]));
  for (std::sregex_iterator it(sum.begin(), sum.end(), rb), end; it != end; ++it) r2.push_back(std::stod((*it)[2]));
  ASSERT_EQ(r1.size(), 2u);
  ASSERT_EQ(r2.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(r2[k], r1[k % 2], 0.05) << (k % 2 == 0 ? "nuclear" : "magnetic") << ", pattern " << k / 2 + 1;
}

}  // namespace pv2k_two_patterns_test
