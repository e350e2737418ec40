// The conical atoms dialog on the LaMnO3 job's phase 1 made a conical
// magnetic phase (Jbt 5), reached by the refinement dialog's Atoms button:
// OK untouched keeps the model, the cone parameters are atom slots 6-10,
// the phase grows with phase 2's atoms intact, the buttons set the codes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_conical_atoms_test {

using test::count_of;
using test::Editor_Scratch;

std::string conical_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr,
                        const std::function<void()>& set = {}) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [before, set] {
    refine::Job.Phases(1).Jbt = 5;
    refine::Job.Atoms(2).Values(6) = 3.123456f;  // Mn2's moment
    refine::Job.Atoms(2).Codes(6) = 171.0f;
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\nbutton 1030\nbutton 1034\n" + script + "button 1\nclose\n", {"lamno3"});
}

TEST(QuillboxConicalAtoms, OkUntouchedAndCancelKeepTheModel) {
  for (const char* script : {"button 1\n", "cell 1440 1 2 1\nbutton 1343\nbutton 2\n"}) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = conical_run(s, script, &before);
    EXPECT_NE(log.find("caption=\"Atoms Information: Phase    1\""), std::string::npos) << log;
    // the count's label 1007 stands beside its spinner, which has no text of its own
    EXPECT_NE(log.find("  label 1007 in 1015 \"Number of Atoms:\"\n  integer 1356 in 1015 \"\" = \"4\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("row 2 \"Atom #  2\" \"3.12346\" \"1\""), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxConicalAtoms, ConeParametersAndAGrowingPhase) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  conical_run(s,
              "cell 1440 9 1 45\ncellcheck 1440 10 1 1\nset 1356 5\ncell 1360 1 5 Mn5\ncell 1360 2 5 MN\n"
              "cell 1360 3 5 0.5\ncell 1360 5 5 0.5\ncell 1360 7 5 0.5\ncell 1360 9 5 0.3\ncell 1360 11 5 1\n"
              "cell 1440 1 5 2\ncell 1440 3 5 0\ncell 1440 5 5 0\ncell 1440 7 5 0\ncell 1440 9 5 0\nbutton 1509\nbutton 1\n",
              &before);
  const refine::Job_Model_Type& j = refine::Job;
  ASSERT_EQ(j.Phases(1).Nat, 5);
  EXPECT_EQ(j.Atoms(1).Values(10), 45.0f);  // Cone (Theta)
  EXPECT_EQ(j.Atoms(1).Codes(10), 1.0f);
  EXPECT_EQ(j.Atoms(2).Values(6), 3.123456f);
  EXPECT_EQ(j.Atoms(5).Values(6), 2.0f);
  // Refine B_iso: every B refined, a shared one keeps its number; x of La1 as it was
  for (int i = 1; i <= 5; ++i) EXPECT_NE(j.Atoms(i).Codes(4), 0.0f) << i;
  EXPECT_EQ(j.Atoms(2).Codes(4), before.Atoms(2).Codes(4));
  EXPECT_EQ(j.Atoms(1).Codes(1), before.Atoms(1).Codes(1));
  // phase 2's atom moved behind the five
  EXPECT_TRUE(j.Atoms(6) == before.Atoms(5));
  EXPECT_EQ(Phase_Atom_Offset(2), 5);
}

TEST(QuillboxConicalAtoms, NoAtomsAndUndefinedCells) {
  {  // no atoms: both grids off
    Editor_Scratch s;
    const std::string log = conical_run(s, "button 2\n", nullptr, [] {
      std::string why;
      ASSERT_TRUE(Replace_Phase_Atoms(1, {}, {}, why)) << why;
    });
    EXPECT_EQ(count_of(log, "rows 500 disabled"), 2) << log;
  }
  {  // a new row left empty: refused, nothing stored
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = conical_run(s, "set 1356 5\nbutton 1\nanswer ok\nbutton 2\n", &before);
    EXPECT_EQ(count_of(log, "Some Cells are undefined"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

}  // namespace quillbox_conical_atoms_test
}  // namespace quillbox
