// The plot's routines as the program installs them: the redraw of the main
// window with the mouse routine of the current mode, the PostScript, HPGL
// and BMP exports, the Y scales, the point and peak modes, the reflection
// lists and browsing, the information and help windows.
#pragma once

#include "curvidex_classic_program.h"

namespace curvidex_classic {

// Puts the plot's routines in their slots.  The menu routines already in
// the slots stay behind them: a code the plot has no action for goes on to
// them.
void install_plot_routines(Command_Slots& sl);

}  // namespace curvidex_classic
