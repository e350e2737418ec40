// extinspect on the Qt backend with the LaMnO3 control file: after Run the
// Info window holds the list of groups; it and the main dialog (a window
// of its own) are photographed and must show text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "extinction_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace extinction_qt_test {

namespace fs = std::filesystem;

TEST_F(GuiQt, ExtinspectRunsLaMnO3) {
  const fs::path dir = fs::current_path() / "extinction_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"lamno3.klf", "lamno3.hkl"}) fs::copy_file(fs::path(EXTINSPECT_EXAMPLES) / f, dir / f);
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  const std::string dialog_shot = scratch("_dialog.png"), info_shot = scratch("_info.png");
  bool taken = false;
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    for (int id = 1; id < 20; ++id) {
      const WindowRecord* w = find_window(id);
      if (w == nullptr || w->title != "Info Window") continue;
      timer->stop();
      timer->deleteLater();
      pause_serving(300);
      taken = gui_backend().snapshot(id, info_shot);
      // the main dialog, a window of its own (modeless at the default place)
      bool dialog_taken = false;
      for (QWidget* d : QApplication::topLevelWidgets()) {
        if (!d->isVisible() || d->windowTitle() != "Extinspect Program") continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        dialog_taken = buffer.open(QIODevice::WriteOnly) && d->grab().save(&buffer, "PNG");
        if (dialog_taken)
          korv::test::write_file(dialog_shot, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
      }
      taken = taken && dialog_taken;
      Message m;
      m.kind = MessageKind::PushButton;
      m.value1 = 1029;
      m.dialog = extinspect::main_dialog;
      post_message(m);
      return;
    }
  });
  timer->start(50);
  Message run;
  run.kind = MessageKind::PushButton;
  run.value1 = 1028;
  run.dialog = extinspect::main_dialog;
  post_message(run);
  EXPECT_EQ(extinspect::Extinspect_Main({"lamno3.klf"}, EXTINSPECT_RESOURCES), 0);
  korv::os::change_directory(home);
  ASSERT_TRUE(taken);
  EXPECT_GT(count_dark_pixels(info_shot, 0).first, 2000);   // the report
  EXPECT_GT(count_dark_pixels(dialog_shot, 0).first, 1000);  // the labels and values of the dialog
  if (const char* keep = std::getenv("EXTINSPECT_KEEP_SNAPSHOT")) {
    fs::copy_file(info_shot, std::string(keep) + "_info.png", fs::copy_options::overwrite_existing);
    fs::copy_file(dialog_shot, std::string(keep) + "_dialog.png", fs::copy_options::overwrite_existing);
  }
  EXPECT_TRUE(fs::exists(dir / "lamno3.spg"));
}

}  // namespace extinction_qt_test
}  // namespace korv::gui
