#include <algorithm>
#include <cstdlib>

#include "korv_gui_raster_internal.h"

namespace korv::gui::detail {

namespace {

struct Pen {
  Image& im;
  int colour;
  bool xor_mode;
  void plot(int x, int y) const {
    if (x < 0 || y < 0 || x >= im.width || y >= im.height) return;
    int& p = im.pixels[static_cast<size_t>(y) * static_cast<size_t>(im.width) + static_cast<size_t>(x)];
    p = xor_mode ? (p ^ colour) : colour;
  }
};

// Whether step k of a line is drawn in the style.
bool on(LineStyle s, int k) {
  switch (s) {
    case LineStyle::Solid: return true;
    case LineStyle::Dotted: return k % 3 == 0;
    case LineStyle::Dashed: return k % 8 < 5;
    case LineStyle::DashDot: return k % 12 < 6 || k % 12 == 8;
  }
  return true;
}

// Bresenham's line from (x0, y0) to (x1, y1) (J. E. Bresenham, IBM Systems
// Journal 4 (1965) 25-30), all octants; skip_first leaves out the start pixel
// (the joint of a polyline, drawn by the segment before).  k counts steps for
// the line style across segments.
void segment(const Pen& pen, int x0, int y0, int x1, int y1, LineStyle style, int width, bool skip_first, int& k) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  bool first = true;
  for (;;) {
    if (!(first && skip_first)) {
      if (on(style, k)) {
        if (width <= 1) {
          pen.plot(x0, y0);
        } else {
          const int a = -(width - 1) / 2, b = width / 2;
          for (int i = a; i <= b; ++i)
            for (int j = a; j <= b; ++j) pen.plot(x0 + i, y0 + j);
        }
      }
      ++k;
    }
    first = false;
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void box(const Pen& pen, int x0, int y0, int x1, int y1, bool solid) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (solid) {
    for (int y = std::max(y0, 0); y <= std::min(y1, pen.im.height - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, pen.im.width - 1); ++x) pen.plot(x, y);
    return;
  }
  // The outline, each pixel once.
  for (int x = x0; x <= x1; ++x) pen.plot(x, y0);
  if (y1 > y0)
    for (int x = x0; x <= x1; ++x) pen.plot(x, y1);
  for (int y = y0 + 1; y < y1; ++y) {
    pen.plot(x0, y);
    if (x1 > x0) pen.plot(x1, y);
  }
}

void marker(const Pen& pen, MarkerShape shape, int x, int y, int h) {
  switch (shape) {
    case MarkerShape::Dot: pen.plot(x, y); break;
    case MarkerShape::Plus:
      for (int i = -h; i <= h; ++i) pen.plot(x + i, y);
      for (int i = -h; i <= h; ++i)
        if (i != 0) pen.plot(x, y + i);
      break;
    case MarkerShape::Cross:
      for (int i = -h; i <= h; ++i) pen.plot(x + i, y + i);
      for (int i = -h; i <= h; ++i)
        if (i != 0) pen.plot(x + i, y - i);
      break;
    case MarkerShape::Square: box(pen, x - h, y - h, x + h, y + h, false); break;
    case MarkerShape::FilledSquare: box(pen, x - h, y - h, x + h, y + h, true); break;
  }
}

}  // namespace

void raster_reset(Image& image, int width, int height, int colour) {
  image.width = std::max(0, width);
  image.height = std::max(0, height);
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), colour);
}

void raster_draw(Image& im, const DrawOp& op) {
  const Pen pen{im, op.colour & 0xFFFFFF, op.mode == DrawMode::Xor};
  auto px = [&](int i) { return device_pixel(op.x[i], im.width); };
  auto py = [&](int i) { return device_pixel(op.y[i], im.height); };
  switch (op.kind) {
    case DrawKind::Clear: std::fill(im.pixels.begin(), im.pixels.end(), op.colour & 0xFFFFFF); break;
    case DrawKind::Polyline: {
      int k = 0;
      for (int i = 1; i < op.count; ++i) segment(pen, px(i - 1), py(i - 1), px(i), py(i), op.line, op.line_width, i > 1, k);
      break;
    }
    case DrawKind::Markers:
      for (int i = 0; i < op.count; ++i) marker(pen, op.marker, px(i), py(i), op.marker_half);
      break;
    case DrawKind::Rectangle:
      if (op.count >= 2) box(pen, px(0), py(0), px(1), py(1), op.fill == FillMode::Solid);
      break;
    case DrawKind::Text: break;
  }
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
