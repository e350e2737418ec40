#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fetchruns_instructions.h"
#include "korv_test_files.h"

namespace fetchruns_instructions_test {

using fetchruns::Read_Instructions;
using fetchruns::Retrieval_Settings;

// A folder or file name as fetchruns takes it: in double quotes, so that a
// "-" of the name starts no option.
std::string in_quotes(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

struct Parse_Case {
  std::string options;  // after "-ins PX5 -dir <scratch>"
  int status;
};

TEST(FetchrunsInstructions, AcceptsAndRefusesAsATable) {
  korv::test::Scratch_Dir dir("fetchruns_parse");
  const std::string base = "-ins PX5 -dir " + in_quotes(dir.path) + " ";
  const std::vector<Parse_Case> cases = {
      {"-num 100 200", 0},        {"-num 100", 0},           {"-num 5 10 1 3", 0},
      {"-num 1 2 3 4 5", 1},      {"-num 0 10", 1},          {"-num 10 20 0", 1},
      {"-num 1 2 -zer -0.5", 1},  {"-num 1 2 -zer", 1},      {"-num 1 2 -zer 1 2", 1},
      {"-num 1 2 -dex 7", 1},     {"-num 1 2 -dex 7 9 12", 0}, {"-num 1 2 -dex 7 129", 1},
      {"-num 1 2 -cex 6400", 0},  {"-num 1 2 -cex 6401", 1}, {"-num 1 2 -cex", 1},
      {"-num 1 2 -fmt 2", 0},     {"-num 1 2 -fmt 3", 1},    {"-num 1 2 -fmt x", 1},
      {"-num 1 2 -add", 0},       {"-num 1 2 -add t 0.5", 0}, {"-num 1 2 -add q 1", 1},
      {"-num 1 2 -add T", 1},     {"-num 1 2 -add N 1 2", 1}, {"-num 1 2 -yc 2014", 1},
      {"-num 1 2 -lab T", 0},     {"-num 1 2 -lab F", 1},    {"-num 1 2 -det 7", 0},
      {"-num 1 2 -det", 1},       {"-num 1 2 -foo 3", 1},    {"-num 1 2 -fil run", 1},
      {"-num 1 2 -nor 1000", 0},  {"-num 1 2 -tor", 1},      {"-num 1 2 -xmax 90", 0},
      {"-num 1 2 -cod \"\"", 1},  {"-num 1 2 -per 31.25", 0}, {"-num 1 2 -cal /no/such.cal", 1},
      // every "-" outside quotes starts a segment: a negative value is a
      // segment of its own, and an option is left without it
      {"-num 1 2 -add n -2", 1},  {"-num 1 2 -add t -1", 1}, {"-num 1 2 -zer 0.5", 0},
  };
  for (const Parse_Case& c : cases) {
    Retrieval_Settings s;
    EXPECT_EQ(Read_Instructions(base + c.options, s), c.status) << c.options;
  }
  // Every detector once and detector 7 again: 129 numbers, all in range.
  {
    std::string all = "-num 1 2 -dex";
    for (int d = 1; d <= 128; ++d) all += " " + std::to_string(d);
    Retrieval_Settings s;
    EXPECT_EQ(Read_Instructions(base + all + " 7", s), 0);
    EXPECT_TRUE(s.excluded_detectors(1) && s.excluded_detectors(128));
    EXPECT_EQ(s.n_excluded_detectors, 129);
  }
  // The three mandatory fields, and no option at all.
  Retrieval_Settings s;
  EXPECT_EQ(Read_Instructions("-dir " + in_quotes(dir.path) + " -num 1 2", s), 1);
  EXPECT_EQ(Read_Instructions("-ins PX5 -dir " + in_quotes(dir.path), s), 1);
  EXPECT_EQ(Read_Instructions("-ins PX5 -num 1 2", s), 1);
  EXPECT_EQ(Read_Instructions("PX5 1 2", s), 1);
  // A number before any option is skipped, not taken for an option.
  EXPECT_EQ(Read_Instructions("-3 -ins PX5 -dir " + in_quotes(dir.path) + " -num 1 2", s), 0);
  EXPECT_EQ(Read_Instructions("-ins PX5 -dir /no/such/folder -num 1 2", s), 1);
  // The range is shown in F8.3: a value too wide for it as asterisks.
  const struct {
    const char* option;
    const char* shown;
  } shown[] = {{"-xmin 5", " => Minimum Twotheta output:    5.000 degrees"},
               {"-xmax 152.5", " => Maximum Twotheta output:  152.500 degrees"},
               {"-xmax 123456", " => Maximum Twotheta output: ******** degrees"}};
  for (const auto& c : shown) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read_Instructions(base + "-num 1 2 " + c.option, s), 0) << c.option;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string(c.shown) + "\n"), std::string::npos) << c.option << out;
  }
  // -xmin and -xmax without one value say the same words.
  for (const char* option : {"-xmin", "-xmax"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read_Instructions(base + "-num 1 2 " + option + " 90 91", s), 1) << option;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("A value for minimum two-theta should be given!"), std::string::npos) << option << out;
  }
}

