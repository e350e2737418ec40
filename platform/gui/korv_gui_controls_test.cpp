#include "korv_gui_controls.h"

#include <gtest/gtest.h>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace korv::gui {
namespace korv_gui_controls_test {

constexpr const char* resources = R"RC(
dialog 300 "Pattern"
  size 220 70
  real 1013 "Lambda:" format "(f8.3)" range 0.1 5
  radio 1015 "Job" items "X-ray" "Neutron CW" "Neutron TOF"
  combo 1016 "Shape" items "Gauss" "Lorentz" "Pseudo-Voigt"
  edit 1017 "Title:"
  button 1 "OK"
  button 2 "Cancel"
  button 5 "Hidden" hidden
end

# refinement codes: a value and a flag, twice a row
dialog 190
  real 1 "x" format "(f10.5)"
  check 2 "ref"
  real 3 "y" format "(f10.5)"
  check 4 "ref"
end
dialog 310 "Codes"
  grid 1100 template 190 rows 3
  button 1 "OK"
end
dialog 311 "Codes told"
  grid 1101 template 190 rows 2 notify
  button 1 "OK"
end

# a variable chosen from a list the program makes
dialog 191
  combo 1 "Variable" items ""
  real 2 "Low" format "(f10.5)"
end
dialog 315 "Limits"
  grid 1102 template 191 rows 2
end

dialog 320 "Options"
  tab 1200 pages 321 322
  tree 1300
  trackbar 1400 range 0 50
  progress 1500
  button 1 "OK"
end
dialog 321 "General"
  edit 2001 "Title:"
end
dialog 322 "Phases"
  integer 2101 "Phases:" range 1 9
end

dialog 330 "Atoms"
  list 1069 "Atoms" items "Na" "Cl" "-New-" notify
  tab 1072 pages 331
  button 1 "OK"
end
dialog 331 "Display"
  radio 1107 "Color" items "From table" "User defined" notify
  combo 1108 "Style" items "Ball" "Stick"
  edit 1080 "Label:"
end

dialog 340 "Changes"
  check 1201 "Refine"
  radio 1202 "Kind" items "A" "B" "C"
  list 1203 "Names" items "x1" "x2" "x3"
  integer 1204 "Atoms:" range 0 500
  real 1205 "Step:" format "(f6.2)" range 0 10 step 0.5
  edit 1206 "Title:"
  button 1 "OK"
end

accelerators 32101
  "Ctrl+S" 40002
  "F1" 40010
end
)RC";

struct GuiControls : fixture::Recording_Test {
  void SetUp() override {
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(resource_parse(resources, "controls.rc", set, error)) << error;
    resource_use(set);
  }
  // The next message of the program's own loop that is no expose.
  static Message next() {
    for (;;) {
      Message m = wait_message();
      if (m.kind != MessageKind::Expose) return m;
    }
  }
};

// A real field's range set by the program: a read outside it is refused,
// the change logged; only a real field takes one, low not above high.
TEST_F(GuiControls, RealFieldRangeSetByTheProgram) {
  start("");
  ASSERT_TRUE(dialog_load(300));
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  double v = 0;
  ASSERT_TRUE(dialog_put_real(1013, 4.5, "(f8.3)"));
  EXPECT_TRUE(dialog_get_real(1013, v));
  ASSERT_TRUE(dialog_range_real(1013, 0.0, 4.0));
  EXPECT_FALSE(dialog_get_real(1013, v));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_DOUBLE_EQ(v, 4.5);
  EXPECT_NE(recording_log().find("dialog-range 1 1013 0 4\n"), std::string::npos) << recording_log();
  EXPECT_FALSE(dialog_range_real(1013, 2.0, 1.0));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(dialog_range_real(1017, 0.0, 1.0));
  EXPECT_EQ(info_error(), error_no_control);
}

