/*
 * Holds the module's global error flag and 150-character message, and passes setting and clearing
 * to shared helpers.
 */
#include "korv_math_general.h"

#include "korv_text.h"

namespace korv {

bool MathGen_Error_Flag = false;
std::string MathGen_Error_Message(150, ' ');

void init_err_mathgen() { clear_error(MathGen_Error_Flag, MathGen_Error_Message); }

void set_mathgen_error(std::string_view text) { set_error(MathGen_Error_Flag, MathGen_Error_Message, text); }

}  // namespace korv
