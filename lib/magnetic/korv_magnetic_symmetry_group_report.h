// korv_magnetic_symmetry, report of a magnetic space group: numbers and
// symbols in the BNS and OG notations, parent group and setting texts,
// lattice with centring and anti-centring translations, and the operators
// with their moment parts and symmetry-element symbols.
#pragma once

#include <optional>

#include "korv_magnetic_symmetry_records.h"

namespace korv {

// Writes the information block of MGp to Iunit (standard output when
// absent).  All multiplicity operators are listed when Full is true,
// otherwise the reduced set.  centre_kind is printed as it stands; the
// "Centre at" line follows when the inversion centre lies off the origin,
// whichever numbering centre_kind uses (database: 1; from operators: 0).  Counts
// are cut to the columns and entries the record holds.  Returns the iostat of
// the first write that failed, io_ok otherwise.
int write_magnetic_space_group(const Magnetic_Space_Group_Type& MGp, std::optional<int> Iunit = std::nullopt,
                               std::optional<bool> Full = std::nullopt);

}  // namespace korv
