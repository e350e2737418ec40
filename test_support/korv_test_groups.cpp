/*
 * Supplies the values that symmetry tests compare with: a group built by the library and checked
 * at once, tables by group number, and integer operators. Operators go from make_op12 through mul
 * to key, with m12 bringing translations back to 0..11 at each step, as key needs.
 */
#include "korv_test_groups.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korv::test {

Space_Group_Type space_group(std::string_view symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(Symm_Error_Flag) << symbol << ": " << Symm_Error_Message;
  EXPECT_GT(g.Multiplicity, 0) << symbol;
  return g;
}

int point_group_order(int n) {
  struct Range {
    int first, last, order;
  };
  static const Range ranges[] = {{1, 1, 1},      {2, 2, 2},      {3, 9, 2},      {10, 15, 4},    {16, 46, 4},
                                 {47, 74, 8},    {75, 82, 4},    {83, 88, 8},    {89, 122, 8},   {123, 142, 16},
                                 {143, 146, 3},  {147, 148, 6},  {149, 161, 6},  {162, 167, 12}, {168, 174, 6},
                                 {175, 176, 12}, {177, 190, 12}, {191, 194, 24}, {195, 199, 12}, {200, 206, 24},
                                 {207, 220, 24}, {221, 230, 48}};
  // The ranges join without gaps from 1 to 230, so 148 falls in 147..148 and gives 6.
  for (const Range& r : ranges)
    if (n >= r.first && n <= r.last) return r.order;
  return 0;
}

bool centrosymmetric(int n) {
  static const int ranges[][2] = {{2, 2},     {10, 15},   {47, 74},   {83, 88},   {123, 142}, {147, 148},
                                  {162, 167}, {175, 176}, {191, 194}, {200, 206}, {221, 230}};
  for (const auto& r : ranges)
    if (n >= r[0] && n <= r[1]) return true;
  return false;
}

// The remainder of a negative x is negative in C++, hence the second step: -3 gives 9.
int m12(int x) { return ((x % 12) + 12) % 12; }

Op12 make_op12(const Mat3i& r, const Vec3f& t) {
  Op12 o{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) o.r[i][j] = r(i + 1, j + 1);
    o.t[i] = m12(static_cast<int>(std::lround(12.0 * t(i + 1))));
  }
  return o;
}

Op12 mul(const Op12& a, const Op12& b) {
  Op12 c{};
  for (int i = 0; i < 3; ++i) {
    // The translation is a.t + a.r b.t: a twofold screw squared has 6 + 6 = 12, which wraps to 0.
    int s = a.t[i];
    for (int j = 0; j < 3; ++j) {
      int x = 0;
      for (int k = 0; k < 3; ++k) x += a.r[i][k] * b.r[k][j];
      c.r[i][j] = x;
      s += a.r[i][j] * b.t[j];
    }
    c.t[i] = m12(s);
  }
  return c;
}

uint64_t key(const Op12& o) {
  uint64_t k = 0;
  // Each entry is one base 3 digit, so rotation entries must be -1, 0 or 1 for keys to stay
  // distinct.
  for (auto& row : o.r)
    for (int x : row) k = k * 3 + static_cast<uint64_t>(x + 1);
  for (int x : o.t) k = k * 12 + static_cast<uint64_t>(x);
  return k;
}

}  // namespace korv::test
