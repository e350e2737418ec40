#include "korv_gui_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_test_files.h"

// Qt's own route of a key press through the shortcuts (what a key typed on
// the screen takes first).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace korv::gui {
namespace korv_gui_qt_test {

QMainWindow* main_widget() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
  return nullptr;
}

// Runs act on the modal widget of type T as soon as the layer shows one.
template <class T>
void when_modal(std::function<void(T*)> act) {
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

Menu demo_menu() {
  MenuItem file;
  file.text = "&File";
  MenuItem load;
  load.command = 40001;
  load.text = "&Load";
  MenuItem mode;
  mode.command = 40006;
  mode.text = "Normal";
  mode.checkable = true;
  mode.checked = true;
  file.items = {load, mode};
  return {file};
}

// The next message that is not an expose or resize of the window coming up.
Message next_input() {
  Message m = wait_message();
  while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wait_message();
  return m;
}

QAction* action(QMainWindow* mw, const QString& text) {
  for (QAction* top : mw->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
  return nullptr;
}

// The last part of 50, 30, -1 takes the fifth of the bar that is left: a
// date in it is shown whole.
TEST_F(GuiQt, StatusRestPartHoldsItsText) {
  ASSERT_EQ(open_main_window(WindowLayout{"status", 10, 10, 900, 300, 0}), 0);
  set_status_parts(0, {50, 30, -1});
  const std::string date = "Date: 30-12-2026";
  set_status_text(0, 3, date);
  QMainWindow* mw = main_widget();
  ASSERT_NE(mw, nullptr);
  mw->show();
  QCoreApplication::processEvents();
  QList<QLabel*> parts = mw->statusBar()->findChildren<QLabel*>();
  ASSERT_EQ(parts.size(), 3);
  QLabel* last = nullptr;
  for (QLabel* l : parts)
    if (l->text() == QString::fromStdString(date)) last = l;
  ASSERT_NE(last, nullptr);
  EXPECT_GE(last->width(), last->fontMetrics().horizontalAdvance(last->text()));
  EXPECT_GT(last->width(), mw->width() / 8);
}

// Captions in narrow parts (9 % and 7 % of a 1,024-pixel bar) are shown
// whole; a long text in a narrow part is still cut, and the window keeps
// its width.
TEST_F(GuiQt, StatusCaptionsShownWholeLongTextsCut) {
  ASSERT_EQ(open_main_window(WindowLayout{"captions", 10, 10, 1024, 300, 0}), 0);
  set_status_parts(0, {900, 5000, 720, 850, 290, 600, -1});
  set_status_text(0, 1, "Cell Parameters:");
  set_status_text(0, 3, "Space group:");
  set_status_text(0, 5, "HKL:");
  const std::string long_text(400, 'x');
  set_status_text(0, 4, long_text);
  QMainWindow* mw = main_widget();
  ASSERT_NE(mw, nullptr);
  mw->show();
  QCoreApplication::processEvents();
  int whole = 0;
  for (QLabel* l : mw->statusBar()->findChildren<QLabel*>()) {
    const int need = l->fontMetrics().horizontalAdvance(l->text());
    if (l->text() == "Cell Parameters:" || l->text() == "Space group:" || l->text() == "HKL:") {
      EXPECT_GE(l->contentsRect().width(), need) << l->text().toStdString();
      ++whole;
    } else if (l->text().size() == 400) {
      EXPECT_LT(l->width(), need);
    }
  }
  EXPECT_EQ(whole, 3);
  EXPECT_EQ(mw->width(), 1024);
}

TEST_F(GuiQt, MainWindowMenuStatusAndTextView) {
  WindowLayout s{"Qt main", 10, 10, 640, 480, 0};
  ASSERT_EQ(open_main_window(s), 0);
  set_menu(0, demo_menu());
  set_status_parts(0, {3, 1});
  set_status_text(0, 2, "ready");
  std::vector<int> panes = split_window(0, {1, 1});
  ASSERT_EQ(panes.size(), 2u);
  open_text_view(panes[0]);
  text_append(panes[0], "one\r\n");
  text_append(panes[0], "two\r\n");
  text_insert(panes[0], 1, "zero\r\n");
  QMainWindow* mw = main_widget();
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(mw->windowTitle(), "Qt main");
  auto* te = mw->findChild<QPlainTextEdit*>();
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(te->toPlainText(), "zero\none\ntwo\n");
  EXPECT_TRUE(te->isReadOnly());
  EXPECT_NE(mw->statusBar()->findChildren<QLabel*>().size(), 0);

  // Only the checkable item has a check box.
  QAction* normal = action(mw, "Normal");
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(action(mw, "&Load"), nullptr);
  EXPECT_TRUE(normal->isCheckable());
  EXPECT_FALSE(action(mw, "&Load")->isCheckable());
  // A menu choice reaches the queue; the check mark stays the program's.
  EXPECT_TRUE(normal->isChecked());
  normal->trigger();
  Message m = next_input();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40006);
  EXPECT_TRUE(normal->isChecked());
  menu_set_checked(40006, false);
  menu_set_enabled(40001, false);
  EXPECT_FALSE(normal->isChecked());
  EXPECT_FALSE(action(mw, "&Load")->isEnabled());

  // Closing the window is a request: the window stays until the program acts.
  mw->close();
  m = next_input();
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);
  EXPECT_EQ(m.window, 0);
  EXPECT_TRUE(mw->isVisible());
}

