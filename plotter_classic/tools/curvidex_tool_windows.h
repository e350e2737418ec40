// The calculator's line window on the GUI kit: one window at a time, opened
// at 25 % and 1 % of the screen, half its width and 40 % of its height.
#pragma once

#include "curvidex_molecular_weight.h"

namespace curvidex_classic {

// handle: the calculator window of the last calculation (-1 at start); a
// new calculation closes it first when it is still open.
Line_Window molecular_weight_line_window(int& handle);

}  // namespace curvidex_classic
