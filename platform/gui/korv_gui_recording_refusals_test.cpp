#include "korv_gui_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace korv::gui {
namespace korv_gui_recording_refusals_test {

// A menu with a greyed item and a greyed popup, a toolbar button of a
// command without a menu item, and a dialog of two tab pages.
constexpr const char* resources = R"RC(
menu 30001
  popup "&File"
    item 40010 "1. <Empty>"
    item 40011 "&Open"
  end
  popup "&Tools"
    item 40020 "&Fit"
  end
end
toolbar 30101
  button 40030 "print.png"
end
dialog 400 "Job"
  tab 1200 pages 401 402
  button 1 "OK"
end
dialog 401 "General"
  button 1301 "Atoms"
  button 1302 "Background"
  check 1303 "Refine"
  check 1304 "Fix"
end
dialog 402 "More"
  edit 1401 "Title:"
  button 1402 "Run"
end
)RC";

constexpr MessageKind none{};  // no message came

struct Case {
  const char* what;
  const char* script;
  bool tab_disabled;      // the whole tab control greyed
  MessageKind kind;       // the message that comes of it
  int value;              // its value1
  const char* logged;     // a line of the log
  size_t surprises;       // lines that went against the script
};

// File > 1. <Empty> greyed, Tools greyed, button 40030 greyed; on the pages
// Background and Refine greyed, page 2 greyed.
struct GuiRecordingRefusals : fixture::Recording_Test {
  void prepare(bool tab_disabled) {
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(resource_parse(resources, "refusals.rc", set, error)) << error;
    resource_use(set);
    Menu menu = *resource_menu(30001);
    menu[1].enabled = false;
    ASSERT_TRUE(set_menu(0, menu));
    ASSERT_TRUE(toolbar_show(0, 1, 30101));
    ASSERT_TRUE(menu_set_enabled(40010, false));
    ASSERT_TRUE(menu_set_enabled(40030, false));
    ASSERT_TRUE(dialog_load(400));
    select_dialog(401);
    ASSERT_TRUE(dialog_field_state(1302, field_disabled));
    ASSERT_TRUE(dialog_field_state(1303, field_disabled));
    select_dialog(400);
    ASSERT_TRUE(dialog_tab_enable(1200, 2, false));
    if (tab_disabled) {
      ASSERT_TRUE(dialog_field_state(1200, field_disabled));
    }
    enable_message(MessageKind::FieldChanged, true);
    ASSERT_EQ(dialog_show(ShowMode::SemiModeless), 0);
  }
};

