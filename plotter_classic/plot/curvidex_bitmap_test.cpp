// The BMP export on the recording backend: the file's headers against the
// BMP layout (BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up 24-bit rows
// padded to four bytes), its pixels against the window's, its sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "korv_io_replace.h"
#include "curvidex_bitmap.h"
#include "curvidex_plot_test_state.h"
#include "curvidex_dessin.h"
#include "korv_gui.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace curvidex_bitmap_test {

using namespace curvidex_classic;
using namespace curvidex_classic::plot_test_state;
namespace gui = korv::gui;
namespace fs = std::filesystem;

struct CurvidexBitmap : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    gui::init_gui(gui::recording_backend(""));
    gui::open_main_window(gui::WindowLayout{"curvidex", 0, 0, 1024, 768, 0});
    dir = fs::temp_directory_path() / "curvidex_bitmap_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    gui::finish_gui();
    gui::callbacks_clear();
    fs::remove_all(dir);
  }
};

uint32_t u32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t u16(const std::vector<unsigned char>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A plot of one straight line, drawn with the default settings.
curvidex_params drawn_line() {
  curvidex_params p = small_state();
  put_pattern(p, 1, {0.0f, 1.0f}, {0.0f, 1.0f});
  dessin(p, Plot_Settings_Type{}, Plot_Canvas{});
  return p;
}

TEST_F(CurvidexBitmap, HeadersAndPixelsOfThePicture) {
  curvidex_params p = small_state();
  Plot_Settings_Type s;
  std::vector<float> x, y;
  for (int j = 0; j <= 300; ++j) x.push_back(10.0f + 0.5f * j), y.push_back(100.0f + 50.0f * std::sin(0.1f * j));
  put_pattern(p, 1, x, y);
  p.store.pattern_features(1) = Pattern_Features_Type{255, 6, 2.0f, 1, 1};
  dessin(p, s, Plot_Canvas{});
  p.state.files.current_file_name = (dir / "run.1.dat").string();
  std::vector<std::string> boxes;
  Export_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  const std::string path = create_bmp_file(p, s, "CMD", h);
  ASSERT_EQ(path, (dir / "run.1.BMP").string());
  EXPECT_TRUE(boxes.empty());
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 1024 x 768 at 24 bits: rows of 3072 bytes (a multiple of 4), 54 bytes of headers.
  ASSERT_EQ(b.size(), 54u + 3072u * 768u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(b, 2), b.size());
  EXPECT_EQ(u32(b, 10), 54u);
  EXPECT_EQ(u32(b, 14), 40u);
  EXPECT_EQ(u32(b, 18), 1024u);
  EXPECT_EQ(u32(b, 22), 768u);  // positive: rows from the bottom
  EXPECT_EQ(u16(b, 26), 1u);
  EXPECT_EQ(u16(b, 28), 24u);
  EXPECT_EQ(u32(b, 30), 0u);  // no compression
  // Every pixel as the window shows it (rows bottom-up, blue green red).
  gui::Image win;
  ASSERT_TRUE(gui::window_image(0, win));
  ASSERT_EQ(win.width, 1024);
  int differ = 0, red = 0;
  for (int row = 0; row < 768; ++row)
    for (int col = 0; col < 1024; ++col) {
      const size_t at = 54 + static_cast<size_t>(767 - row) * 3072 + static_cast<size_t>(col) * 3;
      const int rgb = b[at + 2] | (b[at + 1] << 8) | (b[at] << 16);
      differ += rgb != win.at(col, row);
      red += rgb == 255;
    }
  EXPECT_GT(red, 1000);
  EXPECT_EQ(differ, 0);
}

TEST_F(CurvidexBitmap, SizesNamesAndFailures) {
  struct Size_Case {
    float w, h;
    int width;
  };
  // 1024 x 0.7 / 0.8 = 895.99..., 1024 x 0.9 / 0.6 = 1535.99... in single precision.
  const Size_Case sizes[] = {{0.8f, 0.8f, 1024}, {0.7f, 0.8f, 895}, {0.9f, 0.6f, 1535}};
  curvidex_params p = drawn_line();
  Plot_Settings_Type s;
  std::vector<std::string> boxes;
  int launched = 0;
  std::string answer;
  Export_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  h.launch = [&](const std::string& kind) { launched += kind == "BMP"; };
  h.save_name = [&](const std::string&, const std::string&, const std::string&, const std::string&) { return answer; };
  // Widths far beyond a screen are kept while an int holds them; a height
  // of 0 has no width and takes 1024.
  for (const auto& [ww, wh, width] : {std::tuple{1.0f, 0.0078125f, 131072}, std::tuple{0.8f, 0.0f, 1024},
                                       std::tuple{1.0f, 1e-7f, 1024}, std::tuple{0.0f, 0.8f, 1024}}) {
    s.window_width = ww, s.window_height = wh;
    int w = 0, hh = 0;
    bmp_picture_size(s, w, hh);
    EXPECT_EQ(w, width) << ww << " " << wh;
  }
  const bool pil = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
  for (const Size_Case& c : sizes) {
    s.window_width = c.w, s.window_height = c.h;
    int w = 0, hh = 0;
    bmp_picture_size(s, w, hh);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(hh, 768);
    answer = (dir / ("pic" + std::to_string(c.width) + ".BMP")).string();
    const std::string path = create_bmp_file(p, s, "", h);
    ASSERT_EQ(path, answer);
    EXPECT_EQ(p.state.files.current_file_name, path);  // the picture is the current file
    EXPECT_EQ(boxes.back(), "Bitmap pic" + std::to_string(c.width) + ".BMP file has been created");  // the name alone
    if (pil) {
      const std::string out = path + ".txt";
      ASSERT_EQ(std::system(("/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                             "open(sys.argv[2], \"w\").write(\"%d %d %s\" % (im.size[0], im.size[1], im.format))' " +
                             korv::test::shell_quoted(path) + " " + korv::test::shell_quoted(out))
                                .c_str()),
                0);
      std::ifstream r(out);
      int pw = 0, ph = 0;
      std::string format;
      r >> pw >> ph >> format;
      EXPECT_EQ(pw, c.width);
      EXPECT_EQ(ph, 768);
      EXPECT_EQ(format, "BMP");
    }
  }
  EXPECT_EQ(launched, 3);
  EXPECT_EQ(p.state.files.current_file_name, (dir / "pic1535.BMP").string());  // the last picture
  // A typed extension is kept; a folder that does not exist: the box, no file.
  answer = (dir / "plot.bmp").string();
  EXPECT_EQ(create_bmp_file(p, s, "", h), answer);
  answer = (dir / "missing" / "plot.bmp").string();
  EXPECT_EQ(create_bmp_file(p, s, "", h), "");
  // The message names the file without its folder.
  EXPECT_EQ(boxes.back(), "! Error opening the plot.bmp file !");
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(launched, 4);
  // A name whose picture cannot be written (a full disk): the box, no
  // file, no viewer.
  answer = (dir / "taken.bmp").string();
  korv::io::set_write_fault(0);
  EXPECT_EQ(create_bmp_file(p, s, "", h), "");
  korv::io::set_write_fault(-1);
  EXPECT_EQ(boxes.back(), "! Unable to save as Bitmap file !");
  EXPECT_FALSE(fs::exists(dir / "taken.bmp"));
  EXPECT_EQ(launched, 4);
  // Command-file form without "." in the current name: curvidex_bmp.BMP here.
  p.state.files.current_file_name = "run";
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  EXPECT_EQ(create_bmp_file(p, s, "CMD", h), "curvidex_bmp.BMP");
  EXPECT_TRUE(fs::exists(dir / "curvidex_bmp.BMP"));
  fs::current_path(here);
  // "CMD " is the command form; any other mode writes under the last
  // picture's name again, asking nothing and reporting nothing.
  p.state.files.current_file_name = (dir / "my.data.xy").string();
  EXPECT_EQ(create_bmp_file(p, s, "CMD ", h), (dir / "my.data.BMP").string());
  p.state.files.current_file_name = (dir / "other.xy").string();
  answer = (dir / "asked.BMP").string();
  const size_t shown = boxes.size();
  fs::remove(dir / "my.data.BMP");
  EXPECT_EQ(create_bmp_file(p, s, "CMDX", h), (dir / "my.data.BMP").string());
  EXPECT_TRUE(fs::exists(dir / "my.data.BMP"));
  EXPECT_FALSE(fs::exists(dir / "other.BMP"));
  EXPECT_FALSE(fs::exists(dir / "asked.BMP"));
  EXPECT_EQ(boxes.size(), shown);
  EXPECT_EQ(launched, 4);
}

// A command file's export reports its failures in the same boxes, the
// name it could not open given whole.
TEST_F(CurvidexBitmap, CommandFileFormShowsItsFailures) {
  korv::test::Scratch_Dir scratch("curvidex bitmap cmd");
  curvidex_params p = drawn_line();
  Plot_Settings_Type s;
  std::vector<std::string> boxes;
  Export_Hooks h;
  h.box = [&](const std::string& title, const std::string& t) { boxes.push_back(title + "|" + t); };
  const fs::path missing = scratch.path / "gone" / "run.BMP";
  p.state.files.current_file_name = (scratch.path / "gone" / "run.dat").string();
  EXPECT_EQ(create_bmp_file(p, s, "CMD", h), "");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Curvidex message:|! Error opening the " + missing.string() + " file !"}));
  EXPECT_FALSE(fs::exists(missing));
  // The picture that cannot be written (a full disk).
  p.state.files.current_file_name = (scratch.path / "run.dat").string();
  korv::io::set_write_fault(0);
  EXPECT_EQ(create_bmp_file(p, s, "CMD", h), "");
  korv::io::set_write_fault(-1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes.back(), "Curvidex message:|! Unable to save as Bitmap file !");
  EXPECT_FALSE(fs::exists(scratch.path / "run.BMP"));
}

// The file is opened as a test before the picture is drawn: a name in an
// existing folder that cannot be opened (a name longer than a file name
// may be) gives the opening box in both forms, not the saving one.
TEST_F(CurvidexBitmap, NameThatCannotBeOpenedIsReportedBeforeDrawing) {
  korv::test::Scratch_Dir scratch("curvidex bitmap open");
  curvidex_params p = drawn_line();
  Plot_Settings_Type s;
  std::vector<std::string> boxes;
  std::string answer;
  Export_Hooks h;
  h.box = [&](const std::string&, const std::string& t) { boxes.push_back(t); };
  h.save_name = [&](const std::string&, const std::string&, const std::string&, const std::string&) { return answer; };
  const std::string stem = std::string(300, 'r');
  p.state.files.current_file_name = (scratch.path / (stem + ".dat")).string();
  EXPECT_EQ(create_bmp_file(p, s, "CMD", h), "");
  EXPECT_EQ(boxes, (std::vector<std::string>{"! Error opening the " + (scratch.path / (stem + ".BMP")).string() + " file !"}));
  answer = (scratch.path / (stem + ".BMP")).string();
  EXPECT_EQ(create_bmp_file(p, s, "", h), "");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes.back(), "! Error opening the " + stem + ".BMP file !");
}

}  // namespace curvidex_bitmap_test
