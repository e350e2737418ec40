// The README's MnF2 example carried on: Spintrans writes the control file
// from the magnetic CIF, whose type symbols are ions (Mn2+, F1-), and the
// refinement program calculates its neutron pattern: the ion F1- is written
// as the element F, whose scattering length pv2k looks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_folders.h"
#include "korv_test_programs.h"

namespace spintrans_pv2k_test {

namespace fs = std::filesystem;

// |F|^2 of h k l in MnF2 (rutile type, P4_2/mnm: Mn on 2a, F on 4f at
// (x, x, 0) with x = 0.305; the mcif's Biso 0.40 and 0.55) with the bound
// coherent lengths of Mn, -3.73 fm, and F, 5.654 fm (V. F. Sears, Neutron
// News 3 (1992) 26), in 1e-12 cm.
double nuclear_f2(int h, int k, int l, double s) {
  const double x = 0.305;
  struct Site {
    double b, B, r[3];
  } sites[] = {{-0.373, 0.40, {0, 0, 0}},          {-0.373, 0.40, {0.5, 0.5, 0.5}},
               {0.5654, 0.55, {x, x, 0}},          {0.5654, 0.55, {-x, -x, 0}},
               {0.5654, 0.55, {0.5 + x, 0.5 - x, 0.5}}, {0.5654, 0.55, {0.5 - x, 0.5 + x, 0.5}}};
  double re = 0, im = 0;
  for (const Site& t : sites) {
    const double phase = 2.0 * M_PI * (h * t.r[0] + k * t.r[1] + l * t.r[2]);
    const double w = t.b * std::exp(-t.B * s * s);
    re += w * std::cos(phase);
    im += w * std::sin(phase);
  }
  return re * re + im * im;
}

TEST(SpintransPv2k, MnF2ExampleCalculatesItsPattern) {
  const korv::test::Scratch_Dir dir("spintrans_pv2k");
  fs::copy_file(fs::path(SPINTRANS_EXAMPLES) / "mnf2.mcif", dir.path / "mnf2.mcif");
  const korv::test::Program_Run st =
      korv::test::run_program(SPINTRANS_EXE, {"mnf2"}, dir.path, {{"PRAVELIN", KORV_SUITE}});
  ASSERT_EQ(st.status, 0) << st.output;
  const std::string pcr = korv::test::read_file((dir.path / "mnf2.pcr").string());
  // The ion F1- of the CIF is written as the element F (pv2k takes a
  // neutron length by the element symbol, its first two characters).
  ASSERT_NE(pcr.find("\nF1     F         1  0 "), std::string::npos) << pcr;
  ASSERT_EQ(pcr.find("F1- "), std::string::npos) << pcr;
  const korv::test::Program_Run run = korv::test::run_program(PV2K_EXE, {"mnf2"}, dir.path);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("NOT FOUND"), std::string::npos) << run.output;
  const std::string out = korv::test::read_file((dir.path / "mnf2.out").string());
  EXPECT_NE(out.find(" F      0.5654"), std::string::npos) << out.substr(0, 20000);

