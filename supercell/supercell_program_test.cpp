// The real program on the recording backend: file dialog, Enter, result files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace supercell_program_test {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder with the fixture; the script and log beside it.
struct ProgramRun {
  fs::path dir;
  explicit ProgramRun(const std::string& name) {
    dir = fs::current_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void copy(const std::string& fixture) const {
    fs::copy_file(fs::path(KORV_TEST_DATA_DIR) / fixture, dir / fixture, fs::copy_options::overwrite_existing);
  }
  int run(const std::string& script, const std::string& args, const std::string& env = "") const {
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = "cd '" + dir.string() + "' && env -u PRAVELIN " + env + " '" SUPERCELL_EXE "' --record script.txt log.txt " +
                            args + " > out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string log() const { return slurp(dir / "log.txt"); }
};

// The golden result files were checked line by line against the input's
// numbers: 2theta to 1/d by 2 sin(theta)/lambda, the supercell 8 x 4 x 4
// indexing 100, 110, 300 exactly (R below 1e-4), and the satellites of k =
// (1/4 0 0) at the one grid point 0.25.
TEST(SupercellProgram, ChosenFileGivesGoldenResult) {
  ProgramRun r("dialog");
  r.copy("planted.sat");
  EXPECT_EQ(r.run("file " + (r.dir / "planted.sat").string() + "\ntype @0\n", ""), 0) << slurp(r.dir / "out.txt");
  EXPECT_EQ(slurp(r.dir / "planted.sup"), slurp(fs::path(KORV_TEST_DATA_DIR) / "planted.sup"));
  const std::string log = r.log();
  EXPECT_NE(log.find("\"Select input Supercell file:\""), std::string::npos) << log;
  EXPECT_NE(log.find("line @0 \" ==> Results stored in the planted.sup file ... press <enter> to close\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<< type @0"), std::string::npos);
}

TEST(SupercellProgram, CommandLineStemGivesGoldenIncommensurateResult) {
  ProgramRun r("stem");
  r.copy("kscan.sat");
  EXPECT_EQ(r.run("type @0\n", "kscan"), 0) << slurp(r.dir / "out.txt");
  EXPECT_EQ(slurp(r.dir / "kscan.sup"), slurp(fs::path(KORV_TEST_DATA_DIR) / "kscan.sup"));
}

TEST(SupercellProgram, MissingFileAndCancelledDialogEndAfterEnter) {
  ProgramRun r("missing");
  EXPECT_EQ(r.run("type @0\n", "nothing.pic"), 1);
  EXPECT_NE(r.log().find(" => Warning! ... File: nothing.pic.sat not found! ... press <enter> to close"),
            std::string::npos)
      << r.log();
  EXPECT_FALSE(fs::exists(r.dir / "nothing.pic.sup"));
  EXPECT_EQ(r.run("answer cancel\ntype @0\n", ""), 1);
  EXPECT_NE(r.log().find(" => Warning! ... File:  not found!"), std::string::npos) << r.log();
}

TEST(SupercellProgram, OneSeedGivesOneFileTwice) {
  ProgramRun r("seed");
  r.copy("random.sat");
  ASSERT_EQ(r.run("type @0\n", "random.sat", "SUPERCELL_SEED='11 5'"), 0);
  const std::string first = slurp(r.dir / "random.sup");
  ASSERT_EQ(r.run("type @0\n", "random.sat", "SUPERCELL_SEED='11 5'"), 0);
  EXPECT_EQ(slurp(r.dir / "random.sup"), first);
  // Two random basic cells: the rankings carry their columns.
  EXPECT_NE(first.find("F.O.M.      Basic Cell"), std::string::npos) << first;
  ASSERT_EQ(r.run("type @0\n", "random.sat", "SUPERCELL_SEED='12 5'"), 0);
  EXPECT_NE(slurp(r.dir / "random.sup"), first);
}

// The toolbar's settings give the dialog's start folder and stay as they were.
TEST(SupercellProgram, ToolbarSettingsReadOnly) {
  ProgramRun r("settings");
  r.copy("planted.sat");
  fs::create_directories(r.dir / "suite");
  const std::string settings = "[Toolbar]\n  LastDirectory = " + r.dir.string() + "  \nOther=1\n";
  std::ofstream(r.dir / "suite" / "tpv.set") << settings;
  const auto before = fs::last_write_time(r.dir / "suite" / "tpv.set");
  EXPECT_EQ(r.run("file " + (r.dir / "planted.sat").string() + "\ntype @0\n", "",
                  "PRAVELIN='" + (r.dir / "suite").string() + "'"),
            0);
  EXPECT_NE(r.log().find(r.dir.string() + "/"), std::string::npos) << r.log();
  EXPECT_EQ(slurp(r.dir / "suite" / "tpv.set"), settings);
  EXPECT_EQ(fs::last_write_time(r.dir / "suite" / "tpv.set"), before);
}

// --help and -h: the usage, status 0; without a display (and no Qt platform
// chosen) a window run says so and ends with status 1, writing nothing.
TEST(SupercellProgram, HelpAndNoDisplay) {
  const ProgramRun r("help_no_display");
  for (const char* word : {"--help", "-h"}) {
    const std::string cmd = "cd '" + r.dir.string() + "' && '" SUPERCELL_EXE "' " + word + " > ../help.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << word;
    EXPECT_EQ(slurp(r.dir.parent_path() / "help.txt").rfind("Usage: supercell ", 0), 0u);
  }
  const std::string cmd = "cd '" + r.dir.string() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" SUPERCELL_EXE
                          "' planted_2x1x1 < /dev/null > ../screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string screen = slurp(r.dir.parent_path() / "screen.txt");
  ASSERT_TRUE(WIFEXITED(rc));
  if (screen.find("built without Qt") == std::string::npos) {
    EXPECT_EQ(WEXITSTATUS(rc), 1) << screen;
    EXPECT_NE(screen.find("no display"), std::string::npos) << screen;
  }
  EXPECT_TRUE(fs::is_empty(r.dir));
}

}  // namespace supercell_program_test
