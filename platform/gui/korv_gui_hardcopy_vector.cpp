// The vector devices: PostScript, PDF, SVG, DXF, WMF and EMF from the kept primitives.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "korv_gui_draw.h"
#include "korv_gui_hardcopy_internal.h"

namespace korv::gui::detail {
namespace {

// Marker outlines as points about the centre, in half-sizes.
struct Shape {
  // Holds pointers to the constant tables below, not copies. n must match the table lengths and
  // stay within the 64-point scratch buffers that walk scales a shape into.
  const float* x;
  const float* y;
  int n;
  bool closed;
};
// Offsets run from -1 to 1 with y downwards as on the page, so the triangle's apex at y = -1
// points up. Points are listed in drawing order round the outline; walk multiplies them by
// marker_half.
constexpr float sq_x[] = {-1, 1, 1, -1}, sq_y[] = {-1, -1, 1, 1};
constexpr float tri_x[] = {0, 1, -1}, tri_y[] = {-1, 1, 1};
constexpr float dia_x[] = {0, 1, 0, -1}, dia_y[] = {-1, 0, 1, 0};
constexpr float h_x[] = {-1, 1}, h_y[] = {0, 0}, v_x[] = {0, 0}, v_y[] = {-1, 1};
constexpr float d1_x[] = {-1, 1}, d1_y[] = {-1, 1}, d2_x[] = {-1, 1}, d2_y[] = {1, -1};

// Prints three decimals and strips what is redundant: 12.5 gives "12.500" and then "12.5", and 100
// gives "100.000", "100." and "100". Because a point is printed every time, stripping stops there
// and never eats zeros of the whole part.
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0001 prints as "-0.000" and would end as "-0"; it is written as
  // plain "0".
  return s == "-0" ? "0" : s;
}

struct Rgb {
  double r, g, b;
};
// Colours are packed with red in the lowest byte, then green, then blue, so 0x0000FF is pure red.
// PostScript and PDF want each component as 0 to 1.
Rgb rgb(int c) { return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0}; }

