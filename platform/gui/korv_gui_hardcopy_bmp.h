// BMP: 24 bits a pixel, rows from the bottom each padded to 4 bytes, 100
// dots an inch.
#pragma once

#include <string>

#include "korv_gui_records.h"

namespace korv::gui::detail {

std::string write_bmp(const Image& image);

}  // namespace korv::gui::detail
