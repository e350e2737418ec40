// hkl-dependent peak shifts of user coefficients (ModS 2) in a run: the
// fluorapatite job (testdata/fap_first.pcr, fap.xra) with its reflections
// read from job1.hkl (Irf 1, Sol 1), each line giving h k l, the
// multiplicity and the coefficient c.  Every reflection moves by
// Shift1 tan(theta) c; nothing is refined.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace pv2k_peak_shifts_test {

namespace fs = std::filesystem;

std::string replaced(std::string s, const std::string& a, const std::string& b) {
  const size_t at = s.find(a);
  EXPECT_NE(at, std::string::npos) << a;
  if (at != std::string::npos) s.replace(at, a.size(), b);
  return s;
}

// The job with Shift1 = 1 and ModS 2, its reflections from the file; with
// cif, three cycles of the scale alone and the CIF of the results (Rpa -1),
// whose structure factors keep their phase angles; else nothing refined.
std::string user_shift_job(bool cif) {
  std::string pcr = korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/fap_first.pcr");
  pcr = replaced(pcr, "      10    !Number of refined parameters",
                 cif ? "       1    !Number of refined parameters" : "       0    !Number of refined parameters");
  pcr = replaced(pcr, "  0.00000   21.0", "  0.00000    0.0");
  pcr = replaced(pcr, "       31.00       41.00       51.00       61.00", "        0.00        0.00        0.00        0.00");
  if (cif) {
    pcr = replaced(pcr, "   0   0   1   0   1   0   0   0   0   3  12   0", "   0   0   1   0   1   0   0   0   0   3  12  -1");
    pcr = replaced(pcr, "\n 30  0.10", "\n  3  0.10");
  } else {
    pcr = replaced(pcr, "    11.00000     0.000", "     0.00000     0.000");
  }
  pcr = replaced(pcr, "      0.000      0.000     71.000      0.000     81.000",
                 "      0.000      0.000      0.000      0.000      0.000");
  pcr = replaced(pcr, "    91.00000   91.00000  101.00000    0.00000    0.00000   91.00000",
                 "     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
  // Irf 1, More 1; Sol 1 on the line that More opens
  pcr = replaced(pcr, "   7   0   0 0.0 0.0 1.0   0   0   0   0   0      1008.620   0   7   0",
                 "   7   0   0 0.0 0.0 1.0   0   1   0   0   0      1008.620   0   7   1\n"
                 "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                 "   0   0   0   1   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0");
  const std::string asym = "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01000\n"
                           "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00";
  return replaced(pcr, asym,
                  asym + "\n!   Shift1    Shift2    Shift3    ModS\n   1.00000   0.00000   0.00000       2\n"
                         "      0.00      0.00      0.00");
}

int run_pv2k(const fs::path& dir) {
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " + korv::test::shell_quoted(PV2K_EXE) +
                          " job job.dat < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// 2theta of each reflection of the final list of phase 1, by "h k l".
std::map<std::string, double> listed_positions(const std::string& out) {
  std::map<std::string, double> pos;
  const size_t list = out.rfind("Pattern#  1 Phase No.:   1");
  if (list == std::string::npos) return pos;
  std::istringstream in(out.substr(list));
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() != 16 || !f.eof()) continue;
    pos[std::to_string(int(v[2])) + " " + std::to_string(int(v[3])) + " " + std::to_string(int(v[4]))] = v[7];
  }
  return pos;
}

// 2theta (degrees) of h k l of the hexagonal cell at lambda, and tan(theta).
void bragg(int h, int k, int l, double& tth, double& tant) {
  const double a = 9.371724, c = 6.885867, lambda = 1.5405;
  const double q = 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c);
  const double th = std::asin(0.5 * lambda * std::sqrt(q));
  tth = 2.0 * th * 180.0 / M_PI;
  tant = std::tan(th);
}

TEST(Pv2kPeakShifts, UserCoefficientsMoveEachReflection) {
  struct Refl {
    int h, k, l, m;
    double c;
  };
  // (1 1 1): 22.937 deg + tan(11.468 deg) = 23.140 deg;
  // (0 0 2): 25.855 deg + 0.5 tan(12.928 deg) = 25.970 deg.
  const std::vector<Refl> rows = {{1, 1, 1, 12, 1.0}, {0, 0, 2, 2, 0.5}};
  struct Case {
    const char* what;
    bool reversed;  // the file lists the reflections by decreasing angle
    bool cif;
  };
  const Case cases[] = {
      {"in order of angle", false, false},
      {"in reverse order", true, false},
      {"cycles writing the CIF", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir(std::string("pv2k_user_shifts") + (c.reversed ? "_reversed" : "") +
                                      (c.cif ? "_cif" : ""));
    std::string hkl = "Fluorapatite: user shift coefficients\n   h   k   l mult coefficient\n";
    for (size_t i = 0; i < rows.size(); ++i) {
      const Refl& r = rows[c.reversed ? rows.size() - 1 - i : i];
      hkl += "  " + std::to_string(r.h) + "  " + std::to_string(r.k) + "  " + std::to_string(r.l) + "  " +
             std::to_string(r.m) + "  " + std::to_string(r.c) + "\n";
    }
    korv::test::write_file((dir.path / "job.pcr").string(), user_shift_job(c.cif));
    korv::test::write_file((dir.path / "job1.hkl").string(), hkl);
    fs::copy_file(fs::path(KORV_TEST_DATA_DIR) / "fap.xra", dir.path / "job.dat");
    ASSERT_EQ(run_pv2k(dir.path), 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::string out = korv::test::read_file((dir.path / "job.out").string());
    if (c.cif) {
      EXPECT_NE(out.find(" => CYCLE No.:    3"), std::string::npos);
      EXPECT_TRUE(fs::exists(dir.path / "job.cif"));
    }
    const std::map<std::string, double> pos = listed_positions(out);
    ASSERT_EQ(pos.size(), rows.size()) << out;
    for (const Refl& r : rows) {
      const std::string key = std::to_string(r.h) + " " + std::to_string(r.k) + " " + std::to_string(r.l);
      ASSERT_EQ(pos.count(key), 1u) << key;
      double tth = 0.0, tant = 0.0;
      bragg(r.h, r.k, r.l, tth, tant);
      EXPECT_NEAR(pos.at(key), tth + 1.0 * tant * r.c, 0.0015) << key;
    }
  }
}

}  // namespace pv2k_peak_shifts_test
