// docs/user/fetchruns.md as a user follows it: the PX5 numors add up to
// the sums of their counts, and the single-crystal grid of the example has
// the cell of its UB matrix and the size of a 20 x 20 x 20 grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_test_docs.h"

namespace fetchruns_docs_test {

TEST(FetchrunsDocs, WorkedExamplesRun) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/fetchruns.md", "sh");
  ASSERT_EQ(blocks.size(), 2u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "fetchruns_px5",
                                        KORV_BUILD_DIR, KORV_SOURCE_DIR, screen),
            0)
      << screen;
  // Counts 11..15 and 21..25 at 7.5 to 8.3 degrees by 0.2: their sums with
  // the square roots of the sums as sigmas, in three F14.5 columns.
  for (const char* line : {"       7.50000      32.00000       5.65685\n", "       8.30000      40.00000       6.32456\n"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[1].text, std::filesystem::current_path() / "fetchruns_sc",
                                        KORV_BUILD_DIR, KORV_SOURCE_DIR, screen),
            0)
      << screen;
  EXPECT_NE(screen.find(" => Cell parameters:     4.0000    5.0000    6.0000   90.00   90.00   90.00"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("hmin=(   1.125  -0.429  -0.380)   hmax=(   1.603  -0.200   0.380)"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" 32116 "), std::string::npos) << screen;
}

}  // namespace fetchruns_docs_test
