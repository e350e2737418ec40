// Hardcopy devices read back by independent readers: Pillow for the
// bitmaps (its JPEG decoder is libjpeg's), Ghostscript for PostScript, pdftoppm for PDF, rsvg-convert for
// SVG, wmf2svg for WMF, emf2svg-conv for EMF, ezdxf for DXF; CGM by its
// encoding.  A reader that is not installed skips its case.
#include "korv_gui.h"
#include "korv_gui_hardcopy_jpg.h"
#include "korv_gui_hardcopy_text_scene.h"
#include "korv_gui_hardcopy_vector_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "korv_io_replace.h"
#include "korv_test_shell.h"

namespace korv::gui {
namespace korv_gui_hardcopy_test {

using korv::test::shell_quoted;

namespace fs = std::filesystem;

constexpr int page_w = 240, page_h = 160;  // 60 x 40 mm at 4 dots a millimetre
// About the scene's text, up and right of its anchor at 30, 25 mm.
bool about_text(int x, int y) { return x >= 115 && x < 180 && y >= 15 && y < 66; }

// The scene in graphics units of millimetres: a filled polygon in palette
// colour 197, a thick red line, markers, a rotated text and a grey box.
void hardcopy_scene() {
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 60, 40);
  draw_clear(colour_white);
  draw_fill(FillMode::Solid);
  draw_colour_index(palette_contour_first);
  const float px[] = {5, 25, 25, 5}, py[] = {5, 5, 20, 20};
  draw_polygon(px, py);
  palette_set(3, rgb_colour(128, 128, 128));
  draw_colour_index(3);
  draw_rectangle(40, 25, 55, 35);
  draw_colour(colour_red);
  draw_line_style(LineStyle::Solid, 3);
  draw_line(30, 5, 55, 20);
  draw_line_style(LineStyle::Solid, 1);
  draw_colour(colour_black);
  draw_marker(MarkerShape::Square, 0.05f);
  const float mx[] = {10, 20, 30}, my[] = {30, 32, 34};
  draw_markers(mx, my);
  draw_text_font(font_helvetica, text_bold);
  draw_text_angle(30);
  draw_text_size(0.04f, 0.1f);
  draw_text(30, 25, "Korv");
  draw_text_angle(0);
  draw_text_font(font_system);
}

bool hardcopy_have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
bool hardcopy_run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
const char* hardcopy_python = "/usr/bin/python3";
bool hardcopy_have_module(const char* module) { return hardcopy_run(std::string(hardcopy_python) + " -c 'import " + module + "'"); }

// A binary PPM (P6, maxval 255) as an Image.
bool hardcopy_read_ppm(const std::string& path, Image& im) {
  std::ifstream f(path, std::ios::binary);
  auto token = [&]() {  // a header word, comments skipped
    std::string t;
    while (f >> t && t[0] == '#') std::getline(f, t);
    return t;
  };
  const std::string magic = token();
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str()), maxval = std::atoi(token().c_str());
  if (magic != "P6" || maxval != 255 || w < 1 || h < 1) return false;
  f.get();
  im.width = w, im.height = h;
  im.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int& p : im.pixels) {
    unsigned char c[3];
    if (!f.read(reinterpret_cast<char*>(c), 3)) return false;
    p = rgb_colour(c[0], c[1], c[2]);
  }
  return true;
}

// A reader's command with IN the file read, OUT its render (IN.ppm) and
// OUTBASE the stem pdftoppm adds ".ppm" to (IN.render).
std::string hardcopy_command(const std::string& cmd, const std::string& in) {
  // One pass from left to right, the longer key first, so that a path that
  // holds a key (a temporary folder named ...IN...) is never replaced again.
  // Quoted, so a folder with blanks stays one word ('x.ppm'.png is x.ppm.png).
  const std::pair<std::string, std::string> keys[] = {
      {"OUTBASE", shell_quoted(in + ".render")}, {"OUT", shell_quoted(in + ".ppm")}, {"IN", shell_quoted(in)}};
  std::string out;
  for (size_t at = 0; at < cmd.size();) {
    bool put = false;
    for (const auto& [key, value] : keys)
      if (cmd.compare(at, key.size(), key) == 0) {
        out += value;
        at += key.size();
        put = true;
        break;
      }
    if (!put) out += cmd[at++];
  }
  return out;
}

// Any image file through Pillow to PPM.
bool hardcopy_read_by_pillow(const std::string& path, Image& im) {
  const std::string ppm = path + ".ppm";
  if (!hardcopy_run(std::string(hardcopy_python) +
                    " -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\" " +
                    shell_quoted(path) + " " + shell_quoted(ppm)))
    return false;
  return hardcopy_read_ppm(ppm, im);
}

