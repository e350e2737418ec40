// docs/user/layerfault.md as a user follows it: its worked example runs as
// written, naming the suite folder in PRAVELIN itself, and gives graphite's two-layer template and a
// simulated pattern.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "korv_test_docs.h"

namespace layerfault_docs_test {

TEST(LayerfaultDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/layerfault.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  // The example names the suite folder itself.
  ASSERT_EQ(korv::test::run_doc_example("unset PRAVELIN\n" + blocks[0].text,
                                        std::filesystem::current_path() / "example", KORV_BUILD_DIR, KORV_SOURCE_DIR,
                                        screen),
            0)
      << screen;
  EXPECT_NE(screen.find(" => Layerfault input file is written: graphite.flts"), std::string::npos) << screen;
  // Two layers of two carbon atoms each.
  EXPECT_NE(screen.find("\n4\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => LAYERFAULT ended normally...."), std::string::npos) << screen;
  // The pattern file: its name line, then first angle, step, last angle.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(\n +10\.0000 +0\.0100 +120\.0000\n)"))) << screen;
}

}  // namespace layerfault_docs_test
