// Scroll bars and the modeless box of the item dialogs, on the recording backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_io_units.h"

namespace korv::gui {
namespace korv_gui_callbacks_items_test {

struct GuiFacadeItems : ::testing::Test {
  void TearDown() override {
    item_dialog_close();
    finish_gui();
    callbacks_clear();
  }
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{"Main", 0, 0, 800, 600, 0});
  }
};

size_t items_log_count(const std::string& what) {
  const std::string log = recording_log();
  size_t n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
  return n;
}

DialogItem items_of_kind(ItemKind kind, const std::string& caption, int code = 0) {
  DialogItem it;
  it.kind = kind;
  it.caption = caption;
  it.code = code;
  return it;
}

// A 3-D step dialog: the label follows the bar while it moves; OK keeps the
// last position, Cancel none, though the callback saw the moves.
TEST_F(GuiFacadeItems, ScrollBarMovesRunTheCallbackAndOkReadsThePosition) {
  start("track 102 20\ntrack 102 35\nbutton 1\ntrack 102 44\nbutton 2\nexpect-refused\ntrack 102 60\nbutton 1\n");
  int step = 80;  // outside 1 .. 50: shown at 50
  std::vector<int> seen;
  ItemDialog d;
  d.id = 700;
  d.caption = "3-D lines step";
  d.items.push_back(items_of_kind(ItemKind::Text, "Step:"));
  DialogItem bar = items_of_kind(ItemKind::ScrollBar, "step");
  bar.integer = &step;
  bar.minimum = 1;
  bar.maximum = 50;
  bar.step = 2;
  bar.moved = [&](int p) {
    seen.push_back(p);
    EXPECT_TRUE(item_dialog_put(d, 1, "Step: " + std::to_string(p)));
  };
  d.items.push_back(bar);
  d.items.push_back(items_of_kind(ItemKind::Button, "OK", 1));
  d.items.push_back(items_of_kind(ItemKind::Button, "Cancel", 2));
  EXPECT_EQ(item_dialog_run(d), 1);
  EXPECT_EQ(step, 35);
  EXPECT_EQ(seen, (std::vector<int>{20, 35}));
  EXPECT_EQ(items_log_count("dialog-field 1 101 = \"Step: 35\""), 1u) << recording_log();
  EXPECT_EQ(item_dialog_run(d), 2);
  EXPECT_EQ(step, 35);
  EXPECT_EQ(seen.back(), 44);
  // A move beyond the range is refused by the bar; the callback does not run.
  EXPECT_EQ(item_dialog_run(d), 1);
  EXPECT_EQ(step, 35);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(items_log_count("<< track 102 60 (refused: trackbar 102 runs 1..50) expected"), 1u);
  EXPECT_FALSE(item_dialog_put(d, 1, "closed"));  // no longer shown
}

// Two fields in one row: the record's control of the second stands to the
// right of the first (same_row), the next field starts a row of its own.
TEST_F(GuiFacadeItems, ItemBesideThePreviousSharesItsRow) {
  start("button 104\nbutton 1\n");
  std::string a = "1", alpha = "90", b = "2";
  ItemDialog d;
  d.id = 701;
  d.caption = "Cell";
  DialogItem ea = items_of_kind(ItemKind::Edit, "a (A):"), eal = items_of_kind(ItemKind::Edit, "alpha (deg):"),
             eb = items_of_kind(ItemKind::Edit, "b (A):");
  ea.text = &a, eal.text = &alpha, eb.text = &b;
  eal.same_row = true;
  d.items = {ea, eal, eb};
  std::vector<bool> rows;
  DialogItem look = items_of_kind(ItemKind::Button, "look");
  look.same_row = false;
  look.pressed = [&] {
    for (int id : window_ids())
      if (const WindowRecord* w = find_window(id); w && w->dialog.id == 701)
        for (const Control& c : w->dialog.controls) rows.push_back(c.same_row);
  };
  d.items.push_back(look);
  d.items.push_back(items_of_kind(ItemKind::Button, "OK", 1));
  EXPECT_EQ(item_dialog_run(d), 1);
  ASSERT_GE(rows.size(), 3u) << recording_log();
  EXPECT_EQ(rows[0], false);
  EXPECT_EQ(rows[1], true);
  EXPECT_EQ(rows[2], false);
}

