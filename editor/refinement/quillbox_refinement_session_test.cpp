// The program itself on the recording backend: the LaMnO3 job, Refinement,
// the atoms of phase 2, the moment's code cleared, OK, OK, Constraints, OK,
// Save, Exit; the saved file holds the moment fixed and every other code as
// it was, but for the renumbering of the job's automatic codes that the
// constraints dialog runs when it opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "korv_test_shell.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_refinement_session_test {

using test::count_of;
using test::Editor_Scratch;

TEST(QuillboxRefinementSession, TheMomentCodeClearedInTheProgramIsSaved) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string original = s.read("lamno3.pcr");
  s.write("script.txt",
          "button 1030\ntab 1093 2\nbutton 1034\ncellcheck 1358 2 1 0\nbutton 1\nbutton 1\nbutton 1457\nbutton 1\n"
          "menu 40008\nmenu 40012\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt log.txt lamno3.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("log.txt");
  EXPECT_NE(log.find("dialog 3 id=178 caption=\"Atoms Information: Phase 2\""), std::string::npos) << log;
  EXPECT_NE(log.find("grid 3 1358 cell 2 1 = \"0\""), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  // the constraints dialog lists the scale shared by the two phases
  EXPECT_NE(log.find("\"Scale_ph1_pat1               Factor:      1.0000\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"Scale_ph2_pat1             Factor:      1.0000\""), std::string::npos) << log;
  const std::string saved = s.read("lamno3.pcr");
  // the Mn moment's code line: Rx's code 271 is now 0; Biso keeps 111
  const std::string before_codes = "      0.00    0.00    0.00  111.00     0.00  271.00    0.00    0.00";
  const std::string after_codes = "      0.00    0.00    0.00  111.00     0.00    0.00    0.00    0.00";
  EXPECT_NE(original.find(before_codes), std::string::npos);
  EXPECT_EQ(saved.find(before_codes), std::string::npos);
  EXPECT_NE(saved.find(after_codes), std::string::npos) << saved;
  // every other code of the job is written as before: the codes 11 .. 381
  // of the original are all in the saved file
  for (const char* code : {"11.0", "81.00", "91.00", "101.00", "111.00", "121.00", "131.00", "141.00", "151.00",
                           "161.00", "171.00", "181.00", "191.00", "201.00", "241.00", "281.00", "381.00"})
    EXPECT_NE(saved.find(code), std::string::npos) << code;
  // the job numbers its codes itself (Aut 1): with 27 free, the codes the
  // constraints dialog runs at opening give the last parameter, 39, the
  // number 27, and the job refines 38
  const std::string last_before = "      341.00      351.00      361.00      371.00      381.00      391.00";
  const std::string last_after = "      341.00      351.00      361.00      371.00      381.00      271.00";
  EXPECT_NE(original.find(last_before), std::string::npos);
  EXPECT_NE(saved.find(last_after), std::string::npos) << saved;
  EXPECT_EQ(count_of(saved, "391.00"), 0);
  EXPECT_EQ(count_of(saved, "271.00"), 1);
  EXPECT_NE(original.find("      39    !Number of refined parameters"), std::string::npos);
  EXPECT_NE(saved.find("      38    !Number of refined parameters"), std::string::npos) << saved;
  // opened again and closed with OK untouched, then saved: the same file
  s.write("script.txt", "button 1030\nbutton 1034\nbutton 1\nbutton 1\nmenu 40008\nmenu 40012\n");
  ASSERT_EQ(std::system(line.c_str()), 0);
  EXPECT_EQ(s.read("lamno3.pcr"), saved);
}

}  // namespace quillbox_refinement_session_test
}  // namespace quillbox
