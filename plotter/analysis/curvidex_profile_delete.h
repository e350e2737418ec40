// Deletion of marked profiles from the store: the others close up in their
// old order and the freed places are cleared; the dialogs of deletion and of
// sorting by temperature or custom numbers.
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

// Dialog 138: the profiles ticked in its grid deleted after a Yes to the
// confirmation.  All of them empties the store and calls all_gone (the
// calculation mode); expose answers the plot's repaints.  Nothing without a
// loaded profile.
void Delete_Profiles_Dialog(void (*all_gone)(), void (*expose)());

// Grid 1290 of dialog 142 from the store: file name, title, temperature,
// custom(k) in column 4.
void Fill_Sort_Profiles_Grid(const korv::Array1<float>& custom);

// Dialog 142: Apply orders the store by the temperatures or custom numbers
// of the grid, ascending or descending, and calls redraw; Return leaves.
void Sort_Profiles_Dialog(void (*redraw)(), void (*expose)());

}  // namespace curvidex
