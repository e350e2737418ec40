#include "korv_gui_demo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "korv_gui.h"
#include "korv_gui_qt.h"

namespace korv::gui_demo {
namespace korv_gui_demo_qt_test {

// The demonstration window on Qt: it opens, draws, and its image is more
// than a flat background.
TEST(GuiDemoQt, WindowOpensAndDraws) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::init_gui(gui::qt_backend());
  open_demo_window();
  gui::pause_serving(200);
  const gui::WindowRecord* w = gui::find_window(0);
  ASSERT_NE(w, nullptr);
  const std::string path = "GuiDemoQt_WindowOpensAndDraws.png";  // in the test's own scratch directory
  ASSERT_TRUE(gui::gui_backend().snapshot(0, path));
  gui::finish_gui();
  QImage img(QString::fromStdString(path));
  std::filesystem::remove(path);
  ASSERT_FALSE(img.isNull());
  EXPECT_GE(img.width(), 400);
  EXPECT_GE(img.height(), 300);
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
  EXPECT_GT(colours.size(), 5u);  // menu, text, frames: not a uniform image
}

// Of the demonstration's menu items only the status clock has a check box,
// and it starts checked.
TEST(GuiDemoQt, OnlyTheStatusClockIsCheckable) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  gui::init_gui(gui::qt_backend());
  open_demo_window();
  QMainWindow* mw = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) mw = m;
  ASSERT_NE(mw, nullptr);
  int items = 0, checkable = 0;
  for (QAction* top : mw->menuBar()->actions()) {
    if (!top->menu()) continue;
    for (QAction* a : top->menu()->actions()) {
      if (a->isSeparator()) continue;
      ++items;
      const bool clock = a->text() == "Status &clock";
      EXPECT_EQ(a->isCheckable(), clock) << a->text().toStdString();
      if (clock) {
        ++checkable;
        EXPECT_TRUE(a->isChecked());
      }
    }
  }
  gui::finish_gui();
  EXPECT_EQ(items, 6);  // Open, Save as, Exit; Status clock, Clear text; About
  EXPECT_EQ(checkable, 1);
}

}  // namespace korv_gui_demo_qt_test

}  // namespace korv::gui_demo
