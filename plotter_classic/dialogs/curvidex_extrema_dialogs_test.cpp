// The plot extrema dialogs on the recording backend with scripted answers:
// OK, Cancel, every refusal (the steps before it stored and offered again),
// the graduation rules, the minor counts, the focus limits and the Y range
// taken from the points inside them, and the log lines.
#include "curvidex_extrema_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_extrema_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

// Field items of the rows: Xmin 3, Xmax 6, X count 9, first X 12, last X
// 15, Ymin 18, Ymax 21, Y count 24, first Y 27, last Y 30, minor X 33,
// minor Y 36; each box the next item.
std::string zoom(const std::string& answers) { return answers + "button 38\n"; }

TEST(CurvidexExtremaDialogs, OkWithoutEditsKeepsTheLimitsAndLogsEightLines) {
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.start(zoom(""));
  new_dialog_box_zoom(t.p, t.s, t.hooks);
  const View_State& v = t.p.state.view;
  EXPECT_TRUE(v.zoom_range_set);
  EXPECT_EQ(t.redraws, 1);
  EXPECT_EQ(v.view_x_min, 10.0f);
  EXPECT_EQ(v.view_x_max, 120.0f);
  EXPECT_EQ(t.p.dialogs.zoom_xmax, 120.0f);
  // The limit labels carry the data extent.
  EXPECT_NE(t.record().find("\"Xmin (0) :\""), std::string::npos) << t.record();
  EXPECT_NE(t.record().find("\"Ymax (100) :\""), std::string::npos);
  const std::string log = t.log_file();
  EXPECT_NE(log.find("          X:   10.0000  120.0000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("          Y:    0.0000  100.0000\n"), std::string::npos);
  EXPECT_NE(log.find("          . Number of X minor intervals:   5\n"), std::string::npos);
  EXPECT_NE(log.find("          . Extra Y minor tics         : 0\n"), std::string::npos);
  EXPECT_EQ(Dialog_Session::count_of(log, "\n"), 8u) << log;
}

TEST(CurvidexExtremaDialogs, CancelChangesNothing) {
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.p.state.view.zoom_range_set = true;
  t.start("set 3 30\nbutton 39\n");
  new_dialog_box_zoom(t.p, t.s, t.hooks);
  EXPECT_FALSE(t.p.state.view.zoom_range_set);
  EXPECT_EQ(t.p.state.view.view_x_min, 10.0f);
  EXPECT_EQ(t.redraws, 0);
  EXPECT_EQ(t.log_file(), "");
}

// Each refused answer: its box, no redraw, no log line but the refusal's;
// the steps before the refused one are stored (Xmin 12 typed first, the
// automatic count's 0 once its step has run) and the next opening offers
// them.
TEST(CurvidexExtremaDialogs, RefusalsKeepTheStepsBeforeThem) {
  struct Case {
    const char* answers;
    const char* message;
    float xmin, zoom_xmin;
    int x_major;
  };
  const Case cases[] = {
      {"set 3 abc\n", " ! Erroneous value for Xmin !", 10, 10, 7},
      {"set 21 ,5\n", " ! Erroneous value for Ymax !", 12, 12, 0},
      {"set 3 50\nset 6 50\n", " ! Xmin and Xmax must differ !", 50, 50, 7},
      {"set 18 70\nset 21 70\n", " ! Ymin and Ymax must differ !", 12, 12, 0},
      {"check 10 0\nset 9 abc\n", " ! Erroneous value for the number of X intervals", 12, 12, 7},
      {"check 10 0\nset 9 2.5\n", " ! Erroneous value for the number of X intervals", 12, 12, 7},
      {"check 10 0\nset 9 1000\n", " ! Erroneous value for the number of X intervals", 12, 12, 7},
      {"check 13 0\nset 12 \"\"\n", " ! Erroneous value for the first X graduation !", 12, 12, 0},
      {"check 16 0\nset 15 x\n", " ! Erroneous value for the last X graduation !", 12, 12, 0},
      {"check 13 0\nset 12 20\ncheck 16 0\nset 15 10\n", " ! Warning: last X graduation < first X graduation !", 12, 12, 0},
      // A first graduation below Xmin lowers the limit, not the remembered one.
      {"check 13 0\nset 12 10\ncheck 16 0\nset 15 10\n", " ! Warning: First and last X graduations are identical !", 10, 12, 0},
      // 0.5 over a span of 110 is under 1 %.
      {"check 13 0\nset 12 10\ncheck 16 0\nset 15 10.5\n", " ! Warning: First and last X graduations are identical !", 10, 12,
       0},
      // 0.5 over 0 .. 100 too.
      {"set 3 0\nset 6 100\ncheck 13 0\nset 12 10\ncheck 16 0\nset 15 10.5\n",
       " ! Warning: First and last X graduations are identical !", 0, 0, 0},
      {"check 13 0\nset 12 20\nset 9 abc\n", " ! Erroneous value for the number of X intervals !", 12, 12, 0},
      {"check 28 0\nset 27 10\ncheck 31 0\nset 30 10\n", " ! First and last Y graduations are identical !", 12, 12, 0},
      {"check 28 0\nset 27 10\nset 24 abc\n", " ! Erroneous value for the number of Y intervals", 12, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.p.state.dirs.log_enabled = true;
    t.s.x_major_intervals = 7;
    t.start(zoom(std::string("set 3 12\nset 36 9\n") + c.answers) + "answer ok\nbutton 39\n");
    new_dialog_box_zoom(t.p, t.s, t.hooks);
    const View_State& v = t.p.state.view;
    EXPECT_NE(t.record().find("text=" + korv::gui::quoted(c.message)), std::string::npos) << t.record();
    EXPECT_EQ(t.log_file(), std::string(" => ") + c.message + "\n");
    EXPECT_FALSE(v.zoom_range_set);
    EXPECT_EQ(t.redraws, 0);
    EXPECT_EQ(v.view_x_min, c.xmin);
    EXPECT_EQ(t.p.dialogs.zoom_xmin, c.zoom_xmin);
    EXPECT_EQ(t.s.x_major_intervals, c.x_major);
    EXPECT_EQ(t.s.y_minor_intervals, Plot_Settings_Type{}.y_minor_intervals);  // its step never came
    // The second opening (cancelled) offers the stored limit (a flat range
    // 50 .. 50 is offered as the data's).
    if (c.xmin == 50) continue;
    new_dialog_box_zoom(t.p, t.s, t.hooks);
    const std::string r = t.record();
    const size_t second = r.rfind("id=5501");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(r.find("edit 3 \"\" = " + korv::gui::quoted(field_text(c.xmin)), second), std::string::npos)
        << r.substr(second);
  }
}

TEST(CurvidexExtremaDialogs, GraduationBoundsAndCounts) {
  struct Case {
    const char* answers;
    float xmin, xmax, zoom_xmin;
    int x_major;
    bool x_major_auto;
  };
  const Case cases[] = {
      // A first graduation below Xmin lowers the plot limit, not the offered one.
      {"check 13 0\nset 12 5\n", 5.0f, 120.0f, 10.0f, 7, false},
      // Both bounds fixed, the count's box ticked with "0": five intervals.
      {"check 13 0\nset 12 20\ncheck 16 0\nset 15 100\nset 9 0\n", 10.0f, 120.0f, 10.0f, 5, false},
      {"check 10 0\nset 9 4\n", 10.0f, 120.0f, 10.0f, 4, false},
      {"check 10 0\nset 9 0\n", 10.0f, 120.0f, 10.0f, 0, true},
      // The Auto box of Xmin only comes back at the next opening.
      {"check 4 1\nset 3 7\n", 7.0f, 120.0f, 7.0f, 7, false},
      // Limits typed in decreasing order are taken as typed.
      {"set 3 70\nset 6 20\n", 70.0f, 20.0f, 70.0f, 7, false},
      // A negative count is read as typed (the graduations draw one interval).
      {"check 10 0\nset 9 -3\n", 10.0f, 120.0f, 10.0f, -3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.s.x_major_intervals = 7;
    t.p.state.view.auto_x_intervals = false;
    t.start(zoom(c.answers));
    new_dialog_box_zoom(t.p, t.s, t.hooks);
    const View_State& v = t.p.state.view;
    ASSERT_TRUE(v.zoom_range_set) << t.record();
    EXPECT_EQ(v.view_x_min, c.xmin);
    EXPECT_EQ(v.view_x_max, c.xmax);
    EXPECT_EQ(t.p.dialogs.zoom_xmin, c.zoom_xmin);
    EXPECT_EQ(t.s.x_major_intervals, c.x_major);
    EXPECT_EQ(v.auto_x_intervals, c.x_major_auto);
  }
  // Y graduations 10 and 10.5 on 0..100: 0.005 of the span passes on Y.
  // The count field shows the count the graduations chose last.
  Dialog_Session t;
  t.p.plot.y_grad_count = 8;
  t.start(zoom("check 28 0\nset 27 10\ncheck 31 0\nset 30 10.5\n"));
  new_dialog_box_zoom(t.p, t.s, t.hooks);
  EXPECT_TRUE(t.p.state.view.zoom_range_set);
  EXPECT_FLOAT_EQ(t.p.plot.y_user_last_grad, 10.5f);
  EXPECT_FALSE(t.p.state.view.auto_y_first);
  EXPECT_EQ(t.s.y_major_intervals, 8);
  EXPECT_FALSE(t.p.state.view.auto_y_intervals);
}

TEST(CurvidexExtremaDialogs, MinorCounts) {
  const std::pair<const char*, int> cases[] = {{"2.9", 2}, {"0", 1},   {"-3", 1},  {"0.5", 1},
                                               {"abc", 1}, {"1e9", 100}, {"12", 12}};
  for (const auto& [text, minor] : cases) {
    SCOPED_TRACE(text);
    Dialog_Session t;
    t.start(zoom(std::string("set 33 ") + text + "\ncheck 34 1\n"));
    new_dialog_box_zoom(t.p, t.s, t.hooks);
    EXPECT_EQ(t.s.x_minor_intervals, minor);
    EXPECT_EQ(t.p.dialogs.x_extra_minor_tics, 1);
  }
}

TEST(CurvidexExtremaDialogs, FocusLimitsAndTheYRangeInside) {
  struct Case {
    const char *lo, *hi;
    float xmin, xmax, ymin, ymax;
  };
  const Case cases[] = {
      {"20", "30", 20.0f, 30.0f, 21.0f, 29.0f},
      {"30", "20", 30.0f, 20.0f, 0.0f, 100.0f},       // as typed: no point inside, the data's Y extent
      {"50", "50", 47.5f, 52.5f, 48.0f, 52.0f},       // widened by 5 %
      {"0", "0", -1.0f, 1.0f, -1.0f, 1.0f},           // around zero; the one point inside, Y widened
      {"\"\"", "\"\"", -1.0f, 1.0f, -1.0f, 1.0f},     // emptied fields count as 0
      {"200", "300", 0.0f, 100.0f, 1.0f, 99.0f},      // beyond the data: the data extent
      {"50.2", "50.4", 50.2f, 50.4f, 0.0f, 100.0f},  // no point inside: the data's Y extent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lo) + " " + c.hi);
    Dialog_Session t;
    t.p.state.dirs.log_enabled = true;
    t.start(std::string("set 2 ") + c.lo + "\nset 4 " + c.hi + "\nbutton 5\n");
    dialog_box_focus(t.p, t.hooks);
    const View_State& v = t.p.state.view;
    EXPECT_TRUE(v.focus_range_set);
    EXPECT_FLOAT_EQ(v.view_x_min, c.xmin);
    EXPECT_FLOAT_EQ(v.view_x_max, c.xmax);
    EXPECT_FLOAT_EQ(v.view_y_min, c.ymin);
    EXPECT_FLOAT_EQ(v.view_y_max, c.ymax);
    EXPECT_EQ(t.redraws, 1);
    EXPECT_EQ(t.log_file(), std::string(18, ' ') + "X:" + fixed_real(c.xmin, 10, 4) + fixed_real(c.xmax, 10, 4) + "\n");
  }
}

// An Xmax that does not read ends the answer without a box or a redraw; the
// Xmin read before it is stored and the focus kept, so the next opening
// shows 25 and the redraw keeps the limits.
TEST(CurvidexExtremaDialogs, FocusShowsTheCurrentLimitsAndRefusesSilently) {
  Dialog_Session t;
  t.start("set 2 25\nset 4 abc\nbutton 5\nbutton 6\n");
  dialog_box_focus(t.p, t.hooks);
  const View_State& v = t.p.state.view;
  EXPECT_TRUE(v.focus_range_set);
  EXPECT_EQ(v.view_x_min, 25.0f);
  EXPECT_EQ(v.view_x_max, 120.0f);
  EXPECT_EQ(t.redraws, 0);
  std::string r = t.record();
  EXPECT_EQ(r.find("text="), std::string::npos) << r;  // no box
  EXPECT_NE(r.find("\"120\""), std::string::npos) << r;
  dialog_box_focus(t.p, t.hooks);
  r = t.record();
  EXPECT_NE(r.find("edit 2 \"\" = \"25\"", r.rfind("id=5502")), std::string::npos) << r;
  EXPECT_FALSE(v.focus_range_set);  // the Cancel
}

TEST(CurvidexExtremaDialogs, BeforeAnyRedrawTheDataExtentIsOffered) {
  Dialog_Session t;
  View_State& v = t.p.state.view;
  v.data_x_min = v.data_y_min = v.view_x_min = v.view_y_min = 1.0e9f;
  v.data_x_max = v.data_y_max = v.view_x_max = v.view_y_max = -1.0e9f;
  t.start("button 38\nbutton 5\n");
  new_dialog_box_zoom(t.p, t.s, t.hooks);
  EXPECT_TRUE(v.zoom_range_set) << t.record();
  EXPECT_EQ(v.view_x_min, 0.0f);
  EXPECT_EQ(v.view_x_max, 100.0f);
  EXPECT_EQ(v.view_y_max, 100.0f);
  EXPECT_NE(t.record().find("\"Xmax (100) :\""), std::string::npos);
  dialog_box_focus(t.p, t.hooks);
  EXPECT_TRUE(v.focus_range_set);
  EXPECT_EQ(v.view_x_max, 100.0f);
  EXPECT_EQ(v.view_y_min, 1.0f);  // the points strictly inside 0 .. 100
}

}  // namespace curvidex_extrema_dialogs_test
