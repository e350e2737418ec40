// The legend, zero-shift, shift, offset and tick dialogs on the recording
// backend.  Hand values: the zero shift at 2theta = 100 deg is
// z2 cos(50 deg) = 0.0642788 z2 and z3 sin(100 deg) = 0.0984808 z3; shift
// steps move pattern k by (k - 1) steps; a refused field stores nothing.
#include "curvidex_legend_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvidex_dialog_test_state.h"

namespace curvidex_legend_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

// Patterns 2 and 3: the X values 0..100 of pattern 1, Y = 2 X and 3 X.
void three_patterns(Dialog_Session& t) {
  std::vector<float> x, y2, y3;
  for (int j = 0; j <= 100; ++j) x.push_back(float(j)), y2.push_back(2.0f * j), y3.push_back(3.0f * j);
  put_pattern(t.p, 2, x, y2);
  put_pattern(t.p, 3, x, y3);
}

TEST(CurvidexLegendDialogs, ZeroShiftCorrectsEveryPatternOf2ThetaDataAgainAndAgain) {
  struct Case {
    const char* typed;  // z1, z2, z3
    int times;
    float at_100;
    bool tof;
  };
  const Case cases[] = {
      {"0.05 0 0", 1, 99.95f, false},        {"0.05 0 0", 2, 99.90f, false},
      {"0 0.1 0", 1, 99.935721f, false},     {"0 0 0.1", 1, 99.901519f, false},
      {"0.05 \"\" \"\"", 1, 99.95f, false},  {"0.05 0 0", 1, 100.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " x" + std::to_string(c.times) + (c.tof ? " tof" : ""));
    Dialog_Session t;
    three_patterns(t);
    t.p.store.trace_pattern(3) = 0;  // corrected all the same
    t.p.state.x.two_theta_data = !c.tof;
    t.p.state.x.tof_data = c.tof;
    std::string z[3];
    std::string rest = c.typed;
    for (std::string& v : z) {
      const size_t blank = rest.find(' ');
      v = rest.substr(0, blank);
      rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
    }
    std::string script;
    for (int i = 0; i < c.times; ++i) script += "set 2 " + z[0] + "\nset 4 " + z[1] + "\nset 6 " + z[2] + "\nbutton 7\n";
    t.start(script);
    for (int i = 0; i < c.times; ++i) dialog_box_zero_shifts(t.p, t.hooks);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(t.p.store.X(101, k), c.at_100, 2e-5f) << k;
    EXPECT_EQ(t.redraws, c.times);
    EXPECT_NE(t.p.state.x.zero_shift_z1 + t.p.state.x.zero_shift_z2 + t.p.state.x.zero_shift_z3, 0.0f);
  }
}

// A field that does not read ends the answer there: z1, read before it,
// is stored; nothing is moved, logged or redrawn, and the next opening
// shows the stored values.
TEST(CurvidexLegendDialogs, AFieldThatDoesNotReadKeepsTheOnesBeforeIt) {
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.p.state.x.zero_shift_z1 = 0.01f;
  t.p.state.x.zero_shift_z2 = 0.02f;
  t.start("set 2 0.05\nset 4 abc\nbutton 7\nbutton 8\n");
  dialog_box_zero_shifts(t.p, t.hooks);
  EXPECT_EQ(t.p.state.x.zero_shift_z1, 0.05f);
  EXPECT_EQ(t.p.state.x.zero_shift_z2, 0.02f);
  EXPECT_EQ(t.p.store.X(101, 1), 100.0f);
  EXPECT_EQ(t.redraws, 0);
  EXPECT_EQ(t.log_file(), "");
  dialog_box_zero_shifts(t.p, t.hooks);
  const std::string r = t.record();
  const size_t second = r.rfind("id=5631");
  ASSERT_NE(second, std::string::npos) << r;
  EXPECT_NE(r.find("edit 2 \"\" = \"0.05\"", second), std::string::npos) << r.substr(second);
  EXPECT_NE(r.find("edit 4 \"\" = \"0.02\"", second), std::string::npos) << r.substr(second);
}

