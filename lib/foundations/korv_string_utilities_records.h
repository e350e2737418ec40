// korv_string_utilities, module state: the error pair and the state of the
// free-format line reader (FindFMT and its steps).  The state is
// process-global and unguarded: call the module from one thread.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool String_Error_Flag;
extern std::string String_Error_Message;
void init_err_string();

// Sets the module's error pair.
void set_string_error(std::string_view text);

// State of the free-format line reader (result codes in
// korv_string_utilities_findfmt.h).
//
// Message lines of the last failure: txt(1..nlines), 5 texts of 132 characters.
struct FindFMT_Message_Type {
  int nlines = 0;
  Array1<std::string> txt = Array1<std::string>(5, std::string(132, ' '));
};

extern int FindFMT_Line_Number;             // current line of the file being read
extern int FindFMT_Error_Code;              // result of the last FindFMT
extern FindFMT_Message_Type FindFMT_Messages;

}  // namespace korv
