// The front end on the Qt backend with the bundled LaMnO3 job: the window
// is photographed with the job loaded and must show the filled atom grid
// (its text) and the banner's colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gvaltrix_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"

namespace korv::gui {
namespace gvaltrix_qt_test {

namespace fs = std::filesystem;

TEST_F(GuiQt, GvaltrixShowsTheLaMnO3Job) {
  const fs::path dir = fs::current_path() / "gvaltrix_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(VALTRIX_EXAMPLES) / "lamno3.klf", dir / "lamno3.klf");
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  const std::string shot = scratch("_main.png");
  bool taken = false;
  photograph_after(200, 0, shot, taken, message(MessageKind::Command, gvaltrix::cmd_quit));
  EXPECT_EQ(gvaltrix::Gvaltrix_Main({"lamno3.klf"}, GVALTRIX_RESOURCES), 0);
  korv::os::change_directory(home);
  ASSERT_TRUE(taken);
  QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull());
  int dark = 0, banner_blue = 0, orange = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      dark += qGray(p) < 100;
      banner_blue += qRed(p) < 40 && qGreen(p) > 40 && qGreen(p) < 70 && qBlue(p) > 80 && qBlue(p) < 110;
      orange += qRed(p) > 200 && qGreen(p) > 140 && qGreen(p) < 180 && qBlue(p) < 90;
    }
  EXPECT_GT(dark, 3000);        // labels, fields and the four atom strings
  EXPECT_GT(banner_blue, 5000);  // the banner
  EXPECT_GT(orange, 100);
  keep_snapshot(shot, "GVALTRIX_KEEP_SNAPSHOT");
}

// The help page on a screen: the window manager's close request closes it,
// and so does Escape pressed in its page; the program goes on and ends on
// its Quit.
TEST_F(GuiQt, HelpPageClosesOnTheCloseRequestAndOnEscape) {
  const std::string suite = korv::os::get_environment("PRAVELIN");
  korv::os::set_environment("PRAVELIN", KORV_HELP_SUITE);
  auto help = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "Help") return w;
    return static_cast<QWidget*>(nullptr);
  };
  bool shown_first = false, gone_first = false, shown_again = false, gone_again = false;
  later(200, [] { post_message(message(MessageKind::Command, gvaltrix::cmd_help)); });
  later(600, [&] {
    if (QWidget* w = help()) {
      shown_first = true;
      w->close();  // a QCloseEvent, as the window manager's close button sends
    }
  });
  later(1000, [&] {
    gone_first = help() == nullptr;
    post_message(message(MessageKind::Command, gvaltrix::cmd_help));
  });
  later(1400, [&] {
    if (QWidget* w = help()) {
      shown_again = true;
      QWidget* page = w->findChild<QTextBrowser*>();
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(page ? page : w, &esc);
    }
  });
  later(1800, [&] {
    gone_again = help() == nullptr;
    post_message(message(MessageKind::Command, gvaltrix::cmd_quit));
  });
  EXPECT_EQ(gvaltrix::Gvaltrix_Main({}, GVALTRIX_RESOURCES), 0);
  if (suite.empty())
    korv::os::unset_environment("PRAVELIN");
  else
    korv::os::set_environment("PRAVELIN", suite);
  EXPECT_TRUE(shown_first);
  EXPECT_TRUE(gone_first) << "the close request left the help page open";
  EXPECT_TRUE(shown_again);
  EXPECT_TRUE(gone_again) << "Escape left the help page open";
}

}  // namespace gvaltrix_qt_test
}  // namespace korv::gui
