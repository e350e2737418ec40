// Constraint relations built from a small job and the LaMnO3 job, and the
// constraints dialog's buttons through the program on the recording backend:
// edits in the job at once (Cancel keeps them), factors the codeword cannot
// hold refused, the texts the buttons make, the page's limit of relations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "korv_text.h"
#include "quillbox_constraints.h"
#include "quillbox_refinement_test_job.h"
#include "quillbox_test_session.h"
#include "refine_param_names.h"
#include "refine_run_arrays.h"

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

// Under another kind's tab a relation keeps the parameter's name but shows
// the factor of that tab's first value; a vector relation with more further
// values than a relation holds is left out of its tab, the atoms' tab still
// lists it.
TEST(QuillboxConstraints, AHeadTakesTheFactorOfItsTabsFirstValue) {
  test::make_small_job();
  refine::Job.Atoms(1).Codes(1) = 31.0f;             // X_A1_ph1 names parameter 3
  refine::Job.Patterns(1).Pattern_Codes(1) = 30.5f;  // Zero_pat1, factor 0.5
  const std::vector<Constraint_Relation_Type> glb = Build_Relation_List("glb", refine::Job);
  ASSERT_EQ(glb.size(), 1u);
  EXPECT_EQ(glb[0].Text, std::string("X_A1_ph1") + std::string(21, ' ') + "Factor:      0.5000");
  ASSERT_EQ(glb[0].Member_Texts.size(), 1u);
  EXPECT_EQ(Relation_Name(glb[0].Member_Texts[0]), "Zero_pat1");
  const std::vector<Constraint_Relation_Type> xl = Build_Relation_List("xl", refine::Job);
  ASSERT_EQ(xl.size(), 1u);
  EXPECT_EQ(xl[0].Text, std::string("X_A1_ph1") + std::string(21, ' ') + "Factor:      1.0000");

  for (const int atoms : {Max_Relation_Members, Max_Relation_Members + 1}) {
    SCOPED_TRACE(atoms);
    test::make_small_job(1, 3, 2);
    refine::Job.Limits.Max_Atoms = std::max(refine::Job.Limits.Max_Atoms, atoms + 10);
    ASSERT_TRUE(refine::Ensure_Atom_Slots(refine::Job, atoms + 10));
    refine::Job.Phases(1).Nat = atoms;
    refine::Job.Phases(2).Nat = 0;
    refine::Job.Phases(1).Nvk = 1;
    refine::Job.Phases(1).Kvec_Codes(1, 1) = 71.0f;  // the vector's first component
    for (int i = 1; i <= atoms; ++i) refine::Job.Atoms(i).Codes(4) = 71.0f;
    // the component and the atoms: atoms further values of the first atom's parameter
    EXPECT_EQ(Build_Relation_List("nvk", refine::Job).size(), atoms <= Max_Relation_Members ? 1u : 0u);
    EXPECT_EQ(Build_Relation_List("xl", refine::Job).size(), 1u);
  }
}

