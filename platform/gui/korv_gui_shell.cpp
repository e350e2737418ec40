/*
 * Keeps windows, menus, status lines and text views as records in one table and passes changes on
 * to the backend. The usual path is to look the window up by id, check the arguments, change the
 * record and then call the backend, which thus reads the finished state. Failed lookups leave an
 * info error for the caller. Window 0 is the main window and must exist before a child can open.
 * Backend operations are optional: where one is unset, the record still changes and the call
 * succeeds.
 */
#include "korv_gui_shell.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "korv_gui_resource.h"
#include "korv_gui_toolbar.h"

namespace korv::gui {

namespace {

// For calls that report a missing window as an error; find_menu_item and text_contents use
// detail::window instead and stay silent.
WindowRecord* need_window(int id) {
  WindowRecord* w = detail::window(id);
  if (!w) set_info_error(error_no_window);
  return w;
}

// The info error tells the two failures apart: no such window, or a window without a text view.
WindowRecord* need_text(int id) {
  WindowRecord* w = need_window(id);
  if (w && !w->text.present) {
    set_info_error(error_no_text_view);
    return nullptr;
  }
  return w;
}

// The meaning of detail depends on the change: the command for MenuItem and ToolbarButton, the
// part number counted from 1 for StatusText, otherwise 0.
void notify(const WindowRecord& w, Change c, int detail = 0) {
  if (gui_backend().change) gui_backend().change(w, c, detail);
}

// Each value falls back on its own. On a 1280 x 1024 screen with nothing given, the size is 1024 x
// 819 and the position 128,102. The size must be settled first, as centring uses it. A position of
// 0 is a real position, a size of 0 asks for the default.
void place(WindowRecord& w, const WindowLayout& layout) {
  ScreenSize s = screen_size();
  w.title = layout.title;
  w.flags = layout.flags;
  w.width = layout.width > 0 ? layout.width : static_cast<int>(std::lround(0.8 * s.width));
  w.height = layout.height > 0 ? layout.height : static_cast<int>(std::lround(0.8 * s.height));
  w.x = layout.x >= 0 ? layout.x : (s.width - w.width) / 2;
  w.y = layout.y >= 0 ? layout.y : (s.height - w.height) / 2;
}

// Searches depth first and returns the first match. Command 0 matches nothing, but the submenu of
// such an item is still searched. The pointer leads into the menu's vectors, so inserting items or
// replacing the menu ends its use.
MenuItem* find_item(std::vector<MenuItem>& items, int command) {
  for (MenuItem& it : items) {
    if (it.command == command && it.command != 0) return &it;
    if (MenuItem* in = find_item(it.items, command)) return in;
  }
  return nullptr;
}

// The popup holding command, and the item's index in it.
std::vector<MenuItem>* find_parent(std::vector<MenuItem>& items, int command, size_t& index) {
  // The index is written only on a match and counts within the returned popup, which may be a
  // nested one.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].command == command && command != 0) {
      index = i;
      return &items;
    }
    if (auto* p = find_parent(items[i].items, command, index)) return p;
  }
  return nullptr;
}

MenuItem* need_item(int window, int command) {
  WindowRecord* w = need_window(window);
  if (!w) return nullptr;
  MenuItem* it = find_item(w->menu, command);
  if (!it) set_info_error(error_no_menu_item);
  return it;
}

}  // namespace

ScreenSize screen_size() {
  const Backend& b = gui_backend();
  if (b.screen) return b.screen();
  return ScreenSize{1280, 1024};
}

int open_main_window(const WindowLayout& layout) {
  if (detail::window(0)) {
    set_info_error(error_window_open);
    return -1;
  }
  WindowRecord& w = detail::new_window(WindowKind::Main, -1, 0);
  place(w, layout);
  // Comes after place, so the backend opens the window with its title, flags, size and position
  // already set.
  if (gui_backend().open) gui_backend().open(w);
  select_window(0);
  return 0;
}

int open_child_window(const WindowLayout& layout) {
  if (!need_window(0)) return -1;
  WindowRecord& w = detail::new_window(WindowKind::Child, 0);
  place(w, layout);
  if (gui_backend().open) gui_backend().open(w);
  return w.id;
}

bool close_child_window(int window) {
  WindowRecord* w = need_window(window);
  // The main window and panes cannot be closed here; they are reported as if no such window
  // existed.
  if (!w || w->kind != WindowKind::Child) {
    if (w) set_info_error(error_no_window);
    return false;
  }
  detail::remove_window(window);
  return true;
}

bool set_window_title(int window, std::string_view title) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  w->title = std::string(title);
  notify(*w, Change::Title);
  return true;
}

namespace {

// Hands a window (false when there is none) to a backend operation, if any.
bool tell(const WindowRecord* w, const std::function<void(const WindowRecord&)>& operation) {
  // The lookup that gave w has already recorded the error. An unset operation still counts as
  // success.
  if (!w) return false;
  if (operation) operation(*w);
  return true;
}

}  // namespace

bool window_to_front(int window) { return tell(need_window(window), gui_backend().raise); }
bool window_flash(int window) { return tell(need_window(window), gui_backend().alert); }