TEST_F(GuiControls, RealFieldsWriteByFormatAndReadStrictly) {
  start("");
  ASSERT_TRUE(dialog_load(300));
  struct Put {
    double value;
    const char* format;
    const char* text;
  };
  // Fortran F and E editing of the values (blanks in front cut).
  const Put puts[] = {
      {1.5, "", "1.500"}, {0.12345, "(f8.3)", "0.123"}, {2.0, "(f6.1)", "2.0"}, {4.25, "(e10.3)", "0.425E+01"},
      // too wide for the field: written whole, as with no format, never as stars
      {4.25, "(f3.2)", "4.25"}, {1.5, "(f2.1)", "1.5"}, {0.125, "(e4.2)", "0.125"},
  };
  for (const Put& p : puts) {
    ASSERT_TRUE(dialog_put_real(1013, p.value, p.format)) << p.format;
    std::string text;
    dialog_get_string(1013, text);
    EXPECT_EQ(text, p.text) << p.format;
  }
  EXPECT_FALSE(dialog_put_real(1013, 7.0));  // outside 0.1 .. 5
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(dialog_put_real(1013, 1.0, "(i5)"));
  EXPECT_EQ(info_error(), error_bad_format);

  struct Get {
    const char* text;
    bool ok;
    double value;
    int error;
  };
  const Get gets[] = {
      {" 2.5 ", true, 2.5, 0},          {"25e-1", true, 2.5, 0},   {"0.1D1", true, 1.0, 0},
      {"3", true, 3.0, 0},              {"12x", false, 0, error_not_a_number}, {"", false, 0, error_not_a_number},
      {"1.5 2", false, 0, error_not_a_number}, {"nan", false, 0, error_not_a_number},
      {"9.5", false, 0, error_out_of_range},   {"0.05", false, 0, error_out_of_range},
  };
  for (const Get& g : gets) {
    ASSERT_TRUE(dialog_put_string(1013, g.text));
    double v = -1.0;
    EXPECT_EQ(dialog_get_real(1013, v), g.ok) << g.text;
    EXPECT_EQ(info_error(), g.error) << g.text;
    EXPECT_DOUBLE_EQ(v, g.ok ? g.value : -1.0) << g.text;
  }
  float f = 0.0f;
  dialog_put_string(1013, "0.3");
  EXPECT_TRUE(dialog_get_real(1013, f));
  EXPECT_FLOAT_EQ(f, 0.3f);
}

TEST_F(GuiControls, SemiModelessDialogReturnsAtOnceAndTheLoopReadsIt) {
  start("set 1013 12x\nselect 1015 3\nselect 1016 2\nexpect-refused\nselect 1016 7\nbutton 1\n"
        "set 1013 2.5\nselect 1015 2\nbutton 2\n");
  ASSERT_TRUE(dialog_load(300));
  dialog_put_real(1013, 1.54056);
  EXPECT_EQ(dialog_show(ShowMode::SemiModeless), 0);
  ASSERT_GE(modal_window(), 0);  // the user stays in it
  // OK: the real field holds "12x", which sets the error state.
  Message m = next();
  ASSERT_EQ(m.kind, MessageKind::PushButton) << recording_log();
  EXPECT_EQ(m.dialog, 300);
  EXPECT_EQ(m.value1, 1);
  double lambda = 1.0;
  EXPECT_FALSE(dialog_get_real(1013, lambda));
  EXPECT_EQ(info_error(), error_not_a_number);
  EXPECT_EQ(info_error(), 0);  // read and cleared
  EXPECT_DOUBLE_EQ(lambda, 1.0);
  int job = 0, shape = 0;
  EXPECT_TRUE(dialog_get_option(1015, job));
  EXPECT_TRUE(dialog_get_option(1016, shape));
  EXPECT_EQ(job, 3);
  EXPECT_EQ(shape, 2);  // "select 1016 7" is no item: refused
  // Cancel: the program keeps what it had; the resource is untouched.
  m = next();
  ASSERT_EQ(m.kind, MessageKind::PushButton);
  EXPECT_EQ(m.value1, 2);
  EXPECT_TRUE(dialog_unload(300));
  ASSERT_TRUE(dialog_load(300));
  std::string text;
  dialog_get_string(1013, text);
  EXPECT_EQ(text, "");
  dialog_get_option(1015, job);
  EXPECT_EQ(job, 1);
  const std::string log = recording_log();
  EXPECT_NE(log.find("dialog 1 id=300 caption=\"Pattern\" default=1 cancel=2 mode=semi-modeless size 440x140\n"
                     "  real 1013 \"Lambda:\" = \"1.541\" format (f8.3) range 0.1..5\n"
                     "  radio 1015 \"Job\" items \"X-ray\"|\"Neutron CW\"|\"Neutron TOF\" = 1\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<< select 1016 7 (refused: no item 7 in control 1016) expected\n"), std::string::npos) << log;
  EXPECT_NE(log.find("close dialog 1 values 1013=\"2.5\" 1015=2 1016=2 1017=\"\"\n"), std::string::npos) << log;
}

