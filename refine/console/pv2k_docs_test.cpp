// The user documentation of the refinement program as a user follows it:
// every shell example of docs/user/pv2k.md, docs/user/how-do-i.md and
// docs/user/control-file.md runs as written, and the control files
// docs/user/control-file.md quotes are the bundled files and refine to the
// same fit in both layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "korv_test_docs.h"
#include "korv_test_files.h"

namespace pv2k_docs_test {

namespace fs = std::filesystem;

std::string page(const std::string& name) { return std::string(KORV_SOURCE_DIR) + "/docs/user/" + name; }

// Runs every shell example of the page; the screens in order.
std::vector<std::string> run_page(const std::string& name, size_t expected_blocks) {
  const std::vector<korv::test::Doc_Block> blocks = korv::test::doc_blocks(page(name), "sh");
  EXPECT_EQ(blocks.size(), expected_blocks) << name;
  std::vector<std::string> screens;
  for (size_t k = 0; k < blocks.size(); ++k) {
    const fs::path dir = fs::current_path() / (fs::path(name).stem().string() + "_example_" + std::to_string(k + 1));
    std::string screen;
    EXPECT_EQ(korv::test::run_doc_example(blocks[k].text, dir, KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0)
        << name << " example " << k + 1 << ":\n" << blocks[k].text << "\n" << screen;
    screens.push_back(screen);
  }
  return screens;
}

// The Rp of the last " => Rp:" line of a screen: the example's grep of the
// summary comes after the run's own lines.
double summary_rp(const std::string& screen) {
  double rp = -1.0;
  const std::regex line(R"( => Rp: +([0-9.]+) +Rwp: +([0-9.]+))");
  for (std::sregex_iterator it(screen.begin(), screen.end(), line), end; it != end; ++it) rp = std::stod((*it)[1]);
  return rp;
}

TEST(Pv2kDocs, ProgramPageExamplesRun) {
  const std::vector<std::string> s = run_page("pv2k.md", 2);
  ASSERT_EQ(s.size(), 2u);
  // Both layouts of the LaMnO3 job end at the fit the page gives.
  EXPECT_NEAR(summary_rp(s[0]), 4.86, 0.03) << s[0];
  EXPECT_NEAR(summary_rp(s[1]), summary_rp(s[0]), 0.02) << s[1];
}

TEST(Pv2kDocs, HowDoIExamplesRun) {
  const std::vector<std::string> s = run_page("how-do-i.md", 6);
  ASSERT_EQ(s.size(), 6u);
  // Own two-column data: refined, with the CIF of the result holding the
  // run's weighted R-factor and the refined cell (LaMnO3: a = 5.7327 A
  // published).
  EXPECT_GT(summary_rp(s[0]), 3.0) << s[0];
  EXPECT_LT(summary_rp(s[0]), 6.0) << s[0];
  std::smatch m;
  ASSERT_TRUE(std::regex_search(s[0], m, std::regex(R"(_cell_length_a +(5\.73[0-9]+)\()"))) << s[0];
  EXPECT_NEAR(std::stod(m[1]), 5.7327, 0.002);
  ASSERT_TRUE(std::regex_search(s[0], m, std::regex(R"(_pd_proc_ls_prof_wR_factor +([0-9.]+))"))) << s[0];
  EXPECT_GT(std::stod(m[1]), 1.0);
  // The CIFs carry an R-factor, not zero.
  ASSERT_TRUE(std::regex_search(s[1], m, std::regex(R"(lamno3\.cif:_pd_proc_ls_prof_R_factor +([0-9.]+))"))) << s[1];
  EXPECT_NEAR(std::stod(m[1]), 4.855, 0.02);
  EXPECT_NE(s[1].find("LaMnO3_50k_prof.cif:_pd_proc_ls_prof_R_factor"), std::string::npos) << s[1];
  // The Fourier map of the refined job: the strongest peaks are La (4c,
  // x = 0.048, z = -0.008) and the two O sites; Mn scatters neutrons with
  // a negative length and gives no peak.
  EXPECT_NE(s[2].find("Pk_1    0.04"), std::string::npos) << s[2];
  // Profile matching fits at least as well as the structure.
  EXPECT_GT(summary_rp(s[3]), 0.0) << s[3];
  EXPECT_LE(summary_rp(s[3]), 4.86) << s[3];
  EXPECT_NEAR(summary_rp(s[4]), 4.86, 0.03) << s[4];
  // Two patterns of one measurement: the cell as published, its e.s.d. the
  // page's 0.00008, that of the one pattern, and both patterns' zeros alike.
  ASSERT_TRUE(std::regex_search(s[5], m, std::regex(R"(Cell_A_ph1_pat1 +([0-9.]+) +\( \+/- +([0-9.E+-]+) \))"))) << s[5];
  EXPECT_NEAR(std::stod(m[1]), 5.7327, 0.002);
  EXPECT_NEAR(std::stod(m[2]), 0.00008, 0.000005);
  std::vector<double> zeros;
  const std::regex zero(R"(Zero_pat[12] +([0-9.E+-]+))");
  for (std::sregex_iterator it(s[5].begin(), s[5].end(), zero), end; it != end; ++it) zeros.push_back(std::stod((*it)[1]));
  ASSERT_EQ(zeros.size(), 2u) << s[5];
  EXPECT_NEAR(zeros[0], zeros[1], 1e-5);
}

// The control-file page quotes whole files: each is the bundled file, byte
// for byte, so the page cannot drift from what the reader reads.
TEST(Pv2kDocs, ControlFilePageQuotesTheBundledFiles) {
  const std::vector<korv::test::Doc_Block> blocks = korv::test::doc_blocks(page("control-file.md"), "pcr");
  ASSERT_EQ(blocks.size(), 2u);
  for (const korv::test::Doc_Block& b : blocks) {
    const std::string path = b.info.substr(4);
    SCOPED_TRACE(path);
    EXPECT_EQ(b.text, korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/" + path));
    // Read and refined from the page's text.
    const fs::path dir = fs::current_path() / ("quoted_" + fs::path(path).stem().string());
    const std::string code = fs::path(path).stem().string();
    fs::create_directories(dir);
    const std::string script = "cat > " + code + ".pcr <<'PCR_EOF'\n" + b.text + "PCR_EOF\n" +
                               "cp \"$EX\"/lamno3/LaMnO3_50k.gsas .\n\"$B\"/refine/console/pv2k " + code +
                               " LaMnO3_50k.gsas\ngrep -m1 ' => Rp:' " + code + ".sum\n";
    std::string screen;
    ASSERT_EQ(korv::test::run_doc_example(script, dir, KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0) << screen;
    EXPECT_NEAR(summary_rp(screen), 4.86, 0.03) << screen;
  }
}

// x, y, z of an atom line of a control file.
std::vector<double> atom_of(const std::string& pcr, const std::string& label) {
  std::istringstream in(pcr);
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::string name, type;
    double x, y, z;
    if (f >> name >> type >> x >> y >> z && name == label) return {x, y, z};
  }
  ADD_FAILURE() << label << " not in the control file";
  return {0, 0, 0};
}

// The first a, b, c after "#Cell Info".
std::vector<double> cell_of(const std::string& pcr) {
  const auto at = pcr.find("#Cell Info");
  std::istringstream in(at == std::string::npos ? std::string() : pcr.substr(pcr.find('\n', at) + 1));
  double a = 0, b = 0, c = 0;
  in >> a >> b >> c;
  return {a, b, c};
}

// The control-file page's worked examples: the LaMnO3 job with a distance
// and an angle restraint, and the time-of-flight job.  The restrained Mn-O
// distance and O-Mn-O angle the summary lists are those of the refined
// coordinates of the rewritten file (orthorhombic cell: the distance and
// angle by hand), near their targets, with the fit of the unrestrained job;
// the NAC cell comes to the standard's a = 10.2512 A, and every listed
// reflection has d = a / sqrt(h^2 + k^2 + l^2) and the rise and decay of the
// file's alph1 / d and beta0 + beta1 / d^4.
TEST(Pv2kDocs, ControlFilePageExamplesRun) {
  const std::vector<std::string> s = run_page("control-file.md", 3);
  ASSERT_EQ(s.size(), 3u);
  // 1. Restraints.
  EXPECT_NEAR(summary_rp(s[0]), 4.86, 0.03) << s[0];
  std::smatch m;
  ASSERT_TRUE(std::regex_search(s[0], m, std::regex(R"(\(Mn2 +- O3 +\): +1\.96000 +([0-9.]+))"))) << s[0];
  const double listed_d = std::stod(m[1]);
  ASSERT_TRUE(std::regex_search(s[0], m, std::regex(R"(\(O4 +- Mn2 +- O3 +\): +90\.00 +([0-9.]+))"))) << s[0];
  const double listed_angle = std::stod(m[1]);
  const std::string pcr = korv::test::read_file((fs::current_path() / "control-file_example_1" / "lamno3.pcr").string());
  const std::vector<double> cell = cell_of(pcr), mn = atom_of(pcr, "Mn2"), o3 = atom_of(pcr, "O3"),
                            o4 = atom_of(pcr, "O4");
  // O3 taken by (-x + 1/2, -y, z + 1/2); vectors from Mn2 in angstrom
  const double o3i[3] = {-o3[0] + 0.5, -o3[1], o3[2] + 0.5};
  double u[3], v[3], uu = 0, vv = 0, uv = 0;
  for (int i = 0; i < 3; ++i) {
    u[i] = (o4[i] - mn[i]) * cell[i];
    v[i] = (o3i[i] - mn[i]) * cell[i];
    uu += u[i] * u[i], vv += v[i] * v[i], uv += u[i] * v[i];
  }
  EXPECT_NEAR(listed_d, std::sqrt(vv), 2e-4);
  EXPECT_NEAR(listed_d, 1.96, 3 * 0.005);
  EXPECT_NEAR(listed_angle, std::acos(uv / std::sqrt(uu * vv)) * 180.0 / M_PI, 0.02);
  EXPECT_NEAR(listed_angle, 90.0, 1.5);
  // 2. Strain (Stephens) in the LaMnO3 job, checked in the next test.
  EXPECT_NE(s[1].find("     0.300000     0.200000     0.400000     0.100000     0.100000     0.050000"), std::string::npos)
      << s[1];
  EXPECT_GT(summary_rp(s[1]), 3.0) << s[1];
  // 3. Time of flight.
  ASSERT_TRUE(std::regex_search(s[2], m, std::regex(R"(#Cell Info\n +([0-9.]+))"))) << s[2];
  const double a = std::stod(m[1]);
  EXPECT_NEAR(a, 10.2512, 0.005);
  ASSERT_TRUE(std::regex_search(s[2], m, std::regex(R"(Rwp: +([0-9.]+))"))) << s[2];
  EXPECT_LT(std::stod(m[1]), 12.0);
  // the rows of the reflection table: No. Code H K L Mult Hw TOF Icalc Iobs
  // Sigma HwG HwL ETA d alpha beta
  std::istringstream out(korv::test::read_file((fs::current_path() / "control-file_example_3" / "nac_tof.out").string()));
  int rows = 0;
  for (std::string l; std::getline(out, l);) {
    std::istringstream f(l);
    std::vector<double> r;
    for (double x; f >> x;) r.push_back(x);
    if (r.size() != 17 || !f.eof()) continue;
    const double d = r[14];
    EXPECT_NEAR(d, a / std::sqrt(r[2] * r[2] + r[3] * r[3] + r[4] * r[4]), 2e-5 * d) << l;
    EXPECT_NEAR(r[15], 0.132505 / d, 2e-6 + 1e-5 * r[15]) << l;
    EXPECT_NEAR(r[16], 0.111602 + 0.002727 / (d * d * d * d), 2e-6 + 1e-5 * r[16]) << l;
    ++rows;
  }
  EXPECT_GT(rows, 300);
}

// The strain example of the control-file page: every reflection of phase 1
// in the final list has the widths of the page's formulas, from the values
// of the rewritten file (U, V, W, X, Y refined; the six S_HKL and xi as
// given) and the listed d: FWHM_G^2 = (U + (1 - xi)^2 D^2) tan^2 + V tan + W,
// FWHM_L = (X + xi D) tan + Y / cos, D^2 = 1.8203743e-4 sigma^2(M) d^4 with
// sigma^2(M) the quartic form of mmm; and the page's D^2 of (2 0 0).
TEST(Pv2kDocs, ControlFilePageStrainWidthsAreThePagesFormula) {
  const std::vector<korv::test::Doc_Block> blocks = korv::test::doc_blocks(page("control-file.md"), "sh");
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_NE(blocks[1].text.find("S_400"), std::string::npos);
  const fs::path dir = fs::current_path() / "control-file_strain";
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[1].text, dir, KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0) << screen;
  const std::string pcr = korv::test::read_file((dir / "lamno3.pcr").string());
  const std::string out = korv::test::read_file((dir / "lamno3.out").string());
  std::smatch m;
  const std::string num = R"( +([-0-9.]+))";
  ASSERT_TRUE(std::regex_search(pcr, m, std::regex("Size-Model\n" + num + num + num + num + num))) << pcr;
  const double U = std::stod(m[1]), V = std::stod(m[2]), W = std::stod(m[3]), X = std::stod(m[4]), Y = std::stod(m[5]);
  const double S[6] = {0.3, 0.2, 0.4, 0.1, 0.1, 0.05}, xi = 0.2, lambda = 1.5403;
  const size_t list = out.rfind("Pattern#  1 Phase No.:   1");
  ASSERT_NE(list, std::string::npos);
  std::istringstream in(out.substr(list, out.find("Pattern#  1 Phase No.:   2", list) - list));
  int rows = 0;
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<double> r;
    for (double x; f >> x;) r.push_back(x);
    if (r.size() != 16 || !f.eof()) continue;
    const double h = r[2], k = r[3], L = r[4], d = r[14];
    const double s2m = S[0] * h * h * h * h + S[1] * k * k * k * k + S[2] * L * L * L * L + S[3] * h * h * k * k +
                       S[4] * h * h * L * L + S[5] * k * k * L * L;
    const double D2 = 1.8203743e-4 * s2m * d * d * d * d;
    const double th = std::asin(lambda / (2.0 * d)), t = std::tan(th);
    const double hg = std::sqrt((U + (1 - xi) * (1 - xi) * D2) * t * t + V * t + W);
    const double hl = (X + xi * std::sqrt(D2)) * t + Y / std::cos(th);
    // (the list gives the widths of the last cycle's pattern, computed
    // before that cycle's shifts, each below a tenth of its e.s.d.)
    EXPECT_NEAR(r[11], hg, 2e-5 + 6e-4 * hg) << l;
    EXPECT_NEAR(r[12], hl, 2e-5 + 6e-4 * hl) << l;
    if (h == 2 && k == 0 && L == 0) {
      // the page: d = 2.8663 A, 2theta 31.16 degrees, D^2 = 0.0590
      EXPECT_NEAR(d, 2.8663, 0.0005);
      EXPECT_NEAR(r[7], 31.16, 0.02);
      EXPECT_NEAR(D2, 0.0590, 0.0005);
    }
    ++rows;
  }
  EXPECT_GT(rows, 250);
}

}  // namespace pv2k_docs_test
