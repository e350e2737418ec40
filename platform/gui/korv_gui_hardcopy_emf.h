// Enhanced metafile in the page's pixels, its frame in hundredths of a millimetre.
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_emf(const HardcopyPage& page);

}  // namespace korv::gui::detail
