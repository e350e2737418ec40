// korv_magnetic_symmetry, magnetic CIF writer: a magnetic space group, a
// cell and a list of magnetic atoms as one data block of a magnetic CIF file.
//
// Layout: the header comments and citation items, the group header
// (standard setting, parent group, setting texts, BNS and OG numbers and
// symbols), the irreducible representations, the cell, the propagation
// vectors, the moment constraints, the operators
// (_space_group_symop_magn_operation.id / .xyz / .mxmymz, x,y,z,+1 form),
// the atom sites and the moments along the crystal axes.  Every value is one
// CIF token: columns are separated by at least one blank, labels are written
// whole, texts with blanks are quoted, a missing text is "?", and loops
// without rows are left out.  Read_Magnetic_CIF reads the file back.
#pragma once

#include <optional>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_magnetic_symmetry_records.h"

namespace korv {

// Writes to the open output unit.  The cell is cell when group.cell_read is
// true, else *second_cell when given, else no cell is written.  block_name
// names the data block (default "magnetic_structure"; blanks become "_").
// Occupancies go out as the site fraction occ x group multiplicity / atom
// multiplicity, U(iso) as biso / 8 pi^2; moments from column 1 of skr for
// atoms whose moment is 0.01 or more.  Reports nothing.
void Write_Magnetic_CIF(int unit, const Cell_Type& cell, const Magnetic_Space_Group_Type& group,
                        const Magnetic_Atom_List_Type& atoms, const Cell_Type* second_cell = nullptr,
                        std::optional<std::string_view> block_name = std::nullopt);

}  // namespace korv