struct GuiHardcopy : ::testing::Test {
  void SetUp() override {
    init_gui(recording_backend(""));
    open_main_window(WindowLayout{});
    // A folder of each test's own: CTest runs the tests side by side, and
    // one test's temporary file must not show in another's folder.
    dir = fs::absolute(std::string("hardcopy_out_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { finish_gui(); }
  fs::path dir;
  // The scene on the recording raster at the page's size.
  Image raster() {
    const int b = bitmap_create(page_w, page_h);
    draw_select_bitmap(b);
    hardcopy_scene();
    Image im;
    EXPECT_TRUE(bitmap_image(b, im));
    return im;
  }
  std::string hardcopy(HardcopyDevice d, const std::string& name) {
    const std::string path = (dir / name).string();
    fs::remove(path);
    HardcopyRequest r;
    r.device = d;
    r.path = path;
    r.width_mm = 40;  // landscape turns it to 60 x 40
    r.height_mm = 60;
    EXPECT_TRUE(hardcopy_begin(r));
    hardcopy_scene();
    std::string reason;
    EXPECT_TRUE(hardcopy_end(reason)) << reason;
    return path;
  }
};

// Where the raster has the polygon, line, box and markers, a render must
// have the same colour at the pixels well inside the filled shapes and a
// dark or red pixel within two pixels of every line pixel.
void hardcopy_expect_matches_raster(const Image& render, const Image& raster, const std::string& what) {
  ASSERT_EQ(render.width, raster.width) << what;
  ASSERT_EQ(render.height, raster.height) << what;
  const struct {
    int x, y, colour;
  } probes[] = {{60, 100, palette_colour(palette_contour_first)},  // polygon (5..25, 5..20 mm)
                {190, 40, rgb_colour(128, 128, 128)},               // box (40..55, 25..35 mm)
                {200, 130, colour_white},                           // background
                {10, 10, colour_white}};
  for (const auto& p : probes) {
    const int c = render.at(p.x, p.y);
    for (int s = 0; s < 24; s += 8)
      EXPECT_NEAR((c >> s) & 0xFF, (p.colour >> s) & 0xFF, 8) << what << " at " << p.x << "," << p.y;
  }
  int line = 0, found = 0;
  for (int y = 2; y < raster.height - 2; ++y)
    for (int x = 2; x < raster.width - 2; ++x) {
      if (raster.at(x, y) != colour_red && raster.at(x, y) != colour_black) continue;
      ++line;
      bool near = false;
      for (int j = -2; j <= 2 && !near; ++j)
        for (int i = -2; i <= 2 && !near; ++i) {
          const int c = render.at(x + i, y + j);
          near = (c & 0xFF) > 150 ? ((c >> 8) & 0xFF) < 100 : (c & 0xFF) < 100;  // red or dark
        }
      found += near;
    }
  EXPECT_GT(line, 50) << what;
  EXPECT_GE(found, line * 95 / 100) << what;
}

TEST_F(GuiHardcopy, BitmapsReadBackEqualTheRasterWithTheirText) {
  if (!hardcopy_have_module("PIL")) GTEST_SKIP() << "python3-pil not installed";
  const Image want = raster();
  for (auto [d, name] : {std::pair{HardcopyDevice::Png, "scene.png"}, std::pair{HardcopyDevice::Bmp, "scene.bmp"},
                         std::pair{HardcopyDevice::Pcx, "scene.pcx"}}) {
    const std::string path = hardcopy(d, name);
    Image got;
    ASSERT_TRUE(hardcopy_read_by_pillow(path, got)) << name;
    ASSERT_EQ(got.width, page_w) << name;
    ASSERT_EQ(got.height, page_h) << name;
    // The raster's pixels everywhere but about the text (up and right of
    // its anchor at 30, 25 mm), which has ink of its own.
    int differ = 0, text = 0;
    for (int y = 0; y < page_h; ++y)
      for (int x = 0; x < page_w; ++x) {
        if (!about_text(x, y)) differ += got.at(x, y) != want.at(x, y);
        else text += got.at(x, y) == colour_black && want.at(x, y) == colour_white;
      }
    EXPECT_EQ(differ, 0) << name;
    EXPECT_GT(text, 20) << name;
  }
}

// A plot's numbers, axis titles and title in the bitmaps (the layer's own
// font here): ink under the x axis, left of the y axis and above the plot,
// none inside the empty frame or right of it.
TEST_F(GuiHardcopy, BitmapsCarryAPlotsNumbersAndTitles) {
  if (!hardcopy_have_module("PIL")) GTEST_SKIP() << "python3-pil not installed";
  namespace scene = hardcopy_text_scene;
  for (auto [d, name] : {std::pair{HardcopyDevice::Png, "plot.png"}, std::pair{HardcopyDevice::Bmp, "plot.bmp"},
                         std::pair{HardcopyDevice::Pcx, "plot.pcx"}}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    std::string reason;
    ASSERT_TRUE(scene::write(d, path, reason)) << reason;
    Image got;
    ASSERT_TRUE(hardcopy_read_by_pillow(path, got));
    ASSERT_EQ(got.width, scene::width);
    ASSERT_EQ(got.height, scene::height);
    for (const scene::Area& a : scene::areas) {
      const int n = scene::inked(a, [&](int x, int y) { return got.at(x, y); });
      if (a.text)
        EXPECT_GT(n, 40) << a.name;
      else
        EXPECT_EQ(n, 0) << a.name;
    }
  }
}

// The pages the programs print, through gs on its default medium: the
// medium is the one the file asks (the short side across, as A4 in a
// printer), and the ink of a frame along the page's edges lies inside it
// and reaches its far edges, so nothing of the page is cut.  An .eps file
// is read at its bounding box, the drawing not turned.
TEST_F(GuiHardcopy, PostScriptPagesPrintWholeOnTheirMedium) {
  if (!hardcopy_have("gs")) GTEST_SKIP() << "ghostscript (gs) not installed";
  struct Case {
    const char* name;  // the program that prints such a page
    float w, h;
    bool landscape;
    float dots;
    const char* file;
  } cases[] = {
      {"print_begin to a named file, A4 landscape", 297, 210, true, 4, "print.ps"},
      {"Recipscope, A4 landscape", 297, 210, true, 4, "recip.ps"},
      {"lattiview, A4 landscape at 6 dots", 297, 210, true, 6, "latti.ps"},
      {"the options dialog, A4 portrait", 210, 297, false, 4, "portrait.ps"},
      {"densiview, a map's own 180 x 120 mm", 180, 120, true, 4, "map.ps"},
      {"an encapsulated A4 landscape", 297, 210, true, 4, "page.eps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.file).string();
    std::string reason;
    if (std::string_view(c.file) == "print.ps") {
      ASSERT_TRUE(print_begin(reason, path)) << reason;
    } else {
      HardcopyRequest r;
      r.path = path;
      r.width_mm = c.w, r.height_mm = c.h, r.landscape = c.landscape, r.dots_per_mm = c.dots;
      ASSERT_TRUE(hardcopy_begin(r));
    }
    draw_area(0, 0, 1, 1);
    draw_units(0, 0, 1, 1);
    draw_line_style(LineStyle::Solid, 2);
    draw_rectangle(0.001f, 0.001f, 0.999f, 0.999f);
    draw_text_style(TextJustify::Right);
    draw_text(0.99f, 0.95f, "far corner");
    draw_text_style(TextJustify::Left);
    draw_line_style(LineStyle::Solid, 1);
    ASSERT_TRUE(print_end(reason)) << reason;
    const bool eps = std::string_view(c.file).ends_with(".eps");
    const double pw = std::max(c.w, c.h) * 72 / 25.4, ph = std::min(c.w, c.h) * 72 / 25.4;  // the page, points
    const bool turned = !eps && c.landscape;
    // The medium; an encapsulated file's is its whole-point bounding box.
    const double mw = eps ? std::ceil(c.landscape ? pw : ph) : ph, mh = eps ? std::ceil(c.landscape ? ph : pw) : pw;
    // The medium gs used, at 36 dots an inch (half a point a pixel).
    const std::string ppm = path + ".ppm";
    ASSERT_TRUE(hardcopy_run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 " + std::string(eps ? "-dEPSCrop " : "") +
                             "-sOutputFile=" + shell_quoted(ppm) + " " + shell_quoted(path)));
    Image medium;
    ASSERT_TRUE(hardcopy_read_ppm(ppm, medium));
    EXPECT_NEAR(medium.width, mw / 2, 1.0);
    EXPECT_NEAR(medium.height, mh / 2, 1.0);
    const std::string box = path + ".bbox";
    ASSERT_TRUE(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + shell_quoted(path) + " 2>" +
                             shell_quoted(box))
                                .c_str()) == 0);
    std::ifstream f(box);
    std::string word;
    double x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    while (f >> word)
      if (word == "%%HiResBoundingBox:") f >> x0 >> y0 >> x1 >> y1;
    ASSERT_GE(x1, 0) << "no bounding box from gs";
    EXPECT_GE(x0, -0.01);
    EXPECT_GE(y0, -0.01);
    EXPECT_LE(x1, mw + 0.01);
    EXPECT_LE(y1, mh + 0.01);
    // The frame reaches the medium's edges: the whole page is on it.
    EXPECT_LT(x0, 2.0);
    EXPECT_LT(y0, 2.0);
    EXPECT_GT(x1, mw - 2.0);
    EXPECT_GT(y1, mh - 2.0);
    // The DSC comments a viewer or a printer reads.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (eps) {
      EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
      EXPECT_EQ(text.find("setpagedevice"), std::string::npos);
    } else {
      EXPECT_NE(text.find(turned ? "%%Orientation: Landscape" : "%%Orientation: Portrait"), std::string::npos);
      EXPECT_NE(text.find("%%DocumentMedia: "), std::string::npos);
      EXPECT_NE(text.find("/PageSize ["), std::string::npos);
    }
  }
}

