// Text of a hardcopy's bitmap drawn with Qt's fonts (the faces the windows
// use), for the backend's raster_text.
#pragma once

#include "korv_gui_records.h"

namespace korv::gui {

// Draws the text primitive op into image, unsmoothed in op's colour (an
// opaque one on background); false when no Qt application is running.
bool qt_raster_text(Image& image, const DrawOp& op, int background);

}  // namespace korv::gui
