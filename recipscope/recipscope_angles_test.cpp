#include "recipscope_angles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "korv_gui.h"
#include "korv_sxtal_geometry_frames.h"
#include "recipscope_job.h"
#include "recipscope_test_job.h"

namespace recipscope_angles_test {

using namespace recipscope;
using korv::Vec3f;
using recipscope_test_job::Job_Test;

struct AnglePoints : Job_Test {
  Angle_Set_Type set(float gamma, float nu, float omega, float chi, float phi, float x = 0, float y = 0) {
    Angle_Set_Type a;
    a.gamma = gamma;
    a.nu = nu;
    a.omega = omega;
    a.chi = chi;
    a.phi = phi;
    a.pixel_x = x;
    a.pixel_y = y;
    return a;
  }
  void expect_z(int i, const Vec3f& want, float tol = 2e-6f) {
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Job.Angle_Sets[size_t(i - 1)].z(k), want(k), tol) << i << " " << k;
  }
};

// Bisecting, lambda 1: omega 30 puts the vector of length 2 sin 30 = 1 along
// -x of the phi-axis frame; chi 90 and phi 90 turn it onto the other axes
// (the crystal frame is R^T of the lab vector).
TEST_F(AnglePoints, BisectingSettings) {
  Job.Diff_Geometry = 0;
  Job.Wavelength = 1.0f;
  Job.D_Min = 0.5f;
  Set_Box_Limits();
  Job.Angle_Sets = {set(0, 0, 30, 0, 0), set(0, 0, 30, 0, 90), set(0, 0, 30, 90, 0), set(0, 0, 15, 0, 0)};
  Reciprocal_Points_From_Angles();
  ASSERT_EQ(Points.Num_Points, 4);
  expect_z(1, Vec3f{{-1, 0, 0}});
  expect_z(2, Vec3f{{0, 1, 0}});  // Rz(90)^T (-1, 0, 0)
  expect_z(3, Vec3f{{0, 0, -1}});  // Ry(90)^T (-1, 0, 0)
  EXPECT_NEAR(Points.Recip_Points(4, 5), 1.0f / (2 * std::sin(15 * float(M_PI) / 180)), 1e-5f);
  EXPECT_EQ(Points.Recip_Points(1, 4), 100.0f);
  EXPECT_NEAR(Points.Recip_Points(1, 5), 1.0f, 1e-6f);
}

// Point detectors give the library's vectors; the normal-beam area
// detector's centre spot gives the normal-beam point-detector vector.
TEST_F(AnglePoints, PointDetectorsAndTheNormalBeamAreaDetector) {
  Job.Wavelength = 1.2f;
  Job.Det_Distance = 100.0f;
  const Angle_Set_Type a = set(40, 12, 25, 33, -70);
  Vec3f z1, znb;
  korv::Z1_From_Angles(1.2f, 40, 25, 33, -70, z1);
  korv::Z_From_Normal_Beam_Angles(1.2f, 40, 25, 12, znb);
  Job.Angle_Sets = {a};
  Job.Diff_Geometry = 1;
  Reciprocal_Points_From_Angles();
  expect_z(1, z1);
  Job.Diff_Geometry = 3;
  Reciprocal_Points_From_Angles();
  expect_z(1, znb);
  Job.Diff_Geometry = 4;
  Reciprocal_Points_From_Angles();
  expect_z(1, znb);
  // Off centre: still on the Ewald sphere, |z + e/lambda| = 1/lambda in the lab.
  Job.Angle_Sets = {set(40, 12, 0, 0, 0, 15, -8)};
  Reciprocal_Points_From_Angles();
  const Vec3f z = Job.Angle_Sets[0].z;
  EXPECT_NEAR(std::hypot(z(1), z(2) + 1 / 1.2f, z(3)), 1 / 1.2f, 1e-5f);
}

// Four-circle area detector: a spot at x along the detector row at gamma 0
// is seen at 2 theta = atan(x / D); at the centre with gamma 0 the vector is
// zero and still a point, with an infinite d-spacing.
TEST_F(AnglePoints, AreaDetectorSpotsAndZeroVectors) {
  Job.Diff_Geometry = 2;
  Job.Wavelength = 1.0f;
  Job.Det_Distance = 100.0f;
  Job.Angle_Sets = {set(0, 0, 0, 0, 0, 100, 0), set(0, 0, 0, 0, 0, 0, 0), set(30, 0, 10, 20, 30, 5, 5)};
  Reciprocal_Points_From_Angles();
  ASSERT_EQ(Points.Num_Points, 3);
  EXPECT_NEAR(1.0f / Points.Recip_Points(1, 5), 2 * std::sin(22.5f * float(M_PI) / 180), 1e-5f);
  expect_z(2, Vec3f{{0, 0, 0}});
  EXPECT_TRUE(std::isinf(Points.Recip_Points(2, 5)));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Points.Recip_Points(2, k), 0.0f);
  EXPECT_EQ(Points.Recip_Points(2, 4), 100.0f);
  EXPECT_FALSE(Job.Input_Error);
}

