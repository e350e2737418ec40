/*
 * Starts programs directly through fork and execve, collects what they print, and checks that they
 * leave their folder unchanged. The checks are layered: expect_starts_keep_folder calls
 * expect_folder_kept for each case, which puts run_program between two folder_files snapshots and
 * compares them. Input and output go through temporary files instead of pipes, so the parent can
 * simply wait for the child and read the output afterwards, however long it is.
 */
#include "korv_test_programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace korv::test {

Program_Run run_program(const std::string& program, const std::vector<std::string>& args,
                        const std::filesystem::path& folder,
                        const std::vector<std::pair<std::string, std::string>>& env, const std::string& input) {
  Program_Run run;
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::tmpfile();
  if (out == nullptr || in == nullptr) {
    if (out) std::fclose(out);
    if (in) std::fclose(in);
    run.output = "cannot make the run's files";
    return run;
  }
  std::fwrite(input.data(), 1, input.size(), in);
  // The child inherits the descriptor and its offset, so the buffered input has to be written out
  // and the offset put back to the start before the fork.
  std::fflush(in);
  std::rewind(in);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into words, which must not grow or change from here until the child has
  // been started.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The child's environment is made here, before the fork: a child of a
  // process with threads (a FIFO's watch) may call only what is safe after
  // a fork, and setenv allocates (under AddressSanitizer it waited for ever
  // on the allocator's lock held by another thread).
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [n, v] : env) replaced = replaced || n == name;
    if (!replaced) entries.emplace_back(entry);
  }
  // (a name given twice takes its last value, as setenv in turn would)
  unsigned alarm_seconds = 0;
  // Only the last entry of a name is passed on: with A=1 followed by A=2 the first is skipped and
  // the child sees A=2 once.
  for (size_t i = 0; i < env.size(); ++i) {
    const auto& [name, value] = env[i];
    bool later = false;
    for (size_t j = i + 1; j < env.size(); ++j) later = later || env[j].first == name;
    if (later) continue;
    entries.push_back(name + "=" + value);
    if (name == time_limit_variable) alarm_seconds = static_cast<unsigned>(std::atoi(value.c_str()));
  }
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A relative program path is resolved after this change of folder, so it is looked up from
    // folder and not from the test's own directory. Status 126 reports a folder that could not be
    // entered, 127 a program that could not be executed.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    // A pending alarm survives execve, so the limit goes on counting in the program itself.
    if (alarm_seconds > 0) ::alarm(alarm_seconds);
    ::dup2(input.empty() ? null : ::fileno(in), 0);
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(out), 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  if (pid > 0) {
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    // A program killed by signal 9 gives 137. When fork fails this is passed over and status keeps
    // its initial -1.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  std::fflush(out);
  // The child's writes moved the shared offset to the end of the file; without the rewind nothing
  // would be read back.
  std::rewind(out);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) run.output.append(buf, n);
  std::fclose(out);
  std::fclose(in);
  return run;
}

// Contents are read in binary, so that comparing two maps shows a changed byte as well as a file
// added, removed or renamed. A folder that cannot be opened gives an empty map, since errors go to
// ec and end the loop.
std::map<std::string, std::string> folder_files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream f(it->path(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    files[std::filesystem::relative(it->path(), folder).string()] = s.str();
  }
  return files;
}

Program_Run expect_folder_kept(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& folder, int status, const std::string& said,
                               const std::vector<std::pair<std::string, std::string>>& env, const std::string& input) {
  // The snapshot has to come before the run. The checks below are non-fatal, so a wrong status
  // does not hide a changed file, and each failure shows the program's output.
  const auto before = folder_files(folder);
  Program_Run run = run_program(program, args, folder, env, input);
  EXPECT_EQ(run.status, status) << run.output;
  if (!said.empty()) {
    EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
  }
  EXPECT_EQ(folder_files(folder), before) << run.output;
  return run;
}

void expect_starts_keep_folder(const std::string& program, const std::vector<Start_Case>& cases,
                               const std::filesystem::path& folder, const std::string& never,
                               const std::vector<std::pair<std::string, std::string>>& env, const std::string& input) {
  // The cases share one folder, but each takes its own snapshot, so a file changed by one start is
  // reported for that case and not again for those after it.
  for (const Start_Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Program_Run run = expect_folder_kept(program, c.args, folder, c.status, c.said, env, input);
    if (!never.empty()) {
      EXPECT_EQ(run.output.find(never), std::string::npos) << run.output;
    }
  }
}

}  // namespace korv::test
