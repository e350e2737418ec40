// The hkl-shift models: the coefficient layout of each Laue class, and the
// dialog on the LaMnO3 job's phase 1: rules, a class, an axis kept as given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillbox_hkl_shifts.h"
#include "quillbox_instrument.h"
#include "quillbox_refinement_dialog.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_hkl_shifts_test {

using test::count_of;
using test::Editor_Scratch;

TEST(QuillboxHklShifts, LaueClassesGiveTheirCoefficientsAndSlots) {
  struct Case {
    int mods, count;
  } cases[] = {{101, 21}, {102, 13}, {-102, 13}, {103, 9}, {104, 6}, {105, 6}, {106, 6}, {107, 6},
               {108, 5},  {112, 5},  {113, 3},   {114, 3}, {1, 0},   {-3, 0},  {57, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mods);
    EXPECT_EQ(Shift_Class_Coefficients(c.mods).size(), static_cast<size_t>(c.count));
  }
  // "1 2/m 1": D2 in slots 1-4, D4 in slots 7-15 of the coefficient row
  const std::vector<Shift_Coefficient> m = Shift_Class_Coefficients(102);
  std::vector<int> slots;
  for (const Shift_Coefficient& k : m) slots.push_back(k.Slot - 63);
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(m[3].Heading, "D2_101");
  EXPECT_EQ(m[12].Heading, "D4_103");
  const std::vector<Shift_Coefficient> cubic = Shift_Class_Coefficients(113);
  EXPECT_EQ(cubic[2].Heading, "D4_220");
  EXPECT_EQ(cubic[2].Slot - 63, 8);
  EXPECT_EQ(Shift_Class_Code(3), -102);
  EXPECT_EQ(Shift_Class_Entry(114), 15);
  EXPECT_EQ(Shift_Class_Entry(57), 0);
}

std::string shifts_run(Editor_Scratch& s, const std::string& script, const std::function<void()>& set = {},
                       refine::Job_Model_Type* before = nullptr) {
  s.copy("lamno3.pcr");
  Install_Refinement_Dialogs();
  Install_Refinement_Page_Dialogs();
  Job_Dialogs.Output = [set, before] {
    if (set) set();
    if (before) *before = refine::Job;
  };
  return s.run("button 1008\n" + script + "close\n", {"lamno3"});
}

std::string rule_row(int r, const char* ints, const char* shift) {
  std::string out;
  std::string rest = ints;
  for (int i = 1; i <= 5; ++i) {
    const size_t sp = rest.find(' ');
    out += "cell 1277 " + std::to_string(i) + " " + std::to_string(r) + " " + rest.substr(0, sp) + "\n";
    rest = sp == std::string::npos ? "" : rest.substr(sp + 1);
  }
  return out + "cell 1277 6 " + std::to_string(r) + " " + shift + "\n";
}

