// What the pattern and phase dialogs share: loading a dialog captioned
// with its pattern, the steps of their message loops, and Browse.
#pragma once

#include <string>

#include "korv_gui.h"

namespace quillbox {

// Loads dialog id of the resources captioned head + "Pattern " + p in two
// places; false when it is not there.
bool Load_Pattern_Dialog(int id, const std::string& head, int p);

// A message of a dialog's loop: Leave (a close request or Cancel), Field (a
// field changed), Button (another push button, in value1), Other (the help
// page shown for button 9, or a message of no interest).
enum class Dialog_Event { Leave, Field, Button, Other };
Dialog_Event Dialog_Message(const korv::gui::Message& m, int dialog, const std::string& help_page);

// Browse: a file chosen with filter goes into field of page (a name without
// a "." given extension); a cancelled selection leaves the field blank.
// dialog is made current again.
void Browse_Into(int dialog, int page, int field, const std::string& filter, const std::string& extension);

}  // namespace quillbox
