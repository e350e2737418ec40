#include <gtest/gtest.h>
#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "fetchruns_instructions.h"
#include "fetchruns_run.h"
#include "korv_test_files.h"
#include "korv_test_hostile.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"

namespace fetchruns_run_test {

namespace fs = std::filesystem;
using fetchruns::Group_File_Name;
using fetchruns::Retrieval_Settings;
using fetchruns::Temperature_Groups;

// The PX5 fixture numor (layout one: five cells from 7.5 degrees by 0.2,
// counts 11..15, monitor 5000, sample temperature 48.5 K) with another run
// number, counts and sample temperature.
std::string px5_numor(int numor, int count_offset, float t_sample) {
  std::vector<std::string> lines = korv::test::read_lines(KORV_TEST_DATA_DIR "/px5_102576.num");
  char b[128];
  std::snprintf(b, sizeof b, "%8d       0       0", numor);
  lines[1] = b;
  std::snprintf(b, sizeof b, "%8d%8d%8d%8d%8d", 11 + count_offset, 12 + count_offset, 13 + count_offset,
                14 + count_offset, 15 + count_offset);
  lines[33] = b;
  std::snprintf(b, sizeof b, "%16.8E", static_cast<double>(t_sample));
  lines[21].replace(32, 16, b);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::string six(int k) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", k);
  return b;
}

// Runs the built program in dir with the arguments; its exit status, the
// screen in out.
int run_program(const fs::path& dir, const std::string& arguments, std::string& out, const std::string& path_prefix = "",
                const std::string& more_env = "") {
  const std::string env = (path_prefix.empty() ? "" : "PATH=" + korv::test::shell_quoted(path_prefix) + ":\"$PATH\" ") + more_env;
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " + env +
                          korv::test::shell_quoted(FETCHRUNS_EXE) + " " + arguments + " < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  out = korv::test::read_file((dir / "screen.txt").string());
  fs::remove(dir / "screen.txt");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A folder as fetchruns takes it from the shell: in double quotes, so that
// a "-" of its name starts no option, and those quotes as one shell word.
std::string folder(const std::string& path) { return korv::test::shell_quoted("\"" + path + "\""); }

// The y column of an XYSIGMA file.
std::vector<double> xys_counts(const fs::path& file) {
  std::vector<double> y;
  for (const std::string& line : korv::test::read_lines(file.string())) {
    double a = 0, b = 0, c = 0;
    if (std::sscanf(line.c_str(), " %lf %lf %lf", &a, &b, &c) == 3 && line.find_first_of("!ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
      y.push_back(b);
  }
  return y;
}

int count_files(const fs::path& dir, const std::string& extension) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == extension) ++n;
  return n;
}

TEST(FetchrunsRun, FileNamesOfGroups) {
  Retrieval_Settings s;
  s.code = "abc";
  s.temperature_label = true;
  std::string label;
  EXPECT_EQ(Group_File_Name(s, 1, 1234, 300.04f, label), "abc_001234_300p0K.xys");
  // The same label again gets a "p".
  EXPECT_EQ(Group_File_Name(s, 2, 1234, 300.04f, label), "abc_001234_300p0Kp.xys");
  s.temperature_label = false;
  s.single_detector = 7;
  s.format = 0;
  s.format_given = true;
  EXPECT_EQ(Group_File_Name(s, 1, 42, 0.0f, label), "abc_000042_Det_007.dat");
  s.single_detector = 0;
  s.add = true;
  s.format = 2;
  EXPECT_EQ(Group_File_Name(s, 3, 42, 0.0f, label), "abc_0003.dat");
  s.format_given = false;
  EXPECT_EQ(Group_File_Name(s, 12, 42, 0.0f, label), "abc_0012.xys");
  // With the temperature in the name every blank of the file's name goes
  // (those of its folder stay); the temperature's point becomes a p.
  s = Retrieval_Settings{};
  s.temperature_label = true;
  label.clear();
  s.code = "my run.v2/PX5 Müller";
  EXPECT_EQ(Group_File_Name(s, 1, 3, 48.5f, label), "my run.v2/PX5Müller_000003_48p5K.xys");
  // Without it, a code with its folder keeps blanks and dots, whatever its length.
  s.temperature_label = false;
  s.code = std::string(300, 'x') + "/a.b c";
  EXPECT_EQ(Group_File_Name(s, 1, 3, 0.0f, label), s.code + "_000003.xys");
}

TEST(FetchrunsRun, TemperatureWindows) {
  std::vector<int> group;
  // Windows centred on 10 and 11 K, half-width 0.5.
  EXPECT_EQ(Temperature_Groups({10.0f, 10.2f, 11.0f, 11.2f}, 0.5f, group), 2);
  EXPECT_EQ(group, (std::vector<int>{1, 1, 2, 2}));
  // A gap window (12 K) is not counted: 10 and 13.9 give groups 1 and 2.
  EXPECT_EQ(Temperature_Groups({10.0f, 13.9f}, 0.5f, group), 2);
  EXPECT_EQ(group, (std::vector<int>{1, 2}));
  // 10.5 K lies exactly on the edge of both windows.
  EXPECT_EQ(Temperature_Groups({10.0f, 10.5f, 11.0f}, 0.5f, group), -1);
  EXPECT_EQ(group[1], 0);
}

// Without arguments the help is printed and the run ends normally: status 0.
TEST(FetchrunsRun, HelpWithoutArguments) {
  korv::test::Scratch_Dir dir("fetchruns_help");
  std::string out;
  EXPECT_EQ(run_program(dir.path, "", out), 0);
  const std::vector<std::string> lines = korv::test::split_lines(out);
  ASSERT_GE(lines.size(), 72u);
  EXPECT_EQ(lines[1], "  FETCHRUNS PROGRAM");
  EXPECT_EQ(lines[70], "  ");
  EXPECT_EQ(lines[67].size(), 92u);
  EXPECT_EQ(lines[68].size(), 82u);
  EXPECT_EQ(lines[71].rfind(" => Press <enter> to finish ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir.path / "fetchruns.log"));
}

TEST(FetchrunsRun, OneFilePerNumorWithAMissingOneAndTheBuffer) {
  korv::test::Scratch_Dir dir("fetchruns_each");
  fs::create_directories(dir.path / "data");
  for (int k = 10; k <= 20; ++k)
    if (k != 15) korv::test::write_file((dir.path / "data" / six(k)).string(), px5_numor(k, k, 50.0f));
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir data -num 10 20 -cod run", out), 0) << out;
  EXPECT_NE(out.find("The Numor data/000015 doesn't exist"), std::string::npos) << out;
  EXPECT_EQ(count_files(dir.path, ".xys"), 10);
  // Numor 13: counts 11 + 13 .. 15 + 13.
  EXPECT_EQ(xys_counts(dir.path / "run_000013.xys"), (std::vector<double>{24, 25, 26, 27, 28}));
  const std::vector<std::string> buf = korv::test::read_lines((dir.path / "run.buf").string());
  ASSERT_EQ(buf.size(), 10u);
  EXPECT_EQ(buf.front(), "run_000010.xys");
  EXPECT_EQ(buf.back(), "run_000020.xys");
  EXPECT_NE(out.find(" => Program Fetchruns finished normally"), std::string::npos);
  // The log names the buffer file, between blank lines, before the first
  // pattern file is written.
  const std::vector<std::string> log = korv::test::read_lines((dir.path / "fetchruns.log").string());
  const auto made = std::find(log.begin(), log.end(), " => The buffer file: run.buf  has been created");
  const auto first = std::find(log.begin(), log.end(), " => Writing file: run_000010.xys");
  ASSERT_NE(made, log.end());
  ASSERT_NE(first, log.end());
  EXPECT_LT(made - log.begin(), first - log.begin());
  EXPECT_EQ(*(made - 1), "");
  EXPECT_EQ(*(made + 1), "");
  // Five files make no buffer.
  korv::test::Scratch_Dir five("fetchruns_five");
  EXPECT_EQ(run_program(five.path, "-ins PX5 -dir " + folder((dir.path / "data").string()) + " -num 16 20", out), 0) << out;
  EXPECT_EQ(count_files(five.path, ".xys"), 5);
  EXPECT_FALSE(fs::exists(five.path / "PX5.buf"));
}

TEST(FetchrunsRun, StepsSkipsAndDistantBlocks) {
  korv::test::Scratch_Dir dir("fetchruns_steps");
  for (int k : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 999999})
    korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, 0, 50.0f));
  std::string out;
  // Every fifth numor from 10 to 20, the last included.
  korv::test::Scratch_Dir a("fetchruns_steps_a");
  EXPECT_EQ(run_program(a.path, "-ins PX5 -dir " + folder(dir.path.string()) + " -num 10 20 5", out), 0) << out;
  EXPECT_EQ(count_files(a.path, ".xys"), 3);
  EXPECT_TRUE(fs::exists(a.path / "PX5_000020.xys"));
  // Multiples of 3 skipped: 12, 15 and 18.
  korv::test::Scratch_Dir b("fetchruns_steps_b");
  EXPECT_EQ(run_program(b.path, "-ins PX5 -dir " + folder(dir.path.string()) + " -num 10 20 -3", out), 0) << out;
  EXPECT_EQ(count_files(b.path, ".xys"), 8);
  EXPECT_FALSE(fs::exists(b.path / "PX5_000015.xys"));
  // Two blocks a million numors apart.
  korv::test::Scratch_Dir c("fetchruns_steps_c");
  EXPECT_EQ(run_program(c.path, "-ins PX5 -dir " + folder(dir.path.string()) + " -num 10 10 999999 999999", out), 0) << out;
  EXPECT_EQ(count_files(c.path, ".xys"), 2);
  EXPECT_TRUE(fs::exists(c.path / "PX5_999999.xys"));
}

// Ten numors three at a time: 10 / 3 = 3 files; the tenth, an incomplete
// last group, is not written.
TEST(FetchrunsRun, AddingByCountLeavesOutAnIncompleteLastGroup) {
  korv::test::Scratch_Dir dir("fetchruns_addn");
  for (int k = 1; k <= 10; ++k) korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, 0, 50.0f));
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 10 -add N 3", out), 0) << out;
  EXPECT_EQ(count_files(dir.path, ".xys"), 3);
  // Three numors of counts 11..15 added; no fourth file.
  EXPECT_EQ(xys_counts(dir.path / "PX5_0001.xys"), (std::vector<double>{33, 36, 39, 42, 45}));
  EXPECT_FALSE(fs::exists(dir.path / "PX5_0004.xys"));
  // An instruction file: plain -add after -add N adds all; "&" continues a
  // line; a blank line ends the reading (and counts as a processed line).
  korv::test::write_file((dir.path / "run.txt").string(),
                         "-ins PX5 -dir . -num 1 4 -add N 2 -cod first\n"
                         "-ins PX5 -dir . &\n -num 1 10 -add -cod all\n\n-ins PX5 -dir . -num 1 -cod late\n");
  EXPECT_EQ(run_program(dir.path, "-fil run.txt", out), 0) << out;
  EXPECT_TRUE(fs::exists(dir.path / "first_0002.xys"));
  EXPECT_FALSE(fs::exists(dir.path / "all_0002.xys"));
  EXPECT_EQ(xys_counts(dir.path / "all_0001.xys"), (std::vector<double>{110, 120, 130, 140, 150}));
  EXPECT_NE(out.find(" => Number of processed lines:  3"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.path / "late_000001.xys"));
}