TEST_F(GuiControls, ARadioButtonOfAGroupCanBeDisabledAlone) {
  // "Neutron CW" off: the user's choice of it is refused, the others taken;
  // the program may still choose it
  start("expect-refused\nselect 1015 2\nselect 1015 3\nbutton 1\n");
  ASSERT_TRUE(dialog_load(300));
  ASSERT_TRUE(dialog_option_enable(1015, 2, false));
  EXPECT_FALSE(dialog_option_enable(1015, 4, false));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(dialog_option_enable(1013, 1, false));  // a real field
  EXPECT_EQ(info_error(), error_no_control);
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  ASSERT_EQ(next().kind, MessageKind::PushButton);
  int job = 0;
  dialog_get_option(1015, job);
  EXPECT_EQ(job, 3);
  EXPECT_TRUE(dialog_put_option(1015, 2));
  ASSERT_TRUE(dialog_option_enable(1015, 2, true));
  EXPECT_TRUE(dialog_unload(300));
  const std::string log = recording_log();
  EXPECT_NE(log.find("  radio 1015 \"Job\" items \"X-ray\"|\"Neutron CW\"(disabled)|\"Neutron TOF\" = 1\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<< select 1015 2 (refused: item 2 of control 1015 disabled) expected\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<< select 1015 3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-items 1 1015 \"X-ray\"|\"Neutron CW\"|\"Neutron TOF\" = 2\n"), std::string::npos) << log;
}

TEST_F(GuiControls, FieldStatesDecideWhatTheUserMayChange) {
  struct Case {
    int state;
    const char* refused;  // why the typing is refused (nullptr: typed)
  };
  const Case cases[] = {{field_disabled, "field 1017 disabled"},
                        {field_enabled, nullptr},
                        {field_read_only, "field 1017 read-only"},
                        {field_hidden, "field 1017 hidden"}};
  for (const Case& c : cases) {
    start(std::string(c.refused ? "expect-refused\n" : "") + "set 1017 typed\nexpect-refused\nbutton 5\n");
    ASSERT_TRUE(dialog_load(300));
    ASSERT_TRUE(dialog_field_state(1017, c.state));
    // The hidden button 5 cannot be pressed: closing stands for Cancel.
    EXPECT_EQ(dialog_show(), 2) << c.state;
    std::string text;
    dialog_get_string(1017, text);
    EXPECT_EQ(text, c.refused ? "" : "typed") << c.state;
    finish_gui();
    const std::string log = recording_log();
    EXPECT_NE(log.find("<< button 5 (refused: button 5 hidden) expected\n"), std::string::npos) << log;
    if (c.refused) {
      EXPECT_NE(log.find(std::string("<< set 1017 typed (refused: ") + c.refused + ") expected\n"), std::string::npos)
          << log;
    }
  }
  start("");
  ASSERT_TRUE(dialog_load(300));
  EXPECT_FALSE(dialog_field_state(1017, 4));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(dialog_field_state(999, 1));
  EXPECT_EQ(info_error(), error_no_control);
}

