// Rotation matrices, orientation angles and frames, checked against
// matrices written out by hand and against the defining properties
// (orthogonality, determinant +1, R u along v).
#include <gtest/gtest.h>

#include <cmath>

#include "korv_geometry.h"
#include "korv_text.h"


namespace korv_geometry_rotations_test {
using namespace korv;

constexpr double kPi = 3.14159265358979323846;

Vec3f apply(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}
Mat3f product(const Mat3f& a, const Mat3f& b) {
  Mat3f r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) r(i, j) += a(i, k) * b(k, j);
  return r;
}
double det(const Mat3f& m) {
  return double(m(1, 1)) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
         double(m(1, 2)) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
         double(m(1, 3)) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}
void expect_matrix(const Mat3f& a, const Mat3f& b, double tol = 2e-6) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << "(" << i << "," << j << ")";
}
void expect_vec(const Vec3f& a, const Vec3f& b, double tol = 2e-6) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << i;
}
void expect_rotation(const Mat3f& m) {
  Mat3f mtm{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) mtm(i, j) += m(k, i) * m(k, j);
  expect_matrix(mtm, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1e-5);
  EXPECT_NEAR(det(m), 1.0, 1e-5);
}

TEST(GeometryRotations, MatricesFromAngles) {
  expect_vec(apply(Euler_Rotation_Matrix(0, 90, 0, 'D'), Vec3f{{0, 0, 1}}), Vec3f{{1, 0, 0}});
  expect_vec(apply(Axis_Rotation_Z(90, 'D'), Vec3f{{1, 0, 0}}), Vec3f{{0, 1, 0}});
  expect_vec(apply(Axis_Rotation_X(90, 'd'), Vec3f{{0, 1, 0}}), Vec3f{{0, 0, 1}});
  expect_vec(apply(Axis_Rotation_Y(90, 'D'), Vec3f{{0, 0, 1}}), Vec3f{{1, 0, 0}});
  // Without the option 90 is radians.
  const double c = std::cos(90.0), s = std::sin(90.0);
  expect_matrix(Axis_Rotation_X(90), Mat3f::from_rows({{1, 0, 0}, {0, float(c), float(-s)}, {0, float(s), float(c)}}));
  // Euler matrix = Rz(a) Ry(b) Rz(g).
  Mat3f e = Euler_Rotation_Matrix(30, 50, -70, 'D');
  expect_matrix(e, product(product(Axis_Rotation_Z(30, 'D'), Axis_Rotation_Y(50, 'D')), Axis_Rotation_Z(-70, 'D')),
                1e-6);
  expect_rotation(e);
  // Radians and degrees agree.
  expect_matrix(Euler_Rotation_Matrix(float(30 * kPi / 180), float(50 * kPi / 180), float(-70 * kPi / 180)), e, 1e-6);
}

TEST(GeometryRotations, XyzProductOfAxisRotations) {
  Mat3f m{};
  Axis_Rotation_XYZ(Vec3f{{0, 0, 0}}, m);
  expect_matrix(m, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  Axis_Rotation_XYZ(Vec3f{{0, 0, 90}}, m);
  expect_matrix(m, Mat3f::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}));
  Axis_Rotation_XYZ(Vec3f{{90, 0, 0}}, m);
  expect_vec(apply(m, Vec3f{{0, 1, 0}}), Vec3f{{0, 0, 1}});
  Axis_Rotation_XYZ(Vec3f{{25, -40, 110}}, m);
  expect_matrix(m, product(product(Axis_Rotation_X(25, 'D'), Axis_Rotation_Y(-40, 'D')), Axis_Rotation_Z(110, 'D')),
                1e-6);
}

TEST(GeometryRotations, EulerAnglesRoundTrip) {
  struct {
    float phi, theta, chi;
  } cases[] = {{30, 50, -70}, {-150, 120, 10}, {170, 5, -175}, {0, 90, 90}};
  for (auto c : cases) {
    float p = 0, t = 0, x = 0;
    Init_Err_Geometry();
    Get_PhiTheChi_Units(Euler_Rotation_Matrix(c.phi, c.theta, c.chi, 'D'), p, t, x, "D");
    EXPECT_FALSE(Geometry_Error_Flag);
    EXPECT_NEAR(p, c.phi, 2e-3);
    EXPECT_NEAR(t, c.theta, 2e-3);
    EXPECT_NEAR(x, c.chi, 2e-3);
  }
  float p = 1, t = 1, x = 1;
  Get_PhiTheChi(Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), p, t, x);
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(x, 0.0f);
}

