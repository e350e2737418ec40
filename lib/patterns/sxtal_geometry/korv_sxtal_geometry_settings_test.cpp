/*
 * Tests the setting-angle routines mainly by substitution: the angles they return go to
 * expect_in_diffraction, which turns the crystal vector into the laboratory frame and compares it
 * with the vector the detector angles imply. The vectors come from some_hkl and the UB of a
 * triclinic cell in a general orientation, so no symmetry can hide a swapped axis or sign. The
 * loops skip reflections that a routine refuses and then require a minimum number of checked ones.
 * Cubic cases with angles worked out by hand, and refusal cases, pin the absolute values, the
 * limits and the error codes.
 */
#include "korv_sxtal_geometry.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "korv_crystal_metrics.h"
#include "korv_sxtal_geometry_internal.h"

namespace korv {
namespace korv_sxtal_geometry_settings_test {

constexpr double kPi = 3.14159265358979323846;
double deg(double r) { return r * 180.0 / kPi; }

// The product m.v written out with the 1-based indices of the matrix types, so the expected
// vectors do not depend on the library's own product.
Vec3f mv(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}

// A triclinic crystal in a general orientation: UB = U.B.
Mat3f triclinic_ub() {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{6.698f, 6.293f, 5.882f}}, Vec3f{{96.90f, 104.64f, 79.55f}}, cell);
  Mat3f b, p1, x, p2;
  Busing_Levy_B_Matrix(cell, b);
  Phi_Rotation_Matrix(23.0f, p1);
  Chi_Rotation_Matrix(-61.0f, x);
  Phi_Rotation_Matrix(137.0f, p2);
  Mat3f u, t;
  // The product is built from the right: t = X(-61).Phi(137) first, then U = Phi(23).t.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = x(i, 1) * p2(1, j) + x(i, 2) * p2(2, j) + x(i, 3) * p2(3, j);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) u(i, j) = p1(i, 1) * t(1, j) + p1(i, 2) * t(2, j) + p1(i, 3) * t(3, j);
  Mat3f ub;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) ub(i, j) = u(i, 1) * b(1, j) + u(i, 2) * b(2, j) + u(i, 3) * b(3, j);
  return ub;
}

// The 7^3 - 1 = 342 index triples from -3 to 3; (000) is left out because it has no direction to
// set.
std::vector<Vec3f> some_hkl() {
  std::vector<Vec3f> hs;
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l)
        if (h != 0 || k != 0 || l != 0) hs.push_back(Vec3f{{float(h), float(k), float(l)}});
  return hs;
}

// The diffraction condition: Omega X Phi z1 = z4(lambda, gamma, nu).
void expect_in_diffraction(const Vec3f& z1, float lambda, float omega, float chi, float phi, float gamma, float nu,
                           const char* what) {
  // lab depends on the sample angles and det on the detector angles, so an error in either set
  // shows up as a difference. The tolerance is in 1/angstrom.
  Vec3f lab, det;
  Z4_From_Z1(z1, omega, chi, phi, lab);
  Z4_From_Detector_Angles(lambda, gamma, nu, det);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(lab(i), det(i), 1e-5) << what << " component " << i;
}