TEST_F(GuiControls, GridOfValueAndCheckPairsToggledCellByCell) {
  start("cellcheck 1100 2 1 1\ncellcheck 1100 4 2 1\nexpect-refused\ncell 1100 3 3 0.25\n"
        "expect-refused\ncellcheck 1100 2 3 1\n"
        "cellcheck 1100 2 1 0\nbutton 1\n");
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(310));
  for (int r = 1; r <= 3; ++r) {
    ASSERT_TRUE(grid_put_cell_real(1100, 1, r, 0.5 * r));
    ASSERT_TRUE(grid_put_cell_real(1100, 3, r, -1.0 * r));
    ASSERT_TRUE(grid_row_label(1100, r, "Atom" + std::to_string(r)));
  }
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  // Row 3 is read-only: its cells take no input.
  ASSERT_TRUE(grid_row_state(1100, 3, field_read_only));
  // Each cell entered gives the cell left and the one entered.
  struct Move {
    int left_column, left_row, column, row;
  };
  const Move moves[] = {{0, 0, 2, 1}, {2, 1, 4, 2}, {4, 2, 2, 1}};
  for (const Move& mv : moves) {
    Message m = next();
    ASSERT_EQ(m.kind, MessageKind::FieldChanged);
    EXPECT_EQ(m.dialog, 310);
    EXPECT_EQ(m.value2, 1100);
    EXPECT_EQ(m.value1, mv.left_column ? 1100 : 0);
    EXPECT_EQ(pack_cell(m.column, m.row), pack_cell(mv.left_column, mv.left_row));
    EXPECT_EQ(pack_cell(m.entered_column, m.entered_row), pack_cell(mv.column, mv.row));
  }
  Message m = next();
  ASSERT_EQ(m.kind, MessageKind::PushButton);
  int on = -1;
  const int expected[3][2] = {{0, 0}, {0, 1}, {0, 0}};
  for (int r = 1; r <= 3; ++r)
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(grid_get_cell_check(1100, 2 + 2 * k, r, on));
      EXPECT_EQ(on, expected[r - 1][k]) << r << " " << k;
    }
  double y = 0;
  ASSERT_TRUE(grid_get_cell_real(1100, 3, 3, y));
  EXPECT_DOUBLE_EQ(y, -3.0);  // the read-only row kept its value
  ASSERT_TRUE(grid_get_cell_real(1100, 1, 2, y));
  EXPECT_DOUBLE_EQ(y, 1.0);
  EXPECT_EQ(pack_cell(3, 7), 3 * 262144 + 7);
  EXPECT_EQ(packed_column(pack_cell(40, 100)), 40);
  EXPECT_EQ(packed_row(pack_cell(40, 100)), 100);
  ASSERT_TRUE(grid_put_cell_real(1100, 1, 1, 0.75));
  ASSERT_TRUE(dialog_unload(310));
  const std::string log = recording_log();
  EXPECT_NE(log.find("grid 1 1100 cell 1 1 = \"0.75000\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("grid 1 1100 row-state 3 2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<< cell 1100 3 3 0.25 (refused: cell 3,3 of grid 1100 read-only) expected\n"
                     "<< cellcheck 1100 2 3 1 (refused: cell 2,3 of grid 1100 read-only) expected\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  grid 1100 row 2 \"Atom2\" \"1.00000\" \"0\" \"-2.00000\" \"1\"\n"), std::string::npos) << log;
}

TEST_F(GuiControls, GridRowsGrowShrinkAndDelete) {
  start("");
  ASSERT_TRUE(dialog_load(310));
  for (int r = 1; r <= 3; ++r) grid_row_label(1100, r, std::to_string(r));
  ASSERT_TRUE(grid_put_cell_check(1100, 2, 3, 1));
  ASSERT_TRUE(grid_rows(1100, 5));
  std::string text;
  ASSERT_TRUE(grid_get_cell(1100, 4, 5, text));
  EXPECT_EQ(text, "0");  // new check cells start off
  ASSERT_TRUE(grid_delete_rows(1100, 2, 2));
  int rows = 0;
  grid_get_rows(1100, rows);
  EXPECT_EQ(rows, 3);
  const GridRecord& g = find_dialog(310)->controls[0].grid;
  EXPECT_EQ(g.row_labels, (std::vector<std::string>{"1", "", ""}));
  EXPECT_FALSE(grid_delete_rows(1100, 3, 2));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(grid_put_cell(1100, 5, 1, "x"));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(grid_put_cell(1100, 2, 1, "yes"));  // a check cell holds 0 or 1
  int v = 0;
  grid_put_cell(1100, 1, 1, "abc");
  EXPECT_FALSE(grid_get_cell_integer(1100, 1, 1, v));
  EXPECT_EQ(info_error(), error_not_a_number);
  // Cell, row and column states: the cell's own wins, then the row's.
  ASSERT_TRUE(grid_column_state(1100, 1, field_disabled));
  EXPECT_EQ(grid_effective_state(g, 1, 1), field_disabled);
  ASSERT_TRUE(grid_row_state(1100, 1, field_hidden));
  EXPECT_EQ(grid_effective_state(g, 1, 1), field_hidden);
  ASSERT_TRUE(grid_cell_state(1100, 1, 1, field_enabled));
  EXPECT_EQ(grid_effective_state(g, 1, 1), field_enabled);
  EXPECT_EQ(grid_effective_state(g, 2, 2), field_enabled);
}

