// The console programs' commands as a new user first types them: an
// argument a program does not take, or a prompt left without an answer, is
// refused with the usage or a message that names what is missing, a
// failed status, and nothing written in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace first_commands_test {

std::string program(const std::string& path) { return std::string(KORV_BUILD_DIR) + "/" + path; }

TEST(FirstCommands, WrongArgumentsAndUnansweredPromptsAreRefusedAndWriteNothing) {
  const korv::test::Scratch_Dir dir("first commands");
  korv::test::write_file((dir.path / "mystruct.cif").string(), "data_x\n_cell_length_a 5\n");
  korv::test::write_file((dir.path / "older.txt").string(), "an older file\n");
  const struct {
    const char* what;
    std::string exe;
    std::vector<std::string> args;
    std::string input;  // standard input; empty: none
    const char* said;
  } cases[] = {
      {"Spinlore given a file", program("tools/spinlore/Spinlore"), {"nosuchfile"}, "", "usage: Spinlore"},
      {"Ciforge given a name without its extension", program("tools/ciforge/Ciforge"), {"mystruct"}, "\n",
       "The name mystruct ends neither in .cif nor in .buf"},
      {"Pairdist, its input ending at the prompt", program("pdf/Pairdist"), {}, "", "No code of a file given"},
      {"Thermopt, its input ending at the prompt", program("optimizer/Thermopt"), {}, "", "No code of a file given"},
  };
  const auto before = korv::test::folder_files(dir.path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r =
        korv::test::run_program(c.exe, c.args, dir.path, {{"PRAVELIN", std::string(KORV_BUILD_DIR) + "/suite"}}, c.input);
    EXPECT_GE(r.status, 1) << r.output;
    EXPECT_LT(r.status, 128) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("The file  doesn't exist"), std::string::npos) << r.output;
    EXPECT_EQ(korv::test::folder_files(dir.path), before) << r.output;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2)
        << "a file was left";
  }
  // fetchruns without arguments prints its help and ends normally, writing
  // nothing.
  const korv::test::Program_Run help = korv::test::run_program(
      program("tools/fetchruns/fetchruns"), {}, dir.path, {{"PRAVELIN", std::string(KORV_BUILD_DIR) + "/suite"}}, "\n");
  EXPECT_EQ(help.status, 0) << help.output;
  EXPECT_NE(help.output.find("FETCHRUNS PROGRAM"), std::string::npos) << help.output;
  EXPECT_EQ(korv::test::folder_files(dir.path), before) << help.output;
  // fourier, its input ending at the prompt: the run ends without a word
  // more and without a failure, and writes nothing.
  const korv::test::Program_Run r = korv::test::run_program(program("fourier/fourier"), {}, dir.path,
                                                            {{"PRAVELIN", std::string(KORV_BUILD_DIR) + "/suite"}}, "");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("nothing done"), std::string::npos) << r.output;
  EXPECT_EQ(korv::test::folder_files(dir.path), before) << r.output;
  // tabulix takes no argument: one given is ignored, and the run heads its
  // log Tabulix.log before the first menu, also when no answer follows.
  const korv::test::Program_Run t = korv::test::run_program(program("calculator/tabulix"), {"nosuchfile"}, dir.path, {}, "");
  EXPECT_EQ(t.status, 0) << t.output;
  EXPECT_NE(t.output.find("     Principal Menu "), std::string::npos) << t.output;
  EXPECT_EQ(korv::test::read_file((dir.path / "Tabulix.log").string()).rfind(" LOG-file of the program: Tabulix\n", 0), 0u);
}

}  // namespace first_commands_test
