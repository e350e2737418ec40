// The toolbar on the Qt backend (a virtual X server, or Qt's off-screen
// platform) on a copy of the LaMnO3 job: the Pravelin button of the real
// tool bar is clicked, the press reaches the starter with the job's
// arguments, and the window's picture taken then shows the glyphs and the
// status texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QRadioButton>
#include <QPushButton>
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <map>
#include <set>

#include "korv_gui.h"
#include "korv_gui_qt_test_fixture.h"
#include "tpv_test_session.h"
#include "tpv_tools.h"

namespace tpv {
namespace tpv_qt_test {

using korv::gui::GuiQt;
using test::Toolbar_Scratch;
namespace gui = korv::gui;

// Clicks the tool-bar button of a command; false when there is none.
bool qt_test_click(int command) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* bar = qobject_cast<QToolBar*>(w);
    if (!bar) continue;
    for (QAction* a : bar->actions())
      if (a->property("korv_command").toInt() == command)
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
          b->click();
          return true;
        }
  }
  return false;
}

TEST_F(GuiQt, ToolbarButtonReachesTheStarterAndTheWindowShowsItsBars) {
  Toolbar_Scratch s;
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas", "LaMnO3_50k.xy"})
    std::filesystem::copy_file(std::string(KORV_SOURCE_DIR) + "/examples/lamno3/" + f, s.work / f);
  s.on_path("wpv2k");
  const std::string picture = scratch(".png");
  bool snapped = false;
  auto record = Start_Process;
  Start_Process = [&](const Start_Request& r) {
    gui::pause_serving(300);
    snapped = gui::gui_backend().snapshot(0, picture);
    gui::Message quit;
    quit.kind = gui::MessageKind::Command;
    quit.value1 = 40009;
    gui::post_message(quit);
    return record(r);
  };
  // A data file of the code: the run starts without the data dialog.
  korv::test::write_file((s.work / "lamno3.dat").string(), "1\n");
  bool clicked = false;
  // The press comes while the toolbar waits for input; should it never
  // arrive, Exit ends the wait.
  later(500, [&] { clicked = qt_test_click(40104); });
  later(8000, [] {
    gui::Message quit;
    quit.kind = gui::MessageKind::Command;
    quit.value1 = 40009;
    gui::post_message(quit);
  });
  EXPECT_EQ(Toolbar_Main({(s.work / "lamno3.pcr").string()}, TPV_RESOURCES), 0);
  EXPECT_TRUE(clicked);
  ASSERT_EQ(s.starts.size(), 1u);
  EXPECT_EQ(s.starts[0].args, (std::vector<std::string>{"wpv2k", "lamno3"}));
  EXPECT_EQ(s.starts[0].flags, 2);
  ASSERT_TRUE(snapped);
  QImage img(QString::fromStdString(picture));
  ASSERT_FALSE(img.isNull());
  // The picture has the bars' many colours (glyphs), not one blank area.
  std::set<unsigned> colours;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y) & 0xffffffu);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GT(img.width(), 1000);
  if (const char* keep = std::getenv("TPV_KEEP_SNAPSHOT"))
    std::filesystem::copy_file(picture, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(picture);
}

// The converter dialog on Qt: the radiation and job type of each of the
// five patterns and the path choice are groups of radio buttons, each
// button shown whole; the picture stays with TPV_KEEP_SNAPSHOT.
TEST_F(GuiQt, ConverterDialogShowsItsRadioGroups) {
  Toolbar_Scratch s;
  gui::ResourceSet set;
  std::string error;
  ASSERT_TRUE(gui::resource_load(TPV_RESOURCES, set, error)) << error;
  gui::resource_use(set);
  std::map<std::string, int> shown;
  std::map<std::string, bool> whole;
  QImage picture;
  later(500, [&] {
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "Program Ciforge") dialog = w;
    if (dialog) {
      picture = dialog->grab().toImage();
      for (QRadioButton* b : dialog->findChildren<QRadioButton*>()) {
        const std::string text = b->text().toStdString();
        ++shown[text];
        const bool fits = b->isVisible() && b->width() >= b->sizeHint().width();
        whole[text] = whole.count(text) ? whole[text] && fits : fits;
      }
    }
    if (dialog)
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Cancel / Exit") b->click();
  }, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "Program Ciforge") return true;
    return false;
  });
  Converter_Dialog();
  for (const auto& [text, count] : std::map<std::string, int>{{"X-rays", 5}, {"Neutrons CW", 5}, {"Neutrons TOF", 5},
                                                             {"Profile", 5}, {"Int. Intensities", 5},
                                                             {"Include Path", 1}, {"No Path", 1}}) {
    EXPECT_EQ(shown[text], count) << text;
    EXPECT_TRUE(whole[text]) << text << " is cut";
  }
  ASSERT_FALSE(picture.isNull());
  if (const char* keep = std::getenv("TPV_KEEP_SNAPSHOT")) picture.save(QString::fromStdString(keep));
}

}  // namespace tpv_qt_test
}  // namespace tpv