TEST_F(GuiControls, ComboColumnItemsSetByTheProgram) {
  start("");
  ASSERT_TRUE(dialog_load(315));
  EXPECT_FALSE(grid_put_cell(1102, 1, 1, "Scale_pat1"));  // not an item yet
  ASSERT_TRUE(grid_column_items(1102, 1, {"", "Scale_pat1", "Zero_pat1"}));
  ASSERT_TRUE(grid_put_cell(1102, 1, 1, "Zero_pat1"));
  ASSERT_TRUE(grid_put_cell(1102, 1, 2, "Scale_pat1"));
  // a list without an entry blanks the cells that held it, and only those
  ASSERT_TRUE(grid_column_items(1102, 1, {"", "Zero_pat1"}));
  std::string text;
  grid_get_cell(1102, 1, 1, text);
  EXPECT_EQ(text, "Zero_pat1");
  grid_get_cell(1102, 1, 2, text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(grid_column_items(1102, 2, {"a"}));  // a real column has no items
  EXPECT_EQ(info_error(), error_no_control);
  EXPECT_FALSE(grid_column_items(1102, 3, {"a"}));
  EXPECT_EQ(info_error(), error_out_of_range);
}

TEST_F(GuiControls, IntegerRangeSetByTheProgram) {
  start("");
  ASSERT_TRUE(dialog_load(322));
  EXPECT_FALSE(dialog_put_integer(2101, 40));  // the resource's range is 1-9
  ASSERT_TRUE(dialog_range_integer(2101, 0, 50));
  EXPECT_TRUE(dialog_put_integer(2101, 40));
  EXPECT_FALSE(dialog_put_integer(2101, 51));
  EXPECT_EQ(info_error(), error_out_of_range);
  EXPECT_FALSE(dialog_range_integer(2101, 5, 4));
  EXPECT_EQ(info_error(), error_out_of_range);
  ASSERT_TRUE(dialog_load(300));
  EXPECT_FALSE(dialog_range_integer(1013, 0, 5));  // a real field
  EXPECT_EQ(info_error(), error_no_control);
}

TEST_F(GuiControls, TabsTreeAndTrackbar) {
  start(
      "tab 1200 2\nset 2101 4\ntree 1300 3\nexpect-refused\ntree 1300 9\ncollapse 1300 1\nexpect-refused\nexpand 1300 9\n"
      "track 1400 30\ntab 1200 1\nexpect-refused\ntab 1200 "
      "2\nbutton 1\n");
  enable_message(MessageKind::TabChanged, true);
  ASSERT_TRUE(dialog_load(320));
  EXPECT_TRUE(dialog_loaded(321));  // the pages came with it
  EXPECT_TRUE(dialog_loaded(322));
  select_dialog(321);
  ASSERT_TRUE(dialog_put_string(2001, "LaMnO3"));
  select_dialog(320);
  ASSERT_TRUE(tree_add(1300, 1, 0, "Phases"));
  ASSERT_TRUE(tree_add(1300, 3, 1, "Phase 1"));
  EXPECT_FALSE(tree_add(1300, 4, 8, "orphan"));
  EXPECT_FALSE(tree_add(1300, 3, 1, "twice"));
  ASSERT_TRUE(progress_put(1500, 40));
  EXPECT_FALSE(progress_put(1500, 101));
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  Message m = next();
  ASSERT_EQ(m.kind, MessageKind::TabChanged);
  EXPECT_EQ(m.value1, 1200);
  EXPECT_EQ(m.value2, 2);
  m = next();
  ASSERT_EQ(m.kind, MessageKind::TabChanged);
  EXPECT_EQ(m.value2, 1);
  // A disabled page cannot be brought on top by the user.
  ASSERT_TRUE(dialog_tab_enable(1200, 2, false));
  m = next();
  ASSERT_EQ(m.kind, MessageKind::PushButton);
  int page = 0, node = 0, position = 0, phases = 0;
  dialog_tab_get(1200, page);
  EXPECT_EQ(page, 1);
  tree_get_selected(1300, node);
  EXPECT_EQ(node, 3);  // node 9 is none
  // nodes come open; the user closed node 1, the program opens it again
  bool open = false;
  ASSERT_TRUE(tree_get_state(1300, 3, open));
  EXPECT_TRUE(open);
  ASSERT_TRUE(tree_get_state(1300, 1, open));
  EXPECT_FALSE(open);
  ASSERT_TRUE(tree_set_state(1300, 1, true));
  ASSERT_TRUE(tree_get_state(1300, 1, open));
  EXPECT_TRUE(open);
  EXPECT_FALSE(tree_set_state(1300, 9, false));
  EXPECT_FALSE(tree_get_state(1300, 9, open));
  trackbar_get(1400, position);
  EXPECT_EQ(position, 30);
  select_dialog(322);
  ASSERT_TRUE(dialog_get_integer(2101, phases));
  EXPECT_EQ(phases, 4);  // typed into the page on top
  select_dialog(320);
  EXPECT_TRUE(dialog_tab_on_top(1200, 2));
  EXPECT_FALSE(dialog_tab_on_top(1200, 3));
  EXPECT_TRUE(dialog_unload(320));
  EXPECT_FALSE(dialog_loaded(321));
  const std::string log = recording_log();
  EXPECT_NE(log.find("  tab 1200 \"\" pages 321 322 = 1\n"
                     "    page 321 \"General\"\n"
                     "      edit 2001 \"Title:\" = \"LaMnO3\"\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("tab 1 1200 page 2 disabled\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<< tree 1300 9 (refused: no node 9 in tree 1300) expected\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<< collapse 1300 1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<< expand 1300 9 (refused: no node 9 in tree 1300) expected\n"), std::string::npos) << log;
  EXPECT_NE(log.find("tree 1 1300 node 1 expanded\n"), std::string::npos) << log;
  EXPECT_NE(log.find("<< tab 1200 2 (refused: page 2 of tab 1200 disabled) expected\n"), std::string::npos) << log;
  EXPECT_NE(log.find("close dialog 1 values 1200=2 2001=\"LaMnO3\" 2101=\"4\" 1300=3 1400=30 1500=40\n"),
            std::string::npos)
      << log;
}

// Every change of a check box, radio group, list or spinner is told, the
// second of the same control too (the focus kept: both values the control):
// a dialog acts on each, not on the first only.  The same state again and
// typing on in an edit field tell nothing.
TEST_F(GuiControls, EverySecondChangeOfAControlIsToldToo) {
  start("check 1201 1\ncheck 1201 0\ncheck 1201 0\nselect 1202 2\nselect 1202 3\nselect 1203 2\nselect 1203 1\n"
        "set 1204 2\nset 1204 3\nspin 1204 up\nset 1204 4\nspin 1205 up\nspin 1205 up\nset 1206 ab\nset 1206 abc\n"
        "button 1\n");
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(340));
  ASSERT_TRUE(dialog_put_real(1205, 1.0, "(f6.2)"));
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  struct Seen {
    int value1, value2;
    bool operator==(const Seen&) const = default;
  };
  struct Step {
    Seen told;
    const char* field;  // its value then ("" when not read)
  };
  // What the dialog sees after each message, as a dialog reacting to it would.
  std::vector<std::pair<Seen, std::string>> seen;
  for (Message m = next(); m.kind != MessageKind::PushButton; m = next()) {
    if (m.kind != MessageKind::FieldChanged) continue;
    EXPECT_EQ(m.dialog, 340);
    std::string now;
    int v = 0;
    double r = 0;
    switch (m.value2) {
      case 1201: dialog_get_check_box(1201, v); now = std::to_string(v); break;
      case 1202: case 1203: dialog_get_option(m.value2, v); now = std::to_string(v); break;
      case 1204: dialog_get_integer(1204, v); now = std::to_string(v); break;
      case 1205: dialog_get_real(1205, r); now = std::to_string(r).substr(0, 4); break;
      default: break;
    }
    seen.push_back({{m.value1, m.value2}, now});
  }
  // Each change: the focus moving into the control when it had not the
  // focus, then the change, both values the control.
  const Step expected[] = {
      {{0, 1201}, "1"},       {{1201, 1201}, "1"}, {{1201, 1201}, "0"},  // ticked, cleared (the same again: nothing)
      {{1201, 1202}, "2"},    {{1202, 1202}, "2"}, {{1202, 1202}, "3"},  // the radio group
      {{1202, 1203}, "2"},    {{1203, 1203}, "2"}, {{1203, 1203}, "1"},  // the list
      {{1203, 1204}, "2"},    {{1204, 1204}, "2"}, {{1204, 1204}, "3"},  // the count typed, twice,
      {{1204, 1204}, "4"},                                               // spun up; typed 4 again: nothing
      {{1204, 1205}, "1.50"}, {{1205, 1205}, "1.50"}, {{1205, 1205}, "2.00"},  // the real spinner's arrows
      {{1205, 1206}, ""},                                                // the edit field: moving into it only
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i].first == expected[i].told) << i << ": " << seen[i].first.value1 << " " << seen[i].first.value2;
    if (*expected[i].field) {
      EXPECT_EQ(seen[i].second, expected[i].field) << i;
    }
  }
}

