// The further-parameters dialog on the LaMnO3 job's phase 1 made a
// rigid-body phase: rows follow the count, a refused OK has stored the count
// and every row that reads, names the control file cannot read back are
// refused.
#include <gtest/gtest.h>

#include <string>

#include "korv_text.h"
#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_further_test {

using test::count_of;
using test::Editor_Scratch;

std::string further_run(Editor_Scratch& s, const std::string& script, int furth,
                        refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Install_Refinement_Page_Dialogs();
  Job_Dialogs.Output = [furth, before] {
    refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    ph.Jbt = 4;
    ph.Furth = furth;
    ph.Pcr.TLS_Names.assign(static_cast<size_t>(furth), korv::fixed_text("T", 14));
    for (int i = 1; i <= furth; ++i) {
      ph.Pcr.TLS_Names[static_cast<size_t>(i - 1)] = korv::fixed_text("T" + std::to_string(i), 14);
      refine::Job.Patterns(1).Phase(1).Params.Values(refine::Base_Phase_Param_Count + i) = 0.125f * static_cast<float>(i);
    }
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxFurther, RowsFollowTheCountAndARefusedOkKeepsWhatReads) {
  {  // OK untouched
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = further_run(s, "button 1030\nbutton 1396\nbutton 1\nbutton 1\n", 2, &before);
    EXPECT_NE(log.find("caption=\"Futher Parameters: Phase  1   Pattern 1 \""), std::string::npos) << log;
    EXPECT_NE(log.find("row 2 \"Parameter #2\" \"T2\" \"0.2500\" \"0\""), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // two rows added, the second left empty: refused, and Cancel then
     // keeps the new count and the first row
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = further_run(
        s, "button 1030\nbutton 1396\nset 1274 2\ncell 1350 1 1 Tx\ncell 1350 2 1 0.5\nbutton 1\nanswer ok\nbutton 2\nbutton 1\n",
        0, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    EXPECT_EQ(ph.Furth, 2);
    ASSERT_EQ(ph.Pcr.TLS_Names.size(), 2u);
    EXPECT_EQ(std::string(korv::trimmed(ph.Pcr.TLS_Names.at(0))), "Tx");
    const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(1).Params;
    EXPECT_EQ(pp.Values(refine::Base_Phase_Param_Count + 1), 0.5f);
    EXPECT_EQ(pp.Values(refine::Base_Phase_Param_Count + 2), 0.0f);
  }
  {  // filled, refined, a long name refused first
    Editor_Scratch s;
    const std::string log = further_run(s,
                                        "button 1030\nbutton 1396\nset 1274 2\ncell 1350 1 1 Tx\ncell 1350 2 1 0.5\n"
                                        "cellcheck 1350 3 1 1\ncell 1350 1 2 RotationAboutZ\ncell 1350 2 2 -1.25\n"
                                        "button 1\nanswer ok\ncell 1350 1 2 Rz\nbutton 1\nbutton 1\n",
                                        0);
    EXPECT_EQ(count_of(log, "is longer than 9 characters"), 1) << log;
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    ASSERT_EQ(ph.Furth, 2);
    EXPECT_EQ(std::string(korv::trimmed(ph.Pcr.TLS_Names.at(1))), "Rz");
    const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(1).Params;
    EXPECT_EQ(pp.Values(refine::Base_Phase_Param_Count + 1), 0.5f);
    EXPECT_EQ(pp.Codes(refine::Base_Phase_Param_Count + 1), 1.0f);
    EXPECT_EQ(pp.Values(refine::Base_Phase_Param_Count + 2), -1.25f);
    EXPECT_EQ(pp.Codes(refine::Base_Phase_Param_Count + 2), 0.0f);
  }
}

}  // namespace quillbox_further_test
}  // namespace quillbox
