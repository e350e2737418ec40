#include "korv_maps_calculations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace korv {
namespace korv_maps_calculations_isosurface_test {

// Corner n of the unit cube: bit 0 of (n ^ (n >> 1)) is x, bit 1 of n is y,
// bit 2 of n is z (0 (0,0,0), 1 (1,0,0), 2 (1,1,0), 3 (0,1,0), then z = 1).
Vec3f corner(int n) {
  const int x = ((n ^ (n >> 1)) & 1);
  return Vec3f{static_cast<float>(x), static_cast<float>((n >> 1) & 1), static_cast<float>((n >> 2) & 1)};
}

// The two corners of an edge, found from its midpoint: the corners at
// distance 1/2 from it.
std::pair<int, int> corners_of(int edge) {
  const Vec3f m = Edge_Mid_Point(edge);
  std::vector<int> c;
  for (int n = 0; n < 8; ++n) {
    const Vec3f p = corner(n);
    float d2 = 0;
    for (int a = 1; a <= 3; ++a) d2 += (p(a) - m(a)) * (p(a) - m(a));
    if (std::fabs(d2 - 0.25f) < 1e-6f) c.push_back(n);
  }
  EXPECT_EQ(c.size(), 2u);
  return {c[0], c[1]};
}

// Every record uses exactly the edges whose two corners lie on different
// sides, its groups fill the edge slots it uses, and the triangle half holds
// triangles only.
TEST(IsosurfaceCaseTable, EachRecordCutsExactlyItsCrossingEdges) {
  Init_Isosurface_Case_Table();
  for (int a = 0; a < 256; ++a) {
    SCOPED_TRACE(a);
    std::set<int> crossing;
    for (int e = 1; e <= 12; ++e) {
      const auto [p, q] = corners_of(e);
      if (((a >> p) & 1) != ((a >> q) & 1)) crossing.insert(e);
    }
    const auto& r = Isosurface_Case_Table[static_cast<size_t>(a)];
    const int used = r.groups * Isosurface_Group_Points(r.type);
    ASSERT_LE(used, 12);
    std::set<int> listed;
    for (int s = 0; s < 12; ++s) {
      if (s < used) {
        EXPECT_GE(r.edges[static_cast<size_t>(s)], 1);
        listed.insert(r.edges[static_cast<size_t>(s)]);
      } else {
        EXPECT_EQ(r.edges[static_cast<size_t>(s)], 0);
      }
    }
    EXPECT_EQ(listed, crossing);
    if (a >= 128 && r.groups > 0) {
      EXPECT_EQ(r.type, 1);
    }
  }
}

TEST(IsosurfaceHelpers, CaseNumbersCornersAndEdgePoints) {
  EXPECT_EQ(Get_Cube_Case(Vec<int, 8>{}, false), 0);
  EXPECT_EQ(Get_Cube_Case(Vec<int, 8>{}, true), 255);
  EXPECT_EQ(Get_Cube_Case(Vec<int, 8>{{0, 0, 0, 0, 0, 0, 0, 1}}, false), 127);
  EXPECT_EQ(Get_Cube_Case(Vec<int, 8>{{0, 0, 0, 0, 0, 0, 0, 1}}, true), 128);
  EXPECT_EQ(Get_Cube_Case(Vec<int, 8>{{1, 1, 1, 1, 1, 1, 1, 0}}, true), 255 - 127);
  EXPECT_EQ(Get_Cube_Case(Vec<int, 8>{{1, 1, 1, 1, 1, 1, 1, 1}}, false), 0);
  const auto f = Cube_Case_Corners(5);
  const int want[8] = {1, 0, 1, 0, 0, 0, 0, 0};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(f(n), want[n - 1]);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(Get_Cube_Case(Cube_Case_Corners(a), a >= 128), a);
  const Vec3f none = Edge_Mid_Point(13);
  EXPECT_EQ(none(1) + none(2) + none(3), 0.0f);
  struct Case {
    float c0, c1, x;
  } cases[] = {{0, 10, 0.2f}, {10, 0, 0.8f}, {3, 3, 0.5f}};
  for (const auto& t : cases) {
    Vec<float, 8> c{};
    c(1) = t.c0;
    c(2) = t.c1;
    const Vec3f p = Edge_Point_Interpolated(1, 2.0f, c);
    EXPECT_FLOAT_EQ(p(1), t.x);
    EXPECT_EQ(p(2), 0.0f);
    EXPECT_EQ(p(3), 0.0f);
  }
}

// One grid point above the level: each of the eight cubes around it holds
// one triangle on the midpoints of the three edges from that point, so the
// mesh is 24 points half a step from it along the axes, in both modes.
TEST(IsosurfaceMesh, SinglePointGivesEightTriangles) {
  const int n = 8;
  Array3<float> rho(n, n, n, 0.0f);
  rho(4, 5, 6) = 3.0f;
  const Vec3i ng{{n, n, n}};
  Array1<float> levels{1.0f, 5.0f};
  for (const char* mode : {"polygons", "  triangles"}) {
    SCOPED_TRACE(mode);
    Array1<int> counts(2, -1);
    Array2<float> pts(4, 200, 0.0f);
    Init_Err_Maps();
    Calculate_Isosurface_Mesh(rho, ng, 2, levels, mode, counts, pts);
    EXPECT_FALSE(Maps_Error_Flag);
    EXPECT_EQ(counts(2), 0);  // above the maximum
    ASSERT_EQ(counts(1), 24);
    std::set<std::tuple<int, int, int>> at;
    for (int p = 1; p <= 24; ++p) {
      EXPECT_EQ(pts(4, p), 1.0f);
      const float d[3] = {pts(1, p) * n - 3.0f, pts(2, p) * n - 4.0f, pts(3, p) * n - 5.0f};
      at.insert({static_cast<int>(std::lround(2 * d[0])), static_cast<int>(std::lround(2 * d[1])),
                 static_cast<int>(std::lround(2 * d[2]))});
      EXPECT_NEAR(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), 0.5f, 1e-5f);
    }
    EXPECT_EQ(at.size(), 6u);  // the six half-step points, each shared by four triangles
  }
}

