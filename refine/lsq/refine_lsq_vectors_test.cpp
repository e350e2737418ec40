// Moment components and position transforms: the geometric meaning of the
// components (they rebuild the Cartesian vector on the oblique axes) and hand
// cases.
#include "refine_lsq_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace refine_lsq_vectors_test {

using namespace refine;

constexpr double Deg = 3.14159265358979323846 / 180.0;

// c1 e1 + c2 e2 + c3 z, e1 = x, e2 = (cos G, sin G, 0), equals the Cartesian
// vector rho (cosA sinB, sinA sinB, cosB).
TEST(SphericalToCellComponents, RebuildTheCartesianVectorOnObliqueAxes) {
  struct Row {
    float rho, A, B, G;
  };
  const std::vector<Row> rows = {
      {1.0f, 0.0f, 90.0f, 90.0f},   {2.5f, 30.0f, 60.0f, 90.0f}, {1.0f, 90.0f, 90.0f, 120.0f},
      {3.0f, 200.0f, 35.0f, 120.0f}, {0.7f, -45.0f, 150.0f, 75.0f}, {4.0f, 123.0f, 0.0f, 100.0f},
  };
  for (const auto& r : rows) {
    korv::Vec3f c;
    ASSERT_TRUE(Spherical_To_Cell_Components(r.rho, r.A, r.B, r.G, c));
    const double x = r.rho * std::cos(r.A * Deg) * std::sin(r.B * Deg);
    const double y = r.rho * std::sin(r.A * Deg) * std::sin(r.B * Deg);
    const double z = r.rho * std::cos(r.B * Deg);
    EXPECT_NEAR(c(1) + c(2) * std::cos(r.G * Deg), x, 2.0e-6 * r.rho);
    EXPECT_NEAR(c(2) * std::sin(r.G * Deg), y, 2.0e-6 * r.rho);
    EXPECT_NEAR(c(3), z, 2.0e-6 * r.rho);
  }
  // G = 120, rho = 1, A = B = 90: (1/sqrt 3, 2/sqrt 3, 0).
  korv::Vec3f c;
  ASSERT_TRUE(Spherical_To_Cell_Components(1.0f, 90.0f, 90.0f, 120.0f, c));
  EXPECT_NEAR(c(1), 1.0 / std::sqrt(3.0), 1.0e-6);
  EXPECT_NEAR(c(2), 2.0 / std::sqrt(3.0), 1.0e-6);
  EXPECT_NEAR(c(3), 0.0, 1.0e-6);
  // B = 0: (0, 0, rho) whatever A and G.
  ASSERT_TRUE(Spherical_To_Cell_Components(2.0f, 77.0f, 0.0f, 64.0f, c));
  EXPECT_NEAR(c(1), 0.0, 1.0e-6);
  EXPECT_NEAR(c(2), 0.0, 1.0e-6);
  EXPECT_FLOAT_EQ(c(3), 2.0f);
}

// G = 0 or 180 spans no plane: refused, out unchanged.
TEST(SphericalToCellComponents, DegenerateAngleIsRefused) {
  for (float G : {0.0f, 180.0f}) {
    korv::Vec3f c{{7.0f, 8.0f, 9.0f}};
    EXPECT_FALSE(Spherical_To_Cell_Components(1.0f, 30.0f, 40.0f, G, c));
    EXPECT_EQ(c, (korv::Vec3f{{7.0f, 8.0f, 9.0f}}));
  }
}

TEST(SphericalToCrystalComponents, IdentityAndOrthorhombicCell) {
  const korv::Mat3f I = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const korv::Vec3f one{{1, 1, 1}};
  struct Row {
    float A, B;
    korv::Vec3f want;
  };
  const std::vector<Row> rows = {{0, 90, {{2, 0, 0}}}, {90, 90, {{0, 2, 0}}}, {0, 0, {{0, 0, 2}}}};
  for (const auto& r : rows) {
    korv::Vec3f out;
    Spherical_To_Crystal_Components(2.0f, r.A, r.B, I, one, out);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(out(i), r.want(i), 1.0e-6);
  }
  // Orthorhombic a, b, c: Cartesian-to-fractional diag(1/a, 1/b, 1/c) and the
  // scale (a, b, c) give back the Cartesian components.
  const korv::Mat3f F = korv::Mat3f::from_rows({{1 / 5.0f, 0, 0}, {0, 1 / 7.0f, 0}, {0, 0, 1 / 9.0f}});
  const korv::Vec3f abc{{5, 7, 9}};
  korv::Vec3f out;
  Spherical_To_Crystal_Components(3.0f, 40.0f, 70.0f, F, abc, out);
  EXPECT_NEAR(out(1), 3.0 * std::sin(70 * Deg) * std::cos(40 * Deg), 2.0e-6);
  EXPECT_NEAR(out(2), 3.0 * std::sin(70 * Deg) * std::sin(40 * Deg), 2.0e-6);
  EXPECT_NEAR(out(3), 3.0 * std::cos(70 * Deg), 2.0e-6);
}

TEST(TransformPositionAndDifference, HandCases) {
  // A 4-fold about z: (x, y, z) -> (-y, x, z).
  const korv::Mat3f R = korv::Mat3f::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
  const korv::Vec3f v{{0.1f, 0.2f, 0.3f}};
  const korv::Vec3f t{{0.5f, 0.5f, 0.0f}};
  struct Row {
    int k;
    korv::Vec3f want;
  };
  for (const auto& r : std::vector<Row>{{0, {{-0.2f, 0.1f, 0.3f}}}, {1, {{0.3f, 0.6f, 0.3f}}}, {-2, {{-1.2f, -0.9f, 0.3f}}}}) {
    korv::Vec3f out;
    Transform_Position(R, v, out, t, r.k);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(out(i), r.want(i), 1.0e-6) << r.k;
  }
  korv::Vec3f p = v;
  Transform_Position(R, p, p, t, 1);  // out may be the input
  EXPECT_NEAR(p(1), 0.3f, 1.0e-6);
  korv::Vec3f b{{0.4f, 0.7f, 0.3f}};
  Transform_Difference(R, v, b);  // R (0.3, 0.5, 0) = (-0.5, 0.3, 0)
  EXPECT_NEAR(b(1), -0.5f, 1.0e-6);
  EXPECT_NEAR(b(2), 0.3f, 1.0e-6);
  EXPECT_NEAR(b(3), 0.0f, 1.0e-6);
  korv::Vec3f same = v;
  Transform_Difference(R, v, same);
  EXPECT_EQ(same, (korv::Vec3f{{0, 0, 0}}));
}


}  // namespace refine_lsq_vectors_test
