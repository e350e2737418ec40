// korv_geometry, orbits: classes of symmetry-equivalent points of a point set.
#pragma once

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

// tag(j) of every point = number of its class of positions related by an
// operator of spg and a lattice translation of spg's lattice; classes are
// numbered from 1 in order of their first point.  All tags start at 0.
void Set_Orbit_Labels(const Space_Group_Type& spg, Point_Set_Type& points);

}  // namespace korv