std::string hex(int c) {
  char b[8];
  // Red is taken from the low byte first, so the packed value 0x0000FF becomes "#ff0000". Seven
  // characters and the terminator fill the buffer exactly.
  std::snprintf(b, sizeof b, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return b;
}

// Dash lengths in pixels of the line styles (as the raster's step patterns).
const char* dashes(LineStyle s) {
  switch (s) {
    // The empty string doubles as the mark of a solid line: in PostScript and PDF it yields an
    // empty dash array, and the SVG sink tests for it to leave the attribute out.
    case LineStyle::Solid: return "";
    case LineStyle::Dotted: return "1 2";
    case LineStyle::Dashed: return "5 3";
    case LineStyle::DashDot: return "6 2 1 3";
  }
  return "";
}

// Calls sink.path(x, y, n, closed, fill, op) for every shape of every kept
// primitive and sink.text(op, text) for text, in order; clear is a filled
// page-sized rectangle.
template <class Sink>
void walk(const HardcopyPage& p, Sink& sink) {
  // Scratch space reused for each marker. The pointers handed to sink.path are valid during that
  // call, so a sink must write the points out at once and not keep them.
  std::vector<float> mx(64), my(64);
  // The order of the kept primitives is the painting order: whatever comes later covers what came
  // before, and a clear in the middle hides everything drawn earlier.
  for (const KeptOp& k : p.ops) {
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
          // Places a tabulated outline round marker i: with marker_half 4 and a centre at 100, the
          // offsets -1 and 1 land on 96 and 104.
          auto shape = [&](const Shape& s, bool fill) {
            for (int q = 0; q < s.n; ++q) {
              mx[static_cast<size_t>(q)] = op.x[i] + h * s.x[q];
              my[static_cast<size_t>(q)] = op.y[i] + h * s.y[q];
            }
            sink.path(mx.data(), my.data(), s.n, s.closed, fill, op);
          };
          auto circle = [&](bool fill) {
            // Steps of pi/12 are 15 degrees, so 24 points make the full turn; the last point is
            // not a repeat of the first because the path is passed as closed.
            for (int q = 0; q < 24; ++q) {
              mx[static_cast<size_t>(q)] = op.x[i] + h * static_cast<float>(std::cos(q * M_PI / 12));
              my[static_cast<size_t>(q)] = op.y[i] + h * static_cast<float>(std::sin(q * M_PI / 12));
            }
            sink.path(mx.data(), my.data(), 24, true, fill, op);
          };
          const Shape hl{h_x, h_y, 2, false}, vl{v_x, v_y, 2, false}, d1{d1_x, d1_y, 2, false}, d2{d2_x, d2_y, 2, false};
          switch (op.marker) {
            case MarkerShape::Dot: {
              // A dot is a filled square one pixel wide about the point, whatever marker_half
              // says.
              const float dx[] = {op.x[i] - 0.5f, op.x[i] + 0.5f, op.x[i] + 0.5f, op.x[i] - 0.5f};
              const float dy[] = {op.y[i] - 0.5f, op.y[i] - 0.5f, op.y[i] + 0.5f, op.y[i] + 0.5f};
              sink.path(dx, dy, 4, true, true, op);
              break;
            }
            // Markers built from strokes are sent as separate open two-point paths, so a plus
            // makes two calls of sink.path and a star makes four.
            case MarkerShape::Plus: shape(hl, false), shape(vl, false); break;
            case MarkerShape::Cross: shape(d1, false), shape(d2, false); break;
            case MarkerShape::Star: shape(hl, false), shape(vl, false), shape(d1, false), shape(d2, false); break;
            case MarkerShape::Square: shape({sq_x, sq_y, 4, true}, false); break;
            case MarkerShape::FilledSquare: shape({sq_x, sq_y, 4, true}, true); break;
            case MarkerShape::Triangle: shape({tri_x, tri_y, 3, true}, false); break;
            case MarkerShape::FilledTriangle: shape({tri_x, tri_y, 3, true}, true); break;
            case MarkerShape::Diamond: shape({dia_x, dia_y, 4, true}, false); break;
            case MarkerShape::FilledDiamond: shape({dia_x, dia_y, 4, true}, true); break;
            case MarkerShape::Circle: circle(false); break;
            case MarkerShape::FilledCircle: circle(true); break;
          }
        }
        break;
      }
    }
  }
}

// Counter-clockwise degrees, with vertical text counted as 90 and text_angle added on top. The
// sinks with y upwards use it as it is; SVG negates it, and the metafiles turn it into tenths of a
// degree.
double text_degrees(const DrawOp& op) { return (op.vertical ? 90.0 : 0.0) + op.text_angle; }

// Picks one of the standard PostScript font names. The slanted faces are called Oblique for
// Courier and Helvetica but Italic for Times, and upright Times needs the suffix Roman. Symbol has
// a single face, so bold and italic have no effect on it.
const char* ps_font(const DrawOp& op) {
  const bool b = op.text_style & text_bold, i = op.text_style & text_italic;
  switch (op.font) {
    case font_courier: return b ? (i ? "Courier-BoldOblique" : "Courier-Bold") : i ? "Courier-Oblique" : "Courier";
    case font_times: return b ? (i ? "Times-BoldItalic" : "Times-Bold") : i ? "Times-Italic" : "Times-Roman";
    case font_symbol: return "Symbol";
    default: return b ? (i ? "Helvetica-BoldOblique" : "Helvetica-Bold") : i ? "Helvetica-Oblique" : "Helvetica";
  }
}

