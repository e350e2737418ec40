// korv_magnetic_symmetry, orbits: equivalent positions and moments of a site,
// its magnetic stabilizer and the symmetry constraints on its moment.
//
// None of these routines touches the module error state.  Output arrays are
// the caller's: the routines stop at their capacity and return false then.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_magnetic_symmetry_records.h"

namespace korv {

// Distinct positions R x + t of X (integer translations identify positions;
// centring images stay distinct).  Position 1 is X unreduced, the others in
// [0, 1).  Positions is (3, >= orbit), Op_Numbers (when given) the generating
// operator of each position.  False when an array was too small (Count then
// counts what was stored).
bool Get_Magnetic_Position_Orbit(const Vec3f& X, const Magnetic_Space_Group_Type& Grp, int& Count,
                                 Array2<float>& Positions, Array1<int>* Op_Numbers = nullptr);

// The same, with Moment carried along by the moment matrices (Moments is
// (3, >= orbit)).
bool Get_Magnetic_Orbit(const Vec3f& X, const Vec3f& Moment, const Magnetic_Space_Group_Type& Grp, int& Count,
                        Array2<float>& Positions, Array2<float>& Moments, Array1<int>* Op_Numbers = nullptr);

// Operators j with lattice shifts t in {-1,0,1}^3 that leave X in place:
// |R x + t_j + t - x|_1 <= 0.001.  Entry 1 is the identity.  Both arrays are
// cleared first; false when they could not hold every entry.
bool Get_Magnetic_Stabilizer(const Vec3f& X, const Magnetic_Space_Group_Type& Grp, int& Order,
                             Array1<int>& Ops, Array2<float>& Shifts);

// Symmetry constraints on the moment of an atom at X: the moments left
// invariant by the site's magnetic matrices (the null space of the stacked
// M_k - I, solved exactly), written as refinement codes.  Codes(i) =
// sign (10 p + |q|): p the parameter number, q the multiplier; a free code
// with p = 0 gets the next number (Last_Code is advanced).  Moment is made to
// obey the constraints.  The stabilizer is the caller's when Order, Ops and
// Shifts are all given (Ops(1..Order), operator numbers of Grp, the shifts
// unused; a number beyond Grp's operators constrains nothing), otherwise
// found on X reduced to [0, 1), of any order.  A component tied to two
// others (a plane m1 + m2 + m3 = 0, met only in unusual settings) cannot
// be written as one code and is left free.
// Lun: a listing of the decision.
void Get_Magnetic_Moment_Codes(const Vec3f& X, Vec3f& Moment, const Magnetic_Space_Group_Type& Grp, int& Last_Code,
                               Vec3f& Codes, std::optional<int> Order = std::nullopt,
                               const Array1<int>* Ops = nullptr, const Array2<float>* Shifts = nullptr,
                               std::optional<int> Lun = std::nullopt);

}  // namespace korv