TEST(QuillboxHklShifts, RulesAndAClassAreStoredAsTheyRead) {
  // the shifts out of use open with the global shifts empty: typed here
  const std::string open = "button 1030\nbutton 1383\ncheck 1386 1\ncell 1259 1 1 0\ncell 1259 3 1 0\ncell 1259 5 1 0\n";
  {  // three complete rules: ModS -3
    Editor_Scratch s;
    const std::string log = shifts_run(s, open + "tab 1204 2\n" + rule_row(1, "1 0 0 2 0", "0.01") +
                                             rule_row(2, "0 100 0 2 1", "0.02") + rule_row(3, "0 0 1 2 -250", "-0.03") +
                                             "cellcheck 1277 7 2 1\nbutton 1\nbutton 1\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    EXPECT_EQ(ph.Sol, 1);
    EXPECT_EQ(ph.ModS, -3);
    EXPECT_EQ(ph.Shift_Integers(4, 2), 2);
    EXPECT_EQ(ph.Shift_Integers(5, 2), 1);
    // integers past two places, which the rule line holds in seven
    EXPECT_EQ(ph.Shift_Integers(2, 2), 100);
    EXPECT_EQ(ph.Shift_Integers(5, 3), -250);
    const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(1).Params;
    EXPECT_EQ(pp.Values(66), -0.03f);
    EXPECT_EQ(pp.Codes(65), 1.0f);
  }
  {  // one rule: refused; Cancel then keeps Sol and the row read, the
     // model of the shifts as it was
    Editor_Scratch s;
    refine::Job_Model_Type before;
    const std::string log =
        shifts_run(s, open + "tab 1204 2\n" + rule_row(1, "1 0 0 2 0", "0.01") + "button 1\nanswer ok\nbutton 2\nbutton 1\n",
                   {}, &before);
    EXPECT_EQ(count_of(log, "Insufficient number of relations"), 1) << log;
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(1);
    EXPECT_EQ(ph.Sol, 1);
    EXPECT_EQ(ph.ModS, before.Phases(1).ModS);
    EXPECT_EQ(ph.Shift_Integers(4, 1), 2);
    EXPECT_EQ(refine::Job.Patterns(1).Phase(1).Params.Values(64), 0.01f);
  }
  {  // a class with a coefficient left empty: the box, then the dialog
     // closes with the class and the coefficients that read stored
    Editor_Scratch s;
    std::string script = open + "tab 1204 3\nselect 1284 2\n";
    for (int k = 1; k <= 12; ++k) script += "cell 1412 " + std::to_string(2 * k - 1) + " 1 " + std::to_string(k) + "\n";
    const std::string log = shifts_run(s, script + "cell 1412 25 1 \"\"\nbutton 1\nanswer ok\nbutton 1\n");
    EXPECT_EQ(count_of(log, "Some Cells are undefined"), 1) << log;
    EXPECT_EQ(refine::Job.Phases(1).ModS, 102);
    const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(1).Params;
    EXPECT_EQ(pp.Values(64), 1.0f);
    EXPECT_EQ(pp.Values(70), 5.0f);
  }
  {  // the class "1 2/m 1": its 13 coefficients into slots 1-4 and 7-15
    Editor_Scratch s;
    std::string script = open + "tab 1204 3\nselect 1284 2\n";
    for (int k = 1; k <= 13; ++k) script += "cell 1412 " + std::to_string(2 * k - 1) + " 1 " + std::to_string(k) + "\n";
    const std::string log = shifts_run(s, script + "button 1\nbutton 1\n");
    EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
    EXPECT_EQ(refine::Job.Phases(1).ModS, 102);
    const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(1).Params;
    EXPECT_EQ(pp.Values(64), 1.0f);
    EXPECT_EQ(pp.Values(67), 4.0f);
    EXPECT_EQ(pp.Values(68), 0.0f);
    EXPECT_EQ(pp.Values(70), 5.0f);
    EXPECT_EQ(pp.Values(78), 13.0f);
    EXPECT_NE(log.find("column-title 7 \"D2_101\""), std::string::npos) << log;
  }
  {  // a cosine axis (ModS 1) opened and OK untouched stays a cosine axis
    Editor_Scratch s;
    refine::Job_Model_Type before;
    shifts_run(s, "button 1030\nbutton 1383\nbutton 1\nbutton 1\n",
               [] {
                 refine::Job.Phases(1).Sol = 1;
                 refine::Job.Phases(1).ModS = 1;
                 refine::Job.Phases(1).Shift_Axis = {{0.0f, 0.0f, 1.0f, 0.0f}};
               },
               &before);
    EXPECT_TRUE(refine::Job == before);
  }
}

// The Laue-class page of a phase on another model offers no class until one
// is chosen: OK there stores nothing of the page and closes, the axis kept.
TEST(QuillboxHklShifts, TheClassPageWithNoClassChosenStoresNothing) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = shifts_run(s, "button 1030\nbutton 1383\ntab 1204 3\nbutton 1\nbutton 1\n",
                                     [] {
                                       refine::Job.Phases(1).Sol = 1;
                                       refine::Job.Phases(1).ModS = -1;
                                       refine::Job.Phases(1).Shift_Axis = {{0.0f, 0.0f, 1.0f, 0.0f}};
                                     },
                                     &before);
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Job.Phases(1).ModS, -1);
  EXPECT_TRUE(refine::Job == before);
}

