/*
 * Drives toolbars, choosers, timers and window flags through the facade's calls, then checks the
 * Qt widgets and messages that result. Widgets are found by the properties korv_id (window) and
 * korv_command (button). Choosers block their caller, so a test arms a polling timer first, and
 * that timer plays the user once the dialog is up. Resource sets are shared state: a test that
 * installs one puts an empty set back at its end. Some environment variables keep pictures for a
 * person to look at.
 */
#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_services_test {

// Takes the first visible main window in Qt's list, or nullptr. Hidden ones are passed over, so a
// window that is closed but not yet deleted is not picked.
QMainWindow* services_main_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
  return nullptr;
}

// Call this before the blocking select_colour or select_font: the timer looks every 5 ms, while
// the dialog waits, for an active modal widget of type T. It stops before calling act, so act runs
// once even if it spins the event loop. Whatever act captures by reference must live until then.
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

// A separator has no korv_command and reads as 0, so 0 is no use as a command to look for. The
// result is nullptr when no bar has the command.
QAction* services_button(QMainWindow* mw, int command) {
  for (QToolBar* tb : mw->findChildren<QToolBar*>())
    for (QAction* a : tb->actions())
      if (a->property("korv_command").toInt() == command) return a;
  return nullptr;
}

// Menu and toolbar carry the same commands here, so state set through the menu calls must show on
// the buttons. Later parts repeat the toolbar checks on a child window and on a pane of a split
// window.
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
  // The button of 40005 has no tip of its own and takes the string with its number; 40009 names
  // its tip in the toolbar itself.
  EXPECT_EQ(open->toolTip().toStdString(), "Open a file");
  EXPECT_EQ(services_button(mw, 40009)->toolTip().toStdString(), "Zoom");

  // open and grid were fetched before these calls and are used after them, so the test relies on
  // state changes updating the actions in place. A rebuilt bar would leave both pointers dangling.
  ASSERT_TRUE(menu_set_checked(40003, true));
  EXPECT_TRUE(grid->isChecked());
  ASSERT_TRUE(menu_set_enabled(40005, false));
  EXPECT_FALSE(open->isEnabled());
  open->trigger();  // a disabled action does not fire
  grid->trigger();
  Message m;
  // Skips messages of other kinds until a command comes or 500 ms pass without a message. After a
  // timeout the check of m.kind below decides.
  while (wait_message_timed(m, 500) && m.kind != MessageKind::Command) {
  }
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40003);  // the disabled button sent nothing
  // trigger() had Qt flip the mark off; it is on again because the press handler restored it from
  // the record.
  EXPECT_TRUE(grid->isChecked());  // the mark stays the program's

  // A press while the program waits ends the wait at once.
  QTimer::singleShot(100, grid, [grid] { grid->trigger(); });
  QElapsedTimer clock;
  clock.start();
  while (wait_message_timed(m, 5000) && m.kind != MessageKind::Command) {
  }
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40003);
  // The press is due after 100 ms and the wait may last 5000. Staying under 2500 shows that the
  // press ended the wait, with room for a slow machine.
  EXPECT_LT(clock.elapsed(), 2500);

  // A child window has its toolbars too.
  const int child = open_child_window(WindowLayout{"Child", 80, 300, 300, 120, 0});
  ASSERT_TRUE(toolbar_show(child, 1, 30103));
  QWidget* child_frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == child && w->isVisible()) child_frame = w;
  ASSERT_NE(child_frame, nullptr);
  EXPECT_EQ(child_frame->findChildren<QToolBar*>().size(), 1);
  // Toolbar id 0 empties the slot. The bar is deleted at once, so the count is 0 without
  // processing events first.
  ASSERT_TRUE(toolbar_show(child, 1, 0));
  EXPECT_EQ(child_frame->findChildren<QToolBar*>().size(), 0);

  // So has a pane of a split window: above the pane's drawing, its buttons
  // sending their commands as the pane's.
  const int split = open_child_window(WindowLayout{"Panes", 80, 460, 400, 200, 0});
  // Each pane is a window with an id of its own, which toolbar and message calls take like any
  // other.
  const std::vector<int> panes = split_window(split, {150, 250});
  ASSERT_EQ(panes.size(), 2u);
  ASSERT_TRUE(toolbar_show(panes[1], 1, 30103));
  QWidget* split_frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("korv_id").toInt() == split && w->isVisible()) split_frame = w;
  ASSERT_NE(split_frame, nullptr);
  QWidget* pane_client = nullptr;
  // A pane is no top-level widget, so its client area is searched for inside the frame of the
  // split window.
  for (QWidget* w : split_frame->findChildren<QWidget*>())
    if (w->property("korv_id").toInt() == panes[1]) pane_client = w;
  ASSERT_NE(pane_client, nullptr);
  const QList<QToolBar*> pane_bars = split_frame->findChildren<QToolBar*>();
  ASSERT_EQ(pane_bars.size(), 1);
  // Lets the layout place the new bar; positions read before this could be out of date.
  QApplication::processEvents();
  EXPECT_TRUE(pane_bars[0]->isVisible());
  // Both corners are mapped to the split frame, because positions relative to different parents
  // could not be compared.
  const QPoint bar_at = pane_bars[0]->mapTo(split_frame, QPoint(0, 0)),
               client_at = pane_client->mapTo(split_frame, QPoint(0, 0));
  EXPECT_GE(client_at.y(), bar_at.y() + pane_bars[0]->height()) << "the drawing starts under the toolbar";
  EXPECT_GE(bar_at.x(), client_at.x() - 1) << "the toolbar is the second pane's";
  QAction* zoom = nullptr;
  for (QAction* a : pane_bars[0]->actions())
    if (a->property("korv_command").toInt() == 40009) zoom = a;
  ASSERT_NE(zoom, nullptr);
  zoom->trigger();
  while (wait_message_timed(m, 500) && m.kind != MessageKind::Command) {
  }
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40009);
  // The command must name the pane and not the split window around it.
  EXPECT_EQ(m.window, panes[1]);
  close_child_window(split);

  // KORV_TOOLBAR_SHOT names a file to keep; without it the picture goes to a scratch file that is
  // removed below.
  const std::string shot = std::getenv("KORV_TOOLBAR_SHOT") ? std::getenv("KORV_TOOLBAR_SHOT") : scratch(".png");
  ASSERT_TRUE(gui_backend().snapshot(0, shot));
  QImage im(QString::fromStdString(shot));
  ASSERT_FALSE(im.isNull());
  if (!std::getenv("KORV_TOOLBAR_SHOT")) std::filesystem::remove(shot);
  resource_use(ResourceSet{});
}

