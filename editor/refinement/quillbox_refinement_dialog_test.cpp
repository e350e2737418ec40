// The refinement dialog on the LaMnO3 job: its fields stored on OK and not
// on Cancel, a refused OK, the tab pages' states and the atoms button by
// the kind of the phase.
#include <gtest/gtest.h>

#include <string>

#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_edit.h"

namespace quillbox {
namespace quillbox_refinement_dialog_test {

using test::count_of;
using test::Editor_Scratch;

std::string refinement_run(Editor_Scratch& s, const std::string& script,
                           const std::function<void()>& set = {}, refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxRefinementDialog, FieldsAreStoredOnOkOnly) {
  struct Case {
    const char* name;
    const char* script;
    int ncy;
    float eps, r_at;
    int ias, dum, iwg, ste;
  } cases[] = {
      {"ok", "button 1030\nset 1045 12\nset 1049 0.003\nset 1052 0.75\nselect 1212 2\nselect 1041 3\n"
             "select 1209 3\nset 1094 4\nbutton 1\n",
       12, 0.003f, 0.75f, 1, 2, 2, 4},
      {"cancel", "button 1030\nset 1045 12\nset 1049 0.003\nselect 1212 2\nbutton 2\n", 30, 0.1f, 1.0f, 0, 0, 0, 0},
      {"box 1059", "button 1030\ncheck 1059 1\nbutton 1\n", 30, 0.1f, 1.0f, 0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = refinement_run(s, c.script);
    const refine::Run_Options_Type& o = refine::Job.Options;
    EXPECT_EQ(o.NCY, c.ncy);
    EXPECT_FLOAT_EQ(o.Eps, c.eps);
    EXPECT_FLOAT_EQ(o.Relax(1), c.r_at);
    EXPECT_EQ(o.Ias, c.ias);
    EXPECT_EQ(o.Dum, c.dum);
    EXPECT_EQ(refine::Job.Patterns(1).Iwg, c.iwg);
    EXPECT_EQ(refine::Job.Patterns(1).Ste, c.ste);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  }
}

TEST(QuillboxRefinementDialog, ConvergenceCriterionKeepsItsDigits) {
  // 0.0035 shows as 0.00 in (f5.2); left alone, OK keeps 0.0035
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = refinement_run(s, "button 1030\nbutton 1\n", [] { refine::Job.Options.Eps = 0.0035f; }, &before);
  EXPECT_EQ(refine::Job.Options.Eps, 0.0035f);
  const size_t at = log.find("real 1049 ");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("= \"0.00\""), std::string::npos) << line;
  EXPECT_TRUE(refine::Job == before);
}

// OK closes also with fields that hold no number: each keeps its value,
// the others are stored.
TEST(QuillboxRefinementDialog, AFieldWithoutANumberKeepsItsValueAndTheOthersAreStored) {
  struct Case {
    const char* name;
    const char* script;
    int ncy;
    float relax;  // below 0: the job's kept
  } cases[] = {{"a relaxation factor", "set 1045 15\nset 1052 x\n", 15, -1.0f},
               {"the criterion left blank", "set 1045 20\nset 1049 \"\"\nset 1052 0.45\n", 20, 0.45f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = refinement_run(s, std::string("button 1030\n") + c.script + "button 1\n", {}, &before);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(refine::Job.Options.NCY, c.ncy);
    EXPECT_FLOAT_EQ(refine::Job.Options.Eps, before.Options.Eps);
    EXPECT_FLOAT_EQ(refine::Job.Options.Relax(1), c.relax < 0 ? before.Options.Relax(1) : c.relax);
    EXPECT_EQ(refine::Job.Patterns(1).Ste, before.Patterns(1).Ste);
  }
}

TEST(QuillboxRefinementDialog, PagesFollowTheJob) {
  Editor_Scratch s;
  const std::string log = refinement_run(s, "button 1030\nexpect-refused\nselect 1190 2\nselect 1190 1\nbutton 2\n", [] {
    refine::Job.Phases(2).Jbt = -3;  // no atoms to edit
    refine::Job.Options.Dum = 3;
  });
  // one pattern, two phases: the other pages disabled
  EXPECT_NE(log.find("pages 124 125(disabled) 151(disabled) 272(disabled) 273(disabled) 274(disabled) 275(disabled)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("pages 263 262 264(disabled) 290(disabled)"), std::string::npos) << log;
  EXPECT_NE(log.find("386(disabled) = 1"), std::string::npos) << log;
  // Dum 3: the list off, the box set
  EXPECT_NE(log.find("= 1 disabled\n  check-box 1059 \"Bragg R-Factor excluding  reflections limiting excluded regions\" = 1"),
            std::string::npos);
  // phase 1's atoms can be edited, phase 2's (Jbt -3) not; pattern 1 chosen, 2..7 off
  const size_t p1 = log.find("page 263 \"Phase 1\""), p2 = log.find("page 262 \"Phase 2\"");
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  const std::string page1 = log.substr(p1, p2 - p1), page2 = log.substr(p2, 700);
  EXPECT_NE(page1.find("button 1034 \"Atoms\"\n"), std::string::npos) << page1;
  EXPECT_NE(page2.find("button 1034 \"Atoms\" disabled"), std::string::npos) << page2;
  // the patterns are radio buttons 1190-1196 of one group
  EXPECT_NE(page1.find("radio 1190 in 1189 \"\" items \"1\"|\"2\"(disabled)|\"3\"(disabled)|\"4\"(disabled)|"
                       "\"5\"(disabled)|\"6\"(disabled)|\"7\"(disabled) = 1\n"),
            std::string::npos)
      << page1;
  EXPECT_EQ(page1.find("check-box 119"), std::string::npos) << page1;
  // a pattern the phase is not in cannot be chosen
  EXPECT_NE(log.find("<< select 1190 2 (refused: item 2 of control 1190 disabled) expected"), std::string::npos) << log;
  EXPECT_NE(log.find("<< select 1190 1\n"), std::string::npos) << log;
}

// Each time a phase page comes to the front it chooses the first pattern the
// phase is in, whatever was chosen on it before; a phase of a kind without
// an atoms dialog of its own keeps Atoms (it opens nothing).
TEST(QuillboxRefinementDialog, APhasePageChoosesItsFirstPatternEachTime) {
  Editor_Scratch s;
  const std::string log = refinement_run(
      s, "button 1030\nselect 1190 2\ntab 1093 2\ntab 1093 1\nbutton 2\n", [] {
        refine::Job_Model_Type& job = refine::Job;
        test::Set_Pattern_Count(2);
        job.Options.Single_Layout = false;
        for (int p = 1; p <= 2; ++p) job.Patterns(p).Phase(1).Contribution = 1;
        job.Phases(2).Jbt = 7;
      });
  // the choice of pattern 2, then phase 2's page, then phase 1's again: pattern 1
  const size_t chose = log.find("<< select 1190 2\n");
  ASSERT_NE(chose, std::string::npos) << log;
  const size_t back = log.find("<< tab 1093 1", chose);
  ASSERT_NE(back, std::string::npos) << log;
  const std::string after = log.substr(back);
  EXPECT_NE(after.find("dialog-field 2 1190 = 1\n"), std::string::npos) << after;
  const size_t p2 = log.find("page 262 \"Phase 2\"");
  ASSERT_NE(p2, std::string::npos) << log;
  EXPECT_NE(log.substr(p2, 700).find("button 1034 \"Atoms\"\n"), std::string::npos) << log.substr(p2, 700);
}

// Single-crystal data (Cry not 0) have no background, instrument or
// micro-absorption: the pattern page greys their buttons and a press is
// refused.  The LaMnO3 powder pattern keeps Background.
TEST(QuillboxRefinementDialog, SingleCrystalDataGreyThePatternButtons) {
  struct Case {
    int cry;
    const char* background;
    const char* script;
  } cases[] = {
      {0, "button 1125 \"Background\"\n", "button 1030\nbutton 2\n"},
      {1, "button 1125 \"Background\" disabled\n", "button 1030\nexpect-refused\nbutton 1125\nbutton 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cry);
    Editor_Scratch s;
    const std::string log = refinement_run(s, c.script, [&c] { refine::Job.Options.Cry = c.cry; });
    // the page as shown (the last dump of dialog 104)
    const size_t shown = log.rfind("page 124 ");
    ASSERT_NE(shown, std::string::npos) << log;
    const std::string page = log.substr(shown, 600);
    EXPECT_NE(page.find(c.background), std::string::npos) << page;
    if (c.cry != 0) {
      EXPECT_NE(page.find("button 1127 \"Instrumental\" disabled\n"), std::string::npos) << page;
      EXPECT_NE(page.find("button 1126 \"Micro-Absorption\" disabled\n"), std::string::npos) << page;
      EXPECT_NE(log.find("<< button 1125 (refused: button 1125 disabled) expected"), std::string::npos) << log;
    }
  }
}

}  // namespace quillbox_refinement_dialog_test
}  // namespace quillbox
