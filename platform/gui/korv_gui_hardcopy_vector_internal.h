// Helpers the vector writers share: the walk over the kept primitives
// (markers and clears as paths), numbers, colours, dashes and text angles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_clip_internal.h"
#include "korv_gui_draw.h"
#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {

// Marker outlines as points about the centre, in half-sizes.
struct MarkerOutline {
  const float* x;
  const float* y;
  int n;
  bool closed;
};
inline constexpr float outline_sq_x[] = {-1, 1, 1, -1}, outline_sq_y[] = {-1, -1, 1, 1};
inline constexpr float outline_tri_x[] = {0, 1, -1}, outline_tri_y[] = {-1, 1, 1};
inline constexpr float outline_dia_x[] = {0, 1, 0, -1}, outline_dia_y[] = {-1, 0, 1, 0};
inline constexpr float outline_h_x[] = {-1, 1}, outline_h_y[] = {0, 0};
inline constexpr float outline_v_x[] = {0, 0}, outline_v_y[] = {-1, 1};
inline constexpr float outline_d1_x[] = {-1, 1}, outline_d1_y[] = {-1, 1};
inline constexpr float outline_d2_x[] = {-1, 1}, outline_d2_y[] = {1, -1};

// An outline of n points cut to op's clip rectangle into (cx, cy): a
// segment by Liang and Barsky (ACM Trans. Graphics 3 (1984) 1), a closed
// outline edge by edge by Sutherland and Hodgman (Comm. ACM 17 (1974) 32).
// The points left; 0 when nothing of it is inside.
inline int clip_outline(const DrawOp& op, const float* x, const float* y, int n, bool closed, std::vector<float>& cx,
                        std::vector<float>& cy) {
  const float lo[2] = {op.clip_x1, op.clip_y1}, hi[2] = {op.clip_x2, op.clip_y2};
  cx.assign(x, x + n);
  cy.assign(y, y + n);
  if (!closed) {
    if (n != 2) return n;
    float t0 = 0.0f, t1 = 1.0f;
    const float d[2] = {x[1] - x[0], y[1] - y[0]};
    if (!clip_parameters(x[0], y[0], d[0], d[1], lo[0], hi[0], lo[1], hi[1], t0, t1))
      return 0;
    cx = {x[0] + t0 * d[0], x[0] + t1 * d[0]};
    cy = {y[0] + t0 * d[1], y[0] + t1 * d[1]};
    return 2;
  }
  std::vector<float> ix, iy;
  for (int edge = 0; edge < 4 && !cx.empty(); ++edge) {
    const int a = edge % 2;
    const bool upper = edge >= 2;
    const float limit = upper ? hi[a] : lo[a];
    auto in = [&](float u, float v) { return upper ? (a == 0 ? u : v) <= limit : (a == 0 ? u : v) >= limit; };
    ix.swap(cx);
    iy.swap(cy);
    cx.clear();
    cy.clear();
    // a point met twice (a corner on the edge) is kept once
    auto keep = [&](float u, float v) {
      if (cx.empty() || cx.back() != u || cy.back() != v) cx.push_back(u), cy.push_back(v);
    };
    const size_t m = ix.size();
    for (size_t i = 0; i < m; ++i) {
      const float ux = ix[i], uy = iy[i], vx = ix[(i + 1) % m], vy = iy[(i + 1) % m];
      const bool u_in = in(ux, uy), v_in = in(vx, vy);
      if (u_in) keep(ux, uy);
      if (u_in != v_in) {
        const float t = ((a == 0 ? ux : uy) - limit) / ((a == 0 ? ux : uy) - (a == 0 ? vx : vy));
        keep(ux + t * (vx - ux), uy + t * (vy - uy));
      }
    }
    if (cx.size() > 1 && cx.back() == cx.front() && cy.back() == cy.front()) cx.pop_back(), cy.pop_back();
  }
  return cx.size() >= 3 ? static_cast<int>(cx.size()) : 0;
}

inline std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

struct Rgb {
  double r, g, b;
};
inline Rgb rgb(int c) { return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0}; }

inline std::string hex(int c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return b;
}

// Dash lengths in pixels of the line styles (as the raster's step patterns).
inline const char* dashes(LineStyle s) {
  switch (s) {
    case LineStyle::Solid: return "";
    case LineStyle::Dotted: return "1 2";
    case LineStyle::Dashed: return "5 3";
    case LineStyle::DashDot: return "6 2 1 3";
    case LineStyle::DashDotDot: return "6 2 1 2 1 3";
  }
  return "";
}

