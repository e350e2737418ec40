#include "korv_crystallographic_symmetry_closure.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"

namespace korv {
namespace korv_crystallographic_symmetry_closure_test {

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }
Mat3i minus(Mat3i m) {
  for (int& x : m.e) x = -x;
  return m;
}
const Mat3i I3 = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

struct Gen {
  Mat3i r;
  Vec3f t{};
};

struct Closed {
  bool ok = false;
  Operator_Table_Type table;
};

Closed close(const std::vector<Gen>& gens, int lattice = 1, std::vector<Vec3f> centring = {}) {
  Array1<Mat3i> rot(std::max<int>(1, static_cast<int>(gens.size())));
  Array1<Vec3f> tr(std::max<int>(1, static_cast<int>(gens.size())));
  for (size_t k = 0; k < gens.size(); ++k) {
    rot(static_cast<int>(k) + 1) = gens[k].r;
    tr(static_cast<int>(k) + 1) = gens[k].t;
  }
  Array2<float> c(3, std::max<int>(1, static_cast<int>(centring.size())), 0.0f);
  for (size_t k = 0; k < centring.size(); ++k)
    for (int i = 1; i <= 3; ++i) c(i, static_cast<int>(k) + 1) = centring[k](i);
  init_err_symm();
  Closed out;
  out.ok = close_operator_table(static_cast<int>(gens.size()), rot, tr, lattice, static_cast<int>(centring.size()), c,
                                out.table);
  return out;
}

Mat3i rot_of(const Operator_Table_Type& t, int k) { return sym12::rotation(t.Entry(k)); }
Vec3i tr_of(const Operator_Table_Type& t, int k) { return sym12::translation(t.Entry(k)); }

// Rotation matrices, each as the image of (x, y, z).
const Mat3i R4z = rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});     // y,-x,z
const Mat3i R4zi = rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});    // -y,x,z
const Mat3i R2z = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});    // -x,-y,z
const Mat3i R2x = rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});    // x,-y,-z
const Mat3i Mx = rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});      // -x,y,z
const Mat3i My = rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}});      // x,-y,z
const Mat3i Mz = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}});      // x,y,-z
const Mat3i R3d = rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});      // z,x,y
const Mat3i Rm3d = rows({{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}});  // -z,-x,-y
const Mat3i R6z = rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}});     // x-y,x,z
const Mat3i R2d = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});     // y,x,-z

bool distinct_rotations(const Operator_Table_Type& t) {
  for (int i = 1; i <= t.Count; ++i)
    for (int j = i + 1; j <= t.Count; ++j)
      if (rot_of(t, i) == rot_of(t, j)) return false;
  return true;
}

int position_of(const Operator_Table_Type& t, const Mat3i& r) {
  for (int k = 1; k <= t.Count; ++k)
    if (rot_of(t, k) == r) return k;
  return 0;
}

TEST(CloseOperatorTable, NoGeneratorIsTheIdentityAlone) {
  const Closed c = close({});
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.table.Count, 1);
  EXPECT_EQ(rot_of(c.table, 1), I3);
}

