// Buffer files (.buf): lists of data files, one a line, written from the
// measured profiles of the store and loaded again with one data format.
#pragma once

#include <string>
#include <string_view>

namespace curvidex {

// The last buffer file loaded (256 characters).
extern std::string Buffer_File_Name;

// Asks for a name and writes one line per "DATA" profile: its directory,
// the separator and its name.
void Save_Buffer_File();

// Loads every entry of the buffer file (blank: the file dialog asks) in the
// format chosen in dialog 104.  A COMMENT or TITLE line of its header sets
// the title of plots of several profiles (Plot_Preferences.Title_Multi).
// An entry refused by the merge rule is dropped with a message and the list
// goes on; one that cannot be read empties the store and ends the list.
void Load_Buffer_File(std::string_view name);

// The title of an entry read from a file: the text after its first "COMM",
// left-adjusted ("scan 3 COMMENT: 300 K" gives "ENT: 300 K").
std::string Buffer_Entry_Title(std::string_view title);

}  // namespace curvidex
