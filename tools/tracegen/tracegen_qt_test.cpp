// Tracegen on the Qt backend: the SrTiO3 template in the form; the window
// is photographed and must show the form's text and the toolbar's colours,
// and it fits a screen 768 px tall (its frame included).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"
#include "korv_test_files.h"
#include "tracegen_shell.h"

namespace korv::gui {
namespace tracegen_qt_test {

namespace fs = std::filesystem;

// A fresh folder made current, with the template job written as File >
// Template writes it; the folder left before.
void enter_template_folder(const fs::path& dir, std::string& home) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  tracegen::Pattern_Job job;
  tracegen::Set_Default_Job(job);
  std::string why;
  ASSERT_TRUE(tracegen::Write_Lines("SrTiO3_Template.klf", tracegen::Template_Lines(job), why)) << why;
}

// File > Open posted before the program starts, its file dialog answered
// with the template job of the current folder.
void open_template_by_menu() {
  auto* timer = new QTimer();
  GuiQt::pending_timers().push_back(timer);
  QObject::connect(timer, &QTimer::timeout, [timer] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (d == nullptr) return;
    timer->stop();
    d->selectFile(QString::fromStdString((fs::current_path() / "SrTiO3_Template.klf").string()));
    if (QLineEdit* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText("SrTiO3_Template.klf");
    static_cast<QDialog*>(d)->accept();
  });
  timer->start(20);
  Message m;
  m.kind = MessageKind::Command;
  m.value1 = tracegen::cmd_open;
  post_message(m);
}

TEST_F(GuiQt, TracegenShowsTheTemplateJob) {
  std::string home;
  enter_template_folder(fs::current_path() / "tracegen_qt", home);
  if (HasFatalFailure()) return;
  const std::string shot = scratch("_main.png");
  bool taken = false;
  // the height the window needs (its minimum) and where its bottom lies
  int need = -1, bottom = -1;
  photograph_after(300, 0, shot, taken, message(MessageKind::Command, tracegen::cmd_exit), [&need, &bottom] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
        need = std::max(w->minimumSizeHint().height(), w->minimumHeight());
        bottom = w->frameGeometry().y() + need;
      }
  });
  open_template_by_menu();
  EXPECT_EQ(tracegen::Tracegen_Main({}, TRACEGEN_RESOURCES), 0);
  korv::os::change_directory(home);
  ASSERT_TRUE(taken);
  // 768 less a title bar: at most 740 needed; the window at y = 125
  EXPECT_GT(need, 0);
  EXPECT_LE(need, 740);
  EXPECT_EQ(bottom - need, 125);
  QImage img(QString::fromStdString(shot));
  int dark = 0, red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      dark += qGray(p) < 100;
      red += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
    }
  EXPECT_GT(dark, 4000);  // the form's labels and the job's values
  EXPECT_GT(red, 10);     // the toolbar's pattern and close glyphs
  keep_snapshot(shot, "TRACEGEN_KEEP_SNAPSHOT");
}

// The template's title edited by keys in its field, then File > Exit: the
// program ends without a question, the file as it was.
TEST_F(GuiQt, TracegenExitEndsWithoutAQuestion) {
  const fs::path dir = fs::current_path() / "tracegen_qt_exit";
  std::string home;
  enter_template_folder(dir, home);
  if (HasFatalFailure()) return;
  const std::string before = korv::test::read_file("SrTiO3_Template.klf");
  QString asked;
  bool edited = false;
  later(400, [&asked, &edited] {
    pause_serving(200);
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->text().startsWith("Powder diffraction pattern calculation")) {
          e->setFocus();
          e->end(false);
          QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "X");
          QApplication::sendEvent(e, &key);
          edited = e->text().endsWith("X");
        }
    pause_serving(100);
    post_message(message(MessageKind::Command, tracegen::cmd_exit));
    auto* timer = new QTimer();
    pending_timers().push_back(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, &asked] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      timer->stop();
      asked = box->text();
      if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
    });
    timer->start(20);
  });
  open_template_by_menu();
  EXPECT_EQ(tracegen::Tracegen_Main({}, TRACEGEN_RESOURCES), 0);
  korv::os::change_directory(home);
  EXPECT_TRUE(edited);
  EXPECT_EQ(asked.toStdString(), "");
  EXPECT_EQ(korv::test::read_file((dir / "SrTiO3_Template.klf").string()), before);
}

}  // namespace tracegen_qt_test
}  // namespace korv::gui
