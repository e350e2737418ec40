// Runs of the program on small nickel jobs: a calculation against the known
// G(r) of fcc Ni, a fit to data made by a direct pair sum written here, the
// refined job read back, the numbered copies and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_text.h"
#include "pdf_program.h"
#include "pdf_sharpening.h"

namespace pdf_program_test {

namespace fs = std::filesystem;
constexpr double pi = 3.141592653589793;

fs::path Scratch(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("pdf_program_test_" + std::to_string(::getpid())) / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The program waits for Enter at its end: give it an answer.
int Run_Program(const std::vector<std::string>& args) {
  korv::io::open_unit_text(5, "\n\n\n");
  int s = pdf::Run_Pairdist(args);
  korv::io::close_unit(5);
  return s;
}

// G of fcc Ni by the direct sum over the atoms of a cell and their
// neighbours: unit-area Gaussians of sigma^2 = 2 B/(8 pi^2) for the pair,
// G = S/(N r) - 4 pi rho0 r with rho0 = 4/a^3 (Egami & Billinge 2012, ch. 3).
std::vector<double> Nickel_G(const std::vector<double>& r, double a, double B, double scale) {
  const double f[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  const double s2 = 2 * B / (8 * pi * pi), rmax = r.back() + 3, rho0 = 4 / (a * a * a);
  const int nb = int(rmax / a) + 2;
  std::vector<double> S(r.size(), 0.0);
  for (auto& xi : f)
    for (auto& xj : f)
      for (int i = -nb; i <= nb; ++i)
        for (int j = -nb; j <= nb; ++j)
          for (int k = -nb; k <= nb; ++k) {
            double d[3] = {i + xj[0] - xi[0], j + xj[1] - xi[1], k + xj[2] - xi[2]};
            double rij = a * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (rij < 0.1 || rij > rmax) continue;
            for (size_t p = 0; p < r.size(); ++p) {
              double x = r[p] - rij;
              S[p] += std::exp(-x * x / (2 * s2)) / std::sqrt(2 * pi * s2);
            }
          }
  std::vector<double> G(r.size());
  for (size_t p = 0; p < r.size(); ++p) G[p] = scale * (S[p] / 4 / r[p] - 4 * pi * rho0 * r[p]);
  return G;
}

std::vector<std::string> Nickel_Job(double a, const std::vector<std::string>& pattern_extra,
                                    const std::vector<std::string>& phase_extra = {}) {
  std::vector<std::string> l = {"PATTERN_1 1.0", "TITLE nickel"};
  l.insert(l.end(), pattern_extra.begin(), pattern_extra.end());
  l.push_back("PHASE_1 1.0");
  l.push_back("TITLE Ni fcc");
  std::ostringstream c;
  c.precision(6);
  c << std::fixed << "CELL " << a << " " << a << " " << a << " 90 90 90";
  l.push_back(c.str());
  l.push_back("SPGR F m -3 m");
  l.push_back("ATOM Ni1 Ni 0 0 0 0.45 1.0");
  l.insert(l.end(), phase_extra.begin(), phase_extra.end());
  return l;
}

// Columns of a written table (lines starting with a number).
std::vector<std::vector<double>> Table(const std::string& file) {
  std::vector<std::vector<double>> t;
  for (const std::string& line : korv::test::read_lines(file)) {
    std::istringstream in(line);
    std::vector<double> row;
    double v;
    while (in >> v) row.push_back(v);
    if (row.size() >= 2 && !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == ' '))
      t.push_back(row);
  }
  return t;
}

// CPU time units, at the rounding limits.
TEST(PdfProgram, CpuTimeUnits) {
  struct Case {
    float s;
    float factor;
    const char* unit;
  } cases[] = {{59.4f, 1.0f, " seconds"}, {59.5f, 1.0f / 60, " minutes"}, {3600.4f, 1.0f / 60, " minutes"},
               {3600.5f, 1.0f / 3600, " hours"}, {-5.0f, 1.0f, " seconds"}};
  for (const Case& c : cases) {
    float f = 0;
    std::string u;
    pdf::Format_CPU_Time(c.s, f, u);
    EXPECT_FLOAT_EQ(f, c.factor) << c.s;
    EXPECT_EQ(u, c.unit) << c.s;
  }
  auto k = pdf::Unpack_Pair_Keys({-1});
  EXPECT_EQ(k(1, 1), 1023);
  EXPECT_EQ(k(1, 2), 1023);
  EXPECT_EQ(k(1, 3), 1048575);
  EXPECT_EQ(k(1, 4), 16383);
  const pdf::Pair_Key_Fields all = pdf::Unpack_Pair_Key(-1);
  EXPECT_EQ(all.j, 1023);
  EXPECT_EQ(all.i, 1023);
  EXPECT_EQ(all.t, 1048575);
  EXPECT_EQ(all.d, 16383);
  // j + 2^10 i + 2^20 t + 2^40 d, with bits above 53 set that are not read.
  const std::int64_t key = 7 + (std::int64_t(12) << 10) + (std::int64_t(345678) << 20) + (std::int64_t(99) << 40) +
                           (std::int64_t(5) << 55);
  const pdf::Pair_Key_Fields f = pdf::Unpack_Pair_Key(key);
  EXPECT_EQ(f.j, 7);
  EXPECT_EQ(f.i, 12);
  EXPECT_EQ(f.t, 345678);
  EXPECT_EQ(f.d, 99);
}

// A calculation run ("calcp") of Ni: every file written; G = -4 pi rho0 r
// below the first peak, the first peak at a/sqrt2, and the G of the direct
// sum within 1e-4 of max |G|.  Two phases of Ni at half concentration each
// give the same G: every phase is summed, not the first alone.
TEST(PdfProgram, CalculationRunOfNickel) {
  const double a = 3.524;
  fs::path d = Scratch("calc");
  std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(a, {"PDF_RANGE 0.5 0.01 12.0"}));
  ASSERT_EQ(Run_Program({code + ".klf", "calcp"}), 0);
  for (const char* f : {"ni_pdf.out", "ni.prf", "ni_pairs.lst", "ni_cmp_gr.dat"})
    EXPECT_TRUE(fs::exists(d / f)) << f;
  EXPECT_FALSE(fs::exists(d / "ni_new.klf"));  // a calculation writes no refined job

  auto t = Table((d / "ni_cmp_gr.dat").string());
  ASSERT_EQ(t.size(), 1151u);
  std::vector<double> r;
  for (auto& row : t) r.push_back(row[0]);
  // A calculation has no data: the sigma column of both files is 0.
  ASSERT_EQ(t[0].size(), 3u);
  EXPECT_EQ(t[0][2], 0.0);
  EXPECT_EQ(t.back()[2], 0.0);
  auto prf = Table((d / "ni.prf").string());
  ASSERT_EQ(prf.size(), 1151u);
  EXPECT_EQ(prf[500][2], 0.0);
  std::vector<double> G = Nickel_G(r, a, 0.45, 1.0);
  double gmax = 0, worst = 0;
  size_t peak = 0;
  for (size_t k = 0; k < r.size(); ++k) {
    gmax = std::max(gmax, std::fabs(G[k]));
    worst = std::max(worst, std::fabs(t[k][1] - G[k]));
    if (r[k] < 3.0 && t[k][1] > t[peak][1]) peak = k;
  }
  EXPECT_LT(worst, 1e-4 * gmax);
  EXPECT_NEAR(r[peak], a / std::sqrt(2.0), 0.011);
  const double rho0 = 4 / (a * a * a);
  EXPECT_NEAR(t[100][1], -4 * pi * rho0 * r[100], 1e-4);  // r = 1.5

  std::vector<std::string> two = Nickel_Job(a, {"PDF_RANGE 0.5 0.01 12.0"});
  std::vector<std::string> second(two.end() - 5, two.end());
  second[0] = "PHASE_2 1.0";
  two.insert(two.end(), second.begin(), second.end());
  std::string code2 = (d / "ni2").string();
  korv::test::write_lines(code2 + ".klf", two);
  ASSERT_EQ(Run_Program({code2, "calcp"}), 0);
  auto t2 = Table((d / "ni2_cmp_gr.dat").string());
  ASSERT_EQ(t2.size(), t.size());
  for (size_t k = 0; k < t.size(); ++k) ASSERT_NEAR(t2[k][1], t[k][1], 1e-4 * gmax) << r[k];
}

// Nickel given by its displacement tensor, U_ij = B/(8 pi^2) on the diagonal
// (B = 8 pi^2 U), has the G(r) of the isotropic atom of B = 0.45: every
// image of the cell carries the same U, whatever the SUPCEL block.
TEST(PdfProgram, AnisotropicAtomGivesTheGOfItsIsotropicB) {
  const double a = 3.524, B = 0.45;
  fs::path d = Scratch("aniso");
  std::ostringstream u;
  u.precision(8);
  const double U = B / (8 * pi * pi);
  u << std::fixed << "U_IJ " << U << " " << U << " " << U << " 0 0 0";
  for (const char* supcel : {"SUPCEL 1 1 1 N", "SUPCEL 2 1 1 N"}) {
    SCOPED_TRACE(supcel);
    std::vector<std::string> job = Nickel_Job(a, {"PDF_RANGE 0.5 0.01 8.0"}, {u.str(), supcel});
    job[job.size() - 3] = "ATOM Ni1 Ni 0 0 0 2.0 1.0";  // the Biso is not the one used
    const std::string code = (d / "nian").string();
    korv::test::write_lines(code + ".klf", job);
    ASSERT_EQ(Run_Program({code, "calcp"}), 0);
    auto t = Table((d / "nian_cmp_gr.dat").string());
    ASSERT_EQ(t.size(), 751u);
    std::vector<double> r;
    for (auto& row : t) r.push_back(row[0]);
    std::vector<double> G = Nickel_G(r, a, B, 1.0);
    double gmax = 0, worst = 0;
    for (size_t k = 0; k < r.size(); ++k) {
      gmax = std::max(gmax, std::fabs(G[k]));
      worst = std::max(worst, std::fabs(t[k][1] - G[k]));
    }
    EXPECT_LT(worst, 1e-3 * gmax);
  }
}

// A calculation says on the screen the CPU time of the PDF and of the pairs'
// histogram (the calculation writes the pairs list): ten columns with two
// decimals, then the unit.
TEST(PdfProgram, CalculationTellsItsTimes) {
  fs::path d = Scratch("times");
  const std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {"PDF_RANGE 0.5 0.01 8.0"}));
  int status = -1;
  const std::string screen = korv::test::unit_output(korv::io::stdout_unit, [&] { status = Run_Program({code, "calc"}); });
  EXPECT_EQ(status, 0);
  for (const char* what : {"calculate PDF", "construct Pairs_PDF histogram"}) {
    const std::regex line(std::string("\n => CPU-time used to ") + what + ": [ 0-9]{7}\\.[0-9]{2} seconds\n");
    EXPECT_TRUE(std::regex_search(screen, line)) << what << "\n" << screen;
  }
}

// The pair weights are normalised by the mean power of the phase's formula,
// not of its atoms: rock-salt NiO given the formula Ni2O has, for X-rays,
// <b> = (2 x 28 + 8)/3 = 64/3, so Ni-Ni weighs 784/(64/3)^2 = 1.722656,
// Ni-O 224 x 9/4096 = 0.4921875 and O-O 64 x 9/4096 = 0.140625.
TEST(PdfProgram, PairWeightsUseTheFormulasMeanPower) {
  fs::path d = Scratch("ni2o");
  const std::string code = (d / "nio").string();
  korv::test::write_lines(code + ".klf", {"PATTERN_1 1.0", "TITLE nio", "RADIATION X", "PDF_RANGE 1.0 0.01 6.0",
                                          "PHASE_1 1.0", "TITLE NiO", "CELL 4.177 4.177 4.177 90 90 90",
                                          "SPGR F m -3 m", "CHEM_FORM Ni2O", "ATOM Ni1 Ni 0 0 0 0.4 1.0",
                                          "ATOM O1 O 0.5 0.5 0.5 0.5 1.0"});
  ASSERT_EQ(Run_Program({code, "calc"}), 0);
  const std::string pairs = korv::test::read_file(code + "_pairs.lst");
  struct Kind {
    const char* label;
    double b1, b2, weight;
  };
  for (const Kind& k : {Kind{"Ni1-Ni1", 28, 28, 1.722656}, Kind{"Ni1-O1", 28, 8, 0.4921875}, Kind{"O1-O1", 8, 8, 0.140625}}) {
    // the label's first eight characters, the numbers from column 11
    const size_t at = pairs.find("\n  " + korv::fixed_text(k.label, 8));
    ASSERT_NE(at, std::string::npos) << k.label << "\n" << pairs;
    std::istringstream line(pairs.substr(at + 11, 37));
    double b1 = 0, b2 = 0, w = 0;
    line >> b1 >> b2 >> w;
    EXPECT_EQ(b1, k.b1) << k.label;
    EXPECT_EQ(b2, k.b2) << k.label;
    EXPECT_NEAR(w, k.weight, 1.0e-6) << k.label;  // six decimals written
  }
}

// A refinement whose CIF cannot be written (a folder of that name): the
// listing names the failure, and the VESTA file and the refined job are
// written all the same.
TEST(PdfProgram, RefinedJobWrittenWhenItsCifIsNot) {
  fs::path d = Scratch("fit_no_cif");
  std::vector<double> r;
  for (int k = 0; k < 301; ++k) r.push_back(1.5 + 0.01 * k);
  std::vector<double> G = Nickel_G(r, 3.524, 0.45, 1.0);
  std::vector<std::string> data = {"# r G sigma"};
  for (size_t k = 0; k < r.size(); ++k) {
    std::ostringstream o;
    o.precision(8);
    o << r[k] << " " << G[k] << " " << 0.02;
    data.push_back(o.str());
  }
  korv::test::write_lines((d / "ni.dat").string(), data);
  const std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf",
                          Nickel_Job(3.50, {"PDFGETFILE " + (d / "ni.dat").string(), "PDFFORMAT columns",
                                            "PDF_RANGE 1.5 0.01 4.5", "SCALE_FACTOR 0.8", "gvary scalef cell"}));
  fs::create_directory(d / "ni.cif");
  ASSERT_EQ(Run_Program({code}), 0);
  EXPECT_TRUE(fs::exists(d / "ni.vesta"));
  EXPECT_TRUE(fs::exists(d / "ni_new.klf"));
  const std::string listing = korv::test::read_file((d / "ni_pdf.out").string());
  EXPECT_NE(listing.find(" => Error opening the CIF file "), std::string::npos)
      << listing.substr(listing.size() > 600 ? listing.size() - 600 : 0);
  EXPECT_NE(listing.find(" => Pairdist Finished! "), std::string::npos);
}

