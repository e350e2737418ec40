// Incommensurate magnetic structures end to end on synthetic neutron data:
// pv2k calculates the pattern of a known model with k = (0 0 0.15) (a
// calculation job, no data), the counts get Poisson noise, and a refinement
// started away from the model must find it again within its e.s.d.s.
// Two Mn atoms in an orthorhombic cell a 4.0, b 4.6, c 6.0 A, at 0 0 0 and
// 1/2 1/2 1/2; the second one's spiral phase is 0.25 of a turn.
//   - A conical spiral (Jbt 5): moment 3 muB on a cone of half-angle 60
//     degrees about c.
//   - A modulated phase (Jbt 15) with an elliptical helix: real part 3 muB
//     along a, imaginary part 2 muB along b, the time-reversal sign of the
//     identity as its magnetic symmetry; its nuclear reflections fix the
//     scale.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"

namespace pv2k_incommensurate_test {

namespace fs = std::filesystem;

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// A codeword: 10 n + 1 for refined parameter n, 0 for a fixed one.
std::string code(int n, const char* f = "%5.2f") { return fmt(f, n > 0 ? 10.0 * n + 1.0 : 0.0); }

struct Model {
  double scale = 100.0, background = 100.0;
  double mom = 3.0, cone = 60.0;  // Jbt 5
  double rx = 3.0, iy = 2.0;      // Jbt 15
  double phase2 = 0.25;           // the second atom's spiral phase, in turns
};

// Parameter numbers (0: fixed).
struct Refined {
  int scale = 0, background = 0, mom = 0, cone = 0, rx = 0, iy = 0, phase2 = 0;
  int count() const {
    int n = 0;
    for (int v : {scale, background, mom, cone, rx, iy, phase2}) n += v > 0 ? 1 : 0;
    return n;
  }
};

std::string conical_phase(const Model& m, const Refined& r) {
  std::string s =
      "Mn conical spiral\n"
      "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      "   2   0   0 0.0 0.0 1.0   5   0   0   0   0         0.000   1   7   0\n"
      "!\n"
      "P -1                     <--Space group symbol for hkl generation\n"
      "!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Mom     Phic   Phase\n"
      "!   Phi & Theta  of Cone-axis + unused params\n";
  for (int a = 1; a <= 2; ++a) {
    const bool second = a == 2;
    s += std::string(second ? "Mn2    MMN2  1  1  0.50000 0.50000 0.50000" : "Mn1    MMN2  1  1  0.00000 0.00000 0.00000") +
         " 0.30000  1.00000 " + fmt("%7.3f", m.mom) + " " + fmt("%7.3f", m.cone) + " " +
         fmt("%7.3f", second ? m.phase2 : 0.0) + "\n";
    s += "                      0.00    0.00    0.00    0.00     0.00   " + code(r.mom) + "   " + code(r.cone) + "   " +
         code(second ? r.phase2 : 0) + "\n";
    s += "     0.000   0.000   0.000   0.000   0.000   0.000  0.00000\n"
         "      0.00    0.00    0.00    0.00    0.00    0.00     0.00\n";
  }
  return s;
}

std::string modulated_phase(const Model& m, const Refined& r) {
  std::string s =
      "Mn helix, modulated description\n"
      "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      "   2   0   0 0.0 0.0 1.0  15   0   0   0   0         0.000   1   7   0\n"
      "!\n"
      "P 1                 Mag\n"
      "! Time Reversal Operations on Crystal Space Group\n"
      "  1\n"
      "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki\n"
      "!Line below:Codes\n"
      "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek\n"
      "!Line below:Codes \n"
      "!      beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes\n";
  for (int a = 1; a <= 2; ++a) {
    const bool second = a == 2;
    s += std::string(second ? "Mn2  MMN2      1  1   0.50000   0.50000   0.50000" : "Mn1  MMN2      1  1   0.00000   0.00000   0.00000") +
         "   0.30000   1.00000    1    0\n"
         "                          0.00      0.00      0.00      0.00      0.00\n";
    s += fmt("%10.5f", m.rx) + "   0.00000   0.00000   0.00000" + fmt("%10.5f", m.iy) + "   0.00000" +
         fmt("%10.5f", second ? m.phase2 : 0.0) + " <-MagPar\n";
    s += "     " + code(r.rx) + "      0.00      0.00      0.00     " + code(r.iy) + "      0.00     " +
         code(second ? r.phase2 : 0) + "\n";
  }
  return s;
}

// The whole control file: one neutron pattern (2.4 A, 5-100 degrees), the
// phase given, fixed widths and cell.  job 3 calculates the pattern, job 1
// refines against job.dat.
std::string control_file(int job, const std::string& phase, const Model& m, const Refined& r) {
  std::string s = "COMM Incommensurate magnetic structure, k = (0 0 0.15), synthetic\n";
  s += "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
  s += "   " + std::to_string(job) + "   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
  s += "!\n!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
  s += "   0   0   1   0   1   0   0   0   0   3   0   0   0   0   0   0   0\n";
  s += "!\n! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1\n";
  s += " 2.400000 2.400000  0.00000   50.000 10.0000  0.0000  0.0000    0.00    0.0000  0.0000\n";
  s += "!\n!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
  s += " 30  0.10  1.00  1.00  1.00  1.00     5.0000   0.050000   100.0000   0.000   0.000\n";
  s += "!\n!\n" + fmt("%8.0f", r.count()) + "    !Number of refined parameters\n!\n";
  s += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1\n";
  s += "  0.00000    0.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0\n";
  s += "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)\n";
  s += fmt("%12.3f", m.background) + "       0.000       0.000       0.000       0.000       0.000\n";
  s += "       " + code(r.background) + "        0.00        0.00        0.00        0.00        0.00\n";
  s += phase;
  s += "!-------> Profile Parameters for Pattern #  1\n";
  s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
  s += fmt("%9.4f", m.scale) + "       0.00000   0.00000   0.00000   0.00000   0.00000       0\n";
  s += "    " + code(r.scale, "%8.5f") + "     0.000     0.000     0.000     0.000     0.000\n";
  s += "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
  s += "   0.100000  -0.100000   0.100000   0.000000   0.000000   0.000000   0.000000    0\n";
  s += "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n";
  s += "!     a          b         c        alpha      beta       gamma      #Cell Info\n";
  s += "   4.000000   4.600000   6.000000  90.000000  90.000000  90.000000\n";
  s += "     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";
  s += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n";
  s += "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
  s += "     0.00     0.00     0.00     0.00     0.00     0.00\n";
  s += "! Propagation vectors: \n";
  s += "   0.0000000   0.0000000   0.1500000          Propagation Vector  1\n";
  s += "    0.000000    0.000000    0.000000\n";
  return s;
}

int run_pv2k(const std::string& dir, const std::string& args) {
  const std::string cmd =
      "cd \"" + dir + "\" && timeout 300 \"" + std::string(PV2K_EXE) + "\" " + args + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The calculated counts of the profile file (third column from its sixth
// line on).
std::vector<double> calculated_counts(const std::string& prf) {
  std::vector<double> y;
  std::istringstream in(prf);
  int line = 0;
  for (std::string l; std::getline(in, l);) {
    if (++line < 6) continue;
    std::istringstream f(l);
    double x = 0, obs = 0, calc = 0;
    if (f >> x >> obs >> calc) y.push_back(calc);
  }
  return y;
}

// The calculated pattern of the model with Poisson noise, as a free-format
// data file (first angle, step, last angle, then the counts).
std::string noisy_data(const std::vector<double>& y, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s = "5.0 0.05 100.0\n";
  for (size_t i = 0; i < y.size(); ++i) {
    std::poisson_distribution<long> count(std::max(y[i], 1.0e-3));
    s += std::to_string(count(gen)) + ((i + 1) % 10 == 0 || i + 1 == y.size() ? "\n" : " ");
  }
  return s;
}

struct Value {
  double v = NAN, sigma = NAN;
};

// The final "Parameter number n : name value ( +/- sigma )" lines of the
// listing, by parameter number.
std::map<int, Value> refined_values(const std::string& out) {
  std::map<int, Value> m;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    const auto at = l.find("->  Parameter number");
    if (at == std::string::npos || l.find("+/-") == std::string::npos) continue;
    int n = 0;
    char name[64] = {};
    double v = 0, s = 0;
    if (std::sscanf(l.c_str() + at, "->  Parameter number %d : %63s %lf ( +/- %lf", &n, name, &v, &s) == 4)
      m[n] = {v, s};
  }
  return m;
}

double last_chi2(const std::string& sum) {
  double chi2 = -1.0;
  std::istringstream in(sum);
  for (std::string l; std::getline(in, l);) {
    const auto at = l.find("Chi2:");
    if (l.find("L.S. refinement") != std::string::npos && at != std::string::npos) chi2 = std::stod(l.substr(at + 5));
  }
  return chi2;
}

// Calculates the model's pattern, refines from the start, returns the
// refined values.
std::map<int, Value> generate_and_refine(const std::string& dir, const std::string& truth, const std::string& start,
                                         unsigned seed, std::string& out, std::string& sum) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  korv::test::write_file(dir + "/job.pcr", truth);
  EXPECT_EQ(run_pv2k(dir, "job"), 0) << korv::test::read_file(dir + "/screen.txt");
  const std::vector<double> y = calculated_counts(korv::test::read_file(dir + "/job.prf"));
  EXPECT_EQ(y.size(), 1901u);
  korv::test::write_file(dir + "/job.dat", noisy_data(y, seed));
  korv::test::write_file(dir + "/job.pcr", start);
  EXPECT_EQ(run_pv2k(dir, "job job.dat"), 0) << korv::test::read_file(dir + "/screen.txt");
  const std::string screen = korv::test::read_file(dir + "/screen.txt");
  EXPECT_EQ(screen.find("Hook not connected"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("held for this cycle"), std::string::npos) << screen;
  out = korv::test::read_file(dir + "/job.out");
  sum = korv::test::read_file(dir + "/job.sum");
  return refined_values(out);
}

// The flat background: weights 1/y_obs of the counts themselves pull a
// fitted level about one count below the true one (a count that fell low
// weighs more), more than its e.s.d. over 1901 points of 100 counts.
void expect_background(const std::map<int, Value>& got, int n, double truth) {
  ASSERT_TRUE(got.count(n)) << "parameter " << n;
  EXPECT_NEAR(got.at(n).v, truth - 1.0, 1.0);
}

void expect_recovered(const std::map<int, Value>& got, int n, double truth, double max_sigma, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(got.count(n)) << "parameter " << n;
  const Value& v = got.at(n);
  EXPECT_GT(v.sigma, 0.0);
  EXPECT_LT(v.sigma, max_sigma);
  EXPECT_LE(std::abs(v.v - truth), 3.0 * v.sigma) << v.v << " +/- " << v.sigma << " against " << truth;
}

TEST(Pv2kIncommensurate, ConicalSpiralIsRecoveredFromItsOwnPattern) {
  const Model truth;
  Model start = truth;
  start.mom = 2.5;
  start.cone = 50.0;
  start.phase2 = 0.15;
  start.background = 90.0;
  Refined r;
  r.background = 1;
  r.mom = 2;
  r.cone = 3;
  r.phase2 = 4;
  std::string out, sum;
  const auto got = generate_and_refine("IncommensurateConical", control_file(3, conical_phase(truth, {}), truth, {}),
                                       control_file(1, conical_phase(start, r), start, r), 5, out, sum);
  EXPECT_NE(out.find(" => Magnetic model: conical spiral"), std::string::npos);
  expect_background(got, 1, truth.background);
  expect_recovered(got, 2, truth.mom, 0.05, "moment");
  expect_recovered(got, 3, truth.cone, 1.0, "cone half-angle");
  expect_recovered(got, 4, truth.phase2, 0.01, "phase of the second spiral");
  // noise alone is left: chi2 within a few standard deviations (sqrt(2/N))
  EXPECT_NEAR(last_chi2(sum), 1.0, 0.15);
  // the cone axis along c: fundamentals (0 0 l) carry no magnetic intensity
  // (Q along the axis leaves no perpendicular ferromagnetic part)
  // (the reflection rows: No. Code H K L IVK Mult Hw 2theta Icalc ...)
  std::istringstream in(out);
  int along_axis = 0, off_axis = 0;
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() != 20 || v[5] != 0) continue;  // fundamentals only
    if (v[2] == 0 && v[3] == 0) {
      EXPECT_LT(v[9], 1.0e-3) << l;
      ++along_axis;
    } else if (v[9] > 1.0) {
      ++off_axis;
    }
  }
  EXPECT_GE(along_axis, 2);
  EXPECT_GE(off_axis, 2);
}

