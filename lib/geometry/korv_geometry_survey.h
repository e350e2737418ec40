// korv_geometry, distance and angle search with standard deviations.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

// Geometry survey of the asymmetric unit atoms: every image of every atom
// within dmax of each atom (distances with deviations from the coordinate
// and cell sigmas), stored in Coordination_Table, and the three angles of
// each pair of neighbours within dmax_angles (0.001 or less: no angles).
// Outputs, each when its argument is given: the listing (listing_unit > 0),
// the restraints file opened and closed on restraints_unit (restraints_file,
// default "KORV_Restraints.tpcr"; distances up to rdmax, default dmax; angles
// of at least ramin, default 45), and the CIF geometry block on the caller's
// open cif_unit.  Clears the error pair on entry; more neighbours than the
// table's row capacity stop the search with " => Too many distances around
// atom: " and the short name (the restraints file is still completed and
// closed).
void Write_Dist_Angle_Restraints(float dmax, float dmax_angles, const Cell_Type& cell, const Space_Group_Type& group,
                                 const Atom_List_Type& atoms, std::optional<int> listing_unit = std::nullopt,
                                 std::optional<int> restraints_unit = std::nullopt,
                                 std::optional<int> cif_unit = std::nullopt,
                                 std::optional<std::string_view> restraints_file = std::nullopt,
                                 std::optional<float> rdmax = std::nullopt,
                                 std::optional<float> ramin = std::nullopt);

}  // namespace korv
