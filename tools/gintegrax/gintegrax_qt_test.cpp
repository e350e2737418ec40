// The front end on the Qt backend with the bundled job: the window is
// photographed with the job loaded and must show the filled form (its
// texts and the domain grid) and the toolbar's pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "gintegrax_shell.h"
#include "korv_gui.h"
#include "korv_gui_resource.h"
#include "korv_io_units.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_os.h"

namespace korv::gui {
namespace gintegrax_qt_test {

namespace fs = std::filesystem;

// The texts that go with the commands of the toolbar and the menu: those
// of New, Save, Print, Exit, Run and the listing's view; Open has none.
TEST(GintegraxResources, CommandTexts) {
  ResourceSet set;
  std::string error;
  std::string text;
  ASSERT_EQ(korv::io::read_file_text(GINTEGRAX_RESOURCES, text), korv::io::io_ok);
  ASSERT_TRUE(resource_parse(text, GINTEGRAX_RESOURCES, set, error)) << error;
  const std::map<int, std::string> want = {{40002, "New Data"},
                                           {40005, "Save a Integrax File"},
                                           {40006, "Print a Integrax File"},
                                           {40007, "Quit of the Program"},
                                           {40008, "Run a calculation task"},
                                           {gintegrax::cmd_view_out, "View the final Output Information"}};
  EXPECT_EQ(set.strings, want);
}

TEST_F(GuiQt, GintegraxShowsTheBundledJob) {
  const fs::path dir = fs::current_path() / "gintegrax_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(GINTEGRAX_EXAMPLES) / "job.red", dir / "job.red");
  const std::string home = korv::os::current_directory();
  const std::string shot = scratch("_main.png");
  bool taken = false;
  photograph_after(200, 0, shot, taken, message(MessageKind::Command, gintegrax::cmd_exit));
  EXPECT_EQ(gintegrax::Reduction_Front_End_Main({(dir / "job.red").string()}, GINTEGRAX_RESOURCES), 0);
  korv::os::change_directory(home);
  ASSERT_TRUE(taken);
  QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull());
  int dark = 0, coloured = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      dark += qGray(p) < 100;
      coloured += std::abs(qRed(p) - qBlue(p)) > 80 || std::abs(qGreen(p) - qBlue(p)) > 80;
    }
  EXPECT_GT(dark, 4000);     // labels, the filled fields and the three domain rows
  EXPECT_GT(coloured, 200);  // the toolbar's pictures
  keep_snapshot(shot, "GINTEGRAX_KEEP_SNAPSHOT");
}

}  // namespace gintegrax_qt_test
}  // namespace korv::gui
