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
    Mark_Stop_File_Run_Start();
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
    int last_after;    // last cycle after the check at cycle 7 (last cycle 20)
    Stop_Request request;
  } cases[] = {
      {nullptr, 20, Stop_Request::None},
      {"PRAVELIN FINISH REQUIRED\n", 8, Stop_Request::Finish},
      {"   PRAVELIN FINISH REQUIRED     \nsecond line\n", 8, Stop_Request::Finish},
      {"PRAVELIN FINISH REQUIRED\r\n", 8, Stop_Request::Finish},
      {"pravelin finish required\n", 20, Stop_Request::None},
      {"PRAVELIN  FINISH REQUIRED\n", 20, Stop_Request::None},
      {"\nPRAVELIN FINISH REQUIRED\n", 20, Stop_Request::None},
      {"", 20, Stop_Request::None},
      {"PRAVELIN FINISH REQUIRED NOW\n", 20, Stop_Request::None},
  };
  for (const Case& c : cases) {
    fs::remove("pravelin.tmp");
    if (c.file) korv::test::write_file("pravelin.tmp", c.file);
    int last = 20;
    EXPECT_EQ(Check_Stop_File(last, 7), c.request) << (c.file ? c.file : "(no file)");
    EXPECT_EQ(last, c.last_after) << (c.file ? c.file : "(no file)");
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
  int last = 20;
  try {
    Check_Stop_File(last, 3);
    ADD_FAILURE() << "no abort";
  } catch (const Run_Abort& a) {
    EXPECT_EQ(a.message, "PRAVELIN INTERRUPTED");
  }
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "PRAVELIN INTERRUPTED");
  EXPECT_EQ(last, 20);
  EXPECT_TRUE(fs::exists("pravelin.tmp"));
  // The request stays in force: the next run of the same program start is
  // stopped again.
  Mark_Stop_File_Run_Start();
  EXPECT_THROW(Check_Stop_File(last, 1), Run_Abort);
  EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(StopFile, FileInThePravelinDirectory) {
  fs::create_directory("suite");
  korv::os::set_environment("PRAVELIN", (dir_ / "suite").string());
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");  // not this one
  int last = 10;
  EXPECT_EQ(Check_Stop_File(last, 4), Stop_Request::None);
  korv::test::write_file("suite/pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");
  EXPECT_EQ(Check_Stop_File(last, 4), Stop_Request::Finish);
  EXPECT_EQ(last, 5);
  EXPECT_TRUE(fs::exists("suite/pravelin.tmp"));
  EXPECT_TRUE(fs::exists("pravelin.tmp"));
}

// A stop file that is no file is no request: a FIFO (whose read would hold
// the run for ever), a folder, a device.  A large file is read for its first
// line.
TEST_F(StopFile, AStopFileThatIsNoFileIsNoRequest) {
  korv::test::Fifo_Watch fifo(dir_ / "pravelin.tmp");
  ASSERT_TRUE(fifo.made());
  int last = 10;
  EXPECT_EQ(Check_Stop_File(last, 4), Stop_Request::None);
  EXPECT_FALSE(fifo.opened());
  fs::remove("pravelin.tmp");
  fs::create_symlink("/dev/zero", "pravelin.tmp");
  EXPECT_EQ(Check_Stop_File(last, 4), Stop_Request::None);
  fs::remove("pravelin.tmp");
  EXPECT_EQ(last, 10);
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n" + std::string(2u << 20, ' '));
  EXPECT_EQ(Check_Stop_File(last, 4), Stop_Request::Finish);
  EXPECT_EQ(last, 5);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StopFile, RequestWrittenBeforeTheRunIsActedOn) {
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");
  fs::last_write_time("pravelin.tmp", fs::file_time_type::clock::now() - std::chrono::hours(1));
  Mark_Stop_File_Run_Start();
  int last = 12;
  EXPECT_EQ(Check_Stop_File(last, 2), Stop_Request::Finish);
  EXPECT_EQ(last, 3);
  EXPECT_TRUE(boxes_.empty());
}

// The cycles' poll: a finish request after cycle 7 lets cycle 8 run, then
// ends the cycles (current cycle past any limit).
TEST_F(StopFile, PollLetsOneMoreCycleRunAfterAFinishRequest) {
  int cycle = 6;
  Poll_Stop_File(cycle);
  EXPECT_EQ(cycle, 6);
  korv::test::write_file("pravelin.tmp", "PRAVELIN FINISH REQUIRED\n");
  cycle = 7;
  Poll_Stop_File(cycle);
  EXPECT_EQ(cycle, 7);
  EXPECT_TRUE(fs::exists("pravelin.tmp"));
  cycle = 8;
  Poll_Stop_File(cycle);
  EXPECT_GT(cycle, 1000000);
  // A new run meets the request, still in the file, again: one more cycle.
  Mark_Stop_File_Run_Start();
  cycle = 1;
  Poll_Stop_File(cycle);
  EXPECT_EQ(cycle, 1);
  cycle = 2;
  Poll_Stop_File(cycle);
  EXPECT_GT(cycle, 1000000);
}


}  // namespace refine_stop_file_test
