// The 3-D lines step and reference line dialogs on the recording backend:
// the largest step in the caption, steps kept within the points of the last
// pattern, line values inside the plot range only.
#include "curvidex_line_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_line_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexLineDialogs, StepOfTheThreeDimensionalLines) {
  struct Case {
    const char* typed;
    int step;
    bool on, accepted;
  };
  // The field holds a whole number of 0 to 100 (101 points): the kit
  // refuses another text and the field keeps its 1.
  const Case cases[] = {{"5", 5, true, true},
                        {"0", 0, false, true},
                        {"100", 100, true, true},
                        {"expect-refused\nset 1 500", 1, true, true},
                        {"expect-refused\nset 1 -4", 1, true, true},
                        {"expect-refused\nset 1 x", 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Dialog_Session t;  // pattern 1: 101 points
    const std::string typed = c.typed;
    t.start((typed.rfind("expect", 0) == 0 ? typed : "set 1 " + typed) + "\nbutton 2\n");
    dialog_box_3dlines_step(t.p);
    EXPECT_EQ(t.p.state.drawing.lines_3d_step, c.step);
    EXPECT_EQ(t.p.state.drawing.plot_3d_lines, c.on);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    EXPECT_NE(t.record().find("caption=\"Enter the step to plot 3D lines (1-   100):\""), std::string::npos)
        << t.record();
  }
  // The first opening shows 1 for a step of 0, even when cancelled; then the
  // text of the last OK.
  Dialog_Session t;
  t.start("button 3\nset 1 7\nbutton 2\nbutton 3\n");
  dialog_box_3dlines_step(t.p);
  EXPECT_EQ(t.p.state.drawing.lines_3d_step, 1);
  dialog_box_3dlines_step(t.p);
  dialog_box_3dlines_step(t.p);
  const std::string r = t.record();
  EXPECT_NE(r.find("integer 1 \"\" = \"7\" range 0..100", r.rfind("id=5580")), std::string::npos) << r;
  // A text typed and cancelled is not read back: the next opening shows
  // what the field showed before (the step itself unchanged).
  Dialog_Session c;
  c.start("set 1 9\nbutton 3\nbutton 3\n");
  for (int i = 0; i < 2; ++i) dialog_box_3dlines_step(c.p);
  EXPECT_EQ(c.p.state.drawing.lines_3d_step, 1);
  const std::string cr = c.record();
  const size_t second = cr.find("id=5580", cr.find("id=5580") + 1);
  ASSERT_NE(second, std::string::npos) << cr;
  EXPECT_NE(cr.find("integer 1 \"\" = \"1\" range 0..100", second), std::string::npos) << cr;
  // The range stays that of the first opening; a step above the points of
  // the last pattern now becomes their count less one (11 points: 10).
  Dialog_Session u;
  u.start("set 1 50\nbutton 2\nset 1 50\nbutton 2\n");
  dialog_box_3dlines_step(u.p);
  EXPECT_EQ(u.p.state.drawing.lines_3d_step, 50);
  u.p.store.nombre_de_points(1) = 11;
  dialog_box_3dlines_step(u.p);
  EXPECT_EQ(u.p.state.drawing.lines_3d_step, 10);
  EXPECT_TRUE(u.p.state.drawing.plot_3d_lines);
  const std::string q = u.record();
  EXPECT_NE(q.find("range 0..100", q.rfind("id=5580")), std::string::npos) << q;
}

TEST(CurvidexLineDialogs, ReferenceLinesInsideThePlot) {
  struct Case {
    const char* axis;
    const char* typed;
    bool accepted;
    float value;
  };
  // Plot limits: X 10 .. 120, Y 0 .. 100.  A value outside is stored all
  // the same, not accepted, the line's switch left as it was.
  const Case cases[] = {{"Y", "100", true, 100.0f}, {"Y", "100.5", false, 100.5f}, {"Y", "x", false, 3.0f},
                        {"X", "10", true, 10.0f},   {"X", "9.5", false, 9.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + c.typed);
    Dialog_Session t;
    Shift_State& sh = t.p.state.shifts;
    sh.x_line_value = sh.y_line_value = 3.0f;
    t.start(std::string("set 2 ") + c.typed + "\ncheck 3 1\nbutton 4\nanswer ok\n");
    select_xy_line_value(t.p, c.axis);
    const bool y = std::string(c.axis) == "Y";
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    EXPECT_EQ(y ? sh.y_line_value : sh.x_line_value, c.value);
    EXPECT_EQ(y ? sh.y_line_shown : sh.x_line_shown, c.accepted);
    const std::string r = t.record();
    EXPECT_NE(r.find(y ? "\"Enter Y value (0 - 100) :\"" : "\"Enter X value (10 - 120) :\""), std::string::npos)
        << r;
    EXPECT_NE(r.find(y ? "\"Draw horizontal line\"" : "\"Draw vertical line\""), std::string::npos);
  }
}

}  // namespace curvidex_line_dialogs_test
