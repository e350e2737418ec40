// The console program on the measured fluorapatite pattern (testdata/fap.xra)
// with the mode switches that reach other parts of the program: every run
// ends without an unconnected hook and shows one result that only the
// connected mode gives.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <tuple>
#include <map>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "pv2k_lamno3_mcif.h"

namespace pv2k_modes_test {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

// Runs pv2k job job in a fresh directory named after the test, with
// job.pcr, job.dat and any further files; returns the exit status.
int run_modes_pv2k(const std::string& dir, const std::string& pcr,
                   const std::vector<std::pair<std::string, std::string>>& more = {}) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", pcr);
  korv::test::write_file(dir + "/job.dat", korv::test::read_file(fixture("fap.xra")));
  for (const auto& [name, text] : more) korv::test::write_file(dir + "/" + name, text);
  const std::string cmd = "cd \"" + dir + "\" && \"" + std::string(PV2K_EXE) + "\" job job < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The fluorapatite job: Jbt of the phase and, for profile matching, the
// scale fixed (its intensities are free instead).
std::string fap_job(int jbt) {
  std::string pcr = korv::test::read_file(fixture("fap_first.pcr"));
  if (jbt == 0) return pcr;
  pcr = replaced(pcr, "   7   0   0 0.0 0.0 1.0   0   0", "   7   0   0 0.0 0.0 1.0   " + std::to_string(jbt) + "   0");
  pcr = replaced(pcr, "      10    !Number of refined parameters", "       9    !Number of refined parameters");
  return replaced(pcr, "    11.00000     0.000", "     0.00000     0.000");
}

// The LaMnO3 example as one profile-matching phase: every reflection of
// P m m m on its cell (nuclear and magnetic ones), no atoms, the scale fixed;
// zero, background, widths and cell refined as in the example (26
// parameters, renumbered in their order).
std::string lamno3_matching_job(const std::string& example) {
  std::string pcr = example.substr(0, example.find("LaMnO3 magnetic Pn'ma'"));
  pcr = replaced(pcr, "   1   7   2  -5", "   1   7   1  -5");
  pcr = replaced(pcr, "      39    !Number", "      26    !Number");
  // the fit of free intensities stops on its chi-square, which still falls
  // slowly after the example's 30 cycles
  pcr = replaced(pcr, "\n 30  0.10", "\n 40  0.10");
  const auto atoms = pcr.find("!Atom   Typ");
  const auto profile = pcr.find("!-------> Profile Parameters");
  if (atoms != std::string::npos && profile != std::string::npos) pcr.erase(atoms, profile - atoms);
  pcr = replaced(pcr, "   4   0   0 0.0 0.0 1.0   0   0", "   0   0   0 0.0 0.0 1.0   2   0");
  pcr = replaced(pcr, "HALL -P 2ac 2n", "P m m m                  <--Space group symbol");
  pcr = replaced(pcr, "   191.00000     0.000", "     0.00000     0.000");
  pcr = replaced(pcr, "      281.00      291.00      301.00      311.00      321.00      331.00",
                 "      151.00      161.00      171.00      181.00      191.00      201.00");
  pcr = replaced(pcr, "      341.00      351.00      361.00      371.00      381.00      391.00",
                 "      211.00      221.00      231.00      241.00      251.00      261.00");
  pcr = replaced(pcr, "    201.000    211.000    221.000    231.000      0.000",
                 "      81.00      91.00     101.00     111.00      0.000");
  return replaced(pcr, "   241.00000  251.00000  261.00000    0.00000",
                  "      121.00     131.00     141.00    0.00000");
}

// Chi2 of the last cycle in the summary.
double last_chi2(const std::string& sum) {
  double chi2 = -1.0;
  std::istringstream in(sum);
  for (std::string l; std::getline(in, l);) {
    const auto at = l.find("Chi2:");
    if (l.find("L.S. refinement") != std::string::npos && at != std::string::npos) chi2 = std::stod(l.substr(at + 5));
  }
  return chi2;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The job with its widths line (U V W X Y GauSiz LorSiz) and their codes
// replaced, and `refined` parameters in all.
std::string with_widths(const std::string& pcr, int refined, const std::string& values, const std::string& codes) {
  std::string count = std::to_string(refined);
  count = std::string(8 - count.size(), ' ') + count + "    !Number of refined parameters";
  return replaced(replaced(pcr, "      10    !Number of refined parameters", count),
                  "   0.012000  -0.008000   0.004500   0.000000   0.035000   0.000000   0.000000    0\n"
                  "      0.000      0.000     71.000      0.000     81.000      0.000      0.000",
                  values + "   0.000000   0.000000    0\n" + codes + "      0.000      0.000");
}

struct Listed_Reflection {
  int phase = 0;
  int h = 0, k = 0, l = 0;
  double tth = 0, hw = 0, icalc = 0, iobs = 0, hwg = 0, hwl = 0, d = 0;
};

// The rows of the listing's reflection table (No. Code H K L Mult Hw 2theta
// Icalc Iobs Sigma HwG HwL ETA d-hkl CORR), each with the phase of its
// table.
std::vector<Listed_Reflection> reflection_rows(const std::string& out) {
  std::vector<Listed_Reflection> rows;
  std::istringstream in(out);
  int phase = 0;
  for (std::string l; std::getline(in, l);) {
    const auto at = l.find("Phase No.:");
    if (at != std::string::npos) phase = std::atoi(l.c_str() + at + 10);
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() != 16 || !f.eof()) continue;
    Listed_Reflection r;
    r.phase = phase;
    r.icalc = v[8];
    r.iobs = v[9];
    r.h = static_cast<int>(v[2]);
    r.k = static_cast<int>(v[3]);
    r.l = static_cast<int>(v[4]);
    r.hw = v[6];
    r.tth = v[7];
    r.hwg = v[11];
    r.hwl = v[12];
    r.d = v[14];
    rows.push_back(r);
  }
  return rows;
}

void expect_connected(const std::string& dir) {
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_EQ(screen.find("Hook not connected"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => END"), std::string::npos) << screen;
}

// The extracted intensities of the ten strongest single reflections of a
// profile-matching run (no other reflection within 1.5 FWHM) against the
// Rietveld run of the same pattern (its phases summed at each h k l):
// within 3 % of the Rietveld I_obs, the same pattern apportioned by the
// Rietveld profile, so that scale, Lorentz factor and multiplicity are
// taken alike on both roads; and within 5 % of the Rietveld I_calc where
// the Rietveld fit itself lies within 3 % (its I_obs against its I_calc).
// On LaMnO3 that leaves out the magnetic (0 1 0), whose Rietveld I_obs is
// 7 % above its I_calc (its ratio to the magnetic (0 1 2), 20 % below its
// own, fixes the one moment and the Mn3+ form factor cannot match: the
// magnetic R-factor is 8.5 % against the nuclear Bragg R 2.8 %).
void extracted_intensity_checks(const std::string& rietveld_dir, const std::string& matching_dir) {
  const std::vector<Listed_Reflection> ri = reflection_rows(korv::test::read_file(rietveld_dir + "/job.out"));
  std::vector<Listed_Reflection> pm = reflection_rows(korv::test::read_file(matching_dir + "/job.out"));
  ASSERT_GT(pm.size(), 50u);
  std::sort(pm.begin(), pm.end(), [](const Listed_Reflection& a, const Listed_Reflection& b) { return a.iobs > b.iobs; });
  int checked = 0, against_calc = 0;
  for (size_t i = 0; i < pm.size() && checked < 10; ++i) {
    const Listed_Reflection& r = pm[i];
    bool single = true;
    for (size_t j = 0; j < pm.size() && single; ++j)
      single = j == i || std::abs(pm[j].tth - r.tth) >= 1.5 * r.hw;
    if (!single) continue;
    double icalc = 0.0, iobs = 0.0;
    for (const Listed_Reflection& q : ri)
      if (q.h == r.h && q.k == r.k && q.l == r.l) {
        icalc += q.icalc;
        iobs += q.iobs;
      }
    ASSERT_GT(icalc, 0.0) << r.h << " " << r.k << " " << r.l;
    ++checked;
    EXPECT_NEAR(r.iobs / iobs, 1.0, 0.03) << r.h << " " << r.k << " " << r.l << " at " << r.tth;
    if (std::abs(iobs / icalc - 1.0) <= 0.03) {
      ++against_calc;
      EXPECT_NEAR(r.iobs / icalc, 1.0, 0.05) << r.h << " " << r.k << " " << r.l << " at " << r.tth;
    }
  }
  EXPECT_EQ(checked, 10);
  EXPECT_GE(against_calc, 8);
}

// Fluorapatite (P 6_3/m) has (h k l) and (k h l) at one angle; a
// profile-matching fit cannot part them, so they keep the ratio they start
// from.  The phase keeps its atoms, which give the start: the |F|^2 of the
// same structure as the Rietveld run, whose I_calc ratio (the atoms fixed
// there) the extracted pair must show.  From an even start they would
// stay equal.
void coincident_share_checks(const std::string& rietveld_dir, const std::string& matching_dir) {
  const std::vector<Listed_Reflection> ri = reflection_rows(korv::test::read_file(rietveld_dir + "/job.out"));
  const std::vector<Listed_Reflection> pm = reflection_rows(korv::test::read_file(matching_dir + "/job.out"));
  auto find = [](const std::vector<Listed_Reflection>& rows, int h, int k, int l) -> const Listed_Reflection* {
    for (const Listed_Reflection& r : rows)
      if (r.h == h && r.k == k && r.l == l) return &r;
    return nullptr;
  };
  int pairs = 0;
  for (const Listed_Reflection& a : ri) {
    if (a.h <= a.k || a.k == 0 || a.icalc < 100.0) continue;
    const Listed_Reflection* b = find(ri, a.k, a.h, a.l);
    const Listed_Reflection* pa = find(pm, a.h, a.k, a.l);
    const Listed_Reflection* pb = find(pm, a.k, a.h, a.l);
    if (b == nullptr || pa == nullptr || pb == nullptr || b->icalc < 20.0) continue;
    ++pairs;
    EXPECT_NEAR((pa->iobs / pb->iobs) / (a.icalc / b->icalc), 1.0, 0.02) << a.h << " " << a.k << " " << a.l;
  }
  EXPECT_GE(pairs, 5);
}

// Profile matching with the scale fixed (Le Bail extraction): the free
// intensities are extracted from the pattern of the values each cycle
// starts from, by the weighted fit of the pattern, so the fit comes
// within 10 % of the Rietveld chi2 of the same start (it has more freedom):
// fluorapatite X-ray (Cu K-alpha1/2) and LaMnO3 neutrons (one phase with
// every reflection of P m m m for the nuclear and the magnetic ones).
// Apportioning by (y - b)/yc after the shifts instead ends far above the
// Rietveld fit (LaMnO3 25.5 after 30 cycles, against 1.54) or loses every
// reflection (fluorapatite, after 14 cycles); the same unweighted sums
// taken before each cycle, the ratio held at 0.01 or more, end at 6.76 on
// LaMnO3 (30 cycles) and 9.13 on fluorapatite, where the weighted step
// gives 1.70 and 4.52.
TEST(Pv2kModes, ProfileMatchingFitsByItsApportionedIntensities) {
  struct Case {
    std::string name;
    std::string rietveld, matching;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const std::string lamno3 = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  const std::string lamno3_pcr = korv::test::read_file(lamno3 + "lamno3.pcr");
  const std::vector<std::pair<std::string, std::string>> lamno3_files = {
      {"job.dat", korv::test::read_file(lamno3 + "LaMnO3_50k.gsas")},
      {"BT1_Cu311.inst", korv::test::read_file(lamno3 + "BT1_Cu311.inst")}};
  const Case cases[] = {
      {"Fap", fap_job(0), fap_job(2), {}},
      {"LaMnO3", lamno3_pcr, lamno3_matching_job(lamno3_pcr), lamno3_files},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string r_dir = "Rietveld" + c.name, m_dir = "ProfileMatching" + c.name;
    ASSERT_EQ(run_modes_pv2k(r_dir, c.rietveld, c.files), 0);
    expect_connected(r_dir);
    const double rietveld = last_chi2(korv::test::read_file(r_dir + "/job.sum"));
    ASSERT_GT(rietveld, 0.0);
    ASSERT_EQ(run_modes_pv2k(m_dir, c.matching, c.files), 0);
    expect_connected(m_dir);
    const double matching = last_chi2(korv::test::read_file(m_dir + "/job.sum"));
    ASSERT_GT(matching, 0.0);
    EXPECT_LE(matching, 1.1 * rietveld) << "Rietveld chi2 " << rietveld;
    // the Bragg R-factor of the phase after every cycle
    const std::string screen = korv::test::read_file(m_dir + "/screen.txt");
    const int cycles = count_of(screen, "Writing results for cycle");
    EXPECT_GE(cycles, 2);
    EXPECT_EQ(count_of(screen, "=>    Bragg R-factor:"), cycles);
    // the Rietveld reference of fluorapatite keeps its atoms where they
    // started (chi2 11.9): no reference for single intensities
    if (c.name == "LaMnO3") extracted_intensity_checks(r_dir, m_dir);
    if (c.name == "Fap") coincident_share_checks(r_dir, m_dir);
  }
}

// A resolution file gives the instrumental widths of every reflection (the
// control file's own widths are 0), computed here from the file's numbers
// at the reflection's Bragg angle for K-alpha1 (the listed 2theta carries
// the zero shift): Res 1 with the Gaussian coefficients of the data's own
// instrument file (testdata/fap_res1.irf: FWHM^2 = U tan^2 + V tan + W) and
// a Lorentzian X tan + Y / cos; Res 3, both widths quadratic in 2theta;
// Res 4, a table of HG and HL over 2theta, linear between its rows.
TEST(Pv2kModes, ResolutionFilesGiveTheWidths) {
  const double k = 8.0 * std::log(2.0) * 1.0e-4;  // centidegrees^2 to FWHM^2 in degrees^2
  const std::string res1 = korv::test::read_file(fixture("fap_res1.irf"));
  const std::string res1_lorentz =
      replaced(replaced(res1, "0.0027726  0.0000  0.0000", "0.0027726  0.0100  0.0200"), "0.0027726  0.0000  0.0000",
               "0.0027726  0.0100  0.0200");
  struct Case {
    int res;
    std::string irf;
    std::function<double(double)> hg, hl;  // of 2theta in degrees
  } cases[] = {
      {1, res1_lorentz,
       [k](double t) {
         const double x = std::tan(0.5 * t * M_PI / 180.0);
         return std::sqrt(k * (2.0 * x * x - 2.0 * x + 5.0));
       },
       [](double t) { return 0.01 * std::tan(0.5 * t * M_PI / 180.0) + 0.02 / std::cos(0.5 * t * M_PI / 180.0); }},
      {3,
       "Quadratic in 2theta   ireso  3\n 1.0E-7 1.0E-5 0.0025 1.0E-6 1.0E-4 0.01\n"
       " 1.0E-7 1.0E-5 0.0025 1.0E-6 1.0E-4 0.01\n",
       [](double t) { return std::sqrt((1.0e-7 * t + 1.0e-5) * t + 0.0025); },
       [](double t) { return (1.0e-6 * t + 1.0e-4) * t + 0.01; }},
      {4,
       "Table of widths   ireso  4\nWAVE 1.5405 1.5443 0.5\n3\n10.0 0.05 0.01\n70.0 0.06 0.02\n140.0 0.09 0.05\n",
       [](double t) { return t <= 70.0 ? 0.05 + 0.01 * (t - 10.0) / 60.0 : 0.06 + 0.03 * (t - 70.0) / 70.0; },
       [](double t) { return t <= 70.0 ? 0.01 + 0.01 * (t - 10.0) / 60.0 : 0.02 + 0.03 * (t - 70.0) / 70.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    std::string pcr = fap_job(0);
    const std::string flags = "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1   1\n";
    pcr = replaced(pcr, flags,
                   "   0   7   1   0   0   0   0   0   0   0   0   " + std::to_string(c.res) +
                       "   0   0   0   0   0   1   1\nfap.irf\n");
    pcr = with_widths(pcr, 8, "   0.000000   0.000000   0.000000   0.000000   0.000000",
                      "      0.000      0.000      0.000      0.000      0.000");
    const std::string dir = "Resolution" + std::to_string(c.res);
    ASSERT_EQ(run_modes_pv2k(dir, pcr, {{"fap.irf", c.irf}}), 0);
    expect_connected(dir);
    const std::vector<Listed_Reflection> rows = reflection_rows(korv::test::read_file(dir + "/job.out"));
    ASSERT_GT(rows.size(), 100u);
    for (const Listed_Reflection& r : rows) {
      const double t = 2.0 * std::asin(1.5405 / (2.0 * r.d)) * 180.0 / M_PI;
      const double hg = c.hg(t), hl = c.hl(t);
      EXPECT_NEAR(r.hwg, hg, 2.0e-6 + 5.0e-4 * hg) << r.h << " " << r.k << " " << r.l << " at " << t;
      EXPECT_NEAR(r.hwl, hl, 2.0e-6 + 5.0e-4 * hl) << r.h << " " << r.k << " " << r.l << " at " << t;
    }
  }
}

// The pattern file cut to half its records: the run stops naming the file,
// and the program's status is a failure.
TEST(Pv2kModes, DataFileCutShortStops) {
  const std::vector<std::string> lines = korv::test::split_lines(korv::test::read_file(fixture("fap.xra")));
  ASSERT_GT(lines.size(), 100u);
  std::string cut;
  for (size_t i = 0; i < lines.size() / 2; ++i) cut += lines[i] + "\n";
  fs::remove_all("CutShort");
  ASSERT_EQ(run_modes_pv2k("CutShort", fap_job(0)), 0);  // the whole file first
  korv::test::write_file("CutShort/job.dat", cut);
  const std::string cmd = "cd CutShort && \"" + std::string(PV2K_EXE) + "\" job job < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_NE(WEXITSTATUS(rc), 0);
  const std::string screen = korv::test::read_file("CutShort/screen.txt");
  EXPECT_NE(screen.find("points it promises"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Data file: job.dat"), std::string::npos) << screen;
}

// Final Bragg R-factor of the phase in the summary.
double bragg_r(const std::string& sum) {
  const auto at = sum.rfind(" => Bragg R-factor:");
  return at == std::string::npos ? -1.0 : std::stod(sum.substr(at + 19, 10));
}

// Started from half its widths (U, V, W a quarter, Y a half of the first
// stage's), the fit widens its peaks: without ordering the contributing
// reflections every cycle (Ias 0) the pattern is ordered again when a width
// has grown, so that no peak stays cut at its starting window and Ias 0
// ends where Ias 1 does (with the windows of cycle 1 kept, R_Bragg is 19.9
// against 16.2).
std::string half_widths_job(int ias) {
  const std::string pcr = with_widths(fap_job(0), 12, "   0.003000  -0.002000   0.000766   0.000000   0.022000",
                                      "    111.000    121.000     71.000      0.000     81.000");
  if (ias == 0) return pcr;
  const std::string flags = "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1   1\n";
  return replaced(pcr, flags, "   0   7   1   0   0   0   0   0   0   0   1   0   0   0   0   0   0   1   1\n");
}

TEST(Pv2kModes, GrowingWidthsGetNewWindowsWithoutOrderingEveryCycle) {
  ASSERT_EQ(run_modes_pv2k("HalfWidthsIas0", half_widths_job(0)), 0);
  ASSERT_EQ(run_modes_pv2k("HalfWidthsIas1", half_widths_job(1)), 0);
  const double r0 = bragg_r(korv::test::read_file("HalfWidthsIas0/job.sum"));
  const double r1 = bragg_r(korv::test::read_file("HalfWidthsIas1/job.sum"));
  ASSERT_GT(r1, 0.0);
  EXPECT_NEAR(r0, r1, 0.2);
  const double c0 = last_chi2(korv::test::read_file("HalfWidthsIas0/job.sum"));
  const double c1 = last_chi2(korv::test::read_file("HalfWidthsIas1/job.sum"));
  EXPECT_NEAR(c0, c1, 0.05 * c1);
  // ordered at cycle 1 and again when the widths had grown, not every cycle
  const std::string screen = korv::test::read_file("HalfWidthsIas0/screen.txt");
  const int orderings = count_of(screen, "Ordering reflections contributing to each point");
  EXPECT_GE(orderings, 2);
  EXPECT_LT(orderings, count_of(korv::test::read_file("HalfWidthsIas1/screen.txt"),
                                "Ordering reflections contributing to each point"));
  // A cycle that orders (cycle 1; every cycle with Ias 1) orders before it
  // calculates: " Ordering ..." comes before "Calculation of Yi ..." and
  // " Calculation for pattern:".  A later ordering with Ias 0, for windows
  // that moved, comes in the pattern's calculation.
  for (const char* run : {"HalfWidthsIas0", "HalfWidthsIas1"}) {
    SCOPED_TRACE(run);
    const std::string text = korv::test::read_file(std::string(run) + "/screen.txt");
    const bool every = std::string(run) == "HalfWidthsIas1";
    int cycles = 0;
    for (size_t at = text.find("===================>>> CYCLE:"); at != std::string::npos; ++cycles) {
      const size_t next = text.find("===================>>> CYCLE:", at + 1);
      const std::string cycle = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = next;
      if (cycles > 0 && !every) continue;
      const size_t ordering = cycle.find("Ordering reflections contributing to each point for pattern:");
      ASSERT_NE(ordering, std::string::npos) << cycle;
      EXPECT_LT(ordering, cycle.find("Calculation of Yi for all points")) << cycle;
      EXPECT_LT(ordering, cycle.find(" Calculation for pattern:")) << cycle;
    }
    EXPECT_GE(cycles, 2);
  }
}

// The final Bragg R-factor of the same runs against the one that
// pv2k_bragg_r_check.py (python3 with numpy) apportions from the .prf
// itself, with its own pseudo-Voigt peaks of the listed widths: within
// 0.25 (absolute %; the program lists R to 0.1) with Ias 0 and 1 (16.21
// against the program's 16.0).
// A program whose peaks were cut at stale windows while its R summed over
// the refined ones (19.9) would miss it.
TEST(Pv2kModes, BraggRAgreesWithAnIndependentApportioning) {
  for (int ias : {0, 1}) {
    SCOPED_TRACE(ias);
    ASSERT_EQ(run_modes_pv2k("BraggCheckIas" + std::to_string(ias), half_widths_job(ias)), 0);
  }
  const std::string script = std::string(KORV_TEST_DATA_DIR) + "/../pv2k_bragg_r_check.py";
  const int rc = std::system(("/usr/bin/python3 \"" + script + "\" 0.25 BraggCheckIas0 BraggCheckIas1 > BraggCheck.txt 2>&1").c_str());
  const std::string said = korv::test::read_file("BraggCheck.txt");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with numpy not present: " << said;
  EXPECT_EQ(WEXITSTATUS(rc), 0) << said;
  EXPECT_EQ(count_of(said, "R_Bragg apportioned here"), 2) << said;
}

// A Gaussian width whose square is negative everywhere (U = V = 0, W < 0)
// is held at 1e-10 and the run goes on: every cycle's pass says so on the
// screen, the end of the cycles gives its three lines and nothing more, and
// the listing has the line of a reflection held (with U = V = 0 and W < 0
// the square of FWHM(G) is negative at every angle).
TEST(Pv2kModes, ClampedWidthIsReportedAtTheEndOfTheCycles) {
  const std::string pcr = replaced(fap_job(0), "   0.012000  -0.008000   0.004500   0.000000   0.035000",
                                   "   0.000000   0.000000  -0.010000   0.000000   0.035000");
  ASSERT_EQ(run_modes_pv2k("ClampedWidth", pcr), 0);
  const std::string sum = korv::test::read_file("ClampedWidth/job.sum");
  const std::string out = korv::test::read_file("ClampedWidth/job.out");
  const std::string screen = korv::test::read_file("ClampedWidth/screen.txt");
  EXPECT_GE(count_of(screen, " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:"), 1) << screen;
  EXPECT_EQ(count_of(screen, "negative LORENTZIAN FWHM"), 0) << screen;
  EXPECT_TRUE(std::regex_search(screen, std::regex(" => Negative GAUSSIAN and/or LORENTZIAN FWHM detected \\.\\.\\.\n"
                                                   " => Check the FWHM in the list of reflections given in the OUT file \\.\\.\\.\n"
                                                   " => Restart, eventually, with new values of half-width parameters \\.\\.\\.\n"
                                                   " => Normal end, final calculations and writing\\.\\.\\.")))
      << screen;
  for (const std::string& text : {screen, sum, out}) {
    EXPECT_EQ(count_of(text, "FWHM < 0 for"), 0);
    EXPECT_EQ(count_of(text, "made negative by"), 0);
    EXPECT_EQ(count_of(text, "the widths are not physical"), 0);
  }
  EXPECT_TRUE(std::regex_search(out, std::regex(" => Square of FWHM\\(G\\) < 0 at 2theta: +[0-9.]+ for phase no\\.   1 "
                                                "(->| ) Fixing to HG=1\\.0e-10")))
      << out;
  EXPECT_EQ(sum.find("Lorentzian FWHM < 0"), std::string::npos);
}

// The refined value of field `field` (0-based, after the label) on the
// control-file line that starts with `start`; NaN when there is none.
double pcr_value(const std::string& pcr, const std::string& start, size_t field) {
  std::istringstream in(pcr);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(start, 0) == 0) {
      std::istringstream f(l.substr(start.size()));
      std::vector<double> v;
      for (double x; f >> x;) v.push_back(x);
      if (v.size() > field) return v[field];
    }
  return std::nan("");
}

// The spin-density map of the LaMnO3 example (a .pgrid: 152-byte head
// with the grid counts at byte 112, then the values, first index fastest)
// and its list CODE_dens.fou: the synthesis takes the density of
// form-factor-model and MPOL atoms, so the plain Mn moments (MMN3, a
// tabulated form factor) give |F| = 0 for every reflection and a map of
// zeros on 64 points a side (a, b, c under 8 A: under 40 steps of 0.2 A,
// raised to 64; |h|, |k|, |l| <= 15 at sin(theta)/lambda 1 need no more).
// The reflections are those of the Laue class m m m, h, k, l >= 0 (not the
// whole sphere of P 1).
void spin_map_checks(const std::string& grid_file) {
  const std::string bytes = korv::test::read_file(grid_file);
  ASSERT_GT(bytes.size(), 152u);
  int n[3];
  std::memcpy(n, bytes.data() + 112, sizeof n);
  EXPECT_EQ(n[0], 64);
  EXPECT_EQ(n[1], 64);
  EXPECT_EQ(n[2], 64);
  const size_t points = static_cast<size_t>(n[0]) * n[1] * n[2];
  ASSERT_EQ(bytes.size(), 152u + 4u * points);
  std::vector<float> rho(points);
  std::memcpy(rho.data(), bytes.data() + 152, 4u * points);
  float largest = 0.0f;
  for (float v : rho) largest = std::max(largest, std::abs(v));
  EXPECT_EQ(largest, 0.0f);
  const std::string list = grid_file.substr(0, grid_file.size() - std::string(".pgrid").size()) + ".fou";
  const std::vector<std::string> rows = korv::test::read_lines(list);
  EXPECT_GT(rows.size(), 100u) << list;
  for (const std::string& row : rows) {
    std::istringstream in(row);
    int h = -1, k = -1, l = -1;
    double F = -1.0, Fc = -1.0;
    ASSERT_TRUE(in >> h >> k >> l >> F >> Fc) << row;
    EXPECT_TRUE(h >= 0 && k >= 0 && l >= 0) << row;
    EXPECT_EQ(F, 0.0) << row;
  }
}

// Magnetic moments in spherical components (Jbt -1): the LaMnO3 example's
// moment along a as Rm 3, phi 0, theta 90 refines to the same modulus,
// magnetic R-factor and chi2 as the components along a, b, c of Jbt 1
// (read as components, (3, 0, 90) would put 90 Bohr magnetons along c).
TEST(Pv2kModes, SphericalMomentsRefineAsTheirComponents) {
  const std::string lamno3 = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  const std::string pcr = korv::test::read_file(lamno3 + "lamno3.pcr");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"job.dat", korv::test::read_file(lamno3 + "LaMnO3_50k.gsas")},
      {"BT1_Cu311.inst", korv::test::read_file(lamno3 + "BT1_Cu311.inst")}};
  const std::string moment = "Mn     MMN3  1  0  0.00000 0.00000 0.50000 0.30000  0.50000   3.000   0.000";
  const std::string spherical =
      replaced(replaced(pcr, "   1   0   0 0.0 0.0 1.0   1   0  -1", "   1   0   0 0.0 0.0 1.0  -1   0  -1"),
               moment + "   0.000", moment + "  90.000");
  ASSERT_EQ(run_modes_pv2k("MomentsAlongAxes", pcr, files), 0);
  ASSERT_EQ(run_modes_pv2k("MomentsSpherical", spherical, files), 0);
  expect_connected("MomentsSpherical");
  EXPECT_NE(korv::test::read_file("MomentsSpherical/job.out").find("Magnetic Structure Refinement (Spherical)"),
            std::string::npos);
  const double rx = pcr_value(korv::test::read_file("MomentsAlongAxes/job.pcr"), "Mn     MMN3", 7);
  const double rm = pcr_value(korv::test::read_file("MomentsSpherical/job.pcr"), "Mn     MMN3", 7);
  ASSERT_GT(std::abs(rx), 3.0);
  EXPECT_NEAR(std::abs(rm), std::abs(rx), 0.005);
  EXPECT_NEAR(pcr_value(korv::test::read_file("MomentsSpherical/job.pcr"), "Mn     MMN3", 9), 90.0, 1e-3);
  const std::string sum = korv::test::read_file("MomentsSpherical/job.sum");
  const auto at = sum.rfind("Magnetic R-factor:");
  ASSERT_NE(at, std::string::npos);
  const std::string ref = korv::test::read_file("MomentsAlongAxes/job.sum");
  EXPECT_NEAR(std::stod(sum.substr(at + 18, 10)), std::stod(ref.substr(ref.rfind("Magnetic R-factor:") + 18, 10)), 0.02);
  EXPECT_NEAR(last_chi2(sum), last_chi2(ref), 0.01);
}

// The LaMnO3 example, one cycle from its start, with a soft angle
// constraint on La1-Mn2-O4: the first cycle drives the Biso of Mn2, which
// the magnetic Mn shares, below 0, so that it fills its eight columns after
// z.  The run writes its control file all the same, and the file it wrote
// runs again with the constraint as given.
TEST(Pv2kModes, SoftAngleJobWritesAControlFileThatRunsAgain) {
  const std::string lamno3 = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  std::string pcr = korv::test::read_file(lamno3 + "lamno3.pcr");
  pcr = replaced(pcr, " 30  0.10  1.00  1.00  1.00  1.00", "  1  0.10  1.00  1.00  1.00  1.00");
  pcr = replaced(pcr, "   4   0   0 0.0 0.0 1.0   0   0   0", "   4   0   1 0.0 0.0 1.0   0   0   0");
  pcr = replaced(pcr, "LaMnO3 magnetic",
                 "! Soft angle constraints\n"
                 "La1 Mn2 O4      1   1  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  80.00000  0.5000\n"
                 "LaMnO3 magnetic");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"job.dat", korv::test::read_file(lamno3 + "LaMnO3_50k.gsas")},
      {"BT1_Cu311.inst", korv::test::read_file(lamno3 + "BT1_Cu311.inst")}};
  ASSERT_EQ(run_modes_pv2k("SoftAngle", pcr, files), 0);
  expect_connected("SoftAngle");
  EXPECT_EQ(korv::test::read_file("SoftAngle/screen.txt").find("not written"), std::string::npos);
  const std::string written = korv::test::read_file("SoftAngle/job.pcr");
  ASSERT_NE(written, pcr);
  EXPECT_NE(written.find("! Soft angle constraints:\n"
                         "La1    Mn2    O4       1   1  0.0000 0.0000 0.0000  0.0000 0.0000 0.0000  80.00 0.50\n"),
            std::string::npos)
      << written;
  EXPECT_LT(pcr_value(written, "Mn     MMN3", 5), 0.0);  // Biso
  ASSERT_EQ(run_modes_pv2k("SoftAngleAgain", written, files), 0);
  expect_connected("SoftAngleAgain");
  EXPECT_EQ(korv::test::read_file("SoftAngleAgain/screen.txt").find("not written"), std::string::npos);
  EXPECT_NE(korv::test::read_file("SoftAngleAgain/job.pcr").find("  80.00 0.50\n"), std::string::npos);
}

// Nuclear and magnetic structure in one phase (Jbt 10) with the magnetic
// symmetry as time-reversal signs of the operators of P n m a (Pn'ma': +1
// for the identity, 2_1 along b and the inversion, -1 for 2_1 along c and
// a): the same model as the example's two phases, so the same chi2 and
// moment.  Its reflections take the lattice conditions only, so that the
// magnetic (0 1 0), absent in P n m a, is there (generated with the
// conditions of P n m a they were all missing: chi2 5.6).
TEST(Pv2kModes, NuclearAndMagneticPhaseByTimeReversal) {
  const std::string lamno3 = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  const std::string pcr = korv::test::read_file(lamno3 + "lamno3.pcr");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"job.dat", korv::test::read_file(lamno3 + "LaMnO3_50k.gsas")},
      {"BT1_Cu311.inst", korv::test::read_file(lamno3 + "BT1_Cu311.inst")}};
  const auto nuclear = pcr.find("LaMnO3 Pnma\n"), profile = pcr.find("!-------> Profile Parameters for Pattern #  1"),
             magnetic = pcr.find("LaMnO3 magnetic Pn'ma'");
  ASSERT_NE(nuclear, std::string::npos);
  ASSERT_NE(profile, std::string::npos);
  ASSERT_NE(magnetic, std::string::npos);
  const std::string one_phase =
      replaced(pcr.substr(0, nuclear), "   1   7   2  -5", "   1   7   1  -5") +
      "LaMnO3 nuclear and magnetic, Pn'ma'\n"
      "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      "   4   0   0 0.0 0.0 1.0  10   0   0   0   0       967.360   0   7   0\n"
      "!\n"
      "P n m a             Mag\n"
      "! Time Reversal Operations on Crystal Space Group\n"
      "  1 -1  1 -1  1\n"
      "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc\n"
      "La1    LA       0   0   0.04500   0.25000  -0.01000   0.30000   0.50000   0   0\n"
      "                        81.00      0.00     91.00    101.00      0.00\n"
      "Mn2    MMN3     1   0   0.00000   0.00000   0.50000   0.30000   0.50000   1   0\n"
      "                         0.00      0.00      0.00    111.00      0.00\n"
      "    3.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000\n"
      "     271.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "O3     O        0   0   0.49000   0.25000   0.07000   0.30000   0.50000   0   0\n"
      "                       121.00      0.00    131.00    141.00      0.00\n"
      "O4     O        0   0   0.30200   0.04000   0.72200   0.30000   1.00000   0   0\n"
      "                       151.00    161.00    171.00    181.00      0.00\n" +
      pcr.substr(profile, magnetic - profile);
  // with the spin-density map (Fou 6) of the one phase
  const std::string flags = "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0";
  ASSERT_EQ(run_modes_pv2k("TwoPhases", pcr, files), 0);
  ASSERT_EQ(run_modes_pv2k("OnePhaseTimeReversal",
                           replaced(one_phase, flags, flags.substr(0, 56) + "   6" + flags.substr(60)), files),
            0);
  expect_connected("OnePhaseTimeReversal");
  const std::string out = korv::test::read_file("OnePhaseTimeReversal/job.out");
  EXPECT_NE(out.find(" => Only Lattice reflection conditions are considered (magnetic phase)"), std::string::npos);
  const double two = last_chi2(korv::test::read_file("TwoPhases/job.sum"));
  const double one = last_chi2(korv::test::read_file("OnePhaseTimeReversal/job.sum"));
  ASSERT_GT(two, 0.0);
  EXPECT_NEAR(one, two, 0.01 * two);
  const double rx = pcr_value(korv::test::read_file("TwoPhases/job.pcr"), "Mn     MMN3", 7);
  std::istringstream in(korv::test::read_file("OnePhaseTimeReversal/job.pcr"));
  double moment = std::nan("");
  int after = -1;
  for (std::string l; std::getline(in, l);) {
    if (after >= 0 && ++after == 2) {
      moment = std::stod(l);
      break;
    }
    if (l.rfind("Mn2    MMN3", 0) == 0) after = 0;
  }
  EXPECT_NEAR(std::abs(moment), std::abs(rx), 0.005);
  spin_map_checks("OnePhaseTimeReversal/job_dens.pgrid");
}

// The magnetic phase of the example given with an explicit propagation
// vector k = 0, and with k = (0 1 0), which a vector of the reciprocal
// lattice takes to 0: the same commensurate structure.  Its magnetic CIF is
// the simple one in P 1 (the phase names no magnetic space group): the four
// Mn of the A-type cell, and with "MULTCELL 1,2,1" in the cell's text (free
// format) a magnetic cell of two cells along b whose second cell repeats
// the first (k + G gives every cell the same moments); gemmi reads it.  The
// spin-density map (Fou 6) lists the reflections of m m m.
TEST(Pv2kModes, ZeroPropagationVectorIsTheCommensurateCase) {
  const std::string lamno3 = std::string(KORV_EXAMPLES_DIR) + "/lamno3/";
  const std::string pcr = korv::test::read_file(lamno3 + "lamno3.pcr");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"job.dat", korv::test::read_file(lamno3 + "LaMnO3_50k.gsas")},
      {"BT1_Cu311.inst", korv::test::read_file(lamno3 + "BT1_Cu311.inst")}};
  const std::string flags = "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0";
  const std::string with_map = replaced(pcr, flags, flags.substr(0, 56) + "   6" + flags.substr(60));
  const bool gemmi = std::system("/usr/bin/python3 -c 'import gemmi' > /dev/null 2>&1") == 0;
  for (const char* k : {"   0.0000000   0.0000000   0.0000000", "   0.0000000   1.0000000   0.0000000"}) {
    SCOPED_TRACE(k);
    const bool plus_g = k[15] == '1';
    const std::string dir = plus_g ? "KVectorZeroPlusG" : "KVectorZero";
    std::string job =
        replaced(with_map, "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0       967.360   0   7   0",
                 "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0       967.360   1   7   0") +
        "! Propagation vectors: \n" + k + "          Propagation Vector  1\n    0.000000    0.000000    0.000000\n";
    if (plus_g) {
      // The cell line of the magnetic phase (the second one) with its text.
      const std::string cell = "   5.740000   7.665000   5.545000  90.000000  90.000000  90.000000\n";
      const size_t second = job.find(cell, job.find(cell) + 1);
      ASSERT_NE(second, std::string::npos);
      job.insert(second + cell.size() - 1, "   # MULTCELL 1,2,1");
    }
    ASSERT_EQ(run_modes_pv2k(dir, job, files), 0) << korv::test::read_file(dir + "/screen.txt");
    expect_connected(dir);
    const std::string screen = korv::test::read_file(dir + "/screen.txt");
    EXPECT_EQ(screen.find("Phase 2 carries no magnetic density"), std::string::npos) << screen;
    EXPECT_FALSE(std::filesystem::exists(dir + "/job2.vesta"));
    const std::string mcif = korv::test::read_file(dir + "/job2.mcif");
    EXPECT_NE(mcif.find("_space_group.magn_number_BNS  ?"), std::string::npos) << mcif;
    EXPECT_EQ(count_of(mcif, ",+1\n") + count_of(mcif, ",-1\n"), 1) << mcif;
    const double moment = pv2k_lamno3_mcif::refined_mn_moment(korv::test::read_file(dir + "/job.pcr"));
    EXPECT_NEAR(moment, 3.5, 0.3);
    const int nb = plus_g ? 2 : 1;
    ASSERT_NO_FATAL_FAILURE(pv2k_lamno3_mcif::expect_a_type_p1(dir + "/job2.mcif", moment, nb, 5.7327, 7.6738, 5.5354));
    spin_map_checks(dir + "/job_dens.pgrid");
    if (!gemmi) continue;
    const std::string out = dir + "/mcif.gemmi";
    const std::string cmd =
        "/usr/bin/python3 -c \"import gemmi, sys; d = gemmi.cif.read_file(sys.argv[1]); b = d[len(d) - 1]; v = b.find_values('_space_group_symop_magn_operation.xyz'); "
        "print(len(v), len(b.find_values('_atom_site_moment.label')), "
        "'%.3f' % (gemmi.cif.as_number(b.find_value('_cell_length_b')) / 7.6738))\" " +
        korv::test::shell_quoted(dir + "/job2.mcif") + " > " + korv::test::shell_quoted(out) + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << korv::test::read_file(out);
    EXPECT_EQ(korv::test::read_file(out), plus_g ? "1 8 2.000\n" : "1 4 1.000\n");
  }
  if (!gemmi) GTEST_SKIP() << "gemmi not present: the files were not read by it";
}

