// A Stephens strain form that goes negative: the bundled LaMnO3 job with
// the quartic strain of its Laue class mmm (Str 1, Strain-Model 3) started
// at S_400 = S_040 = S_004 = 1, S_220 = -8, refined.  For (h h 0) the form
// is 2 h^4 - 8 h^4 < 0, so that at high angles the Gaussian width's square
// U tan^2 + V tan + W + S tan^2 goes below zero there.  The run ends with
// the three lines of negative widths, then a warning that names the strain
// terms and says what the user can do, on the screen and in the summary;
// the listing has one line per phase and pass for the clamped widths (the
// worst reflection) with their count, and the last count is that of the
// reflections of the final reflection list whose Gaussian width is held.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace pv2k_strain_test {

namespace fs = std::filesystem;

std::string replaced(std::string s, const std::string& a, const std::string& b) {
  const size_t at = s.find(a);
  EXPECT_NE(at, std::string::npos) << a;
  if (at != std::string::npos) s.replace(at, a.size(), b);
  return s;
}

// The bundled job with the negative strain form, ncy cycles.
std::string negative_strain_job(int ncy) {
  std::string pcr = korv::test::read_file((fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "lamno3.pcr").string());
  pcr = replaced(pcr, "      39    !Number of refined parameters", "      43    !Number of refined parameters");
  pcr = replaced(pcr, " 30  0.10  1.00", (ncy < 10 ? "  " : " ") + std::to_string(ncy) + "  0.10  1.00");
  // Str 1 on the phase line, Strain-Model 3 (mmm) on the scale line
  pcr = replaced(pcr, "   4   0   0 0.0 0.0 1.0   0   0   0   0   0       967.360   0   7   0",
                 "   4   0   0 0.0 0.0 1.0   0   0   0   1   0       967.360   0   7   0");
  pcr = replaced(pcr, "   1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       0\n   191.00000",
                 "   1.0000       0.00000   0.00000   0.00000   0.00000   0.00000       3\n   191.00000");
  // the strain lines and the Lorentzian strain line close phase 1's group
  pcr = replaced(pcr, "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\nLaMnO3 magnetic",
                 "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
                 "!      S_400        S_040        S_004        S_220        S_202        S_022\n"
                 "     1.000000     1.000000     1.000000    -8.000000     0.000000     0.000000\n"
                 "       401.00       411.00       421.00       431.00         0.00         0.00\n"
                 "!  Lorentzian strain coeff.+ code \n"
                 "       0.00000       0.00000\n"
                 "LaMnO3 magnetic");
  return pcr;
}

int run_pv2k(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " + korv::test::shell_quoted(PV2K_EXE) +
                          " " + args + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(Pv2kStrain, NegativeStrainFormIsListedOncePerPass) {
  const korv::test::Scratch_Dir dir("pv2k_strain");
  const int ncy = 3;
  korv::test::write_file((dir.path / "neg.pcr").string(), negative_strain_job(ncy));
  fs::copy_file(fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  ASSERT_EQ(run_pv2k(dir.path, "neg LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::string screen = korv::test::read_file((dir.path / "screen.txt").string());
  const std::string sum = korv::test::read_file((dir.path / "neg.sum").string());
  const std::string out = korv::test::read_file((dir.path / "neg.out").string());

  // Under every cycle's line the control file and the pattern with its
  // data file.
  EXPECT_EQ(count_of(screen, "===================>>> CYCLE:"), static_cast<size_t>(ncy));
  EXPECT_EQ(count_of(screen, "Control file *.pcr: neg\n"), static_cast<size_t>(ncy)) << screen;
  EXPECT_EQ(count_of(screen, "Pattern:   1  LaMnO3_50k\n"), static_cast<size_t>(ncy)) << screen;
  const size_t cycle2 = screen.find("===================>>> CYCLE:       2");
  ASSERT_NE(cycle2, std::string::npos);
  EXPECT_LT(screen.find("Control file *.pcr: neg", cycle2), screen.find("Calculation of Yi", cycle2));

  // The end of the cycles: the three lines, then at once the normal end;
  // no warning of its own per phase in the summary, the listing or on the
  // screen.
  const size_t a = screen.find("Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
  const size_t b = screen.find("Check the FWHM in the list of reflections given in the OUT file ...");
  const std::string restart = "Restart, eventually, with new values of half-width parameters ...";
  const size_t c = screen.find(restart);
  const size_t end = screen.find("Normal end, final calculations and writing...");
  ASSERT_NE(a, std::string::npos) << screen;
  ASSERT_NE(end, std::string::npos) << screen;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  ASSERT_LT(c, end);
  EXPECT_EQ(screen.substr(c + restart.size(), end - c - restart.size()), "\n => ") << screen;
  EXPECT_EQ(count_of(screen, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected ..."), 1u);
  for (const std::string& text : {screen, sum, out}) {
    EXPECT_EQ(count_of(text, "FWHM < 0 for"), 0u);
    EXPECT_EQ(count_of(text, "made negative by"), 0u);
    EXPECT_EQ(count_of(text, "relaxation factor of the profile"), 0u);
  }

  // The listing: per pass (one for each of the ncy cycles, none after the
  // last shifts) a line for every reflection whose Gaussian width was
  // clamped, each reflection once per pass; no count lines.  Every pass
  // comes before the last cycle's results.
  const size_t last_cycle = out.rfind(" => CYCLE No.:");
  ASSERT_NE(last_cycle, std::string::npos);
  size_t lines = 0;
  std::map<std::string, int> in_cycles, after_last;
  {
    std::istringstream in(out);
    size_t at = 0;
    for (std::string l; std::getline(in, l); at += l.size() + 1) {
      if (l.rfind(" => Square of FWHM(G) < 0 at 2theta:", 0) != 0 ||
          l.find(" for phase no.   1 -> Fixing to HG=1.0e-10") == std::string::npos)
        continue;
      ++lines;
      ++(at < last_cycle ? in_cycles : after_last)[l];
    }
  }
  EXPECT_EQ(count_of(out, "in this pass: the line above is the worst"), 0u);
  ASSERT_FALSE(in_cycles.empty());
  EXPECT_TRUE(after_last.empty());
  for (const auto& [l, n] : in_cycles) EXPECT_LE(n, ncy) << l;

  // The final reflection list of phase 1 (No. Code H K L Mult Hw 2theta
  // Icalc Iobs Sigma HwG HwL ETA d CORR): the reflections whose HwG is held
  // at 1e-10 are the ones counted.
  const size_t list = out.rfind("Pattern#  1 Phase No.:   1");
  ASSERT_NE(list, std::string::npos);
  std::istringstream in(out.substr(list, out.find("Pattern#  1 Phase No.:   2", list) - list));
  int held = 0, rows = 0;
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() != 16 || !f.eof()) continue;
    ++rows;
    held += v[11] < 1.0e-6;
  }
  // (a reflection just beyond the last point is computed, not listed)
  EXPECT_GT(rows, 250);
  EXPECT_GT(held, 20);
  // the passes list at least the reflections the final list holds at 1e-10
  // (the last cycle's widths; a reflection just beyond the last point is
  // computed, not listed), and more lines than those
  EXPECT_GE(in_cycles.size(), static_cast<size_t>(held));
  EXPECT_GT(lines, static_cast<size_t>(held));
}

}  // namespace pv2k_strain_test
