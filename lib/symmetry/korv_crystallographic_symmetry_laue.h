// korv_crystallographic_symmetry, Laue class, point group and crystal system.
//
// Laue classes 1-16 (15, 16 the alternative forms "m3", "m3m" of 13, 14),
// point groups 1-41 (40, 41 the forms "m3", "m3m" of 36, 39), crystal systems
// 1-7 (Triclinic .. Cubic) with the family letters a m o t h h c.
// Rotation-order code of an integer rotation from trace and determinant:
// 1 2 3 4 6 proper, -1 -2 -3 -4 -6 improper, 0 none.
#pragma once

#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Tables, 5-character entries (blank-padded), numbered from 1.
extern const Vec<std::string_view, 16> Laue_Class_Symbols;
extern const Vec<std::string_view, 41> Point_Group_Symbols;
// Names of the crystal systems 1..7 (12-character fields, blanks not stored).
extern const Vec<std::string_view, 7> Crystal_System_Names;
// Family letters of the crystal systems 1..7: "amothhc".
inline constexpr std::string_view Crystal_Family_Letters = "amothhc";

// Number of a Laue class (1..16) / point group (1..41), 0 when not found.
// The symbol is left-adjusted and its first five characters compared
// exactly; "m3" and "m3m" give 13 and 14 (36 and 39).  No error state.
int get_laue_num(std::string_view Symbol);
int get_pointgroup_num(std::string_view Symbol);

// Entry N of the table into Symbol (blank-padded or cut to its length).
// Clears the error state; N outside the table sets " Laue Number Incorrect"
// (" Point Group Number Incorrect") and leaves Symbol unchanged.
void get_laue_str(int N, std::string& Symbol);
void get_pointgroup_str(int N, std::string& Symbol);

// Laue class and point group of SpG from SymOp(1..Num_Ops), Centric_Code and
// Hexagonal.  Clears the error state (init_err_symm); errors
// " No symmetry operators are given", " Rotation Not Determined".  The
// trigonal Laue class is written "-3m" (not a table entry).
void get_laue_pg(const Space_Group_Type& SpG, std::string& Laue, std::string& Pg);

// Hexagonal family: some rotation 2..n has a first or second column whose
// absolute values sum above 1.  False for n < 2.  n is cut to the list.
bool is_hexa(int n, const Array1<Mat3i>& Rot);
// The same for the rotations of operators 1..n.
bool is_hexa(int n, const Array1<Sym_Oper_Type>& Ops);

// Crystal system 1..7 and family letter of rotations 1..n (n cut to the
// list).  A rotation of code 0 sets " Axes rotation wrong" and leaves the
// outputs unchanged.  Does not clear the error state.
void get_crystal_system_r_op(int n, const Array1<Mat3i>& Rot, int& System, std::string& Letter);

// The same from operator texts 1..n ("-y,x-y,z"), read with read_xsym.
void get_crystal_system_r_st(int n, const Array1<std::string>& Ops, int& System, std::string& Letter);

}  // namespace korv
