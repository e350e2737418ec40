// Help viewer, plain-text print and the editor window of the GUI-kit layer.
//
// The help viewer is a child window showing .htm/.html pages; it follows a
// link only to a page inside the first page's folder (others show their
// target in its status bar).  print_text_file prints a text file as pages
// headed by its name and page number, to a printer chosen with print_dialog
// or to a PDF file.  The editor window is a
// child window editing a file: modal or beside the program's loop,
// optionally read-only, saving by a temporary file and a rename, asking
// before closing with unsaved edits.
#pragma once

#include <string>
#include <string_view>

#include "korv_gui_core.h"
#include "korv_gui_resource.h"

namespace korv::gui {

// Commands of the editor window (its accelerator tables 32101, 32102).
inline constexpr int editor_command_save = 32103;
inline constexpr int editor_command_print = 32105;

// Opens the help viewer on a page; returns its window, 0 when the help
// browser shows it, -1 when the page is missing (a box names it).
int help_show(const std::string& path);
// The web browser help_show shows its pages with (blank, the default: none,
// the help viewer shows them): its words, then the page.  A browser that
// does not start leaves the page to the help viewer.
void set_help_browser(std::string_view program);
const std::string& help_browser();
// Follows a link of the page shown (relative to its folder, "#anchor"
// dropped): true when the viewer now shows it.  A link outside the first
// page's folder, or to a file that is no page, shows its target in the
// status bar; a missing page gives a box naming it.
// A link to a PDF document of that folder starts the PDF viewer on it,
// when one is set (the status bar names a viewer that did not start).
bool help_follow(int window, std::string_view link);
// The program the kit shows PDF documents with (blank: none; they are then
// not shown).
void set_pdf_viewer(std::string_view program);
const std::string& pdf_viewer();
// The help-file viewer: a .htm/.html page in the help viewer, a PDF with
// the PDF viewer when one is set, any other document (or a PDF while none
// is set) with the desktop's opener, xdg-open.  False with the reason when
// the page is missing (a box names it) or the program did not start (the
// reason names it).
bool help_file(const std::string& path, std::string& reason);

struct PrintOptions {
  std::string output;        // the PDF to write (blank: asked for with a file dialog)
  bool to_printer = false;   // to printer (from print_dialog), not to a PDF
  PrintSetup printer = {};
  int lines_per_page = 60;
  int columns = 100;         // longer lines are wrapped
};
// Prints a text file.  False with the reason when the file cannot be read,
// no output was chosen or the backend cannot write or print it.
bool print_text_file(const std::string& path, const PrintOptions& options, std::string& reason);
// The pages of a text (the layer's pagination, shared by the backends).
PrintJob paginate(const std::string& name, std::string_view text, const PrintOptions& options);

struct EditorOptions {
  bool modal = false;      // returns once the window is closed
  bool read_only = false;
  std::string title;       // blank: the file name
  int x = -1, y = -1, width = 0, height = 0;
  // Modal only: the other windows' messages are dropped, not kept for the
  // program, and the first close request of any window closes the editor.
  bool drop_others = false;
};
// The most text a viewer or editor window is given of a file (8 MiB): a
// larger file is shown by its first and last 4 MiB, cut at line ends, with a
// line between them saying how many bytes were left out, and read-only.
inline constexpr size_t window_text_limit = size_t{8} << 20;

// Opens an editor window on a file (a missing file starts empty) as a child
// of window.  Returns the editor's window (modal: 0 once closed), -1 when the
// file cannot be read, with reason saying why ("a FIFO, not a regular
// file", "Permission denied").
int open_editor_window(int window, const std::string& path, const EditorOptions& options);
int open_editor_window(int window, const std::string& path, const EditorOptions& options, std::string& reason);
// Shows another file in an open editor window (its title and options
// kept).  False, the window unchanged, when it is no editor window, holds
// unsaved edits, or the file cannot be read.
bool editor_show_file(int window, const std::string& path);
// Saves the editor's text: a temporary file beside it, renamed over it.
bool editor_save(int window, std::string& reason);
// A message of an editor window: its save and print commands and its close
// request (asking when edits are unsaved).  True when the message was the
// editor's.
bool editor_handle(const Message& m);

// Loads the program's resource file (resource_load); a bad one is shown in a
// box with its "file:line:column: expected ..." text and false comes back,
// upon which the program ends with status 1.
bool resource_load_or_report(const std::string& path, ResourceSet& set);

namespace detail {
// Backends: the user clicked a link, or edited an editor window's text.
void help_user_link(int window, std::string_view link);
void editor_user_text(int window, std::string_view text);
}  // namespace detail

}  // namespace korv::gui
