// Demonstration program of the GUI-kit layer: a main window with a menu, a
// status bar, a window split into a text pane and a mouse pane, message
// boxes, file dialogs and a timer.  The body runs on whichever backend
// init_gui was given.
#pragma once

namespace korv::gui_demo {

// Menu commands.
inline constexpr int cmd_open = 101;
inline constexpr int cmd_save = 102;
inline constexpr int cmd_exit = 109;
inline constexpr int cmd_clock = 201;  // check item: status clock on or off
inline constexpr int cmd_clear = 202;
inline constexpr int cmd_about = 301;

// Opens the main window and its contents.
void open_demo_window();
// The message loop; returns the process exit status when the user leaves.
int run_demo_loop();

}  // namespace korv::gui_demo
