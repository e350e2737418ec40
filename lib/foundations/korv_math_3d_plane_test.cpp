#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_math_3d.h"

namespace korv {
namespace korv_math_3d_plane_test {

std::string message() { return Math3D_Error_Message.substr(0, Math3D_Error_Message.find_last_not_of(' ') + 1); }

struct Points {
  Array2<float> xyz, sig;
};

Points make(const std::vector<Vec3f>& p, float sigma) {
  Points r{Array2<float>(int(p.size()), 3), Array2<float>(int(p.size()), 3, sigma)};
  for (size_t j = 0; j < p.size(); ++j)
    for (int i = 1; i <= 3; ++i) r.xyz(int(j) + 1, i) = p[j](i);
  return r;
}

// Same plane up to the sign of all four coefficients.
void expect_plane(const Vec<float, 4>& got, const float (&want)[4], float tol) {
  const float sign = got(1) * want[0] + got(2) * want[1] + got(3) * want[2] < 0 ? -1.0f : 1.0f;
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * got(k + 1), want[k], tol) << "coefficient " << k + 1;
}

TEST(Math3dPlane, InputErrors) {
  Vec<float, 4> plane{{9, 9, 9, 9}}, sig{{9, 9, 9, 9}};
  Points two = make({{{0, 0, 0}}, {{1, 0, 0}}}, 0.01f);
  Get_Plane_From_Points(2, two.xyz, two.sig, plane, &sig);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(message(), "The number of Points is less than 3!");
  EXPECT_EQ(plane, (Vec<float, 4>{}));
  EXPECT_EQ(sig, (Vec<float, 4>{}));

  Points tri = make({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, 0.01f);
  Get_Plane_From_Points(3, tri.xyz, tri.sig, plane, nullptr, " f");
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(message(), "You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
  Get_Plane_From_Points(3, tri.xyz, tri.sig, plane, nullptr, "C");
  EXPECT_FALSE(Math3D_Error_Flag);
  expect_plane(plane, {0, 0, 1, 0}, 1e-6f);

  // More points claimed than the arrays hold.
  Get_Plane_From_Points(4, tri.xyz, tri.sig, plane);
  EXPECT_TRUE(Math3D_Error_Flag);
  EXPECT_EQ(plane, (Vec<float, 4>{}));
}

TEST(Math3dPlane, ThreePointsFollowTheCrossProduct) {
  Vec<float, 4> plane, sig;
  Points p = make({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, 0.0f);
  Get_Plane_From_Points(3, p.xyz, p.sig, plane, &sig);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(plane, (Vec<float, 4>{{0, 0, 1, 0}}));
  EXPECT_EQ(sig, (Vec<float, 4>{}));  // no uncertainty: nothing moves
  // Swapping two points turns the normal round.
  p = make({{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, 0.0f);
  Get_Plane_From_Points(3, p.xyz, p.sig, plane);
  EXPECT_EQ(plane, (Vec<float, 4>{{0, 0, -1, 0}}));
  // x + y + z = 1.
  const float r3 = 1.0f / std::sqrt(3.0f);
  p = make({{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}}, 0.0f);
  Get_Plane_From_Points(3, p.xyz, p.sig, plane);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(plane(k), r3, 1e-6f);
  EXPECT_NEAR(plane(4), -r3, 1e-6f);
}

TEST(Math3dPlane, PointsOnKnownPlanes) {
  Vec<float, 4> plane;
  // z = 1: a vanishing scatter row gives the normal directly.
  Points p = make({{{0, 0, 1}}, {{1, 0, 1}}, {{0, 1, 1}}, {{1, 1, 1}}}, 0.01f);
  Get_Plane_From_Points(4, p.xyz, p.sig, plane);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(plane, (Vec<float, 4>{{0, 0, 1, -1}}));
  // x + 2y + 2z = 3: unit normal (1, 2, 2)/3, constant -1.
  p = make({{{3, 0, 0}}, {{1, 1, 0}}, {{1, 0, 1}}, {{-1, 1, 1}}, {{0, 0, 1.5f}}}, 0.01f);
  Get_Plane_From_Points(5, p.xyz, p.sig, plane);
  EXPECT_FALSE(Math3D_Error_Flag) << message();
  expect_plane(plane, {1.0f / 3, 2.0f / 3, 2.0f / 3, -1.0f}, 1e-5f);
}

TEST(Math3dPlane, FractionalInputUsesTheMetric) {
  // Cell a = 2, b = 3, c = 4 (orthorhombic); fractional z = 1/4 is z = 1 A.
  const Mat3f m = Mat3f::from_rows({{2, 0, 0}, {0, 3, 0}, {0, 0, 4}});
  Points p = make({{{0, 0, 0.25f}}, {{0.5f, 0, 0.25f}}, {{0, 0.5f, 0.25f}}, {{0.5f, 0.5f, 0.25f}}}, 0.001f);
  Vec<float, 4> plane;
  Get_Plane_From_Points(4, p.xyz, p.sig, plane, nullptr, "Fractional", &m);
  EXPECT_FALSE(Math3D_Error_Flag);
  expect_plane(plane, {0, 0, 1, -1}, 1e-6f);
}

TEST(Math3dPlane, UndefinedPlanesAreReported) {
  struct Case {
    const char* what;
    std::vector<Vec3f> p;
  } cases[] = {
      {"cube corners",
       {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{1, 1, 0}}, {{1, 0, 1}}, {{0, 1, 1}}, {{1, 1, 1}}}},
      // Spreads 1, 2, 3 along x, y, z (scatter diag(1, 2, 3)): i1 = 6,
      // c1 = -11, c0 = 6, so the start quadratic has c1^2 - 4 c0 i1 = -23.
      {"spreads 1, 2, 3",
       {{{std::sqrt(0.5f), 0, 0}}, {{-std::sqrt(0.5f), 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}, {{0, 0, std::sqrt(1.5f)}},
        {{0, 0, -std::sqrt(1.5f)}}}},
      {"three collinear points", {{{0, 0, 0}}, {{1, 1, 1}}, {{2, 2, 2}}}},
      {"four collinear points", {{{0, 0, 0}}, {{1, 2, 0.5f}}, {{2, 4, 1}}, {{-1, -2, -0.5f}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Points p = make(c.p, 0.01f);
    Vec<float, 4> plane{{9, 9, 9, 9}}, sig{{9, 9, 9, 9}};
    Get_Plane_From_Points(int(c.p.size()), p.xyz, p.sig, plane, &sig);
    EXPECT_TRUE(Math3D_Error_Flag);
    EXPECT_EQ(message(), "Error in Get_Plane_From_Points Procedure!");
    EXPECT_EQ(plane, (Vec<float, 4>{}));
    EXPECT_EQ(sig, (Vec<float, 4>{}));
  }
}

// Arrays with fewer rows (or columns) than the points announced would be
// read past their end: refused with the reason after the routine's words.
TEST(Math3dPlane, ArraysShorterThanTheCountAreRefused) {
  const std::vector<Vec3f> four = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}};
  struct Case {
    const char* what;
    int n;
    int xyz_rows, xyz_cols, sig_rows, sig_cols;
  } cases[] = {
      {"points short", 4, 3, 3, 4, 3},
      {"sigmas short", 4, 4, 3, 2, 3},
      {"two columns", 4, 4, 2, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Array2<float> xyz(c.xyz_rows, c.xyz_cols, 0.0f), sig(c.sig_rows, c.sig_cols, 0.01f);
    for (int j = 1; j <= c.xyz_rows; ++j)
      for (int i = 1; i <= c.xyz_cols; ++i) xyz(j, i) = four[size_t(j - 1)](i);
    Vec<float, 4> plane{{9, 9, 9, 9}};
    Get_Plane_From_Points(c.n, xyz, sig, plane);
    EXPECT_TRUE(Math3D_Error_Flag);
    EXPECT_EQ(message(), "Error in Get_Plane_From_Points Procedure! The point arrays hold fewer than 4 rows of three values");
  }
}

// Four well-determined points on z = 0 and one uncertain point at z = 0.1
// (sigma 50 times larger): the weighted plane is z = 0 (within 1e-4), the
// unweighted one z = 0.02.
TEST(Math3dPlane, WeightsFollowTheStandardDeviations) {
  Points p = make({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}, {{0.5f, 0.5f, 0.1f}}}, 0.001f);
  for (int i = 1; i <= 3; ++i) p.sig(5, i) = 0.05f;
  Vec<float, 4> plane;
  Get_Plane_From_Points(5, p.xyz, p.sig, plane);
  EXPECT_FALSE(Math3D_Error_Flag) << message();
  expect_plane(plane, {0, 0, 1, 0}, 1e-4f);
  // Equal weights: the centroid plane z = 0.02.
  for (int i = 1; i <= 3; ++i) p.sig(5, i) = 0.001f;
  Get_Plane_From_Points(5, p.xyz, p.sig, plane);
  expect_plane(plane, {0, 0, 1, -0.02f}, 1e-5f);
}

// Four points nearly on z = 0, the fourth (1, 1, 0.002) five times less
// certain.  The weighted scatter has a determinant below 0.1 eps, so the
// start normal stays: with the scatter S (s11 = s22 = 1, s13 = s23 = 0.001)
// and det S below eps, lm = 0 and the normal is (0.001, 0.001, -1) up to its
// length; the constant comes from the plain centroid (0.5, 0.5, 0.0005):
// a4 = 0.0005 for the normal (-0.001, -0.001, 1).  (The weighted centroid
// (0.342, 0.342, 0.000026) would give 0.00066.)
TEST(Math3dPlane, NearlyFlatPointsTakeThePlainCentroid) {
  Points p = make({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0.002f}}}, 0.01f);
  for (int i = 1; i <= 3; ++i) p.sig(4, i) = 0.05f;
  Vec<float, 4> plane;
  Get_Plane_From_Points(4, p.xyz, p.sig, plane);
  EXPECT_FALSE(Math3D_Error_Flag) << message();
  expect_plane(plane, {-0.001f, -0.001f, 1.0f, 0.0005f}, 2e-5f);
}

// Three points on z = 2, their z with sigma s, the first at the origin of x
// and y.  Each pass shifts every z by +-0.001 s; the constant a4 = -(nv . p1)
// then moves by the shift d1 of the first point alone, so its estimate is s.
// The slope a1 ~ (d2 - d1)/3 gives sqrt(2) s / 3 on average over the passes;
// a3 moves only to second order, below the 0.1 eps threshold.
TEST(Math3dPlane, SigmasOfTheCoefficients) {
  Points p = make({{{0, 0, 2}}, {{3, 0, 2}}, {{0, 3, 2}}}, 0.0f);
  for (int j = 1; j <= 3; ++j) p.sig(j, 3) = 0.1f;
  Vec<float, 4> plane, sig;
  Get_Plane_From_Points(3, p.xyz, p.sig, plane, &sig);
  EXPECT_FALSE(Math3D_Error_Flag);
  EXPECT_EQ(plane(3), 1.0f);
  EXPECT_NEAR(plane(4), -2.0f, 1e-6f);
  EXPECT_NEAR(sig(4), 0.1f, 1e-4f);
  EXPECT_NEAR(sig(1), std::sqrt(2.0f) * 0.1f / 3.0f, 0.01f);
  EXPECT_NEAR(sig(2), std::sqrt(2.0f) * 0.1f / 3.0f, 0.01f);
  EXPECT_EQ(sig(3), 0.0f);
  // The plane itself does not depend on the generator state.
  Vec<float, 4> again;
  Get_Plane_From_Points(3, p.xyz, p.sig, again);
  EXPECT_EQ(again, plane);
}

TEST(Math3dPlane, PlaneFromThreePoints) {
  struct Case {
    Vec3f p1, p2, p3;
    float want[4];
  } cases[] = {
      {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {0, 0, 1, 0}},
      {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {0.57735f, 0.57735f, 0.57735f, -0.57735f}},
      {{{0, 0, 5}}, {{0, 1, 5}}, {{1, 0, 5}}, {0, 0, -1, 5}},
      {{{0, 0, 0}}, {{1, 1, 1}}, {{2, 2, 2}}, {0, 0, 0, 0}},  // collinear: no plane
  };
  for (const auto& c : cases) {
    float a[4];
    get_plane_from_3points(c.p1, c.p2, c.p3, a[0], a[1], a[2], a[3]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], c.want[k], 1e-5f);
  }
}

}  // namespace korv_math_3d_plane_test

}  // namespace korv
