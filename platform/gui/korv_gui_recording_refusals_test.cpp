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
