// The console pages symmodes.md, ciforge.md and spinlore.md as a user
// follows them: each worked example runs as written and prints what the
// page states, checked against group theory and the published structure.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "korv_test_docs.h"
#include "korv_test_files.h"
#include "user_pages_irreps.h"
#include "user_pages_lamno3_cif.h"

namespace user_pages_console_test {

std::string page(const std::string& name) { return std::string(KORV_SOURCE_DIR) + "/docs/user/" + name; }

// Runs the page's only sh block in a folder of its own; the screen.
std::string run_page(const std::string& name) {
  const auto blocks = korv::test::doc_blocks(page(name), "sh");
  EXPECT_EQ(blocks.size(), 1u) << name;
  if (blocks.empty()) return {};
  std::string screen;
  const std::filesystem::path dir = std::filesystem::current_path() / ("page " + name + ".d");
  EXPECT_EQ(korv::test::run_doc_example(blocks[0].text, dir, KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0) << screen;
  return screen;
}

// Mn on 4b of P n m a, k = 0: four atoms, three moment components, so the
// magnetic representation has dimension 12; 4b is a centre of symmetry and
// a moment is even under inversion, so only the four irreps of mmm even
// under -1 occur, 12 / 4 = 3 times each.  Which of the eight are even is
// read from the character table the listing prints (the column of the
// operator -x,-y,-z).
TEST(UserPages, SymmodesLaMnO3Modes) {
  const std::string screen = run_page("symmodes.md");
  const std::filesystem::path dir = std::filesystem::current_path() / "page symmodes.md.d";
  const std::string bsr = korv::test::read_file((dir / "lamno3.bsr").string());
  int even = 0;
  const std::string expected = user_pages_test::expected_decomposition(bsr, "Magnetic", +1, even);
  EXPECT_EQ(even, 4);
  EXPECT_NE(screen.find(expected), std::string::npos) << expected << "\n" << screen;
  EXPECT_NE(korv::test::read_file(page("symmodes.md")).find(expected), std::string::npos) << expected;
  // One block of lines per irrep of the decomposition.
  EXPECT_NE(screen.find("\n4\n"), std::string::npos) << screen;
}

// LaMnO3 (P n m a, Z = 4): B = 8 pi^2 Uiso of the CIF, the occupancy the
// site multiplicity over the general one (8): 4c and 4b 0.5, 8d 1.
TEST(UserPages, CiforgeLaMnO3Phase) {
  const std::string screen = run_page("ciforge.md");
  user_pages_test::expect_lamno3_cif_sites(screen, korv::test::read_file(page("ciforge.md")));
  EXPECT_NE(screen.find("NPATT      2"), std::string::npos) << screen;
}

// Pn'ma' is BNS 62.448, a type-3 group of the eight operators of P n m a;
// on 4c (the unprimed mirror m_y) a moment can only lie along b.
TEST(UserPages, SpinlorePnma) {
  const std::string screen = run_page("spinlore.md");
  EXPECT_NE(screen.find("BNS:62.448       Pn'ma'"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Number of operators:   8"), std::string::npos) << screen;
  EXPECT_NE(screen.find("(x,1/4,z;0,v,0)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Wyckoff site #  2:    4   4c"), std::string::npos) << screen;
}

}  // namespace user_pages_console_test
