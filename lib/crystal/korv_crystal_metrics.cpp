/*
 * Holds the one error flag and message pair that set_crystal_cell clears on entry and sets on
 * failure.
 */
#include "korv_crystal_metrics.h"

#include "korv_text.h"

namespace korv {

bool Crys_Error_Flag = false;
std::string Crys_Error_Message(150, ' ');

void init_err_crys() { clear_error(Crys_Error_Flag, Crys_Error_Message); }

void set_crys_error(std::string_view text) { set_error(Crys_Error_Flag, Crys_Error_Message, text); }

}  // namespace korv
