// korv_geometry: interatomic distances, angles and torsions with standard
// deviations, the coordination table and its neighbour searches, distance and
// angle listings, the restraints file and CIF geometry block, rotation
// matrices and orientation angles, and positions carried into a new cell.
//
// Module state: the error pair and the coordination table below, process-
// global and unguarded: call the module from one thread.
#pragma once

#include <string>

#include "korv_arrays.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).  Each
// routine states whether it clears the pair on entry; the others only set it.
extern bool Geometry_Error_Flag;
extern std::string Geometry_Error_Message;
void Init_Err_Geometry();

// Sets the module's error pair.
void set_geometry_error(const std::string& text);

// A caller-owned set of labelled points: name(1..n) of 12 characters, tag(1..n)
// (symmetry-class numbers, see Set_Orbit_Labels), x(1..3, 1..n) fractional.
struct Point_Set_Type {
  int npoints = 0;
  Array1<std::string> name;
  Array1<int> tag;
  Array2<float> x;
};

// Neighbours of every atom of an asymmetric-unit atom list within a distance
// limit.  Entry n of atom i: the image of atom neighbour_index(n, i) by
// operator sym_operator(n, i) shifted by translation(1..3, n, i), at
// distance(n, i) (angstrom) with deviation distance_sigma(n, i).  Entries
// 1..coord_number(i) of a row are valid.
struct Coordination_Table_Type {
  int natoms = 0;
  int max_coor = 0;
  Array1<int> coord_number;        // (natoms)
  Array2<int> neighbour_index;     // (max_coor, natoms)
  Array2<int> sym_operator;        // (max_coor, natoms), 0 where not recorded
  Array2<float> distance;          // (max_coor, natoms)
  Array2<float> distance_sigma;    // (max_coor, natoms)
  Array3<float> translation;       // (3, max_coor, natoms)
};

// The module's one coordination table, filled by Set_Neighbour_Table,
// Update_Neighbours_Of_Atom, Write_Distances_Angles and
// Write_Dist_Angle_Restraints and read by the bond-valence routines.
extern Coordination_Table_Type Coordination_Table;

}  // namespace korv

// Topic headers of the module.
#include "korv_geometry_distances.h"
#include "korv_geometry_rotations.h"
#include "korv_geometry_orbits.h"
#include "korv_geometry_settings.h"
#include "korv_geometry_coordination.h"
#include "korv_geometry_listing.h"
#include "korv_geometry_p1.h"
#include "korv_geometry_restraints.h"
#include "korv_geometry_survey.h"
