// The instrument resolution file template on the Qt backend: a
// constant-wavelength file loaded from the menu's dialog, pictured with its
// page, then saved under another name.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "quillbox_import.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_irf_template_qt_test {

using test::Editor_Scratch;
using korv::gui::GuiQt;
namespace gui = korv::gui;

// A button of a dialog, or a menu command.
void irf_qt_post(gui::MessageKind kind, int value, int dialog = 0) {
  gui::Message m{};
  m.kind = kind, m.value1 = value, m.dialog = dialog;
  gui::post_message(m);
}

TEST_F(GuiQt, ResolutionTemplateLoadsAFileAndSavesIt) {
  Editor_Scratch s;
  std::filesystem::copy_file(std::string(QUILLBOX_IMPORT_TESTDATA) + "/angle_res1.irf", s.dir / "res.irf");
  Install_Importers();
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string wavelength;
  later(400, [&] {
    gui::select_dialog(305);
    gui::dialog_put_string(1460, "res");
    irf_qt_post(gui::MessageKind::PushButton, 1459, 305);
  }, [] { return shown_dialog(305) != nullptr; });
  later(800, [&] {
      gui::pause_serving(300);
      for (int id : gui::window_ids())
        if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 305)
          snapped = gui::gui_backend().snapshot(id, picture);
      gui::select_dialog(310);
      gui::grid_get_cell(1469, 1, 1, wavelength);
      gui::select_dialog(305);
      gui::dialog_put_string(1460, "copy");
      irf_qt_post(gui::MessageKind::PushButton, 1458, 305);
      irf_qt_post(gui::MessageKind::PushButton, 1486, 305);
      irf_qt_post(gui::MessageKind::Command, 40005);
  });
  irf_qt_post(gui::MessageKind::Command, 40045);
  EXPECT_EQ(Editor_Main({}, QUILLBOX_RESOURCES), 0);
  ASSERT_TRUE(snapped);
  EXPECT_EQ(wavelength, "1.5406");
  EXPECT_NE(s.read("copy.irf").find("\nWAVE       1.5406      1.5444      0.5000\n"), std::string::npos);
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  EXPECT_GT(count_dark_pixels(picture, 0).first, 500);  // the check boxes, the title and the grids' values
  if (const char* keep = std::getenv("QUILLBOX_KEEP_IRF_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

}  // namespace quillbox_irf_template_qt_test
}  // namespace quillbox
