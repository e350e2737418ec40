// korv_crystallographic_symmetry, positions: multiplicity, occupancy, orbits,
// stabilizers, sub-orbits and Wyckoff orbit texts.
//
// Positions are fractional triples in single precision.  Two positions are
// the same when their difference is a lattice translation of the group
// (lattice_trans); "Z" lattices use the group's own Latt_trans, never the
// module's current lattice, so groups built earlier keep their answers.
//
// Arrays filled for the caller (orbits, operator pointers, lattice shifts,
// sub-orbit numbers, texts) are written up to their capacity and no further:
// a call that would need more sets the error state with a message naming the
// array and stops there.  Apart from that nothing here reports an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Number of equivalent positions of x in the conventional cell.  Compares
// within epsg = 0.001 and restores the caller's epsg on return.
// Allocates nothing.
int get_multip_pos(const Vec3f& x, const Space_Group_Type& SpG);

// Site occupancy factor: get_multip_pos / Multiplicity (single precision).
float get_occ_site(const Vec3f& x, const Space_Group_Type& SpG);

// Orbit of x: Orb(:, 1..Mult), column 1 is x unchanged; Ptr(i) (optional) the
// operator that gives position i.  Switches (only presence counts):
//   Lat           merge centring-related images (compare with the group's
//                 lattice); without it only whole-cell translations merge
//   Orig_Shift    coordinates >= 0.5 lowered by 1, so they lie in [-0.5, 0.5)
//   No_Reduction  images are not reduced into [0, 1)
// Works with the epsg in force.
void get_orbit(const Vec3f& x, const Space_Group_Type& SpG, int& Mult, Array2<float>& Orb,
               Array1<int>* Ptr = nullptr, std::optional<bool> Lat = std::nullopt,
               std::optional<bool> Orig_Shift = std::nullopt, std::optional<bool> No_Reduction = std::nullopt);

// Operators that leave x in place: Ptr(1..Order), the identity first, then by
// lattice shift (-1,-1,-1) .. (1,1,1) and operator number; Atr(:, k) the
// shift s with R x + t + s = x.  Tolerance: |d1|+|d2|+|d3| <= 4e-4.
void get_stabilizer(const Vec3f& x, const Space_Group_Type& SpG, int& Order, Array1<int>& Ptr, Array2<float>& Atr);

// Orbit of x (compared with the group's lattice, or "P" when Prim is
// present) split into the orbits of the subgroup whose operator numbers are
// Ptr (ended by 0 or filling the array): Sub(i) is the sub-orbit number of
// Orb(:, i).  No_Reduction as in get_orbit.
void get_suborbits(const Vec3f& x, const Space_Group_Type& SpG, const Array1<int>& Ptr, int& Mult,
                   Array2<float>& Orb, Array1<int>& Sub, std::optional<bool> Prim = std::nullopt,
                   std::optional<bool> No_Reduction = std::nullopt);

// Orbit of a Wyckoff representative text ("x,1/4,0") as texts Orbit(1..N),
// each of the length the caller gave it; positions related by a centring
// translation count once.  Leaves Symm_Error_Flag false (a text that does
// not read cleanly still gives the orbit of what was read), unless Orbit is
// too small for the orbit.  An entry of Orbit of length 0 is taken for a
// 40-character field.
void wyckoff_orbit(const Space_Group_Type& SpG, std::string_view Text, int& N, Array1<std::string>& Orbit);

namespace detail {
// Module-internal (used by Set_SpaceGroup): adds to Orbit(1..N), which holds
// the representative, the texts of the images of (W, w) under the operators
// without centring translations.  Does not touch the error state; false when
// Orbit is too small.
bool extend_wyckoff_orbit(const Space_Group_Type& SpG, const Mat3i& W, const Vec3f& w, int& N,
                          Array1<std::string>& Orbit);
}  // namespace detail

}  // namespace korv
