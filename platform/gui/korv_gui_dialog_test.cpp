#include "korv_gui.h"

#include <gtest/gtest.h>

namespace korv::gui {
namespace korv_gui_dialog_test {

// A dialog of every kind of control: the options of a series of runs.
DialogRecord options_dialog() {
  DialogRecord d;
  d.id = 101;
  d.caption = "Series Options";
  auto add = [&d](int id, ControlKind kind, const char* text, int group = 0) {
    Control c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.group = group;
    d.controls.push_back(c);
    return &d.controls.back();
  };
  add(1006, ControlKind::GroupBox, "Starting file");
  add(1007, ControlKind::EditField, "", 1006);
  add(1002, ControlKind::PushButton, "Browse", 1006);
  add(1011, ControlKind::EditField, "Extension:");
  Control* first = add(1014, ControlKind::IntegerField, "First:");
  first->value = "0";
  first->minimum = 0;
  first->maximum = 9999;
  add(1015, ControlKind::IntegerField, "Last:")->value = "0";
  add(1017, ControlKind::CheckBox, "Save PRF files");
  add(1003, ControlKind::Label, "Runs go to the log.");
  add(1, ControlKind::PushButton, "OK");
  add(2, ControlKind::PushButton, "Cancel");
  return d;
}

struct GuiDialog : ::testing::Test {
  void TearDown() override { finish_gui(); }
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{});
  }
};

TEST_F(GuiDialog, OkPassesTheValuesPutAndTyped) {
  start("set 1007 start_file\nset 1015 \" 12 \"\ncheck 1017 1\nbutton 1\n");
  ASSERT_TRUE(dialog_load(options_dialog()));
  EXPECT_EQ(current_dialog(), 101);
  ASSERT_TRUE(dialog_put_string(1011, ".dat"));
  ASSERT_TRUE(dialog_put_integer(1014, 7));
  EXPECT_EQ(dialog_show(), 1);
  EXPECT_EQ(last_exit_button(), 1);
  std::string code, ext;
  int first = -1, last = -1, prf = -1;
  EXPECT_TRUE(dialog_get_string(1007, code));
  EXPECT_TRUE(dialog_get_string(1011, ext));
  EXPECT_TRUE(dialog_get_integer(1014, first));
  EXPECT_TRUE(dialog_get_integer(1015, last));  // typed with blanks around it
  EXPECT_TRUE(dialog_get_check_box(1017, prf));
  EXPECT_EQ(code, "start_file");
  EXPECT_EQ(ext, ".dat");
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 12);
  EXPECT_EQ(prf, 1);
  EXPECT_EQ(info_error(), 0);
  EXPECT_TRUE(dialog_unload());
  EXPECT_FALSE(dialog_loaded(101));
  EXPECT_EQ(modal_window(), -1);
  // The log shows the dialog as shown, what the script did, and the values at the end.
  const std::string log = recording_log();
  EXPECT_NE(log.find("dialog 1 id=101 caption=\"Series Options\" default=1 cancel=2\n"
                     "  group 1006 \"Starting file\"\n"
                     "  edit 1007 in 1006 \"\" = \"\"\n"
                     "  button 1002 in 1006 \"Browse\"\n"
                     "  edit 1011 \"Extension:\" = \".dat\"\n"
                     "  integer 1014 \"First:\" = \"7\" range 0..9999\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<< set 1007 start_file\n<< set 1015 \" 12 \"\n<< check 1017 1\n<< button 1\n"),
            std::string::npos)
      << log;
  // the number typed with blanks around it held as the spin box writes it
  EXPECT_NE(log.find("close dialog 1 values 1007=\"start_file\" 1011=\".dat\" 1014=\"7\" 1015=\"12\" 1017=1\n"),
            std::string::npos)
      << log;
}

TEST_F(GuiDialog, CancelAndClosingGiveTheCancelButton) {
  struct Case {
    const char* script;
    int expected;
  } cases[] = {
      {"button 2\n", 2},
      {"close @1\n", 2},  // the dialog's window closed
      {"", 2},            // the script ended with the dialog shown
      {"button 77\n", 2}, // no such button of the dialog
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    start(c.script);
    dialog_load(options_dialog());
    EXPECT_EQ(dialog_show(), c.expected);
    EXPECT_EQ(last_exit_button(), c.expected);
    // Cancel leaves the program's own values alone.
    int first = -1;
    EXPECT_TRUE(dialog_get_integer(1014, first));
    EXPECT_EQ(first, 0);
    dialog_unload(101);
    finish_gui();
  }
}

