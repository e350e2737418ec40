// The column, section, counter, save-column and extension dialogs on the
// recording backend: the layouts of 21 and 80 columns (twenty a column),
// the sections' ten patterns each and the title naming them, the counters
// of the section drawn, the column states kept while the count stays, and
// the extension patterns.
#include "curvidex_selection_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_dialog_test_state.h"

namespace curvidex_selection_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;
namespace gui = korv::gui;

// n drawn patterns of one point, named "column  2" .. as the multi-column
// reader names them.
void patterns(Dialog_Session& t, int n) {
  // Pattern k is named for column k + 1, so the names start at 2: pattern 1 is "column  2" and
  // pattern 21 is "column 22". The label checks rely on these names.
  for (int k = 1; k <= n; ++k) {
    put_pattern(t.p, k, {1.0f}, {1.0f});
    t.p.store.data_file_features(k).short_name = "column " + fixed_integer(k + 1, 2);
  }
}

// The pointer leads into d.controls, so the record must outlive it. It is null when no control has
// the id, and callers must test for that.
const gui::Control* find(const gui::DialogRecord& d, int id) {
  for (const gui::Control& c : d.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Pattern n owns the ids 2n - 1 (box) and 2n (label), and OK and Cancel follow as 2n + 1 and 2n +
// 2. Looking up the last pattern thus checks numbering and geometry together: for n = 21 the ids
// are 41, 42, 43 and 44.
TEST(CurvidexSelectionDialogs, ColumnLayouts) {
  struct Case {
    int n;
    int box_x, box_y, ok_x, ok_y, width;
  };
  // Boxes step 100 per column and 10 per row from 10,10. Pattern 21 opens the second column at
  // 110,10; pattern 80 is the twentieth row of the fourth, at 310 and 10 + 19 * 10 = 200. OK lies
  // 10 right of the last box and 15 below it, and the width is 200 per column.
  const Case cases[] = {{21, 110, 10, 120, 25, 400}, {80, 310, 200, 320, 215, 800}, {3, 10, 30, 20, 45, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Dialog_Session t(200, 80);
    patterns(t, c.n);
    const gui::DialogRecord d = select_columns_record(t.p, c.n);
    const gui::Control* box = find(d, 2 * c.n - 1);
    const gui::Control* label = find(d, 2 * c.n);
    const gui::Control* ok = find(d, 2 * c.n + 1);
    const gui::Control* cancel = find(d, 2 * c.n + 2);
    // ASSERT leaves the test at once, so the lines below never dereference a null pointer.
    ASSERT_TRUE(box && label && ok && cancel);
    EXPECT_EQ(box->kind, gui::ControlKind::CheckBox);
    EXPECT_EQ(box->x, c.box_x);
    EXPECT_EQ(box->y, c.box_y);
    EXPECT_EQ(label->x, c.box_x + 10);
    EXPECT_EQ(label->text, fixed_integer(c.n, 3) + "- column " + fixed_integer(c.n + 1, 2));
    EXPECT_EQ(ok->x, c.ok_x);
    EXPECT_EQ(ok->y, c.ok_y);
    EXPECT_EQ(cancel->x, c.ok_x + 50);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.caption, "Select columns to plot -");
  }
}

TEST(CurvidexSelectionDialogs, ColumnsDrawnAfterOkAndCountedAfterCancel) {
  Dialog_Session t(200, 81);
  patterns(t, 81);
  // With three columns the boxes are 1, 3 and 5, OK is 7 and Cancel 8. Each "button" ends one
  // opening, so the script serves three; the call for 81 columns must consume none of it, or the
  // later openings would get the wrong answers.
  t.start("check 3 0\nbutton 7\ncheck 1 0\nbutton 8\ncheck 1 0\ncheck 3 0\ncheck 5 0\nbutton 7\n");
  dialog_box_select_files(t.p, 2 * 81 + 2);  // more than 80: no dialog
  // The record grows over the whole session, so this check has to run before the next call opens a
  // dialog.
  EXPECT_EQ(t.record().find("id=5604"), std::string::npos);
  dialog_box_select_files(t.p, 2 * 3 + 2);  // column 2 hidden
  EXPECT_TRUE(t.p.state.command.dialog_ok);
  EXPECT_EQ(t.p.store.trace_pattern(2), 0);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 2);
  dialog_box_select_files(t.p, 2 * 3 + 2);  // Cancel: the flags kept, the loaded patterns counted
  EXPECT_FALSE(t.p.state.command.dialog_ok);
  EXPECT_EQ(t.p.store.trace_pattern(1), 1);
  EXPECT_EQ(t.p.store.trace_pattern(2), 0);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, t.p.state.selection.nb_patterns);
  // Selects a pattern that the next OK hides: the selection must stay at 1 even with nothing
  // drawn.
  t.p.state.selection.selected_pattern = 1;
  dialog_box_select_files(t.p, 2 * 3 + 2);  // every box cleared
  EXPECT_TRUE(t.p.state.command.dialog_ok);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 0);
  EXPECT_EQ(t.p.store.trace_pattern(1) + t.p.store.trace_pattern(2) + t.p.store.trace_pattern(3), 0);
  EXPECT_EQ(t.p.state.selection.selected_pattern, 1);
}