// A fit to noisy Ni data (fixed seed) from a = 3.50 A and scale 0.8: the
// refined job read back holds a = 3.524 A within 1e-4 and scale 1 within
// 1e-3; the CIF, profile and listing are written.
TEST(PdfProgram, RefinementRunOfNickel) {
  const double a = 3.524;
  fs::path d = Scratch("fit");
  std::vector<double> r;
  for (int k = 0; k < 851; ++k) r.push_back(1.5 + 0.01 * k);
  std::vector<double> G = Nickel_G(r, a, 0.45, 1.0);
  std::mt19937 rng(47);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<std::string> data = {"# r G sigma"};
  for (size_t k = 0; k < r.size(); ++k) {
    std::ostringstream o;
    o.precision(8);
    o << r[k] << " " << G[k] + noise(rng) << " " << 0.02;
    data.push_back(o.str());
  }
  korv::test::write_lines((d / "ni.dat").string(), data);
  std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf",
                          Nickel_Job(3.50, {"PDFGETFILE " + (d / "ni.dat").string(), "PDFFORMAT columns",
                                            "PDF_RANGE 1.5 0.01 10.0", "SCALE_FACTOR 0.8", "gvary scalef cell"}));
  ASSERT_EQ(Run_Program({code}), 0);
  for (const char* f : {"ni_pdf.out", "ni.prf", "ni.cif", "ni.vesta", "ni_new.klf"}) EXPECT_TRUE(fs::exists(d / f)) << f;

  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File(code + "_new", "KLF", job, out);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_NEAR(job.Phase_Cell(1).cell_len(1), a, 1e-4);
  EXPECT_NEAR(job.Phase_Cell(1).cell_len(3), a, 1e-4);
  EXPECT_NEAR(job.Job_Patterns(1).Scale, 1.0, 1e-3);
  EXPECT_GT(job.Phase_Cell(1).len_sigma(1), 0.0f);  // the refined a has its deviation
  // One pattern and one phase read their codes from every line: the GVARY
  // line is kept whole, so the refined job refines the same parameters.
  EXPECT_NE(korv::test::read_file(code + "_new.klf").find("gvary scalef cell"), std::string::npos);
  std::string listing = korv::test::read_file((d / "ni_pdf.out").string());
  EXPECT_NE(listing.find(" -> Current Value of Chi2:"), std::string::npos);
  // After it the pair peaks of the last calculation: the 1552 fcc lattice
  // vectors out to 10 A + the body diagonal a sqrt(3) (see
  // GaussiansCountedOverPatternsAndPhases).
  const size_t chi2_line = listing.find(" -> Current Value of Chi2:");
  const size_t gauss_line = listing.find("\n    Number of calculated Gaussians: ", chi2_line);
  ASSERT_NE(gauss_line, std::string::npos);
  EXPECT_EQ(listing.substr(gauss_line + 1, 46), "    Number of calculated Gaussians:       1552");
  EXPECT_NE(listing.find("Scalef_01"), std::string::npos);
  // A progress line for each improved evaluation, numbered from 1, its
  // chi-square never rising: " => Iteration: " I3, R-F as F8.3, "  Chi2=" G11.4.
  std::vector<std::pair<int, std::pair<double, double>>> progress;
  {
    std::istringstream in(listing);
    const std::string head = " => Iteration: ", rf = "  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|): ", c2 = "  Chi2=";
    for (std::string l; std::getline(in, l);) {
      if (l.rfind(head, 0) != 0) continue;
      ASSERT_EQ(l.size(), head.size() + 3 + rf.size() + 8 + c2.size() + 11) << l;
      ASSERT_EQ(l.substr(head.size() + 3, rf.size()), rf) << l;
      ASSERT_EQ(l.substr(head.size() + 3 + rf.size() + 8, c2.size()), c2) << l;
      progress.push_back({std::stoi(l.substr(head.size(), 3)),
                          {std::stod(l.substr(head.size() + 3 + rf.size(), 8)),
                           std::stod(l.substr(l.size() - 11))}});
    }
  }
  ASSERT_GE(progress.size(), 3u);
  for (size_t k = 0; k < progress.size(); ++k) {
    EXPECT_EQ(progress[k].first, int(k + 1));
    if (k > 0) {
      EXPECT_LE(progress[k].second.second, progress[k - 1].second.second);  // 4 digits written
    }
  }

  // The final chi-square against scipy's Levenberg-Marquardt on the same
  // data and the direct-sum model (a and scale free, from 3.50 and 0.8).
  if (std::system("/usr/bin/python3 -c 'import scipy.optimize, numpy' > /dev/null 2>&1") == 0) {
    std::ofstream(d / "lm.py") << R"(import numpy as np, sys
from scipy.optimize import least_squares
r, g, s = np.loadtxt(sys.argv[1], unpack=True, comments='#')
B = 0.45; s2 = 2 * B / (8 * np.pi ** 2)
f = np.array([[0, 0, 0], [0, .5, .5], [.5, 0, .5], [.5, .5, 0]])
n = np.arange(-6, 7)
T = np.array(np.meshgrid(n, n, n, indexing='ij')).reshape(3, -1).T
d = (T[None, None, :, :] + f[None, :, None, :] - f[:, None, None, :]).reshape(-1, 3)
u = np.sqrt((d ** 2).sum(1))
u = u[u > 1e-6]
def model(p):
    a, sc = p
    rij = a * u
    rij = rij[rij < r[-1] + 3]
    S = np.exp(-(r[:, None] - rij[None, :]) ** 2 / (2 * s2)).sum(1) / np.sqrt(2 * np.pi * s2)
    return sc * (S / 4 / r - 4 * np.pi * 4 / a ** 3 * r)
res = least_squares(lambda p: (model(p) - g) / s, [3.50, 0.8], method='lm')
chi2 = (res.fun ** 2).sum() / (len(r) - 2)
cov = np.linalg.inv(res.jac.T @ res.jac) * chi2
rf = 100 * np.abs(g - model(res.x)).sum() / np.abs(g).sum()
print('%.8g %.8g %.8g %.8g %.8g' % (chi2, res.x[0], res.x[1], np.sqrt(cov[0, 0]), rf))
)";
    std::string out_file = (d / "lm.out").string();
    using korv::test::shell_quoted;
    std::string cmd = "/usr/bin/python3 " + shell_quoted((d / "lm.py").string()) + " " +
                      shell_quoted((d / "ni.dat").string()) + " > " + shell_quoted(out_file);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::istringstream lm(korv::test::read_file(out_file));
    double chi2_lm = 0, a_lm = 0, s_lm = 0, sa_lm = 0, rf_lm = 0;
    lm >> chi2_lm >> a_lm >> s_lm >> sa_lm >> rf_lm;
    size_t at = listing.rfind(" -> Current Value of Chi2:");
    ASSERT_NE(at, std::string::npos);
    double chi2 = std::stod(listing.substr(at + 26, 12));
    EXPECT_NEAR(chi2, chi2_lm, 2e-3 * chi2_lm);
    EXPECT_NEAR(a_lm, a, 1e-4);
    EXPECT_NEAR(job.Phase_Cell(1).cell_len(1), a_lm, 2e-5);
    // The refined cell carries the fit's standard deviation of a (written
    // to one digit: 1e-6 A), sqrt(chi2 (J^T J)^-1) of scipy's fit.
    EXPECT_NEAR(job.Phase_Cell(1).len_sigma(1), sa_lm, 0.1 * sa_lm + 1e-6);
    // The last progress line is the fit's end point: its R-F and chi-square
    // are those of scipy's optimum.
    ASSERT_FALSE(progress.empty());
    EXPECT_NEAR(progress.back().second.first, rf_lm, 0.01 * rf_lm);
    EXPECT_NEAR(progress.back().second.second, chi2_lm, 2e-3 * chi2_lm);
  }

  // "newp": the numbered copies take the first free number.
  ASSERT_EQ(Run_Program({code, "newp"}), 0);
  EXPECT_TRUE(fs::exists(d / "ni000.klf"));
  ASSERT_EQ(Run_Program({code, "newp"}), 0);
  EXPECT_TRUE(fs::exists(d / "ni001.klf"));
}

// The refined job reads back as the job: ranges with a fine step, the
// radiation and MODIF lines in their pattern block, no line doubled in the
// fit block; with NO_WRITE_SIGMA no parenthesis anywhere.
TEST(PdfProgram, RefinedJobReadsBackEqual) {
  fs::path d = Scratch("write");
  std::string code = (d / "j").string();
  korv::test::write_lines(
      code + ".klf",
      Nickel_Job(3.524, {"RADIATION neutrons", "PDF_RANGE 0.5 0.005 30.0", "MODIF 0.9 11 0.5", "SCALE_FACTOR 0.91(2)",
                         "QMAX 26.0", "NO_WRITE_SIGMA", "# kept comment", "! dropped comment"},
                 {"DELTAS 0.7", "SPHSIZE 4 55.0", "DNS 8.9", "lsq_conditions", "tol 1e-6", "end"}));
  pdf::PDF_Job_Type j1, j2;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  ASSERT_TRUE(pdf::Read_PDF_Job_File(code, "KLF", j1, out).ok);
  std::string message;
  ASSERT_TRUE(pdf::Write_Refined_KLF(j1, code + "_new.klf", 12.5f, message)) << message;
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File(code + "_new", "KLF", j2, out);
  ASSERT_TRUE(st.ok) << st.message;
  const pdf::PDF_Pattern &p1 = j1.Job_Patterns(1), &p2 = j2.Job_Patterns(1);
  EXPECT_EQ(p2.npts, p1.npts);
  EXPECT_FLOAT_EQ(p2.step, 0.005f);
  EXPECT_EQ(p2.Jobtype, 1);
  EXPECT_TRUE(p2.Modified);
  EXPECT_FLOAT_EQ(p2.Modif(3), 0.5f);
  EXPECT_FLOAT_EQ(p2.Scale, p1.Scale);
  EXPECT_FLOAT_EQ(p2.Qmax, 26.0f);
  EXPECT_TRUE(j2.No_Write_Sigma);
  const pdf::PDF_Phase &f1 = j1.Job_Phases(1), &f2 = j2.Job_Phases(1);
  EXPECT_FLOAT_EQ(f2.Delta1, f1.Delta1);
  EXPECT_EQ(f2.sph_n, 4);
  EXPECT_FLOAT_EQ(f2.sph_d, 55.0f);
  EXPECT_FLOAT_EQ(f2.Dns, 8.9f);
  EXPECT_FLOAT_EQ(f2.num_dens, f1.num_dens);
  EXPECT_NEAR(j2.Phase_Atoms(1).atom(1).occ, j1.Phase_Atoms(1).atom(1).occ, 5e-6);  // written to 5 decimals
  EXPECT_NEAR(j2.Phase_Atoms(1).atom(1).biso, 0.45, 1e-5);
  EXPECT_NEAR(j2.Phase_Cell(1).cell_len(1), 3.524, 1e-5);

  std::string text = korv::test::read_file(code + "_new.klf");
  EXPECT_NE(text.find("\nQMAX   26.000000\n"), std::string::npos) << text;  // the keyword, then F12.6
  EXPECT_NE(text.find("! => Current Chi2:"), std::string::npos);
  EXPECT_NE(text.find("# kept comment"), std::string::npos);
  EXPECT_EQ(text.find("dropped comment"), std::string::npos);
  EXPECT_EQ(text.find("(2)"), std::string::npos);  // NO_WRITE_SIGMA
  // The conditions block is written once, in the fit block.
  size_t first = text.find("lsq_conditions");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("lsq_conditions", first + 1), std::string::npos);
  EXPECT_EQ(text.find("RADIATION"), text.rfind("RADIATION"));
}

// Stops: a wrong argument count, a wrong second word, a missing job file:
// each exits non-zero, with input ended or not.
TEST(PdfProgram, StopsExitNonZero) {
  fs::path d = Scratch("stops");
  std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {}));
  EXPECT_EQ(Run_Program({code, "calc", "more"}), 1);
  EXPECT_FALSE(fs::exists(d / "ni_pdf.out"));  // stopped before the listing is opened
  // A stop after the listing was opened leaves it with its banner, over an
  // older one: a wrong keyword, a job that does not read.
  const auto listing_after = [&](const std::vector<std::string>& args, const std::string& listing) {
    korv::test::write_lines((d / listing).string(), {"an older listing"});
    EXPECT_EQ(Run_Program(args), 1);
    return korv::test::read_file((d / listing).string());
  };
  std::vector<std::string> bad = Nickel_Job(3.524, {});
  for (std::string& line : bad)
    if (line.rfind("CELL", 0) == 0) line = "CELL 3.524 3.524";
  korv::test::write_lines((d / "bad.klf").string(), bad);
  for (const std::string& l :
       {listing_after({code, "xyz"}, "ni_pdf.out"), listing_after({(d / "bad").string()}, "bad_pdf.out")}) {
    EXPECT_NE(l.find("                      ------ PROGRAM: Pairdist  ------"), std::string::npos) << l;
    EXPECT_EQ(l.find("an older listing"), std::string::npos) << l;
  }
  EXPECT_EQ(Run_Program({(d / "absent").string()}), 1);
  korv::io::open_unit_text(5, "");
  EXPECT_EQ(pdf::Run_Pairdist({code, "xyz"}), 1);  // end of input at the Enter prompt
  korv::io::close_unit(5);
  EXPECT_EQ(Run_Program({}), 1);  // an empty answer to the prompt

  // Data with a zero standard deviation are refused.
  korv::test::write_lines((d / "z.dat").string(), {"1.5 0.1 0.02", "1.51 0.2 0.0", "1.52 0.3 0.02"});
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {"PDFGETFILE " + (d / "z.dat").string(), "PDFFORMAT free",
                                                           "PDF_RANGE 1.5 0.01 1.52", "gvary scalef"}));
  EXPECT_EQ(Run_Program({code}), 1);
  EXPECT_FALSE(fs::exists(d / "ni_new.klf"));
}

