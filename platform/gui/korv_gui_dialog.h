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
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

inline constexpr int error_no_dialog = 8;      // no such dialog loaded
inline constexpr int error_no_control = 9;     // no such control, or not of the kind asked for
inline constexpr int error_not_a_number = 10;  // an integer read from a field that holds none
inline constexpr int error_out_of_range = 11;  // a number outside the field's range, a cell or page that is none
inline constexpr int error_bad_format = 12;    // an edit descriptor that cannot write a real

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
// Shows the current dialog in a mode: Modal is dialog_show(); the others
// return 0 at once (-1 with error_no_dialog when none is loaded).
// SemiModeless keeps the user in the dialog while the program loops on
// wait_message; Modeless, ClientArea (filling the main window) and Pane
// (filling the current window, a pane of a split) leave the other windows
// working.  Their push buttons and close requests come to the
// program's loop with the dialog number in Message::dialog.  x, y in pixels
// (negative: the backend's choice).
int dialog_show(ShowMode mode, int x = -1, int y = -1);
// Closes the dialog's window (0: the current dialog), keeping it loaded with
// its values.
bool dialog_hide(int dialog = 0);
// Size in pixels of the current dialog: its window's when shown, else from
// its dialog units (the font's average character: x/4, y/8).
bool dialog_size(int& width, int& height);
// Sets the height of the current dialog (one with a size) in dialog units,
// shown or not; controls lying below it are cut off.  False for a height not
// positive or a dialog of no size.
bool dialog_set_height(int height);
void dialog_pixels(const DialogRecord& dialog, int& width, int& height);
// The dialog's record with the current values (nullptr when not loaded).
const DialogRecord* find_dialog(int dialog);
// Every value of a loaded dialog as one text (each control's value, state
// and option, each grid cell): two texts differ when a field was edited in
// between, so that a program can tell an unsaved form.  Empty when the
// dialog is not loaded.
std::string dialog_values_text(int dialog);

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

// A real field (or edit field): put writes value by format (an edit
// descriptor such as "(f8.3)"; blank: the field's own, else 7 significant
// digits), blanks cut; get reads a decimal or exponent form with blanks
// around it: anything else ("12x") gives false and error_not_a_number, a value
// outside the field's range error_out_of_range; value is then unchanged.
bool dialog_put_real(int control, double value, std::string_view format = {});
bool dialog_get_real(int control, double& value);
bool dialog_get_real(int control, float& value);
// State of any control: field_disabled, field_enabled, field_read_only,
// field_hidden (error_out_of_range for others).
bool dialog_field_state(int control, int state);
// The range of an integer field (error_no_control for another kind,
// error_out_of_range when minimum > maximum); its value is left as it is.
bool dialog_range_integer(int control, int minimum, int maximum);
// The range of a real field, as the resource's "range" gives it (the same
// errors); its value is left as it is.
bool dialog_range_real(int control, double minimum, double maximum);
// Text and background colour (r + 256 g + 65536 b; -1 the default).
bool dialog_field_colours(int control, int text_colour, int back_colour);
// Radio group, combo or list: the item chosen by position (1-based; 0 none
// for a combo or list).
bool dialog_put_option(int control, int option);
bool dialog_get_option(int control, int& option);
// Replaces the items of a radio group, combo or list.
bool dialog_put_items(int control, const std::vector<std::string>& items, int option = 1);
// A picture or picture button shows the image file.
bool dialog_put_image(int control, std::string_view path);

namespace detail {
// Backends: the user changed a control of a shown dialog window.
void dialog_user_value(int window, int control, std::string_view value);
// The number a field's text holds, read as every part of the layer reads
// it: 0, or error_not_a_number (blank, "nan", "12x") or error_out_of_range
// (outside an integer or real field's range, or beyond 32 bits).  An
// integer field takes a whole number with blanks around it, a real field a
// decimal or exponent form.
int field_integer(const Control& c, std::string_view text, long& value);
int field_real(const Control& c, std::string_view text, double& value);
// Why the screen's control cannot hold text ("" when it can): an integer
// field and a real spinner hold only a number within their range, an edit
// field with a length no more characters than that.
std::string field_refusal(const Control& c, std::string_view text);
// The same for a grid column's cell editor ("" when it takes text): a text
// column of a length no more characters, a ranged integer column a whole
// number and a ranged real column a number within the range, as the field
// of that kind and range holds; a column without a range takes any text.
std::string cell_refusal(const GridColumn& col, std::string_view text);
// The text such a cell holds once it has taken text: a ranged integer
// column's number as the field's spin box writes it, else the text itself.
std::string held_cell_text(const GridColumn& col, std::string_view text);
// The text the screen's control holds once it has taken text (one that
// field_refusal lets through): an integer field its number as its spin box
// writes it ("7" for " 007"), any other field the text itself.
std::string held_text(const Control& c, std::string_view text);
// The characters of a UTF-8 text (not its bytes), and its first max_length
// characters (the whole text when max_length is 0).
size_t text_characters(std::string_view text);
std::string_view typed_part(std::string_view text, int max_length);
// The text of a spinner (an integer field, a real field with a step) moved
// by steps of its step (page: of its page step), within its range; the
// value as it is when it does not read.
std::string spin_value(const Control& c, int steps, bool page);
// The decimals an edit descriptor writes ("(f7.2)" 2); 4 for one without.
int format_decimals(std::string_view format);
void dialog_user_state(int window, int control, int state);
}  // namespace detail

}  // namespace korv::gui
