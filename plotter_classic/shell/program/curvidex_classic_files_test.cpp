// The built program and the files users keep: failed starts leave the data
// and settings folders as they were; a command file that cannot write its
// export (the disk full, the program killed) leaves the older export and
// ends with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace curvidex_classic_files_test {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A pattern of 40 points, X and Y.
std::string pattern_text() {
  std::string t;
  for (int i = 0; i < 40; ++i) t += std::to_string(10.0 + 0.5 * i) + " " + std::to_string(100 + 7 * i) + "\n";
  return t;
}

struct CurvidexFiles : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_files"};
  fs::path settings() const { return dir.path / "home" / ".pvs"; }
  fs::path data() const { return dir.path / "my data.v2"; }
  void SetUp() override {
    fs::create_directories(settings());
    fs::create_directories(data());
    korv::test::write_file((settings() / "curvidex.dir").string(), data().string() + "/\n");
    korv::test::write_file((data() / "scan.xy").string(), pattern_text());
  }
  // The program in the data folder on an empty script (every window closed
  // at its end), the settings folder its own.
  korv::test::Program_Run run(const std::vector<std::string>& arguments,
                              const std::vector<std::pair<std::string, std::string>>& extra = {}) const {
    std::vector<std::string> args{"--record", "/dev/null", (dir.path / "log.txt").string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::pair<std::string, std::string>> env{{"HOME", (dir.path / "home").string()},
                                                         {"CURVIDEX", settings().string()}};
    env.insert(env.end(), extra.begin(), extra.end());
    return korv::test::run_program(CURVIDEX_CLASSIC_PROGRAM, args, data(), env);
  }
  Files both() const {
    Files f = korv::test::folder_files(data());
    for (const auto& [name, bytes] : korv::test::folder_files(settings())) f["settings/" + name] = bytes;
    return f;
  }
};

// Each start that opens nothing, next to the older outputs of a run: both
// folders byte for byte as they were.
TEST_F(CurvidexFiles, FailedStartsLeaveTheFolders) {
  korv::test::write_file((data() / "scan_xy.XY").string(), "! an older export\n");
  korv::test::write_file((data() / "empty.xy").string(), "");
  korv::test::write_file((data() / "empty.cmd").string(), "");
  korv::test::write_file((data() / "noext").string(), pattern_text());
  korv::test::write_file((settings() / "last.cgf").string(), "! an older plot\n");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{}, 0},
      {{"--help"}, 0},
      {{"missing.xy", "1"}, 0},
      {{"empty.xy", "1"}, 0},
      {{"noext", "1"}, 0},
      {{"missing.cmd"}, 1},
      {{"empty.cmd"}, 0},
  };
  const Files before = both();
  for (const Case& c : cases) {
    const korv::test::Program_Run r = run(c.args);
    const std::string shown = c.args.empty() ? "(no argument)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.output;
    EXPECT_EQ(both(), before) << shown;
  }
}

// The exports of a command file on a full disk: the older file byte for
// byte, the failure named on the standard error, status 1, no other file.
TEST_F(CurvidexFiles, CommandFileExportsOnAFullDisk) {
  struct Case {
    const char* command;
    const char* written;
  };
  const Case cases[] = {{"SAVE_AS_XY", "scan_xy.XY"}, {"SAVE_AS_INSTRM_0", "scan_INSTRM0.dat"}, {"EPS", "scan.EPS"}};
  for (const Case& c : cases) {
    const std::string older = "! an older " + std::string(c.written) + "\n";
    korv::test::write_file((data() / c.written).string(), older);
    korv::test::write_file((data() / "run.cmd").string(),
                           "FILE \"" + (data() / "scan.xy").string() + "\" 1\n" + c.command + "\n");
    const Files before = both();
    const korv::test::Program_Run full = run({"run.cmd"}, {korv::test::write_fault(100)});
    EXPECT_EQ(full.status, 1) << c.command << "\n" << full.output;
    EXPECT_NE(full.output.find("cannot write " + (data() / c.written).string()), std::string::npos)
        << c.command << "\n" << full.output;
    EXPECT_EQ(both(), before) << c.command;
    // With room on the disk the same run replaces it.
    const korv::test::Program_Run room = run({"run.cmd"});
    EXPECT_EQ(room.status, 0) << c.command << "\n" << room.output;
    EXPECT_NE(korv::test::read_file((data() / c.written).string()), older) << c.command;
    fs::remove(data() / c.written);
  }
}