// Counts and the order of the table (identity, generators, powers in
// generator order, products by sweeps), each a finite group of known order.
TEST(CloseOperatorTable, PointGroupsOfKnownOrder) {
  struct Case {
    const char* name;
    std::vector<Gen> gens;
    int count;
    int inversion_at;  // position of -1, 0 when absent
  };
  const std::vector<Case> cases = {
      {"4", {{R4z}}, 4, 0},
      {"-3 (period 6)", {{Rm3d}}, 6, 4},
      {"mm2", {{R2z}, {Mx}}, 4, 0},
      {"4/m", {{R4z}, {Mz}}, 8, 7},
      {"432", {{R4z}, {R3d}}, 24, 0},
      {"6/mmm", {{R6z}, {R2d}, {Mz}}, 24, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Closed r = close(c.gens);
    ASSERT_TRUE(r.ok) << Symm_Error_Message;
    EXPECT_EQ(r.table.Count, c.count);
    EXPECT_TRUE(distinct_rotations(r.table));
    const int inv = position_of(r.table, minus(I3));
    if (c.inversion_at >= 0) {
      EXPECT_EQ(inv, c.inversion_at);
    } else {
      EXPECT_GT(inv, 0);
    }
  }
  // The fourfold: its square and cube follow it.
  const Closed f = close({{R4z}});
  EXPECT_EQ(rot_of(f.table, 2), R4z);
  EXPECT_EQ(rot_of(f.table, 3), R2z);
  EXPECT_EQ(rot_of(f.table, 4), R4zi);
  // mm2: the product of entries 2 and 3 is the mirror x,-y,z.
  const Closed m = close({{R2z}, {Mx}});
  EXPECT_EQ(rot_of(m.table, 4), My);
}

TEST(CloseOperatorTable, TableFullAtTheTwentyFifthEntry) {
  const Closed c = close({{R4z}, {R3d}, {Mz}});
  EXPECT_FALSE(c.ok);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(Symm_Error_Message, fixed_text(" Dimension of Table exceeded (II):    25", 150));
  // Too many generators for the table.
  std::vector<Gen> many(24, Gen{R2z});
  EXPECT_FALSE(close(many).ok);
  EXPECT_TRUE(Symm_Error_Flag);
}

// Translations in twelfths and the centring rules.
TEST(CloseOperatorTable, CentredLattices) {
  // C: the square of -x+1/2,-y+1/2,z is the identity.
  const Closed c = close({{R2z, {{0.5f, 0.5f, 0.0f}}}}, 4);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.table.Count, 2);
  // I: -y,x,z+1/4 has powers with (0,0,6) and (0,0,9) twelfths, unreduced.
  const Closed i = close({{R4zi, {{0.0f, 0.0f, 0.25f}}}}, 5);
  ASSERT_TRUE(i.ok);
  ASSERT_EQ(i.table.Count, 4);
  EXPECT_EQ(tr_of(i.table, 3), (Vec3i{{0, 0, 6}}));
  EXPECT_EQ(tr_of(i.table, 4), (Vec3i{{0, 0, 9}}));
  // A: same rotation, (9,6,6) against (3,0,0): the sum (0,6,6) matches.
  EXPECT_TRUE(sym12::centring_pattern(2, Vec3i{{0, 6, 6}}));
  EXPECT_TRUE(sym12::centring_pattern(2, Vec3i{{5, 0, 0}}));
  EXPECT_FALSE(sym12::centring_pattern(2, Vec3i{{0, 6, 0}}));
  EXPECT_TRUE(sym12::centring_pattern(7, Vec3i{{6, 6, 3}}));
  EXPECT_TRUE(sym12::centring_pattern(6, Vec3i{{4, 8, 8}}));
  EXPECT_FALSE(sym12::centring_pattern(6, Vec3i{{4, 4, 4}}));
}

// I lattice, the fourfold -y,x+1/2,z+1/4 and its cube given once more as
// y,-x+1/2,z+1/4, which differs from the third power (y+1/2,-x,z+3/4) by the
// centring (1/2,1/2,1/2): the power is no new operator, 4 rotations in all.
TEST(CloseOperatorTable, PowerEquivalentToAGeneratorIsNotAddedTwice) {
  const Closed c = close({{R4zi, {{0.0f, 0.5f, 0.25f}}}, {R4z, {{0.0f, 0.5f, 0.25f}}}}, 5);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.table.Count, 4);
  EXPECT_TRUE(distinct_rotations(c.table));
}

// Z lattices are reduced modulo their actual centring vectors: with the
// centring (0,0,1/3), (0,0,2/3) the operators 2z.2x and 2x.2z differ by a
// centring vector and stand for one rotation of 222 (4 rotations in all).
TEST(CloseOperatorTable, ZLatticeReducedByItsOwnVectors) {
  const std::vector<Vec3f> thirds = {{{0.0f, 0.0f, 1.0f / 3.0f}}, {{0.0f, 0.0f, 2.0f / 3.0f}}};
  const Closed z = close({{R2z, {{0.0f, 0.0f, 1.0f / 3.0f}}}, {R2x}}, 8, thirds);
  ASSERT_TRUE(z.ok) << Symm_Error_Message;
  EXPECT_EQ(z.table.Count, 4);
  EXPECT_TRUE(distinct_rotations(z.table));

  // Vectors (M,M,M): components all at least M are taken modulo M when that
  // subtracts a centring vector; (5,6,11) mod 4 would subtract (4,4,8), so
  // it becomes the smallest member of its coset, (5,6,11) + (8,8,8).
  struct Case { Vec3i v1, v2, t, reduced; };
  const Case cases[] = {
      {{{4, 4, 4}}, {{8, 8, 8}}, {{5, 6, 7}}, {{1, 2, 3}}},
      {{{4, 4, 4}}, {{8, 8, 8}}, {{4, 5, 1}}, {{4, 5, 1}}},
      {{{4, 4, 4}}, {{8, 8, 8}}, {{5, 6, 11}}, {{1, 2, 7}}},
      // Vectors that are not (M,M,M): (5,6,7) mod 4 would subtract (4,4,4).
      {{{4, 4, 0}}, {{8, 8, 0}}, {{5, 6, 7}}, {{1, 2, 7}}},
      {{{4, 4, 0}}, {{8, 8, 0}}, {{9, 5, 0}}, {{9, 5, 0}}},
  };
  for (const Case& c : cases) {
    sym12::Centring12_Type set;
    set.Count = 2;
    set.V(1) = c.v1;
    set.V(2) = c.v2;
    Vec3i t = c.t;
    EXPECT_EQ(sym12::reduce_centring(8, t, &set), !(c.t == c.reduced));
    EXPECT_EQ(t, c.reduced);
  }
  sym12::Centring12_Type set;
  set.Count = 2;
  set.V(1) = Vec3i{{4, 4, 0}};
  set.V(2) = Vec3i{{8, 8, 0}};
  EXPECT_TRUE(sym12::centring_pattern(8, Vec3i{{8, 8, 0}}, &set));
  EXPECT_FALSE(sym12::centring_pattern(8, Vec3i{{4, 4, 4}}, &set));

  // Centring (1/3,1/3,0), (2/3,2/3,0) with the twofold along z: -x,-y,z+1/2
  // and its products stay one operator each.
  const std::vector<Vec3f> hex = {{{1.0f / 3.0f, 1.0f / 3.0f, 0.0f}}, {{2.0f / 3.0f, 2.0f / 3.0f, 0.0f}}};
  const Closed h = close({{R2z, {{0.0f, 0.0f, 0.5f}}}, {Mz}}, 8, hex);
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.table.Count, 4);
  EXPECT_TRUE(distinct_rotations(h.table));
}

