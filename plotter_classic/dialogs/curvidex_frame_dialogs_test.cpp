// The frame width and frame feature dialogs on the recording backend: the
// frame's bounds 0.5 -+ 0.5 width, widths kept in 0.2 .. 0.8, the scroll
// bars' values shown beside them, the sides drawn and the log lines.
#include "curvidex_frame_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "curvidex_dialog_test_state.h"

namespace curvidex_frame_dialogs_test {

using namespace curvidex_classic;
using namespace curvidex_classic::dialog_test_state;

TEST(CurvidexFrameDialogs, FrameWidth) {
  struct Case {
    const char* answers;
    float width;
    bool accepted;
    const char* log;
  };
  const Case cases[] = {
      {"set 2 0.45\nbutton 3\n", 0.45f, true, "     . frame width =  0.450\n"},
      {"set 2 0.8\nbutton 3\n", 0.8f, true, "     . frame width =  0.800\n"},
      // The kit keeps the field a number of 0.2 .. 0.8: the width stays.
      {"expect-refused\nset 2 0.9\nbutton 3\n", 0.7f, true, "     . frame width =  0.700\n"},
      {"expect-refused\nset 2 0.1\nbutton 3\n", 0.7f, true, "     . frame width =  0.700\n"},
      {"expect-refused\nset 2 x\nbutton 3\n", 0.7f, true, "     . frame width =  0.700\n"},
      {"set 2 0.45\nbutton 4\n", 0.7f, false, "     . frame width =  0.700\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Dialog_Session t;
    t.p.state.dirs.log_enabled = true;
    t.s.frame_width = 0.7f;
    t.start(c.answers);
    dialog_box_frame_width(t.p, t.s);
    EXPECT_EQ(t.s.frame_width, c.width);
    EXPECT_EQ(t.p.dialogs.dialog_accepted, c.accepted ? 1 : 0);
    EXPECT_EQ(t.log_file(), c.log);
    if (c.width != 0.7f) {
      EXPECT_FLOAT_EQ(t.p.plot.frame_left, 0.5f - 0.5f * c.width);
      EXPECT_FLOAT_EQ(t.p.plot.frame_right, 0.5f + 0.5f * c.width);
    }
    // After OK and Cancel the Y legend stands 0.08 left of the frame (0.45:
    // 0.275 - 0.08 = 0.195); a text that does not read changes nothing.
    if (c.log[0] != '\0') {
      EXPECT_FLOAT_EQ(t.s.y_legend_position.x, t.p.plot.frame_left - 0.08f);
    }
    if (c.width == 0.45f) {
      EXPECT_NEAR(t.s.y_legend_position.x, 0.195f, 1e-6f);
    }
  }
  // The width is a real field of 0.2 .. 0.8 stepped by 0.01, shown as F4.2.
  Dialog_Session t;
  t.start("button 4\n");
  dialog_box_frame_width(t.p, t.s);
  EXPECT_NE(t.record().find("real 2 \"\" = \"0.70\" format (f4.2) range 0.2..0.8 at 100,10 30x10"), std::string::npos)
      << t.record();
  EXPECT_NE(t.record().find("label 1 \"Frame width [0.2-0.8]:\" at 10,10 70x10"), std::string::npos) << t.record();
}

// Row k's bar is control 102 + 3 k and its value 103 + 3 k; the side boxes
// 128 to 131; OK and Cancel are buttons 1 and 2.
TEST(CurvidexFrameDialogs, FeaturesOnBarsAndBoxes) {
  Dialog_Session t;
  t.p.state.dirs.log_enabled = true;
  t.start("track 120 7\ncheck 129 0\nbutton 1\ntrack 102 9\nbutton 2\n");
  dialog_box_frame_features(t.p, t.s);
  EXPECT_NE(t.record().find("dialog-field 1 121 = \"   7\""), std::string::npos) << t.record();
  EXPECT_EQ(t.s.major_y_tics_length, 7);
  EXPECT_FALSE(t.p.state.view.frame_top_line);
  EXPECT_TRUE(t.p.state.view.frame_bottom_line);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 1);
  // The items at their places in dialog units: the rows 11 apart from
  // y = 10 (label at 5, bar at 85, value at 140), the boxes from y = 120,
  // the buttons at y = 175.
  const std::string rec = t.record();
  const auto line_of = [&rec](const std::string& text) {
    const size_t at = rec.find(text);
    return at == std::string::npos ? std::string() : rec.substr(rec.rfind('\n', at) + 1, rec.find('\n', at) - rec.rfind('\n', at) - 1);
  };
  struct Place {
    const char* item;
    const char* at;
  };
  for (const Place& c : {Place{"\"Frame line thickness:\"", " at 5,10 78x10"}, Place{"102 ", " at 85,10 50x10"},
                         Place{"\"Minor Y tics length:\"", " at 5,98 78x10"}, Place{"126 ", " at 85,98 50x10"},
                         Place{"127 ", " at 140,98 15x10"}, Place{"\"Draw down X line\"", " at 5,120 150x10"},
                         Place{"\"Draw right Y line\"", " at 5,153 150x10"}, Place{"\"OK\"", " at 25,175 40x14"},
                         Place{"\"Cancel\"", " at 75,175 40x14"}})
    EXPECT_NE(line_of(c.item).find(c.at), std::string::npos) << c.item << ": " << line_of(c.item) << "\n" << rec.substr(0, 3000);
  const std::string log = t.log_file();
  EXPECT_NE(log.find("> New frame features:\n     Frame line thickness   :    3\n"), std::string::npos) << log;
  EXPECT_NE(log.find("     Major Y tics length    :    7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("     Draw up    X line    : no\n"), std::string::npos) << log;
  // Cancel: nothing changes, the lines are logged again.
  dialog_box_frame_features(t.p, t.s);
  EXPECT_EQ(t.s.frame_line_thickness, 3);
  EXPECT_EQ(t.p.dialogs.dialog_accepted, 0);
  EXPECT_EQ(Dialog_Session::count_of(t.log_file(), "> New frame features:"), 2u);
}

}  // namespace curvidex_frame_dialogs_test
