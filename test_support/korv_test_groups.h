// Test support: space groups built from their symbols.
#pragma once

#include <string_view>

#include "korv_crystallographic_symmetry.h"

namespace korv::test {

// The group of a Hermann-Mauguin or Hall symbol; a failed build fails the
// calling test (error flag set or no operators).
Space_Group_Type space_group(std::string_view symbol);

}  // namespace korv::test