// A magnetic-domain population that carries a parameter before every other
// value (the phase's populations are named after its atoms and vectors,
// before the patterns' values) names the parameter: a relation of the values
// sharing it is headed by the population, and every value of the tabs is a
// member.  A value that shares its number with a population alone is refined
// on its own as far as the tabs go.
TEST(QuillboxConstraints, ADomainPopulationNamingTheParameterHeadsItsRelation) {
  struct Case {
    bool pattern_value;  // Zero_pat1 carries the number too
    size_t glb, par;     // relations listed under the two tabs
  };
  for (const Case c : {Case{true, 1, 1}, Case{false, 0, 0}}) {
    SCOPED_TRACE(c.pattern_value);
    test::make_small_job();
    refine::Job.Magnetic_Domains.resize(1);
    refine::Magdom_Refine_Type& m = refine::Job.Magnetic_Domains[0];
    m.Domain.domain_count = 2;
    m.Mpop(1, 1) = 41.0f;
    refine::Job.Phases(2).Magdom_Index = 1;
    refine::Job.Patterns(1).Phase(1).Params.Codes(1) = 40.5f;
    if (c.pattern_value) refine::Job.Patterns(1).Pattern_Codes(1) = -41.0f;
    refine::Build_Param_Names(4, refine::Job);
    const std::string named(korv::trimmed(refine::Run_Arrays.Param.NAMPAR(4)));
    ASSERT_EQ(named, std::string(korv::trimmed(refine::MagDomain_Param_Name(2, 1, 1))));
    const std::vector<Constraint_Relation_Type> glb = Build_Relation_List("glb", refine::Job);
    const std::vector<Constraint_Relation_Type> par = Build_Relation_List("par", refine::Job);
    ASSERT_EQ(glb.size(), c.glb);
    ASSERT_EQ(par.size(), c.par);
    if (!c.pattern_value) continue;
    const std::string scale(korv::trimmed(refine::Phase_Param_Name(1, 1, 1, refine::Job)));
    const std::string zero(korv::trimmed(refine::Pattern_Param_Name(1, 1, refine::Job)));
    // the head: the parameter's name and the factor of the tab's first value
    EXPECT_EQ(glb[0].Text, Relation_Text(named, -1.0f, true));
    EXPECT_EQ(par[0].Text, Relation_Text(named, 0.5f, true));
    for (const Constraint_Relation_Type* r : {&glb[0], &par[0]}) {
      ASSERT_EQ(r->Member_Texts.size(), 2u);
      EXPECT_EQ(r->Member_Texts[0], Relation_Text(scale, 0.5f, false));
      EXPECT_EQ(r->Member_Texts[1], Relation_Text(zero, -1.0f, false));
    }
  }
}

TEST(QuillboxConstraints, TreeNodesStayUniqueForLongRelations) {
  // member k of relation i is node 1000 i + k
  EXPECT_EQ(Member_Node(1, 1), 1001);
  EXPECT_EQ(Member_Node(3, 12), 3012);
  std::set<int> nodes;
  for (int r = 1; r <= 40; ++r) {
    nodes.insert(r);
    for (int k = 1; k <= Max_Relation_Members; ++k) nodes.insert(Member_Node(r, k));
  }
  EXPECT_EQ(nodes.size(), 40u * (Max_Relation_Members + 1u));
  // a relation of 120 members is listed whole
  test::make_small_job(1, 3, 2);
  ASSERT_TRUE(refine::Ensure_Atom_Slots(refine::Job, 130));
  refine::Job.Phases(1).Nat = 128;
  for (int i = 1; i <= 121; ++i) refine::Job.Atoms(i).Codes(4) = 51.0f;
  const std::vector<Constraint_Relation_Type> xl = Build_Relation_List("xl", refine::Job);
  ASSERT_EQ(xl.size(), 1u);
  EXPECT_EQ(xl[0].Member_Texts.size(), 120u);
  EXPECT_EQ(std::set<int>(xl[0].Member_Ids.begin(), xl[0].Member_Ids.end()).size(), 120u);
  // one of 1200 further values lists the first 999, their nodes below those of a second relation
  refine::Job.Limits.Max_Atoms = std::max(refine::Job.Limits.Max_Atoms, 1210);
  ASSERT_TRUE(refine::Ensure_Atom_Slots(refine::Job, 1210));
  refine::Job.Phases(1).Nat = 1205;
  for (int i = 1; i <= 1201; ++i) refine::Job.Atoms(i).Codes(4) = 51.0f;
  const std::vector<Constraint_Relation_Type> many = Build_Relation_List("xl", refine::Job);
  ASSERT_EQ(many.size(), 1u);
  EXPECT_EQ(many[0].Member_Texts.size(), 999u);
  EXPECT_EQ(many[0].Member_Ids.back(), 1999);
}

