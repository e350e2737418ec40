#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "fetchruns_px7.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"

namespace fetchruns_px7_test {

namespace fs = std::filesystem;

// A PX7 numor: the header of the fixture numor with nframes frames of
// 128 x 128 cells, every cell counting `counts`, monitor 100, the frame
// angles given in degrees.
std::string px7_numor(int numor, const std::vector<double>& angles, int counts) {
  std::vector<std::string> lines = korv::test::read_lines(KORV_TEST_DATA_DIR "/px7_000777.num");
  lines.resize(26);
  char b[128];
  std::snprintf(b, sizeof b, "%8d       0       0", numor);
  lines[1] = b;
  std::snprintf(b, sizeof b, "%8d", static_cast<int>(angles.size()));
  lines[10].replace(48, 8, b);  // nframes, the seventh value
  std::snprintf(b, sizeof b, "%8d", 16384);
  lines[12].replace(24, 8, b);  // npixels, the 24th value
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  for (double a : angles) {
    std::snprintf(b, sizeof b, "%16.8E%16.8E%16.8E%16.8E", 30000.0, 100.0, 16384.0 * counts, a * 1000.0);
    text += "FFFFFFFFFF\n       4       0\n" + std::string(b) + "\nIIIIIIIIII\n   16384       0\n";
    for (int k = 1; k <= 16384; ++k) {
      std::snprintf(b, sizeof b, "%8d", counts);
      text += b;
      if (k % 10 == 0 || k == 16384) text += "\n";
    }
  }
  return text;
}

int run_program(const fs::path& dir, const std::string& arguments, std::string& out) {
  const std::string cmd =
      "cd " + korv::test::shell_quoted(dir.string()) + " && " + korv::test::shell_quoted(FETCHRUNS_EXE) + " " + arguments +
      " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  out = korv::test::read_file((dir / "screen.txt").string());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::vector<std::int32_t> read_ints(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int32_t> v;
  std::int32_t k = 0;
  while (in.read(reinterpret_cast<char*>(&k), sizeof k)) v.push_back(k);
  return v;
}

TEST(FetchrunsPX7, ImageAndVerticalIntegration) {
  korv::test::Scratch_Dir dir("fetchruns_px7");
  korv::test::write_file((dir.path / "000101").string(), px7_numor(101, {60.0, 60.5}, 1));
  std::string out;
  ASSERT_EQ(run_program(dir.path, "-ins PX7 -dir . -num 101 -per 31.25", out), 0) << out;
  // H = NINT(0.64 x 31.25) = 20: cells 45 to 84.
  EXPECT_NE(out.find(" => Vertical Integration between cells:   45  84"), std::string::npos) << out;
  const std::vector<std::int32_t> image = read_ints(dir.path / "px7.bin");
  // Two frames: 256 columns of 128 cells.
  ASSERT_EQ(image.size(), 2u + 256u * 128u);
  EXPECT_EQ(image[0], 128);
  EXPECT_EQ(image[1], 256);
  // Step NINT(1000 x 60.5 / 255) / 1000 = 0.237; detector 1 of frame 1 at
  // 60.0 falls in column i with 0.05 + (i - 1) 0.237 <= 60 < ..., i = 253.
  const int col = 253;
  ASSERT_LE(0.05 + (col - 1) * 0.237, 60.0);
  ASSERT_GT(0.05 + col * 0.237, 60.0);
  for (int c = 1; c <= 128; ++c) EXPECT_EQ(image[2 + (col - 1) * 128 + (c - 1)], 1) << c;
  // Counts 1 x monitor 100 / monitor 100: every filled pixel is 1, so no
  // point of the pattern exceeds 1.
  std::vector<double> y;
  for (const std::string& line : korv::test::read_lines((dir.path / "PX7_000101.xys").string())) {
    double a = 0, v = 0, s = 0;
    if (line.find_first_of("!ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos &&
        std::sscanf(line.c_str(), " %lf %lf %lf", &a, &v, &s) == 3)
      y.push_back(v);
  }
  ASSERT_EQ(y.size(), 255u);
  double ymax = 0.0;
  for (double v : y) ymax = std::max(ymax, v);
  EXPECT_GT(ymax, 0.5);
  EXPECT_LE(ymax, 1.0 + 1e-4);
}

TEST(FetchrunsPX7, AScanBeyondOneDetectorGapIsRefused) {
  korv::test::Scratch_Dir dir("fetchruns_px7_wide");
  korv::test::write_file((dir.path / "000102").string(), px7_numor(102, {60.0, 60.65, 61.3}, 1));
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX7 -dir . -num 102", out), 1) << out;
  EXPECT_NE(out.find("The number of frames and step for each frame are incompatible"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.path / "PX7_000102.xys"));
  EXPECT_EQ(out.find("finished normally"), std::string::npos);
}

// The image too large for the disk: the older image and pattern are kept
// byte for byte, and the run ends with status 1.
TEST(FetchrunsPX7, AnImageThatCannotBeWrittenKeepsTheOlderFiles) {
  korv::test::Scratch_Dir dir("fetchruns_px7_full");
  korv::test::write_file((dir.path / "000101").string(), px7_numor(101, {60.0, 60.5}, 1));
  for (const char* f : {"px7.bin", "PX7_000101.xys"}) korv::test::write_file((dir.path / f).string(), f);
  const auto before = korv::test::folder_files(dir.path);
  const korv::test::Program_Run r = korv::test::run_program(FETCHRUNS_EXE, {"-ins", "PX7", "-dir", ".", "-num", "101"},
                                                            dir.path, {korv::test::write_fault(1000)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("The image file is not written: cannot write px7.bin"), std::string::npos) << r.output;
  auto after = korv::test::folder_files(dir.path);
  after.erase("fetchruns.log");  // small enough to be written: the run's account
  EXPECT_EQ(after, before);
}

}  // namespace fetchruns_px7_test