TEST(CurvidexLegendDialogs, ShiftStepsStaggerThePatterns) {
  struct Case {
    const char* x_step;
    bool second_drawn;
    float moved2, moved3, total;
    bool fixed;
  };
  const Case cases[] = {
      {"0.5", true, 0.5f, 1.0f, 0.5f, true},
      {"0.5", false, 0.0f, 1.0f, 0.5f, true},
      {"5.0E-7", true, 0.0f, 0.0f, 5.0e-7f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x_step);
    Dialog_Session t;
    three_patterns(t);
    t.p.store.trace_pattern(2) = c.second_drawn ? 1 : 0;
    t.p.state.dirs.log_enabled = true;
    t.start(std::string("set 2 ") + c.x_step + "\nset 4 \"\"\nbutton 5\n");
    dialog_box_shifts(t.p, t.hooks);
    EXPECT_EQ(t.p.store.X(11, 1), 10.0f);
    EXPECT_FLOAT_EQ(t.p.store.X(11, 2), 10.0f + c.moved2);
    EXPECT_FLOAT_EQ(t.p.store.X(11, 3), 10.0f + c.moved3);
    EXPECT_EQ(t.p.store.Y(11, 3), 30.0f);
    EXPECT_FLOAT_EQ(t.p.dialogs.total_x_shift, c.total);
    EXPECT_EQ(t.p.plot.shift_step_x_fixed, c.fixed);
    EXPECT_FALSE(t.p.plot.shift_step_y_fixed);
    EXPECT_EQ(t.redraws, 1);
    const std::string want = std::string(18, ' ') + "X:" + fixed_real(std::stof(c.x_step), 10, 4) + "\n" +
                             std::string(18, ' ') + "Y:    0.0000\n";
    EXPECT_EQ(t.log_file(), want);
  }
  Dialog_Session t;
  t.p.plot.shift_step_x_fixed = true;
  t.start("button 6\n");
  dialog_box_shifts(t.p, t.hooks);
  EXPECT_FALSE(t.p.plot.shift_step_x_fixed);
  EXPECT_EQ(t.redraws, 0);
}

TEST(CurvidexLegendDialogs, OneOffsetForAllMovesTheDrawnPatternsAndTheirTotals) {
  Dialog_Session t;
  three_patterns(t);
  t.p.store.trace_pattern(2) = 0;
  t.p.state.drawing.same_for_all = true;
  t.start("set 2 0\nset 4 100\nbutton 5\n");
  dialog_box_offsets(t.p, -1);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t.p.store.offset_Y(k), 100.0f);
    const float moved = k == 2 ? 0.0f : 100.0f;
    EXPECT_EQ(t.p.store.Y(11, k), 10.0f * k + moved);
    EXPECT_EQ(t.p.store.total_offset_Y(k), moved);
    EXPECT_EQ(t.p.store.total_offset_X(k), 0.0f);
    EXPECT_EQ(t.p.store.X(11, k), 10.0f);
  }
}

TEST(CurvidexLegendDialogs, OffsetsOfOnePattern) {
  struct Case {
    const char* answers;
    int accepted;
    float offset_x, total_x;
  };
  const Case cases[] = {
      {"set 2 2.5\nset 4 -1\nbutton 5\n", 1, 2.5f, 2.5f},
      {"set 2 2e6\nset 4 -1\nbutton 5\n", 1, 2.0e6f, 2.0e6f},  // any finite offset
      {"set 2 2.5\nset 4 \"\"\nbutton 5\n", 0, 2.5f, 0.0f},  // a blank Y does not read: X read before it stays
      {"set 2 2.5\nset 4 1\nbutton 6\n", 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    three_patterns(t);
    t.p.state.dirs.log_enabled = true;
    t.start(c.answers);
    dialog_box_offsets(t.p, 2);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted);
    EXPECT_EQ(t.p.store.offset_X(2), c.offset_x);
    EXPECT_EQ(t.p.store.total_offset_X(2), c.total_x);
    EXPECT_EQ(t.p.store.X(11, 2), 10.0f);  // the caller moves the data
    EXPECT_NE(t.record().find("caption=\"  2-\""), std::string::npos) << t.record();
    if (c.accepted == 1 && c.offset_x == 2.5f) {
      EXPECT_EQ(t.log_file(), "     .   2-\n                  X:    2.5000\n                  Y:   -1.0000\n");
    }
  }
}

TEST(CurvidexLegendDialogs, LegendsTakeTheTextsTypedEvenEmpty) {
  Dialog_Session t;
  Legend_Texts& l = t.p.state.legends;
  l.x_legend = "2 Theta (deg.)", l.y_legend = "Intensity (arb. units)", l.main_title = "LaMnO3";
  t.p.state.dirs.log_enabled = true;
  t.start("set 1 x\nset 2 \"Q (A-1)  \"\nset 6 \"\"\nbutton 7\nset 4 never\nbutton 8\n");
  dialog_box_legende(t.p);
  EXPECT_TRUE(t.p.state.drawing.legends_changed);
  EXPECT_EQ(l.x_legend, "Q (A-1)");
  EXPECT_EQ(l.y_legend, "Intensity (arb. units)");
  EXPECT_EQ(l.main_title, "");
  EXPECT_EQ(t.log_file(), "          . legend on X: Q (A-1)\n          . legend on Y: Intensity (arb. units)\n"
                          "          . main legend:\n");
  dialog_box_legende(t.p);
  EXPECT_FALSE(t.p.state.drawing.legends_changed);
  EXPECT_EQ(l.y_legend, "Intensity (arb. units)");
}

