#include <gtest/gtest.h>

#include <cmath>

#include "korv_math_3d.h"

namespace korv {
namespace korv_math_3d_eigen_test {

const Mat3f identity = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

// Checks that (values, vectors) is an orthonormal eigen-decomposition of the
// symmetric matrix a: A v_k = lambda_k v_k and V^T V = I.
void expect_eigenpairs(const Mat3f& a, const Vec3f& values, const Mat3f& vectors, double rel) {
  double scale = 0;
  for (float x : a.e) scale = std::max(scale, double(std::abs(x)));
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 3; ++i) {
      double av = 0;
      for (int j = 1; j <= 3; ++j) av += double(a(i, j)) * vectors(j, k);
      EXPECT_NEAR(av, double(values(k)) * vectors(i, k), rel * scale) << "pair " << k << " row " << i;
    }
    for (int l = 1; l <= 3; ++l) {
      double dot = 0;
      for (int i = 1; i <= 3; ++i) dot += double(vectors(i, k)) * vectors(i, l);
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-6) << "columns " << k << ", " << l;
    }
  }
}

TEST(Math3dEigen, MatrixInverse) {
  Mat3f b;
  int fail = -1;
  matrix_inverse(identity, b, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_EQ(b, identity);
  EXPECT_FALSE(Math3D_Error_Flag);

  // rows (4,-2,1),(3,6,-4),(2,1,8): det = 4*52 + 2*32 + 1*(-9) = 263.
  const Mat3f a = Mat3f::from_rows({{4, -2, 1}, {3, 6, -4}, {2, 1, 8}});
  matrix_inverse(a, b, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_NEAR(b(1, 1), 52.0f / 263.0f, 1e-7f);
  EXPECT_NEAR(b(2, 3), 19.0f / 263.0f, 1e-7f);  // -(4*(-4) - 1*3)
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float ab = 0;
      for (int k = 1; k <= 3; ++k) ab += a(i, k) * b(k, j);
      EXPECT_NEAR(ab, i == j ? 1.0f : 0.0f, 1e-6f);
    }
}

TEST(Math3dEigen, MatrixInverseSingularThreshold) {
  // diag(1e-7, 1e-7, 0.1): det 1e-15 * 1e-6 ... scaled so that det = 1e-21.
  const Mat3f tiny = Mat3f::from_rows({{1e-7f, 0, 0}, {0, 1e-7f, 0}, {0, 0, 1e-7f}});
  Mat3f b;
  int fail = 0;
  matrix_inverse(tiny, b, fail);
  EXPECT_EQ(fail, 1);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(Math3D_Error_Message.substr(0, 36), "Singular Matrix: inversion imposible");
  EXPECT_EQ(Math3D_Error_Message.size(), 150u);
  EXPECT_NEAR(b(1, 1), 1e-14f, 1e-19f);  // adjugate, not divided
  EXPECT_EQ(b(1, 2), 0.0f);

  // det 1e-19 is above the threshold: inverted, error pair cleared.
  const float c = std::cbrt(1e-19f);
  matrix_inverse(Mat3f::from_rows({{c, 0, 0}, {0, c, 0}, {0, 0, c}}), b, fail);
  EXPECT_EQ(fail, 0);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_NEAR(b(1, 1) * c, 1.0f, 1e-5f);

  // Exactly singular (rows 1 and 2 equal).
  matrix_inverse(Mat3f::from_rows({{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}), b, fail);
  EXPECT_EQ(fail, 1);
}

TEST(Math3dEigen, DiagonalMatrixNeedsNoRotation) {
  Vec3f values;
  Mat3f vectors;
  matrix_diageigen(Mat3f::from_rows({{3, 0, 0}, {0, -1, 0}, {0, 0, 2}}), values, vectors);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(values, (Vec3f{{3, -1, 2}}));  // diagonal order, not sorted
  EXPECT_EQ(vectors, identity);
}

// A multiple of the identity keeps its diagonal exactly, and every pair of
// the sweep gets the 45-degree reflection: the eigenvectors are the product
// R12 R13 R23, by hand with c = 1/sqrt 2 the columns (1/2, 1/2, c),
// (1/2 + c/2, c/2 - 1/2, -1/2) and (1/2 - c/2, -1/2 - c/2, 1/2).
TEST(Math3dEigen, MultipleOfIdentity) {
  const double c = 1.0 / std::sqrt(2.0);
  const double expected[3][3] = {{0.5, 0.5 + c / 2, 0.5 - c / 2},
                                 {0.5, c / 2 - 0.5, -0.5 - c / 2},
                                 {c, -0.5, 0.5}};
  const float scales[] = {0.001f, 1.0f, 2.0f, 2.5f, 3.0f, 4.0f, 10.0f, 1e4f};
  for (float f : scales) {
    Vec3f values;
    Mat3f vectors;
    const Mat3f a = Mat3f::from_rows({{f, 0, 0}, {0, f, 0}, {0, 0, f}});
    matrix_diageigen(a, values, vectors);
    EXPECT_FALSE(Math3D_Error_Flag) << f;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(values(i), f) << "scale " << f << " value " << i;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(vectors(i, k), expected[i - 1][k - 1], 2e-7) << "scale " << f << " (" << i << "," << k << ")";
    expect_eigenpairs(a, values, vectors, 1e-6);
  }
}

TEST(Math3dEigen, ZeroMatrixIsDiagonal) {
  Vec3f values{{9, 9, 9}};
  Mat3f vectors;
  matrix_diageigen(Mat3f{}, values, vectors);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(values, Vec3f{});
  EXPECT_EQ(vectors, identity);
}

// Tensors with analytically known eigenvalues, from the scale of displacement
// tensors up to 1e18 (the thresholds are absolute, 1e-7, so they hold for
// large elements; below about 1e-3 they leave the off-diagonal residue).
TEST(Math3dEigen, KnownEigenvaluesAtAnyScale) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    Mat3f a;
    double lambda[3];  // sorted
  } cases[] = {
      {Mat3f::from_rows({{2, 1, 0}, {1, 2, 0}, {0, 0, 5}}), {1, 3, 5}},
      {Mat3f::from_rows({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}), {2 - r2, 2, 2 + r2}},
      {Mat3f::from_rows({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), {0, 0, 3}},
      {Mat3f::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}), {-1, 0, 1}},
      {Mat3f::from_rows({{4, 1, 1}, {1, 4, 1}, {1, 1, 4}}), {3, 3, 6}},
  };
  const float scales[] = {1.0f, 1e-3f, 1e3f, 1e10f, 1e18f};
  for (const auto& c : cases)
    for (float s : scales) {
      Mat3f a = c.a;
      for (float& x : a.e) x *= s;
      Vec3f values;
      Mat3f vectors;
      matrix_diageigen(a, values, vectors);
      EXPECT_FALSE(Math3D_Error_Flag) << "scale " << s;
      double v[3] = {values(1), values(2), values(3)};
      std::sort(v, v + 3);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k] / s, c.lambda[k], 1e-5) << "scale " << s;
      expect_eigenpairs(a, values, vectors, 1e-5);
    }
}

