/*
 * Checks the vector and matrix routines against hand-worked values and against identities such as
 * orthogonality, inverse times matrix, and adding of angles. Small integer inputs are compared
 * exactly, since float and double hold them without rounding; other inputs mostly get a tolerance
 * suited to the precision. Three small helpers build a matrix from columns, multiply matrices and
 * compare with the identity. The error flag and the tolerance eps are global, so the tests that
 * change them also put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "korv_math_3d.h"

namespace korv {
namespace korv_math_3d_vectors_test {

// Given the images of the three unit vectors, this yields the matrix of the linear map itself,
// which is how the rotation matrices are recovered below.
Mat3f columns(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  Mat3f m;
  for (int i = 1; i <= 3; ++i) {
    m(i, 1) = a(i);
    m(i, 2) = b(i);
    m(i, 3) = c(i);
  }
  return m;
}

template <class M>
M product(const M& a, const M& b) {
  // The sums accumulate straight into c, so this relies on a new matrix starting at zero.
  M c;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}

// The tolerance is absolute and applies to each element; the streamed indices name the one that
// fails.
template <class M>
void expect_identity(const M& m, double tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), i == j ? 1.0 : 0.0, tol) << "(" << i << "," << j << ")";
}

TEST(Math3dVectors, CrossProductsAgainstHandValues) {
  struct Case {
    Vec3i u, v, w;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},      // x cross y = z
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},      // y cross z = x
      {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},     // z cross y = -x
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},    // 2*6-3*5, 3*4-1*6, 1*5-2*4
      {{2, -1, 0}, {-4, 2, 0}, {0, 0, 0}},    // antiparallel
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cross_product_in(c.u, c.v), c.w);
    const Vec3f uf{{float(c.u(1)), float(c.u(2)), float(c.u(3))}};
    const Vec3f vf{{float(c.v(1)), float(c.v(2)), float(c.v(3))}};
    const Vec3d ud{{double(c.u(1)), double(c.u(2)), double(c.u(3))}};
    const Vec3d vd{{double(c.v(1)), double(c.v(2)), double(c.v(3))}};
    const Vec3f wf = cross_product_sp(uf, vf);
    const Vec3d wd = cross_product_dp(ud, vd);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(wf(i), float(c.w(i)));
      EXPECT_EQ(wd(i), double(c.w(i)));
    }
  }
}

TEST(Math3dVectors, CrossProductIsOrthogonalAndAntisymmetric) {
  // Rounding leaves the dot products slightly off zero, hence a tolerance there. Swapping the
  // factors only reverses the sign of each component, so that comparison can be much tighter.
  const Vec3d u{{0.3, -1.7, 2.2}}, v{{1.1, 0.4, -0.9}};
  const Vec3d w = cross_product_dp(u, v), w2 = cross_product_dp(v, u);
  double uw = 0, vw = 0;
  for (int i = 1; i <= 3; ++i) {
    uw += u(i) * w(i);
    vw += v(i) * w(i);
    EXPECT_DOUBLE_EQ(w(i), -w2(i));
  }
  EXPECT_NEAR(uw, 0.0, 1e-14);
  EXPECT_NEAR(vw, 0.0, 1e-14);
}

TEST(Math3dVectors, ComplexCrossAndTensorProductsDoNotConjugate) {
  using cd = std::complex<double>;
  using cf = std::complex<float>;
  const cd i(0.0, 1.0);
  // Conjugating either factor would turn i * i = -1 into +1, so the sign of the third component
  // settles the question.
  const Vec3cd w = cross_product_cmpl_dp({{i, 0.0, 0.0}}, {{0.0, i, 0.0}});
  EXPECT_EQ(w(1), cd(0.0));
  EXPECT_EQ(w(2), cd(0.0));
  EXPECT_EQ(w(3), cd(-1.0));  // i * i = -1
  const cf fi(0.0f, 1.0f);
  const Vec3cf wf = cross_product_cmpl_sp({{fi, 0.0f, 0.0f}}, {{0.0f, fi, 0.0f}});
  EXPECT_EQ(wf(3), cf(-1.0f));
  const Mat3cd t = tensor_product_cmpl_dp({{i, 1.0, 0.0}}, {{i, 2.0, 0.0}});
  EXPECT_EQ(t(1, 1), cd(-1.0));  // not |i|^2
  EXPECT_EQ(t(1, 2), 2.0 * i);
  EXPECT_EQ(t(2, 1), i);
  const Mat3cf tf = tensor_product_cmpl_sp({{fi, 0.0f, 0.0f}}, {{fi, 0.0f, 0.0f}});
  EXPECT_EQ(tf(1, 1), cf(-1.0f));
}

TEST(Math3dVectors, TensorProduct) {
  const Mat3i t = tensor_product_in({{1, 2, 3}}, {{4, 5, 6}});
  // The expected matrix is not symmetric, so exchanged indices would show: T(2,3) = 2*6 = 12 but
  // T(3,2) = 3*5 = 15.
  const Mat3i expected = Mat3i::from_rows({{4, 5, 6}, {8, 10, 12}, {12, 15, 18}});
  EXPECT_EQ(t, expected);
  const Mat3f tf = tensor_product_sp({{1, 2, 3}}, {{4, 5, 6}});
  const Mat3d td = tensor_product_dp({{1, 2, 3}}, {{4, 5, 6}});
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(tf(i, j), float(expected(i, j)));
      EXPECT_EQ(td(i, j), double(expected(i, j)));
    }
}

TEST(Math3dVectors, CrossMatrixActsAsCrossProduct) {
  // These components are short binary fractions, so products and sums are exact and M a can be
  // compared with zero directly. Row 1 gives 0.25*(-2) + 2*0.25 = 0.
  const Vec3f a{{1.5f, -2.0f, 0.25f}}, v{{-0.5f, 3.0f, 2.0f}};
  const Mat3f m = mat_cross_sp(a);
  const Vec3f va = cross_product_sp(v, a), av = cross_product_sp(a, v);
  for (int i = 1; i <= 3; ++i) {
    float ma = 0, mv = 0, vm = 0;
    for (int k = 1; k <= 3; ++k) {
      ma += m(i, k) * a(k);
      mv += m(i, k) * v(k);
      vm += v(k) * m(k, i);
    }
    EXPECT_EQ(ma, 0.0f);
    EXPECT_FLOAT_EQ(mv, va(i));  // M v = v x a
    EXPECT_FLOAT_EQ(vm, av(i));  // v^T M = a x v
    EXPECT_EQ(m(i, i), 0.0f);
  }
  // Three different components make a misplaced entry or a wrong sign visible.
  const Mat3i mi = mat_cross_in({{1, 2, 3}});
  EXPECT_EQ(mi, Mat3i::from_rows({{0, 3, -2}, {-3, 0, 1}, {2, -1, 0}}));
  const Mat3d md = mat_cross_dp({{1, 2, 3}});
  const Mat3cd mc = mat_cross_cmpl_dp({{1.0, 2.0, 3.0}});
  const Mat3cf mcf = mat_cross_cmpl_sp({{1.0f, 2.0f, 3.0f}});
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(md(i, j), double(mi(i, j)));
      EXPECT_EQ(mc(i, j), std::complex<double>(mi(i, j)));
      EXPECT_EQ(mcf(i, j), std::complex<float>(float(mi(i, j))));
    }
}

TEST(Math3dVectors, DeterminantsAndTripleProducts) {
  struct Case {
    Vec3i a, b, c;  // columns
    int det;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, -1},    // one exchange
      {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}, 0},     // dependent
      {{2, 0, 1}, {1, 3, 0}, {0, 1, 4}, 25},    // rows (2,1,0),(0,3,1),(1,0,4): 2*12 + 1*1
      {{-1, 1, 0}, {0, -1, 1}, {1, 0, -1}, 0},  // 3-fold about [111] minus I
      {{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}, 1},    // hexagonal 6-fold
  };
  for (const auto& c : cases) {
    Mat3i m;
    Mat3f mf;
    for (int i = 1; i <= 3; ++i) {
      m(i, 1) = c.a(i);
      m(i, 2) = c.b(i);
      m(i, 3) = c.c(i);
    }
    // Copies the nine stored elements in storage order, which works because both matrix types
    // share one layout.
    for (int k = 0; k < 9; ++k) mf.e[k] = float(m.e[k]);
    const Vec3f af{{float(c.a(1)), float(c.a(2)), float(c.a(3))}};
    const Vec3f bf{{float(c.b(1)), float(c.b(2)), float(c.b(3))}};
    const Vec3f cf{{float(c.c(1)), float(c.c(2)), float(c.c(3))}};
    // The matrix form and the triple product must agree, in integers and in floats; the entries
    // are small enough for exact float results.
    EXPECT_EQ(determ_a_i(m), c.det);
    EXPECT_EQ(determ_v_i(c.a, c.b, c.c), c.det);
    EXPECT_EQ(determ_a_r(mf), float(c.det));
    EXPECT_EQ(determ_v_r(af, bf, cf), float(c.det));
  }
  // Triple product equals the determinant of the column matrix for reals.
  const Vec3f a{{0.3f, 1.2f, -0.7f}}, b{{2.1f, -0.4f, 0.5f}}, c{{-1.3f, 0.8f, 1.9f}};
  // The value is about -6.728. The two functions add their terms in different orders, so only
  // agreement within rounding is expected.
  EXPECT_NEAR(determ_v_r(a, b, c), determ_a_r(columns(a, b, c)), 1e-5f);
}

TEST(Math3dVectors, InverseTimesMatrixIsIdentity) {
  // rows (2,1,0),(1,3,1),(0,1,4): det = 2*11 - 1*4 = 18.
  const Mat3d a = Mat3d::from_rows({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
  // This matrix is symmetric, so its inverse would look right even with the cofactors left
  // untransposed; the unsymmetric float matrix below covers that case.
  const Mat3d b = invert_dp(a);
  EXPECT_NEAR(b(1, 1), 11.0 / 18.0, 1e-15);  // cofactor 3*4-1*1
  EXPECT_NEAR(b(1, 3), 1.0 / 18.0, 1e-15);   // cofactor of (3,1): 1*1-0*3
  expect_identity(product(a, b), 1e-14);
  expect_identity(product(b, a), 1e-14);
  const Mat3f af = Mat3f::from_rows({{0.5f, -1.25f, 2.0f}, {3.0f, 0.75f, -1.0f}, {1.0f, 2.0f, 0.1f}});
  const Mat3f bf = invert_sp(af);
  expect_identity(product(af, bf), 1e-5);
  expect_identity(product(bf, af), 1e-5);
}

TEST(Math3dVectors, SingularInversesGiveZeroMatrixSilently) {
  init_err_math3d();
  // Raised beforehand to show that a singular inverse does not clear the flag; the later check
  // with the flag lowered shows that it does not raise it either.
  Math3D_Error_Flag = true;  // must be left as it is
  // Two equal rows: the cofactors are -3, 6 and -3, so det = 2*6 + 3*(-3) + 1*(-3) = 0 exactly.
  const Mat3d z = invert_dp(Mat3d::from_rows({{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(z, Mat3d{});
  EXPECT_TRUE(Math3D_Error_Flag);
  init_err_math3d();
  // det 1e-39 is subnormal in single precision; 1e-36 is normal.
  EXPECT_EQ(invert_sp(Mat3f::from_rows({{1e-13f, 0, 0}, {0, 1e-13f, 0}, {0, 0, 1e-13f}})), Mat3f{});
  const Mat3f b = invert_sp(Mat3f::from_rows({{1e-12f, 0, 0}, {0, 1e-12f, 0}, {0, 0, 1e-12f}}));
  // Each diagonal element is 1e-24 / 1e-36 = 1e12. Neighbouring floats there are 65536 apart, so
  // 1e6 allows about 15 steps.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(b(i, i), 1e12f, 1e6f);
  EXPECT_FALSE(Math3D_Error_Flag);
}

TEST(Math3dVectors, RotationsAboutAxes) {
  using Rot = Vec3f (*)(const Vec3f&, float);
  // Each axis gets two quarter turns, one for each off-diagonal sine, so a wrong sign in either
  // entry is caught.
  struct Case {
    Rot rot;
    Vec3f from, to;  // 90 degrees, right-handed
  } quarter[] = {
      {rotate_oz, {{1, 0, 0}}, {{0, 1, 0}}},
      {rotate_ox, {{0, 1, 0}}, {{0, 0, 1}}},
      {rotate_oy, {{0, 0, 1}}, {{1, 0, 0}}},
      {rotate_oz, {{0, 1, 0}}, {{-1, 0, 0}}},
      {rotate_ox, {{0, 0, 1}}, {{0, -1, 0}}},
      {rotate_oy, {{1, 0, 0}}, {{0, 0, -1}}},
  };
  for (const auto& c : quarter) {
    const Vec3f r = c.rot(c.from, 90.0f);
    // The cosine of 90 degrees comes out tiny but not exactly zero, hence the tolerance.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(r(i), c.to(i), 1e-7f);
  }
  // The component along the axis is kept exactly.
  EXPECT_EQ(rotate_ox({{0.3f, 1, 2}}, 33.0f)(1), 0.3f);
  // The other two components are multiplied by exact zeros and this one by exactly 1, so no
  // rounding enters.
  EXPECT_EQ(rotate_oy({{1, 0.3f, 2}}, 33.0f)(2), 0.3f);
  EXPECT_EQ(rotate_oz({{1, 2, 0.3f}}, 33.0f)(3), 0.3f);
}

TEST(Math3dVectors, RotationMatricesAreProperOrthogonal) {
  using Rot = Vec3f (*)(const Vec3f&, float);
  const Rot rots[] = {rotate_ox, rotate_oy, rotate_oz};
  // Covers a negative angle and angles beyond 90 and 180 degrees, where cosine and sine take
  // different signs.
  const float angles[] = {30.0f, 137.5f, -60.0f, 271.0f};
  for (Rot rot : rots)
    for (float ang : angles) {
      const Mat3f r = columns(rot({{1, 0, 0}}, ang), rot({{0, 1, 0}}, ang), rot({{0, 0, 1}}, ang));
      Mat3f rt;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) rt(i, j) = r(j, i);
      expect_identity(product(r, rt), 1e-6);
      // A reflection would pass the orthogonality check too, but its determinant is -1.
      EXPECT_NEAR(determ_a_r(r), 1.0f, 1e-6f);
      // Composition adds angles; the inverse rotation undoes it.
      const Vec3f x{{0.4f, -1.1f, 0.7f}};
      const Vec3f twice = rot(rot(x, ang), 25.0f), once = rot(x, ang + 25.0f), back = rot(rot(x, ang), -ang);
      for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(twice(i), once(i), 1e-5f);
        EXPECT_NEAR(back(i), x(i), 1e-6f);
      }
    }
  // cos 60 = 1/2, sin 60 = sqrt(3)/2.
  const Vec3f r = rotate_oz({{2, 0, 0}}, 60.0f);
  EXPECT_NEAR(r(1), 1.0f, 1e-6f);
  EXPECT_NEAR(r(2), std::sqrt(3.0f), 1e-6f);
}

TEST(Math3dVectors, VectorLength) {
  const Mat3f id = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  // sqrt(9 + 16 + 144) = 13; the next case gives sqrt(4 + 9 + 36) = 7.
  EXPECT_FLOAT_EQ(veclength(id, {{3, 4, 12}}), 13.0f);
  EXPECT_FLOAT_EQ(veclength(Mat3f::from_rows({{2, 0, 0}, {0, 3, 0}, {0, 0, 6}}), {{1, 1, 1}}), 7.0f);
  // Hexagonal cell a = 2, c = 5 (orthogonal frame with x along a): |a + b| = a.
  const float s3 = std::sqrt(3.0f);
  const Mat3f hex = Mat3f::from_rows({{2, -1, 0}, {0, s3, 0}, {0, 0, 5}});
  // a + b maps to (2 - 1, sqrt(3), 0), whose length is sqrt(1 + 3) = 2.
  EXPECT_NEAR(veclength(hex, {{1, 1, 0}}), 2.0f, 1e-6f);
  EXPECT_NEAR(veclength(hex, {{0, 0, 0.5f}}), 2.5f, 1e-6f);
}

TEST(Math3dVectors, ToleranceSetAndReset) {
  EXPECT_FLOAT_EQ(eps, 1.0e-5f);
  set_eps(0.01f);
  EXPECT_FLOAT_EQ(eps, 0.01f);
  // eps is global, so the default has to be restored for whatever runs afterwards. EXPECT macros
  // do not stop the test, so this still runs after a mismatch.
  set_eps_default();
  EXPECT_FLOAT_EQ(eps, 1.0e-5f);
  set_math3d_error("x");
  EXPECT_TRUE(Math3D_Error_Flag);
  // The message keeps a fixed width of 150 characters whatever the text length; clearing fills it
  // with blanks instead of emptying it.
  EXPECT_EQ(Math3D_Error_Message.size(), 150u);
  init_err_math3d();
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(Math3D_Error_Message, std::string(150, ' '));
}

}  // namespace korv_math_3d_vectors_test

}  // namespace korv
