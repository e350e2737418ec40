// The phases dialog on the Qt backend: the LaMnO3 job's second phase shown
// (name, kind, coefficient, the buttons), pictured from inside the dialog,
// then its name edited and stored by OK.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "korv_text.h"
#include "quillbox_job_dialogs.h"
#include "quillbox_phases.h"
#include "quillbox_test_session.h"
#include "refine_job_model.h"

namespace quillbox {
namespace quillbox_dialogs_qt_test {

using test::Editor_Scratch;
using korv::gui::GuiQt;
namespace gui = korv::gui;

void dialogs_qt_post(gui::MessageKind kind, int value, int dialog = 0) {
  gui::Message m;
  m.kind = kind;
  m.value1 = value;
  m.dialog = dialog;
  gui::post_message(m);
}

// Pixels darker than mid-grey (text, frames) in the picture.
int dark_pixels(const QImage& im) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (im.pixelColor(x, y).lightness() < 100) ++n;
  return n;
}

TEST_F(GuiQt, PhasesDialogShowsTheSecondPhaseAndStoresItsName) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string shown_name, heading;
  Phase_Dialogs.Contribution = [&](int) {
    gui::pause_serving(400);
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 101) {
        snapped = gui::gui_backend().snapshot(id, picture);
        heading = w->title;
      }
    gui::select_dialog(101);
    gui::dialog_get_string(1239, shown_name);
    gui::dialog_put_string(1239, "Magnetic order of LaMnO3");
  };
  dialogs_qt_post(gui::MessageKind::PushButton, 1005, 181);
  dialogs_qt_post(gui::MessageKind::PushButton, 1140, 101);
  dialogs_qt_post(gui::MessageKind::PushButton, 1283, 101);
  dialogs_qt_post(gui::MessageKind::PushButton, 1, 101);
  dialogs_qt_post(gui::MessageKind::Command, 40008);
  dialogs_qt_post(gui::MessageKind::Command, 40005);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  Phase_Dialogs = Phase_Dialogs_Type{};
  ASSERT_TRUE(snapped);
  EXPECT_EQ(heading, "Phase Information: Phase 2");
  EXPECT_EQ(shown_name, "LaMnO3 magnetic Pn'ma'");
  EXPECT_EQ(std::string(korv::trimmed(refine::Job.Phases(2).Phase_Name)), "Magnetic order of LaMnO3");
  EXPECT_NE(s.read("lamno3.pcr").find("\nMagnetic order of LaMnO3\n"), std::string::npos);
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  EXPECT_GT(dark_pixels(im), 500);  // the labels, the name and the kind's text
  // the captions under the six icon buttons, in dark blue (0, 0, 128)
  int blue = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QColor c = im.pixelColor(x, y);
      if (c.red() < 60 && c.green() < 60 && c.blue() > 90 && c.blue() < 170) ++blue;
    }
  EXPECT_GT(blue, 60);
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

TEST_F(GuiQt, OutputDialogShowsItsGridsAndStoresACell) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  // the picture is taken while the dialog's own loop waits
  later(400, [&] {
    gui::pause_serving(300);
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 326)
        snapped = gui::gui_backend().snapshot(id, picture);
    gui::select_dialog(288);
    gui::grid_put_cell_check(1518, 1, 3, 1);  // FOURIER for pattern 1
    dialogs_qt_post(gui::MessageKind::PushButton, 1, 326);
    dialogs_qt_post(gui::MessageKind::Command, 40008);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] { return shown_dialog(326) != nullptr; });
  dialogs_qt_post(gui::MessageKind::PushButton, 1008, 181);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  ASSERT_TRUE(snapped);
  EXPECT_EQ(refine::Job.Patterns(1).Fou, 3);
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  EXPECT_GT(dark_pixels(im), 500);  // the boxes' texts, the tabs and the grid's rows
  if (const char* keep = std::getenv("QUILLBOX_KEEP_OUTPUT_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

TEST_F(GuiQt, SymmetryDialogShowsTheTypedOperatorsOfTheMagneticPhase) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string first, eighth, rotation;
  later(400, [&] {
    gui::pause_serving(300);
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 148)
        snapped = gui::gui_backend().snapshot(id, picture);
    gui::select_dialog(145);
    gui::grid_get_cell(1237, 2, 1, first);
    gui::grid_get_cell(1237, 5, 4, eighth);
    gui::select_dialog(149);
    gui::grid_get_cell(1241, 2, 3, rotation);
    dialogs_qt_post(gui::MessageKind::PushButton, 1, 148);
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 101);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] { return shown_dialog(148) != nullptr; });
  dialogs_qt_post(gui::MessageKind::PushButton, 1005, 181);
  dialogs_qt_post(gui::MessageKind::PushButton, 1140, 101);
  dialogs_qt_post(gui::MessageKind::PushButton, 1232, 101);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  ASSERT_TRUE(snapped);
  EXPECT_EQ(first, "x,y,z");
  EXPECT_EQ(eighth, "-x+1/2,y+1/2,z+1/2");
  EXPECT_EQ(rotation, "-u,v,-w");
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  EXPECT_GT(dark_pixels(im), 500);  // the symbol, the mode, the tabs and the matrices' rows
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SYMMETRY_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

}  // namespace quillbox_dialogs_qt_test
}  // namespace quillbox