// One column kept: the plot keeps the file's title (the columns' names do
// not become it).
TEST(CurvidexSelectionDialogs, OneColumnKeptLeavesTheTitle) {
  Dialog_Session t(200, 3);
  patterns(t, 3);
  t.p.state.legends.main_title = "the file's title";
  // Boxes 1 and 5 belong to patterns 1 and 3, so pattern 2 alone stays drawn.
  t.start("check 1 0\ncheck 5 0\nbutton 7\n");
  dialog_box_select_files(t.p, 2 * 3 + 2);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 1);
  EXPECT_EQ(t.p.state.legends.main_title, "the file's title");
}

TEST(CurvidexSelectionDialogs, TwentySevenPatternsInTwoColumns) {
  Dialog_Session t(200, 27);
  patterns(t, 27);
  // This dialog uses one id per pattern: the box's id is the pattern number, OK is n + 1 = 28 and
  // Cancel n + 2 = 29, which is also the argument passed. OK sits 20 below the last box.
  t.start("check 27 0\nbutton 28\n");
  new_dialog_box_select_files(t.p, 29);
  const std::string r = t.record();
  EXPECT_NE(r.find("at 135,77 120x10"), std::string::npos) << r;
  EXPECT_NE(r.find("button 28 \"OK\" at 135,97"), std::string::npos) << r;
  EXPECT_NE(r.find("button 29 \"Cancel\" at 185,97"), std::string::npos) << r;
  EXPECT_EQ(t.p.store.trace_pattern(27), 0);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 26);
}

