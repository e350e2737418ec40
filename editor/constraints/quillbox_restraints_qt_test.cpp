// The restraints dialog of the LaMnO3 job on the Qt backend, its distance
// page on top: the picture shows the grid with the restraint's atoms, its
// rotation part and translation, and the phase's name in blue.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "quillbox_restraints.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_restraints_qt_test {

using test::Editor_Scratch;
using korv::gui::GuiQt;
namespace gui = korv::gui;

int qt_blue_pixels(const QImage& im) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QColor c = im.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 90 && c.green() < 90) ++n;
    }
  return n;
}

TEST_F(GuiQt, RestraintsDialogShowsTheDistanceRestraintsOfPhaseOne) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string row;
  Job_Dialogs.Output = [&] {
    const refine::Job_Model_Type read = refine::Job;  // put back after: Exit then asks nothing
    refine::Refine_Phase_Type& p = refine::Job.Phases(1);
    refine::Distance_Restraint_Type d;
    d.Atoms(1) = "La1";
    d.Atoms(2) = "O3";
    d.Symop = -14;
    d.Trans = {{0.5f, 0.0f, 0.25f}};
    d.Dobs = 2.4567f;
    d.Sigma = 0.01f;
    p.Distances = {d};
    p.Dis = 1;
    // the picture is taken while the dialog's own loop waits
    later(300, [&] {
      gui::select_dialog(139);
      gui::dialog_tab_on_top(1508, 3);
      gui::pause_serving(300);
      for (int id : gui::window_ids())
        if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 139)
          snapped = gui::gui_backend().snapshot(id, picture);
      for (const auto& c : gui::find_dialog(297)->controls)
        if (c.id == 1320) row = c.grid.cell(1, 1)->text + " " + c.grid.cell(3, 1)->text + " " + c.grid.cell(4, 1)->text;
      gui::Message cancel;
      cancel.kind = gui::MessageKind::PushButton;
      cancel.value1 = 2;
      cancel.dialog = 139;
      gui::post_message(cancel);
      gui::Message exit;  // then the program's Exit
      exit.kind = gui::MessageKind::Command;
      exit.value1 = 40005;
      gui::post_message(exit);
    }, [] { return shown_dialog(139) != nullptr; });
    Restraints_Dialog();
    refine::Job = read;
  };
  gui::Message m;
  m.kind = gui::MessageKind::PushButton;
  m.value1 = 1008;
  m.dialog = 181;
  gui::post_message(m);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  ASSERT_TRUE(snapped);
  EXPECT_EQ(row, "La1 (-y,-x,-z) 1");
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 400);
  EXPECT_GT(qt_blue_pixels(im), 20);  // the phase's name
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

}  // namespace quillbox_restraints_qt_test
}  // namespace quillbox
