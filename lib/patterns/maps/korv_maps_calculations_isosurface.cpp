/*
 * Fills a 256-entry case table and uses it to turn a periodic grid into a list of surface points,
 * one level after another. For each cube, the eight corner values are compared with the level to
 * form a case number, which is folded into one half of the table. The groups listed for that case
 * are then written as edge midpoints. Cubes may start outside the cell: grid indices are wrapped
 * for reading values, while positions keep the unwrapped index. The edge and corner helpers use
 * the same numbering but are not called by the mesh routine.
 */
#include "korv_maps_calculations_isosurface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_maps_calculations_cases_data.h"

namespace korv {
namespace {

// Corners of each edge, its end at local coordinate 0 first.
constexpr int edge_corners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                     {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
// Each row holds exactly one 0.5, on the axis the edge runs along. Edge_Point_Interpolated finds
// that axis by this value.
constexpr float edge_mid[12][3] = {{0.5f, 0, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}, {0, 0.5f, 0}, {0.5f, 0, 1}, {1, 0.5f, 1},
                                   {0.5f, 1, 1}, {0, 0.5f, 1}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}};
constexpr int group_points[7] = {0, 3, 4, 7, 10, 4, 7};

int nint(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

std::array<Isosurface_Case_Type, 256> Isosurface_Case_Table;

void Init_Isosurface_Case_Table() {
  for (int a = 0; a < 256; ++a) {
    const auto& r = maps_cases_data::cases[a];
    Isosurface_Case_Table[static_cast<size_t>(a)].groups = r.groups;
    Isosurface_Case_Table[static_cast<size_t>(a)].type = r.type;
    for (int e = 0; e < 12; ++e) Isosurface_Case_Table[static_cast<size_t>(a)].edges[static_cast<size_t>(e)] = r.edges[e];
  }
}

int Isosurface_Group_Points(int t) { return t >= 1 && t <= 6 ? group_points[t] : 0; }

int Get_Cube_Case(const Vec<int, 8>& flags, bool fold) {
  int a = 0;
  // Flags 1 and 3 set give 1 + 4 = 5; with fold true this becomes 255 - 5 = 250.
  for (int n = 0; n < 8; ++n) a += flags(n + 1) != 0 ? (1 << n) : 0;
  // The complement swaps the two sides of the surface, so the same edges are crossed and either
  // half of the table describes the cube.
  if (fold && a < 128) a = 255 - a;
  if (!fold && a >= 128) a = 255 - a;
  return a;
}

Vec<int, 8> Cube_Case_Corners(int a) {
  Vec<int, 8> f{};
  for (int n = 0; n < 8; ++n) f(n + 1) = (a >> n) & 1;
  return f;
}

Vec3f Edge_Mid_Point(int edge) {
  if (edge < 1 || edge > 12) return Vec3f{0.0f, 0.0f, 0.0f};
  const auto& m = edge_mid[edge - 1];
  return Vec3f{m[0], m[1], m[2]};
}

Vec3f Edge_Point_Interpolated(int edge, float level, const Vec<float, 8>& c) {
  if (edge < 1 || edge > 12) return Vec3f{0.0f, 0.0f, 0.0f};
  Vec3f p = Edge_Mid_Point(edge);
  const float ca = c(edge_corners[edge - 1][0] + 1);
  const float cb = c(edge_corners[edge - 1][1] + 1);
  // Nearly equal ends would divide by almost zero, hence the midpoint. For ends 0 and 10 and level
  // 2, t is 0.2. It is not clamped, so a level outside the end values gives a point beyond the
  // edge.
  const float t = std::fabs(cb - ca) <= 1.0e-5f ? 0.5f : (level - ca) / (cb - ca);
  for (int a = 1; a <= 3; ++a) {
    // The exact comparison works because 0.5 is exact in binary and the other two coordinates are
    // 0 or 1.
    if (p(a) == 0.5f) p(a) = t;  // the free axis
  }
  return p;
}

void Calculate_Isosurface_Mesh(const Array3<float>& Rho, const Vec3i& ngrid, int nlevels, const Array1<float>& levels,
                               std::string_view mode, Array1<int>& counts, Array2<float>& points,
                               const std::optional<Vec<float, 6>>& limits, const std::optional<Vec3i>& step) {
  // Refilled on each call, so a caller needs no setup before asking for a mesh.
  Init_Isosurface_Case_Table();
  const int nx = ngrid(1), ny = ngrid(2), nz = ngrid(3);
  float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  if (limits) {
    for (int a = 0; a < 3; ++a) {
      // Each pair may come in either order: limits (1, 0) give the range 0 to 1.
      lo[a] = std::min((*limits)(2 * a + 1), (*limits)(2 * a + 2));
      hi[a] = std::max((*limits)(2 * a + 1), (*limits)(2 * a + 2));
    }
  }
  const Vec3i st = step.value_or(Vec3i{{1, 1, 1}});
  const size_t lead = mode.find_first_not_of(' ');
  const std::string_view m = lead == std::string_view::npos ? std::string_view{} : mode.substr(lead);
  // Both letters must share one case; anything else, an empty or blank mode included, selects
  // polygon mode.
  const bool triangles = m.size() >= 2 && ((m[0] == 'T' && m[1] == 'R') || (m[0] == 't' && m[1] == 'r'));
  if (nlevels < 1) return;
  const int nl = std::min(nlevels, std::min(levels.size(), counts.size()));
  // Cleared up to nlevels even where levels is shorter, so a level that is not computed reports 0
  // points.
  for (int l = 1; l <= counts.size() && l <= nlevels; ++l) counts(l) = 0;
  // A grid without points has no cube, and a step below 1 would never
  // leave the first cube.
  if (nx < 1 || ny < 1 || nz < 1 || st(1) < 1 || st(2) < 1 || st(3) < 1) {
    set_maps_error("Calculate_Isosurface_Mesh: the grid has no points or a cube step is below 1");
    return;
  }
  // Four rows are needed per point; with fewer, the capacity is 0 and each group found is dropped
  // with the error set.
  const int capacity = points.rows() >= 4 ? std::min(Max_Points, points.cols()) : 0;
  // Cube origins from one grid step below the plane nearest to the lower
  // limit to one above the plane nearest to the upper: the box reaches one
  // to two steps beyond its limits; cube i spans (i-1)/nx .. (i-1+step)/nx.
  const int i1 = nint(lo[0] * nx) - 1, i2 = nint(hi[0] * nx) + 1;
  const int j1 = nint(lo[1] * ny) - 1, j2 = nint(hi[1] * ny) + 1;
  const int k1 = nint(lo[2] * nz) - 1, k2 = nint(hi[2] * nz) + 1;
  const float fx = static_cast<float>(st(1)) / nx, fy = static_cast<float>(st(2)) / ny,
              fz = static_cast<float>(st(3)) / nz;
  int p = 0;
  for (int l = 1; l <= nl; ++l) {
    const float v = levels(l);
    for (int i = i1; i <= i2; i += st(1)) {
      const int i0 = wrap_index(i, nx), ii = wrap_index(i + st(1), nx);
      // Taken from the unwrapped i, so cubes past the cell face continue the surface there instead
      // of jumping to the opposite side.
      const float x0 = static_cast<float>(i - 1) / nx;
      for (int j = j1; j <= j2; j += st(2)) {
        const int j0 = wrap_index(j, ny), jj = wrap_index(j + st(2), ny);
        const float y0 = static_cast<float>(j - 1) / ny;
        for (int k = k1; k <= k2; k += st(3)) {
          const int k0 = wrap_index(k, nz), kk = wrap_index(k + st(3), nz);
          // The order must follow the corner numbering of the case table, since c[n] decides bit
          // n.
          const float c[8] = {Rho(i0, j0, k0), Rho(ii, j0, k0), Rho(ii, jj, k0), Rho(i0, jj, k0),
                              Rho(i0, j0, kk), Rho(ii, j0, kk), Rho(ii, jj, kk), Rho(i0, jj, kk)};
          int a = 0;
          for (int n = 0; n < 8; ++n) a |= c[n] >= v ? (1 << n) : 0;  // NaN counts as below
          // With only corner 0 at or above the level, a is 1 in polygon mode and 254 in triangle
          // mode.
          if (triangles ? a < 128 : a >= 128) a = 255 - a;
          const auto& rec = Isosurface_Case_Table[static_cast<size_t>(a)];
          if (rec.groups == 0) continue;
          const int q = group_points[rec.type];
          const float z0 = static_cast<float>(k - 1) / nz;
          int slot = 0;
          for (int g = 1; g <= rec.groups; ++g, slot += q) {
            // Tested before any point is written, so no partial group is stored. With capacity 23
            // and 21 points held, a triangle needs 24 and is dropped. The break leaves only this
            // cube, whose other groups have the same size; a smaller group of a later cube may
            // still fit.
            if (p + q > capacity) {
              set_maps_error("The number of points (ntr+" + std::to_string(q) +
                             ") is higher than Max_Points: " + std::to_string(capacity) + "!");
              break;
            }
            for (int e = 0; e < q; ++e) {
              const float* mp = edge_mid[rec.edges[static_cast<size_t>(slot + e)] - 1];
              ++p;
              points(1, p) = x0 + mp[0] * fx;
              points(2, p) = y0 + mp[1] * fy;
              points(3, p) = z0 + mp[2] * fz;
              points(4, p) = static_cast<float>(rec.type);
              // p runs on over the levels while counts restarts, so the points of a level begin
              // after the sum of the earlier counts.
              ++counts(l);
            }
          }
        }
      }
    }
  }
}

}  // namespace korv
