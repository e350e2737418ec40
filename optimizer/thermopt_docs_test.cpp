// docs/user/thermopt.md as a user follows it: its worked example runs as
// written and finds the oxygen position of rutile.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "korv_test_docs.h"

namespace thermopt_docs_test {

TEST(ThermoptDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/thermopt.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  // O on 4f (x, x, 0), x = 0.30478 (Burdett et al., J. Am. Chem. Soc. 109
  // (1987) 3639).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(Atom +O1 +O +([0-9.]+) +([0-9.]+) +([0-9.]+))"))) << screen;
  EXPECT_NEAR(std::stod(m[1]), 0.30478, 0.002);
  EXPECT_NEAR(std::stod(m[2]), std::stod(m[1]), 1e-5);
  EXPECT_NEAR(std::stod(m[3]), 0.0, 1e-5);
}

}  // namespace thermopt_docs_test