// Where the reading of an instruction file ends: a comment line (dropping
// an instruction being continued), the end of the file (likewise), a blank
// line; a comment or the end before any instruction ran is a failure.
TEST(FetchrunsRun, InstructionFileEndsAtACommentABlankOrItsEnd) {
  korv::test::Scratch_Dir dir("fetchruns_fil_ends");
  for (int k = 1; k <= 2; ++k) korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, 0, 50.0f));
  const struct {
    const char* what;
    const char* file;
    int status;
    const char* line;
    bool one, two;
  } cases[] = {
      {"a comment ends the reading", "-ins PX5 -dir . -num 1 -cod one\n# the rest\n-ins PX5 -dir . -num 2 -cod two\n", 0,
       " => Number of processed lines:  1", true, false},
      {"a comment drops the continued instruction",
       "-ins PX5 -dir . -num 1 -cod one\n-ins PX5 -dir . &\n! stop\n -num 2 -cod two\n", 0,
       " => Number of processed lines:  1", true, false},
      {"the end drops the continued instruction", "-ins PX5 -dir . -num 1 -cod one\n-ins PX5 -dir . -num 2 -cod two &\n",
       0, " => Number of processed lines:  1", true, false},
      {"a blank line completes a continued instruction", "-ins PX5 -dir . -num 2 -cod two &\n\n", 0,
       " => Number of processed lines:  1", false, true},
      {"a first line starting with #", "# -ins PX5 -dir . -num 1 -cod one\n-ins PX5 -dir . -num 2 -cod two\n", 0,
       " => Number of processed lines:  0", false, false},
      {"a blank first line", "\n-ins PX5 -dir . -num 2 -cod two\n", 0, " => Number of processed lines:  1", false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir.path / "one_000001.xys");
    fs::remove(dir.path / "two_000002.xys");
    korv::test::write_file((dir.path / "run.txt").string(), c.file);
    std::string out;
    EXPECT_EQ(run_program(dir.path, "-fil run.txt", out), c.status) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(fs::exists(dir.path / "one_000001.xys"), c.one);
    EXPECT_EQ(fs::exists(dir.path / "two_000002.xys"), c.two);
  }
}

