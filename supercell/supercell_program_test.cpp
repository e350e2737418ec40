// The real program on the recording backend: file dialog, Enter, result files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_test_fifo.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"

namespace supercell_program_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder with the fixture; the script and log beside it.
struct ProgramRun {
  fs::path dir;
  explicit ProgramRun(const std::string& name) {
    dir = fs::current_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void copy(const std::string& fixture) const {
    fs::copy_file(fs::path(KORV_TEST_DATA_DIR) / fixture, dir / fixture, fs::copy_options::overwrite_existing);
  }
  int run(const std::string& script, const std::string& args, const std::string& env = "") const {
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "cd " + shell_quoted(dir.string()) + " && env -u PRAVELIN " + env + " " +
                            shell_quoted(SUPERCELL_EXE) + " --record script.txt log.txt " + args +
                            " > out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string log() const { return slurp(dir / "log.txt"); }
};

// The golden result files were checked line by line against the input's
// numbers: 2theta to 1/d by 2 sin(theta)/lambda, the supercell 8 x 4 x 4
// indexing 100, 110, 300 exactly (R below 1e-4), and the satellites of k =
// (1/4 0 0) at the one grid point 0.25.
TEST(SupercellProgram, ChosenFileGivesGoldenResult) {
  ProgramRun r("dialog");
  r.copy("planted.sat");
  EXPECT_EQ(r.run("file " + (r.dir / "planted.sat").string() + "\ntype @0\n", ""), 0) << slurp(r.dir / "out.txt");
  EXPECT_EQ(slurp(r.dir / "planted.sup"), slurp(fs::path(KORV_TEST_DATA_DIR) / "planted.sup"));
  const std::string log = r.log();
  EXPECT_NE(log.find("\"Select input Supercell file:\""), std::string::npos) << log;
  EXPECT_NE(log.find("*.sat; *.pic"), std::string::npos) << log;  // the dialog's pattern
  EXPECT_NE(log.find("line @0 \" ==> Results stored in the planted.sup file ... press <enter> to close\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<< type @0"), std::string::npos);
  // The window's lines in Courier of 8 points.
  EXPECT_NE(log.find(" font=\"Courier\" 8"), std::string::npos) << log;
}

TEST(SupercellProgram, CommandLineStemGivesGoldenIncommensurateResult) {
  ProgramRun r("stem");
  r.copy("kscan.sat");
  EXPECT_EQ(r.run("type @0\n", "kscan"), 0) << slurp(r.dir / "out.txt");
  EXPECT_EQ(slurp(r.dir / "kscan.sup"), slurp(fs::path(KORV_TEST_DATA_DIR) / "kscan.sup"));
}

TEST(SupercellProgram, MissingFileAndCancelledDialogEndAfterEnter) {
  ProgramRun r("missing");
  EXPECT_EQ(r.run("type @0\n", "nothing.pic"), 1);
  EXPECT_NE(r.log().find(" => Warning! ... File: nothing.pic.sat not found! ... press <enter> to close"),
            std::string::npos)
      << r.log();
  EXPECT_FALSE(fs::exists(r.dir / "nothing.pic.sup"));
  EXPECT_EQ(r.run("answer cancel\ntype @0\n", ""), 1);
  EXPECT_NE(r.log().find(" => Warning! ... File:  not found!"), std::string::npos) << r.log();
}

TEST(SupercellProgram, OneSeedGivesOneFileTwice) {
  ProgramRun r("seed");
  r.copy("random.sat");
  ASSERT_EQ(r.run("type @0\n", "random.sat", "SUPERCELL_SEED='11 5'"), 0);
  const std::string first = slurp(r.dir / "random.sup");
  ASSERT_EQ(r.run("type @0\n", "random.sat", "SUPERCELL_SEED='11 5'"), 0);
  EXPECT_EQ(slurp(r.dir / "random.sup"), first);
  // Two random basic cells: the rankings carry their columns.
  EXPECT_NE(first.find("F.O.M.      Basic Cell"), std::string::npos) << first;
  ASSERT_EQ(r.run("type @0\n", "random.sat", "SUPERCELL_SEED='12 5'"), 0);
  EXPECT_NE(slurp(r.dir / "random.sup"), first);
}

// The toolbar's settings give the dialog's start folder and stay as they were.
TEST(SupercellProgram, ToolbarSettingsReadOnly) {
  ProgramRun r("settings");
  r.copy("planted.sat");
  fs::create_directories(r.dir / "suite");
  const std::string settings = "[Toolbar]\n  LastDirectory = " + r.dir.string() + "  \nOther=1\n";
  std::ofstream(r.dir / "suite" / "tpv.set") << settings;
  const auto before = fs::last_write_time(r.dir / "suite" / "tpv.set");
  EXPECT_EQ(r.run("file " + (r.dir / "planted.sat").string() + "\ntype @0\n", "",
                  "PRAVELIN=" + shell_quoted((r.dir / "suite").string())),
            0);
  EXPECT_NE(r.log().find(r.dir.string() + "/"), std::string::npos) << r.log();
  EXPECT_EQ(slurp(r.dir / "suite" / "tpv.set"), settings);
  EXPECT_EQ(fs::last_write_time(r.dir / "suite" / "tpv.set"), before);
}

// --help and -h: the usage, status 0; without a display (and no Qt platform
// chosen) a window run says so and ends with status 1, writing nothing.
TEST(SupercellProgram, HelpAndNoDisplay) {
  const ProgramRun r("help_no_display");
  for (const char* word : {"--help", "-h"}) {
    const std::string cmd = "cd " + shell_quoted(r.dir.string()) + " && " +
                            shell_quoted(SUPERCELL_EXE) + " " + word + " > ../help.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << word;
    EXPECT_EQ(slurp(r.dir.parent_path() / "help.txt").rfind("Usage: supercell ", 0), 0u);
  }
  const std::string cmd = "cd " + shell_quoted(r.dir.string()) +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                          shell_quoted(SUPERCELL_EXE) + " planted_2x1x1 < /dev/null > ../screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string screen = slurp(r.dir.parent_path() / "screen.txt");
  ASSERT_TRUE(WIFEXITED(rc));
  if (screen.find("built without Qt") == std::string::npos) {
    EXPECT_EQ(WEXITSTATUS(rc), 1) << screen;
    EXPECT_NE(screen.find("no display"), std::string::npos) << screen;
  }
  EXPECT_TRUE(fs::is_empty(r.dir));
}

// The program on the recording backend in dir, without the suite folder.
korv::test::Program_Run record(const fs::path& dir, const std::string& script, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::ofstream(dir / "script.txt") << script;
  std::vector<std::string> all = {"--record", "script.txt", "log.txt"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::pair<std::string, std::string>> vars = {{"PRAVELIN", ""}};
  vars.insert(vars.end(), env.begin(), env.end());
  return korv::test::run_program(SUPERCELL_EXE, all, dir, vars);
}

// Runs that find no input to read, or whose result would replace the
// input, leave the older results byte for byte; a refusal is said in a box.
TEST(SupercellProgram, OlderResultsKeptByRunsThatEndBeforeTheirResults) {
  ProgramRun r("starts");
  r.copy("planted.sat");
  fs::copy_file(r.dir / "planted.sat", r.dir / "chosen.sup");
  fs::create_symlink("/dev/zero", r.dir / "endless.sat");  // an endless device given as the input
  // Inputs that are no regular files, or whose first byte does not read (a
  // FIFO hung the program)
  korv::test::Fifo_Watch fifo(r.dir / "pipe.sat");
  ASSERT_TRUE(fifo.made());
  fs::create_directory(r.dir / "folder.sat");
  fs::create_symlink("/proc/self/mem", r.dir / "memory.sat");
  for (const char* f : {"planted.sup", "nothing.sup", "endless.sup", "pipe.sup", "folder.sup", "memory.sup"})
    std::ofstream(r.dir / f) << "older results: " << f << "\n";
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a missing input", "type @0\n", {"nothing"}, "File: nothing.sat not found!"},
      {"a cancelled dialog", "answer cancel\ntype @0\n", {}, "File:  not found!"},
      {"an endless device", "answer ok\ntype @0\n", {"endless"},
       "The file endless.sat cannot be read: a device, not a regular file"},
      {"the result chosen as input", "file " + (r.dir / "chosen.sup").string() + "\nanswer ok\ntype @0\n", {},
       "The result file chosen.sup is named like the input file: refused, nothing written"},
      {"a FIFO", "answer ok\ntype @0\n", {"pipe"}, "The file pipe.sat cannot be read: a FIFO, not a regular file"},
      {"a folder", "answer ok\ntype @0\n", {"folder"},
       "The file folder.sat cannot be read: a folder, not a regular file"},
      {"a file whose first byte does not read", "answer ok\ntype @0\n", {"memory"},
       "The file memory.sat cannot be read: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(r.dir / "log.txt");
    fs::remove(r.dir / "script.txt");
    const auto before = korv::test::folder_files(r.dir);
    const korv::test::Program_Run run = record(r.dir, c.script, c.args);
    EXPECT_EQ(run.status, 1) << run.output << r.log();
    EXPECT_NE(r.log().find(c.message), std::string::npos) << r.log();
    auto after = korv::test::folder_files(r.dir);
    after.erase("log.txt");
    after.erase("script.txt");
    EXPECT_EQ(after, before);
  }
  EXPECT_NE(r.log().find("title=\"Error Message\""), std::string::npos) << r.log();
  EXPECT_FALSE(fifo.opened());
}

// Once the input is read the result file is replaced; a run that ends at
// an unreadable item line leaves in it what was written before: nothing
// before the head, the head and the lines after it for the lines of a
// propagation-vector search.
TEST(SupercellProgram, RunsThatEndWhileReadingLeaveWhatWasWritten) {
  ProgramRun r("ended early");
  const std::string head = "Ends early\n    1   0.010   5       2                      1                     1\n";
  const std::string cell = "   5.00000    5.00000    5.00000   90.00000   90.00000   90.00000   1.54060\n 0.35000\n";
  const struct {
    const char* name;
    std::string file;
    const char* message;
    const char* last;  // the last line of the result file ("" for an empty file)
  } cases[] = {
      {"empty", "", " => Error reading the title: the file is empty... press <enter> to close", ""},
      {"cell", head + "   5.0 5.0 five\n", " => Error reading cell parameters & Wavelength... press <enter> to close", ""},
      {"lattice", head + cell + "  one 0\n", " => Error reading lattice and harmonic index... press <enter> to close",
       " => The expected maximum R-factor for a solution is: 2.8571"},
      {"rmax", head + cell + "  1 0\n  1 0 0 0 0 0 0 0\n",
       " => Error reading R-max to output solutions... press <enter> to close", " => Propagation vector : // A*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(r.dir / (std::string(c.name) + ".sat")) << c.file;
    std::ofstream(r.dir / (std::string(c.name) + ".sup")) << "older results\n";
    EXPECT_EQ(r.run("type @0\n", c.name), 1) << r.log();
    EXPECT_NE(r.log().find(c.message), std::string::npos) << r.log();
    const std::string sup = slurp(r.dir / (std::string(c.name) + ".sup"));
    if (*c.last == '\0') {
      EXPECT_EQ(sup, "");
    } else {
      EXPECT_EQ(sup.rfind("\n\n   *********************************************\n", 0), 0u) << sup;
      const size_t end = sup.size() - std::string(c.last).size() - 1;
      EXPECT_EQ(sup.substr(end), std::string(c.last) + "\n") << sup;
      EXPECT_EQ(sup.find("Writing partial results"), std::string::npos) << sup;
    }
  }
}

// A full disk: a box names the file, the result file is left as it was
// replaced at the start (empty), status 1; killed while writing, that
// empty file or the complete new results.  A name of more than 80
// characters, in folders with dots and blanks, is taken whole.
TEST(SupercellProgram, ResultsWrittenWholeOrNotAtAll) {
  ProgramRun r("full");
  std::string folder = "long.v2 folder";
  while (folder.size() < 120) folder += "/and.one more";
  fs::create_directories(r.dir / folder);
  fs::copy_file(fs::path(KORV_TEST_DATA_DIR) / "planted.sat", r.dir / folder / "planted.sat");
  const std::string code = folder + "/planted";
  ASSERT_EQ(record(r.dir, "type @0\n", {code}).status, 0) << r.log();
  const std::string complete = slurp(r.dir / folder / "planted.sup");
  EXPECT_EQ(complete, slurp(fs::path(KORV_TEST_DATA_DIR) / "planted.sup"));
  const std::string older = "older results\n";
  std::ofstream(r.dir / folder / "planted.sup") << older;
  const korv::test::Program_Run full = record(r.dir, "answer ok\ntype @0\n", {code}, {korv::test::write_fault(0)});
  EXPECT_EQ(full.status, 1) << full.output;
  const std::string log = r.log();
  EXPECT_NE(log.find("title=\"Error Message\""), std::string::npos) << log;
  EXPECT_NE(log.find("The results are not written: cannot write " + code + ".sup"), std::string::npos) << log;
  EXPECT_EQ(slurp(r.dir / folder / "planted.sup"), "");
  std::ofstream(r.dir / folder / "planted.sup") << older;
  const korv::test::Program_Run killed = record(r.dir, "type @0\n", {code}, {korv::test::write_fault(500, true)});
  EXPECT_NE(killed.status, 0);
  const std::string after = slurp(r.dir / folder / "planted.sup");
  EXPECT_TRUE(after == "" || after == complete) << after;
}

// A search that ends the program after its report keeps the report in the
// result file; a tolerance written as 0.000 (a 1/d tolerance below 0.0005 in
// three decimals) matches exact positions only.  Cubic 4 A doubled along a:
// (1 0 0) of the 8 x 4 x 4 cell has 1/d = 1/8 exactly.
TEST(SupercellProgram, SearchesThatEndAfterTheirReportKeepIt) {
  ProgramRun r("report kept");
  const std::string head = "Exact 1/d\n    1   0.000   5       2                      3                     0\n"
                           "   4.00000    4.00000    4.00000   90.00000   90.00000   90.00000   1.54060\n";
  const struct {
    const char* name;
    std::string file;
    int status;
    const char* report;
    const char* window;
  } cases[] = {
      {"exact", head + " 0.12500\n       2       1       1\n", 0, " => The best cell is: 2a x 1b x 1c  (R_factor =   0.0000 )",
       " ==> Results stored in the exact.sup file"},
      {"off", head + " 0.12510\n       2       1       1\n", 1, " => There is no SOLUTION!",
       " => No solution ... press <enter> to close"},
      {"nsol0",
       "Nsol 0\n    1   0.000   0       2                      3                     0\n"
       "   4.00000    4.00000    4.00000   90.00000   90.00000   90.00000   1.54060\n 0.12500\n       2       1       1\n",
       1, " => Best solution for  F.O.M (Preferred criterion) = ", " => No solution ... press <enter> to close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(r.dir / (std::string(c.name) + ".sat")) << c.file;
    EXPECT_EQ(r.run("type @0\n", c.name), c.status) << r.log();
    const std::string sup = slurp(r.dir / (std::string(c.name) + ".sup"));
    EXPECT_NE(sup.find(" => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):0.000000"), std::string::npos) << sup;
    EXPECT_NE(sup.find(c.report), std::string::npos) << sup;
    EXPECT_NE(r.log().find(c.window), std::string::npos) << r.log();
  }
}

// Without SUPERCELL_SEED every run draws the same random basic cells.
TEST(SupercellProgram, UnseededRunsDrawTheSameCells) {
  ProgramRun r("unseeded");
  r.copy("random.sat");
  ASSERT_EQ(r.run("type @0\n", "random.sat", "-u SUPERCELL_SEED"), 0) << r.log();
  const std::string first = slurp(r.dir / "random.sup");
  ASSERT_EQ(r.run("type @0\n", "random.sat", "-u SUPERCELL_SEED"), 0) << r.log();
  EXPECT_EQ(slurp(r.dir / "random.sup"), first);
  EXPECT_NE(first.find("F.O.M.      Basic Cell"), std::string::npos) << first;
}

}  // namespace supercell_program_test