TEST(FetchrunsInstructions, NumorBlocksStepsAndSkips) {
  korv::test::Scratch_Dir dir("fetchruns_blocks");
  const std::string base = "-ins PX5 -dir " + in_quotes(dir.path) + " ";
  Retrieval_Settings s;
  ASSERT_EQ(Read_Instructions(base + "-num 200 100 -3", s), 0);
  EXPECT_EQ(s.nblocks, 1);
  EXPECT_EQ(s.block_first[1], 100);
  EXPECT_EQ(s.block_last[1], 200);
  EXPECT_TRUE(s.skip_multiples);
  EXPECT_EQ(s.skip_step, 3);
  EXPECT_EQ(s.step, 1);
  // A following option holds no number: nothing is skipped.
  ASSERT_EQ(Read_Instructions("-num 100 200 -ins PX5 -dir " + in_quotes(dir.path), s), 0);
  EXPECT_FALSE(s.skip_multiples);
  ASSERT_EQ(Read_Instructions(base + "-num 5 10 1 3", s), 0);
  EXPECT_EQ(s.nblocks, 2);
  EXPECT_EQ(s.block_first[1], 5);
  EXPECT_EQ(s.block_last[1], 10);
  EXPECT_EQ(s.block_first[2], 1);
  EXPECT_EQ(s.block_last[2], 3);
  ASSERT_EQ(Read_Instructions(base + "-num 10 20 5", s), 0);
  EXPECT_EQ(s.step, 5);
  EXPECT_FALSE(s.skip_multiples);
  // A segment of numbers is skipped; only two numbers look at the text
  // from the next "-" up to its first blank.
  const struct {
    const char* options;
    int step, skip;  // skip 0: nothing skipped
  } steps[] = {{"-num 100 200 5 -3", 5, 0}, {"-num 100 200 -3 7", 1, 3}, {"-num 100 200 -3 -ver", 1, 3},
               {"-num 100 200 -ver -3", 1, 0}};
  for (const auto& c : steps) {
    ASSERT_EQ(Read_Instructions(base + c.options, s), 0) << c.options;
    EXPECT_EQ(s.nblocks, 1) << c.options;
    EXPECT_EQ(s.block_first[1], 100) << c.options;
    EXPECT_EQ(s.block_last[1], 200) << c.options;
    EXPECT_EQ(s.step, c.step) << c.options;
    EXPECT_EQ(s.skip_multiples, c.skip != 0) << c.options;
    if (c.skip != 0) {
      EXPECT_EQ(s.skip_step, c.skip) << c.options;
    }
  }
}

