// Recipscope on the Qt backend (a virtual X server, or Qt's off-screen
// platform) with the fluorapatite example: the window's picture of the c*
// plane shows white nodes, the blue origin lines of the net and coloured
// intensity symbols; the 3-D view shows the discs of the reflections.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "recipscope_local_map.h"
#include "recipscope_program.h"

namespace recipscope_qt_test {

using korv::gui::GuiQt;
namespace gui = korv::gui;

void post_command(int command) {
  gui::Message m;
  m.kind = gui::MessageKind::Command;
  m.value1 = command;
  gui::post_message(m);
}

void post_mouse(gui::MessageKind kind, int x, int y) {
  gui::Message m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  // The left button, as the window reports it: pressed or released (value1)
  // and held during a move.
  if (kind != gui::MessageKind::MouseMove) m.value1 = 1;
  m.buttons = kind == gui::MessageKind::MouseUp ? 0 : gui::mouse_left;
  gui::post_message(m);
}

struct Colours {
  int white = 0, blue = 0, coloured = 0;
  int levels = 0;  // intensity colours of the plane view present
};

Colours count_colours(const QImage& img) {
  Colours c;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int r = qRed(p), g = qGreen(p), b = qBlue(p);
      c.white += r > 240 && g > 240 && b > 240;
      c.blue += r < 20 && g < 20 && b > 230;
      c.coloured += (std::max({r, g, b}) - std::min({r, g, b})) > 100 && !(r < 20 && g < 20 && b > 230);
    }
  // The intensity classes: (0,255,0), (62,62,255), (3,222,222), (16,248,33), (255,255,0), (255,62,62).
  const int classes[][3] = {{0, 255, 0}, {62, 62, 255}, {3, 222, 222}, {16, 248, 33}, {255, 255, 0}, {255, 62, 62}};
  for (const auto& k : classes) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        n += qRed(p) == k[0] && qGreen(p) == k[1] && qBlue(p) == k[2];
      }
    c.levels += n > 10;
  }
  return c;
}

TEST_F(GuiQt, FluorapatitePlaneAndSpaceViews) {
  const std::string plane = scratch("_plane.png"), space = scratch("_space.png");
  // The settings file goes to a home of the test's own.
  const std::filesystem::path home = scratch("_home");
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  const std::string job = std::string(RECIPSCOPE_EXAMPLES) + "/fap.klf";
  bool plane_shot = false, space_shot = false;
  later(300, [&] { recipscope::Open_Job_File(job); });
  later(700, [] {
    post_command(40014);  // I_Calc
    post_command(40109);  // the net
  });
  later(1300, [&] { plane_shot = gui::gui_backend().snapshot(0, plane); });
  later(1700, [] { post_command(40112); });
  later(2100, [] {
    post_mouse(gui::MessageKind::MouseDown, 500, 400);
    post_mouse(gui::MessageKind::MouseMove, 540, 440);
    post_mouse(gui::MessageKind::MouseUp, 560, 460);
  });
  later(2700, [&] {
    space_shot = gui::gui_backend().snapshot(0, space);
    post_command(40113);
  });
  later(10000, [] { post_command(40113); });
  EXPECT_EQ(recipscope::Recipscope_Main({}, RECIPSCOPE_RESOURCES), 0);
  ASSERT_TRUE(plane_shot);
  ASSERT_TRUE(space_shot);
  QImage a(QString::fromStdString(plane)), b(QString::fromStdString(space));
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  const Colours p = count_colours(a), s = count_colours(b);
  EXPECT_GT(p.white, 300) << "the nodes";
  EXPECT_GT(p.blue, 50) << "the lines from the origin";
  EXPECT_GT(p.coloured, 300) << "the intensity symbols and the net";
  EXPECT_GE(p.levels, 3) << "intensity symbols of several classes";
  EXPECT_GT(s.coloured, 1000) << "the discs";
  EXPECT_GE(s.levels, 3) << "discs of several classes";
  EXPECT_TRUE(std::filesystem::exists(home / ".pvs" / "lumo.set"));
}

// The example as it opens, nothing chosen: the calculated intensities drawn
// as spots of several sizes and colours, not dots of one class.
TEST_F(GuiQt, ExampleOpensWithItsIntensities) {
  const std::string plane = scratch("_opened.png");
  const std::filesystem::path home = scratch("_home2");
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  const std::string job = std::string(RECIPSCOPE_EXAMPLES) + "/fap.klf";
  bool shot = false;
  // The job holds calculated intensities only: they show with I_Calc.
  later(300, [&] {
    recipscope::Open_Job_File(job);
    post_command(40014);
  });
  later(1000, [&] {
    shot = gui::gui_backend().snapshot(0, plane);
    post_command(40113);
  });
  later(8000, [] { post_command(40113); });
  EXPECT_EQ(recipscope::Recipscope_Main({}, RECIPSCOPE_RESOURCES), 0);
  ASSERT_TRUE(shot);
  QImage a(QString::fromStdString(plane));
  ASSERT_FALSE(a.isNull());
  if (const char* keep = std::getenv("KORV_KEEP_SHOT")) a.save(keep);
  const Colours c = count_colours(a);
  EXPECT_GT(c.coloured, 300) << "the intensity spots";
  EXPECT_GE(c.levels, 3) << "spots of several classes";
}

