// The fixture of the Qt backend's tests: the layer on Qt for each test (Qt's
// own off-screen platform when there is no display), finished afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "korv_gui.h"
#include "korv_gui_qt.h"

namespace korv::gui {

struct GuiQt : ::testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    init_gui(qt_backend());
  }
  void TearDown() override { finish_gui(); }
  // A scratch file name of this test in the temporary directory.
  static std::string scratch(const char* ext) {
    return (std::filesystem::temp_directory_path() /
            (std::string("GuiQt_") + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
             std::to_string(getpid()) + ext))
        .string();
  }
};

}  // namespace korv::gui