TEST(CurvidexSelectionDialogs, SectionsDrawTheirTenPatternsAndNameTheTitle) {
  struct Case {
    const char* answers;
    std::vector<int> sections;  // drawn after the dialog
    int count;
    const char* title;
  };
  // Boxes 1 to 7 are the sections, 8 is OK and 9 Cancel. The rows take two sections, one, all
  // seven (which empties the title), none, and a Cancel, which keeps the flags but still writes a
  // title.
  const Case cases[] = {
      {"check 2 0\ncheck 4 0\ncheck 5 0\ncheck 6 0\ncheck 7 0\nbutton 8\n", {1, 3}, 2, "Sections no: 1,3"},
      {"check 1 0\ncheck 2 0\ncheck 3 0\ncheck 5 0\ncheck 6 0\ncheck 7 0\nbutton 8\n", {4}, 1, "Section no:  4"},
      {"button 8\n", {1, 2, 3, 4, 5, 6, 7}, 7, ""},
      {"check 1 0\ncheck 2 0\ncheck 3 0\ncheck 4 0\ncheck 5 0\ncheck 6 0\ncheck 7 0\nbutton 8\n", {}, 5, "Sections no: "},
      {"check 1 0\nbutton 9\n", {1, 2, 3, 4, 5, 6, 7}, 5, "Sections no: 1,2,3,4,5,6,7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t(200, 70);
    patterns(t, 70);
    // No row leaves five sections ticked, so a 5 afterwards shows the dialog did not touch the
    // count, as with nothing ticked or after Cancel. The title "was" shows in the same way that
    // each row rewrites the title.
    t.p.state.modes.nb_selected_sections = 5;
    t.p.state.legends.main_title = "was";
    t.start(c.answers);
    dialog_box_select_sections(t.p);
    for (int s = 1; s <= 7; ++s) {
      const bool on = std::find(c.sections.begin(), c.sections.end(), s) != c.sections.end();
      EXPECT_EQ(t.p.store.trace_section(s), on ? 1 : 0) << s;
      // Section s covers patterns 10s - 9 to 10s, so section 3 is patterns 21 to 30.
      for (int k = 10 * s - 9; k <= 10 * s; ++k) EXPECT_EQ(t.p.store.trace_pattern(k), on ? 1 : 0) << k;
    }
    EXPECT_EQ(t.p.state.modes.nb_selected_sections, c.count);
    EXPECT_EQ(t.p.state.legends.main_title, c.title);
    // Only the second row ends with one section, hence the fixed 4.
    if (c.count == 1) {
      EXPECT_EQ(t.p.dialogs.section_to_plot, 4);
      EXPECT_TRUE(t.p.state.drawing.write_filenames);
    }
  }
}

// With no section ticked the title names the sections of the opening
// before, whatever it was changed to since.
TEST(CurvidexSelectionDialogs, NoSectionTickedNamesTheOnesBefore) {
  Dialog_Session t(200, 70);
  patterns(t, 70);
  t.p.state.modes.nb_selected_sections = 5;
  // The second opening needs to clear only 1, 3 and 5: the other four boxes are still clear from
  // the first OK, so nothing is left ticked.
  t.start("check 2 0\ncheck 4 0\ncheck 6 0\ncheck 7 0\nbutton 8\n"
          "check 1 0\ncheck 3 0\ncheck 5 0\nbutton 8\n");
  dialog_box_select_sections(t.p);
  EXPECT_EQ(t.p.state.legends.main_title, "Sections no: 1,3,5");
  EXPECT_EQ(t.p.state.modes.nb_selected_sections, 3);
  t.p.state.legends.main_title = "my title";
  dialog_box_select_sections(t.p);
  for (int s = 1; s <= 7; ++s) EXPECT_EQ(t.p.store.trace_section(s), 0) << s;
  EXPECT_EQ(t.p.state.modes.nb_selected_sections, 3);
  EXPECT_EQ(t.p.state.legends.main_title, "Sections no: 1,3,5");
}

// The section boxes are built at the first opening: a reopened dialog shows
// the boxes of its last OK, also after the drawn sections were set again
// elsewhere (a new read marks every section); a Cancel leaves them.
TEST(CurvidexSelectionDialogs, SectionBoxesShowTheLastOk) {
  Dialog_Session t(200, 70);
  patterns(t, 70);
  // Three openings: 2 and 4 cleared with OK, 1 cleared but cancelled, then a Cancel that serves
  // only to record the boxes once more.
  t.start("check 2 0\ncheck 4 0\nbutton 8\ncheck 1 0\nbutton 9\nbutton 9\n");
  dialog_box_select_sections(t.p);
  // Makes the drawn flags disagree with the boxes: a dialog that took its boxes from trace_section
  // would now show 2 and 4 ticked and fail below.
  t.p.store.trace_section.fill(1);
  dialog_box_select_sections(t.p);
  dialog_box_select_sections(t.p);
  const std::string r = t.record();
  // The record holds all three openings, and a search from the front would read the boxes of the
  // first.
  const size_t last = r.rfind("id=5601");
  ASSERT_NE(last, std::string::npos) << r;
  const std::string shown = r.substr(last);
  for (int s = 1; s <= 7; ++s) {
    SCOPED_TRACE(s);
    const std::string box = "check-box " + std::to_string(s) + " \"section  " + std::to_string(s) + "\" = ";
    const size_t at = shown.find(box);
    ASSERT_NE(at, std::string::npos) << shown;
    // The character after "= " is the box's state. Section 1 must show 1, since its clearing was
    // cancelled.
    EXPECT_EQ(shown.substr(at + box.size(), 1), s != 2 && s != 4 ? "1" : "0");
  }
}

// The column dialogs' refusal is a message only: the dialogs write no log
// line, the log being on or not.
TEST(CurvidexSelectionDialogs, NoSelectedColumnIsNotLogged) {
  Dialog_Session t;
  patterns(t, 2);
  // With the log on, an empty log file shows that nothing was written, not merely that logging was
  // off.
  t.p.state.dirs.log_enabled = true;
  korv::Array1<int> x(2), y(2);
  // In the Y-only dialog pattern k has box 2k + 1, and OK is 2n + 2 = 6. In the X and Y dialog
  // pattern k has X at 3k and Y at 3k + 1, and OK is 3n + 2 = 8. The "answer ok" lines close the
  // message boxes.
  t.start("check 3 0\ncheck 5 0\nbutton 6\nanswer ok\n"
          "check 3 0\ncheck 4 0\ncheck 6 0\ncheck 7 0\nbutton 8\nanswer ok\n");
  save_colonnes_yy_dialog_box(t.p, 7, y);
  save_colonnes_dialog_box(t.p, 9, x, y);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  const std::string r = t.record();
  const size_t first = r.find("! No selected column !");
  ASSERT_NE(first, std::string::npos) << r;
  // Searching on from the first hit finds the second message, one for each dialog.
  EXPECT_NE(r.find("! No selected column !", first + 1), std::string::npos) << r;
  EXPECT_EQ(t.log_file(), "") << t.log_file();
}

TEST(CurvidexSelectionDialogs, CountersOfTheSectionDrawn) {
  Dialog_Session t(200, 70);
  patterns(t, 70);
  t.p.dialogs.section_to_plot = 2;
  // Section 2 holds counters 11 to 20, so box j stands for counter 10 + j. All boxes but 1 and 5
  // are cleared, which leaves counters 11 and 15.
  t.start("check 2 0\ncheck 3 0\ncheck 4 0\ncheck 6 0\ncheck 7 0\ncheck 8 0\ncheck 9 0\ncheck 10 0\nbutton 11\n"
          "button 12\n");
  dialog_box_select_detecteurs(t.p);
  EXPECT_NE(t.record().find("\"counter 11\""), std::string::npos) << t.record();
  EXPECT_NE(t.record().find("\"counter 20\""), std::string::npos);
  for (int k = 1; k <= 70; ++k) EXPECT_EQ(t.p.store.trace_pattern(k), k <= 10 || k >= 21 || k == 11 || k == 15) << k;
  // The count covers the section's own counters: 2, while 62 flags are set in all, because
  // patterns outside the section keep theirs.
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 2);
  // Another section later: its own counters.
  t.p.dialogs.section_to_plot = 3;
  dialog_box_select_detecteurs(t.p);
  EXPECT_NE(t.record().find("\"counter 21\""), std::string::npos);
  EXPECT_EQ(t.p.state.selection.nb_files_on_screen, 0);  // Cancel
  // The count went to 0 on Cancel, yet the flags were not touched.
  EXPECT_EQ(t.p.store.trace_pattern(21), 1);
}

