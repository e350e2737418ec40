// korv_magnetic_symmetry, magnetic symmetry model: the propagation-vector
// description of a magnetic structure (crystallographic operators with one or
// more magnetic operators each, or irreducible representations with their
// basis functions) and the Shubnikov group of a symbol.
//
// In a model, mag_ops(i, m).phase is the phase of the magnetic operator in
// units of 2 pi (the number after the last comma of its text).
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry_records.h"
#include "korv_text.h"

namespace korv {

// Every field except the four operator arrays to its initial value.
void Init_Magnetic_Symmetry(Magnetic_Symmetry_Type& model);

// The model of a magnetic space group.  Mode (first two characters, any
// case): "mc" operators as they stand in the magnetic cell (needs cell_read),
// "cc" the same for the crystal cell (needs the parent group and a readable
// from_parent).  Sets MagSymmetry_Error_Flag on failure; does not clear it.
void Set_Magnetic_Symmetry_From_Group(const Magnetic_Space_Group_Type& group, std::string_view mode,
                                      Magnetic_Symmetry_Type& model);

// Resets group to a newly declared record with the header values of
// Init_Magnetic_Space_Group; nothing is taken from the model.
void Set_Magnetic_Group_From_Symmetry(const Magnetic_Symmetry_Type& model, Magnetic_Space_Group_Type& group);

}  // namespace korv
