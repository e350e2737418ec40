// The built program on the recording backend: Profiles > Show and Playing,
// Tools > Spectral Lines > Enable opening the wavelengths for a profile
// file without K-beta, and Settings; Summation, a region inserted and deleted, Sorting and Delete, the last one
// emptying the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"

namespace curvidex_views_session_test {

namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CurvidexViewsSession, ShowPlayAndSpectralLines) {
  const fs::path dir = korv::test::scratch_directory("curvidex_views_session");
  const fs::path home = dir / "home", work = dir / "work";
  fs::create_directories(home);
  fs::create_directories(work);
  fs::copy_file(std::string(CURVIDEX_PRF_DATA) + "/lamno3.prf", work / "lamno3.prf");
  const std::string script =
      "answer ok\n"
      "menu 40102\nmenu 40102\n"  // three profiles
      "menu 40023\ncellcheck 1033 3 2 0\nbutton 1\nbutton 1043\nbutton 2\n"
      "menu 40158\nbutton 1354\nbutton 1348\ntimer 1\nbutton 1349\nbutton 1351\n"
      "menu 40100\nbutton 1332\nbutton 1\n"  // the two copies summed
      "menu 40220\nselect 1712 4\nbutton 1\n"  // no K-beta yet: the dialog opens; Cu
      "menu 40222\nbutton 2\n"
      "menu 40218\n"
      "menu 40151\nset 1225 30\nset 1224 32\nbutton 1332\nbutton 1\n"  // a region for every profile
      "menu 40034\ntree 1319 2001\nbutton 1322\nanswer ok\nbutton 1\n"  // the second profile's goes
      "menu 40025\nselect 1020 4\ncell 1290 4 1 4\nbutton 1320\nbutton 1\n"  // the first profile last
      "menu 40037\ncellcheck 1220 2 3 1\nbutton 1\nanswer yes\n"  // it goes
      "menu 40037\nbutton 1409\nbutton 1\nanswer yes\n"  // all go
      "menu 40005\n";
  korv::test::write_file((dir / "script.txt").string(), script);
  const std::string line = "cd '" + work.string() + "' && HOME='" + home.string() + "' '" +
                           std::string(CURVIDEX_PROGRAM) + "' --record '" + (dir / "script.txt").string() + "' '" +
                           (dir / "log.txt").string() + "' lamno3.prf > '" + (dir / "out.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << korv::test::read_file((dir / "out.txt").string());
  const std::string log = korv::test::read_file((dir / "log.txt").string());
  EXPECT_EQ(count_of(log, "not yet implemented"), 0u) << log;
  EXPECT_NE(log.find("File PRF loaded : lamno3.prf "), std::string::npos) << log;
  EXPECT_NE(log.find("caption=\"Playing control\""), std::string::npos) << log;
  // Enable opened the wavelengths once, Settings once more; the second
  // time on Cu, chosen the first time.
  EXPECT_EQ(count_of(log, "caption=\"Wavelengths for Spectral Lines\""), 2u) << log;
  EXPECT_NE(log.rfind("1.39220"), std::string::npos);
  EXPECT_EQ(count_of(log, "ERROR"), 0u) << log;
  // Sorted, the profile file's profile was third and the only one deleted
  // first: the warning names it alone; then the copies and their sum go.
  EXPECT_NE(log.find("will be delete:\\n\\nlamno3.prf\\n\\nAre"), std::string::npos) << log;
  EXPECT_NE(log.find("will be delete:\\n\\n<copy>\\n<copy>\\n<summation>\\n\\nAre"), std::string::npos) << log;
  EXPECT_NE(log.rfind("part 5 \"none\""), std::string::npos);
  // The region tree: the new range third in each profile's list (the file
  // has two); the second profile's first deleted, the new one moves up.
  EXPECT_NE(log.find("node 4003 in 4000 \"( 3)     30.0000 /     32.0000\""), std::string::npos) << log;
  EXPECT_NE(log.find("add 2002 in 2000 \"( 2)     30.0000 /     32.0000\""), std::string::npos) << log;
  EXPECT_NE(log.find("No   1 of profile: <copy> ?"), std::string::npos) << log;
}

}  // namespace curvidex_views_session_test
