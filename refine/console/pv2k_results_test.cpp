// The numbers of a finished run in the files a user takes away: the CIF of
// the result and the profile CIF carry the run's agreement factors (read
// back with gemmi when Debian's python has it, and with the library's
// keyword reader), and a sequential series prints each run's chi-square.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_magnetic_symmetry.h"
#include "korv_text.h"
#include "korv_string_utilities_keywords.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "pv2k_lamno3_mcif.h"

namespace pv2k_results_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

// The bundled LaMnO3 example in dir, its Rpa switch set to rpa (-1: the CIF
// files of the result).
void copy_lamno3_example(const fs::path& dir, int rpa) {
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas", "BT1_Cu311.inst"})
    fs::copy_file(ex / f, dir / f, fs::copy_options::overwrite_existing);
  std::vector<std::string> lines = korv::test::read_lines((dir / "lamno3.pcr").string());
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("!Ipr Ppl", 0) != 0) continue;
    std::istringstream in(lines[i + 1]);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    ASSERT_GE(w.size(), 12u);
    w[11] = std::to_string(rpa);  // Rpa, the twelfth item of the line
    std::string joined;
    for (const std::string& s : w) joined += "   " + s;
    lines[i + 1] = joined;
  }
  korv::test::write_lines((dir / "lamno3.pcr").string(), lines);
}

int run_pv2k(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd " + shell_quoted(dir.string()) + " && " + shell_quoted(PV2K_EXE) +
                          " " + args + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The number after a CIF data name, by the library's keyword reader.
double cif_number(const std::string& path, const std::string& item) {
  const std::vector<std::string> text = korv::test::read_lines(path);
  korv::Array1<std::string> lines(static_cast<int>(text.size()), std::string());
  for (size_t i = 0; i < text.size(); ++i) lines(static_cast<int>(i) + 1) = text[i];
  korv::Array1<float> vet(5, 0.0f);
  korv::Array1<int> ivet(5, 0);
  int iv = 0, first = 1;
  // The trailing blank keeps the definitions loop's quoted names out.
  korv::read_key_value(lines, first, lines.size(), item + " ", vet, ivet, iv);
  EXPECT_GE(iv, 1) << item << " in " << path;
  return iv >= 1 ? vet(1) : -1.0;
}

// The same numbers as gemmi reads them; empty when gemmi is not there.
std::vector<double> gemmi_numbers(const std::string& path, const std::vector<std::string>& items) {
  if (std::system("/usr/bin/python3 -c 'import gemmi' > /dev/null 2>&1") != 0) return {};
  std::string list;
  for (const std::string& i : items) list += "'" + i + "',";
  const std::string out = path + ".gemmi";
  // Each item from the first data block that has it.
  // The file's name reaches python as its argument, whatever it holds.
  const std::string cmd = "/usr/bin/python3 -c \"import gemmi, sys; d = gemmi.cif.read_file(sys.argv[1]); "
                          "print(' '.join(next(b.find_value(i) for b in d if b.find_value(i) is not None) for i in [" +
                          list + "]))\" " + shell_quoted(path) + " > " + shell_quoted(out) +
                          " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << korv::test::read_file(out);
  std::istringstream in(korv::test::read_file(out));
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  EXPECT_EQ(v.size(), items.size()) << korv::test::read_file(out);
  return v;
}

// Rp = 100 sum |yo - yc| / sum yo over the points outside the excluded
// regions, from the profile file's Yobs and Ycal columns.
double rp_from_prf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::pair<double, double>> excluded;
  std::getline(in, line);                 // title
  std::getline(in, line);                 // pattern, points, wavelengths, ...
  std::getline(in, line);                 // reflection counts, ..., excluded regions last
  std::istringstream counts(line);
  int nex = 0;
  for (int k; counts >> k;) nex = k;
  for (int i = 0; i < nex && std::getline(in, line); ++i) {
    std::istringstream r(line);
    double lo = 0, hi = 0;
    r >> lo >> hi;
    excluded.emplace_back(lo, hi);
  }
  while (std::getline(in, line) && line.find("Yobs") == std::string::npos) {
  }
  double dif = 0, obs = 0;
  while (std::getline(in, line)) {
    std::istringstream r(line);
    double x, yo, yc;
    if (!(r >> x >> yo >> yc)) break;
    bool out = false;
    for (const auto& [lo, hi] : excluded) out = out || (x >= lo && x <= hi);
    if (out) continue;
    dif += std::abs(yo - yc);
    obs += yo;
  }
  return obs > 0 ? 100.0 * dif / obs : -1.0;
}

