// The run-error state of a refinement: the code (0 no error; 100 an error in
// the control file's content) and the lines that describe it.  Whoever sets
// Run_Error writes the lines; a later error replaces them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace refine {

extern int Run_Error;
extern std::vector<std::string> Error_Lines;  // 132 characters each

// The run's warning line (120 characters) and its pending switch: loops over
// reflections write the line and set the switch; the caller shows it once
// after its loop.
extern std::string Run_Warning_Line;
extern bool Run_Warning_Pending;

// Run_Error := code and Error_Lines := the given lines (cut or padded to 132).
void Set_Run_Error(int code, const std::vector<std::string>& lines);
// Run_Error := 0, no lines.
void Clear_Run_Error_Lines();

}  // namespace refine
