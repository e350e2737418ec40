// The mouse of the profile fit's entry on the plot window: the left
// button enters the background line and the peaks, the right one hands
// them to the parameters dialog and the fit.
#pragma once

#include "curvidex_dessin.h"
#include "curvidex_params.h"
#include "curvidex_zoom_mode.h"

namespace curvidex_classic {

// Registers the callback on the canvas's window; p and hooks must outlive
// the registration.
void install_mouse_fit(curvidex_params& p, const Plot_Canvas& canvas, const Mouse_Hooks& hooks);

}  // namespace curvidex_classic