// Fluorapatite with PO4 as a rigid regular tetrahedron (Jbt 4, origin at P,
// P-O 1.543 A, its position, orientation and the free atoms refined, 21
// parameters) against the same stage with free atoms (Jbt 0, 27
// parameters): the rigid fit comes within 10 % of the free chi2, far below
// the fit with the atoms fixed at the published structure, and puts P where
// the published structure has it.
TEST(Pv2kModes, RigidBodyPhaseFitsAsWellAsFreeAtoms) {
  const std::string run_data = std::string(KORV_TEST_DATA_DIR) + "/../../run/testdata/";
  auto with_atoms = [&](const std::string& atoms, int jbt, int refined) {
    std::string pcr = fap_job(0);
    const auto a = pcr.find("!Atom"), b = pcr.find("!-------> Profile");
    EXPECT_NE(a, std::string::npos);
    if (a == std::string::npos || b == std::string::npos) return pcr;
    pcr.replace(a, b - a, korv::test::read_file(run_data + atoms));
    pcr = replaced(pcr, "   7   0   0 0.0 0.0 1.0   0   0", "   7   0   0 0.0 0.0 1.0   " + std::to_string(jbt) + "   0");
    return replaced(pcr, "      10    !Number of refined", "      " + std::to_string(refined) + "    !Number of refined");
  };
  ASSERT_EQ(run_modes_pv2k("AtomsFixed", fap_job(0)), 0);
  ASSERT_EQ(run_modes_pv2k("AtomsFree", with_atoms("fluorapatite_free_atoms.txt", 0, 27)), 0);
  ASSERT_EQ(run_modes_pv2k("AtomsRigid", with_atoms("fluorapatite_rigid_atoms.txt", 4, 21)), 0);
  expect_connected("AtomsRigid");
  const double fixed = last_chi2(korv::test::read_file("AtomsFixed/job.sum"));
  const double free = last_chi2(korv::test::read_file("AtomsFree/job.sum"));
  const double rigid = last_chi2(korv::test::read_file("AtomsRigid/job.sum"));
  ASSERT_GT(free, 0.0);
  EXPECT_LE(rigid, 1.1 * free);
  EXPECT_LT(rigid, 0.7 * fixed);
  EXPECT_NE(korv::test::read_file("AtomsRigid/screen.txt").find("Convergence reached"), std::string::npos);
  // the centre of the tetrahedron (X0, Y0, Z0 on the line after the codes of PO1)
  std::istringstream in(korv::test::read_file("AtomsRigid/job.pcr"));
  int after = -1;
  for (std::string l; std::getline(in, l);) {
    if (after >= 0 && ++after == 2) {
      std::istringstream f(l);
      std::vector<double> v;
      for (double x; f >> x;) v.push_back(x);
      ASSERT_GE(v.size(), 5u) << l;
      EXPECT_NEAR(v[3], 0.39742, 0.003);  // fluorapatite.cif, P3
      EXPECT_NEAR(v[4], 0.36770, 0.003);
      break;
    }
    if (l.rfind("PO1", 0) == 0) after = 0;
  }
  EXPECT_EQ(after, 2);
}

