// korv_geometry, settings: positions and atoms carried into a new cell or a
// new setting of the space group.
//
// A transformation is a matrix m and an origin shift o (fractional, old
// cell).  Row convention: row i of m is the i-th new basis vector in the old
// basis, x' = (m^T)^-1 (x - o).  Column convention: column i of m is the
// i-th new basis vector, x' = m^-1 (x - o).
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

// Every distinct position that the points of source and their old-lattice
// translations take in the new cell (row convention), labelled name_n.
// failure: 0, 1 for a singular matrix (target unchanged), 2 when the
// target's arrays are full (target holds what fitted, error pair set).
void Get_New_Cell_Positions(const Mat3f& m, const Vec3f& o, const Point_Set_Type& source, Point_Set_Type& target,
                            int& failure);

// Asymmetric-unit atoms of group (the new setting) from atoms given with all
// their equivalent positions in the old cell: each old atom splits into one
// atom per orbit of its images under group (labels base, base+"a", ...);
// mult and occ set for group.  kind "it"/"IT": column convention.  debug
// present: the file "similar_debug.lis" records each transformed position.
// Errors through the module's error pair (not cleared here).
void Set_New_Group_Atoms(const Space_Group_Type& group, const Atom_Positions_List_Type& atoms, const Mat3f& m,
                         const Vec3f& o, Atom_List_Type& result,
                         std::optional<std::string_view> kind = std::nullopt,
                         std::optional<bool> debug = std::nullopt);

}  // namespace korv
