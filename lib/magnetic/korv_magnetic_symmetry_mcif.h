// korv_magnetic_symmetry, magnetic CIF reader: a magnetic CIF file (mCIF)
// into a magnetic space group, a cell and a list of magnetic atoms.
//
// The file is scanned line by line.  A line whose first character is "!"
// or "#" is skipped; the first word of a line, in lower case, names a
// single-value item (its value is the rest of the line) or is "loop_".  A
// loop is known by its first tag, the line after "loop_"; its further
// header lines are tested for the texts they must hold (case matters
// there), and its rows are the lines up to the first blank line, one row a
// line.  The tag forms of three generations of the magnetic CIF dictionary
// are accepted: the early "_magnetic_..." names, the
// "_space_group_symop.magn_..." / "_space_group.magn_..." names, and the
// _space_group_symop_magn_operation.id / .xyz (/ .mxmymz) operator loop
// that Write_Magnetic_CIF writes.  A loop of another first tag is no loop:
// its lines are scanned as any others.  A header that lacks a line it
// needs is an error named after its loop (" Error reading the
// _atom_type_symbol in loop", ...).
//
// The group is built from the operator rows (each x,y,z text carries its
// time inversion as a fourth part, x,y,z,+1; in the four-column form, set
// by a centring loop without moment texts, it is the word after the moment
// text, and the centrings are not applied); the centring rows from the
// second on (the first is the null translation) each move every operator
// by their translation, N x R entries in all; the group is completed by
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
// Operators of the group with its centrings: 48 rotations times the 192
// centrings, which bounds the work of completing the group.
inline constexpr int Mcif_Max_Operators = 48 * 192;

// Warnings of the last Read_Magnetic_CIF, one text per line ("\n" between
// them); empty when there is none.  Cleared on entry of the reader.
extern std::string Mcif_Warning;

// Reads file_name (trailing blanks ignored).  group and atoms are reset on
// entry; cell is set only when the file gives a cell (cell_read true), and
// is otherwise left as passed in; angles left out are 90 degrees, lengths
// must be positive and angles between 0 and 180.  Occupancies are stored
// as site fraction x site multiplicity / group multiplicity, their
// deviations as read.  Success: MagSymmetry_Error_Flag false and
// the message blank.  Failure: the flag set, the message says why; the
// records keep what was filled so far.  Warnings (a moment row whose label
// names no atom) are left in Mcif_Warning, one per line.
void Read_Magnetic_CIF(std::string_view file_name, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                       Magnetic_Atom_List_Type& atoms);

}  // namespace korv