// Diagonal elements 5e-8 apart count as equal (|d| <= 1e-7, absolute): the
// pair gets the 45-degree reflection cs = sn = 0.70710677 although the
// matrix is diagonal, so the first two eigenvectors are (1, 1, 0)/sqrt 2
// and (1, -1, 0)/sqrt 2, each eigenvalue the mean 0.010000025.
TEST(Math3dEigen, NearlyEqualDiagonalGetsTheHalfTurnReflection) {
  const Mat3f a = Mat3f::from_rows({{0.01f, 0, 0}, {0, 0.01f + 5e-8f, 0}, {0, 0, 0.03f}});
  Vec3f values;
  Mat3f vectors;
  matrix_diageigen(a, values, vectors);
  EXPECT_FALSE(Math3D_Error_Flag);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(std::fabs(vectors(1, k)), 0.70710677f, 1e-6f) << k;
    EXPECT_NEAR(std::fabs(vectors(2, k)), 0.70710677f, 1e-6f) << k;
    EXPECT_NEAR(values(k), 0.010000025f, 2e-9f) << k;
  }
  EXPECT_FLOAT_EQ(values(3), 0.03f);
}

TEST(Math3dEigen, OnlyUpperTriangleIsUsed) {
  const Mat3f upper = Mat3f::from_rows({{1.0f, 0.5f, -0.3f}, {0.5f, 2.0f, 0.7f}, {-0.3f, 0.7f, 3.0f}});
  Mat3f garbage = upper;
  garbage(2, 1) = 100.0f;
  garbage(3, 1) = -7.0f;
  garbage(3, 2) = 0.0f;
  Vec3f v1, v2;
  Mat3f e1, e2;
  matrix_diageigen(upper, v1, e1);
  matrix_diageigen(garbage, v2, e2);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(e1, e2);
  expect_eigenpairs(upper, v1, e1, 1e-6);
  // Trace and determinant are invariants of the eigenvalues.
  EXPECT_NEAR(v1(1) + v1(2) + v1(3), 6.0f, 1e-5f);
  EXPECT_NEAR(v1(1) * v1(2) * v1(3), determ_a_r(upper), 1e-5f);
}

}  // namespace korv_math_3d_eigen_test

}  // namespace korv
