#include "korv_io_replace.h"
#include "korv_io_units.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_test_files.h"

namespace korv::io {
namespace korv_io_replace_test {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Names of the folder's entries other than the ones given: what a write
// left behind.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Fault_Off {
  ~Fault_Off() { set_write_fault(-1); }
};

TEST(Replace, NewAndReplacedFilesKeepTheirModeAndLinks) {
  test::Scratch_Dir dir("replace");
  const std::string path = (dir.path / "my job.v2.pcr").string();
  std::string reason;
  ASSERT_TRUE(write_file_replacing(path, "first\n", reason)) << reason;
  EXPECT_EQ(read_file(path), "first\n");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(write_file_replacing(path, "second\n", reason)) << reason;
  EXPECT_EQ(read_file(path), "second\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A link stays a link; the file it names is replaced.
  const fs::path link = dir.path / "link.pcr";
  fs::create_symlink("my job.v2.pcr", link);
  ASSERT_TRUE(write_file_replacing(link.string(), "third\n", reason)) << reason;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(path), "third\n");
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"link.pcr", "my job.v2.pcr"}));
  // A folder, a missing folder and no name are refused with the name.
  EXPECT_FALSE(write_file_replacing(dir.path.string(), "x", reason));
  EXPECT_NE(reason.find("folder"), std::string::npos) << reason;
  EXPECT_FALSE(write_file_replacing((dir.path / "no such" / "x.pcr").string(), "x", reason));
  EXPECT_NE(reason.find("no such/x.pcr"), std::string::npos) << reason;
  EXPECT_FALSE(write_file_replacing("", "x", reason));
  // A device is written in place.
  EXPECT_TRUE(write_file_replacing("/dev/null", "x", reason)) << reason;
}

// A full disk: the old file is byte-identical, nothing is left beside it,
// and the reason says which file and why.  Through the routine and through
// a unit, whose close reports the failure.
TEST(Replace, FailedWritesLeaveTheOldFile) {
  Fault_Off off;
  test::Scratch_Dir dir("replace");
  const std::string path = (dir.path / "r\xC3\xA9sultat.out").string();
  const std::string old(816, 'k');
  write_file(path, old);
  std::string reason;
  for (const long long limit : {0LL, 5LL, 4096LL, 70000LL}) {
    SCOPED_TRACE(limit);
    set_write_fault(limit);
    EXPECT_FALSE(write_file_replacing(path, std::string(100000, 'n'), reason));
    EXPECT_NE(reason.find(path), std::string::npos) << reason;
    EXPECT_NE(reason.find("No space left"), std::string::npos) << reason;
    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(entries(dir.path).size(), 1u);

    ASSERT_EQ(open_unit(31, path, {FileStatus::Replace, FileAction::Write}), io_ok);
    int st = io_ok;
    for (int i = 0; i < 4000 && st == io_ok; ++i) st = write_line(31, "a line of the new listing");
    EXPECT_EQ(st, io_write_error);
    std::string why;
    EXPECT_EQ(close_unit(31, why), io_write_error);
    EXPECT_NE(why.find(path + ": No space left"), std::string::npos) << why;
    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(entries(dir.path).size(), 1u);
  }
  set_write_fault(-1);
  // Until the close, the old file is what others read; then the new one.
  ASSERT_EQ(open_unit(31, path, {FileStatus::Unknown, FileAction::Write}), io_ok);
  EXPECT_EQ(write_line(31, "new"), io_ok);
  EXPECT_EQ(flush_unit(31), io_ok);
  EXPECT_EQ(read_file(path), old);
  EXPECT_EQ(close_unit(31), io_ok);
  EXPECT_EQ(read_file(path), "new\n");
  // A run that stops before its results drops them.
  ASSERT_EQ(open_unit(31, path, {FileStatus::Replace, FileAction::ReadWrite}), io_ok);
  EXPECT_EQ(write_line(31, "half"), io_ok);
  abandon_unit(31);
  EXPECT_EQ(read_file(path), "new\n");
  EXPECT_EQ(entries(dir.path).size(), 1u);
  // A unit read and written goes through the same file.
  ASSERT_EQ(open_unit(31, path, {FileStatus::Replace, FileAction::ReadWrite}), io_ok);
  EXPECT_EQ(write_line(31, "again"), io_ok);
  EXPECT_EQ(rewind_unit(31), io_ok);
  std::string line;
  EXPECT_EQ(read_line(31, line), io_ok);
  EXPECT_EQ(line, "again");
  EXPECT_EQ(close_unit(31), io_ok);
  EXPECT_EQ(read_file(path), "again\n");
}

