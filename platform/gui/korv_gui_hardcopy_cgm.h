// Computer Graphics Metafile, binary encoding (ISO/IEC 8632-3), version 1:
// integer VDC in page pixels, y upwards, colours direct (8 bits each).
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_cgm(const HardcopyPage& page);

}  // namespace korv::gui::detail