TEST_F(GuiRecordingRefusals, GreyedControlsAreRefusedAndCountedUnlessExpected) {
  const std::vector<Case> cases = {
      {"an enabled menu item", "menu 40011", false, MessageKind::Command, 40011, "<< menu 40011\n", 0},
      {"a greyed menu item", "menu 40010", false, none, 0,
       "<< menu 40010 (refused: menu item 40010 \"1. <Empty>\" disabled)\n", 1},
      {"an item under a greyed popup", "menu 40020", false, none, 0,
       "<< menu 40020 (refused: menu item 40020 \"&Fit\" under popup \"&Tools\" disabled)\n", 1},
      {"a greyed toolbar button", "menu 40030", false, none, 0,
       "<< menu 40030 (refused: toolbar button 40030 disabled)\n", 1},
      {"a command no menu or toolbar shows", "menu 40040", false, MessageKind::Command, 40040, "<< menu 40040\n", 0},
      {"an expected refusal", "expect-refused\nmenu 40010", false, none, 0,
       "<< menu 40010 (refused: menu item 40010 \"1. <Empty>\" disabled) expected\n", 0},
      {"an expected refusal that did not come", "expect-refused\nmenu 40011", false, MessageKind::Command, 40011,
       "script line 2: taken, a refusal was expected: \"menu 40011\"\n", 1},
      {"an expect-refused with nothing after it", "menu 40011\nexpect-refused", false, MessageKind::Command, 40011,
       "<< menu 40011\n", 1},
      {"an enabled button of a page", "button 1301", false, MessageKind::PushButton, 1301, "<< button 1301\n", 0},
      {"a greyed button of a page", "button 1302", false, none, 0,
       "<< button 1302 (refused: button 1302 disabled)\n", 1},
      {"a button of a greyed page", "button 1402", false, none, 0,
       "<< button 1402 (refused: button 1402 on page 2 of tab 1200, page disabled)\n", 1},
      {"a button of a greyed tab control", "button 1301", true, none, 0,
       "<< button 1301 (refused: button 1301 on tab 1200 disabled)\n", 1},
      {"a greyed check box of a page", "check 1303 1", false, none, 0,
       "<< check 1303 1 (refused: check box 1303 disabled)\n", 1},
      {"an enabled check box of a page", "check 1304 1", false, MessageKind::FieldChanged, 0, "<< check 1304 1\n", 0},
      {"a field of a greyed page", "set 1401 LaMnO3", false, none, 0,
       "<< set 1401 LaMnO3 (refused: field 1401 on page 2 of tab 1200, page disabled)\n", 1},
      {"a greyed page brought on top", "tab 1200 2", false, none, 0,
       "<< tab 1200 2 (refused: page 2 of tab 1200 disabled)\n", 1},
      {"the last button of the dialog", "button 1", false, MessageKind::PushButton, 1, "<< button 1\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.script);
    ASSERT_NO_FATAL_FAILURE(prepare(c.tab_disabled));
    // What the script sent, up to the close request at its end.
    Message got;
    for (Message m = wait_message(); m.kind != MessageKind::CloseRequest; m = wait_message())
      if (m.kind == MessageKind::Command || m.kind == MessageKind::PushButton ||
          (m.kind == MessageKind::FieldChanged && got.kind != MessageKind::FieldChanged))
        got = m;
    EXPECT_EQ(got.kind, c.kind);
    if (c.kind == MessageKind::Command || c.kind == MessageKind::PushButton) {
      EXPECT_EQ(got.value1, c.value);
    }
    finish_gui();
    const std::string log = recording_log();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    const std::vector<std::string> surprises = take_recording_refusals();
    ASSERT_EQ(surprises.size(), c.surprises) << (surprises.empty() ? "" : surprises[0]);
    // Each names the line of the script it came from.
    for (const std::string& s : surprises) EXPECT_EQ(s.rfind("script line ", 0), 0u) << s;
  }
}

// The list outlives the session, so that a test that runs several sessions
// hears of each; taking it empties it.
TEST_F(GuiRecordingRefusals, RefusalsOfEverySessionAreKeptUntilTaken) {
  for (int i = 0; i < 2; ++i) {
    start("menu 40010\n");
    ASSERT_NO_FATAL_FAILURE(prepare(false));
    while (wait_message().kind != MessageKind::CloseRequest) {
    }
    finish_gui();
  }
  const std::vector<std::string> surprises = take_recording_refusals();
  ASSERT_EQ(surprises.size(), 2u);
  EXPECT_EQ(surprises[0], "script line 1: \"menu 40010\" refused: menu item 40010 \"1. <Empty>\" disabled");
  EXPECT_TRUE(take_recording_refusals().empty());
}

}  // namespace korv_gui_recording_refusals_test
}  // namespace korv::gui

