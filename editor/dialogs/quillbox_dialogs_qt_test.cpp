// The phases dialog on the Qt backend: the LaMnO3 job's second phase shown
// (name, kind, coefficient, the buttons), pictured from inside the dialog,
// then its name edited and stored by OK.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// A push button is posted with the dialog that holds it; the Command posts leave dialog at 0, as
// they name no dialog.
void dialogs_qt_post(gui::MessageKind kind, int value, int dialog = 0) {
  gui::Message m;
  m.kind = kind;
  m.value1 = value;
  m.dialog = dialog;
  gui::post_message(m);
}

// Pixels darker than mid-grey (text, frames) in the picture.
int dark_pixels(const QImage& im) {
  // Lightness runs from 0 to 255, so black text counts and a white or light grey ground does not.
  int n = 0;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x)
      if (im.pixelColor(x, y).lightness() < 100) ++n;
  return n;
}

// The contribution slot is replaced by a lambda, which gives the test a place to run while the
// phases dialog is open on phase 2; the picture, the heading and the shown name are all taken
// there.
TEST_F(GuiQt, PhasesDialogShowsTheSecondPhaseAndStoresItsName) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::string shown_name, heading;
  Phase_Dialogs.Contribution = [&](int) {
    // The pause comes before the picture, to give the window time to be drawn.
    gui::pause_serving(400);
    // The snapshot wants a window's id, not the dialog's resource id, so the open windows are
    // searched for the one showing dialog 101.
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 101) {
        snapped = gui::gui_backend().snapshot(id, picture);
        heading = w->title;
      }
    // The shown name is read before the new one is put, since both use field 1239 and the later
    // check needs the old text.
    gui::select_dialog(101);
    gui::dialog_get_string(1239, shown_name);
    gui::dialog_put_string(1239, "Magnetic order of LaMnO3");
  };
  // All six messages are posted before the editor starts and are taken in this order: open the
  // phases dialog, move to phase 2, press the contribution button (which runs the lambda above),
  // OK, save, close. Saving must follow OK, or the file would be written with the old name.
  dialogs_qt_post(gui::MessageKind::PushButton, 1005, 181);
  dialogs_qt_post(gui::MessageKind::PushButton, 1140, 101);
  dialogs_qt_post(gui::MessageKind::PushButton, 1283, 101);
  dialogs_qt_post(gui::MessageKind::PushButton, 1, 101);
  dialogs_qt_post(gui::MessageKind::Command, 40008);
  dialogs_qt_post(gui::MessageKind::Command, 40005);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  // The lambda holds references to this test's locals, so the global slots are reset before the
  // function can return; the ASSERT lines below may leave early.
  Phase_Dialogs = Phase_Dialogs_Type{};
  ASSERT_TRUE(snapped);
  EXPECT_EQ(heading, "Phase Information: Phase 2");
  EXPECT_EQ(shown_name, "LaMnO3 magnetic Pn'ma'");
  // The new name is looked for twice: here in the model, which OK changes, and then in the file as
  // a whole line, which the save writes.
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
      // The ranges leave room for the blending at the edges of letters: blue from 91 to 169 is
      // accepted around the nominal 128, with red and green below 60.
      const QColor c = im.pixelColor(x, y);
      if (c.red() < 60 && c.green() < 60 && c.blue() > 90 && c.blue() < 170) ++blue;
    }
  EXPECT_GT(blue, 60);
  // The picture is copied out just when the variable gives a path; the scratch file is removed
  // either way.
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
    // This lambda and the one at the end of the call work as a pair: the second tells whether
    // dialog 326 is shown, and the first then looks at it, edits it and posts what closes it.
    gui::pause_serving(300);
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 326)
        snapped = gui::gui_backend().snapshot(id, picture);
    // The grid lies on page 288 of the dialog, so that page is selected before the cell is ticked,
    // while OK is posted to the dialog itself, 326.
    gui::select_dialog(288);
    gui::grid_put_cell_check(1518, 1, 3, 1);  // FOURIER for pattern 1
    // These are posted from inside the lambda, so OK cannot close the dialog before the picture is
    // taken and the cell is ticked.
    dialogs_qt_post(gui::MessageKind::PushButton, 1, 326);
    dialogs_qt_post(gui::MessageKind::Command, 40008);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] { return shown_dialog(326) != nullptr; });
  dialogs_qt_post(gui::MessageKind::PushButton, 1008, 181);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  ASSERT_TRUE(snapped);
  // The cell is ticked with 1 but the pattern holds 3: OK turns the ticked row into a code instead
  // of copying the check.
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
    // The two operators are read from page 145 and the rotation from page 149; the page has to be
    // changed in between, as grid 1241 is on the second one.
    gui::select_dialog(145);
    gui::grid_get_cell(1237, 2, 1, first);
    gui::grid_get_cell(1237, 5, 4, eighth);
    gui::select_dialog(149);
    gui::grid_get_cell(1241, 2, 3, rotation);
    // Dialog 148 is ended by OK and the phases dialog under it by button 2, innermost first; the
    // editor is then closed without a save.
    dialogs_qt_post(gui::MessageKind::PushButton, 1, 148);
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 101);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] { return shown_dialog(148) != nullptr; });
  // Three presses lead to the dialog: the phases dialog, its second phase (the magnetic one), then
  // the symmetry button.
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

