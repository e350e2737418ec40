// docs/user/valtrix.md as a user follows it: its worked example runs as
// written and gives the Mn-O bonds and oxide percolation it states.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "korv_test_docs.h"

namespace valtrix_docs_test {

TEST(ValtrixDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/valtrix.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  // The three pairs of Mn-O bonds the page states.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      screen, m,
      std::regex(R"(Bond type: MN - O +Num: +6\s+Num. Bonds +Distance\s+2 +([0-9.]+)\s+2 +([0-9.]+)\s+2 +([0-9.]+))")))
      << screen;
  EXPECT_NEAR(std::stod(m[1]), 1.9115, 1e-4);
  EXPECT_NEAR(std::stod(m[2]), 1.9634, 1e-4);
  EXPECT_NEAR(std::stod(m[3]), 2.1680, 1e-4);
  // Mn-O3 by hand: Mn at (0, 0, 1/2), O3 (0.48775, 0.25, 0.07436) moved to
  // (x - 1/2, y, 1/2 - z), in the orthorhombic cell of the example.
  const double a = 5.7327, b = 7.67381, c = 5.53544;
  const double dx = (0.48775 - 0.5) * a, dy = 0.25 * b, dz = (0.5 - 0.07436 - 0.5) * c;
  EXPECT_NEAR(std::stod(m[2]), std::sqrt(dx * dx + dy * dy + dz * dz), 1e-4);
  // The percolation the page states: none along a, along b and c.
  EXPECT_NE(screen.find("Percolation along a: No"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Percolation along b: Yes"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Percolation along c: Yes"), std::string::npos) << screen;
}

}  // namespace valtrix_docs_test
