// The phases dialog on the LaMnO3 job (phase 1 nuclear, Jbt 0; phase 2
// magnetic, Jbt 1; both ATZ 967.36): OK untouched, the kinds of list 1270,
// the fields kept across phases and stored on OK only, the coefficient mode
// per phase, Add and Delete, and the kind passed to the symmetry dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "korv_text.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_phases.h"
#include "quillbox_dialogs_test_run.h"
#include "quillbox_test_session.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_phases_test {

using test::count_of;
using test::Editor_Scratch;

std::string phases_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                       refine::Job_Model_Type* before = nullptr) {
  return test::Dialog_Test_Run(s, "button 1005\n", script, "", set, before);
}

std::string name(int k) { return std::string(korv::trimmed(refine::Job.Phases(k).Phase_Name)); }

// A coefficient within 0.001 of 0 opens in the automatic mode, whose OK
// stores exactly 0; a larger one keeps all its digits.
TEST(QuillboxPhases, OkUntouchedKeepsTheModelWhateverTheKindAndCoefficient) {
  struct Case {
    int jbt;
    float atz, stored;
  } cases[] = {{0, 967.36f, 967.36f},   {6, 967.36f, 967.36f},     {-15, 0.0f, 0.0f},
               {3, 0.0005f, 0.0f},      {1, -0.001f, 0.0f},        {2, 1234.5678f, 1234.5678f},
               {0, 0.0011f, 0.0011f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jbt);
    Editor_Scratch s;
    refine::Job_Model_Type before;
    phases_run(s, "button 1140\nbutton 1136\nbutton 1\n",
               [c] {
                 refine::Job.Phases(1).Jbt = c.jbt;
                 refine::Job.Phases(1).ATZ = c.atz;
               },
               &before);
    EXPECT_EQ(refine::Job.Phases(1).ATZ, c.stored);
    before.Phases(1).ATZ = c.stored;
    EXPECT_TRUE(refine::Job == before);
  }
}

TEST(QuillboxPhases, TheKindListMapsEachEntryToItsJbt) {
  const int jbt[] = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15};
  for (int entry = 1; entry <= 13; ++entry) {
    EXPECT_EQ(Phase_Kind_Jbt(entry, 99), jbt[entry - 1]);
    EXPECT_EQ(Phase_Kind_Entry(jbt[entry - 1]), entry);
  }
  EXPECT_EQ(Phase_Kind_Jbt(0, 6), 6);
  EXPECT_EQ(Phase_Kind_Jbt(14, 6), 6);
  EXPECT_EQ(Phase_Kind_Entry(6), 0);
  // through the dialog: entry 11 of phase 2 stored as -10
  Editor_Scratch s;
  phases_run(s, "button 1140\nselect 1270 11\nbutton 1\n");
  EXPECT_EQ(refine::Job.Phases(1).Jbt, 0);
  EXPECT_EQ(refine::Job.Phases(2).Jbt, -10);
}

