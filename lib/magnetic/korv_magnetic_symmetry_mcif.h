// korv_magnetic_symmetry, magnetic CIF reader: a magnetic CIF file (mCIF)
// into a magnetic space group, a cell and a list of magnetic atoms.
//
// The file is split into CIF 1.1 tokens (Hall, Allen & Brown, Acta Cryst.
// A47 (1991) 655): blank-separated words, '...' and "..." strings (a quote
// closes only before a blank or the line end), ;-text fields, "#" comments
// and CIF 2 lists such as [1/2 0 0] as one value; a line that begins with
// "!" is skipped as well.  Items and loops
// are recognised by their data names, compared in lower case, in any order
// inside a loop.  The tag forms of three generations of the magnetic CIF
// dictionary are accepted: the early "_magnetic_..." names
// (_magnetic_space_group_symop_operation_xyz, _magnetic_cell_length_a, ...),
// the "_space_group_symop.magn_..." / "_space_group.magn_..." names, and the
// DDLm magCIF names (_space_group_symop_magn_operation.xyz,
// _atom_site_moment.crystalaxis_x, ...).  The operator loop written by
// Write_Magnetic_CIF is one of them.
//
// The group is built from the operator rows (each x,y,z text carries its
// time inversion as a fourth part, x,y,z,+1, or the loop has a
// time-reversal column); every centring row, the null one included, is
// applied to every operator, copies equal to an operator already listed
// being dropped; the group is completed by
// Set_Shubnikov_Group_From_Operators.  The BNS and OG numbers and symbols of
// the file are kept as text only.  Moments are stored as read, along the
// crystal axes, in column 1 of skr; a moment-constraint row (label,
// mx,my,mz-form text) replaces every column of skr of the first atom of that
// label by M times the column; the magnetic form-factor label goes to
// scatt_symbol and its record in the <j0> table to table_index(1).
//
// Capacities: 384 rows for the operator, centring, atom-site, moment,
// moment-constraint and atom-type loops; 34 for the irrep and
// propagation-vector loops.  A loop beyond its capacity is an error.
#pragma once

#include <string_view>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_magnetic_symmetry_records.h"

namespace korv {

inline constexpr int Mcif_Max_Rows = 384;        // operators, centrings, atoms, moments, ...
inline constexpr int Mcif_Max_Short_Rows = 34;   // irreps and propagation vectors
inline constexpr int Mcif_Max_Translations = 192;  // distinct centrings, and anti-centrings
// Operators of the group with its centrings: 48 rotations times the 192
// centrings, which bounds the work of completing the group.
inline constexpr int Mcif_Max_Operators = 48 * 192;

// Warnings of the last Read_Magnetic_CIF, one text per line ("\n" between
// them); empty when there is none.  Cleared on entry of the reader.
extern std::string Mcif_Warning;

// Reads file_name (trailing blanks ignored).  group and atoms are reset on
// entry; cell is set only when the file gives a cell (cell_read true), and
// is otherwise left as passed in; angles left out are 90 degrees, lengths
// must be positive and angles between 0 and 180.  Occupancies and their
// deviations are stored as site fraction x site multiplicity / group
// multiplicity.  Success: MagSymmetry_Error_Flag false and
// the message blank.  Failure: the flag set, the message says why; the
// records keep what was filled so far.  Warnings (a moment row whose label
// names no atom) are left in Mcif_Warning, one per line.
void Read_Magnetic_CIF(std::string_view file_name, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                       Magnetic_Atom_List_Type& atoms);

}  // namespace korv
