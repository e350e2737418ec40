// korv_crystallographic_symmetry, Hall symbol from generators.
//
// get_hallsymb_from_gener writes a Hall symbol for the reduced operator list
// of a group (Hall, Acta Cryst. A37 (1981) 517), looks it up in Spgr_Info
// and, when found, completes the record from the table; otherwise it marks
// the record "Unknown", "Gen. ", "Non-standard Setting".
#pragma once

#include <string>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Reads Num_Ops, SymOp(1..Num_Ops), Centric_Code, Centre_Coord and
// Lattice_Letter of spacegroup.  Spgr_Info must be filled (set_spgr_info).
// hall (optional out) receives the constructed 40-character symbol, cut or
// padded to its length.  Sets the error state only for " Error in generators"
// (more than four generators); does not clear it.  When the symbol as
// written is not tabulated and the record has centring translations
// (Num_Latt, Latt_trans), the generators' translations are tried modulo the
// centring (improper operators of a list centric at the origin as their
// proper partners) before the group is called unknown; the hall text is
// still the symbol as written.
void get_hallsymb_from_gener(Space_Group_Type& spacegroup, std::string* hall = nullptr);

}  // namespace korv
