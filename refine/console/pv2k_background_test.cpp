// A background adjusted by Fourier filtering (Nba -2): the bundled LaMnO3
// job with its Chebyshev background replaced by a filter window of 20
// points, started from a background file of zeros, only the scale refined.
// After every cycle the background takes the low-pass-filtered residual, so
// that below the first Bragg peak (the magnetic (010) near 11.5 degrees)
// it comes to the measured counts, which there are background alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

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
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " + korv::test::shell_quoted(PV2K_EXE) +
                          " " + args + " < /dev/null > screen.txt 2>&1";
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

// The bundled job with its Chebyshev background held at the constant 450
// counts and only the scale refined, the zero line asking for one
// additional background profile (MORE 2) read from flat.bac with the
// coefficient coef (its code 0).
std::string profile_background_job(double coef) {
  std::string pcr = korv::test::read_file((fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "lamno3.pcr").string());
  pcr = replaced(pcr, "      39    !Number of refined parameters", "       1    !Number of refined parameters");
  pcr = replaced(pcr, " 30  0.10  1.00", "  2  0.10  1.00");
  const std::string zero = "  0.00040   11.0  0.00000    0.0  0.00000    0.0 1.540300    0.00   0\n";
  char coefs[64];
  std::snprintf(coefs, sizeof coefs, "   1%12.4f\n    %12.4f\n", coef, 0.0);
  pcr = replaced(pcr, zero,
                 "  0.00040    0.0  0.00000    0.0  0.00000    0.0 1.540300    0.00   2\n"
                 "!\n! Number and coefficients of profiles contributing to background of Pattern#  1\n" +
                     std::string(coefs) + "! Codes of files containing additional background profiles\n      flat\n");
  for (const char* code : {"21.00", "31.00", "41.00", "51.00", "61.00", "71.00", "81.00", "91.00", "101.00", "111.00",
                           "121.00", "131.00", "141.00", "151.00", "161.00", "171.00", "181.00", "271.00", "281.00",
                           "291.00", "301.00", "311.00", "321.00", "331.00", "341.00", "351.00", "361.00", "371.00",
                           "381.00", "391.00"})
    for (const char* end : {" ", "\n"})
      pcr = replaced_all(pcr, std::string(" ") + code + end, std::string(std::strlen(code) - 3, ' ') + "0.00" + end);
  for (const char* code : {"201.000", "211.000", "221.000", "231.000"}) pcr = replaced_all(pcr, std::string(" ") + code, "   0.000");
  for (const char* code : {"241.00000", "251.00000", "261.00000"}) pcr = replaced_all(pcr, std::string(" ") + code, "   0.00000");
  pcr = replaced_all(pcr, "   191.00000", "    11.00000");
  return pcr;
}

// Background column (the fifth) of every point line of a profile file.
std::vector<double> prf_backgrounds(const std::string& prf) {
  std::istringstream in(prf);
  std::string line;
  std::vector<double> b;
  bool points = false;
  while (std::getline(in, line)) {
    if (!points) {
      points = line.rfind(" 2Theta\t", 0) == 0;
      continue;
    }
    std::istringstream l(line);
    std::string f[5];
    for (auto& x : f) std::getline(l, x, '\t');
    if (f[1].find_first_not_of(' ') == std::string::npos) break;  // the reflection lines
    b.push_back(std::stod(f[4]));
  }
  return b;
}

// Bit 1 of MORE adds the user-given background profiles to the background
// that the cycles recompute: a profile of 100 counts with coefficient 1
// lifts the constant Chebyshev background of 450 to 550 at every point.
// The profile file shows the background less a quarter of its lowest
// value: 337.5 without the profile, 412.5 with it.
TEST(Pv2kBackground, AdditionalProfileJoinsTheRecomputedBackground) {
  const korv::test::Scratch_Dir dir("pv2k_profile_background");
  std::string flat = "flat profile\n";
  for (int i = 0; i < 4000; ++i) flat += "100.0\n";
  korv::test::write_file((dir.path / "flat.bac").string(), flat);
  fs::copy_file(fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  struct Case {
    const char* code;
    double coef, shown;
  } cases[] = {{"none", 0.0, 0.75 * 450.0}, {"one", 1.0, 0.75 * 550.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    korv::test::write_file((dir.path / (std::string(c.code) + ".pcr")).string(), profile_background_job(c.coef));
    ASSERT_EQ(run_pv2k(dir.path, std::string(c.code) + " LaMnO3_50k.gsas"), 0)
        << korv::test::read_file((dir.path / "screen.txt").string());
    const auto b = prf_backgrounds(korv::test::read_file((dir.path / (std::string(c.code) + ".prf")).string()));
    ASSERT_EQ(b.size(), 3296u);
    for (size_t i : {size_t(0), size_t(1500), b.size() - 1}) EXPECT_NEAR(b[i], c.shown, 0.01) << i;
  }
}

}  // namespace pv2k_background_test