// A listing that cannot be opened ends the run at once with the listing's
// code named: neither a calculation nor a refinement writes anything.
TEST(PdfProgram, UnopenableListingEndsTheRunAtItsOpen) {
  fs::path d = Scratch("no listing");
  std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {"PDF_RANGE 0.5 0.01 5.0"}));
  fs::create_directory(d / "ni_pdf.out");  // a folder in the listing's place
  for (const std::vector<std::string>& args : {std::vector<std::string>{code, "calc"}, {code}}) {
    int status = 0;
    const std::string console = korv::test::unit_output(6, [&] { status = Run_Program(args); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(console.find(" => Error opening the file: " + code +
                           "! Check if the file is opened in another process!\n => Program terminated!"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("Reading"), std::string::npos) << console;  // the job is not read
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++files;
    EXPECT_EQ(files, 2u);  // ni.klf and the folder
  }
}

// The viewer file: defaults without commands; with BOX, CONN and POLY the
// box text as typed, one bond with its polyhedron flag, POLYS 1.
TEST(PdfProgram, VestaFile) {
  fs::path d = Scratch("vesta");
  std::string code = (d / "v").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {}));
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  ASSERT_TRUE(pdf::Read_PDF_Job_File(code, "KLF", job, out).ok);
  std::string message;
  ASSERT_TRUE(pdf::Write_PDF_VESTA_File(job, code, message)) << message;
  auto l = korv::test::read_lines(code + ".vesta");
  ASSERT_EQ(l.size(), 22u);  // 15 head lines, the SBOND end and 6 style lines
  EXPECT_EQ(l[0], "#VESTA_FORMAT_VERSION 3.1.9");
  EXPECT_EQ(l[5], "  Ni fcc");
  EXPECT_EQ(l[8], code + ".cif");
  EXPECT_EQ(l[12], "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  EXPECT_EQ(l[15], "  0 0 0 0");
  EXPECT_EQ(l.back(), "POLYS  0");

  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {}, {"LVS_CMD box -0.5 1.5 -0.5 1.5 -0.5 1.5",
                                                               "LVS_CMD CONN Fe O 0.0 2.3", "LVS_CMD poly Fe",
                                                               "LVS_CMD BOX 0 1 0 1 0 1"}));
  ASSERT_TRUE(pdf::Read_PDF_Job_File(code, "KLF", job, out).ok);
  ASSERT_TRUE(pdf::Write_PDF_VESTA_File(job, code, message)) << message;
  l = korv::test::read_lines(code + ".vesta");
  ASSERT_EQ(l.size(), 23u);
  EXPECT_EQ(l[12], " -0.5 1.5 -0.5 1.5 -0.5 1.5");
  EXPECT_EQ(l[15], "  1  Fe  O   0.0 2.3  0  1  1  0  1");
  EXPECT_EQ(l.back(), "POLYS  1");
}

// G of rock salt by the direct sum: 4 Na at the fcc points and 4 Cl
// displaced by (1/2, 1/2, 1/2); pair weights b_i b_j/<b>^2, widths
// sigma^2 = (B_i + B_j)/(8 pi^2), rho0 = 8/a^3.
std::vector<double> Rock_Salt_G(const std::vector<double>& r, double a, double bna, double bcl, double Bna,
                                double Bcl, double scale) {
  struct Site {
    double x[3];
    double b, B;
  };
  std::vector<Site> s;
  const double f[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (auto& p : f) {
    s.push_back({{p[0], p[1], p[2]}, bna, Bna});
    s.push_back({{p[0] + 0.5, p[1] + 0.5, p[2] + 0.5}, bcl, Bcl});
  }
  const double mean = (bna + bcl) / 2, rmax = r.back() + 3, rho0 = 8 / (a * a * a);
  const int nb = int(rmax / a) + 2;
  std::vector<double> S(r.size(), 0.0);
  for (auto& si : s)
    for (auto& sj : s) {
      const double w = si.b * sj.b / (mean * mean), s2 = (si.B + sj.B) / (8 * pi * pi);
      for (int i = -nb; i <= nb; ++i)
        for (int j = -nb; j <= nb; ++j)
          for (int k = -nb; k <= nb; ++k) {
            double d[3] = {i + sj.x[0] - si.x[0], j + sj.x[1] - si.x[1], k + sj.x[2] - si.x[2]};
            double rij = a * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (rij < 0.1 || rij > rmax) continue;
            for (size_t p = 0; p < r.size(); ++p) {
              double x = r[p] - rij;
              S[p] += w * std::exp(-x * x / (2 * s2)) / std::sqrt(2 * pi * s2);
            }
          }
    }
  std::vector<double> G(r.size());
  for (size_t p = 0; p < r.size(); ++p) G[p] = scale * (S[p] / 8 / r[p] - 4 * pi * rho0 * r[p]);
  return G;
}

void Write_Data(const std::string& file, const std::vector<double>& r, const std::vector<double>& G, double sigma,
                unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  std::vector<std::string> data;
  for (size_t k = 0; k < r.size(); ++k) {
    std::ostringstream o;
    o.precision(8);
    o << r[k] << " " << G[k] + noise(rng) << " " << sigma;
    data.push_back(o.str());
  }
  korv::test::write_lines(file, data);
}

// Rock salt measured with X-rays (Z of Na, Cl) and neutrons (3.63, 9.577 fm,
// Sears, Neutron News 3 (1992) 26), fitted together from a, both B and
// the scales 2 % off: a = 5.6402 A, B(Na) 0.6, B(Cl) 0.9 return.
TEST(PdfProgram, RockSaltXrayAndNeutronFit) {
  const double a = 5.6402, Bna = 0.6, Bcl = 0.9;
  fs::path d = Scratch("nacl");
  std::vector<double> r;
  for (int k = 0; k < 651; ++k) r.push_back(1.5 + 0.01 * k);
  Write_Data((d / "x.dat").string(), r, Rock_Salt_G(r, a, 11, 17, Bna, Bcl, 1.0), 0.01, 5);
  Write_Data((d / "n.dat").string(), r, Rock_Salt_G(r, a, 0.363, 0.9577, Bna, Bcl, 1.0), 0.01, 6);
  std::string code = (d / "nacl").string();
  korv::test::write_lines(code + ".klf",
                          {"PATTERN_1 1", "RADIATION X", "PDFGETFILE " + (d / "x.dat").string(), "PDFFORMAT free",
                           "PDF_RANGE 1.5 0.01 8.0", "SCALE_FACTOR 0.98", "gvary scalef",
                           "PATTERN_2 1", "RADIATION N", "PDFGETFILE " + (d / "n.dat").string(), "PDFFORMAT free",
                           "PDF_RANGE 1.5 0.01 8.0", "SCALE_FACTOR 1.02", "gvary scalef",
                           "PHASE_1 1", "TITLE rock salt", "CELL 5.5274 5.5274 5.5274 90 90 90", "SPGR F m -3 m",
                           "ATOM Na1 Na 0 0 0 0.612", "ATOM Cl1 Cl 0.5 0.5 0.5 0.882", "gvary cell",
                           "vary B_Na1 B_Cl1"});
  ASSERT_EQ(Run_Program({code}), 0);
  for (const char* f : {"nacl_NP01.prf", "nacl_NP02.prf", "nacl_new.klf"}) EXPECT_TRUE(fs::exists(d / f)) << f;
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File(code + "_new", "KLF", job, out);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_NEAR(job.Phase_Cell(1).cell_len(1), a, 5e-4);
  EXPECT_NEAR(job.Phase_Atoms(1).atom(1).biso, Bna, 0.02);
  EXPECT_NEAR(job.Phase_Atoms(1).atom(2).biso, Bcl, 0.02);
  EXPECT_NEAR(job.Job_Patterns(1).Scale, 1.0, 5e-3);
  EXPECT_NEAR(job.Job_Patterns(2).Scale, 1.0, 5e-3);

  // The final chi-square against scipy's Levenberg-Marquardt on the same two
  // data sets, each residual weight (Gobs - Gcalc)/sigma with the weights
  // 1/2 of the two patterns, from the same start.
  if (std::system("/usr/bin/python3 -c 'import scipy.optimize, numpy' > /dev/null 2>&1") == 0) {
    std::ofstream(d / "lm.py") << R"(import numpy as np, sys
from scipy.optimize import least_squares
rx, gx, sx = np.loadtxt(sys.argv[1], unpack=True)
rn, gn, sn = np.loadtxt(sys.argv[2], unpack=True)
keep = rx <= 8.0 + 1e-6
rx, gx, sx, rn, gn, sn = rx[keep], gx[keep], sx[keep], rn[keep], gn[keep], sn[keep]
f = np.array([[0, 0, 0], [0, .5, .5], [.5, 0, .5], [.5, .5, 0]])
sites = np.vstack([f, f + 0.5]); kind = np.array([0] * 4 + [1] * 4)
n = np.arange(-5, 6)
T = np.array(np.meshgrid(n, n, n, indexing='ij')).reshape(3, -1).T
D = T[None, None, :, :] + sites[None, :, None, :] - sites[:, None, None, :]
si = np.broadcast_to(kind[:, None, None], D.shape[:3]).ravel()
sj = np.broadcast_to(kind[None, :, None], D.shape[:3]).ravel()
u = np.sqrt((D ** 2).sum(-1)).ravel()
ok = u > 1e-6; u, si, sj = u[ok], si[ok], sj[ok]
def G(r, a, b, B):
    w = b[si] * b[sj] / b.mean() ** 2
    s2 = (B[si] + B[sj]) / (8 * np.pi ** 2)
    rij = a * u
    m = rij < r[-1] + 3
    x = r[:, None] - rij[None, m]
    S = (w[m] * np.exp(-x ** 2 / (2 * s2[m])) / np.sqrt(2 * np.pi * s2[m])).sum(1)
    return S / 8 / r - 4 * np.pi * 8 / a ** 3 * r
bx = np.array([11.0, 17.0]); bn = np.array([0.363, 0.9577])
def res(p):
    a, Bna, Bcl, c1, c2 = p
    B = np.array([Bna, Bcl])
    return np.concatenate([0.5 * (gx - c1 * G(rx, a, bx, B)) / sx,
                           0.5 * (gn - c2 * G(rn, a, bn, B)) / sn])
out = least_squares(res, [5.5274, 0.612, 0.882, 0.98, 1.02], method='lm')
print('%.8g %.8g' % ((out.fun ** 2).sum() / (len(out.fun) - 5), out.x[0]))
)";
    std::string out_file = (d / "lm.out").string();
    using korv::test::shell_quoted;
    std::string cmd = "/usr/bin/python3 " + shell_quoted((d / "lm.py").string()) + " " +
                      shell_quoted((d / "x.dat").string()) + " " + shell_quoted((d / "n.dat").string()) + " > " +
                      shell_quoted(out_file);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::istringstream lm(korv::test::read_file(out_file));
    double chi2_lm = 0, a_lm = 0;
    lm >> chi2_lm >> a_lm;
    std::string listing = korv::test::read_file(code + "_pdf.out");
    size_t at = listing.rfind(" -> Current Value of Chi2:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(listing.substr(at + 26, 12)), chi2_lm, 2e-3 * chi2_lm);
    EXPECT_NEAR(job.Phase_Cell(1).cell_len(1), a_lm, 5e-5);
  }
}

// Two phases, nickel and rock salt, in the fractions 0.3 and 0.7, both
// started at 0.5: the fit returns the fractions.
TEST(PdfProgram, TwoPhaseFractions) {
  fs::path d = Scratch("two");
  std::vector<double> r;
  for (int k = 0; k < 651; ++k) r.push_back(1.5 + 0.01 * k);
  std::vector<double> g1 = Nickel_G(r, 3.524, 0.45, 1.0), g2 = Rock_Salt_G(r, 5.6402, 11, 17, 0.6, 0.9, 1.0), G;
  for (size_t k = 0; k < r.size(); ++k) G.push_back(0.3 * g1[k] + 0.7 * g2[k]);
  Write_Data((d / "mix.dat").string(), r, G, 0.01, 7);
  std::string code = (d / "mix").string();
  korv::test::write_lines(code + ".klf",
                          {"PATTERN_1 1", "PDFGETFILE " + (d / "mix.dat").string(), "PDFFORMAT free",
                           "PDF_RANGE 1.5 0.01 8.0", "PHASE_1 0.5", "CELL 3.524 3.524 3.524 90 90 90",
                           "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45", "gvary xfract", "PHASE_2 0.5",
                           "CELL 5.6402 5.6402 5.6402 90 90 90", "SPGR F m -3 m", "ATOM Na1 Na 0 0 0 0.6",
                           "ATOM Cl1 Cl 0.5 0.5 0.5 0.9", "gvary xfract"});
  ASSERT_EQ(Run_Program({code}), 0);
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File(code + "_new", "KLF", job, out);
  ASSERT_TRUE(st.ok) << st.message;
  // Read back normalised: the fitted 0.3 and 0.7 add up to 1 already.
  EXPECT_NEAR(job.Job_Phases(1).Xfract, 0.3, 2e-3);
  EXPECT_NEAR(job.Job_Phases(2).Xfract, 0.7, 2e-3);
}

// The job of the lines, written as <name>.klf in a scratch directory, read
// and given its refinement codes and sharpened pairs.
void Read_Job_With_Codes(const std::vector<std::string>& lines, const std::string& name, pdf::PDF_Job_Type& job,
                         pdf::PDF_Codes_Type& codes) {
  fs::path d = Scratch(name);
  std::string code = (d / name).string();
  korv::test::write_lines(code + ".klf", lines);
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File(code, "KLF", job, out);
  ASSERT_TRUE(st.ok) << st.message;
  std::string message;
  ASSERT_TRUE(pdf::Set_PDF_Refinement_Codes(job, codes, 0, message, [](std::string_view) {}));
  ASSERT_TRUE(pdf::Set_Sharpening_Table(job, codes, code, false, message)) << message;
}

// The parameter list of a two-phase job: the sharpening lines of both
// phases come first, then the atom table of each phase, each after its own
// blank line.
TEST(PdfProgram, ParameterListGivesEverySharpeningBeforeTheAtomTables) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(
      {"PATTERN_1 1", "PDFGETFILE none.dat", "PDFFORMAT free", "PDF_RANGE 1.5 0.01 8.0", "PHASE_1 0.5",
       "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45", "PHASE_2 0.5",
       "CELL 5.6402 5.6402 5.6402 90 90 90", "SPGR F m -3 m", "ATOM Na1 Na 0 0 0 0.6", "ATOM Cl1 Cl 0.5 0.5 0.5 0.9"},
      "sharplist", job, codes));
  const std::string text =
      korv::test::unit_output(31, [&](int u) { pdf::Write_PDF_Parameter_List(job, codes, u); });
  const std::vector<std::string> lines = korv::test::split_lines(text, true);
  std::vector<size_t> sharp, phase;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(" => Model and type of Sharpening: ", 0) == 0) sharp.push_back(i);
    if (lines[i].rfind(" => PHASE #", 0) == 0) phase.push_back(i);
  }
  ASSERT_EQ(sharp.size(), 2u);
  ASSERT_EQ(phase.size(), 2u);
  EXPECT_LT(sharp[1], phase[0]);
  EXPECT_EQ(lines[phase[0]], " => PHASE #001");
  EXPECT_EQ(lines[phase[1]], " => PHASE #002");
  // blank, sharpening, blank of phase 2, then blank, PHASE #001.
  EXPECT_EQ(phase[0], sharp[1] + 3);
  EXPECT_EQ(lines[sharp[1] + 1], "");
  EXPECT_EQ(lines[sharp[1] + 2], "");
}