// A profile plot: observed and calculated Y = X + 10 on 0..100, the
// difference and three ticks of phase 1.  Inside the plot's 10..120 the
// profiles span 21..110 (range 89): the difference sits at
// 0 - |21 - 0.2 * 89| = -3.2, the ticks at 21 - 89 / 10 = 12.1.
TEST(CurvidexLegendDialogs, TicksAndDifferenceCurvePlacedAgain) {
  Dialog_Session t(200, 4);
  std::vector<float> x, y, d(101, 0.0f);
  for (int j = 0; j <= 100; ++j) x.push_back(float(j)), y.push_back(j + 10.0f);
  put_pattern(t.p, 1, x, y);
  put_pattern(t.p, 2, x, y);
  put_pattern(t.p, 3, x, d);
  put_pattern(t.p, 4, {20, 50, 80}, {0, 0, 0});
  for (int i = 1; i <= 3; ++i) t.p.store.H_ref(i).phase = 1;
  t.p.state.dirs.log_enabled = true;
  t.start("set 2 abc\nbutton 7\nset 2 0\nbutton 7\nanswer ok\nset 2 10\nset 4 1\nset 6 \"\"\nbutton 7\n");
  dialog_box_tics_positions(t.p, t.hooks);
  EXPECT_EQ(t.p.state.shifts.tics_shift, 20.0f);
  EXPECT_EQ(t.redraws, 0);
  dialog_box_tics_positions(t.p, t.hooks);  // 0 refused with a message
  EXPECT_EQ(t.p.state.shifts.tics_shift, 20.0f);
  EXPECT_NE(t.record().find("The tics shift must not be 0"), std::string::npos);
  EXPECT_EQ(t.redraws, 0);
  dialog_box_tics_positions(t.p, t.hooks);
  EXPECT_EQ(t.p.state.shifts.tics_shift, 10.0f);
  EXPECT_EQ(t.p.state.shifts.prf_diff_shift, 0.0f);
  EXPECT_NEAR(t.p.store.Y(50, 3), -3.2f, 1e-4f);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(t.p.store.Y(i, 4), 12.1f, 1e-4f);
  EXPECT_EQ(t.redraws, 1);
  EXPECT_NE(t.log_file().find("                  Tics shift (for phase #1):   10.0000\n"
                              "                  Tics interval:    1.0000\n"
                              "                  Diff. shift coef.:    0.0000\n"),
            std::string::npos)
      << t.log_file();
}

// The twelve fields of the legend places: the limits taken, each refusal
// with its message and nothing stored; an accepted OK turns the fonts and
// logs the places as gfortran writes them by (a,2f6.3,f5.1).
// Each value is checked and stored before the next: a refusal or a field
// that does not read keeps the values before it (the X legend's rotation
// 45 typed first), and the fonts keep their angles.
// The row labels of the places dialog are in the bold face of the
// dialogs' labels; the column heads are not.
TEST(CurvidexLegendDialogs, PlacesDialogRowLabelsAreBold) {
  Dialog_Session t;
  t.start("button 21\n");
  select_legends_positions(t.p, t.s);
  const std::string r = t.record();
  const struct {
    const char* label;
    bool bold;
  } cases[] = {{"label 4 \"X legend:\" at 10,32 80x10", true},   {"label 8 \"Y legend:\" at 10,43 80x10", true},
               {"label 12 \"Main legend:\" at 10,54 80x10", true}, {"label 16 \"Files names:\" at 10,65 80x10", true},
               {"label 1 \"X position [0.-1.]:\" at 100,10 90x10", false}};
  for (const auto& c : cases) {
    const size_t at = r.find(c.label);
    ASSERT_NE(at, std::string::npos) << c.label << "\n" << r;
    const std::string line = r.substr(at, r.find('\n', at) - at);
    EXPECT_EQ(line.find(" bold") != std::string::npos, c.bold) << line;
  }
}

