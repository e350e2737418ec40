// Line windows on Qt: lines shown, Enter in the command line read.
#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>
#include <QTimer>
#include <QStatusBar>

#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_callbacks_test {

QLineEdit* entry_line() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return nullptr;
}

TEST_F(GuiQt, LineWindowShowsLinesAndReadsEnter) {
  LineWindowOptions o;
  o.title = "Lines";
  o.keep_lines = 3;
  const int w = line_window_open(o);
  ASSERT_GE(w, 0);
  for (const char* l : {"one", "two", "three", "four"}) line_window_write(w, l);
  QPlainTextEdit* text = nullptr;
  for (QWidget* x : QApplication::allWidgets())
    if (auto* t = qobject_cast<QPlainTextEdit*>(x)) text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText().toStdString(), "two\nthree\nfour\n");
  EXPECT_EQ(line_window_text(w), "two\nthree\nfour");
  QLineEdit* e = entry_line();
  ASSERT_NE(e, nullptr);
  e->setText("12 abc");
  emit e->returnPressed();
  std::string line;
  ASSERT_TRUE(line_window_read(w, line));
  EXPECT_EQ(line, "12 abc");
  EXPECT_TRUE(e->text().isEmpty());
  const std::string png = scratch(".png");
  pause_serving(100);
  ASSERT_TRUE(gui_backend().snapshot(w, png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // Dark text on the light view: both occur.
  int dark = 0, light = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) (qGray(img.pixel(x, y)) < 100 ? dark : light)++;
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, dark);
  std::filesystem::remove(png);
}

// A drag on the window's client: a box in portions of the client, the band
// gone afterwards.
TEST_F(GuiQt, DragGivesBoxAndErasesTheBand) {
  open_main_window(WindowLayout{"drag", 0, 0, 400, 300, 0});
  pause_serving(100);
  QWidget* client = nullptr;
  for (QWidget* c : QApplication::topLevelWidgets())
    for (QWidget* k : c->findChildren<QWidget*>())
      if (k->property("korv_id").toInt() == 0 && k->isVisible() && k->width() > 100) client = k;
  ASSERT_NE(client, nullptr);
  Message m;
  while (poll_message(m) && m.kind != MessageKind::None) callbacks_dispatch(m);
  Image before;
  ASSERT_TRUE(window_image(0, before));
  std::vector<MouseEvent> got;
  ASSERT_TRUE(mouse_watch(0, mouse_click | mouse_box, [&got](const MouseEvent& e) { got.push_back(e); }));
  auto send = [client](QEvent::Type t, int x, int y, Qt::MouseButtons held) {
    const QPointF at(x, y);
    QMouseEvent e(t, at, client->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  };
  send(QEvent::MouseButtonPress, 40, 60, Qt::LeftButton);
  send(QEvent::MouseMove, 100, 100, Qt::LeftButton);
  send(QEvent::MouseMove, 160, 150, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 160, 150, Qt::NoButton);
  while (poll_message(m) && m.kind != MessageKind::None) callbacks_dispatch(m);
  const WindowRecord* w = find_window(0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, mouse_box);
  EXPECT_FLOAT_EQ(got[0].x, 40.0f / w->width);
  EXPECT_FLOAT_EQ(got[0].y, 60.0f / w->height);
  EXPECT_FLOAT_EQ(got[0].x2, 160.0f / w->width);
  EXPECT_FLOAT_EQ(got[0].y2, 150.0f / w->height);
  Image after;
  ASSERT_TRUE(window_image(0, after));
  EXPECT_EQ(after.pixels, before.pixels);
  callbacks_clear();
}

// Text marked with the mouse in a line window: the mark reaches a watch,
// which puts it on the screen's clipboard and removes it from the view.
TEST_F(GuiQt, MarkedLineTextGoesToTheClipboardAndTheMarkGoes) {
  open_main_window(WindowLayout{"main", 0, 0, 400, 300, 0});
  LineWindowOptions o;
  o.title = "Marks";
  const int w = line_window_open(o);
  ASSERT_GE(w, 0);
  line_window_write(w, "alpha beta");
  line_window_write(w, "gamma delta");
  pause_serving(100);
  QPlainTextEdit* text = nullptr;
  for (QWidget* x : QApplication::allWidgets())
    if (auto* t = qobject_cast<QPlainTextEdit*>(x); t && t->isVisible()) text = t;
  ASSERT_NE(text, nullptr);
  Message m;
  while (poll_message(m) && m.kind != MessageKind::None) callbacks_dispatch(m);
  QApplication::clipboard()->setText("old");
  int marks = 0;
  ASSERT_TRUE(mouse_watch(w, mouse_text_marked, [&marks](const MouseEvent& e) {
    ++marks;
    copy_to_clipboard(e.window);
    cancel_drag_mark(e.window);
  }));
  // From the start of "beta" to the end of "gamma".
  mouse_mark(text, 6, 16);
  ASSERT_TRUE(text->textCursor().hasSelection());
  while (poll_message(m) && m.kind != MessageKind::None) callbacks_dispatch(m);
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "beta\ngamma");
  EXPECT_EQ(clipboard_text(), "beta\ngamma");
  EXPECT_FALSE(text->textCursor().hasSelection());
  EXPECT_EQ(text->toPlainText().toStdString(), "alpha beta\ngamma delta\n");
  // A click marks nothing: no event, the clipboard kept.
  mouse_mark(text, 2, 2);
  while (poll_message(m) && m.kind != MessageKind::None) callbacks_dispatch(m);
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(clipboard_text(), "beta\ngamma");
  callbacks_clear();
}

