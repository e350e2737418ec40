// korv_atoms, site-symmetry constraints of a symmetric second-rank tensor
// (displacement tensor, local susceptibility) at a position.
//
// The tensor sum Tensor_TOT = sum over the site's stabilizer of R T0 R^T of
// a generic tensor T0 with unequal components shows the equalities, sign
// relations, halvings and zeros that the site symmetry forces (symmetrisation
// of a tensor over a point group, International Tables Vol. D, ch. 1.1; the
// resulting relations for displacement tensors are those tabulated by
// Peterse & Palm, Acta Cryst. 20 (1966) 147).
//
// Component order: 1 = 11, 2 = 22, 3 = 33, 4 = 12, 5 = 13, 6 = 23.
#pragma once

#include <optional>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// x        fractional position of the site (not read when order and ops are
//          both given)
// V        tensor values, rewritten to obey the relations
// group    the space group
// n_param  refined parameters so far; raised by one for every new code
// codes    refinement codes; on return dependent components carry the code
//          of their independent partner, fixed zeros 0.  New codes are given
//          only to independent components whose code is < 1 and whose input
//          |M| > 0.01, in component order.
// M        in: only |M(i)| > 0.01 counts (refine component i); out: the
//          multipliers of the relations
// order, ops  the site's stabilizer (operator numbers of SymOp, identity
//          first); used only when both are given, else get_stabilizer(x)
// unit     when given, the five-line listing of codes, symbols, multipliers
//          and Tensor_TOT is written to it
void Get_Tensor_Constraints(const Vec3f& x, Vec<float, 6>& V, const Space_Group_Type& group, int& n_param,
                            Vec<int, 6>& codes, Vec<float, 6>& M, std::optional<int> order = std::nullopt,
                            const Array1<int>* ops = nullptr, std::optional<int> unit = std::nullopt);

}  // namespace korv
