// The layer's bitmap font and its text raster.
#include <gtest/gtest.h>

#include <string>

#include "korv_gui.h"
#include "korv_gui_raster_internal.h"

namespace korv::gui {
namespace korv_gui_raster_font_test {

TEST(GuiRasterFont, EveryPrintableCharacterHasItsOwnGlyph) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const unsigned char* g = detail::raster_glyph(c);
    ASSERT_NE(g, nullptr) << static_cast<int>(c);
    int ink = 0;
    for (int r = 0; r < 9; ++r) {
      EXPECT_EQ(g[r] & ~0x1F, 0) << "only five columns: " << static_cast<int>(c);
      ink += g[r] != 0;
    }
    EXPECT_EQ(ink == 0, c == U' ') << static_cast<int>(c);
    for (char32_t d = 0x20; d < c; ++d)
      EXPECT_NE(std::string(reinterpret_cast<const char*>(g), 9),
                std::string(reinterpret_cast<const char*>(detail::raster_glyph(d)), 9))
          << static_cast<int>(c) << " looks like " << static_cast<int>(d);
  }
  // The degree, the Angstrom's ring, micro and the Greek the symbol font gives.
  for (char32_t c : {U'°', U'Å', U'µ', U'±', U'²', U'α', U'β', U'γ', U'θ', U'λ', U'μ', U'π', U'σ', U'χ', U'ω', U'Δ',
                     U'Θ', U'Σ', U'Φ', U'Ω', U'Α'})
    EXPECT_NE(detail::raster_glyph(c), nullptr) << static_cast<int>(c);
  EXPECT_EQ(detail::raster_glyph(U'\u4e00'), nullptr);
  // Glyphs with a tail go below the baseline; capitals do not.
  for (char c : {'g', 'j', 'p', 'q', 'y'}) EXPECT_NE(detail::raster_glyph(static_cast<char32_t>(c))[8], 0) << c;
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(detail::raster_glyph(static_cast<char32_t>(c))[7], 0) << c;
}

TEST(GuiRasterFont, TextCodesDecodeUtf8LatinOneAndSymbol) {
  DrawOp op;
  op.text = "2\xCE\xB8 10\xC2\xB0 \xC5";  // 2θ 10° and a lone Latin-1 Å
  EXPECT_EQ(detail::raster_text_codes(op), U"2θ 10° Å");
  op.font = font_symbol;
  op.text = "q l1";
  EXPECT_EQ(detail::raster_text_codes(op), U"θ λ1");
}

// At one pixel a glyph cell (a character 6 x 10 pixels) each inked cell is
// one pixel: written across, its rows above the anchor; upwards (vertical
// or at 90 degrees), its columns up from the anchor and its rows to the
// right; right-justified, the text ends at the anchor.
TEST(GuiRasterFont, CellsLandOnTheirPixelsAtEachQuarterTurn) {
  const unsigned char* e = detail::raster_glyph(U'F');
  struct Case {
    const char* name;
    bool vertical;
    float angle;
    TextJustify justify;
    int (*px)(int c, int r), (*py)(int c, int r);
  } cases[] = {
      {"across", false, 0, TextJustify::Left, [](int c, int) { return 20 + c; }, [](int, int r) { return 30 + r - 7; }},
      {"right-justified", false, 0, TextJustify::Right, [](int c, int) { return 20 - 6 + c; },
       [](int, int r) { return 30 + r - 7; }},
      {"vertical", true, 0, TextJustify::Left, [](int, int r) { return 20 + r - 7; }, [](int c, int) { return 30 - 1 - c; }},
      {"at 90 degrees", false, 90, TextJustify::Left, [](int, int r) { return 20 + r - 7; },
       [](int c, int) { return 30 - 1 - c; }},
      {"upside down", false, 180, TextJustify::Left, [](int c, int) { return 20 - 1 - c; },
       [](int, int r) { return 30 - 1 - (r - 7); }},
  };
  for (const Case& k : cases) {
    Image im;
    detail::raster_reset(im, 60, 60, colour_white);
    const float x[] = {20}, y[] = {30};
    DrawOp op;
    op.kind = DrawKind::Text;
    op.colour = colour_red;
    op.x = x, op.y = y, op.count = 1;
    op.text = "F";
    op.text_width = 6, op.text_height = 10;
    op.vertical = k.vertical, op.text_angle = k.angle, op.justify = k.justify;
    detail::raster_text(im, op, colour_white);
    int want = 0;
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 5; ++c)
        if ((e[r] >> (4 - c)) & 1) {
          ++want;
          EXPECT_EQ(im.at(k.px(c, r), k.py(c, r)), colour_red) << k.name << " cell " << c << "," << r;
        }
    int red = 0;
    for (int p : im.pixels) red += p == colour_red;
    EXPECT_EQ(red, want) << k.name;
  }
}

// Bold, italic, underline and opaque: more ink, leaning, a line under the
// text, and the background box behind it.
TEST(GuiRasterFont, StylesChangeTheInk) {
  const auto draw = [](int style, float angle) {
    Image im;
    detail::raster_reset(im, 80, 40, rgb_colour(0, 0, 200));
    const float x[] = {10}, y[] = {25};
    DrawOp op;
    op.kind = DrawKind::Text;
    op.x = x, op.y = y, op.count = 1;
    op.text = "Il";
    op.text_width = 12, op.text_height = 20;  // cells of 2 x 2 pixels
    op.text_style = style, op.text_angle = angle;
    detail::raster_text(im, op, colour_white);
    return im;
  };
  const auto count = [](const Image& im, int colour) {
    int n = 0;
    for (int p : im.pixels) n += p == colour;
    return n;
  };
  const Image plain = draw(0, 0), bold = draw(text_bold, 0), under = draw(text_underline, 0), opaque = draw(text_opaque, 0);
  EXPECT_GT(count(plain, colour_black), 0);
  EXPECT_GT(count(bold, colour_black), count(plain, colour_black));
  // Underline: row 8 of both characters (24 x 2 pixels at y 27-28).
  for (int x = 10; x < 34; ++x) EXPECT_EQ(under.at(x, 28), colour_black) << x;
  EXPECT_EQ(plain.at(10, 28), rgb_colour(0, 0, 200));
  // Opaque: white behind the text (from 16 above the baseline to 4 below), blue around it.
  EXPECT_EQ(opaque.at(11, 10), colour_white);
  EXPECT_EQ(opaque.at(33, 28), colour_white);
  EXPECT_EQ(opaque.at(36, 20), rgb_colour(0, 0, 200));
  EXPECT_EQ(count(opaque, colour_black), count(plain, colour_black));
  // Italic: the top of the I's stem lies right of its foot.
  const Image italic = draw(text_italic, 0);
  const auto first_ink = [](const Image& im, int y) {
    for (int x = 0; x < im.width; ++x)
      if (im.at(x, y) == colour_black) return x;
    return -1;
  };
  EXPECT_GT(first_ink(italic, 12), first_ink(italic, 23));
  EXPECT_EQ(first_ink(plain, 12), first_ink(plain, 23));
  // At 30 degrees the ink rises to the right.
  const Image turned = draw(0, 30);
  EXPECT_GT(count(turned, colour_black), 0);
  // The lowest ink: the I's foot near the anchor, the l's 6 pixels higher (12 sin 30).
  int left = -1, right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if (turned.at(x, y) == colour_black) (x < 20 ? left : x >= 24 ? right : y) = y;
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  EXPECT_LE(right + 4, left);
}

}  // namespace korv_gui_raster_font_test
}  // namespace korv::gui