TEST(CurvidexLegendDialogs, LegendPlacesStoredOneByOne) {
  struct Case {
    const char* answers;
    bool accepted;
    const char* message;
    float x_rotation;
  };
  const Case cases[] = {
      {"set 7 45\nset 17 1\nset 18 0\nset 19 360\nbutton 20\n", true, nullptr, 45},
      {"set 5 0\nset 6 1\nset 15 0\nbutton 20\n", true, nullptr, 0},
      {"set 7 45\nset 13 -1\nset 15 0.5\nbutton 20\nanswer ok\n", false,
       "!! Centered format and non zero rotation value are incompatible !!", 45},
      {"set 7 45\nset 13 1.2\nbutton 20\nanswer ok\n", false, "!! X < 1. !!", 45},
      {"set 7 45\nset 17 -0.1\nbutton 20\nanswer ok\n", false, "!! X position in the 0. - 1. range !!", 45},
      {"set 7 45\nset 10 1.5\nbutton 20\nanswer ok\n", false, "!! Y position in the 0. - 1. range !!", 45},
      {"set 7 361\nbutton 20\nanswer ok\n", false, "!! Rotation value 0. - 360. range !!", 0},
      {"set 7 45\nset 11 -1\nbutton 20\nanswer ok\n", false, "!! Rotation value in the 0. - 360. range !!", 45},
      {"set 7 45\nset 11 \"\"\nbutton 20\n", false, nullptr, 45},
      {"set 7 45\nbutton 21\n", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.p.state.dirs.log_enabled = true;
    const Plot_Settings_Type before = t.s;
    t.start(c.answers);
    select_legends_positions(t.p, t.s);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    if (c.message) {
      EXPECT_NE(t.record().find(c.message), std::string::npos) << t.record();
      EXPECT_NE(t.record().find("title=\"Curvidex WARNING !\""), std::string::npos);
    }
    EXPECT_EQ(t.s.x_legend_position.rotation, c.x_rotation);
    if (!c.accepted) {
      EXPECT_EQ(t.s.x_legend_font.rotation, before.x_legend_font.rotation);
      EXPECT_EQ(t.s.main_title_font.rotation, before.main_title_font.rotation);
      EXPECT_EQ(t.s.file_name_position, before.file_name_position);  // never reached
      EXPECT_EQ(t.log_file().find("legend:"), std::string::npos);
      EXPECT_EQ(t.log_file(), "");  // a refusal is a message only
      continue;
    }
    EXPECT_EQ(t.s.x_legend_font.rotation, t.s.x_legend_position.rotation);
    EXPECT_EQ(t.s.symbol_font.rotation, t.s.x_legend_position.rotation);
    EXPECT_EQ(t.s.main_title_font.rotation, t.s.main_legend_position.rotation);
    EXPECT_EQ(t.s.file_name_font.rotation, t.s.file_name_position.rotation);
  }
  // The first case's log: the X legend turned to 45 degrees, the file names
  // at the window's corner; the start places of the others.
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.start(cases[0].answers);
  select_legends_positions(t.p, t.s);
  EXPECT_EQ(t.s.x_legend_font.rotation, 45.0f);
  EXPECT_EQ(t.log_file(), " X legend:        0.600 0.920 45.0\n Y legend:        0.070 0.500 90.0\n"
                          " Main legend:    -1.000 0.050  0.0\n files names:     1.000 0.000360.0\n");
}

// The centred title turned: its x and rotation, read before the check,
// stay stored; the next opening shows the stored values.
TEST(CurvidexLegendDialogs, RefusedPlacesKeepThoseBeforeThem) {
  Dialog_Session t;
  t.start("set 5 0.3\nset 13 -1\nset 15 0.5\nbutton 20\nanswer ok\nbutton 21\n");
  select_legends_positions(t.p, t.s);
  EXPECT_EQ(t.s.main_legend_position.x, -1.0f);
  EXPECT_EQ(t.s.main_legend_position.rotation, 0.5f);
  select_legends_positions(t.p, t.s);
  const std::string r = t.record();
  const size_t second = r.rfind("id=5635");
  ASSERT_NE(second, std::string::npos);
  // 0.3 is held as 0.3000000119...: 30000001.2 x 10^-8, 30000002 in single
  // precision, shown with its eight decimals.
  EXPECT_NE(r.find("edit 5 \"\" = \"0.30000001\"", second), std::string::npos) << r.substr(second);
  EXPECT_NE(r.find("edit 15 \"\" = \"0.5\"", second), std::string::npos) << r.substr(second);
}

}  // namespace curvidex_legend_dialogs_test
