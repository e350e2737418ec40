// The settings file tpv.set ($HOME/.pvs/tpv.set): its reader, its writer
// (a temporary file renamed over the old one, so that a program reading its
// LastDirectory line never sees half a file) and the settings dialog 108.
#pragma once

#include <string>
#include <string_view>

#include "tpv_state.h"

namespace tpv {

// $HOME/.pvs/tpv.set.
std::string Settings_File_Path();

// Defaults, then the file when it exists; a LastDirectory becomes the
// working and the current directory.  Sets the help and docs directories.
void Read_Toolbar_Settings();
// A PDF viewer that is set becomes the kit's, which shows PDF documents
// with it (off Windows).
void Hand_Pdf_Viewer();
// The lines of a settings text applied to Settings (the reader's table).
void Apply_Settings_Text(std::string_view text);
// The file's text for the current settings, LastDirectory the given one.
std::string Settings_Text(std::string_view last_directory);
// Writes the file (LastDirectory the current directory).  A caller tag
// "dialog_box..." confirms it in a box.  False, with a box saying why and
// the old file kept, when it cannot be written.
bool Write_Toolbar_Settings(std::string_view caller);

// The tool items 40117, 40112, 40114 from the tool slots.
void Set_Tool_Menu_Items();

// Dialog 108.
void Toolbar_Settings_Dialog();

}  // namespace tpv
