// korv_structure_files: structural CIF files.  Variant code 0 is the journal
// submission form of a single-crystal structure report (Acta Cryst. C) and 1
// its powder version: the fixed template with every experimental item left
// "?", the structure items filled in.  Code 2 is the short structural file:
// data block, space-group symbols and operators, cell, atom-site loop and,
// when an atom is anisotropic, the anisotropic loop.  Code 1 opens its
// summary items with a data_global block, as code 0 does (CIF allows no item
// before the first data block).
//
// The writer opens the file on a unit it finds free (get_logunit), so no
// other open file is touched, and closes it before it returns.  Occupancies
// are written as site occupancies, occ x M / m (M operators of the general
// position, m the site multiplicity); the equivalent U of an anisotropic atom
// is (U11 + U22 + U33)/3.  Rows are written whole, however long.
//
// Errors (module error pair, cleared on entry; the iostat is returned):
// a file that cannot be opened or written, and a variant code other than 0,
// 1 and 2.
#pragma once

#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

int Write_CIF_Structure(std::string_view filename, int code, std::string_view block_name, const Cell_Type& cell,
                        const Space_Group_Type& spg, const Atom_List_Type& atoms);

}  // namespace korv