// Texts of the kit (UTF-8) on the PostScript and PDF pages, read back by
// Ghostscript's text extraction: a Symbol-font "2q (°)" is 2-theta and a
// degree sign (one byte of the Symbol code), a Helvetica "d (Å) it's"
// keeps its ring-A and its ASCII quote.
TEST_F(GuiHardcopy, PostScriptAndPdfTextsKeepTheirCharacters) {
  if (!hardcopy_have("gs")) GTEST_SKIP() << "ghostscript (gs) not installed";
  for (const char* file : {"texts.ps", "texts.eps", "texts.pdf"}) {
    SCOPED_TRACE(file);
    const std::string path = (dir / file).string();
    HardcopyRequest r;
    r.path = path;
    ASSERT_TRUE(hardcopy_device_for(path, r.device));
    ASSERT_TRUE(hardcopy_begin(r));
    draw_area(0, 0, 1, 1);
    draw_units(0, 0, 1, 1);
    draw_text_size(0.02f, 0.05f);
    draw_text_font(font_symbol, 0);
    draw_text(0.1f, 0.7f, "2q (\u00b0)");
    draw_text_font(font_helvetica, 0);
    draw_text(0.1f, 0.3f, "d (\u00c5) it's");
    std::string reason;
    ASSERT_TRUE(hardcopy_end(reason)) << reason;
    const std::string txt = path + ".txt";
    ASSERT_TRUE(hardcopy_run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=" +
                             shell_quoted(txt) + " " + shell_quoted(path)));
    std::ifstream in(txt);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("2\u03b8 (\u00b0)"), std::string::npos) << text;
    EXPECT_NE(text.find("d (\u00c5) it's"), std::string::npos) << text;
  }
}

// JPEG is lossy: decoded, the page keeps the raster's colours inside the
// shapes and its lines, and stays close to it over the whole page.
TEST_F(GuiHardcopy, JpegReadsBackCloseToTheRaster) {
  if (!hardcopy_have_module("PIL")) GTEST_SKIP() << "python3-pil not installed";
  const Image want = raster();
  const std::string path = hardcopy(HardcopyDevice::Jpg, "scene.jpg");
  Image got;
  ASSERT_TRUE(hardcopy_read_by_pillow(path, got));
  hardcopy_expect_matches_raster(got, want, "scene.jpg");
  double sum = 0;
  int worst = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i)
    for (int s = 0; s < 24 && !about_text(static_cast<int>(i) % page_w, static_cast<int>(i) / page_w); s += 8) {
      const int d = std::abs(((got.pixels[i] >> s) & 0xFF) - ((want.pixels[i] >> s) & 0xFF));
      sum += d;
      worst = std::max(worst, d);
    }
  EXPECT_LT(sum / (3.0 * static_cast<double>(want.pixels.size())), 1.0);
  EXPECT_GT(worst, 0);  // lossy at the default quality: not a stored copy
  // At quality 100 every quantiser is 1: only the colour transform and the
  // DCT's rounding remain, within a few levels of a sample.
  const std::string best = (dir / "best.jpg").string();
  std::ofstream(best, std::ios::binary) << detail::write_jpg(want, 100);
  ASSERT_TRUE(hardcopy_read_by_pillow(best, got));
  int worst100 = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i)
    for (int s = 0; s < 24; s += 8)
      worst100 = std::max(worst100, std::abs(((got.pixels[i] >> s) & 0xFF) - ((want.pixels[i] >> s) & 0xFF)));
  EXPECT_LE(worst100, 8);
  // Sizes that are no multiple of the 8 x 8 block, a single pixel among them.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{9, 17}, std::pair{23, 8}}) {
    Image small;
    small.width = w, small.height = h;
    small.pixels.assign(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) small.pixels[static_cast<size_t>(y * w + x)] = rgb_colour(10 * x, 200, 8 * y);
    const std::string p = (dir / ("small" + std::to_string(w) + "x" + std::to_string(h) + ".jpg")).string();
    std::ofstream(p, std::ios::binary) << detail::write_jpg(small, 100);
    Image back;
    ASSERT_TRUE(hardcopy_read_by_pillow(p, back)) << p;
    ASSERT_EQ(back.width, w);
    ASSERT_EQ(back.height, h);
    for (size_t i = 0; i < small.pixels.size(); ++i)
      for (int s = 0; s < 24; s += 8)
        EXPECT_NEAR((back.pixels[i] >> s) & 0xFF, (small.pixels[i] >> s) & 0xFF, 8) << p << " pixel " << i;
  }
}

