// korv_crystallographic_symmetry, operator algebra: products, inverses,
// application to positions, lattice translations.
//
// Products Op1.Op2 apply Op2 first: Rotation = R1 R2, Translation = R1 t2 + t1.
// Operators are equal when the rotations agree exactly and every translation
// component differs by at most 0.0002 (no reduction modulo 1).
//
// Lattice letters ("A" "B" "C" "I" "R" "F", either case, trailing blanks
// ignored) select fixed centring vectors; "Z" (capital only) selects the
// module's current centring list, i.e. the lattice of the LAST latsym call.
// Code that works on a given group must not rely on that: use the explicit
// forms, which take the group's own centring vectors:
//
//   lattice_trans(v, SpG)                    // SpG.Latt_trans(:, 2..Num_Latt)
//   lattice_trans(v, Latt_trans, Num_Latt)   // any 3 x n list, column 1 null
//   equiv_symop(Op1, Op2, SpG)               // likewise
//
// applyso, equal_symop, equiv_symop and lattice_trans allocate nothing.
#pragma once

#include <cmath>

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Rotation.v + Translation (nothing reduced to the cell).
Vec3f applyso(const Sym_Oper_Type& Op, const Vec3f& v);

// Same rotation and translations within 0.0002 component by component.
bool equal_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2);

// Same rotation, translations differing by a lattice translation of Latt.
bool equiv_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, std::string_view Latt);
// The same against explicit centring vectors (columns 2..Num_Latt tested).
bool equiv_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, const Array2<float>& Latt_trans, int Num_Latt);
bool equiv_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, const Space_Group_Type& SpG);

// True when no entry List(1..n) equals Op (n is cut to the size of List).
bool is_new_op(const Sym_Oper_Type& Op, int n, const Array1<Sym_Oper_Type>& List);

// v is integral, or differs from a centring vector of Latt by an integral vector.
bool lattice_trans(const Vec3f& v, std::string_view Latt);
// Explicit centring list: columns 2..Num_Latt of Latt_trans (3 rows at least);
// Num_Latt is cut to the columns present.  Column 1 (the null one) is not tested.
bool lattice_trans(const Vec3f& v, const Array2<float>& Latt_trans, int Num_Latt);
// The group's own centring translations SpG.Latt_trans(:, 2..SpG.Num_Latt).
bool lattice_trans(const Vec3f& v, const Space_Group_Type& SpG);

// Op1.Op2, translation not reduced.
Sym_Oper_Type product_symop(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2);

// Op1.Op2, translation reduced to [0,1) unless ModLat is given and false.
Sym_Oper_Type sym_prod(const Sym_Oper_Type& Op1, const Sym_Oper_Type& Op2, std::optional<bool> ModLat = std::nullopt);

// Text of the product of two operator texts (read by read_xsym), in a text of
// the length of Text1.  The error state is that left by reading Text2.
std::string sym_prod_st(std::string_view Text1, std::string_view Text2, std::optional<bool> ModLat = std::nullopt);

// Columns 1..n of Trans reduced to [0,1) (n cut to the columns present);
// Code, when given, receives 2 - ic.
void mod_trans(int n, int ic, Array2<float>& Trans, int* Code = nullptr);

// Inverse operator: InvRot = nint(Rot^-1), InvTr = -Rot^-1 Tr.  A singular
// rotation sets the error "Inversion Matrix Failed" and returns zeros.
void inverse_symm(const Mat3i& Rot, const Vec3f& Tr, Mat3i& InvRot, Vec3f& InvTr);

// Order of a rotation from trace and determinant: 1 2 3 4 6, -1 -2 -3 -4 -6,
// or 0 when it is none of them.
int axes_rotation(const Mat3i& Rot);

// Each component u replaced by (u + 10) - trunc(u + 10) in single precision:
// a value within float rounding below an integer (0.99999994 from 2/3 + 1/3)
// becomes 0.  The reduction of the generator lists and the orbit texts.
inline Vec3f modulo_lat_sp(const Vec3f& t) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) {
    const float u = t(i) + 10.0f;
    r(i) = u - std::trunc(u);
  }
  return r;
}

// Integer rotation products used by the symbol routines: a.b and r.t.
inline Mat3i rot_mul(const Mat3i& a, const Mat3i& b) {
  Mat3i c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
  return c;
}
inline Vec3f rot_apply(const Mat3i& r, const Vec3f& t) {
  Vec3f v;
  for (int i = 1; i <= 3; ++i)
    v(i) = static_cast<float>(r(i, 1)) * t(1) + static_cast<float>(r(i, 2)) * t(2) + static_cast<float>(r(i, 3)) * t(3);
  return v;
}

// Same non-empty set of operator texts SymopSymb(1..Multiplicity).
bool spgr_equal(const Space_Group_Type& SpG1, const Space_Group_Type& SpG2);

// One-character tests (trailing blanks ignored): an axis digit 1-6, a plane
// letter A B C D M N (capitals), a coordinate letter x y z (either case), a
// decimal digit.
bool is_axis(std::string_view Text);
bool is_digit(std::string_view Text);
bool is_plane(std::string_view Text);
bool is_xyz(std::string_view Text);

// The rule of modulo_lat (korv_math_general) on a triple, without
// allocation: (u + 10) - trunc(u + 10) in single precision, the same as
// modulo_lat_sp.  sym_prod and mod_trans reduce by the same rule.
Vec3f modulo_lat_v(const Vec3f& u);

// modulo_lat_v with a component above 0.9994 taken as 0: the rounding of
// a product such as Q x must not make a noisy copy of a lattice point or a
// centring vector count twice.
Vec3f reduced_to_cell(const Vec3f& u);

}  // namespace korv
