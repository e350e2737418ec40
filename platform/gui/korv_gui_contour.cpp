#include "korv_gui_contour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korv::gui {
namespace {

bool is_missing(float v, float missing) { return std::isnan(v) || v == missing; }

struct Node {
  float x, y, v;
};

// The point at `level` between a and b, interpolated from the one with the
// smaller (x, y), so that an edge shared by two cells or triangles gives the
// same point for both.
Node crossing(Node a, Node b, float level) {
  if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
  const float t = (level - a.v) / (b.v - a.v);
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level};
}

// The corners of cell (i, j) counter-clockwise from node (i, j); false when
// one is missing.
bool cell_corners(std::span<const float> grid, int nx, int i, int j, float missing, Node c[4]) {
  const size_t k = static_cast<size_t>(i) + static_cast<size_t>(nx) * static_cast<size_t>(j);
  const float fi = static_cast<float>(i), fj = static_cast<float>(j);
  c[0] = {fi, fj, grid[k]};
  c[1] = {fi + 1, fj, grid[k + 1]};
  c[2] = {fi + 1, fj + 1, grid[k + 1 + static_cast<size_t>(nx)]};
  c[3] = {fi, fj + 1, grid[k + static_cast<size_t>(nx)]};
  for (int q = 0; q < 4; ++q)
    if (is_missing(c[q].v, missing)) return false;
  return true;
}

// Sutherland-Hodgman clipping of a convex polygon to v >= level (keep_above)
// or v < level.  A triangle clipped twice has at most five points.
using Poly = std::array<Node, 8>;
int clip(const Poly& in, int n, float level, bool keep_above, Poly& out) {
  auto inside = [&](const Node& p) { return keep_above ? p.v >= level : p.v < level; };
  int m = 0;
  for (int k = 0; k < n; ++k) {
    const Node& a = in[static_cast<size_t>(k)];
    const Node& b = in[static_cast<size_t>((k + 1) % n)];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out[static_cast<size_t>(m++)] = a;
    if (ia != ib) out[static_cast<size_t>(m++)] = crossing(a, b, level);
  }
  return m;
}

// Appends a polygon of positive area (clipping at a level through a corner
// gives degenerate ones).
void put_polygon(const Node* p, int n, ContourPolygons& out) {
  if (n < 3) return;
  double area = 0;
  for (int k = 0; k < n; ++k) {
    const Node& a = p[k];
    const Node& b = p[(k + 1) % n];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (!(std::abs(area) > 1e-12)) return;
  out.start.push_back(static_cast<int>(out.x.size()));
  for (int k = 0; k < n; ++k) {
    out.x.push_back(p[k].x);
    out.y.push_back(p[k].y);
  }
}

}  // namespace

void contour_segments(std::span<const float> grid, int nx, int ny, float level, std::vector<ContourSegment>& out,
                      float missing) {
  if (nx < 2 || ny < 2 || grid.size() < static_cast<size_t>(nx) * static_cast<size_t>(ny)) return;
  for (int j = 0; j + 1 < ny; ++j) {
    for (int i = 0; i + 1 < nx; ++i) {
      Node c[4];
      if (!cell_corners(grid, nx, i, j, missing, c)) continue;
      const bool up[4] = {c[0].v >= level, c[1].v >= level, c[2].v >= level, c[3].v >= level};
      // Edge e runs from corner e to corner e + 1.
      Node p[4];
      bool cut[4];
      int n = 0;
      for (int e = 0; e < 4; ++e) {
        cut[e] = up[e] != up[(e + 1) % 4];
        if (cut[e]) {
          p[e] = crossing(c[e], c[(e + 1) % 4], level);
          ++n;
        }
      }
      auto put = [&](int a, int b) {  // not a point: a corner at the level between two below
        if (p[a].x != p[b].x || p[a].y != p[b].y) out.push_back({p[a].x, p[a].y, p[b].x, p[b].y});
      };
      if (n == 2) {
        int a = -1, b = -1;
        for (int e = 0; e < 4; ++e)
          if (cut[e]) (a < 0 ? a : b) = e;
        put(a, b);
      } else if (n == 4) {
        const bool centre_up = (c[0].v + c[1].v + c[2].v + c[3].v) / 4 >= level;
        if (up[0] == centre_up) {  // corners 1 and 3 cut off
          put(0, 1);
          put(2, 3);
        } else {  // corners 0 and 2 cut off
          put(3, 0);
          put(1, 2);
        }
      }
    }
  }
}

