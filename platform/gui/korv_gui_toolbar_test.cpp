#include "korv_gui_toolbar.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace korv::gui {
namespace korv_gui_toolbar_test {

// A menu, its strings and two toolbars: 30101 for slot 1 (a separator, a
// tip of its own), 30103 of 24-pixel icons for slot 2 with a command that
// has no menu item.
constexpr const char* toolbar_rc = R"RC(strings
  40005 "Open a file"
  40003 "Show the grid"
  40006 "Print the view"
  40007 "Zoom in"
end
menu 30001
  popup "&File"
    item 40005 "&Open"
    item 40003 "&Grid" checkable checked
    item 40006 "&Print"
  end
end
toolbar 30101
  button 40005 "open.png"
  button 40003 "grid.png"
  separator
  button 40006 "print.png" "Print"
end
toolbar 30103 size 24
  button 40007 "icon:zoom_in"
end
)RC";

struct GuiToolbar : fixture::Recording_Test {
  void start_with_toolbars(const std::string& script) {
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(resource_parse(toolbar_rc, "tb.rc", set, error)) << error;
    resource_use(set);
    start(script);
    ASSERT_TRUE(set_menu(0, *resource_menu(30001)));
    ASSERT_TRUE(toolbar_show(0, 1, 30101));
    ASSERT_TRUE(toolbar_show(0, 2, 30103));
  }
};

TEST_F(GuiToolbar, TwoSlotsAreLoggedInOrderWithSeparatorsAndMenuState) {
  ASSERT_NO_FATAL_FAILURE(start_with_toolbars(""));
  const std::string log = recording_log();
  // The grid item is checked in the menu, so its button shows checked.
  EXPECT_NE(log.find("toolbar @0 slot 1 id=30101 [40005 40003:checked | 40006]\n"), std::string::npos) << log;
  // A button of the kit's icons has its name; one of a file has none.
  EXPECT_NE(log.find("toolbar @0 slot 2 id=30103 size=24 [40007=zoom_in]\n"), std::string::npos) << log;
  ASSERT_NE(find_toolbar(0, 2), nullptr);
  EXPECT_EQ(find_toolbar(0, 2)->icon_size, 24);
  EXPECT_EQ(find_toolbar(0, 1)->buttons[0].image, "open.png");

  // Emptying a slot; unknown toolbars and slots are refused.
  EXPECT_TRUE(toolbar_show(0, 2, 0));
  EXPECT_EQ(find_toolbar(0, 2), nullptr);
  EXPECT_NE(recording_log().find("toolbar @0 slot 2 none\n"), std::string::npos);
  EXPECT_FALSE(toolbar_show(0, 1, 39999));
  EXPECT_EQ(info_error(), error_no_toolbar);
  EXPECT_FALSE(toolbar_show(0, 3, 30101));
  EXPECT_EQ(info_error(), error_no_toolbar);
  EXPECT_FALSE(toolbar_show(9, 1, 30101));
  EXPECT_EQ(info_error(), error_no_window);
  EXPECT_NE(find_toolbar(0, 1), nullptr);  // slot 1 kept what it had
}

