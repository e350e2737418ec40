// PNG: RGB, 8 bits a sample, deflate blocks stored uncompressed.
#pragma once

#include <string>

#include "korv_gui_records.h"

namespace korv::gui::detail {

std::string write_png(const Image& image);

}  // namespace korv::gui::detail
