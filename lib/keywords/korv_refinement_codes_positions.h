// korv_refinement_codes, site-symmetry constraints of a position: which
// coordinates the stabilizer of the site fixes and which follow another one
// (y = x, y = -x, y = 2x, y = x/2, z = y ...), as codes and multipliers.
//
// The coordinates left free by the stabilizer are the null space of the
// stacked (R - I) of its operators (International Tables Vol. A, 2016,
// section 1.4.4, site-symmetry groups); the earliest coordinate of each
// tied set is the free one.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// The operators of group (numbers into SymOp, identity first) that map x
// onto itself up to any lattice translation (|d1|+|d2|+|d3| <= 4e-4), and
// the lattice shift of each.  Returns the order; at most ops.size().
int Site_Stabilizer_Of(const Vec3f& x, const Space_Group_Type& group, Array1<int>& ops, Array2<float>& shifts);

// x       fractional position
// group   the space group
// count   in/out: refined parameters so far (Num_Refinable); raised by one
//         for every coordinate given a new number
// codes, mult  in/out.  A coordinate whose code is < 1 and |mult| > 0.001
//         gets the next number first; then fixed coordinates get code 0 and
//         multiplier 0, tied ones the code of the coordinate they follow and
//         its multiplier times the factor.  The count is not lowered for a
//         numbered coordinate that turns out fixed or tied.
// order, ops, shifts  the site's stabilizer (identity first), used when all
//         three are given, else worked out with Site_Stabilizer_Of
// unit    when given, the work is listed there
void Get_Position_Constraints(const Vec3f& x, const Space_Group_Type& group, int& count, Vec3i& codes,
                              Vec3f& mult, std::optional<int> order = std::nullopt,
                              const Array1<int>* ops = nullptr, const Array2<float>* shifts = nullptr,
                              std::optional<int> unit = std::nullopt);

}  // namespace korv
