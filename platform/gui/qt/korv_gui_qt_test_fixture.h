// The fixture of the Qt backend's tests: the layer on Qt for each test (Qt's
// own off-screen platform when there is no display), finished afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QImage>

#include "korv_gui.h"
#include "korv_gui_qt.h"

namespace korv::gui {

struct GuiQt : ::testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    init_gui(qt_backend());
  }
  void TearDown() override { finish_gui(); }
  // Dark pixels (grey below 100: text, lines) of an image file, in all its
  // rows and in those from row from_row down; -1 when it cannot be read.
  static std::pair<int, int> count_dark_pixels(const std::string& png, int from_row) {
    QImage img(QString::fromStdString(png));
    if (img.isNull()) return {-1, -1};
    int all = 0, low = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const bool d = qGray(img.pixel(x, y)) < 100;
        all += d;
        low += d && y >= from_row;
      }
    return {all, low};
  }
  // The height of an image file (0 when it cannot be read).
  static int image_height(const std::string& png) { return QImage(QString::fromStdString(png)).height(); }
  // A scratch file name of this test in the temporary directory.
  static std::string scratch(const char* ext) {
    return (std::filesystem::temp_directory_path() /
            (std::string("GuiQt_") + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
             std::to_string(getpid()) + ext))
        .string();
  }
};

}  // namespace korv::gui