TEST_F(GuiQt, ChildWindowWithATextView) {
  open_main_window(WindowLayout{"main", 0, 0, 400, 300, 0});
  int child = open_child_window(WindowLayout{"Info Window", 50, 50, 300, 200, 0});
  ASSERT_GE(child, 1);
  QWidget* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Info Window" && w->isVisible()) frame = w;
  ASSERT_NE(frame, nullptr);
  // Opened again with the command line: the screen follows the record.
  open_text_view(child, TextViewOptions{true, false, 4});
  EXPECT_EQ(frame->findChild<QLineEdit*>(), nullptr);
  open_text_view(child, TextViewOptions{true, true, 4});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(frame->findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(frame->findChildren<QPlainTextEdit*>().size(), 1);
  for (int i = 1; i <= 100; ++i) text_append(child, "line " + std::to_string(i) + "\r\n");
  text_scroll_end(child);
  auto* te = frame->findChild<QPlainTextEdit*>();
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(te->document()->blockCount(), 101);  // 100 lines and the empty one after the last line end
  EXPECT_EQ(text_length(child), 9 * 8 + 90 * 9 + 10);  // "line n\r\n" with one, two and three digits
  // Scrolled to line 40, column 4: that block at the top, the caret on its "e".
  te->resize(300, 120);
  EXPECT_TRUE(text_scroll_to(child, 40, 4));
  QCoreApplication::processEvents();
  EXPECT_EQ(te->verticalScrollBar()->value(), 39);
  EXPECT_EQ(te->cursorForPosition(QPoint(2, 2)).block().text(), "line 40");
  EXPECT_EQ(te->textCursor().block().text(), "line 40");
  EXPECT_EQ(te->textCursor().positionInBlock(), 3);
  EXPECT_TRUE(window_to_front(child));
  EXPECT_TRUE(window_flash(child));
  // The main window's client takes the cross, and the arrow again.
  QWidget* main_frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "main" && w->isVisible()) main_frame = w;
  ASSERT_NE(main_frame, nullptr);
  auto crosses = [main_frame] {
    int n = main_frame->cursor().shape() == Qt::CrossCursor;
    for (QWidget* w : main_frame->findChildren<QWidget*>()) n += w->cursor().shape() == Qt::CrossCursor;
    return n;
  };
  EXPECT_EQ(crosses(), 0);
  EXPECT_TRUE(window_cursor(0, CursorShape::Cross));
  EXPECT_EQ(crosses(), 1);
  EXPECT_TRUE(window_cursor(0, CursorShape::Arrow));
  EXPECT_EQ(crosses(), 0);
  frame->close();  // a close request of the child, not of the main window
  Message m = next_input();
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);
  EXPECT_EQ(m.window, child);
  EXPECT_TRUE(close_child_window(child));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->windowTitle(), "Info Window");
}

