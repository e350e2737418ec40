// The built quillbox on the recording backend: the patterns and phases
// dialogs are installed (no "not part of this build" box), and what they
// change reaches the control file written by Save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "korv_text.h"
#include "korv_test_shell.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"

namespace quillbox {
namespace quillbox_dialogs_session_test {

using test::count_of;
using test::Editor_Scratch;

TEST(QuillboxDialogsSession, TheProgramAddsAPatternAndRenamesAPhase) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("script.txt",
          "button 1004\nbutton 1138\nset 1132 0.5\nbutton 1\n"
          "button 1005\nset 1239 LaMnO3 renamed\nbutton 1\n"
          "menu 40008\nclose\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt session.log lamno3.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("session.log");
  EXPECT_EQ(count_of(log, "is not part of this build"), 0) << log;
  EXPECT_NE(log.find("Pattern: 2/2"), std::string::npos) << log;
  const std::string pcr = s.read("lamno3.pcr");
  EXPECT_NE(pcr.find("\nNPATT      2 "), std::string::npos) << pcr.substr(0, 2000);
  EXPECT_NE(pcr.find("\nW_PAT   1.000 0.500\n"), std::string::npos);
  // the title first, as the job holds it: the patterns dialog does not touch
  // it, and the NPATT line makes the multi-pattern layout
  EXPECT_EQ(pcr.rfind("COMM LaMnO3 at 50 K", 0), 0u);
  EXPECT_NE(pcr.find("LaMnO3 renamed"), std::string::npos);
  EXPECT_EQ(count_of(pcr, "COMM "), 1);
  // read back: two patterns, the weights and the name as written (the
  // reader of a multi-pattern file wants the data files it names to exist:
  // the first pattern's, named by the job's "Files =>" line, the new one's
  // blank name ".int")
  EXPECT_NE(pcr.find("\nLaMnO3_50k.gsas\n"), std::string::npos);
  s.write("LaMnO3_50k.gsas", "");
  s.write(".int", "");
  refine::Job = refine::Job_Model_Type{};
  s.run("close\n", {"lamno3"});
  EXPECT_EQ(refine::Run_Dimensions.NPATT, 2);
  EXPECT_FALSE(refine::Job.Options.Single_Layout);
  // the reader scales the weights to a sum of 1: 1.0 and 0.5 give 2/3 and 1/3
  EXPECT_FLOAT_EQ(refine::Job.Patterns(1).W_PAT, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(refine::Job.Patterns(2).W_PAT, 1.0f / 3.0f);
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Phases(1).Phase_Name)), "LaMnO3 renamed");
}

TEST(QuillboxDialogsSession, EveryDialogOfAPatternAndAPhaseOpens) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  s.write("script.txt",
          "button 1004\nbutton 1022\nbutton 2\nbutton 1039\nbutton 2\nbutton 1133\nbutton 2\nbutton 1134\nbutton 2\n"
          "button 1129\nbutton 2\nbutton 2\n"
          "button 1005\nbutton 1283\nbutton 2\nbutton 1232\nbutton 2\nbutton 2\nclose\n");
  const std::string line = korv::test::shell_quoted(QUILLBOX_EXE) + " --record script.txt session.log lamno3.pcr";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string log = s.read("session.log");
  for (int id : {107, 300, 302, 118, 119, 122, 101, 168, 148})
    EXPECT_NE(log.find(" id=" + std::to_string(id) + " "), std::string::npos) << id << "\n" << log;
  EXPECT_EQ(count_of(log, "is not part of this build"), 0) << log;
  EXPECT_EQ(s.read("lamno3.pcr"), test::file_text(test::testdata("lamno3.pcr")));  // nothing written
}

}  // namespace quillbox_dialogs_session_test
}  // namespace quillbox
