// Text of a hardcopy's bitmap drawn with Qt's fonts (the faces the windows
// use), for the backend's raster_text.
#pragma once

#include <QFont>
#include <QString>

#include "korv_gui_records.h"

namespace korv::gui {

namespace qt_detail {
// Fonts 101-104: Liberation Mono, Sans, Serif; Symbol on DejaVu Sans with
// Latin letters given as Greek ones (text_string); any other: fallback.
// Sized, styled and stretched as the primitive asks.
QFont text_font(const DrawOp& op, const QFont& fallback);
QString text_string(const DrawOp& op);
}  // namespace qt_detail

// Draws the text primitive op into image, unsmoothed in op's colour (an
// opaque one on background); false when no Qt application is running.
bool qt_raster_text(Image& image, const DrawOp& op, int background);

}  // namespace korv::gui