// A child window's menu bar above its content; its status bar at its own
// height, the content taking the rest.
// The icon of a window is the image of the file: its top-level widget shows
// it, pixel for pixel at the image's size.
TEST_F(GuiQt, WindowIconIsTheImageOfTheFile) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(qRgb(255, 255, 255));
  for (int k = 0; k < 16; ++k) img.setPixel(k, k, qRgb(200, 0, 0));
  const std::string path = (std::filesystem::temp_directory_path() / ("korv_icon_" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
  open_main_window(WindowLayout{"iconic", 30, 30, 300, 200, 0});
  QCoreApplication::processEvents();
  QMainWindow* m = main_widget();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->windowIcon().isNull());
  EXPECT_TRUE(window_icon(0, path));
  const QIcon icon = m->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(16, 16));
  EXPECT_EQ(shown.pixel(5, 5) & 0xffffff, 0xc80000u);
  EXPECT_EQ(shown.pixel(5, 9) & 0xffffff, 0xffffffu);
  std::filesystem::remove(path);
}

// The wait cursor is the application's override cursor over every window,
// set once however often it is asked for, and gone again with off and with
// the end of the layer.
TEST_F(GuiQt, WaitCursorOverridesEveryWindow) {
  open_main_window(WindowLayout{"busy", 30, 30, 300, 200, 0});
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  wait_cursor(true);
  wait_cursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  wait_cursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  wait_cursor(true);
  finish_gui();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  init_gui(qt_backend());
}

TEST_F(GuiQt, ChildWindowMenuBarAndStatusBar) {
  open_main_window(WindowLayout{"main", 0, 0, 400, 300, 0});
  const int child = open_child_window(WindowLayout{"Plot Window", 50, 50, 600, 400, 0});
  ASSERT_GE(child, 1);
  Menu menu;
  MenuItem file;
  file.text = "&File";
  MenuItem exit_item;
  exit_item.command = 40205;
  exit_item.text = "Exit";
  file.items.push_back(exit_item);
  menu.push_back(file);
  ASSERT_TRUE(set_menu(child, menu));
  ASSERT_TRUE(set_status_parts(child, {300, 100, -1}));
  QCoreApplication::processEvents();
  QWidget* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Plot Window" && w->isVisible()) frame = w;
  ASSERT_NE(frame, nullptr);
  auto* bar = frame->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");
  auto* status = frame->findChild<QStatusBar*>();
  ASSERT_NE(status, nullptr);
  EXPECT_LT(status->height(), frame->height() / 5) << "the status bar takes the window's height";
  EXPECT_TRUE(close_child_window(child));
}

TEST_F(GuiQt, MouseInAPaneInGraphicsUnits) {
  open_main_window(WindowLayout{"mouse", 0, 0, 400, 300, 0});
  std::vector<int> panes = split_window(0, {1, 1});
  QCoreApplication::processEvents();
  clear_messages();
  const WindowRecord* p = find_window(panes[1]);
  ASSERT_GT(p->width, 0);
  QWidget* pane = nullptr;
  for (QWidget* w : main_widget()->findChildren<QWidget*>())
    if (w->property("korv_id").toInt() == panes[1]) pane = w;
  ASSERT_NE(pane, nullptr);
  QPointF at(p->width / 2.0, p->height / 4.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(pane, &press);
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::MouseDown);
  EXPECT_EQ(m.window, panes[1]);
  EXPECT_EQ(m.value1, 3);
  EXPECT_EQ(m.key_state, key_shift);
  EXPECT_NEAR(m.gx, 0.5f, 0.01f);
  EXPECT_NEAR(m.gy, 0.75f, 0.01f);
  // One press, one message: the window holding the pane does not report it again.
  QCoreApplication::processEvents();
  while (poll_message(m)) EXPECT_NE(m.kind, MessageKind::MouseDown);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
  QApplication::sendEvent(pane, &key);
  m = next_input();
  EXPECT_EQ(m.kind, MessageKind::Key);
  EXPECT_EQ(m.value1, 'a');
  EXPECT_EQ(m.key_state, key_control);
  QCoreApplication::processEvents();
  while (poll_message(m)) EXPECT_NE(m.kind, MessageKind::Key);
}

