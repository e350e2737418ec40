// korv_string_utilities: texts, file names, units, number and word readers,
// the free-format line reader, keyword readers, fractions and symbols.
//
// Module state: the error pair (and the free-format reader's state, in its
// topic header).  The routines are declared in the topic headers included at
// the end.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool String_Error_Flag;
extern std::string String_Error_Message;
void init_err_string();

// Sets the module's error pair.
void set_string_error(std::string_view text);

}  // namespace korv

// Topic headers of the module.
#include "korv_string_utilities_numbers.h"
#include "korv_string_utilities_keywords.h"
#include "korv_string_utilities_basics.h"
#include "korv_string_utilities_fractions.h"
#include "korv_string_utilities_findfmt.h"
