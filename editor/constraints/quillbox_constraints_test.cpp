// Constraint relations built from a small job and the LaMnO3 job, and the
// constraints dialog's buttons through the program on the recording backend:
// edits kept only by OK, factors the codeword cannot hold refused, a value
// not added twice.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "korv_text.h"
#include "quillbox_constraints.h"
#include "quillbox_refinement_test_job.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_constraints_test {

using test::count_of;
using test::Editor_Scratch;

TEST(QuillboxConstraints, RelationsAreHeadedByTheParametersNameWithTheirFactors) {
  test::make_small_job();
  refine::Job.Atoms(1).Codes(1) = 31.0f;   // X_A1_ph1, the first value carrying 3
  refine::Job.Atoms(2).Codes(1) = -30.5f;  // X_A2_ph1
  refine::Job.Atoms(3).Codes(2) = 21.0f;   // alone: no relation
  std::vector<Constraint_Relation_Type> xl = Build_Relation_List("xl", refine::Job);
  ASSERT_EQ(xl.size(), 1u);
  EXPECT_EQ(xl[0].Number, 3);
  EXPECT_EQ(xl[0].Text, std::string("X_A1_ph1") + std::string(21, ' ') + "Factor:      1.0000");
  EXPECT_EQ(xl[0].Text.find("Factor:"), 29u);  // column 30
  ASSERT_EQ(xl[0].Member_Texts.size(), 1u);
  EXPECT_EQ(xl[0].Member_Texts[0].find("Factor:"), 27u);
  EXPECT_EQ(Relation_Name(xl[0].Member_Texts[0]), "X_A2_ph1");
  EXPECT_NE(xl[0].Member_Texts[0].find("-0.5000"), std::string::npos);
  EXPECT_TRUE(Build_Relation_List("glb", refine::Job).empty());
  // a pattern value with number 3: the relation is listed under that kind too,
  // still headed by the parameter's name, the pattern value first
  refine::Job.Patterns(1).Pattern_Codes(1) = 32.0f;
  const std::vector<Constraint_Relation_Type> glb = Build_Relation_List("glb", refine::Job);
  ASSERT_EQ(glb.size(), 1u);
  EXPECT_EQ(Relation_Name(glb[0].Text), "X_A1_ph1");
  ASSERT_EQ(glb[0].Member_Texts.size(), 2u);
  EXPECT_EQ(Relation_Name(glb[0].Member_Texts[0]), "Zero_pat1");
  EXPECT_NE(glb[0].Member_Texts[0].find("2.0000"), std::string::npos);
}

TEST(QuillboxConstraints, TreeNodesStayUniqueForLongRelations) {
  std::set<int> nodes;
  for (int r = 1; r <= 40; ++r) {
    nodes.insert(r);
    for (int k = 1; k <= 1500; ++k) nodes.insert(Member_Node(r, k));
  }
  EXPECT_EQ(nodes.size(), 40u * 1501u);
  // a relation of 120 members is listed whole
  test::make_small_job(1, 3, 2);
  ASSERT_TRUE(refine::Ensure_Atom_Slots(refine::Job, 130));
  refine::Job.Phases(1).Nat = 128;
  for (int i = 1; i <= 121; ++i) refine::Job.Atoms(i).Codes(4) = 51.0f;
  const std::vector<Constraint_Relation_Type> xl = Build_Relation_List("xl", refine::Job);
  ASSERT_EQ(xl.size(), 1u);
  EXPECT_EQ(xl[0].Member_Texts.size(), 120u);
  EXPECT_EQ(std::set<int>(xl[0].Member_Ids.begin(), xl[0].Member_Ids.end()).size(), 120u);
}

std::string constraints_run(Editor_Scratch& s, const std::string& script, refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Constraints_Dialog();
  Job_Dialogs.Output = [before] {
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxConstraints, TheDialogListsTheSharedScaleAndOnlyOkKeepsAnEdit) {
  {  // opening and OK untouched change nothing; the scale of phase 2 shares phase 1's
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = constraints_run(s, "button 1457\nbutton 1\n", &before);
    EXPECT_NE(log.find("\"Scale_ph1_pat1               Factor:      1.0000\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Scale_ph2_pat1             Factor:      1.0000\""), std::string::npos) << log;
    EXPECT_NE(log.find("Biso_Mn2_ph1"), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  // Add: the first name of the profile list (the scale of phase 1 is 191):
  // the chosen value gets 19 n + 0.5
  const std::string add = "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nset 1444 0.5\nbutton 1\n";
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = constraints_run(s, add + "button 2\n", &before);
    EXPECT_TRUE(refine::Job == before) << log;  // Cancel: nothing kept
  }
  {
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = constraints_run(s, add + "button 1\n", &before);
    // the first entry of the list is the scale itself: it is in the relation already
    EXPECT_EQ(count_of(log, "is in the relation already"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // another value: U of phase 1 (201) joins the scale's parameter 19 with 0.5
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        constraints_run(s, "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nselect 1046 2\nset 1444 0.5\nbutton 1\n"
                           "button 1\n",
                        &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    int changed = 0;
    for (int k = 1; k <= refine::N_Phase_Params; ++k) {
      const float a = refine::Job.Patterns(1).Phase(1).Params.Codes(k), b = before.Patterns(1).Phase(1).Params.Codes(k);
      if (a != b) {
        ++changed;
        EXPECT_FLOAT_EQ(a, 190.5f);
      }
    }
    EXPECT_EQ(changed, 1);
  }
  {  // factors that the codeword cannot hold are refused
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = constraints_run(
        s, "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nselect 1046 2\nset 1444 0\nbutton 1\nanswer ok\n"
           "set 1444 9.5\nbutton 1\nanswer ok\nbutton 2\nbutton 1\n",
        &before);
    EXPECT_EQ(count_of(log, "A factor must be non-zero"), 2) << log;
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxConstraints, DeleteAndModifyChangeTheValuesCodeword) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  // the relation of the profile tab: Scale_ph1 (head), Scale_ph2 (member 1)
  const std::string log = constraints_run(
      s, "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1453\nset 1444 -2\nbutton 1\ntree 1447 100001\nbutton 1455\n"
         "button 1\n",
      &before);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  int scale = 0;  // the slot of the scale: the codeword 191 in phase 1
  for (int k = 1; k <= refine::N_Phase_Params && !scale; ++k)
    if (before.Patterns(1).Phase(1).Params.Codes(k) == 191.0f) scale = k;
  ASSERT_GT(scale, 0);
  EXPECT_EQ(refine::Job.Patterns(1).Phase(1).Params.Codes(scale), -192.0f);  // factor -2, number kept
  EXPECT_EQ(refine::Job.Patterns(1).Phase(2).Params.Codes(scale), 1.0f);     // out of the relation
}

}  // namespace quillbox_constraints_test
}  // namespace quillbox
