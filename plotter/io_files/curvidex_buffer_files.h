// Buffer files (.buf): lists of data files, one a line, written from the
// measured profiles of the store and loaded again with one data format.
#pragma once

#include <string>
#include <string_view>

namespace curvidex {

// The last buffer file loaded (256 characters).
extern std::string Buffer_File_Name;
// The title of plots of several profiles (50 characters); a buffer file's
// COMMENT or TITLE line sets it.
extern std::string Graph2D_Title_Multi;

// Asks for a name and writes one line per "DATA" profile: its directory,
// the separator and its name.
void Save_Buffer_File();

// Loads every entry of the buffer file (blank: the file dialog asks) in the
// format chosen in dialog 104.  An entry that cannot be read, or fails the
// point checks or the merge rule, is dropped with a message and the list
// goes on.
void Load_Buffer_File(std::string_view name);

// The title of an entry read from a file: the text after its first
// "COMMENT" (and a colon after it), or after "COMM", left-adjusted.
std::string Buffer_Entry_Title(std::string_view title);

}  // namespace curvidex
