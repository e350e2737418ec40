#include "korv_gui_hardcopy_ps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

const char* ps_font(const DrawOp& op) {
  const bool b = op.text_style & text_bold, i = op.text_style & text_italic;
  switch (op.font) {
    case font_courier: return b ? (i ? "Courier-BoldOblique" : "Courier-Bold") : i ? "Courier-Oblique" : "Courier";
    case font_times: return b ? (i ? "Times-BoldItalic" : "Times-Bold") : i ? "Times-Italic" : "Times-Roman";
    case font_symbol: return "Symbol";
    default: return b ? (i ? "Helvetica-BoldOblique" : "Helvetica-Bold") : i ? "Helvetica-Oblique" : "Helvetica";
  }
}

struct PsSink {
  PointsPage g;
  std::string out;
  void colour(const DrawOp& op) {
    const Rgb c = rgb(hardcopy_colour(g.p, op.colour));
    out += num(c.r) + " " + num(c.g) + " " + num(c.b) + " setrgbcolor\n";
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    colour(op);
    out += num(std::max(1, op.line_width) * g.k) + " setlinewidth [" + dashes(op.line) + "] 0 setdash\n";
    out += "newpath " + num(g.X(x[0])) + " " + num(g.Y(y[0])) + " moveto\n";
    for (int i = 1; i < n; ++i) out += num(g.X(x[i])) + " " + num(g.Y(y[i])) + " lineto\n";
    if (closed) out += "closepath ";
    out += fill ? "fill\n" : "stroke\n";
  }
  void text(const DrawOp& op, std::string_view t) {
    colour(op);
    out += "/" + std::string(ps_font(op)) + " findfont " + num(op.text_height * g.k) + " scalefont setfont\n";
    out += "gsave " + num(g.X(op.x[0])) + " " + num(g.Y(op.y[0])) + " translate " + num(text_degrees(op)) + " rotate ";
    const std::string s = ps_string(t);
    if (op.justify == TextJustify::Centre) out += s + " stringwidth pop -2 div 0 moveto ";
    else if (op.justify == TextJustify::Right) out += s + " stringwidth pop neg 0 moveto ";
    else out += "0 0 moveto ";
    out += s + " show grestore\n";
  }
  // The image filling its rectangle: the unit square scaled to it, rows
  // from the top (PostScript Language Reference, 4.10, image dictionaries).
  void image(const KeptOp& k) {
    const Image& im = k.image;
    const std::string w = std::to_string(im.width), h = std::to_string(im.height);
    out += "gsave " + num(g.X(k.x[0])) + " " + num(g.Y(k.y[1])) + " translate " + num((k.x[1] - k.x[0]) * g.k) + " " +
           num((k.y[1] - k.y[0]) * g.k) + " scale /DeviceRGB setcolorspace\n<< /ImageType 1 /Width " + w +
           " /Height " + h + " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" + w + " 0 0 -" + h + " 0 " +
           h + "] /DataSource currentfile /ASCIIHexDecode filter /RunLengthDecode filter >> image\n";
    out += hex_pixels(g.p, im);
    out += "grestore\n";
  }
};

}  // namespace

std::string write_postscript(const HardcopyPage& p) {
  PsSink s{{p, points_a_pixel(p)}, {}};
  const int w = static_cast<int>(std::ceil(p.width * s.g.k)), h = static_cast<int>(std::ceil(p.height * s.g.k));
  s.out = "%!PS-Adobe-3.0\n%%Creator: korv\n%%BoundingBox: 0 0 " + std::to_string(w) + " " + std::to_string(h) +
          "\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n1 setlinejoin\n";
  walk(p, s);
  s.out += "showpage\n%%EOF\n";
  return s.out;
}

}  // namespace korv::gui::detail