// Pixels of a and b (of one size) that differ by more than a shade.
int services_differing_pixels(const QImage& a, const QImage& b) {
  // Walks over the size of a and reads b at the same places, so b must not be smaller.
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      // Adds up the differences of the three channels. 16 in each makes 48 and does not count; 17
      // in each makes 51 and does.
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48) ++n;
    }
  return n;
}

// Buttons naming the kit's icons, in a resource toolbar and in one built
// in code from standard images, show pictures: not blank, and each unlike
// the others.
TEST_F(GuiQt, ToolbarButtonsShowTheKitsIconsEachUnlikeTheOthers) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("toolbar 30101 size 24\n  button 40001 \"icon:open\" \"Open\"\n"
                             "  button 40002 \"icon:save\" \"Save\"\n  separator\n"
                             "  button 40003 \"icon:print\" \"Print\"\n  button 40004 \"icon:zoom_in\" \"Zoom in\"\n"
                             "  button 40005 \"icon:zoom_out\" \"Zoom out\"\n  button 40006 \"icon:exit\" \"Exit\"\nend\n",
                             "qt.rc", set, error))
      << error;
  resource_use(set);
  open_main_window(WindowLayout{"Pictures", 40, 40, 520, 200, 0});
  ASSERT_TRUE(toolbar_show(0, 1, 30101));
  // Toolbar 7 is only defined here; the second round below puts it on the window.
  ASSERT_TRUE(toolbar_define(7, {ToolbarItem{ToolStyle::Button, 1, {}, 40011, tool_shown, "Cut"},
                                 ToolbarItem{ToolStyle::Button, 2, {}, 40012, tool_shown, "Copy"},
                                 ToolbarItem{ToolStyle::Button, 3, {}, 40013, tool_shown, "Paste"},
                                 ToolbarItem{ToolStyle::Button, 12, {}, 40014, tool_shown, "Help"}}));
  QMainWindow* mw = services_main_window();
  ASSERT_NE(mw, nullptr);
  // Round 0 looks at the resource toolbar with six pictures of 24 pixels, round 1 at the one
  // defined in code with four of 16. Pictures are gathered from every bar of the window, so
  // counting 4 and not 10 also shows that the second toolbar replaced the first.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      ASSERT_TRUE(toolbar_use(0, 7));
    }
    QApplication::processEvents();
    const int size = round == 0 ? 24 : 16;
    std::vector<QImage> pictures;
    for (QToolBar* tb : mw->findChildren<QToolBar*>())
      for (QAction* a : tb->actions()) {
        if (a->isSeparator()) continue;
        SCOPED_TRACE(a->toolTip().toStdString());
        // A format with alpha is needed to tell drawn pixels from the transparent ground.
        QImage im = a->icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(im.width(), size);
        // A picture covers a good part of its square with visible pixels.
        int drawn = 0;
        for (int y = 0; y < im.height(); ++y)
          for (int x = 0; x < im.width(); ++x) drawn += qAlpha(im.pixel(x, y)) > 128;
        // At least an eighth must be covered: more than 72 pixels of 576 at size 24, more than 32
        // of 256 at size 16.
        EXPECT_GT(drawn, size * size / 8);
        // On the toolbar too: the button differs from an empty one of the bar's background.
        QWidget* button = tb->widgetForAction(a);
        ASSERT_NE(button, nullptr);
        const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage plain(shown.size(), QImage::Format_RGB32);
        // The pixel near the corner stands for the button's background, so what differs from it is
        // the picture.
        plain.fill(shown.pixelColor(1, 1));
        EXPECT_GT(services_differing_pixels(shown, plain), size * size / 10);
        QImage flat(im.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // Laid on white, since the colour stored under transparent pixels would otherwise enter
        // the comparison.
        QPainter(&flat).drawImage(0, 0, im);
        pictures.push_back(flat);
      }
    ASSERT_EQ(pictures.size(), round == 0 ? 6u : 4u);
    // Compares each pair once, 15 pairs for six pictures and 6 for four. The limit is 14 pixels at
    // size 24 and 6 at size 16.
    for (size_t i = 0; i < pictures.size(); ++i)
      for (size_t j = i + 1; j < pictures.size(); ++j)
        EXPECT_GT(services_differing_pixels(pictures[i], pictures[j]), size * size / 40) << i << " and " << j;
  }
  // KORV_ICON_SHEET=file.png: every icon of the table at 16 and 24 pixels, to look at.
  if (const char* sheet = std::getenv("KORV_ICON_SHEET")) {
    const int columns = 12, cell = 64;
    // Rounds up to whole rows: 13 icons give 24 / 12 = 2.
    const int rows = static_cast<int>(icon_table().size() + columns - 1) / columns;
    QImage im(columns * cell * 2, rows * cell, QImage::Format_RGB32);
    im.fill(QColor(240, 240, 240));
    QPainter g(&im);
    QFont f = g.font();
    f.setPixelSize(9);
    g.setFont(f);
    for (size_t i = 0; i < icon_table().size(); ++i) {
      const Icon& icon = icon_table()[i];
      const int x = static_cast<int>(i % columns) * cell * 2, y = static_cast<int>(i / columns) * cell;
      ToolbarButton b;
      b.command = 1;
      b.image = "icon:" + icon.name;
      // Each icon passes through a real toolbar button, so the sheet shows what a user would see.
      toolbar_set(0, 1, Toolbar{1, 24, {b}});
      QApplication::processEvents();
      // Looked up again for every icon, because setting the toolbar deletes the old bar; the
      // object name belongs to the slot and stays the same.
      QToolBar* tb = mw->findChild<QToolBar*>("korv_toolbar_1");
      g.drawPixmap(x + 8, y + 8, tb->actions().front()->icon().pixmap(16, 16));
      g.drawPixmap(x + 32, y + 4, tb->actions().front()->icon().pixmap(24, 24));
      // The 48 pixel picture exists because a button of size 24 also carries a drawing at twice
      // its size.
      g.drawPixmap(x + 64, y + 2, tb->actions().front()->icon().pixmap(48, 48));
      g.setPen(Qt::black);
      g.drawText(QRect(x, y + 48, cell * 2, 16), Qt::AlignLeft, QString::fromStdString(icon.name));
    }
    g.end();
    im.save(QString::fromUtf8(sheet));
  }
  resource_use(ResourceSet{});
}

