#include "layerfault_sadp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "korv_io_replace.h"
#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_sadp_test {

void touch(const std::string& name) { std::ofstream(name) << "old"; }

TEST(LayerfaultSadp, OutputNames) {
  std::filesystem::remove_all("names");
  std::filesystem::create_directory("names");
  std::filesystem::create_directories("names/run.v2 M\xC3\xBCller");
  struct Case {
    std::string name, ext;
    bool replace;
    std::string expect;
  };
  touch("names/job1.sadp");
  touch("names/job2.sadp");
  const Case cases[] = {
      {"names/test.run.flts", ".out", true, "names/test.run.out"},
      {"names/test.run.flts", ".out", false, "names/test.run1.out"},
      {"names/plain", ".dat   ", true, "names/plain.dat"},
      {"names/job.flts", ".sadp", false, "names/job3.sadp"},
      // a dot of the folder is no extension
      {"names/run.v2 M\xC3\xBCller/plain", ".dat", true, "names/run.v2 M\xC3\xBCller/plain.dat"},
      {"names/run.v2 M\xC3\xBCller/job", ".sadp", false, "names/run.v2 M\xC3\xBCller/job1.sadp"},
      // a name whose only "." is its first character: an empty root
      {"names/.job", ".out", true, "names/.out"},
  };
  for (const Case& c : cases) {
    std::string out;
    bool ok = false;
    MAKE_FNAME(c.name, out, c.ext, ok, c.replace);
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(out, c.expect) << c.name;
  }
  // Every numbered name taken: no name, and the search ends.
  for (int i = 1; i <= 999; ++i) touch("names/full" + std::to_string(i) + ".out");
  std::string out;
  bool ok = true;
  testing::internal::CaptureStdout();
  MAKE_FNAME("names/full.flts", out, ".out", ok);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
}

// The one-layer crystal stacked by (0, 0, 1): spots at integer l on every
// row (h, 0).
void spot_crystal(int symmetry_code) {
  test::start_model(1, 1, 1.0);
  test::add_atom(1, 0, 0, 0);
  test::set_transition(1, 1, 1.0, 0, 0, 1);
  engine.symmetry_code = symmetry_code;
  testing::internal::CaptureStdout();
  const bool ok = test::prepare_model();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok);
  Engine_State& e = engine;
  e.i_plane = 1;
  e.l_upper = 3.0;
  e.loglin = 0;
  e.brightness = 1.0;
  e.replace_files = true;
}

std::vector<unsigned> read_pixels(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::vector<unsigned> px;
  unsigned char b[2];
  while (in.read(reinterpret_cast<char*>(b), 2)) px.push_back(256u * b[0] + b[1]);
  return px;
}

TEST(LayerfaultSadp, ImagesOfBothLMirrorSettings) {
  struct Case {
    int code;
    bool l_mirror;
    std::uintmax_t bytes;
  };
  const Case cases[] = {{1, false, 131072}, {2, true, 130560}};
  for (const Case& c : cases) {
    spot_crystal(c.code);
    ASSERT_EQ(engine.l_mirror, c.l_mirror);
    std::string file;
    bool ok = true;
    testing::internal::CaptureStdout();
    RUN_SADP("spots.flts", file, ok);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(file, "spots.sadp");
    ASSERT_EQ(std::filesystem::file_size(file), c.bytes) << c.code;
    const std::vector<unsigned> px = read_pixels(file);
    // The log scale saturates the brightest local maximum at 32766.
    unsigned top = 0;
    for (unsigned v : px) top = std::max(top, v);
    EXPECT_EQ(top, 32766u);
    // Row h = 1 sits at column 129 + nint(s) with s = (128 / l_upper) sqrt(a0 / c0);
    // its brightest line lies on an integer l.
    const Engine_State& e = engine;
    const double s = (128.0 / e.l_upper) * std::sqrt(e.a0 / e.c0);
    const int col = 128 + nint(s);  // 0-based
    ASSERT_LE(nint(s), 127);
    const int lines = static_cast<int>(px.size() / 256);
    int best = 0;
    for (int t = 0; t < lines; ++t)
      if (px[static_cast<size_t>(t * 256 + col)] > px[static_cast<size_t>(best * 256 + col)]) best = t;
    // Line t holds the sample from the top: l0 = l_upper - (t + 1) dl ... for
    // the image from the largest l down, the sample centre is within dl of
    // an integer l.
    const double dl = (e.l_upper + (3.0 / 128.0) / 2.0) / 128.0;
    const double l_top = c.l_mirror ? -dl / 2.0 + (127 - best) * dl + dl / 2.0
                                    : -e.l_upper + (255 - best - 1) * dl + dl / 2.0;
    EXPECT_LT(std::abs(l_top - std::nearbyint(l_top)), 1.01 * dl) << c.code << " line " << best;
    // With l_mirror the left half is the right one.
    if (c.l_mirror) {
      for (int t = 0; t < lines; ++t) {
        EXPECT_EQ(px[static_cast<size_t>(t * 256 + col)], px[static_cast<size_t>(t * 256 + 256 - col)]) << t;
      }
    }
    // Column 1 is never written.
    for (int t = 0; t < lines; ++t) EXPECT_EQ(px[static_cast<size_t>(t * 256)], 0u);
  }
}

// The progress lines of the rows name the job up to its first blank.
TEST(LayerfaultSadp, ProgressNamesTheJobToItsFirstBlank) {
  spot_crystal(1);
  std::string file;
  bool ok = true;
  testing::internal::CaptureStdout();
  RUN_SADP("my spots.flts", file, ok);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << out;
  EXPECT_NE(out.find(" h =   0 k =   0          'my'\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("'my spots.flts'"), std::string::npos) << out;
  std::filesystem::remove(file);
}

TEST(LayerfaultSadp, AFailedPatternLeavesAnEmptyFile) {
  // The file is replaced before the calculation: one that fails leaves it
  // empty, and so does a picture that cannot be written (a full disk).
  spot_crystal(1);
  touch("kept.sadp");
  engine.l_upper = 0.0;  // 1/d^2 = 0 at the upper bound: refused
  std::string file;
  bool ok = true;
  testing::internal::CaptureStdout();
  RUN_SADP("kept.flts", file, ok);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(ok);
  EXPECT_NE(out.find("ERROR: Illegal value in GETSAD: 1/d**2 = "), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists("kept.sadp"));
  EXPECT_EQ(std::filesystem::file_size("kept.sadp"), 0u);
  touch("kept.sadp");
  spot_crystal(1);
  ok = true;
  korv::io::set_write_fault(0);
  testing::internal::CaptureStdout();
  RUN_SADP("kept.flts", file, ok);
  const std::string full = testing::internal::GetCapturedStdout();
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(ok);
  EXPECT_NE(full.find("ERROR: problems writing to binary SADP file. (cannot write kept.sadp"), std::string::npos) << full;
  EXPECT_EQ(std::filesystem::file_size("kept.sadp"), 0u);
}

}  // namespace layerfault_sadp_test

}  // namespace layerfault
