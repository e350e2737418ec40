#pragma once

// Single-crystal diffractometer geometry: frames and rotation matrices,
// scattering vectors, UB matrices.  Callers include this header.  The module
// keeps no error state: routines that can fail return a code (0 = success)
// or, for the UB construction, a logical and a message.

#include "korv_sxtal_geometry_records.h"
#include "korv_sxtal_geometry_frames.h"
#include "korv_sxtal_geometry_detectors.h"
#include "korv_sxtal_geometry_ub.h"
#include "korv_sxtal_geometry_settings.h"
#include "korv_sxtal_geometry_psi.h"
