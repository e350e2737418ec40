// korv_structure_files: the short structural CIF (variant code 2): data
// block, space-group symbols and operators, cell, atom-site loop and, when an
// atom is anisotropic, the anisotropic loop.
//
// The writer opens the file on a unit it finds free (get_logunit), so no
// other open file is touched, and closes it before it returns.  Occupancies
// are written as site occupancies, occ x M / m (M operators of the general
// position, m the site multiplicity); the equivalent U of an anisotropic atom
// is u_equiv.  Rows are written whole, however long.
//
// Errors (module error pair, cleared on entry; the iostat is returned):
// a file that cannot be opened or written, and the variant codes 0 and 1
// (the journal submission forms), which this writer does not provide.
#pragma once

#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

int Write_CIF_Structure(std::string_view filename, int code, std::string_view block_name, const Cell_Type& cell,
                        const Space_Group_Type& spg, const Atom_List_Type& atoms);

}  // namespace korv
