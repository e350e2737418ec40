// korv_crystallographic_symmetry, operators from a Hermann-Mauguin symbol.
//
// get_so_from_hms reads a Hermann-Mauguin symbol (full or short, any cell
// setting, lattice letter first, blanks between the symmetry directions, no
// ":" suffix) and gives the reduced operator list of its group: the identity
// first, one operator per element of the point group, the inversion and its
// products left out for a centrosymmetric group (whose centre is then at the
// origin).  The order of the list is the operator order of every group built
// from a Hermann-Mauguin symbol.
#pragma once

#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Outputs, in order:
//   crystal_system  1..7 (Triclinic .. Cubic)
//   centric_code    1 acentric, 2 centric with -1 at the origin; written on
//                   success only
//   lattice_code    1..7 for P A B C I R F, 0 until the lattice letter is read
//   num_ops         number of reduced operators (1 until the family is known)
//   rot, tr         entries 1..num_ops, translations in [0,1); entries
//                   num_ops+1..24 zero.  Arrays shorter than 24 are an error
//                   (" Arrays too short for the operators of a HM symbol"),
//                   never written past.
//   lattice_symbol  family letter + lattice letter ("mP", "hR"; "hP" for the
//                   hexagonal family), 2 characters
// symbol: first 20 characters read, upper-cased.  Clears the error state on
// entry.  Calls latsym with the lattice letter on success.
void get_so_from_hms(int& crystal_system, int& centric_code, int& lattice_code, int& num_ops, Array1<Mat3i>& rot,
                     Array1<Vec3f>& tr, std::string& lattice_symbol, std::string_view symbol);

// Syntax check of a direction table: 12 characters, character d + 3(p-1)
// being position p (1..4) of direction d (1..3).  Clears the error state and
// sets it with the first failure.  A shorter text is read as padded with
// blanks.  The table is taken as given, not upper-cased: a lower-case letter
// fails as a character that is not allowed.
void check_symbol_hm(std::string_view table);

}  // namespace korv
