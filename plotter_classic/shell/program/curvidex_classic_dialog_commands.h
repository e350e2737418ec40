// The commands that open the dialogs of plotter_classic/dialogs: the
// patterns drawn, the plot extrema, the excluded regions, the 3-D and
// reference lines, the frame, the graduations, grid and graduation writing,
// and the X-space commands.
#pragma once

#include "curvidex_classic_program.h"

namespace curvidex_classic {

// Runs the command when it is one of these; false otherwise.
bool dialog_command(Curvidex_Session& s, int code);

}  // namespace curvidex_classic
