// docs/user/curvidex.md as a user follows it: the worked example fits the
// (002) and (102) doublets of fluorapatite from the bundled job file, and
// the fitted positions are checked against the hexagonal cell; every
// bundled file the page names exists.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "korv_test_docs.h"
#include "korv_test_files.h"

namespace curvidex_classic_docs_test {

namespace fs = std::filesystem;

// 2theta (degrees) of hkl for a hexagonal cell: 1/d^2 = 4/3 (h^2 + hk +
// k^2)/a^2 + l^2/c^2 and lambda = 2 d sin(theta).
double hexagonal_two_theta(int h, int k, int l) {
  const double a = 9.37172, c = 6.88587, lambda = 1.540560;  // the page's cell, Cu K-alpha1
  const double inv_d2 = 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c);
  return 2.0 * std::asin(lambda * std::sqrt(inv_d2) / 2.0) * 180.0 / 3.141592653589793;
}

std::string page() { return korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/docs/user/curvidex.md"); }

TEST(CurvidexDocs, WorkedExampleFitsTheCellsDoublets) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/curvidex.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  const fs::path dir = fs::current_path() / "curvidex_docs_fap";
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, dir, KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0) << screen;
  for (const char* f : {"FAP_PF.OUT", "FAP_PF.PLV", "FAP_PF.REF", "FAP_PF.RST", "FAP_PF.new"})
    EXPECT_NE(screen.find(std::string(f) + "\n"), std::string::npos) << f << screen;
  // The last two lines: position and intensity of each peak.
  std::istringstream in(screen.substr(screen.find("FAP_PF.new\n") + 11));
  double p002 = 0, i002 = 0, p102 = 0, i102 = 0;
  ASSERT_TRUE(in >> p002 >> i002 >> p102 >> i102) << screen;
  const double want_002 = hexagonal_two_theta(0, 0, 2), want_102 = hexagonal_two_theta(1, 0, 2);
  EXPECT_NEAR(want_002, 25.856, 0.001);  // the values the page quotes
  EXPECT_NEAR(want_102, 28.130, 0.001);
  // The zero shift moves both alike; the separation is the cell's.
  EXPECT_NEAR(p002 - want_002, p102 - want_102, 0.01) << screen;
  EXPECT_LT(std::fabs(p002 - want_002), 0.1) << screen;
  EXPECT_GT(i002, 0.0);
  EXPECT_GT(i102, 0.0);
  // The page quotes what the run printed.
  const size_t at = screen.find("FAP_PF.new\n") + 11;
  EXPECT_NE(page().find("```\n" + screen.substr(at) + "```\n"), std::string::npos) << screen.substr(at);
}

// Each bundled file the page names (examples/...) is in the source tree.
TEST(CurvidexDocs, NamedExampleFilesExist) {
  const std::string text = page();
  const std::regex path_re(R"(examples/[A-Za-z0-9_./-]*[A-Za-z0-9_])");
  std::set<std::string> named;
  for (std::sregex_iterator it(text.begin(), text.end(), path_re), end; it != end; ++it) named.insert(it->str());
  EXPECT_GE(named.size(), 5u);
  for (const std::string& p : named) EXPECT_TRUE(fs::exists(fs::path(KORV_SOURCE_DIR) / p)) << p;
}

}  // namespace curvidex_classic_docs_test