// Analytic columns of the job's Jacobian against central differences of
// the G that the update and the calculation give: every code of the job.
void Check_Jacobian(const std::vector<std::string>& lines, const std::string& name, double tol) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(lines, name, job, codes));
  const int n = codes.n_free;
  ASSERT_GT(n, 0);
  pdf::PDF_Pattern& p = job.Job_Patterns(1);
  pdf::Allocate_PDF_Pattern(p, p.npts);
  for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
  korv::Array1<float> x0(n, 0.0f);
  for (int c = 1; c <= n; ++c) x0(c) = korv::Param_Value(c);
  std::vector<pdf::PDF_Calculation_State> states;
  pdf::Update_Phases_From_Parameters(job, codes, x0);
  korv::Array2<float> D(p.npts, n, 0.0f);
  ASSERT_TRUE(pdf::Calculate_Job_PDF(job, &codes, 1, states, &D));
  for (int c = 1; c <= n; ++c) {
    // Five-point differences (error h^4): steps large against the rounding
    // of G in single precision.
    const double h = std::max(2e-4 * std::fabs(double(x0(c))), 1e-3);
    std::vector<double> g[4];
    const double at[4] = {2 * h, h, -h, -2 * h};
    for (int s = 0; s < 4; ++s) {
      korv::Array1<float> x = x0;
      x(c) = float(x0(c) + at[s]);
      pdf::Update_Phases_From_Parameters(job, codes, x);
      ASSERT_TRUE(pdf::Calculate_Job_PDF(job, nullptr, 1, states));
      for (int k = 1; k <= p.npts; ++k) g[s].push_back(p.Gcalc(k));
    }
    double big = 0, worst = 0;
    for (int k = 1; k <= p.npts; ++k) {
      const size_t q = size_t(k - 1);
      double num = (-g[0][q] + 8 * g[1][q] - 8 * g[2][q] + g[3][q]) / (12 * h);
      big = std::max(big, std::fabs(num));
      worst = std::max(worst, std::fabs(D(k, c) - num));
    }
    EXPECT_LT(worst, tol * big + 5e-4) << name << ": " << korv::Param_Name(c);
  }
  pdf::Update_Phases_From_Parameters(job, codes, x0);
}

// Every kind of parameter the program refines, through its codes: scale,
// damping, broadening, fraction, correlated motion, cell (the density that
// follows it included), size, B with a tie at multiplier 0.5, occupancy
// and positions of a monoclinic phase.
TEST(PdfProgram, JacobianOfTheJob) {
  Check_Jacobian({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "DAMP 0.03", "BROAD 0.02", "gvary scalef qdamp qbroad",
                  "PHASE_1 1", "CELL 5.6402 5.6402 5.6402 90 90 90", "SPGR F m -3 m", "ATOM Na1 Na 0 0 0 0.6",
                  "ATOM Cl1 Cl 0.5 0.5 0.5 0.9", "DELTAS 0.4 0.2", "SPHSIZE 3 40.0", "gvary xfract delta1 delta2 cell size",
                  "vary B_Na1", "equal B_Na1 B_Cl1 0.5"},
                 "nacl_jac", 1e-3);
  Check_Jacobian({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PHASE_1 1", "CELL 3.524 3.524 3.524 90 90 90",
                  "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45 0.0200", "gvary cell", "vary Occ_Ni1"},
                 "ni_jac", 1e-3);
  // Damping and broadening refined below zero: G follows their size.
  Check_Jacobian({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "DAMP -0.03", "BROAD -0.02", "gvary scalef qdamp qbroad",
                  "PHASE_1 1", "CELL 5.6402 5.6402 5.6402 90 90 90", "SPGR F m -3 m", "ATOM Na1 Na 0 0 0 0.6",
                  "ATOM Cl1 Cl 0.5 0.5 0.5 0.9"},
                 "nacl_negative_jac", 1e-3);
  Check_Jacobian({"PATTERN_1", "PDF_RANGE 1.2 0.01 6.0", "PHASE_1 1", "CELL 5.1 6.2 7.3 90 101.5 90",
                  "SPGR P 1 21 1", "ATOM Si1 Si 0.12 0.25 0.31 0.5", "ATOM O1 O 0.37 0.18 0.72 0.8",
                  "gvary cell", "vary X_Si1 Z_Si1 X_O1 Y_O1 Z_O1"},
                 "mono_jac", 1e-3);
  // Two phases: the last fraction is one minus the first, so the first's
  // column holds the difference of the two phases' G, the last's nothing.
  Check_Jacobian({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PHASE_1 0.4", "CELL 3.524 3.524 3.524 90 90 90",
                  "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45", "gvary xfract", "PHASE_2 0.6",
                  "CELL 5.6402 5.6402 5.6402 90 90 90", "SPGR F m -3 m", "ATOM Na1 Na 0 0 0 0.6",
                  "ATOM Cl1 Cl 0.5 0.5 0.5 0.9", "gvary xfract cell"},
                 "two_jac", 1e-3);
}

korv::NonAtomic_Parameter_Type& Entry(pdf::PDF_Codes_Type& codes, const std::string& name);

// The refined fractions of a two-phase job: the last is one minus the
// others whatever its code, with its standard deviation left as it was.
TEST(PdfProgram, TheLastFractionIsOneMinusTheOthers) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(
      {"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PHASE_1 0.4", "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m",
       "ATOM Ni1 Ni 0 0 0 0.45", "gvary xfract", "PHASE_2 0.6", "CELL 5.6402 5.6402 5.6402 90 90 90",
       "SPGR F m -3 m", "ATOM Na1 Na 0 0 0 0.6", "ATOM Cl1 Cl 0.5 0.5 0.5 0.9", "gvary xfract"},
      "last_fraction", job, codes));
  const int n = codes.n_free;
  ASSERT_EQ(n, 2);
  korv::Array1<float> x(n, 0.0f), sx(n, 0.01f);
  for (int c = 1; c <= n; ++c) x(c) = korv::Param_Value(c);
  const int first = Entry(codes, "xfract_01").code, second = Entry(codes, "xfract_02").code;
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  x(first) = 0.25f;
  x(second) = 0.9f;  // not taken: the last is 1 - 0.25
  job.Job_Phases(2).conc_std = 0.125f;
  pdf::Update_Phases_From_Parameters(job, codes, x, &sx);
  EXPECT_FLOAT_EQ(job.Job_Phases(1).Xfract, 0.25f);
  EXPECT_FLOAT_EQ(job.Job_Phases(1).conc_std, 0.01f);
  EXPECT_FLOAT_EQ(job.Job_Phases(2).Xfract, 0.75f);
  EXPECT_FLOAT_EQ(job.Job_Phases(2).conc_std, 0.125f);
}

// A negative refined damping or broadening reaches the pattern as its size
// (both enter squared); the parameter keeps its sign.
TEST(PdfProgram, NegativeDampingAndBroadeningReachThePatternAsTheirSize) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PHASE_1 1",
                                               "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m",
                                               "ATOM Ni1 Ni 0 0 0 0.45"},
                                              "damp_sign", job, codes));
  Entry(codes, "Qdamp_01").code = 1;
  Entry(codes, "Qdamp_01").multiplier = 1.0f;
  Entry(codes, "Qbroad_01").code = 2;
  Entry(codes, "Qbroad_01").multiplier = 1.0f;
  korv::Array1<float> x(2, 0.0f);
  x(1) = -0.04f;
  x(2) = -0.02f;
  pdf::Update_Phases_From_Parameters(job, codes, x);
  EXPECT_FLOAT_EQ(job.Job_Patterns(1).Qdamp, 0.04f);
  EXPECT_FLOAT_EQ(job.Job_Patterns(1).Qbroad, 0.02f);
  EXPECT_FLOAT_EQ(Entry(codes, "Qdamp_01").value, -0.04f);
  EXPECT_FLOAT_EQ(Entry(codes, "Qbroad_01").value, -0.02f);
}

// The entry of the phase's parameter list named name (Cell-a_01, ...).
korv::NonAtomic_Parameter_Type& Entry(pdf::PDF_Codes_Type& codes, const std::string& name) {
  auto& L = codes.PDF_NonAtomic_Parameters;
  for (int i = 1; i <= L.num_params; ++i)
    if (korv::trimmed(L.params(i).name) == name) return L.params(i);
  ADD_FAILURE() << "no entry " << name;
  return L.params(1);
}

const char* const Cell_Entries[6] = {"Cell-a_01", "Cell-b_01", "Cell-c_01",
                                     "Cell-alpha_01", "Cell-beta_01", "Cell-gamma_01"};

// V = abc sqrt(1 - cos^2 al - cos^2 be - cos^2 ga + 2 cos al cos be cos ga)
// (International Tables Vol. B, 1.1.3).
double Cell_Volume(const float c[6]) {
  const double d = pi / 180, ca = std::cos(c[3] * d), cb = std::cos(c[4] * d), cg = std::cos(c[5] * d);
  return double(c[0]) * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

// A nickel job with a refined cell (one code, a = b = c) whose observed
// G(r) is the model's own at a_obs, sigma 1: the fit's residual function
// is then called as the driver calls it.
struct Residual_Fixture {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  pdf::Fit_Context cx;
  int n = 0;
  void Set(const std::vector<std::string>& lines, const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(lines, name, job, codes));
    n = codes.n_free;
    for (int i = 1; i <= job.Num_Patterns; ++i) {
      pdf::PDF_Pattern& p = job.Job_Patterns(i);
      pdf::Allocate_PDF_Pattern(p, p.npts);
      for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
      for (int k = 1; k <= p.npts; ++k) p.Sigma(k) = 1.0f;
    }
    cx.job = &job;
    cx.codes = &codes;
  }
  // Gobs of every pattern = the model's G at x (the table left as it was).
  void Observe(const korv::Array1<float>& x) {
    std::vector<pdf::PDF_Calculation_State> states;
    pdf::Update_Phases_From_Parameters(job, codes, x);
    for (int i = 1; i <= job.Num_Patterns; ++i) {
      ASSERT_TRUE(pdf::Calculate_Job_PDF(job, nullptr, i, states));
      pdf::PDF_Pattern& p = job.Job_Patterns(i);
      p.Gobs = p.Gcalc;
      double s = 0;
      for (int k = 1; k <= p.npts; ++k) s += std::fabs(p.Gobs(k));
      p.SumAbs = float(s);
    }
  }
  int Rows() const {
    int m = 0;
    for (int i = 1; i <= job.Num_Patterns; ++i) m += job.Job_Patterns(i).npts;
    return m;
  }
  // One call; the screen lines it wrote.
  std::string Call(const korv::Array1<float>& x, korv::Array1<float>& fvec, korv::Array2<float>& fjac, int iflag) {
    return korv::test::unit_output(korv::io::stdout_unit,
                                   [&] { pdf::PDF_Fit_Residuals(cx, n, x, fvec, fjac, iflag); });
  }
};

korv::Array1<float> One(float v) { return korv::Array1<float>(1, v); }

// The driver's calls at the start and at trial points of a cell fit: an
// evaluation that does not lower the best reduced chi-square of the run
// puts the model and the parameter table back at the last accepted point
// (the fit's residuals stay those of the trial); an improvement moves
// them and leaves the shift in the table; the Jacobian, asked at any x,
// is that of the model's point and moves nothing.
TEST(PdfProgram, ResidualFunctionKeepsTheModelAtTheLastAcceptedPoint) {
  Residual_Fixture f;
  ASSERT_NO_FATAL_FAILURE(f.Set({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PHASE_1 1",
                                 "CELL 3.50 3.50 3.50 90 90 90", "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45",
                                 "gvary cell"},
                                "residual_state"));
  ASSERT_EQ(f.n, 1);
  ASSERT_NO_FATAL_FAILURE(f.Observe(One(3.53f)));
  pdf::Update_Phases_From_Parameters(f.job, f.codes, One(3.50f));
  korv::Param_Value(1) = 3.50f;
  korv::Param_Shift(1) = 0.0f;
  const int m = f.Rows();
  korv::Array1<float> fvec(m, 0.0f);
  korv::Array2<float> fjac(m, 1, 0.0f);
  struct Step {
    int iflag;
    float x;
    bool line;          // a progress line printed
    float cell, value;  // the model's a and the table's value after the call
    float shift;
  };
  const Step steps[] = {
      {1, 3.50f, true, 3.50f, 3.50f, 0.0f},    // start: the first evaluation improves
      {1, 3.50f, false, 3.50f, 3.50f, 0.0f},   // the same point again: equal, not lower
      {1, 3.60f, false, 3.50f, 3.50f, 0.0f},   // farther from 3.53: undone
      {1, 3.53f, true, 3.53f, 3.53f, 0.03f},   // the observed cell: accepted
      {2, 3.40f, false, 3.53f, 3.53f, 0.03f},  // Jacobian asked at another x
      {1, 3.45f, false, 3.53f, 3.53f, 0.0f},   // worse again: undone
  };
  int lines = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("iflag " + std::to_string(s.iflag) + " at a = " + std::to_string(s.x));
    const std::string screen = f.Call(One(s.x), fvec, fjac, s.iflag);
    EXPECT_EQ(screen.find("    Iteration: ") != std::string::npos, s.line) << screen;
    lines += s.line;
    EXPECT_FLOAT_EQ(f.job.Phase_Cell(1).cell_len(1), s.cell);
    EXPECT_FLOAT_EQ(f.job.Phase_Cell(1).cell_len(3), s.cell);
    EXPECT_FLOAT_EQ(f.job.Phase_Structure(1).Cell.cell_len(2), s.cell);
    EXPECT_FLOAT_EQ(korv::Param_Value(1), s.value);
    EXPECT_NEAR(korv::Param_Shift(1), s.shift, 1e-6);
    if (s.iflag == 2) {
      // dG/da at a = 3.53 by central differences of the model's G.
      korv::Array1<float> g[2];
      std::vector<pdf::PDF_Calculation_State> states;
      pdf::PDF_Job_Type copy = f.job;
      const float h = 1e-3f;
      for (int k = 0; k < 2; ++k) {
        pdf::Update_Phases_From_Parameters(copy, f.codes, One(3.53f + (k ? -h : h)));
        ASSERT_TRUE(pdf::Calculate_Job_PDF(copy, nullptr, 1, states));
        g[k] = copy.Job_Patterns(1).Gcalc;
      }
      double big = 0, worst = 0;
      for (int r = 1; r <= m; ++r) {
        const double d = -(double(g[0](r)) - g[1](r)) / (2 * h);  // residual Gobs - Gcalc
        big = std::max(big, std::fabs(d));
        worst = std::max(worst, std::fabs(fjac(r, 1) - d));
      }
      EXPECT_LT(worst, 2e-2 * big);
      EXPECT_EQ(f.codes.PDF_Conditions.spare_count_2, 1);
    }
  }
  EXPECT_EQ(f.codes.PDF_Conditions.spare_count_1, lines);
}

