#include "korv_gui_plot_demo.h"

#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "korv_gui.h"
#include "korv_gui_qt.h"

namespace korv::gui_demo {
namespace korv_gui_plot_demo_qt_test {

// The plot window on Qt: the window on the screen shows the plot's red
// markers and blue line from the bitmap put into it.
TEST(GuiDemoQt, PlotWindowShowsItsBitmap) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::init_gui(gui::qt_backend());
  open_plot_demo();
  gui::pause_serving(200);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("GuiDemoQt_PlotWindow_" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(gui::gui_backend().snapshot(0, path));
  gui::finish_gui();
  QImage img(QString::fromStdString(path));
  std::filesystem::remove(path);
  ASSERT_FALSE(img.isNull());
  int red = 0, blue = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      red += p == 0xFF0000u;
      blue += p == 0x0000FFu;
    }
  EXPECT_GT(red, 50 * 5);  // 50 plus markers of 13 pixels, partly under the line
  EXPECT_GT(blue, 400);    // the line across 448 pixels of width
}

}  // namespace korv_gui_plot_demo_qt_test

}  // namespace korv::gui_demo