namespace korv::gui {
namespace korv_gui_recording_spinner_test {

// A radius spinner (arrows 0.1, page keys 0.3, 0 to 2), a box limit of two
// decimals, an integer field, a plain real field and an integer field
// without a range.
constexpr const char* spinners = R"RC(
dialog 500 "Radius"
  real 11 "Radius" format "(f7.4)" range 0 2 step 0.1 0.3 value "1.0000"
  real 12 "Xmin :" format "(f7.2)" range -50 50 step 0.1 0.5 value "0.10"
  integer 13 "Count" range 1 5 step 2 value "4"
  real 14 "Plain" format "(f7.2)" value "3.00"
  real 15 "Greyed" format "(f7.2)" step 0.1 value "1.00"
  integer 16 "Any"
  button 1 "OK"
end
)RC";

struct Step {
  const char* line;
  int field;
  const char* value;  // the field's text afterwards (nullptr: the line is refused or bad)
};

// The dialog shown beside the loop, field 15 greyed, the script played to
// its end.
struct GuiRecordingSpinners : fixture::Recording_Test {
  void play(const std::string& script) {
    start(script);
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(resource_parse(spinners, "spinners.rc", set, error)) << error;
    resource_use(set);
    ASSERT_TRUE(dialog_load(500));
    ASSERT_TRUE(dialog_field_state(15, field_disabled));
    ASSERT_EQ(dialog_show(ShowMode::SemiModeless), 0);
    for (Message m = wait_message(); m.kind != MessageKind::CloseRequest; m = wait_message()) {
    }
  }
};

// Each line moves its spinner from where the lines above left it; the range
// holds it, a sum landing on zero writes no minus sign, a field that is no
// spinner or is greyed takes no spin.
TEST_F(GuiRecordingSpinners, ArrowsAndPageKeysStepWithinTheRange) {
  const Step steps[] = {
      {"spin 11 up", 11, "1.1000"},       {"spin 11 page-up", 11, "1.4000"},
      {"spin 11 page-up", 11, "1.7000"},  {"spin 11 page-up", 11, "2.0000"},  // 2.0 the top of the range
      {"spin 11 down", 11, "1.9000"},     {"spin 11 page-down", 11, "1.6000"},
      {"spin 12 down", 12, "0.00"},       {"spin 12 down", 12, "-0.10"},
      {"spin 12 page-down", 12, "-0.60"}, {"spin 13 down", 13, "2"},
      {"spin 13 down", 13, "1"},          {"spin 13 page-up", 13, "5"},
      {"spin 14 up", 14, nullptr},        {"spin 15 up", 15, nullptr},
      {"spin 11 sideways", 11, nullptr},
  };
  std::string script;
  for (const Step& s : steps) script += (s.field == 15 ? std::string("expect-refused\n") : "") + s.line + "\n";
  ASSERT_NO_FATAL_FAILURE(play(script));
  const std::string log = recording_log();
  // The values line by line: replay the script's effect by reading the log
  // of each step's line, then the fields at the end.
  std::string expected_11 = "1.0000", expected_12 = "0.10", expected_13 = "4";
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    const bool taken = log.find(std::string("<< ") + s.line + "\n") != std::string::npos;
    EXPECT_EQ(taken, s.value != nullptr) << log;
    if (!s.value) continue;
    (s.field == 11 ? expected_11 : s.field == 12 ? expected_12 : expected_13) = s.value;
  }
  std::string text;
  EXPECT_TRUE(dialog_get_string(11, text));
  EXPECT_EQ(text, expected_11);
  EXPECT_TRUE(dialog_get_string(12, text));
  EXPECT_EQ(text, expected_12);
  EXPECT_TRUE(dialog_get_string(13, text));
  EXPECT_EQ(text, expected_13);
  EXPECT_TRUE(dialog_get_string(14, text));
  EXPECT_EQ(text, "3.00");
  EXPECT_NE(log.find("<< spin 15 up (refused: "), std::string::npos) << log;
  EXPECT_NE(log.find("no such spinner: \"spin 14 up\""), std::string::npos) << log;
  EXPECT_NE(log.find("no direction: \"spin 11 sideways\""), std::string::npos) << log;
  EXPECT_TRUE(take_recording_refusals().empty());
}

// Each step's own value: the spin of a copy of the control.
TEST(GuiSpinValue, StepsOfATable) {
  struct Case {
    double value, step, page, lo, hi;
    const char* format;
    int steps;
    bool by_page;
    const char* expected;
  };
  const Case cases[] = {
      {1.0, 0.1, 0.3, 0, 2, "(f7.4)", 1, false, "1.1000"},
      {1.0, 0.1, 0.3, 0, 2, "(f7.4)", -1, true, "0.7000"},
      {0.05, 0.1, 0.5, 0, 2, "(f7.4)", -1, false, "0.0000"},    // held at the range's floor
      {0.1, 0.1, 0.0, -5, 5, "(f7.2)", -1, true, "0.00"},       // no page step: the step; no -0.00
      {49.8, 0.1, 0.5, -50, 50, "(f7.2)", 1, true, "50.00"},
  };
  for (const Case& c : cases) {
    Control k;
    k.kind = ControlKind::RealField;
    k.value = std::to_string(c.value);
    k.real_step = c.step;
    k.real_page_step = c.page;
    k.real_minimum = c.lo;
    k.real_maximum = c.hi;
    k.format = c.format;
    EXPECT_EQ(detail::spin_value(k, c.steps, c.by_page), c.expected) << c.value << " " << c.steps;
  }
  EXPECT_EQ(detail::format_decimals("(f7.2)"), 2);
  EXPECT_EQ(detail::format_decimals("(F10.4)"), 4);
  EXPECT_EQ(detail::format_decimals(""), 4);
}

