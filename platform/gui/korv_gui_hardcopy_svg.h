// SVG 1.1 in the page's pixels, its size in millimetres.
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_svg(const HardcopyPage& page);

}  // namespace korv::gui::detail
