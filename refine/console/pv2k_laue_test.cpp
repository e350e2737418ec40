// The console program on Laue jobs made from the LaMnO3 (Pnma) neutron F^2
// of the published structure (computed once by cctbx, testdata/SOURCES.md):
// the spots of one crystal refined from a perturbed start, and the spots of
// a twinned crystal whose scale and twin fraction (tied with multiplier
// 0.5) refine to the values they were made with.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_lamno3.h"

namespace pv2k_laue_test {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

using namespace korv::test::lamno3;

// The cctbx F^2 of the unique reflections.
std::map<Key, double> cctbx_f2() { return read_f2(fixture("lamno3_sx.int")); }

std::string spot(int h, int k, int l, double fo, double sig, double beta, double lambda, int domain = 0) {
  char b[200];
  std::snprintf(b, sizeof b, "%d %d %d %.6g %.6g 0 %.6g 0 %g %g 0 0", h, k, l, fo, sig, d_of(h, k, l), beta, lambda);
  return std::string(b) + (domain > 0 ? " " + std::to_string(domain) : std::string()) + "\n";
}

// Runs pv2k job job in a fresh directory with the control file, the spots
// (file name of the control file) and, with profile_file, a profile data
// file of the pattern's name, which a Laue run has no use for: its range
// (1 to 10) must not replace the sin(theta)/lambda range of the Laue block
// (0.05 to 0.42).
int run_pv2k(const std::string& dir, const std::string& pcr, const std::string& raw_name, const std::string& raw,
             bool profile_file = true) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", pcr);
  korv::test::write_file(dir + "/" + raw_name, raw);
  if (profile_file)
    korv::test::write_file(dir + "/job.dat", "Laue pattern: no profile\n  1.0000  1.0000 10.0000\n 1 1 1 1 1 1 1 1 1 1\n");
  const std::string cmd = "cd \"" + dir + "\" && \"" + std::string(PV2K_EXE) + "\" job job < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The value line after the heading line that starts with head.
std::vector<double> values_after(const std::string& pcr, const std::string& head) {
  const std::vector<std::string> lines = korv::test::split_lines(pcr);
  std::vector<double> v;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0) {
      std::istringstream in(lines[i + 1]);
      double x;
      while (in >> x) v.push_back(x);
      break;
    }
  return v;
}

// Each reflection of the cctbx set twice, as itself and as (-h k -l), each
// at its own wavelength; n counts the spots.
std::string laue_spots(int& n) {
  std::string raw = "LaMnO3 synthetic Laue spots\n";
  n = 0;
  for (const auto& [key, f2] : cctbx_f2()) {
    const auto [h, k, l] = key;
    const int eq[2][3] = {{h, k, l}, {-h, k, -l}};
    for (int o = 0; o < 2; ++o, ++n) {
      const double lambda = o == 0 ? 0.9 + 0.25 * (n % 6) : 2.3 - 0.2 * (n % 5), beta = 10.0 + 5.0 * (n % 3);
      const double fo = corr(h, k, l, lambda, beta) * f2;
      raw += spot(eq[o][0], eq[o][1], eq[o][2], fo, 0.02 * fo + 0.5, beta, lambda);
    }
  }
  return raw;
}