// A lattice, the fourfold x+1/4,-z+1/2,y along x.  Worked by hand: its
// square has (6,6,6) twelfths, which the A rule takes to (6,0,0); the two
// reduced components are zero, so the square is dropped from the powers
// and the running power keeps (6,6,6).  The cube x,z,-y then has
// (3,-6,0) + (6,6,6) = (9,0,6) and follows the generator; the square comes
// back as the first new product 2.2, (6,6,6) reduced to (6,0,0).
TEST(CloseOperatorTable, PowerDroppedByTheCentringRuleComesBackAsAProduct) {
  const Mat3i R4x = rows({{1, 0, 0}, {0, 0, -1}, {0, 1, 0}});   // x,-z,y
  const Mat3i R4xi = rows({{1, 0, 0}, {0, 0, 1}, {0, -1, 0}});  // x,z,-y
  const Closed c = close({{R4x, {{0.25f, 0.5f, 0.0f}}}}, 2);
  ASSERT_TRUE(c.ok) << Symm_Error_Message;
  ASSERT_EQ(c.table.Count, 4);
  EXPECT_EQ(rot_of(c.table, 2), R4x);
  EXPECT_EQ(tr_of(c.table, 2), (Vec3i{{3, 6, 0}}));
  EXPECT_EQ(rot_of(c.table, 3), R4xi);
  EXPECT_EQ(tr_of(c.table, 3), (Vec3i{{9, 0, 6}}));
  EXPECT_EQ(rot_of(c.table, 4), R2x);
  EXPECT_EQ(tr_of(c.table, 4), (Vec3i{{6, 0, 0}}));
}

// R lattice (hexagonal axes): a translation is reduced by subtracting a
// centring vector, (8,9,4) - (8,4,4) = (0,5,0).  R 3 c from the threefold
// and the glide -y+2/3,-x+1/3,z+5/6 (that is -y,-x,z+1/2 plus the centring
// (2/3,1/3,1/3)): six operators, worked by hand; the glides keep (0,0,1/2).
TEST(CloseOperatorTable, RhombohedralReductionSubtractsACentringVector) {
  Vec3i t{{8, 9, 4}};
  EXPECT_TRUE(sym12::reduce_centring(6, t));
  EXPECT_EQ(t, (Vec3i{{0, 5, 0}}));
  Vec3i u{{5, 10, 11}};
  EXPECT_TRUE(sym12::reduce_centring(6, u));
  EXPECT_EQ(u, (Vec3i{{1, 2, 3}}));

  const Mat3i R3z = rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});   // -y,x-y,z
  const Mat3i R3zi = rows({{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}});  // -x+y,-x,z
  const Mat3i Md = rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}});    // -y,-x,z
  const Mat3i Mb = rows({{1, 0, 0}, {1, -1, 0}, {0, 0, 1}});     // x,x-y,z
  const Mat3i Ma = rows({{-1, 1, 0}, {0, 1, 0}, {0, 0, 1}});     // -x+y,y,z
  const Closed c = close({{R3z}, {Md, {{8.0f / 12.0f, 4.0f / 12.0f, 10.0f / 12.0f}}}}, 6);
  ASSERT_TRUE(c.ok) << Symm_Error_Message;
  ASSERT_EQ(c.table.Count, 6);
  const Mat3i r[6] = {I3, R3z, Md, R3zi, Mb, Ma};
  const Vec3i v[6] = {{{0, 0, 0}}, {{0, 0, 0}}, {{8, 4, 10}}, {{0, 0, 0}}, {{0, 0, 6}}, {{0, 0, 6}}};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rot_of(c.table, k), r[k - 1]);
    EXPECT_EQ(tr_of(c.table, k), v[k - 1]);
  }
}

}  // namespace korv_crystallographic_symmetry_closure_test

}  // namespace korv
