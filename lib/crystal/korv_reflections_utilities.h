// korv_reflections_utilities: Bragg reflections.
//
// Callers include this header.  The records and the module state (the error
// pair Refl_Error_Flag / Refl_Error_Message, cleared by init_err_refl) are in
// korv_reflections_utilities_records.h; the routines in the topic headers
// below.  The reflections of Shubnikov groups are in
// korv_reflections_utilities_magnetic.h (lib/magnetic).  Nothing here is
// reentrant.
#pragma once

#include "korv_reflections_utilities_records.h"
#include "korv_reflections_utilities_symmetry.h"
#include "korv_reflections_utilities_asu.h"
#include "korv_reflections_utilities_generation.h"
#include "korv_reflections_utilities_search.h"
