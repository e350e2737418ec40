// docs/user/rigidconv.md as a user follows it: its worked example runs as
// written and the benzene blocks hold the internal coordinates the page
// states, those of a regular hexagon in the frame of its three points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "korv_test_docs.h"

namespace rigidconv_docs_test {

namespace {

// The internal coordinates (the third line) of atom `label` after `heading`.
void internal_of(const std::string& screen, const std::string& heading, const std::string& label, double out[3]) {
  const size_t at = screen.find(heading);
  ASSERT_NE(at, std::string::npos) << heading << "\n" << screen;
  std::smatch m;
  const std::string rest = screen.substr(at);
  ASSERT_TRUE(std::regex_search(rest, m,
                                std::regex("\n" + label + ".*\n.*\n +([-0-9.]+) +([-0-9.]+) +([-0-9.]+)")))
      << label << "\n" << rest;
  for (int i = 0; i < 3; ++i) out[i] = std::stod(m[i + 1]);
}

}  // namespace

TEST(RigidconvDocs, WorkedExampleRuns) {
  const auto blocks = korv::test::doc_blocks(std::string(KORV_SOURCE_DIR) + "/docs/user/rigidconv.md", "sh");
  ASSERT_EQ(blocks.size(), 1u);
  std::string screen;
  ASSERT_EQ(korv::test::run_doc_example(blocks[0].text, std::filesystem::current_path() / "example", KORV_BUILD_DIR,
                                        KORV_SOURCE_DIR, screen),
            0)
      << screen;
  const double cc = 1.39, ch = 1.09, pi = std::acos(-1.0);
  double v[3];
  // Spherical: the ring in the plane normal to z, C2 60 degrees from C1.
  internal_of(screen, "Spherical internal coordinates", "C2 ", v);
  EXPECT_NEAR(v[0], cc, 2e-4);
  EXPECT_NEAR(v[1], 90.0, 1e-3);
  EXPECT_NEAR(v[2], 60.0, 1e-3);
  internal_of(screen, "Spherical internal coordinates", "H1 ", v);
  EXPECT_NEAR(v[0], cc + ch, 2e-4);
  EXPECT_NEAR(v[1], 90.0, 1e-3);
  EXPECT_NEAR(v[2], 0.0, 1e-3);
  // Cartesian: C2 at 1.39 (cos 60, sin 60, 0).
  internal_of(screen, "Cartesian internal coordinates", "C2 ", v);
  EXPECT_NEAR(v[0], cc * std::cos(pi / 3), 2e-4);
  EXPECT_NEAR(v[1], cc * std::sin(pi / 3), 1e-3);
  EXPECT_NEAR(v[2], 0.0, 1e-3);
  // Z-matrix: C2 1.39 A from C1; H1 1.09 A from C1, 120 degrees, 180.
  internal_of(screen, "Z-matrix type", "C2 ", v);
  EXPECT_NEAR(v[0], cc, 2e-4);
  // (H1 of the Z-matrix block: the one bonded to C1, angle with C2,
  // torsion with C6.)
  internal_of(screen, "Z-matrix type", "H1 .* 1 +2 +6 ", v);
  EXPECT_NEAR(v[0], ch, 2e-4);
  EXPECT_NEAR(v[1], 120.0, 2e-3);
  EXPECT_NEAR(std::fabs(v[2]), 180.0, 2e-3);
  // The centre of the spherical block is P3, the ring centre.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      screen, m,
      std::regex(R"(Spherical internal coordinates[^]*?\nC1 .*\n.*\n +[-0-9.]+ +[-0-9.]+ +[-0-9.]+ +([0-9.]+) +([0-9.]+) +([0-9.]+))")))
      << screen;
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(std::stod(m[i]), 0.5, 1e-5);
}

}  // namespace rigidconv_docs_test