// An image as filled rectangles, one a run of one colour along a row.
template <class Sink>
void image_as_runs(const KeptOp& k, Sink& sink) {
  const Image& im = k.image;
  const float w = (k.x[1] - k.x[0]) / static_cast<float>(im.width), h = (k.y[1] - k.y[0]) / static_cast<float>(im.height);
  DrawOp op = k.op;
  op.fill = FillMode::Solid;
  for (int v = 0; v < im.height; ++v) {
    const float top = k.y[0] + static_cast<float>(v) * h, bottom = top + h;
    for (int u = 0; u < im.width;) {
      int e = u + 1;
      while (e < im.width && im.at(e, v) == im.at(u, v)) ++e;
      const float left = k.x[0] + static_cast<float>(u) * w, right = k.x[0] + static_cast<float>(e) * w;
      const float x[] = {left, right, right, left}, y[] = {top, top, bottom, bottom};
      op.colour = im.at(u, v);
      sink.path(x, y, 4, true, true, op);
      u = e;
    }
  }
}

// Calls sink.path(x, y, n, closed, fill, op) for every shape of every kept
// primitive and sink.text(op, text) for text, in order; clear is a filled
// page-sized rectangle.  An image goes to sink.image(kept) where the sink
// has one, else as runs of one colour.
template <class Sink>
void walk(const HardcopyPage& p, Sink& sink) {
  std::vector<float> mx(64), my(64), cx, cy;
  // A marker's shape drawn under plot_clip, cut to its rectangle.
  auto marker_path = [&](const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (!op.clipped) {
      sink.path(x, y, n, closed, fill, op);
      return;
    }
    const int m = clip_outline(op, x, y, n, closed, cx, cy);
    if (m > 0) sink.path(cx.data(), cy.data(), m, closed, fill, op);
  };
  for (const KeptOp& k : p.ops) {
    if (k.is_image) {
      if constexpr (requires { sink.image(k); }) sink.image(k);
      else image_as_runs(k, sink);
      continue;
    }
    const DrawOp& op = k.op;
    switch (op.kind) {
      case DrawKind::Clear: {
        const float x[] = {0, static_cast<float>(p.width), static_cast<float>(p.width), 0};
        const float y[] = {0, 0, static_cast<float>(p.height), static_cast<float>(p.height)};
        sink.path(x, y, 4, true, true, op);
        break;
      }
      case DrawKind::Polyline: sink.path(op.x, op.y, op.count, false, false, op); break;
      case DrawKind::Polygon: sink.path(op.x, op.y, op.count, true, op.fill == FillMode::Solid, op); break;
      case DrawKind::Rectangle: {
        const float x[] = {op.x[0], op.x[1], op.x[1], op.x[0]}, y[] = {op.y[0], op.y[0], op.y[1], op.y[1]};
        sink.path(x, y, 4, true, op.fill == FillMode::Solid, op);
        break;
      }
      case DrawKind::Text: sink.text(op, op.text); break;
      case DrawKind::Markers: {
        const float h = static_cast<float>(op.marker_half);
        for (int i = 0; i < op.count; ++i) {
          auto shape = [&](const MarkerOutline& s, bool fill) {
            for (int q = 0; q < s.n; ++q) {
              mx[static_cast<size_t>(q)] = op.x[i] + h * s.x[q];
              my[static_cast<size_t>(q)] = op.y[i] + h * s.y[q];
            }
            marker_path(mx.data(), my.data(), s.n, s.closed, fill, op);
          };
          auto circle = [&](bool fill) {
            for (int q = 0; q < 24; ++q) {
              mx[static_cast<size_t>(q)] = op.x[i] + h * static_cast<float>(std::cos(q * M_PI / 12));
              my[static_cast<size_t>(q)] = op.y[i] + h * static_cast<float>(std::sin(q * M_PI / 12));
            }
            marker_path(mx.data(), my.data(), 24, true, fill, op);
          };
          const MarkerOutline hl{outline_h_x, outline_h_y, 2, false}, vl{outline_v_x, outline_v_y, 2, false};
          const MarkerOutline d1{outline_d1_x, outline_d1_y, 2, false}, d2{outline_d2_x, outline_d2_y, 2, false};
          switch (op.marker) {
            case MarkerShape::Dot: {
              const float dx[] = {op.x[i] - 0.5f, op.x[i] + 0.5f, op.x[i] + 0.5f, op.x[i] - 0.5f};
              const float dy[] = {op.y[i] - 0.5f, op.y[i] - 0.5f, op.y[i] + 0.5f, op.y[i] + 0.5f};
              marker_path(dx, dy, 4, true, true, op);
              break;
            }
            case MarkerShape::Plus: shape(hl, false), shape(vl, false); break;
            case MarkerShape::Cross: shape(d1, false), shape(d2, false); break;
            case MarkerShape::Star: shape(hl, false), shape(vl, false), shape(d1, false), shape(d2, false); break;
            case MarkerShape::Square: shape({outline_sq_x, outline_sq_y, 4, true}, false); break;
            case MarkerShape::FilledSquare: shape({outline_sq_x, outline_sq_y, 4, true}, true); break;
            case MarkerShape::Triangle: shape({outline_tri_x, outline_tri_y, 3, true}, false); break;
            case MarkerShape::FilledTriangle: shape({outline_tri_x, outline_tri_y, 3, true}, true); break;
            case MarkerShape::Diamond: shape({outline_dia_x, outline_dia_y, 4, true}, false); break;
            case MarkerShape::FilledDiamond: shape({outline_dia_x, outline_dia_y, 4, true}, true); break;
            case MarkerShape::Circle: circle(false); break;
            case MarkerShape::FilledCircle: circle(true); break;
          }
        }
        break;
      }
    }
  }
}