// Profile matching with constant relative intensities (Jbt 3, Irf 2, no
// atoms): the phase reads the intensities that a Jbt 2 fit of the same
// pattern wrote (job1.hkl) and, from the values of that fit, refines their
// common scale as well, which comes to 1 within 2 %, with chi2 within 10 %
// of the fit that wrote them.  (From the start of the fit instead, the
// cycles of a nonlinear fit may end in another minimum.)
TEST(Pv2kModes, ProfileMatchingFromAReflectionFileKeepsItsIntensities) {
  ASSERT_EQ(run_modes_pv2k("RelativeSource", fap_job(2)), 0);
  const std::string hkl = korv::test::read_file("RelativeSource/job1.hkl");
  ASSERT_FALSE(hkl.empty());
  std::string pcr = korv::test::read_file("RelativeSource/job.pcr");
  const auto a = pcr.find("!Atom"), b = pcr.find("!-------> Profile");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  pcr.erase(a, b - a);
  pcr = replaced(pcr, "   7   0   0 0.0 0.0 1.0   2   2", "   0   0   0 0.0 0.0 1.0   3   2");
  // the scale 1, refined (parameter 1 with the nine of the fit)
  pcr = replaced(pcr, "\n 0.10000E-02   0.00000", "\n     1.00000   0.00000");
  pcr = replaced(pcr, "\n     0.00000     0.000     0.000", "\n    11.00000     0.000     0.000");
  pcr = replaced(pcr, "       9    !Number of refined parameters", "      10    !Number of refined parameters");
  ASSERT_EQ(run_modes_pv2k("RelativeIntensities", pcr, {{"job1.hkl", hkl}}), 0);
  expect_connected("RelativeIntensities");
  const double source = last_chi2(korv::test::read_file("RelativeSource/job.sum"));
  const double relative = last_chi2(korv::test::read_file("RelativeIntensities/job.sum"));
  ASSERT_GT(source, 0.0);
  EXPECT_LE(relative, 1.1 * source);
  std::istringstream in(korv::test::read_file("RelativeIntensities/job.pcr"));
  bool next = false;
  for (std::string l; std::getline(in, l);) {
    if (next) {
      EXPECT_NEAR(std::stod(l), 1.0, 0.02) << l;
      break;
    }
    next = l.rfind("!  Scale", 0) == 0;
  }
}

