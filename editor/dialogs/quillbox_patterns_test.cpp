// The patterns dialog on the LaMnO3 job and on jobs of several patterns made
// from it: OK untouched, the weights kept across navigation and stored on OK
// only, Add and Delete (fresh slots, the limit of 7, the slots moved down),
// the single-pattern layout, and the sub-dialog buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "korv_text.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_patterns.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_edit.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_patterns_test {

using test::count_of;
using test::Editor_Scratch;

// n patterns: slot k a copy of pattern 1 with weight k/10 and data file "pk".
void make_patterns(int n) {
  refine::Job_Model_Type& job = refine::Job;
  test::Set_Pattern_Count(n);
  for (int k = 1; k <= n; ++k) {
    if (k > 1) {
      const korv::Array1<refine::Pattern_Phase_Type> phases = job.Patterns(k).Phase;
      job.Patterns(k) = job.Patterns(1);
      job.Patterns(k).Phase = phases;
    }
    job.Patterns(k).W_PAT = static_cast<float>(k) / 10.0f;
    korv::set_text(job.Patterns(k).Data_File_Name, "p" + std::to_string(k));
  }
  job.Options.Single_Layout = n == 1;
}

// Runs the script in the patterns dialog of lamno3.pcr, after `set` changed
// the model (button 1008 runs it); *before is the model the dialog opened on.
std::string patterns_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                         refine::Job_Model_Type* before = nullptr) {
  return test::Dialog_Test_Run(s, "button 1004\n", script, "", set, before);
}

std::string data_file(int k) { return std::string(korv::trimmed(refine::Job.Patterns(k).Data_File_Name)); }

TEST(QuillboxPatterns, OkUntouchedKeepsTheModelAndTheFile) {
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = patterns_run(s, "button 1\n", n == 1 ? std::function<void()>{} : [n] { make_patterns(n); },
                                         &before);
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(refine::Run_Dimensions.NPATT, n);
    // one pattern in the single-pattern layout has no weight to edit
    EXPECT_NE(log.find("Pattern: 1/" + std::to_string(n)), std::string::npos) << log;
  }
  // untouched, the job is still the one read: Save writes what an unedited save writes
  Editor_Scratch s;
  const std::string original = test::Saved_Unedited("lamno3.pcr");
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  s.run("button 1004\nbutton 1\nmenu 40008\nclose\n", {"lamno3"});
  EXPECT_EQ(s.read("lamno3.pcr"), original);
}