// A radio group's one row reaches the record only for a radio group (a
// list has no buttons to lay in a row); the bold face for each item with a
// text.
TEST_F(GuiFacadeItems, BoldAndOneRowOnlyWhereTheControlShowsThem) {
  start("button 1\n");
  int choice = 1, list = 1, position = 3;
  ItemDialog d;
  d.id = 702;
  d.caption = "Faces";
  DialogItem title = items_of_kind(ItemKind::Text, "Title"), radio = items_of_kind(ItemKind::Radio, "Pattern"),
             bar = items_of_kind(ItemKind::ScrollBar, "step"), names = items_of_kind(ItemKind::List, "Names");
  radio.items = names.items = {"1", "2", "3"};
  radio.integer = &choice, names.integer = &list, bar.integer = &position;
  bar.minimum = 1, bar.maximum = 9;
  for (DialogItem* it : {&title, &radio, &bar, &names}) it->bold = it->across = true;
  d.items = {title, radio, bar, names, items_of_kind(ItemKind::Button, "OK", 1)};
  EXPECT_EQ(item_dialog_run(d), 1);
  const std::string log = recording_log();
  EXPECT_EQ(items_log_count(" bold across"), 1u) << log;  // the radio group only
  EXPECT_EQ(items_log_count("\"Title\" bold"), 1u) << log;
  EXPECT_EQ(items_log_count(" = 1 bold\n"), 1u) << log;  // the list
  EXPECT_EQ(items_log_count(" bold"), 3u) << log;
  EXPECT_EQ(items_log_count(" across"), 1u) << log;
}

// An item dialog's own face, points and marks reach its record; without
// them the record has the kit's.
TEST_F(GuiFacadeItems, ItemDialogFaceAndPoints) {
  start("");
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    ItemDialog box;
    box.id = 705;
    box.caption = "Faces";
    if (own) box.font = "DejaVu Sans", box.font_size = 10, box.italic = true, box.strikeout = true;
    box.items.push_back(items_of_kind(ItemKind::Text, "In the dialog's face"));
    ASSERT_EQ(item_dialog_open(box), 705);
    const DialogRecord* r = find_dialog(705);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->font, own ? "DejaVu Sans" : "");
    EXPECT_EQ(r->font_size, own ? 10 : 0);
    EXPECT_EQ(r->italic, own);
    EXPECT_FALSE(r->underline);
    EXPECT_EQ(r->strikeout, own);
    item_dialog_close();
  }
}

// The reading box beside the program: the loop goes on, a button with a
// callback runs it there, the fields are read while it stays, and its
// closing button closes it.
TEST_F(GuiFacadeItems, ModelessBoxWorksBesideTheCallbackLoop) {
  start("menu 500\nset 102 run7.dat\nbutton 103\nbutton 104\nmenu 501\nclose dialog 800\nmenu 502\n");
  std::string name = "none";
  int pressed = 0;
  ItemDialog box;
  box.id = 800;
  box.caption = "data.dat:";
  box.items.push_back(items_of_kind(ItemKind::Text, "Curvidex is reading the data"));
  DialogItem edit = items_of_kind(ItemKind::Edit, "File");
  edit.text = &name;
  box.items.push_back(edit);
  DialogItem stop = items_of_kind(ItemKind::Button, "Stop");
  stop.pressed = [&pressed] { ++pressed; };
  box.items.push_back(stop);
  box.items.push_back(items_of_kind(ItemKind::Button, "Skip", 7));
  ASSERT_EQ(item_dialog_open(box), 800);
  EXPECT_EQ(item_dialog_modeless(), 800);
  std::vector<int> codes;
  std::vector<int> open_at;
  WindowCallbacks cb;
  cb.command = [&](int code) {
    codes.push_back(code);
    open_at.push_back(item_dialog_modeless());
    if (code == 501) {
      EXPECT_TRUE(item_dialog_read(box));
    }
    return true;
  };
  ASSERT_TRUE(callbacks_register(0, cb));
  serve_callback_loop();
  EXPECT_EQ(codes, (std::vector<int>{500, 7, 501, 502, kit_close}));
  EXPECT_EQ(open_at, (std::vector<int>{800, 800, 800, 0, 0}));
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(name, "run7.dat");
  EXPECT_FALSE(item_dialog_close());
  EXPECT_FALSE(item_dialog_read(box));
}

