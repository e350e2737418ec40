#include "korv_gui_hardcopy_cgm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

// Element classes and ids of ISO/IEC 8632-1 (clause 7) used here.
enum : int {
  c_delimiter = 0, c_descriptor = 1, c_picture = 2, c_primitive = 4, c_attribute = 5,
};

// UTF-8 text as bytes of ISO 8859-1 (ASCII in GL, the Latin-1 right half in
// GR); a character beyond U+00FF, a C1 control or a broken sequence becomes '?'.
std::string cgm_latin1(std::string_view u) {
  std::string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size();) {
    const unsigned char c = static_cast<unsigned char>(u[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    char32_t cp = c & (0x3Fu >> extra);
    size_t k = 1;
    while (extra > 0 && k <= extra && i + k < u.size() && (static_cast<unsigned char>(u[i + k]) & 0xC0) == 0x80) {
      cp = cp << 6 | (static_cast<unsigned char>(u[i + k]) & 0x3Fu);
      ++k;
    }
    const bool whole = extra > 0 && k == extra + 1;
    out += whole && cp >= 0xA0 && cp <= 0xFF ? static_cast<char>(cp) : '?';
    i += k;  // a broken sequence: the bytes read of it
  }
  return out;
}

struct CgmSink {
  const HardcopyPage& p;
  std::string out;
  std::string params;  // the parameters of the element being built

  // 8632-3 clause 5.4: a header word of class (4 bits), id (7 bits) and the
  // parameter length (5 bits; 31 and a second word beyond 30 bytes); the
  // parameters padded to an even length.
  void element(int cls, int id) {
    const size_t n = params.size();
    auto word = [&](unsigned w) {
      out += static_cast<char>((w >> 8) & 0xFF);
      out += static_cast<char>(w & 0xFF);
    };
    const unsigned head = static_cast<unsigned>(cls) << 12 | static_cast<unsigned>(id) << 5;
    if (n < 31) {
      word(head | static_cast<unsigned>(n));
      out += params;
    } else {
      // long form, in partitions of at most 32766 bytes (bit 15: more follow)
      word(head | 31u);
      for (size_t at = 0; at < n || at == 0;) {
        const size_t part = std::min<size_t>(n - at, 32766);
        word((at + part < n ? 0x8000u : 0u) | static_cast<unsigned>(part));
        out.append(params, at, part);
        at += part;
        if (part == 0) break;
      }
    }
    if (n % 2 != 0) out += '\0';
    params.clear();
  }
  void int16(int v) {
    const unsigned u = static_cast<unsigned>(static_cast<short>(std::clamp(v, -32768, 32767))) & 0xFFFFu;
    params += static_cast<char>(u >> 8);
    params += static_cast<char>(u & 0xFF);
  }
  // 8632-3 clause 6.6: a string of at most 254 bytes after its count
  // byte; a longer one after the byte 255 in partitions of at most 32767
  // bytes, each after a word of its length (bit 15: more follow).
  void text_param(std::string_view s) {
    if (s.size() < 255) {
      params += static_cast<char>(s.size());
      params.append(s);
      return;
    }
    params += static_cast<char>(255);
    for (size_t at = 0; at < s.size();) {
      const size_t part = std::min<size_t>(s.size() - at, 32767);
      const unsigned w = (at + part < s.size() ? 0x8000u : 0u) | static_cast<unsigned>(part);
      params += static_cast<char>(w >> 8);
      params += static_cast<char>(w & 0xFF);
      params.append(s.substr(at, part));
      at += part;
    }
  }
  void colour(int c) {
    c = hardcopy_colour(p, c);
    params += static_cast<char>(c & 0xFF);
    params += static_cast<char>((c >> 8) & 0xFF);
    params += static_cast<char>((c >> 16) & 0xFF);
  }
  // 32-bit fixed point real (16 bits whole, 16 bits fraction), the default precision.
  void fixed(double v) {
    const long whole = static_cast<long>(std::floor(v));
    const long frac = std::lround((v - static_cast<double>(whole)) * 65536.0);
    int16(static_cast<int>(whole));
    params += static_cast<char>((frac >> 8) & 0xFF);
    params += static_cast<char>(frac & 0xFF);
  }
  int X(float x) const { return static_cast<int>(std::lround(x)); }
  int Y(float y) const { return static_cast<int>(std::lround(static_cast<float>(p.height) - y)); }
  void points(const float* x, const float* y, int n) {
    for (int i = 0; i < n; ++i) {
      int16(X(x[i]));
      int16(Y(y[i]));
    }
  }
  static int line_type(LineStyle s) {
    switch (s) {
      case LineStyle::Solid: return 1;
      case LineStyle::Dashed: return 2;
      case LineStyle::Dotted: return 3;
      case LineStyle::DashDot: return 4;
      case LineStyle::DashDotDot: return 5;
    }
    return 1;
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    if (fill) {
      int16(1);  // interior style solid
      element(c_attribute, 22);
      colour(op.colour);
      element(c_attribute, 23);  // fill colour
      points(x, y, n);
      element(c_primitive, 7);  // polygon
      return;
    }
    int16(line_type(op.line));
    element(c_attribute, 2);
    fixed(std::max(op.line_width, 1));  // scaled: a multiple of the nominal width
    element(c_attribute, 3);
    colour(op.colour);
    element(c_attribute, 4);  // line colour
    points(x, y, n);
    if (closed) points(x, y, 1);
    element(c_primitive, 1);  // polyline
  }
  void text(const DrawOp& op, std::string_view t) {
    colour(op.colour);
    element(c_attribute, 14);  // text colour
    const int h = std::max(1, static_cast<int>(std::lround(op.text_height)));
    int16(h);
    element(c_attribute, 15);  // character height
    const double a = text_degrees(op) * M_PI / 180.0;
    int16(static_cast<int>(std::lround(-h * std::sin(a))));  // up vector, then base vector
    int16(static_cast<int>(std::lround(h * std::cos(a))));
    int16(static_cast<int>(std::lround(h * std::cos(a))));
    int16(static_cast<int>(std::lround(h * std::sin(a))));
    element(c_attribute, 16);  // character orientation
    int16(op.justify == TextJustify::Centre ? 2 : op.justify == TextJustify::Right ? 3 : 1);
    int16(4);  // baseline
    fixed(0.0);
    fixed(0.0);
    element(c_attribute, 18);  // text alignment
    int16(X(op.x[0]));
    int16(Y(op.y[0]));
    int16(1);  // final
    text_param(cgm_latin1(t));
    element(c_primitive, 4);  // text
  }
};

}  // namespace

