// DXF R12 ASCII: entities in millimetres, y upwards.
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_dxf(const HardcopyPage& page);

}  // namespace korv::gui::detail
