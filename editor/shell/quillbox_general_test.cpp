// The general information and simulated-annealing dialogs on the LaMnO3 job:
// OK untouched keeps the model, the title with and without "COMM ", the job
// kind and its button, the annealing fields' mapping, a refused OK, and the
// annealing OK that stays when the general dialog is cancelled.
#include <gtest/gtest.h>

#include <string>

#include "korv_text.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_general_test {

using test::count_of;
using test::Editor_Scratch;

// Runs the script on lamno3.pcr after setting the model's items; the
// model before the dialogs is kept in *before.
std::string general_test_run(Editor_Scratch& s, const std::string& script,
                             const std::function<void(refine::Run_Options_Type&)>& set = {},
                             refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Job_Dialogs.Output = [set, before] {
    if (set) set(refine::Job.Options);
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

TEST(QuillboxGeneral, OkUntouchedKeepsTheModelForEveryOfferedKindAndALongTitle) {
  const std::string long_title = "COMM " + std::string(120, 't') + " end";  // past the 80 of the field
  for (int cry : {0, 1, 2, 3}) {
    SCOPED_TRACE(cry);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log = general_test_run(
        s, std::string("button 1002\n") + (cry == 2 ? "answer ok\n" : "") + "button 1\n",
        [&](refine::Run_Options_Type& o) {
          o.Cry = cry;
          o.Opt = cry == 1;
          korv::set_text(o.Title, long_title);
        },
        &before);
    // the kind the editor does not offer (2) opens on the first button, and
    // OK stores that kind: a powder profile (0)
    if (cry == 2) before.Options.Cry = 0;
    EXPECT_TRUE(refine::Job == before);
    EXPECT_EQ(refine::Job.Options.Cry, cry == 2 ? 0 : cry);
    EXPECT_EQ(count_of(log, "Option not available in Quillbox"), cry == 2 ? 1 : 0);
    // the field shows the title without its keyword
    EXPECT_NE(log.find("edit 1023 in 1017 \"\" = \"" + long_title.substr(5)), std::string::npos) << log;
  }
}

TEST(QuillboxGeneral, TitleKindAndOptimisationAreStoredOnOkAndNothingOnCancel) {
  struct Case {
    const char* name;
    const char* script;
    const char* title;  // expected, 0: unchanged
    int cry;
    bool opt;
  } cases[] = {
      {"title", "button 1002\nset 1023 A new title\nbutton 1\n", "COMM A new title", 0, true},
      {"kind 2", "button 1002\nselect 1001 2\ncheck 1038 0\nbutton 1\n", nullptr, 1, false},
      {"kind 3", "button 1002\nselect 1001 3\nbutton 1\n", nullptr, 3, true},
      {"cancel", "button 1002\nset 1023 Not kept\nselect 1001 3\nbutton 2\n", nullptr, 0, true},
      {"closed", "button 1002\nset 1023 Not kept\nclose dialog 103\n", nullptr, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    general_test_run(s, c.script, {}, &before);
    const refine::Run_Options_Type& o = refine::Job.Options;
    if (c.title) {
      EXPECT_EQ(std::string(korv::trimmed(o.Title)), c.title);
    } else {
      EXPECT_EQ(o.Title, before.Options.Title);
    }
    EXPECT_EQ(o.Cry, c.cry);
    EXPECT_EQ(o.Opt, c.opt);
  }
  // The whole 145 characters of a title fit; one more is refused and the
  // dialog stays open.
  Editor_Scratch s;
  const std::string t145(145, 'x');
  general_test_run(s, "button 1002\nset 1023 " + t145 + "y\nbutton 1\nanswer ok\nset 1023 " + t145 + "\nbutton 1\n");
  EXPECT_EQ(refine::Job.Options.Title, "COMM " + t145);
}

// OK stores the title as the field shows it, with "COMM " before it in a
// job of one pattern only: an untouched OK also adds or drops the keyword.
TEST(QuillboxGeneral, OkStoresTheTitleAsShown) {
  struct Case {
    const char* title;
    bool single;
    const char* stored;
  } cases[] = {{"LaMnO3 at 50 K", true, "COMM LaMnO3 at 50 K"},
               {"COMM LaMnO3 at 50 K", false, "LaMnO3 at 50 K"},
               {"COMM LaMnO3 at 50 K", true, "COMM LaMnO3 at 50 K"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Editor_Scratch s;
    general_test_run(s, "button 1002\nbutton 1\n", [&](refine::Run_Options_Type& o) {
      korv::set_text(o.Title, c.title);
      o.Single_Layout = c.single;
    });
    EXPECT_EQ(std::string(korv::trimmed(refine::Job.Options.Title)), c.stored);
  }
}

TEST(QuillboxGeneral, AnnealingButtonFollowsTheThirdKindAtOnce) {
  Editor_Scratch s;
  const std::string log = general_test_run(s, "button 1002\nselect 1001 3\ncheck 1038 1\nselect 1001 1\ncheck 1038 1\nbutton 2\n");
  const size_t shown = log.find("id=103");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(log.find("button 1040 in 1079 \"S.A. Options\" disabled", shown), std::string::npos) << log;
  const size_t on = log.find("dialog-state 2 1040 enabled", shown);
  ASSERT_NE(on, std::string::npos) << log;
  EXPECT_NE(log.find("dialog-state 2 1040 disabled", on), std::string::npos) << log;
}

TEST(QuillboxGeneral, AnnealingFieldsMapToTheModelAndStayAfterTheGeneralCancel) {
  Editor_Scratch s;
  const std::string log = general_test_run(
      s,
      "button 1002\nbutton 1040\nselect 1220 3\nselect 1223 1\nset 1221 3.5\nset 1285 0.95\nset 1224 80\n"
      "set 1225 0.1\nset 1226 200\nset 1227 10\nset 1217 3\nset 1218 150\ncheck 1219 1\nset 1230 2\n"
      "set 1229 7\ncellcheck 1231 1 2 1\nbutton 1\nbutton 2\n",
      [](refine::Run_Options_Type& o) {
        o.Cry = 3;
        o.NAlgor = 2;
        o.InitConf = 0;
        o.ISwap = 4;
        for (int i = 1; i <= 8; ++i) o.Seed_Random(i) = 12345;
      });
  const refine::Run_Options_Type& o = refine::Job.Options;
  EXPECT_EQ(o.NAlgor, 1);   // entry 3
  EXPECT_EQ(o.InitConf, 1);  // entry 1
  EXPECT_FLOAT_EQ(o.T_ini, 3.5f);
  EXPECT_FLOAT_EQ(o.Anneal, 0.95f);
  EXPECT_EQ(o.NumTemps, 80);
  EXPECT_FLOAT_EQ(o.Accept, 0.1f);
  EXPECT_EQ(o.NCyclM, 200);
  EXPECT_EQ(o.NumThCyc, 10);
  EXPECT_EQ(o.Nsolu, 3);
  EXPECT_EQ(o.Num_Ref, 150);
  EXPECT_NE(o.Nscalef, 0);
  EXPECT_EQ(o.ISwap, 7);
  EXPECT_EQ(o.Seed_Random(1), 12345);  // left as shown: not rewritten
  EXPECT_EQ(o.Var_Real_Imag, 2);
  EXPECT_EQ(o.Real_Imag_Switch(1), 0);
  EXPECT_EQ(o.Real_Imag_Switch(2), 1);
  EXPECT_EQ(o.Cry, 3);  // the general dialog was cancelled
  // the label of the threshold follows the algorithm
  EXPECT_NE(log.find("dialog-field 3 1009 = \"Lowest admissible average step for convergence:\""), std::string::npos)
      << log;
}

// A spinner that cannot show the model's value (outside its range) keeps
// the resource's text, and OK stores what it shows; a spinner left blank
// holds no number and its item stays.
TEST(QuillboxGeneral, AnnealingOkStoresTheSpinnersAsShown) {
  Editor_Scratch s;
  const std::string log = general_test_run(s, "button 1002\nbutton 1040\nbutton 1\nbutton 2\n",
                                           [](refine::Run_Options_Type& o) {
                                             o.Cry = 3;
                                             o.Nsolu = 0;        // range 1 .. 1000, resource "5"
                                             o.NumTemps = 20000;  // range 0 .. 10000, resource "40"
                                             o.NCyclM = 300;      // within range: shown and kept
                                             o.Num_Ref = 20000;   // range 0 .. 10000, no resource text
                                           });
  EXPECT_NE(log.find("integer 1217 in 1050 \"Number of select best solutions (lower R-factor):\" = \"5\""),
            std::string::npos)
      << log;
  const refine::Run_Options_Type& o = refine::Job.Options;
  struct Case {
    const char* item;
    int value, expected;
  } cases[] = {{"Nsolu", o.Nsolu, 5}, {"NumTemps", o.NumTemps, 40}, {"NCyclM", o.NCyclM, 300},
               {"Num_Ref", o.Num_Ref, 20000}};
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.item;
}

// The count refills the grid when it changes, not when the focus leaves it:
// a box ticked in the grid straight after the count is kept.
TEST(QuillboxGeneral, AnnealingGridTickedRightAfterTheCountIsKept) {
  Editor_Scratch s;
  general_test_run(s, "button 1002\nbutton 1040\nset 1230 3\ncellcheck 1231 1 2 1\nbutton 1\nbutton 2\n",
                   [](refine::Run_Options_Type& o) { o.Cry = 3; });
  const refine::Run_Options_Type& o = refine::Job.Options;
  EXPECT_EQ(o.Var_Real_Imag, 3);
  EXPECT_EQ(o.Real_Imag_Switch(1), 0);
  EXPECT_EQ(o.Real_Imag_Switch(2), 1);
  EXPECT_EQ(o.Real_Imag_Switch(3), 0);
}

TEST(QuillboxGeneral, AnnealingOkWithAFieldThatIsNoNumberKeepsItsValueAndUncheckedSwapStoresZero) {
  Editor_Scratch s;
  const std::string log = general_test_run(
      s, "button 1002\nbutton 1040\nset 1221 warm\nset 1285 0.85\ncheck 1228 0\nbutton 1\nbutton 1\n",
      [](refine::Run_Options_Type& o) {
        o.Cry = 3;
        o.ISwap = 9;
        o.T_ini = 8.0f;
      });
  EXPECT_EQ(count_of(log, "Some fields are undefined"), 0) << log;
  EXPECT_FLOAT_EQ(refine::Job.Options.T_ini, 8.0f);  // kept
  EXPECT_FLOAT_EQ(refine::Job.Options.Anneal, 0.85f);
  EXPECT_EQ(refine::Job.Options.ISwap, 0);
  // The count of switched coefficients is at most the model's 12: its spin
  // box holds no more.
  Editor_Scratch t;
  const std::string log2 = general_test_run(
      t, "button 1002\nbutton 1040\nexpect-refused\nset 1230 50\nbutton 1\nbutton 2\n",
      [](refine::Run_Options_Type& o) { o.Cry = 3; });
  EXPECT_EQ(count_of(log2, "<< set 1230 50 (refused: field 1230 holds a whole number in 0..12) expected"), 1) << log2;
  EXPECT_EQ(refine::Job.Options.Var_Real_Imag, 0);
}

}  // namespace quillbox_general_test
}  // namespace quillbox
