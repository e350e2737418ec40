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
  void text_param(std::string_view s) {
    const size_t n = std::min<size_t>(s.size(), 254);
    params += static_cast<char>(n);
    params.append(s.substr(0, n));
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
    text_param(t);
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
  walk(p, s);
  s.element(c_delimiter, 5);  // end picture
  s.element(c_delimiter, 2);  // end metafile
  return s.out;
}

}  // namespace korv::gui::detail
