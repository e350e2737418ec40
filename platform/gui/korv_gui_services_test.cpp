/*
 * Drives the window services through the recording backend: a script supplies the user's input
 * line by line, and the log shows what the backend was asked to do. The tests call a service, then
 * compare its result, the log text and the messages still queued. They also cover timer ticks,
 * trackbar positions and mouse button states, which depend on the order in which script lines
 * become messages.
 */
#include "korv_gui_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_recording_test_fixture.h"

namespace korv::gui {
namespace korv_gui_services_test {

using GuiServices = fixture::Recording_Test;

TEST_F(GuiServices, ColourRequestAnsweredRefusedAndCancelled) {
  start("colour 10 20 30\ncolour 300 0 0\nanswer cancel\n");
  int rgb = -1;
  ASSERT_TRUE(select_colour(colour_red, rgb));
  // Red is the lowest byte: 10 + 5120 + 1966080 = 1971210.
  EXPECT_EQ(rgb, 10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(last_exit_button(), exit_ok);
  // A component outside 0..255 is no colour; a cancel leaves the colour alone.
  rgb = 77;
  EXPECT_FALSE(select_colour(rgb, rgb));
  EXPECT_EQ(rgb, 77);
  EXPECT_FALSE(select_colour(rgb, rgb));
  EXPECT_EQ(rgb, 77);
  EXPECT_EQ(last_exit_button(), exit_cancel);
  const std::string log = recording_log();
  // One unbroken piece of log, so it also proves the order: the chooser opens with the initial
  // colour, takes the script's answer, then closes with nothing logged between.
  EXPECT_NE(log.find("colour-dialog 1 initial=255,0,0 title=\"Colour\"\n<< colour 10 20 30\nclose choice 1\n"), std::string::npos) << log;
  EXPECT_EQ(modal_window(), -1);
}

TEST_F(GuiServices, FontRequestAnsweredAndCancelled) {
  start("font \"Liberation Serif\" 14 3\nfont Courier 9 0\nanswer cancel\nfont Courier x 0\n");
  FontChoice f{"Sans", 10, 0};
  ASSERT_TRUE(select_font(f));
  EXPECT_EQ(f.face, "Liberation Serif");
  EXPECT_EQ(f.points, 14);
  EXPECT_EQ(f.style, 3);
  ASSERT_TRUE(select_font(f));
  EXPECT_EQ(f.face, "Courier");
  EXPECT_EQ(f.points, 9);
  EXPECT_EQ(f.style, 0);
  EXPECT_FALSE(select_font(f));
  EXPECT_EQ(f.face, "Courier");
  EXPECT_EQ(f.points, 9);
  const std::string log = recording_log();
  EXPECT_NE(log.find("font-dialog 1 face=\"Sans\" points=10 style=0 title=\"Font\"\n"), std::string::npos) << log;
  // The choice is both input and output, so the second chooser starts from the first one's answer.
  // It has window id 1 again, as the first was removed.
  EXPECT_NE(log.find("font-dialog 1 face=\"Liberation Serif\" points=14 style=3 title=\"Font\"\n"), std::string::npos) << log;
  // At the end of the script the request is closed, as cancelled.
  EXPECT_FALSE(select_font(f));
  // The fourth script line has x where the points belong, so it is reported in the log and gives
  // no answer.
  EXPECT_NE(recording_log().find("script line 4: needs FACE POINTS STYLE"), std::string::npos) << recording_log();
}

TEST_F(GuiServices, MessagesForOtherWindowsWaitBehindTheRequest) {
  // The menu line comes before the colour answer, so the modal loop meets a message that is not
  // its own. It must leave that message queued for the later poll_message.
  start("menu 40001\ncolour 1 2 3\n");
  int rgb = 0;
  ASSERT_TRUE(select_colour(0, rgb));
  Message m;
  ASSERT_TRUE(poll_message(m));
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40001);
}

TEST_F(GuiServices, TimerTicksDuringARequestWaitForTheProgram) {
  start("timer 1\ntimer 1\ncolour 9 9 9\n");
  enable_message(MessageKind::Timer, true);
  ASSERT_TRUE(start_timer(1, 30));
  int rgb = 0;
  ASSERT_TRUE(select_colour(0, rgb));
  // Both ticks are kept as separate messages; they are neither merged nor dropped while the
  // chooser is open.
  EXPECT_EQ(pending_messages(), 2);
  Message m;
  ASSERT_TRUE(poll_message(m));
  EXPECT_EQ(m.kind, MessageKind::Timer);
  EXPECT_EQ(m.value1, 1);
}

TEST_F(GuiServices, TrackbarDraggedMovesTheViewAtEachTimerTick) {
  // A modeless dialog beside the view; the program redraws at each tick
  // from the trackbar's position, so the view follows the drag.
  start("track 1001 30\ntimer 1\ntrack 1001 60\ntimer 1\ntimer 1\n");
  DialogRecord d;
  d.id = 156;
  Control bar;
  bar.id = 1001;
  bar.kind = ControlKind::Trackbar;
  bar.minimum = 0;
  bar.maximum = 100;
  d.controls.push_back(bar);
  ASSERT_TRUE(dialog_load(d));
  ASSERT_EQ(dialog_show(ShowMode::Modeless), 0);
  enable_message(MessageKind::Timer, true);
  ASSERT_TRUE(start_timer(1, 30));
  std::vector<int> seen;
  // The script has no line for closing, so the loop counts on a CloseRequest arriving after the
  // last tick.
  for (Message m = wait_message(); m.kind != MessageKind::CloseRequest; m = wait_message()) {
    int position = -1;
    // trackbar_get takes no dialog id, so the dialog is selected before its control is read.
    select_dialog(156);
    if (m.kind == MessageKind::Timer && trackbar_get(1001, position)) seen.push_back(position);
  }
  // The ticks see 30, then 60, then 60 again, because nothing is dragged between the last two.
  EXPECT_EQ(seen, (std::vector<int>{30, 60, 60}));
}

TEST_F(GuiServices, WindowFlagsAreLogged) {
  init_gui(recording_backend(""));
  open_main_window(WindowLayout{"Bars", 0, 0, 600, 60, window_on_top | window_bars_only});
  open_child_window(WindowLayout{"Plain", 0, 0, 200, 100, 0});
  const std::string log = recording_log();
  EXPECT_NE(log.find("open main 0 \"Bars\" at 0,0 size 600x60 on-top bars-only\n"), std::string::npos) << log;
  // The line break right after the size shows that flags of 0 add no words to the line.
  EXPECT_NE(log.find("open child 1 \"Plain\" at 0,0 size 200x100\n"), std::string::npos) << log;
}

TEST_F(GuiServices, SplashIsModelessForItsTimeAndLeavesInputQueued) {
  start("");
  DialogRecord d;
  d.id = 150;
  d.caption = "Welcome";
  Control label;
  label.id = 1;
  label.text = "Starting";
  d.controls.push_back(label);
  ASSERT_TRUE(dialog_load(d));
  Message queued;
  queued.kind = MessageKind::Command;
  queued.value1 = 40002;
  post_message(queued);
  ASSERT_TRUE(splash_show(150, 2000));
  const std::string log = recording_log();
  const size_t shown = log.find("dialog 1 id=150 caption=\"Welcome\" default=1 cancel=2 mode=modeless\n");
  const size_t paused = log.find("pause 2000\n");
  const size_t closed = log.find("close dialog 1");
  ASSERT_NE(shown, std::string::npos) << log;
  // Log offsets stand for time: shown, then paused, then closed. A missing pause line fails too,
  // since npos is not less than the offset of the close line.
  EXPECT_LT(shown, paused);
  EXPECT_LT(paused, closed);
  EXPECT_EQ(modal_window(), -1);
  Message m;
  // The command posted before the splash is still there, so the pause did not consume it.
  ASSERT_TRUE(poll_message(m));
  EXPECT_EQ(m.value1, 40002);
  EXPECT_FALSE(splash_show(151, 10));  // neither loaded nor in the resource set
}

TEST_F(GuiServices, MouseMessagesCarryTheHeldButtonsAndKeys) {
  start("down 1 10 10\nmove 20 20\ndown 3 20 20 ctrl\nmove 30 30\nup 1 30 30\nmove 40 40\nup 3 40 40\n"
        "drag 1 1 5 5\n");
  enable_message(MessageKind::MouseMove, true);
  enable_message(MessageKind::MouseUp, true);
  struct Seen {
    MessageKind kind;
    int buttons;
  };
  // The buttons are those held after the event: releasing the left one while the right is down
  // reports mouse_right alone, and the last release reports 0. The single drag line yields three
  // messages: down, move and up.
  const std::vector<Seen> want = {
      {MessageKind::MouseDown, mouse_left},
      {MessageKind::MouseMove, mouse_left},
      {MessageKind::MouseDown, mouse_left | mouse_right},
      {MessageKind::MouseMove, mouse_left | mouse_right},
      {MessageKind::MouseUp, mouse_right},
      {MessageKind::MouseMove, mouse_right},
      {MessageKind::MouseUp, 0},
      {MessageKind::MouseDown, mouse_left},  // the drag
      {MessageKind::MouseMove, mouse_left},
      {MessageKind::MouseUp, 0},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    const Message m = wait_message();
    EXPECT_EQ(m.kind, want[i].kind) << i;
    EXPECT_EQ(m.buttons, want[i].buttons) << i;
    // Index 2 is the press scripted with ctrl.
    if (i == 2) {
      EXPECT_EQ(m.key_state, key_control);
    }
  }
}

}  // namespace korv_gui_services_test

}  // namespace korv::gui
