// Resource files of the GUI-kit layer: one line-oriented text file per
// program holding its dialogs, menus, accelerator tables, string tables,
// toolbars and bitmaps (grammar in docs/gui-kit.md).
//
//   gui::ResourceSet set;
//   std::string error;
//   if (!gui::resource_load("quillbox.rc", set, error)) { box(error); return 1; }
//   gui::dialog_load(181);              // a dialog of the loaded set
//
// A bad file gives false and "file:line:column: expected ..." in error; the
// set is then left empty.  A loaded set becomes the layer's: dialog_load(id),
// resource_menu, resource_string and the accelerator tables read it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_records.h"

namespace korv::gui {

// Key codes of keys without a character: key_function_base + n is Fn.
inline constexpr int key_function_base = 0x1000;
inline constexpr int key_escape = 27;
inline constexpr int key_enter = 13;
inline constexpr int key_tab = 9;
inline constexpr int key_delete = 0x107F;
inline constexpr int key_insert = 0x1080;
inline constexpr int key_home = 0x1081;
inline constexpr int key_end = 0x1082;
inline constexpr int key_page_up = 0x1083;
inline constexpr int key_page_down = 0x1084;

// One key of an accelerator table: key code (a letter as its capital) and
// key_state bits, and the command it sends.
struct Accelerator {
  int key = 0;
  int key_state = 0;
  int command = 0;
};

// Everything of one resource file.  Image names are resolved against the
// file's folder.
struct ResourceSet {
  std::string path;
  std::map<int, DialogRecord> dialogs;
  std::map<int, Menu> menus;
  std::map<int, std::vector<Accelerator>> accelerators;
  std::map<int, std::string> strings;
  std::map<int, Toolbar> toolbars;  // id, icon size ("size 24" after the id) and buttons
  std::map<int, std::string> bitmaps;
};

// Reads a resource file into set and makes it the layer's set.  False with
// "file:line:column: expected ..." in error on a bad file.
bool resource_load(const std::string& path, ResourceSet& set, std::string& error);
// The same from a text (name stands for the file in errors; images are
// resolved against its folder).  Does not touch the layer's set.
bool resource_parse(std::string_view text, const std::string& name, ResourceSet& set, std::string& error);
// Makes set the layer's set (resource_load does so itself).
void resource_use(const ResourceSet& set);
const ResourceSet& resource_set();

// A string of the layer's set ("" when absent).
std::string resource_string(int id);
// A menu of the layer's set (nullptr when absent).
const Menu* resource_menu(int id);
// Help lines: while the user highlights a menu item of window, status part
// (1-based; 0 stops it) shows the string of the item's command number.
bool menu_help_part(int window, int part);

namespace detail {
// Backends: the user highlights the menu item of command in window.
void menu_user_highlight(int window, int command);
}  // namespace detail

// Accelerator tables in force for Key messages (none by default); a key of
// an active table becomes a Command message.
bool accelerators_use(const std::vector<int>& tables);
// The command of a key in the active tables, 0 when none.
int accelerator_command(int key, int key_state);
// A key name as the files write it ("Ctrl+S", "F1", "Shift+Del"): false when
// it is none.
bool parse_key_name(std::string_view name, int& key, int& key_state);

}  // namespace korv::gui
