/*
 * Writes the page as SVG text whose coordinates are the page's own pixels, leaving the viewBox to
 * scale them to millimetres. The walk feeds a sink that turns paths, text and images into elements
 * between the opening and closing svg tags. Images go through the PNG writer and are embedded as
 * base64, so the result needs no companion files.
 */
#include "korv_gui_hardcopy_svg.h"

#include <algorithm>
#include <string>

#include "korv_gui_hardcopy_png.h"
#include "korv_gui_hardcopy_vector_internal.h"

namespace korv::gui::detail {
namespace {

std::string xml_text(std::string_view t) {
  std::string s;
  for (char c : t) {
    if (c == '<') s += "&lt;";
    else if (c == '>') s += "&gt;";
    else if (c == '&') s += "&amp;";
    else if (c == '"') s += "&quot;";
    else s += c;
  }
  return s;
}

// Holds the page by reference, so the page must outlive the sink.
struct SvgSink {
  const HardcopyPage& p;
  std::string out;
  void path(const float* x, const float* y, int n, bool closed, bool fill, const DrawOp& op) {
    if (n < 2) return;
    const std::string c = hex(hardcopy_colour(p, op.colour));
    // A stroke of odd width runs through the centres of the pixels the
    // raster draws (pixel i covers i .. i + 1): at the page's own size it
    // covers them whole without crisp-edge rendering, and scaled down it
    // thins to a lighter line instead of vanishing.
    const int width = std::max(1, op.line_width);
    // At width 1 a line at x = 10 moves to 10.5 and covers 10 to 11; at width 2 it stays and
    // covers 9 to 11. A fill has no stroke to centre and keeps its outline.
    const float d = !fill && width % 2 == 1 ? 0.5f : 0.0f;
    out += "<path d=\"M" + num(x[0] + d) + " " + num(y[0] + d);
    for (int i = 1; i < n; ++i) out += " L" + num(x[i] + d) + " " + num(y[i] + d);
    out += closed ? " Z\"" : "\"";
    if (fill) {
      out += " fill=\"" + c + "\" stroke=\"none\"/>\n";
    } else {
      out += " fill=\"none\" stroke=\"" + c + "\" stroke-width=\"" + std::to_string(width) + "\"";
      // An empty dash pattern means a solid line, and the attribute is left out.
      if (*dashes(op.line)) out += std::string(" stroke-dasharray=\"") + dashes(op.line) + "\"";
      out += "/>\n";
    }
  }
  void text(const DrawOp& op, std::string_view t) {
    const char* family = op.font == font_courier ? "Liberation Mono, monospace"
                         : op.font == font_times ? "Liberation Serif, serif"
                                                 : "Liberation Sans, DejaVu Sans, sans-serif";
    std::string s;
    if (op.font == font_symbol) {
      for (char ch : t) {
        // A character without a symbol glyph is kept as it is. Escaping waits until the element is
        // written, so it applies to the mapped text.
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
    // SVG's y axis points down and a positive angle turns clockwise, hence the minus sign. Turning
    // about the anchor point keeps the justification in place.
    if (text_degrees(op) != 0.0)
      out += " transform=\"rotate(" + num(-text_degrees(op)) + " " + num(op.x[0]) + " " + num(op.y[0]) + ")\"";
    out += ">" + xml_text(s) + "</text>\n";
  }
  // The image as an embedded PNG (RFC 2397 data URL, RFC 4648 base64).
  void image(const KeptOp& k) {
    // Works on a copy because write_png stores pixel values as given, so the page's colour mapping
    // has to be applied first.
    Image im = k.image;
    for (int& c : im.pixels) c = hardcopy_colour(p, c);
    const std::string png = write_png(im);
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    enc.reserve((png.size() + 2) / 3 * 4);
    for (size_t i = 0; i < png.size(); i += 3) {
      // The last group may hold one or two bytes, with = filling the missing digits: a single 0x4D
      // gives v = 0x4D0000, digits 19 and 16, and so TQ==.
      const size_t n = std::min<size_t>(3, png.size() - i);
      unsigned v = static_cast<unsigned char>(png[i]) << 16;
      if (n > 1) v |= static_cast<unsigned char>(png[i + 1]) << 8;
      if (n > 2) v |= static_cast<unsigned char>(png[i + 2]);
      enc += b64[(v >> 18) & 63];
      enc += b64[(v >> 12) & 63];
      enc += n > 1 ? b64[(v >> 6) & 63] : '=';
      enc += n > 2 ? b64[v & 63] : '=';
    }
    // Without preserveAspectRatio none, a viewer would fit the picture inside the rectangle in its
    // own proportions instead of filling it.
    out += "<image x=\"" + num(k.x[0]) + "\" y=\"" + num(k.y[0]) + "\" width=\"" + num(k.x[1] - k.x[0]) +
           "\" height=\"" + num(k.y[1] - k.y[0]) + "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64," +
           enc + "\"/>\n";
  }
};

}  // namespace

std::string write_svg(const HardcopyPage& p) {
  SvgSink s{p, {}};
  // A page 1000 pixels wide and 200 mm across makes one unit 0.2 mm when the height has the same
  // ratio.
  s.out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"" +
      num(p.request.width_mm) + "mm\" height=\"" + num(p.request.height_mm) + "mm\" viewBox=\"0 0 " +
      std::to_string(p.width) + " " + std::to_string(p.height) + "\">\n";
  walk(p, s);
  s.out += "</svg>\n";
  return s.out;
}

}  // namespace korv::gui::detail
