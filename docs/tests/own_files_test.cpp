// The files a program reads of its own accord, which the user did not name:
// its settings in the home folder, its tables in the suite folder.  Each is
// given as a FIFO, a folder, an endless device and a 2 GB sparse file: the
// program ends within seconds and within a bounded memory, says what it did
// with the file (a settings file ignored, a table refused with its reason)
// and leaves the file as it was; quillbox reads a regular settings file of
// any size and writes it anew at its end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_sanitizers.h"

namespace own_files_test {

namespace fs = std::filesystem;

struct Own_File {
  const char* program;  // under the build folder
  bool in_suite;        // the suite folder (PRAVELIN), else the home folder
  const char* file;     // relative to that folder
  const char* script;   // the recording session
  const char* said;     // before the reason, in the output or the session log
};

const Own_File own_files[] = {
    {"toolbar/tpv", false, ".pvs/tpv.set", "menu 40009\n", "Settings file "},
    {"tools/gvaltrix/gvaltrix", false, ".pvs/tpv.set", "close\n", "Settings file "},
    {"plotter/curvidex-2006", false, ".pvs/curvidex.dir", "close\n", "Settings file "},
    {"fourier/densiview/densiview", false, ".pvs/densiview.set", "close\n", "Settings file "},
    {"fourier/densiview/densiview", false, ".densiview_dir", "close\n", "Settings file "},
    {"editor/quillbox", false, ".pvs/quillbox.set", "close\n", "Settings file "},
    {"refine/console/wpv2k", false, "pravelin.dim", "close\n", "Settings file "},
    {"tools/helixgrp/Helixgrp", true, "Docs/magnetic_data.txt", "set 1001 Pn'ma'\nbutton 1009\nclose\n",
     "The magnetic database "},
};

struct Kind {
  const char* name;
  const char* reason;
};
const Kind kinds[] = {{"fifo", "a FIFO, not a regular file"},
                      {"folder", "a folder, not a regular file"},
                      {"device", "a device, not a regular file"},
                      {"sparse", "2147483648 bytes, more than the "}};

// A suite folder of the run's own: links to the built one's entries but for
// the folders on the way to rel, made anew the same way.
void suite_of_links(const fs::path& real, const fs::path& own, const fs::path& rel) {
  fs::create_directories(own);
  const std::string first = rel.begin()->string();
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != first) fs::create_symlink(e.path(), own / e.path().filename());
  if (std::distance(rel.begin(), rel.end()) > 1) suite_of_links(real / first, own / first, rel.lexically_relative(first));
}

void make(const fs::path& p, const std::string& kind) {
  fs::create_directories(p.parent_path());
  if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
  } else if (kind == "folder") {
    fs::create_directory(p);
  } else if (kind == "device") {
    fs::create_symlink("/dev/zero", p);
  } else {
    std::ofstream(p, std::ios::binary).close();
    fs::resize_file(p, std::uintmax_t{1} << 31);
  }
}

bool kept(const fs::path& p, const std::string& kind) {
  std::error_code ec;
  if (kind == "fifo") return fs::is_fifo(fs::symlink_status(p, ec));
  if (kind == "folder") return fs::is_directory(fs::symlink_status(p, ec)) && fs::is_empty(p, ec);
  if (kind == "device") return fs::is_symlink(fs::symlink_status(p, ec)) && fs::read_symlink(p, ec) == "/dev/zero";
  return fs::is_regular_file(p, ec) && fs::file_size(p, ec) == (std::uintmax_t{1} << 31);
}

TEST(OwnFiles, SettingsAndTablesThatAreNoFilesEndTheirProgramInSeconds) {
  const std::string build = KORV_BUILD_DIR;
  for (const Own_File& o : own_files) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(o.program) + " " + o.file + " as " + k.name);
      korv::test::Scratch_Dir dir("own_files");
      const fs::path home = dir.path / "home", suite = dir.path / "suite";
      fs::create_directories(home);
      if (o.in_suite) suite_of_links(build + "/suite", suite, o.file);
      const fs::path target = (o.in_suite ? suite : home) / o.file;
      make(target, k.name);
      korv::test::write_file((dir.path / "script.txt").string(), o.script);
      // Killed after 30 s; outside AddressSanitizer (which reserves more)
      // at most 1 GB of memory: a whole read of the sparse file fails.
      std::vector<std::string> args = {"-s", "KILL", "30", build + "/" + o.program, "--record",
                                       (dir.path / "script.txt").string(), (dir.path / "log.txt").string()};
      std::string runner = "/usr/bin/timeout";
      if (!KORV_TEST_ADDRESS_SANITIZER) {
        args.insert(args.begin(), {"--as=1000000000", "/usr/bin/timeout"});
        runner = "/usr/bin/prlimit";
      }
      const korv::test::Program_Run run =
          korv::test::run_program(runner, args, home, {{"HOME", home.string()}, {"PRAVELIN", suite.string() + "/"}});
      EXPECT_NE(run.status, 137) << "killed at the time limit";
      EXPECT_LT(run.status, 128) << run.output;
      const std::string log = korv::test::read_file((dir.path / "log.txt").string());
      std::string said = std::string(o.said) + target.string(), reason = k.reason;
      if (std::string(o.file) == "Docs/magnetic_data.txt" && std::string(k.name) == "sparse") {
        // the database is read a statement at a time: its first line is no text
        said = " => Error reading " + target.string();
        reason = ": line 1: a line longer than 67108864 characters";
      }
      const struct {
        const char *program, *first_line;
      } rewritten[] = {{"editor/quillbox", "! External ASCII Editor for Quillbox\n"},
                       {"toolbar/tpv", "! Behaviour of programs after running Pravelin from the Toolbar\n"}};
      bool done = false;
      for (const auto& w : rewritten)
        if (std::string(o.program) == w.program && std::string(k.name) == "sparse") {
          // a regular settings file of any size is read line by line and
          // written back in the program's layout when it ends
          EXPECT_EQ(run.output.find(said), std::string::npos) << run.output;
          std::error_code ec;
          EXPECT_LT(fs::file_size(target, ec), 4000u);
          EXPECT_EQ(korv::test::read_file(target.string()).rfind(w.first_line, 0), 0u);
          done = true;
        }
      if (done) continue;
      EXPECT_TRUE(run.output.find(said) != std::string::npos || log.find(said) != std::string::npos)
          << said << "\n" << run.output << log.substr(0, 2000);
      EXPECT_TRUE(run.output.find(reason) != std::string::npos || log.find(reason) != std::string::npos)
          << reason << "\n" << run.output;
      EXPECT_TRUE(kept(target, k.name));
    }
  }
}

}  // namespace own_files_test