// The local map's surface on Qt: a peak of observed points about (1 0 0)
// drawn in the seven solid bands, red lowest, then yellow, green, blue,
// cyan, magenta and white on the top; no gradation between them.
TEST_F(GuiQt, LocalMapSurfaceInSevenBands) {
  const std::filesystem::path home = scratch("_home3");
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  const std::filesystem::path dir = home / "map. \u00e9";
  std::filesystem::create_directories(dir);
  {
    std::ofstream obs(dir / "near.obs");
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j) {
        const double x = 0.1 * i, y = 0.1 * j;
        obs << 1 + x << " " << y << " 0.01 " << 1000.0 * std::exp(-(x * x + y * y) / 0.02) << "\n";
      }
    std::ofstream(dir / "cube.klf") << "CELL 5 5 5 90 90 90\nSPGR P m -3 m\nD_MIN 1.0\nREFFIL near.obs\n";
  }
  const std::string picture = scratch("_bands.png");
  bool shot = false;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // opened from its folder, as the Open dialog leaves the program: its point file is there
  later(300, [&] {
    std::filesystem::current_path(dir, ec);
    recipscope::Open_Job_File((dir / "cube.klf").string());
  });
  later(800, [] { recipscope::Show_Local_Map(korv::Vec3i{{1, 0, 0}}, 1); });
  later(1400, [&] {
    shot = gui::gui_backend().snapshot(recipscope::Local_Map.Local_Map_Window, picture);
    post_command(40113);
  });
  later(8000, [] { post_command(40113); });
  EXPECT_EQ(recipscope::Recipscope_Main({}, RECIPSCOPE_RESOURCES), 0);
  std::filesystem::current_path(here, ec);
  ASSERT_TRUE(shot);
  QImage a(QString::fromStdString(picture));
  ASSERT_FALSE(a.isNull());
  if (const char* keep = std::getenv("KORV_KEEP_SHOT")) a.save(keep);
  const int bands[][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}};
  int in_bands[7] = {}, between = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const int r = qRed(p), g = qGreen(p), b = qBlue(p);
      bool band = false;
      for (int k = 0; k < 7; ++k)
        if (r == bands[k][0] && g == bands[k][1] && b == bands[k][2]) ++in_bands[k], band = true;
      // Orange, pink and the other mixtures of a gradation.
      between += !band && std::max({r, g, b}) - std::min({r, g, b}) > 60 && std::min({r, g, b}) > 40;
    }
  for (int k = 0; k < 7; ++k) EXPECT_GT(in_bands[k], 5) << "band " << k + 1;
  EXPECT_GT(in_bands[0], in_bands[6]) << "the red ground outweighs the white top";
  EXPECT_LT(between, (in_bands[0] + in_bands[1]) / 10) << "mixed colours";
}

// The window showing a dialog, -1 when none does.
int dialog_window(int dialog) {
  for (int id : gui::window_ids())
    if (const gui::WindowRecord* w = gui::find_window(id); w && w->kind == gui::WindowKind::Dialog && w->dialog.id == dialog)
      return id;
  return -1;
}

// Escape in a modeless dialog closes it (the dialog is unloaded) and the
// program goes on: each of the three, one after the other.
TEST_F(GuiQt, EscapeClosesTheModelessDialogs) {
  const std::filesystem::path home = scratch("_home4");
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  const struct {
    int dialog, command;
  } cases[] = {{115, 40024}, {112, 40023}, {106, 40109}};
  bool shown[3] = {}, closed[3] = {};
  // The job and its planes file in a folder of their own, opened from it.
  const std::filesystem::path dir = home / "planes. \u00e9";
  std::filesystem::create_directories(dir);
  for (const char* name : {"ed.klf", "ed.eld"})
    std::filesystem::copy_file(std::filesystem::path(RECIPSCOPE_EXAMPLES) / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  later(300, [&] {
    std::filesystem::current_path(dir, ec);
    recipscope::Open_Job_File((dir / "ed.klf").string());
  });
  for (int i = 0; i < 3; ++i) {
    later(600 + 600 * i, [&, i] { post_command(cases[i].command); });
    later(800 + 600 * i, [&, i] {
      const int win = dialog_window(cases[i].dialog);
      shown[i] = win > 0;
      gui::Message m;
      m.kind = gui::MessageKind::Key;
      m.window = win;
      m.value1 = gui::key_escape;
      gui::post_message(m);
    });
    later(1000 + 600 * i, [&, i] { closed[i] = !gui::dialog_loaded(cases[i].dialog); });
  }
  later(2500, [] { post_command(40113); });
  later(10000, [] { post_command(40113); });
  EXPECT_EQ(recipscope::Recipscope_Main({}, RECIPSCOPE_RESOURCES), 0);
  std::filesystem::current_path(here, ec);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(shown[i]) << cases[i].dialog;
    EXPECT_TRUE(closed[i]) << cases[i].dialog;
  }
}

}  // namespace recipscope_qt_test
