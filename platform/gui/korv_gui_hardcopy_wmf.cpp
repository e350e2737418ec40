#include "korv_gui_hardcopy_wmf.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

// Windows metafile records (16-bit words, little-endian), in pixels of the page.
struct WmfSink {
  const HardcopyPage& p;
  std::string out;
  unsigned max_record = 0;
  void word(int v) { put_le16(out, static_cast<unsigned>(v) & 0xFFFF); }
  void colour_ref(int rgb) {
    word(rgb & 0xFFFF);
    word((rgb >> 16) & 0xFF);
  }
  // A record of `words` parameter words; the caller writes them.
  void record(int function, unsigned words) {
    const unsigned size = 3 + words;
    max_record = std::max(max_record, size);
    word(static_cast<int>(size & 0xFFFF));
    word(static_cast<int>(size >> 16));
    word(function);
  }
  static int coord(float v) { return static_cast<int>(std::lround(std::clamp(v, -32000.0f, 32000.0f))); }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const int c = hardcopy_colour(p, op.colour);
    record(0x02FA, 5);   // CreatePenIndirect: slot 0
    word(fill ? 5 : 0);  // null pen under a fill
    word(std::max(1, op.line_width));
    word(0);
    colour_ref(c);
    record(0x02FC, 4);  // CreateBrushIndirect: slot 1
    word(fill ? 0 : 1);
    colour_ref(c);
    word(0);
    for (int slot : {0, 1}) {
      record(0x012D, 1);  // SelectObject
      word(slot);
    }
    n = std::min(n, 16000);
    record(closed ? 0x0324 : 0x0325, 1 + 2 * static_cast<unsigned>(n));  // Polygon, Polyline
    word(n);
    for (int i = 0; i < n; ++i) {
      word(coord(x[i]));
      word(coord(y[i]));
    }
    for (int slot : {0, 1}) {
      record(0x01F0, 1);  // DeleteObject
      word(slot);
    }
  }
  void text(const DrawOp& op, std::string_view t) {
    const std::string face = windows_face(op);
    record(0x02FB, 9 + 16);  // CreateFontIndirect: slot 0
    word(-static_cast<int>(std::lround(op.text_height)));
    word(0);
    word(windows_tenths(op));
    word(windows_tenths(op));
    word(windows_weight(op));
    word((op.text_style & text_italic ? 1 : 0) | (op.text_style & text_underline ? 0x100 : 0));
    word(op.font == font_symbol ? 0x0200 : 0);  // strike-out 0; charset symbol 2
    word(0);
    word(0);
    std::string name(32, '\0');
    face.copy(name.data(), 31);
    out += name;
    record(0x012D, 1);
    word(0);
    record(0x0209, 2);  // SetTextColor
    colour_ref(hardcopy_colour(p, op.colour));
    record(0x0102, 1);  // SetBkMode transparent
    word(1);
    record(0x012E, 1);  // SetTextAlign: baseline, left/centre/right
    word(24 | (op.justify == TextJustify::Centre ? 6 : op.justify == TextJustify::Right ? 2 : 0));
    std::string s(t.substr(0, 200));
    const unsigned len = static_cast<unsigned>(s.size());
    if (s.size() % 2) s += '\0';
    record(0x0521, 3 + static_cast<unsigned>(s.size()) / 2);  // TextOut
    word(static_cast<int>(len));
    out += s;
    word(coord(op.y[0]));
    word(coord(op.x[0]));
    record(0x01F0, 1);
    word(0);
  }
};

}  // namespace

std::string write_wmf(const HardcopyPage& p) {
  WmfSink s{p, {}};
  s.record(0x020B, 2);  // SetWindowOrg
  s.word(0);
  s.word(0);
  s.record(0x020C, 2);  // SetWindowExt
  s.word(p.height);
  s.word(p.width);
  walk(p, s);
  s.record(0x0000, 0);
  // The placeable header: bounding box in pixels, dots_per_mm * 25.4 an inch.
  std::string head;
  auto w16 = [&](int v) { put_le16(head, static_cast<unsigned>(v) & 0xFFFF); };
  w16(0xCDD7);
  w16(0x9AC6);
  w16(0);
  w16(0);
  w16(0);
  w16(p.width);
  w16(p.height);
  w16(static_cast<int>(std::lround(p.request.dots_per_mm * 25.4)));
  w16(0);
  w16(0);
  int sum = 0;
  for (size_t i = 0; i < head.size(); i += 2)
    sum ^= static_cast<unsigned char>(head[i]) | (static_cast<unsigned char>(head[i + 1]) << 8);
  w16(sum);
  const unsigned words = 9 + static_cast<unsigned>(s.out.size() / 2);
  w16(1);  // the metafile header: in memory, 9 words, version 3
  w16(9);
  w16(0x0300);
  w16(static_cast<int>(words & 0xFFFF));
  w16(static_cast<int>(words >> 16));
  w16(2);  // objects: a pen and a brush, or a font
  w16(static_cast<int>(s.max_record & 0xFFFF));
  w16(static_cast<int>(s.max_record >> 16));
  w16(0);
  return head + s.out;
}

}  // namespace korv::gui::detail
