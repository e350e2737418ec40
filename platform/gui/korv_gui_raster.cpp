#include <algorithm>

#include "korv_gui_draw.h"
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

namespace korv::gui::detail {

std::u32string raster_text_codes(const DrawOp& op) {
  std::string bytes;
  if (op.font == font_symbol) {
    for (char c : op.text) {
      const std::string_view g = symbol_glyph(c);
      if (g.empty())
        bytes += c;
      else
        bytes += g;
    }
  } else {
    bytes = std::string(op.text);
  }
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int n = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    char32_t c = n == 3 ? b & 0x07u : n == 2 ? b & 0x0Fu : n == 1 ? b & 0x1Fu : b;
    bool ok = n > 0 && i + static_cast<size_t>(n) < bytes.size();
    for (int k = 1; ok && k <= n; ++k) {
      const auto t = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      ok = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3Fu);
    }
    if (ok) {
      out += c;
      i += static_cast<size_t>(n) + 1;
    } else {
      out += static_cast<char32_t>(b);  // ASCII, or a Latin-1 byte
      ++i;
    }
  }
  return out;
}

namespace {

// A character the font lacks: an open box.
constexpr unsigned char missing_glyph[9] = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0, 0};

// Whether glyph cell (column c, row r) of a character is inked: bold adds
// the cell to the left's ink, underline row 8 across the cell.
bool cell_inked(const unsigned char* g, int c, int r, bool bold, bool underline) {
  if (r < 0 || r > 8 || c < 0 || c > 5) return false;
  if (underline && r == 8) return true;
  const auto bit = [&](int col) { return col >= 0 && col < 5 && ((g[r] >> (4 - col)) & 1) != 0; };
  return bit(c) || (bold && bit(c - 1));
}

}  // namespace

void raster_text(Image& im, const DrawOp& op, int background) {
  const std::u32string codes = raster_text_codes(op);
  if (codes.empty() || op.count < 1 || !(op.text_height > 0) || !(op.text_width > 0)) return;
  // Text space: u along the baseline from the anchor, v downwards from it;
  // a glyph cell is sx by sy, a character 6 cells across and 10 high.
  const double sx = op.text_width / 6.0, sy = op.text_height / 10.0;
  const double advance = op.text_width, length = advance * static_cast<double>(codes.size());
  const double u0 = op.justify == TextJustify::Centre ? -length / 2 : op.justify == TextJustify::Right ? -length : 0.0;
  const bool bold = op.text_style & text_bold, italic = op.text_style & text_italic,
             underline = op.text_style & text_underline, opaque = op.text_style & text_opaque;
  const double degrees = (op.vertical ? 90.0 : 0.0) + op.text_angle, a = degrees * 3.14159265358979323846 / 180.0;
  // The quarter turns exactly: the glyph cells stay whole pixels.
  const double q = degrees / 90.0;
  const bool quarter = std::abs(q - std::round(q)) < 1e-6;
  const int turns = quarter ? ((static_cast<int>(std::lround(q)) % 4) + 4) % 4 : 0;
  const double cs = quarter ? (turns == 0 ? 1 : turns == 2 ? -1 : 0) : std::cos(a);
  const double sn = quarter ? (turns == 1 ? 1 : turns == 3 ? -1 : 0) : std::sin(a);
  const double ax = op.x[0], ay = op.y[0];
  const int colour = op.colour & 0xFFFFFF;
  const bool xor_mode = op.mode == DrawMode::Xor;
  const int w = im.width, h = im.height;
  // Screen point of text point (u, v): u runs along (cos, -sin), v along (sin, cos).
  const auto to_x = [&](double u, double v) { return ax + u * cs + v * sn; };
  const auto to_y = [&](double u, double v) { return ay - u * sn + v * cs; };
  const double top = -8 * sy, bottom = 2 * sy;  // the opaque box: a line's height
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (double u : {u0 - 2 * sy, u0 + length + 2 * sy})
    for (double v : {top, bottom}) {
      x0 = std::min(x0, static_cast<int>(std::floor(to_x(u, v))) - 1);
      x1 = std::max(x1, static_cast<int>(std::ceil(to_x(u, v))) + 1);
      y0 = std::min(y0, static_cast<int>(std::floor(to_y(u, v))) - 1);
      y1 = std::max(y1, static_cast<int>(std::ceil(to_y(u, v))) + 1);
    }
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
  if (x0 > x1 || y0 > y1) return;
  const auto put = [&](int x, int y, int c) {
    int& p = im.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    p = xor_mode && c == colour ? (p ^ c) : c;
  };
  const auto glyph_of = [&](size_t k) {
    const unsigned char* g = raster_glyph(codes[k]);
    return g ? g : missing_glyph;
  };
  // The ink at a text point: its character, cell column and row.
  const auto ink_at = [&](double u, double v) {
    if (italic) u += v * 0.2;  // the top leans right
    const double d = (u - u0) / advance;
    if (!(d >= 0) || d >= static_cast<double>(codes.size())) return false;
    const auto k = static_cast<size_t>(d);
    const int c = static_cast<int>(std::floor((u - u0 - static_cast<double>(k) * advance) / sx));
    const int r = static_cast<int>(std::floor(v / sy)) + 7;
    return cell_inked(glyph_of(k), c, r, bold, underline);
  };
  if (opaque || !quarter) {
    // Pixel by pixel, each pixel's centre taken back to text space: the
    // opaque box, and the ink when not a quarter turn.
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double dx = x + 0.5 - ax, dy = y + 0.5 - ay;
        const double u = dx * cs - dy * sn, v = dx * sn + dy * cs;
        if (!quarter && ink_at(u, v))
          put(x, y, colour);
        else if (opaque && u >= u0 && u < u0 + length && v >= top && v < bottom)
          put(x, y, background);
      }
    if (!quarter) return;
  }
  // A quarter turn: each inked cell lights the pixels whose centres it
  // holds, at least one, so that a small text keeps every stroke.
  const auto span = [](double lo, double hi, int& a0, int& a1) {
    if (lo > hi) std::swap(lo, hi);
    a0 = static_cast<int>(std::ceil(lo - 0.5));
    a1 = static_cast<int>(std::ceil(hi - 0.5)) - 1;
    if (a1 < a0) a0 = a1 = static_cast<int>(std::floor((lo + hi) / 2));
  };
  for (size_t k = 0; k < codes.size(); ++k) {
    const unsigned char* g = glyph_of(k);
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 6; ++c) {
        if (!cell_inked(g, c, r, bold, underline)) continue;
        const double va = (r - 7) * sy, vb = va + sy, shear = italic ? -(va + vb) / 2 * 0.2 : 0.0;
        const double ua = u0 + static_cast<double>(k) * advance + c * sx + shear, ub = ua + sx;
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        span(to_x(ua, va), to_x(ub, vb), i0, i1);
        span(to_y(ua, va), to_y(ub, vb), j0, j1);
        for (int y = std::max(j0, 0); y <= std::min(j1, h - 1); ++y)
          for (int x = std::max(i0, 0); x <= std::min(i1, w - 1); ++x) put(x, y, colour);
      }
  }
}

}  // namespace korv::gui::detail