// A marker drawn under plot_clip reaches the vector devices cut to its
// clip rectangle (10..20 both ways): a segment at the edge it crosses, a
// square over a corner to the part inside (the area by the shoelace
// formula, by hand), one outside to nothing.
TEST(GuiHardcopyClip, MarkerOutlinesAreCutToTheClipRectangle) {
  DrawOp op;
  op.clipped = true;
  op.clip_x1 = op.clip_y1 = 10.0f;
  op.clip_x2 = op.clip_y2 = 20.0f;
  struct Case {
    const char* what;
    std::vector<float> x, y;
    bool closed;
    int points;
    float x1, y1, x2, y2, area;  // the bounds of the points left, a closed one's area
  } cases[] = {
      {"a segment across", {5, 25}, {15, 15}, false, 2, 10, 15, 20, 15, 0},
      {"a segment over the right edge", {18, 22}, {12, 12}, false, 2, 18, 12, 20, 12, 0},
      {"a segment outside", {22, 25}, {5, 8}, false, 0, 0, 0, 0, 0, 0},
      {"a square over a corner", {18, 22, 22, 18}, {18, 18, 22, 22}, true, 4, 18, 18, 20, 20, 4},
      {"a square inside", {12, 14, 14, 12}, {12, 12, 14, 14}, true, 4, 12, 12, 14, 14, 4},
      {"a diamond over the left edge", {10, 12, 10, 8}, {13, 15, 17, 15}, true, 3, 10, 13, 12, 17, 4},
      {"a square outside", {0, 4, 4, 0}, {0, 0, 4, 4}, true, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<float> cx, cy;
    const int n = detail::clip_outline(op, c.x.data(), c.y.data(), static_cast<int>(c.x.size()), c.closed, cx, cy);
    ASSERT_EQ(n, c.points) << c.what;
    if (n == 0) continue;
    EXPECT_FLOAT_EQ(*std::min_element(cx.begin(), cx.begin() + n), c.x1) << c.what;
    EXPECT_FLOAT_EQ(*std::max_element(cx.begin(), cx.begin() + n), c.x2) << c.what;
    EXPECT_FLOAT_EQ(*std::min_element(cy.begin(), cy.begin() + n), c.y1) << c.what;
    EXPECT_FLOAT_EQ(*std::max_element(cy.begin(), cy.begin() + n), c.y2) << c.what;
    if (!c.closed) continue;
    double twice = 0;
    for (int i = 0; i < n; ++i) twice += cx[i] * cy[(i + 1) % n] - cx[(i + 1) % n] * cy[i];
    EXPECT_NEAR(std::fabs(twice) / 2, c.area, 1e-5) << c.what;
  }
}

TEST_F(GuiHardcopy, VectorDevicesRenderLikeTheRaster) {
  const Image want = raster();
  struct Case {
    HardcopyDevice device;
    const char* name;
    const char* program;
    std::string command;  // renders IN to OUT (a PPM), or to OUT.png for Pillow
    bool png;
  };
  const std::string dpi = "101.6";  // 4 dots a millimetre
  const Case cases[] = {
      {HardcopyDevice::PostScript, "scene.eps", "gs",
       "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + dpi + " -g240x160 -sOutputFile=OUT IN", false},
      // A page: the landscape drawing turned on its portrait medium.
      {HardcopyDevice::PostScript, "scene.ps", "gs",
       "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + dpi + " -sOutputFile=OUT IN", false},
      {HardcopyDevice::Pdf, "scene.pdf", "pdftoppm", "pdftoppm -scale-to-x 240 -scale-to-y 160 -aa no -aaVector no -singlefile IN OUTBASE",
       false},
      {HardcopyDevice::Svg, "scene.svg", "rsvg-convert", "rsvg-convert -w 240 -h 160 -o OUT.png IN", true},
      {HardcopyDevice::Wmf, "scene.wmf", "wmf2svg", "wmf2svg -o OUT.svg IN && rsvg-convert -w 240 -h 160 -o OUT.png OUT.svg",
       true},
      {HardcopyDevice::Emf, "scene.emf", "emf2svg-conv",
       "emf2svg-conv -i IN -o OUT.svg && rsvg-convert -w 240 -h 160 -o OUT.png OUT.svg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!hardcopy_have(c.program) || (c.png && (!hardcopy_have_module("PIL") || !hardcopy_have("rsvg-convert")))) {
      std::printf("skipped %s: %s not installed\n", c.name, c.program);
      continue;
    }
    const std::string in = hardcopy(c.device, c.name);
    const std::string out = in + ".ppm";
    const std::string cmd = hardcopy_command(c.command, in);
    ASSERT_TRUE(hardcopy_run(cmd)) << cmd;
    Image got;
    if (c.png)
      ASSERT_TRUE(hardcopy_read_by_pillow(out + ".png", got));
    else
      ASSERT_TRUE(hardcopy_read_ppm(c.device == HardcopyDevice::Pdf ? in + ".render.ppm" : out, got)) << cmd;
    if (std::string_view(c.name) == "scene.ps") {
      // Turned back: the drawing's top runs up the medium's left edge.
      ASSERT_EQ(got.width, page_h);
      ASSERT_EQ(got.height, page_w);
      Image back;
      back.width = page_w, back.height = page_h;
      back.pixels.resize(got.pixels.size());
      for (int y = 0; y < page_h; ++y)
        for (int x = 0; x < page_w; ++x) back.pixels[static_cast<size_t>(y * page_w + x)] = got.at(y, page_w - 1 - x);
      got = back;
    }
    hardcopy_expect_matches_raster(got, want, c.name);
    // The rotated text: dark pixels where the raster has none, up and right of its anchor (30, 25 mm).
    int text = 0;
    for (int y = 20; y < 60; ++y)
      for (int x = 120; x < 175; ++x) text += (got.at(x, y) & 0xFF) < 100 && want.at(x, y) == colour_white;
    EXPECT_GT(text, 20);
  }
}

// A PNG (8-bit RGB or RGBA, as rsvg-convert writes it) to PPM with
// Python's own zlib, for machines without Pillow.
bool hardcopy_png_to_ppm(const std::string& png, const std::string& ppm) {
  const std::string script = (fs::path(ppm).parent_path() / "png_to_ppm.py").string();
  std::ofstream(script) << R"(import struct, sys, zlib
d = open(sys.argv[1], 'rb').read(); p = 8; data = b''
while p < len(d):
    n, = struct.unpack('>I', d[p:p + 4]); t = d[p + 4:p + 8]; c = d[p + 8:p + 8 + n]; p += 12 + n
    if t == b'IHDR': w, h, depth, kind = struct.unpack('>IIBB', c[:10])
    if t == b'IDAT': data += c
assert depth == 8 and kind in (2, 6)
raw = zlib.decompress(data); bpp = 3 if kind == 2 else 4; stride = w * bpp; prev = bytearray(stride); i = 0; rgb = bytearray()
for y in range(h):
    f = raw[i]; line = bytearray(raw[i + 1:i + 1 + stride]); i += 1 + stride
    for x in range(stride):
        a = line[x - bpp] if x >= bpp else 0; b = prev[x]; cc = prev[x - bpp] if x >= bpp else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            q = a + b - cc; pa, pb, pc = abs(q - a), abs(q - b), abs(q - cc)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else cc)) & 255
    prev = line
    for x in range(w):
        px = line[x * bpp:x * bpp + 3]
        al = line[x * bpp + 3] if bpp == 4 else 255
        rgb += bytes(int(v * al / 255 + 255 * (255 - al) / 255 + 0.5) for v in px)
open(sys.argv[2], 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(rgb))
)";
  return hardcopy_run(std::string(hardcopy_python) + " " + shell_quoted(script) + " " +
                      shell_quoted(png) + " " + shell_quoted(ppm));
}

