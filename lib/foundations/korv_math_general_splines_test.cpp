#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace korv_math_general_splines_test {

Array1<float> arr(std::initializer_list<float> v) { return Array1<float>(v); }

// ---------------------------------------------------------------------------
// Splines

TEST(Spline, NaturalAndClampedTablesMatchHandSolutions) {
  struct Case {
    const char* what;
    std::vector<float> x, y;
    float yp1, ypn;
    std::vector<double> y2;  // solved by hand
    double rel;
  };
  const Case cases[] = {
      // Natural ends: (2/3) y2(2) = (0 - 1) - (1 - 0) gives y2(2) = -3.
      {"natural hat", {0, 1, 2}, {0, 1, 0}, 2.0e30f, 2.0e30f, {0, -3, 0}, 1e-6},
      // A cubic with its true end slopes is its own spline: y2 = 6x, also on
      // unequal intervals.
      {"clamped cubic", {0, 0.5f, 2, 3}, {0, 0.125f, 8, 27}, 0.0f, 27.0f, {0, 3, 12, 18}, 1e-5},
      {"clamped parabola", {0, 1, 2}, {0, 1, 4}, 0.0f, 4.0f, {2, 2, 2}, 1e-6},
      // One natural end: the parabola's y2 = 2 no longer holds; with
      // y2(1) = 0, y2(2)/6 + y2(3)/3 = 4 - 3 and 2 y2(2)/3 + y2(3)/6 = 3 - 1
      // give y2(2) = 18/7 and y2(3) = 12/7.
      {"natural left, clamped right", {0, 1, 2}, {0, 1, 4}, 3.0e30f, 4.0f, {0, 18.0 / 7.0, 12.0 / 7.0}, 1e-6},
      // A slope of exactly 1.0e30 is a slope: y2(1)/3 + y2(2)/6 = 1 - 1e30
      // and y2(1)/6 + 2 y2(2)/3 = -2 give y2(2) = 6e30/7, y2(1) = -24e30/7.
      {"slope 1e30 is not natural", {0, 1, 2}, {0, 1, 0}, 1.0e30f, 2.0e30f, {-24e30 / 7.0, 6e30 / 7.0, 0}, 1e-5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.x.size());
    Array1<float> x(n), y(n), y2(n);
    for (int i = 1; i <= n; ++i) {
      x(i) = c.x[static_cast<size_t>(i - 1)];
      y(i) = c.y[static_cast<size_t>(i - 1)];
    }
    spline(x, y, n, c.yp1, c.ypn, y2);
    for (int i = 1; i <= n; ++i) {
      const double e = c.y2[static_cast<size_t>(i - 1)];
      EXPECT_NEAR(y2(i), e, c.rel * std::max(1.0, std::fabs(e))) << i;
    }
  }
}

TEST(Spline, SplintValuesInsideAtNodesAndBeyond) {
  // Natural hat: at 0.5, a = b = 1/2: 0.5 + (1/8 - 1/2)(-3)/6 = 0.6875.
  Array1<float> x = arr({0, 1, 2}), y = arr({0, 1, 0}), y2(3);
  spline(x, y, 3, 2.0e30f, 2.0e30f, y2);
  struct Case {
    float at;
    double expected;
  };
  // Beyond x(3) the cubic of [1, 2] goes on: at 2.5, a = -0.5, b = 1.5 and
  // S = -0.5 * 1 + 1.5 * 0 + ((-0.125 + 0.5)(-3) + 0)/6 = -0.6875.
  for (const Case& c : {Case{0.5f, 0.6875}, Case{1.0f, 1.0}, Case{2.0f, 0.0}, Case{0.0f, 0.0}, Case{1.5f, 0.6875},
                        Case{2.5f, -0.6875}}) {
    float v = -99.0f;
    splint(x, y, y2, 3, c.at, v);
    EXPECT_NEAR(v, c.expected, 1e-6) << c.at;
  }
  // The clamped cubic reproduces x^3 inside and, with its last cubic, beyond.
  Array1<float> xc = arr({0, 0.5f, 2, 3}), yc = arr({0, 0.125f, 8, 27}), y2c(4);
  spline(xc, yc, 4, 0.0f, 27.0f, y2c);
  for (float t : {0.25f, 1.0f, 1.7f, 2.9f, 3.5f, -0.5f}) {
    float v = 0.0f;
    splint(xc, yc, y2c, 4, t, v);
    const double e = double(t) * t * t;
    EXPECT_NEAR(v, e, 1e-5 * std::max(1.0, std::fabs(e))) << t;
  }
}