TEST_F(GuiToolbar, MenuCallsSwitchItemAndButtonTogether) {
  ASSERT_NO_FATAL_FAILURE(start_with_toolbars(""));
  ASSERT_TRUE(menu_set_checked(40003, false));
  EXPECT_FALSE(find_toolbar_button(0, 40003)->checked);
  EXPECT_FALSE(find_menu_item(40003)->checked);
  ASSERT_TRUE(menu_set_checked(40003, true));
  EXPECT_TRUE(find_toolbar_button(0, 40003)->checked);
  ASSERT_TRUE(menu_set_enabled(40006, false));
  EXPECT_FALSE(find_toolbar_button(0, 40006)->enabled);
  EXPECT_FALSE(find_menu_item(40006)->enabled);
  const std::string log = recording_log();
  EXPECT_NE(log.find("menu-item 0 40003 \"&Grid\" enabled checkable checked\n"
                     "toolbar-button @0 40003 enabled checked\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("toolbar-button @0 40006 disabled unchecked\n"), std::string::npos) << log;

  // A command on a button alone is found; one on neither is refused.
  EXPECT_TRUE(menu_set_enabled(40007, false));
  EXPECT_FALSE(find_toolbar_button(0, 40007)->enabled);
  EXPECT_FALSE(menu_set_enabled(40999, false));
  EXPECT_EQ(info_error(), error_no_menu_item);

  // A menu set after the toolbar hands its state to the buttons.
  Menu m = *resource_menu(30001);
  m[0].items[0].enabled = false;
  ASSERT_TRUE(set_menu(0, m));
  EXPECT_FALSE(find_toolbar_button(0, 40005)->enabled);
}

// A command on buttons alone keeps its state while its toolbar is out: the
// toolbar put in again shows it, and a change made meanwhile too; a
// command that never had a button is still refused.
TEST_F(GuiToolbar, ButtonOnlyCommandKeepsItsStateOverASwap) {
  ASSERT_NO_FATAL_FAILURE(start_with_toolbars(""));
  const struct {
    const char* label;
    bool enabled, checked;
  } cases[] = {{"disabled", false, false}, {"checked", true, true}, {"disabled and checked", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(menu_set_enabled(40007, true));
    ASSERT_TRUE(menu_set_checked(40007, false));
    ASSERT_TRUE(menu_set_enabled(40007, c.enabled));
    ASSERT_TRUE(menu_set_checked(40007, c.checked));
    ASSERT_TRUE(toolbar_show(0, 2, 0));
    EXPECT_EQ(find_toolbar_button(0, 40007), nullptr);
    ASSERT_TRUE(toolbar_show(0, 2, 30103));
    ASSERT_NE(find_toolbar_button(0, 40007), nullptr);
    EXPECT_EQ(find_toolbar_button(0, 40007)->enabled, c.enabled);
    EXPECT_EQ(find_toolbar_button(0, 40007)->checked, c.checked);
  }
  // set while the toolbar is out
  ASSERT_TRUE(toolbar_show(0, 2, 0));
  EXPECT_TRUE(menu_set_enabled(40007, true));
  EXPECT_TRUE(menu_set_checked(40007, false));
  ASSERT_TRUE(toolbar_show(0, 2, 30103));
  EXPECT_TRUE(find_toolbar_button(0, 40007)->enabled);
  EXPECT_FALSE(find_toolbar_button(0, 40007)->checked);
  EXPECT_NE(recording_log().find("toolbar @0 slot 2 id=30103 size=24 [40007=zoom_in:disabled:checked]\n"),
            std::string::npos)
      << recording_log();
  EXPECT_FALSE(menu_set_checked(40999, true));
  EXPECT_EQ(info_error(), error_no_menu_item);
}

TEST_F(GuiToolbar, DisabledButtonSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(start_with_toolbars("expect-refused\nmenu 40006\nmenu 40005\n"));
  ASSERT_TRUE(menu_set_enabled(40006, false));
  const Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40005);
  EXPECT_NE(recording_log().find("<< menu 40006 (refused: menu item 40006 \"&Print\" disabled) expected\n<< menu 40005\n"), std::string::npos) << recording_log();
  ASSERT_TRUE(menu_set_enabled(40006, true));
  ASSERT_TRUE(detail::toolbar_user_press(0, 40006));
  Message again;
  ASSERT_TRUE(poll_message(again));
  EXPECT_EQ(again.value1, 40006);
}

TEST_F(GuiToolbar, TipsComeFromTheStringTableUnlessGiven) {
  ASSERT_NO_FATAL_FAILURE(start_with_toolbars("hover 40005\nhover 40006\nhover 40007\nhover 40003\n"));
  wait_message();
  const std::string log = recording_log();
  struct Case {
    int command;
    const char* tip;
  };
  for (const Case& c : {Case{40005, "Open a file"}, Case{40006, "Print"}, Case{40007, "Zoom in"},
                        Case{40003, "Show the grid"}}) {
    EXPECT_EQ(toolbar_tip(*find_toolbar_button(0, c.command)), c.tip);
    const std::string line = "tip @0 " + std::to_string(c.command) + " \"" + c.tip + "\"\n";
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

TEST_F(GuiToolbar, ToolbarBuiltInCodeAndIconSizes) {
  start("");
  Toolbar bar;
  bar.id = 7;
  bar.buttons = {ToolbarButton{101, "", "One"}, ToolbarButton{}, ToolbarButton{102, "", "Two"}};
  ASSERT_TRUE(toolbar_set(0, 1, bar));
  EXPECT_NE(recording_log().find("toolbar @0 slot 1 id=7 [101 | 102]\n"), std::string::npos) << recording_log();
  bar.icon_size = 20;
  EXPECT_FALSE(toolbar_set(0, 2, bar));
  EXPECT_EQ(find_toolbar(0, 2), nullptr);

  ResourceSet set;
  std::string error;
  EXPECT_FALSE(resource_parse("toolbar 1 size 20\nend\n", "t.rc", set, error));
  EXPECT_EQ(error, "t.rc:1:16: expected icon size 16 or 24");
}

}  // namespace korv_gui_toolbar_test

}  // namespace korv::gui