// SUBSTRACT matches the points of the two files as the Difference command
// does: X values within a quarter of the first file's step (0.5 here) are
// one point.  b.xy lies 0.1 above scan.xy, so every point is matched and
// the difference is (100 + 7 i) - (1 + i) = 99 + 6 i at X = 10 + 0.5 i;
// c.xy lies 0.2 above it and half its points are matched no better: a
// quarter step, 0.125, is the limit.
TEST_F(CurvidexFiles, CommandFileSubstractMatchesPointsWithinAQuarterStep) {
  std::string b, c;
  for (int i = 0; i < 40; ++i) {
    b += std::to_string(10.1 + 0.5 * i) + " " + std::to_string(1 + i) + "\n";
    c += std::to_string(10.2 + 0.5 * i) + " " + std::to_string(1 + i) + "\n";
  }
  korv::test::write_file((data() / "b.xy").string(), b);
  korv::test::write_file((data() / "c.xy").string(), c);
  korv::test::write_file((data() / "run.cmd").string(), "SUBSTRACT scan.xy b.xy 1\n");
  const korv::test::Program_Run r = run({"run.cmd"});
  ASSERT_EQ(r.status, 0) << r.output;
  const Files files = korv::test::folder_files(data());
  ASSERT_EQ(files.count("scan-b.xy"), 1u) << r.output;
  std::vector<std::pair<double, double>> points;
  for (const std::string& line : korv::test::split_lines(files.at("scan-b.xy"))) {
    double x = 0, y = 0;
    if (std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2) points.emplace_back(x, y);
  }
  // Saved over the export limits, those of the file loaded last (b.xy,
  // 10.1 to 29.6): the point at 10.0 stays out.
  ASSERT_EQ(points.size(), 39u) << files.at("scan-b.xy");
  for (int i = 1; i < 40; ++i) {
    EXPECT_NEAR(points[size_t(i - 1)].first, 10.0 + 0.5 * i, 1e-4) << i;
    EXPECT_NEAR(points[size_t(i - 1)].second, 99.0 + 6.0 * i, 1e-3) << i;
  }
  // 0.2 is beyond a quarter step: no common point, the box, no file.
  korv::test::write_file((data() / "run.cmd").string(), "SUBSTRACT scan.xy c.xy 1\n");
  const korv::test::Program_Run far = run({"run.cmd"});
  EXPECT_EQ(far.status, 1) << far.output;
  EXPECT_NE(far.output.find("! X values are not identical !"), std::string::npos) << far.output;
  EXPECT_EQ(korv::test::folder_files(data()).count("scan-c.xy"), 0u);
}

// Killed while it writes: the older export, or the whole new one; never a
// part of it under the name.
TEST_F(CurvidexFiles, KilledWhileWritingAnExport) {
  korv::test::write_file((data() / "run.cmd").string(), "FILE scan.xy 1\nSAVE_AS_XY\n");
  ASSERT_EQ(run({"run.cmd"}).status, 0);
  const std::string complete = korv::test::read_file((data() / "scan_xy.XY").string());
  ASSERT_GT(complete.size(), 1000u);
  const std::string older = "! an older export\n";
  struct Case {
    long long at;
    bool whole_new;
  };
  for (const Case c : {Case{300, false}, Case{static_cast<long long>(complete.size()) + 1, true}}) {
    korv::test::write_file((data() / "scan_xy.XY").string(), older);
    const korv::test::Program_Run r = run({"run.cmd"}, {korv::test::write_fault(c.at, true)});
    if (!c.whole_new) {
      EXPECT_EQ(r.status, 128 + 9) << c.at << "\n" << r.output;
    }
    EXPECT_EQ(korv::test::read_file((data() / "scan_xy.XY").string()), c.whole_new ? complete : older) << c.at;
  }
}