// The results file of Rpa 2 (CODE.sav) lists the observed intensities of
// free profile matching (Jbt 2): the bundled profile-matching job gives one
// line per reflection between its title and count lines and its closing
// -100.  The same phase matched with the intensities of that run's phase
// file and a constant scale (Jbt 3, Irf 2) gets no reflection lines.
TEST(Pv2kResults, ResultsFileListsTheIntensitiesOfFreeProfileMatching) {
  const korv::test::Scratch_Dir dir("pv2k_sav_file");
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  fs::copy_file(ex / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  std::string pcr = korv::test::read_file((ex / "lamno3_match.pcr").string());
  auto replace = [&pcr](const std::string& a, const std::string& b) {
    const size_t at = pcr.find(a);
    ASSERT_NE(at, std::string::npos) << a;
    pcr.replace(at, a.size(), b);
  };
  replace(" 30  0.10  1.00", "  2  0.10  1.00");
  replace("   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0",
          "   0   0   1   0   0   0   0   0   0   3  12   2   0   0   0   1   0");
  const std::string phase_line = "   0   0   0 0.0 0.0 1.0   2   0   0   0   0       967.360   0   7   0";
  auto lines_of = [&](const std::string& code) {
    std::vector<std::string> kept;
    for (const std::string& l : korv::test::split_lines(korv::test::read_file((dir.path / (code + ".sav")).string())))
      if (!l.empty()) kept.push_back(l);
    return kept;
  };
  korv::test::write_file((dir.path / "free.pcr").string(), pcr);
  ASSERT_EQ(run_pv2k(dir.path, "free LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::vector<std::string> free = lines_of("free");
  ASSERT_GT(free.size(), 100u);
  EXPECT_EQ(free.back(), "-100");
  int h = 0, k = 0, l = 0, mult = 0;
  EXPECT_EQ(std::sscanf(free[2].c_str(), "%4d%4d%4d%4d", &h, &k, &l, &mult), 4) << free[2];
  // the same phase with constant scale, its intensities from the phase file
  fs::copy_file(dir.path / "free1.hkl", dir.path / "fixed1.hkl");
  replace(phase_line, "   0   0   0 0.0 0.0 1.0   3   2   0   0   0       967.360   0   7   0");
  korv::test::write_file((dir.path / "fixed.pcr").string(), pcr);
  ASSERT_EQ(run_pv2k(dir.path, "fixed LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::vector<std::string> fixed = lines_of("fixed");
  ASSERT_EQ(fixed.size(), 3u);
  EXPECT_EQ(fixed[0], free[0]);
  EXPECT_EQ(fixed[2], "-100");
}

// Free profile matching writes its phase's reflection list (CODE1.hkl) and
// a control file that reads it back (Irf 2); the next run reads the list
// and at its end writes it anew under the same name.
TEST(Pv2kResults, AProfileMatchingRunAgainRewritesItsReflectionList) {
  const korv::test::Scratch_Dir dir("pv2k_match_again");
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  fs::copy_file(ex / "LaMnO3_50k.gsas", dir.path / "LaMnO3_50k.gsas");
  std::string pcr = korv::test::read_file((ex / "lamno3_match.pcr").string());
  const size_t at = pcr.find(" 30  0.10  1.00");
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, 15, "  2  0.10  1.00");
  korv::test::write_file((dir.path / "again.pcr").string(), pcr);
  const std::string hkl = (dir.path / "again1.hkl").string();
  ASSERT_EQ(run_pv2k(dir.path, "again LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  EXPECT_NE(korv::test::read_file((dir.path / "again.pcr").string()).find("   2   2   0   0   0        967.360"),
            std::string::npos)
      << "the control file written reads the list back (Jbt 2, Irf 2)";
  std::vector<std::string> list = korv::test::read_lines(hkl);
  ASSERT_GT(list.size(), 10u);
  const std::string title = list[0];
  ASSERT_EQ(title.rfind(" Pattern#  1 Phase No.:   1 LaMnO3 Pnma", 0), 0u) << title;
  list[0] = " Pattern#  1 Phase No.:   1 an older list";  // line 1 is a title only
  korv::test::write_lines(hkl, list);
  ASSERT_EQ(run_pv2k(dir.path, "again LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::vector<std::string> again = korv::test::read_lines(hkl);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].rfind(" Pattern#  1 Phase No.:   1 LaMnO3 Pnma", 0), 0u) << again[0];
  EXPECT_GT(again.size(), 10u);
}

TEST(Pv2kResults, CifFilesCarryTheRunsAgreementFactors) {
  const korv::test::Scratch_Dir dir("pv2k_results_cif");
  ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, -1));
  ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  // The run's factors as the console gives them at the end.
  const std::string screen = korv::test::read_file((dir.path / "screen.txt").string());
  std::smatch m;
  const std::regex r_line(R"( => R-Factors: +([0-9.]+) +([0-9.]+) +Chi2: +([0-9.]+))");
  const std::regex e_line(R"( => Expected : +([0-9.]+))");
  std::string::const_iterator from = screen.begin();
  double rp = 0, rwp = 0, chi2 = 0, rexp = 0;
  for (std::smatch s; std::regex_search(from, screen.end(), s, r_line); from = s.suffix().first) {
    rp = std::stod(s[1]), rwp = std::stod(s[2]), chi2 = std::stod(s[3]);
  }
  from = screen.begin();
  for (std::smatch s; std::regex_search(from, screen.end(), s, e_line); from = s.suffix().first) rexp = std::stod(s[1]);
  ASSERT_GT(rp, 0.0) << screen;
  ASSERT_GT(rexp, 0.0) << screen;
  // Rp from the observed and calculated counts of the profile file.
  EXPECT_NEAR(rp_from_prf((dir.path / "lamno3.prf").string()), rp, 0.02);

  const std::vector<std::string> items = {"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor",
                                          "_pd_proc_ls_prof_wR_expected", "_pd_proc_ls_prof_chi2"};
  for (const char* file : {"lamno3.cif", "LaMnO3_50k_prof.cif"}) {
    SCOPED_TRACE(file);
    const std::string path = (dir.path / file).string();
    ASSERT_TRUE(fs::exists(path));
    std::vector<double> v;
    for (const std::string& i : items) v.push_back(cif_number(path, i));
    // The listing rounds to 0.01; the CIF has four decimals.
    EXPECT_NEAR(v[0], rp, 0.006);
    EXPECT_NEAR(v[1], rwp, 0.006);
    EXPECT_NEAR(v[2], rexp, 0.006);
    EXPECT_NEAR(v[3], chi2, 0.006);
    // chi2 = (Rwp / Rexp)^2.
    EXPECT_NEAR(v[3], (v[1] / v[2]) * (v[1] / v[2]), 0.001 * v[3]);
    const std::vector<double> g = gemmi_numbers(path, items);
    for (size_t k = 0; k < g.size() && k < v.size(); ++k) EXPECT_NEAR(g[k], v[k], 1e-4) << items[k];
  }
}

// Two data files in a series: one console line each, with the chi-square of
// that run (the one of its last "R-Factors" line in the log).
// The profile file of the example lists only the reflections inside the
// measured range (3 to 167.75 degrees): each at the 2theta of Bragg's law
// for its cell (a = 5.7329, b = 7.6742, c = 5.5357 A of the run, lambda =
// 1.5403 A), and none that no angle reaches, such as (0 10 0) with
// lambda/2d = 1.0036.  The phases' counts are those of the lines.
// The profile file lists every reflection of the run's list, those past
// the last point (up to 180 degrees) too, and its counts are those of the
// pattern's phases.
TEST(Pv2kResults, ProfileFileListsEveryReflection) {
  const korv::test::Scratch_Dir dir("pv2k_prf_range");
  ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
  ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::vector<std::string> prf = korv::test::read_lines((dir.path / "lamno3.prf").string());
  ASSERT_GT(prf.size(), 10u);
  std::istringstream counts(prf[2]);
  int n1 = 0, n2 = 0, nex = 0;
  counts >> n1 >> n2;
  for (int k; counts >> k;) nex = k;
  size_t at = 3 + static_cast<size_t>(nex);
  ASSERT_NE(prf[at].find("Yobs"), std::string::npos) << prf[at];
  double first = 0, last = 0;
  int points = 0, reflections = 0, phase1 = 0, beyond = 0;
  const double a = 5.7329, b = 7.6742, c = 5.5357, lambda = 1.5403;
  for (size_t i = at + 1; i < prf.size(); ++i) {
    const std::string& l = prf[i];
    const double x = std::stod(l);
    const size_t open = l.find('(');
    if (open == std::string::npos) {
      if (points++ == 0) first = x;
      last = x;
      continue;
    }
    ++reflections;
    EXPECT_GE(x, first) << l;
    EXPECT_LE(x, 180.1) << l;  // 180 degrees plus the refined zero at most
    beyond += x > last ? 1 : 0;
    int h = 0, k = 0, m = 0;
    std::istringstream hkl(l.substr(open + 1));
    hkl >> h >> k >> m;
    // the tick's row: 0 for phase 1, below for phase 2
    std::istringstream f(l.substr(0, open));
    double pos = 0, tick = 1;
    f >> pos >> tick;
    if (tick != 0) continue;
    ++phase1;
    const double d = 1.0 / std::sqrt(h * h / (a * a) + k * k / (b * b) + m * m / (c * c));
    // one the wavelength (nearly) cannot reach with this cell lies at the
    // end, those it cannot reach held at 180 degrees (as (0 10 0))
    if (lambda / (2 * d) >= 1.0) {
      EXPECT_GT(x, 175.0) << l;
      continue;
    }
    EXPECT_NEAR(x, 2 * std::asin(lambda / (2 * d)) * 180.0 / M_PI, 0.1) << l;
  }
  EXPECT_EQ(points, 3296);
  EXPECT_NEAR(last, 167.75, 1e-3);
  EXPECT_GT(phase1, 100);
  EXPECT_EQ(reflections, n1 + n2);
  EXPECT_EQ(phase1, n1);
  EXPECT_GT(beyond, 0);  // the reflections between 167.75 and 180 degrees
}

TEST(Pv2kResults, SequentialRunsPrintEachRunsChi2) {
  const korv::test::Scratch_Dir dir("pv2k_results_seq");
  ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
  // Two copies of the example's data; the second run starts from the
  // control file the first one rewrote.
  fs::copy_file(dir.path / "LaMnO3_50k.gsas", dir.path / "lm1.gsas");
  fs::copy_file(dir.path / "LaMnO3_50k.gsas", dir.path / "lm2.gsas");
  ASSERT_EQ(run_pv2k(dir.path, "seq lamno3 lm.gsas 1 2 n n n n n n"), 0)
      << korv::test::read_file((dir.path / "screen.txt").string());
  const std::string screen = korv::test::read_file((dir.path / "screen.txt").string());
  const std::string log = korv::test::read_file((dir.path / "lamno3.log").string());
  std::vector<double> printed, logged;
  const std::regex p_line(R"(## Pravelin processing lm[12]\.gsas +: Chi2 = +([0-9.E+-]+))");
  std::string::const_iterator from = screen.begin();
  for (std::smatch s; std::regex_search(from, screen.end(), s, p_line); from = s.suffix().first)
    printed.push_back(std::stod(s[1]));
  // Each run's last R-Factors line comes before the next run's banner.
  const std::regex r_line(R"( => R-Factors: +[0-9.]+ +[0-9.]+ +Chi2: +([0-9.]+))");
  std::istringstream in(log);
  double last = -1;
  for (std::string line; std::getline(in, line);) {
    std::smatch s;
    if (std::regex_search(line, s, r_line)) last = std::stod(s[1]);
    if (line.find("Normal end, final calculations") != std::string::npos && last >= 0) {
      logged.push_back(last);
      last = -1;
    }
  }
  ASSERT_EQ(printed.size(), 2u) << screen;
  ASSERT_EQ(logged.size(), 2u) << log.substr(0, 2000);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_GT(printed[k], 0.5) << k;
    EXPECT_NEAR(printed[k], logged[k], 0.006) << k;
  }
}

// The magnetic CIF of the bundled example, whose magnetic phase (Jbt 1,
// no magnetic space group given) lists the operators of P n m a with their
// moment matrices: the simple magnetic CIF in P 1 of the cell, the four Mn
// of A-type LaMnO3 with the refined moment along a, read back by the
// library's magnetic CIF reader and by gemmi, and no structure drawing of
// the phase; the listing states a magnetization per cell (zero for this
// antiferromagnet) instead of finding no operators.
TEST(Pv2kResults, MagneticCifListsTheMomentsOfTheCellInP1) {
  const korv::test::Scratch_Dir dir("pv2k_results_mcif");
  ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
  ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::string screen = korv::test::read_file((dir.path / "screen.txt").string());
  EXPECT_EQ(screen.find("no magnetic operators"), std::string::npos) << screen;
  const std::string sum = korv::test::read_file((dir.path / "lamno3.sum").string());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(sum, m, std::regex(R"(Module of Magnetization per unit cell: +([0-9.-]+))"))) << sum;
  EXPECT_NEAR(std::stod(m[1]), 0.0, 0.01);

  const std::string mcif = (dir.path / "lamno32.mcif").string();
  EXPECT_FALSE(fs::exists(dir.path / "lamno32.vesta"));
  const double moment = pv2k_lamno3_mcif::refined_mn_moment(korv::test::read_file((dir.path / "lamno3.pcr").string()));
  EXPECT_NEAR(moment, 3.5, 0.3);  // about 3.5 Bohr magnetons along a
  ASSERT_NO_FATAL_FAILURE(pv2k_lamno3_mcif::expect_a_type_p1(mcif, moment, 1, 5.7327, 7.6738, 5.5354));

  // gemmi: the file parses, no group names, the one operator, four sites.
  if (std::system("/usr/bin/python3 -c 'import gemmi' > /dev/null 2>&1") != 0) GTEST_SKIP() << "gemmi not present";
  const std::string out = (dir.path / "mcif.gemmi").string();
  const std::string cmd =
      "/usr/bin/python3 -c \"import gemmi, sys; d = gemmi.cif.read_file(sys.argv[1]); b = d[len(d) - 1]; "
      "print(b.find_value('_space_group.magn_number_BNS'), list(b.find_values('_space_group_symop_magn_operation.xyz')), "
      "len(b.find_values('_atom_site_moment.label')))\" " +
      shell_quoted(mcif) + " > " + shell_quoted(out) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << korv::test::read_file(out);
  EXPECT_EQ(korv::test::read_file(out), "? ['x,y,z,+1'] 4\n");
}

// The control file is written back before the final R-factors: it records
// the Bragg R of each phase from the last cycle.  Computed every cycle
// (Opt 0), these are the values the listing ends with at convergence (the
// nuclear phase's Bragg R-factor, the magnetic phase's magnetic R-factor);
// left out of the cycles (Opt 1, as the example), they are 0.
TEST(Pv2kResults, ControlFileRecordsTheRunsBraggR) {
  for (const int opt : {1, 0}) {
    SCOPED_TRACE(opt);
    const korv::test::Scratch_Dir dir("pv2k_results_rbragg");
    ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
    std::vector<std::string> lines = korv::test::read_lines((dir.path / "lamno3.pcr").string());
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind("!Job Npr", 0) == 0) {
        ASSERT_EQ(lines[i + 1].substr(lines[i + 1].size() - 8), "   1   1");
        lines[i + 1].replace(lines[i + 1].size() - 8, 4, "   " + std::to_string(opt));
      }
    korv::test::write_lines((dir.path / "lamno3.pcr").string(), lines);
    ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::string out = korv::test::read_file((dir.path / "lamno3.out").string());
    auto last = [&](const std::regex& r) {
      double v = -1.0;
      for (std::sregex_iterator it(out.begin(), out.end(), r), end; it != end; ++it) v = std::stod((*it)[1]);
      return v;
    };
    const double listed[2] = {last(std::regex(R"(\n => Bragg R-factor: +([0-9.]+))")),
                              last(std::regex(R"(\n => Magnetic R-factor: +([0-9.]+))"))};
    const std::string pcr = korv::test::read_file((dir.path / "lamno3.pcr").string());
    for (int ph = 1; ph <= 2; ++ph) {
      std::smatch m;
      const std::regex rec("Data for PHASE number: +" + std::to_string(ph) +
                           R"( +==> Current R_Bragg for Pattern# +1: +([0-9.]+))");
      ASSERT_TRUE(std::regex_search(pcr, m, rec)) << pcr.substr(0, 4000);
      ASSERT_GT(listed[ph - 1], 1.0) << ph;  // 2.8 and 8.5 on this pattern
      EXPECT_NEAR(std::stod(m[1]), opt == 0 ? listed[ph - 1] : 0.0, 0.0051) << ph;
    }
  }
}

// The global chi2 of every cycle a run printed (its screen), in order.
std::vector<double> cycle_chi2(const std::string& screen) {
  std::vector<double> v;
  const std::regex r(R"(Global user-weigthed Chi2 \(Bragg contrib\.\): +([0-9.E+-]+))");
  for (std::sregex_iterator it(screen.begin(), screen.end(), r), end; it != end; ++it) v.push_back(std::stod((*it)[1]));
  return v;
}

// A refinement ends at a point that does not move when the control file it
// wrote is run again: the bundled job started from the example's cell, from
// cells 0.005 A below and above it on every axis and from cells 0.01 A off
// with the axes moved apart (a and c down, b up, and the reverse) writes a
// file whose run starts and ends at one chi2 (to 1e-3, the digits printed),
// and these re-runs, whose reflection lists are generated from the refined
// widths and cells, all end at one chi2.  (The first runs need not: each
// generates its list once, from its own starting widths and cell, out to
// the range widened by the width at a quarter of its end, and the tails of
// the high-angle peaks beyond that end are not in it.)
TEST(Pv2kResults, ARefinedFileRunAgainStaysWhereItStarts) {
  const char* cells[] = {"   5.740000   7.665000   5.545000", "   5.735000   7.660000   5.540000",
                         "   5.745000   7.670000   5.550000", "   5.730000   7.675000   5.535000",
                         "   5.745000   7.655000   5.550000"};
  constexpr double printed = 1.0e-3 + 1.0e-9;  // one unit of the fourth digit printed
  std::vector<double> ends;
  for (const char* cell : cells) {
    SCOPED_TRACE(cell);
    const korv::test::Scratch_Dir dir("pv2k_results_start");
    ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
    const std::string file = (dir.path / "lamno3.pcr").string();
    std::string pcr = korv::test::read_file(file);
    const auto at = pcr.find(cells[0]);
    ASSERT_NE(at, std::string::npos);
    for (auto k = at; k != std::string::npos; k = pcr.find(cells[0], k + 1)) pcr.replace(k, std::strlen(cell), cell);
    korv::test::write_file(file, pcr);
    ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::vector<double> first = cycle_chi2(korv::test::read_file((dir.path / "screen.txt").string()));
    ASSERT_GE(first.size(), 2u);
    EXPECT_LT(first.back(), first.front());
    // the file it wrote, run again
    ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::vector<double> again = cycle_chi2(korv::test::read_file((dir.path / "screen.txt").string()));
    ASSERT_GE(again.size(), 1u);
    EXPECT_NEAR(again.back(), again.front(), printed);
    ends.push_back(again.back());
  }
  ASSERT_EQ(ends.size(), 5u);
  EXPECT_GT(ends[0], 1.0);
  for (size_t k = 1; k < ends.size(); ++k) EXPECT_NEAR(ends[k], ends[0], printed) << cells[k];
}

// The end of the cycles computes no pattern of its own: each cycle computes
// one (its "Calculation of Yi" line), and the chi-square the control file
// records is that of the last cycle's pattern, the one its results list
// (at convergence listed again with zero shifts), whether the cycles
// converged or stopped at their limit.
TEST(Pv2kResults, TheCyclesEndOnTheLastCyclesPattern) {
  struct Case {
    const char* what;
    const char* ncy;
    bool converges;
  };
  const Case cases[] = {{"converged", " 30", true}, {"cycle limit", "  2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("pv2k_results_end");
    ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
    const std::string file = (dir.path / "lamno3.pcr").string();
    std::string pcr = korv::test::read_file(file);
    const auto at = pcr.find("\n 30  0.10  1.00");
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at + 1, 3, c.ncy);
    korv::test::write_file(file, pcr);
    ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const std::string screen = korv::test::read_file((dir.path / "screen.txt").string());
    size_t cycles = 0, passes = 0;
    for (size_t k = 0; (k = screen.find("===================>>> CYCLE:", k)) != std::string::npos; ++k) ++cycles;
    for (size_t k = 0; (k = screen.find("Calculation of Yi for all points", k)) != std::string::npos; ++k) ++passes;
    EXPECT_EQ(passes, cycles) << screen;
    EXPECT_EQ(screen.find("Convergence reached") != std::string::npos, c.converges);
    if (!c.converges) {
      EXPECT_EQ(cycles, 2u);
    }
    const std::vector<double> chi2 = cycle_chi2(screen);
    ASSERT_GE(chi2.size(), cycles);
    // (with convergence the final listing repeats the last cycle's figure)
    if (c.converges) {
      EXPECT_EQ(chi2.back(), chi2[chi2.size() - 2]);
    }
    std::smatch m;
    const std::string written = korv::test::read_file(file);
    ASSERT_TRUE(std::regex_search(written, m, std::regex(R"(! Current global Chi2 \(Bragg contrib\.\) = +([0-9.E+-]+))")));
    EXPECT_NEAR(std::stod(m[1]), chi2.back(), 0.0005 + 1e-3 * chi2.back());
  }
}

// Fractional coordinates of the hexagonal cell (a, c; gamma 120) to
// Cartesian ones: (a x - a y / 2, a y sqrt(3) / 2, c z).
std::vector<double> hexagonal_cartesian(const std::vector<double>& f, double a, double c) {
  return {a * f[0] - 0.5 * a * f[1], 0.5 * std::sqrt(3.0) * a * f[1], c * f[2]};
}

// x, y, z of the atom lines of a fluorapatite control file, and its cell.
struct Fap_Geometry {
  std::map<std::string, std::vector<double>> atoms;
  double a = 0, c = 0;
  double distance(const std::string& p, const std::string& q) const {
    const auto u = hexagonal_cartesian(atoms.at(p), a, c), v = hexagonal_cartesian(atoms.at(q), a, c);
    return std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) + (u[2] - v[2]) * (u[2] - v[2]));
  }
  // the angle p-vertex-q in degrees
  double angle(const std::string& p, const std::string& vertex, const std::string& q) const {
    const auto u = hexagonal_cartesian(atoms.at(p), a, c), o = hexagonal_cartesian(atoms.at(vertex), a, c),
               v = hexagonal_cartesian(atoms.at(q), a, c);
    double uv = 0, uu = 0, vv = 0;
    for (int i = 0; i < 3; ++i) {
      uv += (u[i] - o[i]) * (v[i] - o[i]);
      uu += (u[i] - o[i]) * (u[i] - o[i]);
      vv += (v[i] - o[i]) * (v[i] - o[i]);
    }
    return std::acos(uv / std::sqrt(uu * vv)) * 180.0 / 3.14159265358979323846;
  }
};

