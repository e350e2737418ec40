// The pixels of the drawing primitives, shared by the backends so that both
// light the same pixels: device coordinate v falls in pixel floor(v), a
// point on the far edge of the target in the last pixel.  A coordinate
// within 1/1000 pixel below a pixel edge counts as on it, so that fractions
// such as 0.85 that single precision holds a little low still meet the edge
// they name.  Every primitive visits each of its pixels once, so that in XOR
// mode drawing it twice restores the target.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_gui_records.h"

namespace korv::gui::detail {

inline int device_pixel(float v, int size) {
  if (!(std::abs(v) < 1e9f)) return v > 0 ? 1000000000 : -1000000000;
  const int p = static_cast<int>(std::floor(v + 1e-3f));
  return p == size && v < static_cast<float>(size) + 1e-3f ? size - 1 : p;
}

// Whether step k of a line is drawn in the style.
inline bool style_on(LineStyle s, int k) {
  switch (s) {
    case LineStyle::Solid: return true;
    case LineStyle::Dotted: return k % 3 == 0;
    case LineStyle::Dashed: return k % 8 < 5;
    case LineStyle::DashDot: return k % 12 < 6 || k % 12 == 8;
    case LineStyle::DashDotDot: return k % 15 < 6 || k % 15 == 8 || k % 15 == 11;
  }
  return true;
}

// Bresenham's line from (x0, y0) to (x1, y1) (J. E. Bresenham, IBM Systems
// Journal 4 (1965) 25-30), all octants; skip_first leaves out the start
// pixel (a polyline's joint, drawn by the segment before); k counts the
// steps for the line style across segments.
template <class Plot>
void raster_segment(Plot& plot, int x0, int y0, int x1, int y1, LineStyle style, int width, bool skip_first,
                    int& k, bool skip_last = false) {
  if (x0 == x1 && width <= 1 && style == LineStyle::Solid) {
    // A thin solid vertical run (most of a dense curve): the same pixels, row by row.
    const int sy = y0 < y1 ? 1 : -1;
    for (int y = y0;; y += sy) {
      const bool last = y == y1;
      if (!(y == y0 && skip_first) && !(skip_last && last)) {
        plot(x0, y);
        ++k;
      }
      if (last) break;
    }
    return;
  }
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  bool first = true;
  for (;;) {
    if (!(first && skip_first) && !(skip_last && x0 == x1 && y0 == y1)) {
      if (style_on(style, k)) {
        if (width <= 1) {
          plot(x0, y0);
        } else {
          const int a = -(width - 1) / 2, b = width / 2;
          for (int i = a; i <= b; ++i)
            for (int j = a; j <= b; ++j) plot(x0 + i, y0 + j);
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

// A box with both corners inclusive, clipped to width x height when solid.
template <class Plot>
void raster_box(Plot& plot, int x0, int y0, int x1, int y1, bool solid, int width, int height) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (solid) {
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) plot(x, y);
    return;
  }
  for (int x = x0; x <= x1; ++x) plot(x, y0);
  if (y1 > y0)
    for (int x = x0; x <= x1; ++x) plot(x, y1);
  for (int y = y0 + 1; y < y1; ++y) {
    plot(x0, y);
    if (x1 > x0) plot(x1, y);
  }
}

// A marker shape given by inside(i, j) over the box of half-size h: all its
// pixels, or (outline) those with a 4-neighbour outside.
template <class Plot, class Inside>
void raster_shape_box(Plot& plot, int x, int y, int h, bool solid, Inside inside) {
  for (int j = -h; j <= h; ++j)
    for (int i = -h; i <= h; ++i) {
      if (!inside(i, j)) continue;
      if (solid || !inside(i - 1, j) || !inside(i + 1, j) || !inside(i, j - 1) || !inside(i, j + 1)) plot(x + i, y + j);
    }
}

template <class Plot>
void raster_marker(Plot& plot, MarkerShape shape, int x, int y, int h, int width, int height) {
  const auto disc = [h](int i, int j) { return 4 * (i * i + j * j) <= (2 * h + 1) * (2 * h + 1); };
  const auto triangle = [h](int i, int j) {  // apex up (y down): |i| <= (j + h) / 2
    return j >= -h && j <= h && 2 * std::abs(i) <= j + h;
  };
  const auto diamond = [h](int i, int j) { return std::abs(i) + std::abs(j) <= h; };
  switch (shape) {
    case MarkerShape::Circle: raster_shape_box(plot, x, y, h, false, disc); break;
    case MarkerShape::FilledCircle: raster_shape_box(plot, x, y, h, true, disc); break;
    case MarkerShape::Triangle: raster_shape_box(plot, x, y, h, false, triangle); break;
    case MarkerShape::FilledTriangle: raster_shape_box(plot, x, y, h, true, triangle); break;
    case MarkerShape::Diamond: raster_shape_box(plot, x, y, h, false, diamond); break;
    case MarkerShape::FilledDiamond: raster_shape_box(plot, x, y, h, true, diamond); break;
    case MarkerShape::Star:
      raster_shape_box(plot, x, y, h, true, [](int i, int j) { return i == 0 || j == 0 || i == j || i == -j; });
      break;
    case MarkerShape::Dot: plot(x, y); break;
    case MarkerShape::Plus:
      for (int i = -h; i <= h; ++i) plot(x + i, y);
      for (int i = -h; i <= h; ++i)
        if (i != 0) plot(x, y + i);
      break;
    case MarkerShape::Cross:
      for (int i = -h; i <= h; ++i) plot(x + i, y + i);
      for (int i = -h; i <= h; ++i)
        if (i != 0) plot(x + i, y - i);
      break;
    case MarkerShape::Square: raster_box(plot, x - h, y - h, x + h, y + h, false, width, height); break;
    case MarkerShape::FilledSquare: raster_box(plot, x - h, y - h, x + h, y + h, true, width, height); break;
  }
}

// A polygon filled by the pixels whose centres lie inside it (even-odd
// rule; a centre on a left or lower edge is inside, on a right or upper one
// outside), so that polygons sharing an edge light each pixel once.  The
// crossings of a scan line go to a buffer that only grows.
template <class Plot>
void raster_fill_polygon(Plot& plot, const float* x, const float* y, int n, int width, int height) {
  if (n < 3) return;
  static thread_local std::vector<float> cross;
  float ylo = y[0], yhi = y[0];
  for (int i = 1; i < n; ++i) {
    ylo = std::min(ylo, y[i]);
    yhi = std::max(yhi, y[i]);
  }
  if (!(ylo < 1e9f && yhi > -1e9f)) return;
  const int j0 = std::max(0, static_cast<int>(std::ceil(ylo - 0.5f))), j1 = std::min(height - 1, static_cast<int>(std::ceil(yhi - 0.5f)) - 1);
  for (int j = j0; j <= j1; ++j) {
    const float yc = static_cast<float>(j) + 0.5f;
    cross.clear();
    for (int i = 0; i < n; ++i) {
      float xa = x[i], ya = y[i], xb = x[(i + 1) % n], yb = y[(i + 1) % n];
      if (ya == yb) continue;
      if (yb < ya || (yb == ya && xb < xa)) {
        std::swap(xa, xb);
        std::swap(ya, yb);
      }
      if (yc < ya || yc >= yb) continue;
      cross.push_back(xa + (yc - ya) * (xb - xa) / (yb - ya));
    }
    std::sort(cross.begin(), cross.end());
    for (size_t c = 0; c + 1 < cross.size(); c += 2) {
      const int a = std::max(0, static_cast<int>(std::ceil(cross[c] - 0.5f)));
      const int b = std::min(width - 1, static_cast<int>(std::ceil(cross[c + 1] - 0.5f)) - 1);
      for (int i = a; i <= b; ++i) plot(i, j);
    }
  }
}

template <class Plot>
void raster_shape_whole(const DrawOp& op, int width, int height, Plot&& plot) {
  auto px = [&](int i) { return device_pixel(op.x[i], width); };
  auto py = [&](int i) { return device_pixel(op.y[i], height); };
  switch (op.kind) {
    case DrawKind::Polyline: {
      int k = 0;
      for (int i = 1; i < op.count; ++i)
        raster_segment(plot, px(i - 1), py(i - 1), px(i), py(i), op.line, op.line_width, i > 1, k);
      break;
    }
    case DrawKind::Markers:
      for (int i = 0; i < op.count; ++i) raster_marker(plot, op.marker, px(i), py(i), op.marker_half, width, height);
      break;
    case DrawKind::Rectangle:
      if (op.count >= 2) raster_box(plot, px(0), py(0), px(1), py(1), op.fill == FillMode::Solid, width, height);
      break;
    case DrawKind::Polygon:
      if (op.fill == FillMode::Solid) {
        raster_fill_polygon(plot, op.x, op.y, op.count, width, height);
      } else if (op.count >= 2) {  // closed outline: the first pixel drawn once
        int k = 0;
        for (int i = 1; i <= op.count; ++i) {
          const int a = i - 1, b = i % op.count;
          raster_segment(plot, px(a), py(a), px(b), py(b), op.line, op.line_width, i > 1, k, i == op.count);
        }
      }
      break;
    case DrawKind::Clear:
    case DrawKind::Text: break;
  }
}

// The pixels of a polyline, markers, rectangle or polygon on a width x height target:
// plot(x, y) once for each (it clips), those of a primitive drawn under
// plot_clip only within its clip rectangle.  Clear and text are the backend's.
template <class Plot>
void raster_shape(const DrawOp& op, int width, int height, Plot&& plot) {
  if (!op.clipped) {
    raster_shape_whole(op, width, height, plot);
    return;
  }
  const int x1 = device_pixel(op.clip_x1, width), x2 = device_pixel(op.clip_x2, width);
  const int y1 = device_pixel(op.clip_y1, height), y2 = device_pixel(op.clip_y2, height);
  raster_shape_whole(op, width, height, [&](int x, int y) {
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) plot(x, y);
  });
}

// An image of the given size, all of one colour.
void raster_reset(Image& image, int width, int height, int colour);
// Draws op into image (text is not rastered).
void raster_draw(Image& image, const DrawOp& op);
// The layer's bitmap font (korv_gui_raster_font.cpp): the glyph of a
// character, 9 rows of 5 columns (bit 4 the left one), rows 0-6 above the
// baseline and 7-8 below it; nullptr when the font has none.
const unsigned char* raster_glyph(char32_t c);
// The characters of a text primitive (UTF-8, a byte that starts no UTF-8
// sequence as Latin-1; the symbol font's Latin letters as Greek ones).
std::u32string raster_text_codes(const DrawOp& op);
// Draws a text primitive with the bitmap font: a character text_width
// across, the capitals 0.7 text_height high, justified and turned as the
// primitive says, bold, italic, underlined and opaque (on background).
void raster_text(Image& image, const DrawOp& op, int background);
// Copies src into dst with its top-left corner at x, y (clipped).
void raster_put(Image& dst, const Image& src, int x, int y);

}  // namespace korv::gui::detail