bool window_cursor(int window, CursorShape shape) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  // An unchanged shape skips the backend, so repeated calls with the same shape cost little.
  if (w->cursor == shape) return true;
  w->cursor = shape;
  if (gui_backend().cursor) gui_backend().cursor(*w);
  return true;
}

bool window_icon(int window, const std::string& image) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  std::filesystem::path path(image);
  // A relative name is taken from the folder of the resource set: with the set at "app/main.res",
  // "icons/a.png" becomes "app/icons/a.png". Without a set path it stays relative to the working
  // directory.
  if (path.is_relative() && !resource_set().path.empty())
    path = std::filesystem::path(resource_set().path).parent_path() / path;
  // With an error code, a path that cannot be examined counts as no file instead of throwing.
  std::error_code ec;
  if (image.empty() || !std::filesystem::is_regular_file(path, ec)) {
    set_info_error(error_no_image);
    return false;
  }
  w->icon = path.string();
  if (gui_backend().icon) gui_backend().icon(*w);
  return true;
}

bool set_window_geometry(int window, int x, int y, int width, int height) {
  WindowRecord* w = need_window(window);
  // Sizes must be given here, unlike in place, where 0 means the default. Negative positions are
  // stored as they are.
  if (!w || width <= 0 || height <= 0) return false;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  // Panes are sized before the notification, so the backend sees them fitting the new geometry.
  if (!w->panes.empty()) detail::size_panes(*w);
  notify(*w, Change::Geometry);
  return true;
}

bool set_graphics_units(int window, float x1, float y1, float x2, float y2) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  // An axis of no length has no scale. Reversed axes, with x1 above x2, are accepted.
  if (x1 == x2 || y1 == y2) {
    set_info_error(error_bad_position);
    return false;
  }
  w->units = GraphicsUnits{x1, y1, x2, y2};
  return true;
}

std::vector<int> split_window(int window, const std::vector<int>& weights, bool vertical) {
  WindowRecord* w = need_window(window);
  // A window can be split once, into two or more panes, and a pane not at all. The empty result
  // means failure.
  if (!w || weights.size() < 2 || !w->panes.empty() || w->kind == WindowKind::Pane) return {};
  w->vertical_split = vertical;
  w->pane_weights = weights;
  for (size_t i = 0; i < weights.size(); ++i) {
    WindowRecord& p = detail::new_window(WindowKind::Pane, window);
    // Creating a record can move the others, so w is looked up again before its pane list is
    // touched.
    w = detail::window(window);  // the table may have grown
    w->panes.push_back(p.id);
  }
  detail::size_panes(*w);
  notify(*w, Change::Split);
  return w->panes;
}

namespace detail {
// Reads the positive widths as shares of the next power of ten and returns what is left: 30 and 40
// sum to 70, so the rest is 30. When the sum is itself a power of ten nothing is left, and the
// mean serves instead: 60 and 40 give 50. With no positive width the result is 1.
int status_rest_width(const std::vector<int>& widths) {
  long long sum = 0;
  int given = 0;
  for (int w : widths)
    if (w > 0) {
      sum += w;
      ++given;
    }
  if (given == 0) return 1;
  long long whole = 1;
  while (whole < sum) whole *= 10;
  if (whole > sum) return int(whole - sum);
  return int(std::max(1LL, sum / given));
}
}  // namespace detail

bool set_status_parts(int window, const std::vector<int>& widths, const std::vector<bool>& borders) {
  WindowRecord* w = need_window(window);
  if (!w || widths.empty()) return false;
  w->status.widths = widths;
  w->status.borders = borders;
  // An empty list stays empty; otherwise it is padded with false or cut to one entry a part.
  if (!borders.empty()) w->status.borders.resize(widths.size(), false);
  // Changing the parts clears their texts. The length of this list is also the part count that
  // set_status_text checks against.
  w->status.texts.assign(widths.size(), std::string());
  notify(*w, Change::Status);
  return true;
}

bool set_status_text(int window, int part, std::string_view text) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  if (part < 1 || part > static_cast<int>(w->status.texts.size())) {
    set_info_error(error_bad_position);
    return false;
  }
  w->status.texts[part - 1] = std::string(text);
  notify(*w, Change::StatusText, part);
  return true;
}

bool set_menu(int window, const Menu& menu) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  w->menu = menu;
  notify(*w, Change::Menu);
  // Follows the stored menu, so it must run after the assignment.
  detail::toolbar_follow_menu(*w);
  return true;
}

// The menu item and the toolbar buttons of command switch together; a
// command on buttons alone is found too, and keeps its state while its
// toolbar is out.
bool menu_set_enabled(int command, bool on, int window) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  MenuItem* it = find_item(w->menu, command);
  // The last two arguments are the enabled and checked states; -1 leaves a state as it is.
  const bool button = detail::toolbar_follow(*w, command, on ? 1 : 0, -1);
  // The state is remembered for the toolbar only when no menu item holds it.
  const bool kept = !it && detail::toolbar_remember(*w, command, on ? 1 : 0, -1, button);
  // The command is known nowhere, so need_item fails again here; it is called for the info error
  // it sets.
  if (!it && !kept) return need_item(window, command) != nullptr;
  if (it) {
    it->enabled = on;
    notify(*w, Change::MenuItem, command);
  }
  if (button) notify(*w, Change::ToolbarButton, command);
  return true;
}

