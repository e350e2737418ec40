// korv_magnetic_symmetry, Shubnikov group from operators: completes a
// magnetic space group of which only the full operator list is known (group
// type, centrings, anti-translations, inversion centre, reduced set) and
// rewrites the list in canonical order with mx,my,mz symbols.
#pragma once

#include "korv_arrays.h"
#include "korv_magnetic_symmetry_records.h"

namespace korv {

// On entry Grp holds multiplicity and the four operator lists.  centre_kind
// takes the numbering of plain space groups: 0 centric with -1 off the
// origin, 1 acentric, 2 centric with -1 at the origin.  Grey groups (1' in
// the list) are type 2.  Errors go to MagSymmetry_Error_Flag / Message.
void Set_Shubnikov_Group_From_Operators(Magnetic_Space_Group_Type& Grp);

// True when U is a lattice translation (Pos 0) or lattice-equivalent to one
// of columns 1..N of List (Pos = the first such column).
bool Is_Listed_Translation(const Vec3f& U, const Array2<float>& List, int N, int& Pos);

}  // namespace korv