// A sum asked over numors of which some are absent is the sum of the others
// (the run goes on) but is not the sum asked for: status 1, "ended with
// errors".  One file per numor leaves the absent one out and ends well.
TEST(FetchrunsRun, AnAbsentNumorFailsASum) {
  korv::test::Scratch_Dir dir("fetchruns_add_absent");
  for (int k = 1; k <= 3; ++k) korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, 0, 50.0f));
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 5 -add", out), 1) << out;
  EXPECT_NE(out.find("The Numor ./000004 doesn't exist"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Program Fetchruns ended with errors"), std::string::npos) << out;
  // Counts 11..15 of three numors.
  EXPECT_EQ(xys_counts(dir.path / "PX5_0001.xys"), (std::vector<double>{33, 36, 39, 42, 45}));
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 5 -add N 2", out), 1) << out;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 5 -cod each", out), 0) << out;
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(fs::exists(dir.path / ("each_" + six(k) + ".xys")), k <= 3) << k;
}

// A numor that does not read (empty, cut, random bytes, a NUL byte in its
// counts) is left out like an absent one, and fails a sum the same way:
// status 1, "ended with errors", the sum of the others.  One file per numor
// leaves it out and ends well.
TEST(FetchrunsRun, AnUnreadableNumorFailsASum) {
  const std::string clean = px5_numor(2, 10, 50.0f);
  std::string nul = clean;
  nul[nul.find("      21      22") + 3] = '\0';
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut", clean.substr(0, clean.size() / 2)},
      {"random bytes", korv::test::garbage(4096)},
      {"a NUL byte in the counts", nul},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("fetchruns_add_unreadable");
    for (int k = 1; k <= 3; ++k) korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, 0, 50.0f));
    korv::test::write_file((dir.path / six(4)).string(), c.text);
    std::string out;
    EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 4 -add", out), 1) << out;
    EXPECT_NE(out.find(" => Program Fetchruns ended with errors"), std::string::npos) << out;
    EXPECT_EQ(out.find("finished normally"), std::string::npos) << out;
    EXPECT_NE(korv::test::read_file((dir.path / "fetchruns.log").string()).find("the Numor ./000004 cannot be read"),
              std::string::npos);
    // Counts 11..15 of three numors.
    EXPECT_EQ(xys_counts(dir.path / "PX5_0001.xys"), (std::vector<double>{33, 36, 39, 42, 45}));
    EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 4 -cod each", out), 0) << out;
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(fs::exists(dir.path / ("each_" + six(k) + ".xys")), k <= 3) << k;
  }
}

