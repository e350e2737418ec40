// Solution files of a global search: one file per kept configuration, best
// first, named code.so1 .. code.so9, each holding the block of every phase
// in control-file layout (heading lines, commands, symmetry, atom lines with
// their codewords) with that configuration's atom values, ready to be
// pasted into a control file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_simulated_annealing.h"

namespace refine {

inline constexpr int Solution_Unit = 44;
inline constexpr float Solution_Unfilled = 1.0e35f;

// Writes the filled rows (figure of merit below 1.0e35) of fom/rows, at most
// nine, from the last down to the first; rows[s][j] is the value of search
// parameter j.  Each file starts from the model as it was on entry and moves
// every place of each parameter (atom, profile and domain places of every
// phase) to its solution; the R_Bragg of every phase in the pattern reads
// the solution's figure of merit.  On return the model holds solution 1
// (its R_Bragg values as on entry).  False, with message, when a file cannot
// be written or would hold a command line the reader would cut
// (First_Cut_Command_Line) (that file and the ones after it are not written; the files before it
// stay).  No row: nothing written, true.
bool Write_Solution_Files(int pattern, std::string_view code, const std::vector<float>& fom,
                          const std::vector<std::vector<float>>& rows, const std::vector<Search_Parameter>& params,
                          std::string& message, Refined_Param_Type& par = Run_Arrays.Param);

}  // namespace refine
