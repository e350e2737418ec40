// docs/user/tabulix.md as a user follows it: its worked example runs as
// written and reports P n m a as International Tables A gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_test_docs.h"

namespace tabulix_docs_test {

TEST(TabulixDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/tabulix.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  for (const char* fact : {"Number of Space group:  62", "Hall Symbol: -P 2ac 2n", "General multiplicity:   8",
                           "      4       c              x,1/4,z", "      4       b              0,0,1/2",
                           "      4       a              0,0,0"})
    EXPECT_NE(screen.find(fact), std::string::npos) << fact << "\n" << screen;
}

}  // namespace tabulix_docs_test