TEST(CurvidexSelectionDialogs, ColumnsToSaveKeepTheirStatesWhileTheCountStays) {
  Dialog_Session t(200, 4);
  patterns(t, 3);
  t.p.store.data_file_features(1).short_name = "a_name_of_twenty_chars.xy";
  korv::Array1<int> x(4), y(4);
  // X of 2 and Y of 3 cleared; reopened as left and OK; 4 patterns: built
  // again; nothing ticked: refused.
  t.start("check 6 0\ncheck 10 0\nbutton 11\nbutton 11\nbutton 14\n"
          "check 3 0\ncheck 4 0\ncheck 6 0\ncheck 7 0\ncheck 9 0\ncheck 10 0\nbutton 11\nanswer ok\n");
  save_colonnes_dialog_box(t.p, 12, x, y);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  EXPECT_EQ(std::vector<int>({x(1), x(2), x(3), y(1), y(2), y(3)}), std::vector<int>({1, 0, 1, 1, 1, 0}));
  // No box yields 7, so equal results below must have been written by the second call.
  x.fill(7), y.fill(7);
  save_colonnes_dialog_box(t.p, 12, x, y);
  EXPECT_EQ(std::vector<int>({x(1), x(2), x(3), y(1), y(2), y(3)}), std::vector<int>({1, 0, 1, 1, 1, 0}));
  const std::string r = t.record();
  // The number and its separator take 5 of the 22 characters, which leaves 17 of the name's 25.
  EXPECT_NE(r.find("\"  1- a_name_of_twenty_\""), std::string::npos) << r;  // 22 characters
  EXPECT_NE(r.find("\"X    Y\""), std::string::npos);
  put_pattern(t.p, 4, {1.0f}, {1.0f});
  save_colonnes_dialog_box(t.p, 15, x, y);  // OK at 14: every box ticked again
  // x(2) and y(3) were cleared while there were three patterns; their 1 shows that the old states
  // were dropped with the change of count.
  EXPECT_EQ(x(2) + y(3) + x(4) + y(4), 4);
  save_colonnes_dialog_box(t.p, 12, x, y);  // three again: built anew, every box cleared
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  // A refused OK still writes its zeros into x and y, so a caller must test dialog_accepted before
  // using them.
  EXPECT_EQ(x(1) + x(2) + x(3) + y(1) + y(2) + y(3), 0);
  EXPECT_NE(t.record().find("! No selected column !"), std::string::npos);
}