// Takes the same path as menu_set_enabled, with the two state arguments swapped so that only the
// check mark changes.
bool menu_set_checked(int command, bool on, int window) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  MenuItem* it = find_item(w->menu, command);
  const bool button = detail::toolbar_follow(*w, command, -1, on ? 1 : 0);
  const bool kept = !it && detail::toolbar_remember(*w, command, -1, on ? 1 : 0, button);
  if (!it && !kept) return need_item(window, command) != nullptr;
  if (it) {
    it->checked = on;
    notify(*w, Change::MenuItem, command);
  }
  if (button) notify(*w, Change::ToolbarButton, command);
  return true;
}

bool menu_set_text(int command, std::string_view text, int window) {
  MenuItem* it = need_item(window, command);
  if (!it) return false;
  it->text = std::string(text);
  // need_item has already found this window, so the pointer is not null.
  notify(*detail::window(window), Change::MenuItem, command);
  return true;
}

bool menu_insert_after(int after_command, const MenuItem& item, int window) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  size_t index = 0;
  std::vector<MenuItem>* popup = find_parent(w->menu, after_command, index);
  if (!popup) {
    set_info_error(error_no_menu_item);
    return false;
  }
  // The item lands in the same popup as after_command: after index 2 it goes in at 3. Later items
  // move, so MenuItem pointers obtained earlier must not be used again.
  popup->insert(popup->begin() + static_cast<long>(index) + 1, item);
  notify(*w, Change::Menu);
  return true;
}

const MenuItem* find_menu_item(int command, int window) {
  WindowRecord* w = detail::window(window);
  return w ? find_item(w->menu, command) : nullptr;
}

bool open_text_view(int window, const TextViewOptions& options) {
  WindowRecord* w = need_window(window);
  if (!w) return false;
  // Opening again starts from a fresh view: earlier text and scroll position are dropped.
  w->text = TextView{};
  w->text.present = true;
  w->text.read_only = options.read_only;
  w->text.command_line = options.command_line;
  w->text.font = options.font;
  w->text.font_points = options.font_points;
  notify(*w, Change::TextView);
  return true;
}

int text_length(int window) {
  WindowRecord* w = need_text(window);
  return w ? static_cast<int>(w->text.text.size()) : 0;
}

bool text_insert(int window, int position, std::string_view text) {
  WindowRecord* w = need_text(window);
  if (!w) return false;
  int n = static_cast<int>(w->text.text.size());
  // Positions count bytes from 1, and n + 1 appends: "abc" accepts 1 to 4. The backend gets the
  // position counted from 0. The read-only flag is not consulted, so the program can still write
  // to such a view.
  if (position < 1 || position > n + 1) {
    set_info_error(error_bad_position);
    return false;
  }
  w->text.text.insert(static_cast<size_t>(position - 1), text);
  if (gui_backend().text_insert) gui_backend().text_insert(*w, position - 1, std::string(text));
  return true;
}

bool text_append(int window, std::string_view text) {
  WindowRecord* w = need_text(window);
  if (!w) return false;
  return text_insert(window, static_cast<int>(w->text.text.size()) + 1, text);
}

bool text_set_read_only(int window, bool read_only) {
  WindowRecord* w = need_text(window);
  if (!w) return false;
  w->text.read_only = read_only;
  notify(*w, Change::TextView);
  return true;
}

bool text_scroll_end(int window) { return tell(need_text(window), gui_backend().text_scroll_end); }

bool text_scroll_to(int window, int line, int column) {
  WindowRecord* w = need_text(window);
  if (!w) return false;
  const std::string& t = w->text.text;
  // A last line without a line break counts too: "a\nb" has 2 lines, "a\n" has 1. Empty text gives
  // 0, which the clamp below raises to 1.
  const int lines = static_cast<int>(std::count(t.begin(), t.end(), '\n')) + (t.empty() || t.back() == '\n' ? 0 : 1);
  w->text.scroll_line = std::clamp(line, 1, std::max(1, lines));
  // The length of that line bounds the column.
  size_t start = 0;
  // Each round moves start just past the next line break, so it ends on the first byte of
  // scroll_line.
  for (int i = 1; i < w->text.scroll_line && start != std::string::npos; ++i) {
    start = t.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  size_t end = start == std::string::npos ? start : t.find('\n', start);
  if (start == std::string::npos) start = end = t.size();
  if (end == std::string::npos) end = t.size();
  if (end > start && t[end - 1] == '\r') --end;
  w->text.scroll_column = std::clamp(column, 1, static_cast<int>(end - start) + 1);
  if (gui_backend().text_scroll_to) gui_backend().text_scroll_to(*w);
  return true;
}

// A missing window or view gives an empty string and sets no info error, unlike text_length.
std::string text_contents(int window) {
  WindowRecord* w = detail::window(window);
  return w && w->text.present ? w->text.text : std::string();
}

}  // namespace korv::gui
