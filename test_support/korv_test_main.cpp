// Entry point of every test executable.  The tests of a folder share one
// executable, but each source file keeps a working directory of its own:
// when KORV_TEST_WORK_ROOT is set (CTest sets it), every test runs in
// <work>/<source file stem>_work/<user_folder_name>, created on first use,
// <work> being a folder of the run's temporary directory (the root itself
// when no temporary directory could be made),
// so files that the tests of two sources write under the same relative name
// never meet, and every path a test makes holds a hyphen, a dot, a blank,
// a single quote and a non-ASCII letter (korv_test_folders.h).
// Without the variable (an executable started by hand) the tests run where
// they are started.
//
// Temporary files: every run gets a temporary directory of its own (TMPDIR
// points into it, so std::filesystem::temp_directory_path() and the programs
// a test starts use it; its path ends in user_folder_name too), removed when
// the run ends, so that a test run leaves
// nothing behind in the system's temporary directory.  KORV_KEEP_TEMP=1
// keeps it for a look after a failure.
//
// Scripted sessions: a test whose recording script had a line refused that
// the script did not expect (a greyed menu item, a disabled button), or a
// line taken that was to be refused, fails with a line naming it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "korv_test_folders.h"

// The recording backend's (platform/gui/korv_gui_recording.h); weak, so
// that executables without the layer link without it.
namespace korv::gui {
[[gnu::weak]] std::vector<std::string> take_recording_refusals();
}

// The formatter's (platform/io/korv_io_format.h), weak for the same reason.
namespace korv::io {
[[gnu::weak]] std::vector<std::string> take_format_faults();
}

namespace {

namespace fs = std::filesystem;

// A test fails on each script line that went against its script.
class Recording_Refusals : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo&) override {
    if (&korv::gui::take_recording_refusals == nullptr) return;
    for (const std::string& line : korv::gui::take_recording_refusals())
      ADD_FAILURE() << "recording script: " << line
                    << " (a line \"expect-refused\" before it when the refusal is meant)";
  }
};

// A test fails on each write whose format did not suit its items (the
// formatter then writes what came before the fault, or nothing).
class Format_Faults : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo&) override {
    if (&korv::io::take_format_faults == nullptr) return;
    for (const std::string& fault : korv::io::take_format_faults()) ADD_FAILURE() << "formatted write: " << fault;
  }
};

// Moves into the working directory of the source that defines a test.
void enter_work_directory(const fs::path& root, const char* source) {
  const fs::path dir = root / (fs::path(source).stem().string() + "_work") / korv::test::user_folder_name;
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::current_path(dir, ec);
  if (ec) {
    std::fprintf(stderr, "test main: cannot enter %s: %s\n", dir.c_str(), ec.message().c_str());
    std::exit(2);
  }
}

// The directory follows the test: set before a suite's set-up (from its
// first test) and again before each test.
class Work_Directories : public testing::EmptyTestEventListener {
 public:
  explicit Work_Directories(fs::path root) : root_(std::move(root)) {}
  void OnTestSuiteStart(const testing::TestSuite& suite) override {
    for (int i = 0; i < suite.total_test_count(); ++i) {
      if (suite.GetTestInfo(i)->should_run()) {
        enter_work_directory(root_, suite.GetTestInfo(i)->file());
        return;
      }
    }
  }
  void OnTestStart(const testing::TestInfo& info) override { enter_work_directory(root_, info.file()); }

 private:
  fs::path root_;
};

// Makes a fresh directory under the current temporary directory and points
// TMPDIR at it; returns it, or an empty path when it cannot be made (the
// tests then use the system's directory as before).
fs::path own_temporary_directory() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return {};
  std::string pattern = (base / "korv_tests_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path inner = fs::path(pattern) / korv::test::user_folder_name;
  fs::create_directories(inner, ec);
  if (ec) return fs::path(pattern);
  setenv("TMPDIR", inner.c_str(), 1);
  return fs::path(pattern);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // CTest runs the tests side by side: a refinement in a test (or in a
  // program it starts) takes two threads, not every core, unless asked.
  setenv("KORV_THREADS", "2", 0);
  const fs::path temp = own_temporary_directory();
  if (const char* root = std::getenv("KORV_TEST_WORK_ROOT"); root != nullptr && *root != '\0') {
    // Under the run's temporary directory when there is one, so that the
    // length and characters of the clone's own path play no part.
    testing::UnitTest::GetInstance()->listeners().Append(
        new Work_Directories(temp.empty() ? fs::path(root) : temp / "work"));
  }
  testing::UnitTest::GetInstance()->listeners().Append(new Recording_Refusals);
  testing::UnitTest::GetInstance()->listeners().Append(new Format_Faults);
  const int status = RUN_ALL_TESTS();
  if (!temp.empty()) {
    const char* keep = std::getenv("KORV_KEEP_TEMP");
    if (keep != nullptr && *keep != '\0' && *keep != '0') {
      std::fprintf(stderr, "test main: temporary files kept in %s\n", temp.c_str());
    } else {
      // Back out of it first: a test may have left the run inside.
      std::error_code ec;
      if (fs::current_path(ec).string().rfind(temp.string(), 0) == 0) fs::current_path(temp.parent_path(), ec);
      fs::remove_all(temp, ec);
    }
  }
  return status;
}