// A zero shift no angle holds (1e308 wrote 2-theta = Infinity at every
// point): refused with status 1, no pattern written.  A calibration file
// that does not read, a folder among them: its message, the group written
// without it, and the run ends with errors (status 1).
TEST(FetchrunsRun, ShiftsAndCalibrationsThatDoNotHoldAreRefused) {
  korv::test::Scratch_Dir dir("fetchruns_bad_shift");
  korv::test::write_file((dir.path / six(5)).string(), px5_numor(5, 0, 50.0f));
  fs::create_directory(dir.path / "folder.cal");
  korv::test::write_file((dir.path / "garbage.cal").string(), korv::test::garbage(4096));
  std::string plain;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 5", plain), 0) << plain;
  const std::vector<double> uncalibrated = xys_counts(dir.path / "PX5_000005.xys");
  ASSERT_FALSE(uncalibrated.empty());
  fs::remove(dir.path / "PX5_000005.xys");
  const struct {
    const char* what;
    const char* arguments;
    const char* said;
    bool written;  // the pattern, uncalibrated
  } cases[] = {
      {"a zero shift of 1e308", "-zer 1e308", "The zero shift 1e308 is beyond the range of a real!", false},
      {"a zero shift beyond a float", "-zer 1e39", "is beyond the range of a real", false},
      {"a negative value, a segment of its own", "-zer -0.5", " => The input cmdline was: ", false},
      {"a folder as the calibration", "-cal folder.cal", "folder.cal", true},
      {"a calibration that does not read", "-cal garbage.cal", "garbage.cal", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(run_program(dir.path, std::string("-ins PX5 -dir . -num 5 ") + c.arguments, out), 1) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_EQ(out.find("finished normally"), std::string::npos) << out;
    EXPECT_EQ(fs::exists(dir.path / "PX5_000005.xys"), c.written);
    if (c.written) {
      EXPECT_EQ(xys_counts(dir.path / "PX5_000005.xys"), uncalibrated);
    }
    fs::remove(dir.path / "PX5_000005.xys");
  }
  // Any finite shift is taken: half a turn and more move the angles only.
  for (const char* shift : {"-zer 180", "-zer 400"}) {
    SCOPED_TRACE(shift);
    std::string out;
    EXPECT_EQ(run_program(dir.path, std::string("-ins PX5 -dir . -num 5 ") + shift, out), 0) << out;
    EXPECT_EQ(xys_counts(dir.path / "PX5_000005.xys"), uncalibrated);
    fs::remove(dir.path / "PX5_000005.xys");
  }
}

TEST(FetchrunsRun, AddingByTemperature) {
  korv::test::Scratch_Dir dir("fetchruns_addt");
  const float temps[] = {10.0f, 10.2f, 11.0f, 11.2f};
  for (int k = 1; k <= 4; ++k) korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, 10 * k, temps[k - 1]));
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 4 -add T 0.5", out), 0) << out;
  EXPECT_EQ(count_files(dir.path, ".xys"), 2);
  // Group 2: numors 3 and 4, counts 41..45 and 51..55.
  EXPECT_EQ(xys_counts(dir.path / "PX5_0002.xys"), (std::vector<double>{92, 94, 96, 98, 100}));
  korv::test::write_file((dir.path / six(2)).string(), px5_numor(2, 0, 10.5f));
  fs::remove(dir.path / "PX5_0001.xys");
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 4 -add T 0.5", out), 1) << out;
  EXPECT_NE(out.find("Some Numors weren't selected"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path / "PX5_0001.xys"));
}

