// korv_crystallographic_symmetry, closure of generators on the operator table.
//
// close_operator_table is the closure step of get_so_from_gener: the kept
// generators (no identity, no pure translation, no -1) are closed, in exact
// integer twelfths, into the reduced operator table of their group, one
// entry per rotation modulo the centring translations of the lattice.
// Used by the generator route; public so that it can be tested on its own.
//
// The twelfths helpers below are shared with the Hall-symbol reader.
#pragma once

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Closes generators 1..n of (rot, tr) for the lattice code 1..8
// (P A B C I R F Z).  For code 8 the centring vectors are columns
// 1..num_centring of centring (fractions, 3 rows); translations are reduced
// modulo that set and two entries of one rotation are equivalent when their
// translations differ by a centring vector.  Order of the table: identity,
// generators, new powers of each generator, new products by sweeps; a power
// or product equivalent to an entry modulo the centring is not added.
// Returns false with the module error state set when the table would exceed
// 24 entries (" Dimension of Table exceeded (I)" in the powers,
// " Dimension of Table exceeded (II): " and the count in the products) or
// when n exceeds Max_Generators (23).
bool close_operator_table(int n, const Array1<Mat3i>& rot, const Array1<Vec3f>& tr, int lattice_code,
                          int num_centring, const Array2<float>& centring, Operator_Table_Type& table);

namespace sym12 {

// x reduced into 0..11 (equal to (x + 48) mod 12 for every x above -48).
inline int mod12(int x) { return ((x % 12) + 12) % 12; }

// nint(12 t), halves away from zero.
int twelfths(float t);

Op12_Type identity();
// (r, t) with the translation as nint(12 t) reduced into 0..11.
Op12_Type from_operator(const Mat3i& r, const Vec3f& t);
// a.b (b applied first), every component of column 4 reduced modulo 12.
Op12_Type product(const Op12_Type& a, const Op12_Type& b);
Mat3i rotation(const Op12_Type& a);
Vec3i translation(const Op12_Type& a);
void set_translation(Op12_Type& a, const Vec3i& t);
bool same_rotation(const Op12_Type& a, const Op12_Type& b);

// Largest component of a centring vector (twelfths).
int centring_maximum(const Vec3i& v);
// a and b differ by zero or by one of the centring vectors (modulo 12).
bool z_equivalent(const Centring12_Type& z, const Vec3i& a, const Vec3i& b);
// Smallest (lexicographic) member of the coset t + {0, centring vectors}.
Vec3i smallest_in_coset(const Centring12_Type& z, const Vec3i& t);

// Centring reduction of a translation t (twelfths, 0..11) for lattice codes
// 1..7, the rules of Hall (1981) for P A B C I R F (R less the vector
// (8,4,4) or (4,8,8)); returns true when a rule applied (t then changed).
// For code 8: for each vector k whose largest component M_k all components of
// t reach, the components are taken modulo M_k, kept when that is a lattice
// equivalent of t, else t becomes the smallest member of its coset.
bool reduce_centring(int lattice_code, Vec3i& t, const Centring12_Type* z = nullptr);
// Equivalence pattern of the lattice for a sum or difference v (twelfths,
// 0..11): P never; A (y,z) in {(0,0),(6,6)}; ...; Z v zero or a centring vector.
bool centring_pattern(int lattice_code, const Vec3i& v, const Centring12_Type* z = nullptr);

}  // namespace sym12

}  // namespace korv
