// Shell of the GUI-kit layer: the main window, child windows, panes, the
// status bar, menus and the text view.
//
// Operations on a window that does not exist, or text operations on a window
// without a text view, return false and set the layer's error state
// (info_error) to one of the codes below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

inline constexpr int error_no_window = 1;
inline constexpr int error_no_text_view = 2;
inline constexpr int error_bad_position = 3;
inline constexpr int error_no_menu_item = 4;
inline constexpr int error_window_open = 5;
inline constexpr int error_no_image = 48;  // an image file that is not there

// Position and size of a new window.  A width or height of 0 or less takes
// 80 % of the screen's; a negative x or y centres the window on the screen.
struct WindowLayout {
  std::string title;
  int x = -1, y = -1;
  int width = 0, height = 0;
  int flags = 0;
};

ScreenSize screen_size();

// The main window: id 0.  Returns -1 (error_window_open) when it is open.
int open_main_window(const WindowLayout& layout);
// A child window of the main window; returns its id (1, 2, ...), -1 when no
// main window is open.
int open_child_window(const WindowLayout& layout);
// Closes a child window with its panes and text view.  The main window is
// closed by finish_gui.
bool close_child_window(int window);
bool set_window_title(int window, std::string_view title);
bool set_window_geometry(int window, int x, int y, int width, int height);
// Brings a window (a pane: its window) to the front and gives it the focus.
bool window_to_front(int window);
// Asks for the user's attention to a window: its title or task-bar entry
// flashes until it is looked at.
bool window_flash(int window);
// The pointer shape over the window's client area (the arrow at first).
bool window_cursor(int window, CursorShape shape);
// The window's icon (title bar, task bar) from an image file; a relative
// name is taken in the resource file's folder (in the current one when no
// resource file is loaded).  False when the window or the file is none.
bool window_icon(int window, const std::string& image);

// Graphics units of a window's client area: (x1, y1) at the bottom-left
// corner, (x2, y2) at the top-right; mouse messages carry the pointer in them.
bool set_graphics_units(int window, float x1, float y1, float x2, float y2);

// Splits a window into panes with the given relative weights, left to right
// (vertical = false) or top to bottom; returns the pane ids (each a window
// of kind Pane).  A window is split once; empty on failure.
std::vector<int> split_window(int window, const std::vector<int>& weights, bool vertical = false);

// Status bar in parts of the given widths, in parts of the next power of
// ten at or above their sum (50, 30: half and 30 % of the bar; 4500, 1500:
// 45 % and 15 %); -1 takes the rest of that whole.  borders, when given,
// says per part whether it has a border (a part beyond it has none); else
// every part has one.
bool set_status_parts(int window, const std::vector<int>& widths, const std::vector<bool>& borders = {});

namespace detail {
// The share of a -1 part: what the given widths leave of the next power of
// ten at or above their sum; when they leave nothing, their mean.
int status_rest_width(const std::vector<int>& widths);
}  // namespace detail
// Text of part (1-based).
bool set_status_text(int window, int part, std::string_view text);

// Menu of a window; the item operations find a command anywhere in it.
bool set_menu(int window, const Menu& menu);
bool menu_set_enabled(int command, bool on, int window = 0);
bool menu_set_checked(int command, bool on, int window = 0);
bool menu_set_text(int command, std::string_view text, int window = 0);
// Inserts item right after the item of command after_command, in its popup.
bool menu_insert_after(int after_command, const MenuItem& item, int window = 0);
const MenuItem* find_menu_item(int command, int window = 0);

// Text view (the kit's text window) filling a window or pane; opening one
// again empties it.
struct TextViewOptions {
  bool read_only = true;
  bool command_line = false;
  int font = 0;
  int font_points = 0;  // the font's size in points (0: the kit's)
};
bool open_text_view(int window, const TextViewOptions& options = {});
// Number of characters in the view ("\r\n" counts two).
int text_length(int window);
// Inserts text at 1-based position (1 .. length + 1).
bool text_insert(int window, int position, std::string_view text);
bool text_append(int window, std::string_view text);
bool text_set_read_only(int window, bool read_only);
bool text_scroll_end(int window);
// Scrolls the view so that line (1-based; past the last line: the last one)
// is the first shown, with the caret at column (1-based, within that line).
bool text_scroll_to(int window, int line, int column = 1);
std::string text_contents(int window);

}  // namespace korv::gui
