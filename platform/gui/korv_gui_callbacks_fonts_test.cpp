// The callback facade's fonts, bitmaps and printing on the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"

namespace korv::gui {
namespace korv_gui_callbacks_fonts_test {

struct GuiFacadeFonts : ::testing::Test {
  void TearDown() override {
    finish_gui();
    callbacks_clear();
  }
  void start(const std::string& script) {
    init_gui(recording_backend(script));
    open_main_window(WindowLayout{"Main", 0, 0, 800, 600, 0});
  }
};

// The log lines that contain what.
std::vector<std::string> fonts_log_lines(const std::string& what) {
  std::vector<std::string> got;
  std::istringstream in(recording_log());
  for (std::string l; std::getline(in, l);)
    if (l.find(what) != std::string::npos) got.push_back(l);
  return got;
}

std::string fonts_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned fonts_le(const std::string& b, size_t at, int bytes) {
  unsigned v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v * 256u + static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

TEST_F(GuiFacadeFonts, FontsKeepTheirDataAndRotatedCopiesChangeOnlyTheAngle) {
  start("");
  const int f = font_new("  Times New Roman ", 14, text_bold | text_italic | font_strikeout, 30.0f);
  ASSERT_GT(f, 0);
  FontData d;
  ASSERT_TRUE(font_data(f, d));
  EXPECT_EQ(d.face, "Times New Roman");
  EXPECT_EQ(d.points, 14);
  EXPECT_TRUE(d.bold);
  EXPECT_TRUE(d.italic);
  EXPECT_TRUE(d.strikeout);
  EXPECT_FALSE(d.underline);
  EXPECT_FLOAT_EQ(d.escapement, 30.0f);
  const int g = font_rotated(f, 90.0f);
  ASSERT_GT(g, 0);
  EXPECT_NE(g, f);
  FontData e;
  ASSERT_TRUE(font_data(g, e));
  EXPECT_EQ(e.face, d.face);
  EXPECT_EQ(e.points, 14);
  EXPECT_TRUE(e.bold && e.italic && e.strikeout && !e.underline);
  EXPECT_FLOAT_EQ(e.escapement, 90.0f);
  ASSERT_TRUE(font_data(f, d));
  EXPECT_FLOAT_EQ(d.escapement, 30.0f);  // the first font is unchanged
  // Refused: a blank face, no height, an unknown handle.
  EXPECT_EQ(font_new("   ", 10), 0);
  EXPECT_EQ(font_new("Arial", 0), 0);
  EXPECT_FALSE(font_data(99, d));
  EXPECT_EQ(font_rotated(99, 10.0f), 0);
  EXPECT_FALSE(portion_font(99));
}

// 12 points are 16 pixels at 96 a inch, a character 0.6 of that wide; the
// face picks the drawing font, the style bits and angle go with the text.
TEST_F(GuiFacadeFonts, TextOfAFontHasItsPixelSizeFaceStyleAndAngle) {
  start("");
  struct Case {
    const char* face;
    int style;
    float angle;
    const char* expect;
  };
  const Case cases[] = {
      {"Courier New", 0, 0.0f, "size=10x16 left font=101 colour"},
      {"courier", text_bold, 0.0f, "size=10x16 left font=101 style=1 colour"},
      {"Times New Roman", text_italic, 45.0f, "size=10x16 left font=103 style=2 angle=45 colour"},
      {"Symbol", 0, 90.0f, "size=10x16 left font=104 angle=90 colour"},
      {"Calibri", text_bold | text_italic, 0.0f, "size=10x16 left font=102 style=3 colour"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(portion_font(font_new(c.face, 12, c.style, c.angle)));
    ASSERT_TRUE(portion_text(0, 0.25f, 0.5f, c.face, 0.1f));
    const std::vector<std::string> l = fonts_log_lines(std::string("\"") + c.face + "\"");
    ASSERT_EQ(l.size(), 1u) << c.face;
    EXPECT_NE(l[0].find("text 200,300 "), std::string::npos) << l[0];
    EXPECT_NE(l[0].find(c.expect), std::string::npos) << l[0];
  }
  // Back to the height argument: 0.1 of 600 pixels, 0.06 of 800 wide.
  ASSERT_TRUE(portion_font(0));
  ASSERT_TRUE(portion_text(0, 0.5f, 0.5f, "plain", 0.1f));
  const std::vector<std::string> l = fonts_log_lines("\"plain\"");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NE(l[0].find("size=48x60 left colour"), std::string::npos) << l[0];
}

TEST_F(GuiFacadeFonts, RecordedTextKeepsItsFontSizeWhenRepaintedSmaller) {
  start("resize 400 300\n");
  ASSERT_TRUE(drawing_record_begin(0));
  ASSERT_TRUE(portion_font(font_new("Arial", 12, text_bold, 90.0f)));
  ASSERT_TRUE(portion_text(0, 0.25f, 0.5f, "Y legend", 0.1f));
  ASSERT_TRUE(drawing_record_end(0));
  serve_callback_loop();
  const std::vector<std::string> l = fonts_log_lines("\"Y legend\"");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NE(l[0].find("text 200,300 \"Y legend\" size=10x16 left font=102 style=1 angle=90"), std::string::npos) << l[0];
  // At half the size the anchor moves with the window, the letters do not shrink.
  EXPECT_NE(l[1].find("text 100,150 \"Y legend\" size=10x16 left font=102 style=1 angle=90"), std::string::npos) << l[1];
}

TEST_F(GuiFacadeFonts, TextExtentInPortionsOfTheWindow) {
  start("");
  // No font: 0.03 of the height, a character 0.6 of that across 800 pixels.
  DrawPoint e = portion_text_extent(0, "abcde");
  EXPECT_NEAR(e.x, 5 * 0.6 * 0.03, 1e-6);
  EXPECT_NEAR(e.y, 0.03, 1e-6);
  // Courier at 12 points: 16 pixels high, 9.6 wide a character.
  ASSERT_TRUE(portion_font(font_new("Courier", 12)));
  e = portion_text_extent(0, "abcde");
  EXPECT_NEAR(e.x, 5 * 9.6 / 800.0, 1e-6);
  EXPECT_NEAR(e.y, 16.0 / 600.0, 1e-6);
  // A character of several bytes counts once.
  EXPECT_NEAR(portion_text_extent(0, "2\xce\xb8").x, 2 * 9.6 / 800.0, 1e-6);
  EXPECT_EQ(portion_text_extent(7, "abc").x, 0.0f);  // no such window
}

// A plot drawn into a bitmap of its own and saved: the file read back by
// the BMP layout (14-byte file head, 40-byte info head, rows bottom-up in
// blue, green, red, padded to 4 bytes).
TEST_F(GuiFacadeFonts, PortionsDrawnIntoABitmapAreSavedAsBmp) {
  start("");
  ASSERT_TRUE(drawing_record_begin(0));
  const int b = bitmap_create(30, 20);
  ASSERT_GT(b, 0);
  ASSERT_TRUE(portion_bitmap_begin(b));
  portion_pen(colour_white);
  portion_brush(FillMode::Solid);
  ASSERT_TRUE(portion_rectangle(0, 0.0f, 0.0f, 1.0f, 1.0f));
  portion_pen(colour_red);
  // Corners at pixels 0,0 and 15,10 (a coordinate falls in pixel floor(v)): 16 x 11 pixels.
  ASSERT_TRUE(portion_rectangle(0, 0.0f, 0.0f, 0.5f, 0.5f));
  ASSERT_TRUE(portion_bitmap_end());
  EXPECT_FALSE(portion_bitmap_end());
  ASSERT_TRUE(drawing_record_end(0));
  // Nothing of it went into the window's record.
  const size_t before = fonts_log_lines("draw window 0").size();
  ASSERT_TRUE(drawing_repaint(0));
  EXPECT_EQ(fonts_log_lines("draw window 0").size(), before);

  const std::string path = "plot.bmp";
  std::string reason;
  ASSERT_TRUE(bitmap_save_bmp(b, path, reason)) << reason;
  const std::string f = fonts_file_bytes(path);
  const unsigned row = 92;  // 30 x 3 bytes padded to 4
  ASSERT_EQ(f.size(), 54u + row * 20u);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(fonts_le(f, 2, 4), f.size());
  EXPECT_EQ(fonts_le(f, 10, 4), 54u);
  EXPECT_EQ(fonts_le(f, 18, 4), 30u);
  EXPECT_EQ(fonts_le(f, 22, 4), 20u);
  EXPECT_EQ(fonts_le(f, 28, 2), 24u);
  auto pixel = [&](int x, int y) {  // y from the top
    const size_t at = 54 + static_cast<size_t>(19 - y) * row + static_cast<size_t>(x) * 3;
    return fonts_le(f, at, 3);  // 0xRRGGBB read from blue, green, red
  };
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(15, 10), 0xFF0000u);
  EXPECT_EQ(pixel(16, 10), 0xFFFFFFu);
  EXPECT_EQ(pixel(15, 11), 0xFFFFFFu);
  EXPECT_EQ(pixel(29, 19), 0xFFFFFFu);
  std::filesystem::remove(path);

  EXPECT_FALSE(bitmap_save_bmp(b, "no/such/folder/plot.bmp", reason));
  EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
  EXPECT_FALSE(std::filesystem::exists("no/such/folder/plot.bmp.tmp"));
  EXPECT_FALSE(bitmap_save_bmp(b + 5, path, reason));
  EXPECT_FALSE(portion_bitmap_begin(b + 5));
}

// print_begin asks for the printer in the print dialog and prints the
// portions drawn on its page as it is fed (A4 portrait 210 x 297 mm at 4
// dots a mm: 840 x 1188; the line from 0.1 to 0.9 of it runs from dot 84,
// 118.8 to 756, 1069.2); a named output writes PostScript there with no
// dialog; Cancel gives no page and says why.
TEST_F(GuiFacadeFonts, PrintingAsksForThePrinterAndPrintsThePortionsDrawn) {
  start("printer lp1 210x297mm\nanswer cancel\n");
  ASSERT_TRUE(drawing_record_begin(0));  // a plot on screen while it is printed
  std::string reason;
  ASSERT_TRUE(print_begin(reason)) << reason;
  EXPECT_TRUE(hardcopy_active());
  ASSERT_TRUE(portion_line(0, 0.1f, 0.1f, 0.9f, 0.9f));
  ASSERT_TRUE(portion_text(0, 0.5f, 0.5f, "on paper", 0.05f));
  EXPECT_EQ(hardcopy_op_count(), 2);
  ASSERT_TRUE(print_end(reason)) << reason;
  EXPECT_FALSE(hardcopy_active());
  EXPECT_EQ(fonts_log_lines("title=\"Print\"").size(), 1u);
  EXPECT_EQ(fonts_log_lines("hardcopy begin printer to \"lp1\" 210x297mm portrait").size(), 1u);
  const std::vector<std::string> line = fonts_log_lines("draw hardcopy line ");
  ASSERT_EQ(line.size(), 1u);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(line[0].c_str(), "draw hardcopy line %d,%d %d,%d", &x0, &y0, &x1, &y1), 4) << line[0];
  EXPECT_NEAR(std::min(x0, x1), 84, 1);
  EXPECT_NEAR(std::max(x0, x1), 756, 1);
  EXPECT_NEAR(std::min(y0, y1), 118.8, 1);
  EXPECT_NEAR(std::max(y0, y1), 1069.2, 1);
  EXPECT_EQ(fonts_log_lines("draw hardcopy text ").size(), 1u);
  EXPECT_EQ(fonts_log_lines("print-page 840x1188 as 210x297mm on 210x297mm to printer \"lp1\" copies 1").size(), 1u);
  // The page's drawing did not go into the window's record.
  ASSERT_TRUE(drawing_record_end(0));
  const size_t before = fonts_log_lines("draw window 0").size();
  ASSERT_TRUE(drawing_repaint(0));
  EXPECT_EQ(fonts_log_lines("draw window 0").size(), before);
  // A named output: PostScript, no dialog.
  ASSERT_TRUE(print_begin(reason, "printed.ps")) << reason;
  ASSERT_TRUE(portion_text(0, 0.5f, 0.5f, "on paper", 0.05f));
  ASSERT_TRUE(print_end(reason)) << reason;
  EXPECT_EQ(fonts_log_lines("title=\"Print\"").size(), 1u);
  const std::string ps = fonts_file_bytes("printed.ps");
  EXPECT_EQ(ps.substr(0, 4), "%!PS");
  EXPECT_NE(ps.find("on paper"), std::string::npos);
  std::filesystem::remove("printed.ps");
  // Cancelled: no page, the reason says so.
  EXPECT_FALSE(print_begin(reason));
  EXPECT_EQ(reason, "no printer chosen");
  EXPECT_FALSE(hardcopy_active());
  EXPECT_FALSE(print_end(reason));
}

// Controls of the colour chooser: 101 the RGB label, 102-104 the bars of
// red, green and blue; of the font chooser: 101 the faces, 102 the size,
// 103-106 bold, italic, underline, strikeout.
TEST_F(GuiFacadeFonts, ColourChooserGivesTheBarsOrMinusOneWhenCancelled) {
  start("track 102 255\ntrack 104 128\nbutton 1\ntrack 103 7\nbutton 2\nbutton 1\n");
  const int initial = rgb_colour(10, 20, 30);
  EXPECT_EQ(choose_colour("Select color for background:", initial), rgb_colour(255, 20, 128));
  EXPECT_NE(recording_log().find("dialog-field 1 101 = \"RGB(255, 20,128)\""), std::string::npos) << recording_log();
  EXPECT_EQ(choose_colour("Select color for background:", initial), -1);
  EXPECT_EQ(choose_colour("Select color for the plot frame:"), colour_black);
}

TEST_F(GuiFacadeFonts, FontChooserGivesANewFontAtTheAngleAsked) {
  start("select 101 3\nset 102 300\nbutton 1\nanswer ok\nset 102 14\ncheck 103 1\ncheck 106 1\nbutton 1\n"
        "check 104 1\nbutton 1\nbutton 2\n");
  const int f = choose_font("Select font for the main title:", 90.0f);
  ASSERT_GT(f, 0);
  FontData d;
  ASSERT_TRUE(font_data(f, d));
  EXPECT_EQ(d.face, "Courier New");
  EXPECT_EQ(d.points, 14);  // 300 was clamped to 200 with a message, then 14 typed
  EXPECT_TRUE(d.bold && d.strikeout && !d.italic && !d.underline);
  EXPECT_FLOAT_EQ(d.escapement, 90.0f);
  EXPECT_NE(recording_log().find("Size must lie in 1 .. 200: set to 200"), std::string::npos);
  // Starting from that font: its face, size and style, italic added.
  const int g = choose_font("Select font for the file names:", 0.0f, f);
  FontData e;
  ASSERT_TRUE(font_data(g, e));
  EXPECT_EQ(e.face, "Courier New");
  EXPECT_EQ(e.points, 14);
  EXPECT_TRUE(e.bold && e.italic && e.strikeout && !e.underline);
  EXPECT_FLOAT_EQ(e.escapement, 0.0f);
  EXPECT_EQ(choose_font("cancelled"), 0);
}

}  // namespace korv_gui_callbacks_fonts_test

}  // namespace korv::gui