TEST(Spline, SecondDerivativeEnds) {
  // Fixed ends y2(1) = -y2(2)/2 and y2(3) = -y2(2)/2 on the hat: with the
  // middle row y2(1)/6 + 2 y2(2)/3 + y2(3)/6 = -2, y2 = (2, -4, 2).
  Array1<float> x = arr({0, 1, 2}), y = arr({0, 1, 0}), y2(3, 9.0f);
  second_derivative(x, y, 3, y2);
  EXPECT_NEAR(y2(1), 2.0f, 1e-6f);
  EXPECT_NEAR(y2(2), -4.0f, 1e-6f);
  EXPECT_NEAR(y2(3), 2.0f, 1e-6f);
  // A straight line has no curvature.
  Array1<float> xl = arr({0, 0.7f, 2}), yl = arr({1, 2.4f, 5});
  second_derivative(xl, yl, 3, y2);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(y2(i), 0.0f, 1e-5f);
}

TEST(Spline, FirstDerivativeIsTheCentralDifferenceOfTheSpline) {
  // Line with y2 = 0: slope 2 at every node, the last one included.
  Array1<float> x = arr({0, 1, 2, 3}), y = arr({0, 2, 4, 6}), y2(4, 0.0f), d(4);
  first_derivative(x, y, 4, y2, d);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(d(i), 2.0f, 1e-6f) << i;
  // The clamped parabola is x^2 on every interval (and beyond), where the
  // central difference is exact: 2x at the nodes.
  Array1<float> xp = arr({0, 1, 2}), yp = arr({0, 1, 4}), y2p(3), dp(3);
  spline(xp, yp, 3, 0.0f, 4.0f, y2p);
  first_derivative(xp, yp, 3, y2p, dp);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(dp(i), 2.0f * xp(i), 1e-5f) << i;
}

TEST(Spline, ShortTablesAndShortArrays) {
  // One node: no interval to read past.
  Array1<float> x1 = arr({2}), y1 = arr({5}), y21(1, 9.0f), d1(1, 9.0f);
  spline(x1, y1, 1, 0.0f, 0.0f, y21);
  EXPECT_EQ(y21(1), 0.0f);
  second_derivative(x1, y1, 1, y21);
  EXPECT_EQ(y21(1), 0.0f);
  float v = 0.0f;
  splint(x1, y1, y21, 1, 7.0f, v);
  EXPECT_EQ(v, 5.0f);
  first_derivative(x1, y1, 1, y21, d1);
  EXPECT_EQ(d1(1), 0.0f);
  // n larger than an array: the error pair, the output untouched.
  Array1<float> x = arr({0, 1, 2}), y = arr({0, 1, 0}), y2(2, 9.0f), d(3, 9.0f);
  init_err_mathgen();
  spline(x, y, 3, 0.0f, 0.0f, y2);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(trimmed(MathGen_Error_Message), " Array too small for N in SPLINE");
  EXPECT_EQ(y2(1), 9.0f);
  init_err_mathgen();
  first_derivative(x, y, 3, y2, d);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(d(1), 9.0f);
  init_err_mathgen();
}

// ---------------------------------------------------------------------------
// Smoothing