void contour_bands(std::span<const float> grid, int nx, int ny, float lo, float hi, ContourPolygons& out,
                   float missing) {
  if (nx < 2 || ny < 2 || !(lo < hi) || grid.size() < static_cast<size_t>(nx) * static_cast<size_t>(ny)) return;
  for (int j = 0; j + 1 < ny; ++j) {
    bool run = false;  // the last polygon is a run of whole cells ending at cell i - 1
    for (int i = 0; i + 1 < nx; ++i) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      const bool was_run = run;
      run = false;
      Node c[4];
      if (!cell_corners(grid, nx, i, j, missing, c)) continue;
      const float vmin = std::min(std::min(c[0].v, c[1].v), std::min(c[2].v, c[3].v));
      const float vmax = std::max(std::max(c[0].v, c[1].v), std::max(c[2].v, c[3].v));
      if (vmax < lo || vmin >= hi) continue;
      if (vmin >= lo && vmax < hi) {  // the whole cell, joined to a run of them
        if (was_run) {
          const size_t last = out.x.size();
          out.x[last - 3] = fi + 1;
          out.x[last - 2] = fi + 1;
        } else {
          put_polygon(c, 4, out);
        }
        run = true;
        continue;
      }
      const Node centre{fi + 0.5f, fj + 0.5f, (c[0].v + c[1].v + c[2].v + c[3].v) / 4};
      for (int t = 0; t < 4; ++t) {
        Poly tri{}, above{}, band{};
        tri[0] = c[t];
        tri[1] = c[(t + 1) % 4];
        tri[2] = centre;
        const int na = clip(tri, 3, lo, true, above);
        if (na < 3) continue;
        const int nb = clip(above, na, hi, false, band);
        put_polygon(band.data(), nb, out);
      }
    }
  }
}

bool grid_scattered(std::span<const float> x, std::span<const float> y, std::span<const float> z, int nx, int ny,
                    float dx, float dy, float missing, std::vector<float>& grid) {
  if (nx < 2 || ny < 2 || x.empty() || x.size() != y.size() || x.size() != z.size()) return false;
  const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
  const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
  const double x0 = *xlo, y0 = *ylo;
  const double hx = (*xhi - x0) / (nx - 1), hy = (*yhi - y0) / (ny - 1);
  const size_t nodes = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  // Per node: sums of weights and weighted values, and of points on the node.
  std::vector<double> sw(nodes, 0.0), swz(nodes, 0.0), on_sum(nodes, 0.0);
  std::vector<int> on_count(nodes, 0);
  const double tiny = 1e-12 * std::max(1.0, std::max(hx * hx, hy * hy));
  auto index_range = [](double c, double lo, double h, double reach, int n, int& a, int& b) {
    if (h <= 0) {
      a = 0;
      b = n - 1;
      return;
    }
    a = std::max(0, static_cast<int>(std::ceil((c - reach - lo) / h - 1e-9)));
    b = std::min(n - 1, static_cast<int>(std::floor((c + reach - lo) / h + 1e-9)));
  };
  for (size_t p = 0; p < x.size(); ++p) {
    int ia, ib, ja, jb;
    index_range(x[p], x0, hx, dx, nx, ia, ib);
    index_range(y[p], y0, hy, dy, ny, ja, jb);
    for (int j = ja; j <= jb; ++j) {
      const double ey = y[p] - (y0 + j * hy);
      if (std::abs(ey) > dy * (1 + 1e-9)) continue;
      for (int i = ia; i <= ib; ++i) {
        const double ex = x[p] - (x0 + i * hx);
        if (std::abs(ex) > dx * (1 + 1e-9)) continue;
        const size_t k = static_cast<size_t>(i) + static_cast<size_t>(nx) * static_cast<size_t>(j);
        const double d2 = ex * ex + ey * ey;
        if (d2 <= tiny) {
          on_sum[k] += z[p];
          ++on_count[k];
        } else {
          sw[k] += 1.0 / d2;
          swz[k] += z[p] / d2;
        }
      }
    }
  }
  grid.assign(nodes, missing);
  for (size_t k = 0; k < nodes; ++k) {
    if (on_count[k] > 0)
      grid[k] = static_cast<float>(on_sum[k] / on_count[k]);
    else if (sw[k] > 0)
      grid[k] = static_cast<float>(swz[k] / sw[k]);
  }
  return true;
}

}  // namespace korv::gui