// A frame and a thin line of width 1 in an SVG: at the page's size they
// cover the pixels the raster draws, dark; shown at a quarter of its size
// (as a viewer fits a large page into a window) they stay visible as
// lighter lines instead of vanishing.
TEST_F(GuiHardcopy, SvgThinLinesSurviveScalingDown) {
  if (!hardcopy_have("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
  const std::string in = (dir / "frame.svg").string();
  HardcopyRequest r;
  r.device = HardcopyDevice::Svg;
  r.path = in;
  r.width_mm = 240, r.height_mm = 160;  // 960 x 640 at 4 dots a millimetre
  ASSERT_TRUE(hardcopy_begin(r));
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 240, 160);
  draw_clear(colour_white);
  draw_line_style(LineStyle::Solid, 1);
  draw_colour(colour_black);
  draw_fill(FillMode::Outline);
  draw_rectangle(20, 20, 220, 140);
  draw_colour(colour_red);
  draw_line(40, 80, 200, 80);
  std::string reason;
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  std::ifstream svg_in(in);
  const std::string svg((std::istreambuf_iterator<char>(svg_in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(svg.find("crispEdges"), std::string::npos);
  struct Case {
    int width, height;  // the render's size
    int darkest;        // the faintest a line pixel may be (red or grey level)
  };
  for (const Case c : {Case{960, 640, 60}, Case{240, 160, 235}}) {
    SCOPED_TRACE(c.width);
    const std::string png = in + "." + std::to_string(c.width) + ".png", ppm = png + ".ppm";
    ASSERT_TRUE(hardcopy_run("rsvg-convert -b white -w " + std::to_string(c.width) + " -h " + std::to_string(c.height) +
                             " -o " + shell_quoted(png) + " " + shell_quoted(in)));
    ASSERT_TRUE(hardcopy_png_to_ppm(png, ppm));
    Image got;
    ASSERT_TRUE(hardcopy_read_ppm(ppm, got));
    ASSERT_EQ(got.width, c.width);
    const float s = c.width / 240.0f;  // render pixels a millimetre
    // the darkest level across a line, searched 2 mm either side of it
    auto across = [&](float at_x, float at_y, bool vertical, int channel) {
      int best = 255;
      for (float t = -2; t <= 2; t += 0.25f) {
        const int x = static_cast<int>((at_x + (vertical ? t : 0)) * s), y = static_cast<int>((at_y + (vertical ? 0 : t)) * s);
        if (x >= 0 && y >= 0 && x < got.width && y < got.height) best = std::min(best, (got.at(x, y) >> channel) & 0xFF);
      }
      return best;
    };
    // the frame's four edges at several places, and the red line (its green level)
    for (float u : {60.0f, 120.0f, 180.0f}) {
      EXPECT_LE(across(u, 20, false, 0), c.darkest) << "edge y = 20 at x = " << u;
      EXPECT_LE(across(u, 140, false, 0), c.darkest) << "edge y = 140 at x = " << u;
      EXPECT_LE(across(u, 80, false, 8), c.darkest) << "red line at x = " << u;
    }
    for (float v : {40.0f, 100.0f, 130.0f}) {
      EXPECT_LE(across(20, v, true, 0), c.darkest) << "edge x = 20 at y = " << v;
      EXPECT_LE(across(220, v, true, 0), c.darkest) << "edge x = 220 at y = " << v;
    }
    // and the page white between them
    EXPECT_EQ(got.at(static_cast<int>(120 * s), static_cast<int>(50 * s)), colour_white);
  }
}

// A 4 x 2 image of eight colours drawn into the page's rectangle 40..200 x
// 20..100 (40 page pixels an image pixel) over a white page: each reader
// must show each colour at the centre of its cell, the page white outside,
// and the image's top row at the top (the image is not flipped).
TEST_F(GuiHardcopy, ImagesFillTheirRectangleOnEveryDevice) {
  Image im;
  im.width = 4, im.height = 2;
  im.pixels = {colour_red,   colour_black, rgb_colour(0, 160, 0), rgb_colour(0, 0, 200),
               colour_white, rgb_colour(230, 230, 230), rgb_colour(255, 200, 0), rgb_colour(120, 0, 120)};
  struct Case {
    HardcopyDevice device;
    const char* name;
    const char* program;
    std::string command;
    bool png;
  };
  const Case cases[] = {
      {HardcopyDevice::Png, "image.png", "true", "cp IN OUT.png", true},
      {HardcopyDevice::Bmp, "image.bmp", "true", "", false},
      {HardcopyDevice::PostScript, "image.eps", "gs",
       "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r101.6 -g240x160 -sOutputFile=OUT IN", false},
      {HardcopyDevice::Pdf, "image.pdf", "pdftoppm", "pdftoppm -scale-to-x 240 -scale-to-y 160 -aa no -aaVector no -singlefile IN OUTBASE", false},
      {HardcopyDevice::Svg, "image.svg", "rsvg-convert", "rsvg-convert -w 240 -h 160 -o OUT.png IN", true},
      {HardcopyDevice::Emf, "image.emf", "emf2svg-conv",
       "emf2svg-conv -i IN -o OUT.svg && rsvg-convert -w 240 -h 160 -o OUT.png OUT.svg", true},
  };
  int read = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool needs_pil = c.png || c.device == HardcopyDevice::Bmp;
    if (!hardcopy_have(c.program) || (needs_pil && !hardcopy_have_module("PIL")) ||
        (c.device == HardcopyDevice::Emf && !hardcopy_have("rsvg-convert"))) {
      std::printf("skipped %s: %s not installed\n", c.name, c.program);
      continue;
    }
    const std::string in = (dir / c.name).string();
    HardcopyRequest r;
    r.device = c.device;
    r.path = in;
    r.width_mm = 60, r.height_mm = 40;
    EXPECT_FALSE(hardcopy_image(im, 40, 20, 200, 100));  // nothing begun
    ASSERT_TRUE(hardcopy_begin(r));
    draw_area(0, 0, 1, 1);
    draw_units(0, 0, 60, 40);
    draw_clear(colour_white);
    Image empty;
    EXPECT_FALSE(hardcopy_image(empty, 40, 20, 200, 100));
    EXPECT_FALSE(hardcopy_image(im, 40, 20, 40, 100));  // no area
    ASSERT_TRUE(hardcopy_image(im, 200, 100, 40, 20));  // corners in any order
    std::string reason;
    ASSERT_TRUE(hardcopy_end(reason)) << reason;
    const std::string out = in + ".ppm";
    const std::string cmd = hardcopy_command(c.command, in);
    if (!cmd.empty()) {
      ASSERT_TRUE(hardcopy_run(cmd)) << cmd;
    }
    Image got;
    if (c.device == HardcopyDevice::Bmp)
      ASSERT_TRUE(hardcopy_read_by_pillow(in, got));
    else if (c.png)
      ASSERT_TRUE(hardcopy_read_by_pillow(out + ".png", got));
    else
      ASSERT_TRUE(hardcopy_read_ppm(c.device == HardcopyDevice::Pdf ? in + ".render.ppm" : out, got)) << cmd;
    ASSERT_EQ(got.width, page_w);
    ASSERT_EQ(got.height, page_h);
    ++read;
    for (int v = 0; v < 2; ++v)
      for (int u = 0; u < 4; ++u) {
        const int want = im.at(u, v), have = got.at(60 + 40 * u, 40 + 40 * v);
        for (int sh = 0; sh < 24; sh += 8)
          EXPECT_NEAR((have >> sh) & 0xFF, (want >> sh) & 0xFF, 3) << "cell " << u << "," << v;
      }
    for (auto [x, y] : {std::pair{20, 60}, std::pair{220, 60}, std::pair{120, 10}, std::pair{120, 130}})
      EXPECT_EQ(got.at(x, y), colour_white) << x << "," << y;
  }
  EXPECT_GE(read, 1);
}

// A picture of long runs (a grey ground over 150 pixels) beside a ramp
// that never repeats a byte, on PostScript and PDF: the file is a fraction
// of the pixels' hexadecimal size, and every probed pixel reads back.
// The readers' commands take a path that itself holds the keys (a
// temporary folder named like korv_tests_xOUTIN) whole, once.
TEST(GuiHardcopyCommand, PathHoldingTheKeysIsPutInOnce) {
  const std::string in = "/t/a OUTIN/x.pdf";
  EXPECT_EQ(hardcopy_command("conv IN OUTBASE OUT.png", in),
            "conv " + shell_quoted(in) + " " + shell_quoted(in + ".render") + " " + shell_quoted(in + ".ppm") + ".png");
}

TEST_F(GuiHardcopy, ImageRunsAndRampsReadBack) {
  Image im;
  im.width = 240, im.height = 160;  // one image pixel a page pixel
  im.pixels.resize(static_cast<size_t>(im.width) * im.height);
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      im.pixels[static_cast<size_t>(y) * im.width + x] =
          x < 150 ? rgb_colour(230, 230, 230) : rgb_colour(x, 255 - x, (x + y) % 256);
  for (auto [device, name, program] : {std::tuple{HardcopyDevice::PostScript, "runs.eps", "gs"},
                                       std::tuple{HardcopyDevice::Pdf, "runs.pdf", "pdftoppm"}}) {
    SCOPED_TRACE(name);
    const std::string in = (dir / name).string();
    HardcopyRequest r;
    r.device = device;
    r.path = in;
    r.width_mm = 60, r.height_mm = 40;
    ASSERT_TRUE(hardcopy_begin(r));
    ASSERT_TRUE(hardcopy_image(im, 0, 0, 240, 160));
    std::string reason;
    ASSERT_TRUE(hardcopy_end(reason)) << reason;
    EXPECT_LT(fs::file_size(in), im.pixels.size() * 6 / 2) << "the grey runs are packed";
    if (!hardcopy_have(program)) continue;
    const std::string cmd = hardcopy_command(
        device == HardcopyDevice::Pdf
            ? "pdftoppm -scale-to-x 240 -scale-to-y 160 -aa no -aaVector no -singlefile IN OUTBASE"
            : "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r101.6 -g240x160 -sOutputFile=OUT IN",
        in);
    ASSERT_TRUE(hardcopy_run(cmd)) << cmd;
    Image got;
    ASSERT_TRUE(hardcopy_read_ppm(device == HardcopyDevice::Pdf ? in + ".render.ppm" : in + ".ppm", got));
    ASSERT_EQ(got.width, 240);
    for (auto [x, y] : {std::pair{5, 5}, std::pair{140, 150}, std::pair{151, 3}, std::pair{200, 80}, std::pair{238, 158}})
      for (int sh = 0; sh < 24; sh += 8)
        EXPECT_NEAR((got.at(x, y) >> sh) & 0xFF, (im.at(x, y) >> sh) & 0xFF, 3) << x << "," << y;
  }
}

TEST_F(GuiHardcopy, DxfReadsBackWithItsEntities) {
  if (!hardcopy_have_module("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  const std::string path = hardcopy(HardcopyDevice::Dxf, "scene.dxf");
  const std::string report = path + ".txt";
  const std::string script =
      "import ezdxf,sys\n"
      "d=ezdxf.readfile(sys.argv[1])\n"
      "o=open(sys.argv[2],'w')\n"
      "for e in d.modelspace():\n"
      "  t=e.dxftype()\n"
      "  if t=='TEXT': o.write('TEXT %s %.2f %.2f %.2f\\n'%(e.dxf.text,e.dxf.rotation,e.dxf.insert[0],e.dxf.insert[1]))\n"
      "  elif t=='POLYLINE': o.write('POLYLINE %d '%len(e.vertices)+' '.join('%.2f,%.2f'%(v.dxf.location[0],v.dxf.location[1]) for v in e.vertices)+'\\n')\n"
      "  else: o.write(t+'\\n')\n";
  std::ofstream(path + ".py") << script;
  ASSERT_TRUE(hardcopy_run(std::string(hardcopy_python) + " " + shell_quoted(path + ".py") + " " +
                           shell_quoted(path) + " " + shell_quoted(report)));
  std::ifstream f(report);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string r = ss.str();
  // Millimetres, y upwards: the anchor of the text and the thick line's ends
  // (a pixel is 0.25 mm).
  EXPECT_NE(r.find("TEXT Korv 30.00 30.00 25.00"), std::string::npos) << r;
  EXPECT_NE(r.find("POLYLINE 2 30.00,5.00 55.00,20.00"), std::string::npos) << r;
  EXPECT_NE(r.find("SOLID"), std::string::npos) << r;  // the filled polygon and box
}

// A CGM file read by its encoding (ISO/IEC 8632-3, clause 5.4): each element
// a big-endian header word of class (4 bits), id (7 bits) and parameter
// length (5 bits, 31: a second word holds it), its parameters padded to an
// even length.  The elements read end to end; the scene's thick red line
// has its ends in page pixels with y upwards (30, 5 mm and 55, 20 mm at 4
// dots a millimetre on the 160-pixel-high page), the text its anchor and
// characters, the grey box a solid polygon in its colour.
struct CgmElement {
  int cls, id;
  std::string params;
};

// The elements of a CGM file by its encoding; false unless they fill it exactly.
bool read_cgm(const std::string& path, std::vector<CgmElement>& e) {
  std::ifstream f(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) { return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]); };
  size_t at = 0;
  while (at + 2 <= b.size()) {
    const int head = u16(at);
    at += 2;
    size_t n = static_cast<size_t>(head & 31);
    std::string params;
    if (n == 31) {
      for (bool more = true; more && at + 2 <= b.size();) {
        const int w = u16(at);
        at += 2;
        more = (w & 0x8000) != 0;
        params += b.substr(at, static_cast<size_t>(w & 0x7FFF));
        at += static_cast<size_t>(w & 0x7FFF);
      }
      n = params.size();
    } else {
      params = b.substr(at, n);
      at += n;
    }
    if (n % 2) ++at;
    e.push_back({head >> 12, (head >> 5) & 127, params});
  }
  return at == b.size();
}

// Text of non-ASCII letters and a title longer than 254 bytes: the
// descriptor lists ASCII as G0 (a 94-character set, final byte "B") and the
// right half of ISO 8859-1 (96 characters, "A") with basic 8-bit coding,
// the picture selects them, "Å" is the Latin-1 byte 0xC5, θ (no Latin-1
// letter) a '?', and the long title is whole in the long string form
// (byte 255, then a word of its length).
TEST_F(GuiHardcopy, CgmTextInLatinOneAndLongStringsWhole) {
  const std::string path = (dir / "text.cgm").string();
  HardcopyRequest r;
  r.device = HardcopyDevice::Cgm;
  r.path = path;
  r.width_mm = 40;
  r.height_mm = 60;
  ASSERT_TRUE(hardcopy_begin(r));
  const std::string title(300, 'x');
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 60, 40);
  draw_colour(colour_black);
  draw_text_size(0.04f, 0.1f);
  draw_text(10, 10, "\xc3\x85 2\xce\xb8");
  draw_text(10, 20, title);
  std::string reason;
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  std::vector<CgmElement> e;
  ASSERT_TRUE(read_cgm(path, e));
  std::string sets, coding, index, alternate;
  std::vector<std::string> texts;
  for (const CgmElement& x : e) {
    if (x.cls == 1 && x.id == 14) sets = x.params;
    if (x.cls == 1 && x.id == 15) coding = x.params;
    if (x.cls == 5 && x.id == 19) index = x.params;
    if (x.cls == 5 && x.id == 20) alternate = x.params;
    if (x.cls == 4 && x.id == 4) texts.push_back(x.params.substr(6));
  }
  EXPECT_EQ(sets, std::string("\0\0\1B\0\1\1A", 8));
  EXPECT_EQ(coding, std::string("\0\1", 2));
  EXPECT_EQ(index, std::string("\0\1", 2));
  EXPECT_EQ(alternate, std::string("\0\2", 2));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::string("\4\xc5 2?", 5));
  EXPECT_EQ(texts[1], std::string("\xff\x01\x2c", 3) + title);
}

TEST_F(GuiHardcopy, CgmElementsReadBackByTheirEncoding) {
  const std::string path = hardcopy(HardcopyDevice::Cgm, "scene.cgm");
  using Element = CgmElement;
  std::vector<Element> e;
  EXPECT_TRUE(read_cgm(path, e)) << "the elements fill the file exactly";
  ASSERT_GE(e.size(), 8u);
  auto is = [](const Element& x, int c, int i) { return x.cls == c && x.id == i; };
  EXPECT_TRUE(is(e[0], 0, 1));  // begin metafile
  EXPECT_TRUE(is(e[1], 1, 1));  // metafile version 1
  EXPECT_EQ(e[1].params, std::string("\0\1", 2));
  EXPECT_TRUE(is(e.back(), 0, 2));               // end metafile
  EXPECT_TRUE(is(e[e.size() - 2], 0, 5));        // end picture
  auto s16 = [](const std::string& p, size_t k) {
    return static_cast<short>((static_cast<unsigned char>(p[2 * k]) << 8) | static_cast<unsigned char>(p[2 * k + 1]));
  };
  bool extent = false, red_line = false, text = false, grey_box = false;
  std::string line_colour, fill_colour;
  for (const Element& x : e) {
    if (is(x, 2, 6))  // VDC extent: the page
      extent = s16(x.params, 0) == 0 && s16(x.params, 1) == 0 && s16(x.params, 2) == page_w && s16(x.params, 3) == page_h;
    if (is(x, 5, 4)) line_colour = x.params.substr(0, 3);
    if (is(x, 5, 23)) fill_colour = x.params.substr(0, 3);
    if (is(x, 4, 1) && x.params.size() == 8 && line_colour == std::string("\xff\0\0", 3))
      red_line = s16(x.params, 0) == 120 && s16(x.params, 1) == 20 && s16(x.params, 2) == 220 && s16(x.params, 3) == 80;
    if (is(x, 4, 4))  // text: anchor, final flag, string
      text = s16(x.params, 0) == 120 && s16(x.params, 1) == 100 && s16(x.params, 2) == 1 &&
             x.params.substr(6) == std::string("\4Korv", 5);
    if (is(x, 4, 7) && fill_colour == std::string("\x80\x80\x80", 3)) grey_box = x.params.size() == 16;
  }
  EXPECT_TRUE(extent);
  EXPECT_TRUE(red_line);
  EXPECT_TRUE(text);
  EXPECT_TRUE(grey_box);
}

TEST_F(GuiHardcopy, FailuresAreReportedAndLeaveNoFile) {
  std::string reason;
  EXPECT_FALSE(hardcopy_end(reason));
  EXPECT_EQ(reason, "no hardcopy begun");
  HardcopyRequest r;
  r.device = static_cast<HardcopyDevice>(12);  // a number that names no device
  r.path = (dir / "x.cgm").string();
  EXPECT_FALSE(hardcopy_device_offered(r.device));
  EXPECT_FALSE(hardcopy_begin(r));
  EXPECT_FALSE(fs::exists(r.path));
  EXPECT_FALSE(hardcopy_active());
  // A folder that does not exist, and a path that is a folder.
  for (const fs::path& bad : {dir / "missing" / "x.ps", dir / "folder"}) {
    fs::create_directories(dir / "folder");
    r.device = HardcopyDevice::PostScript;
    r.path = bad.string();
    ASSERT_TRUE(hardcopy_begin(r));
    EXPECT_FALSE(hardcopy_begin(r));  // one at a time
    hardcopy_scene();
    reason.clear();
    EXPECT_FALSE(hardcopy_end(reason)) << bad;
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(hardcopy_active());
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }
  // An existing file is replaced whole, and the log gives the op count and size.
  const std::string path = (dir / "replace.ps").string();
  std::ofstream(path) << "old";
  r.path = path;
  ASSERT_TRUE(hardcopy_begin(r));
  draw_line(0, 0, 1, 1);
  EXPECT_EQ(hardcopy_op_count(), 1);
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  const std::string log = recording_log();
  EXPECT_NE(log.find("hardcopy begin ps file=" + path + " 297x210mm landscape"), std::string::npos) << log;
  EXPECT_NE(log.find("draw hardcopy line"), std::string::npos);
  EXPECT_NE(log.find("hardcopy end ops=1 bytes=" + std::to_string(fs::file_size(path))), std::string::npos) << log;
  // The window is the target again.
  EXPECT_TRUE(draw_select_window(0));
  Image im;
  EXPECT_TRUE(draw_image(im));
  EXPECT_EQ(im.width, find_window(0)->width);
}

// A page that cannot be written whole (a full disk) keeps the older file
// byte for byte, says why, and leaves no temporary file.
TEST_F(GuiHardcopy, AFailedWriteKeepsTheOlderFile) {
  const std::string path = (dir / "kept.svg").string();
  const std::string old = "<svg>an older page</svg>\n";
  std::ofstream(path, std::ios::binary) << old;
  for (long long limit : {0LL, 100LL}) {
    SCOPED_TRACE(limit);
    HardcopyRequest r;
    r.device = HardcopyDevice::Svg;
    r.path = path;
    ASSERT_TRUE(hardcopy_begin(r));
    hardcopy_scene();
    io::set_write_fault(limit);
    std::string reason;
    EXPECT_FALSE(hardcopy_end(reason));
    io::set_write_fault(-1);
    EXPECT_NE(reason.find(path), std::string::npos) << reason;
    EXPECT_NE(recording_log().find("failed: " + reason), std::string::npos);
    std::ifstream f(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), old);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
  }
}

