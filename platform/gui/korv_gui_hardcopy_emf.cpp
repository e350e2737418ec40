/*
 * Turns a hardcopy page into the bytes of an enhanced metafile. write_emf lets walk feed paths and
 * texts to one EmfSink, which appends records and counts them, and then builds the header with a
 * second sink, because the header states the size and number of all records. Each path or text
 * creates its drawing objects, selects them, draws and deletes them, so no object is carried from
 * one to the next.
 */
#include "korv_gui_hardcopy_emf.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

// Enhanced metafile records (32-bit little-endian), in pixels of the page.
struct EmfSink {
  const HardcopyPage& p;
  std::string out;
  unsigned records = 0;
  void u32(unsigned v) { put_le32(out, v); }
  void i32(int v) { u32(static_cast<unsigned>(v)); }
  void u16(unsigned v) { put_le16(out, v); }
  // Clamping comes before rounding, so a far-off coordinate still fits the int.
  static int coord(float v) { return static_cast<int>(std::lround(std::clamp(v, -1e6f, 1e6f))); }
  static unsigned colour_ref(int rgb) { return static_cast<unsigned>(rgb & 0xFFFFFF); }
  // The size includes these 8 bytes, and the caller must append exactly the remainder: record(37,
  // 12) is followed by one u32. A mismatch would make a reader lose every later record.
  void record(unsigned type, unsigned bytes) {  // bytes: the whole record
    u32(type);
    u32(bytes);
    ++records;
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const unsigned c = colour_ref(hardcopy_colour(p, op.colour));
    record(38, 28);  // CreatePen: handle 1
    u32(1);
    // A filled path gets the null pen and a solid brush, an outline a solid pen and the null
    // brush, so a polygon is either filled or outlined.
    u32(fill ? 5 : 0);
    i32(std::max(1, op.line_width));
    i32(0);
    u32(c);
    record(39, 24);  // CreateBrushIndirect: handle 2
    u32(2);
    u32(fill ? 0 : 1);
    u32(c);
    u32(0);
    for (unsigned h : {1u, 2u}) {
      record(37, 12);  // SelectObject
      u32(h);
    }
    // The bounds are taken from the rounded coordinates, so they agree with the points written
    // below.
    int x0 = coord(x[0]), x1 = x0, y0 = coord(y[0]), y1 = y0;
    for (int i = 1; i < n; ++i) {
      x0 = std::min(x0, coord(x[i])), x1 = std::max(x1, coord(x[i]));
      y0 = std::min(y0, coord(y[i])), y1 = std::max(y1, coord(y[i]));
    }
    // Type, size, bounds and count take 28 bytes and each point 8, so a triangle's record has 52.
    record(closed ? 3 : 4, 28 + 8 * static_cast<unsigned>(n));  // Polygon, Polyline
    i32(x0), i32(y0), i32(x1), i32(y1);
    u32(static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) {
      i32(coord(x[i]));
      i32(coord(y[i]));
    }
    for (unsigned h : {1u, 2u}) {
      record(40, 12);  // DeleteObject
      u32(h);
    }
  }
  void text(const DrawOp& op, std::string_view t) {
    const std::string face = windows_face(op);
    record(82, 12 + 92);  // ExtCreateFontIndirectW: handle 3, a LOGFONTW
    u32(3);
    // A negative height asks for the character height rather than the cell height.
    i32(-static_cast<int>(std::lround(op.text_height)));
    i32(0);
    i32(windows_tenths(op));
    i32(windows_tenths(op));
    i32(windows_weight(op));
    out += static_cast<char>(op.text_style & text_italic ? 1 : 0);
    out += static_cast<char>(op.text_style & text_underline ? 1 : 0);
    out += '\0';
    out += static_cast<char>(op.font == font_symbol ? 2 : 0);
    u32(0);  // precisions, quality, pitch
    // The face name always fills 32 UTF-16 units, padded with zeros, which makes up the last 64 of
    // the 92 bytes.
    for (int i = 0; i < 32; ++i)
      u16(i < static_cast<int>(face.size()) ? static_cast<unsigned char>(face[static_cast<size_t>(i)]) : 0);
    record(37, 12);
    u32(3);
    record(24, 12);  // SetTextColor
    u32(colour_ref(hardcopy_colour(p, op.colour)));
    record(18, 12);  // SetBkMode transparent
    u32(1);
    record(22, 12);  // SetTextAlign: baseline, left/centre/right
    u32(24 | (op.justify == TextJustify::Centre ? 6u : op.justify == TextJustify::Right ? 2u : 0u));
    const std::string s(t.substr(0, 200));  // Latin-1 letters as UTF-16 code units
    const unsigned n = static_cast<unsigned>(s.size());
    // The string is padded to a multiple of 4 so that the advances after it are aligned. Three
    // letters take 6 bytes, padded to 8: the advances start at 76 + 8 = 84 and the record ends at
    // 96.
    const unsigned chars = (2 * n + 3) & ~3u, dx = 4 * n;
    const unsigned off_string = 76, off_dx = off_string + chars;
    record(84, off_dx + dx);           // ExtTextOutW
    i32(0), i32(0), i32(-1), i32(-1);  // bounds not given
    u32(1);                            // compatible graphics mode
    u32(0), u32(0);                    // scales
    i32(coord(op.x[0]));
    i32(coord(op.y[0]));
    u32(n);
    u32(off_string);
    u32(0);
    i32(0), i32(0), i32(-1), i32(-1);
    u32(off_dx);
    // The unsigned char keeps letters above 0x7F from being sign-extended.
    for (unsigned char ch : s) u16(ch);
    for (unsigned k = 2 * n; k < chars; ++k) out += '\0';
    // One advance a letter, all equal, so the page's letter width decides the spacing and not the
    // font's.
    for (unsigned k = 0; k < n; ++k) i32(static_cast<int>(std::lround(op.text_width)));
    record(40, 12);
    u32(3);
  }
};

}  // namespace

std::string write_emf(const HardcopyPage& p) {
  EmfSink s{p, {}};
  walk(p, s);
  s.record(14, 20);  // EOF
  s.u32(0);
  s.u32(16);
  s.u32(20);
  EmfSink h{p, {}};
  const unsigned bytes = 88 + static_cast<unsigned>(s.out.size());
  h.record(1, 88);
  h.i32(0), h.i32(0), h.i32(p.width - 1), h.i32(p.height - 1);  // bounds, pixels
  const int w_mm100 = static_cast<int>(std::lround(p.width * page_mm(p) * 100));
  const int h_mm100 = static_cast<int>(std::lround(p.height * page_mm(p) * 100));
  h.i32(0), h.i32(0), h.i32(w_mm100), h.i32(h_mm100);  // frame, 0.01 mm
  h.u32(0x464D4520);                                   // " EMF"
  h.u32(0x10000);
  h.u32(bytes);
  // The body's count includes its EOF record; the one added is the header, counted in h.
  h.u32(s.records + 1);
  h.u16(4);  // handles: the table's slot 0 and three
  h.u16(0);
  h.u32(0), h.u32(0), h.u32(0);  // no description, no palette
  // The page itself stands as the reference device, so pixels and millimetres here have the ratio
  // that the bounds and the frame have.
  h.i32(p.width), h.i32(p.height);
  h.i32(static_cast<int>(std::lround(p.width * page_mm(p)))),
      h.i32(static_cast<int>(std::lround(p.height * page_mm(p))));
  return h.out + s.out;
}

}  // namespace korv::gui::detail