TEST(Smoothing, WeightsOnPeaksAndConstants) {
  struct Case {
    const char* what;
    std::vector<float> in;
    std::vector<double> out;  // one pass, by hand
  };
  const Case cases[] = {
      {"peak of 7", {0, 0, 0, 32, 0, 0, 0}, {2, 160.0 / 26, 320.0 / 31, 0, 320.0 / 31, 160.0 / 26, 2}},
      // n = 6: points 3 and 4 from the rows of 3 and n-2.
      {"peak of 6", {0, 0, 32, 0, 0, 0}, {10, 320.0 / 26, 0, 320.0 / 31, 160.0 / 26, 2}},
      {"constant", {3, 3, 3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.in.size());
    Array1<float> y(n);
    for (int i = 1; i <= n; ++i) y(i) = c.in[static_cast<size_t>(i - 1)];
    smoothingvec(y, n, 1);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(y(i), c.out[static_cast<size_t>(i - 1)], 1e-5) << i;
  }
}

TEST(Smoothing, SeparateOutputEqualsPassesInPlace) {
  Array1<float> y = arr({1, 4, 2, 8, 5, 7, 3, 0, 6, 9}), in_place = y, ys(10, -1.0f);
  const Array1<float> original = y;
  smoothingvec(in_place, 10, 1);
  smoothingvec(in_place, 10, 1);
  smoothingvec(y, 10, 2, &ys);
  EXPECT_EQ(y, original);
  for (int i = 1; i <= 10; ++i) EXPECT_FLOAT_EQ(ys(i), in_place(i)) << i;
  // No pass: y unchanged, ys a copy of y.
  smoothingvec(y, 10, 0, &ys);
  EXPECT_EQ(ys, original);
  // Fewer than 6 points are left as they are (the weights reach 3 points out).
  Array1<float> s = arr({1, 2, 3, 4, 5});
  smoothingvec(s, 5, 3);
  EXPECT_EQ(s, arr({1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// Index sorts

// True when indx(1..n) is a permutation of 1..n ordering arr ascending
// (NaN last).
template <class T>
::testing::AssertionResult sorted_by(const Array1<T>& a, const Array1<int>& indx, int n) {
  std::vector<int> seen(static_cast<size_t>(n), 0);
  for (int i = 1; i <= n; ++i) {
    if (indx(i) < 1 || indx(i) > n || seen[static_cast<size_t>(indx(i) - 1)]++)
      return ::testing::AssertionFailure() << "not a permutation at " << i;
  }
  for (int i = 1; i < n; ++i) {
    const T u = a(indx(i)), v = a(indx(i + 1));
    bool bad = false;
    if constexpr (std::is_floating_point_v<T>) {
      bad = std::isnan(u) ? !std::isnan(v) : (!std::isnan(v) && u > v);
    } else {
      bad = u > v;
    }
    if (bad) return ::testing::AssertionFailure() << "out of order at " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(IndexSort, SmallCasesAndEmpty) {
  Array1<int> indx(3);
  sort_r(arr({3.0f, 1.0f, 2.0f}), 3, indx);
  EXPECT_EQ(indx, (Array1<int>{2, 3, 1}));
  sort_i(Array1<int>{30, 10, 20}, 3, indx);
  EXPECT_EQ(indx, (Array1<int>{2, 3, 1}));
  // n = 0: indx untouched, the pair cleared.
  set_mathgen_error("stale");
  Array1<int> keep{7, 8, 9};
  sort_r(arr({1, 2, 3}), 0, keep);
  EXPECT_EQ(keep, (Array1<int>{7, 8, 9}));
  EXPECT_FALSE(MathGen_Error_Flag);
  // Below 8 elements the insertion sort keeps equal keys in order.
  Array1<int> ix(7);
  sort_r(arr({2, 1, 2, 1, 2, 1, 0}), 7, ix);
  EXPECT_EQ(ix, (Array1<int>{7, 2, 4, 6, 1, 3, 5}));
  // n beyond an array is refused.
  Array1<int> shortix(2, 5);
  sort_i(Array1<int>{3, 2, 1}, 3, shortix);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(shortix(1), 5);
  init_err_mathgen();
}

TEST(IndexSort, OrdersEveryInputShape) {
  std::mt19937 rng(20261219);
  struct Shape {
    const char* name;
    std::function<float(int, int)> value;  // (i, n) -> key
  };
  const Shape shapes[] = {
      {"random", [&](int, int) { return std::uniform_real_distribution<float>(-1e3f, 1e3f)(rng); }},
      {"ascending", [](int i, int) { return static_cast<float>(i); }},
      {"descending", [](int i, int n) { return static_cast<float>(n - i); }},
      {"equal", [](int, int) { return 4.0f; }},
      {"two values", [&](int, int) { return static_cast<float>(rng() % 2); }},
      {"organ pipe", [](int i, int n) { return static_cast<float>(std::min(i, n - i)); }},
      {"sawtooth", [](int i, int) { return static_cast<float>(i % 13); }},
      {"with NaNs", [&](int i, int) { return i % 5 == 0 ? std::nanf("") : static_cast<float>(rng() % 100); }},
  };
  for (const auto& s : shapes) {
    for (int n : {1, 2, 7, 8, 9, 20, 1000, 100000}) {
      SCOPED_TRACE(testing::Message() << s.name << " n=" << n);
      Array1<float> a(n);
      Array1<int> ai(n), indx(n);
      for (int i = 1; i <= n; ++i) {
        a(i) = s.value(i, n);
        ai(i) = std::isnan(a(i)) ? INT_MAX : static_cast<int>(a(i));
      }
      sort_r(a, n, indx);
      EXPECT_FALSE(MathGen_Error_Flag);
      EXPECT_TRUE(sorted_by(a, indx, n));
      sort_i(ai, n, indx);
      EXPECT_TRUE(sorted_by(ai, indx, n));
    }
  }
  // 20 equal values: a permutation, and no error.
  Array1<float> eq(20, 1.5f);
  Array1<int> ix(20);
  sort_r(eq, 20, ix);
  EXPECT_TRUE(sorted_by(eq, ix, 20));
  EXPECT_FALSE(MathGen_Error_Flag);
}

TEST(IndexSort, MedianFromTheOrder) {
  // The median of an odd count is the middle of the order, as the median
  // routine of the module finds it.
  const Array1<float> x = arr({5.0f, -1.0f, 4.0f, 2.5f, 3.0f, 9.0f, 0.0f});
  Array1<int> indx(7);
  sort_r(x, 7, indx);
  EXPECT_EQ(x(indx(4)), 3.0f);
  std::mt19937 rng(5);
  Array1<float> r(1001);
  for (auto& v : r) v = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
  Array1<int> ir(1001);
  sort_r(r, 1001, ir);
  Array1<float> copy = r;
  float med = -1.0f;
  am_median(copy, 1001, med);
  EXPECT_EQ(med, r(ir(501)));
}

TEST(InSort, StableCountingSortOfAnIndexList) {
  Array1<int> q(4, 0);
  in_sort(Array1<int>{5, 3, 5, 1}, 4, Array1<int>{1, 2, 3, 4}, q);
  EXPECT_EQ(q, (Array1<int>{4, 2, 1, 3}));
  Array1<int> q2(2, 0);
  in_sort(Array1<int>{5, 3, 5, 1}, 2, Array1<int>{3, 1}, q2);
  EXPECT_EQ(q2, (Array1<int>{3, 1}));

  // Against a stable comparison sort: many duplicate keys (counting table),
  // and a key range too wide for a table (INT_MIN .. INT_MAX).
  std::mt19937 rng(77);
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide key range" : "narrow key range");
    const int nid = 5000, n = 3000;
    Array1<int> id(nid), p(n), out(n);
    for (auto& v : id) v = static_cast<int>(rng() % 50) - 25;
    if (wide) {
      id(1) = INT_MIN;
      id(2) = INT_MAX;
    }
    for (auto& v : p) v = static_cast<int>(rng() % nid) + 1;
    in_sort(id, n, p, out);
    std::vector<int> ref(p.begin(), p.end());
    std::stable_sort(ref.begin(), ref.end(), [&](int a, int b) { return id(a) < id(b); });
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), ref);
  }
  // An index outside the key array is refused.
  init_err_mathgen();
  Array1<int> q3(2, -1);
  in_sort(Array1<int>{1, 2}, 2, Array1<int>{1, 3}, q3);
  EXPECT_TRUE(MathGen_Error_Flag);
  EXPECT_EQ(q3(1), -1);
  init_err_mathgen();
}

// ---------------------------------------------------------------------------
// Texts

TEST(SortStrings, ByteOrderOfBlankPaddedTexts) {
  struct Case {
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      {{"b", "B", "a"}, {"B", "a", "b"}},
      {{"x"}, {"x"}},
      // Padding blanks (32) sort after a tab (9) and before '!' (33).
      {{"a!", "a", "a\t"}, {"a\t", "a", "a!"}},
      {{"ZETA ", "alpha", "Beta ", "  gam", "1abc "}, {"  gam", "1abc ", "Beta ", "ZETA ", "alpha"}},
  };
  for (const auto& c : cases) {
    Array1<std::string> a(static_cast<int>(c.in.size()));
    std::copy(c.in.begin(), c.in.end(), a.begin());
    sort_strings(a);
    EXPECT_EQ(std::vector<std::string>(a.begin(), a.end()), c.out);
  }
  // Large inputs, random and already ordered, against std::sort.
  std::mt19937 rng(3);
  for (bool ordered : {false, true}) {
    std::vector<std::string> v(20000);
    for (auto& s : v) {
      s.assign(6, ' ');
      for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k) s[static_cast<size_t>(k)] = "aAbB 9"[rng() % 6];
    }
    auto less = [](const std::string& a, const std::string& b) { return text_compare(a, b) < 0; };
    if (ordered) std::sort(v.begin(), v.end(), less);
    std::vector<std::string> ref = v;
    std::sort(ref.begin(), ref.end(), less);
    sort_strings(std::span<std::string>(v));
    for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(text_equal(v[i], ref[i])) << i;
  }
}

TEST(SortStrings, PartitionAroundTheFirstText) {
  // By hand: pivot d; swap (1,5) then (3,4); the scans cross at i = 4.
  Array1<std::string> a(5);
  const char* in[] = {"d", "a", "e", "b", "c"};
  std::copy(std::begin(in), std::end(in), a.begin());
  int marker = 0;
  partition(a, marker);
  EXPECT_EQ(marker, 4);
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.end()), (std::vector<std::string>{"c", "a", "b", "e", "d"}));
  // Random texts: both parts on their side of the pivot, neither empty.
  std::mt19937 rng(9);
  for (int t = 0; t < 200; ++t) {
    std::vector<std::string> v(2 + rng() % 30);
    for (auto& s : v) s = std::string(1, "abcde"[rng() % 5]);
    const std::string pivot = v[0];
    partition(std::span<std::string>(v), marker);
    ASSERT_GE(marker, 2);
    ASSERT_LE(marker, static_cast<int>(v.size()));
    for (int i = 1; i < marker; ++i) EXPECT_LE(text_compare(v[static_cast<size_t>(i - 1)], pivot), 0);
    for (int i = marker; i <= static_cast<int>(v.size()); ++i)
      EXPECT_GE(text_compare(v[static_cast<size_t>(i - 1)], pivot), 0);
  }
}

}  // namespace korv_math_general_splines_test

}  // namespace korv