// The negative types of profile matching and of rigid bodies, on the
// fluorapatite pattern.  Jbt -2 fits as Jbt 2 (the same extraction), its
// listing says so with " => Input data if irf=2: F(H)^2", and its phase
// file (job1.hkl) holds |F| where Jbt 2 writes intensities.  Read back with
// Irf 2, that file gives FF = F^2: Jbt -3, the intensities held, refines
// its one scale to the scale they were extracted with (0.001, fixed
// there), and Jbt -2 starts from them.  Jbt -4 reads and writes the
// rigid-body layout of Jbt 4.
TEST(Pv2kModes, NegativeProfileMatchingAndRigidBodyTypes) {
  auto first_chi2 = [](const std::string& sum) {
    std::istringstream in(sum);
    for (std::string l; std::getline(in, l);) {
      const auto at = l.find("Chi2:");
      if (l.find("L.S. refinement") != std::string::npos && at != std::string::npos) return std::stod(l.substr(at + 5));
    }
    return -1.0;
  };
  const std::string phase_line = "   7   0   0 0.0 0.0 1.0   0   0";
  ASSERT_EQ(run_modes_pv2k("MatchingPlus2", fap_job(2)), 0);
  const std::string minus2 = replaced(fap_job(0), phase_line, "   7   0   0 0.0 0.0 1.0  -2   0");
  const std::string minus2_fixed = replaced(replaced(minus2, "      10    !Number of refined parameters",
                                                     "       9    !Number of refined parameters"),
                                            "    11.00000     0.000", "     0.00000     0.000");
  ASSERT_EQ(run_modes_pv2k("MatchingMinus2", minus2_fixed), 0);
  expect_connected("MatchingMinus2");
  const std::string out = korv::test::read_file("MatchingMinus2/job.out");
  EXPECT_NE(out.find(" => Profile Matching (fixed scale)"), std::string::npos);
  EXPECT_NE(out.find(" => Input data if irf=2: F(H)^2"), std::string::npos);
  EXPECT_EQ(out.find(" => Input data if irf=2: Integrated Intensities"), std::string::npos);
  EXPECT_NE(korv::test::read_file("MatchingPlus2/job.out").find(" => Input data if irf=2: Integrated Intensities"),
            std::string::npos);
  const double plus2 = last_chi2(korv::test::read_file("MatchingPlus2/job.sum"));
  const double m2 = last_chi2(korv::test::read_file("MatchingMinus2/job.sum"));
  ASSERT_GT(plus2, 0.0);
  EXPECT_NEAR(m2, plus2, 0.01 * plus2);
  // |F| against the intensities of Jbt 2, reflection by reflection: I =
  // m S L |F|^2 with the scale S = 0.001 and, for X-rays without a
  // monochromator (Cthm 0), L = 1 / (2 sin^2(theta) cos(theta))
  // (International Tables C, 6.2.2), for the ten strongest reflections.
  auto rows = [](const std::string& text) {
    std::map<std::tuple<int, int, int>, std::array<double, 3>> r;  // m, value, 2theta
    std::istringstream in(text);
    std::string l;
    std::getline(in, l);
    std::getline(in, l);
    for (; std::getline(in, l);) {
      std::istringstream f(l);
      int h, k, ll, m;
      double u, e, tth, hw;
      if (f >> h >> k >> ll >> m >> u >> e >> tth >> hw) r[{h, k, ll}] = {static_cast<double>(m), u, tth};
    }
    return r;
  };
  const std::string hkl = korv::test::read_file("MatchingMinus2/job1.hkl");
  const auto with_f = rows(hkl), with_i = rows(korv::test::read_file("MatchingPlus2/job1.hkl"));
  ASSERT_GT(with_f.size(), 50u);
  std::vector<std::pair<double, std::tuple<int, int, int>>> strongest;
  for (const auto& [key, v] : with_i) strongest.emplace_back(v[1], key);
  std::sort(strongest.rbegin(), strongest.rend());
  ASSERT_GE(strongest.size(), 10u);
  for (size_t n = 0; n < 10; ++n) {
    const auto& key = strongest[n].second;
    const auto it = with_f.find(key);
    ASSERT_NE(it, with_f.end());
    const auto& [m, f, tth] = it->second;
    const double th = tth * M_PI / 360.0;
    const double lp = 1.0 / (2.0 * std::sin(th) * std::sin(th) * std::cos(th));
    EXPECT_NEAR(strongest[n].first / (m * 0.001 * lp * f * f), 1.0, 0.05) << std::get<0>(key) << std::get<1>(key)
                                                                           << std::get<2>(key);
  }

  // Jbt -2 and -3 reading it (Irf 2) as hkl1.hkl: a Jbt -2 phase writes
  // its own job1.hkl (hkl_out1.hkl when it reads hkl1.hkl)
  // from the values the extraction ended with, Irf 2
  std::string refined = korv::test::read_file("MatchingMinus2/job.pcr");
  const auto head = refined.find("   7   0   0 0.0 0.0 1.0  -2   ");
  ASSERT_NE(head, std::string::npos) << refined;
  refined.replace(head + 31, 1, "2");
  ASSERT_EQ(run_modes_pv2k("MatchingMinus2File", refined, {{"hkl1.hkl", hkl}}), 0);
  expect_connected("MatchingMinus2File");
  const std::string sum_file = korv::test::read_file("MatchingMinus2File/job.sum");
  // the extraction apportions the pattern anew each cycle: from the
  // intensities read its first cycle is not above the first of the run
  // that started from the pattern's estimates (4.82 both, to the listed
  // digits), and it ends where that run ended
  EXPECT_LE(first_chi2(sum_file), first_chi2(korv::test::read_file("MatchingMinus2/job.sum")));
  EXPECT_LE(last_chi2(sum_file), 1.02 * m2);
  // 1 2 0 and 2 1 0 are not equivalent in 6/m but lie at one angle: every
  // cycle apportions their common peak in the ratio they start with, so
  // the file read, with their two values exchanged, keeps them exchanged
  // (from the atoms they would come back in the order of job1.hkl)
  {
    const auto f120 = with_f.find({1, 2, 0}), f210 = with_f.find({2, 1, 0});
    ASSERT_NE(f120, with_f.end());
    ASSERT_NE(f210, with_f.end());
    ASSERT_NEAR(f120->second[2], f210->second[2], 1.0e-4);
    ASSERT_GT(f210->second[1], 2.0 * f120->second[1]);
    std::istringstream in(hkl);
    std::string swapped;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    int at120 = -1, at210 = -1;
    for (size_t n = 2; n < lines.size(); ++n) {
      std::istringstream f(lines[n]);
      int h = 0, k = 0, ll = 0;
      if (!(f >> h >> k >> ll)) continue;
      if (h == 1 && k == 2 && ll == 0) at120 = static_cast<int>(n);
      if (h == 2 && k == 1 && ll == 0) at210 = static_cast<int>(n);
    }
    ASSERT_GE(at120, 0);
    ASSERT_GE(at210, 0);
    std::string& a = lines[static_cast<size_t>(at120)];
    std::string& b = lines[static_cast<size_t>(at210)];
    const std::string tail_a = a.substr(16);  // after the indices and multiplicity (4I4)
    a = a.substr(0, 16) + b.substr(16);
    b = b.substr(0, 16) + tail_a;
    for (const auto& l : lines) swapped += l + "\n";
    ASSERT_EQ(run_modes_pv2k("MatchingMinus2Swapped", refined, {{"hkl1.hkl", swapped}}), 0);
    const auto out_f = rows(korv::test::read_file("MatchingMinus2Swapped/hkl_out1.hkl"));
    const auto o120 = out_f.find({1, 2, 0}), o210 = out_f.find({2, 1, 0});
    ASSERT_NE(o120, out_f.end());
    ASSERT_NE(o210, out_f.end());
    const double ratio_read = f210->second[1] / f120->second[1];
    EXPECT_NEAR(o120->second[1] / o210->second[1], ratio_read, 0.01 * ratio_read);
  }
  std::string pcr = fap_job(0);
  const auto a = pcr.find("!Atom"), b = pcr.find("!-------> Profile");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  pcr.erase(a, b - a);
  pcr = replaced(pcr, phase_line, "   0   0   0 0.0 0.0 1.0  -3   2");
  pcr = replaced(pcr, "  0.10000E-02   0.00000", "  0.15000E-02   0.00000");
  ASSERT_EQ(run_modes_pv2k("MatchingMinus3", pcr, {{"job1.hkl", hkl}}), 0);
  expect_connected("MatchingMinus3");
  const std::string out3 = korv::test::read_file("MatchingMinus3/job.out");
  EXPECT_NE(out3.find(" => Profile Matching (variable scale)"), std::string::npos);
  EXPECT_NE(out3.find(" => Input data if irf=2: F(H)^2"), std::string::npos);
  EXPECT_LE(last_chi2(korv::test::read_file("MatchingMinus3/job.sum")), 1.1 * m2);
  std::istringstream in(korv::test::read_file("MatchingMinus3/job.pcr"));
  bool next = false, seen = false;
  for (std::string l; std::getline(in, l);) {
    if (next) {
      EXPECT_NEAR(std::stod(l), 0.001, 2.0e-5) << l;
      seen = true;
      break;
    }
    next = l.rfind("!  Scale", 0) == 0;
  }
  EXPECT_TRUE(seen);

  // Jbt -4: the rigid-body layout, read with its values (the
  // structure-factor kernels take Jbt 4 only: a -4 phase scatters nothing,
  // so that nothing refines)
  const std::string run_data = std::string(KORV_TEST_DATA_DIR) + "/../../run/testdata/";
  auto rigid = [&](int jbt) {
    std::string r = fap_job(0);
    const auto ra = r.find("!Atom"), rb = r.find("!-------> Profile");
    if (ra == std::string::npos || rb == std::string::npos) return r;
    r.replace(ra, rb - ra, korv::test::read_file(run_data + "fluorapatite_rigid_atoms.txt"));
    r = replaced(r, phase_line, "   7   0   0 0.0 0.0 1.0  " + std::string(jbt < 0 ? "" : " ") + std::to_string(jbt) + "   0");
    return replaced(r, "      10    !Number of refined", "      21    !Number of refined");
  };
  // The run reads the layout (the listing echoes PO1's centre X0, Y0, Z0
  // on its P9 line) and ends at the diagonal test: the scale of a phase
  // that scatters nothing has no derivative, a singular matrix; an
  // abnormal end writes no control file, the job's is left as it was.
  const std::string job4 = rigid(-4);
  EXPECT_NE(run_modes_pv2k("RigidMinus4", job4), 0);
  const std::string out4 = korv::test::read_file("RigidMinus4/job.out");
  EXPECT_NE(out4.find(" => Structural model: Rigid-Body refinement"), std::string::npos);
  EXPECT_NE(out4.find(" ==> Singular matrix!!, problem with parameter no.:    1 ->Scale_ph1_pat1\n"), std::string::npos);
  const std::regex centre(R"(P9--> +[-0-9.]+ +[-0-9.]+ +[-0-9.]+ +([0-9.]+) +([0-9.]+) +([0-9.]+))");
  std::smatch m;
  const size_t po1 = out4.find(" PO1    P ");
  ASSERT_NE(po1, std::string::npos);
  const std::string after = out4.substr(po1, 600);
  ASSERT_TRUE(std::regex_search(after, m, centre)) << after;
  EXPECT_NEAR(std::stod(m[1]), 0.39742, 1e-5);
  EXPECT_NEAR(std::stod(m[2]), 0.36770, 1e-5);
  EXPECT_NEAR(std::stod(m[3]), 0.25, 1e-5);
  EXPECT_EQ(korv::test::read_file("RigidMinus4/job.pcr"), job4);
}

