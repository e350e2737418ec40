/*
 * Checks the azimuth, flat-cone and psi-scan functions by their geometry rather than by stored
 * angles. Each computed setting is applied to a vector with lab_of, and the laboratory vector that
 * results is compared with the one that the definition demands. Orientation matrices come from
 * ub_of, and the small vector helpers spell out their sums. Refusals are checked through ierr and
 * through outputs filled beforehand with marker values, which show whether a call wrote or kept
 * them.
 */
#include "korv_sxtal_geometry.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "korv_crystal_metrics.h"
#include "korv_geometry.h"
#include "korv_math_3d.h"
#include "korv_test_files.h"

namespace korv {
namespace korv_sxtal_geometry_psi_test {

constexpr double kPi = 3.14159265358979323846;

// Summed element by element, so expected values do not pass through the mul used by the code under
// test.
Vec3f mv(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

float dotf(const Vec3f& a, const Vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

Vec3f lab_of(const Vec3f& v, float om, float chi, float phi) {
  Vec3f z4;
  Z4_From_Z1(v, om, chi, phi, z4);
  return z4;
}

// UB = U.B with U = Phi(r1).X(r2).Phi(r3), so the three last arguments tilt the crystal axes away
// from the laboratory axes.
Mat3f ub_of(float a, float b, float c, float al, float be, float ga, float r1, float r2, float r3) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{a, b, c}}, Vec3f{{al, be, ga}}, cell);
  Mat3f bm, p1, x, p2, ub;
  Busing_Levy_B_Matrix(cell, bm);
  Phi_Rotation_Matrix(r1, p1);
  Chi_Rotation_Matrix(r2, x);
  Phi_Rotation_Matrix(r3, p2);
  Mat3f u;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0;
      for (int k = 1; k <= 3; ++k)
        for (int m = 1; m <= 3; ++m) s += p1(i, k) * x(k, m) * p2(m, j);
      u(i, j) = s;
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) ub(i, j) = u(i, 1) * bm(1, j) + u(i, 2) * bm(2, j) + u(i, 3) * bm(3, j);
  return ub;
}

// A triclinic cell in a general orientation: no right angle or aligned axis can hide a swapped
// index or a wrong sign.
const Mat3f kUB = ub_of(6.698f, 6.293f, 5.882f, 96.90f, 104.64f, 79.55f, 23, -61, 137);

