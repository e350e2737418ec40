// korv_magnetic_symmetry, setting change: a magnetic space group re-expressed
// in another setting given as a transformation text (a-b,a+b,c;1/2,0,0).
#pragma once

#include <optional>
#include <string_view>

#include "korv_magnetic_symmetry_records.h"

namespace korv {

// Transforms Grp_In into Grp_Out.  Setting holds the new basis vectors in
// terms of a, b, c and the origin shift (M, p; P = transpose(M)).  Without
// Inverse_Setting (or false) (Q, q) = (P, p) is applied, with it true
// (P^-1, -P^-1 p).  Operators map as W' = Q^-1 W Q, w' = Q^-1 (w + (W - I) q)
// reduced to [0, 1) (International Tables Vol. A, section 1.5).  The new
// multiplicity is nint(det Q) x the old one.  Grp_In's first operator must
// be the identity.  A basis in which the rotations are not integral (such as
// a-b,a+b,c for hexagonal axes) is refused; 1' of a grey group is no
// anti-translation.  A new cell of more than 192 lattice points (det Q times
// the old centring count) or of |det Q| below 1/192 is refused before any
// search (" => Wrong setting! The determinant of the change of cell is out
// of range ..."); the lattice points of a larger cell are found by the
// search of the crystallographic setting change, linear in det Q.  Errors
// go to MagSymmetry_Error_Flag / Message.
void Magnetic_Setting_Change(std::string_view Setting, const Magnetic_Space_Group_Type& Grp_In,
                             Magnetic_Space_Group_Type& Grp_Out, std::optional<bool> Inverse_Setting = std::nullopt);

}  // namespace korv
