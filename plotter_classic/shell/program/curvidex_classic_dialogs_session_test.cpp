// The built program on the recording backend with the bundled LaMnO3 GSAS
// file (constant wavelength, 2theta 3.00 to 167.75 in steps of 0.05): the
// "&Zoom" dialog on the data read, then "Change X_space from X1 to X2"
// from 2theta to Q with lambda 1.5406, whose limits the "&Focus" dialog then
// shows: Q = 4 pi sin(theta) / lambda, 2.11114 at 30 and 2.45279 at 35
// degrees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"

namespace curvidex_classic_dialogs_session_test {

namespace fs = std::filesystem;

struct CurvidexDialogsSession : ::testing::Test {
  korv::test::Scratch_Dir dir{"curvidex_dialogs_session"};
  fs::path pvs() const { return dir.path / "home" / ".pvs"; }
  fs::path job() const { return dir.path / "job"; }
  void SetUp() override {
    fs::create_directories(pvs());
    fs::create_directories(job());
    korv::test::write_file((pvs() / "curvidex.set").string(), "[OPTIONS]\nwrite_log_file=y\n");
    fs::copy_file(EXAMPLES_DIR "/lamno3/LaMnO3_50k.gsas", job() / "LaMnO3_50k.gsas");
  }
  int curvidex(const std::string& script, const std::string& arguments) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    const std::string line = "cd '" + job().string() + "' && env -u PRAVELIN HOME='" + (dir.path / "home").string() +
                             "' CURVIDEX='" + pvs().string() + "' '" CURVIDEX_CLASSIC_PROGRAM "' --record '" +
                             (dir.path / "script.txt").string() + "' '" + (dir.path / "log.txt").string() + "' " +
                             arguments + " > '" + (dir.path / "out.txt").string() + "' 2>&1";
    return std::system(line.c_str());
  }
  std::string read(const fs::path& p) const { return fs::exists(p) ? korv::test::read_file(p.string()) : ""; }
};

TEST_F(CurvidexDialogsSession, ZoomThenChangeOfXSpaceThenFocus) {
  ASSERT_EQ(curvidex("menu 202\nset 3 30\nset 6 35\nbutton 38\n"
                     "menu 507\nset 14 1.5406\nbutton 15\n"
                     "menu 201\nbutton 6\n"
                     "menu 16385\nanswer yes\n",
                     "LaMnO3_50k.gsas 11"),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  // The zoom dialog with the extent of the data read.
  const size_t zoom = l.find("id=5501");
  ASSERT_NE(zoom, std::string::npos) << l;
  EXPECT_NE(l.find("label 2 \"Xmin (3) :\"", zoom), std::string::npos) << l.substr(zoom, 2000);
  EXPECT_NE(l.find("label 5 \"Xmax (167.75) :\"", zoom), std::string::npos);
  EXPECT_EQ(l.find("text=\" !"), std::string::npos) << l;  // no refusal
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Zoom on plot:\n          X:   30.0000   35.0000\n"), std::string::npos) << log;
  // The single-pattern change of X space, with the pattern's wavelength.
  const size_t change = l.find("id=5507", zoom);
  ASSERT_NE(change, std::string::npos) << l;
  EXPECT_NE(l.find("close dialog", change), std::string::npos);
  // The focus dialog shows the zoomed limits converted to Q.
  const size_t focus = l.find("id=5502", change);
  ASSERT_NE(focus, std::string::npos) << l;
  EXPECT_NE(l.find("edit 2 \"\" = \"2.1111", focus), std::string::npos) << l.substr(focus, 600);
  EXPECT_NE(l.find("edit 4 \"\" = \"2.4527", focus), std::string::npos) << l.substr(focus, 600);
}

TEST_F(CurvidexDialogsSession, GridAndGraduationsWithoutData) {
  ASSERT_EQ(curvidex("menu 307\ncheck 1 1\nbutton 3\nmenu 806\ncheck 2 0\nbutton 3\nmenu 202\n"
                     "menu 16385\nanswer yes\n",
                     ""),
            0)
      << read(dir.path / "out.txt");
  const std::string l = read(dir.path / "log.txt");
  EXPECT_NE(l.find("id=5510"), std::string::npos) << l;
  EXPECT_NE(l.find("id=5511"), std::string::npos) << l;
  // The zoom needs data: its item stays greyed.
  EXPECT_EQ(l.find("id=5501"), std::string::npos);
  const std::string log = read(pvs() / "curvidex.log");
  EXPECT_NE(log.find("> Grid:\n        grid on X axis\n        no grid on Y axis\n"), std::string::npos) << log;
  EXPECT_NE(log.find("> Write or not graduations:\n           . on X axis: Y\n           . on Y axis: N\n"),
            std::string::npos)
      << log;
}

}  // namespace curvidex_classic_dialogs_session_test