TEST_F(GuiQt, MessageBoxAnsweredByItsButton) {
  open_main_window(WindowLayout{"box", 0, 0, 300, 200, 0});
  when_modal<QMessageBox>([](QMessageBox* b) {
    EXPECT_EQ(b->windowTitle(), "Question");
    EXPECT_EQ(b->text(), "Go on?");
    b->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(message_box(BoxButtons::YesNo, BoxIcon::Question, 1, "Go on?", "Question"), exit_no);
  EXPECT_EQ(last_exit_button(), exit_no);
  when_modal<QMessageBox>([](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); });
  EXPECT_EQ(message_box(BoxButtons::YesNo, BoxIcon::Stop, 1, "Sure?", ""), exit_yes);
  // No and Cancel reject the box: each still gives its own answer.
  for (auto [button, answer] : {std::pair{QMessageBox::No, exit_no}, std::pair{QMessageBox::Cancel, exit_cancel},
                                std::pair{QMessageBox::Yes, exit_yes}}) {
    when_modal<QMessageBox>([which = button](QMessageBox* b) { b->button(which)->click(); });
    EXPECT_EQ(message_box(BoxButtons::YesNoCancel, BoxIcon::Question, 1, "Save?", ""), answer) << button;
  }
  when_modal<QMessageBox>([](QMessageBox* b) { b->reject(); });  // closed without a button
  EXPECT_EQ(message_box(BoxButtons::OkCancel, BoxIcon::Information, 1, "x", ""), exit_cancel);
}

// A carriage return breaks a box's line as a line feed does; CR LF is one break.
TEST_F(GuiQt, MessageBoxLinesBrokenAtCarriageReturns) {
  open_main_window(WindowLayout{"box", 0, 0, 300, 200, 0});
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {{"One.\rTwo\rThree", "One.\nTwo\nThree"}, {"One\r\nTwo\n", "One\nTwo\n"}, {"End\r", "End\n"}};
  for (const auto& c : cases) {
    QString shown;
    when_modal<QMessageBox>([&shown](QMessageBox* b) {
      shown = b->text();
      b->button(QMessageBox::Ok)->click();
    });
    message_box(BoxButtons::Ok, BoxIcon::Information, 1, c.text, "");
    EXPECT_EQ(shown.toStdString(), c.shown) << c.text;
  }
}

TEST_F(GuiQt, FileDialogAnswerGoesThroughTheLayerRules) {
  open_main_window(WindowLayout{"files", 0, 0, 300, 200, 0});
  const std::string dir = std::filesystem::current_path().string();
  std::ofstream("GuiQt_existing.pcr") << "x\n";
  // Save over an existing file: the layer asks; No shows the dialog again.
  int dialogs = 0;
  std::function<void(QFileDialog*)> answer = [&](QFileDialog* d) {
    ++dialogs;
    d->selectFile(QString::fromStdString(dir + "/GuiQt_existing.pcr"));
    static_cast<QDialog*>(d)->accept();
    when_modal<QMessageBox>([&](QMessageBox* b) {
      if (dialogs == 1) {
        b->button(QMessageBox::No)->click();
        when_modal<QFileDialog>([&](QFileDialog* d2) {
          ++dialogs;
          d2->selectFile(QString::fromStdString(dir + "/GuiQt_new"));
          static_cast<QDialog*>(d2)->accept();
        });
      }
    });
  };
  when_modal<QFileDialog>(answer);
  FileRequest r;
  r.title = "Save";
  r.filter = "Control files|*.pcr|All files|*.*";
  r.flags = file_save | file_prompt | file_append_ext;
  std::string name;
  ASSERT_TRUE(select_file(r, name));
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(name, dir + "/GuiQt_new.pcr");
  when_modal<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_FALSE(select_file(r, name));
  EXPECT_EQ(name, "");
}

// A proposed name of patterns ("*.xy;*.dat" after its folder) opens the
// dialog in that folder listing what the patterns match: the pair of the
// same patterns chosen (else a pair of them added, answered as none), no
// file proposed in the name field.
TEST_F(GuiQt, FileDialogTakesAProposedPatternAsItsFilter) {
  open_main_window(WindowLayout{"patterns", 0, 0, 300, 200, 0});
  const std::filesystem::path dir = std::filesystem::current_path() / "GuiQt pattern.d-ü";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "GuiQt_pattern.xy") << "x\n";
  const struct {
    const char* filter;
    const char* start;
    const char* shown;  // the name filter chosen
    int filters;        // the name filters shown
    int first, index;   // the pair asked for first, the pair answered
  } cases[] = {
      {"All files|*.*|Data|*.xy;*.dat", "*.xy;*.dat", "Data (*.xy *.dat)", 2, 1, 2},
      {"All files|*.*|Data|*.XY;*.DAT", "*.xy;*.dat", "Data (*.XY *.DAT)", 2, 1, 2},
      {"Control files|*.pcr|All files|*.*", "*.xy", "*.xy (*.xy)", 3, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    QString folder, typed = "unset", chosen;
    int shown = 0;
    when_modal<QFileDialog>([&](QFileDialog* d) {
      folder = d->directory().absolutePath();
      if (QLineEdit* edit = d->findChild<QLineEdit*>("fileNameEdit")) typed = edit->text();
      chosen = d->selectedNameFilter();
      shown = static_cast<int>(d->nameFilters().size());
      d->selectFile(QString::fromStdString((dir / "GuiQt_pattern.xy").string()));
      static_cast<QDialog*>(d)->accept();
    });
    FileRequest r;
    r.title = "Open";
    r.filter = c.filter;
    r.flags = file_must_exist;
    r.filter_index = c.first;
    r.start_name = dir.string() + "/" + c.start;
    std::string name;
    ASSERT_TRUE(select_file(r, name));
    EXPECT_EQ(folder.toStdString(), dir.string());
    EXPECT_EQ(typed.toStdString(), "");
    EXPECT_EQ(chosen.toStdString(), c.shown);
    EXPECT_EQ(shown, c.filters);
    EXPECT_EQ(name, (dir / "GuiQt_pattern.xy").string());
    EXPECT_EQ(r.filter_index, c.index);
  }
}

// A name typed into the file dialog opens the name completion's list; the
// dialog answered while the list is up takes the list with it: no popup of
// it stays drawn over the program's window.
TEST_F(GuiQt, FileDialogTakesItsCompletionListAlong) {
  open_main_window(WindowLayout{"completion", 0, 0, 400, 300, 0});
  const std::string dir = std::filesystem::current_path().string();
  for (const char* f : {"GuiQt_complete_alpha.dat", "GuiQt_complete_alpine.dat"}) std::ofstream(f) << "x\n";
  auto popups = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() && (w->windowFlags() & Qt::Popup) == Qt::Popup;
    return n;
  };
  bool listed = false;
  when_modal<QFileDialog>([&](QFileDialog* d) {
    QLineEdit* edit = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    for (QChar ch : QString("GuiQt_complete_al")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &press);
    }
    // the folder's listing comes in the background: wait for the list
    for (int i = 0; i < 100 && popups() == 0; ++i) pause_serving(20);
    listed = popups() > 0;
    d->selectFile(QString::fromStdString(dir + "/GuiQt_complete_alpha.dat"));
    static_cast<QDialog*>(d)->accept();
  });
  FileRequest r;
  r.title = "Open";
  r.filter = "Data|*.dat|";
  r.start_name = dir + "/";
  std::string name;
  ASSERT_TRUE(select_file(r, name));
  EXPECT_EQ(name, dir + "/GuiQt_complete_alpha.dat");
  pause_serving(100);
  EXPECT_TRUE(listed) << "the completion list never came up";
  // (the screen as a whole, where a stray list would show over the window)
  const std::string shot = scratch("_completion.png");
  ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(shot)));
  EXPECT_EQ(popups(), 0);
  keep_snapshot(shot, "KORV_GUI_KEEP_COMPLETION");
}

