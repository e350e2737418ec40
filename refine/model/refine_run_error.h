// The run-error state of a refinement is the free-format reader's error
// pair, korv::FindFMT_Error_Code (0 no error; 100 an error in the control
// file's content) and korv::FindFMT_Messages (the lines that describe it),
// so that the control-file reader and the set-up report through one state.
// Whoever sets the code writes the lines; a later error replaces them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_string_utilities.h"

namespace refine {

// The run's warning line (120 characters) and its pending switch: loops over
// reflections write the line and set the switch; the caller shows it once
// after its loop.
extern std::string Run_Warning_Line;
extern bool Run_Warning_Pending;

// FindFMT_Error_Code := code and FindFMT_Messages := the given lines (cut or
// padded to 132; the first five kept).
void Set_Run_Error(int code, const std::vector<std::string>& lines);
// FindFMT_Error_Code := 0, no lines.
void Clear_Run_Error_Lines();

}  // namespace refine
