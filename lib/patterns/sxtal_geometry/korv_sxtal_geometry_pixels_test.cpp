#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_instrm_data.h"
#include "korv_sxtal_geometry.h"
#include "korv_text.h"


// Cubic a = 5 A, U = I, lambda = 1 A: d*(100) = 0.2, theta = asin(0.1) =
// 5.7392 degrees.  Expected vectors are worked from the detector's
// position in the laboratory (Busing & Levy 1967: y along the beam, z up),
// not from the routines under test.

namespace korv_sxtal_geometry_pixels_test {
using namespace korv;

constexpr double pi = 3.14159265358979323846;
constexpr double theta100 = 5.739170477266787;  // asin(0.1) in degrees

double rad(double a) { return a * pi / 180.0; }

void cubic_orientation() {
  Set_Default_Instrm();
  const Mat3f ub = Mat3f::from_rows({{0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.2f}});
  Set_Current_Instrm_UB(1.0f, ub);
}

// z1 of flat-detector pixel (px, pz), distance 100, pitch 1, 101 x 101, the
// arm at gamma_d: the pixel lies at X across the arm (towards larger gamma),
// Y = 100 along it and Z = -(cz - pz) up; z4 = (unit(p) - y)/lambda and
// z1 = Phi^T X^T Omega^T z4 with Busing & Levy's matrices.
Vec3d expected_z1(double px, double pz, double gamma_d, double omega, double chi, double phi) {
  const double X = 50.0 - px, Y = 100.0, Z = -(50.0 - pz);
  const double g = rad(gamma_d);
  const double p[3] = {X * std::cos(g) + Y * std::sin(g), -X * std::sin(g) + Y * std::cos(g), Z};
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  double v[3] = {p[0] / r, p[1] / r - 1.0, p[2] / r};
  // Omega^T: Omega = [[c, s, 0], [-s, c, 0], [0, 0, 1]].
  double c = std::cos(rad(omega)), s = std::sin(rad(omega));
  double t[3] = {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
  // X^T: X = [[c, 0, s], [0, 1, 0], [-s, 0, c]].
  c = std::cos(rad(chi));
  s = std::sin(rad(chi));
  double u[3] = {c * t[0] - s * t[2], t[1], s * t[0] + c * t[2]};
  c = std::cos(rad(phi));
  s = std::sin(rad(phi));
  return Vec3d{{c * u[0] - s * u[1], s * u[0] + c * u[1], u[2]}};
}

SXTAL_Numor_Type run(const char* scan, int rows) {
  SXTAL_Numor_Type r;
  Init_SXTAL_Numor(r, rows, 4, 2);
  set_text(r.scan_type, scan);
  return r;
}

TEST(SxtalPixels, CentreAndCornersOfAnOmegaFrame) {
  cubic_orientation();
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  SXTAL_Numor_Type r = run("omega", 4);
  r.gamma = static_cast<float>(2.0 * theta100);
  r.omega = 40.0f;  // the scan replaces it
  r.frame_values(4, 2) = static_cast<float>(theta100);
  Vec3f z1;
  // The centre sees (100): z1 = UB (1, 0, 0).
  ASSERT_EQ(Z_From_Pixel(50, 50, 2, r, z1), 0);
  EXPECT_NEAR(z1(1), 0.2f, 1e-5f);
  EXPECT_NEAR(z1(2), 0.0f, 1e-5f);
  EXPECT_NEAR(z1(3), 0.0f, 1e-5f);
  for (int iz : {0, 100})
    for (int ix : {0, 100}) {
      ASSERT_EQ(Z_From_Pixel(iz, ix, 2, r, z1), 0);
      const Vec3d e = expected_z1(ix, iz, 2.0 * theta100, theta100, 0.0, 0.0);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(z1(i), e(i), 1e-5) << ix << " " << iz << " " << i;
    }
  // The corner (0, 0) by hand: gamma 11.478 + atan(50/100) = 38.044, nu
  // = -atan(50 / sqrt(50^2 + 100^2)) = -24.095.
  ASSERT_EQ(Z_From_Pixel(0, 0, 2, r, z1), 0);
  const double gp = rad(2.0 * theta100 + 26.565051177), np = rad(-24.094842552);
  const double z4x = std::sin(gp) * std::cos(np), z4y = std::cos(gp) * std::cos(np) - 1.0;
  const double c = std::cos(rad(theta100)), s = std::sin(rad(theta100));
  EXPECT_NEAR(z1(1), c * z4x - s * z4y, 1e-5);
  EXPECT_NEAR(z1(2), s * z4x + c * z4y, 1e-5);
  EXPECT_NEAR(z1(3), std::sin(np), 1e-5);
}

TEST(SxtalPixels, ScanTypesTakeTheirAnglesFromTheFrame) {
  cubic_orientation();
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  const float tth = static_cast<float>(2.0 * theta100), th = static_cast<float>(theta100);
  struct Case {
    const char* scan;
    float gamma, omega, chi, phi;  // the run's angles
    float rows[4];                 // frame_values(4..7, 1)
    Vec3f z1;                      // the centre pixel's vector
  };
  const Case cases[] = {
      // (001) with chi = 90 (Busing & Levy's bisecting setting).
      {"q-scan", 0.0f, 0.0f, 0.0f, 0.0f, {tth, th, 90.0f, 0.0f}, Vec3f{{0.0f, 0.0f, 0.2f}}},
      // phi = 90 brings (010) where (100) stood.
      {"phi", tth, th, 0.0f, 30.0f, {90.0f, 0.0f, 0.0f, 0.0f}, Vec3f{{0.0f, 0.2f, 0.0f}}},
      // Another scan keeps the run's own angles.
      {"2theta", tth, th, 90.0f, 0.0f, {50.0f, 50.0f, 50.0f, 50.0f}, Vec3f{{0.0f, 0.0f, 0.2f}}},
  };
  for (const Case& t : cases) {
    SXTAL_Numor_Type r = run(t.scan, 7);
    r.gamma = t.gamma;
    r.omega = t.omega;
    r.chi = t.chi;
    r.phi = t.phi;
    for (int k = 0; k < 4; ++k) r.frame_values(4 + k, 1) = t.rows[k];
    Vec3f z1;
    ASSERT_EQ(Z_From_Pixel(50, 50, 1, r, z1), 0) << t.scan;
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(z1(i), t.z1(i), 1e-5f) << t.scan << " " << i;
  }
}

TEST(SxtalPixels, FramesPixelsAndDetectorTypesAreChecked) {
  cubic_orientation();
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  SXTAL_Numor_Type omega = run("omega", 4);
  const SXTAL_Numor_Type qscan = run("q-scan", 4);  // rows 5-7 missing
  struct Case {
    int iz, ix, frame;
    const SXTAL_Numor_Type* r;
  };
  const Case bad[] = {{50, 50, 0, &omega}, {50, 50, 3, &omega}, {50, 50, 1, &qscan}};
  for (const Case& t : bad) {
    Vec3f z1{{9.0f, 9.0f, 9.0f}};
    EXPECT_EQ(Z_From_Pixel(t.iz, t.ix, t.frame, *t.r, z1), -1) << t.iz << " " << t.ix << " " << t.frame;
    EXPECT_EQ(z1(1), 0.0f);
  }
  // A pixel index beyond the detector's rows or columns is converted all
  // the same, by the same geometry.
  omega.gamma = static_cast<float>(2.0 * theta100);
  omega.frame_values(4, 1) = static_cast<float>(theta100);
  const int off[][2] = {{-1, 50}, {50, 101}, {-20, 130}};
  for (const auto& pixel : off) {
    Vec3f z1;
    ASSERT_EQ(Z_From_Pixel(pixel[0], pixel[1], 1, omega, z1), 0) << pixel[0] << " " << pixel[1];
    const Vec3d e = expected_z1(pixel[1], pixel[0], 2.0 * theta100, theta100, 0.0, 0.0);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(z1(i), e(i), 1e-5) << pixel[0] << " " << pixel[1] << " " << i;
  }
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 4);
  Vec3f z1;
  EXPECT_EQ(Z_From_Pixel(50, 50, 1, omega, z1), -1);
}

TEST(SxtalPixels, DetectorSettingsFromTheCurrentInstrument) {
  Set_Default_Instrm();
  Diffractometer_Type& d = Current_Instrm;
  d.det_offset = Vec3f{{0.5f, -1.0f, 2.0f}};
  d.dist_sdetr = 300.0f;
  d.cathode_gap = 0.4f;
  d.anode_gap = 0.3f;
  d.horiz_pxel = 640;
  d.vert_pxel = 256;
  d.ipsd = 3;
  // Five of the six given: all nine values come from the instrument.
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101);
  const Detector_Geometry_Type& g = Current_Detector_Geometry;
  EXPECT_EQ(g.x_offset, 0.5f);
  EXPECT_EQ(g.y_offset, -1.0f);
  EXPECT_EQ(g.z_offset, 2.0f);
  EXPECT_EQ(g.distance, 300.0f);
  EXPECT_EQ(g.horiz_pitch, 0.4f);
  EXPECT_EQ(g.vert_pitch, 0.3f);
  EXPECT_EQ(g.horiz_pixels, 640);
  EXPECT_EQ(g.vert_pixels, 256);
  EXPECT_EQ(g.detector_type, 3);
  Set_Detector_Geometry();
  EXPECT_EQ(g.distance, 300.0f);
  // All six: the offsets are cleared.
  Set_Detector_Geometry(100.0f, 1.0f, 2.0f, 101, 51, 2);
  EXPECT_EQ(g.x_offset, 0.0f);
  EXPECT_EQ(g.vert_pitch, 2.0f);
  EXPECT_EQ(g.vert_pixels, 51);
}