TEST(FetchrunsRun, FailuresEndWithStatusOneAndNoFile) {
  korv::test::Scratch_Dir dir("fetchruns_fail");
  korv::test::write_file((dir.path / "102576").string(),
                         korv::test::read_file(KORV_TEST_DATA_DIR "/px5_102576.num"));
  korv::test::write_file((dir.path / "102577").string(),
                         korv::test::read_file(KORV_TEST_DATA_DIR "/px5_102577.num"));
  std::string out;
  // The two layouts start at different angles: the sum is refused.
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 102576 102577 -add", out), 1) << out;
  EXPECT_EQ(count_files(dir.path, ".xys"), 0);
  EXPECT_NE(out.find("same initial Angle"), std::string::npos) << out;
  EXPECT_EQ(out.find("finished normally"), std::string::npos);
  // A parser failure: the help, the instruction, status 1.
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 1 2 3 4 5", out), 1);
  EXPECT_NE(out.find("The number of blocks for Numors are wrong!"), std::string::npos);
  EXPECT_NE(out.find(" => The input cmdline was: -ins PX5 -dir . -num 1 2 3 4 5"), std::string::npos);
  // An instruction file of comments only processes nothing, and ends
  // normally; one that ends before any instruction failed.
  korv::test::write_file((dir.path / "run.txt").string(), "# nothing\n");
  EXPECT_EQ(run_program(dir.path, "-fil run.txt", out), 0) << out;
  EXPECT_NE(out.find(" => Number of processed lines:  0\n => No more lines in run.txt to process"), std::string::npos)
      << out;
  korv::test::write_file((dir.path / "run.txt").string(), "-ins PX5 -dir . &\n");
  EXPECT_EQ(run_program(dir.path, "-fil run.txt", out), 1);
  EXPECT_NE(out.find("Problems reading the instructions"), std::string::npos);
  EXPECT_EQ(run_program(dir.path, "-fil none.txt", out), 1);
  EXPECT_NE(out.find("File with instructions to run the program not found!"), std::string::npos);
}

TEST(FetchrunsRun, CompressedNumorsThroughTheArchiver) {
  korv::test::Scratch_Dir dir("fetchruns_7z");
  fs::create_directories(dir.path / "bin");
  fs::create_directories(dir.path / "share");
  fs::create_directories(dir.path / "work");
  // A stand-in archiver: records its arguments and folder, "extracts" by copying.
  const std::string fake = (dir.path / "bin" / "7z").string();
  korv::test::write_file(fake,
                         "#!/bin/sh\necho \"$PWD|$1|$2|$3|$4\" >> " + korv::test::shell_quoted((dir.path / "starts.txt").string()) +
                             "\n[ -n \"$FAIL\" ] && exit 2\nf=$(basename \"$3\" .Z)\ncp \"$3\" \"$f\"\necho extracted\n");
  fs::permissions(fake, fs::perms::owner_all);
  korv::test::write_file((dir.path / "share" / "000007.Z").string(), px5_numor(7, 0, 50.0f));
  std::string out;
  EXPECT_EQ(run_program(dir.path / "work", "-ins PX5 -dir ../share -num 7", out, (dir.path / "bin").string()), 0) << out;
  const std::vector<std::string> starts = korv::test::read_lines((dir.path / "starts.txt").string());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (dir.path / "work").string() + "|e|-y|../share/000007.Z|");
  EXPECT_FALSE(fs::exists(dir.path / "work" / "000007"));  // the extracted copy is deleted
  EXPECT_TRUE(fs::exists(dir.path / "share" / "000007.Z"));
  EXPECT_EQ(xys_counts(dir.path / "work" / "PX5_000007.xys"), (std::vector<double>{11, 12, 13, 14, 15}));
  EXPECT_NE(korv::test::read_file((dir.path / "work" / "fetchruns.log").string()).find("extracted"), std::string::npos);
  // The archiver fails: a message, no file, status 1.
  fs::remove(dir.path / "work" / "PX5_000007.xys");
  EXPECT_EQ(run_program(dir.path / "work", "-ins PX5 -dir ../share -num 7", out, (dir.path / "bin").string(), "FAIL=1 "), 1) << out;
  EXPECT_NE(out.find("The archiver 7z failed"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir.path / "work" / "PX5_000007.xys"));
}