// The printer's file is PostScript, or PDF when its name says so.
TEST_F(GuiHardcopy, PrinterWritesPostScriptOrPdfByItsFileName) {
  for (auto [name, head] : {std::pair{"printed.ps", "%!PS-Adobe-3.0"}, std::pair{"printed.pdf", "%PDF-1.4"},
                            std::pair{"printed.PDF", "%PDF-1.4"}, std::pair{"printed.prn", "%!PS-Adobe-3.0"}}) {
    const std::string path = hardcopy(HardcopyDevice::Printer, name);
    std::ifstream f(path, std::ios::binary);
    std::string first;
    std::getline(f, first);
    EXPECT_EQ(first, head) << name;
  }
}

TEST_F(GuiHardcopy, SwapBlackWhiteAndDevicesByExtension) {
  if (!hardcopy_have_module("PIL")) GTEST_SKIP() << "python3-pil not installed";
  HardcopyRequest r;
  r.device = HardcopyDevice::Png;
  r.path = (dir / "swap.png").string();
  r.width_mm = 10, r.height_mm = 10, r.swap_black_white = true;
  ASSERT_TRUE(hardcopy_begin(r));
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  draw_clear(colour_white);
  draw_colour(colour_black);
  draw_fill(FillMode::Solid);
  draw_rectangle(0, 0, 0.5f, 1);
  std::string reason;
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  Image got;
  ASSERT_TRUE(hardcopy_read_by_pillow(r.path, got));
  EXPECT_EQ(got.at(5, 20), colour_white);  // the black half
  EXPECT_EQ(got.at(35, 20), colour_black);
}

