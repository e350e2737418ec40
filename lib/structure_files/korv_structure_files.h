// korv_structure_files: structure files held in memory as lines, and the
// readers and writers of the library's structure files.
//
// Module state: the error pair below, shared by every routine of the module;
// most readers clear it on entry, set it on failure and return normally.  The
// state is process-global and unguarded: call the module from one thread.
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

}  // namespace korv

// Topic headers of the module.
#include "korv_structure_files_lines.h"
#include "korv_structure_files_klf.h"
#include "korv_structure_files_shelx.h"
#include "korv_structure_files_klf_writer.h"
#include "korv_structure_files_shelx_writer.h"
#include "korv_structure_files_cif_writer.h"
#include "korv_structure_files_cif.h"
#include "korv_structure_files_cfl.h"
#include "korv_structure_files_dispatch.h"
#include "korv_structure_files_cif_profile.h"
