// The files of the executable as users meet them: failed starts, an input
// named like an output, full disks and killed writes next to the results of
// an earlier run, and codes given through folders with dots, blanks and
// non-ASCII letters.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace symmodes_files_test {

namespace fs = std::filesystem;
using korv::test::folder_files;
using korv::test::read_file;
using korv::test::run_program;
using korv::test::write_file;

const std::string older_listing = "the listing of an earlier run\n";
const std::string older_block = "the block of an earlier run\n";

std::string example() { return read_file(std::string(SYMMODES_EXAMPLES) + "/lamno3.smb"); }

// The listing and block a clean run makes of the example.
struct Results {
  std::string listing, block;
};
Results clean_results(const fs::path& dir) {
  const fs::path clean = dir / "clean";
  fs::create_directories(clean);
  write_file((clean / "lamno3.smb").string(), example());
  const korv::test::Program_Run r = run_program(SYMMODES_EXE, {"lamno3"}, clean);
  EXPECT_EQ(r.status, 0) << r.output;
  Results out{read_file((clean / "lamno3.bsr").string()), read_file((clean / "lamno3.fp").string())};
  fs::remove_all(clean);
  return out;
}

TEST(SymmodesFiles, FailedStartsLeaveTheFolderAsItWas) {
  const korv::test::Scratch_Dir dir("symmodes_starts");
  // Results of earlier runs beside every input a start might take.
  write_file((dir.path / "lamno3.bsr").string(), older_listing);
  write_file((dir.path / "lamno3.fp").string(), older_block);
  // A good job kept under the name of its block file.
  write_file((dir.path / "kept.fp").string(), example());
  const std::vector<korv::test::Start_Case> cases = {
      {"--help", {"--help"}, 0, "Usage: symmodes"},
      {"-h", {"-h"}, 0, "Usage: symmodes"},
      {"an input named like the block file", {"kept.fp"}, 1, "named like a file the run writes: refused"},
  };
  korv::test::expect_starts_keep_folder(SYMMODES_EXE, cases, dir.path, "Normal End");
}

// A run that stops writes both files of its code, replacing the older ones:
// the listing up to the stop with its reason, the block file with its
// header.  A missing input goes on with no lines and stops at the KVEC
// check; so does an empty one.
TEST(SymmodesFiles, StoppedRunsWriteTheirListing) {
  const korv::test::Scratch_Dir dir("symmodes_stops");
  write_file((dir.path / "empty.smb").string(), "");
  write_file((dir.path / "nokvec.smb").string(), "TITLE no k\nSPGR P n m a\n");
  write_file((dir.path / "nogroup.smb").string(), "TITLE no group\nKVEC 0 0 0 GM\n");
  const std::string no_kvec = " => Calculation of IRreps omitted ... no KVEC keyword given! ";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* stem;
    std::string screen, listing;
  } cases[] = {
      {"a missing code", {"nosuchjob"}, "nosuchjob",
       "  => Error opening the input file of code: nosuchjob (neither nosuchjob.klf nor nosuchjob.smb exists)", no_kvec},
      {"no argument, nothing typed", {}, "", "  => Error opening the input file of code:  (neither .klf nor .smb exists)",
       no_kvec},
      {"an empty input", {"empty"}, "empty", no_kvec, no_kvec},
      {"an input without KVEC", {"nokvec.smb"}, "nokvec", no_kvec, no_kvec},
      {"KVEC before any group", {"nogroup"}, "nogroup", "please provide SPGR/GEN before KVEC",
       " => No information on space group is given, please provide SPGR/GEN before KVEC !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path bsr = dir.path / (std::string(c.stem) + ".bsr"), fp = dir.path / (std::string(c.stem) + ".fp");
    write_file(bsr.string(), older_listing);
    write_file(fp.string(), older_block);
    const korv::test::Program_Run r = run_program(SYMMODES_EXE, c.args, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.screen), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Normal End"), std::string::npos) << r.output;
    const std::string listing = read_file(bsr.string()), block = read_file(fp.string());
    EXPECT_NE(listing.find(c.listing + "\n"), std::string::npos) << listing;
    EXPECT_EQ(block.rfind("   -------------------------------\n   Output of SymMODES for Pravelin\n", 0), 0u) << block;
    EXPECT_EQ(listing.find(older_listing), std::string::npos);
  }
}

// Inputs that are no regular files (a FIFO, a folder, an endless device):
// refused with their names, the FIFO never opened, nothing written.
TEST(SymmodesFiles, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("symmodes_not_files");
  korv::test::expect_not_files_refused(SYMMODES_EXE, dir.path, ".smb",
                                       [](const std::string& name) { return std::vector<std::string>{name}; });
  // the open's status first, then the code (one leading blank)
  fs::create_directory(dir.path / "folder.smb");
  const korv::test::Program_Run r = run_program(SYMMODES_EXE, {"folder.smb"}, dir.path);
  EXPECT_NE(r.output.find("  IER: " + std::to_string(korv::io::io_not_regular) +
                          "\n => Error opening the input file of code: folder (the file folder.smb cannot be read: "
                          "a folder, not a regular file)"),
            std::string::npos)
      << r.output;
}