TEST(Pv2kIncommensurate, ModulatedHelixIsRecoveredFromItsOwnPattern) {
  const Model truth;
  Model start = truth;
  start.scale = 90.0;
  start.rx = 2.5;
  start.iy = 2.5;
  start.phase2 = 0.15;
  Refined r;
  r.scale = 1;
  r.background = 2;
  r.rx = 3;
  r.iy = 4;
  r.phase2 = 5;
  std::string out, sum;
  const auto got = generate_and_refine("IncommensurateModulated", control_file(3, modulated_phase(truth, {}), truth, {}),
                                       control_file(1, modulated_phase(start, r), start, r), 11, out, sum);
  EXPECT_NE(out.find(" => Modulated structure description"), std::string::npos);
  expect_recovered(got, 1, truth.scale, 1.0, "scale");
  expect_background(got, 2, truth.background);
  expect_recovered(got, 3, truth.rx, 0.05, "real part along a");
  expect_recovered(got, 4, truth.iy, 0.05, "imaginary part along b");
  expect_recovered(got, 5, truth.phase2, 0.01, "magnetic phase of the second atom");
  EXPECT_NEAR(last_chi2(sum), 1.0, 0.15);
  // the moment values of a modulated crystal and magnetic phase are listed
  // under the names of its type's column (imaginary y in slot 10, the
  // magnetic phase in slot 12)
  EXPECT_NE(out.find("TheIn_Mn1_ph1"), std::string::npos);
  EXPECT_NE(out.find("X_RGB_Mn2_ph1"), std::string::npos);
}

}  // namespace pv2k_incommensurate_test
