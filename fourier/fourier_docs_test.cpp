// docs/user/fourier.md as a user follows it: its worked example runs as
// written and gives the NaCl map the page describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_test_docs.h"

namespace fourier_docs_test {

TEST(FourierDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/fourier.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  // The summary on the screen, then the peak file: Cl at 1/2,0,0 (an image
  // of 4b under the F centring) above Na at the origin (4a).
  EXPECT_NE(screen.find(" => Map: Fourier Fo on a "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Peaks found: 3 (listed in nacl.pks)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("       Pk_1    0.5000    0.0000    0.0000"), std::string::npos) << screen;
  EXPECT_NE(screen.find("       Pk_2    0.0000    0.0000    0.0000"), std::string::npos) << screen;
}

}  // namespace fourier_docs_test