// What a spin box on the screen cannot hold is refused, naming the field and
// its range, and the field keeps its value (the blank and the "12x" typed
// after " 5 " leave it 5); what it takes it holds as the spin box writes it
// (" 5 " as 5).  A plain real field
// is a line of text and takes anything (the program reads it).  An integer
// field without a range holds 32 bits.
TEST_F(GuiRecordingSpinners, NumberFieldsTakeOnlyWhatTheirControlCanHold) {
  struct Typed {
    const char* line;
    const char* refusal;  // nullptr: taken
  };
  const Typed typed[] = {
      {"set 13 \"\"", "field 13 holds a whole number in 1..5"},
      {"set 13 nan", "field 13 holds a whole number in 1..5"},
      {"set 13 -1", "field 13 holds a whole number in 1..5"},
      {"set 13 6", "field 13 holds a whole number in 1..5"},
      {"set 13 1e308", "field 13 holds a whole number in 1..5"},
      {"set 13 3.5", "field 13 holds a whole number in 1..5"},
      {"set 13 2147483648", "field 13 holds a whole number in 1..5"},
      {"set 13 \" 5 \"", nullptr},
      {"set 13 \"  \"", "field 13 holds a whole number in 1..5"},
      {"set 13 12x", "field 13 holds a whole number in 1..5"},
      {"set 16 2147483648", "field 16 holds a whole number in -2147483648..2147483647"},
      {"set 16 -2147483648", nullptr},
      {"set 11 nan", "field 11 holds a number in 0..2"},
      {"set 11 \"\"", "field 11 holds a number in 0..2"},
      {"set 11 1e308", "field 11 holds a number in 0..2"},
      {"set 11 1.5", nullptr},
      {"set 14 nan", nullptr},
  };
  std::string script;
  for (const Typed& t : typed) script += std::string(t.refusal ? "expect-refused\n" : "") + t.line + "\n";
  ASSERT_NO_FATAL_FAILURE(play(script));
  const std::string log = recording_log();
  fixture::expect_taken_or_refused(log, typed);
  EXPECT_TRUE(take_recording_refusals().empty());
  std::string text;
  EXPECT_TRUE(dialog_get_string(13, text));
  EXPECT_EQ(text, "5");
  int n = 0;
  EXPECT_TRUE(dialog_get_integer(13, n));
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(dialog_get_string(11, text));
  EXPECT_EQ(text, "1.5");
  EXPECT_TRUE(dialog_get_string(14, text));
  EXPECT_EQ(text, "nan");
}

// An edit field and a grid's text column of a typed length: the script
// types what the screen's line takes (characters, not bytes: "Müll" is
// four), a longer text is refused naming the limit and leaves the field as
// it was; the dump names the length (and a grid whose rows carry no
// labels).  A text the program puts is not cut.
struct GuiRecordingTypedLength : fixture::Recording_Test {};

TEST_F(GuiRecordingTypedLength, AnEditFieldAndAGridColumnTakeTheirLength) {
  constexpr const char* typed = R"RC(
dialog 600 "Labels"
  edit 10 "Label:" length 4
  grid 20 "" template 601 rows 2 no-row-labels
  button 1 "OK"
end
dialog 601
  edit 1 "Atom" length 2
  edit 2 "Note"
end
)RC";
  const fixture::Script_Line lines[] = {
      {"set 10 Mn2a", nullptr},
      {"set 10 Mn2ab", "field 10 takes at most 4 characters"},
      {"set 10 Müll", nullptr},
      {"cell 20 1 1 Mn", nullptr},
      {"cell 20 1 2 Mn2", "cell 1,2 of grid 20 takes at most 2 characters"},
      {"cell 20 2 1 \"a longer note\"", nullptr},
  };
  start(fixture::script_of(lines));
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse(typed, "typed.rc", set, error)) << error;
  resource_use(set);
  ASSERT_TRUE(dialog_load(600));
  ASSERT_TRUE(grid_put_cell(20, 1, 2, "O1b"));  // the program's own text stays whole
  ASSERT_EQ(dialog_show(ShowMode::SemiModeless), 0);
  for (Message m = wait_message(); m.kind != MessageKind::CloseRequest; m = wait_message()) {
  }
  const std::string log = recording_log();
  EXPECT_NE(log.find("  edit 10 \"Label:\" = \"\" length 4\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" columns \"Atom\":text(2) \"Note\":text rows 2 no-row-labels\n"), std::string::npos) << log;
  fixture::expect_taken_or_refused(log, lines);
  EXPECT_TRUE(take_recording_refusals().empty());
  std::string text;
  EXPECT_TRUE(dialog_get_string(10, text));
  EXPECT_EQ(text, "Müll");
  EXPECT_TRUE(grid_get_cell(20, 1, 1, text));
  EXPECT_EQ(text, "Mn");
  EXPECT_TRUE(grid_get_cell(20, 1, 2, text));
  EXPECT_EQ(text, "O1b");
  EXPECT_TRUE(grid_get_cell(20, 2, 1, text));
  EXPECT_EQ(text, "a longer note");
  // A length is a number of 1 or more, on an edit field only.
  for (const char* bad : {"dialog 7\n  edit 1 \"A\" length 0\nend\n", "dialog 7\n  combo 1 \"A\" length 3\nend\n"}) {
    ResourceSet none;
    EXPECT_FALSE(resource_parse(bad, "bad.rc", none, error)) << bad;
    EXPECT_NE(error.find("bad.rc:2:"), std::string::npos) << error;
  }
}