// The resolution types 1, 2, 3, 4 and -1 of the geometry dialog (entries 2
// to 6 of 1108) are each the picture of their formula, the file of that
// type beside the resources, shown whole at the file's own size and without
// a text; "None" and the two time-of-flight types show none.  Each picture
// holds its formula's two lines: two bands of inked rows with blank rows
// between.
TEST_F(GuiQt, GeometryDialogShowsThePictureOfEachResolutionFormula) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  std::map<int, QImage> icons, drawn;
  std::map<int, QSize> icon_sizes, button_sizes;
  std::map<int, QString> texts;
  int buttons = 0;
  later(400, [&] {
    gui::pause_serving(300);
    if (QWidget* d = shown_dialog(302))
      for (QRadioButton* b : d->findChildren<QRadioButton*>()) {
        const QWidget* g = b->parentWidget();
        // The dialog has other radio groups too, so a button is taken only if its parent carries
        // control number 1108; a parent without the property reads as 0 and is passed over.
        if (g == nullptr || g->property("korv_control").toInt() != 1108) continue;
        ++buttons;
        const int option = b->property("korv_option").toInt();
        // The text is noted before the icon test, so "None" and the time-of-flight entries are
        // recorded in texts while icons holds just the entries with a picture.
        texts[option] = b->text();
        if (b->icon().isNull()) continue;
        icon_sizes[option] = b->iconSize();
        button_sizes[option] = b->size();
        // Two pictures are kept of a button: the icon's own pixels, to compare with the file, and
        // the whole button as drawn, to show that the icon really reaches the screen uncut.
        icons[option] = b->icon().pixmap(b->iconSize()).toImage();
        drawn[option] = b->grab().toImage();
      }
    for (int id : gui::window_ids())
      if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 302)
        snapped = gui::gui_backend().snapshot(id, picture);
    // Button 2 leaves the geometry dialog first and the pattern dialog 107 after it, so nothing is
    // stored before the editor closes.
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 302);
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 107);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] { return shown_dialog(302) != nullptr; });
  dialogs_qt_post(gui::MessageKind::PushButton, 1004, 181);
  dialogs_qt_post(gui::MessageKind::PushButton, 1039, 107);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  EXPECT_TRUE(snapped);
  EXPECT_EQ(buttons, 8);
  EXPECT_EQ(texts[1], "None");
  EXPECT_EQ(texts[7], "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)");
  EXPECT_EQ(texts[8], "As above, but TOF versus d-Spacing (Darvel)");
  const std::filesystem::path folder = std::filesystem::path(QUILLBOX_RESOURCES).parent_path() / "resolution_pictures";
  // The keys are entries of the group, counted from 1, not resolution types: entry 2 is type 1,
  // and entry 6 is type -1.
  const std::map<int, std::string> files{{2, "res_1.png"}, {3, "res_2.png"}, {4, "res_3.png"}, {5, "res_4.png"},
                                         {6, "res_m1.png"}};
  // Equal sizes here, together with the search for each file's entry below, mean that no entry
  // outside the table has a picture.
  EXPECT_EQ(icons.size(), files.size());
  for (const auto& [option, file] : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(icons.count(option)) << "no picture on entry " << option;
    EXPECT_EQ(texts[option], "") << "the picture alone";
    // Both images are brought to one format with alpha, so that their pixels can be compared
    // whatever format the file was stored in.
    const QImage want = QImage(QString::fromStdString((folder / file).string())).convertToFormat(QImage::Format_ARGB32);
    const QImage got = icons[option].convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(want.isNull());
    EXPECT_EQ(icon_sizes[option], want.size()) << "shown at the file's size";
    EXPECT_GE(button_sizes[option].width(), want.width());
    EXPECT_GE(button_sizes[option].height(), want.height());
    // A size mismatch must end the test here, because the loop below reads both images at the same
    // coordinates.
    ASSERT_EQ(got.size(), want.size());
    int differ = 0, ink = 0;
    std::vector<bool> inked_row(static_cast<size_t>(want.height()), false);
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) {
        const QColor a = want.pixelColor(x, y), b = got.pixelColor(x, y);
        // Only alpha is compared, with a difference of up to 2 allowed for rounding; the formula's
        // shape lies in its opaque pixels, and those above half opacity count as ink.
        differ += std::abs(a.alpha() - b.alpha()) > 2;
        if (a.alpha() > 128) {
          ++ink;
          inked_row[static_cast<size_t>(y)] = true;
        }
      }
    EXPECT_EQ(differ, 0) << "the button shows its own picture";
    // Bands of inked rows: two lines of a formula.
    int bands = 0;
    // A band is counted at its first row, one that is inked with a blank row above it: rows 0 1 1
    // 0 1 give 2. The test for y == 0 comes first, as y - 1 would wrap round there.
    for (size_t y = 0; y < inked_row.size(); ++y) bands += inked_row[y] && (y == 0 || !inked_row[y - 1]);
    EXPECT_EQ(bands, 2);
    // On the screen the whole picture: about as many dark pixels as ink.
    int dark = 0;
    const QImage& d = drawn[option];
    for (int y = 0; y < d.height(); ++y)
      for (int x = 0; x < d.width(); ++x) dark += qGray(d.pixel(x, y)) < 80;
    // Nine tenths is a lower bound, so 1000 ink pixels need at least 900 dark ones; blended edges
    // may fall short of dark, while a cut or shrunken picture would lose far more.
    EXPECT_GE(dark, ink * 9 / 10);
  }
  // No two types share a picture.
  for (const auto& [a, fa] : files)
    for (const auto& [b, fb] : files) {
      // Taking a < b compares each pair once and no picture with itself: 10 comparisons for the 5
      // files.
      if (a < b) {
        EXPECT_NE(icons[a], icons[b]) << fa << " " << fb;
      }
    }
  if (const char* keep = std::getenv("QUILLBOX_KEEP_GEOMETRY_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

// The contribution dialog's page: "Nuclear and Magnetic" beside the two
// neutron kinds, each on the line of its button, after its text and whole.
TEST_F(GuiQt, ContributionPageNamesTheNeutronKindsNuclearAndMagnetic) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  struct Beside {
    // All positions are kept in the frame's coordinates, because the buttons and the labels may
    // have different parents and could not be compared otherwise.
    QRect button, label;
    int text_end = 0, label_need = 0, box_right = 0;
  };
  std::vector<Beside> found;
  later(400, [&] {
    gui::pause_serving(300);
    QWidget* frame = shown_dialog(168);
    if (frame) {
      for (int id : gui::window_ids())
        if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 168)
          snapped = gui::gui_backend().snapshot(id, picture);
      // The outer loop runs over the two texts, so found holds the constant wavelength button
      // before the time-of-flight one, whatever order the widgets come in.
      for (const char* kind : {"Neutron (Constant Wavelength)", "Neutron (T.O.F)"})
        for (QRadioButton* b : frame->findChildren<QRadioButton*>())
          if (b->text() == kind && b->isVisible()) {
            Beside k;
            const QPoint at = b->mapTo(frame, QPoint(0, 0));
            k.button = QRect(at, b->size());
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            // The end of the text is worked out from the style and the font, as the button itself
            // may be wider than what it draws.
            k.text_end = at.x() + b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b).left() +
                         b->fontMetrics().horizontalAdvance(b->text());
            QWidget* box = b->parentWidget() ? b->parentWidget()->parentWidget() : nullptr;
            for (QLabel* l : frame->findChildren<QLabel*>())
              if (l->text() == "Nuclear and Magnetic" && l->isVisible()) {
                const QRect r(l->mapTo(frame, QPoint(0, 0)), l->size());
                // Of the labels with this text, the one nearest in height to the button is kept.
                // The null test lets the first one in: with the button's centre at 30 and a
                // label's at 90, the label is 60 away, but an unset rectangle near 0 would seem
                // only 30 away.
                if (std::abs(r.center().y() - k.button.center().y()) < std::abs(k.label.center().y() - k.button.center().y()) ||
                    k.label.isNull()) {
                  k.label = r;
                  k.label_need = l->fontMetrics().horizontalAdvance(l->text());
                }
              }
            // The right edge is that of the button's grandparent; without one it stays 0, and the
            // check that the label ends inside the box fails.
            if (box) k.box_right = box->mapTo(frame, QPoint(box->width(), 0)).x();
            found.push_back(k);
          }
    }
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 168);
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 101);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] { return shown_dialog(168) != nullptr; });
  dialogs_qt_post(gui::MessageKind::PushButton, 1005, 181);
  dialogs_qt_post(gui::MessageKind::PushButton, 1283, 101);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  ASSERT_TRUE(snapped);
  // Both kinds must be there, as found[0] and found[1] are used below.
  ASSERT_EQ(found.size(), 2u);
  for (const Beside& k : found) {
    ASSERT_FALSE(k.label.isNull());
    // on the button's line, after its text, as wide as its text, inside its box
    EXPECT_LT(std::abs(k.label.center().y() - k.button.center().y()), k.button.height() / 2 + 1)
        << k.label.y() << " " << k.button.y();
    EXPECT_GT(k.label.left(), k.text_end) << k.label.left() << " " << k.text_end;
    EXPECT_GE(k.label.width(), k.label_need);
    EXPECT_LE(k.label.right(), k.box_right);
  }
  // Each button looked for its nearest label on its own, so both could have settled on the same
  // one; this shows that there are two.
  EXPECT_NE(found[0].label, found[1].label);
  keep_snapshot(picture, "QUILLBOX_KEEP_CONTRIBUTION_SNAPSHOT");
}

