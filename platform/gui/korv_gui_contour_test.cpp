#include "korv_gui_contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace korv::gui {
namespace korv_gui_contour_test {

// Analytic grids at grid coordinates.  The plane and the saddle are
// bilinear, so their bilinear interpolation between nodes is the function.
struct AnalyticGrid {
  std::string name;
  int nx, ny;
  std::function<double(double, double)> f;
  bool closed;  // its levels below are closed lines
  std::vector<float> levels;
};

const std::vector<AnalyticGrid>& analytic_grids() {
  static const std::vector<AnalyticGrid> grids = {
      {"plane", 9, 7, [](double x, double y) { return 0.5 * x + 0.25 * y; }, false, {0.3f, 1.0f, 2.2f, 3.9f}},
      {"cone", 13, 11, [](double x, double y) { return std::hypot(x - 6.2, y - 5.1); }, true, {1.3f, 2.5f, 4.0f}},
      {"saddle", 8, 8, [](double x, double y) { return (x - 3.5) * (y - 3.5); }, false, {-2.0f, 0.1f, 3.3f}},
  };
  return grids;
}

std::vector<float> sample(const AnalyticGrid& g) {
  std::vector<float> v(static_cast<size_t>(g.nx * g.ny));
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i) v[static_cast<size_t>(i + g.nx * j)] = static_cast<float>(g.f(i, j));
  return v;
}

// Bilinear interpolation of the sampled grid.
double bilinear(const std::vector<float>& v, int nx, int ny, double x, double y) {
  const int i = std::min(static_cast<int>(x), nx - 2), j = std::min(static_cast<int>(y), ny - 2);
  const double u = x - i, w = y - j;
  auto at = [&](int a, int b) { return static_cast<double>(v[static_cast<size_t>(a + nx * b)]); };
  return (1 - u) * (1 - w) * at(i, j) + u * (1 - w) * at(i + 1, j) + u * w * at(i + 1, j + 1) +
         (1 - u) * w * at(i, j + 1);
}

double polygon_area(const ContourPolygons& p, int k) {
  double a = 0;
  for (int m = p.begin(k); m < p.end(k); ++m) {
    const int n = m + 1 < p.end(k) ? m + 1 : p.begin(k);
    a += static_cast<double>(p.x[static_cast<size_t>(m)]) * p.y[static_cast<size_t>(n)] -
         static_cast<double>(p.x[static_cast<size_t>(n)]) * p.y[static_cast<size_t>(m)];
  }
  return a / 2;
}

TEST(GuiContour, SegmentEndsLieOnTheirLevelAndClosedLevelsClose) {
  for (const AnalyticGrid& g : analytic_grids()) {
    const std::vector<float> v = sample(g);
    for (float level : g.levels) {
      SCOPED_TRACE(g.name + " level " + std::to_string(level));
      std::vector<ContourSegment> s;
      contour_segments(v, g.nx, g.ny, level, s);
      ASSERT_FALSE(s.empty());
      std::map<std::pair<float, float>, int> ends;
      for (const ContourSegment& c : s) {
        for (auto [x, y] : {std::pair{c.x1, c.y1}, std::pair{c.x2, c.y2}}) {
          ASSERT_GE(x, 0.0f);
          ASSERT_LE(x, g.nx - 1.0f);
          ASSERT_GE(y, 0.0f);
          ASSERT_LE(y, g.ny - 1.0f);
          EXPECT_NEAR(bilinear(v, g.nx, g.ny, x, y), level, 1e-6 * (1 + std::abs(level)));
          ++ends[{x, y}];
        }
        EXPECT_FALSE(c.x1 == c.x2 && c.y1 == c.y2);
      }
      // Inside the grid every end is shared by two segments; open lines end
      // on the grid's border.
      int loose = 0;
      for (const auto& [p, n] : ends) {
        const bool border = p.first == 0 || p.second == 0 || p.first == g.nx - 1 || p.second == g.ny - 1;
        if (n == 1) {
          ++loose;
          EXPECT_TRUE(border) << p.first << " " << p.second;
        } else {
          EXPECT_EQ(n, 2) << p.first << " " << p.second;
        }
      }
      if (g.closed) {
        EXPECT_EQ(loose, 0);
      }
    }
  }
}

