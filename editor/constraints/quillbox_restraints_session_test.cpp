// The program itself on the recording backend: the LaMnO3 job, Refinement,
// phase 1's profile dialog (a shape value changed) and its size and strain
// dialog, then Box/Restraints (a distance restraint added), Save, Exit; the
// saved file holds both changes and reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "korv_test_shell.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_restraints_session_test {

using test::count_of;
using test::Editor_Scratch;

TEST(QuillboxRestraintsSession, ProfileAndRestraintsEditedInTheProgramAreSaved) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("script.txt",
          "button 1030\nbutton 1271\ncell 1380 5 1 0.0125\nbutton 1\nbutton 1346\nbutton 1\nbutton 1\n"
          "button 1006\ntab 1508 3\nset 1256 1\ncell 1320 1 1 La1\ncell 1320 2 1 O4\n"
          "cell 1320 3 1 \"(-y,-x,-z)\"\ncellcheck 1320 4 1 1\ncell 1320 5 1 \"0 0.5 0\"\ncell 1320 6 1 2.45\n"
          "cell 1320 7 1 0.02\nbutton 1\nmenu 40008\nmenu 40012\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt log.txt lamno3.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("caption=\"Profile Parameters: Phase  1   Pattern 1 \""), std::string::npos) << log;
  EXPECT_NE(log.find("caption=\"Size / Strain Information: Phase  1   Pattern 1 \""), std::string::npos) << log;
  EXPECT_NE(log.find("id=139 caption=\"Restraints Information\""), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "not part of this build"), 0) << log;
  EXPECT_EQ(count_of(log, "title=\"Error Message\"") + count_of(log, "title=\"Information Message\""), 0) << log;
  const std::string saved = s.read("lamno3.pcr");
  EXPECT_NE(saved.find("! Soft distance constraints:\nLa1    O4     -14    0.00000    0.50000    0.00000    2.45000    0.02000"),
            std::string::npos)
      << saved;
  // the profile 7 line U V W X Y GauSiz LorSiz: LorSiz (SZ) is 0.0125 now
  EXPECT_NE(saved.find("   0.012500    0"), std::string::npos) << saved;
  // read again and closed: nothing is refused, the restraint is there
  s.write("script.txt", "button 1006\nbutton 1\nmenu 40012\n");
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string again = s.read("log.txt");
  EXPECT_NE(again.find("\"La1\" \"O4\" \"(-y,-x,-z)\" \"1\""), std::string::npos) << again;
  EXPECT_EQ(s.read("lamno3.pcr"), saved);
}

}  // namespace quillbox_restraints_session_test
}  // namespace quillbox
