/*
 * Draws one text primitive into an integer-pixel image by having Qt paint it on a small mask and
 * copying the result across. The font and string helpers turn the primitive's font number, size,
 * style and bytes into what Qt needs, and the raster function measures, turns and clips the text
 * with them. The mask's alpha serves only as a code for ink or box, so the drawing has to stay
 * unsmoothed.
 */
#include "korv_gui_qt_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <string>

#include "korv_gui_draw.h"

namespace korv::gui {
namespace {

// A hardcopy's text: the windows' faces (font 0 as Liberation Sans),
// unsmoothed.
QFont hardcopy_font(const DrawOp& op) {
  QFont font = qt_detail::text_font(op, QFont("Liberation Sans"));
  // A smoothed glyph edge would have an alpha between 0 and 255, which the copy in qt_raster_text
  // would take for the opaque box and paint in the background colour.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

namespace qt_detail {

QFont text_font(const DrawOp& op, const QFont& fallback) {
  QFont font = fallback;
  switch (op.font) {
    case font_courier: font = QFont("Liberation Mono"); break;
    case font_helvetica: font = QFont("Liberation Sans"); break;
    case font_times: font = QFont("Liberation Serif"); break;
    case font_symbol: font = QFont("DejaVu Sans"); break;
    default: break;
  }
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(op.text_height))));
  font.setBold((op.text_style & text_bold) != 0);
  font.setItalic((op.text_style & text_italic) != 0);
  font.setUnderline((op.text_style & text_underline) != 0);
  if (op.font != 0 && op.text_width > 0) {  // width as its own fraction
    // Measured after size, bold and italic are set, since they change the average width. A
    // text_width of 6 against a natural 8 gives a stretch of 75 percent.
    const double natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0) font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * op.text_width / natural)), 1, 4000));
  }
  return font;
}

QString text_string(const DrawOp& op) {
  if (op.font != font_symbol) return QString::fromUtf8(op.text.data(), static_cast<qsizetype>(op.text.size()));
  std::string s;
  for (char c : op.text) {
    const std::string_view g = symbol_glyph(c);
    if (g.empty())
      s += c;
    else
      s += g;
  }
  return QString::fromStdString(s);
}

}  // namespace qt_detail

// False also when op has no point or the image has no area. Empty text, or text wholly off the
// image, counts as done and returns true.
bool qt_raster_text(Image& im, const DrawOp& op, int background) {
  if (!QGuiApplication::instance() || op.count < 1 || im.width < 1 || im.height < 1) return false;
  if (op.text.empty()) return true;
  const QFont font = hardcopy_font(op);
  const QString text = qt_detail::text_string(op);
  const QFontMetrics fm(font);
  const int w = fm.horizontalAdvance(text);
  const int shift = op.justify == TextJustify::Centre ? -w / 2 : op.justify == TextJustify::Right ? -w : 0;
  QTransform turn;
  turn.translate(op.x[0], op.y[0]);
  // Qt turns clockwise for positive angles with y downwards, so the angles are negated; a vertical
  // text at angle 0 gets -90 and reads upwards.
  turn.rotate(-(op.vertical ? 90.0 : 0.0) - op.text_angle);
  // The text's box with room for an italic's lean, on the image.
  const int pad = 2 + fm.height() / 3;
  const QRect box = turn.mapRect(QRectF(shift - pad, -fm.ascent() - pad, w + 2 * pad, fm.height() + 2 * pad))
                        .toAlignedRect()
                        .intersected(QRect(0, 0, im.width, im.height));
  if (box.isEmpty()) return true;
  // Drawn as alpha: 255 the ink, 100 the opaque box behind it.
  QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.translate(-box.left(), -box.top());
    // Combined with the translation above (true); replacing it would lose the shift that puts the
    // box's corner at the mask's origin.
    p.setTransform(turn, true);
    p.setFont(font);
    // Filled before the text, so that the ink's 255 replaces the box's 100 where they overlap.
    if (op.text_style & text_opaque) p.fillRect(QRect(shift, -fm.ascent(), w, fm.height()), QColor(0, 0, 0, 100));
    p.setPen(QColor(0, 0, 0, 255));
    p.drawText(shift, 0, text);
  }
  const int colour = op.colour & 0xFFFFFF;
  const bool xor_mode = op.mode == DrawMode::Xor;
  for (int y = 0; y < box.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < box.width(); ++x) {
      const int a = qAlpha(row[x]);
      if (a == 0) continue;
      int& px = im.pixels[static_cast<size_t>(box.top() + y) * static_cast<size_t>(im.width) +
                          static_cast<size_t>(box.left() + x)];
      // Only ink obeys the Xor mode; box pixels take the background in either mode.
      if (a == 255)
        px = xor_mode ? (px ^ colour) : colour;
      else
        px = background & 0xFFFFFF;
    }
  }
  return true;
}

}  // namespace korv::gui
