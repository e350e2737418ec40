// Status fields, toolbar arrays and the popup menu of the callback facade on
// the recording backend.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"

namespace korv::gui {
namespace korv_gui_callbacks_bars_test {

struct GuiFacadeBars : ::testing::Test {
  void TearDown() override {
    finish_gui();
    callbacks_clear();
  }
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{"Main", 0, 0, 800, 600, 0});
  }
};

size_t bars_log_count(const std::string& what) {
  const std::string log = recording_log();
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

std::string bars_today(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char b[32];
  std::strftime(b, sizeof b, format, &t);
  return b;
}

// The six-field layout of the main window, then the three-field one of a
// mouse mode, then a text change alone.
TEST_F(GuiFacadeBars, StatusFieldsLayOutTheBarAndTheKitFillsDateAndClock) {
  start("");
  std::vector<StatusField> six = {{0.1f, status_date, ""},     {0.1f, status_clock, ""},
                                  {0.1f, status_num_lock, ""}, {0.1f, status_caps_lock, ""},
                                  {0.3f, status_plain, " "},   {0.3f, status_plain, " "}};
  ASSERT_TRUE(status_bar_show(0, six));
  const std::string date = bars_today("%m-%d-%Y");
  const WindowRecord* w = find_window(0);
  ASSERT_EQ(w->status.widths, (std::vector<int>{100, 100, 100, 100, 300, 300}));
  EXPECT_EQ(w->status.texts[0], date);
  // The clock: hours in two places (a leading blank), minutes with a zero.
  const std::string clock = w->status.texts[1];
  ASSERT_EQ(clock.size(), 5u) << clock;
  EXPECT_EQ(clock[2], ':');
  EXPECT_EQ(std::stoi(clock.substr(0, 2)), std::stoi(bars_today("%H")));
  EXPECT_EQ(w->status.texts[2], "");  // the lock indicators: no lock state here
  EXPECT_EQ(w->status.texts[4], " ");
  EXPECT_EQ(bars_log_count("status 0 parts 100 100 100 100 300 300"), 1u);

  // Showing the same fields again with one text changed rewrites that text only.
  six[4].text = "X = 12.5";
  const size_t parts = bars_log_count("status 0 parts");
  ASSERT_TRUE(status_bar_show(0, six));
  EXPECT_EQ(bars_log_count("status 0 parts"), parts);
  EXPECT_EQ(bars_log_count("status 0 part 5 \"X = 12.5\""), 1u);
  EXPECT_EQ(bars_log_count("status 0 part 1 "), 1u);  // the date was not written again

  // Three text fields of a mouse mode; style 0 is not shown; texts cut at 128.
  std::vector<StatusField> three = {{0.5f, status_plain, "Mouse: Left : select point / Right: Valid & exit"},
                                    {0.25f, status_plain, std::string(200, 'x')},
                                    {0.25f, status_plain, " "},
                                    {0.3f, 0, "not shown"}};
  ASSERT_TRUE(status_bar_show(0, three));
  EXPECT_EQ(w->status.widths, (std::vector<int>{500, 250, 250}));
  EXPECT_EQ(w->status.texts[0], "Mouse: Left : select point / Right: Valid & exit");
  EXPECT_EQ(w->status.texts[1], std::string(128, 'x'));
  EXPECT_EQ(bars_log_count("not shown"), 0u);
  ASSERT_TRUE(popup_show_on_screen(0, 330, 180, 1));
  EXPECT_EQ(bars_log_count("popup @0 at screen 330,180 items 1"), 1u);
  EXPECT_FALSE(popup_show_on_screen(0, 330, 180, 0));
  EXPECT_FALSE(status_bar_show(0, {{0.5f, 0, "none"}}));
  EXPECT_FALSE(status_bar_show(4, three));
}

ToolbarItem bars_button(int image, const std::string& bitmap, int command, int state, const std::string& tip) {
  ToolbarItem it;
  it.image = image;
  it.bitmap = bitmap;
  it.command = command;
  it.state = state;
  it.tooltip = tip;
  return it;
}

// Two toolbars swapped on one window: an update reaches the screen only
// where its toolbar is shown, and a toolbar shown again has the states its
// records took meanwhile.
TEST_F(GuiFacadeBars, ToolbarsSwapWithTheStatesTheirRecordsHold) {
  start("menu 2023\n");
  ToolbarItem separator;
  separator.style = ToolStyle::Separator;
  const std::vector<ToolbarItem> powder = {bars_button(8, "", 101, tool_shown, "Open a file   "), separator,
                                           bars_button(0, "redo", 2023, tool_hidden, "REDO button")};
  const std::vector<ToolbarItem> crystal = {bars_button(8, "", 101, tool_shown, "Open a file"),
                                            bars_button(0, "redo", 2023, tool_hidden, "REDO button")};
  ASSERT_TRUE(toolbar_define(1, powder));
  ASSERT_TRUE(toolbar_define(2, crystal));
  EXPECT_EQ(toolbar_items(1)[0].tooltip, "Open a file");  // trailing blanks dropped
  ASSERT_TRUE(toolbar_use(0, 1));
  EXPECT_EQ(toolbar_shown_on(0), 1);
  EXPECT_EQ(bars_log_count("toolbar @0 1 items 3"), 1u);
  EXPECT_EQ(bars_log_count("  3 redo 2023 hidden \"REDO button\""), 1u);
  // Standard image 8 is the kit's open icon; the hidden button is left out.
  EXPECT_EQ(bars_log_count("toolbar @0 slot 1 id=1 [101=open |]"), 1u);

  // A long command: the tooltip is cut at 128 characters.
  const std::string tip = "REDO command: " + std::string(150, 'c');
  ASSERT_TRUE(toolbar_update(1, 3, tool_shown, tip));
  EXPECT_EQ(toolbar_items(1)[2].tooltip, tip.substr(0, 128));
  EXPECT_EQ(bars_log_count("toolbar @0 item 3 redo 2023 shown \"REDO command: ccc"), 1u);

  // The other toolbar: the first one's records change without a line for the screen.
  ASSERT_TRUE(toolbar_use(0, 2));
  ASSERT_TRUE(toolbar_update(1, 3, tool_hidden, "REDO command: later"));
  EXPECT_EQ(bars_log_count("toolbar @0 item 3"), 1u);
  EXPECT_EQ(toolbar_items(2)[1].state, tool_hidden);
  ASSERT_TRUE(toolbar_use(0, 1));
  EXPECT_EQ(bars_log_count("  3 redo 2023 hidden \"REDO command: later\""), 1u);

  // Refused: a standard image outside 1 .. 15, a button without a picture,
  // a state other than 4 or 8 (a separator's too), items out of range.
  ToolbarItem odd_separator = separator;
  odd_separator.state = 0;
  EXPECT_FALSE(toolbar_define(3, {bars_button(16, "", 1, tool_shown, "")}));
  EXPECT_FALSE(toolbar_define(3, {bars_button(0, "", 1, tool_shown, "")}));
  EXPECT_FALSE(toolbar_define(3, {bars_button(6, "", 1, 5, "")}));
  EXPECT_FALSE(toolbar_define(3, {odd_separator}));
  EXPECT_TRUE(toolbar_items(3).empty());
  EXPECT_FALSE(toolbar_update(1, 2, 5, "separator"));
  EXPECT_FALSE(toolbar_update(1, 4, tool_shown, ""));
  EXPECT_FALSE(toolbar_update(1, 1, 2, ""));
  EXPECT_FALSE(toolbar_use(0, 9));

  // A button's click is its command for the command routine.
  std::vector<int> codes;
  WindowCallbacks cb;
  cb.command = [&codes](int code) {
    codes.push_back(code);
    return true;
  };
  ASSERT_TRUE(callbacks_register(0, cb));
  serve_callback_loop();
  EXPECT_EQ(codes, (std::vector<int>{2023, kit_close}));
}

// An array in use is the window's toolbar in slot 1, as the kit shows it:
// hidden items are not on it, a separator is, and an update shows at once.
TEST_F(GuiFacadeBars, ArrayInUseIsTheWindowsToolbar) {
  start("");
  ToolbarItem separator;
  separator.style = ToolStyle::Separator;
  ASSERT_TRUE(toolbar_define(7, {bars_button(8, "", 101, tool_shown, "Open a file"), separator,
                                 bars_button(0, "redo", 2023, tool_hidden, "REDO button")}));
  ASSERT_TRUE(toolbar_use(0, 7));
  const Toolbar* bar = find_toolbar(0, 1);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->buttons.size(), 2u);
  EXPECT_EQ(bar->buttons[0].command, 101);
  EXPECT_EQ(toolbar_tip(bar->buttons[0]), "Open a file");
  EXPECT_EQ(bar->buttons[1].command, 0);
  EXPECT_EQ(find_toolbar_button(0, 2023), nullptr);

  ASSERT_TRUE(toolbar_update(7, 3, tool_shown, "Redo"));
  bar = find_toolbar(0, 1);
  ASSERT_EQ(bar->buttons.size(), 3u);
  const ToolbarButton* redo = find_toolbar_button(0, 2023);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->image, "redo");
  EXPECT_EQ(toolbar_tip(*redo), "Redo");
  EXPECT_TRUE(detail::toolbar_user_press(0, 2023));
  Message m;
  bool got = false;
  while (poll_message(m) && m.kind != MessageKind::None)
    if (m.kind == MessageKind::Command && m.value1 == 2023) got = true;
  EXPECT_TRUE(got);
}

