// JPEG: baseline sequential DCT in a JFIF file, the three components at full
// resolution (no subsampling, so thin coloured lines keep their colour), the
// example quantisation tables scaled to quality, the example Huffman tables.
#pragma once

#include <string>

#include "korv_gui_records.h"

namespace korv::gui::detail {

inline constexpr int jpg_quality = 92;

// quality 1..100 (100: every quantiser 1).
std::string write_jpg(const Image& image, int quality = jpg_quality);

}  // namespace korv::gui::detail