TEST(QuillboxConstraints, TextsOfTheButtonsHaveTheBlankAfterFactor) {
  // the name to column 29 (head) or 27 (member), then "Factor: " and (f12.4)
  EXPECT_EQ(Edited_Relation_Text("Scale_ph1_pat1", 0.5f, true),
            "Scale_ph1_pat1" + std::string(15, ' ') + "Factor: " + "      0.5000" + " ");
  EXPECT_EQ(Edited_Relation_Text("U_ph1_pat1", -2.0f, false),
            "U_ph1_pat1" + std::string(17, ' ') + "Factor: " + "     -2.0000" + std::string(3, ' '));
  EXPECT_EQ(Edited_Relation_Text("U_ph1_pat1", -2.0f, false).size(), 50u);
  EXPECT_EQ(Relation_Name(Edited_Relation_Text("U_ph1_pat1", 1.25f, false)), "U_ph1_pat1");
  EXPECT_EQ(Relation_Text("A", 2.5f, true).substr(29), "Factor:      2.5000");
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
  // Add: U of phase 1 (the second name of the profile list, 201) joins the
  // scale's parameter 19 with 0.5: 190.5, at once, whether dialog 129 ends by OK or Cancel
  for (const char* end : {"button 1\n", "button 2\n"}) {
    SCOPED_TRACE(end);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        constraints_run(s, std::string("button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nselect 1046 2\nset 1444 0.5\n"
                                       "button 1\n") + end,
                        &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    // the new member, node 1000 + 2 under the scale's relation, its text with "Factor: "
    EXPECT_NE(log.find("1002"), std::string::npos) << log;
    EXPECT_NE(log.find("Factor:       0.5000"), std::string::npos) << log;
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
  {  // New followed by Cancel: the head was only in the list
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        constraints_run(s, "button 1457\ntab 1443 3\nbutton 1449\nselect 1046 2\nbutton 1\nbutton 2\n", &before);
    EXPECT_NE(log.find("Factor:       1.0000"), std::string::npos) << log;
    EXPECT_TRUE(refine::Job == before);
  }
  {  // a factor the codeword cannot hold (9.5 or more) is refused; 0 is taken
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = constraints_run(
        s, "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nselect 1046 2\nset 1444 9.5\nbutton 1\nanswer ok\n"
           "button 2\nbutton 1\n",
        &before);
    EXPECT_EQ(count_of(log, "A factor must be below 9.5"), 1) << log;
    EXPECT_TRUE(refine::Job == before);
    Editor_Scratch t;
    const std::string zero = constraints_run(
        t, "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nselect 1046 2\nset 1444 0\nbutton 1\nbutton 1\n");
    EXPECT_EQ(count_of(zero, "A factor must"), 0) << zero;
    EXPECT_NE(zero.find("Factor:       0.0000"), std::string::npos) << zero;
    EXPECT_NE(zero.find("  label 1010 \"Factor:\"\n  real 1444 \"\""), std::string::npos) << zero;  // the field's label
  }
}

// In the name-and-factor dialog only a new choice of name shows that name's
// factor; the focus moving back into the list keeps the factor typed, and a
// factor that does not read is the one the field was last given.
TEST(QuillboxConstraints, OnlyANewNameChosenReplacesTheTypedFactor) {
  struct Case {
    const char* picks;
    float code;  // U of phase 1 joined to the scale's parameter 19
  } cases[] = {
      {"select 1046 2\nset 1444 0.5\nselect 1046 2\n", 190.5f},              // the same name again: 0.5 kept
      {"select 1046 2\nset 1444 0.5\nselect 1046 3\nselect 1046 2\n", 191.0f},  // another, then back: its 1.0
      {"select 1046 2\nset 1444 abc\n", 191.0f},  // a factor that does not read: the one shown, 1.0
      {"select 1046 2\nset 1444 0.5\nselect 1046 3\nselect 1046 2\nset 1444 -\n", 191.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picks);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = constraints_run(
        s, std::string("button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\n") + c.picks + "button 1\nbutton 1\n", &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    int changed = 0;
    for (int k = 1; k <= refine::N_Phase_Params; ++k) {
      const float a = refine::Job.Patterns(1).Phase(1).Params.Codes(k), b = before.Patterns(1).Phase(1).Params.Codes(k);
      if (a != b) {
        ++changed;
        EXPECT_FLOAT_EQ(a, c.code);
      }
    }
    EXPECT_EQ(changed, 1);
  }
}

TEST(QuillboxConstraints, DeleteAndModifyChangeTheValuesCodeword) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  // the relation of the profile tab: Scale_ph1 (head), Scale_ph2 (member 1)
  const std::string log = constraints_run(
      s, "button 1457\ntab 1443 3\ntree 1447 1\nbutton 1453\nset 1444 -2\nbutton 1\ntree 1447 1001\nbutton 1455\n"
         "button 2\n",
      &before);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  int scale = 0;  // the slot of the scale: the codeword 191 in phase 1
  for (int k = 1; k <= refine::N_Phase_Params && !scale; ++k)
    if (before.Patterns(1).Phase(1).Params.Codes(k) == 191.0f) scale = k;
  ASSERT_GT(scale, 0);
  EXPECT_EQ(refine::Job.Patterns(1).Phase(1).Params.Codes(scale), -192.0f);  // factor -2, number kept
  EXPECT_EQ(refine::Job.Patterns(1).Phase(2).Params.Codes(scale), 1.0f);     // out of the relation
  // the head's new text, made by the button
  EXPECT_NE(log.find("\"Scale_ph1_pat1               Factor:      -2.0000 \""), std::string::npos) << log;
}

TEST(QuillboxConstraints, NewRelationsStopAtTheRefinedParameters) {
  // the profile page of the LaMnO3 job: as many relations as refined
  // parameters, then "Exceed limits on List Constraints"
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Constraints_Dialog();
  int npar = 0, listed = 0;
  Job_Dialogs.Output = [&npar, &listed] {
    std::set<int> numbers;
    for (const auto& [name, n] : Named_Parameters(refine::Job)) numbers.insert(n);
    npar = static_cast<int>(numbers.size());
    listed = static_cast<int>(Build_Relation_List("par", refine::Job).size());
  };
  s.run("button 1008\nclose\n", {"lamno3"});
  ASSERT_GT(npar, listed);
  Editor_Scratch t;
  t.copy("lamno3.pcr");
  Install_Constraints_Dialog();
  std::string script = "button 1457\ntab 1443 3\n";
  for (int k = listed; k < npar; ++k) script += "button 1449\nbutton 1\n";
  script += "button 1449\nanswer ok\nbutton 2\nclose\n";
  const std::string log = t.run(script, {"lamno3"});
  EXPECT_EQ(count_of(log, "Exceed limits on List Constraints"), 1) << log;
  EXPECT_EQ(count_of(log, "caption=\"Parameters Information\""), npar - listed) << log;
}


TEST(QuillboxConstraints, OpeningRunsTheSymmetryStepOverTheJob) {
  // y of La1 at 4c (x, 1/4, z) of P n m a is fixed by the site
  // (International Tables A, space group 62); a code given to it after
  // reading is taken away when the dialog opens, on OK and on Cancel alike
  for (const char* end : {"button 1\n", "button 2\n"}) {
    SCOPED_TRACE(end);
    Editor_Scratch s;
    s.copy("lamno3.pcr");
    Install_Constraints_Dialog();
    float before = -1.0f;
    Job_Dialogs.Output = [&before] {
      before = refine::Job.Atoms(1).Codes(2);
      refine::Job.Atoms(1).Codes(2) = 81.0f;  // tied to x of La1
    };
    const std::string log = s.run(std::string("button 1008\nbutton 1457\n") + end + "close\n", {"lamno3"});
    EXPECT_EQ(before, 0.0f);
    EXPECT_EQ(refine::Job.Atoms(1).Codes(2), 0.0f) << log;
    EXPECT_EQ(refine::Job.Atoms(1).Codes(1), 81.0f) << log;
  }
  // a job whose magnetic phase gives two vectors and asks for their
  // opposites keeps its four vectors: halved, then completed again
  Editor_Scratch s;
  s.copy("lamno3_minus_k.pcr");
  Install_Constraints_Dialog();
  int nvk_before = 0;
  Job_Dialogs.Output = [&nvk_before] { nvk_before = refine::Job.Phases(2).Nvk; };
  const std::string log = s.run("button 1008\nbutton 1457\nbutton 1\nclose\n", {"lamno3_minus_k"});
  EXPECT_EQ(nvk_before, 4);
  EXPECT_EQ(refine::Job.Phases(2).Nvk, 4) << log;
  EXPECT_TRUE(refine::Job.Phases(2).Minus_K);
}

TEST(QuillboxConstraints, DeleteOfAMemberGivesItsRelationItsOpenOrClosedState) {
  // the scale's relation of the profile tab with U of phase 1 added (two
  // members); the user closes or leaves open relation 1, then deletes the
  // new member 1002: the tree is filled again and relation 1 is as it was
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close);
    Editor_Scratch s;
    const std::string log = constraints_run(
        s, std::string("button 1457\ntab 1443 3\ntree 1447 1\nbutton 1454\nselect 1046 2\nset 1444 0.5\nbutton 1\n") +
               (close ? "collapse 1447 1\n" : "") + "tree 1447 1002\nbutton 1455\nbutton 2\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const size_t refill = log.rfind(" 1447 clear");
    ASSERT_NE(refill, std::string::npos) << log;
    const std::string after = log.substr(refill);
    EXPECT_NE(after.find(" 1447 add 1001 in 1 "), std::string::npos) << after;
    EXPECT_EQ(after.find(" 1447 add 1002 in 1 "), std::string::npos) << after;
    EXPECT_NE(after.find(std::string(" 1447 node 1 ") + (close ? "collapsed" : "expanded")), std::string::npos) << after;
  }
}

// New, Add and Modify leave the tree as it was but for the item they make or
// change: the scale's relation of the profile tab, closed by the user, stays
// closed; after Modify the changed item stays selected.
TEST(QuillboxConstraints, NewAddAndModifyKeepTheRelationsClosed) {
  const struct {
    const char* name;
    const char* edit;
  } cases[] = {{"new", "button 1449\nselect 1046 2\nbutton 1\n"},
               {"add", "button 1454\nselect 1046 2\nset 1444 0.5\nbutton 1\n"},
               {"modify", "button 1453\nset 1444 -2\nbutton 1\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = constraints_run(
        s, std::string("button 1457\ntab 1443 3\ntree 1447 1\ncollapse 1447 1\n") + c.edit + "button 2\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const size_t closed = log.find("<< collapse 1447 1");
    ASSERT_NE(closed, std::string::npos) << log;
    const std::string after = log.substr(closed, log.find("<< button 2", closed) - closed);
    // a tree filled again makes relation 1 anew, open, unless its state is given back
    const size_t refill = after.rfind(" 1447 clear");
    if (refill != std::string::npos) {
      EXPECT_NE(after.find(" 1447 node 1 collapsed", refill), std::string::npos) << after;
    }
    if (std::string(c.name) == "modify") {
      EXPECT_NE(after.find("\"Scale_ph1_pat1               Factor:      -2.0000 \""), std::string::npos) << after;
      if (refill != std::string::npos) {
        EXPECT_NE(after.find(" 1447 = 1\n", refill), std::string::npos) << after;
      }
    }
  }
}

}  // namespace quillbox_constraints_test
}  // namespace quillbox
