// korv_math_general, module state: the error pair and the comparison
// tolerance epsg, shared by every topic of the module.  The state is
// process-global and unguarded: call the module from one thread.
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

// Comparison tolerance, 1.0e-5 at start (set_epsg, set_epsg_default).
extern float epsg;

}  // namespace korv