// Dialogs and boxes placed on the screen (the recording screen is 1280 x
// 1024 pixels): at fractions 0.3, 0.35 an item dialog's and a question's
// corner stands at 384, 358 (358.4 truncated), the modeless box at 0.4,
// 0.5 at 512, 512; a loaded dialog and a splash at the pixels given.  One
// left to the kit says nothing of its place.
TEST_F(GuiFacadeItems, DialogsAndBoxesPlacedOnTheScreen) {
  start("button 1\nanswer yes\nanswer no\nanswer ok\n");
  ItemDialog asked;
  asked.id = 702;
  asked.left = 0.3f, asked.top = 0.35f;
  asked.items.push_back(items_of_kind(ItemKind::Button, "OK", 1));
  EXPECT_EQ(item_dialog_run(asked), 1);
  EXPECT_EQ(ask_yes_no("Do you want to save settings ? ", "", 0.3f, 0.35f), answer_yes);
  EXPECT_EQ(ask_yes_no("Unplaced ?"), answer_no);
  message_box(BoxButtons::Ok, BoxIcon::Information, 1, "At 20, 30", "Placed", 20, 30);
  ItemDialog box;
  box.id = 703;
  box.caption = "data.dat:";
  box.left = 0.4f, box.top = 0.5f;
  box.items.push_back(items_of_kind(ItemKind::Text, "Curvidex is reading the data"));
  ASSERT_EQ(item_dialog_open(box), 703);
  item_dialog_close();
  ItemDialog free_box = box;
  free_box.left = free_box.top = -1.0f;
  ASSERT_EQ(item_dialog_open(free_box), 703);
  item_dialog_close();
  DialogRecord splash;
  splash.id = 704;
  ASSERT_TRUE(dialog_load(splash));
  EXPECT_TRUE(splash_show(704, 0, 100, 50));
  const std::string log = recording_log();
  struct Case {
    std::string head, place;  // the line's start, its end (" at X,Y" or none)
  } cases[] = {
      {"dialog ", " id=702 caption=\"\" default=1 cancel=2 at 384,358\n"},
      {"box ", " text=\"Do you want to save settings ? \" at 384,358\n"},
      {"box ", " text=\"Unplaced ?\"\n"},
      {"box ", " text=\"At 20, 30\" at 20,30\n"},
      {"dialog ", " id=703 caption=\"data.dat:\" default=1 cancel=2 mode=modeless at 512,512\n"},
      {"dialog ", " id=703 caption=\"data.dat:\" default=1 cancel=2 mode=modeless\n"},
      {"dialog ", " id=704 caption=\"\" default=1 cancel=2 mode=modeless at 100,50\n"},
  };
  size_t from = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const size_t at = log.find(c.place, from);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.rfind("\n" + c.head, at) + 1, log.rfind('\n', at) + 1) << "the line of " << c.head;
    from = at + 1;
  }
}

TEST_F(GuiFacadeItems, OpeningASecondModelessBoxClosesTheFirst) {
  start("");
  ItemDialog a, b;
  a.id = 801;
  a.items.push_back(items_of_kind(ItemKind::Text, "Curvidex is reading the data"));
  b.id = 802;
  b.items.push_back(items_of_kind(ItemKind::Text, "Processing data for plot. Please wait ..."));
  ASSERT_EQ(item_dialog_open(a), 801);
  ASSERT_EQ(item_dialog_open(b), 802);
  EXPECT_FALSE(dialog_loaded(801));
  EXPECT_TRUE(dialog_loaded(802));
  EXPECT_EQ(item_dialog_modeless(), 802);
  EXPECT_TRUE(item_dialog_close());
  EXPECT_FALSE(dialog_loaded(802));
  EXPECT_EQ(item_dialog_modeless(), 0);
}