// An inactive pattern adds no rows (the rows past the active ones are
// zero) but its points count in the degrees of freedom of the reduced
// chi-square: sum of squares / (points of both patterns - parameters).
TEST(PdfProgram, ResidualFunctionCountsTheInactivePatternsPoints) {
  Residual_Fixture f;
  ASSERT_NO_FATAL_FAILURE(f.Set({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PATTERN_2", "PDF_RANGE 2.0 0.02 6.0",
                                 "PATT_NOACTIVE", "PHASE_1 1", "CELL 3.52 3.52 3.52 90 90 90", "SPGR F m -3 m",
                                 "ATOM Ni1 Ni 0 0 0 0.45", "gvary cell"},
                                "residual_inactive"));
  ASSERT_EQ(f.job.Num_Patterns, 2);
  ASSERT_FALSE(f.job.Pattern_Active(2));
  ASSERT_NO_FATAL_FAILURE(f.Observe(One(3.53f)));
  pdf::Update_Phases_From_Parameters(f.job, f.codes, One(3.52f));
  korv::Param_Value(1) = 3.52f;
  const int n1 = f.job.Job_Patterns(1).npts, n2 = f.job.Job_Patterns(2).npts;
  ASSERT_EQ(n1, 551);
  ASSERT_EQ(n2, 201);
  korv::Array1<float> fvec(n1 + n2, 7.0f);
  korv::Array2<float> fjac(n1 + n2, 1, 7.0f);
  const std::string screen = f.Call(One(3.52f), fvec, fjac, 1);
  double S = 0;
  for (int r = 1; r <= n1; ++r) S += double(fvec(r)) * fvec(r);
  ASSERT_GT(S, 0.0);
  for (int r = n1 + 1; r <= n1 + n2; ++r) ASSERT_EQ(fvec(r), 0.0f) << r;
  const size_t at = screen.find("  Chi2=");
  ASSERT_NE(at, std::string::npos) << screen;
  EXPECT_NEAR(std::stod(screen.substr(at + 7, 11)), S / (n1 + n2 - 1), 1e-3 * S / (n1 + n2 - 1)) << screen;
  f.Call(One(3.52f), fvec, fjac, 2);
  for (int r = n1 + 1; r <= n1 + n2; ++r) ASSERT_EQ(fjac(r, 1), 0.0f) << r;
}

// The update from the parameter table: the shift mode adds mult x shift
// each time it runs (twice: twice the shift), the value mode sets mult x
// value (twice: the same state); both give the table's standard deviation.
TEST(PdfProgram, PhaseUpdateFromTheTableByShiftOrValue) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes({"PATTERN_1", "PDF_RANGE 1.5 0.01 7.0", "PHASE_1 1",
                                               "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m",
                                               "ATOM Ni1 Ni 0 0 0 0.45", "gvary cell", "vary B_Ni1"},
                                              "table_modes", job, codes));
  ASSERT_EQ(codes.n_free, 2);
  const int cell = Entry(codes, "Cell-a_01").code, biso = job.Phase_Atoms(1).atom(1).biso_code;
  ASSERT_GT(cell, 0);
  ASSERT_GT(biso, 0);
  korv::Param_Value(cell) = 3.6f;
  korv::Param_Value(biso) = 0.8f;
  korv::Param_Shift(cell) = 0.01f;
  korv::Param_Shift(biso) = -0.05f;
  korv::Param_Sigma(cell) = 0.002f;
  korv::Param_Sigma(biso) = 0.03f;
  struct Step {
    char mode;
    float a, b;
  };
  for (const Step& st : {Step{'s', 3.534f, 0.40f}, Step{'s', 3.544f, 0.35f}, Step{'v', 3.6f, 0.8f},
                         Step{'V', 3.6f, 0.8f}, Step{'S', 3.61f, 0.75f}}) {
    SCOPED_TRACE(std::string(1, st.mode));
    pdf::Update_Phases_From_Parameters(job, codes, st.mode);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(job.Phase_Cell(1).cell_len(k), st.a, 1e-5);
    EXPECT_NEAR(job.Phase_Structure(1).Cell.cell_len(2), st.a, 1e-5);
    EXPECT_NEAR(job.Phase_Atoms(1).atom(1).biso, st.b, 1e-6);
    EXPECT_FLOAT_EQ(job.Phase_Cell(1).len_sigma(1), 0.002f);
    EXPECT_FLOAT_EQ(job.Phase_Atoms(1).atom(1).biso_std, 0.03f);
  }
}

// The cell of a phase as its crystal system has it: entries put off their
// system's values are restricted (b = a, c = a, the angles at 90 or 120,
// a monoclinic cell by its unique axis, a = b = c and alpha = beta = gamma
// on rhombohedral axes), a triclinic cell is left alone;
// the cell is rebuilt from the restricted values with the entries'
// standard deviations, and the entries' deviations stay.
TEST(PdfProgram, CellRestrictionsOfEachSystem) {
  struct Case {
    const char* spgr;
    float in[6];
    float out[6];
  };
  const Case cases[] = {
      {"P -1", {5.1f, 6.2f, 7.3f, 91.0f, 102.0f, 93.0f}, {5.1f, 6.2f, 7.3f, 91.0f, 102.0f, 93.0f}},
      {"P 1 21/c 1", {5.1f, 6.2f, 7.3f, 91.0f, 101.5f, 93.0f}, {5.1f, 6.2f, 7.3f, 90.0f, 101.5f, 90.0f}},
      {"P 1 1 21/b", {5.1f, 6.2f, 7.3f, 91.0f, 92.0f, 106.0f}, {5.1f, 6.2f, 7.3f, 90.0f, 90.0f, 106.0f}},
      {"P 21/b 1 1", {5.1f, 6.2f, 7.3f, 97.0f, 92.0f, 93.0f}, {5.1f, 6.2f, 7.3f, 97.0f, 90.0f, 90.0f}},
      {"P n m a", {5.5f, 7.7f, 5.4f, 91.0f, 89.0f, 92.0f}, {5.5f, 7.7f, 5.4f, 90.0f, 90.0f, 90.0f}},
      {"P 4/m m m", {4.0f, 4.3f, 6.0f, 91.0f, 89.0f, 92.0f}, {4.0f, 4.0f, 6.0f, 90.0f, 90.0f, 90.0f}},
      {"P -3 m 1", {3.2f, 3.3f, 5.2f, 91.0f, 89.0f, 118.0f}, {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f}},
      {"R -3 m", {3.2f, 3.3f, 16.2f, 91.0f, 89.0f, 118.0f}, {3.2f, 3.2f, 16.2f, 90.0f, 90.0f, 120.0f}},
      {"R -3 m:R", {4.0f, 4.1f, 4.2f, 60.0f, 61.0f, 62.0f}, {4.0f, 4.0f, 4.0f, 60.0f, 60.0f, 60.0f}},
      {"P 63/m m c", {3.2f, 3.1f, 5.2f, 90.0f, 90.0f, 90.0f}, {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f}},
      {"F m -3 m", {5.6f, 5.7f, 5.8f, 91.0f, 89.0f, 92.0f}, {5.6f, 5.6f, 5.6f, 90.0f, 90.0f, 90.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spgr);
    pdf::PDF_Job_Type job;
    pdf::PDF_Codes_Type codes;
    const std::string cell = korv::io::fmt("(a,6f10.4)", "CELL", c.out[0], c.out[1], c.out[2], c.out[3], c.out[4],
                                           c.out[5]);
    ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes({"PATTERN_1", "PDF_RANGE 1.5 0.01 5.0", "PHASE_1 1", cell,
                                                 std::string("SPGR ") + c.spgr, "ATOM Si1 Si 0.1 0.2 0.3 0.5"},
                                                "restrict", job, codes));
    for (int e = 0; e < 6; ++e) {
      Entry(codes, Cell_Entries[e]).value = c.in[e];
      Entry(codes, Cell_Entries[e]).sigma = 0.001f * float(e + 1);
    }
    pdf::Apply_Cell_Restrictions(job, codes, 1);
    const korv::Cell_Type& got = job.Phase_Cell(1);
    for (int e = 0; e < 6; ++e) {
      EXPECT_FLOAT_EQ(Entry(codes, Cell_Entries[e]).value, c.out[e]) << Cell_Entries[e];
      EXPECT_FLOAT_EQ(Entry(codes, Cell_Entries[e]).sigma, 0.001f * float(e + 1)) << Cell_Entries[e];
      EXPECT_FLOAT_EQ(e < 3 ? got.cell_len(e + 1) : got.cell_ang(e - 2), c.out[e]) << Cell_Entries[e];
      EXPECT_FLOAT_EQ(e < 3 ? got.len_sigma(e + 1) : got.ang_sigma(e - 2), 0.001f * float(e + 1));
    }
    EXPECT_NEAR(got.cell_vol, Cell_Volume(c.out), 1e-4 * Cell_Volume(c.out));
    // The super-cell's copy of the cell is the restricted one.
    EXPECT_FLOAT_EQ(job.Phase_Structure(1).Cell.cell_len(2), c.out[1]);
  }
}

// A tetragonal phase with a alone refined (b and the angles not coded, b
// and gamma read off): the update gives b = a and right angles, the
// Jacobian's column of a carries b's share (it matches central differences
// of G), and the refined standard deviation of a reaches the cell.
TEST(PdfProgram, TetragonalCellWithALoneRefined) {
  const std::vector<std::string> lines = {"PATTERN_1", "PDF_RANGE 1.5 0.01 6.0", "PHASE_1 1",
                                          "CELL 4.0 4.05 6.0 90 90 91", "SPGR P 4/m m m",
                                          "ATOM Ti1 Ti 0 0 0 0.5", "ATOM O1 O 0.5 0.5 0.5 0.7"};
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(lines, "tetra_a", job, codes));
  Entry(codes, "Cell-a_01").code = 1;
  Entry(codes, "Cell-a_01").multiplier = 1.0f;
  korv::Array1<float> x(1, 4.1f), sx(1, 0.002f);
  pdf::Update_Phases_From_Parameters(job, codes, x, &sx);
  const korv::Cell_Type& cell = job.Phase_Cell(1);
  EXPECT_FLOAT_EQ(cell.cell_len(1), 4.1f);
  EXPECT_FLOAT_EQ(cell.cell_len(2), 4.1f);
  EXPECT_FLOAT_EQ(cell.cell_len(3), 6.0f);
  EXPECT_FLOAT_EQ(cell.cell_ang(3), 90.0f);
  EXPECT_NEAR(cell.cell_vol, 4.1 * 4.1 * 6.0, 1e-3);
  EXPECT_FLOAT_EQ(cell.len_sigma(1), 0.002f);

  pdf::PDF_Pattern& p = job.Job_Patterns(1);
  pdf::Allocate_PDF_Pattern(p, p.npts);
  for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
  std::vector<pdf::PDF_Calculation_State> states;
  korv::Array2<float> D(p.npts, 1, 0.0f);
  ASSERT_TRUE(pdf::Calculate_Job_PDF(job, &codes, 1, states, &D));
  const double h = 1e-3;
  std::vector<double> g[4];
  const double at[4] = {2 * h, h, -h, -2 * h};
  for (int s = 0; s < 4; ++s) {
    korv::Array1<float> xs(1, float(4.1 + at[s]));
    pdf::Update_Phases_From_Parameters(job, codes, xs);
    ASSERT_TRUE(pdf::Calculate_Job_PDF(job, nullptr, 1, states));
    for (int k = 1; k <= p.npts; ++k) g[s].push_back(p.Gcalc(k));
  }
  double big = 0, worst = 0;
  for (int k = 1; k <= p.npts; ++k) {
    const size_t q = size_t(k - 1);
    const double num = (-g[0][q] + 8 * g[1][q] - 8 * g[2][q] + g[3][q]) / (12 * h);
    big = std::max(big, std::fabs(num));
    worst = std::max(worst, std::fabs(D(k, 1) - num));
  }
  EXPECT_GT(big, 1.0);
  EXPECT_LT(worst, 1e-3 * big + 5e-4);
}

// A GVARY line naming pattern and phase parameters is split by the writer
// of a job of two phases: the pattern block keeps scalef, each phase block
// xfract.
TEST(PdfProgram, WriterSplitsGvaryLines) {
  fs::path d = Scratch("gvary");
  std::string code = (d / "g").string();
  korv::test::write_lines(code + ".klf",
                          {"PATTERN_1", "gvary scalef xfract", "PHASE_1 1", "CELL 3.524 3.524 3.524 90 90 90",
                           "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45", "GVARY Xfract Qdamp", "PHASE_2 1",
                           "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45",
                           "gvary qdamp"});
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  ASSERT_TRUE(pdf::Read_PDF_Job_File(code, "KLF", job, out).ok);
  std::string message;
  ASSERT_TRUE(pdf::Write_Refined_KLF(job, code + "_new.klf", -1.0f, message)) << message;
  std::string text = korv::test::read_file(code + "_new.klf");
  EXPECT_EQ(text.find("Current Chi2"), std::string::npos);
  size_t pat = text.find("PATTERN_01"), ph1 = text.find("PHASE_01"), ph2 = text.find("PHASE_02");
  ASSERT_TRUE(pat != std::string::npos && ph1 != std::string::npos && ph2 != std::string::npos);
  EXPECT_NE(text.substr(pat, ph1 - pat).find("gvary scalef\n"), std::string::npos);
  EXPECT_NE(text.substr(ph1, ph2 - ph1).find("gvary xfract\n"), std::string::npos);
  EXPECT_EQ(text.substr(ph2).find("gvary"), std::string::npos);  // only qdamp: dropped
}

