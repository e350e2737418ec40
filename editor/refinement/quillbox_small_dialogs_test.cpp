// The micro-absorption and propagation-vector dialogs on the LaMnO3 jobs:
// OK untouched keeps the model (the -k job's Nvk of -2 too), undefined cells
// refuse the OK with what reads already stored, and what OK stores.
#include <gtest/gtest.h>

#include <string>

#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_small_dialogs_test {

using test::count_of;
using test::Editor_Scratch;

std::string small_run(Editor_Scratch& s, const std::string& job, const std::string& script,
                      const std::function<void()>& set = {}, refine::Job_Model_Type* before = nullptr) {
  s.copy(job + ".pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {job});
}

void xray_pattern() { refine::Job.Patterns(1).Job = 0; }

TEST(QuillboxSmallDialogs, MicroAbsorptionIsOnOnlyWithAWholeSet) {
  {  // off: the grid disabled; switched on without values: refused, nothing stored
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = small_run(s, "lamno3", "button 1030\nbutton 1126\ncheck 1344 1\nbutton 1\nanswer ok\nbutton 2\nbutton 1\n",
                                      xray_pattern, &before);
    const size_t head = log.find("caption=\"Micro-absorption parameters: Pattern1\"");
    ASSERT_NE(head, std::string::npos) << log;
    // dialog 132 is 330 x 89 units (two pixels a unit on this backend)
    const std::string line = log.substr(head, log.find('\n', head) - head);
    EXPECT_NE(line.find(" size 660x178"), std::string::npos) << line;
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // P0 typed and refined, Cp and Tau left empty: refused, and Cancel then
     // keeps P0 and its code, MORE still 0
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = small_run(s, "lamno3",
                                      "button 1030\nbutton 1126\ncheck 1344 1\ncell 1103 1 1 0.75\ncellcheck 1103 2 1 1\n"
                                      "button 1\nanswer ok\nbutton 2\nbutton 1\n",
                                      xray_pattern, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    EXPECT_EQ(a.MORE, 0);
    EXPECT_EQ(a.Pattern_Values(10), 0.75f);
    EXPECT_EQ(a.Pattern_Codes(10), 1.0f);
    EXPECT_EQ(a.Pattern_Values(11), before.Patterns(1).Pattern_Values(11));
  }
  {  // values typed and P0 refined: stored with MORE 1; then switched off, the values kept
    Editor_Scratch s;
    small_run(s, "lamno3",
              "button 1030\nbutton 1126\ncheck 1344 1\ncell 1103 1 1 0.25\ncell 1103 3 1 0.5\ncell 1103 5 1 1.5\n"
              "cellcheck 1103 2 1 1\nbutton 1\nbutton 1126\ncheck 1344 0\nbutton 1\nbutton 1\n",
              xray_pattern);
    const refine::Refine_Pattern_Type& a = refine::Job.Patterns(1);
    EXPECT_EQ(a.MORE, 0);
    EXPECT_EQ(a.Pattern_Values(10), 0.25f);
    EXPECT_EQ(a.Pattern_Codes(10), 1.0f);
    EXPECT_EQ(a.Pattern_Values(12), 1.5f);
    EXPECT_EQ(a.Pattern_Codes(11), 0.0f);
  }
  {  // neutrons (Job 1): the button is off
    Editor_Scratch s;
    const std::string log = small_run(s, "lamno3", "button 1030\nbutton 2\n");
    EXPECT_NE(log.find("button 1126 \"Micro-Absorption\" disabled"), std::string::npos) << log;
  }
}

TEST(QuillboxSmallDialogs, PropagationVectorsKeepTheirCountAndSign) {
  {  // the -k job: Nvk -2 in the file; two rows, the box set; OK untouched keeps it
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = small_run(s, "lamno3_minus_k", "button 1030\ntab 1093 2\nbutton 1273\nbutton 1\nbutton 1\nmenu 40008\n",
                                      {}, &before);
    EXPECT_NE(log.find("check-box 1348 \"-k is added to the list\" = 1"), std::string::npos) << log;
    // rows labelled with the number left-justified
    EXPECT_NE(log.find("row 2 \"Vec #2\" \"0.00000\" \"0\" \"0.50000\""), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(refine::Job.Phases(2).Nvk_Sign_Flag, "Y");
    // and the file keeps -2
    EXPECT_NE(s.read("lamno3_minus_k.pcr").find("967.360  -2   7   0"), std::string::npos);
  }
  {  // three vectors asked for, the third left empty: refused; then 0 vectors,
     // the flag still taken from the (now disabled) box, which stays set
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = small_run(s, "lamno3_minus_k",
                                      "button 1030\ntab 1093 2\nbutton 1273\nset 1347 3\nbutton 1\nanswer ok\n"
                                      "set 1347 0\nbutton 1\nbutton 1\nmenu 40008\n",
                                      {}, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    EXPECT_NE(log.find("row 3 \"Vec #3\""), std::string::npos) << log;
    EXPECT_EQ(refine::Job.Phases(2).Nvk, 0);
    EXPECT_EQ(refine::Job.Phases(2).Nvk_Sign_Flag, "Y");
    // no vector written: the count reads 0 again
    const std::string pcr = s.read("lamno3_minus_k.pcr");
    EXPECT_EQ(count_of(pcr, "967.360   0   7   0"), 2) << pcr;  // both phases' lines
    EXPECT_EQ(count_of(pcr, "967.360  -"), 0) << pcr;
  }
  {  // three vectors asked for, the first's Y typed, the third left empty:
     // refused, and Cancel then keeps the count, the flag and the Y
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = small_run(s, "lamno3_minus_k",
                                      "button 1030\ntab 1093 2\nbutton 1273\nset 1347 3\ncell 1349 3 1 0.125\n"
                                      "button 1\nanswer ok\nbutton 2\nbutton 1\n",
                                      {}, &before);
    EXPECT_EQ(count_of(log, "Some fields are undefined"), 1) << log;
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(2);
    EXPECT_EQ(ph.Nvk, before.Phases(2).Minus_K ? 6 : 3);
    EXPECT_EQ(ph.Nvk_Sign_Flag, "Y");
    EXPECT_EQ(ph.Kvec_Values(1, 2), 0.125f);
  }
  {  // the box cleared with 0 vectors: "N"
    Editor_Scratch s;
    small_run(s, "lamno3_minus_k", "button 1030\ntab 1093 2\nbutton 1273\ncheck 1348 0\nset 1347 0\nbutton 1\nbutton 1\n");
    EXPECT_EQ(refine::Job.Phases(2).Nvk, 0);
    EXPECT_EQ(refine::Job.Phases(2).Nvk_Sign_Flag, "N");
  }
  {  // a component typed and refined; the box cleared
    Editor_Scratch s;
    small_run(s, "lamno3_minus_k",
              "button 1030\ntab 1093 2\nbutton 1273\ncell 1349 5 1 0.25\ncellcheck 1349 6 1 1\ncheck 1348 0\nbutton 1\n"
              "button 1\n");
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(2);
    EXPECT_EQ(ph.Nvk, 2);
    EXPECT_EQ(ph.Nvk_Sign_Flag, "N");
    EXPECT_EQ(ph.Kvec_Values(1, 3), 0.25f);
    EXPECT_EQ(ph.Kvec_Codes(1, 3), 1.0f);
    EXPECT_EQ(ph.Kvec_Values(1, 1), 0.5f);
  }
}

}  // namespace quillbox_small_dialogs_test
}  // namespace quillbox
