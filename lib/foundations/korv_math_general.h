// korv_math_general: general mathematics of the library.
//
// Module state: the error pair and the comparison tolerance epsg.  The
// routines are declared in the topic headers included at the end.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool MathGen_Error_Flag;
extern std::string MathGen_Error_Message;
void init_err_mathgen();

// Sets the module's error pair.
void set_mathgen_error(std::string_view text);

}  // namespace korv

// Topic headers of the module.
#include "korv_math_general_predicates.h"
#include "korv_math_general_functions.h"
#include "korv_math_general_matrix.h"
#include "korv_math_general_linalg.h"
#include "korv_math_general_splines.h"
#include "korv_math_general_quadrature.h"