TEST(SxtalPixels, FourCircleAnglesWithTheCurrentOrientation) {
  cubic_orientation();
  Current_Instrm.ang_limits(1, 1) = 2.0f;
  Current_Instrm.ang_limits(1, 2) = 130.0f;
  Current_Instrm.ang_limits(3, 2) = 170.0f;
  Current_Instrm.geom_code = 1;
  float tth = 0, om = 0, chi = 0, phi = 0;
  int ierr = -9;
  Four_Circle_Angles_From_Hkl(Vec3f{{1.0f, 0.0f, 0.0f}}, tth, om, chi, phi, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(tth, 2.0 * theta100, 1e-4);
  EXPECT_NEAR(om, theta100, 1e-4);
  EXPECT_NEAR(chi, 0.0f, 1e-4f);
  EXPECT_NEAR(phi, 0.0f, 1e-4f);
  Four_Circle_Angles_From_Hkl(Vec3f{{0.0f, 0.0f, 1.0f}}, tth, om, chi, phi, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(chi, 90.0f, 1e-4f);
  // Code 4 given (chi = +90) overrides the instrument's code.
  Four_Circle_Angles_From_Hkl(Vec3f{{1.0f, 0.0f, 0.0f}}, tth, om, chi, phi, ierr, 4);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(chi, 90.0f, 1e-4f);
  // 2 theta of (100) = 11.48 lies beyond an upper limit of 10.
  Current_Instrm.ang_limits(1, 2) = 10.0f;
  Four_Circle_Angles_From_Hkl(Vec3f{{1.0f, 0.0f, 0.0f}}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 1);
  // Before any orientation and instrument: a zero UB and zero limits give
  // 2 theta 0, within [0, 0]; code 1 then puts chi and phi at 0 too.
  Current_Orientation = Orientation_Type{};
  Current_Instrm = Diffractometer_Type{};
  tth = om = chi = phi = 5.0f;
  Four_Circle_Angles_From_Hkl(Vec3f{{1.0f, 2.0f, 3.0f}}, tth, om, chi, phi, ierr, 1);
  EXPECT_EQ(ierr, 0);
  for (float angle : {tth, om, chi, phi}) EXPECT_EQ(angle, 0.0f);
}

}  // namespace korv_sxtal_geometry_pixels_test
