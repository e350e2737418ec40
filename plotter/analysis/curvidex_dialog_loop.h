// The own message loop of a semi-modeless dialog of the analysis.
#pragma once

#include "korv_gui.h"

namespace curvidex {

// The next message for the loop of dialog: false when the loop is to end
// (the dialog closed, or the input ended).  Repaints of the main window are
// answered with expose (when given) and not returned.
inline bool Next_Dialog_Message(int dialog, void (*expose)(), korv::gui::Message& m) {
  namespace gui = korv::gui;
  for (;;) {
    m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest && (m.dialog == dialog || gui::input_ended())) return false;
    if (m.kind == gui::MessageKind::Expose && m.dialog != dialog) {
      if (expose) expose();
      continue;
    }
    return true;
  }
}

// A push button of the dialog: its number, else 0.
inline int Dialog_Button(int dialog, const korv::gui::Message& m) {
  return m.kind == korv::gui::MessageKind::PushButton && m.dialog == dialog ? m.value1 : 0;
}

}  // namespace curvidex
