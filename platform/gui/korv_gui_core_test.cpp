#include "korv_gui.h"
#include "korv_gui_shell.h"

#include <gtest/gtest.h>

#include "korv_os.h"
#include "korv_test_zombies.h"

namespace korv::gui {
namespace korv_gui_core_test {

// A backend with no screen: messages come only from post_message.
Backend bare() {
  Backend b;
  b.name = "bare";
  b.pump = [](int) { return false; };
  return b;
}

struct GuiCore : ::testing::Test {
  void TearDown() override { finish_gui(); }
};

TEST_F(GuiCore, KindsOffUntilEnabled) {
  init_gui(bare());
  struct Case {
    MessageKind kind;
    bool on_at_start;
  } cases[] = {
      {MessageKind::Key, true},           {MessageKind::Command, true},      {MessageKind::PushButton, true},
      {MessageKind::MouseDown, true},     {MessageKind::MouseUp, false},     {MessageKind::MouseMove, false},
      {MessageKind::Expose, true},        {MessageKind::Resize, true},       {MessageKind::CloseRequest, true},
      {MessageKind::FieldChanged, false}, {MessageKind::TabChanged, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(message_enabled(c.kind), c.on_at_start);
    Message m;
    m.kind = c.kind;
    EXPECT_EQ(post_message(m), c.on_at_start);
    enable_message(c.kind, true);
    EXPECT_TRUE(post_message(m));
    enable_message(c.kind, false);
    EXPECT_FALSE(post_message(m));
    enable_message(c.kind, c.on_at_start);
  }
  // Exactly the accepted posts are queued: one per kind on at start, one per kind enabled later.
  EXPECT_EQ(pending_messages(), 11 + 7);
  Message none;
  none.kind = MessageKind::None;
  EXPECT_FALSE(post_message(none));
}

TEST_F(GuiCore, QueueIsFirstInFirstOutAndPollSaysNone) {
  init_gui(bare());
  for (int i = 1; i <= 3; ++i) {
    Message m;
    m.kind = MessageKind::Command;
    m.value1 = 40000 + i;
    post_message(m);
  }
  Message m;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(poll_message(m));
    EXPECT_EQ(m.value1, 40000 + i);
  }
  EXPECT_FALSE(poll_message(m));
  EXPECT_EQ(m.kind, MessageKind::None);
  EXPECT_FALSE(wait_message_timed(m, 10));
  // Nothing can come any more: the blocking wait gives the close request.
  m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);
  EXPECT_EQ(m.window, 0);
}

// Escape closes a child window as its close button does; in the main
// window it stays a key, and with a modifier it is a key everywhere.
TEST_F(GuiCore, EscapeClosesChildWindowsOnly) {
  init_gui(bare());
  ASSERT_EQ(open_main_window(WindowLayout{}), 0);
  const int child = open_child_window(WindowLayout{});
  ASSERT_GT(child, 0);
  const struct {
    int window, state;
    MessageKind kind;
  } cases[] = {
      {child, 0, MessageKind::CloseRequest},
      {0, 0, MessageKind::Key},
      {child, key_shift, MessageKind::Key},
  };
  for (const auto& c : cases) {
    Message m;
    m.kind = MessageKind::Key;
    m.window = c.window;
    m.value1 = key_escape;
    m.key_state = c.state;
    ASSERT_TRUE(post_message(m));
    ASSERT_TRUE(poll_message(m));
    EXPECT_EQ(m.kind, c.kind) << c.window << " " << c.state;
    EXPECT_EQ(m.window, c.window);
  }
}

TEST_F(GuiCore, MousePositionInGraphicsUnits) {
  init_gui(bare());
  WindowLayout s;
  s.width = 200;
  s.height = 100;
  ASSERT_EQ(open_main_window(s), 0);
  EXPECT_FALSE(set_graphics_units(0, 1.0f, 0.0f, 1.0f, 5.0f));  // an empty range
  ASSERT_TRUE(set_graphics_units(0, 0.0f, 0.0f, 10.0f, 5.0f));
  enable_message(MessageKind::MouseMove, true);
  Message m;
  m.kind = MessageKind::MouseMove;
  m.x = 50;  // a quarter across, a quarter down
  m.y = 25;
  ASSERT_TRUE(post_message(m));
  ASSERT_TRUE(poll_message(m));
  EXPECT_FLOAT_EQ(m.gx, 2.5f);   // 0 + 0.25 * 10
  EXPECT_FLOAT_EQ(m.gy, 3.75f);  // 5 - 0.25 * 5: y runs up
  // A resize gives the new client size, which the next conversion uses.
  m = Message{};
  m.kind = MessageKind::Resize;
  m.x = 400;
  m.y = 50;
  post_message(m);
  EXPECT_EQ(find_window(0)->width, 400);
  EXPECT_EQ(find_window(0)->height, 50);
  m = Message{};
  m.kind = MessageKind::MouseDown;
  m.x = 400;
  m.y = 50;
  post_message(m);
  poll_message(m);  // the resize
  poll_message(m);
  EXPECT_FLOAT_EQ(m.gx, 10.0f);
  EXPECT_FLOAT_EQ(m.gy, 0.0f);
}

TEST_F(GuiCore, TimersNeedStartAndEnabling) {
  init_gui(recording_backend(""));
  Message t;
  t.kind = MessageKind::Timer;
  t.value1 = 3;
  EXPECT_FALSE(post_message(t));  // disabled
  enable_message(MessageKind::Timer, true);
  EXPECT_FALSE(post_message(t));  // not running
  EXPECT_FALSE(start_timer(0, 100));
  EXPECT_FALSE(start_timer(3, 0));
  ASSERT_TRUE(start_timer(3, 250));
  EXPECT_TRUE(timer_running(3));
  EXPECT_TRUE(post_message(t));
  EXPECT_TRUE(post_message(t));
  EXPECT_EQ(pending_messages(), 2);
  stop_timer(3);  // takes the ticks still queued with it
  EXPECT_EQ(pending_messages(), 0);
  EXPECT_FALSE(post_message(t));
  EXPECT_NE(recording_log().find("timer 3 start 250\ntimer 3 stop\n"), std::string::npos);
}

// The wait cursor: told once when it comes, once when it goes, and taken
// away by finish_gui when a program ends with it.
TEST_F(GuiCore, WaitCursorIsToldWhenItChanges) {
  init_gui(recording_backend(""));
  EXPECT_FALSE(gui_state().waiting);
  wait_cursor(false);
  wait_cursor(true);
  wait_cursor(true);
  EXPECT_TRUE(gui_state().waiting);
  wait_cursor(false);
  EXPECT_FALSE(gui_state().waiting);
  wait_cursor(true);
  const std::string start = "start recording screen 1280x1024\n";
  EXPECT_EQ(recording_log(), start + "cursor wait\ncursor arrow\ncursor wait\n");
  finish_gui();
  EXPECT_EQ(recording_log(), start + "cursor wait\ncursor arrow\ncursor wait\ncursor arrow\nfinish\n");
  EXPECT_FALSE(gui_state().waiting);
  wait_cursor(true);  // no layer: nothing to tell
  EXPECT_FALSE(gui_state().waiting);
}

TEST_F(GuiCore, ScriptFeedsWaitPollAndTimedWait) {
  init_gui(recording_backend("# a comment\n"
                             "menu 40001\n"
                             "idle\n"
                             "button 1002 dialog 181 @0\n"
                             "down 3 10 20 shift ctrl\n"
                             "move 11 21\n"
                             "key 65 alt @0\n"
                             "idle\n"
                             "timer 1\n"));
  WindowLayout s;
  s.width = 100;
  s.height = 100;
  open_main_window(s);
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40001);
  EXPECT_FALSE(poll_message(m));  // "idle": nothing waits here
  ASSERT_TRUE(poll_message(m));
  EXPECT_EQ(m.kind, MessageKind::PushButton);
  EXPECT_EQ(m.value1, 1002);
  EXPECT_EQ(m.dialog, 181);
  m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::MouseDown);
  EXPECT_EQ(m.value1, 3);
  EXPECT_EQ(m.key_state, key_shift | key_control);
  EXPECT_FLOAT_EQ(m.gx, 0.1f);
  EXPECT_FLOAT_EQ(m.gy, 0.8f);
  // The move is dropped (disabled) and the wait goes on to the key.
  m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Key);
  EXPECT_EQ(m.value1, 65);
  EXPECT_EQ(m.key_state, key_alt);
  EXPECT_FALSE(wait_message_timed(m, 500));  // "idle"
  // The timer tick is dropped (no timer), then the script ends.
  m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);
  const std::string log = recording_log();
  EXPECT_NE(log.find("<< move 11 21 (disabled)\n"), std::string::npos);
  EXPECT_NE(log.find("<< timer 1 (disabled)\nscript end\n"), std::string::npos);
}

