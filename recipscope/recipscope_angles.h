// Reciprocal points from diffractometer angles: each angle set of the job
// becomes its scattering vector z (1/angstrom) in the frame of the
// crystal's innermost rotation axis, and the points of the 3-D view.
// Laboratory: beam along +y, z vertical.
#pragma once

#include <optional>

#include "korv_arrays.h"

namespace recipscope {

// By Job.Diff_Geometry:
//  0 bisecting:  z = R^T (Rz(2 omega) e - e) / lambda, R = Rz(omega) Ry(chi) Rz(phi);
//  1 4C+0D:      Z1_From_Angles;
//  2 4C+2D:      z = R^T (Rz(gamma) u - e) / lambda, u the unit vector (x, D, y) to the spot;
//  3 NB+0D:      Z_From_Normal_Beam_Angles;
//  4 NB+2D:      the area detector turned like the normal-beam detector
//                (gamma, then lifted by nu), crystal turned by omega; its
//                centre spot gives the NB+0D vector.
// A zero vector is left out of the points and counted on the console.  An
// area detector needs a positive Det_Distance.  Columns 1-3 of the points
// are T z when T is given; selection and d come from the unturned z.
void Reciprocal_Points_From_Angles(const std::optional<korv::Mat3f>& T = std::nullopt);

}  // namespace recipscope