// Only the phase shown at OK takes the fields: moving to another phase drops
// what was typed for the one left, and a coefficient that does not read
// leaves ATZ as it was, without a message.
TEST(QuillboxPhases, OnlyThePhaseShownAtOkIsStored) {
  struct Case {
    const char* name;
    const char* script;
    const char* name1;
    const char* name2;
    float atz1, atz2;
  } cases[] = {
      {"ok", "set 1239 First\nbutton 1140\nset 1239 Second\nselect 1205 1\nbutton 1\n", "LaMnO3 Pnma", "Second", 967.36f,
       0.0f},
      {"cancel", "set 1239 First\nbutton 1140\nset 1239 Second\nbutton 2\n", "LaMnO3 Pnma", "LaMnO3 magnetic Pn'ma'",
       967.36f, 967.36f},
      {"value dropped by moving", "set 1268 12.5\nbutton 1141\nbutton 1137\nbutton 1\n", "LaMnO3 Pnma",
       "LaMnO3 magnetic Pn'ma'", 967.36f, 967.36f},
      {"value", "button 1141\nset 1268 12.5\nbutton 1\n", "LaMnO3 Pnma", "LaMnO3 magnetic Pn'ma'", 967.36f, 12.5f},
      {"no number", "set 1268 12x\nbutton 1\n", "LaMnO3 Pnma", "LaMnO3 magnetic Pn'ma'", 967.36f, 967.36f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor_Scratch s;
    const std::string log = phases_run(s, c.script);
    EXPECT_EQ(name(1), c.name1);
    EXPECT_EQ(name(2), c.name2);
    EXPECT_FLOAT_EQ(refine::Job.Phases(1).ATZ, c.atz1);
    EXPECT_FLOAT_EQ(refine::Job.Phases(2).ATZ, c.atz2);
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;  // no message of its own
    EXPECT_EQ(count_of(log, "is not a number"), 0) << log;
  }
}

// The coefficient follows the radio pair, not the phase shown: phase 1
// automatic (ATZ 0) opens the dialog in that mode, phase 2 is then shown
// with 0.00 whatever its ATZ, and OK stores 0 for it.  Each click of the
// pair acts: "Provided by user" shows the phase's ATZ again.
TEST(QuillboxPhases, TheCoefficientFollowsTheRadioState) {
  Editor_Scratch s;
  const std::string log = phases_run(s, "button 1140\nbutton 1\n", [] { refine::Job.Phases(1).ATZ = 0.0f; });
  EXPECT_EQ(log.find("dialog-field 2 1268 = \"967.36\""), std::string::npos) << log;
  EXPECT_FLOAT_EQ(refine::Job.Phases(2).ATZ, 0.0f);
  EXPECT_FLOAT_EQ(refine::Job.Phases(1).ATZ, 0.0f);
  Editor_Scratch t;
  const std::string clicks = phases_run(t, "select 1205 1\nselect 1205 2\nselect 1205 1\nselect 1205 2\nbutton 1\n");
  EXPECT_EQ(count_of(clicks, "dialog-field 2 1268 = \"967.36\""), 2) << clicks;
  EXPECT_EQ(count_of(clicks, "dialog-field 2 1268 = \"0.00\""), 2) << clicks;
  EXPECT_FLOAT_EQ(refine::Job.Phases(1).ATZ, 967.36f);
}

TEST(QuillboxPhases, AddAndDelete) {
  {
    // Add: a fresh third phase, structural model, named on OK; kept after Cancel too
    for (const char* end : {"set 1239 Third\nbutton 1\n", "button 2\n"}) {
      SCOPED_TRACE(end);
      Editor_Scratch s;
      phases_run(s, std::string("button 1138\n") + end, [] {
        // a stale third slot, as a deleted phase leaves it
        refine::Ensure_Phase_Slots(refine::Job, 3);
        refine::Job.Phases(3).Nat = 5;
        refine::Job.Phases(3).Jbt = 4;
      });
      EXPECT_EQ(refine::Job.Options.Nph, 3);
      EXPECT_EQ(refine::Job.Phases(3).Nat, 0);
      EXPECT_EQ(refine::Job.Phases(3).Jbt, std::string(end) == "button 2\n" ? 0 : 0);
      EXPECT_EQ(name(3), std::string(end) == "button 2\n" ? "" : "Third");
      EXPECT_EQ(refine::Job.Patterns(1).Phase(3).Contribution, 0);
    }
  }
  {
    // at 16 phases Add adds nothing: phase 16 is shown with kind entry 1,
    // which OK stores
    Editor_Scratch s;
    const std::string log = phases_run(s, "button 1138\nbutton 1\n", [] {
      refine::Ensure_Phase_Slots(refine::Job, 16);
      for (int k = 3; k <= 16; ++k) korv::set_text(refine::Job.Phases(k).Phase_Name, "p" + std::to_string(k));
      refine::Job.Phases(16).Jbt = 2;
      refine::Job.Options.Nph = 16;
    });
    EXPECT_EQ(refine::Job.Options.Nph, 16);
    EXPECT_EQ(name(16), "p16");
    EXPECT_EQ(refine::Job.Phases(16).Jbt, 0);
    EXPECT_NE(log.find("Phase Information: Phase 16"), std::string::npos) << log;
  }
  {
    // Delete phase 1 of 2: phase 2 moves into slot 1 with its atom
    Editor_Scratch s;
    const int nat2 = 1;
    phases_run(s, "button 1139\nbutton 1\n");
    EXPECT_EQ(refine::Job.Options.Nph, 1);
    EXPECT_EQ(name(1), "LaMnO3 magnetic Pn'ma'");
    EXPECT_EQ(refine::Job.Phases(1).Nat, nat2);
    EXPECT_EQ(std::string(korv::trimmed(refine::Job.Atoms(1).Label)), "Mn");
  }
  {
    // Delete the last phase: only the count drops
    Editor_Scratch s;
    phases_run(s, "button 1141\nbutton 1139\nbutton 1\n");
    EXPECT_EQ(refine::Job.Options.Nph, 1);
    EXPECT_EQ(name(1), "LaMnO3 Pnma");
  }
}

TEST(QuillboxPhases, SymmetryGetsTheKindSelectedNotTheStoredOne) {
  Editor_Scratch s;
  std::vector<std::string> calls;
  phases_run(s, "button 1140\nselect 1270 9\nbutton 1232\nbutton 1283\nbutton 2\n", [&calls] {
    // the installed dialogs replaced by recorders
    Phase_Dialogs.Symmetry = [&calls](int n, int jbt) { calls.push_back(std::to_string(n) + " " + std::to_string(jbt)); };
    Phase_Dialogs.Contribution = [&calls](int n) { calls.push_back("contribution " + std::to_string(n)); };
  });
  Phase_Dialogs = Phase_Dialogs_Type{};
  EXPECT_EQ(calls, (std::vector<std::string>{"2 5", "contribution 2"}));
  EXPECT_EQ(refine::Job.Phases(2).Jbt, 1);
}


TEST(QuillboxPhases, TheCaptionNamesTheShownPhase) {
  {  // LaMnO3: phase 1 at opening, phase 2 after Next, phase 1 again after First
    Editor_Scratch s;
    const std::string log = phases_run(s, "button 1140\nbutton 1136\nbutton 2\n");
    EXPECT_NE(log.find("id=101 caption=\"Phase Information: Phase 1\""), std::string::npos) << log;
    const size_t next = log.find(" \"Phase Information: Phase 2\"");
    ASSERT_NE(next, std::string::npos) << log;
    EXPECT_EQ(log.rfind("title ", next), log.rfind("\n", next) + 1) << log;
    EXPECT_NE(log.find(" \"Phase Information: Phase 1\"", next), std::string::npos) << log;
  }
  {  // no phase: the caption stays the resource's
    Editor_Scratch s;
    const std::string log = phases_run(s, "button 2\n", [] { refine::Job.Options.Nph = 0; });
    EXPECT_NE(log.find("id=101 caption=\"Phases Information\""), std::string::npos) << log;
    EXPECT_EQ(log.find("Phase Information: Phase"), std::string::npos) << log;
  }
}

TEST(QuillboxPhases, TheNavigationButtonsNameTheirMoveInTheirTooltips) {
  Editor_Scratch s;
  const std::string log = phases_run(s, "button 2\n");
  const char* const buttons[][2] = {{"1136", "First Phase"}, {"1137", "Previous Phase"}, {"1138", "Add Phase"},
                                    {"1139", "Delete Phase"}, {"1140", "Next Phase"},    {"1141", "Last Phase"}};
  for (const auto& [id, tip] : buttons) {
    const size_t at = log.find(std::string("button ") + id + " ");
    ASSERT_NE(at, std::string::npos) << id << "\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(std::string("tooltip \"") + tip + "\""), std::string::npos) << line;
  }
}

