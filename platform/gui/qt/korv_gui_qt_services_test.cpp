#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_services_test {

QMainWindow* services_main_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
  return nullptr;
}

template <class T>
void services_when_modal(std::function<void(T*)> act) {
  auto* t = new QTimer();
  QObject::connect(t, &QTimer::timeout, [t, act] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      t->stop();
      t->deleteLater();
      act(w);
    }
  });
  t->start(5);
}

QAction* services_button(QMainWindow* mw, int command) {
  for (QToolBar* tb : mw->findChildren<QToolBar*>())
    for (QAction* a : tb->actions())
      if (a->property("korv_command").toInt() == command) return a;
  return nullptr;
}

TEST_F(GuiQt, ToolbarsShareStateWithTheMenuAndSendCommands) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("strings\n  40005 \"Open a file\"\n  40003 \"Show the grid\"\nend\n"
                             "menu 1\n  popup \"&File\"\n    item 40005 \"&Open\"\n    item 40003 \"&Grid\" checkable\n"
                             "  end\nend\n"
                             "toolbar 30101\n  button 40005 \"none.png\"\n  separator\n  button 40003 \"none.png\"\nend\n"
                             "toolbar 30103 size 24\n  button 40009 \"none.png\" \"Zoom\"\nend\n",
                             "qt.rc", set, error))
      << error;
  resource_use(set);
  open_main_window(WindowLayout{"Toolbars", 40, 40, 420, 200, 0});
  ASSERT_TRUE(set_menu(0, *resource_menu(1)));
  ASSERT_TRUE(toolbar_show(0, 1, 30101));
  ASSERT_TRUE(toolbar_show(0, 2, 30103));
  QMainWindow* mw = services_main_window();
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(mw->findChildren<QToolBar*>().size(), 2);
  QAction* open = services_button(mw, 40005);
  QAction* grid = services_button(mw, 40003);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(open->toolTip().toStdString(), "Open a file");
  EXPECT_EQ(services_button(mw, 40009)->toolTip().toStdString(), "Zoom");

  ASSERT_TRUE(menu_set_checked(40003, true));
  EXPECT_TRUE(grid->isChecked());
  ASSERT_TRUE(menu_set_enabled(40005, false));
  EXPECT_FALSE(open->isEnabled());
  open->trigger();  // a disabled action does not fire
  grid->trigger();
  Message m;
  while (wait_message_timed(m, 500) && m.kind != MessageKind::Command) {
  }
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40003);  // the disabled button sent nothing
  EXPECT_TRUE(grid->isChecked());  // the mark stays the program's

  // A press while the program waits ends the wait at once.
  QTimer::singleShot(100, grid, [grid] { grid->trigger(); });
  QElapsedTimer clock;
  clock.start();
  while (wait_message_timed(m, 5000) && m.kind != MessageKind::Command) {
  }
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40003);
  EXPECT_LT(clock.elapsed(), 2500);

  // A child window has its toolbars too.
  const int child = open_child_window(WindowLayout{"Child", 80, 300, 300, 120, 0});
  ASSERT_TRUE(toolbar_show(child, 1, 30103));
  QWidget* child_frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == child && w->isVisible()) child_frame = w;
  ASSERT_NE(child_frame, nullptr);
  EXPECT_EQ(child_frame->findChildren<QToolBar*>().size(), 1);
  ASSERT_TRUE(toolbar_show(child, 1, 0));
  EXPECT_EQ(child_frame->findChildren<QToolBar*>().size(), 0);

  const std::string shot = std::getenv("KORV_TOOLBAR_SHOT") ? std::getenv("KORV_TOOLBAR_SHOT") : scratch(".png");
  ASSERT_TRUE(gui_backend().snapshot(0, shot));
  QImage im(QString::fromStdString(shot));
  ASSERT_FALSE(im.isNull());
  if (!std::getenv("KORV_TOOLBAR_SHOT")) std::filesystem::remove(shot);
  resource_use(ResourceSet{});
}

TEST_F(GuiQt, ColourAndFontDialogsAnswerAndCancel) {
  open_main_window(WindowLayout{"Choices", 40, 40, 300, 200, 0});
  services_when_modal<QColorDialog>([](QColorDialog* d) {
    d->setCurrentColor(QColor(10, 20, 30));
    d->accept();
  });
  int rgb = 0;
  ASSERT_TRUE(select_colour(colour_red, rgb));
  EXPECT_EQ(rgb, rgb_colour(10, 20, 30));
  services_when_modal<QColorDialog>([](QColorDialog* d) {
    EXPECT_EQ(d->currentColor(), QColor(10, 20, 30));  // the initial colour is shown
    d->reject();
  });
  EXPECT_FALSE(select_colour(rgb, rgb));
  EXPECT_EQ(rgb, rgb_colour(10, 20, 30));

  services_when_modal<QFontDialog>([](QFontDialog* d) {
    QFont f("Liberation Serif", 14);
    f.setItalic(true);
    d->setCurrentFont(f);
    d->accept();
  });
  FontChoice font{"Liberation Sans", 10, 0};
  ASSERT_TRUE(select_font(font));
  EXPECT_EQ(font.face, "Liberation Serif");
  EXPECT_EQ(font.points, 14);
  EXPECT_EQ(font.style & 2, 2);
  services_when_modal<QFontDialog>([](QFontDialog* d) { d->reject(); });
  EXPECT_FALSE(select_font(font));
  EXPECT_EQ(font.face, "Liberation Serif");
}

TEST_F(GuiQt, RepeatingTimerTicksQueueWhileADialogWaits) {
  open_main_window(WindowLayout{"Timer", 40, 40, 300, 200, 0});
  enable_message(MessageKind::Timer, true);
  ASSERT_TRUE(start_timer(3, 30));
  services_when_modal<QColorDialog>([](QColorDialog* d) {
    QTimer::singleShot(200, d, [d] { d->accept(); });  // the user takes a while
  });
  int rgb = 0;
  ASSERT_TRUE(select_colour(rgb_colour(1, 2, 3), rgb));
  int ticks = 0;
  Message m;
  while (poll_message(m)) ticks += m.kind == MessageKind::Timer && m.value1 == 3;
  stop_timer(3);  // (which drops the ticks still queued)
  EXPECT_GE(ticks, 3);  // about 200 ms at 30 ms, queued for the program's loop
}

TEST_F(GuiQt, OnTopAndBarsOnlyWindows) {
  open_main_window(WindowLayout{"Bars", 40, 40, 400, 60, window_on_top | window_bars_only});
  QMainWindow* mw = services_main_window();
  ASSERT_NE(mw, nullptr);
  EXPECT_TRUE(mw->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(mw->centralWidget()->isVisible());
  const int child = open_child_window(WindowLayout{"Plain", 40, 140, 200, 100, 0});
  ASSERT_GE(child, 1);
}

}  // namespace korv_gui_qt_services_test

}  // namespace korv::gui
