// The graduation, grid and graduation-writing dialogs on the recording
// backend: counts on the scroll bars (0 automatic), the dialogs built once
// showing their last OK, and the log lines.
#include "curvidex_graduation_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_graduation_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

// Bars are items 2, 5, 8, 11 (controls 102, 105, 108, 111); OK and Cancel
// are buttons 1 and 2.
TEST(CurvidexGraduationDialogs, CountsFromTheBars) {
  struct Case {
    const char* answers;
    int x_major, y_major, x_minor, y_minor;
    bool x_auto;
    int redraws;
  };
  const Case cases[] = {
      {"button 1\n", 0, 3, 5, 5, true, 1},                         // automatic X stays automatic
      {"track 102 4\nbutton 1\n", 4, 3, 5, 5, false, 1},           // fixed at 4
      {"track 102 4\ntrack 102 0\nbutton 1\n", 0, 3, 5, 5, true, 1},  // back to automatic
      {"track 108 0\ntrack 111 2\nbutton 1\n", 0, 3, 0, 2, true, 1},  // a minor count may be 0
      {"expect-refused\ntrack 105 12\nbutton 1\n", 0, 3, 5, 5, true, 1},  // beyond the bar: not taken
      {"track 102 4\nbutton 2\n", 0, 3, 5, 5, true, 0},            // Cancel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.p.state.view.auto_x_intervals = true;
    t.p.state.view.auto_y_intervals = false;
    t.s.x_major_intervals = 6, t.s.y_major_intervals = 3;
    t.start(c.answers);
    dialog_box_graduations(t.p, t.s, t.hooks);
    if (c.redraws == 0) continue;
    EXPECT_EQ(t.s.x_major_intervals, c.x_major);
    EXPECT_EQ(t.s.y_major_intervals, c.y_major);
    EXPECT_EQ(t.s.x_minor_intervals, c.x_minor);
    EXPECT_EQ(t.s.y_minor_intervals, c.y_minor);
    EXPECT_EQ(t.p.state.view.auto_x_intervals, c.x_auto);
    EXPECT_EQ(t.redraws, c.redraws) << t.record();
  }
}

TEST(CurvidexGraduationDialogs, MovedBarShowsItsValueAndTheCountsAreLogged) {
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.p.state.view.auto_x_intervals = false;
  t.s.x_major_intervals = 5, t.s.y_major_intervals = 0, t.s.x_minor_intervals = 2, t.s.y_minor_intervals = 2;
  t.p.state.view.auto_y_intervals = true;
  t.start("track 105 7\nbutton 2\n");
  dialog_box_graduations(t.p, t.s, t.hooks);
  EXPECT_NE(t.record().find("\"   7\""), std::string::npos) << t.record();
  // Cancel: the unchanged counts are logged.
  EXPECT_EQ(t.log_file(),
            " \n> Number of major X and Y intervals:   5  0\n \n> Number of minor X and Y intervals:   2  2\n");
  EXPECT_EQ(t.redraws, 0);
}

// The bars run from 0 to 10 (a count of 14 set by Zoom, its value text
// showing 14, comes back unchanged from a bar that was not moved), in a
// dialog 160 units wide: rows at y 10, 21, 32, 43,
// texts at x 5, bars at x 85 (50 wide), values at x 140, OK at (25, 65)
// and Cancel at (75, 65).
TEST(CurvidexGraduationDialogs, BarsOfZeroToTenAtTheirPlaces) {
  Dialog_Session t;
  t.p.state.view.auto_x_intervals = false;
  t.s.x_major_intervals = 14;
  t.start("button 1\n");
  dialog_box_graduations(t.p, t.s, t.hooks);
  EXPECT_EQ(t.s.x_major_intervals, 14);
  EXPECT_FALSE(t.p.state.view.auto_x_intervals);
  const std::string r = t.record();
  EXPECT_NE(r.find("\"14\" at 140,10 "), std::string::npos) << r;
  for (const char* place : {"size 320x", "\"Number of major X intervals: \" at 5,10 ", "\"Number of minor Y intervals: \" at 5,43 ",
                            "at 85,10 50x10", "at 85,43 50x10", "at 140,21 ", "button 1 \"OK\" at 25,65 ",
                            "button 2 \"Cancel\" at 75,65 "})
    EXPECT_NE(r.find(place), std::string::npos) << place << "\n" << r;
}

TEST(CurvidexGraduationDialogs, GridShowsItsLastOk) {
  Dialog_Session t;
  t.s.x_grid = false, t.s.y_grid = true;
  // First opening: the switches; tick X. Second: a plot file switched the
  // grid off meanwhile, the boxes still show the last OK; Cancel.
  t.start("check 1 1\nbutton 3\ncheck 2 0\nbutton 4\nbutton 3\n");
  dialog_box_grille(t.p, t.s, t.hooks);
  EXPECT_TRUE(t.s.x_grid);
  EXPECT_TRUE(t.s.y_grid);
  t.s.x_grid = t.s.y_grid = false;
  dialog_box_grille(t.p, t.s, t.hooks);
  EXPECT_FALSE(t.s.x_grid);  // Cancel changes nothing
  dialog_box_grille(t.p, t.s, t.hooks);
  EXPECT_TRUE(t.s.x_grid);
  EXPECT_TRUE(t.s.y_grid);
  EXPECT_EQ(t.redraws, 2);
}

TEST(CurvidexGraduationDialogs, WriteGraduationsStartsTicked) {
  Dialog_Session t;
  t.p.state.drawing.write_x_graduations = t.p.state.drawing.write_y_graduations = false;
  t.start("button 3\ncheck 2 0\nbutton 3\n");
  dialog_box_write_grad(t.p, t.hooks);
  EXPECT_TRUE(t.p.state.drawing.write_x_graduations);
  EXPECT_TRUE(t.p.state.drawing.write_y_graduations);
  dialog_box_write_grad(t.p, t.hooks);
  EXPECT_TRUE(t.p.state.drawing.write_x_graduations);
  EXPECT_FALSE(t.p.state.drawing.write_y_graduations);
}

}  // namespace curvidex_graduation_dialogs_test
