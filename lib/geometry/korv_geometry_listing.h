// korv_geometry, listing: distances (and bond angles) around every atom of an
// asymmetric-unit atom list, on a caller's text unit.
//
// Both routines search the images of the group's reduced operators
// (1..Num_Ops, or 1..2 Num_Ops in a centric group, centre at the origin or
// not: the reduced set and the same combined with the inversion centre, as
// the symmetry module stores them) combined with every centring vector; the operator number and translation printed refer to that
// construction.  Rows are ordered by neighbour atom, operator, t1, t2, t3 and
// centring vector.  Every image within dmax is found: the translation range is
// taken per image from the fractional reach dmax * |a*_j|.  The operator block
// (centric groups) lists every inverted operator: no line is dropped.
#pragma once

#include <optional>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

// Clears the module error pair, reallocates Coordination_Table (natoms,
// Multiplicity, dmax) and fills rows 1..natoms (coord_number,
// neighbour_index, distance, translation = lattice translation plus centring
// vector; sym_operator and distance_sigma stay 0).  With lun > 0 it writes
// the distance listing and, when dangl > 0.001, the angles between pairs of
// neighbours both within dangl.  More images around one atom than the table's
// row capacity sets the error pair (" => Too many distances around atom: "
// and the 5-character label), that atom's coord_number stays 0 and the
// routine returns at once.
void Write_Distances_Angles(float dmax, float dangl, const Cell_Type& cell, const Space_Group_Type& spg,
                            const Atom_List_Type& atoms, std::optional<int> lun = std::nullopt);

// Distance listing only, on lun; touches neither the table nor the error pair.
void Write_Distances(int lun, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                     const Atom_List_Type& atoms);

}  // namespace korv
