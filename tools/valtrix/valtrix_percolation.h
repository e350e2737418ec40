// valtrix: percolation of the region a test ion reaches in its bond-valence
// energy landscape.  At a level E the region is bounded by the isosurface of
// the landscape at E; its triangles make a graph whose connected components
// are joined across the cell faces by the periodicity of the crystal.  A
// joined cluster that still meets its own periodic image along an axis
// percolates along that axis.
#pragma once

#include <optional>

#include "korv_arrays.h"

namespace valtrix {

// Energies (level - e0) at which the axes a, b, c first percolated in the
// call, and whether they did.
struct Percolation_Result {
  korv::Vec3f energy{};
  bool found[3] = {false, false, false};
};

// Scans the levels emin, emin + step, ... up to emax (down to it for a step
// of 0 or below) over the landscape grid(na, nb, nc).  energies receives,
// for each axis that percolates, the level minus e0 at which it first did;
// other entries stay.  With axis (1..3) the scan stops as soon as that axis
// percolates, otherwise when all three have.  Returns which axes percolated.
Percolation_Result Percol_Analysis(const korv::Array3<float>& grid, float e0, float emin, float emax, float step,
                                   korv::Vec3f& energies, std::optional<int> axis = std::nullopt);

// The energy search on a landscape whose minimum is emin (subtracted from the
// grid here): a rough scan from 0 to emax in steps of 0.5, then, for each axis
// that percolates, two finer scans (0.1, 0.01).  Writes its lines to the
// report unit and, where marked, the console unit.  energies: the refined
// percolation energies above emin (0 for an axis that does not percolate).
void Percolation_Energies(korv::Array3<float>& grid, float emin, float emax, int report, int console,
                          korv::Vec3f& energies);

}  // namespace valtrix
