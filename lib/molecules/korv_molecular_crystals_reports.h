// korv_molecular_crystals, reports: fixed-layout listings of free atoms, of
// one molecule and of a whole molecular crystal, on a text unit (6, the
// standard output, when none is given).  They only read their records.
//
// Numbers that do not fit their fields are written as asterisks.  Counts are
// taken no further than the arrays hold: rows past an array's extent are
// not printed.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_molecular_crystals_records.h"

namespace korv {

// Table of atoms(1..n): count line, header, rule and one row per atom
// (label from column 5, symbol from 16, x y z Occ Biso as 5f11.4 from 21).
void Write_Free_Atoms(const Array1<Atom_Type>& atoms, int n, std::optional<int> lun = std::nullopt);

// One molecule: name, description, atom count; when has_crystal the centre,
// orientation (degrees and radians), the T, L, S tensors asked for by
// thermal_type and their codes; the atom table (with Biso, Occ and a codes
// line in the long form); for Cartesian and fractional molecules the
// geometric centre, the mean of the coordinates of the atoms it includes
// (species other than "ZE" in the long form, other than "DU" in the short
// form; (0, 0, 0) when none is included); and the orientation matrix.
void Write_Molecule(const Molecule_Type& molecule, std::optional<int> lun = std::nullopt);

// Banner, cell report, space-group report, the free-atom table (when
// free_atom_count > 0) and every molecule.
void Write_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::optional<int> lun = std::nullopt);

}  // namespace korv
