// Test support: a program run as users run it, and the folder it ran in.
#pragma once

#include <filesystem>
#include <string_view>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korv::test {

struct Program_Run {
  int status = -1;     // exit status; 128 + signal when killed; -1 when it did not start
  std::string output;  // standard output and standard error, interleaved
};

// Runs program with args in folder (no shell: blanks and quotes reach the
// program as given), standard input from input (empty: /dev/null),
// environment variables added or replaced by env.
Program_Run run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& env = {},
                        const std::string& input = "");

// The environment entry that ends the program (SIGALRM, status 142) once it
// has run for seconds: a program that would wait for ever fails its test.
inline constexpr const char* time_limit_variable = "KORV_TEST_TIME_LIMIT";
inline std::pair<std::string, std::string> time_limit(int seconds) {
  return {time_limit_variable, std::to_string(seconds)};
}

// The environment entry that makes every file a program replaces fail after
// limit bytes, as on a full disk (kill: the program is killed there).
inline std::pair<std::string, std::string> write_fault(long long limit, bool kill = false) {
  return {"KORV_TEST_WRITE_FAULT", (kill ? "kill:" : "") + std::to_string(limit)};
}

// Every file under folder (relative name -> bytes), subfolders included:
// compare two to show that a run left a folder as it was.
std::map<std::string, std::string> folder_files(const std::filesystem::path& folder);

// Runs program with args in folder and expects the status, said in its
// output (unless said is empty) and every file of the folder byte for byte
// as it was (a start that fails writes nothing, a failed write keeps the
// older files).  The run, for further checks.
Program_Run expect_folder_kept(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& folder, int status, const std::string& said,
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               const std::string& input = "");

// A start of a program that must leave its folder as it was: the case, its
// arguments, the status and a text of its output ("" for none).
struct Start_Case {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* said;
};

// expect_folder_kept for each case in turn, traced by its what; never, when
// not empty, is a text no run may print ("Normal End").
void expect_starts_keep_folder(const std::string& program, const std::vector<Start_Case>& cases,
                               const std::filesystem::path& folder, const std::string& never = "",
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               const std::string& input = "");

}  // namespace korv::test
