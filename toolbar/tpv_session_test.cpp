// The built program, started from the suite directory's link, on a copy of
// the bundled LaMnO3 job: Programs > Pravelin runs a stand-in refinement
// program from PATH (a real process that records its arguments and
// directory and writes the job's viewer file), then the viewer follows it;
// a refinement that ends with status 1 gives a box and no follow-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tpv_files.h"
#include "tpv_test_session.h"

namespace tpv {
namespace tpv_session_test {

using test::Toolbar_Scratch;

void session_test_script(const std::filesystem::path& p, const std::string& text) {
  korv::test::write_file(p.string(), text);
  ::chmod(p.string().c_str(), 0755);
}

std::string session_test_wait_for(const std::filesystem::path& p) {
  for (int i = 0; i < 100 && !std::filesystem::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return std::filesystem::exists(p) ? korv::test::read_file(p.string()) : std::string();
}

int session_test_run(const Toolbar_Scratch& s, const std::string& script) {
  korv::test::write_file((s.dir / "script.txt").string(), script);
  const std::string exe = std::string(KORV_SUITE_DIR) + "/tpv";
  const std::string line = "PRAVELIN='" + std::string(KORV_SUITE_DIR) + "' '" + exe + "' --record '" +
                           (s.dir / "script.txt").string() + "' '" + (s.dir / "log.txt").string() + "' '" +
                           (s.work / "lamno3.pcr").string() + "' > '" + (s.dir / "stdout.txt").string() + "'";
  return std::system(line.c_str());
}

TEST(ToolbarSession, TheProgramRunsTheRefinementAndItsFollowUp) {
  Toolbar_Scratch s;
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
    std::filesystem::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/lamno3/" + f, s.work / f);
  const std::filesystem::path ran = s.dir / "wpv2k.txt", viewed = s.dir / "lattiview.txt";
  session_test_script(s.bin / "wpv2k", "#!/bin/sh\necho \"$PWD|$*\" > '" + ran.string() +
                                           "'\necho view > lamno3.lvs\nexit ${WPV2K_STATUS:-0}\n");
  session_test_script(s.bin / "lattiview", "#!/bin/sh\necho \"$PWD|$*\" > '" + viewed.string() + "'\n");
  s.settings("r_lvs\n");
  ASSERT_EQ(session_test_run(s, "menu 40104\nfile " + (s.work / "LaMnO3_50k.gsas").string() + "\nmenu 40009\n"), 0);
  EXPECT_EQ(session_test_wait_for(ran), s.work.string() + "|lamno3 LaMnO3_50k.gsas\n");
  EXPECT_EQ(session_test_wait_for(viewed), s.work.string() + "|lamno3.lvs\n");
  const std::string log = s.read((s.dir / "log.txt").string());
  EXPECT_NE(log.find("status 0 part 4 \"lamno3\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 2 \"" + Short_Directory_Text(s.work.string() + "/") + "\""), std::string::npos)
      << log;
  EXPECT_EQ(test::count_of(log, "\nbox "), 0) << log;
  // Exit wrote the settings, with the working directory.
  EXPECT_NE(s.settings_text().find("  LastDirectory = " + s.work.string() + "\n"), std::string::npos);

  // A failed refinement: a box, and the viewer does not follow.
  std::filesystem::remove(ran);
  std::filesystem::remove(viewed);
  korv::os::set_environment("WPV2K_STATUS", "1");
  ASSERT_EQ(session_test_run(s, "menu 40104\nfile " + (s.work / "LaMnO3_50k.gsas").string() + "\nanswer ok\nmenu 40009\n"),
            0);
  korv::os::unset_environment("WPV2K_STATUS");
  EXPECT_FALSE(session_test_wait_for(ran).empty());
  const std::string failed = s.read((s.dir / "log.txt").string());
  EXPECT_NE(failed.find("The refinement program wpv2k ended with status 1."), std::string::npos) << failed;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(viewed));
}

TEST(ToolbarSession, TheBuildLinksItsDeliverablesIntoTheSuiteDirectory) {
  for (const char* p : {"tpv", "wpv2k", "pv2k", "fourier", "layerfault", "quillbox"}) {
    const std::filesystem::path link = std::filesystem::path(KORV_SUITE_DIR) / p;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(KORV_SUITE_DIR) / "tpv"));
}

}  // namespace tpv_session_test
}  // namespace tpv
