// The program itself on the recording backend: Template, Pattern
// Calculation (the pattern and listing written, curvidex-2006 started on
// the pattern as an argument list: a stand-in records what it got), View
// Results, a cancelled Open that ends nothing, and a form without atoms.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "korv_test_files.h"

namespace tracegen_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"tracegen_session"};
  fs::path suite = dir.path / "suite dir";
  Session() {
    fs::create_directories(suite);
    const fs::path fake = suite / "curvidex-2006";
    korv::test::write_file(fake.string(),
                           "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (dir.path / "plot.txt").string() + "\"\n");
    fs::permissions(fake, fs::perms::owner_all);
  }
  int run(const std::string& script) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    const std::string line = "cd '" + dir.path.string() + "' && TRACEGEN_SEED=3 PRAVELIN='" + suite.string() + "' '" +
                             TRACEGEN_EXE "' --record script.txt log.txt > out.txt 2>&1";
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string read(const std::string& n) const { return korv::test::read_file((dir.path / n).string()); }
};

TEST(TracegenSession, TemplateCalculationPlotAndResults) {
  Session s;
  ASSERT_EQ(s.run("menu 40002\nanswer cancel\nmenu 40014\nfile " + (s.dir.path / "SrTiO3_Template.klf").string() +
                  "\nmenu 40009\nmenu 40013\nclose @2\nmenu 40008\n"),
            0)
      << s.read("out.txt");
  const std::string log = s.read("log.txt");
  // a cancelled Open leaves the program running
  EXPECT_NE(log.find("<< menu 40014"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1013 = \"P m -3 m\""), std::string::npos) << log;
  EXPECT_NE(log.find("Tracegen Text Editor"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nbox "), std::string::npos) << log;
  const std::string pattern = s.read("SrTiO3_Template_tracegen.dat");
  EXPECT_EQ(pattern.substr(0, 50), "!Powder diffraction pattern calculation for SrTiO3");
  EXPECT_NE(s.read("SrTiO3_Template.powder").find(" => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"),
            std::string::npos);
  for (int i = 0; i < 100 && !fs::exists(s.dir.path / "plot.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.read("plot.txt"), "SrTiO3_Template_tracegen.dat|");
}

TEST(TracegenSession, FormWithoutAtomsIsRefused) {
  Session s;
  ASSERT_EQ(s.run("menu 40004\nset 1013 P 1\nmenu 40009\nanswer ok\nmenu 40008\n"), 0) << s.read("out.txt");
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("Problems reading cell parameters!"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(s.dir.path / "plot.txt"));
}

}  // namespace tracegen_session_test
