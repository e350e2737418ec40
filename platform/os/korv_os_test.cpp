/*
 * Runs the services against the live system: files, folders and child processes are real, and
 * relative names land in the working directory. Most process tests start a short sh script and
 * judge the start by its exit code or by a file the script wrote. The working directory, the
 * environment and the set of children belong to the whole test program, so a test that changes one
 * of them has to put it back or reap what it started before the next test runs.
 */
#include "korv_os.h"
#include "korv_io_replace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "korv_test_files.h"
#include "korv_test_zombies.h"

namespace korv::os {
namespace korv_os_test {

using korv::test::read_file;

namespace fs = std::filesystem;

TEST(OsEnvironment, SetGetUnset) {
  EXPECT_TRUE(set_environment("KORV_OS_TEST_VAR", "a value with blanks"));
  EXPECT_EQ(get_environment("KORV_OS_TEST_VAR"), "a value with blanks");
  EXPECT_TRUE(unset_environment("KORV_OS_TEST_VAR"));
  // An unset variable reads the same as an empty one, so get_environment alone cannot tell the two
  // apart.
  EXPECT_EQ(get_environment("KORV_OS_TEST_VAR"), "");
  // The system keeps the environment as NAME=value strings, so an empty name or one with '=' in it
  // has no valid entry.
  EXPECT_FALSE(set_environment("", "x"));
  EXPECT_FALSE(set_environment("A=B", "x"));
}

TEST(OsDirectories, ChangeAndList) {
  // change_directory moves the whole program, so the start folder is kept; without the return at
  // the end, later tests would create their files inside sub.
  const std::string here = current_directory();
  const std::string dir = "OsDirectories_dir";
  // A folder left by an earlier run could hold other entries and upset the counts below.
  fs::remove_all(dir);
  ASSERT_TRUE(make_directory(dir + "/sub/deeper"));
  for (const char* f : {"b.pcr", "a.pcr", "c.dat", "a.pcr.bak"}) std::ofstream(dir + "/" + f) << "12345";
  std::vector<DirEntry> all = list_directory(dir);
  // Four files and sub make five; deeper is not among them because a listing stays at one level.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, "a.pcr");  // sorted by name
  EXPECT_EQ(all[0].size, 5u);
  EXPECT_EQ(all[4].name, "sub");
  EXPECT_TRUE(all[4].directory);
  // The pattern has to cover the whole name, so a.pcr.bak is left out although it contains ".pcr".
  std::vector<DirEntry> pcr = list_directory(dir, "*.pcr");
  ASSERT_EQ(pcr.size(), 2u);
  EXPECT_EQ(pcr[1].name, "b.pcr");
  EXPECT_EQ(count_files(dir), 4);  // directories are not files
  EXPECT_EQ(count_files(dir, "?.dat"), 1);
  EXPECT_TRUE(list_directory("OsDirectories_missing").empty());
  ASSERT_TRUE(change_directory(dir + "/sub"));
  EXPECT_EQ(fs::path(current_directory()).filename(), "sub");
  EXPECT_FALSE(change_directory("no/such/dir"));
  ASSERT_TRUE(change_directory(here));
  EXPECT_EQ(current_directory(), here);
}

// The folder of the running program holds the program: this test executable.
TEST(OsDirectories, ExecutableDirectoryHoldsTheProgram) {
  const std::string dir = executable_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::path(dir).is_absolute()) << dir;
  // The name is that of the test executable as built; renaming the build target means changing it
  // here too.
  EXPECT_TRUE(fs::exists(fs::path(dir) / "platform_os_tests")) << dir;
}

TEST(OsDirectories, WildcardPatterns) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"job.pcr", "*.pcr", true},  {"job.pcr", "*.PCR", false}, {"job.pcr.bak", "*.pcr", false},
      {"a", "?", true},            {"", "*", true},             {"", "?", false},
      {"abcabd", "*abd", true},    {"abcab", "*abd", false},    {"x.y.z", "*.*", true},
      {"run12.dat", "run??.dat", true}, {"run1.dat", "run??.dat", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(OsMachine, PhysicalMemoryIsTheKernelsTotal) {
  // /proc/meminfo gives the same total in kB.
  std::ifstream in("/proc/meminfo");
  std::string key, unit;
  long long kb = 0;
  // The read stands before the comparison, so key is the name just read. If the file cannot be
  // read, key stays empty and the assertion below fails instead of comparing a zero.
  while (in >> key >> kb >> unit && key != "MemTotal:") {
  }
  ASSERT_EQ(key, "MemTotal:");
  EXPECT_EQ(korv::os::physical_memory_bytes(), kb * 1024);
}

TEST(OsFiles, CopyDeleteSizeTime) {
  std::ofstream("OsFiles_src.txt", std::ios::binary) << "line 1\nline 2\n";
  // The old target is longer than the source, so a copy that overwrote without truncating would
  // leave a visible tail.
  std::ofstream("OsFiles_dst.txt") << "old and longer contents to be replaced\n";
  ASSERT_TRUE(copy_file("OsFiles_src.txt", "OsFiles_dst.txt"));
  EXPECT_EQ(read_file("OsFiles_dst.txt"), "line 1\nline 2\n");
  // Two lines of seven bytes each, the newline included.
  EXPECT_EQ(file_size("OsFiles_dst.txt"), 14);
  EXPECT_EQ(file_size("OsFiles_none.txt"), -1);
  EXPECT_FALSE(copy_file("OsFiles_none.txt", "OsFiles_dst2.txt"));
  // A copy that cannot be written whole leaves the older target as it was.
  korv::io::set_write_fault(5);
  // This write goes through std::ofstream while the fault is set, and still succeeds; the last
  // read of "older" depends on that.
  std::ofstream("OsFiles_old.txt") << "older\n";
  EXPECT_FALSE(copy_file("OsFiles_src.txt", "OsFiles_old.txt"));
  // The fault has to be lifted before the next copy, which is expected to succeed.
  korv::io::set_write_fault(-1);
  EXPECT_EQ(read_file("OsFiles_old.txt"), "older\n");
  std::ofstream("OsFiles_empty.txt");
  // An empty source is a valid copy: the target ends with 0 bytes rather than keeping its old
  // text.
  ASSERT_TRUE(copy_file("OsFiles_empty.txt", "OsFiles_old.txt"));
  EXPECT_EQ(file_size("OsFiles_old.txt"), 0);
  LocalTime t;
  ASSERT_TRUE(file_time("OsFiles_dst.txt", t));
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(t.year, tm.tm_year + 1900);  // written a moment ago
  EXPECT_FALSE(file_time("OsFiles_none.txt", t));
  EXPECT_TRUE(delete_file("OsFiles_dst.txt"));
  EXPECT_FALSE(delete_file("OsFiles_dst.txt"));
  fs::create_directories("OsFiles_dir");
  EXPECT_FALSE(delete_file("OsFiles_dir"));  // not a file
}

TEST(OsFiles, WildcardDeleteStaysInOneFolder) {
  fs::remove_all("OsWild");
  // The folder's own name matches "*.tmp", so the test shows that a matching folder is neither
  // deleted, counted nor entered: only a.tmp and b.tmp make up the 2.
  fs::create_directories("OsWild/sub.tmp");
  for (const char* f : {"OsWild/a.tmp", "OsWild/b.tmp", "OsWild/c.dat", "OsWild/sub.tmp/d.tmp"}) std::ofstream(f) << "x";
  EXPECT_EQ(delete_files("OsWild", "*.tmp"), 2);
  EXPECT_FALSE(fs::exists("OsWild/a.tmp"));
  EXPECT_TRUE(fs::exists("OsWild/c.dat"));
  EXPECT_TRUE(fs::exists("OsWild/sub.tmp/d.tmp"));
  // Nothing left to match gives 0, which callers can tell from the -1 of a missing folder.
  EXPECT_EQ(delete_files("OsWild", "*.tmp"), 0);
  EXPECT_EQ(delete_files("OsWild/none", "*"), -1);
}

TEST(OsProcess, ExitCodes) {
  // An exit status has eight bits, so 255 is the largest code a program can hand back.
  for (int code : {0, 1, 3, 255}) {
    ProcessResult r = start_process({"sh", "-c", "exit " + std::to_string(code)}, process_wait);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, code);
  }
  // $$ is the shell's own process id, so the shell ends itself by SIGTERM, signal 15, and the
  // result is 143.
  ProcessResult k = start_process({"sh", "-c", "kill -TERM $$"}, process_wait);
  EXPECT_EQ(k.exit_code, 128 + 15);
}