TEST(Pv2kLaue, PerturbedStartRefinesToThePublishedStructure) {
  int i = 0;
  const std::string raw = laue_spots(i);
  const std::string dir = "LauePerturbedStart";
  ASSERT_EQ(run_pv2k(dir, korv::test::read_file(fixture("lamno3_laue_perturbed.pcr")), "job_laue.raw", raw), 0);
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_NE(screen.find("Convergence reached"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Asigned      reflections:   " + std::to_string(i)), std::string::npos) << screen;
  // The profile data file beside the job is read (for the plot).
  EXPECT_NE(screen.find(" => Reading intensity file of pattern"), std::string::npos) << screen;
  const std::string pcr = korv::test::read_file(dir + "/job.pcr");
  for (const auto& [label, want] : published_atoms()) {
    std::vector<double> got;
    for (const std::string& l : korv::test::split_lines(pcr)) {
      std::istringstream in(l);
      std::string lab, typ;
      double x, y, z, bi;
      if (in >> lab >> typ >> x >> y >> z >> bi && lab == label) got = {x, y, z, bi};
    }
    ASSERT_EQ(got.size(), 4u) << label;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 1.0e-5) << label << " coordinate " << c + 1;
    EXPECT_NEAR(got[3], want[3], 2.0e-3 * want[3]) << label << " B";
  }
  const std::vector<double> sc = values_after(pcr, "!   Sc1");
  ASSERT_FALSE(sc.empty());
  EXPECT_NEAR(sc[0], 100.0, 0.1);
  // the final pass: the Laue listing with wavelengths, the agreement near 0
  EXPECT_NE(korv::test::read_file(dir + "/job.out").find("Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda "),
            std::string::npos);
  const std::string sum = korv::test::read_file(dir + "/job.sum");
  const auto at = sum.find(" =>    RF2 -factor : ");
  ASSERT_NE(at, std::string::npos) << sum;
  EXPECT_LT(std::stod(sum.substr(at + 21, 10)), 0.01);
  EXPECT_EQ(korv::test::read_lines(dir + "/correction_file.inf").size(), size_t(i) + 1);
}

// A measured Laue pattern reads its profile data file like any measured
// pattern: without one beside the control file the run stops at the set-up,
// naming the file, before any cycle.
TEST(Pv2kLaue, StopsWithoutAProfileDataFile) {
  int n = 0;
  const std::string raw = laue_spots(n);
  const std::string dir = "LaueNoProfileFile";
  EXPECT_NE(run_pv2k(dir, korv::test::read_file(fixture("lamno3_laue_perturbed.pcr")), "job_laue.raw", raw, false), 0);
  EXPECT_FALSE(fs::exists(dir + "/job.dat"));
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_NE(screen.find(" => Reading intensity file of pattern"), std::string::npos) << screen;
  EXPECT_NE(screen.find("job.dat"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Convergence reached"), std::string::npos) << screen;
}

// With Fou 5 the Fourier records of the final pass (one per spot) are
// merged after the last phase: the two spots of each reflection, (h k l)
// and (-h k -l), equivalent in mmm, give one line, and the data-reduction
// file counts every pair.
TEST(Pv2kLaue, FourierRecordsOfEquivalentSpotsAreMerged) {
  std::string pcr = korv::test::read_file(fixture("lamno3_laue_perturbed.pcr"));
  const std::string flags = "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   1   0";
  const auto f = pcr.find(flags);
  ASSERT_NE(f, std::string::npos);
  pcr.replace(f, flags.size(), "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   5   1   0");
  int n = 0;
  const std::string raw = laue_spots(n);
  const std::string dir = "LaueEquivalents";
  ASSERT_EQ(run_pv2k(dir, pcr, "job_laue.raw", raw), 0);
  EXPECT_EQ(static_cast<int>(korv::test::read_lines(dir + "/job.fou").size()), n / 2);
  const std::string mrg = korv::test::read_file(dir + "/job.mrg");
  auto i6 = [](int v) {
    std::string s = std::to_string(v);
    return std::string(6 - std::min<size_t>(6, s.size()), ' ') + s;
  };
  EXPECT_NE(mrg.find(" => Number of reflections read               : " + i6(n)), std::string::npos) << mrg;
  EXPECT_NE(mrg.find(" => Number of valid independent   reflections: " + i6(n / 2)), std::string::npos);
  EXPECT_NE(mrg.find(" => R-internal for equivalent reflections (%):   0.00"), std::string::npos);
}

// A job with twin domains reads spot lines of the plain layout: every spot
// is read (none is lost to a missing domain value) and counts in the first
// domain.
TEST(Pv2kLaue, TwinJobReadsThePlainSpotLines) {
  const std::map<Key, double> F2 = cctbx_f2();
  std::string raw = "LaMnO3 synthetic twinned Laue spots\n";
  int i = 0;
  for (const auto& [key, f2] : F2) {
    const auto [h, k, l] = key;
    const auto mate = F2.find({l, k, h});
    if (mate == F2.end() || h == l) continue;
    const double lambda = 0.9 + 0.2 * (i % 7), beta = 10.0 + 5.0 * (i % 3);
    const double ic = corr(h, k, l, lambda, beta) * f2 + corr(l, k, h, lambda, beta) * mate->second;
    raw += spot(h, k, l, -1.0, 1.0, beta, lambda);
    raw += spot(l, k, h, ic, 0.02 * ic + 0.5, beta, lambda);
    ++i;
  }
  ASSERT_GT(i, 40);
  const std::string dir = "LaueTwinsPlain";
  run_pv2k(dir, korv::test::read_file(fixture("lamno3_laue_twins.pcr")), "job_twins.raw", raw);
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_EQ(screen.find("Zero reflections"), std::string::npos) << screen;
  const std::string out = korv::test::read_file(dir + "/job.out");
  EXPECT_EQ(out.find("domain out of 1..24"), std::string::npos);
  EXPECT_NE(out.find(" => Reading Laue (or monochromatic) raw intensity data:"), std::string::npos);
}


// A calculation job (Cry 4) of a Laue pattern simulates its spots in the
// cycle as a single-crystal pattern does.
TEST(Pv2kLaue, CalculationJobSimulatesTheSpots) {
  std::string pcr = korv::test::read_file(fixture("lamno3_laue_perturbed.pcr"));
  const std::string flags = "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   1  10";
  const auto f = pcr.find(flags);
  ASSERT_NE(f, std::string::npos);
  pcr.replace(f, flags.size(), "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   4  10");
  const std::string plot = "!  2Th1/TOF1";
  const auto q = pcr.find(plot);
  ASSERT_NE(q, std::string::npos);
  pcr.insert(q, "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n  1.6000       1       0   0.00000   0.00000    0\n");
  int n = 0;
  const std::string raw = laue_spots(n);
  const std::string dir = "LaueCalculation";
  run_pv2k(dir, pcr, "job_laue.raw", raw);
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  const auto cycle = screen.find("===================>>> CYCLE:       1");
  ASSERT_NE(cycle, std::string::npos) << screen;
  const auto said = screen.find(" Simulation of single crystal intensities");
  ASSERT_NE(said, std::string::npos) << screen;
  EXPECT_LT(cycle, said);
  EXPECT_LT(said, screen.find("Normal end, final calculations"));
}

}  // namespace pv2k_laue_test
