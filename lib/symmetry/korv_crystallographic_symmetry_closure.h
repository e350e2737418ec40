// korv_crystallographic_symmetry, closure of generators on the operator table.
//
// close_operator_table is the closure step of get_so_from_gener: the kept
// generators (no identity, no pure translation, no -1) are closed, in exact
// integers, into the reduced operator table of their group, one entry per
// rotation modulo the centring translations of the lattice.  Translations
// are counted in units of 1/base of a cell edge: base 12 for every setting
// of the tables, else the least common multiple of 12 and the denominators
// of the translations given (translation_base).
// Used by the generator route; public so that it can be tested on its own.
//
// The helpers below are shared with the Hall-symbol reader, which works in
// twelfths (their default base).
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
// " Dimension of Table exceeded (II): " and the count in the products),
// when n exceeds Max_Generators (23), or when a translation is no fraction
// that translation_base takes.  table.Base is the unit of the translations
// of the table.
bool close_operator_table(int n, const Array1<Mat3i>& rot, const Array1<Vec3f>& tr, int lattice_code,
                          int num_centring, const Array2<float>& centring, Operator_Table_Type& table);

namespace sym12 {

// x reduced into 0..11 (equal to (x + 48) mod 12 for every x above -48).
inline int mod12(int x) { return ((x % 12) + 12) % 12; }
// x reduced into 0..base-1.
inline int mod_base(int x, int base) { return base == 12 ? mod12(x) : ((x % base) + base) % base; }

// nint(12 t), halves away from zero.
int twelfths(float t);
// nint(base t), halves away from zero.
int in_units(float t, int base);

// Largest denominator of a translation, and largest unit, that the closure
// takes.  The unit bounds the integers of a product well inside int.
inline constexpr int Max_Translation_Denominator = 1000;
inline constexpr int Max_Translation_Base = 1 << 17;

// Denominator of t read as a fraction: 12 when t is within 1e-4 of a
// twelfth (every tabulated translation), else the smallest d up to
// Max_Translation_Denominator with t within 2e-6 of some k/d (the rounding
// of a float computed from exact fractions); 0 when there is none.
int translation_denominator(float t);
// Least common multiple of base and the denominator of t; 0 when t has no
// denominator or the multiple exceeds Max_Translation_Base.
int widen_base(int base, float t);

Op12_Type identity();
// (r, t) with the translation as nint(base t) reduced into 0..base-1.
Op12_Type from_operator(const Mat3i& r, const Vec3f& t, int base = 12);
// a.b (b applied first), every component of column 4 reduced modulo base.
Op12_Type product(const Op12_Type& a, const Op12_Type& b, int base = 12);
Mat3i rotation(const Op12_Type& a);
Vec3i translation(const Op12_Type& a);
void set_translation(Op12_Type& a, const Vec3i& t);
bool same_rotation(const Op12_Type& a, const Op12_Type& b);

// Largest component of a centring vector (in units).
int centring_maximum(const Vec3i& v);
// a and b differ by zero or by one of the centring vectors (modulo base).
bool z_equivalent(const Centring12_Type& z, const Vec3i& a, const Vec3i& b, int base = 12);
// Smallest (lexicographic) member of the coset t + {0, centring vectors}.
Vec3i smallest_in_coset(const Centring12_Type& z, const Vec3i& t, int base = 12);

// Centring reduction of a translation t (twelfths, 0..11) for lattice codes
// 1..7, the rules of Hall (1981) for P A B C I R F (R less the vector
// (8,4,4) or (4,8,8)); returns true when a rule applied (t then changed).
// Written here in twelfths; with another base (a multiple of 12) a half is
// base/2 and a third base/3.
// For code 8: for each vector k whose largest component M_k all components of
// t reach, the components are taken modulo M_k, kept when that is a lattice
// equivalent of t, else t becomes the smallest member of its coset.
bool reduce_centring(int lattice_code, Vec3i& t, const Centring12_Type* z = nullptr, int base = 12);
// Equivalence pattern of the lattice for a sum or difference v (twelfths,
// 0..11): P never; A (y,z) in {(0,0),(6,6)}; ...; Z v zero or a centring vector.
bool centring_pattern(int lattice_code, const Vec3i& v, const Centring12_Type* z = nullptr, int base = 12);

}  // namespace sym12

}  // namespace korv
