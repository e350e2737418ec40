#include "korv_os.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "korv_io_replace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

extern char** environ;

namespace korv::os {

namespace fs = std::filesystem;

namespace {

fs::path as_path(std::string_view s) { return fs::path(std::string(s)); }

int status_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string get_environment(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

bool set_environment(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

bool unset_environment(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  return ::unsetenv(std::string(name).c_str()) == 0;
}

std::int64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? static_cast<std::int64_t>(pages) * page : 0;
}

std::string current_directory() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

std::string executable_directory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

bool change_directory(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::current_path(as_path(path), ec);
  return !ec;
}

bool is_directory(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(as_path(path), ec);
}

bool make_directory(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(as_path(path), ec);
  return is_directory(path);
}

bool wildcard_match(std::string_view name, std::string_view pattern) {
  // Iterative match with one backtrack point for the last '*'.
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<DirEntry> list_directory(std::string_view path, std::string_view pattern, bool files_only) {
  std::vector<DirEntry> out;
  std::error_code ec;
  fs::directory_iterator it(as_path(path.empty() ? std::string_view(".") : path), ec);
  if (ec) return out;
  const bool all = pattern.empty() || pattern == "*";
  for (const fs::directory_entry& e : it) {
    std::string name = e.path().filename().string();
    if (!all && !wildcard_match(name, pattern)) continue;
    DirEntry d;
    d.name = name;
    d.directory = e.is_directory(ec);
    if (d.directory && files_only) continue;
    if (!d.directory) {
      std::uintmax_t s = e.file_size(ec);
      d.size = ec ? 0 : s;
    }
    out.push_back(d);
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

int count_files(std::string_view path, std::string_view pattern) {
  return static_cast<int>(list_directory(path, pattern, true).size());
}

long long file_size(std::string_view path) {
  struct stat st;
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

bool file_time(std::string_view path, LocalTime& t) {
  struct stat st;
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return false;
  std::tm tm{};
  time_t when = st.st_mtime;
  if (!::localtime_r(&when, &tm)) return false;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return true;
}

bool copy_file(std::string_view from, std::string_view to) {
  std::error_code ec;
  if (!fs::is_regular_file(as_path(from), ec)) return false;
  std::string reason;
  return korv::io::copy_file_replacing(from, to, reason);
}

bool delete_file(std::string_view path) {
  std::error_code ec;
  if (path.empty() || fs::is_directory(as_path(path), ec)) return false;
  return fs::remove(as_path(path), ec) && !ec;
}

int delete_files(std::string_view folder, std::string_view pattern) {
  if (!is_directory(folder)) return -1;
  int n = 0;
  for (const DirEntry& e : list_directory(folder, pattern, true))
    n += delete_file((fs::path(as_path(folder)) / e.name).string()) ? 1 : 0;
  return n;
}

namespace {

// Children started without waiting, and the exit codes of those reaped
// before anyone asked (process_finished gives them once).
struct Children {
  std::mutex lock;
  std::set<pid_t> running;
  std::map<pid_t, int> ended;
};

Children& children() {
  static Children c;
  return c;
}

// Starts args with the given file actions (null for none); waits as told.
ProcessResult spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions, int flags,
                    const std::function<void()>& serve) {
  ProcessResult r;
  if (args.empty() || args[0].empty()) {
    r.error = "no program to start";
    return r;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp reports a program that cannot be run (missing, not
  // executable) as its own error.
  int e = ::posix_spawnp(&pid, args[0].c_str(), actions, nullptr, argv.data(), environ);
  if (e != 0) {
    r.error = args[0] + ": " + std::strerror(e);
    return r;
  }
  r.started = true;
  r.pid = static_cast<int>(pid);
  if (!(flags & process_wait)) {
    reap_children();
    std::lock_guard<std::mutex> hold(children().lock);
    children().running.insert(pid);
    return r;
  }
  int status = 0;
  // A short program ends within the first polls: the pause grows from 1 ms
  // to the 100 ms between two calls of serve.
  int pause_ms = 1;
  for (;;) {
    pid_t w = ::waitpid(pid, &status, serve ? WNOHANG : 0);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      r.error = std::string("waitpid: ") + std::strerror(errno);
      return r;
    }
    if (w == 0) {
      serve();
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      pause_ms = std::min(2 * pause_ms, 100);
    }
  }
  r.exit_code = status_code(status);
  return r;
}

}  // namespace

namespace {

// A start with the file actions a folder, an output file or a closed input
// ask for (none: the plain start).
ProcessResult spawn_with(const std::vector<std::string>& args, std::string_view folder, int output_fd, int flags,
                         const std::function<void()>& serve) {
  if (folder.empty() && output_fd < 0 && !(flags & process_no_input)) return spawn(args, nullptr, flags, serve);
  const std::string dir(folder);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  if (output_fd >= 0) ::posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
  if (flags & process_no_input) ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ProcessResult r = spawn(args, &actions, flags, serve);
  ::posix_spawn_file_actions_destroy(&actions);
  return r;
}

}  // namespace

ProcessResult start_process(const std::vector<std::string>& args, int flags, const std::function<void()>& serve) {
  return spawn_with(args, {}, -1, flags, serve);
}

ProcessResult start_process_in(const std::vector<std::string>& args, std::string_view folder, int flags,
                               const std::function<void()>& serve) {
  if (!folder.empty() && !is_directory(folder)) {
    ProcessResult r;
    r.error = "cannot enter " + std::string(folder);
    return r;
  }
  return spawn_with(args, folder, -1, flags, serve);
}

ProcessResult start_process_to_file(const std::vector<std::string>& args, std::string_view output_file, int flags,
                                    const std::function<void()>& serve) {
  return start_process_in_to_file(args, {}, output_file, flags, serve);
}

ProcessResult start_process_in_to_file(const std::vector<std::string>& args, std::string_view folder,
                                       std::string_view output_file, int flags, const std::function<void()>& serve) {
  ProcessResult r;
  if (!folder.empty() && !is_directory(folder)) {
    r.error = "cannot enter " + std::string(folder);
    return r;
  }
  // The file is created here, so that a path that cannot be written is
  // reported before anything runs.
  std::string path(output_file);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    r.error = path + ": " + std::strerror(errno);
    return r;
  }
  r = spawn_with(args, folder, fd, flags, serve);
  ::close(fd);
  return r;
}

namespace {

bool regular_file(const std::string& path) {
  struct stat s{};
  return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  // A program path with blanks written without quotes (a configured
  // "/opt/my tools/editor -n"): the longest start of the line, ending
  // before a blank, that is a file of its own is the program.
  const size_t begin = line.find_first_not_of(" \t");
  if (begin != std::string_view::npos && line.find('"') == std::string_view::npos) {
    const std::string_view rest = line.substr(begin);
    const size_t first_blank = rest.find_first_of(" \t");
    if (first_blank != std::string_view::npos && !regular_file(std::string(rest.substr(0, first_blank)))) {
      for (size_t end = rest.size(); end > first_blank; end = rest.find_last_of(" \t", end - 1)) {
        const std::string program(rest.substr(0, end));
        if (regular_file(program)) {
          std::vector<std::string> out{program};
          if (end < rest.size()) {
            std::vector<std::string> more = split_command_line(rest.substr(end));
            out.insert(out.end(), more.begin(), more.end());
          }
          return out;
        }
        if (end == 0) break;
      }
    }
  }
  std::vector<std::string> out;
  std::string cur;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) out.push_back(cur);
      cur.clear();
      in_word = false;
    } else {
      cur += c;
      in_word = true;
    }
  }
  if (in_word) out.push_back(cur);
  return out;
}

ProcessResult start_command_line(std::string_view line, int flags, const std::function<void()>& serve) {
  if (flags & process_shell) return start_process({"/bin/sh", "-c", std::string(line)}, flags, serve);
  return start_process(split_command_line(line), flags, serve);
}

int reap_children() {
  Children& c = children();
  std::lock_guard<std::mutex> hold(c.lock);
  int reaped = 0;
  for (auto it = c.running.begin(); it != c.running.end();) {
    int status = 0;
    const pid_t w = ::waitpid(*it, &status, WNOHANG);
    if (w == 0 || (w < 0 && errno == EINTR)) {
      ++it;
      continue;
    }
    if (w == *it) {
      c.ended[*it] = status_code(status);
      ++reaped;
    }
    it = c.running.erase(it);  // ended, or no child of ours any more
  }
  return reaped;
}

bool process_finished(int pid, int* exit_code) {
  if (pid <= 0) return true;
  Children& c = children();
  std::lock_guard<std::mutex> hold(c.lock);
  if (auto it = c.ended.find(static_cast<pid_t>(pid)); it != c.ended.end()) {
    if (exit_code) *exit_code = it->second;
    c.ended.erase(it);
    return true;
  }
  int status = 0;
  pid_t w = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
  if (w == 0) return false;
  c.running.erase(static_cast<pid_t>(pid));
  if (w == static_cast<pid_t>(pid)) {
    if (exit_code) *exit_code = status_code(status);
    return true;
  }
  return true;  // not our child any more (reaped before)
}

}  // namespace korv::os