// The popup of the facade: a menu of the slots at the point asked, its
// choice a command in the queue; no event loop of its own.
TEST_F(GuiQt, PopupMenuShowsSlotsAndQueuesTheChoice) {
  open_main_window(WindowLayout{"popup", 0, 0, 400, 300, 0});
  pause_serving(100);
  ASSERT_TRUE(popup_set_item(1, "(1 1 0)"));
  ASSERT_TRUE(popup_set_item(2, "(2 0 0)"));
  ASSERT_TRUE(popup_show(0, 50, 40, 2));
  pause_serving(100);
  QMenu* menu = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(t); m && m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "(1 1 0)");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "(2 0 0)");
  menu->actions()[1]->trigger();
  Message m;
  bool got = false;
  while (poll_message(m) && m.kind != MessageKind::None)
    if (m.kind == MessageKind::Command && m.value1 == popup_command + 2) got = true;
  EXPECT_TRUE(got);
  menu->close();
  callbacks_clear();
}

// A popup placed on the screen: its top-left corner at the screen's point
// asked, whatever the window's place.
TEST_F(GuiQt, PopupMenuOnTheScreenStandsAtTheScreenPoint) {
  open_main_window(WindowLayout{"popup", 40, 30, 400, 300, 0});
  pause_serving(100);
  ASSERT_TRUE(popup_set_item(1, "(1 1 0)"));
  ASSERT_TRUE(popup_show_on_screen(0, 310, 260, 1));
  pause_serving(100);
  QMenu* menu = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMenu*>(t); m && m->isVisible()) menu = m;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->pos(), QPoint(310, 260));
  menu->close();
  callbacks_clear();
}

// The colour chooser on Qt: three sliders; moving one rewrites the label
// through the scroll bar's callback, and OK gives the colour.
TEST_F(GuiQt, ColourChooserSlidersMoveTheLabelAndOkGivesTheColour) {
  open_main_window(WindowLayout{"chooser", 0, 0, 400, 300, 0});
  const std::string png = scratch(".png");
  std::string label;
  bool shot = false;
  auto sliders = [] {
    std::vector<QSlider*> bars;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* s = qobject_cast<QSlider*>(w); s && s->isVisible()) bars.push_back(s);
    return bars;
  };
  later(100, [&] {
    std::vector<QSlider*> bars = sliders();
    ASSERT_EQ(bars.size(), 3u);
    std::sort(bars.begin(), bars.end(), [](QSlider* a, QSlider* b) {
      return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });  // red, green, blue from the top
    bars[0]->setValue(200);
    bars[2]->setValue(40);
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text().startsWith("RGB(")) label = l->text().toStdString();
    for (int id : window_ids())
      if (find_window(id)->kind == WindowKind::Dialog) shot = gui_backend().snapshot(id, png);
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible() && b->text() == "OK") b->click();
  }, [&] { return sliders().size() == 3; });
  EXPECT_EQ(choose_colour("Select color for background:", rgb_colour(0, 90, 0)), rgb_colour(200, 90, 40));
  EXPECT_EQ(label, "RGB(200, 90, 40)");
  EXPECT_TRUE(shot);
  if (!std::getenv("KORV_KEEP_SHOTS")) std::filesystem::remove(png);
  callbacks_clear();
}

// Status fields on the main window's bar: one label a shown field.
// A dialog and a box placed at fractions of the screen stand there: the
// modeless item box at 0.4, 0.5 and the question at 0.3, 0.35 of the
// screen Qt reports, their corners truncated to whole pixels.
TEST_F(GuiQt, DialogAndBoxStandWhereTheProgramPutsThem) {
  open_main_window(WindowLayout{"Main", 0, 0, 400, 300, 0});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ItemDialog box;
  box.id = 705;
  box.caption = "data.dat:";
  box.left = 0.4f, box.top = 0.5f;
  DialogItem label;
  label.kind = ItemKind::Text;
  label.caption = "Curvidex is reading the data";
  box.items.push_back(label);
  ASSERT_EQ(item_dialog_open(box), 705);
  QWidget* shown = nullptr;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !shown && std::chrono::steady_clock::now() < end;) {
    QApplication::processEvents();
    shown = shown_dialog(705);
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pos(), QPoint(static_cast<int>(0.4f * static_cast<float>(screen.width())),
                                 static_cast<int>(0.5f * static_cast<float>(screen.height()))));
  item_dialog_close();
  // The question, found by its text once shown, answered Yes.
  QPoint at(-1, -1);
  auto* t = new QTimer();
  QObject::connect(t, &QTimer::timeout, [t, &at] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text() == "Placed ?") {
        t->stop();
        t->deleteLater();
        at = b->pos();
        b->button(QMessageBox::Yes)->click();
        return;
      }
  });
  t->start(5);
  EXPECT_EQ(ask_yes_no("Placed ?", "", 0.3f, 0.35f), answer_yes);
  EXPECT_EQ(at, QPoint(static_cast<int>(0.3f * static_cast<float>(screen.width())),
                       static_cast<int>(0.35f * static_cast<float>(screen.height()))));
}

TEST_F(GuiQt, StatusFieldsShowTheirTexts) {
  open_main_window(WindowLayout{"status", 0, 0, 400, 300, 0});
  ASSERT_TRUE(status_bar_show(0, {{0.5f, status_plain, "Mouse: Left"}, {0.25f, status_plain, "X = 1"}, {0.25f, 0, "hidden"}}));
  pause_serving(50);
  std::vector<std::string> texts;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* mw = qobject_cast<QMainWindow*>(t))
      for (QLabel* l : mw->statusBar()->findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{"Mouse: Left", "X = 1"}));
  callbacks_clear();
}

}  // namespace korv_gui_qt_callbacks_test

}  // namespace korv::gui
