// The basis functions symmodes writes for control files, used by the
// refinement program: on LaMnO3 (Pnma, k = 0, Mn at 4b), the one
// representation whose functions reproduce the moment matrices of the
// bundled Pn'ma' job is pasted into that job in place of its operators, and
// the refinement must reach the same fit and the same moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_shell.h"

namespace symmodes_pv2k_test {

namespace fs = std::filesystem;

std::string pv2k_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> pv2k_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct Pv2k_Block {
  int irrep = 0;
  std::vector<std::string> lines;
  std::vector<std::vector<double>> basr;  // per operator: 3 * N_Bas reals
};

// The blocks of a .fp file, each with the number of its representation.
std::vector<Pv2k_Block> pv2k_blocks(const fs::path& fp) {
  std::vector<Pv2k_Block> blocks;
  int irrep = 0;
  bool inside = false;
  const std::regex rep(R"(IRrep\(\s*(\d+)\))");
  for (const std::string& l : pv2k_lines(fp)) {
    std::smatch m;
    if (!inside && std::regex_search(l, m, rep)) irrep = std::stoi(m[1]);
    if (l.find("Block-of-lines for PCR start") != std::string::npos) {
      inside = true;
      blocks.push_back(Pv2k_Block{irrep, {}, {}});
      continue;
    }
    if (l.find("End-of-block of lines for PCR") != std::string::npos) {
      inside = false;
      continue;
    }
    if (!inside) continue;
    blocks.back().lines.push_back(l);
    if (l.rfind("BASR", 0) == 0) {
      std::istringstream in(l.substr(4));
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      blocks.back().basr.push_back(v);
    }
  }
  return blocks;
}

int pv2k_run(const std::string& command) { return std::system((command + " > run.log 2>&1").c_str()); }

// " => Rp:  4.85     Rwp:  6.05     Rexp:    4.89 Chi2:  1.53 ..." of a
// summary file.
std::string pv2k_r_factors(const fs::path& sum) {
  const std::string s = pv2k_text(sum);
  const size_t at = s.find(" => Rp:");
  if (at == std::string::npos) return {};
  return s.substr(at, s.find('\n', at) - at);
}

// The first number after `key` on the first line that starts with the label
// `atom` in the summary's section headed `section`.
double pv2k_moment_after(const fs::path& sum, const std::string& section, const std::string& atom,
                         const std::string& key) {
  bool moments = false;
  for (const std::string& l : pv2k_lines(sum)) {
    if (l.find(section) != std::string::npos) moments = true;
    if (!moments) continue;
    std::istringstream in(l);
    std::string first;
    in >> first;
    if (first != atom) continue;
    const size_t at = l.find(key, l.find(atom) + atom.size());
    if (at == std::string::npos) continue;
    return std::strtod(l.c_str() + at + key.size(), nullptr);
  }
  return std::nan("");
}

TEST(SymmodesPv2k, BasisFunctionsRefineTheSameMagneticStructureAsTheMomentMatrices) {
  const fs::path dir = fs::current_path() / "lamno3_basis";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(LAMNO3_EXAMPLE)) fs::copy_file(e.path(), dir / e.path().filename());
  fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", dir / "lamno3.smb");
  fs::current_path(dir);
  ASSERT_EQ(pv2k_run(korv::test::shell_quoted(SYMMODES_EXE) + " lamno3"), 0) << pv2k_text("run.log");

