// korv_crystallographic_symmetry, constraints on the anisotropic displacement
// parameters from site symmetry.
//
// Parameters in the order 1 beta11, 2 beta22, 3 beta33, 4 beta12, 5 beta13,
// 6 beta23.  A rotation R that leaves a site invariant (x' = R x) maps the
// tensor to R beta R^T, so the site requires R beta R^T = beta
// (International Tables Vol. D, 2nd ed. 2013, section 1.2.2.4).  The six
// linear equations are solved exactly (rational Gauss-Jordan elimination) and
// the solution written as
//   parameter k = Multipliers(k) * parameter Codes(k)
// with Codes(k) = k, multiplier 1: k free; Codes(k) = k, multiplier 0: k zero;
// Codes(k) = j != k: k follows the free parameter j.  The free parameters are
// the lowest-numbered ones of each dependent set (beta22 = beta11, not the
// reverse), and a code always names a free parameter.  A solution that is
// not of this form (a parameter fixed by two free ones, which needs a
// non-conventional basis) leaves Codes(k) = -1 there and sets the error
// "Symmetry relations in B Factors are wrong! ".
#pragma once

#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Relations imposed by the rotation of Op (its translation plays no part).
// Clears the error state on entry.
void sym_b_relations_op(const Sym_Oper_Type& Op, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers);

// The same for an operator text, read with read_xsym from its first
// character; a reading failure is not reported (the error state is cleared
// after reading).
void sym_b_relations_st(std::string_view Text, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers);

// Relations imposed together by the rotations of Ops(1..N) (N cut to the size
// of Ops): the constraints of a whole site-symmetry group.  Clears the error
// state on entry.
void sym_b_relations_ops(const Array1<Sym_Oper_Type>& Ops, int N, Vec<int, 6>& Codes, Vec<float, 6>& Multipliers);

}  // namespace korv
