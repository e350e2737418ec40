#include "curvidex_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace curvidex_math_test {

using namespace curvidex_classic;

Array1<float> of(std::initializer_list<float> v) {
  Array1<float> a(static_cast<int>(v.size()), 0.0f);
  int i = 0;
  for (float x : v) a(++i) = x;
  return a;
}

TEST(CurvidexMath, SplineOfALineIsTheLine) {
  Array1<float> x = of({0.0f, 1.0f, 2.5f, 4.0f, 7.0f}), y(5, 0.0f), y2(5, 9.0f), dy(5, 0.0f);
  for (int i = 1; i <= 5; ++i) y(i) = 3.0f * x(i) - 1.0f;
  derivee_seconde(x, y, 5, y2);
  derivee_premiere(x, y, 5, dy, y2);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(y2(i), 0.0f, 1e-6);
    EXPECT_NEAR(dy(i), 3.0f, 1e-5);
  }
  float v = 0.0f;
  splint(x, y, 5, y2, 8.0f, v);  // extrapolated with the last cubic
  EXPECT_NEAR(v, 23.0f, 1e-4);
  Array1<float> x2 = of({1.0f, 3.0f}), yy = of({2.0f, 6.0f}), z(2, 5.0f);
  derivee_seconde(x2, yy, 2, z);
  EXPECT_EQ(z(1), 0.0f);
  EXPECT_EQ(z(2), 0.0f);
  interpolation_cubic_spline(x2, yy, 2, 2.0f, v);
  EXPECT_NEAR(v, 4.0f, 1e-6);
}

TEST(CurvidexMath, SplineWithChordEndSlopesMatchesTheClampedSpline) {
  // y = x^3 on 0, 1, 2, 3, checked by the defining equations of the spline:
  // end slopes equal to the end chords (1 and 19) and a continuous first
  // derivative at the inner knots.
  Array1<float> x = of({0.0f, 1.0f, 2.0f, 3.0f}), y = of({0.0f, 1.0f, 8.0f, 27.0f}), m(4, 0.0f);
  derivee_seconde(x, y, 4, m);
  // Slope at a knot from the left and right intervals (h = 1).
  const auto right = [&](int i) { return (y(i + 1) - y(i)) - (2 * m(i) + m(i + 1)) / 6.0f; };
  const auto left = [&](int i) { return (y(i) - y(i - 1)) + (m(i - 1) + 2 * m(i)) / 6.0f; };
  EXPECT_NEAR(right(1), 1.0f, 1e-5);   // first chord
  EXPECT_NEAR(left(4), 19.0f, 1e-5);   // last chord
  EXPECT_NEAR(left(2), right(2), 1e-5);
  EXPECT_NEAR(left(3), right(3), 1e-5);
  float v = -7.0f;
  Array1<float> xd = of({0.0f, 1.0f, 1.0f}), yd = of({1.0f, 2.0f, 3.0f}), md(3, 0.0f);
  splint(xd, yd, 3, md, 1.0f, v);  // degenerate interval: result untouched
  EXPECT_EQ(v, -7.0f);
}

TEST(CurvidexMath, SmoothingWeights) {
  Array1<float> a(12, 0.0f);
  a(6) = 1.0f;
  smoothing_proc(a, 12, 1);
  EXPECT_EQ(a(6), 0.0f);
  EXPECT_FLOAT_EQ(a(5), 10.0f / 32.0f);
  EXPECT_FLOAT_EQ(a(7), 10.0f / 32.0f);
  EXPECT_FLOAT_EQ(a(4), 5.0f / 32.0f);
  EXPECT_FLOAT_EQ(a(9), 1.0f / 32.0f);
  EXPECT_EQ(a(10), 0.0f);
  Array1<float> c(6, 4.0f);
  smoothing_proc(c, 6, 3);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(c(i), 4.0f, 1e-5);
  Array1<float> u = of({1, 2, 3, 4, 5});
  smoothing_proc(u, 5, 2);  // too short: untouched
  EXPECT_EQ(u(1), 1.0f);
}

TEST(CurvidexMath, ExchangeSortCarriesItsArrays) {
  Array1<float> x = of({3.0f, 3.0f, 1.0f}), y = of({10.0f, 20.0f, 30.0f});
  Array1<std::string> labels(3);
  labels(1) = "a", labels(2) = "b", labels(3) = "c";
  Array1<int> i1(3, 0);
  i1(1) = 1, i1(2) = 2, i1(3) = 3;
  classement_par_ordre_croissant(x, y, 3, &labels, &i1);
  EXPECT_EQ(x(1), 1.0f);
  EXPECT_EQ(y(1), 30.0f);
  EXPECT_EQ(labels(1), "c");
  // Not stable: the two 3s end reversed.
  EXPECT_EQ(y(2), 20.0f);
  EXPECT_EQ(i1(3), 1);
}

}  // namespace curvidex_math_test
