// The pattern selection dialog on the recording backend: its layout for 2,
// 20, 21 and 26 listed patterns (twenty check boxes a column, OK and Cancel
// below the last one), the drawn flags after OK, and the counts that follow
// the flags after OK and Cancel.
#include "curvidex_select_files_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_select_files_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexSelectFilesDialogs, ColumnLayouts) {
  struct Case {
    int n;
    int last_x, last_y, ok_x, ok_y, width;
  };
  const Case cases[] = {{2, 10, 22, 10, 42, 150}, {20, 10, 220, 10, 240, 150},
                        {21, 135, 11, 135, 31, 300}, {26, 135, 66, 135, 86, 300}, {80, 385, 220, 385, 240, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    curvidex_params p;
    p.dims = Store_Dimensions{c.n, 10, 10};
    ASSERT_EQ(allocate_arrays(p), "");
    init_param(p, [](const char*) { return std::string(); });
    p.state.selection.nb_patterns = c.n;
    const korv::gui::DialogRecord d = select_files_record(p, c.n);
    ASSERT_EQ(d.controls.size(), size_t(c.n + 2));
    const korv::gui::Control& last = d.controls[size_t(c.n - 1)];
    EXPECT_EQ(last.x, c.last_x);
    EXPECT_EQ(last.y, c.last_y);
    const korv::gui::Control& ok = d.controls[size_t(c.n)];
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.x, c.ok_x);
    EXPECT_EQ(ok.y, c.ok_y);
    EXPECT_EQ(d.controls[size_t(c.n + 1)].x, c.ok_x + 50);
    EXPECT_EQ(d.width, c.width);
  }
}

TEST(CurvidexSelectFilesDialogs, FlagsAndCounts) {
  Dialog_Session t;
  put_pattern(t.p, 2, {1.0f}, {1.0f});
  put_pattern(t.p, 3, {1.0f}, {1.0f});
  t.p.store.data_file_features(2).short_name = "b.xy";
  t.p.store.trace_pattern(3) = 0;
  // OK with pattern 1 cleared; Cancel after clearing pattern 2; OK again.
  t.start("check 1 0\nbutton 4\ncheck 2 0\nbutton 5\ncheck 3 0\nbutton 4\n");
  dialob_box_select_files_nb_item(t.p, 5);
  EXPECT_TRUE(t.p.state.command.dialog_ok);
  EXPECT_EQ(t.p.store.trace_pattern(1), 0);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 1);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 2);
  EXPECT_EQ(t.p.state.legends.main_title, "b.xy");
  const std::string r = t.record();
  EXPECT_NE(r.find("\"  1- LaMnO3_50k.gsas\""), std::string::npos) << r;
  EXPECT_NE(r.find("\"  3-\""), std::string::npos) << r;  // a blank name
  // Cancel: the flags kept, the count that of the loaded patterns, the
  // first drawn kept.
  t.p.state.legends.main_title = "kept";
  dialob_box_select_files_nb_item(t.p, 5);
  EXPECT_FALSE(t.p.state.command.dialog_ok);
  EXPECT_EQ(t.p.store.trace_pattern(2), 1);
  EXPECT_EQ(t.p.store.trace_pattern(1), 0);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 3);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 2);
  EXPECT_EQ(t.p.state.legends.main_title, "kept");
  dialob_box_select_files_nb_item(t.p, 5);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 1);
  EXPECT_EQ(t.p.store.trace_pattern(3), 0);
  t.p.store.trace_pattern(2) = 0;
  dialob_box_select_files_nb_item(t.p, 3);  // a count outside 4 .. 28: nothing
  EXPECT_EQ(t.p.store.trace_pattern(2), 0);
}

// Cancel with one loaded pattern and the difference curve listed: the
// count is the one pattern, so the main legend takes the name of the first
// pattern drawn (not in the sequential hkl mode).
TEST(CurvidexSelectFilesDialogs, CancelWithOnePatternNamesTheLegend) {
  for (const bool hkl : {false, true}) {
    SCOPED_TRACE(hkl);
    Dialog_Session t;
    put_pattern(t.p, 2, {1.0f}, {1.0f});
    t.p.state.selection.nb_patterns = 1;  // pattern 2 the difference curve
    t.p.store.data_file_features(1).short_name = "a.xy";
    t.p.state.selection.selected_pattern = 1;
    t.p.state.legends.main_title = "title";
    t.p.state.kind.seq_hkl_plot = hkl;
    t.start("button 4\n");
    select_files_shown(t.p, 2);
    EXPECT_FALSE(t.p.state.command.dialog_ok);
    EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 1);
    EXPECT_EQ(t.p.state.legends.main_title, hkl ? "title" : "a.xy");
  }
}

}  // namespace curvidex_select_files_dialogs_test