// The first style's callback set on the facade's loop: the facade serves
// its watches, routines and recorded drawing first, the set gets the rest.
TEST_F(GuiFacadeItems, CallbackSetLoopServesTheFacadeFirst) {
  start("drag 80 120 320 300\nmenu 8\nmenu 9\nresize 400 300\nclose\n");
  std::vector<MouseEvent> boxes;
  ASSERT_TRUE(mouse_watch(0, mouse_box, [&boxes](const MouseEvent& e) { boxes.push_back(e); }));
  WindowCallbacks routine;
  routine.command = [](int code) { return code == 8; };
  ASSERT_TRUE(callbacks_register(0, routine));
  ASSERT_TRUE(drawing_record_begin(0));
  ASSERT_TRUE(portion_line(0, 0.0f, 0.5f, 1.0f, 0.5f));
  ASSERT_TRUE(drawing_record_end(0));
  std::vector<int> commands;
  int paints = 0, mice = 0;
  CallbackSet set;
  set.on_command = [&commands](const Message& m) {
    commands.push_back(m.value1);
    return true;
  };
  set.on_paint = [&paints](const Message&) { ++paints; };
  set.on_mouse = [&mice](const Message&) { ++mice; };
  run_callback_loop(set);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FLOAT_EQ(boxes[0].x, 0.1f);
  EXPECT_FLOAT_EQ(boxes[0].y2, 0.5f);
  EXPECT_EQ(commands, (std::vector<int>{9}));
  EXPECT_EQ(mice, 3);  // down, move, up
  EXPECT_EQ(paints, 1);
  // The recorded line drawn again across the smaller window, half way down.
  EXPECT_EQ(items_log_count("draw window 0 line 0,150 399,150"), 1u) << recording_log();
}

// A console program's questions and answers through the window: standard
// output writes lines into it, standard input reads what is entered.
TEST_F(GuiFacadeItems, LineWindowAsConsoleOfTheStandardUnits) {
  init_gui(recording_backend("type @0 0.25 0 0\ntype @0 5\n"));
  const int w = line_window_open(LineWindowOptions{});
  ASSERT_EQ(w, 0);
  ASSERT_TRUE(line_window_console(w));
  ASSERT_EQ(io::write_text(io::stdout_unit, " => Propagation vector: "), io::io_ok);
  ASSERT_EQ(io::write_line(io::stdout_unit, "(three numbers)"), io::io_ok);
  std::string a, b, c = "x";
  ASSERT_EQ(io::read_line(io::stdin_unit, a), io::io_ok);
  ASSERT_EQ(io::read_line(io::stdin_unit, b), io::io_ok);
  EXPECT_EQ(a, "0.25 0 0");
  EXPECT_EQ(b, "5");
  EXPECT_EQ(io::read_line(io::stdin_unit, c), io::io_end);  // the script ended: the window is closed
  EXPECT_EQ(c, "");
  EXPECT_EQ(items_log_count("line @0 \" => Propagation vector: (three numbers)\""), 1u) << recording_log();
  ASSERT_TRUE(line_window_console(-1));
  EXPECT_EQ(io::unit_name(io::stdin_unit), "stdin");
  EXPECT_EQ(io::unit_name(io::stdout_unit), "stdout");
  // Only a line window can be the console.
  const int plain = open_child_window(WindowLayout{"plain", 0, 0, 100, 100, 0});
  ASSERT_GT(plain, 0);
  ASSERT_TRUE(open_text_view(plain));
  EXPECT_FALSE(line_window_console(plain));
  EXPECT_FALSE(line_window_console(9));
  EXPECT_EQ(io::unit_name(io::stdin_unit), "stdin");
}

}  // namespace korv_gui_callbacks_items_test

}  // namespace korv::gui
