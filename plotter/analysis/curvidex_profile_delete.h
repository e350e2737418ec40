// Deletion of marked profiles from the store: the others close up in their
// old order and the freed places are cleared.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"

namespace curvidex {

// marks(k) true for the profiles 1..nperfiles to delete.  Returns the
// number deleted; every profile marked empties the store (Clear_All_Profiles).
int Delete_Marked_Profiles(const korv::Array1<bool>& marks);

// The text of the confirmation: "The following profiles will be delete:",
// two line breaks, the marked names each with a line break (the list cut at
// 500 characters), a line break and "Are you sure?".
std::string Delete_Confirmation_Text(const korv::Array1<bool>& marks);

}  // namespace curvidex