// A job written to a scratch file, read, written as the refined job and
// read back: the refined text and the job read from it.
struct Refined_Round_Trip {
  std::string text;
  pdf::PDF_Job_Type job, back;
  bool read = false, written = false, read_back = false;
  std::string message;
};
Refined_Round_Trip round_trip(const std::string& name, const std::vector<std::string>& lines) {
  Refined_Round_Trip r;
  const std::string code = (Scratch(name) / name).string();
  korv::test::write_lines(code + ".klf", lines);
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  const pdf::PDF_Job_Status st = pdf::Read_PDF_Job_File(code, "KLF", r.job, out);
  r.read = st.ok;
  r.message = st.message;
  if (!r.read) return r;
  r.written = pdf::Write_Refined_KLF(r.job, code + "_new.klf", -1.0f, r.message);
  if (!r.written) return r;
  r.text = korv::test::read_file(code + "_new.klf");
  r.read_back = pdf::Read_PDF_Job_File(code + "_new", "KLF", r.back, out).ok;
  return r;
}

// The refined job carries the count of global iterations in three columns,
// or whole after a blank when it is wider, so that it reads back.
TEST(PdfProgram, RefinedJobKeepsTheIterationCount) {
  const struct {
    const char* given;
    const char* line;
    int count;
  } cases[] = {{"GLOBAL_ITERATIONS 7", "GLOBAL_ITERATIONS    7\n", 7},
               {"GLOBAL_ITERATIONS 2500", "GLOBAL_ITERATIONS   2500\n", 2500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const Refined_Round_Trip r = round_trip("it", {"PATTERN_1", c.given, "PHASE_1 1", "CELL 3.524 3.524 3.524 90 90 90",
                                                   "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45"});
    ASSERT_TRUE(r.read && r.written) << r.message;
    EXPECT_NE(r.text.find(c.line), std::string::npos) << r.text;
    ASSERT_TRUE(r.read_back);
    EXPECT_EQ(r.back.Global_Iterations, c.count);
  }
}

// A range to 100000 A (a cell of 1000 A keeps the lattice translations
// within it to some 4e6) does not fit F12.6: the refined job writes it
// whole after a blank, so that it reads back as the range refined.
TEST(PdfProgram, RefinedJobKeepsAWideRange) {
  const Refined_Round_Trip r = round_trip("wr", {"PATTERN_1", "PDF_RANGE 0.5 0.1 100000.0", "PHASE_1 1",
                                                 "CELL 1000 1000 1000 90 90 90", "SPGR P 1", "ATOM Ni1 Ni 0 0 0 0.45"});
  ASSERT_TRUE(r.read && r.written) << r.message;
  EXPECT_NE(r.text.find("PDF_RANGE      0.500000    0.100000 100000.000000\n"), std::string::npos) << r.text;
  ASSERT_TRUE(r.read_back);
  EXPECT_FLOAT_EQ(r.back.Job_Patterns(1).rmax, 100000.0f);
  EXPECT_FLOAT_EQ(r.back.Job_Patterns(1).step, 0.1f);
}

// A density of any size is taken (rho0 = dns N_A / M, 250000 g/cm^3 of Ni
// is 250000 x 0.60221 / 58.6934 atoms per A^3), and the refined job writes
// one too wide for F12.6 whole, so that it reads back.
TEST(PdfProgram, DensitiesOfAnySizeReadBack) {
  const Refined_Round_Trip r = round_trip("dn", {"PATTERN_1", "PHASE_1 1", "CELL 3.524 3.524 3.524 90 90 90",
                                                 "SPGR F m -3 m", "ATOM Ni1 Ni 0 0 0 0.45", "DNS 250000"});
  ASSERT_TRUE(r.read) << r.message;
  EXPECT_NEAR(r.job.Job_Phases(1).num_dens, 250000 * 0.60221 / 58.6934, 1e-5 * 250000 * 0.60221 / 58.6934);
  ASSERT_TRUE(r.written) << r.message;
  EXPECT_NE(r.text.find("\nDNS  250000.000000\n"), std::string::npos) << r.text;
  ASSERT_TRUE(r.read_back);
  EXPECT_FLOAT_EQ(r.back.Job_Phases(1).Dns, 250000.0f);
}

// The refined job's value lines: the keyword, a blank and the value in
// twelve columns with five decimals under NO_WRITE_SIGMA; else the keyword,
// three blanks and value(sigma); SPHSIZE its order in five columns, then
// the diameter (F12.5, or a blank and value(sigma)).
TEST(PdfProgram, RefinedJobValueLines) {
  const struct {
    const char* name;
    bool no_sigma;
    std::vector<std::string> lines;  // expected whole, or as a prefix followed by a digit
  } cases[] = {
      {"values_plain", true,
       {"SCALE_FACTOR      0.98000", "DAMP      0.04000", "BROAD      0.02000", "SHARPF      0.80000",
        "SPHSIZE     5    50.00000"}},
      {"values_sigma", false, {"SCALE_FACTOR   ", "DAMP   ", "BROAD   ", "SHARPF   ", "SPHSIZE     5 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path d = Scratch(c.name);
    std::string code = (d / "v").string();
    std::vector<std::string> job_lines = {"PATTERN_1", "SCALE_FACTOR 0.98", "DAMP 0.04", "BROAD 0.02"};
    if (c.no_sigma) job_lines.push_back("NO_WRITE_SIGMA");
    job_lines.insert(job_lines.end(), {"PHASE_1 1", "CELL 3.524 3.524 3.524 90 90 90", "SPGR F m -3 m",
                                       "ATOM Ni1 Ni 0 0 0 0.45", "SHARPF 0.8", "SPHSIZE 5 50.0"});
    korv::test::write_lines(code + ".klf", job_lines);
    pdf::PDF_Job_Type job;
    pdf::PDF_Job_Output out;
    out.Screen = [](std::string_view) {};
    ASSERT_TRUE(pdf::Read_PDF_Job_File(code, "KLF", job, out).ok);
    std::string message;
    ASSERT_TRUE(pdf::Write_Refined_KLF(job, code + "_new.klf", -1.0f, message)) << message;
    const std::string text = "\n" + korv::test::read_file(code + "_new.klf");
    for (const std::string& l : c.lines) {
      const size_t at = text.find("\n" + l);
      ASSERT_NE(at, std::string::npos) << l << "\n" << text;
      const char next = text[at + 1 + l.size()];
      if (c.no_sigma)
        EXPECT_EQ(next, '\n') << l;
      else
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(next))) << l << " then '" << next << "'";
    }
  }
}

// A fit on distance restraints alone (the pattern switched off): C2 moves
// along a until C1-C2 is 1.54 A and C2-C3 1.46 A, as the restraints ask.
// A torsion restraint counts among the observations but adds no residual.
// NOREST_DIST with NOREST_ANGL: each says so, and the phase then has no
// restraints at all, said on the screen and in the listing.  In the
// listing each of these lines and the count of free parameters come after
// an empty line, and the line of each global iteration between two.
TEST(PdfProgram, BothNorestLinesTurnTheRestraintsOff) {
  fs::path d = Scratch("norest");
  std::vector<double> r;
  for (int k = 0; k < 301; ++k) r.push_back(1.5 + 0.01 * k);
  Write_Data((d / "ni.dat").string(), r, Nickel_G(r, 3.524, 0.45, 1.0), 0.02, 3);
  korv::test::write_lines((d / "ni_restr.txt").string(), {"DFIX 2.49 0.01 Ni1 Ni1"});
  const std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf",
                          Nickel_Job(3.524, {"PDFGETFILE " + (d / "ni.dat").string(), "PDFFORMAT free",
                                             "PDF_RANGE 1.5 0.01 4.5", "SCALE_FACTOR 0.9", "gvary scalef"},
                                     {"RESTR_FILE " + (d / "ni_restr.txt").string(), "NOREST_DIST", "NOREST_ANGL"}));
  int status = -1;
  const std::string screen = korv::test::unit_output(korv::io::stdout_unit, [&] { status = Run_Program({code}); });
  EXPECT_EQ(status, 0) << screen;
  const std::string said =
      " => No restraints are applied because NOREST_DIST+NOREST_ANGL directives have been found for phase: 1";
  EXPECT_NE(screen.find(said), std::string::npos) << screen;
  const std::string listing = korv::test::read_file(code + "_pdf.out");
  EXPECT_NE(listing.find("\n\n => Distance restraints not applied because NOREST_DIST directive has been found for "
                         "phase: 1\n\n => Angle restraints not applied because NOREST_ANGL directive has been found "
                         "for phase: 1\n\n" + said + "\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("\n\n => Total number of free parameters:    1\n\n => Applying Levenberg-Marquardt Fit "
                         "procedure to   301 G(r) points and      0 restraints for GLOBAL ITERATION:    1\n\n"),
            std::string::npos)
      << listing;
}

// A fit has as many observations as free parameters or more, or fewer:
// one distance restraint (C1-C2 of 1.5 A asked to be 1.54 A, the pattern
// switched off) and x of C2 free is one equation in one unknown, solved
// exactly (x = 0.154); with x of C3 free too the driver refuses its input,
// says why, and the atoms keep their places.
TEST(PdfProgram, FitOfNoMoreObservationsThanParameters) {
  for (bool fewer : {false, true}) {
    SCOPED_TRACE(fewer ? "fewer" : "as many");
    fs::path d = Scratch(fewer ? "m-below-n" : "m-is-n");
    korv::test::write_lines((d / "c.dat").string(), {"1.0 0.1 0.05", "1.01 0.2 0.05", "1.02 0.1 0.05"});
    korv::test::write_lines((d / "c_restr.txt").string(), {"DFIX 1.54 0.01 C1 C2"});
    const std::string code = (d / "c").string();
    std::vector<std::string> lines = {"PATTERN_1", "PDFGETFILE " + (d / "c.dat").string(), "PDFFORMAT free",
                                      "PDF_RANGE 1.0 0.01 1.02", "PATT_NOACTIVE", "PHASE_1 1",
                                      "CELL 10 10 10 90 90 90", "SPGR P 1", "ATOM C1 C 0 0 0 0.5",
                                      "ATOM C2 C 0.15 0 0 0.5", "ATOM C3 C 0.3 0 0 0.5",
                                      "RESTR_FILE " + (d / "c_restr.txt").string(), "vary X_C2"};
    if (fewer) lines.push_back("vary X_C3");
    for (const char* l : {"lsq_conditions", "tol 1e-6", "end"}) lines.push_back(l);
    korv::test::write_lines(code + ".klf", lines);
    int status = -1;
    const std::string screen = korv::test::unit_output(korv::io::stdout_unit, [&] { status = Run_Program({code}); });
    ASSERT_EQ(status, 0) << screen;
    const std::string listing = korv::test::read_file(code + "_pdf.out");
    EXPECT_NE(listing.find(" => Applying Levenberg-Marquardt Fit procedure to     0 G(r) points and      1 restraints "
                           "for GLOBAL ITERATION:    1"),
              std::string::npos)
        << listing;
    pdf::PDF_Job_Type job;
    pdf::PDF_Job_Output out;
    out.Screen = [](std::string_view) {};
    ASSERT_TRUE(pdf::Read_PDF_Job_File(code + "_new", "KLF", job, out).ok);
    if (fewer) {
      EXPECT_NE(screen.find(" => Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) "
                            "parameters:     2, number of observations:     1, tolerance:"),
                std::string::npos)
          << screen;
      EXPECT_NEAR(job.Phase_Atoms(1).atom(2).x(1), 0.15, 1e-6);
      EXPECT_NEAR(job.Phase_Atoms(1).atom(3).x(1), 0.3, 1e-6);
    } else {
      EXPECT_NEAR(job.Phase_Atoms(1).atom(2).x(1), 0.154, 1e-4);
    }
  }
}

TEST(PdfProgram, RestraintOnlyFit) {
  for (bool torsion : {false, true}) {
  SCOPED_TRACE(torsion ? "with a torsion line" : "distances");
  fs::path d = Scratch(torsion ? "restr-t" : "restr");
  korv::test::write_lines((d / "c.dat").string(), {"1.0 0.1 0.05", "1.01 0.2 0.05", "1.02 0.1 0.05"});
  std::vector<std::string> restraints = {"DFIX 1.54 0.01 C1 C2", "DFIX 1.46 0.01 C2 C3"};
  if (torsion) restraints.push_back("TFIX 180 0.5 C1 C2 C3 C1");
  korv::test::write_lines((d / "c_restr.txt").string(), restraints);
  std::string code = (d / "c").string();
  korv::test::write_lines(code + ".klf",
                          {"PATTERN_1", "PDFGETFILE " + (d / "c.dat").string(), "PDFFORMAT free",
                           "PDF_RANGE 1.0 0.01 1.02", "PATT_NOACTIVE", "PHASE_1 1",
                           "CELL 10 10 10 90 90 90", "SPGR P 1", "ATOM C1 C 0 0 0 0.5", "ATOM C2 C 0.15 0 0 0.5",
                           "ATOM C3 C 0.3 0 0 0.5", "RESTR_FILE " + (d / "c_restr.txt").string(), "vary X_C2", "lsq_conditions", "tol 1e-6",
                           "end"});
  ASSERT_EQ(Run_Program({code}), 0);
  std::string listing = korv::test::read_file(code + "_pdf.out");
  EXPECT_NE(listing.find("Refinement of G(r) not applied because PATT_NOACTIVE"), std::string::npos);
  EXPECT_NE(listing.find("Refinement to be performed ONLY on RESTRAINTS"), std::string::npos);
  pdf::PDF_Job_Type job;
  pdf::PDF_Job_Output out;
  out.Screen = [](std::string_view) {};
  ASSERT_TRUE(pdf::Read_PDF_Job_File(code + "_new", "KLF", job, out).ok);
  EXPECT_NEAR(job.Phase_Atoms(1).atom(2).x(1), 0.154, 1e-4);
  EXPECT_NE(listing.find(std::string("     0 G(r) points and      ") + (torsion ? "3" : "2") + " restraints"),
            std::string::npos);
  // Distance restraints only: the progress line ends with their cost. At the
  // start C2 is 1.5 A from C1 and C3, 4 sigma off each restraint: a cost of
  // 32 over 2 restraints - 1 parameter.
  const size_t line = listing.find("    Iteration:   1  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):   0.000  Chi2=");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(listing.substr(line + 67, 34), "  32.00      Rest_dist:  32.00    ");
  }
}

