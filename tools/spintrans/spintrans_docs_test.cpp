// docs/user/spintrans.md as a user follows it: its worked example runs as
// written and the control file holds the settings and the MnF2 values the
// page states.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <sstream>
#include <algorithm>
#include <regex>
#include <string>

#include "korv_test_docs.h"
#include "korv_test_files.h"

namespace spintrans_docs_test {

TEST(SpintransDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/spintrans.md", "sh");
  ASSERT_EQ(blocks.size(), 2u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  std::smatch m;
  // The settings file's lambda, thrange (Thmin Step Thmax) and uvwxy.
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(\n +([0-9.]+) +([0-9.]+) +0\.00000 +30\.000)"))) << screen;
  EXPECT_NEAR(std::stod(m[1]), 2.4189, 1e-6);
  EXPECT_NEAR(std::stod(m[2]), 2.4189, 1e-6);
  ASSERT_TRUE(std::regex_search(
      screen, m, std::regex(R"(1 +0\.02 +1\.00 +1\.00 +1\.00 +1\.00 +([0-9.]+) +([0-9.]+) +([0-9.]+))")))
      << screen;
  EXPECT_NEAR(std::stod(m[1]), 5.0, 1e-4);
  EXPECT_NEAR(std::stod(m[2]), 0.05, 1e-4);
  EXPECT_NEAR(std::stod(m[3]), 120.0, 1e-4);
  ASSERT_TRUE(std::regex_search(screen, m,
                                std::regex(R"(Size-Model\n +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) +([-0-9.]+))")))
      << screen;
  const double uvwxy[5] = {0.3, -0.4, 0.15, 0.0, 0.02};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(std::stod(m[i + 1]), uvwxy[i], 1e-6) << i;
  // Mn on 2a: 2 of the 16 positions of the general site; its moment along
  // c is the spin-only gS = 2 x 5/2 of Mn2+.
  ASSERT_TRUE(std::regex_search(
      screen, m,
      std::regex(R"(Mn1 +MMN2 +1 +0 +0\.00000 +0\.00000 +0\.00000 +[0-9.]+ +([0-9.]+) +1 +0 +#.*\n.*\n +([-0-9.]+) +([-0-9.]+) +([-0-9.]+) .*<-MagPar)")))
      << screen;
  EXPECT_NEAR(std::stod(m[1]), 2.0 / 16.0, 1e-5);
  EXPECT_NEAR(std::stod(m[2]), 0.0, 1e-5);
  EXPECT_NEAR(std::stod(m[3]), 0.0, 1e-5);
  EXPECT_NEAR(std::stod(m[4]), 2.0 * 2.5, 1e-5);
  EXPECT_NE(screen.find("P4_2'/mnm'  number:136.499"), std::string::npos) << screen;
}

// The page's second example: pv2k calculates the control file Spintrans
// writes (one phase of Jbt 10, Isy 2): the moment is its parameter
// Rz_Mn1_ph1 at the file's 5 Bohr magnetons; (1 0 0), h + k + l odd, has
// no nuclear part and is the strongest line; (0 0 1) is zero, the moment
// along c being parallel to the scattering vector.
TEST(SpintransDocs, ControlFileOfOnePhaseIsCalculated) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/spintrans.md", "sh");
  ASSERT_EQ(blocks.size(), 2u);
  std::string screen;
  const std::filesystem::path dir = std::filesystem::current_path() / "example_pv2k";
  ASSERT_EQ(korv::test::run_doc_example(blocks[1].text, dir, KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0) << screen;
  const std::string pcr = korv::test::read_file((dir / "mnf2.pcr").string());
  EXPECT_NE(pcr.find("  10   0   2   0   0"), std::string::npos) << pcr;  // Jbt 10, Isy 2
  std::smatch m;
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(Rz_Mn1_ph1 +([0-9.]+))"))) << screen;
  EXPECT_NEAR(std::stod(m[1]), 5.0, 1e-5);
  // rows: No. Code H K L Mult Hw 2theta Icalc ...
  double i100 = -1, i001 = -1, strongest = 0;
  std::istringstream out(korv::test::read_file((dir / "mnf2.out").string()));
  for (std::string l; std::getline(out, l);) {
    std::istringstream f(l);
    std::vector<double> v;
    for (double x; f >> x;) v.push_back(x);
    if (v.size() != 17 || !f.eof()) continue;
    if (v[2] == 1 && v[3] == 0 && v[4] == 0) i100 = v[8];
    if (v[2] == 0 && v[3] == 0 && v[4] == 1) i001 = v[8];
    strongest = std::max(strongest, v[8]);
  }
  EXPECT_GT(i100, 1.0);
  EXPECT_EQ(i100, strongest);
  EXPECT_NEAR(i001, 0.0, 0.05);
  EXPECT_NE(screen.find("    1   1      1   0   0"), std::string::npos) << screen;
}

}  // namespace spintrans_docs_test