TEST(FetchrunsInstructions, ValuesOfTheOptions) {
  korv::test::Scratch_Dir dir("fetchruns_values");
  std::filesystem::create_directories(dir.path / "run-3");
  Retrieval_Settings s;
  // Option names in any case; the name keeps its case; a "-" inside quotes
  // stays in the folder, "\" reads as "/"; outside quotes it starts a
  // segment, so the folder without quotes is cut at it.
  const std::string backslashed = "\"" + dir.path.string() + "\\run-3\"";
  EXPECT_EQ(Read_Instructions("-ins px5 -dir " + in_quotes(dir.path) + "/run-3 -num 7", s), 1);
  ASSERT_EQ(Read_Instructions("-INS px5x -DIR " + backslashed + " -num 7 -zer 0.5 -add t 0.001 -nor 1000", s), 0);
  EXPECT_EQ(s.instrument, "px5x");
  EXPECT_TRUE(s.powder);
  EXPECT_EQ(s.data_dir, dir.path.string() + "/run-3/");
  EXPECT_FLOAT_EQ(s.zero_shift, 0.5f);
  EXPECT_FLOAT_EQ(s.temperature_window, 0.01f);
  EXPECT_FLOAT_EQ(s.norm_value, 1000.0f);
  EXPECT_FLOAT_EQ(s.signed_norm, 1000.0f);
  EXPECT_EQ(s.code, "px5x");
  // Kept fields survive the next instruction; reset ones do not.
  ASSERT_EQ(Read_Instructions("-ins M3P -dir " + in_quotes(dir.path) + " -num 7 -add n 0 -tor 60 -dex 7 9 12", s), 0);
  EXPECT_FALSE(s.powder);
  EXPECT_FLOAT_EQ(s.zero_shift, 0.5f);
  EXPECT_FLOAT_EQ(s.temperature_window, 0.0f);
  EXPECT_EQ(s.group_size, 1);
  EXPECT_TRUE(s.add_by_count);
  EXPECT_FLOAT_EQ(s.signed_norm, -60.0f);
  EXPECT_TRUE(s.excluded_detectors(7) && s.excluded_detectors(9) && s.excluded_detectors(12));
  EXPECT_FALSE(s.excluded_detectors(8));
  EXPECT_EQ(s.n_excluded_detectors, 3);
  // Plain -add after -add N: every numor in one group, the size kept.
  ASSERT_EQ(Read_Instructions("-ins PX5 -dir " + in_quotes(dir.path) + " -num 7 -add -cod \"my code\" -yc 2014 5", s), 0);
  EXPECT_TRUE(s.add);
  EXPECT_FALSE(s.add_by_count);
  EXPECT_EQ(s.group_size, 1);
  EXPECT_EQ(s.code, "my code");
  EXPECT_TRUE(s.year_cycle_valid);
  EXPECT_TRUE(s.excluded_detectors(7));
  ASSERT_EQ(Read_Instructions("-ins PX5 -dir " + in_quotes(dir.path) + " -num 7 -yc 1972 1", s), 0);
  EXPECT_FALSE(s.year_cycle_valid);
  ASSERT_EQ(Read_Instructions("-ins PX5 -dir " + in_quotes(dir.path) + " -num 7 -yc 2014 7", s), 0);
  EXPECT_FALSE(s.year_cycle_valid);
}

// The UB file is read as three free-format records of three reals and one
// of the wavelength: a fourth number on a row's line is passed over, a row
// may go on over the next line.
TEST(FetchrunsInstructions, UbMatrixFileIsReadByRecords) {
  korv::test::Scratch_Dir dir("fetchruns_ub");
  const std::string base = "-ins SC -dir " + in_quotes(dir.path) + " -num 7 -mat ";
  const struct {
    const char* text;
    bool from_file, wavelength;
    float row2[3];
    float lambda;
  } cases[] = {
      {"0.1 0 0 9\n0 0.2 0\n0 0 0.25\n1.5\n", true, true, {0.0f, 0.2f, 0.0f}, 1.5f},
      {"0.1 0 0\n0 0.2\n0\n0 0 0.25 7\n1.25 3\n", true, true, {0.0f, 0.2f, 0.0f}, 1.25f},
      {"0.1 0 0\n0 0.2 0\n0 0 0.25\n", true, false, {0.0f, 0.2f, 0.0f}, 0.0f},
      {"0.1 0 0\n0 x 0\n0 0 0.25\n", false, false, {}, 0.0f},
  };
  // The files in a folder whose name holds a "-", named in double quotes.
  std::filesystem::create_directories(dir.path / "ub-files");
  int k = 0;
  for (const auto& c : cases) {
    const std::string name = (dir.path / "ub-files" / ("ub" + std::to_string(++k) + ".raf")).string();
    korv::test::write_file(name, c.text);
    Retrieval_Settings s;
    ASSERT_EQ(Read_Instructions(base + in_quotes(name), s), 0) << c.text;
    EXPECT_EQ(s.ub_from_file, c.from_file) << c.text;
    EXPECT_EQ(s.ub_wavelength_read, c.wavelength) << c.text;
    if (!c.from_file) continue;
    EXPECT_FLOAT_EQ(s.ub[0][0], 0.1f) << c.text;
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(s.ub[1][j], c.row2[j]) << c.text;
    EXPECT_FLOAT_EQ(s.ub[2][2], 0.25f) << c.text;
    if (c.wavelength) {
      EXPECT_FLOAT_EQ(s.ub_wavelength, c.lambda) << c.text;
    }
  }
}

TEST(FetchrunsInstructions, MoreThanFiftyOptionsAreRefused) {
  korv::test::Scratch_Dir dir("fetchruns_many");
  std::string text = "-ins PX5 -dir " + in_quotes(dir.path) + " -num 1 2";
  for (int k = 0; k < 47; ++k) text += " -ver";
  Retrieval_Settings s;
  EXPECT_EQ(Read_Instructions(text, s), 0);  // 50 options
  EXPECT_EQ(Read_Instructions(text + " -ver", s), 1);
}

}  // namespace fetchruns_instructions_test
