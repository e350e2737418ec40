// The atom dialogs on the Qt backend: the crystal atoms grid of the LaMnO3
// job's phase 1, whose picture shows blue text for the values refined alone
// and red for the shared ones (the Mn Biso, shared with the magnetic phase),
// the symmetry-mode and the rigid-body atoms dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_test_session.h"

namespace quillbox {
namespace quillbox_refinement_qt_test {

using test::Editor_Scratch;
using korv::gui::GuiQt;
namespace gui = korv::gui;

// Pixels of a colour close to (r, g, b) in the picture.
int qt_colour_pixels(const QImage& im, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QColor c = im.pixelColor(x, y);
      if (std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60) ++n;
    }
  return n;
}

// Shows the loaded dialog id at (20, 20) and writes its picture; false
// when it has no window or no picture.
bool snap_dialog(int id, const std::string& picture) {
  gui::dialog_show(gui::ShowMode::Modeless, 20, 20);
  gui::pause_serving(400);
  int window = -1;
  for (int w : gui::window_ids())
    if (const gui::WindowRecord* r = gui::find_window(w); r->kind == gui::WindowKind::Dialog && r->dialog.id == id)
      window = w;
  return window >= 0 && gui::gui_backend().snapshot(window, picture);
}

// The editor on the job code: the main dialog's Output button (the test's
// Job_Dialogs.Output shows the dialog), then Exit.
void run_editor(const std::string& code) {
  gui::Message m;
  m.kind = gui::MessageKind::PushButton;
  m.value1 = 1008;
  m.dialog = 181;
  gui::post_message(m);
  m.kind = gui::MessageKind::Command;
  m.value1 = 40005;
  m.dialog = 0;
  gui::post_message(m);
  EXPECT_EQ(Editor_Main({code}, QUILLBOX_RESOURCES), 0);
}

void keep_and_remove(const std::string& picture) {
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

TEST_F(GuiQt, CrystalAtomsGridShowsRefinedValuesBlueAndSharedOnesRed) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string colours;
  Job_Dialogs.Output = [&] {
    Count_Job_Codes();
    ASSERT_TRUE(Load_Dialog_Captioned(174, "Atoms Information: Phase 1"));
    int a = 0, f = 0, sash = 0;
    Fill_Atom_Grids(1, 0, a, f, sash);
    snapped = snap_dialog(174, picture);
    // the record: La1 x (81) blue, Mn2 Biso (111, shared) red, La1 y fixed black
    const gui::DialogRecord* d = gui::find_dialog(174);
    for (const auto& c : d->controls)
      if (c.id == 1353)
        colours = std::to_string(c.grid.cell(3, 1)->text_colour) + " " + std::to_string(c.grid.cell(9, 2)->text_colour) +
                  " " + std::to_string(c.grid.cell(5, 1)->text_colour);
    gui::dialog_unload(174);
  };
  run_editor("lamno3");
  ASSERT_TRUE(snapped);
  EXPECT_EQ(colours, "16711680 255 0");
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  // text pixels of both colours: 7 blue values (x, z, B of La1, B of O3 ...)
  // and the red Mn Biso
  EXPECT_GT(qt_colour_pixels(im, 0, 0, 255), 40);
  EXPECT_GT(qt_colour_pixels(im, 255, 0, 0), 5);
  keep_and_remove(picture);
}

// The crystal atoms dialog running on Qt: the user clears and ticks again the
// box of the shared Mn Biso (red); its value turns blue, the box being set
// where the focus is.  Moving into the box alone changes no colour.
TEST_F(GuiQt, ABoxTickedAgainTurnsASharedValueBlue) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  const std::string before = scratch(".before.png"), after = scratch(".after.png");
  bool snapped = false, ticked = false;
  std::string colours;
  auto biso_colour = [] {
    const gui::DialogRecord* d = gui::find_dialog(174);
    for (const auto& c : d ? d->controls : std::vector<gui::Control>{})
      if (c.id == 1353) return std::to_string(c.grid.cell(9, 2)->text_colour);
    return std::string("none");
  };
  Job_Dialogs.Output = [&] {
    later(400, [&] {
      int window = -1;
      for (int w : gui::window_ids())
        if (const gui::WindowRecord* r = gui::find_window(w); r->kind == gui::WindowKind::Dialog && r->dialog.id == 174)
          window = w;
      snapped = window >= 0 && gui::gui_backend().snapshot(window, before);
    }, [] { return shown_dialog(174) != nullptr; });
    later(800, [&] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<QTableWidget*>(w); t && !ticked && t->columnCount() == 14 && t->isEnabled()) {
          t->setCurrentCell(1, 9);  // the focus into Mn's B code box: no colour changes
          colours = biso_colour() + " ";
        }
    });
    later(1100, [&] {
      colours += biso_colour() + " ";
      for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<QTableWidget*>(w); t && !ticked && t->columnCount() == 14 && t->isEnabled()) {
          t->item(1, 9)->setCheckState(Qt::Unchecked);
          t->item(1, 9)->setCheckState(Qt::Checked);
          ticked = true;
        }
    });
    later(1600, [&] {
      colours += biso_colour();
      for (int w : gui::window_ids())
        if (const gui::WindowRecord* r = gui::find_window(w); r->kind == gui::WindowKind::Dialog && r->dialog.id == 174)
          snapped = gui::gui_backend().snapshot(w, after) && snapped;
      gui::Message m;
      m.kind = gui::MessageKind::PushButton;
      m.dialog = 174;
      m.value1 = 2;
      gui::post_message(m);
      // the Exit run_editor posted was read by the dialog's loop: again
      m.kind = gui::MessageKind::Command;
      m.dialog = 0;
      m.value1 = 40005;
      gui::post_message(m);
    });
    Crystal_Atoms_Dialog(1);
  };
  run_editor("lamno3");
  ASSERT_TRUE(snapped);
  ASSERT_TRUE(ticked);
  EXPECT_EQ(colours, "255 255 16711680");  // before the move, after it, after the tick
  const QImage red(QString::fromStdString(before)), blue(QString::fromStdString(after));
  ASSERT_FALSE(red.isNull());
  ASSERT_FALSE(blue.isNull());
  EXPECT_GT(qt_colour_pixels(red, 255, 0, 0), 5);
  EXPECT_LT(qt_colour_pixels(blue, 255, 0, 0), qt_colour_pixels(red, 255, 0, 0));
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SNAPSHOT")) {
    std::filesystem::copy_file(before, std::string(keep) + ".before.png", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(after, std::string(keep) + ".after.png", std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove(before);
  std::filesystem::remove(after);
}

TEST_F(GuiQt, SymmetryModeAtomsDialogShowsItsFourGrids) {
  // the LaMnO3 job with three GM1+ modes: atoms, vectors and amplitudes, the
  // first and third amplitude sharing one parameter (red)
  Editor_Scratch s;
  s.write("lamno3_modes.pcr", test::file_text(std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/lamno3_modes.pcr"));
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string colours;
  Job_Dialogs.Output = [&] {
    Count_Job_Codes();
    ASSERT_TRUE(Load_Dialog_Captioned(115, "Atoms Information (Symmetry Modes): Phase    1"));
    int na = 0, nf = 0;
    Fill_Symmetry_Mode_Atoms_Dialog(1, 0, na, nf);
    EXPECT_EQ(na + nf, 0);
    snapped = snap_dialog(115, picture);
    const gui::DialogRecord* d = gui::find_dialog(115);
    for (const auto& c : d->controls)
      if (c.id == 1066)
        for (int r = 1; r <= 3; ++r) colours += std::to_string(c.grid.cell(2, r)->text_colour) + " ";
    gui::dialog_unload(115);
  };
  run_editor("lamno3_modes");
  ASSERT_TRUE(snapped);
  EXPECT_EQ(colours, "255 0 255 ");  // shared, fixed, shared
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  EXPECT_GT(qt_colour_pixels(im, 255, 0, 0), 10);
  keep_and_remove(picture);
}

TEST_F(GuiQt, RigidBodyAtomsDialogShowsItsThreeGrids) {
  // the free Cl, the blocks Pb and P, the six atoms of the blocks; the
  // oxygens' shared B and distance red, P1's B and Theta blue
  Editor_Scratch s;
  s.write("rigid_po4.pcr", test::file_text(std::string(QUILLBOX_REFINEMENT_TESTDATA) + "/rigid_po4.pcr"));
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string colours;
  Job_Dialogs.Output = [&] {
    Count_Job_Codes();
    ASSERT_TRUE(Load_Dialog_Captioned(167, "Atoms Information: Phase 1"));
    Fill_Rigid_Body_Atoms_Dialog(1);
    snapped = snap_dialog(167, picture);
    const gui::DialogRecord* d = gui::find_dialog(167);
    for (const auto& c : d->controls) {
      if (c.id == 1407) colours += std::to_string(c.grid.cell(9, 2)->text_colour) + " ";   // P's Theta
      if (c.id == 1408)
        for (int col : {2, 8}) colours += std::to_string(c.grid.cell(col, 5)->text_colour) + " ";  // P3
    }
    gui::dialog_unload(167);
  };
  run_editor("rigid_po4");
  ASSERT_TRUE(snapped);
  EXPECT_EQ(colours, "16711680 255 255 ");
  QImage im(QString::fromStdString(picture));
  ASSERT_FALSE(im.isNull());
  EXPECT_GT(im.width(), 300);
  EXPECT_GT(qt_colour_pixels(im, 0, 0, 255), 20);
  EXPECT_GT(qt_colour_pixels(im, 255, 0, 0), 20);
  keep_and_remove(picture);
}

}  // namespace quillbox_refinement_qt_test
}  // namespace quillbox