// Detector distances the user may give: the spot direction (x, D, y)/|.|
// is defined for any D unless the spot is at the centre with D = 0.
// D = 0, spot (10, 0): u = (1, 0, 0), 2 theta = 90: |z| = sqrt(2)/lambda.
// D = -100, spot (100, 0): u = (1, -1, 0)/sqrt 2, 2 theta = 135:
// |z| = 2 sin 67.5 / lambda.
TEST_F(AnglePoints, AreaDetectorDistances) {
  struct Case {
    int geometry;
    float D, x, y, d_spacing;
    bool refused;
  } cases[] = {
      {2, 0.0f, 10.0f, 0.0f, 1.0f / std::sqrt(2.0f), false},
      {4, 0.0f, 10.0f, 0.0f, 1.0f / std::sqrt(2.0f), false},
      {2, -100.0f, 100.0f, 0.0f, 1.0f / (2 * std::sin(67.5f * float(M_PI) / 180)), false},
      {2, 0.0f, 0.0f, 0.0f, 0.0f, true},
      {4, 0.0f, 0.0f, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    Job.Input_Error = false;
    Job.Diff_Geometry = c.geometry;
    Job.Wavelength = 1.0f;
    Job.Det_Distance = c.D;
    Job.Angle_Sets = {set(0, 0, 0, 0, 0, c.x, c.y)};
    Reciprocal_Points_From_Angles();
    EXPECT_EQ(Job.Input_Error, c.refused) << c.geometry << " " << c.D << " " << c.x;
    if (c.refused) {
      EXPECT_NE(korv::gui::recording_log().find("A spot at the detector centre needs the distance between detector "
                                                "and sample (DETSAMP)"),
                std::string::npos);
    } else {
      ASSERT_EQ(Points.Num_Points, 1);
      EXPECT_NEAR(Points.Recip_Points(1, 5), c.d_spacing, 1e-5f) << c.geometry << " " << c.D;
    }
  }
}

TEST_F(AnglePoints, BoxAndTurn) {
  Job.Diff_Geometry = 0;
  Job.Wavelength = 1.0f;
  Job.D_Min = 1.0f;
  Set_Box_Limits();
  Job.Box_Limits(1) = -0.99f;  // (-1, 0, 0) lies just outside
  Job.Angle_Sets = {set(0, 0, 30, 0, 0), set(0, 0, 20, 0, 0)};
  const korv::Mat3f turn = korv::Mat3f::from_rows({{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}});
  Reciprocal_Points_From_Angles(turn);
  ASSERT_EQ(Points.Num_Points, 2);
  EXPECT_EQ(Points.Point_Selected(1), 0);
  EXPECT_EQ(Points.Point_Selected(2), 1);
  EXPECT_NEAR(Points.Recip_Points(1, 3), 1.0f, 1e-6f);  // turned
  expect_z(1, Vec3f{{-1, 0, 0}});                        // stored unturned
}

// Geometry 5 named without its plane file: the sets are taken as those of
// the normal-beam area detector, so a set read as all zeros is a zero
// vector, and a set with angles gives the normal-beam vector.
TEST_F(AnglePoints, PlaneGeometryWithoutPlaneFile) {
  Job.Wavelength = 1.2f;
  Job.Det_Distance = 100.0f;
  Vec3f znb;
  korv::Z_From_Normal_Beam_Angles(1.2f, 40, 25, 12, znb);
  Job.Diff_Geometry = 5;
  Job.Angle_Sets = {set(0, 0, 0, 0, 0), set(40, 12, 25, 0, 0)};
  Reciprocal_Points_From_Angles();
  EXPECT_FALSE(Job.Input_Error);
  ASSERT_EQ(Points.Num_Points, 2);
  expect_z(1, Vec3f{{0, 0, 0}});
  expect_z(2, znb);
  EXPECT_EQ(Points.Recip_Points(2, 4), 100.0f);
  EXPECT_EQ(korv::gui::recording_log().find("Diffractometer Geometry not known!"), std::string::npos);
}

}  // namespace recipscope_angles_test
