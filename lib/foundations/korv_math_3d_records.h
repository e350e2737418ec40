// korv_math_3d, module state: the comparison tolerance eps and the error
// pair, shared by every topic of the module.  The state is process-global and
// unguarded: call the module from one thread.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Comparison tolerance of the module, 1.0e-5 at program start.  Read by the
// small linear-system solvers (and the coordinate conversions and planes).
extern float eps;
void set_eps(float value);  // stored without any check
void set_eps_default();     // eps = 1.0e-5

// Error pair of the module (message of 150 characters, blank-padded).
extern bool Math3D_Error_Flag;
extern std::string Math3D_Error_Message;
void init_err_math3d();

// Sets the module's error pair.
void set_math3d_error(std::string_view text);

}  // namespace korv