// Killed in the middle of a write: the old file or the whole new one.
// Whether a name could be opened for writing at all: a file or a new name
// in a folder that may be written, not a folder, a read-only file, a name in
// a folder that is not there, nor no name.
TEST(Replace, NamesThatMayBeOpenedForWriting) {
  const korv::test::Scratch_Dir dir("io_may_open");
  korv::test::write_file((dir.path / "old.txt").string(), "old\n");
  korv::test::write_file((dir.path / "locked.txt").string(), "locked\n");
  fs::permissions(dir.path / "locked.txt", fs::perms::owner_read);
  fs::create_directory(dir.path / "a folder");
  const bool root = ::geteuid() == 0;  // root writes a read-only file
  const struct {
    fs::path path;
    bool expected;
  } cases[] = {
      {dir.path / "old.txt", true},       {dir.path / "new.txt", true},
      {dir.path / "locked.txt", root},    {dir.path / "a folder", false},
      {dir.path / "none" / "x.txt", false}, {fs::path(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(may_open_for_writing(c.path.string()), c.expected);
  }
  fs::permissions(dir.path / "locked.txt", fs::perms::owner_all);
}

TEST(ReplaceDeathTest, AProgramKilledWhileWritingLeavesTheOldFile) {
  test::Scratch_Dir dir("replace");
  const std::string path = (dir.path / "job file.pcr").string();
  write_file(path, "old contents\n");
  EXPECT_EXIT(
      {
        set_write_fault(4096, true);
        open_unit(32, path, {FileStatus::Replace, FileAction::Write});
        for (int i = 0; i < 10000; ++i) write_line(32, "a line of the new control file");
        close_unit(32);
        std::exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(read_file(path), "old contents\n");
  EXPECT_EXIT(
      {
        std::string reason;
        write_file_replacing(path, "whole\n", reason);
        set_write_fault(0, true);
        write_file_replacing(path, "never\n", reason);
        std::exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(read_file(path), "whole\n");
}

// What killed writers left is removed; a running writer's file, the
// user's own files and other files' temporaries are not.
TEST(Replace, StaleTemporariesOfAFileAreRemoved) {
  test::Scratch_Dir dir("replace");
  const std::string path = (dir.path / "my job.pcr").string();
  write_file(path, "job");
  const std::string running = ".my job.pcr." + std::to_string(static_cast<long>(::getpid())) + "-3.tmp";
  for (const std::string& f : {std::string(".my job.pcr.999999999-0.tmp"), running, std::string("my job.pcr.tmp"),
                               std::string(".other.pcr.999999999-0.tmp"), std::string(".my job.pcr.x-1.tmp")})
    write_file((dir.path / f).string(), "x");
  remove_stale_temporaries(path);
  std::vector<std::string> kept{".my job.pcr.x-1.tmp", ".other.pcr.999999999-0.tmp", running, "my job.pcr",
                                "my job.pcr.tmp"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(entries(dir.path), kept);
}

TEST(Replace, CopiesReplaceTheirTargetWholeOrNotAtAll) {
  Fault_Off off;
  test::Scratch_Dir dir("replace");
  const std::string from = (dir.path / "lamno3.new").string(), to = (dir.path / "lamno3.pcr").string();
  write_file(from, std::string(5000, 'n'));
  write_file(to, "older\n");
  std::string reason;
  set_write_fault(4096);
  EXPECT_FALSE(copy_file_replacing(from, to, reason));
  EXPECT_NE(reason.find(to + ": No space left"), std::string::npos) << reason;
  EXPECT_EQ(read_file(to), "older\n");
  set_write_fault(-1);
  ASSERT_TRUE(copy_file_replacing(from, to, reason)) << reason;
  EXPECT_EQ(read_file(to), std::string(5000, 'n'));
  EXPECT_TRUE(copy_file_replacing(to, to, reason)) << reason;  // onto itself: as it is
  EXPECT_EQ(read_file(to), std::string(5000, 'n'));
  EXPECT_FALSE(copy_file_replacing((dir.path / "none").string(), to, reason));
  EXPECT_NE(reason.find("cannot read"), std::string::npos) << reason;
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"lamno3.new", "lamno3.pcr"}));
}

// A source that is no file to read is refused before it is opened (a FIFO
// would wait for a writer for ever), the target untouched.
TEST(Replace, CopiesRefuseSourcesThatAreNoFiles) {
  Fault_Off off;
  test::Scratch_Dir dir("replace");
  const fs::path to = dir.path / "ito_inp.dat";
  write_file(to.string(), "older\n");
  const fs::path fifo = dir.path / "pipe.ito", folder = dir.path / "folder.ito";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  for (const fs::path& from : {fifo, folder}) {
    SCOPED_TRACE(from.string());
    std::string reason;
    EXPECT_FALSE(copy_file_replacing(from.string(), to.string(), reason));
    EXPECT_NE(reason.find("cannot read " + from.string() + ": a "), std::string::npos) << reason;
    EXPECT_NE(reason.find(", not a regular file"), std::string::npos) << reason;
    EXPECT_EQ(read_file(to.string()), "older\n");
  }
  EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"folder.ito", "ito_inp.dat", "pipe.ito"}));
}

// A FIFO in a file's place (a settings file) is written where it is while a
// program reads it; with no reader the write is refused at once instead of
// waiting for one for ever, and the FIFO stays.
TEST(Replace, AFifoIsWrittenOnlyWhileSomethingReadsIt) {
  Fault_Off off;
  test::Scratch_Dir dir("replace");
  const fs::path fifo = dir.path / "tpv.set";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string reason;
  EXPECT_FALSE(write_file_replacing(fifo.string(), "LastDirectory = /data\n", reason));
  EXPECT_EQ(reason, "cannot write " + fifo.string() + ": a FIFO that no program reads, not a regular file");
  EXPECT_EQ(open_unit(31, fifo.string(), {FileStatus::Unknown, FileAction::Write, FilePosition::Append}),
            io_open_failed);
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A reader: what is written reaches it.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(write_file_replacing(fifo.string(), "LastDirectory = /data\n", reason)) << reason;
  char buf[64] = {};
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "LastDirectory = /data\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(Replace, SameFileByInodeOrByNormalisedName) {
  test::Scratch_Dir dir("replace");
  const fs::path a = dir.path / "j.pcr";
  write_file(a.string(), "x");
  fs::create_symlink(a, dir.path / "alias.pcr");
  EXPECT_TRUE(same_file(a.string(), (dir.path / "alias.pcr").string()));
  EXPECT_TRUE(same_file(a.string(), (dir.path / "." / "j.pcr").string()));
  EXPECT_FALSE(same_file(a.string(), (dir.path / "j.buf").string()));
  EXPECT_TRUE(same_file((dir.path / "new.out").string(), (dir.path / "sub" / ".." / "new.out").string()));
  EXPECT_FALSE(same_file((dir.path / "new.out").string(), (dir.path / "new.OUT").string()));
}

}  // namespace korv_io_replace_test
}  // namespace korv::io