TEST(SxtalSettings, FoldRule) {
  // Both ends of the range change sign: 180 gives -180 and -180 gives 180, so folding a folded
  // value again can change it. Larger angles lose whole turns: 540 - 720 = -180 and -725 + 720 =
  // -5.
  const float cases[][2] = {{190, -170}, {180, -180}, {-180, 180}, {-190, 170}, {540, -180}, {45, 45}, {-725, -5}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(sxtal_detail::fold_turn(c[0]), c[1]) << c[0];
}

// Busing & Levy (1967) by hand, cubic a = 5 A, lambda = 1 A: (100) at
// theta = asin(0.1) = 5.739 degrees with chi = phi = 0, (001) at chi = 90.
TEST(SxtalSettings, BisectingAnglesByHand) {
  // Diagonal 1/5: z1 of (100) is (0.2, 0, 0), so sin theta = 1 * 0.2 / 2 = 0.1. For (00-2) the
  // length is 0.4, sin theta = 0.2 and 2 theta = 23.07.
  const Mat3f ub = Mat3f::from_rows({{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}});
  const struct {
    Vec3f h;
    float tth, chi, phi;
  } cases[] = {{{{1, 0, 0}}, 11.4783f, 0, 0},
               {{{0, 0, 1}}, 11.4783f, 90, 0},
               {{{0, 1, 0}}, 11.4783f, 0, 90},
               {{{1, 1, 0}}, 16.2602f, 0, 45},  // 2 asin(0.1 sqrt 2)
               {{{0, 0, -2}}, 23.0739f, -90, 0}};
  for (const auto& c : cases) {
    float tth = 0, om = 0, chi = 0, phi = 0;
    // Starts at a value that is no result code, so the 0 below shows that success writes ierr.
    int ierr = 9;
    Four_Circle_Angles_From_Hkl(c.h, tth, om, chi, phi, ierr, 1.0f, ub, 1);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(tth, c.tth, 2e-4);
    EXPECT_NEAR(om, c.tth / 2, 1e-4);
    EXPECT_NEAR(chi, c.chi, 1e-4);
    EXPECT_NEAR(phi, c.phi, 1e-4);
    float t2 = 0, o2 = 0, c2 = 0, p2 = 0;
    // The same reflection given as z1 instead of h must lead to the same angles.
    Bisecting_Angles_From_Z1(1.0f, mv(ub, c.h), t2, o2, c2, p2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FLOAT_EQ(t2, tth);
    EXPECT_FLOAT_EQ(c2, chi);
    EXPECT_FLOAT_EQ(p2, phi);
  }
  float tth = 0, om = 0, chi = 0, phi = 0;
  int ierr = 0;
  // A vector along the phi axis has no azimuth; phi is expected to be exactly 0 there. sin theta =
  // 0.25 / 2 = 0.125.
  Bisecting_Angles_From_Z1(1.0f, Vec3f{{0, 0, 0.25f}}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(om, deg(std::asin(0.125)), 1e-5);
  EXPECT_EQ(chi, 90.0f);
  EXPECT_EQ(phi, 0.0f);
}

// Every code brings every reflection of a triclinic crystal into diffraction
// at gamma = 2 theta, nu = 0; code 2 is code 1 moved to (phi + 180, 180 - chi).
TEST(SxtalSettings, FourCircleCodesMeetTheDiffractionCondition) {
  const Mat3f ub = triclinic_ub();
  const float lambda = 0.7f;
  int checked = 0;
  for (const Vec3f& h : some_hkl()) {
    float t1 = 0, o1 = 0, c1 = 0, p1 = 0;
    int ierr = 0;
    Four_Circle_Angles_From_Hkl(h, t1, o1, c1, p1, ierr, lambda, ub, 1);
    // Reach depends on lambda and |UB.h| and not on the code, so a reflection that passes here
    // must succeed with the other three codes too.
    if (ierr != 0) continue;
    ++checked;
    for (int code = 1; code <= 4; ++code) {
      float tth = 0, om = 0, chi = 0, phi = 0;
      Four_Circle_Angles_From_Hkl(h, tth, om, chi, phi, ierr, lambda, ub, code);
      ASSERT_EQ(ierr, 0);
      expect_in_diffraction(mv(ub, h), lambda, om, chi, phi, tth, 0.0f, "four-circle code");
      if (code == 2) {
        // Compared modulo 360, since folding may put the two angles on opposite sides of a full
        // turn.
        EXPECT_NEAR(std::remainder(phi - (p1 + 180.0f), 360.0f), 0, 1e-3);
        EXPECT_NEAR(std::remainder(chi - (180.0f - c1), 360.0f), 0, 1e-3);
        // With the upper chi limit of 200 for code 2, chi must lie in the one-turn window from 200
        // - 360 = -160 to 200.
        EXPECT_GE(chi, -160.0f);
        EXPECT_LE(chi, 200.0f);
      }
      if (code == 3) {
        EXPECT_EQ(chi, -90.0f);
      }
      if (code == 4) {
        EXPECT_EQ(chi, 90.0f);
      }
    }
  }
  // Without this count the test would pass even if every reflection had been refused.
  EXPECT_GT(checked, 100);
}

TEST(SxtalSettings, FourCircleLimits) {
  const Mat3f ub = Mat3f::from_rows({{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}});
  // The variables are shared by the calls below. The value -1 marks an output as untouched, so the
  // order matters: chi can be checked for -1 only until a call succeeds.
  float tth = -1, om = -1, chi = -1, phi = -1;
  int ierr = 0;
  // lambda |z| / 2 = 1.2: nothing written.
  Four_Circle_Angles_From_Hkl(Vec3f{{12, 0, 0}}, tth, om, chi, phi, ierr, 1.0f, ub, 1);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(tth, -1.0f);
  EXPECT_EQ(om, -1.0f);
  // 2 theta = 23.07 above an upper limit of 20: tth and omega written only.
  Four_Circle_Angles_From_Hkl(Vec3f{{2, 0, 0}}, tth, om, chi, phi, ierr, 1.0f, ub, 1, 0.0f, 20.0f, 170.0f);
  EXPECT_EQ(ierr, 1);
  EXPECT_NEAR(tth, 2 * deg(std::asin(0.2)), 1e-4);
  EXPECT_NEAR(om, deg(std::asin(0.2)), 1e-4);
  EXPECT_EQ(chi, -1.0f);
  // z1 = (0, 0.2, -0.2 tan 80): code 1 has phi = 90, chi = -80; code 2
  // phi = 270 -> -90 and chi = 260 -> -100, which lies in [200 - 360, 200].
  const float zz = 0.2f * static_cast<float>(std::tan(80 * kPi / 180));
  const Mat3f ub2 = Mat3f::from_rows({{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, zz}});
  // sin theta = 0.5 * 0.2 / (2 cos 80) = 0.288, so the reflection is within reach and the result
  // depends on the chi folding alone.
  Four_Circle_Angles_From_Hkl(Vec3f{{0, 1, -1}}, tth, om, chi, phi, ierr, 0.5f, ub2, 2);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(chi, -100.0f, 1e-3);
  EXPECT_NEAR(phi, -90.0f, 1e-3);
  // z1 = (0.2, 0, -0.2 tan 10): code 1 chi = -10, code 2 chi = 190 -> -170,
  // below 200 - 360, so 190.
  Four_Circle_Angles_From_Hkl(Vec3f{{1, 0, -0.176327f}}, tth, om, chi, phi, ierr, 1.0f, ub, 2);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(chi, 190.0f, 1e-3);
  EXPECT_NEAR(phi, 180.0f, 1e-3);
}

TEST(SxtalSettings, FixedNuMeetsTheDiffractionCondition) {
  const Mat3f ub = triclinic_ub();
  const float lambda = 1.1f;
  int checked = 0;
  for (float nu : {-20.0f, 5.0f, 15.0f, 30.0f}) {
    for (const Vec3f& h : some_hkl()) {
      float chi = 0, phi = 0, gamma = 0, om = 0;
      int ierr = 0;
      const Vec3f z = mv(ub, h);
      Four_Circle_Angles_Fixed_Nu(lambda, z, nu, chi, phi, gamma, om, ierr);
      if (ierr != 0) {
        // A refusal must also clear the angles; gamma stands for them here.
        EXPECT_EQ(gamma, 0.0f);
        continue;
      }
      ++checked;
      expect_in_diffraction(z, lambda, om, chi, phi, gamma, nu, "fixed nu");
    }
  }
  EXPECT_GT(checked, 200);
  // Vertical detector: only theta = 45 is reached.
  float chi = 0, phi = 0, gamma = 0, om = 0;
  int ierr = 0;
  const float lambda2 = 1.0f;
  // The length that gives theta = 45: |z| = 2 sin 45 / lambda = 1.414. With nu = 90, cos 2 theta =
  // cos gamma cos nu is 0, so 2 theta can only be 90.
  const float d45 = 2 * static_cast<float>(std::sin(kPi / 4)) / lambda2;
  Four_Circle_Angles_Fixed_Nu(lambda2, Vec3f{{d45, 0, 0}}, 90.0f, chi, phi, gamma, om, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(gamma, 90.0f);
  EXPECT_EQ(om, 90.0f);
  expect_in_diffraction(Vec3f{{d45, 0, 0}}, lambda2, om, chi, phi, gamma, 90.0f, "vertical detector");
  // The angles still hold the 90 of the call before, so the zeros expected below show that the
  // failure resets them.
  Four_Circle_Angles_Fixed_Nu(lambda2, Vec3f{{1.0f, 0, 0}}, 90.0f, chi, phi, gamma, om, ierr);  // theta = 30
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(gamma, 0.0f);
  EXPECT_EQ(om, 0.0f);
}

TEST(SxtalSettings, NormalBeamMeetsTheDiffractionCondition) {
  const Mat3f ub = triclinic_ub();
  const float lambda = 0.9f;
  int checked = 0, checked_z1 = 0;
  for (const Vec3f& h : some_hkl()) {
    const Vec3f z = mv(ub, h);
    float gamma = 0, om = 0, nu = 0;
    int ierr = 0;
    Normal_Beam_Setting_From_Z(lambda, z, gamma, om, nu, ierr);
    if (ierr != 0) continue;
    ++checked;
    // chi and phi are 0 because z is already in the sample frame and omega is the one rotation
    // left.
    expect_in_diffraction(z, lambda, om, 0, 0, gamma, nu, "normal beam");
    EXPECT_GE(om, -180.0f);
    EXPECT_LE(om, 180.0f);
    // The same through chi and phi of a four-circle sample.
    Normal_Beam_Setting_From_Z1(lambda, z, 30.0f, -45.0f, gamma, om, nu, ierr);
    if (ierr == 0) {
      ++checked_z1;
      expect_in_diffraction(z, lambda, om, 30.0f, -45.0f, gamma, nu, "normal beam, z1");
    }

    // From hkl, both senses of the horizontal angles.
    int sigma = 0;
    Vec<float, 4> a{};
    Normal_Beam_Setting_From_Hkl(lambda, ub, h, sigma, a, ierr);
    // Checked before ierr: the 0 must be replaced by 1 even when the reflection is refused.
    EXPECT_EQ(sigma, 1);
    if (ierr != 0) continue;
    expect_in_diffraction(z, lambda, a(2), 0, 0, a(1), a(3), "normal beam from hkl");
    int minus = -1;
    Vec<float, 4> m{};
    Normal_Beam_Setting_From_Hkl(lambda, ub, h, minus, m, ierr);
    ASSERT_EQ(ierr, 0);
    // Reversing the sense mirrors the horizontal angles and theta, while the lift nu keeps its
    // sign.
    EXPECT_NEAR(m(1), -a(1), 1e-4);
    EXPECT_NEAR(m(2), -a(2), 1e-4);
    EXPECT_NEAR(m(3), a(3), 1e-4);
    EXPECT_NEAR(m(4), -a(4), 1e-4);
    const Vec3f off{{1, 2, 3}};
    // sigma is 1 by now, so m is comparable with a. Offsets apply to gamma, omega and nu, hence
    // the loop stops at 3 and leaves out theta.
    Normal_Beam_Setting_From_Hkl(lambda, ub, h, sigma, m, ierr, &off);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(m(i), a(i) + off(i), 1e-4);
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(checked_z1, 100);
}

TEST(SxtalSettings, NormalBeamRefusals) {
  float gamma = 1, om = 1, nu = 1;
  int ierr = 0;
  Normal_Beam_Setting_From_Z(1.0f, Vec3f{{0, 0, 0.3f}}, gamma, om, nu, ierr);
  EXPECT_EQ(ierr, -1);
  // Same direction as the call before but only 5e-5 long: it counts as a zero vector, and that
  // test takes precedence over the one for the axis.
  Normal_Beam_Setting_From_Z(1.0f, Vec3f{{0, 0, 0.00005f}}, gamma, om, nu, ierr);
  EXPECT_EQ(ierr, 1);
  // lambda |z| / 2 = 1.5 is beyond the reach of lambda. gamma started at 1, so the 0 below shows
  // the reset.
  Normal_Beam_Setting_From_Z(1.0f, Vec3f{{3, 0, 0}}, gamma, om, nu, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(gamma, 0.0f);
  const Mat3f ub = Mat3f::from_rows({{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}});
  // The codes differ from those of Normal_Beam_Setting_From_Z: a zero vector is 4 here and 1
  // there. (11 0 0) gives 0.2 * 11 / 2 = 1.1, and (003) is within reach at 0.3 but lies on the
  // omega axis.
  const struct {
    Vec3f h;
    int code;
  } cases[] = {{{{0, 0, 0}}, 4}, {{{11, 0, 0}}, 1}, {{{0, 0, 3}}, 2}};
  for (const auto& c : cases) {
    int sigma = 1;
    Vec<float, 4> a{{5, 5, 5, 5}};
    Normal_Beam_Setting_From_Hkl(1.0f, ub, c.h, sigma, a, ierr);
    EXPECT_EQ(ierr, c.code);
    EXPECT_EQ(a, (Vec<float, 4>{}));
  }
}

// White beam: the wavelength puts z on the Ewald sphere |z + k0| = |k0|.
TEST(SxtalSettings, LaueSettingMeetsTheEwaldSphere) {
  const struct {
    float lambda, gamma, nu;
  } cases[] = {{1.0f, 30.0f, 10.0f}, {2.5f, -70.0f, -25.0f}, {0.6f, 150.0f, 40.0f}, {1.7f, 95.0f, 0.0f}};
  for (const auto& c : cases) {
    Vec3f z;
    // Builds z from a known wavelength and detector position, which the Laue setting must then
    // recover from z alone.
    Z4_From_Detector_Angles(c.lambda, c.gamma, c.nu, z);
    float lambda = 0, gamma = 0, nu = 0;
    int ierr = 0;
    Laue_Setting_From_Z4(z, lambda, gamma, nu, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(lambda, c.lambda, 2e-5 * c.lambda);
    EXPECT_NEAR(gamma, c.gamma, 2e-3);
    EXPECT_NEAR(nu, c.nu, 2e-3);
  }
  float lambda = 0, gamma = 0, nu = 0;
  int ierr = 0;
  // With k0 = (0, 1/lambda, 0) the Ewald condition gives lambda = -2 z(2) / |z|^2 = 2 / 2 = 1. The
  // diffracted beam z + k0 = (0, 0, 1) points straight up, so nu is 90.
  Laue_Setting_From_Z4(Vec3f{{0, -1, 1}}, lambda, gamma, nu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(lambda, 1.0f);
  EXPECT_EQ(nu, 90.0f);
  Laue_Setting_From_Z4(Vec3f{{0, -1, -1}}, lambda, gamma, nu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nu, -90.0f);
  // A positive wavelength needs z(2) < 0; these have 0, 0.2 and a zero vector. ierr is reset for
  // each one, so a 1 from the previous vector cannot pass for a new one.
  for (const Vec3f& z : {Vec3f{{0.3f, 0.0f, 0.1f}}, Vec3f{{0, 0.2f, 0}}, Vec3f{}}) {
    ierr = 0;
    Laue_Setting_From_Z4(z, lambda, gamma, nu, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(lambda, 0.0f);
  }
}

// Bisecting -> normal beam -> bisecting returns tth, chi, phi with omega = tth/2.
TEST(SxtalSettings, BisectingAndNormalBeamConversions) {
  const float cases[][4] = {{40, 20, 30, 10}, {75, 37.5f, -50, 120}, {-60, -30, 25, -80}, {120, 60, 15, 0}};
  for (const auto& c : cases) {
    const Vec<float, 4> a4{{c[0], c[1], c[2], c[3]}};
    Vec3f nb;
    int ierr = 9;
    // For the first row sin nu = 2 sin 20 sin 30 = 0.342, so nu = 20, and cos gamma = cos 40 / cos
    // 20 = 0.815.
    Bisecting_To_Normal_Beam(a4, nb, ierr);
    ASSERT_EQ(ierr, 0);
    Vec<float, 4> back{};
    Normal_Beam_To_Bisecting(nb, back);
    EXPECT_NEAR(back(1), c[0], 2e-3);
    EXPECT_NEAR(back(2), c[0] / 2, 1e-3);
    EXPECT_NEAR(back(3), c[2], 2e-3);
    EXPECT_NEAR(back(4), c[3], 2e-3);
    // Same 2 theta: cos 2 theta = cos gamma cos nu.
    EXPECT_NEAR(std::cos(nb(1) * kPi / 180) * std::cos(nb(3) * kPi / 180), std::cos(c[0] * kPi / 180), 1e-5);
  }
  Vec3f nb;
  int ierr = 0;
  Bisecting_To_Normal_Beam(Vec<float, 4>{{120, 60, 90, 0}}, nb, ierr);  // 2 sin 60 sin 90 > 1
  EXPECT_EQ(ierr, 1);
}

}  // namespace korv_sxtal_geometry_settings_test

}  // namespace korv