// Turning about the scattering vector keeps the reflection in diffraction;
// the reference vector turns right-handed by psi about it, from the plane of
// the axis and the vertical; the azimuth read back is psi.
TEST(SxtalPsi, AnglesAtPsiTurnAboutTheScatteringVector) {
  const float lambda = 0.8f;
  const Vec3f hs[] = {{{1, 2, -1}}, {{0, -1, 3}}, {{2, 1, 1}}, {{1, 0, 0}}, {{0, 0, 2}}};
  for (const Vec3f& h : hs) {
    const Vec3f z1 = mv(kUB, h);
    float tth = 0, om0 = 0, chi0 = 0, phi0 = 0;
    int ierr = 0;
    Bisecting_Angles_From_Z1(lambda, z1, tth, om0, chi0, phi0, ierr);
    ASSERT_EQ(ierr, 0);
    // The bisecting setting supplies the laboratory direction that every later psi has to
    // preserve.
    const Vec3f z4 = lab_of(z1, om0, chi0, phi0);
    const float len = std::sqrt(dotf(z4, z4));
    const Vec3f axis{{z4(1) / len, z4(2) / len, z4(3) / len}};
    Vec3f r, l;
    Psi_Reference_Vectors(h, kUB, r, l, ierr);
    Vec3f r_at_zero{};
    // psi = 0 has to stay first in the list, because r_at_zero is filled in that pass and the
    // others turn it.
    for (float psi : {0.0f, 35.0f, 90.0f, -120.0f, 170.0f}) {
      // Angles_At_Psi reads these as the incoming setting and then overwrites them, so each psi
      // starts again from the bisecting angles.
      float om = om0, chi = chi0, phi = phi0;
      Angles_At_Psi(h, z1, psi, kUB, om, chi, phi, ierr);
      ASSERT_EQ(ierr, 0);
      const Vec3f moved = lab_of(z1, om, chi, phi);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(moved(i), z4(i), 1e-5) << "psi " << psi;
      const Vec3f rl = lab_of(r, om, chi, phi);
      if (psi == 0.0f) {
        // In the plane of the axis and the vertical, on the side of the vertical.
        const Vec3f nrm = cross_product_sp(axis, l);
        EXPECT_NEAR(dotf(rl, nrm), 0, 1e-5);
        const float la = dotf(l, axis);
        // The part of l normal to the axis. A positive product with it tells psi = 0 from psi =
        // 180, which would lie in the same plane.
        const Vec3f lperp{{l(1) - la * axis(1), l(2) - la * axis(2), l(3) - la * axis(3)}};
        EXPECT_GT(dotf(rl, lperp), 0);
        r_at_zero = rl;
      } else {
        const Vec3f turned = mv(rot_matrix(axis, psi), r_at_zero);
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(rl(i), turned(i), 2e-5) << "psi " << psi;
      }
      // len was measured on z4, but a rotation keeps lengths, so it normalises z1 as well.
      const Vec3f n{{z1(1) / len, z1(2) / len, z1(3) / len}};
      float back = 0;
      Axis_Azimuth(h, n, om, chi, phi, kUB, back, ierr);
      ASSERT_EQ(ierr, 0);
      // The remainder takes out whole turns, so that 190 read back for -170, for example, would
      // count as equal.
      EXPECT_NEAR(std::remainder(back - psi, 360.0f), 0, 2e-3) << "psi " << psi;
    }
    // At the azimuth of the bisecting setting the bisecting angles return.
    const Vec3f n{{z1(1) / len, z1(2) / len, z1(3) / len}};
    // The bisecting setting has some azimuth of its own. Reading it and asking for it again closes
    // the loop between the two functions without assuming its value.
    float psi0 = 0;
    Axis_Azimuth(h, n, om0, chi0, phi0, kUB, psi0, ierr);
    ASSERT_EQ(ierr, 0);
    float om = om0, chi = chi0, phi = phi0;
    Angles_At_Psi(h, z1, psi0, kUB, om, chi, phi, ierr);
    ASSERT_EQ(ierr, 0);
    // chi comes out in [0, 180]: a negative bisecting chi returns as its
    // equivalent (omega + 180, -chi, phi + 180).
    const bool flip = chi0 < 0.0f;
    EXPECT_NEAR(std::remainder(om - (flip ? om0 + 180.0f : om0), 360.0f), 0, 2e-3);
    EXPECT_NEAR(chi, flip ? -chi0 : chi0, 2e-3);
    EXPECT_NEAR(std::remainder(phi - (flip ? phi0 + 180.0f : phi0), 360.0f), 0, 2e-3);
  }
}