TEST(OsProcess, MissingProgramIsReported) {
  ProcessResult r = start_process({"korv_no_such_program_xyz", "a"}, process_wait);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("korv_no_such_program_xyz"), std::string::npos);
  // With no arguments there is no program name to look for; a blank command line splits into the
  // same empty list and fails likewise.
  EXPECT_FALSE(start_process({}, 0).started);
  EXPECT_FALSE(start_command_line("   ", process_wait).started);
}

TEST(OsProcess, ArgumentsWithBlanksAndQuotesArriveIntact) {
  // The word after an "sh -c" script becomes $0, so the second "sh" is not printed and "$@" holds
  // just the five arguments that follow it.
  const std::string out = "OsProcess_args.txt";
  // printf writes each argument it got between bars: no shell re-splits them.
  ProcessResult r = start_process(
      {"sh", "-c", "printf '|%s' \"$@\" > " + out, "sh", "a b", "  two  blanks", "quote\"inside", "$HOME", "*"},
      process_wait);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(out), "|a b|  two  blanks|quote\"inside|$HOME|*");
}

TEST(OsProcess, CommandLineSplitting) {
  EXPECT_EQ(split_command_line("quillbox job.pcr"), (std::vector<std::string>{"quillbox", "job.pcr"}));
  // Quotes may open in the middle of a word: x"y z" stays one argument, xy z.
  EXPECT_EQ(split_command_line("  prog  \"my file.pcr\"  x\"y z\" "),
            (std::vector<std::string>{"prog", "my file.pcr", "xy z"}));
  // A pair of quotes makes one empty argument, whereas blanks alone make none.
  EXPECT_EQ(split_command_line("\"\""), (std::vector<std::string>{""}));
  EXPECT_TRUE(split_command_line("   ").empty());
  // A program whose path has blanks, written without quotes, is taken whole
  // when it is a file; the words after it are its arguments.
  const std::filesystem::path tools = std::filesystem::absolute("my tools.v2");
  // Blanks sit in both folder names and in the file name, so testing the text up to the first
  // blank is not enough to find the program.
  std::filesystem::create_directories(tools / "sub dir");
  const std::string program = (tools / "sub dir" / "run it").string();
  std::ofstream(program) << "#!/bin/sh\n";
  EXPECT_EQ(split_command_line(program), (std::vector<std::string>{program}));
  EXPECT_EQ(split_command_line("  " + program + "  -x  job.pcr"), (std::vector<std::string>{program, "-x", "job.pcr"}));
  // No such file: split at the blanks as before.
  const std::vector<std::string> split = split_command_line((tools / "none here").string() + " -x");
  // The working directory put in front by absolute() may hold blanks of its own, so the number of
  // words is only bounded from below and the words are checked from the end. The bound also keeps
  // the index size() - 2 valid.
  ASSERT_GE(split.size(), 3u);
  EXPECT_EQ(split.back(), "-x");
  EXPECT_EQ(split[split.size() - 2], "here");
  std::filesystem::remove_all(tools);
  // Without the shell flag nothing is expanded; with it the shell runs the line.
  ProcessResult a = start_command_line("sh -c \"exit 4\"", process_wait);
  EXPECT_EQ(a.exit_code, 4);
  ProcessResult b = start_command_line("test \"$HOME\" = '$HOME'", process_wait | process_shell);
  // Double quotes let the shell replace $HOME and single quotes keep the literal text, so the two
  // sides differ and test gives 1.
  EXPECT_EQ(b.exit_code, 1);  // the shell expanded $HOME
}

