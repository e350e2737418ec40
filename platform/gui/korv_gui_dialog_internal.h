// Dialog internals shared by the dialog, control and backend sources.
#pragma once

#include <string>
#include <string_view>

#include "korv_gui_core.h"
#include "korv_gui_records.h"

namespace korv::gui::detail {

// Sets the error state to code and gives false.
inline bool refuse(int code) {
  set_info_error(code);
  return false;
}

// A control of a loaded dialog (error_no_dialog, error_no_control: nullptr).
Control* dialog_control(int dialog, int control);
// Tells the backend that a control's value (dialog_notify) or more changed.
void dialog_notify(int dialog, int control);
void dialog_notify_change(int dialog, const DialogChange& change);
// A real by an edit descriptor (blank: 7 significant digits), blanks cut;
// false on a format that cannot write it.
bool format_real(double value, std::string_view format, std::string& text);
// A decimal or exponent form (E or D) with blanks around it.
bool parse_real(std::string_view text, double& value);

}  // namespace korv::gui::detail
