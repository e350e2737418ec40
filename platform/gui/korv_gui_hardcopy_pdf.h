// PDF 1.4: one page, the content stream uncompressed, the base-14 fonts.
#pragma once

#include <string>

#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

std::string write_pdf(const HardcopyPage& page);

}  // namespace korv::gui::detail