TEST(OsProcess, WaitServesMeanwhileAndNoWaitReturnsAtOnce) {
  int served = 0;
  ProcessResult r = start_process({"sh", "-c", "sleep 0.35; exit 5"}, process_wait | process_hide, [&] { ++served; });
  EXPECT_EQ(r.exit_code, 5);
  // A sleep of 350 ms leaves room for about three polls; asking for two allows for a slow machine.
  EXPECT_GE(served, 2);  // every 100 ms while the child sleeps
  auto t0 = std::chrono::steady_clock::now();
  ProcessResult n = start_process({"sh", "-c", "sleep 0.2; exit 7"});
  ASSERT_TRUE(n.started);
  // The limit lies below the child's 200 ms sleep, so a start that waited for the end could not
  // pass.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  // Without process_wait the code keeps its default; the real one comes from process_finished.
  EXPECT_EQ(n.exit_code, -1);
  int code = 0;
  while (!process_finished(n.pid, &code)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(code, 7);
}

TEST(OsProcess, StandardOutputToAFile) {
  const std::string out = "OsProcess_stdout.bin";
  korv::test::write_file(out, "old contents that must go away");
  // Bytes of every value, a NUL among them, arrive unchanged; stderr does not.
  ProcessResult r = start_process_to_file({"sh", "-c", "printf 'a\\000b\\377\\n'; echo noise >&2; exit 3"}, out,
                                          process_wait);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 3);
  // The length is given because a string built from the bare literal would stop at the NUL.
  EXPECT_EQ(read_file(out), std::string("a\0b\377\n", 5));
  ProcessResult bad = start_process_to_file({"sh", "-c", "echo x"}, "OsProcess_no_dir/out.txt", process_wait);
  EXPECT_FALSE(bad.started);
  EXPECT_NE(bad.error.find("OsProcess_no_dir/out.txt"), std::string::npos);
  // Here the output file can be created and only the program is missing, which still has to count
  // as a failed start.
  ProcessResult missing = start_process_to_file({"korv_no_such_program_xyz"}, out, process_wait);
  EXPECT_FALSE(missing.started);
}

