// docs/user/densiview.md as a user follows it: the scripted session on the
// NaCl job writes the first section along c, whose densities at the origin
// (Na) and at 1/2 0 0 (Cl by the face centring) are the Fourier sums of the
// point-atom structure factors, worked out here from the page's numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_docs.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace densiview_docs_test {

// (F000 + sum over the m-3m images of the file's reflections, |h|,|k|,|l| <= 8)
// / V, with F = 112 for h, k, l all even and -24 for all odd; sign +1 at the
// origin, (-1)^h at 1/2 0 0 (h odd for the odd terms).
double point_atom_density(int odd_sign) {
  int even = 0, odd = 0;
  for (int h = -8; h <= 8; ++h)
    for (int k = -8; k <= 8; ++k)
      for (int l = -8; l <= 8; ++l) {
        if (h % 2 == 0 && k % 2 == 0 && l % 2 == 0) ++even;
        else if (h % 2 != 0 && k % 2 != 0 && l % 2 != 0) ++odd;
      }
  return (112.0 * even - odd_sign * 24.0 * odd) / (5.64 * 5.64 * 5.64);
}

TEST(DensiviewDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/densiview.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "densiview_nacl",
                                        KORV_BUILD_DIR, KORV_SOURCE_DIR, screen),
            0)
      << screen;
  for (const auto& [u, rho] : {std::pair{0.0, point_atom_density(1)}, std::pair{0.5, point_atom_density(-1)}}) {
    char want[64];
    std::snprintf(want, sizeof want, "%10.4f%10.4f   %15.3f\n", u, 0.0, rho);
    EXPECT_NE(screen.find(want), std::string::npos) << want << screen;
  }
  EXPECT_NE(screen.find("CELL      5.64000     5.64000     5.64000    90.00000    90.00000    90.00000"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("%!PS-Adobe-3.0"), std::string::npos) << screen;
  // The page quotes the two lines of the section it prints.
  const std::string page = korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/docs/user/densiview.md");
  EXPECT_NE(page.find("    0.0000    0.0000           386.609\n    0.5000    0.0000           523.594\n"),
            std::string::npos);
}

// The documentation's promise for every windowed program: without a display
// it says so and ends with status 1 (the display backend would abort).
TEST(DensiviewDocs, WithoutADisplayItSaysSo) {
  const std::string out = (std::filesystem::current_path() / "densiview_no_display.txt").string();
  const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                           korv::test::shell_quoted(std::string(KORV_BUILD_DIR) + "/fourier/densiview/densiview") +
                               " > " + korv::test::shell_quoted(out) + " 2>&1";
  const int status = std::system(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(korv::test::read_file(out).find("densiview: no display"), std::string::npos) << korv::test::read_file(out);
}

}  // namespace densiview_docs_test