TEST(SxtalPsi, ZeroReflectionRefused) {
  float om = 1, chi = 2, phi = 3, psi = 4;
  int ierr = 0;
  // The angles start at 1, 2 and 3 so that a refused call can be seen to leave them alone.
  Angles_At_Psi(Vec3f{}, Vec3f{}, 30.0f, kUB, om, chi, phi, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(om, 1.0f);
  EXPECT_EQ(chi, 2.0f);
  EXPECT_EQ(phi, 3.0f);
  // The direction uvw is zero while n is a valid unit vector, so the refusal comes from the
  // reference vectors and not from n.
  Axis_Azimuth(Vec3f{}, Vec3f{{1, 0, 0}}, 0, 0, 0, kUB, psi, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(psi, 4.0f);
}

// Flat cone: the axis [uvw] lies horizontal at (cos gamma, -sin gamma, 0),
// the reflection diffracts at (gamma, nu), gamma = asin(lambda n.z) for the
// whole layer (180 minus that past 2 theta = 90).
TEST(SxtalPsi, FlatConeSetting) {
  const Mat3f ub = ub_of(5.4f, 8.1f, 6.2f, 90, 103.5f, 90, -35, 48, 12);
  const float lambda = 1.3f;
  struct Row {
    Vec3f uvw, h;
  };
  // uvw.h is positive in every row (1, 1, 1, 1, 2, 2, 2), so no axis is reversed here. The last
  // row has theta near 46 and takes the 180 - A branch; its layer is the second one of [0 0 1].
  const Row rows[] = {{{{0, 0, 1}}, {{1, 1, 1}}}, {{{0, 0, 1}}, {{2, -1, 1}}}, {{{0, 0, 1}}, {{-1, 3, 1}}},
                      {{{1, 1, 0}}, {{1, 0, 2}}}, {{{1, 1, 0}}, {{3, -1, 0}}}, {{{0, 1, 0}}, {{4, 2, 3}}},
                      {{{0, 0, 1}}, {{5, 2, 2}}}};
  float gamma_layer = 0;
  std::vector<float> nus;
  for (const Row& row : rows) {
    Vec3f uvw = row.uvw;
    const Vec3f z = mv(ub, row.h);
    float psi = 0, chi = 0, phi = 0, gamma = 0, om = 0, nu = 0;
    // Starts at a value that is no result code, so a success has to be written by the call.
    int ierr = 9;
    Flat_Cone_Setting(lambda, z, ub, uvw, psi, chi, phi, gamma, om, nu, ierr);
    ASSERT_EQ(ierr, 0) << row.h(1) << row.h(2) << row.h(3);
    Vec3f det;
    // The vector that diffracts into (gamma, nu). The full setting must bring z exactly there,
    // which checks psi, the angles and nu together.
    Z4_From_Detector_Angles(lambda, gamma, nu, det);
    const Vec3f lab = lab_of(z, om, chi, phi);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(lab(i), det(i), 1e-5);
    // Axis: n = (UB^T)^-1 uvw, normalised.
    Vec3f n = mv(invert_sp(Mat3f::from_rows({{ub(1, 1), ub(2, 1), ub(3, 1)},
                                             {ub(1, 2), ub(2, 2), ub(3, 2)},
                                             {ub(1, 3), ub(2, 3), ub(3, 3)}})),
                 uvw);
    const float nl = std::sqrt(dotf(n, n));
    for (int i = 1; i <= 3; ++i) n(i) /= nl;
    const Vec3f axis = lab_of(n, om, chi, phi);
    EXPECT_NEAR(axis(1), std::cos(gamma * kPi / 180), 1e-5);
    EXPECT_NEAR(axis(2), -std::sin(gamma * kPi / 180), 1e-5);
    EXPECT_NEAR(axis(3), 0, 1e-5);
    // Layer height and 2 theta give gamma.
    const double v = dotf(n, z);
    const double theta = std::asin(lambda * std::sqrt(dotf(z, z)) / 2) * 180 / kPi;
    const double a = std::asin(lambda * v) * 180 / kPi;
    EXPECT_NEAR(gamma, theta > 45 ? 180 - a : a, 1e-3);
    // The first three rows lie in the layer uvw.h = 1 of the same axis and so must share gamma;
    // (5, 2, 2) has the same axis but another layer.
    if (row.uvw == Vec3f{{0, 0, 1}} && row.h(3) == 1) {
      if (nus.empty()) gamma_layer = gamma;
      EXPECT_NEAR(gamma, gamma_layer, 1e-4);
      nus.push_back(nu);
    }
  }
  ASSERT_EQ(nus.size(), 3u);
  // The nu values must differ clearly, otherwise the equal gammas would say nothing about a whole
  // layer sharing one detector angle.
  EXPECT_GT(std::abs(nus[0] - nus[1]), 1.0f);
  EXPECT_GT(std::abs(nus[1] - nus[2]), 1.0f);
}

TEST(SxtalPsi, FlatConeReversesTheAxisAndRefuses) {
  const Mat3f ub = Mat3f::from_rows({{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}});
  // With UB = 0.2 times the unit matrix, z = (0.2, 0, 0.2) and n = (0, 0, -1) give n.z = -0.2. The
  // axis is therefore turned to (0, 0, 1), and gamma is asin(0.2), about 11.54.
  Vec3f uvw{{0, 0, -1}};
  float psi = 0, chi = 0, phi = 0, gamma = 0, om = 0, nu = 0;
  int ierr = 0;
  Flat_Cone_Setting(1.0f, mv(ub, Vec3f{{1, 0, 1}}), ub, uvw, psi, chi, phi, gamma, om, nu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(uvw, (Vec3f{{0, 0, 1}}));
  EXPECT_NEAR(gamma, std::asin(0.2) * 180 / kPi, 1e-4);
  const struct {
    Vec3f uvw, z;
    float lambda;
    // In order: a zero direction; |z| = 0.00005, below the 0.0001 threshold; |z| near 2.06, so
    // lambda |z| / 2 exceeds 1; and a vector whose length passes (|z| near 1.44) but whose height
    // does not.
    int code;
  } cases[] = {{{{0, 0, 0}}, {{0.2f, 0, 0.2f}}, 1.0f, -1},
               {{{0, 0, 1}}, {{0, 0, 0.00005f}}, 1.0f, 1},
               {{{0, 0, 1}}, {{2.0f, 0, 0.5f}}, 1.0f, 2},
               // n.z = 1.2 / lambda = 1: the layer is out of reach.
               {{{0, 0, 1}}, {{0.0f, -0.8f, 1.2f}}, 1.0f, -1}};
  for (const auto& c : cases) {
    Vec3f u = c.uvw;
    // Set to 5 so that the zeros expected after a refusal must come from the call.
    psi = chi = phi = gamma = om = nu = 5;
    Flat_Cone_Setting(c.lambda, c.z, ub, u, psi, chi, phi, gamma, om, nu, ierr);
    EXPECT_EQ(ierr, c.code);
    for (float x : {psi, chi, phi, gamma, om, nu}) EXPECT_EQ(x, 0.0f);
  }
}

// Every accepted point of a psi scan brings z onto |z|(0, sin p, cos p).
TEST(SxtalPsi, PsiScan) {
  const Vec3f z{{0.12f, -0.31f, 0.22f}};
  const float zl = std::sqrt(dotf(z, z));
  const float p = 20.0f;
  const Vec3f target{{0.0f, static_cast<float>(zl * std::sin(p * kPi / 180)),
                      static_cast<float>(zl * std::cos(p * kPi / 180))}};
  const int n = 13;
  struct Limits {
    float lo[3], hi[3];
    bool chi_negative;
  };
  // The second set confines chi to [-180, 0], so points whose first setting has a positive chi
  // pass only through the equivalent setting (omega + 180, -chi, phi + 180).
  const Limits sets[] = {{{-180, -180, -180}, {180, 180, 180}, false}, {{-180, -180, -180}, {180, 0, 180}, true}};
  for (const Limits& s : sets) {
    Array2<float> limits(2, 3);
    for (int j = 1; j <= 3; ++j) {
      limits(1, j) = s.lo[j - 1];
      limits(2, j) = s.hi[j - 1];
    }
    // Two elements more than n, filled with 9 and true, to show that the scan clears the tail it
    // does not fill.
    Array1<float> psis(n + 2, 9.0f), oms(n + 2, 9.0f), chis(n + 2, 9.0f), phis(n + 2, 9.0f);
    Array1<bool> oks(n + 2, true);
    Mat3f r0;
    Psi_Scan_Angles(z, p, -60.0f, 60.0f, n, limits, psis, oms, chis, phis, oks, &r0);
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(oks(i)) << i;
      // 13 points over 120 degrees leave 12 steps of 10.
      EXPECT_NEAR(psis(i), -60.0f + 10.0f * (i - 1), 1e-4);
      const Vec3f lab = lab_of(z, oms(i), chis(i), phis(i));
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(lab(k), target(k), 1e-5);
      if (s.chi_negative) {
        EXPECT_LE(chis(i), 0.0f);
      } else {
        EXPECT_GE(chis(i), 0.0f);
      }
    }
    for (int i = n + 1; i <= n + 2; ++i) {
      EXPECT_FALSE(oks(i));
      EXPECT_EQ(oms(i), 0.0f);
    }
    // r0 is the rotation before any psi turn, so it must already carry z onto the target.
    const Vec3f rz = mv(r0, z);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(rz(k), target(k), 1e-5);
  }
}

TEST(SxtalPsi, PsiScanEdges) {
  const Vec3f z{{0.12f, -0.31f, 0.22f}};
  Array2<float> limits(2, 3);
  for (int j = 1; j <= 3; ++j) {
    limits(1, j) = -180;
    limits(2, j) = 180;
  }
  Array1<float> psis(3, 7.0f), oms(3, 7.0f), chis(3, 7.0f), phis(3, 7.0f);
  Array1<bool> oks(3, true);
  Mat3f r0;
  // No point: cleared arrays and the rotation only.
  Psi_Scan_Angles(z, 0.0f, 0.0f, 10.0f, 0, limits, psis, oms, chis, phis, oks, &r0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(psis(i), 0.0f);
    EXPECT_EQ(oms(i), 0.0f);
    EXPECT_FALSE(oks(i));
  }
  // With p = 0 the target is the vertical, so the whole length of z appears in the third
  // component. r0 is written even though no point was asked for.
  EXPECT_NEAR(mv(r0, z)(3), std::sqrt(dotf(z, z)), 1e-6);
  // One point stands at psi1.
  Psi_Scan_Angles(z, 0.0f, 25.0f, 80.0f, 1, limits, psis, oms, chis, phis, oks);
  EXPECT_TRUE(oks(1));
  EXPECT_FLOAT_EQ(psis(1), 25.0f);
  EXPECT_FALSE(oks(2));
  // More points than the arrays hold: filled to their size.
  Psi_Scan_Angles(z, 0.0f, 0.0f, 90.0f, 10, limits, psis, oms, chis, phis, oks);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(oks(i));
    // The step is 90 / 9 = 10, from the 10 points asked for and not from the 3 stored.
    EXPECT_NEAR(psis(i), 10.0f * (i - 1), 1e-4);
  }
  // A flag left set by an earlier error skips every point (the scan does not
  // clear it): none is ok, and the flag stays.
  set_geometry_error("left over");
  Psi_Scan_Angles(z, 0.0f, 0.0f, 20.0f, 3, limits, psis, oms, chis, phis, oks);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(oks(i)) << i;
  EXPECT_TRUE(Geometry_Error_Flag);
  // Clears the flag; without this the next scan would skip its points too and the check of the
  // kept angles would fail.
  Init_Err_Geometry();
  // Limits that admit no setting: first setting kept, psi 0, not ok.
  Array2<float> none(2, 3);
  for (int j = 1; j <= 3; ++j) {
    none(1, j) = 500;
    none(2, j) = 600;
  }
  Psi_Scan_Angles(z, 0.0f, 10.0f, 30.0f, 3, none, psis, oms, chis, phis, oks);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(oks(i));
    EXPECT_EQ(psis(i), 0.0f);
    // The angles of a rejected point still describe a true setting: z stands on the vertical
    // although oks is false.
    const Vec3f lab = lab_of(z, oms(i), chis(i), phis(i));
    EXPECT_NEAR(lab(3), std::sqrt(dotf(z, z)), 1e-5);
  }
}

}  // namespace korv_sxtal_geometry_psi_test

}  // namespace korv
