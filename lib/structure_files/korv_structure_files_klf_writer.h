// korv_structure_files: writers of the library's keyword structure file
// (.klf): a header block (title, cell, space group) and the atom table, with
// "Beta"/"U_ij" lines for anisotropic atoms and comment lines that repeat
// them in the other convention.
//
// The writers write to a unit the caller has opened for formatted text; they
// never open or close a file and leave the module error pair alone.  They
// return the first non-zero iostat of their writes (0 when all went well).
//
// Numbers written with their standard deviations are value texts of
// setnum_std, value(sigma), left-justified in their field (14 characters in
// the atom table, 16 on the cell line).  A text that does not fit its field
// widens it, one blank kept after the text, so no digit or ")" is lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// Header block and atom table.  Without a title no "TITLE" line is written.
int Write_KLF(int lun, const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
              std::optional<std::string_view> title = std::nullopt);

// Atom table only; the cell serves the beta/U conversions of the comment
// lines.  Without a unit, standard output (6).
int Write_KLF_Atoms(const Atom_List_Type& atoms, int lun, const Cell_Type& cell);
int Write_KLF_Atoms(const Atom_List_Type& atoms, const Cell_Type& cell);

// The space-group lines of the header: "!     Space Group # n", then "Spgr"
// and the Hermann-Mauguin symbol when that symbol builds the same operators
// (or the record holds no operators), otherwise one "SYMM" line per operator (the reader builds the group from
// the whole list).  Returns the first failed write status, or 0.
int write_klf_space_group(int lun, const Space_Group_Type& spg);

// The field of width w that receives the value text: its first w
// characters, or the whole text and one blank when the text fills w or more.
std::string klf_value_field(std::string_view text, int w);

}  // namespace korv
