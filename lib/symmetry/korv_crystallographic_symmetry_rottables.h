// korv_crystallographic_symmetry, compiled-in rotation tables and operator
// lookup.
//
// Cubic_Rot_Table(1..48): the point operations of m-3m; 1-24 the proper
// rotations, 24+k the negative of k.  Hexa_Rot_Table(1..24): those of 6/mmm
// in hexagonal axes; 1-12 proper, 12+k the negative of k.  Row i of Rot holds
// the coefficients of x, y, z in the i-th component of Op_Text.
//
// Search positions of searchop: 1-24 are cubic entries 1-24, 25-36 hexagonal
// entries 1-12; -j is the negative of position j.  A signed position s names
// cubic entry |s| (+24 when s < 0), or hexagonal entry |s|-24 (+12 when s < 0).
#pragma once

#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

extern const Vec<Rot_Table_Entry, 48> Cubic_Rot_Table;
extern const Vec<Rot_Table_Entry, 24> Hexa_Rot_Table;

// Seitz labels indexed by the Kovalev number: 8 and 5 characters, left-justified.
extern const Vec<std::string_view, 48> Cubic_Seitz_Labels;
extern const Vec<std::string_view, 24> Hexa_Seitz_Labels;

// Fractions used to write translation components, in search order, with
// their 3-character texts (" 0 ", "1/2", ..., "4  ").
extern const Vec<float, 16> Fraction_Values;
extern const Vec<std::string_view, 16> Fraction_Texts;

// The lattice letters in the order of the lattice codes 1-8.
inline constexpr std::string_view Lattice_Letters = "PABCIRFZ";

// Signed position of R among search positions i1..i2 (1 <= i1 <= i2 <= 36):
// j when R is the matrix at j, -j when it is its negative (the proper pass
// over the whole range first), 0 when absent.  Clears the error state and
// sets it when R is not found.
void searchop(const Mat3i& R, int i1, int i2, int& isl);

// The table entry a signed search position denotes: cubic entry (hexagonal =
// false) or hexagonal entry (true), as in the header comment.  Positions
// outside the side give a null pointer.
const Rot_Table_Entry* rot_table_entry(int isl, bool hexagonal);

}  // namespace korv
