// korv_structure_files, SHELX instruction-file writer: Write_Shelx_Template.
#pragma once

#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_records.h"

namespace korv {

// Writes a starting SHELX instruction file: TITL, CELL, ZERR, LATT, the SYMM
// lines of the reduced set (identity left out), bare SFAC and UNIT lines,
// then the job lines of code: 0 PATT, 1 TREF, 2 a least-squares block with
// one line per atom (species 0, occupation + 10: fixed), any other none;
// "HKLF 4" and "END " close it.  A centrosymmetric group whose inversion is
// off the origin cannot be written: the file then ends with
// " ERROR: Origin not at -1 " after ZERR.
// The file is written on a unit of its own (the unit of the file when the
// program already has it open, else a free one).  Returns the I/O status
// (0 when the file was written).
int Write_Shelx_Template(std::string_view filename, int code, std::string_view title, float lambda, int z,
                         const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms);

}  // namespace korv
