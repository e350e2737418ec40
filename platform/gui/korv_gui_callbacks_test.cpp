// Line windows on the recording backend.
#include <gtest/gtest.h>

#include <limits>

#include <fstream>
#include <string>

#include "korv_gui.h"

namespace korv::gui {
namespace korv_gui_callbacks_test {

struct GuiLineWindow : ::testing::Test {
  void TearDown() override { finish_gui(); }
};

TEST_F(GuiLineWindow, WrapsKeepsAndLogsLines) {
  init_gui(recording_backend("screen 1000 800\n"));
  LineWindowOptions o;
  o.title = "Lines";
  o.wrap_columns = 10;
  o.keep_lines = 3;
  const int w = line_window_open(o);
  ASSERT_EQ(w, 0);
  const WindowRecord* r = find_window(w);
  // 20 % and 4 % of the screen from its corner, 60 % x 45 % of it.
  EXPECT_EQ(r->x, 200);
  EXPECT_EQ(r->y, 32);
  EXPECT_EQ(r->width, 600);
  EXPECT_EQ(r->height, 360);
  EXPECT_TRUE(line_window_write(w, "first   "));
  EXPECT_TRUE(line_window_write(w, "   "));
  // 23 characters wrap into 10 + 10 + 3; the first two lines then go.
  EXPECT_TRUE(line_window_write(w, "abcdefghijKLMNOPQRSTuvw"));
  EXPECT_EQ(line_window_text(w), "abcdefghij\nKLMNOPQRST\nuvw");
  const std::string log = recording_log();
  EXPECT_NE(log.find("line @0 \"first\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("line @0 \"\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("line @0 \"uvw\"\n"), std::string::npos) << log;
  EXPECT_FALSE(line_window_write(7, "no such window"));
}

// A line in a colour of its own: logged with it, its run in the record
// follows the text while the oldest lines go.
TEST_F(GuiLineWindow, ColouredLineKeepsItsColourAsOldLinesGo) {
  init_gui(recording_backend(""));
  LineWindowOptions o;
  o.keep_lines = 2;
  const int w = line_window_open(o);
  ASSERT_TRUE(line_window_write(w, "plain"));
  ASSERT_TRUE(line_window_write(w, " RED:  ", 255));
  ASSERT_TRUE(line_window_write(w, "next"));
  const WindowRecord* r = find_window(w);
  ASSERT_EQ(r->text.text, " RED:\nnext\n");
  ASSERT_EQ(r->text.colour_runs.size(), 1u);
  EXPECT_EQ(r->text.text.substr(r->text.colour_runs[0].start, r->text.colour_runs[0].length), " RED:");
  EXPECT_EQ(r->text.colour_runs[0].colour, 255);
  ASSERT_TRUE(line_window_write(w, "last"));
  EXPECT_TRUE(find_window(w)->text.colour_runs.empty());
  const std::string log = recording_log();
  EXPECT_NE(log.find("line @0 colour 255 \" RED:\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("line @0 \"next\"\n"), std::string::npos) << log;
}

TEST_F(GuiLineWindow, ReadTakesTypedLinesThenFailsOnceClosed) {
  init_gui(recording_backend("type @0 12 abc\ntype @0\n"));
  const int w = line_window_open(LineWindowOptions{});
  std::string line = "x";
  ASSERT_TRUE(line_window_read(w, line));
  EXPECT_EQ(line, "12 abc");
  ASSERT_TRUE(line_window_read(w, line));
  EXPECT_EQ(line, "");
  line = "x";
  EXPECT_FALSE(line_window_read(w, line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(line_window_read(w, line));
}


struct GuiCallbacks : ::testing::Test {
  void TearDown() override {
    finish_gui();
    callbacks_clear();
  }
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{"Main", 0, 0, 800, 600, 0});
  }
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Clicks and boxes from the pixels of an 800 x 600 window: portions x/800, y/600.
TEST_F(GuiCallbacks, ClickAndDragGiveClickAndBoxWithBandErased) {
  start("click 100 60\ndown 1 50 50\nup 1 53 52\ndrag 80 120 320 300\ndown 3 400 300\nup 3 400 300\n");
  Image before;
  ASSERT_TRUE(window_image(0, before));
  std::vector<MouseEvent> got;
  ASSERT_TRUE(mouse_watch(0, mouse_click | mouse_right_click | mouse_box, [&got](const MouseEvent& e) { got.push_back(e); }));
  serve_callback_loop();
  ASSERT_EQ(got.size(), 4u);
  struct Want {
    int kind;
    float x, y, x2, y2;
  } want[] = {{mouse_click, 0.125f, 0.1f, 0, 0},
              {mouse_click, 0.0625f, 50.0f / 600.0f, 0, 0},  // 3 pixels of movement: still a click
              {mouse_box, 0.1f, 0.2f, 0.4f, 0.5f},
              {mouse_right_click, 0.5f, 0.5f, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
    EXPECT_FLOAT_EQ(got[i].x2, want[i].x2) << i;
    EXPECT_FLOAT_EQ(got[i].y2, want[i].y2) << i;
  }
  const std::string log = recording_log();
  EXPECT_NE(log.find("mouse 0x8000 box 0.10,0.20 0.40,0.50 @0\n"), std::string::npos) << log;
  // The band: drawn once while the button is down and once more to erase it.
  EXPECT_EQ(count(log, "mode=xor"), 2u) << log;
  Image after;
  ASSERT_TRUE(window_image(0, after));
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(GuiCallbacks, RecordedDrawingRepaintedAtTheNewSize) {
  start("resize 400 300\n");
  ASSERT_TRUE(drawing_record_begin(0));
  portion_pen(colour_black);
  EXPECT_TRUE(portion_line(0, 0.0f, 0.0f, 0.5f, 0.5f));
  ASSERT_TRUE(drawing_record_end(0));
  portion_line(0, 0.0f, 1.0f, 1.0f, 0.0f);  // not recorded
  Image big;
  ASSERT_TRUE(window_image(0, big));
  EXPECT_EQ(big.width, 800);
  EXPECT_EQ(big.at(200, 150), colour_black);
  int painted = 0;
  callbacks_register(0, WindowCallbacks{nullptr, [&painted](int) { ++painted; }, nullptr});
  serve_callback_loop();
  EXPECT_EQ(painted, 1);
  Image small;
  ASSERT_TRUE(window_image(0, small));
  ASSERT_EQ(small.width, 400);
  // The quarter point of the recorded line at the new size.
  EXPECT_EQ(small.at(100, 75), colour_black);
}

// Circles and polygons are recorded like lines and repainted at the new size.
TEST_F(GuiCallbacks, RecordedCircleAndPolygon) {
  start("resize 400 300\n");
  ASSERT_TRUE(drawing_record_begin(0));
  portion_pen(colour_red);
  portion_brush(FillMode::Solid);
  EXPECT_TRUE(portion_circle(0, 0.25f, 0.5f, 0.05f));
  const float px[] = {0.6f, 0.9f, 0.9f, 0.6f}, py[] = {0.2f, 0.2f, 0.8f, 0.8f};
  EXPECT_TRUE(portion_polygon(0, px, py));
  EXPECT_FALSE(portion_polygon(0, std::span<const float>(px, 2), std::span<const float>(py, 2)));
  ASSERT_TRUE(drawing_record_end(0));
  serve_callback_loop();
  Image im;
  ASSERT_TRUE(window_image(0, im));
  ASSERT_EQ(im.width, 400);
  // Centre of the circle (100, 150), 20 pixels of radius; inside the square.
  EXPECT_EQ(im.at(100, 150), colour_red);
  EXPECT_EQ(im.at(100, 165), colour_red);
  EXPECT_NE(im.at(100, 175), colour_red);
  EXPECT_EQ(im.at(300, 150), colour_red);
  EXPECT_NE(im.at(200, 150), colour_red);
}

// A clip rectangle (0.25 .. 0.75 both ways) holds the pixels of the
// portion calls between portion_clip and portion_clip_off, recorded with
// them: a disc centred on its right edge keeps its left half, a five-pixel
// line along its top edge its lower part, at 800 x 600 and repainted at
// 400 x 300; a disc drawn after portion_clip_off, outside it, is whole.
TEST_F(GuiCallbacks, ClippedPortionsStayInTheirRectangleAtEverySize) {
  start("resize 400 300\n");
  ASSERT_TRUE(drawing_record_begin(0));
  ASSERT_TRUE(portion_clip(0.25f, 0.25f, 0.75f, 0.75f));
  portion_pen(colour_red);
  portion_brush(FillMode::Solid);
  EXPECT_TRUE(portion_circle(0, 0.75f, 0.5f, 0.05f));
  portion_pen(colour_blue, LineStyle::Solid, 5);
  EXPECT_TRUE(portion_line(0, 0.3f, 0.25f, 0.6f, 0.25f));
  portion_clip_off();
  portion_pen(colour_red);
  EXPECT_TRUE(portion_circle(0, 0.1f, 0.1f, 0.02f));
  ASSERT_TRUE(drawing_record_end(0));
  EXPECT_FALSE(portion_clip(0, std::numeric_limits<float>::quiet_NaN(), 1, 1));
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) serve_callback_loop();  // the resize repaints the record
    Image im;
    ASSERT_TRUE(window_image(0, im));
    const int w = im.width, h = im.height;
    ASSERT_EQ(w, pass == 0 ? 800 : 400);
    int red_beyond = 0, blue_above = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        red_beyond += im.at(x, y) == colour_red && x > w * 3 / 4;
        blue_above += im.at(x, y) == colour_blue && y < h / 4;
      }
    EXPECT_EQ(red_beyond, 0) << w;
    EXPECT_EQ(blue_above, 0) << w;
    EXPECT_EQ(im.at(w * 3 / 4 - 5, h / 2), colour_red) << w;   // the disc's left half
    EXPECT_EQ(im.at(w * 3 / 4, h / 2), colour_red) << w;       // up to the edge
    EXPECT_EQ(im.at(w / 2, h / 4 + 1), colour_blue) << w;      // the line's lower part
    EXPECT_EQ(im.at(w / 10, h / 10), colour_red) << w;         // the disc after the clip
    EXPECT_EQ(im.at(w / 10 - w / 100, h / 10), colour_red) << w;
  }
}

// A busy wait ends on its stop button; the menu command before it stays queued.
TEST_F(GuiCallbacks, BusyWaitEndedByStopButton) {
  start("menu 40001\nidle\nbutton 7 dialog 50\n");
  DialogRecord d;
  d.id = 50;
  d.caption = "Working";
  Control stop_button;
  stop_button.id = 7;
  stop_button.kind = ControlKind::PushButton;
  stop_button.text = "Stop";
  d.controls.push_back(stop_button);
  ASSERT_TRUE(dialog_load(d));
  dialog_show(ShowMode::Modeless);
  bool stop = false;
  button_callback(50, 7, [&stop] { stop = true; });
  int rounds = 0;
  while (!stop && rounds < 1000) {
    serve_callbacks();
    ++rounds;
  }
  EXPECT_TRUE(stop);
  EXPECT_LT(rounds, 1000);
  Message m;
  ASSERT_TRUE(poll_message(m));
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40001);
}

TEST_F(GuiCallbacks, CommandsAndKeysReachTheCommandRoutine) {
  start("menu 40001\nkey 65\n");
  std::vector<int> codes;
  callbacks_register(0, WindowCallbacks{[&codes](int c) {
                                          codes.push_back(c);
                                          return true;
                                        },
                                        nullptr, nullptr});
  serve_callback_loop();
  // The script's end closes the window: the kit's close code last.
  EXPECT_EQ(codes, (std::vector<int>{40001, kit_code + 65, kit_close}));
}


ItemDialog count_dialog(int& count, std::string& name, int& presses) {
  ItemDialog d;
  d.caption = "Counts";
  DialogItem n;
  n.kind = ItemKind::Integer;
  n.caption = "Count";
  n.integer = &count;
  n.minimum = 0;
  n.maximum = 100;
  DialogItem e;
  e.kind = ItemKind::Edit;
  e.caption = "Name";
  e.text = &name;
  DialogItem ok, cancel, more;
  ok.kind = cancel.kind = more.kind = ItemKind::Button;
  ok.caption = "OK";
  ok.code = 1;
  cancel.caption = "Cancel";
  cancel.code = 2;
  more.caption = "More";
  more.pressed = [&presses] { ++presses; };
  d.items = {n, e, ok, cancel, more};
  return d;
}

TEST_F(GuiCallbacks, ItemDialogRefusesClampsAndCancelReadsNothing) {
  // "12x" refused, 250 clamped to 100 (shown again), then OK takes 100;
  // the callback button (control 105) keeps the dialog open.
  start("set 101 12x\nbutton 1\nanswer ok\nset 101 250\nset 102 run7\nbutton 105\nbutton 1\nanswer ok\nbutton 1\n"
        "set 101 42\nset 102 other\nbutton 2\n");
  int count = 5, presses = 0;
  std::string name = "first";
  ItemDialog d = count_dialog(count, name, presses);
  EXPECT_EQ(item_dialog_run(d), 1);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(name, "run7");
  EXPECT_EQ(presses, 1);
  const std::string log = recording_log();
  EXPECT_NE(log.find("\\\"12x\\\" is not a number: Count"), std::string::npos) << log;
  EXPECT_NE(log.find("Count must lie in 0 .. 100: set to 100"), std::string::npos) << log;
  EXPECT_EQ(item_dialog_run(d), 2);
  EXPECT_EQ(count, 100);
  EXPECT_EQ(name, "run7");
}


TEST_F(GuiCallbacks, SpawnTakesArgumentsWithoutShellAndReportsRefusedStarts) {
  start("");
  // The quotes group "exit 3" into one argument of the shell started by name.
  EXPECT_EQ(spawn("/bin/sh -c \"exit 3\"", true), 3);
  int status = 0;
  EXPECT_EQ(spawn("/bin/sh -c \"exit 0\"", true, &status), 0);
  EXPECT_EQ(status, 0);
  // No shell: a redirection is a plain argument of true, and no file appears.
  EXPECT_EQ(spawn("/bin/true > GuiSpawn_none.txt", true), 0);
  EXPECT_FALSE(std::ifstream("GuiSpawn_none.txt").good());
  EXPECT_EQ(spawn("korv_no_such_program_here x", false, &status), -1);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(recording_log().find("Unable to spawn process"), std::string::npos);
  EXPECT_EQ(spawn("korv_no_such_program_here x"), -1);
  EXPECT_NE(recording_log().find("Unable to spawn process: korv_no_such_program_here x"), std::string::npos)
      << recording_log();
}


TEST_F(GuiCallbacks, YesNoAnswersAndMenuStates) {
  start("answer yes\nanswer no\n");
  EXPECT_EQ(ask_yes_no("Overwrite?"), answer_yes);
  EXPECT_EQ(ask_yes_no("Overwrite?"), answer_no);
  EXPECT_EQ(ask_yes_no("Overwrite?"), answer_no);  // the script ended: closed
  Menu menu;
  MenuItem file;
  file.text = "&File";
  MenuItem a, b;
  a.command = 40001, a.text = "A", a.checkable = true;
  b.command = 40002, b.text = "B", b.checkable = true;
  file.items = {a, b};
  menu = {file};
  ASSERT_TRUE(set_menu(0, menu));
  struct Case {
    int state;
    bool enabled, checked;
  } cases[] = {{0, true, false}, {menu_greyed, false, false}, {menu_checked, true, true},
               {menu_checked + menu_greyed, false, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(menu_state(40002, c.state));
    const MenuItem* it = find_menu_item(40002);
    EXPECT_EQ(it->enabled, c.enabled) << c.state;
    EXPECT_EQ(it->checked, c.checked) << c.state;
  }
  EXPECT_TRUE(find_menu_item(40001)->enabled);
  EXPECT_FALSE(menu_state(49999, 0));
}


TEST_F(GuiCallbacks, MarkedTextReachesWatchAndClipboard) {
  init_gui(recording_backend("mark @0 R_factor: 0.0404\n"));
  const int w = line_window_open(LineWindowOptions{});
  line_window_write(w, " => R_factor: 0.0404");
  std::string got;
  int codes = 0;
  mouse_watch(w, mouse_text_marked, [&got](const MouseEvent& e) { got = e.text; });
  callbacks_register(w, WindowCallbacks{[&codes](int c) {
                                          codes += c == kit_copy_text;
                                          return true;
                                        },
                                        nullptr, nullptr});
  serve_callback_loop();
  EXPECT_EQ(got, "R_factor: 0.0404");
  EXPECT_EQ(marked_text(), "R_factor: 0.0404");
  EXPECT_EQ(codes, 1);
  EXPECT_NE(recording_log().find("mouse 0x20000 text \"R_factor: 0.0404\" @0"), std::string::npos) << recording_log();
}

// A watch that copies each mark and removes it: the clipboard holds the
// marked text of that window only, the mark is gone afterwards, and a window
// with nothing marked copies nothing.
TEST_F(GuiCallbacks, MarkCopiedToClipboardAndCancelled) {
  init_gui(recording_backend("mark @1 a = 5.4321\nmark @1 \"  b = 7.0 \"\n"));
  const int main = line_window_open(LineWindowOptions{});
  const int w = line_window_open(LineWindowOptions{});
  ASSERT_EQ(w, 1);
  line_window_write(w, " a = 5.4321  b = 7.0 ");
  std::vector<std::string> copied;
  std::vector<std::string> left;  // the window's mark after the cancel
  mouse_watch(w, mouse_text_marked, [&](const MouseEvent& e) {
    EXPECT_FALSE(copy_to_clipboard(main));  // nothing marked there
    EXPECT_TRUE(copy_to_clipboard(e.window));
    copied.push_back(clipboard_text());
    EXPECT_TRUE(cancel_drag_mark(e.window));
    left.push_back(window_marked_text(e.window));
  });
  serve_callback_loop();
  EXPECT_EQ(copied, (std::vector<std::string>{"a = 5.4321", "  b = 7.0 "}));
  EXPECT_EQ(left, (std::vector<std::string>{"", ""}));
  EXPECT_FALSE(copy_to_clipboard(w));
  EXPECT_FALSE(cancel_drag_mark(99));
  const std::string& log = recording_log();
  const size_t put = log.find("clipboard \"a = 5.4321\"");
  ASSERT_NE(put, std::string::npos) << log;
  EXPECT_NE(log.find("unmark @1", put), std::string::npos) << log;
  EXPECT_NE(log.find("clipboard \"  b = 7.0 \""), std::string::npos) << log;
}

// The routine for marks of every window: it serves line windows opened
// before and after it is set, a window whose own watch asks for marks keeps
// them, a watch for other events does not stop it, and once removed a mark
// reaches no routine (it stays the window's mark).
TEST_F(GuiCallbacks, MarkWatchServesEveryWindowWithoutItsOwn) {
  init_gui(recording_backend("mark @1 first\nmark @2 second\nmark @3 own\nmark @4 moved\nmark @1 after\n"));
  line_window_open(LineWindowOptions{});
  const int before = line_window_open(LineWindowOptions{});
  std::vector<std::string> common, own;
  mark_watch([&common](const MouseEvent& e) { common.push_back(e.text + "@" + std::to_string(e.window)); });
  const int after = line_window_open(LineWindowOptions{});
  const int watched = line_window_open(LineWindowOptions{});
  const int other = line_window_open(LineWindowOptions{});
  ASSERT_EQ(before, 1);
  ASSERT_EQ(after, 2);
  ASSERT_EQ(other, 4);
  mouse_watch(watched, mouse_text_marked, [&own](const MouseEvent& e) { own.push_back(e.text); });
  mouse_watch(other, mouse_click, [](const MouseEvent&) {});
  // A mark comes to the window's command routine after the watches.
  callbacks_register(other, WindowCallbacks{[](int c) {
                                              if (c == kit_copy_text) mark_watch(nullptr);
                                              return true;
                                            },
                                            nullptr, nullptr});
  serve_callback_loop();
  EXPECT_EQ(common, (std::vector<std::string>{"first@1", "second@2", "moved@4"}));
  EXPECT_EQ(own, (std::vector<std::string>{"own"}));
  EXPECT_EQ(window_marked_text(1), "after");
  EXPECT_NE(recording_log().find("mouse 0x20000 text \"moved\" @4"), std::string::npos) << recording_log();
  EXPECT_EQ(recording_log().find("mouse 0x20000 text \"after\""), std::string::npos) << recording_log();
}

// Centred recorded text stays centred when the window is painted again.
TEST_F(GuiCallbacks, JustifiedTextKeepsItsPlaceWhenRepainted) {
  start("resize 400 300\n");
  ASSERT_TRUE(drawing_record_begin(0));
  portion_justify(TextJustify::Centre);
  portion_text(0, 0.5f, 0.3f, "middle", 0.05f);
  portion_justify(TextJustify::Left);
  portion_text(0, 0.1f, 0.6f, "start", 0.05f);
  ASSERT_TRUE(drawing_record_end(0));
  serve_callback_loop();
  const std::string log = recording_log();
  EXPECT_EQ(count(log, "\"middle\" size="), 2u) << log;
  EXPECT_EQ(count(log, "centre"), 2u) << log;
  EXPECT_NE(log.find("text 200,90 \"middle\""), std::string::npos) << log;  // x at the middle of 400 pixels
  EXPECT_EQ(count(log, "\"start\" size="), 2u);
}

}  // namespace korv_gui_callbacks_test

}  // namespace korv::gui