// The wavelength page of Data file/Peak shape: each field with its symbol
// (the picture of its file, at its size) on its line, before it.
TEST_F(GuiQt, ProfileDataShowsTheWavelengthSymbolsBesideTheirFields) {
  Editor_Scratch s;
  s.copy("lamno3.pcr");
  Install_Job_Dialogs();
  const std::string picture = scratch(".png");
  bool snapped = false;
  struct Beside {
    QRect symbol, field;
    QImage image;
  };
  std::map<int, Beside> found;
  later(400, [&] {
    gui::pause_serving(300);
    QWidget* frame = shown_dialog(300);
    if (frame) {
      for (int id : gui::window_ids())
        if (const gui::WindowRecord* w = gui::find_window(id); w->kind == gui::WindowKind::Dialog && w->dialog.id == 300)
          snapped = gui::gui_backend().snapshot(id, picture);
      // Symbols and fields are met in any order, so each fills its own half of the shared entry.
      for (QWidget* c : frame->findChildren<QWidget*>()) {
        // Widgets on the tab pages not in front are not visible and are left out.
        if (!c->isVisible()) continue;
        const int id = c->property("korv_control").toInt();
        const QRect r(c->mapTo(frame, QPoint(0, 0)), c->size());
        if (id >= 1490 && id <= 1492) {
          if (auto* l = qobject_cast<QLabel*>(c)) {
            found[id].symbol = r;
            found[id].image = l->pixmap().toImage();
          }
        } else if (id >= 1159 && id <= 1161 && !qobject_cast<QLabel*>(c)) {
          // Adding 331 files the field under its symbol's number: 1159 becomes 1490 and 1161
          // becomes 1492.
          found[id + 331].field = r;
        }
      }
    }
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 300);
    dialogs_qt_post(gui::MessageKind::PushButton, 2, 107);
    dialogs_qt_post(gui::MessageKind::Command, 40005);
  }, [] {
    QWidget* d = shown_dialog(300);
    if (!d) return false;
    // This condition also acts: once the dialog exists it turns to the second tab (index 1) before
    // answering true, since the symbols and fields must be visible to be found.
    for (QTabWidget* t : d->findChildren<QTabWidget*>()) t->setCurrentIndex(1);  // the wavelengths' page
    return true;
  });
  dialogs_qt_post(gui::MessageKind::PushButton, 1004, 181);
  dialogs_qt_post(gui::MessageKind::PushButton, 1022, 107);
  EXPECT_EQ(Editor_Main({"lamno3"}, QUILLBOX_RESOURCES), 0);
  EXPECT_TRUE(snapped);
  const std::filesystem::path folder = std::filesystem::path(QUILLBOX_RESOURCES).parent_path() / "wavelength_pictures";
  const std::map<int, std::string> files{{1490, "lambda_1.png"}, {1491, "lambda_2.png"}, {1492, "ratio.png"}};
  for (const auto& [id, file] : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(found.count(id));
    const Beside& k = found[id];
    const QImage want = QImage(QString::fromStdString((folder / file).string())).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(want.isNull());
    // Image equality covers the size as well as the pixels, so a scaled symbol fails here.
    EXPECT_EQ(k.image.convertToFormat(QImage::Format_ARGB32), want) << "the file's picture at its size";
    // An entry may have been made by its symbol alone, so the field is checked before its position
    // is used.
    ASSERT_FALSE(k.field.isNull());
    EXPECT_LT(k.symbol.right(), k.field.left()) << "before its field";
    EXPECT_LT(std::abs(k.symbol.center().y() - k.field.center().y()), k.field.height()) << "on its line";
  }
  keep_snapshot(picture, "QUILLBOX_KEEP_PROFILE_DATA_SNAPSHOT");
}

}  // namespace quillbox_dialogs_qt_test
}  // namespace quillbox
