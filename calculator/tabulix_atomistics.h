// tabulix: the structure loaded by the atomistics menu, shared with the
// geometry menu.
#pragma once

#include "korv_crystal_metrics.h"

namespace tabulix {

// Set by a successful structure load; read by the geometry menu, whose
// current cell starts from Loaded_Cell when no cell was given.
extern bool Structure_Loaded;
extern korv::Cell_Type Loaded_Cell;

}  // namespace tabulix
