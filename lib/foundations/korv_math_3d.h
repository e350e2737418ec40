// korv_math_3d: three-dimensional vector and matrix arithmetic of the library.
//
// Callers include this header.  The module state (the comparison tolerance
// eps and the error pair) is in korv_math_3d_records.h; the routines in the
// topic headers below.
#pragma once

#include "korv_math_3d_records.h"
#include "korv_math_3d_vectors.h"
#include "korv_math_3d_eigen.h"
#include "korv_math_3d_systems.h"
#include "korv_math_3d_plane.h"
#include "korv_math_3d_coords.h"