// A grid's integer and real columns of a template with a range hold what
// the plain field of that kind and range holds: a typed value outside the
// range (or none) is refused naming the cell and the range, and the cell
// keeps its value; the ends are taken, an integer as its spin box writes
// it.  A column without a range takes any text, and what the program puts
// (a value outside the range too) stays and reads back whole.
struct GuiRecordingRangedColumns : fixture::Recording_Test {};

TEST_F(GuiRecordingRangedColumns, ATypedValueOutsideAColumnsRangeIsRefused) {
  constexpr const char* rc = R"RC(
dialog 620 "Atoms"
  grid 20 "" template 621 rows 20
  button 1 "OK"
end
dialog 621
  edit 1 "Atom"
  integer 2 "Species" range 0 16
  real 3 "Occupancy" format "(f6.3)" range 0 1
  integer 4 "Count"
  real 5 "x"
end
)RC";
  struct Case {
    int column;
    const char* typed;
    const char* refusal;  // nullptr: taken
    const char* held;     // the cell's text after it (refused: the program's fill)
  };
  // Each case in a row of its own, the program's fill "9" or "0.500" before.
  const Case cases[] = {
      {2, "7", nullptr, "7"},
      {2, "16", nullptr, "16"},
      {2, "0", nullptr, "0"},
      {2, "\" 012 \"", nullptr, "12"},
      {2, "17", "holds a whole number in 0..16", "9"},
      {2, "-1", "holds a whole number in 0..16", "9"},
      {2, "3.5", "holds a whole number in 0..16", "9"},
      {2, "12x", "holds a whole number in 0..16", "9"},
      {2, "\"\"", "holds a whole number in 0..16", "9"},
      {2, "2147483648", "holds a whole number in 0..16", "9"},
      {3, "0.25", nullptr, "0.25"},
      {3, "1", nullptr, "1"},
      {3, "0.000", nullptr, "0.000"},
      {3, "1.001", "holds a number in 0..1", "0.500"},
      {3, "-0.25", "holds a number in 0..1", "0.500"},
      {3, "nan", "holds a number in 0..1", "0.500"},
      {4, "99999", nullptr, "99999"},
      {4, "abc", nullptr, "abc"},
      {5, "1e6", nullptr, "1e6"},
  };
  std::vector<std::string> lines, refusals;
  std::string script;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    lines.push_back("cell 20 " + std::to_string(c.column) + " " + std::to_string(i + 1) + " " + c.typed);
    refusals.push_back(c.refusal ? "cell " + std::to_string(c.column) + "," + std::to_string(i + 1) + " of grid 20 " +
                                       c.refusal
                                 : std::string());
    script += std::string(c.refusal ? "expect-refused\n" : "") + lines.back() + "\n";
  }
  start(script + "button 1\n");
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse(rc, "ranged.rc", set, error)) << error;
  resource_use(set);
  ASSERT_TRUE(dialog_load(620));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int row = static_cast<int>(i) + 1;
    if (cases[i].column == 2) {
      ASSERT_TRUE(grid_put_cell_integer(20, 2, row, 9));
    } else if (cases[i].column == 3) {
      ASSERT_TRUE(grid_put_cell_real(20, 3, row, 0.5));
    }
  }
  // The program's own values outside the ranges stay and read back whole.
  ASSERT_TRUE(grid_put_cell_integer(20, 2, 20, 40));
  ASSERT_TRUE(grid_put_cell_real(20, 3, 20, 2.5));
  EXPECT_EQ(dialog_show(), 1);
  const std::string log = recording_log();
  EXPECT_TRUE(take_recording_refusals().empty());
  EXPECT_NE(log.find(" columns \"Atom\":text \"Species\":integer[0..16] \"Occupancy\":real(f6.3)[0..1] "
                     "\"Count\":integer \"x\":real rows 20\n"),
            std::string::npos)
      << log;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(lines[i]);
    if (cases[i].refusal)
      EXPECT_NE(log.find("<< " + lines[i] + " (refused: " + refusals[i] + ") expected\n"), std::string::npos) << log;
    else
      EXPECT_NE(log.find("<< " + lines[i] + "\n"), std::string::npos) << log;
    std::string text;
    EXPECT_TRUE(grid_get_cell(20, cases[i].column, static_cast<int>(i) + 1, text));
    EXPECT_EQ(text, cases[i].held);
  }
  int n = 0;
  EXPECT_TRUE(grid_get_cell_integer(20, 2, 20, n));
  EXPECT_EQ(n, 40);
  double x = 0;
  EXPECT_TRUE(grid_get_cell_real(20, 3, 20, x));
  EXPECT_EQ(x, 2.5);
}