// Both modes put their points on the same crossed edges; polygon mode stores
// fewer points (quadrilaterals) on a smooth surface.
TEST(IsosurfaceMesh, ModesShareTheCrossedEdges) {
  const int n = 12;
  Array3<float> rho(n, n, n);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        rho(i, j, k) = std::cos(6.2831853f * (i - 1) / n) + std::cos(6.2831853f * (j - 1) / n) +
                       0.5f * std::cos(6.2831853f * (k - 1) / n);
  const Vec3i ng{{n, n, n}};
  Array1<float> levels{0.3f};
  std::set<std::tuple<int, int, int>> sets[2];
  int totals[2];
  const char* modes[2] = {"poly", "TRiangles"};
  for (int m = 0; m < 2; ++m) {
    Array1<int> counts(1);
    Array2<float> pts(4, 50000);
    Calculate_Isosurface_Mesh(rho, ng, 1, levels, modes[m], counts, pts, Vec<float, 6>{{1, 0, 0, 1, 0, 1}});
    totals[m] = counts(1);
    for (int p = 1; p <= counts(1); ++p) {
      sets[m].insert({static_cast<int>(std::lround(2 * n * pts(1, p))), static_cast<int>(std::lround(2 * n * pts(2, p))),
                      static_cast<int>(std::lround(2 * n * pts(3, p)))});
      if (m == 1) {
        EXPECT_EQ(pts(4, p), 1.0f);
      }
    }
  }
  EXPECT_GT(totals[0], 0);
  EXPECT_EQ(sets[0], sets[1]);
  EXPECT_LT(totals[0], totals[1]);
}

// A group that does not fit is dropped whole with the message of its size;
// a smaller group later still fits.
TEST(IsosurfaceMesh, FullStorageDropsWholeGroups) {
  const int n = 8;
  Array3<float> rho(n, n, n, 0.0f);
  rho(4, 4, 4) = 3.0f;  // eight triangles, 24 points
  const Vec3i ng{{n, n, n}};
  Array1<float> levels{1.0f};
  Array1<int> counts(1);
  Array2<float> pts(4, 23);
  Init_Err_Maps();
  Calculate_Isosurface_Mesh(rho, ng, 1, levels, "tr", counts, pts);
  EXPECT_EQ(counts(1), 21);  // seven whole triangles
  EXPECT_TRUE(Maps_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Maps_Error_Message)), "The number of points (ntr+3) is higher than Max_Points: 23!");
}


