// The refinement programs' command lines as a user first meets them: the
// usage on --help and -h, nothing written for an input that is not there,
// and the windowed program refusing to start where no window can be shown.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace pv2k_command_line_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

// Runs command in dir; returns the exit status, the screen (both streams)
// in screen.  The screen goes to a file beside dir, so that dir holds only
// what the program wrote.
int run_in(const fs::path& dir, const std::string& command, std::string& screen) {
  const std::string log = dir.string() + ".screen";
  const std::string cmd = "cd " + shell_quoted(dir.string()) + " && " + command + " < /dev/null > " +
                          shell_quoted(log) + " 2>&1";
  const int rc = std::system(cmd.c_str());
  screen = korv::test::read_file(log);
  fs::remove(log);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Pv2kCommandLine, HelpPrintsTheUsageAndWritesNothing) {
  const korv::test::Scratch_Dir dir("pv2k_help");
  for (const std::string exe : {PV2K_EXE, WPV2K_EXE}) {
    const std::string name = fs::path(exe).filename().string();
    for (const char* word : {"--help", "-h"}) {
      std::string screen;
      EXPECT_EQ(run_in(dir.path, shell_quoted(exe) + " " + word, screen), 0) << name << " " << word;
      EXPECT_EQ(screen.rfind("Usage: " + name + " ", 0), 0u) << screen;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// A control file that is not there: a failure, the name in the message, no
// listing or summary left behind.
TEST(Pv2kCommandLine, MissingControlFileLeavesNoFiles) {
  const korv::test::Scratch_Dir dir("pv2k_missing");
  std::string screen;
  EXPECT_NE(run_in(dir.path, shell_quoted(PV2K_EXE) + " nosuch", screen), 0);
  EXPECT_NE(screen.find("nosuch.pcr"), std::string::npos) << screen;
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// A data file that is not there: the message names every file tried, and
// the listing and summary the run had begun stay as the run wrote them,
// from their banner on, with no line put before it.  A listing older than
// the run is not touched.
TEST(Pv2kCommandLine, MissingDataFileNamesTheTriesAndLeavesTheOutputsAsWritten) {
  const korv::test::Scratch_Dir dir("pv2k_missing_data");
  fs::copy_file(fs::path(KORV_EXAMPLES_DIR) / "lamno3" / "lamno3.pcr", dir.path / "lamno3.pcr");
  std::string screen;
  EXPECT_NE(run_in(dir.path, shell_quoted(PV2K_EXE) + " lamno3 nodata", screen), 0);
  EXPECT_NE(screen.find(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=nodata"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" ==> Files tried: nodata.dat, nodata.uxd, nodata.acq, nodata.csv, nodata.udf, nodata.jcp, "
                        "nodata.xrdml"),
            std::string::npos)
      << screen;
  for (const char* f : {"lamno3.out", "lamno3.sum"}) {
    const std::string text = korv::test::read_file((dir.path / f).string());
    EXPECT_EQ(text.find("ABORTED"), std::string::npos) << f << "\n" << text.substr(0, 300);
    // blank lines, then the banner's first line
    const size_t first = text.find_first_not_of('\n');
    ASSERT_NE(first, std::string::npos) << f;
    EXPECT_EQ(text.substr(first, text.find('\n', first) - first),
              "        **********************************************************")
        << f << "\n" << text.substr(0, 300);
  }
  // The listing of an earlier run, and a run that stops before it opens its
  // own (its control file is gone).
  korv::test::write_file((dir.path / "old.out").string(), "an earlier run\n");
  fs::last_write_time(dir.path / "old.out", fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_NE(run_in(dir.path, shell_quoted(PV2K_EXE) + " old nodata", screen), 0);
  EXPECT_EQ(korv::test::read_file((dir.path / "old.out").string()), "an earlier run\n") << screen;
}

// Without a display the window cannot be seen: a message and status 1,
// not a run nobody can see or end.
TEST(Pv2kCommandLine, WindowedProgramWithoutDisplayExitsWithMessage) {
  const korv::test::Scratch_Dir dir("wpv2k_no_display");
  std::string screen;
  const int status = run_in(dir.path, "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + shell_quoted(WPV2K_EXE) + " job",
                            screen);
  EXPECT_EQ(status, screen.find("built without Qt") != std::string::npos ? 2 : 1) << screen;
  if (status == 1) {
    EXPECT_NE(screen.find("no display"), std::string::npos) << screen;
  }
  EXPECT_TRUE(fs::is_empty(dir.path));
}

}  // namespace pv2k_command_line_test