// Time of flight (Uni 1, back-to-back exponentials, Npr 9) on the measured
// NAC pattern (POWGEN, bank at 90 degrees), scale, background and cell
// refined from the published structure and the instrument file's
// constants: the cell comes to the published a = 10.2512 A within 0.005,
// and every listed reflection has its partial position Dtt1 d (the zero
// and Dtt2 d^2 are added point by point), its rise alpha1/d and its decay
// beta0 + beta1/d^4 from the control file's constants.
// The measured NAC pattern as an x, y, sigma file; points counts them.
std::string nac_pattern(int& points) {
  std::istringstream gsa(korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/../../data/testdata/PG3_22048.gsa"));
  std::string xy = "XYDATA\nINTER 1 1 0 0\nc\nc\nc\nc\n";
  bool bank = false;
  points = 0;
  for (std::string l; std::getline(gsa, l);) {
    if (l.rfind("BANK", 0) == 0) {
      bank = true;
      continue;
    }
    std::istringstream f(l);
    double t, y, e;
    if (!bank || !(f >> t >> y >> e)) continue;
    const double per_bin = 50000.0 / t;  // counts per 0.0004 x 50000 us
    xy += std::to_string(t) + " " + std::to_string(y * per_bin) + " " + std::to_string(e * per_bin) + "\n";
    ++points;
  }
  return xy;
}

TEST(Pv2kModes, TimeOfFlightPatternRefinesTheCell) {
  int points = 0;
  const std::string xy = nac_pattern(points);
  ASSERT_EQ(points, 6825);
  ASSERT_EQ(run_modes_pv2k("TimeOfFlight", korv::test::read_file(fixture("nac_tof.pcr")), {{"job.dat", xy}}), 0);
  expect_connected("TimeOfFlight");
  const std::string pcr = korv::test::read_file("TimeOfFlight/job.pcr");
  const auto cell = pcr.find("#Cell Info");
  ASSERT_NE(cell, std::string::npos);
  EXPECT_NEAR(std::stod(pcr.substr(pcr.find('\n', cell) + 1)), 10.2512, 0.005);
  // Rwp of the last cycle over all points
  const std::string sum = korv::test::read_file("TimeOfFlight/job.sum");
  const auto last = sum.rfind("L.S. refinement");
  ASSERT_NE(last, std::string::npos);
  const auto rwp = sum.rfind("Rwp:", last);
  ASSERT_NE(rwp, std::string::npos);
  EXPECT_LT(std::stod(sum.substr(rwp + 4)), 12.0);
  // the rows of the reflection table: No. Code H K L Mult Hw TOF Icalc Iobs
  // Sigma HwG HwL ETA d alpha beta
  std::istringstream out(korv::test::read_file("TimeOfFlight/job.out"));
  int rows = 0;
  for (std::string l; std::getline(out, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() != 17 || !f.eof()) continue;
    const double d = v[14];
    EXPECT_NEAR(v[7], 22600.248 * d, 0.02 + 1.2e-2) << l;  // d is listed to 1e-6
    EXPECT_NEAR(v[15], 0.132505 / d, 2e-6 + 1e-5 * v[15]) << l;
    EXPECT_NEAR(v[16], 0.111602 + 0.002727 / (d * d * d * d), 2e-6 + 1e-5 * v[16]) << l;
    ++rows;
  }
  EXPECT_GT(rows, 300);
}

// The NAC job with a second phase of broad peaks (Sig-2 ten times the
// first's: Gaussian FWHM sqrt(8 ln 2 sigma^2) beyond 1000 us at large d):
// every field of the listing reads in its columns.  The excluded region
// 0 .. 11000 us reads as its two numbers; every reflection row of both
// phases reads as its 17 numbers with the peak's partial position Dtt1 d,
// its rise alpha1/d and decay beta0 + beta1/d^4.
TEST(Pv2kModes, TimeOfFlightListingKeepsItsFieldsApart) {
  int points = 0;
  const std::string xy = nac_pattern(points);
  ASSERT_EQ(points, 6825);
  std::string pcr = korv::test::read_file(fixture("nac_tof.pcr"));
  std::vector<std::string> lines = korv::test::split_lines(pcr);
  const auto first = std::find(lines.begin(), lines.end(), "NAC");
  const auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("!  2Th1/TOF1", 0) == 0; });
  ASSERT_TRUE(first != lines.end() && end != lines.end());
  std::vector<std::string> second(first, end);
  second[0] = "NAC2";
  for (std::string& l : second)
    if (l.find("    281.386") == 0) l.replace(0, 11, "   2810.386");
  lines.insert(end, second.begin(), second.end());
  pcr.clear();
  for (const std::string& l : lines) pcr += l + "\n";
  pcr = replaced(pcr, "  -1   9   1  -5", "  -1   9   2  -5");
  pcr = replaced(pcr, "\n 20  0.10", "\n  1  0.10");
  ASSERT_EQ(run_modes_pv2k("TimeOfFlightTwo", pcr, {{"job.dat", xy}}), 0) << korv::test::read_file("TimeOfFlightTwo/screen.txt");
  const std::vector<std::string> out = korv::test::read_lines("TimeOfFlightTwo/job.out");
  const auto region = std::find(out.begin(), out.end(), "    From     to");
  ASSERT_NE(region, out.end());
  {
    std::istringstream f(region[1]);
    double lo = -1, hi = -1;
    f >> lo >> hi;
    EXPECT_EQ(lo, 0.0) << region[1];
    EXPECT_EQ(hi, 11000.0) << region[1];
  }
  int phase = 0, broad = 0;
  int rows[3] = {0, 0, 0}, headings[3] = {0, 0, 0};
  for (const std::string& l : out) {
    if (l.find(" Phase No.:   1 Phase name: NAC") != std::string::npos) phase = 1;
    if (l.find(" Phase No.:   2 Phase name: NAC2") != std::string::npos) phase = 2;
    if (phase == 0) continue;
    if (l.find("   No.  Code     H   K   L  Mult") == 0) {
      EXPECT_NE(l.find("d-hkl  TOF_alpha  TOF_beta     CORR"), std::string::npos) << l;
      ++headings[phase];
      continue;
    }
    std::istringstream f(l);
    int no = 0, code = 0;
    if (l.size() < 100 || !(f >> no >> code)) continue;
    // the row by the columns of its format, which end with d, alpha and beta
    int h = 0, k = 0, m = 0, mult = 0;
    float r[11] = {};
    ASSERT_EQ(korv::io::read_fmt(l, "(1x,i6,i4,3x,3i4,i6,f10.3,f12.3,2f11.1,f11.3,3f8.3,3f10.6)", no, code, h, k, m,
                                 mult, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10]),
              0)
        << l;
    ASSERT_EQ(l.size(), size_t(1 + 6 + 4 + 3 + 12 + 6 + 10 + 12 + 22 + 11 + 24 + 30)) << l;
    std::vector<double> v{double(no), double(code), double(h), double(k), double(m), double(mult)};
    for (float x : r) v.push_back(x);
    const double d = v[14];
    EXPECT_NEAR(v[7], 22600.248 * d, 0.03) << l;  // Dtt1 d: the zero and Dtt2 d^2 are added point by point
    EXPECT_NEAR(v[15], 0.132505 / d, 2e-6 + 1e-5 * v[15]) << l;
    EXPECT_NEAR(v[16], 0.111602 + 0.002727 / (d * d * d * d), 2e-6 + 1e-5 * v[16]) << l;
    broad += v[11] >= 1000.0 ? 1 : 0;
    ++rows[phase];
  }
  EXPECT_GT(rows[1], 300);
  EXPECT_EQ(rows[2], rows[1]);
  EXPECT_GT(headings[2], 0);
  EXPECT_GT(broad, 0) << "no HwG of 1000 us or more: the case is not reached";
}

