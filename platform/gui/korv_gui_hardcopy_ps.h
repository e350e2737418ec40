// PostScript Level 2 with the DSC comments and a bounding box in points: a
// page with its medium (a landscape one turned on a portrait medium), or an
// encapsulated file when the name ends in .eps.
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_postscript(const HardcopyPage& page);

}  // namespace korv::gui::detail
