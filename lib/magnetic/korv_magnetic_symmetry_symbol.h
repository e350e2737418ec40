// korv_magnetic_symmetry, Shubnikov group of a symbol: a Hermann-Mauguin
// symbol with primes on the elements combined with time inversion
// ("P n'm'a", "Pn'm'a", "P 21'/c'", "F m'-3'm", "P n m a 1'").
#pragma once

#include <string_view>

#include "korv_magnetic_symmetry_records.h"

namespace korv {

// group = the space group of Symbol without primes and the sign of each of
// its operators.  The primed and unprimed elements of the symbol fix the
// sign of their rotations; the signs of all other operators follow as
// products (time inversion is a homomorphism of the point group onto +-1),
// and centred copies carry the sign of their rotation.  A 1' anywhere makes
// the group grey.  Model is returned to its initial values (arrays kept).
// A symbol that does not build, an element that matches no operator of the
// group, inconsistent primes (P 2'2'2') or signs the elements leave open
// set MagSymmetry_Error_Flag.  Lattice parts with a subscript (P_c, anti-
// translations) are not read and are reported.
void Set_Shubnikov_Group_From_Symbol(std::string_view Symbol, Shubnikov_Group_Type& group,
                                     Magnetic_Symmetry_Type& model);

}  // namespace korv
