// The integrated-intensities dialog on the LaMnO3 job's phase 1 made an
// integrated-intensity contribution (Irf 4): reached by the phase page's
// profile button, OK untouched keeps the model, a refused OK keeps the
// stages before the refused one, Refine All leaves the cell alone.
#include <gtest/gtest.h>

#include <string>

#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_intensities_test {

using test::count_of;
using test::Editor_Scratch;

std::string intensities_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Install_Refinement_Page_Dialogs();
  Job_Dialogs.Output = [before] {
    refine::Pattern_Phase_Type& q = refine::Job.Patterns(1).Phase(1);
    q.Irf = 4;
    q.Params.Values(12) = 0.123456f;  // Sc6
    q.Params.Values(13) = 1.5e-4f;    // Ext1
    q.Params.Codes(13) = 41.0f;
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxIntensities, OkUntouchedCancelAndARefusedOkKeepTheModel) {
  for (const char* script : {"button 1030\nbutton 1271\nbutton 1\nbutton 2\n",
                             "button 1030\nbutton 1271\ncell 1359 1 1 2.5\ncell 1369 3 1 0.5\nbutton 2\nbutton 2\n",
                             "button 1030\nbutton 1271\ncell 1359 1 1 2.5\ncell 1267 1 1 \"\"\nbutton 1\nanswer ok\n"
                             "button 2\nbutton 2\n"}) {
    SCOPED_TRACE(script);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = intensities_run(s, script, &before);
    EXPECT_NE(log.find("caption=\"Integrate Intensities: Phase  1  Pattern 1 \""), std::string::npos) << log;
    EXPECT_NE(log.find("button 1271 \"Intensities\""), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
    const bool refused = std::string(script).find("1267") != std::string::npos;
    EXPECT_EQ(count_of(log, "Some fields are undefined"), refused ? 1 : 0) << log;
  }
}

TEST(QuillboxIntensities, OkStoresValuesAndCodesRefineAllLeavesTheCell) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log =
      intensities_run(s, "button 1030\nbutton 1271\ncell 1267 1 1 5.6\ncell 1369 3 1 0.25\nbutton 1342\nbutton 1\nbutton 1\n",
                      &before);
  const refine::Phase_Pattern_Params& a = refine::Job.Patterns(1).Phase(1).Params;
  const refine::Phase_Pattern_Params& b = before.Patterns(1).Phase(1).Params;
  const refine::Pattern_Phase_Type& q = refine::Job.Patterns(1).Phase(1);
  EXPECT_EQ(q.Cell_Par(1), 5.6f);
  EXPECT_EQ(q.Cell_Par(2), before.Patterns(1).Phase(1).Cell_Par(2));
  for (int slot = 6; slot <= 11; ++slot) {  // the cell has no codes here
    EXPECT_EQ(a.Codes(slot), b.Codes(slot)) << slot;
    EXPECT_EQ(a.Values(slot), b.Values(slot)) << slot;
  }
  EXPECT_EQ(a.Values(14), 0.25f);  // Ext2
  EXPECT_EQ(a.Values(12), 0.123456f);  // untouched: exact
  // Refine All: a fixed value refined on its own (1.0), a refined one keeps its code
  for (int slot : {1, 2, 3, 4, 5, 12, 14, 15, 16, 17, 18, 19})
    EXPECT_EQ(a.Codes(slot), b.Codes(slot) != 0.0f ? b.Codes(slot) : 1.0f) << slot;
  EXPECT_EQ(a.Codes(13), 41.0f);
}

// OK goes by stages, cell, scales, extinction: a blank extinction cell keeps
// the dialog open with the box, the cell and the scales typed already stored
// (a later Cancel keeps them), and so is every other extinction cell.
TEST(QuillboxIntensities, ARefusedOkKeepsTheStagesBeforeTheBlankCell) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = intensities_run(
      s,
      "button 1030\nbutton 1271\ncell 1267 1 1 5.6\ncell 1359 1 1 2.5\ncell 1369 3 1 0.25\ncell 1369 1 1 \"\"\n"
      "button 1\nanswer ok\nbutton 2\nbutton 2\n",
      &before);
  EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
  const refine::Pattern_Phase_Type& q = refine::Job.Patterns(1).Phase(1);
  const refine::Phase_Pattern_Params& b = before.Patterns(1).Phase(1).Params;
  EXPECT_EQ(q.Cell_Par(1), 5.6f);
  EXPECT_EQ(q.Params.Values(1), 2.5f);                // Sc1
  EXPECT_EQ(q.Params.Values(12), 0.123456f);          // Sc6 as it was
  EXPECT_EQ(q.Params.Values(13), b.Values(13));       // Ext1: blank, as it was
  EXPECT_EQ(q.Params.Values(14), 0.25f);              // Ext2 typed: stored
}

}  // namespace quillbox_intensities_test
}  // namespace quillbox
