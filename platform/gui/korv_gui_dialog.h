// Dialogs of the GUI-kit layer: a DialogRecord of controls built in code,
// loaded, shown modally and read back field by field.
//
//   gui::dialog_load(record);            // becomes the current dialog
//   gui::dialog_put_string(1007, code);
//   for (;;) {
//     int b = gui::dialog_show();        // the push button pressed
//     if (b == 1002) { ... browse ...; continue; }
//     if (b == 1) { gui::dialog_get_integer(1014, first); ... }
//     break;
//   }
//   gui::dialog_unload();
//
// A shown dialog is a modal window of the layer's table; dialog_show runs
// run_modal_loop on it and returns at each push button, leaving the dialog
// shown, so that a button may open a file selection and the program then
// waits again.  Closing the dialog counts as its cancel button.  The field
// operations work on the current dialog (dialog_load and select_dialog set
// it); a failed one returns false and sets the layer's error state
// (info_error) to one of the codes below.
#pragma once

#include <string>
#include <string_view>

#include "korv_gui_core.h"

namespace korv::gui {

inline constexpr int error_no_dialog = 8;      // no such dialog loaded
inline constexpr int error_no_control = 9;     // no such control, or not of the kind asked for
inline constexpr int error_not_a_number = 10;  // an integer read from a field that holds none
inline constexpr int error_out_of_range = 11;  // an integer outside the field's range

// Loads a dialog (a loaded dialog of the same id is replaced) and makes it the
// current one.  False (error_no_dialog) for id 0.
bool dialog_load(const DialogRecord& dialog);
// Loads dialog id of the layer's resource set (resource_load); false
// (error_no_dialog) when the set has none.
bool dialog_load(int id);
// Unloads a dialog (0: the current one), closing it when shown.
bool dialog_unload(int dialog = 0);
bool dialog_loaded(int dialog);

// Shows the current dialog (opened on the first call) and waits for a push
// button: returns its id, the dialog's cancel_button when it was closed, and
// 0 (error_no_dialog) when no dialog is loaded.  The button is also kept as
// the last exit button.
int dialog_show();
// The dialog's record with the current values (nullptr when not loaded).
const DialogRecord* find_dialog(int dialog);

// Fields of the current dialog.  A string goes into any control with a text
// (the value of an edit or integer field, the caption of the others).
bool dialog_put_string(int control, std::string_view text);
bool dialog_get_string(int control, std::string& text);
// An integer field or edit field.  A value that is not a whole number
// (blanks around it allowed) gives false and error_not_a_number, one outside
// the field's range false and error_out_of_range; value is then unchanged.
bool dialog_put_integer(int control, int value);
bool dialog_get_integer(int control, int& value);
// A check box: state 1 on, 0 off.
bool dialog_put_check_box(int control, int state);
bool dialog_get_check_box(int control, int& state);
bool dialog_set_enabled(int control, bool on);

namespace detail {
// Backends: the user changed a control of a shown dialog window.
void dialog_user_value(int window, int control, std::string_view value);
void dialog_user_state(int window, int control, int state);
}  // namespace detail

}  // namespace korv::gui
