// layerfault atom checks before a run: atoms of a layer that sit on top of
// each other, and layers whose atoms reach into the layer stacked on them.
#pragma once

#include "layerfault_engine_state.h"

namespace layerfault {

// Writes its findings to standard output and returns the number of overlap
// errors found (the run goes on).  Needs fractional coordinates: runs before
// SCALE_ATOM_COORDS.  Two entries are close within 0.1 Angstrom along each
// cell edge, in-plane differences taken to the nearest lattice image; the extent of a layer along c is that of its atoms (with their
// inverted images in a centrosymmetric layer).
int CHECK_ATOM_OVERLAPS();

}  // namespace layerfault