// The particle-size report of a calculation run: order 3 and D = 10 A give
// an average diameter of (n + 1) D = 40 A and a width of 40/sqrt(4) = 20 A.
TEST(PdfProgram, SizeReport) {
  fs::path d = Scratch("size");
  std::string code = (d / "s").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {"PDF_RANGE 1.0 0.01 8.0"}, {"SPHSIZE 3 10.0"}));
  ASSERT_EQ(Run_Program({code, "calc"}), 0);
  auto value_after = [](const std::string& text, const std::string& key) {
    size_t p = text.find(key);
    return p == std::string::npos ? -1.0 : std::stod(text.substr(p + key.size()));
  };
  std::string listing = korv::test::read_file(code + "_pdf.out");
  EXPECT_NE(listing.find("INFORMATION ABOUT SIZE OF NANOCRYSTALS"), std::string::npos);
  EXPECT_NEAR(value_after(listing, "Refined  D-value:"), 10.0, 1e-4);
  EXPECT_NEAR(value_after(listing, "Average diameter:"), 40.0, 1e-4);
  EXPECT_NEAR(value_after(listing, "Width of distribution:"), 20.0, 1e-4);
  EXPECT_FALSE(fs::exists(d / "s_new.klf"));
  EXPECT_FALSE(fs::exists(d / "s.cif"));
}

// The example job runs: a calculation of nickel with damping and the Qmax
// cut, its first peak at a/sqrt2.
TEST(PdfProgram, NickelExampleRuns) {
  fs::path d = Scratch("example");
  fs::copy_file(fs::path(KORV_TEST_DATA_DIR) / "ni.klf", d / "ni.klf");
  ASSERT_EQ(Run_Program({(d / "ni").string(), "calcp"}), 0);
  auto t = Table((d / "ni_cmp_gr.dat").string());
  ASSERT_EQ(t.size(), 1951u);
  size_t peak = 0;
  for (size_t k = 0; k < t.size(); ++k)
    if (t[k][0] < 3.0 && t[k][1] > t[peak][1]) peak = k;
  EXPECT_NEAR(t[peak][0], 3.524 / std::sqrt(2.0), 0.011);
  // One kind of pair, Ni-Ni, with its first shells of 12 and 6 neighbours.
  std::string pairs = korv::test::read_file((d / "ni_pairs.lst").string());
  EXPECT_NE(pairs.find("Number of different kind of pairs:     1"), std::string::npos) << pairs.substr(0, 300);
}

// A profile that cannot be written (its name taken by a directory) ends the
// run with status 1, its name and reason on the screen, before the CIF, the
// VESTA file and the refined job.
TEST(PdfProgram, FailedProfileEndsTheRunBeforeTheRefinedFiles) {
  fs::path d = Scratch("noprf");
  std::vector<double> r;
  for (int k = 0; k < 301; ++k) r.push_back(1.5 + 0.01 * k);
  Write_Data((d / "ni.dat").string(), r, Nickel_G(r, 3.524, 0.45, 1.0), 0.02, 3);
  std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {"PDFGETFILE " + (d / "ni.dat").string(), "PDFFORMAT free",
                                                           "PDF_RANGE 1.5 0.01 4.5", "SCALE_FACTOR 0.9",
                                                           "gvary scalef"}));
  fs::create_directories(d / "ni.prf");
  int status = 0;
  const std::string screen = korv::test::unit_output(korv::io::stdout_unit, [&] { status = Run_Program({code}); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(screen.find("\n => Error opening the file: " + (d / "ni.prf").string() + "\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n => Program terminated! \n"), std::string::npos) << screen;
  // the outputs after the profile are not written
  for (const char* f : {"ni_new.klf", "ni.cif", "ni.vesta"}) EXPECT_FALSE(fs::exists(d / f)) << f;
}

// Numbered copies stop at 999: with every number taken the last is
// written again, and no four-digit name appears.
TEST(PdfProgram, NumberedCopiesStopAt999) {
  fs::path d = Scratch("copies");
  std::vector<double> r;
  for (int k = 0; k < 301; ++k) r.push_back(1.5 + 0.01 * k);
  Write_Data((d / "ni.dat").string(), r, Nickel_G(r, 3.524, 0.45, 1.0), 0.02, 4);
  std::string code = (d / "ni").string();
  korv::test::write_lines(code + ".klf", Nickel_Job(3.524, {"PDFGETFILE " + (d / "ni.dat").string(), "PDFFORMAT free",
                                                           "PDF_RANGE 1.5 0.01 4.5", "gvary scalef"}));
  for (int i = 0; i <= 999; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ni%03d.klf", i);
    korv::test::write_file((d / name).string(), "");
  }
  ASSERT_EQ(Run_Program({code, "new"}), 0);
  EXPECT_FALSE(fs::exists(d / "ni1000.klf"));
  EXPECT_GT(fs::file_size(d / "ni999.klf"), 0u);
  EXPECT_EQ(fs::file_size(d / "ni998.klf"), 0u);
}

// The model with derivatives of a whole job: rows of every pattern, pattern
// after pattern; its G is the G of the calculation of each pattern, and
// each column agrees with five-point differences of that G.  Two patterns
// (X-rays and neutrons, each with its own scale), a monoclinic phase with
// an anisotropic atom whose six U are refined and a sharpening factor of
// every pair, as a factor and in the exponential model.
void Check_Job_Derivatives(const std::vector<std::string>& lines, const std::string& name) {
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(lines, name, job, codes));
  const int n = codes.n_free;
  ASSERT_GT(n, 0);
  int rows = 0;
  for (int q = 1; q <= job.Num_Patterns; ++q) {
    pdf::PDF_Pattern& p = job.Job_Patterns(q);
    pdf::Allocate_PDF_Pattern(p, p.npts);
    for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
    rows += p.npts;
  }
  korv::Array1<float> x0(n, 0.0f);
  for (int c = 1; c <= n; ++c) x0(c) = korv::Param_Value(c);
  std::vector<pdf::PDF_Calculation_State> states;
  pdf::Update_Phases_From_Parameters(job, codes, x0);
  korv::Array2<float> D;
  ASSERT_TRUE(pdf::Calculate_PDF_Derivatives(job, codes, states, &D));
  ASSERT_EQ(D.rows(), rows);
  ASSERT_EQ(D.cols(), n);
  // G of every pattern as its own calculation gives it, in the same rows.
  auto all_G = [&](std::vector<double>& g) {
    g.clear();
    for (int q = 1; q <= job.Num_Patterns; ++q) {
      ASSERT_TRUE(pdf::Calculate_Job_PDF(job, nullptr, q, states));
      for (int k = 1; k <= job.Job_Patterns(q).npts; ++k) g.push_back(job.Job_Patterns(q).Gcalc(k));
    }
  };
  std::vector<double> Gd;
  for (int q = 1; q <= job.Num_Patterns; ++q)
    for (int k = 1; k <= job.Job_Patterns(q).npts; ++k) Gd.push_back(job.Job_Patterns(q).Gcalc(k));
  std::vector<double> G0;
  ASSERT_NO_FATAL_FAILURE(all_G(G0));
  ASSERT_EQ(G0.size(), Gd.size());
  double gmax = 0;
  for (size_t k = 0; k < G0.size(); ++k) gmax = std::max(gmax, std::fabs(G0[k]));
  for (size_t k = 0; k < G0.size(); ++k) ASSERT_NEAR(Gd[k], G0[k], 1e-5 * gmax) << k;
  for (int c = 1; c <= n; ++c) {
    const double h = std::max(2e-4 * std::fabs(double(x0(c))), std::fabs(x0(c)) < 0.1f ? 2e-4 : 1e-3);
    std::vector<double> g[4];
    const double at[4] = {2 * h, h, -h, -2 * h};
    for (int s = 0; s < 4; ++s) {
      korv::Array1<float> x = x0;
      x(c) = float(x0(c) + at[s]);
      pdf::Update_Phases_From_Parameters(job, codes, x);
      ASSERT_NO_FATAL_FAILURE(all_G(g[s]));
    }
    double big = 0, worst = 0;
    for (int k = 1; k <= rows; ++k) {
      const size_t q = size_t(k - 1);
      double num = (-g[0][q] + 8 * g[1][q] - 8 * g[2][q] + g[3][q]) / (12 * h);
      big = std::max(big, std::fabs(num));
      worst = std::max(worst, std::fabs(D(k, c) - num));
    }
    EXPECT_GT(big, 0.0) << name << ": " << korv::Param_Name(c);
    EXPECT_LT(worst, 2e-3 * big + 5e-4) << name << ": " << korv::Param_Name(c) << " largest " << big;
  }
  pdf::Update_Phases_From_Parameters(job, codes, x0);
}

TEST(PdfProgram, ModelWithDerivativesOfTwoPatterns) {
  const std::vector<std::string> patterns = {"PATTERN_1", "RADIATION X", "PDF_RANGE 1.2 0.01 6.0",
                                             "SCALE_FACTOR 0.9", "gvary scalef", "PATTERN_2", "RADIATION N",
                                             "PDF_RANGE 1.5 0.02 7.0", "SCALE_FACTOR 1.1", "gvary scalef"};
  const std::vector<std::string> phase = {"PHASE_1 1", "CELL 5.1 6.2 7.3 90 101.5 90", "SPGR P 1 21 1",
                                          "ATOM Si1 Si 0.12 0.25 0.31 0.5",
                                          "U_IJ 0.0100 0.0140 0.0120 0.0020 -0.0030 0.0010",
                                          "ATOM O1 O 0.37 0.18 0.72 0.8", "gvary cell",
                                          "vary B11_Si1 B22_Si1 B33_Si1 B12_Si1 B13_Si1 B23_Si1 X_O1"};
  for (const char* model : {"factor", "exponent"}) {
    std::vector<std::string> lines = patterns;
    lines.insert(lines.end(), phase.begin(), phase.end());
    lines.push_back(std::string("SHARPF ") + (std::string(model) == "factor" ? "0.8" : "1.5"));
    lines.push_back(std::string("MODEL_SHARPF ") + model + " all_dist");
    lines.push_back("gvary sharpf");
    Check_Job_Derivatives(lines, std::string("with_derivatives_") + model);
  }
}

// The count of pair peaks: Ni (F m -3 m, one atom) on r = rmin .. rmax sums
// its pairs from max(0.1, rmin - D) to rmax + D, D = a sqrt(3) the body
// diagonal of the cubic cell, so every atom's images are the fcc lattice
// vectors n a/2 (h + k + l even) of those lengths, counted here by brute
// force.  Two patterns count twice; a second phase doubles again.
TEST(PdfProgram, GaussiansCountedOverPatternsAndPhases) {
  const double a = 3.524, D = a * std::sqrt(3.0);
  auto fcc_between = [a](double lo, double hi) {
    int n = 0;
    for (int h = -12; h <= 12; ++h)
      for (int k = -12; k <= 12; ++k)
        for (int l = -12; l <= 12; ++l) {
          const double len = 0.5 * a * std::sqrt(double(h * h + k * k + l * l));
          if ((h + k + l) % 2 == 0 && len >= lo && len <= hi) ++n;
        }
    return n;
  };
  const int fcc = fcc_between(0.1, 10.0 + D);  // 1.5 - D is below 0.1
  ASSERT_EQ(fcc_between(0.1, 3.6), 12 + 6);  // shells of the fcc lattice: 12 at a/sqrt(2), 6 at a, ...
  // Far from the origin: from 10 - D = 3.896 A, the 12 nearest and 6 next
  // neighbours left out.
  const int far = fcc_between(10.0 - D, 12.0 + D);
  ASSERT_EQ(far, fcc_between(4.0, 12.0 + D));  // the next shell: 24 at a sqrt(3/2) = 4.32 A
  const std::vector<std::string> far_job = Nickel_Job(a, {"PDF_RANGE 10.0 0.01 12.0", "gvary scalef"});
  const std::vector<std::string> one = Nickel_Job(a, {"PDF_RANGE 1.5 0.01 10.0", "gvary scalef"});
  std::vector<std::string> two = one;
  two.insert(two.begin() + 3, {"PATTERN_2 1.0", "TITLE nickel again", "PDF_RANGE 1.5 0.02 10.0", "gvary scalef"});
  std::vector<std::string> phases = one;
  std::vector<std::string> second(one.end() - 5, one.end());
  second[0] = "PHASE_2 1.0";
  phases.insert(phases.end(), second.begin(), second.end());
  const struct {
    const char* name;
    const std::vector<std::string>& lines;
    int copies, each;
  } cases[] = {{"gauss_one", one, 1, fcc},
               {"gauss_two_patterns", two, 2, fcc},
               {"gauss_two_phases", phases, 2, fcc},
               {"gauss_far", far_job, 1, far}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pdf::PDF_Job_Type job;
    pdf::PDF_Codes_Type codes;
    ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(c.lines, c.name, job, codes));
    for (int q = 1; q <= job.Num_Patterns; ++q) {
      pdf::PDF_Pattern& p = job.Job_Patterns(q);
      pdf::Allocate_PDF_Pattern(p, p.npts);
      for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
    }
    std::vector<pdf::PDF_Calculation_State> states;
    pdf::Num_Gaussians = -1;
    ASSERT_TRUE(pdf::Calculate_PDF_Derivatives(job, codes, states));
    EXPECT_EQ(pdf::Num_Gaussians, c.copies * c.each);
    // Each call counts afresh.
    ASSERT_TRUE(pdf::Calculate_PDF_Derivatives(job, codes, states));
    EXPECT_EQ(pdf::Num_Gaussians, c.copies * c.each);
  }
}

