// The program's window on the Qt backend (a virtual X server, or Qt's
// off-screen platform): the start-up screen on the settings' background,
// its title line centred, the menu bar and the powder toolbar.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <set>
#include <filesystem>

#include "curvidex_classic_program.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_test_files.h"

namespace curvidex_classic_qt_test {

using korv::gui::GuiQt;
namespace gui = korv::gui;
namespace fs = std::filesystem;

TEST_F(GuiQt, CurvidexStartScreen) {
  korv::test::Scratch_Dir dir("curvidex_qt");
  const fs::path pvs = dir.path / ".pvs";
  fs::create_directories(pvs);
  korv::test::write_file((pvs / "curvidex.set").string(), "[OPTIONS]\nskip_exit_message=y\n");
  setenv("CURVIDEX", pvs.c_str(), 1);
  const std::string picture = scratch(".png");
  bool snapped = false;
  QTimer snap, fallback;
  snap.setSingleShot(true);
  fallback.setSingleShot(true);
  auto quit = [] {
    gui::Message m;
    m.kind = gui::MessageKind::Command;
    m.value1 = gui::kit_close;
    gui::post_message(m);
  };
  QObject::connect(&snap, &QTimer::timeout, [&] {
    snapped = gui::gui_backend().snapshot(0, picture);
    quit();
  });
  QObject::connect(&fallback, &QTimer::timeout, quit);
  snap.start(800);
  fallback.start(8000);
  EXPECT_EQ(curvidex_classic::curvidex_main({}, CURVIDEX_CLASSIC_RES, curvidex_classic::Command_Slots{}), 0);
  unsetenv("CURVIDEX");
  ASSERT_TRUE(snapped);
  QImage img(QString::fromStdString(picture));
  ASSERT_FALSE(img.isNull());
  if (const char* keep = std::getenv("CURVIDEX_KEEP_SNAPSHOT"))
    fs::copy_file(picture, keep, fs::copy_options::overwrite_existing);
  fs::remove(picture);
  // Background (166, 202, 240) over most of the picture; the blue text
  // (0, 0, 255) of the title in a band around 0.3 of the height, centred.
  long background = 0, blue = 0, blue_top = 0, blue_bottom = 0;
  double blue_x = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - 166) < 8 && std::abs(c.green() - 202) < 8 && std::abs(c.blue() - 240) < 8) ++background;
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
        ++blue;
        blue_x += x;
        const double fy = static_cast<double>(y) / img.height();
        if (fy < 0.2) ++blue_top;
        if (fy > 0.85) ++blue_bottom;
      }
    }
  // The toolbar's glyphs under the menu bar: many colours in a band the
  // background does not reach.
  std::set<unsigned> bar_colours;
  for (int y = 20; y < 48 && y < img.height(); ++y)
    for (int x = 0; x < img.width() / 2; ++x) bar_colours.insert(img.pixel(x, y) & 0xffffffu);
  EXPECT_GT(bar_colours.size(), 40u);
  const long all = static_cast<long>(img.width()) * img.height();
  EXPECT_GT(background, all / 2);
  EXPECT_GT(blue, 1000);
  EXPECT_EQ(blue_top, 0);
  EXPECT_EQ(blue_bottom, 0);
  ASSERT_GT(blue, 0);
  EXPECT_NEAR(blue_x / blue / img.width(), 0.5, 0.02);
}

}  // namespace curvidex_classic_qt_test