// A separator is hidden and shown like a button: created hidden it is not
// on the bar, an update puts it there or takes it off, and the record and
// the log say which.
TEST_F(GuiFacadeBars, SeparatorsAreHiddenAndShownLikeButtons) {
  start("");
  ToolbarItem hidden_separator, separator;
  hidden_separator.style = separator.style = ToolStyle::Separator;
  hidden_separator.state = tool_hidden;
  ASSERT_TRUE(toolbar_define(6, {bars_button(8, "", 101, tool_shown, "Open"), hidden_separator,
                                 bars_button(15, "", 130, tool_shown, "Print"), separator,
                                 bars_button(12, "", 1101, tool_shown, "Help")}));
  ASSERT_TRUE(toolbar_use(0, 6));
  EXPECT_EQ(bars_log_count("  2 separator hidden"), 1u);
  EXPECT_EQ(bars_log_count("  4 separator\n"), 1u);
  auto shown = [] {
    std::vector<int> codes;
    const Toolbar* bar = find_toolbar(0, 1);
    if (bar)
      for (const ToolbarButton& b : bar->buttons) codes.push_back(b.command);
    return codes;
  };
  EXPECT_EQ(shown(), (std::vector<int>{101, 130, 0, 1101}));
  struct Case {
    int item, state;
    const char* line;
    std::vector<int> bar;
  };
  const Case cases[] = {
      {2, tool_shown, "toolbar @0 item 2 separator\n", {101, 0, 130, 0, 1101}},
      {4, tool_hidden, "toolbar @0 item 4 separator hidden", {101, 0, 130, 1101}},
      {2, tool_hidden, "toolbar @0 item 2 separator hidden", {101, 130, 1101}},
      {4, tool_shown, "toolbar @0 item 4 separator\n", {101, 130, 0, 1101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(toolbar_update(6, c.item, c.state, "no tip"));
    EXPECT_EQ(toolbar_items(6)[static_cast<size_t>(c.item - 1)].state, c.state);
    EXPECT_EQ(toolbar_items(6)[static_cast<size_t>(c.item - 1)].tooltip, "");
    EXPECT_EQ(bars_log_count(c.line), 1u);
    EXPECT_EQ(shown(), c.bar);
  }
}

// An array's buttons keep their own states: a menu item of the same code
// greyed at the start, or greyed and checked later, leaves a shown button
// enabled and unchecked, and a press of it is a command; a hidden one stays
// off the bar whatever the menu does.
TEST_F(GuiFacadeBars, ArrayButtonsKeepTheirStatesWhateverTheMenuDoes) {
  start("");
  MenuItem print{130, "&Print", false, false, false, {}};
  MenuItem focus{201, "&Focus", true, true, false, {}};
  MenuItem fit{612, "&Fit", true, false, false, {}};
  ASSERT_TRUE(set_menu(0, {MenuItem{0, "&File", true, false, false, {print, focus, fit}}}));
  ASSERT_TRUE(toolbar_define(5, {bars_button(15, "", 130, tool_shown, "This button will print a plot"),
                                 bars_button(10, "", 201, tool_shown, "Access to the focus option"),
                                 bars_button(0, "profile_fit", 612, tool_hidden, "Profile peaks fitting")}));
  ASSERT_TRUE(toolbar_use(0, 5));
  struct Case {
    const char* what;
    int command;
    bool enabled, checked;
  };
  const Case cases[] = {{"greyed menu item at the start", 130, false, false},
                        {"menu item greyed later", 201, false, true},
                        {"menu item enabled again", 130, true, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(menu_set_enabled(c.command, c.enabled)) << c.what;
    if (c.checked) {
      ASSERT_TRUE(menu_set_checked(c.command, true)) << c.what;
    }
    const ToolbarButton* b = find_toolbar_button(0, c.command);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_TRUE(b->enabled) << c.what;
    EXPECT_FALSE(b->checked) << c.what;
    EXPECT_TRUE(detail::toolbar_user_press(0, c.command)) << c.what;
    EXPECT_EQ(find_menu_item(c.command)->enabled, c.enabled) << c.what;
  }
  EXPECT_EQ(find_toolbar_button(0, 612), nullptr);
  ASSERT_TRUE(set_menu(0, {MenuItem{0, "&File", true, false, false, {print, focus, fit}}}));
  ASSERT_NE(find_toolbar_button(0, 130), nullptr);
  EXPECT_TRUE(find_toolbar_button(0, 130)->enabled);
  EXPECT_EQ(find_toolbar_button(0, 612), nullptr);
}

TEST_F(GuiFacadeBars, PopupShowsItsSlotsAndTheChoiceComesAsACommand) {
  start("menu 24578\n");
  ASSERT_EQ(popup_command + 2, 24578);
  ASSERT_TRUE(popup_set_item(1, "     1     20.1234   (1 1 0)  1"));
  ASSERT_TRUE(popup_set_item(2, "     2     20.1290   (1 0 1)  1"));
  ASSERT_TRUE(popup_set_item(3, "not shown"));
  EXPECT_FALSE(popup_set_item(0, "x"));
  EXPECT_FALSE(popup_set_item(popup_slots + 1, "x"));
  ASSERT_TRUE(popup_show(0, 130, 80, 2));
  EXPECT_EQ(bars_log_count("popup @0 at 130,80 items 2"), 1u);
  EXPECT_EQ(bars_log_count("  24577 \"     1     20.1234   (1 1 0)  1\""), 1u);
  EXPECT_EQ(bars_log_count("  24578 \"     2     20.1290   (1 0 1)  1\""), 1u);
  EXPECT_EQ(bars_log_count("not shown"), 0u);
  int chosen = 0;
  WindowCallbacks cb;
  cb.command = [&chosen](int code) {
    if (code > popup_command && code <= popup_command + popup_slots) chosen = code - popup_command;
    return true;
  };
  ASSERT_TRUE(callbacks_register(0, cb));
  serve_callback_loop();
  EXPECT_EQ(chosen, 2);
  // More than 24 asked: the 24 slots; none, or no window: refused.
  ASSERT_TRUE(popup_show(0, 0, 0, 40));
  EXPECT_EQ(bars_log_count("items 24"), 1u);
  EXPECT_FALSE(popup_show(0, 0, 0, 0));
  EXPECT_FALSE(popup_show(5, 0, 0, 2));
  ASSERT_TRUE(popup_clear());
  ASSERT_TRUE(popup_show(0, 0, 0, 1));
  EXPECT_EQ(bars_log_count("  24577 \"\""), 1u);
}

}  // namespace korv_gui_callbacks_bars_test

}  // namespace korv::gui
