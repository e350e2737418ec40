#include "korv_maps_calculations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korv {
namespace korv_maps_calculations_sections_test {

Array3<float> numbered_grid(int nx, int ny, int nz) {
  Array3<float> rho(nx, ny, nz);
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) rho(i, j, k) = std::sin(0.7f * i) + 3.0f * std::cos(1.3f * j) + 0.25f * k * k;
  return rho;
}

// A section over the whole cell with n + 1 points per side returns the grid
// values, the last row and column repeating the first; layer n + 1 is
// layer 1.
TEST(DensitySection, ReproducesTheGridAtGridPoints) {
  const int nx = 6, ny = 5, nz = 4;
  const auto rho = numbered_grid(nx, ny, nz);
  const Vec3i ng{{nx, ny, nz}};
  struct Case {
    int axis, layer;
  } cases[] = {{1, 2}, {1, nz + 1}, {2, 3}, {3, 1}, {3, ny + 1}};
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << t.axis << " layer " << t.layer);
    const int nu = t.axis == 1 ? nx : (t.axis == 2 ? ny : nz);
    const int nv = t.axis == 1 ? ny : (t.axis == 2 ? nz : nx);
    const int nl = t.axis == 1 ? nz : (t.axis == 2 ? nx : ny);
    Array2<float> out(nu + 1, nv + 1, -1.0f);
    Get_Density_Section(rho, ng, t.axis, t.layer, Vec<float, 4>{{0, 0, 1, 1}}, Vec<int, 2>{{nu + 1, nv + 1}}, out);
    const int l = t.layer > nl ? 1 : t.layer;
    for (int p = 1; p <= nu + 1; ++p) {
      for (int q = 1; q <= nv + 1; ++q) {
        const int iu = p > nu ? 1 : p;
        const int iv = q > nv ? 1 : q;
        const float want = t.axis == 1 ? rho(iu, iv, l) : (t.axis == 2 ? rho(l, iu, iv) : rho(iv, l, iu));
        EXPECT_NEAR(out(p, q), want, 1e-4f) << p << " " << q;
      }
    }
  }
}

// Unit box: a copy closed by plane 1; a box shifted by half a cell is the
// wrapped copy; limits shifted by whole periods, even far outside -1..2,
// give the same block.
TEST(ExtendedGrid, CopiesWrapsAndShifts) {
  const int nx = 6, ny = 4, nz = 2;
  const auto rho = numbered_grid(nx, ny, nz);
  const Vec3i ng{{nx, ny, nz}};
  Array3<float> out(nx + 1, ny + 1, nz + 1);
  Load_Extended_Grid(rho, ng, Vec<float, 6>{{0, 1, 0, 1, 0, 1}}, out);
  for (int k = 1; k <= nz + 1; ++k)
    for (int j = 1; j <= ny + 1; ++j)
      for (int i = 1; i <= nx + 1; ++i)
        EXPECT_EQ(out(i, j, k), rho(wrap_index(i, nx), wrap_index(j, ny), wrap_index(k, nz)));
  const Vec<float, 6> shifted[] = {{{0.5f, 1.5f, 0, 1, 0, 1}}, {{2.5f, 3.5f, -3, -2, 5, 6}}, {{-1.5f, -0.5f, 0, 1, 0, 1}}};
  for (const auto& lim : shifted) {
    out.fill(-99.0f);
    Load_Extended_Grid(rho, ng, lim, out);
    for (int k = 1; k <= nz + 1; ++k)
      for (int j = 1; j <= ny + 1; ++j)
        for (int i = 1; i <= nx + 1; ++i)
          EXPECT_NEAR(out(i, j, k), rho(wrap_index(i + nx / 2, nx), wrap_index(j, ny), wrap_index(k, nz)), 1e-4f)
              << lim(1) << " " << i << " " << j << " " << k;
  }
}

// d = x on a square: every contour of level c is the straight line x = c
// across the whole y range, and its pieces add up to that length.
TEST(ContourSegments, RampGivesStraightLines) {
  const int n = 11;
  Array2<float> d(n, n);
  Array1<float> x(n), y(n);
  for (int i = 1; i <= n; ++i) {
    x(i) = 0.1f * (i - 1);
    y(i) = 0.2f * (i - 1);
  }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) d(i, j) = x(i) + 0.0f * y(j);
  Array1<float> z{0.15f, 0.43f, 0.77f};
  Array2<float> pts(3, 2000);
  int npts = 0;
  Init_Err_Maps();
  Calculate_Contour_Segments(d, 1, n, 1, n, x, y, z, 3, npts, pts);
  EXPECT_FALSE(Maps_Error_Flag);
  ASSERT_GT(npts, 0);
  double length[4] = {0, 0, 0, 0};
  for (int p = 1; p <= npts; p += 2) {
    const int k = static_cast<int>(pts(3, p));
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 3);
    EXPECT_EQ(pts(3, p + 1), pts(3, p));
    EXPECT_NEAR(pts(1, p), z(k), 1e-5f);
    EXPECT_NEAR(pts(1, p + 1), z(k), 1e-5f);
    length[k] += std::fabs(pts(2, p + 1) - pts(2, p));
  }
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(length[k], 2.0, 1e-4) << k;

  // A box whose corners all equal the level: the table's case for three
  // zero signs is 3 (side m3-m1 of each triangle), so the four sides of the
  // box are drawn, each once.
  Array2<float> flat(2, 2, 0.43f);
  Array1<float> x2{0.0f, 1.0f}, y2{0.0f, 1.0f};
  int sides = 0;
  Calculate_Contour_Segments(flat, 1, 2, 1, 2, x2, y2, z, 3, sides, pts);
  ASSERT_EQ(sides, 8);
  double perimeter = 0;
  for (int p = 1; p <= sides; p += 2) {
    EXPECT_EQ(pts(3, p), 2.0f);
    const float dx = pts(1, p + 1) - pts(1, p), dy = pts(2, p + 1) - pts(2, p);
    EXPECT_TRUE(dx == 0.0f || dy == 0.0f);  // along a side, not through the centre
    EXPECT_TRUE(pts(1, p) == 0.0f || pts(1, p) == 1.0f);
    perimeter += std::hypot(dx, dy);
  }
  EXPECT_DOUBLE_EQ(perimeter, 4.0);

  // Storage that runs full keeps the segments that fit and says so.
  Array2<float> small(3, 6);
  int some = 0;
  Calculate_Contour_Segments(d, 1, n, 1, n, x, y, z, 3, some, small);
  EXPECT_EQ(some, 6);
  EXPECT_TRUE(Maps_Error_Flag);
  EXPECT_NE(std::string(Maps_Error_Message).find("segments dropped"), std::string::npos);
}

TEST(ContourSegments, CrossingOfTheLinearInterpolant) {
  const float h[5] = {0.0f, -1.0f, 3.0f, 0.5f, -0.5f};
  const float c[5] = {0.0f, 2.0f, 6.0f, 1.0f, 3.0f};
  EXPECT_FLOAT_EQ(Contour_Crossing(1, 2, h, c), 3.0f);  // -1 at 2, 3 at 6: zero at 3
  EXPECT_FLOAT_EQ(Contour_Crossing(3, 4, h, c), 2.0f);
}

}  // namespace korv_maps_calculations_sections_test

}  // namespace korv
