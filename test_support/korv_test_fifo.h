// Test support: inputs that are no files to read, a FIFO among them,
// watched.  A reader that opens a FIFO waits for a writer for ever; the
// watch is that writer: it sees the open, lets the reader go on (it reads
// an empty file) and says so, so that a test fails where the program would
// hang.  A reader that holds the FIFO open for reading and writing cannot
// be let go: after held_limit seconds the watch ends the test's process.
#pragma once

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "korv_test_programs.h"

namespace korv::test {

class Fifo_Watch {
 public:
  static constexpr int held_limit = 20;  // seconds

  explicit Fifo_Watch(std::filesystem::path path) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0644) == 0;
    if (made_) watcher_ = std::thread([this] { watch(); });
  }
  ~Fifo_Watch() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  Fifo_Watch(const Fifo_Watch&) = delete;
  Fifo_Watch& operator=(const Fifo_Watch&) = delete;

  bool made() const { return made_; }
  // Someone opened the FIFO to read it since the watch began.
  bool opened() const { return opened_; }
  std::string name() const { return path_.filename().string(); }
  std::string path() const { return path_.string(); }

 private:
  void watch() {
    using clock = std::chrono::steady_clock;
    clock::time_point held_since{};
    bool held = false;
    while (!stop_) {
      // A writer's open that does not wait succeeds only while a reader
      // holds the FIFO open (or waits in its open).
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        opened_ = true;
        ::close(fd);
        if (!held) held_since = clock::now();
        held = true;
        if (clock::now() - held_since > std::chrono::seconds(held_limit)) {
          std::fprintf(stderr, "the FIFO %s has been held open for %d s: the program waits on it for ever\n",
                       path_.c_str(), held_limit);
          std::_Exit(1);
        }
      } else {
        held = false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::filesystem::path path_;
  bool made_ = false;
  std::atomic<bool> opened_{false};
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

// Inputs of one extension that no reader can read, in folder: pipe<ext> (a
// watched FIFO), folder<ext> (a folder), zeros<ext> (a link to /dev/zero, an
// endless device) and memory<ext> (a link to /proc/self/mem, a regular file
// whose first byte does not read), each with the reason a refusal gives.
struct Unreadable_Inputs {
  struct Input {
    std::string name;
    std::string reason;
  };
  Fifo_Watch fifo;
  std::vector<Input> inputs;

  Unreadable_Inputs(const std::filesystem::path& folder, const std::string& ext)
      : fifo(folder / ("pipe" + ext)) {
    EXPECT_TRUE(fifo.made()) << fifo.path();
    std::filesystem::create_directory(folder / ("folder" + ext));
    std::filesystem::create_symlink("/dev/zero", folder / ("zeros" + ext));
    std::filesystem::create_symlink("/proc/self/mem", folder / ("memory" + ext));
    inputs = {{"pipe" + ext, "a FIFO, not a regular file"},
              {"folder" + ext, "a folder, not a regular file"},
              {"zeros" + ext, "a device, not a regular file"},
              {"memory" + ext, "Input/output error"}};
  }
};

// A console program given, as its input, a FIFO, a folder and an endless
// device (pipe<ext>, folder<ext> and device<ext> in folder; args makes the
// arguments from the file's name): each refused before it is opened, with
// a failed status, the file's name and its reason ("a FIFO, not a regular
// file", "a folder, ...", "a device, ..."), nothing written, the FIFO never
// opened; a run that waits is ended after 30 s.  env and input as
// run_program takes them.
// The inputs that are no regular files, by the stem of their name, and the
// reason a refusal gives for each.
struct Not_File_Kind {
  const char* stem;
  const char* reason;
};
inline constexpr Not_File_Kind not_file_kinds[] = {{"pipe", "a FIFO, not a regular file"},
                                                   {"folder", "a folder, not a regular file"},
                                                   {"device", "a device, not a regular file"}};

inline void expect_not_files_refused(const std::string& program, const std::filesystem::path& folder,
                                     const std::string& ext,
                                     const std::function<std::vector<std::string>(const std::string& name)>& args,
                                     const std::vector<std::pair<std::string, std::string>>& env = {},
                                     const std::string& input = "") {
  Fifo_Watch fifo(folder / ("pipe" + ext));
  ASSERT_TRUE(fifo.made());
  std::filesystem::create_directory(folder / ("folder" + ext));
  std::filesystem::create_symlink("/dev/zero", folder / ("device" + ext));
  auto limited = env;
  limited.push_back(time_limit(30));
  for (const auto& [stem, reason] : not_file_kinds) {
    const std::string name = stem + ext;
    SCOPED_TRACE(name);
    const auto before = folder_files(folder);
    const Program_Run run = run_program(program, args(name), folder, limited, input);
    EXPECT_GE(run.status, 1) << run.output;
    EXPECT_LT(run.status, 128) << run.output;
    EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
    EXPECT_EQ(folder_files(folder), before) << run.output;
  }
  EXPECT_FALSE(fifo.opened()) << "the FIFO " << fifo.name() << " was opened";
  std::filesystem::remove(folder / ("folder" + ext));
  std::filesystem::remove(folder / ("device" + ext));
}

}  // namespace korv::test