// The transmission of a cylinder of radius 1 and absorption muR for a beam
// scattered by tth (radians): the mean over its cross-section of
// exp(-muR (l_in + l_out)), on a grid of 400 x 400 cells.
double cylinder_transmission(double mur, double tth) {
  const int n = 400;
  const double ux = std::cos(tth), uy = std::sin(tth);
  double sum = 0.0;
  int cells = 0;
  for (int i = 0; i < n; ++i) {
    const double x = (i + 0.5) / n * 2 - 1;
    for (int j = 0; j < n; ++j) {
      const double y = (j + 0.5) / n * 2 - 1, r2 = x * x + y * y;
      if (r2 >= 1) continue;
      const double in = x + std::sqrt(1 - y * y), pu = x * ux + y * uy;
      const double out = -pu + std::sqrt(pu * pu - (r2 - 1));
      sum += std::exp(-mur * (in + out));
      ++cells;
    }
  }
  return sum / cells;
}

// The time-of-flight absorption of the bank's cylindrical sample (Iabscor
// 2 and 4, ABSCOR1 = muR per Angstrom of wavelength lambda = 2 sin(theta) d):
// against the same job without absorption, the intensity of each
// reflection goes with the cylinder's transmission at muR = 0.1 lambda and
// 2theta 90 degrees, here from d 0.49 A (muR 0.07) to 2.6 A (muR 0.37),
// where the two fits are within 2 % of it.  The scale is refined, so the
// ratios are taken against that of the reflection of the smallest d.
TEST(Pv2kModes, TimeOfFlightAbsorptionFollowsTheCylinder) {
  int points = 0;
  const std::string xy = nac_pattern(points);
  auto job = [](int type) {
    std::string pcr = korv::test::read_file(fixture("nac_tof.pcr"));
    pcr = replaced(pcr, "\n 20  0.10", "\n  0  0.10");
    pcr = replaced(pcr, "   50000.000    8.00     0", "   50000.000    8.00     " + std::to_string(type));
    return replaced(pcr, "   0.00000    0.00   0.00000    0.00            ABS",
                    "   0.10000    0.00   0.00000    0.00            ABS");
  };
  // Icalc by h, k, l (above 1000, so that its decimal is fine) and d, for
  // d up to 2.6 A
  auto rows = [](const std::string& dir) {
    std::map<std::array<int, 3>, std::pair<double, double>> r;
    std::istringstream out(korv::test::read_file(dir + "/job.out"));
    for (std::string l; std::getline(out, l);) {
      std::istringstream f(l);
      std::vector<double> v;
      for (double x; f >> x;) v.push_back(x);
      if (v.size() != 17 || !f.eof() || v[8] < 1000.0 || v[14] > 2.6) continue;
      r[{int(v[2]), int(v[3]), int(v[4])}] = {v[8], v[14]};
    }
    return r;
  };
  ASSERT_EQ(run_modes_pv2k("TofAbsorption0", job(0), {{"job.dat", xy}}), 0);
  const auto plain = rows("TofAbsorption0");
  ASSERT_GT(plain.size(), 100u);
  const double tth = M_PI / 2;
  for (int type : {2, 4}) {
    SCOPED_TRACE("Iabscor " + std::to_string(type));
    const std::string dir = "TofAbsorption" + std::to_string(type);
    ASSERT_EQ(run_modes_pv2k(dir, job(type), {{"job.dat", xy}}), 0);
    const auto absorbed = rows(dir);
    // the reference: the reflection of the smallest d
    const auto ref = std::min_element(absorbed.begin(), absorbed.end(),
                                      [](const auto& a, const auto& b) { return a.second.second < b.second.second; });
    ASSERT_TRUE(plain.count(ref->first));
    const double ref_ratio = ref->second.first / plain.at(ref->first).first;
    const double ref_a = cylinder_transmission(0.1 * std::sqrt(2.0) * ref->second.second, tth);
    int compared = 0;
    for (const auto& [hkl, v] : absorbed) {
      if (!plain.count(hkl) || compared > 40) continue;
      const double d = v.second;
      const double want = cylinder_transmission(0.1 * std::sqrt(2.0) * d, tth) / ref_a;
      EXPECT_NEAR(v.first / plain.at(hkl).first / ref_ratio, want, 0.02 * want) << "d " << d;
      ++compared;
    }
    EXPECT_GT(compared, 40);
  }
}