TEST(FetchrunsRun, ACompressedNumorGivesThePatternOfThePlainOne) {
  if (std::system("command -v 7z > /dev/null 2>&1") != 0) GTEST_SKIP() << "7z (p7zip-full) is not installed";
  korv::test::Scratch_Dir dir("fetchruns_real7z");
  fs::create_directories(dir.path / "plain");
  fs::create_directories(dir.path / "packed");
  fs::copy_file(KORV_TEST_DATA_DIR "/px9_009000.num", dir.path / "plain" / "009000");
  fs::copy_file(KORV_TEST_DATA_DIR "/px9_009000.num.Z", dir.path / "packed" / "009000.Z");
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX9 -dir plain -num 9000 -cod plain", out), 0) << out;
  EXPECT_EQ(run_program(dir.path, "-ins PX9 -dir packed -num 9000 -cod packed", out), 0) << out;
  std::string plain = korv::test::read_file((dir.path / "plain_009000.xys").string());
  ASSERT_FALSE(plain.empty());
  // Each file names itself on its FILE line; the rest is the same.
  const size_t at = plain.find("FILE: plain_009000.xys");
  ASSERT_NE(at, std::string::npos);
  plain.replace(at, 22, "FILE: packed_009000.xys");
  EXPECT_EQ(plain, korv::test::read_file((dir.path / "packed_009000.xys").string()));
  EXPECT_FALSE(fs::exists(dir.path / "009000"));
}

TEST(FetchrunsRun, InformationOnlyAlsoAfterAnEarlierInstruction) {
  korv::test::Scratch_Dir dir("fetchruns_inf");
  korv::test::write_file((dir.path / six(3)).string(), px5_numor(3, 0, 48.5f));
  korv::test::write_file((dir.path / "run.txt").string(), "-ins PX5 -dir . -num 3\n-ins PX5 -dir . -num 3 4 -inf\n");
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-fil run.txt", out), 0) << out;
  EXPECT_TRUE(fs::exists(dir.path / "PX5_000003.xys"));
  const std::vector<std::string> info = korv::test::read_lines((dir.path / "info_data_PX5.inf").string());
  ASSERT_EQ(info.size(), 5u);
  EXPECT_EQ(info[0], "  INFORMATION ABOUT NUMORS 000003 TO 000004 FROM PX5");
  // Numor 3: time 120 s, monitor 5000, temperatures F1(46..48), wavelength F1(18).
  const std::vector<std::string> w = korv::test::words(info[4]);
  ASSERT_GE(w.size(), 7u);
  EXPECT_EQ(w[0], "3");
  const std::vector<std::string> tail(w.end() - 6, w.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"120.00", "5000.0", "46.50", "47.50", "48.50", "18.50000"}));
  EXPECT_NE(out.find("The Numor ./000004 doesn't exist"), std::string::npos);
  // Instruments whose numors are not read here: each numor is read and
  // refused with the reader's message, and an instruction of which no numor
  // could be read ends with status 1.
  EXPECT_EQ(run_program(dir.path, "-ins PX8 -dir . -num 3", out), 1);
  EXPECT_NE(out.find("Not Implemented for the Powder Instrument name: PX8"), std::string::npos) << out;
  EXPECT_NE(out.find("No numor of the instruction could be read"), std::string::npos) << out;
  EXPECT_EQ(out.find("patterns of instrument PX8"), std::string::npos) << out;
  // A powder numor given as a single-crystal one: no grid, status 1.
  EXPECT_EQ(run_program(dir.path, "-ins M3P -dir . -num 3", out), 1);
  EXPECT_NE(out.find("No numor of the instruction could be read"), std::string::npos) << out;
}

// The head of the information file names the instrument as given, in
// capitals only after a cycle and a year.
TEST(FetchrunsRun, InformationHeadNamesTheInstrumentAsGiven) {
  korv::test::Scratch_Dir dir("fetchruns_inf_case");
  korv::test::write_file((dir.path / six(3)).string(), px5_numor(3, 0, 48.5f));
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins px5 -dir . -num 3 -inf", out), 0) << out;
  const std::vector<std::string> info = korv::test::read_lines((dir.path / "info_data_px5.inf").string());
  ASSERT_GE(info.size(), 2u) << out;
  EXPECT_EQ(info[0], "  INFORMATION ABOUT NUMORS 000003 TO 000003 FROM px5");
  EXPECT_EQ(info[1], "  " + std::string(62, '='));
}