  // The rows of the reflection table: No. Code H K L Mult Hw 2theta Icalc
  // Imag Iobs Sigma HwG HwL ETA d CORR.
  // one key for the equivalents of 4/mmm: (h k l), (k h l), signs
  auto form = [](int h, int k, int l) {
    return std::tuple<int, int, int>{std::max(std::abs(h), std::abs(k)), std::min(std::abs(h), std::abs(k)), std::abs(l)};
  };
  std::map<std::tuple<int, int, int>, std::vector<double>> rows;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() == 17 && f.eof()) rows[form(static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]))] = v;
  }
  ASSERT_GT(rows.size(), 20u);
  // Spintrans's wavelength without a settings file; the Bragg angles of
  // the tetragonal cell a = 4.873, c = 3.310 A.
  const double lambda = 1.56, a = 4.873, c = 3.310;
  auto listed = [&](int h, int k, int l) -> const std::vector<double>& {
    static const std::vector<double> none;
    const auto it = rows.find(form(h, k, l));
    EXPECT_NE(it, rows.end()) << h << k << l;
    return it == rows.end() ? none : it->second;
  };
  // Nuclear reflections (h + k + l even: the two Mn moments cancel) as
  // m |F|^2 / (sin^2 theta cos theta), relative to (2 0 0).
  struct Ref {
    int h, k, l, m;
  } nuclear[] = {{1, 1, 0, 4}, {1, 0, 1, 8}, {2, 0, 0, 4}, {2, 1, 1, 16}, {2, 2, 0, 4}, {0, 0, 2, 2}, {3, 1, 0, 8}};
  auto hand = [&](const Ref& r) {
    const double d = 1.0 / std::sqrt((r.h * r.h + r.k * r.k) / (a * a) + r.l * r.l / (c * c));
    const double th = std::asin(lambda / (2.0 * d));
    return std::pair{r.m * nuclear_f2(r.h, r.k, r.l, 0.5 / d) / (std::sin(th) * std::sin(th) * std::cos(th)),
                     2.0 * th * 180.0 / M_PI};
  };
  const std::vector<double>& ref = listed(2, 0, 0);
  ASSERT_EQ(ref.size(), 17u);
  const double scale = ref[8] / hand(nuclear[2]).first;
  for (const Ref& r : nuclear) {
    SCOPED_TRACE(std::to_string(r.h) + std::to_string(r.k) + std::to_string(r.l));
    const std::vector<double>& v = listed(r.h, r.k, r.l);
    if (v.size() != 17) continue;
    const auto [i, tth] = hand(r);
    EXPECT_NEAR(v[7], tth, 0.002);
    EXPECT_NEAR(v[8], scale * i, 0.06 + 2e-3 * v[8]);
  }
  // Magnetic: the moments along c give (0 0 1) nothing (only the part of
  // the moment normal to the scattering vector scatters), (1 0 0) the
  // strongest line.
  ASSERT_EQ(listed(0, 0, 1).size(), 17u);
  EXPECT_NEAR(listed(0, 0, 1)[8], 0.0, 0.05);
  ASSERT_EQ(listed(1, 0, 0).size(), 17u);
  for (const auto& [hkl, v] : rows) EXPECT_LE(v[8], listed(1, 0, 0)[8]);
}

// The reflection rows of a listing (No. Code H K L Mult Hw 2theta Icalc
// Imag ...), by the row's h k l as listed.
std::map<std::tuple<int, int, int>, std::vector<double>> reflection_rows(const std::string& out) {
  std::map<std::tuple<int, int, int>, std::vector<double>> rows;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() == 17 && f.eof())
      rows[{static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4])}] = v;
  }
  return rows;
}

// The atom line of label in a control file and the line of its moment
// (the line that ends "<-MagPar" after it).
std::pair<std::string, std::string> atom_lines(const std::string& pcr, const std::string& label) {
  std::istringstream in(pcr);
  std::string atom, moment;
  for (std::string l; std::getline(in, l);) {
    if (atom.empty() && l.rfind(label + " ", 0) == 0) atom = l;
    else if (!atom.empty() && moment.empty() && l.find("<-MagPar") != std::string::npos) moment = l;
  }
  return {atom, moment};
}

