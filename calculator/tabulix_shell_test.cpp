// The principal menu and the whole program run through standard input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tabulix_shell.h"
#include "tabulix_test_console.h"

namespace tabulix {
namespace tabulix_shell_test {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the program in directory dir (a test's own) with typed as standard
// input; returns its exit status and leaves its screen in screen.
int run_program(const std::string& dir, const std::string& typed, std::string& screen) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/tabulix.in") << typed;
  const std::string cmd =
      "cd \"" + dir + "\" && \"" + std::string(TABULIX_EXE) + "\" < tabulix.in > tabulix.screen";
  const int rc = std::system(cmd.c_str());
  screen = file_text(dir + "/tabulix.screen");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

const std::regex header_re(
    " LOG-file of the program: Tabulix\n ===================================\n"
    " => Date: \\d\\d/\\d\\d/\\d{4}  Time: \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\n  \n");

TEST(TabulixProgram, TwoRunsLeaveTwoHeadersAndEndNormally) {
  const std::string dir = "TwoRuns";
  std::filesystem::remove_all(dir);
  std::string screen;
  struct Case {
    const char* what;
    const char* typed;
  } cases[] = {{"zero leaves", "0\n\n"}, {"end of input at once", ""}, {"zero again", "0\n\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_program(dir, c.typed, screen), 0);
    EXPECT_EQ(Count(screen, "     Principal Menu "), 1);
    EXPECT_NE(screen.find(" \n => Press <enter> to close the program ..."), std::string::npos);
    EXPECT_EQ(screen.find("\033["), std::string::npos);  // not a terminal: no clearing
    // a session given no input heads the log too
    if (c.typed[0] == '\0') {
      EXPECT_EQ(Count(file_text(dir + "/Tabulix.log"), " LOG-file of the program: Tabulix"), 2);
    }
  }
  const std::string log = file_text(dir + "/Tabulix.log");
  ASSERT_TRUE(std::regex_match(log, std::regex("(" + std::string(" LOG-file[^]*?\n  \n") + "){3}")));
  int headers = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), header_re); it != std::sregex_iterator(); ++it)
    ++headers;
  EXPECT_EQ(headers, 3);
}

TEST(TabulixProgram, EndOfInputInsideASubMenuUnwinds) {
  std::filesystem::remove_all("EndOfInput");
  std::string screen;
  EXPECT_EQ(run_program("EndOfInput", "5\n2\n1 0 0\n", screen), 0);
  // Input ends at the second plane: the option returns, the geometry menu is
  // drawn again, reads the end as a blank and returns too.
  EXPECT_EQ(Count(screen, "       Geometrical Calculations Menu "), 2);
  EXPECT_EQ(Count(screen, "second plane"), 1);
  EXPECT_NE(screen.find(" => Press <enter> to close the program ..."), std::string::npos);
}

TEST(TabulixShell, PrincipalMenuAnswers) {
  // The chemistry menu (answer 4) shows its title once when selected; every
  // other answer redraws the principal menu before "0" leaves.
  struct Case {
    const char* answer;
    bool selects;
  } cases[] = {{"4", true},   {" 4", true},   {"4 and more", true}, {"4x", false},
               {"10", false}, {"01", false},  {"6", false},         {"04", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const Transcript t = Drive(std::string(c.answer) + "\n0\n0\n", [] { Principal_Menu(); });
    EXPECT_EQ(Count(t.screen, "            Chemical Information "), c.selects ? 1 : 0);
    EXPECT_EQ(Count(t.screen, "     Principal Menu "), 2);
  }
}

TEST(TabulixShell, PrincipalMenuText) {
  const Transcript t = Drive("\n", [] { Principal_Menu(); });
  EXPECT_EQ(t.screen,
            " \n     GENERAL CRYSTALLOGRAPHY CALCULATOR \n \n     Principal Menu \n ======================\n \n \n"
            " [0] Exit\n \n [1] Space Groups\n [2] Reflections\n [3] Atomistics Calculations\n"
            " [4] Chemical Information\n [5] Geometry calculations\n \n OPTION: ");
  EXPECT_EQ(t.log, "");
}

TEST(TabulixShell, LogRefusedWhenItCannotBeCreated) {
  EXPECT_FALSE(Open_Log("no_such_directory/Tabulix.log"));
}

// --help and -h: the usage and status 0, no log written.
TEST(TabulixProgram, HelpPrintsTheUsageAndWritesNoLog) {
  const std::string dir = (std::filesystem::current_path() / "help").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* word : {"--help", "-h"}) {
    const std::string cmd = "cd \"" + dir + "\" && \"" + std::string(TABULIX_EXE) + "\" " + word + " < /dev/null > ../help.screen";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << word;
    EXPECT_EQ(file_text(dir + "/../help.screen").rfind("Usage: tabulix", 0), 0u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace tabulix_shell_test

}  // namespace tabulix
