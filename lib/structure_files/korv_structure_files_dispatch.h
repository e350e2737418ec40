// korv_structure_files, dispatch: Read_Structure_File reads the structure of
// a file with the reader its mode word names.
#pragma once

#include <optional>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_records.h"

namespace korv {

// Cell, space group and atoms of the file `filename` (trailing blanks
// ignored).  The reader is chosen by the first three characters of mode, any
// case: "cif" Read_CIF_Structure, "pcr" Read_PCR_Phases, "shx" (or the
// SHELX extensions "ins", "res") Read_Shelx_File, anything else (or no mode)
// Read_KLF_Structure, which also fills job when given.  phase selects the phase (data block) and
// frame the Cartesian frame of the cell.
//
// flines, when given with lines, is read instead of the file; when given
// empty it receives the file's lines, so that further phases of the file can
// be read without opening it again.  Lines are held whole, however long.
//
// Clears the error pair; on entry job (when given), atoms and spg are reset,
// cell is left as it is.  Errors: "The file <name> does not exist", "The
// file <name> contains nothing" (an unreadable or empty file), else those
// of the reader.
void Read_Structure_File(std::string_view filename, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms,
                         std::optional<std::string_view> mode = std::nullopt, std::optional<int> phase = std::nullopt,
                         Job_Info_Type* job = nullptr, File_Lines_Type* flines = nullptr,
                         std::optional<char> frame = std::nullopt);

}  // namespace korv