// select_files: the dialog takes existing files only, several at once, and
// answers them all.
TEST_F(GuiQt, FileDialogTakesSeveralFiles) {
  open_main_window(WindowLayout{"several", 0, 0, 300, 200, 0});
  const std::string dir = std::filesystem::current_path().string();
  std::ofstream("GuiQt several 1.dat") << "x\n";
  std::ofstream("GuiQt_several_2.dat") << "x\n";
  bool existing_files = false;
  when_modal<QFileDialog>([&](QFileDialog* d) {
    existing_files = d->fileMode() == QFileDialog::ExistingFiles;
    d->setDirectory(QString::fromStdString(dir));
    if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit"))
      edit->setText("\"GuiQt several 1.dat\" \"GuiQt_several_2.dat\"");
    static_cast<QDialog*>(d)->accept();
  });
  FileRequest r;
  r.title = "Select data files to open";
  r.filter = "Data files|*.dat";
  r.flags = file_must_exist;
  std::vector<std::string> names;
  ASSERT_TRUE(select_files(r, names));
  EXPECT_TRUE(existing_files);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], dir + "/GuiQt several 1.dat");
  EXPECT_EQ(names[1], dir + "/GuiQt_several_2.dat");
}

TEST_F(GuiQt, RepeatingTimer) {
  open_main_window(WindowLayout{"timer", 0, 0, 100, 100, 0});
  enable_message(MessageKind::Timer, true);
  ASSERT_TRUE(start_timer(2, 10));
  int ticks = 0;
  Message m;
  for (int i = 0; i < 200 && ticks < 3; ++i)
    if (wait_message_timed(m, 50) && m.kind == MessageKind::Timer && m.value1 == 2) ++ticks;
  EXPECT_EQ(ticks, 3);
  stop_timer(2);
}