// A separator of a toolbar array created hidden is not on the Qt toolbar;
// shown, it stands between the buttons it parts, and hidden again it goes.
TEST_F(GuiQt, ToolbarSeparatorsHideAndShow) {
  open_main_window(WindowLayout{"Separators", 40, 40, 520, 200, 0});
  ToolbarItem hidden_separator;
  hidden_separator.style = ToolStyle::Separator;
  hidden_separator.state = tool_hidden;
  // The separator is the second of three items, which toolbar_update below addresses as item 2 of
  // toolbar 8.
  ASSERT_TRUE(toolbar_define(8, {ToolbarItem{ToolStyle::Button, 8, {}, 40021, tool_shown, "Open"}, hidden_separator,
                                 ToolbarItem{ToolStyle::Button, 15, {}, 40022, tool_shown, "Print"}}));
  ASSERT_TRUE(toolbar_use(0, 8));
  QMainWindow* mw = services_main_window();
  ASSERT_NE(mw, nullptr);
  // The bar's entries in order: a button by its command, a separator as 0.
  auto entries = [mw] {
    // Pending events are handled first, so the list is read after any update still queued.
    QApplication::processEvents();
    std::vector<int> e;
    for (QToolBar* tb : mw->findChildren<QToolBar*>())
      for (QAction* a : tb->actions()) e.push_back(a->isSeparator() ? 0 : a->property("korv_command").toInt());
    return e;
  };
  struct Case {
    int state;
    std::vector<int> bar;
  };
  // The first case is the state as defined, so no update precedes it. The other two show the
  // separator and hide it again, with the order of the buttons unchanged.
  const Case cases[] = {{tool_hidden, {40021, 40022}}, {tool_shown, {40021, 0, 40022}}, {tool_hidden, {40021, 40022}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      ASSERT_TRUE(toolbar_update(8, 2, cases[i].state, ""));
    }
    EXPECT_EQ(entries(), cases[i].bar);
  }
}

