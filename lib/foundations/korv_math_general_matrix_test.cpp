/*
 * Checks the vector and matrix helpers against values worked out by hand and, for the median and
 * the segment points, against a simpler independent calculation. Tables of cases run through one
 * loop per test, with the input attached to many of the checks so that a failure can be traced.
 * The tests share only the small builders at the top and no state, so they can run in any order.
 * Outputs passed by reference are often preset to an impossible value, which shows whether the
 * call wrote them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "korv_math_general.h"

namespace korv {
namespace korv_math_general_matrix_test {

// The call parentheses keep the commas of a braced list together inside the EXPECT macros, where a
// bare braced array would be split into several macro arguments.
Array1<float> fv(std::initializer_list<float> v) { return Array1<float>(v); }
Array1<int> iv(std::initializer_list<int> v) { return Array1<int>(v); }

// With this metric the products reduce to plain dot products, so (1,2,2) has length 3.
Array2<float> identity(int n) {
  Array2<float> g(n, n, 0.0f);
  for (int i = 1; i <= n; ++i) g(i, i) = 1.0f;
  return g;
}

TEST(MathMatrix, EuclideanNormAvoidsOverflowAndUnderflow) {
  struct Case {
    std::vector<float> x;
    float expected;  // 3-4-5 triangles and their scalings
  } cases[] = {
      {{3.0f, 4.0f}, 5.0f},
      {{3.0e30f, 4.0e30f}, 5.0e30f},        // squares overflow single precision
      {{3.0e-25f, 4.0e-25f}, 5.0e-25f},     // squares underflow
      {{3.0e30f, 4.0f, 4.0e30f}, 5.0e30f},  // large and intermediate mixed
      {{3.0e-25f, 0.0f, 4.0e-25f}, 5.0e-25f},
      {{1.0f, 2.0f, 2.0f, 0.0f}, 3.0f},
      {{1.0e-21f, 1.0f}, 1.0f},  // small and intermediate mixed
  };
  for (const Case& c : cases) {
    Array1<float> x(static_cast<int>(c.x.size()));
    std::copy(c.x.begin(), c.x.end(), x.begin());
    // The ratio is compared because one absolute tolerance could not serve results from 5e-25 to
    // 5e30.
    EXPECT_NEAR(euclidean_norm(x.size(), x) / c.expected, 1.0f, 1.0e-6f) << c.x[0];
  }
  EXPECT_EQ(euclidean_norm(0, fv({3.0f, 4.0f})), 0.0f);
  EXPECT_EQ(euclidean_norm(1, fv({-3.0f, 4.0f})), 3.0f);  // only x(1..n)
}

TEST(MathMatrix, MetricProducts) {
  // Hexagonal metric a = b = 2, gamma = 120 deg: |(1,1,0)| = 2, (1,0,0).(0,1,0) = -2.
  Array2<float> g(3, 3, 0.0f);
  g(1, 1) = g(2, 2) = 4.0f;
  g(3, 3) = 9.0f;
  g(1, 2) = g(2, 1) = -2.0f;
  // g (1,1,0) is (2,2,0), whose product with (1,1,0) is 4, with root 2.
  EXPECT_NEAR(norm_i(iv({1, 1, 0}), g), 2.0f, 1e-6f);
  EXPECT_NEAR(norm_r(fv({0.0f, 0.0f, 1.0f}), g), 3.0f, 1e-6f);
  EXPECT_NEAR(scalar_i(iv({1, 0, 0}), iv({0, 1, 0}), g), -2.0f, 1e-6f);
  EXPECT_NEAR(scalar_r(fv({1, 2, 0}), fv({0, 1, 1}), g), 1.0f * -2.0f + 2.0f * 4.0f, 1e-6f);
  EXPECT_NEAR(norm_r(fv({1, 2, 2}), identity(3)), 3.0f, 1e-6f);
  // Shape mismatches give 2^-126.
  const float bad = std::ldexp(1.0f, -126);
  // An exact match also shows that the norm returns the marker itself and not its square root,
  // 2^-63.
  EXPECT_EQ(norm_r(fv({1, 2, 2}), identity(2)), bad);
  // The row count fits and only the column count is wrong, so both extents have to be tested.
  EXPECT_EQ(norm_i(iv({1, 2, 2}), Array2<float>(3, 2, 1.0f)), bad);
  EXPECT_EQ(scalar_r(fv({1, 2, 2}), fv({1, 2}), identity(3)), bad);
  EXPECT_EQ(scalar_i(iv({1, 2}), iv({1, 2}), identity(3)), bad);
  // A 0 x 0 metric agrees with an empty vector, so this is an empty sum and not a mismatch.
  EXPECT_EQ(norm_r(Array1<float>(0), Array2<float>(0, 0)), 0.0f);
  // Not positive definite: the root of a negative sum.
  EXPECT_TRUE(std::isnan(norm_r(fv({1, 0}), Array2<float>(2, 2, -1.0f))));
}

TEST(MathMatrix, TracesAndTriangles) {
  Array2<float> a(2, 3);
  Array2<int> ai(3, 2);
  Array2<std::complex<float>> c(2, 2);
  // Each value spells its own row and column, 21 being row 2, column 1, so a transposed access
  // shows up at once.
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 2; ++i) a(i, j) = static_cast<float>(10 * i + j);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) ai(i, j) = 10 * i + j;
  c(1, 1) = {1, 2};
  c(2, 2) = {3, -5};
  // An off-diagonal value this large would be obvious if it entered the trace.
  c(1, 2) = {100, 100};
  EXPECT_EQ(trace_r(a), 11.0f + 22.0f);
  EXPECT_EQ(trace_i(ai), 11 + 22);
  EXPECT_EQ(trace_c(c), std::complex<float>(4, -3));
  EXPECT_EQ(trace_r(Array2<float>()), 0.0f);

  // 2 x 2 into 3 x 3: third row and column zero.
  Array2<int> b(2, 2);
  b(1, 1) = 1, b(2, 1) = 2, b(1, 2) = 3, b(2, 2) = 4;
  const Array2<int> lo = lower_triangular_i(b, 3), up = upper_triangular_i(b, 3);
  ASSERT_EQ(lo.rows(), 3);
  ASSERT_EQ(lo.cols(), 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      // v is b padded with zeros to 3 x 3; the diagonal is expected in both triangles.
      const int v = (i <= 2 && j <= 2) ? b(i, j) : 0;
      EXPECT_EQ(lo(i, j), j <= i ? v : 0) << i << j;
      EXPECT_EQ(up(i, j), i <= j ? v : 0) << i << j;
    }
  const Array2<float> lr = lower_triangular_r(a, 2), ur = upper_triangular_r(a, 1);
  EXPECT_EQ(lr(2, 1), 21.0f);
  EXPECT_EQ(lr(1, 2), 0.0f);
  EXPECT_EQ(ur.rows(), 1);
  EXPECT_EQ(ur(1, 1), 11.0f);
  EXPECT_EQ(lower_triangular_r(a, 0).size(), 0u);
}

TEST(MathMatrix, ExtremeLocations) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(imaxloc_i(iv({1, 5, 5})), 2);
  EXPECT_EQ(iminloc_i(iv({3, -1, 4, -1})), 2);
  EXPECT_EQ(iminloc_r(fv({2, 1, 1})), 2);
  // The leading NaN matters: a search that started from a(1) would compare everything with NaN and
  // stay at 1.
  EXPECT_EQ(imaxloc_r(fv({nan, -3, 7, nan})), 3);
  EXPECT_EQ(iminloc_r(fv({nan, 8, -2})), 3);
  EXPECT_EQ(imaxloc_r(Array1<float>(0)), 1);
  EXPECT_EQ(iminloc_i(Array1<int>(0)), 1);
  // Every element equals the start value of the search, so none replaces it and the initial index
  // 1 has to be right by itself.
  EXPECT_EQ(imaxloc_i(iv({std::numeric_limits<int>::min(), std::numeric_limits<int>::min()})), 1);
}

TEST(MathMatrix, LocateTable) {
  const Array1<float> t = fv({1, 2, 3, 4});
  const Array1<int> ti = iv({1, 2, 3, 4});
  // Intervals are closed at their upper end, so x = 2 belongs to interval 1 and x = 2.5 to
  // interval 2; only at the last value does the index become 4.
  struct Case {
    float x;
    int j;
  } cases[] = {{0.5f, 1}, {1, 1}, {1.5f, 1}, {2, 1}, {2.5f, 2}, {3, 2}, {3.5f, 3}, {4, 4}, {9, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(locate_r(t, 4, c.x), c.j) << c.x;
    EXPECT_EQ(locate_rb(t, c.x), c.j) << c.x;
    // Only whole x go to the integer table: 2.5 would be cut to 2, which lies in a different
    // interval.
    if (c.x == std::floor(c.x)) {
      EXPECT_EQ(locate_i(ti, 4, static_cast<int>(c.x)), c.j) << c.x;
      EXPECT_EQ(locate_ib(ti, static_cast<int>(c.x)), c.j) << c.x;
    }
  }
  // Only xx(1..n) is searched.
  EXPECT_EQ(locate_r(t, 3, 9.0f), 3);
  // Invariant on a long irregular table: xx(j) < x <= xx(j+1).
  Array1<float> xx(200);
  for (int i = 1; i <= 200; ++i) xx(i) = static_cast<float>(i * i) * 0.01f;
  // x stays strictly between the first and last entries, so j is at most 199 and xx(j + 1) exists.
  for (float x = xx(1) + 0.003f; x < xx(200); x += 3.7f) {
    const int j = locate_rb(xx, x);
    ASSERT_LT(xx(j), x);
    ASSERT_LE(x, xx(j + 1));
  }
}

TEST(MathMatrix, ModuloLatAddsTenAndTruncates) {
  // w - trunc(w), w = u + 10 in single precision: [0, 1) from -10 up,
  // (-1, 0] below (-10.5 gives -0.5, -123.75 gives -113.75 - (-113));
  // components below the float spacing at 10 (9.5e-7), or as close below
  // an integer, are lost in the sum.
  const Array1<float> u =
      fv({-0.25f, 1.25f, 3.0f, -10.5f, -123.75f, 1.0e-7f, -1.0e-7f, 0.99999994f, -3.0f, 7.5e-9f, -10.0f, 0.5f});
  const float expected[] = {0.75f, 0.25f, 0.0f, -0.5f, -0.75f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  const Array1<float> r = modulo_lat(u);
  ASSERT_EQ(r.size(), u.size());
  // Exact comparison works because the quarters and halves here stay exact after adding 10, while
  // the tiny parts vanish completely.
  for (int i = 1; i <= u.size(); ++i) EXPECT_EQ(r(i), expected[i - 1]) << u(i);
  // Other fractions keep their value to the float spacing at 10.
  for (float f : {1.0f / 3.0f, 0.1f, 23.0f / 24.0f}) {
    const float got = modulo_lat(fv({f}))(1);
    // Near 10 the float spacing is about 9.5e-7, so rounding the sum costs at most half of that,
    // just under the tolerance.
    EXPECT_NEAR(got, f, 4.8e-7f) << f;
    EXPECT_NEAR(modulo_lat(fv({f - 5.0f}))(1), f, 4.8e-7f) << f;
  }
}

TEST(MathMatrix, MedianTable) {
  struct Case {
    std::vector<float> x;
    float med;
  } cases[] = {
      {{3, 1, 2}, 2.0f},
      {{4, 1, 3, 2}, 2.5f},
      {{5}, 5.0f},
      {{7, 9}, 8.0f},
      {{1, 1, 1, 1}, 1.0f},
      {{2, 2, 1, 1, 3}, 2.0f},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 4.5f},
  };
  for (const Case& c : cases) {
    Array1<float> x(static_cast<int>(c.x.size()));
    std::copy(c.x.begin(), c.x.end(), x.begin());
    float m = -1.0f;
    am_median(x, x.size(), m);
    EXPECT_EQ(m, c.med);
  }
  float m = -1.0f;
  Array1<float> e = fv({4, 5});
  // m enters as -1, so the 0 expected next proves that the call sets the result even for n = 0.
  am_median(e, 0, m);
  EXPECT_EQ(m, 0.0f);
  // Random samples with repeated values, against the median of a full sort.
  std::mt19937 gen(7);
  for (int trial = 0; trial < 400; ++trial) {
    // n runs from 3 to 39, odd and even, which skips the direct answers for one and two elements
    // and always reaches the partition loop.
    const int n = 3 + trial % 37;
    Array1<float> x(n);
    // Every third trial draws from 0 to 4 only, forcing many values equal to the key.
    std::uniform_int_distribution<int> d(0, trial % 3 == 0 ? 4 : 1000);
    for (float& v : x) v = static_cast<float>(d(gen));
    // The copy is taken before am_median reorders x, and serves both as reference and as the list
    // of values that must survive.
    std::vector<float> s(x.begin(), x.end());
    std::sort(s.begin(), s.end());
    // The sorted copy is indexed from 0: n = 5 takes s[2], n = 4 the mean of s[1] and s[2].
    const float ref = n % 2 ? s[static_cast<size_t>(n / 2)]
                            : 0.5f * (s[static_cast<size_t>(n / 2 - 1)] + s[static_cast<size_t>(n / 2)]);
    am_median(x, n, m);
    ASSERT_EQ(m, ref) << "trial " << trial;
    std::vector<float> after(x.begin(), x.end());
    std::sort(after.begin(), after.end());
    ASSERT_EQ(after, s);  // reordered, nothing lost
  }
}

TEST(MathMatrix, PointsOnSegment) {
  // The cases cover horizontal, vertical and sloping segments, falling as well as rising x, and n
  // = 2, where only the end points are set.
  struct Case {
    Vec<float, 2> a, b;
    int n;
  } cases[] = {
      {{{0, 0}}, {{2, 0}}, 3},  {{{0, 0}}, {{3, 4}}, 6},       {{{2, 2}}, {{0, 0}}, 3},
      {{{1, 5}}, {{1, -3}}, 5}, {{{-1, 2}}, {{4, -0.5f}}, 11}, {{{0, 0}}, {{5, 0}}, 2},
  };
  for (const Case& c : cases) {
    Array2<float> xp(2, c.n, -7.0f);
    points_in_line2d(c.a, c.b, c.n, xp);
    for (int k = 1; k <= c.n; ++k) {
      const float f = static_cast<float>(k - 1) / static_cast<float>(c.n - 1);
      // Linear interpolation is the reference, independent of the step and circle formulas under
      // test.
      EXPECT_NEAR(xp(1, k), c.a(1) + f * (c.b(1) - c.a(1)), 2e-5f) << k;
      EXPECT_NEAR(xp(2, k), c.a(2) + f * (c.b(2) - c.a(2)), 2e-5f) << k;
    }
  }
  // Degenerate segment and n < 2 leave xp zero; a short xp is not overrun.
  Array2<float> xp(2, 4, -7.0f);
  // The length 5e-5 is below the 1e-4 limit, so the columns must hold the initial zeros and not
  // the -7 fill.
  points_in_line2d({{0, 0}}, {{0, 0.00005f}}, 4, xp);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(xp(1, k) + xp(2, k), 0.0f);
  Array2<float> shortp(2, 2, -7.0f);
  points_in_line2d({{0, 0}}, {{4, 0}}, 5, shortp);
  // Spacing follows n = 5 and not the two columns, so the second column holds x = 1 and not the
  // end point 4.
  EXPECT_NEAR(shortp(1, 2), 1.0f, 1e-6f);
}

TEST(MathMatrix, Swaps) {
  int i1 = 1, i2 = 2;
  float r1 = 1, r2 = 2;
  std::complex<float> c1{1, 1}, c2{2, 2};
  swap_i(i1, i2);
  swap_r(r1, r2);
  swap_c(c1, c2);
  // Two digits check both values and their order in one comparison: 1 and 2 become 21.
  EXPECT_EQ(i1 * 10 + i2, 21);
  EXPECT_EQ(r1 * 10 + r2, 21.0f);
  EXPECT_EQ(c1, std::complex<float>(2, 2));
  masked_swap_r(r1, r2, false);
  EXPECT_EQ(r1, 2.0f);
  masked_swap_r(r1, r2, true);
  EXPECT_EQ(r1, 1.0f);

  Array1<float> a = fv({1, 2}), b = fv({3, 4});
  masked_swap_rv(a, b, Array1<bool>{true, false});
  EXPECT_EQ(a, fv({3, 2}));
  EXPECT_EQ(b, fv({1, 4}));
  // The full swap follows the masked one, so a receives the {1, 4} that b held after it.
  swap_rv(a, b);
  EXPECT_EQ(a, fv({1, 4}));
  Array1<int> ia = iv({1, 2, 3}), ib = iv({4, 5, 6});
  swap_iv(ia, ib);
  EXPECT_EQ(ia, iv({4, 5, 6}));
  Array2<float> m1(2, 2, 1.0f), m2(2, 2, 2.0f);
  Array2<bool> mask(2, 2, false);
  mask(2, 1) = true;
  masked_swap_rm(m1, m2, mask);
  EXPECT_EQ(m1(2, 1), 2.0f);
  // The other three elements must still be 1, so the mask moved nothing else.
  EXPECT_EQ(m1(1, 1) + m1(1, 2) + m1(2, 2), 3.0f);
  swap_rm(m1, m2);
  // The 2 that the mask brought into m1 returns to m2, while m2(1,1) now holds the 1 that m1 kept.
  EXPECT_EQ(m2(2, 1), 2.0f);
  EXPECT_EQ(m2(1, 1), 1.0f);
  Array2<std::complex<float>> z1(1, 2, {1, 0}), z2(1, 2, {0, 1});
  swap_cm(z1, z2);
  EXPECT_EQ(z1(1, 2), std::complex<float>(0, 1));
}

}  // namespace korv_math_general_matrix_test

}  // namespace korv