// A text view that shows its end follows the lines appended; scrolled up,
// it keeps its place; scrolled back to the end, it follows again.
TEST_F(GuiQt, TextViewFollowsUnlessScrolledUp) {
  open_main_window(WindowLayout{"follow", 0, 0, 320, 240, 0});
  std::vector<int> panes = split_window(0, {1, 1});
  open_text_view(panes[0]);
  QApplication::processEvents();
  auto* te = QApplication::topLevelWidgets().isEmpty() ? nullptr : QApplication::topLevelWidgets()[0]->findChild<QPlainTextEdit*>();
  ASSERT_NE(te, nullptr);
  QScrollBar* sb = te->verticalScrollBar();
  for (int i = 1; i <= 200; ++i) text_append(panes[0], "line " + std::to_string(i) + "\r\n");
  QApplication::processEvents();
  ASSERT_GT(sb->maximum(), 50);
  EXPECT_EQ(sb->value(), sb->maximum());
  sb->setValue(10);  // the user reads an earlier part
  for (int i = 1; i <= 20; ++i) text_append(panes[0], "more " + std::to_string(i) + "\r\n");
  QApplication::processEvents();
  EXPECT_EQ(sb->value(), 10);
  sb->setValue(sb->maximum());
  for (int i = 1; i <= 20; ++i) text_append(panes[0], "end " + std::to_string(i) + "\r\n");
  QApplication::processEvents();
  EXPECT_EQ(sb->value(), sb->maximum());
  EXPECT_GT(sb->maximum(), 200);
}

// A line written in red shows in red, its neighbours in the view's own colour.
TEST_F(GuiQt, LineWindowShowsAColouredLineInItsColour) {
  LineWindowOptions o;
  o.title = "colours";
  const int w = line_window_open(o);
  ASSERT_GE(w, 0);
  ASSERT_TRUE(line_window_write(w, "before"));
  ASSERT_TRUE(line_window_write(w, " HEADING:", 255));
  ASSERT_TRUE(line_window_write(w, "after"));
  QApplication::processEvents();
  QPlainTextEdit* te = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == "colours") te = top->findChild<QPlainTextEdit*>();
  ASSERT_NE(te, nullptr);
  const auto colour_at = [te](int block) {
    const QTextBlock b = te->document()->findBlockByNumber(block);
    QTextCursor c(b);
    c.movePosition(QTextCursor::Right);
    return c.charFormat().foreground().color();
  };
  EXPECT_EQ(te->document()->findBlockByNumber(1).text(), " HEADING:");
  EXPECT_EQ(colour_at(1), QColor(255, 0, 0));
  EXPECT_NE(colour_at(0), QColor(255, 0, 0));
  EXPECT_NE(colour_at(2), QColor(255, 0, 0));
  const std::string shot = scratch("_colour_line.png");
  ASSERT_TRUE(gui_backend().snapshot(w, shot));
  keep_snapshot(shot, "KORV_GUI_KEEP_COLOUR_LINE");
}

