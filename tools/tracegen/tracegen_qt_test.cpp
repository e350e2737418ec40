// Tracegen on the Qt backend: the SrTiO3 template in the form; the window
// is photographed and must show the form's text and the toolbar's colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"
#include "tracegen_shell.h"

namespace korv::gui {
namespace tracegen_qt_test {

namespace fs = std::filesystem;

TEST_F(GuiQt, TracegenShowsTheTemplateJob) {
  const fs::path dir = fs::current_path() / "tracegen_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string home = korv::os::current_directory();
  ASSERT_TRUE(korv::os::change_directory(dir.string()));
  // the template written and read as File > Template does
  tracegen::Pattern_Job job;
  tracegen::Set_Default_Job(job);
  std::string why;
  ASSERT_TRUE(tracegen::Write_Lines("SrTiO3_Template.klf", tracegen::Template_Lines(job), why));
  const std::string shot = scratch("_main.png");
  bool taken = false;
  photograph_after(300, 0, shot, taken, message(MessageKind::Command, tracegen::cmd_exit));
  EXPECT_EQ(tracegen::Tracegen_Main({"SrTiO3_Template.klf"}, TRACEGEN_RESOURCES), 0);
  korv::os::change_directory(home);
  ASSERT_TRUE(taken);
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

}  // namespace tracegen_qt_test
}  // namespace korv::gui
