/*
 * Runs a text-viewer window that is driven by messages. open_demo_window builds the menu, status
 * bar and two panes, and stores the pane ids and clock state at file scope; run_demo_loop then
 * waits for messages and calls the handlers, which read that state. It must therefore run before
 * the loop. Text reaches the text pane through say, while outcomes of commands go to part 1 of the
 * status bar and the line count to part 2.
 */
#include "korv_gui_demo.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_gui.h"
#include "korv_io_replace.h"

namespace korv::gui_demo {

namespace {

using namespace korv::gui;

// Both ids are 0 until the window is split, and 0 is the main window's own id, so they mean
// nothing before that.
int text_pane = 0;
int mouse_pane = 0;
int ticks = 0;
bool clock_on = true;

MenuItem item(int command, const std::string& text) {
  MenuItem m;
  m.command = command;
  m.text = text;
  return m;
}

// An item with a check box, shown checked or not.
MenuItem check_item(int command, const std::string& text, bool checked) {
  MenuItem m = item(command, text);
  m.checkable = true;
  m.checked = checked;
  return m;
}

MenuItem popup(const std::string& text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = text;
  m.items = std::move(items);
  return m;
}

// Ends the line with CR LF and scrolls to the end. The line count in the status bar is not updated
// here; callers run count_lines after their last line.
void say(const std::string& line) {
  text_append(text_pane, line + "\r\n");
  text_scroll_end(text_pane);
}

// Counts line feeds, so a last line without one is left out: "a\r\nb" gives 1.
void count_lines() {
  std::string t = text_contents(text_pane);
  int n = 0;
  for (char c : t)
    if (c == '\n') ++n;
  set_status_text(0, 2, "Lines: " + std::to_string(n));
}

void open_file() {
  FileRequest r;
  r.title = "Open a text file";
  r.filter = "Text files (*.txt)|*.txt|All files|*.*";
  r.flags = file_must_exist;
  std::string name;
  if (!select_file(r, name)) {
    set_status_text(0, 1, "Open cancelled");
    return;
  }
  std::ifstream in(name);
  std::string line;
  // The name goes in first as a heading. The file's lines follow whatever the pane already holds,
  // with their line ends replaced by the CR LF of say.
  say(" => File: " + name);
  while (std::getline(in, line)) say(line);
  set_status_text(0, 1, "Opened " + name);
  count_lines();
}

void save_file() {
  FileRequest r;
  r.title = "Save the text pane";
  r.filter = "Text files (*.txt)|*.txt|All files|*.*";
  r.flags = file_save | file_prompt | file_append_ext;
  r.start_name = "demo.txt";
  std::string name;
  if (!select_file(r, name)) {
    set_status_text(0, 1, "Save cancelled");
    return;
  }
  std::string reason;
  if (!io::write_file_replacing(name, text_contents(text_pane), reason)) {
    set_status_text(0, 1, "Could not write " + name);
    message_box(BoxButtons::Ok, BoxIcon::Stop, 1, reason, "Save");
    return;
  }
  set_status_text(0, 1, "Saved " + name);
}

// Three decimals, so 0.5 gives "0.500"; snprintf cuts a longer result to the 31 characters that
// fit.
std::string units(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  return buf;
}

}  // namespace

void open_demo_window() {
  WindowLayout layout;
  layout.title = "GUI kit demonstration";
  layout.x = 40;
  layout.y = 40;
  layout.width = 800;
  layout.height = 600;
  open_main_window(layout);
  // The entry with command 0 and no text is the separator before Exit. Status clock starts
  // checked, which has to agree with clock_on below.
  set_menu(0, {popup("&File", {item(cmd_open, "&Open..."), item(cmd_save, "Save &as..."), item(0, ""),
                               item(cmd_exit, "E&xit")}),
               popup("&View", {check_item(cmd_clock, "Status &clock", true), item(cmd_clear, "C&lear text")}),
               popup("&Help", {item(cmd_about, "&About...")})});
  set_status_parts(0, {3, 1});
  set_status_text(0, 1, "Ready");
  std::vector<int> panes = split_window(0, {1024, 1024});
  text_pane = panes[0];
  mouse_pane = panes[1];
  open_text_view(text_pane, TextViewOptions{true, false, 4});
  say(" => GUI kit demonstration");
  say(" => File > Open shows a text file here; click in the right pane.");
  count_lines();
  enable_message(MessageKind::Timer, true);
  start_timer(1, 1000);
  // File-scope values outlive a window, so a second opening in the same process has to start them
  // afresh.
  ticks = 0;
  clock_on = true;
}

int run_demo_loop() {
  for (;;) {
    Message m = wait_message();
    switch (m.kind) {
      case MessageKind::Command:
        switch (m.value1) {
          case cmd_open: open_file(); break;
          case cmd_save: save_file(); break;
          case cmd_clock:
            clock_on = !clock_on;
            menu_set_checked(cmd_clock, clock_on);
            break;
          case cmd_clear:
            // The text view is opened anew with the options used at the start; a change to one set
            // belongs in the other too.
            open_text_view(text_pane, TextViewOptions{true, false, 4});
            count_lines();
            break;
          case cmd_about:
            message_box(BoxButtons::Ok, BoxIcon::Information, 1, "A demonstration of the GUI-kit layer.", "About");
            break;
          case cmd_exit:
            if (message_box(BoxButtons::YesNo, BoxIcon::Question, 1, "Leave the demonstration?", "Exit") == exit_yes)
              return 0;
            break;
          default: break;
        }
        break;
      case MessageKind::MouseDown:
        if (m.window == mouse_pane) {
          say(" => Button " + std::to_string(m.value1) + " at " + units(m.gx) + ", " + units(m.gy));
          count_lines();
        }
        break;
      case MessageKind::Resize:
        set_status_text(0, 1, "Size " + std::to_string(m.x) + " x " + std::to_string(m.y));
        break;
      case MessageKind::Timer:
        // The count stands still while the clock is off: switched off after Tick 5, it goes on
        // with Tick 6 however long the pause was.
        if (clock_on) set_status_text(0, 1, "Tick " + std::to_string(++ticks));
        break;
      case MessageKind::CloseRequest:
        if (m.window != 0) break;
        if (message_box(BoxButtons::YesNo, BoxIcon::Question, 1, "Leave the demonstration?", "Exit") == exit_yes)
          return 0;
        // Tested after the answer, so Yes still returns 0. Without this test, a No given because
        // the input has ended would send the loop back to wait for messages that cannot come.
        if (input_ended()) return 1;  // no one is left to answer
        break;
      default: break;
    }
  }
}

}  // namespace korv::gui_demo