TEST(SymmodesFiles, AFailedWriteKeepsBothOlderFiles) {
  const korv::test::Scratch_Dir dir("symmodes_full");
  write_file((dir.path / "lamno3.smb").string(), example());
  write_file((dir.path / "lamno3.bsr").string(), older_listing);
  write_file((dir.path / "lamno3.fp").string(), older_block);
  const auto before = folder_files(dir.path);
  // 0: the first file fails at once; 4096: within the block file; 10000:
  // the block file is whole (4.7 kB) and the listing (30 kB) fails, so the
  // block file must not be replaced alone.
  for (const long long limit : {0LL, 4096LL, 10000LL}) {
    SCOPED_TRACE(limit);
    const korv::test::Program_Run r =
        run_program(SYMMODES_EXE, {"lamno3"}, dir.path, {korv::test::write_fault(limit)});
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Normal End"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cannot write "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
    EXPECT_EQ(folder_files(dir.path), before);  // no temporary file left either
  }
  // With room the same run replaces both.
  const Results clean = clean_results(dir.path);
  ASSERT_EQ(run_program(SYMMODES_EXE, {"lamno3"}, dir.path).status, 0);
  EXPECT_EQ(read_file((dir.path / "lamno3.bsr").string()), clean.listing);
  EXPECT_EQ(read_file((dir.path / "lamno3.fp").string()), clean.block);
}

TEST(SymmodesFiles, AKilledRunLeavesTheOldOrTheWholeNewFile) {
  const korv::test::Scratch_Dir dir("symmodes_killed");
  const Results clean = clean_results(dir.path);
  ASSERT_GT(clean.listing.size(), 20000u);
  for (const long long limit : {0LL, 2000LL, 20000LL}) {
    SCOPED_TRACE(limit);
    write_file((dir.path / "lamno3.smb").string(), example());
    write_file((dir.path / "lamno3.bsr").string(), older_listing);
    write_file((dir.path / "lamno3.fp").string(), older_block);
    const korv::test::Program_Run r =
        run_program(SYMMODES_EXE, {"lamno3"}, dir.path, {korv::test::write_fault(limit, true)});
    EXPECT_EQ(r.status, 128 + 9) << r.output;
    const std::string listing = read_file((dir.path / "lamno3.bsr").string());
    const std::string block = read_file((dir.path / "lamno3.fp").string());
    EXPECT_TRUE(listing == older_listing || listing == clean.listing) << listing.size();
    EXPECT_TRUE(block == older_block || block == clean.block) << block.size();
  }
}

TEST(SymmodesFiles, CodesThroughFoldersAsUsersNameThem) {
  const korv::test::Scratch_Dir dir("symmodes_paths");
  const Results clean = clean_results(dir.path);
  // A folder of 300 characters and more, in pieces a file system allows.
  fs::path deep;
  for (int i = 0; i < 6; ++i) deep /= std::string(50, static_cast<char>('a' + i));
  // A code with a dot is the input's name as typed; the code, and so the
  // results' names, is its text up to the first dot, a folder's included.
  struct Case {
    const char* what;
    fs::path input;      // the input, from the scratch folder
    fs::path run_in;     // where the program starts, from the scratch folder
    std::string code;    // as typed
    fs::path results;    // the results' name without extension, from run_in
  } cases[] = {
      {"a relative code from a sister folder", "my run.v2/lamno3.smb", "other", "../my run.v2/lamno3.smb", ""},
      {"a folder with a dot", "in.dir/lamno3.smb", "", "in.dir/lamno3.smb", "in"},
      {"a folder and a code in UTF-8", "Jürgen Ångström/lamno3.smb", "", "Jürgen Ångström/lamno3.smb",
       "Jürgen Ångström/lamno3"},
      {"a code with a blank and dots after its first", "x.y/la mno3.v2.smb", "x.y", "la mno3.v2.smb", "la mno3"},
      {"a code without extension in a folder of over 300 characters", deep / "lamno3.smb", "",
       (deep / "lamno3").string(), deep / "lamno3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories((dir.path / c.input).parent_path());
    fs::create_directories(dir.path / c.run_in);
    write_file((dir.path / c.input).string(), example());
    const korv::test::Program_Run r = run_program(SYMMODES_EXE, {c.code}, dir.path / c.run_in);
    EXPECT_EQ(r.status, 0) << r.output;
    const fs::path stem = dir.path / c.run_in / c.results;
    EXPECT_EQ(read_file(stem.string() + ".bsr"), clean.listing);
    EXPECT_EQ(read_file(stem.string() + ".fp"), clean.block);
    EXPECT_NE(r.output.find(" => Normal End ... Results in file: " + c.results.string() + ".bsr"), std::string::npos)
        << r.output;
  }
}

// Only the first argument is used: words after the code write no file.
TEST(SymmodesFiles, OnlyTheFirstArgumentIsUsed) {
  const korv::test::Scratch_Dir dir("symmodes_arguments");
  write_file((dir.path / "lamno3.smb").string(), example());
  const korv::test::Program_Run r = run_program(SYMMODES_EXE, {"lamno3", "--dump", "tables.txt"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> names;
  for (const auto& [name, text] : folder_files(dir.path)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"lamno3.bsr", "lamno3.fp", "lamno3.smb"}));
}

}  // namespace symmodes_files_test
