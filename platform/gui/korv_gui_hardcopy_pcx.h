// PCX version 5: three 8-bit planes, run-length coded.
#pragma once

#include <string>

#include "korv_gui_records.h"

namespace korv::gui::detail {

std::string write_pcx(const Image& image);

}  // namespace korv::gui::detail
