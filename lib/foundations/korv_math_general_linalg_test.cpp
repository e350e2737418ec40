/*
 * Exercises dense linear algebra routines: LU factoring with back-substitution, inverses and
 * determinants, symmetric and Hermitian eigenproblems, singular values, rank and linear
 * dependence. Small matrices are compared with results worked by hand, while seeded random ones
 * are judged by residuals summed in double, so the checks add little rounding of their own. Arrays
 * count from 1 and are stored by columns. Many of the routines overwrite their arguments, so the
 * tests keep the original or pass a copy wherever a residual needs it. MathGen_Error_Flag and
 * MathGen_Error_Message are global and outlive a call, so the order of failing and good calls
 * matters wherever they are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace korv_math_general_linalg_test {

using cf = std::complex<float>;

// The column count comes from the first row, so the list needs at least one row and no later row
// may be longer than the first. A shorter row would leave its last elements unassigned here.
Array2<float> rows_of(std::initializer_list<std::initializer_list<float>> rows) {
  const int n = static_cast<int>(rows.size());
  const int m = static_cast<int>(rows.begin()->size());
  Array2<float> a(n, m);
  int i = 1;
  for (const auto& r : rows) {
    int j = 1;
    for (float v : r) a(i, j++) = v;
    ++i;
  }
  return a;
}

// Equal arguments repeat the same draws, which keeps the tolerances of the callers meaningful.
// Numbers are drawn down each column, so swapping the two loops would give a different matrix for
// the same seed.
Array2<float> random_matrix(int n, int m, unsigned seed, float lo = -1.0f, float hi = 1.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  Array2<float> a(n, m);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) a(i, j) = u(gen);
  return a;
}

// Largest |(A B - I)(i,j)|, the product formed in double.
double identity_defect(const Array2<float>& a, const Array2<float>& b) {
  const int n = a.rows();
  double worst = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      // The cast on the first factor makes the product and the sum double. In float the rounding
      // of this sum could reach the tolerances of about 1e-6 that callers pass.
      for (int k = 1; k <= n; ++k) s += static_cast<double>(a(i, k)) * b(k, j);
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

// ---- LU -------------------------------------------------------------------

TEST(MathLinalgLU, ScaledPartialPivoting) {
  // Scaled first column: 2/100 and 1/1, so row 2 is the pivot although
  // |2| > |1|; hand elimination gives L = [1 0; 2 1], U = [1 1; 0 98].
  Array2<float> a = rows_of({{2, 100}, {1, 1}});
  // The outputs start at values the call must change, so a routine that leaves them unset fails
  // the checks. The same device recurs in the tests below.
  float parity = 0.0f;
  bool singular = true;
  Array1<int> swaps(2);
  lu_decomp(a, parity, singular, &swaps);
  EXPECT_FALSE(singular);
  EXPECT_EQ(parity, -1.0f);
  // Entry j names the row exchanged with row j at step j. Here step 1 took row 2 and step 2 kept
  // its own row, which makes one exchange and parity -1.
  EXPECT_EQ(swaps, Array1<int>({2, 2}));
  EXPECT_EQ(a, rows_of({{1, 1}, {2, 98}}));
  // A x = (1, 0): x = (-1/98, 1/98).
  Array1<float> b{1.0f, 0.0f};
  // The solution replaces b. The record first turns (1, 0) into (0, 1); the forward step gives 1 -
  // 2*0 = 1, then x2 = 1/98 and x1 = 0 - 1*(1/98) = -1/98.
  lu_backsub(a, swaps, b);
  EXPECT_NEAR(b(1), -1.0f / 98.0f, 1e-8f);
  EXPECT_NEAR(b(2), 1.0f / 98.0f, 1e-8f);
  // Extra columns enter the scales and move with the rows, uneliminated:
  // scales 1000 and 2 make row 2 the pivot (0.5 > 0.001); l21 = 1, u22 = -1.
  Array2<float> wide = rows_of({{1, 1, 1000}, {1, 2, 0}});
  lu_decomp(wide, parity, singular, &swaps);
  EXPECT_FALSE(singular);
  EXPECT_EQ(swaps, Array1<int>({2, 2}));
  EXPECT_EQ(wide, rows_of({{1, 2, 0}, {1, -1, 1000}}));
  // Without the record the factors are the same.
  Array2<float> c = rows_of({{2, 100}, {1, 1}});
  lu_decomp(c, parity, singular);
  EXPECT_EQ(c, a);
}

// Each singular matrix goes through lu_decomp, determinant_r and invert_matrix, which must agree
// on the verdict. Matrices with a zero row are caught before any elimination, the others only when
// a pivot vanishes, and the two paths leave different contents behind.
TEST(MathLinalgLU, SingularCases) {
  struct Case {
    const char* name;
    Array2<float> a;
    bool stops_at_row_test;  // a zero row: a unchanged
  };
  std::vector<Case> cases = {
      {"rank one", rows_of({{1, 2}, {2, 4}}), false},
      {"zero row", rows_of({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}), true},
      {"zero matrix", Array2<float>(3, 3, 0.0f), true},
      {"integer rank two", rows_of({{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}), false},
  };
  for (Case& c : cases) {
    const Array2<float> a0 = c.a;
    float parity = 0.0f;
    bool singular = false;
    // The fill of -1 shows that the record is written even when the row test stops the work: the
    // checks below then expect the identity 1, 2, 3 and parity 1.
    Array1<int> swaps(c.a.rows(), -1);
    lu_decomp(c.a, parity, singular, &swaps);
    EXPECT_TRUE(singular) << c.name;
    if (c.stops_at_row_test) {
      EXPECT_EQ(c.a, a0) << c.name;
      EXPECT_EQ(parity, 1.0f) << c.name;
      for (int i = 1; i <= swaps.size(); ++i) EXPECT_EQ(swaps(i), i) << c.name;
    }
    float det = -1.0f;
    // The untouched copy a0 is needed from here on, because lu_decomp has overwritten c.a with its
    // factors.
    determinant_r(a0, a0.rows(), det);
    EXPECT_EQ(det, 0.0f) << c.name;
    Array2<float> inv;
    bool sing = false;
    invert_matrix(a0, inv, sing);
    EXPECT_TRUE(sing) << c.name;
  }
  // [1 2; 2 4]: the tie 1/2 = 2/4 keeps row 1; the second pivot 4 - 2*2 = 0
  // is replaced by the floor +1e-7.
  Array2<float> a = rows_of({{1, 2}, {2, 4}});
  float parity = 0.0f;
  bool singular = false;
  Array1<int> swaps(2);
  lu_decomp(a, parity, singular, &swaps);
  EXPECT_EQ(swaps, Array1<int>({1, 2}));
  EXPECT_EQ(parity, 1.0f);
  // The multiplier 4th-row style layout is plain here: l21 = 2/1 = 2 sits below the diagonal, in
  // the place of the element it eliminated.
  EXPECT_EQ(a(2, 1), 2.0f);
  EXPECT_EQ(a(2, 2), 1.0e-7f);
  // A tiny negative pivot is replaced by a positive one.
  Array2<float> n = rows_of({{1, 1}, {1, 1 - 1.0e-8f}});
  lu_decomp(n, parity, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(n(2, 2), 1.0e-7f);
}

// The floors are absolute: a row whose largest modulus is at or below 1e-7,
// a pivot at or below 1e-7, and (for invert_matrix) a determinant at or
// below 1e-36 make a matrix singular, whatever the scale of the others.
TEST(MathLinalgLU, AbsoluteFloors) {
  struct Case {
    const char* name;
    Array2<float> a;
    bool singular;
    float det;  // by hand, 0 when singular
  };
  Array2<float> d10(10, 10, 0.0f);  // pivots 1e-4 pass, determinant 1e-40 does not
  for (int i = 1; i <= 10; ++i) d10(i, i) = 1.0e-4f;
  // The largest element is 3e-20, so both rows fall under the 1e-7 row limit although the matrix
  // is well conditioned. The expected determinant is therefore exactly 0 and not 8e-40.
  Array2<float> s20 = rows_of({{3e-20f, 1e-20f}, {1e-20f, 3e-20f}});
  // The matrix diag(1e-8, 1e8) has determinant 1 on paper, yet its first row stays under 1e-7, so
  // singular and 0 are expected. The 1 x 1 entries show on which side the limit lies: 1e-7 counts
  // as singular, 2e-7 does not.
  const Case cases[] = {
      {"diag 1e-8 1e8", rows_of({{1e-8f, 0}, {0, 1e8f}}), true, 0.0f},
      {"1 x 1 at the floor", rows_of({{1e-7f}}), true, 0.0f},
      {"1 x 1 negative below the floor", rows_of({{-5e-8f}}), true, 0.0f},
      {"1 x 1 above the floor", rows_of({{2e-7f}}), false, 2e-7f},
      {"whole matrix of size 1e-20", s20, true, 0.0f},
      {"pivot 1e-8 in a unit row", rows_of({{1, 1}, {1, 1 + 1e-8f}}), true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float det = -1.0f;
    determinant_r(c.a, c.a.rows(), det);
    // The tolerance is relative, so for an expected 0 it is 0 as well and the result must be
    // exactly zero.
    EXPECT_NEAR(det, c.det, 1e-5f * std::fabs(c.det));
    Array2<float> b;
    bool singular = !c.singular;
    invert_matrix(c.a, b, singular);
    EXPECT_EQ(singular, c.singular);
    if (c.a.rows() == 1) {
      // When singular, b holds the factor matrix. For order 1 that is the element itself, even for
      // -5e-8, because the row test stops before a pivot could be replaced by the floor. Otherwise
      // b is the reciprocal in float.
      EXPECT_EQ(b(1, 1), c.singular ? c.a(1, 1) : 1.0f / c.a(1, 1));
    }
  }
  // Order 10, diagonal 1e-4: singular by the determinant, b the factor
  // matrix, here the matrix itself.
  Array2<float> b;
  bool singular = false;
  Array1<int> swaps(10, -1);
  invert_matrix(d10, b, singular, &swaps);
  EXPECT_TRUE(singular);
  EXPECT_EQ(b, d10);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(swaps(i), i);
  float det = -1.0f;
  determinant_r(d10, 10, det);
  // The value 1e-40 lies below the smallest normal float, about 1.2e-38. A build that flushes
  // subnormal results to zero would give 0 here and fail.
  EXPECT_GT(det, 0.0f);  // determinant_r has no determinant floor (1e-40 is subnormal, not 0)
}

// L U must reproduce the rows of A exchanged as the record says.
void expect_factors_reproduce(const Array2<float>& a0, const char* name) {
  // The order is taken from the rows and the matrix must be square. The function returns void
  // because ASSERT_FALSE needs that; a failed assertion leaves only this helper, and the calling
  // test goes on.
  const int n = a0.rows();
  Array2<float> a = a0;
  float parity = 0.0f;
  bool singular = true;
  Array1<int> swaps(n);
  lu_decomp(a, parity, singular, &swaps);
  ASSERT_FALSE(singular) << name;
  Array2<float> p = a0;
  int exchanges = 0;
  // The exchanges are replayed from step 1 upward, since each one acts on the rows as the earlier
  // ones left them. Another order could give a different permutation.
  for (int j = 1; j <= n; ++j)
    if (swaps(j) != j) {
      ++exchanges;
      for (int k = 1; k <= n; ++k) std::swap(p(j, k), p(swaps(j), k));
    }
  // Each real exchange flips the sign, so an odd count must give -1. Entries with swaps(j) = j are
  // not exchanges and do not count.
  EXPECT_EQ(parity, exchanges % 2 ? -1.0f : 1.0f) << name;
  double amax = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) amax = std::max(amax, static_cast<double>(std::fabs(a0(i, j))));
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      // Both factors share one array: multipliers below the diagonal, U on and above it, and the
      // unit diagonal of L not stored, hence the 1 for k = i. With factors [1 1; 2 98], element
      // (2,2) is 2*1 + 1*98 = 100, the second element of the exchanged row (2, 100).
      for (int k = 1; k <= std::min(i, j); ++k) s += (k == i ? 1.0 : static_cast<double>(a(i, k))) * a(k, j);
      EXPECT_NEAR(s, p(i, j), 1e-5 * amax * n) << name << " " << i << "," << j;
    }
}

TEST(MathLinalgLU, InverseTable) {
  struct Case {
    const char* name;
    Array2<float> a;
    double tol;                // on |A B - I|
    bool gauss_jordan = true;  // matinv's floor is relative to the largest element
  };
  std::vector<Case> cases;
  // The first pivot position holds 0, so elimination without exchanges would divide by zero. The
  // inverse of a permutation consists of zeros and ones, which is why the tolerance can be 0.
  cases.push_back({"permutation needs pivoting", rows_of({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}), 0.0});
  cases.push_back({"scaled pivot row", rows_of({{2, 100}, {1, 1}}), 1e-6});
  {
    Array2<float> h(4, 4);
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 4; ++i) h(i, j) = 1.0f / static_cast<float>(i + j - 1);
    cases.push_back({"Hilbert 4", h, 2e-2});  // condition 1.6e4
  }
  {
    Array2<float> d = random_matrix(100, 100, 11, -0.002f, 0.002f);  // det about 0.5^100, above 1e-36
    // The other 99 elements of a row add up to at most 99*0.002 = 0.198, less than 0.5, so the
    // matrix is diagonally dominant and surely invertible. Its determinant is near 8e-31, which
    // clears the limit of 1e-36.
    for (int i = 1; i <= 100; ++i) d(i, i) = 0.5f;
    cases.push_back({"order 100 diagonal 0.5", d, 1e-5});
  }
  {
    Array2<float> s = random_matrix(6, 6, 5);  // rows of some 1e-3
    // The added 3 on the diagonal keeps the matrix away from singular before the scaling. Every
    // row then has elements near 1e-3, far above the absolute row limit of 1e-7.
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) s(i, j) = (s(i, j) + (i == j ? 3.0f : 0.0f)) * 1.0e-3f;
    cases.push_back({"scaled by 1e-3", s, 1e-5});
  }
  cases.push_back({"random 40", random_matrix(40, 40, 3), 2e-3});
  cases.push_back({"1 x 1", rows_of({{-4}}), 0.0});
  for (const Case& c : cases) {
    Array2<float> b;
    bool singular = true;
    Array1<int> swaps(c.a.rows());
    invert_matrix(c.a, b, singular, &swaps);
    ASSERT_FALSE(singular) << c.name;
    ASSERT_EQ(b.rows(), c.a.rows());
    EXPECT_LE(identity_defect(c.a, b), c.tol) << c.name;
    // The inverse is also checked from the other side, with more room: a tolerance of 0 becomes
    // 1e-6*10 = 1e-5, and 2e-3 becomes 2e-2.
    EXPECT_LE(identity_defect(b, c.a), std::max(c.tol, 1e-6) * 10) << c.name;
    // The order 100 case skips this and the Gauss-Jordan comparison and is judged by the two
    // residuals alone.
    if (c.a.rows() <= 40) expect_factors_reproduce(c.a, c.name);
    // Gauss-Jordan agrees.
    if (c.a.rows() <= 40 && c.gauss_jordan) {
      Array2<float> g = c.a;
      bool gs = true;
      // The routine replaces its argument by the inverse, so it works on the copy g while c.a
      // stays available for the residual.
      matinv(g, g.rows(), &gs);
      EXPECT_FALSE(gs) << c.name;
      EXPECT_FALSE(MathGen_Error_Flag) << c.name;
      EXPECT_LE(identity_defect(c.a, g), std::max(c.tol, 1e-6) * 10) << c.name;
    }
  }
  // Only the leading block of a wider matrix is inverted.
  Array2<float> w = rows_of({{2, 0, 99}, {0, 4, 99}});
  Array2<float> b;
  bool singular = true;
  invert_matrix(w, b, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(b, rows_of({{0.5f, 0}, {0, 0.25f}}));
  Array2<float> e(0, 0);
  invert_matrix(e, b, singular);
  EXPECT_FALSE(singular);
}

TEST(MathLinalgLU, Determinants) {
  struct Case {
    const char* name;
    Array2<float> a;
    // The order passed to the routine can be smaller than the matrix; only the leading n x n block
    // counts. The leading block [3 1; 2 4] gives 12 - 2 = 10, and order 0 gives the empty product
    // 1.
    int n;
    float det;  // by hand
  } cases[] = {
      {"scaled pivot", rows_of({{2, 100}, {1, 1}}), 2, -98.0f},
      {"rank one", rows_of({{1, 2}, {2, 4}}), 2, 0.0f},
      {"3 x 3 cofactors", rows_of({{2, -1, 0}, {1, 3, 2}, {0, 1, 4}}), 3, 2 * 10 + 1 * 4},
      {"odd permutation", rows_of({{0, 1, 0}, {1, 0, 0}, {0, 0, 5}}), 3, -5.0f},
      {"leading block", rows_of({{3, 1, 7}, {2, 4, 7}, {7, 7, 7}}), 2, 10.0f},
      {"1 x 1", rows_of({{-2.5f}}), 1, -2.5f},
      {"order 0", rows_of({{5}}), 0, 1.0f},
      {"rows scaled apart", rows_of({{1e-8f, 0}, {0, 1e8f}}), 2, 0.0f},  // a row at the floor
  };
  for (const Case& c : cases) {
    float det = -123.0f;
    determinant_r(c.a, c.n, det);
    // The tolerance is relative for determinants above 1 in size and absolute below: -98 may be
    // off by 9.8e-4, an expected 0 by 1e-5.
    EXPECT_NEAR(det, c.det, 1e-5f * std::max(1.0f, std::fabs(c.det))) << c.name;
  }
  // det(A) det(A^-1) = 1 on a random matrix.
  const Array2<float> r = random_matrix(8, 8, 21);
  Array2<float> ri;
  bool singular = true;
  invert_matrix(r, ri, singular);
  float d1 = 0.0f, d2 = 0.0f;
  determinant_r(r, 8, d1);
  determinant_r(ri, 8, d2);
  EXPECT_NEAR(d1 * d2, 1.0f, 1e-3f);

  struct CCase {
    const char* name;
    std::vector<cf> a;  // by columns
    int n;
    float det;  // |det|^2 by hand
  } ccases[] = {
      {"3+4i", {cf(3, 4)}, 1, 25.0f},
      {"i", {cf(0, 1)}, 1, 1.0f},
      {"[1 i; i 1]", {cf(1, 0), cf(0, 1), cf(0, 1), cf(1, 0)}, 2, 4.0f},       // det = 1 - i^2 = 2
      {"[1+i 2; 0 1-i]", {cf(1, 1), cf(0, 0), cf(2, 0), cf(1, -1)}, 2, 4.0f},  // det = 2
      {"[1 i; -i 1]", {cf(1, 0), cf(0, -1), cf(0, 1), cf(1, 0)}, 2, 0.0f},     // det = 1 + i^2 = 0
      {"order 0", {cf(7, 7)}, 0, 1.0f},
  };
  for (const CCase& c : ccases) {
    // The matrix dimension follows from the number of listed elements, 4 giving 2, and not from
    // c.n, which is 0 in a case that still stores one element. Rounding guards against a root that
    // falls just under an integer.
    const int m = static_cast<int>(std::lround(std::sqrt(static_cast<double>(c.a.size()))));
    Array2<cf> a(m, m);
    // The list goes straight into the storage, which runs down the columns. That is why [1 i; -i
    // 1] is listed as 1, -i, i, 1.
    std::copy(c.a.begin(), c.a.end(), a.data());
    float det = -123.0f;
    // The result is the real squared modulus, not the complex determinant: 3+4i gives 9 + 16 = 25.
    determinant_c(a, c.n, det);
    EXPECT_NEAR(det, c.det, 1e-5f * std::max(1.0f, c.det)) << c.name;
  }
}

TEST(MathLinalgLU, MatinvBlockAndSingular) {
  // Identity: equal moduli, the last wins, exchanges undone.
  Array2<float> id = rows_of({{1, 0}, {0, 1}});
  matinv(id, 2);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(std::fabs(id(i, j)), i == j ? 1.0f : 0.0f);
  // Hand inverse of [4 7; 2 6] is [0.6 -0.7; -0.2 0.4]; the rest untouched.
  Array2<float> a = rows_of({{4, 7, 9}, {2, 6, 9}, {9, 9, 9}});
  // The block has determinant 4*6 - 7*2 = 10, so its inverse is [6 -7; -2 4] divided by 10. The
  // five elements outside it are 9 each and must still add up to 45 afterwards.
  matinv(a, 2);
  EXPECT_NEAR(a(1, 1), 0.6f, 1e-6f);
  EXPECT_NEAR(a(1, 2), -0.7f, 1e-6f);
  EXPECT_NEAR(a(2, 1), -0.2f, 1e-6f);
  EXPECT_NEAR(a(2, 2), 0.4f, 1e-6f);
  EXPECT_EQ(a(1, 3) + a(2, 3) + a(3, 1) + a(3, 2) + a(3, 3), 45.0f);
  Array2<float> one = rows_of({{8}});
  matinv(one, 1);
  EXPECT_EQ(one(1, 1), 0.125f);
  // Order 0 leaves the matrix alone, so the element keeps the value from the call before.
  matinv(one, 0);
  EXPECT_EQ(one(1, 1), 0.125f);
  // A block with a zero pivot is reported and left as it was.
  for (const Array2<float>& s0 : {rows_of({{1, 2}, {2, 4}}), rows_of({{1, 1}, {1, 1}}), Array2<float>(3, 3, 0.0f)}) {
    // The list elements are const, and the untouched s0 is needed to show that a failed call
    // restores its argument.
    Array2<float> s = s0;
    bool singular = false;
    matinv(s, s.rows(), &singular);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(MathGen_Error_Flag);
    EXPECT_NE(trimmed(MathGen_Error_Message).find("singular"), std::string::npos);
    EXPECT_EQ(s, s0);
  }
  // A later call neither tests nor clears: a small non-zero pivot is used
  // and the error pair keeps its state.
  Array2<float> ok = rows_of({{1, 0}, {0, 1e-8f}});
  bool singular = true;
  matinv(ok, 2, &singular);
  EXPECT_FALSE(singular);
  // Floats near 1e8 lie 8 apart, so a tolerance of 1 accepts only 1e8 itself.
  EXPECT_NEAR(ok(2, 2), 1e8f, 1.0f);
  EXPECT_NEAR(ok(1, 1), 1.0f, 1e-7f);
  // The flag was raised by the singular matrices in the loop above. The good call reports success
  // through its own argument only, so the global pair must be reset by hand before other tests
  // look at it.
  EXPECT_TRUE(MathGen_Error_Flag);
  init_err_mathgen();
}

// ---- Eigenproblems ---------------------------------------------------------

Array2<float> symmetric_random(int n, unsigned seed) {
  Array2<float> a = random_matrix(n, n, seed);
  // The lower triangle is copied over the upper one, so the draws above the diagonal are
  // discarded.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i < j; ++i) a(i, j) = a(j, i);
  return a;
}

// A V = V diag(E), V^T V = I, E decreasing, E against hand values when given.
void check_symmetric(const Array2<float>& a, const std::vector<double>& expected, const char* name, float scale) {
  const int n = a.rows();
  // Two extra elements with the fill 99 show that the routine clears everything past n, not just
  // the first n places.
  Array1<float> e(n + 2, 99.0f);
  Array2<float> v(n, n);
  Diagonalize_SYMM(a, n, e, &v);
  ASSERT_FALSE(MathGen_Error_Flag) << name;
  EXPECT_EQ(e(n + 1), 0.0f) << name;
  EXPECT_EQ(e(n + 2), 0.0f) << name;
  // The allowance grows with the order and with the size of the matrix: order 3 and scale 4 give
  // 2.4e-4, while scale 4e-13 gives 2.4e-17. A fixed tolerance would accept any answer for the
  // tiny matrix.
  const double tol = 2e-5 * n * scale;
  for (int j = 1; j <= n; ++j) {
    if (j > 1) {
      EXPECT_GE(e(j - 1), e(j)) << name;
    }
    if (!expected.empty()) {
      EXPECT_NEAR(e(j), expected[static_cast<size_t>(j - 1)], tol) << name << " " << j;
    }
    for (int i = 1; i <= n; ++i) {
      double av = 0.0;
      // The index pair always picks the lower triangle, the only part the solver reads, so the
      // residual refers to the matrix that was really solved.
      for (int k = 1; k <= n; ++k) av += static_cast<double>(a(std::max(i, k), std::min(i, k))) * v(k, j);
      EXPECT_NEAR(av, static_cast<double>(e(j)) * v(i, j), tol) << name << " residual " << i << "," << j;
    }
    for (int k = 1; k <= n; ++k) {
      double s = 0.0;
      for (int i = 1; i <= n; ++i) s += static_cast<double>(v(i, j)) * v(i, k);
      // No scale enters here, because the vectors have unit length whatever the size of the
      // matrix.
      EXPECT_NEAR(s, j == k ? 1.0 : 0.0, 2e-5 * n) << name << " orthonormality " << j << "," << k;
    }
  }
  // Values alone: the same.
  Array1<float> e2(n);
  // Leaving out the vector argument asks for values only. They are compared within the tolerance
  // and not bit for bit.
  Diagonalize_SYMM(a, n, e2);
  for (int j = 1; j <= n; ++j) EXPECT_NEAR(e2(j), e(j), tol) << name;
}

TEST(MathLinalgEigen, SymmetricTable) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char* name;
    Array2<float> a;
    std::vector<double> e;  // by hand, decreasing
    float scale;
  };
  std::vector<Case> cases = {
      {"1 x 1", rows_of({{-3}}), {-3}, 1},
      {"diagonal distinct", rows_of({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}), {3, 2, 1}, 3},
      {"identity (degenerate)", rows_of({{1, 0}, {0, 1}}), {1, 1}, 1},
      {"tridiagonal 2 1", rows_of({{2, 1, 0}, {1, 2, 1}, {0, 1, 2}}), {2 + r2, 2, 2 - r2}, 4},
      {"ones (double zero)", Array2<float>(3, 3, 1.0f), {3, 0, 0}, 3},
      {"2x2 [4 1; 1 4]", rows_of({{4, 1}, {1, 4}}), {5, 3}, 5},
      {"random 12", symmetric_random(12, 9), {}, 4},
  };
  // Eigenvalues scale with the matrix: a matrix of 1e-13 size is not zero.
  Array2<float> tiny = rows_of({{2, 1, 0}, {1, 2, 1}, {0, 1, 2}});
  // This matrix is already tridiagonal and needs no reflection, so its off-diagonal elements of
  // 1e-13 lose nothing to the 1e-12 limit tested further down.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) tiny(i, j) *= 1.0e-13f;
  cases.push_back({"scaled by 1e-13", tiny, {(2 + r2) * 1e-13, 2e-13, (2 - r2) * 1e-13}, 4e-13f});
  // Degenerate pair inside a full matrix: I + u u^T with u = (1, 1, 1, 1)/... .
  Array2<float> deg(4, 4, 0.5f);
  // J, the matrix of ones of order 4, has eigenvalues 4 and three times 0. Hence 1 + 0.5*4 = 3
  // once and 1 three times, a degenerate group in which only orthonormality and the residual fix
  // the vectors.
  for (int i = 1; i <= 4; ++i) deg(i, i) = 1.5f;  // I + 0.5 J: 3, 1, 1, 1
  cases.push_back({"I + J/2", deg, {3, 1, 1, 1}, 3});
  for (const Case& c : cases) check_symmetric(c.a, c.e, c.name, c.scale);
}

// A row whose elements left of the diagonal add up to at most 1e-12 is taken
// as reduced: no reflection mixes the other rows into it.
TEST(MathLinalgEigen, RowsOfAtMost1e12AreNotReflected) {
  struct Case {
    const char* name;
    float coupling;      // A(3,1) = A(1,3)
    bool exact_vectors;  // vectors are the unit columns (3, 2, 1 in order)
  };
  const Case cases[] = {
      {"coupling 5e-13", 5.0e-13f, true},
      {"coupling 1e-12", 1.0e-12f, true},
      {"coupling 1e-3", 1.0e-3f, false},
  };
  for (const Case& c : cases) {
    Array2<float> a = rows_of({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    // The solver reads A(3,1); the mirrored element keeps the matrix symmetric for the reader. The
    // limit is inclusive, as the case of exactly 1e-12 shows.
    a(3, 1) = a(1, 3) = c.coupling;
    Array1<float> e(3);
    Array2<float> v(3, 3);
    Diagonalize_SYMM(a, 3, e, &v);
    ASSERT_FALSE(MathGen_Error_Flag) << c.name;
    if (!c.exact_vectors) {
      // The coupling moves the values by about c^2 / 2 and tilts the vectors.
      EXPECT_NEAR(e(1), 3.0 + 0.5e-6, 1e-6) << c.name;
      // To first order the tilt is the coupling over the gap, 1e-3/(3 - 1) = 5e-4, and the value 3
      // moves by 1e-6/2 = 5e-7. The modulus is taken because the sign of an eigenvector is
      // arbitrary.
      EXPECT_NEAR(std::abs(v(1, 1)), 0.5e-3, 1e-5) << c.name;
      continue;
    }
    // Equality is exact because the small coupling is dropped and not merely rotated away. Value 3
    // belongs to row 3, so the third unit vector comes first.
    EXPECT_EQ(e, Array1<float>({3, 2, 1})) << c.name;
    EXPECT_EQ(v, rows_of({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}})) << c.name;
  }
}

TEST(MathLinalgEigen, SymmetricArgumentsAndStrictUpperIgnored) {
  // The entries 77, -5 and 33 above the diagonal would change the eigenvalues visibly if they were
  // read.
  Array2<float> a = rows_of({{2, 77, -5}, {1, 2, 33}, {0, 1, 2}});  // lower: tridiagonal 2 1
  Array1<float> e(3);
  Diagonalize_SYMM(a, 3, e);
  EXPECT_NEAR(e(1), 2 + std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(e(3), 2 - std::sqrt(2.0f), 1e-5f);
  // n larger than A: message, E zero, V untouched.
  Array2<float> small(3, 2, 1.0f), v(3, 3, 7.0f);
  Array1<float> e3(3, 5.0f);
  Diagonalize_SYMM(small, 3, e3, &v);
  EXPECT_TRUE(MathGen_Error_Flag);
  // The expected text starts with a blank, so trimmed must keep leading blanks; the same holds for
  // the other messages compared here.
  EXPECT_EQ(trimmed(MathGen_Error_Message), " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(e3, Array1<float>(3, 0.0f));
  EXPECT_EQ(v(1, 1), 7.0f);
  // n = 0: E zero, pair clear.
  Diagonalize_SYMM(small, 0, e3, &v);
  EXPECT_FALSE(MathGen_Error_Flag);
  EXPECT_EQ(e3, Array1<float>(3, 0.0f));
  // eigsrt with io = 1 moves the columns with their values.
  Array1<float> dv{1, 3, 2};
  Array2<float> vv = rows_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // Sorting 1, 3, 2 downward takes the columns in the order 2, 3, 1, so the first column becomes
  // the second unit vector. The last argument 0, used below, sorts the values without the columns.
  eigsrt(dv, vv, 3, 1);
  EXPECT_EQ(dv, Array1<float>({3, 2, 1}));
  EXPECT_EQ(vv, rows_of({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
  // tqli alone on a tridiagonal (2 on the diagonal, 1 beside): 2 + 2 cos(k pi/4).
  Array1<float> d{2, 2, 2}, sub{0, 1, 1};
  tqli1(d, sub, 3);
  Array2<float> dummy(3, 3);
  // The iteration leaves the values in no promised order, so they are sorted before being
  // compared. For k = 1, 2, 3 the formula gives 3.414, 2 and 0.586.
  eigsrt(d, dummy, 3, 0);
  EXPECT_NEAR(d(1), 2 + std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(d(2), 2.0f, 1e-5f);
}

// Hermitian: A V = V diag(E), V^H V = I (also for repeated eigenvalues).
void check_hermitian(const Array2<cf>& a, const std::vector<double>& expected, const char* name, float scale) {
  const int n = a.rows();
  Array1<float> e(n);
  Array2<cf> v(n, n);
  Diagonalize_HERM(a, n, e, &v);
  ASSERT_FALSE(MathGen_Error_Flag) << name;
  const double tol = 3e-5 * n * scale;
  for (int j = 1; j <= n; ++j) {
    if (j > 1) {
      EXPECT_GE(e(j - 1), e(j)) << name;
    }
    if (!expected.empty()) {
      EXPECT_NEAR(e(j), expected[static_cast<size_t>(j - 1)], tol) << name << " " << j;
    }
    for (int i = 1; i <= n; ++i) {
      std::complex<double> av = 0.0;
      for (int k = 1; k <= n; ++k) av += std::complex<double>(a(i, k)) * std::complex<double>(v(k, j));
      EXPECT_NEAR(std::abs(av - static_cast<double>(e(j)) * std::complex<double>(v(i, j))), 0.0, tol)
          << name << " residual " << i << "," << j;
    }
    for (int k = 1; k <= n; ++k) {
      std::complex<double> s = 0.0;
      // The first factor must be conjugated. Without it the vector (1, i) would have the squared
      // length 1 + i*i = 0 instead of 2.
      for (int i = 1; i <= n; ++i) s += std::conj(std::complex<double>(v(i, j))) * std::complex<double>(v(i, k));
      EXPECT_NEAR(std::abs(s - (j == k ? 1.0 : 0.0)), 0.0, 3e-5 * n) << name << " orthonormality " << j << "," << k;
    }
  }
  Array1<float> e2(n);
  Diagonalize_HERM(a, n, e2);
  for (int j = 1; j <= n; ++j) EXPECT_NEAR(e2(j), e(j), tol) << name;
}

// The matrix is always square, with the number of rows used for both dimensions, so each inner
// list must have that many elements.
Array2<cf> complex_rows(std::initializer_list<std::initializer_list<cf>> rows) {
  const int n = static_cast<int>(rows.size());
  Array2<cf> a(n, n);
  int i = 1;
  for (const auto& r : rows) {
    int j = 1;
    for (cf v : r) a(i, j++) = v;
    ++i;
  }
  return a;
}

// A random Hermitian matrix: real diagonal, elements in [-1, 1].
Array2<cf> random_hermitian(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> r(-1, 1);
  Array2<cf> a(n, n);
  // Only the upper triangle and the diagonal are drawn, and each element above the diagonal is
  // mirrored as its conjugate. A diagonal element takes one real draw, since a Hermitian matrix
  // cannot have an imaginary part there.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      a(i, j) = i == j ? cf(r(gen)) : cf(r(gen), r(gen));
      a(j, i) = std::conj(a(i, j));
    }
  return a;
}

TEST(MathLinalgEigen, HermitianTable) {
  const cf I(0, 1);
  struct Case {
    const char* name;
    Array2<cf> a;
    std::vector<double> e;
    float scale;
  };
  std::vector<Case> cases = {
      {"1 x 1", complex_rows({{cf(2.5f)}}), {2.5}, 3},
      {"[2 i; -i 2]", complex_rows({{2.0f, I}, {-I, 2.0f}}), {3, 1}, 3},
      {"complex identity 2", complex_rows({{1.0f, 0.0f}, {0.0f, 1.0f}}), {1, 1}, 1},
      {"complex identity 3", complex_rows({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}), {1, 1, 1}, 1},
      {"real symmetric", complex_rows({{2.0f, 1.0f}, {1.0f, 2.0f}}), {3, 1}, 3},
  };
  // I + u u^H, u = (1, i, 1 - i): eigenvalues 1 + |u|^2 = 5 and 1 (twice).
  {
    // The squared length of u is 1 + 1 + 2 = 4. Vectors orthogonal to u keep the eigenvalue 1,
    // which gives the repeated pair.
    const cf u[3] = {1.0f, I, cf(1, -1)};
    Array2<cf> a(3, 3);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) a(i, j) = (i == j ? 1.0f : 0.0f) + u[i - 1] * std::conj(u[j - 1]);
    cases.push_back({"I + u u^H", a, {5, 1, 1}, 5});
  }
  cases.push_back({"random 6", random_hermitian(6, 4), {}, 4});
  for (const Case& c : cases) check_hermitian(c.a, c.e, c.name, c.scale);

  Array2<cf> small(2, 2);
  Array1<float> e(3, 4.0f);
  Diagonalize_HERM(small, 3, e);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(trimmed(MathGen_Error_Message), " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(e, Array1<float>(3, 0.0f));
}

// A simple eigenvalue takes its vector straight from the real problem of
// order 2n: V(i, j) = M(i, 2j-1) + i M(n+i, 2j-1), E(j) = w(2j-1), with M the
// real form [Re A, -Im A; Im A, Re A] reduced, iterated and sorted.
TEST(MathLinalgEigen, HermitianSimpleValuesTakeTheOddColumns) {
  const cf I(0, 1);
  const std::vector<Array2<cf>> cases = {complex_rows({{2.0f, I}, {-I, 2.0f}}), random_hermitian(5, 11)};
  for (const Array2<cf>& a : cases) {
    const int n = a.rows(), n2 = 2 * n;
    Array2<float> m(n2, n2);
    // For the 2 x 2 case, A(1,2) = i puts 1 at m(3,2) and -1 at m(1,4). The result is real and
    // symmetric, and has each eigenvalue of A twice.
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        m(i, j) = m(n + i, n + j) = a(i, j).real();
        m(n + i, j) = a(i, j).imag();
        m(i, n + j) = -a(i, j).imag();
      }
    Array1<float> w(n2), sub(n2);
    // The three calls must run in this order on the same m: tred2 leaves the transformation there,
    // tqli2 turns it into eigenvectors, and eigsrt moves the columns along with the values.
    tred2(m, n2, w, sub);
    tqli2(w, sub, n2, m);
    eigsrt(w, m, n2, 1);
    // Sorted values come in equal pairs, so a step of 2 compares neighbouring eigenvalues of A: 3
    // and 1 in the first case. If two pairs nearly met, the odd columns alone would no longer be
    // certain to give independent complex vectors.
    for (int k = 1; k + 2 <= n2; k += 2) ASSERT_GT(w(k) - w(k + 2), 1e-3f) << "values not simple";
    Array1<float> e(n);
    Array2<cf> v(n, n);
    Diagonalize_HERM(a, n, e, &v);
    ASSERT_FALSE(MathGen_Error_Flag);
    for (int j = 1; j <= n; ++j) {
      // Equality is exact, so Diagonalize_HERM has to perform the same arithmetic as the sequence
      // above. Any change to the order of operations on one side breaks this test even when the
      // accuracy is just as good.
      EXPECT_EQ(e(j), w(2 * j - 1)) << n << " value " << j;
      for (int i = 1; i <= n; ++i) EXPECT_EQ(v(i, j), cf(m(i, 2 * j - 1), m(n + i, 2 * j - 1))) << n << " " << i << "," << j;
    }
  }
}

// ---- Singular value decomposition ------------------------------------------

template <class T>
void check_svd(const Array2<T>& a0, const std::vector<double>& sv, const char* name, double tol) {
  const int m = a0.rows(), n = a0.cols();
  Array2<T> u = a0;
  Array1<T> w(n);
  Array2<T> v(n, n);
  // The branch for the other precision is discarded at compile time, so each instantiation calls
  // only the routine that matches T.
  if constexpr (std::is_same_v<T, double>) {
    SVDcmp_dp(u, w, v);
  } else {
    SVDcmp_sp(u, w, v);
  }
  ASSERT_FALSE(MathGen_Error_Flag) << name;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += static_cast<double>(u(i, k)) * w(k) * v(j, k);
      EXPECT_NEAR(s, a0(i, j), tol) << name << " U S V^T " << i << "," << j;
    }
  for (int j = 1; j <= n; ++j) {
    EXPECT_GE(w(j), 0.0) << name;
    for (int k = 1; k <= n; ++k) {
      double s = 0.0;
      for (int i = 1; i <= n; ++i) s += static_cast<double>(v(i, j)) * v(i, k);
      EXPECT_NEAR(s, j == k ? 1.0 : 0.0, tol) << name << " V^T V " << j << "," << k;
      // For a zero singular value the column of U is not determined by the product, and with more
      // columns than rows they cannot all be orthonormal: the 1 x 2 matrix (3 4) has a U of two
      // columns of length one.
      if (w(j) > tol && w(k) > tol) {  // columns of U for non-zero values
        double t = 0.0;
        for (int i = 1; i <= m; ++i) t += static_cast<double>(u(i, j)) * u(i, k);
        EXPECT_NEAR(t, j == k ? 1.0 : 0.0, tol) << name << " U^T U " << j << "," << k;
      }
    }
  }
  if (!sv.empty()) {
    std::vector<double> got(w.begin(), w.end());
    // Sorting through reverse iterators gives decreasing order. The routine is not required to
    // deliver w sorted, so the copy is sorted and w keeps its pairing with U and V.
    std::sort(got.rbegin(), got.rend());
    for (size_t i = 0; i < sv.size(); ++i) EXPECT_NEAR(got[i], sv[i], tol) << name << " value " << i;
  }
}

// The tables are written in float, and widening to double is exact, so both precisions start from
// identical numbers.
template <class T>
Array2<T> cast_matrix(const Array2<float>& a) {
  Array2<T> r(a.rows(), a.cols());
  for (int j = 1; j <= a.cols(); ++j)
    for (int i = 1; i <= a.rows(); ++i) r(i, j) = static_cast<T>(a(i, j));
  return r;
}

TEST(MathLinalgSVD, ReconstructionTable) {
  struct Case {
    const char* name;
    Array2<float> a;
    std::vector<double> sv;  // by hand, decreasing
  };
  // Rank two 4 x 4: the outer products (1,2,0,1)(1,0,1,1)^T + (0,1,1,0)(2,1,0,0)^T.
  Array2<float> r2(4, 4);
  // Each matrix element is the sum of two products; for instance r2(2,1) = 2*1 + 1*2 = 4. The two
  // vectors on each side are linearly independent, which fixes the rank at two.
  const float x1[] = {1, 2, 0, 1}, y1[] = {1, 0, 1, 1}, x2[] = {0, 1, 1, 0}, y2[] = {2, 1, 0, 0};
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) r2(i, j) = x1[i - 1] * y1[j - 1] + x2[i - 1] * y2[j - 1];
  std::vector<Case> cases = {
      {"(3)", rows_of({{3}}), {3}},
      {"(-3)", rows_of({{-3}}), {3}},
      {"diag(1, 2)", rows_of({{1, 0}, {0, 2}}), {2, 1}},
      {"1 x 2 (3 4)", rows_of({{3, 4}}), {5, 0}},
      {"2 x 1 (3; 4)", rows_of({{3}, {4}}), {5}},
      {"ones 2 x 2", Array2<float>(2, 2, 1.0f), {2, 0}},
      {"zero 3 x 2", Array2<float>(3, 2, 0.0f), {0, 0}},
      {"Jordan-like 3 x 3", rows_of({{1, 1, 0}, {0, 1, 1}, {0, 0, 1}}), {}},
      {"random 5 x 3", random_matrix(5, 3, 1), {}},
      {"random 3 x 5", random_matrix(3, 5, 2), {}},
      {"random 9 x 9", random_matrix(9, 9, 3), {}},
      {"rank two 4 x 4", r2, {}},
  };
  for (const Case& c : cases) {
    // One table serves both precisions, with a tolerance suited to each: 1e-12 in double, 5e-6 in
    // float.
    check_svd(cast_matrix<double>(c.a), c.sv, c.name, 1e-12);
    check_svd(cast_matrix<float>(c.a), c.sv, c.name, 5e-6);
  }
  // Rank two: exactly two values above rounding.
  Array2<double> u = cast_matrix<double>(r2);
  Array1<double> w(4);
  Array2<double> v(4, 4);
  SVDcmp_dp(u, w, v);
  int big = 0;
  // Each comparison adds 1 or 0. The other two values need not be exactly zero, only within 1e-12.
  for (double s : w) big += s > 1e-12;
  EXPECT_EQ(big, 2);
}

TEST(MathLinalgSVD, ShapesAndEmpty) {
  // Mismatched w or v: message, nothing written.
  Array2<double> a(2, 2, 1.0);
  // Two columns need w of length 2 and V of 2 x 2. Here w is too long, and in the float call below
  // V has a column too many.
  Array1<double> w3(3, 7.0);
  Array2<double> v(2, 2, 7.0);
  SVDcmp_dp(a, w3, v);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(trimmed(MathGen_Error_Message), " => Physical dimensions of arguments in SVDcmp_dp are not compatible");
  EXPECT_EQ(a, Array2<double>(2, 2, 1.0));
  EXPECT_EQ(w3, Array1<double>(3, 7.0));
  Array2<float> af(2, 2, 1.0f), vf(2, 3, 7.0f);
  Array1<float> wf(2);
  SVDcmp_sp(af, wf, vf);
  EXPECT_EQ(trimmed(MathGen_Error_Message), " => Physical dimensions of arguments in SVDcmp_sp are not compatible");
  // A later good call clears the flag.
  Array1<double> w2(2);
  // The rejected call left a unchanged, so the same matrix can be used for the good one.
  SVDcmp_dp(a, w2, v);
  EXPECT_FALSE(MathGen_Error_Flag);
  // No rows: w zero, v the identity.
  Array2<double> e(0, 3);
  Array1<double> we(3, 5.0);
  Array2<double> ve(3, 3, 5.0);
  SVDcmp_dp(e, we, ve);
  EXPECT_FALSE(MathGen_Error_Flag);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(we(j), 0.0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ve(i, j), i == j ? 1.0 : 0.0);
  }
  // All-zero matrix: U has 1 on its leading diagonal.
  Array2<double> z(2, 3, 0.0);
  Array1<double> wz(3);
  Array2<double> vz(3, 3);
  SVDcmp_dp(z, wz, vz);
  // The third column has no diagonal place in a matrix of two rows, so it must be all zero.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(z(i, j), i == j ? 1.0 : 0.0);
}

TEST(MathLinalgSVD, PythagAndOuterProduct) {
  // Squaring 1e200 directly would overflow, so that case passes only if the routine scales first.
  // The last two cases show that the arguments are not interchangeable at the very bottom: 5e-324
  // survives as the first one but gives 0 as the second.
  struct Case {
    double p, q, r;
  } cases[] = {{3, 4, 5},           {4, 3, 5},     {-3, 4, 5},
               {3, -4, 5},          {0, 0, 0},     {1e200, 1e200, 1e200 * std::sqrt(2.0)},
               {5e-324, 0, 5e-324}, {0, 5e-324, 0}};
  for (const Case& c : cases) {
    // The tolerance is relative and becomes 0 for the expected results 0 and 5e-324, which must
    // therefore match exactly.
    EXPECT_NEAR(pythag_dp(c.p, c.q), c.r, 1e-15 * c.r) << c.p << " " << c.q;
  }
  // The square of 3e30 is beyond the float range of about 3.4e38. The tolerance 1e24 is roughly
  // three float steps at 5e30.
  EXPECT_NEAR(pythag_sp(3e30f, 4e30f), 5e30f, 1e24f);
  EXPECT_EQ(pythag_sp(0.0f, 1e-40f), 0.0f);
  const Array2<double> o = outerprod_dp(Array1<double>{1, 2}, Array1<double>{3, 4, 5});
  ASSERT_EQ(o.rows(), 2);
  ASSERT_EQ(o.cols(), 3);
  // The second vector is 3, 4, 5, that is j + 2, so element (2,3) must be 2*5 = 10.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(o(i, j), i * (j + 2.0));
  EXPECT_EQ(outerprod_sp(Array1<float>(0), Array1<float>{1}).size(), 0u);
}

// ---- Rank and linear dependence ---------------------------------------------

TEST(MathLinalgRank, RankTable) {
  // The tolerance is absolute and strict. The matrix (2) has rank 1 at tol 1, where a ratio to the
  // largest value would give 1 > 1 and so rank 0; at tol 2 the rank is 0. In the integer 3 x 3
  // case row 3 is twice row 2 minus row 1, hence rank two.
  struct Case {
    const char* name;
    Array2<float> a;
    double tol;
    int rank;
  } cases[] = {
      {"ones 2 x 2", Array2<float>(2, 2, 1.0f), 1e-6, 1},
      {"identity 3", rows_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1e-6, 3},
      {"zero", Array2<float>(3, 3, 0.0f), 1e-6, 0},
      {"(2) tol 1", rows_of({{2}}), 1.0, 1},
      {"(2) tol 2: equal does not count", rows_of({{2}}), 2.0, 0},
      {"integer rank two 3 x 3", rows_of({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 1e-4, 2},
      {"wide 2 x 4", rows_of({{1, 0, 2, 0}, {0, 1, 0, 3}}), 1e-6, 2},
      {"no columns", Array2<float>(3, 0), 1e-6, 0},
  };
  for (const Case& c : cases) {
    int r = -1;
    rank_dp(cast_matrix<double>(c.a), c.tol, r);
    EXPECT_EQ(r, c.rank) << c.name;
    r = -1;
    rank_sp(c.a, static_cast<float>(c.tol), r);
    EXPECT_EQ(r, c.rank) << c.name;
  }
}

TEST(MathLinalgRank, LinearDependenceReal) {
  const Array2<float> b = rows_of({{1, 0, 0}, {0, 1, 0}});
  // Here na is the used length of a, and nb and mb are the used rows and columns of b. A length
  // equal to mb adds a as a row; a length equal to nb, as in the column cases, adds it as a
  // column. The flag info is true for dependent, and also whenever the arguments are rejected.
  struct Case {
    const char* name;
    Array1<float> a;
    int na, nb, mb;
    Array2<float> b;
    bool info;
    const char* message;  // nullptr: no error
  };
  // With mb = 0 nothing is held yet, so only a negligible vector counts as dependent. Three
  // independent rows of length 3 already fill the space, so a fourth must be dependent. The
  // verdict covers the whole set: (0, 0, 1) is new to the rows (1, 2, 0), yet these repeat each
  // other and info is true.
  std::vector<Case> cases = {
      {"independent row", {0, 0, 1}, 3, 2, 3, b, false, nullptr},
      {"combination of rows", {1, 1, 0}, 3, 2, 3, b, true, nullptr},
      {"negligible vector", {0, 0, 1e-7f}, 3, 2, 3, b, true, nullptr},
      {"rows: nb >= mb", {1, 2, 3}, 3, 3, 3, rows_of({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), true, nullptr},
      {"rows of b already dependent", {0, 0, 1}, 3, 2, 3, rows_of({{1, 2, 0}, {1, 2, 0}}), true, nullptr},
      {"columns: first vector", {1, 2}, 2, 2, 0, Array2<float>(2, 1), false, nullptr},
      {"columns: first vector zero", {0, 0}, 2, 2, 0, Array2<float>(2, 1), true, nullptr},
      {"columns: independent", {0, 1, 0}, 3, 3, 1, rows_of({{1}, {0}, {1}}), false, nullptr},
      {"columns: parallel", {2, 0, 2}, 3, 3, 1, rows_of({{1}, {0}, {1}}), true, nullptr},
      {"incompatible length",
       {1, 2, 3, 4},
       4,
       2,
       3,
       b,
       true,
       " Linear_DependentR: input dimension of vector incompatible with matrix"},
      {"na beyond a", {1, 2}, 3, 2, 3, b, true, " Linear_DependentR: Error in dimension of input matrix or vector"},
      {"nb beyond b", {1, 2, 3}, 3, 3, 3, b, true, " Linear_DependentR: Error in dimension of input matrix or vector"},
  };
  for (const Case& c : cases) {
    bool info = !c.info;
    Linear_DependentR(c.a, c.na, c.b, c.nb, c.mb, info);
    EXPECT_EQ(info, c.info) << c.name;
    EXPECT_EQ(MathGen_Error_Flag, c.message != nullptr) << c.name;
    if (c.message) {
      EXPECT_EQ(trimmed(MathGen_Error_Message), c.message) << c.name;
    }
  }
}

TEST(MathLinalgRank, LinearDependenceIntegerAndComplex) {
  // Integer rows (1 0 0), (0 1 0).
  Array2<int> bi(2, 3, 0);
  bi(1, 1) = 1;
  bi(2, 2) = 1;
  bool info = true;
  Linear_DependentI(Array1<int>{0, 0, 5}, 3, bi, 2, 3, info);
  EXPECT_FALSE(info);
  // The vector equals 3 times the first row minus 4 times the second, while the 5 in the call
  // above stands in a column where both rows are 0.
  Linear_DependentI(Array1<int>{3, -4, 0}, 3, bi, 2, 3, info);
  EXPECT_TRUE(info);
  // 2^24 + 1 enters as 2^24: (2^24 + 1, 2^24) is then parallel to (1, 1).
  Array2<int> b1(1, 2, 1);
  // Float holds every integer only up to 2^24 = 16777216; the next one, 16777217, is rounded to
  // it.
  Linear_DependentI(Array1<int>{16777217, 16777216}, 2, b1, 1, 2, info);
  EXPECT_TRUE(info);
  // The matrix has three columns and the call claims four, so the dimension check must reject it.
  Linear_DependentI(Array1<int>{1, 2, 3}, 2, bi, 2, 4, info);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(trimmed(MathGen_Error_Message), " Linear_DependentI: Error in dimension of input matrix or vector");

  // One complex row (1, i): i times it is dependent, its conjugate is not.
  const cf I(0, 1);
  Array2<cf> bc(1, 2);
  bc(1, 1) = 1.0f;
  bc(1, 2) = I;
  Linear_DependentC(Array1<cf>{I, -1.0f}, 2, bc, 1, 2, info);
  EXPECT_TRUE(info);
  // The rejected integer call above left the flag set, so this also shows that a good call clears
  // it.
  EXPECT_FALSE(MathGen_Error_Flag);
  // The rows (1, i) and (1, -i) have determinant -i - i = -2i, which is not zero, so they are
  // independent.
  Linear_DependentC(Array1<cf>{1.0f, -I}, 2, bc, 1, 2, info);
  EXPECT_FALSE(info);
  // Columns: (1, i, 0) held; (2i, -2, 0) = 2i times it; (0, 0, 1 + i) is new.
  Array2<cf> col(3, 1);
  col(1, 1) = 1.0f;
  col(2, 1) = I;
  Linear_DependentC(Array1<cf>{cf(0, 2), cf(-2, 0), 0.0f}, 3, col, 3, 1, info);
  EXPECT_TRUE(info);
  Linear_DependentC(Array1<cf>{0.0f, 0.0f, cf(1, 1)}, 3, col, 3, 1, info);
  EXPECT_FALSE(info);
  // A length of 2 matches neither the 3 rows nor the 1 column of the matrix, so the vector cannot
  // be placed and info comes back true.
  Linear_DependentC(Array1<cf>{1.0f, 1.0f}, 2, col, 3, 1, info);
  EXPECT_TRUE(info);
  EXPECT_EQ(trimmed(MathGen_Error_Message), " Linear_DependentC: input dimension of vector incompatible with matrix");
}

}  // namespace korv_math_general_linalg_test

}  // namespace korv