// A Cancel leaves the column boxes as the last OK (or the build) left
// them: the dialog reopened with the same count shows those, and its OK
// takes them.
TEST(CurvidexSelectionDialogs, ColumnsToSaveAfterACancel) {
  struct Case {
    const char* note;
    bool with_x;
    // Must equal the number of "button" lines in the script, since each opening takes the answers
    // up to its button.
    int openings;
    const char* script;
    std::vector<int> x, y;
  };
  const Case cases[] = {
      {"X of 2 cleared, Cancel; OK", true, 2, "check 6 0\nbutton 12\nbutton 11\n", {1, 1, 1}, {1, 1, 1}},
      {"X of 2 cleared, OK; Y of 3 cleared, Cancel; OK", true, 3,
       "check 6 0\nbutton 11\ncheck 10 0\nbutton 12\nbutton 11\n", {1, 0, 1}, {1, 1, 1}},
      {"every box cleared, Cancel; OK", true, 2,
       "check 3 0\ncheck 4 0\ncheck 6 0\ncheck 7 0\ncheck 9 0\ncheck 10 0\nbutton 12\nbutton 11\n", {1, 1, 1},
       {1, 1, 1}},
      {"Y of 2 cleared, Cancel; OK", false, 2, "check 5 0\nbutton 9\nbutton 8\n", {}, {1, 1, 1}},
      {"Y of 1 cleared, OK; Y of 3 cleared, Cancel; OK", false, 3,
       "check 3 0\nbutton 8\ncheck 7 0\nbutton 9\nbutton 8\n", {}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    Dialog_Session t(200, 4);
    patterns(t, 3);
    korv::Array1<int> x(3), y(3);
    t.start(c.script);
    for (int k = 1; k <= c.openings; ++k) {
      // Refilled before each opening, so the values compared after the loop come from the last one
      // alone.
      x.fill(7), y.fill(7);
      if (c.with_x)
        save_colonnes_dialog_box(t.p, 12, x, y);
      else
        save_colonnes_yy_dialog_box(t.p, 9, y);
    }
    EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
    if (c.with_x) {
      EXPECT_EQ(std::vector<int>({x(1), x(2), x(3)}), c.x);
    }
    EXPECT_EQ(std::vector<int>({y(1), y(2), y(3)}), c.y);
    // In the third row every box is clear when Cancel is pressed: the refusal belongs to OK only.
    EXPECT_EQ(t.record().find("No selected column"), std::string::npos) << t.record();
  }
}

TEST(CurvidexSelectionDialogs, NoYColumnIsRefused) {
  Dialog_Session t;
  patterns(t, 2);
  korv::Array1<int> y(2);
  // Starting from 5, a sum of 0 shows that the refused dialog wrote both entries.
  y.fill(5);
  t.start("check 3 0\ncheck 5 0\nbutton 6\nanswer ok\n");
  save_colonnes_yy_dialog_box(t.p, 7, y);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  EXPECT_EQ(y(1) + y(2), 0);
  EXPECT_NE(t.record().find("! No selected column !"), std::string::npos) << t.record();
  EXPECT_NE(t.record().find("caption=\"Select Y columns to save:\""), std::string::npos);
}

TEST(CurvidexSelectionDialogs, ExtensionPatterns) {
  struct Case {
    const char* typed;
    bool accepted;
    const char* pattern;
  };
  // An entry gets whatever part of "*." it lacks: "dat" and ".dat" both give "*.dat", and "..\b",
  // which already starts with a dot, gets only the star. A semicolon or blank ends the entry,
  // while &, |, ? and backslash stay in it. The empty entry and the one with slashes are refused.
  const Case cases[] = {
      {"dat", true, "*.dat"},      {".dat", true, "*.dat"},      {"*.dat", true, "*.dat"},
      {"dat;xy", true, "*.dat"},   {"\"dat xy\"", true, "*.dat"}, {"\"\"", false, "*.xy"},
      {"'x&y'", true, "*.x&y"},    {"a|b", true, "*.a|b"},        {"run_1?.Dat", true, "*.run_1?.Dat"},
      {"'a/../b'", false, "*.xy"},  // the buffer file's name would leave the folder
      {"a\\b", true, "*.a\\b"},    {"'..\\b'", true, "*..\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Dialog_Session t;
    // A refused entry must leave this pattern in place, and the field must show it on opening
    // whatever is typed afterwards.
    std::string pattern = "*.xy";
    t.start(std::string("set 2 ") + c.typed + "\nbutton 3\nanswer ok\n");
    EXPECT_EQ(get_extension_box(t.p, pattern), c.accepted);
    EXPECT_EQ(t.p.state.command.read_ok, c.accepted);
    EXPECT_EQ(pattern, c.pattern);
    EXPECT_NE(t.record().find("edit 2 \"\" = \"*.xy\""), std::string::npos) << t.record();
  }
}

}  // namespace curvidex_selection_dialogs_test