// Both choosers are accepted once and cancelled once. Acceptance must hand back what was set in
// the dialog, and a cancel must return false and leave the caller's value alone.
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
  // rgb is both the initial colour and the result here, so a cancel that wrote anything else to it
  // would show in the next check.
  EXPECT_FALSE(select_colour(rgb, rgb));
  EXPECT_EQ(rgb, rgb_colour(10, 20, 30));

  // A family this machine has, whichever fonts it was given.
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  const QString family = families.back();
  // Capturing family by reference works because select_font does not return before the dialog has
  // closed.
  services_when_modal<QFontDialog>([&family](QFontDialog* d) {
    QFont f(family, 14);
    f.setItalic(true);
    d->setCurrentFont(f);
    d->accept();
  });
  FontChoice font{"Liberation Sans", 10, 0};
  ASSERT_TRUE(select_font(font));
  const std::string chosen = font.face;
  EXPECT_EQ(chosen, family.toStdString());
  EXPECT_EQ(font.points, 14);
  // Checks the italic bit alone, leaving the other style bits open.
  EXPECT_EQ(font.style & 2, 2);
  services_when_modal<QFontDialog>([](QFontDialog* d) { d->reject(); });
  EXPECT_FALSE(select_font(font));
  EXPECT_EQ(font.face, chosen);
}

// The colour and font choosers on the screen carry the titles they were
// asked with.
TEST_F(GuiQt, ColourChooserShowsItsTitle) {
  open_main_window(WindowLayout{"Choices", 40, 40, 300, 200, 0});
  QString title;
  services_when_modal<QColorDialog>([&title](QColorDialog* d) {
    title = d->windowTitle();
    d->reject();
  });
  int rgb = 0;
  EXPECT_FALSE(select_colour(colour_red, rgb, "Select color for plot area:"));
  EXPECT_EQ(title, "Select color for plot area:");
  services_when_modal<QFontDialog>([&title](QFontDialog* d) {
    title = d->windowTitle();
    d->reject();
  });
  FontChoice font{"Sans", 10, 0};
  // The title ends in a space, which must come through as well.
  EXPECT_FALSE(select_font(font, "Select a font for file names: "));
  EXPECT_EQ(title, "Select a font for file names: ");
}

// A chooser must not hold up a running timer: its ticks gather as messages while the dialog is
// open and are still there for the program afterwards.
TEST_F(GuiQt, RepeatingTimerTicksQueueWhileADialogWaits) {
  open_main_window(WindowLayout{"Timer", 40, 40, 300, 200, 0});
  // Timer messages are switched on before the timer starts, so that early ticks count too.
  enable_message(MessageKind::Timer, true);
  ASSERT_TRUE(start_timer(3, 30));
  services_when_modal<QColorDialog>([](QColorDialog* d) {
    // The dialog stays open for about 200 ms, long enough for some six ticks at 30 ms. Asking for
    // three below leaves room for a slow machine.
    QTimer::singleShot(200, d, [d] { d->accept(); });  // the user takes a while
  });
  int rgb = 0;
  ASSERT_TRUE(select_colour(rgb_colour(1, 2, 3), rgb));
  // The loop takes messages without waiting until the queue is empty and counts those of timer 3.
  int ticks = 0;
  Message m;
  while (poll_message(m)) ticks += m.kind == MessageKind::Timer && m.value1 == 3;
  stop_timer(3);  // (which drops the ticks still queued)
  EXPECT_GE(ticks, 3);  // about 200 ms at 30 ms, queued for the program's loop
}

TEST_F(GuiQt, OnTopAndBarsOnlyWindows) {
  // Two flags are combined, and each has its own check: the window hint for on top, the hidden
  // central widget for bars only.
  open_main_window(WindowLayout{"Bars", 40, 40, 400, 60, window_on_top | window_bars_only});
  QMainWindow* mw = services_main_window();
  ASSERT_NE(mw, nullptr);
  EXPECT_TRUE(mw->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(mw->centralWidget()->isVisible());
  // An ordinary child window must still open beside such a main window; a valid id is 1 or more.
  const int child = open_child_window(WindowLayout{"Plain", 40, 140, 200, 100, 0});
  ASSERT_GE(child, 1);
}

}  // namespace korv_gui_qt_services_test

}  // namespace korv::gui