// The cube origins run from NINT(lo n) - 1 to NINT(hi n) + 1: the mesh
// reaches beyond the box it is asked for, down to (NINT(lo n) - 2)/n and
// up to (NINT(hi n) + 1)/n, and over the whole cell a peak on the origin is
// drawn at each of the eight corners alike: the parts at x = 0 and x = 1
// are mirror images.
// A cube step below 1, or a grid without points, is refused with the reason:
// no cube is visited and the counts are 0.
TEST(IsosurfaceMesh, StepBelowOneOrEmptyGridIsRefused) {
  const int n = 4;
  Array3<float> rho(n, n, n, 0.0f);
  rho(2, 2, 2) = 3.0f;
  Array1<float> levels{1.0f};
  const struct {
    Vec3i grid, step;
  } cases[] = {{Vec3i{{n, n, n}}, Vec3i{{0, 1, 1}}}, {Vec3i{{n, n, n}}, Vec3i{{1, 1, -2}}}, {Vec3i{{0, n, n}}, Vec3i{{1, 1, 1}}}};
  for (const auto& c : cases) {
    Array1<int> counts(1, -1);
    Array2<float> pts(4, 100, 0.0f);
    Init_Err_Maps();
    Calculate_Isosurface_Mesh(rho, c.grid, 1, levels, "tr", counts, pts, std::nullopt, c.step);
    EXPECT_TRUE(Maps_Error_Flag) << c.step(1) << c.step(3) << c.grid(1);
    EXPECT_NE(Maps_Error_Message.find("cube step is below 1"), std::string::npos) << Maps_Error_Message;
    EXPECT_EQ(counts(1), 0);
  }
}

TEST(IsosurfaceMesh, MeshReachesBeyondItsBox) {
  const int n = 16;
  Array3<float> rho(n, n, n, 0.0f);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        // Distance in steps from the nearest lattice point, periodic.
        const auto d = [=](int m) { return static_cast<float>(std::min(m - 1, n - m + 1)); };
        rho(i, j, k) = 10.0f - (d(i) * d(i) + d(j) * d(j) + d(k) * d(k));  // above 1 within 3 steps
      }
  const Vec3i ng{{n, n, n}};
  Array1<float> levels{1.0f};
  const struct {
    float lo[3], hi[3];
  } boxes[] = {{{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {0.5f, 1, 1}}, {{-0.25f, 0, 0.25f}, {0.25f, 0.75f, 1}}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.hi[0]);
    Array1<int> counts(1);
    Array2<float> pts(4, 50000);
    Calculate_Isosurface_Mesh(rho, ng, 1, levels, "tr", counts, pts,
                              Vec<float, 6>{{b.lo[0], b.hi[0], b.lo[1], b.hi[1], b.lo[2], b.hi[2]}});
    ASSERT_GT(counts(1), 0);
    float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (int p = 1; p <= counts(1); ++p)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], pts(a + 1, p));
        hi[a] = std::max(hi[a], pts(a + 1, p));
      }
    for (int a = 0; a < 3; ++a) {
      const float below = static_cast<float>(std::lround(b.lo[a] * n) - 2) / n;
      const float above = static_cast<float>(std::lround(b.hi[a] * n) + 1) / n;
      EXPECT_GE(lo[a], below - 1e-6f) << a;
      EXPECT_LE(hi[a], above + 1e-6f) << a;
    }
    // Where the peak at the origin crosses the lower face of the box along
    // x, the mesh goes on beyond it.
    if (b.lo[0] == 0.0f) {
      EXPECT_LT(lo[0], -1e-6f);
    }
  }
  Array1<int> counts(1);
  Array2<float> pts(4, 50000);
  Calculate_Isosurface_Mesh(rho, ng, 1, levels, "tr", counts, pts);
  std::set<std::tuple<int, int, int>> near0, near1;  // the crossed edges (a mirrored cube may split differently)
  for (int p = 1; p <= counts(1); ++p) {
    const int x = static_cast<int>(std::lround(2 * n * pts(1, p))), y = static_cast<int>(std::lround(2 * n * pts(2, p))),
              z = static_cast<int>(std::lround(2 * n * pts(3, p)));
    // The corners at y = z = 0 only, within the cell.
    if (x < 0 || x > 2 * n || y < 0 || y > n || z < 0 || z > n) continue;
    if (x < n) near0.insert({x, y, z});
    else near1.insert({2 * n - x, y, z});
  }
  EXPECT_FALSE(near0.empty());
  EXPECT_EQ(near0, near1);
}

}  // namespace korv_maps_calculations_isosurface_test

}  // namespace korv