// A string of PostScript or PDF with its delimiters escaped, 8-bit bytes octal.
std::string ps_string(std::string_view t) {
  std::string s = "(";
  // Reading the bytes as unsigned keeps those above 127 positive, so the range test and the octal
  // output work: byte 0xE9 becomes \351.
  for (unsigned char c : t) {
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char b[8];
      // Exactly three octal digits are written, so a digit following in the text cannot be read as
      // part of the escape: a line feed before "7" gives \0127, not \127.
      std::snprintf(b, sizeof b, "\\%03o", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + ")";
}

// PostScript and PDF share the page's geometry in points, y upwards.
struct PointsPage {
  // Held by reference, as in the other sinks, so the page must outlive the sink; the write
  // functions keep the sink local to one call.
  const HardcopyPage& p;
  double k;  // points a pixel
  double X(float x) const { return x * k; }
  // Flips the axis: pixel rows count down from the top, points count up from the bottom, so y = 0
  // lands on the page's top edge and y = height on 0.
  double Y(float y) const { return (p.height - y) * k; }
};

struct PsSink {
  PointsPage g;
  std::string out;
  void colour(const DrawOp& op) {
    const Rgb c = rgb(hardcopy_colour(g.p, op.colour));
    out += num(c.r) + " " + num(c.g) + " " + num(c.b) + " setrgbcolor\n";
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    // A single point makes no line, and an empty shape has no x[0] to read, so both are dropped
    // before anything is written. The other sinks start the same way.
    if (n < 2) return;
    colour(op);
    // Width is at least one pixel before scaling, because a width of 0 means the thinnest line the
    // device can draw in PostScript and would vary from printer to printer.
    out += num(std::max(1, op.line_width) * g.k) + " setlinewidth [" + dashes(op.line) + "] 0 setdash\n";
    out += "newpath " + num(g.X(x[0])) + " " + num(g.Y(y[0])) + " moveto\n";
    for (int i = 1; i < n; ++i) out += num(g.X(x[i])) + " " + num(g.Y(y[i])) + " lineto\n";
    if (closed) out += "closepath ";
    out += fill ? "fill\n" : "stroke\n";
  }
  void text(const DrawOp& op, std::string_view t) {
    colour(op);
    out += "/" + std::string(ps_font(op)) + " findfont " + num(op.text_height * g.k) + " scalefont setfont\n";
    // Moving the origin to the anchor and rotating there first means the justification offset that
    // follows runs along the text's own baseline at any angle. gsave and grestore keep this
    // transform from reaching the next primitive.
    out += "gsave " + num(g.X(op.x[0])) + " " + num(g.Y(op.y[0])) + " translate " + num(text_degrees(op)) + " rotate ";
    const std::string s = ps_string(t);
    // stringwidth leaves the x and y advance on the stack and pop drops y, so the interpreter
    // measures the text itself. Dividing by -2 starts a centred string half its width to the left;
    // neg moves a right-justified one by its full width.
    if (op.justify == TextJustify::Centre) out += s + " stringwidth pop -2 div 0 moveto ";
    else if (op.justify == TextJustify::Right) out += s + " stringwidth pop neg 0 moveto ";
    else out += "0 0 moveto ";
    out += s + " show grestore\n";
  }
};

struct PdfSink {
  PointsPage g;
  std::string out;
  void colour(const DrawOp& op, bool fill) {
    const Rgb c = rgb(hardcopy_colour(g.p, op.colour));
    // PDF keeps separate colours for filling (rg) and stroking (RG), so the operator has to match
    // the f or S that ends the path. Text is painted with the fill colour.
    out += num(c.r) + " " + num(c.g) + " " + num(c.b) + (fill ? " rg\n" : " RG\n");
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    colour(op, fill);
    out += num(std::max(1, op.line_width) * g.k) + " w [" + dashes(op.line) + "] 0 d\n";
    out += num(g.X(x[0])) + " " + num(g.Y(y[0])) + " m\n";
    for (int i = 1; i < n; ++i) out += num(g.X(x[i])) + " " + num(g.Y(y[i])) + " l\n";
    if (closed) out += "h ";
    out += fill ? "f\n" : "S\n";
  }
  void text(const DrawOp& op, std::string_view t) {
    colour(op, true);
    const double a = text_degrees(op) * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double size = op.text_height * g.k;
    // Width by the fixed metrics (0.6 of the size a character) for justification.
    const double w = (op.justify == TextJustify::Left ? 0.0 : op.justify == TextJustify::Centre ? 0.5 : 1.0) * 0.6 *
                     size * static_cast<double>(t.size());
    // Moves the start back along the baseline by the estimated width. Ten centred characters at
    // size 12 are taken as 72 points wide, so w is 36: level text starts 36 points further left,
    // text at 90 degrees 36 points lower.
    const double x = g.X(op.x[0]) - w * c, y = g.Y(op.y[0]) - w * s;
    // These numbers are the resource names F1 to F4 that write_pdf declares in the page object; a
    // change in one place needs the same change in the other.
    const int f = op.font == font_courier ? 1 : op.font == font_times ? 3 : op.font == font_symbol ? 4 : 2;
    // The six numbers before Tm are the text matrix: cosine and sine give the rotation and the
    // last two the starting point, so no separate translate or rotate is needed.
    out += "BT /F" + std::to_string(f) + " " + num(size) + " Tf " + num(c) + " " + num(s) + " " + num(-s) + " " +
           num(c) + " " + num(x) + " " + num(y) + " Tm " + ps_string(t) + " Tj ET\n";
  }
};

std::string xml_text(std::string_view t) {
  std::string s;
  for (char c : t) {
    // Works on one byte at a time, so the bytes of a multi-byte character pass through unchanged.
    if (c == '<') s += "&lt;";
    else if (c == '>') s += "&gt;";
    else if (c == '&') s += "&amp;";
    else if (c == '"') s += "&quot;";
    else s += c;
  }
  return s;
}

struct SvgSink {
  const HardcopyPage& p;
  std::string out;
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const std::string c = hex(hardcopy_colour(p, op.colour));
    // Coordinates go out as raw pixels because write_svg sets the viewBox to the page's pixel
    // size; the viewer scales them, line widths and dashes together.
    out += "<path d=\"M" + num(x[0]) + " " + num(y[0]);
    for (int i = 1; i < n; ++i) out += " L" + num(x[i]) + " " + num(y[i]);
    out += closed ? " Z\"" : "\"";
    // Filled shapes have no stroke, which would otherwise widen them by half a line width on each
    // side.
    if (fill) {
      out += " fill=\"" + c + "\" stroke=\"none\"/>\n";
    } else {
      out += " fill=\"none\" stroke=\"" + c + "\" stroke-width=\"" + std::to_string(std::max(1, op.line_width)) + "\"";
      if (*dashes(op.line)) out += std::string(" stroke-dasharray=\"") + dashes(op.line) + "\"";
      out += "/>\n";
    }
  }
  void text(const DrawOp& op, std::string_view t) {
    const char* family = op.font == font_courier ? "Liberation Mono, monospace"
                         : op.font == font_times ? "Liberation Serif, serif"
                                                 : "Liberation Sans, DejaVu Sans, sans-serif";
    std::string s;
    // Symbol text is replaced by the characters it stands for and then set in the sans-serif
    // family. Where symbol_glyph gives nothing, the original character is kept.
    if (op.font == font_symbol) {
      for (char ch : t) {
        const std::string_view gl = symbol_glyph(ch);
        if (gl.empty()) s += ch;
        else s += gl;
      }
    } else {
      s = std::string(t);
    }
    out += "<text x=\"" + num(op.x[0]) + "\" y=\"" + num(op.y[0]) + "\" font-family=\"" + family + "\" font-size=\"" +
           num(op.text_height) + "\" fill=\"" + hex(hardcopy_colour(p, op.colour)) + "\"";
    if (op.text_style & text_bold) out += " font-weight=\"bold\"";
    if (op.text_style & text_italic) out += " font-style=\"italic\"";
    if (op.text_style & text_underline) out += " text-decoration=\"underline\"";
    if (op.justify != TextJustify::Left)
      out += op.justify == TextJustify::Centre ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    // SVG rotates clockwise for positive angles because its y axis points down, hence the minus
    // sign. Naming the anchor as centre keeps the text's start, middle or end in place, whichever
    // text-anchor chose.
    if (text_degrees(op) != 0.0)
      out += " transform=\"rotate(" + num(-text_degrees(op)) + " " + num(op.x[0]) + " " + num(op.y[0]) + ")\"";
    // Escaping comes after the glyph substitution, so what is escaped is the text actually
    // written.
    out += ">" + xml_text(s) + "</text>\n";
  }
};

// DXF colour numbers of AutoCAD's index: the nearest of the seven basic
// colours, 8 dark and 9 light grey (by squared distance in rgb).
int aci(int c) {
  // White is in the table as 255 besides the colours named above, so a white background is not
  // mistaken for light grey.
  static constexpr int table[][4] = {{1, 255, 0, 0},   {2, 255, 255, 0},   {3, 0, 255, 0},     {4, 0, 255, 255},
                                     {5, 0, 0, 255},   {6, 255, 0, 255},   {7, 0, 0, 0},       {8, 128, 128, 128},
                                     {9, 192, 192, 192}, {255, 255, 255, 255}};
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  int best = 7, dist = 1 << 30;
  for (const auto& t : table) {
    const int d = (r - t[1]) * (r - t[1]) + (g - t[2]) * (g - t[2]) + (b - t[3]) * (b - t[3]);
    // The strict comparison lets the earlier entry win a tie: grey 64, 64, 64 is equally far
    // (12288) from black and from 128 grey, and comes out as 7.
    if (d < dist) dist = d, best = t[0];
  }
  return best;
}

struct DxfSink {
  const HardcopyPage& p;
  std::string out;
  double X(float x) const { return x * page_mm(p); }
  double Y(float y) const { return (p.height - y) * page_mm(p); }
  // DXF is a flat list of group codes and values, each on a line of its own. Everything in the
  // file goes through here, so the two stay in step.
  void pair(int code, const std::string& v) { out += std::to_string(code) + "\n" + v + "\n"; }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const std::string colour = std::to_string(aci(hardcopy_colour(p, op.colour)));
    // A SOLID has four corners at most, so larger shapes go on to the POLYLINE below.
    if (fill && n <= 4) {  // SOLID: corners 1, 2, 4, 3 in the file's order
      pair(0, "SOLID");
      pair(8, "0");
      pair(62, colour);
      // SOLID takes its corners in zigzag order, so for a rectangle the last two are swapped; in
      // outline order it would fill as a bow tie. A triangle repeats its third corner as the
      // fourth.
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
    // Announces that VERTEX entities follow, which SEQEND must close. Group 70 below carries the
    // closed flag, so the first point need not be repeated.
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
    // With a horizontal justification other than left, DXF readers place the text by the second
    // alignment point, 11/21/31, and not by 10/20/30, so the anchor is written there as well.
    if (op.justify != TextJustify::Left) {
      pair(72, op.justify == TextJustify::Centre ? "1" : "2");
      pair(11, num(X(op.x[0])));
      pair(21, num(Y(op.y[0])));
      pair(31, "0");
    }
  }
};

}  // namespace

