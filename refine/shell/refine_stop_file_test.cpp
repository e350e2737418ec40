// Stop file: where it is looked for, which first lines are requests, what a
// request does to the run, and that a request stops one run only.
#include "refine_stop_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_os.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "refine_shell_state.h"

namespace refine_stop_file_test {

using namespace refine;
namespace fs = std::filesystem;

class StopFile : public ::testing::Test {
 protected:
  fs::path home_;
  fs::path dir_;
  std::string saved_env_;
  std::vector<std::string> boxes_;

  void SetUp() override {
    home_ = fs::current_path();
    dir_ = home_ / (std::string("stop_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    saved_env_ = korv::os::get_environment("PRAVELIN");
    korv::os::unset_environment("PRAVELIN");
    Installed_Services.Stop_Warning_Box = [this](std::string_view t, int) { boxes_.emplace_back(t); };
  }
  void TearDown() override {
    Installed_Services.Stop_Warning_Box = nullptr;
    if (!saved_env_.empty()) korv::os::set_environment("PRAVELIN", saved_env_);
    fs::current_path(home_);
  }
};

TEST_F(StopFile, PathFollowsThePravelinVariable) {
  EXPECT_EQ(Stop_File_Path(), "pravelin.tmp");
  korv::os::set_environment("PRAVELIN", "   ");
  EXPECT_EQ(Stop_File_Path(), "pravelin.tmp");
  korv::os::set_environment("PRAVELIN", "/opt/suite");
  EXPECT_EQ(Stop_File_Path(), "/opt/suite/pravelin.tmp");
  // The separator is put in even after one already there.
  korv::os::set_environment("PRAVELIN", "/opt/suite/");
  EXPECT_EQ(Stop_File_Path(), "/opt/suite//pravelin.tmp");
}

TEST_F(StopFile, FirstLinesAndTheirEffectOnTheLastCycle) {
  struct Case {
    const char* file;  // nullptr: no file
    int cycle_after;   // the cycle after the check at cycle 7 (last cycle 20)
    Stop_Request request;
  } cases[] = {
      {nullptr, 7, Stop_Request::None},
      {"PRAVELIN FINISH REQUIRED\n", 21, Stop_Request::Finish},
      {"   PRAVELIN FINISH REQUIRED     \nsecond line\n", 21, Stop_Request::Finish},
      {"PRAVELIN FINISH REQUIRED\r\n", 21, Stop_Request::Finish},
      {"pravelin finish required\n", 7, Stop_Request::None},
      {"PRAVELIN  FINISH REQUIRED\n", 7, Stop_Request::None},
      {"\nPRAVELIN FINISH REQUIRED\n", 7, Stop_Request::None},
      {"", 7, Stop_Request::None},
      {"PRAVELIN FINISH REQUIRED NOW\n", 7, Stop_Request::None},
  };
  for (const Case& c : cases) {
    fs::remove("pravelin.tmp");
    if (c.file) korv::test::write_file("pravelin.tmp", c.file);
    int cycle = 7;
    EXPECT_EQ(Check_Stop_File(cycle, 20), c.request) << (c.file ? c.file : "(no file)");
    EXPECT_EQ(cycle, c.cycle_after) << (c.file ? c.file : "(no file)");
    // Only read: whatever it held, the file is left as it was.
    EXPECT_EQ(fs::exists("pravelin.tmp"), c.file != nullptr) << (c.file ? c.file : "(no file)");
    if (c.file) {
      EXPECT_EQ(korv::test::read_file("pravelin.tmp"), c.file);
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StopFile, StopRequestShowsTheBoxAndAbortsTheRun) {
  korv::test::write_file("pravelin.tmp", "PRAVELIN STOP REQUIRED\n");
  int cycle = 3;
  try {
    Check_Stop_File(cycle, 20);
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, "PRAVELIN INTERRUPTED");
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "PRAVELIN INTERRUPTED");
  EXPECT_EQ(cycle, 3);
  EXPECT_TRUE(fs::exists("pravelin.tmp"));
  // The request stays in force: the next run of the same program start is
  // stopped again.
  cycle = 1;
  EXPECT_THROW(Check_Stop_File(cycle, 20), Run_Abort);
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(StopFile, FileInThePravelinDirectory) {
  fs::create_directory("suite");
  korv::os::set_environment("PRAVELIN", (dir_ / "suite").string());
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");  // not this one
  int cycle = 4;
  EXPECT_EQ(Check_Stop_File(cycle, 10), Stop_Request::None);
  EXPECT_EQ(cycle, 4);
  korv::test::write_file("suite/pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");
  EXPECT_EQ(Check_Stop_File(cycle, 10), Stop_Request::Finish);
  EXPECT_EQ(cycle, 11);
  EXPECT_TRUE(fs::exists("suite/pravelin.tmp"));
  EXPECT_TRUE(fs::exists("pravelin.tmp"));
}

// A stop file that is no file is no request: a FIFO (whose read would hold
// the run for ever), a folder, a device.  A large file is read for its first
// line.
TEST_F(StopFile, AStopFileThatIsNoFileIsNoRequest) {
  korv::test::Fifo_Watch fifo(dir_ / "pravelin.tmp");
  ASSERT_TRUE(fifo.made());
  int cycle = 4;
  EXPECT_EQ(Check_Stop_File(cycle, 10), Stop_Request::None);
  EXPECT_FALSE(fifo.opened());
  fs::remove("pravelin.tmp");
  fs::create_symlink("/dev/zero", "pravelin.tmp");
  EXPECT_EQ(Check_Stop_File(cycle, 10), Stop_Request::None);
  fs::remove("pravelin.tmp");
  EXPECT_EQ(cycle, 4);
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n" + std::string(2u << 20, ' '));
  EXPECT_EQ(Check_Stop_File(cycle, 10), Stop_Request::Finish);
  EXPECT_EQ(cycle, 11);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StopFile, RequestWrittenBeforeTheRunIsActedOn) {
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");
  fs::last_write_time("pravelin.tmp", fs::file_time_type::clock::now() - std::chrono::hours(1));
  int cycle = 2;
  EXPECT_EQ(Check_Stop_File(cycle, 12), Stop_Request::Finish);
  EXPECT_EQ(cycle, 13);
  EXPECT_TRUE(boxes_.empty());
}

// The cycles' poll: a finish request found after cycle 7 raises the
// counter past the last cycle, so that cycle 7 is the last one run; every
// run that meets the request, still in the file, ends after its cycle.
TEST_F(StopFile, PollEndsTheCyclesAfterTheCurrentOne) {
  int cycle = 6;
  Check_Stop_File(cycle, 20);
  EXPECT_EQ(cycle, 6);
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");
  cycle = 7;
  Check_Stop_File(cycle, 20);
  EXPECT_EQ(cycle, 21);
  EXPECT_TRUE(fs::exists("pravelin.tmp"));
  cycle = 1;
  Check_Stop_File(cycle, 5);
  EXPECT_EQ(cycle, 6);
}

}  // namespace refine_stop_file_test
