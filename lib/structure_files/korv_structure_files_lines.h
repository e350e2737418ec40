// korv_structure_files, files as lines: Load_File_Lines.
#pragma once

#include <string_view>

#include "korv_structure_files_records.h"

namespace korv {

// flines = the lines of the file (trailing blanks of filename ignored).  Any
// earlier contents are freed first.  Clears the module error pair; a missing,
// unreadable or empty file sets it ("The file <name> contains nothing") and
// leaves flines empty.
void Load_File_Lines(std::string_view filename, File_Lines_Type& flines);

}  // namespace korv