// Energy dispersive (Uni 2) on a pattern made here: the Gaussian peaks of
// silicon (a = 5.4310 A, F d -3 m: h, k, l all odd or all even with
// h + k + l = 4n) at E = hc / (2 d sin theta), hc = 12.398419 keV A, for a
// bank at 2theta = 10 degrees, FWHM^2 = 0.04 + 2e-5 E^2 keV^2, on a
// background of 50.  Profile matching from a = 5.425 A with StE1 left 0
// finds the cell, the widths (W, U) and StE1 = hc / (2 sin 5 degrees).
TEST(Pv2kModes, EnergyDispersivePatternFindsTheCell) {
  const double a = 5.4310, e1 = 12.398419 / (2.0 * std::sin(5.0 * M_PI / 180.0));
  std::vector<std::pair<double, int>> peaks;  // E, and the index triples h >= k >= l at it
  for (int h = 0; h < 16; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const bool odd = h % 2 && k % 2 && l % 2, even = !(h % 2) && !(k % 2) && !(l % 2) && (h + k + l) % 4 == 0;
        if (h + k + l == 0 || !(odd || even)) continue;
        const double e = e1 * std::sqrt(static_cast<double>(h * h + k * k + l * l)) / a;
        if (e <= 15.0 || e >= 105.0) continue;
        const auto same = std::find_if(peaks.begin(), peaks.end(),
                                       [e](const std::pair<double, int>& q) { return std::abs(q.first - e) < 1e-9; });
        if (same != peaks.end())
          ++same->second;
        else
          peaks.emplace_back(e, 1);
      }
  ASSERT_EQ(peaks.size(), 16u);
  std::string xy = "XYDATA\nINTER 1 1 0 0\nc\nc\nc\nc\n";
  for (int i = 0; i <= 4500; ++i) {
    const double x = 15.0 + 0.02 * i;
    double y = 50.0;
    for (const auto& [e, n] : peaks) {
      const double s = std::sqrt(0.04 + 2.0e-5 * e * e) / (2.0 * std::sqrt(2.0 * std::log(2.0)));
      const double area = 4000.0 * n / (1.0 + (e / 60.0) * (e / 60.0));
      y += area / (s * std::sqrt(2.0 * M_PI)) * std::exp(-0.5 * (x - e) * (x - e) / (s * s));
    }
    char line[80];
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", x, y, std::sqrt(y));
    xy += line;
  }
  ASSERT_EQ(run_modes_pv2k("EnergyDispersive", korv::test::read_file(fixture("si_energy.pcr")), {{"job.dat", xy}}), 0);
  expect_connected("EnergyDispersive");
  const std::string pcr = korv::test::read_file("EnergyDispersive/job.pcr");
  const auto cell = pcr.find("#Cell Info");
  ASSERT_NE(cell, std::string::npos);
  EXPECT_NEAR(std::stod(pcr.substr(pcr.find('\n', cell) + 1)), a, 2e-4);
  const auto widths = pcr.find("!       U ");
  ASSERT_NE(widths, std::string::npos);
  std::istringstream w(pcr.substr(pcr.find('\n', widths) + 1));
  double u = 0, v = 0, ww = 0;
  w >> u >> v >> ww;
  EXPECT_NEAR(u, 2.0e-5, 1e-6);
  EXPECT_NEAR(ww, 0.04, 1e-3);
  const std::string out = korv::test::read_file("EnergyDispersive/job.out");
  const std::string ste1_text = "s=1/d to Energy(Kev) coefficient dtt1 and code:";
  const auto ste1 = out.find(ste1_text);
  ASSERT_NE(ste1, std::string::npos);
  EXPECT_NEAR(std::stod(out.substr(ste1 + ste1_text.size())), e1, 1e-3);
  EXPECT_LT(last_chi2(korv::test::read_file("EnergyDispersive/job.sum")), 0.01);
}