TEST(FetchrunsRun, ZeroShiftRangeAndExcludedCells) {
  korv::test::Scratch_Dir dir("fetchruns_shift");
  korv::test::write_file((dir.path / six(5)).string(), px5_numor(5, 0, 50.0f));
  std::string out;
  // Cells at 7.5 .. 8.3 degrees by 0.2 shifted by 0.5 to 8.0 .. 8.8; the
  // range 8.15 .. 8.85 keeps cells 2 to 5, and cell 4 (8.6) is left out.
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir . -num 5 -zer 0.5 -xmin 8.15 -xmax 8.85 -cex 4", out), 0) << out;
  EXPECT_NE(out.find(" => Maximum Twotheta output:    8.850 degrees"), std::string::npos) << out;
  std::vector<double> x;
  for (const std::string& line : korv::test::read_lines((dir.path / "PX5_000005.xys").string())) {
    double a = 0, b = 0, c = 0;
    if (line.find_first_of("!ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos &&
        std::sscanf(line.c_str(), " %lf %lf %lf", &a, &b, &c) == 3)
      x.push_back(a);
  }
  ASSERT_EQ(x.size(), 3u);
  EXPECT_NEAR(x[0], 8.2, 1e-4);
  EXPECT_NEAR(x[1], 8.4, 1e-4);
  EXPECT_NEAR(x[2], 8.8, 1e-4);
  EXPECT_EQ(xys_counts(dir.path / "PX5_000005.xys"), (std::vector<double>{12, 13, 15}));
}

TEST(FetchrunsRun, TheBundledExample) {
  korv::test::Scratch_Dir dir("fetchruns_example");
  std::string out;
  EXPECT_EQ(run_program(dir.path, "-ins PX5 -dir " + folder(FETCHRUNS_EXAMPLES "/") + " -num 102576 102577 -add", out), 0) << out;
  // Counts 11..15 and 21..25 added; sigma the square root of the sum.
  EXPECT_EQ(xys_counts(dir.path / "PX5_0001.xys"), (std::vector<double>{32, 34, 36, 38, 40}));
  const std::string text = korv::test::read_file((dir.path / "PX5_0001.xys").string());
  EXPECT_NE(text.find("5.65685"), std::string::npos);
}

korv::test::Program_Run fetch(const std::vector<std::string>& args, const fs::path& dir,
                              const std::vector<std::pair<std::string, std::string>>& env = {}) {
  return korv::test::run_program(FETCHRUNS_EXE, args, dir, env, "\n");
}

// Starts that read no instruction write nothing: the folder, an older log
// and pattern in it, is left byte for byte as it was.  So do instructions
// whose files are named like an output.
TEST(FetchrunsRun, StartsThatWriteNothing) {
  korv::test::Scratch_Dir dir("fetchruns_starts");
  korv::test::write_file((dir.path / six(3)).string(), px5_numor(3, 0, 48.5f));
  for (const char* f : {"PX5_000003.xys", "info_data_PX5.inf"})
    korv::test::write_file((dir.path / f).string(), std::string("an older file: ") + f + "\n");
  // instructions kept, by mistake, under the log's name
  korv::test::write_file((dir.path / "fetchruns.log").string(), "-ins PX5 -dir . -num 3\n");
  korv::test::write_file((dir.path / "comments.txt").string(), "# nothing\n! still nothing\n");
  korv::test::write_file((dir.path / "empty.txt").string(), "");
  korv::test::write_file((dir.path / "calib.cal").string(), "a calibration\n");
  std::filesystem::create_symlink("/dev/zero", dir.path / "zeros.txt");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;
    bool log;  // fetchruns.log written, from the start of the run
  };
  const Case cases[] = {
      {"no argument", {}, 0, "FETCHRUNS PROGRAM", false},
      // no option of its own: the help follows the words of the parser
      {"--help", {"--help"}, 1, " Command line: -help\n", true},
      {"-h", {"-h"}, 1, " => The input cmdline was: -h\n", true},
      {"missing instructions", {"-fil", "none.txt"}, 1, "not found", false},
      {"empty instructions", {"-fil", "empty.txt"}, 1, "Problems reading the instructions", true},
      {"instructions from a device", {"-fil", "zeros.txt"}, 1,
       "The file zeros.txt cannot be read: a device, not a regular file", false},
      {"comments only", {"-fil", "comments.txt"}, 0, " => No more lines in comments.txt to process", true},
      {"an instruction that does not read", {"-ins", "PX5", "-num", "3"}, 1, "Directory Data", true},
      {"instructions named like the log", {"-fil", "fetchruns.log"}, 1,
       "fetchruns.log is named like a file the run reads: refused, nothing written", false},
      {"a calibration named like the pattern", {"-ins", "PX5", "-dir", ".", "-num", "3", "-cal", "PX5_000003.xys"}, 1,
       "PX5_000003.xys is named like a file the run reads", true},
  };
  const auto before = korv::test::folder_files(dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = fetch(c.args, dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    if (c.log) {
      // the log of the start (and of the instruction read) is written
      auto after = korv::test::folder_files(dir.path);
      EXPECT_NE(after["fetchruns.log"].find(" => Provided arguments in the command line: "), std::string::npos);
      if (std::string(c.what).rfind("a calibration", 0) == 0) {
        EXPECT_NE(after["fetchruns.log"].find("-cal PX5_000003.xys"), std::string::npos);
      }
      if (std::string(c.what) == "an instruction that does not read") {
        EXPECT_NE(after["fetchruns.log"].find(" => Final command line: \n   -ins PX5 -num 3"), std::string::npos);
      }
      korv::test::write_file((dir.path / "fetchruns.log").string(), before.at("fetchruns.log"));
    }
    EXPECT_EQ(korv::test::folder_files(dir.path), before);
  }
}

// A full disk: every older file kept byte for byte, status 1 and no
// normal end; a kill while the pattern is written leaves the older one or
// the complete new one.
// A pattern file that cannot be written says why: the disk is full, or its
// name is a folder.
TEST(FetchrunsRun, APatternNotWrittenSaysWhy) {
  korv::test::Scratch_Dir dir("fetchruns_write_reason");
  korv::test::write_file((dir.path / six(1)).string(), px5_numor(1, 1, 48.5f));
  const std::vector<std::string> args = {"-ins", "PX5", "-dir", ".", "-num", "1"};
  korv::test::Program_Run r = fetch(args, dir.path, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write PX5_000001.xys: No space left on device"), std::string::npos) << r.output;
  fs::remove(dir.path / "fetchruns.log");
  fs::create_directory(dir.path / "PX5_000001.xys");
  r = fetch(args, dir.path);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write PX5_000001.xys: it is a folder"), std::string::npos) << r.output;
}

TEST(FetchrunsRun, FailedWritesKeepTheOlderFiles) {
  korv::test::Scratch_Dir dir("fetchruns_fault");
  for (int k = 1; k <= 6; ++k) korv::test::write_file((dir.path / six(k)).string(), px5_numor(k, k, 48.5f));
  const std::vector<std::string> args = {"-ins", "PX5", "-dir", ".", "-num", "1", "6"};
  ASSERT_EQ(fetch(args, dir.path).status, 0);
  const std::string complete = korv::test::read_file((dir.path / "PX5_000001.xys").string());
  ASSERT_TRUE(fs::exists(dir.path / "PX5.buf"));
  for (const char* f : {"fetchruns.log", "PX5_000001.xys", "PX5_000006.xys", "PX5.buf"})
    korv::test::write_file((dir.path / f).string(), std::string("an older file: ") + f + "\n");
  const auto before = korv::test::folder_files(dir.path);
  const korv::test::Program_Run r = fetch(args, dir.path, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("ended with errors"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("finished normally"), std::string::npos) << r.output;
  EXPECT_EQ(korv::test::folder_files(dir.path), before);
  const korv::test::Program_Run killed = fetch({"-ins", "PX5", "-dir", ".", "-num", "1"}, dir.path,
                                              {korv::test::write_fault(100, true)});
  EXPECT_NE(killed.status, 0);
  const std::string after = korv::test::read_file((dir.path / "PX5_000001.xys").string());
  EXPECT_TRUE(after == before.at("PX5_000001.xys") || after == complete);
  EXPECT_EQ(korv::test::read_file((dir.path / "fetchruns.log").string()), before.at("fetchruns.log"));
}

// A compressed numor is extracted into the current folder: a file there of
// the numor's name is never replaced (nor deleted after the run).
TEST(FetchrunsRun, ExtractionNeverReplacesAFileOfTheCurrentFolder) {
  korv::test::Scratch_Dir dir("fetchruns_extract");
  fs::create_directories(dir.path / "bin");
  fs::create_directories(dir.path / "my share.v2");
  fs::create_directories(dir.path / "work");
  const std::string fake = (dir.path / "bin" / "7z").string();
  korv::test::write_file(fake, "#!/bin/sh\nf=$(basename \"$3\" .Z)\ncp \"$3\" \"$f\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  korv::test::write_file((dir.path / "my share.v2" / "000007.Z").string(), px5_numor(7, 0, 50.0f));
  const std::string mine = "a file of the user's, named like the numor\n";
  korv::test::write_file((dir.path / "work" / "000007").string(), mine);
  const std::string path = (dir.path / "bin").string() + ":" + std::getenv("PATH");
  const korv::test::Program_Run r =
      fetch({"-ins", "PX5", "-dir", "../my share.v2", "-num", "7"}, dir.path / "work", {{"PATH", path}});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("is not extracted: the file 000007 of the current folder would be replaced"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(korv::test::read_file((dir.path / "work" / "000007").string()), mine);
  EXPECT_FALSE(fs::exists(dir.path / "work" / "PX5_000007.xys"));
}

}  // namespace fetchruns_run_test
