/*
 * Turns a page of drawing operations into a complete PDF held in one string. The walk drives a
 * sink that appends path and text operators to the content stream and sets image objects aside,
 * leaving a reference to them in the stream. Once the walk is done, the stream's length and the
 * number of images are known, so the objects can be numbered, joined and indexed by byte offset.
 */
#include "korv_gui_hardcopy_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

struct PdfSink {
  PointsPage g;
  std::string out;
  std::vector<std::string> images;  // the image objects, named /Im0, /Im1, ...
  // PDF keeps separate colours for filling and stroking: rg sets the first, RG the second. Text is
  // painted with the fill colour.
  void colour(const DrawOp& op, bool fill) {
    const Rgb c = rgb(hardcopy_colour(g.p, op.colour));
    out += num(c.r) + " " + num(c.g) + " " + num(c.b) + (fill ? " rg\n" : " RG\n");
  }
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    // A path of fewer than two points leaves nothing in the stream, not even its colour.
    if (n < 2) return;
    colour(op, fill);
    out += num(std::max(1, op.line_width) * g.k) + " w [" + dashes(op.line) + "] 0 d\n";
    out += num(g.X(x[0])) + " " + num(g.Y(y[0])) + " m\n";
    for (int i = 1; i < n; ++i) out += num(g.X(x[i])) + " " + num(g.Y(y[i])) + " l\n";
    if (closed) out += "h ";
    out += fill ? "f\n" : "S\n";
  }
  void text(const DrawOp& op, std::string_view kit_text) {
    const std::string t = page_font_text(op, kit_text);
    colour(op, true);
    const double a = text_degrees(op) * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double size = op.text_height * g.k;
    // Width by the fixed metrics (0.6 of the size a character) for justification.
    const double w = (op.justify == TextJustify::Left     ? 0.0
                      : op.justify == TextJustify::Centre ? 0.5
                                                          : 1.0) *
                     0.6 * size * static_cast<double>(t.size());
    // The start moves back along the baseline, so justification also holds for turned text. Five
    // centred characters at size 10 give w = 0.5 * 0.6 * 10 * 5 = 15: level text starts 15 points
    // to the left, text at 90 degrees 15 points lower.
    const double x = g.X(op.x[0]) - w * c, y = g.Y(op.y[0]) - w * s;
    // These numbers must match the /F1 to /F4 resources in write_pdf; a font not listed here falls
    // to 2, Helvetica.
    const int f = op.font == font_courier ? 1 : op.font == font_times ? 3 : op.font == font_symbol ? 4 : 2;
    out += "BT /F" + std::to_string(f) + " " + num(size) + " Tf " + num(c) + " " + num(s) + " " + num(-s) + " " +
           num(c) + " " + num(x) + " " + num(y) + " Tm " + ps_string(t) + " Tj ET\n";
  }
  // An image XObject painted on the unit square scaled to its rectangle
  // (PDF Reference 1.4, 4.8.4).
  void image(const KeptOp& k) {
    const Image& im = k.image;
    const std::string data = hex_pixels(g.p, im);
    // The unit square grows upward from its origin, so it is placed at y[1], the lower edge of the
    // rectangle. The name takes the index the image is about to get, so this has to run before the
    // push_back.
    out += "q " + num((k.x[1] - k.x[0]) * g.k) + " 0 0 " + num((k.y[1] - k.y[0]) * g.k) + " " + num(g.X(k.x[0])) + " " +
           num(g.Y(k.y[1])) + " cm /Im" + std::to_string(images.size()) + " Do Q\n";
    images.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(im.width) + " /Height " +
                     std::to_string(im.height) +
                     " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [/ASCIIHexDecode /RunLengthDecode] /Length " +
                     std::to_string(data.size()) + " >>\nstream\n" + data + "endstream");
  }
};

}  // namespace

std::string write_pdf(const HardcopyPage& p) {
  PdfSink s{{p, points_a_pixel(p)}, {}, {}};
  // Has to come before the objects are built, as they embed the finished stream and its size.
  walk(p, s);
  const std::string w = num(p.width * s.g.k), h = num(p.height * s.g.k);
  // Images are the objects after the four fonts.
  std::string xobjects;
  if (!s.images.empty()) {
    xobjects = " /XObject <<";
    // Objects 1 to 8 are the catalogue, page tree, page, contents and four fonts, so /Im0 is
    // object 9 and /Im2 object 11. Another object placed ahead of the images would shift this
    // base.
    for (size_t i = 0; i < s.images.size(); ++i)
      xobjects += " /Im" + std::to_string(i) + " " + std::to_string(9 + i) + " 0 R";
    xobjects += " >>";
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
          "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R /F4 8 0 R >>" + xobjects + " >> >>",
      "<< /Length " + std::to_string(s.out.size()) + " >>\nstream\n" + s.out + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"};
  for (std::string& im : s.images) objects.push_back(std::move(im));
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object's header is appended, since the table must point at the object
    // number itself.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char b[24];
    // A cross-reference entry is exactly 20 bytes, counting the space before the newline; readers
    // find entries by that fixed size.
    std::snprintf(b, sizeof b, "%010zu 00000 n \n", o);
    out += b;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace korv::gui::detail