std::string write_cgm(const HardcopyPage& p) {
  CgmSink s{p, {}, {}};
  s.text_param("korv hardcopy");
  s.element(c_delimiter, 1);  // begin metafile
  s.int16(1);
  s.element(c_descriptor, 1);  // metafile version
  s.int16(1);
  s.int16(-1);
  s.int16(0);
  s.element(c_descriptor, 11);  // metafile element list: the drawing set
  // 8632-1 clauses 8.2.15-16: G0 ASCII (a 94-character set, final byte 4/2)
  // and the right half of ISO 8859-1 (a 96-character set, 4/1), basic 8-bit
  // coding, so that text bytes 0xA0-0xFF are Latin-1 characters.
  s.int16(0);
  s.text_param("B");
  s.int16(1);
  s.text_param("A");
  s.element(c_descriptor, 14);  // character set list
  s.int16(1);
  s.element(c_descriptor, 15);  // character coding announcer: basic 8-bit
  s.text_param("page");
  s.element(c_delimiter, 3);  // begin picture
  s.int16(1);
  s.element(c_picture, 2);  // colour selection mode: direct
  s.int16(0);
  s.int16(0);
  s.int16(p.width);
  s.int16(p.height);
  s.element(c_picture, 6);  // VDC extent
  s.element(c_delimiter, 4);  // begin picture body
  s.int16(1);
  s.element(c_attribute, 19);  // character set index: ASCII
  s.int16(2);
  s.element(c_attribute, 20);  // alternate character set index: Latin-1
  walk(p, s);
  s.element(c_delimiter, 5);  // end picture
  s.element(c_delimiter, 2);  // end metafile
  return s.out;
}

}  // namespace korv::gui::detail
