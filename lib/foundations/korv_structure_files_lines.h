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

// Shortest length of the lines of a File_Lines_Type.
inline constexpr int file_lines_min_length = 256;

// One text file held in memory: line(1..nlines) in file order, all of one
// length, blank-padded: 256 characters, or the length of the longest line of
// the file when that is longer (no line is cut).  An empty record has nlines 0
// and an empty array.
struct File_Lines_Type {
  int nlines = 0;
  Array1<std::string> line;
};

// flines = the lines of the file (trailing blanks of filename ignored).  Any
// earlier contents are freed first.  Clears the module error pair; a missing,
// unreadable or empty file sets it ("The file <name> contains nothing") and
// leaves flines empty.
void Load_File_Lines(std::string_view filename, File_Lines_Type& flines);

}  // namespace korv
