// korv_atoms, helpers shared by the module's sources (not for callers).
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv::atoms_detail {

// x with every component reduced to [0, 1) (modulo_lat).
Vec3f reduced(const Vec3f& x);

// d = a - b moved to its nearest lattice image: d - nint(d), halves away
// from zero.
Vec3f wrapped_difference(const Vec3f& a, const Vec3f& b);

// Same site: every component of wrapped_difference within epsg.
bool same_site(const Vec3f& a, const Vec3f& b);

// label without trailing blanks, "_" and k (no leading blanks), in 20
// characters (cut on the right).
std::string numbered_label(std::string_view label, int k);

}  // namespace korv::atoms_detail
