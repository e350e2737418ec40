// Contouring and gridding on a regular grid, pure functions of their
// arguments.  A grid is nx x ny values, x fastest: node (i, j) holds
// grid[i + nx j] and stands at grid coordinates (i, j).  A node whose value
// equals `missing` (or is NaN) is missing; the cells touching it are not
// contoured.
#pragma once

#include <limits>
#include <span>
#include <vector>

namespace korv::gui {

inline constexpr float no_missing_value = std::numeric_limits<float>::quiet_NaN();

struct ContourSegment {
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;  // grid coordinates
};

// Polygons one after another: polygon k has the points start[k] up to
// start[k + 1] (exclusive; the last up to x.size()), not closed explicitly.
struct ContourPolygons {
  std::vector<float> x, y;
  std::vector<int> start;
  void clear() {
    x.clear();
    y.clear();
    start.clear();
  }
  int size() const { return static_cast<int>(start.size()); }
  int begin(int k) const { return start[static_cast<size_t>(k)]; }
  int end(int k) const {
    return k + 1 < size() ? start[static_cast<size_t>(k) + 1] : static_cast<int>(x.size());
  }
};

// The line of `level` by marching squares, linear interpolation on the cell
// edges; a node at the level counts as above it.  A saddle cell (two
// opposite corners above) is resolved by the mean of its corners.  The
// crossing on an edge shared by two cells is computed once for both, so the
// segments of a closed line meet exactly.  Appends to out.
void contour_segments(std::span<const float> grid, int nx, int ny, float level, std::vector<ContourSegment>& out,
                      float missing = no_missing_value);

// The region lo <= v < hi as polygons (appended to out): each cell is split
// into four triangles at its centre (the mean of its corners), on which v is
// linear, and each triangle clipped to the band; whole cells next to one
// another in a row are one rectangle.  The bands of increasing levels thus
// cover the contoured cells once, without gaps or overlaps.
void contour_bands(std::span<const float> grid, int nx, int ny, float lo, float hi, ContourPolygons& out,
                   float missing = no_missing_value);

// Scattered points (x, y, z) onto an nx x ny grid spanning their bounding
// box (node (i, j) at xmin + i (xmax - xmin) / (nx - 1), ...): each node the
// inverse-distance weighted mean (weights 1 / d^2; D. Shepard, Proc. 23rd
// ACM National Conference (1968) 517-524) of the points within dx along x
// and dy along y of it; a point on the node gives its value; a node without
// points gets `missing`.  False for nx or ny below 2, no points, or x, y, z
// of different lengths.
bool grid_scattered(std::span<const float> x, std::span<const float> y, std::span<const float> z, int nx, int ny,
                    float dx, float dy, float missing, std::vector<float>& grid);

}  // namespace korv::gui
