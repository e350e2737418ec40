// korv_crystallographic_symmetry, Seitz, Kovalev and magnetic operator
// symbols.
//
// The texts come from the rotation tables (korv_crystallographic_symmetry_
// rottables.h).  Current_Hexagonal selects the cubic (false) or hexagonal
// (true) side in get_symel, get_symkov, get_seitz, get_seitz_symbol and
// write_sym; decodmatmag searches both.  Out texts are blank-filled to the
// caller's length, except get_seitz, which writes only the symbol's
// characters (into a text of at least 27 characters).
#pragma once

#include <optional>
#include <string>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Element symbol with location (14 characters): "  2 ( 0, 0, z)".
void get_symel(const Mat3i& R, std::string& Symel);

// Element text, " -> " and the Kovalev label (21 characters).
void get_symkov(const Mat3i& R, std::string& Symkov);

// Action on a magnetic moment (19 characters): "(-Mx,-My, Mz)".
void decodmatmag(const Mat3i& R, std::string& Text);

// Seitz symbol {R|t} of table entry N: "{-x,-y, z| 1/2  0  1/4}".
void get_seitz(int N, const Vec3f& T, std::string& Symb);

// Packed Seitz label of database operator N (its Kovalev number) with the
// translation and, for Inv = -1, a prime: "(2z|0,0,1/2)'".
void get_seitz_symbol(int N, int Inv, const Vec3f& T, std::string& Symb);

// Symbol of a magnetic operator from its rotation Mat, moment matrix Mom and
// translation T: "(-x,-y,z+1/2;-u,-v,w)", or with Mag given
// "-x,-y,z+1/2 -mx,-my,mz +1".  Inv receives +1 or -1.
void get_shubnikov_operator_symbol(const Mat3i& Mat, const Mat3i& Mom, const Vec3f& T, std::string& Symb,
                                   std::optional<bool> Mag = std::nullopt, int* Inv = nullptr);

// The two fields of that plain symbol, "-x,-y,z+1/2" into Xyz and, when
// given, "-u,-v,w" into Uvw (each keeping its length), without the symbol.
void shubnikov_operator_fields(const Mat3i& Mat, const Mat3i& Mom, const Vec3f& T, std::string& Xyz,
                               std::string* Uvw = nullptr);

// One listing line for operator N on unit Lun (and a magnetic line when Mag).
void write_sym(int Lun, int N, const Mat3i& R, const Vec3f& T, float Phas, bool Mag);

}  // namespace korv
