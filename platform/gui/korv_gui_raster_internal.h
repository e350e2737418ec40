// Software raster of the drawing primitives, for backends that keep pixels
// without a screen (the recording backend), and the rounding every backend
// shares: device coordinate v falls in pixel floor(v), a point on the far
// edge of the target in the last pixel.  A coordinate within 1/1000 pixel
// below a pixel edge counts as on it, so that fractions such as 0.85 that
// single precision holds a little low still meet the edge they name.
#pragma once

#include <cmath>

#include "korv_gui_records.h"

namespace korv::gui::detail {

inline int device_pixel(float v, int size) {
  if (!(std::abs(v) < 1e9f)) return v > 0 ? 1000000000 : -1000000000;
  const int p = static_cast<int>(std::floor(v + 1e-3f));
  return p == size && v < static_cast<float>(size) + 1e-3f ? size - 1 : p;
}

// An image of the given size, all of one colour.
void raster_reset(Image& image, int width, int height, int colour);
// Draws op into image.  Every primitive touches each of its pixels once, so
// that in XOR mode drawing it twice restores the image.  Text is not rastered.
void raster_draw(Image& image, const DrawOp& op);
// Copies src into dst with its top-left corner at x, y (clipped).
void raster_put(Image& dst, const Image& src, int x, int y);

}  // namespace korv::gui::detail
