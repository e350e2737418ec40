// docs/user/pairdist.md as a user follows it: its worked example runs as
// written and lists the neighbour shells of fcc nickel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "korv_test_docs.h"

namespace pdf_docs_test {

TEST(PairdistDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/pairdist.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  // fcc, a = 3.524 A: shells at a sqrt(n/2) with 12, 6, 24, 12, 24 neighbours
  // of each of the cell's four atoms.
  const double a = 3.524;
  const struct {
    int n, neighbours;
  } shells[] = {{1, 12}, {2, 6}, {3, 24}, {4, 12}, {5, 24}};
  std::vector<std::pair<double, int>> listed;
  const std::regex row(R"(\n +[0-9]+ +([0-9.]+) +[0-9.]+ +([0-9]+))");
  for (std::sregex_iterator it(screen.begin(), screen.end(), row), end; it != end; ++it)
    listed.emplace_back(std::stod((*it)[1]), std::stoi((*it)[2]));
  ASSERT_GE(listed.size(), 5u) << screen;
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(listed[k].first, a * std::sqrt(shells[k].n / 2.0), 1e-3) << k;
    EXPECT_EQ(listed[k].second, 4 * shells[k].neighbours) << k;
  }
}

}  // namespace pdf_docs_test
