/*
 * Keeps the one error flag and message pair shared by the module, and clears or sets both
 * together.
 */
#include "korv_string_utilities.h"

#include "korv_text.h"

namespace korv {

bool String_Error_Flag = false;
std::string String_Error_Message(150, ' ');

void init_err_string() { clear_error(String_Error_Flag, String_Error_Message); }

void set_string_error(std::string_view text) { set_error(String_Error_Flag, String_Error_Message, text); }

}  // namespace korv