// An integer field without arrows ("no-spin") is typed only: the dump
// names it, a step of its arrows is refused, and a typed value is told as
// the focus moves in and later leaves, never as a change in place; an
// integer spinner beside it tells each change at once.
struct GuiRecordingIntegerEdit : fixture::Recording_Test {};

TEST_F(GuiRecordingIntegerEdit, AFieldWithoutArrowsIsTypedAndToldAsTheFocusLeaves) {
  constexpr const char* rc = R"RC(
dialog 610 "Numors"
  integer 30 "Numor:" value "0" range 0 2147483647 no-spin
  integer 31 "to:" value "0" range 0 500
  button 1 "OK"
end
)RC";
  const fixture::Script_Line lines[] = {
      {"set 30 4801", nullptr},
      {"set 30 4802", nullptr},
      {"spin 30 up", "field 30 has no arrows"},
      {"set 31 3", nullptr},
      {"spin 31 up", nullptr},
  };
  start(fixture::script_of(lines));
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse(rc, "numors.rc", set, error)) << error;
  resource_use(set);
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(610));
  ASSERT_EQ(dialog_show(ShowMode::SemiModeless), 0);
  int in_place_30 = 0, in_place_31 = 0, left_30 = 0;
  for (Message m = wait_message(); m.kind != MessageKind::CloseRequest; m = wait_message()) {
    if (m.kind != MessageKind::FieldChanged) continue;
    in_place_30 += m.value1 == 30 && m.value2 == 30;
    in_place_31 += m.value1 == 31 && m.value2 == 31;
    left_30 += m.value1 == 30 && m.value2 == 31;
  }
  const std::string log = recording_log();
  EXPECT_NE(log.find("  integer 30 \"Numor:\" = \"0\" range 0..2147483647 no-spin\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  integer 31 \"to:\" = \"0\" range 0..500\n"), std::string::npos) << log;
  fixture::expect_taken_or_refused(log, lines);
  EXPECT_TRUE(take_recording_refusals().empty());
  EXPECT_EQ(in_place_30, 0);
  EXPECT_EQ(left_30, 1);
  EXPECT_EQ(in_place_31, 2);
  int n = 0;
  EXPECT_TRUE(dialog_get_integer(30, n));
  EXPECT_EQ(n, 4802);
  EXPECT_TRUE(dialog_get_integer(31, n));
  EXPECT_EQ(n, 4);
  // Only an integer field goes without arrows.
  ResourceSet none;
  EXPECT_FALSE(resource_parse("dialog 7\n  edit 1 \"A\" no-spin\nend\n", "bad.rc", none, error));
  EXPECT_NE(error.find("bad.rc:2:"), std::string::npos) << error;
}

}  // namespace korv_gui_recording_spinner_test
}  // namespace korv::gui
