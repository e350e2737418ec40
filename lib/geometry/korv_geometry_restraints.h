// korv_geometry, restraints file and CIF-style geometry block.
//
// The two optional outputs of Write_Dist_Angle_Restraints: a text file of
// DFIX/AFIX lines (soft distance and angle constraints) to paste into a
// control file, and the cell-setting, operator and _geom_bond/_geom_angle
// loops of a CIF file.  The survey drives the steps below in this order:
//   Open_Restraints_File, Write_CIF_Geometry_Head          (start)
//   Restraints_Distance_Candidate, CIF_Bond_Candidate      (each neighbour)
//   Restraints_Angle_Help                                  (each atom)
//   Restraints_Angle_Candidate, CIF_Angle_Candidate        (each angle)
//   Finish_Restraints_File, Finish_CIF_Geometry            (end)
// Lists that reach their capacity keep their first entries and count the
// rest; the finishing steps report the count through Geometry_Error_Flag.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_records.h"

namespace korv {

inline constexpr int Max_Restraint_Lines = 3500;  // possible-restraint, DFIX and AFIX lists
inline constexpr int Max_CIF_Bonds = 1500;
inline constexpr int Max_CIF_Angles = 6000;
inline constexpr int Restraint_Line_Length = 132;
inline constexpr std::string_view Default_Restraints_File = "KORV_Restraints.tpcr";

// Empties the lists and gives the restraints lists (restraints = true) and the
// CIF lists (cif = true) their capacities; the others are released.
void Init_Restraints_Lists(Restraints_Lists_Type& lists, bool restraints, bool cif);

// Opens unit on file without trailing blanks (Default_Restraints_File when
// absent or blank), replacing an existing file, writes the head and fills
// ITnum.  A failed open sets the error pair (" => Error opening the
// restraints file: " and the name) and returns false; nothing is written.
bool Open_Restraints_File(int unit, std::optional<std::string_view> file, const Space_Group_Type& group,
                          Restraints_Lists_Type& lists);

// One neighbour image of atom label_i: atom label_j by operator k with the
// lattice translation t, at dd with deviation sdd.  Stored as a possible
// restraint and a DFIX line unless a stored line has the same pair of whole
// labels (in either order) and the same printed distance and deviation.
void Restraints_Distance_Candidate(Restraints_Lists_Type& lists, const Space_Group_Type& group,
                                   std::string_view label_i, std::string_view label_j, int k, const Vec3f& t,
                                   float dd, float sdd);

// "=> Help for possible angle restraints around atom " and the label (20).
void Restraints_Angle_Help(int unit, std::string_view label_i, Restraints_Lists_Type& lists);

// The angle p-i-q: ang1 at i, ang2 at q, ang3 at p, with their deviations.
// Writes the help lines of the angles of at least ramin to unit and stores
// their AFIX lines (first n characters up to the first "_" as the key).
void Restraints_Angle_Candidate(int unit, Restraints_Lists_Type& lists, const Space_Group_Type& group,
                                std::string_view label_i, const Angle_Arm_Type& p, const Angle_Arm_Type& q,
                                float ang1, float ang2, float ang3, float sa1, float sa2, float sa3,
                                float ramin);

// Writes the three lists and closes unit, also after a failed write.  Sets the
// error pair when a list was full or a write failed.
void Finish_Restraints_File(int unit, Restraints_Lists_Type& lists);

// Cell setting, space-group symbols and operators, and the geometry title.
void Write_CIF_Geometry_Head(int unit, const Space_Group_Type& group, Restraints_Lists_Type& lists);

// One bond row: whole labels as _atom_site_label has them, dd(sdd), site
// code of operator k and translation t, publication flag "?".
void CIF_Bond_Candidate(Restraints_Lists_Type& lists, std::string_view label_i, std::string_view label_j, int k,
                        const Vec3f& t, float dd, float sdd);

// One angle row p-i-q (whole labels), recorded when ang1 > 45 degrees.
void CIF_Angle_Candidate(Restraints_Lists_Type& lists, std::string_view label_p, std::string_view label_i,
                         std::string_view label_q, int op_p, const Vec3f& t_p, int op_q, const Vec3f& t_q,
                         float ang1, float sa1);

// The _geom_bond and _geom_angle loops; the unit stays open.  Sets the error
// pair when a list was full or a write failed.
void Finish_CIF_Geometry(int unit, Restraints_Lists_Type& lists);

}  // namespace korv
