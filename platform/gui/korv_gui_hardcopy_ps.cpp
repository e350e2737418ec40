#include "korv_gui_hardcopy_ps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

// The text faces, each written in Latin-1 under the name with "-Latin1".
constexpr const char* text_faces[] = {"Courier",     "Courier-Bold",   "Courier-Oblique",    "Courier-BoldOblique",
                                      "Times-Roman", "Times-Bold",     "Times-Italic",       "Times-BoldItalic",
                                      "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};

std::string ps_font(const DrawOp& op) {
  if (op.font == font_symbol) return "Symbol";
  const int b = op.text_style & text_bold ? 1 : 0, i = op.text_style & text_italic ? 2 : 0;
  const int face = op.font == font_courier ? 0 : op.font == font_times ? 4 : 8;
  return std::string(text_faces[face + b + i]) + "-Latin1";
}

// The text faces re-encoded with ISOLatin1Encoding (PostScript Language
// Reference 5.9.1), its quotes at 39 and 96 put back to the ASCII ones.
std::string latin1_prolog() {
  std::string s = "%%BeginProlog\n/korv-latin1 { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } "
                  "ifelse } forall /Encoding ISOLatin1Encoding 256 array copy dup 39 /quotesingle put dup 96 /grave "
                  "put def currentdict end definefont pop } bind def\n";
  for (const char* f : text_faces) s += "/" + std::string(f) + "-Latin1 /" + f + " korv-latin1\n";
  return s + "%%EndProlog\n";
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
    out += "/" + ps_font(op) + " findfont " + num(op.text_height * g.k) + " scalefont setfont\n";
    out += "gsave " + num(g.X(op.x[0])) + " " + num(g.Y(op.y[0])) + " translate " + num(text_degrees(op)) + " rotate ";
    const std::string s = ps_string(page_font_text(op, t));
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

bool postscript_is_eps(const HardcopyPage& p) {
  std::string ext = std::filesystem::path(p.request.path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".eps";
}

}  // namespace

// A page asks for its medium (Document Structuring Conventions 3.0,
// %%DocumentMedia and %%Orientation; PostScript Language Reference 6.1.1,
// setpagedevice) with the short side across, a landscape drawing turned a
// quarter anticlockwise on it, so that a printer's or a viewer's A4 shows it
// whole.  An encapsulated file (.eps) has its drawing as it is and only its
// bounding box: setpagedevice is not allowed in one.
std::string write_postscript(const HardcopyPage& p) {
  PsSink s{{p, points_a_pixel(p)}, {}};
  const double w = p.width * s.g.k, h = p.height * s.g.k;
  const bool eps = postscript_is_eps(p), turned = !eps && w > h;
  const double mw = turned ? h : w, mh = turned ? w : h;  // the medium, short side across
  const std::string box = "0 0 " + std::to_string(static_cast<int>(std::ceil(mw - 1e-3))) + " " +
                          std::to_string(static_cast<int>(std::ceil(mh - 1e-3)));
  s.out = eps ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
  s.out += "%%Creator: korv\n%%BoundingBox: " + box + "\n%%HiResBoundingBox: 0 0 " + num(mw) + " " + num(mh) +
           "\n%%LanguageLevel: 2\n%%Pages: 1\n";
  if (!eps) {
    const long iw = std::lround(mw), ih = std::lround(mh);
    const char* name = iw == 595 && ih == 842 ? "A4" : iw == 612 && ih == 792 ? "Letter" : "Plain";
    s.out += std::string("%%DocumentMedia: ") + name + " " + num(mw) + " " + num(mh) + " 0 () ()\n%%Orientation: " +
             (turned ? "Landscape" : "Portrait") + "\n";
  }
  s.out += "%%EndComments\n" + latin1_prolog();
  if (!eps)
    s.out += "%%BeginSetup\n/setpagedevice where { pop << /PageSize [" + num(mw) + " " + num(mh) +
             "] >> setpagedevice } if\n%%EndSetup\n";
  s.out += "%%Page: 1 1\n";
  if (!eps) s.out += std::string("%%PageOrientation: ") + (turned ? "Landscape" : "Portrait") + "\n";
  if (turned) s.out += num(mw) + " 0 translate 90 rotate\n";
  s.out += "1 setlinejoin\n";
  walk(p, s);
  s.out += "showpage\n%%EOF\n";
  return s.out;
}

}  // namespace korv::gui::detail
