// docs/user/propscan.md as a user follows it: its worked example runs as
// written and finds k = (1/2, 0, 0), whose satellites lie where the metric
// of the cell puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "korv_test_docs.h"

namespace propscan_docs_test {

TEST(PropscanDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/propscan.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(screen, m,
                                std::regex(R"(Best R-factor: +([0-9.]+) %.*\n +k += \( +([-0-9.]+) +([-0-9.]+) +([-0-9.]+)\))")))
      << screen;
  EXPECT_NEAR(std::stod(m[1]), 0.0069, 1e-4);
  EXPECT_NEAR(std::stod(m[2]), 0.5, 1e-4);
  EXPECT_NEAR(std::stod(m[3]), 0.0, 1e-4);
  EXPECT_NEAR(std::stod(m[4]), 0.0, 1e-4);
  // Each listed satellite |H - k|* of the orthorhombic cell at 2.45 A, by
  // hand: d* = sqrt(((h - 1/2)/a)^2 + (k/b)^2 + (l/c)^2), 2theta = 2 asin(lambda d*/2).
  const double a = 5.43, b = 7.66, c = 5.38, lambda = 2.45, deg = 180.0 / std::acos(-1.0);
  const std::regex row(R"(\n +(-?\d+) +(-?\d+) +(-?\d+) +1 +([0-9.]+) +([0-9.]+) +([0-9.]+) +([0-9.]+) +-?[0-9.]+)");
  int rows = 0;
  for (auto it = std::sregex_iterator(screen.begin(), screen.end(), row); it != std::sregex_iterator(); ++it) {
    const std::smatch& r = *it;
    const double h = std::stod(r[1]) - 0.5, k = std::stod(r[2]), l = std::stod(r[3]);
    const double dstar = std::sqrt(h * h / (a * a) + k * k / (b * b) + l * l / (c * c));
    EXPECT_NEAR(std::stod(r[4]), dstar, 1e-4) << r[0];
    EXPECT_NEAR(std::stod(r[6]), 2.0 * std::asin(lambda * dstar / 2.0) * deg, 2e-3) << r[0];
    EXPECT_NEAR(std::stod(r[6]), std::stod(r[7]), 0.05) << r[0];  // within the file's tolerance
    ++rows;
  }
  EXPECT_EQ(rows, 8) << screen;
  // The first one as the page computes it: 0.5/5.43 and 12.953 degrees,
  // listed by its last match, the parent (1, 0, 0) (H = (0, 0, 0) gives the
  // same |H - k|* and comes first in the list of parents).
  EXPECT_NE(screen.find("     1  0  0   1      0.0921      0.0921     12.9534     12.9530"), std::string::npos)
      << screen;
  EXPECT_NEAR(2.0 * std::asin(lambda * (0.5 / a) / 2.0) * deg, 12.953, 5e-4);
}

}  // namespace propscan_docs_test
