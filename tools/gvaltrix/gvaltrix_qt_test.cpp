// The front end on the Qt backend with the bundled LaMnO3 job: the window
// is photographed with the job loaded and must show the filled atom grid
// (its text) and the banner's colours.
#include <gtest/gtest.h>

#include <QImage>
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

}  // namespace gvaltrix_qt_test
}  // namespace korv::gui