// The exchange of black and white takes near black and near white too:
// every component below 10 gives white, every one above 245 black.
TEST(GuiHardcopyColour, ExchangeTakesNearBlackAndNearWhite) {
  const struct {
    int r, g, b;
    int swapped;  // -1: as drawn
  } cases[] = {
      {0, 0, 0, colour_white},     {9, 9, 9, colour_white},       {10, 0, 0, -1},
      {246, 246, 246, colour_black}, {255, 255, 255, colour_black}, {245, 250, 250, -1},
      {0, 0, 9, colour_white},     {250, 250, 245, -1},           {128, 64, 32, -1},
  };
  detail::HardcopyPage page;
  for (const auto& c : cases) {
    const int rgb = c.r + 256 * c.g + 65536 * c.b;
    page.request.swap_black_white = true;
    EXPECT_EQ(detail::hardcopy_colour(page, rgb), c.swapped < 0 ? rgb : c.swapped) << c.r << "," << c.g << "," << c.b;
    page.request.swap_black_white = false;
    EXPECT_EQ(detail::hardcopy_colour(page, rgb), rgb) << c.r << "," << c.g << "," << c.b;
  }
}

// The device named by the extension of the file part: a dot in a folder
// names none.
TEST_F(GuiHardcopy, DevicesByTheExtensionOfTheFilePart) {
  struct Ext {
    const char* path;
    bool known;
    HardcopyDevice device;
  };
  const Ext exts[] = {{"a.PS", true, HardcopyDevice::PostScript}, {"b.eps", true, HardcopyDevice::PostScript},
                      {"c.pdf", true, HardcopyDevice::Pdf},       {"d.svg", true, HardcopyDevice::Svg},
                      {"e.png", true, HardcopyDevice::Png},       {"f.bmp", true, HardcopyDevice::Bmp},
                      {"g.pcx", true, HardcopyDevice::Pcx},       {"h.dxf", true, HardcopyDevice::Dxf},
                      {"j.wmf", true, HardcopyDevice::Wmf},       {"k.emf", true, HardcopyDevice::Emf},
                      {"l.JPG", true, HardcopyDevice::Jpg},       {"m.jpeg", true, HardcopyDevice::Jpg},
                      {"i.cgm", true, HardcopyDevice::Cgm},       {"i.xyz", false, HardcopyDevice::Png},
                      {"noext", false, HardcopyDevice::Png},
                      {"/home/j.doe/plot", false, HardcopyDevice::Png},
                      {"/data/run.ps/plot", false, HardcopyDevice::Png},
                      {"/data/my run.v2/Müller.svg", true, HardcopyDevice::Svg},
                      {"/data/.ps", false, HardcopyDevice::Png}};
  for (const Ext& e : exts) {
    HardcopyDevice d = HardcopyDevice::Png;
    EXPECT_EQ(hardcopy_device_for(e.path, d), e.known) << e.path;
    if (e.known) {
      EXPECT_EQ(d, e.device) << e.path;
    }
  }
}

}  // namespace korv_gui_hardcopy_test

}  // namespace korv::gui