// The six moves are icon buttons, each with its caption under it in dark
// blue (0, 0, 128).
TEST(QuillboxPhases, TheNavigationButtonsAreIconsWithCaptionsUnderThem) {
  Editor_Scratch s;
  const std::string log = phases_run(s, "button 2\n");
  test::Expect_Icon_Moves_With_Captions(log, {
      {"1136", "First Phase", "1057", "Initial"},
      {"1137", "Previous Phase", "1021", "Previous"},
      {"1138", "Add Phase", "1015", "Add"},
      {"1139", "Delete Phase", "1016", "Del"},
      {"1140", "Next Phase", "1017", "Next"},
      {"1141", "Last Phase", "1056", "Last"}});
}

// "Contribution to Patterns" in a job without patterns: off at opening with
// a phase, on once Add has made the first phase (with one pattern or none).
TEST(QuillboxPhases, TheContributionButtonWithoutPatterns) {
  struct Case {
    int phases, patterns;
    const char* script;
    bool on;
  } cases[] = {{1, 0, "button 2\n", false}, {0, 0, "button 1138\nbutton 2\n", true},
               {0, 1, "button 1138\nbutton 2\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.phases) + " " + std::to_string(c.patterns) + " " + c.script);
    Editor_Scratch s;
    const std::string log = phases_run(s, c.script, [&] {
      refine::Job.Options.Nph = c.phases;
      refine::Run_Dimensions.NPATT = c.patterns;
    });
    // the last word on the button: its state after Add, or as the dialog opened
    const size_t state = log.rfind("dialog-state 2 1283 ");
    const size_t shown = log.find("button 1283 in 1050 \"Contribution to Patterns\"");
    ASSERT_NE(shown, std::string::npos) << log;
    const bool on = state != std::string::npos && state > shown
                        ? log.compare(state, log.find('\n', state) - state, "dialog-state 2 1283 enabled") == 0
                        : log.compare(shown, log.find('\n', shown) - shown,
                                      "button 1283 in 1050 \"Contribution to Patterns\"") == 0;
    EXPECT_EQ(on, c.on) << log;
  }
}

}  // namespace quillbox_phases_test
}  // namespace quillbox