// At theta = 0 or 180 the matrix fixes only phi + chi (phi - chi); chi keeps
// the sign of the rotation, and the angles rebuild the matrix.
TEST(GeometryRotations, PhiTheChiKeepsTheSignAtTheEnds) {
  float p = 9, t = 9, x = 9;
  Get_PhiTheChi(Axis_Rotation_Z(-40, 'D'), p, t, x);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(p, 0.0f);
  EXPECT_NEAR(x, -0.6981317f, 1e-6);
  for (float theta : {0.0f, 180.0f})
    for (float chi : {-130.0f, -40.0f, 40.0f, 130.0f}) {
      Mat3f m = Euler_Rotation_Matrix(0, theta, chi, 'D');
      Get_PhiTheChi(m, p, t, x);
      expect_matrix(Euler_Rotation_Matrix(p, t, x), m, 2e-6);
    }
}

TEST(GeometryRotations, DiffractometerAngles) {
  float w = 5, c = 5, p = 5;
  Get_OmegaChiPhi(Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), w, c, p);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(p, 0.0f);
  // M = Rz(-omega) Ry(chi) Rz(-phi).
  Mat3f m = product(product(Axis_Rotation_Z(-35, 'D'), Axis_Rotation_Y(62, 'D')), Axis_Rotation_Z(-118, 'D'));
  Get_OmegaChiPhi(m, w, c, p, "deg");
  EXPECT_NEAR(w, 35, 2e-3);
  EXPECT_NEAR(c, 62, 2e-3);
  EXPECT_NEAR(p, 118, 2e-3);
  // A column scaled by 1.001 is not orthogonal: error, outputs untouched.
  Init_Err_Geometry();
  Mat3f bad = Mat3f::from_rows({{1.001f, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  w = c = p = 7;
  Get_OmegaChiPhi(bad, w, c, p);
  EXPECT_TRUE(Geometry_Error_Flag);
  EXPECT_EQ(Geometry_Error_Message,
            fixed_text(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ", 150));
  EXPECT_EQ(w, 7.0f);
  EXPECT_EQ(c, 7.0f);
  EXPECT_EQ(p, 7.0f);
  Init_Err_Geometry();
  Get_PhiTheChi_Units(bad, w, c, p, "D");
  EXPECT_EQ(Geometry_Error_Message,
            fixed_text(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ", 150));
  EXPECT_EQ(w, 7.0f);
  // The flag stays raised through a later good call.
  Get_PhiTheChi(Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), w, c, p);
  EXPECT_TRUE(Geometry_Error_Flag);
  Init_Err_Geometry();
}

TEST(GeometryRotations, RotationBetweenVectors) {
  Mat3f r{};
  Vec3f axis{{9, 9, 9}};
  float angle = 9;
  Rotation_Between_Vectors(Vec3f{{1, 0, 0}}, Vec3f{{2, 0, 0}}, r, &axis, &angle);
  expect_matrix(r, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  expect_vec(axis, Vec3f{});
  EXPECT_EQ(angle, 0.0f);
  Rotation_Between_Vectors(Vec3f{{1, 0, 0}}, Vec3f{{0, 1, 0}}, r, &axis, &angle);
  expect_matrix(r, Axis_Rotation_Z(90, 'D'));
  EXPECT_NEAR(angle, 90.0f, 1e-5);
  expect_vec(axis, Vec3f{{0, 0, 1}});
  // A zero vector: the identity, no undefined values.
  Rotation_Between_Vectors(Vec3f{}, Vec3f{{0, 1, 0}}, r, &axis, &angle);
  expect_matrix(r, Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(angle, 0.0f);
  const Vec3f u{{0.3f, -1.2f, 0.7f}}, v{{2.0f, 0.4f, -0.9f}};
  Rotation_Between_Vectors(u, v, r);
  expect_rotation(r);
  Vec3f ru = apply(r, u);
  const float lu = std::sqrt(0.09f + 1.44f + 0.49f), lv = std::sqrt(4.0f + 0.16f + 0.81f);
  expect_vec(ru, Vec3f{{v(1) * lu / lv, v(2) * lu / lv, v(3) * lu / lv}}, 1e-5);
}

// Antiparallel vectors: a proper rotation by 180 degrees (det +1) about an
// axis normal to u, taking u onto -u; not the improper -I.
TEST(GeometryRotations, AntiparallelVectorsGiveAHalfTurn) {
  const Vec3f us[] = {{{1, 0, 0}}, {{0, 0, 2}}, {{0.3f, -1.2f, 0.7f}}, {{1, 1, 1}}};
  for (const Vec3f& u : us) {
    Mat3f r{};
    Vec3f axis{};
    float angle = 0;
    Vec3f v{{-3 * u(1), -3 * u(2), -3 * u(3)}};
    Rotation_Between_Vectors(u, v, r, &axis, &angle);
    expect_rotation(r);
    expect_vec(apply(r, u), Vec3f{{-u(1), -u(2), -u(3)}}, 1e-5);
    EXPECT_NEAR(angle, 180.0f, 1e-5);
    EXPECT_NEAR(axis(1) * u(1) + axis(2) * u(2) + axis(3) * u(3), 0.0f, 1e-6);
    // The axis is fixed by the rotation.
    expect_vec(apply(r, axis), axis, 1e-6);
  }
}

TEST(GeometryRotations, AxisAndAngleOfAMatrix) {
  Vec3f axis{};
  float angle = 0;
  Rotation_Axis_And_Angle(Axis_Rotation_Z(30, 'D'), axis, angle);
  EXPECT_NEAR(angle, 30.0f, 1e-4);
  expect_vec(axis, Vec3f{{0, 0, -1}}, 1e-6);  // -2 sin(30) n
  Rotation_Axis_And_Angle(Mat3f::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), axis, angle);
  EXPECT_NEAR(angle, 180.0f, 1e-4);
  expect_vec(axis, Vec3f{{0, 0, std::sqrt(2.0f)}}, 1e-6);
  // Half turns about (1,1,0), (0,1,-1) and (1,-2,2)/3: M = 2 n n^T - I;
  // the axis is sqrt(2) n up to sign.
  const Vec3f ns[] = {{{0.70710678f, 0.70710678f, 0}}, {{0, 0.70710678f, -0.70710678f}},
                      {{1.0f / 3, -2.0f / 3, 2.0f / 3}}};
  for (const Vec3f& n : ns) {
    Mat3f m{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m(i, j) = 2 * n(i) * n(j) - (i == j ? 1.0f : 0.0f);
    Rotation_Axis_And_Angle(m, axis, angle);
    EXPECT_NEAR(angle, 180.0f, 1e-3);
    float sgn = (axis(1) * n(1) + axis(2) * n(2) + axis(3) * n(3)) < 0 ? -1.0f : 1.0f;
    const float r2 = std::sqrt(2.0f);
    expect_vec(axis, Vec3f{{sgn * r2 * n(1), sgn * r2 * n(2), sgn * r2 * n(3)}}, 1e-3);
  }
  // The angle is the arc cosine of the single-precision (trace - 1)/2: for
  // 0.01 degrees about z, cos = 1 - 1.5e-8 rounds to 1, so the angle is 0
  // while the axis -2 sin(t) n keeps the rotation's direction; for 0.5
  // degrees cos = 0.99996192 and the angle is 0.5 to single precision.
  Rotation_Axis_And_Angle(Axis_Rotation_Z(0.01f, 'D'), axis, angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_LT(axis(3), 0.0f);
  Rotation_Axis_And_Angle(Axis_Rotation_Z(0.5f, 'D'), axis, angle);
  EXPECT_NEAR(angle, 0.5f, 2e-3f);
}

TEST(GeometryRotations, FrameOfThreeAtoms) {
  const Mat3f id = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  float p = 1, t = 1, c = 1;
  Mat3f r{};
  Get_Frame_Orientation(Vec3f{{0, 0, 1}}, Vec3f{{1, 0, 0}}, Vec3f{{0, 0, 0}}, id, p, t, c, &r);
  expect_matrix(r, id);
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(c, 0.0f);
  // Monoclinic cell, atoms anywhere: orthonormal, right-handed, z along
  // O->A, B in the xz half-plane of positive x; the angles rebuild R.
  Cell_Type cell;
  set_crystal_cell(Vec3f{{5.2f, 6.1f, 7.3f}}, Vec3f{{90, 104.5f, 90}}, cell);
  const Vec3f o{{0.1f, 0.2f, 0.3f}}, a{{0.3f, 0.25f, 0.1f}}, b{{0.05f, 0.45f, 0.4f}};
  Get_Frame_Orientation(a, b, o, cell.Cr_Orth_cel, p, t, c, &r, "D");
  expect_rotation(r);
  auto cart = [&](const Vec3f& x) {
    return apply(cell.Cr_Orth_cel, Vec3f{{x(1) - o(1), x(2) - o(2), x(3) - o(3)}});
  };
  Vec3f oa = cart(a), ob = cart(b);
  // Frame coordinates of A and B: R^T X.
  auto frame = [&](const Vec3f& x) {
    return Vec3f{{r(1, 1) * x(1) + r(2, 1) * x(2) + r(3, 1) * x(3), r(1, 2) * x(1) + r(2, 2) * x(2) + r(3, 2) * x(3),
                  r(1, 3) * x(1) + r(2, 3) * x(2) + r(3, 3) * x(3)}};
  };
  Vec3f fa = frame(oa), fb = frame(ob);
  EXPECT_NEAR(fa(1), 0.0f, 1e-5);
  EXPECT_NEAR(fa(2), 0.0f, 1e-5);
  EXPECT_GT(fa(3), 0.0f);
  EXPECT_NEAR(fb(2), 0.0f, 1e-5);
  EXPECT_GT(fb(1), 0.0f);
  expect_matrix(Euler_Rotation_Matrix(p, t, c, 'D'), r, 1e-5);
}

}  // namespace korv_geometry_rotations_test
