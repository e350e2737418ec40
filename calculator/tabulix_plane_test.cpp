// Lattice vectors of a plane and the plane frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "korv_crystal_metrics.h"
#include "tabulix_geometry.h"

namespace tabulix {
namespace tabulix_plane_test {

korv::Cell_Type cell_of(float a, float b, float c, float al, float be, float ga) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{a, b, c}}, korv::Vec3f{{al, be, ga}}, cell);
  return cell;
}

const korv::Vec3i x100{{1, 0, 0}}, x010{{0, 1, 0}};

TEST(TabulixPlane, VectorsOfTheCubeFace) {
  // 4 A cube, plane (001): |i a + j b| = 4 sqrt(i^2 + j^2), co-prime (i, j).
  const float s = 4.0f * std::sqrt(2.0f);
  struct Case {
    float bound;
    std::vector<std::vector<int>> ind;
    std::vector<float> len;
  } cases[] = {
      {6.0f,
       {{-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}},
       {s, 4, s, 4, 4, s, 4, s}},
      // [2 0 0] is 8 A long but not primitive
      {8.0f,
       {{-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}},
       {s, 4, s, 4, 4, s, 4, s}},
      {4.0f, {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}}, {4, 4, 4, 4}},
      {1.0f, {}, {}},
  };
  const korv::Cell_Type cube = cell_of(4, 4, 4, 90, 90, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    Plane_Vectors_Type list;
    Set_Plane_Vectors(x100, x010, c.bound, cube, list, 'R');
    ASSERT_EQ(list.nv, static_cast<int>(c.ind.size()));
    for (int k = 1; k <= list.nv; ++k) {
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(list.ind(i, k), c.ind[size_t(k - 1)][size_t(i - 1)]) << k;
      EXPECT_NEAR(list.vlen(k), c.len[size_t(k - 1)], 1e-4) << k;
      EXPECT_NEAR(list.cart(3, k), 0.0f, 1e-5);
    }
  }
}

TEST(TabulixPlane, HexagonalFrameAndAngles) {
  const korv::Cell_Type hex = cell_of(3, 3, 5, 90, 90, 120);
  Plane_Vectors_Type list;
  Set_Plane_Vectors(x100, x010, 6.0f, hex, list, 'R');
  int k100 = 0, k010 = 0, k110 = 0;
  for (int k = 1; k <= list.nv; ++k) {
    const int i = list.ind(1, k), j = list.ind(2, k);
    if (i == 1 && j == 0) k100 = k;
    if (i == 0 && j == 1) k010 = k;
    if (i == 1 && j == 1) k110 = k;
  }
  ASSERT_TRUE(k100 && k010 && k110);
  // [100] along x: (3, 0, 0); [010] at 120 degrees: (-1.5, 3 sin 120, 0).
  EXPECT_NEAR(list.cart(1, k100), 3.0f, 1e-5);
  EXPECT_NEAR(list.cart(2, k100), 0.0f, 1e-5);
  EXPECT_NEAR(list.cart(1, k010), -1.5f, 1e-5);
  EXPECT_NEAR(list.cart(2, k010), 2.598076f, 1e-5);
  const auto col = [&](int k) { return korv::Vec3f{{list.cart(1, k), list.cart(2, k), list.cart(3, k)}}; };
  EXPECT_NEAR(Angle_Cart_Vectors(col(k100), list.vlen(k100), col(k010), list.vlen(k010)), 120.0f, 1e-3);
  EXPECT_NEAR(Angle_Cart_Vectors(col(k100), list.vlen(k100), col(k110), list.vlen(k110)), 60.0f, 1e-3);
  EXPECT_EQ(Angle_Cart_Vectors(col(k100), list.vlen(k100), col(k100), list.vlen(k100)), 0.0f);
  const korv::Vec3f minus{{-list.cart(1, k100), -list.cart(2, k100), 0.0f}};
  EXPECT_EQ(Angle_Cart_Vectors(col(k100), list.vlen(k100), minus, list.vlen(k100)), 180.0f);
}

TEST(TabulixPlane, FrameIsOrthonormalMapOfTheLattice) {
  // In any cell the frame keeps lengths and angles of the metric: F^T F = G
  // on the plane and the third vector, for direct and reciprocal space.
  const korv::Cell_Type tri = cell_of(5.1f, 6.3f, 7.2f, 80, 95, 105);
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct);
    const korv::Vec3f a1{{1, 1, 0}}, a2{{0, 1, 2}};
    korv::Mat3f f;
    Plane_Frame_Matrix(a1, a2, tri, f, direct ? std::optional<char>('R') : std::nullopt);
    const korv::Mat3f& g = direct ? tri.GD : tri.GR;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        float ftf = 0.0f;
        for (int k = 1; k <= 3; ++k) ftf += f(k, i) * f(k, j);
        EXPECT_NEAR(ftf, g(i, j), 2e-3 * std::max(1.0f, std::fabs(g(i, j)))) << i << j;
      }
    // a1 along x, a2 in the xy plane on the positive side.
    float y1 = 0, z1 = 0, y2 = 0, z2 = 0;
    for (int j = 1; j <= 3; ++j) {
      y1 += f(2, j) * a1(j);
      z1 += f(3, j) * a1(j);
      y2 += f(2, j) * a2(j);
      z2 += f(3, j) * a2(j);
    }
    EXPECT_NEAR(y1, 0.0f, 1e-4);
    EXPECT_NEAR(z1, 0.0f, 1e-4);
    EXPECT_GT(y2, 0.0f);
    EXPECT_NEAR(z2, 0.0f, 1e-4);
  }
}

TEST(TabulixPlane, ReciprocalBoundIsAMinimumSpacing) {
  // Cube 4 A, zone [001]: planes (hk0) with d = 4 / sqrt(h^2 + k^2) >= 2 A.
  const korv::Cell_Type cube = cell_of(4, 4, 4, 90, 90, 90);
  Plane_Vectors_Type list;
  Set_Plane_Vectors(x100, x010, 2.0f, cube, list);
  EXPECT_EQ(list.nv, 8);  // (100) x4, (110) x4; (200) not primitive, (210) d = 1.79
  for (int k = 1; k <= list.nv; ++k) EXPECT_LE(list.vlen(k), 0.5f + 1e-6f);
}

}  // namespace tabulix_plane_test

}  // namespace tabulix
