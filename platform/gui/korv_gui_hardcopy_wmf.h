// Windows metafile, placeable, in the page's pixels.
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_wmf(const HardcopyPage& page);

}  // namespace korv::gui::detail