// A notifying list or radio group (one on a tab page) reports every choice
// the user changes, also while it keeps the focus; choosing the item it holds
// reports nothing; a control without the option reports them alike.
// A page's field written by the program is logged as the dialog's are.
TEST_F(GuiControls, NotifyingChoicesReportEachChangeOnThePagesToo) {
  start("select 1069 2\nselect 1069 3\nselect 1069 3\nselect 1107 2\nselect 1108 2\nselect 1108 1\nbutton 1\n");
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(330));
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  struct Seen {
    int dialog, value1, value2;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (Message m = next(); m.kind != MessageKind::PushButton; m = next())
    if (m.kind == MessageKind::FieldChanged) seen.push_back({m.dialog, m.value1, m.value2});
  const std::vector<Seen> expected{
      {330, 0, 1069},     {330, 1069, 1069},  // focus into the list, then its choice
      {330, 1069, 1069},                      // the second choice, the focus kept
      {331, 1069, 1107},  {331, 1107, 1107},  // the page's radio group
      {331, 1107, 1108},  {331, 1108, 1108},  // the plain combo box: the same,
      {331, 1108, 1108},                      // and its second choice
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i] == expected[i]) << i << ": " << seen[i].dialog << " " << seen[i].value1 << " " << seen[i].value2;
  int option = 0;
  select_dialog(331);
  ASSERT_TRUE(dialog_get_option(1108, option));
  EXPECT_EQ(option, 1);
  // A field the program writes on a page of the shown dialog is logged.
  ASSERT_TRUE(dialog_put_string(1080, "Fe2"));
  EXPECT_NE(recording_log().find("dialog-field 1 1080 = \"Fe2\"\n"), std::string::npos) << recording_log();
  // Only controls with items take the option.
  ResourceSet bad;
  std::string error;
  EXPECT_FALSE(resource_parse("dialog 1\n  edit 5 \"x\" notify\nend\n", "bad.rc", bad, error));
  EXPECT_NE(error.find("bad.rc:2:"), std::string::npos) << error;
}

