// korv_structure_files, files as lines: the File_Lines_Type record,
// Load_File_Lines and the module's error pair, which the readers above share.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool StructFiles_Error_Flag;
extern std::string StructFiles_Error_Message;
void Init_Err_Structure_Files();

// Sets the module's error pair.
void set_structfiles_error(std::string_view text);

// Warnings of the last read: what a reader used in place of what the file
// says (the operator loop in place of the symbol, say), one text per line
// ("\n" between them); empty when there is none.  Cleared with the error
// pair by Init_Err_Structure_Files.
extern std::string StructFiles_Warning;

// Adds one warning text to StructFiles_Warning.
void add_structfiles_warning(std::string_view text);

// One text file held in memory: line(1..nlines) in file order, each line at
// its own length (the record without its line end; a final CR of a CR LF
// line end is dropped, and a UTF-8 byte-order mark before the first line).  An empty record has nlines 0 and an empty array.
struct File_Lines_Type {
  int nlines = 0;
  Array1<std::string> line;
};

// flines = the lines of the file (trailing blanks of filename ignored).  Any
// earlier contents are freed first.  The module error pair is not cleared; a missing
// file sets it ("The file <name> contains nothing: <its last part> does not exist"), an unreadable or empty one
// ("The file <name> contains nothing"), and either leaves flines empty.
// Every byte of a line is kept, NUL bytes too.
void Load_File_Lines(std::string_view filename, File_Lines_Type& flines);

}  // namespace korv