// The print dialog is the system's: its answer (here its print to a file,
// set on its printer) is the setup, which the text print and the hardcopy
// then print on; a Cancel prints nothing.  The dialog is answered by a
// timer, so nothing waits for a hand.
TEST_F(GuiQt, PrintDialogChoosesWhereTextAndHardcopyGo) {
  open_main_window(WindowLayout{"print", 0, 0, 300, 200, 0});
  test::Scratch_Dir dir{"gui_qt_print"};
  const std::string pdf = (dir.path / "printed.pdf").string(), text = (dir.path / "notes.txt").string();
  std::ofstream(text) << "reflection 1   12.345\n";
  auto answer_to_file = [&] {
    when_modal<QPrintDialog>([&](QPrintDialog* d) {
      d->printer()->setOutputFormat(QPrinter::PdfFormat);
      d->printer()->setOutputFileName(QString::fromStdString(pdf));
      d->printer()->setPageSize(QPageSize(QPageSize::A4));
      d->printer()->setPageOrientation(QPageLayout::Portrait);
      d->done(QDialog::Accepted);
    });
  };
  answer_to_file();
  PrintSetup setup;
  setup.title = "Print the view";
  ASSERT_TRUE(print_dialog(setup));
  EXPECT_EQ(setup.file, pdf);
  // A4 is 210 x 297 mm; the printable area lies inside it.
  EXPECT_GT(setup.page_width_mm, 150.0f);
  EXPECT_LE(setup.page_width_mm, 210.0f);
  EXPECT_GT(setup.page_height_mm, 240.0f);
  EXPECT_LE(setup.page_height_mm, 297.0f);
  EXPECT_EQ(setup.copies, 1);
  PrintOptions o;
  o.to_printer = true;
  o.printer = setup;
  std::string reason;
  ASSERT_TRUE(print_text_file(text, o, reason)) << reason;
  EXPECT_EQ(test::read_file(pdf).substr(0, 5), "%PDF-");
  std::filesystem::remove(pdf);
  // The hardcopy of a line, on the same printer.
  HardcopyRequest r;
  r.device = HardcopyDevice::Printer;
  r.to_printer = true;
  r.printer = setup;
  r.width_mm = 100;
  r.height_mm = 50;
  ASSERT_TRUE(hardcopy_begin(r));
  draw_colour(colour_black);
  draw_line(10, 10, 90, 40);
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  EXPECT_EQ(test::read_file(pdf).substr(0, 5), "%PDF-");
  // The page's size in points: A4 is 595 x 842 fed portrait.
  auto media = [](const std::string& bytes, double& w, double& h) {
    const size_t at = bytes.find("/MediaBox [");
    return at != std::string::npos && std::sscanf(bytes.c_str() + at, "/MediaBox [%*f %*f %lf %lf", &w, &h) == 2;
  };
  double w = 0, h = 0;
  ASSERT_TRUE(media(test::read_file(pdf), w, h));
  EXPECT_NEAR(w, 595.0, 1.0);
  EXPECT_NEAR(h, 842.0, 1.0);
  std::filesystem::remove(pdf);
  // Turned landscape after the dialog: the sides exchanged, the printer fed
  // landscape (842 x 595 points).
  PrintSetup turned = setup;
  print_landscape(turned);
  EXPECT_TRUE(turned.landscape);
  EXPECT_EQ(turned.page_width_mm, setup.page_height_mm);
  EXPECT_EQ(turned.page_height_mm, setup.page_width_mm);
  r.printer = turned;
  r.width_mm = turned.page_width_mm;
  r.height_mm = turned.page_height_mm;
  ASSERT_TRUE(hardcopy_begin(r));
  draw_line(10, 10, 90, 40);
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  ASSERT_TRUE(media(test::read_file(pdf), w, h));
  EXPECT_NEAR(w, 842.0, 1.0);
  EXPECT_NEAR(h, 595.0, 1.0);
  std::filesystem::remove(pdf);
  // The kept printer is now fed landscape; a dialog asked to open on a
  // portrait page shows it portrait.
  QPageLayout::Orientation shown = QPageLayout::Landscape;
  when_modal<QPrintDialog>([&](QPrintDialog* d) {
    shown = d->printer()->pageLayout().orientation();
    d->reject();
  });
  PrintSetup upright;
  upright.start_portrait = true;
  EXPECT_FALSE(print_dialog(upright));
  EXPECT_EQ(shown, QPageLayout::Portrait);
  // Cancel: false, nothing printed.
  when_modal<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
  EXPECT_FALSE(print_dialog(setup));
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(GuiQt, SnapshotShowsTheWindow) {
  open_main_window(WindowLayout{"snapshot", 0, 0, 320, 240, 0});
  std::vector<int> panes = split_window(0, {1, 1});
  open_text_view(panes[0]);
  for (int i = 0; i < 10; ++i) text_append(panes[0], "a line of text in the pane\r\n");
  const std::string path = "GuiQt_SnapshotShowsTheWindow.png";  // in the test's own scratch directory
  ASSERT_TRUE(gui_backend().snapshot(0, path));
  QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  EXPECT_GE(img.width(), 320);
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  EXPECT_GT(colours.size(), 2u);  // text on a background, not a blank image
  std::filesystem::remove(path);
}

// Long work that calls serve_events: the window is painted meanwhile (each
// drawing shown at the next serve), and a key pressed meanwhile waits in the
// queue for the program, after the work.
TEST_F(GuiQt, ServeEventsPaintsDuringLongWorkAndKeepsInputQueued) {
  open_main_window(WindowLayout{"busy", 0, 0, 320, 240, 0});
  QMainWindow* mw = main_widget();
  ASSERT_NE(mw, nullptr);
  QWidget* canvas = mw->centralWidget();
  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
  } paints;
  canvas->installEventFilter(&paints);
  QApplication::processEvents();
  clear_messages();
  const int before = paints.count;
  std::vector<int> painted;  // paints seen after each step of the work
  const int steps = 8;
  for (int step = 0; step < steps; ++step) {
    draw_select_window(0);
    draw_clear(step % 2 ? rgb_colour(200, 30, 30) : rgb_colour(30, 30, 200));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) {
    }  // the work
    if (step == 3)
      QCoreApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    serve_events();
    painted.push_back(paints.count);
  }
  canvas->removeEventFilter(&paints);
  ASSERT_EQ(painted.size(), static_cast<size_t>(steps));
  // Every step's drawing was painted before the next step began.
  int previous = before;
  for (int step = 0; step < steps; ++step) {
    EXPECT_GT(painted[step], previous) << "step " << step;
    previous = painted[step];
  }
  const QImage shown = canvas->grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(200, 30, 30));
  // The key is the program's, in the queue, once the work is done.
  Message m;
  bool key = false;
  while (poll_message(m))
    if (m.kind == MessageKind::Key) key = m.value1 == 'b';
  EXPECT_TRUE(key);
}

