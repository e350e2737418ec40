// korv_reflections_utilities, reflection symmetry: systematic absence,
// equality and equivalence, the distinct equivalents and the multiplicity of
// a reflection, products with a matrix, sin(theta)/lambda, the Cartesian unit
// vector of a reflection and an operator applied to a reflection and phase.
//
// A reflection is a row vector: h' = h.R, h'(j) = sum_i h(i) R(i,j); the phase
// shift of an operator is h.t.  Members ending in i compare exactly, those
// ending in r within 2.0e-4 per component.  "Doubling" below means: Friedel
// true, or the group is centrosymmetric: SymOp(Num_Ops+1..2 Num_Ops) are the
// inverted set (Centric_Code 2, and also Centric_Code 0, whose inversion lies
// off the origin but whose rotations are the same).
// Nothing here keeps state or touches the error pair.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// Tolerance of the real comparisons of this module.
inline constexpr float Refl_Tolerance = 2.0e-4f;

namespace refl_detail {
// True when the group is centrosymmetric (Centric_Code 0 or 2) and
// SymOp(Num_Ops+1..2 Num_Ops) hold the inverted set (rotation -1 first).
bool centric_inverted_set(const Space_Group_Type& SpG);
// Operators searched for equivalence: 2 Num_Ops with the inverted set, else
// max(Num_Ops, 1).
int reduced_with_inversion(const Space_Group_Type& SpG);
}  // namespace refl_detail

// True when an operator j = 1..Multiplicity with h.R(j) = h gives a phase
// h.t(j) that is not an integer (International Tables A, 2.2.13).
bool hkl_absenti(const Vec3i& h, const Space_Group_Type& SpG);
bool hkl_absentr(const Vec3f& h, const Space_Group_Type& SpG);

// Extinction by the centring vectors latt(:, 2..n) (column 1 is null): true
// when 2 h.t is an odd integer for any of them.  Every vector is tested; n is
// cut to the columns of latt.  False for n < 2.
bool hkl_lat_absent(const Vec3i& h, const Array2<float>& latt, int n);

bool hkl_equali(const Vec3i& h, const Vec3i& k);
bool hkl_equalr(const Vec3f& h, const Vec3f& k);

// True when k = h.R(j) for some j = 1..Num_Ops (2 Num_Ops with the inverted
// set), or, with
// Friedel true, k = -h.R(j).
bool hkl_equivi(const Vec3i& h, const Vec3i& k, const Space_Group_Type& SpG,
                std::optional<bool> Friedel = std::nullopt);
bool hkl_equivr(const Vec3f& h, const Vec3f& k, const Space_Group_Type& SpG,
                std::optional<bool> Friedel = std::nullopt);

// The distinct equivalents of h in hlist(:, 1..mul) (hlist is zeroed first;
// room for 2 Num_Ops columns is needed).  Under doubling the negatives follow
// the images in the same order.  Returns false, with mul the full count and
// only the columns that fit written, when hlist has fewer columns than mul.
bool hkl_equiv_listi(const Vec3i& h, const Space_Group_Type& SpG, bool Friedel, int& mul, Array2<int>& hlist);
bool hkl_equiv_listr(const Vec3f& h, const Space_Group_Type& SpG, bool Friedel, int& mul, Array2<float>& hlist);

// Multiplicity: the number of distinct images h.R(j), j = 1..Num_Ops (an
// image equal to minus a listed one counting as listed under doubling),
// doubled under doubling.
int hkl_multi(const Vec3i& h, const Space_Group_Type& SpG, bool Friedel);
int hkl_multr(const Vec3f& h, const Space_Group_Type& SpG, bool Friedel);

// h.S
Vec3i hr_i(const Vec3i& h, const Mat3i& S);
Vec3f hr_r(const Vec3f& h, const Mat3i& S);

// sin(theta)/lambda = 0.5 sqrt(h.GR.h), single precision.
float hs_i(const Vec3i& h, const Cell_Type& Cell);
float hs_r(const Vec3f& h, const Cell_Type& Cell);

// Unit vector along the reciprocal vector of h in the Cartesian frame of the
// cell (Cr_Orth_cel.GR.h normalised); (0,0,0) for the zero reflection.
Vec3f unit_cart_hkli(const Vec3i& h, const Cell_Type& Cell);
Vec3f unit_cart_hklr(const Vec3f& h, const Cell_Type& Cell);

// k = h.R of Op; phasen = fmod(phase - 360 h.t + 3600, 360) (degrees).
void hkl_rpi(const Vec3i& h, float phase, const Sym_Oper_Type& Op, Vec3i& k, float& phasen);
void hkl_rpr(const Vec3f& h, float phase, const Sym_Oper_Type& Op, Vec3f& k, float& phasen);

}  // namespace korv