TEST(GuiContour, PlaneAndSaddleLinesByHand) {
  // z = x on 9 x 5 nodes: the level 2.5 is the line x = 2.5, one segment a row of cells.
  std::vector<float> v(45);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 9; ++i) v[static_cast<size_t>(i + 9 * j)] = static_cast<float>(i);
  std::vector<ContourSegment> s;
  contour_segments(v, 9, 5, 2.5f, s);
  ASSERT_EQ(s.size(), 4u);
  for (const ContourSegment& c : s) {
    EXPECT_FLOAT_EQ(c.x1, 2.5f);
    EXPECT_FLOAT_EQ(c.x2, 2.5f);
    EXPECT_FLOAT_EQ(std::abs(c.y2 - c.y1), 1.0f);
  }
  // The saddle (x - 3.5)(y - 3.5) has its saddle point in the middle of
  // cell (3, 3); the level 0.1 is two hyperbola branches in the quadrants
  // where both factors have one sign, so no segment crosses x = 3.5 or y = 3.5.
  const AnalyticGrid& saddle = analytic_grids()[2];
  const std::vector<float> w = sample(saddle);
  s.clear();
  contour_segments(w, saddle.nx, saddle.ny, 0.1f, s);
  ASSERT_FALSE(s.empty());
  for (const ContourSegment& c : s) {
    EXPECT_GT((c.x1 - 3.5f) * (c.x2 - 3.5f), 0.0f);
    EXPECT_GT((c.y1 - 3.5f) * (c.y2 - 3.5f), 0.0f);
  }
}

TEST(GuiContour, BandsCoverTheGridOnceWithTheAnalyticAreas) {
  for (const AnalyticGrid& g : analytic_grids()) {
    SCOPED_TRACE(g.name);
    const std::vector<float> v = sample(g);
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::vector<float> levels = {*lo - 1};
    for (float l : g.levels) levels.push_back(l);
    levels.push_back(*hi + 1);
    double total = 0;
    for (size_t b = 0; b + 1 < levels.size(); ++b) {
      ContourPolygons p;
      contour_bands(v, g.nx, g.ny, levels[b], levels[b + 1], p);
      double area = 0;
      for (int k = 0; k < p.size(); ++k) {
        const double a = polygon_area(p, k);
        EXPECT_GT(a, 0.0);  // counter-clockwise, not degenerate
        area += a;
        if (g.name == "plane")  // bilinear is exact there: every corner within the band
          for (int m = p.begin(k); m < p.end(k); ++m) {
            const double z = bilinear(v, g.nx, g.ny, p.x[static_cast<size_t>(m)], p.y[static_cast<size_t>(m)]);
            EXPECT_GE(z, levels[b] - 1e-5);
            EXPECT_LE(z, levels[b + 1] + 1e-5);
          }
      }
      // Analytic band areas: the plane z = x/2 + y/4 on [0, 8] x [0, 6] cut
      // by lines, the cone's annuli pi (r2^2 - r1^2) (all inside the grid).
      if (g.name == "plane" && b > 0 && b + 2 < levels.size()) {
        auto below = [](double l) {  // area of x/2 + y/4 < l, for 1.5 <= l <= 4
          double a = 0;
          const int n = 6000;
          for (int k = 0; k < n; ++k) {
            const double y = 6.0 * (k + 0.5) / n;
            a += std::clamp(2 * (l - y / 4), 0.0, 8.0) * 6.0 / n;
          }
          return a;
        };
        EXPECT_NEAR(area, below(levels[b + 1]) - below(levels[b]), 1e-3);
      }
      if (g.name == "cone" && b > 0 && b + 2 < levels.size()) {
        const double r1 = levels[b], r2 = levels[b + 1];
        EXPECT_NEAR(area, M_PI * (r2 * r2 - r1 * r1), 0.03 * M_PI * (r2 * r2 - r1 * r1));
      }
      total += area;
    }
    EXPECT_NEAR(total, (g.nx - 1) * (g.ny - 1), 1e-3);
  }
}

