// The hardcopy-options dialog on Qt: the user's choices come back in the
// request, and the page is written as chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>

#include "korv_gui.h"
#include "korv_gui_hardcopy_text_scene.h"
#include "korv_gui_qt_test_fixture.h"

namespace korv::gui {
namespace korv_gui_qt_hardcopy_test {

using GuiQtHardcopy = GuiQt;

// Finds a visible control by what it shows. A combo box matches if any of its items has the text,
// not just the current one; other types match by their own text.
template <class T>
T* hardcopy_dialog_widget(const QString& text) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* t = qobject_cast<T*>(w);
    if (!t || !t->isVisible()) continue;
    // Has to be decided at compile time: QComboBox has no text(), so the other branch would not
    // compile for it.
    if constexpr (std::is_same_v<T, QComboBox>) {
      if (t->findText(text) >= 0) return t;
    } else if (t->text() == text) {
      return t;
    }
  }
  return nullptr;
}

TEST_F(GuiQtHardcopy, UsersChoicesComeBackAndThePageIsWrittenSo) {
  open_main_window({"Main", 40, 40, 400, 300, 0});
  const std::string base = scratch("");
  const std::string shot = scratch("_dialog.png");
  // Arranged before hardcopy_options, which does not return until the dialog closes. The second
  // lambda tells when the dialog is up.
  later(50, [&] {
    QComboBox* device = hardcopy_dialog_widget<QComboBox>("PDF");
    // The file field is recognised by the path that the request brings in, so this text must equal
    // r.path below.
    QLineEdit* file = hardcopy_dialog_widget<QLineEdit>("start.ps");
    QCheckBox* landscape = hardcopy_dialog_widget<QCheckBox>("Landscape");
    QPushButton* ok = hardcopy_dialog_widget<QPushButton>("OK");
    if (!device || !file || !landscape || !ok) {
      ADD_FAILURE() << "the dialog's controls are not shown";
      // Closes the dialog on failure as well, as hardcopy_options would otherwise keep waiting.
      if (QPushButton* cancel = hardcopy_dialog_widget<QPushButton>("Cancel")) cancel->click();
      return;
    }
    device->setCurrentIndex(device->findText("PDF"));
    file->setText(QString::fromStdString(base));  // no extension: the device's is added
    landscape->setChecked(false);
    // Taken before the click on OK, which closes the window.
    ok->window()->grab().save(QString::fromStdString(shot));
    ok->click();
  }, [] { return hardcopy_dialog_widget<QPushButton>("OK") != nullptr; });
  HardcopyRequest r;
  r.path = "start.ps";
  ASSERT_TRUE(hardcopy_options(r));
  EXPECT_EQ(r.device, HardcopyDevice::Pdf);
  EXPECT_EQ(r.path, base + ".pdf");
  EXPECT_FALSE(r.landscape);
  EXPECT_TRUE(std::filesystem::exists(shot));
  std::filesystem::remove(shot);
  ASSERT_TRUE(hardcopy_begin(r));
  draw_area(0, 0, 1, 1);
  draw_units(0, 0, 1, 1);
  draw_line(0, 0, 1, 1);
  std::string reason;
  ASSERT_TRUE(hardcopy_end(reason)) << reason;
  // Portrait A4 in points: 210 x 297 mm.
  std::ifstream f(r.path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  // By hand: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72 = 841.89; the smaller number first
  // means portrait.
  EXPECT_NE(ss.str().find("/MediaBox [0 0 595.276 841.89]"), std::string::npos);
  std::filesystem::remove(r.path);

  // Cancel leaves the request as it was.
  later(50, [] {
    if (QPushButton* cancel = hardcopy_dialog_widget<QPushButton>("Cancel")) cancel->click();
  }, [] { return hardcopy_dialog_widget<QPushButton>("Cancel") != nullptr; });
  HardcopyRequest before = r;
  // The call names PostScript while r still holds Pdf, so an unchanged device shows that
  // cancelling wrote nothing back.
  EXPECT_FALSE(hardcopy_options(r, {HardcopyDevice::PostScript}));
  EXPECT_EQ(r.path, before.path);
  EXPECT_EQ(r.device, before.device);
}

// A plot's PNG drawn with Qt's fonts: its numbers and titles where they
// belong, nothing in the empty frame or beside it.
TEST_F(GuiQtHardcopy, PngCarriesAPlotsNumbersAndTitles) {
  namespace scene = hardcopy_text_scene;
  const std::string path = scratch("_plot.png");
  std::string reason;
  ASSERT_TRUE(scene::write(HardcopyDevice::Png, path, reason)) << reason;
  QImage got(QString::fromStdString(path));
  // Checked before any pixel is read; a file that failed to load gives width 0 and stops here.
  ASSERT_EQ(got.width(), scene::width);
  ASSERT_EQ(got.height(), scene::height);
  for (const scene::Area& a : scene::areas) {
    // The mask removes the alpha byte, leaving red, green and blue for the scene to judge.
    const int n = scene::inked(a, [&](int x, int y) { return static_cast<int>(got.pixel(x, y) & 0xFFFFFFu); });
    // Text areas need more than a few stray pixels, whereas a single inked pixel fails an area
    // meant to be empty.
    if (a.text)
      EXPECT_GT(n, 40) << a.name;
    else
      EXPECT_EQ(n, 0) << a.name;
  }
}

}  // namespace korv_gui_qt_hardcopy_test

}  // namespace korv::gui
