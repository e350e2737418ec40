// A background adjusted by Fourier filtering (Nba -2): the bundled LaMnO3
// job with its Chebyshev background replaced by a filter window of 20
// points, started from a background file of zeros, only the scale refined.
// After every cycle the background takes the low-pass-filtered residual, so
// that below the first Bragg peak (the magnetic (010) near 11.5 degrees)
// it comes to the measured counts, which there are background alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"

namespace pv2k_background_test {

namespace fs = std::filesystem;

std::string replaced(std::string s, const std::string& a, const std::string& b) {
  const size_t at = s.find(a);
  EXPECT_NE(at, std::string::npos) << a;
  if (at != std::string::npos) s.replace(at, a.size(), b);
  return s;
}

std::string replaced_all(std::string s, const std::string& a, const std::string& b) {
  for (size_t at = 0; (at = s.find(a, at)) != std::string::npos; at += b.size()) s.replace(at, a.size(), b);
  return s;
}

// The bundled job: Fourier-filtered background, the published cell (a =
// 5.7327, b = 7.67381, c = 5.53544 A), ncy cycles refining the scale alone.
std::string filtered_background_job(int ncy) {
  std::string pcr = korv::test::read_file((fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "lamno3.pcr").string());
  pcr = replaced(pcr, "   1   7   2  -5   2", "   1   7   2  -2   2");
  const size_t a = pcr.find("!   Background coefficients/codes"), b = pcr.find("LaMnO3 Pnma");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b);
  if (a != std::string::npos && b != std::string::npos && a < b)
    pcr.replace(a, b - a, "     20.00    Window for Fourier filtering for Pattern#  1\n");
  pcr = replaced(pcr, "      39    !Number of refined parameters", "       1    !Number of refined parameters");
  pcr = replaced(pcr, " 30  0.10  1.00", " " + std::to_string(ncy) + "  0.10  1.00");
  pcr = replaced(pcr, "  0.00040   11.0", "  0.00040    0.0");
  for (const char* code : {"81.00", "91.00", "101.00", "111.00", "121.00", "131.00", "141.00", "151.00", "161.00",
                           "171.00", "181.00", "271.00"})
    pcr = replaced_all(pcr, std::string(" ") + code, "   0.00");
  for (const char* code : {"201.000", "211.000", "221.000", "231.000"}) pcr = replaced_all(pcr, std::string(" ") + code, "   0.000");
  for (const char* code : {"241.00000", "251.00000", "261.00000"}) pcr = replaced_all(pcr, std::string(" ") + code, "   0.00000");
  pcr = replaced_all(pcr, "   191.00000", "    11.00000");
  pcr = replaced_all(pcr, "   5.740000   7.665000   5.545000", "   5.732700   7.673810   5.535440");
  return pcr;
}

int run_pv2k(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && '" PV2K_EXE "' " + args + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Mean of the counts of the two-column data file between lo and hi degrees.
double mean_counts(const std::string& xy, double lo, double hi) {
  std::istringstream in(xy);
  std::string line;
  double sum = 0;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    double x = 0, y = 0;
    if (!(l >> x >> y)) continue;
    if (x >= lo && x <= hi) sum += y, ++n;
  }
  EXPECT_GT(n, 50);
  return n > 0 ? sum / n : 0;
}

// Mean of the background file written by the run (a line with the first
// abscissa and the step, then the values of every point) between lo and hi.
double mean_background(const std::string& bac, double lo, double hi) {
  std::istringstream in(bac);
  std::string head;
  std::getline(in, head);
  std::istringstream h(head);
  double x0 = 0, step = 0;
  h >> x0 >> step;
  EXPECT_GT(step, 0.0);
  std::vector<double> v;
  for (double y; in >> y;) v.push_back(y);
  double sum = 0;
  int n = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double x = x0 + step * static_cast<double>(i);
    if (x >= lo && x <= hi) sum += v[i], ++n;
  }
  EXPECT_GT(n, 50);
  return n > 0 ? sum / n : 0;
}

TEST(Pv2kBackground, FourierFilteredBackgroundFollowsTheCountsBelowTheFirstPeak) {
  const korv::test::Scratch_Dir dir("pv2k_fourier_background");
  korv::test::write_file((dir.path / "ffb.pcr").string(), filtered_background_job(6));
  std::string zeros = "flat start\n";
  for (int i = 0; i < 4000; ++i) zeros += "0.0\n";
  korv::test::write_file((dir.path / "ffb.bac").string(), zeros);
  fs::copy_file(fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  ASSERT_EQ(run_pv2k(dir.path, "ffb LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::string out = korv::test::read_file((dir.path / "ffb.out").string());
  EXPECT_NE(out.find(" => Background adjusted by Fourier filtering"), std::string::npos);
  // The run writes its background back to ffb.bac (the start is kept as
  // ffb.bak).
  const std::string bac = korv::test::read_file((dir.path / "ffb.bac").string());
  const std::string xy = korv::test::read_file((fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.xy").string());
  // Peak-free stretches below (010): the background is the measured level.
  struct Case {
    double lo, hi;
  } cases[] = {{5.0, 10.0}, {6.0, 9.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + " to " + std::to_string(c.hi) + " degrees");
    const double counts = mean_counts(xy, c.lo, c.hi), back = mean_background(bac, c.lo, c.hi);
    EXPECT_GT(counts, 200.0);
    EXPECT_NEAR(back, counts, 0.03 * counts);
  }
}

}  // namespace pv2k_background_test
