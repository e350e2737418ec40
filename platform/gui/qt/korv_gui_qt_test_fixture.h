// The fixture of the Qt backend's tests: the layer on Qt for each test (Qt's
// own off-screen platform when there is no display), finished afterwards.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include "korv_gui.h"
#include "korv_gui_qt.h"

namespace korv::gui {

struct GuiQt : ::testing::Test {
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    init_gui(qt_backend());
  }
  void TearDown() override {
    // Timers and steps of later() that never ran (the program ended first)
    // go with the test: none runs into the next one.
    for (QTimer* t : pending_timers()) delete t;
    pending_timers().clear();
    later_steps() = Later{};
    finish_gui();
  }
  static std::vector<QTimer*>& pending_timers() {
    static std::vector<QTimer*> timers;
    return timers;
  }
  // The steps later() holds, by time, and the timer that runs them.
  struct Later {
    struct Step {
      std::chrono::steady_clock::time_point due;
      std::function<void()> act;
      std::function<bool()> ready;
    };
    std::vector<Step> steps;
    QTimer* driver = nullptr;
    int queued = 1 << 30;  // the queue's length before the last step ran
  };
  static Later& later_steps() {
    static Later l;
    return l;
  }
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
  // A message of a kind with its first value (a command, a button), for
  // a dialog and a window.
  static Message message(MessageKind kind, int value1, int dialog = 0, int window = 0) {
    Message m;
    m.kind = kind;
    m.value1 = value1;
    m.dialog = dialog;
    m.window = window;
    return m;
  }
  // fn, once, at least delay_ms after the call.  The calls run one at a time
  // in the order of their times, each once the program has taken the
  // messages the one before gave (the queue is back to what it held before
  // that step), so that a test's steps keep their order and each sees what
  // the steps before it did, however slow the machine or its window manager;
  // with ready, only once it holds too (what the step acts on is shown).  A
  // program that leaves a step's messages gets the next step 10 s after its
  // time all the same; a ready() not met in 30 s fails the test, and the
  // step runs.
  static void later(int delay_ms, std::function<void()> fn, std::function<bool()> ready = {}) {
    Later& l = later_steps();
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    auto at = std::find_if(l.steps.begin(), l.steps.end(), [due](const Later::Step& e) { return e.due > due; });
    l.steps.insert(at, {due, std::move(fn), std::move(ready)});
    if (l.driver != nullptr) return;
    l.driver = new QTimer();
    pending_timers().push_back(l.driver);
    QObject::connect(l.driver, &QTimer::timeout, [] {
      Later& now = later_steps();
      if (now.steps.empty()) return;
      const auto t = std::chrono::steady_clock::now();
      Later::Step& first = now.steps.front();
      if (t < first.due || (pending_messages() > now.queued && t < first.due + std::chrono::seconds(10))) return;
      if (first.ready && !first.ready()) {
        if (t < first.due + std::chrono::seconds(30)) return;
        ADD_FAILURE() << "a step's window was not shown in 30 s";
      }
      std::function<void()> step = std::move(first.act);
      now.steps.erase(now.steps.begin());
      now.queued = pending_messages();
      step();
    });
    l.driver->start(10);
  }
  // Once, as later() runs a step, when window is shown: the loop served for 300 ms,
  // `read` called (when given), the window photographed into shot (taken
  // says whether it was), then `after` posted (the program's way out).
  static void photograph_after(int delay_ms, int window, const std::string& shot, bool& taken, const Message& after,
                               std::function<void()> read = {}) {
    later(
        delay_ms,
        [window, shot, &taken, after, read = std::move(read)] {
          pause_serving(300);
          if (read) read();
          taken = gui_backend().snapshot(window, shot);
          post_message(after);
        },
        [window] { return shown_window(window) != nullptr; });
  }
  // A widget of window `window` (its frame, a dialog's or a pane's client)
  // once it is shown, else null.
  static QWidget* shown_window(int window) {
    for (QWidget* w : QApplication::allWidgets()) {
      const QVariant id = w->property("korv_id");
      if (id.isValid() && id.toInt() == window && w->isVisible()) return w;
    }
    return nullptr;
  }
  // The frame of dialog `dialog` (its number in the resources) once shown.
  static QWidget* shown_dialog(int dialog) {
    for (int id : window_ids())
      if (const WindowRecord* r = find_window(id); r && r->kind == WindowKind::Dialog && r->dialog.id == dialog)
        return shown_window(id);
    return nullptr;
  }
  // The photograph copied to the file an environment variable names, when
  // it is set (to look at it), then removed.
  static void keep_snapshot(const std::string& shot, const char* env) {
    if (const char* keep = std::getenv(env))
      std::filesystem::copy_file(shot, std::string(keep), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(shot);
  }
  // A left-button drag over a text view from text position from to to, as
  // the user marks text; a click when they are equal.
  static void mouse_mark(QPlainTextEdit* text, int from, int to) {
    auto at = [text](int position) {
      QTextCursor c(text->document());
      c.setPosition(position);
      return QPointF(text->cursorRect(c).center());
    };
    QWidget* view = text->viewport();
    auto send = [view](QEvent::Type t, QPointF xy, Qt::MouseButton b, Qt::MouseButtons held) {
      QMouseEvent e(t, xy, view->mapToGlobal(xy), b, held, Qt::NoModifier);
      QApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
    if (to != from) {
      send(QEvent::MouseMove, at((from + to) / 2), Qt::NoButton, Qt::LeftButton);
      send(QEvent::MouseMove, at(to), Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton);
  }
  // A scratch file name of this test in the temporary directory.
  static std::string scratch(const char* ext) {
    return (std::filesystem::temp_directory_path() /
            (std::string("GuiQt_") + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
             std::to_string(getpid()) + ext))
        .string();
  }
};

}  // namespace korv::gui
