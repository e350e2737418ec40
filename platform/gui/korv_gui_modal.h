// Modal things of the GUI-kit layer: message boxes and file and directory
// selection.
//
// Each is a window of the layer's table with a request record, shown by the
// backend and answered through the queue (run_modal_loop): a push-button
// message for a box, a ModalAnswer for a selection.  So the recording backend
// answers them from its script exactly where the Qt backend waits for the
// user.  The answer is returned and also kept as the last exit button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

// Shows a modal box and returns the exit button: exit_ok or exit_yes (1) for
// the first button, exit_no (2) for No, exit_cancel (0) for Cancel.  A box
// closed without a button gives its escape answer: OK for an OK box, No for
// a Yes/No box, Cancel where there is one.  x, y: the box's top-left corner
// on the screen in pixels (negative: the backend's place, over the window).
int message_box(BoxButtons buttons, BoxIcon icon, int default_button, std::string_view text,
                std::string_view title, int x = -1, int y = -1);

// The filter text as description/pattern pairs.
std::vector<FileFilter> parse_filter(std::string_view filter);

// File selection with request's flags (file_save, file_prompt,
// file_change_dir, file_append_ext, file_must_exist).  Returns true with the
// chosen name; false with a blank name when cancelled.  request.filter_index
// becomes the pair chosen.  A save dialog refuses a name that is no regular
// file (a folder, a FIFO, a socket, a device) with a box naming what it is,
// and opens again.
//  - file_append_ext: a name without an extension gets the first pattern
//    "*.ext" of the chosen pair (none for "*" or "*.*");
//  - file_must_exist (open): a missing file is refused with a box and the
//    dialog opens again;
//  - file_prompt: a save over an existing file, or an open of a missing one,
//    asks Yes/No; No opens the dialog again;
//  - file_change_dir: the chosen file's folder becomes the current directory
//    and the name comes back absolute, so that it still names the file.
bool select_file(FileRequest& request, std::string& name);

// Selection of one or several existing files in an open dialog (request's
// flags as for select_file, file_multiple added; file_save is not taken).
// True with the chosen names in the order of the answer, each checked as
// select_file checks its one (file_must_exist, file_prompt; file_change_dir
// makes them absolute and the first one's folder current); false with no
// name when cancelled.
bool select_files(FileRequest& request, std::vector<std::string>& names);

// Directory selection: true with the chosen folder, false (blank) when cancelled.
bool select_directory(std::string_view title, std::string_view start, std::string& dir);

// The print dialog: the printer, its page and the copies (the system's own
// dialog on a screen, with its print to a file).  True with setup filled
// from the answer; false when cancelled.  setup.title is its caption.
bool print_dialog(PrintSetup& setup);
// After the dialog: the page turned landscape (the longer side across),
// over the orientation chosen there; the printer is fed so.
void print_landscape(PrintSetup& setup);

}  // namespace korv::gui