// The plain pair-sum model of a job.  fcc nickel (F m -3 m, Ni on 4a,
// a = 3.524 A) on 2.0 .. 3.0 A: the pairs are kept between (2.0 - 0.5)^2
// and (3.0 + 0.5)^2, so only the twelve nearest neighbours at a/sqrt(2)
// count (the six at a = 3.524 A lie beyond, even where a B of 1.5 would
// spread them over the grid), and G(r) = s E(r) [12 g(r - d)/r - 4 pi rho0 r]
// with rho0 = 4/a^3, g the unit-area Gaussian of FWHM
// 2.35482 sqrt(2 B/(8 pi^2)) on the points within 2.12 FWHM of d,
// E(r) = exp(-(Qdamp r)^2/2) (Egami and Billinge, Underneath the Bragg
// Peaks, eq. 3.1).  Every atom's occupancy multiplier becomes 4/192, the
// site's multiplicity over the general one (International Tables Vol. A,
// F m -3 m).
TEST(PdfProgram, PlainModelOfTheNearestNeighbours) {
  const double a = 3.524, d = a / std::sqrt(2.0), rho0 = 4.0 / (a * a * a);
  const struct {
    const char* name;
    double B, scale, damp;
  } cases[] = {{"plain_unit", 0.45, 1.0, 0.0},
               {"plain_scaled", 0.45, 0.9, 0.0},
               {"plain_damped", 0.45, 1.2, 0.05},
               {"plain_broad", 1.5, 1.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream sc, dm, at;
    sc << "SCALE_FACTOR " << c.scale;
    dm << "DAMP " << c.damp;
    at << "ATOM Ni1 Ni 0 0 0 " << c.B << " 1.0";
    std::vector<std::string> lines = Nickel_Job(a, {"PDF_RANGE 2.0 0.01 3.0", sc.str(), dm.str()});
    *std::find(lines.begin(), lines.end(), std::string("ATOM Ni1 Ni 0 0 0 0.45 1.0")) = at.str();
    pdf::PDF_Job_Type job;
    pdf::PDF_Codes_Type codes;
    ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(lines, c.name, job, codes));
    pdf::PDF_Pattern& p = job.Job_Patterns(1);
    pdf::Allocate_PDF_Pattern(p, p.npts);
    for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
    ASSERT_TRUE(pdf::Calculate_PDF_With_Derivatives(job, codes));
    const double sig = std::sqrt(2.0 * c.B / (8.0 * M_PI * M_PI)), H = 2.35482 * sig;
    const int k1 = std::max(1, int(std::lround((d - 2.0 - 2.12 * H) / 0.01 + 1.0)));
    const int k2 = std::min(p.npts, int(std::lround((d - 2.0 + 2.12 * H) / 0.01 + 1.0)));
    double peak = 0.0, worst = 0.0;
    for (int k = 1; k <= p.npts; ++k) {
      const double r = p.r(k), x = r - d;
      const double gk = k >= k1 && k <= k2 ? 2.0 * std::sqrt(std::log(2.0) / M_PI) / H *
                                                 std::exp(-4.0 * std::log(2.0) * x * x / (H * H))
                                           : 0.0;
      const double E = std::exp(-0.5 * (c.damp * r) * (c.damp * r));
      const double G = c.scale * E * (12.0 * gk / r - 4.0 * M_PI * rho0 * r);
      peak = std::max(peak, std::fabs(G));
      worst = std::max(worst, std::fabs(p.Gcalc(k) - G));
    }
    EXPECT_GT(peak, 5.0);
    EXPECT_LT(worst, 2e-5 * peak);
    EXPECT_NEAR(job.Phase_Atoms(1).atom(1).occ_mult, 4.0 / 192.0, 1e-7);
  }
}

// The atom columns of the plain model away from every peak: nickel on
// 1.0 .. 3.0 A has no pair below 2.49 - 2.12 FWHM = 1.93 A, so there the
// occupancy's column is the density term alone and the column of B is
// zero.  The occupancy parameter x gives the four atoms of the fcc cell
// x each (occupancy 4/192 x of the 192 operators), rho0 = 4 x / V with V =
// a^3: d(-4 pi rho0 r)/dx = -16 pi r / V.
TEST(PdfProgram, PlainModelAtomColumnsAwayFromThePeaks) {
  const double a = 3.524;
  pdf::PDF_Job_Type job;
  pdf::PDF_Codes_Type codes;
  ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(
      Nickel_Job(a, {"PDF_RANGE 1.0 0.01 3.0"}, {"vary Occ_Ni1 B_Ni1"}), "plain_atoms", job, codes));
  pdf::PDF_Pattern& p = job.Job_Patterns(1);
  pdf::Allocate_PDF_Pattern(p, p.npts);
  for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
  const korv::Atom_Type& ni = job.Phase_Atoms(1).atom(1);
  ASSERT_GT(ni.occ_code, 0);
  ASSERT_GT(ni.biso_code, 0);
  korv::Array2<float> D(p.npts, codes.n_free, 0.0f);
  ASSERT_TRUE(pdf::Calculate_PDF_With_Derivatives(job, codes, &D));
  int checked = 0;
  for (int k = 1; k <= p.npts; ++k) {
    const double r = p.r(k);
    if (r > 1.9) break;
    EXPECT_NEAR(D(k, ni.occ_code), -16.0 * M_PI * r / (a * a * a), 1e-6) << r;
    EXPECT_EQ(D(k, ni.biso_code), 0.0f) << r;
    ++checked;
  }
  EXPECT_EQ(checked, 91);
}

// Its derivatives by the scale, the damping and the broadening of the
// pattern, the correlated-motion terms and B of the phase (the columns the
// model forms from the peak width only), against five-point differences of
// the G it gives; two phases (nickel at 3.524 and 3.60 A) for the fraction
// of the first, the last fraction being one minus the others, and delta1 of
// the second (at its own entries of the list); the coordinates of an oxygen
// atom and the cell angles of a cell without symmetry; the same atom with
// correlated motion and Q broadening; an occupancy and the scale of a damped
// pattern; a monoclinic cell with an anisotropic atom.  The steps are large
// enough that a peak's window moving by a point (its edge holds 4e-6 of the
// peak) does not show.
TEST(PdfProgram, PlainModelDerivativesAgreeWithDifferences) {
  const std::vector<std::string> one =
      Nickel_Job(3.524, {"PDF_RANGE 1.5 0.01 6.0", "SCALE_FACTOR 0.95", "BROAD 0.02", "gvary scalef qbroad"},
                 {"DELTAS 0.3 0.1", "gvary delta1 delta2", "vary B_Ni1"});
  const std::vector<std::string> damped =
      Nickel_Job(3.524, {"PDF_RANGE 1.5 0.01 6.0", "SCALE_FACTOR 0.95", "DAMP 0.04", "gvary qdamp"});
  std::vector<std::string> two =
      Nickel_Job(3.524, {"PDF_RANGE 1.5 0.01 6.0", "SCALE_FACTOR 0.95", "gvary scalef"}, {"gvary xfract"});
  *std::find(two.begin(), two.end(), std::string("PHASE_1 1.0")) = "PHASE_1 0.4";
  std::vector<std::string> second = Nickel_Job(3.60, {}, {});
  second.erase(second.begin(), second.begin() + 2);  // the pattern lines
  second[0] = "PHASE_2 0.6";
  second[1] = "TITLE Ni expanded";
  second.insert(second.end(), {"DELTAS 0.2 0.0", "gvary delta1"});
  two.insert(two.end(), second.begin(), second.end());
  // The coordinates of an atom of isotropic pairs and the cell angles, in a
  // cell without symmetry.
  const std::vector<std::string> moved = {"PATTERN_1 1.0", "TITLE oxide", "PDF_RANGE 1.5 0.01 6.0",
                                          "SCALE_FACTOR 0.95", "PHASE_1 1.0", "TITLE Ni O",
                                          "CELL 4.0 4.5 5.0 90 90 90", "SPGR P 1", "ATOM Ni1 Ni 0 0 0 0.45 1.0",
                                          "ATOM O1 O 0.31 0.42 0.27 0.6 1.0", "vary X_O1 Y_O1 Z_O1",
                                          "gvary cell-alpha cell-beta cell-gamma"};
  // The same coordinates with correlated motion and Q broadening, whose
  // widths follow the distance: sigma'^2 = sigma^2 (1 - delta1/r - delta2/r^2
  // + Qbroad^2 r^2).
  std::vector<std::string> widened = moved;
  widened.insert(widened.begin() + 4, "BROAD 0.03");
  widened.insert(widened.end(), {"DELTAS 0.4 0.2"});
  // An occupancy of a damped and scaled pattern.
  std::vector<std::string> occupied = moved;
  occupied.insert(occupied.begin() + 4, "DAMP 0.04");
  *std::find(occupied.begin(), occupied.end(), std::string("ATOM O1 O 0.31 0.42 0.27 0.6 1.0")) =
      "ATOM O1 O 0.31 0.42 0.27 0.6 0.8";
  *std::find(occupied.begin(), occupied.end(), std::string("vary X_O1 Y_O1 Z_O1")) = "vary Occ_O1";
  *std::find(occupied.begin(), occupied.end(), std::string("gvary cell-alpha cell-beta cell-gamma")) = "gvary scalef";
  // A monoclinic cell with an anisotropic atom, its six U and a coordinate of
  // the other atom refined, and the cell (lengths and angles).
  const std::vector<std::string> tilted = {"PATTERN_1 1.0", "TITLE tilted", "PDF_RANGE 1.5 0.01 6.0",
                                           "SCALE_FACTOR 0.95", "PHASE_1 1.0", "TITLE Si O",
                                           "CELL 5.1 6.2 7.3 90 101.5 90", "SPGR P 1",
                                           "ATOM Si1 Si 0.12 0.25 0.31 0.5",
                                           "U_IJ 0.0100 0.0140 0.0120 0.0020 -0.0030 0.0010",
                                           "ATOM O1 O 0.37 0.18 0.72 0.8", "gvary cell",
                                           "vary B11_Si1 B22_Si1 B33_Si1 B12_Si1 B13_Si1 B23_Si1 X_O1 X_Si1"};
  // The same cell with isotropic atoms only.
  std::vector<std::string> tilted_iso = tilted;
  tilted_iso.erase(std::find(tilted_iso.begin(), tilted_iso.end(),
                             std::string("U_IJ 0.0100 0.0140 0.0120 0.0020 -0.0030 0.0010")));
  tilted_iso.back() = "vary X_O1 X_Si1";
  // Steps of 1 % of a value, at least 0.005 (in the tilted cell at least
  // 0.0001, for its U of 0.01 A^2; 0.2 % with isotropic atoms), and there G
  // is compared up to 5.5 A only: pairs beyond rmax + 0.5 = 6.5 A are left
  // out, and those the cell moves across that limit make G jump near 6 A.
  // A window edge moving by a point (4e-6 of a peak) shows in the
  // differences of narrow peaks: the tilted cell's columns are held to 1 %,
  // with the anisotropic atom to 5 % (derivatives that leave out a term of
  // the width are wrong by 20 % to several times).
  struct Case {
    const char* name;
    const std::vector<std::string>& lines;
    double step, least, upto, tol;
  };
  for (const auto& [name, lines, rel, least, upto, tol] :
       {Case{"plain_one_phase", one, 1e-2, 0.5, 99.0, 2e-3}, Case{"plain_damped", damped, 1e-2, 0.5, 99.0, 2e-3},
        Case{"plain_two_phases", two, 1e-2, 0.5, 99.0, 2e-3}, Case{"plain_coordinates", moved, 1e-2, 0.5, 99.0, 2e-3},
        Case{"plain_coordinates_widened", widened, 1e-2, 0.5, 99.0, 2e-3},
        Case{"plain_occupancy", occupied, 1e-2, 0.5, 99.0, 2e-3},
        Case{"plain_tilted_isotropic", tilted_iso, 2e-3, 1e-2, 5.5, 1e-2},
        Case{"plain_tilted", tilted, 1e-2, 1e-2, 5.5, 5e-2}}) {
    SCOPED_TRACE(name);
    pdf::PDF_Job_Type job;
    pdf::PDF_Codes_Type codes;
    ASSERT_NO_FATAL_FAILURE(Read_Job_With_Codes(lines, name, job, codes));
    pdf::PDF_Pattern& p = job.Job_Patterns(1);
    pdf::Allocate_PDF_Pattern(p, p.npts);
    for (int k = 1; k <= p.npts; ++k) p.r(k) = p.rmin + p.step * float(k - 1);
    const int n = codes.n_free, rows = p.npts;
    ASSERT_GT(n, 0);
    korv::Array1<float> x0(n, 0.0f);
    for (int c = 1; c <= n; ++c) x0(c) = korv::Param_Value(c);
    pdf::Update_Phases_From_Parameters(job, codes, x0);
    korv::Array2<float> D(rows, n, 0.0f);
    ASSERT_TRUE(pdf::Calculate_PDF_With_Derivatives(job, codes, &D));
    auto G_at = [&](const korv::Array1<float>& x, std::vector<double>& g) {
      pdf::Update_Phases_From_Parameters(job, codes, x);
      ASSERT_TRUE(pdf::Calculate_PDF_With_Derivatives(job, codes));
      g.assign(size_t(rows), 0.0);
      for (int k = 1; k <= rows; ++k) g[size_t(k - 1)] = p.Gcalc(k);
    };
    for (int c = 1; c <= n; ++c) {
      const double h = rel * std::max(std::fabs(double(x0(c))), least);
      std::vector<double> g[4];
      const double at[4] = {2 * h, h, -h, -2 * h};
      for (int s = 0; s < 4; ++s) {
        korv::Array1<float> x = x0;
        x(c) = float(x0(c) + at[s]);
        ASSERT_NO_FATAL_FAILURE(G_at(x, g[s]));
      }
      double big = 0, worst = 0;
      for (int k = 1; k <= rows && p.r(k) <= upto; ++k) {
        const size_t q = size_t(k - 1);
        const double num = (-g[0][q] + 8 * g[1][q] - 8 * g[2][q] + g[3][q]) / (12 * h);
        big = std::max(big, std::fabs(num));
        worst = std::max(worst, std::fabs(D(k, c) - num));
      }
      EXPECT_GT(big, 0.0) << korv::Param_Name(c);
      EXPECT_LT(worst, tol * big + 5e-4) << korv::Param_Name(c) << " largest " << big;
    }
  }
}

// --help and -h: the usage and status 0, no listing named after the word.
TEST(PdfProgram, HelpWritesNoFiles) {
  const fs::path d = Scratch("help");
  const fs::path home = fs::current_path();
  fs::current_path(d);
  for (const char* word : {"--help", "-h"}) {
    int status = -1;
    const std::string console = korv::test::unit_output(6, [&] { status = pdf::Run_Pairdist({word}); });
    EXPECT_EQ(status, 0) << word;
    EXPECT_EQ(console.rfind("Usage: Pairdist", 0), 0u) << console;
    // Every second word the program takes, "calcp" of the examples too.
    EXPECT_NE(console.find("[calc | calcp | new]"), std::string::npos) << console;
  }
  fs::current_path(home);
  EXPECT_TRUE(fs::is_empty(d));
}

}  // namespace pdf_program_test