Fap_Geometry fap_geometry(const std::string& pcr) {
  Fap_Geometry g;
  const std::vector<std::string> lines = korv::test::split_lines(pcr);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    std::string label, type;
    double x, y, z;
    if (lines[i].find("#Cell Info") != std::string::npos) {
      std::istringstream cell(lines[i + 1]);
      double b;
      cell >> g.a >> b >> g.c;
    } else if (in >> label >> type >> x >> y >> z && (label == "P3" || label == "O5" || label == "O6") &&
               type == label.substr(0, 1)) {
      g.atoms[label] = {x, y, z};
    }
  }
  return g;
}

// The values after each text of a listing, in order.
std::vector<double> listed_after(const std::string& text, const std::string& key) {
  std::vector<double> v;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    v.push_back(std::stod(text.substr(at + key.size(), 12)));
  return v;
}

// A soft restraint pulls what it restrains towards its target, and the
// restrained sum of squares falls from the first cycle to the last: the
// P3-O5 bond (1.552 A at the start) restrained to 1.45(0.002) A, the
// O5-P3-O6 angle (110.5 degrees) to 105.0(0.2), with the coordinates of the
// three atoms refined (the step of the restraint was reversed and scaled by
// 10 q - 1, q the parameter's number, and pushed the atoms away).
TEST(Pv2kResults, RestraintsPullTowardsTheirTargets) {
  struct Case {
    const char* what;
    const char* counts;  // Dis and Ang of the phase line
    std::string line;    // the restraint
    double target;
    std::function<double(const Fap_Geometry&)> restrained;
    std::string rms;  // the listing's root-mean-square deviation
  };
  const std::vector<Case> cases = {
      {"distance", "   7   1   0", "P3     O5       1    0.00000    0.00000    0.00000    1.45000    0.00200", 1.45,
       [](const Fap_Geometry& g) { return g.distance("P3", "O5"); }, "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  1}="},
      {"angle", "   7   0   1",
       "O5   P3   O6     1   1 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 105.00 0.20", 105.0,
       [](const Fap_Geometry& g) { return g.angle("O5", "P3", "O6"); }, "   Rms=Sqrt{Sum[Angobs-Angcal]**2/  1}="},
  };
  const std::string fixture = std::string(KORV_TEST_DATA_DIR) + "/fap_first.pcr";
  std::string pcr0 = korv::test::read_file(fixture);
  auto replace = [](std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  const std::string no_codes = "                  0.00     0.00     0.00     0.00      0.00";
  int next = 11;  // x and y of the three atoms: parameters 11 to 16
  for (const char* atom : {"\nP3 ", "\nO5 ", "\nO6 "}) {
    const auto line = pcr0.find(atom);
    ASSERT_NE(line, std::string::npos) << atom;
    const auto codes = pcr0.find(no_codes, line);
    ASSERT_NE(codes, std::string::npos);
    const std::string x = std::to_string(next++) + "1.00", y = std::to_string(next++) + "1.00";
    pcr0.replace(codes, no_codes.size(), std::string(22 - x.size(), ' ') + x + std::string(9 - y.size(), ' ') + y +
                                             "     0.00     0.00      0.00");
  }
  ASSERT_NO_FATAL_FAILURE(replace(pcr0, "      10    !Number of refined parameters", "      16    !Number of refined parameters"));
  ASSERT_NO_FATAL_FAILURE(replace(pcr0, "\n 30  0.10", "\n 25  0.10"));
  // Sho 0: every cycle listed
  ASSERT_NO_FATAL_FAILURE(replace(pcr0, "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0",
                                  "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   0   0"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pcr = pcr0;
    ASSERT_NO_FATAL_FAILURE(replace(pcr, "\n   7   0   0 0.0", "\n" + std::string(c.counts) + " 0.0"));
    pcr += "! Soft constraints\n" + c.line + "\n";
    const double start = c.restrained(fap_geometry(pcr));
    ASSERT_GT(std::fabs(start - c.target), 0.01 * std::fabs(c.target));  // far from the target
    const korv::test::Scratch_Dir dir("pv2k_results_restraints");
    korv::test::write_file((dir.path / "job.pcr").string(), pcr);
    korv::test::write_file((dir.path / "job.dat").string(),
                           korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/fap.xra"));
    ASSERT_EQ(run_pv2k(dir.path, "job job.dat"), 0) << korv::test::read_file((dir.path / "screen.txt").string());
    const double end = c.restrained(fap_geometry(korv::test::read_file((dir.path / "job.pcr").string())));
    EXPECT_LT(std::fabs(end - c.target), 0.5 * std::fabs(start - c.target)) << start << " -> " << end;
    const std::vector<double> rms = listed_after(korv::test::read_file((dir.path / "job.out").string()), c.rms);
    // the first cycle's deviation is the start's, the last cycle's the end's
    ASSERT_GE(rms.size(), 2u);
    EXPECT_NEAR(rms.front(), std::fabs(start - c.target), 1e-3 * std::fabs(c.target));
    EXPECT_NEAR(rms.back(), std::fabs(end - c.target), 1e-3 * std::fabs(c.target));
    EXPECT_LT(rms.back(), 0.5 * rms.front());
  }
}

// Mended: in a job of two phases the reflections are re-sorted by position
// after their structure factors are computed, and the magnetic structure
// factors written to CODE_phN.mstf stayed with the old order: (0 1 0) had
// M = 0 and its vector stood on a reflection of no intensity.  The example
// run for one cycle, the moment (3.0 along a) and Biso (0.3) of Mn fixed:
// the A-type cell of four Mn gives M = p <j0>(s) exp(-B s^2) 4 Rx for
// (0 1 0) and (1 1 1), p = 0.269542 (units of 1e-12 cm), <j0> of Mn3+ with
// the International Tables' coefficients, and M = 0 for (1 0 0), (0 0 1),
// (1 1 0) and (0 1 1).  The squared perpendicular part is the F2(calc) of
// the phase's reflection file, line by line.
TEST(Pv2kResults, MagneticStructureFactorFileFollowsItsReflections) {
  const korv::test::Scratch_Dir dir("pv2k_results_mstf");
  ASSERT_NO_FATAL_FAILURE(copy_lamno3_example(dir.path, 0));
  std::vector<std::string> pcr = korv::test::read_lines((dir.path / "lamno3.pcr").string());
  bool ncy = false, codes = false;
  for (size_t i = 0; i + 1 < pcr.size(); ++i) {
    if (pcr[i].rfind("!NCY", 0) == 0) {
      pcr[i + 1] = "  1" + pcr[i + 1].substr(3);
      ncy = true;
    }
    if (pcr[i].rfind("Mn     MMN3", 0) == 0) {
      for (const char* c : {"111.00", "271.00"}) {
        const size_t at = pcr[i + 1].find(c);
        ASSERT_NE(at, std::string::npos) << pcr[i + 1];
        pcr[i + 1].replace(at, 6, "  0.00");
      }
      codes = true;
    }
  }
  ASSERT_TRUE(ncy && codes);
  korv::test::write_lines((dir.path / "lamno3.pcr").string(), pcr);
  ASSERT_EQ(run_pv2k(dir.path, "lamno3 LaMnO3_50k.gsas"), 0) << korv::test::read_file((dir.path / "screen.txt").string());

  struct Line {
    double M[6] = {}, Mp[6] = {}, d = 0;
  };
  std::map<std::string, Line> mstf;
  const std::vector<std::string> ml = korv::test::read_lines((dir.path / "lamno3_ph2.mstf").string());
  ASSERT_GT(ml.size(), 5u);
  for (size_t i = 5; i < ml.size(); ++i) {
    std::istringstream in(ml[i]);
    int h, k, l, n;
    double q[3];
    Line L;
    ASSERT_TRUE(in >> h >> k >> l >> n >> q[0] >> q[1] >> q[2]) << ml[i];
    for (double& v : L.M) in >> v;
    for (double& v : L.Mp) in >> v;
    ASSERT_TRUE(in >> L.d) << ml[i];
    mstf[std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l)] = L;
  }
  std::map<std::string, double> hkl;  // F2(calc) of each line
  const std::vector<std::string> hl = korv::test::read_lines((dir.path / "lamno32.hkl").string());
  size_t head = 0;
  while (head < hl.size() && hl[head].rfind("   h   k   k", 0) != 0) ++head;
  ASSERT_LT(head, hl.size());
  for (size_t i = head + 1; i < hl.size(); ++i) {
    std::istringstream in(hl[i]);
    int h, k, l, mult;
    double obs, calc;
    ASSERT_TRUE(in >> h >> k >> l >> mult >> obs >> calc) << hl[i];
    hkl[std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l)] = calc;
  }
  ASSERT_GT(hkl.size(), 20u);
  auto perp2 = [](const Line& L) {
    double s = 0;
    for (double v : L.Mp) s += v * v;
    return s;
  };
  auto j0 = [](double s2) {  // Mn3+
    return 0.4198 * std::exp(-14.2829 * s2) + 0.6054 * std::exp(-5.4689 * s2) + 0.9241 * std::exp(0.0088 * s2) - 0.9498;
  };
  ASSERT_TRUE(mstf.count("1 0 0"));
  const double a = mstf["1 0 0"].d;
  EXPECT_NEAR(a, 5.73, 0.02);
  struct Case {
    const char* hkl;
    bool moment;  // the four Mn add up
  } cases[] = {{"0 1 0", true}, {"1 1 1", true}, {"1 0 0", false}, {"0 0 1", false}, {"1 1 0", false}, {"0 1 1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hkl);
    ASSERT_TRUE(mstf.count(c.hkl));
    const Line& L = mstf[c.hkl];
    const double s2 = 0.25 / (L.d * L.d);
    const double m = c.moment ? 0.269542 * j0(s2) * std::exp(-0.3 * s2) * 4.0 * 3.0 : 0.0;
    EXPECT_NEAR(std::abs(L.M[0]), m, 1e-3 * m + 2e-5);
    for (int i : {1, 2, 3, 4, 5}) EXPECT_NEAR(L.M[i], 0.0, 2e-5);
    // Q . a / (|Q| a) = d h / a
    const double cos_a = L.d * (c.hkl[0] - '0') / a;
    EXPECT_NEAR(perp2(L), m * m * (1.0 - cos_a * cos_a), 2e-3 * m * m + 1e-4);
    if (c.moment) {
      ASSERT_TRUE(hkl.count(c.hkl));
      EXPECT_NEAR(hkl[c.hkl], perp2(L), 2e-3 * perp2(L) + 2e-3);
    } else {
      EXPECT_FALSE(hkl.count(c.hkl));
    }
  }
  // every line: the reflection file holds what the vectors give
  for (const auto& [key, L] : mstf) {
    SCOPED_TRACE(key);
    if (hkl.count(key)) {
      EXPECT_NEAR(hkl[key], perp2(L), 2e-3 * perp2(L) + 2e-3);
    } else {
      EXPECT_LT(perp2(L), 1.5e-3);
    }
  }
}

}  // namespace pv2k_results_test
