// korv_geometry, records and module state: the error pair, the point set,
// the coordination table record and the module's one coordination table, the
// operator table and the working lists of the restraints file.  The state is
// process-global and unguarded: call the module from one thread.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_text.h"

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

// ITnum(k): signed position of the rotation of operator k in the table of
// model rotations (searchop: 25..36 in hexagonal groups, 1..24 otherwise;
// negative when only the negated rotation matches, 0 when neither does).
// Filled by Open_Restraints_File for operators 1..Multiplicity (at most 192);
// kept until the next opening.
inline constexpr int Max_ITnum = 192;
extern Array1<int> ITnum;

// Working lists of one survey call.  The possible-restraint and DFIX lists
// share n_dfix; each possible-restraint line keeps the two whole labels it was
// made from, so that the repetition test compares whole labels.
struct Restraints_Lists_Type {
  int n_dfix = 0;
  Array1<std::string> possible;   // (Max_Restraint_Lines), 132 characters
  Array1<std::string> label_1;    // whole label of the central atom of each line
  Array1<std::string> label_2;    // whole label of the neighbour
  Array1<std::string> dfix;       // (Max_Restraint_Lines)
  int n_afix = 0;
  Array1<std::string> afix;       // (Max_Restraint_Lines)
  int dfix_lost = 0;              // distinct distances that found no room
  int afix_lost = 0;              // AFIX lines that found no room
  int n_cif_bonds = 0;
  Array1<std::string> cif_bonds;  // (Max_CIF_Bonds)
  int n_cif_angles = 0;
  Array1<std::string> cif_angles; // (Max_CIF_Angles)
  int cif_bonds_lost = 0;
  int cif_angles_lost = 0;
  int restraints_iostat = 0;      // first failing write on the restraints unit
  int cif_iostat = 0;             // first failing write on the CIF unit
};

// One neighbour of an angle: its 6-character short name, operator and lattice
// translation.
struct Angle_Arm_Type {
  std::string nam = blank_text(6);
  int op = 1;
  Vec3f t{};
};

}  // namespace korv
