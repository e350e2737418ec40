// The electron-diffraction plane file: a few parameters of the measurement
// (max_unindexed, camera_constant, angular_tolerance,
// reciprocal_length_tolerance) and one block of reciprocal nets between
// reciprocal_bases and end_reciprocal_bases, one net a line:
//   u1  u2  angle  [reference-angle  [centring]]  [! comment]
// The lengths are scaled by the camera constant and the planes ordered by
// increasing u1, the leading run of equal u1 by u2.
#pragma once

#include <istream>

namespace recipscope {

// Reads the open file into Job's plane fields.  Every file starts from the
// parameters' start values and no planes; each comment moves with its
// plane through the ordering.  Errors (an unreadable value, a centring
// letter other than P, C, L) go to the console; the line is passed over.
void Read_ED_Plane_File(std::istream& in);

}  // namespace recipscope