// An image's pixels as RGB bytes, run-length encoded (PostScript Language
// Reference 3.13.3, RunLengthDecode: a length byte 0..127 copies the next
// 1..128 bytes, 129..255 repeats the next byte 257 - length times, 128
// ends), then in hexadecimal, 64 digits a line, closed by '>'
// (ASCIIHexDecode); colours as written.  The ground of a view is one
// colour: long runs.
inline std::string hex_pixels(const HardcopyPage& p, const Image& im) {
  std::string raw;
  raw.reserve(im.pixels.size() * 3);
  for (int c : im.pixels) {
    c = hardcopy_colour(p, c);
    raw += static_cast<char>(c & 0xFF);
    raw += static_cast<char>((c >> 8) & 0xFF);
    raw += static_cast<char>((c >> 16) & 0xFF);
  }
  std::string packed;
  for (size_t i = 0, n = raw.size(); i < n;) {
    size_t r = 1;
    while (i + r < n && r < 128 && raw[i + r] == raw[i]) ++r;
    if (r >= 2) {
      packed += static_cast<char>(257 - r);
      packed += raw[i];
      i += r;
      continue;
    }
    size_t j = i + 1;  // a literal run up to the next repeat
    while (j < n && j - i < 128 && !(j + 1 < n && raw[j] == raw[j + 1])) ++j;
    packed += static_cast<char>(j - i - 1);
    packed.append(raw, i, j - i);
    i = j;
  }
  packed += static_cast<char>(128);
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(packed.size() * 2 + packed.size() / 32 + 2);
  size_t k = 0;
  for (unsigned char b : packed) {
    s += digits[b >> 4];
    s += digits[b & 15];
    if (++k % 32 == 0) s += '\n';
  }
  return s + ">\n";
}

inline double text_degrees(const DrawOp& op) { return (op.vertical ? 90.0 : 0.0) + op.text_angle; }

// A string of PostScript or PDF with its delimiters escaped, 8-bit bytes octal.
inline std::string ps_string(std::string_view t) {
  std::string s = "(";
  for (unsigned char c : t) {
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + ")";
}

// A kit text (UTF-8; a byte of no UTF-8 sequence taken as Latin-1) in the
// one-byte code of the page's standard fonts: the Symbol font's own (Adobe
// Symbol encoding, PostScript Language Reference E.9: its Latin letters
// are the Greek ones, 0xB0 degree, 0xB1 plus-minus, 0xB4 multiply, 0xB8
// divide), the text faces' Latin-1.  A character the code lacks is "?".
inline std::string page_font_text(const DrawOp& op, std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    const auto b = static_cast<unsigned char>(t[i]);
    const size_t n = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    char32_t c = n == 3 ? b & 0x07u : n == 2 ? b & 0x0Fu : n == 1 ? b & 0x1Fu : b;
    bool ok = n > 0 && i + n < t.size();
    for (size_t k = 1; ok && k <= n; ++k) {
      const auto next = static_cast<unsigned char>(t[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3Fu);
    }
    if (!ok) c = b;
    const std::string_view whole = t.substr(i, ok ? n + 1 : 1);
    i += whole.size();
    if (op.font != font_symbol || c < 0x80) {
      out += c <= 0xFF ? static_cast<char>(c) : '?';
      continue;
    }
    char code = '?';
    switch (c) {
      case U'\u00B0': code = '\xB0'; break;
      case U'\u00B1': code = '\xB1'; break;
      case U'\u00D7': code = '\xB4'; break;
      case U'\u00F7': code = '\xB8'; break;
      case U'\u00B5': code = 'm'; break;  // micro, the Greek mu
      default:
        for (char l = 'A'; l <= 'z'; ++l)
          if (!symbol_glyph(l).empty() && symbol_glyph(l) == whole) code = l;
    }
    out += code;
  }
  return out;
}

// PostScript and PDF share the page's geometry in points, y upwards.
struct PointsPage {
  const HardcopyPage& p;
  double k;  // points a pixel
  double X(float x) const { return x * k; }
  double Y(float y) const { return (p.height - y) * k; }
};
inline double points_a_pixel(const HardcopyPage& p) { return 72.0 / 25.4 * page_mm(p); }

// The Windows metafiles' font of a kit font, its weight and its escapement
// in tenths of a degree.
inline const char* windows_face(const DrawOp& op) {
  return op.font == font_courier  ? "Courier New"
         : op.font == font_times  ? "Times New Roman"
         : op.font == font_symbol ? "Symbol"
                                  : "Arial";
}
inline int windows_weight(const DrawOp& op) { return op.text_style & text_bold ? 700 : 400; }
inline int windows_tenths(const DrawOp& op) { return static_cast<int>(std::lround(text_degrees(op) * 10)); }

}  // namespace korv::gui::detail
