// korv_crystallographic_symmetry, symmetry-element symbols.
//
// The geometric element of an operator in the notation of the symmetry-
// operation symbols of International Tables Vol. A (5th ed. 2005, sections
// 11.1-11.2; 6th ed. 2016, section 1.2.2): kind ("2", "3+", "m", "c",
// "-4-"), intrinsic translation of screws and glides, and location ("0,0,z",
// "x,x,x", "x,1/4,z").
//   identity "1"; lattice translation "t (1/2,1/2,0)"; inversion "-1 1/4,1/4,1/4"
//   mirror "m x,y,1/4"; glides "c x,0,z", "n (1/2,0,1/2) x,0,z"
//   rotations "2 0,0,z", "4- 0,1/2,z"; screws "2 (0,0,1/2) 0,0,z"
//   rotoinversions "-3+ x,x,x; 0,0,0"; no crystallographic order: blank
#pragma once

#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Element symbol of the operator (Rot, Tr) into Text (blank-padded or cut to
// its length).  Clears the error state (init_err_symm).
void symmetry_symbol_str(const Mat3i& Rot, const Vec3f& Tr, std::string& Text);

// The same for an operator record.
void symmetry_symbol_op(const Sym_Oper_Type& Op, std::string& Text);

// The same for an operator text, read with read_xsym (determinant check on).
void symmetry_symbol_xyz(std::string_view OpText, std::string& Text);

// Location text of a solution in parametric form (resolv_sist_3x3):
// coordinate k is Point(k) when Param(k) = 0, else Point(k) + Coef(k) u_p
// with u_1..3 written x, y, z ("x,1/4,z", "2x,x,0", "-y+1/2").
void get_string_resolv(const Vec3f& Point, const Vec3f& Coef, const Vec3i& Param, std::string& Text);

// One-line symbol of a generator list Gen(1..NGen): a lattice part ("P",
// "-C", or found from the identity generators) followed by the shortened
// element symbols of the generators ("P 2(0,0,1/2) 2").  At most 24
// generators are read.  Text is blank-padded or cut to its length (callers
// pass 90 characters).
void get_gensymb_from_gener(const Array1<std::string>& Gen, int NGen, std::string& Text);

}  // namespace korv