// Refine All and Fix All on the class page with no class chosen act on
// every value column the grid has (the twelve of the opening layout).
TEST(QuillboxHklShifts, RefineAllWithNoClassChosenTakesEveryColumnOfTheGrid) {
  for (const char* button : {"1342", "1343"}) {
    SCOPED_TRACE(button);
    Editor_Scratch s;
    const std::string log = shifts_run(s, std::string("button 1030\nbutton 1383\ntab 1204 3\ncell 1412 1 1 0.5\n"
                                                      "cell 1412 11 1 0.25\ncellcheck 1412 12 1 ") +
                                              (button[3] == '2' ? "0" : "1") + "\nbutton " + button + "\nbutton 2\nbutton 1\n",
                                          [] {
                                            refine::Job.Phases(1).Sol = 1;
                                            refine::Job.Phases(1).ModS = -1;
                                            refine::Job.Phases(1).Shift_Axis = {{0.0f, 0.0f, 1.0f, 0.0f}};
                                          });
    const size_t at = log.find(std::string("<< button ") + button);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string after = log.substr(at, log.find("<< button 2", at) - at);
    const std::string code = button[3] == '2' ? "\"1\"" : "\"0\"";
    EXPECT_NE(after.find("1412 cell 1 1 = \"0.50000\""), std::string::npos) << after;
    EXPECT_NE(after.find("1412 cell 2 1 = " + code), std::string::npos) << after;
    EXPECT_NE(after.find("1412 cell 11 1 = \"0.25000\""), std::string::npos) << after;
    EXPECT_NE(after.find("1412 cell 12 1 = " + code), std::string::npos) << after;
  }
}

// Shifts out of use: the global shifts are not shown, the axis grid takes
// no input, the coefficient grid has the six second-order columns; ticking
// the box and pressing OK untyped finds the shifts undefined and stays open.
TEST(QuillboxHklShifts, ShiftsOutOfUseOpenEmpty) {
  Editor_Scratch s;
  refine::Job_Model_Type before;
  const std::string log = shifts_run(s, "button 1030\nbutton 1383\ncheck 1386 1\nbutton 1\nanswer ok\nbutton 2\nbutton 1\n",
                                     [] {
                                       refine::Job.Phases(1).Sol = 0;
                                       refine::Job.Patterns(1).Phase(1).Params.Values(38) = 0.25f;
                                     },
                                     &before);
  EXPECT_NE(log.find("caption=\"HKL Shifts: Phase  1   Pattern 1 \""), std::string::npos) << log;
  const std::string opening = log.substr(0, log.find("<< check 1386 1"));
  EXPECT_EQ(opening.find("1259 cell 1 1 = "), std::string::npos) << opening;
  EXPECT_NE(opening.find("\"Sh3\":real(f8.4) rows 1 disabled"), std::string::npos) << opening;
  EXPECT_EQ(count_of(log, "Some cells are undefined"), 1) << log;
  // the box is stored before the shifts are read; the shifts stay as they were
  EXPECT_EQ(refine::Job.Phases(1).Sol, 1);
  EXPECT_EQ(refine::Job.Patterns(1).Phase(1).Params.Values(38), 0.25f);
}

// Refine All sets the global shifts refined only while their grid takes
// input: with the shifts out of use it changes nothing.
TEST(QuillboxHklShifts, RefineAllWithTheShiftsOutOfUseChangesNothing) {
  Editor_Scratch s;
  const std::string log =
      shifts_run(s, "button 1030\nbutton 1383\ncheck 1386 1\ncell 1259 1 1 0.5\ncell 1259 3 1 0.25\ncell 1259 5 1 0.125\n"
                "cell 1260 1 1 0\ncell 1260 2 1 0\ncell 1260 3 1 1\ncheck 1386 0\nbutton 1342\ncheck 1386 1\nbutton 1\nbutton 1\n");
  const refine::Phase_Pattern_Params& pp = refine::Job.Patterns(1).Phase(1).Params;
  EXPECT_EQ(count_of(log, "title=\"Error Message\""), 0) << log;
  EXPECT_EQ(refine::Job.Phases(1).Sol, 1);
  EXPECT_EQ(pp.Values(38), 0.5f);
  for (int slot : {38, 39, 40}) EXPECT_EQ(pp.Codes(slot), 0.0f) << slot;
}

}  // namespace quillbox_hkl_shifts_test
}  // namespace quillbox