// The bundled example (LaMnO3, nuclear and magnetic phase) with each Fou:
// every run ends normally without an unconnected hook and writes the file
// that only its Fou writes (Fou 6: the spin-density grid; the magnetic
// phase, synthesised last, leaves its files).
TEST(Pv2kModes, EveryFourierSwitchWritesItsFile) {
  const std::string example = std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/";
  const std::string pcr = korv::test::read_file(example + "lamno3.pcr");
  ASSERT_FALSE(pcr.empty());
  const std::string data = korv::test::read_file(example + "LaMnO3_50k.gsas");
  const std::string flags = "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0";
  struct Case {
    int fou;
    const char* file;  // written with this Fou only (empty: none of them)
  } cases[] = {{0, ""},           {1, "lamno3.fou"}, {2, "lamno3.ins"},        {3, "lamno3.inp"},
               {4, "lamno3.inp"}, {5, "lamno3.inp"}, {6, "lamno3_dens.pgrid"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fou);
    const std::string dir = "Fou" + std::to_string(c.fou);
    fs::remove_all(dir);
    fs::create_directories(dir);
    korv::test::write_file(dir + "/lamno3.pcr",
                           replaced(pcr, flags, flags.substr(0, 56) + "   " + std::to_string(c.fou) + flags.substr(60)));
    korv::test::write_file(dir + "/LaMnO3_50k.gsas", data);
    const std::string cmd =
        "cd \"" + dir + "\" && \"" + std::string(PV2K_EXE) + "\" lamno3 LaMnO3_50k.gsas < /dev/null > screen.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    expect_connected(dir);
    if (*c.file) {
      EXPECT_GT(fs::exists(dir + "/" + c.file) ? fs::file_size(dir + "/" + c.file) : 0u, 0u) << c.file;
      // the refined moment of the control file written back (Mag Vek X Y Z Biso Occ Rx)
      if (c.fou == 6)
        spin_map_checks(dir + "/lamno3_dens.pgrid");
    } else {
      for (const char* f : {"lamno3.fou", "lamno3.ins", "lamno3.inp", "lamno3_dens.pgrid"}) EXPECT_FALSE(fs::exists(dir + "/" + f)) << f;
    }
  }
}


// A refined coordinate that the atom's site symmetry fixes stays on its
// site; a free one is still refined.  P3 is on the mirror z = 1/4 of P 63/m
// (International Tables Vol. A, site 6h: x, y, 1/4): its z stays 0.25000,
// its x moves.  With the program's own numbering (Aut 1) the site
// constraints clear its codeword without a word; with the codes as the user
// wrote them (Aut 0) it is held with a warning.
TEST(Pv2kModes, CoordinateFixedBySiteSymmetryIsHeld) {
  const std::string p3 = "P3     P       0.39742  0.36770  0.25000  0.31409   0.50000   0   0   0    0\n";
  auto with_code = [&](int aut, const std::string& codes) {
    std::string pcr = replaced(fap_job(0), "      10    !Number of refined", "      11    !Number of refined");
    pcr = replaced(pcr, p3 + "                  0.00     0.00     0.00", p3 + codes);
    if (aut == 0) {
      pcr = replaced(pcr, "   0   0   0   0   0   0   0   0   0   1   1\n", "   0   0   0   0   0   0   0   0   0   1   0\n");
    }
    return pcr;
  };
  // x, y, z of P3 in the rewritten control file
  auto p3_xyz = [](const std::string& dir) {
    std::istringstream in(korv::test::read_file(dir + "/job.pcr"));
    std::vector<double> v;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("P3 ", 0) != 0) continue;
      std::istringstream f(l.substr(6));
      std::string typ;
      f >> typ;
      for (double x; v.size() < 3 && f >> x;) v.push_back(x);
      break;
    }
    return v;
  };
  for (int aut : {1, 0}) {
    SCOPED_TRACE(aut);
    const std::string z_dir = "SiteFixedZ" + std::to_string(aut), x_dir = "SiteFreeX" + std::to_string(aut);
    ASSERT_EQ(run_modes_pv2k(z_dir, with_code(aut, "                  0.00     0.00   111.00")), 0);
    const std::string warning = "z of P3 is fixed by its site symmetry: held";
    EXPECT_EQ(korv::test::read_file(z_dir + "/screen.txt").find(warning) != std::string::npos, aut == 0);
    EXPECT_EQ(korv::test::read_file(z_dir + "/job.out").find(warning) != std::string::npos, aut == 0);
    EXPECT_NE(korv::test::read_file(z_dir + "/screen.txt").find("Convergence reached"), std::string::npos);
    const std::vector<double> z = p3_xyz(z_dir);
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[2], 0.25);

    ASSERT_EQ(run_modes_pv2k(x_dir, with_code(aut, "                111.00     0.00     0.00")), 0);
    EXPECT_EQ(korv::test::read_file(x_dir + "/screen.txt").find("fixed by its site symmetry"), std::string::npos);
    const std::vector<double> x = p3_xyz(x_dir);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_GT(std::fabs(x[0] - 0.39742), 1.0e-5);  // refined
    EXPECT_EQ(x[2], 0.25);
  }
}

// A coordinate the site fixes that keeps a parameter number of its own
// below the last one: its number has no slot left, so its diagonal is 0 and
// the run ends at the diagonal test before any shift, naming the number;
// the control file is left as it was.  Ca1 on the threefold axis of P 63/m
// (site 4f: 1/3, 2/3, z) with x refined as 11 and z as 12; P3 on the
// mirror (site 6h: x, y, 1/4) with z as 11 and x as 12.
TEST(Pv2kModes, SiteFixedCoordinateWithItsOwnNumberEndsAtTheDiagonalTest) {
  struct Case {
    const char* dir;
    std::string atom_line, codes;
  };
  const Case cases[] = {
      {"SiteFixedX", "Ca1    Ca      0.33333  0.66667  0.00191  0.47998   0.33333   0   0   0    0\n",
       "                111.00     0.00   121.00"},
      {"SiteFixedZ", "P3     P       0.39742  0.36770  0.25000  0.31409   0.50000   0   0   0    0\n",
       "                121.00     0.00   111.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    std::string pcr = replaced(fap_job(0), "      10    !Number of refined", "      12    !Number of refined");
    pcr = replaced(pcr, c.atom_line + "                  0.00     0.00     0.00", c.atom_line + c.codes);
    pcr = replaced(pcr, "   0   0   0   0   0   0   0   0   0   1   1\n", "   0   0   0   0   0   0   0   0   0   1   0\n");
    ASSERT_NE(pcr.find(c.codes), std::string::npos);
    EXPECT_NE(run_modes_pv2k(c.dir, pcr), 0);
    const std::string screen = korv::test::read_file(std::string(c.dir) + "/screen.txt");
    const std::string out = korv::test::read_file(std::string(c.dir) + "/job.out");
    // the arrow and the name as they stand: nothing after the arrow
    EXPECT_NE(out.find(" ==> Singular matrix!!, problem with parameter no.:   11 ->\n"), std::string::npos);
    EXPECT_NE(screen.find("==> Singular matrix!!, problem with  no.:      11"), std::string::npos);
    EXPECT_NE(screen.find("Singular Matrix!!"), std::string::npos);
    EXPECT_EQ(screen.find("Convergence reached"), std::string::npos);
    EXPECT_EQ(out.find(" => CYCLE No.:"), std::string::npos);  // no shift applied
    EXPECT_EQ(korv::test::read_file(std::string(c.dir) + "/job.pcr"), pcr);
  }
}

// The chi2 of every cycle of a run's screen, in order.
std::vector<double> screen_cycle_chi2(const std::string& screen) {
  std::vector<double> v;
  const std::regex r(R"(Global user-weigthed Chi2 \(Bragg contrib\.\): +([0-9.E+-]+))");
  for (std::sregex_iterator it(screen.begin(), screen.end(), r), end; it != end; ++it) v.push_back(std::stod((*it)[1]));
  return v;
}

// The three coordinates of an atom line of a control file.
std::array<double, 3> atom_xyz(const std::string& pcr, const std::string& label) {
  std::istringstream in(pcr);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string name, type;
    std::array<double, 3> x{};
    if (w >> name >> type >> x[0] >> x[1] >> x[2] && name == label) return x;
  }
  ADD_FAILURE() << label << " not in the control file";
  return {};
}

// A phase refined in symmetry modes (LaMnO3, two GM1+ modes of P n m a):
// the rewritten control file keeps the parent positions beside the refined
// amplitudes, so that running it again starts where the run ended, the
// displacements counted once.
TEST(Pv2kModes, ModeJobKeepsTheParentPositionsInItsControlFile) {
  const korv::test::Scratch_Dir dir("pv2k_modes_parent");
  const fs::path src = fs::path(KORV_EXAMPLES_DIR).parent_path() / "editor" / "refinement" / "testdata";
  const std::string start = korv::test::read_file((src / "lamno3_modes.pcr").string());
  korv::test::write_file((dir.path / "lmodes.pcr").string(), start);
  fs::copy_file(fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.path.string()) + " && " +
                          korv::test::shell_quoted(PV2K_EXE) + " lmodes LaMnO3_50k.gsas < /dev/null > screen.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<double> first = screen_cycle_chi2(korv::test::read_file((dir.path / "screen.txt").string()));
  const std::string written = korv::test::read_file((dir.path / "lmodes.pcr").string());
  for (const char* atom : {"La1", "Mn2", "O3", "O4"}) {
    SCOPED_TRACE(atom);
    const auto a = atom_xyz(start, atom), b = atom_xyz(written, atom);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], a[k], 5e-6) << k;
  }
  EXPECT_EQ(written.find("A1_GM1+           0.050000"), std::string::npos) << "the amplitude is refined";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::vector<double> again = screen_cycle_chi2(korv::test::read_file((dir.path / "screen.txt").string()));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(again.empty());
  // Near the first run's end (2.39); the displacements counted twice give 3.6.
  EXPECT_NEAR(again.front(), first.back(), 0.05 * first.back());
}

}  // namespace pv2k_modes_test
