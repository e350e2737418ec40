// korv_math_general: general mathematics of the library.
//
// Callers include this header.  The module state (the error pair and the
// comparison tolerance epsg) is in korv_math_general_records.h; the routines
// in the topic headers below.
#pragma once

#include "korv_math_general_records.h"
#include "korv_math_general_predicates.h"
#include "korv_math_general_functions.h"
#include "korv_math_general_matrix.h"
#include "korv_math_general_linalg.h"
#include "korv_math_general_splines.h"
#include "korv_math_general_quadrature.h"
