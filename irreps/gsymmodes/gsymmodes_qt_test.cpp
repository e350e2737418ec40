// The front end on the Qt backend (a virtual X server, or Qt's off-screen
// platform) with the bundled LaMnO3 input: Run (symmodes in process) opens
// the listing's editor window; both windows are photographed and must show
// text.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "gsymmodes_shell.h"
#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "symmodes_driver.h"

namespace korv::gui {
namespace gsymmodes_qt_test {

namespace fs = std::filesystem;

int qt_dark_pixels(const std::string& path) {
  QImage img(QString::fromStdString(path));
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
  return dark;
}

void qt_post(MessageKind kind, int value) {
  Message m;
  m.kind = kind;
  m.value1 = value;
  post_message(m);
}

TEST_F(GuiQt, GsymmodesRunsLaMnO3AndShowsTheListing) {
  const fs::path dir = fs::current_path() / "lamno3_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(SYMMODES_EXAMPLES) / "lamno3.smb", dir / "lamno3.smb");
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  gsymmodes::Start_Process = [](const std::vector<std::string>& args, const std::string&, std::string& reason) {
    std::istringstream none;
    korv::io::open_unit_memory(6);
    const int status = symmodes::Run_Symmodes(args.at(1), none, 6);
    korv::io::close_unit(6);
    if (status != 0) reason = "status " + std::to_string(status);
    return true;
  };
  const std::string main_shot = scratch("_main.png"), editor_shot = scratch("_editor.png");
  bool editor_seen = false;
  // While the listing's window is open: both pictures, then close it and
  // quit.  Quit waits for the window (posted with Run, a loaded machine
  // could quit before the run's window is seen); without the window after
  // 30 s it quits all the same.
  auto* timer = new QTimer();
  int ticks = 0;
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    const auto finish = [&] {
      timer->stop();
      timer->deleteLater();
      qt_post(MessageKind::Command, gsymmodes::cmd_quit);
    };
    for (int id = 1; id < 20; ++id) {
      const WindowRecord* w = find_window(id);
      if (w == nullptr || w->title != "Symmodes Text Editor") continue;
      pause_serving(300);
      editor_seen = gui_backend().snapshot(id, editor_shot) && gui_backend().snapshot(0, main_shot);
      Message m;
      m.kind = MessageKind::CloseRequest;
      m.window = id;
      post_message(m);
      finish();
      return;
    }
    if (++ticks == 600) finish();
  });
  timer->start(50);
  qt_post(MessageKind::Command, gsymmodes::cmd_run);
  EXPECT_EQ(gsymmodes::Gsymmodes_Main({"lamno3.smb"}, GSYMMODES_RESOURCES), 0);
  korv::os::change_directory(home);
  gsymmodes::Start_Process = gsymmodes::Default_Process_Starter();
  ASSERT_TRUE(editor_seen);
  EXPECT_GT(qt_dark_pixels(editor_shot), 2000);  // the listing's text
  EXPECT_GT(qt_dark_pixels(main_shot), 1000);    // the dialog's labels and values
  EXPECT_TRUE(fs::exists(dir / "lamno3.bsr"));
  if (const char* keep = std::getenv("GSYMMODES_KEEP_SNAPSHOT")) {
    fs::copy_file(main_shot, std::string(keep) + "_main.png", fs::copy_options::overwrite_existing);
    fs::copy_file(editor_shot, std::string(keep) + "_editor.png", fs::copy_options::overwrite_existing);
  }
  fs::remove(main_shot);
  fs::remove(editor_shot);
}

}  // namespace gsymmodes_qt_test
}  // namespace korv::gui
