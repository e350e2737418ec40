// Stop file of the windowed refinement: another program, or the user, asks
// a running refinement to stop or to finish early by writing one line into
// pravelin.tmp.
//
// Place: $PRAVELIN + Dir_Separator + "pravelin.tmp" when PRAVELIN is set and
// not blank, else "pravelin.tmp" in the current directory.  Requests (the
// first line, left-adjusted and trimmed, compared case-sensitively):
//   "PRAVELIN STOP REQUIRED"    box "PRAVELIN INTERRUPTED", the run ends
//   "PRAVELIN FINISH REQUIRED"  the next cycle is the last
// The file is only read, never changed or deleted: a request stays in force
// for every later cycle and run until its writer changes it.
#pragma once

#include <string>
#include <string_view>

namespace refine {

inline constexpr std::string_view Stop_Request_Text = "PRAVELIN STOP REQUIRED";
inline constexpr std::string_view Finish_Request_Text = "PRAVELIN FINISH REQUIRED";

enum class Stop_Request { None, Stop, Finish };

// The path of the stop file: pravelin.tmp in $PRAVELIN, else in the
// working folder (a long folder kept whole).
std::string Stop_File_Path();

// The request a first line holds (left-adjusted, trailing blanks ignored).
Stop_Request Parse_Stop_Request(std::string_view first_line);

// Reads the stop file once per cycle.  A finish request sets cycle to
// last_cycle + 1 (the cycles end after the current one); a stop request shows the stop box "PRAVELIN
// INTERRUPTED" and ends the run (Run_Abort).  A missing or unreadable file,
// or another line leave everything unchanged.  Returns the
// request acted on.
Stop_Request Check_Stop_File(int& cycle, int last_cycle);

}  // namespace refine
