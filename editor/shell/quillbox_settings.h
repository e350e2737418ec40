// The editor's settings file quillbox.set (external editor, refinement
// program, browser, last directory, user tools) and the user tools' menu.
#pragma once

#include <cstddef>
#include <string>

#include "quillbox_state.h"

namespace quillbox {

// The settings file: $HOME/.pvs/quillbox.set ("UNIX"), else
// $PRAVELIN/quillbox.set (quillbox.set in the current directory when
// PRAVELIN is blank).
std::string Settings_File_Name();

// Fills Editor_Settings from the environment and the settings file (a
// missing file gives the defaults, "pv2k" as the refinement program on
// "UNIX", "wpv2k" on "WIND").  A settings file that is no regular file or
// is larger than a settings file can be (io::max_settings_length) gives
// the defaults too, with one line on standard error, and is not written at
// the end (Ignored_Because).
void Read_Editor_Settings();

// The settings file's lines as written (without line ends).
std::vector<std::string> Editor_Settings_Lines();

// Writes the settings file through a temporary file renamed over it (on
// "UNIX" creating $HOME/.pvs first); Last_Directory becomes the current
// directory.  False with the reason when it cannot be written.
bool Write_Editor_Settings(std::string& reason);

// Tool 1 takes item 40043 ("Empty"); tools 2 .. n get 40143 + i and are
// inserted after it, so the submenu reads 1, n, n - 1, ..., 2.
void Build_Tools_Menu();

// Starts every tool whose menu number is command, without waiting; a tool
// that cannot start is named in a box with its settings key.
void Start_User_Tools(int command);

}  // namespace quillbox
