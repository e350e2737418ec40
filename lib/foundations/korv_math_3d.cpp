/*
 * Defines the shared comparison tolerance and error pair; routines such as polyhedron_volume clear
 * the pair on entry and set it on failure.
 */
#include "korv_math_3d.h"

#include "korv_text.h"

namespace korv {

float eps = 1.0e-5f;

// The value is stored unchecked and stays in force until the next set_eps or set_eps_default.
void set_eps(float value) { eps = value; }

void set_eps_default() { eps = 1.0e-5f; }

bool Math3D_Error_Flag = false;
std::string Math3D_Error_Message(150, ' ');

void init_err_math3d() { clear_error(Math3D_Error_Flag, Math3D_Error_Message); }

void set_math3d_error(std::string_view text) { set_error(Math3D_Error_Flag, Math3D_Error_Message, text); }

}  // namespace korv
