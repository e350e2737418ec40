// korv_magnetic_symmetry, database groups: the record initialiser and the
// complete magnetic space group of one entry of the magnetic database.
#pragma once

#include <optional>
#include <string_view>

#include "korv_magnetic_symmetry_records.h"

namespace korv {

// Clears the module error pair (MagSymmetry_Error_Flag and Message).
void init_err_magsymmetry();

// Resets the numbers, symbols and setting texts of Grp in place (the fields
// of the Init column: multiplicity, counts, texts, flags); lists untouched.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& Grp);

// Builds Grp from entry Symb of the database: its sequential number 1..1651
// (the first value of the text read as an integer) or its BNS or OG symbol as
// in the database.  Setting blank or "a,b,c;0,0,0" is the database setting.
// Parent: up to three words, parent symbol, number and transformation.
// The database is loaded when no load is kept; with Keep_Database given,
// whatever its value, it stays loaded after the call, and without it it is
// freed (after a failure too).  A failed load, an unknown entry or a database
// entry that contradicts its own counts sets MagSymmetry_Error_Flag.
//
// Types 1, 3 and 4 take their operators from the general position (site 1) in
// its order, the centring copies after them.  Grey groups (type 2) take them
// from the operator list, the m operators of the family group followed by the
// same m combined with time inversion, so that 1' is operator m + 1 and each
// moment matrix is s det(R) R with phase s (the general position of a grey
// group carries null moment matrices, which give no phase).
void Set_Magnetic_Space_Group(std::string_view Symb, std::string_view Setting, Magnetic_Space_Group_Type& Grp,
                              std::optional<std::string_view> Parent = std::nullopt,
                              std::optional<bool> Mcif = std::nullopt, std::optional<bool> Keep_Database = std::nullopt,
                              std::optional<bool> Inverse_Setting = std::nullopt);

}  // namespace korv
