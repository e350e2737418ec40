// docs/user/fourier.md as a user follows it: its worked example runs as
// written and gives the NaCl map the page describes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "korv_test_files.h"
#include "korv_test_programs.h"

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
  // Nothing from the run itself on the screen, then the peak file: 3
  // peaks, Cl at 1/2,0,0 (an image of 4b under the F centring) above Na at
  // the origin (4a).
  EXPECT_EQ(screen.find(" => "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Number of Peaks =     3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("       Pk_1    0.5000    0.0000    0.0000"), std::string::npos) << screen;
  EXPECT_NE(screen.find("       Pk_2    0.0000    0.0000    0.0000"), std::string::npos) << screen;
}

// What the page says of the grid and of the peaks' heights, run: a Grid of
// 40 40 24 becomes 64 64 32, and the highest peak's density is the map's
// largest grid value (the grid point's, not interpolated).
TEST(FourierDocs, GridRoundingAndPeakHeightsAsThePageSays) {
  const std::string page = korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/docs/user/fourier.md");
  EXPECT_NE(page.find("40 40 24 becomes 64 64 32"), std::string::npos);
  EXPECT_NE(page.find("the density of the grid point where the maximum was"), std::string::npos);
  const korv::test::Scratch_Dir dir("fourier page. \u00e9");
  std::string control = korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/examples/fourier_nacl/nacl.inp");
  control.replace(control.find("End"), 3, "Grid 40 40 24\nEnd");
  korv::test::write_file((dir.path / "nacl.inp").string(), control);
  korv::test::write_file((dir.path / "nacl.fou").string(),
                         korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/examples/fourier_nacl/nacl.fou"));
  const korv::test::Program_Run r = korv::test::run_program(FOURIER_EXE, {"nacl"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string listing = korv::test::read_file((dir.path / "nacl.fout").string());
  EXPECT_EQ(listing.find(" of the input rounded up to "), std::string::npos) << listing;
  EXPECT_NE(listing.find("Grid Dimensions:    Nx =   64"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Nz =   32"), std::string::npos) << listing;
  const size_t max = listing.find("Density Max:");
  ASSERT_NE(max, std::string::npos);
  float rho_max = 0;
  ASSERT_EQ(std::sscanf(listing.c_str() + max, "Density Max: %f", &rho_max), 1);
  const std::string pks = korv::test::read_file((dir.path / "nacl.pks").string());
  const size_t pk1 = pks.find("Pk_1");
  ASSERT_NE(pk1, std::string::npos) << pks;
  float x, y, z, occ, height;
  ASSERT_EQ(std::sscanf(pks.c_str() + pk1 + 4, "%f %f %f %f %f", &x, &y, &z, &occ, &height), 5);
  EXPECT_NEAR(height, rho_max, 1e-3f);
}

}  // namespace fourier_docs_test
