// Test support: space groups built from their symbols, facts of the space
// groups by number, and operators in twelfths multiplied independently of
// the library.
#pragma once

#include <cstdint>
#include <string_view>

#include "korv_crystallographic_symmetry.h"

namespace korv::test {

// The group of a Hermann-Mauguin or Hall symbol; a failed build fails the
// calling test (error flag set or no operators).
Space_Group_Type space_group(std::string_view symbol);

// Order of the point group of space group n (1..230; 0 outside), from the
// geometric crystal classes by number (International Tables A, Table
// 3.2.3.2).
int point_group_order(int n);

// Space group n is centrosymmetric (its class is a Laue class).
bool centrosymmetric(int n);

// A symmetry operator with its translation in twelfths (0..11).
struct Op12 {
  int r[3][3];
  int t[3];
};

// x modulo 12 in 0..11.
int m12(int x);

// (r, t) with t rounded to twelfths.
Op12 make_op12(const Mat3i& r, const Vec3f& t);

// The product a b (b applied first).
Op12 mul(const Op12& a, const Op12& b);

// A number that is the same for the same operator, different otherwise.
uint64_t key(const Op12& o);

}  // namespace korv::test