// A notifying grid reports each check box the user sets or clears as a change
// in the cell that keeps the focus (cell left = cell entered), after the
// focus moving into it; a value typed, or a box given the state it has,
// reports only the focus moving.
TEST_F(GuiControls, ANotifyingGridReportsEachBoxSetOrCleared) {
  start("cellcheck 1101 2 1 1\ncellcheck 1101 2 1 0\ncell 1101 1 1 0.5\ncellcheck 1101 4 2 0\nbutton 1\n");
  enable_message(MessageKind::FieldChanged, true);
  ASSERT_TRUE(dialog_load(311));
  ASSERT_TRUE(dialog_show(ShowMode::SemiModeless) == 0);
  struct Seen {
    int value1, value2, column, row, entered_column, entered_row;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (Message m = next(); m.kind != MessageKind::PushButton; m = next())
    if (m.kind == MessageKind::FieldChanged)
      seen.push_back({m.value1, m.value2, m.column, m.row, m.entered_column, m.entered_row});
  const std::vector<Seen> expected{
      {0, 1101, 0, 0, 2, 1},    {1101, 1101, 2, 1, 2, 1},  // into the box, then the box set
      {1101, 1101, 2, 1, 2, 1},                            // cleared, the focus kept
      {1101, 1101, 2, 1, 1, 1},                            // a value typed: the move only
      {1101, 1101, 1, 1, 4, 2},                            // a box cleared that was clear
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_TRUE(seen[i] == expected[i]) << i << ": " << seen[i].value1 << " " << seen[i].column << "," << seen[i].row
                                        << " -> " << seen[i].entered_column << "," << seen[i].entered_row;
  // only controls with items and grids take the option
  ResourceSet bad;
  std::string error;
  EXPECT_TRUE(resource_parse("dialog 190\n  check 2 \"ref\"\nend\ndialog 1\n  grid 5 template 190 rows 1 notify\nend\n",
                             "good.rc", bad, error))
      << error;
}

TEST_F(GuiControls, ModelessDialogBesideTheMainLoop) {
  start("menu 40001\nbutton 1 dialog 300\nkey 83 ctrl\nkey 83\nclose dialog 300\nmenu 40004\n");
  ASSERT_TRUE(accelerators_use({32101}));
  ASSERT_TRUE(dialog_load(300));
  EXPECT_EQ(dialog_show(ShowMode::Modeless, 10, 20), 0);
  EXPECT_EQ(modal_window(), -1);  // the main window keeps working
  int width = 0, height = 0;
  ASSERT_TRUE(dialog_size(width, height));
  EXPECT_EQ(width, 440);  // 220 x 70 dialog units, 8 x 16 pixel characters
  EXPECT_EQ(height, 140);
  std::vector<Message> seen;
  for (;;) {
    Message m = next();
    seen.push_back(m);
    if (m.kind == MessageKind::CloseRequest && m.dialog == 300) dialog_hide(300);
    if (m.kind == MessageKind::Command && m.value1 == 40004) break;
    if (m.kind == MessageKind::CloseRequest && m.window == 0) break;
  }
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].kind, MessageKind::Command);
  EXPECT_EQ(seen[1].kind, MessageKind::PushButton);
  EXPECT_EQ(seen[1].dialog, 300);
  EXPECT_EQ(seen[2].kind, MessageKind::Command);  // Ctrl+S through table 32101
  EXPECT_EQ(seen[2].value1, 40002);
  EXPECT_EQ(seen[3].kind, MessageKind::Key);  // plain S is no accelerator
  EXPECT_EQ(seen[3].value1, 83);
  EXPECT_EQ(seen[4].kind, MessageKind::CloseRequest);
  EXPECT_EQ(seen[4].dialog, 300);
  EXPECT_TRUE(dialog_loaded(300));  // hidden, not unloaded
  const std::string log = recording_log();
  EXPECT_NE(log.find("mode=modeless"), std::string::npos) << log;
}