TEST_F(GuiCore, BadScriptLinesAreLoggedAndSkipped) {
  init_gui(recording_backend("frobnicate 3\nmenu 4 sideways\nmenu\nanswer yes\nmenu 7\n"));
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 7);
  const std::string log = recording_log();
  EXPECT_NE(log.find("script line 1: unknown action"), std::string::npos);
  EXPECT_NE(log.find("script line 2: unknown word"), std::string::npos);
  EXPECT_NE(log.find("script line 3: no command number"), std::string::npos);
  EXPECT_NE(log.find("script line 4: no box or dialog is open"), std::string::npos);
}

TEST_F(GuiCore, ModalLoopKeepsOtherMessagesQueuedInOrder) {
  // Two commands reach the queue while the box is open; the box takes only its answer.
  init_gui(recording_backend("menu 1\nexpose\nanswer no\nmenu 2\n"));
  WindowLayout s;
  open_main_window(s);
  EXPECT_EQ(message_box(BoxButtons::YesNo, BoxIcon::Question, 1, "Go on?", "Question"), exit_no);
  EXPECT_EQ(last_exit_button(), exit_no);
  EXPECT_EQ(modal_window(), -1);
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 1);
  m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Expose);
  m = wait_message();
  EXPECT_EQ(m.value1, 2);
}