  // The Pn'ma' moment matrices of the bundled job, on the four operators
  // that generate the Mn orbit: u -> (u, u, -u, -u), v -> (v, v, v, v),
  // w -> (w, -w, -w, w).
  const std::vector<std::vector<double>> pnma_prime = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}};
  const std::vector<Pv2k_Block> blocks = pv2k_blocks("lamno3.fp");
  ASSERT_EQ(blocks.size(), 4u);  // four one-dimensional representations hold the Mn site, 3 times each
  const Pv2k_Block* chosen = nullptr;
  for (const Pv2k_Block& b : blocks) {
    ASSERT_EQ(b.basr.size(), 4u) << "IRrep " << b.irrep;
    for (const auto& v : b.basr) ASSERT_EQ(v.size(), 9u) << "IRrep " << b.irrep;  // three functions
    if (b.basr == pnma_prime) {
      EXPECT_EQ(chosen, nullptr) << "two representations hold one arrangement";
      chosen = &b;
    }
  }
  ASSERT_NE(chosen, nullptr) << "no representation holds the Pn'ma' arrangement";

  // The bundled job, and the same job with the block in place of its
  // operators: Isy -2, the moment Rx becomes the coefficient C1; the four
  // operators make each Mn once, where the eight of the original made each
  // twice with occupancy 0.5.
  std::vector<std::string> pcr = pv2k_lines("lamno3.pcr");
  auto at = [&pcr](size_t from, auto pred) {
    for (size_t i = from; i < pcr.size(); ++i)
      if (pred(pcr[i])) return i;
    return pcr.size();
  };
  auto starts = [](const char* head) { return [head](const std::string& l) { return l.rfind(head, 0) == 0; }; };
  const size_t title = at(0, [](const std::string& l) { return l == "LaMnO3 magnetic Pn'ma'"; });
  const size_t phase_line = at(title, starts("!Nat")) + 1;
  ASSERT_LT(phase_line, pcr.size());
  const std::string isy = "   1   0  -1   0   0";
  ASSERT_NE(pcr[phase_line].find(isy), std::string::npos) << pcr[phase_line];
  pcr[phase_line].replace(pcr[phase_line].find(isy), isy.size(), "   1   0  -2   0   0");
  const size_t first = at(phase_line, starts("P m m m"));
  const size_t atoms = at(first, starts("!Atom"));
  ASSERT_LT(atoms, pcr.size());
  ASSERT_EQ(pcr[atoms - 1].rfind("MSYM", 0), 0u) << pcr[atoms - 1];
  pcr.erase(pcr.begin() + static_cast<long>(first), pcr.begin() + static_cast<long>(atoms));
  pcr.insert(pcr.begin() + static_cast<long>(first), chosen->lines.begin(), chosen->lines.end());
  const size_t mn = at(first, starts("Mn     MMN3"));
  ASSERT_LT(mn, pcr.size());
  const std::string occ = "0.30000  0.50000";
  ASSERT_NE(pcr[mn].find(occ), std::string::npos) << pcr[mn];
  pcr[mn].replace(pcr[mn].find(occ), occ.size(), "0.30000  1.00000");
  {
    std::ofstream out("basis.pcr");
    for (const std::string& l : pcr) out << l << '\n';
  }

  ASSERT_EQ(pv2k_run(korv::test::shell_quoted(PV2K_EXE) + " lamno3 LaMnO3_50k.gsas"), 0) << pv2k_text("run.log");
  ASSERT_EQ(pv2k_run(korv::test::shell_quoted(PV2K_EXE) + " basis LaMnO3_50k.gsas"), 0) << pv2k_text("run.log");
  const std::string r_moments = pv2k_r_factors("lamno3.sum");
  ASSERT_FALSE(r_moments.empty());
  EXPECT_EQ(pv2k_r_factors("basis.sum"), r_moments);
  const double rx = pv2k_moment_after("lamno3.sum", "==> MAGNETIC MOMENT PARAMETERS", "Mn", "");
  const double c1 = pv2k_moment_after("basis.sum", "==>  COEFFICIENTS OF BASIS VECTORS", "Mn", "C1=");
  EXPECT_NEAR(c1, 3.537, 0.002);  // the example's moment (3.541 before the Lorentz factor followed the cell)
  EXPECT_NEAR(rx, c1, 0.001);
}

}  // namespace symmodes_pv2k_test