TEST_F(GuiControls, ShownAgainInAnotherModeKeepsTheValues) {
  start("set 1017 typed\nbutton 1\n");
  ASSERT_TRUE(dialog_load(300));
  ASSERT_EQ(dialog_show(ShowMode::Modeless), 0);
  ASSERT_EQ(next().kind, MessageKind::PushButton);
  ASSERT_EQ(dialog_show(ShowMode::Modal, 30, 40), 2);  // the script's end closes it
  std::string text;
  dialog_get_string(1017, text);
  EXPECT_EQ(text, "typed");
}

TEST_F(GuiControls, ClientAreaDialogFillsTheMainWindow) {
  start("");
  ASSERT_TRUE(dialog_load(310));
  EXPECT_EQ(dialog_show(ShowMode::ClientArea), 0);
  int width = 0, height = 0;
  ASSERT_TRUE(dialog_size(width, height));
  EXPECT_EQ(width, find_window(0)->width);
  EXPECT_EQ(height, find_window(0)->height);
  EXPECT_EQ(modal_window(), -1);
}

TEST_F(GuiControls, PaneDialogFillsItsPaneBesideTheOther) {
  start("");
  const int child = open_child_window({"Two panes", -1, -1, 1000, 650, 0});
  ASSERT_GT(child, 0);
  const std::vector<int> panes = split_window(child, {300, 700});
  ASSERT_EQ(panes.size(), 2u);
  select_window(panes[0]);
  ASSERT_TRUE(dialog_load(310));
  EXPECT_EQ(dialog_show(ShowMode::Pane), 0);
  EXPECT_EQ(modal_window(), -1) << "modeless";
  int width = 0, height = 0;
  ASSERT_TRUE(dialog_size(width, height));
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 650);
  const WindowRecord* second = find_window(panes[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->width, 700) << "the other pane keeps its share";
  // The dialog's window belongs to its pane.
  int owner = -1;
  for (int id = 1; id < 64; ++id)
    if (const WindowRecord* w = find_window(id); w && w->kind == WindowKind::Dialog && w->dialog.id == 310)
      owner = w->parent;
  EXPECT_EQ(owner, panes[0]);
  EXPECT_NE(recording_log().find("pane"), std::string::npos);
}

}  // namespace korv_gui_controls_test

}  // namespace korv::gui