// The round trip of a magnetic job: Spintrans writes the control file of a
// Cr3+ antiferromagnet (the MnF2 example with Cr3+ of 3 Bohr magnetons in
// place of Mn2+), pv2k calculates it and writes its magnetic CIF, which
// names the element of the form factor ("Cr"); Spintrans reads that file
// back and pv2k calculates the control file it writes: the same moment and
// the same nuclear intensities (a bare "Cr" takes Spintrans's own form
// factor, so the magnetic ones may differ).
TEST(SpintransPv2k, MagneticCifReadBackKeepsTheMoments) {
  const korv::test::Scratch_Dir dir("spintrans_round_trip");
  std::string mcif = korv::test::read_file((fs::path(SPINTRANS_EXAMPLES) / "mnf2.mcif").string());
  auto replace_all = [&](const std::string& a, const std::string& b) {
    for (size_t at; (at = mcif.find(a)) != std::string::npos;) mcif.replace(at, a.size(), b);
  };
  replace_all("Mn2+", "Cr3+");
  replace_all("Mn1", "Cr1");
  replace_all("0.0 0.0 5.0 0,0,mz", "0.0 0.0 3.0 0,0,mz");
  ASSERT_NE(mcif.find("Cr1 0.0 0.0 3.0"), std::string::npos);
  {
    std::ofstream f(dir.path / "crf2.mcif");
    f << mcif;
  }
  const auto spintrans = [&](const std::string& code) {
    const korv::test::Program_Run st = korv::test::run_program(SPINTRANS_EXE, {code}, dir.path, {{"PRAVELIN", KORV_SUITE}});
    EXPECT_EQ(st.status, 0) << st.output;
    return korv::test::read_file((dir.path / (code + ".pcr")).string());
  };
  const auto pv2k = [&](const std::string& code) {
    const korv::test::Program_Run run = korv::test::run_program(PV2K_EXE, {code}, dir.path);
    EXPECT_EQ(run.status, 0) << run.output;
    return korv::test::read_file((dir.path / (code + ".out")).string());
  };
  const std::string first_pcr = spintrans("crf2");
  const auto first = atom_lines(first_pcr, "Cr1");
  ASSERT_NE(first.first.find(" MCR3 "), std::string::npos) << first_pcr;
  const std::string first_out = pv2k("crf2");
  // pv2k's magnetic CIF of phase 1 names the element
  const std::string written = korv::test::read_file((dir.path / "crf21.mcif").string());
  EXPECT_NE(written.find(" Cr1 Cr "), std::string::npos) << written;
  fs::copy_file(dir.path / "crf21.mcif", dir.path / "crback.mcif");
  const std::string back_pcr = spintrans("crback");
  const auto back = atom_lines(back_pcr, "Cr1");
  ASSERT_FALSE(back.first.empty()) << back_pcr;
  std::istringstream a(first.first), b(back.first);
  std::string label, typ_first, typ_back;
  a >> label >> typ_first;
  b >> label >> typ_back;
  EXPECT_EQ(typ_back.substr(0, 3), typ_first.substr(0, 3));  // a Cr form factor
  auto numbers = [](const std::string& l) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    return v;
  };
  const std::vector<double> m1 = numbers(first.second), m2 = numbers(back.second);
  ASSERT_GE(m1.size(), 3u);
  ASSERT_GE(m2.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m2[static_cast<size_t>(i)], m1[static_cast<size_t>(i)], 1e-5) << i;
  EXPECT_NEAR(m1[2], 3.0, 1e-6);
  // the listings: every nuclear reflection (h + k + l even) with the same
  // calculated intensity (the B written as U and back moves them by 1e-4),
  // the magnetic ones (h + k + l odd) still there
  const auto rows1 = reflection_rows(first_out), rows2 = reflection_rows(pv2k("crback"));
  ASSERT_GT(rows1.size(), 20u);
  ASSERT_EQ(rows2.size(), rows1.size());
  int magnetic = 0;
  for (const auto& [hkl, v] : rows1) {
    const auto it = rows2.find(hkl);
    ASSERT_NE(it, rows2.end());
    const auto [h, k, l] = hkl;
    const bool odd = (h + k + l) % 2 != 0;
    if (!odd) {
      EXPECT_NEAR(it->second[8], v[8], 0.05 + 1e-3 * v[8]) << h << " " << k << " " << l;
    } else if (v[8] > 1.0) {
      EXPECT_GT(it->second[8], 0.5 * v[8]) << h << " " << k << " " << l;
    }
    magnetic += odd && v[8] > 1.0;
  }
  EXPECT_GT(magnetic, 5);
}

}  // namespace spintrans_pv2k_test
