// The procedure of Zak on hand-built little groups: cyclic groups, an
// induced irrep (D3), the element list of a 48-element group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "symmodes_zak.h"

namespace symmodes {
namespace symmodes_zak_test {

using cplx = std::complex<double>;

// Checks the irrep construction on groups whose irreps are known beforehand. Rotations and
// translations, the latter in twenty-fourths of a cell edge, become Seitz matrices; zak_run
// extends a list from the identity, one generator after another, and asks for the irreps at k.
// Three tests compare counts, dimensions, phases or characters and then hand the run to
// zak_check_representations, which tests the matrices against the group's own products. Results
// are read through r.current, the block reported by the call, so the entry and character helpers
// need a successful run first. The other tests call the solver, the list builder or the complex
// linear algebra directly.
Seitz zak_seitz(std::initializer_list<std::initializer_list<int>> rot, int t1 = 0, int t2 = 0, int t3 = 0) {
  Seitz s = Seitz_Identity();
  int i = 1;
  for (const auto& row : rot) {
    int j = 1;
    for (int v : row) s(i, j++) = v;
    ++i;
  }
  s(1, 4) = t1;
  s(2, 4) = t2;
  s(3, 4) = t3;
  return s;
}

// State of one run, filled by zak_run. list(1) is the identity and gen[i] is the list position of
// generator i, with gen[0] = 1. ok starts false, so a run broken off while the list is being built
// still fails the caller's check.
struct Zak_Run {
  std::unique_ptr<Zak_Results> z = std::make_unique<Zak_Results>();
  Seitz_Array list{};
  Generator_Positions gen{};
  int ngen = 0, order = 0, current = 0, N = 1;
  bool ok = false;
  std::string message;
};

// Builds the chain from the generators in the order given and runs Zak.
void zak_run(Zak_Run& r, const korv::Vec3f& k, const std::vector<Seitz>& gens) {
  // The identity must stand in position 1 before the first extension; lo and hi start at 2, the
  // first free position.
  r.list(1) = Seitz_Identity();
  r.gen[0] = 1;
  int lo = 2, hi = 2;
  for (const Seitz& g : gens) {
    ASSERT_TRUE(Extend_Group_By_Generator(g, r.list, hi, lo));
    ASSERT_GT(hi, lo) << "a generator added nothing";
    // The new generator sits at lo, the first position free before the extension, and hi comes
    // back as the next free one. For D3 the three-fold lands at 2 and the two-fold at 4, while hi
    // goes from 2 to 4 to 7, giving N = 6.
    r.gen[static_cast<size_t>(++r.ngen)] = lo;
    lo = hi;
  }
  r.N = hi - 1;
  // Seeds the irrep of the trivial group, the 1 x 1 matrix 1 for the identity in block 1, from
  // which the chain starts. It has to be set before the call.
  r.z->Zak_Mat_Modulus(1, 1, 1, 1, 1) = 1.0f;
  r.ok = Get_Irreps_Zak(k, r.gen, r.ngen, r.N, r.ngen, r.list, r.order, r.current, *r.z, r.message);
}

cplx zak_entry(Zak_Run& r, int row, int col, int a, int e) {
  // Modulus and phase are stored apart, the phase in units of pi/12, so a stored 6 becomes exp(i
  // pi/2) = i.
  return std::polar(static_cast<double>(r.z->Zak_Mat_Modulus(row, col, a, e, r.current)),
                    r.z->Zak_Mat_Phase(row, col, a, e, r.current) * std::numbers::pi / 12.0);
}

cplx zak_char(Zak_Run& r, int a, int e) {
  // Characters are indexed by block, irrep and element, whereas the matrices take row, column,
  // irrep, element and then block.
  const auto b = static_cast<size_t>(r.current);
  return std::polar(static_cast<double>(r.z->Zak_Char_Modulus[b][static_cast<size_t>(a)][static_cast<size_t>(e)]),
                    r.z->Zak_Char_Phase[b][static_cast<size_t>(a)][static_cast<size_t>(e)] * std::numbers::pi / 12.0);
}

// D(g1) D(g2) = exp(2 pi i k.(t1 + R1 t2 - t12)) D(g12), characters the
// traces, sum of d^2 the order, characters orthonormal.
void zak_check_representations(Zak_Run& r, const korv::Vec3f& k) {
  const int nirr = r.z->Zak_Irrep_Count[static_cast<size_t>(r.current)];
  int sum = 0;
  for (int a = 1; a <= nirr; ++a) {
    const int d = r.z->Zak_Dims[static_cast<size_t>(r.current)][static_cast<size_t>(a)];
    sum += d * d;
    for (int e = 1; e <= r.N; ++e) {
      cplx tr = 0;
      for (int i = 1; i <= d; ++i) tr += zak_entry(r, i, i, a, e);
      EXPECT_NEAR(std::abs(tr - zak_char(r, a, e)), 0.0, 1e-4) << "irrep " << a << " element " << e;
    }
    for (int e1 = 1; e1 <= r.N; ++e1)
      for (int e2 = 1; e2 <= r.N; ++e2) {
        const Seitz p = Seitz_Product(r.list(e1), r.list(e2));
        int e12 = 0;
        // The rotation parts alone are compared, because a product may differ from its list
        // element by a lattice translation; that difference enters through the factor f.
        for (int e = 1; e <= r.N; ++e)
          if (Equal_Seitz_Block(3, p, r.list(e))) e12 = e;
        ASSERT_GT(e12, 0);
        double dt = 0;
        // For 2_1y at k = (0,1/2,0), g g has translation 24 along the second axis and the identity
        // has 0, so dt = 0.5 * 24/24 = 0.5 and f = -1. With D(g) = i the product i * i = -1
        // agrees.
        for (int m = 1; m <= 3; ++m) dt += k(m) * (p(m, 4) - r.list(e12)(m, 4)) / 24.0;
        const cplx f = std::polar(1.0, 2.0 * std::numbers::pi * dt);
        for (int i = 1; i <= d; ++i)
          for (int j = 1; j <= d; ++j) {
            cplx v = 0;
            for (int q = 1; q <= d; ++q) v += zak_entry(r, i, q, a, e1) * zak_entry(r, q, j, a, e2);
            EXPECT_NEAR(std::abs(v - f * zak_entry(r, i, j, a, e12)), 0.0, 1e-4)
                << "irrep " << a << " elements " << e1 << " " << e2;
          }
      }
    // b also takes the value a, where the sum must be r.N; for two different irreps it must
    // vanish, which would expose the same irrep delivered twice.
    for (int b = 1; b <= nirr; ++b) {
      cplx s = 0;
      for (int e = 1; e <= r.N; ++e) s += zak_char(r, a, e) * std::conj(zak_char(r, b, e));
      EXPECT_NEAR(std::abs(s - cplx(a == b ? r.N : 0, 0)), 0.0, 1e-3) << a << " " << b;
    }
  }
  // Together with the orthogonality this shows that the set is complete: 1 + 1 + 4 = 6 for D3, and
  // 4 * 1 + 2 * 4 + 4 * 9 = 48 for m-3m.
  EXPECT_EQ(sum, r.N);
}

TEST(SymmodesZak, TrivialGroupHasOneIrrep) {
  auto z = std::make_unique<Zak_Results>();
  z->Zak_Mat_Modulus(1, 1, 1, 1, 1) = 1.0f;
  Seitz_Array list{};
  list(1) = Seitz_Identity();
  Generator_Positions gen{};
  gen[0] = gen[1] = 1;
  int order = 0, current = 0;
  std::string msg;
  // The group is the identity alone, so the seeded 1 must come back as both matrix and character
  // although k is a general point.
  ASSERT_TRUE(Get_Irreps_Zak({0.3f, 0.1f, 0.2f}, gen, 1, 1, 0, list, order, current, *z, msg));
  EXPECT_EQ(order, 1);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(z->Zak_Irrep_Count[1], 1);
  EXPECT_EQ(z->Zak_Dims[1][1], 1);
  EXPECT_FLOAT_EQ(z->Zak_Char_Modulus[1][1][1], 1.0f);
  EXPECT_FLOAT_EQ(z->Zak_Mat_Modulus(1, 1, 1, 1, 1), 1.0f);
}

TEST(SymmodesZak, CyclicGroupsGivePhasesAtTheGenerator) {
  struct Case {
    const char* what;
    Seitz g;
    korv::Vec3f k;
    std::vector<float> phases;  // of the irreps at g, in twenty-fourths
  };
  const Case cases[] = {
      // g^2 = E: the two signs.
      {"2z, k=0", zak_seitz({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), {0, 0, 0}, {0, 12}},
      // 3z: the cube roots of unity.
      {"3z, k=0", zak_seitz({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), {0, 0, 0}, {0, 8, 16}},
      // P2_1 at (0,1/2,0): g^2 = {E|0,1,0} is -1, so D(g) = +-i.
      {"2_1y, k=(0,1/2,0)", zak_seitz({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, 0, 12, 0), {0, 0.5f, 0}, {6, 18}},
      // P3_1 at (0,0,1/2): g^3 = {E|0,0,1} is -1: D(g) = exp(i pi (2j+1)/3).
      {"3_1z, k=(0,0,1/2)", zak_seitz({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}, 0, 0, 8), {0, 0, 0.5f}, {4, 12, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Zak_Run r;
    zak_run(r, c.k, {c.g});
    ASSERT_TRUE(r.ok) << r.message;
    // A cyclic group of order n has n one-dimensional irreps, so the number of phases listed is
    // also the group order.
    ASSERT_EQ(r.z->Zak_Irrep_Count[static_cast<size_t>(r.current)], static_cast<int>(c.phases.size()));
    for (size_t a = 1; a <= c.phases.size(); ++a) {
      EXPECT_EQ(r.z->Zak_Dims[static_cast<size_t>(r.current)][a], 1);
      // Element 2 is the generator, the first entry after the identity. Phases are matched in the
      // order listed, so the order of the irreps is tested too. For 3_1, three steps of 8 make one
      // cell edge, k turns that into -1, and 3x = 12 modulo 24 has the solutions 4, 12 and 20.
      EXPECT_NEAR(r.z->Zak_Mat_Phase(1, 1, static_cast<int>(a), 2, r.current), c.phases[a - 1], 1e-4);
    }
    zak_check_representations(r, c.k);
  }
}

TEST(SymmodesZak, InducedIrrepOfD3HasItsCharacters) {
  // 32 (D3): 3z, then the two-fold along a.  Character table: the 2-D irrep
  // has -1 at the three-folds and 0 at the two-folds.
  Zak_Run r;
  zak_run(r, {0, 0, 0},
          {zak_seitz({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), zak_seitz({{1, -1, 0}, {0, -1, 0}, {0, 0, -1}})});
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(r.N, 6);
  const int nirr = r.z->Zak_Irrep_Count[static_cast<size_t>(r.current)];
  ASSERT_EQ(nirr, 3);
  int two = 0;
  // The two-dimensional irrep is found by its dimension, so its place among the three does not
  // matter.
  for (int a = 1; a <= nirr; ++a)
    if (r.z->Zak_Dims[static_cast<size_t>(r.current)][static_cast<size_t>(a)] == 2) two = a;
  ASSERT_GT(two, 0);
  for (int e = 1; e <= 6; ++e) {
    const int tr = r.list(e)(1, 1) + r.list(e)(2, 2) + r.list(e)(3, 3);
    // The trace of the rotation separates the classes: 3 for the identity, 0 for the three-folds,
    // -1 for the two-folds.
    const double expected = tr == 3 ? 2.0 : (tr == 0 ? -1.0 : 0.0);
    EXPECT_NEAR(std::abs(zak_char(r, two, e) - cplx(expected, 0)), 0.0, 1e-5) << e;
  }
  zak_check_representations(r, {0, 0, 0});
}

TEST(SymmodesZak, ElementListOrderedByCosetsAndFullOctahedralGroup) {
  // m-3m: 2z, 2y, 3[111], 2[110], -1: 48 elements; the list ends at 48
  // with the identity kept in position 1.
  Seitz_Array list{};
  list(1) = Seitz_Identity();
  const std::vector<Seitz> gens = {
      zak_seitz({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), zak_seitz({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}),
      zak_seitz({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}),   zak_seitz({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}),
      zak_seitz({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})};
  // Next free position after each generator, one more than the group orders 2, 4, 12, 24 and 48.
  const int expected_next[] = {3, 5, 13, 25, 49};
  int lo = 2, hi = 2;
  for (size_t i = 0; i < gens.size(); ++i) {
    const int m = lo - 1;
    ASSERT_TRUE(Extend_Group_By_Generator(gens[i], list, hi, lo));
    EXPECT_EQ(hi, expected_next[i]);
    // Position l + s m holds g^s h_l.
    const int p = (hi - 1) / m;
    // The new group consists of p cosets of m elements. The three-fold meets m = 4 and leaves hi =
    // 13, so p = 3 and gs takes the values g and g^2.
    Seitz gs = Seitz_Identity();
    for (int s = 1; s < p; ++s) {
      gs = Seitz_Product(gens[i], gs);
      for (int l = 1; l <= m; ++l) EXPECT_EQ(list(l + s * m), Seitz_Product(gs, list(l)));
    }
    lo = hi;
  }
  EXPECT_EQ(list(1), Seitz_Identity());
  for (int a = 1; a <= 48; ++a)
    for (int b = a + 1; b <= 48; ++b) EXPECT_FALSE(Equal_Seitz_Block(3, list(a), list(b))) << a << " " << b;
  // A generator already in the group adds nothing.
  int next = 49;
  ASSERT_TRUE(Extend_Group_By_Generator(gens[2], list, next, 49));
  EXPECT_EQ(next, 49);
}

TEST(SymmodesZak, FullOctahedralGroupAtGamma) {
  // Pm-3m at Gamma: 10 irreps, dimensions 1 1 1 1 2 2 3 3 3 3 (Bradley and
  // Cracknell, table of O_h).
  Zak_Run r;
  zak_run(r, {0, 0, 0},
          {zak_seitz({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), zak_seitz({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}),
           zak_seitz({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), zak_seitz({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}),
           zak_seitz({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})});
  ASSERT_TRUE(r.ok) << r.message;
  std::vector<int> dims;
  for (int a = 1; a <= r.z->Zak_Irrep_Count[static_cast<size_t>(r.current)]; ++a)
    dims.push_back(r.z->Zak_Dims[static_cast<size_t>(r.current)][static_cast<size_t>(a)]);
  // Sorted, so the comparison does not depend on the order in which the irreps come out.
  std::sort(dims.begin(), dims.end());
  EXPECT_EQ(dims, (std::vector<int>{1, 1, 1, 1, 2, 2, 3, 3, 3, 3}));
  zak_check_representations(r, {0, 0, 0});
}

TEST(SymmodesZak, ComplexNullVectorOfARankOneSystem) {
  // Rows (1, i) and (2, 2i): rank 1, null vector x2 = -1, x1 = i.
  std::vector<cplx> m = {{1, 0}, {0, 1}, {2, 0}, {0, 2}};
  std::vector<int> piv;
  int rank = 0;
  // The elimination works on m itself, and the reduced m goes with piv and rank into
  // Null_Vector_Cmplx, so the two calls must keep this order.
  Row_Echelon_Cmplx(m, 2, 2, piv, rank);
  EXPECT_EQ(rank, 1);
  std::vector<cplx> x;
  ASSERT_TRUE(Null_Vector_Cmplx(m, 2, piv, rank, x));
  // x is read from index 1. With the free component x[2] = -1, the first row gives x[1] = -i *
  // x[2] = i, hence x[1] + i x[2] = 0.
  EXPECT_NEAR(std::abs(x[1] + cplx(0, 1) * x[2]), 0.0, 1e-12);
  EXPECT_EQ(x[2], cplx(-1, 0));
  // A regular system has no null vector.
  std::vector<cplx> full = {{1, 0}, {0, 0}, {0, 0}, {3, 1}};
  Row_Echelon_Cmplx(full, 2, 2, piv, rank);
  EXPECT_EQ(rank, 2);
  EXPECT_FALSE(Null_Vector_Cmplx(full, 2, piv, rank, x));
}

}  // namespace symmodes_zak_test
}  // namespace symmodes
