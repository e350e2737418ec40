// Local Cartesian axes of an atom from the positions of other atoms.
#pragma once

#include <string_view>

#include "korv_arrays.h"

namespace refine {

// a, b in place, n filled: a/|a|, n = a x b normalised, b = n x a, a
// right-handed orthonormal frame.  flag 1 when |a| < 1.0e-7 (nothing
// changed) or |a x b| < 1.0e-7 (n holds the unnormalised product, b
// unchanged); else 0.
void Orthonormal_Frame(korv::Vec3f& a, korv::Vec3f& b, korv::Vec3f& n, int& flag);

// Rotation matrix (columns: the local axes in the Cartesian frame of the
// phase's cell) from a line "i1 i2 A1 A2 A3 A4": local axis i1 along A1->A2,
// axis i2 in the plane of A1->A2 and A3->A4, the third normal to it.  The
// atoms of the phase are Job.Atoms(n_before + 1 .. n_before + Nat).  A line
// that cannot be used leaves the unit matrix, with a warning in the listing.
void Local_Axes_From_Atoms(int n_before, int phase, std::string_view line, korv::Mat3f& m);

}  // namespace refine