// A data file under a 300-character path of UTF-8 folders with blanks and
// dots, and one given relative to the data folder from another folder: the
// export lands beside each, under the name of its file part.
TEST_F(CurvidexFiles, LongUtf8AndRelativeNames) {
  fs::path deep = data();
  while (deep.string().size() < 300) deep /= "Müller run.1 ß";
  fs::create_directories(deep);
  fs::create_directories(dir.path / "other.d");
  korv::test::write_file((deep / "scan.xy").string(), pattern_text());
  korv::test::write_file((dir.path / "other.d" / "rel scan").string(), pattern_text());
  struct Case {
    std::string given;
    fs::path written;
  };
  const Case cases[] = {{"\"" + (deep / "scan.xy").string() + "\"", deep / "scan_xy.XY"},
                        {"\"../other.d/rel scan\"", dir.path / "other.d" / "_rel scan.XY"}};
  for (const Case& c : cases) {
    korv::test::write_file((data() / "run.cmd").string(), "FILE " + c.given + " 1\nSAVE_AS_XY\n");
    const korv::test::Program_Run r = run({"run.cmd"});
    EXPECT_EQ(r.status, 0) << c.given << "\n" << r.output;
    EXPECT_TRUE(fs::exists(c.written)) << c.written;
  }
  EXPECT_GE((deep / "scan_xy.XY").string().size(), 300u);
}

// A time-of-flight file of three banks, each with sigmas (errors 0.01,
// 0.02, 0.03, times 1000 as read: 10, 20, 30); SAVE_AS_XY writes the first
// bank as it is, with no sigma made of banks 1 and 2 (sqrt(10^2 + 20^2) =
// 22.36068 belongs to their difference only).  Every bank counts 0.3,
// 300 as read.
TEST_F(CurvidexFiles, TimeOfFlightBanksSavedAsXy) {
  std::string text = "ISIS normalised\n";
  const char* banks[] = {"0.3 0.01", "0.3 0.02", "0.3 0.03"};
  for (int b = 0; b < 3; ++b) {
    text += "BANK " + std::to_string(b + 1) + "\n";
    for (int i = 0; i < 4; ++i) text += std::to_string(1000 + 10 * i) + " " + banks[b] + "\n";
  }
  korv::test::write_file((data() / "i.dat").string(), text);
  korv::test::write_file((data() / "run.cmd").string(), "FILE i.dat 14\nSAVE_AS_XY\n");
  const korv::test::Program_Run r = run({"run.cmd"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string xy = korv::test::read_file((data() / "i_dat.XY").string());
  std::vector<std::string> points;
  std::string header_columns;
  for (std::size_t at = 0; at < xy.size();) {
    const std::size_t end = xy.find('\n', at);
    const std::string line = xy.substr(at, end - at);
    if (line.rfind("!     X", 0) == 0) header_columns = line;
    if (!line.empty() && line[0] != '!') points.push_back(line);
    at = end == std::string::npos ? xy.size() : end + 1;
  }
  EXPECT_EQ(header_columns, "!     X         Y");
  // 1X,F10.4,F15.5: X and 0.3 x 1000 = 300, no sigma ("Save esd's" is off
  // in a command file).
  const std::vector<std::string> expected = {"  1000.0000      300.00000", "  1010.0000      300.00000",
                                             "  1020.0000      300.00000", "  1030.0000      300.00000"};
  EXPECT_EQ(points, expected);
  EXPECT_EQ(xy.find("22.3606"), std::string::npos);
}

}  // namespace curvidex_classic_files_test
