// korv_geometry, p1: neighbours of every atom of a whole-cell atom set (no
// operators applied: lattice translations and centring vectors only), the
// distinct distances with their species pairs, and the neighbouring matrix.
#pragma once

#include <optional>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

// Per-atom limit of neighbours: 3 * nint(((0.74048 t) t) t), t = dmax / 1.1,
// single precision, halves away from zero.
int P1_Max_Neighbours(float dmax);

// Clears the module error pair; for atoms 1..natoms of the set (allocated by
// Allocate_Cell_Atom_Neighbours beforehand) stores n_neigh, neigh_atom,
// neigh_dist and neigh_trans (lattice translation plus centring vector), and
// the distinct distances n_dist, dist_value, dist_label (species pair in
// characters 1-8).  With lun > 0 it lists the distances around each atom and
// the neighbouring matrix (element (i, k): images of atom k around atom i).
// Errors (module error pair, return at once, n_dist not written):
//   more than P1_Max_Neighbours(dmax) neighbours around one atom:
//     "Too many connected atoms! in sub. P1_dist";
//   a neighbour row or the distinct-distance list of the set is full:
//     "Neighbour arrays of the atom set too small in P1_dist";
//   the set's atom arrays hold fewer than natoms atoms.
void P1_dist(float dmax, const Cell_Type& cell, const Space_Group_Type& spg, Cell_Atom_Neighbours_Type& cell_atoms,
             std::optional<int> lun = std::nullopt);

}  // namespace korv
