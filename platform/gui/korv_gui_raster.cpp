#include <algorithm>

#include "korv_gui_raster_internal.h"

namespace korv::gui::detail {

void raster_reset(Image& image, int width, int height, int colour) {
  image.width = std::max(0, width);
  image.height = std::max(0, height);
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), colour);
}

void raster_draw(Image& im, const DrawOp& op) {
  const int colour = op.colour & 0xFFFFFF;
  if (op.kind == DrawKind::Clear) {
    std::fill(im.pixels.begin(), im.pixels.end(), colour);
    return;
  }
  const bool xor_mode = op.mode == DrawMode::Xor;
  const int w = im.width, h = im.height;
  int* pixels = im.pixels.data();
  if (op.kind == DrawKind::Rectangle && op.fill == FillMode::Solid && !xor_mode && op.count >= 2) {
    // A filled box (a background): its clipped rows filled at once, the
    // pixels raster_box gives.
    int x0 = device_pixel(op.x[0], w), y0 = device_pixel(op.y[0], h), x1 = device_pixel(op.x[1], w), y1 = device_pixel(op.y[1], h);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, 0), x1 = std::min(x1, w - 1);
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1) && x0 <= x1; ++y)
      std::fill(pixels + static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x0),
                pixels + static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x1) + 1, colour);
    return;
  }
  raster_shape(op, w, h, [=](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    int& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    p = xor_mode ? (p ^ colour) : colour;
  });
}

void raster_put(Image& dst, const Image& src, int x, int y) {
  for (int j = 0; j < src.height; ++j) {
    const int ty = y + j;
    if (ty < 0 || ty >= dst.height) continue;
    for (int i = 0; i < src.width; ++i) {
      const int tx = x + i;
      if (tx < 0 || tx >= dst.width) continue;
      dst.pixels[static_cast<size_t>(ty) * static_cast<size_t>(dst.width) + static_cast<size_t>(tx)] =
          src.pixels[static_cast<size_t>(j) * static_cast<size_t>(src.width) + static_cast<size_t>(i)];
    }
  }
}

}  // namespace korv::gui::detail