TEST(QuillboxPatterns, WeightsAreStoredWhenThePatternIsLeftAndTheShownOneOnOk) {
  struct Case {
    const char* name;
    const char* script;
    float w1, w2, w3;
  } cases[] = {
      // typed on pattern 1, moved on, another typed on 3, OK
      {"ok", "set 1132 0.25\nbutton 1140\nbutton 1141\nset 1132 0.75\nbutton 1136\nbutton 1\n", 0.25f, 0.2f, 0.75f},
      // Next stored pattern 1's weight; the one shown on Cancel is lost
      {"cancel", "set 1132 0.25\nbutton 1140\nset 1132 0.5\nbutton 2\n", 0.25f, 0.2f, 0.3f},
      {"closed", "set 1132 0.25\nbutton 1140\nclose dialog 107\n", 0.25f, 0.2f, 0.3f},
      {"cancel-shown", "set 1132 0.25\nbutton 2\n", 0.1f, 0.2f, 0.3f},
      // a weight outside 0..1, or no number, keeps the pattern's weight and
      // the dialog moves on
      {"outside", "set 1132 1.5\nbutton 1140\nset 1132 0.5\nbutton 1\n", 0.1f, 0.5f, 0.3f},
      {"no number", "set 1132 heavy\nbutton 1140\nset 1132 \"\"\nbutton 1\n", 0.1f, 0.2f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = patterns_run(s, c.script, [] { make_patterns(3); });
    EXPECT_FLOAT_EQ(refine::Job.Patterns(1).W_PAT, c.w1);
    EXPECT_FLOAT_EQ(refine::Job.Patterns(2).W_PAT, c.w2);
    EXPECT_FLOAT_EQ(refine::Job.Patterns(3).W_PAT, c.w3);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  }
}

TEST(QuillboxPatterns, DeleteMovesTheLaterPatternsDownAndTheLastOnlyLowersTheCount) {
  {
    // pattern 2 of 3 shown: 3 moves into slot 2, shown as 2/2
    Editor_Scratch s;
    const std::string log = patterns_run(s, "button 1140\nbutton 1139\nbutton 2\n", [] { make_patterns(3); });
    EXPECT_EQ(refine::Run_Dimensions.NPATT, 2);  // Delete stays after Cancel
    EXPECT_EQ(data_file(1), "p1");
    EXPECT_EQ(data_file(2), "p3");
    EXPECT_FLOAT_EQ(refine::Job.Patterns(2).W_PAT, 0.3f);
    EXPECT_NE(log.find("Pattern: 2/2"), std::string::npos);
    EXPECT_NE(log.find("\"0.3000\""), std::string::npos) << log;
  }
  {
    // the last shown: the count drops, the one before is shown
    Editor_Scratch s;
    const std::string log = patterns_run(s, "button 1141\nbutton 1139\nbutton 1\n", [] { make_patterns(3); });
    EXPECT_EQ(refine::Run_Dimensions.NPATT, 2);
    EXPECT_EQ(data_file(2), "p2");
    EXPECT_NE(log.find("Pattern: 2/2"), std::string::npos);
  }
  {
    // the only pattern: nothing left but Add, OK and Cancel
    Editor_Scratch s;
    const std::string log = patterns_run(s, "button 1139\nexpect-refused\nbutton 1022\nbutton 1\n");
    EXPECT_EQ(refine::Run_Dimensions.NPATT, 0);
    EXPECT_NE(log.find("Pattern: 0/0"), std::string::npos);
    EXPECT_EQ(count_of(log, "is not part of this build"), 0) << log;  // 1022 disabled
  }
}

TEST(QuillboxPatterns, AddGivesAFreshPatternAndStopsAtSeven) {
  {
    // after the last pattern was deleted, Add does not bring back its data
    Editor_Scratch s;
    patterns_run(s, "button 1141\nbutton 1139\nbutton 1138\nbutton 1\n", [] { make_patterns(3); });
    EXPECT_EQ(refine::Run_Dimensions.NPATT, 3);
    EXPECT_EQ(data_file(3), "");
    EXPECT_FLOAT_EQ(refine::Job.Patterns(3).W_PAT, 1.0f);
    EXPECT_EQ(refine::Job.Patterns(3).Phase.size(), refine::Job.Phases.size());
    for (int k = 1; k <= refine::Job.Patterns(3).Phase.size(); ++k)
      EXPECT_EQ(refine::Job.Patterns(3).Phase(k).Contribution, 0);
    EXPECT_FALSE(refine::Job.Options.Single_Layout);
  }
  {
    // at 7 patterns Add is disabled: nothing is overwritten
    Editor_Scratch s;
    const std::string log = patterns_run(s, "button 1141\nexpect-refused\nbutton 1138\nbutton 1\n", [] { make_patterns(7); });
    EXPECT_EQ(refine::Run_Dimensions.NPATT, 7);
    EXPECT_EQ(data_file(7), "p7");
    EXPECT_FLOAT_EQ(refine::Job.Patterns(7).W_PAT, 0.7f);
  }
  {
    // one pattern to two: the label, the weight 1.0, and the layout cleared on OK but kept on Cancel
    for (const char* end : {"button 1\n", "button 2\n"}) {
      SCOPED_TRACE(end);
      Editor_Scratch s;
      const std::string log = patterns_run(s, std::string("button 1138\n") + end);
      EXPECT_EQ(refine::Run_Dimensions.NPATT, 2);
      EXPECT_NE(log.find("Pattern: 2/2"), std::string::npos);
      EXPECT_NE(log.find("\"1.0000\""), std::string::npos);
      EXPECT_EQ(refine::Job.Options.Single_Layout, std::string(end) == "button 2\n");
    }
  }
}

TEST(QuillboxPatterns, SubDialogsGetTheShownPatternAndBackgroundFollowsTheKind) {
  // single-crystal data: Background (1133) greyed at opening; an Add that
  // makes the first pattern enables it with the other sub-dialogs
  struct Case {
    int cry, patterns;
    const char* script;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {0, 2, "button 1140\nbutton 1022\nbutton 1039\nbutton 1133\nbutton 1134\nbutton 1129\nbutton 1\n",
       {"data 2", "geometry 2", "background 2", "excluded 2", "sets 2"}},
      {1, 2, "button 1140\nbutton 1022\nbutton 1039\nexpect-refused\nbutton 1133\nbutton 1134\nbutton 1129\nbutton 1\n",
       {"data 2", "geometry 2", "excluded 2", "sets 2"}},
      {1, 1, "button 1139\nbutton 1138\nbutton 1133\nbutton 1022\nbutton 1\n", {"background 1", "data 1"}},
      {0, 1, "button 1139\nbutton 1138\nbutton 1133\nbutton 1\n", {"background 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Editor_Scratch s;
    std::vector<std::string> calls;
    const std::string log = patterns_run(s, c.script, [c, &calls] {
      make_patterns(c.patterns);
      refine::Job.Options.Cry = c.cry;
      // the installed dialogs replaced by recorders
      auto record = [&calls](const char* what) {
        return [&calls, what](int p) { calls.push_back(what + std::string(" ") + std::to_string(p)); };
      };
      Pattern_Dialogs.Data_File = record("data");
      Pattern_Dialogs.Geometry = record("geometry");
      Pattern_Dialogs.Background_Type = record("background");
      Pattern_Dialogs.Excluded_Regions = record("excluded");
      Pattern_Dialogs.Scattering_Sets = record("sets");
    });
    Pattern_Dialogs = Pattern_Dialogs_Type{};
    EXPECT_EQ(calls, c.expected) << log;
  }
}


TEST(QuillboxPatterns, TheNavigationButtonsNameTheirMoveInTheirTooltips) {
  Editor_Scratch s;
  const std::string log = patterns_run(s, "button 2\n");
  const char* const buttons[][2] = {{"1136", "First Pattern"}, {"1137", "Previous Pattern"}, {"1138", "Add Pattern"},
                                    {"1139", "Delete Pattern"}, {"1140", "Next Pattern"},    {"1141", "Last Pattern"}};
  for (const auto& [id, tip] : buttons) {
    const size_t at = log.find(std::string("button ") + id + " ");
    ASSERT_NE(at, std::string::npos) << id << "\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(std::string("tooltip \"") + tip + "\""), std::string::npos) << line;
  }
}

// The six moves are icon buttons, each with its caption under it in dark
// blue (0, 0, 128).
TEST(QuillboxPatterns, TheNavigationButtonsAreIconsWithCaptionsUnderThem) {
  Editor_Scratch s;
  const std::string log = patterns_run(s, "button 2\n");
  test::Expect_Icon_Moves_With_Captions(log, {
      {"1136", "First Pattern", "1057", "Initial"},
      {"1137", "Previous Pattern", "1021", "Previous"},
      {"1138", "Add Pattern", "1012", "Add"},
      {"1139", "Delete Pattern", "1013", "Del"},
      {"1140", "Next Pattern", "1014", "Next"},
      {"1141", "Last Pattern", "1056", "Last"}});
}

}  // namespace quillbox_patterns_test
}  // namespace quillbox
