// Services of curvidex that deal with the system and other programs: the
// terminal in the data folder, a text file in the editor, program starts by
// argument lists, the environment variables, buffer files, the copy of a
// file without its blank lines, the time of day and the selection pattern
// of single-crystal scans.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

// Where a service shows a box (title, text).
using Message_Sink = void (*)(const std::string& title, const std::string& text);

// The command line of a start: the program and the argument (when given),
// each in double quotes without its trailing blanks.
std::string quoted_command_line(std::string_view program, std::string_view argument = {});

// Starts a command line split into its arguments (no shell), in folder (""
// the current one).  An editor of the old name "notepad" or a file manager
// "explorer" is the desktop's opener (xdg-open).  A program that cannot be
// started gives the box "Unable to spawn process: " and the line.  True
// when started.
bool start_command_line(curvidex_params& p, const std::string& line, const std::string& folder,
                        const std::string& setting, Message_Sink box, bool wait = false);

// Appends the argument files of a console program to its arguments; false
// when the user cancelled one of them.
using Console_Arguments = std::function<bool(std::vector<std::string>& args)>;

// Opens the file in the editor: the command line becomes the REDO command;
// a console editor ("DOS version") first asks its slot's argument files
// (console_arguments) and starts in the data folder.
void edition_fichier(curvidex_params& p, const std::string& editor, const std::string& version,
                     std::string_view file, Message_Sink box, const Console_Arguments& console_arguments = {});

// The terminal in the data folder.
void open_dos_window(curvidex_params& p, Message_Sink box);

// Reads CURVIDEX and PRAVELIN again into the directories; returns the box's
// text.
std::string get_environment_variables(curvidex_params& p, const Env_Lookup& env);
inline constexpr const char* environment_title = "Curvidex message: Environment variables:";

// The name of the copy without blank lines: "_noemptylines" before the
// ending of the file name (or after a name without one).
std::string no_empty_lines_name(std::string_view path);
// Copies the file without its blank lines (trailing blanks dropped); false
// when it cannot be read, the copy is the file itself, or the copy could not
// be written (an older copy is then left as it was).
bool remove_empty_lines(const std::string& from, const std::string& to);

// The whole of a file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& text);
// Copies from over to through a temporary file (korv_io_replace.h): to is
// the old file or the whole copy.  False, with the reason, when from cannot
// be read or to written.  A file copied onto itself is left as it is.
bool copy_file_replacing(const std::string& from, const std::string& to, std::string& reason);
// Adds text at the end of path (made when missing) the same way: the file is
// its old text or the old text and the new, whole.
bool append_file_replacing(const std::string& path, std::string_view text, std::string& reason);

// The buffer file "data_EXT.buf" of the current folder: the names matching
// "*.EXT", one a line, in name order.  Returns the box's text; count gets the
// number of names written (0: none matched, or the file could not be
// written; an older buffer file is then left as it was).
std::string create_buffer_file(const std::string& extension, int& count, std::string& buffer_name);

// The time of day in seconds.
float get_time();

// A reflection picked on a single-crystal scan: point (of the selected
// pattern) becomes point count + 1 of the selection pattern, the slot after
// the loaded patterns, drawn as red marks of the selected pattern's
// microstructure marker without a line.  count, the points collected, grows
// by one in any case; the point is kept only while the store has room for
// that pattern.
void create_selected_hkl_file(curvidex_params& p, int point, int& count);

}  // namespace curvidex_classic
