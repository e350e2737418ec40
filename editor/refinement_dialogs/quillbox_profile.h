// The profile parameters of a phase in a pattern (200): scale and overall
// displacement factor, the pattern's cell, the half-width and shape
// parameters, the half-width of the second wavelength, the asymmetry (time
// of flight: exponential decay) parameters and the preferred orientation.
// Which values a grid shows follows the pattern's scattering variable and
// the phase's profile function, as the control file holds them: time of
// flight has a layout of its own, 2theta and energy share one.  Each value
// has one cell.  OK reads every cell first and stores them together; a cell
// without a number stores nothing and the dialog stays open.
#pragma once

#include <vector>

namespace quillbox {

// A value cell of the half-width, shape and asymmetry grids: its grid, the
// value's column (the code's is the next) and the phase-in-pattern slot.
struct Profile_Cell {
  int grid = 0, column = 0, slot = 0;
};

// The cells of those grids for a pattern's Uni and a phase's Npr, grid by
// grid (1381 half-width, 1380 shape, 1382 asymmetry, 1384 decay of Npr 10,
// 1383 S_L and D_L).
std::vector<Profile_Cell> Profile_Layout(int uni, int npr);

void Profile_Params_Dialog(int phase, int pattern);

}  // namespace quillbox
