// korv_geometry, coordination: allocation of the module's coordination table
// (Coordination_Table, korv_geometry.h) and the neighbour search that fills
// it or brings it up to date after one atom has moved.
//
// Rows are ordered by neighbour atom, then operator (the group's full list,
// 1..Multiplicity), then lattice translation t1, t2, t3 (lexicographic); they
// are not sorted by distance.  Every image within dmax is found, wherever the
// operator puts it: the translation range is taken per image from the
// fractional reach dmax * |a*_j| around the central atom.
//
// Capacity: no row is written beyond the table's max_coor (nor beyond the
// max_coor argument).  An atom with more neighbours sets the module error
// pair with " => Too many distances around atom: " and its label; that row is
// left empty (coord_number 0) and the routine returns at once.  The two search
// routines clear the error pair on entry.
#pragma once

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

// Row capacity of the table: g = trunc((dmax/0.4)^3) (single precision),
// the capacity is the larger of natoms * multiplicity and g.
int Coordination_Capacity(int natoms, int multiplicity, float dmax);

// Releases the table, stores natoms, allocates the six arrays with the row
// capacity above (an extent below 1 gives an empty dimension), zeroes them
// and returns the capacity in max_coor (also stored in the table).  Callers
// pass the group's Multiplicity and the dmax they will search with.  A
// failed allocation leaves the table released (natoms = max_coor = 0,
// max_coor out 0) and sets the module error pair.
void Allocate_Coordination_Table(int natoms, int multiplicity, float dmax, int& max_coor);

// Releases the six arrays; natoms = max_coor = 0.
void Deallocate_Coordination_Table();

// Fills rows 1..atoms.natoms of Coordination_Table: coord_number,
// neighbour_index, sym_operator (1..Multiplicity), distance and translation
// (whole numbers); distance_sigma is not written.  max_coor is the value
// Allocate_Coordination_Table returned.  A table allocated for fewer atoms
// than the list holds is an error (nothing written).
void Set_Neighbour_Table(int max_coor, float dmax, const Cell_Type& cell, const Space_Group_Type& spg,
                         const Atom_List_Type& atoms);

// Recomputes, after atom `atom` (1..natoms) has moved, its row and, in the
// row of every atom that was (old row) or now is (new row) its neighbour,
// the entries of the moved atom, translations included: the table becomes
// what a fresh Set_Neighbour_Table fill gives.  (Under the full group the
// neighbour relation is symmetric, so no other row can change.)  The table must hold a complete fill for the same atom list,
// dmax, cell and group.
void Update_Neighbours_Of_Atom(int atom, int max_coor, float dmax, const Cell_Type& cell,
                               const Space_Group_Type& spg, const Atom_List_Type& atoms);
// Both searches report a row beyond the capacity (the row is left empty), a
// table too small for the list and an atom number out of range through the
// geometry error state.  They do not clear it on entry: a caller that tests
// it after the call runs Init_Err_Geometry before.

}  // namespace korv
