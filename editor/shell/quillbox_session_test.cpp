// The program itself on the recording backend, on the bundled LaMnO3 job:
// started with and without a file, then New, Open, Save As, Close and Exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_os.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_session_test {

using test::count_of;
using test::Editor_Scratch;
namespace fs = std::filesystem;

int session_test_run(const Editor_Scratch& s, const std::string& script, const std::string& args) {
  s.write("script.txt", script);
  const std::string line = std::string("'") + QUILLBOX_EXE + "' --record script.txt log.txt " + args;
  return std::system(line.c_str());
}

TEST(QuillboxSession, TheProgramOpensSavesAsClosesAndExits) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string good = s.read("lamno3.pcr");
  // Start with the file; Save As a copy; Close; New; Open the copy; Exit.
  ASSERT_EQ(session_test_run(s,
                             "menu 40009\nfile copy.pcr\nmenu 40041\nmenu 40006\nmenu 40007\nfile copy.pcr\n"
                             "menu 40012\n",
                             "lamno3.pcr"),
            0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("open main 0 \"Editor of PCR Files\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 0 part 1 \"lamno3\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 2 \"Profiles:  1\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 3 \"Phases:  2\""), std::string::npos);
  EXPECT_NE(log.find("status 0 part 1 \"" + (s.dir / "copy").string() + "\""), std::string::npos) << log;
  EXPECT_EQ(s.read("copy.pcr"), good);  // the unedited job, byte for byte
  EXPECT_EQ(s.read("lamno3.pcr"), good);
  EXPECT_EQ(count_of(log, "box "), 0) << log;
  // Exit wrote the settings, with the folder the dialogs left.
  const std::string settings = s.read("home/.pvs/quillbox.set");
  EXPECT_NE(settings.find("  LastDirectory = " + s.dir.string() + "\n"), std::string::npos) << settings;
  // Started without a file: no job; a missing file named: a box, no job.
  ASSERT_EQ(session_test_run(s, "expect-refused\nmenu 40008\nclose\n", ""), 0);
  const std::string empty = s.read("log.txt");
  EXPECT_NE(empty.find("status 0 part 1 \" \""), std::string::npos);
  EXPECT_NE(empty.find("menu-item 0 40008 \"&Save\\tCtrl+S\" disabled"), std::string::npos) << empty;
  ASSERT_EQ(session_test_run(s, "answer ok\nclose\n", "nosuch"), 0);
  const std::string missing = s.read("log.txt");
  EXPECT_NE(missing.find("The required input file wasn't found: nosuch.pcr"), std::string::npos) << missing;
}

}  // namespace quillbox_session_test
}  // namespace quillbox
