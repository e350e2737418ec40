// Toolbars of the GUI-kit layer: a row of image buttons in one of two slots
// of a window or of a pane (above its drawing), each button sending its
// menu command.
//
//   gui::toolbar_show(0, 1, 30101);        // toolbar 30101 of the resource set in slot 1
//   gui::menu_set_checked(40003, true);    // the item and its button together
//
// A button's enabled and checked state is the menu item's of the same
// command: menu_set_enabled and menu_set_checked switch both, and a button
// whose command has a menu item starts with that item's state.  A command
// with buttons and no menu item keeps the state last set on them when its
// toolbar is taken out, and a toolbar put in later shows it.  The buttons
// of a toolbar of own states (Toolbar::own_states, as the callback style's
// arrays are) keep theirs whatever the menu does.  A disabled button sends
// nothing.  A button's tip is its own text, else the string of
// its command number in the string table.
#pragma once

#include "korv_gui_core.h"

namespace korv::gui {

inline constexpr int error_no_toolbar = 41;  // no such toolbar in the resource set, or a slot that is none
inline constexpr int toolbar_slots = 2;

// Shows toolbar id of the layer's resource set in slot (1 or 2) of window;
// id 0 empties the slot.
bool toolbar_show(int window, int slot, int id);
// Shows a toolbar built in code (the callback style's arrays).
bool toolbar_set(int window, int slot, const Toolbar& bar);
// The toolbar in a slot (nullptr when the slot is empty or none).
const Toolbar* find_toolbar(int window, int slot);
// The first button of command in window's toolbars (nullptr when none).
const ToolbarButton* find_toolbar_button(int window, int command);
// The tip a button shows.
std::string toolbar_tip(const ToolbarButton& button);

namespace detail {
// Buttons of command in w take enabled and checked (-1: left as they are;
// a checked state makes them checkable).  True when w has such a button.
bool toolbar_follow(WindowRecord& w, int command, int enabled, int checked);
// The kept state of a command with buttons and no menu item takes enabled
// and checked (-1: left as it is); add makes the record when there is none.
// True when there is one.
bool toolbar_remember(WindowRecord& w, int command, int enabled, int checked, bool add);
// Every button takes the state of the menu item of its command.
void toolbar_follow_menu(WindowRecord& w);
// The user presses a button: a Command message unless it is disabled (false).
bool toolbar_user_press(int window, int command);
}  // namespace detail

}  // namespace korv::gui