TEST(OsProcess, StartedInAFolderLeavesOursAlone) {
  // The blank and the semicolon would break a "cd" text handed to a shell, so the test also shows
  // that the folder name is passed as it is.
  fs::create_directories("OsProcess in; folder");
  const std::string here = current_directory();
  ProcessResult r = start_process_in({"sh", "-c", "pwd > where.txt"}, "OsProcess in; folder", process_wait);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(current_directory(), here);
  EXPECT_EQ(read_file("OsProcess in; folder/where.txt"), here + "/OsProcess in; folder\n");
  EXPECT_FALSE(fs::exists("where.txt"));
  // An empty folder is the current one; a missing folder is a failed start naming it.
  EXPECT_EQ(start_process_in({"sh", "-c", "exit 6"}, "", process_wait).exit_code, 6);
  // Without input a prompt of the program ends at once.
  ProcessResult quiet = start_process_in({"sh", "-c", "test \"$(readlink /proc/$$/fd/0)\" = /dev/null"},
                                         "OsProcess in; folder", process_wait | process_no_input);
  // $$ names the outer shell even inside $( ), so readlink looks at the standard input the program
  // was started with, and 0 means it was /dev/null.
  EXPECT_EQ(quiet.exit_code, 0);
  ProcessResult bad = start_process_in({"sh", "-c", "exit 0"}, "OsProcess_no_such_dir", process_wait);
  EXPECT_FALSE(bad.started);
  EXPECT_EQ(bad.error, "cannot enter OsProcess_no_such_dir");
}

// A child started without waiting is reaped once it has ended (by the next
// start, or by reap_children that the windows' serving calls), and its exit
// code still comes from process_finished, once.
TEST(OsProcess, ChildrenStartedWithoutWaitingLeaveNoZombies) {
  ProcessResult first = start_process({"/bin/sh", "-c", "exit 3"});
  ASSERT_TRUE(first.started);
  // The first child must have ended before the second start, or that start would find nothing to
  // reap.
  ASSERT_TRUE(korv::test::wait_until_zombie(first.pid));
  ProcessResult second = start_process({"/bin/sh", "-c", "exit 4"});  // reaps the first
  ASSERT_TRUE(second.started);
  // The second child may already have ended by now, so only the first is required to be gone.
  for (int z : korv::test::zombie_children()) EXPECT_NE(z, first.pid);
  ASSERT_TRUE(korv::test::wait_until_zombie(second.pid));
  EXPECT_GE(reap_children(), 1);
  EXPECT_TRUE(korv::test::zombie_children().empty());
  int code = -1;
  // Both children were reaped earlier by other calls; their codes must have been kept until asked
  // for here.
  EXPECT_TRUE(process_finished(first.pid, &code));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(process_finished(second.pid, &code));
  EXPECT_EQ(code, 4);
  // A waited start keeps its exit code.
  EXPECT_EQ(start_process({"/bin/sh", "-c", "exit 5"}, process_wait).exit_code, 5);
  // One still running is left alone.
  ProcessResult slow = start_process({"/bin/sh", "-c", "sleep 0.3; exit 6"});
  ASSERT_TRUE(slow.started);
  // The child sleeps for 0.3 s, so both checks meet it running: nothing is reaped and no code is
  // given.
  EXPECT_EQ(reap_children(), 0);
  EXPECT_FALSE(process_finished(slow.pid, &code));
  ASSERT_TRUE(korv::test::wait_until_zombie(slow.pid));
  // No reap_children comes between, so process_finished has to reap this child itself.
  EXPECT_TRUE(process_finished(slow.pid, &code));
  EXPECT_EQ(code, 6);
  EXPECT_TRUE(korv::test::zombie_children().empty());
}

}  // namespace korv_os_test

}  // namespace korv::os
