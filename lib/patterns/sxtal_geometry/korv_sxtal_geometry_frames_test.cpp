/*
 * Checks the frame changes, d-spacing formulas and triad construction against hand-worked values,
 * closed formulas and identities, with many references computed in double precision. Forward and
 * inverse routines are also run against each other, so a sign or order changed on one side alone
 * shows up as a failed round trip. Outputs are often preset to odd values such as 7 or 9, to tell
 * a result that was written from one left alone. The tests share constants and small helpers but
 * no changing state, so they can run in any order.
 */
#include "korv_sxtal_geometry.h"

#include <cmath>

#include <gtest/gtest.h>

#include "korv_math_3d.h"

namespace korv {
namespace korv_sxtal_geometry_frames_test {

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180.0; }

// Components are counted from 1. A tolerance of 0 demands equality, since EXPECT_NEAR accepts a
// difference equal to its bound.
void expect_vec(const Vec3f& v, double x, double y, double z, double tol) {
  EXPECT_NEAR(v(1), x, tol);
  EXPECT_NEAR(v(2), y, tol);
  EXPECT_NEAR(v(3), z, tol);
}

TEST(SxtalFrames, FoldAngleIntoPlusMinus180) {
  const struct {
    // 540 needs one pass to reach 180 and stops there, while 725.5 needs two. The limits 180 and
    // -180 must each keep their own sign.
    float in, out;
  } cases[] = {{540.0f, 180.0f}, {-540.0f, -180.0f}, {180.0f, 180.0f}, {-180.0f, -180.0f},
               {181.0f, -179.0f}, {190.0f, -170.0f}, {-190.0f, 170.0f}, {725.5f, 5.5f}, {12.0f, 12.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Fold_Angle_180(c.in), c.out) << c.in;
}

// Phi(90) takes x to -y and y to x; X(90) takes x to -z and z to x; Psi(90)
// takes y to z (right-handed about x).
TEST(SxtalFrames, ElementaryMatricesAtQuarterTurns) {
  Mat3f p, x, s;
  Phi_Rotation_Matrix(90.0f, p);
  Chi_Rotation_Matrix(90.0f, x);
  Psi_Rotation_Matrix(90.0f, s);
  const Vec3f ex{{1, 0, 0}}, ey{{0, 1, 0}}, ez{{0, 0, 1}};
  Vec3f out;
  Z2_From_Z1(ex, 90.0f, out);
  expect_vec(out, 0, -1, 0, 1e-6);
  Z2_From_Z1(ey, 90.0f, out);
  expect_vec(out, 1, 0, 0, 1e-6);
  // With phi = 0 the first rotation is the identity, so the result shows the chi matrix alone.
  Z3_From_Z1(ex, 90.0f, 0.0f, out);
  expect_vec(out, 0, 0, -1, 1e-6);
  Z3_From_Z1(ez, 90.0f, 0.0f, out);
  expect_vec(out, 1, 0, 0, 1e-6);
  // Column 2 is the image of y, so 1 in row 3 means y goes to z. The -1 in the next check sends z
  // to -y, which fixes the sense of the turn.
  EXPECT_NEAR(s(3, 2), 1.0, 1e-6);
  EXPECT_NEAR(s(2, 3), -1.0, 1e-6);
  // Each matrix is orthogonal with determinant +1 for any angle.
  for (float a : {-137.0f, 12.5f, 233.0f}) {
    Mat3f m[3];
    Phi_Rotation_Matrix(a, m[0]);
    Chi_Rotation_Matrix(a, m[1]);
    Psi_Rotation_Matrix(a, m[2]);
    for (const Mat3f& r : m) {
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          float g = 0.0f;
          // g is entry (i, j) of R^T R, which must be the identity. The inverse frame changes rely
          // on this when they use a transpose in place of an inverse.
          for (int k = 1; k <= 3; ++k) g += r(k, i) * r(k, j);
          EXPECT_NEAR(g, i == j ? 1.0 : 0.0, 1e-6);
        }
    }
  }
}

// Busing & Levy (1967): in the bisecting position (omega = theta, chi and phi
// the elevation and azimuth of z1) the vector is d*(cos theta, -sin theta, 0).
// Cubic a = 5 A, lambda = 1 A.
TEST(SxtalFrames, BisectingPositionOfCubicReflections) {
  const float a = 5.0f, lambda = 1.0f;
  // For (2,-1,3) phi is atan2(-1, 2) = -26.565 and chi is atan(3/sqrt(5)) = 53.301. The two
  // (0,0,l) rows have no horizontal part and take the separate branch for vertical vectors.
  const struct {
    float h, k, l, chi, phi;
  } cases[] = {{1, 0, 0, 0, 0},        {0, 0, 1, 90, 0},   {0, 1, 0, 0, 90}, {1, 1, 0, 0, 45},
               {1, 0, 1, 45, 0},       {-1, 0, 0, 0, 180}, {0, 0, -1, -90, 0},
               {1, 1, 1, 35.26439f, 45}, {2, -1, 3, 53.30077f, -26.56505f}};
  for (const auto& c : cases) {
    const Vec3f z1{{c.h / a, c.k / a, c.l / a}};
    float chi = 0, phi = 0;
    Chi_Phi_Of_Vector(z1, chi, phi);
    EXPECT_NEAR(chi, c.chi, 2e-4) << c.h << c.k << c.l;
    EXPECT_NEAR(phi, c.phi, 2e-4) << c.h << c.k << c.l;
    float d = 0, theta = 0;
    int ierr = 9;
    Dspacing_Theta_From_Z(lambda, z1, d, theta, ierr);
    const double dstar = std::sqrt(c.h * c.h + c.k * c.k + c.l * c.l) / a;
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(d, 1.0 / dstar, 1e-5);
    EXPECT_NEAR(theta, std::asin(lambda * dstar / 2) * 180.0 / kPi, 1e-4);
    Vec3f z4;
    // Phi and chi first bring z1 onto +x with length d*. Turning by omega = theta then gives
    // d*(cos theta, -sin theta, 0).
    Z4_From_Z1(z1, theta, chi, phi, z4);
    expect_vec(z4, dstar * std::cos(rad(theta)), -dstar * std::sin(rad(theta)), 0, 2e-6);
    // The same vector seen by a detector at 2 theta in the horizontal plane.
    Vec3f det;
    // Both routes agree because sin(2 theta)/lambda = d* cos(theta) and (cos(2 theta) - 1)/lambda
    // = -d* sin(theta).
    Z4_From_Detector_Angles(lambda, 2 * theta, 0, det);
    expect_vec(det, z4(1), z4(2), z4(3), 2e-6);
  }
  // (100): theta = asin(0.1) = 5.739 degrees by hand.
  float d = 0, theta = 0;
  int ierr = 0;
  Dspacing_Theta_From_Z(lambda, Vec3f{{0.2f, 0, 0}}, d, theta, ierr);
  EXPECT_NEAR(theta, 5.739, 5e-4);
}

// The closed formula of Busing & Levy equals the product of the matrices,
// and the vector it gives is in diffraction at 2 theta for any omega.
TEST(SxtalFrames, FourCircleVectorMatchesMatrixProduct) {
  // The second and third rows have omega away from tth/2, by -8 and 11.5 degrees, so the terms
  // with sin(delta) count. The other two rows are bisecting, where those terms vanish.
  const struct {
    float lambda, tth, om, chi, phi;
  } cases[] = {{1.0f, 11.478f, 5.739f, 0, 0}, {0.8f, 40.0f, 12.0f, 33.0f, -71.0f},
               {2.4f, 97.0f, 60.0f, -120.0f, 200.0f}, {1.5f, 150.0f, 75.0f, 179.0f, 10.0f}};
  for (const auto& c : cases) {
    Vec3f a, b, z4;
    Z1_From_Four_Circle_Angles(c.lambda, c.tth, c.om, c.chi, c.phi, a);
    Z1_From_Angles(c.lambda, c.tth, c.om, c.chi, c.phi, b);
    expect_vec(a, b(1), b(2), b(3), 2e-6);
    Z1_From_Lifting_Detector_Angles(c.lambda, c.chi, c.phi, c.tth, c.om, 0.0f, b);
    expect_vec(a, b(1), b(2), b(3), 2e-6);
    // The expected laboratory vector depends on tth and lambda but not on omega, chi or phi: the
    // forward rotations must cancel whatever setting went into a.
    Z4_From_Z1(a, c.om, c.chi, c.phi, z4);
    const double dstar = 2 * std::sin(rad(c.tth / 2)) / c.lambda;
    const double th = rad(c.tth / 2);
    expect_vec(z4, dstar * std::cos(th), -dstar * std::sin(th), 0, 5e-6);
  }
  Vec3f z1;
  Z1_From_Four_Circle_Angles(1.0f, 11.478f, 5.739f, 0, 0, z1);
  expect_vec(z1, 2 * std::sin(rad(5.739)), 0, 0, 1e-6);
}

// Frame changes are rotations: back and forth returns the vector; the
// lifting detector vector has |z| = 2 sin(theta)/lambda with cos 2 theta =
// cos gamma cos nu.
TEST(SxtalFrames, RoundTripsAndLiftingDetector) {
  const Vec3f v{{0.31f, -0.72f, 0.15f}};
  // Each row is omega, chi, phi, in the order the calls below pass them.
  const float angles[][3] = {{10, 20, 30}, {-150, 95, 270}, {0.5f, -89, 1}};
  for (const auto& a : angles) {
    Vec3f z4, back, z3, z1;
    Z4_From_Z1(v, a[0], a[1], a[2], z4);
    Z1_From_Z4(z4, a[0], a[1], a[2], back);
    expect_vec(back, v(1), v(2), v(3), 2e-6);
    Z3_From_Z1(v, a[1], a[2], z3);
    Z1_From_Z3(z3, a[1], a[2], z1);
    expect_vec(z1, v(1), v(2), v(3), 2e-6);
  }
  const struct {
    float lambda, gamma, nu;
  } dets[] = {{1.2f, 30, 10}, {0.9f, -60, -25}, {2.0f, 120, 40}};
  for (const auto& d : dets) {
    Vec3f z, z4, lab;
    Z4_From_Detector_Angles(d.lambda, d.gamma, d.nu, z4);
    // Cosine of the angle between the diffracted beam and the incident one along y. For gamma 30
    // and nu 10 it is 0.853, so 2 theta is about 31.5 degrees and |z| about 0.452 at lambda 1.2.
    const double c2t = std::cos(rad(d.gamma)) * std::cos(rad(d.nu));
    const double expected = 2 * std::sin(std::acos(c2t) / 2) / d.lambda;
    EXPECT_NEAR(std::sqrt(z4(1) * z4(1) + z4(2) * z4(2) + z4(3) * z4(3)), expected, 2e-6);
    Z_From_Normal_Beam_Angles(d.lambda, d.gamma, 35.0f, d.nu, z);
    // Zero chi and phi leave the omega rotation alone, which must undo the transposed one applied
    // by the normal-beam routine.
    Z4_From_Z1(z, 35.0f, 0, 0, lab);
    expect_vec(lab, z4(1), z4(2), z4(3), 2e-6);
  }
}

TEST(SxtalFrames, ChiPhiAlongTheVertical) {
  float chi = 0, phi = 7;
  Chi_Phi_Of_Vector(Vec3f{{0, 0, -2}}, chi, phi);
  EXPECT_EQ(chi, -90.0f);
  EXPECT_EQ(phi, 0.0f);
  // phi is set again so that the zero vector has to write it too. Its third component is not below
  // zero, so chi becomes +90.
  phi = 7;
  Chi_Phi_Of_Vector(Vec3f{{0, 0, 0}}, chi, phi);
  EXPECT_EQ(chi, 90.0f);
  EXPECT_EQ(phi, 0.0f);
}

TEST(SxtalFrames, DspacingFromVectorLimits) {
  float d = 5, theta = 5;
  int ierr = 0;
  // The length sits at the limit, and the routine asks for more than the limit, so the vector
  // counts as zero.
  Dspacing_Theta_From_Z(1.0f, Vec3f{{0.0001f, 0, 0}}, d, theta, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  // lambda |z| / 2 is exactly 1, the last value accepted, which means scattering straight back at
  // theta = 90.
  Dspacing_Theta_From_Z(1.0f, Vec3f{{0, 2.0f, 0}}, d, theta, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(theta, 90.0f);
  EXPECT_FLOAT_EQ(d, 0.5f);
  Dspacing_Theta_From_Z(1.0f, Vec3f{{0, 0, 2.5f}}, d, theta, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_FLOAT_EQ(d, 0.4f);
}

// 1/d^2 of the triclinic formula against the reciprocal metric G* = G^-1
// built in double from the cell (International Tables Vol. B, 1.1.3), and
// the closed forms of cubic, tetragonal and hexagonal cells.
TEST(SxtalFrames, DspacingFromCellParameters) {
  const struct {
    float a, b, c, al, be, ga, h, k, l, d;  // d < 0: from G*
  } cases[] = {
      {4, 4, 4, 90, 90, 90, 1, 0, 0, 4.0f},
      {4, 4, 4, 90, 90, 90, 1, 1, 1, 2.309401f},
      {3, 3, 5, 90, 90, 120, 1, 0, 0, 2.598076f},  // a sqrt(3)/2
      {3, 3, 5, 90, 90, 120, 0, 0, 2, 2.5f},
      {5, 5, 7, 90, 90, 90, 1, 1, 1, 3.155846f},    // 1/sqrt(2/25 + 1/49)
      {6.698f, 6.293f, 5.882f, 96.90f, 104.64f, 79.55f, 1, 2, -3, -1},
      {6.698f, 6.293f, 5.882f, 96.90f, 104.64f, 79.55f, -2, 1, 1, -1},
      {7.1f, 9.3f, 4.4f, 63.0f, 111.0f, 99.0f, 3, -1, 2, -1},
  };
  for (const auto& c : cases) {
    double expected = c.d;
    if (c.d < 0) {
      const double ca = std::cos(rad(c.al)), cb = std::cos(rad(c.be)), cg = std::cos(rad(c.ga));
      const double g[3][3] = {{c.a * c.a, c.a * c.b * cg, c.a * c.c * cb},
                              {c.a * c.b * cg, c.b * c.b, c.b * c.c * ca},
                              {c.a * c.c * cb, c.b * c.c * ca, c.c * c.c}};
      const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                         g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                         g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
      double inv[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // Cyclic indices give the cofactors with their signs built in. For i = 0, j = 1 they are
          // i1 = 2, i2 = 0, j1 = 1, j2 = 2, giving g[2][1] g[0][2] - g[2][2] g[0][1].
          const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
          inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
        }
      const double h[3] = {c.h, c.k, c.l};
      double q = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += h[i] * inv[i][j] * h[j];
      expected = 1 / std::sqrt(q);
    }
    float d = 0, theta = 0;
    int ierr = 7;
    const float lambda = 1.5406f;
    Dspacing_From_Cell_Parameters(lambda, Vec3f{{c.h, c.k, c.l}}, Vec<float, 6>{{c.a, c.b, c.c, c.al, c.be, c.ga}}, d,
                                  theta, ierr);
    EXPECT_EQ(ierr, 7) << "success leaves the code as it was";
    // The tolerance is relative because the spacings differ from row to row.
    EXPECT_NEAR(d, expected, 2e-4 * expected) << c.h << c.k << c.l;
    EXPECT_NEAR(theta, std::asin(lambda / (2 * expected)) * 180 / kPi, 2e-3);
  }
  float d = 1, theta = 1;
  int ierr = 0;
  // Three zero angles make every cosine 1, and 1 - 3 + 2 = 0 marks the cell as flat.
  Dspacing_From_Cell_Parameters(1.0f, Vec3f{{1, 0, 0}}, Vec<float, 6>{{4, 4, 4, 0, 0, 0}}, d, theta, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(d, 0.0f);
  Dspacing_From_Cell_Parameters(1.0f, Vec3f{{0, 0, 0}}, Vec<float, 6>{{4, 4, 4, 90, 90, 90}}, d, theta, ierr);
  EXPECT_EQ(ierr, 1);
  // Here d = 4/10 = 0.4 and lambda/(2d) = 1.25, beyond the range of asin. d is still returned.
  Dspacing_From_Cell_Parameters(1.0f, Vec3f{{10, 0, 0}}, Vec<float, 6>{{4, 4, 4, 90, 90, 90}}, d, theta, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_NEAR(d, 0.4, 1e-6);
  EXPECT_EQ(theta, 0.0f);
}

TEST(SxtalFrames, NormalizeAndTriad) {
  Vec3f v{{3, 0, 4}};
  int ierr = 5;
  Normalize_Vector(v, ierr);
  EXPECT_EQ(ierr, 0);
  expect_vec(v, 0.6, 0, 0.8, 1e-7);
  Vec3f zero{};
  Normalize_Vector(zero, ierr);
  EXPECT_EQ(ierr, -1);
  expect_vec(zero, 0, 0, 0, 0);

  Vec3f p1{{2, 0, 0}}, p2{{1, 1, 0}};
  Mat3f t;
  // The cross product of p1 and p2 points along z, and crossing that with p1 gives y. So p2 loses
  // its part along p1 and the triad is the identity.
  Orthonormal_Triad(p1, p2, t, ierr);
  EXPECT_EQ(ierr, 0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(t(i, j), i == j ? 1.0 : 0.0, 1e-7);
  expect_vec(p1, 1, 0, 0, 0);
  expect_vec(p2, 0, 1, 0, 1e-7);

  // A general pair: right-handed orthonormal columns, first along p1, second
  // in the plane of the pair on the side of p2.
  const Vec3f a{{0.3f, -1.2f, 0.7f}}, b{{1.1f, 0.4f, -0.5f}};
  p1 = a;
  p2 = b;
  Orthonormal_Triad(p1, p2, t, ierr);
  ASSERT_EQ(ierr, 0);
  // Length of a, from the squares of 0.3, -1.2 and 0.7.
  const double la = std::sqrt(0.09 + 1.44 + 0.49);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(t(i, 1), a(i) / la, 1e-6);
  // A zero normal puts b in the plane of the first two columns. A positive side then settles which
  // of the two opposite directions column 2 takes.
  double side = 0, normal = 0;
  for (int i = 1; i <= 3; ++i) {
    side += t(i, 2) * b(i);
    normal += t(i, 3) * b(i);
  }
  EXPECT_GT(side, 0);
  EXPECT_NEAR(normal, 0, 1e-6);
  // Orthonormal columns could also form a left-handed set with determinant -1, which this rules
  // out.
  EXPECT_NEAR(determ_a_r(t), 1.0, 1e-6);

  const Mat3f before = Mat3f::from_rows({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  t = before;
  p1 = Vec3f{{1, 2, 3}};
  // p2 is -2 times p1, so the pair spans no plane. The filled t shows that a failed call leaves
  // the matrix alone.
  p2 = Vec3f{{-2, -4, -6}};
  Orthonormal_Triad(p1, p2, t, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(t, before);
  p1 = Vec3f{};
  p2 = Vec3f{{1, 0, 0}};
  Orthonormal_Triad(p1, p2, t, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(t, before);
}

TEST(SxtalFrames, PsiReferenceVectors) {
  // The columns of UB differ from one another, so r shows which axis was chosen.
  const Mat3f ub = Mat3f::from_rows({{0.1f, 0.02f, 0.03f}, {0.0f, 0.2f, 0.05f}, {0.0f, 0.0f, 0.3f}});
  const struct {
    float h, k, l;
    int axis;  // column of UB expected in r
  } cases[] = {{0, 0, 3, 2}, {0, 0, -1, 2}, {1, 0, 0, 3}, {0, 1, 1, 3}, {1, 2, 3, 3}};
  for (const auto& c : cases) {
    Vec3f r{}, l{};
    int ierr = 5;
    Psi_Reference_Vectors(Vec3f{{c.h, c.k, c.l}}, ub, r, l, ierr);
    EXPECT_EQ(ierr, 0);
    // Multiplying by a unit axis picks out one column of UB without rounding, so the match can be
    // exact.
    expect_vec(r, ub(1, c.axis), ub(2, c.axis), ub(3, c.axis), 0);
    expect_vec(l, 0, 0, 1, 0);
  }
  // A zero h must return before either output is written, so the sevens have to survive.
  Vec3f r{{7, 7, 7}}, l{{7, 7, 7}};
  int ierr = 0;
  Psi_Reference_Vectors(Vec3f{{0, 0, 0}}, ub, r, l, ierr);
  EXPECT_EQ(ierr, -1);
  expect_vec(r, 7, 7, 7, 0);
  expect_vec(l, 7, 7, 7, 0);
}

}  // namespace korv_sxtal_geometry_frames_test

}  // namespace korv
