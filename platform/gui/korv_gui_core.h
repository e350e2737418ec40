// Core of the GUI-kit layer: the backend, the message queue, waiting,
// per-kind enabling, timers, the window table and the explicit current state.
//
// One queue of Message records, fed by the backend.  Kinds MouseMove,
// MouseUp, FieldChanged, TabChanged and Timer are off until enabled; a
// message of a disabled kind is dropped when it is posted.  Modal things run
// nested loops over the same queue (run_modal_loop): a message for another
// window that arrives meanwhile stays queued, in order, for the caller's loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korv_gui_records.h"

namespace korv::gui {

// Explicit state of the layer: what the kits kept hidden.
struct GuiState {
  bool started = false;
  int current_window = 0;     // target of window, text and menu operations
  int current_dialog = 0;     // target of field operations (dialog number, 0 none)
  int drawing_window = 0;     // target of drawing
  int drawing_field = 0;      // drawing into a dialog field (0: the window itself)
  int last_exit_button = 0;   // exit button of the last modal thing (exit_ok, exit_no, exit_cancel)
  int last_filter_index = 1;  // filter pair chosen in the last file selection
  int error_code = 0;         // error state after a field read, read and cleared by info_error
  int modal_depth = 0;        // nested modal loops running
  bool waiting = false;       // the wait cursor is shown (wait_cursor)
};

// Starts the layer on a backend (recording_backend() or qt_backend()); a
// running layer is finished first.  finish_gui closes every window.
void init_gui(const Backend& backend);
void finish_gui();
const GuiState& gui_state();
const Backend& gui_backend();

// Posts a message to the queue (backends, tests and programs).  A Key of an
// active accelerator table (accelerators_use) becomes its Command.  Mouse
// messages get gx, gy from x, y and the window's graphics units; a Resize
// updates the window's client size.  Returns false when the kind is disabled
// (the message is dropped).
bool post_message(Message m);

// Blocking wait: the next message.  At the end of a recording script it gives
// a close request of the main window.
Message wait_message();
// Poll: the next message if one waits (true), else kind None (false).
bool poll_message(Message& m);
// Timed wait: the next message within timeout_ms (true), else kind None.
bool wait_message_timed(Message& m, int timeout_ms);
// Serves pending screen work during long computations: repaints happen,
// and the user's input is taken (menus open and close) but only queued, as
// messages for the program's loop.
void serve_events();
// The wait cursor (an hourglass) over every window of the program while a
// long action runs (on), and each window's own cursor again (off).  Told to
// the screen only when it changes; finish_gui takes it away.
void wait_cursor(bool on);
// Waits timeout_ms while serving screen work; input stays queued.
void pause_serving(int timeout_ms);
// How often serve_events and pause_serving were called since init_gui (a
// test sees that long work serves the windows).
long serve_calls();
int pending_messages();
// True once the backend can deliver no more input (a recording script has
// ended); a loop that refuses a close request should then end anyway.
bool input_ended();
void clear_messages();

// Per-kind enabling.
void enable_message(MessageKind kind, bool on);
bool message_enabled(MessageKind kind);

// Repeating timer number (>= 1), every interval_ms milliseconds; starting a
// running number restarts it.  Timer messages also need enable_message(Timer).
bool start_timer(int number, int interval_ms);
void stop_timer(int number);
bool timer_running(int number);

// Current state.
void select_window(int window);          // false-free: an unknown window leaves it unchanged
int current_window();
void select_dialog(int dialog);
int current_dialog();
void select_drawing(int window, int field = 0);
int last_exit_button();
void set_last_exit_button(int button);
// Error state after a field read: returns it and clears it.
int info_error();
void set_info_error(int code);

// Window table.
const WindowRecord* find_window(int id);
std::vector<int> window_ids();
// Top-most open modal window (message box, file dialog, dialog), -1 when none.
int modal_window();

// Nested loop of a modal window: pumps the backend and returns the first
// PushButton, CloseRequest or ModalAnswer message of that window; every
// other message stays queued.  At the end of a recording script it returns a
// CloseRequest of the window.
Message run_modal_loop(int window);

// Callback-style loop (the second kit's model): the layer owns the loop and
// calls on_command for every command, key, timer and push-button message
// (true: handled), on_paint for expose, on_mouse for mouse messages and
// close_check before a close request of the main window ends the loop
// (true: close).  It is the loop of the callback facade
// (korv_gui_callbacks.h): the facade's routines, watches, recorded drawing
// and button callbacks are served first; on_command gets what they left.
struct CallbackSet {
  std::function<bool(const Message&)> on_command;
  std::function<void(const Message&)> on_paint;
  std::function<void(const Message&)> on_mouse;
  std::function<bool(const Message&)> close_check;
};
void run_callback_loop(const CallbackSet& callbacks);

namespace detail {
// Layer-internal access for the shell, the modal things and the backends.
WindowRecord* window(int id);
WindowRecord& new_window(WindowKind kind, int parent, int wanted_id = -1);
void remove_window(int id);
// Open modal windows (boxes, file dialogs, dialogs), the top-most last.
const std::vector<int>& modal_windows();
// Puts a window on the modal stack (top) or takes it off (modeless dialogs).
void set_modal(int id, bool modal);
// Pane sizes of a split window from its size and the pane weights.
void size_panes(WindowRecord& w);
GuiState& state();
// The dialog and drawing tables, emptied by init_gui and finish_gui.
void reset_dialogs();
void reset_drawing();
void reset_models();  // the 3-D models (korv_gui_model3d.h)
}  // namespace detail

}  // namespace korv::gui
