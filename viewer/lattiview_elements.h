// lattiview_elements: default colour and sphere radius of an element, from
// the table generated out of data/elements.dat.
#pragma once

#include <string_view>

#include "lattiview_scene.h"

namespace lattiview {

inline const Colour fallback_atom_colour{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr float fallback_atom_radius = 1.0f;

// symbol: the 2-character field.  A one-letter element matches only its
// capital and a blank ("H "), a two-letter one "Fe" or "FE"; anything else
// gets the fallback.
Colour Default_Atom_Colour(std::string_view symbol);
float Default_Atom_Radius(std::string_view symbol);
int Element_Count();

}  // namespace lattiview