// A key that a menu item's label names ("&Open\tCtrl+O") gives the item's
// command, without any accelerator table in use.
TEST_F(GuiQt, MenuLabelKeyGivesItsCommand) {
  open_main_window(WindowLayout{"keys", 0, 0, 320, 240, 0});
  MenuItem file;
  file.text = "&File";
  MenuItem open;
  open.command = 40003;
  open.text = "&Open\tCtrl+O";
  MenuItem print;
  print.command = 40131;
  print.text = "&Print...\tCtrl+P";
  file.items = {open, print};
  set_menu(0, {file});
  QMainWindow* mw = main_widget();
  ASSERT_NE(mw, nullptr);
  mw->activateWindow();
  QWidget* canvas = mw->centralWidget();
  canvas->setFocus();
  QApplication::processEvents();
  clear_messages();
  for (const auto& [key, command] : {std::pair{Qt::Key_O, 40003}, std::pair{Qt::Key_P, 40131}}) {
    const QString text(QChar(key - Qt::Key_A + 1));  // the control character typed
    if (!qt_sendShortcutOverrideEvent(canvas, 0, key, Qt::ControlModifier, text)) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
      QApplication::sendEvent(canvas, &press);
    }
    Message m;
    ASSERT_TRUE(poll_message(m));
    EXPECT_EQ(m.kind, MessageKind::Command);
    EXPECT_EQ(m.value1, command);
    EXPECT_FALSE(poll_message(m)) << "one command for one key";
  }
}

}  // namespace korv_gui_qt_test

}  // namespace korv::gui