TEST(GuiContour, CellsTouchingAMissingNodeStayUncontoured) {
  const AnalyticGrid& g = analytic_grids()[0];
  std::vector<float> v = sample(g);
  const float missing = -100000.0f;
  v[static_cast<size_t>(4 + g.nx * 3)] = missing;  // node (4, 3): cells (3..4, 2..3)
  for (float level : g.levels) {
    std::vector<ContourSegment> s;
    contour_segments(v, g.nx, g.ny, level, s, missing);
    for (const ContourSegment& c : s) {
      const float mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;  // inside the segment's cell
      EXPECT_FALSE(mx > 3 && mx < 5 && my > 2 && my < 4) << level;
    }
  }
  ContourPolygons p;
  contour_bands(v, g.nx, g.ny, -1e6f, 1e6f, p, missing);
  double area = 0;
  for (int k = 0; k < p.size(); ++k) area += polygon_area(p, k);
  EXPECT_NEAR(area, (g.nx - 1) * (g.ny - 1) - 4, 1e-4);
  std::vector<float> nan_grid = sample(g);
  nan_grid[0] = std::nanf("");
  p.clear();
  contour_bands(nan_grid, g.nx, g.ny, -1e6f, 1e6f, p);
  area = 0;
  for (int k = 0; k < p.size(); ++k) area += polygon_area(p, k);
  EXPECT_NEAR(area, (g.nx - 1) * (g.ny - 1) - 1, 1e-4);
}

TEST(GuiGridding, ShepardWeightsByHand) {
  // Six samples, nodes at 0..4 each way, reach 1.5 each way; weights 1 / d^2.
  const std::vector<float> x = {0, 4, 0, 4, 2, 1.5f}, y = {0, 0, 4, 4, 2, 0}, z = {1, 2, 3, 4, 10, 6};
  std::vector<float> grid;
  ASSERT_TRUE(grid_scattered(x, y, z, 5, 5, 1.5f, 1.5f, -100000.0f, grid));
  ASSERT_EQ(grid.size(), 25u);
  struct Case {
    int i, j;
    float want;
  };
  const Case cases[] = {
      {0, 0, 1}, {4, 0, 2}, {0, 4, 3}, {4, 4, 4}, {2, 2, 10},  // on a sample (others in reach too)
      {1, 0, (1 / 1.0f + 6 / 0.25f) / (1 / 1.0f + 1 / 0.25f)},  // (0,0) at d^2 1, (1.5,0) at 0.25
      {1, 1, (1 / 2.0f + 10 / 2.0f + 6 / 1.25f) / (1 / 2.0f + 1 / 2.0f + 1 / 1.25f)},
      {2, 1, (10 / 1.0f + 6 / 1.25f) / (1 / 1.0f + 1 / 1.25f)},  // (0,0) is 2 away in x
      {2, 0, 6},                                                 // (2,2) is 2 away in y
      {3, 3, 7},                                                 // (4,4) and (2,2) at d^2 = 2
      {0, 2, -100000}, {4, 2, -100000}, {2, 4, -100000},         // no sample within reach
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(grid[static_cast<size_t>(c.i + 5 * c.j)], c.want) << c.i << " " << c.j;
  EXPECT_FALSE(grid_scattered(x, y, {z.data(), 4}, 5, 5, 1, 1, 0, grid));
  EXPECT_FALSE(grid_scattered(x, y, z, 1, 5, 1, 1, 0, grid));
  EXPECT_FALSE(grid_scattered({}, {}, {}, 5, 5, 1, 1, 0, grid));
}

TEST(GuiGridding, ValuesStayWithinTheSamplesRange) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3.0f, 5.0f), val(-2.0f, 9.0f);
  std::vector<float> x(200), y(200), z(200);
  for (size_t k = 0; k < x.size(); ++k) {
    x[k] = u(rng);
    y[k] = u(rng) * 0.5f;
    z[k] = val(rng);
  }
  const auto [lo, hi] = std::minmax_element(z.begin(), z.end());
  std::vector<float> grid;
  ASSERT_TRUE(grid_scattered(x, y, z, 31, 17, 0.6f, 0.3f, -100000.0f, grid));
  int filled = 0;
  for (float g : grid) {
    if (g == -100000.0f) continue;
    ++filled;
    EXPECT_GE(g, *lo - 1e-5f);
    EXPECT_LE(g, *hi + 1e-5f);
  }
  EXPECT_GT(filled, 400);  // 200 points in reach of most of the 527 nodes
}

}  // namespace korv_gui_contour_test

}  // namespace korv::gui
