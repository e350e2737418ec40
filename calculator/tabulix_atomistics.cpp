#include "tabulix_atomistics.h"

namespace tabulix {

bool Structure_Loaded = false;
korv::Cell_Type Loaded_Cell{};

}  // namespace tabulix
