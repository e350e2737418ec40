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
  const Case cases[] = {{"5", 5, true, true},     {"0", 0, false, true},   {"\"\"", 0, false, true},
                        {"500", 100, true, true}, {"-4", 0, false, true}, {"x", 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Dialog_Session t;  // pattern 1: 101 points
    t.start(std::string("set 1 ") + c.typed + "\nbutton 2\n");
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
  EXPECT_NE(r.find("edit 1 \"\" = \"7\"", r.rfind("id=5580")), std::string::npos) << r;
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