std::string write_postscript(const HardcopyPage& p) {
  PsSink s{{p, 72.0 / 25.4 * page_mm(p)}, {}};
  // The bounding box must be whole numbers and is rounded up so that no edge is cut: 600 x 400
  // pixels at 0.25 mm a pixel are 425.197 x 283.465 points and give 426 x 284.
  const int w = static_cast<int>(std::ceil(p.width * s.g.k)), h = static_cast<int>(std::ceil(p.height * s.g.k));
  s.out = "%!PS-Adobe-3.0\n%%Creator: korv\n%%BoundingBox: 0 0 " + std::to_string(w) + " " + std::to_string(h) +
          "\n%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n1 setlinejoin\n";
  walk(p, s);
  s.out += "showpage\n%%EOF\n";
  return s.out;
}

std::string write_pdf(const HardcopyPage& p) {
  PdfSink s{{p, 72.0 / 25.4 * page_mm(p)}, {}};
  // The drawing comes first because object 4, the page's content, has to state its length in
  // bytes.
  walk(p, s);
  const std::string w = num(p.width * s.g.k), h = num(p.height * s.g.k);
  // An object's number is its index plus one, and references such as "4 0 R" and "5 0 R" are
  // written out by hand, so inserting or reordering entries means renumbering them.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
          "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R >> >> >>",
      "<< /Length " + std::to_string(s.out.size()) + " >>\nstream\n" + s.out + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"};
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken just before the object is appended, so it is the byte position from the
    // start of the file where "N 0 obj" begins, as the xref table requires.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char b[24];
    // Each xref entry is exactly 20 bytes, including the blank before the line feed; readers find
    // entries by multiplication, so the padding matters.
    std::snprintf(b, sizeof b, "%010zu 00000 n \n", o);
    out += b;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string write_svg(const HardcopyPage& p) {
  SvgSink s{p, {}};
  // Width and height give the paper size in millimetres while the viewBox counts pixels, which
  // lets the sink write page coordinates without conversion.
  s.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
          num(p.request.width_mm) + "mm\" height=\"" + num(p.request.height_mm) + "mm\" viewBox=\"0 0 " +
          std::to_string(p.width) + " " + std::to_string(p.height) + "\" shape-rendering=\"crispEdges\">\n";
  walk(p, s);
  s.out += "</svg>\n";
  return s.out;
}

std::string write_dxf(const HardcopyPage& p) {
  DxfSink s{p, {}};
  s.pair(0, "SECTION");
  s.pair(2, "HEADER");
  s.pair(9, "$ACADVER");
  // AC1009 names the release 12 format, which fits the POLYLINE, VERTEX and SEQEND entities used
  // here.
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

namespace korv::gui::detail {
namespace {

// Windows metafile records (16-bit words, little-endian), in pixels of the page.
struct WmfSink {
  const HardcopyPage& p;
  std::string out;
  // The longest record so far in words. The file header needs it, so it can be written only after
  // the last record.
  unsigned max_record = 0;
  void word(int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  void colour_ref(int rgb) {
    word(rgb & 0xFFFF);
    word((rgb >> 16) & 0xFF);
  }
  // A record of `words` parameter words; the caller writes them.
  void record(int function, unsigned words) {
    // A record's size counts its own three leading words, two for the size and one for the
    // function. The count must agree with what the caller then writes, or a reader loses its place
    // for the rest of the file.
    const unsigned size = 3 + words;
    max_record = std::max(max_record, size);
    word(static_cast<int>(size & 0xFFFF));
    word(static_cast<int>(size >> 16));
    word(function);
  }
  // Coordinates are signed 16-bit in this format; clamping keeps a point far off the page from
  // wrapping round to the opposite side.
  static int coord(float v) { return static_cast<int>(std::lround(std::clamp(v, -32000.0f, 32000.0f))); }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const int c = hardcopy_colour(p, op.colour);
    record(0x02FA, 5);  // CreatePenIndirect: slot 0
    word(fill ? 5 : 0);  // null pen under a fill
    word(std::max(1, op.line_width));
    word(0);
    colour_ref(c);
    record(0x02FC, 4);  // CreateBrushIndirect: slot 1
    word(fill ? 0 : 1);
    colour_ref(c);
    word(0);
    // Objects are not named on creation: each takes the lowest free slot. The pen therefore lands
    // in 0 and the brush in 1 as long as every shape and string deletes what it made.
    for (int slot : {0, 1}) {
      record(0x012D, 1);  // SelectObject
      word(slot);
    }
    // The point count is a 16-bit field too, so very long lines are cut off at 16000 points.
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
    const std::string face = op.font == font_courier ? "Courier New" : op.font == font_times ? "Times New Roman"
                             : op.font == font_symbol ? "Symbol" : "Arial";
    record(0x02FB, 9 + 16);  // CreateFontIndirect: slot 0
    // A negative height asks for the character height itself, without the internal leading that a
    // positive one includes.
    word(-static_cast<int>(std::lround(op.text_height)));
    word(0);
    const int tenths = static_cast<int>(std::lround(text_degrees(op) * 10));
    word(tenths);
    word(tenths);
    word(op.text_style & text_bold ? 700 : 400);
    // Two byte fields in one word: italic in the low byte, underline in the high one, so both
    // together give 0x101.
    word((op.text_style & text_italic ? 1 : 0) | (op.text_style & text_underline ? 0x100 : 0));
    word(op.font == font_symbol ? 0x0200 : 0);  // strike-out 0; charset symbol 2
    word(0);
    word(0);
    std::string name(32, '\0');
    // Copies at most 31 of the 32 bytes, so the name keeps its terminating zero.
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
    // Records consist of whole words, so an odd string gets a padding byte while len keeps the
    // true count: "abc" occupies 4 bytes with a count of 3.
    if (s.size() % 2) s += '\0';
    record(0x0521, 3 + static_cast<unsigned>(s.size()) / 2);  // TextOut
    word(static_cast<int>(len));
    out += s;
    // Metafile parameters are stored in reverse order of the call's arguments, hence y before x
    // here and height before width in SetWindowExt.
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
  // The closing record, function 0 with no parameters. It has to be in place before the sizes
  // below are worked out, since they include it.
  s.record(0x0000, 0);
  // The placeable header: bounding box in pixels, dots_per_mm * 25.4 an inch.
  std::string head;
  auto w16 = [&](int v) {
    head += static_cast<char>(v & 0xFF);
    head += static_cast<char>((v >> 8) & 0xFF);
  };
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
  // The checksum is the exclusive or of the ten words before it, so it has to be computed after
  // they are all in head and before anything else is added.
  int sum = 0;
  for (size_t i = 0; i < head.size(); i += 2)
    sum ^= static_cast<unsigned char>(head[i]) | (static_cast<unsigned char>(head[i + 1]) << 8);
  w16(sum);
  // Length in words of the metafile proper: its 9-word header and the records, but not the 11-word
  // placeable header in front.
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

namespace korv::gui::detail {
namespace {

// Enhanced metafile records (32-bit little-endian), in pixels of the page.
struct EmfSink {
  const HardcopyPage& p;
  std::string out;
  // Counted by record() as it goes; write_emf puts the total into the header.
  unsigned records = 0;
  void u32(unsigned v) {
    for (int b = 0; b < 32; b += 8) out += static_cast<char>((v >> b) & 0xFF);
  }
  void i32(int v) { u32(static_cast<unsigned>(v)); }
  void u16(unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  static int coord(float v) { return static_cast<int>(std::lround(std::clamp(v, -1e6f, 1e6f))); }
  static unsigned colour_ref(int rgb) { return static_cast<unsigned>(rgb & 0xFFFFFF); }
  // Unlike the WMF form, the size is in bytes and includes the 8 bytes of type and size written
  // here. It must be a multiple of four.
  void record(unsigned type, unsigned bytes) {  // bytes: the whole record
    u32(type);
    u32(bytes);
    ++records;
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const unsigned c = colour_ref(hardcopy_colour(p, op.colour));
    // Here the handle numbers are chosen by the file: 1 for the pen, 2 for the brush, 3 for the
    // font. They are reused for each primitive, and the header's handle count depends on them.
    record(38, 28);  // CreatePen: handle 1
    u32(1);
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
    // Polygon and Polyline records carry their bounding box ahead of the points, so the points are
    // run through once before they are written.
    int x0 = coord(x[0]), x1 = x0, y0 = coord(y[0]), y1 = y0;
    for (int i = 1; i < n; ++i) {
      x0 = std::min(x0, coord(x[i])), x1 = std::max(x1, coord(x[i]));
      y0 = std::min(y0, coord(y[i])), y1 = std::max(y1, coord(y[i]));
    }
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
    const std::string face = op.font == font_courier ? "Courier New" : op.font == font_times ? "Times New Roman"
                             : op.font == font_symbol ? "Symbol" : "Arial";
    // The 92 bytes are five 32-bit numbers, eight single bytes and a face name of 32 UTF-16 units;
    // together with type, size and handle that makes 104.
    record(82, 12 + 92);  // ExtCreateFontIndirectW: handle 3, a LOGFONTW
    u32(3);
    i32(-static_cast<int>(std::lround(op.text_height)));
    i32(0);
    const int tenths = static_cast<int>(std::lround(text_degrees(op) * 10));
    i32(tenths);
    i32(tenths);
    i32(op.text_style & text_bold ? 700 : 400);
    out += static_cast<char>(op.text_style & text_italic ? 1 : 0);
    out += static_cast<char>(op.text_style & text_underline ? 1 : 0);
    out += '\0';
    out += static_cast<char>(op.font == font_symbol ? 2 : 0);
    u32(0);  // precisions, quality, pitch
    for (int i = 0; i < 32; ++i) u16(i < static_cast<int>(face.size()) ? static_cast<unsigned char>(face[static_cast<size_t>(i)]) : 0);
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
    // The string is padded to a multiple of four bytes so that the spacing array behind it is
    // aligned. For three letters chars is 8, off_dx is 84 and the whole record is 96 bytes.
    const unsigned chars = (2 * n + 3) & ~3u, dx = 4 * n;
    const unsigned off_string = 76, off_dx = off_string + chars;
    record(84, off_dx + dx);  // ExtTextOutW
    i32(0), i32(0), i32(-1), i32(-1);  // bounds not given
    u32(1);                             // compatible graphics mode
    u32(0), u32(0);                     // scales
    i32(coord(op.x[0]));
    i32(coord(op.y[0]));
    u32(n);
    u32(off_string);
    u32(0);
    i32(0), i32(0), i32(-1), i32(-1);
    u32(off_dx);
    for (unsigned char ch : s) u16(ch);
    for (unsigned k = 2 * n; k < chars; ++k) out += '\0';
    // One advance per character, all equal to text_width, so the spacing follows the request's
    // character width and not the font's own.
    for (unsigned k = 0; k < n; ++k) i32(static_cast<int>(std::lround(op.text_width)));
    record(40, 12);
    u32(3);
  }
};

}  // namespace

std::string write_emf(const HardcopyPage& p) {
  EmfSink s{p, {}};
  walk(p, s);
  // The end record goes through the same sink so that it is included in both the record count and
  // the byte count.
  s.record(14, 20);  // EOF
  s.u32(0);
  s.u32(16);
  s.u32(20);
  // A second sink builds the header, which comes first in the file but needs the totals of the
  // finished records. Its own counter is not used; the + 1 below stands for the header record.
  EmfSink h{p, {}};
  const unsigned bytes = 88 + static_cast<unsigned>(s.out.size());
  h.record(1, 88);
  h.i32(0), h.i32(0), h.i32(p.width - 1), h.i32(p.height - 1);  // bounds, pixels
  // At 0.25 mm a pixel, 600 pixels are 150 mm and give 15000 in the frame's hundredths of a
  // millimetre.
  const int w_mm100 = static_cast<int>(std::lround(p.width * page_mm(p) * 100));
  const int h_mm100 = static_cast<int>(std::lround(p.height * page_mm(p) * 100));
  h.i32(0), h.i32(0), h.i32(w_mm100), h.i32(h_mm100);  // frame, 0.01 mm
  h.u32(0x464D4520);                                   // " EMF"
  h.u32(0x10000);
  h.u32(bytes);
  h.u32(s.records + 1);
  h.u16(4);  // handles: the table's slot 0 and three
  h.u16(0);
  h.u32(0), h.u32(0), h.u32(0);  // no description, no palette
  // The page itself is given as the reference device, in pixels and then in whole millimetres;
  // readers use the ratio of the two to relate pixel coordinates to the frame.
  h.i32(p.width), h.i32(p.height);
  h.i32(static_cast<int>(std::lround(p.width * page_mm(p)))), h.i32(static_cast<int>(std::lround(p.height * page_mm(p))));
  return h.out + s.out;
}

}  // namespace korv::gui::detail
