/*
 * Turns a hardcopy page into the text of a DXF drawing. write_dxf writes the header section, lets
 * walk feed the page's paths and texts to a DxfSink, which appends entities to its string, and
 * then closes the file. Everything is made of pairs of a group code line and a value line, so the
 * order of the pair calls is the file's structure.
 */
#include "korv_gui_hardcopy_dxf.h"

#include <string>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

// DXF colour numbers of the format's colour index: the nearest of the seven
// basic colours, 8 dark and 9 light grey (by squared distance in rgb).
int aci(int c) {
  static constexpr int table[][4] = {{1, 255, 0, 0},     {2, 255, 255, 0},    {3, 0, 255, 0}, {4, 0, 255, 255},
                                     {5, 0, 0, 255},     {6, 255, 0, 255},    {7, 0, 0, 0},   {8, 128, 128, 128},
                                     {9, 192, 192, 192}, {255, 255, 255, 255}};
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // The starting distance exceeds the largest possible one, 3 * 255 * 255 = 195075, so the first
  // entry is always taken. Grey 200, 200, 200 is 192 away from entry 9 and 9075 from 255, and
  // gives 9.
  int best = 7, dist = 1 << 30;
  for (const auto& t : table) {
    const int d = (r - t[1]) * (r - t[1]) + (g - t[2]) * (g - t[2]) + (b - t[3]) * (b - t[3]);
    if (d < dist) dist = d, best = t[0];
  }
  return best;
}

struct DxfSink {
  const HardcopyPage& p;
  std::string out;
  double X(float x) const { return x * page_mm(p); }
  // Page pixels count downwards and DXF upwards, hence the flip: at height 420 and 2 dots a
  // millimetre, y = 100 becomes 160 mm.
  double Y(float y) const { return (p.height - y) * page_mm(p); }
  void pair(int code, const std::string& v) { out += std::to_string(code) + "\n" + v + "\n"; }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const std::string colour = std::to_string(aci(hardcopy_colour(p, op.colour)));
    if (fill && n <= 4) {  // SOLID: corners 1, 2, 4, 3 in the file's order
      pair(0, "SOLID");
      pair(8, "0");
      pair(62, colour);
      // SOLID expects its last two corners crossed, so a quadrilateral goes out as 0, 1, 3, 2; in
      // running order it would fill as a bow tie. A triangle repeats corner 2.
      const int order[4] = {0, 1, n == 4 ? 3 : 2, 2};
      for (int q = 0; q < 4; ++q) {
        pair(10 + q, num(X(x[order[q]])));
        pair(20 + q, num(Y(y[order[q]])));
        pair(30 + q, "0");
      }
      return;
    }
    pair(0, "POLYLINE");
    pair(8, "0");
    pair(62, colour);
    // Code 66 announces the VERTEX entities that follow up to SEQEND. A closed path is marked in
    // code 70, not by repeating its first point.
    pair(66, "1");
    pair(10, "0");
    pair(20, "0");
    pair(30, "0");
    pair(70, closed ? "1" : "0");
    for (int i = 0; i < n; ++i) {
      pair(0, "VERTEX");
      pair(8, "0");
      pair(10, num(X(x[i])));
      pair(20, num(Y(y[i])));
      pair(30, "0");
    }
    pair(0, "SEQEND");
    pair(8, "0");
  }
  void text(const DrawOp& op, std::string_view t) {
    pair(0, "TEXT");
    pair(8, "0");
    pair(62, std::to_string(aci(hardcopy_colour(p, op.colour))));
    pair(10, num(X(op.x[0])));
    pair(20, num(Y(op.y[0])));
    pair(30, "0");
    pair(40, num(op.text_height * page_mm(p)));
    pair(1, std::string(t));
    pair(50, num(text_degrees(op)));
    // With a justification other than left, DXF places the text by the second point, codes 11 and
    // 21, so the anchor is written there too.
    if (op.justify != TextJustify::Left) {
      pair(72, op.justify == TextJustify::Centre ? "1" : "2");
      pair(11, num(X(op.x[0])));
      pair(21, num(Y(op.y[0])));
      pair(31, "0");
    }
  }
};

}  // namespace

std::string write_dxf(const HardcopyPage& p) {
  DxfSink s{p, {}};
  s.pair(0, "SECTION");
  s.pair(2, "HEADER");
  s.pair(9, "$ACADVER");
  s.pair(1, "AC1009");
  s.pair(9, "$EXTMIN");
  s.pair(10, "0");
  s.pair(20, "0");
  s.pair(9, "$EXTMAX");
  s.pair(10, num(p.width * page_mm(p)));
  s.pair(20, num(p.height * page_mm(p)));
  s.pair(0, "ENDSEC");
  s.pair(0, "SECTION");
  s.pair(2, "ENTITIES");
  walk(p, s);
  s.pair(0, "ENDSEC");
  s.pair(0, "EOF");
  return s.out;
}

}  // namespace korv::gui::detail
