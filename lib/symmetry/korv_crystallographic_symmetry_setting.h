// korv_crystallographic_symmetry, changes of setting: conventional axis
// settings of a tabulated group, the text of a change of cell and origin,
// non-conventional settings with real rotations, and the similarity
// transformation rebuilt through generators.
//
// A change of cell and origin is given by a real 3x3 matrix Mat, an origin
// shift Origin and an optional two-character kind Matkind:
//   Matkind "IT" or "it"  the columns of Mat are the new basis vectors
//   otherwise             the rows of Mat are the new basis vectors
// P is the matrix whose columns are the new basis vectors (P = Mat or its
// transpose), Q = P^-1, and Origin is the new origin in old fractional
// coordinates, so x' = Q (x - Origin).  An operator (W, w) becomes
//   W' = Q W P,   w' = Q (w + W Origin - Origin), reduced to [0, 1)
// (International Tables Vol. A, Sect. 5.1.3).
//
// Centring of the new cell: the old centring translations, the old unit
// translations and the integer points of the new cell, each in new
// coordinates and reduced to [0, 1), closed under addition.  The integer
// search runs over 0..N-1 with N = nint(|det P|) whenever N > 1, so a change
// of hand or a determinant rounded below its integer (2.9999) is searched as
// well; each index runs to the period of its column of Q at most, and a
// search whose points repeat too often goes by the cosets of the group the
// columns generate, so the work is linear in N.  The list holds at most
// Max_Latt_Vectors - 1 vectors; a larger cell is an error.  A change whose
// new cell would hold more than Max_Latt_Vectors lattice points of the group
// (|det P| times its Num_Latt) is refused by Setting_Change_NonConv and
// similar_transf_sg before any search (" <routine>: determinant ... out of
// range ..."), and so by Setting_Change_NonConv one whose |det P| is below
// 1/Max_Latt_Vectors.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// True when a change of cell of determinant det, applied to a group of
// num_latt lattice points per cell, gives between 1/Max_Latt_Vectors and
// Max_Latt_Vectors lattice points per new cell.
bool cell_change_determinant_in_range(float det, int num_latt);

// Appends to list (columns 1..n used, n updated) the integer points of the
// new cell, Q x reduced to [0, 1) for x integral, that it does not hold yet:
// nint(|det|) - 1 points at most, found by the search described above
// (linear in |det|).  Q is the change of coordinates old -> new.  False when
// the list has no room left.
bool add_new_cell_lattice_points(const Mat3f& Q, float det, Array2<float>& list, int& n);

// Re-expresses the tabulated group SpaceG (Spg_Number 1..230) in another
// conventional axis setting.  Conventions: "IT" (the tabulated setting),
// "ML", "KO", "BC", "ZA" (any case), whose changes from IT are the texts of
// System_Equiv; a code outside them stands for the identity change, except
// that IT to such a code fails.  The whole record is brought to the new
// setting: operators and their texts, centring translations with the lattice
// letter, symbol and Bravais text, inversion centre with its text, Wyckoff
// position texts and the bounding box of the asymmetric unit; Setting_Type
// becomes "Changed from XX to YY".  Translations are carried exactly in
// 1/24 of the cell edges.  On any failure (" Blank Option",
// " Space Group Not Defined...", "Inversion Matrix Failed") SpaceG is left
// untouched.
//   Transf   the table text of the non-IT convention (the target's for a
//            change between two non-IT conventions), blank otherwise
//   Transf2  the text of the inverse change (target back to source), blank
//            when nothing was changed
// Both keep the length the caller gave them (35 characters when empty).
void setting_change_conv(std::string_view Conv_From, std::string_view Conv_To, Space_Group_Type& SpaceG,
                         std::string& Transf, std::string& Transf2);

// Readable text of a change of cell and origin:
// "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,0)".  Setstring keeps the caller's
// length (cut there); an empty Setstring receives the whole text.
void get_setting_info(const Mat3f& Mat, const Vec3f& Origin, std::string& Setstring,
                      std::optional<std::string_view> Matkind = std::nullopt);

// The group SpG in the cell and origin (Mat, Origin, Matkind), with real
// rotations, into Spgn (reset first).  Setting_Type is the setting text with
// " det: " and the determinant (F6.2).  A singular matrix gives
// "Inversion Matrix Failed on: Setting_Change_NonConv" with Spgn reset.
// Sets the module's current lattice to that of the new cell.
void Setting_Change_NonConv(const Mat3f& Mat, const Vec3f& Origin, const Space_Group_Type& SpG,
                            NS_Space_Group_Type& Spgn, std::optional<std::string_view> Matkind = std::nullopt);

// The group SpaceG in the cell and origin (Mat, Origin, Matkind), built by
// Set_SpaceGroup from the centring generators of the conventional letter of
// the new cell (or of the letter Lat, when given) and the transformed
// operators that are integral rotations with elements -1, 0, 1, whose
// translations and axes fit the crystal system; the others are left out.
// Centring vectors that no conventional letter covers are not carried.
// Recognised through its Hall symbol.  SpaceGn is reset first.  A singular
// matrix gives "Inversion Matrix Failed on: similar_SG" with SpaceGn reset.
void similar_transf_sg(const Mat3f& Mat, const Vec3f& Origin, const Space_Group_Type& SpaceG,
                       Space_Group_Type& SpaceGn, std::optional<std::string_view> Matkind = std::nullopt,
                       std::optional<std::string_view> Lat = std::nullopt);

}  // namespace korv
