/*
 * Checks the pixel conversions against angles worked out by hand, by going from pixel to angles
 * and back, and at the detector's edges. The tests write the global detector records directly, so
 * each sets the geometry it needs before converting, and several put the default record back at
 * the end. Start values such as 9, 7 or -1 show whether a converter wrote an output or left it
 * alone.
 */
#include "korv_sxtal_geometry.h"

#include <cmath>

#include <gtest/gtest.h>

namespace korv {
namespace korv_sxtal_geometry_detectors_test {

constexpr double kPi = 3.14159265358979323846;
double deg(double r) { return r * 180.0 / kPi; }

// Flat detector, distance 100, pitch 1, 101 x 101 pixels: ten pixels off the
// centre column is atan(10/100) = 5.7106 degrees; the horizontal arc of type
// 3 gives 10/100 rad = 5.7296 degrees.
TEST(SxtalDetectors, PixelAnglesByHand) {
  const float gd = 30.0f;
  const struct {
    int type;
    float px, pz, gamma, nu;
  } cases[] = {{2, 50, 50, 30.0f, 0.0f},
               {2, 40, 50, 30.0f + 5.7106f, 0.0f},
               {2, 60, 50, 30.0f - 5.7106f, 0.0f},
               {3, 40, 50, 30.0f + 5.7296f, 0.0f},
               {1, 50, 50, 30.0f, 0.0f},
               // Ten pixels above: flat type 2 points down, arc types up.
               {2, 50, 40, 30.0f, -5.7106f},
               {3, 50, 40, 30.0f, 5.7106f},
               {1, 50, 40, 30.0f, 5.7296f}};
  for (const auto& c : cases) {
    Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, c.type);
    float gamma = 0, nu = 0, x = 0, z = 0, px = c.px, pz = c.pz;
    // Convert_Psd_Pixel has to overwrite this 9 with 0 itself, unlike the other two converters,
    // which write ierr only on failure.
    int ierr = 9;
    Convert_Psd_Pixel(0, gd, gamma, nu, x, z, px, pz, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(gamma, c.gamma, 1e-4) << c.type << " " << c.px << " " << c.pz;
    EXPECT_NEAR(nu, c.nu, 1e-4) << c.type << " " << c.px << " " << c.pz;
  }
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  EXPECT_EQ(Current_Detector_Geometry.x_offset, 0.0f);
  float gamma = 30.0f + static_cast<float>(deg(std::atan(0.1))), nu = 0, x = 0, z = 0, px = 0, pz = 0;
  int ierr = 9;
  Convert_Psd_Pixel(-1, gd, gamma, nu, x, z, px, pz, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(px, 40.0f, 1e-3);
  EXPECT_NEAR(pz, 50.0f, 1e-3);
}

// Pixel -> angles -> pixel for the three shapes with offsets.
TEST(SxtalDetectors, PixelRoundTrips) {
  // Fractional pixels and ones near the edges; for 256 pixels the open range is 0 to 255, so 254.5
  // and 1.5 are still inside.
  const float pixels[][2] = {{10.5f, 20.25f}, {200, 150}, {3, 250}, {254.5f, 1.5f}, {128, 128}};
  for (int type = 1; type <= 3; ++type) {
    Set_Detector_Geometry(488.0f, 1.2f, 0.9f, 256, 256, type);
    // Offsets go in after Set_Detector_Geometry, which would reset them to 0. Nonzero values in
    // all three directions bring in the offset terms of each inverse, including the asin term of
    // type 1.
    Current_Detector_Geometry.x_offset = 4.0f;
    Current_Detector_Geometry.y_offset = -6.0f;
    Current_Detector_Geometry.z_offset = 3.0f;
    for (const auto& p : pixels) {
      float gamma = 0, nu = 0, x = 0, z = 0, px = p[0], pz = p[1];
      int ierr = 0;
      Convert_Psd_Pixel(0, -42.0f, gamma, nu, x, z, px, pz, ierr);
      // -1 is no valid pixel, so a result that was never written fails the comparison.
      float bx = -1, bz = -1;
      Convert_Psd_Pixel(-1, -42.0f, gamma, nu, x, z, bx, bz, ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_NEAR(bx, p[0], 2e-2) << type;
      EXPECT_NEAR(bz, p[1], 2e-2) << type;
    }
    // The geometry is global; without this the offsets would stay in place for later code that
    // does not set its own.
    Current_Detector_Geometry = Detector_Geometry_Type{};
  }
}

// A tangent of 0.49 at distance 100 is 49 pixels from centre 50, so px = 1 passes. A tangent of
// -0.5 in nu puts pz on row 0, which is refused. At nu = 60 the height is 173 and pz about 223,
// far beyond the last row, 100.
TEST(SxtalDetectors, PixelBoundsAreStrict) {
  Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  // Column 0 is 50 pixels off the centre: atan(0.5).
  const struct {
    float dgamma, nu;
    int ierr;
  } cases[] = {{static_cast<float>(deg(std::atan(0.5))), 0, -1},
               {static_cast<float>(deg(std::atan(0.49))), 0, 0},
               {0, static_cast<float>(deg(std::atan(-0.5))), -1},
               {0, 60.0f, -1}};
  for (const auto& c : cases) {
    float gamma = 10.0f + c.dgamma, nu = c.nu, x = 0, z = 0, px = 0, pz = 0;
    int ierr = 0;
    Convert_Psd_Pixel(-1, 10.0f, gamma, nu, x, z, px, pz, ierr);
    EXPECT_EQ(ierr, c.ierr) << c.dgamma << " " << c.nu;
  }
}

TEST(SxtalDetectors, CurvedDetector) {
  Set_Detector_Geometry(300.0f, 2.0f, 1.5f, 64, 200, 2);  // type ignored here
  Current_Detector_Geometry.y_offset = 5.0f;
  Current_Detector_Geometry.z_offset = -2.0f;
  // (64 - 1) / 2, the centre column. With no x offset it lies in the arm's plane, so gamma must
  // stay at 20 and the way back must return this column.
  const float cx = 31.5f;
  for (float pz : {10.0f, 99.5f, 150.0f, 190.25f}) {
    float gamma = 20.0f, nu = 0, px = cx, p2 = pz;
    // The 7 must survive both directions, since success leaves ierr alone.
    int ierr = 7;
    Convert_Curved_Psd_Pixel(0, gamma, nu, px, p2, ierr);
    EXPECT_EQ(ierr, 7);
    EXPECT_NEAR(gamma, 20.0f, 1e-5);
    float bx = 0, bz = 0;
    Convert_Curved_Psd_Pixel(-1, gamma, nu, bx, bz, ierr);
    EXPECT_EQ(ierr, 7);
    EXPECT_NEAR(bx, cx, 1e-5);
    EXPECT_NEAR(bz, pz, 2e-2);
  }
  // At 80 degrees alpha is about 1.41 rad with the offsets above, or some 283 rows of 1.5 at
  // radius 300. From centre 99.5 that gives pz near -183, so the row test fails while the column
  // passes.
  float gamma = 0, nu = 80.0f, px = 0, pz = 0;
  int ierr = 0;
  Convert_Curved_Psd_Pixel(-1, gamma, nu, px, pz, ierr);
  EXPECT_EQ(ierr, -1);
  Current_Detector_Geometry = Detector_Geometry_Type{};
}

// lambda = K (t + t0) / (L1 + L2): a pixel and time give the angles and the
// wavelength, and back.
TEST(SxtalDetectors, TimeOfFlightPixels) {
  Tof_Detector_Type& t = Current_Tof_Detector;
  t = Tof_Detector_Type{};
  t.primary_path = 20.0f;
  t.distance = 2.0f;
  t.width = 0.6f;
  t.height = 0.4f;
  t.horiz_pixels = 60;
  t.vert_pixels = 40;
  t.tof_constant = 3956.0f;  // h/m_n in m angstrom / s, times in s
  t.time_offset = 0.0f;
  // Centre pixel: gamma = gamma_d, nu = 0, L2 = 2: lambda = 3956 t / 22.
  float lambda = 0, nu = 0, gamma = 0, x = 0, z = 0, px = 0, tof = 0.01f, pz = 0;
  int ierr = 0;
  // 3956 * 0.01 / 22 is about 1.798.
  Convert_Tof_Pixel(0, 50.0f, lambda, nu, gamma, x, z, px, tof, pz, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(gamma, 50.0f, 1e-5);
  EXPECT_NEAR(nu, 0.0f, 1e-6);
  EXPECT_NEAR(lambda, 3956.0 * 0.01 / 22.0, 1e-5);
  // Pixel 20 right: x = 0.2, gamma - gamma_d = atan(0.1).
  px = 20;
  // z = -10 * 0.4 / 40 = -0.1, and the squared horizontal distance is 0.2^2 + 2^2 = 4.04, the
  // number under the root below.
  pz = -10;
  Convert_Tof_Pixel(0, 50.0f, lambda, nu, gamma, x, z, px, tof, pz, ierr);
  EXPECT_NEAR(gamma, 50.0 + deg(std::atan(0.1)), 1e-4);
  EXPECT_NEAR(nu, deg(std::atan2(-0.1, std::sqrt(4.04))), 1e-4);
  float bpx = 0, bpz = 0, btof = 0;
  // Takes lambda from the call above, so the time comes back only if both directions use the same
  // flight path.
  Convert_Tof_Pixel(-1, 50.0f, lambda, nu, gamma, x, z, bpx, btof, bpz, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(bpx, 20.0f, 1e-3);
  EXPECT_NEAR(bpz, -10.0f, 1e-3);
  EXPECT_NEAR(btof, 0.01f, 1e-7);
  // Off the detector, and the arm at 90 degrees: -1, nothing touched.
  px = 31;
  // Cleared before each failing call, because a -1 left from an earlier one would make the check
  // pass by itself.
  ierr = 0;
  // With 60 pixels the limit is 30, so 31 is the first whole pixel refused.
  Convert_Tof_Pixel(0, 50.0f, lambda, nu, gamma, x, z, px, tof, pz, ierr);
  EXPECT_EQ(ierr, -1);
  // 140 - 50 is exactly 90, the first angle refused. The return comes before px is computed, so
  // the 7 in bpx must remain.
  gamma = 140.0f;
  bpx = 7;
  ierr = 0;
  Convert_Tof_Pixel(-1, 50.0f, lambda, nu, gamma, x, z, bpx, btof, bpz, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(bpx, 7.0f);
  t = Tof_Detector_Type{};
}

}  // namespace korv_sxtal_geometry_detectors_test

}  // namespace korv