TEST_F(GuiDialog, IntegerReadsSetTheErrorStateOnANonNumber) {
  struct Case {
    const char* typed;
    bool ok;
    int value;
    int error;
  } cases[] = {
      {"42", true, 42, 0},
      {"  -3 ", false, 0, error_out_of_range},  // First runs from 0
      {"9999", true, 9999, 0},
      {"10000", false, 0, error_out_of_range},
      {"", false, 0, error_not_a_number},
      {"   ", false, 0, error_not_a_number},
      {"12x", false, 0, error_not_a_number},
      {"3.5", false, 0, error_not_a_number},
      {"1 2", false, 0, error_not_a_number},
      {"99999999999", false, 0, error_out_of_range},  // a number, beyond a 32-bit integer
  };
  // The program puts the text (a user cannot type it: the screen's spin
  // box holds none of the refused ones).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    start("button 1\n");
    dialog_load(options_dialog());
    ASSERT_TRUE(dialog_put_string(1014, c.typed));
    ASSERT_EQ(dialog_show(), 1);
    int v = -777;
    EXPECT_EQ(dialog_get_integer(1014, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -777);  // unchanged on an error
    EXPECT_EQ(info_error(), c.error);
    EXPECT_EQ(info_error(), 0);  // read and cleared
    finish_gui();
  }
  // An edit field reads as an integer too, without a range.
  start("set 1011 -12\nbutton 1\n");
  dialog_load(options_dialog());
  dialog_show();
  int v = 0;
  EXPECT_TRUE(dialog_get_integer(1011, v));
  EXPECT_EQ(v, -12);
}

TEST_F(GuiDialog, AButtonMayOpenAFileSelectionAndTheDialogWaitsAgain) {
  // Browse, choose a file, the program puts its code into the field; then
  // OK.  A menu command arriving meanwhile stays queued for the main loop.
  start("button 1002\nfile /data/run7.pcr\nmenu 40004\nbutton 1\n");
  dialog_load(options_dialog());
  int b = dialog_show();
  ASSERT_EQ(b, 1002);
  FileRequest r;
  r.title = "Select PCR file";
  r.filter = "Starting PCR File (*.pcr)|*.pcr|";
  std::string name;
  ASSERT_TRUE(select_file(r, name));
  dialog_put_string(1007, name.substr(0, name.rfind('.')));
  EXPECT_EQ(dialog_show(), 1);
  std::string code;
  dialog_get_string(1007, code);
  EXPECT_EQ(code, "/data/run7");
  dialog_unload();
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40004);
  EXPECT_NE(recording_log().find("dialog-field 1 1007 = \"/data/run7\"\n"), std::string::npos);
}

// A dialog of 200 x 140 units cut to 70 before it is shown and given its
// 140 again while shown (8 x 16 pixel characters: 2 pixels a unit down);
// a height of nothing and a dialog of no size are refused.
TEST_F(GuiDialog, HeightSetBeforeAndWhileShown) {
  start("");
  DialogRecord d = options_dialog();
  d.width = 200, d.height = 140;
  ASSERT_TRUE(dialog_load(d));
  int w = 0, h = 0;
  ASSERT_TRUE(dialog_set_height(70));
  ASSERT_TRUE(dialog_size(w, h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 140);
  EXPECT_EQ(dialog_show(ShowMode::Modeless), 0);
  EXPECT_NE(recording_log().find(" mode=modeless size 400x140"), std::string::npos) << recording_log();
  ASSERT_TRUE(dialog_set_height(140));
  ASSERT_TRUE(dialog_size(w, h));
  EXPECT_EQ(h, 280);
  EXPECT_NE(recording_log().find("\ngeometry "), std::string::npos) << recording_log();
  EXPECT_FALSE(dialog_set_height(0));
  EXPECT_EQ(info_error(), error_out_of_range);
  dialog_unload();
  ASSERT_TRUE(dialog_load(options_dialog()));
  EXPECT_FALSE(dialog_set_height(70));
  dialog_unload();
}

TEST_F(GuiDialog, FailuresSetTheErrorState) {
  start("");
  EXPECT_EQ(dialog_show(), 0);  // nothing loaded
  EXPECT_EQ(info_error(), error_no_dialog);
  DialogRecord none;
  EXPECT_FALSE(dialog_load(none));
  EXPECT_EQ(info_error(), error_no_dialog);
  EXPECT_FALSE(dialog_unload(55));
  EXPECT_EQ(info_error(), error_no_dialog);

  dialog_load(options_dialog());
  std::string s;
  int v = 0;
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {
      {"string of an unknown control", dialog_get_string(4444, s)},
      {"check box of an edit field", dialog_get_check_box(1007, v)},
      {"check box put into a button", dialog_put_check_box(1, 1)},
      {"integer of a label", dialog_get_integer(1003, v)},
      {"integer put into a check box", dialog_put_integer(1017, 3)},
      {"integer beyond the range", dialog_put_integer(1014, 10000)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
  EXPECT_NE(info_error(), 0);
  // A string put into a label or button changes its caption.
  EXPECT_TRUE(dialog_put_string(1003, "Runs go nowhere."));
  EXPECT_TRUE(dialog_get_string(1003, s));
  EXPECT_EQ(s, "Runs go nowhere.");
  // Loading the same number again starts from the record given.
  dialog_put_integer(1014, 5);
  dialog_load(options_dialog());
  EXPECT_TRUE(dialog_get_integer(1014, v));
  EXPECT_EQ(v, 0);
}

TEST_F(GuiDialog, ScriptFieldLinesNeedAShownDialog) {
  start("set 1007 x\nbutton 1\nset 1007 late\n");
  // Shown: the script's first lines reach it; the last one has no dialog.
  dialog_load(options_dialog());
  EXPECT_EQ(dialog_show(), 1);
  dialog_unload();
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);  // the end of the script
  EXPECT_NE(recording_log().find("script line 3: no dialog is shown: \"set 1007 late\""), std::string::npos)
      << recording_log();
}

}  // namespace korv_gui_dialog_test

}  // namespace korv::gui
