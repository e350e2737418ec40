// tabulix's files as users meet them: starts that do nothing next to an
// earlier session's files, a full disk and a killed write of the operator
// file, and a list of reflections written into a folder with a dot, a
// blank and a non-ASCII letter through a long path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace tabulix_files_test {

namespace fs = std::filesystem;
using korv::test::folder_files;
using korv::test::read_file;
using korv::test::run_program;
using korv::test::write_file;

// The answers that write the operators of P 1 21/c 1 to symoper.dat.
const std::string operators_to_file = "1\n2\nP 1 21/c 1\nF\n";

void older_session(const fs::path& dir) {
  write_file((dir / "symoper.dat").string(), "an earlier operator list\n");
  write_file((dir / "Wyckoff_Positions.inf").string(), "an earlier comparison\n");
  write_file((dir / "Tabulix.log").string(), "an earlier log\n");
}

TEST(TabulixFiles, StartsThatDoNothingKeepTheFiles) {
  const korv::test::Scratch_Dir dir("tabulix_starts");
  older_session(dir.path);
  const auto before = folder_files(dir.path);
  for (const char* word : {"--help", "-h"}) {
    SCOPED_TRACE(word);
    const korv::test::Program_Run r = run_program(TABULIX_EXE, {word}, dir.path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(folder_files(dir.path), before);
  }
  // A session given no input at all heads the log, after the earlier
  // log's text; an argument is ignored; every other file stays as it was.
  auto kept = before;
  kept.erase("Tabulix.log");
  const std::string header = " LOG-file of the program: Tabulix\n ===================================\n => Date: ";
  struct Start {
    const char* what;
    std::vector<std::string> args;
    const char* typed;
  } starts[] = {{"no input", {}, ""}, {"an argument, no input", {"job.txt"}, ""}, {"zero", {}, "0\n\n"}};
  std::string log = "an earlier log\n";
  for (const Start& c : starts) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = run_program(TABULIX_EXE, c.args, dir.path, {}, c.typed);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("     Principal Menu "), std::string::npos) << r.output;
    auto after = folder_files(dir.path);
    const std::string now = after.at("Tabulix.log");
    EXPECT_EQ(now.rfind(log + header, 0), 0u) << now;
    log = now;
    after.erase("Tabulix.log");
    EXPECT_EQ(after, kept);
  }
  const korv::test::Scratch_Dir fresh("tabulix_no_input");
  const korv::test::Program_Run r = run_program(TABULIX_EXE, {}, fresh.path);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file((fresh.path / "Tabulix.log").string()).rfind(header, 0), 0u);
}

TEST(TabulixFiles, AFailedWriteKeepsTheOlderFileAndEndsWithStatusOne) {
  const korv::test::Scratch_Dir dir("tabulix_full");
  older_session(dir.path);
  const korv::test::Program_Run r =
      run_program(TABULIX_EXE, {}, dir.path, {korv::test::write_fault(100)}, operators_to_file);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(" => The file symoper.dat could not be written: it is as it was before"), std::string::npos)
      << r.output;
  EXPECT_EQ(read_file((dir.path / "symoper.dat").string()), "an earlier operator list\n");
  EXPECT_NE(read_file((dir.path / "Tabulix.log").string()).find("symoper.dat could not be written"), std::string::npos);
  // With room the same answers replace it, and the run ends with 0.
  const korv::test::Program_Run ok = run_program(TABULIX_EXE, {}, dir.path, {}, operators_to_file);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(read_file((dir.path / "symoper.dat").string())
                .rfind(" Full list of Symmetry Operators for space group: P 1 21/c 1\n", 0),
            0u);
}

TEST(TabulixFiles, AKilledWriteLeavesTheOldOrTheWholeNewFile) {
  const korv::test::Scratch_Dir dir("tabulix_killed");
  ASSERT_EQ(run_program(TABULIX_EXE, {}, dir.path, {}, operators_to_file).status, 0);
  const std::string whole = read_file((dir.path / "symoper.dat").string());
  ASSERT_GT(whole.size(), 200u);
  for (const long long limit : {0LL, 200LL}) {
    SCOPED_TRACE(limit);
    older_session(dir.path);
    const korv::test::Program_Run r =
        run_program(TABULIX_EXE, {}, dir.path, {korv::test::write_fault(limit, true)}, operators_to_file);
    EXPECT_EQ(r.status, 128 + 9) << r.output;
    const std::string now = read_file((dir.path / "symoper.dat").string());
    EXPECT_TRUE(now == "an earlier operator list\n" || now == whole) << now.size();
  }
}

TEST(TabulixFiles, AReflectionListThroughALongPath) {
  const korv::test::Scratch_Dir dir("tabulix_paths");
  fs::path deep = dir.path / "lists.v2 Jürgen";
  for (int i = 0; i < 5; ++i) deep /= std::string(50, static_cast<char>('a' + i));
  fs::create_directories(deep);
  const std::string name = (deep / "unique refl.lst").string();
  ASSERT_GT(name.size(), 300u);
  // Reflections, unique list: group, cell, the interval, the file's name.
  const std::string answers = "2\n5\nP m -3 m\n5 5 5 90 90 90\n0 0.3\n" + name + "\n0 0\n";
  const korv::test::Program_Run r = run_program(TABULIX_EXE, {}, dir.path, {}, answers);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(name).rfind("    LIST OF UNIQUE REFLECTIONS\n", 0), 0u) << r.output;
}

}  // namespace tabulix_files_test