TEST_F(GuiCore, ModalLoopOfAMissingWindowReturnsAtOnce) {
  init_gui(recording_backend("menu 1\n"));
  Message m = run_modal_loop(42);
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);
  EXPECT_EQ(m.window, 42);
  EXPECT_EQ(gui_state().modal_depth, 0);
  EXPECT_EQ(wait_message().value1, 1);  // the script was not touched
}

TEST_F(GuiCore, ExplicitStateAndErrorIsReadOnce) {
  init_gui(bare());
  WindowLayout s;
  open_main_window(s);
  int child = open_child_window(s);
  ASSERT_GE(child, 1);
  select_window(child);
  EXPECT_EQ(current_window(), child);
  select_window(99);  // unknown: unchanged
  EXPECT_EQ(current_window(), child);
  select_dialog(181);
  EXPECT_EQ(current_dialog(), 181);
  select_drawing(child, 1001);
  EXPECT_EQ(gui_state().drawing_window, child);
  EXPECT_EQ(gui_state().drawing_field, 1001);
  close_child_window(child);  // current and drawing targets fall back to the main window
  EXPECT_EQ(current_window(), 0);
  EXPECT_EQ(gui_state().drawing_window, 0);
  set_info_error(7);
  EXPECT_EQ(info_error(), 7);
  EXPECT_EQ(info_error(), 0);
}

TEST_F(GuiCore, CallbackLoopDispatchesAndAsksBeforeClosing) {
  init_gui(recording_backend("menu 101\nexpose\ndown 1 5 5\nclose\nmenu 102\nclose\n"));
  WindowLayout s;
  open_main_window(s);
  std::vector<int> commands;
  int paints = 0, mice = 0, asked = 0;
  CallbackSet cb;
  cb.on_command = [&](const Message& m) {
    commands.push_back(m.value1);
    return true;
  };
  cb.on_paint = [&](const Message&) { ++paints; };
  cb.on_mouse = [&](const Message&) { ++mice; };
  cb.close_check = [&](const Message&) { return ++asked == 2; };  // refuse the first close
  run_callback_loop(cb);
  EXPECT_EQ(commands, (std::vector<int>{101, 102}));
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(mice, 1);
  EXPECT_EQ(asked, 2);
}

// A child a windowed program started without waiting is reaped by the
// windows' serving once it has ended: no zombie stays while the program runs.
TEST_F(GuiCore, ServingReapsEndedChildren) {
  const os::ProcessResult r = os::start_process({"/bin/sh", "-c", "exit 7"});
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(korv::test::wait_until_zombie(r.pid));
  serve_events();
  for (int z : korv::test::zombie_children()) EXPECT_NE(z, r.pid);
  int code = -1;
  EXPECT_TRUE(os::process_finished(r.pid, &code));
  EXPECT_EQ(code, 7);
}

}  // namespace korv_gui_core_test

}  // namespace korv::gui
