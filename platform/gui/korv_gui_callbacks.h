// The callback style of the GUI-kit layer: the kit owns the loop and calls
// the program.  Line windows: a text view of lines with a command line under
// it; the program writes lines and waits for the user's Enter.
#pragma once

#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_core.h"
#include "korv_gui_draw.h"

namespace korv::gui {

// Placement in fractions of the screen; wrap and keep as in TextView.
struct LineWindowOptions {
  std::string title;
  float left = 0.2f, top = 0.04f, width = 0.6f, height = 0.45f;
  std::string font_face = "Liberation Mono";
  int font_points = 8;
  int wrap_columns = 132;
  int keep_lines = 5000;
};

// Opens the main window as a line window when none is open, else a child
// window; returns its id, -1 when it cannot.
int line_window_open(const LineWindowOptions& options);
// Writes one line (trailing blanks dropped; longer lines wrap).
bool line_window_write(int window, std::string_view line);
// The same in a colour (r + 256 g + 65536 b; -1 the window's own).
bool line_window_write(int window, std::string_view line, int colour);
// Waits for a line the user enters; false once the window is closed (or the
// script ended), line then blank.
bool line_window_read(int window, std::string& line);
// The lines the window keeps, without the last line break.
std::string line_window_text(int window);
// Makes a line window the console: standard input (unit 5) reads the lines
// entered in it (end of file once it is closed or the script ended), and
// standard output (unit 6) writes lines into it.  -1 gives both back to
// the process's streams.  False for a window that is no line window.
bool line_window_console(int window);

// Command codes of the kit: bit 16384 marks them; a key is 16384 + its code.
inline constexpr int kit_code = 16384;
inline constexpr int kit_close = 16385;
inline constexpr int kit_help = 16386;
inline constexpr int kit_copy_text = 16389;

// The callbacks of a window.  command answers "handled"; paint repaints the
// window's own drawing (the recorded drawing is repainted by the kit);
// close_check before a close (true: close).
struct WindowCallbacks {
  std::function<bool(int code)> command;
  std::function<void(int window)> paint;
  std::function<bool(int window)> close_check;
};
bool callbacks_register(int window, const WindowCallbacks& callbacks);

// Mouse callbacks by mask.  Positions in portion units (0 .. 1 of the
// client area, y down).  A press and release within drag_distance pixels
// is a click (left button) or a right click; a left drag farther is a box,
// its band drawn in XOR while the button is down and erased at the release.
inline constexpr int mouse_click = 0x200;
inline constexpr int mouse_right_click = 0x800;
inline constexpr int mouse_moved = 0x1000;
inline constexpr int mouse_box = 0x8000;
inline constexpr int mouse_text_marked = 0x20000;  // text marked in a line window (kit_copy_text)
inline constexpr int drag_distance = 4;
struct MouseEvent {
  int window = 0;
  int kind = 0;  // one of the mask bits
  float x = 0, y = 0;    // the point, or the box's corner where the drag began
  float x2 = 0, y2 = 0;  // the box's other corner
  int key_state = 0;
  std::string text;  // the marked text
};
bool mouse_watch(int window, int mask, std::function<void(const MouseEvent&)> fn);
// The routine for text marked in any window whose own watch does not ask
// for mouse_text_marked: line windows opened before or after, whoever
// opened them.  An empty fn removes it; callbacks_clear forgets it.
void mark_watch(std::function<void(const MouseEvent&)> fn);

// The text last marked in a line window.
std::string marked_text();
// The text marked in the window and not yet cancelled; empty when none.
std::string window_marked_text(int window);
// Puts the text marked in the window on the clipboard; false when the
// window has none marked.
bool copy_to_clipboard(int window);
// Removes the window's mark: the text view shows no selection any more and
// window_marked_text is empty.  False for no window.
bool cancel_drag_mark(int window);
// The clipboard: the screen's on Qt; the recording keeps its own and logs
// `clipboard "TEXT"`.
void clipboard_put_text(std::string_view text);
std::string clipboard_text();

// A push button of a dialog that runs fn instead of coming to the program.
bool button_callback(int dialog, int button, std::function<void()> fn);

// Forgets every callback, watch and recorded drawing (a new start of the layer).
void callbacks_clear();
// Routes one message to the callbacks; true when one took it.
bool callbacks_dispatch(const Message& m);
// Runs the kit's loop until the main window closes (its close_check agreeing).
void serve_callback_loop();
// During long work: repaints and runs button callbacks; other input stays
// queued, in order.
void serve_callbacks();

// Item-built dialogs: a second front end onto the Control records.  Each
// item binds a variable of the program, read into the fields when shown and
// written back only on OK (1); Cancel or closing (2) leaves them as they
// were.  Typed fields are checked by the kit: a text that is no number is
// refused with a message, a number out of range is clamped with a message;
// either shows the dialog again.  A button with a callback runs it and the
// dialog stays; a button with a code closes the dialog with that code.
// A scroll bar holds a position in minimum .. maximum (its variable
// clamped into them when shown); each move by the user runs moved with the
// new position while the dialog stays; step is the move of one arrow.
enum class ItemKind : int { Text, Button, Check, Edit, Integer, Real, Radio, Combo, List, ScrollBar };
struct DialogItem {
  ItemKind kind = ItemKind::Text;
  std::string caption;
  std::string* text = nullptr;  // Edit
  int* integer = nullptr;       // Integer, Check (0/1), Radio, Combo, List (1-based item)
  double* real = nullptr;       // Real
  int minimum = std::numeric_limits<int>::min(), maximum = std::numeric_limits<int>::max();
  double real_minimum = -1e300, real_maximum = 1e300;
  std::vector<std::string> items;  // Radio, Combo, List
  int code = 0;                    // Button: the code it closes with (1 OK, 2 Cancel)
  std::function<void()> pressed;   // Button: a callback instead
  int step = 1;                          // ScrollBar
  std::function<void(int position)> moved;  // ScrollBar
  bool same_row = false;                    // to the right of the item before
  std::vector<ItemHeading> headings;        // Radio: texts between its buttons
  std::string font;                         // its own face and points (empty, 0: the dialog's)
  int font_size = 0;
  bool bold = false;                        // its text in a bold face
  bool across = false;                      // Radio: the buttons in one row
  // Placed in dialog units (width 0: flowed).
  int x = 0, y = 0, width = 0, height = 0;
};
struct ItemDialog {
  int id = 0;  // 0: the kit picks one
  std::string caption;
  int width = 0;  // in dialog units (0: the kit's)
  std::string font;  // the dialog's face and points (empty, 0: the kit's)
  int font_size = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;  // marks of that face
  // The dialog's top-left corner as fractions of the screen's width and
  // height (negative: the kit's place).
  float left = -1.0f, top = -1.0f;
  std::vector<DialogItem> items;
};
// The point of the screen at fractions left, top of its width and height,
// in pixels; (-1, -1) when either fraction is negative.
struct ScreenPoint {
  int x = -1, y = -1;
};
ScreenPoint screen_point(float left, float top);
// Shows the dialog modally; returns the closing code.  Control ids are
// 101, 102, ... in item order.  An id picked by the kit is written to
// dialog.id.
int item_dialog_run(ItemDialog& dialog);
// From a callback of the open dialog: the text of item (1-based) changes,
// the caption of a text or button, the value of a field (a position for a
// scroll bar).
bool item_dialog_put(const ItemDialog& dialog, int item, std::string_view text);
// The one modeless item box: shown beside the program, which goes on.  In
// the callback loop its push buttons with a callback run it (also in
// serve_callbacks), the others give their code (or, without one, their
// control number) to the main window's command routine; a PushButton
// message of the dialog where none takes it.  Opening another closes the first.  item_dialog_read
// writes the variables as OK does (false, after the kit's message, when a
// typed field refuses); item_dialog_close closes it.
int item_dialog_open(ItemDialog& dialog);
bool item_dialog_read(ItemDialog& dialog);
bool item_dialog_close();
int item_dialog_modeless();  // the open box's id, 0 none

// Colour and font choosers, item dialogs of the kit.  choose_colour gives
// r + 256 g + 65536 b from three scroll bars (0 .. 255, starting at
// initial), -1 when cancelled.  choose_font gives a new font of the face,
// points (1 .. 200) and style chosen, at the escapement given (starting
// at the data of font initial when there is one), 0 when cancelled.
int choose_colour(std::string_view title, int initial = colour_black);
int choose_font(std::string_view title, float escapement = 0.0f, int initial = 0);

// A question box with Yes and No: 6 yes, 7 no (closing it: no).
inline constexpr int answer_yes = 6;
inline constexpr int answer_no = 7;
// left, top: the box's top-left corner as fractions of the screen
// (negative: the kit's place).
int ask_yes_no(std::string_view text, std::string_view title = {}, float left = -1.0f, float top = -1.0f);

// Menu item states: 0 enabled, 1 greyed, 8 checked (8 + 1 both); the mark
// shows on a checkable item.
inline constexpr int menu_greyed = 1;
inline constexpr int menu_checked = 8;
bool menu_state(int command, int state, int window = 0);

// Starts a program: the line split into arguments (double quotes group),
// no shell.  With wait, its exit code (the windows repaint meanwhile);
// without, 0 once started.  A refused start gives -1 and, unless status is
// asked, the box "Unable to spawn process: " with the line; *status gets
// the exit code (or -1).
int spawn(std::string_view line, bool wait = false, int* status = nullptr);

// Recorded drawing in portion units, repainted by the kit at any size.
// Between begin (which clears the record) or append and end, the portion_
// calls are kept as well as drawn.
bool drawing_record_begin(int window);
bool drawing_record_append(int window);
bool drawing_record_end(int window);
// Draws the window's record at its present size.
bool drawing_repaint(int window);
void portion_pen(int colour, LineStyle style = LineStyle::Solid, int width = 1);
// The pen of the later portion calls, as portion_pen set it last.
struct PortionPen {
  int colour = 0;
  LineStyle style = LineStyle::Solid;
  int width = 1;
};
PortionPen portion_pen_current();
void portion_brush(FillMode fill);
// The later portion calls (on any window) light only the pixels within this
// rectangle of portions, kept with them in a record, so that a marker on a
// plot's frame is cut at it at any size; portion_clip_off ends it.
bool portion_clip(float x1, float y1, float x2, float y2);
void portion_clip_off();
bool portion_line(int window, float x1, float y1, float x2, float y2);
bool portion_rectangle(int window, float x1, float y1, float x2, float y2);
bool portion_text(int window, float x, float y, std::string_view text, float height);
// A circle about (cx, cy), its radius r in portions of the width (round on
// the window), outlined or filled by portion_brush; a polygon of x.size()
// corners (at least 3), filled or outlined alike.
bool portion_circle(int window, float cx, float cy, float r);
bool portion_polygon(int window, std::span<const float> x, std::span<const float> y);
// A polyline through x.size() points (at least 2), kept as one record: in a
// solid pen the pixels of its segments drawn one by one with portion_line;
// a dashed or dotted pen runs on across the joints.
bool portion_polyline(int window, std::span<const float> x, std::span<const float> y);
// Where later portion_text calls place their text: left of x (the start),
// centred on x, or ending at x.
void portion_justify(TextJustify justify);

// Fonts by handle: a face, a height in points (pixels at 96 a inch), style
// bits and an escapement, the angle of the text's baseline in degrees
// anticlockwise.  The face picks the drawing font: a face beginning
// "courier" (any case) Courier, "times" Times, "symbol" Symbol, any other
// Helvetica.  A font keeps its size in pixels when the window's size
// changes.  font_new refuses a blank face or a height below 1 (0).
inline constexpr int font_strikeout = 16;  // beside text_bold, text_italic, text_underline
struct FontData {
  std::string face;
  int points = 0;
  bool italic = false, underline = false, strikeout = false, bold = false;
  float escapement = 0.0f;
};
int font_new(std::string_view face, int points, int style = 0, float escapement = 0.0f);
bool font_data(int font, FontData& data);
// The same face, size and style at another escapement: a new handle.
int font_rotated(int font, float escapement);
// The font of later portion_text calls (0: back to their height argument).
bool portion_font(int font);
// Width and height of text in portion units of the window, with the font
// of portion_font (else a text height of 0.03), along its baseline.
DrawPoint portion_text_extent(int window, std::string_view text);

// Portion drawing into a bitmap: between begin and end the portion_ calls
// draw into the bitmap (portions of its size), whatever window they name,
// and nothing is recorded.
bool portion_bitmap_begin(int bitmap);
bool portion_bitmap_end();
// Writes a bitmap's pixels as a 24-bit BMP file (through a temporary file
// renamed over the path); false with the reason.
bool bitmap_save_bmp(int bitmap, const std::string& path, std::string& reason);

// Printing: print_begin asks for the printer in the print dialog and makes
// its page, as the printer is fed, the target of every drawing call,
// portion calls included (portions of the page); print_end prints it.  A
// named output writes an A4 landscape PostScript page there instead, with
// no dialog.  False with the reason ("no printer chosen" when the dialog
// was cancelled).
bool print_begin(std::string& reason, const std::string& output = {});
bool print_end(std::string& reason);

// Status fields: width a share of the bar (0 .. 1), a style and a text.
// The kit fills the fields of styles 1 (NUM while Num Lock is on), 2 (CAPS),
// 4 (the clock, "%2d:%2.2d") and 7 (the date, "%2.2d-%2.2d-%4d": month,
// day, year); style 12 shows the text (at most 128 characters); style 0
// is not shown.  status_bar_show lays the bar out again only when the
// styles or widths changed, else it rewrites the texts that changed.
inline constexpr int status_num_lock = 1;
inline constexpr int status_caps_lock = 2;
inline constexpr int status_clock = 4;
inline constexpr int status_date = 7;
inline constexpr int status_plain = 12;
struct StatusField {
  float width = 0.0f;
  int style = 0;
  std::string text;
};
bool status_bar_show(int window, const std::vector<StatusField>& fields);

// Toolbar arrays.  A toolbar is an ordered array of items kept by the kit
// under a number: each a button (a standard image 1 .. 15, or a bitmap by
// name, and a command code) or a separator, with state 4 shown (enabled
// and visible) or 8 hidden (and disabled), a separator as a button, and a
// tooltip (trailing blanks dropped, cut at 128 characters; a separator has
// none).  toolbar_use makes an array the window's toolbar, built from the
// records as they are then; an update changes the record and, where the
// array is shown, the screen.  A click on a shown button is a Command
// message of its code.
inline constexpr int tool_shown = 4;
inline constexpr int tool_hidden = 8;
inline constexpr int tool_standard_images = 15;
enum class ToolStyle : int { Button = 0, Separator = 1 };
struct ToolbarItem {
  ToolStyle style = ToolStyle::Button;
  int image = 0;       // standard image 1 .. 15 (0: the bitmap)
  std::string bitmap;  // a bitmap of the program by name
  int command = 0;
  int state = tool_shown;
  std::string tooltip;
};
// False for a bad item (a standard image outside 1 .. 15, a button with
// neither image nor bitmap, a state other than 4 or 8); nothing kept then.
bool toolbar_define(int toolbar, const std::vector<ToolbarItem>& items);
bool toolbar_use(int window, int toolbar);
bool toolbar_update(int toolbar, int item, int state, std::string_view tooltip);
// The records of a toolbar (empty when none); the toolbar a window shows (0 none).
std::vector<ToolbarItem> toolbar_items(int toolbar);
int toolbar_shown_on(int window);

// The popup menu of 24 item slots: popup_set_item fills slot 1 .. 24 (its
// command is popup_command + slot); popup_show shows the first count items
// at the window's pixel x, y; popup_show_on_screen at pixel x, y of the
// screen (a window's record holds its own place there, x and y).  A chosen
// item comes as a Command message.
inline constexpr int popup_slots = 24;
inline constexpr int popup_command = kit_code + 8192;  // above every key's kit code
bool popup_set_item(int slot, std::string_view text);
bool popup_clear();
bool popup_show(int window, int x, int y, int count);
bool popup_show_on_screen(int window, int x, int y, int count);

}  // namespace korv::gui
