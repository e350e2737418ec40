// The pattern grid of curvidex-2006 (patterns measured on the same x points
// as one intensity map over x and pattern number or temperature) and the
// 2-D contour plot drawn from it.
#pragma once

#include <string>
#include <vector>

namespace curvidex {

struct Pattern_Grid_Type {
  int nx = 0, ny = 0;
  std::vector<float> grid_x, grid_y;
  std::vector<float> grid_z;  // node (i, j) at i + nx j: pattern first + j at point i
  std::string grid_y_word;    // "Pattern" or "Temperature"
};
extern Pattern_Grid_Type Pattern_Grid;

// Patterns first..last over the points strictly inside xmin..xmax; log:
// ln(max(y, 1)).  On failure error is true, message says why and the grid
// is left as it was.
void Build_Pattern_Grid(float xmin, float xmax, int first, int last, bool& error, std::string& message,
                        bool log = false);

// The custom filled levels: levels and granularity clamped (3..50; 4..20 in
// steps of 4) and written back into the preferences; g levels
// zmin + k (zmax - zmin) / g and their key labels "1 Min", "2", ..., "g Max".
struct Contour_Levels_Type {
  std::vector<float> levels;
  std::vector<std::string> labels;
};
Contour_Levels_Type Custom_Contour_Levels(float zmin, float zmax);

// The contour map of the grid; the arguments set plot_xmin, plot_xmax,
// contour_first and contour_last.
void Plot_Graph2DContour(float xmin, float xmax, int first, int last);

}  // namespace curvidex
