// korv_crystallographic_symmetry, space-group construction (Set_SpaceGroup).
//
// Set_SpaceGroup builds a complete Space_Group_Type from a Hermann-Mauguin
// symbol, a number, a Hall symbol, the tabulated generators of a group, a list
// of generators or a fixed list of all operators.  The five modes:
//   "HMS"  Hermann-Mauguin symbol ("P 1 21/c 1", "F d -3 m:1")
//   "ITC"  the tabulated generators of a number or standard symbol
//   "HAL"  Hall symbol ("-P 2ybc")
//   "GEN"  generators given as operator texts in Gen(1..NGen)
//   "FIX"  all operators given in Gen(1..NGen), kept in the caller's order
//          (the identity, wherever it stands, moved to the front; an
//          operator repeated modulo whole cells kept once)
// Without Mode the symbol is looked up: a single number selects the first
// setting of that number (built from its Hall symbol), then the table's
// Hermann-Mauguin symbols, then its Hall symbols; an unknown text is taken
// for a Hall symbol (or for generators when Gen is given).
//
// Operators are stored in the order of korv_crystallographic_symmetry_records.h
// (reduced set, inverted set, one block per centring translation); that
// order is part of every file that cites operator numbers.
//
// Success is Symm_Error_Flag false on return.  The group is built whatever
// its multiplicity: SymOp and SymopSymb get Multiplicity entries (a cell of
// 4x4x4 primitive cells given by its translations has 64 centrings); only the
// working lists of the routes hold at most Max_Sym_Ops operators.
// A route that fails leaves the fields filled so far, without operators
// (Multiplicity 0).  A Hermann-Mauguin text that is a lattice letter alone ("P",
// "R") is an error of "HMS" (without a mode it is read as a Hall symbol).
// A group built from generators ("GEN") is named by the Hall-symbol writer
// (get_hallsymb_from_gener) when the Hall symbol it writes is tabulated;
// otherwise it is "Unknown", "Gen. ", "Non-standard Setting", number 0
// (R -3 m in rhombohedral axes among them).  A fixed list ("FIX") is always
// "unknown" (symbols), "Fixed" (Setting_Choice), number 0 and a blank
// Crystal_System.  A caller that wants the setting of such a group calls
// identify_tabulated_setting, which also gives it that setting's special
// positions.
// Sets Current_Hexagonal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Symbol       symbol, number or Hall symbol; blank allowed for "GEN" / "FIX"
//              (for "FIX" the lattice is found from the pure translations of
//              the list whatever Symbol holds)
// Spacegroup   out: the group (reset first)
// Gen, NGen    operator texts: the generators ("GEN", at most Max_Sym_Ops:
//              a whole operator list may be given; Max_Generators of them
//              are left after cleaning)
//              or all operators ("FIX", 1..Max_Sym_Ops, in any order);
//              NGen is cut to the size of Gen; an operator text that does not
//              read is an error
// Mode         "HMS" "ITC" "HAL" "GEN" "FIX", any case, leading blanks allowed;
//              only its first three characters count
// Prefer_Hall  only its presence counts: a symbol found by its
//              Hermann-Mauguin symbol is built from the table's Hall symbol
//
// Wyckoff positions: those of the Wyckoff table row keyed by the group's
// Hermann-Mauguin symbol (its first 12 characters, in upper case), none
// when the table has no such row: "14" and "-P 2ybc" name P 1 21/c 1, which
// has none, while P 21/c has its row.  A Hall symbol the table does not
// hold leaves the symbol blank and the group without special positions.
void Set_SpaceGroup(std::string_view Symbol, Space_Group_Type& Spacegroup,
                    const Array1<std::string>* Gen = nullptr, std::optional<int> NGen = std::nullopt,
                    std::optional<std::string_view> Mode = std::nullopt,
                    std::optional<bool> Prefer_Hall = std::nullopt);

// A space-group symbol as a user writes it: read by Set_SpaceGroup; when
// that fails, a Hermann-Mauguin symbol written without its blanks or with a
// double-glide e ("Pnma", "P21/c", "Ia-3d", "C m c e") is read as the one
// tabulated symbol it matches (find_spgr_by_compact_hm).  When it matches
// none or several, the error message says how to write it.
void Set_SpaceGroup_As_Written(std::string_view Symbol, Space_Group_Type& Spacegroup);

}  // namespace korv
